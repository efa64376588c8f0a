#include "utilities/team.h"

#include <dirent.h>
#include <fcntl.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "utilities/diag_lib.h"

namespace tqr {

namespace {

// The busy time of the processors is counted in clock ticks (10 ms on most systems): a sample
// spans enough of them to tell a busy processor from a free one.
constexpr double kSampleSeconds = 0.2;
// A team is the smallest of the last few samples, so one quiet moment of a busy machine does not
// bring back the full team.
constexpr int kWindow = 3;

struct TeamGovernor {
  int wanted = 0;  // team found by TEAM_ADAPT, 0 when it did not change the team
  bool sampled = false;  // a sample interval has started
  bool statok = false;   // its start has the processors' busy time
  std::chrono::steady_clock::time_point last{};
  double owncpu = 0.0;  // CPU seconds of this program at the start of the interval
  unsigned long long busy = 0, total = 0;  // ticks of the allowed processors at its start
  cpu_set_t mask{};     // processors this program could use at its start
  std::array<int, kWindow> recent{};  // teams of the last samples (0 = none yet)
  int next = 0;
  bool told = false;  // the console has been told of a smaller team
};
TeamGovernor g_team;

// Reads up to `n` - 1 bytes of a small file into `buf` (terminated), false when it cannot.
bool read_into(const char* path, char* buf, size_t n) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t have = 0;
  while (have + 1 < n) {
    const ssize_t r = ::read(fd, buf + have, n - 1 - have);
    if (r <= 0) break;
    have += static_cast<size_t>(r);
  }
  ::close(fd);
  buf[have] = '\0';
  return have > 0;
}

// Whether /proc/self/task/<name>/stat says the thread is runnable.
bool task_running(const char* name) {
  char path[96];
  std::snprintf(path, sizeof path, "/proc/self/task/%.40s/stat", name);
  char buf[512];
  if (!read_into(path, buf, sizeof buf)) return false;
  // The state follows the command name, which may hold blanks and parentheses.
  const char* close = std::strrchr(buf, ')');
  return close != nullptr && close[1] == ' ' && close[2] == 'R';
}

double process_cpu_seconds() {
  timespec ts{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return -1.0;
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// One line of /proc/stat. Returns 0 for a line that is not about processors, 1 for the
// machine's total ("cpu "), 2 for a processor's line, whose number and ticks are then set.
int stat_line(std::string_view line, int& cpu, unsigned long long& busy, unsigned long long& total) {
  if (line.substr(0, 3) != "cpu") return 0;
  const char* p = line.data() + 3;
  const char* end = line.data() + line.size();
  if (p == end || *p < '0' || *p > '9') return 1;
  auto [q, ec] = std::from_chars(p, end, cpu);
  if (ec != std::errc()) return 1;
  p = q;
  // user nice system idle iowait irq softirq steal (guest time is inside user time)
  unsigned long long v[8] = {};
  int k = 0;
  for (; k < 8; ++k) {
    while (p < end && *p == ' ') ++p;
    auto [r, e] = std::from_chars(p, end, v[k]);
    if (e != std::errc()) break;
    p = r;
  }
  if (k < 4) return 1;
  const unsigned long long idle = v[3] + v[4];
  busy = v[0] + v[1] + v[2] + v[5] + v[6] + v[7];
  total = busy + idle;
  return 2;
}

// Adds a line to the sums over `cpus`; false once the processor lines are over.
bool add_stat_line(std::string_view line, const cpu_set_t& cpus, int& found, unsigned long long& busy,
                   unsigned long long& total) {
  int cpu = -1;
  unsigned long long b = 0, t = 0;
  const int kind = stat_line(line, cpu, b, t);
  if (kind == 0) return found < 0;  // lines before the processors' are skipped
  if (found < 0) found = 0;
  if (kind == 2 && cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET(cpu, &cpus)) {
    ++found;
    busy += b;
    total += t;
  }
  return true;
}

}  // namespace

int team_for_load(int wanted, int ncpu, double busy, double own) {
  if (wanted <= 1 || ncpu <= 0 || !(busy >= 0.0) || !(own >= 0.0)) return wanted;
  const double others = std::max(busy - own, 0.0);
  const double free = std::round(static_cast<double>(ncpu) - std::min(others, static_cast<double>(ncpu)));
  return std::clamp(static_cast<int>(free), 1, wanted);
}

int loadavg_running(std::string_view text) {
  // "0.52 0.58 0.59 3/245 12345": runnable / all threads is the fourth field.
  const char* p = text.data();
  const char* end = p + text.size();
  for (int f = 0; f < 3; ++f) {
    while (p < end && *p == ' ') ++p;
    const char* s = p;
    while (p < end && *p != ' ' && *p != '\n') ++p;
    if (p == s) return -1;
  }
  while (p < end && *p == ' ') ++p;
  long running = -1, all = -1;
  auto [q, e1] = std::from_chars(p, end, running);
  if (e1 != std::errc() || q == end || *q != '/') return -1;
  auto [r, e2] = std::from_chars(q + 1, end, all);
  if (e2 != std::errc() || running < 0 || all < running) return -1;
  (void)r;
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

int stat_busy_ticks(std::string_view text, const cpu_set_t& cpus, unsigned long long& busy,
                    unsigned long long& total) {
  busy = total = 0;
  int found = -1;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    if (!add_stat_line(line, cpus, found, busy, total)) break;
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return found;
}

int stat_busy_ticks(const cpu_set_t& cpus, unsigned long long& busy, unsigned long long& total) {
  busy = total = 0;
  const int fd = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  // Processor lines are short; the long lines after them are never read to their end.
  char buf[4096];
  size_t have = 0;
  int found = -1;
  bool more = true;
  while (more) {
    const ssize_t r = ::read(fd, buf + have, sizeof buf - have);
    if (r <= 0) break;
    have += static_cast<size_t>(r);
    size_t start = 0;
    while (more) {
      const void* nl = std::memchr(buf + start, '\n', have - start);
      if (nl == nullptr) break;
      const size_t stop = static_cast<size_t>(static_cast<const char*>(nl) - buf);
      more = add_stat_line(std::string_view(buf + start, stop - start), cpus, found, busy, total);
      start = stop + 1;
    }
    if (start == 0 && have == sizeof buf) break;  // a line longer than the buffer
    std::memmove(buf, buf + start, have - start);
    have -= start;
  }
  ::close(fd);
  return found;
}

double busy_processors(int ncpu, unsigned long long busy0, unsigned long long total0,
                       unsigned long long busy1, unsigned long long total1) {
  if (ncpu <= 0 || busy1 < busy0 || total1 <= total0) return -1.0;
  return static_cast<double>(ncpu) * static_cast<double>(busy1 - busy0) / static_cast<double>(total1 - total0);
}

bool team_independent_solver(int isolv) { return isolv == 0 || isolv == 3 || isolv == 4; }

namespace {

// Team from the interval since the previous sample, then starts the next interval; 0 when the
// interval gives none (first sample, processors changed, counters unreadable).
int sample_team(TeamGovernor& t, int wanted, std::chrono::steady_clock::time_point now) {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) != 0 || CPU_COUNT(&mask) < 1) {
    CPU_ZERO(&mask);
    for (int c = 0; c < std::min(omp_get_num_procs(), CPU_SETSIZE); ++c) CPU_SET(c, &mask);
  }
  const int ncpu = CPU_COUNT(&mask);
  const double own = process_cpu_seconds();
  unsigned long long busy = 0, total = 0;
  const bool statok = stat_busy_ticks(mask, busy, total) > 0;
  int team = 0;
  if (statok) {
    const double wall = std::chrono::duration<double>(now - t.last).count();
    const double busycpus = busy_processors(ncpu, t.busy, t.total, busy, total);
    if (t.sampled && t.statok && CPU_EQUAL(&mask, &t.mask) && busycpus >= 0.0 && wall > 0.0 &&
        own >= 0.0 && t.owncpu >= 0.0)
      team = team_for_load(wanted, ncpu, busycpus, (own - t.owncpu) / wall);
  } else {
    // No per-processor times: the machine's runnable threads, own threads first (sleeping waits
    // put them to sleep well before the load is read).
    const int mine = own_running_threads();
    char buf[128];
    const int running = read_into("/proc/loadavg", buf, sizeof buf) ? loadavg_running(buf) : -1;
    team = team_for_load(wanted, ncpu, running, mine);
  }
  t.sampled = true;
  t.statok = statok;
  t.last = now;
  t.owncpu = own;
  t.busy = busy;
  t.total = total;
  t.mask = mask;
  return team;
}

}  // namespace

void TEAM_ADAPT(int isolv) {
  TeamGovernor& t = g_team;
  t.wanted = 0;
  const int wanted = omp_get_max_threads();
  if (wanted <= 1 || !team_independent_solver(isolv)) return;
  // Measurements of the thread scaling keep the team they asked for whatever the load.
  static const bool fixed = std::getenv("TQR2D_FIXED_TEAM") != nullptr;
  if (fixed) return;
  const auto now = std::chrono::steady_clock::now();
  if (!t.sampled || std::chrono::duration<double>(now - t.last).count() >= kSampleSeconds) {
    const int found = sample_team(t, wanted, now);
    if (found > 0) {
      t.recent[static_cast<size_t>(t.next)] = found;
      t.next = (t.next + 1) % kWindow;
    }
  }
  int team = wanted;
  for (const int r : t.recent)
    if (r > 0) team = std::min(team, r);
  if (team >= wanted) return;
  t.wanted = wanted;
  omp_set_num_threads(team);
  // Said once: a run that slows down under load says why (its results stay the same).
  if (!t.told) {
    t.told = true;
    console_line("Thread team reduced from " + std::to_string(wanted) + " to " + std::to_string(team) +
                 (team == 1 ? " thread" : " threads") +
                 ": other programs hold the processors (the results do not depend on the team size)");
  }
}

void TEAM_RESTORE() {
  if (g_team.wanted > 0) omp_set_num_threads(g_team.wanted);
  g_team.wanted = 0;
}

void TEAM_RESET() { g_team = TeamGovernor{}; }

void TeamBarrier::wait() {
  const int gen = generation_.load(std::memory_order_acquire);
  if (arrived_.fetch_add(1, std::memory_order_acq_rel) == threads_.load(std::memory_order_relaxed) - 1) {
    arrived_.store(0, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    return;
  }
  for (int spin = 0; generation_.load(std::memory_order_acquire) == gen; ++spin)
    if (spin >= 256) std::this_thread::yield();
}

}  // namespace tqr
