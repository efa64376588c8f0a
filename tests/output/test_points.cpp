// Observation cells, save points and the "Global Output" summary: the card blocks, the files the
// real program writes on the closed basin (cold and hot start), the line layouts of the writers,
// the nearest-cell assignment and the errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "main/driver.h"
#include "main/startup.h"
#include "main/tel_fixture.h"
#include "main/tqr2d.h"
#include "output/output.h"
#include "support/test_support.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/stop.h"
#include "utilities/text.h"

namespace fs = std::filesystem;
using namespace tqr;

namespace {

// The closed basin: 100 x 10 cells of 100 m, 10 m deep, full-grid ids row by row from the -y edge.
std::string basin_grid() {
  std::string t =
      "GRID_ANGLE 0\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nGRID_NUMBER_CELLS_X 100\nGRID_NUMBER_CELLS_Y 10\n"
      "GRID_RESOLUTION_X 100\nGRID_RESOLUTION_Y 100\nGRID_DEPTHS_BEGIN\n";
  for (int i = 0; i < 1000; ++i) t += "10.0\n";
  return t + "GRID_DEPTHS_END\n";
}

std::string basin_cards(const std::string& extra, const std::string& hours = "0.5") {
  return "TQR_VERSION 3.8\nGRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n"
         "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION " + hours + " hrs\n"
         "STARTING_DATE_TIME 2024-03-07 06:00:00\n" + extra + "END_PARAMETERS\n";
}

const std::string kPointCards =
    "TIME_SERIES_INCREMENT 600\n"
    "ELEV_OBS_CELLS_BEGIN\n  1 \"first cell\"\n  50 mid\n  1000 last\nELEV_OBS_CELLS_END\n"
    "FLOW_OBS_CELLS_BEGIN\n  5 a\nFLOW_OBS_CELLS_END\nFLOW_RATE_INCREMENT 600\n"
    "Q_TRANS_OBS_CELLS_BEGIN\n  5 a\nQ_TRANS_OBS_CELLS_END\n"
    "BED_OBS_CELLS_BEGIN\n  5 a\nBED_OBS_CELLS_END\n"
    "SAVE_POINT_LABEL \"Basin points\"\nHYDRO_OUTPUT_INTERVAL 0.25 hrs\n"
    "SAVE_POINT_BEGIN\nNAME \"Point A\"\nCELL 7\nCOORDINATES 250 50\nGROUPS \"HYDRO MORPH\"\n"
    "BOGUS_CARD 1\nSAVE_POINT_END\n"
    "SAVE_POINT \"Point B\" 0 5050.0 950.0 HYDRO\n";

// The lines of `text` from the first line equal to `first` up to, not including, the first line
// that starts with `stop` after it, without trailing blanks and trailing empty lines.
std::vector<std::string> section(const std::string& text, const std::string& first,
                                 const std::string& stop) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  bool on = false;
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!on && line == first) on = true;
    else if (on && line.rfind(stop, 0) == 0) break;
    if (on) out.push_back(line);
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

size_t count_lines(const std::vector<std::string>& lines, const std::string& l) {
  size_t n = 0;
  for (const auto& x : lines) n += x == l;
  return n;
}

