// STAND-IN: the legacy sediment driver and its Watanabe and Lund-VANT rates, not built yet.
// Each does nothing, so a run keeps its starting bed. Replace each routine with the real one as
// it lands (delete this file when the last one has).
#include "explicit/explicit.h"
#include "explicit/explicit_legacy.h"

namespace tqr {

void UPDATE_SEDTRANS() {}

}  // namespace tqr
