// Meteorological part of the start-up summary.
#include <string>
#include <vector>

#include "geospatial/projection.h"
#include "meteorological/met.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

// Lengths, coordinates and factors are shown with three decimals; pressures and rates use f2 with
// two.
std::string f3(float v) { return fmt::F0(v, 3); }
std::string f2(float v) { return fmt::F0(v, 2); }

// The file name with its extension, without its folder.
std::string name_ext(const std::string& file) {
  // The dot is added back only when there is an extension: name "storm" with ext "h5" gives
  // "storm.h5", while an empty ext gives "storm" with no trailing dot.
  std::string folder, name, ext;
  FILEPARTS(rtrim(file), folder, name, ext);
  return ext.empty() ? name : name + "." + ext;
}

// Takes the projection by value, so filling in names here cannot change g_met.projmet.
// ASSIGN_PROJ_NAMES has to run before the name members are printed.
void projection_lines(std::vector<std::string>& L, PROJ_TYPE p) {
  ASSIGN_PROJ_NAMES(p);
  L.push_back("     Horizontal Projection");
  L.push_back(summary_line("      Coordinate System:", p.hcoordsysname));
  // A local coordinate system gets no datum or zone line, and a zone of 0 is left out for the
  // others too.
  if (p.hcoordsys != kProjLocal) {
    L.push_back(summary_line("      Datum:", p.hdatumname));
    if (p.hzone != 0) L.push_back(summary_line("      Zone:", fmt::I(p.hzone, 4)));
  }
  L.push_back(summary_line("      Units:", p.hunitsname));
}

// Any value other than 1 reads as EULERIAN. MET_INIT resets the flag to 0 for windformat 7, so a
// stress file is reported correctly only after that has run.
std::string frame() { return g_met.windlagrangian == 1 ? "LAGRANGIAN" : "EULERIAN"; }

}  // namespace

// Gathers the lines in L and passes them to summary_block in one go; g_met is only read.
void MET_PRINT() {
  const MET_DEF& m = g_met;
  std::vector<std::string> L;
  L.push_back("");
  L.push_back(summary_line("Wind Forcing:", m.windfieldon || m.windcurveon || m.metstawind ? "ON" : "OFF"));
  if (m.windcurveon) {
    // The extension decides what wndfile and wndpath mean: none is a station name with an optional
    // path, one starting with "xys" is a speed and direction pair, and for the rest only wndpath
    // is shown.
    const std::string ext = FILEEXT(rtrim(m.wndfile));
    if (ext.empty()) {
      L.push_back(summary_line("  Met Station Name:", m.wndfile));
      if (!trim(m.wndpath).empty()) L.push_back(summary_line("  Met Station Path:", m.wndpath));
    } else if (ext.substr(0, 3) == "xys") {
      L.push_back(summary_line("  Wind Speed:", m.wndfile));
      L.push_back(summary_line("  Wind Direction:", m.wndpath));
    } else {
      L.push_back(summary_line("  Wind Curve:", m.wndpath));
    }
    L.push_back(summary_line("  Length of Wind Data:", fmt::I0(m.nwndcurve) + " records"));
  } else if (m.windfieldon) {
    L.push_back(summary_line("  Wind Field:", name_ext(m.wndfile)));
    if (m.windformat == 7) L.push_back(summary_line("  Wind Field Values:", "kinematic stress, m2/s2"));
    projection_lines(L, m.projmet);
  }
  if (m.windcurveon || m.windfieldon) {
    L.push_back(summary_line("  Anemometer Height:", f3(m.anemheight) + " m"));
    // Shown relative to 0.4, so a dragkappa of 0.4 gives a factor of 1 and 0.5 gives 1.25.
    L.push_back(summary_line("  Drag Coefficient Factor:", f3(m.dragkappa / 0.4f)));
    L.push_back(summary_line("  Reference frame:", frame()));
  }
  // Tested on its own, so stations are listed in addition to a wind curve or field.
  if (m.metstawind) {
    L.push_back(summary_line("  Reference frame:", frame()));
    L.push_back(summary_line("  Number of Met Stations:", fmt::I0(m.nmetsta)));
    // Stations are numbered from 1, hence the inclusive upper bound.
    for (int i = 1; i <= m.nmetsta; ++i) {
      const METSTA_TYPE& s = m.metsta(i);
      L.push_back(summary_line("  Met Station:", s.staname));
      L.push_back(summary_line("    Anemometer Height:", f3(s.anemhgt) + " m"));
      L.push_back(summary_line("    Wind Scaling Factor:", f3(s.wfac)));
      L.push_back(summary_line("    Coordinates:", f3(s.x) + "  " + f3(s.y) + " m"));
      L.push_back(summary_line("    Power Parameter:", f3(s.power)));
      L.push_back(summary_line("    Time Series Length:", fmt::I0(s.ntimes)));
      if (!trim(s.stafile).empty()) {
        L.push_back(summary_line("    File:", s.stafile));
        L.push_back(summary_line("    Path:", s.stapath));
      }
    }
  }
  // A pressure field is listed only with windformat 0; for other formats control falls through to
  // the pressure curve test.
  if (m.presfieldon && m.windformat == 0) {
    if (!file_exists(rtrim(m.presfile))) {
      // Passes on the lines gathered so far before the error is raised, since the call at the end
      // may not be reached.
      summary_block(L);
      DIAG_PRINT_ERROR("Could not find pressure file: ", rtrim(m.presfile));
    }
    L.push_back("");
    L.push_back(summary_line("Atmospheric Pressure Forcing:", "ON"));
    L.push_back(summary_line("  Pressure Field:", name_ext(m.presfile)));
    L.push_back(summary_line("  Ambient Atm Pressure:", f2(m.presambient) + " Pa"));
    projection_lines(L, m.projmet);
  } else if (m.prescurveon) {
    L.push_back("");
    L.push_back(summary_line("Atmospheric Pressure Forcing:", "ON"));
    L.push_back(summary_line("  Pressure Curve:", m.presfile));
    L.push_back(summary_line("  Ambient Atm Pressure:", f2(m.presambient) + " Pa"));
  }
  if (m.rainevapon) {
    L.push_back("");
    L.push_back(summary_line("Precipitation/Evaporation:", "ON"));
    // Same test as in MET_INIT: a named file takes precedence, and rainrate and evaprate then hold
    // values read from it, so they are printed as constants only without one.
    if (!trim(m.rainevapfile).empty()) {
      L.push_back(summary_line("  File:", m.rainevapfile));
    } else {
      L.push_back(summary_line("  Precipitation:", f2(m.rainrate) + " m/hr"));
      L.push_back(summary_line("  Evaporation:", f2(m.evaprate) + " m/hr"));
    }
    // The separate curves are not read: only the combined file or the constant rates act.
    if (!trim(m.raincurvefile).empty())
      L.push_back(summary_line("  Precipitation Curve:", m.raincurvefile + " (not used)"));
    if (!trim(m.evapcurvefile).empty())
      L.push_back(summary_line("  Evaporation Curve:", m.evapcurvefile + " (not used)"));
  }
  summary_block(L);
}

}  // namespace tqr
