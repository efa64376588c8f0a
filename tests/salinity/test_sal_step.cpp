// The implicit salinity and temperature steps in runs of the program on the closed 3 x 3 basin
// (1 m cells, 1 m deep, 60 s steps): residual log, step statistics, the surface heat exchange.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "boundaries/bnd_h5_util.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "main/tel_fixture.h"
#include "meteorological/met.h"
#include "salinity/salinity.h"
#include "support/test_support.h"
#include "temperature/temperature.h"

namespace {

const char* const kParams = "PROPERTIES/Model Params/TemperatureParameters";

tqrtest::RunResult run_case(const tqrtest::TempDir& dir, const std::string& hours, const std::string& cards) {
  dir.write("case.tqcards", "TELESCOPING_FILE \"case.tel\"\n" + tqrtest::run_cards(hours) + cards);
  dir.write("case.tel", tqrtest::tel_grid_3x3());
  return tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
}

// The heat-exchange series of the parameter file: one entry each unless given.
void write_params(const tqrtest::TempDir& dir, std::vector<float> times, float air, float cloud, float dew,
                  float solar) {
  const size_t n = times.size();
  bndtest::write_h5(dir.str() + "/case_mp.h5",
                    {{kParams, "AirTemp", std::vector<float>(n, air)},
                     {kParams, "CloudCover", std::vector<float>(n, cloud)},
                     {kParams, "DewPoint", std::vector<float>(n, dew)},
                     {kParams, "SolarRadiation", std::vector<float>(n, solar)},
                     {kParams, "Times", times}});
}

TEST(SalStep, UniformFieldTakesSixIterationsEveryStepAndStaysUniform) {
  tqrtest::TempDir dir;
  const auto r = run_case(dir, "0.1", "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 35\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string head = " Salinity: iter  residual\n";
  const std::string it1 = "\n             1 ", it6 = "\n             6 ";
  // The ids of the extremes depend on rounding in the last bit; the values do not.
  const std::string stat = "\n   salavg=35.000, salmax(     ";
  // Six steps, each with its header, the lines of iterations 1 and 6 and the statistics.
  EXPECT_EQ(tqrtest::count_of(r.out, head), 6u) << r.out;
  EXPECT_EQ(tqrtest::count_of(r.out, stat), 6u) << r.out;
  EXPECT_EQ(tqrtest::count_of(r.out, ")=35.000, salmin(     "), 6u) << r.out;
  EXPECT_EQ(tqrtest::count_of(r.out, ")=35.000\n"), 6u) << r.out;
  EXPECT_TRUE(tqrtest::contains_in_order(r.out, {head, it1, it6, stat, head, it1, it6, stat})) << r.out;
  EXPECT_EQ(tqrtest::count_of(r.out, "\n             7 "), 0u);
  const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
  EXPECT_EQ(tqrtest::count_of(diag, head), 6u);
  EXPECT_EQ(tqrtest::count_of(diag, it6), 6u);
  EXPECT_EQ(tqrtest::count_of(diag, it1), 0u);
  EXPECT_EQ(tqrtest::count_of(diag, stat), 6u);
}

TEST(SalStep, IterationLimitsShapeTheLog) {
  {
    // No outer iteration: the field stays and the final line shows iteration 0 and residual 100.
    tqrtest::TempDir dir;
    const auto r = run_case(dir, "0.05", "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\nSALINITY_MAX_ITERATIONS 0\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string last = "\n             0    0.1000E+03 \n";
    EXPECT_EQ(tqrtest::count_of(r.out, last), 3u) << r.out;
    EXPECT_EQ(tqrtest::count_of(tqrtest::read_file(dir.path() / "TQR_DIAG.txt"), last), 3u);
    EXPECT_EQ(tqrtest::count_of(r.out, "salavg=30.000"), 3u);
  }
  {
    // A limit below six ends every step there; iteration 1 is not written twice.
    tqrtest::TempDir dir;
    const auto r = run_case(dir, "0.05", "CALC_SALINITY ON\nSALINITY_MAX_ITERATIONS 1\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(tqrtest::count_of(r.out, "\n             1 "), 3u) << r.out;
    EXPECT_EQ(tqrtest::count_of(tqrtest::read_file(dir.path() / "TQR_DIAG.txt"), "\n             1 "), 3u);
  }
}

TEST(HeatStep, MissingSeriesStopAndTheStepLogs) {
  {
    tqrtest::TempDir dir;
    const auto r = run_case(dir, "0.05", "CALC_HEAT ON\nHEAT_IC 10\n");
    EXPECT_NE(r.status, 0);
    // The stop names the file missing and the card that needs it.
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, {"Temperature parameter file not found: ", "case_mp.h5",
                                                   "  CALC_HEAT on line "}))
        << r.out;
  }
  {
    // Times longer than the other series.
    tqrtest::TempDir dir;
    bndtest::write_h5(dir.str() + "/case_mp.h5",
                      {{kParams, "AirTemp", {1}}, {kParams, "CloudCover", {0}}, {kParams, "DewPoint", {0}},
                       {kParams, "SolarRadiation", {0}}, {kParams, "Times", {0, 1}}});
    const auto r = run_case(dir, "0.05", "CALC_HEAT ON\n");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("A heat-exchange series is shorter than its time list"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("property AirTemp"), std::string::npos) << r.out;
  }
  {
    tqrtest::TempDir dir;
    write_params(dir, {0.0f}, 10.0f, 0.0f, 10.0f, 0.0f);
    const auto r = run_case(dir, "0.05", "CALC_HEAT ON\nHEAT_IC 10\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(tqrtest::count_of(r.out, " Temperature: iteration     residual\n"), 3u) << r.out;
    EXPECT_EQ(tqrtest::count_of(r.out, "   Avg Temp="), 3u) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, {", Max Temp(     ", ")=", ", Min Temp(     ", ")="}));
  }
}

// Values no air has, or no number at all, stop naming the file, property and entry.
TEST(HeatStep, HeatExchangeValuesOutOfRangeStopNamingFileAndEntry) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* prop;
    std::vector<float> air, dew;
    std::string entry;
  };
  const std::vector<Case> cases = {
      {"AirTemp", {10.0f, std::numeric_limits<float>::quiet_NaN()}, {0.0f, 0.0f}, "nan at entry 2"},
      {"AirTemp", {inf, 10.0f}, {0.0f, 0.0f}, "inf at entry 1"},
      {"AirTemp", {10.0f, -400.0f}, {0.0f, 0.0f}, "-400 at entry 2"},
      {"DewPoint", {10.0f, 10.0f}, {-273.3f, 0.0f}, "-273.3 at entry 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    tqrtest::TempDir dir;
    bndtest::write_h5(dir.str() + "/case_mp.h5",
                      {{kParams, "AirTemp", c.air}, {kParams, "CloudCover", {0, 0}}, {kParams, "DewPoint", c.dew},
                       {kParams, "SolarRadiation", {0, 0}}, {kParams, "Times", {0, 1}}});
    const auto r = run_case(dir, "0.05", "CALC_HEAT ON\nHEAT_IC 10\n");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out.find("Floating-point exception"), std::string::npos) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(
        r.out, {"Heat-exchange value out of range: " + c.entry, "case_mp.h5", std::string("property ") + c.prop}))
        << r.out;
  }
}

