// What the grid's kind decides for the fields on it: the axes and coordinates they are given in,
// the cell widths along the axes and the face directions.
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
// Whether every cell has widths dx, dy along the grid's axes, so that speeds along the axes have
// Courant and Froude numbers per cell: Cartesian and telescoping cells do, a mesh's polygons not.
inline bool cells_have_axis_widths(const GEO_DEF& g) { return !polygon_grid(g); }
// Whether the grid's faces carry direction codes (1 +y, 2 +x, 3 -y, 4 -x), so that a string can
// be given as a row of cells and their faces: those of Cartesian and telescoping cells do; a
// mesh's faces point anywhere.
inline bool faces_have_directions(const GEO_DEF& g) { return g.igridtype != 2; }

}  // namespace tqr
