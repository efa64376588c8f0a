// Boundary strings as the grid sees them: the node strings of a polygonal mesh file and the
// active cells and open faces of every open-boundary string. The boundary module owns both lists
// (in its record) and registers them here when the program starts; the grid readers append the
// mesh's node strings and the bathymetry update fills the dummy cells behind the open faces.
#pragma once

#include "utilities/array.h"

namespace tqr {

// One node string of a polygonal mesh: its node ids in file order.
struct NODESTR_TYPE {
  int nnode = 0;
  Array1<int> inode;
};

// One entry of the list of every open-boundary string: the string's active cells and, for each,
// the local face of its open side (whose neighbour is the dummy cell outside the boundary).
struct BND_TYPE {
  int idnum = 0;      // id of the string in its boundary identity file
  int idtype = 0;     // boundary type code 1..10
  int nbndcells = 0;
  Array1<int> cells;  // (nbndcells) active cells
  Array1<int> faces;  // (nbndcells) open face of each cell
};

struct BND_STRINGS_VIEW {
  int* nnodestr = nullptr;
  Array1<NODESTR_TYPE>* nodestr = nullptr;
  const int* nbndstr = nullptr;
  const Array1<BND_TYPE>* bnd_str = nullptr;
};
extern constinit BND_STRINGS_VIEW g_bndstrings;

// The lists as references, taken once per call.
struct NODE_STRINGS {
  int& nnodestr;
  Array1<NODESTR_TYPE>& nodestr;
};
inline NODE_STRINGS node_strings() { return {*g_bndstrings.nnodestr, *g_bndstrings.nodestr}; }
struct OPEN_STRINGS {
  int nbndstr;
  const Array1<BND_TYPE>& bnd_str;
};
inline OPEN_STRINGS open_strings() { return {*g_bndstrings.nbndstr, *g_bndstrings.bnd_str}; }

}  // namespace tqr
