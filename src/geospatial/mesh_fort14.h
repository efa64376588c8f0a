// Triangle meshes in the fort.14 layout (tidal databases, parent meshes of nested runs, boundary
// inputs): read, cut to a rectangle, write. Coordinates and the third node value (the layout's
// depth) are kept as read, in the file's units.
//
// Layout: line 1 title; line 2 "ne np"; np node lines "id x y z" (ids not used, nodes taken in
// file order); ne element lines "id count n1 n2 n3" (the id must be the element's position, the
// count is not used). Anything after the element lines is neither read nor written.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

// Reads the mesh: ne, np, x, y, z (np) and nm (3, ne). Counts and node ids are checked before
// they are used: a negative count, a malformed or missing line, or a node id outside 1..np stops
// the run naming the file and line.
void READ_GRID14(const std::string& file, int& ne, int& np, Array1<float>& x, Array1<float>& y,
                 Array1<float>& z, Array2<int>& nm);
// Creates or overwrites the file with the mesh; a file that cannot be written stops the run.
void WRITE_GRID14(const std::string& file, const std::string& title, int ne, int np,
                  const Array1<float>& x, const Array1<float>& y, const Array1<float>& z,
                  const Array2<int>& nm);
// The elements with at least one node in the closed rectangle, whole, and their nodes, numbered
// in ascending order of their ids in the full mesh: nesub, npsub, xsub, ysub, zsub (npsub),
// nmsub (3, nesub) in the cut mesh's numbering and nodesub (npsub), each node's full-mesh id.
void TRISUBRECT(int ne, int np, const Array1<float>& x, const Array1<float>& y, const Array1<float>& z,
                const Array2<int>& nm, float xmin, float xmax, float ymin, float ymax, int& nesub,
                int& npsub, Array1<float>& xsub, Array1<float>& ysub, Array1<float>& zsub,
                Array2<int>& nmsub, Array1<int>& nodesub);

}  // namespace tqr
