// Dredging cards: the module defaults, the top-level cards and the operation, dredge and
// placement blocks, which fill the operation records while the card file is read.
#include <cmath>
#include <cstdio>
#include <fstream>

#include "dredge/dredge.h"
#include "dredge/dredge_private.h"
#include "utilities/block_cards.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/units.h"

namespace tqr {

// Fills the one shared dredging state from card unit 77. DREDGE_CARDS adds an operation and hands
// over to the operation block, which in turn calls the source and placement readers. These work on
// the latest operation and share the read position, so each caller goes on where the inner reader
// stopped. The rate, the update interval and the start cells stay as read until DREDGE_INIT
// converts them. Log lines wait in the same state until set-up opens the log.
DREDGE_DEF g_dredge;

namespace dredgelog {

// Until open() has run, text is only collected in memory, because set-up must first check that the
// log's name does not lead to an input file. Afterwards each call appends to the file and closes
// it again.
void line(const std::string& text) {
  if (!g_dredge.logopened) {
    g_dredge.logkept += text + '\n';
    return;
  }
  std::ofstream f(g_dredge.dredgediagfile, std::ios::app);
  if (!f) DIAG_PRINT_ERROR("Cannot write the dredging log", "  File: " + g_dredge.dredgediagfile);
  f << text << '\n';
}

// Truncates an earlier log and writes the kept lines first, so the card messages precede those of
// the set-up. The flag is set last and switches line() over to appending.
void open() {
  std::ofstream f(g_dredge.dredgediagfile, std::ios::trunc);
  if (!f) DIAG_PRINT_ERROR("Cannot write the dredging log", "  File: " + g_dredge.dredgediagfile);
  f << g_dredge.logkept;
  g_dredge.logkept.clear();
  g_dredge.logopened = true;
}

}  // namespace dredgelog

namespace {

// Comment lines and the END card count towards this limit, blank lines do not. A nested block
// costs its caller one line, however many lines it holds itself.
constexpr int kBlockLines = 20;  // lines a block reader handles at most
constexpr float kMostDepth = 1.0e5f;     // m: deeper than any sea, as the grid's depths
constexpr float kMostMinutes = 6.0e7f;   // update interval: 1000000 hrs
constexpr float kMostHours = 1.0e6f;     // trigger period times

// Next line of a block: its card name cut to `width` with trailing blanks removed. Comment
// lines are returned too (they count among the block's lines); blank lines are passed over.
// False at the end of the file.
bool block_line(std::string& name, size_t width) {
  CardFile& f = card_unit(77);
  std::string raw;
  while (f.read_card_name(raw)) {
    name = rtrim(raw.substr(0, std::min(raw.size(), width)));
    if (!name.empty()) return true;
  }
  return false;
}

// Needs a name that is not empty, which block_line guarantees whenever it returns true.
bool is_comment(const std::string& name) { return name[0] == '!' || name[0] == '#'; }

float scalar(const char* defunits, const char* modunits) {
  float v = 0.0f;
  int status = 0;
  CARD_SCALAR(77, defunits, modunits, v, status);
  return v;
}

// A depth or thickness card in metres, at most 100000 m in size; `negative` allows values above
// the datum.
float depth_card(bool negative) {
  const float v = scalar("m", "m");
  // The upper limit holds in both cases; only the lower one moves, from 0 to -100000. A NaN fails
  // the comparisons and so does not pass the check.
  card_value_check(v <= kMostDepth && (negative ? v >= -kMostDepth : v >= 0.0f),
                   negative ? "at most 100000 m in size" : "from 0 to 100000 m");
  return v;
}

// The method word of the card just read (quotes removed; one item), kept in `methodword`.
std::string method_word() {
  const std::vector<std::string> w = blockcards::card_words();
  if (w.size() < 2) card_value_error(reread_card_line(), "  Missing Card Value");
  g_dredge.methodword = w[1];
  return rtrim(g_dredge.methodword);
}

// Searching backwards from position 0 can match only at the start of the string, so this is a
// prefix test.
bool begins(const std::string& s, const char* head) { return s.rfind(head, 0) == 0; }

[[noreturn]] void trigger_error() {
  DIAG_PRINT_ERROR(" Incorrect Card entered for Trigger method: " + rtrim(g_dredge.methodword),
                   card_place("TRIGGER"));
}

// TRIGGER_TIME_PERIODS n t1 t2 ... [units]: the periods in hours.
void read_periods(DREDGE_OPERATIONS_TYPE& op) {
  const std::string card = "TRIGGER_TIME_PERIODS";
  // A separate flag is needed because a card with a count of 0 leaves nperiods at 0, as if no card
  // had been read.
  if (op.periods_read)
    DIAG_PRINT_ERROR(card + " is given twice in one dredge operation", card_place(card));
  const std::vector<std::string> w = blockcards::card_words();
  const std::string line = reread_card_line();
  long n = 0;
  if (w.size() < 2 || !parse_int(w[1], n)) card_value_error(line, "  Invalid Card Value");
  if (n < 0) n = 0;
  // The count alone is compared first, so that a huge n ends the test before 2 + 2 * n is formed.
  // Two periods need at least 6 words: the card name, the count and four times.
  if (n > static_cast<long>(w.size()) || static_cast<long>(w.size()) < 2 + 2 * n)
    DIAG_PRINT_ERROR(card + " gives fewer than " + fmt::I0(n) + " pairs of start and end times",
                     card_place(card));
  std::vector<float> t(static_cast<size_t>(2 * n));
  for (size_t k = 0; k < t.size(); ++k) {
    double v = 0.0;
    if (!parse_real(w[2 + k], v)) card_value_error(line, "  Invalid Card Value");
    card_value_check(std::fabs(v) <= kMostHours, "times of at most 1000000 hrs in size");
    t[k] = static_cast<float>(v);
  }
  std::string units = "hr";
  const size_t u = static_cast<size_t>(2 + 2 * n);
  // The units word is optional and follows the last time, at w[6] for two periods. A word starting
  // with ! or # there is a trailing comment, and hours remain the unit.
  if (u < w.size() && !w[u].empty() && w[u][0] != '!' && w[u][0] != '#') units = w[u];
  float factor = 1.0f, offset = 0.0f;
  {
    UnitErrorPlace where(card_place(card));
    UNITCONV_VAR(units, "hr", factor, offset);
  }
  // A period that ends before it starts never holds the model time.
  for (long k = 0; k < n; ++k)
    card_value_check(t[static_cast<size_t>(2 * k + 1)] >= t[static_cast<size_t>(2 * k)],
                     "pairs of start and end times, each period ending at or after its start");
  // The record is filled only after all times and the units have been read.
  op.nperiods = static_cast<int>(n);
  op.tpstart.assign(static_cast<size_t>(n), 0.0f);
  op.tpend.assign(static_cast<size_t>(n), 0.0f);
  // Starts and ends alternate in t, so period k takes t[2k] and t[2k + 1]. With a factor of 1/60
  // and no offset, a start of 120 becomes 2 hours.
  for (long k = 0; k < n; ++k) {
    op.tpstart[static_cast<size_t>(k)] = t[static_cast<size_t>(2 * k)] * factor + offset;
    op.tpend[static_cast<size_t>(k)] = t[static_cast<size_t>(2 * k + 1)] * factor + offset;
  }
  op.periods_read = true;
  op.trigmethod = 4;
}

}  // namespace

// Drops all operations and counters, so it has to run before the first dredging card is read.
void DREDGE_DEFAULT() {
  g_dredge = DREDGE_DEF{};  // the log's kept lines with it
}

void DREDGE_CARDS(const std::string& card_in, bool& found) {
  const std::string card = rtrim(card_in);
  found = true;
  int status = 0;
  if (card == "DREDGE_UPDATE_INTERVAL") {
    g_dredge.dredgeint = scalar("min", "min");
    card_value_check(g_dredge.dredgeint > 0.0f && g_dredge.dredgeint <= kMostMinutes,
                     "above 0 and at most 60000000 min (1000000 hrs)");
  } else if (card == "OUTPUT_DREDGE_DIAGNOSTICS") {
    CARD_BOOLEAN(77, g_dredge.dredgediag, status);
  } else if (card == "DREDGE_OPERATION_BEGIN") {
    // The count goes up first: the increment routine sizes the list from it, and the block readers
    // use it to find the current record.
    ++g_dredge.ndredgeop;
    g_dredge.dredgeon = true;
    DREDGE_OPERATION_INCREMENT();
    DREDGE_OP_BLOCK();
  } else {
    // Tells the caller that the card is not one of this module's.
    found = false;
  }
}

// Earlier operations keep their values and a default record is appended. Resizing may move the
// records, so references to them must be taken afterwards. The area counter restarts because
// placement areas are numbered within each operation.
void DREDGE_OPERATION_INCREMENT() {
  g_dredge.ops.resize(static_cast<size_t>(g_dredge.ndredgeop));
  g_dredge.ipa = 0;
  if (g_dredge.dredgediag)
    dredgelog::line("Number of Dredge Operations = " + fmt::I0(g_dredge.ndredgeop));
}

// Expects npa to be raised already. Areas read before keep their entries; the new one gets method
// 1, start cell 1 and -999 for the limits and the percentage, which set-up tests for.
void PLACEMENT_AREA_INCREMENT() {
  DREDGE_OPERATIONS_TYPE& op = g_dredge.op(g_dredge.ndredgeop);
  const size_t n = static_cast<size_t>(op.npa);
  op.pafile.resize(n);
  op.papath.resize(n);
  op.pamethod.resize(n, 1);
  op.pastartcell.resize(n, 1);
  op.pastartcellplace.resize(n);
  op.pathick.resize(n, -999.0f);
  op.padepth.resize(n, -999.0f);
  op.pctpa.resize(n, -999.0f);
}

void DREDGE_OP_BLOCK() {
  DREDGE_OPERATIONS_TYPE& op = g_dredge.op(g_dredge.ndredgeop);
  std::string c;
  int status = 0;
  for (int l = 0; l < kBlockLines; ++l) {
    if (!block_line(c, 37)) return;
    if (is_comment(c)) continue;
    if (c == "NAME") {
      const std::vector<std::string> w = blockcards::card_words();
      if (w.size() < 2) card_value_error(reread_card_line(), "  Missing Card Value");
      op.name = w[1];
    } else if (c == "DREDGE_BEGIN") {
      DREDGE_SOURCE_BLOCK();
    } else if (c == "PLACEMENT_BEGIN") {
      PLACEMENT_BLOCK();
    } else if (c == "OUTPUT_DREDGE_DIAGNOSTICS") {
      // Switches the diagnostics for the whole module, not just for this operation.
      CARD_BOOLEAN(77, g_dredge.dredgediag, status);
    } else if (c == "DREDGE_OPERATION_END") {
      return;
    } else {
      console_line(c + " not recognized");
    }
  }
}

void DREDGE_SOURCE_BLOCK() {
  DREDGE_OPERATIONS_TYPE& op = g_dredge.op(g_dredge.ndredgeop);
  std::string c;
  for (int l = 0; l < kBlockLines; ++l) {
    if (!block_line(c, 37)) return;
    if (is_comment(c)) continue;
    if (c == "DEPTH_DATASET") {
      CARD_DATASET(77, g_run.mpfile, g_run.flowpath, op.srcfile, op.srcpath, 1);
    } else if (c == "START_METHOD") {
      const std::string w = method_word();
      if (w == "SHALLOW") op.startmethod = 1;
      else if (w == "CELL" || w == "SPECIFIED CELL") op.startmethod = 2;
      else DIAG_PRINT_ERROR(" Incorrect value entered for Start method " + w, card_place(c));
    } else if (c == "START_CELL") {
      op.startcell = blockcards::card_int();
      card_value_check(op.startcell >= 1, "an element id (1 or more)");
      // Kept because set-up, which finds out whether the cell is active, can then still name the
      // card line in its error.
      op.startcellplace = card_place(c);
    } else if (c == "DREDGE_RATE") {
      // Set-up divides by 86400, so 86400 m^3/day becomes 1 m^3/s. A rate of 0 is accepted here
      // and leads to a warning there.
      op.rate = scalar("m^3/day", "m^3/day");
      card_value_check(op.rate >= 0.0f, "0 or more");
    } else if (c == "TRIGGER_METHOD") {
      // Only stores the word for the trigger cards to check; the method itself is set by the card
      // that gives the trigger value. START_METHOD and DISTRIBUTION overwrite the same word, so
      // they must not stand between this card and its trigger values.
      method_word();
    } else if (c == "TRIGGER_DEPTH") {
      // The percent method takes a depth as well. Each trigger card sets trigmethod, so
      // TRIGGER_PERCENT has to follow TRIGGER_DEPTH for method 3 to remain.
      if (!begins(g_dredge.methodword, "DEPTH") && !begins(g_dredge.methodword, "PERCENT"))
        trigger_error();
      op.trigdepth = depth_card(true);
      op.trigmethod = 1;
    } else if (c == "TRIGGER_VOLUME") {
      if (!begins(g_dredge.methodword, "VOLUME")) trigger_error();
      op.trigvol = scalar("m^3", "m^3");
      op.trigmethod = 2;
    } else if (c == "TRIGGER_PERCENT") {
      if (!begins(g_dredge.methodword, "PERCENT")) trigger_error();
      op.trigpct = blockcards::card_real();
      card_value_check(op.trigpct >= 0.0f && op.trigpct <= 100.0f, "a percentage from 0 to 100");
      op.trigmethod = 3;
    } else if (c == "TRIGGER_TIME_PERIODS") {
      if (!begins(g_dredge.methodword, "TIME_PERIODS")) trigger_error();
      read_periods(op);
    } else if (c == "DISTRIBUTION") {
      const std::string w = method_word();
      if (w == "SEQUENTIAL") op.distmethod = 1;
      else if (w == "PERCENT") op.distmethod = 2;
      else DIAG_PRINT_ERROR(" DISTRIBUTION CARD INPUT NOT RECOGNIZED", card_place(c));
    } else if (c == "DREDGE_END") {
      return;
    } else {
      DIAG_PRINT_WARNING(" " + c + " not recognized");
    }
  }
}

void PLACEMENT_BLOCK() {
  DREDGE_OPERATIONS_TYPE& op = g_dredge.op(g_dredge.ndredgeop);
  std::string c;
  if (!block_line(c, 32)) return;
  if (begins(c, "PLACEMENT_END")) return;
  // The first line was read only to see whether the block is empty, in which case no area is
  // added. It is put back so that the loop below handles it as a card.
  card_unit(77).backspace();
  const int before = g_dredge.ipa;
  ++g_dredge.ipa;
  // Must precede the increment routine, which sizes the per-area lists from npa.
  op.npa = g_dredge.ipa;
  PLACEMENT_AREA_INCREMENT();
  if (g_dredge.dredgediag) {
    dredgelog::line("IN placement block num areas = " + fmt::I0(before));
    dredgelog::line("and updated to num areas = " + fmt::I0(g_dredge.ipa));
    dredgelog::line("num areas set to: " + fmt::I0(op.npa));
  }
  const size_t k = static_cast<size_t>(op.npa - 1);
  for (int l = 0; l < kBlockLines; ++l) {
    if (!block_line(c, 32)) return;
    if (is_comment(c)) continue;
    if (c == "AREA" || c == "AREA_DATASET") {
      CARD_DATASET(77, g_run.mpfile, g_run.flowpath, op.pafile[k], op.papath[k], 1);
    } else if (c == "PLACEMENT_METHOD" || c == "START_METHOD") {
      const std::string w = method_word();
      if (w == "UNIFORM") op.pamethod[k] = 1;
      else if (w == "CELL" || w == "SPECIFIED CELL") op.pamethod[k] = 2;
      else DIAG_PRINT_ERROR("PLACEMENT_METHOD CARD INPUT NOT RECOGNIZED", card_place(c));
    } else if (c == "START_CELL") {
      op.pastartcell[k] = blockcards::card_int();
      card_value_check(op.pastartcell[k] >= 1, "an element id (1 or more)");
      op.pastartcellplace[k] = card_place(c);
    } else if (c == "DISTRIBUTION_PERCENTAGE") {
      // Stored without a check, as the other areas may still follow. Set-up requires the values to
      // sum to 100 within 0.01 when the operation distributes by percent.
      op.pctpa[k] = blockcards::card_real();
    } else if (c == "THICKNESS_LIMIT") {
      op.pathick[k] = depth_card(false);
    } else if (c == "DEPTH_LIMIT") {
      // Set-up combines both limits and keeps the shallower depth. For a bed at -10 m, a thickness
      // of 2 m gives 10 - 2 = 8 m, which wins over a depth limit of 9 m.
      op.padepth[k] = depth_card(true);
    } else if (c == "PLACEMENT_END") {
      return;
    } else {
      // An unknown card is reported and skipped; reading goes on with the next line.
      console_line(c + " not recognized");
    }
  }
}

}  // namespace tqr
