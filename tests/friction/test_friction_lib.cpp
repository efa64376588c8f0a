// Friction formula library against hand-computed values and its limits.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

#include "friction/friction_lib.h"

using namespace tqr;

namespace {

// Runs f with invalid, divide-by-zero and overflow trapped as in a run; a trap fails the test
// through the flags instead of ending the process.
template <class F>
void without_fp_faults(F&& f, const char* what) {
  std::feclearexcept(FE_ALL_EXCEPT);
  f();
  EXPECT_FALSE(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW)) << what;
}

TEST(FricLib, Conversions) {
  const float cd = FRIC_CONV_LENGTH2DRAG(0.001f, 2.0f);
  EXPECT_NEAR(cd, 0.003672f, 5e-7f);
  EXPECT_NEAR(FRIC_CONV_DRAG2LENGTH(cd, 2.0f), 0.001f, 2e-6f);
  // z0 above h/2 uses h/2.
  EXPECT_NEAR(FRIC_CONV_LENGTH2DRAG(3.0f, 2.0f), 1.70f, 0.005f);
  EXPECT_EQ(FRIC_CONV_LENGTH2DRAG(1.0f, 2.0f), FRIC_CONV_LENGTH2DRAG(1.5f, 2.0f));
  // The Manning conversion caps the depth.
  EXPECT_EQ(FRIC_CONV_DRAG2MAN(9.81f, 0.0025f, 20.0f, 10.0f), FRIC_CONV_DRAG2MAN(9.81f, 0.0025f, 10.0f, 10.0f));
  EXPECT_NEAR(FRIC_CONV_DRAG2MAN(9.81f, 0.0025f, 20.0f, 10.0f), std::sqrt(0.0025f * std::pow(10.0f, 0.3333f) / 9.81f), 1e-7f);
  const float n = FRIC_CONV_DRAG2MAN(9.81f, 0.003f, 5.0f, 10.0f);
  EXPECT_NEAR(FRIC_CONV_MAN2DRAG(9.81f, n, 5.0f, 10.0f), 0.003f, 1e-7f);
  // Zero depth: the floor 0.1 n replaces the depth.
  EXPECT_NEAR(FRIC_CONV_MAN2DRAG(9.81f, 0.03f, 0.0f, 10.0f), 9.81f * 0.0009f / std::pow(0.003f, 0.3333f), 1e-6f);
  // Chezy 18 log10(12 h / ks) with ks = 30 z0: n = h^(1/6) / C.
  EXPECT_NEAR(FRIC_CONV_LENGTH2MAN(0.001f, 4.0f), std::pow(4.0f, 1.0f / 6.0f) / (18.0f * std::log10(1600.0f)), 1e-6f);
  EXPECT_FLOAT_EQ(FRIC_CONV_NLENGTH2POW(0.01f), 4.0f);
}

TEST(FricLib, LimitsWithoutFloatingPointFaults) {
  without_fp_faults([] { EXPECT_EQ(FRIC_CONV_DRAG2LENGTH(0.0f, 5.0f), 1.0e-6f); }, "cd 0");
  // exp(1 + 0.4/sqrt(1e-6)) overflows single precision: the floor is what the formula tends to.
  without_fp_faults([] { EXPECT_EQ(FRIC_CONV_DRAG2LENGTH(1.0e-6f, 5.0f), 1.0e-6f); }, "tiny cd");
  without_fp_faults([] { EXPECT_EQ(FRIC_CONV_DRAG2LENGTH(2.1e-5f, 5.0f), 1.0e-6f); }, "cd 2.1e-5");
  without_fp_faults([] { EXPECT_EQ(FRIC_CONV_LENGTH2DRAG(1.0e-5f, 0.0f), 0.0f); }, "h 0");
  without_fp_faults([] { EXPECT_EQ(FRIC_CONV_DRAG2MAN(9.81f, 0.0f, 0.0f, 10.0f), 0.0f); }, "n at h 0");
  without_fp_faults([] { EXPECT_EQ(FRIC_CONV_MAN2DRAG(9.81f, 0.0f, 0.0f, 10.0f), 0.0f); }, "cd at h 0");
  without_fp_faults([] { EXPECT_EQ(FRIC_CONV_LENGTH2MAN(1.0e-3f, 0.0f), 0.0f); }, "length to n at h 0");
  without_fp_faults([] { EXPECT_EQ(FRIC_WAVEFAC_SWART(0.0f), 0.3f); }, "Swart r 0");
  without_fp_faults([] { EXPECT_EQ(FRIC_WAVEFAC_NIELSON(1.0e-30f), 0.3f); }, "Nielson tiny r");
  without_fp_faults([] {
    float g = -1.0f;
    WALL_GAMMA(1.0e-6f, 0.5f, 0.001f, 0.0f, g);
    EXPECT_GE(g, 0.0f);
  }, "wall gamma without velocity");
}

