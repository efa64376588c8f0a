// Implicit flow steps (the time loop's TIMING, FLOW_IMP, FLOW_UPDATE) on an all-wet closed basin
// of n x n cells of 100 m, 10 m deep, started from a tilted water level, with the default solver
// and a 60 s step; 10^4, 10^5 and 10^6 cells on 1 and 8 threads. Reports cell-steps per second,
// outer iterations per step, and what the heap handed out per timed step (no field-sized buffer:
// only the report's short texts come and go) and in the untimed first step of the basin (which
// sizes the step's scratch arrays once).
#include <benchmark/benchmark.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "support/initial_level_hook.h"
#include "explicit/explicit.h"
#include "explicit/explicit_driver.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "main/driver.h"
#include "main/startup.h"
#include "main/tqr2d.h"
#include "solvers/solvers_lib.h"
#include "steering/steer_def.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "bench_grid_util.h"
#include "geospatial/tel_test_util.h"

namespace {

std::atomic<long long> g_allocs{0}, g_alloc_bytes{0};

}  // namespace

// Counting allocator for the whole benchmark program (the other benchmarks only pay an atomic add).
void* operator new(std::size_t n) {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  g_alloc_bytes.fetch_add(static_cast<long long>(n), std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
// GCC cannot see that these frees match the mallocs of the operator new above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr float kCell = 100.0f, kDepth = 10.0f;
int g_side = 0;  // side of the basin set up last
int g_tel_side = 0;  // side of the telescoping basin set up last
long long g_first_step_bytes = 0;
float g_length = 0.0f;

float g_seiche_amp = 0.05f;
// The basin's gravest mode along x.
float seiche(float x, float) { return g_seiche_amp * std::cos(3.14159265f * x / g_length); }

float tilted(float x, float y) { return tqrbench::tilted_level(x, y, g_length); }

// Discards what the start-up and the steps print on the console; a run that stops (the program
// exits from inside a step) shows the end of what it printed.
struct QuietConsole;
QuietConsole* g_quiet = nullptr;
struct QuietConsole {
  std::ostringstream sink;
  std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
  QuietConsole() { g_quiet = this; }
  ~QuietConsole() {
    std::cout.rdbuf(old);
    g_quiet = nullptr;
  }
};
void show_stop() {
  if (!g_quiet) return;
  std::cout.rdbuf(g_quiet->old);
  const std::string text = g_quiet->sink.str();
  std::cerr << "The run stopped:\n" << text.substr(text.size() > 3000 ? text.size() - 3000 : 0) << '\n';
}

namespace fs = std::filesystem;

// The run folder of the basin set up last: the steps append to its diagnostic file. Removed when
// the next size is set up and at the end of the program.
tqrbench::RunFolder g_folder;

// Starts a run on the n x n basin in a fresh folder (once per size, step and start), as the
// program does.
int g_dt = 0;
float (*g_level)(float, float) = nullptr;
void ensure_basin(int n, int dt = 60, float (*level)(float, float) = tilted) {
  if (g_side == n && g_dt == dt && g_level == level) return;
  if (g_folder.home.empty()) {
    std::atexit([] { g_folder.leave(); });
    std::atexit(show_stop);  // runs first
  }
  g_folder.enter("tqr_bench_flow", n);
  {
    tqrbench::write_basin_grid(n, kCell, kDepth);
    std::ofstream c("basin.tqcards");
    c << "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP " << dt
      << " sec\nSIMULATION_DURATION 10000 hrs\nEND_PARAMETERS\n";
  }
  g_length = kCell * static_cast<float>(n);
  {
    QuietConsole quiet;
    tqr::g_run = tqr::RUN_DEF{};
    tqr::STEERING_DEFAULT();
    tqr::g_initial_level_hook = level;
    std::istringstream in;
    tqr::GET_COM_ARG({"basin.tqcards", "--non-interactive"}, in);
    tqr::g_run.flowon = true;
    tqr::SOLUTION_SCHEME_OPTION();
    tqr::PRESTART();
    tqr::g_initial_level_hook = nullptr;
    // The first step sizes the scratch arrays of the step (once per grid); the timed steps
    // follow it.
    const long long b0 = g_alloc_bytes.load();
    tqr::TIMING();
    tqr::FLOW_IMP();
    tqr::FLOW_UPDATE();
    g_first_step_bytes = g_alloc_bytes.load() - b0;
  }
  g_side = n;
  g_tel_side = 0;
  g_dt = dt;
  g_level = level;
}

void BM_FlowStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  ensure_basin(n);
  omp_set_num_threads(threads);
  long long outer = 0, allocs = 0, bytes = 0;
  const long s1 = tqr::precond_solves(1), k1 = tqr::precond_steps(1), b1 = tqr::precond_builds(1);
  const long s2 = tqr::precond_solves(2), k2 = tqr::precond_steps(2);
  {
    QuietConsole quiet;
    for (auto _ : state) {
      const long long a0 = g_allocs.load(), b0 = g_alloc_bytes.load();
      tqr::TIMING();
      tqr::FLOW_IMP();
      tqr::FLOW_UPDATE();
      allocs += g_allocs.load() - a0;
      bytes += g_alloc_bytes.load() - b0;
      outer += tqr::g_flow.iter;
      quiet.sink.str("");
    }
  }
  const double steps = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * tqr::g_geo.ncells);  // items/s = cell-steps/s
  state.counters["cells"] = tqr::g_geo.ncells;
  state.counters["outer_iter/step"] = static_cast<double>(outer) / steps;
  state.counters["allocs/step"] = static_cast<double>(allocs) / steps;
  state.counters["alloc_bytes/step"] = static_cast<double>(bytes) / steps;
  state.counters["first_step_alloc_bytes"] = static_cast<double>(g_first_step_bytes);
  const double ps = static_cast<double>(tqr::precond_solves(1) - s1);
  const double us = static_cast<double>(tqr::precond_solves(2) - s2);
  state.counters["p_krylov/solve"] = ps > 0 ? static_cast<double>(tqr::precond_steps(1) - k1) / ps : 0.0;
  state.counters["u_krylov/solve"] = us > 0 ? static_cast<double>(tqr::precond_steps(2) - k2) / us : 0.0;
  state.counters["p_rebuilds/step"] = static_cast<double>(tqr::precond_builds(1) - b1) / steps;
  omp_set_num_threads(omp_get_num_procs());
}
// (basin side, threads)
BENCHMARK(BM_FlowStep)
    ->ArgsProduct({{100, 316, 1000}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Time to solution: five periods of the basin's gravest seiche (amplitude 5 cm) from its start,
// at a given step (the largest keeping the period error below 0.5 %). The period is taken from
// the upward zero crossings of the level in the first cell, against 2 L / sqrt(g h). One
// iteration; the start-up and its first step (which sizes the scratch arrays) are not timed.
void BM_SeicheToSolution(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  const int dt = static_cast<int>(state.range(2));
  g_side = 0;  // a fresh start each time: the untimed first step of ensure_basin is not wanted
  omp_set_num_threads(threads);
  g_length = kCell * static_cast<float>(n);
  const double grav = 9.81;  // the flow's own g
  const double period = 2.0 * g_length / std::sqrt(grav * kDepth);
  const int steps = static_cast<int>(std::ceil(5.0 * period / dt));
  double measured = 0.0, amp_end = 0.0;
  long long outer = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ensure_basin(n, dt, seiche);
    state.ResumeTiming();
    QuietConsole quiet;
    std::vector<double> up, series;
    series.reserve(steps);
    double t0 = 0.0, e0 = tqr::g_flow.p(1) / tqr::g_flow.grav;
    for (int s = 1; s < steps; ++s) {
      tqr::TIMING();
      tqr::FLOW_IMP();
      tqr::FLOW_UPDATE();
      outer += tqr::g_flow.iter;
      quiet.sink.str("");
      const double e = tqr::g_flow.p(1) / tqr::g_flow.grav, t = tqr::g_time.timesec8;
      series.push_back(e);
      if (e0 < 0.0 && e >= 0.0) up.push_back(t0 + (t - t0) * (-e0) / (e - e0));
      if (s >= steps - static_cast<int>(period / dt) - 1) amp_end = std::max(amp_end, std::fabs(e));
      t0 = t, e0 = e;
    }
    if (up.size() >= 2) measured = (up.back() - up.front()) / static_cast<double>(up.size() - 1);
    // The level series of the first cell, for comparing runs: to the file TQR_SEICHE_SERIES names.
    if (const char* f = std::getenv("TQR_SEICHE_SERIES")) {
      std::ofstream o(std::string(f) + "_" + std::to_string(n) + "_" + std::to_string(threads) + ".txt");
      o.precision(9);
      for (size_t k = 0; k < series.size(); ++k) o << series[k] << '\n';
    }
  }
  state.counters["cells"] = tqr::g_geo.ncells;
  state.counters["steps"] = steps;
  state.counters["outer_iter/step"] = static_cast<double>(outer) / (steps - 1);
  state.counters["period_s"] = measured;
  state.counters["period_err_%"] = 100.0 * std::fabs(measured - period) / period;
  state.counters["amplitude_end_m"] = amp_end;
  g_side = 0;
  omp_set_num_threads(omp_get_num_procs());
}
// (basin side, threads, time step in s)
BENCHMARK(BM_SeicheToSolution)
    ->Args({316, 1, 120})
    ->Args({316, 8, 120})
    ->Args({1000, 1, 360})
    ->Args({1000, 8, 360})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// ---- Explicit steps ----------------------------------------------------------------------
// The same basin with SOLUTION_SCHEME EXP at dt 5.05 s (Courant 0.5 on 100 m cells, 10 m deep):
// whole explicit steps (EXP_C_STEP). An explicit run always starts level, so the seiche is set
// after the start-up.
int g_exp_side = 0;
void ensure_exp_basin(int n, float (*level)(float, float)) {
  if (g_exp_side == n) return;
  if (g_folder.home.empty()) {
    std::atexit([] { g_folder.leave(); });
    std::atexit(show_stop);
  }
  g_side = 0;
  g_tel_side = 0;
  g_folder.enter("tqr_bench_exp", n);
  {
    tqrbench::write_basin_grid(n, kCell, kDepth);
    std::ofstream c("basin.tqcards");
    c << "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSOLUTION_SCHEME EXP\n"
         "HYDRO_TIMESTEP 5.05 sec\nSIMULATION_DURATION 10000 hrs\nEND_PARAMETERS\n";
  }
  g_length = kCell * static_cast<float>(n);
  {
    QuietConsole quiet;
    tqr::g_run = tqr::RUN_DEF{};
    tqr::STEERING_DEFAULT();
    std::istringstream in;
    tqr::GET_COM_ARG({"basin.tqcards", "--non-interactive"}, in);
    tqr::g_run.flowon = true;
    tqr::SOLUTION_SCHEME_OPTION();
    tqr::PRESTART_EXP_SHARED();
    tqr::SIM_START_PRINT();
    tqr::EXP_C_START();
    for (int i = 1; i <= tqr::g_geo.ncells; ++i) tqr::g_flow.eta(i) = level(tqr::g_geo.x(i), tqr::g_geo.y(i));
    tqr::UPDATEDUMMYCELLS(tqr::g_flow.eta);
    tqr::g_exp.etanew = tqr::g_flow.eta;
    tqr::EXP_C_STEP();
  }
  g_exp_side = n;
}

void BM_ExpStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  ensure_exp_basin(n, tilted);
  omp_set_num_threads(threads);
  long long allocs = 0, bytes = 0;
  {
    QuietConsole quiet;
    for (auto _ : state) {
      const long long a0 = g_allocs.load(), b0 = g_alloc_bytes.load();
      tqr::EXP_C_STEP();
      allocs += g_allocs.load() - a0;
      bytes += g_alloc_bytes.load() - b0;
      quiet.sink.str("");
    }
  }
  const double steps = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * tqr::g_geo.ncells);  // items/s = cell-steps/s
  state.counters["cells"] = tqr::g_geo.ncells;
  state.counters["allocs/step"] = static_cast<double>(allocs) / steps;
  state.counters["alloc_bytes/step"] = static_cast<double>(bytes) / steps;
  omp_set_num_threads(omp_get_num_procs());
}
// (basin side, threads)
BENCHMARK(BM_ExpStep)
    ->ArgsProduct({{100, 316, 1000}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The telescoping form of the basin: nc x nc coarse cells of 100 m with the east half refined to
// 50 m (2.5 nc^2 cells), one refinement step across the middle; whole explicit steps
// (EXP_T_STEP) at dt 2.5 s (Courant 0.5 on the 50 m cells).
void ensure_tel_basin(int nc) {
  if (g_tel_side == nc) return;
  if (g_folder.home.empty()) {
    std::atexit([] { g_folder.leave(); });
    std::atexit(show_stop);
  }
  g_side = 0;
  g_exp_side = 0;
  g_folder.enter("tqr_bench_tel", nc);
  {
    std::ofstream t("basin.tel");
    t << teltest::tel_text(teltest::refined_recs(nc, nc, kCell, kDepth, [nc](int i, int) { return i >= nc / 2; },
                                                 teltest::coarse_first));
    std::ofstream c("basin.tqcards");
    c << "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSOLUTION_SCHEME EXP\n"
         "HYDRO_TIMESTEP 2.5 sec\nSIMULATION_DURATION 10000 hrs\nEND_PARAMETERS\n";
  }
  g_length = kCell * static_cast<float>(nc);
  {
    QuietConsole quiet;
    tqr::g_run = tqr::RUN_DEF{};
    tqr::STEERING_DEFAULT();
    std::istringstream in;
    tqr::GET_COM_ARG({"basin.tqcards", "--non-interactive"}, in);
    tqr::g_run.flowon = true;
    tqr::SOLUTION_SCHEME_OPTION();
    tqr::PRESTART_EXP_SHARED();
    tqr::SIM_START_PRINT();
    tqr::EXP_T_START();
    for (int i = 1; i <= tqr::g_geo.ncells; ++i) tqr::g_flow.eta(i) = tilted(tqr::g_geo.x(i), tqr::g_geo.y(i));
    for (int k = 1; k <= tqr::g_exp.nghostpair; ++k)
      tqr::g_flow.eta(tqr::g_exp.ghostpair(2, k)) = tqr::g_flow.eta(tqr::g_exp.ghostpair(1, k));
    tqr::g_exp.etanew = tqr::g_flow.eta;
    tqr::EXP_T_STEP();
  }
  g_tel_side = nc;
}

void BM_ExpStepTel(benchmark::State& state) {
  const int nc = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  ensure_tel_basin(nc);
  omp_set_num_threads(threads);
  long long allocs = 0, bytes = 0;
  {
    QuietConsole quiet;
    for (auto _ : state) {
      const long long a0 = g_allocs.load(), b0 = g_alloc_bytes.load();
      tqr::EXP_T_STEP();
      allocs += g_allocs.load() - a0;
      bytes += g_alloc_bytes.load() - b0;
      quiet.sink.str("");
    }
  }
  const double steps = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * tqr::g_geo.ncells);  // items/s = cell-steps/s
  state.counters["cells"] = tqr::g_geo.ncells;
  state.counters["allocs/step"] = static_cast<double>(allocs) / steps;
  state.counters["alloc_bytes/step"] = static_cast<double>(bytes) / steps;
  omp_set_num_threads(omp_get_num_procs());
}
// (coarse side, threads): 10^5 and 10^6 cells
BENCHMARK(BM_ExpStepTel)
    ->ArgsProduct({{200, 632}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Time to solution of the explicit solver: the five seiche periods of BM_SeicheToSolution at
// dt 5.05 s (20,000 steps at 10^6 cells). One iteration; the start-up is not timed.
void BM_ExpSeicheToSolution(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  g_exp_side = 0;
  g_tel_side = 0;
  omp_set_num_threads(threads);
  g_length = kCell * static_cast<float>(n);
  const double grav = 9.806, dt = 5.05;
  const double period = 2.0 * g_length / std::sqrt(grav * kDepth);
  const int steps = static_cast<int>(std::ceil(5.0 * period / dt));
  double measured = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    ensure_exp_basin(n, seiche);
    state.ResumeTiming();
    QuietConsole quiet;
    std::vector<double> up;
    double t0 = tqr::g_time.timesec8, e0 = tqr::g_flow.eta(1);
    for (int s = 1; s < steps; ++s) {
      tqr::EXP_C_STEP();
      quiet.sink.str("");
      const double e = tqr::g_flow.eta(1), t = tqr::g_time.timesec8;
      if (e0 < 0.0 && e >= 0.0) up.push_back(t0 + (t - t0) * (-e0) / (e - e0));
      t0 = t, e0 = e;
    }
    if (up.size() >= 2) measured = (up.back() - up.front()) / static_cast<double>(up.size() - 1);
  }
  state.counters["cells"] = tqr::g_geo.ncells;
  state.counters["steps"] = steps;
  state.counters["period_s"] = measured;
  state.counters["period_err_%"] = 100.0 * std::fabs(measured - period) / period;
  g_exp_side = 0;
  g_tel_side = 0;
  omp_set_num_threads(omp_get_num_procs());
}
// (basin side, threads)
BENCHMARK(BM_ExpSeicheToSolution)
    ->Args({316, 1})
    ->Args({316, 8})
    ->Args({1000, 1})
    ->Args({1000, 8})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
