// Thread team of the flow and transport part of a time step, sized to the machine's load.
//
// A parallel region waits at its barriers for its slowest thread. When other programs keep the
// processors busy, threads of a full team are pushed off their processors in turn and every
// barrier waits for one of them: 8 threads then take longer than one. Before the step's flow and
// transport the team shrinks to the processors that other programs leave free, and it is put
// back afterwards. Only solvers whose results do not depend on the team size allow this, so a
// run gives the same bits whatever the load.
#pragma once

#include <string>

namespace tqr {

// Threads to use when `wanted` are asked for on `ncpu` processors while `running` threads are
// runnable, `own` of them this program's. Unknown counts (negative) leave `wanted`.
int team_for_load(int wanted, int ncpu, int running, int own);
// Runnable threads of the machine from the text of /proc/loadavg, -1 when it cannot be read.
int loadavg_running(const std::string& text);
// Runnable threads of this program (state R in /proc/self/task/*/stat), -1 when unknown.
int own_running_threads();
// Whether matrix solver `isolv` gives the same bits for any team size (the Krylov solvers; the
// sweeps and five-point solvers split their work by thread).
bool team_independent_solver(int isolv);

// Shrinks the team of the parallel regions that follow to the processors left free (the load is
// sampled at most every 20 ms); no effect for team-dependent solvers or a team of one.
void TEAM_ADAPT();
// Puts back the team that TEAM_ADAPT found.
void TEAM_RESTORE();
// Forgets the load samples and the team found (tests).
void TEAM_RESET();

// TEAM_ADAPT for the lifetime of the object; the team is put back also when a stop unwinds it.
class LoadAdaptedTeam {
 public:
  LoadAdaptedTeam() { TEAM_ADAPT(); }
  ~LoadAdaptedTeam() { TEAM_RESTORE(); }
  LoadAdaptedTeam(const LoadAdaptedTeam&) = delete;
  LoadAdaptedTeam& operator=(const LoadAdaptedTeam&) = delete;
};

}  // namespace tqr
