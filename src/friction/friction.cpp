// Friction settings: defaults, the friction card reader and the "Bottom and Wall Friction" block
// of the start-up summary.
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "friction/friction.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

// Turns friction cards into one shared settings record and renders that record as summary text.
// The defaults must be set first, because they replace the whole record; after that the card
// reader is given one card name at a time and changes just the settings that card governs, so of
// two cards that set the same one, the later wins. A choice of roughness spans several settings:
// the method number, whether its value is one constant or a dataset, and the card that chose it.
// The summary reads them together, and also checks that the linear method has a constant, which
// can be judged only once the cards are in.
FRIC_DEF g_fric;

// The position in the table is the model number stored in the settings, so HT91 is 4. The order
// must not change, and the blank entry at 0 keeps the numbering from 1.
const std::array<const char*, 8> wavcurnames = {"",   "QUAD", "DATA2", "DATA13",
                                                "HT91", "F84", "DSK88", "GM79"};
// Indexed by the roughness method number: MANNING_COEF is 2, as in the switch of the summary. The
// linear method, 4, has no entry here.
const std::array<const char*, 4> roughnames = {"DYNAMIC", "DRAG_COEF", "MANNING_COEF",
                                               "ROUGHNESS_HEIGHT"};

// Assigning a fresh record also clears the dataset names and the remembered card texts, so a call
// after cards have been read discards them.
void FRIC_DEFAULT() { g_fric = FRIC_DEF{}; }

namespace {

// The card line read again as its name and one item; `read` takes the item. A missing or
// malformed number stops the run with the card-value error.
template <class Read>
void card_item(Read read) {
  const std::string line = reread_card_line();
  ListReader r{std::string_view(line)};
  std::string name;
  // Reading the name first moves the reader past it, so that the next item it yields is the value.
  r.text(name, 37);
  // A false return has two causes: the reader's failed state marks an item that could not be read
  // as the wanted type, otherwise there was no item.
  if (!read(r)) card_value_error(line, r.failed() ? "  Invalid Card Value" : "  Missing Card Value");
}

void card_real(float& out) {
  // The reader works on a copy that starts from the present setting, and the setting is written
  // only after the item has been accepted.
  float v = out;
  card_item([&v](ListReader& r) { return r.real(v); });
  out = v;
}

void card_int(int& out) {
  int v = out;
  card_item([&v](ListReader& r) { return r.integer(v); });
  out = v;
}


// The card line just read sets the method: it is kept for the messages about the method.
void method_card() {
  // Works on the line read last, so it must be called before another card line is read.
  const std::string line = reread_card_line();
  ListReader r{std::string_view(line)};
  std::string name;
  r.text(name, 37);
  g_fric.methodcard = rtrim(line);
  g_fric.methodplace = card_place(name);
}

[[noreturn]] void bad_method(const std::string& c, const std::string& value) {
  DIAG_PRINT_ERROR("Invalid bottom roughness method", "  Value: " + value, card_place(c));
}
[[noreturn]] void bad_ripple() { DIAG_PRINT_ERROR("Invalid wave ripple method"); }

// A dataset card: file and path into the settings, with the method; a blank file stops the run.
void dataset_card(int method, const char* missing) {
  FRIC_DEF& f = g_fric;
  CARD_DATASET(77, g_run.mpfile, g_run.flowpath, f.fricfile, f.fricpath, 1);
  // Checked before the method changes, so a dataset method is never selected without a file name.
  if (trim(f.fricfile).empty()) DIAG_PRINT_ERROR(missing);
  f.fricmethod = method;
  f.fricconst = false;
  method_card();
  // Kept apart from the method's place, which a later method card overwrites; the summary can then
  // still point to the dataset card when the two conflict.
  f.fricplace = f.methodplace;
}

void constant_card(int method) {
  card_real(g_fric.fricvalue);
  // A NaN fails the comparison with zero, so both branches below refuse it. Infinity fails the
  // upper bound for Manning's n and the finiteness test for the other methods.
  const float v = g_fric.fricvalue;
  // A Manning's n above 10 squares and cubes out of range in the friction terms.
  if (method == 2)
    card_value_check(v >= 0.0f && v <= 10.0f, "in [0, 10]");
  else
    card_value_check(v >= 0.0f && std::isfinite(v), "zero or positive");
  g_fric.fricmethod = method;
  g_fric.fricconst = true;
  method_card();
}

}  // namespace

