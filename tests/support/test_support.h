// Shared test helpers: temporary case folders, running the real program, reading files back.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "utilities/stop.h"

namespace tqrtest {

// A fresh folder under the system temp dir, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return p_; }
  std::string str() const { return p_.string(); }
  // Writes a text file (relative to the folder) and returns its full path.
  std::string write(const std::string& rel, const std::string& text) const;
 private:
  std::filesystem::path p_;
};

struct RunResult {
  int status = -1;
  std::string out;  // standard output and standard error together
};

// The cards every flow run needs (grid origin, time step, duration) for a run of `hours`.
inline std::string run_cards(const std::string& hours) {
  return "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION " + hours +
         " hrs\n";
}

// Runs the tqr2d binary in `cwd` with the given arguments and standard input text.
RunResult run_tqr2d(const std::string& cwd, const std::vector<std::string>& args,
                    const std::string& stdin_text = "");

std::string read_file(const std::filesystem::path& p);
std::vector<std::string> read_lines(const std::filesystem::path& p);
// True when `needles` occur in `hay` in this order.
bool contains_in_order(const std::string& hay, const std::vector<std::string>& needles);

// Turns error stops into tqr::StopRequest for the lifetime of the guard, and sends the
// diagnostic file to a temp folder.
class StopGuard {
 public:
  StopGuard();
  ~StopGuard();
};

// Runs f and returns everything written to standard output while it ran.
template <class F>
std::string capture_stdout(F&& f);

}  // namespace tqrtest

#include <gtest/gtest.h>

template <class F>
std::string tqrtest::capture_stdout(F&& f) {
  testing::internal::CaptureStdout();
  try {
    f();
  } catch (...) {
    (void)testing::internal::GetCapturedStdout();
    throw;
  }
  return testing::internal::GetCapturedStdout();
}
