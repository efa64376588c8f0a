// The grid of a flow run read by the real program: grid summary, ASCII grid export, errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "geo_test_util.h"
#include "geospatial/geo.h"
#include "support/test_support.h"

using namespace tqr;
namespace fs = std::filesystem;
using tqrtest::contains_in_order;
using tqrtest::read_file;

namespace {

const std::string kRunCards = tqrtest::run_cards("0.05");

// A summary line: label from column 2, value from column 40.
std::string line(const std::string& label, const std::string& value) {
  // The labels passed in carry their own indentation, and one more blank goes before them. Padding
  // to 39 characters puts the value in column 40: "    Zone:" becomes 10 characters and gets 29
  // blanks. A label longer than 38 characters would lose its end here.
  std::string s = " " + label;
  s.resize(39, ' ');
  return s + value + "\n";
}

// Runs the program once on a text grid, checks the summary on both outputs, then reads the fixture
// and the exported file in this process with READ_GRID_CART and compares the two results.
TEST(GridProgram, TextGridRunPrintsTheGridSummaryAndExportsTheGrid) {
  tqrtest::TempDir dir;
  // The copy sits beside the card file, so the card can name it without a path and the summary
  // prints just "grid.cart".
  fs::copy_file(geotest::fixture("grid_3x2.cart"), dir.path() / "grid.cart");
  dir.write("case.tqcards", kRunCards +
                                "GRID_FILE \"grid.cart\"\n"
                                "AVERAGE_LATITUDE 0.5\n"
                                "WRITE_ASCII_INPUT_FILES ON\n"
                                "HORIZONTAL_PROJECTION_BEGIN\n"
                                "  DATUM NAD83\n"
                                "  SYSTEM UTM\n"
                                "  ZONE 18\n"
                                "  UNITS METERS\n"
                                "HORIZONTAL_PROJECTION_END\n");
  auto r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;

  // The file's angle of 330 is stored as 30 (no KWB_VERSION) and printed as 360 minus that.
  const std::vector<std::string> summary = {
      "\n Grid \n",
      line("  Grid File:", "grid.cart"),
      line("  Orientation:", "330.000 deg"),
      line("  x-Origin:", "1000.000 m"),
      line("  y-Origin:", "2000.000 m"),
      line("  Average Latitude:", "0.500 deg"),
      line("  Total cells:", "17"),
      line("  Active cells:", "5"),
      line("  Telescoping:", "OFF"),
      "   Horizontal Projection\n",
      line("    Coordinate System:", "UTM"),
      line("    Datum:", "NAD83"),
      line("    Zone:", "18"),
      line("    Units:", "METERS"),
      " Writing ASCII grid file\n",
      "START OF SIMULATION",
  };
  EXPECT_TRUE(contains_in_order(r.out, summary)) << r.out;
  // This run gives no BATHYMETRY_DATASET card, so the summary must have no dataset line; the
  // depths come from the grid file itself.
  EXPECT_EQ(r.out.find("Depth Dataset:"), std::string::npos);
  EXPECT_EQ(r.out.find("Regular cells:"), std::string::npos);
  std::vector<std::string> in_file = summary;
  in_file[0] = "\n Grid\n";  // the diagnostic file drops trailing blanks
  EXPECT_TRUE(contains_in_order(read_file(dir.path() / "TQR_DIAG.txt"), in_file));

  // The exported grid reads back to the same numbering.
  tqrtest::StopGuard guard;
  // READ_GRID_CART takes its file name from g_run and writes its result into g_geo, so the run
  // settings are saved here and put back after both reads.
  const RUN_DEF saved = g_run;
  // Clears what earlier tests in this process left in the shared grid, then sets the defaults
  // before the first read.
  g_geo = GEO_DEF{};
  GEO_DEFAULT();
  g_run.gridfile = geotest::fixture("grid_3x2.cart");
  READ_GRID_CART(g_flow.kwbversion);
  // A copy by value, because the second read writes into the same g_geo.
  const GEO_DEF original = g_geo;
  // The program wrote this file into its own run directory, named after the card file:
  // case.tqcards gives case_grid.cart. The test process reads it by full path.
  g_run.gridfile = (dir.path() / "case_grid.cart").string();
  READ_GRID_CART(g_flow.kwbversion);
  g_run = saved;
  // Must stop the test on a mismatch: the loops below index g_geo up to the original's extent,
  // which a smaller grid would not cover.
  ASSERT_EQ(g_geo.ncellsD, original.ncellsD);
  // The 3 x 2 grid has 6 full cells, of which 5 are active; an inactive cell maps to 0.
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(g_geo.full2cell(k), original.full2cell(k));
  for (int c = 1; c <= original.ncellsD; ++c)
    for (int f = 1; f <= 4; ++f) EXPECT_EQ(g_geo.cell2cell(f, c), original.cell2cell(f, c));
  // Reading turns the file's 330 into 30, so the export has to write 330 again; a written 30 would
  // read back as 330.
  EXPECT_FLOAT_EQ(g_geo.gridangle, original.gridangle);
  g_geo = GEO_DEF{};
}

// The summary prints 360 minus the stored angle, so the card's 30 shows as 30 when stored as 330
// (360 - 330), and as 330 when version 14 stores it unchanged.
TEST(GridProgram, ModelDataGridRunWithCardAngle) {
  struct Case {
    std::string kwb, orientation, after = "";
  };
  // GRID_ANGLE 30 is stored as 330 unless the interface version is above 13. The version read by
  // the scheme pre-scan holds in the start-up pass too, so its place in the file does not matter.
  for (const Case& c : {Case{"", "30.000 deg"}, Case{"KWB_VERSION 13\n", "30.000 deg"},
                        Case{"KWB_VERSION 14\n", "330.000 deg"},
                        Case{"", "330.000 deg", "KWB_VERSION 14\n"}}) {
    SCOPED_TRACE(c.kwb + c.after);
    tqrtest::TempDir dir;
    geotest::make_grid_file((dir.path() / "case_grid.h5").string(), geotest::GridContents{});
    // The version card goes either ahead of all the others or at the very end, after GRID_ANGLE;
    // only the last case uses the end.
    dir.write("case.tqcards", c.kwb + kRunCards +
                                  "GRID_FILE case_grid.h5\n"
                                  "BATHYMETRY_DATASET case_grid.h5 'Grid/Datasets/Depth'\n"
                                  "GRID_CELL_TYPES 'Grid/PROPERTIES/CellTypes'\n"
                                  "GRID_ANGLE 30 deg\n" + c.after);
    auto r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains_in_order(r.out, {line("  Grid File:", "case_grid.h5"),
                                          line("  Depth Dataset:", "Grid/Datasets/Depth"),
                                          line("  Orientation:", c.orientation),
                                          line("  x-Origin:", "0.000 m"),
                                          line("  Total cells:", "17"),
                                          line("  Active cells:", "5"),
                                          line("  Telescoping:", "OFF"),
                                          line("    Coordinate System:", "LOCAL"),
                                          line("    Units:", "METERS"), "START OF SIMULATION"}))
        << r.out;
    // Without a projection block the system is LOCAL, which prints no datum, and without
    // WRITE_ASCII_INPUT_FILES nothing is exported.
    EXPECT_EQ(r.out.find("    Datum:"), std::string::npos);
    EXPECT_EQ(r.out.find("Writing ASCII grid file"), std::string::npos);
  }
}

