// Tidal-database strings: their set-up from fixture databases (reader choice, projection,
// constituent matching, units, smoothing, refusals) and their summary paragraphs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../flow/wetdry_test_util.h"
#include "boundaries/bnd_private.h"
#include "boundaries/bnd_setup.h"
#include "geospatial/projection.h"
#include "support/test_support.h"
#include "tides/tdb_fixtures.h"
#include "utilities/fortfmt.h"
#include "utilities/time_helpers.h"

namespace fs = std::filesystem;
using tqr::Array1;
using tqr::g_bnd;

namespace {

// Degrees to radians, pi/180 in single precision. Expected values given in degrees are multiplied
// by it, and results held in radians are divided by it to be compared in degrees: 28.9841042 deg/h
// is about 0.50587 rad/h.
constexpr float kRad = 0.017453292f;

// A 6 x 4 grid whose cells are placed at 80.95 W + 0.05 (i - 1), 27.05 N + 0.1 (j - 1) in a
// geographic NAD83 grid projection; string 1 is the west column (4 cells), string 2 its two
// southern cells. The case folder is the working directory.
struct TdbSetUp : wdtest::FlowStateTest {
  // Taken when the fixture is constructed, before SetUp changes the working directory, so TearDown
  // can return to the folder the test program was in.
  fs::path old_cwd = fs::current_path();
  std::string bid, folder;
  // The working directory must be the temporary folder before a set-up runs, because the mesh
  // reader leaves subgrid.grd in the current directory. The grid has to exist before its
  // coordinates can be overwritten.
  void SetUp() override {
    uniform(6, 4);
    fs::current_path(dir.path());
    folder = dir.str() + "/tides/";
    fs::create_directories(folder);
    // Cells are numbered along rows of six, so stepping north adds 6: 1, 7, 13 and 19 are column 1
    // in rows 1 to 4.
    bid = dir.write("sea.bid", "2\n4\n1 7 13 19\n2\n1 7\n");
    tqr::GEO_DEF& g = tqr::g_geo;
    // Replaces the coordinates made by uniform(). Cell 19 is column 1, row 4, and lands at -80.95,
    // 27.05 + 3 x 0.1 = 27.35, the values the mesh test expects for the fourth string cell.
    for (int c = 1; c <= g.ncells; ++c) {
      g.lon(c) = -80.95f + 0.05f * static_cast<float>(g.icol(c) - 1);
      g.lat(c) = 27.05f + 0.1f * static_cast<float>(g.jrow(c) - 1);
    }
    // The same three codes that the set-up gives to a database without a projection (geographic,
    // NAD83, degrees), so grid and database coordinates agree and the string positions can be
    // checked directly.
    g.projfl.hdatum = 1;
    g.projfl.hcoordsys = 0;
    g.projfl.hunits = 4;
    // The expected nodal factors and equilibrium arguments in these tests hold for this start
    // date; changing it means changing them too.
    tqr::g_time.startdatetime = {2000, 1, 1, 0, 0, 0};
    // The strings are global, so those of an earlier test are cleared here.
    g_bnd = tqr::BND_DEF{};
  }
  // Leaves the case folder before the base class cleans up, so that later tests do not start in a
  // directory belonging to this one.
  void TearDown() override {
    fs::current_path(old_cwd);
    wdtest::FlowStateTest::TearDown();
  }
  // Writes the mesh and the constituents under the file names used for the EC2001 names. Calling
  // it again with edited constituents changes what the next set-up reads, so call it before
  // bnd_setup_tdb.
  void database(const std::vector<tdbtest::Cons>& c) {
    dir.write("tides/ec2001.grd", tdbtest::grid_text());
    dir.write("tides/ec2001.tdb", tdbtest::tdb_text(c));
  }
  // A template because the water level and velocity records are separate types that share these
  // field names. It fills just what the cards would give; cell count, constituents and levels are
  // left for the set-up to work out. An empty req gives ntcreq = 0, and the mesh reader then takes
  // the database's whole list.
  template <class R>
  static void fill(R& r, const std::string& bidfile, const std::string& path, const std::string& name,
                   const std::string& tdbpath, std::vector<std::string> req = {}) {
    r.bidfile = bidfile;
    r.bidpath = path;
    r.istrtype = 1;
    r.tdbname = name;
    r.tdbpath = tdbpath;
    // The default projection counts as not specified, which makes the set-up warn and fall back on
    // geographic NAD83 degrees.
    tqr::PROJ_DEFAULT(r.tdbproj);
    // With these values the phases stay unsmoothed: the mesh test still finds 200 degrees, whereas
    // the velocity test sets 1 and 4 and finds 300 degrees returned as -60.
    r.tdbsmoothiter = r.tdbsmoothwidth = -999;
    r.ntcreq = static_cast<int>(req.size());
    r.tcreq.resize(r.ntcreq);
    // Array1 counts from 1 and the vector from 0, hence the shift. The order matters, since the
    // constituents come out in the order requested.
    for (int k = 1; k <= r.ntcreq; ++k) r.tcreq(k) = req[static_cast<size_t>(k - 1)];
  }
  // Makes string 1 the sole water level string, to be set up by bnd_setup_tdb(1). The reference
  // points into the global array, so a test reads the results through it after the set-up; take a
  // new one after calling this again.
  tqr::NTH_TYPE& wse(const std::string& name, std::vector<std::string> req = {}, const std::string& path = "1") {
    g_bnd.nnthstr = 1;
    g_bnd.nth_str.resize(1);
    fill(g_bnd.nth_str(1), bid, path, name, folder, req);
    return g_bnd.nth_str(1);
  }
  // Velocity counterpart of wse(), for bnd_setup_tdb_vel(1); it uses the four-cell string.
  tqr::NTHV_TYPE& wsevel(const std::string& name, std::vector<std::string> req = {}) {
    g_bnd.nnthvstr = 1;
    g_bnd.nthv_str.resize(1);
    fill(g_bnd.nthv_str(1), bid, "1", name, folder, req);
    return g_bnd.nthv_str(1);
  }
};

// Runs a whole set-up with nothing requested and no projection given. The name EC2001A is accepted
// and read from the ec2001 files, so the name need not match exactly.
TEST_F(TdbSetUp, MeshDatabaseGivesCellConstantsInRadiansWithTheStartYearFactors) {
  database(tdbtest::three());
  tqr::NTH_TYPE& r = wse("EC2001A");
  const std::string out = tqrtest::capture_stdout([] { tqr::bnd_setup_tdb(1); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"WARNING: Tidal Database Horizontal Projection not specified: taken as geographic NAD83 degrees; give "
            "a HORIZONTAL_PROJECTION_BEGIN block in TIDAL_DATABASE_BEGIN for any other\n",
            " Reading Tidal Database file: "}))
      << out;
  // The assumed projection is written back into the record, so later users of the record see the
  // one really applied.
  EXPECT_EQ(r.tdbproj.hdatum, 1);
  EXPECT_EQ(r.tdbproj.hcoordsys, 0);
  EXPECT_EQ(r.tdbproj.hunits, 4);
  EXPECT_EQ(r.tdbproj.hcoordsysname, "GEOGRAPHIC");
  ASSERT_EQ(r.nbndcells, 4);
  ASSERT_EQ(r.ntc, 3);
  EXPECT_TRUE(fs::exists("subgrid.grd"));
  // The record keeps the grid coordinates.
  EXPECT_FLOAT_EQ(r.xbnd(4), -80.95f);
  EXPECT_FLOAT_EQ(r.ybnd(4), 27.35f);
  const tdbtest::Cons m2 = tdbtest::three()[0];
  for (int j = 1; j <= 4; ++j) {
    // The fixture amplitude varies with position, so the interpolated value is compared with the
    // function at the cell's own coordinates. The phases are uniform: 30 degrees becomes about
    // 0.5236 rad in every cell.
    EXPECT_NEAR(r.amp(j, 1), m2.amp(r.xbnd(j), r.ybnd(j)), 2e-5f) << "cell " << j;
    EXPECT_NEAR(r.phase(j, 1), 30.0f * kRad, 2e-5f);
    EXPECT_NEAR(r.phase(j, 3), 200.0f * kRad, 2e-5f);
  }
  EXPECT_NEAR(r.tcspeed(1), 28.9841042f * kRad, 1e-6f);
  EXPECT_NEAR(r.f(1), 1.022f, 1e-6f);
  EXPECT_NEAR(r.vu(1) / kRad, 134.705f, 0.02f);
  EXPECT_NEAR(r.f(3), 0.944f, 1e-6f);
  EXPECT_NEAR(r.vu(3) / kRad, 2.060f, 0.02f);
  EXPECT_EQ(r.wsebnd.size(), 4);
  EXPECT_EQ(r.wsebndww.size(), 4);
}

