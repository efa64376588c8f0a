// Blocks and progress counters of a race-free parallel in-place sweep.
//
// Each thread of a parallel region sweeps one contiguous block of the unknowns in place. In a
// forward sweep the blocks are taken as if the block of the highest unknowns came first, in a
// backward sweep as if the block of the lowest came first. An unknown then reads
//  - unknowns of its own block as they stand (in-place Gauss-Seidel order within the block);
//  - unknowns of blocks earlier in that order with their new values, waiting (on the owner's
//    progress counter) until their owner has updated them;
//  - unknowns of blocks later in that order with their values from before the sweep (a snapshot
//    each owner takes of its block before the sweep starts).
// No value is read while another thread writes it, the result does not depend on timing, and
// with one thread the sweep is sequential Gauss-Seidel.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

namespace tqr {

class BlockSweep {
 public:
  enum class Order { Forward, Backward };

  // Makes room for nt threads (outside a parallel region).
  void ensure_threads(int nt) {
    if (nthreads_ >= nt) return;
    progress_ = std::make_unique<Progress[]>(static_cast<size_t>(nt));
    blo_ = std::make_unique<int[]>(static_cast<size_t>(nt));
    bhi_ = std::make_unique<int[]>(static_cast<size_t>(nt));
    nthreads_ = nt;
  }

  // Unknowns lo..hi of thread t of nt: contiguous blocks of whole groups of `align` unknowns in
  // order, the first n mod align unknowns going to thread 0 (the static split of the groups).
  static void block(int n, int align, int t, int nt, int& lo, int& hi) {
    const int lead = n % align;
    const int ng = (n - lead) / align;
    const int q = ng / nt, r = ng % nt;
    const int g0 = t * q + (t < r ? t : r);
    const int g1 = g0 + q + (t < r ? 1 : 0);  // groups g0 .. g1-1
    lo = lead + g0 * align + 1;
    hi = lead + g1 * align;
    if (t == 0) lo = 1;
  }

  // Thread t announces its block of this sweep; a barrier must follow before anyone reads.
  void start_block(int t, int lo, int hi) {
    blo_[t] = lo;
    bhi_[t] = hi;
    progress_[t].done.store(0, std::memory_order_relaxed);
  }

  // Thread t has updated `count` unknowns of its block in this sweep.
  void passed(int t, int count) { progress_[t].done.store(count, std::memory_order_release); }

  // Whether unknown j (outside block [lo, hi], at most n) is read with its new value in a sweep
  // of the given order; when it is, waits until its owner has updated it.
  bool take_new(int j, int lo, int hi, int nt, Order order) const {
    const bool earlier = order == Order::Forward ? j > hi : j < lo;
    if (!earlier) return false;
    const int u = owner(j, nt);
    const int need = order == Order::Forward ? j - blo_[u] + 1 : bhi_[u] - j + 1;
    const std::atomic<int>& done = progress_[u].done;
    while (done.load(std::memory_order_acquire) < need) std::this_thread::yield();
    return true;
  }

 private:
  struct alignas(64) Progress {
    std::atomic<int> done{0};  // unknowns of the thread's block updated in the current sweep
  };
  // Thread owning unknown j in the current sweep.
  int owner(int j, int nt) const {
    for (int u = 0; u < nt; ++u)
      if (j >= blo_[u] && j <= bhi_[u]) return u;
    return -1;
  }
  std::unique_ptr<Progress[]> progress_;
  std::unique_ptr<int[]> blo_, bhi_;
  int nthreads_ = 0;
};

}  // namespace tqr
