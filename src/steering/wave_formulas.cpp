/*
 * Turns wave height, period, direction, depth and current into wave numbers, bed velocities,
 * breaking losses, cnoidal wave shape and energy-flux gradients. The solver `dispersion` sits
 * underneath: WAVENUMBER and WCCG3 wrap it with their own gravity, tolerance and response to an
 * out-of-range iterate, and the wavelength, spectrum, breaking and flux routines go through one of
 * the two. For breaking, a wave number gives the breaker height, one of two models turns that into
 * a fraction and a loss, and a shared last step applies the cut-off. The shared flow, grid and
 * wave state is only read.
 */
#include "steering/wave_formulas.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "steering/wave_fields.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/numerics.h"

namespace tqr {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.14159265f;

// The five input lines that follow a dispersion failure message.
std::vector<std::string> input_lines(const std::string& first, float wa, float wd, float h, float u,
                                     float v) {
  return {first, "wa=" + fmt::list_real(wa), "wd=" + fmt::list_real(wd), "h=" + fmt::list_real(h),
          "u=" + fmt::list_real(u), "v=" + fmt::list_real(v)};
}

// Explicit estimate of the wave number without current.
float k_no_current(float wa, float h, float g) {
  const float x = wa / std::sqrt(g / h);
  // For small x the denominator tends to x, since 2.4908 * 0.4015 is about 1, so kh0 tends to x
  // (shallow water); for large x it tends to 1 and kh0 to x * x (deep water). Needs wa and h above
  // zero.
  const float kh0 = x * x / std::pow(1.0f - std::exp(-std::pow(x, 2.4908f)), 0.4015f);
  return kh0 / h;
}

// Dispersion on a current: relaxed step from the no-current estimate k0, then up to six Newton
// steps. An iterate outside 1e-6 .. 1e6 returns out_of_range(k0); a NaN iterate stops the run.
template <class OutOfRange>
float dispersion(float wa, float wd, float h, float u, float v, float tol, float g,
                 OutOfRange out_of_range) {
  // Only the current component along the wave direction shifts the frequency.
  const float un = u * std::cos(wd) + v * std::sin(wd);
  const float k0 = k_no_current(wa, h, g);
  const float s0 = wa - k0 * un;
  float k = 0.7f * s0 * s0 / g / std::tanh(k0 * h) + 0.3f * k0;
  for (int n = 1; n <= 6; ++n) {
    const float sigma = wa - k * un;
    const float t = std::tanh(k * h);
    // Newton step on g k tanh(k h) - sigma^2; the term 2 un sigma in the slope arises because
    // sigma itself falls by un per unit of k.
    const float knew = k - (g * k * t - sigma * sigma) / (2.0f * un * sigma + g * (t - (t * t - 1.0f) * k * h));
    // Tested before the range check: comparisons with NaN are false, so a NaN would pass both
    // tests below and run through the remaining steps.
    if (std::isnan(knew))
      diag_error_lines(input_lines("Calculated NaN value for wk in wavenumber", wa, wd, h, u, v));
    // Negative iterates leave here too. The callback receives k0, not the failed iterate, so the
    // fallback does not depend on how far the iteration strayed.
    if (knew > 1.0e6f || knew < 1.0e-6f) return out_of_range(k0);
    if (std::fabs(knew - k) < tol) return knew;
    k = knew;
  }
  // Six steps without meeting tol: the last iterate is returned without a message.
  return k;
}

}  // namespace

float WAVENUMBER(float wa, float wd, float h, float u, float v, float tol) {
  return dispersion(wa, wd, h, u, v, tol, g_flow.grav, [](float k0) { return 2.0f * k0; });
}

float WAVELENGTH(float wa, float wd, float h, float u, float v, float tol) {
  return kTwoPi / WAVENUMBER(wa, wd, h, u, v, tol);
}

float WAVEORB_LINEAR(float h, float H, float T, float L) {
  // Height and period are limited before use: H = 2 m and T = 1.5 s on h = 2 m count as 1.56 m and
  // 2 s. The cap of 10 keeps sinh finite for short waves on deep water.
  return kPi * std::min(H, 0.78f * h) / (std::max(T, 2.0f) * std::sinh(std::min(kTwoPi * h / L, 10.0f)));
}

