// Raw views of the model arrays for hot loops: the same elements as a(i) and a(k, i)
// (column-major, first index fastest), with the lower bounds folded into the base pointer so that
// an access is one multiply-add and the compiler sees plain pointers it can keep in registers.
// An array that holds nothing gives a null view (no offset is applied to a null pointer).
#pragma once

#include "utilities/array.h"

namespace tqr {

template <class T>
inline T* raw1(Array1<T>& a) { return a.data() ? a.data() - a.lbound() : nullptr; }
template <class T>
inline const T* raw1(const Array1<T>& a) { return a.data() ? a.data() - a.lbound() : nullptr; }

template <class T>
struct Raw2 {
  T* p;
  long ld;
  T& operator()(long k, long i) const { return p[k + i * ld]; }
  // Column i from its first element (k = 1) on, indexed from 0.
  T* col(long i) const { return p + 1 + i * ld; }
};
template <class T>
inline Raw2<T> raw2(Array2<T>& a) {
  return {a.data() ? a.data() - (a.lbound(1) + a.lbound(2) * a.extent(1)) : nullptr, a.extent(1)};
}
template <class T>
inline Raw2<const T> raw2(const Array2<T>& a) {
  return {a.data() ? a.data() - (a.lbound(1) + a.lbound(2) * a.extent(1)) : nullptr, a.extent(1)};
}

// Sums over the faces of a cell, from face 1 on and starting from 0 as a plain loop would; cells
// with exactly four faces take an unrolled path of the same order. `a` and `c` point at the
// cell's first face (Raw2::col).
// sum_k a(k).
inline float face_total(const float* __restrict a, int nf) {
  if (nf == 4) return (((0.0f + a[0]) + a[1]) + a[2]) + a[3];
  float s = 0.0f;
  for (int k = 0; k < nf; ++k) s += a[k];
  return s;
}
// sum_k a(k) y(c(k)).
inline float face_sum(const float* __restrict a, const int* __restrict c, int nf, const float* __restrict y) {
  float s = 0.0f;
  if (nf == 4) {
    s += a[0] * y[c[0]];
    s += a[1] * y[c[1]];
    s += a[2] * y[c[2]];
    s += a[3] * y[c[3]];
    return s;
  }
  for (int k = 0; k < nf; ++k) s += a[k] * y[c[k]];
  return s;
}

}  // namespace tqr
