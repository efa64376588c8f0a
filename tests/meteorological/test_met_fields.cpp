// Gridded wind and pressure: the inverse barometer and the wind set-up of the basic basin from a
// single file and a fleet file, the readers' record times and ends, the weight cache and the
// set-up errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "meteorological/met.h"
#include "output/output.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

float still(float, float) { return 0.0f; }

// The met grid used below: 3 rows (y 1500, 500, -500) by 12 columns (x -500 to 10500).
constexpr int kRows = 3, kCols = 12;
const char* kGridCards = "WIND_GRID_PARAMETERS 3 12 1500 -500 1000 1000\n";
float node_x(int j) { return -500.0f + 1000.0f * static_cast<float>(j - 1); }

// A single file of `records` records on a grid of rows x cols nodes, node values u, v, p(x).
std::string single_file(int records, float u, float v, float (*p)(float), int rows = kRows, int cols = kCols) {
  std::string s;
  for (int k = 0; k < records; ++k)
    for (int i = 1; i <= rows; ++i)
      for (int j = 1; j <= cols; ++j)
        s += std::to_string(u) + " " + std::to_string(v) + " " + std::to_string(p(node_x(j))) + "\n";
  return s;
}

float falling(float x) { return 101825.0f - 0.1f * x; }
float ambient(float) { return 101325.0f; }

