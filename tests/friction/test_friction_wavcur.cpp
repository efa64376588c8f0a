// Wave-current bed-stress models: table of hand cases, interpolators, maximum stresses and the
// models inside the per-step evaluation.
#include <cmath>
#include <functional>

#include "friction_test_util.h"

using namespace tqr;

namespace {

constexpr float kRho = 1025.0f;
constexpr double kPi = 3.14159265358979;

struct FricWavcur : frictest::FricTest {
  static void model(int m) {
    g_fric = FRIC_DEF{};
    g_fric.wavcurmodel = m;
    FRIC_WAVCUR_INIT();
  }
  // Runs model m (1..7) on one cell; cd is the depth for HT91.
  struct Out {
    float speed = -1, uelwc = -1, taub = -1;
  };
  static Out run(int m, float cd, float z0, float u, float v, float us, float vs, float uw,
                 float t, float phiw) {
    model(m);
    Out o;
    float ustar = 0;
    switch (m) {
      case 1: FRIC_WAVCURMEAN_QUAD(kRho, cd, u, v, us, vs, uw, o.speed, o.uelwc, o.taub, ustar); break;
      case 2: FRIC_WAVCURMEAN_DATA2(kRho, cd, z0, u, v, us, vs, uw, t, o.speed, o.uelwc, o.taub); break;
      case 3: FRIC_WAVCURMEAN_DATA13(kRho, cd, z0, u, v, us, vs, uw, t, phiw, o.speed, o.uelwc, o.taub); break;
      case 4: FRIC_WAVCURMEAN_HT91(kRho, cd, z0, u, v, us, vs, uw, t, phiw, o.speed, o.uelwc, o.taub); break;
      case 5: FRIC_WAVCURMEAN_F84(kRho, cd, z0, u, v, us, vs, uw, t, phiw, o.speed, o.uelwc, o.taub); break;
      case 6: FRIC_WAVCURMEAN_DSK88(kRho, cd, z0, u, v, us, vs, uw, t, phiw, o.speed, o.uelwc, o.taub); break;
      default: FRIC_WAVCURMEAN_GM79(kRho, cd, z0, u, v, us, vs, uw, t, phiw, o.speed, o.uelwc, o.taub); break;
    }
    return o;
  }
};

TEST_F(FricWavcur, CoefficientTablesByModel) {
  model(2);  // DATA2 keeps no table
  EXPECT_EQ(g_fric.wccoef.J, 0.0f);
  model(3);
  EXPECT_EQ(g_fric.wccoef.J, 8.8f);
  EXPECT_EQ(g_fric.wccoef.q[1], -2.41f);
  EXPECT_EQ(g_fric.wcfwtab[0], 0.0f);
  model(4);
  EXPECT_EQ(g_fric.wccoef.I, 0.82f);
  EXPECT_FLOAT_EQ(std::exp(g_fric.wcfwtab[1]), 0.0272f);
  EXPECT_FLOAT_EQ(std::exp(g_fric.wccdtab[3]), 0.00141f);
  model(6);
  EXPECT_EQ(g_fric.wccoef.q[2], 2.60f);
  EXPECT_FLOAT_EQ(std::exp(g_fric.wcfwtab[3]), 0.00661f);
  EXPECT_EQ(g_fric.wccdtab[0], 0.0f);  // only HT91 has a drag table
  model(7);
  EXPECT_EQ(g_fric.wccoef.J, 0.5f);
  EXPECT_EQ(g_fric.wccoef.n[3], -0.15f);
}

TEST_F(FricWavcur, HandCasesOfTheModels) {
  // DATA2 without waves: the current law whatever the mass flux.
  for (float us : {0.0f, 0.7f}) {
    const Out o = run(2, 0.003f, 0.001f, 0.3f, 0.4f, us, -us, 0.0005f, 8.0f, 0.0f);
    EXPECT_FLOAT_EQ(o.speed, 0.5f);
    EXPECT_FLOAT_EQ(o.uelwc, 0.5f);
    EXPECT_FLOAT_EQ(o.taub, kRho * 0.003f * 0.25f);
  }
  // DATA2 with Uw 1, T 8, z0 0.001: r = 42.44, fw = 0.237 r^-0.52 = 0.0338.
  {
    const double r = (8.0 / (2 * kPi)) / 0.03;
    EXPECT_NEAR(r, 42.44, 0.005);
    const double fw = 0.237 * std::pow(r, -0.52);
    EXPECT_NEAR(fw, 0.0338, 0.00005);
    const double tauc = kRho * 0.003 * 0.25, tauw = 0.5 * kRho * fw;
    const double y = 1.0 + 1.2 * std::pow(tauw / (tauc + tauw), 3.2);
    const Out o = run(2, 0.003f, 0.001f, 0.3f, 0.4f, 0.0f, 0.0f, 1.0f, 8.0f, 0.0f);
    EXPECT_NEAR(o.taub, y * tauc, 1e-5 * y * tauc);
    EXPECT_GT(o.taub, 1.5f * tauc);  // the waves raise the stress felt by the current
    EXPECT_LT(o.taub, 2.2f * tauc);
  }
  // Parametric models without current: factor 1, no stress.
  for (int m = 3; m <= 7; ++m) {
    const Out o = run(m, m == 4 ? 10.0f : 0.003f, 0.001f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 8.0f, 0.5f);
    EXPECT_EQ(o.taub, 0.0f) << m;
    EXPECT_EQ(o.uelwc, 0.0f) << m;
    EXPECT_EQ(FRIC_WAVCURMEAN_FAC(0.0f, 5.0f, 0.003f, 0.02f, 0.0f), 1.0f);
  }
  // QUAD without orbital velocity still works on the velocity relative to the mass flux.
  {
    const Out o = run(1, 0.003f, 0.001f, 0.3f, 0.4f, 0.3f, 0.0f, 0.0f, 8.0f, 0.0f);
    EXPECT_FLOAT_EQ(o.speed, 0.4f);
    EXPECT_FLOAT_EQ(o.uelwc, 0.4f);
    EXPECT_FLOAT_EQ(o.taub, kRho * 0.003f * 0.16f);
  }
  // With waves uelwc / speed is the factor of the current stress: taub = rho cd speed uelwc.
  for (int m = 1; m <= 7; ++m) {
    const float depth = 3.0f, z0 = 0.0005f;
    const Out o = run(m, m == 4 ? depth : 0.003f, z0, 0.3f, 0.2f, 0.05f, 0.0f, 0.8f, 7.0f, 0.6f);
    const float cd = m == 4 ? FRIC_CURDRAGCOEF_INTP(depth, z0) : 0.003f;
    EXPECT_NEAR(o.taub, kRho * cd * o.speed * o.uelwc, 1e-5f * o.taub) << m;
    EXPECT_GT(o.uelwc, o.speed) << m;
    EXPECT_LT(o.uelwc, 5.0f * o.speed) << m;  // weak current, strong waves
  }
}

TEST_F(FricWavcur, TableInterpolators) {
  // F84 at A/z0 = 1000: the table value.
  model(5);
  EXPECT_NEAR(FRIC_WAVFRICFAC_INTP(0.001f, 1.0f, 2.0f * static_cast<float>(kPi)), 0.0221f, 2e-6f);
  // Between two decades ln fw is linear in log10 A/z0.
  EXPECT_NEAR(FRIC_WAVFRICFAC_INTP(0.001f, 1.0f, 2.0f * static_cast<float>(kPi) * std::sqrt(10.0f)),
              std::sqrt(0.0221 * 0.0102), 2e-6);
  // GM79 at A/z0 = 10: 0.1057^2 / 0.0316 = 0.354 by extrapolation, capped to 0.3; beyond 1e5 the
  // last segment goes on.
  model(7);
  EXPECT_NEAR(0.1057 * 0.1057 / 0.0316, 0.354, 0.001);
  EXPECT_FLOAT_EQ(FRIC_WAVFRICFAC_INTP(0.1f, 1.0f, 2.0f * static_cast<float>(kPi)), 0.3f);
  EXPECT_NEAR(FRIC_WAVFRICFAC_INTP(1e-4f, 1.0f, 2.0f * static_cast<float>(kPi) * 100.0f),
              0.0069 * 0.0069 / 0.0135, 2e-6);
  // No orbital excursion: the cap, without a floating-point fault.
  EXPECT_EQ(FRIC_WAVFRICFAC_INTP(0.001f, 1.0f, 0.0f), 0.3f);
  // HT91 drag: geometric mean at h/z0 = 10^3.5, the table value at 10^4.
  model(4);
  EXPECT_NEAR(FRIC_CURDRAGCOEF_INTP(std::pow(10.0f, 3.5f) * 0.001f, 0.001f), 0.00338f, 0.000005f);
  EXPECT_NEAR(FRIC_CURDRAGCOEF_INTP(10.0f, 0.001f), 0.00237f, 1e-7f);
  // A depth near zero takes 1e-5 m: h/z0 = 0.01, two decades below the table, no fault.
  const float cd0 = FRIC_CURDRAGCOEF_INTP(0.0f, 0.001f);
  EXPECT_TRUE(std::isfinite(cd0));
  EXPECT_GT(cd0, 0.01231f);
}

TEST_F(FricWavcur, SoulsbyFactorAndMaximumStresses) {
  EXPECT_FLOAT_EQ(FRIC_WAVCURMAX_SOULSBY(1.0f, 1.0f, 0.0f), 2.0f);
  EXPECT_FLOAT_EQ(FRIC_WAVCURMAX_SOULSBY(1.0f, 1.0f, static_cast<float>(kPi / 2)), std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(FRIC_WAVCURMAX_SOULSBY(2.0f, 0.0f, 1.0f), 2.0f);

  // DATA13 factor, waves along the current (|cos| = 1), from the table's coefficients.
  model(3);
  {
    const double tauc = 0.8, tauw = 1.2, cd = 0.003, fw = 0.03;
    const double x = std::log10(fw / cd), X = tauc / (tauc + tauw);
    const double b = 0.47 + 0.69 + (-0.09 - 0.08) * x;
    const double p = -0.53 + 0.47 + (0.07 - 0.02) * x;
    const double q = 2.34 - 2.41 + (0.45 - 0.61) * x;
    const double y = 1.0 + b * std::pow(X, p) * std::pow(1.0 - X, q);
    EXPECT_NEAR(FRIC_WAVCURMEAN_FAC(0.8f, 1.2f, 0.003f, 0.03f, 0.0f), y, 1e-5);
    // Waves across the current: |cos|^J = 0, only the first coefficients act.
    const double y90 = 1.0 + (0.47 - 0.09 * x) * std::pow(X, -0.53 + 0.07 * x) *
                                 std::pow(1.0 - X, 2.34 + 0.45 * x);
    EXPECT_NEAR(FRIC_WAVCURMEAN_FAC(0.8f, 1.2f, 0.003f, 0.03f, static_cast<float>(kPi / 2)), y90,
                1e-5);
  }
  // GM79 maximum along the current.
  model(7);
  {
    const double tauc = 0.8, tauw = 1.2, cd = 0.003, fw = 0.03;
    const double x = std::log10(fw / cd), X = tauc / (tauc + tauw);
    const double a = 0.11 + 1.95 + (-0.49 - 0.28) * x;
    const double m = 0.65 - 0.22 + (0.15 + 0.06) * x;
    const double n = 0.71 - 0.19 + (0.17 - 0.15) * x;
    const double tmax = (1.0 + a * std::pow(X, m) * std::pow(1.0 - X, n)) * (tauc + tauw);
    EXPECT_NEAR(FRIC_WAVCURMAX(0.8f, 1.2f, 0.003f, 0.03f, 0.0f), tmax, 1e-5 * tmax);
    // Either stress alone: the sum.
    EXPECT_FLOAT_EQ(FRIC_WAVCURMAX(0.0f, 1.2f, 0.003f, 0.03f, 0.0f), 1.2f);
    EXPECT_FLOAT_EQ(FRIC_WAVCURMAX(0.8f, 0.0f, 0.003f, 0.03f, 0.0f), 0.8f);
  }
  // A wave stress lost against the current stress in single precision: factor 1, no fault.
  model(6);
  EXPECT_EQ(FRIC_WAVCURMEAN_FAC(1.0e9f, 1.0e-3f, 0.003f, 0.02f, 0.0f), 1.0f);
}

// The models inside FRIC_EVAL and FRIC_BED: the wave cells change, the calm cells keep the
// current law, and HT91 ignores the cell's drag coefficient.
TEST_F(FricWavcur, ModelsInTheStepEvaluation) {
  small_grid();
  flow_state(10.0f, 0.3f, 0.4f);
  g_run.couplingmode = 3;
  WAVE_DEF& wv = g_wave;
  const long n = g_geo.ncellsD;
  wv.Worb.resize(n, 0.0f);
  wv.Worbrep.resize(n, 0.0f);
  wv.Wper.resize(n, 8.0f);
  wv.waveangle.resize(n, 0.0f);
  for (long i = 1; i <= 4; ++i) wv.Worb(i) = wv.Worbrep(i) = 1.0f;  // cells 5..8 calm
  wv.Wper(4) = 0.0f;  // a wave cell without period
  for (int m = 1; m <= 7; ++m) {
    g_fric = FRIC_DEF{};
    g_fric.wavcurmodel = m;
    g_fric.fricmethod = 3;
    g_fric.fricconst = true;
    g_fric.fricvalue = 0.03f;  // ks 3 cm, z0 1 mm
    FRIC_INIT();
    FRIC_EVAL();
    const FRIC_DEF& f = g_fric;
    const float cd = f.cfrict(1);
    const float calm = m == 4 ? kRho * FRIC_CURDRAGCOEF_INTP(10.0f, f.rough(6)) * 0.25f
                              : kRho * cd * 0.25f;
    EXPECT_NEAR(f.taub(6), calm, 1e-6f * calm) << m;
    EXPECT_GT(f.taub(1), 1.1f * calm) << m;
    EXPECT_NEAR(f.ustar(1), std::sqrt(f.taub(1) / kRho), 1e-6f) << m;
    if (m >= 4) {
      EXPECT_NEAR(f.taub(4), calm, 1e-6f * calm) << m;  // no period: the current law
    }
    // The linearised coefficient of the boundary: cd * uelwc of the same model.
    const float bed = FRIC_BED(10.0f, cd, f.rough(1), 0.3f, 0.4f, 0.0f, 0.0f, 1.0f, 1.0f, 8.0f, 0.0f);
    EXPECT_NEAR(bed, cd * f.uelwc(1), 1e-6f * bed) << m;
    if (m == 4) {
      // HT91 works from the depth and roughness length, whatever the cell's drag coefficient.
      float speed = 0, uelwc = 0, taub = 0;
      FRIC_WAVCURMEAN_HT91(kRho, 10.0f, f.rough(1), 0.3f, 0.4f, 0.0f, 0.0f, 1.0f, 8.0f, 0.0f, speed,
                           uelwc, taub);
      EXPECT_EQ(f.taub(1), taub);
      EXPECT_NE(FRIC_CURDRAGCOEF_INTP(10.0f, f.rough(1)), cd);
    }
  }
}

}  // namespace
