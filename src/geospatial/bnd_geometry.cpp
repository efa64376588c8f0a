/*
 * Defines the one shared set of boundary-list pointers.
 */
#include "geospatial/bnd_geometry.h"

namespace tqr {

// Constant-initialised to null, so no later dynamic initialisation overwrites registered pointers.
constinit BND_STRINGS_VIEW g_bndstrings;

}  // namespace tqr
