// The Lund-VANT formula of the explicit legacy sediment family (double precision): cells against
// values worked from the formula's definition, its limits (no waves, no current, ripple regimes,
// friction caps, mixing floor), the wavelength approximation, grain size and fall velocity, and
// calls from a parallel loop.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "explicit/explicit_legacy.h"
#include "flow/flow.h"
#include "sediment/sed_lib.h"
#include "sediment/sed_lundvant.h"

using namespace tqr;

namespace {

constexpr double kNu = 1.0e-6, kRhow = 1025.0, kRhos = 2650.0;
const double kPiSingle = static_cast<double>(3.14159265f);

// Gravity as the formula reads it, set for the test's lifetime.
struct Gravity {
  float saved = g_flow.grav;
  Gravity() { g_flow.grav = 9.81f; }
  ~Gravity() { g_flow.grav = saved; }
};

LUNDVANT_OUT cell(double H, double T, double Db, double U, double h, double d50, double phi,
                  int ripples = 1) {
  LUNDVANT_OUT o;
  LUNDVANT_(H, T, Db, U, h, d50, phi, kNu, kRhow, kRhos, ripples, o);
  return o;
}

void expect_rel(double got, double want, const char* what) {
  EXPECT_NEAR(got, want, 1.0e-9 * std::fabs(want) + 1.0e-18) << what;
}

}  // namespace

// Whole cells against values worked independently from the formula's definition, with gravity
// the single-precision 9.81: current alone with ripples; waves at an angle with breaking; waves
// without ripples on coarser sand.
TEST(ExpLundVant, CellsMatchTheWorkedValues) {
  const Gravity g;
  struct Case {
    double H, T, Db, U, h, d50, phi;
    int rip;
    double qb, qs, pf, cR, ws, usc, usw, taucr, tcwm, tcwmax, eps, fc, fw;
  } cases[] = {
      {0, 0, 0, 1.0, 2.0, 2e-4, 0, 1, 3.0273468334545823e-05, 0.0004136402491019817,
       0.5287157704960964, 0.0007823489901083548, 0.02531123035515433, 0.06103443202414331, 0.0,
       0.15348362532666596, 1.5830569409083175, 1.5830569409083175, 0.013725857527244489,
       0.007450403785019541, 0.0},
      {1.0, 8.0, 50.0, 0.5, 3.0, 2e-4, 0.5, 1, 2.6821293175249715e-05, 0.00016043294502716672,
       0.5381605697533257, 0.0005962270520885752, 0.02531123035515433, 0.02869143093531262,
       0.06297564749772468, 0.15348362532666596, 2.32738213725727, 4.357413547120909,
       0.013674509311092148, 0.006585585672926512, 0.011056835685040813},
      {0.5, 6.0, 0.0, 0.3, 1.5, 3e-4, 2.0, 0, 7.512504198579327e-06, 2.239732945981911e-06,
       0.11388861384949836, 6.555331770454465e-05, 0.04348527907062848, 0.011784413148784166,
       0.04702606684988252, 0.180257139293247, 1.199607831193367, 2.3295718226740227,
       0.004952487593438994, 0.0030860531835830477, 0.012147086827558775},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("U " + std::to_string(c.U) + " T " + std::to_string(c.T));
    const LUNDVANT_OUT o = cell(c.H, c.T, c.Db, c.U, c.h, c.d50, c.phi, c.rip);
    expect_rel(o.qb, c.qb, "qb");
    expect_rel(o.qs, c.qs, "qs");
    expect_rel(o.pf, c.pf, "pf");
    expect_rel(o.cR, c.cR, "cR");
    expect_rel(o.ws, c.ws, "ws");
    expect_rel(o.ustarc, c.usc, "u*c");
    expect_rel(o.ustarw, c.usw, "u*w");
    expect_rel(o.taucr, c.taucr, "taucr");
    expect_rel(o.taucwm, c.tcwm, "tau'cw,m");
    expect_rel(o.taucwmax, c.tcwmax, "tau'cw,max");
    expect_rel(o.eps, c.eps, "eps");
    expect_rel(o.fc, c.fc, "fc");
    expect_rel(o.fw, c.fw, "fw");
  }
}

