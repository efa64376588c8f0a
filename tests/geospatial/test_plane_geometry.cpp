// Plane geometry primitives: areas, point-in-shape tests, vertex ordering, line intersection
// and the geometry of one polygonal cell.
#include "geospatial/plane_geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace tqr;

namespace {

TEST(PlaneGeometry, PointInTriangle) {
  const float xt[3] = {0, 4, 0}, yt[3] = {0, 0, 3};
  EXPECT_FLOAT_EQ(TRIANGLE_AREA(xt, yt), 6.0f);
  struct Case {
    float x, y;
    bool inside;
    const char* what;
  };
  for (const Case& c : {Case{0, 0, true, "vertex"}, Case{0, 3, true, "vertex"}, Case{2, 0, true, "edge"},
                        Case{2, 1.5f, true, "slanted edge"}, Case{1, 1, true, "inside"},
                        Case{3, 3, false, "outside"}, Case{2, -0.0001f, true, "within the 1e-4 tolerance"},
                        Case{2, -0.01f, false, "beyond the tolerance"}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(INTRIANGLE(c.x, c.y, xt, yt), c.inside);
    EXPECT_EQ(INTRIANGLE(c.x, c.y, xt, yt, 6.0f), c.inside);
  }
  // Projected coordinates: the areas are formed after shifting, so metre offsets still count.
  const float xb[3] = {500000, 500004, 500000}, yb[3] = {4000000, 4000000, 4000003};
  EXPECT_TRUE(INTRIANGLE(500001, 4000001, xb, yb));
  EXPECT_FALSE(INTRIANGLE(500003, 4000002, xb, yb));
  // Zero-area triangles contain nothing, not even their own vertices.
  const float xz[3] = {0, 1, 2}, yz[3] = {0, 1, 2};
  EXPECT_FALSE(INTRIANGLE(1, 1, xz, yz));
  EXPECT_FALSE(INTRIANGLE(0, 0, xz, yz));
  EXPECT_FALSE(INTRIANGLE(1, 1, xt, yt, 0.0f));
}

TEST(PlaneGeometry, QuadAndPolygonAreasAndAreaTests) {
  const float xq[4] = {0, 2, 2, 0}, yq[4] = {0, 0, 1, 1};
  EXPECT_FLOAT_EQ(QUAD_AREA(xq, yq), 2.0f);
  EXPECT_TRUE(INQUAD(1.0f, 0.5f, xq, yq));
  EXPECT_TRUE(INQUAD(2.0f, 1.0f, xq, yq));
  EXPECT_FALSE(INQUAD(2.5f, 0.5f, xq, yq));
  const float xr[4] = {0, 0, 2, 2}, yr[4] = {0, 1, 1, 0};  // the other orientation
  EXPECT_FLOAT_EQ(POLY_AREA(4, 4, xq, yq), 2.0f);
  EXPECT_FLOAT_EQ(POLY_AREA(4, 4, xr, yr), 2.0f);
  EXPECT_TRUE(INPOLYOLD(1.0f, 0.5f, 4, 4, xq, yq));
  EXPECT_FALSE(INPOLYOLD(3.0f, 0.5f, 4, 4, xr, yr));
  const float xh[6] = {0, 2, 3, 2, 0, -1}, yh[6] = {0, 0, 1, 2, 2, 1};  // hexagon
  EXPECT_FLOAT_EQ(POLY_AREA(8, 6, xh, yh), 6.0f);
}

TEST(PlaneGeometry, PointInPolygonIsHalfOpenAndIgnoresVertexOrder) {
  const std::vector<std::array<float, 8>> orders = {
      {0, 1, 1, 0, /*y*/ 0, 0, 1, 1},  // counter-clockwise
      {0, 0, 1, 1, /*y*/ 0, 1, 1, 0},  // clockwise
      {0, 1, 1, 0, /*y*/ 0, 1, 0, 1},  // crossing order
  };
  struct Case {
    float x, y;
    bool inside;
    const char* what;
  };
  const std::vector<Case> cases = {{0.5f, 0.5f, true, "centre"},       {0.5f, 0.0f, true, "lower edge"},
                                   {0.5f, 1.0f, false, "upper edge"},  {0.0f, 0.5f, true, "left edge"},
                                   {1.0f, 0.5f, false, "right edge"},  {2.0f, 0.5f, false, "right of it"},
                                   {-0.5f, 0.5f, false, "left of it"}, {0.5f, -0.1f, false, "below"}};
  for (const auto& o : orders) {
    float xv[4] = {o[0], o[1], o[2], o[3]}, yv[4] = {o[4], o[5], o[6], o[7]};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(INPOLY(c.x, c.y, 4, 4, xv, yv), c.inside);
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(xv[i], o[i]);  // the caller's vertices are not reordered
  }
}

TEST(PlaneGeometry, PolySortRunsClockwiseFromMinusY) {
  float xv[4] = {1, 1, 0, 0}, yv[4] = {0, 1, 1, 0};
  POLY_SORT(4, 4, xv, yv);
  EXPECT_EQ(std::vector<float>(xv, xv + 4), (std::vector<float>{0, 0, 1, 1}));
  EXPECT_EQ(std::vector<float>(yv, yv + 4), (std::vector<float>{0, 1, 1, 0}));
}

TEST(PlaneGeometry, LineIntersection) {
  float xi = -1, yi = -1;
  int flag = 9;
  LINE_LINE_INTERCEPT(0, 0, 2, 2, 0, 2, 2, 0, xi, yi, flag);
  EXPECT_FLOAT_EQ(xi, 1.0f);
  EXPECT_FLOAT_EQ(yi, 1.0f);
  EXPECT_EQ(flag, 0);
  LINE_LINE_INTERCEPT(0, 0, 1, 1, 0, 1, 1, 2, xi, yi, flag);  // parallel
  EXPECT_EQ(flag, -1);
  EXPECT_EQ(xi, 0.0f);
  EXPECT_EQ(yi, 0.0f);
  LINE_LINE_INTERCEPT(0, 0, 1, 1, 1, 1, 2, 0, xi, yi, flag);  // meeting at an end point
  EXPECT_FLOAT_EQ(xi, 1.0f);
  EXPECT_FLOAT_EQ(yi, 1.0f);
  EXPECT_EQ(flag, 1);
  LINE_LINE_INTERCEPT(0, 0, 1, 1, 3, 0, 2, 1, xi, yi, flag);  // lines cross beyond the segments
  EXPECT_FLOAT_EQ(xi, 1.5f);
  EXPECT_FLOAT_EQ(yi, 1.5f);
  EXPECT_EQ(flag, 1);
}

struct Cell {
  float area = 0, xc = 0, yc = 0;
  std::array<float, 6> nx{}, ny{}, len{}, dsx{}, dsy{}, rx{}, ry{}, rnx{}, rny{}, rpx{}, rpy{};
};
Cell polyvar(int n, const float* xv, const float* yv) {
  Cell c;
  POLYVAR(6, n, xv, yv, c.area, c.xc, c.yc, c.nx.data(), c.ny.data(), c.len.data(), c.dsx.data(),
          c.dsy.data(), c.rx.data(), c.ry.data(), c.rnx.data(), c.rny.data(), c.rpx.data(), c.rpy.data());
  return c;
}

TEST(PlaneGeometry, PolyvarOfTheUnitSquareInBothOrientations) {
  struct Square {
    std::array<float, 4> x, y;
    std::array<float, 4> nx, ny;  // expected outward normal of each edge
  };
  const float o = 500000.0f, p = 4000000.0f;
  for (const Square& s : {Square{{0, 1, 1, 0}, {0, 0, 1, 1}, {0, 1, 0, -1}, {-1, 0, 1, 0}},
                          Square{{0, 0, 1, 1}, {0, 1, 1, 0}, {-1, 0, 1, 0}, {0, 1, 0, -1}},
                          Square{{o, o, o + 1, o + 1}, {p, p + 1, p + 1, p}, {-1, 0, 1, 0}, {0, 1, 0, -1}}}) {
    const Cell c = polyvar(4, s.x.data(), s.y.data());
    EXPECT_FLOAT_EQ(c.area, 1.0f);
    EXPECT_FLOAT_EQ(c.xc, s.x[0] + 0.5f);
    EXPECT_FLOAT_EQ(c.yc, s.y[0] + 0.5f);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE("edge " + std::to_string(i));
      EXPECT_FLOAT_EQ(c.nx[i], s.nx[i]);
      EXPECT_FLOAT_EQ(c.ny[i], s.ny[i]);
      EXPECT_FLOAT_EQ(c.len[i], 1.0f);
      EXPECT_FLOAT_EQ(c.dsx[i], s.nx[i]);
      EXPECT_FLOAT_EQ(c.dsy[i], s.ny[i]);
      EXPECT_NEAR(c.rpx[i], 0.0f, 1e-6);
      EXPECT_NEAR(c.rpy[i], 0.0f, 1e-6);
      EXPECT_FLOAT_EQ(std::hypot(c.rnx[i], c.rny[i]), 0.5f);
      EXPECT_FLOAT_EQ(c.rnx[i], 0.5f * s.nx[i]);
    }
  }
}

TEST(PlaneGeometry, PolyvarCutsAnOutsideTangentialPointAtTheBoundary) {
  // A 10 x 1 parallelogram sheared by one unit and turned by 30 degrees: for its short edge 1
  // the point level with the edge midpoint on the centroid's tangent line lies outside.
  const double th = 30.0 * std::acos(-1.0) / 180.0;
  const double px[4] = {0, 10, 11, 1}, py[4] = {0, 0, 1, 1};
  float xv[4], yv[4];
  for (int i = 0; i < 4; ++i) {
    xv[i] = static_cast<float>(px[i] * std::cos(th) - py[i] * std::sin(th));
    yv[i] = static_cast<float>(px[i] * std::sin(th) + py[i] * std::cos(th));
  }
  const Cell c = polyvar(4, xv, yv);
  EXPECT_NEAR(c.area, 10.0f, 1e-4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("edge " + std::to_string(i));
    EXPECT_NEAR(c.rnx[i] + c.rpx[i], c.rx[i], 1e-5);  // the split still adds up
    EXPECT_NEAR(c.rny[i] + c.rpy[i], c.ry[i], 1e-5);
    EXPECT_GT(c.rx[i] * c.nx[i] + c.ry[i] * c.ny[i], 0.0f);  // normals point away from the centroid
  }
  // Edge 1's tangential point, now cut short, lies on edge 2 (from vertex 2 to vertex 3) ...
  const float qx = c.xc + c.rpx[1], qy = c.yc + c.rpy[1];
  const float ex = xv[3] - xv[2], ey = yv[3] - yv[2];
  EXPECT_NEAR((qx - xv[2]) * ey - (qy - yv[2]) * ex, 0.0f, 1e-3);
  EXPECT_GT(qx, std::min(xv[2], xv[3]));
  EXPECT_LT(qx, std::max(xv[2], xv[3]));
  // ... while the plain split would have put it well outside the cell.
  const float u = c.rx[1] * c.nx[1] + c.ry[1] * c.ny[1];
  const float tx = c.xc + c.rx[1] - u * c.nx[1], ty = c.yc + c.ry[1] - u * c.ny[1];
  EXPECT_FALSE(INPOLY(tx, ty, 4, 4, xv, yv));
  EXPECT_GT(std::hypot(tx - qx, ty - qy), 1.0f);
  // Edge 0 (a long edge) keeps the plain split: rp along the edge.
  EXPECT_NEAR(c.rpx[0] * c.nx[0] + c.rpy[0] * c.ny[0], 0.0f, 1e-4);
}

}  // namespace
