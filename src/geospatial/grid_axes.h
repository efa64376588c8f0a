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

// Whether every cell's faces lie across the grid's axes, so that each cell has its neighbours
// north, south, east and west and face velocities are components along the axes: Cartesian,
// telescoping and a mesh's rectangular cells do; a mesh's polygons not.
inline bool cells_have_compass_faces(const GEO_DEF& g) { return !polygon_grid(g); }
// Whether every cell is regular (no joint or polygonal cell): face values then follow from the
// two cells beside the face alone, with no gradient reconstruction.
inline bool all_cells_regular(const GEO_DEF& g) { return g.ncellsimple >= g.ncells; }
// Whether the grid has joint or polygonal cells, whose faces may be skewed: the skewness
// correction and the gradients it reads are kept for them.
inline bool has_joint_or_polygon_cells(const GEO_DEF& g) { return g.ncelljoint > 0 || polygon_grid(g); }
// Whether the skewness terms reconstruct face values from cell gradients carried from one
// evaluation to the next (a mesh's polygons), rather than from per-face offsets of joint cells.
inline bool skew_from_cell_gradients(const GEO_DEF& g) { return polygon_grid(g); }
// Whether a cell's faces are counted from a starting corner the grid chose (a mesh's elements,
// from their lowest, then leftmost node), which a stored face field must record with it.
inline bool faces_counted_from_start_node(const GEO_DEF& g) { return polygon_grid(g); }
// Whether the grid's solutions are drawn and stored on its nodes and elements (a mesh), rather
// than as values at the cell centres.
inline bool solutions_on_nodes(const GEO_DEF& g) { return polygon_grid(g); }
// Whether a dataset of cell values holds one value per element, in the mesh file's element order
// (a mesh), rather than one per cell of the full rectangular layout, active or not.
inline bool cell_datasets_per_element(const GEO_DEF& g) { return polygon_grid(g); }
// Whether cells are refined by splitting into quarters (a telescoping grid): a cell may have two
// neighbours across a side, the file numbers the cells in no row order and each dummy cell is
// paired with the active cell it stands for.
inline bool cells_subdivided(const GEO_DEF& g) { return g.igridtype == 1; }
// Whether every cell sits in a column and row of one uniform layout (a Cartesian grid).
inline bool cells_in_columns_and_rows(const GEO_DEF& g) { return g.igridtype == 0; }
// Plan area of active cell c, and the volume of a layer h thick over it: the element's area on a
// mesh's polygons, the product of the widths along the axes elsewhere (in that order, so that
// sums keep their rounding).
inline float cell_plan_area(const GEO_DEF& g, int c) { return polygon_grid(g) ? g.areap(c) : g.dx(c) * g.dy(c); }
inline float cell_layer_volume(const GEO_DEF& g, int c, float h) {
  return polygon_grid(g) ? h * g.areap(c) : h * g.dx(c) * g.dy(c);
}

}  // namespace tqr
