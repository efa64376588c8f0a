// Implicit flow steps on a closed basin of 100 x 10 cells of 100 m, 10 m deep, started in-process
// from a card file: outer iterations, the continuity of the corrected step, still water,
// the seiche, time-step recalculation and the end-of-step updates.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "main/driver.h"
#include "main/startup.h"
#include "main/tqr2d.h"
#include "meteorological/met.h"
#include "solvers/solvers.h"
#include "support/test_support.h"
#include "tel_fixture.h"
#include "utilities/diag_lib.h"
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

struct Basin : tqrtest::CaseFolderTest {
  FLOW_DEF saved_flow = g_flow;
  TIME_DEF saved_time = g_time;
  MET_DEF saved_met = g_met;

  void TearDown() override {
    g_initial_level_hook = nullptr;
    g_flow = saved_flow;
    g_time = saved_time;
    g_met = saved_met;
    CaseFolderTest::TearDown();
  }

  // Start-up of a run on the basin (all cells 10 m deep unless depths are given).
  std::string start(float (*level)(float, float), const std::string& cards,
                    std::vector<float> depths = std::vector<float>(1000, 10.0f)) {
    dir.write("basin_grid.cart", grid_text(depths));
    dir.write("basin.tqcards", "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n" + cards);
    g_run = RUN_DEF{};
    STEERING_DEFAULT();
    g_initial_level_hook = level;
    std::istringstream in;
    return tqrtest::capture_stdout([&] {
      GET_COM_ARG({"basin.tqcards", "--non-interactive"}, in);
      g_run.flowon = true;
      SOLUTION_SCHEME_OPTION();
      PRESTART();
    });
  }
  // One time step as the time loop takes it, without the level shift.
  static void step() {
    TIMING();
    FLOW_IMP();
  }
  static std::string steps(int n) {
    return tqrtest::capture_stdout([&] {
      for (int s = 0; s < n; ++s) {
        step();
        FLOW_UPDATE();
      }
    });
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

TEST_F(Basin, SeicheOscillatesWithTheShallowWaterPeriodAndKeepsItsVolume) {
  start(seiche, "HYDRO_TIMESTEP 10 sec\nSIMULATION_DURATION 10 hrs\n");
  auto vol = [] {
    double v = 0.0;
    for (int i = 1; i <= g_geo.ncells; ++i)
      v += (static_cast<double>(g_flow.p(i)) / g_flow.grav - g_geo.zb(i)) * g_geo.areap(i);
    return v;
  };
  const double v0 = vol();
  std::vector<double> up;  // upward zero crossings of the level at the west end
  double t0 = 0.0, e0 = g_flow.p(1) / g_flow.grav;
  tqrtest::capture_stdout([&] {
    for (int s = 0; s < 1000; ++s) {
      step();
      FLOW_UPDATE();
      const double e = g_flow.p(1) / g_flow.grav, t = g_time.timesec8;
      if (e0 < 0.0 && e >= 0.0) up.push_back(t0 + (t - t0) * (-e0) / (e - e0));
      t0 = t, e0 = e;
    }
  });
  ASSERT_GE(up.size(), 3u);
  const double period = (up.back() - up.front()) / static_cast<double>(up.size() - 1);
  EXPECT_NEAR(period, 2019.3, 0.005 * 2019.3);
  EXPECT_LT(std::fabs(vol() - v0), 1.0e-5 * 1.0e8);
}

TEST_F(Basin, DivergedStepWithoutVariableTimeStepStops) {
  start(flat, "HYDRO_TIMESTEP 30 sec\nSIMULATION_DURATION 1 hrs\nVARIABLE_TIMESTEP OFF\n");
  g_flow.p1(5) = g_flow.p(5) = std::numeric_limits<float>::quiet_NaN();
  EXPECT_THROW(tqrtest::capture_stdout(step), StopRequest);
  EXPECT_DOUBLE_EQ(g_time.dtime8, 30.0);
  EXPECT_NE(tqrtest::read_file("TQR_DIAG.txt").find("ERROR: Model is divergent"), std::string::npos);
}

}  // namespace