TEST(FricLib, ApparentRoughnessAndWaveFactors) {
  for (float x : {1e-8f, 1e-5f, 0.003f, 0.5f, 50.0f})
    EXPECT_LE(FRIC_NORMAPPROUGH(x, 1.0f, 1.0f), 0.01f) << x;
  EXPECT_EQ(FRIC_NORMAPPROUGH(1.0f, 1.0f, 1.0e-6f), 0.0f);  // underflows in single precision
  EXPECT_NEAR(FRIC_NORMAPPROUGH(1.2f, 1.0f, 0.0025f), std::exp(-1.0f - 0.4f / std::sqrt(0.003f)), 1e-9f);
  EXPECT_NEAR(FRIC_WAVEFAC_SOULSBY(42.44f), 0.237f * std::pow(42.44f, -0.52f), 1e-6f);
  EXPECT_EQ(FRIC_WAVEFAC_SOULSBY(0.1f), FRIC_WAVEFAC_SOULSBY(0.3f));
  EXPECT_NEAR(FRIC_WAVEFAC_SWART(100.0f), std::exp(5.213f * std::pow(100.0f, -0.194f) - 5.977f), 1e-6f);
  EXPECT_NEAR(FRIC_WAV_FAC_HUYNHTHANH_TEMPERVILLE(100.0f), 0.00278f * std::exp(4.65f * std::pow(100.0f, -0.22f)), 1e-6f);
  EXPECT_NEAR(FRIC_RELROUGHWAVE(0.001f, 1.0f, 8.0f), 8.0f / (2.0f * 3.14159265f) / 0.03f, 1e-3f);
  EXPECT_NEAR(FRIC_WAVEREYNOLDS(1.0e-6f, 1.0f, 8.0f), 8.0f / (2.0f * 3.14159265f) * 1.0e6f, 5.0f);
}

TEST(FricLib, BedformsAndRoughnessHeights) {
  float a = 0, b = 0;
  FRIC_RIPPLE_CURRENT_SOULSBY(0.0002f, a, b);
  EXPECT_FLOAT_EQ(a, 0.2f);
  EXPECT_FLOAT_EQ(b, 0.2f / 7.0f);
  FRIC_RIPPLE_CURRENT_RAUDKIVI(0.0002f, a, b);
  EXPECT_NEAR(b, 2.7489f * std::pow(0.0002f, 0.35f), 1e-6f);
  EXPECT_NEAR(a, 0.0129f * b * std::pow(0.0002f, -0.253f), 1e-6f);
  FRIC_MEGARIPPLE(10.0f, 0.5f, 0.6f, a, b);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(b, 5.0f);
  FRIC_MEGARIPPLE(0.1f, 0.5f, 0.0f, a, b);
  EXPECT_GT(a, 0.0f);
  EXPECT_EQ(b, 0.3f);
  FRIC_DUNE_VANRIJN(2.0f, 0.0003f, 30.0f, a, b);  // beyond the transport stage 25: no dunes
  EXPECT_EQ(a, 0.0f);
  EXPECT_FLOAT_EQ(b, 14.6f);

  // Wave ripples by van Rijn in the three mobility ranges (A = Uw T / 2 pi).
  const float g = 9.81f, s = 2.65f;
  struct W {
    float uw, height_over_a;
  };
  for (const W w : {W{0.05f, 0.22f}, W{0.5f, -1.0f}, W{3.0f, 0.0f}}) {
    FRIC_RIPPLE_WAVE_VANRIJN(g, s, 0.0002f, w.uw, 8.0f, a, b);
    const float amp = w.uw * 8.0f / (2.0f * 3.14159265f);
    if (w.height_over_a >= 0.0f) EXPECT_NEAR(a, w.height_over_a * amp, 1e-6f) << w.uw;
    else EXPECT_TRUE(a > 0.0f && a < 0.22f * amp) << a;
  }

  EXPECT_FLOAT_EQ(FRIC_ROUGH_RIPPLE(0.02f, 0.15f), 8.01f * 0.0004f / 0.15f);
  EXPECT_FLOAT_EQ(FRIC_ROUGH_RIPPLE(0.0f, 0.0f), 0.0f);
  EXPECT_NEAR(FRIC_ROUGH_DUNE(0.5f, 10.0f), 1.1f * 0.5f * (1.0f - std::exp(-1.25f)), 1e-6f);
  EXPECT_FLOAT_EQ(FRIC_ROUGH_GRAIN(0.0003f), 0.0009f);
  EXPECT_EQ(FRIC_ROUGH_TRANS_NIELSON(0.0002f, 0.04f, 0.05f), 0.0f);
  EXPECT_NEAR(FRIC_ROUGH_TRANS_NIELSON(0.0002f, 0.14f, 0.05f), 170.0f * 0.0002f * 0.3f, 1e-6f);
  const float d = 0.0002f;
  const float a2 = 0.0204f * std::log(100.0f * d * d) + 0.0709f * std::log(100.0f * d);
  // The Wiberg form never falls below the grain roughness (for 0.2 mm sand its quotient is
  // 5e-7 m at X 0.5 and negative at X 5); near its pole it rises above it.
  EXPECT_FLOAT_EQ(FRIC_ROUGH_TRANS_WIBERG(d, 0.5f), FRIC_ROUGH_GRAIN(d));
  EXPECT_LT(0.0038f * d * 0.5f / (1.0f + a2 * 0.5f), FRIC_ROUGH_GRAIN(d));
  EXPECT_FLOAT_EQ(FRIC_ROUGH_TRANS_WIBERG(d, 5.0f), FRIC_ROUGH_GRAIN(d));
  const float dc = 0.002f;
  const float a2c = 0.0204f * std::log(100.0f * dc * dc) + 0.0709f * std::log(100.0f * dc);
  const float near_pole = 0.0038f * dc * 3.64f / (1.0f + a2c * 3.64f);
  ASSERT_GT(near_pole, FRIC_ROUGH_GRAIN(dc));
  EXPECT_NEAR(FRIC_ROUGH_TRANS_WIBERG(dc, 3.64f), near_pole, 1e-3f * near_pole);
  EXPECT_EQ(FRIC_ROUGH_TRANS_WILSONLOG(g, 1025.0f, 2650.0f, 0.001f, 0.002f), 0.0f);
  EXPECT_EQ(FRIC_ROUGH_TRANS_WILSONLOG(g, 1025.0f, 2650.0f, 1.0f, 0.0005f), 0.0f);
  EXPECT_GT(FRIC_ROUGH_TRANS_WILSONLOG(g, 1025.0f, 2650.0f, 1.0f, 0.002f), 0.0f);
  EXPECT_EQ(FRIC_ROUGH_TRANS_WILSONSWART(g, 1025.0f, 2650.0f, 1.0f, 0.0f), 0.0f);
  EXPECT_GT(FRIC_ROUGH_TRANS_WILSONSWART(g, 1025.0f, 2650.0f, 1.0f, 8.0f), 0.0f);
}

