// Wind from meteorological stations: inverse-distance weights, the cleaning and conversion of the
// series, the ramp and the stress, the wind set-up of the basic basin, and the set-up errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "boundaries/bnd_h5_util.h"
#include "flow/flow.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "meteorological/met.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

float still(float, float) { return 0.0f; }

std::string xys(const std::vector<float>& t, const std::vector<float>& v) {
  std::string s = "XYS 1 " + std::to_string(t.size()) + " \"curve\"\n";
  for (size_t i = 0; i < t.size(); ++i) s += std::to_string(t[i]) + " " + std::to_string(v[i]) + "\n";
  return s;
}

// A station block reading speed and direction curves, at (x, y) with the given extra cards.
std::string station(const std::string& name, float x, float y, const std::string& extra = "",
                    const std::string& speed = "speed.xys", const std::string& dir = "dir.xys") {
  return "MET_STATION_BEGIN\n  NAME " + name + "\n  WIND_SPEED_CURVE " + speed + "\n  WIND_DIRECTION_CURVE " + dir +
         "\n  COORDINATES " + std::to_string(x) + " " + std::to_string(y) + "\n" + extra + "MET_STATION_END\n";
}

struct StationRun : tqrtest::FlowStepTest {
  // The basin of the basic example: 100 x 10 cells of 100 m, 10 m deep, at rest.
  std::string basin(const std::string& cards) {
    dir.write("basin_grid.cart", tqrtest::read_file(std::string(TQR_SOURCE_DIR) + "/examples/basic/basic_grid.cart"));
    return start_run("basin.tqcards",
                     "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
                     "SIMULATION_DURATION 12 hrs\nRAMP_DURATION 3 hrs\n" +
                         cards,
                     still);
  }
  static int cell_at(float x, float y) {
    for (int i = 1; i <= g_geo.ncells; ++i)
      if (std::fabs(g_geo.lon(i) - x) < 1.0f && std::fabs(g_geo.lat(i) - y) < 1.0f) return i;
    return 0;
  }
  static double column_level(int side) {
    const GEO_DEF& g = g_geo;
    float xe = g.x(1);
    for (int i = 1; i <= g.ncells; ++i) xe = side < 0 ? std::min(xe, g.x(i)) : std::max(xe, g.x(i));
    double sum = 0.0;
    int n = 0;
    for (int i = 1; i <= g.ncells; ++i)
      if (std::fabs(g.x(i) - xe) < 1.0f) sum += g_flow.p(i) / g_flow.grav, ++n;
    return sum / n;
  }
};

