// Tidal databases read from fixture files: the harmonic readers of triangle-mesh databases, the
// mesh cut and vector interpolation to points, and the gridded atlases.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "interpolation/intp_weights.h"
#include "support/test_support.h"
#include "tides/tdb_fixtures.h"
#include "tides/tidal_db.h"
#include "utilities/diag_lib.h"

namespace fs = std::filesystem;
using tqr::Array1;
using tqr::Array2;

namespace {

// Copies a zero-based list into the one-based array that the readers take, so v[0] lands in a(1).
// An empty list gives an array of size 0.
Array1<int> ints(std::vector<int> v) {
  Array1<int> a(static_cast<long>(v.size()));
  for (size_t i = 0; i < v.size(); ++i) a(static_cast<long>(i + 1)) = v[i];
  return a;
}
Array1<float> reals(std::vector<float> v) {
  Array1<float> a(static_cast<long>(v.size()));
  for (size_t i = 0; i < v.size(); ++i) a(static_cast<long>(i + 1)) = v[i];
  return a;
}
Array1<std::string> names(std::vector<std::string> v) {
  Array1<std::string> a(static_cast<long>(v.size()));
  for (size_t i = 0; i < v.size(); ++i) a(static_cast<long>(i + 1)) = v[i];
  return a;
}

// A case folder that is also the working directory (the mesh cut is written there).
struct TdbFiles : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  // Members are initialised before SetUp runs, so this holds the folder the test program was in
  // before the move into the case folder.
  fs::path old_cwd = fs::current_path();
  tqr::DIAG_DEF saved_diag = tqr::g_diag;
  // From here relative names such as "db.tdb" reach the files made by dir.write, and files that
  // the readers write themselves land in the case folder.
  void SetUp() override { fs::current_path(dir.path()); }
  // The order matters: the diagnostic file is closed and the case folder left before dir's
  // destructor removes that folder, which happens after TearDown. Restoring g_diag keeps a switch
  // set by one test, such as debugmode, from reaching the next.
  void TearDown() override {
    tqr::diag_file().close();
    fs::current_path(old_cwd);
    tqr::g_diag = saved_diag;
  }

  // Outputs of one reader call.
  int ntc = 0;
  Array1<std::string> tcname;
  // In amp, phase and the velocity arrays the first index is the position in the list of wanted
  // nodes or points, not the mesh node number, and the second is the constituent's position in
  // tcname.
  Array1<float> tcspeed;
  Array2<float> amp, phase;
  tqr::TDB_VEL vel;
  // The tests read two counts from here: nunread, wanted nodes that the file did not hold, and
  // nouter, points that got zeros because no usable value lay around them.
  tqr::TDB_GAPS gaps;

  // An empty req passes a count of 0, which asks for every constituent of the file. Velocities are
  // asked for by a non-null pointer, so without withvel the vel member is not handed to the
  // reader. req is a copy, so the caller does not see changes made to it.
  void call_single(const std::string& file, std::vector<int> nodes, Array1<std::string> req, bool withvel = false) {
    const Array1<int> map = ints(nodes);
    tqr::TDB_ADCIRC_READ(file, static_cast<int>(nodes.size()), map, static_cast<int>(req.size()), req, ntc, tcname,
                         tcspeed, amp, phase, withvel ? &vel : nullptr, &gaps);
  }
  // The console text of a reader call that goes through.
  std::string read_single(const std::string& file, std::vector<int> nodes, Array1<std::string> req,
                          bool withvel = false) {
    // capture_stdout passes exceptions on, so an unexpected stop fails the calling test. Calls
    // that are meant to stop use call_single inside stop_text instead.
    return tqrtest::capture_stdout([&] { call_single(file, nodes, req, withvel); });
  }
};

// Makes n constituents C1, C2 and so on with speeds 10 + k, so that C38 runs at 48 degrees per
// hour. The tests use it to reach the limit on the number of constituents and to make two files
// disagree.
std::vector<tdbtest::Cons> many(int n) {
  std::vector<tdbtest::Cons> c;
  for (int k = 1; k <= n; ++k) c.push_back({"C" + std::to_string(k), 10.0 + k, 0.1f, 0, 0, 5.0f});
  return c;
}

