// Interpolation between cells, faces and nodes.
#pragma once

#include "utilities/array.h"

namespace tqr {

void INTERP_INIT();
// Value of a per-cell field at every face of every cell (face index first); mode 0 is linear
// between the two cells of a face, other modes add gradient corrections.
void INTERP_SCAL_CELL2FACE(const Array1<float>& values, int mode, Array2<float>& facevalues,
                           const Array1<float>& dvdx, const Array1<float>& dvdy);

}  // namespace tqr
