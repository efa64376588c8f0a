// Formula library of the quasi-three-dimensional profiles: coefficients, profiles, dispersion,
// near-surface and wave-weighted deviations and sediment terms of each shape, for one component
// of one cell.
#include <algorithm>
#include <array>
#include <cmath>

#include "quasi3d/q3d.h"
#include "quasi3d/q3d_private.h"
#include "utilities/numerics.h"

namespace tqr {

namespace q3dlib {

double wave_weight(double s, double q) {
  if (q < 1.0e-6) return 1.0;
  return q * std::cosh(q * s) / std::sinh(q);
}

double bed_log(double s, double zb) { return std::log(std::max(s, zb)) + 1.0; }
double surf_log(double s, double zs) { return std::log(std::max(1.0 - s, zs)) + 1.0; }

double shape_m(double z) { return std::log(1.0 / std::clamp(z, kMinRough, kMaxRough)) - 1.0; }

double bed_pow(double s, double m) { return (1.0 + m) * std::pow(std::max(s, 0.0), 1.0 / m) - m; }

double surflog_dev(double s, double c1, double c2, double d, double c3) {
  if (d <= 0.0) return c1 * (s * s - 1.0 / 3.0) + c2 * (s - 0.5);  // quadratic limit
  return c1 * s + c2 * std::log1p(d * s) - c3;
}

}  // namespace q3dlib

using namespace q3dlib;

void Q3D_FLOW_COEF_SURFQUAD(float h, float rhow, float nu, float taus, float taub, float& a,
                            float& b) {
  const float c = h / (rhow * nu);
  a = c * (taus - taub) / 2.0f;
  b = c * taub;
}

void Q3D_FLOW_COEF_SURFLOG(float h, float rhow, float nub, float slope, float taus, float taub,
                           double& c1, double& c2, double& d, double& c3) {
  // rho (nub + slope z) du/dz = taub + (taus - taub) z / h.
  const double nb = std::max<double>(nub, 1.0e-6), s = std::max<double>(slope, 0.0);
  d = s * h / nb;
  if (d < 1.0e-4) {
    float a = 0.0f, b = 0.0f;
    Q3D_FLOW_COEF_SURFQUAD(h, rhow, static_cast<float>(nb), taus, taub, a, b);
    c1 = a;
    c2 = b;
    d = 0.0;
    c3 = 0.0;
    return;
  }
  const double rho = rhow, tb = taub / rho, dt = (taus - taub) / rho;
  const double a = dt / (h * s);
  c1 = a * h;
  c2 = (tb - a * nb) / s;
  // Depth mean of c1 s + c2 ln(1 + d s).
  const double meanlog = ((1.0 + d) * std::log1p(d) - d) / d;
  c3 = c1 / 2.0 + c2 * meanlog;
}

void Q3D_VELPRO_SURFQUAD(float U, float a, float b, int n, const float* s, float* u) {
  for (int k = 0; k < n; ++k)
    u[k] = U + a * (s[k] * s[k] - 1.0f / 3.0f) + b * (s[k] - 0.5f);
}

void Q3D_VELPRO_SURFLOG(float U, double c1, double c2, double d, double c3, int n, const float* s,
                        float* u) {
  for (int k = 0; k < n; ++k) u[k] = static_cast<float>(U + surflog_dev(s[k], c1, c2, d, c3));
}

void Q3D_VELPRO_LOGLOGLIN(float U, float ub, float us, float un, float zb, float zs, int n,
                          const float* s, float* u) {
  const double b = std::clamp<double>(zb, kMinRough, kMaxRough), t = std::clamp<double>(zs, kMinRough, kMaxRough);
  for (int k = 0; k < n; ++k)
    u[k] = static_cast<float>(U + ub * bed_log(s[k], b) - us * surf_log(s[k], t) +
                              un * (s[k] - 0.5));
}

void Q3D_VELPRO_POWPOWLIN(float U, float ub, float us, float un, float zb, float zs, int n,
                          const float* s, float* u) {
  const double mb = shape_m(zb), ms = shape_m(zs);
  for (int k = 0; k < n; ++k)
    u[k] = static_cast<float>(U + ub * bed_pow(s[k], mb) - us * bed_pow(1.0 - s[k], ms) +
                              un * (s[k] - 0.5));
}

void Q3D_FLOW_DISP_SURFQUAD(float h, float ax, float bx, float ay, float by, float& dxx,
                            float& dxy, float& dyy) {
  dxx = h * ((bx * bx + 2.0f * ax * bx) / 12.0f + 4.0f * ax * ax / 45.0f);
  dyy = h * ((by * by + 2.0f * ay * by) / 12.0f + 4.0f * ay * ay / 45.0f);
  dxy = h * ((bx * by + ax * by + ay * bx) / 12.0f + 4.0f * ax * ay / 45.0f);
}

void Q3D_FLOW_DISP_SURFLOG(float h, double c1x, double c2x, double c1y, double c2y, double d,
                           float& dxx, float& dxy, float& dyy) {
  if (d <= 0.0) {
    Q3D_FLOW_DISP_SURFQUAD(h, static_cast<float>(c1x), static_cast<float>(c2x),
                           static_cast<float>(c1y), static_cast<float>(c2y), dxx, dxy, dyy);
    return;
  }
  // Deviations c1 (s - 1/2) + c2 (ln(1 + d s) - mean): the depth means of the products of the
  // two parts, by quadrature (the log part varies over 1/d near the bed).
  const double meanlog = ((1.0 + d) * std::log1p(d) - d) / d;
  const double ll = depth_mean([&](double s) {
    const double l = std::log1p(d * s) - meanlog;
    return l * l;
  });
  const double sl = depth_mean([&](double s) { return (s - 0.5) * (std::log1p(d * s) - meanlog); });
  auto pair = [&](double a1, double a2, double b1, double b2) {
    return a1 * b1 / 12.0 + (a1 * b2 + a2 * b1) * sl + a2 * b2 * ll;
  };
  dxx = static_cast<float>(h * pair(c1x, c2x, c1x, c2x));
  dxy = static_cast<float>(h * pair(c1x, c2x, c1y, c2y));
  dyy = static_cast<float>(h * pair(c1y, c2y, c1y, c2y));
}

namespace {

// h * (a^T G b) for the deviations ub f1 - us f2 + un f3 with the Gram matrix G of the shape.
float gram_pair(float h, const std::array<double, 6>& g, double ub, double us, double un,
                double vb, double vs, double vn) {
  // g: f1f1, f2f2, f3f3, f1f2, f1f3, f2f3 (f2 enters with a minus sign)
  const double v = ub * vb * g[0] + us * vs * g[1] + un * vn * g[2] -
                   (ub * vs + us * vb) * g[3] + (ub * vn + un * vb) * g[4] -
                   (us * vn + un * vs) * g[5];
  return static_cast<float>(h * v);
}

}  // namespace

void Q3D_FLOW_DISP_LOGLOGLIN(float h, float ubx, float usx, float unx, float uby, float usy,
                             float uny, float& dxx, float& dxy, float& dyy) {
  // f1 = ln s + 1, f2 = ln(1 - s) + 1, f3 = s - 1/2 over 0..1: <f1 f1> = <f2 f2> = 1,
  // <f1 f2> = 1 - pi^2/6, <f3 f3> = 1/12, <f1 f3> = 1/4, <f2 f3> = -1/4.
  const double pi2 = 3.14159265358979323846 * 3.14159265358979323846;
  const std::array<double, 6> g = {1.0, 1.0, 1.0 / 12.0, 1.0 - pi2 / 6.0, 0.25, -0.25};
  dxx = gram_pair(h, g, ubx, usx, unx, ubx, usx, unx);
  dxy = gram_pair(h, g, ubx, usx, unx, uby, usy, uny);
  dyy = gram_pair(h, g, uby, usy, uny, uby, usy, uny);
}

void Q3D_FLOW_DISP_POWPOWLIN(float h, float ubx, float usx, float unx, float uby, float usy,
                             float uny, float zb, float zs, float& dxx, float& dxy, float& dyy) {
  // f1 = g(s; mb), f2 = g(1 - s; ms), g(s; m) = (1 + m) s^p - m, p = 1/m:
  // <g g> = m / (m + 2), <f1 f2> = (1 + mb)(1 + ms) B(1 + pb, 1 + ps) - mb ms,
  // <f1 f3> = 1 / (2 (pb + 2)), <f2 f3> = -1 / (2 (ps + 2)).
  const double mb = shape_m(zb), ms = shape_m(zs), pb = 1.0 / mb, ps = 1.0 / ms;
  const double beta = BETA(static_cast<float>(1.0 + pb), static_cast<float>(1.0 + ps));
  const std::array<double, 6> g = {mb / (mb + 2.0),
                                   ms / (ms + 2.0),
                                   1.0 / 12.0,
                                   (1.0 + mb) * (1.0 + ms) * beta - mb * ms,
                                   0.5 / (pb + 2.0),
                                   -0.5 / (ps + 2.0)};
  dxx = gram_pair(h, g, ubx, usx, unx, ubx, usx, unx);
  dxy = gram_pair(h, g, ubx, usx, unx, uby, usy, uny);
  dyy = gram_pair(h, g, uby, usy, uny, uby, usy, uny);
}

float Q3D_FLOW_UDS_SURFQUAD(float a, float b) { return 2.0f * a / 3.0f + b / 2.0f; }

float Q3D_FLOW_UDS_SURFLOG(double c1, double c2, double d, double c3) {
  return static_cast<float>(surflog_dev(1.0, c1, c2, d, c3));
}

float Q3D_FLOW_UDS_LOGLOGLIN(float ub, float us, float un, float zs) {
  return static_cast<float>(ub + us * shape_m(zs) + 0.5 * un);
}

float Q3D_FLOW_UDS_POWPOWLIN(float ub, float us, float un, float zs) {
  // g(1; m) = 1 and -g(0; m) = m: the same surface value as the log shape.
  return Q3D_FLOW_UDS_LOGLOGLIN(ub, us, un, zs);
}

float Q3D_FLOW_UDE_SURFQUAD(float a, float b, float kh) {
  const double q = std::clamp(2.0 * kh, 0.0, 20.0);
  // Weighted means of s and s^2; their series for small q avoid the cancellation.
  double m1 = 0.0, m2 = 0.0;
  if (q < 1.0e-3) {
    m1 = 0.5 + q * q / 24.0;
    m2 = 1.0 / 3.0 + 2.0 * q * q / 45.0;
  } else {
    m1 = 1.0 - std::tanh(q / 2.0) / q;
    m2 = 1.0 - 2.0 / (q * std::tanh(q)) + 2.0 / (q * q);
  }
  return static_cast<float>(a * (m2 - 1.0 / 3.0) + b * (m1 - 0.5));
}

float Q3D_FLOW_UDE_SURFLOG(double c1, double c2, double d, double c3, float kh) {
  const double q = std::clamp(2.0 * kh, 0.0, 20.0);
  return static_cast<float>(
      depth_mean([&](double s) { return surflog_dev(s, c1, c2, d, c3) * wave_weight(s, q); }));
}

float Q3D_FLOW_UDE_LOGLOGLIN(float ub, float us, float un, float zb, float zs, float kh) {
  const double q = 2.0 * std::clamp(static_cast<double>(kh), 0.0, 10.0);
  const double b = std::clamp<double>(zb, kMinRough, kMaxRough), t = std::clamp<double>(zs, kMinRough, kMaxRough);
  return static_cast<float>(depth_mean([&](double s) {
    return (ub * bed_log(s, b) - us * surf_log(s, t) + un * (s - 0.5)) * wave_weight(s, q);
  }));
}

float Q3D_SED_SURFQUAD(float a, float b, float h, float ws, float nu) {
  // Concentration shape beta e^(-beta s) / (1 - e^(-beta)); its means of s and s^2.
  const double beta = std::max(0.0, static_cast<double>(h) * ws / std::max(nu, 1.0e-6f));
  double m1 = 0.0, m2 = 0.0;
  if (beta < 1.0e-4) {
    m1 = 0.5 - beta / 12.0;
    m2 = 1.0 / 3.0 - beta / 12.0;
  } else {
    const double e = std::exp(-beta), i0 = -std::expm1(-beta);
    const double i1 = -e + i0 / beta, i2 = -e + 2.0 * i1 / beta;
    m1 = i1 / i0;
    m2 = i2 / i0;
  }
  return static_cast<float>(a * (m2 - 1.0 / 3.0) + b * (m1 - 0.5));
}

void Q3D_FLOW_WAVCUR(float h, float f, float uds, float vds, float& dxx, float& dxy, float& dyy) {
  dxx -= 2.0f * f * h * uds * uds;
  dxy -= 2.0f * f * h * uds * vds;
  dyy -= 2.0f * f * h * vds * vds;
}

float Q3D_FLOW_NORMAL(float h, float speed, float curv, float zb) {
  // ln(1/zb) - 1 is 0.4 U / u*; kept at 2 or more so that the factor stays positive.
  const float m = std::max(static_cast<float>(shape_m(zb)), 2.0f);
  const float fac = (1.5f - 3.0f / m) * 6.25f;
  return fac * h * speed * curv;
}

}  // namespace tqr
