// Weights from a curvilinear (meteorological) grid of nodes to points and flow cells, and their
// appliers.
#include <algorithm>
#include <cmath>
#include <string>

#include "geospatial/geo.h"
#include "geospatial/plane_geometry.h"
#include "interpolation/intp_private.h"
#include "interpolation/intp_weights.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

namespace {

// How a message names point p of a list: by its cell's file id when the points are the grid's
// cells, by its number in the list otherwise.
long point_label(int p) { return p <= g_geo.ncells ? CELL_ID(g_geo, p) : p; }

// Triangle area, formed after shifting the corners by their minima (projected coordinates of
// millions of metres keep their precision).
float tri_area(float x1, float y1, float x2, float y2, float x3, float y3) {
  const float xt[3] = {x1, x2, x3}, yt[3] = {y1, y2, y3};
  return TRIANGLE_AREA(xt, yt);
}

// The curvilinear grid and its cell areas (the two triangles (P00, P10, P11), (P00, P11, P01)).
struct Curv {
  // Node counts; there is one cell fewer in each direction. The coordinate arrays are held by
  // reference and must outlive this object.
  int nwx, nwy;
  const Array2<float>& xw;
  const Array2<float>& yw;
  Array2<float> area;
  Curv(int nx, int ny, const Array2<float>& x, const Array2<float>& y) : nwx(nx), nwy(ny), xw(x), yw(y) {
    // Fewer than two nodes in a direction make no cell: area stays empty, and the callers' loops
    // up to nwx - 1 and nwy - 1 never read it.
    if (nwx < 2 || nwy < 2) return;
    area.resize(nwx - 1, nwy - 1);
    for (int j = 1; j <= nwy - 1; ++j) {
      for (int i = 1; i <= nwx - 1; ++i) {
        area(i, j) = tri_area(x(i, j), y(i, j), x(i + 1, j), y(i + 1, j), x(i + 1, j + 1), y(i + 1, j + 1)) +
                     tri_area(x(i, j), y(i, j), x(i + 1, j + 1), y(i + 1, j + 1), x(i, j + 1), y(i, j + 1));
      }
    }
  }
  // Sum of the point's four sub-triangle areas in cell (i, j), As + Aw + Ae + An; with `st`, the
  // weights s = Aw / (Aw + Ae) and t = As / (As + An).
  float split(int i, int j, float px, float py, float* st = nullptr) const {
    // The containment tests of the callers rest on areas without sign: the four triangles then add
    // up to the cell area for a point inside a convex cell, and to more for a point outside.
    const float x00 = xw(i, j), y00 = yw(i, j), x10 = xw(i + 1, j), y10 = yw(i + 1, j);
    const float x11 = xw(i + 1, j + 1), y11 = yw(i + 1, j + 1), x01 = xw(i, j + 1), y01 = yw(i, j + 1);
    const float as = tri_area(x00, y00, x10, y10, px, py);
    const float aw = tri_area(x00, y00, px, py, x01, y01);
    const float ae = tri_area(x10, y10, x11, y11, px, py);
    const float an = tri_area(x01, y01, x11, y11, px, py);
    if (st) {
      // For a unit square and the point (0.25, 0.5), Aw = 0.125 and Ae = 0.375 give s = 0.25,
      // while As = An = 0.25 give t = 0.5.
      st[0] = aw / (aw + ae);
      st[1] = as / (as + an);
    }
    return as + aw + ae + an;
  }
};

// The weights belong to nodes (i, j), (i+1, j), (i, j+1), (i+1, j+1), the order curv_apply reads
// them in, and sum to 1. With s = 0.25 and t = 0.5 they are 0.375, 0.125, 0.375, 0.125. With s = t
// = 0 the whole weight falls on node (i, j), which is how a nearest node is stored.
void set_row(INTPCOEF& c, int p, int i, int j, float s, float t) {
  c.intpidx(1, p) = i;
  c.intpidx(2, p) = j;
  c.intpwgt(1, p) = (1 - s) * (1 - t);
  c.intpwgt(2, p) = s * (1 - t);
  c.intpwgt(3, p) = (1 - s) * t;
  c.intpwgt(4, p) = s * t;
}

// Tables of npts grid-corner rows; rows already of that shape are kept.
void ensure_tables(INTPCOEF& c, int npts) {
  const int n = std::max(npts, 0);
  // Keeping rows matters to INTERP_COEF_CURV2TEL, which writes nothing for a point it cannot
  // place: that point goes on with the row it had before.
  if (c.intpidx.extent(1) != 2 || c.intpidx.extent(2) != n || c.intpidx.lbound(1) != 1 ||
      c.intpwgt.extent(1) != 4 || c.intpwgt.extent(2) != n) {
    intp::clear_tables(c, 1, 2, 4, n);
  }
}

}  // namespace

