// Local weight formulas (triangle, quadrilateral, polygon), the fallback taper and the
// one-dimensional interpolation helpers.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "interpolation/intp_weights.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

namespace {

// List-directed line: the label followed by the values.
std::string values_line(const char* label, const float* v, int n) {
  std::string s = label;
  for (int k = 0; k < n; ++k) s += fmt::list_real(v[k]);
  return s;
}

// The points' ranges: smallest x and y and the x and y extents.
void ranges(int n, const float* xs, const float* ys, float& xmin, float& ymin, float& lx, float& ly) {
  // Needs n of at least 1, since the smallest element of an empty range cannot be read.
  xmin = *std::min_element(xs, xs + n);
  ymin = *std::min_element(ys, ys + n);
  lx = *std::max_element(xs, xs + n) - xmin;
  ly = *std::max_element(ys, ys + n) - ymin;
}

// Inverse-distance weights (power 1) of n corners in normalised coordinates; returns their sum.
float inverse_distance(float xp, float yp, int n, const float* xs, const float* ys, float* w) {
  // Each axis is scaled by the corners' own extent, so a long thin shape does not let one
  // direction dominate. A zero extent produces NaN weights and a NaN sum, which the callers'
  // checks catch.
  float xmin, ymin, lx, ly;
  ranges(n, xs, ys, xmin, ymin, lx, ly);
  const float X = (xp - xmin) / lx, Y = (yp - ymin) / ly;
  float rsum = 0.0f;
  for (int k = 0; k < n; ++k) {
    const float dxk = (xs[k] - xmin) / lx - X, dyk = (ys[k] - ymin) / ly - Y;
    // The floor bounds the weight of a corner the point sits on: it gets 1e6 against about 1 for
    // the others, so it takes nearly the whole value without a division by zero.
    w[k] = 1.0f / std::max(std::sqrt(dxk * dxk + dyk * dyk), 1.0e-6f);
    rsum += w[k];
  }
  float s = 0.0f;
  for (int k = 0; k < n; ++k) {
    w[k] /= rsum;
    s += w[k];
  }
  return s;
}

}  // namespace

// Falls smoothly from 1 at d = 0 through 0.5 at dmax / 2 to 0 at dmax, and stays 0 beyond. dmax
// must be positive.
float XTRAPFUNC(float d, float dmax) {
  return 0.5f + 0.5f * std::cos(std::numbers::pi_v<float> * std::min(d, dmax) / dmax);
}

// Solves for the weights that reproduce a linear field exactly. Scaling the axes leaves them
// unchanged but keeps the products near 1. For corners (0,0), (1,0), (0,1) and the point (0.25,
// 0.25) they are 0.5, 0.25, 0.25. A point outside the triangle gets a negative weight; nothing is
// clipped.
void INTERP_COEF_TRI(float xp, float yp, const float* xt, const float* yt, float* w) {
  float xmin, ymin, lx, ly;
  ranges(3, xt, yt, xmin, ymin, lx, ly);
  float X[3], Y[3];
  for (int k = 0; k < 3; ++k) {
    X[k] = (xt[k] - xmin) / lx;
    Y[k] = (yt[k] - ymin) / ly;
  }
  const float xn = (xp - xmin) / lx, yn = (yp - ymin) / ly;
  // Twice the signed area in scaled coordinates, 0 when the corners lie on a line.
  const float d = X[2] * (Y[0] - Y[1]) + X[1] * (Y[2] - Y[0]) + X[0] * (Y[1] - Y[2]);
  w[0] = (X[1] * Y[2] - X[2] * Y[1] + (X[2] - X[1]) * yn + (Y[1] - Y[2]) * xn) / d;
  w[1] = (X[2] * Y[0] - X[0] * Y[2] + (X[0] - X[2]) * yn + (Y[2] - Y[0]) * xn) / d;
  w[2] = (X[0] * Y[1] - X[1] * Y[0] + (X[1] - X[0]) * yn + (Y[0] - Y[1]) * xn) / d;
  const float s = w[0] + w[1] + w[2];
  for (int k = 0; k < 3; ++k) w[k] /= s;
  // s is the sum before the division above, so it measures rounding error. The negated form also
  // catches NaN, which a plain "greater than" would let through.
  if (!(std::fabs(s - 1.0f) <= 1.0e-5f)) {
    DIAG_PRINT_ERROR("Problem calculating interpolation coefficients", values_line("w = ", w, 3),
                     values_line("sum = w(1:3) = ", &s, 1), values_line("xt(1:3) = ", xt, 3),
                     values_line("yt(1:3) = ", yt, 3), values_line("xi = ", &xp, 1),
                     values_line("yi = ", &yp, 1), values_line("d = ", &d, 1));
  }
}

