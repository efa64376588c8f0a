// Growth of the nested, tidal-database and parent-simulation records.
#include "boundaries/bnd_growth.h"
#include "boundaries/boundaries.h"
#include "nesting/nesting.h"

namespace tqr {

// No projection is set here, since setup_wse takes the string's points from this run's own grid.
void NESTWSE_INIT() { grow_records(g_bnd.nh_str, g_bnd.nnhstr); }

void NESTWSEVEL_INIT() { grow_records(g_bnd.nhv_str, g_bnd.nnhvstr); }

void TIDALWSE_INIT() {
  NTH_TYPE& r = grow_records(g_bnd.nth_str, g_bnd.nnthstr);
  PROJ_DEFAULT(r.tdbproj);
}

void TIDALWSEVEL_INIT() {
  NTHV_TYPE& r = grow_records(g_bnd.nthv_str, g_bnd.nnthvstr);
  PROJ_DEFAULT(r.tdbproj);
}

void PARSIM_INIT() {
  PARSIM_TYPE& r = grow_records(g_bnd.parsim, g_bnd.nparsim);
  // adcirc_parent replaces this projection with geographic NAD83 degrees if hdatum is 2 or
  // hcoordsys is kProjLocal by then.
  PROJ_DEFAULT(r.parproj);
}

}  // namespace tqr
