// Gauss-Seidel solvers of the column system. Variable k's equation is
//   coef(1,k) N_k + sum over slots 2..5 of coef(l,k) N_nbr(l,k) = rhs(k);
// slots naming no variable (0 or less, above n, k itself) are left out. Large values are held in
// check by three rules: a running sum beyond 100 is dropped, neighbours at or below 1e-18 do not
// contribute, and solution values above 5000 are set to 0 at the copy-back.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <vector>

#include "solvers/block_sweep.h"
#include "utilities/fortfmt.h"
#include "waves/wave_column.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

// Sweep limit and tolerance from the grid's cell width.
void limits(int& maxsweep, float& tol) {
  if (g_wm.wmdx0 <= 0.5f) {
    maxsweep = 10000;
    tol = 1e-6f;
  } else {
    maxsweep = 1000;
    tol = 1e-3f;
  }
}

// Start vector b / diagonal; returns whether any start value exceeds 1e-20 and the change
// threshold (largest start magnitude / 1000).
bool start_vector(int n, float& thresh) {
  WAVEMODEL_DEF& w = g_wm;
  bool any = false;
  float xmax = 0.0f;
  for (int k = 1; k <= n; ++k) {
    const float a = w.wmcoef(1, k);
    const float x = std::fabs(a) >= 1e-4f ? w.wmrhs(k) / a : 0.0f;
    w.wmsol(k) = x;
    if (x > 1e-20f) any = true;
    xmax = std::max(xmax, std::fabs(x));
  }
  thresh = xmax / 1000.0f;
  return any;
}

void copy_back(int r1, int r2) {
  WAVEMODEL_DEF& w = g_wm;
  const int b1 = w.jstart, b2 = w.wmndw, nd = b2 - b1 + 1;
  for (int r = r1; r <= r2; ++r)
    for (int d = b1; d <= b2; ++d) {
      const int k = (r - r1) * nd + (d - b1) + 1;
      if (w.wmsol(k) > 5000.0f) w.wmsol(k) = 0.0f;
      w.wmact(r, d) = w.wmsol(k);
    }
}

// Off-diagonal sum of variable k, with the value of neighbour m given by val(m).
template <class Value>
inline float offdiag(const WAVEMODEL_DEF& w, int k, int n, Value val) {
  float s = 0.0f;
  for (int l = 2; l <= 5; ++l) {
    const float a = w.wmcoef(l, k);
    const int m = w.wmnbr(l, k);
    if (std::fabs(a) < 1e-4f || m < 1 || m > n || m == k) continue;
    const float x = val(m);
    if (!(x > 1e-18f)) continue;
    s = a * x + (std::fabs(s) <= 100.0f ? s : 0.0f);
  }
  return s;
}

// Relative change of an update, when the old value is large enough to count.
inline void measure(float old, float now, float thresh, float& change) {
  if (std::fabs(old) >= thresh) change = std::max(change, std::fabs((now - old) / old));
}

Array1<float> g_solold;  // values of the iterate from before the sweep
BlockSweep g_blocks;
struct alignas(64) BlockChange {
  float value = 0.0f;  // largest relative change of the block in the sweep
  bool error = false;  // an inconsistent variable in the block
};
std::vector<BlockChange> g_change;

}  // namespace

