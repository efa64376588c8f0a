// Test-only: lets tests of the time loop script what a flow step reports (convstat, residuals,
// water levels) without solving. The test programs are linked with the implicit flow step
// wrapped, so the driver's call of FLOW_IMP runs the hook when one is set and the real step
// otherwise. The model's sources know nothing of it.
#pragma once

namespace tqr {

extern void (*g_flow_imp_test_hook)();

}  // namespace tqr
