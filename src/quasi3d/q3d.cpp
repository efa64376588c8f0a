// Quasi-three-dimensional settings: defaults, card reader, arrays and the summary block.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "quasi3d/q3d.h"
#include "sediment/sediment.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

// Keeps the one settings record of the quasi-3D profiles and fills it in stages: defaults, then
// one card at a time, then array sizes and derived values, with a text summary built from whatever
// the record holds at that moment. Q3D_DEFAULT has to come before the cards, since it overwrites
// what they set. Q3D_INIT has to come after them, and after the grid size, sediment classes and
// flow viscosity are known, because it sizes and limits from all of these. A summary made after
// Q3D_INIT therefore shows the adjusted viscosity settings, not the typed ones.
Q3D_DEF g_q3d;

// The whole record is replaced, arrays included, so a call after Q3D_INIT discards the sized
// arrays and Q3D_INIT must run again.
void Q3D_DEFAULT() { g_q3d = Q3D_DEF{}; }

namespace {

// The card line read again as its name and one value; a missing or malformed value stops the
// run naming the line.
ListReader value_reader(std::string& line) {
  // The reader is built on a view of this text, so the string belongs to the caller and must live
  // as long as the reader is used.
  line = reread_card_line();
  ListReader r{std::string_view(line)};
  std::string name;
  r.text(name, 37);
  return r;
}

void card_real(float& out, float lo = -INFINITY) {
  std::string line;
  ListReader r = value_reader(line);
  float v = out;
  if (!r.real(v)) card_value_error(line, r.failed() ? "  Invalid Card Value" : "  Missing Card Value");
  // Tested before the lower bound is applied: minus infinity would otherwise turn into lo and pass
  // as a valid value.
  card_value_check(std::isfinite(v), "a finite number");
  out = std::max(v, lo);
}

void card_int(int& out, int lo, int hi) {
  std::string line;
  ListReader r = value_reader(line);
  int v = out;
  if (!r.integer(v)) card_value_error(line, r.failed() ? "  Invalid Card Value" : "  Missing Card Value");
  // An out-of-range count is moved to the nearer limit without a message: with limits 5 and 100, a
  // typed 3 becomes 5 and 200 becomes 100.
  out = std::clamp(v, lo, hi);
}

// The whole value word against the choice words; no match keeps the setting.
template <size_t N>
void card_choice(int& out, const char* const (&words)[N]) {
  const std::string w = rtrim(card_word());
  for (size_t k = 0; k < N; ++k)
    if (w == words[k]) {
      // The position in the table is the stored code, so reordering a table changes the meaning of
      // the setting: WEIGHTED, at index 3, stores 3.
      out = static_cast<int>(k);
      return;
    }
}

// Choice words of the profile cards, in code order; the summary prints them back.
const char* const kEffVelWords[] = {"NONE", "MEAN", "SURFACE", "WEIGHTED"};
const char* const kStreamWords[] = {"NONE", "LOG", "POWER"};
const char* const kTransWords[] = {"NONE", "LINEAR"};
// These are setting codes, not the kQ3d profile codes: LOG is 2 here but 1 in kStreamWords, and
// kQ3dSurfLog is 4.
const char* const kSurfWords[] = {"NONE", "QUAD", "LOG"};

}  // namespace