struct FieldRun : tqrtest::FlowStepTest {
  // The basin of the basic example: 100 x 10 cells of 100 m, 10 m deep, at rest.
  std::string basin(const std::string& cards) {
    dir.write("basin_grid.cart", tqrtest::read_file(std::string(TQR_SOURCE_DIR) + "/examples/basic/basic_grid.cart"));
    return start_run("basin.tqcards",
                     "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
                     "STARTING_DATE_TIME 2021-03-15 00:00:00\nSIMULATION_DURATION 12 hrs\nRAMP_DURATION 3 hrs\n" +
                         cards,
                     still);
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
  // Time mean over 10-12 h of the east-minus-west level difference.
  static double tilt() {
    double sum = 0.0;
    int n = 0;
    steps(720, [&] {
      if (g_time.timehrs >= 10.0f) sum += column_level(1) - column_level(-1), ++n;
    });
    EXPECT_GT(n, 100);
    return sum / n;
  }
};

// Steady g d(eta)/dx = -(1/rhow) dp/dx: 1000 Pa over 10 km, 9900 m between the column centres.
TEST_F(FieldRun, InverseBarometerFromASingleFile) {
  dir.write("wp.dat", single_file(13, 0, 0, falling));
  const std::string out =
      basin(std::string("WIND_PRESSURE_SINGLE_FILE wp.dat\n") + kGridCards + "WIND_TIME_INCREMENT 1 hrs\n");
  EXPECT_NE(out.find("Calculating wind-to-flow interpolation coefficients"), std::string::npos) << out;
  for (int i = 1; i <= g_geo.ncellsD; ++i) ASSERT_EQ(g_met.pressatm(i), g_met.presambient) << i;  // ramp 0
  const double expected = 1000.0 * 9900.0 / 10000.0 / (1025.0 * 9.81);
  EXPECT_NEAR(tilt(), expected, 0.03 * expected);
  // Ramp 1: the field itself, linear in x.
  const int i = 1;
  EXPECT_NEAR(g_met.pressatm(i), falling(g_geo.lon(i)), 0.5f);
  EXPECT_NEAR(g_met.pressgradx(i), -0.1f, 1e-3f);
}

// A uniform 10 m/s westerly gives the set-up of the wind curve, from a single file and from a
// fleet file (speed 10 from 270 degrees, hourly records stamped from the start date).
TEST_F(FieldRun, WindSetUpFromSingleAndFleetFiles) {
  dir.write("wp.dat", single_file(13, 10, 0, ambient));
  std::string fleet;
  for (int h = 0; h <= 12; ++h) {
    fleet += "20210315" + std::string(h < 10 ? "0" : "") + std::to_string(h) + "\n";
    for (int k = 0; k < kRows * kCols; ++k) fleet += "10\n";
    for (int k = 0; k < kRows * kCols; ++k) fleet += "270\n";
  }
  dir.write("fleet.dat", fleet);
  const double expected = 0.0012 * 0.0016146 * 100.0 / (9.81 * 10.0) * 9900.0;
  for (const char* file : {"WIND_PRESSURE_SINGLE_FILE wp.dat\n", "WIND_FLEET_FILE fleet.dat\n"}) {
    SCOPED_TRACE(file);
    std::filesystem::remove(dir.path() / "Intpcoef_wndfl.bin");
    basin(std::string(file) + kGridCards + "WIND_TIME_INCREMENT 1 hrs\n");
    EXPECT_NEAR(tilt(), expected, 0.05 * expected);
    EXPECT_NEAR(g_met.wndx(1), 10.0f, 1e-3f);
    EXPECT_NEAR(g_met.wndy(1), 0.0f, 1e-3f);
  }
}

// The water-level string on the west end (the cells of the westmost column) with a constant
// level, or a harmonic tide of 0.5 m and 12 h.
std::string west_string(const tqrtest::TempDir& dir, bool tide) {
  std::string ids;
  for (int j = 0; j < 10; ++j) ids += " " + std::to_string(1 + 100 * j);
  dir.write("basin.bid", "1\n10\n" + ids + "\n");
  return std::string("BOUNDARY_BEGIN\n  CELLSTRING basin.bid 1\n") +
         (tide ? "  HARMONIC_BEGIN\n    HARMONIC 30 0.5 0\n  HARMONIC_END\n"
               : "  WSE_BEGIN\n    WSE_CONSTANT 0\n  WSE_END\n") +
         "BOUNDARY_END\nWATER_DENSITY 1025\n";
}

std::string pressure_curve(float p) {
  return "XYS 1 2 \"p\"\n0 " + std::to_string(p) + "\n100 " + std::to_string(p) + "\n";
}

float uniform_low(float) { return 100325.0f; }
// A storm's low, 2300 Pa deep at the basin's west end and 2277 Pa at its east end (a Gaussian of
// 100 km).
float broad_low(float x) { return 101325.0f - 2300.0f * std::exp(-(x * x) / 1.0e10f); }

// The gridded pressure raises the forced level of a water-level string by the inverse barometer
// at each of its cells, as a pressure curve raises it: a uniform field 1000 Pa below the ambient
// gives the curve's levels within 1 mm everywhere; switched off, the basin stays at rest.
TEST_F(FieldRun, GriddedPressureRaisesABoundaryStringAsACurveDoes) {
  dir.write("pres.xys", pressure_curve(100325.0f));
  dir.write("wp.dat", single_file(13, 0, 0, uniform_low));
  const std::string grid = "WIND_PRESSURE_SINGLE_FILE wp.dat\n" + std::string(kGridCards) + "WIND_TIME_INCREMENT 1 hrs\n";
  const std::string bnd = west_string(dir, false);
  auto levels = [&](const std::string& cards) {
    basin(bnd + cards);
    steps(600);  // 10 h
    EXPECT_GT(g_time.timehrs, 9.99f);
    std::vector<float> eta;
    for (int i = 1; i <= g_geo.ncells; ++i) eta.push_back(g_flow.p(i) / g_flow.grav);
    return std::make_pair(g_bnd.h_str(1).wsebnd(1), eta);
  };
  const auto [wcurve, curve] = levels("PRESSURE_CURVE pres.xys\n");
  const auto [wfield, field] = levels(grid);
  const auto [woff, off] = levels(grid + "BOUNDARY_INVERSE_BAROMETER OFF\n");
  const float rise = 1000.0f / (1025.0f * 9.81f);
  EXPECT_NEAR(wcurve, rise, 1e-5f);
  EXPECT_NEAR(wfield, wcurve, 1e-5f);
  EXPECT_EQ(woff, 0.0f);
  float worst = 0.0f, still = 0.0f;
  for (size_t i = 0; i < curve.size(); ++i) {
    worst = std::max(worst, std::fabs(field[i] - curve[i]));
    still = std::max(still, std::fabs(off[i]));
  }
  EXPECT_LT(worst, 0.001f);
  EXPECT_LT(still, 0.001f);
  std::printf("uniform field against curve: largest level difference %.6f m\n", worst);
  EXPECT_NEAR(curve[500], rise, 0.005f);  // the curve run is raised
}

// A tide on the west end and a broad low over the shelf: the surge (the level less that of the
// tide alone) near the offshore end, averaged over 9-12 h, is within 5 % of the surge under a
// pressure curve as deep as the field at the string (0.229 m). Without the field's inverse
// barometer at the string it would be a fraction of a millimetre.
TEST_F(FieldRun, ShelfSurgeFromAGriddedLowMatchesTheCurve) {
  const float deficit = 101325.0f - broad_low(50.0f);
  dir.write("pres.xys", pressure_curve(101325.0f - deficit));
  dir.write("wp.dat", single_file(13, 0, 0, broad_low));
  const std::string bnd = west_string(dir, true);
  // Mean level over the column 5 cells from the west end, summed over 9-12 h.
  auto offshore = [&](const std::string& cards) {
    basin(bnd + cards);
    std::vector<double> series;
    steps(720, [&] {
      if (g_time.timehrs < 9.0f) return;
      double sum = 0.0;
      int n = 0;
      for (int i = 1; i <= g_geo.ncells; ++i)
        if (std::fabs(g_geo.x(i) - 450.0f) < 1.0f) sum += g_flow.p(i) / g_flow.grav, ++n;
      series.push_back(sum / n);
    });
    return series;
  };
  const auto tide = offshore("");
  const auto curve = offshore("PRESSURE_CURVE pres.xys\n");
  const auto field = offshore("WIND_PRESSURE_SINGLE_FILE wp.dat\n" + std::string(kGridCards) + "WIND_TIME_INCREMENT 1 hrs\n");
  ASSERT_EQ(tide.size(), curve.size());
  ASSERT_EQ(tide.size(), field.size());
  ASSERT_GT(tide.size(), 100u);
  double scurve = 0.0, sfield = 0.0;
  for (size_t k = 0; k < tide.size(); ++k) scurve += curve[k] - tide[k], sfield += field[k] - tide[k];
  scurve /= tide.size();
  sfield /= tide.size();
  const double ib = deficit / (1025.0 * 9.81);
  EXPECT_NEAR(scurve, ib, 0.05 * ib);
  EXPECT_NEAR(sfield, scurve, 0.05 * scurve);
  std::printf("offshore surge: curve %.5f m, field %.5f m, inverse barometer %.5f m\n", scurve, sfield, ib);
}

// Records of a single file lie metdt apart from time 0; a record is taken once the flow time
// passes it; after the file ends the last record is held (the end warned about once).
TEST_F(FieldRun, SingleFileRecordTimesAndEnd) {
  std::string s;
  for (float u : {2.0f, 4.0f, 8.0f}) s += single_file(1, u, 0, ambient);
  dir.write("wp.dat", s);
  const std::string out = basin(std::string("WIND_PRESSURE_SINGLE_FILE wp.dat\n") + kGridCards +
                                "WIND_TIME_INCREMENT 2 hrs\nRAMP_DURATION 0 hrs\n");
  EXPECT_FLOAT_EQ(g_met.wndtime1, 0.0f);
  EXPECT_FLOAT_EQ(g_met.wndtime2, 2.0f);
  EXPECT_NEAR(g_met.wndx(5), 2.0f * g_time.ramp, 1e-3f);
  std::string log = steps(60);  // 1 h: between the records at 0 and 2 h
  EXPECT_FLOAT_EQ(g_met.wndtime1, 0.0f);
  EXPECT_FLOAT_EQ(g_met.wndtime2, 2.0f);
  EXPECT_NEAR(g_met.wndx(5), 3.0f * g_time.ramp, 1e-3f);
  log += steps(300);  // 6 h: the file ended at the fourth record, the third held
  EXPECT_NEAR(g_met.wndx(5), 8.0f * g_time.ramp, 1e-3f);
  const std::string all = out + log + steps(60);
  const size_t first = all.find("End of Meteorologic Single File Reached");
  EXPECT_NE(first, std::string::npos) << all;
  EXPECT_EQ(all.find("End of Meteorologic Single File Reached", first + 1), std::string::npos);
}

// Grid angle 90: a wind towards +x of the met grid is (0, -10) in the flow axes.
TEST_F(FieldRun, GridAngleTurnsTheWind) {
  dir.write("wp.dat", single_file(13, 10, 0, ambient, 3, 3));
  // A met grid of 40 km around the origin covers the turned basin.
  basin("GRID_ANGLE 270\nWIND_PRESSURE_SINGLE_FILE wp.dat\nWIND_GRID_PARAMETERS 3 3 20000 -20000 20000 20000\n"
        "WIND_TIME_INCREMENT 1 hrs\nRAMP_DURATION 0 hrs\n");
  ASSERT_EQ(g_geo.gridangle, 90.0f);
  EXPECT_NEAR(g_met.wndx(1), 0.0f, 1e-3f);
  EXPECT_NEAR(g_met.wndy(1), -10.0f, 1e-3f);
}

// A met grid covering the west of the basin only (x -500 to 4500 m): the 550 cells east of it
// take zero wind and the ambient pressure, never the missing value; the start-up names their
// count once (no warning per cell) and each record spread warns once with the same count.
TEST_F(FieldRun, CellsOutsideTheMetGridTakeTheAmbientPressureAndNoWind) {
  dir.write("wp.dat", single_file(13, 10, 0, falling, 3, 6));
  const std::string out = basin("WIND_PRESSURE_SINGLE_FILE wp.dat\nWIND_GRID_PARAMETERS 3 6 1500 -500 1000 1000\n"
                                "WIND_TIME_INCREMENT 1 hrs\nRAMP_DURATION 0.5 hrs\n");
  EXPECT_EQ(out.find("No wind grid cell found"), std::string::npos) << out;
  EXPECT_EQ(tqrtest::count_of(out, "550 cells lie outside the wind grid"), 1u) << out;
  const std::string log = out + steps(120);  // to 2 h
  ASSERT_FLOAT_EQ(g_met.wndtime2, 3.0f);     // records at 0, 1, 2 and 3 h spread
  EXPECT_EQ(tqrtest::count_of(log, "No valid atmospheric pressure for"), 4u) << log;
  EXPECT_EQ(tqrtest::count_of(log, "No valid atmospheric pressure for 550 cells; they take 101325.00 Pa"), 4u) << log;
  int outside = 0;
  for (int i = 1; i <= g_geo.ncells; ++i) {
    ASSERT_GT(g_met.pressatm(i), 85000.0f) << i;
    ASSERT_LT(g_met.pressatm(i), 110000.0f) << i;
    if (g_geo.lon(i) > 4500.0f) {
      ++outside;
      ASSERT_NEAR(g_met.pressatm(i), g_met.presambient, 0.01f) << i;
      ASSERT_EQ(g_met.wndx(i), 0.0f) << i;
      ASSERT_EQ(g_met.tauwindx(i), 0.0f) << i;
    } else {
      ASSERT_NEAR(g_met.pressatm(i), falling(g_geo.lon(i)), 0.5f) << i;
      ASSERT_NEAR(g_met.wndx(i), 10.0f, 1e-3f) << i;
    }
  }
  EXPECT_EQ(outside, 550);
}

// The weight cache: written by the first run, read by the next with equal tables; a damaged
// cache is rebuilt.
TEST_F(FieldRun, WeightCacheIsReusedAndRebuiltWhenStale) {
  dir.write("wp.dat", single_file(13, 0, 0, falling));
  const std::string cards = std::string("WIND_PRESSURE_SINGLE_FILE wp.dat\n") + kGridCards + "WIND_TIME_INCREMENT 1 hrs\n";
  std::filesystem::remove(dir.path() / "Intpcoef_wndfl.bin");
  std::string out = basin(cards);
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"Calculating wind-to-flow interpolation coefficients",
                                               "Saving wind-to-flow interpolation coefficients"}))
      << out;
  const INTPCOEF fresh = g_met.metintp;
  out = basin(cards);
  EXPECT_NE(out.find("Reading wind-to-flow interpolation coefficients"), std::string::npos) << out;
  ASSERT_EQ(g_met.metintp.intpidx.size(), fresh.intpidx.size());
  for (long p = 1; p <= g_geo.ncellsD; ++p) {
    for (int k = 1; k <= 2; ++k) ASSERT_EQ(g_met.metintp.intpidx(k, p), fresh.intpidx(k, p));
    for (int k = 1; k <= 4; ++k) ASSERT_EQ(g_met.metintp.intpwgt(k, p), fresh.intpwgt(k, p));
  }
  const auto cache = dir.path() / "Intpcoef_wndfl.bin";
  const std::string bytes = tqrtest::read_file(cache);
  // Damaged: first record (the version) 4; cut short; a grid placement moved by one bit; a row
  // index out of range (99, or the row count); a weight not finite.
  auto patched = [&](size_t at, const std::string& with) {
    std::string b = bytes;
    b.replace(at, with.size(), with);
    return b;
  };
  const std::string nan("\x00\x00\xc0\x7f", 4), big("\x63\x00\x00\x00", 4);
  // Record 1 at 0 (4 + 4 + 4 bytes), record 2 at 12 (4 + 16 + 4), the placement record at 36
  // (x, y of every met node and every cell centre), then cell 1's indices.
  const size_t cell1 = 36 + 8 + 8 * static_cast<size_t>(kRows * kCols + g_geo.ncellsD);
  const std::string damaged[] = {patched(4, std::string("\x04", 1)), bytes.substr(0, bytes.size() / 2),
                                 patched(36 + 4, std::string("\x01", 1)), patched(cell1 + 4, big),
                                 patched(cell1 + 4, std::string("\x03\x00\x00\x00", 4)),
                                 patched(cell1 + 16 + 4, nan)};
  for (const std::string& d : damaged) {
    {
      std::ofstream f(cache, std::ios::binary | std::ios::trunc);
      f << d;
    }
    out = basin(cards);
    EXPECT_NE(out.find("Calculating wind-to-flow interpolation coefficients"), std::string::npos) << out;
    EXPECT_EQ(tqrtest::read_file(cache), bytes);
  }
}

