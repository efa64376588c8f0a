// Runs forced by tidal-database strings: a grid in UTM zone 17 (NAD83, metres) off the east
// coast of Florida, a code-9 string on its west edge from a single-file mesh database and a
// code-10 string on its east edge from a database of the 53/54 pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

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

// ------------------------------------------------------------------------------------------------
// How a database block may be written: every way of writing it either forces the string from the
// database as a block beside the constituent blocks does, or stops at start-up naming the cards
// and their lines. None runs with a dead sea or drops one of two forcings.

// The grid of write_case, 2 h with the sea on the west edge, levels seen next to the sea and in
// the middle every 5 minutes; `forcing` is the body of the sea's boundary block, or with `flat`
// the flat cards that give the sea instead of the block.
std::string sea_cards(const std::string& forcing, bool flat = false) {
  if (flat) {
    const std::string c = sea_cards("");
    return c.substr(0, c.find("BOUNDARY_BEGIN")) + forcing + "END_PARAMETERS\n";
  }
  return "GRID_FILE \"grid.cart\"\nGRID_ORIGIN_X 519800\nGRID_ORIGIN_Y 3003000\nNUM_THREADS 1\n"
         "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 2 hrs\nRAMP_DURATION 0.5 hrs\n"
         "STARTING_DATE_TIME 2000-01-01 06:00:00\nMANNINGS_N_CONSTANT 0.025\n"
         "HORIZONTAL_PROJECTION_BEGIN\n  DATUM NAD83\n  SYSTEM UTM\n  ZONE 17\n  UNITS METERS\n"
         "HORIZONTAL_PROJECTION_END\nTIME_SERIES_INCREMENT 300\nELEV_OBS_CELLS_BEGIN\n  12 sea\n  15 middle\n"
         "ELEV_OBS_CELLS_END\nBOUNDARY_BEGIN\n  NAME \"Sea\"\n  CELLSTRING \"sea.bid\" 1\n" +
         forcing + "BOUNDARY_END\nEND_PARAMETERS\n";
}

const std::string kDb = "  TIDAL_DATABASE_BEGIN\n    NAME EC2001\n    PATH tides\n  TIDAL_DATABASE_END\n";
const std::string kDbEnd = "    DATABASE_BEGIN\n      NAME EC2001\n      PATH tides\n    END\n";
// The database's cells taken as lying in the grid's own projection: none falls on its mesh.
const std::string kDbWrongProjection =
    "  TIDAL_DATABASE_BEGIN\n    NAME EC2001\n    PATH tides\n    HORIZONTAL_PROJECTION_BEGIN\n"
    "      DATUM NAD83\n      SYSTEM UTM\n      ZONE 17\n      UNITS METERS\n    HORIZONTAL_PROJECTION_END\n"
    "  TIDAL_DATABASE_END\n";
// The same for the database with currents (a level and velocity string).
const std::string kDbCurrentsWrongProjection =
    "  DATABASE_BEGIN\n    NAME EC2015\n    PATH tides\n    HORIZONTAL_PROJECTION_BEGIN\n"
    "      DATUM NAD83\n      SYSTEM UTM\n      ZONE 17\n      UNITS METERS\n    HORIZONTAL_PROJECTION_END\n"
    "  DATABASE_END\n";

// The 1-based line of the first card line of `text` that begins with `card`.
int line_of(const std::string& text, const std::string& card) {
  std::istringstream in(text);
  std::string l;
  for (int n = 1; std::getline(in, l); ++n) {
    const size_t b = l.find_first_not_of(' ');
    if (b != std::string::npos && l.compare(b, card.size(), card) == 0 &&
        (l.size() == b + card.size() || l[b + card.size()] == ' '))
      return n;
  }
  return -1;
}

using Levels = std::vector<std::vector<double>>;  // per output time: time, sea, middle

Levels levels(const fs::path& file) {
  Levels s;
  for (const std::string& l : tqrtest::read_lines(file)) {
    if (l.empty() || l[0] == '%') continue;
    std::istringstream in(l);
    double t = 0.0, a = 0.0, b = 0.0;
    if (in >> t >> a >> b) s.push_back({t, a, b});
  }
  return s;
}

struct BlockForm {
  const char* name;
  std::string forcing;                 // body of the sea's boundary block after its CELLSTRING
  std::string stop;                    // empty: the run forces the string as kDb beside; else the headline
  std::vector<std::string> cards = {};  // cards whose places the stop names, in this order
  std::vector<std::string> also = {};   // further texts of the stop, in this order after the places
  bool flat = false;                   // `forcing` is flat cards in place of the boundary block
};

