// Implicit flow steps on a closed basin of 100 x 10 cells of 100 m, 10 m deep, started in-process
// from a card file: outer iterations, the continuity of the corrected step, still water,
// the seiche, time-step recalculation and the end-of-step updates.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "hotstart/hot_files.h"
#include "hotstart/hotstart.h"
#include "main/driver.h"
#include "main/startup.h"
#include "main/tqr2d.h"
#include "meteorological/met.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "solvers/solvers.h"
#include "temperature/temperature.h"
#include "flow/flow_step_fixture.h"
#include "support/test_support.h"
#include "tel_fixture.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/stop.h"
#include "utilities/run_def.h"

using namespace tqr;

namespace {

constexpr float kL = 10000.0f;  // basin length, m

std::string grid_text(const std::vector<float>& depths) {
  std::string t =
      "GRID_ANGLE 0\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nGRID_NUMBER_CELLS_X 100\nGRID_NUMBER_CELLS_Y 10\n"
      "GRID_RESOLUTION_X 100\nGRID_RESOLUTION_Y 100\nGRID_DEPTHS_BEGIN\n";
  for (float d : depths) t += std::to_string(d) + "\n";
  return t + "GRID_DEPTHS_END\n";
}

float tilted(float x, float y) { return 0.01f * (x - 0.5f * kL) / (0.5f * kL) + 0.005f * (y - 500.0f) / 500.0f; }
float flat(float, float) { return 0.0f; }
float seiche(float x, float) { return 0.05f * std::cos(std::numbers::pi_v<float> * x / kL); }

struct Basin : tqrtest::FlowStepTest {

  // Start-up of a run on the basin (all cells 10 m deep unless depths are given).
  std::string start(float (*level)(float, float), const std::string& cards,
                    std::vector<float> depths = std::vector<float>(1000, 10.0f)) {
    dir.write("basin_grid.cart", grid_text(depths));
    return start_run("basin.tqcards", "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n" + cards, level);
  }
  // One time step as the time loop takes it, without the level shift.
  static void step() {
    TIMING();
    FLOW_IMP();
  }
  static double volume() {
    double v = 0.0;
    for (int i = 1; i <= g_geo.ncells; ++i) v += static_cast<double>(g_flow.h(i)) * g_geo.areap(i);
    return v;
  }
  // Iteration lines " <iter>   <resp>   <resu>   <resv>" of a console text.
  static std::vector<std::array<float, 3>> residual_lines(const std::string& out) {
    std::vector<std::array<float, 3>> r;
    std::istringstream s(out);
    std::string line;
    while (std::getline(s, line)) {
      std::istringstream ls(line);
      int it = 0;
      std::array<float, 3> v{};
      if (line.size() == 54 && (ls >> it >> v[0] >> v[1] >> v[2])) r.push_back(v);
    }
    return r;
  }
};

TEST_F(Basin, OuterIterationsReduceTheResidualsAndTheCorrectedStepConservesVolume) {
  start(tilted, "HYDRO_TIMESTEP 10 sec\nSIMULATION_DURATION 1 hrs\n");
  ASSERT_EQ(g_geo.ncells, 1000);
  g_flow.iterprt = 1;  // every iteration on the console
  const std::string out = tqrtest::capture_stdout(step);
  const auto res = residual_lines(out);
  ASSERT_GE(res.size(), 4u) << out;
  for (int k = 0; k < 3; ++k) {
    EXPECT_LT(res[3][k], res[1][k]) << "equation " << k + 1 << "\n" << out;
    EXPECT_LT(res.back()[k], 0.1f * res[1][k]) << "equation " << k + 1 << "\n" << out;
  }
  // Every wet cell: (h - h1) A + sum(flux) dt = 0 up to the pressure solve's accuracy. The level
  // change is taken from the kinematic pressure: the depth (10 m in single precision) resolves
  // volume changes only to about 0.01 m3 here.
  float worst = 0.0f, change = 0.0f;
  for (int i = 1; i <= g_geo.ncells; ++i) {
    const float dv = (g_flow.p(i) - g_flow.p1(i)) * g_flow.gravinv * g_geo.areap(i);
    float out = 0.0f;
    for (int k = 1; k <= g_geo.ncface(i); ++k) out += g_flow.flux(k, i);
    worst = std::max(worst, std::fabs(dv + out * g_time.dtime));
    change = std::max(change, std::fabs(dv));
  }
  EXPECT_GT(change, 1.0f);  // the surface moved
  EXPECT_LT(worst, 1.0e-3f * change);
  // Mid-basin the surface slope accelerates the water freely: u = -g (d eta/dx) t, same for v.
  EXPECT_NEAR(g_flow.u(450), -9.81f * 2.0e-6f * 10.0f, 2.0e-5f);
  EXPECT_NEAR(g_flow.v(450), -9.81f * 1.0e-5f * 10.0f, 2.0e-4f);
}

TEST_F(Basin, FlatSurfaceStaysExactlyAtRest) {
  start(flat, "HYDRO_TIMESTEP 10 sec\nSIMULATION_DURATION 1 hrs\n");
  steps(3);
  for (int i = 1; i <= g_geo.ncellsD; ++i) {
    ASSERT_EQ(g_flow.u(i), 0.0f) << i;
    ASSERT_EQ(g_flow.v(i), 0.0f) << i;
    for (int k = 1; k <= g_geo.nfacemax; ++k) ASSERT_EQ(g_flow.flux(k, i), 0.0f) << i;
  }
}

TEST_F(Basin, StillWaterOverAnUnevenBedWithPondsAndShoalsStaysAtRest) {
  // Bed from 10 m deep to 0.3 m above the water line; a hollow behind the shoal is a pond.
  std::vector<float> depths(1000);
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 100; ++i) {
      float d = 10.0f - 0.1f * i + 0.2f * std::sin(0.7f * static_cast<float>(i + 3 * j));
      if (i >= 96) d = -0.3f;                // dry shoal
      if (i >= 98 && j >= 4 && j <= 5) d = 0.5f;  // pond behind it
      depths[static_cast<size_t>(j * 100 + i)] = d;
    }
  start(flat, "HYDRO_TIMESTEP 10 sec\nSIMULATION_DURATION 10 hrs\n", depths);
  const int wet0 = NUMBER_WET_CELLS();
  ASSERT_LT(wet0, g_geo.ncellsD);
  steps(500);
  EXPECT_EQ(NUMBER_WET_CELLS(), wet0);
  for (int i = 1; i <= g_geo.ncells; ++i) {
    ASSERT_LT(std::fabs(g_flow.u(i)), 1.0e-6f) << i;
    ASSERT_LT(std::fabs(g_flow.v(i)), 1.0e-6f) << i;
    if (g_flow.iwet(i) == 1) {
      ASSERT_NEAR(g_flow.eta(i), 0.0f, 1.0e-6f) << i;
    }
  }
}