// The mesh files are in place, so the stops come from the names themselves. Matching is case
// sensitive: ec2001 is refused although EC2001 is valid.
TEST_F(TdbSetUp, DatabaseNamesChooseTheReaderOrStop) {
  database(tdbtest::three());
  struct Row {
    std::string name, message;
  } rows[] = {
      {"ec2001", "Invalid Tidal Database Name\n"},
      {"OTHER", "Invalid Tidal Database Name\n"},
      {"TPXO8", "Tidal database not supported: TPXO8"},
      {"FESX", "Invalid Tidal Database Name\n"},  // gridded reader, which knows no default list for it
  };
  for (const Row& row : rows) {
    wse(row.name);
    const std::string out = tqrtest::stop_text([] { tqr::bnd_setup_tdb(1); });
    EXPECT_NE(out.find(row.message), std::string::npos) << row.name << "\n" << out;
  }
  // A grid in a local system cannot be converted to the defaulted NAD83 database.
  tqr::PROJ_DEFAULT(tqr::g_geo.projfl);
  // A valid name with its files present, so that the projection is what stops the set-up.
  wse("EC2001");
  const std::string out = tqrtest::stop_text([] { tqr::bnd_setup_tdb(1); });
  EXPECT_NE(out.find("Cannot convert between different Horizontal Projections"), std::string::npos) << out;
}