// In-process runs, so the fields can be read back afterwards.
struct StepRun : tqrtest::FlowRunTest {
  tqr::SAL_DEF saved_sal = tqr::g_sal;
  tqr::HEAT_DEF saved_heat = tqr::g_heat;
  tqr::MET_DEF saved_met = tqr::g_met;
  void TearDown() override {
    tqr::g_sal = saved_sal;
    tqr::g_heat = saved_heat;
    tqr::g_met = saved_met;
    FlowRunTest::TearDown();
  }
};

TEST_F(StepRun, SolarHeatingOfTheFirstStepMatchesTheBalance) {
  // Hs = 500 W/m2, air, dew point and water at 0 deg C, no cloud, no wind: the net flux is
  // 500 + Ha - Hb0 = 411.28 W/m2 and the implicit coefficient 8.715 W/m2/K.
  write_params(dir, {0.0f}, 0.0f, 0.0f, 0.0f, 500.0f);
  const std::string out = run_case("TELESCOPING_FILE \"case.tel\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n"
                                   "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 30 sec\n"
                                   "CALC_HEAT ON\nHEAT_IC 0\n");
  ASSERT_EQ(tqrtest::count_of(out, " Temperature: iteration     residual\n"), 1u) << out;
  const double dt = 60.0;
  auto warmed = [dt](double rhow) { return 411.28 * dt / (4186.0 * rhow * 1.0 + 8.715 * dt); };
  EXPECT_NEAR(warmed(1025.0), 0.005751, 1e-6);
  // The run's own water density (from its temperature and salinity settings). The outer
  // iterations stop once the normalised residual is below 1e-5 after more than five of them; with
  // the solver's relaxation that leaves this case within 1e-3 of the balance.
  const double expect = warmed(tqr::g_flow.rhow);
  for (int i = 1; i <= 9; ++i) EXPECT_NEAR(tqr::g_heat.heat(i), expect, 1e-3 * expect) << i;
}

