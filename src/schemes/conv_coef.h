// Convection coefficient functions, normalised-variable face functions and limiters.
//
// A coefficient function gives the neighbour coefficient of a face from its diffusion conductance
// D (>= 0) and its flux F (positive out of the cell). A face function gives the weight psi of the
// normalised upwind value x (0 upwind, 1 linear, 2 downwind on a uniform grid). All are pure.
#pragma once

#include <array>

namespace tqr {

using CoefFunction = float (*)(float d, float f);
using FaceFunction = float (*)(float x);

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
