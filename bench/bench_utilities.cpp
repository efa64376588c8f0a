// Throughput of the array kernels that run over whole cell fields, and of the card lists.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/run_def.h"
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

// Listing distinct unknown cards: the time per card stays flat as their count grows.
static void BM_UnknownCardList(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) lines.push_back("UNKNOWN_CARD_" + std::to_string(i) + " 1.0");
  for (auto _ : state) {
    tqr::g_run.unknowncards.clear();
    tqr::CardFile& f = tqr::card_unit(77);
    f.assign(lines, "bench.tqcards");
    std::string name;
    while (f.read_card_name(name)) tqr::ADDUNKNOWNCARD2LIST(77);
    benchmark::DoNotOptimize(tqr::g_run.unknowncards.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnknownCardList)->Arg(1000)->Arg(10000)->Arg(50000);
