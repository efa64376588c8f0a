// Lund-VANT transport formula: bed shear stresses of current and waves with ripple and sheet-flow
// roughness, suspended load from a reference concentration and a mixing coefficient, bed load,
// and the cross-shore rates of undertow, roller and wave asymmetry. Stateless routines; rates are
// volumetric per unit width (m2/s), stresses in N/m2.
#pragma once

#include <algorithm>
#include <cmath>

namespace tqr {

// The stress, suspended-load and bed-load relations are templates on the real type: the capacity
// runs them in single precision, the explicit solver's Lund-VANT formula in double.
template <typename Real>
struct LundShearT {
  Real tauc = 0, tauw = 0, tauwmax = 0, taucw = 0, taucwmax = 0;  // total stresses
  Real tauc_s = 0, taucw_s = 0, taucwmax_s = 0;                   // skin stresses
  Real fc = 0, fw = 0, fcw = 0;                                   // friction factors
  Real kc = 0, kw = 0;                                            // total roughness heights
  Real ksc = 0, ksw = 0;                                          // sheet-flow roughness heights
};
using LundShear = LundShearT<float>;

namespace lundvant {
// pi in single precision (also where the relations run in double).
template <typename Real>
constexpr Real kPi = Real(3.14159265f);

template <typename Real>
Real sq(Real x) { return x * x; }
// Current friction factor of roughness height k in depth h, capped at 0.3.
template <typename Real>
Real current_factor(Real k, Real h) {
  return std::min(Real(2) * sq(Real(0.4) / (Real(1) + std::log(k / (Real(30) * h)))), Real(0.3));
}
// Wave friction factor of orbital excursion Aw over roughness height k, capped at 0.3.
template <typename Real>
Real wave_factor(Real Aw, Real k) {
  return std::min(std::exp(Real(5.2) * std::pow(std::max(Aw / k, Real(1)), Real(-0.194)) - Real(5.98)),
                  Real(0.3));
}
template <typename Real>
Real combine(Real a, Real b, Real cphi) {
  return std::sqrt(a * a + b * b + Real(2) * a * b * cphi);
}
}  // namespace lundvant

// Roughness, friction factors and stresses; iripple 1 adds wave and current ripples.
template <typename Real>
void SHEARLUND(int iripple, Real g, Real h, Real U, Real Uw, Real T, Real phi, Real rhos, Real rhow,
               Real d50, LundShearT<Real>& o) {
  using lundvant::sq;
  const Real pi = lundvant::kPi<Real>;
  const Real Aw = Uw > Real(0) ? Uw * T / (Real(2) * pi) : Real(0);
  const Real s = rhos / rhow;
  Real krw = 0, krc = 0;
  if (iripple == 1) {
    if (Uw > Real(0)) {
      // Wave ripples of the mobility number; none from 250 on.
      const Real psi = Uw * Uw / ((s - Real(1)) * g * d50);
      Real eta = 0, lam = 0;
      if (psi <= Real(10)) {
        eta = Real(0.22) * Aw;
        lam = Real(1.25) * Aw;
      } else if (psi < Real(250)) {
        eta = Real(2.8e-13) * std::pow(Real(250) - psi, Real(5)) * Aw;
        lam = Real(1.4e-6) * std::pow(Real(250) - psi, Real(2.5)) * Aw;
      }
      if (lam > Real(0)) krw = Real(7.5) * eta * eta / lam;
    }
    if (U > Real(0)) {
      const Real lc = Real(1000) * d50, ec = lc / Real(7);
      krc = Real(7.5) * ec * ec / lc;
    }
  }
  Real ksw = 0;
  if (Uw > Real(0) && T > Real(0)) {
    const Real x = std::log(Uw / ((s - Real(1)) * g * T));
    Real p;
    if (x < Real(-5)) p = Real(0.03004) * x * x + Real(1.62956) * x + Real(0.58184);
    else if (x < Real(-3)) p = Real(0.1411) * x * x + Real(2.70983) * x + Real(3.23319);
    else p = Real(2.43875) * x * x * x + Real(19.85308) * x * x + Real(56.02861) * x + Real(51.59618);
    ksw = Aw * std::exp(p);
  }
  Real ksc = 0;
  if (U > Real(0.001) && h >= Real(0.001)) {
    const Real y = std::log(U * U / ((s - Real(1)) * g * h));
    Real q;
    if (y < Real(-4)) q = Real(0.0083) * y * y + Real(1.269405) * y - Real(4.167248);
    else if (y < Real(-1)) q = Real(0.022333) * y * y + Real(1.376399) * y - Real(3.95803);
    else q = Real(0.028461) * y * y * y + Real(0.086438) * y * y + Real(1.461098) * y - Real(3.907731);
    ksc = h * std::exp(q);
  }
  const Real kc = Real(2) * d50 + krc + ksc, kcs = Real(2) * d50 + ksc;
  const Real kw = Real(2) * d50 + krw + ksw, kws = Real(2) * d50 + ksw;
  Real fc = 0, fcs = 0, fw = 0, fws = 0;
  if (h > Real(0)) {
    fc = lundvant::current_factor(kc, h);
    fcs = lundvant::current_factor(kcs, h);
  }
  if (Aw > Real(0)) {
    fw = lundvant::wave_factor(Aw, kw);
    fws = lundvant::wave_factor(Aw, kws);
  }
  const Real aU = std::fabs(U);
  const Real Xv = aU > Real(0) ? aU / (aU + Uw) : Real(0);
  o.fc = fc;
  o.fw = fw;
  o.fcw = Xv * fc + (Real(1) - Xv) * fw;
  o.kc = kc;
  o.kw = kw;
  o.ksc = ksc;
  o.ksw = ksw;
  o.tauc = Real(0.5) * rhow * fc * U * U;
  o.tauc_s = Real(0.5) * rhow * fcs * U * U;
  o.tauw = Real(0.25) * rhow * fw * Uw * Uw;
  o.tauwmax = Real(0.5) * rhow * fw * Uw * Uw;
  const Real tauwmax_s = Real(0.5) * rhow * fws * Uw * Uw, tauw_s = Real(0.25) * rhow * fws * Uw * Uw;
  const Real cphi = std::fabs(std::cos(phi));
  o.taucw = lundvant::combine(o.tauc, o.tauw, cphi);
  o.taucwmax = lundvant::combine(o.tauc, o.tauwmax, cphi);
  o.taucw_s = lundvant::combine(o.tauc_s, tauw_s, cphi);
  o.taucwmax_s = lundvant::combine(o.tauc_s, tauwmax_s, cphi);
}

// Reference concentration cR (volumetric), mixing coefficient eps (m2/s), suspended rate qs,
// equivalent suspension height zs (0 when no suspended load is computed) and the shear
// velocities of current and waves.
template <typename Real>
void SUSPLUND(Real g, Real h, Real U, Real Uw, Real rhos, Real rhow, Real d, Real ws, Real dstar,
              const LundShearT<Real>& sh, Real Db, Real taucr, Real& cR, Real& eps, Real& qs, Real& zs,
              Real& ustarc, Real& ustarw) {
  using lundvant::sq;
  const Real pi = lundvant::kPi<Real>;
  ustarc = std::sqrt(Real(0.5) * sh.fc * U * U);
  ustarw = std::sqrt(Real(0.5) * sh.fw * Uw * Uw);
  Real sc = 0, sw = 0;
  if (ustarc > Real(0))
    sc = ws <= ustarc ? Real(0.4) + Real(3.5) * sq(std::sin(Real(0.5) * pi * ws / ustarc))
                      : Real(1) + Real(2.9) * sq(std::sin(Real(0.5) * pi * ustarc / ws));
  if (ustarw > Real(0))
    sw = ws <= ustarw ? Real(0.15) + Real(1.5) * sq(std::sin(Real(0.5) * pi * ws / ustarw))
                      : Real(1) + Real(0.65) * sq(std::sin(Real(0.5) * pi * ustarw / ws));
  Real kc = Real(0.4) * sc / Real(6), kw = Real(0.4) * sw / Real(9.42);
  if (sh.tauc > Real(0) && sh.tauwmax > Real(0)) {
    const Real Xt = sh.tauc / (sh.tauc + sh.tauwmax);
    const Real scw = Xt * sc + (Real(1) - Xt) * sw;
    kc = Real(0.4) * scw / Real(6);
    kw = Real(0.4) * scw / Real(9.42);
  }
  // A negative dissipation adds no mixing (and would leave the cube root undefined).
  const Real term = (Real(1.0e-6) * std::max(Db, Real(0)) + kc * kc * kc * ustarc * sh.tauc +
                     kw * kw * kw * ustarw * sh.tauwmax) / rhow;
  eps = std::max(h * std::cbrt(term), Real(1.0e-6));
  const Real den = (rhos - rhow) * g * d;
  const Real thcr = taucr / den, thcw = sh.taucw / den, thcwmax = sh.taucwmax / den;
  cR = thcwmax > Real(0.2) * thcr
           ? Real(0.0035) * std::exp(Real(-0.3) * dstar) * thcw * std::exp(Real(-4.5) * thcr / thcwmax)
           : Real(0);
  if (h > Real(0) && eps > Real(0) && ws > Real(0)) {
    zs = (eps / ws) * (Real(1) - std::exp(-ws * h / eps));
    qs = U * cR * zs;
  } else {
    zs = 0;
    qs = 0;
  }
}

// Bed-load rate.
template <typename Real>
void BEDLUND(Real g, Real rhos, Real rhow, Real tauc_s, Real taucw_s, Real taucwmax_s, Real taucr,
             Real& qb) {
  qb = taucwmax_s > Real(0.2) * taucr
           ? Real(12) * std::sqrt(tauc_s / rhow) * taucw_s * std::exp(Real(-4.5) * taucr / taucwmax_s) /
                 ((rhos - rhow) * g)
           : Real(0);
}

// Wavelength of period T (s) in depth h (m) from an explicit approximation of the linear
// dispersion relation (T > 0, h > 0).
template <typename Real>
Real LUND_WAVELENGTH(Real T, Real h, Real g) {
  const Real twopi = Real(2) * lundvant::kPi<Real>;
  const Real y = lundvant::sq(twopi / T) * h / g;
  const Real P =
      Real(1) +
      y * (Real(0.66667) +
           y * (Real(0.3555) +
                y * (Real(0.16084) +
                     y * (Real(0.0632) +
                          y * (Real(0.02174) +
                               y * (Real(0.00654) + y * (Real(0.00171) + y * (Real(0.00039) + Real(0.000111) * y))))))));
  return twopi / std::sqrt(y * (y + Real(1) / P) / (h * h));
}

// Wavelength L, group celerity cg and the ratio n of group to phase celerity of period T in
// depth h, from the approximation of LUND_WAVELENGTH.
template <typename Real>
void DISPD(Real T, Real h, Real g, Real& L, Real& cg, Real& n) {
  L = LUND_WAVELENGTH(T, h, g);
  const Real x = Real(2) * Real(2) * lundvant::kPi<Real> * h / L;
  n = x < Real(15) ? (x / std::sinh(x) + Real(1)) / Real(2) : Real(0.5);
  cg = L * n / T;
}

// Undertow velocity Uu, Uu ht / Hrms, and the undertow suspended, roller suspended and undertow
// bed-load rates (gravity 9.81 as in the formula).
void CROSSMEAN(float h, float H, float T, float L, float Qb, float rhos, float rhow, float d, float ws,
               float fc, float taucr, float taucw_s, float taucwmax_s, float cR, float eps, float& Uu,
               float& Uuht, float& qsu, float& qsr, float& qbu);
// The same with a roller flux R in place of the breaking fraction and H used directly.
void CROSSMEAN_ROL(float h, float H, float T, float L, float R, float rhos, float rhow, float d,
                   float ws, float fc, float taucr, float taucw_s, float taucwmax_s, float cR, float eps,
                   float& Uu, float& Uuht, float& qsu, float& qsr, float& qbu);
// Asymmetry value r of the Ursell number.
float LUND_ASYMR(float Ur);
// Onshore bed-load rate of wave asymmetry.
void ASYMMETRY(float g, float h, float Hrms, float T, float L, float Uwrep, float rhos, float rhow,
               float d, float fw, float taucr, float taucw_s, float taucwmax_s, float& qba);
// Breaking ratio of a polynomial in b = (a2 / (a3 a1))^2.
void BRWRATIO(float a1, float a2, float a3, float& ratio);

}  // namespace tqr
