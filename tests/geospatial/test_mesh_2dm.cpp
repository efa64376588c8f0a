// Polygonal mesh file: counts, node strings, dummy cells and connectivity; the polygonal cell
// geometry; the debug listings; malformed files.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "output/output.h"
#include "geo_test_util.h"
#include "mesh_test_util.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"

using namespace tqr;
using geotest::stop_text;
using meshtest::MeshTest;
using meshtest::neighbours;
using tqrtest::contains_in_order;
using V = std::vector<int>;

namespace {

std::vector<int> column(const Array2<int>& a, int j, int n) {
  std::vector<int> v;
  for (int k = 1; k <= n; ++k) v.push_back(a(k, j));
  return v;
}

// Node 1 at the centre of a half disc of n triangles: n active cells and two boundary faces.
std::string fan_mesh(int n) {
  std::string fan = "ND 1 0 0 1\n";
  for (int k = 0; k <= n; ++k)
    fan += "ND " + std::to_string(k + 2) + " " + meshtest::num(10 * std::cos(k * 3.14159265 / n)) + " " +
           meshtest::num(10 * std::sin(k * 3.14159265 / n)) + " 1\n";
  for (int k = 1; k <= n; ++k)
    fan += "E3T " + std::to_string(k) + " 1 " + std::to_string(k + 1) + " " + std::to_string(k + 2) + "\n";
  return fan;
}

TEST_F(MeshTest, TwoTrianglesWithANodeString) {
  build(meshtest::kTwoTriangles);
  const GEO_DEF& g = g_geo;
  EXPECT_EQ(g.igridtype, 2);
  EXPECT_EQ(g.nfacemax, 3);
  EXPECT_EQ(g.nncellmax, 8);
  EXPECT_EQ(g.nnodes, 4);
  EXPECT_EQ(g.ncellsfull, 4);
  ASSERT_EQ(g.ncells, 2);
  ASSERT_EQ(g.ncellsD, 6);
  EXPECT_EQ(g.ncellpoly, 2);
  ASSERT_EQ(g_bnd.nnodestr, 1);
  EXPECT_EQ(g_bnd.nodestr(1).nnode, 3);

  // The string's dummies (3: nodes 1-2, 4: nodes 2-3) come first, then the open faces of cell 2.
  EXPECT_EQ(neighbours(1), (V{3, 4, 2}));
  EXPECT_EQ(neighbours(2), (V{1, 5, 6}));
  EXPECT_EQ(column(g.cell2node, 3, 2), (V{1, 2}));
  EXPECT_EQ(column(g.cell2node, 4, 2), (V{2, 3}));
  EXPECT_EQ(column(g.cell2node, 5, 2), (V{3, 4}));
  EXPECT_EQ(column(g.cell2node, 6, 2), (V{4, 1}));
  for (int d = 3; d <= 6; ++d) EXPECT_EQ(g.ncface(d), 1) << d;
  EXPECT_EQ(column(g.cell2cell, 3, 3), (V{1, 1, 0}));  // a string dummy lists its cell twice
  EXPECT_EQ(column(g.cell2cell, 5, 3), (V{2, 0, 0}));
  EXPECT_EQ(column(g.nbrface, 1, 3), (V{1, 1, 1}));
  EXPECT_EQ(column(g.nbrface, 2, 3), (V{3, 1, 1}));
  EXPECT_EQ(g.nbrface(1, 4), 2);
  EXPECT_EQ(g.nbrface(1, 6), 3);
  EXPECT_EQ(column(g.node2cell, 1, g.nncell(1)), (V{1, 2, 3, 6}));
  EXPECT_EQ(column(g.node2cell, 3, g.nncell(3)), (V{1, 2, 4, 5}));
  EXPECT_EQ(column(g.node2cell, 4, g.nncell(4)), (V{2, 5, 6}));

  // Geometry of the elements.
  EXPECT_FLOAT_EQ(g.zb(1), -2.0f);
  EXPECT_FLOAT_EQ(g.zb(2), -8.0f / 3.0f);
  EXPECT_FLOAT_EQ(g.areap(1), 50.0f);
  EXPECT_FLOAT_EQ(g.areap(2), 50.0f);
  EXPECT_NEAR(g.x(1), 20.0f / 3.0f, 1e-4);
  EXPECT_NEAR(g.y(1), 10.0f / 3.0f, 1e-4);
  EXPECT_NEAR(g.x(2), 10.0f / 3.0f, 1e-4);
  EXPECT_NEAR(g.y(2), 20.0f / 3.0f, 1e-4);
  EXPECT_FLOAT_EQ(g.areaavg, 50.0f);
  // World centres: the nodes are in the projection, so every centre (dummies too) is itself.
  ASSERT_EQ(g.lon.ubound(), g.ncellsD);
  ASSERT_EQ(g.lat.ubound(), g.ncellsD);
  for (int i = 1; i <= g.ncellsD; ++i) {
    EXPECT_EQ(g.lon(i), g.x(i)) << i;
    EXPECT_EQ(g.lat(i), g.y(i)) << i;
  }
  EXPECT_FLOAT_EQ(g.areamin, 50.0f);
  EXPECT_FLOAT_EQ(g.areamax, 50.0f);

  // The shared face: length 10*sqrt(2), normal from cell 1 towards cell 2, linear factor 0.5.
  EXPECT_NEAR(g.ds(3, 1), 14.142136f, 1e-4);
  EXPECT_NEAR(g.fnx(3, 1), -std::sqrt(0.5f), 1e-6);
  EXPECT_NEAR(g.fny(3, 1), std::sqrt(0.5f), 1e-6);
  EXPECT_FLOAT_EQ(g_interp.fintp(3, 1), 0.5f);
  EXPECT_FLOAT_EQ(g_interp.fintp(1, 2), 0.5f);
  EXPECT_NEAR(g.dn(3, 1), 10.0f * std::sqrt(2.0f) / 3.0f, 1e-4);
  EXPECT_NEAR(g.dc(3, 1), g.dn(3, 1), 1e-4);
  // Boundary face of cell 1 towards its string dummy: the dummy is the centroid's mirror image.
  EXPECT_NEAR(g.x(3), 20.0f / 3.0f, 1e-4);
  EXPECT_NEAR(g.y(3), -10.0f / 3.0f, 1e-4);
  EXPECT_NEAR(g.dn(1, 1), 20.0f / 3.0f, 1e-4);
  EXPECT_NEAR(g.dc(1, 1), 20.0f / 3.0f, 1e-4);
  EXPECT_FLOAT_EQ(g.fny(1, 3), -g.fny(1, 1));
  EXPECT_FLOAT_EQ(g.rny(1, 3), -g.rny(1, 1));
  EXPECT_FLOAT_EQ(g.zb(3), g.zb(1));
  EXPECT_FLOAT_EQ(g.areap(6), g.areap(2));
  EXPECT_FLOAT_EQ(g_interp.fintp(1, 1), 0.5f);
  EXPECT_FLOAT_EQ(g_interp.fintp(1, 3), 0.5f);

  // Face ownership and the extended stencil (corner-only cells, in node and list order).
  EXPECT_EQ(g.nuface(1), 3);
  EXPECT_EQ(g.nuface(2), 2);
  EXPECT_EQ(column(g.kuface, 2, 2), (V{2, 3}));
  EXPECT_EQ(g.nstencilext, 12);
  EXPECT_EQ(column(g.cellext, 1, g.ncellext(1)), (V{6, 5}));
  EXPECT_EQ(column(g.cellext, 2, g.ncellext(2)), (V{3, 4}));
  EXPECT_EQ(column(g.cellext, 3, g.ncellext(3)), (V{2, 6}));
}

TEST_F(MeshTest, QuadrilateralsAndFaceIdentities) {
  // A quadrilateral beside a triangle: nfacemax 4 for every cell; no strings, so each of the
  // five boundary faces gets a dummy in order of cell and face.
  build("E3T 2 2 5 3\n"
        "E4Q 1 1 2 3 4 7\n"
        "ND 1 0 0 1\nND 2 10 0 2\nND 3 10 10 3\nND 4 0 10 4\nND 5 20 15 0\n");
  const GEO_DEF& g = g_geo;
  EXPECT_EQ(g.nfacemax, 4);
  EXPECT_EQ(g.ncells, 2);
  EXPECT_EQ(g.ncellsD, 2 + 5);
  EXPECT_EQ(neighbours(1), (V{3, 2, 4, 5}));
  EXPECT_EQ(neighbours(2), (V{6, 7, 1}));
  EXPECT_FLOAT_EQ(g.zb(1), -2.5f);
  EXPECT_FLOAT_EQ(g.zb(2), -5.0f / 3.0f);
  EXPECT_FLOAT_EQ(g.areap(1), 100.0f);
  EXPECT_FLOAT_EQ(g.areap(2), 50.0f);
  EXPECT_FLOAT_EQ(g.areamin, 50.0f);
  EXPECT_FLOAT_EQ(g.areamax, 100.0f);
  EXPECT_FLOAT_EQ(g.areaavg, 75.0f);
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) {
      SCOPED_TRACE("cell " + std::to_string(i) + " face " + std::to_string(k));
      EXPECT_NEAR(g.dsx(k, i) * g.fnx(k, i) + g.dsy(k, i) * g.fny(k, i), g.ds(k, i), 1e-4);
      EXPECT_NEAR(g.rnx(k, i) + g.rpx(k, i), g.rx(k, i), 1e-5);
      EXPECT_NEAR(g.rny(k, i) + g.rpy(k, i), g.ry(k, i), 1e-5);
      // Outward: the normal points from the centroid towards the face.
      EXPECT_GT(g.rx(k, i) * g.fnx(k, i) + g.ry(k, i) * g.fny(k, i), 0.0f);
      // Both sides of a face agree on its length and have opposite normals.
      const int nb = g.cell2cell(k, i), m = g.nbrface(k, i);
      EXPECT_FLOAT_EQ(g.ds(m, nb), g.ds(k, i));
      EXPECT_NEAR(g.fnx(m, nb), -g.fnx(k, i), 1e-6);
      EXPECT_NEAR(g_interp.fintp(k, i) + g_interp.fintp(m, nb), 1.0f, 1e-6);
    }
  // The skewed shared face (x = 10): the centre line is not normal to it, so dn < dc.
  EXPECT_LT(g.dn(2, 1), g.dc(2, 1));
  EXPECT_NEAR(g.dn(2, 1), 5.0f + 10.0f / 3.0f, 1e-4);
  EXPECT_NEAR(g.dc(2, 1), std::hypot(5.0f + 10.0f / 3.0f, 10.0f / 3.0f), 1e-4);
}

