// Mapping of cell fields between the model's active-cell order and the full-grid order of data
// files (one value per cell of the full Cartesian or telescoping grid, file order).
//
// Full-grid arrays hold g_geo.ncellsfull values (vectors: interleaved x, y pairs); active-cell
// arrays are indexed by active cell. The map is g_geo.full2cell (0 for an inactive full cell).
#pragma once

#include "utilities/array.h"

namespace tqr {

// Null value of full-grid cells that receive no active value.
inline constexpr float kFullGridNull = -999.0f;

// Every full-grid value becomes -999, then each mapped active cell gives its value: all active
// cells with mode 1, only wet cells (wet = 1; extent at least ncells) with any other mode, which
// needs the wet flags (a missing array stops the run). `full` is sized to ncellsfull.
void MAP_SCAL_ACTIVE2FULL(const Array1<float>& active, Array1<float>& full, int mode, const Array1<int>* wet);
// The same for vectors; `full` gets 2 * ncellsfull values as (x, y) pairs, both -999 where
// nothing is copied.
void MAP_VEC_ACTIVE2FULL(const Array1<float>& x, const Array1<float>& y, Array1<float>& full, int mode,
                         const Array1<int>* wet);

// Each full-grid cell that has an active cell gives that cell its value; every other entry of
// `active` keeps what it held.
void MAP_SCAL_FULL2ACTIVE(const Array1<float>& full, Array1<float>& active);
// The same for interleaved (x, y) pairs.
void MAP_VEC_FULL2ACTIVE(const Array1<float>& full, Array1<float>& x, Array1<float>& y);

}  // namespace tqr
