// Initial salinity and temperature fields through the real start-up: constants, datasets and the
// Laplace fill through scattered points, and the start values of the boundary records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "boundaries/bnd_h5_util.h"
#include "boundaries/boundaries.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "salinity/salinity.h"
#include "temperature/temperature.h"

using namespace tqr;

namespace {

float still(float, float) { return 0.0f; }

// Iteration numbers of the fill's residual lines: 5 blanks, I10, 4 blanks, E13.4, 1 blank.
std::vector<int> residual_lines(const std::string& out) {
  static const std::regex line(R"(^ {5}[ 0-9]{10} {4}(?= {0,3}-?0\.[0-9]{4}E[+-][0-9]{2} $).{13} $)");
  std::vector<int> w;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);)
    if (std::regex_match(l, line)) w.push_back(std::stoi(l.substr(5, 10)));
  return w;
}

struct Init : tqrtest::FlowStepTest {
  SAL_DEF saved_sal = g_sal;
  HEAT_DEF saved_heat = g_heat;
  void TearDown() override {
    g_sal = saved_sal;
    g_heat = saved_heat;
    tqrtest::FlowStepTest::TearDown();
  }
  // The start-up of case file `name` holding `cards`, from still water, without capturing.
  void begin(const std::string& name, const std::string& cards) {
    dir.write(name, cards);
    // Temperature runs read the surface heat-exchange series of the case's parameter file.
    const std::string mp = dir.str() + "/" + name.substr(0, name.rfind('.')) + "_mp.h5";
    if (!std::filesystem::exists(mp)) {
      const std::string grp = "PROPERTIES/Model Params/TemperatureParameters";
      bndtest::write_h5(mp, {{grp, "AirTemp", {10}}, {grp, "CloudCover", {0}}, {grp, "DewPoint", {5}},
                             {grp, "SolarRadiation", {0}}, {grp, "Times", {0}}});
    }
    g_run = RUN_DEF{};
    STEERING_DEFAULT();
    g_initial_level_hook = still;
    std::istringstream in;
    GET_COM_ARG({name, "--non-interactive"}, in);
    g_run.flowon = true;
    SOLUTION_SCHEME_OPTION();
    PRESTART();
  }
  // nx x ny cells of 10 m, 2 m deep unless `depths` (row by row from the south) is given.
  std::string box_cards(int nx, int ny, const std::string& cards, std::vector<float> depths = {}) {
    if (depths.empty()) depths.assign(static_cast<size_t>(nx * ny), 2.0f);
    dir.write("box_grid.cart", tqrtest::cart_grid_text(std::vector<float>(size_t(nx), 10.0f),
                                                       std::vector<float>(size_t(ny), 10.0f), depths));
    return "GRID_FILE \"box_grid.cart\"\n" + tqrtest::run_cards("1") + cards;
  }
  // The start-up's console text.
  std::string start(int nx, int ny, const std::string& cards, std::vector<float> depths = {}) {
    const std::string text = box_cards(nx, ny, cards, std::move(depths));
    return tqrtest::capture_stdout([&] { begin("box.tqcards", text); });
  }
  // The console text of a start-up that must stop.
  std::string stop(int nx, int ny, const std::string& cards) {
    const std::string text = box_cards(nx, ny, cards);
    return tqrtest::stop_text([&] { begin("box.tqcards", text); });
  }
  // Active cell of column i, row j (from the south-west corner).
  static int cell(int i, int j, int nx) { return g_geo.full2cell((j - 1) * nx + i); }
};

TEST_F(Init, ConstantFillsActiveAndGhostCells) {
  start(4, 3, "CALC_SALINITY ON\nSALINITY_IC 30\nCALC_HEAT ON\nHEAT_IC 12\n");
  const GEO_DEF& g = g_geo;
  ASSERT_GT(g.ncellsD, g.ncells);
  ASSERT_EQ(g_sal.sal.size(), g.ncellsD);
  for (int i = 1; i <= g.ncellsD; ++i) {
    ASSERT_EQ(g_sal.sal(i), 30.0f) << i;
    ASSERT_EQ(g_sal.sal1(i), 30.0f) << i;
    ASSERT_EQ(g_heat.heat(i), 12.0f) << i;
    ASSERT_EQ(g_heat.heat1(i), 12.0f) << i;
  }
  EXPECT_FALSE(g_sal.sal2.allocated());  // one time level back at the start
  for (auto* a : {&g_sal.susal, &g_sal.rssal, &g_sal.dsalx, &g_sal.dsaly, &g_heat.suheat, &g_heat.heatres})
    EXPECT_EQ(a->size(), g.ncellsD);
  EXPECT_EQ(g_sal.nsalstr, 0);
  EXPECT_EQ(g_heat.nheatstr, 0);
  // The temperature equation has its own iteration limit and residual slot.
  EXPECT_EQ(g_flow.maxitsolv.size(), 6);
  EXPECT_EQ(g_flow.maxitsolv(6), g_flow.maxitsolv(5));
  EXPECT_GT(g_flow.maxitsolv(6), 0);
}

