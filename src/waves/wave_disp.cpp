// Dispersion relation with currents and the propagation speeds of a run of rows.
#include <algorithm>
#include <cmath>

#include "waves/wave_column.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {
constexpr float kG = 9.806f;
constexpr float k2Pi = 6.2831853f;
}  // namespace

void WCCG_INLINE(float theta, float depth, float u, float v, float omega, float& c, float& cg,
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

  bool ok = true;
  float kk = k0;
  if (!(uspd < 0.01f || std::fabs(cosd) < 0.5f)) {
    // Newton iteration with the hyperbolic terms frozen at the start value.
    const float t0 = std::tanh(std::min(kh0, 10.0f));
    const float c0 = std::cosh(std::min(kh0, 10.0f));
    const float ucs = uspd * cosd;
    ok = false;
    for (int it = 0; it < 40; ++it) {
      const float w = kk * ucs - omega;
      const float f = w * w - kG * kk * t0;
      const float fp = 2.0f * w * uk - kG * t0 - kG * kk * d / (c0 * c0);
      if (std::fabs(fp) < 1e-10f) break;
      const float knew = kk - f / fp;
      if (knew == 0.0f) break;
      if (std::fabs(knew - kk) / knew < 1e-5f) {
        kk = knew;
        ok = true;
        break;
      }
      if (knew * d <= 0.0f || std::fabs(knew * d) >= 30.0f) break;
      kk = knew;
    }
  }
  if (ok && kk >= 1e-5f) {
    const float kd = kk * d;
    sigma = std::sqrt(kG * kk * std::tanh(std::min(kd, 10.0f)));
    c = sigma / kk;
    cg = c * (0.5f + kd / std::sinh(std::min(2.0f * kd, 10.0f)));
    if (cg + uk > 0.0f) {
      k = kk;
      return;
    }
  }
  // Values without current.
  sigma = omega;
  k = k0;
  c = omega / k0;
  cg = c * (0.5f + kh0 / std::sinh(std::min(2.0f * kh0, 10.0f)));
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
      WCCG_INLINE(w.wmtheta(k), d, w.wmuw(i, r), w.wmvw(i, r), omega, c, cg, sg, kk);
      w.wmsigma(r, k) = sg;
      w.wmwavenum(r, f, k) = kk;
    }
    if (i != 1) {
      const float dp = std::max(w.wmdtot(i - 1, r), 0.01f);
      for (int k = b1; k <= b2; ++k) {
        WCCG_INLINE(w.wmtheta(k), dp, w.wmuw(i - 1, r), w.wmvw(i - 1, r), omega, c, cg, sg, kk);
        w.wmsigprev(r, k) = sg;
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

void VELOC_INLINE(int i, int r1, int r2, float freq) {
  WAVEMODEL_DEF& w = g_wm;
  const float omega = k2Pi * freq;
  const int b1 = w.jstart, b2 = w.wmndw;
  const int nq = r2 - r1 + 2;
#pragma omp parallel for schedule(static) if (nq * (b2 - b1 + 1) >= 128)
  for (int q = 1; q <= nq; ++q) {
    const int r = r1 + q - 1;
    for (int cc = 1; cc <= 2; ++cc) {
      const int ic = i + cc - 1;
      const float d = std::max(w.wmdnode(ic, r), 0.01f);
      const float u = w.wmunode(ic, r), v = w.wmvnode(ic, r);
      for (int k = b1; k <= b2; ++k) {
        float c, cg, sg, kk;
        WCCG_INLINE(w.wmtheta(k), d, u, v, omega, c, cg, sg, kk);
        w.wmcnode(q, cc, k) = c;
        w.wmcgnode(q, cc, k) = cg;
      }
    }
  }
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

}  // namespace tqr
