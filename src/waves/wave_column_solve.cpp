// Gauss-Seidel solvers of the column system. Variable k's equation is
//   coef(1,k) N_k + sum over slots 2..5 of coef(l,k) N_nbr(l,k) = rhs(k);
// slots naming no variable (0 or less, above n, k itself) are left out. Large values are held in
// check by three rules: a running sum beyond 100 is dropped, neighbours at or below 1e-18 do not
// contribute, and solution values above 5000 are set to 0 at the copy-back.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "utilities/team.h"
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

// Copies the solution of rows ra..rb of the run that starts at row r1 into wmact.
void copy_rows(int r1, int ra, int rb) {
  WAVEMODEL_DEF& w = g_wm;
  const int b1 = w.jstart, b2 = w.wmndw, nd = b2 - b1 + 1;
  for (int r = ra; r <= rb; ++r)
    for (int d = b1; d <= b2; ++d) {
      const int k = (r - r1) * nd + (d - b1) + 1;
      if (w.wmsol(k) > 5000.0f) w.wmsol(k) = 0.0f;
      w.wmact(r, d) = w.wmsol(k);
    }
}

void copy_back(int r1, int r2) { copy_rows(r1, r1, r2); }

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

// Snapshots of the iterate from before a sweep, one for odd and one for even sweeps: each block's
// owner writes the snapshot of the next sweep as soon as its block is done, while the other
// threads may still read the snapshot of this one.
Array1<float> g_solold[2];

// Progress of a block through the sweeps: sweep number (high half) and unknowns of the block
// updated in that sweep (low half), increasing over a solve, so nothing has to be reset between
// sweeps.
struct alignas(64) BlockProgress {
  std::atomic<long long> stamp{0};
};
inline long long stamp_of(int sweep, int count) { return (static_cast<long long>(sweep) << 32) | count; }

struct alignas(64) BlockChange {
  float value = 0.0f;  // largest relative change of the block in the sweep
  bool error = false;  // an inconsistent variable in the block
};

struct SweepState {
  std::unique_ptr<BlockProgress[]> progress;
  std::vector<int> lo, hi;
  std::vector<BlockChange> change[2];
  int size = 0;
  void ensure(int nb) {
    if (size >= nb) return;
    progress = std::make_unique<BlockProgress[]>(static_cast<size_t>(nb));
    lo.assign(static_cast<size_t>(nb), 0);
    hi.assign(static_cast<size_t>(nb), 0);
    change[0].assign(static_cast<size_t>(nb), BlockChange{});
    change[1].assign(static_cast<size_t>(nb), BlockChange{});
    size = nb;
  }
};
SweepState g_sweep;
// The sweep takes tens of microseconds: its threads meet at a spinning barrier.
TeamBarrier g_barrier;

}  // namespace

