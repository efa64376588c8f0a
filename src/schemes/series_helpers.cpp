/*
 * Smooths short series in place and reduces samples to a mean vector or principal axes. Amplitude
 * and angle pairs are turned into components first, so that angles either side of the wrap average
 * properly; SMOOTHAMPDIR then runs MOVING_AVERAGE on each component. SMOOTH1D instead repeats
 * CONV1D with equal weights. Both smoothers write a pass to a scratch array before copying it
 * back, so a pass reads only values from before it.
 */
#include "schemes/series_helpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tqr {

void MOVING_AVERAGE(int nit, int& nw, int n, float* x) {
  // Done before the early return, so the caller's nw becomes odd even when nothing is smoothed.
  if (nw % 2 == 0) nw = nw + 1;
  if (nit < 1 || n < 1) return;
  const int h = (nw - 1) / 2;
  std::vector<float> y(static_cast<size_t>(n));
  for (int it = 0; it < nit; ++it) {
    for (int k = 1; k <= n; ++k) {
      // Largest half-width that fits on both sides: with n = 10 and nw = 5, k = 2 averages x(1..3)
      // and k = 5 averages x(3..7).
      const int d = std::min({k - 1, n - k, h});
      float s = 0.0f;
      for (int j = k - d; j <= k + d; ++j) s += x[j - 1];
      y[k - 1] = s / static_cast<float>(2 * d + 1);
    }
    std::copy(y.begin(), y.end(), x);
  }
}

void SMOOTHAMPDIR(int nit, int& nw, int n, float* amp, float* ang) {
  if (n < 1) return;
  std::vector<float> c(static_cast<size_t>(n)), s(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    c[i] = amp[i] * std::cos(ang[i]);
    s[i] = amp[i] * std::sin(ang[i]);
  }
  MOVING_AVERAGE(nit, nw, n, c.data());
  MOVING_AVERAGE(nit, nw, n, s.data());
  // Neighbouring vectors that point apart partly cancel, so the smoothed amplitude can fall even
  // where the input amplitudes are equal.
  for (int i = 0; i < n; ++i) {
    amp[i] = std::sqrt(c[i] * c[i] + s[i] * s[i]);
    ang[i] = std::atan2(s[i], c[i]);
  }
}

void AVGAMPDIR(int n, const float* amp, const float* ang, float& ampavg, float& angavg) {
  // The mean of no pairs is taken as the zero vector (the plain formula divides by zero).
  if (n < 1) {
    ampavg = 0.0f;
    angavg = 0.0f;
    return;
  }
  float sc = 0.0f, ss = 0.0f;
  for (int i = 0; i < n; ++i) {
    sc += amp[i] * std::cos(ang[i]);
    ss += amp[i] * std::sin(ang[i]);
  }
  const float mc = sc / static_cast<float>(n), ms = ss / static_cast<float>(n);
  ampavg = std::sqrt(mc * mc + ms * ms);
  angavg = std::atan2(ms, mc);
  // atan2 gives negative angles for the lower half-plane; -pi/2 becomes 3 pi/2.
  if (angavg < 0.0f) angavg += 6.2831855f;
}

void SMOOTH1D(int nit, int nw, int n, float* x) {
  if (nw < 1) return;
  const float wj = 1.0f / static_cast<float>(nw);
  std::vector<float> w(static_cast<size_t>(nw), wj);
  for (int it = 0; it < nit; ++it) CONV1D(nw, w.data(), n, x);
}

void CONV1D(int nw, const float* w, int n, float* x) {
  if (nw < 1 || n < 1) return;
  const int ny = n + nw - 1;
  std::vector<float> y(static_cast<size_t>(ny));
  for (int k = 1; k <= ny; ++k) {
    // These bounds keep x[k - j] inside the series.
    const int j0 = std::max(1, k - n + 1), j1 = std::min(nw, k);
    float wsum = 0.0f;
    for (int j = j0; j <= j1; ++j) wsum += w[j - 1];
    // Dividing by the overlapping weights keeps a constant series constant up to its ends, but
    // their sum must not be 0. With three equal weights, x(1) becomes the mean of x(1) and x(2).
    const float winv = 1.0f / wsum;
    float s = 0.0f;
    for (int j = j0; j <= j1; ++j) s += w[j - 1] * x[k - j] * winv;
    y[k - 1] = s;
  }
  // Shift from the full convolution to its centred part. An even nw has no middle: nw = 4 averages
  // x(i-1..i+2), leaning forward.
  const int o = nw % 2 == 1 ? (nw - 1) / 2 : nw / 2;
  for (int i = 1; i <= n; ++i) x[i - 1] = y[i + o - 1];
}

void PCA(int /*ndim*/, int n, const float* x, const float* y, float& theta1, float& theta2, float& lam1,
         float& lam2, float& corr) {
  float sx = 0.0f, sy = 0.0f;
  for (int i = 0; i < n; ++i) {
    sx += x[i];
    sy += y[i];
  }
  const float xm = sx / static_cast<float>(n), ym = sy / static_cast<float>(n);
  const float g = 1.0f / static_cast<float>(n - 1);
  float sxx = 0.0f, syy = 0.0f, sxy = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float dx = x[i] - xm, dy = y[i] - ym;
    sxx += dx * dx;
    syy += dy * dy;
    sxy += dx * dy;
  }
  sxx *= g;
  syy *= g;
  sxy *= g;
  // atan2 also copes with equal variances: sxx = syy = sxy = 1 gives pi/4, with lam1 = 2 and lam2
  // = 0.
  theta1 = 0.5f * std::atan2(2.0f * sxy, sxx - syy);
  theta2 = theta1 + 3.1415927f;
  const float r = std::sqrt(4.0f * sxy * sxy + (sxx - syy) * (sxx - syy));
  lam1 = (sxx + syy + r) / 2.0f;
  lam2 = (sxx + syy - r) / 2.0f;
  // A series without variation makes this 0/0, which is NaN.
  corr = sxy / (std::pow(sxx, 0.5f) * std::pow(syy, 0.5f));
}

}  // namespace tqr
