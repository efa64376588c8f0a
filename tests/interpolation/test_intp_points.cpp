// Weights to point lists (from a flow grid or a triangle mesh) and from a curvilinear
// meteorological grid.
#include <gtest/gtest.h>

#include <string>

#include "output/output.h"
#include "../geospatial/tel_test_util.h"
#include "intp_test_util.h"
#include "geospatial/geo.h"
#include "interpolation/intp_weights.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

using namespace tqr;

namespace {

Array1<float> arr(std::initializer_list<float> v) {
  Array1<float> a(static_cast<long>(v.size()));
  long k = 1;
  for (float x : v) a(k++) = x;
  return a;
}

struct PointWeights : intptest::WeightsTest {};

TEST_F(PointWeights, ParentGridToPoints) {
  g_geo = GEO_DEF{};
  GEO_DEFAULT();
  g_run.telfile = dir.write("case.tel", teltest::tel_text(teltest::uniform_recs(3, 3, 10.0f, 10.0f)));
  READ_TEL();
  GEO_INIT(geo_run());
  g_geo.xorigin = 100.0f;
  g_geo.yorigin = 200.0f;
  const FLOW_GRID_REF src = flow_grid_of_run();
  // Global points: a centre (cell 5 at local (15, 15)), between four centres, far outside.
  const Array1<float> xp = arr({115.0005f, 112.0f, 100.0f + 15.0f + 500.0f});
  const Array1<float> yp = arr({215.0f, 208.0f, 215.0f});
  INTPCOEF c;
  INTERP_COEF_TEL2PTS(src, 3, xp, yp, 1000.0f, c);
  EXPECT_EQ(c.intpidx(0, 1), 1);
  EXPECT_EQ(c.intpidx(1, 1), 5);
  EXPECT_EQ(c.intpidx(0, 2), 4);  // quad of cells 1, 2, 5, 4
  float s = 0;
  for (int m = 1; m <= 4; ++m) s += c.intpwgt(m, 2);
  EXPECT_NEAR(s, 1.0f, 1e-6f);
  EXPECT_NEAR(c.intpwgt(1, 2), 0.3f * 0.7f, 1e-5f);  // s = 0.7, t = 0.3
  EXPECT_EQ(c.intpidx(0, 3), 0);
  EXPECT_EQ(c.intpidx(1, 3), 6);
  EXPECT_NEAR(c.intpwgt(1, 3), XTRAPFUNC(490.0f, 1000.0f), 1e-5f);

  FLOW_GRID_REF empty = src;  // no active cells: code 0, source 0, weight 0
  empty.ncells = 0;
  INTERP_COEF_TEL2PTS(empty, 3, xp, yp, 1.0e6f, c);
  for (int p = 1; p <= 3; ++p) {
    EXPECT_EQ(c.intpidx(0, p), 0);
    EXPECT_EQ(c.intpidx(1, p), 0);
    EXPECT_NEAR(c.intpwgt(1, p), 0.0f, 1e-7f);
  }

  // Cells of a second grid shifted by (5, 5): its cell 1 centre (5, 5) lies at the source's
  // (10, 10), between four source centres.
  Array1<int> cells(1, 1);
  INTERP_COEF_TEL2TEL(src, 105.0f, 205.0f, 0.0f, g_geo.x, g_geo.y, 1000.0f, 1, cells, c);
  EXPECT_EQ(c.intpidx(0, 1), 4);
  for (int m = 1; m <= 4; ++m) EXPECT_NEAR(c.intpwgt(m, 1), 0.25f, 1e-6f);
}

TEST_F(PointWeights, TriangleMeshToPoints) {
  // Two triangles sharing the edge from node 2 to node 3 of the unit square scaled by 100.
  const Array1<float> xn = arr({0, 100, 0, 100}), yn = arr({0, 0, 100, 100});
  Array2<int> elem(3, 2);
  const int e[6] = {1, 2, 3, 2, 4, 3};
  for (int k = 0; k < 6; ++k) elem(k % 3 + 1, k / 3 + 1) = e[k];
  const Array1<float> xp = arr({50.0f, 75.0f, 100.0f + 3.0e5f, 0.0f}), yp = arr({50.0f, 75.0f, 100.0f + 4.0e5f, 0.0f});
  INTPCOEF c;
  INTERP_COEF_TRI2PTS(2, 4, xn, yn, elem, 4, xp, yp, 1.0e6f, c);
  EXPECT_EQ(c.intpidx.extent(1), 4);
  EXPECT_EQ(c.intpidx(0, 1), 3);  // on the shared edge: the first element
  EXPECT_EQ(c.intpidx(1, 1), 1);
  EXPECT_NEAR(c.intpwgt(2, 1), 0.5f, 1e-6f);
  EXPECT_NEAR(c.intpwgt(3, 1), 0.5f, 1e-6f);
  EXPECT_EQ(c.intpidx(0, 2), 3);  // in the second element
  EXPECT_EQ(c.intpidx(1, 2), 2);
  EXPECT_EQ(c.intpidx(0, 3), 0);  // 500 km out: nearest node, taper 0.5 for D = 1e6
  EXPECT_EQ(c.intpidx(1, 3), 4);
  EXPECT_NEAR(c.intpwgt(1, 3), 0.5f, 1e-5f);
  EXPECT_EQ(c.intpidx(1, 4), 1);  // on a corner: weight 1 there
  EXPECT_NEAR(c.intpwgt(1, 4), 1.0f, 1e-6f);
  INTERP_COEF_TRI2PTS(2, 4, xn, yn, elem, 4, xp, yp, 1.0e20f, c);
  EXPECT_NEAR(c.intpwgt(1, 3), 1.0f, 1e-6f);

  // To cells of a flow grid: rows of width 4, the fourth always 0.
  Array1<int> cells(1, 1);
  INTERP_COEF_TRI2TEL(2, 4, xn, yn, elem, 10.0f, 20.0f, 90.0f, arr({30.0f}), arr({-40.0f}), 1.0e6f, 1,
                      cells, c);  // the cell centre (30, -40) rotated by 90 degrees: (50, 50)
  EXPECT_EQ(c.intpidx.extent(1), 5);
  EXPECT_EQ(c.intpidx(0, 1), 3);
  EXPECT_EQ(c.intpidx(4, 1), 0);
  EXPECT_EQ(c.intpwgt(4, 1), 0.0f);
}

struct CurvWeights : PointWeights {
  // 3 x 3 nodes on a 10 m square lattice (2 x 2 cells), far from the origin.
  Array2<float> xw{3, 3}, yw{3, 3};
  void SetUp() override {
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) {
        xw(i, j) = 5.0e5f + 10.0f * (i - 1);
        yw(i, j) = 4.0e6f + 10.0f * (j - 1);
      }
  }
};

