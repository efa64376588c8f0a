// Numerical helpers against published values (single precision), sorting, Lagrange
// interpolation and the secant solver.
#include <gtest/gtest.h>

#include <fenv.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "support/test_support.h"
#include "utilities/numerics.h"

using namespace tqr;

namespace {

struct Ref {
  float x;
  double want;
};

void expect_rel(float got, double want, double rel, const char* what, float x) {
  EXPECT_NEAR(got, want, std::fabs(want) * rel) << what << "(" << x << ")";
}

}  // namespace

TEST(NumericsSpecial, ErrorFunctionSeries) {
  // The series stops at a term below 1e-4 / d, so values hold to about 1e-4.
  const Ref table[] = {{0.1f, 0.1124629160},  {0.5f, 0.5204998778},  {1.0f, 0.8427007929},
                       {1.5f, 0.9661051465},  {2.0f, 0.9953222650},  {2.5f, 0.9995930480},
                       {3.0f, 0.9999779095},  {-0.5f, -0.5204998778}, {-1.0f, -0.8427007929}};
  for (const auto& r : table) EXPECT_NEAR(ERF(r.x), r.want, 1.0e-4) << "erf(" << r.x << ")";
  EXPECT_EQ(ERF(0.0f), 0.0f);
  EXPECT_LT(ERF(3.0f), 1.0f);        // 3 itself is computed by the series
  EXPECT_EQ(ERF(3.0001f), 1.0f);     // only above 3 is the result set to 1
  EXPECT_EQ(ERF(2.92f), 1.0f);       // a series sum above 1/d is cut to exactly 1
  EXPECT_EQ(ERF(100.0f), 1.0f);
  for (float x = 0.0f; x <= 3.0f; x += 0.01f) ASSERT_LE(ERF(x), 1.0f) << x;
  // Odd, also where the series diverged for negative arguments (-1.035 at -4, -2.6e6 at -5, an
  // overflow trap below -12; the grain-size distributions pass negative arguments).
  feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  for (float x : {0.3f, 1.0f, 2.0f, 2.92f, 3.0f, 4.0f, 5.0f, 12.5f, 13.0f, 40.0f, 1.0e30f})
    EXPECT_EQ(ERF(-x), -ERF(x)) << x;
  const float at4 = ERF(-4.0f), at13 = ERF(-13.0f);
  fedisableexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(at4, -1.0f);
  EXPECT_EQ(at13, -1.0f);
  for (float x = -3.0f; x < 0.0f; x += 0.01f) ASSERT_GE(ERF(x), -1.0f) << x;
}

TEST(NumericsSpecial, InverseErrorFunctionAndLogNormal) {
  // Closed-form approximation: a few parts in a thousand.
  const Ref table[] = {{0.1f, 0.0888559905}, {0.5f, 0.4769362762},  {0.9f, 1.1630871537},
                       {0.99f, 1.8213863677}, {-0.5f, -0.4769362762}, {-0.9f, -1.1630871537}};
  for (const auto& r : table) expect_rel(ERFINV(r.x), r.want, 3.0e-3, "erfinv", r.x);
  EXPECT_EQ(ERFINV(0.0f), 0.0f);

  // Quantiles of the log-normal distribution: exp(mu + sigma * z_p).
  EXPECT_FLOAT_EQ(LOGNINV(0.5f, 0.7f, 0.3f), std::exp(0.7f));
  expect_rel(LOGNINV(0.98f, 0.0f, 1.0f), std::exp(2.0537489), 1.0e-2, "logninv", 0.98f);
  expect_rel(LOGNINV(0.001f, 0.0f, 1.0f), std::exp(-3.0902323), 1.5e-2, "logninv", 0.001f);
  expect_rel(LOGNINV(0.98f, -1.0f, 0.5f), std::exp(-1.0 + 0.5 * 2.0537489), 1.0e-2, "logninv",
             0.98f);

  // Density: 1/sqrt(2 pi) at x = 1 of the standard log-normal.
  expect_rel(LOGNPDF(1.0f, 0.0f, 1.0f), 0.3989422804, 1.0e-6, "lognpdf", 1.0f);
  expect_rel(LOGNPDF(2.0f, 0.0f, 1.0f), 0.1568740193, 1.0e-6, "lognpdf", 2.0f);
  expect_rel(LOGNPDF(0.5f, -0.5f, 0.4f), 1.7752098654, 1.0e-5, "lognpdf", 0.5f);
}