// Reads the same file with an empty request and then with named ones, so the two ways of choosing
// constituents are checked against the same known values.
TEST_F(TdbFiles, SingleFileReturnsWantedNodesInRequestOrderWithVelocities) {
  dir.write("db.tdb", tdbtest::tdb_text(tdbtest::three()));
  // Every file constituent, in file order, at nodes 2, 9 and 30.
  read_single("db.tdb", {2, 9, 30}, {}, true);
  ASSERT_EQ(ntc, 3);
  EXPECT_EQ(tcname(1), "M2");
  EXPECT_EQ(tcname(3), "K1");
  // The fixture stores frequencies in radians per second with nine digits and the reader gives
  // degrees per hour in single precision, so the speeds agree within a small tolerance rather than
  // exactly.
  EXPECT_NEAR(tcspeed(1), 28.9841042f, 2e-5f);
  EXPECT_NEAR(tcspeed(3), 15.0410686f, 2e-5f);
  const tdbtest::Cons m2 = tdbtest::three()[0];
  const int nodes[] = {2, 9, 30};
  for (int r = 1; r <= 3; ++r) {
    const int n = nodes[r - 1];
    // Row r belongs to the r-th wanted node. For r = 2 that is node 9 at 80.8 W, 27.1 N, where M2
    // is 0.50 + 0.10 * 0.2 + 0.20 * 0.1 = 0.54.
    EXPECT_FLOAT_EQ(amp(r, 1), m2.amp(tdbtest::node_lon(n), tdbtest::node_lat(n))) << "node " << n;
    EXPECT_FLOAT_EQ(phase(r, 1), 30.0f);
    // Constituent 2 is S2 and 3 is K1, so these two lines also catch velocity values stored under
    // the wrong constituent or mixed up between u and v.
    EXPECT_FLOAT_EQ(vel.uamp(r, 2), 0.05f);
    EXPECT_FLOAT_EQ(vel.vphase(r, 3), 300.0f);
  }
  EXPECT_EQ(gaps.nunread, 0);

  // Requested M2, X1, S2: X1 is skipped with two console lines, the order is the request's.
  const std::string out = read_single("db.tdb", {1}, names({"M2", "X1", "S2"}));
  ASSERT_EQ(ntc, 2);
  EXPECT_EQ(tcname(1), "M2");
  EXPECT_EQ(tcname(2), "S2");
  // The skipped X1 leaves no empty column: S2 was third in the request but is second in the
  // results, with its constant amplitude of 0.10.
  EXPECT_FLOAT_EQ(amp(1, 2), 0.10f);
  EXPECT_TRUE(tqrtest::contains_in_order(out, {" WARNING: Constituent X1         missing\n", "   Skipping constituent\n"}))
      << out;
  // The single-file reader compares names exactly: "m2" is not "M2".
  read_single("db.tdb", {1}, names({"m2"}));
  // A request of which nothing is found is not an error: the reader returns normally with a count
  // of 0.
  EXPECT_EQ(ntc, 0);
  // A wanted node that the file never reaches is counted.
  dir.write("short.tdb", tdbtest::tdb_text(tdbtest::three(), {1, 2, 3}));
  // The file holds nodes 1 to 3, so node 2 is read into row 1, while node 31 stays unread and its
  // row 2 keeps zero.
  read_single("short.tdb", {2, 31}, {});
  EXPECT_EQ(gaps.nunread, 1);
  EXPECT_FLOAT_EQ(amp(2, 1), 0.0f);
}

// Three wanted nodes cannot be split evenly into quarters and eight can, yet both must give the
// same four progress lines. The count is checked apart from the order because contains_in_order
// would accept extra lines in between.
TEST_F(TdbFiles, ProgressLinesFollowTheWantedNodesSought) {
  dir.write("db.tdb", tdbtest::tdb_text(tdbtest::three()));
  struct Row {
    std::vector<int> nodes;
  } rows[] = {{{1, 2, 5}}, {{5, 10, 15, 20, 21, 22, 23, 30}}};
  for (const Row& r : rows) {
    const std::string out = read_single("db.tdb", r.nodes, {});
    EXPECT_EQ(tqrtest::count_of(out, "Percent Read:"), 4u) << out;
    EXPECT_TRUE(tqrtest::contains_in_order(out, {"    Percent Read:  25.0\n", "    Percent Read:  50.0\n",
                                                 "    Percent Read:  75.0\n", "    Percent Read: 100.0\n"}))
        << out;
  }
}

