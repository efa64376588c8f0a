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

// Keeps `n` processes busy on the processors for its lifetime (a machine loaded by other
// programs); returns once they all run.
class BusyProcessors {
 public:
  explicit BusyProcessors(int n);
  ~BusyProcessors();
  BusyProcessors(const BusyProcessors&) = delete;
  BusyProcessors& operator=(const BusyProcessors&) = delete;
 private:
  std::vector<int> pids_;
};

// True in a build with the address sanitizer (make sanitize).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// Fails the current test when a started program's output holds a sanitizer report. A test that
// expects the program to fail would otherwise take the report's exit status for that failure.
void expect_no_sanitizer_report(const std::string& out);

struct RunResult {
  int status = -1;
  std::string out;  // standard output and standard error together
};

// The cards every flow run needs (grid origin, time step, duration) for a run of `hours`.
inline std::string run_cards(const std::string& hours) {
  return "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION " + hours +
         " hrs\n";
}

// Runs the tqr2d binary in `cwd` with the given arguments and standard input text; a sanitizer
// report in its output fails the calling test.
RunResult run_tqr2d(const std::string& cwd, const std::vector<std::string>& args,
                    const std::string& stdin_text = "");
// The same with the test build of the program (tqr2d_test, tests/support/kill_points.cpp), whose
// environment switches end it at a chosen stage of a record or of a file's copy.
RunResult run_tqr2d_test_build(const std::string& cwd, const std::vector<std::string>& args,
                               const std::string& stdin_text = "");

std::string read_file(const std::filesystem::path& p);
std::vector<std::string> read_lines(const std::filesystem::path& p);
// The lines of a text, without their line ends.
std::vector<std::string> split_lines(const std::string& text);
// Gives the grid record `nfull` full-grid cells of which those listed in `land` are inactive: the
// counts and the full-to-active and active-to-full maps, nothing else (reset the record first).
void active_cells(int nfull, const std::vector<int>& land);
// True when `needles` occur in `hay` in this order.
bool contains_in_order(const std::string& hay, const std::vector<std::string>& needles);
// Number of (possibly overlapping) occurrences of `needle` in `hay`.
size_t count_of(const std::string& hay, const std::string& needle);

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

// Runs f, which must stop the run (an expectation), and returns what it printed.
template <class F>
std::string stop_text(F&& f);

// Offers every line of a card file named "case.tqcards" (held by card unit 77) to `reader` as the
// card pass does; returns the names that it did not recognise.
template <class Reader>
std::vector<std::string> offer_cards(const std::vector<std::string>& lines, Reader&& reader);

// A Cartesian grid file (_grid.cart) of nx by ny active cells of `size` metres and one depth.
std::string cart_grid_text(int nx, int ny, float size, float depth);
// Cartesian grid text: columns of widths wx (from -x to +x), rows of widths wy (from -y to +y),
// one depth per cell row by row from the -y edge; a depth of -999 makes the cell inactive.
std::string cart_grid_text(const std::vector<float>& wx, const std::vector<float>& wy,
                           const std::vector<float>& depths);
// A summary value line: one blank, the label, blanks up to column 39, the value from column 40.
std::string summary_value_line(const std::string& label, const std::string& value);

}  // namespace tqrtest

#include <gtest/gtest.h>

#include "utilities/cardfile.h"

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

template <class F>
std::string tqrtest::stop_text(F&& f) {
  return capture_stdout([&] { EXPECT_THROW(f(), tqr::StopRequest); });
}

template <class Reader>
std::vector<std::string> tqrtest::offer_cards(const std::vector<std::string>& lines,
                                              Reader&& reader) {
  tqr::CardFile& cf = tqr::card_unit(77);
  cf.assign(lines, "case.tqcards");
  std::vector<std::string> unknown;
  std::string name;
  while (cf.read_card_name(name))
    if (!reader(name)) unknown.push_back(name.substr(0, name.find_last_not_of(' ') + 1));
  return unknown;
}