// found ends false only when the name matches no branch, and then no setting has changed. A known
// card with an unmatched choice word still counts as found.
void Q3D_CARDS(const std::string& card, bool& found) {
  Q3D_DEF& q = g_q3d;
  found = true;
  const std::string c = rtrim(card);
  int status = 0;
  if (is_one_of(c, {"QUASI3D_MODE", "Q3D_MODE"})) {
    CARD_BOOLEAN(77, q.q3dflag, status);
  } else if (c == "QUASI3D_TO_FLOW") {
    CARD_BOOLEAN(77, q.q3dtoflow, status);
  } else if (is_one_of(c, {"QUASI3D_WAVE_CURRENT_INTERACTION", "QUASI3D_WAVE_CURRENT",
                        "WAVE_CUR_DEV_INTER"})) {
    CARD_BOOLEAN(77, q.q3dwavcur, status);
  } else if (c == "WAVE_CUR_DEV_INTER_FACTOR") {
    card_real(q.q3dwavcurfac);
    // The factor also sets the switch, so the later of the two cards wins: a factor of 0 turns the
    // interaction off, 0.5 turns it on.
    q.q3dwavcur = q.q3dwavcurfac > 1.0e-6f;
  } else if (c == "WAVE_EFFECTIVE_VELOCITY") {
    card_choice(q.q3dwaveffvel, kEffVelWords);
  } else if (c == "STREAMWISE_PROFILE") {
    card_choice(q.q3dstreamprof, kStreamWords);
  } else if (c == "TRANSVERSE_PROFILE") {
    card_choice(q.q3dtransprof, kTransWords);
  } else if (c == "SURFZONE_PROFILE") {
    card_choice(q.q3dsurfprof, kSurfWords);
  } else if (is_one_of(c, {"EDDY_VISCOSITY_VERTICAL_BASE", "EDDY_VISCOSITY_VERTICAL_CONSTANT",
                        "EDDY_VISCOSITY_VERTICAL_BACKGROUND"})) {
    card_real(q.q3dvisbase, 1.0e-6f);
  } else if (c == "EDDY_VISCOSITY_VERTICAL_CELERITY") {
    card_real(q.q3dviscel, 0.0f);
  } else if (c == "EDDY_VISCOSITY_VERTICAL_SHEAR") {
    card_real(q.q3dvisshear, 0.0f);
  } else if (is_one_of(c, {"EDDY_VISCOSITY_VERTICAL_EFFICIENCY", "EDDY_VISCOSITY_VERTICAL_EFF"})) {
    card_real(q.q3dsurffac);
  } else if (is_one_of(c, {"EDDY_VISCOSITY_VERTICAL_SLOPE_BASE", "EDDY_VISCOSITY_VERTICAL_SLOPE"})) {
    card_real(q.q3dslopebase, 1.0e-6f);
  } else if (is_one_of(c, {"EDDY_VISCOSITY_VERTICAL_SLOPE_COEF",
                        "EDDY_VISCOSITY_VERTICAL_SLOPE_COEFF"})) {
    card_real(q.q3dslopecoef, 0.0f);
  } else if (is_one_of(c, {"VERTICAL_GRID_NUMBER", "VERTICAL_GRID_NUMBER_STATION",
                        "STATION_VERTICAL_GRID_NUMBER", "SAVEPOINT_VERTICAL_GRID_NUMBER"})) {
    card_int(q.q3dnvgrid, 5, 100);
  } else if (c == "QUASI3D_LAYERS") {
    CARD_BOOLEAN(77, q.q3dlayers, status);
  } else if (is_one_of(c, {"VERTICAL_GRID_NUMBER_LAYERS", "GLOBAL_VERTICAL_GRID_NUMBER",
                        "VERTICAL_LAYERS_NUMBER"})) {
    // At least 2 layers are needed because Q3D_INIT divides by q3dnlay - 1.
    card_int(q.q3dnlay, 2, 10);
    q.q3dlayers = true;
  } else {
    found = false;
  }
}

