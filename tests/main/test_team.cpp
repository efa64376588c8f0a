// Team of the flow and transport part of a step on a machine loaded by other programs.
#include <gtest/gtest.h>
#include <omp.h>

#include "main/team.h"
#include "solvers/solvers.h"
#include "support/test_support.h"

namespace {

using namespace tqr;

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
    TEAM_ADAPT();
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
    TEAM_ADAPT();
    EXPECT_EQ(omp_get_max_threads(), ncpu);
    TEAM_RESTORE();
    EXPECT_EQ(omp_get_max_threads(), ncpu);
  }
  SOLV_DEFAULT();
  TEAM_RESET();
  omp_set_num_threads(before);
}

}  // namespace
