// Gradient operator build: the final method, the two operators, the wet-cell update, the
// limiter spacing ratios, and the cell-based Green-Gauss weights with and without cell
// reconstruction. Called outside parallel regions; the per-step wet-cell update (DER_UPDATE)
// opens its own, the builds run on the calling thread.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "derivatives/der_private.h"
#include "derivatives/derivatives.h"
#include "derivatives/face_gradient.h"
#include "geospatial/geo.h"
#include "interpolation/interpolation.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

namespace {

// Builds the stencils of op at the first ncellgrad cells of idcellgrad with the builder of the
// method; false for a method without a builder.
bool build(GRADCOEF_TYPE& op, const Array1<int>& iwet) {
  DER_DEF& d = g_der;
  switch (d.ngradmeth) {
    case 1:
      DER_GRAD_CBGG(op, d.ncellgrad, d.idcellgrad, iwet);
      return true;
    case 2:
      DER_GRAD_CBGG(op, d.ncellgrad, d.idcellgrad, iwet);
      DER_GRAD_CBGGCR(op, d.ncellgrad, d.idcellgrad, iwet);
      return true;
    case 6:
      DER_GRAD_CBWLSFS(op, d.ncellgrad, d.idcellgrad, iwet);
      return true;
    case 8:
      DER_GRAD_CBFD(op, d.ncellgrad, d.idcellgrad, iwet);
      return true;
    default:
      return false;
  }
}

// Keeps the wet flags gow now stands for.
void record_wet_flags(const Array1<int>& iwet) {
  DER_DEF& d = g_der;
  const long n = std::min(d.iwetbuilt.size(), iwet.size());
#pragma omp parallel for schedule(static)
  for (long i = 1; i <= n; ++i) d.iwetbuilt(i) = iwet(i);
}

// Spacing ratio (c - c4) / (c2 - c) of a cell whose neighbours in the minus and plus direction
// have centre coordinates cm and cp.
float spacing_ratio(float c, float cm, float cp) { return (c - cm) / (cp - c); }

void limiter_ratios() {
  DER_DEF& d = g_der;
  const GEO_DEF& g = g_geo;
  for (long n = 1; n <= g.idcellsimple.size(); ++n) {
    const int i = g.idcellsimple(n);
    d.dxratio(i) = spacing_ratio(g.x(i), g.x(g.cell2cell(4, i)), g.x(g.cell2cell(2, i)));
    d.dyratio(i) = spacing_ratio(g.y(i), g.y(g.cell2cell(3, i)), g.y(g.cell2cell(1, i)));
  }
  // Joint cells: the neighbour across the last face of each direction.
  for (long n = 1; n <= g.idcelljoint.size(); ++n) {
    const int i = g.idcelljoint(n);
    int nb[5] = {0, 0, 0, 0, 0};
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int dir = g.idirface(k, i);
      if (dir >= 1 && dir <= 4) nb[dir] = g.cell2cell(k, i);
    }
    if (nb[2] > 0 && nb[4] > 0) d.dxratio(i) = spacing_ratio(g.x(i), g.x(nb[4]), g.x(nb[2]));
    if (nb[1] > 0 && nb[3] > 0) d.dyratio(i) = spacing_ratio(g.y(i), g.y(nb[3]), g.y(nb[1]));
  }
}

}  // namespace