// 1000 steps of 10 s of the seiche: the upward zero crossings of the level at the west end, the
// largest level there over the last period, and the volume drift.
struct SeicheRun {
  double period = 0.0, late_amplitude = 0.0, drift = 0.0;
  size_t crossings = 0;
};

SeicheRun run_seiche() {
  auto vol = [] {
    double v = 0.0;
    for (int i = 1; i <= g_geo.ncells; ++i)
      v += (static_cast<double>(g_flow.p(i)) / g_flow.grav - g_geo.zb(i)) * g_geo.areap(i);
    return v;
  };
  const double v0 = vol();
  std::vector<double> up;
  SeicheRun r;
  double t0 = 0.0, e0 = g_flow.p(1) / g_flow.grav;
  tqrtest::capture_stdout([&] {
    for (int s = 0; s < 1000; ++s) {
      Basin::step();
      FLOW_UPDATE();
      const double e = g_flow.p(1) / g_flow.grav, t = g_time.timesec8;
      if (e0 < 0.0 && e >= 0.0) up.push_back(t0 + (t - t0) * (-e0) / (e - e0));
      if (s >= 1000 - 202) r.late_amplitude = std::max(r.late_amplitude, std::fabs(e));
      t0 = t, e0 = e;
    }
  });
  r.crossings = up.size();
  if (up.size() >= 2) r.period = (up.back() - up.front()) / static_cast<double>(up.size() - 1);
  r.drift = std::fabs(vol() - v0);
  return r;
}

TEST_F(Basin, SeicheOscillatesWithTheShallowWaterPeriodKeepsItsVolumeAndDecaysUnderFriction) {
  const std::string cards = "HYDRO_TIMESTEP 10 sec\nSIMULATION_DURATION 10 hrs\n";
  // Without bottom friction, with the default dynamic friction (tiny in 10 m of water), and with
  // Manning's n = 0.03.
  start(seiche, cards + "BOTTOM_FRICTION_COEF_CONSTANT 0\nUSE_WALL_FRICTION OFF\n");
  const SeicheRun free = run_seiche();
  start(seiche, cards);
  const SeicheRun dynamic = run_seiche();
  start(seiche, cards + "MANNINGS_N_CONSTANT 0.03\n");
  const SeicheRun manning = run_seiche();
  for (const SeicheRun* r : {&free, &dynamic, &manning}) {
    ASSERT_GE(r->crossings, 3u);
    EXPECT_NEAR(r->period, 2019.3, 0.005 * 2019.3);
    EXPECT_LT(r->drift, 1.0e-5 * 1.0e8);
  }
  // The two-level time discretisation damps the frictionless seiche by about (w dt)^2 / 2 per
  // step: to exp(-0.48) = 0.62 of its start after 1000 steps (0.68 measured).
  EXPECT_GT(free.late_amplitude, 0.6 * 0.05);
  EXPECT_LT(free.late_amplitude, 0.75 * 0.05);
  // Quadratic drag cd = g n^2 / h^(1/3) = 0.0041 on u = a sqrt(g/h) sin(pi x/L) sin(w t) takes
  // energy so that da/dt = -C a^2 with C = 0.36 cd sqrt(g) h^(-3/2) = 1.46e-4 /(m s). Over the
  // (numerically decaying) frictionless amplitude that gives 1/(1 + C * integral(a dt)) = 0.94 of
  // it after 1e4 s (0.953 measured); the default roughness (cd 9.7e-4) about 0.986.
  const double ratio = manning.late_amplitude / free.late_amplitude;
  EXPECT_GT(ratio, 0.92);
  EXPECT_LT(ratio, 0.97);
  const double ratio_dynamic = dynamic.late_amplitude / free.late_amplitude;
  EXPECT_GT(ratio_dynamic, 0.975);
  EXPECT_LT(ratio_dynamic, 0.995);
}

