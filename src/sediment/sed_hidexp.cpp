// Hiding and exposure: the factor varsigma on the critical condition for motion of each class,
// from the composition of the mixing layer, limited to hidexpmin .. hidexpmax.
#include "sediment/sed_hidexp.h"

#include <algorithm>
#include <cmath>

#include "geospatial/geo.h"
#include "sediment/sediment.h"

namespace tqr {

float HIDEXP_EGIAZAROFF(float d, float dm) {
  const float a = 1.278753f / std::log10(19.0f * d / dm);
  return a * a;
}

float HIDEXP_ASHIDA_MICHIUE(float d, float dm) {
  const float r = d / dm;
  if (r < 0.4f) return r;
  const float a = 0.90309f / std::log10(19.0f * r);
  return a * a;
}

float HIDEXP_HAYASHI(float d, float dm) {
  const float r = d / dm;
  if (r < 1.0f) return r;
  const float a = 0.90309f / std::log10(8.0f * r);
  return a * a;
}

float HIDEXP_PARKER(float d, float dref, float m) { return std::pow(dref / d, m); }

float HIDEXP_WU(int n, const float* diam, int k, const float* p, float m, long stride) {
  const float dk = diam[k - 1];
  float ph = 0.0f, pe = 0.0f;
  for (int j = 0; j < n; ++j) {
    const float s = dk + diam[j];
    // The fractions lie in [0, 1] and add up to 1 (MIXING_LAYER_TAKES), so both sums are positive;
    // a round-off below zero counts as none.
    const float pj = std::max(p[j * stride], 0.0f);
    ph += pj * diam[j] / s;
    pe += pj * dk / s;
  }
  return std::pow(ph / pe, m);
}

float HIDEXP_DAY(float d16, float dm, float d84, float d) {
  const float dA = 1.6f * dm * std::pow(d84 / d16, -0.28f);
  return 1.0f / (0.4f * std::pow(d / dA, -0.5f) + 0.6f);
}

float HIDEXP_PROFFITT_SUTHERLAND(float theta, float dm, float d) {
  float b;
  if (theta <= 0.04f) b = 1.1f;
  else if (theta <= 0.045f) b = 2.3f - 30.0f * theta;
  else if (theta <= 0.095f) b = 1.4f - 10.0f * theta;
  else b = 0.45f;
  const float c = d / (b * dm);
  if (c >= 3.7f) return 1.3f;
  if (c >= 0.075f) return 1.0f + 0.53f * std::log10(c);
  return 0.4f;
}

namespace {

// The limits act after the formula: an infinite (singular) or undefined factor takes the upper
// limit.
inline float clip(float v) {
  const SED_DEF& s = g_sed;
  if (!(v == v)) return s.hidexpmax;
  return std::max(std::min(v, s.hidexpmax), s.hidexpmin);
}

// Formulas of the class diameter and the arithmetic mean size of the mixing layer.
template <typename F>
void mean_size_driver(F formula) {
  SED_DEF& s = g_sed;
  const Array2<float>& p = s.pbk(1);
  const int n = g_geo.ncells, ns = s.nsed;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    float dm = 0.0f;
    for (int k = 1; k <= ns; ++k) dm += p(i, k) * s.diam(k);
    for (int k = 1; k <= ns; ++k) s.varsigma(i, k) = clip(formula(s.diam(k), dm));
  }
}

}  // namespace

void HIDEXPEGIAZAROFF() { mean_size_driver(HIDEXP_EGIAZAROFF); }
void HIDEXPASHIDAMICHIUE() { mean_size_driver(HIDEXP_ASHIDA_MICHIUE); }
void HIDEXPHAYASHI() { mean_size_driver(HIDEXP_HAYASHI); }

void HIDEXPPARKER() {
  SED_DEF& s = g_sed;
  const int n = g_geo.ncells, ns = s.nsed;
  const long pairs = static_cast<long>(n) * ns;
  const float m = s.hidexpcoef;
#pragma omp parallel for schedule(static)
  for (long ik = 0; ik < pairs; ++ik) {
    const int i = static_cast<int>(ik / ns) + 1, k = static_cast<int>(ik % ns) + 1;
    s.varsigma(i, k) = clip(HIDEXP_PARKER(s.diam(k), s.d50(i), m));
  }
}

void HIDEXPWU() {
  SED_DEF& s = g_sed;
  const Array2<float>& p = s.pbk(1);
  const int n = g_geo.ncells, ns = s.nsed;
  const float m = s.hidexpcoef;
  const float* diam = &s.diam(1);
  // A cell's fractions are read in place: one class apart in the (cell, class) array.
  const long stride = p.extent(1);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= ns; ++k) s.varsigma(i, k) = clip(HIDEXP_WU(ns, diam, k, &p(i, 1), m, stride));
}

void HIDEXP_EVAL() {
  SED_DEF& s = g_sed;
  switch (s.ihidexp) {
    case 1: HIDEXPEGIAZAROFF(); break;
    case 2: HIDEXPPARKER(); break;
    case 3: HIDEXPWU(); break;
    case 4: HIDEXPASHIDAMICHIUE(); break;
    case 5: HIDEXPHAYASHI(); break;
    default:
      // No formula: varsigma keeps its start-up value 1. The Dey slope factor multiplies it in
      // place each step, so it starts from that value again rather than from the last step's.
      if (s.ibedslope == 1) s.varsigma.fill(1.0f);
      break;
  }
}

}  // namespace tqr