TEST_F(CurvWeights, CentreNodeEdgeAndOutside) {
  const Array1<float> xp = arr({5.0e5f + 5, 5.0e5f + 20, 5.0e5f + 10, 5.0e5f + 50});
  const Array1<float> yp = arr({4.0e6f + 5, 4.0e6f + 10, 4.0e6f + 5, 4.0e6f + 18});
  INTPCOEF c;
  const std::string out = tqrtest::capture_stdout([&] { INTERP_COEF_CURV2PTS(3, 3, xw, yw, 4, xp, yp, c); });
  EXPECT_EQ(c.intpidx(1, 1), 1);  // centre of cell (1, 1): 0.25 each
  EXPECT_EQ(c.intpidx(2, 1), 1);
  for (int m = 1; m <= 4; ++m) EXPECT_NEAR(c.intpwgt(m, 1), 0.25f, 1e-5f);
  EXPECT_EQ(c.intpidx(1, 2), 2);  // node (3, 2): corner (i+1, j) of cell (2, 1)
  EXPECT_EQ(c.intpidx(2, 2), 1);
  EXPECT_NEAR(c.intpwgt(4, 2), 1.0f, 1e-5f);
  EXPECT_EQ(c.intpidx(1, 3), 1);  // on the edge shared by cells (1, 1) and (2, 1): the first
  EXPECT_EQ(c.intpidx(1, 4), 2);  // outside: nearest node not on the last row or column
  EXPECT_EQ(c.intpidx(2, 4), 2);
  EXPECT_EQ(c.intpwgt(1, 4), 1.0f);
  EXPECT_EQ(c.intpwgt(4, 4), 0.0f);
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"WARNING: No wind grid cell found for:", "\n   Cell=", " 4, x=", "m, y=", "m\n",
            "  Using nearest neighbor"}))
      << out;
  EXPECT_EQ(out.find("No wind grid cell", out.find("No wind grid cell") + 1), std::string::npos);

  // Counting the points outside instead: no source for them, no warning, the others alike.
  INTPCOEF d;
  int outside = -1;
  const std::string quiet =
      tqrtest::capture_stdout([&] { INTERP_COEF_CURV2PTS(3, 3, xw, yw, 4, xp, yp, d, &outside); });
  EXPECT_EQ(quiet, "");
  EXPECT_EQ(outside, 1);
  EXPECT_EQ(d.intpidx(1, 4), 0);
  EXPECT_EQ(d.intpidx(2, 4), 0);
  for (int p = 1; p <= 3; ++p)
    for (int k = 1; k <= 2; ++k) EXPECT_EQ(d.intpidx(k, p), c.intpidx(k, p)) << p;
}