// Five periods of the frictionless seiche at 60 s steps (34 a period) on a given number of
// threads: the level series at the west end, its period from the upward zero crossings, the
// largest level over the last period, and the level field at the end.
struct LongStepSeiche {
  std::vector<float> series, p_end;
  double period = 0.0, late_amplitude = 0.0;
};

LongStepSeiche run_long_step_seiche(int threads) {
  const int saved = omp_get_max_threads();
  omp_set_num_threads(threads);
  LongStepSeiche r;
  std::vector<double> up;
  double t0 = g_time.timesec8, e0 = g_flow.p(1) / g_flow.grav;
  tqrtest::capture_stdout([&] {
    for (int s = 0; s < 170; ++s) {
      Basin::step();
      FLOW_UPDATE();
      const double e = g_flow.p(1) / g_flow.grav, t = g_time.timesec8;
      r.series.push_back(static_cast<float>(e));
      if (e0 < 0.0 && e >= 0.0) up.push_back(t0 + (t - t0) * (-e0) / (e - e0));
      if (s >= 170 - 35) r.late_amplitude = std::max(r.late_amplitude, std::fabs(e));
      t0 = t, e0 = e;
    }
  });
  omp_set_num_threads(saved);
  if (up.size() >= 2) r.period = (up.back() - up.front()) / static_cast<double>(up.size() - 1);
  r.p_end.assign(g_flow.p.data(), g_flow.p.data() + g_geo.ncells);
  return r;
}

// Solves whose equation already meets its residual floor are skipped, those at the floor in the
// mean but above it in some cells are reduced a tenth instead of a thousandth, and the answers stay
// those of solving every equation fully in every outer iteration (recorded before the skip existed: period
// 2042.975 s; 0.00486292 m left of the 5 cm after five periods at this long step; the levels at
// the west end after 10, 50 and 170 steps): the period and the amplitude kept per period within
// 0.01 %, the levels within 1e-5 m.
TEST_F(Basin, SolvesAlreadyAtTheirFloorAreSkippedWithoutChangingTheSeiche) {
  start(seiche, "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 10 hrs\nBOTTOM_FRICTION_COEF_CONSTANT 0\n"
                "USE_WALL_FRICTION OFF\n");
  const long p0 = solve_skips(1), q0 = solve_polishes(1);
  const LongStepSeiche r = run_long_step_seiche(1);
  // The pressure correction meets its floor in the later outer iterations of most steps, in the
  // mean at least: its mean residual stalls at the round-off of the continuity imbalance.
  // Measured: 97 skipped solves of the 170 steps.
  std::printf("pressure-correction solves skipped %ld, polished %ld\n", solve_skips(1) - p0, solve_polishes(1) - q0);
  EXPECT_GT(solve_skips(1) - p0, 85);
  EXPECT_GT(solve_polishes(1) - q0, 100);
  ASSERT_GT(r.period, 0.0);
  EXPECT_NEAR(r.period, 2042.975, 1.0e-4 * 2042.975);
  const double kept = std::pow(r.late_amplitude / 0.05, 0.2), kept0 = std::pow(0.00486292 / 0.05, 0.2);
  EXPECT_NEAR(kept, kept0, 1.0e-4 * kept0);
  EXPECT_NEAR(r.late_amplitude, 0.00486292, 1.0e-5);
  EXPECT_NEAR(r.series[9], -0.011309231f, 1.0e-5f);
  EXPECT_NEAR(r.series[49], -0.020793715f, 1.0e-5f);
  EXPECT_NEAR(r.series[169], 0.002715325f, 1.0e-5f);
  // No skip on a solve whose residual is above its floor: with the floors at 0 every solve runs.
  start(seiche, "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 10 hrs\nBOTTOM_FRICTION_COEF_CONSTANT 0\n"
                "USE_WALL_FRICTION OFF\n");
  g_flow.pminres = g_flow.vminres = 0.0f;
  const long p1 = solve_skips(1), u1 = solve_skips(2), v1 = solve_skips(3), q1 = solve_polishes(1);
  run_long_step_seiche(1);
  EXPECT_EQ(solve_polishes(1), q1);
  EXPECT_EQ(solve_skips(1), p1);
  EXPECT_EQ(solve_skips(2), u1);
  EXPECT_EQ(solve_skips(3), v1);
}

