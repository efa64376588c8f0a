// Team of the flow and transport part of a step on a machine loaded by other programs.
#include <gtest/gtest.h>
#include <omp.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "utilities/team.h"
#include "solvers/solvers.h"
#include "support/test_support.h"

namespace {

using namespace tqr;

// Longer than the team's sample interval.
constexpr auto kInterval = std::chrono::milliseconds(300);

TEST(Team, SizeFromLoad) {
  struct Case {
    int wanted, ncpu, running, own, team;
  };
  const Case cases[] = {
      {8, 8, 1, 1, 8},    // idle machine
      {8, 8, 9, 1, 1},    // every processor busy: one thread
      {8, 8, 20, 1, 1},   // more busy programs than processors
      {8, 8, 5, 1, 4},    // four busy: the four left
      {8, 8, 8, 8, 8},    // this program's own spinning threads do not count
      {4, 8, 3, 1, 4},    // never more than asked for
      {1, 8, 1, 1, 1},    // one thread stays one
      {8, 8, -1, 1, 8},   // load unknown
      {8, 8, 3, -1, 8},   // own threads unknown
      {8, 0, 3, 1, 8},    // processors unknown
      {8, 8, 1, 3, 8},    // counts read at different moments
  };
  for (const Case& c : cases)
    EXPECT_EQ(team_for_load(c.wanted, c.ncpu, c.running, c.own), c.team)
        << c.wanted << " " << c.ncpu << " " << c.running << " " << c.own;
}

TEST(Team, LoadavgText) {
  EXPECT_EQ(loadavg_running("0.52 0.58 0.59 3/245 12345\n"), 3);
  EXPECT_EQ(loadavg_running("12.00 9.1 4.2 17/1200 99"), 17);
  for (const char* bad : {"", "0.5 0.5 0.5", "0.5 0.5 0.5 x/4 1", "0.5 0.5 0.5 3-4 1", "0.5 0.5 0.5 5/4 1"})
    EXPECT_EQ(loadavg_running(bad), -1) << bad;
  // This machine's own file reads, and this test's thread is runnable while it reads.
  EXPECT_GE(own_running_threads(), 1);
}

TEST(Team, ProcessorTicks) {
  const char* text =
      "cpu  100 0 50 800 10 0 0 0 0 0\n"
      "cpu0 10 1 4 100 5 1 2 3 7 0\n"
      "cpu1 0 0 0 200 0 0 0 0 0 0\n"
      "cpu2 30 0 10 60\n"
      "cpu3 25 0 25 50 0 0 0 0 0 0\n"
      "intr 1234 5 6 7\n"
      "cpu7 1000 0 0 0 0 0 0 0 0 0\n";
  auto set = [](std::initializer_list<int> cpus) {
    cpu_set_t s;
    CPU_ZERO(&s);
    for (const int c : cpus) CPU_SET(c, &s);
    return s;
  };
  struct Case {
    cpu_set_t cpus;
    int found;
    unsigned long long busy, total;
  };
  const Case cases[] = {
      {set({0}), 1, 21, 126},          // guest time is inside user time; iowait is idle
      {set({1, 3}), 2, 50, 300},
      {set({2}), 1, 40, 100},          // an older kernel's four fields
      {set({0, 1, 2, 3}), 4, 111, 526},
      {set({5}), 0, 0, 0},             // a processor the machine does not have
      {set({7}), 0, 0, 0},             // lines after the processors' are not theirs
  };
  for (const Case& c : cases) {
    unsigned long long busy = 9, total = 9;
    EXPECT_EQ(stat_busy_ticks(text, c.cpus, busy, total), c.found);
    EXPECT_EQ(busy, c.busy);
    EXPECT_EQ(total, c.total);
  }
  unsigned long long busy = 0, total = 0;
  for (const char* bad : {"", "intr 1 2 3\n", "cpu0 1 2\n"}) {
    const int found = stat_busy_ticks(bad, set({0}), busy, total);
    EXPECT_LE(found, 0) << bad;
    EXPECT_EQ(busy, 0u) << bad;
  }
  // This machine's own file, over the processors this test may use.
  cpu_set_t mine;
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  EXPECT_EQ(stat_busy_ticks(mine, busy, total), CPU_COUNT(&mine));
  EXPECT_GT(total, busy);
}

// Pinned to four of eight processors while other programs keep the other four busy (and 40 % of
// one of this program's): the four keep their full team, a team asked for more gets the four, the
// whole machine leaves four free, and four processors all busy leave one thread.
TEST(Team, ConfinedTeamFromTwoReadings) {
  auto text = [](unsigned long long t) {
    // 100 ticks a second each; processors 4 to 7 always busy, processor 0 running this program
    // (75 %), processor 3 another program (40 %).
    std::string s = "cpu  0 0 0 0 0 0 0 0 0 0\n";
    for (int c = 0; c < 8; ++c) {
      const unsigned long long busy = c >= 4 ? t : c == 0 ? t / 2 + t / 4 : c == 3 ? 2 * t / 5 : 0;
      s += "cpu" + std::to_string(c) + " " + std::to_string(busy) + " 0 0 " + std::to_string(t - busy) +
           " 0 0 0 0 0 0\n";
    }
    return s + "intr 0\n";
  };
  const std::string t0 = text(1000), t1 = text(1020);  // 0.2 s apart
  const double own = 0.75;  // this program's CPU seconds a second, all on processor 0
  struct Case {
    std::vector<int> cpus;
    int wanted, team;
  };
  const Case cases[] = {
      {{0, 1, 2, 3}, 4, 4}, {{0, 1, 2, 3}, 8, 4}, {{0, 1, 2, 3, 4, 5, 6, 7}, 8, 4}, {{4, 5, 6, 7}, 4, 1}};
  for (const Case& c : cases) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int k : c.cpus) CPU_SET(k, &set);
    unsigned long long b0 = 0, a0 = 0, b1 = 0, a1 = 0;
    const int n = static_cast<int>(c.cpus.size());
    ASSERT_EQ(stat_busy_ticks(t0, set, b0, a0), n);
    ASSERT_EQ(stat_busy_ticks(t1, set, b1, a1), n);
    const double busy = busy_processors(n, b0, a0, b1, a1);
    EXPECT_EQ(team_for_load(c.wanted, n, busy, own), c.team) << n << " processors, busy " << busy;
  }
  EXPECT_LT(busy_processors(4, 10, 100, 5, 200), 0.0);  // counters going back
  EXPECT_LT(busy_processors(4, 10, 100, 20, 100), 0.0);  // no time passed
}

