// Telescoping grid file: numbering of active and dummy cells, neighbours, dummy geometry,
// isolated cells and malformed files; and telescoping runs of the real program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geo_test_util.h"
#include "geospatial/geo.h"
#include "support/test_support.h"
#include "tel_test_util.h"

using namespace tqr;
using geotest::GeoTest;
using geotest::stop_text;
using teltest::TelRec;
using tqrtest::contains_in_order;

namespace {

struct TelGrid : GeoTest {
  void read(const std::string& text) {
    g_run.telfile = write("case.tel", text);
    READ_TEL();
  }
  void read(const std::vector<TelRec>& recs) { read(teltest::tel_text(recs)); }
};

std::vector<int> faces(int c) {
  std::vector<int> v;
  for (int f = 1; f <= g_geo.ncface(c); ++f) v.push_back(g_geo.cell2cell(f, c));
  return v;
}
std::vector<int> dirs(int c) {
  std::vector<int> v;
  for (int f = 1; f <= g_geo.ncface(c); ++f) v.push_back(g_geo.idirface(f, c));
  return v;
}
std::vector<int> slots(int c) {
  std::vector<int> v;
  for (int f = 1; f <= g_geo.nfacemax; ++f) v.push_back(g_geo.cell2cell(f, c));
  return v;
}

// Centre and size of a cell.
struct Box {
  float x, y, dx, dy;
};
void expect_box(int c, Box b) {
  SCOPED_TRACE("cell " + std::to_string(c));
  EXPECT_FLOAT_EQ(g_geo.x(c), b.x);
  EXPECT_FLOAT_EQ(g_geo.y(c), b.y);
  EXPECT_FLOAT_EQ(g_geo.dx(c), b.dx);
  EXPECT_FLOAT_EQ(g_geo.dy(c), b.dy);
}

TEST_F(TelGrid, TwoEqualCellsGetSixDummiesInSlotOrder) {
  read(teltest::pair_recs());
  const GEO_DEF& g = g_geo;
  EXPECT_EQ(g.nfacemax, 6);
  EXPECT_EQ(g.nstencilreg, 4);
  EXPECT_EQ(g.ncellsfull, 2);
  ASSERT_EQ(g.ncells, 2);
  ASSERT_EQ(g.ncellsD, 8);
  EXPECT_EQ(faces(1), (std::vector<int>{3, 2, 4, 5}));
  EXPECT_EQ(faces(2), (std::vector<int>{6, 7, 8, 1}));
  EXPECT_EQ(dirs(1), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(dirs(2), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(g.full2cell(1), 1);
  EXPECT_EQ(g.full2cell(2), 2);
  // Each dummy: 4 faces, only the one facing back at its cell set (slot = opposite code).
  const std::vector<std::vector<int>> back = {{0, 0, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0},
                                              {0, 0, 2, 0, 0, 0}, {0, 0, 0, 2, 0, 0}, {2, 0, 0, 0, 0, 0}};
  const std::vector<Box> boxes = {{5, 15, 10, 10}, {5, -5, 10, 10},  {-5, 5, 10, 10},
                                  {15, 15, 10, 10}, {25, 5, 10, 10}, {15, -5, 10, 10}};
  for (int d = 3; d <= 8; ++d) {
    SCOPED_TRACE("dummy " + std::to_string(d));
    EXPECT_EQ(g.ncface(d), 4);
    EXPECT_EQ(slots(d), back[d - 3]);
    for (int f = 1; f <= 6; ++f) EXPECT_EQ(g.idirface(f, d), 0);
    EXPECT_EQ(g.cell2full(d), 0);
    EXPECT_FLOAT_EQ(g.zb(d), d <= 5 ? -2.0f : -3.0f);  // the bed of its active cell
    expect_box(d, boxes[d - 3]);
  }
  EXPECT_FLOAT_EQ(g.zb(1), -2.0f);
  EXPECT_FLOAT_EQ(g.zb(2), -3.0f);
  EXPECT_EQ(g.zbk.extent(1), 6);
  EXPECT_EQ(g.zbk.extent(2), 8);
}

TEST_F(TelGrid, LargeCellBesideTwoHalfCellsHasFiveFaces) {
  read(teltest::joint_recs());
  const GEO_DEF& g = g_geo;
  ASSERT_EQ(g.ncells, 3);
  ASSERT_EQ(g.ncellsD, 10);
  EXPECT_EQ(faces(1), (std::vector<int>{4, 2, 3, 5, 6}));
  EXPECT_EQ(dirs(1), (std::vector<int>{1, 2, 2, 3, 4}));
  EXPECT_EQ(faces(2), (std::vector<int>{7, 8, 3, 1}));
  EXPECT_EQ(faces(3), (std::vector<int>{2, 9, 10, 1}));
  EXPECT_EQ(dirs(3), (std::vector<int>{1, 2, 3, 4}));
  expect_box(4, {0, 20, 20, 20});  // full-size dummies of the large cell
  expect_box(6, {-20, 0, 20, 20});
  expect_box(8, {25, 5, 10, 10});
}

TEST_F(TelGrid, LandSlotsGiveHalfOrFullSizeDummies) {
  // Large cell 1; small active cells 2 (+x side, upper half) and 4 (+y side, left half); land
  // records 3 and 5 fill the other halves. The -y side lists land and 0, the -x side nothing.
  read(std::vector<TelRec>{{0, 0, 20, 20, {4, 5, 2, 3, 3, 0, 0, 0}, 4},
                           {15, 5, 10, 10, {0, 0, 0, 0, 3, 0, 1, 0}, 2},
                           {15, -5, 10, 10, {0, 0, 0, 0, 0, 0, 1, 0}, -999},
                           {-5, 15, 10, 10, {0, 0, 5, 0, 0, 1, 0, 0}, 3},
                           {5, 15, 10, 10, {0, 0, 0, 0, 0, 0, 4, 0}, -999}});
  const GEO_DEF& g = g_geo;
  ASSERT_EQ(g.ncells, 3);
  EXPECT_EQ(std::vector<int>(g.full2cell.begin(), g.full2cell.end()), (std::vector<int>{1, 2, 0, 3, 0}));
  EXPECT_EQ((std::vector<int>{g.cell2full(1), g.cell2full(2), g.cell2full(3)}), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(faces(1), (std::vector<int>{3, 4, 2, 5, 6, 7}));
  EXPECT_EQ(dirs(1), (std::vector<int>{1, 1, 2, 2, 3, 4}));
  expect_box(4, {5, 15, 10, 10});    // +y side, +x half
  expect_box(5, {15, -5, 10, 10});   // +x side, -y half
  expect_box(6, {0, -20, 20, 20});   // land and 0: one full-size dummy
  expect_box(7, {-20, 0, 20, 20});
  EXPECT_EQ(faces(2), (std::vector<int>{8, 9, 10, 1}));  // land below: a full dummy again
  expect_box(10, {15, -5, 10, 10});
  EXPECT_EQ(g.ncellsD, 13);
  for (int c = 1; c <= 3; ++c) EXPECT_FLOAT_EQ(g.zb(c), c == 1 ? -4.0f : c == 2 ? -2.0f : -3.0f);
}

// A single neighbour on a side is written in either slot with 0 in the other, or as the same id
// in both slots: all three forms give the same cells and faces. A 3 x 3 block of 10 m cells
// (every inner side has a single neighbour) and the joint of a large cell with two small ones.
TEST_F(TelGrid, SingleNeighbourInEitherSlotOrTheSameIdTwice) {
  auto forms = [](std::vector<TelRec> recs, int form) {
    for (TelRec& r : recs)
      for (int side = 0; side < 4; ++side) {
        int &a = r.s[2 * side], &b = r.s[2 * side + 1];
        if (a == 0 || b != 0) continue;  // two half cells, or no neighbour: as written
        if (form == 1) std::swap(a, b);
        if (form == 2) b = a;
      }
    return recs;
  };
  for (const auto& recs : {teltest::uniform_recs(3, 3, 10, 10), teltest::joint_recs()}) {
    std::vector<std::vector<int>> want;
    for (int form = 0; form < 3; ++form) {
      SCOPED_TRACE("form " + std::to_string(form));
      read(forms(recs, form));
      std::vector<std::vector<int>> got;
      for (int c = 1; c <= g_geo.ncellsD; ++c) {
        got.push_back(faces(c));
        got.push_back(dirs(c));
      }
      got.push_back({g_geo.ncells, g_geo.ncellsD});
      if (form == 0) want = got;
      EXPECT_EQ(got, want);
    }
    EXPECT_EQ(want.back()[0], static_cast<int>(recs.size()));
  }
}

TEST_F(TelGrid, OnlyMinus999ItselfIsLandAndTheHeaderMaySpanLines) {
  read("grid\n0 0 0\n3   trailing text is ignored\n"
       "1 5 5 10 10 0 0 2 0 0 0 0 0 -999.0001\n"
       "2 15 5 10 10 0 0 3 0 0 0 1 0 1.5\n"
       "3 25 5 10 10 0 0 0 0 0 0 2 0 -999\n");
  const GEO_DEF& g = g_geo;
  ASSERT_EQ(g.ncells, 2);
  EXPECT_EQ(std::vector<int>(g.full2cell.begin(), g.full2cell.end()), (std::vector<int>{1, 2, 0}));
  EXPECT_FLOAT_EQ(g.zb(1), 999.0001f);
  EXPECT_EQ(faces(2)[1], 7);  // the land record beyond cell 2 gives a dummy
}

TEST_F(TelGrid, SingleActiveRecordIsListedAsIsolatedAndStops) {
  g_geo.gridangle = 90.0f;
  g_geo.xorigin = 100.0f;
  g_geo.yorigin = 200.0f;
  const std::string out = stop_text([&] {
    read(std::vector<TelRec>{{7, 7, 2, 2, {0, 0, 0, 0, 0, 0, 0, 0}, -999},
                             {1, 0, 2, 2, {0, 0, 0, 0, 0, 0, 0, 0}, 3}});
  });
  EXPECT_TRUE(contains_in_order(out, {"\n ERROR: 1 isolated ocean cells identified\n",
                                      "   ID:2   X:100.00000   Y:201.00000\n",
                                      "\n ERROR: Correct isolated cells before continuing\n"}))
      << out;
  // Four full-size dummies, in the order +y, +x, -y, -x.
  const GEO_DEF& g = g_geo;
  ASSERT_EQ(g.ncellsD, 5);
  EXPECT_EQ(faces(1), (std::vector<int>{2, 3, 4, 5}));
  expect_box(2, {1, 2, 2, 2});
  expect_box(3, {3, 0, 2, 2});
  expect_box(4, {1, -2, 2, 2});
  expect_box(5, {-1, 0, 2, 2});
}

TEST_F(TelGrid, EveryIsolatedCellIsListed) {
  // Two single cells apart, and a pair that is fine.
  auto recs = teltest::pair_recs();
  recs.push_back({105, 5, 10, 10, {0, 0, 0, 0, 0, 0, 0, 0}, 1});
  recs.push_back({205, 5, 10, 10, {0, 0, 0, 0, 0, 0, 0, 0}, 1});
  const std::string out = stop_text([&] { read(recs); });
  EXPECT_TRUE(contains_in_order(out, {" ERROR: 2 isolated ocean cells identified\n",
                                      "   ID:3   X:105.00000   Y:5.00000\n",
                                      "   ID:4   X:205.00000   Y:5.00000\n",
                                      " ERROR: Correct isolated cells before continuing"}))
      << out;
}

TEST_F(TelGrid, CellWhoseOnlyActiveNeighbourIsItsFifthFaceIsNotIsolated) {
  // The large cell's -x side holds land (slot 7) and a small water cell (slot 8); its other
  // sides are open. Its faces are four dummies and then the small cell.
  read(std::vector<TelRec>{{0, 0, 20, 20, {0, 0, 0, 0, 0, 0, 2, 3}, 4},
                           {-15, -5, 10, 10, {3, 0, 1, 0, 0, 0, 0, 0}, -999},
                           {-15, 5, 10, 10, {0, 0, 1, 0, 2, 0, 0, 0}, 2}});
  const GEO_DEF& g = g_geo;
  ASSERT_EQ(g.ncells, 2);
  ASSERT_EQ(g.ncface(1), 5);
  EXPECT_EQ(faces(1)[4], 2);
  for (int f = 1; f <= 4; ++f) EXPECT_GT(g.cell2cell(f, 1), g.ncells);
  expect_box(6, {-15, -5, 10, 10});  // the half-size dummy in slot 7
}

TEST_F(TelGrid, MalformedFilesStopNamingTheFileAndRecord) {
  struct Case {
    std::string name, text;
    std::vector<std::string> lines;
  };
  const std::string rec1 = "1 5 5 10 10 0 0 2 0 0 0 0 0 1\n";
  const std::vector<Case> cases = {
      {"a slot holding a dummy mark",
       "g\n0 0 0 2\n1 5 5 10 10 0 0 2 -99 0 0 0 0 1\n2 15 5 10 10 0 0 0 0 0 0 1 0 1\n",
       {" ERROR: Problem reading telescoping file\n", "case.tel\n",
        "   Record 1 (line 3): neighbour -99 in slot 4 is not a record number (0 to 2)\n"}},
      {"a neighbour beyond the last record", "g\n0 0 0 2\n" + rec1 + "2 15 5 10 10 0 0 0 0 0 0 1 3 1\n",
       {" ERROR: Problem reading telescoping file\n",
        "   Record 2 (line 4): neighbour 3 in slot 8 is not a record number (0 to 2)\n"}},
      {"a truncated file", "g\n0 0 0 2\n" + rec1 + "2 15 5 10 10 0 0\n",
       {" ERROR: Problem reading telescoping file\n",
        "   The file ends after line 4 before record 2 is complete\n"}},
      {"a word for a number", "g\n0 0 0 2\n" + rec1 + "2 15 5 ten 10 0 0 0 0 0 0 1 0 1\n",
       {" ERROR: Problem reading telescoping file\n",
        "   Line 4:  a value of record 2 is not a number of the expected kind\n"}},
      {"no record count", "g\n0 0 0\n",
       {" ERROR: Problem reading telescoping file\n", "   The file ends after line 2 before the header"}},
      {"an empty file", "", {" ERROR: Problem reading telescoping file\n", "before the header is complete"}},
      {"a cell with seven faces",
       "g\n0 0 0 7\n1 0 0 20 20 2 3 4 5 6 7 0 0 1\n" + std::string("2 -5 15 10 10 0 0 0 0 1 0 0 0 1\n") +
           "3 5 15 10 10 0 0 0 0 0 1 0 0 1\n4 15 5 10 10 0 0 0 0 0 0 1 0 1\n"
           "5 15 -5 10 10 0 0 0 0 0 0 0 1 1\n6 5 -15 10 10 1 0 0 0 0 0 0 0 1\n"
           "7 -5 -15 10 10 0 1 0 0 0 0 0 0 1\n",
       {" ERROR: Problem reading telescoping file\n",
        "   Record 1 (line 3): 7 faces; a cell has at most 6\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = stop_text([&] { read(c.text); });
    EXPECT_TRUE(contains_in_order(out, c.lines)) << out;
  }
  const std::string out = stop_text([&] {
    g_run.telfile = (dir.path() / "none.tel").string();
    READ_TEL();
  });
  EXPECT_TRUE(contains_in_order(out, {" ERROR: Could not open telescoping grid file:", "none.tel\n"})) << out;
}

// ---------------------------------------------------------------- the real program

const std::string kRunCards =
    "GRID_ORIGIN_X 0\n"
    "GRID_ORIGIN_Y 0\n"
    "HYDRO_TIMESTEP 60 sec\n"
    "SIMULATION_DURATION 0.05 hrs\n";

std::string summary_line(const std::string& label, const std::string& value) {
  std::string s = " " + label;
  s.resize(39, ' ');
  return s + value + "\n";
}

TEST(TelProgram, TelescopingRunPrintsRegularAndJointCounts) {
  tqrtest::TempDir dir;
  // The joint fixture with a fourth, regular cell of 20 m on the large cell's -x side.
  auto recs = teltest::joint_recs();
  recs[0].s[6] = 4;
  recs.push_back({-20, 0, 20, 20, {0, 0, 1, 0, 0, 0, 0, 0}, 3});
  dir.write("case.tel", teltest::tel_text(recs));
  dir.write("case.tqcards", kRunCards);
  auto r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains_in_order(r.out, {summary_line("  Grid File:", "case.tel"),
                                        summary_line("  Total cells:", "13"),
                                        summary_line("  Active cells:", "4"),
                                        summary_line("  Telescoping:", "ON"),
                                        summary_line("  Regular cells:", "1"),
                                        summary_line("  Joint cells:", "3"), "END OF SIMULATION"}))
      << r.out;
}

TEST(TelProgram, IsolatedCellStopsTheRunAndIsInTheDiagnosticFile) {
  tqrtest::TempDir dir;
  dir.write("case.tel", teltest::tel_text({{5, 5, 10, 10, {0, 0, 0, 0, 0, 0, 0, 0}, 1}}));
  dir.write("case.tqcards", kRunCards);
  auto r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
  EXPECT_EQ(r.status, 1) << r.out;
  const std::vector<std::string> lines = {" ERROR: 1 isolated ocean cells identified\n",
                                          "   ID:1   X:5.00000   Y:5.00000\n",
                                          " ERROR: Correct isolated cells before continuing\n"};
  EXPECT_TRUE(contains_in_order(r.out, lines)) << r.out;
  EXPECT_TRUE(contains_in_order(tqrtest::read_file(dir.path() / "TQR_DIAG.txt"), lines));
  EXPECT_EQ(r.out.find("START OF SIMULATION"), std::string::npos);
}

}  // namespace
