// Dispersion relation with currents and the propagation speeds of a run of rows.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "utilities/diag_lib.h"
#include "waves/wave_column.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {
constexpr float kG = 9.806f;
constexpr float k2Pi = 6.2831853f;

// Set by the first blocked component of the run, which prints the warning.
std::atomic<bool> g_blocking_reported{false};

// Intrinsic frequency and group speed of wavenumber k on depth d (hyperbolic arguments capped).
inline float intrinsic(float k, float d) { return std::sqrt(kG * k * std::tanh(std::min(k * d, 10.0f))); }
inline float group_speed(float k, float d) {
  const float kd = k * d;
  return intrinsic(k, d) / k * (0.5f + kd / std::sinh(std::min(2.0f * kd, 10.0f)));
}

// Newton iteration on F(k) = (omega - k uk)^2 - g k tanh(kd) from the start value in k, the
// hyperbolic terms taken at each iterate. True when it converges to a root with a positive
// intrinsic frequency.
bool newton_root(float d, float uk, float omega, float& k) {
  for (int it = 0; it < 40; ++it) {
    const float kd = std::min(k * d, 10.0f);
    const float t = std::tanh(kd), ch = std::cosh(kd);
    const float w = omega - k * uk;
    const float f = w * w - kG * k * t;
    const float fp = -2.0f * w * uk - kG * t - kG * k * d / (ch * ch);
    if (std::fabs(fp) < 1e-10f) return false;
    const float knew = k - f / fp;
    if (!(knew > 0.0f) || !(knew * d < 1e4f)) return false;
    const bool done = std::fabs(knew - k) <= 1e-6f * knew;
    k = knew;
    if (done) return omega - k * uk > 0.0f;
  }
  return false;
}

// The root by bisection, for the cases Newton misses. The absolute frequency
// W(k) = sigma(k) + k uk rises from 0; with a following current for ever, with an opposing one up
// to its maximum at the blocking wavenumber kb, where cg + uk = 0 (cg falls with k). The root is
// the one below kb. False when omega lies above that maximum (the component is blocked): k is
// then kb, or k0 when the current outruns even the longest waves (|uk| >= sqrt(g d)).
bool bracketed_root(float d, float uk, float omega, float k0, float& k) {
  float hi = 1.05f * k0 + 1e-6f;
  if (uk < 0.0f) {
    float a = 1e-3f / d, b = std::max(30.0f / d, kG / (uk * uk));
    if (group_speed(a, d) + uk <= 0.0f) {
      k = k0;
      return false;
    }
    if (group_speed(b, d) + uk < 0.0f)
      for (int it = 0; it < 60 && b - a > 1e-7f * b; ++it) {
        const float m = 0.5f * (a + b);
        (group_speed(m, d) + uk > 0.0f ? a : b) = m;
      }
    else
      a = b;
    if (intrinsic(a, d) + a * uk < omega) {
      k = a;
      return false;
    }
    hi = a;
  } else {
    while (intrinsic(hi, d) + hi * uk < omega) hi *= 2.0f;
  }
  float lo = 0.0f;
  for (int it = 0; it < 80 && hi - lo > 1e-7f * hi; ++it) {
    const float m = 0.5f * (lo + hi);
    (intrinsic(m, d) + m * uk < omega ? lo : hi) = m;
  }
  k = 0.5f * (lo + hi);
  return true;
}

void report_blocking() {
  if (g_blocking_reported.exchange(true)) return;
  DIAG_PRINT_WARNING("Waves blocked by an opposing current: their energy is dissipated, and their",
                     "  wavelength is taken at the blocking point, where the dispersion relation",
                     "  has no solution");
}

}  // namespace

void wave_blocking_reset() { g_blocking_reported.store(false); }

