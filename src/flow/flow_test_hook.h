// TEST HOOK: lets tests of the time loop script what a flow step reports (convstat, residuals,
// water levels) without solving. When set, FLOW_IMP calls it instead of taking the step.
#pragma once

namespace tqr {

extern void (*g_flow_imp_test_hook)();

}  // namespace tqr