void GSR_INLINE(int /*i*/, int r1, int r2, int n, int& status) {
  WAVEMODEL_DEF& w = g_wm;
  int maxsweep;
  float tol;
  limits(maxsweep, tol);
  for (Array1<float>& o : g_solold)
    if (o.size() < w.wmsol.size()) o.resize(w.wmsol.size());
  // The unknowns are split into blocks by their count alone (at least kPerBlock unknowns each,
  // at most kMaxBlocks), never by the thread count: the sweep takes the blocks from the highest
  // down, each reading the blocks above it with their new values and those below with the values
  // from before the sweep, so that the result is the same on any number of threads. The threads
  // take the blocks in turn from the highest down; each block waits only for the unknowns of the
  // blocks above it that it reads.
  constexpr int kPerBlock = 512, kMaxBlocks = 16;
  const int nb = std::clamp(n / kPerBlock, 1, kMaxBlocks);
  const int nt = std::max(1, std::min(omp_get_max_threads(), nb));
  SweepState& st = g_sweep;
  st.ensure(std::max(nb, nt));
  for (int q = 0; q < nb; ++q) {
    BlockSweep::block(n, 1, q, nb, st.lo[static_cast<size_t>(q)], st.hi[static_cast<size_t>(q)]);
    st.progress[q].stamp.store(0, std::memory_order_relaxed);
  }
  const int* blo = st.lo.data();
  const int* bhi = st.hi.data();
  BlockProgress* progress = st.progress.get();
  // Block of unknown j (blocks are contiguous and ascending).
  auto owner = [blo, nb](int j) {
    int q = nb - 1;
    while (q > 0 && j < blo[q]) --q;
    return q;
  };
  float* sol = w.wmsol.data() - 1;
  float* snap[2] = {g_solold[0].data() - 1, g_solold[1].data() - 1};
  const int nrow = r2 - r1 + 1;
  int sweeps = 0;
  bool error = false, started = false;
  // One parallel region per solve: the start vector, one barrier per sweep and the copy-back.
  // Every thread combines the per-thread start maxima and the per-block changes itself, in the
  // same order, so all take the same decisions; a maximum does not depend on the order anyway.
#pragma omp parallel num_threads(nt)
  {
    const int t = omp_get_thread_num(), nth = omp_get_num_threads();
    g_barrier.join(nth);
    // Start vector b / diagonal of this thread's share, which is also the snapshot before sweep 1;
    // the change threshold is the largest start magnitude / 1000.
    {
      int lo, hi;
      BlockSweep::block(n, 1, t, nth, lo, hi);
      bool any = false;
      float xmax = 0.0f;
      for (int k = lo; k <= hi; ++k) {
        const float a = w.wmcoef(1, k);
        const float x = std::fabs(a) >= 1e-4f ? w.wmrhs(k) / a : 0.0f;
        sol[k] = x;
        snap[1][k] = x;
        if (x > 1e-20f) any = true;
        xmax = std::max(xmax, std::fabs(x));
      }
      st.change[0][static_cast<size_t>(t)].value = xmax;
      st.change[0][static_cast<size_t>(t)].error = any;
    }
    if (nth > 1) g_barrier.wait();
    float xmax = 0.0f;
    bool any = false;
    for (int q = 0; q < nth; ++q) {
      xmax = std::max(xmax, st.change[0][static_cast<size_t>(q)].value);
      any = any || st.change[0][static_cast<size_t>(q)].error;
    }
    const float thresh = xmax / 1000.0f;
    // The slots are written again only after the next barrier.
    float change = any ? 100.0f : 0.0f;
    int count = 0;
    bool bad = false;
    while (change > tol && count < maxsweep) {
      ++count;
      const float* old = snap[count & 1];
      float* next = snap[(count + 1) & 1];
      std::vector<BlockChange>& ch = st.change[count & 1];
      for (int q = nb - 1 - t; q >= 0; q -= nth) {
        const int lo = blo[q], hi = bhi[q];
        auto value = [&](int m) {
          if (m >= lo && m <= hi) return sol[m];
          if (m < lo) return old[m];
          const int u = owner(m);
          const long long need = stamp_of(count, m - blo[u] + 1);
          const std::atomic<long long>& done = progress[u].stamp;
          for (int spin = 0; done.load(std::memory_order_acquire) < need; ++spin)
            if (spin >= 256) std::this_thread::yield();
          return sol[m];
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
          progress[q].stamp.store(stamp_of(count, k - lo + 1), std::memory_order_release);
        }
        // The block is final for this sweep: it is the snapshot of the next one.
        for (int k = lo; k <= hi; ++k) next[k] = sol[k];
        ch[static_cast<size_t>(q)].value = mine;
        ch[static_cast<size_t>(q)].error = err;
      }
      if (nth > 1) g_barrier.wait();
      change = -std::numeric_limits<float>::infinity();
      for (int q = 0; q < nb; ++q) {
        change = std::max(change, ch[static_cast<size_t>(q)].value);
        bad = bad || ch[static_cast<size_t>(q)].error;
      }
      if (bad) break;
    }
    // Every thread has seen the last sweep's barrier: the solution is final. Each copies its
    // share of the rows back, unless the solve failed.
    if (!bad && count < maxsweep) {
      int ra, rb;
      BlockSweep::block(nrow, 1, t, nth, ra, rb);
      copy_rows(r1, r1 + ra - 1, r1 + rb - 1);
    }
    if (t == 0) {
      sweeps = count;
      error = bad;
      started = any;
    }
  }
  if (!started) return;  // nothing to solve: the start vector was copied back
  if (error) {
    status = 1;
    return;
  }
  if (sweeps >= maxsweep) status = 2;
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