void DER_INIT(const Array1<int>& iwet, bool skewcor) {
  DER_DEF& d = g_der;
  const GEO_DEF& g = g_geo;
  d.goa.iwetonly = 0;
  d.gow.iwetonly = 1;

  // Cell reconstruction only pays where face centres leave the line between cell centres.
  if (d.ngradmeth == 2 && (!skewcor || (g.ncelljoint == 0 && !polygon_grid(g))))
    d.ngradmeth = 1;

  // Least-squares stencils may keep every candidate of a cell (the cell, its faces and its
  // extended stencil), so their operators are sized for that count.
  int nsten;
  if (d.ngradmeth == 6) nsten = g.nfacemax + g.nstencilext + 1;
  else if (g.ncellsimple == g.ncells) nsten = g.nstencilreg + 1;
  else if (g.ncelljoint > 0) nsten = g.nfacemax + 1;
  else nsten = g.nfacemax + g.nstencilext + 1;
  for (GRADCOEF_TYPE* op : {&d.goa, &d.gow}) {
    op->igradmeth = d.ngradmeth;
    op->ncelldim = g.ncellsD;
    op->nsten = nsten;
  }
  DER_ALLOC();

  if (!build(d.goa, iwet)) DIAG_PRINT_ERROR("Choice must be CBGG, CBGGCR, CBWLSFS, or CBFS");
  build(d.gow, iwet);
  record_wet_flags(iwet);

  DER_UPDATE(iwet);

  if (d.nlim != 0 && d.dxratio.allocated()) limiter_ratios();
}

void DER_UPDATE(const Array1<int>& iwet) {
  DER_DEF& d = g_der;
  const GEO_DEF& g = g_geo;
  // Cells (dummy cells too) whose flag differs from the one gow was built with. A cell's
  // stencils read its own flag and those of its candidates: its face neighbours and, for the
  // least squares on polygonal grids, its extended stencil.
  const long n = std::min(d.iwetbuilt.size(), iwet.size());
  d.iupdate.fill(0);
  auto changed = [&](int c) { return c >= 1 && c <= n && d.iupdate(c) == 1; };
  const bool ext = d.ngradmeth == 6 && polygon_grid(g);
  auto redo = [&](int i) {
    bool r = changed(i);
    for (int k = 1; !r && k <= g.ncface(i); ++k) r = changed(g.cell2cell(k, i));
    for (int e = 1; ext && !r && e <= g.ncellext(i); ++e) r = changed(g.cellext(e, i));
    return r;
  };
  // The cells to rebuild in ascending order whatever the team: each thread counts the cells of
  // its own contiguous range, then writes them behind the counts of the ranges before it.
  static std::vector<int> counts;
  const int nt_max = omp_get_max_threads();
  if (static_cast<int>(counts.size()) < nt_max + 1) counts.resize(static_cast<size_t>(nt_max) + 1);
  const int ncells = g.ncells;
  int total = 0;
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (long i = 1; i <= n; ++i) d.iupdate(i) = iwet(i) != d.iwetbuilt(i) ? 1 : 0;
    const int nt = omp_get_num_threads(), t = omp_get_thread_num();
    const int i0 = 1 + static_cast<int>(static_cast<long>(t) * ncells / nt);
    const int i1 = static_cast<int>(static_cast<long>(t + 1) * ncells / nt);
    int c = 0;
    for (int i = i0; i <= i1; ++i) c += redo(i) ? 1 : 0;
    counts[static_cast<size_t>(t)] = c;
#pragma omp barrier
    int p = 0;
    for (int q = 0; q < t; ++q) p += counts[static_cast<size_t>(q)];
    for (int i = i0; c > 0 && i <= i1; ++i)
      if (redo(i)) {
        d.idcellgrad(++p) = i;
        --c;
      }
    if (t == nt - 1) total = p;
  }
  d.ncellgrad = total;
  if (d.ncellgrad > 0) build(d.gow, iwet);
  record_wet_flags(iwet);
}

void DER_REBUILD_WET(const Array1<int>& iwet) {
  DER_DEF& d = g_der;
  for (int i = 1; i <= g_geo.ncells; ++i) d.idcellgrad(i) = i;
  d.ncellgrad = g_geo.ncells;
  build(d.gow, iwet);
  record_wet_flags(iwet);
}

// ---------------------------------------------------------------- screening

