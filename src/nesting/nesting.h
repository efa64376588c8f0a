// Nesting: boundary forcing taken from a parent simulation or a tidal database. So far the
// growth routines of the nested and tidal-database boundary records and of the parent
// simulations (records declared in boundaries/boundaries.h).
#pragma once

namespace tqr {

// Each adds one record at the end of its array (records before it kept whole), increments the
// counter and gives the new record its defaults.
void NESTWSE_INIT();       // nh_str / nnhstr
void NESTWSEVEL_INIT();    // nhv_str / nnhvstr
void TIDALWSE_INIT();      // nth_str / nnthstr
void TIDALWSEVEL_INIT();   // nthv_str / nnthvstr
void PARSIM_INIT();        // parsim / nparsim

}  // namespace tqr