// A met grid moved by 300 m (the same counts) or a flow grid moved by 300 m makes the cache stale:
// the weights are those of a fresh computation, and the pressure lands where the file puts it.
TEST_F(FieldRun, WeightCacheFollowsAMovedGrid) {
  dir.write("wp.dat", single_file(13, 0, 0, falling));
  const std::string tail = "WIND_TIME_INCREMENT 1 hrs\nRAMP_DURATION 0 hrs\n";
  const std::string here = "WIND_PRESSURE_SINGLE_FILE wp.dat\n" + std::string(kGridCards) + tail;
  const std::string moved = "WIND_PRESSURE_SINGLE_FILE wp.dat\nWIND_GRID_PARAMETERS 3 12 1500 -200 1000 1000\n" + tail;
  const auto cache = dir.path() / "Intpcoef_wndfl.bin";
  auto fresh = [&](const std::string& cards) {
    std::filesystem::remove(cache);
    basin(cards);
    return g_met.metintp;
  };
  auto same = [](const INTPCOEF& a, const INTPCOEF& b) {
    for (long p = 1; p <= g_geo.ncellsD; ++p) {
      for (int k = 1; k <= 2; ++k)
        if (a.intpidx(k, p) != b.intpidx(k, p)) return false;
      for (int k = 1; k <= 4; ++k)
        if (a.intpwgt(k, p) != b.intpwgt(k, p)) return false;
    }
    return true;
  };
  std::string cart = tqrtest::read_file(std::string(TQR_SOURCE_DIR) + "/examples/basic/basic_grid.cart");
  const size_t at = cart.find("GRID_ORIGIN_X");
  cart.replace(at, cart.find('\n', at) - at, "GRID_ORIGIN_X           -300.0 'm'");
  dir.write("moved_grid.cart", cart);
  const INTPCOEF at_here = fresh(here), at_moved = fresh(moved);
  ASSERT_FALSE(same(at_here, at_moved));
  struct Case {
    const char* name;
    std::string first, second, origin;
    const INTPCOEF* expected;
  };
  const Case cases[] = {
      {"met grid moved east", here, moved, "", &at_moved},
      {"met grid moved back", moved, here, "", &at_here},
      {"flow grid moved west", here, here, "GRID_FILE \"moved_grid.cart\"\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh(c.first);
    const std::string out = basin(c.origin + c.second);
    EXPECT_NE(out.find("Calculating wind-to-flow interpolation coefficients"), std::string::npos) << out;
    if (c.expected) {
      EXPECT_TRUE(same(g_met.metintp, *c.expected));
    } else {
      ASSERT_NEAR(g_geo.lon(1), 50.0f - 300.0f, 0.01f);
    }
    steps(1);
    // No ramp: p(x) of the file at every cell centre, wherever the grids lie.
    const float shift = c.expected == &at_moved ? 300.0f : 0.0f;
    for (int i = 1; i <= g_geo.ncells; i += 37)
      ASSERT_NEAR(g_met.pressatm(i), falling(g_geo.lon(i) - shift), 0.5f) << i;
  }
}

// Set-up errors.
TEST_F(FieldRun, SetUpErrors) {
  dir.write("wp.dat", single_file(2, 0, 0, ambient));
  dir.write("bad.dat", "1 2 x\n");
  dir.write("owi.win", "Oceanweather WIN/PRE Format\n"
                       "iLat=   3iLong=   4DX=0.2500DY=0.5000SWLat=29.00000SWLon=-90.0000DT=202103150000\n");
  dir.write("fleet.dat", "2021031500\nfast\n");
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"WIND_PRESSURE_SINGLE_FILE none.dat\n" + std::string(kGridCards) + "WIND_TIME_INCREMENT 1 hrs\n",
       {"Could not find wind/pressure file:", "none.dat"}},
      {"WIND_PRESSURE_SINGLE_FILE wp.dat\nWIND_TIME_INCREMENT 1 hrs\n", {"Must specify wind grid size"}},
      {"WIND_PRESSURE_SINGLE_FILE wp.dat\n" + std::string(kGridCards), {"time increment", "WIND_TIME_INCREMENT"}},
      {"WIND_PRESSURE_SINGLE_FILE bad.dat\n" + std::string(kGridCards) + "WIND_TIME_INCREMENT 1 hrs\n",
       {"Invalid format for Meteorologic Single File", "bad.dat, line 1"}},
      {"OCEANWEATHER_PRES_FILE wp.dat\n", {"Cannot have variable pressure field without variable wind field"}},
      {"OCEANWEATHER_WIND_FILE owi.win\n",
       {"The met grid's horizontal datum differs from the flow grid's", "Met grid: NAD83 GEOGRAPHIC (DEGREES)",
        "Flow grid: LOCAL", "OCEANWEATHER_WIND_FILE"}},
      {"OCEANWEATHER_WIND_FILE wp.dat\n", {"Problem reading wind grid from Oceanweather file"}},
      {"OCEANWEATHER_WIND_FILE owi.win\nOCEANWEATHER_PRES_FILE none.pre\n", {"Could not find pressure file:", "none.pre"}},
      {"WIND_FLEET_FILE fleet.dat\n" + std::string(kGridCards), {"Invalid format for Meteorologic Fleet File", "line 2"}},
  };
  for (const auto& [cards, texts] : cases) {
    SCOPED_TRACE(cards);
    EXPECT_THROW(basin(cards), StopRequest);
    const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
    EXPECT_TRUE(tqrtest::contains_in_order(diag, texts)) << diag;
  }
}

