// Wave-current mean bed stress: the quadratic law with a wave term (QUAD), the two-coefficient
// fit DATA2 and the five parametric models of the Soulsby form (DATA13, HT91, F84, DSK88, GM79),
// with their coefficient tables, the table interpolators and the maximum-stress formulas.
#include <algorithm>
#include <cmath>

#include "friction/friction.h"

namespace tqr {

namespace {

constexpr float kTwoPi = 6.28318531f;
// Bottom orbital velocity (m/s) at or below which a cell counts as without waves.
constexpr float kNoWaves = 0.001f;

using Row4 = std::array<float, 4>;

struct ParamModelCoefs {
  float J;
  Row4 b, p, q;
  float I;
  Row4 a, m, n;
  Row4 fw;  // wave friction factor at A/z0 = 1e2 .. 1e5
};

// Models 4..7: HT91, F84, DSK88, GM79.
const ParamModelCoefs kParamModels[4] = {
    {2.7f, {0.27f, 0.51f, -0.10f, -0.24f}, {-0.75f, 0.13f, 0.12f, 0.02f},
     {0.89f, 0.40f, 0.50f, -0.28f}, 0.82f, {-0.07f, 1.87f, -0.34f, -0.12f},
     {0.72f, -0.33f, 0.08f, 0.34f}, {0.78f, -0.23f, 0.12f, -0.12f},
     {0.075f, 0.0272f, 0.0121f, 0.0062f}},
    {3.0f, {0.29f, 0.55f, -0.10f, -0.14f}, {-0.77f, 0.10f, 0.27f, 0.14f},
     {0.91f, 0.25f, 0.50f, 0.45f}, 0.80f, {-0.06f, 1.70f, -0.29f, 0.29f},
     {0.67f, -0.29f, 0.09f, 0.42f}, {0.75f, -0.27f, 0.11f, -0.02f},
     {0.0592f, 0.0221f, 0.0102f, 0.0056f}},
    {2.7f, {0.22f, 0.73f, -0.05f, -0.35f}, {-0.86f, 0.26f, 0.34f, -0.07f},
     {-0.89f, 2.33f, 2.60f, -2.50f}, 0.82f, {0.05f, 1.62f, -0.38f, 0.25f},
     {1.05f, -0.72f, -0.08f, 0.59f}, {0.66f, -0.25f, 0.19f, -0.03f},
     {0.0701f, 0.0209f, 0.0120f, 0.00661f}},
    {0.5f, {0.73f, 0.40f, -0.23f, -0.24f}, {-0.68f, 0.13f, 0.24f, -0.07f},
     {1.04f, -0.56f, 0.34f, -0.27f}, 0.67f, {0.11f, 1.95f, -0.49f, -0.28f},
     {0.65f, -0.22f, 0.15f, 0.06f}, {0.71f, -0.19f, 0.17f, -0.15f},
     {0.1057f, 0.0316f, 0.0135f, 0.0069f}},
};
const Row4 kHt91Drag = {0.01231f, 0.00482f, 0.00237f, 0.00141f};

// One fitted parameter: c1 + c2 c + (c3 + c4 c) x.
inline float fit(const Row4& k, float c, float x) { return k[0] + k[1] * c + (k[2] + k[3] * c) * x; }

// ln of a table of four decades at log10 of the argument `a`: linear between the bracketing
// entries, the first or last segment extended outside 1e2..1e5.
float decade_table(const Row4& tab, float a) {
  int k = 4;
  if (!(a >= 3.0f)) k = 2;  // also a NaN argument
  else if (a < 4.0f) k = 3;
  const float w = static_cast<float>(k) - a + 1.0f;
  return std::exp(w * tab[k - 2] + (1.0f - w) * tab[k - 1]);
}

enum class Fw { Data, Table };

// Common part of DATA2 and the parametric models. `param` false: DATA2's factor.
void wavcur_mean(bool param, Fw fwkind, float rho, float cd, float z0, float u, float v, float us,
                 float vs, float uw, float t, float phiw, float& speed, float& uelwc,
                 float& taub) {
  // The table interpolation takes log10 of Uw T: a cell with no period has no usable wave.
  if (uw <= kNoWaves || (fwkind == Fw::Table && !(t > 0.0f))) {
    const float U = std::sqrt(u * u + v * v);
    speed = uelwc = U;
    taub = rho * cd * U * U;
    return;
  }
  const float du = u - us, dv = v - vs;
  const float ur = std::sqrt(du * du + dv * dv);
  speed = ur;
  const float tauc = rho * cd * ur * ur;
  float fw;
  if (fwkind == Fw::Data) {
    const float r = (uw * t / kTwoPi) / (30.0f * z0);
    fw = 0.237f * std::pow(std::max(r, 0.3f), -0.52f);
  } else {
    fw = FRIC_WAVFRICFAC_INTP(z0, uw, t);
  }
  const float tauw = 0.5f * rho * fw * uw * uw;
  float y;
  if (param) {
    const float phi = phiw - std::atan2(v, u);
    y = FRIC_WAVCURMEAN_FAC(tauc, tauw, cd, fw, phi);
  } else {
    y = 1.0f + 1.2f * std::pow(tauw / (tauc + tauw), 3.2f);
  }
  taub = y * tauc;
  uelwc = y * ur;
}

}  // namespace

void FRIC_WAVCUR_INIT() {
  FRIC_DEF& f = g_fric;
  FRIC_DEF::WCCOEF& c = f.wccoef;
  const int model = f.wavcurmodel;
  if (model == 3) {
    c.J = 8.8f;
    c.b = {0.47f, 0.69f, -0.09f, -0.08f};
    c.p = {-0.53f, 0.47f, 0.07f, -0.02f};
    c.q = {2.34f, -2.41f, 0.45f, -0.61f};
  } else if (model >= 4 && model <= 7) {
    const ParamModelCoefs& m = kParamModels[model - 4];
    c.J = m.J;
    c.b = m.b;
    c.p = m.p;
    c.q = m.q;
    c.I = m.I;
    c.a = m.a;
    c.m = m.m;
    c.n = m.n;
    for (int k = 0; k < 4; ++k) f.wcfwtab[k] = std::log(m.fw[k]);
    if (model == 4)
      for (int k = 0; k < 4; ++k) f.wccdtab[k] = std::log(kHt91Drag[k]);
  }
}

void FRIC_WAVCURMEAN_QUAD(float rho, float cd, float u, float v, float us, float vs, float uw,
                          float& speed, float& uelwc, float& taub, float& ustar) {
  const float du = u - us, dv = v - vs;
  const float ur = std::sqrt(du * du + dv * dv);
  speed = ur;
  uelwc = std::sqrt(ur * ur + g_fric.fricwave * uw * uw);
  taub = rho * cd * ur * uelwc;
  ustar = std::sqrt(taub / rho + 1.0e-15f);
}

void FRIC_WAVCURMEAN_DATA2(float rho, float cd, float z0, float u, float v, float us, float vs,
                           float uw, float t, float& speed, float& uelwc, float& taub) {
  wavcur_mean(false, Fw::Data, rho, cd, z0, u, v, us, vs, uw, t, 0.0f, speed, uelwc, taub);
}

void FRIC_WAVCURMEAN_DATA13(float rho, float cd, float z0, float u, float v, float us, float vs,
                            float uw, float t, float phiw, float& speed, float& uelwc,
                            float& taub) {
  wavcur_mean(true, Fw::Data, rho, cd, z0, u, v, us, vs, uw, t, phiw, speed, uelwc, taub);
}

void FRIC_WAVCURMEAN_HT91(float rho, float h, float z0, float u, float v, float us, float vs,
                          float uw, float t, float phiw, float& speed, float& uelwc, float& taub) {
  const float cd = FRIC_CURDRAGCOEF_INTP(h, z0);
  wavcur_mean(true, Fw::Table, rho, cd, z0, u, v, us, vs, uw, t, phiw, speed, uelwc, taub);
}

void FRIC_WAVCURMEAN_F84(float rho, float cd, float z0, float u, float v, float us, float vs,
                         float uw, float t, float phiw, float& speed, float& uelwc, float& taub) {
  wavcur_mean(true, Fw::Table, rho, cd, z0, u, v, us, vs, uw, t, phiw, speed, uelwc, taub);
}

void FRIC_WAVCURMEAN_DSK88(float rho, float cd, float z0, float u, float v, float us, float vs,
                           float uw, float t, float phiw, float& speed, float& uelwc,
                           float& taub) {
  wavcur_mean(true, Fw::Table, rho, cd, z0, u, v, us, vs, uw, t, phiw, speed, uelwc, taub);
}

void FRIC_WAVCURMEAN_GM79(float rho, float cd, float z0, float u, float v, float us, float vs,
                          float uw, float t, float phiw, float& speed, float& uelwc, float& taub) {
  wavcur_mean(true, Fw::Table, rho, cd, z0, u, v, us, vs, uw, t, phiw, speed, uelwc, taub);
}

float FRIC_WAVFRICFAC_INTP(float z0, float uw, float t) {
  const float x = uw * t / (kTwoPi * z0);
  // No orbital excursion: the factor's limit, the cap.
  if (!(x > 0.0f)) return 0.3f;
  return std::min(decade_table(g_fric.wcfwtab, std::log10(x)), 0.3f);
}

float FRIC_CURDRAGCOEF_INTP(float h, float z0) {
  return decade_table(g_fric.wccdtab, std::log10(std::max(h, 1.0e-5f) / z0));
}

float FRIC_WAVCURMEAN_FAC(float tauc, float tauw, float cd, float fw, float phi) {
  if (tauc < 1.0e-15f) return 1.0f;
  const FRIC_DEF::WCCOEF& k = g_fric.wccoef;
  const float c = std::pow(std::abs(std::cos(phi)), k.J);
  const float x = std::log10(fw / cd);
  const float X = tauc / (tauc + tauw);
  // A wave stress lost against the current stress in single precision: the current alone.
  if (!(X < 1.0f)) return 1.0f;
  return 1.0f + fit(k.b, c, x) * std::pow(X, fit(k.p, c, x)) * std::pow(1.0f - X, fit(k.q, c, x));
}

float FRIC_WAVCURMAX(float tauc, float tauw, float cd, float fw, float phi) {
  const FRIC_DEF::WCCOEF& k = g_fric.wccoef;
  const float sum = tauc + tauw;
  if (!(sum > 0.0f) || !(cd > 0.0f)) return sum;
  const float c = std::pow(std::abs(std::cos(phi)), k.I);
  const float x = std::log10(fw / cd);
  const float X = tauc / sum;
  // The fit's term vanishes with either stress (exponents of the fits are positive there).
  if (!(X > 0.0f) || !(X < 1.0f)) return sum;
  return (1.0f + fit(k.a, c, x) * std::pow(X, fit(k.m, c, x)) * std::pow(1.0f - X, fit(k.n, c, x))) *
         sum;
}

float FRIC_WAVCURMAX_SOULSBY(float taum, float tauw, float phi) {
  const float a = taum + tauw * std::cos(phi), b = tauw * std::sin(phi);
  return std::sqrt(a * a + b * b);
}

}  // namespace tqr
