// Weights between the flow grid and the rotated Cartesian wave grid, both directions, and their
// appliers.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "geospatial/geo.h"
#include "geospatial/plane_geometry.h"
#include "interpolation/intp_buckets.h"
#include "interpolation/intp_private.h"
#include "interpolation/intp_weights.h"
#include "io/ascii_textfile.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"

namespace tqr {

namespace intp {

// Builds and applies the tables that move values between the flow grid and the rotated rectangular
// wave grid. For each destination the builders try searches from exact to loose, ending with a
// nearest source, and the first hit fills its column. Flow-to-wave tables number the wave cells p
// = i + (j - 1) * ni and keep a code in row 0; wave-to-flow tables have no code row and mark a
// fallback by negative indices. The appliers read a finished table with a wet mask and rescale the
// weights over the usable sources, so tables must be built first, with the same grid sizes and
// numbering.
void find_quad_corners(int ncells, const Array1<int>& ncface, const Array2<int>& cell2cell,
                       const Array2<int>& idirface, Array1<int>& quad) {
  quad.resize(std::max(ncells, 0), 0);
  // Counts the faces of cell k in one direction. A count above 1 means that several neighbours
  // share that side, so no single centre can serve as a corner there.
  auto count_dir = [&](int k, int dir) {
    int n = 0;
    for (int f = 1; f <= ncface(k); ++f) n += idirface(f, k) == dir ? 1 : 0;
    return n;
  };
  for (int k = 1; k <= ncells; ++k) {
    if (count_dir(k, 1) != 1 || count_dir(k, 2) != 1) continue;
    // Slot 1 is read as the north neighbour and slot 2 as the east one, which relies on faces
    // being stored in direction order.
    const int ke = cell2cell(2, k);
    // The test against 0 must come first, because the count then reads the face list of ke. A
    // neighbour numbered above ncells can still pass, so the builders check the corners against
    // the active range themselves.
    if (ke == 0 || count_dir(ke, 1) != 1 || cell2cell(1, ke) <= 0) continue;
    quad(k) = 1;
  }
}

void percent_line(double pct) {
  std::cout << "    Percent complete: " << fmt::F(pct, 6, 2) << '\n' << std::flush;
}

// Walks the neighbours in face order and pairs each with the next, the last with the first: four
// faces give the pairs 1-2, 2-3, 3-4 and 4-1. Column p is written only on success, so after false
// the caller can go on to another cell or search.
bool cell_triangle(int k, float xp, float yp, int ncells, const Array1<float>& x, const Array1<float>& y,
                   const Array2<int>& cell2cell, const Array1<int>& ncface, INTPCOEF& c, int p) {
  const int nf = ncface(k);
  for (int f = 1; f <= nf; ++f) {
    const int na = cell2cell(f, k), nb = cell2cell(f == nf ? 1 : f + 1, k);
    // Next to a grid edge or an inactive cell some pairs drop out, so even a point inside cell k
    // may find no triangle.
    if (!(na >= 1 && na <= ncells) || !(nb >= 1 && nb <= ncells)) continue;
    const float xt[3] = {x(k), x(na), x(nb)}, yt[3] = {y(k), y(na), y(nb)};
    if (!INTRIANGLE(xp, yp, xt, yt)) continue;
    const int src[3] = {k, na, nb};
    set_triangle(c, p, src, xp, yp, xt, yt);
    return true;
  }
  return false;
}

// The weights follow the corners around the quad and sum to 1. For s = 0.25 and t = 0.5 they are
// 0.375 for k, 0.125 for kE, 0.125 for kNE and 0.375 for kN.
void set_quad(INTPCOEF& c, int p, const int* src, float s, float t) {
  c.intpidx(0, p) = 4;
  const float w[4] = {(1 - s) * (1 - t), s * (1 - t), s * t, (1 - s) * t};
  for (int m = 0; m < 4; ++m) {
    c.intpidx(m + 1, p) = src[m];
    c.intpwgt(m + 1, p) = w[m];
  }
}


// Writes rows 0 to 3 only. Wider tables rely on clear_tables having zeroed the remaining rows.
void set_triangle(INTPCOEF& c, int p, const int* ids, float xp, float yp, const float* xt, const float* yt) {
  float w[3];
  INTERP_COEF_TRI(xp, yp, xt, yt, w);
  c.intpidx(0, p) = 3;
  for (int m = 0; m < 3; ++m) {
    c.intpidx(m + 1, p) = ids[m];
    c.intpwgt(m + 1, p) = w[m];
  }
}

int nearest_point(int k1, int k2, const Array1<float>& x, const Array1<float>& y, float xp, float yp,
                  float& dmin) {
  dmin = 1.0e20f;
  int kmin = 0;
  for (int k = k1; k <= k2; ++k) {
    const float d = dist(x(k), y(k), xp, yp, 1.0e-15f);
    // A distance that is NaN fails this comparison, so a point with undefined coordinates is
    // passed over.
    if (d < dmin) {
      dmin = d;
      kmin = k;
    }
  }
  return kmin;
}

}  // namespace intp

using intp::dist;
using intp::Frame;
using intp::cell_triangle;
using intp::set_quad;
using intp::set_single;

namespace {

// Excludes both 0, which stands for no neighbour, and the dummy cells numbered from ncells + 1.
bool active(int k, int ncells) { return k >= 1 && k <= ncells; }

// Weighted mean over the sources of a stencil row that are valid; fill when their weights sum to
// no more than 1e-6.
template <class C, class Valid, class Value>
float stencil_mean(const C& c, int p, int nsrc, Valid valid, Value value, float fill) {
  // Dividing by the sum of the weights used makes up for dropped sources. With weights 0.375,
  // 0.125, 0.125 and 0.375 and the second source dry, the sum is 0.875 and the remaining three are
  // scaled up by 1 / 0.875.
  float sw = 0.0f, sv = 0.0f;
  for (int m = 1; m <= nsrc; ++m) {
    const int s = c.intpidx(m, p);
    // Unused slots hold 0, and the order of the two tests keeps valid from being asked about
    // source 0.
    if (s < 1 || !valid(s)) continue;
    sw += c.intpwgt(m, p);
    sv += c.intpwgt(m, p) * value(s);
  }
  return sw > 1.0e-6f ? sv / sw : fill;
}

}  // namespace

namespace {

using intp::BucketGrid;
using intp::Box;

// A margin on a box edge at coordinate v: far above the rounding of single-precision coordinates
// of that size.
double pad(double v) { return 1.0e-6 * std::fabs(v) + 1.0e-9; }

// The box of the points within r of (x, y) in each axis, widened by the rounding of the tests.
Box square(double x, double y, double rx, double ry) {
  // The box only preselects candidates; the exact test runs later in single precision. A box
  // slightly too large costs a few extra tests, but one too small would lose a hit, hence the
  // extra 0.1 percent and the pad.
  rx = rx * (1.0 + 1.0e-3), ry = ry * (1.0 + 1.0e-3);
  return Box{x - rx - pad(x), x + rx + pad(x), y - ry - pad(y), y + ry + pad(y)};
}

// The box of points added one by one, widened by 1 % of its size: the area-sum test of a triangle
// holds a point outside it by up to about 5e-5 of the triangle's size. A point that is not finite
// makes the box not finite (its item is then tried at every point).
struct BoxOfPoints {
  // The inverted infinite start lets the first point set both ends of each axis.
  double xlo = INFINITY, xhi = -INFINITY, ylo = INFINITY, yhi = -INFINITY;
  void add(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
      // Marking the lower bounds is enough, since widened looks at those two.
      xlo = ylo = NAN;
      return;
    }
    // The argument order matters: std::min returns its first argument when the comparison is
    // false, so a NaN set by an earlier point survives later finite ones.
    xlo = std::min(xlo, static_cast<double>(x)), xhi = std::max(xhi, static_cast<double>(x));
    ylo = std::min(ylo, static_cast<double>(y)), yhi = std::max(yhi, static_cast<double>(y));
  }
  Box widened() const {
    if (std::isnan(xlo) || std::isnan(ylo)) return Box{NAN, NAN, NAN, NAN};
    // The margin combines both sides, so a box of 100 by 50 grows by 1.5 on each side, and a thin
    // one still gets a margin across its narrow direction.
    const double e = 0.01 * ((xhi - xlo) + (yhi - ylo));
    return Box{xlo - e - pad(xlo), xhi + e + pad(xhi), ylo - e - pad(ylo), yhi + e + pad(yhi)};
  }
};

// A point item.
bool point_box(float x, float y, Box& b) {
  // The box has no extent. A point with a NaN coordinate is reported as unusable.
  b = Box{x, x, y, y};
  return !std::isnan(x) && !std::isnan(y);
}

}  // namespace

