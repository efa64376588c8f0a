// STAND-IN test hook: counts the debug dumps until the debug-dump writer lands. Goes away with
// output_standin.cpp.
#pragma once

namespace tqr {

struct OutputStandinCalls {
  int write_debug = 0;
};
extern OutputStandinCalls g_output_standin_calls;

}  // namespace tqr