TEST_F(TdbFiles, ConstituentLimitsAndBrokenFilesStop) {
  // 38 constituents are the most that the reader accepts, and 39 must stop it. One node is enough
  // here, as the limit concerns the constituents.
  dir.write("c38.tdb", tdbtest::tdb_text(many(38), {1}));
  read_single("c38.tdb", {1}, {});
  EXPECT_EQ(ntc, 38);
  EXPECT_NEAR(tcspeed(38), 48.0f, 1e-4f);

  dir.write("c39.tdb", tdbtest::tdb_text(many(39), {1}));
  std::string out = tqrtest::stop_text([&] { call_single("c39.tdb", {1}, {}); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"Maximum number of constituents exceeded in",
                                               "Tidal Database File: c39.tdb"}))
      << out;

  out = tqrtest::stop_text([&] { call_single("none.tdb", {1}, {}); });
  EXPECT_NE(out.find("Could not find tidal database file: none.tdb"), std::string::npos) << out;

  // Cut inside the second node's level record, and a word where a phase belongs.
  std::string text = tdbtest::tdb_text(tdbtest::three(), {1, 2});
  // The search finds the start of node 2's level record, and the length keeps three characters
  // after "2 ", so the file ends in the middle of the first amplitude. Node 1 is complete, which
  // is why the message must name block 2.
  dir.write("cut.tdb", text.substr(0, text.find("\n2 ") + 6));
  out = tqrtest::stop_text([&] { call_single("cut.tdb", {2}, {}); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"Problem reading tidal database file", "cut.tdb", "node block 2"}))
      << out;
  dir.write("bad.tdb", "1\n1.4e-4 1 0 M2\n1\n1 0.5 abc\n0 0\n0 0\n");
  out = tqrtest::stop_text([&] { call_single("bad.tdb", {1}, {}); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"bad.tdb", "Line 4"})) << out;
}

// The level and velocity files are found from one base name. Unlike the single-file reader, this
// one ignores letter case and rewrites some requested names in the caller's own array.
TEST_F(TdbFiles, SeparateFilesRewriteAliasesAndCheckTheirCounts) {
  std::vector<tdbtest::Cons> c = tdbtest::three();
  c[0].name = "m2";
  c[1].name = "LDA2";
  // A folder with a full stop: only the file's own extension gives way to 53 and 54.
  fs::create_directories("db.v1");
  // No file of this name is written: the reader has to replace ".tdb" by ".53" and ".54" and leave
  // the full stop in "db.v1" alone.
  const std::string base = "db.v1/wc2015-v1a_1200tau1dt1VDatum_fort.tdb";
  dir.write("db.v1/wc2015-v1a_1200tau1dt1VDatum_fort.53", tdbtest::file53(c));
  dir.write("db.v1/wc2015-v1a_1200tau1dt1VDatum_fort.54", tdbtest::file54(c));
  // Kept as a named array because the reader changes it: LAM2 becomes LDA2, which the files hold,
  // and RHO becomes RHO1, which they do not, so the warning shows the new name.
  Array1<std::string> req = names({"M2", "LAM2", "RHO"});
  const Array1<int> map = ints({4, 30});
  const std::string out = tqrtest::capture_stdout([&] {
    tqr::TDB_ADCIRC_READ_SEPARATE(base, 2, map, 3, req, ntc, tcname, tcspeed, amp, phase, &vel, &gaps);
  });
  ASSERT_EQ(ntc, 2);
  EXPECT_EQ(tcname(1), "m2");  // found through the upper-case copy, returned as spelled
  EXPECT_EQ(tcname(2), "LDA2");
  EXPECT_EQ(req(2), "LDA2");
  EXPECT_EQ(req(3), "RHO1");
  EXPECT_NE(out.find("WARNING: Constituent RHO1       missing"), std::string::npos) << out;
  // Row 2 is node 30, the north-east corner at 80.5 W, 27.4 N: 0.50 + 0.10 * 0.5 + 0.20 * 0.4 =
  // 0.63.
  EXPECT_FLOAT_EQ(amp(2, 1), c[0].amp(tdbtest::node_lon(30), tdbtest::node_lat(30)));
  EXPECT_FLOAT_EQ(vel.uphase(1, 2), 40.0f);
  EXPECT_FLOAT_EQ(vel.vamp(2, 1), 0.10f);

  // Disagreeing files and too many constituents.
  struct Row {
    // Each pair differs in one respect: 3 against 2 constituents, then 30 against 29 nodes with
    // equal constituents, then two files that agree on 39 so that the limit itself must stop the
    // run. Bare headers are enough for the last two cases.
    std::string f53, f54, message;
  } rows[] = {
      {tdbtest::file53(c), tdbtest::file54(many(2)), "Number of consitituents is different in Tidal Database files"},
      {tdbtest::file53(c), tdbtest::header(c, 29), "Number of nodes is different in Tidal Database files"},
      {tdbtest::header(many(39), 1), tdbtest::header(many(39), 1),
       "Maximum number of constituents are exceeded in Tidal Database Files"},
  };
  for (const Row& r : rows) {
    dir.write("x.53", r.f53);
    dir.write("x.54", r.f54);
    Array1<std::string> none;
    const std::string text = tqrtest::stop_text([&] {
      tqr::TDB_ADCIRC_READ_SEPARATE("x.tdb", 1, ints({1}), 0, none, ntc, tcname, tcspeed, amp, phase, &vel, &gaps);
    });
    EXPECT_NE(text.find(r.message), std::string::npos) << text;
  }
}

