// Growth of the boundary record arrays: one record at the end, the records before it kept whole.
#pragma once

#include <utility>

#include "utilities/array.h"

namespace tqr {

// Appends one record in its zero state to `a` (counter `n`, which becomes n + 1) and returns it.
// Records 1..n move to the new storage with every array they own.
template <class T>
T& grow_records(Array1<T>& a, int& n) {
  Array1<T> grown(n + 1);
  for (int k = 1; k <= n && k <= a.size(); ++k) grown(k) = std::move(a(k));
  a = std::move(grown);
  ++n;
  return a(n);
}

}  // namespace tqr