// Fills one column per wave cell from the telescoping flow grid. Flow cell coordinates are local
// to the flow frame, so each wave centre is turned to global and then to flow axes before the
// searches, which run in the order a to d.
void INTERP_COEF_TEL2CART(int ncells, int ncellsD, int /*nfacemax*/, float xorigin, float yorigin,
                          float gridangle, const Array1<float>& x, const Array1<float>& y,
                          const Array1<float>& dx, const Array1<float>& dy,
                          const Array2<int>& cell2cell, const Array2<int>& idirface,
                          const Array1<int>& ncface, const WAVE_GRID& wg, float dmax,
                          const std::vector<int>& bndcells, INTPCOEF& coef) {
  const int ni = wg.ni, nj = wg.nj;
  intp::clear_tables(coef, 0, 4, 4, ni * nj);
  const Frame wave(wg.x0, wg.y0, wg.az), flow(xorigin, yorigin, gridangle);

  Array1<int> quad;
  intp::find_quad_corners(ncells, ncface, cell2cell, idirface, quad);
  // Cells of the open-boundary strings: a fallback there extrapolates from the boundary cell.
  Array1<int> onbnd(std::max(ncellsD, 1), 0);
  // Flags by cell number make the check in the fallback a single lookup; numbers outside 1 to
  // ncellsD are ignored.
  for (const int c : bndcells)
    if (c >= 1 && c <= ncellsD) onbnd(c) = 1;

  // One bucket grid a search; each search takes the first cell in the numbering that passes.
  BucketGrid centres, quads, cells, actives, dummies;
  centres.build(1, ncells, [&](int k, Box& b) {  // a. within 1 % of the cell size of the centre
    // The product is formed in single precision, as in the exact test, and then held in double. A
    // negative or NaN size makes the item unusable, which loses nothing because the exact test
    // could not pass either.
    const double rx = 0.01f * dx(k), ry = 0.01f * dy(k);
    b = square(x(k), y(k), rx, ry);
    return rx >= 0.0 && ry >= 0.0 && !std::isnan(x(k)) && !std::isnan(y(k));
  });
  quads.build(1, ncells, [&](int k, Box& b) {  // b. between the centres of a regular quad
    if (!quad(k)) return false;
    const int ke = cell2cell(2, k), kn = cell2cell(1, k), kne = cell2cell(1, ke);
    if (!active(ke, ncells) || !active(kn, ncells) || !active(kne, ncells)) return false;
    // No margin is needed here, because the test compares the point with these same stored
    // coordinates.
    b = Box{x(k), x(ke), y(k), y(kn)};
    return true;
  });
  cells.build(1, ncells, [&](int k, Box& b) {  // c. in the cell
    const double rx = 0.5 * (dx(k) + 1.0e-5f), ry = 0.5 * (dy(k) + 1.0e-5f);
    b = square(x(k), y(k), rx, ry);
    return rx >= 0.0 && ry >= 0.0 && !std::isnan(x(k)) && !std::isnan(y(k));
  });
  // Active and dummy cells are kept in separate searches because the fallback asks for the nearest
  // of each kind in turn.
  actives.build(1, ncells, [&](int k, Box& b) { return point_box(x(k), y(k), b); });
  dummies.build(ncells + 1, ncellsD, [&](int k, Box& b) { return point_box(x(k), y(k), b); });

  const long ntot = static_cast<long>(ni) * nj;
  for (int i = 1; i <= ni; ++i) {
    for (int j = 1; j <= nj; ++j) {
      // Counts cells in loop order for the progress lines, whereas p below is the column in the
      // table. With ni = 3 and nj = 2, cell (2, 1) is number 3 in the loop but column 2.
      const long num = static_cast<long>(i - 1) * nj + j;
      if (num % 50000 == 0) intp::percent_line(100.0 * static_cast<double>(num) / static_cast<double>(ntot));
      const int p = i + (j - 1) * ni;
      float gx, gy, xw, yw;
      wave.to_global(wg.xi(i), wg.yj(j), gx, gy);
      flow.to_local(gx, gy, xw, yw);

      int k = centres.first_at(xw, yw, [&](int k) {  // a. coincident centre
        return std::fabs(x(k) - xw) <= 0.01f * dx(k) && std::fabs(y(k) - yw) <= 0.01f * dy(k);
      });
      if (k > 0) {
        set_single(coef, p, 1, k, 1.0f);
        continue;
      }
      k = quads.first_at(xw, yw, [&](int k) {  // b. regular quad
        const int ke = cell2cell(2, k), kn = cell2cell(1, k);
        return x(k) <= xw && xw <= x(ke) && y(k) <= yw && yw <= y(kn);
      });
      if (k > 0) {
        const int ke = cell2cell(2, k), kn = cell2cell(1, k), kne = cell2cell(1, ke);
        // The quad test has already bounded the point, and the clamp holds the weights within 0 to
        // 1.
        const float s = std::clamp((xw - x(k)) / (x(ke) - x(k)), 0.0f, 1.0f);
        const float t = std::clamp((yw - y(k)) / (y(kn) - y(k)), 0.0f, 1.0f);
        const int src[4] = {k, ke, kne, kn};
        set_quad(coef, p, src, s, t);
        continue;
      }
      // The predicate has a side effect: cell_triangle writes column p when it succeeds, so a hit
      // needs no further work. A containing cell without a triangle is rejected, and the search
      // moves on to the next one.
      k = cells.first_at(xw, yw, [&](int k) {  // c. triangle of centres
        return 2.0f * std::fabs(x(k) - xw) <= dx(k) + 1.0e-5f && 2.0f * std::fabs(y(k) - yw) <= dy(k) + 1.0e-5f &&
               cell_triangle(k, xw, yw, ncells, x, y, cell2cell, ncface, coef, p);
      });
      if (k > 0) continue;
      float dmin;  // d. fallback
      auto from = [&](int k) { return dist(x(k), y(k), xw, yw, 1.0e-15f); };
      int kmin = actives.nearest(xw, yw, from, dmin);
      // Code 0 is used only where the nearest active cell lies on an open-boundary string; there
      // the applier may extrapolate from it.
      if (kmin > 0 && onbnd(kmin)) {
        set_single(coef, p, 0, kmin, XTRAPFUNC(dmin, dmax));
        continue;
      }
      // This second search overwrites dmin, so the taper below belongs to the dummy cell. Code -1
      // makes the applier leave the wave value as it stands.
      kmin = dummies.nearest(xw, yw, from, dmin);
      set_single(coef, p, -1, kmin, XTRAPFUNC(dmin, dmax));
    }
  }
  intp::percent_line(100.0);
}

