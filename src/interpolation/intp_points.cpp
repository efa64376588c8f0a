// Weights from a flow grid or a triangle mesh to point lists and to the cells of another grid.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geospatial/geo.h"
#include "geospatial/plane_geometry.h"
#include "interpolation/intp_private.h"
#include "interpolation/intp_weights.h"

namespace tqr {

using intp::dist;
using intp::Frame;

// Builds weight tables that carry values from a flow grid or a triangle mesh to points or to
// chosen cells of another grid. The public builders differ mainly in how they place destinations:
// each passes a callable giving the global position of destination p to a row builder shared by
// its kind of source. The row builder clears the table, then fills one column per destination with
// the first search that succeeds, or else with the nearest source and a taper weight. The grid
// reference returned here points into the global grid record, so it copies no arrays and follows
// later changes to them.
FLOW_GRID_REF flow_grid_of_run() {
  const GEO_DEF& g = g_geo;
  FLOW_GRID_REF r;
  r.ncells = g.ncells;
  r.ncellsD = g.ncellsD;
  r.nfacemax = g.nfacemax;
  r.xorigin = g.xorigin;
  r.yorigin = g.yorigin;
  r.gridangle = g.gridangle;
  r.x = &g.x;
  r.y = &g.y;
  r.dx = &g.dx;
  r.dy = &g.dy;
  r.cell2cell = &g.cell2cell;
  r.idirface = &g.idirface;
  r.ncface = &g.ncface;
  return r;
}

namespace {

// Rows of a flow-grid source for destinations given by `point` (p -> global gx, gy). With
// `all_containing`, a containing cell whose neighbour pairs give no triangle passes the search to
// the next containing cell; otherwise only the first containing cell is tried.
template <class Point>
void tel_rows(const FLOW_GRID_REF& g, int npts, float dmax, bool all_containing, INTPCOEF& c, Point point) {
  // Row 0 holds the code and rows 1 to 4 the sources. Slots a shorter stencil leaves unwritten
  // stay 0, which the appliers read as no source.
  intp::clear_tables(c, 0, 4, 4, npts);
  const Array1<float>& x = *g.x;
  const Array1<float>& y = *g.y;
  const Array1<float>& dx = *g.dx;
  const Array1<float>& dy = *g.dy;
  const Array2<int>& c2c = *g.cell2cell;
  const Array1<int>& ncface = *g.ncface;
  const int nc = g.ncells;
  auto active = [nc](int k) { return k >= 1 && k <= nc; };
  if (nc <= 0) {
    // With no active cells each column still gets a defined fallback: source 0 and the taper for a
    // distance of 1e20.
    for (int p = 1; p <= npts; ++p) intp::set_single(c, p, 0, 0, XTRAPFUNC(1.0e20f, dmax));
    return;
  }
  Array1<int> quad;
  intp::find_quad_corners(nc, ncface, c2c, *g.idirface, quad);
  const Frame src(g.xorigin, g.yorigin, g.gridangle);

  for (int p = 1; p <= npts; ++p) {
    float gx, gy, xl, yl;
    point(p, gx, gy);
    src.to_local(gx, gy, xl, yl);
    bool done = false;
    for (int k = 1; k <= nc && !done; ++k) {  // a. coincident
      if (dist(x(k), y(k), xl, yl, 1.0e-15f) < 0.001f) {
        intp::set_single(c, p, 1, k, 1.0f);
        done = true;
      }
    }
    for (int k = 1; k <= nc && !done; ++k) {  // b. regular quad, weights not clamped
      if (!quad(k)) continue;
      // A set quad flag guarantees that ke is not 0, so reading its north neighbour is valid. The
      // flag does not exclude cells numbered above nc, hence the three checks that follow.
      const int ke = c2c(2, k), kn = c2c(1, k), kne = c2c(1, ke);
      if (!active(ke) || !active(kn) || !active(kne)) continue;
      if (x(k) <= xl + 1.0e-15f && y(k) <= yl + 1.0e-15f && xl - 1.0e-15f <= x(ke) && yl - 1.0e-15f <= y(kn)) {
        const float s = (xl - x(k)) / (x(ke) - x(k)), t = (yl - y(k)) / (y(kn) - y(k));
        const int ids[4] = {k, ke, kne, kn};
        intp::set_quad(c, p, ids, s, t);
        done = true;
      }
    }
    for (int k = 1; k <= nc && !done; ++k) {  // c. triangle of centres in a containing cell
      // A cell of width 10 reaches 5.000005 to either side of its centre, so a point on a shared
      // edge belongs to both cells.
      if (!(2.0f * std::fabs(x(k) - xl) <= dx(k) + 1.0e-5f && 2.0f * std::fabs(y(k) - yl) <= dy(k) + 1.0e-5f)) continue;
      done = intp::cell_triangle(k, xl, yl, nc, x, y, c2c, ncface, c, p);
      // Matters only when the triangle search failed, since a success already ends the loop
      // through done.
      if (!all_containing) break;
    }
    if (done) continue;
    float dmin;  // d. nearest active cell
    // The range stops at nc, so cells with higher numbers are not used as a fallback.
    const int kmin = intp::nearest_point(1, nc, x, y, xl, yl, dmin);
    intp::set_single(c, p, 0, kmin, XTRAPFUNC(dmin, dmax));
  }
}

// Rows of a triangle-mesh source (width `nw`, 3 or 4) for destinations given by `point`.
template <class Point>
void tri_rows(int nelem, int nnodes, const Array1<float>& xn, const Array1<float>& yn,
              const Array2<int>& elem, int npts, float dmax, int nw, const std::vector<float>* areas,
              INTPCOEF& c, Point point) {
  intp::clear_tables(c, 0, nw, nw, npts);
  for (int p = 1; p <= npts; ++p) {
    float gx, gy;
    point(p, gx, gy);
    bool done = false;
    for (int e = 1; e <= nelem && !done; ++e) {
      const int n1 = elem(1, e), n2 = elem(2, e), n3 = elem(3, e);
      const float xt[3] = {xn(n1), xn(n2), xn(n3)}, yt[3] = {yn(n1), yn(n2), yn(n3)};
      // Elements count from 1 and the area vector from 0. Of several elements holding the point,
      // the first in the numbering wins.
      const bool in = areas ? INTRIANGLE(gx, gy, xt, yt, (*areas)[static_cast<size_t>(e - 1)])
                            : INTRIANGLE(gx, gy, xt, yt);
      if (!in) continue;
      const int ids[3] = {n1, n2, n3};
      intp::set_triangle(c, p, ids, gx, gy, xt, yt);
      done = true;
    }
    if (done) continue;
    float dmin;
    const int nmin = intp::nearest_point(1, nnodes, xn, yn, gx, gy, dmin);
    intp::set_single(c, p, 0, nmin, XTRAPFUNC(dmin, dmax));
  }
}

}  // namespace

// Points are in global coordinates, and a first containing cell without a triangle leads straight
// to the nearest cell.
void INTERP_COEF_TEL2PTS(const FLOW_GRID_REF& src, int npts, const Array1<float>& xp,
                         const Array1<float>& yp, float dmax, INTPCOEF& coef) {
  tel_rows(src, npts, dmax, false, coef, [&](int p, float& gx, float& gy) {
    gx = xp(p);
    gy = yp(p);
  });
}

// Column p belongs to cell cells(p), not to cell p, so the table must be applied with the same
// list. Positions go from the destination frame to global and then into the source frame.
void INTERP_COEF_TEL2TEL(const FLOW_GRID_REF& src, float x0, float y0, float angle,
                         const Array1<float>& x2, const Array1<float>& y2, float dmax, int npts,
                         const Array1<int>& cells, INTPCOEF& coef) {
  const Frame dst(x0, y0, angle);
  tel_rows(src, npts, dmax, true, coef, [&](int p, float& gx, float& gy) {
    dst.to_global(x2(cells(p)), y2(cells(p)), gx, gy);
  });
}

// No frame is applied, so nodes and points must share one coordinate system.
void INTERP_COEF_TRI2PTS(int nelem, int nnodes, const Array1<float>& xn, const Array1<float>& yn,
                         const Array2<int>& elem, int npts, const Array1<float>& xp,
                         const Array1<float>& yp, float dmax, INTPCOEF& coef) {
  tri_rows(nelem, nnodes, xn, yn, elem, npts, dmax, 3, nullptr, coef, [&](int p, float& gx, float& gy) {
    gx = xp(p);
    gy = yp(p);
  });
}

void INTERP_COEF_TRI2TEL(int nelem, int nnodes, const Array1<float>& xn, const Array1<float>& yn,
                         const Array2<int>& elem, float x0, float y0, float angle,
                         const Array1<float>& x2, const Array1<float>& y2, float dmax, int npts,
                         const Array1<int>& cells, INTPCOEF& coef) {
  // The areas depend only on the mesh, so they are computed once here instead of at each point
  // tested. The max keeps a negative count from becoming a huge unsigned size.
  std::vector<float> areas(static_cast<size_t>(std::max(nelem, 0)));
  for (int e = 1; e <= nelem; ++e) {
    const float xt[3] = {xn(elem(1, e)), xn(elem(2, e)), xn(elem(3, e))};
    const float yt[3] = {yn(elem(1, e)), yn(elem(2, e)), yn(elem(3, e))};
    areas[static_cast<size_t>(e - 1)] = TRIANGLE_AREA(xt, yt);
  }
  const Frame dst(x0, y0, angle);
  // Width 4 gives the table a fourth slot, which stays 0 because a triangle fills three.
  tri_rows(nelem, nnodes, xn, yn, elem, npts, dmax, 4, &areas, coef, [&](int p, float& gx, float& gy) {
    dst.to_global(x2(cells(p)), y2(cells(p)), gx, gy);
  });
}

}  // namespace tqr