// Calls the interpolation directly with hand-made weights, without files or the fixture. Amplitude
// and phase are combined as vectors, because a plain mean of 10 and 350 degrees would point the
// opposite way, to 180.
TEST(TdbInterp, VectorMeanOfAmplitudeAndPhase) {
  // Node 1: A at 10 deg; node 2: A at 350 deg; node 3: 2 at 90 deg.
  Array2<float> dbamp(3, 1), dbphase(3, 1);
  dbamp(1, 1) = 0.4f, dbphase(1, 1) = 10.0f;
  dbamp(2, 1) = 0.4f, dbphase(2, 1) = 350.0f;
  dbamp(3, 1) = 2.0f, dbphase(3, 1) = 90.0f;
  // In row 1 the parts across phase 0 cancel and leave 0.4 * cos(10 deg), about 0.394. Row 2 lists
  // node 3 first, so weights must follow the listed nodes and not the node numbers. Row 3 must
  // stay 350 and not become -10. Row 4 has a count of 0 and gives zeros whatever its weights are.
  struct Row {
    int count;
    int n[3];
    float w[3];
    float amp, phase;
  } rows[] = {
      {3, {1, 2, 3}, {0.5f, 0.5f, 0.0f}, 0.4f * std::cos(10.0f * 0.017453292f), 0.0f},
      {3, {3, 1, 2}, {1.0f, 0.0f, 0.0f}, 2.0f, 90.0f},
      {3, {2, 1, 3}, {1.0f, 0.0f, 0.0f}, 0.4f, 350.0f},
      {0, {1, 2, 3}, {0.3f, 0.3f, 0.4f}, 0.0f, 0.0f},
  };
  tqr::INTPCOEF c;
  // The first index runs from 0 to 3: entry 0 holds how many nodes a point uses and entries 1 to 3
  // hold their numbers. The weights have no entry 0, so their first index starts at 1.
  c.intpidx.resize_bounds(0, 3, 1, 4, 0);
  c.intpwgt.resize(3, 4, 0.0f);
  for (int p = 1; p <= 4; ++p) {
    c.intpidx(0, p) = rows[p - 1].count;
    for (int k = 1; k <= 3; ++k) {
      c.intpidx(k, p) = rows[p - 1].n[k - 1];
      c.intpwgt(k, p) = rows[p - 1].w[k - 1];
    }
  }
  Array2<float> amp(4, 1), phase(4, 1);
  tqr::TDB_INTERP_TRI(4, c.intpidx, c.intpwgt, 1, dbamp, dbphase, amp, phase);
  for (int p = 1; p <= 4; ++p) {
    EXPECT_NEAR(amp(p, 1), rows[p - 1].amp, 1e-5f) << "point " << p;
    // Rounding can leave the angle slightly below zero, which then comes back just under 360, so a
    // plain comparison with 0 would fail on a correct result.
    if (p == 1) {
      // The direction of phase 0: reported as 0 or 360, never 180.
      EXPECT_TRUE(phase(p, 1) < 0.01f || phase(p, 1) > 359.99f) << phase(p, 1);
    } else {
      EXPECT_NEAR(phase(p, 1), rows[p - 1].phase, 2e-3f) << "point " << p;
    }
  }
}