void SCREEN_WEIGHTS(int n, const float* wx, const float* wy, const int* idx, const int* idy,
                    int& ncx, int& ncy, int* icx, int* icy, float* wcx, float* wcy) {
  ncx = ncy = 0;
  if (n < 0) return;
  ncx = der::screen(n, wx, idx, [&](int c, int id, float w) {
    icx[c - 1] = id;
    wcx[c - 1] = w;
  });
  ncy = der::screen(n, wy, idy, [&](int c, int id, float w) {
    icy[c - 1] = id;
    wcy[c - 1] = w;
  });
}

namespace der {

[[noreturn]] void stencil_overflow(int cell, int width) {
  DIAG_PRINT_ERROR("Gradient stencil wider than its operator", "  Cell: " + fmt::I0(CELL_ID(g_geo, cell)),
                   "  Stencil width: " + fmt::I0(width));
}

void store_stencils(GRADCOEF_TYPE& op, int i, int n) {
  const DER_DEF& d = g_der;
  op.ncx(i) = screen(n, d.wxt.data(), d.idt.data(), [&](int c, int id, float w) {
    if (c > op.nsten) stencil_overflow(i, op.nsten);
    op.icx(c, i) = id;
    op.wcx(c, i) = w;
  });
  op.ncy(i) = screen(n, d.wyt.data(), d.idt.data(), [&](int c, int id, float w) {
    if (c > op.nsten) stencil_overflow(i, op.nsten);
    op.icy(c, i) = id;
    op.wcy(c, i) = w;
  });
}

void clear_candidates(int n) {
  DER_DEF& d = g_der;
  for (int p = 0; p <= n; ++p) {
    d.wxt(p) = 0.0f;
    d.wyt(p) = 0.0f;
    d.idt(p) = 0;
  }
}

void sum_and_max(const Array1<float>& w, int n, float& s, float& m) {
  s = 0.0f;
  m = 0.0f;
  for (int p = 0; p <= n; ++p) {
    s += w(p);
    m = std::max(m, std::fabs(w(p)));
  }
}

bool unbalanced(float s, float m) { return m != 0.0f && std::fabs(s / m) > 1.0e-5f; }

}  // namespace der

// ---------------------------------------------------------------- cell-based Green-Gauss

namespace {

using der::unbalanced;

[[noreturn]] void closure_error(int i, float sx, float sy, int nf) {
  const DER_DEF& d = g_der;
  std::string lx = "wcxt: ", ly = "wcyt: ";
  for (int p = 0; p <= nf; ++p) {
    lx += fmt::list_real(d.wxt(p));
    ly += fmt::list_real(d.wyt(p));
  }
  DIAG_PRINT_ERROR("Problem calculating gradient coefficients using cell-based Green-Gauss method",
                   GRID_CELL_TEXT(i), "  Its face vectors do not close: the cell's shape is degenerate",
                   fmt::list_int(i) + fmt::list_real(sx) + fmt::list_real(sy), lx, ly);
}

// Shifts the kept weights of a stencil so that they sum to zero.
void recentre(Array2<float>& w, int n, int i) {
  if (n <= 0) return;
  float s = 0.0f;
  for (int m = 1; m <= n; ++m) s += w(m, i);
  const float shift = s / static_cast<float>(n);
  for (int m = 1; m <= n; ++m) w(m, i) -= shift;
}

}  // namespace

