// Moving shorelines, started in-process from a card file: the frictionless paraboloid bowl whose
// analytic solution oscillates rigidly (wet area and centre level against the analytic ones), and
// a basin with a sloping beach that the sloshing water floods and leaves again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "boundaries/bnd_h5_util.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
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

// Every case runs under both multigrids.
struct Shore : tqrtest::BothMultigridsTest {
  void start(const std::string& grid, float (*eta0)(float, float), const std::string& cards) {
    dir.write("shore_grid.cart", grid);
    start_run("shore.tqcards", "GRID_FILE \"shore_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n" + cards, eta0);
  }
};

// ---- Paraboloid bowl: h0 10 m, radius 4 km, A 0.2195, centred in a 10 km square ----
constexpr float kH0 = 10.0f, kA = 4000.0f, kAmp = 0.2195f, kCx = 5000.0f, kCy = 5000.0f;
const double kOmega = std::sqrt(8.0 * 9.81 * kH0) / kA;  // 2 pi / 897 s
const double kPeriod = 2.0 * std::numbers::pi / kOmega;

double bowl_bed(double r) { return -kH0 * (1.0 - r * r / (kA * kA)); }
double bowl_level(double r, double t) {
  const double c = 1.0 - kAmp * std::cos(kOmega * t), s = std::sqrt(1.0 - kAmp * kAmp);
  return kH0 * (s / c - 1.0 - r * r / (kA * kA) * ((1.0 - kAmp * kAmp) / (c * c) - 1.0));
}
double shoreline(double t) {
  return kA * std::sqrt((1.0 - kAmp * std::cos(kOmega * t)) / std::sqrt(1.0 - kAmp * kAmp));
}
float bowl_start(float x, float y) {
  const double r = std::hypot(x - kCx, y - kCy);
  return static_cast<float>(std::max(bowl_level(r, 0.0), bowl_bed(r)));
}

// What two periods of the bowl show against the analytic solution.
struct BowlRun {
  double worst_shore = 0.0, worst_level_first = 0.0, worst_level_second = 0.0;
  double rmin = 1e9, rmax = 0.0, level_min = 1e9, level_max_second = -1e9;
  int wetted = 0, dried = 0;
  double volume_start = 0.0, volume_drift_max = 0.0;  // water of the model, m3
  double film = 0.0;  // m3 the model added to cells that dried with their level below the bed
};

BowlRun run_bowl(Shore& t, float cell, int dt) {
  const int n = static_cast<int>(std::lround(10000.0f / cell));
  std::vector<float> depths;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      depths.push_back(static_cast<float>(-bowl_bed(std::hypot((i + 0.5) * cell - kCx, (j + 0.5) * cell - kCy))));
  t.start(tqrtest::cart_grid_text(std::vector<float>(n, cell), std::vector<float>(n, cell), depths), bowl_start,
          "HYDRO_TIMESTEP " + std::to_string(dt) +
              " sec\nSIMULATION_DURATION 1 hrs\nWATER_PONDING ON\nTEMPORAL_SCHEME THREE-LEVEL\n"
              "BOTTOM_FRICTION_COEF_CONSTANT 0\nUSE_WALL_FRICTION OFF\nTURBULENCE_MODEL CONSTANT\n"
              "EDDY_VISCOSITY_CONSTANT 0\n");
  const int centre = (n / 2) * n + n / 2 + 1;  // the cell whose corner is the centre of the bowl
  const double rc = std::hypot(g_geo.x(centre) - kCx, g_geo.y(centre) - kCy);
  // Wet cells hold their depth, dry cells the water they kept.
  auto volume = [&] {
    double v = 0.0;
    for (int i = 1; i <= n * n; ++i)
      v += g_geo.areap(i) *
           (g_flow.iwet(i) == 1 ? g_flow.p(i) / g_flow.grav - g_geo.zb(i) : static_cast<double>(g_flow.hheld(i)));
    return v;
  };
  BowlRun r;
  r.volume_start = volume();
  std::vector<int> wet_before(static_cast<size_t>(n * n + 1));
  for (int i = 1; i <= n * n; ++i) wet_before[static_cast<size_t>(i)] = g_flow.iwet(i);
  const int nsteps = static_cast<int>(std::lround(2.0 * kPeriod / dt));
  tqrtest::FlowStepTest::steps(nsteps, [&] {
    const double time = g_time.timesec8;
    int nwet = 0;
    for (int i = 1; i <= n * n; ++i) {
      nwet += g_flow.iwet(i);
      if (g_flow.iwet(i) != wet_before[static_cast<size_t>(i)]) (g_flow.iwet(i) ? r.wetted : r.dried)++;
      wet_before[static_cast<size_t>(i)] = g_flow.iwet(i);
    }
    const double rs = std::sqrt(nwet * cell * cell / std::numbers::pi);
    r.worst_shore = std::max(r.worst_shore, std::fabs(rs - shoreline(time)));
    r.rmin = std::min(r.rmin, rs);
    r.rmax = std::max(r.rmax, rs);
    const double level = g_flow.p(centre) / g_flow.grav, err = std::fabs(level - bowl_level(rc, time));
    double& worst = time <= kPeriod ? r.worst_level_first : r.worst_level_second;
    worst = std::max(worst, err);
    r.level_min = std::min(r.level_min, level);
    if (time > 0.5 * kPeriod && time < 1.5 * kPeriod) r.level_max_second = std::max(r.level_max_second, level);
    // The water the model added to cells that dried below their bed is booked, not lost.
    r.film = g_flow.volfilm;
    r.volume_drift_max = std::max(r.volume_drift_max, std::fabs(volume() - r.volume_start - r.film));
  });
  return r;
}

