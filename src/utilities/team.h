// Thread team of the flow and transport part of a time step, sized to the machine's load.
//
// A parallel region waits at its barriers for its slowest thread. When other programs keep the
// processors busy, threads of a full team are pushed off their processors in turn and every
// barrier waits for one of them: 8 threads then take longer than one. Before the step's flow and
// transport the team shrinks to the processors that other programs leave free, and it is put
// back afterwards. Only solvers whose results do not depend on the team size allow this, so a
// run gives the same bits whatever the load.
//
// The free processors are counted among those the program may run on (its affinity mask, as set
// by taskset or a batch system): their busy time from /proc/stat over the last sample interval,
// less the CPU time of this program itself. Where /proc/stat cannot be read, the machine's
// runnable threads from /proc/loadavg stand in. Sampling allocates nothing.
#pragma once

#include <sched.h>

#include <atomic>
#include <string_view>

namespace tqr {

// Grids below this many cells gain nothing from a second thread (the 100 x 100 seiche's step is as
// fast on one thread as on two or more); the start-up says so when more are asked for.
constexpr int kThreadsPayCells = 50000;

// Threads to use when `wanted` are asked for on `ncpu` processors of which `busy` processors'
// worth are in use, `own` of them by this program (counts or averages over a sample). Unknown
// values (negative) leave `wanted`.
int team_for_load(int wanted, int ncpu, double busy, double own);
// Runnable threads of the machine from the text of /proc/loadavg, -1 when it cannot be read.
int loadavg_running(std::string_view text);
// Runnable threads of this program (state R in /proc/self/task/*/stat), -1 when unknown.
int own_running_threads();
// Busy and total time (in clock ticks) summed over the processors of `cpus`, from the per-processor
// lines ("cpuN user nice system idle iowait irq softirq steal ...") of /proc/stat text; busy is
// all but idle and iowait. Returns the number of processors found, -1 when the text has none.
int stat_busy_ticks(std::string_view text, const cpu_set_t& cpus, unsigned long long& busy,
                    unsigned long long& total);
// The same read from /proc/stat itself through a fixed buffer.
int stat_busy_ticks(const cpu_set_t& cpus, unsigned long long& busy, unsigned long long& total);
// Processors' worth of busy time of `ncpu` processors between two readings of their summed busy
// and total ticks; -1 when the readings give none (no time passed, counters going back).
double busy_processors(int ncpu, unsigned long long busy0, unsigned long long total0,
                       unsigned long long busy1, unsigned long long total1);
// Whether matrix solver `isolv` gives the same bits for any team size (the Krylov solvers; the
// sweeps and five-point solvers split their work by thread).
bool team_independent_solver(int isolv);

// Shrinks the team of the parallel regions that follow to the processors left free (the load is
// sampled at most every 0.2 s; the first call only starts the sample); no effect when matrix
// solver `isolv` is team-dependent, nor for a team of one.
void TEAM_ADAPT(int isolv);
// Puts back the team that TEAM_ADAPT found.
void TEAM_RESTORE();
// Forgets the load samples and the team found (tests).
void TEAM_RESET();

// Barrier of the threads of one parallel region that spins briefly and then yields its processor.
// A sleeping wait (the program's default wait policy) takes tens of microseconds to wake a thread,
// as long as a short loop of the step; spinning costs nothing while every thread has a processor,
// which the load-sized team sees to. Every thread of the region calls join() with the team size
// before its first wait; one region uses a barrier at a time.
class TeamBarrier {
 public:
  void join(int threads) { threads_.store(threads, std::memory_order_relaxed); }
  void wait();

 private:
  alignas(64) std::atomic<int> arrived_{0};
  alignas(64) std::atomic<int> generation_{0};
  std::atomic<int> threads_{1};
};

// TEAM_ADAPT for the lifetime of the object; the team is put back also when a stop unwinds it.
class LoadAdaptedTeam {
 public:
  explicit LoadAdaptedTeam(int isolv) { TEAM_ADAPT(isolv); }
  ~LoadAdaptedTeam() { TEAM_RESTORE(); }
  LoadAdaptedTeam(const LoadAdaptedTeam&) = delete;
  LoadAdaptedTeam& operator=(const LoadAdaptedTeam&) = delete;
};

}  // namespace tqr
