// Finite-difference and weighted least-squares gradient weights, and the one-cell derivatives.
#include <cmath>
#include <string>

#include "derivatives/der_private.h"
#include "derivatives/derivatives.h"
#include "geospatial/geo.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

namespace {

// Position 0 is the cell's own weight, so n candidates give n + 1 numbers.
std::string list_of(const Array1<float>& w, int n) {
  std::string s;
  for (int p = 0; p <= n; ++p) s += fmt::list_real(w(p));
  return s;
}

}  // namespace

// ---------------------------------------------------------------- cell-based finite differences

namespace {

// Weights of one direction from the cell (position 0) and its neighbours on the plus side
// (position kp) and the minus side (position km); c holds the centre coordinate along the
// direction. A neighbour that cannot be used drops out: one-sided difference or nothing.
void fd_direction(Array1<float>& w, int i, int np, int nm, int kp, int km, bool usep, bool usem,
                  const Array1<float>& c) {
  // Both sides usable gives the unequal-spacing central difference, exact for quadratics. With a =
  // 2 and b = 1, q1 = 2/3 and q2 = 1/6, so the weights are 1/6 (plus), -2/3 (minus) and 1/2
  // (cell), which sum to zero. With neither side usable nothing is written, so the caller must
  // have cleared w beforehand.
  if (usep && usem) {
    const float a = c(np) - c(i), b = c(i) - c(nm);
    const float q1 = a / ((b + a) * b), q2 = b / ((b + a) * a);
    w(kp) = q2;
    w(km) = -q1;
    w(0) = q1 - q2;
  } else if (usep) {
    w(kp) = 1.0f / (c(np) - c(i));
    w(0) = -w(kp);
  } else if (usem) {
    // The coordinate difference is negative on the minus side, so a spacing of 2 gives -0.5 for
    // the neighbour and +0.5 for the cell.
    w(km) = 1.0f / (c(nm) - c(i));
    w(0) = -w(km);
  }
}

}  // namespace

void DER_GRAD_CBFD(GRADCOEF_TYPE& op, int n, const Array1<int>& cells, const Array1<int>& iwet) {
  DER_DEF& d = g_der;
  const GEO_DEF& g = g_geo;
  // The stencil below takes exactly one neighbour per direction from faces 1 to 4, which holds
  // only when every cell is a simple one.
  if (g.ncellsimple != g.ncells)
    DIAG_PRINT_ERROR("Cannot use CBFD scheme for Telescoping or Unstructured Grids",
                     std::string("  The grid is ") + (g.igridtype == 2 ? "a mesh of triangles and quadrilaterals"
                                                                       : "telescoping"),
                     d.gradplace.empty() ? std::string("  SPATIAL_DERIVATIVE_METHOD CBFD") : d.gradplace);
  // The all-cell operator ignores the wet flags; the wet-only one drops dry neighbours, which
  // turns the difference one-sided.
  auto usable = [&](int nb) { return op.iwetonly == 0 || iwet(nb) == 1; };
  for (int l = 1; l <= n; ++l) {
    const int i = cells(l);
    if (op.iwetonly == 1 && iwet(i) == 0) {
      op.ncx(i) = op.ncy(i) = 0;
      continue;
    }
    der::clear_candidates(4);
    d.idt(0) = i;
    // The position equals the face number: 2 and 4 are the plus and minus x neighbours, 1 and 3
    // the plus and minus y ones.
    for (int k = 1; k <= 4; ++k) d.idt(k) = g.cell2cell(k, i);
    const int n1 = d.idt(1), n2 = d.idt(2), n3 = d.idt(3), n4 = d.idt(4);
    fd_direction(d.wxt, i, n2, n4, 2, 4, usable(n2), usable(n4), g.x);
    fd_direction(d.wyt, i, n1, n3, 1, 3, usable(n1), usable(n3), g.y);

    const int nf = g.ncface(i);
    float sx, sy, mx, my;
    der::sum_and_max(d.wxt, nf, sx, mx);
    der::sum_and_max(d.wyt, nf, sy, my);
    // A constant field must have zero gradient, so the weights have to sum to zero within 1e-5 of
    // the largest one.
    if (der::unbalanced(sx, mx) || der::unbalanced(sy, my))
      DIAG_PRINT_ERROR("Problem calculating gradient coefficients using Cell-based Finite-Difference method",
                       "Cell: " + fmt::list_int(CELL_ID(g_geo, i)),
                       "sumwx,sumwy: " + fmt::list_real(sx) + fmt::list_real(sy),
                       "wcxt(0:ncface(i)):" + list_of(d.wxt, nf), "wcyt(0:ncface(i)):" + list_of(d.wyt, nf));
    der::store_stencils(op, i, 4);
  }
}

