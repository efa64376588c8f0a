// Smoothed-aggregation algebraic multigrid run as one V-cycle preconditioner, threaded with
// OpenMP and giving the same bits for any thread count.
//
// Set-up (from a compressed-row matrix, 1-based, diagonal present), one level at a time:
// - `sa::split_diagonal`: the off-diagonal part in 0-based rows and the diagonal;
// - `sa::aggregate`: strength of connection |a_ij| >= theta max_k |a_ik| over the row's
//   off-diagonals; greedy aggregation in row order (a root with all its strong neighbours free
//   takes them, left-over cells join the aggregate of their strongest aggregated neighbour, the
//   rest form aggregates of their own);
// - `sa::smoothed_prolongation`: the piecewise-constant prolongation smoothed by one damped
//   Jacobi step, omega = 1.6 / rho, rho bounded by the largest row sum of |D^-1 A| over the
//   rows that are not degenerate; a degenerate row (off-diagonals outweighing its diagonal
//   kDegenerateRatio times, such as a zero diagonal given a small pivot) keeps its
//   piecewise-constant row and leaves the damping of the others alone;
// - `sa::transpose`: the restriction R = P^T;
// - `sa::galerkin`: the coarse matrix R A P.
// Levels are added until at most kDenseMax rows remain; `sa::dense_lu` factorises that level
// with partial pivoting (when it is singular, or coarsening stalls above it, it is smoothed by
// a forward and a backward sweep instead).
//
// Cycle: before the coarse correction a forward Gauss-Seidel sweep from zero, then a backward
// one; after it a backward sweep, then a forward one. The two smoothers are the same sweeps in
// the other order, not each other's adjoints, so the cycle is not a symmetric operator (the
// Krylov solvers it preconditions do not need one). Each level's rows are split into fixed
// blocks that depend on the row count alone; a sweep (`sa::sweep`) runs Gauss-Seidel within a
// block and reads other blocks' values from before the sweep, so blocks can be swept by any
// thread in any order and the result does not depend on the thread count. Every loop is an
// `omp for` (rows or blocks); sums are per row, never across threads.
#pragma once

#include <vector>

namespace tqr {

namespace sa {

// A square matrix as its off-diagonal part in 0-based compressed rows and its diagonal.
struct OffDiag {
  int n = 0;
  std::vector<int> ia, ja;
  std::vector<float> a, d;
};

// A rectangular matrix in 0-based compressed rows.
struct Rows {
  std::vector<int> ia, ja;
  std::vector<float> a;
};

// Off-diagonals outweighing the diagonal this many times make a row degenerate.
constexpr float kDegenerateRatio = 8.0f;

// The off-diagonal part and diagonal of the n x n 1-based matrix (ia, ja, a). A zero diagonal
// gets a small pivot: (droptol + 1e-4) times the row's mean magnitude, or 1 for an empty row.
OffDiag split_diagonal(int n, const int* ia, const int* ja, const float* a, float droptol);

// Aggregate of each row (0-based; -2 for a row with no strong connection, which is only
// smoothed) and the number of aggregates.
int aggregate(const OffDiag& A, std::vector<int>& agg);

// P = (I - omega D^-1 A) P0 for the piecewise-constant P0 of `agg` (nc columns); a degenerate
// row keeps its row of P0. Rows' entries in the order their columns are first met.
Rows smoothed_prolongation(const OffDiag& A, const std::vector<int>& agg, int nc);

// R = P^T (nc rows), each row by ascending fine row.
Rows transpose(const Rows& P, int nrows, int nc);

// The coarse matrix R A P; a zero coarse diagonal becomes 1.
OffDiag galerkin(const OffDiag& A, const Rows& P, const Rows& R, int nc);

// Dense LU with partial pivoting of A (row-major lu, row exchanges piv); false (and lu, piv
// empty) when a pivot falls below kNullPivot times the largest entry.
bool dense_lu(const OffDiag& A, std::vector<double>& lu, std::vector<int>& piv);

// Smoothing blocks of a level of n rows.
int block_count(int n);

// One Gauss-Seidel sweep (forward or backward) of the rows (ia, ja, a: off-diagonal part; dinv:
// inverted diagonal) in nb fixed blocks: out = sweep of `in` for the right-hand side b. A row
// reads the rows of its own block already swept from out and every other row from in (in may
// be null for a zero start; out never aliases in). An `omp for` over the blocks: call it from
// every thread of a parallel region or from serial code.
void sweep(bool forward, int n, int nb, const int* ia, const int* ja, const float* a, const float* dinv,
           const float* b, const float* in, float* out);

}  // namespace sa

class SaAmg {
 public:
  // Builds the hierarchy of the n x n matrix (ia, ja, a: 1-based row starts, columns and values
  // with the diagonal among them; see sa::split_diagonal for a zero diagonal).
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
  struct Level : sa::OffDiag {
    sa::Rows p, r;  // prolongation P (n x nc) and restriction R = P^T, empty on the coarsest level
    std::vector<float> dinv;
    std::vector<float> b, x, res, t, u;
    int nblk = 1;
  };
  std::vector<Level> lv_;
  // Dense LU of the coarsest level (row-major) and its row exchanges; empty when the coarsest
  // level is smoothed instead (coarsening stalled above kDenseMax rows, or the level is singular).
  std::vector<double> lu_, cw_;
  std::vector<int> piv_;

  void add_level(sa::OffDiag A);
  void cycle(int l, float* xout);
  void coarse_solve(Level& L, float* xout);
};

}  // namespace tqr
