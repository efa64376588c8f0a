// STAND-IN: replaced by the real interpolation module; leaves the face values unchanged.
#include "interpolation/interpolation.h"

namespace tqr {

void INTERP_INIT() {}
void INTERP_SCAL_CELL2FACE(const Array1<float>&, int, Array2<float>&, const Array1<float>&,
                           const Array1<float>&) {}

}  // namespace tqr
