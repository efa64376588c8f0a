// The boundary section of the start-up summary: one paragraph per open-boundary string, the same
// text on the console and in the diagnostic file.
#include <cmath>
#include <string>
#include <vector>

#include "boundaries/bnd_private.h"
#include "boundaries/boundaries.h"
#include "geospatial/geo.h"
#include "output/output.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

// Size of one input unit in m^3/s for the whole string; a stored flux is divided by it to show the
// value in the units of the card. With 10 cells and code 3 the factor is 10 * 0.0283168 =
// 0.283168, so 2.83168 m^3/s is shown as 10 ft^3/s per cell. The per-cell codes 0 and 3 give zero
// for a string without cells, so a caller must test the factor before dividing.
float flux_units_factor(int iunits, int nbndcells) {
  const float ft3 = 0.3048f * 0.3048f * 0.3048f;
  switch (iunits) {
    case 0: return static_cast<float>(nbndcells);
    case 2: return ft3;
    case 3: return static_cast<float>(nbndcells) * ft3;
    default: return 1.0f;
  }
}

// Code 2 has no case of its own and takes the default text.
const char* flux_units_text(int iunits) {
  switch (iunits) {
    case 0: return "m^3/s/cell";
    case 1: return "m^3/s/boundary";
    case 3: return "ft^3/s/cell";
    default: return "ft^3/s/boundary";
  }
}

