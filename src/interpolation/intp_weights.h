// Interpolation weights between grids that share no points: a builder (INTERP_COEF_<from>2<to>)
// writes, once, for every destination which sources contribute and with which weights; an
// applier (INTERP_SCAL_/INTERP_VEC_<from>2<to>) forms the weighted means each time a field moves.
//
// The weights of one transfer are an INTPCOEF record with one column per destination (columns
// in destination order; for a destination grid of ni x nj cells, i fastest). Two forms:
//
//   source list   intpidx(0, p) = code c, intpidx(1..m, p) = source ids (cells or mesh nodes),
//                 intpwgt(1..m, p) = their weights; 0 beyond the stencil.
//                 c >= 1   stencil of the first c sources, weights summing to 1
//                 c = 0    fallback: the nearest source with the taper weight T(d, D)
//                 c = -1   fallback towards the outside of the flow grid: the nearest dummy cell
//                          with the taper weight (flow-to-wave tables; the appliers skip it)
//   grid corner   intpidx(1..2, p) = (i, j) of a source cell, intpwgt(1..4, p) corner weights.
//                 i, j >= 1 stencil; i, j <= -1 fallback to the single source (-i, -j) with
//                 weight 1 = T(d, D); i = 0 or j = 0 no source.
//                 Corner order: wave grid (i,j), (i+1,j), (i+1,j+1), (i,j+1);
//                               curvilinear grid (i,j), (i+1,j), (i,j+1), (i+1,j+1).
//
// Appliers: a stencil gives the weighted mean over its valid sources, renormalised; the fill
// value when the valid weights sum to no more than 1e-6. A fallback row follows xtrapmode:
// <= 0 or >= 4 unchanged, 1 w*phi(s), 2 w*phi(s) + (1 - w)*(value held), 3 phi(s); an invalid
// source gives the fill value. Vectors move component by component and are not rotated.
//
// The builders are exhaustive scans (destinations x sources), taking the first match in
// increasing cell, element or node number; they run on one thread at start-up. The appliers are
// parallel loops over the destinations and allocate nothing.
#pragma once

#include <vector>

#include "utilities/array.h"