// Works through the speed tolerance of 1e-4 deg/h around the table value. M2 is 28.9841042 in the
// table: 28.98415 is off by about 0.00005 and matches, 28.985 is off by about 0.0009 and does not.
TEST_F(TdbSetUp, ConstituentsMatchTheTableBySpeedAndUpperCaseName) {
  std::vector<tdbtest::Cons> c = tdbtest::three();
  c[0].name = "m2";            // matched through an upper-case copy
  c[0].speed = 28.98415;       // within 1e-4 deg/h: the file's speed stays
  c[1].speed = 30.0002;        // S2 off by 2e-4: warned, f 1, V0+u 0
  c[2].name = "XX9";           // not in the table
  // Copied after the edits above, so the duplicate also carries the name m2 and the speed
  // 28.98415.
  c.push_back(c[0]);           // the same name twice
  database(c);
  tqr::NTH_TYPE& r = wse("EC2001");
  const std::string out = tqrtest::capture_stdout([] { tqr::bnd_setup_tdb(1); });
  // Unmatched and repeated constituents are kept, not dropped or merged, so the count stays at
  // four.
  ASSERT_EQ(r.ntc, 4);
  // The upper-case copy serves the lookup; the record keeps the spelling of the file.
  EXPECT_EQ(r.tcname(1), "m2");
  EXPECT_NEAR(r.tcspeed(1) / kRad, 28.98415f, 2e-5f);
  struct Row {
    int k;
    float f, vu;
  } rows[] = {{1, 1.022f, 134.705f}, {2, 1.0f, 0.0f}, {3, 1.0f, 0.0f}, {4, 1.022f, 134.705f}};
  // A factor of 1 and an argument of 0 leave amplitude and phase as the database gives them, so an
  // unmatched constituent still contributes to the level.
  for (const Row& row : rows) {
    EXPECT_NEAR(r.f(row.k), row.f, 1e-6f) << row.k;
    EXPECT_NEAR(r.vu(row.k) / kRad, row.vu, 0.02f) << row.k;
  }
  EXPECT_NEAR(r.tcspeed(2) / kRad, 30.0002f, 2e-5f);
  // The two warnings are checked separately, so their order relative to each other is left open.
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"WARNING: Tidal constituent not found", "   Name: XX9", "   Speed: 15.04", "   Setting nodal factor to 1.0",
            "   Setting equilibrium argument to 0.0"}))
      << out;
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"WARNING: Invalid tidal constituent speed found in tidal database", "   Name: S2", "   Speed: 30.000",
            "   Setting nodal factor to 1.0", "   Setting equilibrium argument to 0.0"}))
      << out;
  // A speed 28.985 for M2 is off as well.
  c = tdbtest::three();
  c[0].speed = 28.985;
  database(c);
  tqr::NTH_TYPE& s = wse("EC2001");
  const std::string out2 = tqrtest::capture_stdout([] { tqr::bnd_setup_tdb(1); });
  EXPECT_NE(out2.find("Invalid tidal constituent speed found in tidal database"), std::string::npos) << out2;
  EXPECT_EQ(s.f(1), 1.0f);
  EXPECT_EQ(s.vu(1), 0.0f);
}

