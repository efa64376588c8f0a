// Wind observed at meteorological stations, spread over the flow cells by inverse-distance
// weights computed once at start-up.
#include <cmath>
#include <string>

#include "flow/flow.h"
#include "geospatial/coord_convert.h"
#include "geospatial/geo.h"
#include "io/text_datasets.h"
#include "io/timeseries.h"
#include "io/voqa_datasets.h"
#include "meteorological/met.h"
#include "meteorological/met_private.h"
#include "schemes/series_helpers.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/numerics.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

[[noreturn]] void station_error(const METSTA_TYPE& s, const std::string& what) {
  DIAG_PRINT_ERROR(what + " for met station " + rtrim(s.staname), "  File: " + rtrim(s.stafile));
}

// Positions in the flow grid's projection. Once a station gives latitude and longitude, every
// station's position is converted from them, so every station must give them.
bool has_coordinates(const METSTA_TYPE& s) { return !(s.x == -999.0f && s.y == -999.0f); }

void station_positions() {
  MET_DEF& m = g_met;
  if (m.projmet.hcoordsys != 0) return;
  for (int k = 1; k <= m.nmetsta; ++k) {
    const METSTA_TYPE& s = m.metsta(k);
    if (s.lon == -999.0f || s.lat == -999.0f)
      DIAG_PRINT_ERROR("Met station without latitude and longitude: " + rtrim(s.staname),
                       "  Stations of one run give their positions all by latitude and longitude, or all by "
                       "coordinates");
  }
  // Latitudes and longitudes cannot be placed on a grid that is not tied to the earth (they would
  // be taken as metres): there the stations' COORDINATES are used, and every station needs them.
  if (g_geo.projfl.hcoordsys == kProjLocal) {
    for (int k = 1; k <= m.nmetsta; ++k) {
      const METSTA_TYPE& s = m.metsta(k);
      if (!has_coordinates(s))
        DIAG_PRINT_ERROR("Met station positions by latitude and longitude on a grid in local coordinates",
                         "  Station " + rtrim(s.staname), s.place,
                         "  Give the stations' COORDINATES in the grid's own coordinates, or the grid's "
                         "horizontal projection");
    }
    return;
  }
  // Latitudes and longitudes are taken on the grid's datum; a projection block that names another
  // one would need a datum shift, which is not made.
  if (!m.projmetplace.empty() && m.projmet.hdatum != 2 && m.projmet.hdatum != g_geo.projfl.hdatum) {
    PROJ_TYPE a = m.projmet, b = g_geo.projfl;
    ASSIGN_PROJ_NAMES(a);
    ASSIGN_PROJ_NAMES(b);
    DIAG_PRINT_ERROR("The met stations' horizontal datum differs from the flow grid's",
                     "  Met stations: " + rtrim(a.hdatumname) + " " + rtrim(a.hcoordsysname),
                     "  Flow grid: " + rtrim(b.hdatumname) + " " + rtrim(b.hcoordsysname), m.projmetplace,
                     "  Give the stations in the flow grid's datum");
  }
  m.projmet.hdatum = g_geo.projfl.hdatum;
  for (int k = 1; k <= m.nmetsta; ++k) {
    METSTA_TYPE& s = m.metsta(k);
    float x = s.lon, y = s.lat;
    PROJ_HORIZ_CONV(m.projmet, g_geo.projfl, 1, &x, &y);
    s.x = x;
    s.y = y;
  }
}

// Times increasing; speeds (m/s) up to the largest taken and directions (degrees) within a turn
// either way, where the sample is not a missing one (speed below -90 or direction below -900).
void check_station_series(const METSTA_TYPE& s, const std::string& file, const std::string& path, int n,
                          const Array1<float>& times, const Array1<float>& vals, bool speed, int firstline) {
  SERIES_CHECK(file, path, n, times, vals, -3.0e38, 3.0e38, speed ? "wind speed (m/s)" : "wind direction (degrees)",
               firstline);
  for (int i = 1; i <= n; ++i) {
    const float v = vals(i);
    if (speed ? v < -90.0f || v <= kMaxWindSpeed : v < -900.0f || (v >= -360.0f && v <= 360.0f)) continue;
    std::string at = "  Point " + fmt::I0(i);
    if (firstline > 0) at += ", line " + fmt::I0(firstline + i - 1);
    DIAG_PRINT_ERROR("Wind " + std::string(speed ? "speed" : "direction") + " out of range for met station " +
                         rtrim(s.staname),
                     "  File: " + file,
                     at + ": " + fmt::list_real(v) +
                         (speed ? "; speeds must be at most " + fmt::I0(static_cast<int>(kMaxWindSpeed)) +
                                      " m/s (below -90: missing)"
                                : "; directions must be from -360 to 360 degrees (below -900: missing)"));
  }
}