// Fills one column per wave cell from a polygonal flow grid. Cell centres are compared directly
// with global positions, without a flow frame. The search goes from a matching centre to a
// triangle, then to the polygon around a node, then to the nearest cell.
void INTERP_COEF_POLY2CART(int ncells, int /*ncellsD*/, int /*nfacemax*/, const Array1<float>& x,
                           const Array1<float>& y, const Array1<int>& ncface,
                           const Array2<int>& cell2cell, int nnodes, int nncellmax,
                           const Array1<int>& nncell, const Array2<int>& node2cell,
                           const WAVE_GRID& wg, float dmax, INTPCOEF& coef) {
  const int ni = wg.ni, nj = wg.nj;
  // The width follows the largest number of cells around a node. Triangle columns write three
  // sources, so nncellmax must be at least 3 wherever a triangle is found.
  intp::clear_tables(coef, 0, nncellmax, nncellmax, ni * nj);
  std::cout << " Percent   Matching  Interp.    Interp.   \n"
            << " Complete   Points   Triangles  Polygons  Extrap.\n";
  const Frame wave(wg.x0, wg.y0, wg.az);
  // A tenth of the side of a square with the smallest cell area: an area of 400 gives 2. It comes
  // from the global grid record and not from the arguments, so that record must describe the same
  // grid.
  const float tol = 0.1f * std::sqrt(g_geo.areamin);
  long counts[4] = {0, 0, 0, 0};
  auto progress = [&](double pct) {
    std::cout << fmt::F(pct, 7, 2);
    for (long n : counts) std::cout << fmt::I(n, 10);
    std::cout << '\n' << std::flush;
  };
  // Method and positions are stored in loop order, not by table column, and are kept for the file
  // written at the end.
  std::vector<int> method(static_cast<size_t>(ni) * nj, 0);
  std::vector<float> gxs(method.size()), gys(method.size());
  std::vector<float> xv(static_cast<size_t>(std::max(nncellmax, 1))), yv(xv.size()), w(xv.size());
  std::vector<int> ids(xv.size());
  // The active cells around node n into ids, xv, yv; returns their number.
  auto node_polygon = [&](int n) {
    // The buffers ids, xv and yv are shared, so each call overwrites the previous polygon.
    // Vertices keep the order of node2cell, with inactive cells left out.
    int nv = 0;
    for (int m = 1; m <= nncell(n); ++m) {
      const int c = node2cell(m, n);
      if (!active(c, ncells)) continue;
      ids[nv] = c;
      xv[nv] = x(c);
      yv[nv] = y(c);
      ++nv;
    }
    return nv;
  };

  // One bucket grid a search; each search takes the first cell or node in the numbering that passes.
  BucketGrid centres, triangles, polygons, actives;
  centres.build(1, ncells, [&](int k, Box& b) {
    b = square(x(k), y(k), tol, tol);
    return tol > 0.0f && !std::isnan(x(k)) && !std::isnan(y(k));
  });
  // The box spans the cell and its active neighbours, which covers every triangle cell_triangle
  // can try for it. Unlike in the telescoping grid, the point need not lie in the cell itself.
  triangles.build(1, ncells, [&](int k, Box& b) {  // the centres of the cell and its active neighbours
    BoxOfPoints box;
    box.add(x(k), y(k));
    int nt = 1;
    for (int f = 1; f <= ncface(k); ++f) {
      const int c = cell2cell(f, k);
      if (active(c, ncells)) box.add(x(c), y(c)), ++nt;
    }
    b = box.widened();
    return nt >= 3;  // fewer than two active neighbours: no triangle
  });
  polygons.build(1, nnodes, [&](int n, Box& b) {
    const int nv = node_polygon(n);
    BoxOfPoints box;
    for (int m = 0; m < nv; ++m) box.add(xv[m], yv[m]);
    // With no active cells the box is meaningless, and the return value then keeps the node out.
    b = box.widened();
    return nv >= 1;
  });
  actives.build(1, ncells, [&](int k, Box& b) { return point_box(x(k), y(k), b); });

  const long ntot = static_cast<long>(ni) * nj;
  for (int i = 1; i <= ni; ++i) {
    for (int j = 1; j <= nj; ++j) {
      const long num = static_cast<long>(i - 1) * nj + j;
      if (num % 5000 == 0) progress(100.0 * static_cast<double>(num) / static_cast<double>(ntot));
      const int p = i + (j - 1) * ni;
      float gx, gy;
      wave.to_global(wg.xi(i), wg.yj(j), gx, gy);
      gxs[static_cast<size_t>(num - 1)] = gx;
      gys[static_cast<size_t>(num - 1)] = gy;
      int how = 0;
      int k = centres.first_at(gx, gy, [&](int k) {  // a. matching centre
        return std::fabs(x(k) - gx) < tol && std::fabs(y(k) - gy) < tol;
      });
      if (k > 0) {
        set_single(coef, p, 1, k, 1.0f);
        how = 1;
      }
      if (!how && triangles.first_at(gx, gy, [&](int k) {  // b. triangle of centres
            // As in the telescoping builder, a successful test has already written the column.
            return cell_triangle(k, gx, gy, ncells, x, y, cell2cell, ncface, coef, p);
          }) > 0)
        how = 2;
      // The search is skipped once an earlier step has filled the column, because n is then 0.
      const int n = how ? 0 : polygons.first_at(gx, gy, [&](int n) {  // c. polygon of the cells around a node
        const int nv = node_polygon(n);
        return INPOLY(gx, gy, nncellmax, nv, xv.data(), yv.data());
      });
      if (n > 0) {
        // The polygon is gathered again because the search may have left another node in the
        // shared buffers.
        const int nv = node_polygon(n);
        INTERP_COEF_POLY(gx, gy, nncellmax, nv, xv.data(), yv.data(), w.data());
        // The number of vertices doubles as the code, so a polygon of three cells has the same
        // code as a triangle. The applier treats both alike.
        coef.intpidx(0, p) = nv;
        for (int m = 0; m < nv; ++m) {
          coef.intpidx(m + 1, p) = ids[m];
          coef.intpwgt(m + 1, p) = w[m];
        }
        how = 3;
      }
      if (!how) {  // d. fallback to the nearest active cell
        float dmin;
        const int kmin = actives.nearest(gx, gy, [&](int k) { return dist(x(k), y(k), gx, gy, 1.0e-15f); }, dmin);
        set_single(coef, p, 1, kmin, XTRAPFUNC(dmin, dmax));
        how = 4;
      }
      // One of the four steps has set how by now, so the index lies within 0 to 3.
      ++counts[how - 1];
      method[static_cast<size_t>(num - 1)] = how;
    }
  }
  progress(100.0);

  // The path is joined as it stands, so flowpath must bring its own separator. Each call replaces
  // the file.
  const std::string file = g_run.flowpath + "Poly2cart.xyz";
  std::ofstream out;
  open_or_stop(out, file, std::ios::out | std::ios::trunc);
  // One line per wave cell with global x, y and the number of the method used, j running fastest.
  for (size_t n = 0; n < method.size(); ++n) {
    out << fmt::list_real(gxs[n]) << fmt::list_real(gys[n]) << fmt::list_int(method[n]) << '\n';
  }
  close_or_stop(out, file);
}

