// STAND-IN: replaced by the explicit solver (delete this file when it lands).
#include "explicit/explicit_driver.h"
#include "utilities/diag_lib.h"

namespace tqr {

void TQR_FLOW_EXP_GRIDTYPE() {
  DIAG_PRINT_ERROR("The explicit solver is not available yet",
                   "  Use the implicit scheme (SOLUTION_SCHEME IMP)");
}

}  // namespace tqr