// Runs the whole path for a mesh database: read the mesh, cut it around the points, read the
// harmonics of the cut nodes, then interpolate. The console lines are checked in that order.
TEST_F(TdbFiles, MeshDatabaseIsCutInterpolatedAndWrittenAsSubgrid) {
  fs::create_directories("tides");
  dir.write("tides/ec2001.grd", tdbtest::grid_text());
  dir.write("tides/ec2001.tdb", tdbtest::tdb_text(tdbtest::three()));
  // Two points inside the mesh, a third outside it; then a short string inside one triangle
  // (no mesh node within the points' own rectangle).
  struct Case {
    std::vector<float> x, y;
    int outside;
  } cases[] = {{{-80.93f, -80.61f, -79.0f}, {27.05f, 27.33f, 27.2f}, 1},
               {{-80.73f, -80.72f}, {27.21f, 27.22f}, 0}};
  const tdbtest::Cons m2 = tdbtest::three()[0];
  for (const Case& k : cases) {
    const Array1<float> x = reals(k.x), y = reals(k.y);
    // The request turns the file's order round (M2, S2, K1), so column 1 must hold K1 and column 2
    // M2.
    Array1<std::string> req = names({"K1", "M2"});
    const int n = static_cast<int>(k.x.size());
    const std::string out = tqrtest::capture_stdout([&] {
      tqr::TIDE_ADCIRC("EC2001A", "tides/", n, x, y, 2, req, ntc, tcname, tcspeed, amp, phase, &vel, &gaps);
    });
    EXPECT_TRUE(tqrtest::contains_in_order(
        out, {" Reading Tidal Database Grid ...\n", "   Elements: 40 Nodes: 30\n", " Extracting Subgrid ...\n",
              "   Elements: ", " Reading Tidal Database file: tides/ec2001.tdb\n", "    Percent Read: 100.0\n",
              " Calculating Interpolation Coefficients ...\n", " Interpolating Tidal Constituents ...\n"}))
        << out;
    ASSERT_EQ(ntc, 2);
    EXPECT_EQ(tcname(2), "M2");
    EXPECT_EQ(gaps.nouter, k.outside);
    // The outside point is placed last in its case, so this range covers just the points within
    // the mesh.
    for (int p = 1; p <= n - k.outside; ++p) {
      // The first point, 80.93 W and 27.05 N, has 0.50 + 0.10 * 0.07 + 0.20 * 0.05 = 0.517. The
      // linear amplitude and constant phase make this hold in whichever triangle the point falls.
      EXPECT_NEAR(amp(p, 2), m2.amp(k.x[p - 1], k.y[p - 1]), 2e-5f) << "point " << p;
      EXPECT_NEAR(phase(p, 2), 30.0f, 1e-3f);
      EXPECT_NEAR(amp(p, 1), 0.08f, 1e-5f);
      EXPECT_NEAR(vel.uamp(p, 2), 0.20f, 1e-6f);
      EXPECT_NEAR(vel.vphase(p, 1), 300.0f, 1e-3f);
    }
    // A point outside the mesh does not stop the run: it gets zero amplitude and phase and is
    // counted in nouter.
    if (k.outside) {
      EXPECT_EQ(amp(n, 2), 0.0f);
      EXPECT_EQ(phase(n, 2), 0.0f);
    }
    // The cut is written to the working directory in the grid layout.
    const std::vector<std::string> sub = tqrtest::read_lines("subgrid.grd");
    ASSERT_GE(sub.size(), 2u);
    EXPECT_EQ(sub[0], "Subgrid");
  }
}

