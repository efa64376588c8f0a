// Gauss-Seidel and SOR sweeps and their symmetric forms.
#include <omp.h>

#include <cmath>

#include "geospatial/geo.h"
#include "solvers/block_sweep.h"
#include "solvers/solvers_lib.h"

namespace tqr {

namespace {

// Race-free parallel sweeps in the order and with the snapshot that BlockSweep describes.
using Order = BlockSweep::Order;

Array1<float> g_phiold;  // values from before the sweep
BlockSweep g_blocks;

// Value of neighbour j for a cell of block [lo, hi].
inline float neighbour(int j, int lo, int hi, int ncells, Order order, int nt, const float* p,
                       const float* old) {
  if (j > ncells || (j >= lo && j <= hi)) return p[j];
  return g_blocks.take_new(j, lo, hi, nt, order) ? p[j] : old[j];
}

// One sweep of block [lo, hi] by thread t. omega < 0 selects the plain update.
inline void sweep(int lo, int hi, Order order, float omega, int t, int nt, const Array2<float>& acoef,
                  const Array1<float>& ap, const Array1<float>& su, Array1<float>& phi) {
  const GEO_DEF& g = g_geo;
  const int ncells = g.ncells;
  const float* old = g_phiold.data() - 1;
  float* p = phi.data() - 1;
  const int step = order == Order::Forward ? 1 : -1;
  const int first = order == Order::Forward ? lo : hi;
  const int n = hi - lo + 1;
  for (int m = 0, i = first; m < n; ++m, i += step) {
    float s = 0.0f;
    const int nf = g.ncface(i);
    for (int k = 1; k <= nf; ++k) s += acoef(k, i) * neighbour(g.cell2cell(k, i), lo, hi, ncells, order, nt, p, old);
    const float gi = (s + su(i)) / ap(i);
    p[i] = omega < 0.0f ? gi : (1.0f - omega) * p[i] + omega * gi;
    g_blocks.passed(t, m + 1);
  }
}

// Runs nsweep sweeps (symmetric: a forward and a backward sweep each) in one parallel region.
// omega_of(s) gives the relaxation factor of sweep s (negative for the plain update).
template <class Omega>
int run_sweeps(int nsweep, bool symmetric, int align, Omega omega_of, const Array2<float>& acoef,
                const Array1<float>& ap, const Array1<float>& su, Array1<float>& phi) {
  const int ncells = g_geo.ncells;
  const int made = nsweep > 0 ? nsweep : 0;
  if (nsweep < 1 || ncells < 1) return made;
  ensure_size(g_phiold, ncells);
  g_blocks.ensure_threads(omp_get_max_threads());
  float* old = g_phiold.data() - 1;
  const float* p = phi.data() - 1;
#pragma omp parallel
  {
    const int nt = omp_get_num_threads(), t = omp_get_thread_num();
    int lo, hi;
    BlockSweep::block(ncells, align, t, nt, lo, hi);
    // The backward sweep divides the loop positions ncells..1 in the same way, so the first
    // block of positions holds the highest cells.
    int blo, bhi;
    BlockSweep::block(ncells, 1, t, nt, blo, bhi);
    const int rlo = ncells - bhi + 1, rhi = ncells - blo + 1;
    auto one_sweep = [&](int a, int b, Order order, float omega) {
      for (int i = a; i <= b; ++i) old[i] = p[i];
      g_blocks.start_block(t, a, b);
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
  return made;
}

}  // namespace

int GAUSS_SEIDEL(int nit, const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
                  Array1<float>& phi) {
  return run_sweeps(nit, false, 1, [](int) { return -1.0f; }, acoef, ap, su, phi);
}

int GAUSS_SEIDEL_SOR(int nit, float omega, const Array2<float>& acoef, const Array1<float>& ap,
                      const Array1<float>& su, Array1<float>& phi) {
  return run_sweeps(nit, false, 1, [omega](int) { return omega; }, acoef, ap, su, phi);
}

int SOLV_SGS(int nit, const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
              Array1<float>& phi) {
  return run_sweeps(nit / 2, true, 1, [](int) { return -1.0f; }, acoef, ap, su, phi);
}

int SOLV_SSOR(int nit, float omega, const Array2<float>& acoef, const Array1<float>& ap,
               const Array1<float>& su, Array1<float>& phi) {
  return run_sweeps(nit / 2, true, 1, [omega](int) { return omega; }, acoef, ap, su, phi);
}

int SOLV_GS(int nit, const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
             Array1<float>& phi) {
  return run_sweeps(nit, false, 5, [](int) { return -1.0f; }, acoef, ap, su, phi);
}

int SOLV_SOR(int nit, float omega, const Array2<float>& acoef, const Array1<float>& ap,
              const Array1<float>& su, Array1<float>& phi) {
  return run_sweeps(nit, false, 5, [omega](int) { return omega; }, acoef, ap, su, phi);
}

int SOLV_SSORAC(int nit, const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
                 Array1<float>& phi) {
  return run_sweeps(nit / 2, true, 1,
             [](int s) { return 1.0f + 0.8f * std::tanh(0.3f * static_cast<float>(s - 1)); }, acoef,
             ap, su, phi);
}

}  // namespace tqr