// The three-level step at 60 s (34 steps a period) keeps the seiche (at least 97 % of its
// amplitude a period, where the two-level step keeps about 63 %) and converges its outer
// iterations about as fast: the pressure correction's storage term carries the three-level
// weight of the new level, as the continuity it corrects does.
TEST_F(Basin, ThreeLevelStepKeepsTheSeicheAndConvergesAsFastAsTwoLevel) {
  double iters[2] = {0.0, 0.0}, kept[2] = {0.0, 0.0};
  for (int three = 0; three <= 1; ++three) {
    start(seiche, std::string("HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 10 hrs\nBOTTOM_FRICTION_COEF_CONSTANT 0\n"
                              "USE_WALL_FRICTION OFF\n") +
                      (three ? "TEMPORAL_SCHEME THREE-LEVEL\n" : ""));
    long outer = 0;
    double amp = 0.0;
    steps(170, [&] {
      outer += g_flow.iter;
      if (g_time.ntime > 170 - 35) amp = std::max(amp, std::fabs(static_cast<double>(g_flow.p(1)) / g_flow.grav));
    });
    if (three) {
      EXPECT_EQ(g_time.ntsch, 2);
    }
    iters[three] = static_cast<double>(outer) / 170.0;
    kept[three] = std::pow(amp / 0.05, 1.0 / 5.0);
  }
  EXPECT_LT(kept[0], 0.7);
  EXPECT_GT(kept[1], 0.97);
  EXPECT_LT(kept[1], 1.0);
  EXPECT_LE(iters[1], 1.25 * iters[0]) << iters[0] << " " << iters[1];
  // Started from the level extrapolated from the two old levels (and velocities half way), the
  // three-level step takes under 1.1 times the two-level step's outer iterations (1.12 from the
  // last level). The counts do not depend on the thread count.
  EXPECT_LE(iters[1], 1.1 * iters[0]) << iters[0] << " " << iters[1];
}

// A level that is not a number in one cell, at the start of the step and so in every repeat of it:
// every attempt diverges.
void poison() { g_flow.p1(5) = g_flow.p(5) = std::numeric_limits<float>::quiet_NaN(); }

TEST_F(Basin, DivergedStepIsRepeatedFromItsStartWithHalfTheStepUntilTheFloor) {
  start(flat, "HYDRO_TIMESTEP 30 sec\nSIMULATION_DURATION 1 hrs\nVARIABLE_TIMESTEP ON\n");
  poison();
  const std::string out = tqrtest::stop_text(step);
  // Seven repeats at 15 s down to 0.234375 s, each from time 0 and with its own header; the
  // eighth halving reaches 30/256 s and stops.
  std::vector<std::string> order = {",  dt=  30.000, time= 3.00000E+01,"};
  double dt = 30.0;
  for (int k = 1; k <= 7; ++k) {
    dt /= 2.0;
    order.push_back("\n\n Time Step Reduced. Recalculating ...\n");
    order.push_back(",  dt=" + fmt::F(dt, 8, 3) + ", time=" + fmt::ES(dt, 12, 5) + ",");
  }
  order.push_back("ERROR: Model is divergent\n   Please check model setup and restart run\n");
  // Where: the time, the equation, its value and the cell (the level that is not a number).
  order.push_back("   Time 0.0000 hrs, water level ");
  order.push_back(" m in cell ");
  EXPECT_TRUE(tqrtest::contains_in_order(out, order)) << out;
  EXPECT_EQ(tqrtest::count_of(out, "Time Step Reduced"), 7u);
  EXPECT_EQ(g_time.ndtred, 8);
  EXPECT_DOUBLE_EQ(g_time.dtime8, 30.0 / 256.0);
  EXPECT_FLOAT_EQ(g_time.dtime, 0.1171875f);
  EXPECT_DOUBLE_EQ(g_time.timesec8, 30.0 / 256.0);  // from the same start
  const std::string diag = tqrtest::read_file("TQR_DIAG.txt");
  EXPECT_EQ(diag.find("Time Step Reduced"), std::string::npos);  // console only
  EXPECT_NE(diag.find("ERROR: Model is divergent\n   Please check model setup and restart run\n"),
            std::string::npos);
}

