// Flow state initialisation: fall-backs, derived values, allocation and release.
#include <cmath>
#include <functional>

#include "flow_test_util.h"

using namespace tqr;

namespace {

// Four active cells plus one dummy cell make five, which is why the arrays below have size 5 and
// index 5 is the dummy. The time step is set because FLOW_INIT stops on a step of 0.
struct FlowInit : flowtest::FlowTest {
  void SetUp() override {
    FlowTest::SetUp();
    simple_grid(4);
    g_time.dtime = 60.0f;
  }
};

TEST_F(FlowInit, FallBacksAndDerivedValues) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::function<void()> check;
  };
  const FLOW_DEF& f = g_flow;
  const TIME_DEF& t = g_time;
  // rampdur is in hours and dtime in seconds, so 1 h at 600 s gives 3600 / 600 = 6 steps, and a
  // ramp of 0 is raised to one step of 60 / 3600 h. A minimum depth above the drying depth is
  // lowered to it: 0.3 becomes 0.05.
  const std::vector<Case> cases = {
      {"drying depths on a Cartesian grid", [] { g_flow.hdry = 0.05f; g_flow.hmin = 0.3f; },
       [&] {
         EXPECT_FLOAT_EQ(f.hdryone, 0.25f);
         EXPECT_FLOAT_EQ(f.hdrytwo, 0.1f);
         EXPECT_FLOAT_EQ(f.hmin, 0.05f);
         EXPECT_FALSE(f.narrowchan);
       }},
      {"narrow channels keep the card depths", [] { g_flow.narrowchan = true; g_flow.hdryone = 0.4f; },
       [&] { EXPECT_FLOAT_EQ(f.hdryone, 0.4f); EXPECT_FLOAT_EQ(f.hdrytwo, 0.1f); }},
      {"polygonal cells switch narrow channels on",
       [] { g_geo.ncellpoly = 2; g_flow.hdryone = 0.7f; },
       [&] { EXPECT_TRUE(f.narrowchan); EXPECT_FLOAT_EQ(f.hdryone, 0.7f); EXPECT_TRUE(f.skewcor); }},
      {"skewness correction off without joint or polygonal cells", [] {},
       [&] { EXPECT_FALSE(f.skewcor); }},
      {"skewness correction stays with joint cells", [] { g_geo.ncelljoint = 1; },
       [&] { EXPECT_TRUE(f.skewcor); }},
      {"three-level scheme", [] { g_flow.implwt = 1.0f; },
       [&] {
         EXPECT_EQ(t.ntsch, 2);
         // Weights of the second-order backward difference in time, 1.5 new - 2 old + 0.5 older;
         // 1.5 - 2 + 0.5 is zero, so a constant state has no time derivative.
         EXPECT_FLOAT_EQ(t.ctime1, 1.5f);
         EXPECT_FLOAT_EQ(t.ctime2, 2.0f);
         EXPECT_FLOAT_EQ(t.ctime3, 0.5f);
         // The older time level is stored for this scheme; the two-level case below expects size
         // 0.
         EXPECT_EQ(f.u2.size(), 5);
         EXPECT_EQ(f.h2.size(), 5);
       }},
      {"two-level scheme", [] { g_flow.implwt = 0.0f; },
       [&] { EXPECT_EQ(t.ntsch, 1); EXPECT_EQ(f.u2.size(), 0); EXPECT_FLOAT_EQ(t.ctime1, 0.0f); }},
      {"explicit scheme ignores the weighting", [] { g_flow.implwt = 1.0f; g_flow.nfsch = 1; },
       [&] {
         EXPECT_EQ(t.ntsch, 1);
         EXPECT_EQ(t.nprt, 4000);
         EXPECT_EQ(f.vis.size(), 5);
         // The explicit scheme solves no matrix, so the coefficients and the pressure correction
         // are not allocated, while the eddy viscosity is.
         EXPECT_EQ(f.acoef.size(), 0);
         EXPECT_EQ(f.pp.size(), 0);
       }},
      {"semi-implicit report interval", [] { g_flow.nfsch = 2; }, [&] { EXPECT_EQ(t.nprt, 4000); }},
      {"zero ramp is one step", [] { g_time.rampdur = 0.0f; },
       [&] { EXPECT_EQ(t.nramp, 1); EXPECT_FLOAT_EQ(t.ramp, 1.0f); EXPECT_FLOAT_EQ(t.rampdur, 60.0f / 3600.0f); }},
      {"ramp of six steps starts at 0", [] { g_time.dtime = 600.0f; g_time.rampdur = 1.0f; },
       [&] { EXPECT_EQ(t.nramp, 6); EXPECT_FLOAT_EQ(t.ramp, 0.0f); }},
      {"morphologic factor ramp starts at 1", [] { g_sed.morfac0 = 10.0f; g_sed.tmorfacramp = 2.0f; },
       [&] { EXPECT_FLOAT_EQ(g_sed.morfac, 1.0f); }},
      {"morphologic factor without ramp", [] { g_sed.morfac0 = 10.0f; },
       [&] { EXPECT_FLOAT_EQ(g_sed.morfac, 10.0f); }},
      {"SUBGRID without horizontal coefficient", [] { g_flow.vischor = 0.0f; },
       [&] { EXPECT_EQ(f.turbmodel, 2); }},
      {"CONSTANT without viscosity runs upwind",
       [] { g_flow.turbmodel = 0; g_flow.visconst = 0.0f; g_flow.advscheme = 4; },
       [&] { EXPECT_EQ(f.advscheme, 1); }},
      {"CONSTANT with viscosity keeps the scheme", [] { g_flow.turbmodel = 0; },
       [&] { EXPECT_EQ(f.advscheme, 4); }},
      {"eddy-viscosity area coefficients", [] { g_flow.vischor = 0.5f; },
       [&] { EXPECT_FLOAT_EQ(f.vischora, 25.0f); EXPECT_FLOAT_EQ(f.vischora2, 625.0f); }},
      {"mixing length allocates the wall distance", [] { g_flow.turbmodel = 4; },
       [&] { ASSERT_EQ(f.diswall.size(), 5); EXPECT_FLOAT_EQ(f.diswall(5), 1.0e8f); }},  // the dummy cell keeps it
      {"Coriolis f-plane at 45 degrees", [] { g_geo.avglat = 45.0f; },
       [&] {
         // Twice the earth's rotation rate times the sine of the latitude: 1.4544411e-4 * 0.70711
         // = 1.02845e-4.
         EXPECT_NEAR(f.fcorc, 1.02845e-4f, 1e-9f);
         EXPECT_FLOAT_EQ(f.fcor(1), f.fcorc);
         EXPECT_FLOAT_EQ(f.fcor(5), f.fcorc);
       }},
      {"Coriolis beta-plane at the equator",
       [] {
         g_flow.icorplane = 2;
         // The dummy cell gets a y as well, but the mean leaves it out: with it the mean would be
         // 3000 instead of 2500.
         for (int i = 1; i <= 5; ++i) g_geo.y(i) = 1000.0f * i;
       },
       [&] {
         // Ybar over the 4 active cells is 2500 m.
         EXPECT_FLOAT_EQ(f.fcorc, 0.0f);
         // The base value is 0 at the equator, so just the beta term is left: cell 1 lies 1500 m
         // south of the mean and gets about -3.42e-8.
         EXPECT_NEAR(f.fcor(1), 1.4544411e-4f * (1000.0f - 2500.0f) / 6371000.0f, 1e-12f);
         EXPECT_NEAR(f.fcor(5), 1.4544411e-4f * (5000.0f - 2500.0f) / 6371000.0f, 1e-12f);
         EXPECT_NEAR(f.fcorbeta, 1.4544411e-4f / 6371000.0f, 1e-14f);
       }},
      {"water properties by default (UNESCO)", [] {},
       [&] {
         EXPECT_NEAR(f.rhow, 1025.9728f, 2e-3f);
         EXPECT_NEAR(f.viscos, 1.1812e-6f, 2e-9f);
         EXPECT_FLOAT_EQ(f.gravinv, 1.0f / 9.81f);
       }},
      {"card density gives the salinity", [] { g_flow.rhow = 1025.0f; g_flow.idens = 0; },
       [&] { EXPECT_FLOAT_EQ(f.rhow, 1025.0f); EXPECT_NEAR(f.watersal, 33.74f, 0.01f); }},
      {"card density and viscosity stay",
       [] { g_flow.rhow = 1000.0f; g_flow.idens = 0; g_flow.viscos = 1.0e-6f; g_flow.ivisc = 0; },
       [&] { EXPECT_FLOAT_EQ(f.rhow, 1000.0f); EXPECT_FLOAT_EQ(f.viscos, 1.0e-6f); }},
      {"residuals cleared", [] { g_flow.ressolv(1) = 3.0f; },
       [&] { EXPECT_FLOAT_EQ(f.ressolv(1), 0.0f); EXPECT_FLOAT_EQ(f.resref(5), 1.0e10f); }},
      {"time origin", [] { g_time.stime = 7200.0f; g_time.ntime = 9; },
       [&] {
         // stime is in seconds: 7200 s gives 2 hours, and the step counter goes back from 9 to 0.
         EXPECT_DOUBLE_EQ(t.timesec8, 7200.0);
         EXPECT_FLOAT_EQ(t.timehrs, 2.0f);
         EXPECT_EQ(t.ntime, 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FLOW_DEFAULT();
    SOLV_DEFAULT();
    // Clears the morphologic factor and its ramp time, which some cases set.
    g_sed = SED_DEF{};
    // The grid is rebuilt for each case because some of them change its cell counts or
    // coordinates.
    simple_grid(4);
    g_time.dtime = 60.0f;
    // Comes after the common time step, so that a case can replace it, as the 600 s ramp case
    // does, and before FLOW_INIT, which derives its values from these settings.
    c.setup();
    FLOW_INIT();
    c.check();
    FLOW_CLEANUP();
    EXPECT_EQ(g_flow.iwet.size(), 0);
    EXPECT_EQ(g_flow.flux.size(), 0);
    EXPECT_EQ(g_flow.fcor.size(), 0);
  }
}

TEST_F(FlowInit, IterationLimitsPerSolverAndGridSize) {
  struct Case {
    int isolv, ncells, joint;
    std::array<int, 5> lim;
    int maxit, isolv_after;
  };
  // Solver 4 shows the effect of grid size: 30 outer iterations for 100000 cells, 20 for 7, with
  // the same limits per equation. Solvers 6 and 7 are replaced by 4 when the grid has joint cells
  // and take its limits, {20, 5, 5, 3, 3}; solver 8 stays and keeps its own.
  const std::vector<Case> cases = {
      {4, 100000, 0, {20, 5, 5, 3, 3}, 30, 4},  {1, 100000, 0, {100, 30, 30, 15, 15}, 50, 1},
      {4, 7, 0, {20, 5, 5, 3, 3}, 20, 4},       {2, 7, 0, {80, 20, 20, 15, 15}, 30, 2},
      {3, 7, 0, {15, 5, 5, 5, 5}, 20, 3},       {5, 7, 0, {20, 5, 5, 3, 3}, 20, 5},
      {6, 7, 0, {30, 7, 7, 5, 5}, 20, 6},       {6, 7, 2, {20, 5, 5, 3, 3}, 20, 4},
      {7, 7, 2, {20, 5, 5, 3, 3}, 20, 4},       {8, 7, 2, {30, 7, 7, 5, 5}, 20, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "isolv " << c.isolv << ", " << c.ncells << " cells");
    FLOW_DEFAULT();
    SOLV_DEFAULT();
    simple_grid(c.ncells);
    g_geo.ncelljoint = c.joint;
    g_time.dtime = 60.0f;
    g_solv.isolv = c.isolv;
    FLOW_INIT();
    EXPECT_EQ(g_solv.isolv, c.isolv_after);
    EXPECT_EQ(g_flow.maxit, c.maxit);
    EXPECT_EQ(g_flow.maxitcard, c.maxit);
    for (int k = 1; k <= 5; ++k) {
      EXPECT_EQ(g_flow.maxitsolv(k), c.lim[k - 1]) << k;
      EXPECT_EQ(g_flow.maxitsolv0(k), c.lim[k - 1]) << k;
    }
    FLOW_CLEANUP();
  }
  // Card values stay; only the equations without a card value take the defaults.
  FLOW_DEFAULT();
  SOLV_DEFAULT();
  simple_grid(7);
  g_time.dtime = 60.0f;
  // Working limit and copy are set together, as the iteration cards do; equation 2 has no card
  // value and takes its default 5 below.
  g_flow.maxitsolv(1) = g_flow.maxitsolv0(1) = 50;
  g_flow.maxit = g_flow.maxitcard = 12;
  FLOW_INIT();
  EXPECT_EQ(g_flow.maxitsolv(1), 50);
  EXPECT_EQ(g_flow.maxitsolv(2), 5);
  EXPECT_EQ(g_flow.maxitsolv0(1), 50);
  EXPECT_EQ(g_flow.maxit, 12);
}

TEST_F(FlowInit, StateStartsFromAFlatZeroWaterLevel) {
  g_geo.zb(2) = 1.0f;  // above the water
  // Ponding and narrow channels keep the wetting and drying to the depth test.
  g_flow.ponding = true;
  g_flow.narrowchan = true;
  FLOW_INIT();
  const FLOW_DEF& f = g_flow;
  EXPECT_EQ(f.iwet.size(), 5);
  EXPECT_EQ(f.flux.size(), 4 * 5);
  EXPECT_EQ(f.acoef.size(), 4 * 5);
  EXPECT_EQ(f.rsp.size(), 5);
  EXPECT_EQ(f.iwet(1), 1);
  EXPECT_EQ(f.iwet(2), 0);
  // Level 0 over a bed at -2 m; h1 starts equal, so the old time level matches the new one.
  EXPECT_FLOAT_EQ(f.h(1), 2.0f);
  EXPECT_FLOAT_EQ(f.h1(1), 2.0f);
  EXPECT_EQ(f.hvolbal0.size(), 0);
  // Five cells with the dummy, less the dry cell 2.
  EXPECT_EQ(NUMBER_WET_CELLS(), 4);
}

TEST_F(FlowInit, CardDensityBelowFreshWaterStops) {
  g_flow.idens = 0;
  // Salinity is derived from a card density, and 900 lies below fresh water, where no valid
  // salinity exists, so the run stops.
  g_flow.rhow = 900.0f;
  const std::string out = flowtest::stop_text([] { FLOW_INIT(); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"ERROR: Invalid water density: 900.0000 kg/m^3", "  Below the density of fresh water at 15.00000 C"}))
      << out;
}

TEST_F(FlowInit, MissingTimeStepStops) {
  g_time.dtime = 0.0f;
  const std::string out = flowtest::stop_text([] { FLOW_INIT(); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"ERROR: Invalid time step:", "0.000000"})) << out;
}

}  // namespace
