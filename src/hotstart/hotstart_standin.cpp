// STAND-IN: hot-start file writing and initial-condition reading come later. "Reading" an
// initial condition only checks that the file exists and starts the run at time 0 h.
#include "hotstart/hotstart.h"
#include "main/driver.h"
#include "utilities/diag_lib.h"
#include "utilities/text.h"

namespace tqr {

void HOTSTART_FILE_INIT() {}

void HOT_READ() {
  if (!file_exists(g_hot.icfile))
    DIAG_PRINT_ERROR("Initial condition file not found: " + rtrim(g_hot.icfile));
  g_hot.hotstarttime = 0.0f;
  g_hot.icflux = false;
}

void HOT_INIT() { FLOW_UPDATE(); }
void HOT_WRITE() {}

}  // namespace tqr