namespace {

// One flow-to-wave row applied to the wave value(s) held at column p.
template <int NC, class C>
void tel2cart_row(const C& c, int p, int nsrc, const Array1<int>& iwet, const Array1<float>* const* src,
                  float* const* dst, float fill, int xtrapmode, int ncellsD) {
  // Codes from 1 up mean a stencil, 0 an extrapolation that depends on xtrapmode, and -1 matches
  // neither branch, so the value held stays.
  const int code = c.intpidx(0, p);
  // The range test comes first, so iwet is not read beyond ncellsD.
  auto valid = [&](int s) { return s <= ncellsD && iwet(s) == 1; };
  if (code >= 1) {
    for (int n = 0; n < NC; ++n) *dst[n] = stencil_mean(c, p, nsrc, valid, [&](int s) { return (*src[n])(s); }, fill);
  } else if (code == 0 && xtrapmode >= 1) {
    const int s = c.intpidx(1, p);
    const bool ok = s >= 1 && valid(s);
    for (int n = 0; n < NC; ++n) {
      // For an unusable source the array is not read; the 0 passed instead is ignored, as the fill
      // value applies. In mode 2 with weight 0.25, source 8 and held value 4, the result is 2 + 3
      // = 5.
      intp::apply_fallback(*dst[n], ok ? (*src[n])(s) : 0.0f, ok, c.intpwgt(1, p), fill, xtrapmode);
    }
  }
}

}  // namespace

