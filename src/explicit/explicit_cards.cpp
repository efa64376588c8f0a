// The explicit solver's own pass over the card file and its balance-check card.
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "explicit/explicit.h"
#include "flow/flow.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

namespace tqr {

namespace {

// Parses the explicit solver's cards through a table that pairs each card name with a small
// handler storing its value in g_exp or g_flow. READCARDFILE_EXP sets defaults, has the four
// *_cards functions fill the table, then walks the card file on unit 77 and runs the handler whose
// name matches. Handlers get their values through card_values, which steps back over the line just
// read, so they work only while unit 77 stands right after their card. BALANCECHECK_CARDS uses the
// same helpers but leaves the walking to its caller.
constexpr size_t kNameWidth = 30;  // the pass compares the first 30 characters of a card name

// Reads the card line again from its start: the name, then the values through `read`, which may
// go on over the following lines (tables). A value that cannot be read stops the run.
void card_values(const std::function<bool(ListReader&)>& read) {
  // The caller has already consumed this line to get the card name, so the unit steps back one
  // line before the values can be read from it.
  CardFile& cf = card_unit(77);
  cf.backspace();
  const size_t first = cf.line_number() + 1;
  std::string line;
  // The text is kept before reading because a table may carry the reader onto later lines, while
  // an error message should show the card's own line.
  if (first <= cf.lines().size()) line = cf.lines()[first - 1];
  ListReader r(cf);
  std::string name;
  // The name is read only to move past it; the next item is the first value.
  r.text(name);
  if (!read(r)) card_value_error(line, r.failed() ? "  Invalid Card Value" : "  Missing Card Value");
}

float card_real() {
  float v = 0.0f;
  card_values([&](ListReader& r) { return r.real(v); });
  return v;
}

// A sediment or morphology interval in seconds: never negative, at most 1000000 hrs.
float interval_real() {
  const float v = card_real();
  // The bounds are written as conditions that must hold, so a NaN fails them as well as a negative
  // value.
  card_value_check(v >= 0.0f && v <= 3.6e9f, "from 0 to 3600000000 s (1000000 hrs)");
  return v;
}

std::string card_text(size_t width) {
  std::string v;
  card_values([&](ListReader& r) { return r.text(v); });
  // The cut to `width` comes before the trim, so trailing blanks never take part in the handlers'
  // comparisons with fixed words.
  return rtrim(v.substr(0, width));
}

bool read_item(ListReader& r, float& v) { return r.real(v); }
bool read_item(ListReader& r, int& v) { return r.integer(v); }

// A count and then `per` values per entry, read one by one (the count never sizes memory before
// its values are read).
template <class T>
std::vector<T> card_table(int per) {
  std::vector<T> values;
  card_values([&](ListReader& r) {
    int n = 0;
    if (!r.integer(n)) return false;
    card_value_check(n >= 0, "a count of 0 or more");
    for (long k = 0; k < static_cast<long>(n) * per; ++k) {
      T v{};
      if (!read_item(r, v)) return false;
      values.push_back(v);
    }
    return true;
  });
  return values;
}

// A table card may be given once: a second one would leave the first one's cells half replaced.
void once(bool given, const std::string& card) {
  if (given)
    DIAG_PRINT_ERROR("Card " + card + " given twice", card_place(card),
                     "  Give every cell of the table on one card");
}

void on_off(bool& flag) {
  int status = 0;
  // Starts from the present setting and stores the result only on status 0, so a card that gives
  // no usable value leaves the flag as it was.
  bool v = flag;
  CARD_BOOLEAN(77, v, status);
  if (status == 0) flag = v;
}

// The water-level offset series of a MODIFY_BC_VARIABLE file: one (hours, metres) pair a line.
void read_offset_series(const std::string& file) {
  EXP_DEF& e = g_exp;
  CardFile in;
  if (!in.open(file)) {
    // A missing file is only a warning: the function returns before touching g_exp, so whatever
    // offset state was there stays. Bad contents, in contrast, are errors.
    DIAG_PRINT_WARNING("Water-level offset file not found: " + file,
                       "  MODIFY_BC_VARIABLE has no effect");
    return;
  }
  // The series is collected locally and moved into g_exp once the whole file has passed the
  // checks.
  std::vector<float> t, v;
  std::string line;
  while (in.read_line(line)) {
    if (trim(line).empty()) continue;
    ListReader r{std::string_view(line)};
    float a = 0.0f, b = 0.0f;
    if (!r.real(a) || !r.real(b))
      DIAG_PRINT_ERROR("Problem reading water-level offset file: " + file,
                       "  Line " + fmt::I0(static_cast<long long>(in.line_number())) + ": " + rtrim(line),
                       "  Each line holds a time (hrs) and an offset (m)");
    // Times must strictly increase: a repeated time is rejected too, and the negated comparison
    // also catches a NaN.
    if (!t.empty() && !(a > t.back()))
      DIAG_PRINT_ERROR("Times of water-level offset file do not increase: " + file,
                       "  Line " + fmt::I0(static_cast<long long>(in.line_number())) + ": " + rtrim(line));
    t.push_back(a);
    v.push_back(b);
  }
  if (t.empty()) DIAG_PRINT_ERROR("Water-level offset file holds no offsets: " + file);
  e.modbctime = std::move(t);
  e.modbcval = std::move(v);
  // Points back to the start of the new series, which must agree with the vectors just replaced.
  e.modbcidx = 1;
  e.modbc = true;
}

std::string list_value(float v) { return trim(fmt::list_real(v)); }

void set_all(std::vector<float>& values, float v) {
  for (float& x : values) x = v;
}

}  // namespace

// Sets `found` for every card offered and reads a value only on a match. Unit 77 must stand just
// after the card's line, because card_values steps back from there.
void BALANCECHECK_CARDS(const std::string& card, bool& found) {
  found = padded_equal(card, "BalanceCheck");
  if (!found) return;
  double v = 0.0;
  card_values([&](ListReader& r) { return r.real(v); });
  g_exp.balinterval = v;
  g_exp.balcheck = true;
}

namespace {

using CardTable = std::vector<std::pair<const char*, std::function<void()>>>;

// Terms, sediment and salinity intervals, the legacy coefficients and the boundary modification.
void term_cards(CardTable& cards, EXP_DEF& e, FLOW_DEF& f, bool& modbcgiven) {
  cards.insert(cards.end(), {
      {"USE_ADVECTION_TERMS", [&] { on_off(f.useadvexp); }},
      {"USE_MIXING_TERMS", [&] { on_off(f.usemixexp); }},
      {"SED_TRAN_FORMULATION",
       [&] {
         // A word outside this list leaves isedform unchanged. COHESIVE_E also sets 5, so when
         // both cards are given the later one decides.
         const std::string w = card_text(12);
         if (w == "WATANABE") e.isedform = 1;
         else if (w == "LUND_VANT" || w == "EXNER") e.isedform = 2;
         else if (w == "A-D") e.isedform = 3;
         else if (w == "COHES") e.isedform = 5;
         // The card's place is stored whether or not the word was recognised, so that it can be
         // quoted after the pass.
         e.isedformplace = card_place("SED_TRAN_FORMULATION");
       }},
      {"SED_TRAN_CALC_INTERVAL", [&] { e.dtsed = interval_real(); }},
      {"MORPH_UPDATE_INTERVAL", [&] { e.dtmorph = interval_real(); }},
      {"A_COEFFICIENT_WATANABE", [&] { e.awatanabeexp = card_real(); }},
      {"AVALANCHE_RATE", [&] { e.avalrateexp = card_real(); }},
      {"THETA_CRITICAL", [&] { e.thetacritcard = true; }},
      {"SALINITY_CALC_INTERVAL", [&] { e.salinterval = card_real(); }},
      {"BOUND_ADVECTION_EXTRAP_COEFFIC", [&] { e.extrapcoef = card_real(); }},
      {"MODIFY_BC_CONSTANT",
       [&] {
         // The constant and variable cards share one flag, so giving one of each is refused just
         // like giving the same one twice.
         once(modbcgiven, "MODIFY_BC_CONSTANT");
         modbcgiven = true;
         const float v = card_real();
         // A constant offset is stored as a two-point series with the same value at 0 and 1.0e8
         // hrs, the same form that read_offset_series produces.
         e.modbctime = {0.0f, 1.0e8f};
         e.modbcval = {v, v};
         e.modbcidx = 1;
         e.modbc = true;
       }},
      {"MODIFY_BC_VARIABLE",
       [&] {
         once(modbcgiven, "MODIFY_BC_VARIABLE");
         modbcgiven = true;
         read_offset_series(with_flowpath(card_text(50)));
       }}
  });
}

// The cohesive formulation.
void cohesive_cards(CardTable& cards, EXP_DEF& e) {
  cards.insert(cards.end(), {
      {"COHESIVE_E",
       [&] {
         e.cohe = card_real();
         e.isedform = 5;
       }},
      {"COHESIVE_TCRIT_EROSION", [&] { e.cohtaue = card_real(); }},
      {"COHESIVE_TCRIT_DEPOSITION", [&] { e.cohtaud = card_real(); }},
      {"COHESIVE_WS_MAX", [&] { e.cohwsmax = card_real(); }},
      {"COHESIVE_CONC_MAX", [&] { e.cohcmax = card_real(); }},
      {"COHESIVE_CONC_PEAK", [&] { e.cohcpeak = card_real(); }},
      {"COHESIVE_WSE_BC", [&] { e.cohwsebc = card_real(); }},
      {"COHESIVE_DIFF_FAC", [&] { e.cohdiff = card_real(); }},
      {"COHES_FLOW_BC_INPUT",
       [&] {
         e.cohbcfile = with_flowpath(card_text(200));
         e.cohbcin = true;
       }},
      {"COHES_TCRIT_VARIABLE",
       [&] {
         once(e.cohtcvar, "COHES_TCRIT_VARIABLE");
         // The flat vector holds three values per row: 2 rows give 6 values and ncohtc = 2, and
         // row k = 1 takes rows[3], rows[4] and rows[5] for cohtcdep, cohtcero and cohtcdepo.
         const std::vector<float> rows = card_table<float>(3);
         e.cohtcvar = true;
         e.ncohtc = static_cast<int>(rows.size() / 3);
         e.cohtcdep.clear();
         e.cohtcero.clear();
         e.cohtcdepo.clear();
         console_line("COHESIVE: Variable E and D Invoked");
         for (int k = 0; k < e.ncohtc; ++k) {
           e.cohtcdep.push_back(rows[3 * k]);
           e.cohtcero.push_back(rows[3 * k + 1]);
           e.cohtcdepo.push_back(rows[3 * k + 2]);
           console_line(fmt::F(rows[3 * k], 12, 4) + fmt::F(rows[3 * k + 1], 12, 4) +
                        fmt::F(rows[3 * k + 2], 12, 4));
         }
       }}
  });
}

// Rubble mounds and culverts.
void structure_cards(CardTable& cards, EXP_DEF& e) {
  cards.insert(cards.end(), {
      {"STRUCT_RM",
       [&] {
         once(e.rmxon, "STRUCT_RM");
         e.rmxcell = card_table<int>(1);
         e.structxon = e.rmxon = true;
         e.nrmx = static_cast<int>(e.rmxcell.size());
         const size_t n = e.rmxcell.size();
         // Every cell gets default properties here, in vectors sized by the cell count. The
         // STRUCT_RM_POR, _HC, _A and _B cards overwrite existing entries without resizing, so
         // they take effect only after this card.
         e.rmxpor.assign(n, 0.2f);
         e.rmxdep0.assign(n, -1.0f);
         e.rmxhc.assign(n, 2000.0f);
         e.rmxa.assign(n, 0.02f);
         e.rmxb.assign(n, 3.0f);
         e.rmxcell0.assign(n, 0);
         console_line("Rubble Mound Structures (RM) Invoked");
         console_line("number of RM cells = " + fmt::I0(e.nrmx));
       }},
      {"STRUCT_RM_POR",
       [&] {
         const float v = card_real();
         card_value_check(v > 0.0f && v <= 1.0f, "above 0 and at most 1");
         set_all(e.rmxpor, v);
       }},
      {"STRUCT_RM_BASE", [&] { e.rmxbase = card_real(); }},
      {"STRUCT_RM_HC", [&] { set_all(e.rmxhc, card_real()); }},
      {"STRUCT_RM_A", [&] { set_all(e.rmxa, card_real()); }},
      {"STRUCT_RM_B", [&] { set_all(e.rmxb, card_real()); }},
      {"STRUCT_CUL",
       [&] {
         once(e.culonx, "STRUCT_CUL");
         const std::vector<int> cells = card_table<int>(2);
         // Cells come in pairs, so the check steps by two: values 4 9 7 7 pass the first culvert
         // and stop at the second. It runs before any culvert state is set.
         for (size_t k = 0; k + 1 < cells.size(); k += 2)
           card_value_check(cells[k] != cells[k + 1], "two different cells for each culvert (bay side, sea side)");
         e.structxon = e.culonx = true;
         e.nculx = static_cast<int>(cells.size() / 2);
         e.culx1.clear();
         e.culx2.clear();
         console_line("number of culverts = " + fmt::I0(e.nculx) + ", culverts on = " +
                      fmt::L(e.culonx, 1));
         for (int k = 0; k < e.nculx; ++k) {
           e.culx1.push_back(cells[2 * k]);
           e.culx2.push_back(cells[2 * k + 1]);
           console_line("cul pair = " + fmt::I0(cells[2 * k]) + " " + fmt::I0(cells[2 * k + 1]));
         }
         const size_t n = static_cast<size_t>(e.nculx);
         // As with the mounds, the defaults are sized by the number of culverts, and the later
         // STRUCT_CUL_* property cards fill these same vectors with one value for all.
         e.culinvx.assign(n, 1.0f);
         e.culdiax.assign(n, 0.67f);
         e.culfricx.assign(n, 0.025f);
         e.cullenx.assign(n, 5.0f);
       }},
      {"STRUCT_CUL_INVERT", [&] { set_all(e.culinvx, card_real()); }},
      {"STRUCT_CUL_DIA",
       [&] {
         const float v = card_real();
         card_value_check(v > 0.0f, "above 0");
         set_all(e.culdiax, v);
       }},
      {"STRUCT_CUL_FRIC", [&] { set_all(e.culfricx, card_real()); }},
      {"STRUCT_CUL_LEN", [&] { set_all(e.cullenx, card_real()); }}
  });
}

// Rainfall.
void rain_cards(CardTable& cards, EXP_DEF& e) {
  cards.insert(cards.end(), {
      {"RF_FILENAME",
       [&] {
         e.rffile = card_text(120);
         e.rfon = true;
         // The name is kept as given on the card, and the flow path is added only for opening and
         // for the error message.
         const std::string file = with_flowpath(e.rffile);
         auto in = std::make_shared<std::ifstream>(native_path(file));
         if (!file_exists(file) || !*in)
           DIAG_PRINT_ERROR("Unable to open rainfall file: " + file, card_place("RF_FILENAME"));
         // The opened stream is handed to g_exp and stays open after the card pass, ready to be
         // read from its beginning.
         e.rfin = std::move(in);
         console_line("Rainfall enabled using file = " + rtrim(e.rffile));
         console_line("thus rainfall set to " + fmt::L(e.rfon, 1));
       }},
      {"RF_FRAC_RO",
       [&] {
         const float v = card_real();
         e.rffracro = v;
         if (v < 0.0f || v > 1.0f)
           DIAG_PRINT_ERROR("RF_FRAC_RO 0 <= and <= 1.0", "dry cell rainfall ro set to " + list_value(v));
       }}
  });
}

}  // namespace

void READCARDFILE_EXP() {
  EXP_DEF& e = g_exp;
  FLOW_DEF& f = g_flow;
  // Defaults must be set before the walk, since a card overwrites them and an absent card leaves
  // them. hdryexp and dtexp copy the minimum depth and time step as they stand now, so those must
  // be settled before this call.
  f.useadvexp = f.usemixexp = true;
  e.awatanabeexp = -1.0f;
  e.lundopt = 1;
  e.avalrateexp = 0.01f;
  e.thetacritcard = false;
  e.extrapcoef = 0.0f;
  e.cohdiff = 1.0f;
  e.rfon = false;
  e.hdryexp = f.hmin;
  e.dtexp = g_time.dtime;

  // Declared ahead of the table because handlers refer to it; being local, it starts false on each
  // pass.
  bool modbcgiven = false;
  CardTable cards;
  term_cards(cards, e, f, modbcgiven);
  cohesive_cards(cards, e);
  structure_cards(cards, e);
  rain_cards(cards, e);

  CardFile& cf = card_unit(77);
  // The unit may still be open from another pass; reopening makes this one start at the first
  // line.
  if (cf.is_open()) cf.close();
  if (!cf.open(g_run.ctlfile)) DIAG_PRINT_ERROR("Unable to open card file: " + rtrim(g_run.ctlfile));
  std::string name;
  while (cf.read_card_name(name)) {
    // Both sides are limited to 30 characters: BOUND_ADVECTION_EXTRAP_COEFFICIENT is cut to
    // BOUND_ADVECTION_EXTRAP_COEFFIC, which is exactly the table entry.
    const std::string card = rtrim(name.substr(0, kNameWidth));
    if (card.empty() || card[0] == '!') continue;
    if (card.rfind("END_PARAMETERS", 0) == 0) break;
    // A name without an entry is passed over silently. Handlers may read several lines, and the
    // walk resumes after what they consumed.
    for (const auto& [cardname, read] : cards)
      if (card == cardname) {
        read();
        break;
      }
  }
  cf.close();
}

}  // namespace tqr
