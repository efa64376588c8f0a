// Damaged and absurd input files given to the real program: each ends in an error stop (exit 1)
// that names the file and line, on the console and in the case folder's TQR_DIAG.txt, instead of
// an uncaught exception, an arithmetic trap or a run that reports success.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tel_fixture.h"

namespace fs = std::filesystem;
using tqrtest::contains_in_order;
using tqrtest::read_file;

namespace {

const std::string kRunCards = tqrtest::run_cards("0.05");

const std::string kCartCards = kRunCards + "GRID_FILE \"g.cart\"\n";

// A 2 x 2 Cartesian grid of 1 m cells around the given blocks.
std::string cart_2x2(const std::string& before, const std::string& blocks) {
  return before + "GRID_NUMBER_CELLS_X 2\nGRID_NUMBER_CELLS_Y 2\n" + blocks;
}
const std::string kUnitWidths = "GRID_RESOLUTION_X 1\nGRID_RESOLUTION_Y 1\n";
const std::string kDepths = "GRID_DEPTHS_BEGIN\n1 2 3 4\nGRID_DEPTHS_END\n";

// The 3 x 3 telescoping grid with record `k` replaced.
std::string tel_with(int k, const std::string& record) {
  std::string s = tqrtest::tel_grid_3x3();
  size_t start = 0;
  for (int line = 0; line < k + 1; ++line) start = s.find('\n', start) + 1;
  const size_t end = s.find('\n', start);
  return s.substr(0, start) + record + s.substr(end);
}

struct Case {
  std::string name;
  std::map<std::string, std::string> files;  // relative path -> text
  std::vector<std::string> args;
  std::vector<std::string> expected;  // in this order, on the console and in TQR_DIAG.txt
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tqrtest::TempDir dir;
    for (const auto& [rel, text] : c.files) dir.write(rel, text);
    std::vector<std::string> args = c.args;
    args.push_back("--non-interactive");
    const auto r = tqrtest::run_tqr2d(dir.str(), args);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(contains_in_order(r.out, c.expected)) << r.out;
    const fs::path card_folder = dir.path() / fs::path(c.args[0]).parent_path();
    EXPECT_TRUE(contains_in_order(read_file(card_folder / "TQR_DIAG.txt"), c.expected))
        << read_file(card_folder / "TQR_DIAG.txt");
  }
}

}  // namespace

// Counts that the file does not back with values once sized tables before a value was read
// (std::bad_alloc, exit 134, nothing in TQR_DIAG.txt); the file now ends with the reader's own
// message and the line it got to.
TEST(MalformedInputs, DeclaredCountsBeyondTheFileStopAtItsEnd) {
  run_cases({
      {".cart of 200000 x 200000 cells",
       {{"case.tqcards", kCartCards},
        {"g.cart", "GRID_NUMBER_CELLS_X 200000\nGRID_NUMBER_CELLS_Y 200000\n" + kUnitWidths +
                       "GRID_DEPTHS_BEGIN\n1 2 3\n"}},
       {"case.tqcards"},
       {" ERROR: Problem reading water depths\n", "   Line 6 of g.cart\n"}},
      {".cart width block of 200000 columns",
       {{"case.tqcards", kCartCards},
        {"g.cart", "GRID_NUMBER_CELLS_X 200000\nGRID_NUMBER_CELLS_Y 2\nGRID_RESOLUTION_X_BEGIN\n1\n"}},
       {"case.tqcards"},
       {" ERROR: Problem reading grid resolution in x-direction\n", "   Line 4 of g.cart\n"}},
      {".tel of 2000000000 records",
       {{"case.tqcards", kRunCards}, {"case.tel", tel_with(0, "0 0 0 2000000000")}},
       {"case.tqcards"},
       {" ERROR: Problem reading telescoping file\n", "   File: case.tel\n",
        "   The file ends after line 11 before record 10 is complete\n"}},
      // 65536 x 65537 overflowed a signed int: the message named a wrong cell count.
      {".cart of 65536 x 65537 cells",
       {{"case.tqcards", kCartCards},
        {"g.cart", "GRID_NUMBER_CELLS_X 65536\nGRID_NUMBER_CELLS_Y 65537\n" + kUnitWidths}},
       {"case.tqcards"},
       {" ERROR: Problem reading water depths\n", "   Grid file: g.cart\n",
        "   The file gives no depths for its 4295032832 cells\n"}},
  });
}