TEST(PointsRun, ColdStartWritesObservationAndSavePointFilesAndTheSummary) {
  tqrtest::TempDir dir;
  dir.write("basin_grid.cart", basin_grid());
  dir.write("basin.tqcards", basin_cards(kPointCards));
  // Files of an earlier run are replaced.
  dir.write("basin_u.txt", "old\n");
  dir.write("basin_morph.sp", "old\n");
  const auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  const fs::path p = dir.path();

  // Observation cells: one line per cell with its id and name, the column line of ids, one
  // line per 600 s.
  const std::vector<std::string> u = tqrtest::read_lines(p / "basin_u.txt");
  const std::vector<std::string> expected_u = {
      "% cell         1  \"first cell\"", "% cell        50  \"mid\"", "% cell      1000  \"last\"",
      "% time(hrs)         1        50      1000", "      0.0000  0.0000E+00  0.0000E+00  0.0000E+00",
      "      0.1667  0.0000E+00  0.0000E+00  0.0000E+00", "      0.3333  0.0000E+00  0.0000E+00  0.0000E+00",
      "      0.5000  0.0000E+00  0.0000E+00  0.0000E+00"};
  EXPECT_EQ(u, expected_u);
  EXPECT_EQ(tqrtest::read_lines(p / "basin_eta.txt").size(), 8u);
  EXPECT_EQ(tqrtest::read_lines(p / "basin_Qy.txt"),
            (std::vector<std::string>{"% cell         5  \"a\"", "% time(hrs)         5",
                                      "      0.0000  0.0000E+00", "      0.1667  0.0000E+00",
                                      "      0.3333  0.0000E+00", "      0.5000  0.0000E+00"}));
  // Without sediment and salinity only the profile file of the transport group exists, and it
  // holds its header only; the bed group is switched off with a warning.
  EXPECT_EQ(tqrtest::read_lines(p / "basin_Csuspro.txt"),
            (std::vector<std::string>{"% cell         5  \"a\"", "% time(hrs)         5"}));
  for (const char* f : {"basin_Csus.txt", "basin_qtx.txt", "basin_qty.txt", "basin_sal.txt", "basin_bed.txt"})
    EXPECT_FALSE(fs::exists(p / f)) << f;
  EXPECT_NE(r.out.find("WARNING: Bed composition observation cells need sediment transport"),
            std::string::npos) << r.out;

  // The list file: label and the four HYDRO files in full 200-character lines.
  const std::vector<std::string> spx = tqrtest::read_lines(p / "basin.spx");
  ASSERT_EQ(spx.size(), 6u);
  EXPECT_EQ(spx[0], "TQR_FLOW_SAVE_PTS_FILENAMES");
  EXPECT_EQ(spx[1], "SAVE_POINT_LABEL    \"Basin points\"");
  EXPECT_EQ(spx[3], "basin_uv.sp" + std::string(189, ' '));
  // Morphology is off without sediment and bathymetry update: its old file is gone.
  EXPECT_FALSE(fs::exists(p / "basin_morph.sp"));
  EXPECT_FALSE(fs::exists(p / "basin_depth.sp"));

  const std::vector<std::string> uv = tqrtest::read_lines(p / "basin_uv.sp");
  ASSERT_EQ(uv.size(), 28u);
  const std::vector<std::string> head = {
      "SAVE_POINT_OUTPUT   uv", "REFERENCE_TIME      2024-03-07 06:00:00 UTC",
      "SAVE_POINT_LABEL    \"Basin points\""};
  EXPECT_EQ(std::vector<std::string>(uv.begin(), uv.begin() + 3), head);
  EXPECT_TRUE(std::regex_match(uv[3], std::regex("CREATION_DATE       \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d"))) << uv[3];
  const std::vector<std::string> rest = {
      "TQR_VERSION         5.40.04", "HORIZ_PROJECTION    ", "VERT_DATUM          ",
      "OUTPUT_INTERVAL     900.00 sec", "TIME_UNITS          hrs", "OUTPUT_UNITS        m/sec     ",
      "NUMBER_POINTS       2", " ", "NAME_BEGIN", "  \"Point A\"", "  \"Point B\"", "NAME_END", " ",
      "XY_BEGIN", "      250.0000      50.0000", "     5050.0000     950.0000", "XY_END", " ",
      "EXAMPLE_TS_OUTPUT:  '<time>  [<u_value(i)> <v_value(i)> ,i=1,2]'",
      "VECTOR_TS_BEGIN    !Global space",
      "  0.0000E+00    0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00",
      "  2.5000E-01    0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00",
      "  5.0000E-01    0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00", "VECTOR_TS_END"};
  EXPECT_EQ(std::vector<std::string>(uv.begin() + 4, uv.end()), rest);
  const std::vector<std::string> totdep = tqrtest::read_lines(p / "basin_totdep.sp");
  ASSERT_EQ(totdep.size(), 28u);
  EXPECT_EQ(totdep[22], "EXAMPLE_TS_OUTPUT:  '<time>  [<value(i)> ,i=1,2]'");
  EXPECT_EQ(totdep[23], "SCALAR_TS_BEGIN");
  EXPECT_EQ(totdep[25], "  2.5000E-01    1.0000E+01  1.0000E+01");
  EXPECT_EQ(totdep.back(), "SCALAR_TS_END");

  // The nearest cell differs from the one named: the warning with its six lines.
  EXPECT_TRUE(tqrtest::contains_in_order(
      r.out, {"WARNING: Specific cell ID for Save Point may be incorrect", "  Save point ID:          \"Point A\"",
              "  Save point type names:  eta       uv        flux      totdep",
              "  Specified Cell ID:      7", "  Calculated Cell ID:     3",
              "  Specified Coordinates:  250.000 50.000 m", "  Calculated Coordinates: 250.000 50.000 m"}))
      << r.out;
  // An unknown card inside the block is reported on the console only.
  EXPECT_NE(r.out.find(" WARNING: Card BOGUS_CARD" + std::string(27, ' ') + " not found in save point block\n"
                       "   Check input TQR Card File. Skipping card."),
            std::string::npos) << r.out;
  const std::string diag = tqrtest::read_file(p / "TQR_DIAG.txt");
  EXPECT_EQ(diag.find("BOGUS_CARD"), std::string::npos);

  // The summary section, identical on the console and in the diagnostic file.
  const auto console = section(r.out, " Global Output", " Start Mode:");
  EXPECT_EQ(console, section(diag, " Global Output", " Start Mode:"));
  const std::vector<std::string> expected = {
      " Global Output",
      tqrtest::summary_value_line("  Simulation Label:", "Simulation"),
      tqrtest::summary_value_line("Observation Cells:", "ON"),
      tqrtest::summary_value_line("  Time series increment:", "600.00 sec"),
      tqrtest::summary_value_line("    Files:", "basin_u.txt basin_v.txt basin_eta.txt"),
      tqrtest::summary_value_line("  Flow rate increment:", "600.00 sec"),
      tqrtest::summary_value_line("    Files:", "basin_Qx.txt basin_Qy.txt"),
      tqrtest::summary_value_line("  Transport increment:", "60.00 sec"),
      tqrtest::summary_value_line("    Files:", "basin_Csuspro.txt"),
      "",
      tqrtest::summary_value_line("Save Points:", "ON"),
      tqrtest::summary_value_line("  List File:", "basin.spx"),
      tqrtest::summary_value_line("  Group:", "HYDRO"),
      tqrtest::summary_value_line("   Output Interval:", "900.00 sec"),
      tqrtest::summary_value_line("   Number of variables:", "4"),
      "     Variable,   File,                                   Units",
      "       eta       basin_eta.sp                            'm'",
      "       uv        basin_uv.sp                             'm/sec'",
      "       flux      basin_flux.sp                           'm^2/sec'",
      "       totdep    basin_totdep.sp                         'm'",
      tqrtest::summary_value_line("   Number of Points:", "2"),
      "   Point ID, Point Name,         Cell ID,   X-Coordinate (m),  Y-Coordinate (m)",
      "       1     \"Point A\"                3           250.000              50.000",
      "       2     \"Point B\"              951          5050.000             950.000",
      // The roller block follows (roller off).
      "", tqrtest::summary_value_line("Roller Model:", "OFF")};
  EXPECT_EQ(console, expected);
}

