// Boundary strings read at set-up, the list of all strings and the closed boundary faces, and
// the forcing-data readers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../flow/wetdry_test_util.h"
#include "../geospatial/mesh_test_util.h"
#include "bnd_h5_util.h"
#include "boundaries/bnd_forcing.h"
#include "boundaries/bnd_strings.h"
#include "boundaries/boundaries.h"
#include "modeldata/voqa_calls.h"

namespace {

using tqr::g_bnd;
using tqr::g_geo;

struct BndStrings : wdtest::FlowStateTest {
  // 5 x 4 cells of 10 m; full id = (row - 1) * 5 + column.
  void SetUp() override { uniform(5, 4, 10.0f); }

  // (cell, direction) pairs of a string read with READ_BNDSTR.
  std::vector<std::pair<int, int>> read(const std::string& file, const std::string& path, int type = 1,
                                        int id = 0) {
    int n = 0;
    tqr::Array1<int> cells, faces;
    tqr::READ_BNDSTR(file, path, type, id, n, cells, faces);
    std::vector<std::pair<int, int>> out;
    for (int j = 1; j <= n; ++j) out.emplace_back(g_geo.cell2full(cells(j)), g_geo.idirface(faces(j), cells(j)));
    return out;
  }
  // One single water-level record on string `path` of `file`, then the set-up.
  void one_string(const std::string& file, const std::string& path) {
    tqr::BND_DEF& b = g_bnd;
    b = tqr::BND_DEF{};
    tqr::SINGLEWSE_ALLOC();
    b.h_str(1).bidfile = file;
    b.h_str(1).bidpath = path;
    b.h_str(1).istrtype = 1;
    tqr::BND_INIT();
  }
};

using Pairs = std::vector<std::pair<int, int>>;
constexpr int kS = 3, kE = 2;  // directions: -y (south) and +x (east)

TEST_F(BndStrings, CellStringsFromIdentityFilesGivePairsOfCellAndOpenFace) {
  // String 1: south edge corner to corner; 2: around the south-east corner; 3: a middle cell
  // off the edge; 4: ids over two lines after a count line with trailing text.
  const std::string bid = dir.write("case.bid",
                                    "4\n5\n1 2 3 4 5\n5 any text\n3, 4, 5, 10, 15\n6\n1 2 7 8 4 5\n"
                                    "2 cells follow\n16\n17 trailing\n");
  EXPECT_EQ(read(bid, "1"), (Pairs{{1, kS}, {2, kS}, {3, kS}, {4, kS}, {5, kS}}));
  EXPECT_EQ(read(bid, "2"), (Pairs{{3, kS}, {4, kS}, {5, kE}, {5, kS}, {10, kE}, {15, kE}}) );
  EXPECT_EQ(read(bid, "3"), (Pairs{{1, kS}, {2, kS}, {4, kS}, {5, kS}}));
  // A two-cell string in the north-west corner: each end takes its neighbour's open sides.
  EXPECT_EQ(read(bid, "4"), (Pairs{{16, 1}, {17, 1}, {17, 4}}));
  EXPECT_EQ(read(bid, "ignored", 1, 1), read(bid, "1"));
  // Extension in capitals reads the same.
  const std::string upper = dir.write("CASE.BID", tqrtest::read_file(bid));
  EXPECT_EQ(read(upper, "2"), read(bid, "2"));
  // A one-cell string takes its own open faces (a corner cell: both).
  const std::string one = dir.write("one.bid", "1\n1\n5\n");
  EXPECT_EQ(read(one, "1").size(), 2u);
}

TEST_F(BndStrings, SetUpListsTheStringAndEveryOtherGhostFaceAsClosed) {
  one_string(dir.write("case.bid", "1\n5\n1 2 3 4 5\n"), "1");
  const tqr::BND_DEF& b = g_bnd;
  ASSERT_EQ(b.nbndstr, 1);
  EXPECT_EQ(b.bnd_str(1).idtype, 3);
  EXPECT_EQ(b.bnd_str(1).idnum, 1);
  EXPECT_EQ(b.bnd_str(1).nbndcells, 5);
  // 18 ghost faces around 5 x 4 cells, 5 of them open.
  ASSERT_EQ(b.nbndcf, 13);
  int last = 0;
  for (int m = 1; m <= b.nbndcf; ++m) {
    const int c = b.ibndcell(m), k = b.ibndface(m);
    EXPECT_GT(g_geo.cell2cell(k, c), g_geo.ncells);
    EXPECT_FALSE(g_geo.cell2full(c) <= 5 && g_geo.idirface(k, c) == kS) << m;
    EXPECT_GT(c * 10 + k, last) << "cell then face order";
    last = c * 10 + k;
  }
  // Gradient offsets: zero without gradients, a 5-cell string keeps its wind/wave correction.
  EXPECT_TRUE(b.h_str(1).wsecorr);
  EXPECT_EQ(b.h_str(1).wsebndww.size(), 5);
}

TEST_F(BndStrings, GradientOffsetsAndShortStrings) {
  tqr::BND_DEF& b = g_bnd;
  b = tqr::BND_DEF{};
  tqr::SINGLEWSE_ALLOC();
  tqr::SINGLEWSE_ALLOC();
  const std::string bid = dir.write("case.bid", "2\n5\n1 2 3 4 5\n2\n2 3\n");
  for (int s = 1; s <= 2; ++s) {
    b.h_str(s).bidfile = bid;
    b.h_str(s).bidpath = std::to_string(s);
    b.h_str(s).istrtype = 1;
  }
  b.h_str(1).wsegradx = 0.001f;
  tqr::BND_INIT();
  const float expect[] = {-0.01f, 0.0f, 0.01f, 0.02f, 0.03f};
  for (int k = 1; k <= 5; ++k) EXPECT_NEAR(b.h_str(1).wseadj(k), expect[k - 1], 1e-6f) << k;
  EXPECT_FALSE(b.h_str(2).wsecorr);
  EXPECT_EQ(b.h_str(2).wsebndww.size(), 0);
}

TEST_F(BndStrings, BadStringsStopWithTheirMessages) {
  const std::string bid = dir.write("case.bid", "2\n2\n1 2\n3\n1 x 3\n");
  const std::string shortf = dir.write("short.bid", "1\n4\n1 2\n");
  const std::string inner = dir.write("inner.bid", "1\n3\n7 8 9\n");
  const std::string missing = dir.str() + "/none.bid";
  struct Case {
    std::string file, path;
    int type;
    std::vector<std::string> lines;
  } cases[] = {
      {missing, "1", 1, {"Could not find the Boundary ID file: " + missing}},
      {bid, "3", 1, {"Boundary ID number is larger than the number of strings in the Boundary ID File: " + bid}},
      {bid, "2", 1, {"Problem reading Boundary ID File: " + bid, "\"x\" is not an integer"}},
      {shortf, "1", 1, {"Unexpected end of Boundary ID File: " + shortf}},
      {inner, "1", 1, {"Cellstring has no cells at boundary edge"}},
      {dir.str() + "/s.h5", "a", 2, {"Only cellstrings allowed in *.h5 files"}},
      {dir.str() + "/m.2dm", "1", 1, {"Only nodestrings allowed in *.2dm files"}},
      {dir.str() + "/m.2dm", "3", 2, {"Boundary ID does not exist"}},
      {dir.write("s.txt", "1\n1\n1\n"), "Bnd/one  ", 1,
       {"No cells found for cellstring: Bnd/one", "Please check boundary setup and restart"}},
      {dir.str() + "/absent.h5", "Bnd", 1,
       {"Could not open VOQA Boundary ID File:", "absent.h5", "  Check the input and rerun"}},
      {bid, "south", 1, {"Incorrect Boundary ID Path", "  File " + bid, "  Path south", "  Check the input and rerun"}},
      {inner, "0", 1, {"Boundary ID number must be 1 or more: 0", "  Boundary ID File: " + inner}},
      {bid, "1", 3, {"Invalid boundary string type"}},
  };
  for (const Case& c : cases) {
    const std::string out = tqrtest::stop_text([&] { read(c.file, c.path, c.type); });
    EXPECT_TRUE(tqrtest::contains_in_order(out, c.lines)) << c.file << "\n" << out;
  }
}

TEST_F(BndStrings, CellStringOfAModelDataGroup) {
  const std::string h5 = dir.str() + "/bnd.h5";
  tqr::VqId file = 0, g = 0;
  tqr::VqStatus st = 0;
  tqr::VQ_CREATE_FILE(h5, true, file, st);
  ASSERT_GE(st, 0);
  tqr::VQ_CREATE_GENERIC_GROUP(file, "South", g, st);
  ASSERT_GE(st, 0);
  tqr::VQ_OPEN_GROUP(file, "South", g, st);
  ASSERT_GE(st, 0);
  const std::int32_t ids[] = {1, 2, 3};
  tqr::VQ_WRITE_PROPERTY_INT(g, "Cells", 3, ids, 1, st);
  ASSERT_GE(st, 0);
  tqr::VQ_CLOSE_GROUP(g, st);
  tqr::VQ_CLOSE_FILE(file, st);
  EXPECT_EQ(read(h5, "South"), (Pairs{{1, kS}, {2, kS}, {3, kS}}));
  const std::string out = tqrtest::stop_text([&] { read(h5, "North"); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"Incorrect Boundary ID Path", "  File " + h5, "  Path North", "  Check the input and rerun"}))
      << out;
}