// ---------------------------------------------------------------- weighted least squares

void DER_GRAD_CBWLSFS(GRADCOEF_TYPE& op, int n, const Array1<int>& cells, const Array1<int>& iwet) {
  // Fits a plane through the cell's value by weighted least squares. The solution is linear in the
  // neighbour differences, so it can be stored as one weight per candidate.
  DER_DEF& d = g_der;
  const GEO_DEF& g = g_geo;
  const float power = static_cast<float>(d.idpow);
  for (int l = 1; l <= n; ++l) {
    const int i = cells(l);
    if (op.iwetonly == 1 && iwet(i) == 0) {
      op.ncx(i) = op.ncy(i) = 0;
      continue;
    }
    // Candidates: the cell, its face neighbours, then (polygonal grids) its extended stencil.
    const int next = polygon_grid(g) ? g.ncellext(i) : 0;
    const int nc = g.ncface(i) + next;
    der::clear_candidates(nc);
    d.idt(0) = i;
    for (int k = 1; k <= g.ncface(i); ++k) d.idt(k) = g.cell2cell(k, i);
    for (int e = 1; e <= next; ++e) d.idt(g.ncface(i) + e) = g.cellext(e, i);

    float sxx = 0.0f, syy = 0.0f, sxy = 0.0f;
    for (int p = 1; p <= nc; ++p) {
      const int nb = d.idt(p);
      // The work arrays still hold the previous cell's values; a zero wdist marks this candidate
      // as unused for the weight loop below.
      d.wdist(p) = d.aoff(p) = d.boff(p) = 0.0f;
      if (op.iwetonly != 0 && iwet(nb) != 1) continue;
      const float dx = g.x(nb) - g.x(i), dy = g.y(nb) - g.y(i);
      const float dist = std::sqrt(dx * dx + dy * dy);
      // The weight enters the matrix squared: with power 1, a neighbour at distance 2 has w = 0.5
      // and counts a quarter as much as one at distance 1.
      const float w = 1.0f / std::pow(dist, power);
      d.wdist(p) = w;
      d.aoff(p) = w * dx;
      d.boff(p) = w * dy;
      sxx += d.aoff(p) * d.aoff(p);
      syy += d.boff(p) * d.boff(p);
      sxy += d.aoff(p) * d.boff(p);
    }

    // The determinant vanishes when the used neighbours lie on one line through the cell or fewer
    // than two remain, since one gradient component is then undetermined.
    const float det = sxx * syy - sxy * sxy;
    if (std::fabs(det) < 1.0e-10f) {
      const int id = CELL_ID(g_geo, i);
      DIAG_PRINT_WARNING("Problem in Cell-based weighted least-squares method", "  Ill conditioned matrix",
                         "  Cell: " + fmt::list_int(id), "  Calculating using CBGG");
      // The fallback refills the shared candidate arrays and stores the stencil itself, so the
      // rest of this iteration must be skipped.
      der::cbgg_cell(op, i, iwet);
      continue;
    }
    const float inv = 1.0f / det;
    for (int p = 1; p <= nc; ++p) {
      if (d.wdist(p) == 0.0f) continue;  // not used
      const float w = d.wdist(p), a = d.aoff(p), b = d.boff(p);
      // Inverse of the symmetric 2x2 matrix applied to the candidate's weighted offset. Four
      // neighbours at unit distance along the axes give sxx = syy = 2, sxy = 0 and det = 4, so the
      // plus x one gets 2 * 1 / 4 = 0.5.
      d.wxt(p) = w * (syy * a - sxy * b) * inv;
      d.wyt(p) = w * (sxx * b - sxy * a) * inv;
      // The fit uses differences from the cell's value, so the cell takes minus the sum of the
      // neighbour weights.
      d.wxt(0) -= d.wxt(p);
      d.wyt(0) -= d.wyt(p);
    }

    float sx, sy, mx, my;
    der::sum_and_max(d.wxt, nc, sx, mx);
    der::sum_and_max(d.wyt, nc, sy, my);
    if (der::unbalanced(sx, mx) || der::unbalanced(sy, my))
      DIAG_PRINT_ERROR("Problem calculating gradient coefficients with Weighted Cell-based least-squares method",
                       fmt::list_int(i) + fmt::list_real(sx) + fmt::list_real(sy),
                       list_of(d.wxt, nc) + list_of(d.wyt, nc));
    der::store_stencils(op, i, nc);
  }
}

