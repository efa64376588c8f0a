// Meteorological forcing in flow runs: wind set-up of a closed basin, the inverse barometer on a
// water-level boundary, precipitation and evaporation, the summary and the start-up stops.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "meteorological/met.h"
#include "support/test_support.h"

using namespace tqr;
using tqrtest::summary_value_line;

namespace {

// Starting condition handed to start_run: zero whatever the two arguments, so the water starts
// level and later changes come from the forcing.
float still(float, float) { return 0.0f; }

// Builds the text of a curve file: a heading with the number of points, then one "time value" pair
// per line. The loop runs over t, so v needs at least as many values; xys({0, 12}, {10, 10}) gives
// a count of 2 and two pairs.
std::string xys(const std::vector<float>& t, const std::vector<float>& v) {
  std::string s = "XYS 1 " + std::to_string(t.size()) + " \"curve\"\n";
  for (size_t i = 0; i < t.size(); ++i) s += std::to_string(t[i]) + " " + std::to_string(v[i]) + "\n";
  return s;
}

// Adds to the flow fixture a start-up on the example basin and a level gauge for its two end
// columns. The tests call basin or start_run first, then advance with steps and read the global
// state.
struct MetRun : tqrtest::FlowStepTest {
  // The basin of the basic example: 100 x 10 cells of 100 m, 10 m deep, at rest.
  std::string basin(const std::string& cards) {
    dir.write("basin_grid.cart", tqrtest::read_file(std::string(TQR_SOURCE_DIR) + "/examples/basic/basic_grid.cart"));
    // The caller's cards are appended after the fixed ones, so they must be whole lines ending in
    // a newline.
    return start_run("basin.tqcards",
                     "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n" + cards,
                     still);
  }
  // Mean level of the cells of the westmost (-1), eastmost (+1) column.
  static double column_level(int side) {
    const GEO_DEF& g = g_geo;
    // First pass: find the extreme x itself, so the method relies on no cell numbering within the
    // grid.
    float xe = g.x(1);
    for (int i = 1; i <= g.ncells; ++i) xe = side < 0 ? std::min(xe, g.x(i)) : std::max(xe, g.x(i));
    double sum = 0.0;
    int n = 0;
    // Second pass: a 1 m tolerance is far below the 100 m cell width, so it takes in one column
    // only. The cell that supplied xe matches itself, so n is at least 1. Dividing p by grav turns
    // it into a level in metres.
    for (int i = 1; i <= g.ncells; ++i)
      if (std::fabs(g.x(i) - xe) < 1.0f) sum += g_flow.p(i) / g_flow.grav, ++n;
    return sum / n;
  }
};

// Steady set-up of a 10 m/s wind along a closed basin: g h d(eta)/dx = 0.0012 Cd(10) 10^2, over
// the 9900 m between the end columns.
TEST_F(MetRun, WindSetUpOfTheBasicBasinInBothFrames) {
  dir.write("speed.xys", xys({0, 12}, {10, 10}));
  dir.write("dir.xys", xys({0, 12}, {270, 270}));
  // About 0.0196 m, so the 5 percent tolerance below is roughly 1 mm.
  const double expected = 0.0012 * 0.0016146 * 100.0 / (9.81 * 10.0) * 9900.0;
  // The empty string adds no card and leaves the default frame; its first character also serves as
  // the flag for the Lagrangian case.
  for (const char* frame : {"", "WIND_REFERENCE_FRAME LAGRANGIAN\n"}) {
    SCOPED_TRACE(*frame ? "Lagrangian" : "Eulerian");
    basin(std::string("SIMULATION_DURATION 12 hrs\nRAMP_DURATION 3 hrs\nWIND_SPEED_CURVE speed.xys\n"
                      "WIND_DIRECTION_CURVE dir.xys\n") +
          frame);
    ASSERT_EQ(g_geo.ncells, 1000);
    if (*frame) {
      // In the Lagrangian frame the drag coefficient is kept per cell, up to ncellsD, and the wind
      // stress array stays unallocated.
      ASSERT_EQ(g_met.windcoef.size(), g_geo.ncellsD);
      EXPECT_EQ(g_met.windcoef(g_geo.ncellsD), 0.001f);
      EXPECT_TRUE(g_met.tauwindx.empty());
    }
    double sum = 0.0;
    int n = 0;
    // 720 steps of 60 s make the 12 hours. Averaging from hour 10, well after the 3 hour ramp,
    // evens out what is left of the basin's oscillation, whose period is about 2 x 10000 /
    // sqrt(9.81 x 10) = 2000 s.
    steps(720, [&] {
      if (g_time.timehrs >= 10.0f) sum += column_level(1) - column_level(-1), ++n;
    });
    ASSERT_GT(n, 100);
    // A direction of 270 is wind from the west, hence a positive x component and a higher east
    // end.
    EXPECT_NEAR(g_met.wndconstx, 10.0f, 1e-4f);
    EXPECT_NEAR(sum / n, expected, 0.05 * expected);
  }
}

// A pressure 1000 Pa below the ambient raises the single water-level string on the west end,
// and with it the whole basin, by 1000 / (1025 g).
TEST_F(MetRun, InverseBarometerRaisesABoundaryString) {
  std::string ids;
  // With 100 cells to a row, 1, 101, ... 901 are the ten cells of the west column.
  for (int j = 0; j < 10; ++j) ids += " " + std::to_string(1 + 100 * j);
  dir.write("basin.bid", "1\n10\n" + ids + "\n");
  dir.write("pres.xys", xys({0, 100}, {100325, 100325}));
  basin("SIMULATION_DURATION 10 hrs\nRAMP_DURATION 5 hrs\nPRESSURE_CURVE pres.xys\nWATER_DENSITY 1025\n"
        "BOUNDARY_BEGIN\n  CELLSTRING basin.bid 1\n  WSE_BEGIN\n    WSE_CONSTANT 0\n  WSE_END\nBOUNDARY_END\n");
  ASSERT_EQ(g_bnd.nhstr, 1);
  const float rise = 1000.0f / (1025.0f * 9.81f);
  ASSERT_NEAR(rise, 0.0995f, 0.0001f);
  // After the ramp (a slow one: the basin's quarter-wave seiche is barely excited) every cell
  // stays within 1 mm of the raised level.
  float worst = 0.0f;
  // The string is prescribed at 0, so the whole of wsebnd here is the barometer's share. Steps
  // within the ramp are skipped because the rise is still growing.
  steps(600, [&] {
    if (g_time.timehrs < 5.0f) return;
    EXPECT_NEAR(g_bnd.h_str(1).wsebnd(1), rise, 1e-5f);
    for (int i = 1; i <= g_geo.ncells; ++i) worst = std::max(worst, std::fabs(g_flow.p(i) / g_flow.grav - rise));
  });
  EXPECT_LT(worst, 0.001f);
  // worst starts at zero, so its bound means something only if the run got past the ramp.
  EXPECT_GT(g_time.timehrs, 9.99f);
}

// The combined rate file gives one record per hour of model time, whatever the step; constant
// rates act on their own without a file.
TEST_F(MetRun, PrecipitationRecordsFollowTheHours) {
  // Thirty records, more than the 24 hours need, with the value k x 1e-4 naming the record in use.
  std::string rates = "Precipitation Evaporation\n";
  for (int k = 1; k <= 30; ++k) rates += std::to_string(k) + "e-4 0\n";
  dir.write("rates.txt", rates);
  start_run("case.tqcards",
            "TELESCOPING_FILE \"case.tel\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 420 sec\n"
            "SIMULATION_DURATION 24 hrs\nRAIN_EVAP_CURVE rates.txt\n",
            still);
  EXPECT_FLOAT_EQ(g_met.rainrate, 1e-4f);
  int wrong = 0, last = 1;
  steps(206, [&] {
    // A 420 s step does not divide the hour, so most record changes fall inside a step. The small
    // addition keeps a time on the hour from rounding down. The last step ends at 206 x 420 =
    // 86520 s, or 24.03 h, which is record 25.
    const int record = static_cast<int>(std::floor(g_time.timesec8 / 3600.0 + 1e-9)) + 1;
    if (std::fabs(g_met.rainrate - record * 1e-4f) > 1e-9f) ++wrong;
    last = record;
  });
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(last, 25);
  EXPECT_EQ(g_met.rainevapline, 26);

  start_run("case.tqcards",
            "TELESCOPING_FILE \"case.tel\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
            "SIMULATION_DURATION 2 hrs\nRAMP_DURATION 0.5 hrs\nRAIN_VALUE 0.01\nEVAPORATION_VALUE 0.002\n",
            still);
  EXPECT_FALSE(g_met.rainevapunit);
  double before = 0.0;
  for (int i = 1; i <= g_geo.ncells; ++i) before += g_flow.p(i) / g_flow.grav;
  steps(120);
  double after = 0.0;
  for (int i = 1; i <= g_geo.ncells; ++i) after += g_flow.p(i) / g_flow.grav;
  // The net rate is 0.01 - 0.002 = 0.008 m per hour. A 0.5 h ramp passes on half of its rain,
  // costing 0.25 h, so two hours give 0.008 x 1.75 = 0.014 m.
  const double rise = (after - before) / g_geo.ncells, expected = 0.008 * (2.0 - 0.25);
  EXPECT_NEAR(rise, expected, 0.02 * expected);
  // The ramp is not written back into the stored rate.
  EXPECT_EQ(g_met.rainrate, 0.01f);
}

TEST_F(MetRun, SummaryOfTheWindAndItsAbsence) {
  std::string out = start_run("case.tqcards", "TELESCOPING_FILE \"case.tel\"\n" + tqrtest::run_cards("1"), still);
  // The leading newlines require a blank line before the entry, so the match cannot start in the
  // middle of a line.
  const std::string off = "\n\n" + summary_value_line("Wind Forcing:", "OFF") + "\n";
  EXPECT_NE(out.find(off), std::string::npos) << out;
  EXPECT_EQ(out.find("Anemometer Height"), std::string::npos);
  EXPECT_EQ(out.find("Atmospheric Pressure Forcing"), std::string::npos);
  EXPECT_NE(tqrtest::read_file(dir.path() / "TQR_DIAG.txt").find(off), std::string::npos);

  std::vector<float> t, s, d;
  // Half-hourly points spanning 59.5 h: the summary must report 120 records, not a duration.
  for (int i = 0; i < 120; ++i) t.push_back(0.5f * i), s.push_back(5), d.push_back(45);
  dir.write("speed.xys", xys(t, s));
  dir.write("dir.xys", xys(t, d));
  out = start_run("case.tqcards",
                  "TELESCOPING_FILE \"case.tel\"\n" + tqrtest::run_cards("1") +
                      "WIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\nWIND_DRAG_SCALE_FACTOR 1.5\n",
                  still);
  // Only the file names and the factor 1.5 come from cards; the 10 m height and the Eulerian frame
  // are defaults.
  const std::vector<std::string> lines = {
      summary_value_line("Wind Forcing:", "ON"), summary_value_line("  Wind Speed:", "speed.xys"),
      summary_value_line("  Wind Direction:", "dir.xys"), summary_value_line("  Length of Wind Data:", "120 records"),
      summary_value_line("  Anemometer Height:", "10.000 m"), summary_value_line("  Drag Coefficient Factor:", "1.500"),
      summary_value_line("  Reference frame:", "EULERIAN")};
  EXPECT_TRUE(tqrtest::contains_in_order(out, lines)) << out;
  EXPECT_TRUE(tqrtest::contains_in_order(tqrtest::read_file(dir.path() / "TQR_DIAG.txt"), lines));
  EXPECT_EQ(out.find("Unknown cards"), std::string::npos) << out;

  // g_met is global and still holds the wind run above, so it is reset before the pressure field
  // is set up by hand and MET_PRINT is called alone.
  MET_DEFAULT();
  g_met.presfieldon = true;
  g_met.windformat = 0;
  g_met.presfile = "storm.pre";
  out = tqrtest::stop_text([] { MET_PRINT(); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"Could not find pressure file:", "storm.pre"})) << out;
}

TEST_F(MetRun, GriddedInputWithoutItsFileStopsAtStartUp) {
  const std::pair<const char*, const char*> cases[] = {
      {"OCEANWEATHER_WIND_FILE storm.win\n", "storm.win"},
      {"WIND_PRESSURE_BEGIN\n  FILE wp.dat\nWIND_PRESSURE_END\n", "wp.dat"},
  };
  // Neither file is ever written, so start_run must throw. The diagnostics are read after the
  // throw, which shows that the message reached the file before the stop.
  for (const auto& [cards, file] : cases) {
    SCOPED_TRACE(file);
    EXPECT_THROW(start_run("case.tqcards", "TELESCOPING_FILE \"case.tel\"\n" + tqrtest::run_cards("1") + cards, still),
                 StopRequest);
    const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
    EXPECT_TRUE(tqrtest::contains_in_order(diag, {"Could not find wind/pressure file:", file})) << diag;
  }
}

}  // namespace