bool wave_dispersion(float theta, float depth, float u, float v, float omega, float& c, float& cg,
                     float& sigma, float& k) {
  const float d = depth;
  const float thetac = std::atan2(v, u + 1e-6f);
  const float cosd = std::cos(theta - thetac);
  const float uspd = std::sqrt(u * u + v * v);
  const float uk = u * std::cos(theta) + v * std::sin(theta);

  // Explicit start value without current; 1 - exp(-y) formed with expm1 so that very small x
  // keep their precision. For x above 3.2 (y above 18.3) 1 - exp(-y) is 1 in single precision:
  // the powers and the exponential are skipped.
  const float x = omega * std::sqrt(d / kG);
  const float kh0 = x > 3.2f ? x * x : x * x / std::pow(-std::expm1(-std::pow(x, 2.5f)), 0.4f);
  const float k0 = kh0 / d;

  // The Doppler shift is left out for a weak current or one within 60 degrees of perpendicular
  // to the wave; such a current still blocks the component when cg + uk <= 0.
  const bool doppler = !(uspd < 0.01f || std::fabs(cosd) < 0.5f);
  const float ud = doppler ? uk : 0.0f;
  float kk = k0;
  bool ok = !doppler || newton_root(d, ud, omega, kk);
  cg = group_speed(kk, d);
  // A root beyond the blocking point, or no root: the bracketed search decides.
  if (!(ok && cg + uk > 0.0f)) {
    ok = bracketed_root(d, uk, omega, k0, kk);
    cg = group_speed(kk, d);
  }
  sigma = intrinsic(kk, d);
  c = sigma / kk;
  k = kk;
  if (ok && cg + uk > 0.0f) return false;
  // Blocked: no absolute progress.
  cg = -uk;
  return true;
}

void WCCG_INLINE(float theta, float depth, float u, float v, float omega, float& c, float& cg,
                 float& sigma, float& k) {
  if (wave_dispersion(theta, depth, u, v, omega, c, cg, sigma, k)) report_blocking();
}

void SGMA_INLINE(int i, int r1, int r2, int f) {
  WAVEMODEL_DEF& w = g_wm;
  const float omega = k2Pi * w.wmfreq(f);
  if (r2 < r1) return;
  const int b1 = w.jstart, b2 = w.wmndw;
  // Every point is independent: a static split gives the same values on any thread count.
#pragma omp parallel for schedule(static) if ((r2 - r1 + 1) * (b2 - b1 + 1) >= 256)
  for (int r = r1; r <= r2; ++r) {
    float c, cg, sg, kk;
    const float d = std::max(w.wmdtot(i, r), 0.01f);
    for (int k = b1; k <= b2; ++k) {
      const bool blocked = wave_dispersion(w.wmtheta(k), d, w.wmuw(i, r), w.wmvw(i, r), omega, c, cg, sg, kk);
      if (blocked) report_blocking();
      w.wmsigma(r, k) = blocked ? 0.0f : sg;
      w.wmwavenum(r, f, k) = kk;
    }
    if (i != 1) {
      const float dp = std::max(w.wmdtot(i - 1, r), 0.01f);
      for (int k = b1; k <= b2; ++k) {
        const bool blocked =
            wave_dispersion(w.wmtheta(k), dp, w.wmuw(i - 1, r), w.wmvw(i - 1, r), omega, c, cg, sg, kk);
        w.wmsigprev(r, k) = blocked ? 0.0f : sg;
      }
    } else {
      for (int k = b1; k <= b2; ++k) w.wmsigprev(r, k) = w.wmsigma(r, k);
    }
  }
}

// Period of the mean wave of row r: the incident peak period in column 1 (1 s over a dry first
// column), later the upwave cell's period. A cell the sweep left without a period (0, e.g. a dry
// upwave cell inside a run) takes the incident peak period instead of dividing by 0.
float row_period(int i, int r) {
  const WAVEMODEL_DEF& w = g_wm;
  float t;
  if (i == 1)
    t = w.wmdep1max < 0.01f ? 1.0f : w.wmtp;
  else
    t = w.wmper(i - 1, r);
  if (!(t > 0.0f)) t = w.wmtp > 0.0f ? w.wmtp : 1.0f;
  return t;
}