namespace tqr {

struct GEO_DEF;

// The weights of one transfer, owned by the caller that owns the transfer.
struct INTPCOEF {
  Array2<int> intpidx;    // source list (0..m, npts); grid corner (1..2, npts)
  Array2<float> intpwgt;  // (1..m, npts) or (1..4, npts)
};

// --- Local weight formulas ------------------------------------------------------------------

// Fallback taper T(d, D) = 0.5 + 0.5 cos(pi min(d, D) / D): 1 at d = 0, 0 from d = D on.
float XTRAPFUNC(float d, float dmax);
// Barycentric weights w[0..2] of (xp, yp) in the triangle (xt, yt), computed in coordinates
// normalised by the triangle's x and y ranges (so far-off coordinates keep their precision).
// Stops with "Problem calculating interpolation coefficients" when they do not sum to 1.
void INTERP_COEF_TRI(float xp, float yp, const float* xt, const float* yt, float* w);
// Inverse-distance weights (power 1, normalised coordinates) of the four corners.
void INTERP_COEF_QUAD(float xp, float yp, const float* xq, const float* yq, float* w);
// Inverse-distance weights of the np vertices; w[np..nmax-1] = 0.
void INTERP_COEF_POLY(float xp, float yp, int nmax, int np, const float* xv, const float* yv, float* w);
// Coefficients of the bilinear map of a quadrilateral (corners counter-clockwise from logical
// (0,0)): x = a1 + a2 l + a3 m + a4 l m, y likewise with b.
void INTERP_QUAD_MAPPING(const float* xq, const float* yq, float* a, float* b);
// Bilinear weights of (xp, yp) in the mapped quadrilateral; all 0 outside it. Parallelograms
// (where the quadratic in m degenerates) use the linear solution.
void INTERP_QUAD_BILINEAR_COEF(const float* a, const float* b, float xp, float yp, float* w);

// --- One-dimensional helpers ----------------------------------------------------------------

// Linear interpolation between (x[0], y[0]) and (x[1], y[1]), held at the end values outside.
float INTERP1DLIN(const float* x, const float* y, float xp);
// Quadratic through three points, held at the end values outside [x[0], x[2]].
float INTERP1DQUAD(const float* x, const float* y, float xp);
// Interval i (1-based, x(i) <= xp <= x(i+1)) of the ascending abscissae x(1..n), searched from
// the start index i, and its weights w1 (at x(i)) and w2 (at x(i+1)).
void INTERP_LINEAR_FIT(int n, const Array1<float>& x, float xp, int& i, float& w1, float& w2);

// --- Flow grid to the Cartesian wave grid ---------------------------------------------------

// A rotated rectangular wave grid: ni x nj cells, origin (x0, y0), azimuth az (degrees from the
// global x axis), centre distances xi(1..ni), yj(1..nj) along its axes, cell widths dxi, dyj.
struct WAVE_GRID {
  int ni = 0, nj = 0;
  float x0 = 0.0f, y0 = 0.0f, az = 0.0f;
  Array1<float> xi, yj, dxi, dyj;
};

// Cartesian or telescoping flow cells to wave cells: source list of width 4 (codes 1, 4, 3, 0, -1).
// `bndcells` lists the cells of the open-boundary strings (a fallback there extrapolates).
void INTERP_COEF_TEL2CART(int ncells, int ncellsD, int nfacemax, float xorigin, float yorigin,
                          float gridangle, const Array1<float>& x, const Array1<float>& y,
                          const Array1<float>& dx, const Array1<float>& dy,
                          const Array2<int>& cell2cell, const Array2<int>& idirface,
                          const Array1<int>& ncface, const WAVE_GRID& wg, float dmax,
                          const std::vector<int>& bndcells, INTPCOEF& coef);
// Polygonal flow cells (global centres) to wave cells: source list of width nncellmax; writes
// the debug file "Poly2cart.xyz" in the card file's folder.
void INTERP_COEF_POLY2CART(int ncells, int ncellsD, int nfacemax, const Array1<float>& x,
                           const Array1<float>& y, const Array1<int>& ncface,
                           const Array2<int>& cell2cell, int nnodes, int nncellmax,
                           const Array1<int>& nncell, const Array2<int>& node2cell,
                           const WAVE_GRID& wg, float dmax, INTPCOEF& coef);
// The flow grid's cells to wave cells by the operator of the grid's kind: over the faces of
// Cartesian or telescoping cells (`bndcells` as above), over the nodes of a mesh. A grid of
// neither kind leaves `coef` as it is.
void INTERP_COEF_GRID2CART(const GEO_DEF& g, const WAVE_GRID& wg, float dmax,
                           const std::vector<int>& bndcells, INTPCOEF& coef);
// Width of the source list INTERP_COEF_GRID2CART builds: four cells per wave point over the faces
// of Cartesian or telescoping cells, up to the most cells around a node (at least 1) on a mesh.
long INTERP_GRID2CART_WIDTH(const GEO_DEF& g);
// Flow field (ncellsD) to the wave grid field (ni, nj), in place; sources count where iwet = 1.
void INTERP_SCAL_TEL2CART(int ncellsD, const Array1<float>& phi, const Array1<int>& iwet, int ni,
                          int nj, const INTPCOEF& coef, Array2<float>& wave, float fill, int xtrapmode);
void INTERP_VEC_TEL2CART(int ncellsD, const Array1<float>& vx, const Array1<float>& vy,
                         const Array1<int>& iwet, int ni, int nj, const INTPCOEF& coef,
                         Array2<float>& wx, Array2<float>& wy, float fill, int xtrapmode);
// The same with the table's two arrays held apart (intpidx, intpwgt as in INTPCOEF).
void INTERP_SCAL_TEL2CART(int ncellsD, const Array1<float>& phi, const Array1<int>& iwet, int ni,
                          int nj, const Array2<int>& intpidx, const Array2<float>& intpwgt,
                          Array2<float>& wave, float fill, int xtrapmode);
void INTERP_VEC_TEL2CART(int ncellsD, const Array1<float>& vx, const Array1<float>& vy,
                         const Array1<int>& iwet, int ni, int nj, const Array2<int>& intpidx,
                         const Array2<float>& intpwgt, Array2<float>& wx, Array2<float>& wy,
                         float fill, int xtrapmode);

// --- Cartesian wave grid to the flow grid ---------------------------------------------------

// Wave grid to the flow cells 1..npts, centres (x, y) in the flow grid's local frame.
void INTERP_COEF_CART2TEL(const WAVE_GRID& wg, int npts, float xorigin, float yorigin,
                          float gridangle, const Array1<float>& x, const Array1<float>& y,
                          float dmax, INTPCOEF& coef);
// Wave grid to points in global coordinates.
void INTERP_COEF_CART2PTS(const WAVE_GRID& wg, int npts, const Array1<float>& xp,
                          const Array1<float>& yp, float dmax, INTPCOEF& coef);
// Wave grid to all the flow grid's cells (1..ncellsD): by their local frame on a Cartesian or
// telescoping grid, by the global centres of a mesh. A grid of neither kind leaves `coef` as it is.
void INTERP_COEF_CART2GRID(const WAVE_GRID& wg, const GEO_DEF& g, float dmax, INTPCOEF& coef);
// Wave field (ni, nj) to the points, in place; wave cells count where wwet = 1.
void INTERP_SCAL_CART2TEL(int ni, int nj, const Array2<float>& wave, const Array2<int>& wwet,
                          const INTPCOEF& coef, int npts, Array1<float>& phi, float fill, int xtrapmode);
void INTERP_VEC_CART2TEL(int ni, int nj, const Array2<float>& wx, const Array2<float>& wy,
                         const Array2<int>& wwet, const INTPCOEF& coef, int npts,
                         Array1<float>& vx, Array1<float>& vy, float fill, int xtrapmode);
// The same with the table's two arrays held apart.
void INTERP_SCAL_CART2TEL(int ni, int nj, const Array2<float>& wave, const Array2<int>& wwet,
                          const Array2<int>& intpidx, const Array2<float>& intpwgt, int npts,
                          Array1<float>& phi, float fill, int xtrapmode);
void INTERP_VEC_CART2TEL(int ni, int nj, const Array2<float>& wx, const Array2<float>& wy,
                         const Array2<int>& wwet, const Array2<int>& intpidx,
                         const Array2<float>& intpwgt, int npts, Array1<float>& vx,
                         Array1<float>& vy, float fill, int xtrapmode);

// --- Point lists and flow grids from a flow grid or a triangle mesh -------------------------

// A source flow grid: counts, origin and rotation, centres in its local frame, sizes, faces.
struct FLOW_GRID_REF {
  int ncells = 0, ncellsD = 0, nfacemax = 0;
  float xorigin = 0.0f, yorigin = 0.0f, gridangle = 0.0f;
  const Array1<float>* x = nullptr;
  const Array1<float>* y = nullptr;
  const Array1<float>* dx = nullptr;
  const Array1<float>* dy = nullptr;
  const Array2<int>* cell2cell = nullptr;
  const Array2<int>* idirface = nullptr;
  const Array1<int>* ncface = nullptr;
};
// The run's own grid (g_geo) as a source grid.
FLOW_GRID_REF flow_grid_of_run();

// Flow grid to points in global coordinates: source list of width 4 (codes 1, 4, 3, 0).
void INTERP_COEF_TEL2PTS(const FLOW_GRID_REF& src, int npts, const Array1<float>& xp,
                         const Array1<float>& yp, float dmax, INTPCOEF& coef);
// Flow grid to the listed cells of a second flow grid (origin x0, y0, rotation angle, centres
// x2, y2 in its local frame).
void INTERP_COEF_TEL2TEL(const FLOW_GRID_REF& src, float x0, float y0, float angle,
                         const Array1<float>& x2, const Array1<float>& y2, float dmax, int npts,
                         const Array1<int>& cells, INTPCOEF& coef);
// Triangle mesh (nodes xn, yn; elements elem(1..3, e)) to points: source list of width 3.
void INTERP_COEF_TRI2PTS(int nelem, int nnodes, const Array1<float>& xn, const Array1<float>& yn,
                         const Array2<int>& elem, int npts, const Array1<float>& xp,
                         const Array1<float>& yp, float dmax, INTPCOEF& coef);
// Triangle mesh to the listed cells of a flow grid: source list of width 4 (fourth always 0).
void INTERP_COEF_TRI2TEL(int nelem, int nnodes, const Array1<float>& xn, const Array1<float>& yn,
                         const Array2<int>& elem, float x0, float y0, float angle,
                         const Array1<float>& x2, const Array1<float>& y2, float dmax, int npts,
                         const Array1<int>& cells, INTPCOEF& coef);

// --- Curvilinear meteorological grid --------------------------------------------------------

// Node coordinates xw, yw (nwx, nwy) to points: grid-corner rows with the 2 x 2 corner weights.
// A point in no cell is warned about and takes the nearest node (not on the last row or column).
// With `outside` given, a point in no cell gets no source (row 0: the appliers give their fill
// value) without a warning, and `outside` returns the number of such points. Without it, points
// beyond `nwarn` (when it is not negative) take their nearest node without a warning.
void INTERP_COEF_CURV2PTS(int nwx, int nwy, const Array2<float>& xw, const Array2<float>& yw,
                          int npts, const Array1<float>& xp, const Array1<float>& yp, INTPCOEF& coef,
                          int* outside = nullptr, int nwarn = -1);
// To the listed cells of a flow grid (centres in its local frame), with a growing search window;
// a cell in no grid cell keeps its row.
void INTERP_COEF_CURV2TEL(int nwx, int nwy, const Array2<float>& xw, const Array2<float>& yw,
                          float xorigin, float yorigin, float gridangle, const Array1<float>& x,
                          const Array1<float>& y, int npts, const Array1<int>& cells, INTPCOEF& coef);
// Gridded field to the points (output entries 1..npts). A corner counts when its value differs
// from `missing` by more than 0.001 and lies strictly between `lower` and `upper`.
void INTERP_SCAL_CURV2TEL(int nwx, int nwy, int npts, const INTPCOEF& coef, float missing,
                          float lower, float upper, float fill, const Array2<float>& field,
                          Array1<float>& out);
void INTERP_VEC_CURV2TEL(int nwx, int nwy, int npts, const INTPCOEF& coef, float missing,
                         float lower, float upper, float fill, const Array2<float>& fx,
                         Array1<float>& outx, const Array2<float>& fy, Array1<float>& outy);
// Scalar form, or the vector form when the second component (fy, outy) is given.
void INTERP_CURV2PTS(int nwx, int nwy, int npts, const INTPCOEF& coef, float missing, float lower,
                     float upper, float fill, const Array2<float>& fx, Array1<float>& outx,
                     const Array2<float>* fy = nullptr, Array1<float>* outy = nullptr);

}  // namespace tqr
