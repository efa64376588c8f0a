// Per-step kernels on a large Cartesian grid: cell-to-face interpolation, the full-grid map and
// the gradient evaluation with a slope limiter.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "derivatives/derivatives.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "geospatial/grid_mapping.h"
#include "interpolation/interpolation.h"
#include "utilities/run_def.h"

namespace {

// Reads (once) an n x n all-active Cartesian grid of 10 m cells written to a temp file.
void ensure_grid(int n) {
  static int built = 0;
  if (built == n) return;
  const std::string file =
      (std::filesystem::temp_directory_path() / ("tqr_bench_" + std::to_string(n) + "_grid.cart")).string();
  {
    std::ofstream o(file);
    o << "GRID_TYPE RECTILINEAR\nGRID_VERSION 1.0\nGRID_MODIFICATION_NUMBER 0\n"
      << "GRID_ORIGIN_X 0.0 'm'\nGRID_ORIGIN_Y 0.0 'm'\n"
      << "GRID_NUMBER_CELLS_X " << n << "\nGRID_NUMBER_CELLS_Y " << n << "\n";
    o << "GRID_RESOLUTION_X_BEGIN\n";
    for (int i = 0; i < n; ++i) o << "10.0\n";
    o << "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
    for (int i = 0; i < n; ++i) o << "10.0\n";
    o << "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
    for (long k = 0; k < static_cast<long>(n) * n; ++k) o << (2.0 + 0.001 * (k % 97)) << "\n";
    o << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (long k = 0; k < static_cast<long>(n) * n; ++k) o << "1\n";
    o << "GRID_ACTIVITY_END\n";
  }
  tqr::GEO_DEFAULT();
  tqr::g_run.gridfile = file;
  tqr::READ_GRID_CART();
  tqr::GEO_INIT();
  tqr::INTERP_INIT();
  std::remove(file.c_str());
  built = n;
}

void BM_InterpCellToFace(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ensure_grid(n);
  const tqr::GEO_DEF& g = tqr::g_geo;
  tqr::Array1<float> phi(g.ncellsD), dx(g.ncellsD, 0.01f), dy(g.ncellsD, -0.02f);
  for (long i = 1; i <= g.ncellsD; ++i) phi(i) = g.x(i) * 0.01f + g.y(i) * 0.02f;
  tqr::Array2<float> phik(g.nfacemax, g.ncellsD);
  for (auto _ : state) {
    tqr::INTERP_SCAL_CELL2FACE(phi, 0, phik, dx, dy);
    benchmark::DoNotOptimize(phik.data());
  }
  state.SetItemsProcessed(state.iterations() * g.ncells);
}
BENCHMARK(BM_InterpCellToFace)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_MapActiveToFull(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ensure_grid(n);
  const tqr::GEO_DEF& g = tqr::g_geo;
  tqr::Array1<float> active(g.ncellsD, 1.5f), full(g.ncellsfull);
  for (auto _ : state) {
    tqr::MAP_SCAL_ACTIVE2FULL(active, full, 1);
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
  tqr::g_flow.iwet.resize(g.ncellsD, 1);
  tqr::g_flow.iwet1.resize(g.ncellsD, 1);
  tqr::DER_DEFAULT();
  tqr::g_der.nlim = 1;
  tqr::DER_INIT();
  tqr::Array1<float> phi(g.ncellsD), dx(g.ncellsD, 0.0f), dy(g.ncellsD, 0.0f);
  for (long i = 1; i <= g.ncellsD; ++i) phi(i) = g.x(i) * 0.01f + g.y(i) * g.y(i) * 1e-5f;
  const int saved = omp_get_max_threads();
  omp_set_num_threads(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    tqr::DER_GRAD_EVAL(tqr::g_der.gow, tqr::g_der.nlim, phi, dx, dy);
    benchmark::DoNotOptimize(dx.data());
  }
  omp_set_num_threads(saved);
  state.SetItemsProcessed(state.iterations() * g.ncells);
}
BENCHMARK(BM_GradEval)->Args({500, 1})->Args({500, 8})->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
