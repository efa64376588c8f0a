/*
 * Shared tools for the tests, of two kinds. Some prepare and run the program as a separate
 * process: grid text is built as a string, TempDir puts it on disk, and run_program starts the
 * executable through the shell, then hands back its exit status and everything it printed. The
 * others act inside the test process, where active_cells and StopGuard set the model's globals
 * directly, so their effect reaches later code of the same process. The remaining functions read
 * files and search text.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "geospatial/geo.h"
#include "utilities/diag_lib.h"

namespace fs = std::filesystem;

namespace tqrtest {

std::string cart_grid_text(int nx, int ny, float size, float depth) {
  const int n = nx * ny;
  auto repeat = [](int k, const std::string& v) {
    std::string s;
    for (int i = 0; i < k; ++i) s += v + "\n";
    return s;
  };
  const std::string w = std::to_string(size), d = std::to_string(depth);
  return "GRID_TYPE RECTILINEAR\nGRID_NUMBER_CELLS_X " + std::to_string(nx) +
         "\nGRID_NUMBER_CELLS_Y " + std::to_string(ny) + "\nGRID_RESOLUTION_X_BEGIN\n" +
         repeat(nx, w) + "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n" + repeat(ny, w) +
         "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n" + repeat(n, d) +
         "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n" + repeat(n, "1") + "GRID_ACTIVITY_END\n";
}

// Needs wx.size() * wy.size() depths, written in the order given. Unlike the uniform grid above,
// this one writes an angle and an origin but no activity block.
std::string cart_grid_text(const std::vector<float>& wx, const std::vector<float>& wy,
                           const std::vector<float>& depths) {
  auto num = [](float v) {  // shortest fixed form: 10 and 2.5 rather than 10.000000
    std::string s = std::to_string(v);
    // The decimal point stops the trimming, so 10.000000 becomes "10." and then "10", and its own
    // zero stays; 2.500000 becomes "2.5".
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  };
  std::string t = "GRID_ANGLE 0\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nGRID_NUMBER_CELLS_X " +
                  std::to_string(wx.size()) + "\nGRID_NUMBER_CELLS_Y " + std::to_string(wy.size()) +
                  "\nGRID_RESOLUTION_X_BEGIN\n";
  for (float w : wx) t += num(w) + "\n";
  t += "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
  for (float w : wy) t += num(w) + "\n";
  t += "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
  for (float d : depths) t += num(d) + "\n";
  return t + "GRID_DEPTHS_END\n";
}

std::string summary_value_line(const std::string& label, const std::string& value) {
  std::string s = " " + label;
  // Pads or cuts to 39 characters, so the value starts in column 40 and a label over 38 characters
  // loses its end.
  s.resize(39, ' ');
  return s + value;
}

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  // The process id separates test programs running at once, the counter separates folders within
  // one process, and the random part avoids a leftover folder whose process id has come round
  // again.
  p_ = fs::temp_directory_path() /
       ("tqrtest-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
        std::to_string(rd() % 100000));
  fs::create_directories(p_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form reports a failed removal without throwing, which in a destructor would end
  // the test program.
  fs::remove_all(p_, ec);
}

std::string TempDir::write(const std::string& rel, const std::string& text) const {
  fs::path f = p_ / rel;
  fs::create_directories(f.parent_path());
  std::ofstream o(f, std::ios::binary);
  o << text;
  return f.string();
}

static std::string shell_quote(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
    if (c == '\'') r += "'\\''";
    else r += c;
  }
  return r + "'";
}

BusyProcessors::BusyProcessors(int n) {
  for (int k = 0; k < n; ++k) {
    const pid_t pid = fork();
    if (pid == 0) {
      // Volatile keeps the compiler from dropping the work; the child stays in this loop until the
      // destructor kills it.
      volatile unsigned long spin = 0;
      for (;;) spin = spin + 1;
    }
    if (pid > 0) pids_.push_back(pid);
  }
  // Long enough for the scheduler to have started every one of them.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

BusyProcessors::~BusyProcessors() {
  // All are signalled before any is waited for, so none keeps spinning meanwhile; waitpid then
  // clears the ended children from the process table.
  for (const int pid : pids_) kill(pid, SIGKILL);
  for (const int pid : pids_) waitpid(pid, nullptr, 0);
}

void expect_no_sanitizer_report(const std::string& out) {
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", ": runtime error: ",
                           "SUMMARY: UndefinedBehaviorSanitizer"})
    if (out.find(mark) != std::string::npos) {
      // A non-fatal failure, so the caller still gets its result, and one per output however many
      // marks it holds.
      ADD_FAILURE() << "sanitizer report from a started program:\n" << out;
      return;
    }
}

namespace {

RunResult run_program(const std::string& exe, const std::string& cwd, const std::vector<std::string>& args,
                      const std::string& stdin_text) {
  // Separate from cwd, so the captured files don't mix with the run's own; the folder goes on
  // return, hence the output is read before that.
  TempDir io;
  std::string in = io.write("stdin.txt", stdin_text);
  std::string cmd = "cd " + shell_quote(cwd) + " && " + shell_quote(exe);
  for (const auto& a : args) cmd += " " + shell_quote(a);
  cmd += " < " + shell_quote(in) + " > " + shell_quote((io.path() / "out.txt").string()) + " 2>&1";
  int rc = std::system(cmd.c_str());
  RunResult r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = read_file(io.path() / "out.txt");
  expect_no_sanitizer_report(r.out);
  return r;
}

}  // namespace

RunResult run_tqr2d(const std::string& cwd, const std::vector<std::string>& args, const std::string& stdin_text) {
  return run_program(TQR2D_EXE, cwd, args, stdin_text);
}

RunResult run_tqr2d_test_build(const std::string& cwd, const std::vector<std::string>& args,
                               const std::string& stdin_text) {
  return run_program(TQR2D_TEST_EXE, cwd, args, stdin_text);
}

std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> read_lines(const fs::path& p) {
  std::ifstream f(p);
  std::vector<std::string> v;
  std::string l;
  while (std::getline(f, l)) v.push_back(l);
  return v;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Numbers the cells not listed in land from 1 upwards. With nfull 5 and land {2, 4}, cell2full
// becomes 1, 3, 5, and full cells 1, 3 and 5 map to 1, 2 and 3.
void active_cells(int nfull, const std::vector<int>& land) {
  tqr::GEO_DEF& g = tqr::g_geo;
  g.ncellsfull = nfull;
  g.full2cell.resize(nfull, 0);
  std::vector<int> act;
  for (int k = 1; k <= nfull; ++k)
    if (std::find(land.begin(), land.end(), k) == land.end()) {
      act.push_back(k);
      g.full2cell(k) = static_cast<int>(act.size());
    }
  g.ncells = g.ncellsD = static_cast<int>(act.size());
  g.cell2full.resize(g.ncells, 0);
  for (size_t i = 0; i < act.size(); ++i) g.cell2full(static_cast<long>(i) + 1) = act[i];
}

bool contains_in_order(const std::string& hay, const std::vector<std::string>& needles) {
  size_t pos = 0;
  for (const auto& n : needles) {
    size_t k = hay.find(n, pos);
    if (k == std::string::npos) return false;
    // The next search starts past this match, so needles can't overlap: "aba" does not contain
    // "ab" then "ba".
    pos = k + n.size();
  }
  return true;
}

size_t count_of(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  // Advances by one character, so overlapping matches count: "aa" occurs twice in "aaa".
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

StopGuard::StopGuard() {
  tqr::set_stop_throws(true);
  tqr::g_diag.interactive = false;
  // The process id in the name keeps test programs running side by side from sharing a diagnostics
  // file.
  tqr::g_diag.dgfile = (fs::temp_directory_path() / ("tqrtest-diag-" + std::to_string(getpid()) + ".txt")).string();
}

StopGuard::~StopGuard() {
  tqr::diag_file().close();
  tqr::set_stop_throws(false);
}

}  // namespace tqrtest