TEST_F(Init, TextDatasetFillsTheCells) {
  std::string text = "6 1 salinity\n";
  for (int k = 1; k <= 6; ++k) text += std::to_string(20 + k) + "\n";
  dir.write("sal0.txt", text);
  start(3, 2, "CALC_SALINITY ON\nSALINITY_IC_DATASET sal0.txt\n");
  const GEO_DEF& g = g_geo;
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(g_sal.sal(g.full2cell(k)), 20.0f + k) << k;
  // Dummy cells carry the value of the cell they lie behind.
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k)
      if (g.cell2cell(k, i) > g.ncells) {
        EXPECT_EQ(g_sal.sal(g.cell2cell(k, i)), g_sal.sal(i));
      }
  EXPECT_EQ(g_sal.sal1(g.full2cell(4)), 24.0f);
}

TEST_F(Init, DatasetWithAnotherExtensionStops) {
  for (const char* name : {"sal0.TXT", "sal0.dat"}) {
    SCOPED_TRACE(name);
    dir.write(name, "6 1 salinity\n1\n2\n3\n4\n5\n6\n");
    const std::string out = stop(3, 2, std::string("CALC_SALINITY ON\nSALINITY_IC_DATASET ") + name + "\n");
    EXPECT_NE(out.find("Check path for salinity initial concentration dataset"), std::string::npos) << out;
  }
}

// ------------------------------------------------------------------ scattered points

TEST_F(Init, OnePointGivesItsValueEverywhere) {
  dir.write("pts.xyz", "x y salinity\n25 15 17.5\n");
  const std::string out = start(6, 5, "CALC_SALINITY ON\nSALINITY_IC_SCATTERSET pts.xyz\n");
  for (int i = 1; i <= g_geo.ncellsD; ++i) ASSERT_NEAR(g_sal.sal(i), 17.5f, 1.0e-3f) << i;
  EXPECT_EQ(g_sal.nsalpts, 1);
  EXPECT_EQ(static_cast<int>(g_sal.salpts(1, 4)), cell(3, 2, 6));
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"\n Salinity Initial Condition\n           Iter    Residual\n"}))
      << out;
}

TEST_F(Init, TwoPointsGiveAFieldBetweenTheirValues) {
  dir.write("pts.xyz", "x y salinity\n5 5 10\n95 45 30\n");
  const std::string out = start(10, 5, "CALC_SALINITY ON\nSALINITY_IC_ASCII pts.xyz\n");
  const GEO_DEF& g = g_geo;
  float lo = 1e9f, hi = -1e9f;
  for (int i = 1; i <= g.ncells; ++i) {
    lo = std::min(lo, g_sal.sal(i));
    hi = std::max(hi, g_sal.sal(i));
  }
  EXPECT_GE(lo, 10.0f - 1e-3f);
  EXPECT_LE(hi, 30.0f + 1e-3f);
  EXPECT_NEAR(g_sal.sal(cell(1, 1, 10)), 10.0f, 1e-3f);
  EXPECT_NEAR(g_sal.sal(cell(10, 5, 10)), 30.0f, 1e-3f);
  // Symmetric about the centre: the middle lies half-way.
  EXPECT_NEAR(g_sal.sal(cell(5, 3, 10)) + g_sal.sal(cell(6, 3, 10)), 40.0f, 0.05f);
  EXPECT_GT(g_sal.sal(cell(5, 3, 10)), 12.0f);
  EXPECT_LT(g_sal.sal(cell(5, 3, 10)), 28.0f);
  EXPECT_EQ(g_sal.sal1(cell(5, 3, 10)), g_sal.sal(cell(5, 3, 10)));

  // Residual lines every 5th iteration, at most 3 x 30 iterations.
  const std::vector<int> w = residual_lines(out);
  ASSERT_FALSE(w.empty()) << out;
  for (size_t k = 0; k < w.size(); ++k) EXPECT_EQ(w[k], 5 * int(k + 1));
  EXPECT_LE(w.back(), 90);
}

