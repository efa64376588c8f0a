// ADI line relaxation of the column system: each iteration solves every row of the run along the
// direction bins, then every bin along the rows, as tridiagonal systems.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "utilities/fortfmt.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

// Gives the array bounds 0..hi1 and 0..hi2, reshaping it just when they differ. Otherwise old
// contents remain, which is why the solution array is cleared separately.
template <class T>
void fit0(Array2<T>& a, long hi1, long hi2) {
  if (a.lbound(1) != 0 || a.lbound(2) != 0 || a.extent(1) != hi1 + 1 || a.extent(2) != hi2 + 1)
    a.resize_bounds(0, hi1, 0, hi2);
}

}  // namespace

// Solves rows r1..r2 and bins jstart..wmndw and writes the result to wmact. Status 0 means
// converged or nothing to solve; status 2 means the iterations ran out, in which case wmact is not
// written. The argument i serves just to label the message.
void ADI_INLINE(int i, int r1, int r2, int /*n*/, int& status) {
  WAVEMODEL_DEF& w = g_wm;
  status = 0;
  const int b1 = w.jstart, b2 = w.wmndw, nd = b2 - b1 + 1;
  if (nd < 1 || r2 < r1) return;
  const int maxit = w.wmdx0 <= 0.5f ? 5000 : 500;
  const float tol = w.wmdx0 <= 0.5f ? 1e-6f : 1e-3f;
  // The extra one leaves room for the margin row r2 + 1 and margin bin b2 + 1, which the sweeps
  // read.
  const long nr = std::max<long>(w.wmdimj2, r2 + 1), nb = std::max<long>(w.wmdimd + 1, b2 + 1);
  for (Array2<float>* a : {&w.adix, &w.adixold, &w.adiap, &w.adias, &w.adian, &w.adiaw, &w.adiae, &w.adib})
    fit0(*a, nr, nb);
  for (Array2<int>* a : {&w.aditr, &w.aditb, &w.adinb2, &w.adinb3}) fit0(*a, nr, nb);
  if (w.adip.size() != std::max(nr, nb) + 2) {
    w.adip.resize_bounds(0, std::max(nr, nb) + 1);
    w.adiq.resize_bounds(0, std::max(nr, nb) + 1);
  }
  Array2<float>&X = w.adix, &Xo = w.adixold;
  X.fill(0.0f);
  bool any = false;
  for (int r = r1; r <= r2; ++r)
    for (int d = b1; d <= b2; ++d) {
      // Equations are numbered with the bin running fastest. With nd = 35, the first bin of the
      // second row is k = 36.
      const long k = static_cast<long>(r - r1) * nd + (d - b1) + 1;
      const float ap = w.wmcoef(1, k);
      w.adiap(r, d) = ap;
      // Neighbour coefficients change sign here, so the sweeps can add neighbour terms to the
      // right-hand side.
      w.adias(r, d) = -w.wmcoef(2, k);
      w.adian(r, d) = -w.wmcoef(3, k);
      w.adiaw(r, d) = -w.wmcoef(4, k);
      w.adiae(r, d) = -w.wmcoef(5, k);
      w.adib(r, d) = w.wmrhs(k);
      if (ap > 1e-4f) X(r, d) = w.wmrhs(k) / ap;
      if (X(r, d) > 1e-20f) any = true;
      auto target = [&](int m, int& tr, int& tb) {
        // Undoes the numbering of k. With nd = 35, m = 35 gives row 1, bin 35, and m = 36 gives
        // row 2, bin 1; the remainder test keeps the last bin in its own row.
        const int q = m % nd == 0 ? m / nd : m / nd + 1;
        const int p = m - (q - 1) * nd;
        tr = r1 + q - 1;
        tb = b1 + p - 1;
      };
      if (r == r1) {
        w.adinb2(r, d) = w.wmnbr(2, k);
        if (w.adinb2(r, d) > 0) target(w.adinb2(r, d), w.aditr(r, d), w.aditb(r, d));
      }
      if (r == r2) {
        w.adinb3(r, d) = w.wmnbr(3, k);
        // The last row keeps its own targets in the margin row below the run's storage rows.
        if (w.adinb3(r, d) > 0) {
          int tr = 0, tb = 0;
          target(w.adinb3(r, d), tr, tb);
          w.aditr(r2 + 1, d) = tr;
          w.aditb(r2 + 1, d) = tb;
        }
      }
    }
  auto copy_back = [&] {
    for (int r = r1; r <= r2; ++r)
      for (int d = b1; d <= b2; ++d) {
        if (X(r, d) > 5000.0f) X(r, d) = 0.0f;
        w.wmact(r, d) = X(r, d);
      }
  };
  if (!any) {
    copy_back();
    return;
  }
  Array1<float>&P = w.adip, &Q = w.adiq;
  float change = 0.0f;
  // The margin cells next to the first and the last row take the current value at their
  // targets each time an equation of that row is about to be used.
  auto margin_first = [&](int d) {
    if (w.adinb2(r1, d) > 0) X(r1 - 1, d) = X(w.aditr(r1, d), w.aditb(r1, d));
  };
  auto margin_last = [&](int d) {
    if (w.adinb3(r2, d) > 0) X(r2 + 1, d) = X(w.aditr(r2 + 1, d), w.aditb(r2 + 1, d));
  };
  for (int it = 1; it <= maxit; ++it) {
    // Rows along the bins.
    for (int r = r1; r <= r2; ++r) {
      if (r == r1)
        for (int d = b1; d <= b2; ++d) margin_first(d);
      if (r == r2)
        for (int d = b1; d <= b2; ++d) margin_last(d);
      // Kept from before both half-steps, so the change measured below covers a full iteration.
      for (int d = b1; d <= b2; ++d) Xo(r, d) = X(r, d);
      // Zero start values mean that nothing enters from below the first bin. Likewise X at b2 + 1
      // stays zero, which starts the back substitution.
      P(b1 - 1) = 0.0f;
      Q(b1 - 1) = 0.0f;
      for (int d = b1; d <= b2; ++d) {
        const float rhs = w.adib(r, d) + w.adias(r, d) * X(r - 1, d) + w.adian(r, d) * X(r + 1, d);
        const float den = 1.0f / (w.adiap(r, d) - w.adiaw(r, d) * P(d - 1) + 1e-10f);
        P(d) = w.adiae(r, d) * den;
        Q(d) = (w.adiaw(r, d) * Q(d - 1) + rhs) * den;
      }
      for (int d = b2; d >= b1; --d) X(r, d) = P(d) * X(r, d + 1) + Q(d);
    }
    // Bins along the rows.
    change = 0.0f;
    for (int d = b1; d <= b2; ++d) {
      margin_first(d);
      margin_last(d);
      P(r1 - 1) = 0.0f;
      // With P zero, this feeds the margin value into the first row's equation as a known
      // neighbour.
      Q(r1 - 1) = X(r1 - 1, d);
      for (int r = r1; r <= r2; ++r) {
        const float rhs = w.adib(r, d) + w.adiaw(r, d) * X(r, d - 1) + w.adiae(r, d) * X(r, d + 1);
        const float den = 1.0f / (w.adiap(r, d) - w.adias(r, d) * P(r - 1) + 1e-10f);
        P(r) = w.adian(r, d) * den;
        Q(r) = (w.adias(r, d) * Q(r - 1) + rhs) * den;
      }
      for (int r = r2; r >= r1; --r) {
        float x = P(r) * X(r + 1, d) + Q(r);
        // Replaces runaway values by zero before the next bin uses them.
        if (std::fabs(x) > 5000.0f) x = 0.0f;
        X(r, d) = x;
        // Relative change: going from 1.0 to 1.002 counts as 0.002. The tiny addend avoids
        // dividing by zero.
        change = std::max(change, std::fabs((x - Xo(r, d)) / (Xo(r, d) + 1e-20f)));
      }
    }
    // The last permitted iteration doesn't count as converged, even below the tolerance.
    if (change < tol && it < maxit) {
      copy_back();
      return;
    }
  }
  std::cout << ' ' << "ADI TYPE 2" << fmt::list_int(i) << fmt::list_int(maxit) << fmt::list_real(change)
            << '\n';
  status = 2;
}

}  // namespace tqr