void Q3D_INIT() {
  Q3D_DEF& q = g_q3d;
  const long nd = g_geo.ncellsD;
  for (Array1<float>* a : {&q.q3ddxx, &q.q3ddxy, &q.q3ddyy, &q.q3dvis, &q.q3dcode})
    a->resize(nd, 0.0f);
  // Sized only with the interaction on, so code using these deviations must test the same switch.
  if (q.q3dwavcur) {
    q.q3dudev.resize(nd, 0.0f);
    q.q3dvdev.resize(nd, 0.0f);
  }
  if (g_sed.sedtrans && g_sed.nsed > 0) {
    q.q3dsedx.resize(nd, g_sed.nsed, 0.0f);
    q.q3dsedy.resize(nd, g_sed.nsed, 0.0f);
  }
  const int n = q.q3dnvgrid;
  q.q3dsig.resize(n, 0.0f);
  q.q3dup.resize(n, 0.0f);
  q.q3dvp.resize(n, 0.0f);
  // Dividing by n + 1 leaves out bed and surface, where the logarithmic shapes have no finite
  // value: 50 points run from 1/51 to 50/51.
  for (int k = 1; k <= n; ++k) q.q3dsig(k) = static_cast<float>(k) / static_cast<float>(n + 1);
  const int nl = q.q3dnlay;
  q.q3dsiglay.resize(nl, 0.0f);
  // The limits move just the two end layers off bed and surface: 3 layers give 0.02, 0.5 and 0.98.
  for (int k = 0; k < nl; ++k)
    q.q3dsiglay(k + 1) = std::clamp(static_cast<float>(k) / static_cast<float>(nl - 1), 0.02f, 0.98f);
  q.q3dulay.resize(nl, nd, 0.0f);
  q.q3dvlay.resize(nl, nd, 0.0f);
  q.q3dvisbase = std::max(q.q3dvisbase, g_flow.viscos);
  // One of the celerity and shear terms of the viscosity.
  if (q.q3dviscel > 1.0e-6f) q.q3dvisshear = 0.0f;
  else if (q.q3dvisshear > 1.0e-6f) q.q3dviscel = 0.0f;
}

std::vector<std::string> q3d_print_lines() {
  const Q3D_DEF& q = g_q3d;
  std::vector<std::string> L;
  auto on_off = [](bool b) { return std::string(b ? "ON" : "OFF"); };
  auto num = [](float v, const char* f) { return trim(VSTRLZ4(v, f)); };
  // The table size comes from the argument, so a code outside the table prints NONE instead of
  // reading past its end.
  auto word = []<size_t N>(const char* const (&words)[N], int k) {
    return std::string(k >= 0 && k < static_cast<int>(N) ? words[k] : "NONE");
  };
  L.emplace_back();
  if (!q.q3dflag) {
    L.push_back(summary_line("Quasi-3D Mode:", "OFF"));
    return L;
  }
  L.push_back(summary_line("Quasi-3D Mode:", "ON (BETA)"));
  L.push_back(summary_line("  Q3D to 2DH Interaction:", on_off(q.q3dtoflow)));
  L.push_back(summary_line("  Wave-current Interaction:", on_off(q.q3dwavcur)));
  if (q.q3dwavcur) L.push_back(summary_line("    Factor:", num(q.q3dwavcurfac, "(F0.2)")));
  L.push_back(" " + std::string("  Profiles:"));
  L.push_back(summary_line("    Streamwise:", word(kStreamWords, q.q3dstreamprof)));
  L.push_back(summary_line("    Transverse:", word(kTransWords, q.q3dtransprof)));
  L.push_back(summary_line("    Surf zone:", word(kSurfWords, q.q3dsurfprof)));
  L.push_back(" " + std::string("  Vertical Viscosity: "));
  L.push_back(summary_line("    Base Value:", num(q.q3dvisbase, "(1PE10.3)")));
  L.push_back(summary_line("    Surface Stress Factor:", num(q.q3dsurffac, "(F0.2)")));
  L.push_back(summary_line("    Shear Coefficient:", num(q.q3dvisshear, "(F0.3)")));
  L.push_back(summary_line("    Celerity Coefficient:", num(q.q3dviscel, "(F0.3)")));
  // Code 2 is LOG in kSurfWords, the surf-zone shape built on a viscosity that varies linearly
  // over the depth; the slope settings are listed for it alone.
  if (q.q3dsurfprof == 2) {
    L.push_back(summary_line("    Slope Base Value:", num(q.q3dslopebase, "(F0.3)")));
    L.push_back(summary_line("    Slope Coefficient:", num(q.q3dslopecoef, "(F0.4)")));
  }
  return L;
}

void Q3D_PRINT() { summary_block(q3d_print_lines()); }

}  // namespace tqr