TEST_F(Basin, DivergenceFoundByTheConvergenceCheckIsReportedBeforeTheRepeat) {
  start(tilted, "HYDRO_TIMESTEP 30 sec\nSIMULATION_DURATION 1 hrs\nVARIABLE_TIMESTEP ON\n");
  // Debug mode bounds the water level from the sixth outer iteration on; the tilted level
  // (up to 1.5 cm) exceeds 1 mm in every attempt. Without floors no attempt ends its iterations
  // before the sixth.
  const DIAG_DEF saved_diag = g_diag;
  g_diag.debugmode = true;
  g_flow.wsemax = 0.001f * g_flow.grav;
  g_flow.pminres = g_flow.vminres = 0.0f;
  const std::string out = tqrtest::stop_text(step);
  const std::string diag = tqrtest::read_file(g_diag.dgfile);
  g_diag = saved_diag;
  // Each attempt: its header, the iteration lines, the step summary, then the repeat.
  std::vector<std::string> order;
  double dt = 30.0;
  for (int k = 0; k <= 7; ++k, dt /= 2.0) {
    order.push_back(",  dt=" + fmt::F(dt, 8, 3) + ", time=" + fmt::ES(dt, 12, 5) + ",");
    order.push_back("\n        1 ");
    order.push_back("\n        6 ");
    order.push_back("\n   WSE(");
    if (k < 7) order.push_back("\n\n Time Step Reduced. Recalculating ...\n");
  }
  order.push_back("ERROR: Model is divergent\n");
  EXPECT_TRUE(tqrtest::contains_in_order(out, order)) << out;
  EXPECT_DOUBLE_EQ(g_time.dtime8, 30.0 / 256.0);
  // The diagnostic file has each attempt's final iteration line and summary, not the repeat line.
  std::vector<std::string> in_diag;
  for (int k = 0; k <= 7; ++k) in_diag.insert(in_diag.end(), {"\n        6 ", "\n   WSE("});
  EXPECT_TRUE(tqrtest::contains_in_order(diag, in_diag)) << diag;
  EXPECT_EQ(diag.find("\n        1 "), std::string::npos);
  EXPECT_EQ(diag.find("Time Step Reduced"), std::string::npos);
}

TEST_F(Basin, DivergedStepWithoutVariableTimeStepStops) {
  start(flat, "HYDRO_TIMESTEP 30 sec\nSIMULATION_DURATION 1 hrs\nVARIABLE_TIMESTEP OFF\n");
  poison();
  const std::string out = tqrtest::stop_text(step);
  EXPECT_EQ(out.find("Time Step Reduced"), std::string::npos) << out;
  EXPECT_DOUBLE_EQ(g_time.dtime8, 30.0);
  EXPECT_EQ(g_time.ndtred, 0);
  EXPECT_NE(tqrtest::read_file("TQR_DIAG.txt")
                .find("ERROR: Model is divergent\n   Please check model setup and restart run\n"),
            std::string::npos);
}

// The divergence stop names a cell by its id in the grid file, not by the program's own number:
// the basin's first three cells are land, so every file id runs three ahead. A level that is not
// a number in the first active cell dries it, and its neighbour (file id 5, the program's cell 2)
// is the first wet cell whose residual is not a number; in debug mode the tilted level passes a
// 1 cm bound, highest in the north-east corner (file id 1000, the program's cell 997).
TEST_F(Basin, DivergenceStopNamesTheCellByItsFileId) {
  struct Case {
    const char* name;
    bool debug;
    const char* where;
  };
  for (const Case& c : {Case{"residual", false, " m in cell 5 (residual "},
                        Case{"debug bound", true, " m in cell 1000 (beyond the debug bound "}}) {
    SCOPED_TRACE(c.name);
    std::vector<float> depths(1000, 10.0f);
    depths[0] = depths[1] = depths[2] = -999.0f;
    start(c.debug ? tilted : flat, "HYDRO_TIMESTEP 30 sec\nSIMULATION_DURATION 1 hrs\nVARIABLE_TIMESTEP OFF\n", depths);
    ASSERT_EQ(g_geo.ncells, 997);
    ASSERT_EQ(CELL_ID(g_geo, 2), 5);
    ASSERT_EQ(CELL_ID(g_geo, 997), 1000);
    const DIAG_DEF saved_diag = g_diag;
    if (c.debug) {
      g_diag.debugmode = true;
      g_flow.wsemax = 0.01f * g_flow.grav;
      g_flow.pminres = g_flow.vminres = 0.0f;
    } else {
      g_flow.p1(1) = g_flow.p(1) = std::numeric_limits<float>::quiet_NaN();
    }
    const std::string out = tqrtest::stop_text(step);
    g_diag = saved_diag;
    EXPECT_TRUE(tqrtest::contains_in_order(out, {"ERROR: Model is divergent\n", "   Time ", " hrs, water level ", c.where}))
        << out;
  }
}

