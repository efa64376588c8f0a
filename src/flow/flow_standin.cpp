// STAND-IN: the implicit flow step and the gradient and face interpolation of the flow fields
// until the real ones land. FLOW_IMP takes no real step; it only calls the test hook of
// flow_standin.h.
#include "flow/flow.h"
#include "flow/flow_standin.h"

namespace tqr {

void (*g_flow_imp_standin_hook)() = nullptr;

void FLOW_GRAD_INTERP() {}

void FLOW_IMP() {
  if (g_flow_imp_standin_hook) g_flow_imp_standin_hook();
}

}  // namespace tqr
