// Save-point files: the list file "<case>.spx", one "<case>_<var>.sp" file per variable of every
// active group (keyword header, data lines, end keyword), the nearest-cell assignment and the
// per-step writer. Vectors are written as east and north components.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "hotstart/hotstart.h"
#include "output/output.h"
#include "output/schedule.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

constexpr int kPerLine = 1000;  // values per data line after the time
constexpr float kNoValue = -999.0f;

enum SaveptGroupNo : int { kHydro = 1, kSediment, kSalinity, kWaves, kMorphology };

// The line of one output time, kept between writes so that the step allocates nothing new.
std::string g_spline;

std::string two(int v) { return fmt::I(v, 2, 2); }

// "YYYY-MM-DD HH:MM", every number zero-padded.
std::string date_minutes(int y, int mo, int d, int h, int mi) {
  return fmt::I(y, 4, 4) + "-" + two(mo) + "-" + two(d) + " " + two(h) + ":" + two(mi);
}

std::string creation_date() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return date_minutes(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
}

std::string no_blanks(float v, const char* format) { return trim(VSTRLZ4(v, format)); }

// Header of variable k of group g. A cold start writes the projection lines with their keyword
// only; the grid's descriptions stay as they are for everyone else.
std::string header(const SAVE_PT_GROUP& s, int k, bool describe_projection) {
  const auto& d = g_time.startdatetime;
  const GEO_DEF& g = g_geo;
  const std::string n = fmt::I0(s.npoints);
  std::string h;
  auto line = [&h](const std::string& text) { h += text + "\n"; };
  line("SAVE_POINT_OUTPUT   " + rtrim(s.varname(k)));
  line("REFERENCE_TIME      " + date_minutes(d[0], d[1], d[2], d[3], d[4]) + ":00 UTC");
  line("SAVE_POINT_LABEL    \"" + rtrim(g_out.savelabel) + "\"");
  line("CREATION_DATE       " + creation_date());
  line(fmt::pad("TQR_VERSION", 19) + fmt::F(g_run.version, 5, 2) + "." + fmt::I(g_run.revision, 2, 2));
  line("HORIZ_PROJECTION    " + (describe_projection ? rtrim(g.hprojdesc) : std::string()));
  line("VERT_DATUM          " + (describe_projection ? rtrim(g.vprojdesc) : std::string()));
  line("OUTPUT_INTERVAL     " + no_blanks(s.interval, "(f0.2)") + " sec");
  line("TIME_UNITS          hrs");
  line("OUTPUT_UNITS        " + padded_to(s.units(k), 10));
  line("NUMBER_POINTS       " + n);
  line(" ");
  line("NAME_BEGIN");
  for (int i = 1; i <= s.npoints; ++i) line("  " + rtrim(s.ptname(i)));
  line("NAME_END");
  line(" ");
  line("XY_BEGIN");
  for (int i = 1; i <= s.npoints; ++i) line("  " + fmt::F(s.xpt(i), 12, 4) + " " + fmt::F(s.ypt(i), 12, 4));
  line("XY_END");
  line(" ");
  if (s.kind(k) == 2) {
    line(fmt::pad("EXAMPLE_TS_OUTPUT:", 20) + "'<time>  [<u_value(i)> <v_value(i)> ,i=1," + n + "]'");
    line("VECTOR_TS_BEGIN    !Global space");
  } else {
    line(fmt::pad("EXAMPLE_TS_OUTPUT:", 20) + "'<time>  [<value(i)> ,i=1," + n + "]'");
    line("SCALAR_TS_BEGIN");
  }
  return h;
}