namespace {

// Depth for the speeds at corner (ic, r): the corner depth, but where dry cells touch the corner
// the mean depth of the wet cells around it, so that a face along land carries the wet side's
// speed rather than one of a depth between water and land.
float corner_depth(int ic, int r) {
  const WAVEMODEL_DEF& w = g_wm;
  float s = 0.0f;
  int wet = 0, dry = 0;
  for (int a = ic - 1; a <= ic; ++a)
    for (int b = r - 1; b <= r; ++b) {
      if (a < 1 || b < 1 || a > w.wmnic || b > w.wmnjc) continue;
      const float h = w.wmdtot(a, b);
      if (h > 0.01f) {
        s += h;
        ++wet;
      } else {
        ++dry;
      }
    }
  if (dry == 0 || wet == 0) return std::max(w.wmdnode(ic, r), 0.01f);
  return s / static_cast<float>(wet);
}

}  // namespace

void VELOC_INLINE(int i, int r1, int r2, float freq) {
  WAVEMODEL_DEF& w = g_wm;
  const float omega = k2Pi * freq;
  const int b1 = w.jstart, b2 = w.wmndw;
  const int nq = r2 - r1 + 2;
  // Corner speeds and row values are independent points: static splits in one parallel region.
#pragma omp parallel if (nq * (b2 - b1 + 1) >= 128)
  {
#pragma omp for schedule(static) nowait
  for (int q = 1; q <= nq; ++q) {
    const int r = r1 + q - 1;
    for (int cc = 1; cc <= 2; ++cc) {
      const int ic = i + cc - 1;
      const float d = corner_depth(ic, r);
      const float u = w.wmunode(ic, r), v = w.wmvnode(ic, r);
      for (int k = b1; k <= b2; ++k) {
        float c, cg, sg, kk;
        WCCG_INLINE(w.wmtheta(k), d, u, v, omega, c, cg, sg, kk);
        w.wmcnode(q, cc, k) = c;
        w.wmcgnode(q, cc, k) = cg;
      }
    }
  }
#pragma omp for schedule(static)
  for (int r = r1; r <= r2; ++r) {
    const int p = r - r1 + 1;
    const float a = std::max(w.wmdnode(i, r), 0.01f), b = std::max(w.wmdnode(i + 1, r), 0.01f);
    const float e = std::max(w.wmdnode(i, r + 1), 0.01f);
    const float h = std::max(w.wmdnode(i + 1, r + 1), 0.01f);
    float dbar = (a + b + e + h) / 4.0f;
    if (w.ifref == 1 && w.wmcode(i, r) > 3) dbar = w.wmdtot(i, r);
    if (w.ibref == 1 && w.wmdtot(i, r) > 0.01f && w.wmdtot(i + 1, r) <= 0.0f) dbar = w.wmdtot(i, r);
    dbar = std::max(dbar, 0.01f);
    const float t = row_period(i, r);
    float c, cg, sg, kk;
    const float thb = w.wmdirrow(r);
    WCCG_INLINE(thb, dbar, w.wmuw(i, r), w.wmvw(i, r), k2Pi / t, c, cg, sg, kk);
    w.wmrowsig(p) = sg;
    w.wmrowc(p) = c;
    w.wmrowlen(p) = k2Pi / kk;
    w.wmrowdep(p) = dbar;
    if (w.wmcode(i, r) > 5)
      w.wmrowslope(p) = 0.0f;
    else
      w.wmrowslope(p) = ((a + b) - (e + h)) / (w.wmdyw(r) + w.wmdyw(r + 1)) * std::sin(thb) +
                        ((a + e) - (b + h)) / (w.wmdxw(i) + w.wmdxw(i + 1)) * std::cos(thb);
  }
  }
}

}  // namespace tqr
