// Depth-limited breaking: one dissipation rate per row of a run, by the breaking formula.
// Each formula gives 0 in the backward-reflection sweep and for cells downwave of a dry cell
// (codes above 5). A row without waves (height 0) has nothing to break and also gets 0.
#include <algorithm>
#include <cmath>

#include "waves/wave_column.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

// Computes a breaking dissipation rate for one row of waves in five alternative ways. Each formula
// sets db to 0 first, so an early return means no breaking, and asks no_breaking before it divides
// by the wave height. The first two find a breaking height hb and its change dh over half a step
// and leave the rate to exceed_rate; the other three build it directly from the row values in
// g_wm. Position p indexes the mean-wave values of the run, r the row height and breaking indices.
constexpr float kG = 9.806f;
constexpr float kPi = 3.1415927f;
constexpr float k2Pi = 6.2831853f;

// Exceedance probability of the breaking height ratio x.
float exceed(float x) {
  // Callers pass the squared height ratio, so the cut lies at a ratio of 5, where the formula is
  // down to about 6e-8.
  if (x > 25.0f) return 0.0f;
  return (1.0f + 0.7853982f * x) * std::exp(-0.7853982f * x);
}

bool no_breaking(int code, int r) {
  // The negated comparison also stops a NaN height.
  return g_wm.wmbackward == 1 || code > 5 || !(g_wm.wmhsrow(r) > 0.0f);
}

// Rate from the exceedance at the breaking heights hb + dh and hb - dh.
float exceed_rate(float hb, float dh, float h, float c, float ds) {
  const float x1 = (hb + dh) * 1.6f / h, x2 = (hb - dh) * 1.6f / h;
  const float q1 = exceed(x1 * x1), q2 = exceed(x2 * x2);
  // A tiny height ratio gives q1 = 1 and a zero divisor below. With hb = 1, dh = 0.1, h = 1.6, c =
  // 5 and ds = 50, q1 = 0.754, q2 = 0.866 and the rate is 0.0455.
  if (q1 == 1.0f || ds == 0.0f) return 0.0f;
  return (q2 - q1) / (1.0f - q1) * c / ds;
}

}  // namespace

void WVBRK_INLINE(float& db, int code, int /*i*/, int p, int r, float u, float v) {
  const WAVEMODEL_DEF& w = g_wm;
  db = 0.0f;
  if (no_breaking(code, r)) return;
  const float s = w.wmrowslope(p);
  const float l0 = w.wml0, tp = w.wmtp;
  if (!(s > 0.0f && s < 0.04f) || !(l0 > 0.0f)) return;
  float fc = 1.0f;
  if (u < 0.0f && tp > 0.0f) {
    const float q = std::sqrt(u * u + v * v) / (kG * kG) / (tp * tp * tp) * std::pow(s, 0.25f) * l0;
    // The reduction has no jumps: fc is 1 at q = 0.0005, 0.87 at 0.001 and 0.506 at 0.0024.
    if (q >= 0.0005f) fc = q <= 0.0024f ? 1.13f - 260.0f * q : 0.506f;
  }
  const float d = w.wmrowdep(p), ds = w.wmstep;
  const float a = 15.0f * std::pow(s, 1.333333f) + 1.0f;
  const float e = std::exp(-4.712389f * a * d / l0);
  const float hb = 0.17f * l0 * (1.0f - e) * fc;
  // This is the depth derivative of hb times s * ds / 2, the depth change over half a step.
  const float dh = 0.17f * 0.75f * kPi * ds * a * s * e * fc;
  db = exceed_rate(hb, dh, w.wmhsrow(r), w.wmrowc(p), ds);
}

void WVBRK1_INLINE(float& db, int code, int /*i*/, int p, int r) {
  const WAVEMODEL_DEF& w = g_wm;
  db = 0.0f;
  if (no_breaking(code, r)) return;
  const float s = w.wmrowslope(p), l = w.wmrowlen(p);
  if (!(l > 0.0f) || !(s > 0.0f && s < 0.04f)) return;
  const float m = s > 0.1f ? 1.3f : 5.0f * s + 0.8f;
  // The cap keeps cosh from overflowing; tanh is already 1 in float at 10.
  const float x = std::min(7.14f * m * w.wmrowdep(p) / l, 10.0f);
  const float hb = 0.14f * l * std::tanh(x);
  const float ch = std::cosh(x);
  const float dh = 0.5f * s * w.wmstep * m / (ch * ch);
  db = exceed_rate(hb, dh, w.wmhsrow(r), w.wmrowc(p), w.wmstep);
}