// The files are missing one after the other. Once the mesh is there, the stop moves on to the
// harmonic file, which shows that the mesh was found under its upper-case name.
TEST_F(TdbFiles, MissingMeshFilesStopNamingThem) {
  Array1<std::string> none;
  const Array1<float> x = reals({-80.9f}), y = reals({27.1f});
  std::string out = tqrtest::stop_text([&] {
    tqr::TIDE_ADCIRC("ENPAC2003", "", 1, x, y, 0, none, ntc, tcname, tcspeed, amp, phase, nullptr, &gaps);
  });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"Could not find ADCIRC grid file:\n", "enpac2003.grd"})) << out;
  // A database file whose name differs only in letter case is found.
  dir.write("ENPAC2003.GRD", tdbtest::grid_text());
  out = tqrtest::stop_text([&] {
    tqr::TIDE_ADCIRC("ENPAC2003", "", 1, x, y, 0, none, ntc, tcname, tcspeed, amp, phase, nullptr, &gaps);
  });
  EXPECT_NE(out.find("Could not find tidal database file: enpac2003.tdb"), std::string::npos) << out;
}

// ------------------------------------------------------------------------------------------------
// Gridded atlases

TEST_F(TdbFiles, AtlasDefaultListsReadEveryGridFileInOrder) {
  struct Row {
    std::string db, suffix;
    std::vector<std::string> list;
  } rows[] = {
      {"FES95", ".fes95.2", {"M2", "S2", "N2", "K1", "O1", "2N2", "Q1", "K2"}},
      {"FES2004", "_fes2004.asc", {"M2", "S2", "N2", "K1", "M4", "O1", "2N2", "S1", "MM", "MF", "Q1", "P1", "K2"}},
      {"LEPROVOST", ".legi", {"M2", "S2", "N2", "K1", "O1", "NU2", "MU2", "2N2", "Q1", "T2", "P1", "L2", "K2"}},
  };
  const Array1<float> x = reals({10.5f}), y = reals({1.5f});
  for (const Row& r : rows) {
    float k = 0.0f;
    for (const std::string& n : r.list) {
      k += 1.0f;
      // The k-th file holds k cm everywhere, so result column c must be 0.01 * c metres. A file
      // read out of order would show as a wrong amplitude even if the names were right.
      const float amp_cm = k;
      // FES2004 grids start at 0 and are moved by -360; the point's longitude is brought in.
      dir.write(n + r.suffix, tdbtest::atlas_text(0.0f, 0.0f, 1.0f, 1.0f, 30, 3, -9999.0f,
                                                  [&](int, int, float& a, float& p) { a = amp_cm, p = 45.0f; },
                                                  r.db == "FES2004"));
    }
    Array1<std::string> none;
    tqrtest::capture_stdout(
        [&] { tqr::TIDE_FES(r.db, "", 1, x, y, 0, none, ntc, tcname, amp, phase, &gaps); });
    ASSERT_EQ(ntc, static_cast<int>(r.list.size())) << r.db;
    for (int c = 1; c <= ntc; ++c) {
      EXPECT_EQ(tcname(c), r.list[static_cast<size_t>(c - 1)]) << r.db;
      EXPECT_NEAR(amp(1, c), 0.01f * static_cast<float>(c), 1e-6f) << r.db << " " << tcname(c);
      EXPECT_NEAR(phase(1, c), 45.0f, 1e-3f);
    }
  }
  Array1<std::string> none;
  // An unknown atlas name has no default list, so an empty request with it must stop the run.
  const std::string out =
      tqrtest::stop_text([&] { tqr::TIDE_FES("FESX", "", 1, x, y, 0, none, ntc, tcname, amp, phase, &gaps); });
  EXPECT_NE(out.find("Invalid Tidal Database Name\n"), std::string::npos) << out;
  // With requested names any atlas name is read from ".legi" files; LDA2 from "LDA".
  dir.write("LDA.legi", tdbtest::atlas_text(0.0f, 0.0f, 1.0f, 1.0f, 30, 3, -9999.0f,
                                            [](int, int, float& a, float& p) { a = 7.0f, p = 15.0f; }, false));
  tqrtest::capture_stdout(
      [&] { tqr::TIDE_FES("FESX", "", 1, x, y, 1, names({"LDA2"}), ntc, tcname, amp, phase, &gaps); });
  ASSERT_EQ(ntc, 1);
  // The file is called LDA, but the result keeps the name that was requested.
  EXPECT_EQ(tcname(1), "LDA2");
  EXPECT_NEAR(amp(1, 1), 0.07f, 1e-6f);
}