// A program confined to some processors sizes its team from those alone: pinned to the less busy
// half of the processors, it drops to one thread while its own half is kept busy, and keeps its
// full team while the other half is.
TEST(Team, ConfinedToSomeProcessors) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &all)) cpus.push_back(c);
  if (cpus.size() < 4) GTEST_SKIP() << "fewer than four processors";
  const int before = omp_get_max_threads();
  struct Restore {
    cpu_set_t all;
    int threads;
    ~Restore() {
      sched_setaffinity(0, sizeof all, &all);
      omp_set_num_threads(threads);
      SOLV_DEFAULT();
      TEAM_RESET();
    }
  } restore{all, before};
  SOLV_DEFAULT();

  // The processors other programs use least make this program's half.
  std::vector<unsigned long long> b0(cpus.size()), t0(cpus.size());
  auto one = [](int c) {
    cpu_set_t s;
    CPU_ZERO(&s);
    CPU_SET(c, &s);
    return s;
  };
  for (size_t k = 0; k < cpus.size(); ++k) stat_busy_ticks(one(cpus[k]), b0[k], t0[k]);
  std::this_thread::sleep_for(kInterval);
  std::vector<std::pair<double, int>> load;
  for (size_t k = 0; k < cpus.size(); ++k) {
    unsigned long long b = 0, t = 0;
    stat_busy_ticks(one(cpus[k]), b, t);
    const double used = t > t0[k] ? static_cast<double>(b - b0[k]) / static_cast<double>(t - t0[k]) : 0.0;
    load.push_back({used, cpus[k]});
  }
  std::sort(load.begin(), load.end());
  const int half = static_cast<int>(cpus.size() / 2);
  cpu_set_t mine, other;
  CPU_ZERO(&mine);
  CPU_ZERO(&other);
  for (size_t k = 0; k < load.size(); ++k)
    CPU_SET(load[k].second, static_cast<int>(k) < half ? &mine : &other);

  // The team of one sample interval, with what other programs used of this test's processors
  // meanwhile (processors' worth, measured beside the team's own sampling).
  struct Sample {
    int team;
    double others;
  };
  auto sample = [half, &mine] {
    omp_set_num_threads(half);
    TEAM_RESET();
    unsigned long long b0 = 0, t0 = 0, b1 = 0, t1 = 0;
    stat_busy_ticks(mine, b0, t0);
    TEAM_ADAPT(g_solv.isolv);
    TEAM_RESTORE();
    std::this_thread::sleep_for(kInterval);
    TEAM_ADAPT(g_solv.isolv);
    stat_busy_ticks(mine, b1, t1);
    const double others =
        t1 > t0 ? half * static_cast<double>(b1 - b0) / static_cast<double>(t1 - t0) : 0.0;
    const Sample s{omp_get_max_threads(), others};
    TEAM_RESTORE();
    return s;
  };
  ASSERT_EQ(sched_setaffinity(0, sizeof mine, &mine), 0);
  {
    // This program's processors all busy: one thread.
    tqrtest::BusyProcessors busy(half);
    EXPECT_EQ(sample().team, 1);
  }
  {
    // Busy processes started from the other half stay there. Other programs may move onto this
    // half meanwhile: a sample they keep busy tells nothing, so the best of a few counts, and the
    // test is skipped when every sample was busy.
    ASSERT_EQ(sched_setaffinity(0, sizeof other, &other), 0);
    tqrtest::BusyProcessors busy(static_cast<int>(cpus.size()) - half);
    ASSERT_EQ(sched_setaffinity(0, sizeof mine, &mine), 0);
    int best = 0;
    double quietest = 1e9;
    for (int k = 0; k < 5 && best < half; ++k) {
      const Sample s = sample();
      best = std::max(best, s.team);
      quietest = std::min(quietest, s.others);
    }
    if (best < half && quietest >= 0.4)
      GTEST_SKIP() << "other programs kept this test's processors busy (" << quietest << ")";
    EXPECT_EQ(best, half);
  }
}