void FRIC_CARDS(const std::string& card, bool& found) {
  FRIC_DEF& f = g_fric;
  // Taken as recognised until the last branch of the chain says otherwise, so a new card needs
  // only its own branch.
  found = true;
  // Names are compared exactly, so trailing blanks have to go first.
  const std::string c = rtrim(card);
  int status = 0;
  if (is_one_of(c, {"USE_WALL_FRICTION_TERMS", "USE_WALL_FRICTION"})) {
    CARD_BOOLEAN(77, f.wallfric, status);
  } else if (c == "WALL_FRICTION_FACTOR") {
    card_real(f.wallfac);
  } else if (c == "BOTTOM_ROUGHNESS_METHOD") {
    const std::string w = card_word();
    // Only the method number changes here; whether a constant or a dataset supplies the value is
    // left as other cards set it.
    if (is_one_of(w, {"DYNAMIC", "AUTOMATIC"})) f.fricmethod = 0;
    else if (is_one_of(w, {"COEFFICIENT", "FRICTION_COEFFICIENT"})) f.fricmethod = 1;
    else if (w == "MANNINGS") f.fricmethod = 2;
    else if (is_one_of(w, {"ROUGHNESS", "ROUGHNESS_HEIGHT", "HEIGHT"})) f.fricmethod = 3;
    else if (w == "LINEAR_FRICTION_COEFFICIENT") f.fricmethod = 4;
    else bad_method(c, w);
    method_card();
  } else if (c == "RIPPLE_METHOD") {
    const std::string w = card_word();
    if (w == "SOULSBY") f.ripplemethod = 1;
    else if (w == "RAUDKIVI") f.ripplemethod = 2;
    else if (w == "VAN_RIJN") f.ripplemethod = 3;
    else if (is_one_of(w, {"SOULSBY_WHITEHOUSE", "SOULSBY-WHITEHOUSE"})) f.ripplemethod = 4;
    else bad_ripple();
  } else if (c == "TRANSPORT_ROUGHNESS_METHOD") {
    const std::string w = card_word();
    if (w == "SOULSBY") f.ripplemethod = 1;
    else if (is_one_of(w, {"RAUDKIVI", "SOULSBY_WHITEHOUSE", "SOULSBY-WHITEHOUSE"})) f.ripplemethod = 2;
    else bad_ripple();
  } else if (is_one_of(c, {"RIPPLE_ROUGHNESS_SCALE_FACTOR", "RIPPLE_ROUGHNESS_SCALING_FACTOR",
                        "RIPPLE_ROUGH_SCALE_FACTOR"})) {
    card_real(f.ripplescale);
  } else if (is_one_of(c, {"DUNE_ROUGHNESS_SCALE_FACTOR", "DUNE_ROUGHNESS_SCALING_FACTOR",
                        "DUNE_ROUGH_SCALE_FACTOR"})) {
    card_real(f.dunescale);
  } else if (is_one_of(c, {"GRAIN_ROUGHNESS_SCALE_FACTOR", "GRAIN_ROUGHNESS_SCALING_FACTOR",
                        "GRAIN_ROUGH_SCALE_FACTOR"})) {
    card_real(f.grainscale);
  } else if (is_one_of(c, {"TRANSPORT_ROUGHNESS_SCALE_FACTOR", "TRANSPORT_ROUGHNESS_SCALING_FACTOR"})) {
    card_real(f.transscale);
  } else if (is_one_of(c, {"MANNINGS_N_DATASET", "MANNING_N_DATASET", "MANNINGS_DATASET",
                        "MANNNING_DATASET"})) {
    dataset_card(2, "User did not associate a Manning's N dataset. Please correct and restart.");
  } else if (is_one_of(c, {"MANNINGS_N_CONSTANT", "MANNINGS_N_VALUE"})) {
    constant_card(2);
  } else if (is_one_of(c, {"BOTTOM_FRICTION_COEF_DATASET", "BOTTOM_FRICTION_DATASET",
                        "FRICTION_COEFFICIENT_DATASET"})) {
    dataset_card(1,
                 "User did not associate a Bottom Friction Coefficient dataset. Please correct "
                 "and restart.");
  } else if (is_one_of(c, {"BOTTOM_FRICTION_COEF_CONSTANT", "BOTTOM_FRICTION_CONSTANT",
                        "FRICTION_COEFFICIENT_CONSTANT", "BOTTOM_FRICTION_COEF_VALUE",
                        "BOTTOM_FRICTION_VALUE", "FRICTION_COEFFICIENT_VALUE"})) {
    constant_card(1);
  } else if (is_one_of(c, {"LINEAR_BOTTOM_FRICTION_COEF_CONSTANT", "LINEAR_FRICTION_COEF_CONSTANT"})) {
    constant_card(4);
  } else if (is_one_of(c, {"ROUGHNESS_HEIGHT_DATASET", "ROUGHNESS_DATASET"})) {
    dataset_card(3, "User did not associate a Roughness Height dataset. Please correct and restart.");
  } else if (is_one_of(c, {"ROUGHNESS_HEIGHT_CONSTANT", "ROUGHNESS_CONSTANT", "ROUGHNESS_HEIGHT_VALUE",
                        "ROUGHNESS_VALUE"})) {
    // The height is held in metres; the summary multiplies it by 1000, so 0.002 is shown as 2.000
    // mm.
    CARD_SCALAR(77, "m", "m", f.fricvalue, status);
    f.fricmethod = 3;
    f.fricconst = true;
  } else if (c == "BED_FRICTION_COEF") {
    // The number goes into a local first, so one out of range never reaches the settings.
    int m = f.fricmethod;
    card_int(m);
    // A method outside the table would leave the run without friction.
    if (m < 0 || m > 4) bad_method(c, std::to_string(m));
    f.fricmethod = m;
    method_card();
  } else if (c == "BOTTOM_FRICTION_INPUT") {
    const std::string w = card_word();
    // The matching index is itself the method number: ROUGHNESS_HEIGHT gives 3. A word that
    // matches none of the three leaves the method unchanged.
    for (int k = 1; k <= 3; ++k)
      if (w == roughnames[k]) f.fricmethod = k;
  } else if (c == "FLOW_BBL_STREAMING") {
    CARD_BOOLEAN(77, f.bblstreaming, status);
  } else if (is_one_of(c, {"WAVE_BOTTOM_FRICTION_COEFFICIENT", "WAVE_BOTTOM_FRICTION_COEF"})) {
    card_real(f.fricwave);
  } else if (is_one_of(c, {"WAVE-CURRENT_MEAN_STRESS", "WAVE_CURRENT_MEAN_STRESS"})) {
    const std::string w = card_word();
    // The search starts at 1, so a blank word cannot match the empty entry and select model 0.
    for (int k = 1; k <= 7; ++k)
      if (w == wavcurnames[k]) {
        f.wavcurmodel = k;
        break;
      }
  } else if (is_one_of(c, {"BED_SLOPE_FRICTION_FACTOR", "BEDSLOPE_FRICTION_FACTOR"})) {
    CARD_BOOLEAN(77, f.bedslopefric, status);
  } else {
    // Reached only when no branch matched; no setting has been touched by then.
    found = false;
  }
}

