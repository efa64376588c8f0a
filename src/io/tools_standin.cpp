// STAND-IN: replaced by the Tools menu (delete this file when it lands).
#include "io/tools.h"
#include "utilities/diag_lib.h"
#include "utilities/stop.h"

namespace tqr {

void TQR_TOOLS_DIALOG() {
  console_line("The Tools menu is not available yet.");
  stop_program(0);
}

}  // namespace tqr
