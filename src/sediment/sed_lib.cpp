// Sediment formula library. Constants are those of the published formulas; where a constant is
// written to fewer digits than its exact value (1/7, 4/3, 2/3) the short form is kept so results
// match the tables the model was calibrated with.
#include "sediment/sed_lib.h"

#include <algorithm>
#include <cmath>

#include "sediment/sediment.h"

namespace tqr {

// lim holds n + 1 values, diam n, both counted from 0. Inner limits come first because the two
// outer ones are mirrored from them: diameters 1 and 4 give limits 0.5, 2 and 8. Below two classes
// lim is left untouched.
void DIAM2DIAMLIM(int n, const float* diam, float* lim) {
  if (n < 2) return;
  for (int k = 2; k <= n; ++k) lim[k - 1] = std::sqrt(diam[k - 2] * diam[k - 1]);
  lim[0] = diam[0] * diam[0] / lim[1];
  lim[n] = diam[n - 1] * diam[n - 1] / lim[n - 1];
}

// Limits 0.5, 2 and 8 give back 1 and 4. An inner class recovers its original diameter only when
// the diameters are evenly spaced in logarithm.
void DIAMLIM2DIAM(int n, const float* lim, float* diam) {
  for (int k = 1; k <= n; ++k) diam[k - 1] = std::sqrt(lim[k - 1] * lim[k]);
}

// Finds the diameter below which the share p of the grains lies, interpolating in log diameter. p
// must be on the same scale as the fractions f, and loglim must be the logarithm of lim in the
// same unit.
float SED_DPER(int n, const float* diam, const float* lim, const float* loglim, const float* f,
               float p) {
  if (n < 1 || p <= 0.0f) return lim[0];
  // C(k) for k = 0..n; found class k has C(k-1) < p <= C(k).
  float cum = 0.0f;
  int k = 0;
  for (int j = 1; j <= n; ++j) {
    const float next = cum + f[j - 1];
    // The strict lower test means a class with zero fraction is never picked, which keeps the
    // later division by chi - clo from being zero.
    if (k == 0 && cum < p && p <= next) k = j;
    cum = next;
  }
  // A share at or above the total gives the top limit, also when rounding leaves the sum just
  // short of p.
  if (p >= cum || k == 0) return lim[n];
  // Neighbouring classes of practically equal diameter are treated as one, so the interpolation
  // spans their joint limits.
  int jmin = k, jmax = k;
  while (jmin > 1 && std::fabs(diam[jmin - 2] - diam[k - 1]) < 1e-6f) --jmin;
  while (jmax < n && std::fabs(diam[jmax] - diam[k - 1]) < 1e-6f) ++jmax;
  // clo ends as the sum of the classes before jmin, chi as the sum through jmax.
  float clo = 0.0f, chi = 0.0f;
  for (int j = 1; j <= jmax; ++j) {
    if (j == jmin) clo = chi;
    chi += f[j - 1];
  }
  // r is 1 at the lower limit and 0 at the upper. With limits 0.1 and 0.4, sums 0.3 and 0.7 and p
  // 0.5, r is 0.5 and the result is 0.2.
  const float r = (chi - p) / (chi - clo);
  return std::exp(r * loglim[jmin - 1] + (1.0f - r) * loglim[jmax]);
}

// Stokes law up to 0.1 mm (also for grains of 65 micrometres and below, where the formula
// set names no branch), the transition law up to 1 mm, then the coarse-grain law.
float FALLVEL_VANRIJN(float g, float nu, float s, float d) {
  // The branches do not meet exactly: with viscosity 1e-6 and s 2.65, a 0.1 mm grain falls at 9.0
  // mm/s here, against 7.8 mm/s from the next law.
  if (d <= 1.0e-4f) return (s - 1.0f) * g * d * d / (18.0f * nu);
  if (d <= 1.0e-3f)
    return (10.0f * nu / d) * (std::sqrt(1.0f + 0.01f * (s - 1.0f) * g * d * d * d / (nu * nu)) - 1.0f);
  return 1.1f * std::sqrt((s - 1.0f) * g * d);
}

// The shape factor sp sets all three coefficients: 0.7 gives M 33.9, N 0.98 and n 1.33. d must be
// above zero.
float FALLVEL_WU_WANG(float nu, float sp, float d, float dstar) {
  const float M = 53.5f * std::exp(-0.65f * sp);
  const float N = 5.65f * std::exp(-2.5f * sp);
  const float n = 0.7f + 0.9f * sp;
  const float inner = std::pow(1.333333f * N * dstar * dstar * dstar / (M * M), 1.0f / n);
  return (M * nu / (N * d)) * std::pow(std::sqrt(0.25f + inner) - 0.5f, n);
}

float FALLVEL_ZHANG(float g, float nu, float s, float d) {
  const float a = 13.95f * nu / d;
  return std::sqrt(a * a + 1.09f * (s - 1.0f) * g * d) - a;
}

// X is the viscous part and grows as the grain shrinks; s must exceed 1 and d must exceed 0.
float FALLVEL_RUBY(float g, float nu, float s, float d) {
  const float X = 36.0f * nu * nu / ((s - 1.0f) * g * d * d * d);
  return (std::sqrt(0.66667f + X) - std::sqrt(X)) * std::sqrt((s - 1.0f) * g * d);
}

// Takes the median in mm, unlike the metre arguments elsewhere here. For 0.2 the porosity is 0.42,
// and the 0.002 keeps it finite at zero.
float SED_PORO_WU_WANG(float d50mm) {
  return 0.13f + 0.21f / std::pow(d50mm + 0.002f, 0.21f);
}

// Each upper bound belongs to the next range, and from 150 on the value is constant. A dstar of 5
// gives 0.131 * 0.413 = 0.054.
float SHIELDS_WUWANG(float dstar) {
  if (dstar < 1.5f) return 0.126f * std::pow(dstar, -0.44f);
  if (dstar < 10.0f) return 0.131f * std::pow(dstar, -0.55f);
  if (dstar < 20.0f) return 0.0685f * std::pow(dstar, -0.27f);
  if (dstar < 40.0f) return 0.0173f * std::pow(dstar, 0.19f);
  if (dstar < 150.0f) return 0.0115f * std::pow(dstar, 0.3f);
  return 0.052f;
}

float CRITVEL_SOULSBY(float g, float h, float s, float d50, float dstar) {
  const float thetacr = SHIELDS_SOULSBY(dstar);
  return 7.0f * std::pow(h / d50, 0.1428571f) * std::sqrt(g * (s - 1.0f) * d50 * thetacr);
}

// The switch at 0.0005 means diameters in metres. The depth must exceed d90 / 4 for a positive
// velocity.
float CRITVEL_VANRIJN(float h, float d50, float d90) {
  const float a = d50 < 0.0005f ? 0.19f * std::pow(d50, 0.1f) : 8.5f * std::pow(d50, 0.6f);
  return a * std::log10(4.0f * h / d90);
}

float CRITVEL_KOMAR_MILLER(float g, float T, float s, float d) {
  const float sg = (s - 1.0f) * g;
  if (d < 0.0005f)
    return 0.24f * std::pow(sg, 0.66f) * std::pow(d, 0.33f) * std::pow(T, 0.33f);
  return 0.95f * std::pow(sg, 0.57f) * std::pow(d, 0.43f) * std::pow(T, 0.14f);
}

// On a level bed ratio is 0 and tau returns unchanged. For negative phi lambda stays 1 and the
// stress is reduced; phir must not be zero.
float EFFSHEAR_WU(float phi, float phir, float tau, float tauc) {
  const float ratio = std::sin(phi) / std::sin(phir);
  float lambda = 1.0f;
  if (phi > 0.0f) lambda = 1.0f + 0.22f * std::pow(tau / tauc, 0.15f) * std::exp(2.0f * ratio);
  return tau + lambda * tauc * ratio;
}

namespace {

// Soulsby-van Rijn rates for the effective velocity ue and the critical velocity ucr.
void soulsby_rates(float g, float h, float U, float ue, float ucr, float s, float d50, float dstar,
                   float& qb, float& qs) {
  // Below the threshold both rates are zero; this also keeps a negative base out of the fractional
  // power.
  if (ucr >= ue) {
    qb = qs = 0.0f;
    return;
  }
  const float M = std::pow((ue - ucr) / std::sqrt((s - 1.0f) * g * d50), 2.4f);
  qb = 0.005f * U * h * std::pow(d50 / h, 1.2f) * M;
  qs = 0.012f * U * d50 * std::pow(dstar, -0.6f) * M;
}

// Has no threshold test of its own: the caller must ensure ue is above ucr, otherwise the powers
// give NaN. Unlike the Soulsby rates, bed and suspended load use different exponents.
void vanrijn_rates(float g, float h, float U, float ue, float ucr, float s, float d50, float dstar,
                   float& qb, float& qs) {
  const float me = (ue - ucr) / std::sqrt((s - 1.0f) * g * d50);
  qb = 0.015f * U * h * std::pow(d50 / h, 1.2f) * std::pow(me, 1.5f);
  qs = 0.012f * U * d50 * std::pow(me, 2.4f) * std::pow(dstar, -0.6f);
}

}  // namespace

void SEDTRANS_CUR_SOULSBY(float g, float h, float U, float s, float d50, float d90, float dstar,
                          float fac, float& qb, float& qs) {
  // fac scales a critical stress, which goes with velocity squared, hence the root: a fac of 4
  // doubles ucr.
  const float ucr = std::sqrt(fac) * CRITVEL_VANRIJN(h, d50, d90);
  soulsby_rates(g, h, U, U, ucr, s, d50, dstar, qb, qs);
}

void SEDTRANS_WAVCUR_SOULSBY(float g, float h, float U, float Cd, float Urms, float s, float d50,
                             float d90, float dstar, float fac, float& qb, float& qs) {
  const float ucr = std::sqrt(fac) * CRITVEL_VANRIJN(h, d50, d90);
  // Waves raise only the effective velocity, while transport is still carried by U. With U 0.5,
  // Urms 0.2 and Cd 0.0045 it is sqrt(0.25 + 0.16) = 0.64.
  const float ue = std::sqrt(U * U + (0.018f / Cd) * Urms * Urms);
  soulsby_rates(g, h, U, ue, ucr, s, d50, dstar, qb, qs);
}

void SEDTRANS_CUR_VANRIJN(float g, float h, float U, float s, float d50, float d90, float dstar,
                          float fac, float& qb, float& qs) {
  const float ucr = std::sqrt(fac) * CRITVEL_VANRIJN(h, d50, d90);
  if (ucr >= U) {
    qb = qs = 0.0f;
    return;
  }
  vanrijn_rates(g, h, U, U, ucr, s, d50, dstar, qb, qs);
}

void SEDTRANS_WAVCUR_VANRIJN(float g, float h, float U, float Uw, float T, float s, float d50,
                             float d90, float dstar, float fac, float& qb, float& qs) {
  const float ucrc = CRITVEL_VANRIJN(h, d50, d90);
  const float ucrw = CRITVEL_KOMAR_MILLER(g, T, s, d50);
  // Weights the current and wave thresholds by their share of the motion: U 0.6 and Uw 0.2 give
  // 0.75. The floor prevents 0 / 0 in still water.
  const float beta = U / std::max(U + Uw, 1.0e-6f);
  const float ucr = std::sqrt(fac) * (beta * ucrc + (1.0f - beta) * ucrw);
  const float ue = U + 0.4f * Uw;
  if (ucr + 1.0e-6f >= ue) {
    qb = qs = 0.0f;
    return;
  }
  vanrijn_rates(g, h, U, ue, ucr, s, d50, dstar, qb, qs);
}

void SHEARWATANABECW(float rho, float d50, float taum, float phi, float Uw, float T,
                     float& taumax) {
  const float A = Uw * T / 6.2831855f;
  // The floor of 1 caps the friction factor at exp(-0.8) = 0.45 and avoids a negative power of
  // zero when there are no waves.
  const float fw = std::exp(5.5f * std::pow(std::max(A / (2.5f * d50), 1.0f), -0.2f) - 6.3f);
  const float tauw = 0.5f * rho * fw * Uw * Uw;
  // Largest stress of a mean stress and a wave amplitude crossing at the angle phi.
  const float a = taum + tauw * std::cos(phi), b = tauw * std::sin(phi);
  taumax = std::sqrt(a * a + b * b);
}

void SEDTRANS_WAVCUR_WATANABE(float U, float tau, float taucr, float fac, float& q) {
  // Relies on g_sed.awatrg, which SED_INIT must have set; stress under the threshold gives zero.
  q = std::max(tau - fac * taucr, 0.0f) * g_sed.awatrg * U;
}

float SEDTRANS_ACKERS_WHITE(float g, float c2, float h, float U, float ustar, float s, float dgr,
                            float d, float f9, float f10) {
  float n, A, m, C;
  // From 60 on n is 0, so ustar drops out of the mobility; below it, n is held to at most 1 for
  // very small dgr.
  if (dgr < 60.0f) {
    const float lg = std::log10(dgr);
    n = 1.0f - 0.56f * std::log10(std::max(dgr, 1.0f));
    A = 0.23f / std::sqrt(dgr) + 0.14f;
    m = 6.83f / dgr + 1.67f;
    C = std::pow(10.0f, 2.79f * lg - 0.98f * lg * lg - 3.46f);
  } else {
    n = 0.0f;
    A = 0.17f;
    m = 1.78f;
    C = 0.025f;
  }
  const float fgr = f10 * std::pow(ustar, n) / std::sqrt(g * d * (s - 1.0f)) *
                    std::pow(U / (std::sqrt(32.0f) * std::log10(10.0f * h / d)), 1.0f - n);
  // The threshold test also keeps the power's base positive. f10 scales the mobility before the
  // test, f9 only the resulting rate.
  const float ggr = fgr > A ? C * std::pow(fgr / A - 1.0f, m) : 0.0f;
  const float X = f9 * ggr * s * d / (h * std::pow(ustar / U, n));
  return g * c2 * h * U * X;
}

float ADAPTSUSP_ARMANINI_DISILVIO(float sqrtg, float h, float d90, float ws, float ustar) {
  const float r = 33.0f / std::exp(1.0f + 0.4f * 18.0f * std::log(4.0f * h / d90) / sqrtg);
  float a = 1.0f / (r + (1.0f - r) * std::exp(-1.5f * std::pow(r, -0.1667f) * ws / ustar));
  // The result is held between 0.1 and 30, as in ADAPTSUSP_LIN.
  a = std::min(a, 30.0f);
  return std::max(a, 0.1f);
}

float ADAPTSUSP_LIN(float ws, float ustar) {
  const float a = 3.25f + 0.55f * std::log(ws / (0.4f * ustar));
  return std::max(std::min(a, 30.0f), 0.1f);
}

// Unlike the two functions above this returns a time, h / ustar times a dimensionless factor, and
// never less than 0.2. U, ws and ustar must be positive.
float ADAPTSUSP_GALLAPPATTI(float h, float U, float ws, float ustar) {
  const float w = ws / ustar, r = ustar / U;
  const float e = (1.547f - 20.12f * r) * w * w * w +
                  (326.832f * std::pow(r, 2.2047f) - 0.2f) * w * w +
                  (0.1385f * std::log(r) - 6.4061f) * w + 0.5467f * r + 2.1963f;
  return std::max((h / ustar) * std::exp(e), 0.2f);
}

float BEDVEL_VANRIJN(float g, float tau, float taucr, float s, float d) {
  // Below the threshold the floor leaves a tiny positive velocity instead of NaN from a negative
  // base.
  const float T = std::max(tau / taucr - 1.0f, 1.0e-15f);
  return 1.5f * std::sqrt((s - 1.0f) * g * d) * std::pow(T, 0.6f);
}

float BEDVEL_VANRIJN_WU(float g, float tau, float taucr, float s, float d) {
  const float T = std::max(tau / taucr - 1.0f, 1.0e-15f);
  return 1.64f * std::sqrt(T * (s - 1.0f) * g * d);
}

float BEDVEL_FREDSOE(float rho, float tau, float thetac, float theta) {
  // Here the velocity is exactly zero up to the threshold, which also avoids dividing by a zero
  // theta.
  if (!(theta > thetac)) return 0.0f;
  return 10.0f * std::sqrt(tau / rho) * (1.0f - 0.7f * std::sqrt(thetac / theta));
}

float BEDVEL_GREIMANN(float g, float theta, float thetac, float s, float d) {
  // This is the plain ratio and not the excess, so grains below the threshold still get a
  // velocity.
  const float r = std::max(theta / thetac, 1.0e-15f);
  return 1.1f * std::sqrt((s - 1.0f) * g * d) * std::pow(r, 0.67f) * (1.0f - std::exp(-5.0f * r));
}

}  // namespace tqr