TEST_F(TdbFiles, AtlasInterpolationCornersWrapAndMissingValues) {
  // 60 x 4 nodes of 6 degrees from 0 E, -10 N (a global ring of columns); amplitude in cm =
  // column number, phase 20 deg, except that node (5, 2) is missing.
  const float undef = 999.0f;
  auto value = [&](int i, int j, float& a, float& p) {
    a = static_cast<float>(i);
    p = 20.0f;
    // Amplitude and phase are both set to the missing value, as both grids of the file are tested
    // against it.
    if (i == 5 && j == 2) a = p = undef;
  };
  dir.write("M2.legi", tdbtest::atlas_text(0.0f, -10.0f, 6.0f, 6.0f, 60, 4, undef, value, false));
  // Expected amplitudes are in metres. 357 E lies midway between column 60 at 354 and column 1 at
  // 360, so (60 + 1) / 2 = 30.5 cm. 25.5 E has weight 0.75 on the missing column 5 and 0.25 on
  // column 6: the weights are scaled up again, giving 6 cm and not 1.5 cm.
  struct Row {
    float x, y, amp, phase;
    bool missing;
  } rows[] = {
      {12.0f, -4.0f, 0.03f, 20.0f, false},           // on node (3, 2)
      {357.0f, -4.0f, 0.305f, 20.0f, false},         // last column: between column 60 and column 1
      {-3.0f, -4.0f, 0.305f, 20.0f, false},          // the same place, west longitude
      {24.0f, -4.0f, 0.0f, 0.0f, true},              // on the missing node: zero
      {25.5f, -4.0f, 0.06f, 20.0f, false},           // only the missing node's neighbour column counts
      {30.0f, 20.0f, 0.0f, 0.0f, true},              // north of the grid
  };
  Array1<float> x(6), y(6);
  for (int p = 1; p <= 6; ++p) x(p) = rows[p - 1].x, y(p) = rows[p - 1].y;
  tqrtest::capture_stdout(
      [&] { tqr::TIDE_FES("LEPROVOST", "", 6, x, y, 1, names({"M2"}), ntc, tcname, amp, phase, &gaps); });
  for (int p = 1; p <= 6; ++p) {
    EXPECT_NEAR(amp(p, 1), rows[p - 1].amp, 2e-6f) << "point " << p;
    EXPECT_NEAR(phase(p, 1), rows[p - 1].phase, 1e-3f) << "point " << p;
  }
  // The two points marked as missing are counted alike, whether the node under the point has no
  // value or the point lies beyond the last row at 8 N.
  EXPECT_EQ(gaps.nouter, 2);
}

TEST_F(TdbFiles, Fes2004ColumnOfWestLongitudes) {
  // 2880 columns of 0.125 degrees from 0 (moved to -360): -80 falls in column 2241.
  dir.write("M2_fes2004.asc",
            tdbtest::atlas_text(0.0f, 0.0f, 0.125f, 1.0f, 2880, 2, -1.0f,
                                [](int i, int, float& a, float& p) { a = i == 2241 ? 50.0f : 0.0f, p = 0.0f; },
                                true));
  const Array1<float> x = reals({-80.0f, 280.0f}), y = reals({0.0f, 0.0f});
  tqrtest::capture_stdout(
      [&] { tqr::TIDE_FES("FES2004", "", 2, x, y, 1, names({"M2"}), ntc, tcname, amp, phase, &gaps); });
  EXPECT_NEAR(amp(1, 1), 0.5f, 1e-6f);
  EXPECT_NEAR(amp(2, 1), 0.5f, 1e-6f);
}