// Uses distances only, so the corner order does not matter and the weights are positive even for a
// point outside.
void INTERP_COEF_QUAD(float xp, float yp, const float* xq, const float* yq, float* w) {
  const float s = inverse_distance(xp, yp, 4, xq, yq, w);
  if (!(std::fabs(s - 1.0f) <= 1.0e-4f)) {
    DIAG_PRINT_ERROR("Problem calculating quadrilateral interpolation coefficients",
                     values_line("w(1:4) = ", w, 4), values_line("wsum = ", &s, 1),
                     values_line("xq(1:4) = ", xq, 4), values_line("yq(1:4) = ", yq, 4),
                     values_line("xi = ", &xp, 1), values_line("yi = ", &yp, 1));
  }
}

void INTERP_COEF_POLY(float xp, float yp, int nmax, int np, const float* xv, const float* yv, float* w) {
  // Slots after np stay 0, so w needs room for nmax values and np must not exceed nmax. With no
  // corners the sum is 0 and the error below is raised.
  std::fill(w, w + nmax, 0.0f);
  const float s = np >= 1 ? inverse_distance(xp, yp, np, xv, yv, w) : 0.0f;
  if (!(std::fabs(s - 1.0f) <= 1.0e-4f)) {
    const int n = std::max(np, 0);
    DIAG_PRINT_ERROR("Problem calculating polygon interpolation coefficients",
                     values_line("w(1:np) = ", w, n), values_line("wsum = ", &s, 1),
                     values_line("xp(1:np) = ", xv, n), values_line("yp(1:np) = ", yv, n),
                     values_line("xi = ", &xp, 1), values_line("yi = ", &yp, 1));
  }
}

// Coefficients of x = a0 + a1*l + a2*m + a3*l*m, and likewise y with b. The corners must run
// around the quadrilateral, at (l, m) = (0,0), (1,0), (1,1), (0,1). a[3] and b[3] vanish for a
// parallelogram.
void INTERP_QUAD_MAPPING(const float* xq, const float* yq, float* a, float* b) {
  a[0] = xq[0];
  a[1] = xq[1] - xq[0];
  a[2] = xq[3] - xq[0];
  a[3] = xq[0] - xq[1] + xq[2] - xq[3];
  b[0] = yq[0];
  b[1] = yq[1] - yq[0];
  b[2] = yq[3] - yq[0];
  b[3] = yq[0] - yq[1] + yq[2] - yq[3];
}