TEST_F(BndStrings, TimeSeriesFilesArePlacedInDoublePrecision) {
  tqr::g_time.startdatetime = {2024, 6, 1, 0, 0, 0};
  int n = 0;
  tqr::Array1<float> t, v;
  const std::string day = dir.write("day.tsd", "\"a\" \"b\" 2 2 \"06/02/2024 00:00:00\"\n0 1.5\n7200 2.5\n");
  tqr::READ_SNGLWSEDATA(day, "", n, t, v);
  ASSERT_EQ(n, 2);
  EXPECT_NEAR(t(1), 24.0f, 1e-4f);
  EXPECT_NEAR(t(2), 26.0f, 1e-4f);
  EXPECT_FLOAT_EQ(v(2), 2.5f);
  const std::string minute =
      dir.write("min.tsd", "\"a\" \"b\" 2 1 \"06/01/2024 00:01:00\"\n0 1.0\n");
  tqr::READ_SNGLWSEDATA(minute, "", n, t, v);
  EXPECT_NEAR(t(1), 1.0f / 60.0f, 1e-5f);

  // Two cells with five velocity columns: column 5 is ignored; three cells stop.
  tqr::Array1<int> cells(3, 1);
  tqr::Array2<float> u, w;
  const std::string vel = dir.write("vel.tsd", "\"a\" \"b\" 6 1 \"06/01/2024 00:00:00\"\n0 1 2 3 4 5\n");
  tqr::READ_MULTIVELDATA(vel, "", 2, cells, n, t, u, w);
  EXPECT_FLOAT_EQ(u(1, 2), 3.0f);
  EXPECT_FLOAT_EQ(w(1, 2), 4.0f);
  std::string out = tqrtest::stop_text([&] { tqr::READ_MULTIVELDATA(vel, "", 3, cells, n, t, u, w); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"Problem reading multiple velocity data",
            "  Number of time-series curves must be equal to the number of boundary cells"}))
      << out;
  out = tqrtest::stop_text([&] { tqr::READ_MULTIWSEDATA(vel, "", 2, cells, n, t, u); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"Problem reading multiple wse data",
            "  Number of time-series curves must be equal to the number of boundary cells"}))
      << out;
  out = tqrtest::stop_text([&] { tqr::READ_SNGLWSEDATA(dir.str() + "/x.dat", "", n, t, v); });
  EXPECT_NE(out.find("Unsupported boundary forcing file: "), std::string::npos) << out;
}

}  // namespace