// Limits: a period of 0 is a current alone whatever the height; no current and no waves moves
// nothing; the profile factor keeps its value where no suspended load is computed; weak mixing is
// floored at 1e-6 m2/s.
TEST(ExpLundVant, LimitsOfNoWavesNoCurrentAndWeakMixing) {
  const Gravity g;
  const LUNDVANT_OUT still = cell(0, 0, 0, 0.8, 2.0, 2e-4, 0);
  const LUNDVANT_OUT tall = cell(1.5, 0.0, 30.0, 0.8, 2.0, 2e-4, 1.0);
  EXPECT_EQ(tall.fw, 0.0);
  EXPECT_EQ(tall.ustarw, 0.0);
  EXPECT_EQ(tall.qb, still.qb);
  EXPECT_EQ(tall.taucwm, still.taucwm);
  EXPECT_GT(still.qb, 0.0);

  // U = T = 0: the friction factor of the grain roughness alone, every stress and rate 0.
  LUNDVANT_OUT z;
  z.pf = -7.0;
  LUNDVANT_(0, 0, 0, 0, 2.0, 2e-4, 0, kNu, kRhow, kRhos, 1, z);
  const double fc = 2.0 * std::pow(0.4 / (1.0 + std::log(2.0 * 2e-4 / 30.0 / 2.0)), 2.0);
  EXPECT_NEAR(z.fc, fc, 1e-12);
  for (double v : {z.qb, z.qs, z.cR, z.ustarc, z.ustarw, z.taucwm, z.taucwmax, z.fw})
    EXPECT_EQ(v, 0.0);
  // The mixing is floored; the profile factor follows it: (1e-6 / ws)(1 - exp(-ws h / 1e-6)).
  EXPECT_EQ(z.eps, 1.0e-6);
  EXPECT_NEAR(z.pf, 1.0e-6 / z.ws, 1e-15);

  // No depth: no suspended load, and the profile factor keeps what the caller held.
  LUNDVANT_OUT dry;
  dry.pf = -7.0;
  LUNDVANT_(0, 0, 0, 0.5, 0.0, 2e-4, 0, kNu, kRhow, kRhos, 1, dry);
  EXPECT_EQ(dry.qs, 0.0);
  EXPECT_EQ(dry.pf, -7.0);
}

// Wave ripples by mobility number: psi 8 gives eta/lambda 0.176 and kr,w = 0.2904 A; from psi 250
// on there are none. Friction factors never exceed 0.3.
TEST(ExpLundVant, WaveRipplesAndFrictionCaps) {
  const double g = 9.81, s = kRhos / kRhow, d50 = 2e-4, T = 8.0;
  struct Case { double psi, kr_over_A; } cases[] = {{8.0, 0.2904}, {250.0, 0.0}, {400.0, 0.0}};
  for (const Case& c : cases) {
    const double uw = std::sqrt(c.psi * (s - 1.0) * g * d50);
    const double A = uw * T / (2.0 * kPiSingle);
    LundShearT<double> sh;
    SHEARLUND(1, g, 3.0, 0.0, uw, T, 0.0, kRhos, kRhow, d50, sh);
    const double krw = sh.kw - 2.0 * d50 - sh.ksw;
    EXPECT_NEAR(krw / A, c.kr_over_A, 1e-9) << "psi " << c.psi;
    LundShearT<double> flat;
    SHEARLUND(0, g, 3.0, 0.0, uw, T, 0.0, kRhos, kRhow, d50, flat);
    EXPECT_EQ(flat.kw, 2.0 * d50 + flat.ksw) << "psi " << c.psi;
  }
  // Sweeps over depth (current) and orbital velocity (waves): the factors reach their cap of 0.3
  // and never pass it.
  double fcmax = 0.0, fwmax = 0.0;
  for (int k = 0; k <= 400; ++k) {
    LundShearT<double> sh;
    SHEARLUND(0, g, 0.0005 * std::pow(1.02, k), 0.0005, 0.002 * std::pow(1.02, k), 6.0, 0.3, kRhos,
              kRhow, 0.02, sh);
    EXPECT_LE(sh.fc, 0.3) << k;
    EXPECT_LE(sh.fw, 0.3) << k;
    fcmax = std::max(fcmax, sh.fc);
    fwmax = std::max(fwmax, sh.fw);
  }
  EXPECT_EQ(fcmax, 0.3);
  EXPECT_EQ(fwmax, 0.3);
}