float WAVEORBREP_SS87(float g, float h, float H, float T) {
  const float tn = std::sqrt(h / g);
  return 0.19f * (1.0f + std::tanh(1.34f - 7.76f * tn / T)) * H / tn;
}

float WAVE_HMAX(float h, float /*current*/, float k, float& hmax) {
  // The floor of 0.64 governs while k h is below about 0.46. There tanh is nearly linear and hmax
  // is close to 0.64 h; on deep water hmax tends to 0.88 / k.
  const float gamma = std::max(0.76f * k * h + 0.29f, 0.64f);
  hmax = (0.88f / std::max(k, 1.0e-6f)) * std::tanh(gamma * k * h / 0.88f);
  return hmax;
}

namespace {

// The common end of both breaking models: D/E from D, and nothing below the breaking limits.
void breaking_result(float hrms, float& Qb, float& D, int& flag, float& DoverE) {
  // D arrives negative, so the minus sign makes the ratio positive. Both callers return early for
  // hrms below 1e-4, which keeps this division finite.
  DoverE = -D * 0.815494f / (hrms * hrms);
  flag = 1;
  // Written as a negated comparison so that a NaN fraction also ends as not breaking.
  if (!(Qb > 0.02f)) {
    Qb = D = DoverE = 0.0f;
    flag = 0;
  }
}

}  // namespace

void WAVEBREAK_BJ78(float hmax, float hrms, float f, float& Qb, float& D, int& flag, float& DoverE) {
  Qb = D = DoverE = 0.0f;
  flag = 0;
  if (hrms < 1.0e-4f) return;
  // The fit reaches about 1 at hrms = hmax, so the two branches join smoothly. At hrms / hmax =
  // 0.5 it gives about 0.015, which breaking_result then sets to 0. The first branch also keeps
  // hmax = 0 out of the division.
  Qb = hrms >= hmax ? 1.0f : 15.7053f * std::exp(-2.754f / std::pow(hrms / hmax, 1.342f));
  D = -2.4525f * f * Qb * hmax * hmax;
  breaking_result(hrms, Qb, D, flag, DoverE);
}

void WAVEBREAK_JB07(float h, float hmax, float hrms, float f, float& Qb, float& D, int& flag,
                    float& DoverE) {
  Qb = D = DoverE = 0.0f;
  flag = 0;
  if (hrms < 1.0e-4f) return;
  const float r = hmax / hrms;
  // Tends to 1 as r goes to 0 and to 0 as r grows; r = 1 gives about 0.85. The clamp removes small
  // excursions from rounding.
  Qb = 1.0f + 0.7522528f * (r * r * r + 1.5f * r) * std::exp(-r * r) - ERF(r);
  Qb = std::clamp(Qb, 0.0f, 1.0f);
  D = -2.601269f * f / std::max(h, 1.0e-4f) * Qb * hrms * hrms * hrms;
  breaking_result(hrms, Qb, D, flag, DoverE);
}

void WAVEBREAKING(Array1<float>& Qb, Array1<float>& D) {
  const WAVE_DEF& w = g_wave;
  const FLOW_DEF& f = g_flow;
  const int n = g_geo.ncells;
#pragma omp parallel for schedule(static)
  // Each pass writes only its own Qb(i) and D(i), so the loop can run in parallel. Dummy cells
  // keep their old values, and the periods must be positive.
  for (int i = 1; i <= n; ++i) {
    const float k = WAVENUMBER(kTwoPi / w.Wper(i), w.waveangle(i), f.h(i), f.u(i), f.v(i));
    float hmax = 0.0f, doe = 0.0f;
    int flag = 0;
    WAVE_HMAX(f.h(i), 0.0f, k, hmax);
    WAVEBREAK_BJ78(hmax, w.Whgt(i) / 1.4142135f, 1.0f / w.Wper(i), Qb(i), D(i), flag, doe);
  }
}

