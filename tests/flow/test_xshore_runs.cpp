// Wind-driven flow through cross-shore boundaries, started in-process from a card file: a flat
// channel reaches the friction-limited current V = sqrt(F / cd), a sloping beach also carries the
// cross-shore set-up along its strings, and still water stays at rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "flow/flow_step_fixture.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "meteorological/met.h"
#include "support/stored_water.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

// 2 km across (x, 10 cells of 200 m) by 10 km along (y, 20 rows of 500 m); walls along x = 0 and
// x = 2 km, a cross-shore string on each y end.
constexpr int kNx = 10, kNy = 20;
constexpr float kRho = 1025.0f;

float still(float, float) { return 0.0f; }

struct XshoreRun : tqrtest::FlowStepTest {
  // depth(i) for the column i = 0..kNx-1.
  void start(float (*depth)(int)) {
    std::vector<float> depths;
    for (int j = 0; j < kNy; ++j)
      for (int i = 0; i < kNx; ++i) depths.push_back(depth(i));
    dir.write("chan_grid.cart", tqrtest::cart_grid_text(std::vector<float>(kNx, 200.0f), std::vector<float>(kNy, 500.0f), depths));
    std::string south, north;
    for (int i = 1; i <= kNx; ++i) {
      south += " " + std::to_string(i);
      north += " " + std::to_string(i + kNx * (kNy - 1));
    }
    dir.write("chan.bid", "2\n" + std::to_string(kNx) + "\n" + south + "\n" + std::to_string(kNx) + "\n" + north + "\n");
    start_run("run.tqcards",
              "GRID_FILE \"chan_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 120 sec\n"
              "SIMULATION_DURATION 24 hrs\nMANNINGS_N_CONSTANT 0.025\nUSE_WALL_FRICTION OFF\n"
              "CROSS_SHORE_CELLSTRING chan.bid 1\nCROSS_SHORE_CELLSTRING chan.bid 2\n",
              still);
  }
  // A constant wind stress (Pa) as the momentum equations and the boundary forcing read it.
  static void wind(float taux, float tauy) {
    g_met.windcurveon = true;
    g_met.windlagrangian = 0;
    g_met.tauwindconstx = taux / kRho;
    g_met.tauwindconsty = tauy / kRho;
  }
  static int cell(int i, int j) { return i + kNx * (j - 1); }  // 1-based column and row
  static float level(int c) { return g_flow.p(c) * g_flow.gravinv; }
};

float flat(int) { return 5.0f; }
float beach(int i) { return 8.0f - 7.0f * (static_cast<float>(i) + 0.5f) / kNx; }  // -8 m to -1 m bed

TEST_F(XshoreRun, AlongChannelWindDrivesTheFrictionLimitedCurrentThroughBothStrings) {
  start(flat);
  ASSERT_EQ(g_bnd.ncsstr, 2);
  wind(0.0f, 0.1f);
  steps(720);
  const FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  // cd = g n^2 / h^(1/3) for n = 0.025 and h = 5 m; V = sqrt(F / cd).
  const float cd = 9.81f * 0.025f * 0.025f / std::cbrt(5.0f);
  const float V = std::sqrt(0.1f / kRho / cd);
  ASSERT_NEAR(cd, 0.003586f, 2.0e-6f);
  ASSERT_NEAR(V, 0.165f, 0.001f);
  for (int c = 1; c <= g.ncells; ++c) {
    ASSERT_EQ(f.iwet(c), 1) << c;
    EXPECT_NEAR(f.v(c), V, 0.02f * V) << "cell " << c << " at y " << g.y(c);
    EXPECT_LT(std::fabs(f.u(c)), 0.02f * V) << c;
  }
  // The inflow (south) string's ghosts carry the same current.
  const CS_TYPE& in = g_bnd.cs_str(1);
  for (int j = 1; j <= in.nbndcells; ++j) {
    const int gh = g.cell2cell(in.faces(j), in.cells(j));
    EXPECT_NEAR(f.v(gh), V, 0.02f * V) << j;
    EXPECT_NEAR(in.xswork2(j), V, 0.02f * V) << j;
  }
  // Level uniform across every row.
  for (int j = 1; j <= kNy; ++j)
    for (int i = 2; i <= kNx; ++i) EXPECT_NEAR(level(cell(i, j)), level(cell(1, j)), 1.0e-3f) << i << " " << j;
}

