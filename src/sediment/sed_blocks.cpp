// Size-class and bed-layer blocks of the card file, and the resizing of their record lists.
#include <algorithm>
#include <cfloat>
#include <string>
#include <utility>

#include "sediment/sed_private.h"
#include "sediment/sediment.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

namespace tqr {

namespace {

using sed::LineItems;
using sed::scalar;

// Comment lines and the end card count towards the limit too, since the loop raises its counter
// for each name it reads. A block without an end card therefore stops after 10 names.
constexpr int kClassBlockLines = 10;
constexpr int kLayerBlockLines = 30;

// Record list of exactly n records: the first ones kept, new ones at their defaults.
template <class T>
void resize_records(Array1<T>& a, long n) {
  // A negative count is treated as 0. Shrinking drops the records at the end of the list. The list
  // is replaced by a new one, so a reference to a record must be taken after the resize.
  n = std::max(n, 0L);
  if (a.allocated() && a.size() == n) return;
  Array1<T> t(n);
  for (long i = 1; i <= std::min(n, a.size()); ++i) t(i) = std::move(a(i));
  a = std::move(t);
}

// Next name of the block, or false when the card file has no more lines.
bool next_block_card(std::string& name) { return card_unit(77).read_card_name(name); }

// An empty name is not a comment: indexing a const string at its length yields the null character,
// which matches neither sign.
bool is_comment(const std::string& name) { return name[0] == '!' || name[0] == '#'; }

// ------------------------------------------------------------------ size-class block

void fall_velocity(SEDCLASS& c) {
  // The value is tested as a formula word first and read as a number in m/s only when neither
  // prefix matches. ifallvel ends up 1 for a given velocity, 2 for SO and 3 for WU.
  const std::string w = LineItems().word();
  if (sed::first_n(w, "SO", 2)) {
    c.ifallvel = 2;
  } else if (sed::first_n(w, "WU", 2)) {
    c.ifallvel = 3;
  } else if (w.empty()) {
    // An empty value leaves the formula chosen so far in place. It is an error only with ifallvel
    // 1, which stands for a velocity given by number.
    if (c.ifallvel == 1)
      DIAG_PRINT_ERROR("No Fall Velocity specified for \"User Defined\" formula");
  } else {
    c.fallvel = scalar("m/s", "m/s");
    c.ifallvel = 1;
  }
}

void class_card(SEDCLASS& c, const std::string& name) {
  const std::string n = rtrim(name);
  if (n == "NAME") {
    c.name = LineItems().text(100);
  } else if (n == "DIAMETER" || n == "CHARACTERISTIC_DIAMETER") {
    c.diamchar = scalar("mm", "mm");
    c.idiaminput = 1;
  } else if (n == "DIAMETER_LIMITS" || n == "DIAMETER_BOUNDS") {
    LineItems l;
    // The two reads must stay in this order: the lower limit is the first number on the card and
    // the upper limit the second.
    const float lo = l.real(), hi = l.real();
    c.diamlower = lo;
    c.diamupper = hi;
    c.idiaminput = 2;
  } else if (n == "COREY_SHAPE_FACTOR" || n == "SHAPE_FACTOR" || n == "SHAPE") {
    LineItems().try_real(c.coreyshape);
  } else if (n == "FALL_VELOCITY") {
    fall_velocity(c);
  } else if (n == "FALL_VELOCITY_FORMULA") {
    const std::string w = LineItems().word();
    if (sed::first_n(w, "SO", 2)) c.ifallvel = 2;
    else if (sed::first_n(w, "WU", 2)) c.ifallvel = 3;
    else if (sed::first_n(w, "MA", 2)) c.ifallvel = 1;
    else {
      DIAG_PRINT_WARNING("Invalid Sediment Fall Velocity Formula", "  Using SOULSBY");
      c.ifallvel = 2;
    }
  } else if (n == "SHIELDS_PARAMETER" || n == "SHIELDS" || n == "CRITICAL_SHIELDS" ||
             n == "CRITICAL_SHIELDS_PARAMETER") {
    LineItems().try_real(c.shieldscrit);
    // icritshear records how the threshold is given: 1 as a Shields parameter, 2 as a stress in
    // Pa, 3 or 4 by formula. Each of these cards overwrites it, so the last one in the block
    // decides.
    c.icritshear = 1;
  } else if (n == "CRITICAL_SHEAR_FORMULA" || n == "CRITICAL_STRESS_FORMULA") {
    const std::string w = LineItems().word();
    if (sed::first_n(w, "SO", 2)) c.icritshear = 3;
    else if (sed::first_n(w, "WU", 2)) c.icritshear = 4;
    else {
      DIAG_PRINT_WARNING("Invalid Sediment Critical Shear Stress Formula", "  Using SOULSBY");
      c.icritshear = 3;
    }
  } else if (n == "CRITICAL_SHEAR_STRESS" || n == "CRITICAL_STRESS" || n == "CRITICAL_SHEAR") {
    const std::string w = LineItems().word();
    if (sed::first_n(w, "SO", 2)) {
      c.icritshear = 3;
    } else if (sed::first_n(w, "WU", 2)) {
      c.icritshear = 4;
    } else {
      c.taucrit = scalar("Pa", "Pa");
      c.icritshear = 2;
    }
  } else {
    DIAG_PRINT_WARNING("Invalid Card: ", n, "  Found in block: ", "    SEDIMENT_SIZE_CLASS_BEGIN");
  }
}

// Classes from the finest to the coarsest; among equal diameters the first found comes first.
void sort_classes() {
  SED_DEF& s = g_sed;
  // Selection sort that swaps whole records, so a class number can refer to another class after
  // the next block is read. Diameters 0.3, 0.1, 0.2 become 0.1, 0.3, 0.2 in the first pass and
  // 0.1, 0.2, 0.3 in the second.
  for (int i = 1; i < s.nsed; ++i) {
    int j = i;
    for (int k = i + 1; k <= s.nsed; ++k)
      if (s.sedclass(k).diamchar < s.sedclass(j).diamchar) j = k;
    if (j != i) std::swap(s.sedclass(i), s.sedclass(j));
  }
}

// ------------------------------------------------------------------ bed-layer block

// Makes layer L exist, raising nlay when L lies beyond it.
void ensure_layer(int L) {
  SED_DEF& s = g_sed;
  if (L > s.nlay) {
    s.nlay = L;
    BEDLAY_RESIZE();
  } else if (s.bedlay.size() < L) {
    BEDLAY_RESIZE();
  }
}

// Class fractions of layer L, normalised to add up to 1.
void layer_fractions(int L) {
  SED_DEF& s = g_sed;
  {
    LineItems c;
    // The card starts with the number of classes, which must equal nsed, so the size classes have
    // to be read before the fractions.
    if (c.integer() != s.nsed)
      DIAG_PRINT_ERROR("Number of sediment classes is defined incorrectly",
                       "Check card: SEDIMENT_SIZE_CLASS_DIAMETER");
  }
  const std::string layer = " " + std::string(" for bed layer ") + fmt::I(L, 12);
  const std::string line = reread_card_line();
  const std::string where = "  Line " + fmt::I0(static_cast<long long>(card_unit(77).line_number())) +
                            " of " + card_unit(77).name();
  sed::ListItems r;
  // Skips the class count, which was checked above, so that the next items are the fractions.
  r.integer();
  Array1<float> f(s.nsed);
  for (int k = 1; k <= s.nsed; ++k) {
    if (!r.try_real(f(k)))
      DIAG_PRINT_ERROR("Could not read sediment size class fractions ", layer, where);
    // The negated comparison also rejects NaN, which a plain test for less than 0 would let
    // through.
    if (!(f(k) >= 0.0f))
      DIAG_PRINT_ERROR("Sediment size class fraction is negative: " + std::to_string(f(k)), layer, where);
  }
  float sum = 0.0f;
  double dsum = 0.0;
  for (int k = 1; k <= s.nsed; ++k) dsum += f(k);
  if (!(dsum > 0.0))
    DIAG_PRINT_ERROR("Sediment size class fractions add up to 0 or less", layer, where);
  if (!sed::fractions_add_up(f.data(), s.nsed, dsum))
    DIAG_PRINT_ERROR("Sediment size class fractions add up to " + sed::short_sum(dsum) +
                         ", not 1",
                     layer, where, "  Fractions each below 1 must add up to 1 (weights of 1 or more are scaled)");
  // Weights 20, 30 and 50 that pass the check sum to 100 and become 0.2, 0.3 and 0.5.
  if (dsum <= FLT_MAX) {
    for (int k = 1; k <= s.nsed; ++k) sum += f(k);
    for (int k = 1; k <= s.nsed; ++k) f(k) /= sum;
  } else {  // beyond single precision: divided in double precision
    // Two weights of 2e38 add up to 4e38, more than a float can hold. Dividing by the double sum
    // still gives 0.5 each, where a float sum would be infinite and give 0.
    for (int k = 1; k <= s.nsed; ++k) f(k) = static_cast<float>(f(k) / dsum);
  }
  s.bedlay(L).fractions = std::move(f);
}

// Percentile dataset of layer L. A percentile outside the list has no entry to fill.
void layer_percentile(int L, const std::string& name) {
  std::string file, path;
  CARD_DATASET(77, g_run.mpfile, g_run.flowpath, file, path, 1);
  if (trim(file).empty() || trim(path).empty()) return;
  const int k = sed::percentile_entry(sed::two_digits(name, 1));
  if (k == 0)
    card_value_error(reread_card_line(),
                     "  Not a percentile dataset: the percentile must be one of 05, 10, 16, 20, 30, "
                     "35, 40, 50, 65, 75, 84, 90, 95");
  sed::set_percentile(L, k, file, path, path != "Datasets/");
}

// One card of a bed-layer block; L is the layer the block describes.
void layer_card(int& L, const std::string& name) {
  SED_DEF& s = g_sed;
  const std::string n = rtrim(name);
  if (n == "BED_LAYER_NUMBER" || n == "LAYER_NUMBER" || n == "BED_LAYER_ID" || n == "LAYER" ||
      n == "LAYER_ID") {
    LineItems l;
    const int v = l.integer();
    if (v < 0) l.fail("  Bed layer number must not be negative");
    if (v > 99) l.fail("  Bed layer number must be at most 99");
    // Number 0 means layer 1. L belongs to the caller, so the cards that follow fill the new
    // layer, while those above this card have already gone to the previous one.
    L = std::max(v, 1);
    ensure_layer(L);
  } else if (n == "INITIAL_THICKNESS_VALUE" || n == "INITIAL_THICKNESS" || n == "THICKNESS_VALUE" ||
             n == "THICKNESS" || n == "THICKNESS_CONSTANT") {
    s.bedlay(L).thickconst = scalar("m", "m");
    // A layer holds sediment: a zero or negative thickness would divide its fractions by zero.
    card_value_check(s.bedlay(L).thickconst > 0.0f, "greater than 0 m (a bed layer's thickness)");
    s.bedlay(L).ithickinput = 1;
  } else if (n == "INITIAL_THICKNESS_DATASET" || n == "THICKNESS_DATASET") {
    BED_LAYER& b = s.bedlay(L);
    CARD_DATASET(77, g_run.mpfile, g_run.flowpath, b.thickfile, b.thickpath, 1);
    b.ithickinput = 3;
  } else if (n == "BED_COMPOSITION_INPUT" || n == "COMPOSITION_INPUT" || n == "COMPOSITION") {
    BEDLAY_RESIZE();
    ensure_layer(L);
    const std::string w = LineItems().word();
    // The first of the six names that agrees in its first three characters wins. If none does,
    // icompinput keeps its earlier value.
    for (int k = 1; k <= 6; ++k)
      if (sed::first_n(w, compinputnames[static_cast<size_t>(k)], 3)) {
        s.bedlay(L).icompinput = k;
        break;
      }
  } else if (n == "SEDIMENT_STANDARD_DEVIATION" || n == "GEOMETRIC_STANDARD_DEVIATION" ||
             n == "GEO_STD_DEV" || n == "STANDARD_DEVIATION" || n == "SIGMA") {
    // Limited to 1.1 .. 10: an input of 1 is stored as 1.1 and one of 12 as 10.
    s.bedlay(L).sigma = std::min(std::max(scalar("mm", "mm"), 1.1f), 10.0f);
  } else if (n == "SEDIMENT_SIZE_CLASS_FRACTIONS" || n == "SIZE_CLASS_FRACTIONS" ||
             n == "FRACTIONS") {
    layer_fractions(L);
    s.bedlay(L).icompinput = 4;
  } else if (n == "FRACTIONS_DATASET" || n == "SEDIMENT_FRACTIONS_DATASET") {
    BED_LAYER& b = s.bedlay(L);
    CARD_DATASET(77, g_run.mpfile, g_run.flowpath, b.fracfile, b.fracpath, 1);
    b.icompinput = 5;
  } else if (fixed(name, 11).compare(3, 8, "_DATASET") == 0) {
    layer_percentile(L, name);
  } else {
    DIAG_PRINT_WARNING("Invalid Card: ", " " + std::string("  ") + n, " Found in block:",
                       " " + std::string("  BED_LAYER_BEGIN"));
  }
}

}  // namespace

void SEDCLASS_BLOCK() {
  SED_DEF& s = g_sed;
  ++s.nsed;
  SEDCLASS_RESIZE();
  // Taken after the resize, which replaces the list. Once sort_classes has run, this reference may
  // stand for a different class.
  SEDCLASS& c = s.sedclass(s.nsed);
  std::string name;
  for (int nl = 1; nl <= kClassBlockLines && next_block_card(name); ++nl) {
    if (is_comment(name)) continue;
    const std::string n = rtrim(name);
    if (n == "SEDIMENT_SIZE_CLASS_END" || n == "END") break;
    class_card(c, name);
  }
  if (c.diamchar < 0.0f) DIAG_PRINT_ERROR("No characteristic grain size specified for sediment size class");
  if (s.nsed > 1) sort_classes();
}

void BEDLAY_BLOCK() {
  SED_DEF& s = g_sed;
  ++s.nlayspec;
  // The block's position gives the default layer. Room for it is made even if a number card then
  // picks another layer.
  int L = s.nlayspec;
  ensure_layer(L);
  std::string name;
  for (int nl = 1; nl <= kLayerBlockLines && next_block_card(name); ++nl) {
    if (is_comment(name)) continue;
    const std::string n = rtrim(name);
    if (n == "BED_LAYER_END" || n == "END") break;
    layer_card(L, name);
  }
  // Looked up only after the loop, because the cards can change L and resize the list.
  BED_LAYER& b = s.bedlay(L);
  // Layer 1 may be described more than once, but a second block for layer 2 or above is an error.
  // The test comes after the cards have been applied, so it relies on the flag being set only at
  // the end of a block.
  if (b.specified && L >= 2)
    DIAG_PRINT_ERROR("Problem specify sediment bed layers",
                     " " + std::string("Bed layer ") + fmt::I(L, 12) + " already specified");
  b.specified = true;
}

void SEDCLASS_RESIZE() { resize_records(g_sed.sedclass, g_sed.nsed); }

void BEDLAY_RESIZE() {
  SED_DEF& s = g_sed;
  // The model keeps at least one bed layer, even when no card has set a number of layers.
  if (s.nlay == 0) s.nlay = 1;
  resize_records(s.bedlay, s.nlay);
}

}  // namespace tqr