float WAVEORBREP_JONSWAP(float h, float Hs, float Tp, float gamma, float* Tm) {
  const float fp = 1.0f / Tp;
  const float df = 0.05f * fp;
  double m0 = 0.0, m1 = 0.0, mu = 0.0;
  // Covers 0.2 to 5 times the peak frequency in steps of 0.05 fp.
  for (int n = 0; n < 97; ++n) {
    const float fr = fp * (0.2f + 0.05f * static_cast<float>(n));
    const float sigma = fr <= fp ? 0.07f : 0.09f;
    const float r = std::exp(-(fr - fp) * (fr - fp) / (2.0f * sigma * sigma * fp * fp));
    // Shape of the spectrum; its level is set by Hs below.
    const float s = std::pow(fr, -5.0f) * std::exp(-1.25f * std::pow(fp / fr, 4.0f)) * std::pow(gamma, r);
    const float k = WAVENUMBER(kTwoPi * fr, 0.0f, h, 0.0f, 0.0f);
    const float t = kTwoPi * fr / std::sinh(std::min(k * h, 50.0f));
    m0 += static_cast<double>(s) * df;
    m1 += static_cast<double>(s) * fr * df;
    mu += static_cast<double>(t) * t * s * df;
  }
  // Leaves before Tm is written, so the caller's value stays as it was.
  if (!(m0 > 0.0)) return 0.0f;
  const double scale = (static_cast<double>(Hs) / 4.0) * (Hs / 4.0) / m0;  // Hs = 4 sqrt(m0)
  if (Tm) *Tm = static_cast<float>(m0 / m1);
  // The factor 2 turns the velocity variance into the squared amplitude of a sine with the same
  // variance. Tm needs no scale because it cancels in m0 / m1.
  return static_cast<float>(std::sqrt(2.0 * mu * scale));
}

namespace {

// Complete elliptic integrals of the first and second kind of parameter m by their polynomial
// approximations in m1 = 1 - m.
void elliptic_KE(float m1, float& K, float& E) {
  // The lower limit keeps the logarithm finite as the wave approaches a solitary one.
  m1 = std::clamp(m1, 1.0e-12f, 1.0f);
  const float l = std::log(1.0f / m1);
  K = (1.38629436f + m1 * (0.09666344f + m1 * (0.03590092f + m1 * (0.03742564f + m1 * 0.01451196f)))) +
      (0.5f + m1 * (0.12498594f + m1 * (0.06880249f + m1 * (0.03328355f + m1 * 0.00441787f)))) * l;
  E = (1.0f + m1 * (0.44325141f + m1 * (0.06260601f + m1 * (0.04757384f + m1 * 0.01736506f)))) +
      m1 * (0.24998368f + m1 * (0.09200180f + m1 * (0.04069697f + m1 * 0.00526449f))) * l;
}

// The parameter m1 = 1 - m at which 16 m K(m)^2 / 3 equals the Ursell number ur (bisection in
// log m1; the relation grows as m1 falls).
float m1_of_ursell(float ur) {
  float lo = -30.0f, hi = 0.0f;  // log10 of m1
  for (int n = 0; n < 60; ++n) {
    const float mid = 0.5f * (lo + hi);
    float K, E;
    const float m1 = std::pow(10.0f, mid);
    elliptic_KE(m1, K, E);
    // Too large a value means m1 is too small, so the lower bound moves up.
    if (16.0f * (1.0f - m1) * K * K / 3.0f > ur) lo = mid;
    else hi = mid;
  }
  return std::pow(10.0f, 0.5f * (lo + hi));
}

}  // namespace