TEST(PointsRun, HotStartContinuesTheFilesOfTheEarlierRun) {
  tqrtest::TempDir dir;
  dir.write("basin_grid.cart", basin_grid());
  const std::string lists = "TIME_LIST_1 1 0 1 0.5\nWSE_OUT_TIMES_LIST 1\n";
  dir.write("basin.tqcards", basin_cards(lists + kPointCards));
  auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  const fs::path p = dir.path();
  // The list file is left alone on a hot start; a missing variable file starts with a header that
  // describes the projection. The hot start continues from the earlier run's last level (1 h) to 2 h.
  dir.write("basin.spx", "kept\n");
  fs::remove(p / "basin_totdep.sp");
  dir.write("basin.tqcards",
            basin_cards("INITIAL_CONDITION_FILE basin_wse.h5 Simulation/\n"
                        "EXTEND_DURATION_RUN_FOR_HOTSTART ON\n" + lists + kPointCards));
  r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;

  // The continued lines follow the earlier run's without a second header, each time once and
  // rising.
  const auto u = tqrtest::read_lines(p / "basin_u.txt");
  EXPECT_EQ(count_lines(u, "% time(hrs)         1        50      1000"), 1u);
  EXPECT_EQ(count_lines(u, "% cell         1  \"first cell\""), 1u);
  std::vector<double> times;
  for (const auto& l : u)
    if (l.rfind("%", 0) != 0) times.push_back(std::stod(l.substr(0, 12)));
  ASSERT_EQ(times.size(), 7u) << "0 to 1 h every 600 s";
  for (size_t k = 0; k < times.size(); ++k) EXPECT_NEAR(times[k], k / 6.0, 1e-4) << k;
  EXPECT_EQ(tqrtest::read_file(p / "basin.spx"), "kept\n");

  // The earlier run's end keyword gives way to the new data lines: one end keyword, the last line.
  const auto eta = tqrtest::read_lines(p / "basin_eta.sp");
  EXPECT_EQ(count_lines(eta, "SCALAR_TS_END"), 1u);
  EXPECT_EQ(count_lines(eta, "SCALAR_TS_BEGIN"), 1u);
  EXPECT_EQ(eta.back(), "SCALAR_TS_END");

  const auto totdep = tqrtest::read_lines(p / "basin_totdep.sp");
  ASSERT_GT(totdep.size(), 7u);
  EXPECT_EQ(totdep[5].rfind("HORIZ_PROJECTION    \"", 0), 0u) << totdep[5];
  EXPECT_EQ(totdep[6].rfind("VERT_DATUM          \"", 0), 0u) << totdep[6];
  EXPECT_EQ(totdep.back(), "SCALAR_TS_END");
}