TEST_F(XshoreRun, BeachStringsCarryTheCrossShoreSetUpOfTheInterior) {
  start(beach);
  wind(0.5f, 0.1f);
  steps(720);
  const FLOW_DEF& f = g_flow;
  // Set-up g h d(eta)/dx = Fx from the deep to the shallow end: about 3 cm over the 2 km for
  // still-water depths, 2.45 cm between the end cells' centres. Measured 2.20 cm (0.90 of it) at
  // any velocity relaxation.
  const float fx = 0.5f / kRho;
  double still_rise = 0.0;
  for (int i = 1; i < kNx; ++i) {
    const float h1 = beach(i - 1), h2 = beach(i);
    still_rise += 2.0 * fx * 200.0 / (9.81 * (h1 + h2));
  }
  ASSERT_NEAR(still_rise, 0.0245, 0.0005);
  const int mid = kNy / 2;
  const float interior = level(cell(kNx, mid)) - level(cell(1, mid));
  std::printf("set-up across the middle row %.5f m, still-water estimate %.5f m\n", interior, still_rise);
  EXPECT_GT(interior, 0.88f * static_cast<float>(still_rise));
  EXPECT_LT(interior, 1.1f * static_cast<float>(still_rise));
  for (int s = 1; s <= 2; ++s) {
    const CS_TYPE& r = g_bnd.cs_str(s);
    ASSERT_EQ(r.cells(1) % kNx, 1) << s;  // deep end first
    const float along = r.xswse(r.nbndcells) - r.xswse(1);
    const int row = s == 1 ? 2 : kNy - 1;  // the neighbouring interior row
    const float inside = level(cell(kNx, row)) - level(cell(1, row));
    EXPECT_NEAR(along, inside, 0.02f * inside) << s;
    // And the string's cells themselves follow it.
    EXPECT_NEAR(level(r.cells(r.nbndcells)) - level(r.cells(1)), inside, 0.02f * inside) << s;
  }
  for (int c = 1; c <= g_geo.ncells; ++c) EXPECT_GT(f.v(c), 0.0f) << c;
}

TEST_F(XshoreRun, StillWaterWithoutForcingStaysAtRest) {
  start(beach);
  steps(30);
  const FLOW_DEF& f = g_flow;
  for (int c = 1; c <= g_geo.ncells; ++c) {
    EXPECT_LT(std::fabs(f.u(c)), 1.0e-6f) << c;
    EXPECT_LT(std::fabs(f.v(c)), 1.0e-6f) << c;
    EXPECT_NEAR(level(c), 0.0f, 1.0e-5f) << c;
  }
}

// The beach of the cross-shore strings' use: 60 x 20 cells of 20 m on a 1:50 slope (bed -10 m
// offshore to +1.8 m), a level string held at 0 along the offshore edge, a cross-shore string on
// each lateral row, and a 10 m/s wind along the shore for 3 h. The longshore current enters through
// one string and leaves through the other; the water of the model changes by exactly what crossed
// the boundaries, to 1e-4 of the volume exchanged through the strings (the strings' outflow faces
// once held the string's level in the pressure correction and moved water that no face carried:
// 16,200 m3 of "efflux" for a storage change of 117 m3).
float beach_level0(float, float) { return 0.0f; }

TEST_F(XshoreRun, LongshoreCurrentThroughTheStringsOfASlopingBeachKeepsTheWater) {
  constexpr int nx = 60, ny = 20;
  std::vector<float> depths;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) depths.push_back(10.0f - 0.4f * static_cast<float>(i));
  dir.write("beach_grid.cart", tqrtest::cart_grid_text(std::vector<float>(nx, 20.0f), std::vector<float>(ny, 20.0f), depths));
  std::string west = "1\n" + std::to_string(ny) + "\n", south, north;
  for (int j = 0; j < ny; ++j) west += " " + std::to_string(j * nx + 1);
  for (int i = 1; i <= nx; ++i) {
    south += " " + std::to_string(i);
    north += " " + std::to_string(i + nx * (ny - 1));
  }
  dir.write("west.bid", west + "\n");
  dir.write("xs.bid", "2\n" + std::to_string(nx) + "\n" + south + "\n" + std::to_string(nx) + "\n" + north + "\n");
  dir.write("speed.xys", "XYS 1 2 \"speed\"\n0 10\n10 10\n");
  dir.write("dir.xys", "XYS 1 2 \"dir\"\n0 180\n10 180\n");
  start_run("beach.tqcards",
            "GRID_FILE \"beach_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 30 sec\n"
            "SIMULATION_DURATION 3 hrs\nWATER_VOLUME_BALANCE ON\nMANNINGS_N_CONSTANT 0.025\n"
            "WIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\nCROSS_SHORE_CELLSTRING xs.bid 1\n"
            "CROSS_SHORE_CELLSTRING xs.bid 2\nBOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  WSE_BEGIN\n"
            "    WSE_CONSTANT 0.0\n  WSE_END\nBOUNDARY_END\n",
            beach_level0);
  ASSERT_EQ(g_bnd.ncsstr, 2);
  auto water = [] { return tqrtest::stored_water(); };
  const double w0 = water();
  double exchanged = 0.0, through_strings = 0.0;
  steps(360, [&] {
    for (int s = 1; s <= g_bnd.ncsstr; ++s) {
      const CS_TYPE& r = g_bnd.cs_str(s);
      for (int j = 1; j <= r.nbndcells; ++j) {
        const double q = g_flow.flux(r.faces(j), r.cells(j)) * g_time.dtime8;
        exchanged += std::fabs(q);
        through_strings += q;
      }
    }
  });
  // A longshore current crossed both strings.
  EXPECT_GT(exchanged, 1.0e6);
  EXPECT_GT(g_flow.v(10 + nx * 10), 0.05f);
  // The water against the boundary efflux, and the printed storage against both.
  const double scale = 1.0e-4 * exchanged;
  EXPECT_NEAR(water() - w0, -static_cast<double>(g_flow.volbndout) + g_flow.volfilm, scale);
  EXPECT_NEAR(g_flow.volstore, water() - w0, scale);
  EXPECT_NEAR(g_flow.volstore + g_flow.volbndout - g_flow.volfilm, 0.0, scale);
  EXPECT_LT(std::fabs(through_strings), exchanged);
}

}  // namespace
