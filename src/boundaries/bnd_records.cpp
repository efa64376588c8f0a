// The boundary module's defaults and the growth routines of the records that the boundary cards
// create directly.
#include "boundaries/bnd_growth.h"
#include "boundaries/bndpath2id.h"
#include "boundaries/boundaries.h"

namespace tqr {

BND_DEF g_bnd;

// The grid reads and fills the node strings and open-boundary strings through its view.
[[maybe_unused]] const bool bnd_strings_registered = [] {
  g_bndstrings.nnodestr = &g_bnd.nnodestr;
  g_bndstrings.nodestr = &g_bnd.nodestr;
  g_bndstrings.nbndstr = &g_bnd.nbndstr;
  g_bndstrings.bnd_str = &g_bnd.bnd_str;
  return true;
}();

void BND_DEFAULT() {
  BND_DEF& b = g_bnd;
  b.veldamp = 0.0f;
  b.nbndstr = b.nnodestr = 0;
  b.nqstr = b.nthstr = b.nhstr = b.nmhstr = b.nmhvstr = b.ncsstr = 0;
  b.nnhstr = b.nnhvstr = b.nnthstr = b.nnthvstr = 0;
  b.nparsim = 0;
  b.tidalcardnew = false;
  b.tidalblockpending = false;
  g_bndblock = BNDBLOCK_DEF{};
}

// A new record starts from its type's defaults (the member initialisers); the water-level kinds
// with an offset also take the offset kind of the block being read.
void FLUX_ALLOC() { grow_records(g_bnd.q_str, g_bnd.nqstr); }
void TIDAL_ALLOC() { grow_records(g_bnd.th_str, g_bnd.nthstr).offkind = g_bndblock.offkind; }
void SINGLEWSE_ALLOC() { grow_records(g_bnd.h_str, g_bnd.nhstr).offkind = g_bndblock.offkind; }
void MULTIWSE_ALLOC() { grow_records(g_bnd.mh_str, g_bnd.nmhstr).offkind = g_bndblock.offkind; }
void MULTIWSEVEL_ALLOC() {
  grow_records(g_bnd.mhv_str, g_bnd.nmhvstr).offkind = g_bndblock.offkind;
}
void XSHORE_ALLOC() { grow_records(g_bnd.cs_str, g_bnd.ncsstr); }

}  // namespace tqr