// The program itself stopped by a diverged step: a level string rising 1 m an hour over a basin
// of 10 x 3 cells, in debug mode with the level bounded at 0.5 m and without the variable time
// step. The message names the time, the variable, its value and its cell (the bound it passed),
// and the solution file keeps every output of the good steps, readable.
TEST(DivergedRun, NamesWhereItWentWrongAndKeepsTheOutputsOfTheGoodSteps) {
  tqrtest::TempDir dir;
  std::vector<float> depths(30, 5.0f);
  dir.write("basin_grid.cart", tqrtest::cart_grid_text(std::vector<float>(10, 100.0f), std::vector<float>(3, 100.0f), depths));
  dir.write("west.bid", "1\n3\n1 11 21\n");
  dir.write("rise.xys", "XYS 1 2 \"rise\"\n0 0\n1 1\n");
  dir.write("basin.tqcards",
            "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
            "SIMULATION_DURATION 1 hrs\nTIME_LIST_1 1 0 1 0.1 hrs\nWSE_OUT_TIMES_LIST 1\nVARIABLE_TIMESTEP OFF\n"
            "DEBUG_MODE ON\nWSE_MAX 0.5\nBOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  WSE_BEGIN\n    WSE_CURVE rise.xys\n"
            "  WSE_END\nBOUNDARY_END\nEND_PARAMETERS\n");
  const auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
  EXPECT_NE(r.status, 0);
  // The level passes 0.5 m in the step to 0.5 h, first at the far end of the basin (cell 20).
  const std::vector<std::string> order = {
      "ERROR: Model is divergent\n", "   Please check model setup and restart run\n",
      "   Time 0.5000 hrs, water level 0.50", " m in cell 20 (beyond the debug bound 0.500000 m)\n"};
  EXPECT_TRUE(tqrtest::contains_in_order(r.out, order)) << r.out;
  EXPECT_TRUE(tqrtest::contains_in_order(tqrtest::read_file(dir.path() / "TQR_DIAG.txt"), order));
  // The outputs at 0 to 0.4 h, each with its 30 levels.
  const hottest::FileData sol = hottest::read_all(dir.path() / "basin_sol.h5");
  bool found = false;
  for (const auto& [path, st] : sol) {
    if (path.find("Water_Elevation") == std::string::npos) continue;
    found = true;
    ASSERT_EQ(st.times.size(), 5u) << path;
    for (size_t k = 0; k < 5; ++k) EXPECT_NEAR(st.times[k], 0.1 * static_cast<double>(k), 1e-6);  // hours, single precision
    ASSERT_EQ(st.values.size(), 5u * 30u);
    // The level rises through the outputs (0.4 m at the string by the last).
    EXPECT_GT(st.values[4 * 30], 0.35f);
    EXPECT_LT(st.values[4 * 30], 0.45f);
  }
  EXPECT_TRUE(found);
}

TEST_F(Basin, RecalculationRestoresTheStartOfTheStepAndOnlyTheTransportThatIsOn) {
  start(tilted, "HYDRO_TIMESTEP 10 sec\nSIMULATION_DURATION 1 hrs\n");
  SAL_DEF saved_sal = g_sal;
  HEAT_DEF saved_heat = g_heat;
  const int nD = g_geo.ncellsD;
  steps(1);   // start of the second step in the level-1 copies
  step();     // the second step, taken and then thrown away
  ASSERT_NE(g_flow.p(450), g_flow.p1(450));
  g_sal.saltrans = true;
  g_sal.sal.resize(nD, 30.0f);
  g_sal.sal1.resize(nD, 20.0f);
  g_heat.heattrans = false;
  g_heat.heat.resize(nD, 15.0f);
  g_heat.heat1.resize(nD, 5.0f);
  // Sediment transport is off and its copies are not even allocated.
  ASSERT_FALSE(g_sed.sedtrans);
  const std::string out = tqrtest::capture_stdout(FLOW_RECALCULATE);
  EXPECT_EQ(out, "\n Time Step Reduced. Recalculating ...\n");
  for (int i = 1; i <= nD; ++i) {
    ASSERT_EQ(g_flow.p(i), g_flow.p1(i)) << i;
    ASSERT_EQ(g_flow.u(i), g_flow.u1(i)) << i;
    ASSERT_EQ(g_flow.v(i), g_flow.v1(i)) << i;
    ASSERT_EQ(g_flow.pp(i), 0.0f) << i;
    for (int k = 1; k <= g_geo.nfacemax; ++k) ASSERT_EQ(g_flow.flux(k, i), g_flow.flux1(k, i)) << i;
    ASSERT_EQ(g_sal.sal(i), 20.0f) << i;
    ASSERT_EQ(g_heat.heat(i), 15.0f) << i;
  }
  EXPECT_DOUBLE_EQ(g_time.dtime8, 5.0);
  EXPECT_DOUBLE_EQ(g_time.timesec8, 15.0);  // 10 s done, then half a step
  EXPECT_EQ(g_time.ntsch, 1);
  EXPECT_EQ(g_time.nstep, 1);
  g_sal = saved_sal;
  g_heat = saved_heat;
}