// Every thread sees what every other wrote before a barrier, phase after phase, and a region of
// another size can use the same barrier next.
TEST(Team, BarrierSeparatesThePhasesOfARegion) {
  TeamBarrier bar;
  for (const int threads : {4, 3, 1}) {
    std::vector<int> slot(static_cast<size_t>(threads), -1);
    std::atomic<int> wrong{0};
#pragma omp parallel num_threads(threads)
    {
      const int t = omp_get_thread_num(), nth = omp_get_num_threads();
      bar.join(nth);
      for (int phase = 0; phase < 200; ++phase) {
        slot[static_cast<size_t>(t)] = phase;
        bar.wait();
        for (int u = 0; u < nth; ++u)
          if (slot[static_cast<size_t>(u)] != phase) wrong.fetch_add(1);
        bar.wait();
      }
    }
    EXPECT_EQ(wrong.load(), 0) << threads;
  }
}

TEST(Team, SolversThatAllowIt) {
  for (int isolv = 0; isolv <= 8; ++isolv)
    EXPECT_EQ(team_independent_solver(isolv), isolv == 0 || isolv == 3 || isolv == 4) << isolv;
}

// Other programs on every processor: the flow's team shrinks to one thread and comes back after
// the step; a solver that splits its work by thread keeps the team it was given.
TEST(Team, ShrinksOnABusyMachine) {
  const int ncpu = omp_get_num_procs();
  if (ncpu < 2) GTEST_SKIP() << "one processor";
  const int before = omp_get_max_threads();
  omp_set_num_threads(ncpu);
  SOLV_DEFAULT();
  {
    tqrtest::BusyProcessors busy(ncpu);
    TEAM_RESET();
    // The first call starts the sample; the next one after the interval sizes the team.
    TEAM_ADAPT(g_solv.isolv);
    TEAM_RESTORE();
    std::this_thread::sleep_for(kInterval);
    TEAM_ADAPT(g_solv.isolv);
    EXPECT_EQ(omp_get_max_threads(), 1);
    int team = 0;
#pragma omp parallel
#pragma omp master
    team = omp_get_num_threads();
    EXPECT_EQ(team, 1);
    TEAM_RESTORE();
    EXPECT_EQ(omp_get_max_threads(), ncpu);

    g_solv.isolv = 2;  // symmetric Gauss-Seidel
    TEAM_RESET();
    TEAM_ADAPT(g_solv.isolv);
    EXPECT_EQ(omp_get_max_threads(), ncpu);
    TEAM_RESTORE();
    EXPECT_EQ(omp_get_max_threads(), ncpu);
  }
  SOLV_DEFAULT();
  TEAM_RESET();
  omp_set_num_threads(before);
}

}  // namespace

// A team that drops under load says so on the console, once however often it stays small.
// Confined to two processors that two busy programs hold.
TEST(Team, SaysOnceThatItShrank) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t two;
  CPU_ZERO(&two);
  int n = 0;
  for (int c = 0; c < CPU_SETSIZE && n < 2; ++c)
    if (CPU_ISSET(c, &all)) CPU_SET(c, &two), ++n;
  if (n < 2) GTEST_SKIP() << "one processor";
  const int before = omp_get_max_threads();
  struct Restore {
    cpu_set_t all;
    int threads;
    ~Restore() {
      sched_setaffinity(0, sizeof all, &all);
      omp_set_num_threads(threads);
      SOLV_DEFAULT();
      TEAM_RESET();
    }
  } restore{all, before};
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  omp_set_num_threads(2);
  SOLV_DEFAULT();
  TEAM_RESET();
  int smallest = 2;
  std::string out;
  {
    tqrtest::BusyProcessors busy(2);
    out = tqrtest::capture_stdout([&] {
      for (int k = 0; k < 4; ++k) {
        TEAM_ADAPT(g_solv.isolv);
        smallest = std::min(smallest, omp_get_max_threads());
        TEAM_RESTORE();
        std::this_thread::sleep_for(kInterval);
      }
    });
  }
  ASSERT_EQ(smallest, 1) << "the busy programs did not take the processors";
  const std::string said = "Thread team reduced from 2 to 1 thread: other programs hold the processors";
  EXPECT_EQ(tqrtest::count_of(out, said), 1u) << out;
  // A run that keeps its team says nothing.
  TEAM_RESET();
  out = tqrtest::capture_stdout([] {
    TEAM_ADAPT(g_solv.isolv);
    TEAM_RESTORE();
  });
  EXPECT_EQ(out.find("Thread team"), std::string::npos) << out;
}
