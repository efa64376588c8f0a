// Boundary conditions: boundary cards and blocks, initialisation and summary.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

// One entry of the list of every open-boundary string: the string's active cells and, for each,
// the local face of its open side (whose neighbour is the dummy cell outside the boundary).
struct BND_TYPE {
  int idnum = 0;   // id of the string in its boundary identity file
  int idtype = 0;  // boundary type code 1..10
  int nbndcells = 0;
  Array1<int> cells, faces;  // (nbndcells)
};

struct BND_DEF {
  // All open-boundary strings of every type, filled by the boundary set-up.
  int nbndstr = 0;
  Array1<BND_TYPE> bnd_str;
};
extern BND_DEF g_bnd;

void BND_DEFAULT();
void BND_CARDS(const std::string& card, bool& found);
void BND_INIT();
void BND_PRINT();

}  // namespace tqr
