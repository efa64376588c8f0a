// STAND-IN test hook: lets tests script what the stand-in implicit flow step reports. Goes away
// with flow_standin.cpp when the real flow step lands.
#pragma once

namespace tqr {

// Called by the stand-in FLOW_IMP once per step when set (e.g. to set convstat, the residuals or
// the water level); the stand-in does nothing else.
extern void (*g_flow_imp_standin_hook)();

}  // namespace tqr