TEST(NumericsSpecial, ExponentialIntegralEi) {
  const Ref table[] = {{0.5f, 0.4542199049},  {1.0f, 1.8951178164},   {2.0f, 4.9542343560},
                       {5.0f, 40.185275356},  {10.0f, 2492.2289762},  {20.0f, 2.5615652664e7},
                       {40.0f, 6.0397182636e15}, {50.0f, 1.0585636897e20}};  // 50: asymptotic
  for (const auto& r : table) expect_rel(EI(r.x), r.want, 2.0e-6, "Ei", r.x);
  EXPECT_EQ(EI(0.0f), -1.0e25f);
}

TEST(NumericsSpecial, ExponentialIntegralE1) {
  // Real arguments across the power-series range (to 10) and the continued fraction beyond.
  const Ref table[] = {{0.1f, 1.8229239584},     {0.5f, 0.55977359478},   {1.0f, 0.21938393440},
                       {2.0f, 0.048900510708},   {3.0f, 0.013048381094},  {5.0f, 1.1482955913e-3},
                       {6.0f, 3.6008245216e-4},  {8.0f, 3.7665622844e-5}, {9.0f, 1.2447354178e-5},
                       {10.0f, 4.1569689297e-6}, {10.5f, 2.4103129594e-6},
                       {15.0f, 1.9186278921e-8}, {20.0f, 9.8355252906e-11},
                       {30.0f, 3.0215520107e-15}};
  for (const auto& r : table) expect_rel(E1X(r.x), r.want, 2.0e-6, "E1", r.x);
  EXPECT_EQ(E1X(0.0f), 1.0e30f);

  struct CRef {
    std::complex<float> z;
    std::complex<double> want;
  };
  const double pi = 3.14159265358979;
  const CRef ctable[] = {
      // E1(ix) = -Ci(x) + i (Si(x) - pi/2)
      {{0.0f, 1.0f}, {-0.3374039229, 0.9460830704 - pi / 2}},
      {{0.0f, 20.0f}, {-0.0444198208, 1.5482417010 - pi / 2}},
      // E1(-x + 0i) = -Ei(x) - pi i, by the series (|z| < 20) and the continued fraction
      {{-1.0f, 0.0f}, {-1.8951178164, -pi}},
      {{-15.0f, 0.0f}, {-2.3495585249e5, -pi}},
      {{-25.0f, 0.0f}, {-3.0059509065e9, -pi}},
  };
  for (const auto& c : ctable) {
    const std::complex<float> got = E1Z(c.z);
    EXPECT_NEAR(got.real(), c.want.real(), std::abs(c.want) * 2.0e-6) << c.z;
    EXPECT_NEAR(got.imag(), c.want.imag(), std::abs(c.want) * 2.0e-6) << c.z;
  }
  EXPECT_EQ(E1Z({0.0f, 0.0f}), std::complex<float>(1.0e30f, 0.0f));
}