// The wavelength approximation, the grain size, the fall velocity and the relations in single
// precision beside double.
TEST(ExpLundVant, WavelengthGrainSizeAndFallVelocity) {
  double L = 0, cg = 0, n = 0;
  DISPD(10.0, 10.0, 9.81, L, cg, n);
  EXPECT_NEAR(L, 92.374, 5e-4);
  EXPECT_GT(n, 0.5);
  EXPECT_LT(n, 1.0);
  EXPECT_NEAR(cg, L * n / 10.0, 1e-12);
  DISPD(4.0, 200.0, 9.81, L, cg, n);  // deep water: n = 1/2
  EXPECT_EQ(n, 0.5);
  EXPECT_NEAR(L, 9.81 * 16.0 / (2.0 * kPiSingle), 1e-6);

  const double dstar = DIAM2DSTAR(9.81, 1.0e-6, 2650.0 / 1025.0, 2.0e-4);
  EXPECT_NEAR(dstar, 4.992, 5e-4);
  EXPECT_NEAR(FALLVEL_SOULSBY(1.0e-6, 2.0e-4, dstar, 0.0), 0.0253, 5e-5);

  // The single-precision capacity and the double-precision formula share the relations.
  LundShear f;
  LundShearT<double> d;
  SHEARLUND(1, 9.81f, 2.5f, 0.7f, 0.6f, 9.0f, 0.4f, 2650.0f, 1025.0f, 2.5e-4f, f);
  SHEARLUND(1, 9.81, 2.5, 0.7, 0.6, 9.0, 0.4, 2650.0, 1025.0, 2.5e-4, d);
  EXPECT_NEAR(f.taucwmax, d.taucwmax, 1e-5 * d.taucwmax);
  EXPECT_NEAR(f.kw, d.kw, 1e-4 * d.kw);
  EXPECT_NEAR(f.fc, d.fc, 1e-5 * d.fc);
}

// The formula keeps no state: cells computed inside a parallel loop equal those computed one by
// one, bit for bit.
TEST(ExpLundVant, ParallelCallsGiveTheSerialResults) {
  const Gravity g;
  const int n = 400;
  std::vector<LUNDVANT_OUT> serial(n), par(n);
  auto inputs = [](int i, double& H, double& T, double& U, double& h) {
    H = 0.002 * (i % 300);
    T = (i % 3) ? 4.0 + 0.02 * i : 0.0;
    U = 0.003 * i;
    h = 0.2 + 0.01 * i;
  };
  for (int i = 0; i < n; ++i) {
    double H, T, U, h;
    inputs(i, H, T, U, h);
    LUNDVANT_(H, T, 10.0, U, h, 2e-4, 0.3, kNu, kRhow, kRhos, 1, serial[i]);
  }
#pragma omp parallel for schedule(dynamic, 7) num_threads(4)
  for (int i = 0; i < n; ++i) {
    double H, T, U, h;
    inputs(i, H, T, U, h);
    LUNDVANT_(H, T, 10.0, U, h, 2e-4, 0.3, kNu, kRhow, kRhos, 1, par[i]);
  }
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(par[i].qb, serial[i].qb) << i;
    ASSERT_EQ(par[i].qs, serial[i].qs) << i;
    ASSERT_EQ(par[i].eps, serial[i].eps) << i;
  }
}