namespace {

constexpr float kRadToDeg = 57.29578f;

// Gathers the lines in memory, so that the whole section can be handed over at once at the end of
// BND_PRINT. The short methods differ in how they turn a value into text; apart from raw, they end
// in a trimmed line.
struct Section {
  std::vector<std::string> lines;
  void line(const std::string& label, const std::string& value) {
    // no trailing blanks, so that the console and the diagnostic file get the same text
    lines.push_back(rtrim(summary_line(label, value)));
  }
  void text(const std::string& label) { lines.push_back(rtrim(" " + label)); }
  // Kept exactly as given, for table rows whose columns are already laid out.
  void raw(const std::string& l) { lines.push_back(l); }
  void n(const std::string& label, long long v) { line(label, std::to_string(v)); }
  void a(const std::string& label, const std::string& v) { line(label, rtrim(v)); }
  void e(const std::string& label, float v) { line(label, fmt::E(v, 10, 3)); }
  // The number is trimmed before the unit is joined on, so the unit has to bring its own leading
  // blank; an empty unit leaves the bare number.
  void d(const std::string& label, float v, const char* unit) {
    line(label, rtrim(VSTRLZ4(v, "(f0.3)")) + unit);
  }
  void flag(const std::string& label, bool v) { line(label, v ? "ON" : "OFF"); }
  template <class R>
  void cells(const R& r) {
    a("      Cellstring File:", r.bidfile);
    a("      Cellstring Path:", r.bidpath);
    n("      Boundary Cells:", r.nbndcells);
  }
  // Kind 1 is a constant offset and kind 2 a curve from a file; with another kind no line is
  // written.
  template <class R>
  void offset(const R& r) {
    if (r.offkind == 1) d("      Water/Sea Level Change Offset:", r.wseoffset, " m");
    else if (r.offkind == 2) a("      Water/Sea Level Change Curve File:", r.offfile);
  }
  // Without iterations the width has no effect to report, so a single OFF line replaces the three.
  void smoothing(const char* label, int iter, int width) {
    if (iter > 0) {
      text(label);
      n("          Iterations:", iter);
      n("          Width:", width);
    } else {
      line(label, "OFF");
    }
  }
  void dataset(const std::string& file, const std::string& path, int points, int titer,
               int twidth, int siter, int swidth) {
    a("        File:", file);
    if (!rtrim(path).empty()) a("        Path:", path);
    n("        Data Points:", points);
    smoothing("        Temporal Smoothing:", titer, twidth);
    smoothing("        Spatial Smoothing:", siter, swidth);
  }
};

// Folds a direction once into 0..360, as the cards' directions were folded when read.
float fold_once(float d) {
  // At most one turn is added or taken: -30 gives 330 and 370 gives 10, but -400 gives only -40.
  // Exactly 360 stays 360.
  if (d < 0.0f) return d + 360.0f;
  if (d > 360.0f) return d - 360.0f;
  return d;
}

// The flux mode selects which source is described, a constant, a time series or a stage-flux
// curve; with another mode that part is left out and the units, direction and conveyance still
// follow.
void flux_paragraph(Section& s, int i, const Q_TYPE& r) {
  s.n("    Flux Boundary:", i);
  s.cells(r);
  if (r.ifluxmode == 1) {
    const float factor = flux_units_factor(r.iunits, r.nbndcells);
    // A string without cells has no factor yet: the held value is shown.
    s.e("      Flux Value:", factor != 0.0f ? r.qvalue / factor : r.qvalue);
  } else if (r.ifluxmode == 2) {
    s.text("      Flux Time Series:");
    s.a("        Data File:", r.datafile);
    s.a("        Data Path:", r.datapath);
    s.n("        Number of Points:", r.ntimes);
  } else if (r.ifluxmode == 3) {
    s.text("      Stage-Flux Curve:");
    s.a("        Data File:", r.datafile);
    s.a("        Data Path:", r.datapath);
    s.n("        Number of Points:", r.nrating);
  }
  s.a("      Flux Input Units:", flux_units_text(r.iunits));
  // Turns an angle counted counterclockwise from the grid's x axis into one counted clockwise from
  // north: 30 degrees on a grid rotated by 20 gives 90 - 30 - 20 = 40. The angle is already in
  // degrees here, whereas incangle of the tidal strings is in radians.
  const float dir = fold_once(90.0f - r.angle - g_geo.gridangle);
  s.d(r.angleset ? "      Direction (specified):" : "      Direction:", dir, " deg");
  s.d("      Conveyance Coefficient:", r.convcoef, "");
}

// One record type serves three kinds of string. Without istidal it is a plain harmonic string;
// with it, a station name that is not blank makes it a station. The same flag chooses the table,
// since names, nodal factors and equilibrium arguments are printed for tidal strings only.
void tidal_paragraph(Section& s, int i, const TH_TYPE& r) {
  const bool station = r.istidal && !rtrim(r.stationname).empty();
  if (!r.istidal) {
    s.n("    Harmonic Boundary:", i);
  } else if (station) {
    s.n("    Tidal Station Boundary:", i);
    s.a("      Station Name:", r.stationname);
  } else {
    s.n("    Tidal Boundary:", i);
  }
  s.cells(r);
  s.offset(r);
  // Values of -900 or below mean that no incident direction was set, and the line is left out.
  if (r.incangle > -900.0f)
    s.d("      Incident Direction:",
        fold_once(90.0f - r.incangle * kRadToDeg - g_geo.gridangle), " deg");
  if (!r.istidal) {
    s.n("      Number of Harmonics:", r.ntc);
    s.raw("       ID    Speed     Amplitude  Phase");
    s.raw("            [deg/hr]      [m]     [deg]");
    // Speeds and phases are held in radians: a speed of 0.505868 rad/h is printed as 28.98410
    // deg/h.
    for (int j = 1; j <= r.ntc; ++j)
      s.raw(fmt::X(7) + fmt::I(j, 2) + fmt::X(2) + fmt::F(r.speed(j) * kRadToDeg, 9, 5) +
            fmt::X(2) + fmt::F(r.amp(j), 7, 3) + fmt::X(2) +
            fmt::F(r.phase(j) * kRadToDeg, 8, 2));
  } else {
    s.n("      Number of Constituents:", r.ntc);
    s.raw("       ID  Name   Speed     Amplitude  Phase   Nodal Factor  Eq. Arg.");
    s.raw("                 [deg/hr]      [m]     [deg]       [-]        [deg]");
    for (int j = 1; j <= r.ntc; ++j)
      s.raw(fmt::X(7) + fmt::I(j, 2) + fmt::X(2) + fmt::pad(r.name(j), 6) +
            fmt::F(r.speed(j) * kRadToDeg, 9, 5) + fmt::X(2) + fmt::F(r.amp(j), 7, 3) +
            fmt::X(2) + fmt::F(r.phase(j) * kRadToDeg, 8, 2) + fmt::X(3) +
            fmt::F(r.f(j), 7, 3) + fmt::X(4) + fmt::F(r.vu(j) * kRadToDeg, 8, 2));
  }
  s.flag("      WSE Forcing Correction:", r.wsecorr);
}

// The data file name decides what is shown: with one, the series and its interpolation order; with
// a blank one, the constant level.
void single_paragraph(Section& s, int i, const H_TYPE& r) {
  s.n("    Single Water Level Boundary:", i);
  s.cells(r);
  const bool file = !rtrim(r.datafile).empty();
  if (file) {
    s.a("      Water Level Data File:", r.datafile);
    if (!rtrim(r.datapath).empty()) s.a("      Water Level Data Path:", r.datapath);
    s.n("      Water Level Data Points:", r.ntimes);
    s.n("      Temporal Interp Order:", r.order);
  } else {
    s.d("      Water Level Value:", r.wseconst, " m");
  }
  s.offset(r);
  if (std::fabs(r.wsegradx) > 1e-9f || std::fabs(r.wsegrady) > 1e-9f) {
    // The gradients are held along the grid axes and turned back to east and north for printing.
    // On a grid rotated by 90 degrees a stored pair (1e-5, 0) comes out as (0, 1e-5), because the
    // grid's x axis then points north.
    const float a = -g_geo.gridangle * 0.017453292f;
    float gx = r.wsegradx * std::cos(a) + r.wsegrady * std::sin(a);
    float gy = r.wsegrady * std::cos(a) - r.wsegradx * std::sin(a);
    // The cosine of 90 degrees is not exactly zero in single precision, so a rotated gradient can
    // leave a tiny remainder; it is shown as plain zero.
    if (std::fabs(gx) < 1e-10f) gx = 0.0f;
    if (std::fabs(gy) < 1e-10f) gy = 0.0f;
    s.line("      Water Level Gradients:", " " + fmt::E(gx, 9, 2) + " " + fmt::E(gy, 9, 2));
  }
  s.flag("      WSE Forcing Correction:", r.wsecorr);
}

}  // namespace