namespace {

TEST_F(BndStrings, WaterLevelForcingIsReadClampedAndSmoothed) {
  tqr::g_time.startdatetime = {2024, 1, 1, 0, 0, 0};
  tqr::BND_DEF& b = g_bnd;
  b = tqr::BND_DEF{};
  const std::string bid = dir.write("case.bid", "1\n5\n1 2 3 4 5\n");
  std::string ten = "XYS 2 10 \"\"\n";
  for (int k = 0; k < 10; ++k) ten += std::to_string(k) + " " + std::to_string(k % 2) + "\n";
  const std::string curves[] = {dir.write("two.xys", "XYS 2 2 \"\"\n0 1\n1 2\n"), dir.write("ten.xys", ten)};
  for (int s = 1; s <= 2; ++s) {
    tqr::SINGLEWSE_ALLOC();
    tqr::H_TYPE& h = b.h_str(s);
    h.bidfile = bid;
    h.bidpath = "1";
    h.istrtype = 1;
    h.datafile = curves[s - 1];
    h.order = 2;
  }
  b.h_str(2).tsmoothiter = 1;
  b.h_str(2).tsmoothwidth = 4;
  // Two multiple strings: spatial width 2 (off) and 4 (on), one time level of 0 0 5 0 0.
  const std::string tsd =
      dir.write("wse.tsd", "\"a\" \"b\" 6 1 \"01/01/2024 00:00:00\"\n0 0 0 5 0 0\n");
  for (int s = 1; s <= 2; ++s) {
    tqr::MULTIWSE_ALLOC();
    tqr::MH_TYPE& m = b.mh_str(s);
    m.bidfile = bid;
    m.bidpath = "1";
    m.istrtype = 1;
    m.datafile = tsd;
    m.ssmoothiter = 1;
    m.ssmoothwidth = s == 1 ? 2 : 4;
  }
  tqr::BND_INIT();
  EXPECT_EQ(b.h_str(1).order, 1);
  EXPECT_EQ(b.h_str(2).order, 2);
  EXPECT_EQ(b.h_str(2).tsmoothwidth, 5);
  EXPECT_FLOAT_EQ(b.mh_str(1).wsecurv2(1, 3), 5.0f);
  EXPECT_LT(b.mh_str(2).wsecurv2(1, 3), 5.0f);
  EXPECT_GT(b.mh_str(2).wsecurv2(1, 2), 0.0f);
  EXPECT_EQ(b.mh_str(2).ssmoothwidth, 5);
}

TEST_F(BndStrings, RepeatedMultipleStringsAreRemovedOnlyWhenFileAndPathMatch) {
  tqr::BND_DEF& b = g_bnd;
  b = tqr::BND_DEF{};
  // Two-cell strings away from the corners: two pairs each, one level and two velocity
  // columns per pair.
  const std::string bid = dir.write("case.bid", "2\n2\n2 3\n2\n3 4\n");
  const std::string other = dir.write("other.bid", "2\n2\n17 18\n2\n18 19\n");
  const std::string wse = dir.write("wse.tsd", "\"a\" \"b\" 3 1 \"01/01/2024 00:00:00\"\n0 1 2\n");
  const std::string vel = dir.write("vel.tsd", "\"a\" \"b\" 5 1 \"01/01/2024 00:00:00\"\n0 1 2 3 4\n");
  const std::string paths[][2] = {{bid, "2"}, {bid, "2"}, {other, "2"}, {bid, "1"}};
  for (const auto& p : paths) {
    tqr::MULTIWSE_ALLOC();
    tqr::MH_TYPE& m = b.mh_str(b.nmhstr);
    m.bidfile = p[0];
    m.bidpath = p[1];
    m.istrtype = 1;
    m.datafile = wse;
  }
  tqr::MULTIWSEVEL_ALLOC();
  tqr::MHV_TYPE& c = b.mhv_str(1);
  c.bidfile = bid;
  c.bidpath = "2";
  c.istrtype = 1;
  c.datafile = wse;
  c.veldatafile = vel;
  const std::string out = tqrtest::capture_stdout([] { tqr::BND_INIT(); });
  EXPECT_EQ(b.nmhstr, 2);
  EXPECT_EQ(b.mh_str(1).bidfile, other);
  EXPECT_EQ(b.mh_str(2).bidpath, "1");
  EXPECT_EQ(tqrtest::count_of(out, "Multiple water level string removed"), 2u) << out;
  EXPECT_EQ(tqrtest::count_of(out, "  File " + bid + "\n   Path 2\n"), 2u) << out;
  EXPECT_EQ(b.nbndstr, 3);
  EXPECT_EQ(b.bnd_str(3).idtype, 5);
}

}  // namespace