// Scans the whole grid for each point and takes the first cell that holds it, i in the outer loop.
// For points in no cell, `outside` picks the treatment: when given they are counted and marked,
// when null they take the nearest node.
void INTERP_COEF_CURV2PTS(int nwx, int nwy, const Array2<float>& xw, const Array2<float>& yw,
                          int npts, const Array1<float>& xp, const Array1<float>& yp, INTPCOEF& coef,
                          int* outside, int nwarn) {
  ensure_tables(coef, npts);
  const Curv g(nwx, nwy, xw, yw);
  if (outside) *outside = 0;
  for (int p = 1; p <= npts; ++p) {
    const float px = xp(p), py = yp(p);
    bool found = false;
    for (int i = 1; i <= nwx - 1 && !found; ++i) {
      for (int j = 1; j <= nwy - 1 && !found; ++j) {
        // The 0.1 % margin lets points on an edge pass despite rounding; of two cells sharing that
        // edge, the one scanned first wins.
        if (g.split(i, j, px, py) < 1.001f * g.area(i, j)) {
          float st[2];
          g.split(i, j, px, py, st);
          set_row(coef, p, i, j, st[0], st[1]);
          found = true;
        }
      }
    }
    if (found) continue;
    if (outside) {
      // Index 0 marks the point as having no cell, and curv_apply then writes the fill value
      // without looking at the weights.
      set_row(coef, p, 0, 0, 0.0f, 0.0f);
      ++*outside;
      continue;
    }
    // The limit applies to the point's number, not to the count of warnings: with nwarn = 10,
    // point 11 is silent even if it is the first one outside. A negative limit reports every such
    // point.
    if (nwarn < 0 || p <= nwarn)
      DIAG_PRINT_WARNING("No wind grid cell found for: ",
                         "  Cell=" + fmt::list_int(point_label(p)) + ", x=" + fmt::list_real(px) + "m, y=" + fmt::list_real(py) + "m",
                         "  Using nearest neighbor");
    float dmin = 1.0e20f;
    // Candidates are the first corners of cells, so that nodes i + 1 and j + 1, which curv_apply
    // also reads, stay inside the grid.
    for (int i = 1; i <= nwx - 1; ++i) {
      for (int j = 1; j <= nwy - 1; ++j) {
        const float d = intp::dist(xw(i, j), yw(i, j), px, py, 1.0e-20f);
        // The row is rewritten at each improvement; the strict comparison keeps the first of
        // equally near nodes.
        if (d < dmin) {
          dmin = d;
          set_row(coef, p, i, j, 0.0f, 0.0f);
        }
      }
    }
  }
}

// Turns each cell centre into global coordinates and searches a window of grid cells that is
// carried over from point to point. Consecutive flow cells are often close together, so the window
// around the last hit usually holds the next one and the full scan is rare.
void INTERP_COEF_CURV2TEL(int nwx, int nwy, const Array2<float>& xw, const Array2<float>& yw,
                          float xorigin, float yorigin, float gridangle, const Array1<float>& x,
                          const Array1<float>& y, int npts, const Array1<int>& cells, INTPCOEF& coef) {
  ensure_tables(coef, npts);
  const Curv g(nwx, nwy, xw, yw);
  const intp::Frame flow(xorigin, yorigin, gridangle);
  const int imax = nwx - 1, jmax = nwy - 1;
  // The first point searches the whole grid, as there is no earlier hit to start from.
  int i1 = 1, i2 = imax, j1 = 1, j2 = jmax;
  for (int p = 1; p <= npts; ++p) {
    float gx, gy;
    flow.to_global(x(cells(p)), y(cells(p)), gx, gy);
    bool found = false;
    while (true) {
      for (int i = i1; i <= i2 && !found; ++i) {
        for (int j = j1; j <= j2 && !found; ++j) {
          const float a = g.area(i, j);
          if (std::fabs(g.split(i, j, gx, gy) - a) < 0.001f * a) {
            float st[2];
            g.split(i, j, gx, gy, st);
            set_row(coef, p, i, j, st[0], st[1]);
            // The next point starts from the hit and its direct neighbours: a hit at (10, 7)
            // leaves i = 9..11 and j = 6..8, cut at the grid's edge.
            i1 = std::max(i - 1, 1);
            i2 = std::min(i + 1, imax);
            j1 = std::max(j - 1, 1);
            j2 = std::min(j + 1, jmax);
            found = true;
          }
        }
      }
      if (found) break;
      // The window already spans the grid, so the point lies in no cell. Its row is left as it
      // was, and the next point starts with the full window.
      if (i1 <= 1 && i2 >= imax && j1 <= 1 && j2 >= jmax) {
        DIAG_PRINT_MESSAGE("  No wind grid cell found for TQR cell i,x,y = " + fmt::list_int(point_label(p)) +
                           fmt::list_real(gx) + fmt::list_real(gy));
        break;
      }
      // Widens the window by one cell on each side and scans it again, inner cells included. It
      // grows until it meets the test above, which is what ends the loop.
      i1 = std::max(i1 - 1, 1);
      i2 = std::min(i2 + 1, imax);
      j1 = std::max(j1 - 1, 1);
      j2 = std::min(j2 + 1, jmax);
      DIAG_PRINT_MESSAGE("  Expanding search: " + fmt::list_int(i1) + fmt::list_int(i2) + fmt::list_int(j1) +
                         fmt::list_int(j2));
    }
  }
}

