// A flat draining into a channel on a fast ebb: 800 x 620 m of 20 m cells, a land row on the
// south edge, a channel 40 m wide along it (bed -1.0 m) open at its west end, and north of it a
// flat whose bed rises from -0.10 m at the channel's edge at 1 in 3,300 (the face from the
// channel up to the flat falls 0.9 m over 20 m, under 1 in 20). From 0.3 m everywhere the level
// at the mouth falls to -0.7 m over 15 min and stays there; 2 h of 60 s steps. The channel runs
// at 2-3 m/s while its level falls through -0.5 m and the flat drains into it across cells that
// have dried at its edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "support/stored_water.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

constexpr int kNx = 40, kNy = 31;
constexpr float kDx = 20.0f;
constexpr float kChannel0 = 20.0f, kChannel1 = 60.0f;  // the channel's rows, y
constexpr float kChannelBed = -1.0f, kEdgeBed = -0.10f, kFlatSlope = 0.0003f;
constexpr float kHigh = 0.3f, kLow = -0.7f;

// Bed (m, positive up) at a cell centre y.
float bed(float y) {
  if (y < kChannel0) return 1.0f;
  if (y < kChannel1) return kChannelBed;
  return kEdgeBed + kFlatSlope * (y - kChannel1);
}
float start_level(float, float) { return kHigh; }

struct Trace {
  double water = 0.0, made = 0.0;  // the start's water and the water gained beyond the boundary's, m3
  double flat0 = 0.0, flat = 0.0;  // the flat's water at the start and at the end, m3
  float fastest = 0.0f;            // the fastest wet cell, m/s
  float lowest = 0.0f;             // the lowest depth a wet cell ended a step with, m
  float held_up = -1.0f;           // the highest a dry cell with a wet neighbour below its bed stood over it, m
  float held = 0.0f;               // the most water a dry flat cell keeps at the end, m
  int cuts = 0;
};

// The flat's water (north of the channel), m3.
double flat_water() {
  double v = 0.0;
  for (int i = 1; i <= g_geo.ncells; ++i)
    if (g_geo.y(i) > kChannel1) v += tqrtest::cell_water(i) * g_geo.areap(i);
  return v;
}

struct EbbFlat : tqrtest::FlowStepTest {
  BND_DEF saved_bnd = g_bnd;
  void TearDown() override {
    g_bnd = saved_bnd;
    tqrtest::FlowStepTest::TearDown();
  }

  Trace run() {
    std::filesystem::remove(dir.path() / "case.tel");  // a telescoping file would be read as the grid
    std::vector<float> depths;
    std::string mouth;
    int nmouth = 0;
    for (int j = 0; j < kNy; ++j)
      for (int i = 0; i < kNx; ++i) {
        const float y = kDx * (static_cast<float>(j) + 0.5f);
        depths.push_back(-bed(y));
        if (i == 0 && y > kChannel0 && y < kChannel1) mouth += " " + std::to_string(j * kNx + 1), ++nmouth;
      }
    dir.write("case_grid.cart",
              tqrtest::cart_grid_text(std::vector<float>(kNx, kDx), std::vector<float>(kNy, kDx), depths));
    dir.write("mouth.bid", "1\n" + std::to_string(nmouth) + "\n" + mouth + "\n");
    char tide[96];
    std::snprintf(tide, sizeof tide, "XYS 1 3 \"tide\"\n0 %g\n0.25 %g\n100 %g\n", kHigh, kLow, kLow);
    dir.write("tide.xys", tide);
    start_run("case.tqcards",
              "GRID_FILE \"case_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nWATER_VOLUME_BALANCE ON\n"
              "SIMULATION_DURATION 100 hrs\nHYDRO_TIMESTEP 60 sec\nRAMP_DURATION 0 hrs\nMANNINGS_N_CONSTANT 0.025\n"
              "BOUNDARY_BEGIN\n  CELLSTRING mouth.bid 1\n  WSE_BEGIN\n    WSE_CURVE tide.xys\n"
              "    TIME_INTERP_ORDER 1\n  WSE_END\nBOUNDARY_END\n",
              start_level);
    EXPECT_EQ(nmouth, 2);
    Trace t;
    t.water = tqrtest::stored_water();
    t.flat0 = flat_water();
    const GEO_DEF& g = g_geo;
    steps(120, [&] {
      const FLOW_DEF& f = g_flow;
      for (int i = 1; i <= g.ncells; ++i) {
        const float depth = f.p(i) * f.gravinv - g.zb(i);
        if (f.iwet(i) == 1) {
          t.fastest = std::max(t.fastest, std::hypot(f.u(i), f.v(i)));
          t.lowest = std::min(t.lowest, depth);
          continue;
        }
        for (int k = 1; k <= g.ncface(i); ++k) {
          const int j = g.cell2cell(k, i);
          if (j <= g.ncells && f.iwet(j) == 1 && f.p(j) * f.gravinv < g.zb(i)) t.held_up = std::max(t.held_up, depth);
        }
      }
    });
    t.made = tqrtest::stored_water() - t.water + g_flow.volbndout;
    t.flat = flat_water();
    t.cuts = g_time.ncuts;
    for (int i = 1; i <= g.ncells; ++i) {
      if (g.y(i) > kChannel1 && g_flow.iwet(i) == 0) t.held = std::max(t.held, g_flow.hheld(i));
    }
    return t;
  }
};

// The ebb runs without a step cut: a dry cell at the flat's edge follows the channel's water
// leaving it and stands no more than a wetting depth (2 drying depths) over its bed, so it is
// not wetted with water it never held. The basin's water changes by what left through the mouth
// (to 1e-7 of it) and drying adds none; no wet cell ends a step below its bed by more than a
// drying depth; the channel runs at 1.5-3.5 m/s; the flat loses more than half its water.
// Measured: no cut, dry cells at most 0.105 m over their beds, 5e-3 m3 of 1.8e5 m3 made, the
// channel at 2.47 m/s, the flat keeping 0.35 of its water. Before, the level behind the edge
// held its dry cells up to 0.30 m over their beds, wetting them; the solve then drove them down
// and the step was cut 5 times between 0.9 and 1.3 h.
TEST_F(EbbFlat, TheFlatDrainsPastItsDriedEdgeWithoutStepCuts) {
  const Trace t = run();
  const float hdry = g_flow.hdry;
  EXPECT_EQ(t.cuts, 0);
  EXPECT_GT(t.held_up, 0.0f);
  EXPECT_LT(t.held_up, 2.5f * hdry);
  EXPECT_LT(std::fabs(t.made), 1.0e-7 * t.water) << t.made << " m3";
  EXPECT_EQ(g_flow.volfilm, 0.0);
  EXPECT_GT(t.lowest, -hdry);
  EXPECT_GT(t.fastest, 1.5f);
  EXPECT_LT(t.fastest, 3.5f);
  EXPECT_GT(t.flat, 0.0);
  EXPECT_LT(t.flat, 0.5 * t.flat0);
  char text[200];
  std::snprintf(text, sizeof text, "%d cuts, held up %.3f m, made %.3e of %.4e m3, flat %.4e -> %.4e m3, fastest %.2f m/s, lowest %.3f m, flat cells keep up to %.3f m",
                t.cuts, t.held_up, t.made, t.water, t.flat0, t.flat, t.fastest, t.lowest, t.held);
  RecordProperty("figures", text);
  std::printf("%s\n", text);
}

}  // namespace
