// Cell-node interpolation of polygonal grids: the weight builders and the appliers in both
// directions, with the wet-only mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geospatial/mesh_families.h"
#include "geospatial/mesh_test_util.h"
#include "interpolation/interpolation.h"
#include "support/test_support.h"
#include "utilities/stop.h"

using namespace tqr;
using meshtest::MeshTest;

namespace {

// One node with the cells `cells` (1-based ids; ids above ncells are dummy cells) around it.
struct OneNode {
  Array1<int> nncell = Array1<int>(1, 0);
  Array2<int> node2cell = Array2<int>(8, 1, 0);
  Array2<float> w = Array2<float>(8, 1, -1.0f);
  explicit OneNode(const std::vector<int>& cells) {
    nncell(1) = static_cast<int>(cells.size());
    for (size_t c = 0; c < cells.size(); ++c) node2cell(static_cast<long>(c) + 1, 1) = cells[c];
  }
};

TEST(CellToNodeWeights, InverseAreaFavoursSmallCellsAndSkipsDummies) {
  Array1<float> areap(4);
  areap(1) = 1.0f, areap(2) = 3.0f, areap(3) = 2.0f, areap(4) = 5.0f;
  OneNode n({1, 2, 4});  // cell 4 is a dummy (ncells = 3)
  INTERP_COEF_CELL2NODE_INVAREA(1, n.nncell, 8, n.node2cell, 3, 4, areap, n.w);
  EXPECT_FLOAT_EQ(n.w(1, 1), 0.75f);
  EXPECT_FLOAT_EQ(n.w(2, 1), 0.25f);
  for (int c = 3; c <= 8; ++c) EXPECT_EQ(n.w(c, 1), 0.0f) << c;

  OneNode single({3, 4});
  INTERP_COEF_CELL2NODE_INVAREA(1, single.nncell, 8, single.node2cell, 3, 4, areap, single.w);
  EXPECT_FLOAT_EQ(single.w(1, 1), 1.0f);
  EXPECT_EQ(single.w(2, 1), 0.0f);

  // A node that no element uses keeps zero weights (no division by a zero sum).
  OneNode unused({});
  INTERP_COEF_CELL2NODE_INVAREA(1, unused.nncell, 8, unused.node2cell, 3, 4, areap, unused.w);
  for (int c = 1; c <= 8; ++c) EXPECT_EQ(unused.w(c, 1), 0.0f);
}

TEST(CellToNodeWeights, BuildersNotUsedByTheModel) {
  // Node at the origin; cell centres at distances 1 and 2 (and a dummy).
  Array1<float> xn(1, 0.0f), yn(1, 0.0f);
  Array1<float> x(3), y(3);
  x(1) = -1.0f, y(1) = 0.0f, x(2) = 0.0f, y(2) = 2.0f, x(3) = 9.0f, y(3) = 9.0f;
  OneNode n({1, 2, 3});
  INTERP_COEF_CELL2NODE_INVDIST(1, n.nncell, 8, n.node2cell, xn, yn, 2, 3, x, y, 1.0f, n.w);
  EXPECT_FLOAT_EQ(n.w(1, 1), 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(n.w(2, 1), 1.0f / 3.0f);
  EXPECT_EQ(n.w(3, 1), 0.0f);
  INTERP_COEF_CELL2NODE_INVDIST(1, n.nncell, 8, n.node2cell, xn, yn, 2, 3, x, y, 2.0f, n.w);
  EXPECT_FLOAT_EQ(n.w(1, 1), 0.8f);

  // Least squares as built (Ixy in both products): offsets node - centre (1,0), (0,1), (-1,-2)
  // give Rx 0, Ry -1, Ixx 2, Iyy 5, Ixy 2, multipliers -1/3 and 1/3, weights 1/4, 1/2, 1/4.
  Array1<float> x3(3), y3(3);
  x3(1) = -1.0f, y3(1) = 0.0f, x3(2) = 0.0f, y3(2) = -1.0f, x3(3) = 1.0f, y3(3) = 2.0f;
  OneNode l({1, 2, 3});
  INTERP_COEF_CELL2NODE_LSTSQRS(1, l.nncell, 8, l.node2cell, xn, yn, 3, 3, x3, y3, l.w);
  EXPECT_NEAR(l.w(1, 1), 0.25f, 1e-6);
  EXPECT_NEAR(l.w(2, 1), 0.5f, 1e-6);
  EXPECT_NEAR(l.w(3, 1), 0.25f, 1e-6);
  // Cells in a line (det 0): equal weights.
  OneNode two({1, 2});
  INTERP_COEF_CELL2NODE_LSTSQRS(1, two.nncell, 8, two.node2cell, xn, yn, 3, 3, x3, y3, two.w);
  EXPECT_FLOAT_EQ(two.w(1, 1), 0.5f);
  EXPECT_FLOAT_EQ(two.w(2, 1), 0.5f);
}

struct CellToNode : MeshTest {
  // Two triangles of unequal area sharing the edge between nodes 1 and 3 (areas 50 and 100).
  void SetUp() override {
    MeshTest::SetUp();
    build("E3T 1 1 2 3\nE3T 2 1 3 4\n"
          "ND 1 0 0 1\nND 2 10 0 2\nND 3 10 10 3\nND 4 -10 10 4\n");
  }
};

TEST_F(CellToNode, InitBuildsInverseAreaWeights) {
  const GEO_DEF& g = g_geo;
  ASSERT_EQ(g.ncellpoly, 2);
  ASSERT_EQ(g_interp.wcellnode.extent(1), 8);
  ASSERT_EQ(g_interp.wcellnode.extent(2), 4);
  // Node 1: cells 1 and 2 (areas 50, 100), then dummies.
  EXPECT_EQ(g.node2cell(1, 1), 1);
  EXPECT_EQ(g.node2cell(2, 1), 2);
  EXPECT_FLOAT_EQ(g_interp.wcellnode(1, 1), 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(g_interp.wcellnode(2, 1), 1.0f / 3.0f);
  for (int c = 3; c <= 8; ++c) EXPECT_EQ(g_interp.wcellnode(c, 1), 0.0f);
  EXPECT_FLOAT_EQ(g_interp.wcellnode(1, 2), 1.0f);  // node 2: cell 1 only
}

TEST_F(CellToNode, CellsToNodesInBothModes) {
  Array1<float> cell(g_geo.ncellsD, 0.0f);
  cell(1) = 10.0f, cell(2) = 40.0f;
  for (int d = 3; d <= g_geo.ncellsD; ++d) cell(d) = 1000.0f;  // dummies never count
  Array1<float> node(4, 0.0f);
  INTERP_SCAL_CELL2NODE(cell, node, 1, &g_flow.iwet);
  EXPECT_FLOAT_EQ(node(1), 20.0f);
  EXPECT_FLOAT_EQ(node(2), 10.0f);
  EXPECT_FLOAT_EQ(node(4), 40.0f);

  // Wet-only: the dry cell drops out; a node whose cells are all dry gets the fill value;
  // mode 1 still takes every active cell.
  g_flow.iwet(2) = 0;
  INTERP_SCAL_CELL2NODE(cell, node, 0, &g_flow.iwet);
  EXPECT_FLOAT_EQ(node(1), 10.0f);
  EXPECT_FLOAT_EQ(node(2), 10.0f);
  EXPECT_FLOAT_EQ(node(4), -999.0f);
  INTERP_SCAL_CELL2NODE(cell, node, 1, &g_flow.iwet);
  EXPECT_FLOAT_EQ(node(4), 40.0f);
  EXPECT_FLOAT_EQ(node(1), 20.0f);

  Array1<float> v(g_geo.ncellsD, 0.0f);
  v(1) = -1.0f, v(2) = -4.0f;
  Array2<float> vec(2, 4, 0.0f);
  INTERP_VEC_CELL2NODE(cell, v, vec, 2, &g_flow.iwet);
  EXPECT_FLOAT_EQ(vec(1, 1), 10.0f);
  EXPECT_FLOAT_EQ(vec(2, 1), -1.0f);
  EXPECT_FLOAT_EQ(vec(1, 4), -999.0f);
  EXPECT_FLOAT_EQ(vec(2, 4), -999.0f);
  INTERP_VEC_CELL2NODE(cell, v, vec, 1, &g_flow.iwet);
  EXPECT_FLOAT_EQ(vec(2, 1), -2.0f);
}

// The caller's cell flags select the cells of the wet-only mode; mode 1 takes every active cell
// and reads no flags.
TEST_F(CellToNode, CallersCellsSelectTheWetOnlyMeans) {
  Array1<float> cell(g_geo.ncellsD, 0.0f);
  cell(1) = 10.0f, cell(2) = 40.0f;
  Array1<float> node(4, 0.0f);
  Array1<int> second(g_geo.ncellsD, 0), none(g_geo.ncellsD, 0);
  second(2) = 1;  // cell 1 wet by its flag, left out by the caller's set
  INTERP_SCAL_CELL2NODE(cell, node, 0, &second);
  EXPECT_FLOAT_EQ(node(1), 40.0f);
  EXPECT_FLOAT_EQ(node(2), -999.0f);
  EXPECT_FLOAT_EQ(node(4), 40.0f);
  INTERP_SCAL_CELL2NODE(cell, node, 0, &none);
  for (int j = 1; j <= 4; ++j) EXPECT_FLOAT_EQ(node(j), -999.0f) << j;
  INTERP_SCAL_CELL2NODE(cell, node, 1, &none);
  EXPECT_FLOAT_EQ(node(1), 20.0f);
  INTERP_SCAL_CELL2NODE(cell, node, 1, nullptr);
  EXPECT_FLOAT_EQ(node(1), 20.0f);
  Array2<float> vec(2, 4, 0.0f);
  INTERP_VEC_CELL2NODE(cell, cell, vec, 0, &second);
  EXPECT_FLOAT_EQ(vec(1, 1), 40.0f);
  EXPECT_FLOAT_EQ(vec(2, 2), -999.0f);
  INTERP_SCAL_CELL2NODE(cell, node, 0, &g_flow.iwet);
  EXPECT_FLOAT_EQ(node(1), 20.0f);  // the wet flags: both cells
  // The wet-only mode without flags for every active cell is the caller's fault: a stop.
  const Array1<int> short_flags(1, 1);
  for (const Array1<int>* flags : {static_cast<const Array1<int>*>(nullptr), &short_flags})
    EXPECT_THROW(tqrtest::capture_stdout([&] { INTERP_SCAL_CELL2NODE(cell, node, 0, flags); }), StopRequest);
}

TEST_F(CellToNode, NodesToCellsAndFaces) {
  Array1<float> node(4);
  node(1) = 1.0f, node(2) = 2.0f, node(3) = 6.0f, node(4) = 9.0f;
  Array1<float> cell(g_geo.ncellsD, -5.0f);
  INTERP_SCAL_NODE2CELL(node, cell);
  EXPECT_FLOAT_EQ(cell(1), 3.0f);  // plain mean of 1, 2, 6 whatever the triangle's shape
  EXPECT_FLOAT_EQ(cell(2), 16.0f / 3.0f);
  for (int d = 3; d <= g_geo.ncellsD; ++d) EXPECT_EQ(cell(d), -5.0f);  // dummies untouched

  Array2<float> vec(2, 4);
  for (int j = 1; j <= 4; ++j) vec(1, j) = node(j), vec(2, j) = -node(j);
  Array1<float> u(g_geo.ncellsD, 0.0f), v(g_geo.ncellsD, 0.0f);
  INTERP_VEC_NODE2CELL(vec, u, v);
  EXPECT_FLOAT_EQ(u(1), 3.0f);
  EXPECT_FLOAT_EQ(v(2), -16.0f / 3.0f);

  Array2<float> face(g_geo.nfacemax, g_geo.ncellsD, 0.0f);
  INTERP_SCAL_NODE2FACE(node, face);
  EXPECT_FLOAT_EQ(face(1, 1), 1.5f);  // nodes 1-2
  EXPECT_FLOAT_EQ(face(3, 1), 3.5f);  // nodes 3-1
  EXPECT_FLOAT_EQ(face(2, 2), 7.5f);  // nodes 3-4
}

TEST_F(CellToNode, RoundTripSmoothsRatherThanRestores) {
  Array1<float> cell(g_geo.ncellsD, 0.0f);
  cell(1) = 10.0f, cell(2) = 40.0f;
  Array1<float> node(4), back(g_geo.ncellsD, 0.0f);
  INTERP_SCAL_CELL2NODE(cell, node, 1, &g_flow.iwet);
  INTERP_SCAL_NODE2CELL(node, back);
  EXPECT_FLOAT_EQ(back(1), (20.0f + 10.0f + 20.0f) / 3.0f);
  EXPECT_FLOAT_EQ(back(2), (20.0f + 20.0f + 40.0f) / 3.0f);
}

// Nodes in 9 to 12 cells, as a mesh generator makes them (Delaunay triangles with the far edges
// around two interior nodes cut): every cell around such a node counts in its mean, the ninth to
// twelfth as much as the first eight. Each such cell holds 100 and all others 1, so a mean cut
// at eight cells would give 1 or far less than the inverse-area mean of all of them.
TEST_F(CellToNode, NodesInNineToTwelveCellsTakeEveryCell) {
  meshgen::Options o;
  o.lx = o.ly = 1000.0;
  o.spacing = 100.0;
  o.seed = 5;
  meshgen::Mesh m = meshgen::generate(meshgen::Family::kDelaunay, o);
  std::vector<int> count = meshgen::cells_per_node(m);
  // Two interior nodes of at least six triangles, crowded to 12 and 9 cells.
  std::vector<int> crowded;
  for (size_t p = 0; p < m.nodes.size() && crowded.size() < 2; ++p) {
    const meshgen::Node& q = m.nodes[p];
    if (q.x > 200.0 && q.x < 800.0 && q.y > 200.0 && q.y < 800.0 && count[p] >= 6) {
      const int id = static_cast<int>(p) + 1;
      meshgen::crowd_node(m, id, crowded.empty() ? 12 - count[p] : 9 - count[p]);
      crowded.push_back(id);
      count = meshgen::cells_per_node(m);
    }
  }
  ASSERT_EQ(crowded.size(), 2u);
  EXPECT_EQ(count[static_cast<size_t>(crowded[0] - 1)], 12);
  EXPECT_EQ(count[static_cast<size_t>(crowded[1] - 1)], 9);
  SetUp();
  build(meshgen::to_2dm(m));
  const GEO_DEF& g = g_geo;
  ASSERT_GE(g.nncellmax, 12);
  for (int id : crowded) {
    SCOPED_TRACE("node " + std::to_string(id));
    const int node = NODE_OF_ID(g_geo, id);  // the program's number of the file's node
    ASSERT_EQ(g.nncell(node), count[static_cast<size_t>(id - 1)]);
    Array1<float> cell(g.ncellsD, 1.0f), out(g.nnodes, 0.0f);
    double a = 0.0, b = 0.0;
    for (int c = 1; c <= g.nncell(node); ++c) {
      const int i = g.node2cell(c, node);
      ASSERT_LE(i, g.ncells);
      if (c > 8) cell(i) = 100.0f;
      const double v = c > 8 ? 100.0 : 1.0;
      a += v / g.areap(i);
      b += 1.0 / g.areap(i);
    }
    for (int mode : {1, 0}) {
      INTERP_SCAL_CELL2NODE(cell, out, mode, &g_flow.iwet);
      EXPECT_NEAR(out(node), a / b, 1e-4 * a / b) << "mode " << mode;
    }
    // The ninth to twelfth cells carry their share: the mean lies well above the first eight
    // cells' 1 (capped at eight cells it would be 1).
    EXPECT_GT(out(node), 2.0f);
    EXPECT_LT(out(node), 100.0f);
  }
}

}  // namespace