TEST(PointsRun, ErrorsNameTheirCause) {
  std::string many;
  for (int k = 0; k <= 1000; ++k) many += "SAVE_POINT P" + std::to_string(k) + " 0 50 50 HYDRO\n";
  const struct {
    std::string cards;
    std::vector<std::string> message;
  } cases[] = {
      {"ELEV_OBS_CELLS_BEGIN\n 5000 far\nELEV_OBS_CELLS_END\n",
       {"ERROR: Observation cell is not an active cell: 5000", "  Observation group: Time_Series"}},
      {"SAVE_POINT \"No place\" 3\n", {"ERROR: Save point without coordinates: \"No place\"", "Line 8 of"}},
      {"SAVE_POINT_BEGIN\nNAME x\nGROUPS HYDRO\nEND\n", {"ERROR: Save point without coordinates: \"x\""}},
      {"SAVE_POINT_BEGIN\nCOORDINATES 1 a\nEND\n", {"ERROR: Invalid Card Specification:", "Invalid Card Value"}},
      {many, {"ERROR: Number of Save Points exceeds the present limit of 1000"}},
  };
  for (const auto& c : cases) {
    tqrtest::TempDir dir;
    dir.write("basin_grid.cart", basin_grid());
    dir.write("basin.tqcards", basin_cards(c.cards));
    const auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
    EXPECT_EQ(r.status, 1) << c.cards.substr(0, 80);
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, c.message)) << r.out;
  }
  // An observation file that cannot be written stops the run naming it.
  tqrtest::TempDir dir;
  dir.write("basin_grid.cart", basin_grid());
  dir.write("basin.tqcards", basin_cards("ELEV_OBS_CELLS_BEGIN\n 5 a\nELEV_OBS_CELLS_END\n"));
  fs::create_directory(dir.path() / "basin_v.txt");
  const auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(tqrtest::contains_in_order(r.out, {"ERROR: Could not open file:", "basin_v.txt"})) << r.out;
}

// ---------------------------------------------------------------- card blocks

struct PointCards : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  OUT_DEF saved_out = g_out;
  RUN_DEF saved_run = g_run;
  void SetUp() override {
    g_run = RUN_DEF{};
    g_run.flowpath = dir.str() + "/";
    OUT_DEFAULT();
  }
  void TearDown() override {
    card_unit(77).close();
    g_out = saved_out;
    g_run = saved_run;
  }
  static std::vector<std::string> offer(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return tqrtest::offer_cards(lines, [](const std::string& c) {
      bool found = false;
      OUT_CARDS(c, found);
      return found;
    });
  }
};

