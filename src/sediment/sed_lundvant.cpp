#include "sediment/sed_lundvant.h"

#include <algorithm>
#include <cmath>

namespace tqr {

namespace {
constexpr float kPi = 3.14159265f;

float sq(float x) { return x * x; }

float current_factor(float k, float h) {
  return std::min(2.0f * sq(0.4f / (1.0f + std::log(k / (30.0f * h)))), 0.3f);
}
float wave_factor(float Aw, float k) {
  return std::min(std::exp(5.2f * std::pow(std::max(Aw / k, 1.0f), -0.194f) - 5.98f), 0.3f);
}
float combine(float a, float b, float cphi) { return std::sqrt(a * a + b * b + 2.0f * a * b * cphi); }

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
  qsr = 2.0f * cR * Uuht * (eps / ws) * e * std::sinh(std::min(ws * Hrms / (2.0f * eps), 10.0f));
  const float thcw = taucw_s / ((rhos - rhow) * 9.81f * d);
  qbu = taucwmax_s > 0.0f
            ? 12.0f * std::sqrt(fc / 2.0f) * Uu * d * thcw * std::exp(-4.5f * taucr / taucwmax_s)
            : 0.0f;
}
}  // namespace

void SHEARLUND(int iripple, float g, float h, float U, float Uw, float T, float phi, float rhos,
               float rhow, float d50, LundShear& o) {
  const float Aw = Uw > 0.0f ? Uw * T / (2.0f * kPi) : 0.0f;
  const float s = rhos / rhow;
  float krw = 0.0f, krc = 0.0f;
  if (iripple == 1) {
    if (Uw > 0.0f) {
      const float psi = Uw * Uw / ((s - 1.0f) * g * d50);
      float eta = 0.0f, lam = 0.0f;
      if (psi <= 10.0f) {
        eta = 0.22f * Aw;
        lam = 1.25f * Aw;
      } else if (psi < 250.0f) {
        eta = 2.8e-13f * std::pow(250.0f - psi, 5.0f) * Aw;
        lam = 1.4e-6f * std::pow(250.0f - psi, 2.5f) * Aw;
      }
      if (lam > 0.0f) krw = 7.5f * eta * eta / lam;
    }
    if (U > 0.0f) {
      const float lc = 1000.0f * d50, ec = lc / 7.0f;
      krc = 7.5f * ec * ec / lc;
    }
  }
  float ksw = 0.0f;
  if (Uw > 0.0f && T > 0.0f) {
    const float x = std::log(Uw / ((s - 1.0f) * g * T));
    float p;
    if (x < -5.0f) p = 0.03004f * x * x + 1.62956f * x + 0.58184f;
    else if (x < -3.0f) p = 0.1411f * x * x + 2.70983f * x + 3.23319f;
    else p = 2.43875f * x * x * x + 19.85308f * x * x + 56.02861f * x + 51.59618f;
    ksw = Aw * std::exp(p);
  }
  float ksc = 0.0f;
  if (U > 0.001f && h >= 0.001f) {
    const float y = std::log(U * U / ((s - 1.0f) * g * h));
    float q;
    if (y < -4.0f) q = 0.0083f * y * y + 1.269405f * y - 4.167248f;
    else if (y < -1.0f) q = 0.022333f * y * y + 1.376399f * y - 3.95803f;
    else q = 0.028461f * y * y * y + 0.086438f * y * y + 1.461098f * y - 3.907731f;
    ksc = h * std::exp(q);
  }
  const float kc = 2.0f * d50 + krc + ksc, kcs = 2.0f * d50 + ksc;
  const float kw = 2.0f * d50 + krw + ksw, kws = 2.0f * d50 + ksw;
  float fc = 0.0f, fcs = 0.0f, fw = 0.0f, fws = 0.0f;
  if (h > 0.0f) {
    fc = current_factor(kc, h);
    fcs = current_factor(kcs, h);
  }
  if (Aw > 0.0f) {
    fw = wave_factor(Aw, kw);
    fws = wave_factor(Aw, kws);
  }
  const float aU = std::fabs(U);
  const float Xv = aU > 0.0f ? aU / (aU + Uw) : 0.0f;
  o.fc = fc;
  o.fw = fw;
  o.fcw = Xv * fc + (1.0f - Xv) * fw;
  o.kc = kc;
  o.kw = kw;
  o.ksc = ksc;
  o.ksw = ksw;
  o.tauc = 0.5f * rhow * fc * U * U;
  o.tauc_s = 0.5f * rhow * fcs * U * U;
  o.tauw = 0.25f * rhow * fw * Uw * Uw;
  o.tauwmax = 0.5f * rhow * fw * Uw * Uw;
  const float tauwmax_s = 0.5f * rhow * fws * Uw * Uw, tauw_s = 0.25f * rhow * fws * Uw * Uw;
  const float cphi = std::fabs(std::cos(phi));
  o.taucw = combine(o.tauc, o.tauw, cphi);
  o.taucwmax = combine(o.tauc, o.tauwmax, cphi);
  o.taucw_s = combine(o.tauc_s, tauw_s, cphi);
  o.taucwmax_s = combine(o.tauc_s, tauwmax_s, cphi);
}

