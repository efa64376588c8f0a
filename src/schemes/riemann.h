// Approximate Riemann solvers of the depth-averaged shallow-water equations across one face:
// numerical flux of mass and of the two momentum components per unit face length, from the
// left and right states and the face's unit normal (pointing from left to right).
//
// h: total depth; z: the mass variable whose jump enters the dissipative terms; u, v: velocity.
// The physical fluxes carry no hydrostatic pressure term. Gravity, hdry (HLL) and hmin (HLLC)
// come from the flow settings.
#pragma once

#include <array>

namespace tqr {

using RiemannFlux = std::array<float, 3>;  // mass, x-momentum, y-momentum

void HLL(float hL, float hR, float zL, float zR, float uL, float uR, float vL, float vR, float nx,
         float ny, RiemannFlux& flux);
void HLLC(float hL, float hR, float zL, float zR, float uL, float uR, float vL, float vR, float nx,
          float ny, RiemannFlux& flux);
// No dry test: both depths 0 divide by zero.
void ROE(float hL, float hR, float zL, float zR, float uL, float uR, float vL, float vR, float nx,
         float ny, RiemannFlux& flux);

}  // namespace tqr