TEST_F(TdbSetUp, GriddedDatabaseTakesTableSpeedsAndRefusesUnknownNames) {
  // Writes one atlas file per constituent with the same amplitude and phase at every node, so
  // interpolation must return exactly these values wherever the cells lie. Amplitudes go in as
  // centimetres and come out as metres: 40 becomes 0.40.
  auto write = [&](const std::string& cons, float amp_cm, float pha) {
    dir.write("tides/" + cons + "_fes2004.asc",
              tdbtest::atlas_text(0.0f, 0.0f, 0.5f, 0.5f, 720, 60, -99.0f,
                                  [=](int, int, float& a, float& p) { a = amp_cm, p = pha; }, true));
  };
  write("M2", 40.0f, 120.0f);
  // The request STEADY is served by the file named with STE.
  write("STE", 10.0f, 0.0f);
  tqr::NTH_TYPE& r = wse("FES2004", {"M2", "STEADY"});
  tqrtest::capture_stdout([] { tqr::bnd_setup_tdb(1); });
  ASSERT_EQ(r.ntc, 2);
  EXPECT_NEAR(r.tcspeed(1), 28.9841042f * kRad, 1e-6f);
  EXPECT_NEAR(r.f(1), 1.022f, 1e-6f);
  EXPECT_NEAR(r.amp(3, 1), 0.40f, 1e-6f);
  EXPECT_NEAR(r.phase(3, 1), 120.0f * kRad, 1e-5f);
  // The steady constituent is a constant: speed 0, f 1, V0+u 0.
  EXPECT_EQ(r.tcspeed(2), 0.0f);
  EXPECT_EQ(r.f(2), 1.0f);
  EXPECT_EQ(r.vu(2), 0.0f);

  // The file for X1 exists, so the stop is due to the constituent table and not to a missing file.
  // A mesh database merely warns about an unknown name because it brings its own speed.
  write("X1", 1.0f, 0.0f);
  wse("FES2004", {"M2", "X1"});
  const std::string out = tqrtest::stop_text([] { tqr::bnd_setup_tdb(1); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"Tidal constituent not found in the constituent table: X1",
                                               "CONSTITUENTS"}))
      << out;
}