// The centre level swings between +2.5 and -2.0 m and the shore between 3578 and 4472 m. A cell
// that wets brings only the water it kept while dry (none where the bowl was never wet); the rest
// comes from its neighbours.
void expect_bowl(const BowlRun& r, float cell) {
  EXPECT_LT(r.worst_shore, 1.5 * cell);
  EXPECT_GT(r.level_min, -2.1);
  EXPECT_LT(r.level_min, -1.85);
  EXPECT_GT(r.level_max_second, 2.1);
  EXPECT_LT(r.level_max_second, 2.6);
  EXPECT_GT(r.rmax, 4472.0 - 1.5 * cell);
  EXPECT_LT(r.rmax, 4472.0 + 0.5 * cell);
  EXPECT_LT(r.rmin, 3578.0 + 1.5 * cell);
  EXPECT_GT(r.rmin, 3578.0 - 0.5 * cell);
  EXPECT_GT(r.wetted, 100);
  EXPECT_GT(r.dried, 100);
  // The closed bowl keeps its water through wetting and drying (a wetting cell that started from
  // a film it never held gained 1.1 %; one that took its neighbours' level as its own, 2.6 %).
  EXPECT_GT(r.volume_start, 1.0e8);
  EXPECT_LT(r.volume_drift_max, 1.0e-4 * r.volume_start);
  // No drying cell gives more water than it holds: none is added (9.2e-4 of the bowl's water
  // over two periods of the 200 m grid while drying cells overdrew and were given the lack).
  EXPECT_GE(r.film, 0.0);
  EXPECT_LE(r.film, 1.0e-9 * r.volume_start);
}

// Cells of 200 m (half the resolution of the reference case of 100 m cells, whose run takes
// 15 s) with 10 s steps. The reference case gives 0.20 and 0.28 m over the two periods, the
// shoreline within 122 m and the water within 7.5e-5 of the bowl's (0.24 and 0.37 m while wetting
// cells created the film they never held).
TEST_P(Shore, ParaboloidBowlShorelineAndCentreLevelFollowTheAnalyticSolution) {
  const BowlRun r = run_bowl(*this, 200.0f, 10);
  expect_bowl(r, 200.0f);
  // Measured 0.32 and 0.61 m (0.33 and 0.47 m while wetting cells created the film they never
  // held, 0.50 and 0.73 m before they started from the film): on this coarse grid the damping of
  // the swing is no longer offset by created water. A cell that dries below its bed keeps that
  // deficit and makes it up when it wets again; those deficits account for 0.1 m of the second
  // period.
  EXPECT_LT(r.worst_level_first, 0.4);
  EXPECT_LT(r.worst_level_second, 0.65);
}