namespace der {

void cbgg_cell(GRADCOEF_TYPE& op, int i, const Array1<int>& iwet) {
  DER_DEF& d = g_der;
  const GEO_DEF& g = g_geo;
  const Array2<float>& fintp = g_interp.fintp;
  const int nf = g.nfacemax;
  if (op.iwetonly == 1 && iwet(i) == 0) {
    op.ncx(i) = op.ncy(i) = 0;
    return;
  }
  clear_candidates(nf);
  d.idt(0) = i;
  for (int k = 1; k <= g.ncface(i); ++k) {
    const int nb = g.cell2cell(k, i);
    const float f = fintp(k, i), sx = g.dsx(k, i), sy = g.dsy(k, i);
    d.idt(k) = nb;
    if (op.iwetonly == 0 || iwet(nb) == 1) {
      d.wxt(0) += (1.0f - f) * sx;
      d.wxt(k) = f * sx;
      d.wyt(0) += (1.0f - f) * sy;
      d.wyt(k) = f * sy;
    } else {
      // A dry neighbour: the face takes the cell's own value.
      d.wxt(0) += sx;
      d.wyt(0) += sy;
    }
  }
  const float a = g.areap(i);
  for (int p = 0; p <= nf; ++p) {
    d.wxt(p) /= a;
    d.wyt(p) /= a;
  }

  // The face vectors of a closed cell sum to zero, and so do the weights. Their sum is measured
  // against the face vectors themselves (perimeter over area): rounding of the face components
  // stays far below 1e-5 of that, while the weights left after a dry neighbour takes its face
  // may all be small (a wet face nearly along the direction), and rounding against them alone
  // would stop a valid mesh.
  float sx = 0.0f, sy = 0.0f, perimeter = 0.0f;
  for (int p = 0; p <= nf; ++p) {
    sx += d.wxt(p);
    sy += d.wyt(p);
  }
  for (int k = 1; k <= g.ncface(i); ++k) perimeter += std::hypot(g.dsx(k, i), g.dsy(k, i));
  const float scale = perimeter / a;
  if (unbalanced(sx, scale) || unbalanced(sy, scale)) closure_error(i, sx, sy, nf);

  store_stencils(op, i, nf);
  recentre(op.wcx, op.ncx(i), i);
  recentre(op.wcy, op.ncy(i), i);
}

}  // namespace der

void DER_GRAD_CBGG(GRADCOEF_TYPE& op, int n, const Array1<int>& cells, const Array1<int>& iwet) {
  for (int l = 1; l <= n; ++l) der::cbgg_cell(op, cells(l), iwet);
}

// ---------------------------------------------------------------- with cell reconstruction

namespace {

// Polygonal cells: every face towards an active (for gow: wet) neighbour carries both derivatives
// of both sides along their tangential offsets; the cell itself is row 1 of all four tables,
// its neighbours follow in face order. A neighbour whose four weights are zero (its offset on
// the face is nil, as on orthogonal faces) adds nothing and gets no row; a cell whose rows are
// all zero gets none (an orthogonal cell reconstructs nothing). A face whose centre line lies
// more than 60 degrees off its normal moves along its share of the offsets (der::skew_share):
// the whole offsets of a sliver weigh the lagged gradients several times over and they feed
// back on each other from step to step.
void cbggcr_polygons(GRADCOEF_TYPE& op, int n, const Array1<int>& cells, const Array1<int>& iwet) {
  const GEO_DEF& g = g_geo;
  const Array2<float>& fintp = g_interp.fintp;
  for (int l = 1; l <= n; ++l) {
    const int i = cells(l);
    if (op.iwetonly == 1 && iwet(i) == 0) {
      op.ncrx(i) = op.ncry(i) = 0;
      continue;
    }
    const float a = g.areap(i);
    float sxx = 0.0f, sxy = 0.0f, syx = 0.0f, syy = 0.0f;
    int r = 1;
    op.icrx(1, i) = op.icry(1, i) = i;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      if (nb > g.ncells || (op.iwetonly == 1 && iwet(nb) == 0)) continue;
      const int m = g.nbrface(k, i);
      const float f = fintp(k, i), sx = g.dsx(k, i), sy = g.dsy(k, i);
      const float s = der::skew_share(g.dn(k, i), g.dc(k, i));
      const float ax = s * g.rpx(k, i), ay = s * g.rpy(k, i), bx = s * g.rpx(m, nb), by = s * g.rpy(m, nb);
      sxx += (1.0f - f) * sx * ax / a;
      sxy += (1.0f - f) * sx * ay / a;
      syx += (1.0f - f) * sy * ax / a;
      syy += (1.0f - f) * sy * ay / a;
      const float wxx = f * sx * bx / a, wxy = f * sx * by / a, wyx = f * sy * bx / a, wyy = f * sy * by / a;
      if (wxx == 0.0f && wxy == 0.0f && wyx == 0.0f && wyy == 0.0f) continue;
      ++r;
      op.icrx(r, i) = op.icry(r, i) = nb;
      op.wcrxx(r, i) = wxx;
      op.wcrxy(r, i) = wxy;
      op.wcryx(r, i) = wyx;
      op.wcryy(r, i) = wyy;
    }
    if (r == 1 && sxx == 0.0f && sxy == 0.0f && syx == 0.0f && syy == 0.0f) r = 0;
    op.ncrx(i) = op.ncry(i) = r;
    op.wcrxx(1, i) = sxx;
    op.wcrxy(1, i) = sxy;
    op.wcryx(1, i) = syx;
    op.wcryy(1, i) = syy;
  }
}

}  // namespace

