// Wu et al. transport capacity of non-uniform sediment: bed load from the grain shear stress and
// suspended load from the total shear stress, each against a class critical stress that carries
// the hiding-exposure factor. With waves the bed load is the vector sum of the crest and trough
// half-cycle loads. Rates are multiplied by the wet flag, so dry cells get no capacity and no
// suspended share; the capacity divides by a depth of at least three minimum depths.
#include <algorithm>
#include <cmath>

#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "utilities/run_def.h"

namespace tqr {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kThetaCr = 0.03f;                 // critical Shields number
constexpr float kBedCoef = 0.0053f, kBedExp = 2.2f;
constexpr float kSusCoef = 2.62e-5f, kSusExp = 1.74f;

// Manning coefficient of the cell's grain roughness, and the cell's own (a zero one taken as 1e-6).
inline float grain_manning(float d50) { return std::pow(d50, 1.0f / 6.0f) / 20.0f; }
inline float cell_manning(float n) { return n == 0.0f ? 1.0e-6f : n; }

// Angle at the current U of the triangle with sides U, Uw and Uc (half-angle rule).
inline float half_cycle_angle(float U, float Uw, float Uc) {
  const float s = std::max(0.5f * (Uw + Uc + U), std::max(Uc, U));
  const float r = std::sqrt((s - Uc) * (s - U) / ((Uc + 1.0e-15f) * (U + 1.0e-15f)));
  return 2.0f * std::asin(std::min(r, 1.0f));
}

}  // namespace

void WUCAPAC() {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const FRIC_DEF& fr = g_fric;
  WAVE_DEF& w = g_wave;
  const int n = g_geo.ncells, ns = s.nsed;
  const float rhow = f.rhow, g = f.grav, hfloor = 3.0f * f.hmin;
  const bool waves = g_run.couplingmode >= 3;
  if (waves && (!w.Worbrep.allocated() || !w.Wper.allocated() || !w.waveangle.allocated()))
    WAVE_FLGRID_INIT();

  // Per class: critical stress without the hiding factor and the scale rate sqrt((s-1) g d^3).
  auto taucr0 = [&](int k) { return kThetaCr * (s.rhosed - rhow) * g * s.diam(k); };
  auto scale_rate = [&](int k) { return std::sqrt(s.sgm1g * s.diam(k) * s.diam(k) * s.diam(k)); };
  auto capacity = [&](int i, int k, float qb, float qs, float h, float U) {
    s.CtstarP(i, k) = std::min(s.rhosed * (qb + qs) / (std::max(h, hfloor) * U + 1.0e-15f), s.cmax);
    s.rsk(i, k) = qs / (qb + qs + 1.0e-15f);
  };

  if (!waves) {
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
      const float wet = static_cast<float>(f.iwet(i));
      const float h = f.h(i), U = f.uv(i), tau = fr.taub(i);
      const float nr = grain_manning(s.d50(i)) / cell_manning(fr.coefman(i));
      const float grain = std::pow(nr, 1.5f);
      for (int k = 1; k <= ns; ++k) {
        const float tc = taucr0(k) * s.varsigma(i, k), sr = scale_rate(k);
        const float qb = kBedCoef * s.scalebed * sr * wet *
                         std::pow(std::max(grain * tau / tc - 1.0f, 0.0f), kBedExp);
        const float qs = kSusCoef * s.scalesus * sr * wet *
                         std::pow(std::max(tau / tc - 1.0f, 0.0f) * U / s.wsfall(k), kSusExp);
        capacity(i, k, qb, qs, h, U);
      }
    }
    return;
  }

#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const float wet = static_cast<float>(f.iwet(i));
    const float h = f.h(i), U = f.uv(i);
    const float Uw = w.Worbrep(i), T = w.Wper(i);
    const float d50 = s.d50(i), d90 = s.d90(i);
    float phi = w.waveangle(i) - std::atan2(f.v(i), f.u(i));
    if (phi < 0.0f) phi += 2.0f * kPi;
    const float cphi = std::cos(phi);

    // Orbital excursion, wave ripples and total roughness.
    const float A = std::max(Uw * T / (2.0f * kPi), 0.01f);
    const float lam = A / (1.0f + 0.00187f * (A / d50) * (1.0f - std::exp(-std::pow(0.0002f * A / d50, 1.5f))));
    const float eta = 0.15f * lam * (1.0f - std::exp(-std::pow(5000.0f * d50 / A, 3.5f)));
    const float ks = 3.0f * d90 + 12.0f * eta * eta / lam;

    // Grain friction of the current, of the waves and combined.
    const float nr = std::min(grain_manning(d50) / cell_manning(fr.coefman(i)), 1.0f);
    const float fcg = 2.0f * fr.cfrict(i) * std::pow(nr, 1.5f);
    const float fwg = 0.237f * std::pow(A / (3.0f * d90), -0.52f);
    const float wc = U * U / (U * U + 0.5f * Uw * Uw + 1.0e-15f);
    const float fcwg = wc * fcg + (1.0f - wc) * fwg;

    // Half-cycles of equal length: crest and trough orbital velocities.
    const float Tc = 0.5f * T, Tt = 0.5f * T;
    const float thc = kPi * Tc / T, tht = kPi * Tt / T;
    const float Uwc2 = 0.5f * Uw * Uw * std::fabs(1.0f + std::sin(2.0f * thc) / (12.0f * thc));
    const float Uwt2 = 0.5f * Uw * Uw * std::fabs(-1.0f - std::sin(2.0f * tht) / (12.0f * tht));
    const float Uwc = std::sqrt(Uwc2), Uwt = std::sqrt(Uwt2);
    // cos(pi - phi) = -cos(phi)
    const float Uc = std::sqrt(std::max(U * U + Uwc2 + 2.0f * U * Uwc * cphi, 0.0f));
    const float Ut = std::sqrt(std::max(U * U + Uwt2 - 2.0f * U * Uwt * cphi, 0.0f));
    const float tauc_g = 0.5f * rhow * fcwg * Uc * Uc;
    const float taut_g = 0.5f * rhow * fcwg * Ut * Ut;
    const float cbeta = std::cos(half_cycle_angle(U, Uwc, Uc) + half_cycle_angle(U, Uwt, Ut));

    // Total shear of current and waves.
    const float tauc = rhow * fr.cfrict(i) * U * U;
    const float fw = 0.237f * std::pow(A / ks, -0.52f);
    const float tauw = 0.25f * rhow * fw * Uw * Uw;
    const float taucw = std::sqrt(std::max(tauc * tauc + tauw * tauw + 2.0f * tauc * tauw * cphi, 0.0f));

    for (int k = 1; k <= ns; ++k) {
      const float tc = taucr0(k) * s.varsigma(i, k), sr = scale_rate(k);
      const float qbc = kBedCoef * std::pow(std::max(tauc_g / tc - 1.0f, 0.0f), kBedExp) * Tc / T;
      const float qbt = kBedCoef * std::pow(std::max(taut_g / tc - 1.0f, 0.0f), kBedExp) * Tt / T;
      float qbn = std::sqrt(std::max(qbc * qbc + qbt * qbt + 2.0f * qbc * qbt * cbeta, 0.0f));
      if (std::isnan(qbn)) qbn = 0.0f;
      const float qb = qbn * s.scalebed * sr * wet;
      const float qs = kSusCoef * s.scalesus * sr * wet *
                       std::pow(std::max(taucw / tc - 1.0f, 0.0f) * U / s.wsfall(k), kSusExp);
      capacity(i, k, qb, qs, h, U);
    }
  }
}

}  // namespace tqr
