// Options of the wave model: the three forms of the options file, "std.dat", the resets and the
// report printed at the head of every record.
#include <array>
#include <cmath>
#include <cstdlib>

#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

struct Choice {
  const char* word;
  int code;
};

using ChoiceList = std::vector<Choice>;

// Reads the card's value word on the line just stepped back to and returns its code; a word that
// is not in the list stops the run.
int read_choice(const std::string& card, const ChoiceList& list) {
  TextInFile& f = g_wm.optsin;
  // The card loop has already consumed this line to get the card name. Stepping back lets the line
  // be parsed again from its start, with the name read first only to get past it.
  f.backspace();
  TextListReader r(f);
  std::string name, word;
  if (!r.text(name) || !r.text(word, 80)) wave_read_error(f, "Value missing for " + card);
  const std::string w = rtrim(word);
  // The match is exact, letter case included; only trailing blanks are dropped beforehand.
  for (const Choice& c : list)
    if (w == c.word) return c.code;
  DIAG_PRINT_ERROR("Bad selection for " + card,
                   "  Options file: " + f.name() + ", line " + fmt::I0(f.line_number()));
}

// Reads the one number that follows the card name on the line just consumed. T selects the integer
// or the real parser, and a value that does not parse stops the run instead of falling back to
// zero.
template <class T>
T read_number(const std::string& card) {
  TextInFile& f = g_wm.optsin;
  f.backspace();
  TextListReader r(f);
  std::string name;
  T v{};
  if (!r.text(name)) wave_read_error(f, "Value missing for " + card);
  bool ok = false;
  // Decided at compile time, so the int& parser is not instantiated with a float, nor the real one
  // with an int.
  if constexpr (std::is_same_v<T, int>)
    ok = r.integer(v);
  else
    ok = r.real(v);
  if (!ok) wave_read_error(f, "Invalid value for " + card);
  return v;
}

// Pairs i j of n cells into `cells` (2, n). `next` reads one pair; the list is filled only after
// every pair was read, so the count sizes nothing ahead of its values.
template <class Next>
void read_cells(TextInFile& f, long n, const std::string& what, Array2<int>& cells, Next&& next) {
  // Cleared before the count is looked at, so a count of zero or less leaves an empty list and not
  // the previous one.
  cells.clear();
  if (n < 1) return;
  std::vector<int> v;
  for (long k = 0; k < n; ++k) {
    int i = 0, j = 0;
    // k is the number of complete pairs so far: with n = 3 and a bad second pair the message says
    // 3 announced, 1 read.
    if (!next(i, j))
      wave_read_error(f, what + ": " + fmt::I0(n) + " cells announced, " + fmt::I0(k) + " read");
    v.push_back(i);
    v.push_back(j);
  }
  cells.resize(2, n);
  for (long k = 0; k < n; ++k) {
    // The vector is flat and 0-based, the array 1-based: k = 1 moves v[2] and v[3] to cells(1, 2)
    // and cells(2, 2).
    cells(1, k + 1) = v[static_cast<size_t>(2 * k)];
    cells(2, k + 1) = v[static_cast<size_t>(2 * k + 1)];
  }
}

// Pairs read in free format over as many lines as they need.
void read_pairs(TextInFile& f, TextListReader& r, long n, const std::string& what,
                Array2<int>& cells) {
  // The caller's reader is carried on from where it stands, so on a card the first pairs may
  // follow the count on the same line.
  read_cells(f, n, what, cells, [&](int& i, int& j) { return r.integer(i) && r.integer(j); });
}

// One pair at the start of each of the next n records.
void read_pair_records(TextInFile& f, long n, const std::string& what, Array2<int>& cells) {
  read_cells(f, n, what, cells, [&](int& i, int& j) {
    // A new reader for each pair ties the pair to its own record, unlike read_pairs, where one
    // reader runs through the whole list.
    TextListReader r(f);
    return r.integer(i) && r.integer(j);
  });
}