void SUSPLUND(float g, float h, float U, float Uw, float rhos, float rhow, float d, float ws,
              float dstar, const LundShear& sh, float Db, float taucr, float& cR, float& eps,
              float& qs, float& zs, float& ustarc, float& ustarw) {
  ustarc = std::sqrt(0.5f * sh.fc * U * U);
  ustarw = std::sqrt(0.5f * sh.fw * Uw * Uw);
  float sc = 0.0f, sw = 0.0f;
  if (ustarc > 0.0f)
    sc = ws <= ustarc ? 0.4f + 3.5f * sq(std::sin(0.5f * kPi * ws / ustarc))
                      : 1.0f + 2.9f * sq(std::sin(0.5f * kPi * ustarc / ws));
  if (ustarw > 0.0f)
    sw = ws <= ustarw ? 0.15f + 1.5f * sq(std::sin(0.5f * kPi * ws / ustarw))
                      : 1.0f + 0.65f * sq(std::sin(0.5f * kPi * ustarw / ws));
  float kc = 0.4f * sc / 6.0f, kw = 0.4f * sw / 9.42f;
  if (sh.tauc > 0.0f && sh.tauwmax > 0.0f) {
    const float Xt = sh.tauc / (sh.tauc + sh.tauwmax);
    const float scw = Xt * sc + (1.0f - Xt) * sw;
    kc = 0.4f * scw / 6.0f;
    kw = 0.4f * scw / 9.42f;
  }
  // A negative dissipation adds no mixing (and would leave the cube root undefined).
  const float term = (1.0e-6f * std::max(Db, 0.0f) + kc * kc * kc * ustarc * sh.tauc +
                      kw * kw * kw * ustarw * sh.tauwmax) / rhow;
  eps = std::max(h * std::cbrt(term), 1.0e-6f);
  const float den = (rhos - rhow) * g * d;
  const float thcr = taucr / den, thcw = sh.taucw / den, thcwmax = sh.taucwmax / den;
  cR = thcwmax > 0.2f * thcr
           ? 0.0035f * std::exp(-0.3f * dstar) * thcw * std::exp(-4.5f * thcr / thcwmax)
           : 0.0f;
  if (h > 0.0f && eps > 0.0f && ws > 0.0f) {
    zs = (eps / ws) * (1.0f - std::exp(-ws * h / eps));
    qs = U * cR * zs;
  } else {
    zs = 0.0f;
    qs = 0.0f;
  }
}

void BEDLUND(float g, float rhos, float rhow, float tauc_s, float taucw_s, float taucwmax_s,
             float taucr, float& qb) {
  qb = taucwmax_s > 0.2f * taucr
           ? 12.0f * std::sqrt(tauc_s / rhow) * taucw_s * std::exp(-4.5f * taucr / taucwmax_s) /
                 ((rhos - rhow) * g)
           : 0.0f;
}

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
  if (b < 0.13f) ratio = 0.0f;
  else if (b >= 1.0f) ratio = 1.0f;
  else
    ratio = 0.0286258552f +
            b * (-0.4008787f + b * (1.2953117f + b * (0.9925638881f + b * (-1.420121016f + b * 0.5046975858f))));
}

}  // namespace tqr