TEST(NumericsSpecial, LogGammaAndBeta) {
  const Ref table[] = {{0.1f, 2.2527126517}, {0.5f, 0.5723649429},  {1.0f, 0.0},
                       {2.0f, 0.0},          {3.5f, 1.2009736023},  {5.0f, 3.1780538303},
                       {10.0f, 12.8018274801}, {20.5f, 40.8315009745}};
  for (const auto& r : table)
    EXPECT_NEAR(GAMMLN(r.x), r.want, 1.0e-6 + 1.0e-6 * std::fabs(r.want)) << "lgamma(" << r.x
                                                                           << ")";
  struct B { float a, b; double want; };
  const B betas[] = {{1.0f, 1.0f, 1.0},           {0.5f, 0.5f, 3.14159265358979},
                     {2.0f, 3.0f, 1.0 / 12.0},    {2.5f, 1.5f, 3.14159265358979 / 16.0},
                     {10.0f, 10.0f, 1.0825088224e-6}};
  for (const auto& c : betas)
    EXPECT_NEAR(BETA(c.a, c.b), c.want, c.want * 5.0e-6) << "B(" << c.a << ", " << c.b << ")";
}

TEST(NumericsSort, AscendingWithPermutationAndMean) {
  struct Case { std::vector<float> in, sorted; std::vector<int> index; };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {{3, 1, 2, 1}, {1, 1, 2, 3}, {2, 4, 3, 1}},  // equal values keep their order
      {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
      {{5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}},
      {{7}, {7}, {1}},
      {{nan, 2, 1}, {1, 2, nan}, {3, 2, 1}},  // NaN goes behind every finite number
      // +infinity is never taken as a minimum either: a NaN may stay before it.
      {{inf, nan, 1}, {1, nan, inf}, {3, 2, 1}},
  };
  for (const auto& c : cases) {
    std::vector<float> v = c.in;
    std::vector<int> idx(v.size(), 0);
    // With the program's floating-point traps on: a NaN must not trap the comparisons.
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    SORTUP(static_cast<int>(v.size()), v.data(), idx.data());
    fedisableexcept(FE_ALL_EXCEPT);
    for (size_t i = 0; i < v.size(); ++i) {
      if (std::isnan(c.sorted[i]))
        EXPECT_TRUE(std::isnan(v[i]));
      else
        EXPECT_EQ(v[i], c.sorted[i]) << "place " << i + 1;
    }
    EXPECT_EQ(idx, c.index);
  }
  std::vector<float> v = {3, 1, 2};
  SORTUP(3, v.data());  // without the permutation
  EXPECT_EQ(v, (std::vector<float>{1, 2, 3}));
  SORTUP(0, v.data());
  EXPECT_EQ(v, (std::vector<float>{1, 2, 3}));

  const float vals[] = {1.0f, 2.0f, 3.0f, 4.5f};
  EXPECT_FLOAT_EQ(AVGVAL(4, vals), 2.625f);
}

TEST(NumericsLagrange, InterpolatesPolynomialsOfItsOrderExactly) {
  // A cubic on uneven abscissae: order 3 reproduces it, order 1 is the chord.
  const std::vector<float> x = {0.0f, 0.5f, 1.5f, 2.0f, 3.5f, 4.0f, 6.0f};
  std::vector<float> y;
  for (float xi : x) y.push_back(xi * xi * xi - 2.0f * xi + 1.0f);
  const int n = static_cast<int>(x.size());
  for (float xt : {0.0f, 0.25f, 1.0f, 2.7f, 3.5f, 5.9f, 6.0f}) {
    float w[4];
    int p = -9, s = 0;
    PLAGR_FIT(n, x.data(), xt, 4, w, 3, p, s);
    EXPECT_EQ(p, 3);
    EXPECT_GE(s, 1);
    EXPECT_LE(s, n - p);
    const float want = xt * xt * xt - 2.0f * xt + 1.0f;
    EXPECT_NEAR(PLAGR_EVAL(n, y.data(), 4, w, p, s), want, 1.0e-5f * (1.0f + std::fabs(want)))
        << xt;
  }
  float w[4];
  int p = 0, s = 0;
  PLAGR_FIT(n, x.data(), 2.7f, 4, w, 1, p, s);  // linear between 2.0 and 3.5
  EXPECT_EQ(p, 1);
  EXPECT_EQ(s, 4);
  EXPECT_NEAR(w[0], 0.5333333f, 1e-6f);
  EXPECT_NEAR(w[1], 0.4666667f, 1e-6f);
  EXPECT_EQ(w[2], 0.0f);
  EXPECT_EQ(w[3], 0.0f);
}