TEST_F(TdbSetUp, VelocityStringsRefuseAtlasesAndKeepTheGridAngle) {
  // No database files have been written yet, so the refusal has to come from the name, ahead of
  // any reading.
  for (const char* name : {"FES2004", "LEPROVOST", "FES95"}) {
    wsevel(name);
    const std::string out = tqrtest::stop_text([] { tqr::bnd_setup_tdb_vel(1); });
    EXPECT_TRUE(tqrtest::contains_in_order(
        out, {"ERROR: Invalid Boundary Specified\n", " Cannot use the LEPROVOST, FES952 or FES2004 tidal databases\n",
              " These databases do not contain velocities.\n", " Either change the boundary condition or select\n",
              " a the tidal database which contains current velocities\n", " such as EC2001 or ENPAC2003\n"}))
        << name << "\n" << out;
  }
  database(tdbtest::three());
  // The set-up copies this angle into the record, where bnd_eval_tdb_vel uses it to turn east and
  // north velocities into the grid axes.
  tqr::g_geo.gridangle = 30.0f;
  tqr::NTHV_TYPE& r = wsevel("ENPAC2003X", {"K1", "M2"});
  dir.write("tides/enpac2003.grd", tdbtest::grid_text());
  dir.write("tides/enpac2003.tdb", tdbtest::tdb_text(tdbtest::three()));
  r.tdbsmoothiter = 1;
  // An even width is raised to the next odd one, 4 to 5, which gives the smoothing window a centre
  // cell.
  r.tdbsmoothwidth = 4;
  tqrtest::capture_stdout([] { tqr::bnd_setup_tdb_vel(1); });
  EXPECT_FLOAT_EQ(r.tdbangle, 30.0f);
  EXPECT_EQ(r.tdbsmoothwidth, 5);
  ASSERT_EQ(r.ntc, 2);
  // K1 is third in the database but first in the request, so index 1 is K1 and index 2 is M2 in
  // the checks below.
  EXPECT_EQ(r.tcname(1), "K1");
  for (int j = 1; j <= 4; ++j) {
    // Smoothing a uniform field must leave it unchanged, so the database values are still
    // expected.
    EXPECT_NEAR(r.uamp(j, 2), 0.20f, 1e-5f);
    EXPECT_NEAR(r.uphase(j, 2), 10.0f * kRad, 1e-5f);
    EXPECT_NEAR(r.vamp(j, 1), 0.01f, 1e-6f);
    EXPECT_NEAR(r.vphase(j, 1), (300.0f - 360.0f) * kRad, 1e-5f);  // smoothed phases in [-pi, pi]
  }
  EXPECT_EQ(r.ubnd0.size(), 4);
}

TEST_F(TdbSetUp, CellsOutsideTheDatabaseAreZeroAndReported) {
  database(tdbtest::three());
  // Move the two southern cells south of the mesh.
  tqr::g_geo.lat(cell(1, 1)) = 26.5f;
  // Path 2 selects cells 1 and 7. Cell 1 now lies at 26.5 while cell 7 stays at 27.15, inside the
  // mesh, which gives the count of 1 checked below.
  tqr::NTH_TYPE& r = wse("EC2001", {}, "2");
  const std::string out = tqrtest::capture_stdout([] { tqr::bnd_setup_tdb(1); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"WARNING: Tidal database gives no data at some cells of a boundary string",
                                               "sea.bid 2", "Cells without data: 1"}))
      << out;
  EXPECT_EQ(r.amp(1, 1), 0.0f);
  // The cell beside the one without data keeps its own interpolated value.
  EXPECT_GT(r.amp(2, 1), 0.5f);
  // A string of two cells or fewer gets no set-up along it.
  EXPECT_EQ(r.wsecorr, r.nbndcells > 2) << r.nbndcells;
}

// ------------------------------------------------------------------------------------------------
// Summary paragraphs

struct TdbSummary : ::testing::Test {
  // A copy of the global strings, put back in TearDown even when an assertion fails, because these
  // tests replace them directly.
  tqr::BND_DEF saved = g_bnd;
  void TearDown() override { g_bnd = saved; }
  // The printing routine reads g_bnd and appends to the list, so fill the records before calling
  // this.
  std::vector<std::string> lines() {
    std::vector<std::string> l;
    tqr::bnd_print_nested_tdb(l);
    return l;
  }
  // Ends the last line with a newline too, so a pattern that ends in one can match there.
  static std::string joined(const std::vector<std::string>& l) {
    std::string t;
    for (const std::string& s : l) t += s + "\n";
    return t;
  }
};