// ---------------------------------------------------------------- one-cell derivatives

void DX2D(const GRADCOEF_TYPE& op, int i, const Array1<float>& f, float& r) {
  r = der::stencil_sum(op.ncx(i), op.icx, op.wcx, i, f);
}

void DY2D(const GRADCOEF_TYPE& op, int i, const Array1<float>& f, float& r) {
  r = der::stencil_sum(op.ncy(i), op.icy, op.wcy, i, f);
}

void DXY2D(const GRADCOEF_TYPE& op, int i, const Array1<float>& f, float& rx, float& ry) {
  DX2D(op, i, f, rx);
  DY2D(op, i, f, ry);
}

void D2XY2D(const GRADCOEF_TYPE& op, int i, const Array1<float>& f, const Array1<float>& g, float& rx,
            float& ry) {
  // The two derivatives come from different fields: x from f, y from g.
  DX2D(op, i, f, rx);
  DY2D(op, i, g, ry);
}

void CURVXY(const GRADCOEF_TYPE& op, const Array1<float>& f, const Array1<float>& g, Array1<float>& rx,
            Array1<float>& ry) {
  const int ncells = g_geo.ncells;
#pragma omp parallel for schedule(static)
  // Stencils read f and g at neighbouring cells while other threads write, so rx and ry must not
  // be the same arrays as f or g.
  for (int i = 1; i <= ncells; ++i) D2XY2D(op, i, f, g, rx(i), ry(i));
}

// Derivative across face k, positive when f grows from cell i towards its neighbour.
float DK2D(int i, int k, const Array1<float>& f, const Array1<float>& gx, const Array1<float>& gy) {
  const GEO_DEF& g = g_geo;
  const int nb = g.cell2cell(k, i);
  // Neighbours numbered above ncells are dummy cells, whose gradients the evaluation does not
  // fill, so the plain difference is used.
  if (nb > g.ncells) return (f(nb) - f(i)) / g.dn(k, i);
  const int m = g.nbrface(k, i);
  // Each side's value is first moved along its own face offset with its gradient. For f = 3 and 1,
  // a neighbour offset of 0.5 with slope 0.4, no offset at i and dn = 2, the result is (3.2 - 1) /
  // 2 = 1.1.
  const float fj = f(nb) + g.rpx(m, nb) * gx(nb) + g.rpy(m, nb) * gy(nb);
  const float fi = f(i) + g.rpx(k, i) * gx(i) + g.rpy(k, i) * gy(i);
  return (fj - fi) / g.dn(k, i);
}

}  // namespace tqr