// Reads the speed and direction series of a station into windx and windy.
void station_series(METSTA_TYPE& s) {
  MET_DEF& m = g_met;
  std::string folder, name, ext;
  FILEPARTS(rtrim(s.stafile), folder, name, ext);
  ext = lower(ext);
  // A file named without an extension is a station identifier: the yearly station files.
  if (!trim(name).empty() && !ext.empty()) {
    if (trim(folder).empty() && !trim(g_run.flowpath).empty()) s.stafile = rtrim(g_run.flowpath) + rtrim(s.stafile);
    if (!file_exists(rtrim(s.stafile))) DIAG_PRINT_ERROR("Could not Find Meteorological File: ", rtrim(s.stafile));
  }
  int n = 0;
  if (ext == "h5") {
    int nm = 0, nd = 0;
    READ_DATASETH5(rtrim(s.stafile), rtrim(s.stapath), "Times", n, s.times);
    READ_DATASETH5(rtrim(s.stafile), rtrim(s.stapath), "Magnitude", nm, s.windx);
    READ_DATASETH5(rtrim(s.stafile), rtrim(s.stapath), "Direction", nd, s.windy);
    if (nm != n || nd != n)
      DIAG_PRINT_ERROR("Different number of times found in datasets for met station" + rtrim(s.staname));
    check_station_series(s, rtrim(s.stafile), rtrim(s.stapath), n, s.times, s.windx, true, 0);
    check_station_series(s, rtrim(s.stafile), rtrim(s.stapath), n, s.times, s.windy, false, 0);
  } else if (ext.empty()) {
    // The identifier is the file's text when one was given, else the station's name.
    s.stafile = trim(s.stafile).empty() ? s.staname : rtrim(s.stafile);
    // Folder: the station's path, else the wind curve's folder, else the card file's folder.
    if (trim(s.stapath).empty()) s.stapath = trim(m.wndpath).empty() ? g_run.flowpath : m.wndpath;
    const double start = met_start_day();
    READ_STDMETFILE(rtrim(s.stafile), rtrim(s.stapath), start, start + g_time.durhrs / 24.0, n, s.times, s.windx,
                    s.windy);
  } else if (ext == "tsd") {
    Array2<float> values;
    met_read_tsd(rtrim(s.stafile), 2, n, s.times, values);
    s.windx.resize(n);
    s.windy.resize(n);
    for (int i = 1; i <= n; ++i) {
      s.windx(i) = values(i, 1);
      s.windy(i) = values(i, 2);
    }
    check_station_series(s, rtrim(s.stafile), "", n, s.times, s.windx, true, 0);
    check_station_series(s, rtrim(s.stafile), "", n, s.times, s.windy, false, 0);
  } else if (ext == "xys") {
    if (trim(s.stapath).empty()) station_error(s, "Wind speed curve without its direction curve");
    READ_XYS(rtrim(s.stafile), n, s.times, s.windx);
    const std::string dfile = with_flowpath(rtrim(s.stapath));
    if (!file_exists(dfile)) DIAG_PRINT_ERROR("Could not Find Meteorological File: ", dfile);
    int nd = 0;
    Array1<float> dtimes;
    READ_XYS(dfile, nd, dtimes, s.windy);
    if (nd != n) station_error(s, "Wind speed and direction curves of different lengths (" + fmt::I0(n) + " and " +
                                      fmt::I0(nd) + " points)");
    check_station_series(s, rtrim(s.stafile), "", n, s.times, s.windx, true, 2);
    check_station_series(s, dfile, "", nd, dtimes, s.windy, false, 2);
    met_pair_times(n, s.times, s.windx, dtimes, s.windy);
    n = s.times.size();
  } else {
    station_error(s, "Unknown file format \"" + ext + "\" (h5, tsd, xys or none)");
  }
  if (n < 1) station_error(s, "No wind data");
  s.ntimes = n;
}

// Missing samples become calm; speed and direction become grid-axis components at 10 m.
void station_components(METSTA_TYPE& s) {
  const float fac = WIND_HEIGHTCORR(s.anemhgt) * s.wfac;
  const float angle = met_grid_angle();
  for (int i = 1; i <= s.ntimes; ++i) {
    float speed = s.windx(i);
    if (speed < -90.0f || s.windy(i) < -900.0f) speed = 0.0f;
    const float sp = speed * fac;
    const float a = (s.windy(i) + angle + 180.0f) * 0.017453292f;
    s.windx(i) = sp * std::sin(a);
    s.windy(i) = sp * std::cos(a);
  }
  if (s.smoothiter > 0 && s.smoothwidth > 1) {
    int w = s.smoothwidth;
    MOVING_AVERAGE(s.smoothiter, w, s.ntimes, s.windx.data());
    w = s.smoothwidth;
    MOVING_AVERAGE(s.smoothiter, w, s.ntimes, s.windy.data());
  }
}