TEST_F(TdbFiles, BrokenAtlasFilesStop) {
  auto v = [](int i, int, float& a, float& p) { a = static_cast<float>(i), p = 0.0f; };
  // 35 columns need two pairs of records per row, one of 30 values and one of 5. The amplitudes
  // equal the column number.
  const std::string good = tdbtest::atlas_text(0.0f, 0.0f, 1.0f, 1.0f, 35, 2, -9.0f, v, false);
  std::string mixed = good;
  // The first "-9 -9" is the header line with the two missing values. Changing one of them makes
  // amplitude and phase disagree.
  mixed.replace(mixed.find("-9 -9"), 5, "-9 -8");
  struct Row {
    std::string text, message;
  } rows[] = {
      {mixed, "UNDEFa <> UNDEFp\n"},
      {good.substr(0, good.size() - 20), "The file ends after line"},
      {"0 1\n0 1\n1 1\n30 x\n-9 -9\n", "Line 4: the grid counts"},
  };
  const Array1<float> x = reals({0.5f}), y = reals({0.5f});
  for (const Row& r : rows) {
    dir.write("M2.legi", r.text);
    const std::string out = tqrtest::stop_text(
        [&] { tqr::TIDE_FES("LEPROVOST", "", 1, x, y, 1, names({"M2"}), ntc, tcname, amp, phase, &gaps); });
    EXPECT_NE(out.find(r.message), std::string::npos) << out;
  }
  const std::string out = tqrtest::stop_text(
      [&] { tqr::TIDE_FES("LEPROVOST", "", 1, x, y, 1, names({"S2"}), ntc, tcname, amp, phase, &gaps); });
  EXPECT_NE(out.find("Could not find tidal database file: S2.legi"), std::string::npos) << out;
  // 35 columns: the last record of a row holds 5 values.
  dir.write("M2.legi", good);
  tqrtest::capture_stdout(
      [&] { tqr::TIDE_FES("LEPROVOST", "", 1, reals({33.5f}), y, 1, names({"M2"}), ntc, tcname, amp, phase, &gaps); });
  // 33.5 E lies midway between columns 34 and 35, both in the short second record: (34 + 35) / 2 =
  // 34.5 cm.
  EXPECT_NEAR(amp(1, 1), 0.345f, 1e-6f);
}

}  // namespace

namespace {

TEST_F(TdbFiles, DebugModeWritesTheAtlasNodesAroundThePoints) {
  // Set before the reader is called, since this switch makes it write the .xyz files. TearDown
  // puts the old value back.
  tqr::g_diag.debugmode = true;
  // 30 x 3 nodes of 1 degree; node (2, 1) missing.
  dir.write("K1.legi", tdbtest::atlas_text(0.0f, 0.0f, 1.0f, 1.0f, 30, 3, -9.0f,
                                           [](int i, int j, float& a, float& p) {
                                             const bool missing = i == 2 && j == 1;
                                             a = missing ? -9.0f : static_cast<float>(i);
                                             p = missing ? -9.0f : 12.5f;
                                           },
                                           false));
  const Array1<float> x = reals({10.5f}), y = reals({1.5f});
  tqrtest::capture_stdout(
      [&] { tqr::TIDE_FES("LEPROVOST", "", 1, x, y, 1, names({"K1"}), ntc, tcname, amp, phase, &gaps); });
  const std::vector<std::string> a = tqrtest::read_lines("LEPROVOST_K1_Amp.xyz");
  const std::vector<std::string> p = tqrtest::read_lines("LEPROVOST_K1_Pha.xyz");
  ASSERT_EQ(a.size(), 89u);  // every node within 100 nodes of the point, less the missing one
  EXPECT_EQ(a[0], "    0.000    0.000    1.000");
  // Node (2, 1) at 1 E is left out without a placeholder, so the second line is already column 3
  // at 2 E. The amplitudes are written in the file's centimetres, not in metres.
  EXPECT_EQ(a[1], "    2.000    0.000    3.000");
  EXPECT_EQ(p.size(), 89u);
  // Rows run from south to north with longitude changing fastest, so the last line is the
  // north-east node at 29 E, 2 N.
  EXPECT_EQ(p[88], "   29.000    2.000   12.500");
}

}  // namespace

namespace {

// An amplitude or phase far beyond any tide (1e38 m once overflowed the boundary level) stops
// the reader naming the file and the line of the node's record.
TEST_F(TdbFiles, AmplitudeBeyondAnyTideStopsNamingFileAndLine) {
  std::vector<tdbtest::Cons> c = tdbtest::three();
  // 1e38 still fits a single-precision number, so reading it succeeds and the check on the range
  // has to stop the run. With the slopes at zero every node carries this value, so the first
  // node's record already triggers it.
  c[0].amp0 = 1.0e38f;
  c[0].ampx = c[0].ampy = 0.0f;
  dir.write("huge.tdb", tdbtest::tdb_text(c));
  const std::string out = tqrtest::stop_text([&] { call_single("huge.tdb", {1}, {}); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {" ERROR: Problem reading tidal database file", "huge.tdb", "   Line ",
                                               "amplitudes and phases must be within 10000"}))
      << out;
}

}  // namespace
