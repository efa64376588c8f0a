#include "main/team.h"

#include <dirent.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "solvers/solvers.h"

namespace tqr {

namespace {

// Sampling the load reads a file per thread of this program: at most this often.
constexpr double kSampleSeconds = 0.02;
// A team is the smallest of the last few samples, so one quiet moment of a busy machine does not
// bring back the full team.
constexpr int kWindow = 3;

struct TeamGovernor {
  int wanted = 0;  // team found by TEAM_ADAPT, 0 when it did not change the team
  bool sampled = false;
  std::chrono::steady_clock::time_point last{};
  std::array<int, kWindow> recent{};  // teams of the last samples (0 = none yet)
  int next = 0;
};
TeamGovernor g_team;

std::string read_small_file(const char* path) {
  std::ifstream f(path);
  if (!f) return {};
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Whether /proc/self/task/<name>/stat says the thread is runnable.
bool task_running(const char* name) {
  char path[96];
  std::snprintf(path, sizeof path, "/proc/self/task/%.40s/stat", name);
  const std::string s = read_small_file(path);
  // The state follows the command name, which may hold blanks and parentheses.
  const auto close = s.rfind(')');
  return close != std::string::npos && close + 2 < s.size() && s[close + 2] == 'R';
}

}  // namespace

int team_for_load(int wanted, int ncpu, int running, int own) {
  if (wanted <= 1 || ncpu <= 0 || running < 0 || own < 0) return wanted;
  const int others = std::max(running - own, 0);
  return std::clamp(ncpu - others, 1, wanted);
}

int loadavg_running(const std::string& text) {
  // "0.52 0.58 0.59 3/245 12345": runnable / all threads is the fourth field.
  std::istringstream in(text);
  std::string f1, f2, f3;
  long running = -1, total = -1;
  char slash = 0;
  if (!(in >> f1 >> f2 >> f3 >> running >> slash >> total) || slash != '/' || running < 0 ||
      total < running)
    return -1;
  return static_cast<int>(std::min(running, 1L << 20));
}

int own_running_threads() {
  DIR* d = opendir("/proc/self/task");
  if (!d) return -1;
  int n = 0;
  while (const dirent* e = readdir(d))
    if (e->d_name[0] != '.' && task_running(e->d_name)) ++n;
  closedir(d);
  return n;
}

bool team_independent_solver(int isolv) { return isolv == 0 || isolv == 3 || isolv == 4; }

void TEAM_ADAPT() {
  TeamGovernor& t = g_team;
  t.wanted = 0;
  const int wanted = omp_get_max_threads();
  if (wanted <= 1 || !team_independent_solver(g_solv.isolv)) return;
  const auto now = std::chrono::steady_clock::now();
  if (!t.sampled || std::chrono::duration<double>(now - t.last).count() >= kSampleSeconds) {
    t.sampled = true;
    t.last = now;
    // Own threads first: sleeping waits put them to sleep well before the load is read.
    const int own = own_running_threads();
    const int running = loadavg_running(read_small_file("/proc/loadavg"));
    t.recent[t.next] = team_for_load(wanted, omp_get_num_procs(), running, own);
    t.next = (t.next + 1) % kWindow;
  }
  int team = wanted;
  for (const int r : t.recent)
    if (r > 0) team = std::min(team, r);
  if (team >= wanted) return;
  t.wanted = wanted;
  omp_set_num_threads(team);
}

void TEAM_RESTORE() {
  if (g_team.wanted > 0) omp_set_num_threads(g_team.wanted);
  g_team.wanted = 0;
}

void TEAM_RESET() { g_team = TeamGovernor{}; }

}  // namespace tqr
