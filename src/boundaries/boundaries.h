// Boundary conditions: boundary cards and blocks, initialisation and summary.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

// One node string of a polygonal mesh: its node ids in file order.
struct NODESTR_TYPE {
  int nnode = 0;
  Array1<int> inode;
};

struct BND_DEF {
  // Node strings of the polygonal mesh file (filled by READ_2DM, counted up from nnodestr).
  int nnodestr = 0;
  Array1<NODESTR_TYPE> nodestr;
};
extern BND_DEF g_bnd;

void BND_DEFAULT();
void BND_CARDS(const std::string& card, bool& found);
void BND_INIT();
void BND_PRINT();

}  // namespace tqr
