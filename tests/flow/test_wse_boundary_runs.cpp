// Flow runs driven by water-level boundary strings, started in-process from a card file: uniform
// flow in a Manning channel (uniform and telescoping grids), a basin filled through one string
// (flat and uneven bed; a constant level, or per-cell level and velocity series from a model-data
// file) and wall friction acting in a basin with walls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "boundaries/bnd_h5_util.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "geospatial/tel_test_util.h"
#include "hotstart/hotstart.h"
#include "main/driver.h"
#include "main/startup.h"
#include "main/tel_fixture.h"
#include "main/tqr2d.h"
#include "meteorological/met.h"
#include "flow/flow_step_fixture.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

struct WseRun : tqrtest::FlowStepTest {

  // Start-up of run.tqcards with the grid card and the cards given, from the level eta0(x, y).
  std::string start(const std::string& gridcard, float (*eta0)(float, float), const std::string& cards) {
    return start_run("run.tqcards", gridcard + "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n" + cards, eta0);
  }
  static double volume() {
    double v = 0.0;
    for (int i = 1; i <= g_geo.ncells; ++i)
      if (g_flow.iwet(i) == 1) v += (static_cast<double>(g_flow.p(i)) / g_flow.grav - g_geo.zb(i)) * g_geo.areap(i);
    return v;
  }
};

// ---- Manning channel: 10 km x 500 m, bed falling 0.1 m towards +x, 5 m of water ----
constexpr float kSlope = 1.0e-5f;
float channel_level(float x, float) { return 5.0f - kSlope * x; }

// One water-level block on string `id` of channel.bid at a constant level.
std::string wse_block(int id, float level) {
  std::ostringstream o;
  o << "BOUNDARY_BEGIN\n  CELLSTRING channel.bid " << id << "\n  WSE_BEGIN\n    WSE_CONSTANT " << level
    << "\n  WSE_END\nBOUNDARY_END\n";
  return o.str();
}

// Levels at the ghost centres, 50 m beyond each end, hold bed + 5 m there.
std::string channel_cards() {
  return "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 12 hrs\nMANNINGS_N_CONSTANT 0.025\n"
         "USE_WALL_FRICTION OFF\n" +
         wse_block(1, channel_level(-50.0f, 0.0f)) + wse_block(2, channel_level(10050.0f, 0.0f));
}

// Manning's uniform-flow speed h^(2/3) S^(1/2) / n.
const float kManning = std::pow(5.0f, 2.0f / 3.0f) * std::sqrt(kSlope) / 0.025f;

// Every cell moves at the Manning speed (within 1 %), straight along the channel, with the
// level within 1 cm of bed + 5 m.
void expect_uniform_flow(float tol) {
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  ASSERT_NEAR(kManning, 0.370f, 0.001f);
  for (int i = 1; i <= g.ncells; ++i) {
    ASSERT_EQ(f.iwet(i), 1) << i;
    EXPECT_NEAR(f.u(i), kManning, tol * kManning) << "cell " << i << " at x " << g.x(i);
    EXPECT_LT(std::fabs(f.v(i)), 1.0e-3f * kManning) << i;
    EXPECT_NEAR(f.p(i) / f.grav, g.zb(i) + 5.0f, 0.01f) << i;
  }
}

TEST_F(WseRun, ManningChannelReachesUniformFlowOnAUniformGrid) {
  std::vector<float> depths;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 100; ++i) depths.push_back(kSlope * (100.0f * i + 50.0f));
  dir.write("channel_grid.cart", tqrtest::cart_grid_text(std::vector<float>(100, 100.0f), std::vector<float>(5, 100.0f), depths));
  dir.write("channel.bid", "2\n5\n1 101 201 301 401\n5\n100 200 300 400 500\n");
  start("GRID_FILE \"channel_grid.cart\"\n", channel_level, channel_cards());
  ASSERT_EQ(g_geo.ncells, 500);
  ASSERT_EQ(g_bnd.nhstr, 2);
  steps(720);
  expect_uniform_flow(0.01f);
  // Uniform across: the five cells of a column agree closely.
  for (int i = 1; i <= 100; ++i)
    for (int j = 1; j < 5; ++j) EXPECT_NEAR(g_flow.u(i + 100 * j), g_flow.u(i), 1.0e-3f * kManning) << i;
}