// Data line: the time, two blanks, then the values (ES11.4 after one blank), 1000 per line.
template <class F>
void data_line(const SAVE_PT_GROUP& s, int k, int ncomp, F&& values) {
  std::string& line = g_spline;
  line.clear();
  line += ' ';
  line += fmt::ES(g_time.timehrs, 11, 4);
  line += "  ";
  int count = 0;
  auto put = [&](float v) {
    if (count > 0 && count % kPerLine == 0) line += '\n';
    line += ' ';
    line += fmt::ES(v, 11, 4);
    ++count;
  };
  for (int i = 1; i <= s.npoints; ++i) {
    float c[2] = {0.0f, 0.0f};
    values(s.cell(i), c);
    for (int m = 0; m < ncomp; ++m) put(c[m]);
  }
  line += '\n';
  append_text(s.filename(k), line);
}

template <class F>
void write_savept_scalar(const SAVE_PT_GROUP& s, int k, F&& value) {
  data_line(s, k, 1, [&](int i, float* c) { c[0] = value(i); });
}

// `east_north(i, c)` fills c[0], c[1] with the east and north components at cell i.
template <class F>
void write_savept_vector(const SAVE_PT_GROUP& s, int k, F&& east_north) {
  data_line(s, k, 2, east_north);
}

// Grid-axis components (X, Y) turned into east and north by the grid angle.
struct Rotation {
  float c = 1.0f, s = 0.0f;
  Rotation() {
    const float a = g_geo.gridangle * 0.017453292f;
    c = std::cos(a), s = std::sin(a);
  }
  void apply(float x, float y, float* out) const {
    out[0] = c * x - s * y;
    out[1] = s * x + c * y;
  }
};

// Due at the first step at or after each multiple of the interval (from time 0).
bool group_due(const SAVE_PT_GROUP& s) {
  return s.on && schedule_due_every(0.0, static_cast<double>(s.interval));
}

// Nearest active cell to (x, y): by the centres on a polygonal grid, else by the cells' world
// coordinates; the lowest number wins among equally near cells.
int nearest_cell(float x, float y, const Array1<float>& cx, const Array1<float>& cy) {
  float best = 1e10f;
  int w = 1;
  const int n = std::min<long>(g_geo.ncells, std::min(cx.size(), cy.size()));
  for (int i = 1; i <= n; ++i) {
    const float dx = cx(i) - x, dy = cy(i) - y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d < best) best = d, w = i;
  }
  return w;
}

void assign_cells(SAVE_PT_GROUP& s) {
  const GEO_DEF& g = g_geo;
  const Array1<float>& cx = projected_x(g);
  const Array1<float>& cy = projected_y(g);
  s.cell.resize(s.npoints);
  for (int p = 1; p <= s.npoints; ++p) {
    const int w = nearest_cell(s.xpt(p), s.ypt(p), cx, cy);
    const int a = CELL_ID(g_geo, w);
    const int given = s.cellid(p);
    // Cell 0 leaves the point to its coordinates; any other id must be an active cell.
    if (given != 0 && CELL_OF_ID(g_geo, given) == 0)
      DIAG_PRINT_WARNING("Save point cell is not an active cell: " + fmt::I0(given),
                         " Save point ID:          " + rtrim(s.ptname(p)),
                         p <= s.place.size() && !s.place(p).empty() ? s.place(p) : std::string("  Cell line unknown"),
                         "  The point lies by its coordinates in cell " + fmt::I0(a));
    if (CELL_OF_ID(g_geo, given) != 0 && given != a) {
      std::string names;
      for (int k = 1; k <= s.nvar; ++k) names += padded_to(rtrim(s.varname(k)) + " ", 10);
      DIAG_PRINT_WARNING(
          "Specific cell ID for Save Point may be incorrect",
          " Save point ID:          " + fixed(s.ptname(p), std::max<size_t>(37, s.ptname(p).size())), " Save point type names:  " + names,
          " Specified Cell ID:      " + fmt::I0(given), " Calculated Cell ID:     " + fmt::I0(a),
          " Specified Coordinates:  " + no_blanks(s.xpt(p), "(f0.3)") + " " +
              no_blanks(s.ypt(p), "(f0.3)") + " m",
          " Calculated Coordinates: " + no_blanks(point_value(cx, w), "(f0.3)") + " " +
              no_blanks(point_value(cy, w), "(f0.3)") + " m");
    }
    s.cell(p) = w;
  }
}

