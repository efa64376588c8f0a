// Text export of the boundary inputs: the boundary identity file and curve files of a real run,
// salinity curves, datasets and the wind curve, the failures, and a case set up again from the
// exported files.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "flow/flow_step_fixture.h"
#include "boundaries/bnd_private.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "io/text_datasets.h"
#include "io/voqa_datasets.h"
#include "main/driver.h"
#include "main/startup.h"
#include "main/tel_fixture.h"
#include "meteorological/met.h"
#include "output/dataset_writers.h"
#include "output/output.h"
#include "salinity/salinity.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

using namespace tqr;
namespace fs = std::filesystem;

namespace {

float level0(float, float) { return 0.0f; }

// 6 x 4 cells of 10 m, 2 m deep; cell (i, j) is i + 6 (j - 1). Strings of exp.bid: 1 west
// edge, 2 east edge, 3 south edge, 4 north edge.
const char* const kBid = "4\n4\n1 7 13 19\n4\n6 12 18 24\n4\n2 3 4 5\n4\n20 21 22 23\n";

// A flux series on string 1 (a point at -0.0), a constant flux on string 2, a constant level on
// string 3 and a cross-shore string 4, listed in the card file in another order.
std::string strings_cards(const std::string& bid = "exp.bid", const std::string& q = "q.xys", int ids[4] = nullptr) {
  int def[4] = {1, 2, 3, 4};
  if (ids == nullptr) ids = def;
  auto id = [&](int k) { return std::to_string(ids[k]); };
  return "CROSS_SHORE_CELLSTRING " + bid + " " + id(3) + "\n" +
         "BOUNDARY_BEGIN\n CELLSTRING " + bid + " " + id(2) + "\n WSE_BEGIN\n  WSE_CONSTANT 0.1\n WSE_END\nBOUNDARY_END\n" +
         "BOUNDARY_BEGIN\n CELLSTRING " + bid + " " + id(0) + "\n FLUX_BEGIN\n  FLUX_CURVE " + q +
         "\n  FLUX_UNITS m^3/s/boundary\n FLUX_END\nBOUNDARY_END\n" + "BOUNDARY_BEGIN\n CELLSTRING " + bid + " " + id(1) +
         "\n FLUX_BEGIN\n  FLUX_VALUE 3\n FLUX_END\nBOUNDARY_END\n";
}

const char* const kFluxCurve = "XYS 2 3 \"q\"\n0 10\n1.5 -0.0\n3 12.345\n";

struct Export : tqrtest::CaseFolderTest {
  FLOW_DEF saved_flow = g_flow;
  TIME_DEF saved_time = g_time;
  MET_DEF saved_met = g_met;
  SAL_DEF saved_sal = g_sal;
  OUT_DEF saved_out = g_out;