TEST_F(WseRun, ManningChannelOnATelescopingGridRefinedInItsMiddleThird) {
  // Coarse cells of 100 m, the middle third (x from 3400 to 6600 m) split 2:1; bed from the centre.
  std::vector<teltest::TelRec> recs = teltest::refined_recs(
      100, 5, 100.0f, 0.0f, [](int ci, int) { return ci >= 34 && ci < 66; }, teltest::by_rows);
  std::string west, east;
  int nw = 0, ne = 0;
  for (size_t k = 0; k < recs.size(); ++k) {
    recs[k].depth = kSlope * recs[k].x;
    if (recs[k].x < 100.0f) west += " " + std::to_string(k + 1), ++nw;
    if (recs[k].x > 9900.0f) east += " " + std::to_string(k + 1), ++ne;
  }
  dir.write("channel.tel", teltest::tel_text(recs));
  dir.write("channel.bid", "2\n" + std::to_string(nw) + "\n" + west + "\n" + std::to_string(ne) + "\n" + east + "\n");
  start("TELESCOPING_FILE \"channel.tel\"\n", channel_level, channel_cards());
  ASSERT_EQ(g_geo.ncells, 68 * 5 + 32 * 20);
  steps(720);
  expect_uniform_flow(0.01f);
}

// ---- Filling basin: 1 km x 500 m closed on three sides, a string along its west edge ----
float still(float, float) { return 0.0f; }

std::string basin_cards(const std::string& extra = "") {
  return "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 8 hrs\nRAMP_DURATION 1 hrs\nWATER_VOLUME_BALANCE ON\n"
         "BOUNDARY_BEGIN\n  CELLSTRING basin.bid 1\n  WSE_BEGIN\n    WSE_CONSTANT 0.5\n  WSE_END\nBOUNDARY_END\n" +
         extra;
}

void write_basin(tqrtest::TempDir& dir, const std::vector<float>& depths) {
  dir.write("basin_grid.cart", tqrtest::cart_grid_text(std::vector<float>(10, 100.0f), std::vector<float>(5, 100.0f), depths));
  dir.write("basin.bid", "1\n5\n1 11 21 31 41\n");
}

// Without the walls' drag the inflow is uniform across the string and the basin comes to rest
// (the drag's own effect is the next test).
TEST_F(WseRun, BasinFillsToTheBoundaryLevelAndComesToRest) {
  write_basin(dir, std::vector<float>(50, 2.0f));
  start("GRID_FILE \"basin_grid.cart\"\nUSE_WALL_FRICTION OFF\n", still, basin_cards());
  ASSERT_EQ(g_bnd.nhstr, 1);
  const double v0 = volume();
  steps(480);
  for (int i = 1; i <= g_geo.ncells; ++i) {
    ASSERT_EQ(g_flow.iwet(i), 1) << i;
    EXPECT_NEAR(g_flow.p(i) / g_flow.grav, 0.5f, 1.0e-4f) << i;
    EXPECT_LT(std::fabs(g_flow.u(i)), 1.0e-6f) << i;
    EXPECT_LT(std::fabs(g_flow.v(i)), 1.0e-6f) << i;
  }
  const double gain = volume() - v0, expected = 50 * 1.0e4 * 0.5;
  EXPECT_NEAR(gain, expected, 1.0e-4 * expected);
}

// With the walls' drag the rows along the north and south walls fill more slowly than the middle
// rows. The shear left behind when the filling stops is a level-free circulation that enters
// through the middle of the string and leaves along the walls; the uniform level exerts no force
// on it, and at these speeds the quadratic bed friction takes days to remove it.
TEST_F(WseRun, BasinFilledPastDraggingWallsKeepsASlowCirculationThroughItsString) {
  write_basin(dir, std::vector<float>(50, 2.0f));
  start("GRID_FILE \"basin_grid.cart\"\n", still, basin_cards());
  const double v0 = volume();
  steps(480);
  float umax = 0.0f;
  for (int i = 1; i <= g_geo.ncells; ++i) {
    EXPECT_NEAR(g_flow.p(i) / g_flow.grav, 0.5f, 1.0e-4f) << i;
    umax = std::max({umax, std::fabs(g_flow.u(i)), std::fabs(g_flow.v(i))});
  }
  EXPECT_GT(umax, 1.0e-5f);
  EXPECT_LT(umax, 1.0e-4f);
  // Out along both walls, in through the middle, no net discharge through the string.
  EXPECT_LT(g_flow.u(1), -0.5f * umax);
  EXPECT_LT(g_flow.u(41), -0.5f * umax);
  EXPECT_GT(g_flow.u(21), 0.5f * umax);
  double net = 0.0, gross = 0.0;
  const H_TYPE& r = g_bnd.h_str(1);
  for (int j = 1; j <= r.nbndcells; ++j) {
    net += g_flow.flux(r.faces(j), r.cells(j));
    gross += std::fabs(g_flow.flux(r.faces(j), r.cells(j)));
  }
  EXPECT_LT(std::fabs(net), 0.01 * gross);
  const double gain = volume() - v0, expected = 50 * 1.0e4 * 0.5;
  EXPECT_NEAR(gain, expected, 1.0e-4 * expected);
}