TEST_F(PointCards, ObservationBlocksEndWhereTheirLinesStop) {
  std::string thousand;
  for (int k = 1; k <= 1001; ++k) thousand += std::to_string(k) + " c\n";
  const struct {
    std::string cards;
    std::vector<int> ids;
    std::vector<std::string> labels;
    std::vector<std::string> unknown;
  } cases[] = {
      // The end card is consumed by the block; the increment card after it is read.
      {"ELEV_OBS_CELLS_BEGIN\n1 a\n 2, \"b c\"\nELEV_OBS_CELLS_END\nTIME_SERIES_INCREMENT 300\n",
       {1, 2}, {"a", "b c"}, {}},
      // Comment and blank lines are passed over; a line without a label has an empty one.
      {"HYDRO_OBS_CELLS_BEGIN\n3 a\n! note\n\n4 b\nHYDRO_OBS_CELLS_END\n", {3, 4}, {"a", "b"}, {}},
      {"TIME_SERIES_OBS_CELLS_BEGIN\n7\n8 b\nELEV_OBS_CELLS_END\n", {7, 8}, {"", "b"}, {}},
      // At most 1000 cells; the 1001st line is a card.
      {"ELEV_OBS_CELLS_BEGIN\n" + thousand, {}, {}, {"1001"}},
      // A second block replaces the first.
      {"ELEV_OBS_CELLS_BEGIN\n1 a\n2 b\nEND\nELEV_OBS_CELLS_BEGIN\n9 z\nEND\n", {9}, {"z"}, {}},
  };
  for (const auto& c : cases) {
    OUT_DEFAULT();
    EXPECT_EQ(offer(c.cards), c.unknown) << c.cards.substr(0, 60);
    const OBS_CELL_GROUP& g = g_out.obsgroup(1);
    EXPECT_TRUE(g.on);
    EXPECT_EQ(g.name, "Time_Series");
    EXPECT_TRUE(g_out.obsout);
    if (c.ids.empty()) {
      ASSERT_EQ(g.npoints, 1000);
      EXPECT_EQ(g.cellid(1000), 1000);
      continue;
    }
    ASSERT_EQ(g.npoints, static_cast<int>(c.ids.size())) << c.cards;
    for (int i = 1; i <= g.npoints; ++i) {
      EXPECT_EQ(g.cellid(i), c.ids[static_cast<size_t>(i - 1)]);
      EXPECT_EQ(rtrim(g.label(i)), c.labels[static_cast<size_t>(i - 1)]);
    }
  }
  EXPECT_FLOAT_EQ(g_out.obsgroup(1).increment, 0.0f);
  OUT_DEFAULT();
  offer("ELEV_OBS_CELLS_BEGIN\n1 a\nELEV_OBS_CELLS_END\nTIME_SERIES_INCREMENT 300\n"
        "Q_TRANS_OBS_CELLS_BEGIN\nQ_TRANS_OBS_CELLS_END\n");
  EXPECT_FLOAT_EQ(g_out.obsgroup(1).increment, 300.0f);
  // A block without cells leaves its group on and empty.
  EXPECT_TRUE(g_out.obsgroup(3).on);
  EXPECT_EQ(g_out.obsgroup(3).npoints, 0);
  EXPECT_EQ(g_out.obsgroup(3).nvar, 5);
}

