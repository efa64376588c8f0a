// Gauss-Seidel and SOR sweeps and their symmetric forms.
#include <omp.h>

#include <cmath>

#include "geospatial/geo.h"
#include "solvers/solvers_lib.h"

namespace tqr {

namespace {

// Values of phi at the start of the current sweep, read for cells of other threads' blocks.
Array1<float> g_phiold;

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

// One sweep of thread block [lo, hi] (cells), in place. omega < 0 selects the plain update.
inline void sweep(int lo, int hi, Order order, float omega, const Array2<float>& acoef,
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
    for (int k = 1; k <= nf; ++k) {
      const int j = g.cell2cell(k, i);
      const float pj = (j > ncells || (j >= lo && j <= hi)) ? p[j] : old[j];
      s += acoef(k, i) * pj;
    }
    const float gi = (s + su(i)) / ap(i);
    p[i] = omega < 0.0f ? gi : (1.0f - omega) * p[i] + omega * gi;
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
    for (int s = 1; s <= nsweep; ++s) {
      const float omega = omega_of(s);
      for (int i = lo; i <= hi; ++i) old[i] = p[i];
#pragma omp barrier
      sweep(lo, hi, Order::Forward, omega, acoef, ap, su, phi);
#pragma omp barrier
      if (symmetric) {
        for (int i = rlo; i <= rhi; ++i) old[i] = p[i];
#pragma omp barrier
        sweep(rlo, rhi, Order::Backward, omega, acoef, ap, su, phi);
#pragma omp barrier
      }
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