namespace {

using bndtest::write_h5;

TEST_F(BndStrings, PerCellModelDataSeries) {
  const tqr::RUN_DEF saved = tqr::g_run;
  const std::string h5 = dir.str() + "/bc.h5";
  write_h5(h5, {{"Bc", "Times", {0, 1}},
                {"Bc", "WSE_Times", {0, 1, 2}},
                {"Bc/WSE", "WaterLevel_2", {0.1f, 0.2f}},
                {"Bc/Left", "Velocity_2", {1, 1, 1}},
                {"Bc/Right", "Velocity_2", {0, 0, 0}},
                {"Bc/Top", "Velocity_2", {0.2f, 0.2f, 0.2f}},
                {"Bc/Bottom", "Velocity_2", {0.4f, 0.4f, 0.4f}}});
  tqr::Array1<int> cells(1, g_geo.full2cell(2));
  tqr::Array1<float> t;
  tqr::Array2<float> a, u, v;
  int n = 0;
  // Older card files read "Times", newer ones "WSE_Times"; velocities fall back to "WSE_Times".
  tqr::g_run.cardversion = 4.0f;
  tqr::READ_MULTIWSEDATA(h5, "Bc", 1, cells, n, t, a);
  EXPECT_EQ(n, 2);
  EXPECT_FLOAT_EQ(a(2, 1), 0.2f);
  tqr::g_run.cardversion = 5.0f;
  std::string out = tqrtest::stop_text([&] { tqr::READ_MULTIWSEDATA(h5, "Bc", 1, cells, n, t, a); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"Problem reading Multiple WSE values"})) << out;
  tqr::READ_MULTIVELDATA(h5, "Bc", 1, cells, n, t, u, v);
  EXPECT_EQ(n, 3);
  EXPECT_FLOAT_EQ(u(3, 1), 0.5f);
  EXPECT_FLOAT_EQ(v(3, 1), 0.3f);
  out = tqrtest::stop_text([&] { tqr::READ_MULTIWSEDATA(h5, "None", 1, cells, n, t, a); });
  EXPECT_NE(out.find("Cannot find times for boundary at: None/WSE_Times"), std::string::npos) << out;
  tqr::Array1<int> other(1, g_geo.full2cell(3));
  out = tqrtest::stop_text([&] { tqr::READ_MULTIVELDATA(h5, "Bc", 1, other, n, t, u, v); });
  EXPECT_NE(out.find("Problem reading Multiple WSE-Vel BC - Left face"), std::string::npos) << out;
  tqr::g_run = saved;
}

