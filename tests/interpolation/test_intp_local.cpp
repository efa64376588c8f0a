// Local weight formulas, the fallback taper and the one-dimensional helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "interpolation/intp_weights.h"
#include "support/test_support.h"
#include "utilities/stop.h"

using namespace tqr;

namespace {

// Checks point-interpolation weights against values that can be worked out by hand. Triangle,
// polygon and quadrilateral routines fill a caller's array with one weight per corner, and the
// tests look at the sum, at symmetric points and at the reproduction of known fields. Input that
// has no usable weights must end in a StopRequest with its diagnostic printed. The bilinear case
// takes two calls in order, as the mapping coefficients of the first feed the second. Tests share
// nothing but the fixture's guard member and can run in any order.
struct LocalWeights : ::testing::Test {
  tqrtest::StopGuard guard;
};

TEST_F(LocalWeights, TriangleCornerCentroidAndFarTranslation) {
  const float xt[3] = {0, 40, 10}, yt[3] = {0, 5, 30};
  float w[3];
  for (int k = 0; k < 3; ++k) {  // every corner takes all the weight
    INTERP_COEF_TRI(xt[k], yt[k], xt, yt, w);
    for (int m = 0; m < 3; ++m) EXPECT_NEAR(w[m], m == k ? 1.0f : 0.0f, 1e-6f) << k << m;
  }
  const float xc = (xt[0] + xt[1] + xt[2]) / 3, yc = (yt[0] + yt[1] + yt[2]) / 3;
  INTERP_COEF_TRI(xc, yc, xt, yt, w);
  for (float v : w) EXPECT_NEAR(v, 1.0f / 3.0f, 1e-6f);

  // The same triangle and point about 1e6 m from the origin: same weights (normalised frame).
  const float px = 17.5f, py = 11.25f;
  float w0[3], w1[3];
  INTERP_COEF_TRI(px, py, xt, yt, w0);
  // Floats are 0.0625 apart near 1e6 and 0.125 near 2e6, so these coordinates shift without
  // rounding and a change in the weights can come only from the routine.
  const float xf[3] = {xt[0] + 1.0e6f, xt[1] + 1.0e6f, xt[2] + 1.0e6f};
  const float yf[3] = {yt[0] + 2.0e6f, yt[1] + 2.0e6f, yt[2] + 2.0e6f};
  INTERP_COEF_TRI(px + 1.0e6f, py + 2.0e6f, xf, yf, w1);
  for (int m = 0; m < 3; ++m) EXPECT_NEAR(w1[m], w0[m], 1e-6f);
  // A linear field is reproduced.
  auto f = [](float x, float y) { return 3.0f + 0.5f * x - 0.25f * y; };
  EXPECT_NEAR(w0[0] * f(xt[0], yt[0]) + w0[1] * f(xt[1], yt[1]) + w0[2] * f(xt[2], yt[2]), f(px, py), 1e-4f);
}

TEST_F(LocalWeights, TriangleWeightsThatDoNotSumToOneStopWithTheListedLines) {
  // Corners on a line (the builders never pass one): no weights, the routine stops.
  const float xt[3] = {0.0f, 1.0f, 0.3f}, yt[3] = {0.0f, 1.0f, 0.3000001f};
  float w[3];
  std::string out;
  bool stopped = false;
  out = tqrtest::capture_stdout([&] {
    // The stop is caught inside the captured call so that the lambda returns normally and the
    // printed text reaches out; the flag carries the result past it.
    try {
      // Twice the triangle's area is only about 1e-7, so barycentric weights here are of order
      // 1e8, where floats are 8 apart and a sum of 1 is lost.
      INTERP_COEF_TRI(5.0f, -7.0f, xt, yt, w);
    } catch (const StopRequest&) {
      stopped = true;
    }
  });
  ASSERT_TRUE(stopped) << "weights " << w[0] << " " << w[1] << " " << w[2];
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"ERROR: Problem calculating interpolation coefficients", "\n w = ", "\n sum = w(1:3) = ",
            "\n xt(1:3) = ", "\n yt(1:3) = ", "\n xi = ", "\n yi = ", "\n d = "}))
      << out;
}

TEST_F(LocalWeights, PolygonAndQuadInverseDistance) {
  const float xv[5] = {0, 10, 12, 5, -2}, yv[5] = {0, 0, 8, 12, 7};
  float w[8];
  // The fill of 9 proves that the routine itself zeroes the three entries beyond the five
  // vertices.
  std::fill(w, w + 8, 9.0f);
  INTERP_COEF_POLY(4.0f, 5.0f, 8, 5, xv, yv, w);
  float s = 0;
  for (int k = 0; k < 5; ++k) {
    EXPECT_GT(w[k], 0.0f);
    s += w[k];
  }
  EXPECT_NEAR(s, 1.0f, 1e-5f);
  for (int k = 5; k < 8; ++k) EXPECT_EQ(w[k], 0.0f);
  INTERP_COEF_POLY(xv[2], yv[2], 8, 5, xv, yv, w);  // on a vertex: nearly all of it
  EXPECT_GT(w[2], 0.9999f);
  // Strictly below 1: the other vertices keep a tiny share even at zero distance.
  EXPECT_LT(w[2], 1.0f);

  const float xq[4] = {0, 2, 2, 0}, yq[4] = {0, 0, 2, 2};
  float wq[4];
  INTERP_COEF_QUAD(1.0f, 1.0f, xq, yq, wq);
  for (float v : wq) EXPECT_NEAR(v, 0.25f, 1e-6f);

  // A polygon without vertices has no weights: the routine stops.
  std::string out = tqrtest::capture_stdout(
      [&] { EXPECT_THROW(INTERP_COEF_POLY(1.0f, 1.0f, 8, 0, xv, yv, w), StopRequest); });
  EXPECT_NE(out.find("Problem calculating polygon interpolation coefficients"), std::string::npos);
}