// A cell-list card: the count, then that many pairs i j (over as many lines as they need).
// A later card of the same kind replaces the list.
void read_cell_list_card(const std::string& card, int& count, Array2<int>& cells) {
  TextInFile& f = g_wm.optsin;
  f.backspace();
  TextListReader r(f);
  std::string name;
  int n = 0;
  if (!r.text(name) || !r.integer(n)) wave_read_error(f, "Invalid count for " + card);
  // A card's count must be zero or more. The negative kout that the rest of the model understands
  // is produced later, from obslimit, when END_PARAMETERS is met.
  if (n < 0)
    DIAG_PRINT_ERROR("Negative cell count on " + card + ": " + fmt::I0(n),
                     "  Options file: " + f.name() + ", line " + fmt::I0(f.line_number()));
  count = n;
  read_pairs(f, r, n, card, cells);
}

// Consumes items up to and including endcard without interpreting them, so the lines of the block
// never reach TQRWAVE_CARDS and are not reported as unknown cards. A block that is not closed
// before the end of the file stops the run.
void skip_projection_block(const std::string& endcard) {
  TextInFile& f = g_wm.optsin;
  std::string item;
  for (;;) {
    if (!f.read_item(item))
      wave_read_error(f, "End of file inside the block ending with " + endcard);
    if (rtrim(item) == endcard) return;
  }
}

// Splits the (2, n) list into the separate nesti and nestj arrays. With n of zero or less both end
// up empty, yet nest_read is still set: it records that the list was dealt with, not that it holds
// cells.
void set_nest_from(const Array2<int>& cells, int n) {
  WAVEMODEL_DEF& w = g_wm;
  w.nesti.clear();
  w.nestj.clear();
  w.nesti.resize(std::max(n, 0));
  w.nestj.resize(std::max(n, 0));
  // The second condition keeps the copy inside cells when it holds fewer than n columns.
  for (int k = 1; k <= n && k <= cells.extent(2); ++k) {
    w.nesti(k) = cells(1, k);
    w.nestj(k) = cells(2, k);
  }
  w.nest_read = true;
}

// ---------------------------------------------------------------- Version 2 cards

void read_version2() {
  WAVEMODEL_DEF& w = g_wm;
  DIAG_PRINT_MESSAGE("Reading Options File with Card Format Version 2", "");
  std::string item;
  // Three things end the loop: no further item, a blank item, or END_PARAMETERS. Cards after any
  // of these are not read.
  while (w.optsin.read_item(item)) {
    const std::string word = rtrim(item.substr(0, std::min<size_t>(item.size(), 80)));
    if (word.empty()) break;
    // Only the first 14 characters, the length of the word itself, are compared, so trailing text
    // on the line does no harm.
    if (word.compare(0, 14, "END_PARAMETERS") == 0) {
      // The limit is stored as the sign of kout: 5 cells become kout = -5 while obscell keeps its
      // 5 columns. Doing this at the end card lets the limit card and the cell list card come in
      // either order.
      if (w.obslimit && w.kout > 0) w.kout = -w.kout;
      break;
    }
    if (word[0] == '!' || word[0] == '#') continue;
    // An unknown card is reported on the console and reading goes on with the next one.
    if (!TQRWAVE_CARDS(word)) console_line("Card in TQR-Wave options file not recognized: " + word);
  }
}

// ---------------------------------------------------------------- Version 1 forms

enum class Tag {
  // One value for each text in kTags, plus none for a line without a known tag.
  free, iprp, icur, ibre, irs, kout, inest, ibnd, iwet, ibf, iark, iarkr, akap, bf, ark, arkr,
  iwvb, nonln, igrav, irunu, imud, iwnd, isolv, ivoqa, iproc, iview, iroll, none
};

