// Structure section of the start-up summary and the start-up stops of the structures, from real
// runs of the program on a 4 x 4 grid.
#include <fstream>
#include <sstream>

#include "io/ascii_datasets.h"
#include "support/test_support.h"

namespace {

std::string golden(const std::string& name) {
  return tqrtest::read_file(std::string(TQR_SOURCE_DIR) + "/tests/structures/golden/" + name);
}

struct CaseRun {
  tqrtest::TempDir dir;
  tqrtest::RunResult r;
  std::string diag;
  CaseRun(const std::string& cards, const std::string& grid,
          const std::vector<std::pair<std::string, std::string>>& files = {}) {
    dir.write("case.tqcards", "GRID_FILE \"case_grid.cart\"\n" + tqrtest::run_cards("0.05") +
                                  cards + "END_PARAMETERS\n");
    dir.write("case_grid.cart", grid);
    for (const auto& [name, text] : files) dir.write(name, text);
    r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
    diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
  }
};

// A text dataset of the 16 cells with the given values on some full-grid cells.
std::string cell_values(const std::vector<std::pair<int, float>>& set) {
  std::vector<float> v(16, 0.0f);
  for (const auto& [cell, value] : set) v[static_cast<size_t>(cell - 1)] = value;
  std::ostringstream t;
  t << "16 1\n";
  for (float x : v) t << x << "\n";
  return t.str();
}

TEST(StructSummary, SectionAfterTheBoundariesOnConsoleAndDiagnosticFile) {
  const std::string grid = tqrtest::cart_grid_text(4, 4, 100.0f, 2.0f);
  const struct {
    std::string cards;
    std::vector<std::pair<std::string, std::string>> files;
    std::string section;  // from the line after the section's empty line to its last line
  } cases[] = {
      {"", {}, tqrtest::summary_value_line("  Structures:", "OFF") + "\n"},
      // Mound blocks over an id dataset, two gates, a weir and a culvert from their blocks.
      {golden("blocks.tqcards.part"),
       {{"ids.txt", cell_values({{13, 1}, {14, 1}, {15, 2}})},
        {"diam.txt", cell_values({{13, 0.5f}, {14, 0.5f}, {15, 0.8f}})}},
       golden("summary_blocks.txt")},
      // One-line cards: the mound of the one-line card gives no mound part.
      {"TIDE_GATE 2 2 5 1 2 5 6 7 1 1 1 1 1 3 0.8 0.7 1.5 -2.0 1 4 0.6 0.5 2.5 -3.0 2\n"
       "TIDE_GATE_OPERATION_SCHEDULE 1 2 3 7 0 12 2 5 1 30 2\n"
       "WEIR 1 2 9 10 0.5 0.5 1 2 0.9 0.8 1.25 2\n"
       "CULVERT 1 11 12 1 0 2.0 2.0 -1.0 -1.5 30.0 0.5 1.0 0.4 0.8 0.02 0.015 180 90\n"
       "RUBBLE_MOUND 1 2 13 14 1.0 0.4 3\n",
       {},
       golden("summary_cards.txt")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    const CaseRun run(c.cards, grid, c.files);
    ASSERT_EQ(run.r.status, 0) << run.r.out;
    const std::string section = "\n\n" + c.section + "\n";
    for (const std::string* text : {&run.r.out, &run.diag}) {
      const size_t at = text->find(section);
      ASSERT_NE(at, std::string::npos) << *text;
      EXPECT_EQ(text->find(section, at + 1), std::string::npos);
      const size_t bnd = text->find("   Boundaries\n");
      EXPECT_LT(bnd, at);
    }
  }
}

// Culvert lengths too long for the column's two decimals are printed with fewer, never as
// asterisks: 30 m as before, 200 m, 1234.5 m and the longest barrel taken, 100 km.
TEST(StructSummary, CulvertLengthsArePrintedWhole) {
  const std::string grid = tqrtest::cart_grid_text(4, 4, 100.0f, 2.0f);
  std::string cards = "CULVERT 4";  // all culverts on one card
  const char* lengths[] = {"30.0", "200.0", "1234.5", "100000"};
  for (int k = 0; k < 4; ++k)
    cards += " " + std::to_string(4 * k + 1) + " " + std::to_string(4 * k + 2) + " 1 0 1.0 1.0 -1.0 -1.5 " + lengths[k] +
             " 0.5 1.0 0.4 0.8 0.02 0.015 180 90";
  cards += "\n";
  const CaseRun run(cards, grid);
  ASSERT_EQ(run.r.status, 0) << run.r.out;
  const size_t table = run.r.out.find("Number of Culverts:");
  ASSERT_NE(table, std::string::npos) << run.r.out;
  EXPECT_EQ(run.r.out.substr(table, run.r.out.find("\n\n", table) - table).find("*****"), std::string::npos) << run.r.out;
  EXPECT_TRUE(tqrtest::contains_in_order(run.r.out, {"|  1.00  | 30.00  | -1.00", "|  1.00  | 200.00 | -1.00",
                                                     "|  1.00  | 1234.5 | -1.00", "|  1.00  | 100000 | -1.00"}))
      << run.r.out;
}

TEST(StructSummary, StructureCellsOutsideTheActiveGridStopTheRun) {
  // Full-grid cell 6 is land.
  std::vector<float> depths(16, 2.0f);
  depths[5] = -999.0f;
  const std::string grid =
      tqrtest::cart_grid_text(std::vector<float>(4, 100.0f), std::vector<float>(4, 100.0f), depths);
  const std::string mound = "RUBBLE_MOUND_BEGIN\n  CELL_IDS 1 3\n  STRUCTURE_POROSITY_CONSTANT ";
  const struct {
    std::string cards;
    std::vector<std::string> expected;
  } cases[] = {
      {"WEIR_STRUCT_BEGIN\n  CELL_IDS 2 5 6\n  FLOW_COEFFICIENT_FROM_BAY 1\n"
       "  DISTRIBUTION_COEFFICIENT 1\nWEIR_STRUCT_END\n",
       {"Problem mapping cell from full grid to active", "Cell:", " 6\n",
        "  Check all cell references including cell strings and structures."}},
      {"CULVERT 1 3 17 2 0 2.0 2.0 -1.0 -1.5 30.0 0.5 1.0 0.4 0.8 0.02 0.015 180 90\n",
       {"Problem mapping cell from full grid to active", "Cell:", " 17\n"}},
      {mound + "0\n  ROCK_DIAMETER_CONSTANT 1\n  FORCHHEIMER_COEFF_METHOD 2\nRUBBLE_MOUND_END\n",
       {"Rubble mound porosity 0", "is not above 0 and at most 1", "Rubble mound 1", "Cell: 3"}},
      {mound + "0.4\n  FORCHHEIMER_COEFF_METHOD 2\nRUBBLE_MOUND_END\n",
       {"Rubble mound rock diameter 0", "is not above 0", "Rubble mound 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    const CaseRun run(c.cards, grid);
    EXPECT_EQ(run.r.status, 1) << run.r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(run.r.out, c.expected)) << run.r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(run.diag, c.expected)) << run.diag;
    EXPECT_EQ(run.r.out.find("Floating-point exception"), std::string::npos);
  }
}

TEST(StructSummary, FirstOutputShowsTheBedUnderStructures) {
  // Water level 0 over a 2 m deep basin: the first total depth is the depth below 0 of the
  // adjusted bed. Weir crest -0.5 on cells 6 7, culvert inverts -3 (cell 11) and -1 (cell 12,
  // above its bed: kept), mound base 1 m on cell 16.
  const std::string cards =
      "TIME_LIST_1 1 0 0.05 0.05\nWSE_OUT_TIMES_LIST 1\nOUTPUT_FILE_TYPE ASCII\n"
      "TOTAL_DEPTH_OUTPUT ON\n"
      "WEIR_STRUCT_BEGIN\n  CELL_IDS 2 6 7\n  ORIENTATION 1\n  FLOW_COEFFICIENT_FROM_BAY 1\n"
      "  DISTRIBUTION_COEFFICIENT 1\n  CREST_ELEVATION -0.5\nWEIR_STRUCT_END\n"
      "CULVERT_STRUCT_BEGIN\n  CELLS 11 12\n  WIDTH 1\n  HEIGHT 1\n  LENGTH 10\n"
      "  INVERT_ELEVATIONS -3 -1\nCULVERT_STRUCT_END\n"
      "RUBBLE_MOUND_BEGIN\n  CELL_IDS 1 16\n  ROCK_DIAMETER_CONSTANT 0.5\n"
      "  STRUCTURE_POROSITY_CONSTANT 0.4\n  STRUCTURE_BASE_DEPTH_CONSTANT 1\n"
      "  FORCHHEIMER_COEFF_METHOD 3\nRUBBLE_MOUND_END\n";
  const CaseRun run(cards, tqrtest::cart_grid_text(4, 4, 100.0f, 2.0f));
  ASSERT_EQ(run.r.status, 0) << run.r.out;
  int ns = 0, nv = 0;
  std::vector<tqr::SCALDATTYPE> scal;
  std::vector<tqr::VECDATTYPE> vec;
  tqr::READ_DAT((run.dir.path() / "ASCII_Solutions" / "case_h.dat").string(), ns, scal, nv, vec);
  ASSERT_GE(ns, 1);
  ASSERT_EQ(scal[0].nd, 16);
  ASSERT_GE(scal[0].nts, 1);
  for (int c = 1; c <= 16; ++c) {
    const float want = c == 6 || c == 7 ? 0.5f : c == 11 ? 3.0f : c == 16 ? 1.0f : 2.0f;
    EXPECT_NEAR(scal[0].values(c, 1), want, 1e-4f) << "cell " << c;
  }
}

TEST(StructSummary, StructuresThatCannotCarryWaterAreReported) {
  const std::string grid = tqrtest::cart_grid_text(4, 4, 100.0f, 2.0f);
  const std::string warning = "has a cell without a neighbour on its sea or bay side";
  // Cells 13-16 form the north row of the grid: a north-facing weir there has no sea side.
  const struct {
    std::string cards;
    std::vector<std::string> expected;  // empty: no warning
  } cases[] = {
      {"WEIR_STRUCT_BEGIN\n  CELL_IDS 2 6 14\n  ORIENTATION 1\n  FLOW_COEFFICIENT_FROM_BAY 1\n"
       "  DISTRIBUTION_COEFFICIENT 1\nWEIR_STRUCT_END\n",
       {"WARNING", "Weir 1 " + warning, "Cell: 14"}},
      {"TIDEGATE_STRUCT_BEGIN\n  CELL_IDS 1 5\n  ORIENTATION_SEA WEST\n  OPENING_HEIGHT 1\n"
       "  FLOW_COEFFICIENT_FROM_BAY 1\n  DISTRIBUTION_COEFFICIENT 1\nTIDEGATE_STRUCT_END\n",
       {"WARNING", "Tide gate 1 " + warning, "Cell: 5"}},
      {"WEIR_STRUCT_BEGIN\n  CELL_IDS 2 6 7\n  ORIENTATION 1\n  FLOW_COEFFICIENT_FROM_BAY 1\n"
       "  DISTRIBUTION_COEFFICIENT 1\nWEIR_STRUCT_END\n",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    const CaseRun run(c.cards, grid);
    EXPECT_EQ(run.r.status, 0) << run.r.out;
    if (c.expected.empty()) {
      EXPECT_EQ(run.r.out.find(warning), std::string::npos) << run.r.out;
    } else {
      EXPECT_TRUE(tqrtest::contains_in_order(run.r.out, c.expected)) << run.r.out;
      EXPECT_TRUE(tqrtest::contains_in_order(run.diag, c.expected)) << run.diag;
    }
  }
}

}  // namespace
