// Per-cell fill loop and the work fields of the output writers.
#pragma once

#include "geospatial/geo.h"
#include "utilities/array.h"

namespace tqr {

template <class F>
void fill_cell_field(Array1<float>& out, long n, F&& f) {
#pragma omp parallel for schedule(static)
  for (long i = 1; i <= n; ++i) out(i) = f(i);
}

// Work fields for the derived quantities of the solution, ASCII and debug writers: one set for
// all of them (they run one after another on the main thread), sized once to all cells, dummy
// cells included.
struct OutputScratch {
  Array1<float> a, b, c, d;
  void fit() {
    const long n = g_geo.ncellsD;
    if (a.size() != n)
      a.resize(n, 0.0f), b.resize(n, 0.0f), c.resize(n, 0.0f), d.resize(n, 0.0f);
  }
};
inline OutputScratch g_output_scratch;

}  // namespace tqr