namespace {

// The two arrays of a table held apart from an INTPCOEF record.
struct CoefRef {
  // The members carry the names used in INTPCOEF, so the templates accept either type. Being
  // references, they are valid only as long as the caller's arrays.
  const Array2<int>& intpidx;
  const Array2<float>& intpwgt;
};

template <int NC, class C>
void tel2cart_apply(int ncellsD, const Array1<float>* const* src, const Array1<int>& iwet, int ni,
                    int nj, const C& coef, Array2<float>* const* dst, float fill, int xtrapmode) {
  // Taking the row length from the table lets one applier serve both the four-source columns and
  // the wider polygon ones.
  const int nsrc = static_cast<int>(coef.intpwgt.extent(1));
#pragma omp parallel for schedule(static)
  for (int j = 1; j <= nj; ++j) {
    for (int i = 1; i <= ni; ++i) {
      float* d[NC];
      // Each pass writes only its own element (i, j), so the threads do not share output. The
      // column formula in the next call must match the one in the builders.
      for (int n = 0; n < NC; ++n) d[n] = &(*dst[n])(i, j);
      tel2cart_row<NC>(coef, i + (j - 1) * ni, nsrc, iwet, src, d, fill, xtrapmode, ncellsD);
    }
  }
}

}  // namespace

// The wave array is input as well as output: cells with code -1, or with code 0 when xtrapmode is
// below 1, keep what they held, so it must hold sensible values before the call.
void INTERP_SCAL_TEL2CART(int ncellsD, const Array1<float>& phi, const Array1<int>& iwet, int ni,
                          int nj, const INTPCOEF& coef, Array2<float>& wave, float fill, int xtrapmode) {
  INTERP_SCAL_TEL2CART(ncellsD, phi, iwet, ni, nj, coef.intpidx, coef.intpwgt, wave, fill, xtrapmode);
}

void INTERP_SCAL_TEL2CART(int ncellsD, const Array1<float>& phi, const Array1<int>& iwet, int ni,
                          int nj, const Array2<int>& intpidx, const Array2<float>& intpwgt,
                          Array2<float>& wave, float fill, int xtrapmode) {
  const Array1<float>* src[1] = {&phi};
  Array2<float>* dst[1] = {&wave};
  tel2cart_apply<1>(ncellsD, src, iwet, ni, nj, CoefRef{intpidx, intpwgt}, dst, fill, xtrapmode);
}

void INTERP_VEC_TEL2CART(int ncellsD, const Array1<float>& vx, const Array1<float>& vy,
                         const Array1<int>& iwet, int ni, int nj, const INTPCOEF& coef,
                         Array2<float>& wx, Array2<float>& wy, float fill, int xtrapmode) {
  INTERP_VEC_TEL2CART(ncellsD, vx, vy, iwet, ni, nj, coef.intpidx, coef.intpwgt, wx, wy, fill, xtrapmode);
}

// Both components share the mask and the weights and are averaged separately. They are not
// rotated, so the results stay in the axes of the source vectors.
void INTERP_VEC_TEL2CART(int ncellsD, const Array1<float>& vx, const Array1<float>& vy,
                         const Array1<int>& iwet, int ni, int nj, const Array2<int>& intpidx,
                         const Array2<float>& intpwgt, Array2<float>& wx, Array2<float>& wy,
                         float fill, int xtrapmode) {
  const Array1<float>* src[2] = {&vx, &vy};
  Array2<float>* dst[2] = {&wx, &wy};
  tel2cart_apply<2>(ncellsD, src, iwet, ni, nj, CoefRef{intpidx, intpwgt}, dst, fill, xtrapmode);
}

// --- wave grid to flow grid --------------------------------------------------------------------

