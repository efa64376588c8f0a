// STAND-IN: replaced by the bathymetry update series of the grid module. A bathymetry update
// card is read but its series is not prepared.
#include "geospatial/geo.h"

namespace tqr {

void GEO_INIT_BATHYDATA() {}

}  // namespace tqr
