// The sediment section of the solver-failure dump, registered with DIAG_PRINT_VAR at start-up.
#pragma once

#include "utilities/diag_var.h"

namespace tqr {

DiagBlock sediment_diag_block(int i);

}  // namespace tqr
