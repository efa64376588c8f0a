// Fills a cell field from a per-cell formula over cells 1..n, in one static parallel loop.
#pragma once

#include "utilities/array.h"

namespace tqr {

template <class F>
void fill_cell_field(Array1<float>& out, long n, F&& f) {
#pragma omp parallel for schedule(static)
  for (long i = 1; i <= n; ++i) out(i) = f(i);
}

}  // namespace tqr
