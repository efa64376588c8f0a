/*
 * Gives the shared run record its single definition, starting from the header's defaults.
 */
#include "utilities/run_def.h"

namespace tqr {
RUN_DEF g_run;
}