namespace {

// d. The nearest centre on the outer ring of the wave grid, with the taper (code: negated indices).
void ring_row(const WAVE_GRID& wg, float u, float v, float dmax, INTPCOEF& c, int p) {
  const int ni = wg.ni, nj = wg.nj;
  float dmin = 1.0e25f;
  int ib = 0, jb = 0;
  auto consider = [&](int i, int j) {
    const float d = dist(u, v, wg.xi(i), wg.yj(j), 1.0e-15f);
    // Corners are visited twice, but the strict comparison ignores the repeat. Among equal
    // distances the first visited wins, with the edges i = 1 and i = ni ahead of the others.
    if (d < dmin) {
      dmin = d;
      ib = i;
      jb = j;
    }
  };
  for (int i : {1, ni}) {
    for (int j = 1; j <= nj; ++j) consider(i, j);
  }
  for (int j : {1, nj}) {
    for (int i = 1; i <= ni; ++i) consider(i, j);
  }
  // The minus sign is what tells the applier this is a fallback. If no distance was usable, for
  // example with a NaN position, both indices are 0 and the applier leaves the value alone.
  c.intpidx(1, p) = -ib;
  c.intpidx(2, p) = -jb;
  c.intpwgt(1, p) = XTRAPFUNC(dmin, dmax);
  c.intpwgt(2, p) = c.intpwgt(3, p) = c.intpwgt(4, p) = 0.0f;
}

// Writes one point's wave cell (i, j) and its four weights.
struct RowSetter {
  INTPCOEF& c;
  int p;
  // The weights belong to (i, j), (i + 1, j), (i + 1, j + 1) and (i, j + 1), the same order in
  // which the applier visits the corners.
  void operator()(int i, int j, float w1, float w2, float w3, float w4) const {
    c.intpidx(1, p) = i;
    c.intpidx(2, p) = j;
    c.intpwgt(1, p) = w1;
    c.intpwgt(2, p) = w2;
    c.intpwgt(3, p) = w3;
    c.intpwgt(4, p) = w4;
  }
};

// The row of one point (u, v) in the wave frame, every wave cell tried in turn.
void cart_row_scan(const WAVE_GRID& wg, float u, float v, float dmax, INTPCOEF& c, int p) {
  // Works for axes in any order, since it assumes nothing about how the centres are arranged. Each
  // hit returns at once, so the lowest i, then the lowest j, decides.
  const int ni = wg.ni, nj = wg.nj;
  const RowSetter set{c, p};
  for (int i = 1; i <= ni; ++i) {  // a. exact
    for (int j = 1; j <= nj; ++j) {
      if (dist(u, v, wg.xi(i), wg.yj(j), 1.0e-15f) < 0.001f) return set(i, j, 1, 0, 0, 0);
    }
  }
  // A single row or column of centres has no interval to interpolate in; such grids go on to the
  // cell test.
  if (!(nj < 2 || ni == 1)) {  // b. bilinear between centres
    for (int i = 1; i <= ni - 1; ++i) {
      if (!(wg.xi(i) <= u && u <= wg.xi(i + 1))) continue;
      for (int j = 1; j <= nj - 1; ++j) {
        if (!(wg.yj(j) <= v && v <= wg.yj(j + 1))) continue;
        const float s = std::clamp((u - wg.xi(i)) / (wg.xi(i + 1) - wg.xi(i)), 0.0f, 1.0f);
        const float t = std::clamp((v - wg.yj(j)) / (wg.yj(j + 1) - wg.yj(j)), 0.0f, 1.0f);
        return set(i, j, (1 - s) * (1 - t), s * (1 - t), s * t, (1 - s) * t);
      }
    }
  }
  // Where bilinear weights exist for the whole interior, this catches points between the outermost
  // centres and the grid edge. They take the value of that cell unchanged.
  for (int i = 1; i <= ni; ++i) {  // c. inside a wave cell (outer half cells)
    if (!(2.0f * std::fabs(u - wg.xi(i)) <= wg.dxi(i))) continue;
    for (int j = 1; j <= nj; ++j) {
      if (2.0f * std::fabs(v - wg.yj(j)) <= wg.dyj(j)) return set(i, j, 1, 0, 0, 0);
    }
  }
  ring_row(wg, u, v, dmax, c, p);
}

// An axis of the wave grid whose centres are finite and strictly ascending, searched by bisection:
// the cells a test can pass lie in a window about the point.
struct WaveAxis {
  const Array1<float>* c = nullptr;  // centres
  int n = 0;
  bool ascending = true;
  double half = 0.0;  // the largest half width
  WaveAxis(const Array1<float>& centres, const Array1<float>& widths, int count) : c(&centres), n(count) {
    for (int i = 1; i <= n; ++i) {
      // Equal or descending neighbours and centres that are not finite clear the flag, and the
      // caller then uses the full scan.
      if (!std::isfinite(centres(i)) || (i > 1 && !(centres(i - 1) < centres(i)))) ascending = false;
      // The largest half width bounds how far from a point a cell holding it can be centred:
      // widths of 10 and 30 give 15. Widths that are zero, negative or NaN add nothing.
      if (widths(i) > 0.0f) half = std::max(half, 0.5 * widths(i));
    }
  }
  // The first centre at or above a (n + 1 if none).
  int lower(double a) const {
    // Needs an ascending axis. The 1 added turns the offset into a cell number: for centres 5, 15
    // and 25, a = 15 gives 2, a = 15.1 gives 3 and a = 30 gives 4.
    const float* b = c->data();
    const float* e = b + n;
    return static_cast<int>(std::lower_bound(b, e, a, [](float ci, double av) { return ci < av; }) - b) + 1;
  }
};

// The row of one point (u, v) by bisection on ascending axes: the same row as cart_row_scan.
void cart_row_sorted(const WAVE_GRID& wg, const WaveAxis& ax, const WaveAxis& ay, float u, float v, float dmax,
                     INTPCOEF& c, int p) {
  // The steps and the order of preference must stay in step with cart_row_scan, otherwise the same
  // point could get different weights depending on the kind of axis.
  const int ni = wg.ni, nj = wg.nj;
  const RowSetter set{c, p};
  {  // a. exact: within 0.001 m, so within 0.002 m along each axis
    // The window is twice the acceptance distance, which leaves room for rounding. The distance
    // test inside still decides.
    const double w = 0.002;
    const int j0 = ay.lower(v - w);
    for (int i = ax.lower(u - w); i <= ni && wg.xi(i) <= u + w; ++i) {
      for (int j = j0; j <= nj && wg.yj(j) <= v + w; ++j) {
        if (dist(u, v, wg.xi(i), wg.yj(j), 1.0e-15f) < 0.001f) return set(i, j, 1, 0, 0, 0);
      }
    }
  }
  if (!(nj < 2 || ni == 1)) {  // b. bilinear between centres: the interval at the point's place
    auto first_interval = [](const Array1<float>& x, int n, int lb, float a) {
      // Only the intervals on either side of lb can hold the point, and the lower is tried first,
      // as in the scan. With centres 5, 15 and 25, a point at 15 gives lb = 2 and interval 1.
      // Beyond either end the result is 0.
      for (int i = std::max(lb - 1, 1); i <= std::min(lb, n - 1); ++i)
        if (x(i) <= a && a <= x(i + 1)) return i;
      return 0;
    };
    const int i = first_interval(wg.xi, ni, ax.lower(u), u);
    const int j = i > 0 ? first_interval(wg.yj, nj, ay.lower(v), v) : 0;
    // The tests along the two axes are independent, so the first i and the first j found
    // separately are the pair the nested scan would reach.
    if (i > 0 && j > 0) {
      const float s = std::clamp((u - wg.xi(i)) / (wg.xi(i + 1) - wg.xi(i)), 0.0f, 1.0f);
      const float t = std::clamp((v - wg.yj(j)) / (wg.yj(j + 1) - wg.yj(j)), 0.0f, 1.0f);
      return set(i, j, (1 - s) * (1 - t), s * (1 - t), s * t, (1 - s) * t);
    }
  }
  {  // c. inside a wave cell (outer half cells): the first cell along each axis that holds it
    auto first_cell = [](const WaveAxis& a, const Array1<float>& w, float q) {
      // The window uses the largest half width, because the cell holding the point may be wider
      // than its neighbours. The width test then picks the first real match.
      const double r = a.half * (1.0 + 1.0e-3) + pad(q);
      for (int i = a.lower(q - r); i <= a.n && (*a.c)(i) <= q + r; ++i)
        if (2.0f * std::fabs(q - (*a.c)(i)) <= w(i)) return i;
      return 0;
    };
    const int i = first_cell(ax, wg.dxi, u);
    const int j = i > 0 ? first_cell(ay, wg.dyj, v) : 0;
    if (i > 0 && j > 0) return set(i, j, 1, 0, 0, 0);
  }
  ring_row(wg, u, v, dmax, c, p);
}

template <class ToWave>
void cart_rows(const WAVE_GRID& wg, int npts, int every, float dmax, INTPCOEF& coef, ToWave to_wave) {
  // The table is sized before the early return, so an empty request still leaves a valid empty
  // table. Index rows start at 1 because no code is stored.
  intp::clear_tables(coef, 1, 2, 4, npts);
  if (npts <= 0) return;
  const Frame wave(wg.x0, wg.y0, wg.az);
  // The axes are examined once for the whole table; bisection is used only if both are ascending.
  const WaveAxis ax(wg.xi, wg.dxi, wg.ni), ay(wg.yj, wg.dyj, wg.nj);
  const bool sorted = ax.ascending && ay.ascending;
  for (int p = 1; p <= npts; ++p) {
    if (p % every == 0) intp::percent_line(100.0 * p / npts);
    float gx, gy, u, v;
    to_wave(p, gx, gy);
    wave.to_local(gx, gy, u, v);
    if (sorted) cart_row_sorted(wg, ax, ay, u, v, dmax, coef, p);
    else cart_row_scan(wg, u, v, dmax, coef, p);
  }
  intp::percent_line(100.0);
}

}  // namespace

