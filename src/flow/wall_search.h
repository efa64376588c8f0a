// Options of the wall-distance search (DISTANCE2WALL) for the explicit solver.
#pragma once

#include "utilities/array.h"

namespace tqr {

// Walls are the dry active cells, dry dummy cells when `dummyall`, and for the cells flagged in
// `dummywalls` (1..ncells) every dummy cell; a wall's edge lies half its smaller side (or half the
// square root of its area) from its centre; `far` where no wall is found.
struct WallSearch {
  float far = 1.0e6f;
  bool halfminside = false;
  bool dummyall = true;
  const Array1<char>* dummywalls = nullptr;
};
void DISTANCE2WALL(Array1<float>& diswall, const WallSearch& opt);

}  // namespace tqr