// ------------------------------------------------------------------ summary

std::vector<std::string> fric_print_lines() {
  // Builds the lines without printing them, following the method number to decide which value or
  // dataset is shown.
  const FRIC_DEF& f = g_fric;
  std::vector<std::string> L;
  auto val = [&L](const std::string& label, const std::string& value) {
    L.push_back(summary_line(label, value));
  };
  auto num = [](float v, const char* fmt) { return trim(VSTRLZ4(v, fmt)); };
  // Name and extension of a dataset file, without its folder.
  auto base = [](const std::string& file) {
    // Joins name and extension again after the split, so a file "grids/n.h5" is listed as "n.h5".
    std::string folder, name, ext;
    FILEPARTS(rtrim(file), folder, name, ext);
    return rtrim(name) + "." + rtrim(ext);
  };
  auto dataset = [&](const char* what) {
    val(std::string("    ") + what + " File:", base(f.fricfile));
    val(std::string("    ") + what + " Path:", f.fricpath);
  };

  L.emplace_back();
  L.push_back("   Bottom and Wall Friction");
  switch (f.fricmethod) {
    case 0:
      // The dynamic method has no constant or dataset to show, so its ripple choices and scale
      // factors are listed instead; a ripple method other than 1 or 2 adds no line.
      val("    Dynamic bottom friction:", "ON");
      if (f.waveripplemethod == 1) val("    Wave-ripple method:", "VAN_RIJN");
      else if (f.waveripplemethod == 2) val("    Wave-ripple method:", "SOULSBY_WHITEHOUSE");
      if (f.curripplemethod == 1) val("    Current-ripple method:", "SOULSBY");
      else if (f.curripplemethod == 2) val("    Current-ripple method:", "SOULSBY_WHITEHOUSE");
      L.push_back(rtrim(" " + std::string("    Roughness scaling factors: ")));
      val("      Ripple:", num(f.ripplescale, "(F0.5)"));
      val("      Dune:", num(f.dunescale, "(F0.5)"));
      val("      Grain:", num(f.grainscale, "(F0.5)"));
      val("      Transport:", num(f.transscale, "(F0.5)"));
      break;
    case 1:
      if (f.fricconst) val("    Constant Friction Coeff:", num(f.fricvalue, "(F0.3)"));
      else dataset("Friction Coeff");
      break;
    case 2:
      if (f.fricconst) val("    Constant Mannings N:", num(f.fricvalue, "(F0.3)"));
      else dataset("Mannings N");
      break;
    case 3:
      if (f.fricconst)
        val("    Constant Roughness Height:", num(1000.0f * f.fricvalue, "(F0.3)") + " mm");
      else dataset("Roughness Height");
      break;
    case 4:
      // Arises when the linear method was chosen without a constant, or when a dataset card came
      // after the constant and cleared the flag.
      if (!f.fricconst) {
        std::vector<std::string> lines = {"Linear bottom friction must be spatially constant"};
        if (!f.methodcard.empty()) lines.push_back("  " + f.methodcard);
        if (!f.methodplace.empty()) lines.push_back(f.methodplace);
        // The dataset card gets its own line only if it is not the card already named as the
        // method's. The test for empty also keeps the substr below in range, as it drops the first
        // character.
        if (!f.fricplace.empty() && f.fricplace != f.methodplace)
          lines.push_back("  Roughness dataset:" + f.fricplace.substr(1));
        lines.push_back("  Give LINEAR_BOTTOM_FRICTION_COEF_CONSTANT for the linear method");
        diag_error_lines(lines);
      }
      val("    Constant Linear Friction Coeff:", num(f.fricvalue, "(F0.3)"));
      break;
    default:
      break;
  }
  if (f.wallfric) {
    val("    Wall Friction:", "ON");
    val("    Wall Friction Factor:", num(f.wallfac, "(F0.3)"));
  } else {
    val("    Wall Friction:", "OFF");
  }
  val("    Bed-slope Friction Factor:", f.bedslopefric ? "ON" : "OFF");
  if (g_run.couplingmode > 2) {
    const int m = f.wavcurmodel;
    // The range is tested before the table is indexed, so a model number outside 1 to 7 prints a
    // blank name instead of reading past the array.
    val("    Wave-Curr Bttm Shear Stress Model:", m >= 1 && m <= 7 ? wavcurnames[m] : "");
    if (m == 1) val("    Wave Bottom Friction Coefficient:", num(f.fricwave, "(F0.3)"));
  }
  if (f.bblstreaming) val("    Bottom boundary layer streaming:", "ON");
  return L;
}

void FRIC_PRINT() { summary_block(fric_print_lines()); }

}  // namespace tqr
