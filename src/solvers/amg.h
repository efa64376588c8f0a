// Smoothed-aggregation algebraic multigrid run as one V-cycle preconditioner, threaded with
// OpenMP and giving the same bits for any thread count.
//
// Set-up (from a compressed-row matrix, 1-based, diagonal present): strength of connection
// |a_ij| >= theta max_k |a_ik| over the row's off-diagonals; greedy aggregation in row order (a root with all its strong
// neighbours free takes them, left-over cells join the aggregate of their strongest aggregated
// neighbour, the rest form aggregates of their own); the piecewise-constant prolongation smoothed
// by one damped Jacobi step, omega = 1.6 / rho, rho bounded by the largest row sum of
// |D^-1 A|; restriction its transpose and the coarse matrix the Galerkin product R A P. Levels
// are added until at most kDenseMax rows remain, solved by dense LU with partial pivoting (or,
// when that level is singular or coarsening stalls above it, smoothed by two sweeps).
//
// Cycle: two Gauss-Seidel sweeps before the coarse correction (forward from zero, then backward)
// and two after it (backward, then forward). Each level's rows are split into fixed blocks that depend on the row count
// alone; a sweep runs Gauss-Seidel within a block and reads other blocks' values from before the
// sweep, so blocks can be swept by any thread in any order and the result does not depend on
// the thread count. Every loop is an `omp for` (rows or blocks); sums are per row, never across
// threads.
#pragma once

#include <vector>

namespace tqr {

class SaAmg {
 public:
  // Builds the hierarchy of the n x n matrix (ia, ja, a: 1-based row starts, columns and values
  // with the diagonal among them). A zero diagonal gets a small pivot (the incomplete
  // factorisation's: (droptol + 1e-4) times the row's mean magnitude, or 1 for an empty row).
  // Serial code (opens its own parallel loops).
  void build(int n, const int* ia, const int* ja, const float* a, float droptol);
  void clear();
  bool built() const { return !lv_.empty(); }
  int rows() const { return lv_.empty() ? 0 : lv_[0].n; }
  int levels() const { return static_cast<int>(lv_.size()); }
  // Rows of level l (0 the finest) and the sum of the levels' stored matrix entries over the
  // finest level's (operator complexity).
  int level_rows(int l) const { return lv_[l].n; }
  double complexity() const;

  // x = one V-cycle on b = s y from a zero start (y, x: n values each, may alias); with store,
  // y takes the scaled values. Called by every thread of a parallel region or from serial code;
  // ends with a barrier.
  void apply(float s, float* y, bool store, float* x);

 private:
  struct Level {
    int n = 0;
    // Off-diagonal part of A (0-based) and the inverted diagonal.
    std::vector<int> ia, ja;
    std::vector<float> a, d, dinv;
    // Prolongation P (n x nc) and restriction R = P^T (nc x n).
    std::vector<int> pia, pja, ria, rja;
    std::vector<float> pa, ra;
    std::vector<float> b, x, r, t, u;
    int nblk = 1;
  };
  std::vector<Level> lv_;
  // Dense LU of the coarsest level (row-major) and its row exchanges; empty when the coarsest
  // level is smoothed instead (coarsening stalled above kDenseMax rows, or the level is singular).
  std::vector<double> lu_, cw_;
  std::vector<int> piv_;

  void cycle(int l, float* xout);
  void coarse_solve(Level& L, float* xout);
};

}  // namespace tqr