// Builds the section kind by kind, numbering the strings from 1 within each kind, and writes
// nothing until all paragraphs are complete. A kind without strings leaves no trace, as its loop
// does not run.
void BND_PRINT() {
  const BND_DEF& b = g_bnd;
  Section s;
  s.raw("");
  s.raw("   Boundaries");
  if (b.veldamp > 1e-6f) s.e("    Open WSE Boundary Velocity Damping: ", b.veldamp);
  for (int i = 1; i <= b.nqstr; ++i) flux_paragraph(s, i, b.q_str(i));
  for (int i = 1; i <= b.nthstr; ++i) tidal_paragraph(s, i, b.th_str(i));
  for (int i = 1; i <= b.nhstr; ++i) single_paragraph(s, i, b.h_str(i));
  for (int i = 1; i <= b.nmhstr; ++i) {
    const MH_TYPE& r = b.mh_str(i);
    s.n("    Extracted WSE Boundary: ", i);
    s.cells(r);
    s.text("      WSE Data:");
    s.dataset(r.datafile, r.datapath, r.ntimes, r.tsmoothiter, r.tsmoothwidth, r.ssmoothiter,
              r.ssmoothwidth);
    s.offset(r);
  }
  for (int i = 1; i <= b.nmhvstr; ++i) {
    const MHV_TYPE& r = b.mhv_str(i);
    s.n("    Extracted WSE/Velocity Boundary: ", i);
    s.cells(r);
    s.text("      WSE Data:");
    s.dataset(r.datafile, r.datapath, r.ntimes, r.tsmoothiter, r.tsmoothwidth, r.ssmoothiter,
              r.ssmoothwidth);
    s.text("      Velocity Data:");
    s.dataset(r.veldatafile, r.veldatapath, r.nveltimes, r.veltsmoothiter, r.veltsmoothwidth,
              r.velssmoothiter, r.velssmoothwidth);
    s.offset(r);
  }
  for (int i = 1; i <= b.ncsstr; ++i) {
    s.n("    Cross-shore Boundary:", i);
    s.cells(b.cs_str(i));
  }
  // Appends to the same list of lines, so it must come before summary_block.
  bnd_print_nested_tdb(s.lines);
  summary_block(s.lines);
  if (g_out.writeasciiinput) bnd_export_ascii();
  // Called last: should it end the run, the summary and the optional export have already been
  // handed over.
  bnd_stop_on_open_strings();
}

}  // namespace tqr
