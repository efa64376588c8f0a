#include "explicit/explicit_sed.h"

namespace tqr {

EXPSED_DEF g_expsed;

}  // namespace tqr
