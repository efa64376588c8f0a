// Dredging in real runs of the program on a 4 x 4 grid of 100 m cells: the start-up summary,
// the diagnostics files, the set-up values and the errors that stop the run.
#include <cmath>
#include <sstream>

#include "dredge/dredge.h"
#include "support/test_support.h"

namespace {

// A text dataset over the 16 full-grid cells.
std::string dataset(const std::vector<float>& v) {
  // The header states 16 values, so v has to hold exactly 16, one per line in cell order starting
  // with cell 1.
  std::ostringstream s;
  s << "16 1 area\n";
  for (float x : v) s << x << "\n";
  return s.str();
}

// Dataset with 1 on the listed full-grid cells.
std::vector<float> cells(std::initializer_list<int> ids) {
  // Ids count from 1 while the vector counts from 0, so id 13 sets v[12]. An id outside 1 to 16
  // would write out of bounds; a repeated id changes nothing.
  std::vector<float> v(16, 0.0f);
  for (int c : ids) v[static_cast<size_t>(c - 1)] = 1.0f;
  return v;
}

// The constructor does the whole run: it writes the inputs, starts the program and reads back its
// output, so a test only inspects the finished object. The folder is a member, which lets tests
// open further result files in it afterwards.
struct CaseRun {
  tqrtest::TempDir dir;
  tqrtest::RunResult r;
  std::string diag, log;
  CaseRun(const std::string& cards, float depth,
          const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [name, text] : files) dir.write(name, text);
    // The cards under test follow a fixed block of lines, and some expected error messages quote
    // card line numbers. Adding or removing a line in this block shifts those numbers.
    dir.write("case.tqcards", "GRID_FILE \"case_grid.cart\"\n" + tqrtest::run_cards("0.05") +
                                  cards + "END_PARAMETERS\n");
    dir.write("case_grid.cart", tqrtest::cart_grid_text(4, 4, 100.0f, depth));
    r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
    diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
    // The module's log exists only in runs with the diagnostics switch on. In other runs log stays
    // empty, and the run's outcome is still available in r.
    if (std::filesystem::exists(dir.path() / "dredge_module_diagnostics.txt"))
      log = tqrtest::read_file(dir.path() / "dredge_module_diagnostics.txt");
  }
};

std::string golden(const std::string& name) {
  return tqrtest::read_file(std::string(TQR_SOURCE_DIR) + "/tests/dredge/golden/" + name);
}

// The summary block: from " Dredge Module Setup" to the note line, both included.
std::string summary_of(const std::string& text, size_t from = 0) {
  // Without the heading the result is empty, so a comparison with the golden text fails instead of
  // reading from a bad position. The length e - b + 1 keeps the line break that ends the note.
  const size_t b = text.find(" Dredge Module Setup", from);
  if (b == std::string::npos) return "";
  const size_t e = text.find('\n', text.find("   Note: Most values", b));
  return text.substr(b, e - b + 1);
}

// Both arguments are pasted in as whole lines, so each has to end with a line break. Otherwise the
// next card would join the last one.
std::string op(const std::string& source, const std::string& placements) {
  return "DREDGE_OPERATION_BEGIN\n  NAME op\n  DREDGE_BEGIN\n" + source + "  DREDGE_END\n" +
         placements + "DREDGE_OPERATION_END\n";
}

std::string area(const std::string& file, const std::string& extra = "") {
  return "  PLACEMENT_BEGIN\n    AREA \"" + file + "\" \"none\"\n" + extra + "  PLACEMENT_END\n";
}

}  // namespace