TEST_F(BndStrings, VelocityTimesAndTheMissingPieceOfAGroup) {
  const tqr::RUN_DEF saved = tqr::g_run;
  tqr::g_run.cardversion = 5.0f;
  // Group "Both" has velocity times of its own; each "No<Face>" group lacks that face's series
  // of cell 2; "Short" has one level for two times.
  std::vector<bndtest::H5Set> sets = {{"Both", "WSE_Times", {0, 1, 2}}, {"Both", "Vel_Times", {0, 5}},
                                      {"Short", "Times", {0, 1}}, {"Short", "WaterLevel", {1}}};
  bndtest::add_vel(sets, "Both", "", {0, 5}, {2}, [](int s, int, int t) { return s == 0 ? 2.0f * t : 0.0f; });
  const char* const faces[] = {"Left", "Right", "Top", "Bottom"};
  for (int f = 0; f < 4; ++f) {
    const std::string g = std::string("No") + faces[f];
    sets.push_back({g, "Vel_Times", {0, 1}});
    for (int s = 0; s < 4; ++s)
      if (s != f) sets.push_back({g + "/" + faces[s], "Velocity_2", {0, 1}});
  }
  const std::string h5 = dir.str() + "/vel.h5";
  write_h5(h5, sets);
  tqr::Array1<int> cells(1, g_geo.full2cell(2));
  tqr::Array1<float> t;
  tqr::Array2<float> u, v;
  int n = 0;
  tqr::READ_MULTIVELDATA(h5, "Both", 1, cells, n, t, u, v);
  ASSERT_EQ(n, 2);
  EXPECT_FLOAT_EQ(t(2), 5.0f);
  EXPECT_FLOAT_EQ(u(2, 1), 2.0f);
  for (int f = 0; f < 4; ++f) {
    const std::string out =
        tqrtest::stop_text([&] { tqr::READ_MULTIVELDATA(h5, std::string("No") + faces[f], 1, cells, n, t, u, v); });
    EXPECT_NE(out.find(std::string("Problem reading Multiple WSE-Vel BC - ") + faces[f] + " face"), std::string::npos)
        << out;
  }
  tqr::Array1<float> w;
  const std::string out = tqrtest::stop_text([&] { tqr::READ_SNGLWSEDATA(h5, "Short", n, t, w); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"Problem reading boundary series: WaterLevel and Times differ in length", "  File " + h5, "  Path Short"}))
      << out;
  tqr::g_run = saved;
}