// Normalised inverse-distance weights of every station on every cell. A cell centre on a
// station takes that station's wind alone.
void station_weights() {
  MET_DEF& m = g_met;
  const GEO_DEF& g = g_geo;
  const int ns = m.nmetsta;
  const Array1<float>& cx = met_cell_x();
  const Array1<float>& cy = met_cell_y();
  m.stawgt.resize(g.ncells, ns, 0.0f);
  for (int i = 1; i <= g.ncells; ++i) {
    int at = 0;
    double sum = 0.0;
    for (int k = 1; k <= ns; ++k) {
      const METSTA_TYPE& s = m.metsta(k);
      const double dx = static_cast<double>(s.x) - cx(i), dy = static_cast<double>(s.y) - cy(i);
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d == 0.0) {
        at = k;
        break;
      }
      const double w = std::pow(d, -static_cast<double>(s.power));
      m.stawgt(i, k) = static_cast<float>(w);
      sum += w;
    }
    if (at > 0) {
      for (int k = 1; k <= ns; ++k) m.stawgt(i, k) = k == at ? 1.0f : 0.0f;
      continue;
    }
    for (int k = 1; k <= ns; ++k) {
      // Stations so far away that every weight underflows share the cell equally.
      m.stawgt(i, k) = sum > 0.0 ? static_cast<float>(m.stawgt(i, k) / sum) : 1.0f / static_cast<float>(ns);
    }
  }
}

}  // namespace

void METSTA_INIT() {
  MET_DEF& m = g_met;
  if (m.metstapres) {
    DIAG_PRINT_WARNING("Station pressure is not used: the pressure curve of a met station is ignored");
    // The momentum equations read the pressure gradient whenever a station names a pressure.
    const long nD = g_geo.ncellsD;
    if (m.pressatm.size() < nD) m.pressatm.resize(nD, m.presambient);
    if (m.pressgradx.size() < nD) m.pressgradx.resize(nD, 0.0f);
    if (m.pressgrady.size() < nD) m.pressgrady.resize(nD, 0.0f);
  }
  if (!m.metstawind) return;  // stations without wind: nothing to read or spread
  if (m.windlagrangian == 1)
    DIAG_PRINT_WARNING("Station winds give no wind stress in the Lagrangian wind reference frame");
  station_positions();
  for (int k = 1; k <= m.nmetsta; ++k) {
    METSTA_TYPE& s = m.metsta(k);
    station_series(s);
    station_components(s);
    s.inc = 1;
  }
  // A station without a position would weigh the cells from (-999, -999).
  for (int k = 1; k <= m.nmetsta; ++k) {
    const METSTA_TYPE& s = m.metsta(k);
    if (!has_coordinates(s))
      DIAG_PRINT_ERROR("Met station without a position: " + rtrim(s.staname),
                       "  Its block gives neither COORDINATES nor LATITUDE_LONGITUDE", s.place);
  }
  station_weights();
}

void METSTA_EVAL() {
  MET_DEF& m = g_met;
  if (!m.metstawind) return;
  const float t = g_time.timehrs;
  const float ramp = g_time.ramp;
  for (int k = 1; k <= m.nmetsta; ++k) {
    METSTA_TYPE& s = m.metsta(k);
    if (s.ntimes < 1) continue;
    float w[3];
    int p = 0;
    PLAGR_FIT(s.ntimes, s.times.data(), t, 3, w, 1, p, s.inc);
    s.wxnow = ramp * PLAGR_EVAL(s.ntimes, s.windx.data(), 3, w, p, s.inc);
    s.wynow = ramp * PLAGR_EVAL(s.ntimes, s.windy.data(), 3, w, p, s.inc);
  }
  const int n = g_geo.ncells;
  const int ns = m.nmetsta;
  const bool stress = m.windlagrangian == 0 && m.tauwindx.size() >= n;
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      float wx = 0.0f, wy = 0.0f;
      for (int k = 1; k <= ns; ++k) {
        wx += m.stawgt(i, k) * m.metsta(k).wxnow;
        wy += m.stawgt(i, k) * m.metsta(k).wynow;
      }
      m.wndx(i) = wx;
      m.wndy(i) = wy;
    }
    if (stress) {
#pragma omp for schedule(static)
      for (int i = 1; i <= n; ++i) {
        const float w = std::sqrt(m.wndx(i) * m.wndx(i) + m.wndy(i) * m.wndy(i));
        const float f = WIND_DRAG_HSU(w) * MET_DEF::rhoratio * w;
        m.tauwindx(i) = f * m.wndx(i);
        m.tauwindy(i) = f * m.wndy(i);
      }
    }
  }
}

}  // namespace tqr
