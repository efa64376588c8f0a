#include "utilities/numerics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "utilities/diag_lib.h"

namespace tqr {

namespace {

constexpr float kPi = 3.1415927f;

// sign(x) * v for x != 0; 0 at x = 0 (where the sign has no value).
float with_sign_of(float x, float v) { return x == 0.0f ? 0.0f : (x / std::fabs(x)) * v; }

}  // namespace

float LOGNPDF(float x, float mu, float sigma) {
  const float z = (std::log(x) - mu) / sigma;
  return std::exp(-0.5f * z * z) / (x * sigma * 2.5066283f);
}

float ERFINV(float x) {
  if (x == 0.0f) return 0.0f;
  const float l = std::log(1.0f - x * x);
  const float c = l / 2.0f + 4.546894f;  // 2 / (pi a) with a = 0.140012
  return with_sign_of(x, std::sqrt(std::sqrt(c * c - l / 0.140012f) - c));
}

float LOGNINV(float p, float mu, float sigma) {
  return std::exp(mu - sigma * 1.4142135f * ERFINV(1.0f - 2.0f * p));
}

float ERF(float x) {
  // Odd: the series below is summed for positive arguments only (for negative ones its stopping
  // bound is negative, all 40 terms are added and the sum diverges: -1.035 at -4, a trap below
  // -12).
  if (x < 0.0f) return -ERF(-x);
  if (x > 3.0f) return 1.0f;
  if (x == 0.0f) return 0.0f;  // the stopping bound below would divide by zero
  const float d = 2.0f * x / std::sqrt(kPi);
  const float bound = 0.0001f / d;
  const float x2 = x * x;
  float term = 1.0f;
  float sum = 1.0f;
  float sign = 1.0f;
  for (int n = 1; n <= 40; ++n) {
    term = term * x2 * static_cast<float>(2 * n - 1) / (static_cast<float>(2 * n + 1) * n);
    if (std::fabs(term) <= bound) break;
    sign = -sign;
    sum += sign * term;
  }
  return std::min(d * sum, 1.0f);
}

float EI(float x) {
  if (x == 0.0f) return -1.0e25f;
  if (x <= 40.0f) {
    float r = 1.0f;
    float s = 1.0f;
    for (int k = 1; k <= 100; ++k) {
      const float kf = static_cast<float>(k);
      r = r * kf * x / ((kf + 1.0f) * (kf + 1.0f));
      s += r;
      if (std::fabs(r / s) <= 1.0e-15f) break;
    }
    return 0.5772157f + std::log(x) + x * s;
  }
  float r = 1.0f;
  float s = 1.0f;
  for (int k = 1; k <= 20; ++k) {
    r = r * static_cast<float>(k) / x;
    s += r;
  }
  return std::exp(x) / x * s;
}

float GAMMLN(float x) {
  static const float c[6] = {76.18009172947146f,  -86.50532032941677f,
                             24.01409824083091f,  -1.231739572450155f,
                             0.001208650973866179f, -0.000005395239384953f};
  float s = 1.0f;
  for (int j = 0; j < 6; ++j) s += c[j] / (x + static_cast<float>(j + 1));
  return (x + 0.5f) * std::log(x + 5.5f) - (x + 5.5f) + std::log(2.5066283f * s / x);
}

float BETA(float a, float b) { return std::exp(GAMMLN(a) + GAMMLN(b) - GAMMLN(a + b)); }

std::complex<float> E1Z(std::complex<float> zf) {
  // Evaluated in double precision to a relative tolerance of 1e-15 and returned in single
  // precision: the alternating power series cancels heavily towards |z| = 10 (terms near 1e3
  // for a result near 4e-6), which single precision cannot carry.
  using cd = std::complex<double>;
  const double euler = 0.5772156649015329;
  const cd z(zf.real(), zf.imag());
  const double a = std::abs(z);
  if (a == 0.0) return {1.0e30f, 0.0f};
  cd e1;
  if (a <= 10.0 || (z.real() < 0.0 && a < 20.0)) {
    cd ce = 1.0;
    cd cr = 1.0;
    for (int k = 1; k <= 150; ++k) {
      const double kd = k;
      cr = -cr * kd * z / ((kd + 1.0) * (kd + 1.0));
      ce += cr;
      if (std::abs(cr) <= std::abs(ce) * 1.0e-15) break;
    }
    e1 = -euler - std::log(z) + z * ce;
  } else {
    cd t = 0.0;
    for (int k = 120; k >= 1; --k) {
      const double kd = k;
      t = kd / (1.0 + kd / (z + t));
    }
    e1 = std::exp(-z) / (z + t);
    if (z.real() <= 0.0 && z.imag() == 0.0) e1 -= cd(0.0, std::numbers::pi);
  }
  return {static_cast<float>(e1.real()), static_cast<float>(e1.imag())};
}

float E1X(float x) { return E1Z(std::complex<float>(x, 0.0f)).real(); }

void SORTUP(int n, float* values, int* index) {
  if (n < 1) return;
  std::vector<int> idx(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) idx[static_cast<size_t>(i)] = i + 1;
  for (int k = 0; k < n - 1; ++k) {
    float vmin = std::numeric_limits<float>::infinity();
    int pos = k;
    for (int i = k; i < n; ++i) {
      // Strictly smaller than the running minimum (which starts at +infinity): the first of equal
      // values wins. The quiet comparison lets NaN through without an invalid-operation trap;
      // NaN and +infinity are never chosen, so they are left behind all other values.
      if (std::isless(values[i], vmin)) {
        vmin = values[i];
        pos = i;
      }
    }
    if (pos != k) {
      std::swap(values[k], values[pos]);
      std::swap(idx[static_cast<size_t>(k)], idx[static_cast<size_t>(pos)]);
    }
  }
  if (index) std::copy(idx.begin(), idx.end(), index);
}

float AVGVAL(int n, const float* values) {
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) sum += values[i];
  return sum / static_cast<float>(n);
}

