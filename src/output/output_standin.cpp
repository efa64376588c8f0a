// STAND-IN: the output routines whose modules come later (settings summary, ASCII solution
// writing, observation cells, save points). They write nothing.
#include "output/output.h"
#include "output/output_standin.h"

namespace tqr {

void WRITE_OUTPUT_SUP(bool&) {}

OutputStandinCalls g_output_standin_calls;

void WRITE_DEBUG() { ++g_output_standin_calls.write_debug; }


}  // namespace tqr