// The array size must equal the number of entries. A size left too large would add entries with a
// null text, which find_tag would then measure as a string.
const std::array<std::pair<const char*, Tag>, 27> kTags = {{
    {"!free", Tag::free},   {"!iprp", Tag::iprp},   {"!icur", Tag::icur},   {"!ibre", Tag::ibre},
    {"!irs", Tag::irs},     {"!kout", Tag::kout},   {"!inest", Tag::inest}, {"!ibnd", Tag::ibnd},
    {"!iwet", Tag::iwet},   {"!ibf", Tag::ibf},     {"!iark", Tag::iark},   {"!iarkr", Tag::iarkr},
    {"!akap", Tag::akap},   {"!bf", Tag::bf},       {"!ark", Tag::ark},     {"!arkr", Tag::arkr},
    {"!iwvb", Tag::iwvb},   {"!nonln", Tag::nonln}, {"!igrav", Tag::igrav}, {"!irunu", Tag::irunu},
    {"!imud", Tag::imud},   {"!iwnd", Tag::iwnd},   {"!isolv", Tag::isolv}, {"!ivoqa", Tag::ivoqa},
    {"!iproc", Tag::iproc}, {"!iview", Tag::iview}, {"!iroll", Tag::iroll},
}};

// Finds the leftmost known tag whose '!' lies in the first 75 characters. An unknown word after a
// '!' does not end the search; the next '!' is tried. Tags match as prefixes, so "!irunup" is
// found through "!irunu". In "0.3 !arkr" the text "!ark" matches first, is passed over because an
// 'r' follows, and "!arkr" is returned.
Tag find_tag(const std::string& line80) {
  for (size_t p = 0; p < 75 && p < line80.size(); ++p) {
    if (line80[p] != '!') continue;
    for (const auto& [text, tag] : kTags) {
      const size_t n = std::char_traits<char>::length(text);
      if (line80.compare(p, n, text) != 0) continue;
      // "!iark" and "!ark" are not the start of "!iarkr" and "!arkr".
      if ((tag == Tag::iark || tag == Tag::ark) && p + n < line80.size() && line80[p + n] == 'r')
        continue;
      return tag;
    }
  }
  return Tag::none;
}

// Reads options in any order, one per line, each identified by its tag and not by its position. An
// option whose tag is absent keeps the value it had, and a repeated tag overrides the earlier one.
void read_tagged() {
  WAVEMODEL_DEF& w = g_wm;
  TextInFile& f = w.optsin;
  DIAG_PRINT_MESSAGE("", "Waves: Reading Options File with Card Format Version 1");
  f.rewind();
  std::string line;
  while (f.read_line(line)) {
    const std::string l80 = line.substr(0, std::min<size_t>(line.size(), 80));
    const Tag tag = find_tag(l80);
    if (tag == Tag::none || tag == Tag::free) continue;
    // The value is parsed from the start of the line, ahead of the tag; the tag only tells which
    // field receives it.
    ListReader r{std::string_view(line)};
    auto geti = [&](int& v) {
      if (!r.integer(v)) wave_read_error(f, "Invalid option value");
    };
    auto getr = [&](float& v) {
      if (!r.real(v)) wave_read_error(f, "Invalid option value");
    };
    switch (tag) {
      case Tag::iprp: geti(w.iprp); break;
      case Tag::icur: geti(w.icur); break;
      case Tag::ibre: geti(w.ibk); break;
      case Tag::irs: geti(w.irs); break;
      case Tag::kout:
        // The sign of kout is kept but the number of pairs is its absolute value: -3 reads three
        // pairs and leaves kout at -3. A zero leaves an empty list that still counts as read.
        geti(w.kout);
        w.obscell.clear();
        if (w.kout != 0) {  // the pairs start on the next line
          TextListReader pairs(f);
          read_pairs(f, pairs, std::labs(w.kout), "!kout", w.obscell);
        }
        w.obscell_read = true;
        break;
      case Tag::inest: {
        geti(w.inest);
        // The pairs go through a local array because the nest cells are stored as two separate
        // lists. A count below 1 reads no pairs and empties both.
        Array2<int> cells;
        if (w.inest > 0) {
          TextListReader pairs(f);
          read_pairs(f, pairs, w.inest, "!inest", cells);
        }
        set_nest_from(cells, std::max(w.inest, 0));
        break;
      }
      case Tag::ibnd: geti(w.ibnd); break;
      case Tag::iwet: geti(w.iwet); break;
      case Tag::ibf: geti(w.ibf); break;
      case Tag::iark: geti(w.iark); break;
      case Tag::iarkr: geti(w.iarkr); break;
      case Tag::akap: getr(w.akap); break;
      case Tag::bf: getr(w.bf); break;
      case Tag::ark: getr(w.ark); break;
      case Tag::arkr: getr(w.arkr); break;
      case Tag::iwvb: geti(w.iwvbk); break;
      case Tag::nonln: geti(w.nonln); break;
      case Tag::igrav: geti(w.igrav); break;
      case Tag::irunu: geti(w.irunup); break;
      case Tag::imud: geti(w.imud); break;
      case Tag::iwnd: geti(w.iwnd); break;
      case Tag::isolv: geti(w.isolv); break;
      case Tag::ivoqa: geti(w.ivoqa); break;
      case Tag::iproc: geti(w.iproc); break;
      case Tag::iview: geti(w.iview); break;
      case Tag::iroll: geti(w.iroll); break;
      case Tag::free:
      case Tag::none: break;
    }
  }
}