TEST_F(MeshTest, NodeStringLayouts) {
  struct Case {
    std::string name, strings;
    std::vector<std::vector<int>> nodes;  // the strings in file order
  };
  const std::vector<Case> cases = {
      {"negative third id ends the string", "NS 1 2 -3\n", {{1, 2, 3}}},
      {"ten ids then the eleventh alone",
       "NS 1 2 3 4 5 6 7 8 9 10\nNS -11\n",
       {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}},
      {"more than ten ids on a line", "NS 1 2 3 4 5 6 7 8 9 10 11 -12\n", {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}},
      {"lines of any length", "NS 1 2\nNS 3 4 5\nNS 6 7 8 9 10 11 -12\n", {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}},
      {"ids after the end id begin the next string", "NS 1 2 -3 7 8 -9\n", {{1, 2, 3}, {7, 8, 9}}},
      {"next string going on to the next line", "NS 1 -2 5 6\nNS 7 -8\n", {{1, 2}, {5, 6, 7, 8}}},
      {"shortest string, commas and a trailing name", "NS,4,-3 name\n", {{4, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    read(meshtest::strip_mesh(12, c.strings));
    const GEO_DEF& g = g_geo;
    ASSERT_EQ(g_bnd.nnodestr, static_cast<int>(c.nodes.size()));
    for (size_t k = 0; k < c.nodes.size(); ++k) {
      // The strings hold the program's node numbers; the file's ids translate back.
      const NODESTR_TYPE& s = g_bnd.nodestr(static_cast<int>(k) + 1);
      std::vector<int> ids;
      for (int n : s.inode) ids.push_back(NODE_ID(g_geo, n));
      EXPECT_EQ(ids, c.nodes[k]);
    }
    if (c.nodes.size() != 1) continue;
    const NODESTR_TYPE& s = g_bnd.nodestr(1);
    // One dummy per segment, numbered first; the bottom faces of the strip point to them.
    const int nseg = s.nnode - 1;
    EXPECT_EQ(g.ncellsD - g.ncells, nseg + (2 * 12 + 2 - nseg));
    for (int k = 1; k <= nseg; ++k) {
      const int d = g.ncells + k, a = NODE_ID(g_geo, s.inode(k)), b = NODE_ID(g_geo, s.inode(k + 1));
      const int cell = CELL_OF_ID(g_geo, 2 * std::min(a, b) - 1);  // the strip's lower triangle over that segment
      EXPECT_EQ(g.cell2cell(1, d), cell) << "dummy " << d;
      EXPECT_EQ(g.cell2cell(1, cell), d);
    }
  }
}

TEST_F(MeshTest, ListingsFollowTheOutputSwitches) {
  CardFile& cf = card_unit(77);
  cf.assign({"OUTPUT_NODE_TO_CELL ON", "CELL_TO_NODE_OUTPUT ON", "CELL_TO_CELL_OUTPUT ON",
             "GEO_CELLS_OUTPUT ON"});
  std::string name;
  while (cf.read_card_name(name)) {
    bool found = false;
    OUT_CARDS(name, found);
    EXPECT_TRUE(found) << name;
  }
  cf.close();
  build(meshtest::kTwoTriangles);
  const auto n2c = tqrtest::read_lines(dir.path() / "case_node2cell.txt");
  ASSERT_EQ(n2c.size(), 5u);
  EXPECT_EQ(n2c[0], "j,(node2cell(i,j),i=1,nncell(j))");
  EXPECT_EQ(n2c[1], "     1       1       2       3       6");  // the final version
  EXPECT_EQ(n2c[4], "     4       2       5       6");
  const auto c2n = tqrtest::read_lines(dir.path() / "case_cell2node.txt");
  ASSERT_EQ(c2n.size(), 7u);
  EXPECT_EQ(c2n[0], "i,(cell2node(j,i),j=1,ncface(i))");
  EXPECT_EQ(c2n[1], "           1           1           2           3");
  EXPECT_EQ(c2n[6], "           6           4           1");
  const auto c2c = tqrtest::read_lines(dir.path() / "case_cell2cell.txt");
  ASSERT_EQ(c2c.size(), 7u);
  EXPECT_EQ(c2c[0], "i,(cell2cell(j,i),j=1,ncface(i))");
  EXPECT_EQ(c2c[2], "           2           1           5           6");
  EXPECT_EQ(c2c[3], "           3           1");
  const auto geo = tqrtest::read_lines(dir.path() / "case_geo.txt");
  ASSERT_EQ(geo.size(), 1u + 2 * (3 + 3) + 4 * (3 + 1));
  EXPECT_EQ(geo[0], "           6           3");
  EXPECT_EQ(geo[1], "     i,       x,          y,        areap,   ncface");
  EXPECT_EQ(geo[2], "     1   0.6667E+01   0.3333E+01   0.5000E+02   3");
  EXPECT_EQ(geo[3].substr(0, 30), "         k, cell2cell,   fnx, ");
  EXPECT_EQ(geo[4].substr(0, 40), std::string(8, ' ') + " 1" + "       3" + "  " + "   0.00000" + "  -1.00000");
  EXPECT_EQ(geo[4].substr(40, 13), "   0.1000E+02");
}

TEST_F(MeshTest, ListingsAreNotWrittenByDefault) {
  build(meshtest::kTwoTriangles);
  for (const char* f : {"case_node2cell.txt", "case_cell2node.txt", "case_cell2cell.txt", "case_geo.txt"})
    EXPECT_FALSE(std::filesystem::exists(dir.path() / f)) << f;
}

TEST_F(MeshTest, ExtendedStencilHoldsEveryCornerCell) {
  std::string out = tqrtest::capture_stdout([&] { build(meshtest::ring_mesh()); });
  const GEO_DEF& g = g_geo;
  ASSERT_EQ(g.ncells, 21);
  EXPECT_EQ(g.nfacemax, 4);
  // The square's corners each bring four fan triangles: sixteen, all kept, in corner order (from
  // its lowest, then leftmost corner, node 3); the table grows from its least width of 12 to the
  // longest stencil. Fan triangles of corner c are the elements 5c - 3 .. 5c.
  const int q = g.full2cell(1);
  EXPECT_EQ(g.nstencilext, 16);
  ASSERT_EQ(g.ncellext(q), 16);
  for (int k = 0; k < 4; ++k) {
    const int c = (k + 2) % 4 + 1;
    V fan;
    for (int l = 1; l <= 4; ++l) fan.push_back(g.cell2full(g.cellext(4 * k + l, q)));
    std::sort(fan.begin(), fan.end());
    EXPECT_EQ(fan, (V{5 * c - 3, 5 * c - 2, 5 * c - 1, 5 * c})) << "corner " << c;
  }
  EXPECT_EQ(out.find("Reached limit for extended stencil"), std::string::npos) << out;
  for (int i = 1; i <= g.ncellsD; ++i) {
    if (i == q) continue;
    EXPECT_LT(g.ncellext(i), 12) << i;
  }
}

TEST_F(MeshTest, ConnectivityErrors) {
  struct Case {
    std::string name, text;
    std::vector<std::string> lines;
  };
  // Node 1 on the boundary shared by 31 triangles: with its two boundary faces it has 33.
  const std::string fan = fan_mesh(31);
  const std::vector<Case> cases = {
      {"string along the interior edge", meshtest::kTwoTriangles + "NS 3 -1\n",
       {"ERROR: Problem calculating backwards cell to cell connectivity", "  Cell: 1", "  Neighbor: 5",
        "  File: ", "mesh.2dm", "  Element 1 (line 3 of ", "mesh.2dm), nodes 1 2 3",
        "  Node-string segment from node 3 to node 1 (line 10 of "}},
      {"boundary node with 33 cells", fan,
       {"ERROR: Problem calculating node to cell connectivity",
        "  Node:                           1", "  Neighboring cells:              33",
        "  Maximum # of neighboring cells: 32", "  File: ", "mesh.2dm"}},
      {"string segment that is not an edge", meshtest::kTwoTriangles + "NS 2 -4\n",
       {"ERROR: Node string segment is not an element edge", "  Node string 2, segment 1", "  Nodes: 2 4", "  File: ",
        "  Node-string segment from node 2 to node 4 (line 10 of "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const std::string out = stop_text([&] { read(c.text); });
    EXPECT_TRUE(contains_in_order(out, c.lines)) << out;
  }
}

TEST_F(MeshTest, NodeToCellTableIsAsWideAsTheMeshNeeds) {
  // Fans of 7, 10 and 30 triangles: the centre node holds them and its two boundary faces.
  for (int n : {7, 10, 30}) {
    SCOPED_TRACE(n);
    SetUp();
    build(fan_mesh(n));
    const GEO_DEF& g = g_geo;
    EXPECT_EQ(g.nncellmax, n + 2);
    const int centre = NODE_OF_ID(g_geo, 1);
    ASSERT_EQ(g.nncell(centre), n + 2);
    EXPECT_EQ(g.node2cell.extent(1), n + 2);
    V cells = column(g.node2cell, centre, n + 2);
    for (int k = 1; k <= n; ++k) EXPECT_EQ(cells[static_cast<size_t>(k - 1)], k);
    EXPECT_GT(cells[static_cast<size_t>(n)], n);  // then the two dummy cells
    // Inverse-area weights over the active cells only, summing to 1; none on the dummies.
    double sum = 0.0;
    for (int k = 1; k <= n; ++k) sum += g_interp.wcellnode(k, centre);
    EXPECT_NEAR(sum, 1.0, 1e-6);
    EXPECT_EQ(g_interp.wcellnode(n + 1, centre), 0.0f);
    EXPECT_EQ(g_interp.wcellnode(n + 2, centre), 0.0f);
    // Every other node lies in at most four cells; the table never gets narrower than 8.
    SetUp();
    build(meshtest::kTwoTriangles);
    EXPECT_EQ(g_geo.nncellmax, 8);
  }
}

TEST_F(MeshTest, MalformedFilesStopNamingTheLine) {
  struct Case {
    std::string name, text, message;
  };
  const std::string nodes = "ND 1 0 0 1\nND 2 10 0 1\nND 3 10 10 1\nND 4 0 10 1\n";
  std::string longstring = "NS";
  for (int k = 1; k <= 1001; ++k) longstring += (k % 10 == 1 && k > 1 ? "\nNS " : " ") + std::to_string(1 + k % 2);
  const std::vector<Case> cases = {
      {"element id beyond the count", "E3T 1 1 2 3\nE3T 3 1 3 4\n" + nodes,
       "  Line 2: element id 3 is not between 1 and the number of elements (2)"},
      {"element id used twice", "E3T 1 1 2 3\nE3T 1 1 3 4\n" + nodes, "  Line 2: element id 1 is used twice"},
      {"corner node out of range", "E3T 1 1 2 5\n" + nodes,
       "  Line 1: node id 5 of element 1 is not a node of the mesh (1 to 4)"},
      {"node id out of range", "E3T 1 1 2 3\nND 0 0 0 1\nND 2 1 0 1\nND 3 1 1 1\n",
       "  Line 2: node id 0 is not between 1 and the number of nodes (3)"},
      {"malformed node line", "E3T 1 1 2 3\nND 1 0 0 1\nND 2 10 0 1\nND 3 10 ten 1\n",
       "  Line 4: ND line holds a value that is not a number of the expected kind"},
      {"short element line", "E4Q 1 1 2 3\n" + nodes, "  Line 1: E4Q line has fewer values than it needs"},
      {"string ending on no line", "E3T 1 1 2 3\n" + nodes + "NS 1 2\nNS 3 4 5 6 7 8 9 10 11 12\nNS 1 9\n",
       "  Line 8: the file ends inside a node string"},
      {"string id beyond the nodes", "E3T 1 1 2 3\n" + nodes + "NS 1 2 -7\n",
       "  Line 6: node string id 7 is not a node of the mesh (1 to 4)"},
      {"single id on the first line", "E3T 1 1 2 3\n" + nodes + "NS 1\n",
       "  Line 6: the file ends inside a node string"},
      {"second string left open", "E3T 1 1 2 3\n" + nodes + "NS 1 2 -3 3 1\n",
       "  Line 6: the file ends inside a node string"},
      {"empty id field", "E3T 1 1 2 3\n" + nodes + "NS 1,,-3\n", "  Line 6: node string line has an empty field"},
      {"string continued by another line", "E3T 1 1 2 3\n" + nodes + "NS 1 2 3 4 1 2 3 4 1 2\nND 5 0 0 0\n",
       "  Line 7: a node string continues on a line that is not an NS line"},
      {"file ends inside a string", "E3T 1 1 2 3\n" + nodes + "NS 1 2 3 4 1 2 3 4 1 2\n",
       "  Line 6: the file ends inside a node string"},
      {"string of more than 1000 nodes", "E3T 1 1 2 3\n" + nodes + longstring + "\n",
       "  Line 106: node string holds more than 1000 nodes"},
      {"string id not an integer", "E3T 1 1 2 3\n" + nodes + "NS 1 2.5 -3\n",
       "  Line 6: node string id is not an integer"},
      {"element types whose nodes are not read", "E3T 1 1 2 3\nE4R 2 1 2 3 4\n" + nodes,
       "  No E3T or E4Q element has the id 2"},
      {"six-node triangle", "E3T 1 1 2 3\nE6T 2 1 2 3 4 1 2\n" + nodes,
       "  Line 2: element card E6T is not read by this program"},
      {"line element", nodes + "E2L 1 1 2 1\n", "  Line 5: element card E2L is not read by this program"},
      {"empty depth field", "ND 1 0 0 1\nND 2 10,0,,\nND 3 0 10 1\nE3T 1 1 2 3\n",
       "  Line 2: ND line has an empty z field"},
      {"empty x field", "ND 1 0 0 1\nND 2,,0,1\nND 3 0 10 1\nE3T 1 1 2 3\n", "  Line 2: ND line has an empty x field"},
      {"depth of 1e30", "ND 1 0 0 1e30\nND 2 10 0 1\nND 3 0 10 1\nE3T 1 1 2 3\n",
       "  Line 1: water depth out of range: 1e+30"},
      {"depth just beyond the grid range", "ND 1 0 0 1\nND 2 10 0 100000.1\nND 3 0 10 1\nE3T 1 1 2 3\n",
       "  Line 2: water depth out of range: 100000.1 at node 2"},
      // Deeper than any sea: stopped at the node's line, naming the node.
      {"depth beyond any sea", "ND 1 0 0 1\nND 2 10 0 99999\nND 3 0 10 1\nE3T 1 1 2 3\n",
       "  Line 2: water depth out of range: 99999 at node 2 (depths must be at most 11500 m, heights at most 100000 m)"},
      {"depth just beyond the deepest sea", "ND 1 0 0 11500.5\nND 2 10 0 1\nND 3 0 10 1\nE3T 1 1 2 3\n",
       "  Line 1: water depth out of range: 11500.5 at node 1"},
      {"coordinate beyond single precision", "ND 1 0 -4e38 1\nND 2 10 0 1\nND 3 0 10 1\nE3T 1 1 2 3\n",
       "  Line 1: ND line: y -4e+38 exceeds the range of single precision"},
      {"element beyond single precision", "E3T 1 1 2 3\nND 1 0 0 1\nND 2 2e19 0 1\nND 3 0 10 1\n",
       "  Line 1: element 1 spans x 0 to 2e+19, y 0 to 10"},
      {"string id of the smallest integer", "E3T 1 1 2 3\n" + nodes + "NS 1 -2147483648\n",
       "  Line 6: node string id 2147483648 is not a node of the mesh (1 to 4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const std::string out = stop_text([&] { read(c.text); });
    EXPECT_TRUE(contains_in_order(out, {"ERROR: Problem reading 2dm file", "  File: ", "mesh.2dm", c.message}))
        << out;
  }
}

TEST_F(MeshTest, ValuesAtTheEdgesOfTheRangesAreRead) {
  read("E3T 1 1 2 3\nND 1 0 0 11500\nND 2 1e18 0 -100000\nND 3 0 10 1\n");
  EXPECT_FLOAT_EQ(g_geo.zbnode(1), -11500.0f);
  EXPECT_FLOAT_EQ(g_geo.zbnode(2), 1.0e5f);
  EXPECT_FLOAT_EQ(g_geo.xnode(2), 1.0e18f);
}

TEST_F(MeshTest, MissingFileAndDegenerateCells) {
  g_run.gridfile = dir.str() + "/none.2dm";
  std::string out = stop_text([] { READ_2DM(g_out.geooutsw); });
  EXPECT_TRUE(contains_in_order(out, {"ERROR: Could not open 2dm file:", dir.str() + "/none.2dm"})) << out;

  SetUp();
  out = stop_text([&] { build("E3T 1 1 2 3\nND 1 0 0 1\nND 2 5 5 1\nND 3 10 10 1\n"); });
  EXPECT_TRUE(contains_in_order(out, {"ERROR: Problem calculating polygonal cell geometry", "  Cell: 1",
                                      "  The corner nodes enclose no area"}))
      << out;
  SetUp();
  out = stop_text([&] { build("E4Q 1 1 2 3 4\nND 1 0 0 1\nND 2 5 0 1\nND 3 5 0 1\nND 4 0 5 1\n"); });
  EXPECT_TRUE(contains_in_order(out, {"  Cell: 1", "  Corner nodes 2 and 3 are at the same place"})) << out;
  // A node moved onto the line of the opposite side (a sliver, whose face geometry overflows in
  // the first step): stopped naming the element, its corner nodes and its area against its size.
  // Its twin, 5000 times thinner than long at the limit's other side, is built.
  SetUp();
  out = stop_text([&] {
    build("E3T 1 1 2 3\nE3T 2 1 3 4\nND 1 0 0 1\nND 2 100 0 1\nND 3 50 0.001 1\nND 4 50 80 1\n");
  });
  EXPECT_TRUE(contains_in_order(out, {"ERROR: Problem calculating polygonal cell geometry", "  Cell: 1",
                                      "  The corner nodes enclose almost no area (a sliver): 0.0",
                                      " m2 against a longest side of 100 m",
                                      "  An element's area must be at least 0.0001 times the square of its longest side",
                                      "  Element 1", "mesh.2dm", "nodes 1 2 3"}))
      << out;
  SetUp();
  build("E3T 1 1 2 3\nE3T 2 1 3 4\nND 1 0 0 1\nND 2 100 0 1\nND 3 50 0.02 1\nND 4 50 80 1\n");
  EXPECT_NEAR(g_geo.areap(CELL_OF_ID(g_geo, 1)), 1.0f, 1e-3f);
}

TEST_F(MeshTest, NodesOutOfOrder) {
  const std::string text = "E3T 1 1 2 3\nND 2 10 0 2\nND 1 0 0 1\nND 3 10 10 3\n";
  // A run that nobody watches prints the line and stops.
  std::string out = stop_text([&] { read(text); });
  EXPECT_TRUE(contains_in_order(out, {"           2           1\n", "ERROR: Problem reading 2dm file",
                                      "  Line 2: node id 2 stands where node 1 is expected"}))
      << out;

  // Interactive: each out-of-order line is shown and waits for <enter>; the nodes keep their ids.
  SetUp();
  g_diag.interactive = true;
  std::istringstream keys("\n\n");
  std::streambuf* old = std::cin.rdbuf(keys.rdbuf());
  out = tqrtest::capture_stdout([&] { read(text); });
  std::cin.rdbuf(old);
  g_diag.interactive = false;
  EXPECT_EQ(out, "           2           1\n           1           2\n");
  EXPECT_TRUE(keys.eof() || keys.peek() == EOF);
  EXPECT_FLOAT_EQ(g_geo.xnode(1), 0.0f);
  EXPECT_FLOAT_EQ(g_geo.xnode(2), 10.0f);
  EXPECT_FLOAT_EQ(g_geo.zbnode(2), -2.0f);
}

TEST_F(MeshTest, OtherLinesAreIgnored) {
  // Lower-case words, blank and material lines pass unread.
  read("MESH2D\n\ne3t 9 1 2 3\nMAT 1 sand\nE3T 1 1 2 3 1\n"
       "ND 1 0 0 1\nnd 7 0 0 0\nND 2 10 0 1\nND 3 0 10 1\n");
  EXPECT_EQ(g_geo.ncells, 1);
  EXPECT_EQ(g_geo.nnodes, 3);
  EXPECT_EQ(g_geo.ncellsD, 4);
}

}  // namespace
