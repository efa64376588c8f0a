// STAND-IN: replaced by the polygonal cell geometry of the grid module. No grid reader produces a
// polygonal grid yet.
#include "geospatial/geo.h"
#include "utilities/diag_lib.h"

namespace tqr {

void GEO_INIT_POLY() { DIAG_PRINT_ERROR("Unsupported Input Grid Type", "  Polygonal grids are not available"); }

}  // namespace tqr