// The 25 values of a headerless record in order; returns how many were read.
int read_25(ListReader& r, int* discard_iprp, int* discard_icur, int& ibk, int* irs, int& kout,
            int* ibnd) {
  // The first six targets are parameters, except that the caller chooses whether they are real
  // options or throwaways; everything from iwet on goes straight into g_wm. The order is 10
  // integers, 4 reals and 11 integers. A record with 12 readable values returns 12: akap and bf
  // are set, and the fields after ark keep what they had.
  WAVEMODEL_DEF& w = g_wm;
  int n = 0;
  // Sequential reads that stop at the first failure; the count says how far they went.
  int* ints1[] = {discard_iprp, discard_icur, &ibk, irs, &kout, ibnd, &w.iwet, &w.ibf, &w.iark,
                  &w.iarkr};
  for (int* p : ints1) {
    if (!r.integer(*p)) return n;
    ++n;
  }
  for (float* p : {&w.akap, &w.bf, &w.ark, &w.arkr}) {
    if (!r.real(*p)) return n;
    ++n;
  }
  for (int* p : {&w.iwvbk, &w.nonln, &w.igrav, &w.irunup, &w.imud, &w.iwnd, &w.isolv, &w.ivoqa,
                 &w.iproc, &w.iview, &w.iroll}) {
    if (!r.integer(*p)) return n;
    ++n;
  }
  return n;
}

}  // namespace

// Covers the same 25 fields as a headerless record, so it has to run before the options are read
// for absent options to have these values. The cell lists, inest, obslimit and gammabj78 are not
// touched here. Zero does not mean off throughout: going by the card words, iwet, imud and iwnd at
// 0 are all "ON".
void wave_option_defaults() {
  WAVEMODEL_DEF& w = g_wm;
  w.iprp = 1;
  w.icur = 0;
  w.ibk = 0;
  w.irs = 0;
  w.kout = 0;
  w.ibnd = 0;
  w.iwet = 0;
  w.ibf = 0;
  w.iark = 0;
  w.iarkr = 0;
  w.akap = 1.0f;
  w.bf = 0.0f;
  w.ark = 0.5f;
  w.arkr = 0.3f;
  w.iwvbk = 0;
  w.nonln = 0;
  w.igrav = 0;
  w.irunup = 0;
  w.imud = 0;
  w.iwnd = 0;
  w.isolv = 0;
  w.ivoqa = 0;
  w.iproc = 1;
  w.iview = 0;
  w.iroll = 0;
}

