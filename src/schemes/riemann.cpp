/*
 * Computes the flux through one face from the states on its two sides, by three interchangeable
 * methods. Each solver first builds a FaceStates, whose normal velocities, celerities and physical
 * fluxes it then combines. HLL and HLLC next settle which sides are wet, pick wave speeds and
 * choose the flux by the signs of those speeds; ROE subtracts a wave-by-wave dissipation from the
 * mean of the two fluxes. The square roots of the depths come before the dry tests, so depths must
 * not be negative. No state survives a call.
 */
#include "schemes/riemann.h"

#include <algorithm>
#include <cmath>


namespace tqr {

namespace {

// Normal velocities, celerities, normal discharges and physical fluxes of both sides.
struct FaceStates {
  float unL, unR, cL, cR, qL, qR;
  RiemannFlux FL, FR;
  FaceStates(float g, float hL, float hR, float uL, float uR, float vL, float vR, float nx, float ny) {
    unL = uL * nx + vL * ny;
    unR = uR * nx + vR * ny;
    cL = std::sqrt(g * hL);
    cR = std::sqrt(g * hR);
    qL = hL * unL;
    qR = hR * unR;
    FL = {qL, uL * qL, vL * qL};
    FR = {qR, uR * qR, vR * qR};
  }
  // Wave speeds when only one side is wet (a dry front); false when both sides are dry.
  bool dry_front(bool wetL, bool wetR, float& sL, float& sR) const {
    // A dry front runs at the wet side's normal velocity plus twice its celerity: unL = 1 and cL =
    // 2 give sL = -1 and sR = 5. With both sides dry sL and sR stay unset, so the result must be
    // tested before they are used.
    if (wetL) {
      sL = unL - cL;
      sR = unL + 2.0f * cL;
    } else if (wetR) {
      sL = unR - 2.0f * cR;
      sR = unR + cR;
    }
    return wetL || wetR;
  }
};

}  // namespace

void HLL(const RiemannSettings& rs, float hL, float hR, float zL, float zR, float uL, float uR, float vL, float vR, float nx,
         float ny, RiemannFlux& flux) {
  const FaceStates f(rs.grav, hL, hR, uL, uR, vL, vR, nx, ny);
  const float hdry = rs.hdry;
  const bool wetL = hL > hdry, wetR = hR > hdry;
  float sL, sR;
  if (wetL && wetR) {
    // Estimated depth between the two waves. Converging flow raises it: depths of 1, unL = 1, unR
    // = -1 and g = 9.81 give about 1.16.
    const float hs = 0.5f * (hL + hR) - 0.25f * (f.unR - f.unL) * (hL + hR) / (f.cL + f.cR);
    const float fL = hs > hL ? std::sqrt(0.5f * (hL + hR) * hs / (hL * hL)) : 1.0f;
    const float fR = hs > hR ? std::sqrt(0.5f * (hL + hR) * hs / (hR * hR)) : 1.0f;
    sL = f.unL - f.cL * fL;
    sR = f.unR + f.cR * fR;
  } else if (!f.dry_front(wetL, wetR, sL, sR)) {
    flux = {0.0f, 0.0f, 0.0f};
    return;
  }
  if (sL >= 0.0f) {
    flux = f.FL;
  } else if (sR > 1.0e-10f) {
    // Here sL < 0 < sR, so the division is sound. The mass jump is taken in z, so still water with
    // zL = zR gets no mass flux even where the depths differ.
    const RiemannFlux dU = {zR - zL, nx * (f.qR - f.qL), ny * (f.qR - f.qL)};
    for (int m = 0; m < 3; ++m) flux[m] = (sR * f.FL[m] - sL * f.FR[m] + sL * sR * dU[m]) / (sR - sL);
  } else {
    flux = f.FR;
  }
}

void HLLC(const RiemannSettings& rs, float hL, float hR, float zL, float zR, float uL, float uR, float vL, float vR, float nx,
          float ny, RiemannFlux& flux) {
  const FaceStates f(rs.grav, hL, hR, uL, uR, vL, vR, nx, ny);
  const float hmin = rs.hmin;
  const bool wetL = hL >= hmin, wetR = hR >= hmin;
  const float us = 0.5f * (f.unL + f.unR) + f.cL - f.cR;
  const float cs = 0.5f * (f.cL + f.cR) + 0.25f * (f.unL - f.unR);
  const float S = us;
  float sL, sR;
  if (wetL && wetR) {
    // The outer speeds cover both the side's own wave and the estimate for the middle region,
    // whichever lies further out.
    sL = std::min(f.unL - f.cL, us - cs);
    sR = std::max(f.unR + f.cR, us + cs);
  } else if (!f.dry_front(wetL, wetR, sL, sR)) {
    flux = {0.0f, 0.0f, 0.0f};
    return;
  }
  if (sL >= 0.0f) {
    flux = f.FL;
  } else if (S >= 0.0f) {
    // Mass conservation across the left wave gives the depth ratio r: unL = 1, sL = -2 and S = 0.5
    // make it 1.2. As sL < 0 <= S, the divisor cannot be zero.
    const float r = (sL - f.unL) / (sL - S);
    const float hsL = hL * r;
    const RiemannFlux dL = {zL * r - zL, nx * (hsL * S - f.qL), ny * (hsL * S - f.qL)};
    for (int m = 0; m < 3; ++m) flux[m] = f.FL[m] + sL * dL[m];
  } else if (sR >= 0.0f) {
    // Mirror case: S < 0 <= sR keeps this divisor positive.
    const float r = (sR - f.unR) / (sR - S);
    const float hsR = hR * r;
    const RiemannFlux dR = {zR * r - zR, nx * (hsR * S - f.qR), ny * (hsR * S - f.qR)};
    for (int m = 0; m < 3; ++m) flux[m] = f.FR[m] + sR * dR[m];
  } else {
    flux = f.FR;
  }
}

void ROE(const RiemannSettings& rs, float hL, float hR, float zL, float zR, float uL, float uR, float vL, float vR, float nx,
         float ny, RiemannFlux& flux) {
  const FaceStates f(rs.grav, hL, hR, uL, uR, vL, vR, nx, ny);
  const float g = rs.grav;
  const float sqL = std::sqrt(hL), sqR = std::sqrt(hR);
  // Velocities are averaged with the square roots of depth as weights: depths 4 and 1 with uL = 1
  // and uR = 4 give uh = 2.
  const float uh = (sqR * uR + sqL * uL) / (sqL + sqR);
  const float vh = (sqR * vR + sqL * vL) / (sqL + sqR);
  const float ch = std::sqrt(0.5f * g * (hL + hR));
  const float hh = sqL * sqR;
  const float unh = uh * nx + vh * ny;
  const float dun = (uR - uL) * nx + (vR - vL) * ny;
  const float dut = (vR - vL) * nx - (uR - uL) * ny;
  const float dz = zR - zL;
  // Strengths of the two gravity waves and, between them, the shear wave, which carries the
  // tangential jump. a1 + a3 equals dz.
  const float a1 = 0.5f * (dz - hh * dun / ch), a2 = hh * dut, a3 = 0.5f * (dz + hh * dun / ch);
  const float l1 = unh - ch, l2 = unh, l3 = unh + ch;
  const RiemannFlux R1 = {1.0f, uh - ch * nx, vh - ch * ny};
  const RiemannFlux R2 = {0.0f, -ny, nx};
  const RiemannFlux R3 = {1.0f, uh + ch * nx, vh + ch * ny};
  const float d1 = std::max(0.0f, 2.0f * ((f.unR - f.cR) - (f.unL - f.cL)));
  const float d3 = std::max(0.0f, 2.0f * ((f.unR + f.cR) - (f.unL + f.cL)));
  float al1 = std::fabs(l1), al3 = std::fabs(l3);
  const float al2 = std::fabs(l2);
  // Where the wave fans out and its speed is near zero, a parabola replaces |l1| so that
  // dissipation does not vanish: l1 = 0 and d1 = 2 give 1. It meets |l1| smoothly at d1.
  if (d1 > al1) al1 = 0.5f * (l1 * l1 / d1 + d1);
  if (d3 > al3) al3 = 0.5f * (l3 * l3 / d3 + d3);
  for (int m = 0; m < 3; ++m)
    flux[m] = 0.5f * (f.FL[m] + f.FR[m] - (al1 * a1 * R1[m] + al2 * a2 * R2[m] + al3 * a3 * R3[m]));
}

}  // namespace tqr
