// Divided differences and smoothing on the oriented grid's non-uniform widths, shared by the
// energy flux, the dissipation and the radiation-stress forcing.
#pragma once

#include "utilities/array.h"

namespace tqr {

// Derivative along i of F over columns 1..n, rows 1..m, into D: one-sided second-order formulas
// at the first and last column, central differences inside. Needs n >= 3.
inline void wave_diff_i(const Array2<float>& F, const Array1<float>& dx, int n, int m, Array2<float>& D) {
#pragma omp parallel for schedule(static)
  for (int j = 1; j <= m; ++j) {
    D(1, j) = (4.0f * F(2, j) - 3.0f * F(1, j) - F(3, j)) / (dx(1) + dx(2));
    D(n, j) = (3.0f * F(n, j) - 4.0f * F(n - 1, j) + F(n - 2, j)) / (dx(n) + dx(n - 1));
    for (int i = 2; i <= n - 1; ++i)
      D(i, j) = (F(i + 1, j) - F(i - 1, j)) / ((dx(i - 1) + dx(i + 1)) / 2.0f + dx(i));
  }
}

// Derivative along j of F over columns 1..n, rows 1..m, into D: central differences on the rows
// 2..m-1 (m >= 3), and with `edges` the one-sided formulas on rows 1 and m.
inline void wave_diff_j(const Array2<float>& F, const Array1<float>& dy, int n, int m, bool edges,
                        Array2<float>& D) {
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (edges) {
      D(i, 1) = (4.0f * F(i, 2) - 3.0f * F(i, 1) - F(i, 3)) / (dy(1) + dy(2));
      D(i, m) = (3.0f * F(i, m) - 4.0f * F(i, m - 1) + F(i, m - 2)) / (dy(m) + dy(m - 1));
    }
    for (int j = 2; j <= m - 1; ++j)
      D(i, j) = (F(i, j + 1) - F(i, j - 1)) / ((dy(j - 1) + dy(j + 1)) / 2.0f + dy(j));
  }
}

// Rows 1 and m of columns 1..n take the values of rows 2 and m-1 (m >= 2).
inline void wave_copy_edge_rows(Array2<float>& A, int n, int m) {
  if (m < 2) return;
  for (int i = 1; i <= n; ++i) {
    A(i, 1) = A(i, 2);
    A(i, m) = A(i, m - 1);
  }
}

// Column i of `out`, rows 1..m, from the per-row values a(1..m): edge values copied inwards,
// a three-row mean on rows 2..m-1, the edge rows of the result copied from their neighbours.
// With m <= 2 only the edge copy of `out` applies.
inline void wave_smooth_rows(Array1<float>& a, int m, int i, Array2<float>& out) {
  if (m > 2) {
    a(1) = a(2);
    a(m) = a(m - 1);
    for (int r = 2; r <= m - 1; ++r) out(i, r) = (a(r - 1) + a(r) + a(r + 1)) / 3.0f;
  }
  if (m >= 2) {
    out(i, 1) = out(i, 2);
    out(i, m) = out(i, m - 1);
  }
}

// Columns 1..n, rows 1..m of a and b replaced by minus their values at the cell turned by a
// half turn; elements outside the active grid are left. `work` is resized to fit.
inline void wave_half_turn_negated(Array2<float>& a, int n, int m, Array2<float>& work) {
  if (work.extent(1) != a.extent(1) || work.extent(2) != a.extent(2)) work.resize(a.extent(1), a.extent(2));
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= n; ++i) work(i, j) = a(i, j);
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= n; ++i) a(i, j) = -work(n + 1 - i, m + 1 - j);
}

}  // namespace tqr