TEST(FricLib, SoulsbyWhitehouseRipplesRelaxTowardEquilibrium) {
  const float g = 9.81f, s = 2.65f, d50 = 0.0002f;
  const float dstar = d50 * std::cbrt((s - 1.0f) * g) / std::pow(1.0e-6f, 2.0f / 3.0f);
  const float thetacr = 0.3f / (1.0f + 1.2f * dstar) + 0.055f * (1.0f - std::exp(-0.02f * dstar));
  float heq = 0, leq = 0;
  FRIC_RIPPLE_CURRENT_SOULSBYWHITEHOUSE(g, s, d50, dstar, thetacr, 2.0f, 0.4f, heq, leq);
  EXPECT_NEAR(leq, d50 * (500.0f + 1881.0f * std::pow(dstar, -1.5f)), 1e-6f);
  EXPECT_NEAR(heq, 202.0f * std::pow(dstar, -0.554f) * d50, 1e-6f);
  // Relaxation: part of the way in one step, closer in a longer one, never past.
  float h1 = 0, l1 = 0, h2 = 0, l2 = 0;
  FRIC_RIPPLE_CURRENT_SOULSBYWHITEHOUSE(g, s, d50, dstar, thetacr, 2.0f, 0.4f, h1, l1, 600.0f);
  FRIC_RIPPLE_CURRENT_SOULSBYWHITEHOUSE(g, s, d50, dstar, thetacr, 2.0f, 0.4f, h2, l2, 36000.0f);
  EXPECT_GT(h1, 0.0f);
  EXPECT_LT(h1, h2);
  EXPECT_LT(h2, heq);
  // Below the threshold nothing moves.
  float h3 = 0.01f, l3 = 0.1f;
  FRIC_RIPPLE_CURRENT_SOULSBYWHITEHOUSE(g, s, d50, dstar, thetacr, 2.0f, 0.05f, h3, l3, 600.0f);
  EXPECT_EQ(h3, 0.01f);

  // Wave ripples beyond the sheet-flow limit are flat; with relaxation at least 1 - exp(-1.6).
  FRIC_RIPPLE_WAVE_SOULSBYWHITEHOUSE(g, s, 0.0001f, 1.0f, 8.0f, heq, leq);
  EXPECT_EQ(heq, 0.0f);
  EXPECT_NEAR(leq, 8.0f / (2.0f * 3.14159265f) / 9.2063f, 1e-6f);
  float hw = 0.0f, lw = 0.0f;
  FRIC_RIPPLE_WAVE_SOULSBYWHITEHOUSE(g, s, d50, 0.3f, 8.0f, heq, leq);
  FRIC_RIPPLE_WAVE_SOULSBYWHITEHOUSE(g, s, d50, 0.3f, 8.0f, hw, lw, 1.0f);
  EXPECT_NEAR(lw, leq * (1.0f - std::exp(-1.6f)), 1e-5f);

  // Combined predictor: no change when neither Shields number exceeds the threshold; otherwise
  // the crest direction follows the waves.
  float hc = 0.01f, lc = 0.1f, dir = 0.0f;
  FRIC_RIPPLE_SOULSBYWHITEHOUSE(g, s, d50, dstar, thetacr, 2.0f, 0.0f, 0.0f, 8.0f, 1.0f, 180000.0f, hc, lc, dir, 60.0f);
  EXPECT_EQ(hc, 0.01f);
  EXPECT_EQ(dir, 0.0f);
  FRIC_RIPPLE_SOULSBYWHITEHOUSE(g, s, d50, dstar, thetacr, 2.0f, 0.0f, 0.4f, 8.0f, 1.0f, 180000.0f, hc, lc, dir);
  EXPECT_EQ(dir, 1.0f);
  FRIC_RIPPLE_WAVE_SOULSBYWHITEHOUSE(g, s, d50, 0.4f, 8.0f, heq, leq);
  EXPECT_FLOAT_EQ(hc, heq);
}