TEST_F(BndStrings, AFaceWithoutNeighbourStopsNamingTheFullGridCell) {
  // Full cell 1 inactive, so full cell 3 is active cell 2; its south face is made to lead nowhere.
  std::vector<float> depths(20, 1.0f);
  depths[0] = -999.0f;
  uniform(5, 4, 10.0f, depths);
  const int c = g_geo.full2cell(3);
  ASSERT_EQ(c, 2);
  const std::string bid = dir.write("case.bid", "1\n3\n2 3 4\n");
  one_string(bid, "1");
  ASSERT_EQ(g_bnd.nbndstr, 1);
  g_geo.cell2cell(face(c, kS), c) = 0;
  const std::string out = tqrtest::stop_text([] { tqr::BND_CLOSED_FACES(); });
  EXPECT_NE(out.find(" Problem at boundary cell: 3"), std::string::npos) << out;
}

// Node strings come from the mesh read with the grid, or as node ids in a ".bid" file.
struct BndNodeStrings : meshtest::MeshTest {
  std::vector<std::pair<int, int>> read(const std::string& file, const std::string& path, int type = 2) {
    int n = 0, id = 0;
    tqr::Array1<int> cells, faces;
    tqr::READ_BNDSTR(file, path, type, id, n, cells, faces);
    std::vector<std::pair<int, int>> out;
    for (int j = 1; j <= n; ++j) out.emplace_back(cells(j), faces(j));
    return out;
  }
};

TEST_F(BndNodeStrings, KNodesGiveKMinusOnePairsFromTheMeshOrAnIdentityFile) {
  // Three unit squares of two triangles each: bottom nodes 1..4, top nodes 5..8; element 2i - 1
  // has the bottom edge as face 1 and its right edge as face 2. The string runs along the bottom
  // and up the right end.
  build(meshtest::strip_mesh(3, "NS 1 2 3 4 -8\n"));
  ASSERT_EQ(tqr::g_bnd.nnodestr, 1);
  // Cells in the program's order (by position): element e is cell full2cell(e).
  const tqr::Array1<int>& cell = tqr::g_geo.full2cell;
  const Pairs want = {{cell(1), 1}, {cell(3), 1}, {cell(5), 1}, {cell(5), 2}};
  EXPECT_EQ(read(dir.str() + "/mesh.2dm", "1"), want);
  const std::string bid = dir.write("nodes.bid", "2\n3\n1 2 4\n5\n1 2 3 4\n8\n");
  EXPECT_EQ(read(bid, "2"), want);
  // Nodes 2 and 4 share no face; a cell string has no place on a polygonal mesh.
  std::string out = tqrtest::stop_text([&] { read(bid, "1"); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"No cell face joins the nodes of a node string segment",
                                               "  Segment 2: nodes 2 and 4"}))
      << out;
  out = tqrtest::stop_text([&] { read(bid, "2", 1); });
  EXPECT_NE(out.find("Cell strings are not available on polygonal grids"), std::string::npos) << out;
  // A node id beyond the mesh's stops naming the id and the file.
  for (const char* node : {"9", "99"}) {
    SCOPED_TRACE(node);
    const std::string bad = dir.write("bad.bid", std::string("1\n3\n1 2 ") + node + "\n");
    out = tqrtest::stop_text([&] { read(bad, "1"); });
    EXPECT_TRUE(tqrtest::contains_in_order(
        out, {"Boundary string names node " + std::string(node) + ", not a node of the mesh", "bad.bid, string 1"}))
        << out;
  }
}

}  // namespace
