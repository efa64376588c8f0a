// Series smoothing helpers: moving average, amplitude-direction smoothing and mean, box
// smoother on the renormalised convolution, principal axes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "schemes/series_helpers.h"

using namespace tqr;

namespace {

const float kPi = 3.14159265f;

void expect_series(const std::vector<float>& got, const std::vector<float>& want, float tol = 1e-6f) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "element " << i + 1;
}

TEST(SeriesHelpers, MovingAverage) {
  struct Case {
    int nit, nw;
    std::vector<float> x, want;
    int nw_after;
  };
  const std::vector<Case> cases = {
      {1, 3, {1, 2, 9, 4, 5}, {1, 4, 5, 6, 5}, 3},
      {1, 1, {1, 2, 9, 4, 5}, {1, 2, 9, 4, 5}, 1},
      // Even width 4 acts as 5: window shrinks symmetrically near the ends.
      {1, 4, {0, 0, 10, 0, 0, 0}, {0, 10.0f / 3, 2, 2, 0, 0}, 5},
      // Window wider than the series never reads outside it.
      {1, 9, {3, 6, 9}, {3, 6, 9}, 9},
      {2, 3, {0, 0, 3, 0, 0}, {0, 2.0f / 3, 1, 2.0f / 3, 0}, 3},
      {0, 3, {1, 2, 9}, {1, 2, 9}, 3},
  };
  for (const Case& c : cases) {
    std::vector<float> x = c.x;
    int nw = c.nw;
    MOVING_AVERAGE(c.nit, nw, static_cast<int>(x.size()), x.data());
    expect_series(x, c.want, 1e-5f);
    EXPECT_EQ(nw, c.nw_after);
  }
}

TEST(SeriesHelpers, SmoothAmpDir) {
  // nit = 0: lengths kept, angles brought into (-pi, pi].
  std::vector<float> amp = {2.0f, 1.0f}, ang = {4.0f, 0.5f};
  int nw = 2;
  SMOOTHAMPDIR(0, nw, 2, amp.data(), ang.data());
  EXPECT_EQ(nw, 3);
  EXPECT_NEAR(amp[0], 2.0f, 1e-5f);
  EXPECT_NEAR(ang[0], 4.0f - 2 * kPi, 1e-5f);
  EXPECT_NEAR(ang[1], 0.5f, 1e-6f);

  // Vector smoothing: (1,0), (0,1) straight up, (1,0) -> middle becomes the mean vector.
  std::vector<float> a2 = {1, 1, 1}, d2 = {0, kPi / 2, 0};
  nw = 3;
  SMOOTHAMPDIR(1, nw, 3, a2.data(), d2.data());
  EXPECT_NEAR(a2[1], std::sqrt(5.0f) / 3, 1e-5f);
  EXPECT_NEAR(d2[1], std::atan2(1.0f, 2.0f), 1e-5f);
}

TEST(SeriesHelpers, AvgAmpDir) {
  float a = -1, d = -1;
  const float amp1[2] = {2, 2}, ang1[2] = {0, kPi / 2};
  AVGAMPDIR(2, amp1, ang1, a, d);
  EXPECT_NEAR(a, std::sqrt(2.0f), 1e-5f);
  EXPECT_NEAR(d, kPi / 4, 1e-5f);
  const float amp2[1] = {1}, ang2[1] = {-kPi / 2};
  AVGAMPDIR(1, amp2, ang2, a, d);
  EXPECT_NEAR(a, 1.0f, 1e-6f);
  EXPECT_NEAR(d, 3 * kPi / 2, 1e-5f);
  // No pairs: zeros, not NaN.
  AVGAMPDIR(0, amp2, ang2, a, d);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(d, 0.0f);
}

TEST(SeriesHelpers, BoxSmootherAndConvolution) {
  std::vector<float> x = {3, 0, 0, 3};
  SMOOTH1D(1, 3, 4, x.data());
  expect_series(x, {1.5f, 1, 1, 1.5f});
  std::vector<float> y = {1, 5, -2, 7};
  const float one = 1.0f;
  CONV1D(1, &one, 4, y.data());
  expect_series(y, {1, 5, -2, 7}, 0.0f);
  // Even box width 2: offset nw/2, so x(i) becomes the mean of x(i) and x(i + 1).
  std::vector<float> z = {2, 4, 6, 8};
  SMOOTH1D(1, 2, 4, z.data());
  expect_series(z, {3, 5, 7, 8});
}

TEST(SeriesHelpers, PrincipalAxes) {
  // Points on the line y = x: main axis at 45 degrees, no spread across it, correlation 1.
  const float x[4] = {-1, 0, 1, 2}, y[4] = {-1, 0, 1, 2};
  float t1, t2, l1, l2, corr;
  PCA(4, 4, x, y, t1, t2, l1, l2, corr);
  EXPECT_NEAR(t1, kPi / 4, 1e-5f);
  EXPECT_NEAR(t2, kPi / 4 + kPi, 1e-5f);
  EXPECT_NEAR(l1, 2.0f * 5.0f / 3.0f, 1e-5f);  // variance along the line: 2 * var(x)
  EXPECT_NEAR(l2, 0.0f, 1e-5f);
  EXPECT_NEAR(corr, 1.0f, 1e-5f);
}

}  // namespace