TEST(MalformedInputs, DamagedGridsStopNamingFileAndLine) {
  run_cases({
      // The depth block's lost closing line swallowed the activity keyword: the activity block
      // was lost and every cell ran as active.
      {".cart block without its closing line",
       {{"case.tqcards", kCartCards},
        {"g.cart", cart_2x2("", kUnitWidths + "GRID_DEPTHS_BEGIN\n1 2 3 4\n"
                                              "GRID_ACTIVITY_BEGIN\n1 0 1 1\nGRID_ACTIVITY_END\n")}},
       {"case.tqcards"},
       {" ERROR: Problem reading water depths\n",
        "   The block's closing _END line is missing; found: GRID_ACTIVITY_BEGIN\n",
        "   Line 7 of g.cart\n"}},
      {".cart angle without a value",
       {{"case.tqcards", kCartCards}, {"g.cart", cart_2x2("GRID_ANGLE\n", kUnitWidths + kDepths)}},
       {"case.tqcards"},
       {" ERROR: Invalid Card Specification:\n", " GRID_ANGLE\n", "   Missing Card Value\n",
        "   Line 1 of g.cart\n"}},
      // The remaining cases ended with a bare "Floating-point exception" naming nothing.
      {".cart origin beyond range once in metres",
       {{"case.tqcards", kCartCards},
        {"g.cart", cart_2x2("GRID_ORIGIN_X 3.0e38 km\n", kUnitWidths + kDepths)}},
       {"case.tqcards"},
       {" ERROR: Invalid Card Specification:\n", " GRID_ORIGIN_X 3.0e38 km\n",
        "   Card value out of range in m\n", "   Line 1 of g.cart\n"}},
      {"card origin beyond range once in metres",
       {{"case.tqcards", "GRID_ORIGIN_X 3.0e38 km\n" + kCartCards},
        {"g.cart", cart_2x2("", kUnitWidths + kDepths)}},
       {"case.tqcards"},
       {" ERROR: Invalid Card Specification:\n", "   Card value out of range in m\n",
        "   Line 1 of case.tqcards\n"}},
      {".cart widths of 3e38",
       {{"case.tqcards", kCartCards},
        {"g.cart", cart_2x2("", "GRID_RESOLUTION_X_BEGIN\n3e38\n3e38\nGRID_RESOLUTION_X_END\n"
                                "GRID_RESOLUTION_Y 1\n" + kDepths)}},
       {"case.tqcards"},
       {" ERROR: Problem reading grid resolution in x-direction\n",
        "   The summed widths exceed the range of single precision\n", "   Line 5 of g.cart\n"}},
      {".cart uniform width of 3e38",
       {{"case.tqcards", kCartCards},
        {"g.cart", cart_2x2("", "GRID_RESOLUTION_X 3e38\nGRID_RESOLUTION_Y 1\n" + kDepths)}},
       {"case.tqcards"},
       {" ERROR: Problem reading grid resolution in x-direction\n", "   Grid file: g.cart\n",
        "   The summed widths exceed the range of single precision\n"}},
      {"cells of 1e20 m: areas beyond range",
       {{"case.tqcards", kCartCards},
        {"g.cart", cart_2x2("", "GRID_RESOLUTION_X 1e20\nGRID_RESOLUTION_Y 1e20\n" + kDepths)}},
       {"case.tqcards"},
       {" ERROR: Grid structure is not understood by this code\n",
        "   Cell positions or sizes (with the grid origin) are not finite numbers or exceed the "
        "range of single precision\n",
        "   Grid file: g.cart\n"}},
      {"cells of 1e37 m: centre distances beyond range once squared",
       {{"case.tqcards", kCartCards},
        {"g.cart", cart_2x2("", "GRID_RESOLUTION_X 1e37\nGRID_RESOLUTION_Y 1\n" + kDepths)}},
       {"case.tqcards"},
       {" ERROR: Grid structure is not understood by this code\n", "   Grid file: g.cart\n"}},
      // An origin beyond any map is refused at its card, before the grid's range is reached.
      {"origin near the range limit",
       {{"case.tqcards", "GRID_ORIGIN_X 3.3e38\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
                         "SIMULATION_DURATION 0.05 hrs\nGRID_FILE \"g.cart\"\n"},
        {"g.cart", cart_2x2("", "GRID_RESOLUTION_X 1e30\nGRID_RESOLUTION_Y 1\n" + kDepths)}},
       {"case.tqcards"},
       {" ERROR: Invalid Card Specification:\n", " GRID_ORIGIN_X 3.3e38\n",
        "   The value must be at most 100000000 m (100000 km) in size\n", "   Line 1 of case.tqcards\n"}},
      {".tel record that is its own neighbour",
       {{"case.tqcards", kRunCards},
        {"case.tel", tel_with(1, "1 0.5 0.5 1 1 4 0 1 0 0 0 0 0 1")}},
       {"case.tqcards"},
       {" ERROR: Problem reading telescoping file\n", "   File: case.tel\n",
        "   Record 1 (line 3): neighbour 1 in slot 3 is the record itself\n"}},
      {".tel neighbours with the same centre",
       {{"case.tqcards", kRunCards},
        {"case.tel", tel_with(2, "2 0.5 0.5 1 1 5 0 3 0 0 0 1 0 1")}},
       {"case.tqcards"},
       {" ERROR: Problem in calculating cell centre distance at:\n", "   Cell: 1\n", "   Face: ",
        "   Neighbor: 2\n"}},
      {"vertical offset of 1e300",
       {{"case.tqcards", kCartCards + "VERTICAL_PROJECTION_BEGIN\n  OFFSET 1e300\n"
                                      "VERTICAL_PROJECTION_END\n"},
        {"g.cart", cart_2x2("", kUnitWidths + kDepths)}},
       {"case.tqcards"},
       {" ERROR: Invalid Card Specification:\n", "   Invalid Card Value\n",
        "   Line 7 of case.tqcards\n"}},
  });
}