// Handles one card and returns whether its name is known. The argument only selects the branch;
// the value is read from g_wm.optsin after stepping back a line, so the card must be the line read
// last from that file. An unknown name returns false with neither the options nor the file
// position changed.
bool TQRWAVE_CARDS(const std::string& cardname) {
  WAVEMODEL_DEF& w = g_wm;
  const std::string card = rtrim(cardname);
  static const ChoiceList kOnOff = {{"OFF", 0}, {"ON", 1}};
  static const ChoiceList kRefl = {{"OFF", 0}, {"CONSTANT", 1}, {"VARIABLE", 2}};
  if (card == "WV_PROPAGATION_TYPE") {
    w.iprp = read_choice(card, {{"WIND_AND_SPECTRA", 0}, {"SPECTRA_ONLY", 1}, {"FAST-MODE", -1},
                                {"FAST-MODE_SPECTRA_ONLY", -2}});
  } else if (card == "WV_PLANE_DEFINITION") {
    w.iview = read_choice(card, {{"HALF-PLANE", 0}, {"FULL-PLANE", 1},
                                 {"FULL-PLANE_WITH_REVERSE_SPECTRA", 2}});
  } else if (card == "WV_MATRIX_SOLVER") {
    w.isolv = read_choice(card, {{"GAUSS-SEIDEL", 0}, {"ADI", 1}});
  } else if (card == "WV_CURRENT_TYPE") {
    w.icur = read_choice(card, {{"OFF", 0}, {"MULTIPLE", 1}, {"SINGLE", 2}});
  } else if (card == "WV_BOUNDARY_NESTING") {
    w.ibnd = read_choice(card, {{"OFF", 0}, {"AVERAGE_SPECTRA", 1}, {"INVERSE_DISTANCE", 2}});
  } else if (card == "WV_BOTTOM_FRICTION") {
    w.ibf = read_choice(card, {{"OFF", 0},
                               {"CONSTANT_DARCY_WEISBACH", 1},
                               {"VARIABLE_DARCY_WEISBACH", 2},
                               {"CONSTANT_MANNINGS", 3},
                               {"VARIABLE_MANNINGS", 4}});
  } else if (card == "WV_FWD_REFLECTION") {
    w.iark = read_choice(card, kRefl);
  } else if (card == "WV_BWD_REFLECTION") {
    w.iarkr = read_choice(card, kRefl);
  } else if (card == "WV_WETTING_DRYING") {
    // The codes run against the usual sense: ON is 0 and OFF is 1. Negative values also stand for
    // wetting and drying, with the sea and swell files added.
    w.iwet = read_choice(card, {{"ON", 0}, {"OFF", 1}, {"ON_WITH_SEA-SWELL_FILES", -1}});
  } else if (card == "WV_DIFFRACTION_INTENSITY") {
    w.akap = read_number<float>(card);
  } else if (card == "WV_NUM_THREADS") {
    w.iproc = read_number<int>(card);
  } else if (card == "WV_NESTING_CELLS") {
    // Read into a local array first, then split by set_nest_from, which also replaces the list of
    // an earlier nesting card.
    Array2<int> cells;
    read_cell_list_card(card, w.inest, cells);
    set_nest_from(cells, w.inest);
  } else if (card == "WV_OBSERVATION_CELLS") {
    read_cell_list_card(card, w.kout, w.obscell);
    w.obscell_read = true;
  } else if (card == "WV_LIMIT_OBSERVATION_OUTPUT") {
    // Only remembered here; read_version2 turns it into the sign of kout once the cards are
    // finished.
    w.obslimit = read_choice(card, kOnOff) == 1;
  } else if (card == "WV_BOTTOM_FRICTION_COEFF") {
    w.bf = read_number<float>(card);
  } else if (card == "WV_FWD_REFLECTION_COEFF") {
    w.ark = read_number<float>(card);
  } else if (card == "WV_BWD_REFLECTION_COEFF") {
    w.arkr = read_number<float>(card);
  } else if (card == "WV_BREAKING_FORMULA") {
    w.iwvbk = read_choice(card, {{"EXT_GODA", 0},
                                 {"EXT_MICHE", 1},
                                 {"BATTJES_JANSSEN_78", 2},
                                 {"CHAWLA_KIRBY", 3},
                                 {"BATTJES_JANSSEN_07", 4},
                                 {"MICHE_ORIGINAL", 5},
                                 {"LIFTING_BREAKING", 6}});
  } else if (card == "WV_SET_GAMMA_BJ78") {
    const float g = read_number<float>(card);
    // Both ends are excluded: 0 and 1 stop the run. Values such as 0.9 or 0.3 only bring a warning
    // and are stored.
    if (g <= 0.0f || g >= 1.0f)
      DIAG_PRINT_ERROR("WV_SET_GAMMA_BJ78 - Invalid value",
                       "  Options file: " + w.optsin.name() + ", line " +
                           fmt::I0(w.optsin.line_number()));
    if (g < 0.4f || g > 0.8f)
      DIAG_PRINT_WARNING("WV_SET_GAMMA_BJ78 - Outside normal range of 0.4 <= [value] <= 0.8");
    w.gammabj78 = g;
  } else if (card == "WV_ROLLER_EFFECT") {
    w.iroll = read_choice(card, {{"OFF", 0},
                                 {"25_PERCENT", 1},
                                 {"50_PERCENT", 2},
                                 {"75_PERCENT", 3},
                                 {"100_PERCENT", 4}});
  } else if (card == "WV_ENABLE_INFRAGRAVITY") {
    w.igrav = read_choice(card, kOnOff);
  } else if (card == "WV_ENABLE_MUDDY_BED") {
    // Reversed like iwet: ON is 0 and OFF is 1. The wind card below follows the same pattern, with
    // 2 for its limited form.
    w.imud = read_choice(card, {{"OFF", 1}, {"ON", 0}});
  } else if (card == "WV_ENABLE_NONLINEAR_WAVES") {
    w.nonln = read_choice(card, kOnOff);
  } else if (card == "WV_ENABLE_RUNUP") {
    w.irunup = read_choice(card, {{"OFF", 0}, {"REL_TO_ABS_DATUM", 1}, {"RED_TO_UPDATED_MWL", 2}});
  } else if (card == "WV_ENABLE_WIND") {
    w.iwnd = read_choice(card, {{"OFF", 1}, {"ON", 0}, {"ON-LIMIT_WAVE_INFLATION", 2}});
  } else if (card == "WV_BREAKING_OUTPUT") {
    w.ibk = read_choice(card, {{"OFF", 0}, {"BREAKING_INDICES", 1}, {"DISSIPATION_VALUES", 2}});
  } else if (card == "WV_RAD_STRESS_OUTPUT") {
    w.irs = read_choice(card, {{"OFF", 0}, {"RAD_STRESS_FILE", 1}, {"STRESS_SETUP_FILES", 2}});
  } else if (card == "WV_OUTPUT_VOQA") {
    w.ivoqa = read_choice(card, kOnOff);
  } else if (card == "HORIZONTAL_PROJECTION_BEGIN") {
    // The block is stepped over whole and counts as a recognized card, though none of its content
    // is used.
    skip_projection_block("HORIZONTAL_PROJECTION_END");
  } else if (card == "VERTICAL_PROJECTION_BEGIN") {
    skip_projection_block("VERTICAL_PROJECTION_END");
  } else {
    return false;
  }
  return true;
}