TEST_F(Basin, WaterBalanceColumnsFollowTheStoredVolume) {
  start(tilted, "HYDRO_TIMESTEP 10 sec\nSIMULATION_DURATION 1 hrs\nWATER_VOLUME_BALANCE ON\n");
  double moved = 0.0, v0 = 0.0;
  for (int i = 1; i <= g_geo.ncells; ++i) v0 += static_cast<double>(g_flow.p(i)) * g_flow.gravinv * g_geo.areap(i);
  std::string out;
  for (int s = 0; s < 3; ++s) {
    out = tqrtest::capture_stdout(step);
    for (int i = 1; i <= g_geo.ncells; ++i)
      moved += std::fabs(static_cast<double>(g_flow.h(i)) - g_flow.h1(i)) * g_geo.areap(i);
    FLOW_UPDATE();
  }
  // Water moved from the high to the low side, but a closed basin keeps its volume: no boundary
  // outflow at all, the face fluxes cancel, and the storage change is rounding of 10 m depths
  // held in single precision (a few m3 over 1e7 m2) against more than 1e3 m3 moved.
  EXPECT_GT(moved, 1.0e3);
  EXPECT_EQ(g_flow.volbndout, 0.0f);
  EXPECT_LT(std::fabs(g_flow.volnetout), 1.0e-2f);
  EXPECT_LT(std::fabs(g_flow.volstore), 20.0f);
  EXPECT_GE(g_flow.volstoremax, std::fabs(g_flow.volstore));
  double v1 = 0.0;
  for (int i = 1; i <= g_geo.ncells; ++i) v1 += static_cast<double>(g_flow.p(i)) * g_flow.gravinv * g_geo.areap(i);
  EXPECT_LT(std::fabs(v1 - v0), 1.0);  // the pressure, which resolves the level, keeps it closely
  // The printed block of the last step: its cumulative columns are the running budget.
  auto e = [](float v) { return fmt::ES(v, 10, 3); };
  const FLOW_DEF& f = g_flow;
  const float cb = f.volstore + f.volbndout, c = f.volstore + f.volnetout;
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"\n               Storage, Net Efflux, Evaporation, Precipitation, Balance\n",
            "  Current   ",
            "\n  Cumulative " + e(f.volstore) + "  " + e(f.volbndout) + "  " + e(0.0f) + "    " + e(0.0f) +
                "  " + e(cb) + "   (boundary efflux)\n",
            "  Cumulative " + e(f.volstore) + "  " + e(f.volnetout) + "  " + e(0.0f) + "    " + e(0.0f) +
                "  " + e(c) + "   (net efflux)\n",
            "  Current Water Percent Mass Error:  ", "\n  Cumulative Water Percent Mass Error:  "}))
      << out;
}

// The program itself on the basin at rest (no card sets a starting level yet): the settings
// summary and, for every step, the report lines. Three steps of 10 s (the run steps while the
// duration, held in single-precision hours, exceeds the time).
TEST(BasinProgram, StepReportFrictionSummaryAndBalanceBlock) {
  tqrtest::TempDir dir;
  dir.write("basin_grid.cart", grid_text(std::vector<float>(1000, 10.0f)));
  dir.write("basin.tqcards",
            "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 10 sec\n"
            "SIMULATION_DURATION 25 sec\nWATER_VOLUME_BALANCE ON\nEND_PARAMETERS\n");
  const auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
  const std::string zero = "     0.0000E+00     0.0000E+00     0.0000E+00\n";
  const std::string balance =
      "\n               Storage, Net Efflux, Evaporation, Precipitation, Balance\n"
      "  Current     0.000E+00   0.000E+00   0.000E+00     0.000E+00   0.000E+00\n"
      "  Cumulative  0.000E+00   0.000E+00   0.000E+00     0.000E+00   0.000E+00   (boundary efflux)\n"
      "  Cumulative  0.000E+00   0.000E+00   0.000E+00     0.000E+00   0.000E+00   (net efflux)\n"
      "  Current Water Percent Mass Error:   0.000E+00   Water Made:   0.000E+00 m3\n"
      "  Cumulative Water Percent Mass Error:   0.000E+00   Water Made:   0.000E+00 m3\n";
  for (int n = 1; n <= 3; ++n) {
    const std::string head = "\n ntime=" + fmt::I(n, 8) + ",  dt=  10.000, time=" + fmt::ES(10.0 * n, 12, 5) +
                             ", Active Cells=1000\n  Flow: iter  P Residual     U Residual     V Residual\n";
    const std::string wse = "   WSE(     1)=   0.0000, U(     1)=  0.000, V(     1)=  0.000\n";
    // Console: iteration 1 (reported at the second) and the final one; the diagnostic file only
    // the final one. Still water starts every iteration at its floors: the second ends the step.
    EXPECT_NE(r.out.find(head + "        1" + zero + "        2" + zero + wse + balance), std::string::npos)
        << n << "\n" << r.out;
    EXPECT_NE(diag.find(head + "        2" + zero + wse + balance), std::string::npos) << n << "\n" << diag;
  }
  EXPECT_EQ(r.out.find(" ntime=       4,"), std::string::npos);
  // The friction block of the settings summary, identical in both.
  const size_t c0 = r.out.find("   Bottom and Wall Friction\n"), d0 = diag.find("   Bottom and Wall Friction\n");
  ASSERT_NE(c0, std::string::npos) << r.out;
  ASSERT_NE(d0, std::string::npos) << diag;
  const std::string block = r.out.substr(c0, r.out.find("\n\n", c0) - c0);
  EXPECT_EQ(diag.substr(d0, diag.find("\n\n", d0) - d0), block);
  EXPECT_TRUE(tqrtest::contains_in_order(
      block, {"Dynamic bottom friction:          ON", "Wall Friction Factor:             1.000",
              "Bed-slope Friction Factor:        OFF"}))
      << block;
}