// Runs that reported success (exit 0) or stopped with a misleading message.
TEST(MalformedInputs, RunsThatCannotDoTheirWorkStopAtStartUp) {
  const std::string grid = cart_2x2("", kUnitWidths + kDepths);
  run_cases({
      {"no active water cell (ran to the end, exit 0)",
       {{"case.tqcards", kCartCards},
        {"g.cart", cart_2x2("", kUnitWidths + kDepths + "GRID_ACTIVITY_BEGIN\n0 0 0 0\nGRID_ACTIVITY_END\n")}},
       {"case.tqcards"},
       {" ERROR: The grid has no active water cell\n", "   Grid file: g.cart\n"}},
      {"negative duration (no step, exit 0)",
       {{"case.tqcards", kCartCards + "SIMULATION_DURATION -1 hrs\n"}, {"g.cart", grid}},
       {"case.tqcards"},
       {" ERROR: Invalid Card Specification:\n SIMULATION_DURATION -1 hrs\n",
        "   The value must be at least 0 and at most 1000000 hrs\n", "   Line "}},
      {"grid in a folder not found (named nothing)",
       {{"case.tqcards", kRunCards + "GRID_FILE \"sub/grid.cart\"\n"}},
       {"case.tqcards"},
       {" ERROR: Grid file not found\n", "   Grid file tried: sub/grid.cart\n"}},
      // An empty wave simulation file: the coupling start-up runs the wave model, which stops
      // saying the simulation file is empty.
      {"coupled run with an empty simulation file",
       {{"case.tqcards", kCartCards}, {"g.cart", grid}, {"bay.sim", ""}},
       {"case.tqcards", "bay.sim"},
       {" ERROR: Wave simulation file is empty: ", "bay.sim\n", "   It has no entries naming the wave model's input files"}},
      {"coupled by a card",
       {{"case.tqcards", kCartCards + "WAVE_SIM_FILE \"bay.sim\"\n"}, {"g.cart", grid}, {"bay.sim", ""}},
       {"case.tqcards"},
       {" ERROR: Wave simulation file is empty: ", "bay.sim\n", "   It has no entries naming the wave model's input files"}},
  });
}

TEST(MalformedInputs, CommandLinesThatNameNoRun) {
  run_cases({
      // Ran coupled without a wave file.
      {"two card files",
       {{"a.tqcards", kCartCards}, {"b.tqcards", kCartCards}},
       {"a.tqcards", "b.tqcards"},
       {" ERROR: Two card files given: a.tqcards and b.tqcards\n",
        "   A coupled run takes one card file (.tqcards) and one wave simulation file (.sim)\n"}},
      // Stopped with "Unable to open card file:" naming nothing.
      {"two wave simulation files",
       {{"a.sim", ""}, {"b.sim", ""}},
       {"a.sim", "b.sim"},
       {" ERROR: Two wave simulation files given: a.sim and b.sim\n"}},
      // Stopped with "File not found: --bogus".
      {"unknown option",
       {{"case.tqcards", kCartCards}},
       {"case.tqcards", "--bogus"},
       {" ERROR: Unknown option: --bogus\n", " Usage: tqr2d ", "  -h, --help"}},
  });
}

TEST(MalformedInputs, HelpAndVersionEndAtOnce) {
  for (const std::string opt : {"--help", "-h"}) {
    tqrtest::TempDir dir;
    const auto r = tqrtest::run_tqr2d(dir.str(), {opt});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.out.starts_with("Usage: tqr2d ")) << r.out;
    EXPECT_TRUE(contains_in_order(r.out, {"case.tqcards", "waves.sim", "tools", "--non-interactive",
                                          "--version"}))
        << r.out;
    EXPECT_FALSE(fs::exists(dir.path() / "TQR_DIAG.txt"));
  }
  tqrtest::TempDir dir;
  const auto r = tqrtest::run_tqr2d(dir.str(), {"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "TQR2D, Version 5.4.4.4 RELEASE for Linux\n");
  // A negative number is a value, not an option: the interval argument of a coupled run.
  dir.write("case.tqcards", kCartCards);
  dir.write("bay.sim", "");
  const auto n = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "bay.sim", "-2", "--non-interactive"});
  EXPECT_EQ(n.out.find("Unknown option"), std::string::npos) << n.out;
}

TEST(MalformedInputs, GridCardValueIsItsFirstItemInAnyCase) {
  for (const std::string card : {"GRID_FILE g.cart ! comment", "GRID_FILE,\"g.cart\"", "GRID_FILE G.CART"}) {
    SCOPED_TRACE(card);
    tqrtest::TempDir dir;
    dir.write("case.tqcards", kRunCards + card + "\n");
    dir.write(card.find("G.CART") != std::string::npos ? "G.CART" : "g.cart",
              cart_2x2("", kUnitWidths + kDepths));
    const auto r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("END OF SIMULATION"), std::string::npos) << r.out;
  }
}
