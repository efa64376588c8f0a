// Raw views of the model arrays for hot loops: the same elements as a(i) and a(k, i)
// (column-major, first index fastest), with the lower bounds folded into the base pointer so that
// an access is one multiply-add and the compiler sees plain pointers it can keep in registers.
#pragma once

#include "utilities/array.h"

namespace tqr {

template <class T>
inline T* raw1(Array1<T>& a) { return a.data() - a.lbound(); }
template <class T>
inline const T* raw1(const Array1<T>& a) { return a.data() - a.lbound(); }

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
  return {a.data() - (a.lbound(1) + a.lbound(2) * a.extent(1)), a.extent(1)};
}
template <class T>
inline Raw2<const T> raw2(const Array2<T>& a) {
  return {a.data() - (a.lbound(1) + a.lbound(2) * a.extent(1)), a.extent(1)};
}

}  // namespace tqr