// A channel of 100 columns of 100 m (x from 0 to 10 km) and 3 rows, 2 m deep, at rest, with an
// initial salinity per column from the text dataset sal0.txt.
struct Channel : StepRun {
  static constexpr int kNx = 100, kNy = 3;
  std::string start(float (*column)(double x), const std::string& hours, const std::string& extra,
                    std::vector<float> depths = std::vector<float>(kNx * kNy, 2.0f)) {
    dir.write("chan_grid.cart", tqrtest::cart_grid_text(std::vector<float>(kNx, 100.0f),
                                                        std::vector<float>(kNy, 100.0f), depths));
    std::string text = std::to_string(kNx * kNy) + " 1 salinity\n";
    for (int j = 1; j <= kNy; ++j)
      for (int c = 1; c <= kNx; ++c) text += std::to_string(column((c - 0.5) * 100.0)) + "\n";
    dir.write("sal0.txt", text);
    return run_case("GRID_FILE \"chan_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n"
                    "HYDRO_TIMESTEP 600 sec\nSIMULATION_DURATION " + hours + " hrs\n"
                    "CALC_SALINITY ON\nSALINITY_IC_DATASET sal0.txt\n" + extra);
  }
  // Salt of the basin at rest (the flow's arrays are released at the end of the run; the level
  // stays 0, so every cell holds its 2 m): sum of area x 2 m x salinity.
  static double salt() {
    double m = 0.0;
    for (int i = 1; i <= tqr::g_geo.ncells; ++i) m += double(tqr::g_geo.areap(i)) * 2.0 * tqr::g_sal.sal(i);
    return m;
  }
};

float gaussian(double x) { return static_cast<float>(30.0 + 5.0 * std::exp(-(x - 5000.0) * (x - 5000.0) / (2.0 * 500.0 * 500.0))); }
float two_halves(double x) { return x < 5000.0 ? 35.0f : 30.0f; }
float dry_end(double x) { return x > 9000.0 ? 20.0f : 35.0f; }