// The basin filled through a string whose level (and velocity) series come per cell from a
// model-data file: a held level of 0.5 m behind the 1 h ramp; the velocity string also pushes a
// current of 0.02 m/s eastward through its inflow faces for the first two hours.
TEST_F(WseRun, BasinFillsThroughStringsWithPerCellSeries) {
  for (const bool withvel : {false, true}) {
    SCOPED_TRACE(withvel ? "level and velocity series" : "level series");
    write_basin(dir, std::vector<float>(50, 2.0f));
    const std::vector<int> ids = {1, 11, 21, 31, 41};
    std::vector<bndtest::H5Set> sets;
    bndtest::add_wse(sets, "West", "WSE_Times", {0.0f, 8.0f}, ids, [](int, int) { return 0.5f; });
    bndtest::add_vel(sets, "West", "Vel_Times", {0.0f, 2.0f, 2.5f, 8.0f}, ids, [](int side, int, int t) {
      return side < 2 && t <= 2 ? 0.02f : 0.0f;
    });
    bndtest::write_h5(dir.str() + "/basin.h5", sets);
    start("TQR_VERSION 5.4\nGRID_FILE \"basin_grid.cart\"\nUSE_WALL_FRICTION OFF\n", still,
          std::string("HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 8 hrs\nRAMP_DURATION 1 hrs\n"
                      "WATER_VOLUME_BALANCE ON\nBOUNDARY_BEGIN\n  CELLSTRING basin.bid 1\n  WSE_BEGIN\n"
                      "    WSE_DATASET basin.h5 \"West\"\n  WSE_END\n") +
              (withvel ? "  VEL_BEGIN\n    VEL_DATASET basin.h5 \"West\"\n  VEL_END\n" : "") + "BOUNDARY_END\n");
    ASSERT_EQ(g_bnd.nmhstr, withvel ? 0 : 1);
    ASSERT_EQ(g_bnd.nmhvstr, withvel ? 1 : 0);
    const double v0 = volume();
    int inflow_checked = 0;
    steps(480, [&] {
      if (!withvel || g_time.timehrs > 2.0) return;
      // While it fills, every inflow face's ghost cell carries the series velocity.
      const MHV_TYPE& r = g_bnd.mhv_str(1);
      for (int j = 1; j <= r.nbndcells; ++j) {
        const int i = r.cells(j), k = r.faces(j), gh = g_geo.cell2cell(k, i);
        if (g_flow.flux(k, i) >= 0.0f) continue;
        EXPECT_EQ(g_flow.u(gh), r.ubnd(j)) << j;
        EXPECT_EQ(g_flow.v(gh), r.vbnd(j)) << j;
        ++inflow_checked;
      }
    });
    if (withvel) {
      EXPECT_GT(inflow_checked, 100);
      EXPECT_FLOAT_EQ(g_bnd.mhv_str(1).ubnd(1), 0.0f);
    }
    for (int i = 1; i <= g_geo.ncells; ++i) {
      ASSERT_EQ(g_flow.iwet(i), 1) << i;
      EXPECT_NEAR(g_flow.p(i) / g_flow.grav, 0.5f, 1.0e-4f) << i;
      EXPECT_LT(std::fabs(g_flow.u(i)), 1.0e-6f) << i;
      EXPECT_LT(std::fabs(g_flow.v(i)), 1.0e-6f) << i;
    }
    const double gain = volume() - v0, expected = 50 * 1.0e4 * 0.5;
    EXPECT_NEAR(gain, expected, 1.0e-4 * expected);
  }
}