// Runs the same two operations with the diagnostics switch on and then off. The first summary is
// compared with the golden text, the second with that text less the lines naming the diagnostics
// files.
TEST(DredgeRuns, SummaryAndDiagnosticsFiles) {
  CaseRun c(golden("two_operations.tqcards.part"), 2.0f,
            {{"src.txt", dataset({0, 2.5f, 0, 3.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
             {"pa1.txt", dataset(cells({13, 14, 15, 16}))},
             {"pa2.txt", dataset(cells({9, 10}))}});
  // A fatal check: after a failed run the comparisons below would only add misleading failures.
  ASSERT_EQ(c.r.status, 0) << c.r.out;
  const std::string expected = golden("summary_two_operations.txt");
  EXPECT_EQ(summary_of(c.r.out), expected);
  EXPECT_EQ(summary_of(c.diag), expected);
  // Comparing the first block found would not notice a second one further down, so the note line
  // is counted as well.
  EXPECT_EQ(tqrtest::count_of(c.r.out, "Note: Most values converted"), 1u);
  for (int n : {1, 2})
    EXPECT_NE(c.r.out.find("Writing data into file: DredgeDetailsOpNum_" + std::to_string(n) +
                           ".csv"),
              std::string::npos);
  const std::string head =
      "Time, Dredged Vol., Placed Vol., Excess Vol., Tot. Dredge Vol., Total Placed Vol., "
      "Total Excess Vol., Dredge Vol. Remaining, Vol. in Source Area";
  const auto s1 = tqrtest::read_lines(c.dir.path() / "DredgeDetailsOpNum_1.csv");
  const auto s2 = tqrtest::read_lines(c.dir.path() / "DredgeDetailsOpNum_2.csv");
  ASSERT_FALSE(s1.empty());
  ASSERT_FALSE(s2.empty());
  // Operation 1 gets a pair of volume columns for each of its two placement areas; operation 2 has
  // to show the bare header.
  EXPECT_EQ(s1[0], head + ",VolPA_1,TotVolPA_1,VolPA_2,TotVolPA_2");
  EXPECT_EQ(s2[0], head);
  // The log: the source cells of each operation with their positions, and the start cell.
  EXPECT_TRUE(tqrtest::contains_in_order(
      c.log, {"Number of Dredge Operations = 1", "num areas set to: 2",
              "Number of Dredge Operations = 2", "Operation 1 in dredge init",
              "Operation  Cell   Cell ID\n   1       1      2\n   1       2      4\n",
              "PA # of cells: 1 2 2", "Operation 2 in dredge init", "srt cell 2 4"}))
      << c.log;

  // Without the diagnostics switch neither file is written.
  std::string cards = golden("two_operations.tqcards.part");
  // 28 is the length of the text being replaced. If the golden cards lose this line, find returns
  // npos and replace throws, so the second run cannot silently repeat the first.
  cards.replace(cards.find("OUTPUT_DREDGE_DIAGNOSTICS ON"), 28, "OUTPUT_DREDGE_DIAGNOSTICS OFF");
  CaseRun off(cards, 2.0f,
              {{"src.txt", dataset({0, 2.5f, 0, 3.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
               {"pa1.txt", dataset(cells({13, 14, 15, 16}))},
               {"pa2.txt", dataset(cells({9, 10}))}});
  ASSERT_EQ(off.r.status, 0) << off.r.out;
  // The summary names no diagnostics files.
  std::string without = expected;
  // Both positions are looked up before erase changes the string. What goes is the stretch from
  // the log file line up to the note, which itself stays.
  without.erase(without.find("   Dredging log file:"), without.find("   Note:") - without.find("   Dredging log file:"));
  EXPECT_EQ(summary_of(off.r.out), without);
  EXPECT_FALSE(std::filesystem::exists(off.dir.path() / "DredgeDetailsOpNum_1.csv"));
  EXPECT_FALSE(std::filesystem::exists(off.dir.path() / "dredge_module_diagnostics.txt"));
  EXPECT_EQ(off.r.out.find("Writing data into file: Dredge"), std::string::npos);
}

TEST(DredgeRuns, SetUpValues) {
  // Source values 0, 2.5, 0, 3.0 and 1e-20: two cells. Placement limits on a 10 m deep bed.
  std::vector<float> src(16, 0.0f);
  src[1] = 2.5f;
  src[3] = 3.0f;
  // Positive but negligible, so it must not select a cell. Counted as a source cell it would make
  // three cells with an average near 1.83 instead of two with (2.5 + 3.0) / 2 = 2.75.
  src[5] = 1e-20f;
  const std::string cards =
      "OUTPUT_DREDGE_DIAGNOSTICS ON\n"
      "DREDGE_UPDATE_INTERVAL 5\n" +
      op("    DEPTH_DATASET \"src.txt\" \"none\"\n    DREDGE_RATE 8640\n",
         area("p.txt", "    DEPTH_LIMIT 5\n    THICKNESS_LIMIT 2\n") +
             area("p.txt", "    DEPTH_LIMIT 5\n") + area("p.txt", "    THICKNESS_LIMIT 2\n") +
             area("p.txt"));
  CaseRun c(cards, 10.0f, {{"src.txt", dataset(src)}, {"p.txt", dataset(cells({16}))}});
  // The dredge depths of 2.5 and 3 m lie above the 10 m deep bed, yet the run has to succeed: this
  // case is reported, not treated as an error.
  ASSERT_EQ(c.r.status, 0) << c.r.out;
  EXPECT_NE(c.r.out.find(tqrtest::summary_value_line("    Number source area cells:", "2")),
            std::string::npos);
  EXPECT_NE(c.r.out.find(tqrtest::summary_value_line("    Average dredge depth:", "2.75")),
            std::string::npos);
  // The rate card is per day: 8640 / 86400 s = 0.1 m^3/s.
  EXPECT_NE(c.r.out.find(tqrtest::summary_value_line("                (m^3/sec):", "0.1000")),
            std::string::npos);
  // The limit of each area's one cell, from the log line "op area cell limit thickness bed".
  const float expected[] = {5.0f, 5.0f, 8.0f, 1009.0f};
  std::istringstream in(c.log);
  int seen = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    int o = 0, i = 0, j = 0;
    float lim = 0, thick = 0, zb = 0;
    // Other log lines are skipped when they do not begin with six numbers or do not fit operation
    // 1, areas 1 to 4 and the first cell. The range test on i also keeps expected[i - 1] within
    // its four entries.
    if (!(l >> o >> i >> j >> lim >> thick >> zb) || o != 1 || i < 1 || i > 4 || j != 1) continue;
    // A thickness limit of 2 m on a 10 m deep bed gives a limit depth of 10 - 2 = 8 m, as in area
    // 3. Area 1 has both limits and takes the shallower, 5 m.
    EXPECT_NEAR(lim, expected[i - 1], 1e-3) << line;
    EXPECT_NEAR(zb, -10.0f, 1e-4) << line;
    ++seen;
  }
  // Without this count the loop would pass even if the log held no matching line.
  EXPECT_EQ(seen, 4) << c.log;
  // A dredge depth above the bed everywhere is reported: it never dredges.
  EXPECT_NE(c.r.out.find("is above the bed in all its source area"), std::string::npos);
}

// Each case is a complete run that has to end with status 1, print its own message and never reach
// the set-up summary.
TEST(DredgeRuns, ErrorsStopTheRun) {
  const std::string src = "    DEPTH_DATASET \"src.txt\" \"none\"\n    DREDGE_RATE 10\n";
  // p.dat holds the same text as p.txt, so only its extension can cause the refusal. zero.txt is
  // well formed but selects no cell.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"src.txt", dataset(cells({2, 3}))},
      {"p.txt", dataset(cells({5}))},
      {"zero.txt", dataset(std::vector<float>(16, 0.0f))},
      {"p.dat", dataset(cells({5}))}};
  const struct {
    std::string cards, message;
  } cases[] = {
      {op("    DREDGE_RATE 10\n", area("p.txt")),
       "ERROR:  Source Area File not found:\n   Dredge operation: op"},
      {op("    DEPTH_DATASET \"zero.txt\" \"none\"\n", area("p.txt")),
       "ERROR:  No cells specified in Dredge dataset"},
      {op(src, "  PLACEMENT_BEGIN\n    DEPTH_LIMIT 2\n  PLACEMENT_END\n"),
       "ERROR:  Placement Area File not found:\n   Dredge operation: op, placement area 1"},
      {op(src, area("zero.txt")), " No cells specified in Placement dataset"},
      {op(src + "    DISTRIBUTION SPREAD\n", area("p.txt")),
       "ERROR:  DISTRIBUTION CARD INPUT NOT RECOGNIZED"},
      {op(src, area("p.txt", "    PLACEMENT_METHOD HEAP\n")),
       "ERROR: PLACEMENT_METHOD CARD INPUT NOT RECOGNIZED"},
      {op(src + "    START_METHOD CELL\n    START_CELL 17\n", area("p.txt")),
       "START_CELL 17 of dredge operation op is not an active cell of the grid\n"
       "   START_CELL on line 12 of case.tqcards"},
      {op(src, area("p.txt", "    PLACEMENT_METHOD CELL\n    START_CELL 17\n")),
       "placement START_CELL 17 of dredge operation op is not an active cell of the grid\n"
       "   START_CELL on line 15 of case.tqcards"},
      {op(src, area("p.txt", "    PLACEMENT_METHOD CELL\n    START_CELL 0\n")),
       "   The value must be an element id (1 or more)\n   Line 15 of case.tqcards"},
      {op(src + "    DISTRIBUTION PERCENT\n",
          area("p.txt", "    DISTRIBUTION_PERCENTAGE 60\n") +
              area("p.txt", "    DISTRIBUTION_PERCENTAGE 30\n")),
       "DISTRIBUTION_PERCENTAGE values of dredge operation op sum to 90"},
      {op(src + "    DISTRIBUTION PERCENT\n", area("p.txt")),
       "placement area 1 has no DISTRIBUTION_PERCENTAGE"},
      {op(src, area("p.dat")), "neither a model-data file (.h5) nor a text dataset (.txt)"},
      {op(src + "    TRIGGER_METHOD VOLUME\n    DISTRIBUTION PERCENT\n    TRIGGER_VOLUME 5\n",
          area("p.txt")),
       "ERROR:  Incorrect Card entered for Trigger method: PERCENT"},
      {op(src + "    START_METHOD SPECIFIED CELL\n", area("p.txt")),
       "ERROR:  Incorrect value entered for Start method SPECIFIED"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cards);
    // Every case gets a new folder with all the datasets, whether its cards name them or not, so
    // no output carries over from an earlier case.
    CaseRun c(k.cards, 2.0f, files);
    EXPECT_EQ(c.r.status, 1);
    EXPECT_NE(c.r.out.find("ERROR:"), std::string::npos) << c.r.out;
    EXPECT_NE(c.r.out.find(k.message), std::string::npos) << c.r.out;
    EXPECT_EQ(c.r.out.find("Dredge Module Setup"), std::string::npos);
  }
}

// Sorts the same keys in double and in single precision. The ids start as 1 to n, so afterwards
// the id at place k tells where that key stood before the sort.
TEST(DredgeSort, ShellSortCarriesTheIds) {
  const struct {
    std::vector<double> keys;
    std::vector<int> ids;  // expected order of the ids 1..n
  } cases[] = {
      {{30, 10, 20}, {2, 3, 1}},
      {{7}, {1}},
      {{2, 1, 2, 1}, {2, 4, 1, 3}},  // equal keys keep their order
      {{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1, -2, -3, -4}, {14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
  };
  for (const auto& c : cases) {
    // Array1 counts from 1 and the vectors from 0, hence the k - 1 in the lookups below.
    const long n = static_cast<long>(c.keys.size());
    tqr::Array1<double> kd(n);
    tqr::Array1<float> kf(n);
    tqr::Array1<int> idd(n), idf(n);
    for (long k = 1; k <= n; ++k) {
      kd(k) = c.keys[static_cast<size_t>(k - 1)];
      // The keys are small whole numbers, which float holds exactly, so both routines have to
      // produce the same order of ids.
      kf(k) = static_cast<float>(kd(k));
      idd(k) = idf(k) = static_cast<int>(k);
    }
    tqr::SORT2DP(kd, idd, n);
    tqr::SORT2(kf, idf, n);
    for (long k = 1; k <= n; ++k) {
      // For equal keys this fixes the order on one short input only. Shell sort is not stable in
      // general, so callers cannot rely on it for longer lists.
      EXPECT_EQ(idd(k), c.ids[static_cast<size_t>(k - 1)]);
      EXPECT_EQ(idf(k), c.ids[static_cast<size_t>(k - 1)]);
      // Shows that key and id moved together: with 30, 10, 20 the first id is 2, and the second
      // original key is 10.
      EXPECT_EQ(kd(k), c.keys[static_cast<size_t>(idd(k) - 1)]);
      // The first key has no predecessor, and index 0 lies outside the array.
      if (k > 1) {
        EXPECT_LE(kd(k - 1), kd(k));
      }
    }
  }
}