// Eliminating l from the two mapping equations leaves a quadratic in m. For a square of side 2 at
// the origin, corners counter-clockwise, and the point (1, 0.5): qa = 0, qb = 4, qc = -1, so m =
// 0.25, l = 0.5 and the weights are 0.375, 0.375, 0.125, 0.125.
void INTERP_QUAD_BILINEAR_COEF(const float* a, const float* b, float xp, float yp, float* w) {
  const float qa = a[3] * b[2] - a[2] * b[3];
  const float qb = a[3] * b[0] - a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + xp * b[3] - yp * a[3];
  const float qc = a[1] * b[0] - a[0] * b[1] + xp * b[1] - yp * a[1];
  float m;
  if (std::fabs(qa) > 1.0e-12f * (std::fabs(qb) + std::fabs(qc) + 1.0f)) {
    // A negative discriminant gives NaN, which fails the range test below and ends in zero
    // weights.
    m = (std::sqrt(qb * qb - 4.0f * qa * qc) - qb) / (2.0f * qa);
  } else {
    m = qb != 0.0f ? -qc / qb : -1.0f;  // parallelogram: the quadratic is linear in m
  }
  const float den = a[1] + a[3] * m;
  // The fallback of -1, here and for m, lies outside 0..1 on purpose, so a case without a solution
  // also gets zero weights.
  const float l = den != 0.0f ? (xp - a[0] - a[2] * m) / den : -1.0f;
  if (l >= 0.0f && l <= 1.0f && m >= 0.0f && m <= 1.0f) {
    w[0] = (1.0f - l) * (1.0f - m);
    w[1] = l * (1.0f - m);
    w[2] = l * m;
    w[3] = (1.0f - l) * m;
  } else {
    std::fill(w, w + 4, 0.0f);
  }
}

// Outside the interval the nearer end value is held. The two x values must differ.
float INTERP1DLIN(const float* x, const float* y, float xp) {
  const float t = std::clamp((xp - x[0]) / (x[1] - x[0]), 0.0f, 1.0f);
  return t * y[1] + (1.0f - t) * y[0];
}

// Parabola through three points in divided differences, with the end values held outside; x must
// ascend. For x = 0, 1, 2 and y = 0, 1, 4, xp = 1.5 gives 1.5 + 0.75 = 2.25.
float INTERP1DQUAD(const float* x, const float* y, float xp) {
  if (xp <= x[0]) return y[0];
  if (xp >= x[2]) return y[2];
  const float g = (y[1] - y[0]) / (x[1] - x[0]);
  return y[0] + g * (xp - x[0]) +
         (xp - x[0]) * (xp - x[1]) * ((y[2] - y[1]) / (x[2] - x[1]) - g) / (x[2] - x[0]);
}

// On entry i is the guess where the search starts; on return xp lies between x(i) and x(i + 1),
// with w1 for the first and w2 for the second. x must ascend and n be at least 2. With x = 0, 10,
// 20, 30, xp = 12 and i = 1, the result is i = 2, w1 = 0.8, w2 = 0.2.
void INTERP_LINEAR_FIT(int n, const Array1<float>& x, float xp, int& i, float& w1, float& w2) {
  if (xp < x(1)) {
    i = 1;
    w1 = 1.0f;
    w2 = 0.0f;
    return;
  }
  if (xp > x(n)) {
    i = n - 1;
    w1 = 0.0f;
    w2 = 1.0f;
    return;
  }
  // A start index outside 1..n-1 is brought into it.
  const int i0 = std::clamp(i, 1, std::max(n - 1, 1));
  i = i0;
  // The range tests come first so that x(k + 1) is not read past n.
  auto holds = [&](int k) { return k >= 1 && k < n && x(k) <= xp && xp <= x(k + 1); };
  if (i0 < n && xp > x(i0 + 1)) {
    for (int k = i0 + 1; k < n; ++k) {
      if (xp <= x(k + 1)) {
        i = k;
        break;
      }
    }
  }
  // The upward search did not settle it, so xp lies below the start interval and the search runs
  // downward.
  if (!holds(i)) {
    if (xp >= x(i0)) {
      i = i0;
    } else {
      for (int k = i0 - 1; k >= 1; --k) {
        if (x(k) <= xp) {
          i = k;
          break;
        }
      }
    }
  }
  if (!holds(i)) DIAG_PRINT_ERROR("Problem calculating starting location in plagr_fit", "  Using Bisection search");
  const float t = std::clamp((xp - x(i)) / (x(i + 1) - x(i)), 0.0f, 1.0f);
  w2 = t;
  w1 = 1.0f - t;
}

}  // namespace tqr