TEST_F(PointCards, SavePointCardsFillTheGroups) {
  dir.write("points.txt", "SP \"From file\" 12 1.5 2.5 SALT\n\nSP other 0 3 4 WAVES HYDRO\n");
  const std::string label36(36, 'L');
  const auto unknown = offer(
      "HYDRO_OUTPUT_INTERVAL 0.25 hrs\nSALT_OUTPUT_INTERVAL 2\nSAVE_POINT_LABEL \"My run\"\n"
      // Two words without quotes: only the first is taken.
      "SAVE_POINT_BEGIN\nNAME A\nCOORDINATES 10 20\nGROUPS HYDRO SEDIMENT\nSAVE_POINT_END\n"
      // Words as one quoted text; a word that names no group is ignored; no NAME line.
      "SAVE_POINT_BEGIN\n# comment\nCELL 4\nCOORDINATES 1 2\nGROUPS \"hydro SED MORPHOLOGY\"\nEND\n"
      // The same group twice stores the point twice; a long label is kept whole.
      "SAVE_POINT \"" + label36 + "\" 3 5 6 FLOW HYDRO\n"
      "SAVE_POINT_CARDS points.txt\n"
      // More than ten lines: the block stops after the tenth, the rest are cards.
      "SAVE_POINT_BEGIN\nNAME B\nCOORDINATES 7 8\nGROUPS SAL\n! 1\n! 2\n! 3\n! 4\n! 5\n! 6\n! 7\n! 8\nSAVE_POINT_END\n");
  EXPECT_EQ(unknown, (std::vector<std::string>{"!", "SAVE_POINT_END"}));
  const Array1<SAVE_PT_GROUP>& sg = g_out.saveptgroup;
  EXPECT_TRUE(g_out.saveptout);
  EXPECT_EQ(g_out.savelabel, "My run");
  EXPECT_FLOAT_EQ(sg(1).interval, 900.0f);
  EXPECT_FLOAT_EQ(sg(3).interval, 7200.0f);

  ASSERT_EQ(sg(1).npoints, 4);  // A, the long label twice, "other"
  EXPECT_EQ(rtrim(sg(1).ptname(1)), "\"A\"");
  EXPECT_FLOAT_EQ(sg(1).xpt(1), 10.0f);
  EXPECT_FLOAT_EQ(sg(1).ypt(1), 20.0f);
  EXPECT_EQ(sg(1).ptname(2), "\"" + label36 + "\"");
  EXPECT_EQ(sg(1).cellid(3), 3);
  EXPECT_EQ(rtrim(sg(1).ptname(4)), "\"other\"");

  ASSERT_EQ(sg(2).npoints, 1);  // the block without a name
  EXPECT_EQ(rtrim(sg(2).ptname(1)), "\"\"");
  EXPECT_EQ(sg(2).cellid(1), 4);
  ASSERT_EQ(sg(5).npoints, 1);
  ASSERT_EQ(sg(3).npoints, 2);  // from the file, then B
  EXPECT_EQ(rtrim(sg(3).ptname(1)), "\"From file\"");
  EXPECT_EQ(sg(3).cellid(1), 12);
  EXPECT_FLOAT_EQ(sg(3).ypt(1), 2.5f);
  EXPECT_EQ(rtrim(sg(3).ptname(2)), "\"B\"");
  EXPECT_EQ(sg(4).npoints, 1);
  EXPECT_EQ(sg(4).nvar, 4);
  EXPECT_EQ(sg(4).varname(3), "hgt-vec");
  EXPECT_EQ(sg(4).kind(3), 2);

  // A save-point file that does not exist adds nothing and says nothing.
  OUT_DEFAULT();
  EXPECT_TRUE(offer("SAVE_POINT_CARDS missing.txt\n").empty());
  EXPECT_FALSE(g_out.saveptout);
  EXPECT_EQ(g_out.saveptfile, "missing.txt");
}

TEST_F(PointCards, SummaryShowsTheOutputFormsChosen) {
  const DIAG_DEF saved_diag = g_diag;
  const RUN_DEF saved_run = g_run;
  g_diag.debugmode = true;
  g_run.casename = "case";
  g_run.flowpath.clear();
  for (int g = 1; g <= g_out.outlist.size(); ++g) g_out.outlist(g).on = false;
  auto line = tqrtest::summary_value_line;
  // ASCII only: the ASCII folder, the Tecplot files and the ASCII files (super file and scatter
  // points; no group is on).
  g_out.voqaout = false, g_out.asciiout = true, g_out.tecplotout = true;
  g_out.tecplotdat = "runs/case_tecplot.dat", g_out.tecplothis = "runs/case_tecplot.his";
  EXPECT_EQ(out_print_lines(),
            (std::vector<std::string>{"", " Global Output", line("  Simulation Label:", "Simulation"),
                                      line("  Output Path:", "ASCII_Solutions/"),
                                      line("  Tecplot Snapshot File:", "runs/case_tecplot.dat"),
                                      line("  Tecplot History File:", "runs/case_tecplot.his"),
                                      line("  ASCII Solution Files:", "ASCII_Solutions/case_sol.sup ASCII_Solutions/case.xy")}));
  // Both forms: the model-data files of the groups on, and the ASCII files of the same datasets
  // (the maximum water level too), a few to a line.
  g_out.voqaout = true, g_out.outpath = "runs/", g_out.wsemaxout = true;
  g_out.diagh5file = "runs/case_diag.h5";
  g_out.outlist(kWSE).file = "runs/case_wse.h5", g_out.outlist(kVEL).file = "runs/case_vel.h5";
  g_out.outlist(kEDDY).file = "runs/sub/case_visc.h5", g_out.outlist(kEDDY).on = true;
  EXPECT_EQ(out_print_lines(),
            (std::vector<std::string>{"", " Global Output", line("  Simulation Label:", "Simulation"),
                                      line("  Output Path:", "runs/"), line("  Water Level File:", "case_wse.h5"),
                                      line("  Eddy Viscosity File:", "case_visc.h5"),
                                      line("  Diagnostic File:", "runs/case_diag.h5"),
                                      line("  Tecplot Snapshot File:", "runs/case_tecplot.dat"),
                                      line("  Tecplot History File:", "runs/case_tecplot.his"),
                                      line("  ASCII Solution Files:", "ASCII_Solutions/case_sol.sup ASCII_Solutions/case.xy"),
                                      line("", "ASCII_Solutions/case_maxeta.dat ASCII_Solutions/case_vis.dat"),
                                      line("  Maximum Water Level Output:", "ON")}));
  g_diag = saved_diag;
  g_run = saved_run;
}

