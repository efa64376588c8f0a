// Approximate Riemann solvers of the depth-averaged shallow-water equations across one face:
// numerical flux of mass and of the two momentum components per unit face length, from the
// left and right states and the face's unit normal (pointing from left to right).
//
// h: total depth; z: the mass variable whose jump enters the dissipative terms; u, v: velocity.
// The physical fluxes carry no hydrostatic pressure term. Gravity, hdry (HLL) and hmin (HLLC)
// are the caller's (the flow settings).
#pragma once

#include <array>

namespace tqr {

using RiemannFlux = std::array<float, 3>;  // mass, x-momentum, y-momentum

struct RiemannSettings {
  float grav = 9.81f;  // m/s2
  float hdry = 0.0f;   // m: HLL takes a side at or below it as dry
  float hmin = 0.0f;   // m: HLLC takes a side below it as dry
};

void HLL(const RiemannSettings& rs, float hL, float hR, float zL, float zR, float uL, float uR, float vL, float vR, float nx,
         float ny, RiemannFlux& flux);
void HLLC(const RiemannSettings& rs, float hL, float hR, float zL, float zR, float uL, float uR, float vL, float vR, float nx,
          float ny, RiemannFlux& flux);
// No dry test: both depths 0 divide by zero.
void ROE(const RiemannSettings& rs, float hL, float hR, float zL, float zR, float uL, float uR, float vL, float vR, float nx,
         float ny, RiemannFlux& flux);

}  // namespace tqr
