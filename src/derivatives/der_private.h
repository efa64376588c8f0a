// Helpers shared by the gradient builders, evaluators and limiters.
#pragma once

#include <cmath>
#include <string>

#include "derivatives/derivatives.h"

namespace tqr::der {

// Walks positions 0..n and passes each whose weight exceeds 1e-8 in magnitude to
// put(count so far, id, weight); returns the number passed.
template <class Put>
int screen(int n, const float* w, const int* id, Put put) {
  int c = 0;
  for (int p = 0; p <= n; ++p)
    if (std::fabs(w[p]) > 1.0e-8f) {
      ++c;
      put(c, id[p], w[p]);
    }
  return c;
}

// Plain stencil sum at cell i: sum over members m = 1..n of w(m, i) * f(ids(m, i)), from 0 in
// member order.
inline float stencil_sum(int n, const Array2<int>& ids, const Array2<float>& w, int i,
                         const Array1<float>& f) {
  float s = 0.0f;
  for (int m = 1; m <= n; ++m) s += w(m, i) * f(ids(m, i));
  return s;
}

// Clears the candidate weights and ids of positions 0..n (g_der.wxt, wyt, idt).
void clear_candidates(int n);
// Screens the candidates of positions 0..n into the x and y stencils of cell i; a stencil wider
// than the operator stops the run.
void store_stencils(GRADCOEF_TYPE& op, int i, int n);
[[noreturn]] void stencil_overflow(int cell, int width);
// Sum (in position order) and largest magnitude of w(0..n).
void sum_and_max(const Array1<float>& w, int n, float& s, float& m);
// True when a sum s that should vanish exceeds 1e-5 of the scale m (the largest weight, or the
// face vectors of a Green-Gauss cell); m = 0 passes.
bool unbalanced(float s, float m);
// Cell-based Green-Gauss stencils of one cell.
void cbgg_cell(GRADCOEF_TYPE& op, int i, const Array1<int>& iwet);

}  // namespace tqr::der
