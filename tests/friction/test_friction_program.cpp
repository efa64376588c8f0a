// The friction block of the start-up summary in real runs of the program on a small basin.
#include <gtest/gtest.h>

#include <sstream>

#include "support/test_support.h"

namespace {

std::string line(const std::string& label, const std::string& value) {
  return tqrtest::summary_value_line(label, value);
}

// The block: the title line and the indented lines after it.
std::string block_of(const std::string& text) {
  // Returns an empty string if the title never appears. The title has three leading spaces and its
  // lines at least five, so the first line with a smaller indent ends the block; reading on would
  // add indented lines of later blocks.
  std::istringstream in(text);
  std::string l, out;
  bool inside = false;
  while (std::getline(in, l)) {
    if (l == "   Bottom and Wall Friction") {
      inside = true;
    } else if (inside && l.rfind("     ", 0) != 0) {
      break;
    }
    if (inside) out += l + "\n";
  }
  return out;
}

// The member order matters, because run_case fills this by position.
struct CaseRun {
  int status;
  std::string console, block, diag;
};

// The cards are inserted directly before END_PARAMETERS, so each one must end with a newline or it
// would run into that keyword. The directory is local to the call, which is why the diagnostic
// file is read into a string before returning.
CaseRun run_case(const std::string& cards) {
  tqrtest::TempDir dir;
  dir.write("basin.tqcards",
            "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n"
            "HYDRO_TIMESTEP 600 sec\nSIMULATION_DURATION 1 hrs\n" + cards + "END_PARAMETERS\n");
  dir.write("basin_grid.cart", tqrtest::cart_grid_text(3, 3, 100.0f, 10.0f));
  // Nine values for the 3 by 3 grid. The file is written for every run, but only the dataset cards
  // refer to it.
  dir.write("basin_n.txt", "9 1\n0.02 0.02 0.02 0.02 0.02 0.02 0.02 0.02 0.02\n");
  const auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
  const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
  return {r.status, r.out, block_of(r.out), diag};
}

TEST(FricProgram, DefaultsOnTheConsoleAndInTheDiagnosticFile) {
  const CaseRun r = run_case("");
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(block_of(r.diag), r.block);
  // The whole block is compared, so an added, missing or reordered line fails. The scaling heading
  // has no value and is spelled out with its full five-space indent, while the other labels go
  // through the helper that lays out label and value.
  EXPECT_EQ(r.block, "   Bottom and Wall Friction\n" +
                         line("    Dynamic bottom friction:", "ON") + "\n" +
                         line("    Wave-ripple method:", "VAN_RIJN") + "\n" +
                         line("    Current-ripple method:", "SOULSBY") + "\n" +
                         std::string("     Roughness scaling factors:") + "\n" +
                         line("      Ripple:", "1.00000") + "\n" + line("      Dune:", "1.00000") +
                         "\n" + line("      Grain:", "1.00000") + "\n" +
                         line("      Transport:", "1.00000") + "\n" +
                         line("    Wall Friction:", "ON") + "\n" +
                         line("    Wall Friction Factor:", "1.000") + "\n" +
                         line("    Bed-slope Friction Factor:", "OFF") + "\n")
      << r.console;
  // A flow-only run: no wave lines.
  EXPECT_EQ(r.console.find("Wave-Curr"), std::string::npos);
}

TEST(FricProgram, ConstantsAndDatasetsInTheSummary) {
  struct Case {
    const char* cards;
    std::string expected;
  };
  // The dataset case expects two adjacent lines: the card names only a file, and the path shown
  // for a text file is ASCII_Input.
  const Case cases[] = {
      {"MANNINGS_N_CONSTANT 0.025\n", line("    Constant Mannings N:", "0.025")},
      {"ROUGHNESS_HEIGHT_CONSTANT 5 mm\n", line("    Constant Roughness Height:", "5.000 mm")},
      {"MANNINGS_N_DATASET basin_n.txt\n", line("    Mannings N File:", "basin_n.txt") + "\n" +
                                                line("    Mannings N Path:", "ASCII_Input")},
  };
  for (const Case& c : cases) {
    const CaseRun r = run_case(c.cards);
    ASSERT_EQ(r.status, 0) << r.console;
    // The appended newline ties the match to the end of the line, so 0.025 would not be accepted
    // where 0.0250 is printed.
    EXPECT_NE(r.block.find(c.expected + "\n"), std::string::npos) << r.block;
    EXPECT_EQ(block_of(r.diag), r.block);
  }
}

TEST(FricProgram, LinearFrictionFromADatasetStopsAtTheSummary) {
  // The dataset card supplies a file and no constant, then the method card selects the linear law,
  // which needs a single value for the whole grid. The run must end with status 1 and leave the
  // message both on the console and in the diagnostic file.
  const CaseRun r = run_case("MANNINGS_N_DATASET basin_n.txt\n"
                         "BOTTOM_ROUGHNESS_METHOD LINEAR_FRICTION_COEFFICIENT\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find("ERROR: Linear bottom friction must be spatially constant"),
            std::string::npos)
      << r.console;
  EXPECT_NE(r.diag.find("ERROR: Linear bottom friction must be spatially constant"),
            std::string::npos);
}

}  // namespace