TEST_F(LocalWeights, BilinearQuadMapping) {
  const float xq[4] = {0, 4, 5, 1}, yq[4] = {0, 1, 4, 3};  // a general quadrilateral
  float a[4], b[4], w[4];
  INTERP_QUAD_MAPPING(xq, yq, a, b);
  // Logical (0.25, 0.5) maps to this point; its weights come back.
  const float l = 0.25f, m = 0.5f;
  // Gives the point (1.5, 1.75). Corner weights are (1-l)(1-m), l(1-m), lm and (1-l)m, so the
  // first is 0.75 * 0.5 = 0.375.
  const float xp = a[0] + a[1] * l + a[2] * m + a[3] * l * m, yp = b[0] + b[1] * l + b[2] * m + b[3] * l * m;
  INTERP_QUAD_BILINEAR_COEF(a, b, xp, yp, w);
  EXPECT_NEAR(w[0], 0.375f, 1e-5f);
  EXPECT_NEAR(w[1], 0.125f, 1e-5f);
  EXPECT_NEAR(w[2], 0.125f, 1e-5f);
  EXPECT_NEAR(w[3], 0.375f, 1e-5f);
  INTERP_QUAD_BILINEAR_COEF(a, b, 20.0f, 20.0f, w);  // outside: all zero
  for (float v : w) EXPECT_EQ(v, 0.0f);
  // A rectangle (parallelogram) uses the linear solution.
  const float xr[4] = {0, 4, 4, 0}, yr[4] = {0, 0, 2, 2};
  INTERP_QUAD_MAPPING(xr, yr, a, b);
  INTERP_QUAD_BILINEAR_COEF(a, b, 1.0f, 1.5f, w);
  EXPECT_NEAR(w[0], 0.75f * 0.25f, 1e-6f);
  EXPECT_NEAR(w[1], 0.25f * 0.25f, 1e-6f);
  EXPECT_NEAR(w[2], 0.25f * 0.75f, 1e-6f);
  EXPECT_NEAR(w[3], 0.75f * 0.75f, 1e-6f);
}

TEST_F(LocalWeights, Taper) {
  const float D = 500.0f;
  EXPECT_FLOAT_EQ(XTRAPFUNC(0.0f, D), 1.0f);
  EXPECT_NEAR(XTRAPFUNC(D / 2, D), 0.5f, 1e-6f);
  EXPECT_NEAR(XTRAPFUNC(D, D), 0.0f, 1e-7f);
  EXPECT_NEAR(XTRAPFUNC(2 * D, D), 0.0f, 1e-7f);
  // A huge distance D switches the taper off in effect.
  EXPECT_NEAR(XTRAPFUNC(1.0e6f, 1.0e20f), 1.0f, 1e-6f);
}

TEST_F(LocalWeights, OneDimensionalHelpers) {
  const float x2[2] = {1, 3}, y2[2] = {10, 20};
  EXPECT_FLOAT_EQ(INTERP1DLIN(x2, y2, 2.0f), 15.0f);
  // Beyond either end the end value holds: 10 here, where extending the line would give 5.
  EXPECT_FLOAT_EQ(INTERP1DLIN(x2, y2, 0.0f), 10.0f);
  EXPECT_FLOAT_EQ(INTERP1DLIN(x2, y2, 5.0f), 20.0f);
  const float x3[3] = {0, 1, 3}, y3[3] = {0, 1, 9};  // y = x^2
  // A straight line from (1, 1) to (3, 9) would give 5 here, so 4 shows that all three points are
  // used.
  EXPECT_NEAR(INTERP1DQUAD(x3, y3, 2.0f), 4.0f, 1e-5f);
  EXPECT_FLOAT_EQ(INTERP1DQUAD(x3, y3, -1.0f), 0.0f);
  EXPECT_FLOAT_EQ(INTERP1DQUAD(x3, y3, 4.0f), 9.0f);

  Array1<float> x(5);
  for (int k = 1; k <= 5; ++k) x(k) = static_cast<float>(k * k);  // 1 4 9 16 25
  // start is the index passed in as the search's first guess; i, w1 and w2 are expected on return.
  // For xp = 10 the interval is 9 to 16, so i = 3 and w2 = (10 - 9) / 7. Above the last point i
  // stays at 4 with all the weight on w2, which keeps i + 1 within the table.
  struct Case {
    float xp;
    int start, i;
    float w1, w2;
  };
  const Case cases[] = {{0.5f, 2, 1, 1, 0},  {30.0f, 1, 4, 0, 1},   {10.0f, 1, 3, 6.0f / 7, 1.0f / 7},
                        {5.0f, 4, 2, 0.8f, 0.2f}, {9.0f, 3, 3, 1, 0}, {20.5f, 4, 4, 0.5f, 0.5f}};
  for (const Case& c : cases) {
    int i = c.start;
    float w1 = -1, w2 = -1;
    INTERP_LINEAR_FIT(5, x, c.xp, i, w1, w2);
    EXPECT_EQ(i, c.i) << c.xp;
    EXPECT_NEAR(w1, c.w1, 1e-6f) << c.xp;
    EXPECT_NEAR(w2, c.w2, 1e-6f) << c.xp;
  }
}

}  // namespace
