// Convection coefficient functions, face functions and limiters against their formulas.
#include <gtest/gtest.h>

#include <cmath>

#include "schemes/conv_coef.h"

using namespace tqr;

namespace {

TEST(ConvCoef, CoefficientFunctions) {
  struct Case {
    const char* name;
    CoefFunction fn;
    // d is the diffusion part of a face, f the flux through it, positive out of the cell, and a
    // the expected coefficient. The Peclet number in the names is |f|/d.
    float d, f, a;
  };
  const float e1 = 1.0f / (std::exp(1.0f) - 1.0f);
  // Upwind adds -f for inflow only: d = 2 stays 2 with f = 5 but becomes 2 + 5 = 7 with f = -5.
  // The power law at Peclet 1/2 loses 0.5^5 = 0.03125 of its diffusion. The value 4 + e1 is the
  // inflow 4 plus d times the blend at q = 1, although |f|/d is 4 there.
  const Case cases[] = {
      {"zero", ZEROCOEF, 3, -2, 0},
      {"upwind no flux", UPWINDCOEF, 2, 0, 2},
      {"upwind outflow", UPWINDCOEF, 2, 5, 2},
      {"upwind inflow", UPWINDCOEF, 2, -5, 7},
      {"hybrid no diffusion", HYBRIDCOEF, 0, -3, 3},
      {"hybrid no flux", HYBRIDCOEF, 2, 0, 2},
      {"hybrid Peclet 1", HYBRIDCOEF, 2, 2, 1},
      {"hybrid Peclet above 2", HYBRIDCOEF, 1, -3, 3},
      {"power law no flux", POWERLAWCOEF, 2, 0, 2},
      {"power law Peclet 1/2", POWERLAWCOEF, 2, 1, 2 * (1 - 0.03125f)},
      {"power law convection dominated", POWERLAWCOEF, 1, -4, 4},
      {"exponential Peclet 1", EXPONENTIALCOEF, 2, 2, 2 * e1},
      {"exponential convection dominated inflow", EXPONENTIALCOEF, 1, -4, 4 + e1},
      {"exponential Peclet 1/2", EXPONENTIALCOEF, 2, -1, 1 + 2 * 0.5f / (std::exp(0.5f) - 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.fn(c.d, c.f), c.a, 1e-5f);
  }
}

// The exponential blend q/(exp(q) - 1) tends to 1: a face without flux keeps its diffusion,
// and the coefficient is continuous towards small fluxes.
TEST(ConvCoef, ExponentialKeepsDiffusionWithoutFlux) {
  EXPECT_FLOAT_EQ(EXPONENTIALCOEF(2.0f, 0.0f), 2.0f);
  // Here q = 5e-8, less than half the float spacing above 1, so a single-precision exp(q) rounds
  // to 1 and the plain quotient would divide by zero.
  EXPECT_NEAR(EXPONENTIALCOEF(2.0f, 1.0e-7f), 2.0f, 1e-5f);
  EXPECT_NEAR(EXPONENTIALCOEF(2.0f, 2.0e-5f), 2.0f, 0.02f);  // single-precision exp(q) - 1
  EXPECT_FLOAT_EQ(EXPONENTIALCOEF(0.0f, 0.0f), 0.0f);
}

TEST(ConvCoef, SchemeTable) {
  EXPECT_EQ(coef_function(0), &ZEROCOEF);
  EXPECT_EQ(coef_function(4), &EXPONENTIALCOEF);
  EXPECT_EQ(coef_function(5), &UPWINDCOEF);
  EXPECT_EQ(coef_function(18), &UPWINDCOEF);
}

TEST(ConvCoef, FaceFunctions) {
  struct Case {
    FaceFunction fn;
    float x, psi;
  };
  // The CUBISTA pair at 0.75 and just above it checks that psi does not jump where the formula
  // changes.
  const Case cases[] = {
      {GAMMADEFCOR, 0.5f, 1.0f},       {GAMMADEFCOR, 0.25f, 0.5f},   {GAMMADEFCOR, 1.0f, 1.0f},
      {CUBISTADEFCOR, 0.75f, 1.5f},    {CUBISTADEFCOR, 0.7500001f, 1.5f},
      {CUBISTADEFCOR, 0.375f, 0.9f},   {CUBISTADEFCOR, 0.5f, 1.0f},
      {ALVSMARTDEFCOR, 0.25f, 2.5f * 0.25f / 0.75f}, {ALVSMARTDEFCOR, 0.9f, 1.5f},
      {HOABDEFCOR, 0.2f, 1.0f},        {HOABDEFCOR, 0.1f, 0.5f / 0.9f}, {HOABDEFCOR, 0.6f, 1.25f},
      {HOABDEFCOR, 0.8f, 2.0f},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.fn(c.x), c.psi, 1e-6f) << c.x;
  // Outside the range the correction must vanish. NaN stands for the 0/0 of a flat field: it fails
  // every ordered comparison, so a guard that only rejects x < 0 or x > 1 would let it through.
  for (FaceFunction fn : {GAMMADEFCOR, CUBISTADEFCOR, ALVSMARTDEFCOR, HOABDEFCOR}) {
    EXPECT_EQ(fn(0.0f), 0.0f);
    EXPECT_EQ(fn(1.0000001f), 0.0f);
    EXPECT_EQ(fn(-0.5f), 0.0f);
    EXPECT_EQ(fn(std::nanf("")), 0.0f);
  }
}

TEST(ConvCoef, FluxLimiters) {
  struct Case {
    float (*fn)(float);
    float r, psi;
  };
  // Equal successive slopes (r = 1) must give psi = 1, which second-order accuracy needs; the
  // large r reach the caps, such as 2 for Koren and 4 for SMART.
  const Case cases[] = {
      {SUPERBEEFLUXLIM, 0.25f, 0.5f}, {SUPERBEEFLUXLIM, 1.5f, 1.5f}, {SUPERBEEFLUXLIM, 3, 2},
      {SUPERBEEFLUXLIM, -1, 0},       {MINMODFLUXLIM, 0.5f, 0.5f},  {MINMODFLUXLIM, 3, 1},
      {OSHERFLUXLIM, 3, 2},           {MUSCLFLUXLIM, 1, 1},         {MUSCLFLUXLIM, -2, 0},
      {CHARMFLUXLIM, 1, 1},           {CHARMFLUXLIM, -1, 0},        {HCUSFLUXLIM, 1, 1},
      {HQUICKFLUXLIM, 1, 1},          {OSPREFLUXLIM, 1, 1},         {KORENFLUXLIM, 1, 1},
      {KORENFLUXLIM, 0.25f, 0.5f},    {KORENFLUXLIM, 10, 2},        {VANALBADAFLUXLIM, 1, 1},
      {SMARTFLUXLIM, 1, 1},           {SMARTFLUXLIM, 10, 4},        {SMARTFLUXLIM, 0.1f, 0.2f},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.fn(c.r), c.psi, 1e-6f) << c.r;
}

TEST(ConvCoef, SlopeLimiters) {
  // Two zero slopes must not end in 0/0.
  EXPECT_FLOAT_EQ(VANALBADASLOPE(0, 0), 0.0f);
  EXPECT_FLOAT_EQ(VANALBADASLOPE(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(FROMMSLOPE(1, -1), 0.0f);
  EXPECT_FLOAT_EQ(MIMODSLOPE(-2, -1), -1.0f);
  EXPECT_FLOAT_EQ(MIMODSLOPE(2, -1), 0.0f);
  EXPECT_FLOAT_EQ(VANLEERSLOPE(1, 3), 1.5f);
  EXPECT_FLOAT_EQ(VANLEERSLOPE(1, -3), 0.0f);
  // The smallest of twice either slope and their mean: min(2, 6, 2) = 2 here, and below the mean
  // -1.1 wins over -2 and -2.4.
  EXPECT_FLOAT_EQ(DBLEMINMODSLOPE(1, 3), 2.0f);
  EXPECT_FLOAT_EQ(DBLEMINMODSLOPE(-1, -1.2f), -1.1f);
}

}  // namespace