// ---------------------------------------------------------------- writers in-process

struct PointWriters : tqrtest::CaseFolderTest {
  FLOW_DEF saved_flow = g_flow;
  TIME_DEF saved_time = g_time;
  OUT_DEF saved_out = g_out;
  HOT_DEF saved_hot = g_hot;
  GEO_DEF saved_geo = g_geo;

  void TearDown() override {
    g_flow = saved_flow;
    g_time = saved_time;
    g_out = saved_out;
    g_hot = saved_hot;
    g_geo = saved_geo;
    CaseFolderTest::TearDown();
  }
  std::string start(const std::string& cards) {
    dir.write("basin_grid.cart", basin_grid());
    dir.write("basin.tqcards", basin_cards(cards));
    g_run = RUN_DEF{};
    STEERING_DEFAULT();
    std::istringstream in;
    return tqrtest::capture_stdout([&] {
      GET_COM_ARG({"basin.tqcards", "--non-interactive"}, in);
      g_run.flowon = true;
      SOLUTION_SCHEME_OPTION();
      PRESTART();
    });
  }
};

TEST_F(PointWriters, ObservationLinesCarryTheValuesAndWrapAfter255) {
  std::string cells = "ELEV_OBS_CELLS_BEGIN\n";
  for (int k = 1; k <= 256; ++k) cells += std::to_string(k) + " c\n";
  start(cells + "ELEV_OBS_CELLS_END\nTIME_SERIES_INCREMENT 600\nFLOW_OBS_CELLS_BEGIN\n 12 x\n 13 y\nEND\n");
  const auto header = tqrtest::read_lines(dir.path() / "basin_u.txt");
  ASSERT_EQ(header.size(), 258u);
  EXPECT_EQ(header[0], "% cell         1  \"c\"");
  EXPECT_EQ(header[255], "% cell       256  \"c\"");
  EXPECT_EQ(header[256].size(), 11u + 255u * 10u);
  EXPECT_EQ(header[256].substr(11, 20), "         1         2");
  EXPECT_EQ(header[257], "% time(hrs)       256");

  g_flow.u(1) = 12.3456f;
  g_flow.u(256) = -3.0e-4f;
  g_flow.u(12) = 2.0f, g_flow.h(12) = 10.5f, g_flow.v(13) = -1.0f, g_flow.h(13) = 4.0f;
  // 60 s steps: due at the steps on 600 s and 1200 s only.
  g_time.dtime8 = 60.0;
  for (double t : {540.0, 600.0, 660.0, 1200.0}) {
    g_time.ntime = static_cast<int>(t / 60.0);
    g_time.timesec8 = t;
    g_time.timehrs = static_cast<float>(t / 3600.0);
    WRITE_OBS_CELL();
  }
  const auto u = tqrtest::read_lines(dir.path() / "basin_u.txt");
  ASSERT_EQ(u.size(), 262u);
  EXPECT_EQ(u[258].substr(0, 24), "      0.1667  1.2346E+01");
  EXPECT_EQ(u[258].size(), 12u + 255u * 12u);
  EXPECT_EQ(u[259], " -3.0000E-04");
  EXPECT_EQ(u[260].substr(0, 12), "      0.3333");
  const auto qx = tqrtest::read_lines(dir.path() / "basin_Qx.txt");
  // The flow-rate group has no increment card: it writes at every step.
  ASSERT_EQ(qx.size(), 7u);
  EXPECT_EQ(qx[4], "      0.1667  2.1000E+01  0.0000E+00");
  EXPECT_EQ(tqrtest::read_lines(dir.path() / "basin_Qy.txt")[4], "      0.1667  0.0000E+00 -4.0000E+00");
  // Every cell line was mapped to its active cell.
  EXPECT_EQ(g_out.obsgroup(2).cellid(2), 13);
}