namespace {

// Applies the rows to NC fields at once. A node counts only if all its components are valid, so
// both parts of a vector are averaged over the same nodes.
template <int NC>
void curv_apply(int npts, const INTPCOEF& c, float missing, float lower, float upper, float fill,
                const Array2<float>* const* src, Array1<float>* const* dst) {
  // The bounds themselves are excluded, and a NaN fails the comparisons, so it counts as invalid.
  auto valid = [&](float v) { return std::fabs(v - missing) > 0.001f && lower < v && v < upper; };
#pragma omp parallel for schedule(static)
  // Each pass writes only element p of the outputs, so the threads need no locking.
  for (int p = 1; p <= npts; ++p) {
    const int i = c.intpidx(1, p), j = c.intpidx(2, p);
    if (i == 0 || j == 0) {
      for (int n = 0; n < NC; ++n) (*dst[n])(p) = fill;
      continue;
    }
    // Must keep the node order in which set_row stores the weights.
    const int ci[4] = {i, i + 1, i, i + 1}, cj[4] = {j, j, j + 1, j + 1};
    // Weighted mean of the departures from the first valid node: a uniform field (such as a
    // pressure of 1e5 Pa) comes through exactly, with no rounding of its large common part.
    float sw = 0.0f, sv[NC] = {}, base[NC] = {};
    bool first = true;
    for (int m = 0; m < 4; ++m) {
      bool ok = true;
      for (int n = 0; n < NC; ++n) ok = ok && valid((*src[n])(ci[m], cj[m]));
      if (!ok) continue;
      if (first) {
        for (int n = 0; n < NC; ++n) base[n] = (*src[n])(ci[m], cj[m]);
        first = false;
      }
      const float w = c.intpwgt(m + 1, p);
      sw += w;
      for (int n = 0; n < NC; ++n) sv[n] += w * ((*src[n])(ci[m], cj[m]) - base[n]);
    }
    // Dividing by sw spreads the weight of invalid nodes over the rest. With weights 0.375, 0.125,
    // 0.375, 0.125, values 10, invalid, 12, 14 give sw = 0.875 and sv = 1.25, so 10 + 1.43 =
    // 11.43. The fill value also appears when the valid nodes carry almost no weight, as for a
    // point sitting on an invalid node.
    for (int n = 0; n < NC; ++n) (*dst[n])(p) = sw > 1.0e-6f ? base[n] + sv[n] / sw : fill;
  }
}

}  // namespace

// The grid size is not needed here: the rows carry the node indices.
void INTERP_SCAL_CURV2TEL(int /*nwx*/, int /*nwy*/, int npts, const INTPCOEF& coef, float missing,
                          float lower, float upper, float fill, const Array2<float>& field,
                          Array1<float>& out) {
  const Array2<float>* src[1] = {&field};
  Array1<float>* dst[1] = {&out};
  curv_apply<1>(npts, coef, missing, lower, upper, fill, src, dst);
}

void INTERP_VEC_CURV2TEL(int /*nwx*/, int /*nwy*/, int npts, const INTPCOEF& coef, float missing,
                         float lower, float upper, float fill, const Array2<float>& fx,
                         Array1<float>& outx, const Array2<float>& fy, Array1<float>& outy) {
  const Array2<float>* src[2] = {&fx, &fy};
  Array1<float>* dst[2] = {&outx, &outy};
  curv_apply<2>(npts, coef, missing, lower, upper, fill, src, dst);
}

void INTERP_CURV2PTS(int nwx, int nwy, int npts, const INTPCOEF& coef, float missing, float lower,
                     float upper, float fill, const Array2<float>& fx, Array1<float>& outx,
                     const Array2<float>* fy, Array1<float>* outy) {
  // The vector form needs both the second field and its output; with just one of them, only fx is
  // interpolated.
  if (fy && outy) {
    INTERP_VEC_CURV2TEL(nwx, nwy, npts, coef, missing, lower, upper, fill, fx, outx, *fy, *outy);
  } else {
    INTERP_SCAL_CURV2TEL(nwx, nwy, npts, coef, missing, lower, upper, fill, fx, outx);
  }
}

}  // namespace tqr
