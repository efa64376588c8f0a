// Gauss-Seidel and SOR sweeps and their symmetric forms.
#include <omp.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include "geospatial/geo.h"
#include "solvers/solvers_lib.h"

namespace tqr {

namespace {

// Race-free parallel sweeps. Each thread sweeps one contiguous block of cells in place. A sweep
// is exact Gauss-Seidel in an order of whole blocks: for a forward sweep the block of the
// highest cells comes first, for a backward sweep the block of the lowest cells. So a cell reads
//  - cells of its own block as they stand (in-place Gauss-Seidel order within the block);
//  - cells of blocks earlier in that order with their new values, waiting (on a per-thread
//    progress counter) until their owner has updated them;
//  - cells of blocks later in that order with their values from before the sweep (a snapshot
//    each owner takes of its block before the sweep starts).
// No cell is read while another thread writes it, the result does not depend on timing, and
// with one thread the sweep is sequential Gauss-Seidel.
struct alignas(64) Progress {
  std::atomic<int> done{0};  // cells of the thread's block updated in the current sweep
};

Array1<float> g_phiold;                       // values from before the sweep
std::unique_ptr<Progress[]> g_progress;       // one per thread
std::unique_ptr<int[]> g_blo, g_bhi;          // block of each thread in the current sweep
int g_nprogress = 0;

void ensure_threads(int nt) {
  if (g_nprogress >= nt) return;
  g_progress = std::make_unique<Progress[]>(static_cast<size_t>(nt));
  g_blo = std::make_unique<int[]>(static_cast<size_t>(nt));
  g_bhi = std::make_unique<int[]>(static_cast<size_t>(nt));
  g_nprogress = nt;
}

// Cells lo..hi of thread t of nt: contiguous blocks of whole groups of `align` cells in order,
// the first ncells mod align cells going to thread 0 (the static split of the groups).
void block(int ncells, int align, int t, int nt, int& lo, int& hi) {
  const int lead = ncells % align;
  const int ng = (ncells - lead) / align;
  const int q = ng / nt, r = ng % nt;
  const int g0 = t * q + (t < r ? t : r);
  const int g1 = g0 + q + (t < r ? 1 : 0);  // groups g0 .. g1-1
  lo = lead + g0 * align + 1;
  hi = lead + g1 * align;
  if (t == 0) lo = 1;
}

enum class Order { Forward, Backward };

// Thread owning cell j (blocks are contiguous and ordered by thread in a forward sweep, in
// reverse thread order in a backward sweep).
int owner(int j, int nt) {
  for (int u = 0; u < nt; ++u)
    if (j >= g_blo[u] && j <= g_bhi[u]) return u;
  return -1;
}

// Value of neighbour j for a cell of block [lo, hi].
inline float neighbour(int j, int lo, int hi, int ncells, Order order, int nt, const float* p,
                       const float* old) {
  if (j > ncells || (j >= lo && j <= hi)) return p[j];
  const bool earlier = order == Order::Forward ? j > hi : j < lo;
  if (!earlier) return old[j];
  const int u = owner(j, nt);
  const int need = order == Order::Forward ? j - g_blo[u] + 1 : g_bhi[u] - j + 1;
  const std::atomic<int>& done = g_progress[u].done;
  while (done.load(std::memory_order_acquire) < need) std::this_thread::yield();
  return p[j];
}

// One sweep of block [lo, hi] by thread t. omega < 0 selects the plain update.
inline void sweep(int lo, int hi, Order order, float omega, int t, int nt, const Array2<float>& acoef,
                  const Array1<float>& ap, const Array1<float>& su, Array1<float>& phi) {
  const GEO_DEF& g = g_geo;
  const int ncells = g.ncells;
  const float* old = g_phiold.data() - 1;
  float* p = phi.data() - 1;
  std::atomic<int>& done = g_progress[t].done;
  const int step = order == Order::Forward ? 1 : -1;
  const int first = order == Order::Forward ? lo : hi;
  const int n = hi - lo + 1;
  for (int m = 0, i = first; m < n; ++m, i += step) {
    float s = 0.0f;
    const int nf = g.ncface(i);
    for (int k = 1; k <= nf; ++k) s += acoef(k, i) * neighbour(g.cell2cell(k, i), lo, hi, ncells, order, nt, p, old);
    const float gi = (s + su(i)) / ap(i);
    p[i] = omega < 0.0f ? gi : (1.0f - omega) * p[i] + omega * gi;
    done.store(m + 1, std::memory_order_release);
  }
}

// Runs nsweep sweeps (symmetric: a forward and a backward sweep each) in one parallel region.
// omega_of(s) gives the relaxation factor of sweep s (negative for the plain update).
template <class Omega>
void run_sweeps(int nsweep, bool symmetric, int align, Omega omega_of, const Array2<float>& acoef,
                const Array1<float>& ap, const Array1<float>& su, Array1<float>& phi) {
  const int ncells = g_geo.ncells;
  g_solv_iterations = nsweep > 0 ? nsweep : 0;
  if (nsweep < 1 || ncells < 1) return;
  ensure_size(g_phiold, ncells);
  ensure_threads(omp_get_max_threads());
  float* old = g_phiold.data() - 1;
  const float* p = phi.data() - 1;
#pragma omp parallel
  {
    const int nt = omp_get_num_threads(), t = omp_get_thread_num();
    int lo, hi;
    block(ncells, align, t, nt, lo, hi);
    // The backward sweep divides the loop positions ncells..1 in the same way, so the first
    // block of positions holds the highest cells.
    int blo, bhi;
    block(ncells, 1, t, nt, blo, bhi);
    const int rlo = ncells - bhi + 1, rhi = ncells - blo + 1;
    auto one_sweep = [&](int a, int b, Order order, float omega) {
      for (int i = a; i <= b; ++i) old[i] = p[i];
      g_blo[t] = a;
      g_bhi[t] = b;
      g_progress[t].done.store(0, std::memory_order_relaxed);
#pragma omp barrier
      sweep(a, b, order, omega, t, nt, acoef, ap, su, phi);
#pragma omp barrier
    };
    for (int s = 1; s <= nsweep; ++s) {
      const float omega = omega_of(s);
      one_sweep(lo, hi, Order::Forward, omega);
      if (symmetric) one_sweep(rlo, rhi, Order::Backward, omega);
    }
  }
}

}  // namespace

void GAUSS_SEIDEL(int nit, const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
                  Array1<float>& phi) {
  run_sweeps(nit, false, 1, [](int) { return -1.0f; }, acoef, ap, su, phi);
}

void GAUSS_SEIDEL_SOR(int nit, float omega, const Array2<float>& acoef, const Array1<float>& ap,
                      const Array1<float>& su, Array1<float>& phi) {
  run_sweeps(nit, false, 1, [omega](int) { return omega; }, acoef, ap, su, phi);
}

void SOLV_SGS(int nit, const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
              Array1<float>& phi) {
  run_sweeps(nit / 2, true, 1, [](int) { return -1.0f; }, acoef, ap, su, phi);
}

void SOLV_SSOR(int nit, float omega, const Array2<float>& acoef, const Array1<float>& ap,
               const Array1<float>& su, Array1<float>& phi) {
  run_sweeps(nit / 2, true, 1, [omega](int) { return omega; }, acoef, ap, su, phi);
}

void SOLV_GS(int nit, const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
             Array1<float>& phi) {
  run_sweeps(nit, false, 5, [](int) { return -1.0f; }, acoef, ap, su, phi);
}

void SOLV_SOR(int nit, float omega, const Array2<float>& acoef, const Array1<float>& ap,
              const Array1<float>& su, Array1<float>& phi) {
  run_sweeps(nit, false, 5, [omega](int) { return omega; }, acoef, ap, su, phi);
}

void SOLV_SSORAC(int nit, const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
                 Array1<float>& phi) {
  run_sweeps(nit / 2, true, 1,
             [](int s) { return 1.0f + 0.8f * std::tanh(0.3f * static_cast<float>(s - 1)); }, acoef,
             ap, su, phi);
}

}  // namespace tqr