TEST(BndTidalDbRuns, EveryWayOfWritingTheDatabaseForcesTheSeaOrStops) {
  tqrtest::TempDir dir;
  write_case(dir);
  fs::copy_file(fs::path(TQR_SOURCE_DIR) / "tests/boundaries/data/station_database.txt",
                dir.path() / "station_database.txt");
  auto run = [&](const std::string& cards) {
    dir.write("tdb.tqcards", cards);
    fs::remove(dir.path() / "tdb_eta.txt");
    return tqrtest::run_tqr2d(dir.str(), {"tdb.tqcards", "--non-interactive"});
  };
  const auto ref = run(sea_cards(kDb));
  ASSERT_EQ(ref.status, 0) << ref.out.substr(ref.out.size() > 6000 ? ref.out.size() - 6000 : 0);
  const Levels want = levels(dir.path() / "tdb_eta.txt");
  ASSERT_GE(want.size(), 20u);
  // A tide at the sea: the database's M2 (0.5 m plus 0.1 m per degree of longitude, f = 1.022)
  // and its smaller S2 and K1 rise by some decimetres over the 1.5 h after the ramp; a dead sea
  // stays at 0.
  double lo = 1e30, hi = -1e30;
  for (const auto& v : want) lo = std::min(lo, v[1]), hi = std::max(hi, v[1]);
  EXPECT_GT(hi - lo, 0.05);
  EXPECT_LT(hi - lo, 1.5);

  const std::string noconst = "not both";
  const std::vector<BlockForm> forms = {
      // Forms that force the string from the database.
      {"DatabaseInsideTheHarmonicBlock", "  HARMONIC_BEGIN\n" + kDb + "  HARMONIC_END\n", ""},
      {"DatabaseEndingInEndInsideTheHarmonicBlock",
       "  HARMONIC_CONSTITUENTS_BEGIN\n    SPEED_UNITS deg\n" + kDbEnd + "  HARMONIC_CONSTITUENTS_END\n", ""},
      {"DatabaseInsideTheTidalBlock", "  TIDAL_BEGIN\n" + kDb + "  TIDAL_END\n", ""},
      {"DatabaseWithItsWaterLevelBlock",
       "  WSE_BEGIN\n    WSE_CONSTITUENTS TIDAL_DATABASE\n    WSE_OUTPUT OFF\n  WSE_END\n" + kDb, ""},
      {"DatabaseBesideAnEmptyTidalBlock", kDb + "  TIDAL_BEGIN\n  TIDAL_END\n", ""},
      // Constituents and a database in one harmonic block.
      {"HarmonicsAndDatabaseInTheHarmonicBlock",
       "  HARMONIC_BEGIN\n    HARMONIC 28.98 0.4 10\n" + kDb + "  HARMONIC_END\n",
       "A harmonic block gives both constituents and a tidal database", {"TIDAL_DATABASE_BEGIN"}, {noconst}},
      {"DatabaseAndHarmonicsInTheHarmonicBlock",
       "  HARMONIC_BEGIN\n" + kDb + "    HARMONIC 28.98 0.4 10\n  HARMONIC_END\n",
       "A harmonic block gives both constituents and a tidal database", {"TIDAL_DATABASE_BEGIN"}, {noconst}},
      // Constituents beside a database: one of the two forcings would be dropped.
      {"TidalConstituentsBeforeTheDatabase", "  TIDAL_BEGIN\n    CONSTITUENT M2 0.5 10\n  TIDAL_END\n" + kDb,
       "A boundary block gives both tidal constituents and a tidal database",
       {"CONSTITUENT", "TIDAL_DATABASE_BEGIN", "BOUNDARY_BEGIN"}, {}},
      {"TidalConstituentsAfterTheDatabase", kDb + "  TIDAL_BEGIN\n    CONSTITUENT M2 0.5 10\n  TIDAL_END\n",
       "A boundary block gives both tidal constituents and a tidal database",
       {"CONSTITUENT", "TIDAL_DATABASE_BEGIN", "BOUNDARY_BEGIN"}, {}},
      {"HarmonicsBesideTheDatabase", "  HARMONIC_BEGIN\n    HARMONIC 28.98 0.4 10\n  HARMONIC_END\n" + kDb,
       "A boundary block gives both tidal constituents and a tidal database",
       {"HARMONIC", "TIDAL_DATABASE_BEGIN", "BOUNDARY_BEGIN"}, {}},
      {"ConstituentsInALaterTidalBlock",
       "  TIDAL_BEGIN\n" + kDb + "  TIDAL_END\n  TIDAL_BEGIN\n    CONSTITUENT M2 0.5 10\n  TIDAL_END\n",
       "A boundary block gives both tidal constituents and a tidal database",
       {"CONSTITUENT", "TIDAL_DATABASE_BEGIN", "BOUNDARY_BEGIN"}, {}},
      {"ConstituentsInAnEarlierTidalBlock",
       "  TIDAL_BEGIN\n    CONSTITUENT M2 0.5 10\n  TIDAL_END\n  TIDAL_BEGIN\n" + kDb + "  TIDAL_END\n",
       "A boundary block gives both tidal constituents and a tidal database",
       {"CONSTITUENT", "TIDAL_DATABASE_BEGIN", "BOUNDARY_BEGIN"}, {}},
      {"ConstantLevelBesideTheDatabase", "  WSE_BEGIN\n    WSE_CONSTANT 0.2\n  WSE_END\n" + kDb,
       "A boundary block gives both a water level and a tidal database",
       {"WSE_CONSTANT", "TIDAL_DATABASE_BEGIN", "BOUNDARY_BEGIN"}, {}},
      {"LevelCurveThenTheDatabaseInOneLevelBlock",
       "  WSE_BEGIN\n    WSE_CURVE \"sea.bid\" \"curve\"\n    WSE_CONSTITUENTS TIDAL_DATABASE\n  WSE_END\n" + kDb,
       "A boundary block gives both a water level and a tidal database",
       {"WSE_CURVE", "TIDAL_DATABASE_BEGIN", "BOUNDARY_BEGIN"}, {}},
      {"VelocityDatasetBesideTheDatabase", "  VEL_BEGIN\n    VEL_DATASET \"sea.bid\" \"vel\"\n  VEL_END\n" + kDb,
       "A boundary block gives both a velocity dataset and a tidal database",
       {"VEL_DATASET", "TIDAL_DATABASE_BEGIN", "BOUNDARY_BEGIN"}, {}},
      {"StationBesideTheDatabase", "  TIDAL_STATION_BEGIN\n    STATION_ID 101\n  TIDAL_STATION_END\n" + kDb,
       "A boundary block gives both tidal constituents and a tidal database",
       {"TIDAL_STATION_BEGIN", "TIDAL_DATABASE_BEGIN", "BOUNDARY_BEGIN"}, {}},
      {"DatabaseInsideATideStationBlock",
       "  STATION_BEGIN\n    STATION_ID 101\n" + kDb + "  STATION_END\n",
       "A tide-station block cannot hold a tidal database block", {"TIDAL_DATABASE_BEGIN"}, {noconst}},
      // A database that covers none of the string's cells.
      {"DatabaseCoveringNoCell", kDbWrongProjection,
       "Tidal database EC2001 covers none of the cells of a boundary string", {"TIDAL_DATABASE_BEGIN"},
       {"Database file: ", "tides/ec2001.grd", "in the database's projection (UTM)", "x 5"}},
      {"DatabaseWithCurrentsCoveringNoCell", kDbCurrentsWrongProjection,
       "Tidal database EC2015 covers none of the cells of a boundary string", {"DATABASE_BEGIN"},
       {"Database file: ", "tides/ec2012_v3d_chk.grd", "in the database's projection (UTM)"}},
      {"DatabaseInsideTheHarmonicBlockCoveringNoCell", "  HARMONIC_BEGIN\n" + kDbWrongProjection + "  HARMONIC_END\n",
       "Tidal database EC2001 covers none of the cells of a boundary string", {"TIDAL_DATABASE_BEGIN"},
       {"tides/ec2001.grd"}},
      // A database block in a flat constituent block: the flat cards give no database string.
      {"DatabaseInAFlatHarmonicBlock", "HARMONIC_CELLSTRING \"sea.bid\" 1\nHARMONIC_BEGIN\n" + kDb + "HARMONIC_END\n",
       "A tidal database block cannot be given in a flat harmonic block", {"TIDAL_DATABASE_BEGIN"},
       {"BOUNDARY_BEGIN block"}, true},
      {"DatabaseInAFlatTidalBlock",
       "TIDAL_CONSTITUENTS_BEGIN\n" + kDbEnd + "TIDAL_CONSTITUENTS_END\nTIDAL_CELLSTRING \"sea.bid\" 1\n",
       "A tidal database block cannot be given in a flat tidal constituent block", {"DATABASE_BEGIN"},
       {"BOUNDARY_BEGIN block"}, true},
  };
  for (const BlockForm& f : forms) {
    SCOPED_TRACE(f.name);
    const std::string cards = sea_cards(f.forcing, f.flat);
    const auto r = run(cards);
    if (f.stop.empty()) {
      ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 6000 ? r.out.size() - 6000 : 0);
      // The database gives the level: no run asks for a water-level block.
      EXPECT_EQ(r.out.find("WSE block not specified"), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("Unrecognized Card"), std::string::npos) << r.out;
      const Levels got = levels(dir.path() / "tdb_eta.txt");
      double glo = 1e30, ghi = -1e30;
      for (const auto& v : got) glo = std::min(glo, v[1]), ghi = std::max(ghi, v[1]);
      std::printf("[ figures  ] %s: level range next to the sea %.4f m (database beside: %.4f m)\n", f.name,
                  ghi - glo, hi - lo);
      ASSERT_EQ(got.size(), want.size());
      for (size_t k = 0; k < got.size(); ++k)
        for (size_t c = 0; c < 3; ++c) EXPECT_EQ(got[k][c], want[k][c]) << "time " << got[k][0];
      continue;
    }
    EXPECT_EQ(r.status, 1) << r.out;
    std::vector<std::string> says = {"ERROR: " + f.stop};
    for (const std::string& c : f.cards) {
      const int n = line_of(cards, c);
      ASSERT_GT(n, 0) << c;
      says.push_back(" " + c + " on line " + std::to_string(n) + " of ");
    }
    says.insert(says.end(), f.also.begin(), f.also.end());
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, says)) << r.out;
    EXPECT_FALSE(fs::exists(dir.path() / "tdb_eta.txt")) << "the run went on";
  }
}

}  // namespace