void CNOIDAL_SOL(float H, float h, float T, float& Ur, float& uc, float& ut, float& shape) {
  const float g = g_flow.grav;
  // The linear wavelength only starts the iteration; the loop replaces it with c T from the
  // cnoidal celerity.
  const float L0 = WAVELENGTH(kTwoPi / T, 0.0f, h, 0.0f, 0.0f);
  Ur = H * L0 * L0 / (h * h * h);
  float K = 0.0f, E = 0.0f, m = 0.0f, c = std::sqrt(g * h);
  for (int i = 1; i <= 10; ++i) {
    const float em1 = m1_of_ursell(Ur);
    m = 1.0f - em1;
    elliptic_KE(em1, K, E);
    c = std::sqrt(g * h * std::max(1.0f + (H / (h * std::max(m, 1.0e-6f))) * (2.0f - m - 3.0f * E / K), 1.0e-6f));
    const float L = c * T;
    const float urnew = H * L * L / (h * h * h);
    console_line("i = " + fmt::list_int(i) + ", em1 = " + fmt::list_real(em1) + ", Ur = " + fmt::list_real(urnew));
    // Compared with the previous Ur before it is overwritten. On exit m, K, E and c belong to that
    // previous value, while the returned Ur is the updated one.
    const bool done = std::fabs(urnew - Ur) <= 0.001f * Ur;
    Ur = urnew;
    if (done) break;
  }
  // Trough and crest elevations about the still level, and the velocities under them.
  const float etat = (H / std::max(m, 1.0e-6f)) * (1.0f - m - E / K);
  const float etac = etat + H;
  uc = c * etac / h;
  ut = c * etat / h;
  // Zero for a symmetric wave; a crest at 0.6 H and a trough at -0.4 H give 0.1, and a crest at
  // 0.7 H would give 0.2 but is held at 0.125.
  shape = std::min(0.5f * (etac - std::fabs(etat)) / H, 0.125f);
}

void WCCG3(float wa, float wd, float h, float u, float v, float& k, float& sigma, float& c, float& cg) {
  k = dispersion(wa, wd, h, u, v, 1.0e-4f, 9.806f, [&](float k0) {
    diag_warning_lines(input_lines("Wave blocking detected in wavenumber", wa, wd, h, u, v));
    return 2.5f * k0;
  });
  const float un = u * std::cos(wd) + v * std::sin(wd);
  sigma = wa - k * un;
  c = sigma / k;
  // The cap keeps sinh within single precision; by then the ratio is practically 0 and cg is c /
  // 2. On shallow water the ratio tends to 1 and cg to c.
  const float kh2 = std::min(2.0f * k * h, 50.0f);
  cg = 0.5f * c * (1.0f + kh2 / std::sinh(kh2));
}

void WAVE_DISSIPATION(int ni, int nj, int ncomp, const Array3<float>& H, const Array1<float>& wa,
                      const Array1<float>& wd, const Array2<float>& h, const Array1<float>& dx,
                      const Array1<float>& dy, float rho, float g, Array2<float>& diss) {
  // The fluxes of all points are stored first because the differences below read neighbours, so
  // the two loops cannot be merged.
  Array3<float> fx(ni, nj, ncomp, 0.0f), fy(ni, nj, ncomp, 0.0f);
#pragma omp parallel for schedule(static)
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i)
      for (int n = 1; n <= ncomp; ++n) {
        float k, sigma, c, cg;
        WCCG3(wa(n), wd(n), h(i, j), 0.0f, 0.0f, k, sigma, c, cg);
        const float e = 0.0625f * rho * g * H(i, j, n) * H(i, j, n) * c * (cg / c);
        fx(i, j, n) = e * std::cos(wd(n));
        fy(i, j, n) = e * std::sin(wd(n));
      }
#pragma omp parallel for schedule(static)
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      // At the grid edges the missing neighbour is replaced by the point itself, giving a
      // one-sided difference.
      const int ip = std::min(i + 1, ni), im = std::max(i - 1, 1);
      const int jp = std::min(j + 1, nj), jm = std::max(j - 1, 1);
      float dmax = 0.0f;
      for (int n = 1; n <= ncomp; ++n) {
        float d = 0.0f;
        if (ip != im) {
          float w = 0.0f;
          // Distance between the outer cell centres: widths 10, 20 and 30 give 5 + 20 + 15 = 40,
          // and at the first point 5 + 10 = 15.
          for (int a = im; a <= ip; ++a) w += a == im || a == ip ? 0.5f * dx(a) : dx(a);
          d += (fx(ip, j, n) - fx(im, j, n)) / w;
        }
        if (jp != jm) {
          float w = 0.0f;
          for (int b = jm; b <= jp; ++b) w += b == jm || b == jp ? 0.5f * dy(b) : dy(b);
          d += (fy(i, jp, n) - fy(i, jm, n)) / w;
        }
        // Takes the largest component, not the sum, and drops the sign, so growing and decaying
        // fluxes count alike.
        dmax = std::max(dmax, std::fabs(d));
      }
      diss(i, j) = dmax;
    }
}

}  // namespace tqr
