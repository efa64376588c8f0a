// The sediment card reader SED_CARDS.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "explicit/explicit_sed.h"
#include "flow/flow.h"
#include "sediment/sed_private.h"
#include "sediment/sediment.h"
#include "utilities/card_readers.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/numerics.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

namespace tqr {

namespace {

using sed::LineItems;
using sed::scalar;
using sed::ListItems;

// Reads the sediment cards into the global settings. SED_CARDS looks the card name up in a table
// built on the first call from four groups of rows, and runs the reader stored there; percentile
// datasets are recognised by the shape of their name instead. A reader fetches its values from
// unit 77, checks or limits them and writes them to g_sed, g_expsed, g_run or g_flow. Many readers
// also set a method code or resize the class and layer lists, so the order of cards in the file
// can change the result.
constexpr size_t kTextWidth = 200;

// ------------------------------------------------------------------ value readers

float plain_real() { return LineItems().real(); }
int plain_int() { return LineItems().integer(); }
// Uses text() and not word(), so a card without its word is an error and not an empty choice.
std::string plain_word() { return LineItems().text(37); }

// Two texts of 200 characters (file and path), as written.
void two_texts(std::string& a, std::string& b) {
  LineItems l;
  // Both texts are read before either target is written, and the first must be read first because
  // the reader moves along the line.
  std::string x = l.text(kTextWidth);
  std::string y = l.text(kTextWidth);
  a = x;
  b = y;
}

void boolean(bool& flag) {
  int status = 0;
  CARD_BOOLEAN(77, flag, status);
}

// One warning line showing a value: the text and the value in free form.
std::string value_line(const std::string& text, float v) { return " " + text + fmt::list_real(v); }

// Code of the first table word (entries lo..hi) whose first n characters agree with the value's;
// 0 when none does.
template <size_t N>
int match_first(const std::string& w, const std::array<const char*, N>& table, int lo, int hi,
                size_t n) {
  // The first agreeing entry wins, so entries that share their first n characters are told apart
  // by table order alone. The index itself is the code, which leaves entry 0 free to mean no
  // match.
  for (int k = lo; k <= hi; ++k)
    if (sed::first_n(w, table[static_cast<size_t>(k)], n)) return k;
  return 0;
}

// Code of the table word (entries lo..hi) equal to the whole value; 0 when none is.
template <size_t N>
int match_whole(const std::string& w, const std::array<const char*, N>& table, int lo, int hi) {
  // The value is brought to the card field's width of 37 before the comparison, so trailing blanks
  // play no part.
  const std::string v = fixed(w, 37);
  for (int k = lo; k <= hi; ++k)
    if (padded_equal(v, table[static_cast<size_t>(k)])) return k;
  return 0;
}

[[noreturn]] void class_count_error() {
  DIAG_PRINT_ERROR("Number of sediment classes is defined incorrectly",
                   "  Check card: SEDIMENT_SIZE_CLASS_DIAMETER");
}

// ------------------------------------------------------------------ card actions

void formulation_card() {
  SED_DEF& s = g_sed;
  const std::string w = plain_word();
  // The branch depends on the flow solver already chosen, so the solution scheme must be known
  // before this card is read. In the implicit branch three characters decide, and an unknown word
  // leaves the settings as they were.
  if (g_flow.flowimp) {
    switch (match_first(w, sedmodelnames, 1, 5, 3)) {
      case 1: s.sedmodel = 1; break;
      // No break is needed, because DIAG_PRINT_ERROR does not return; class_count_error relies on
      // the same for its [[noreturn]].
      case 2: DIAG_PRINT_ERROR("A-D model is currently not supported in the inline model");
      case 3: s.sedmodel = 3; break;
      // Entries 4 and 5 are shorthand for model 3 with a fixed capacity formula: SED_CAPACITY runs
      // the Watanabe routine for icapac 3 and the Lund-VANT routine for 1. A later
      // TRANSPORT_FORMULA card replaces that formula.
      case 4: s.sedmodel = 3; s.icapac = 3; break;
      case 5: s.sedmodel = 3; s.icapac = 1; break;
      default: break;
    }
  } else if (g_flow.flowexp) {
    // The explicit solver has its own codes and compares the whole word, unlike the prefix match
    // above. A word outside this list keeps the earlier isedform.
    int& f = g_expsed.isedform;
    if (w == "WATANABE") f = 1;
    else if (w == "LUND_VANT" || w == "EXNER") f = 2;
    else if (w == "A-D") f = 3;
    else if (w == "COHES") f = 5;
    g_expsed.isedformplace = card_place("SED_TRAN_FORMULATION");
  } else {
    DIAG_PRINT_WARNING("SED_TRAN_FORMULATION has no effect: no SOLUTION_SCHEME card was given",
                       "  The card's formulation is not used");
  }
}

void transport_formula_card() {
  const std::string w = plain_word();
  // Two characters are enough to choose, and the table index becomes the case number in
  // SED_CAPACITY, so the order of capacnames and that switch must stay in step.
  const int k = match_first(w, capacnames, 1, 6, 2);
  if (k == 0)
    DIAG_PRINT_ERROR("TRANSPORT_FORMULA option, \"" + w + "\", not found. Cannot continue.");
  g_sed.icapac = k;
  if (sed::first_n(capacnames[static_cast<size_t>(k)], "DUN2MAR", 7)) g_run.dun2martrans = true;
}

void morfac_card() {
  const float v = plain_real();
  // Larger factors make every step change the bed by more than its cells hold.
  card_value_check(v <= 1.0e4f, "at most 10000");
  // Values between 0 and 1 are refused, with a margin of 1e-6 for rounding at both ends: 0.5 stops
  // the run, while 0 and 0.9999999 pass.
  if (v < 0.0f || (v > 1.0e-6f && v < 1.0f - 1.0e-6f))
    DIAG_PRINT_ERROR("Invalid value for morphologic acceleration factor",
                     "  Must be larger than 1.0 or equal to 0.0");
  // This is a warning only: a factor of 50 is reported and still used.
  if (v > 30.0f)
    DIAG_PRINT_WARNING("Morphologic acceleration factor set above",
                       "   the recommended upper limit of 30");
  g_sed.morfac = std::max(v, 0.0f);
  g_sed.morfac0 = g_sed.morfac;
}

void porosity_card() {
  const float v = plain_real();
  // The upper end is excluded because a porosity of 1 would leave no solid material in the bed.
  // The narrower limits below only warn, so 0.25 is reported and stored unchanged.
  card_value_check(v >= 0.0f && v < 1.0f, "from 0 to below 1");
  if (v < 0.3f)
    DIAG_PRINT_WARNING("Extremely low sediment porosity specified", value_line("  Porosity: ", v),
                       "  Consider using a larger value",
                       "  Note: The sediment porosity is not a calibration parameter");
  else if (v > 0.46f)
    DIAG_PRINT_WARNING("Extremely high sediment porosity specified",
                       value_line("  Porosity: ", v),
                       "  Note: The sediment porosity is not a calibration parameter");
  g_sed.poros = v;
}

void corey_card() {
  float v = plain_real();
  if (v < 0.3f)
    DIAG_PRINT_WARNING("Relatively small Corey shape factor specified",
                       value_line("  Corey Shape Factor: ", v));
  else if (v > 1.0f)
    DIAG_PRINT_WARNING("Corey shape factor cannot be greater than 1.0", "  Setting to 1.0");
  // The stored value lies between 0.1 and 1: an input of 0.05 gets the small-value warning and
  // becomes 0.1, and 1.2 becomes 1.
  g_sed.sedcorey = std::max(std::min(v, 1.0f), 0.1f);
}

void total_load_factor_card() {
  float v = plain_real();
  // Out-of-range factors are limited and not refused, so 1.5 is stored as 1 and 0.001 as 0.01.
  if (v > 1.0f) {
    DIAG_PRINT_WARNING("Total-load correction factor set larger than 1.0", "  Limiting to 1.0");
    v = 1.0f;
  } else if (v < 0.01f) {
    DIAG_PRINT_WARNING("Total-load correction factor set to unrealistically ",
                       "  small value lower than 0.01", "  Limiting to 0.01");
    v = 0.01f;
  }
  g_sed.btkconst = v;
  // Profile 0 goes with the constant factor, while concentration_profile_card sets 1 or 2. Both
  // cards write this field, so the later one in the file decides.
  g_sed.btkprofile = 0;
}

void concentration_profile_card() {
  SED_DEF& s = g_sed;
  const std::string w = plain_word();
  // Profile 1 is set first as the fallback, so an unknown word resets an earlier choice instead of
  // keeping it.
  s.concprofile = 1;
  if (const int k = match_first(w, concprofnames, 1, 4, 3)) s.concprofile = k;
  // Profiles 1 and 3 lead to code 1, and profiles 2 and 4 to code 2.
  s.btkprofile = (s.concprofile == 1 || s.concprofile == 3) ? 1 : 2;
}

void repose_angle_card() {
  const float v = scalar("deg", "deg");
  card_value_check(v >= 0.0f && v <= 90.0f, "from 0 to 90 deg");
  g_sed.reposeangle = v;
  // The small margin lets an angle of 90 count as the limit despite rounding. The angle is stored
  // even then, but avalanching is switched off; a later USE_AVALANCHING card can switch it on
  // again.
  if (v + 1.0e-5f >= 90.0f) {
    g_sed.avalanche = false;
    DIAG_PRINT_WARNING("Avalanching bed-slope angle is too large. Turning off Avalanching");
  } else if (v <= 5.0f) {
    DIAG_PRINT_WARNING("Small input avalanching bed-slope angle:", value_line("Repose angle: ", v));
  }
}

void slope_coefficient_card() {
  const float v = plain_real();
  g_sed.slopecoef = v;
  // Negative coefficients fall under this test too. The switch is only ever cleared here, so a
  // second card with a larger coefficient does not bring the slope term back.
  if (v < 1.0e-4f) g_sed.bedslope = false;
}

void bedslope_formulation_card() {
  const std::string w = plain_word();
  // The prefixes differ in length: DEY needs three characters, the other two need two. A word that
  // fits none keeps the earlier formulation.
  if (sed::first_n(w, "DEY", 3)) g_sed.ibedslope = 1;
  else if (sed::first_n(w, "BA", 2)) g_sed.ibedslope = 2;
  else if (sed::first_n(w, "WU", 2)) g_sed.ibedslope = 3;
}

void fall_velocity_formula_card() {
  const std::string w = plain_word();
  int code = 0;
  // Code 1 is shared between MA and the cards that give the fall velocities as numbers.
  if (sed::first_n(w, "SO", 2)) code = 2;
  else if (sed::first_n(w, "WU", 2)) code = 3;
  else if (sed::first_n(w, "MA", 2)) code = 1;
  if (code == 0) return;
  // The code goes to the classes that exist when the card is read, so the class list has to be in
  // place by then. A fall velocity card read later puts code 1 back for the classes it fills.
  for (SEDCLASS& c : g_sed.sedclass) c.ifallvel = code;
}

void fall_velocity_card() {
  SED_DEF& s = g_sed;
  // One velocity cannot serve several classes, so the card is refused once two or more are
  // defined.
  if (s.nsed >= 2) DIAG_PRINT_ERROR("Use SEDIMENT_FALL_VELOCITIES for multiple sediment sizes");
  const float v = scalar("m/s", "m/s");
  // The counts are set before the resize, so that class 1 exists when it is filled below.
  s.nlay = 1;
  s.nsed = 1;
  SEDCLASS_RESIZE();
  s.sedclass(1).fallvel = v;
  s.sedclass(1).ifallvel = 1;
}

void fall_velocities_card() {
  SED_DEF& s = g_sed;
  // The values are kept in a vector of their own because the CountList is gone at the end of this
  // statement.
  const std::vector<float> w = sed::CountList(0).values;
  // The length of this list redefines the number of classes. Velocities are stored in the order
  // written, whereas class_diameters_card sorts its diameters, so the list has to be written for
  // ascending diameters to match.
  s.nsed = static_cast<int>(w.size());
  SEDCLASS_RESIZE();
  for (int k = 1; k <= s.nsed; ++k) {
    s.sedclass(k).fallvel = w[static_cast<size_t>(k - 1)];
    s.sedclass(k).ifallvel = 1;
  }
}

void inflow_bc_card() {
  const std::string w = fixed(plain_word(), 37);
  if (padded_equal(w, "CLEAR_WATER")) {
    // Clear water is the same inflow condition as CAPACITY, code 1, with the loading factor set to
    // 0.
    g_sed.iinflowbc = 1;
    g_sed.inflowfac = 0.0f;
  } else if (padded_equal(w, "INFLOW_RATE")) {
    g_sed.iinflowbc = 2;
  } else if (padded_equal(w, "CAPACITY")) {
    // The loading factor is left alone here, so it is whatever earlier cards made it, and
    // SEDIMENT_INFLOW_LOADING_FACTOR can still set it.
    g_sed.iinflowbc = 1;
  }
}

void calc_morph_card() {
  boolean(g_sed.calcmorph);
  // Without bed change during the ramp, the start is moved to the ramp duration as it stands at
  // this moment. A MORPH_START_TIME card read later replaces this start.
  if (!g_sed.calcmorph) g_sed.tmorphstart = g_time.rampdur;
}

void hiding_formula_card() {
  const std::string w = plain_word();
  if (sed::first_n(w, "EG", 2)) g_sed.ihidexp = 1;
  else if (sed::first_n(w, "PA", 2)) g_sed.ihidexp = 2;
  else if (sed::first_n(w, "WU", 2)) g_sed.ihidexp = 3;
  else {
    // An unknown word switches the formula to 0 with a warning, unlike the other word cards that
    // silently keep the earlier choice.
    DIAG_PRINT_WARNING("Invalid Sediment Hiding and Exposure Formula: ", w);
    g_sed.ihidexp = 0;
  }
}

// CONSTANT_GRAIN_SIZE, SEDIMENT_GRAIN_SIZE and TRANSPORT_GRAIN_SIZE: one grain size, in mm.
void grain_size_card(int kind) {
  SED_DEF& s = g_sed;
  s.diamconst = scalar("mm", "mm");
  // Both counts are set before the two resizes, so that class 1 exists for the diameter below.
  // Earlier multiple-class input is thereby reduced to one class and one layer.
  s.nsed = 1;
  s.nlay = 1;
  SEDCLASS_RESIZE();
  BEDLAY_RESIZE();
  s.sedclass(1).diamchar = s.diamconst;
  s.singlesize = true;
  // The flag is written for each kind, so kinds 1 and 2 also clear what an earlier percentile card
  // may have set.
  s.vard50 = kind == 3;
  // Kind 2 changes neither constgrain, transgrain nor d50grain; the other two kinds set their own
  // flag and clear d50grain.
  if (kind == 1) {
    s.constgrain = true;
    s.d50grain = false;
  } else if (kind == 3) {
    s.transgrain = true;
    s.d50grain = false;
  }
}

void bed_composition_card() {
  SED_DEF& s = g_sed;
  // The layers must exist before layer 1 is written below.
  BEDLAY_RESIZE();
  const std::string w = plain_word();
  // The choice goes to layer 1 and is then copied to the others. With an unknown word, the code
  // layer 1 already had is still spread over them all.
  if (const int k = match_first(w, compinputnames, 1, 6, 3)) s.bedlay(1).icompinput = k;
  for (BED_LAYER& b : s.bedlay) {
    b.icompinput = s.bedlay(1).icompinput;
    b.specified = true;
  }
  s.singlesize = false;
}

void fraction_dataset_card() {
  SED_DEF& s = g_sed;
  std::string file, path;
  two_texts(file, path);
  // The resize comes before the loop so that the layers of the current nlay are there to receive
  // the dataset. They all share one file and path.
  BEDLAY_RESIZE();
  for (BED_LAYER& b : s.bedlay) {
    b.fracfile = file;
    b.fracpath = path;
    b.icompinput = 5;
    b.specified = true;
  }
  s.singlesize = false;
}

void standard_deviation_card() {
  const float v = scalar("mm", "mm");
  BEDLAY_RESIZE();
  for (BED_LAYER& b : g_sed.bedlay) {
    // The value is limited to 1.1 to 10 without a warning: 0.8 is stored as 1.1 and 12 as 10.
    b.sigma = std::min(std::max(v, 1.1f), 10.0f);
    b.icompinput = 1;
    b.specified = true;
  }
}

// MULTIPLE_GRAIN_SIZES and SEDIMENT_SIZE_CLASS_DIAMETERS: class diameters, sorted ascending.
void class_diameters_card(bool check_count) {
  SED_DEF& s = g_sed;
  // A count below the number of classes already defined is an error, while a larger one is
  // accepted and raises nsed. With nsed at 3, a count of 2 stops the run and a count of 4 gives
  // four classes. MULTIPLE_GRAIN_SIZES skips this test.
  if (check_count && LineItems().integer() < s.nsed) class_count_error();
  std::vector<float> d = sed::CountList(0).values;
  s.nsed = static_cast<int>(d.size());
  SEDCLASS_RESIZE();
  // Sorting must come before the assignment below, since class 1 is to hold the smallest diameter.
  // An empty list has nothing to sort.
  if (!d.empty()) SORTUP(s.nsed, d.data());
  for (int k = 1; k <= s.nsed; ++k) {
    s.sedclass(k).diamchar = d[static_cast<size_t>(k - 1)];
    s.sedclass(k).idiaminput = 1;
  }
  s.singlesize = false;
}

void class_limits_card() {
  SED_DEF& s = g_sed;
  std::vector<float> b = sed::CountList(1).values;
  // Neighbouring classes share a limit, so n limits make n - 1 classes: 0.1, 0.2, 0.4 and 0.8 give
  // three, the second from 0.2 to 0.4.
  s.nsed = static_cast<int>(b.size()) - 1;
  SEDCLASS_RESIZE();
  // The sort puts the lower limit of each class at or below its upper one, whatever order the card
  // used.
  SORTUP(static_cast<int>(b.size()), b.data());
  for (int k = 1; k <= s.nsed; ++k) {
    s.sedclass(k).diamlower = b[static_cast<size_t>(k - 1)];
    s.sedclass(k).diamupper = b[static_cast<size_t>(k)];
    s.sedclass(k).idiaminput = 2;
  }
  s.singlesize = false;
}

// Class fractions of the top layer, kept as written; the layer and its list are made when
// missing. A list adding up to nothing could never be normalised.
void class_fractions_card() {
  SED_DEF& s = g_sed;
  {
    LineItems c;
    // Checked before the list is read, with the rule used for the diameters: fewer fractions than
    // known classes is an error.
    if (c.integer() < s.nsed) class_count_error();
  }
  // The list object stays alive because its fail() reports the two errors below against this card.
  const sed::CountList l(0);
  const std::vector<float>& f = l.values;
  double sum = 0.0;
  for (float x : f) sum += x;
  // Written as a negated comparison so that a sum that is not a number is refused as well.
  if (!(sum > 0.0)) l.fail("  The size class fractions must add up to more than 0");
  if (!sed::fractions_add_up(f.data(), static_cast<int>(f.size()), sum))
    l.fail(("  The size class fractions add up to " + sed::short_sum(sum) +
            ": fractions each below 1 must add up to 1 (weights of 1 or more are scaled)")
               .c_str());
  // The fractions may raise the class count, which has to be settled before the top layer's list
  // is sized.
  s.nsed = static_cast<int>(f.size());
  BEDLAY_RESIZE();
  BED_LAYER& top = s.bedlay(1);
  top.fractions.resize(s.nsed);
  for (int k = 1; k <= s.nsed; ++k) top.fractions(k) = f[static_cast<size_t>(k - 1)];
  // The input code goes to every layer although only the top one receives the list.
  for (BED_LAYER& b : s.bedlay) {
    b.icompinput = 4;
    b.specified = true;
  }
}

void thickness_input_card() {
  const std::string w = plain_word();
  // The whole word must match, and an unknown one changes no layer. No resize is done here, so the
  // choice reaches only the layers that exist when the card is read.
  if (const int k = match_whole(w, thickinputnames, 1, 3))
    for (BED_LAYER& b : g_sed.bedlay) b.ithickinput = k;
  g_sed.singlesize = false;
}

void thickness_dataset_card() {
  std::string file, path;
  two_texts(file, path);
  BEDLAY_RESIZE();
  for (BED_LAYER& b : g_sed.bedlay) {
    b.thickfile = file;
    b.thickpath = path;
    b.ithickinput = 3;
  }
  g_sed.singlesize = false;
}

void max_layers_card() {
  LineItems l;
  const int n = l.integer();
  if (n < 0) l.fail("  Invalid Card Value");
  // Set before BEDLAY_RESIZE so that the layer list follows the new number.
  g_sed.nlay = n;
  BEDLAY_RESIZE();
}

void layers_number_card() {
  LineItems l;
  const int n = l.integer();
  if (n < 0) l.fail("  Invalid Card Value");
  // Only the number of specified layers is recorded; nlay and the layer list stay as they are, in
  // contrast to max_layers_card.
  g_sed.nlayspec = n;
}

void constant_thickness_card() {
  const float v = plain_real();
  BEDLAY_RESIZE();
  for (BED_LAYER& b : g_sed.bedlay) {
    b.thickconst = v;
    b.ithickinput = 1;
  }
}

void thickness_list_card() {
  SED_DEF& s = g_sed;
  // At least one thickness is required because the last one is reused below.
  const std::vector<float> t = sed::CountList(1).values;
  const int n = static_cast<int>(t.size());
  s.nlayspec = n;
  // The list can raise the number of layers but not lower it.
  s.nlay = std::max(s.nlay, n);
  BEDLAY_RESIZE();
  for (int k = 1; k <= n; ++k) s.bedlay(k).thickconst = t[static_cast<size_t>(k - 1)];
  // Layers beyond the list repeat its last thickness: with 0.1 and 0.2 given and five layers,
  // layers 3 to 5 get 0.2.
  for (int k = n + 1; k <= s.nlay; ++k) {
    s.bedlay(k).thickconst = t.back();
    s.bedlay(k).ithickinput = 1;
  }
}

void adaptation_length_total_card() {
  SED_DEF& s = g_sed;
  const float v = scalar("m", "m");
  // -1 and -2 choose a method; any other length is a length.
  card_value_check(std::fabs(v + 1.0f) < 0.1f || std::fabs(v + 2.0f) < 0.1f || (v >= 0.0f && v <= 1.0e5f),
                   "from 0 to 100000 m, or -1 or -2 to choose a method");
  s.lentot = v;
  // Method 1, a given length, is the starting point and the tests below replace it: -1 gives
  // method 5 and -2 gives method 6. The last test sees only real lengths, since the negative
  // inputs are used up before it, and raises 0.02 to 0.1.
  s.iadapttot = 1;
  if (std::fabs(v + 1.0f) < 0.1f) s.iadapttot = 5;
  else if (v < -1.9f) s.iadapttot = 6;
  else if (v < 0.1f) s.lentot = 0.1f;
}

void adaptation_length_bed_card() {
  SED_DEF& s = g_sed;
  const float v = scalar("m", "m");
  s.lenbed = v;
  // A negative value, or method 5 chosen by an earlier card, makes the number a depth factor of at
  // least 0.1. So -5 gives a factor of 5 and method 5, while 20 with another method is a length of
  // 20 with method 1. ADAPTATION_METHOD_BED therefore has a different effect before and after this
  // card.
  if (v < 0.0f || s.iadaptbed == 5) {
    s.lenbed = std::fabs(v);
    s.depthfacbed = std::max(std::fabs(v), 0.1f);
    s.iadaptbed = 5;
  } else {
    s.iadaptbed = 1;
  }
}

void adaptation_coeff_method_card() {
  const int v = plain_int();
  // The card's numbers are not the internal codes: 1 becomes method 6 and 2 becomes method 5.
  // Other numbers leave the method unchanged.
  if (v == 1) g_sed.iadaptsus = 6;
  else if (v == 2) g_sed.iadaptsus = 5;
}

// The integer switch of a cohesive or consolidation card: only 1 reads the values behind it.
bool switched_on() { return LineItems().integer() == 1; }

void cohesive_card() {
  if (!switched_on()) return;
  SED_DEF& s = g_sed;
  ListItems l;
  // The list starts again at the card's first value, so the switch already tested by switched_on
  // has to be read past.
  l.integer();
  // The parameters sit at indexes 1 to 19 of an array of 20, in the order of the card; index 0 is
  // not used.
  for (int k = 1; k <= 19; ++k) s.cohespar[static_cast<size_t>(k)] = l.real();
  s.cohesive = true;
}

void cohesive_simple_card() {
  if (!switched_on()) return;
  SED_DEF& s = g_sed;
  ListItems l;
  l.integer();
  std::array<float, 20>& p = s.cohespar;
  // The eight values of the short card go to these positions in this order. The other eleven get
  // the constants below, so that all 19 entries are filled as in the full card.
  for (int k : {1, 3, 6, 9, 12, 13, 15, 16}) p[static_cast<size_t>(k)] = l.real();
  p[2] = 0.008f, p[4] = 1.3f, p[5] = 4.65f, p[7] = 30.0f, p[8] = 0.5f, p[10] = 0.165f;
  p[11] = 0.165f, p[14] = 0.0f, p[17] = 2.5f, p[18] = 0.6f, p[19] = 0.1f;
  s.cohesive = true;
}

// A second card replaces the whole set, the per-layer list included.
void consolidation_card() {
  if (!switched_on()) return;
  SED_DEF& s = g_sed;
  ListItems l;
  l.integer();
  // The set is gathered in a local object and moved into place at the end, so nothing from an
  // earlier card is mixed in.
  CONSOLPAR c;
  for (float& x : c.head) x = l.real();
  std::vector<float> layer;
  // The card must hold one value for each layer known at this moment. A card that changes nlay has
  // to come earlier, or the values behind this list would be read into the wrong places.
  for (int k = 1; k <= s.nlay; ++k) layer.push_back(l.real());
  c.ival = l.integer();
  for (float& x : c.tail) x = l.real();
  // The list is sized here and filled from index 1, one above the vector's index.
  c.layer.resize(static_cast<long>(layer.size()));
  for (size_t k = 0; k < layer.size(); ++k) c.layer(static_cast<long>(k) + 1) = layer[k];
  s.consolpar = std::move(c);
  s.consolidation = true;
}

void cellstring_card(int& count, std::string& name, std::vector<std::string>& paths) {
  std::string file, path;
  two_texts(file, path);
  // The count grows with the path list, which keeps the strings of repeated cards. The name holds
  // only the file of the last card.
  ++count;
  name = file;
  paths.push_back(path);
}

// Percentile dataset of every layer. A percentile outside the list has no entry to fill.
void percentile_card(const std::string& card, bool custom) {
  SED_DEF& s = g_sed;
  int k = 0;
  if (!custom) {
    // The digits are the second and third characters of the card name: D50_DATASET gives 50.
    const int p = sed::two_digits(card, 1);
    k = sed::percentile_entry(p);
    if (k == 0)
      card_value_error(reread_card_line(),
                       "  Not a percentile dataset: the percentile must be one of 05, 10, 16, 20, "
                       "30, 35, 40, 50, 65, 75, 84, 90, 95");
  }
  std::string file, path;
  // The dataset is read before the custom case is examined, because there the percentile comes
  // from the path.
  CARD_DATASET(77, g_run.mpfile, g_run.flowpath, file, path, 1);
  if (custom) {
    const std::string p = rtrim(path);
    // The last two characters of the trimmed path are the percentile, so a path ending in D84
    // gives 84. The length test keeps the subtraction from going below zero.
    k = p.size() >= 2 ? sed::percentile_entry(sed::two_digits(p, p.size() - 2)) : 0;
    if (k == 0)
      card_value_error(reread_card_line(),
                       "  The dataset path must end in one of the percentiles 05, 10, 16, 20, 30, "
                       "35, 40, 50, 65, 75, 84, 90, 95");
  } else if (k == 8) {
    s.vard50 = true;
  }
  // At least one layer is ensured before the resize, so the dataset always has a layer to go to.
  s.nlay = std::max(s.nlay, 1);
  BEDLAY_RESIZE();
  for (int l = 1; l <= s.nlay; ++l) sed::set_percentile(l, k, file, path, true);
}

// ------------------------------------------------------------------ the card table

struct CardRow {
  // All spellings in a row share one reader. The pointers refer to string literals, which last for
  // the whole run.
  std::vector<const char*> names;
  std::function<void()> read;
};

// Card readers that put the card's value into v.
std::function<void()> real_into(float& v) {
  // The target is captured by reference and written when the card is met, not when the table is
  // built.
  return [&v] { v = plain_real(); };
}
std::function<void()> int_into(int& v) {
  return [&v] { v = plain_int(); };
}
std::function<void()> bool_into(bool& v) {
  return [&v] { boolean(v); };
}
std::function<void()> scalar_into(float& v, const char* from, const char* to) {
  // The unit texts are captured as pointers, so callers must pass strings that outlive the table,
  // as the literals in the rows do.
  return [&v, from, to] { v = scalar(from, to); };
}
// A value the explicit solver alone reads.
std::function<void()> explicit_real(float& v) {
  return [&v] {
    // With another solver the card is accepted but its value is not even read, so an invalid one
    // goes unreported.
    if (g_flow.flowexp) v = plain_real();
  };
}
// The explicit solver's sediment and morphology intervals (s): never negative, at most
// 1000000 hrs.
std::function<void()> explicit_interval(float& v) {
  return [&v] {
    // Leaving first means the range is checked only in runs that use the interval.
    if (!g_flow.flowexp) return;
    v = plain_real();
    card_value_check(v >= 0.0f && v <= 3.6e9f, "from 0 to 3600000000 s (1000000 hrs)");
  };
}
template <class Table>
std::function<void()> whole_word_into(int& v, Table& table, int hi) {
  return [&v, &table, hi] {
    // A word not in the table keeps the method already set, since 0 stands for no match.
    if (const int k = match_whole(plain_word(), table, 1, hi)) v = k;
  };
}
std::function<void()> start_time(float& v) {
  // Days are the unit assumed on the card and hours the unit asked for; a negative start time
  // becomes 0.
  return [&v] { v = std::max(scalar("days", "hrs"), 0.0f); };
}

// Transport, capacity, bed change and material: the formulation and its scale factors.
std::vector<CardRow> transport_rows() {
  // Capturing s by reference in the rows below binds to g_sed itself, so the readers remain valid
  // after this function returns.
  SED_DEF& s = g_sed;
  return {
      {{"CALC_SEDIMENT_TRANSPORT"}, bool_into(s.sedtrans)},
      {{"SED_TRAN_FORMULATION", "SED_TRANS_FORMULATION"}, formulation_card},
      {{"SED_TRAN_CALC_INTERVAL"}, explicit_interval(g_expsed.dtsed)},
      {{"MORPH_UPDATE_INTERVAL"}, explicit_interval(g_expsed.dtmorph)},
      {{"HARDBOTTOM_DATASET"},
       [&s] {
         CARD_DATASET(77, g_run.mpfile, g_run.flowpath, s.hbfile, s.hbpath, 1);
         // A path that begins with NONE switches the hard bottom off, although the dataset names
         // are still stored.
         s.hardbottom = !sed::first_n(s.hbpath, "NONE", 4);
       }},
      {{"BED_LOAD_SCALE_FACTOR"}, real_into(s.scalebed)},
      {{"SUSP_LOAD_SCALE_FACTOR"}, real_into(s.scalesus)},
      {{"A_COEFFICIENT_WATANABE"},
       [&s] {
         s.awatanabe = plain_real();
         // The explicit solver keeps its own copy, which is filled only if that solver is already
         // selected when this card is read.
         if (g_flow.flowexp) g_expsed.awatanabeexp = s.awatanabe;
       }},
      {{"THETA_CRITICAL"}, explicit_real(g_expsed.thetacritexp)},
      {{"AVALANCHE_RATE"}, explicit_real(g_expsed.avalrateexp)},
      {{"DUNMAR_EFFB", "SUSPENSION_EFFICIENCY_WAVE_BREAKING", "DUN2MAR_EFFICIENCY"},
       real_into(s.effb)},
      {{"DUNMAR_BLP", "BEDLOAD_PARAMETER", "DUN2MAR_BED_LOAD"}, real_into(s.blp)},
      {{"DUNMAR_SLP", "SUSPENDED_LOAD_PARAMETER", "DUN2MAR_SUSP_LOAD"}, real_into(s.slp)},
      {{"MORPH_ACCEL_FACTOR"}, morfac_card},
      {{"MORPH_ACCEL_RAMP_DURATION"}, scalar_into(s.tmorfacramp, "days", "hrs")},
      {{"WRITE_ACCEL_RAMP_INFO"}, bool_into(s.morfacrampinfo)},
      {{"NET_TRANSPORT_CAPACITY", "TRANSPORT_FORMULA"}, transport_formula_card},
      {{"CONCENTRATION_CAPACITY_MAX", "CONCENTRATION_CAPACITY_MAX_TOTAL", "CAPACITY_MAX_TOTAL"},
       real_into(s.cmax)},
      {{"BED_CHANGE_MAX", "BED_CHANGE_MAXIMUM", "MAXIMUM_BED_CHANGE", "MAX_BED_CHANGE"},
       [&s] { s.dzbmax = std::max(plain_real(), 0.0f); }},
      {{"SEDIMENT_DENSITY"}, scalar_into(s.rhosed, "kg/m^3", "kg/m^3")},
      {{"SEDIMENT_POROSITY"}, porosity_card},
      {{"SEDIMENT_COREY_SHAPE_FACTOR"}, corey_card},
      {{"TOTAL_LOAD_CORR_FACTOR_CONSTANT", "TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT"},
       total_load_factor_card},
      {{"CONCENTRATION_PROFILE"}, concentration_profile_card},
  };
}

// Avalanching, bed slope, fall velocity, mixing, inflow, wave-driven transport and the
// morphology and composition start.
std::vector<CardRow> slope_wave_morphology_rows() {
  SED_DEF& s = g_sed;
  return {
      {{"USE_AVALANCHING"}, bool_into(s.avalanche)},
      {{"REPOSE_ANGLE", "AVALANCHE_CRITICAL_BEDSLOPE"}, repose_angle_card},
      {{"AVALANCHE_MAXIMUM_ITERATIONS", "AVALANCHE_MAX_ITERATIONS", "AVALANCHING_MAX_ITERATIONS"},
       int_into(s.avalmaxiter)},
      {{"AVALANCHE_RELAX", "AVALANCHE_RELAX_COEF", "AVALANCHE_RELAX_COEFFICIENT",
        "AVALANCHE_RELAXATION_COEFFICIENT"},
       real_into(s.avalrelax)},
      {{"SLOPE_COEFFICIENT", "BEDSLOPE_COEFFICIENT", "BEDSLOPE_DIFFUSION_COEF",
        "BEDSLOPE_DIFFUSION_COEFFICIENT"},
       slope_coefficient_card},
      {{"BEDSLOPE_TRANSPORT_FORMULATION", "BEDSLOPE_CAPACITY_FORMULATION"},
       bedslope_formulation_card},
      {{"BEDSLOPE_BEDLOAD_COEFFICIENT"},
       [&s] { s.slopecoefbed = std::min(std::max(plain_real(), 0.0f), 4.0f); }},
      {{"BEDSLOPE_SUSPENDED_COEFFICIENT"},
       [&s] { s.slopecoefsus = std::min(std::max(plain_real(), 0.0f), 0.06f); }},
      {{"SEDIMENT_FALL_VELOCITY_FORMULA", "SEDIMENT_FALL_VEL_FORM", "FALL_VELOCITY_FORMULA"},
       fall_velocity_formula_card},
      {{"SEDIMENT_FALL_VELOCITY"}, fall_velocity_card},
      {{"SEDIMENT_FALL_VELOCITIES"}, fall_velocities_card},
      {{"SCHMIDT_NUMBER"},
       [&s] {
         s.schmidt = plain_real();
         card_value_check(s.schmidt >= 1.0e-3f, "at least 0.001");
         // Schmidt number and constant mixing coefficient exclude each other through this flag, so
         // the later of the two cards decides.
         s.constmix = false;
       }},
      {{"SEDIMENT_CONSTANT_MIX_COEFF", "SEDIMENT_CONSTANT_MIX_COEFFICIENT"},
       [&s] {
         s.sedmixconst = plain_real();
         s.constmix = true;
       }},
      {{"BEDLOAD_DISPERSION_PARAMETER"}, real_into(s.bldisp)},
      {{"SEDIMENT_INFLOW_BC"}, inflow_bc_card},
      {{"SEDIMENT_INFLOW_TRANSPORT_RATE"}, real_into(s.qtinflow)},
      {{"SEDIMENT_INFLOW_LOADING_FACTOR"}, real_into(s.inflowfac)},
      {{"WAVE_INDUCED_SED_TRANS", "WAVE-INDUCED_SED_TRANS", "WAVESEDTRANS"},
       bool_into(s.wavesedtrans)},
      {{"ONSHORE_SED_TRANS_SCALE_FACTOR"}, real_into(s.scaleonshore)},
      {{"OFFSHORE_SED_TRANS_SCALE_FACTOR"}, real_into(s.scaleoffshore)},
      {{"ROLLER_SED_TRANS_SCALE_FACTOR"}, real_into(s.scaleroller)},
      {{"UNDERTOW_SED_TRANS_SCALE_FACTOR"}, real_into(s.scaleundertow)},
      {{"WAVE_ASYM_SED_TRANS_SCALE_FACTOR"}, real_into(s.scaleasym)},
      {{"CALC_MORPH_DURING_RAMP", "MORPH_DURING_RAMP_CALC"}, calc_morph_card},
      {{"MORPH_START_TIME", "BED_CHANGE_START_TIME"}, start_time(s.tmorphstart)},
      {{"CALC_BED_COMPOSITION", "BED_COMPOSITION_CALC"}, bool_into(s.calcbedcomp)},
      {{"BED_COMPOSITION_START_TIME", "BED_COMP_START_TIME"}, start_time(s.tbedcompstart)},
      {{"GLOBAL_SEDIMENT_BUDGET", "GLOBAL_SEDIMENT_BALANCE"}, bool_into(s.sedbalance)},
  };
}

// Hiding and exposure, grain sizes, size classes and the bed layers.
std::vector<CardRow> grain_bed_rows() {
  SED_DEF& s = g_sed;
  return {
      {{"HIDING_EXPOSURE_FORMULA", "HIDING_EXPOSURE_FORMULATION"}, hiding_formula_card},
      {{"HIDING_EXPOSURE_COEFFICIENT", "HIDING_EXPOSURE_COEFF", "HIDING_EXPOSURE_COEF"},
       [&s] { s.hidexpcoef = std::min(std::max(plain_real(), 0.0f), 10.0f); }},
      {{"HIDING_EXPOSURE_MINIMUM", "HIDING_EXPOSURE_CORRECTION_MINIMUM", "HID_EXP_COR_MIN"},
       real_into(s.hidexpmin)},
      {{"HIDING_EXPOSURE_MAXIMUM", "HIDING_EXPOSURE_CORRECTION_MAXIMUM", "HID_EXP_COR_MAX"},
       scalar_into(s.hidexpmax, " ", " ")},
      {{"SEDIMENT_SIZE_CLASS_BEGIN"}, SEDCLASS_BLOCK},
      {{"BED_LAYER_BEGIN"}, BEDLAY_BLOCK},
      {{"CONSTANT_GRAIN_SIZE"}, [] { grain_size_card(1); }},
      {{"SEDIMENT_GRAIN_SIZE"}, [] { grain_size_card(2); }},
      {{"TRANSPORT_GRAIN_SIZE"}, [] { grain_size_card(3); }},
      {{"BED_COMPOSITION_INPUT"}, bed_composition_card},
      {{"BED_FRACTIONAL_COMPOSITION_DATASET"}, fraction_dataset_card},
      {{"SEDIMENT_STANDARD_DEVIATION"}, standard_deviation_card},
      {{"SEDIMENT_SIZE_CLASS_NUMBER"}, [&s] { s.nsed = std::max(plain_int(), 1); }},
      {{"MULTIPLE_GRAIN_SIZES"}, [] { class_diameters_card(false); }},
      {{"SEDIMENT_SIZE_CLASS_DIAMETERS"}, [] { class_diameters_card(true); }},
      {{"SEDIMENT_SIZE_CLASS_LIMITS"}, class_limits_card},
      {{"SEDIMENT_SIZE_CLASS_FRACTIONS"}, class_fractions_card},
      {{"BED_LAYER_THICKNESS_INPUT"}, thickness_input_card},
      {{"BED_LAYER_THICKNESS_DATASET"}, thickness_dataset_card},
      {{"BED_LAYERS_MAX_NUMBER", "BED_LAYER_MAX_NUMBER"}, max_layers_card},
      {{"BED_LAYERS_NUMBER", "NUMBER_BED_LAYERS"}, layers_number_card},
      {{"BED_LAYERS_CONSTANT_THICKNESS", "BED_LAYER_CONSTANT_THICKNESS",
        "BED_LAYERS_THICKNESS_CONSTANT", "BED_LAYER_THICKNESS_CONSTANT"},
       constant_thickness_card},
      {{"BED_LAYERS_THICKNESS", "BED_LAYER_THICKNESSES", "BED_LAYER_THICKNESS",
        "BED_LAYER_THICKNESS_LIST"},
       thickness_list_card},
      {{"MIXING_LAYER_FORMULATION", "ACTIVE_LAYER_FORMULATION"},
       [&s] { s.dmconston = sed::first_n(plain_word(), "CON", 3); }},
      {{"MIXING_LAYER_CONSTANT_THICKNESS", "MIXING_LAYER_THICKNESS",
        "MIXING_LAYER_THICKNESS_CONSTANT", "ACTIVE_LAYER_CONSTANT_THICKNESS",
        "ACTIVE_LAYER_THICKNESS_CONSTANT"},
       [&s] {
         s.dmconst = scalar("m", "m");
         // Giving a thickness also selects the constant mixing layer. A MIXING_LAYER_FORMULATION
         // card read later that does not begin with CON undoes this.
         s.dmconston = true;
       }},
      {{"BED_LAYERS_MIN_THICKNESS", "BED_LAYER_MIN_THICKNESS", "INACTIVE_LAYER_MIN_THICKNESS"},
       scalar_into(s.dbmin, "m", "m")},
      {{"ACTIVE_LAYER_MIN_THICKNESS"}, scalar_into(s.dmmin, "m", "m")},
      {{"BED_LAYERS_MAX_THICKNESS", "BED_LAYER_MAX_THICKNESS"}, scalar_into(s.dbmax, "m", "m")},
  };
}

// Adaptation, the sediment iterations, cohesive sediment and the cell strings.
std::vector<CardRow> adaptation_solver_rows() {
  SED_DEF& s = g_sed;
  return {
      {{"ADAPTATION_METHOD_TOTAL"}, whole_word_into(s.iadapttot, adapttotnames, 6)},
      {{"ADAPTATION_LENGTH_TOTAL"}, adaptation_length_total_card},
      {{"ADAPTATION_TIME_TOTAL"},
       [&s] {
         s.ttot = scalar("s", "s");
         // Giving the total adaptation time also selects method 2. The suspended and bed time
         // cards store only the time and leave the method to its own card.
         s.iadapttot = 2;
       }},
      {{"ADAPTATION_EROS_LENGTH_TOTAL", "ADAPTATION_LENGTH_TOTAL_EROSION"},
       scalar_into(s.lenerostot, "m", "m")},
      {{"ADAPTATION_DEPO_LENGTH_TOTAL", "ADAPTATION_DEPOS_LENGTH_TOTAL",
        "ADAPTATION_DEPOSITION_LENGTH_TOTAL", "ADAPTATION_LENGTH_TOTAL_DEPOSITION"},
       scalar_into(s.lendepotot, "m", "m")},
      {{"ADAPTATION_LENGTH_DATASET"}, [&s] { two_texts(s.adaptlenfile, s.adaptlenpath); }},
      {{"ADAPTATION_METHOD_SUSPENDED"}, whole_word_into(s.iadaptsus, adaptsusnames, 8)},
      {{"ADAPTATION_COEFF_SUSPENDED", "ADAPTATION_COEFF_METHOD_SUSP"},
       adaptation_coeff_method_card},
      {{"ADAPTATION_LENGTH_SUSPENDED"}, scalar_into(s.lensus, "m", "m")},
      {{"ADAPTATION_TIME_SUSPENDED"}, scalar_into(s.tsus, "s", "s")},
      {{"ADAPTATION_COEFFICIENT_SUSPENDED"}, [&s] { s.alphasus = std::max(plain_real(), 0.0f); }},
      {{"ADAPTATION_EROS_LENGTH_SUSPENDED"}, scalar_into(s.lenerossus, "m", "m")},
      {{"ADAPTATION_DEPO_LENGTH_SUSPENDED", "ADAPTATION_DEPOS_LENGTH_SUSPENDED"},
       scalar_into(s.lendeposus, "m", "m")},
      {{"ADAPTATION_METHOD_BED"}, whole_word_into(s.iadaptbed, adaptbednames, 5)},
      {{"ADAPTATION_LENGTH_BED"}, adaptation_length_bed_card},
      {{"ADAPTATION_TIME_BED"}, scalar_into(s.tbed, "s", "s")},
      {{"ADAPTATION_DEPTH_FACTOR_BED"},
       [&s] {
         // The sign is dropped and the factor is at least 0.1, so -3 is stored as 3 and 0 as 0.1.
         // Method 5 is selected with it, which also changes how a later ADAPTATION_LENGTH_BED card
         // is read.
         s.depthfacbed = std::max(std::fabs(plain_real()), 0.1f);
         s.iadaptbed = 5;
       }},
      {{"ADAPTATION_EROS_LENGTH_BED"}, scalar_into(s.lenerosbed, "m", "m")},
      {{"ADAPTATION_DEPO_LENGTH_BED"}, scalar_into(s.lendepobed, "m", "m")},
      {{"SEDIMENT_MAX_ITERATIONS", "SEDIMENT_MAX_ITER"},
       [&s] { s.maxitersed = std::max(plain_int(), 5); }},
      {{"SEDIMENT_CONCENTRATION_ITERATIONS", "SEDIMENT_TRANSPORT_ITERATIONS"},
       [] { g_flow.maxitsolv(4) = g_flow.maxitsolv0(4) = std::max(plain_int(), 5); }},
      {{"SEDIMENT_COUPLING"}, bool_into(s.sedcoupling)},
      {{"CONC_TOLERANCE"},
       [&s] {
         const float v = plain_real();
         // This card also resets the composition tolerance to 1e-8, so a COMP_TOLERANCE card takes
         // effect only when it comes after this one.
         s.tolcomp = 1.0e-8f;
         s.tolconc = v;
       }},
      {{"COMP_TOLERANCE"}, real_into(s.tolcomp)},
      {{"COHESIVE_SEDIMENT"}, cohesive_card},
      {{"COHESIVE_SEDIMENT_SIMPLE"}, cohesive_simple_card},
      {{"BED_CONSOLIDATION"}, consolidation_card},
      {{"SEDIMENT_SOURCE_CELLSTRING"},
       [&s] {
         cellstring_card(s.nsedsrc, s.sedsrcname, s.sedsrcpath);
         DIAG_PRINT_WARNING("Sediment source strings have no effect: the string is read and checked, "
                            "no sediment is added there",
                            card_place("SEDIMENT_SOURCE_CELLSTRING"));
       }},
      {{"SEDIMENT_FLUX_CELLSTRING"},
       [&s] { cellstring_card(s.nsedflux, s.sedfluxname, s.sedfluxpath); }},
  };
}

std::vector<CardRow> card_rows() {
  // The four groups are joined into one list in a fixed order, and the rows are moved because each
  // group returns a temporary.
  std::vector<CardRow> rows;
  for (auto group : {transport_rows, slope_wave_morphology_rows, grain_bed_rows, adaptation_solver_rows})
    for (CardRow& r : group()) rows.push_back(std::move(r));
  return rows;
}

// Card name to its reader; built once (the readers refer to g_sed, which lives for the run).
const std::unordered_map<std::string, std::function<void()>>& card_table() {
  static const auto table = [] {
    // The function emplace keeps an entry that is already there, so if a name were listed twice
    // the first row would win.
    std::unordered_map<std::string, std::function<void()>> t;
    for (const CardRow& r : card_rows())
      for (const char* n : r.names) t.emplace(n, r.read);
    return t;
  }();
  return table;
}

}  // namespace

void SED_CARDS(const std::string& card, bool& found) {
  // Set at the start because each successful branch returns early; only falling through to the end
  // clears it.
  found = true;
  // Trailing blanks are removed because the table's keys carry none and the lookup needs an exact
  // match.
  const std::string c = rtrim(card);
  const auto& table = card_table();
  if (const auto it = table.find(c); it != table.end()) {
    it->second();
    return;
  }
  if (c == "CUSTOM_DATASET") {
    percentile_card(c, true);
    return;
  }
  // The name is brought to 11 characters so that comparing from position 3 is valid for short
  // names too. Any three characters followed by _DATASET are taken as a percentile card here, and
  // percentile_card stops with an error if the digits are not in its list.
  if (fixed(card, 11).compare(3, 8, "_DATASET") == 0) {
    percentile_card(c, false);
    return;
  }
  // Nothing has been read from the unit at this point, so the caller gets the card back untouched.
  found = false;
}

}  // namespace tqr
