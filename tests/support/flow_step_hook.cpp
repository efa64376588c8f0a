#include "support/flow_step_hook.h"

namespace tqr {

void (*g_flow_imp_test_hook)() = nullptr;

}  // namespace tqr

// The linker sends every call of tqr::FLOW_IMP() made from another object file here (--wrap of
// its mangled name) and the name with the __real_ prefix to the step itself.
extern "C" void __real__ZN3tqr8FLOW_IMPEv();
extern "C" void __wrap__ZN3tqr8FLOW_IMPEv() {
  if (tqr::g_flow_imp_test_hook) tqr::g_flow_imp_test_hook();
  else __real__ZN3tqr8FLOW_IMPEv();
}