void PLAGR_FIT(int n, const float* x, float xt, int m, float* w, int order, int& p, int& s) {
  auto X = [x](int i) { return x[i - 1]; };
  auto W = [w](int i) -> float& { return w[i - 1]; };

  p = std::min({order, n - 1, m - 1});
  if (p < 0) {  // no points, no weights or a negative order: nothing to interpolate
    p = -1;
    for (int i = 1; i <= m; ++i) W(i) = 0.0f;
    return;
  }
  if (xt < X(1)) {
    W(1) = 1.0f;
    for (int i = 2; i <= m; ++i) W(i) = 0.0f;
    s = 1;
    return;
  }
  if (xt > X(n)) {
    for (int i = 1; i <= m; ++i) W(i) = 0.0f;
    s = n - p;
    W(p + 1) = 1.0f;
    return;
  }

  auto holds = [&](int start) { return X(start) <= xt && xt <= X(start + p); };
  auto warn = [] {
    console_line("WARNING: Problem calculating starting location in plagr_fit");
  };

  bool bisect = s <= 0;
  if (!bisect) {
    // A start whose window runs past the last point is taken as the last possible start.
    const int s0 = std::min(s, n - p);
    int sa = s0;
    if (X(sa + p) < xt) {  // move forward to the first window that reaches xt
      for (int k = sa + 1; k <= n - p; ++k) {
        if (X(k + p) >= xt) {
          sa = k;
          break;
        }
      }
    }
    if (!holds(sa)) {
      sa = s0;
      if (xt < X(sa)) {  // move back to the last start at or before xt
        for (int k = sa - 1; k >= 1; --k) {
          if (X(k) <= xt) {
            sa = k;
            break;
          }
        }
      }
      if (!holds(sa)) {
        warn();
        console_line("  Using Bisection search");
        bisect = true;
      }
    }
    if (!bisect) s = sa;
  }
  if (bisect) {
    int lo = 1;
    int hi = n - p + 1;
    while (hi > lo + 1) {
      const int mid = (lo + hi) / 2;
      if (X(mid) <= xt)
        lo = mid;
      else
        hi = mid;
    }
    s = lo;
    if (!holds(s)) warn();
  }

  for (int i = p + 2; i <= m; ++i) W(i) = 0.0f;
  for (int i = 0; i <= p; ++i) {
    float wi = 1.0f;
    for (int j = 0; j <= p; ++j) {
      if (j == i) continue;
      wi = wi * (xt - X(s + j)) / (X(s + i) - X(s + j));
    }
    W(i + 1) = wi;
  }
  float sum = 0.0f;
  for (int i = 1; i <= p + 1; ++i) sum += W(i);
  for (int i = 1; i <= m; ++i) W(i) = W(i) / sum;
}

float PLAGR_EVAL(int /*n*/, const float* y, int /*m*/, const float* w, int p, int s) {
  float v = 0.0f;
  for (int i = 0; i <= p; ++i) v += w[i] * y[s + i - 1];
  return v;
}

float SECANT(const SecantFunction& f, float target, const float* params, std::array<float, 3>& x,
             std::array<float, 2>& r, float& tolx, float& tolf, int& maxit) {
  r[0] = target - f(params, x[0]);
  r[1] = target - f(params, x[1]);
  if (maxit < 1) {
    // No iteration allowed: the second start is the estimate.
    x[2] = x[1];
    tolx = std::fabs(x[1] - x[0]);
    tolf = r[1];
    maxit = 0;
    return x[2];
  }
  float e = 0.0f;
  int count = 0;
  for (int k = 1;; ++k) {
    x[2] = x[1] - (x[0] - x[1]) * r[1] / (r[0] - r[1]);
    e = std::fabs(x[1] - x[2]);
    if (e < tolx) {
      count = k;
      break;
    }
    x[0] = x[1];
    x[1] = x[2];
    r[0] = r[1];
    r[1] = target - f(params, x[1]);
    if (std::fabs(r[1]) < tolf) {
      count = k;
      break;
    }
    if (k >= maxit) {
      count = k + 1;
      break;
    }
  }
  maxit = count;
  tolx = e;
  tolf = r[1];
  return x[2];
}

void RUBBLE_SIDIROPOULOU(float d, float n, float& a, float& b) {
  a = 0.00333f * std::pow(d, -1.5f) * std::pow(n, 0.06f);
  b = 0.194f * std::pow(d, -1.265f) * std::pow(n, -1.14f);
}

void RUBBLE_KADLEC(float nu, float g, float d, float n, float& a, float& b) {
  a = 255.0f * nu * (1.0f - n) / (g * std::pow(n, 3.7f) * d * d);
  b = 2.0f * (1.0f - n) / (g * n * n * n * d);
}

}  // namespace tqr
