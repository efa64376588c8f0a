// DUN2MAR transport capacity: bottom-friction dissipation, probabilities of suspension and of
// bed-load motion from a Gaussian orbital velocity about the mean current; the capacity is the
// suspended volume only, and with wave-induced transport QwsP is the onshore bed load minus the
// suspended load the return flow carries offshore. The formula fixes water at 1000 kg/m3 and
// gravity at 9.81 m/s2, and its friction factor at 0.02.
#include "sediment/sed_dun2mar.h"

#include <algorithm>
#include <cmath>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"

namespace tqr {

namespace {

inline float gauss(float t) { return std::exp(-t * t / 2.0f) / std::sqrt(6.28f); }

Dun2marQuadrature make_quadrature() {
  Dun2marQuadrature q{};
  for (int j = 1; j <= 100; ++j) {
    const float t = static_cast<float>(j - 1) * 10.0f / 99.0f - 5.0f;
    q.ts[j - 1] = t;
    q.ws[j - 1] = 0.1f * gauss(t);
  }
  for (int k = -50; k <= 50; ++k) {
    const float t = static_cast<float>(k) / 10.0f;
    q.tb[k + 50] = t;
    q.wb[k + 50] = 0.1f * gauss(t);
  }
  return q;
}

}  // namespace

const Dun2marQuadrature& dun2mar_quadrature() {
  static const Dun2marQuadrature q = make_quadrature();
  return q;
}

void GET_CSDF(float u, float v, float sigma, float theta, float, float, float& Df) {
  const Dun2marQuadrature& q = dun2mar_quadrature();
  const float au = std::fabs(u), av = std::fabs(v), c = std::cos(theta), s = std::sin(theta);
  float sum = 0.0f;
  for (int j = 0; j < 100; ++j) {
    const float uj = au + sigma * q.ts[j] * c, vj = av + sigma * q.ts[j] * s;
    const float m = std::sqrt(uj * uj + vj * vj);
    sum += q.ws[j] * 10.0f * m * m * m;
  }
  Df = sum;
}

void PROB_SUSLOAD(float u, float v, float sigma, float theta, float, float ws, float& Ps) {
  const Dun2marQuadrature& q = dun2mar_quadrature();
  const float au = std::fabs(u), av = std::fabs(v), c = std::cos(theta), s = std::sin(theta);
  float sum = 0.0f;
  for (int j = 0; j < 100; ++j) {
    const float uj = au + sigma * q.ts[j] * c, vj = av + sigma * q.ts[j] * s;
    const float m = std::sqrt(uj * uj + vj * vj);
    if (std::pow(0.01f * m * m * m, 0.33333f) > ws) sum += q.ws[j];
  }
  Ps = sum;
}

void PROB_BEDLOAD(float sigma, float, float s, float d, float, float, float& Pb) {
  const Dun2marQuadrature& q = dun2mar_quadrature();
  const float taucr = 0.05f * (s - 1.0f) * 9810.0f * d;
  float sum = 0.0f;
  for (int k = 0; k < 101; ++k) {
    const float st = sigma * q.tb[k];
    if (10.0f * st * st >= taucr) sum += q.wb[k];
  }
  Pb = sum;
}

// Cells are independent, so the loop runs statically in parallel with the serial results.
void SEDCAPAC_DUN2MAR() {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  WAVE_DEF& w = g_wave;
  const int n = g_geo.ncells, ns = s.nsed;
  if (!w.Whgt.allocated() || !w.Wlen.allocated() || !w.Wper.allocated() || !w.waveangle.allocated() ||
      !w.wavediss.allocated())
    WAVE_FLGRID_INIT();
  const float rel = s.rhosed / 1000.0f;
  const bool cross = s.wavesedtrans && s.QwsP.allocated();
  const bool massflux = f.us.size() >= n && f.vs.size() >= n;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (f.iwet(i) == 0) {
      for (int k = 1; k <= ns; ++k) {
        s.CtstarP(i, k) = 0.0f;
        s.rsk(i, k) = 1.0f;
      }
      continue;
    }
    const float h = f.h(i);
    const float Hrms = w.Whgt(i) / std::sqrt(2.0f);
    // A cell without a wave period has no orbital motion.
    const float sigma = w.Wper(i) > 0.0f ? (w.Wlen(i) / w.Wper(i)) * (Hrms / std::sqrt(8.0f)) / h : 0.0f;
    const float theta = w.waveangle(i);
    const float Db = std::max(w.wavediss(i), 0.0f);
    const float ret = massflux ? std::sqrt(f.us(i) * f.us(i) + f.vs(i) * f.vs(i)) : 0.0f;
    float Df = 0.0f;
    GET_CSDF(f.u(i), f.v(i), sigma, theta, 0.0f, 0.0f, Df);
    for (int k = 1; k <= ns; ++k) {
      const float ws = s.wsfall(k);
      float Ps = 0.0f, Pb = 0.0f;
      PROB_SUSLOAD(f.u(i), f.v(i), sigma, theta, 0.0f, ws, Ps);
      PROB_BEDLOAD(sigma, w.Wper(i), rel, s.diam(k), f.u(i), f.v(i), Pb);
      const float qb = s.rhosed * s.blp * Pb * sigma * sigma * sigma / ((rel - 1.0f) * 9.81f);
      const float Vs = Ps * (s.effb * Db + 2.0f * s.effb * Df) / ((rel - 1.0f) * 9810.0f * ws);
      s.CtstarP(i, k) = s.rhosed * Vs / (h + 1.0e-15f);
      // The capacity is suspended load only.
      s.rsk(i, k) = 1.0f;
      if (cross) s.QwsP(i, k) = qb - s.slp * ret * h * s.CtstarP(i, k);
    }
  }
}

}  // namespace tqr
