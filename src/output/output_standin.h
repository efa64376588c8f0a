// STAND-IN test record: what the stand-in output routines were asked to do. Goes away with
// output_standin.cpp when the real output lands.
#pragma once

#include <string>
#include <vector>

namespace tqr {

struct OutputStandinCalls {
  int write_output = 0;
  double first_output_time = -1.0;  // model time (s) of the first WRITE_OUTPUT call
  int save_point_close = 0;
  int write_debug = 0;
};
extern OutputStandinCalls g_output_standin_calls;

}  // namespace tqr