  void TearDown() override {
    g_initial_level_hook = nullptr;
    g_flow = saved_flow;
    g_time = saved_time;
    g_met = saved_met;
    g_sal = saved_sal;
    g_out = saved_out;
    CaseFolderTest::TearDown();
  }
  std::string case_cards(const std::string& strings, bool exportit) {
    return std::string("GRID_FILE \"exp_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
                       "SIMULATION_DURATION 0.01 hrs\n") +
           (exportit ? "WRITE_ASCII_INPUT_FILES ON\n" : "") + strings;
  }
  void write_case() {
    dir.write("exp_grid.cart", tqrtest::cart_grid_text(6, 4, 10.0f, 2.0f));
    dir.write("exp.bid", kBid);
    dir.write("q.xys", kFluxCurve);
  }
  // In-process start-up of `name` holding `cards`.
  std::string start(const std::string& name, const std::string& cards) {
    dir.write(name, cards);
    return tqrtest::start_case(name, level0);
  }
  std::string text(const std::string& rel) const { return tqrtest::read_file(dir.path() / rel); }
  bool exists(const std::string& rel) const { return fs::exists(dir.path() / rel); }
};

TEST_F(Export, RunWritesTheStringsAndTheCurvesOfFluxAndWaterLevelStrings) {
  write_case();
  dir.write("exp.tqcards", case_cards(strings_cards(), true));
  const tqrtest::RunResult r = tqrtest::run_tqr2d(dir.str(), {"exp.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  // Type order: the two flux strings, the water-level string, the cross-shore string.
  EXPECT_EQ(text("ASCII_Input/exp.bid"),
            " 4 !# of cellstrings\n"
            " 4 !# of cells in this cellstring\n 1\n 7\n 13\n 19\n"
            " 4 !# of cells in this cellstring\n 6\n 12\n 18\n 24\n"
            " 4 !# of cells in this cellstring\n 2\n 3\n 4\n 5\n"
            " 4 !# of cells in this cellstring\n 20\n 21\n 22\n 23\n");
  EXPECT_EQ(text("ASCII_Input/exp_q_1.xys"), "XYS 2 3 \"\"\n0.00 10.00\n1.50 0.00\n3.00 12.35\n");
  EXPECT_FALSE(exists("ASCII_Input/exp_q_2.xys"));  // a constant flux has no curve
  EXPECT_EQ(text("ASCII_Input/exp_h_3.xys"), "XYS 2 0 \"\"\n");
  for (const auto& e : fs::directory_iterator(dir.path() / "ASCII_Input")) {
    const std::string n = e.path().filename().string();
    EXPECT_EQ(n.find("_sal_"), std::string::npos) << n;
    EXPECT_EQ(n.find("wind"), std::string::npos) << n;
  }
}

TEST_F(Export, RepeatedCellsSalinityCurvesAndMissingRecords) {
  write_case();
  start("exp.tqcards", case_cards(strings_cards(), false));
  BND_DEF& b = g_bnd;
  ASSERT_EQ(b.nbndstr, 4);
  // A cell with two open faces is listed once: 12, 12, 13 gives 12, 13 and the count 2.
  BND_TYPE& cs = b.bnd_str(4);
  cs.nbndcells = 3;
  cs.cells = Array1<int>(3);
  cs.cells(1) = 12, cs.cells(2) = 12, cs.cells(3) = 13;
  // One salinity record per string in list order; the level string's is the third.
  g_sal.nsalstr = 4;
  g_sal.salstr = Array1<SAL_DRIVER>(4);
  for (int s = 1; s <= 4; ++s) {
    SAL_DRIVER& d = g_sal.salstr(s);
    d.ibndstr = s;
    d.ntimes = 2;
    d.times = Array1<float>(2);
    d.salcurv = Array1<float>(2);
    d.times(1) = 0.0f, d.times(2) = 2.0f;
    d.salcurv(1) = 10.0f * s, d.salcurv(2) = -0.0f;
  }
  WRITE_BOUNDARY_TO_ASCII();
  const std::string bid = text("ASCII_Input/exp.bid");
  EXPECT_NE(bid.find(" 2 !# of cells in this cellstring\n 12\n 13\n"), std::string::npos) << bid;
  EXPECT_EQ(text("ASCII_Input/exp_sal_1.xys"), "XYS 2 2 \"\"\n0.00 10.00\n2.00 0.00\n");
  EXPECT_EQ(text("ASCII_Input/exp_sal_2.xys"), "XYS 2 2 \"\"\n0.00 20.00\n2.00 0.00\n");
  EXPECT_EQ(text("ASCII_Input/exp_sal_3.xys"), "XYS 2 2 \"\"\n0.00 30.00\n2.00 0.00\n");
  EXPECT_FALSE(exists("ASCII_Input/exp_sal_4.xys"));  // cross-shore strings carry no curves

  // A list entry whose record cannot be found.
  b.bnd_str(3).idnum = 99;
  std::string out = tqrtest::stop_text([] { WRITE_BOUNDARY_TO_ASCII(); });
  EXPECT_NE(out.find("Could not locate correct Boundary string"), std::string::npos) << out;
}

TEST_F(Export, FolderThatCannotBeMadeStopsTheRun) {
  write_case();
  start("exp.tqcards", case_cards(strings_cards(), false));
  dir.write("ASCII_Input", "a file where the folder should be\n");
  std::string out = tqrtest::stop_text([] { WRITE_BOUNDARY_TO_ASCII(); });
  EXPECT_NE(out.find("Failed to create subdirectory- ASCII_Input"), std::string::npos) << out;
}

TEST_F(Export, OutputBaseWithAFolderStillWritesBelowAsciiInputOnly) {
  write_case();
  start("exp.tqcards", case_cards(strings_cards(), false));
  g_out.outbase = "results/exp";
  WRITE_BOUNDARY_TO_ASCII();
  EXPECT_TRUE(exists("ASCII_Input/exp.bid"));
  EXPECT_FALSE(exists("ASCII_Input/results"));
  EXPECT_FALSE(exists("results"));
}

TEST_F(Export, WindCurveFilesAreNamedAfterTheWindFile) {
  write_case();
  start("exp.tqcards", case_cards("", false));
  MET_DEF& m = g_met;
  m.nwndcurve = 2;
  m.wndcurvetime = Array1<float>(2);
  m.wndcurvex = Array1<float>(2);
  m.wndcurvey = Array1<float>(2);
  m.wndcurvetime(1) = 0.0f, m.wndcurvetime(2) = 12.26f;
  m.wndcurvex(1) = 5.04f, m.wndcurvex(2) = -0.0f;
  m.wndcurvey(1) = 270.0f, m.wndcurvey(2) = 45.5f;
  struct Case {
    std::string file, prefix;
  };
  for (const Case& c : {Case{"/some/where/case_mp.h5", "case"}, Case{"wind.tsd", ""}, Case{"plain.h5", ""}}) {
    fs::remove_all(dir.path() / "ASCII_Input");
    m.wndcurvefile = c.file;
    WRITE_WIND_TO_ASCII();
    EXPECT_EQ(text("ASCII_Input/" + c.prefix + "_wind_vel.xys"), "XYS 2 2 \"\"\n0.0 5.0\n12.3 0.0\n") << c.file;
    EXPECT_EQ(text("ASCII_Input/" + c.prefix + "_wind_dir.xys"), "XYS 2 2 \"\"\n0.0 270.0\n12.3 45.5\n") << c.file;
  }
  // Curves that came from text files, and no wind curve at all, write nothing.
  for (const char* f : {"wind.xys", ""}) {
    fs::remove_all(dir.path() / "ASCII_Input");
    m.wndcurvefile = f;
    WRITE_WIND_TO_ASCII();
    EXPECT_FALSE(exists("ASCII_Input")) << f;
  }
}

TEST_F(Export, DatasetCardsBecomeTextDatasetsNamedAfterFileAndDataset) {
  write_case();
  start("exp.tqcards", case_cards("", false));
  const GEO_DEF& g = g_geo;
  Array1<float> depth(g.ncellsD, 0.0f), vx(g.ncellsD, 0.0f), vy(g.ncellsD, 0.0f);
  for (int i = 1; i <= g.ncells; ++i) depth(i) = 0.5f * i, vx(i) = i, vy(i) = -i;
  const std::string h5 = (dir.path() / "case.h5").string();
  tqrtest::capture_stdout([&] {
    WRITESCALH5(h5, "Datasets/", "Bathymetry", depth, "m", 0.0f, 1, DatasetLayout::grid);
    WRITEVECH5(h5, "Datasets/", "Current", vx, vy, "m/s", 0.0f, 1, DatasetLayout::grid);
  });
  g_run.dsetlist = {{h5, "Datasets/Bathymetry", 1}, {h5, "Datasets/Current", 2}};
  tqrtest::capture_stdout([] { WRITE_DATASETS_TO_ASCII(); });
  ASSERT_TRUE(exists("ASCII_Input/case_Bathymetry.txt"));
  Array1<float> back(g.ncellsD, -1.0f), bx(g.ncellsD, -1.0f), by(g.ncellsD, -1.0f);
  int status = -1;
  READSCALTXT("ASCII_Input/case_Bathymetry.txt", back, status, DatasetLayout::grid);
  READVECTXT("ASCII_Input/case_Current.txt", bx, by, status, DatasetLayout::grid);
  for (int i = 1; i <= g.ncells; ++i) {
    EXPECT_NEAR(back(i), depth(i), 1.0e-3f * depth(i)) << i;
    EXPECT_NEAR(bx(i), vx(i), 1.0e-3f * vx(i)) << i;
    EXPECT_NEAR(by(i), vy(i), 1.0e-3f * vx(i)) << i;
  }
}

TEST_F(Export, ExportedCaseSetsUpTheSameStringsAndCurves) {
  write_case();
  // Strings listed in the identity file in another order than the export's.
  dir.write("exp.bid", "4\n4\n20 21 22 23\n4\n2 3 4 5\n4\n6 12 18 24\n4\n1 7 13 19\n");
  int ids[4] = {4, 3, 2, 1};
  start("exp.tqcards", case_cards(strings_cards("exp.bid", "q.xys", ids), true));
  const BND_DEF first = g_bnd;
  ASSERT_TRUE(exists("ASCII_Input/exp.bid"));
  // The exported files, taken out of the export folder and the original ones removed; the new
  // cards cite the strings by their number in the exported file.
  fs::rename(dir.path() / "ASCII_Input" / "exp.bid", dir.path() / "again.bid");
  fs::rename(dir.path() / "ASCII_Input" / "exp_q_1.xys", dir.path() / "again_q_1.xys");
  fs::remove(dir.path() / "exp.bid");
  fs::remove(dir.path() / "q.xys");
  start("again.tqcards", case_cards(strings_cards("again.bid", "again_q_1.xys"), false));
  const BND_DEF& b = g_bnd;
  ASSERT_EQ(b.nbndstr, first.nbndstr);
  for (int h = 1; h <= b.nbndstr; ++h) {
    EXPECT_EQ(b.bnd_str(h).idtype, first.bnd_str(h).idtype) << h;
    EXPECT_EQ(std::vector<int>(b.bnd_str(h).cells.begin(), b.bnd_str(h).cells.end()),
              std::vector<int>(first.bnd_str(h).cells.begin(), first.bnd_str(h).cells.end()))
        << h;
  }
  const Q_TYPE &q = b.q_str(1), &q0 = first.q_str(1);
  ASSERT_EQ(q.ntimes, q0.ntimes);
  for (int k = 1; k <= q.ntimes; ++k) {
    EXPECT_FLOAT_EQ(q.times(k), q0.times(k)) << k;
    EXPECT_NEAR(q.qcurv(k), q0.qcurv(k), 0.006f) << k;  // two decimals in the file
  }
}

}  // namespace
