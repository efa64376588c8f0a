// Skewness offsets of faces whose two cell centres do not lie on one line along the face normal.
//
// rpx, rpy hold the tangential offset of a face centre from the line through the cell centre
// along the face normal. On a joint face of a telescoping grid only the larger cell has one (the
// face centre lies on the smaller cell's centre line), so whichever cell owns the face, the
// correction moves the larger cell's value: the side whose offset exceeds 1e-6 in magnitude
// (strictly) is taken, the owner's first, otherwise none. A polygonal face takes the offsets of
// both sides (derivatives/face_gradient.h).
#pragma once

#include <cmath>

#include "geospatial/geo.h"

namespace tqr {

enum class SkewSide { kNone, kOwner, kNeighbour };

struct JointSkew {
  SkewSide side = SkewSide::kNone;
  float offset = 0.0f;  // the chosen side's offset
};

// Offsets along the face (rpy for x faces, rpx for y faces) seen from the owner and from the
// neighbour.
inline JointSkew joint_skew(float owner_offset, float neighbour_offset) {
  if (std::fabs(owner_offset) > 1.0e-6f) return {SkewSide::kOwner, owner_offset};
  if (std::fabs(neighbour_offset) > 1.0e-6f) return {SkewSide::kNeighbour, neighbour_offset};
  return {};
}

// Joint face k of cell i: x faces (directions 2 and 4) move along y, y faces along x.
inline JointSkew joint_skew(const GEO_DEF& g, bool xface, int k, int i) {
  const Array2<float>& r = xface ? g.rpy : g.rpx;
  return joint_skew(r(k, i), r(g.nbrface(k, i), g.cell2cell(k, i)));
}

// Calls body(xface, k, j, skew) for every owned x face and then every owned y face k of joint
// cell i, with the neighbour j and the side that carries the offset.
template <class Body>
inline void joint_owned_faces(const GEO_DEF& g, int i, Body body) {
  for (int dir = 0; dir < 2; ++dir) {
    const bool xface = dir == 0;
    const Array1<int>& nface = xface ? g.nxface : g.nyface;
    const Array2<int>& kface = xface ? g.kxface : g.kyface;
    for (int e = 1; e <= nface(i); ++e) {
      const int k = kface(e, i);
      body(xface, k, g.cell2cell(k, i), joint_skew(g, xface, k, i));
    }
  }
}

}  // namespace tqr