TEST(FricLib, StressesStreamingAndWalls) {
  float du, dv, ur, tx, ty;
  BED_CURRENT_WAVE_STRESS(2.0f, 0.3f, 0.4f, 0.3f, 0.4f, du, dv, ur, tx, ty);
  EXPECT_EQ(tx, 0.0f);
  EXPECT_EQ(ty, 0.0f);
  EXPECT_EQ(ur, 1.0e-8f);
  BED_CURRENT_WAVE_STRESS(2.0f, 0.3f, 0.4f, 0.0f, 0.0f, du, dv, ur, tx, ty);
  EXPECT_FLOAT_EQ(tx, 1.2f);
  EXPECT_FLOAT_EQ(ty, 1.6f);

  EXPECT_NEAR(WALL_COEF(0.5f, 0.001f), 0.004143f, 5e-7f);
  EXPECT_EQ(WALL_COEF(0.5f, 0.0f), WALL_COEF(0.5f, 1.0e-6f));
  EXPECT_NEAR(WALL_COEF(0.5f, 2.0f), 1.6e7f, 0.01e7f);  // z0 >= d uses 0.9999 d
  EXPECT_LE(WALL_COEF(0.5f, 2.0f), 1.61e7f);

  float tsk = 0, tskmax = 0;
  FRIC_SKIN(1.0f, 0.02f, 0.2f, 0.001f, 0.001f, tsk, tskmax);
  const float bb = std::log(10.0f) - 1.0f;
  EXPECT_NEAR(tsk, 1.0f / (1.0f + 1.5625f * 0.1f * bb * bb), 1e-6f);
  EXPECT_NEAR(tskmax, tsk * 1.8f, 1e-6f);

  const float fw = 3.6147f * std::pow(1.25e-5f / 8.0f, 0.52f);
  EXPECT_NEAR(FRIC_STREAMING_STRESS(1025.0f, 0.5f, 1.0f, 8.0f, 80.0f), 0.0637f * 1025.0f * fw * 0.1f, 1e-6f);
  // Uw 1 m/s, T 8 s, L 60 m: 0.030 Pa (not 1.69 Pa, which L/T would give).
  EXPECT_NEAR(FRIC_STREAMING_STRESS(1025.0f, 0.5f, 1.0f, 8.0f, 60.0f), 0.0301f, 0.0005f);

  // Rough wall far from the viscous layer: a value between 0 and the start value's order.
  float gamma = 0.0f;
  WALL_GAMMA(1.0e-6f, 0.5f, 0.001f, 1.0f, gamma);
  EXPECT_GT(gamma, 0.0f);
  EXPECT_LT(gamma, 0.1f);
  // Viscous layer: nu / d.
  WALL_GAMMA(1.0e-2f, 0.01f, 0.0001f, 0.001f, gamma);
  EXPECT_NEAR(gamma, 1.0f, 1e-6f);
}

}  // namespace