void wave_read_options() {
  WAVEMODEL_DEF& w = g_wm;
  TextInFile& f = w.optsin;
  std::string line;
  std::string word;
  int version = 0;
  bool ok = f.read_line(line);
  if (ok) {
    ListReader r{std::string_view(line.substr(0, std::min<size_t>(line.size(), 150)))};
    // This test suits all the forms: a header gives its name and version, while a bare record
    // starting "1 0" gives the word "1" and the integer 0. A line with fewer than two such items
    // stops the run.
    ok = r.text(word, 0) && r.integer(version);
  }
  if (!ok)
    DIAG_PRINT_ERROR("Error reading the wave options file: " + f.name(),
                     "  Line 1 must hold a name and the card format version (or the option "
                     "values)");
  if (word == "TQR_WAVE_STD") {
    // Any version other than 2 is taken as the tagged form.
    if (version == 2) {
      w.optsform = 2;
      read_version2();
    } else {
      w.optsform = 1;
      read_tagged();
    }
    return;
  }
  // Headerless: the options of the first record, as far as they read.
  w.optsform = 0;
  // Parsing starts again at the first character, since the first two values were used up above as
  // name and version. The count returned is not needed: a short record simply leaves the later
  // options as they were.
  ListReader r{std::string_view(line)};
  read_25(r, &w.iprp, &w.icur, w.ibk, &w.irs, w.kout, &w.ibnd);
}