// The program on the seiche basin at 60 s steps, where later outer iterations skip solves that
// already meet their floor (and, with three time levels and unrelaxed velocities, end the step
// before the sixth): 1, 2, 4 and 8 threads give the same bits (the level and velocity fields
// every 6 minutes, the iteration lines of every step).
class SeicheThreads : public testing::TestWithParam<const char*> {};

TEST_P(SeicheThreads, LongStepSeicheIsTheSameOnAnyNumberOfThreads) {
  // Threads that sleep at barriers instead of spinning: the runs share the machine.
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  tqrtest::TempDir dir;
  std::ostringstream dat;
  dat << "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND 1000\nNC 1000\nNAME \"Water_Elevation\"\nTS 0 0.0\n";
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 100; ++i) dat << 0.05 * std::cos(std::numbers::pi * (i + 0.5) / 100.0) << "\n";
  dat << "ENDDS\n";
  std::vector<hottest::FileData> sols;
  std::vector<std::vector<std::string>> iterations;
  for (int threads : {1, 2, 4, 8}) {
    const std::string sub = "t" + std::to_string(threads);
    dir.write(sub + "/basin_grid.cart", grid_text(std::vector<float>(1000, 10.0f)));
    dir.write(sub + "/ic_eta.dat", dat.str());
    dir.write(sub + "/ic.sup", "SUPER\nSCAT2D \"basin.xy\"\nDATA \"ic_eta.dat\"\n");
    dir.write(sub + "/basin.tqcards",
              "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nNUM_THREADS " +
                  std::to_string(threads) +
                  "\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 1 hrs\nINITIAL_CONDITION_FILE \"ic.sup\"\n"
                  "BOTTOM_FRICTION_COEF_CONSTANT 0\nUSE_WALL_FRICTION OFF\nTIME_LIST_1 1 0 1 0.1 hrs\n"
                  "WSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n" + GetParam() + "END_PARAMETERS\n");
    const auto r = tqrtest::run_tqr2d((dir.path() / sub).string(), {"basin.tqcards", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << r.out;
    sols.push_back(hottest::read_all(dir.path() / sub / "basin_sol.h5"));
    std::vector<std::string> iter;
    for (const std::string& l : tqrtest::split_lines(r.out))
      if (l.size() == 54 && l.compare(0, 5, "     ") == 0 && std::isdigit(static_cast<unsigned char>(l[8])))
        iter.push_back(l);
    EXPECT_GE(iter.size(), 100u) << sub;
    iterations.push_back(iter);
  }
  const hottest::FileData& one = sols.front();
  ASSERT_TRUE(one.count("Simulation/Water_Elevation"));
  const std::vector<float>& eta = one.at("Simulation/Water_Elevation").values;
  ASSERT_GE(eta.size(), 10000u);
  EXPECT_NE(eta[0], eta[eta.size() - 1000]);  // the seiche moved
  for (size_t k = 1; k < sols.size(); ++k) {
    for (const char* name : {"Simulation/Water_Elevation", "Simulation/Current_Velocity"}) {
      ASSERT_TRUE(sols[k].count(name)) << name;
      EXPECT_EQ(sols[k].at(name).values, one.at(name).values) << name << ", run " << k;
    }
    EXPECT_EQ(iterations[k], iterations[0]) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(BasinProgram, SeicheThreads,
                         testing::Values("", "TEMPORAL_SCHEME THREE-LEVEL\nVELOCITY_RELAXATION 1\n"),
                         [](const testing::TestParamInfo<const char*>& i) {
                           return std::string(i.index == 0 ? "TwoLevel" : "ThreeLevelAtFloors");
                         });

}  // namespace