TEST(NumericsLagrange, EndsOrderCapAndWindowSearch) {
  const float x[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f};
  const float y[] = {10.0f, 20.0f, 30.0f, 40.0f, 50.0f, 60.0f, 70.0f, 80.0f};
  float w[4];
  int p = 0, s = 0;

  // Order 3 on two points uses order 1; the unused weights are zero.
  const float x2[] = {0.0f, 1.0f};
  PLAGR_FIT(2, x2, 0.25f, 4, w, 3, p, s);
  EXPECT_EQ(p, 1);
  EXPECT_EQ(std::vector<float>(w, w + 4), (std::vector<float>{0.75f, 0.25f, 0.0f, 0.0f}));

  // Before the first point: weight 1 on it; at the last point: interpolation; beyond: last point.
  s = 5;
  PLAGR_FIT(8, x, 0.5f, 4, w, 3, p, s);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(std::vector<float>(w, w + 4), (std::vector<float>{1, 0, 0, 0}));
  s = 0;
  PLAGR_FIT(8, x, 8.0f, 4, w, 3, p, s);
  EXPECT_EQ(s, 5);
  EXPECT_FLOAT_EQ(PLAGR_EVAL(8, y, 4, w, p, s), 80.0f);
  EXPECT_FLOAT_EQ(w[3], 1.0f);
  PLAGR_FIT(8, x, std::nextafter(8.0f, 9.0f), 4, w, 3, p, s);
  EXPECT_EQ(s, 5);
  EXPECT_EQ(std::vector<float>(w, w + 4), (std::vector<float>{0, 0, 0, 1}));

  // A fresh search (start 0) bisects: xt lies in the window's first interval.
  s = 0;
  PLAGR_FIT(8, x, 3.5f, 4, w, 2, p, s);
  EXPECT_EQ(s, 3);
  EXPECT_FLOAT_EQ(PLAGR_EVAL(8, y, 4, w, p, s), 35.0f);
  // Carried forward with rising xt: the window moves so xt is in its last interval.
  PLAGR_FIT(8, x, 5.5f, 4, w, 2, p, s);
  EXPECT_EQ(s, 4);
  EXPECT_FLOAT_EQ(PLAGR_EVAL(8, y, 4, w, p, s), 55.0f);
  // A window that still holds xt stays.
  PLAGR_FIT(8, x, 4.5f, 4, w, 2, p, s);
  EXPECT_EQ(s, 4);
  // Going back: the last start at or before xt.
  PLAGR_FIT(8, x, 2.5f, 4, w, 2, p, s);
  EXPECT_EQ(s, 2);
  EXPECT_FLOAT_EQ(PLAGR_EVAL(8, y, 4, w, p, s), 25.0f);
  // A start beyond the last window is taken as the last window.
  s = 8;
  PLAGR_FIT(8, x, 7.5f, 4, w, 2, p, s);
  EXPECT_EQ(s, 6);
  EXPECT_FLOAT_EQ(PLAGR_EVAL(8, y, 4, w, p, s), 75.0f);

  // No points or a negative order: no terms, value 0.
  PLAGR_FIT(0, x, 1.0f, 4, w, 3, p, s);
  EXPECT_EQ(p, -1);
  EXPECT_EQ(PLAGR_EVAL(0, y, 4, w, p, s), 0.0f);
}

