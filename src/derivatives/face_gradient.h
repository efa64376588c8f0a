// Faces of polygonal cells: the loop over them, the rule for a face with a dry side, the
// non-orthogonal part of face differences and face values, and the least-squares cell gradients
// it is taken with.
//
// A face whose two cell centres do not lie on its normal line takes each side's value moved
// along the face, from the cell centre to the point of the normal line (rpx, rpy: the face
// centre's tangential offset from the centre's normal line), with the side's cell gradient.
// The flow's owned-face loops run through polygon_owned_faces (over the owned faces of cells 1..n
// of any grid): the face pressures of the pressure gradient, the face eddy viscosity, the
// pressure-correction coefficients and the predicted face fluxes (plain, and skewed on polygonal
// cells), the flux correction of the pressure correction (PVFC), the start fluxes and the closing
// of faces with a dry side after wetting and drying; so do the cell-to-face interpolation (every
// grid, and the joint cells of a telescoping grid through the listed-cell form), the deferred corrections of the convection schemes, and the sediment's bed-slope
// transport and avalanching.
// The face pressures and the interpolation take the bounded face values and the values beside
// dry cells from here, the predicted flux the skewed difference; the flux correction takes the
// compact difference alone and leaves faces with a dry side closed.
#pragma once

#include <algorithm>
#include <cmath>

#include "utilities/array.h"
#include "utilities/array_views.h"

