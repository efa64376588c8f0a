// Throughput of the array kernels that run over whole cell fields.
#include <benchmark/benchmark.h>

#include <vector>

#include "utilities/units.h"

static void BM_UnitConvVec(benchmark::State& state) {
  std::vector<float> v(static_cast<size_t>(state.range(0)), 1.0f);
  bool to_metres = true;  // alternate directions so the values stay near 1
  for (auto _ : state) {
    tqr::UNITCONV_VEC(to_metres ? "ft" : "m", to_metres ? "m" : "ft", static_cast<long>(v.size()), v.data());
    to_metres = !to_metres;
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnitConvVec)->Arg(1000)->Arg(100000)->Arg(1000000);