void DER_GRAD_CBGGCR(GRADCOEF_TYPE& op, int n, const Array1<int>& cells, const Array1<int>& iwet) {
  DER_DEF& d = g_der;
  const GEO_DEF& g = g_geo;
  const Array2<float>& fintp = g_interp.fintp;
  if (g.ncelljoint == 0) {
    // Without joint cells the grid is polygonal (a grid of regular cells has no offsets to
    // correct and gets no tables).
    if (polygon_grid(g)) cbggcr_polygons(op, n, cells, iwet);
    return;
  }
  const int nf = g.nfacemax;

  // A face takes part when its neighbour is an active cell (and wet, for gow) whose extent along
  // the face differs from the cell's by at least 10 %: only there the face centre leaves the line
  // between the two centres.
  auto contributes = [&](int nb, float own, float other) {
    return nb <= g.ncells && (op.iwetonly == 0 || iwet(nb) != 0) && std::fabs(own / other - 1.0f) >= 0.1f;
  };

  for (int l = 1; l <= n; ++l) {
    const int i = cells(l);
    if (op.iwetonly == 1 && iwet(i) == 0) {
      op.ncrx(i) = op.ncry(i) = 0;
      continue;
    }
    der::clear_candidates(nf);
    d.idt(0) = i;
    const float a = g.areap(i);
    // Every face of the cell, as the plain Green-Gauss sum takes them: x faces carry the y
    // derivatives, y faces the x ones, each side moved along its own offset (only the larger
    // cell of a joint face has one).
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int dir = g.idirface(k, i);
      const bool xface = dir == 2 || dir == 4;
      if (!xface && dir != 1 && dir != 3) continue;
      const int nb = g.cell2cell(k, i), m = g.nbrface(k, i);
      if (!contributes(nb, xface ? g.dy(i) : g.dx(i), xface ? g.dy(nb) : g.dx(nb))) continue;
      const Array2<float>& rp = xface ? g.rpy : g.rpx;
      Array1<float>& w = xface ? d.wxt : d.wyt;
      const float f = fintp(k, i), sk = xface ? g.dsx(k, i) : g.dsy(k, i);
      w(0) += (1.0f - f) * sk * rp(k, i) / a;
      w(k) = f * sk * rp(m, nb) / a;
      d.idt(k) = nb;
    }
    op.ncrx(i) = der::screen(nf, d.wxt.data(), d.idt.data(), [&](int c, int id, float w) {
      op.icrx(c, i) = id;
      op.wcrxy(c, i) = w;
    });
    op.ncry(i) = der::screen(nf, d.wyt.data(), d.idt.data(), [&](int c, int id, float w) {
      op.icry(c, i) = id;
      op.wcryx(c, i) = w;
    });
  }
}

}  // namespace tqr
