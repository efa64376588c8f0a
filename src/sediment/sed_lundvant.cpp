/*
 * Computes cross-shore transport rates and two empirical ratios from wave, stress and suspension
 * values the caller must already have. CROSSMEAN and CROSSMEAN_ROL each find an undertow velocity,
 * drop it to zero when it is tiny, and hand it to cross_rates for the suspended, roller and
 * bed-load rates. ASYMMETRY passes an Ursell number through LUND_ASYMR to get the onshore bed
 * load. Nothing is stored between calls.
 */
#include "sediment/sed_lundvant.h"

#include <algorithm>
#include <cmath>

namespace tqr {

namespace {
constexpr float kPi = 3.14159265f;

float sq(float x) { return x * x; }


// Suspended rates of undertow and roller, and undertow bed load, once Uu and ht are known.
void cross_rates(float Uu, float ht, float Hrms, float rhos, float rhow, float d, float ws, float fc,
                 float taucr, float taucw_s, float taucwmax_s, float cR, float eps, float& Uuht,
                 float& qsu, float& qsr, float& qbu) {
  Uuht = Uu * ht / Hrms;
  if (Uu < 1.0e-4f) {
    qsu = qsr = qbu = 0.0f;
    return;
  }
  const float e = std::exp(-ws * ht / eps);
  qsu = Uu * cR * (eps / ws) * (1.0f - e);
  // Integral of the exponential concentration profile over a band of height Hrms centred on ht.
  // The band moves at Uuht, so it carries the same discharge Uu ht as the undertow. The cap of 10
  // keeps sinh from overflowing when eps is small.
  qsr = 2.0f * cR * Uuht * (eps / ws) * e * std::sinh(std::min(ws * Hrms / (2.0f * eps), 10.0f));
  const float thcw = taucw_s / ((rhos - rhow) * 9.81f * d);
  qbu = taucwmax_s > 0.0f
            ? 12.0f * std::sqrt(fc / 2.0f) * Uu * d * thcw * std::exp(-4.5f * taucr / taucwmax_s)
            : 0.0f;
}
}  // namespace

void CROSSMEAN(float h, float H, float T, float L, float Qb, float rhos, float rhow, float d, float ws,
               float fc, float taucr, float taucw_s, float taucwmax_s, float cR, float eps, float& Uu,
               float& Uuht, float& qsu, float& qsr, float& qbu) {
  const float Hrms = H / std::sqrt(2.0f), c = L / T, ht = h - Hrms / 2.0f;
  Uu = (0.08f * 1.12f * 0.78f * h * c * Qb + 0.76f * 0.08f * 9.81f * Hrms * Hrms / c) / ht;
  if (Uu < 1.0e-4f) Uu = 0.0f;
  cross_rates(Uu, ht, Hrms, rhos, rhow, d, ws, fc, taucr, taucw_s, taucwmax_s, cR, eps, Uuht, qsu, qsr,
              qbu);
}

void CROSSMEAN_ROL(float h, float H, float T, float L, float R, float rhos, float rhow, float d,
                   float ws, float fc, float taucr, float taucw_s, float taucwmax_s, float cR, float eps,
                   float& Uu, float& Uuht, float& qsu, float& qsr, float& qbu) {
  const float c = L / T, ht = h - H / 2.0f;
  Uu = (1.12f * R + 0.76f * 0.08f * 9.81f * H * H / c) / ht;
  if (Uu < 1.0e-4f) Uu = 0.0f;
  cross_rates(Uu, ht, H, rhos, rhow, d, ws, fc, taucr, taucw_s, taucwmax_s, cR, eps, Uuht, qsu, qsr,
              qbu);
}

// The fits nearly meet at their limits: about 0.245 from both sides at Ur = 290, and about 0.21 at
// 2000.
float LUND_ASYMR(float Ur) {
  if (Ur < 290.0f) {
    const float x = Ur / 10.0f;
    return 0.04921138f +
           x * (0.04681084f + x * (-0.005056764f + x * (0.0002841238f + x * (-7.935128e-6f + x * 8.649462e-8f))));
  }
  if (Ur < 2000.0f) {
    const float x = Ur / 100.0f;
    return 0.2442656f +
           x * (0.002322352f + x * (-0.0009955405f + x * (9.043785e-5f + x * (-3.677715e-6f + x * 5.688513e-8f))));
  }
  return 0.21f;
}

void ASYMMETRY(float g, float h, float Hrms, float T, float /*L*/, float Uwrep, float rhos, float rhow,
               float d, float fw, float taucr, float taucw_s, float taucwmax_s, float& qba) {
  const float Ur = g * Hrms * T * T / (h * h);
  const float r = LUND_ASYMR(Ur);
  const float thcw = taucw_s / ((rhos - rhow) * g * d);
  qba = taucwmax_s > 0.0f ? 6.0f * std::sqrt(fw / 2.0f) * d * 2.0f * (1.0f - 0.4f * Hrms / h) * Uwrep *
                                r * thcw * std::exp(-4.5f * taucr / taucwmax_s)
                          : 0.0f;
}

void BRWRATIO(float a1, float a2, float a3, float& ratio) {
  const float b = sq(a2 / (a3 * a1));
  // The polynomial is about 0 at b = 0.13 and about 1 at b = 1, so the cut-offs add no visible
  // jump. For example, a1 = 1, a2 = 0.5, a3 = 1 give b = 0.25 and a ratio near 0.02.
  if (b < 0.13f) ratio = 0.0f;
  else if (b >= 1.0f) ratio = 1.0f;
  else
    ratio = 0.0286258552f +
            b * (-0.4008787f + b * (1.2953117f + b * (0.9925638881f + b * (-1.420121016f + b * 0.5046975858f))));
}

}  // namespace tqr
