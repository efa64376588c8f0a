// Lund-VANT routines on single cells: stresses without waves, the thresholds of roughness, bed
// load and reference concentration, the undertow threshold, the asymmetry polynomial branches,
// and the breaking fractions.
#include <gtest/gtest.h>

#include <cmath>

#include "sediment/sed_lundvant.h"
#include "steering/wave_breaking.h"

namespace {
constexpr float g = 9.81f, rhos = 2650.0f, rhow = 1025.0f;
}

using namespace tqr;

TEST(LundVant, WithoutWavesTheWaveStressesVanish) {
  LundShear sh;
  SHEARLUND(1, g, 2.0f, 1.0f, 0.0f, 10.0f, 0.0f, rhos, rhow, 2.0e-4f, sh);
  EXPECT_EQ(sh.fw, 0.0f);
  EXPECT_EQ(sh.tauw, 0.0f);
  EXPECT_EQ(sh.tauwmax, 0.0f);
  EXPECT_FLOAT_EQ(sh.taucw, sh.tauc);
  EXPECT_FLOAT_EQ(sh.taucwmax, sh.tauc);
  EXPECT_FLOAT_EQ(sh.fcw, sh.fc);
  // Current ripples: lambda 0.2 m, eta 0.2/7 m, kr = 7.5 eta^2 / lambda.
  const float kr = 7.5f * (0.2f / 7.0f) * (0.2f / 7.0f) / 0.2f;
  EXPECT_NEAR(sh.kc, 4.0e-4f + kr + sh.ksc, 1e-6f);
  EXPECT_GT(sh.ksc, 0.0f);
  // Friction factor of the total roughness, capped at 0.3; stress 0.5 rhow fc U^2.
  const float fc = 2.0f * std::pow(0.4f / (1.0f + std::log(sh.kc / 60.0f)), 2.0f);
  EXPECT_NEAR(sh.fc, fc, 1e-6f);
  EXPECT_NEAR(sh.tauc, 0.5f * rhow * fc, 1e-3f);
  EXPECT_LT(sh.tauc_s, sh.tauc);  // skin stress without ripples

  float cR, eps, qs, zs, usc, usw;
  SUSPLUND(g, 2.0f, 1.0f, 0.0f, rhos, rhow, 2.0e-4f, 0.025f, 5.06f, sh, 0.0f, 0.15f, cR, eps, qs, zs,
           usc, usw);
  EXPECT_EQ(usw, 0.0f);
  EXPECT_NEAR(usc, std::sqrt(0.5f * sh.fc), 1e-6f);
  // Only the current term mixes: eps = h (kc^3 u*c tauc / rhow)^(1/3).
  const float sc = 0.4f + 3.5f * std::pow(std::sin(1.5707963f * 0.025f / usc), 2.0f);
  const float kc = 0.4f * sc / 6.0f;
  EXPECT_NEAR(eps, 2.0f * std::cbrt(kc * kc * kc * usc * sh.tauc / rhow), 1e-5f);
  EXPECT_GT(cR, 0.0f);
  EXPECT_NEAR(qs, cR * zs, 1e-9f);
}

TEST(LundVant, SheetFlowRoughnessNeedsCurrentAndDepth) {
  struct Case { float h, U; bool sheet; } cases[] = {
      {2.0f, 0.001f, false}, {2.0f, 0.0011f, true}, {0.0009f, 0.5f, false}, {0.001f, 0.5f, true}};
  for (const Case& c : cases) {
    LundShear sh;
    SHEARLUND(1, g, c.h, c.U, 0.0f, 10.0f, 0.0f, rhos, rhow, 2.0e-4f, sh);
    EXPECT_EQ(sh.ksc > 0.0f, c.sheet) << c.h << " " << c.U;
    // Current ripples apply to any U > 0.
    EXPECT_GT(sh.kc, 2.0f * 2.0e-4f + 0.005f) << c.h << " " << c.U;
  }
}

TEST(LundVant, BedLoadAndReferenceConcentrationThresholds) {
  float qb = -1.0f;
  BEDLUND(g, rhos, rhow, 0.02f, 0.02f, 0.02f, 0.1f, qb);  // taucwmax' = 0.2 taucr
  EXPECT_EQ(qb, 0.0f);
  BEDLUND(g, rhos, rhow, 0.021f, 0.021f, 0.021f, 0.1f, qb);
  EXPECT_GT(qb, 0.0f);
  const float expect = 12.0f * std::sqrt(0.5f / rhow) * 0.5f * std::exp(-4.5f * 0.1f / 0.5f) / ((rhos - rhow) * g);
  BEDLUND(g, rhos, rhow, 0.5f, 0.5f, 0.5f, 0.1f, qb);
  EXPECT_NEAR(qb, expect, 1e-9f);

  // No reference concentration (and no suspended load) at theta_cwmax <= 0.2 theta_cr.
  LundShear sh;
  sh.fc = 0.005f;
  sh.tauc = sh.taucw = sh.taucwmax = 0.02f;
  float cR, eps, qs, zs, usc, usw;
  SUSPLUND(g, 2.0f, 0.1f, 0.0f, rhos, rhow, 2.0e-4f, 0.025f, 5.06f, sh, 0.0f, 0.1f, cR, eps, qs, zs, usc, usw);
  EXPECT_EQ(cR, 0.0f);
  EXPECT_EQ(qs, 0.0f);
  EXPECT_GE(eps, 1.0e-6f);
  // A negative dissipation adds nothing and leaves eps finite.
  float eps2;
  SUSPLUND(g, 2.0f, 0.1f, 0.0f, rhos, rhow, 2.0e-4f, 0.025f, 5.06f, sh, -50.0f, 0.1f, cR, eps2, qs, zs, usc, usw);
  EXPECT_EQ(eps2, eps);
}

