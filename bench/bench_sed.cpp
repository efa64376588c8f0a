// Implicit sediment steps (SED_IMP after the flow step of the time loop) on an all-wet closed
// basin of n x n cells of 100 m, 10 m deep, started from a tilted water level so the currents
// carry sediment: one grain size (0.2 mm) or three classes over a mixed bed, van Rijn capacity,
// constant correction factor; 10^4, 10^5 and 10^6 cells on 1 and 8 threads. Reports cell-steps
// per second of the sediment step alone, its outer iterations per step, and the ratio of its time
// to the flow step's time in the same steps. The currents stay below the threshold of motion, so
// the basin starts with 0.1 kg/m3 in suspension that settles over the steps.
// BM_SedStepLundVant runs the default formula and profile (Lund-VANT capacity, exponential
// correction factor) with three classes and reports the share of the Lund-VANT capacity in the
// sediment step ("lundvant/sed": one capacity call timed apart, over the step's time).
// BM_Avalanche: one call of AVALANCHE on the 10^6-cell basin with one steep pit (5 x 5 cells
// 100 m below the bed); reports the sweeps per call (time per call is the benchmark's own).
#include <benchmark/benchmark.h>
#include <omp.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "support/initial_level_hook.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "main/driver.h"
#include "main/startup.h"
#include "main/tqr2d.h"
#include "sediment/sediment.h"
#include "steering/steer_def.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "bench_grid_util.h"

namespace {

namespace fs = std::filesystem;

constexpr float kCell = 100.0f, kDepth = 10.0f;
float g_len = 0.0f;
float tilted(float x, float y) { return tqrbench::tilted_level(x, y, g_len); }
using tqrbench::Quiet;

int g_side = 0, g_classes = 0;
bool g_lund = false;
tqrbench::RunFolder g_folder;

void ensure_case(int n, int classes, bool lund = false) {
  if (g_side == n && g_classes == classes && g_lund == lund) return;
  if (g_folder.home.empty()) std::atexit([] { g_folder.leave(); });
  g_folder.enter("tqr_bench_sed", n);
  {
    tqrbench::write_basin_grid(n, kCell, kDepth);
    std::ofstream c("basin.tqcards");
    c << "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
         "SIMULATION_DURATION 10000 hrs\nCALC_SEDIMENT_TRANSPORT ON\n";
    if (!lund) c << "TRANSPORT_FORMULA VAN_RIJN\nTOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 0.5\n";
    if (classes == 1) {
      c << "CONSTANT_GRAIN_SIZE 0.2 mm\n";
    } else {
      for (const char* d : {"0.1", "0.2", "0.4"})
        c << "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER " << d << " mm\nSEDIMENT_SIZE_CLASS_END\n";
      c << "BED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.5\n  FRACTIONS 3 0.3 0.4 0.3\nBED_LAYER_END\n";
    }
    c << "END_PARAMETERS\n";
  }
  g_len = kCell * static_cast<float>(n);
  Quiet quiet;
  tqr::g_run = tqr::RUN_DEF{};
  tqr::STEERING_DEFAULT();
  tqr::g_initial_level_hook = tilted;
  std::istringstream in;
  tqr::GET_COM_ARG({"basin.tqcards", "--non-interactive"}, in);
  tqr::g_run.flowon = true;
  tqr::SOLUTION_SCHEME_OPTION();
  tqr::PRESTART();
  tqr::g_initial_level_hook = nullptr;
  // The basin's currents stay below the threshold of motion: start from suspended sediment so
  // every step settles some of it and the outer iterations have work to do.
  tqr::g_sed.Ctk.fill(0.1f);
  tqr::g_sed.Ctk1.fill(0.1f);
  // The first step sizes the scratch arrays of both steps.
  tqr::TIMING();
  tqr::FLOW_IMP();
  tqr::SED_IMP();
  tqr::FLOW_UPDATE();
  g_side = n;
  g_classes = classes;
  g_lund = lund;
}

void BM_SedStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int classes = static_cast<int>(state.range(1));
  const int threads = static_cast<int>(state.range(2));
  ensure_case(n, classes);
  omp_set_num_threads(threads);
  using clock = std::chrono::steady_clock;
  double flow_s = 0.0, sed_s = 0.0;
  long long iters = 0;
  {
    Quiet quiet;
    for (auto _ : state) {
      state.PauseTiming();
      tqr::TIMING();
      const auto t0 = clock::now();
      tqr::FLOW_IMP();
      const auto t1 = clock::now();
      state.ResumeTiming();
      tqr::SED_IMP();
      state.PauseTiming();
      const auto t2 = clock::now();
      tqr::FLOW_UPDATE();
      flow_s += std::chrono::duration<double>(t1 - t0).count();
      sed_s += std::chrono::duration<double>(t2 - t1).count();
      iters += std::min(tqr::g_sed.itersed, tqr::g_sed.maxitersed);
      quiet.sink.str("");
      state.ResumeTiming();
    }
  }
  const double steps = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * tqr::g_geo.ncells);
  state.counters["cells"] = tqr::g_geo.ncells;
  state.counters["outer_iter/step"] = static_cast<double>(iters) / steps;
  state.counters["maxitersed"] = tqr::g_sed.maxitersed;
  state.counters["sed/flow"] = flow_s > 0.0 ? sed_s / flow_s : 0.0;
  omp_set_num_threads(omp_get_num_procs());
}
void BM_Avalanche(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  ensure_case(n, 1);
  tqr::SED_DEF& s = tqr::g_sed;
  tqr::GEO_DEF& g = tqr::g_geo;
  const int nc = g.ncells;
  const float mid = 0.5f * g_len;
  tqr::Array1<float> bed0(g.ncellsD, 0.0f);
  for (int i = 1; i <= nc; ++i) {
    const bool pit = std::fabs(g.x(i) - mid) < 2.6f * kCell && std::fabs(g.y(i) - mid) < 2.6f * kCell;
    bed0(i) = -kDepth - (pit ? 100.0f : 0.0f);
  }
  omp_set_num_threads(threads);
  long long sweeps = 0;
  {
    Quiet quiet;
    for (auto _ : state) {
      state.PauseTiming();
      for (int i = 1; i <= nc; ++i) {
        g.zb(i) = bed0(i);
        s.zb1(i) = bed0(i);
        s.dzb(i) = 0.0f;
      }
      quiet.sink.str("");
      state.ResumeTiming();
      tqr::AVALANCHE();
      state.PauseTiming();
      // The last iteration line before the dzbav line holds the sweeps of the call.
      const std::string log = quiet.sink.str();
      const size_t end = log.find("   dzbav(");
      const size_t start = log.rfind('\n', end == std::string::npos || end < 2 ? 0 : end - 2);
      if (end != std::string::npos && start != std::string::npos)
        sweeps += std::atoll(log.substr(start + 1, 20).c_str());
      state.ResumeTiming();
    }
  }
  state.counters["cells"] = nc;
  state.counters["sweeps/call"] = static_cast<double>(sweeps) / static_cast<double>(state.iterations());
  omp_set_num_threads(omp_get_num_procs());
}

