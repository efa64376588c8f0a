// Sediment formula library: grain size, settling velocity, porosity, incipient motion, transport
// rates, suspended adaptation and bed-load particle velocity. Stateless single-precision
// functions in SI units (the porosity formula takes millimetres); transport rates are volumetric
// rates of solids per unit width (m2/s). Only SEDTRANS_WAVCUR_WATANABE reads module state (awatrg).
#pragma once

#include <cmath>

namespace tqr {

// ---- Grain size ----
// Dimensionless grain size d ((s - 1) g / nu^2)^(1/3). The grain-size, settling-velocity and
// Shields relations are templates on the real type: the capacity runs them in single precision,
// the explicit solver's Lund-VANT formula in double.
template <typename Real>
Real DIAM2DSTAR(Real g, Real nu, Real s, Real d) {
  return d * std::cbrt((s - Real(1)) * g / (nu * nu));
}
// Class limits lim(1..n+1) around the diameters diam(1..n) (arrays 0-based in memory); n >= 2.
void DIAM2DIAMLIM(int n, const float* diam, float* lim);
// Class diameters as geometric means of their limits; nothing when n < 1.
void DIAMLIM2DIAM(int n, const float* lim, float* diam);
// Percentile diameter of the fraction p of the class fractions f(1..n); lim and loglim hold the
// n + 1 limits (lim[0] the lower limit of class 1) and their logarithms. p <= 0 gives lim[0].
float SED_DPER(int n, const float* diam, const float* lim, const float* loglim, const float* f,
               float p);

// ---- Settling velocity ----
// Soulsby's settling velocity at volume concentration c.
template <typename Real>
Real FALLVEL_SOULSBY(Real nu, Real d, Real dstar, Real c) {
  return (nu / d) *
         (std::sqrt(Real(107.3296) + Real(1.049) * std::pow(Real(1) - c, Real(4.7)) * dstar * dstar * dstar) -
          Real(10.36));
}
float FALLVEL_VANRIJN(float g, float nu, float s, float d);
float FALLVEL_WU_WANG(float nu, float sp, float d, float dstar);
float FALLVEL_ZHANG(float g, float nu, float s, float d);
float FALLVEL_RUBY(float g, float nu, float s, float d);

// ---- Porosity (d50 in mm) ----
float SED_PORO_WU_WANG(float d50mm);

// ---- Critical conditions ----
// Critical Shields number of Soulsby and Whitehouse.
template <typename Real>
Real SHIELDS_SOULSBY(Real dstar) {
  return Real(0.3) / (Real(1) + Real(1.2) * dstar) + Real(0.055) * (Real(1) - std::exp(Real(-0.02) * dstar));
}
float SHIELDS_WUWANG(float dstar);
float CRITVEL_SOULSBY(float g, float h, float s, float d50, float dstar);
float CRITVEL_VANRIJN(float h, float d50, float d90);
float CRITVEL_KOMAR_MILLER(float g, float T, float s, float d);
float EFFSHEAR_WU(float phi, float phir, float tau, float tauc);

// ---- Transport rates (fac: hiding-exposure factor on the critical shear) ----
void SEDTRANS_CUR_SOULSBY(float g, float h, float U, float s, float d50, float d90, float dstar,
                          float fac, float& qb, float& qs);
void SEDTRANS_WAVCUR_SOULSBY(float g, float h, float U, float Cd, float Urms, float s, float d50,
                             float d90, float dstar, float fac, float& qb, float& qs);
void SEDTRANS_CUR_VANRIJN(float g, float h, float U, float s, float d50, float d90, float dstar,
                          float fac, float& qb, float& qs);
void SEDTRANS_WAVCUR_VANRIJN(float g, float h, float U, float Uw, float T, float s, float d50,
                             float d90, float dstar, float fac, float& qb, float& qs);
void SHEARWATANABECW(float rho, float d50, float taum, float phi, float Uw, float T,
                     float& taumax);
void SEDTRANS_WAVCUR_WATANABE(float U, float tau, float taucr, float fac, float& q);
float SEDTRANS_ACKERS_WHITE(float g, float c2, float h, float U, float ustar, float s, float dgr,
                            float d, float f9, float f10);

// ---- Suspended adaptation ----
float ADAPTSUSP_ARMANINI_DISILVIO(float sqrtg, float h, float d90, float ws, float ustar);
float ADAPTSUSP_LIN(float ws, float ustar);
float ADAPTSUSP_GALLAPPATTI(float h, float U, float ws, float ustar);  // adaptation time, s

// ---- Bed-load particle velocity ----
float BEDVEL_VANRIJN(float g, float tau, float taucr, float s, float d);
float BEDVEL_VANRIJN_WU(float g, float tau, float taucr, float s, float d);
float BEDVEL_FREDSOE(float rho, float tau, float thetac, float theta);
float BEDVEL_GREIMANN(float g, float theta, float thetac, float s, float d);

}  // namespace tqr