namespace tqr::der {

// What the polygon face loop reads: the owned faces of every cell (nuface, kuface), the cell
// across each face and its slot for the face, the neighbour's linear weight and the wet flags.
// Cells above n are the dummy cells behind boundary faces.
struct PolygonFaces {
  int n = 0;
  const int* __restrict iwet = nullptr;
  const int* __restrict nuface = nullptr;
  Raw2<const int> kuface, c2c, nbr;
  Raw2<const float> fintp;
};

// A face of the loop: slot k of its owner i, slot m of the neighbour j, the neighbour's weight w
// and whether each side is wet.
struct PolygonFace {
  int i, k, j, m;
  float w;
  bool wi, wj;
};

// Calls face(PolygonFace) for every owned face of cells 1..n, as a work-sharing loop of the
// enclosing parallel region (static schedule). Each face has one owner, so a body that writes
// both slots of its face writes nothing another thread writes, and the result does not depend on
// the thread count.
template <class Face>
inline void polygon_owned_faces(const PolygonFaces& v, Face face) {
#pragma omp for schedule(static)
  for (int i = 1; i <= v.n; ++i) {
    const bool wi = v.iwet[i] != 0;
    for (int q = 1, nu = v.nuface[i]; q <= nu; ++q) {
      const int k = v.kuface(q, i), j = v.c2c(k, i);
      face(PolygonFace{i, k, j, v.nbr(k, i), v.fintp(k, i), wi, v.iwet[j] != 0});
    }
  }
}

// The same over the owned faces of the cells listed in `cells` (the joint cells of a telescoping
// grid, say) instead of cells 1..n.
template <class Face>
inline void polygon_owned_faces(const PolygonFaces& v, const Array1<int>& cells, Face face) {
  const int count = static_cast<int>(cells.size());
#pragma omp for schedule(static)
  for (int l = 1; l <= count; ++l) {
    const int i = cells(l);
    const bool wi = v.iwet[i] != 0;
    for (int q = 1, nu = v.nuface[i]; q <= nu; ++q) {
      const int k = v.kuface(q, i), j = v.c2c(k, i);
      face(PolygonFace{i, k, j, v.nbr(k, i), v.fintp(k, i), wi, v.iwet[j] != 0});
    }
  }
}

// The value at the face centre of a side: its cell-centre value p moved by the face centre's
// offset (rx, ry) with its gradient.
inline float face_centre_value(float p, float rx, float ry, float gx, float gy) { return p + rx * gx + ry * gy; }

// The value on a face with a dry side: the wet side's value at the face (ei(), ej(): only the wet
// side's is taken), or between two dry cells the mean of their values pi, pj. A dry cell's value
// is no water's: it is never weighed in while a wet side has one.
template <class Ei, class Ej>
inline float one_sided_value(bool wi, bool wj, Ei ei, Ej ej, float pi, float pj) {
  if (wi) return ei();
  if (wj) return ej();
  return (pi + pj) * 0.5f;
}

// The share of a face's offset that the velocity and gradient corrections move along, from the
// normal distance dn and the distance dc between the two centres (dn / dc is the cosine of the
// angle between the centre line and the face normal). Within 60 degrees of the normal the offset
// is taken whole; beyond, the share falls with the cosine, so that the distance moved never
// exceeds twice the normal distance. On a long sliver face (centre line 86 degrees off the normal)
// the whole offset is sixteen times the normal distance: lagged gradients moved that far feed
// back on themselves from step to step and the flow diverges. The pressure difference and the
// face pressures keep the whole offset: a sloping level at rest must give no flux.
inline constexpr float kSkewWholeCos = 0.5f;
inline float skew_share(float dn, float dc) { return dn >= kSkewWholeCos * dc ? 1.0f : dn / (kSkewWholeCos * dc); }

// The change of a field with cell gradient (gx, gy) from the cell centre to the point of the
// face's normal line named by the offset (ox, oy).
inline float skew_change(float ox, float oy, float gx, float gy) { return ox * gx + oy * gy; }

// The difference pj - pi between the two points of a face's normal line: the compact difference
// plus the change along the face of each side (ci, cj). At a wet/dry front the change is held to
// half the compact difference, so that the face's coefficient keeps its sign (one-sided gradients
// there can turn it and feed a disturbance instead of damping it); elsewhere it is taken whole
// (bounding it there damps waves on obtuse and skewed cells). A level at rest has none either way.
inline float skew_difference(float pi, float pj, float ci, float cj, bool front) {
  const float d = pj - pi, c = cj - ci;
  if (!front) return d + c;
  const float lim = 0.5f * std::fabs(d);
  return d + std::clamp(c, -lim, lim);
}

// The value on a face between two wet cells from the moved values pi + ci and pj + cj weighted by
// w (the neighbour's share), bounded by the two centre values and the two moved values together:
// bounding by the centre values alone would drop the change wherever the field changes along the
// face (the two centres of a face of sheared cells hold the same value).
inline float skew_value_wide(float pi, float pj, float ci, float cj, float w) {
  const float ai = pi + ci, aj = pj + cj;
  const float lo = std::min(std::min(pi, pj), std::min(ai, aj));
  const float hi = std::max(std::max(pi, pj), std::max(ai, aj));
  return std::clamp((1.0f - w) * ai + w * aj, lo, hi);
}

// The value on a face between two cells from the linear value `lin` between the centre values
// and the weighted changes, bounded by the two centre values (no new extreme of a transported
// field).
inline float skew_value_bounded(float lin, float pi, float pj, float ci, float cj, float w) {
  return std::clamp(lin + (1.0f - w) * ci + w * cj, std::min(pi, pj), std::max(pi, pj));
}

// Gradients of a field over the wet cells of a polygonal grid by least squares over the face
// neighbours, weighted by the inverse squared centre distance: exact for a linear field on any
// cell shape and independent of any earlier gradient. A dummy cell (above n) counts with its own
// value when wet (a forced level) and as the mirror image of its cell when dry (a wall: no change
// across it); dry active neighbours do not count, and dry cells get none. With the neighbours all
// on one line, or within about 11 degrees of one, the gradient is the one along that line. rx, ry hold each face centre's offset from
// its cell's centre.
void LSQ_FACE_GRADIENT(int n, const Array1<int>& iwet, const Array1<int>& ncface, const Array2<int>& cell2cell,
                       const Array2<int>& nbrface, const Array2<float>& rx, const Array2<float>& ry,
                       const Array1<float>& phi, Array1<float>& gx, Array1<float>& gy);

// The weights of LSQ_FACE_GRADIENT for a cell whose active face neighbours are all wet (they
// depend on the geometry only): its gradient is then the sum over its faces of (wx, wy) times
// the neighbour's difference from the cell (nil behind a dry dummy). wx, wy are sized to the
// face table of cells 1..n.
void LSQ_FACE_WEIGHTS(int n, const Array1<int>& ncface, const Array2<int>& cell2cell, const Array2<int>& nbrface,
                      const Array2<float>& rx, const Array2<float>& ry, Array2<float>& wx, Array2<float>& wy);

// LSQ_FACE_GRADIENT with the weights of LSQ_FACE_WEIGHTS where every active face neighbour of a
// wet cell is wet (one pass of multiply-adds), and the full least squares elsewhere.
void LSQ_FACE_GRADIENT(int n, const Array1<int>& iwet, const Array1<int>& ncface, const Array2<int>& cell2cell,
                       const Array2<int>& nbrface, const Array2<float>& rx, const Array2<float>& ry,
                       const Array2<float>& wx, const Array2<float>& wy, const Array1<float>& phi,
                       Array1<float>& gx, Array1<float>& gy);

}  // namespace tqr::der
