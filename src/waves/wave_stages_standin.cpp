// STAND-IN: the propagation (INITL_INLINE, SETIN_INLINE, DFDS_INLINE, RSTRESS_INLINE) and the
// output (OUTFILE_INLINE, VOQAOUT_INLINE) of a pass are replaced by their modules; until then
// they only count their calls.
#include "waves/wavemodel.h"

namespace tqr {

void INITL_INLINE() { ++g_wm_calls.initl; }
void SETIN_INLINE(int& /*icol*/) { ++g_wm_calls.setin; }
void DFDS_INLINE() { ++g_wm_calls.dfds; }
void RSTRESS_INLINE() { ++g_wm_calls.rstress; }
void OUTFILE_INLINE() { ++g_wm_calls.outfile; }
void VOQAOUT_INLINE() { ++g_wm_calls.voqaout; }

}  // namespace tqr
