// The axes and coordinates a grid's fields are given in, by grid kind.
#pragma once

#include "geospatial/geo.h"

namespace tqr {

// Angle (degrees) from the projection's axes to the axes the grid's vectors are given in: the
// grid angle of a Cartesian or telescoping grid; 0 on a mesh, whose axes are those of its
// coordinates.
inline float vector_axes_angle(const GEO_DEF& g) { return polygon_grid(g) ? 0.0f : g.gridangle; }
// Cell centres in the grid's projection: the global centres (lon, lat) of Cartesian and
// telescoping grids, the centres themselves on a mesh (whose nodes are given in that frame).
inline const Array1<float>& projected_x(const GEO_DEF& g) { return polygon_grid(g) ? g.x : g.lon; }
inline const Array1<float>& projected_y(const GEO_DEF& g) { return polygon_grid(g) ? g.y : g.lat; }

}  // namespace tqr
