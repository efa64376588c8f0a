#include "main/stage.h"

namespace tqr {

STAGE_MARK g_stage;

}  // namespace tqr