// Both fills in one start-up: each twin solves its own equation (codes 5 and 6, each with its
// own relaxation and residual slot) and keeps its own field.
TEST_F(Init, SalinityAndTemperatureFillsAreIndependent) {
  dir.write("pts.xyz", "x y salinity\n5 5 10\n95 45 30\n");
  dir.write("tpts.xyz", "x y temperature\n95 5 4\n5 45 24\n");
  const std::string out = start(10, 5, "CALC_SALINITY ON\nSALINITY_IC_ASCII pts.xyz\nCALC_HEAT ON\n"
                                       "HEAT_IC_SCATTERSET tpts.xyz\n");
  EXPECT_TRUE(tqrtest::contains_in_order(out, {" Salinity Initial Condition\n           Iter    Residual\n",
                                               " Temperature Initial Condition\n           iteration  Residual\n"}))
      << out;
  EXPECT_NEAR(g_sal.sal(cell(1, 1, 10)), 10.0f, 1e-3f);
  EXPECT_NEAR(g_sal.sal(cell(10, 5, 10)), 30.0f, 1e-3f);
  EXPECT_NEAR(g_heat.heat(cell(10, 1, 10)), 4.0f, 1e-3f);
  EXPECT_NEAR(g_heat.heat(cell(1, 5, 10)), 24.0f, 1e-3f);
  for (int i = 1; i <= g_geo.ncells; ++i) {
    EXPECT_GE(g_heat.heat(i), 4.0f - 1e-3f);
    EXPECT_LE(g_heat.heat(i), 24.0f + 1e-3f);
  }
  // Salinity converged; the temperature fill (relaxation 0.6) ends in its own slot.
  EXPECT_LE(g_flow.ressolv(5), g_sal.tolsal);
  EXPECT_GT(g_flow.ressolv(6), 0.0f);
  EXPECT_LT(g_flow.ressolv(6), 1.0e-3f);
}

TEST_F(Init, FillStopsAfterThreeTimesTheIterationLimit) {
  dir.write("pts.xyz", "x y salinity\n5 5 10\n95 45 30\n");
  std::string out = start(10, 5, "CALC_SALINITY ON\nSALINITY_IC_ASCII pts.xyz\nSALINITY_MAX_ITER 2\n");
  EXPECT_EQ(residual_lines(out), std::vector<int>{5}) << out;  // at most 6 iterations

  // No iteration: the inverse-distance first guess.
  out = start(10, 5, "CALC_SALINITY ON\nSALINITY_IC_ASCII pts.xyz\nSALINITY_MAX_ITER 0\n");
  const GEO_DEF& g = g_geo;
  const int c = cell(3, 2, 10);
  const double w1 = 1.0 / ((g.x(c) - 5.0) * (g.x(c) - 5.0) + (g.y(c) - 5.0) * (g.y(c) - 5.0) + 1e-15);
  const double w2 = 1.0 / ((g.x(c) - 95.0) * (g.x(c) - 95.0) + (g.y(c) - 45.0) * (g.y(c) - 45.0) + 1e-15);
  EXPECT_NEAR(g_sal.sal(c), (10.0 * w1 + 30.0 * w2) / (w1 + w2), 1e-3);
}

TEST_F(Init, PointsOnFacesInDryCellsAndBeyondTheFileLimit) {
  // A point on the face between the first two cells belongs to the lower id; a point in a dry
  // cell (bed above the still water) keeps its value there.
  std::vector<float> depths(12, 2.0f);
  depths[11] = -1.0f;  // column 4, row 3: dry
  dir.write("pts.xyz", "title\n10 5 20\n35 25 8\n");
  start(4, 3, "CALC_HEAT ON\nHEAT_IC_SCATTERSET pts.xyz\n", depths);
  const int a = cell(1, 1, 4), b = cell(2, 1, 4), dry = cell(4, 3, 4);
  ASSERT_EQ(g_flow.iwet(dry), 0);
  EXPECT_EQ(static_cast<int>(g_heat.heatpts(1, 4)), std::min(a, b));
  EXPECT_NEAR(g_heat.heat(std::min(a, b)), 20.0f, 1e-3f);
  EXPECT_EQ(static_cast<int>(g_heat.heatpts(2, 4)), dry);
  EXPECT_NEAR(g_heat.heat(dry), 8.0f, 1e-3f);

  // Only the first 10000 data lines count.
  std::string many = "title\n";
  for (int k = 0; k < 12000; ++k) many += std::to_string(5 + (k % 4) * 10) + " 5 " + std::to_string(k < 10000 ? 11 : 99) + "\n";
  dir.write("many.xyz", many);
  start(4, 3, "CALC_SALINITY ON\nSALINITY_IC_SCATTERSET many.xyz\n");
  EXPECT_EQ(g_sal.nsalpts, 10000);
  for (int i = 1; i <= g_geo.ncells; ++i) EXPECT_NEAR(g_sal.sal(i), 11.0f, 1e-3f);
}

