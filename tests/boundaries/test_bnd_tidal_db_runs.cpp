// Runs forced by tidal-database strings: a grid in UTM zone 17 (NAD83, metres) off the east
// coast of Florida, a code-9 string on its west edge from a single-file mesh database and a
// code-10 string on its east edge from a database of the 53/54 pair.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "../flow/flow_step_fixture.h"
#include "boundaries/boundaries.h"
#include "geospatial/coord_convert.h"
#include "geospatial/geo.h"
#include "support/test_support.h"
#include "tides/tdb_fixtures.h"

namespace fs = std::filesystem;

namespace {

// 10 x 4 cells of 1 km, 10 m deep, from 519 800 E, 3 003 000 N (about 80.8 W, 27.15 N).
std::string case_cards(const std::string& extra) {
  return "GRID_FILE \"grid.cart\"\nGRID_ORIGIN_X 519800\nGRID_ORIGIN_Y 3003000\n" + extra +
         "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 1 hrs\nRAMP_DURATION 0.5 hrs\n"
         "STARTING_DATE_TIME 2000-01-01 06:00:00\n"
         "HORIZONTAL_PROJECTION_BEGIN\n  DATUM NAD83\n  SYSTEM UTM\n  ZONE 17\n  UNITS METERS\n"
         "HORIZONTAL_PROJECTION_END\n"
         "BOUNDARY_BEGIN\n  CELLSTRING \"sea.bid\" 1\n  TIDAL_DATABASE_BEGIN\n    NAME EC2001\n"
         "    PATH tides\n  TIDAL_DATABASE_END\nBOUNDARY_END\n"
         "BOUNDARY_BEGIN\n  CELLSTRING \"sea.bid\" 2\n  TIDAL_DATABASE_BEGIN\n    NAME EC2015\n"
         "    PATH tides/\n    CONSTITUENTS 2 M2 K1\n    HORIZONTAL_PROJECTION_BEGIN\n      DATUM NAD83\n"
         "      SYSTEM GEOGRAPHIC\n      UNITS DEGREES\n    HORIZONTAL_PROJECTION_END\n"
         "  TIDAL_DATABASE_END\nBOUNDARY_END\nEND_PARAMETERS\n";
}

void write_case(const tqrtest::TempDir& dir) {
  dir.write("grid.cart", tqrtest::cart_grid_text(10, 4, 1000.0f, 10.0f));
  dir.write("sea.bid", "2\n4\n1 11 21 31\n4\n10 20 30 40\n");
  fs::create_directories(dir.path() / "tides");
  dir.write("tides/ec2001.grd", tdbtest::grid_text());
  dir.write("tides/ec2001.tdb", tdbtest::tdb_text(tdbtest::three()));
  dir.write("tides/ec2012_v3d_chk.grd", tdbtest::grid_text());
  dir.write("tides/ec2012_v3d_otis3_fort.53", tdbtest::file53(tdbtest::three()));
  dir.write("tides/ec2012_v3d_otis3_fort.54", tdbtest::file54(tdbtest::three()));
}

TEST(BndTidalDbRuns, DatabaseRunReportsItsStepsAndSummary) {
  tqrtest::TempDir dir;
  write_case(dir);
  dir.write("tdb.tqcards", case_cards(""));
  const auto r = tqrtest::run_tqr2d(dir.str(), {"tdb.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 6000 ? r.out.size() - 6000 : 0);
  EXPECT_TRUE(tqrtest::contains_in_order(
      r.out, {" Reading Tidal Database Grid ...\n", "   Elements: 40 Nodes: 30\n", " Extracting Subgrid ...\n",
              "   Elements: ", " Reading Tidal Database file: tides/ec2001.tdb\n", "    Percent Read:  25.0\n",
              "    Percent Read:  50.0\n", "    Percent Read:  75.0\n", "    Percent Read: 100.0\n",
              " Calculating Interpolation Coefficients ...\n", " Interpolating Tidal Constituents ...\n",
              // then the code-10 string from the separate files
              " Reading Tidal Database Grid ...\n", " Reading Tidal Database files\n",
              " Interpolating Tidal Constituents ...\n"}))
      << r.out.substr(0, 8000);
  EXPECT_NE(r.out.find("Tidal Database Horizontal Projection not specified"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir.path() / "subgrid.grd"));

  const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
  EXPECT_TRUE(tqrtest::contains_in_order(
      diag, {tqrtest::summary_value_line("    Tidal DB Name:", "EC2001"),
             tqrtest::summary_value_line("    Tidal DB WSE Boundary:", "1"),
             tqrtest::summary_value_line("      Number of Constituents:", "3"),
             "       Summary of Water Level Constituents:", "        1  M2     28.98410  0.5", "        3  K1",
             " Tidal Database Horizontal Projection", tqrtest::summary_value_line("        Coordinate System:", "GEOGRAPHIC"),
             tqrtest::summary_value_line("        Datum:", "NAD83"),
             tqrtest::summary_value_line("        Units:", "DEGREES"),
             tqrtest::summary_value_line("    Tidal DB Name:", "EC2015"),
             tqrtest::summary_value_line("    Tidal DB WSE and Vel Boundary:", "1"),
             "       Summary of U-Velocity Constituents:", "       Summary of V-Velocity Constituents:"}))
      << diag;
  EXPECT_EQ(diag.find("not yet supported"), std::string::npos);
}

struct BndTidalDbStep : tqrtest::FlowStepTest {};

float zero_level(float, float) { return 0.0f; }

TEST_F(BndTidalDbStep, ForcedLevelsAndVelocitiesFollowTheInterpolatedConstants) {
  write_case(dir);
  start_run("tdb.tqcards", case_cards("GRID_ANGLE 30\n"), zero_level);
  steps(40);
  const tqr::BND_DEF& b = tqr::g_bnd;
  ASSERT_EQ(b.nnthstr, 1);
  ASSERT_EQ(b.nnthvstr, 1);
  const float t = static_cast<float>(tqr::g_time.timehrs) + tqr::g_time.starthrs;
  ASSERT_GT(tqr::g_time.timehrs, 0.5);
  EXPECT_NEAR(tqr::g_time.starthrs, 6.0f, 1e-3f);

  // Code 9: the M2 amplitude follows the database's linear field at the converted positions.
  const tqr::NTH_TYPE& w = b.nth_str(1);
  ASSERT_EQ(w.ntc, 3);
  tqr::Array1<float> lon = w.xbnd, lat = w.ybnd;
  tqr::PROJ_HORIZ_CONV(tqr::g_geo.projfl, w.tdbproj, w.nbndcells, lon, lat);
  const tdbtest::Cons m2 = tdbtest::three()[0];
  for (int j = 1; j <= w.nbndcells; ++j) {
    EXPECT_GT(lon(j), -80.85f);
    EXPECT_LT(lon(j), -80.75f);
    EXPECT_NEAR(w.amp(j, 1), m2.amp(lon(j), lat(j)), 1e-4f) << "cell " << j;
    float want = 0.0f;
    for (int k = 1; k <= w.ntc; ++k)
      want += w.f(k) * w.amp(j, k) * std::cos(t * w.tcspeed(k) + w.vu(k) - w.phase(j, k));
    EXPECT_NEAR(w.wsebnd(j), want, 1e-4f) << "cell " << j;
  }
  // The start year's factors: M2 1.022, V0+u 134.705 degrees.
  EXPECT_NEAR(w.f(1), 1.022f, 1e-6f);
  EXPECT_NEAR(w.vu(1) * 57.29578f, 134.705f, 0.02f);

  // Code 10: east and north components turned into the grid axes by the grid angle (the card's
  // 30 degrees, held counter-clockwise as 330).
  const tqr::NTHV_TYPE& v = b.nthv_str(1);
  ASSERT_EQ(v.ntc, 2);
  EXPECT_EQ(v.tcname(2), "K1");
  EXPECT_FLOAT_EQ(v.tdbangle, tqr::g_geo.gridangle);
  EXPECT_FLOAT_EQ(v.tdbangle, 330.0f);
  const float c = std::cos(v.tdbangle * 0.017453292f), s = std::sin(v.tdbangle * 0.017453292f);
  for (int j = 1; j <= v.nbndcells; ++j) {
    float wse = 0.0f, ue = 0.0f, vn = 0.0f;
    for (int k = 1; k <= v.ntc; ++k) {
      const float arg = t * v.tcspeed(k) + v.vu(k);
      wse += v.f(k) * v.amp(j, k) * std::cos(arg - v.phase(j, k));
      ue += v.f(k) * v.uamp(j, k) * std::cos(arg - v.uphase(j, k));
      vn += v.f(k) * v.vamp(j, k) * std::cos(arg - v.vphase(j, k));
    }
    EXPECT_NEAR(v.wsebnd(j), wse, 1e-4f) << "cell " << j;
    EXPECT_NEAR(v.ubnd(j), ue * c + vn * s, 1e-4f) << "cell " << j;
    EXPECT_NEAR(v.vbnd(j), vn * c - ue * s, 1e-4f) << "cell " << j;
    EXPECT_GT(std::fabs(ue) + std::fabs(vn), 0.01f);
  }
}

}  // namespace