// ---- Sloping beach: 1 km x 500 m closed on three sides, the bed rising 2 m from west to east
// (columns of 100 m at depths 0.9, 0.7, ..., -0.9 m), a string along the west edge whose level
// rises from 0 to 0.6 m over 2 h, falls to -0.3 m at 4 h and is held there ----
float flat_zero(float, float) { return 0.0f; }

TEST_P(Shore, SlopingBeachFloodsWithTheRisingLevelAndDriesWithTheFallingOne) {
  std::vector<float> depths;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 10; ++i) depths.push_back(0.9f - 0.2f * static_cast<float>(i));
  dir.write("beach.bid", "1\n5\n1 11 21 31 41\n");
  bndtest::write_h5(dir.str() + "/beach.h5", {{"Tide", "Times", {0.0f, 2.0f, 4.0f, 6.0f}},
                                              {"Tide", "WaterLevel", {0.0f, 0.6f, -0.3f, -0.3f}}});
  start(tqrtest::cart_grid_text(std::vector<float>(10, 100.0f), std::vector<float>(5, 100.0f), depths), flat_zero,
        "HYDRO_TIMESTEP 30 sec\nSIMULATION_DURATION 6 hrs\nBOUNDARY_BEGIN\n  CELLSTRING beach.bid 1\n"
        "  WSE_BEGIN\n    WSE_CURVE beach.h5 \"Tide\"\n    TIME_INTERP_ORDER 1\n  WSE_END\nBOUNDARY_END\n");
  ASSERT_EQ(g_bnd.nhstr, 1);
  // Wet columns: the count of wet cells of each column of five.
  auto wet_columns = [] {
    std::vector<int> c(10, 0);
    for (int i = 1; i <= 50; ++i) c[static_cast<size_t>((i - 1) % 10)] += g_flow.iwet(i);
    return c;
  };
  const std::vector<int> start_wet = wet_columns();
  EXPECT_EQ(start_wet, (std::vector<int>{5, 5, 5, 5, 5, 0, 0, 0, 0, 0}));
  // Level of the column at x = 550 m (bed 0.1 m) over time, and the wet cells at high water.
  std::vector<int> high;
  float peak = -1.0f;
  const int probe = 2 * 10 + 6;
  steps(720, [&] {
    if (std::fabs(g_time.timehrs - 2.0) < 1.0e-6) high = wet_columns();
    if (g_flow.iwet(probe) == 1) peak = std::max(peak, g_flow.p(probe) / g_flow.grav);
  });
  // High water: the beach up to bed 0.3 m is flooded, bed 0.7 m and above stays dry.
  ASSERT_EQ(high.size(), 10u);
  for (int c = 0; c < 7; ++c) EXPECT_EQ(high[static_cast<size_t>(c)], 5) << "column " << c;
  for (int c = 8; c < 10; ++c) EXPECT_EQ(high[static_cast<size_t>(c)], 0) << "column " << c;
  EXPECT_GT(peak, 0.5f);
  EXPECT_LT(peak, 0.65f);
  // Low water at -0.3 m: the beach has dried down to bed -0.5 m; the three deepest columns stay
  // wet at the held level.
  const std::vector<int> end_wet = wet_columns();
  for (int c = 0; c < 3; ++c) EXPECT_EQ(end_wet[static_cast<size_t>(c)], 5) << "column " << c;
  for (int c = 4; c < 10; ++c) EXPECT_EQ(end_wet[static_cast<size_t>(c)], 0) << "column " << c;
  for (int i = 1; i <= 50; ++i)
    if (g_flow.iwet(i) == 1 && (i - 1) % 10 < 3) {
      EXPECT_NEAR(g_flow.p(i) / g_flow.grav, -0.3f, 0.02f) << i;
    }
}

TQR_BOTH_MULTIGRIDS(Shore);

}  // namespace