TEST_F(Init, ScatterFileFaultsStop) {
  dir.write("outside.xyz", "title\n5 5 10\n500 5 10\n");
  dir.write("empty.xyz", "title only\n");
  dir.write("bad.xyz", "title\n5 5 10\n5 five 10\n");
  struct Case {
    const char* cards;
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases = {
      {"CALC_SALINITY ON\nSALINITY_IC_SCATTERSET nowhere.xyz\n",
       {"Salinity initial condition scatterset not found:", "nowhere.xyz", "  Check TQR-Flow card: SALINITY_IC_ASCII"}},
      {"CALC_HEAT ON\nHEAT_IC_ASCII nowhere.xyz\n",
       {"Temperature initial condition scatterset not found:", "nowhere.xyz",
        "  Check TQR-Flow card: TEMPERATURE_IC_ASCII"}},
      {"CALC_SALINITY ON\nSALINITY_IC_SCATTERSET outside.xyz\n",
       {"Found salinity initial condition measurement point outside of computational grid"}},
      {"CALC_SALINITY ON\nSALINITY_IC_SCATTERSET empty.xyz\n", {"No point in salinity", "empty.xyz"}},
      {"CALC_SALINITY ON\nSALINITY_IC_SCATTERSET bad.xyz\n", {"bad.xyz", "Line 3", "5 five 10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    const std::string out = stop(4, 3, c.cards);
    EXPECT_TRUE(tqrtest::contains_in_order(out, c.texts)) << out;
  }
}

// ------------------------------------------------------------------ boundary records

// A basin of 10 x 5 cells of 100 m with a water-level string along its west edge.
struct BasinInit : Init {
  std::string basin_cards(const std::string& cards) {
    dir.write("basin_grid.cart", tqrtest::cart_grid_text(std::vector<float>(10, 100.0f),
                                                         std::vector<float>(5, 100.0f),
                                                         std::vector<float>(50, 2.0f)));
    dir.write("basin.bid", "1\n5\n1 11 21 31 41\n");
    return "GRID_FILE \"basin_grid.cart\"\n" + tqrtest::run_cards("1") +
           "BOUNDARY_BEGIN\n  CELLSTRING basin.bid 1\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n"
           "  WSE_END\nBOUNDARY_END\n" + cards;
  }
};

TEST_F(BasinInit, BoundaryCellsAreFixedAtTheRecordValueAndGiveTheStartValues) {
  dir.write("basin_sal_1.xys", "XYS 2 2 \"sea\"\n0 5\n10 5\n");
  dir.write("pts.xyz", "title\n950 250 25\n");
  const std::string text = basin_cards("CALC_SALINITY ON\nSALINITY_IC_SCATTERSET pts.xyz\n");
  tqrtest::capture_stdout([&] { begin("basin.tqcards", text); });
  ASSERT_EQ(g_bnd.nhstr, 1);
  ASSERT_EQ(g_sal.nsalstr, 1);
  const SAL_DRIVER& r = g_sal.salstr(1);
  ASSERT_EQ(r.nbndcells, 5);
  for (int j = 1; j <= 5; ++j) {
    EXPECT_NEAR(g_sal.sal(r.cells(j)), 5.0f, 1e-3f) << j;
    EXPECT_EQ(r.salbnd0(j), g_sal.sal(r.cells(j))) << j;
    // The ghost behind the open face carries the cell's value.
    EXPECT_EQ(g_sal.sal(g_geo.cell2cell(r.faces(j), r.cells(j))), g_sal.sal(r.cells(j)));
  }
  EXPECT_NEAR(g_sal.sal(g_geo.full2cell(30)), 25.0f, 1e-3f);
  for (int i = 1; i <= g_geo.ncells; ++i) {
    EXPECT_GE(g_sal.sal(i), 5.0f - 1e-3f);
    EXPECT_LE(g_sal.sal(i), 25.0f + 1e-3f);
  }
}

TEST_F(BasinInit, TemperatureNeedsModelDataBoundaryGroups) {
  const std::string text = basin_cards("CALC_HEAT ON\n");
  const std::string out = tqrtest::stop_text([&] { begin("basin.tqcards", text); });
  EXPECT_NE(out.find("Heat must be specified at multi-wse boundary conditions"), std::string::npos) << out;
}

}  // namespace