// (basin side, classes, threads)
BENCHMARK(BM_SedStep)
    ->ArgsProduct({{100, 316, 1000}, {1, 3}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// (basin side, threads)
BENCHMARK(BM_Avalanche)->ArgsProduct({{1000}, {1, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SedStepLundVant(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  ensure_case(n, 3, true);
  omp_set_num_threads(threads);
  using clock = std::chrono::steady_clock;
  double capac_s = 0.0, sed_s = 0.0;
  {
    Quiet quiet;
    for (auto _ : state) {
      state.PauseTiming();
      tqr::TIMING();
      tqr::FLOW_IMP();
      // The capacity is a pure function of the flow and bed of the step, so timing one call
      // apart leaves the step's own call with the same result.
      const auto t0 = clock::now();
      tqr::SEDCAPAC_LUNDVANT();
      const auto t1 = clock::now();
      state.ResumeTiming();
      tqr::SED_IMP();
      state.PauseTiming();
      const auto t2 = clock::now();
      tqr::FLOW_UPDATE();
      capac_s += std::chrono::duration<double>(t1 - t0).count();
      sed_s += std::chrono::duration<double>(t2 - t1).count();
      quiet.sink.str("");
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations() * tqr::g_geo.ncells);
  state.counters["cells"] = tqr::g_geo.ncells;
  state.counters["lundvant/sed"] = sed_s > 0.0 ? capac_s / sed_s : 0.0;
  omp_set_num_threads(omp_get_num_procs());
}
// (basin side, threads)
BENCHMARK(BM_SedStepLundVant)->ArgsProduct({{100, 316}, {1, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
