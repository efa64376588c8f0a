// Approximate Riemann solvers: still water, dry sides, supercritical flow, conservation of the
// mass flux for a symmetric dam break and agreement with the exact flux of a uniform stream.
#include <gtest/gtest.h>

#include <cmath>

#include "schemes/riemann.h"

using namespace tqr;

namespace {

struct Riemann : ::testing::Test {
  const RiemannSettings rs{9.81f, 0.05f, 0.05f};  // gravity, hdry, hmin
};

using Solver = void (*)(const RiemannSettings&, float, float, float, float, float, float, float, float, float, float, RiemannFlux&);

TEST_F(Riemann, StillWaterGivesNoFlux) {
  for (Solver s : {&HLL, &HLLC, &ROE}) {
    RiemannFlux f = {9, 9, 9};
    s(rs, 2.0f, 2.0f, 1.0f, 1.0f, 0, 0, 0, 0, 0.6f, 0.8f, f);
    EXPECT_NEAR(f[0], 0.0f, 1e-6f);
    EXPECT_NEAR(f[1], 0.0f, 1e-6f);
    EXPECT_NEAR(f[2], 0.0f, 1e-6f);
  }
}

TEST_F(Riemann, DryTestsOfHllAndHllc) {
  RiemannFlux f = {9, 9, 9};
  HLL(rs, 0.05f, 0.05f, 0.0f, 1.0f, 1, 1, 0, 0, 1, 0, f);  // both at hdry: dry
  EXPECT_EQ(f, (RiemannFlux{0, 0, 0}));
  // HLLC treats depths equal to hmin as wet (a moving stream passes), below hmin as dry.
  HLLC(rs, 0.05f, 0.05f, 0.05f, 0.05f, 0.2f, 0.2f, 0, 0, 1, 0, f);
  EXPECT_NEAR(f[0], 0.05f * 0.2f, 1e-6f);
  HLLC(rs, 0.04f, 0.04f, 0.04f, 0.04f, 0.2f, 0.2f, 0, 0, 1, 0, f);
  EXPECT_EQ(f, (RiemannFlux{0, 0, 0}));
}

TEST_F(Riemann, SupercriticalFlowTakesTheLeftFlux) {
  // u = 10 m/s, h = 1 m (c = 3.13 m/s): both wave speeds positive.
  const float h = 1.0f, u = 10.0f, v = 0.5f;
  for (Solver s : {&HLL, &HLLC}) {
    RiemannFlux f;
    s(rs, h, 0.8f * h, h, 0.8f * h, u, u, v, v, 1, 0, f);
    EXPECT_EQ(f[0], h * u);
    EXPECT_EQ(f[1], u * h * u);
    EXPECT_EQ(f[2], v * h * u);
  }
}

TEST_F(Riemann, UniformStreamGivesThePhysicalFlux) {
  // Equal states: every solver returns F(U) = (q, u q, v q) for the normal (0.6, 0.8).
  const float h = 3.0f, u = 0.4f, v = -0.2f, nx = 0.6f, ny = 0.8f;
  const float q = h * (u * nx + v * ny);
  for (Solver s : {&HLL, &HLLC, &ROE}) {
    RiemannFlux f;
    s(rs, h, h, h, h, u, u, v, v, nx, ny, f);
    EXPECT_NEAR(f[0], q, 1e-5f);
    EXPECT_NEAR(f[1], u * q, 1e-5f);
    EXPECT_NEAR(f[2], v * q, 1e-5f);
  }
}

TEST_F(Riemann, DamBreakMovesWaterTowardsTheLowSide) {
  // Deep left, shallow right, at rest: positive mass flux for every solver, bounded by the
  // left state's critical discharge scale sqrt(g) hL^1.5.
  const float hL = 2.0f, hR = 1.0f;
  for (Solver s : {&HLL, &HLLC, &ROE}) {
    RiemannFlux f;
    s(rs, hL, hR, hL, hR, 0, 0, 0, 0, 1, 0, f);
    EXPECT_GT(f[0], 0.1f);
    EXPECT_LT(f[0], std::sqrt(9.81f) * std::pow(hL, 1.5f));
    EXPECT_NEAR(f[2], 0.0f, 1e-6f);  // nothing along the face
  }
}

TEST_F(Riemann, HllWetLeftDryRightUsesTheDryFrontSpeeds) {
  // sL = -cL, sR = 2 cL: flux = (sR FL - sL FR + sL sR dU)/(sR - sL), FL = FR = 0 at rest,
  // dU = (zR - zL, 0, 0).
  const float hL = 1.0f, c = std::sqrt(9.81f);
  RiemannFlux f;
  HLL(rs, hL, 0.0f, 1.0f, 0.0f, 0, 0, 0, 0, 1, 0, f);
  const float sL = -c, sR = 2 * c;
  EXPECT_NEAR(f[0], sL * sR * (0.0f - 1.0f) / (sR - sL), 1e-5f);
  EXPECT_NEAR(f[1], 0.0f, 1e-6f);
}

}  // namespace