// On a continuation the earlier run's file of variable k goes on: its header and its records up
// to the restart time are kept; its end line, a record cut short and the records after the
// restart time (of a run that went further) are dropped, so that the file holds one end line,
// written at the end of this run. A record is the time and the values of every point, over as
// many lines as it takes. Without a known restart time every record is kept.
void continue_file(const SAVE_PT_GROUP& s, int k) {
  const std::string& name = s.filename(k);
  const double restart = static_cast<double>(g_hot.peektime);
  const long need = 1 + static_cast<long>(s.npoints) * (s.kind(k) == 2 ? 2 : 1);  // items per record
  // Times are written with five significant digits.
  std::string kept;
  if (series_up_to(name, SeriesText::kSavePoint, need, restart, 1.0e-4 * std::fabs(restart) + 1.0e-6, kept))
    OUT_CONTINUE_REPLACE(name, kept);
}

}  // namespace

void CLEANUP_SAVEPT_FILES() {
  for (const SAVE_PT_GROUP& s : g_out.saveptgroup)
    for (int k = 1; k <= s.nvar; ++k) delete_output_file(s.filename(k));
}

void SAVE_POINT_INIT() {
  OUT_DEF& o = g_out;
  const std::string base = output_folder() + rtrim(g_run.casename);
  for (SAVE_PT_GROUP& s : o.saveptgroup) {
    s.interval = std::max(s.interval, g_time.dtime);
    for (int k = 1; k <= s.nvar; ++k) s.filename(k) = base + "_" + rtrim(s.varname(k)) + ".sp";
    if (!s.on) s.interval = -1.0f;
  }
  // Checked before any save-point file is removed or started (a new run removes every group's).
  refuse_input_overwrite(base + ".spx", "save-point list file");
  for (const SAVE_PT_GROUP& s : o.saveptgroup)
    for (int k = 1; k <= s.nvar; ++k) refuse_input_overwrite(s.filename(k), "save-point file");
  Array1<SAVE_PT_GROUP>& sg = o.saveptgroup;
  const bool sed = g_sed.sedtrans || legacy_sed_only_run();
  if (!sed) sg(kSediment).on = false;
  if (!sed && !g_geo.bathyupdate) sg(kMorphology).on = false;
  if (!g_sal.saltrans) sg(kSalinity).on = false;
  if (!g_run.waveon) sg(kWaves).on = false;

  if (outputs_start_afresh()) {
    CLEANUP_SAVEPT_FILES();
    std::string list = "TQR_FLOW_SAVE_PTS_FILENAMES\nSAVE_POINT_LABEL    \"" + rtrim(o.savelabel) + "\"\n";
    for (const SAVE_PT_GROUP& s : sg) {
      if (!s.on) continue;
      for (int k = 1; k <= s.nvar; ++k) list += fixed(s.filename(k), std::max<size_t>(200, s.filename(k).size())) + "\n";
    }
    replace_text(base + ".spx", list);
    for (const SAVE_PT_GROUP& s : sg) {
      if (!s.on) continue;
      for (int k = 1; k <= s.nvar; ++k) replace_text(s.filename(k), header(s, k, false));
    }
  } else {
    // The earlier run's files go on in place of their end line; missing ones start with a header.
    // Both once every start-up check has passed.
    for (const SAVE_PT_GROUP& s : sg) {
      if (!s.on) continue;
      for (int k = 1; k <= s.nvar; ++k) {
        if (!file_exists(s.filename(k)))
          OUT_CONTINUE_REPLACE(s.filename(k), header(s, k, true));
        else
          continue_file(s, k);
      }
    }
  }

  for (SAVE_PT_GROUP& s : sg)
    if (s.on) assign_cells(s);
}

