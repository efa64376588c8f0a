// STAND-IN: the dissipation flux (DFDS_INLINE), the radiation-stress forcing (RSTRESS_INLINE) and
// the VOQA solution file (VOQAOUT_INLINE) are replaced by their modules; until then they only
// count their calls.
#include "waves/wavemodel.h"

namespace tqr {

void DFDS_INLINE() { ++g_wm_calls.dfds; }
void RSTRESS_INLINE() { ++g_wm_calls.rstress; }
void VOQAOUT_INLINE() { ++g_wm_calls.voqaout; }

}  // namespace tqr
