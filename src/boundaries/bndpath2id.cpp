#include "boundaries/bndpath2id.h"

namespace tqr {

BNDBLOCK_DEF g_bndblock;

}  // namespace tqr
