// The wave model's column kernel: the dispersion routine (calls per second) and one column
// solution of 500 rows x 35 direction bins x 10 frequencies on 1, 4 and 8 threads; one whole
// record of a 500 x 500 plane beach.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "utilities/run_def.h"
#include "waves/wave_column.h"
#include "waves/wave_inline.h"
#include "waves/wavemodel.h"
#include "waves/column_record.h"

namespace {

void BM_WaveDispersion(benchmark::State& state) {
  const bool current = state.range(0) != 0;
  float c, cg, sigma, k, sum = 0.0f;
  int j = 0;
  for (auto _ : state) {
    const float theta = 0.01f * static_cast<float>(j % 157), depth = 0.5f + 0.1f * static_cast<float>(j % 200);
    tqr::WCCG_INLINE(theta, depth, current ? 0.8f : 0.0f, current ? 0.3f : 0.0f, 0.7f, c, cg, sigma, k);
    sum += k;
    ++j;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
// (0 still water, 1 with a current: the Newton iteration)
BENCHMARK(BM_WaveDispersion)->Arg(0)->Arg(1);

// A sloping beach of 500 rows (depth 2 to 12 m across the rows, 0.5 m shallower per column)
// with a weak current, 35 direction bins and 10 frequencies, every row carrying a spectrum.
void wave_column_record() {
  using namespace tqr;
  const int ni = 4, nj = 500, nd = 35, nf = 10;
  wavetest::column_record(ni, nj, nd, nf, 12.0f, 10.0f, 0.06f);
  WAVEMODEL_DEF& w = g_wm;
  for (int i = 1; i <= w.wmdimi2; ++i)
    for (int j = 1; j <= w.wmdimj2; ++j) {
      const float d = 2.0f + 10.0f * static_cast<float>(j) / static_cast<float>(nj) - 0.5f * static_cast<float>(i);
      w.wmdtot(i, j) = std::max(d, 0.5f);
      w.wmdnode(i, j) = std::max(d + 0.25f, 0.5f);
      w.wmunode(i, j) = w.wmuw(i, j) = 0.2f;
      w.wmfric(i, j) = 0.01f;
    }
  for (int i = 1; i <= w.wmdimi1; ++i)
    for (int j = 1; j <= w.wmdimj1; ++j) w.wmper(i, j) = 8.0f;
  w.wmtp = 8.0f;
  w.wml0 = 1.56f * 64.0f / 1.1025f;
  w.wmfpw = 0.9f * 9.806f / 8.0f;
  w.iwvbk = 2;
}

void fill_spectrum() {
  tqr::WAVEMODEL_DEF& w = tqr::g_wm;
  for (int r = 1; r <= w.wmnjc; ++r)
    for (int f = 1; f <= w.wmnfw; ++f)
      for (int k = 1; k <= w.wmndw; ++k) {
        const float a = w.wmtheta(k);
        w.wmspcol(r, f, k) = 0.01f * std::exp(-4.0f * a * a) * std::exp(-0.5f * static_cast<float>((f - 4) * (f - 4)));
      }
}

void BM_WaveColumn(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  wave_column_record();
  omp_set_num_threads(threads);
  for (auto _ : state) {
    state.PauseTiming();
    fill_spectrum();
    state.ResumeTiming();
    tqr::CALC_INLINE(2, 1);
    benchmark::DoNotOptimize(tqr::g_wm.wmerow.data());
  }
  state.SetItemsProcessed(state.iterations() * 500 * 35 * 10);
  omp_set_num_threads(omp_get_num_procs());
}
BENCHMARK(BM_WaveColumn)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// One record of the plane beach scaled to 500 x 500 cells of 5 m (10 m deep offshore, 0.025 m
// shallower per column, dry from column 401), about 1 m of 10 s waves head-on spread over 10
// frequencies (0.06 to 0.15 Hz) and 35 direction bins, all kept by the energy rules, run through
// the whole wave model in a temporary folder: arguments thread count and solver (0 Gauss-Seidel,
// 1 ADI).
void BM_WaveRecord(benchmark::State& state) {
  namespace fs = std::filesystem;
  const int threads = static_cast<int>(state.range(0));
  const bool adi = state.range(1) != 0;
  const fs::path dir = fs::temp_directory_path() / ("tqr_bench_wave_" + std::to_string(threads) + (adi ? "a" : "g"));
  fs::create_directories(dir);
  {
    std::ofstream dep(dir / "case.dep");
    dep << "500 500 5.0\n";
    for (int j = 0; j < 500; ++j)
      for (int i = 0; i < 500; ++i) dep << 10.0 - 0.025 * i << (i + 1 < 500 ? ' ' : '\n');
    std::ofstream spc(dir / "case.spc");
    spc << "10 35\n0.06 0.07 0.08 0.09 0.10 0.11 0.12 0.13 0.14 0.15\n1 0.0 0.0 0.10 0.0\n";
    for (int f = 1; f <= 10; ++f) {
      const double fr = 0.05 + 0.01 * f, a = std::exp(-0.5 * std::pow((fr - 0.10) / 0.03, 2));
      for (int d = 1; d <= 35; ++d) {
        const double th = (d - 18) * 5.0 * M_PI / 180.0;
        spc << (std::fabs(d - 18) < 18 ? a * std::pow(std::cos(th), 8) : 0.0) << (d % 7 == 0 ? '\n' : ' ');
      }
    }
    std::ofstream(dir / "case.sim") << "TQR       0.0 0.0 0.0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n";
    std::ofstream(dir / "case.opt") << "TQR_WAVE_STD 2\nWV_NUM_THREADS " << threads
                                    << "\nWV_MATRIX_SOLVER " << (adi ? "ADI" : "GAUSS-SEIDEL") << "\nEND_PARAMETERS\n";
  }
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  tqr::g_run.couplingmode = 1;
  tqr::g_run.wavepath = "";
  tqr::g_run.wavesimfile = "case.sim";
  std::ostringstream sink;
  std::streambuf* keep = std::cout.rdbuf(sink.rdbuf());
  int solves = 0;
  for (auto _ : state) {
    tqr::TQR_WAVE_INLINE();
    solves = tqr::g_wm_calls.calc;
    sink.str("");
  }
  std::cout.rdbuf(keep);
  state.counters["solves"] = solves;
  state.counters["per_solve"] =
      benchmark::Counter(static_cast<double>(solves) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  fs::current_path(old);
  fs::remove_all(dir);
  tqr::WAVEMODEL_DEFAULT();
  omp_set_num_threads(omp_get_num_procs());
}
BENCHMARK(BM_WaveRecord)
    ->Args({1, 0})->Args({4, 0})->Args({8, 0})->Args({1, 1})->Args({4, 1})->Args({8, 1})
    ->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