// Applies the optional std.dat over the options, then brings out-of-range values back to their
// limits. The limits come last so that they also cover values from std.dat.
void wave_std_dat_and_resets() {
  WAVEMODEL_DEF& w = g_wm;
  int ibkmin = 0;
  if (file_exists("std.dat")) {
    TextInFile f;
    std::string line;
    if (!f.open("std.dat") || !f.read_line(line))
      DIAG_PRINT_ERROR("Error reading file: std.dat", "  The file is empty");
    ListReader r{std::string_view(line.substr(0, std::min<size_t>(line.size(), 150)))};
    // Throwaway targets: iprp, icur, irs and ibnd of the options file survive std.dat. Its third
    // value does not replace ibk but becomes a lower bound for it, and its kout waits for the
    // checks below. The remaining values overwrite g_wm as far as they read.
    int d1 = 0, d2 = 0, d4 = 0, d6 = 0, kout = w.kout, bound = 0;
    const int n = read_25(r, &d1, &d2, bound, &d4, kout, &d6);
    // Three values read means that the third, the bound, is valid; otherwise the bound stays 0.
    if (n >= 3) ibkmin = bound;
    // kout is taken over only from a complete record. With a header form the list already exists,
    // so a kout of -4 against 3 listed cells stops the run, while a smaller number passes. In the
    // headerless form no comparison is made, as its list is read by count in
    // wave_option_cell_lists.
    if (n == 25) {
      // The later steps take the observation list of |kout| cells as read with the options.
      if (w.optsform != 0 && std::abs(kout) > w.obscell.extent(2))
        DIAG_PRINT_ERROR("std.dat gives " + fmt::I0(std::abs(kout)) +
                             " observation cells, the options file lists " +
                             fmt::I0(w.obscell.extent(2)),
                         "  File: std.dat, line 1");
      w.kout = kout;
    }
    f.close();
  }
  const bool coupled = g_run.couplingmode == 3;
  // With coupling mode 3 the message goes to the diagnostic file as well as the console.
  auto reset_line = [&](const std::string& text) {
    console_line(text);
    if (coupled) diag_file().write_line(" " + text);
  };
  // Raises ibk but never lowers it: 0 with a bound of 1 becomes 1, while 2 stays 2.
  if (w.ibk < ibkmin) {
    console_line("*** Reset dissipation index to" + fmt::list_int(ibkmin) + " ***");
    w.ibk = ibkmin;
  }
  // This and the limits below act on the upper side only; negative values pass unchanged.
  if (w.akap > 4.0f) {
    reset_line("*** diffraction coef akap > 4, reset to 4 ***");
    w.akap = 4.0f;
  }
  if (w.bf > 1.0f) {
    reset_line("*** bed friction index bf > 1, reset to 1 ***");
    w.bf = 1.0f;
  }
  // Without bottom friction the coefficient has no effect, whatever the files gave. As this
  // follows the limit, bf = 2 with ibf = 0 still prints the reset message before ending at 0.
  if (w.ibf == 0) w.bf = 0.0f;
  if (w.ark > 1.0f) {
    reset_line("*** norm reflect index ark > 1, reset to 1 ***");
    w.ark = 1.0f;
  }
  if (w.arkr > 1.0f) {
    reset_line("*** sea reflect index arkr > 1, reset to 1 ***");
    w.arkr = 1.0f;
  }
  // A steering run forces ivoqa to 0 over both the options file and std.dat.
  if (steering_run_name(w.simfile)) w.ivoqa = 0;
}

