// Flux, water-level and velocity sub-blocks of a boundary block.
#include <cmath>
#include <string>

#include "boundaries/bnd_private.h"
#include "boundaries/bndpath2id.h"
#include "geospatial/geo.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

namespace tqr {

using bndcards::card_int;
using bndcards::card_real;
using bndcards::card_text;
using bndcards::clamp_int;
using bndcards::clamp_order;
using bndcards::even_width;
using bndcards::next_card;

namespace {

// A data file and path card of a sub-block; the block's identity file and path are the presets.
void block_dataset(std::string& file, std::string& path, int kind) {
  // Both outputs are overwritten first, so a second dataset card in the same sub-block starts
  // again from the block's own file and path, not from what an earlier card left there.
  file = g_bndblock.blockbidfile;
  path = g_bndblock.blockbidpath;
  CARD_DATASET(77, g_run.mpfile, g_run.flowpath, file, path, kind, true);
}

// A units word following a value; a word starting a comment is no units word.
bool is_comment_word(const std::string& w) { return !w.empty() && (w[0] == '!' || w[0] == '#'); }

// The units code of a flux units word; an unknown word stops naming the card line that gave it
// (`place`, empty for the default) and every accepted form.
int flux_units_code(const std::string& w, const std::string& place) {
  // The number of each group is the code returned: 0 and 1 are cubic metres per second per cell
  // and per boundary, 2 and 3 are cubic feet per second per boundary and per cell. Matching is
  // exact, letter case included.
  static const std::vector<std::pair<int, std::vector<const char*>>> kForms = {
      {0, {"m^3/s/cell", "m^3/sec/cell", "CUBIC_METERS_PER_SECOND_PER_CELL"}},
      {1, {"m^3/s", "m^3/s/boundary", "m^3/sec", "m^3/sec/boundary", "CUBIC_METERS_PER_SECOND_PER_BOUNDARY"}},
      {2, {"ft^3/s", "ft^3/sec", "ft^3/s/boundary", "ft^3/sec/boundary", "CUBIC_FEET_PER_SECOND_PER_BOUNDARY"}},
      {3, {"ft^3/s/cell", "ft^3/sec/cell", "CUBIC_FEET_PER_SECOND_PER_CELL"}},
  };
  std::vector<std::string> lines = {"Unrecognized Flux Units: " + w};
  if (!place.empty()) lines.push_back(place);
  lines.push_back(" Optional units are:");
  // The search and the error text share one pass: a match returns at once, otherwise the forms
  // just compared become one line of the message. For example "ft^3/s" fails groups 0 and 1,
  // matches the first form of group 2 and returns 2, and the lines built so far are dropped.
  for (const auto& [code, forms] : kForms) {
    std::string list = " ";
    for (const char* f : forms) {
      if (w == f) return code;
      list += std::string(" ") + f;
    }
    lines.push_back(list);
  }
  // This call ends the run; the function has no value to return past this point.
  diag_error_lines(lines);
}

// Accepted spellings, shared by the water-level and velocity sub-blocks. They are input keywords
// as they stand: an altered entry turns existing cards of that spelling into unknown ones, which
// are skipped with a warning.
const char* const kWseSmoothIterCards[] = {"SPACE_SMOOTH_ITER", "SPACE_SMOOTH_ITERATIONS",
                                           "SPACIAL_SMOOTHING_ITERATIONS", "SMOOTHING_ITERATIONS",
                                           "SMOOTH_ITERATIONS", "SMOOTHING_ITER"};
const char* const kWseSmoothWidthCards[] = {"SPACE_SMOOTH_WIDTH", "SPACAIAL_SMOOTHING_WIDTH",
                                            "SMOOTHING_WIDTH", "SMOOTH_WIDTH"};

// Taking the names by reference to a deduced type keeps them an array of known length, so the
// range loop works for lists of different sizes.
bool in(const std::string& card, const auto& names) {
  for (const char* n : names)
    if (card == n) return true;
  return false;
}

// A card a sub-block does not know is skipped, with a warning naming it and its line.
void skipped_card(const std::string& c) { DIAG_PRINT_WARNING("Unrecognized Card: " + rtrim(c), card_place(c)); }

}  // namespace

// Fetches the next card for the three sub-block readers. True means the caller must handle the
// card, its own end card included; false means next_card gave none, which ends the caller's loop
// without an error.
bool sub_block_card(std::string& c, const char* endname, const std::string& begun) {
  if (!next_card(c)) return false;
  // These cards close or open a whole boundary block, or end the parameters, so meeting one here
  // means the sub-block was never ended. END_PARAMETERS is tested as a prefix, so text attached to
  // it does not hide it.
  if (!is_one_of(c, {"BOUNDARY_END", "BOUNDARY_BEGIN"}) && c.rfind("END_PARAMETERS", 0) != 0) return true;
  const CardFile& f = card_unit(77);
  // substr(1) drops the first character of the place text and throws on an empty string, so begun
  // must hold at least one character.
  DIAG_PRINT_ERROR("Boundary sub-block without its end card (" + std::string(endname) + ")",
                   "  Block begun:" + begun.substr(1),
                   "  Block closed at line " + fmt::I0(static_cast<long long>(f.line_number())) + ": " + c);
}

// Each data card sets typecode 1 together with its fluxmode (1 constant, 2 time series, 3 rating
// curve), so when several are given the last one decides.
void FLUX_BLOCK(BndBlockValues& w) {
  w.typecode = 0;
  std::string units = "m^3/s/cell";
  std::string unitsplace;  // the card line that gave the units
  // Taken before the loop reads on, so that an unclosed sub-block can be reported with the place
  // where it began.
  const std::string begun = card_place("FLUX_BEGIN");
  std::string c;
  while (sub_block_card(c, "FLUX_END", begun)) {
    if (is_one_of(c, {"RATING_CURVE", "STAGE_FLOW_CURVE", "STAGE_FLUX_CURVE"})) {
      block_dataset(w.fluxfile, w.fluxpath, 1);
      w.typecode = 1;
      w.fluxmode = 3;
    } else if (is_one_of(c, {"FLUX_CONSTANT", "FLUX_VALUE", "VALUE"})) {
      // The discharge and an optional units word; a comment after the value keeps the units
      // given so far.
      const std::vector<std::string> words = bndcards::card_words();
      w.qvalue = card_real();
      // Word 0 is the card name and word 1 the discharge, so units need a third word. "FLUX_VALUE
      // 12.5 ft^3/s" sets the units, while "FLUX_VALUE 12.5 !note" leaves them alone.
      if (words.size() > 2 && !is_comment_word(words[2])) {
        units = words[2];
        unitsplace = card_place(c);
      }
      w.typecode = 1;
      w.fluxmode = 1;
    } else if (is_one_of(c, {"FLUX_CURVE", "FLUX_DATA", "FLUX_TIMESERIES", "CURVE"})) {
      block_dataset(w.fluxfile, w.fluxpath, 1);
      w.typecode = 1;
      w.fluxmode = 2;
    } else if (is_one_of(c, {"FLUX_UNITS", "UNITS"})) {
      const std::vector<std::string> words = bndcards::card_words();
      // Unlike on the value card, the units are required here, so a comment in their place counts
      // as a missing value.
      if (words.size() < 2 || is_comment_word(words[1]))
        card_value_error(reread_card_line(), "  Missing Card Value");
      units = words[1];
      unitsplace = card_place(c);
    } else if (is_one_of(c, {"INFLOW_DIRECTION", "INFLOW_ANGLE", "ANGLE", "DIRECTION",
                             "POSITIVE_FLOW_DIRECTION"})) {
      w.inflowangle = bndcards::grid_direction(card_real());
      w.inflowplace = card_place(c);
    } else if (is_one_of(c, {"CONVEYANCE_COEFFICIENT", "CONVEYANCE_COEF", "CONVEYANCE"})) {
      // Limited to 0.5 to 1.0: 0.3 becomes 0.5 and 1.4 becomes 1.0.
      w.convcoef = std::fmin(std::fmax(card_real(), 0.5f), 1.0f);
    } else if (is_one_of(c, {"TEMPORAL_INTERPOLATION_ORDER", "ORDER", "ORDER_INTERP"})) {
      w.fluxorder = clamp_order(card_int());
    } else if (c == "TIME_SMOOTH_ITER") {
      // The upper limit is 3 here, against 10 for water levels and velocities.
      w.fluxtsmoothiter = clamp_int(card_int(), 0, 3);
    } else if (c == "TIME_SMOOTH_WIDTH") {
      w.fluxtsmoothwidth = clamp_int(card_int(), 0, 9);
    } else if (is_one_of(c, {"FLUX_BOUNDARY_END", "FLUX_END", "END"})) {
      break;
    } else {
      skipped_card(c);
    }
  }
  // Still 0 when no data card was read; units, angle or smoothing cards alone do not make a flux
  // block.
  if (w.typecode == 0) DIAG_PRINT_ERROR("Input flux data must be specified for flux block");
  // Resolved after the loop, so units may stand before or after the discharge and the last units
  // word wins. With none given, the default "m^3/s/cell" yields code 0.
  w.qunits = flux_units_code(units, unitsplace);
}

// The forcing card read last sets typecode: 3 constant or single curve, 4 dataset, 7 parent
// solution, 2 tidal or harmonic constituents, 9 tidal database. With no such card it stays 0, and
// unlike FLUX_BLOCK this reader raises no error for that.
void WSE_BLOCK(BndBlockValues& w) {
  w.typecode = 0;
  bool gradients = false;  // WSE_GRADIENTS read in this sub-block
  // Called from both the dataset and the gradient branch, because the two cards may come in either
  // order.
  auto no_gradients_with_dataset = [] {
    DIAG_PRINT_ERROR("Cannot specify wse gradients for ",
                     "   water level dataset boundary conditions");
  };
  const std::string begun = card_place("WSE_BEGIN");
  std::string c;
  while (sub_block_card(c, "WSE_END", begun)) {
    if (is_one_of(c, {"WSE_BOUNDARY_END", "WSE_END", "WSE_FORCING_END", "END"})) {
      break;
    } else if (is_one_of(c, {"WSE_CONSTANT", "WSE_VALUE", "VALUE"})) {
      int status = 0;
      CARD_SCALAR(77, "m", "m", w.wseconst, status);
      w.istidal = false;
      w.typecode = 3;
      w.wseorder = 0;
      w.wselevelplace = card_place(c);
    } else if (is_one_of(c, {"WSE_CURVE", "CURVE"})) {
      w.wselevelplace = card_place(c);
      block_dataset(w.wsefile, w.wsepath, 1);
      w.typecode = 3;
      w.istidal = false;
    } else if (is_one_of(c, {"WSE_DATA", "WSE_DATASET", "DATASET", "DATA", "CURVES",
                             "EXTRACTED_WSE"})) {
      // Gradients have no place in a dataset record: they would be dropped without a word.
      if (gradients) no_gradients_with_dataset();
      w.wselevelplace = card_place(c);
      block_dataset(w.wsefile, w.wsepath, 1);
      w.typecode = 4;
      w.istidal = false;
    } else if (is_one_of(c, {"WSE_OUTPUT", "OUT", "OUTPUT"})) {
      int status = 0;
      CARD_BOOLEAN(77, w.wseout, status);
    } else if (is_one_of(c, {"WSE_OUTPUT_FILE", "OUTPUT_FILE"})) {
      w.wsefile = card_text(200);
      // Naming an output file is enough to switch the output on.
      w.wseout = true;
    } else if (is_one_of(c, {"WSE_NEST", "WSE_PARENT", "SIMULATION", "SOLUTION",
                             "WSE_SOLUTION"})) {
      w.typecode = 7;
      w.istidal = false;
    } else if (c == "INTERPOLATION_METHOD") {
      const std::string m = card_text(40);
      // Any word other than these two selects method 1.
      w.interpmethod = (m == "CUBIC_SPLINE" || m == "CS") ? 2 : 1;
    } else if (c == "TIME_INTERP_ORDER") {
      w.wseorder = clamp_order(card_int());
      // Giving an order also selects method 1, so it cancels a CUBIC_SPLINE read earlier; a
      // CUBIC_SPLINE read later takes effect again.
      w.interpmethod = 1;
    } else if (c == "TIME_SMOOTH_ITER") {
      w.wsetsmoothiter = clamp_int(card_int(), 0, 10);
    } else if (c == "TIME_SMOOTH_WIDTH") {
      w.wsetsmoothwidth = clamp_int(card_int(), 0, 9);
    } else if (in(c, kWseSmoothIterCards)) {
      // Taken as written, whereas the time smoothing counts are clamped.
      w.wsessmoothiter = card_int();
    } else if (in(c, kWseSmoothWidthCards)) {
      w.wsessmoothwidth = even_width(card_int());
    } else if (is_one_of(c, {"WSE_OFFSET", "OFFSET_WSE", "OFFSET", "WSE_OFFSET_CONSTANT",
                             "OFFSET_CONSTANT"})) {
      int status = 0;
      CARD_SCALAR(77, "m", "m", w.wseoffset, status);
      // Kind 1 is a constant offset and kind 2 a curve; the later card decides. bnd_eval_tidal
      // tells the two apart by the same codes.
      w.offkind = 1;
    } else if (is_one_of(c, {"WSE_OFFSET_CURVE", "OFFSET_WSE_CURVE", "OFFSET_CURVE"})) {
      block_dataset(w.offfile, w.offpath, 1);
      w.offkind = 2;
    } else if (is_one_of(c, {"WSE_ADJUSTMENT", "ADJUSTMENT", "WIND_WAVE_CORRECTION",
                             "WIND_WAVE_ADJUSTMENT", "CORRECTION"})) {
      int status = 0;
      CARD_BOOLEAN(77, w.wsecorr, status);
    } else if (c == "WSE_GRADIENTS") {
      if (w.typecode == 4) no_gradients_with_dataset();
      const std::string line = reread_card_line();
      // The reader works on a view of the text, so line must be a named string that outlives it.
      ListReader r{std::string_view(line)};
      r.skip();
      float gx = 0.0f, gy = 0.0f;
      r.real(gx);
      r.real(gy);
      // A value that cannot be read is reported apart from a line with too few values; both
      // gradients are required.
      if (r.failed()) card_value_error(line, "  Invalid Card Value");
      if (!r.ok()) card_value_error(line, "  Missing Card Value");
      // Slopes along the global axes turned into the grid's axes.
      const float a = g_geo.gridangle * 0.017453292f;
      // With a grid angle of 90 degrees, a global slope of (0.0001, 0) becomes about (0, -0.0001)
      // along the grid's axes.
      w.wsegradx = gx * std::cos(a) + gy * std::sin(a);
      w.wsegrady = gy * std::cos(a) - gx * std::sin(a);
      gradients = true;
    } else if (c == "WSE_CONSTITUENTS") {
      const std::string v = card_text(40);
      if (v == "TIDAL_CONSTITUENTS" || v == "TIDAL") {
        // Tidal and harmonic constituents share typecode 2; istidal separates them, and in
        // bnd_eval_tidal it decides whether nodal factors and the start hour enter the sum.
        w.typecode = 2;
        w.istidal = true;
      } else if (v == "HARMONIC_CONSTITUENTS" || v == "HARMONIC") {
        w.typecode = 2;
        w.istidal = false;
      } else if (v == "TIDAL_DATABASE") {
        w.typecode = 9;
      } else {
        DIAG_PRINT_ERROR("Invalid value for card WSE_CONSTITUENTS", "  Valid options are:",
                         "    TIDAL_CONSTITUENTS", "    HARMONIC_CONSTITUENTS",
                         "    TIDAL_DATABASE");
      }
    } else {
      skipped_card(c);
    }
  }
}

// Same scheme as WSE_BLOCK, with typecode 5 for a dataset, 8 for a parent solution and 9 for the
// tidal database; 0 remains when none of them is given.
void VEL_BLOCK(BndBlockValues& w) {
  w.typecode = 0;
  const std::string begun = card_place("VEL_BEGIN");
  std::string c;
  while (sub_block_card(c, "VEL_END", begun)) {
    if (is_one_of(c, {"VEL_BOUNDARY_END", "VEL_END", "VEL_FORCING_END", "END"})) {
      break;
    } else if (is_one_of(c, {"VEL_DATA", "VEL_DATASET", "DATASET", "DATA", "CURVES",
                             "EXTRACTED_VEL"})) {
      w.veldataplace = card_place(c);
      // Kind 2 is passed here, where the flux and water-level cards pass 1.
      block_dataset(w.velfile, w.velpath, 2);
      w.typecode = 5;
    } else if (is_one_of(c, {"VEL_NEST", "VEL_PARENT", "SIMULATION", "SOLUTION",
                             "VEL_SOLUTION"})) {
      w.typecode = 8;
    } else if (is_one_of(c, {"VEL_OUTPUT", "OUT", "OUTPUT"})) {
      int status = 0;
      CARD_BOOLEAN(77, w.velout, status);
    } else if (is_one_of(c, {"VEL_OUTPUT_FILE", "OUTPUT_FILE"})) {
      w.velfile = card_text(200);
      w.velout = true;
    } else if (is_one_of(c, {"TEMPORAL_INTERPOLATION_ORDER", "ORDER", "ORDER_INTERP"})) {
      w.velorder = clamp_order(card_int());
    } else if (c == "TIME_SMOOTH_ITER") {
      w.veltsmoothiter = clamp_int(card_int(), 0, 10);
    } else if (c == "TIME_SMOOTH_WIDTH") {
      w.veltsmoothwidth = clamp_int(card_int(), 0, 9);
    } else if (in(c, kWseSmoothIterCards)) {
      // The spatial smoothing cards have the same names as in the water-level sub-block but fill
      // separate velocity fields, so each sub-block needs its own.
      w.velssmoothiter = card_int();
    } else if (in(c, kWseSmoothWidthCards)) {
      w.velssmoothwidth = even_width(card_int());
    } else if (is_one_of(c, {"VEL_CONSTITUENTS", "CONSTITUENTS", "VELOCITY_CONSTITUENTS"})) {
      // The database is the one accepted source, so any other word stops the run before typecode
      // is set.
      if (card_text(40) != "TIDAL_DATABASE")
        DIAG_PRINT_ERROR("Invalid value for card VEL_CONSTITUENTS", "  Only valid options is:",
                         "    TIDAL_DATABASE");
      w.typecode = 9;
    } else {
      skipped_card(c);
    }
  }
}

}  // namespace tqr
