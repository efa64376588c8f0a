// Program termination. Every error stop ends here, so tests can turn a stop into an exception
// and check what was printed without forking.
#pragma once

#include <mutex>
#include <stdexcept>
#include <string>

namespace tqr {

// Thrown instead of ending the process when stop_throws(true) is set (tests only).
struct StopRequest : std::runtime_error {
  int status;
  explicit StopRequest(int s) : std::runtime_error("program stop " + std::to_string(s)), status(s) {}
};

void set_stop_throws(bool on);
bool stop_throws();

// After a data file failed part way through a write, the data library must not flush that file
// again at exit (a second flush of the failed state can crash or damage what the file holds):
// the stop then ends the process without the exit clean-up, everything else flushed first.
void set_stop_skips_cleanup(bool on);

// Ends the program with the given exit status (or throws StopRequest in test mode).
[[noreturn]] void stop_program(int status);

// Serialises error stops from parallel loops: the first caller holds it while printing; later
// callers block until the process ends (or, in test mode, until the first has thrown).
std::mutex& stop_mutex();

}  // namespace tqr