// A Cartesian grid file in free format (several widths a line, as the depths) that gives its own
// origin runs without origin cards; without an origin in either file the run stops naming both.
TEST(GridProgram, GridFileGivesItsOriginAndWidthsInFreeFormat) {
  // Three x widths over two lines, two y widths split by a comma with a trailing remark, and six
  // depths on one line for the 3 x 2 cells. No depth is -999, so all 6 cells are active.
  const std::string body =
      "GRID_NUMBER_CELLS_X 3\nGRID_NUMBER_CELLS_Y 2\n"
      "GRID_RESOLUTION_X_BEGIN\n10 20\n30\nGRID_RESOLUTION_X_END\n"
      "GRID_RESOLUTION_Y_BEGIN\n5, 15 ! rows\nGRID_RESOLUTION_Y_END\n"
      "GRID_DEPTHS_BEGIN\n1 2 3 4 5 6\nGRID_DEPTHS_END\n";
  const std::string cards = "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 0.05 hrs\nGRID_FILE grid.cart\n";
  {
    tqrtest::TempDir dir;
    dir.write("grid.cart", "GRID_ORIGIN_X 1000\nGRID_ORIGIN_Y 2000\n" + body);
    dir.write("case.tqcards", cards);
    auto r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains_in_order(r.out, {line("  x-Origin:", "1000.000 m"), line("  y-Origin:", "2000.000 m"),
                                          line("  Active cells:", "6")}))
        << r.out;
  }
  // The second case gives x alone: half an origin is refused like none, with the same message
  // naming both cards.
  for (const std::string& origin : {std::string(""), std::string("GRID_ORIGIN_X 1000\n")}) {
    SCOPED_TRACE(origin);
    tqrtest::TempDir dir;
    dir.write("grid.cart", origin + body);
    dir.write("case.tqcards", cards);
    auto r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(contains_in_order(r.out, {"ERROR: Missing grid origin: the grid file grid.cart gives no GRID_ORIGIN_X "
                                          "and GRID_ORIGIN_Y",
                                          "nor does the card file case.tqcards"}))
        << r.out;
  }
}