// Column p belongs to flow cell p, for cells 1 to npts. Centres are turned from the flow frame to
// global, and cart_rows then turns them into the wave frame.
void INTERP_COEF_CART2TEL(const WAVE_GRID& wg, int npts, float xorigin, float yorigin,
                          float gridangle, const Array1<float>& x, const Array1<float>& y,
                          float dmax, INTPCOEF& coef) {
  const Frame flow(xorigin, yorigin, gridangle);
  cart_rows(wg, npts, 10000, dmax, coef, [&](int p, float& gx, float& gy) { flow.to_global(x(p), y(p), gx, gy); });
}

// The points are already global, so they pass through unchanged.
void INTERP_COEF_CART2PTS(const WAVE_GRID& wg, int npts, const Array1<float>& xp,
                          const Array1<float>& yp, float dmax, INTPCOEF& coef) {
  cart_rows(wg, npts, 2000, dmax, coef, [&](int p, float& gx, float& gy) {
    gx = xp(p);
    gy = yp(p);
  });
}

namespace {

template <int NC, class C>
void cart2tel_apply(int ni, int nj, const Array2<float>* const* src, const Array2<int>& wwet,
                    const C& c, int npts, Array1<float>* const* dst, float fill, int xtrapmode) {
#pragma omp parallel for schedule(static)
  for (int p = 1; p <= npts; ++p) {
    // Both indices positive mean a stencil, both negative a fallback on the outer ring. Anything
    // else leaves the destination untouched.
    const int i = c.intpidx(1, p), j = c.intpidx(2, p);
    if (i >= 1 && j >= 1) {
      // An exact or in-cell match can lie in the last row or column, where i + 1 would leave the
      // grid. The capped corners then carry weight 0 and do not change the mean.
      const int i1 = std::min(i + 1, ni), j1 = std::min(j + 1, nj);
      const int ci[4] = {i, i1, i1, i}, cj[4] = {j, j, j1, j1};
      float sw = 0.0f, sv[NC] = {};
      for (int m = 0; m < 4; ++m) {
        // Dry corners are dropped and the rest rescaled. If the whole weight sits on a dry cell,
        // as in an exact match, the sum is 0 and the fill value results.
        if (wwet(ci[m], cj[m]) != 1) continue;
        const float w = c.intpwgt(m + 1, p);
        sw += w;
        for (int n = 0; n < NC; ++n) sv[n] += w * (*src[n])(ci[m], cj[m]);
      }
      for (int n = 0; n < NC; ++n) (*dst[n])(p) = sw > 1.0e-6f ? sv[n] / sw : fill;
    } else if (i <= -1 && j <= -1 && xtrapmode >= 1) {
      // The minus signs restore the ring cell. Its value is read even when the cell is dry, but
      // apply_fallback then ignores it.
      const bool ok = wwet(-i, -j) == 1;
      for (int n = 0; n < NC; ++n) {
        intp::apply_fallback((*dst[n])(p), (*src[n])(-i, -j), ok, c.intpwgt(1, p), fill, xtrapmode);
      }
    }
  }
}

}  // namespace

