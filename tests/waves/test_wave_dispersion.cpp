// Dispersion relation with currents and the breaking formulas of the column kernel.
#include <cmath>

#include "column_fixture.h"

namespace {

using tqr::g_wm;
using tqr::WCCG_INLINE;

constexpr double kG = 9.806;

// Exact root k of omega^2 = g k tanh(k h), in double precision.
double exact_k(double omega, double h) {
  double k = omega * omega / kG;
  for (int it = 0; it < 100; ++it) {
    const double t = std::tanh(k * h);
    const double f = kG * k * t - omega * omega;
    const double fp = kG * t + kG * k * h / (std::cosh(k * h) * std::cosh(k * h));
    k -= f / fp;
  }
  return k;
}

struct Disp {
  float c, cg, sigma, k;
};
Disp disp(float theta, float depth, float u, float v, float omega) {
  Disp d{};
  WCCG_INLINE(theta, depth, u, v, omega, d.c, d.cg, d.sigma, d.k);
  return d;
}

TEST(WaveDispersion, StartValueWithoutCurrentMatchesExactWavelengths) {
  struct Case {
    float period, depth;
    double wavelength;
  };
  const Case cases[] = {{10, 10, 92.35}, {10, 5, 67.67}, {10, 2, 43.69}, {10, 1, 31.10}, {8, 100, 99.88}};
  for (const Case& c : cases) {
    const float omega = 6.2831853f / c.period;
    const Disp d = disp(0.3f, c.depth, 0.0f, 0.0f, omega);
    const double exact = 2.0 * M_PI / exact_k(omega, c.depth);
    EXPECT_NEAR(exact, c.wavelength, 0.01) << c.period << " s, " << c.depth << " m";
    EXPECT_NEAR(2.0 * M_PI / d.k, exact, 0.008 * exact) << c.period << " s, " << c.depth << " m";
    const float kd = d.k * c.depth;
    EXPECT_NEAR(d.cg, d.c * (0.5f + kd / std::sinh(std::min(2.0f * kd, 10.0f))), 1e-5f * d.c);
    EXPECT_FLOAT_EQ(d.c, d.sigma / d.k);
  }
  // Worst relative error of the start value over the whole range of omega sqrt(h / g).
  double worst = 0.0, at = 0.0;
  for (double x = 0.01; x <= 4.0; x += 0.001) {
    const float h = 10.0f;
    const float omega = static_cast<float>(x / std::sqrt(h / kG));
    const double err = std::fabs(disp(0.0f, h, 0.0f, 0.0f, omega).k / exact_k(omega, h) - 1.0);
    if (err > worst) {
      worst = err;
      at = x;
    }
  }
  EXPECT_GT(worst, 0.0075);
  EXPECT_LT(worst, 0.0080);
  EXPECT_NEAR(at, 0.53, 0.03);
  // Intrinsic frequency recomputed from the start value.
  EXPECT_NEAR(disp(0.0f, 10.0f, 0.0f, 0.0f, 0.62831853f).sigma / 0.62831853f, 0.9936f, 1e-4f);
  EXPECT_NEAR(disp(0.0f, 500.0f, 0.0f, 0.0f, 0.62831853f).sigma / 0.62831853f, 1.0f, 1e-5f);
}

TEST(WaveDispersion, CurrentsShiftTheWavenumber) {
  const float omega = 6.2831853f / 8.0f, h = 5.0f, th = 0.4f;
  const Disp still = disp(th, h, 0.0f, 0.0f, omega);
  // Following current along the wave: longer waves, lower intrinsic frequency. The wavenumber
  // solves (omega - k U)^2 = g k tanh(k h) at its own k.
  const float u = 1.0f * std::cos(th), v = 1.0f * std::sin(th);
  const Disp fol = disp(th, h, u, v, omega);
  EXPECT_LT(fol.k, still.k * 0.95f);
  EXPECT_LT(fol.sigma, omega * 0.95f);
  EXPECT_NEAR((omega - fol.k) * (omega - fol.k) / (9.806f * fol.k * std::tanh(fol.k * h)), 1.0f, 1e-5f);
  // Opposing current: shorter waves.
  const Disp opp = disp(th, h, -0.5f * std::cos(th), -0.5f * std::sin(th), omega);
  EXPECT_GT(opp.k, still.k * 1.05f);
  EXPECT_GT(opp.sigma, omega);
  // A weak current, or one at 70 degrees to the wave, changes nothing.
  for (const Disp& d : {disp(th, h, 0.005f, 0.0f, omega),
                        disp(th, h, std::cos(th + 1.2217305f), std::sin(th + 1.2217305f), omega)}) {
    EXPECT_EQ(d.k, still.k);
    EXPECT_EQ(d.sigma, still.sigma);
    EXPECT_EQ(d.cg, still.cg);
  }
  EXPECT_NE(still.sigma, omega);  // recomputed from the start value
  // Blocking: waves cannot progress against a strong opposing current (here 3 s waves against
  // 4 m/s on 5 m): no absolute speed, and the wavenumber of the blocking point, where the group
  // speed is 4 m/s.
  const Disp blk = disp(0.0f, h, -4.0f, 0.0f, 6.2831853f / 3.0f);
  EXPECT_EQ(blk.cg, 4.0f);
  const float kd = blk.k * h, sg = std::sqrt(9.806f * blk.k * std::tanh(kd));
  EXPECT_NEAR(sg / blk.k * (0.5f + kd / std::sinh(2.0f * kd)), 4.0f, 1e-3f);
  EXPECT_FLOAT_EQ(blk.sigma, sg);
  // Faster than the longest waves (sqrt(g h) = 7 m/s): the wavenumber without current.
  const Disp sup = disp(0.0f, h, -8.0f, 0.0f, 6.2831853f / 3.0f);
  EXPECT_EQ(sup.k, disp(0.0f, h, 0.0f, 0.0f, 6.2831853f / 3.0f).k);
  EXPECT_EQ(sup.cg, 8.0f);
}

TEST(WaveDispersion, ExtremeDepthsStayFinite) {
  // A depth of 4e-5 m at 10 s: the start value keeps its precision (shallow-water limit).
  for (float h : {4e-5f, 1e-6f, 0.01f}) {
    const Disp d = disp(0.0f, h, 0.0f, 0.0f, 0.62831853f);
    ASSERT_TRUE(std::isfinite(d.k) && std::isfinite(d.c) && std::isfinite(d.cg)) << h;
    EXPECT_NEAR(d.c, std::sqrt(9.806f * h), 0.01f * std::sqrt(9.806f * h)) << h;
    EXPECT_NEAR(d.cg, d.c, 0.01f * d.c) << h;
  }
  // Deep water: capped hyperbolic terms, cg a little above c / 2.
  const Disp deep = disp(0.0f, 1000.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_NEAR(deep.cg / deep.c, 0.5f, 0.01f);
  EXPECT_GT(deep.cg / deep.c, 0.5f);
}

// ---- Breaking formulas

class WaveBreaking : public ::testing::Test {
 protected:
  void SetUp() override {
    wavetest::column_record(3, 5, 5, 1, 2.0f);
    set_row(2.0f, 0.02f, 1.0f);
  }
  void TearDown() override { tqr::WAVEMODEL_DEFAULT(); }
  // Mean wave of row 3 (run position 1) at depth d, slope s, height h.
  void set_row(float d, float s, float h) {
    float c, cg, sg, k;
    WCCG_INLINE(0.0f, d, 0.0f, 0.0f, 0.62831853f, c, cg, sg, k);
    g_wm.wmrowsig(1) = sg;
    g_wm.wmrowc(1) = c;
    g_wm.wmrowlen(1) = 6.2831853f / k;
    g_wm.wmrowdep(1) = d;
    g_wm.wmrowslope(1) = s;
    g_wm.wmhsrow(3) = h;
  }
  float db(int formula, int code = 1, int i = 2, float u = 0.0f) {
    float v = 0.0f;
    switch (formula) {
      case 0: tqr::WVBRK_INLINE(v, code, i, 1, 3, u, 0.0f); break;
      case 1: tqr::WVBRK1_INLINE(v, code, i, 1, 3); break;
      case 2: tqr::WVBRK2_INLINE(v, code, i, 1, 3, 0.62831853f); break;
      case 3: tqr::WVBRK3_INLINE(v, code, i, 1, 3); break;
      case 4: tqr::WVBRK4_INLINE(v, code, i, 1, 3); break;
    }
    return v;
  }
};

TEST_F(WaveBreaking, EveryFormulaBreaksHighWavesAndSparesTheBackwardSweep) {
  set_row(1.0f, 0.02f, 1.2f);
  for (int f = 0; f <= 4; ++f) {
    EXPECT_GT(db(f), 0.0f) << f;
    EXPECT_TRUE(std::isfinite(db(f))) << f;
    EXPECT_EQ(db(f, 6), 0.0f) << f;  // downwave of a dry cell
    EXPECT_EQ(db(f, 9), 0.0f) << f;
    g_wm.wmbackward = 1;
    EXPECT_EQ(db(f), 0.0f) << f;
    g_wm.wmbackward = 0;
  }
  // A calm row (no height) has nothing to break.
  set_row(1.0f, 0.02f, 0.0f);
  for (int f = 0; f <= 4; ++f) EXPECT_EQ(db(f), 0.0f) << f;
}

TEST_F(WaveBreaking, SlopeFormulasNeedAGentleShoalingSlopeAndAStep) {
  for (float s : {0.0f, -0.01f, 0.04f, 0.06f}) {
    set_row(1.0f, s, 1.2f);
    EXPECT_EQ(db(0), 0.0f) << s;
    EXPECT_EQ(db(1), 0.0f) << s;
  }
  set_row(1.0f, 0.02f, 1.2f);
  g_wm.wmstep = 0.0f;
  EXPECT_EQ(db(0), 0.0f);
  EXPECT_EQ(db(1), 0.0f);
}

TEST_F(WaveBreaking, OpposingCurrentLowersTheBreakingHeight) {
  // q = U / g^2 / Tp^3 s^0.25 L0 = 0.001 gives fc = 0.87: the same rate as a wave 1 / 0.87
  // times as high without the current.
  const float s = 0.02f, h = 0.5f;
  const float u = 0.001f * 9.806f * 9.806f * 1000.0f / std::pow(s, 0.25f) / g_wm.wml0;
  set_row(1.0f, s, h);
  const float with = db(0, 1, 2, -u);
  const float following = db(0, 1, 2, u);
  set_row(1.0f, s, h / 0.87f);
  const float higher = db(0);
  EXPECT_GT(with, 0.0f);
  EXPECT_NEAR(with, higher, 1e-4f * higher);
  set_row(1.0f, s, h);
  EXPECT_LT(following, with);  // a following current leaves fc = 1
}

TEST_F(WaveBreaking, BreakerFractionOfTheDefaultIndex) {
  // gamma 0.73 without the card; Qb recovered from Db = 8 (0.04 0.707) Qb omega Hm^2 / Hrms^2.
  struct Case {
    float b, qb;
  };
  const Case cases[] = {{0.6f, 0.0765f}, {0.75f, 0.2756f}, {0.9f, 0.6457f}, {0.15f, 0.0f}, {1.2f, 1.0f}};
  const float d = 2.0f, hm = 0.73f * d;
  for (const Case& c : cases) {
    set_row(d, 0.0f, c.b * hm * 1.414f);
    const float qb = db(2) * c.b * c.b / (8.0f * 0.04f * 0.707f * 0.62831853f);
    EXPECT_NEAR(qb, c.qb, 3e-4f) << c.b;
  }
  // With the card's index the same height breaks less.
  set_row(d, 0.0f, 0.75f * hm * 1.414f);
  const float def = db(2);
  g_wm.gammabj78 = 0.9f;
  EXPECT_LT(db(2), def);
}

TEST_F(WaveBreaking, FlagsOfTheUpwaveCellsSwitchTheLastFormula) {
  set_row(2.0f, 0.0f, 0.85f);  // below 0.72 Hm
  EXPECT_EQ(db(4, 1, 2), 0.0f);
  g_wm.wmbrkidx(1, 4) = 1;  // upwave neighbour of row 3 in column 1
  EXPECT_GT(db(4, 1, 2), 0.0f);
  EXPECT_GT(db(4, 1, 1), 0.0f);  // column 1 reads its own flags
  g_wm.wmbrkidx(1, 4) = 0;
  g_wm.wmbrkidx(2, 3) = 1;
  EXPECT_EQ(db(4, 1, 2), 0.0f);  // column 2's own flags are not read
  EXPECT_GT(db(4, 1, 3), 0.0f);
}

TEST(WaveErf, SeriesFollowsTheErrorFunction) {
  EXPECT_EQ(tqr::ERF_INLINE(0.0f), 0.0f);
  EXPECT_EQ(tqr::ERF_INLINE(3.5f), 1.0f);
  EXPECT_EQ(tqr::ERF_INLINE(3.01f), 1.0f);
  double worst = 0.0;
  for (int j = 1; j <= 3000; ++j) {
    const float x = 0.001f * static_cast<float>(j);
    worst = std::max(worst, std::fabs(static_cast<double>(tqr::ERF_INLINE(x)) - std::erf(static_cast<double>(x))));
    EXPECT_LE(tqr::ERF_INLINE(x), 1.0f);
  }
  EXPECT_LT(worst, 6e-5);
  EXPECT_GT(worst, 1e-5);  // the stop rule leaves a visible error near x = 3
}

}  // namespace

namespace {

// ---- Intrinsic frequencies and speeds of a run

class WaveRunSpeeds : public ::testing::Test {
 protected:
  void SetUp() override { wavetest::column_record(4, 6, 5, 2, 5.0f); }
  void TearDown() override { tqr::WAVEMODEL_DEFAULT(); }
  static Disp at(float theta, float d, float omega) { return disp(theta, d, 0.0f, 0.0f, omega); }
};

TEST_F(WaveRunSpeeds, IntrinsicFrequenciesOfTheColumnAndTheUpwaveColumn) {
  const float omega = 6.2831853f * g_wm.wmfreq(2);
  g_wm.wmdtot(2, 3) = 0.004f;  // raised to 0.01 m
  g_wm.wmdtot(1, 4) = 2.0f;
  g_wm.wmsigma.fill(-1.0f);
  g_wm.wmsigprev.fill(-1.0f);
  tqr::SGMA_INLINE(2, 3, 4, 2);
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(g_wm.wmsigma(3, k), at(g_wm.wmtheta(k), 0.01f, omega).sigma);
    EXPECT_EQ(g_wm.wmwavenum(3, 2, k), at(g_wm.wmtheta(k), 0.01f, omega).k);
    EXPECT_EQ(g_wm.wmsigma(4, k), at(g_wm.wmtheta(k), 5.0f, omega).sigma);
    EXPECT_EQ(g_wm.wmsigprev(4, k), at(g_wm.wmtheta(k), 2.0f, omega).sigma);
    EXPECT_EQ(g_wm.wmsigma(2, k), -1.0f);  // outside the run
    EXPECT_EQ(g_wm.wmsigprev(5, k), -1.0f);
  }
  tqr::SGMA_INLINE(1, 2, 2, 1);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(g_wm.wmsigprev(2, k), g_wm.wmsigma(2, k));
}

TEST_F(WaveRunSpeeds, MeanWaveOfEachRow) {
  // Depth falling along the sweep (west corners 5 m, east corners 4 m): positive slope along i.
  for (int j = 1; j <= g_wm.wmdimj2; ++j) g_wm.wmdnode(3, j) = 4.0f;
  g_wm.wmper(1, 3) = 8.0f;
  g_wm.wmcode(2, 4) = 6;
  tqr::VELOC_INLINE(2, 3, 4, 0.1f);
  EXPECT_NEAR(g_wm.wmrowdep(1), 4.5f, 1e-6f);
  EXPECT_NEAR(g_wm.wmrowslope(1), 2.0f / 20.0f, 1e-6f);
  EXPECT_EQ(g_wm.wmrowslope(2), 0.0f);  // downwave of a dry cell
  EXPECT_EQ(g_wm.wmrowsig(1), at(0.0f, 4.5f, 6.2831853f / 8.0f).sigma);
  EXPECT_NEAR(g_wm.wmrowlen(1), 6.2831853f / at(0.0f, 4.5f, 6.2831853f / 8.0f).k, 1e-4f);
  EXPECT_EQ(g_wm.wmcgnode(3, 2, 2), at(g_wm.wmtheta(2), 4.0f, 0.62831853f).cg);  // corner row 3: grid row 5
  // Backward reflection: a row whose downwave cell is dry takes its own depth.
  g_wm.ibref = 1;
  g_wm.wmdtot(2, 3) = 3.0f;
  g_wm.wmdtot(3, 3) = 0.0f;
  tqr::VELOC_INLINE(2, 3, 4, 0.1f);
  EXPECT_EQ(g_wm.wmrowdep(1), 3.0f);
  // Column 1 over a dry first column uses a period of 1 s; a cell without a period the peak period.
  g_wm.wmdep1max = 0.0f;
  tqr::VELOC_INLINE(1, 3, 3, 0.1f);
  EXPECT_EQ(g_wm.wmrowsig(1), at(0.0f, 4.5f, 6.2831853f).sigma);
  g_wm.wmper(1, 3) = 0.0f;
  tqr::VELOC_INLINE(2, 3, 3, 0.1f);
  EXPECT_EQ(g_wm.wmrowsig(1), at(0.0f, 3.0f, 6.2831853f / 10.0f).sigma);
}

}  // namespace
