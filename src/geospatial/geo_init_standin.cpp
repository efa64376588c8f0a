// STAND-IN: replaced by the polygonal cell geometry and the bathymetry update series of the grid
// module. No grid reader produces a polygonal grid yet, and a bathymetry update card is read
// but its series is not prepared.
#include "geospatial/geo.h"
#include "utilities/diag_lib.h"

namespace tqr {

void GEO_INIT_POLY() { DIAG_PRINT_ERROR("Unsupported Input Grid Type", "  Polygonal grids are not available"); }

void GEO_INIT_BATHYDATA() {}

}  // namespace tqr
