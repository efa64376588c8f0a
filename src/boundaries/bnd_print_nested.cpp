// The closing paragraphs of the boundary summary: nested strings (their parent simulation and
// outputs) and tidal-database strings (database, constituent statistics along the string and
// database projection).
#include <algorithm>
#include <string>
#include <vector>

#include "boundaries/bnd_private.h"
#include "boundaries/boundaries.h"
#include "geospatial/geo.h"
#include "schemes/series_helpers.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"
#include "utilities/time_helpers.h"

namespace tqr {

namespace {

// Speeds, phases and equilibrium arguments are held in radians; the tables multiply by this to
// show degrees.
constexpr float kRadToDeg = 57.29578f;

// Formats lines straight into the caller's vector. It holds a reference and no copy, so it must
// not outlive that vector.
struct Lines {
  std::vector<std::string>& out;
  void line(const std::string& label, const std::string& value) { out.push_back(rtrim(summary_line(label, value))); }
  void n(const std::string& label, long long v) { line(label, std::to_string(v)); }
  void a(const std::string& label, const std::string& v) { line(label, rtrim(v)); }
  void flag(const std::string& label, bool v) { line(label, v ? "ON" : "OFF"); }
  void text(const std::string& label) { out.push_back(rtrim(" " + label)); }
  void raw(const std::string& l) { out.push_back(l); }
};

// Four digits with leading zeros; asterisks when the value does not fit.
std::string zone_text(int z) { return z < 0 || z > 9999 ? std::string("****") : fmt::I(z, 4, 4); }

// A code outside the table's bounds gives an empty name instead of a read beyond the table, and
// the label is then printed without a value.
std::string table_name(const Array1<std::string>& t, int code) {
  return code >= t.lbound() && code <= t.ubound() ? rtrim(t(code)) : std::string();
}

// Coordinate system, datum and zone (not for the local system; the zone when `zone_shown`) and
// units of a projection, each label indented by `indent` blanks.
void projection(Lines& s, const PROJ_TYPE& p, const std::string& indent, bool zone_shown) {
  const PROJ_NAME_TABLES& t = g_geo.names;
  s.a(indent + "Coordinate System:", table_name(t.projsysnames, p.hcoordsys));
  if (p.hcoordsys != kProjLocal) {
    s.a(indent + "Datum:", table_name(t.datumnames, p.hdatum));
    if (zone_shown) s.line(indent + "Zone:", zone_text(p.hzone));
  }
  s.a(indent + "Units:", table_name(t.hunitnames, p.hunits));
}

// "File:" with the name and extension, and "Path:" with the folder when there is one.
void output_file(Lines& s, const std::string& file) {
  std::string folder, name, ext;
  FILEPARTS(rtrim(file), folder, name, ext);
  // The dot is put back between the two parts, and is written even when the extension is blank.
  s.a("          File:", rtrim(name) + "." + rtrim(ext));
  if (!rtrim(folder).empty()) s.a("          Path:", folder);
}

// The day number is in single precision. Near day 45000 neighbouring values lie 1/256 day apart,
// about 5.6 minutes, so the clock time printed is no finer than that.
void start_line(Lines& s, float daynum) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  JULIAN2CALENDAR(daynum, y, mo, d, h, mi, sec);
  std::string l = "          Start Date and Time:";
  // Pads the label to 39 characters, so that the date starts in a fixed column.
  l.resize(39, ' ');
  s.raw(l + fmt::I(y, 4) + "-" + fmt::I(mo, 2, 2) + "-" + fmt::I(d, 2, 2) + " " + fmt::I(h, 2, 2) + ":" +
        fmt::I(mi, 2, 2) + ":" + fmt::I(sec, 2, 2) + " UTC");
}

// Serves both nested record types. The flag vel chooses the titles and the velocity input lines,
// while the velocity output lines depend on the record having a velout member; a caller has to
// pass a flag that matches the type.
template <class R>
void nested_paragraph(Lines& s, int i, const R& r, bool vel) {
  s.n(vel ? "    Nested WSE and Velocity Boundary: " : "    Nested WSE Boundary: ", i);
  s.a("      Cellstring File:", r.bidfile);
  s.a("      Cellstring Path:", r.bidpath);
  s.n("      Boundary Cells:", r.nbndcells);
  const int p = r.iparsim;
  s.n(vel ? "      Parent Simulation:       " : "      Parent Simulation:", p);
  // Parent simulations are numbered from 1. A number outside the list gives a default-constructed
  // record, so the paragraph is still printed in full without reading beyond the list.
  const bool known = p >= 1 && p <= g_bnd.nparsim;
  const PARSIM_TYPE ps = known ? g_bnd.parsim(p) : PARSIM_TYPE{};
  s.a("        Control File:", ps.parctlfile);
  s.a("        Grid File:", ps.pargridfile);
  s.text(vel ? "        WSE Iput:" : "        WSE Input:");
  s.a("          File:", ps.parwsefile);
  if (!rtrim(ps.parwsepath).empty()) s.a("          Path:", ps.parwsepath);
  if (vel) {
    s.text("        Vel Input: ");
    s.a("          File:", ps.parvelfile);
    if (!rtrim(ps.parvelpath).empty()) s.a("          Path:", ps.parvelpath);
  }
  s.flag("        WSE Output:", r.wseout);
  if (r.wseout) output_file(s, r.wseoutfile);
  // Decided at compile time, so that the record type without velocity output can use the same
  // template.
  if constexpr (requires { r.velout; }) {
    s.flag("        Velocity Output:", r.velout);
    if (r.velout) output_file(s, r.veloutfile);
  }
  start_line(s, ps.parstart);
  s.text("        Horizontal Projection");
  // The zone is shown here for a nonzero number, negative ones included; the tidal-database
  // paragraph asks for a positive one.
  projection(s, ps.parproj, "          ", ps.parproj.hzone != 0);
}

// One constituent summary: header lines, then a row per constituent with the statistics of the
// per-cell amplitudes and phases (radians) over the string.
void summary(Lines& s, const std::vector<std::string>& header, bool speed, int n, int ntc,
             const Array1<std::string>& name, const Array1<float>& tcspeed, const Array1<float>& f,
             const Array1<float>& vu, const Array2<float>& amp, const Array2<float>& pha) {
  for (const std::string& h : header) s.raw(h);
  for (int j = 1; j <= ntc; ++j) {
    float amin = 0.0f, amax = 0.0f, pmin = 0.0f, pmax = 0.0f, aavg = 0.0f, pavg = 0.0f;
    // A string without cells has no first element to start from, so its statistics stay zero.
    if (n > 0) {
      amin = amax = amp(1, j);
      // Minimum and maximum compare the phases as plain numbers, without regard to the full
      // circle: phases of 1 and 359 degrees give a range of 1 to 359.
      pmin = pmax = pha(1, j);
      for (int c = 2; c <= n; ++c) {
        amin = std::min(amin, amp(c, j));
        amax = std::max(amax, amp(c, j));
        pmin = std::min(pmin, pha(c, j));
        pmax = std::max(pmax, pha(c, j));
      }
      // The average takes amplitudes and phases together. The call passes the address of the first
      // cell and a count, so the cells of one constituent must lie next to each other in both
      // arrays.
      AVGAMPDIR(n, &amp(1, j), &pha(1, j), aavg, pavg);
    }
    std::string row = fmt::X(7) + fmt::I(j, 2) + fmt::X(2) + fmt::pad(name(j), 6);
    // The column has to agree with the header passed in: a header without a speed column goes with
    // speed = false.
    if (speed) row += fmt::F(tcspeed(j) * kRadToDeg, 9, 5);
    row += fmt::X(1) + fmt::F(amin, 6, 3) + fmt::F(amax, 6, 3) + fmt::F(aavg, 6, 3) + fmt::X(1) +
           fmt::F(pmin * kRadToDeg, 6, 1) + fmt::F(pmax * kRadToDeg, 6, 1) + fmt::F(pavg * kRadToDeg, 6, 1) +
           fmt::X(1) + fmt::F(f(j), 6, 3) + fmt::X(2) + fmt::F(vu(j) * kRadToDeg, 6, 2);
    s.raw(row);
  }
}

// tdb_paragraph replaces the fourth line by its index, so the number and order of these lines
// matter.
const std::vector<std::string> kWseHeader = {
    "       Summary of Water Level Constituents:",
    "                    Amplitude            Phase         Nodal     Eq.",
    "                       [m]               [deg]         Factor   Arg.",
    "       ID  Name   [deg/hr]  Min   Max   Avg    Min   Max   Avg    [-]    [deg]"};

// The first piece is made a std::string because adding a char to a bare literal would move the
// pointer and not join text.
std::vector<std::string> velocity_header(char c) {
  return {std::string("       Summary of ") + c + "-Velocity Constituents:",
          "                              Amplitude            Phase         Nodal     Eq.",
          "                   Speed        [m/s]              [deg]         Factor   Arg.",
          "       ID  Name   [deg/hr]  Min   Max   Avg    Min   Max   Avg    [-]    [deg]"};
}

// Serves both tidal-database record types. One with velocity amplitudes gets three tables, for
// level, U and V, set apart by blank lines; the other gets a single level table. The flag vel
// affects only the title.
template <class R>
void tdb_paragraph(Lines& s, int i, const R& r, bool vel) {
  // The name as stored: ten characters.
  s.line("    Tidal DB Name:", fmt::pad(r.tdbname, 10));
  s.n(vel ? "    Tidal DB WSE and Vel Boundary:" : "    Tidal DB WSE Boundary:", i);
  s.a("      Cellstring File:", r.bidfile);
  s.a("      Cellstring Path:", r.bidpath);
  s.n("      Boundary Cells:", r.nbndcells);
  s.n("      Number of Constituents:", r.ntc);
  const int n = r.nbndcells;
  if constexpr (requires { r.uamp; }) {
    std::vector<std::string> wse = kWseHeader;
    // The level table of this type is printed without speeds, as the velocity tables below carry
    // them, so the column title goes too.
    wse[3] = "       ID  Name   Min   Max   Avg    Min   Max   Avg    [-]    [deg]";
    s.raw(" ");
    summary(s, wse, false, n, r.ntc, r.tcname, r.tcspeed, r.f, r.vu, r.amp, r.phase);
    s.raw(" ");
    summary(s, velocity_header('U'), true, n, r.ntc, r.tcname, r.tcspeed, r.f, r.vu, r.uamp, r.uphase);
    s.raw(" ");
    summary(s, velocity_header('V'), true, n, r.ntc, r.tcname, r.tcspeed, r.f, r.vu, r.vamp, r.vphase);
  } else {
    summary(s, kWseHeader, true, n, r.ntc, r.tcname, r.tcspeed, r.f, r.vu, r.amp, r.phase);
  }
  s.flag("      WSE Forcing Correction:", r.wsecorr);
  s.flag("      WSE Output:", r.wseout);
  if constexpr (requires { r.velout; }) s.flag("      Velocity Output:", r.velout);
  s.text("      Tidal Database Horizontal Projection");
  projection(s, r.tdbproj, "        ", r.tdbproj.hzone > 0);
}

}  // namespace

// Adds to the lines already gathered by BND_PRINT and prints nothing itself. Nested strings come
// before tidal-database ones, and within each pair the level-only kind comes first.
void bnd_print_nested_tdb(std::vector<std::string>& lines) {
  const BND_DEF& b = g_bnd;
  Lines s{lines};
  for (int i = 1; i <= b.nnhstr; ++i) nested_paragraph(s, i, b.nh_str(i), false);
  for (int i = 1; i <= b.nnhvstr; ++i) nested_paragraph(s, i, b.nhv_str(i), true);
  for (int i = 1; i <= b.nnthstr; ++i) tdb_paragraph(s, i, b.nth_str(i), false);
  for (int i = 1; i <= b.nnthvstr; ++i) tdb_paragraph(s, i, b.nthv_str(i), true);
}

}  // namespace tqr
