// Single-value wave formulas applied cell by cell on the flow grid: dispersion on a current,
// orbital velocities, breaking fractions and a few related library routines.
//
// SI units and single precision throughout: depths and heights in m, periods in s, angular
// frequencies in rad/s, wave numbers in rad/m, angles in radians from the x axis towards y.
// All routines are pure functions of their arguments (and the flow's gravity where noted), so
// parallel loops may call them for different cells at once.
#pragma once

#include "utilities/array.h"

namespace tqr {

// Wave number of linear waves on a current: (wa - k Un)^2 = g k tanh(k h), Un = u cos(wd) +
// v sin(wd), g the flow's gravity. Explicit no-current estimate k0, one relaxed step towards the
// current, then up to six Newton steps; an iterate outside 1e-6 .. 1e6 returns 2 k0, a NaN
// iterate stops the run ("Calculated NaN value for wk in wavenumber" with the inputs).
float WAVENUMBER(float wa, float wd, float h, float u, float v, float tol = 0.001f);
// Wavelength 2 pi / WAVENUMBER.
float WAVELENGTH(float wa, float wd, float h, float u, float v, float tol = 0.001f);
// Near-bed orbital velocity amplitude of a linear wave: pi min(H, 0.78 h) / (max(T, 2)
// sinh(min(2 pi h / L, 10))).
float WAVEORB_LINEAR(float h, float H, float T, float L);
// Representative orbital velocity of a random sea: 0.19 (1 + tanh(1.34 - 7.76 Tn / T)) H / Tn,
// Tn = sqrt(h / g). No guards: callers give positive depths and periods.
float WAVEORBREP_SS87(float g, float h, float H, float T);

// ---- Library routines that the model itself does not call ----

// Breaker height (0.88 / max(k, 1e-6)) tanh(gamma k h / 0.88), gamma = max(0.76 k h + 0.29, 0.64);
// `current` is not used. Returns Hmax and stores it in hmax.
float WAVE_HMAX(float h, float current, float k, float& hmax);
// Breaking fraction Qb, dissipation D and D/E after Battjes and Janssen (1978) for frequency f;
// flag 1 when the waves break (Qb > 0.02), otherwise Qb, D, D/E 0 and flag 0.
void WAVEBREAK_BJ78(float hmax, float hrms, float f, float& Qb, float& D, int& flag, float& DoverE);
// The same after Janssen and Battjes (2007), for depth h.
void WAVEBREAK_JB07(float h, float hmax, float hrms, float f, float& Qb, float& D, int& flag,
                    float& DoverE);
// For every active cell: wave number, breaker height and Battjes-Janssen breaking of the cell's
// wave height, period, direction, depth and current into Qb(ncellsD) and D(ncellsD).
void WAVEBREAKING(Array1<float>& Qb, Array1<float>& D);
// Root-mean-square near-bed orbital velocity of a JONSWAP spectrum of height Hs, peak period Tp
// and peak enhancement gamma, depth h; optionally the spectrum's mean period Tm01.
float WAVEORBREP_JONSWAP(float h, float Hs, float Tp, float gamma, float* Tm = nullptr);
// Cnoidal wave of height H, depth h and period T: iterates on the elliptic parameter (at most 10
// times) and returns the Ursell number, the crest and trough velocities and the shape factor
// (at most 0.125). Prints each iterate on the console.
void CNOIDAL_SOL(float H, float h, float T, float& Ur, float& uc, float& ut, float& shape);
// One wave component: wave number (gravity 9.806, tolerance 1e-4) of angular frequency wa in
// direction wd on depth h with current (u, v), the intrinsic frequency, celerity and group
// velocity. An iterate outside 1e-6 .. 1e6 becomes 2.5 times the no-current estimate with the
// warning "Wave blocking detected in wavenumber".
void WCCG3(float wa, float wd, float h, float u, float v, float& k, float& sigma, float& c, float& cg);
// Wave-grid energy-flux gradient magnitude: for every point (ni, nj) and component of the
// heights H(ni, nj, ncomp), angular frequencies wa(ncomp) and directions wd(ncomp) on depth
// h(ni, nj), the energy flux 0.0625 rho g H^2 c (cg / c); then the largest central difference of
// these fluxes between neighbouring points, with cell widths dx(ni), dy(nj), into diss(ni, nj).
void WAVE_DISSIPATION(int ni, int nj, int ncomp, const Array3<float>& H, const Array1<float>& wa,
                      const Array1<float>& wd, const Array2<float>& h, const Array1<float>& dx,
                      const Array1<float>& dy, float rho, float g, Array2<float>& diss);

}  // namespace tqr