TEST(NumericsLagrange, UnorderedAbscissaeWarnAndStillGiveWeights) {
  // Moving forward from start 1 finds a window that does not hold xt, and so does bisection.
  const float x[] = {1.0f, 10.0f, 2.0f, 20.0f, 30.0f};
  float w[4];
  int p = 0, s = 1;
  std::string out = tqrtest::capture_stdout([&] { PLAGR_FIT(5, x, 5.0f, 4, w, 2, p, s); });
  EXPECT_EQ(out,
            " WARNING: Problem calculating starting location in plagr_fit\n"
            "   Using Bisection search\n"
            " WARNING: Problem calculating starting location in plagr_fit\n");
  EXPECT_EQ(p, 2);
  EXPECT_EQ(s, 1);
  EXPECT_NEAR(w[0] + w[1] + w[2], 1.0f, 1e-5f);
  EXPECT_TRUE(std::isfinite(w[0]) && std::isfinite(w[1]) && std::isfinite(w[2]));
  EXPECT_EQ(w[3], 0.0f);
}

TEST(NumericsSecant, SolvesAndReportsIterationsStepAndResidual) {
  // target - (a x + b x^2) = 0 with a = 0, b = 1, target 2: x = sqrt(2).
  const float params[] = {0.0f, 1.0f};
  const SecantFunction f = [](const float* a, float x) { return a[0] * x + a[1] * x * x; };
  {
    std::array<float, 3> x = {1.0f, 2.0f, 0.0f};
    std::array<float, 2> r{};
    float tolx = 1.0e-6f, tolf = 1.0e-6f;
    int maxit = 100;
    const float root = SECANT(f, 2.0f, params, x, r, tolx, tolf, maxit);
    EXPECT_NEAR(root, 1.4142135f, 1.0e-6f);
    EXPECT_EQ(root, x[2]);
    EXPECT_GT(maxit, 1);
    EXPECT_LT(maxit, 10);
    EXPECT_LT(std::fabs(tolf), 1.0e-5f);
  }
  {  // the first step already moves less than tolx: one iteration, residual at the second start
    std::array<float, 3> x = {1.41f, 1.4142f, 0.0f};
    std::array<float, 2> r{};
    float tolx = 0.01f, tolf = 1.0e-9f;
    int maxit = 100;
    SECANT(f, 2.0f, params, x, r, tolx, tolf, maxit);
    EXPECT_EQ(maxit, 1);
    EXPECT_FLOAT_EQ(tolf, 2.0f - 1.4142f * 1.4142f);
    EXPECT_LT(tolx, 0.01f);
  }
  {  // the iteration limit: count is the limit plus one
    std::array<float, 3> x = {1.0f, 2.0f, 0.0f};
    std::array<float, 2> r{};
    float tolx = 0.0f, tolf = 0.0f;
    int maxit = 2;
    SECANT(f, 2.0f, params, x, r, tolx, tolf, maxit);
    EXPECT_EQ(maxit, 3);
    EXPECT_GT(tolx, 0.0f);
  }
  {  // no iteration allowed: the second start stands
    std::array<float, 3> x = {1.0f, 2.0f, 0.0f};
    std::array<float, 2> r{};
    float tolx = 0.001f, tolf = 0.001f;
    int maxit = 0;
    EXPECT_EQ(SECANT(f, 2.0f, params, x, r, tolx, tolf, maxit), 2.0f);
    EXPECT_EQ(maxit, 0);
    EXPECT_EQ(tolf, -2.0f);
  }
}

TEST(NumericsRubble, ForchheimerCoefficients) {
  float a = 0, b = 0;
  RUBBLE_SIDIROPOULOU(0.5f, 0.4f, a, b);
  EXPECT_NEAR(a, 0.0089148251, 1e-8);
  EXPECT_NEAR(b, 1.3251232816, 1e-5);
  RUBBLE_KADLEC(1.0e-6f, 9.81f, 0.5f, 0.4f, a, b);
  EXPECT_NEAR(a, 0.0018512303, 1e-8);
  EXPECT_NEAR(b, 3.8226299694, 1e-5);
}