void wave_option_cell_lists() {
  WAVEMODEL_DEF& w = g_wm;
  if (w.optsform != 0) return;
  TextInFile& f = w.optsin;
  read_pair_records(f, std::labs(w.kout), "Observation cells", w.obscell);
  w.obscell_read = true;
  {
    TextListReader r(f);
    int inest = 0;
    // A count that is simply absent means no nest output, so inest becomes 0; one that is present
    // but unreadable stops the run. On the early return nest_read is not set.
    if (!r.integer(inest)) {
      if (r.failed()) wave_read_error(f, "Invalid count of nest cells");
      w.inest = 0;
      return;
    }
    w.inest = inest;
  }
  Array2<int> cells;
  read_pair_records(f, w.inest, "Nest cells", cells);
  set_nest_from(cells, std::max(w.inest, 0));
}

// Needs the cell lists and the grid size ni0 by nj0 to be known. Indices are 1-based with both
// borders allowed, and the first cell outside stops the run. The loops follow the lengths of the
// lists themselves, not kout or inest.
void wave_check_output_cells() {
  const WAVEMODEL_DEF& w = g_wm;
  auto check = [&](const char* what, long k, int i, int j) {
    if (i >= 1 && i <= w.ni0 && j >= 1 && j <= w.nj0) return;
    DIAG_PRINT_ERROR(std::string(what) + " " + fmt::I0(k) + " outside the wave grid: i = " +
                         fmt::I0(i) + ", j = " + fmt::I0(j),
                     "  Options file: " + w.optsin.name(),
                     "  The grid has " + fmt::I0(w.ni0) + " x " + fmt::I0(w.nj0) + " cells");
  };
  for (long k = 1; k <= w.obscell.extent(2); ++k)
    check("Observation cell", k, w.obscell(1, k), w.obscell(2, k));
  for (long k = 1; k <= w.nesti.size(); ++k) check("Nest output cell", k, w.nesti(k), w.nestj(k));
}

std::vector<std::string> wave_options_report() {
  const WAVEMODEL_DEF& w = g_wm;
  using fmt::F;
  using fmt::I;
  // Three digits and five blanks make a column of 8 characters, the same width as a 7-character
  // real plus its blank further down.
  auto i3 = [](int v) { return I(v, 3) + "     "; };
  std::vector<std::string> lines;
  lines.push_back(" iprp    icur    ibk     irs    kout     ibnd     iwet    ibf     iark    iarkr");
  // kout gets five digits without shifting what follows: 3 + 3 for irs and 5 + 5 for kout make 16
  // characters, just as two ordinary columns do.
  lines.push_back(i3(w.iprp) + i3(w.icur) + i3(w.ibk) + I(w.irs, 3) + "   " + I(w.kout, 5) +
                  "     " + i3(w.ibnd) + i3(w.iwet) + i3(w.ibf) + i3(w.iark) + i3(w.iarkr));
  lines.push_back("");
  lines.push_back(
      " akap    bf      ark     arkr   iwvbk    nonln    igrav   irunup  imud    iwnd ");
  lines.push_back(F(w.akap, 7, 4) + " " + F(w.bf, 7, 4) + " " + F(w.ark, 7, 4) + " " +
                  F(w.arkr, 7, 4) + " " + i3(w.iwvbk) + i3(w.nonln) + i3(w.igrav) +
                  i3(w.irunup) + i3(w.imud) + i3(w.iwnd));
  lines.push_back("");
  lines.push_back(" isolv   ivoqa   iproc   iview   iroll");
  lines.push_back(i3(w.isolv) + i3(w.ivoqa) + i3(w.iproc) + i3(w.iview) + i3(w.iroll));
  lines.push_back("");
  // A value of -1 or less means that no gamma was given; the card accepts only values between 0
  // and 1, so one set there is printed.
  if (w.gammabj78 > -1.0f)
    lines.push_back(" User defined gamma value for Battjes-Janssen 1978: " + F(w.gammabj78, 6, 2));
  lines.push_back(" ");
  return lines;
}

}  // namespace tqr
