// fort.14 triangle meshes: reading, writing, cutting to a rectangle, and damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geospatial/mesh_fort14.h"
#include "support/test_support.h"
#include "utilities/stop.h"

using namespace tqr;

namespace {

// Four nodes of a 10 m square and two elements sharing the diagonal 2-3, then a fifth node
// (5, 5) that no element uses.
const char* kMesh =
    "test mesh\n"
    "2 5\n"
    "11 0.0 0.0 -1.5\n"
    "12 10.0 0.0 -2.0\n"
    "13 0.0 10.0 -2.5\n"
    "14 10.0 10.0 -3.0\n"
    "15 5.0 5.0 -9.0\n"
    "1 3 1 2 3\n"
    "2 3 2 4 3\n"
    "88 1 trailing lines are not read\n";

// Google Test builds a new fixture for each test, so the directory, counts and arrays of one test
// never reach another.
struct Fort14 : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  // The reader has to set both counts for the checks to pass, because -1 matches no expected
  // count.
  int ne = -1, np = -1;
  Array1<float> x, y, z;
  Array2<int> nm;
  // Returns what the reader printed before it stopped. EXPECT_THROW catches the StopRequest inside
  // the lambda, so the text still comes back, and a read that does not stop is recorded as a
  // failure without ending the test.
  std::string read_stop(const std::string& text) {
    const std::string f = dir.write("bad.14", text);
    return tqrtest::capture_stdout([&] { EXPECT_THROW(READ_GRID14(f, ne, np, x, y, z, nm), StopRequest); });
  }
};

TEST_F(Fort14, ReadWriteRoundTrip) {
  READ_GRID14(dir.write("a.14", kMesh), ne, np, x, y, z, nm);
  ASSERT_EQ(ne, 2);
  ASSERT_EQ(np, 5);
  // Indices start at 1 and follow row order: x(2) belongs to the row with id 12, and elements name
  // nodes by that position, not by the ids 11 to 15.
  EXPECT_EQ(x(2), 10.0f);
  EXPECT_EQ(z(3), -2.5f);
  EXPECT_EQ(nm(2, 2), 4);

  x(1) = 1234567.123456789f;  // kept to 10 decimals of what single precision holds
  const std::string out = (dir.path() / "out.14").string();
  WRITE_GRID14(out, "written title", ne, np, x, y, z, nm);
  const std::vector<std::string> lines = tqrtest::read_lines(out);
  // Title, counts, five nodes and two elements make 9 lines; the trailing line of the source is
  // not carried over, and nodes are written with ids from 1.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "written title");
  EXPECT_EQ(lines[1], "     2     5");
  EXPECT_EQ(lines[3], "     2        10.0000000000         0.0000000000        -2.0000000000");
  EXPECT_EQ(lines[8], "     2   3      2      4      3");

  int ne2, np2;
  Array1<float> x2, y2, z2;
  Array2<int> nm2;
  READ_GRID14(out, ne2, np2, x2, y2, z2, nm2);
  EXPECT_EQ(ne2, ne);
  EXPECT_EQ(np2, np);
  for (int i = 1; i <= np; ++i) {
    EXPECT_EQ(x2(i), x(i));
    EXPECT_EQ(y2(i), y(i));
    EXPECT_EQ(z2(i), z(i));
  }
  for (int e = 1; e <= ne; ++e)
    for (int m = 1; m <= 3; ++m) EXPECT_EQ(nm2(m, e), nm(m, e));
}

TEST_F(Fort14, CutToRectangle) {
  READ_GRID14(dir.write("a.14", kMesh), ne, np, x, y, z, nm);
  int nes, nps;
  Array1<float> xs, ys, zs;
  Array2<int> nms;
  Array1<int> nodes;
  // Around node 4 only: the second element, whole, nodes 2, 3, 4 renumbered 1, 2, 3.
  TRISUBRECT(ne, np, x, y, z, nm, 9.0f, 11.0f, 9.0f, 11.0f, nes, nps, xs, ys, zs, nms, nodes);
  ASSERT_EQ(nes, 1);
  ASSERT_EQ(nps, 3);
  EXPECT_EQ(nodes(1), 2);
  EXPECT_EQ(nodes(2), 3);
  EXPECT_EQ(nodes(3), 4);
  // The old corners 2, 4, 3 become 1, 3, 2 through the inverse of `nodes`, so the corner order of
  // the element is kept.
  EXPECT_EQ(nms(1, 1), 1);
  EXPECT_EQ(nms(2, 1), 3);
  EXPECT_EQ(nms(3, 1), 2);
  EXPECT_EQ(zs(3), -3.0f);
  // Around node 2, whose edge the rectangle touches: both elements, the unused node 5 dropped
  // although it lies inside.
  TRISUBRECT(ne, np, x, y, z, nm, 5.0f, 10.0f, -1.0f, 6.0f, nes, nps, xs, ys, zs, nms, nodes);
  EXPECT_EQ(nes, 2);
  EXPECT_EQ(nps, 4);
  EXPECT_EQ(nodes(4), 4);
  // No node inside: an empty cut.
  TRISUBRECT(ne, np, x, y, z, nm, 50.0f, 60.0f, 50.0f, 60.0f, nes, nps, xs, ys, zs, nms, nodes);
  // The output arrays still hold the previous cut here, so the empty checks also show that old
  // contents do not survive.
  EXPECT_EQ(nes, 0);
  EXPECT_EQ(nps, 0);
  EXPECT_TRUE(xs.empty());
  EXPECT_TRUE(nms.empty());
}

TEST_F(Fort14, DamagedFilesStopNamingTheProblem) {
  const std::string missing = (dir.path() / "none.14").string();
  std::string out = tqrtest::capture_stdout(
      [&] { EXPECT_THROW(READ_GRID14(missing, ne, np, x, y, z, nm), StopRequest); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"ERROR: Could not find ADCIRC grid file:", "\n " + missing})) << out;

  std::string text = kMesh;
  // Both strings are 9 characters long, so only the id of the first element row changes.
  text.replace(text.find("1 3 1 2 3"), 9, "0 3 1 2 3");  // ids from 0
  out = read_stop(text);
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"Problem reading ADCIRC grid connectivity at", "\n   Element: ", " 1\n"}))
      << out;

  struct Case {
    std::string text, needle;
  };
  const std::vector<Case> cases = {
      {"t\n-2 5\n", "Line 2: the element and node counts must not be negative"},
      {"t\n1 2000000000\n1 0 0 0\n", "The file ends after line 3 before node 2 of 2000000000"},
      {"t\n1 3\n1 0 0 0\n2 1 0 0\n3 0 1 0\n1 3 1 2 4\n", "Line 6: element 1 names node 4, not a node number (1 to 3)"},
      {"t\n1 3\n1 0 0 0\n2 x 0 0\n", "Line 4: node 2 of 3: a value is not a number of the expected kind"},
      {"t\n", "The file ends after line 1 before the element and node counts"},
  };
  for (const Case& c : cases) {
    out = read_stop(c.text);
    EXPECT_NE(out.find("Problem reading ADCIRC grid file"), std::string::npos) << out;
    EXPECT_NE(out.find(c.needle), std::string::npos) << out;
    EXPECT_NE(out.find("bad.14"), std::string::npos) << out;
  }
}

}  // namespace