TEST_F(Channel, GaussianSpreadsWithTheEddyDiffusivity) {
  const std::string out =
      start(gaussian, "24", "TURBULENCE_MODEL CONSTANT\nEDDY_VISCOSITY_CONSTANT 1.0\nSALINITY_SCHMIDT_NUMBER 1\n");
  ASSERT_EQ(tqrtest::count_of(out, " Salinity: iter  residual\n"), 144u) << out.substr(0, 4000);
  const tqr::GEO_DEF& g = tqr::g_geo;
  // Moments of the excess over 30 ppt.
  double m0 = 0.0, m1 = 0.0, m2 = 0.0, peak = 0.0, lo = 1e9, hi = -1e9;
  for (int i = 1; i <= g.ncells; ++i) {
    const double e = tqr::g_sal.sal(i) - 30.0, x = g.x(i);
    m0 += e, m1 += e * x, peak = std::max(peak, e);
    lo = std::min(lo, double(tqr::g_sal.sal(i))), hi = std::max(hi, double(tqr::g_sal.sal(i)));
  }
  const double xm = m1 / m0;
  for (int i = 1; i <= g.ncells; ++i) {
    const double e = tqr::g_sal.sal(i) - 30.0, d = g.x(i) - xm;
    m2 += e * d * d;
  }
  const double sigma = std::sqrt(m2 / m0);
  EXPECT_NEAR(xm, 5000.0, 5.0);
  EXPECT_NEAR(sigma, 650.2, 0.02 * 650.2);
  EXPECT_NEAR(peak, 3.845, 0.02 * 3.845);
  // The excess total of the start: 5 x 500 x sqrt(2 pi) per metre of width, times the width and
  // the depth (cell sums of the sampled Gaussian match the integral closely).
  const double total0 = 5.0 * 500.0 * std::sqrt(2.0 * M_PI) * 300.0 * 2.0;
  EXPECT_NEAR(m0 * 1.0e4 * 2.0, total0, 1.0e-4 * total0);
  EXPECT_GE(lo, 30.0 - 1e-4);
  EXPECT_LE(hi, 35.0);
}

TEST_F(Channel, TwoHalvesKeepTheirSaltAndStayWithinTheirValues) {
  // The salt of the start: 50 columns at 35 ppt and 50 at 30, each of 3 cells of 1e4 m2, 2 m deep.
  const double total0 = (50.0 * 35.0 + 50.0 * 30.0) * 3.0 * 1.0e4 * 2.0;
  const std::string out = start(two_halves, "16.6666667", "");
  ASSERT_EQ(tqrtest::count_of(out, " Salinity: iter  residual\n"), 100u) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
  ASSERT_GE(tqr::g_sal.sal.size(), tqr::g_geo.ncells);
  EXPECT_NEAR(salt(), total0, 1.0e-5 * total0);
  float lo = 1e9f, hi = -1e9f;
  for (int i = 1; i <= tqr::g_geo.ncells; ++i) lo = std::min(lo, tqr::g_sal.sal(i)), hi = std::max(hi, tqr::g_sal.sal(i));
  EXPECT_GE(lo, 30.0f - 1e-4f);
  EXPECT_LE(hi, 35.0f + 1e-4f);
}

TEST_F(Channel, CellsDryThroughTheStepsKeepTheirValues) {
  // The last ten columns stand 1 m above the water: dry for the whole run, at 20 ppt beside the
  // 35 ppt of the wet part. Their values stay, and no salt crosses into the wet part.
  std::vector<float> depths(kNx * kNy, 2.0f);
  for (int j = 0; j < kNy; ++j)
    for (int c = kNx - 10; c < kNx; ++c) depths[size_t(j * kNx + c)] = -1.0f;
  const std::string out = start(dry_end, "1", "", depths);
  ASSERT_EQ(tqrtest::count_of(out, " Salinity: iter  residual\n"), 6u) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
  const tqr::GEO_DEF& g = tqr::g_geo;
  int dry = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    if (g.x(i) > 9000.0f) {
      ++dry;
      EXPECT_EQ(tqr::g_sal.sal(i), 20.0f) << i;
    } else {
      EXPECT_NEAR(tqr::g_sal.sal(i), 35.0f, 1e-3f) << i;
    }
  }
  EXPECT_EQ(dry, 30);
}

TEST_F(Channel, NoWetCellShowsAZeroMeanAndStarredExtremes) {
  const std::string out = start(dry_end, "1", "", std::vector<float>(kNx * kNy, -1.0f));
  EXPECT_EQ(tqrtest::count_of(out, "\n   salavg= 0.000, salmax(     1)=******, salmin(     1)=******\n"), 6u)
      << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
}

}  // namespace