// Results depend on what phi held where a fallback blends with it or extrapolation is off, so phi
// must be set beforehand.
void INTERP_SCAL_CART2TEL(int ni, int nj, const Array2<float>& wave, const Array2<int>& wwet,
                          const INTPCOEF& coef, int npts, Array1<float>& phi, float fill, int xtrapmode) {
  INTERP_SCAL_CART2TEL(ni, nj, wave, wwet, coef.intpidx, coef.intpwgt, npts, phi, fill, xtrapmode);
}

void INTERP_SCAL_CART2TEL(int ni, int nj, const Array2<float>& wave, const Array2<int>& wwet,
                          const Array2<int>& intpidx, const Array2<float>& intpwgt, int npts,
                          Array1<float>& phi, float fill, int xtrapmode) {
  const Array2<float>* src[1] = {&wave};
  Array1<float>* dst[1] = {&phi};
  cart2tel_apply<1>(ni, nj, src, wwet, CoefRef{intpidx, intpwgt}, npts, dst, fill, xtrapmode);
}

void INTERP_VEC_CART2TEL(int ni, int nj, const Array2<float>& wx, const Array2<float>& wy,
                         const Array2<int>& wwet, const INTPCOEF& coef, int npts,
                         Array1<float>& vx, Array1<float>& vy, float fill, int xtrapmode) {
  INTERP_VEC_CART2TEL(ni, nj, wx, wy, wwet, coef.intpidx, coef.intpwgt, npts, vx, vy, fill, xtrapmode);
}

// As in the other direction, the components are averaged one by one and stay in the axes of the
// wave-grid arrays.
void INTERP_VEC_CART2TEL(int ni, int nj, const Array2<float>& wx, const Array2<float>& wy,
                         const Array2<int>& wwet, const Array2<int>& intpidx,
                         const Array2<float>& intpwgt, int npts, Array1<float>& vx,
                         Array1<float>& vy, float fill, int xtrapmode) {
  const Array2<float>* src[2] = {&wx, &wy};
  Array1<float>* dst[2] = {&vx, &vy};
  cart2tel_apply<2>(ni, nj, src, wwet, CoefRef{intpidx, intpwgt}, npts, dst, fill, xtrapmode);
}

void INTERP_COEF_GRID2CART(const GEO_DEF& g, const WAVE_GRID& wg, float dmax,
                           const std::vector<int>& bndcells, INTPCOEF& coef) {
  // Simple cells take precedence if both counts are positive. With neither, the table is left as
  // it was.
  if (g.ncellsimple > 0)
    INTERP_COEF_TEL2CART(g.ncells, g.ncellsD, g.nfacemax, g.xorigin, g.yorigin, g.gridangle, g.x, g.y,
                         g.dx, g.dy, g.cell2cell, g.idirface, g.ncface, wg, dmax, bndcells, coef);
  else if (g.ncellpoly > 0)
    INTERP_COEF_POLY2CART(g.ncells, g.ncellsD, g.nfacemax, g.x, g.y, g.ncface, g.cell2cell, g.nnodes,
                          g.nncellmax, g.nncell, g.node2cell, wg, dmax, coef);
}

// Must agree with the number of weight rows the builder chosen above gives its table.
long INTERP_GRID2CART_WIDTH(const GEO_DEF& g) { return g.ncellsimple > 0 ? 4 : std::max(g.nncellmax, 1); }

// The count is ncellsD, so dummy cells get a column too. Polygonal centres are passed as plain
// points, because they are already in global coordinates.
void INTERP_COEF_CART2GRID(const WAVE_GRID& wg, const GEO_DEF& g, float dmax, INTPCOEF& coef) {
  if (g.ncellsimple > 0)
    INTERP_COEF_CART2TEL(wg, g.ncellsD, g.xorigin, g.yorigin, g.gridangle, g.x, g.y, dmax, coef);
  else if (g.ncellpoly > 0)
    INTERP_COEF_CART2PTS(wg, g.ncellsD, g.x, g.y, dmax, coef);
}

}  // namespace tqr
