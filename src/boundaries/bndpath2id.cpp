#include "boundaries/bndpath2id.h"

#include "utilities/model_view.h"

namespace tqr {

BNDBLOCK_DEF g_bndblock;

// The dataset cards of a boundary block take the block's identity file through the view.
[[maybe_unused]] const bool bndblock_view_registered = [] {
  g_view.blockbidfile = &g_bndblock.blockbidfile;
  g_view.blockbidpath = &g_bndblock.blockbidpath;
  return true;
}();

}  // namespace tqr
