// Convection coefficient functions, normalised-variable face functions and limiters.
//
// A coefficient function gives the neighbour coefficient of a face from its diffusion conductance
// D (>= 0) and its flux F (positive out of the cell). A face function gives the weight psi of the
// normalised upwind value x (0 upwind, 1 linear, 2 downwind on a uniform grid). All are pure.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace tqr {

using CoefFunction = float (*)(float d, float f);
using FaceFunction = float (*)(float x);

// The coefficient functions, inline for loops that call one of them directly.
inline float zero_coef(float, float) { return 0.0f; }

inline float upwind_coef(float d, float f) { return d + std::max(-f, 0.0f); }

inline float hybrid_coef(float d, float f) {
  return std::max(-f, 0.0f) + d * std::max(0.0f, 1.0f - 0.5f * std::fabs(f) / std::max(d, 1.0e-6f));
}

inline float powerlaw_coef(float d, float f) {
  const float q = std::fabs(f) / std::max({d, std::fabs(f), 1.0e-6f});
  return std::max(-f, 0.0f) + d * (1.0f - std::pow(q, 5.0f));
}

// The blend q / (exp(q) - 1) tends to 1 as the Peclet number q goes to 0; where exp(q) - 1 is
// too small to divide by, the blend is taken from its series 1 - q/2, so a face without flux
// keeps its full diffusive coupling D.
inline float exponential_blend(float q) {
  const float e = std::exp(q) - 1.0f;
  return e < 1.0e-6f ? 1.0f - 0.5f * q : q / e;
}
inline float exponential_peclet(float d, float f) {
  return std::fabs(f) / std::max({d, 1.0e-6f, std::fabs(f)});
}
inline float exponential_coef(float d, float f) {
  return std::max(-f, 0.0f) + d * exponential_blend(exponential_peclet(d, f));
}

float ZEROCOEF(float d, float f);
float UPWINDCOEF(float d, float f);
float HYBRIDCOEF(float d, float f);
float POWERLAWCOEF(float d, float f);
float EXPONENTIALCOEF(float d, float f);

// Coefficient functions of the advection schemes 0..4 (NONE, UPWIND, HYBRID, POWERLAW,
// EXPONENTIAL).
inline constexpr std::array<CoefFunction, 5> coeffunctions = {ZEROCOEF, UPWINDCOEF, HYBRIDCOEF,
                                                              POWERLAWCOEF, EXPONENTIALCOEF};
// The coefficient function of advection scheme `advscheme`: the table for 0..4, upwind above
// (the higher-order schemes correct the upwind coefficient explicitly).
CoefFunction coef_function(int advscheme);

float GAMMADEFCOR(float x);
float CUBISTADEFCOR(float x);
float ALVSMARTDEFCOR(float x);
float HOABDEFCOR(float x);

// Flux limiters psi(r) of the gradient ratio r
float SUPERBEEFLUXLIM(float r);
float MINMODFLUXLIM(float r);
float OSHERFLUXLIM(float r);
float MUSCLFLUXLIM(float r);
float CHARMFLUXLIM(float r);
float HCUSFLUXLIM(float r);
float HQUICKFLUXLIM(float r);
float OSPREFLUXLIM(float r);
float KORENFLUXLIM(float r);
float VANALBADAFLUXLIM(float r);
float SMARTFLUXLIM(float r);

// Slope limiters s(a, b) of two one-sided differences
float MIMODSLOPE(float a, float b);
float FROMMSLOPE(float a, float b);
float VANLEERSLOPE(float a, float b);
float VANALBADASLOPE(float a, float b);
float DBLEMINMODSLOPE(float a, float b);

}  // namespace tqr