// The cell centred at (50, 50) lies 100 m from a station at (150, 50) and 200 m from one at
// (-150, 50); a station on the centre takes the cell alone.
TEST_F(StationRun, InverseDistanceWeights) {
  dir.write("speed.xys", xys({0, 12}, {5, 5}));
  dir.write("dir.xys", xys({0, 12}, {270, 270}));
  struct Case {
    const char* what;
    std::string cards;
    std::vector<float> weights;
  } cases[] = {
      {"one station", station("A", 5000, 500, "  POWER_PARAMETER 3\n"), {1.0f}},
      {"power 1", station("A", 150, 50) + station("B", -150, 50), {2.0f / 3.0f, 1.0f / 3.0f}},
      {"power 2", station("A", 150, 50, "  POWER_PARAMETER 2\n") + station("B", -150, 50, "  POWER_PARAMETER 2\n"),
       {0.8f, 0.2f}},
      {"on the centre", station("A", 150, 50) + station("B", 50, 50), {0.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    basin(c.cards);
    const int i = cell_at(50, 50);
    ASSERT_GT(i, 0);
    ASSERT_EQ(g_met.nmetsta, static_cast<int>(c.weights.size()));
    for (int k = 1; k <= g_met.nmetsta; ++k) EXPECT_NEAR(g_met.stawgt(i, k), c.weights[k - 1], 1e-6f);
    for (int j = 1; j <= g_geo.ncells; ++j) {
      float sum = 0.0f;
      for (int k = 1; k <= g_met.nmetsta; ++k) sum += g_met.stawgt(j, k);
      ASSERT_NEAR(sum, 1.0f, 1e-5f) << "cell " << j;
    }
  }
}

// Speed 5 from 270 degrees is (5, 0) in the grid axes; missing speeds (below -90) and directions
// (below -900) are calm, a speed of -90 is not missing; the wind carries the ramp and the stress
// follows the drag law of the ramped wind.
TEST_F(StationRun, SeriesComponentsRampAndStress) {
  dir.write("speed.xys", xys({0, 1, 2, 3, 12}, {5, -99, 5, -90, 5}));
  dir.write("dir.xys", xys({0, 1, 2, 3, 12}, {270, 270, -999, 270, 270}));
  basin(station("A", 5000, 500));
  const METSTA_TYPE& s = g_met.metsta(1);
  ASSERT_EQ(s.ntimes, 5);
  const float ex[] = {5, 0, 0, -90, 5};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_NEAR(s.windx(i), ex[i - 1], 1e-4f) << i;
    EXPECT_NEAR(s.windy(i), 0.0f, 1e-4f) << i;
  }
  EXPECT_EQ(g_met.wndx(1), 0.0f);  // ramp 0 at the start
  steps(30);                        // half an hour: 2.5 m/s from the interpolated series, ramped
  const float ramp = g_time.ramp;
  ASSERT_GT(ramp, 0.05f);
  ASSERT_LT(ramp, 0.5f);
  const float w = ramp * 2.5f;
  for (int i : {1, 500, g_geo.ncells}) {
    EXPECT_NEAR(g_met.wndx(i), w, 1e-4f);
    EXPECT_NEAR(g_met.wndy(i), 0.0f, 1e-5f);
    EXPECT_NEAR(g_met.tauwindx(i), WIND_DRAG_HSU(w) * 0.0012f * w * w, 1e-9f);
  }
}

// Time smoothing of the components: a spike spread by a 3-sample window, and a window wider than
// the series narrowing at both ends.
TEST_F(StationRun, TimeSmoothingOfTheComponents) {
  dir.write("speed.xys", xys({0, 1, 2, 3, 4}, {5, 5, 20, 5, 5}));
  dir.write("dir.xys", xys({0, 1, 2, 3, 4}, {270, 270, 270, 270, 270}));
  struct Case {
    const char* cards;
    std::vector<float> x;
  } cases[] = {
      {"  TIME_SMOOTH_ITER 1\n  TIME_SMOOTH_WIDTH 3\n", {5, 10, 10, 10, 5}},
      {"  TIME_SMOOTH_ITER 1\n  TIME_SMOOTH_WIDTH 9\n", {5, 10, 8, 10, 5}},
      {"  TIME_SMOOTH_ITER 0\n  TIME_SMOOTH_WIDTH 3\n", {5, 5, 20, 5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    basin(station("A", 5000, 500, c.cards));
    const METSTA_TYPE& s = g_met.metsta(1);
    ASSERT_EQ(s.ntimes, 5);
    for (int i = 1; i <= 5; ++i) EXPECT_NEAR(s.windx(i), c.x[i - 1], 1e-4f) << i;
  }
}

// Two stations of an equal 10 m/s westerly give the steady set-up of the wind curve:
// g h d(eta)/dx = 0.0012 Cd(10) 10^2 over the 9900 m between the end columns.
TEST_F(StationRun, WindSetUpOfTheBasicBasinFromTwoStations) {
  dir.write("speed.xys", xys({0, 12}, {10, 10}));
  dir.write("dir.xys", xys({0, 12}, {270, 270}));
  basin(station("West", 2000, 500) + station("East", 8000, 500, "  POWER_PARAMETER 2\n"));
  const double expected = 0.0012 * 0.0016146 * 100.0 / (9.81 * 10.0) * 9900.0;
  double sum = 0.0;
  int n = 0;
  steps(720, [&] {
    if (g_time.timehrs >= 10.0f) sum += column_level(1) - column_level(-1), ++n;
  });
  ASSERT_GT(n, 100);
  EXPECT_NEAR(g_met.wndx(1), 10.0f, 1e-4f);
  EXPECT_NEAR(sum / n, expected, 0.05 * expected);
}

// Set-up errors name the station or file; the Lagrangian frame and a station pressure curve are
// warned about.
TEST_F(StationRun, SetUpErrorsAndWarnings) {
  dir.write("speed.xys", xys({0, 12}, {5, 5}));
  dir.write("dir.xys", xys({0, 12}, {270, 270}));
  dir.write("dir3.xys", xys({0, 6, 12}, {270, 270, 270}));
  dir.write("wind.dat", "0 5 270\n");
  bndtest::write_h5(dir.str() + "/short.h5", {{"W", "Times", {0, 1}}, {"W", "Magnitude", {5}}, {"W", "Direction", {0, 0}}});
  const std::pair<std::string, std::vector<std::string>> stops[] = {
      {"MET_STATION_BEGIN\n  NAME A\n  FILE nothere.xys\nMET_STATION_END\n",
       {"Could not Find Meteorological File:", "nothere.xys"}},
      {"MET_STATION_BEGIN\n  NAME A\n  FILE wind.dat\nMET_STATION_END\n", {"Unknown file format", "station A", "wind.dat"}},
      {station("A", 100, 100, "", "speed.xys", "dir3.xys"), {"different lengths", "station A", "speed.xys"}},
      {"MET_STATION_BEGIN\n  NAME A\n  FILE short.h5\n  PATH W\n  COORDINATES 1 1\nMET_STATION_END\n",
       {"Different number of times found in datasets for met stationA"}},
      {station("A", 100, 100) +
           "MET_STATION_BEGIN\n  NAME B\n  WIND_SPEED_CURVE speed.xys\n  WIND_DIRECTION_CURVE dir.xys\n"
           "  LATITUDE_LONGITUDE 35 75\nMET_STATION_END\n",
       {"Met station without latitude and longitude: A"}},
  };
  for (const auto& [cards, texts] : stops) {
    SCOPED_TRACE(cards);
    EXPECT_THROW(basin(cards), StopRequest);
    const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
    EXPECT_TRUE(tqrtest::contains_in_order(diag, texts)) << diag;
  }
  dir.write("pres.xys", xys({0, 12}, {101325, 101325}));
  const std::string out = basin(station("A", 100, 100, "  PRESSURE_INPUT_CURVE pres.xys\n") +
                                "WIND_REFERENCE_FRAME LAGRANGIAN\n");
  EXPECT_NE(out.find("Station winds give no wind stress in the Lagrangian wind reference frame"), std::string::npos)
      << out;
  EXPECT_NE(out.find("Station pressure is not used"), std::string::npos) << out;
  EXPECT_EQ(g_met.metsta(1).ntimes, 2);  // the pressure curve left the wind series alone
  EXPECT_TRUE(g_met.tauwindx.empty());
  steps(200);
  EXPECT_GT(g_met.wndx(1), 0.0f);
  // A station with a pressure curve only: warned about, and the run goes on without forcing.
  const std::string only = basin("MET_STATION_BEGIN\n  NAME P\n  PRESSURE_INPUT_CURVE pres.xys\n"
                                 "  COORDINATES 1 1\nMET_STATION_END\n");
  EXPECT_NE(only.find("Station pressure is not used"), std::string::npos) << only;
  steps(5);
  EXPECT_NEAR(g_flow.p(1), 0.0f, 1e-6f);
}

// A station series from a dataset group: times in hours, speeds and directions.
TEST_F(StationRun, SeriesFromADatasetGroup) {
  bndtest::write_h5(dir.str() + "/wind.h5",
                    {{"Met/A", "Times", {0, 12}}, {"Met/A", "Magnitude", {4, 8}}, {"Met/A", "Direction", {270, 180}}});
  basin("MET_STATION_BEGIN\n  NAME A\n  FILE wind.h5\n  PATH \"Met/A\"\n  COORDINATES 100 100\nMET_STATION_END\n");
  const METSTA_TYPE& s = g_met.metsta(1);
  ASSERT_EQ(s.ntimes, 2);
  EXPECT_NEAR(s.windx(1), 4.0f, 1e-5f);
  EXPECT_NEAR(s.windy(1), 0.0f, 1e-5f);
  EXPECT_NEAR(s.windx(2), 0.0f, 1e-5f);
  EXPECT_NEAR(s.windy(2), 8.0f, 1e-5f);
}

}  // namespace