void WRITE_SAVE_POINT() {
  if (!outputs_start_afresh() && g_time.timehrs == g_hot.restarttime) return;
  if (g_time.timesec8 == g_out.saveptlasttime) return;
  g_out.saveptlasttime = g_time.timesec8;
  const FLOW_DEF& f = g_flow;
  const SED_DEF& sed = g_sed;
  const WAVE_DEF& wv = g_wave;
  const Rotation rot;
  auto val = [](const Array1<float>& a) { return [&a](int i) { return point_value(a, i); }; };
  // Current without the wave mass-flux velocity, east and north.
  auto current = [&](int i, float* c) {
    rot.apply(point_value(f.u, i) - (f.us.size() >= i ? f.us(i) : 0.0f),
              point_value(f.v, i) - (f.vs.size() >= i ? f.vs(i) : 0.0f), c);
  };
  const Array1<SAVE_PT_GROUP>& sg = g_out.saveptgroup;

  if (const SAVE_PT_GROUP& s = sg(kHydro); group_due(s)) {
    write_savept_scalar(s, 1, val(f.eta));
    write_savept_vector(s, 2, current);
    write_savept_vector(s, 3, [&](int i, float* c) {
      current(i, c);
      const float h = point_value(f.h, i);
      c[0] *= h, c[1] *= h;
    });
    write_savept_scalar(s, 4, val(f.h));
  }
  // The legacy explicit formulations fill the total transport without the sediment model; the
  // point values read only fields the run holds (no value elsewhere).
  const bool sedfields = sed.sedtrans || legacy_sed_only_run();
  if (const SAVE_PT_GROUP& s = sg(kSediment); group_due(s) && sedfields) {
    write_savept_scalar(s, 1, point_suspended_conc);
    write_savept_vector(s, 2, [&](int i, float* c) {
      // The cohesive formulation fills no total transport: no value rather than a rotated one.
      if (i > sed.qtx.size() || i > sed.qty.size()) c[0] = c[1] = kNoValue;
      else rot.apply(point_value(sed.qtx, i), point_value(sed.qty, i), c);
    });
    // No field of the sediment step holds a vertical mixing coefficient or a profile factor.
    write_savept_scalar(s, 3, [](int) { return kNoValue; });
    write_savept_scalar(s, 4, [](int) { return kNoValue; });
  }
  if (const SAVE_PT_GROUP& s = sg(kSalinity); group_due(s) && g_sal.saltrans)
    write_savept_scalar(s, 1, val(g_sal.sal));
  if (const SAVE_PT_GROUP& s = sg(kWaves); group_due(s) && g_run.waveon) {
    write_savept_scalar(s, 1, val(wv.Whgt));
    write_savept_scalar(s, 2, val(wv.Wper));
    write_savept_vector(s, 3, [&](int i, float* c) {
      const float hgt = point_value(wv.Whgt, i);
      rot.apply(hgt * point_value(wv.wunitx, i), hgt * point_value(wv.wunity, i), c);
    });
    write_savept_scalar(s, 4, val(wv.wavediss));
  }
  if (const SAVE_PT_GROUP& s = sg(kMorphology); group_due(s)) {
    write_savept_scalar(s, 1, [&](int i) { return -point_value(g_geo.zb, i); });
    if (sedfields)
      write_savept_scalar(s, 2, [&](int i) { return point_value(g_geo.zb, i) - point_value(g_geo.zb0, i); });
  }
}

void SAVE_POINT_CLOSE() {
  for (const SAVE_PT_GROUP& s : g_out.saveptgroup) {
    if (!s.on) continue;
    for (int k = 1; k <= s.nvar; ++k)
      append_text(s.filename(k), s.kind(k) == 2 ? "VECTOR_TS_END\n" : "SCALAR_TS_END\n");
  }
}

}  // namespace tqr