TEST_F(PointWriters, SavePointsTakeTheNearestCellAndWriteEastAndNorth) {
  const std::string out = start(
      "SAVE_POINT tie 0 100 50 HYDRO\n"      // between cells 1 and 2: the lower number
      "SAVE_POINT same 2 160 40 HYDRO\n"     // named cell is the nearest: no warning
      "SAVE_POINT off 5000 9950 950 HYDRO\n"  // named id outside the grid: no warning
      "HYDRO_OUTPUT_INTERVAL 600 sec\n");
  EXPECT_EQ(out.find("Specific cell ID"), std::string::npos) << out;
  const SAVE_PT_GROUP& s = g_out.saveptgroup(1);
  ASSERT_EQ(s.npoints, 3);
  EXPECT_EQ(s.cell(2), 2);
  EXPECT_EQ(s.cellid(3), 5000);  // as given
  EXPECT_EQ(s.cell(3), 1000);
  // Equally near cells (centres made exact; the rotated centres carry rounding): the lower number.
  g_geo.lon(1) = 50.0f, g_geo.lon(2) = 150.0f, g_geo.lat(1) = g_geo.lat(2) = 50.0f;
  for (int i = 3; i <= g_geo.ncells; ++i) g_geo.lon(i) = 1e6f;
  SAVE_POINT_INIT();
  EXPECT_EQ(s.cell(1), 1);

  // A grid turned by 90 degrees: a current along the grid's x axis is written northward.
  g_geo.gridangle = 90.0f;
  for (int i = 1; i <= g_geo.ncells; ++i) g_flow.u(i) = 1.0f, g_flow.v(i) = 0.0f, g_flow.h(i) = 10.0f;
  g_hot.coldstart = true;
  g_time.timesec8 = 1200.2;
  g_time.timehrs = 1200.2f / 3600.0f;
  WRITE_SAVE_POINT();
  g_time.timesec8 = 1500.0;  // not due
  WRITE_SAVE_POINT();
  SAVE_POINT_CLOSE();
  const auto uv = tqrtest::read_lines(dir.path() / "basin_uv.sp");
  ASSERT_GE(uv.size(), 2u);
  EXPECT_EQ(uv.back(), "VECTOR_TS_END");
  std::istringstream line(uv[uv.size() - 2]);
  float t = 0.0f, e[3] = {}, n[3] = {};
  line >> t;
  for (int k = 0; k < 3; ++k) line >> e[k] >> n[k];
  EXPECT_NEAR(t, 0.3334f, 1e-4f);
  for (int k = 0; k < 3; ++k) {
    EXPECT_LT(std::fabs(e[k]), 1e-6f) << uv[uv.size() - 2];
    EXPECT_FLOAT_EQ(n[k], 1.0f);
  }
  const auto flux = tqrtest::read_lines(dir.path() / "basin_flux.sp");
  EXPECT_NE(flux[flux.size() - 2].find(" 1.0000E+01"), std::string::npos) << flux[flux.size() - 2];

  // A hot start writes nothing at the restart time.
  g_hot.coldstart = false;
  g_hot.restarttime = g_time.timehrs;
  g_time.timesec8 = 1200.2;
  WRITE_SAVE_POINT();
  EXPECT_EQ(tqrtest::read_lines(dir.path() / "basin_uv.sp").size(), uv.size());
}

}  // namespace

namespace {

TEST_F(PointWriters, VectorLinesWrapAfterAThousandValues) {
  std::string cards;
  for (int k = 1; k <= 501; ++k) cards += "SAVE_POINT p" + std::to_string(k) + " 0 50 50 HYDRO\n";
  start(cards);
  g_flow.u(1) = 2.0f;
  g_time.timesec8 = 0.0;
  g_time.timehrs = 0.0f;
  WRITE_SAVE_POINT();
  const auto uv = tqrtest::read_lines(dir.path() / "basin_uv.sp");
  ASSERT_GE(uv.size(), 2u);
  EXPECT_EQ(uv[uv.size() - 2].size(), 14u + 1000u * 12u);
  // The last point's east and north components (the grid angle of 360 degrees leaves a rounding
  // residue in the north component).
  ASSERT_EQ(uv.back().size(), 24u);
  EXPECT_EQ(uv.back().substr(0, 12), "  2.0000E+00");
  EXPECT_LT(std::fabs(std::stof(uv.back().substr(12))), 1e-6f);
  const auto eta = tqrtest::read_lines(dir.path() / "basin_eta.sp");
  EXPECT_EQ(eta.back().size(), 14u + 501u * 12u);
}

}  // namespace
