// STAND-IN: replaced by the cell-node interpolation of polygonal grids. No grid reader produces
// a polygonal grid yet; the weights stay as allocated (zero).
#include "interpolation/interpolation.h"

namespace tqr {

void INTERP_COEF_CELL2NODE_INVAREA(int, const Array1<int>&, int, const Array2<int>&, int, int,
                                   const Array1<float>&, Array2<float>&) {}

}  // namespace tqr
