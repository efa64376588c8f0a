// Boundary-string readers and the list of all strings with the closed boundary faces.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

// One boundary string of `file` (".bid", ".h5" or ".2dm", extension in any case) as (cell, open
// face) pairs: n pairs in cells (active ids) and faces. `strtype` 1 cell string, 2 node string;
// id 0 is taken from the first token of `path` for ".bid" and ".2dm" files.
void READ_BNDSTR(const std::string& file, const std::string& path, int strtype, int& id, int& n,
                 Array1<int>& cells, Array1<int>& faces);
// The "Cells" dataset of group `path` of a model-data file: n full-grid ids (0 when absent).
void READ_CELLSTR_H5(const std::string& file, const std::string& path, int& n, Array1<int>& cells);
// String number id of a boundary identity file: its count and ids as written.
void BND_READ_STR_BID(const std::string& file, int id, int& n, Array1<int>& ids);
// Node count and node ids of node string id of the mesh.
void BND_READ_NODESTR_2DM(int id, int& n, Array1<int>& nodes);
// n active cells of a Cartesian or telescoping grid into (cell, open face) pairs: the end cells
// take the open sides of their inner neighbours, a middle cell one pair per open face, a
// one-cell string its own open faces.
void CELLSTR_BND(int& n, Array1<int>& cells, Array1<int>& faces);
// One (cell, face) pair per pair of consecutive nodes; a segment that joins no face stops the
// run naming `where` and the segment.
void NODESTR_BND(int nnodes, const Array1<int>& nodes, int& n, Array1<int>& cells, Array1<int>& faces,
                 const std::string& where);
// Appends one string to bnd_str (sized by the caller); counter + 1.
void COPY2BND(int& counter, int idtype, int nbndcells, const Array1<int>& cells, const Array1<int>& faces,
              int idnum);
// bnd_str from the records of the ten kinds, in type-code then record order.
void BND_STR_LIST();
// Checks that every open face of bnd_str leads to a cell and lists the closed boundary faces:
// faces of active cells towards a ghost cell that no string opens, in cell then face order.
void BND_CLOSED_FACES();
// Reads and conditions the forcing series of the single, multiple, and multiple water-level and
// velocity strings; BND_INIT calls it once their strings are read. Orders are clamped to 1..3
// and to the series length - 1; smoothing in space (width above 2) runs before time (width
// above 0).
void BND_READ_WSE_FORCING();

}  // namespace tqr
