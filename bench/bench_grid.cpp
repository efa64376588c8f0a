// Per-step kernels on a large Cartesian grid: cell-to-face interpolation, the full-grid map and
// the gradient evaluation with a slope limiter.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_grid_util.h"
#include "derivatives/derivatives.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "geospatial/grid_mapping.h"
#include "interpolation/interpolation.h"
#include "utilities/run_def.h"

namespace {

using tqrbench::ensure_grid;

// The grid must be in place before the arrays are sized from g_geo. The slopes dx and dy are fixed
// inputs, so the timed loop covers the interpolation alone.
void BM_InterpCellToFace(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ensure_grid(n);
  const tqr::GEO_DEF& g = tqr::g_geo;
  tqr::Array1<float> phi(g.ncellsD), dx(g.ncellsD, 0.01f), dy(g.ncellsD, -0.02f);
  // Indices start at 1 and run to ncellsD, the full length of phi, while the reported rate counts
  // only ncells.
  for (long i = 1; i <= g.ncellsD; ++i) phi(i) = g.x(i) * 0.01f + g.y(i) * 0.02f;
  tqr::Array2<float> phik(g.nfacemax, g.ncellsD);
  for (auto _ : state) {
    tqr::INTERP_SCAL_CELL2FACE(phi, 0, phik, dx, dy);
    benchmark::DoNotOptimize(phik.data());
  }
  state.SetItemsProcessed(state.iterations() * g.ncells);
}
BENCHMARK(BM_InterpCellToFace)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

// Throughput is counted in full-grid cells, the size of the output, not in active cells.
void BM_MapActiveToFull(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ensure_grid(n);
  const tqr::GEO_DEF& g = tqr::g_geo;
  tqr::Array1<float> active(g.ncellsD, 1.5f), full(g.ncellsfull);
  for (auto _ : state) {
    tqr::MAP_SCAL_ACTIVE2FULL(active, full, 1, nullptr);
    benchmark::DoNotOptimize(full.data());
  }
  state.SetItemsProcessed(state.iterations() * g.ncellsfull);
}
BENCHMARK(BM_MapActiveToFull)->Arg(500)->Unit(benchmark::kMicrosecond);

// Gradient of one field through the wet-cell operator with the MINMOD limiter; the second
// argument is the thread count.
void BM_GradEval(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ensure_grid(n);
  const tqr::GEO_DEF& g = tqr::g_geo;
  // Both wet flags are set to 1 in every cell, so no cell counts as dry.
  tqr::g_flow.iwet.resize(g.ncellsD, 1);
  tqr::g_flow.iwet1.resize(g.ncellsD, 1);
  tqr::DER_DEFAULT();
  // Set after DER_DEFAULT so the defaults cannot replace it.
  tqr::g_der.nlim = 1;
  tqr::DER_INIT();
  tqr::Array1<float> phi(g.ncellsD), dx(g.ncellsD, 0.0f), dy(g.ncellsD, 0.0f);
  // Linear in x but quadratic in y, so the gradient varies: at y = 1000 m the y slope is 2 * 1000
  // * 1e-5 = 0.02, against 0.01 along x.
  for (long i = 1; i <= g.ncellsD; ++i) phi(i) = g.x(i) * 0.01f + g.y(i) * g.y(i) * 1e-5f;
  const int saved = omp_get_max_threads();
  omp_set_num_threads(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    tqr::DER_GRAD_EVAL(tqr::g_der.gow, tqr::g_der.nlim, phi, dx, dy);
    benchmark::DoNotOptimize(dx.data());
  }
  // The thread count is process-wide, so it is put back for benchmarks that run later.
  omp_set_num_threads(saved);
  state.SetItemsProcessed(state.iterations() * g.ncells);
}
BENCHMARK(BM_GradEval)->Args({500, 1})->Args({500, 8})->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
