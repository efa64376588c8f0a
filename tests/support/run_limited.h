#pragma once
// Runs the program on a card file in a folder under a time limit, for tests of inputs that could
// hang a run.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/test_support.h"

namespace tqrtest {

// Runs the program in `cwd` under `timeout`: a run that does not end within `seconds` is killed
// and reported with status -2. The sanitizer build runs several times slower, so its limit is ten
// times longer; a hang still ends there.
inline RunResult run_limited(const std::string& cwd, const std::string& cards, int seconds) {
  TempDir io;
  const std::string out = (io.path() / "out.txt").string();
  const int limit = kAddressSanitizer ? 10 * seconds : seconds;
  const std::string cmd = "cd '" + cwd + "' && timeout -s KILL " + std::to_string(limit) + " '" +
                          std::string(TQR2D_EXE) + "' '" + cards + "' --non-interactive < /dev/null > '" + out +
                          "' 2>&1";
  const int rc = std::system(cmd.c_str());
  RunResult r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  if (r.status == 137) r.status = -2;  // killed by the time limit
  r.out = read_file(out);
  expect_no_sanitizer_report(r.out);
  return r;
}

}  // namespace tqrtest
