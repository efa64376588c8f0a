// The flow section of the solver-failure dump, registered with DIAG_PRINT_VAR at start-up.
#pragma once

#include "utilities/diag_var.h"

namespace tqr {

DiagBlock flow_diag_block(int i);

}  // namespace tqr
