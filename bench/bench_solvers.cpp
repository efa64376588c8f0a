// One pressure-correction solve through SOLVE on n x n Cartesian grids (10^4, 10^5, 10^6
// cells) with the default GMRES and with BiCGSTAB, on 1 and 8 threads.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>

#include "bench_grid_util.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "solvers/solvers.h"
#include "solvers/solvers_lib.h"

namespace {

struct PressureEquation {
  tqr::Array2<float> acoef;
  tqr::Array1<float> su, sp, res, phi0;
};

// A pressure-correction-like equation: face coefficients of depth times face length over
// distance, a small storage term, a smooth source; phi starts at 0 with 0 in the dummy cells.
const PressureEquation& equation(int n, int isolv) {
  static PressureEquation e;
  static int built = 0, built_solver = -1;
  tqrbench::ensure_grid(n);
  const tqr::GEO_DEF& g = tqr::g_geo;
  if (built != n) {
    e.acoef.resize(g.nfacemax, g.ncellsD, 0.0f);
    e.su.resize(g.ncellsD, 0.0f);
    e.sp.resize(g.ncellsD, 0.0f);
    e.res.resize(g.ncellsD, 0.0f);
    e.phi0.resize(g.ncellsD, 0.0f);
    for (int i = 1; i <= g.ncells; ++i) {
      for (int k = 1; k <= g.ncface(i); ++k) e.acoef(k, i) = 9.81f * (2.0f + 0.001f * float(i % 97));
      e.sp(i) = -0.01f;
      e.su(i) = 1.0e-3f * std::sin(0.01f * g.x(i)) * std::cos(0.013f * g.y(i));
    }
    tqr::g_flow.iwet.resize(g.ncellsD, 1);
    built = n;
    built_solver = -1;
  }
  if (built_solver != isolv) {
    tqr::SOLV_DEFAULT();
    tqr::g_solv.isolv = isolv;
    tqr::SOLV_INIT();
    tqr::g_flow.relaxsolv(1) = 1.0f;
    tqr::g_flow.maxitsolv(1) = tqr::g_flow.maxitsolv0(1) = isolv == 4 ? 20 : 15;  // start-up defaults
    built_solver = isolv;
  }
  return e;
}

void BM_PressureSolve(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  const int isolv = static_cast<int>(state.range(2));
  const PressureEquation& e = equation(n, isolv);
  omp_set_num_threads(threads);
  tqr::Array1<float> phi = e.phi0, su = e.su, res = e.res;
  int iterations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    phi = e.phi0;
    su = e.su;
    state.ResumeTiming();
    iterations = tqr::SOLVE(e.acoef, su, e.sp, res, phi, 1);
    benchmark::DoNotOptimize(phi.data());
  }
  state.counters["iterations"] = iterations;
  state.SetItemsProcessed(state.iterations() * tqr::g_geo.ncells);
  omp_set_num_threads(omp_get_num_procs());
}
// (grid side, threads, solver type: 4 GMRES, 3 BiCGSTAB)
BENCHMARK(BM_PressureSolve)
    ->ArgsProduct({{100, 316, 1000}, {1, 8}, {4, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
