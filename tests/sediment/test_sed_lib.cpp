// Sediment formula library against published values and at the branch points of its formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sediment/sed_lib.h"
#include "sediment/sediment.h"

using namespace tqr;

namespace {

constexpr float g = 9.81f, nu = 1.0e-6f, s = 2650.0f / 1025.0f;

TEST(SedLib, PublishedValuesForFineSand) {
  const float dstar = DIAM2DSTAR(g, nu, s, 0.0002f);
  EXPECT_NEAR(dstar, 4.992f, 0.002f);
  // The start-up's factor: D* of a 1 m grain times the diameter.
  EXPECT_NEAR(DIAM2DSTAR(g, nu, s, 1.0f) * 0.0002f, dstar, 1e-4f);
  EXPECT_NEAR(FALLVEL_SOULSBY(nu, 0.0002f, dstar, 0.0f), 0.02531f, 2e-5f);
  EXPECT_NEAR(SHIELDS_SOULSBY(dstar), 0.0481f, 1e-4f);
  // van Rijn critical velocity, h 5 m, d50 0.25 mm, d90 0.5 mm.
  EXPECT_NEAR(CRITVEL_VANRIJN(5.0f, 0.00025f, 0.0005f), 0.3815f, 5e-4f);
  // Suspended adaptation of Lin at ws = 0.4 u*.
  EXPECT_NEAR(ADAPTSUSP_LIN(0.04f, 0.1f), 3.25f, 1e-5f);
  EXPECT_FLOAT_EQ(ADAPTSUSP_LIN(1.0e-9f, 1.0f), 0.1f);
  EXPECT_FLOAT_EQ(ADAPTSUSP_LIN(1.0e30f, 1.0f), 30.0f);
  EXPECT_NEAR(SED_PORO_WU_WANG(0.2f), 0.13f + 0.21f / std::pow(0.202f, 0.21f), 1e-6f);
}

TEST(SedLib, WuWangShieldsBranches) {
  struct Case {
    float dstar, expected;
  } cases[] = {{1.4999f, 0.126f * std::pow(1.4999f, -0.44f)},
               {1.5f, 0.1048f},
               {10.0f, 0.0685f * std::pow(10.0f, -0.27f)},
               {20.0f, 0.0173f * std::pow(20.0f, 0.19f)},
               {40.0f, 0.0115f * std::pow(40.0f, 0.3f)},
               {150.0f, 0.052f}};
  for (const auto& c : cases) EXPECT_NEAR(SHIELDS_WUWANG(c.dstar), c.expected, 1e-4f) << c.dstar;
  EXPECT_NEAR(SHIELDS_WUWANG(1.5f), 0.131f * std::pow(1.5f, -0.55f), 1e-6f);
}

TEST(SedLib, CriticalVelocitySwitchesAtHalfMillimetre) {
  const float h = 2.0f, d90 = 0.001f, lg = std::log10(4.0f * h / d90);
  EXPECT_FLOAT_EQ(CRITVEL_VANRIJN(h, 0.0005f, d90), 8.5f * std::pow(0.0005f, 0.6f) * lg);
  const float below = std::nextafter(0.0005f, 0.0f);
  EXPECT_FLOAT_EQ(CRITVEL_VANRIJN(h, below, d90), 0.19f * std::pow(below, 0.1f) * lg);
  const float T = 8.0f;
  EXPECT_FLOAT_EQ(CRITVEL_KOMAR_MILLER(g, T, s, 0.0005f),
                  0.95f * std::pow((s - 1) * g, 0.57f) * std::pow(0.0005f, 0.43f) * std::pow(T, 0.14f));
}

// A current exactly at the critical velocity moves nothing; just above it, both loads are positive.
TEST(SedLib, CriticalCurrentGivesNoTransport) {
  const float h = 3.0f, d50 = 0.0002f, d90 = 0.0004f, dstar = DIAM2DSTAR(g, nu, s, d50);
  const float ucr = CRITVEL_VANRIJN(h, d50, d90);
  float qb = -1, qs = -1;
  SEDTRANS_CUR_SOULSBY(g, h, ucr, s, d50, d90, dstar, 1.0f, qb, qs);
  EXPECT_EQ(qb, 0.0f);
  EXPECT_EQ(qs, 0.0f);
  SEDTRANS_CUR_VANRIJN(g, h, ucr, s, d50, d90, dstar, 1.0f, qb, qs);
  EXPECT_EQ(qb, 0.0f);
  EXPECT_EQ(qs, 0.0f);
  SEDTRANS_CUR_SOULSBY(g, h, 1.5f * ucr, s, d50, d90, dstar, 1.0f, qb, qs);
  EXPECT_GT(qb, 0.0f);
  EXPECT_GT(qs, 0.0f);
  SEDTRANS_CUR_VANRIJN(g, h, 1.5f * ucr, s, d50, d90, dstar, 1.0f, qb, qs);
  EXPECT_GT(qb, 0.0f);
  EXPECT_GT(qs, 0.0f);
  // Hiding (fac 4) doubles the critical velocity.
  SEDTRANS_CUR_VANRIJN(g, h, 1.9f * ucr, s, d50, d90, dstar, 4.0f, qb, qs);
  EXPECT_EQ(qb, 0.0f);
  // Waves: no transport until the effective velocity exceeds the threshold by more than 1e-6.
  SEDTRANS_WAVCUR_VANRIJN(g, h, 0.0f, 0.0f, 8.0f, s, d50, d90, dstar, 1.0f, qb, qs);
  EXPECT_EQ(qb, 0.0f);
  EXPECT_EQ(qs, 0.0f);
  SEDTRANS_WAVCUR_VANRIJN(g, h, 1.0f, 1.0f, 8.0f, s, d50, d90, dstar, 1.0f, qb, qs);
  EXPECT_GT(qs, 0.0f);
}

TEST(SedLib, WatanabeShearAndRate) {
  // An orbital excursion below 2.5 d50 floors A/ks at 1: fw = exp(5.5 - 6.3).
  float taumax = 0;
  const float rho = 1025.0f, Uw = 0.001f, T = 1.0f;
  SHEARWATANABECW(rho, 0.0002f, 0.0f, 0.0f, Uw, T, taumax);
  EXPECT_NEAR(taumax / (0.5f * rho * Uw * Uw), std::exp(-0.8f), 1e-5f);
  // Mean and wave stress at right angles add as a vector.
  SHEARWATANABECW(rho, 0.0002f, 3.0f, 1.5707964f, Uw, T, taumax);
  const float tauw = 0.5f * rho * std::exp(-0.8f) * Uw * Uw;
  EXPECT_NEAR(taumax, std::sqrt(9.0f + tauw * tauw), 1e-5f);
  const float saved = g_sed.awatrg;
  g_sed.awatrg = 0.5f / 1025.0f / 9.81f;
  float q = -1;
  SEDTRANS_WAVCUR_WATANABE(1.0f, 0.2f, 0.2f, 1.0f, q);
  EXPECT_EQ(q, 0.0f);
  SEDTRANS_WAVCUR_WATANABE(2.0f, 0.5f, 0.2f, 1.0f, q);
  EXPECT_NEAR(q, 0.3f * g_sed.awatrg * 2.0f, 1e-12f);
  g_sed.awatrg = saved;
}

TEST(SedLib, BedLoadVelocities) {
  EXPECT_EQ(BEDVEL_FREDSOE(1025.0f, 1.0f, 0.05f, 0.05f), 0.0f);
  EXPECT_EQ(BEDVEL_FREDSOE(1025.0f, 1.0f, 0.05f, 0.04f), 0.0f);
  EXPECT_NEAR(BEDVEL_FREDSOE(1025.0f, 1.0f, 0.05f, 0.2f),
              10.0f * std::sqrt(1.0f / 1025.0f) * (1.0f - 0.7f * 0.5f), 1e-6f);
  // Below the threshold the transport stage is floored, never negative.
  const float v = BEDVEL_VANRIJN_WU(g, 0.1f, 0.2f, s, 0.0002f);
  EXPECT_GT(v, 0.0f);
  EXPECT_LT(v, 1e-8f);
}

TEST(SedLib, ClassLimitsAndPercentiles) {
  const float diam[3] = {0.1f, 0.2f, 0.4f};
  float lim[4] = {};
  DIAM2DIAMLIM(3, diam, lim);
  const float expect[4] = {0.0707f, 0.1414f, 0.2828f, 0.5657f};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(lim[k], expect[k], 1e-4f);
  float back[3] = {};
  DIAMLIM2DIAM(3, lim, back);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], diam[k], 1e-6f);

  const float d2[2] = {1e-4f, 1e-3f};
  const float l2[3] = {3.1623e-5f, 3.1623e-4f, 3.1623e-3f};
  const float ll2[3] = {std::log(l2[0]), std::log(l2[1]), std::log(l2[2])};
  const float f[2] = {0.5f, 0.5f};
  EXPECT_NEAR(SED_DPER(2, d2, l2, ll2, f, 0.5f), 3.1623e-4f, 1e-8f);
  EXPECT_NEAR(SED_DPER(2, d2, l2, ll2, f, 0.9f), 1.9953e-3f, 1e-6f);
  EXPECT_FLOAT_EQ(SED_DPER(2, d2, l2, ll2, f, 1.0f), l2[2]);
  EXPECT_FLOAT_EQ(SED_DPER(2, d2, l2, ll2, f, 0.0f), l2[0]);
  // Two classes of one diameter are one span from the lower to the upper limit.
  const float same[2] = {2e-4f, 2e-4f};
  EXPECT_NEAR(SED_DPER(2, same, l2, ll2, f, 0.5f), std::sqrt(l2[0] * l2[2]), 1e-7f);
}

TEST(SedLib, SettlingVelocityLaws) {
  // Grains of 65 micrometres and below settle by Stokes' law.
  EXPECT_NEAR(FALLVEL_VANRIJN(g, nu, s, 5e-5f), (s - 1) * g * 25e-10f / (18 * nu), 1e-7f);
  EXPECT_NEAR(FALLVEL_VANRIJN(g, nu, s, 2e-3f), 1.1f * std::sqrt((s - 1) * g * 2e-3f), 1e-6f);
  // The other laws agree with Soulsby's within 30 % for fine sand.
  const float d = 0.0002f, dstar = DIAM2DSTAR(g, nu, s, d), ws = FALLVEL_SOULSBY(nu, d, dstar, 0.0f);
  for (float w : {FALLVEL_VANRIJN(g, nu, s, d), FALLVEL_ZHANG(g, nu, s, d), FALLVEL_RUBY(g, nu, s, d),
                  FALLVEL_WU_WANG(nu, 0.7f, d, dstar)}) {
    EXPECT_GT(w, 0.7f * ws);
    EXPECT_LT(w, 1.3f * ws);
  }
}

}  // namespace