void GSR_INLINE(int /*i*/, int r1, int r2, int n, int& status) {
  WAVEMODEL_DEF& w = g_wm;
  int maxsweep;
  float tol;
  limits(maxsweep, tol);
  float thresh;
  if (!start_vector(n, thresh)) {
    copy_back(r1, r2);
    return;
  }
  if (g_solold.size() < w.wmsol.size()) g_solold.resize(w.wmsol.size());
  // The unknowns are split into blocks by their count alone (at least kPerBlock unknowns each,
  // at most kMaxBlocks), never by the thread count: the sweep takes the blocks from the highest
  // down, each reading the blocks above it with their new values and those below with the values
  // from before the sweep, so that the result is the same on any number of threads. The threads
  // take the blocks in turn from the highest down; each block waits only for blocks above it.
  constexpr int kPerBlock = 512, kMaxBlocks = 16;
  const int nb = std::clamp(n / kPerBlock, 1, kMaxBlocks);
  const int nt = std::max(1, std::min(omp_get_max_threads(), nb));
  g_blocks.ensure_threads(nb);
  if (static_cast<int>(g_change.size()) < nb) g_change.resize(static_cast<size_t>(nb));
  float* sol = w.wmsol.data() - 1;
  float* old = g_solold.data() - 1;
  int sweeps = 0;
  bool error = false;
  // One parallel region per solve; every thread combines the per-block changes itself after
  // each sweep, so all take the same decision to go on.
#pragma omp parallel num_threads(nt)
  {
    const int t = omp_get_thread_num(), nth = omp_get_num_threads();
    float change = 100.0f;
    int count = 0;
    bool bad = false;
    while (change > tol && count < maxsweep) {
      ++count;
      for (int q = nb - 1 - t; q >= 0; q -= nth) {
        int lo, hi;
        BlockSweep::block(n, 1, q, nb, lo, hi);
        for (int k = lo; k <= hi; ++k) old[k] = sol[k];
        g_blocks.start_block(q, lo, hi);
      }
#pragma omp barrier
      for (int q = nb - 1 - t; q >= 0; q -= nth) {
        int lo, hi;
        BlockSweep::block(n, 1, q, nb, lo, hi);
        auto value = [&](int m) {
          if (m >= lo && m <= hi) return sol[m];
          return g_blocks.take_new(m, lo, hi, nb, BlockSweep::Order::Forward) ? sol[m] : old[m];
        };
        float mine = -std::numeric_limits<float>::infinity();
        bool err = false;
        for (int k = lo; k <= hi; ++k) {
          const float a = w.wmcoef(1, k);
          if (std::fabs(a) >= 1e-4f) {
            if (w.wmnbr(1, k) != k) err = true;  // updated all the same
            float s = offdiag(w, k, n, value);
            if (std::fabs(s) > 100.0f) s = 0.0f;
            const float v = sol[k];
            const float x = (w.wmrhs(k) - s) / a;
            sol[k] = x;
            measure(v, x, thresh, mine);
          }
          g_blocks.passed(q, k - lo + 1);
        }
        g_change[static_cast<size_t>(q)].value = mine;
        g_change[static_cast<size_t>(q)].error = err;
      }
#pragma omp barrier
      change = -std::numeric_limits<float>::infinity();
      for (int q = 0; q < nb; ++q) {
        change = std::max(change, g_change[static_cast<size_t>(q)].value);
        bad = bad || g_change[static_cast<size_t>(q)].error;
      }
      if (bad) break;
    }
    if (t == 0) {
      sweeps = count;
      error = bad;
    }
  }
  if (error) {
    status = 1;
    return;
  }
  if (sweeps >= maxsweep) {
    status = 2;
    return;
  }
  copy_back(r1, r2);
}

void GSM_INLINE(int i, int r1, int r2, int n, int& status) {
  WAVEMODEL_DEF& w = g_wm;
  int maxsweep;
  float tol;
  limits(maxsweep, tol);
  float thresh;
  if (!start_vector(n, thresh)) {
    copy_back(r1, r2);
    return;
  }
  float* sol = w.wmsol.data() - 1;
  auto value = [&](int m) { return sol[m]; };
  for (int j = 0;; ++j) {
    float f = 0.0f;
    for (int k = 1; k <= n; ++k) {
      const float a = w.wmcoef(1, k);
      if (std::fabs(a) < 1e-4f) continue;
      if (w.wmnbr(1, k) != k) {
        std::cout << ff_line("GSM TYPE 1:" + fmt::list_int(i)) << std::endl;
        status = 1;
        return;
      }
      const float s = offdiag(w, k, n, value);
      const float v = sol[k];
      const float x = (w.wmrhs(k) - s) / a;
      sol[k] = x;
      measure(v, x, thresh, f);
    }
    if (j == maxsweep) {
      std::cout << ff_line("GSM TYPE 2:" + fmt::list_int(i) + fmt::list_int(maxsweep + 1) +
                                  fmt::list_real(f))
                << std::endl;
      status = 2;
      return;
    }
    if (!(f > tol)) break;
  }
  copy_back(r1, r2);
}

}  // namespace tqr
