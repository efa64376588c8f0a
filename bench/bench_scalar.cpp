// Implicit salinity and temperature steps (SAL_IMP, HEAT_IMP after the flow step of the time loop)
// on the flow benchmark's all-wet closed basin: n x n cells of 100 m, 10 m deep, started from a
// tilted water level so the currents move the fields; 10^4, 10^5 and 10^6 cells on 1 and 8
// threads. Salinity starts at 35 ppt in the west half and 30 ppt in the east half; temperature
// at 15 deg C under air at 20 deg C, dew point 10 deg C, cloud 0.3, 400 W/m2 of sun and a
// uniform 5 m/s wind. Reports cell-steps per second of the scalar step alone, its outer
// iterations per step, the preconditioner builds per step and the ratio of its time to the flow
// step's time in the same steps.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/initial_level_hook.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "main/driver.h"
#include "main/startup.h"
#include "main/tqr2d.h"
#include "meteorological/met.h"
#include "modeldata/voqa_calls.h"
#include "salinity/salinity.h"
#include "solvers/solvers_lib.h"
#include "steering/steer_def.h"
#include "temperature/temperature.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "bench_grid_util.h"

namespace {

namespace fs = std::filesystem;

constexpr float kCell = 100.0f, kDepth = 10.0f;
float g_len = 0.0f;
float tilted(float x, float y) { return tqrbench::tilted_level(x, y, g_len); }
using tqrbench::Quiet;

// The heat-exchange series (one entry each) in the run's parameter file.
void write_heat_params(const std::string& file) {
  const std::string group = "PROPERTIES/Model Params/TemperatureParameters";
  tqr::VqId f = 0, g = 0;
  tqr::VqStatus st = 0;
  tqr::VQ_CREATE_FILE(file, true, f, st);
  for (size_t e = group.find('/');; e = group.find('/', e + 1)) {
    const std::string part = group.substr(0, e);
    tqr::VQ_OPEN_GROUP(f, part, g, st);
    if (st < 0) {
      tqr::VQ_CREATE_GENERIC_GROUP(f, part, g, st);
      tqr::VQ_OPEN_GROUP(f, part, g, st);
    }
    if (e == std::string::npos) break;
    tqr::VQ_CLOSE_GROUP(g, st);
  }
  const std::pair<const char*, float> props[] = {
      {"AirTemp", 20.0f}, {"CloudCover", 0.3f}, {"DewPoint", 10.0f}, {"SolarRadiation", 400.0f}, {"Times", 0.0f}};
  for (const auto& [name, v] : props) tqr::VQ_WRITE_PROPERTY_FLOAT(g, name, 1, &v, 1, st);
  tqr::VQ_CLOSE_GROUP(g, st);
  tqr::VQ_CLOSE_FILE(f, st);
}

int g_side = 0;
bool g_heat_case = false;
tqrbench::RunFolder g_folder;

void ensure_case(int n, bool heat) {
  if (g_side == n && g_heat_case == heat) return;
  if (g_folder.home.empty()) std::atexit([] { g_folder.leave(); });
  g_folder.enter("tqr_bench_scalar", n);
  {
    tqrbench::write_basin_grid(n, kCell, kDepth);
    std::ofstream c("basin.tqcards");
    c << "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
         "SIMULATION_DURATION 10000 hrs\n";
    if (heat) c << "CALC_HEAT ON\nHEAT_IC 15\n";
    else c << "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\n";
    c << "END_PARAMETERS\n";
  }
  if (heat) write_heat_params("basin_mp.h5");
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
  if (heat) {
    tqr::g_met.wndconstx = 3.0f;
    tqr::g_met.wndconsty = 4.0f;
  } else {
    // Two halves, so the currents carry a front.
    for (int i = 1; i <= tqr::g_geo.ncellsD; ++i)
      tqr::g_sal.sal(i) = tqr::g_sal.sal1(i) = tqr::g_geo.x(i) < 0.5f * g_len ? 35.0f : 30.0f;
  }
  // The first step sizes the scratch arrays of the steps.
  tqr::TIMING();
  tqr::FLOW_IMP();
  if (heat) tqr::HEAT_IMP();
  else tqr::SAL_IMP();
  tqr::FLOW_UPDATE();
  g_side = n;
  g_heat_case = heat;
}

void scalar_step(benchmark::State& state, bool heat) {
  const int n = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  ensure_case(n, heat);
  omp_set_num_threads(threads);
  const int ieq = heat ? 6 : 5;
  using clock = std::chrono::steady_clock;
  double flow_s = 0.0, step_s = 0.0;
  const long solves0 = tqr::precond_solves(ieq), krylov0 = tqr::precond_steps(ieq);
  const int builds0 = tqr::precond_builds(ieq);
  {
    Quiet quiet;
    for (auto _ : state) {
      state.PauseTiming();
      tqr::TIMING();
      const auto t0 = clock::now();
      tqr::FLOW_IMP();
      const auto t1 = clock::now();
      state.ResumeTiming();
      if (heat) tqr::HEAT_IMP();
      else tqr::SAL_IMP();
      state.PauseTiming();
      const auto t2 = clock::now();
      tqr::FLOW_UPDATE();
      flow_s += std::chrono::duration<double>(t1 - t0).count();
      step_s += std::chrono::duration<double>(t2 - t1).count();
      quiet.sink.str("");
      state.ResumeTiming();
    }
  }
  const double steps = static_cast<double>(state.iterations());
  const double solves = static_cast<double>(tqr::precond_solves(ieq) - solves0);
  state.SetItemsProcessed(state.iterations() * tqr::g_geo.ncells);
  state.counters["cells"] = tqr::g_geo.ncells;
  state.counters["outer_iter/step"] = solves / steps;
  state.counters["krylov/solve"] = solves > 0 ? static_cast<double>(tqr::precond_steps(ieq) - krylov0) / solves : 0.0;
  state.counters["precond_builds/step"] = static_cast<double>(tqr::precond_builds(ieq) - builds0) / steps;
  state.counters["step/flow"] = flow_s > 0.0 ? step_s / flow_s : 0.0;
  omp_set_num_threads(omp_get_num_procs());
}

void BM_SalStep(benchmark::State& state) { scalar_step(state, false); }
void BM_HeatStep(benchmark::State& state) { scalar_step(state, true); }

// (basin side, threads)
BENCHMARK(BM_SalStep)->ArgsProduct({{100, 316, 1000}, {1, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeatStep)->ArgsProduct({{100, 316, 1000}, {1, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
