// Spatially constant wind and pressure from curves, and the Lagrangian wind frame.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "io/text_datasets.h"
#include "io/timeseries.h"
#include "io/voqa_datasets.h"
#include "meteorological/met.h"
#include "meteorological/met_private.h"
#include "output/output.h"
#include "utilities/card_readers.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/numerics.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"
#include "utilities/time_helpers.h"

namespace tqr {

double met_day_number(const std::array<int, 6>& d) {
  return static_cast<double>(JULDAY(d[0], d[1], d[2])) + (d[3] * 3600.0 + d[4] * 60.0 + d[5]) / 86400.0;
}

double met_start_day() { return met_day_number(g_time.startdatetime); }

// A TSD curve: its times converted to hours after the simulation start and its value columns.
void met_read_tsd(const std::string& file, int mincols, int& n, Array1<float>& times, Array2<float>& values) {
  std::string name, text;
  int ncol = 0;
  float refday = 0.0f;
  std::array<int, 6> ref{};
  READ_TSD(file, name, text, ncol, n, refday, times, values, &ref);
  if (ncol < mincols)
    DIAG_PRINT_ERROR("Time series file has too few value columns: " + rtrim(file),
                     "  Columns needed: " + fmt::I0(mincols) + ", found: " + fmt::I0(ncol));
  const double shift = (met_day_number(ref) - met_start_day()) * 24.0;
  for (int i = 1; i <= n; ++i) times(i) = static_cast<float>(shift + times(i) / 3600.0);
}

namespace {

// Value of the series (times, vals) at t: held outside it, linear inside; a direction along the
// shorter arc. A sample below `missing` is a missing one: an interval touching it gives it.
float series_at(int n, const Array1<float>& times, const Array1<float>& vals, float t, float missing, bool turn) {
  if (t <= times(1)) return vals(1);
  if (t >= times(n)) return vals(n);
  const float* first = times.data();
  const int j = static_cast<int>(std::upper_bound(first, first + n, t) - first);  // times(j) <= t < times(j + 1)
  const float a = vals(j), b = vals(j + 1);
  if (t == times(j) || a < missing) return a;
  if (b < missing) return b;
  float d = b - a;
  if (turn) d -= 360.0f * std::round(d / 360.0f);
  return a + (t - times(j)) / (times(j + 1) - times(j)) * d;
}

}  // namespace

void met_pair_times(int n, Array1<float>& times, Array1<float>& speeds, const Array1<float>& dtimes,
                    Array1<float>& dirs) {
  bool same = true;
  for (int i = 1; i <= n && same; ++i) same = times(i) == dtimes(i);
  if (same) return;
  std::vector<float> t(times.data(), times.data() + n);
  t.insert(t.end(), dtimes.data(), dtimes.data() + n);
  std::sort(t.begin(), t.end());
  t.erase(std::unique(t.begin(), t.end()), t.end());
  const int m = static_cast<int>(t.size());
  Array1<float> tt(m), ss(m), dd(m);
  for (int k = 1; k <= m; ++k) {
    tt(k) = t[static_cast<size_t>(k - 1)];
    ss(k) = series_at(n, times, speeds, tt(k), -90.0f, false);
    dd(k) = series_at(n, dtimes, dirs, tt(k), -900.0f, true);
  }
  times = std::move(tt);
  speeds = std::move(ss);
  dirs = std::move(dd);
}

namespace {

void require_points(int n, const std::string& what, const std::string& file) {
  if (n < 1) DIAG_PRINT_ERROR(what + " has no points: " + rtrim(file));
}

void lengths_differ() { DIAG_PRINT_ERROR("Time series length in wind speed and direction files do not match"); }

// Linear interpolation of y(1..n) over times x at time t, search start kept in inc; the first or
// last value outside the curve.
float curve_at(int n, const Array1<float>& x, const Array1<float>& y, float t, int& inc) {
  float w[3];
  int p = 0;
  PLAGR_FIT(n, x.data(), t, 3, w, 1, p, inc);
  return PLAGR_EVAL(n, y.data(), 3, w, p, inc);
}

// Speeds and directions of a wind series as read: times increasing, speeds from 0 to
// kMaxWindSpeed m/s, directions within one turn either way.
void check_wind_series(const std::string& file, const std::string& path, int n, const Array1<float>& times,
                       const Array1<float>& speeds, const Array1<float>& dirs) {
  SERIES_CHECK(file, path, n, times, speeds, 0.0, kMaxWindSpeed, "wind speed (m/s)");
  SERIES_CHECK(file, path, n, times, dirs, -360.0, 360.0, "wind direction (degrees)");
}

}  // namespace

void WINDCURVE_INIT() {
  MET_DEF& m = g_met;
  const std::string ext = lower(FILEEXT(rtrim(m.wndfile)));
  // Text curves named without a folder lie in the card file's folder.
  const std::string file = with_flowpath(rtrim(m.wndfile));
  int n = 0;
  if (ext == "h5") {
    int nt = 0, ns = 0;
    READ_DATASETH5(m.wndfile, m.wndpath, "Times", nt, m.wndcurvetime);
    READ_DATASETH5(m.wndfile, m.wndpath, "Magnitude", ns, m.wndcompx);
    READ_DATASETH5(m.wndfile, m.wndpath, "Direction", n, m.wndcompy);
    if (nt != n || ns != n) lengths_differ();
    check_wind_series(rtrim(m.wndfile), rtrim(m.wndpath), n, m.wndcurvetime, m.wndcompx, m.wndcompy);
  } else if (ext == "txt") {
    const std::string name = ltrim(m.wndfile);
    const size_t h = name.find('h');
    const std::string station = h == std::string::npos ? std::string() : name.substr(0, h);
    const double start = met_start_day();
    READ_STDMETFILE(station, rtrim(m.wndpath), start, start + g_time.durhrs / 24.0, n, m.wndcurvetime, m.wndcompx,
                    m.wndcompy);
  } else if (ext == "tsd") {
    Array2<float> values;
    met_read_tsd(file, 2, n, m.wndcurvetime, values);
    m.wndcompx.resize(n);
    m.wndcompy.resize(n);
    for (int i = 1; i <= n; ++i) {
      m.wndcompx(i) = values(i, 1);
      m.wndcompy(i) = values(i, 2);
    }
    check_wind_series(file, "", n, m.wndcurvetime, m.wndcompx, m.wndcompy);
  } else if (ext == "xys") {
    // A speed curve and a direction curve of as many points: on other times each is interpolated
    // on its own onto the times of both.
    if (trim(m.wndpath).empty())
      DIAG_PRINT_ERROR("Wind speed curve without its direction curve: " + file,
                       "  Give WIND_DIRECTION_CURVE with the directions at the speed curve's times");
    const std::string dfile = with_flowpath(rtrim(m.wndpath));
    if (!file_exists(dfile)) DIAG_PRINT_ERROR("Could not find wind direction curve file: " + dfile);
    READ_XYS(file, n, m.wndcurvetime, m.wndcompx);
    int nd = 0;
    Array1<float> dtimes;
    READ_XYS(dfile, nd, dtimes, m.wndcompy);
    if (nd != n) lengths_differ();
    SERIES_CHECK(file, "", n, m.wndcurvetime, m.wndcompx, 0.0, kMaxWindSpeed, "wind speed (m/s)", 2);
    SERIES_CHECK(dfile, "", n, dtimes, m.wndcompy, -360.0, 360.0, "wind direction (degrees)", 2);
    met_pair_times(n, m.wndcurvetime, m.wndcompx, dtimes, m.wndcompy);
    n = m.wndcurvetime.size();
  } else {
    DIAG_PRINT_ERROR("Unknown wind file format", "  " + rtrim(m.wndfile));
  }
  require_points(n, "Wind curve", file);
  m.nwndcurve = n;
  m.wndcurvefile = file;
  if (g_out.writeasciiinput) {
    m.wndcurvex = m.wndcompx;
    m.wndcurvey = m.wndcompy;
  }
  const float fac = WIND_HEIGHTCORR(m.anemheight) * m.windfactor;
  const float angle = met_grid_angle();
  for (int i = 1; i <= n; ++i) {
    const float s = m.wndcompx(i) * fac;
    const float a = (m.wndcompy(i) + angle + 180.0f) * 0.017453292f;
    m.wndcompx(i) = s * std::sin(a);
    m.wndcompy(i) = s * std::cos(a);
  }
  m.wndcurveinc = 1;
}

void PRESCURVE_INIT() {
  MET_DEF& m = g_met;
  m.presfile = with_flowpath(rtrim(m.presfile));
  if (!file_exists(m.presfile)) DIAG_PRINT_ERROR("Could not find atmospheric pressure curve file: ", m.presfile);
  const std::string ext = lower(FILEEXT(m.presfile));
  int n = 0;
  if (ext == "tsd") {
    Array2<float> values;
    met_read_tsd(m.presfile, 1, n, m.prescurvetime, values);
    m.prescurve.resize(n);
    for (int i = 1; i <= n; ++i) m.prescurve(i) = values(i, 1);
  } else if (ext == "xys") {
    READ_XYS(m.presfile, n, m.prescurvetime, m.prescurve);
  } else {
    DIAG_PRINT_ERROR("Invalid file format for pressure curve", m.presfile);
  }
  require_points(n, "Pressure curve", m.presfile);
  // Times increasing (repeated times would divide by a zero interval); the values are checked
  // below in Pa.
  SERIES_CHECK(m.presfile, "", n, m.prescurvetime, m.prescurve, -3.0e38, 3.0e38, "atmospheric pressure (Pa)",
               ext == "xys" ? 2 : 0);
  // Pressures are read in Pa: a curve in mb or hPa would move the boundary levels by metres.
  for (int i = 1; i <= n; ++i)
    if (!(m.prescurve(i) >= 85000.0f && m.prescurve(i) <= 110000.0f))
      DIAG_PRINT_ERROR("Atmospheric pressure outside 85000 to 110000 Pa in pressure curve: " + m.presfile,
                       "  Point " + fmt::I0(i) + ": " + fmt::list_real(m.prescurve(i)));
  m.nprescurve = n;
  m.prescurveinc = 1;
}

void WINDCURVE_EVAL() {
  MET_DEF& m = g_met;
  // The set-up refuses a curve without points: with none read, the constant wind and stress
  // stay as they were set.
  if (m.nwndcurve < 1) return;
  const float t = g_time.timehrs;
  float w[3];
  int p = 0;
  PLAGR_FIT(m.nwndcurve, m.wndcurvetime.data(), t, 3, w, 1, p, m.wndcurveinc);
  m.wndconstx = PLAGR_EVAL(m.nwndcurve, m.wndcompx.data(), 3, w, p, m.wndcurveinc);
  m.wndconsty = PLAGR_EVAL(m.nwndcurve, m.wndcompy.data(), 3, w, p, m.wndcurveinc);
  if (m.windlagrangian != 0) return;
  const float speed = std::sqrt(m.wndconstx * m.wndconstx + m.wndconsty * m.wndconsty);
  const float f = WIND_DRAG_HSU(speed) * g_time.ramp * MET_DEF::rhoratio * speed;
  m.tauwindconstx = f * m.wndconstx;
  m.tauwindconsty = f * m.wndconsty;
}

void PRESCURVE_EVAL() {
  MET_DEF& m = g_met;
  if (m.nprescurve < 1) return;  // no curve read
  const FLOW_DEF& f = g_flow;
  const float p = curve_at(m.nprescurve, m.prescurvetime, m.prescurve, g_time.timehrs, m.prescurveinc);
  m.presconst = m.presambient + (p - m.presambient) * g_time.ramp;
  if (!m.presbndon) return;
  const float deta = (m.presambient - p) * g_time.ramp / (f.rhow * f.grav);
  BND_DEF& b = g_bnd;
  for (int s = 1; s <= b.nthstr; ++s)
    for (int j = 1; j <= b.th_str(s).nbndcells; ++j) b.th_str(s).wsebnd(j) += deta;
  for (int s = 1; s <= b.nhstr; ++s)
    for (int j = 1; j <= b.h_str(s).nbndcells; ++j) b.h_str(s).wsebnd(j) += deta;
}

void PRESFIELD_BND_EVAL() {
  MET_DEF& m = g_met;
  m.presbndfield = m.presbndon && m.pressatm.size() >= g_geo.ncells;
  if (!m.presbndfield) return;
  const FLOW_DEF& f = g_flow;
  // The held field already carries the ramp: ambient - pressatm = ramp (ambient - p).
  const float amb = m.presambient, fac = 1.0f / (f.rhow * f.grav);
  BND_DEF& b = g_bnd;
  for (int s = 1; s <= b.nthstr; ++s) {
    TH_TYPE& r = b.th_str(s);
    for (int j = 1; j <= r.nbndcells; ++j) r.wsebnd(j) += (amb - m.pressatm(r.cells(j))) * fac;
  }
  for (int s = 1; s <= b.nhstr; ++s) {
    H_TYPE& r = b.h_str(s);
    for (int j = 1; j <= r.nbndcells; ++j) r.wsebnd(j) += (amb - m.pressatm(r.cells(j))) * fac;
  }
}

void MET_STRESS_NOW(Array1<float>& tx, Array1<float>& ty) {
  const MET_DEF& m = g_met;
  const FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  const bool curve = m.windcurveon, cells = !curve && (m.metstawind || m.windfieldon);
  if (f.nfsch > 0 && m.tauwindx.size() >= n) {
    // The explicit solver reads the cell stresses whatever the input (a curve's fills them).
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) tx(i) = m.tauwindx(i), ty(i) = m.tauwindy(i);
    return;
  }
  if (m.windlagrangian == 1 && (curve || cells) && m.windcoef.size() >= n) {
    // The momentum equations' stress: the coefficient times the wind relative to the current
    // less its wave mass-flux velocity. The coefficient follows the drag law of the current
    // relative wind (as each outer iteration sets it) where a curve or a field gives the wind;
    // station winds keep the coefficient as set up.
    const bool stokes = f.us.size() >= n, law = curve || m.windfieldon;
    const float fac = g_time.ramp * MET_DEF::rhoratio;
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
      const float wx = curve ? m.wndconstx : m.wndx(i), wy = curve ? m.wndconsty : m.wndy(i);
      const float rx = wx - (f.u(i) - (stokes ? f.us(i) : 0.0f));
      const float ry = wy - (f.v(i) - (stokes ? f.vs(i) : 0.0f));
      const float r = std::sqrt(rx * rx + ry * ry);
      const float c = law ? WIND_DRAG_HSU(r) * fac * r : m.windcoef(i) / g.areap(i);
      tx(i) = c * rx;
      ty(i) = c * ry;
    }
    return;
  }
  const bool field = m.windlagrangian == 0 && cells && m.tauwindx.size() >= n;
  const bool constant = m.windlagrangian == 0 && curve;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    tx(i) = constant ? m.tauwindconstx : field ? m.tauwindx(i) : 0.0f;
    ty(i) = constant ? m.tauwindconsty : field ? m.tauwindy(i) : 0.0f;
  }
}

void WIND_LAGRANGIAN_UPDATE() {
  MET_DEF& m = g_met;
  if (!m.windcurveon && !m.windfieldon) return;
  const FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const bool constant = m.windcurveon;
  const float fac = g_time.ramp * MET_DEF::rhoratio;
  const bool stokes = f.us.size() >= g.ncells;
  const int n = g.ncells;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const float wx = constant ? m.wndconstx : m.wndx(i);
    const float wy = constant ? m.wndconsty : m.wndy(i);
    const float rx = wx - (f.u(i) - (stokes ? f.us(i) : 0.0f));
    const float ry = wy - (f.v(i) - (stokes ? f.vs(i) : 0.0f));
    const float r = std::sqrt(rx * rx + ry * ry);
    m.windcoef(i) = WIND_DRAG_HSU(r) * fac * r * g.areap(i);
  }
}

}  // namespace tqr