// The Oceanweather record header by columns (implied decimals in the spacings), row 1 at the
// top, record times from the calendar fields, pressures from mb, the end warned about once and
// a closed file answered with -4; a fleet direction of 90 gives (-speed, 0).
TEST_F(FieldRun, OceanweatherAndFleetReaders) {
  basin("");
  const std::string head = "Oceanweather WIN/PRE Format                            2021031500     2021031501\n";
  auto record = [](const char* date, const char* dx) {
    return std::string("iLat=   3iLong=   4DX=") + dx + "DY=0.5000SWLat=29.00000SWLon=-90.0000DT=" + date + "\n";
  };
  std::string win = head + record("202103150000", "  2500");
  for (int k = 1; k <= 12; ++k) win += std::to_string(k) + (k % 8 == 0 ? "\n" : " ");
  win += "\n";
  for (int k = 1; k <= 12; ++k) win += std::to_string(-k) + " ";
  win += "\n" + record("202103150015", "  2500");
  for (int n = 0; n < 2; ++n) win += "0 0 0 0 0 0 0 0 0 0 0 0\n";
  dir.write("storm.win", win);
  std::string pre = head + record("202103150000", "0.2500") + "1000 1000 1000 1000 1000 1000\n1000 1000 1000 1000 1000 990.5\n";
  dir.write("storm.pre", pre);

  MET_DEF& m = g_met;
  m.windformat = 0;
  m.wndfile = (dir.path() / "storm.win").string();
  const PROJ_TYPE saved = g_geo.projfl;
  g_geo.projfl.hcoordsys = 0;  // a geographic flow grid: no conversion of the nodes
  g_geo.projfl.hdatum = 1;
  WINDPRES_GRID();
  g_geo.projfl = saved;
  EXPECT_EQ(m.nmetrow, 3);
  EXPECT_EQ(m.nmetcol, 4);
  EXPECT_FLOAT_EQ(m.metdx, 0.25f);
  EXPECT_FLOAT_EQ(m.metdy, 0.5f);
  EXPECT_FLOAT_EQ(m.metytop, 30.0f);
  EXPECT_FLOAT_EQ(m.xmet(1, 1), -90.0f);
  EXPECT_FLOAT_EQ(m.ymet(1, 1), 30.0f);
  EXPECT_FLOAT_EQ(m.ymet(3, 4), 29.0f);
  EXPECT_FLOAT_EQ(m.xmet(3, 4), -89.25f);
  EXPECT_EQ(m.projmet.hcoordsys, 0);

  auto open = [&](const char* name, bool skip) {
    auto f = std::make_shared<MET_DEF::MetFile>();
    f->name = (dir.path() / name).string();
    f->in.open(f->name);
    std::string line;
    if (skip) std::getline(f->in, line);
    return f;
  };
  Array2<float> u(3, 4), v(3, 4), p(3, 4);
  float time = -1.0f;
  int ierr = 9;
  m.wndunit = open("storm.win", true);
  READ_WIND_OWI(m.wndunit.get(), 3, 4, time, u, v, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_FLOAT_EQ(time, 0.0f);
  EXPECT_EQ(u(1, 1), 1.0f);
  EXPECT_EQ(u(1, 4), 4.0f);
  EXPECT_EQ(u(3, 4), 12.0f);
  EXPECT_EQ(v(2, 1), -5.0f);
  READ_WIND_OWI(m.wndunit.get(), 3, 4, time, u, v, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_FLOAT_EQ(time, 0.25f);
  std::string out = tqrtest::capture_stdout([&] { READ_WIND_OWI(m.wndunit.get(), 3, 4, time, u, v, ierr); });
  EXPECT_EQ(ierr, -1);
  EXPECT_NE(out.find("End of Oceanweather Wind File Reached"), std::string::npos) << out;
  EXPECT_EQ(m.wndunit, nullptr);
  out = tqrtest::capture_stdout([&] { READ_WIND_OWI(m.wndunit.get(), 3, 4, time, u, v, ierr); });
  EXPECT_EQ(ierr, -4);
  EXPECT_EQ(out, "");
  EXPECT_FLOAT_EQ(time, 0.25f);

  m.presunit = open("storm.pre", true);
  READ_PRES_OWI(m.presunit.get(), 3, 4, time, p, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_FLOAT_EQ(p(1, 1), 100000.0f);
  EXPECT_FLOAT_EQ(p(3, 4), 99050.0f);

  std::string fleet = "2021031501\n";
  for (int k = 0; k < 12; ++k) fleet += "10\n";
  for (int k = 0; k < 12; ++k) fleet += "90\n";
  dir.write("fleet.dat", fleet);
  m.wndunit = open("fleet.dat", false);
  READ_MET_SPDDIR(m.wndunit.get(), 3, 4, time, u, v, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_FLOAT_EQ(time, 1.0f);
  EXPECT_NEAR(u(2, 3), -10.0f, 1e-5f);
  EXPECT_NEAR(v(2, 3), 0.0f, 1e-5f);
  out = tqrtest::capture_stdout([&] { READ_MET_SPDDIR(m.wndunit.get(), 3, 4, time, u, v, ierr); });
  EXPECT_LT(ierr, 0);
  EXPECT_NE(out.find("End of Meteorologic Fleet File Reached"), std::string::npos) << out;
  out = tqrtest::capture_stdout([&] { READ_MET_SPDDIR(m.wndunit.get(), 3, 4, time, u, v, ierr); });
  EXPECT_EQ(ierr, -4);
  EXPECT_EQ(out, "");
}

// A stress file: its values are the kinematic stress, not scaled by the height law or the wind
// factor, and the summary says so. A missing coordinates file falls back on the regular grid,
// which is written on request. Nodes without a valid pressure leave their cells at the ambient
// pressure, counted in one warning per record.
TEST_F(FieldRun, StressFileGridFileAndInvalidPressure) {
  auto p0 = [](float x) { return x < 5000.0f ? 101825.0f : -9999.0f; };
  dir.write("sp.dat", single_file(13, 1e-4f, -2e-4f, p0));
  const std::string out = basin(std::string("STRESS_PRESSURE_SINGLE_FILE sp.dat\n") + kGridCards +
                                "WIND_TIME_INCREMENT 1 hrs\nRAMP_DURATION 0 hrs\nANEMOMETER_HEIGHT 5 m\n"
                                "WIND_FACTOR 2\nWIND_PRESSURE_XY_FILE nodes.xy\nOUTPUT_WIND_PRESSURE_GRID ON\n");
  const float r = g_time.ramp;
  EXPECT_FALSE(g_out.windvelout);
  EXPECT_FALSE(g_out.windmagout);
  EXPECT_NEAR(g_met.tauwindx(7), 1e-4f * r, 1e-9f);
  EXPECT_NEAR(g_met.tauwindy(7), -2e-4f * r, 1e-9f);
  EXPECT_NE(out.find(tqrtest::summary_value_line("  Wind Field Values:", "kinematic stress, m2/s2")), std::string::npos)
      << out;
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"WARNING: Could not find wind location/coordinate file: ",
                                               "nodes.xy", "Computing Lat/Long from .win file."}))
      << out;
  const auto lines = tqrtest::split_lines(tqrtest::read_file(dir.path() / "wind_grid.xyz"));
  ASSERT_GE(lines.size(), 36u);
  std::istringstream first(lines[0]);
  float x = 0, y = 0, h = 0;
  first >> x >> y >> h;
  EXPECT_EQ(x, -500.0f) << lines[0];
  EXPECT_EQ(y, 1500.0f) << lines[0];
  EXPECT_EQ(h, 5.0f) << lines[0];
  // The east half has no valid node: ambient pressure there, the west half the field.
  EXPECT_NE(out.find("No valid atmospheric pressure for"), std::string::npos) << out;
  for (int i = 1; i <= g_geo.ncells; ++i) {
    if (g_geo.lon(i) > 5500.0f) {
      ASSERT_NEAR(g_met.pressatm(i), g_met.presambient, 0.5f) << i;
    } else if (g_geo.lon(i) < 3500.0f) {
      ASSERT_NEAR(g_met.pressatm(i), r * 101825.0f + (1 - r) * g_met.presambient, 0.5f) << i;
    }
  }
}

}  // namespace