TEST_F(TdbSummary, DatabaseParagraphStatisticsAndProjection) {
  g_bnd = tqr::BND_DEF{};
  g_bnd.nnthstr = 2;
  g_bnd.nth_str.resize(2);
  tqr::NTH_TYPE& r = g_bnd.nth_str(1);
  r.tdbname = "EC2001";
  r.bidfile = "sea.bid";
  r.bidpath = "1";
  r.nbndcells = 2;
  r.ntc = 1;
  r.tcname = Array1<std::string>(1, "M2");
  r.tcspeed = Array1<float>(1, 28.9841042f * kRad);
  r.f = Array1<float>(1, 1.022f);
  r.vu = Array1<float>(1, 134.705f * kRad);
  r.amp = tqr::Array2<float>(2, 1, 0.5f);
  r.phase = tqr::Array2<float>(2, 1);
  // Phases on either side of north tell a vector mean from an arithmetic one, which would give 180
  // degrees.
  r.phase(1, 1) = 350.0f * kRad;
  r.phase(2, 1) = 10.0f * kRad;
  r.tdbproj.hdatum = 1;
  r.tdbproj.hcoordsys = 1;
  r.tdbproj.hzone = 17;
  r.tdbproj.hunits = 2;
  tqr::NTH_TYPE& e = g_bnd.nth_str(2);  // local system, no constituents
  e.tdbname = "EC2015";
  e.tdbproj.hcoordsys = tqr::kProjLocal;
  // Set although the system is local, to show that the zone is then left out of the paragraph.
  e.tdbproj.hzone = 17;
  e.wsecorr = false;
  const std::vector<std::string> l = lines();
  const std::string t = joined(l);
  // The average is that of the two vectors: the sine parts cancel and the cosine parts leave 0.5 x
  // cos(10 degrees) = 0.492, less than the 0.500 of both cells.
  const std::string avg = tqr::fmt::F(0.5f * std::cos(10.0f * kRad), 6, 3);
  EXPECT_TRUE(tqrtest::contains_in_order(
      t, {tqrtest::summary_value_line("    Tidal DB Name:", "EC2001"),
          tqrtest::summary_value_line("    Tidal DB WSE Boundary:", "1"),
          tqrtest::summary_value_line("      Boundary Cells:", "2"),
          tqrtest::summary_value_line("      Number of Constituents:", "1"),
          "       Summary of Water Level Constituents:\n",
          "       ID  Name   [deg/hr]  Min   Max   Avg    Min   Max   Avg    [-]    [deg]\n",
          "        1  M2     28.98410  0.500 0.500" + avg + "   10.0 350.0",
          tqrtest::summary_value_line("      WSE Forcing Correction:", "ON"),
          tqrtest::summary_value_line("      WSE Output:", "OFF"), " Tidal Database Horizontal Projection\n",
          tqrtest::summary_value_line("        Coordinate System:", "UTM"),
          tqrtest::summary_value_line("        Datum:", "NAD83"), tqrtest::summary_value_line("        Zone:", "0017"),
          tqrtest::summary_value_line("        Units:", "METERS")}))
      << t;
  // The average direction of 350 and 10 degrees is 0 (written 0.0 or 360.0), the table values follow.
  const size_t row = t.find("        1  M2");
  // Cuts out the one table row so the numbers cannot match elsewhere. The sines cancel only to
  // rounding, so the mean direction may fall just below zero and be written as 360.0.
  const std::string rowtext = t.substr(row, t.find('\n', row) - row);
  EXPECT_TRUE(rowtext.find(" 10.0 350.0   0.0  1.022  134.7") != std::string::npos ||
              rowtext.find(" 10.0 350.0 360.0  1.022  134.7") != std::string::npos)
      << rowtext;
  // The second paragraph: every header line with no rows, and no datum or zone.
  const std::string second = t.substr(t.find("Tidal DB Name:", row));
  EXPECT_TRUE(tqrtest::contains_in_order(
      second, {"      Number of Constituents:", "       Summary of Water Level Constituents:\n",
               "                    Amplitude            Phase         Nodal     Eq.\n",
               "                       [m]               [deg]         Factor   Arg.\n",
               "       ID  Name   [deg/hr]  Min   Max   Avg    Min   Max   Avg    [-]    [deg]\n",
               "      WSE Forcing Correction:", "LOCAL", "        Units:"}))
      << second;
  EXPECT_EQ(second.find("Datum:"), std::string::npos);
  EXPECT_EQ(second.find("Zone:"), std::string::npos);
}

