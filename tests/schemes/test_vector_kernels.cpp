// Vector kernels, NaN tests and vector rotation: known answers, the s = 0 branches, NaN
// propagation, remainders of every group size and agreement of 1 and 4 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <limits>
#include <vector>

#include "schemes/vector_kernels.h"

using namespace tqr;

namespace {

// Checks each kernel against a serial double sum or a closed formula over data from ramp. NaN
// plays two parts: an operand that has to reach the result, and a probe that shows a zero factor
// skips the multiplication, since 0 * NaN is NaN.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Counts from one: ramp(3, 0.5f, 1.0f) gives 1.5, 2.5, 3.5, and b = 0 gives a constant vector.
std::vector<float> ramp(int n, float a, float b) {
  std::vector<float> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[i] = a + b * static_cast<float>(i + 1);
  return v;
}

TEST(VectorKernels, NanTests) {
  EXPECT_TRUE(ISNANKIND(kNaN));
  EXPECT_TRUE(ISNANSINGLE(kNaN));
  EXPECT_TRUE(ISNANDOUBLE(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(ISNANKIND(0.0f));
  // Infinity must not count as NaN, which a test on x - x would get wrong because inf - inf is
  // NaN.
  EXPECT_FALSE(ISNANKIND(kInf));
  EXPECT_FALSE(ISNANDOUBLE(-1.0e300));
}

TEST(VectorKernels, DotProductsAndSumsOverEveryRemainder) {
  // Lengths around the group sizes 5, 7, 8 so that every remainder path runs.
  for (int n : {1, 2, 5, 7, 8, 9, 13, 16, 17, 40, 1001}) {
    // b runs -1.75, -1.5, ... and reaches zero at its eighth element, so the absolute sum differs
    // from the plain one at every length.
    const auto a = ramp(n, 0.5f, 1.0f), b = ramp(n, -2.0f, 0.25f);
    double dot = 0.0, sq = 0.0, sabs = 0.0;
    for (int i = 0; i < n; ++i) {
      dot += double(a[i]) * b[i];
      sq += double(a[i]) * a[i];
      sabs += std::fabs(double(b[i]));
    }
    // The dot product is negative for short vectors (-2.625 at n = 1), hence fabs in the
    // tolerance.
    EXPECT_NEAR(ADBK(n, a.data(), b.data()), dot, 1e-5 * std::fabs(dot) + 1e-6) << n;
    EXPECT_NEAR(ADAK(n, a.data()), sq, 1e-5 * sq) << n;
    EXPECT_NEAR(SUMABSK(n, b.data()), sabs, 1e-5 * sabs) << n;
  }
  const float a1 = 3.0f, b1 = -2.0f;
  EXPECT_EQ(ADBK(1, &a1, &b1), -6.0f);
  EXPECT_EQ(ADAK(1, &b1), 4.0f);
  EXPECT_EQ(ADBK(0, &a1, &b1), 0.0f);
  EXPECT_EQ(ADBK(-3, &a1, &b1), 0.0f);
  EXPECT_EQ(ADAK(0, &a1), 0.0f);
}

TEST(VectorKernels, NanOperandMakesTheDotProductNan) {
  auto a = ramp(20, 1.0f, 1.0f), b = ramp(20, 1.0f, 1.0f);
  b[13] = kNaN;
  EXPECT_TRUE(ISNANKIND(ADBK(20, a.data(), b.data())));
}

TEST(VectorKernels, ScaledUpdatesAndTheirZeroBranches) {
  // 23 leaves remainders 3, 2 and 7 for groups of 5, 7 and 8.
  const int n = 23;
  auto a = ramp(n, 1.0f, 1.0f);
  const auto b = ramp(n, 0.0f, 2.0f);
  AESMBPAK(n, 0.5f, b.data(), a.data());
  for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(a[i], 1.0f + (i + 1) + 0.5f * 2.0f * (i + 1));

  // s = 0: AESMBPAK leaves a untouched although b holds NaN; AESMBK and AESMAK zero a.
  std::vector<float> bn(n, kNaN), keep = a;
  AESMBPAK(n, 0.0f, bn.data(), a.data());
  EXPECT_EQ(a, keep);
  AESMBK(n, 0.0f, bn.data(), a.data());
  EXPECT_EQ(a, std::vector<float>(n, 0.0f));
  std::vector<float> bad(n, kNaN);
  // 0 * inf is NaN too, so the zeros have to be assigned, not multiplied.
  bad[3] = kInf;
  AESMAK(n, 0.0f, bad.data());
  EXPECT_EQ(bad, std::vector<float>(n, 0.0f));

  auto c = ramp(n, 0.0f, 1.0f);
  AESMAK(n, -2.0f, c.data());
  for (int i = 0; i < n; ++i) EXPECT_EQ(c[i], -2.0f * (i + 1));
  // Overwrites c: the earlier -2(i + 1) must leave no trace in 3 * 2(i + 1).
  AESMBK(n, 3.0f, b.data(), c.data());
  for (int i = 0; i < n; ++i) EXPECT_EQ(c[i], 6.0f * (i + 1));

  std::vector<float> p(n), q = ramp(n, 2.0f, 0.0f);  // q = 2
  // The next three calls build on each other in p: 2 * 2 = 4, then 4 * 2 = 8, then 8 + 2 = 10 for
  // the first element.
  CEAMBK(n, b.data(), q.data(), p.data());
  for (int i = 0; i < n; ++i) EXPECT_EQ(p[i], 4.0f * (i + 1));
  AEAMBK(n, p.data(), q.data());
  for (int i = 0; i < n; ++i) EXPECT_EQ(p[i], 8.0f * (i + 1));
  AEAPBK(n, p.data(), b.data());
  for (int i = 0; i < n; ++i) EXPECT_EQ(p[i], 10.0f * (i + 1));
}

TEST(VectorKernels, CombinationOfColumns) {
  const int n = 11, m = 3;
  std::vector<float> B(n * m);
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < n; ++i) B[j * n + i] = static_cast<float>((j + 1) * 100 + i);
  // The 7s would show up in the sum if the old content of a were kept; the first element must be 2
  // * 200 - 300 = 100.
  std::vector<float> a(n, 7.0f);
  const float c[3] = {0.0f, 2.0f, -1.0f};
  AESUMBMCK(n, m, B.data(), n, c, a.data());  // c(1) = 0 starts from zero
  for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(a[i], 2.0f * (200 + i) - (300 + i));
  std::vector<float> Bn(n * m, kNaN);
  const float z[3] = {0.0f, 0.0f, 0.0f};
  AESUMBMCK(n, m, Bn.data(), n, z, a.data());
  EXPECT_EQ(a, std::vector<float>(n, 0.0f));
}

TEST(VectorKernels, RotateVector) {
  std::vector<float> vx = {1.0f, 0.0f, 3.0f}, vy = {0.0f, 1.0f, -4.0f};
  const auto kx = vx, ky = vy;
  // A real turn by this angle would move vy[0] from 0 to about -1.6e-6, so exact equality shows
  // that tiny angles are skipped.
  ROTATE_VECTOR(3, 3, 0.00009f, vx.data(), vy.data());
  EXPECT_EQ(vx, kx);
  EXPECT_EQ(vy, ky);
  ROTATE_VECTOR(3, 3, 90.0f, vx.data(), vy.data());
  EXPECT_NEAR(vx[0], 0.0f, 1e-6f);  // (1, 0) -> (0, -1): clockwise
  EXPECT_NEAR(vy[0], -1.0f, 1e-6f);
  EXPECT_NEAR(vx[1], 1.0f, 1e-6f);  // (0, 1) -> (1, 0)
  EXPECT_NEAR(vy[1], 0.0f, 1e-6f);
  EXPECT_NEAR(std::hypot(vx[2], vy[2]), 5.0f, 1e-5f);  // length kept
  // Turning back restores the input only to round-off, hence the wider tolerance.
  ROTATE_VECTOR(3, 3, -90.0f, vx.data(), vy.data());
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(vx[i], kx[i], 1e-5f);
    EXPECT_NEAR(vy[i], ky[i], 1e-5f);
  }
}

TEST(VectorKernels, OneAndFourThreadsAgree) {
  const int n = 100003;
  const auto a = ramp(n, 0.001f, 1.0e-5f), b = ramp(n, 1.0f, -1.0e-5f);
  omp_set_num_threads(1);
  const float d1 = ADBK(n, a.data(), b.data()), s1 = ADAK(n, a.data()), m1 = SUMABSK(n, b.data());
  omp_set_num_threads(4);
  const float d4 = ADBK(n, a.data(), b.data()), s4 = ADAK(n, a.data()), m4 = SUMABSK(n, b.data());
  omp_set_num_threads(omp_get_num_procs());
  // Splitting a float sum among threads changes the order of rounding, so agreement is relative,
  // not bit for bit.
  EXPECT_NEAR(d4, d1, 1e-4f * std::fabs(d1));
  EXPECT_NEAR(s4, s1, 1e-4f * s1);
  EXPECT_NEAR(m4, m1, 1e-4f * m1);
}

}  // namespace
