/*
 * Runs elementwise arithmetic, sums and a rotation over plain float arrays, mostly in OpenMP
 * loops. The grouped kernels share one pattern: a serial loop takes the n mod G leading elements,
 * then threads share the whole groups that follow. Some kernels are built from others: AEAMBK and
 * AESMAK pass one array as both input and output, and AESUMBMCK chains AESMBK and AESMBPAK. Apart
 * from the arrays handed in, nothing is kept between calls.
 */
#include "schemes/vector_kernels.h"

#include <cmath>

namespace tqr {

bool ISNANKIND(float x) { return std::isnan(x); }
bool ISNANSINGLE(float x) { return std::isnan(x); }
bool ISNANDOUBLE(double x) { return std::isnan(x); }

namespace {

// Number of whole groups of g elements after the leading n mod g ones.
inline long groups(int n, int g) { return (n - n % g) / g; }

}  // namespace

float ADBK(int n, const float* a, const float* b) {
  if (n <= 0) return 0.0f;
  if (n == 1) return a[0] * b[0];
  constexpr int G = 8;
  // With n = 19, m is 3: elements 0 to 2 are summed here, and two groups start at offsets 3 and
  // 11.
  const int m = n % G;
  float s = 0.0f;
  for (int i = 0; i < m; ++i) s += a[i] * b[i];
  // The reduction gives each thread its own partial sum and adds them to the s already holding the
  // leading elements.
  const long ng = groups(n, G);
#pragma omp parallel for schedule(static) reduction(+ : s)
  for (long q = 0; q < ng; ++q) {
    const long o = m + q * G;
    for (int k = 0; k < G; ++k) s += a[o + k] * b[o + k];
  }
  return s;
}

float ADAK(int n, const float* a) {
  if (n <= 0) return 0.0f;
  if (n == 1) return a[0] * a[0];
  constexpr int G = 8;
  const int m = n % G;
  float s = 0.0f;
  for (int i = 0; i < m; ++i) s += a[i] * a[i];
  // Chunks of 256 groups, 2048 elements, are dealt to the threads in turn, unlike the single block
  // per thread in ADBK.
  const long ng = groups(n, G);
#pragma omp parallel for schedule(static, 256) reduction(+ : s)
  for (long q = 0; q < ng; ++q) {
    const long o = m + q * G;
    for (int k = 0; k < G; ++k) s += a[o + k] * a[o + k];
  }
  return s;
}

void AESMBPAK(int n, float s, const float* b, float* a) {
  // With s = 0 b is not read, so a NaN or infinity in it cannot reach a.
  if (s == 0.0f || n <= 0) return;
  constexpr int G = 5;
  const int m = n % G;
  for (int i = 0; i < m; ++i) a[i] = s * b[i] + a[i];
  const long ng = groups(n, G);
#pragma omp parallel for schedule(static)
  for (long q = 0; q < ng; ++q) {
    const long o = m + q * G;
    for (int k = 0; k < G; ++k) a[o + k] = s * b[o + k] + a[o + k];
  }
}

// Each c element depends only on the a and b elements at its own index, so c may be the same array
// as a or b. AEAMBK relies on this; arrays overlapping at a shifted offset would break it.
void CEAMBK(int n, const float* a, const float* b, float* c) {
  if (n <= 0) return;
  constexpr int G = 8;
  const int m = n % G;
  for (int i = 0; i < m; ++i) c[i] = a[i] * b[i];
  const long ng = groups(n, G);
#pragma omp parallel for schedule(static)
  for (long q = 0; q < ng; ++q) {
    const long o = m + q * G;
    for (int k = 0; k < G; ++k) c[o + k] = a[o + k] * b[o + k];
  }
}

void AEAMBK(int n, float* a, const float* b) { CEAMBK(n, a, b, a); }

void AEAPBK(int n, float* a, const float* b) {
  if (n <= 0) return;
  constexpr int G = 8;
  const int m = n % G;
  for (int i = 0; i < m; ++i) a[i] = a[i] + b[i];
  const long ng = groups(n, G);
#pragma omp parallel for schedule(static)
  for (long q = 0; q < ng; ++q) {
    const long o = m + q * G;
    for (int k = 0; k < G; ++k) a[o + k] = a[o + k] + b[o + k];
  }
}

void AESMBK(int n, float s, const float* b, float* a) {
  if (n <= 0) return;
  // Filling rather than multiplying clears a even if b holds NaN or infinity, for which 0 * b
  // would be NaN.
  if (s == 0.0f) {
    for (int i = 0; i < n; ++i) a[i] = 0.0f;
    return;
  }
  constexpr int G = 8;
  const int m = n % G;
  for (int i = 0; i < m; ++i) a[i] = s * b[i];
  const long ng = groups(n, G);
#pragma omp parallel for schedule(static)
  for (long q = 0; q < ng; ++q) {
    const long o = m + q * G;
    for (int k = 0; k < G; ++k) a[o + k] = s * b[o + k];
  }
}

void AESMAK(int n, float s, float* a) { AESMBK(n, s, a, a); }

float SUMABSK(int n, const float* a) {
  if (n <= 0) return 0.0f;
  // Groups of 7 here: n = 20 leaves 6 leading elements and two groups.
  constexpr int G = 7;
  const int m = n % G;
  float s = 0.0f;
  for (int i = 0; i < m; ++i) s += std::fabs(a[i]);
  const long ng = groups(n, G);
#pragma omp parallel for schedule(static) reduction(+ : s)
  for (long q = 0; q < ng; ++q) {
    const long o = m + q * G;
    for (int k = 0; k < G; ++k) s += std::fabs(a[o + k]);
  }
  return s;
}

void AESUMBMCK(int n, int m, const float* B, long ldb, const float* c, float* a) {
  if (m < 1) return;
  // The first column overwrites a, so a needs no initial values; even c[0] = 0 must go through
  // this call, since it clears a for the additions below. a must not overlap the later columns,
  // which are read after this write.
  AESMBK(n, c[0], B, a);
  for (int j = 1; j < m; ++j)
    if (c[j] != 0.0f) AESMBPAK(n, c[j], B + j * ldb, a);
}

void ROTATE_VECTOR(int /*ndim*/, int n, float angle, float* vx, float* vy) {
  // The threshold is in degrees, tested before the conversion to radians.
  if (std::fabs(angle) < 1.0e-4f) return;
  const float theta = angle * 0.017453292f;
  const float c = std::cos(theta), s = std::sin(theta);
#pragma omp parallel for schedule(static)
  for (int i = 0; i < n; ++i) {
    // Both components are copied first because vx[i] is overwritten before vy[i] is computed. A
    // turn of 90 degrees takes (1, 0) to (0, -1), up to rounding.
    const float x = vx[i], y = vy[i];
    vx[i] = x * c + y * s;
    vy[i] = y * c - x * s;
  }
}

}  // namespace tqr