TEST_F(TdbSummary, VelocityParagraphHasThreeSummariesAndNestedParagraphs) {
  g_bnd = tqr::BND_DEF{};
  g_bnd.nnthvstr = 1;
  g_bnd.nthv_str.resize(1);
  // No constituents are given, so the three summaries consist of their headings alone.
  tqr::NTHV_TYPE& r = g_bnd.nthv_str(1);
  r.tdbname = "EC2015";
  r.velout = true;
  r.tdbproj.hdatum = 1;
  r.tdbproj.hcoordsys = 0;
  r.tdbproj.hunits = 4;
  g_bnd.nnhstr = 1;
  g_bnd.nh_str.resize(1);
  // Both nested strings refer to parent simulation 1, so its details are printed in each of their
  // paragraphs.
  g_bnd.nh_str(1).iparsim = 1;
  g_bnd.nh_str(1).wseout = true;
  // The summary splits this at the folder: file nest_wse. and path out/.
  g_bnd.nh_str(1).wseoutfile = "out/nest_wse";
  g_bnd.nnhvstr = 1;
  g_bnd.nhv_str.resize(1);
  g_bnd.nhv_str(1).iparsim = 1;
  g_bnd.nhv_str(1).velout = true;
  g_bnd.nhv_str(1).veloutfile = "nest_vel.h5";
  g_bnd.nparsim = 1;
  g_bnd.parsim.resize(1);
  tqr::PARSIM_TYPE& p = g_bnd.parsim(1);
  p.parctlfile = "parent.tqcards";
  p.pargridfile = "parent_grid.h5";
  p.parwsefile = "parent_sol.h5";
  p.parwsepath = "Datasets/WSE";
  p.parvelfile = "parent_sol.h5";
  p.parstart = tqr::CALENDAR2JULIAN(2015, 6, 1, 0, 0, 0);
  p.parproj.hdatum = 1;
  p.parproj.hcoordsys = 1;
  // The zone is printed in four places with leading zeros, as in 0017. A negative zone needs a
  // fifth for its sign, so the field fills with asterisks.
  p.parproj.hzone = -3;
  p.parproj.hunits = 2;
  const std::string t = joined(lines());
  // The paragraphs come out by kind, nested water level, nested velocity, then tidal database,
  // whatever order the records were filled in.
  EXPECT_TRUE(tqrtest::contains_in_order(
      t, {tqrtest::summary_value_line("    Nested WSE Boundary: ", "1"),
          tqrtest::summary_value_line("      Parent Simulation:", "1"),
          tqrtest::summary_value_line("        Control File:", "parent.tqcards"), " WSE Input:\n",
          tqrtest::summary_value_line("          File:", "parent_sol.h5"),
          tqrtest::summary_value_line("          Path:", "Datasets/WSE"),
          tqrtest::summary_value_line("        WSE Output:", "ON"),
          tqrtest::summary_value_line("          File:", "nest_wse."),
          tqrtest::summary_value_line("          Path:", "out/"),
          "          Start Date and Time:         2015-06-01 00:00:00 UTC\n", " Horizontal Projection\n",
          tqrtest::summary_value_line("          Zone:", "****"),
          tqrtest::summary_value_line("    Nested WSE and Velocity Boundary: ", "1"), " WSE Iput:\n", " Vel Input:\n",
          tqrtest::summary_value_line("        Velocity Output:", "ON"),
          tqrtest::summary_value_line("          File:", "nest_vel.h5"),
          tqrtest::summary_value_line("    Tidal DB WSE and Vel Boundary:", "1"), " \n",
          "       Summary of Water Level Constituents:\n",
          "       ID  Name   Min   Max   Avg    Min   Max   Avg    [-]    [deg]\n", " \n",
          "       Summary of U-Velocity Constituents:\n", "                   Speed        [m/s]", " \n",
          "       Summary of V-Velocity Constituents:\n", tqrtest::summary_value_line("      Velocity Output:", "ON"),
          tqrtest::summary_value_line("        Coordinate System:", "GEOGRAPHIC")}))
      << t;
}

}  // namespace