void WVBRK2_INLINE(float& db, int code, int /*i*/, int p, int r, float omega) {
  const WAVEMODEL_DEF& w = g_wm;
  db = 0.0f;
  if (no_breaking(code, r)) return;
  const float s = w.wmrowslope(p), l = w.wmrowlen(p);
  if (!(s < 0.04f) || !(k2Pi / l >= 0.0f)) return;
  const float gamma = w.gammabj78 == -1.0f ? 0.73f : w.gammabj78;
  const float hm = gamma * w.wmrowdep(p);
  const float hrms = w.wmhsrow(r) / 1.414f;
  const float b = hm > 0.0f && hrms > 0.0f ? hrms / hm : 0.0f;
  const float q0 = b > 0.5f && b < 1.0f ? (2.0f * b - 1.0f) * (2.0f * b - 1.0f) : 0.0f;
  float qb;
  if (b <= 0.2f) {
    qb = 0.0f;
  } else if (b >= 1.0f) {
    qb = 1.0f;
  } else {
    const float b2 = b * b;
    const float e = std::exp((q0 - 1.0f) / b2);
    // One Newton step on q = exp((q - 1) / b2), started at q0. For b = 0.8, q0 = 0.36 and e =
    // 0.368 give qb = 0.379.
    qb = q0 - b2 * (q0 - e) / (b2 - e);
  }
  db = 8.0f * (0.04f * 0.707f) * qb * omega * hm * hm / (hrms * hrms);
}

void WVBRK3_INLINE(float& db, int code, int /*i*/, int p, int r) {
  const WAVEMODEL_DEF& w = g_wm;
  db = 0.0f;
  if (no_breaking(code, r)) return;
  const float s = w.wmrowslope(p), l = w.wmrowlen(p);
  if (!(s < 0.04f) || !(k2Pi / l >= 0.0f)) return;
  const float hrms = w.wmhsrow(r) / 1.414f;
  const float k = k2Pi / l;
  const float kt = k / std::tanh(k * w.wmrowdep(p));
  const float a = kt / 0.6f, z = kt * hrms / 0.6f;
  db = 8.0f * (0.0529f * 0.4f) * k * std::sqrt(9.806f * kt) * (a * a) *
       (1.0f - std::pow(1.0f + z * z, -2.5f)) * std::pow(hrms, 5.0f) / w.wmrowsig(p) / (hrms * hrms);
}

void WVBRK4_INLINE(float& db, int code, int i, int p, int r) {
  const WAVEMODEL_DEF& w = g_wm;
  db = 0.0f;
  if (no_breaking(code, r)) return;
  const float d = w.wmrowdep(p), h = w.wmhsrow(r);
  const float k = k2Pi / w.wmrowlen(p);
  const float gamma = std::max(0.76f * k * d + 0.29f, 0.64f);
  const float hm = std::max((0.88f / k) * std::tanh(gamma * k * d / 0.88f), 0.64f * d);
  const int ia = std::max(i - 1, 1);
  const int rmax = w.wmdimj1;
  const int bsum = w.wmbrkidx(ia, std::max(r - 1, 1)) + w.wmbrkidx(ia, r) +
                     w.wmbrkidx(ia, std::min(r + 1, rmax));
  // Breaking persists: a row below the threshold still dissipates if it or a side neighbour has a
  // nonzero index in the column before. With k = 0.1 and d = 2, hm is 1.28 and the threshold 0.92.
  if (0.72f * hm >= h && bsum == 0) return;
  const float hrms = h / 1.414f;
  const float rr = hm / hrms;
  db = 0.8154944f * 2.60127f * (w.wmrowsig(p) / k2Pi) / d * (hrms * hrms * hrms) *
       (1.0f + 0.7523f * (1.5f * rr + rr * rr * rr) * std::exp(-rr * rr) - ERF_INLINE(rr)) /
       (hrms * hrms);
}

float ERF_INLINE(float x) {
  if (x > 3.0f) return 1.0f;
  if (x == 0.0f) return 0.0f;
  const float x2 = x * x;
  // The sum is multiplied by 1.1284 * x at the end, so this bound stops the series once a term
  // changes the result by at most 1e-4.
  const float stop = 1e-4f / (1.1284f * std::fabs(x));
  float sum = 1.0f, term = 1.0f;
  for (int j = 1; j < 40; ++j) {
    term *= -x2 * static_cast<float>(2 * j - 1) / static_cast<float>(j * (2 * j + 1));
    sum += term;
    if (std::fabs(term) <= stop) break;
  }
  return std::min(1.1284f * x * sum, 1.0f);
}

}  // namespace tqr