TEST_F(CurvWeights, AppliersLeaveOutMissingAndOutOfBoundsCorners) {
  INTPCOEF c;
  const Array1<float> xp = arr({5.0e5f + 5, 0.0f}), yp = arr({4.0e6f + 5, 0.0f});
  tqrtest::capture_stdout([&] { INTERP_COEF_CURV2PTS(3, 3, xw, yw, 1, xp, yp, c); });
  c.intpidx.resize_bounds(1, 2, 1, 2, 0);  // point 2 has no source: (0, 0)
  c.intpwgt.resize_bounds(1, 4, 1, 2, 0.0f);
  for (int m = 1; m <= 4; ++m) c.intpwgt(m, 1) = 0.25f;
  c.intpidx(1, 1) = c.intpidx(2, 1) = 1;
  Array2<float> u(3, 3, 4.0f), v(3, 3, 8.0f);
  u(1, 1) = 1.0f;
  u(2, 1) = -9999.0f;  // missing
  u(1, 2) = 100.0f;    // on the bound: left out
  Array1<float> ou(2, -1.0f), ov(2, -1.0f);
  INTERP_VEC_CURV2TEL(3, 3, 2, c, -9999.0f, -100.0f, 100.0f, 0.0f, u, ou, v, ov);
  EXPECT_NEAR(ou(1), (1.0f + 4.0f) / 2.0f, 1e-6f);  // corners (1,1) and (2,2) remain
  EXPECT_NEAR(ov(1), 8.0f, 1e-6f);
  EXPECT_EQ(ou(2), 0.0f);  // row (0, 0): fill
  // All corners invalid: wind gets 0, pressure -9999.
  Array2<float> bad(3, 3, -9999.0f);
  INTERP_CURV2PTS(3, 3, 2, c, -9999.0f, -100.0f, 100.0f, 0.0f, bad, ou, &bad, &ov);
  EXPECT_EQ(ou(1), 0.0f);
  INTERP_SCAL_CURV2TEL(3, 3, 2, c, -9999.0f, 100000.0f, 110000.0f, -9999.0f, u, ou);
  EXPECT_EQ(ou(1), -9999.0f);
  Array2<float> pr(3, 3, 101325.0f);
  INTERP_CURV2PTS(3, 3, 2, c, -9999.0f, 100000.0f, 110000.0f, -9999.0f, pr, ou);
  EXPECT_NEAR(ou(1), 101325.0f, 0.01f);
}

TEST_F(CurvWeights, CellListWithGrowingWindow) {
  // Flow cells in a local frame whose origin is the lattice's first node.
  const Array1<float> x = arr({5.0f, 15.0f, 5.0f, 60.0f}), y = arr({5.0f, 15.0f, 15.0f, 5.0f});
  Array1<int> cells(4);
  for (int k = 1; k <= 4; ++k) cells(k) = k;
  INTPCOEF c;
  const std::string out = tqrtest::capture_stdout(
      [&] { INTERP_COEF_CURV2TEL(3, 3, xw, yw, 5.0e5f, 4.0e6f, 0.0f, x, y, 4, cells, c); });
  EXPECT_EQ(c.intpidx(1, 2), 2);
  EXPECT_EQ(c.intpidx(2, 2), 2);
  EXPECT_EQ(c.intpidx(1, 3), 1);
  EXPECT_EQ(c.intpidx(2, 3), 2);
  EXPECT_EQ(c.intpidx(1, 4), 0);  // nowhere: row left as it was
  EXPECT_NE(out.find("  No wind grid cell found for TQR cell i,x,y = "), std::string::npos) << out;
}

}  // namespace