TEST(LundVant, UndertowBelowThresholdGivesNoCrossShoreRates) {
  float Uu, Uuht, qsu, qsr, qbu;
  // Tiny wave: the undertow is far below 1e-4 m/s.
  CROSSMEAN(3.0f, 1.0e-4f, 8.0f, 60.0f, 0.0f, rhos, rhow, 2.0e-4f, 0.025f, 0.005f, 0.15f, 0.5f, 0.8f,
            1.0e-3f, 0.01f, Uu, Uuht, qsu, qsr, qbu);
  EXPECT_EQ(Uu, 0.0f);
  EXPECT_EQ(qsu, 0.0f);
  EXPECT_EQ(qsr, 0.0f);
  EXPECT_EQ(qbu, 0.0f);
  // A real breaking wave: all three positive, the undertow from its two terms.
  CROSSMEAN(2.0f, 1.0f, 8.0f, 35.0f, 0.5f, rhos, rhow, 2.0e-4f, 0.025f, 0.005f, 0.15f, 0.5f, 0.8f,
            1.0e-3f, 0.01f, Uu, Uuht, qsu, qsr, qbu);
  const float Hrms = 1.0f / std::sqrt(2.0f), c = 35.0f / 8.0f, ht = 2.0f - Hrms / 2.0f;
  EXPECT_NEAR(Uu, (0.08f * 1.12f * 0.78f * 2.0f * c * 0.5f + 0.76f * 0.08f * 9.81f * Hrms * Hrms / c) / ht, 1e-5f);
  EXPECT_NEAR(Uuht, Uu * ht / Hrms, 1e-5f);
  EXPECT_GT(qsu, 0.0f);
  EXPECT_GT(qsr, 0.0f);
  EXPECT_GT(qbu, 0.0f);
}

TEST(LundVant, AsymmetryBranches) {
  const float x = 28.99f;
  const float first = 0.04921138f + 0.04681084f * x - 0.005056764f * x * x + 0.0002841238f * x * x * x -
                      7.935128e-6f * x * x * x * x + 8.649462e-8f * x * x * x * x * x;
  EXPECT_NEAR(LUND_ASYMR(289.9f), first, 1e-4f);
  const float y = 2.9f;
  const float second = 0.2442656f + 0.002322352f * y - 0.0009955405f * y * y + 9.043785e-5f * y * y * y -
                       3.677715e-6f * y * y * y * y + 5.688513e-8f * y * y * y * y * y;
  EXPECT_NEAR(LUND_ASYMR(290.0f), second, 1e-6f);
  EXPECT_FLOAT_EQ(LUND_ASYMR(2000.0f), 0.21f);
  EXPECT_FLOAT_EQ(LUND_ASYMR(1.0e5f), 0.21f);
  float qba = -1.0f;
  ASYMMETRY(g, 2.0f, 0.5f, 8.0f, 40.0f, 0.5f, rhos, rhow, 2.0e-4f, 0.01f, 0.15f, 0.0f, 0.0f, qba);
  EXPECT_EQ(qba, 0.0f) << "no shear, no asymmetry transport";
  ASYMMETRY(g, 2.0f, 0.5f, 8.0f, 40.0f, 0.5f, rhos, rhow, 2.0e-4f, 0.01f, 0.15f, 0.6f, 0.9f, qba);
  EXPECT_GT(qba, 0.0f);
}

TEST(LundVant, BreakingFractions) {
  float Qb = -1.0f;
  BRKWAVRATIO(2.0f, 0.0f, 30.0f, 0.78f, Qb);
  EXPECT_EQ(Qb, 0.0f);
  BRKWAVRATIO(2.0f, 20.0f, 30.0f, 0.78f, Qb);
  EXPECT_GT(Qb, 0.95f);
  const float k = 6.2831853f / 30.0f, hm = (0.88f / k) * std::tanh(0.78f * k * 2.0f / 0.88f);
  BRKWAVRATIO(2.0f, 1.0f, 30.0f, 0.78f, Qb);
  EXPECT_NEAR(Qb, std::exp(-hm * hm), 1e-6f);
  float r = -1.0f;
  BRWRATIO(1.0f, 0.3f, 1.0f, r);  // b = 0.09
  EXPECT_EQ(r, 0.0f);
  BRWRATIO(1.0f, 1.0f, 1.0f, r);
  EXPECT_EQ(r, 1.0f);
  BRWRATIO(2.0f, 1.0f, 1.0f, r);  // b = 0.25
  EXPECT_GT(r, 0.0f);
  EXPECT_LT(r, 1.0f);
}