TEST_F(WseRun, BasinWithAnUnevenBedFloodsItsLowLandAndKeepsItsShoalDry) {
  // Row by row from the south: land 0.25 m above the still water in the three eastern columns,
  // a shoal 0.7 m high in the middle, a hollow 4 m deep beside it.
  std::vector<float> depths(50, 2.0f);
  for (int j = 0; j < 5; ++j)
    for (int i = 7; i < 10; ++i) depths[static_cast<size_t>(10 * j + i)] = -0.25f;
  const int shoal = 2 * 10 + 5 + 1, hollow = 2 * 10 + 3 + 1;
  depths[static_cast<size_t>(shoal - 1)] = -0.7f;
  depths[static_cast<size_t>(hollow - 1)] = 4.0f;
  write_basin(dir, depths);
  start("GRID_FILE \"basin_grid.cart\"\n", still, basin_cards());
  EXPECT_EQ(g_flow.iwet(10), 0);  // the low land starts dry
  steps(480);
  for (int i = 1; i <= g_geo.ncells; ++i) {
    if (i == shoal) {
      EXPECT_EQ(g_flow.iwet(i), 0);
      continue;
    }
    ASSERT_EQ(g_flow.iwet(i), 1) << i;
    EXPECT_NEAR(g_flow.p(i) / g_flow.grav, 0.5f, 1.0e-3f) << i;
  }
}

// A run started from an initial condition at 0.3 m: the string's ramp starts from the level of
// its cells, so a string held at that level leaves the basin at rest through the ramp (a ramp
// from 0 would draw the basin down by 0.15 m at its middle).
TEST_F(WseRun, RampOfAStringStartsFromTheInitialConditionsLevel) {
  write_basin(dir, std::vector<float>(50, 2.0f));
  std::string eta = "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND 50\nNC 50\nNAME \"Water_Elevation\"\n"
                    "TIMEUNITS hours\nTS 0 0.0\n";
  for (int i = 0; i < 50; ++i) eta += " 0.3\n";
  dir.write("ic_eta.dat", eta + "ENDDS\n");
  dir.write("ic.sup", "SUPER\nDATA \"ic_eta.dat\"\n");
  start("TQR_VERSION 5.4\nGRID_FILE \"basin_grid.cart\"\nINITIAL_CONDITION_FILE \"ic.sup\"\n", nullptr,
        "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 2 hrs\nRAMP_DURATION 1 hrs\n"
        "BOUNDARY_BEGIN\n  CELLSTRING basin.bid 1\n  WSE_BEGIN\n    WSE_CONSTANT 0.3\n  WSE_END\nBOUNDARY_END\n");
  const H_TYPE& r = g_bnd.h_str(1);
  for (int j = 1; j <= r.nbndcells; ++j) EXPECT_FLOAT_EQ(r.wsebnd0(j), 0.3f) << j;
  float worst = 0.0f;
  steps(90, [&] {
    EXPECT_NEAR(r.wsebnd(1), 0.3f, 1.0e-6f);
    for (int i = 1; i <= g_geo.ncells; ++i) {
      worst = std::max({worst, std::fabs(g_flow.u(i)), std::fabs(g_flow.v(i))});
      EXPECT_NEAR(g_flow.p(i) / g_flow.grav, 0.3f, 1.0e-5f) << i;
    }
  });
  EXPECT_GT(g_time.ramp, 0.99f);
  EXPECT_LT(worst, 1.0e-6f);
}

// The walls' drag now acts: a sloshing basin moves differently with and without it.
TEST_F(WseRun, WallFrictionSwitchChangesTheFlowAlongWalls) {
  auto tilt = [](float x, float) { return 0.05f * (500.0f - x) / 500.0f; };
  write_basin(dir, std::vector<float>(50, 2.0f));
  std::vector<float> on, off;
  for (const char* sw : {"ON", "OFF"}) {
    start("GRID_FILE \"basin_grid.cart\"\n", tilt,
          std::string("HYDRO_TIMESTEP 10 sec\nSIMULATION_DURATION 1 hrs\nUSE_WALL_FRICTION_TERMS ") + sw + "\n");
    steps(20);
    std::vector<float>& r = sw[1] == 'N' ? on : off;
    for (int i = 1; i <= g_geo.ncells; ++i) r.push_back(g_flow.u(i));
  }
  // The south row (a wall along x) is slowed more than the middle row.
  const float south = on[4] / off[4], middle = on[24] / off[24];
  EXPECT_LT(south, 1.0f);
  EXPECT_LT(south, middle);
  EXPECT_GT(south, 0.9f);
}

}  // namespace