TEST(GridProgram, GridErrorsStopTheRun) {
  struct Case {
    std::string name, grid, cards, message;
  };
  // In the first case the depths run along x first, so the sixth value is cell i = 3, j = 2. Its
  // neighbours, the third value (3, 1) and the fifth (2, 2), are both -999, which leaves it
  // isolated, while the first two cells touch each other.
  const std::vector<Case> cases = {
      {"isolated water cell",
       "GRID_NUMBER_CELLS_X 3\nGRID_NUMBER_CELLS_Y 2\nGRID_RESOLUTION_X 10\nGRID_RESOLUTION_Y 10\n"
       "GRID_DEPTHS_BEGIN\n1 1 -999 -999 -999 1\nGRID_DEPTHS_END\n",
       "", "\n ERROR: Invalid ocean cell at:\n   i=     3 j=     2\n"},
      {"no depths", "GRID_NUMBER_CELLS_X 3\nGRID_NUMBER_CELLS_Y 2\nGRID_RESOLUTION_X 10\n"
                    "GRID_RESOLUTION_Y 10\n",
       "", "\n ERROR: Problem reading water depths\n   Grid file: "},
      {"state plane without zone", "", "HORIZ_PROJ_BEGIN\nSYSTEM STATE_PLANE\nEND\n",
       "\n ERROR: Invalid horizontal projection specified\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tqrtest::TempDir dir;
    // An empty grid text stands for the valid fixture, so that the projection cards are the only
    // cause of the stop.
    if (c.grid.empty())
      fs::copy_file(geotest::fixture("grid_3x2.cart"), dir.path() / "grid.cart");
    else
      dir.write("grid.cart", c.grid);
    dir.write("case.tqcards", kRunCards + "GRID_FILE grid.cart\n" + c.cards);
    auto r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    // The message has to reach the diagnostic file as well as the program's output, and the stop
    // has to come before the first time step.
    EXPECT_NE(read_file(dir.path() / "TQR_DIAG.txt").find(c.message), std::string::npos);
    EXPECT_EQ(r.out.find("START OF SIMULATION"), std::string::npos);
  }
}

}  // namespace
