// The small grid of the dataset-file tests: a 3 x 3 full grid whose centre cell (full cell 5) is
// inactive, so active cells 1..8 are full cells 1-4 and 6-9; two dummy cells follow
// (ncellsD = 10). Every cell is wet.
#pragma once

#include "flow/flow.h"
#include "geospatial/geo.h"

inline void use_model_grid_3x3() {
  using namespace tqr;
  g_geo.ncellsfull = 9;
  g_geo.ncells = 8;
  g_geo.ncellsD = 10;
  g_geo.ncellpoly = 0;
  g_geo.full2cell.resize(9);
  int c = 0;
  for (int i = 1; i <= 9; ++i) g_geo.full2cell(i) = i == 5 ? 0 : ++c;
  g_flow.iwet.resize(10, 1);
}
