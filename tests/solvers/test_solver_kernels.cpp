// The solvers one by one: compressed-row pattern and values, ILUTP (zero pivots, fill limits,
// column exchanges, the factor store), BiCGSTAB and GMRES iteration counts and breakdowns,
// the five-point solvers' stopping and divergence rules, and the stationary sweeps against
// sequential Gauss-Seidel.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "solver_test_util.h"

using namespace tqr;
using solvtest::Equation;

namespace {

// Hand-made neighbour table: nbrs[i - 1] lists cell2cell(1..4, i); ncellsD = ncells + ndummy.
void set_grid(int ncells, int ndummy, const std::vector<std::vector<int>>& nbrs) {
  GEO_DEF& g = g_geo;
  g.ncells = ncells;
  g.ncellsD = ncells + ndummy;
  g.nfacemax = 4;
  g.ncface.resize(g.ncellsD, 0);
  g.cell2cell.resize(4, g.ncellsD, 0);
  for (int i = 1; i <= ncells; ++i) {
    g.ncface(i) = static_cast<int>(nbrs[i - 1].size());
    for (int k = 1; k <= g.ncface(i); ++k) g.cell2cell(k, i) = nbrs[i - 1][k - 1];
  }
}

// Dense matrix of the equation (acoef, ap) over the active cells.
std::vector<std::vector<double>> dense(const Array2<float>& acoef, const Array1<float>& ap) {
  const GEO_DEF& g = g_geo;
  std::vector<std::vector<double>> A(g.ncells, std::vector<double>(g.ncells, 0.0));
  for (int i = 1; i <= g.ncells; ++i) {
    A[i - 1][i - 1] = ap(i);
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int j = g.cell2cell(k, i);
      if (j <= g.ncells) A[i - 1][j - 1] -= acoef(k, i);
    }
  }
  return A;
}

struct Kernels : solvtest::SolverTest {};

TEST_F(Kernels, PatternPositionsAndValues) {
  // Cell 1 has only dummy neighbours; cells 2..4 are coupled, cell 4 is the last active cell.
  set_grid(4, 4, {{5, 6, 7, 8}, {4, 5, 3, 6}, {2, 4, 7, 8}, {7, 3, 2, 8}});
  CSR_ALLOC();
  const CSR_DEF& c = g_csr;
  EXPECT_EQ((std::vector<int>(c.icsr.begin(), c.icsr.end())), (std::vector<int>{1, 2, 5, 8, 11}));
  EXPECT_EQ((std::vector<int>(c.jcsr.begin(), c.jcsr.begin() + 10)),
            (std::vector<int>{1, 2, 3, 4, 2, 3, 4, 2, 3, 4}));
  // Positions of each face's entry (0 for dummy neighbours) and of the diagonal (face slot 0).
  const int expected[4][5] = {{1, 0, 0, 0, 0},   // cell 1: only the diagonal
                              {2, 4, 0, 3, 0},   // cell 3 across face 3 comes before cell 4 (face 1)
                              {6, 5, 7, 0, 0},   // cell 2 (face 1), itself, cell 4 (face 2)
                              {10, 0, 9, 8, 0}};  // cell 2 across face 3, then cell 3 across face 2
  for (int i = 1; i <= 4; ++i)
    for (int k = 0; k <= 4; ++k) EXPECT_EQ(c.ipcsr(k, i), expected[i - 1][k]) << "cell " << i << " face " << k;

  Array2<float> acoef(4, 8, 0.0f);
  Array1<float> ap(4);
  for (int i = 1; i <= 4; ++i) {
    ap(i) = 10.0f + i;
    for (int k = 1; k <= 4; ++k) acoef(k, i) = 0.1f * float(10 * i + k);
  }
  ILU_CR(acoef, ap);
  const std::vector<float> rows(g_csr.acsr.begin(), g_csr.acsr.begin() + 10);
  g_csr.acsr.fill(0.0f);
  COEF2CSR(acoef, ap);
  EXPECT_EQ(rows, (std::vector<float>(g_csr.acsr.begin(), g_csr.acsr.begin() + 10)));
  EXPECT_FLOAT_EQ(rows[5], ap(3));
  EXPECT_FLOAT_EQ(rows[4], -acoef(1, 3));

  // The compressed-row product equals the equation's operator.
  DIAGONAL_POINTER_CR();
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(g_csr.jcsr(g_csr.idiagcsr(i)), i);
  const float x[4] = {1.0f, -2.0f, 0.5f, 3.0f};
  float y[4];
  CEAAMBK(4, g_csr.acsr.data(), g_csr.jcsr.data(), g_csr.icsr.data(), x, y);
  const auto A = dense(acoef, ap);
  for (int i = 0; i < 4; ++i) {
    double s = 0.0;
    for (int j = 0; j < 4; ++j) s += A[i][j] * x[j];
    EXPECT_NEAR(y[i], s, 1e-5) << i;
  }

  // No active cells: one row start and nothing stored.
  set_grid(0, 2, {});
  CSR_ALLOC();
  EXPECT_EQ(g_csr.icsr(1), 1);
  EXPECT_EQ(g_csr.icsr.size(), 1);
}

TEST_F(Kernels, ZeroPivotBecomesDropTolerancePlusTimesRowNorm) {
  // [[2, -1], [-1, 0.5]]: eliminating row 2 leaves a zero pivot; row norm (1 + 0.5) / 2.
  set_grid(2, 2, {{2, 3}, {1, 4}});
  CSR_ALLOC();
  Array2<float> acoef(4, 4, 0.0f);
  acoef(1, 1) = 1.0f;
  acoef(1, 2) = 1.0f;
  Array1<float> ap(2);
  ap(1) = 2.0f;
  ap(2) = 0.5f;
  ILU_CR(acoef, ap);
  int ierr = -1;
  ILUTP(2, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_FALSE(g_csr.permuted);
  EXPECT_FLOAT_EQ(g_csr.luval(1), 0.5f);
  EXPECT_FLOAT_EQ(1.0f / g_csr.luval(2), 0.0011f * 0.75f);
}

// Runs ILUTP on the manufactured equation of the current grid and returns the largest L and U
// counts of a factor row and the positions used.
struct FactorCounts {
  int maxl = 0, maxu = 0;
  long used = 0;
};
FactorCounts factor(const Equation& e) {
  const GEO_DEF& g = g_geo;
  Array1<float> ap(g.ncells);
  for (int i = 1; i <= g.ncells; ++i) {
    float S = 0.0f;
    for (int k = 1; k <= g.ncface(i); ++k) S += e.acoef(k, i);
    ap(i) = S - e.sp(i);
  }
  CSR_ALLOC();
  ILU_CR(e.acoef, ap);
  int ierr = 0;
  ILUTP(g.ncells, ierr);
  FactorCounts fc;
  const CSR_DEF& c = g_csr;
  for (int i = 1; i <= g.ncells; ++i) {
    fc.maxl = std::max(fc.maxl, c.luupos(i) - c.lucol(i));
    fc.maxu = std::max(fc.maxu, c.lucol(i + 1) - c.luupos(i));
  }
  fc.used = c.lucol(g.ncells + 1) - 1;
  return fc;
}

TEST_F(Kernels, FillLimitsAndTheFactorStore) {
  cart_grid(40, 40, [](int, int) { return false; });
  const Equation e = solvtest::manufactured(0.01f);
  g_solv.iludroptol = 0.0f;  // keep every fill entry: the limits alone bound the rows
  g_solv.ilufill = 8;
  FactorCounts fc = factor(e);
  EXPECT_EQ(fc.maxl, 8);
  EXPECT_EQ(fc.maxu, 7);
  g_solv.ilufill = 35;
  fc = factor(e);
  EXPECT_EQ(fc.maxl, 35);
  EXPECT_EQ(fc.maxu, 34);
  // More positions than 40 per cell: the store is sized from the fill limit and holds them.
  EXPECT_GT(fc.used, 40L * g_geo.ncellsD);
  EXPECT_LE(fc.used, g_csr.luval.size());
  // A fill limit raised after the start-up grows the store before factorising.
  g_solv.ilufill = 8;
  CSR_ALLOC();
  g_solv.ilufill = 35;
  Array1<float> ap(g_geo.ncells, 5.0f);
  ILU_CR(e.acoef, ap);
  int ierr = 0;
  ILUTP(g_geo.ncells, ierr);
  EXPECT_LE(g_csr.lucol(g_geo.ncells + 1) - 1, g_csr.luval.size());
}

// Checks that LUSOL inverts the matrix of (acoef, ap) exactly (full fill, no dropping).
void expect_exact_inverse(const Array2<float>& acoef, const Array1<float>& ap) {
  const int n = g_geo.ncells;
  const auto A = dense(acoef, ap);
  std::vector<float> y(n), x(n);
  for (int i = 0; i < n; ++i) y[i] = 1.0f + 0.25f * float(i % 5) - 0.1f * float(i);
  LUSOL(n, y.data(), x.data());
  for (int i = 0; i < n; ++i) {
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += A[i][j] * x[j];
    EXPECT_NEAR(s, y[i], 1e-4) << "row " << i + 1;
  }
}

TEST_F(Kernels, ColumnExchangesKeepThePreconditionerConsistent) {
  // A chain of three cells; row 1 has an upper entry three times its diagonal.
  set_grid(3, 3, {{2, 4}, {3, 1}, {6, 2}});
  CSR_ALLOC();
  g_solv.iludroptol = 0.0f;
  g_solv.ilufill = 10;
  Array2<float> acoef(4, 6, 0.0f);
  Array1<float> ap(3);
  ap(1) = 1.0f, acoef(1, 1) = 3.0f;                    // row 1: 1, -3, 0
  ap(2) = 4.0f, acoef(1, 2) = 1.0f, acoef(2, 2) = 1.0f;  // row 2: -1, 4, -1
  ap(3) = 3.0f, acoef(2, 3) = 1.0f;                    // row 3: 0, -1, 3
  const std::vector<int> pattern(g_csr.jcsr.begin(), g_csr.jcsr.begin() + 7);
  for (int pass = 0; pass < 2; ++pass) {  // the second factorisation reads the same pattern
    ILU_CR(acoef, ap);
    int ierr = 0;
    ILUTP(3, ierr);
    EXPECT_TRUE(g_csr.permuted);
    EXPECT_EQ(pattern, (std::vector<int>(g_csr.jcsr.begin(), g_csr.jcsr.begin() + 7)));
    expect_exact_inverse(acoef, ap);
  }
  // Without a large entry no exchange happens, and the same store serves.
  acoef(1, 1) = 0.5f;
  ILU_CR(acoef, ap);
  int ierr = 0;
  ILUTP(3, ierr);
  EXPECT_FALSE(g_csr.permuted);
  expect_exact_inverse(acoef, ap);

  // Full fill on a 5 x 4 grid is an exact LU; an unsymmetric equation with a dominant
  // off-diagonal forces exchanges along the way.
  GEO_DEFAULT();
  cart_grid(5, 4, [](int, int) { return false; });
  Equation e = solvtest::manufactured();
  Array1<float> ap2(g_geo.ncells);
  for (int i = 1; i <= g_geo.ncells; ++i) {
    e.acoef(2, i) *= 6.0f;
    ap2(i) = 3.0f;
  }
  g_solv.ilufill = 40;
  CSR_ALLOC();
  ILU_CR(e.acoef, ap2);
  ILUTP(g_geo.ncells, ierr);
  EXPECT_TRUE(g_csr.permuted);
  expect_exact_inverse(e.acoef, ap2);
}

TEST_F(Kernels, IncompleteLuWithoutFillSolvesATridiagonalSystemExactly) {
  set_grid(3, 3, {{2, 4}, {3, 1}, {6, 2}});
  CSR_ALLOC();
  Array2<float> acoef(4, 6, 0.0f);
  Array1<float> ap(3);
  ap(1) = 4.0f, acoef(1, 1) = 1.0f;
  ap(2) = 4.0f, acoef(1, 2) = 1.0f, acoef(2, 2) = 2.0f;
  ap(3) = 5.0f, acoef(2, 3) = 1.0f;
  ILU_CR(acoef, ap);
  ILU0(3);
  expect_exact_inverse(acoef, ap);  // a chain has no fill, so ILU(0) is exact
}

TEST_F(Kernels, QuickSplit) {
  const std::vector<float> orig = {1, -7, 3, 0.5f, -2, 6};
  std::vector<float> a = orig;
  std::vector<int> ind = {1, 2, 3, 4, 5, 6};
  QSPLIT(a.data(), ind.data(), 6, 3);
  for (int i = 0; i < 2; ++i) EXPECT_GE(std::fabs(a[i]), std::fabs(a[2]));
  for (int i = 3; i < 6; ++i) EXPECT_LE(std::fabs(a[i]), std::fabs(a[2]));
  EXPECT_FLOAT_EQ(std::fabs(a[2]), 3.0f);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a[i], orig[ind[i] - 1]);
  const auto keep = a;
  QSPLIT(a.data(), ind.data(), 6, 0);  // outside 1..n: nothing happens
  EXPECT_EQ(a, keep);
}

// ---- Krylov ---------------------------------------------------------------------------------

struct Krylov : solvtest::SolverTest {
  Equation e;
  Array1<float> ap;
  void setup(int n, float spscale, int fill) {
    omp_set_num_threads(2);
    cart_grid(n, n, [](int, int) { return false; });
    e = solvtest::manufactured(spscale);
    ap.resize(g_geo.ncells);
    for (int i = 1; i <= g_geo.ncells; ++i) {
      float S = 0.0f;
      for (int k = 1; k <= g_geo.ncface(i); ++k) S += e.acoef(k, i);
      ap(i) = S - e.sp(i);
    }
    g_solv.ilufill = fill;
    CSR_ALLOC();
  }
  double l2_residual(const Array1<float>& phi) { return solvtest::rms_residual(e, phi); }
};

TEST_F(Krylov, BicgstabRunsExactlyNitIterationsWhenTheEquationNeedsMore) {
  setup(50, 0.001f, 1);
  Array1<float> phi = solvtest::start_vector(e);
  ASSERT_GT(PBICGSTAB(100, e.acoef, ap, e.su, phi), 6);  // this equation needs more than five
  const double r0 = l2_residual(solvtest::start_vector(e));
  EXPECT_LT(l2_residual(phi), 0.01 * r0);
  Array1<float> p5 = solvtest::start_vector(e), p6 = p5;
  EXPECT_EQ(PBICGSTAB(5, e.acoef, ap, e.su, p5), 5);
  EXPECT_EQ(PBICGSTAB(6, e.acoef, ap, e.su, p6), 6);
  EXPECT_LT(l2_residual(p5), r0);
  bool differ = false;
  for (int i = 1; i <= g_geo.ncells; ++i) differ = differ || p5(i) != p6(i);
  EXPECT_TRUE(differ);
  // nit = 0: factorised, phi unchanged.
  Array1<float> p0 = solvtest::start_vector(e);
  EXPECT_EQ(PBICGSTAB(0, e.acoef, ap, e.su, p0), 0);
  for (int i = 1; i <= g_geo.ncellsD; ++i) ASSERT_EQ(p0(i), e.exact(i) * (i > g_geo.ncells));
}

TEST_F(Krylov, GmresStepsAndStoppingRule) {
  // A hard equation uses every one of the 3 * nit steps.
  setup(50, 0.001f, 1);
  Array1<float> phi = solvtest::start_vector(e);
  EXPECT_EQ(PGMRES(20, e.acoef, ap, e.su, phi), 60);
  EXPECT_EQ(g_solv.convstat, 1);
  // An easy one stops within a cycle once the estimate reaches 1e-3 of the first residual; with
  // right preconditioning the estimate is the true residual.
  g_solv.ilufill = 8;
  Array1<float> p2 = solvtest::start_vector(e);
  e.sp.fill(-2.0f);
  for (int i = 1; i <= g_geo.ncells; ++i) ap(i) += 2.0f - 0.001f * (1.0f + 0.5f * std::cos(float(i)));
  // Rebuild su for the changed diagonal so that `exact` still solves the equation.
  for (int i = 1; i <= g_geo.ncells; ++i) {
    float T = 0.0f;
    for (int k = 1; k <= g_geo.ncface(i); ++k) T += e.acoef(k, i) * e.exact(g_geo.cell2cell(k, i));
    e.su(i) = ap(i) * e.exact(i) - T;
  }
  const double r0 = l2_residual(p2);
  const int steps = PGMRES(50, e.acoef, ap, e.su, p2);
  EXPECT_LT(steps, 150);
  EXPECT_GT(steps, 0);
  const double r1 = l2_residual(p2);
  EXPECT_LE(r1, 1.05e-3 * r0);
  EXPECT_GT(r1, 1.0e-6 * r0);  // stopped at the target, not run to round-off
  // An iterate that already solves the equation comes back unchanged.
  Array1<float> exact = e.exact;
  PGMRES(4, e.acoef, ap, e.su, exact);
  for (int i = 1; i <= g_geo.ncells; ++i) EXPECT_NEAR(exact(i), e.exact(i), 1e-5f) << i;
}

TEST_F(Krylov, BreakdownsReportDivergence) {
  // BiCGSTAB with a diagonal preconditioner (everything dropped) on [[1, 1.25], [1.25, 1]] and
  // r = (1, -2): (rhat, A r) = 0.
  set_grid(2, 2, {{2, 3}, {1, 4}});
  g_solv.iludroptol = 10.0f;
  CSR_ALLOC();
  Array2<float> acoef(4, 4, 0.0f);
  acoef(1, 1) = acoef(1, 2) = -1.25f;
  Array1<float> ap(2, 1.0f), su(4, 0.0f), phi(4, 0.0f);
  su(1) = 1.0f;
  su(2) = -2.0f;
  g_solv.convstat = 1;
  PBICGSTAB(10, acoef, ap, su, phi);
  EXPECT_EQ(g_solv.convstat, 0);
  EXPECT_EQ(phi(1), 0.0f);
  EXPECT_EQ(phi(2), 0.0f);

  // A residual that is not a number: GMRES reports divergence and leaves phi alone.
  g_solv.iludroptol = 0.001f;
  su(2) = std::numeric_limits<float>::quiet_NaN();
  g_solv.convstat = 1;
  PGMRES(10, acoef, ap, su, phi);
  EXPECT_EQ(g_solv.convstat, 0);
  EXPECT_EQ(phi(1), 0.0f);
  g_solv.convstat = 1;
  PBICGSTAB(10, acoef, ap, su, phi);
  EXPECT_EQ(g_solv.convstat, 0);
}

// ---- Five-point -----------------------------------------------------------------------------

struct FivePoint : Krylov {};

using Solver5 = int (*)(int, const Array2<float>&, const Array1<float>&, const Array1<float>&, Array1<float>&);

TEST_F(FivePoint, StoppingRules) {
  setup(12, 0.2f, 8);
  ASSERT_TRUE(fivepoint_grid());
  // A zero source with zero boundary values: phi = 0 solves it exactly, so the ratio is 0.
  const Array1<float> zero(g_geo.ncellsD, 0.0f);
  for (Solver5 s : {&ICCG5, &SIP5}) {
    for (int nit : {1, 2, 10, 11}) {
      Array1<float> phi = zero;
      g_solv.convstat = 1;
      EXPECT_EQ(s(nit, e.acoef, ap, zero, phi), nit / 2 + 1 > nit ? nit : nit / 2 + 1) << nit;
      EXPECT_EQ(g_solv.convstat, 1);
    }
  }
  Array1<float> phi = zero;
  EXPECT_EQ(ICCGSTAB5(10, e.acoef, ap, zero, phi), 1);  // no minimum count
  // nit = 0: phi unchanged, status untouched.
  for (Solver5 s : {&ICCG5, &SIP5, &ICCGSTAB5}) {
    Array1<float> p = solvtest::start_vector(e);
    g_solv.convstat = 7;
    s(0, e.acoef, ap, e.su, p);
    EXPECT_EQ(g_solv.convstat, 7);
    for (int i = 1; i <= g_geo.ncells; ++i) ASSERT_EQ(p(i), 0.0f);
  }
  // A solvable start converges; dummy cells untouched.
  for (Solver5 s : {&ICCG5, &SIP5, &ICCGSTAB5}) {
    Array1<float> p = solvtest::start_vector(e);
    const double r0 = solvtest::rms_residual(e, p);
    g_solv.convstat = 1;
    s(60, e.acoef, ap, e.su, p);
    EXPECT_LT(solvtest::rms_residual(e, p), 2e-3 * r0);
    for (int i = g_geo.ncells + 1; i <= g_geo.ncellsD; ++i) ASSERT_EQ(p(i), e.exact(i));
  }
}

TEST_F(FivePoint, DivergenceAboveRatioTen) {
  setup(12, 0.2f, 8);
  // A diagonal far below the neighbour sum: the iterations blow up.
  Array1<float> small(g_geo.ncells, 0.3f);
  for (Solver5 s : {&SIP5, &ICCG5}) {
    Array1<float> p = solvtest::start_vector(e);
    g_solv.convstat = 1;
    const int made = s(200, e.acoef, small, e.su, p);
    EXPECT_EQ(g_solv.convstat, 0);
    EXPECT_LT(made, 200);
  }
}

// A pressure-correction equation while a flat dries: wet cells coupled among themselves only
// (symmetric, with a storage term), a dry cell next to wet ones takes the mean of its wet
// neighbours, and a dry cell with no wet neighbour the mean of all its active neighbours. Dry
// rows sum to zero and reach cells whose rows leave them out, so the matrix is not symmetric.
// The incomplete factorisation must take the couplings as they are: the square of a dry row's own
// coupling drove the pivots along a dry strip on a wall to the floor and the substitutions to
// overflow. Both solvers reach the known solution, finite in every cell.
TEST_F(FivePoint, DryRowsKeepTheFactorisationFinite) {
  omp_set_num_threads(2);
  constexpr int ni = 16, nj = 14;
  // Dry: strips two cells wide along the east and north walls and a pocket inland; the wet cells
  // are shallow (weak couplings).
  auto dry_at = [](int i, int j) { return i >= ni - 1 || j >= nj - 1 || (i >= 5 && i <= 7 && j >= 6 && j <= 8); };
  cart_grid(ni, nj, [](int, int) { return false; });
  const GEO_DEF& g = g_geo;
  ASSERT_TRUE(fivepoint_grid());
  const int n = g.ncells;
  Array1<int> wet(g.ncellsD, 0);
  for (int c = 1; c <= n; ++c) {
    const int i = static_cast<int>(g.x(c) / 10.0f) + 1, j = static_cast<int>(g.y(c) / 10.0f) + 1;
    wet(c) = dry_at(i, j) ? 0 : 1;
  }
  Equation q;
  q.acoef.resize(g.nfacemax, g.ncellsD, 0.0f);
  q.su.resize(g.ncellsD, 0.0f);
  q.exact.resize(g.ncellsD, 0.0f);
  Array1<float> a(g.ncellsD, 0.0f);
  for (int c = 1; c <= g.ncellsD; ++c) q.exact(c) = 0.3f * std::sin(0.05f * g.x(c)) + 0.01f * g.y(c);
  int dry = 0, deep = 0;
  for (int c = 1; c <= n; ++c) {
    int nwet = 0;
    for (int k = 1; k <= 4; ++k) nwet += g.cell2cell(k, c) <= n ? wet(g.cell2cell(k, c)) : 0;
    float S = 0.0f;
    for (int k = 1; k <= 4; ++k) {
      const int j = g.cell2cell(k, c);
      // The same coupling seen from either side of a wet face.
      const float pair = static_cast<float>(std::min(c, j) + 2 * std::max(c, j));
      float v = 0.0f;
      if (j > n) v = 0.0f;
      else if (wet(c)) v = wet(j) ? 5.0f + 0.5f * std::sin(0.3f * pair) : 0.0f;
      else v = nwet > 0 ? static_cast<float>(wet(j)) : 1.0f;
      q.acoef(k, c) = v;
      S += v;
    }
    a(c) = wet(c) ? S + 2.0f : S;
    dry += 1 - wet(c);
    deep += !wet(c) && nwet == 0;
    float T = 0.0f;
    for (int k = 1; k <= 4; ++k) T += q.acoef(k, c) * q.exact(g.cell2cell(k, c));
    q.su(c) = a(c) * q.exact(c) - T;
  }
  ASSERT_GT(deep, 10);  // cells with dry neighbours only
  ASSERT_GT(dry - deep, 10);
  using Named = std::pair<const char*, Solver5>;
  for (const auto& [name, solve] : {Named{"ICCG5", &ICCG5}, Named{"ICCGSTAB5", &ICCGSTAB5}}) {
    SCOPED_TRACE(name);
    Array1<float> phi = solvtest::start_vector(q);
    g_solv.convstat = 1;
    solve(200, q.acoef, a, q.su, phi);
    EXPECT_EQ(g_solv.convstat, 1);
    float worst = 0.0f;
    for (int c = 1; c <= n; ++c) {
      ASSERT_TRUE(std::isfinite(phi(c))) << "cell " << c;
      worst = std::max(worst, std::fabs(phi(c) - q.exact(c)));
    }
    EXPECT_LT(worst, 5.0e-3f);
    for (int c = n + 1; c <= g.ncellsD; ++c) ASSERT_EQ(phi(c), q.exact(c));
  }
}

// ---- Stationary -----------------------------------------------------------------------------

struct Stationary : Krylov {
  // Sequential lexicographic Gauss-Seidel / SOR, forward (and backward when symmetric).
  void reference(int sweeps, bool symmetric, float omega, Array1<float>& phi) {
    const GEO_DEF& g = g_geo;
    auto update = [&](int i) {
      float s = 0.0f;
      for (int k = 1; k <= g.ncface(i); ++k) s += e.acoef(k, i) * phi(g.cell2cell(k, i));
      const float gi = (s + e.su(i)) / ap(i);
      phi(i) = omega < 0.0f ? gi : (1.0f - omega) * phi(i) + omega * gi;
    };
    for (int s = 0; s < sweeps; ++s) {
      for (int i = 1; i <= g.ncells; ++i) update(i);
      if (symmetric)
        for (int i = g.ncells; i >= 1; --i) update(i);
    }
  }
};

bool same(const Array1<float>& a, const Array1<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
}

TEST_F(Stationary, OneThreadIsSequentialGaussSeidel) {
  setup(13, 0.2f, 8);
  omp_set_num_threads(1);
  const Array1<float> p0 = solvtest::start_vector(e);
  Array1<float> a = p0, b = p0;
  GAUSS_SEIDEL(7, e.acoef, ap, e.su, a);
  reference(7, false, -1.0f, b);
  EXPECT_TRUE(same(a, b));
  a = p0, b = p0;
  SOLV_GS(7, e.acoef, ap, e.su, a);
  reference(7, false, -1.0f, b);
  EXPECT_TRUE(same(a, b));
  a = p0, b = p0;
  GAUSS_SEIDEL_SOR(5, 1.4f, e.acoef, ap, e.su, a);
  reference(5, false, 1.4f, b);
  EXPECT_TRUE(same(a, b));
  a = p0, b = p0;
  SOLV_SOR(5, 1.4f, e.acoef, ap, e.su, a);
  reference(5, false, 1.4f, b);
  EXPECT_TRUE(same(a, b));
  a = p0, b = p0;
  SOLV_SGS(7, e.acoef, ap, e.su, a);  // 3 symmetric sweeps
  reference(3, true, -1.0f, b);
  EXPECT_TRUE(same(a, b));
  a = p0, b = p0;
  SOLV_SSOR(6, 1.3f, e.acoef, ap, e.su, a);
  reference(3, true, 1.3f, b);
  EXPECT_TRUE(same(a, b));
  // SSORAC: the first symmetric sweep is plain Gauss-Seidel, the second relaxes with
  // 1 + 0.8 tanh(0.3).
  a = p0, b = p0;
  SOLV_SSORAC(4, e.acoef, ap, e.su, a);
  reference(1, true, 1.0f, b);
  reference(1, true, 1.0f + 0.8f * std::tanh(0.3f), b);
  EXPECT_TRUE(same(a, b));
}

TEST_F(Stationary, SweepCountsAndRelaxationOne) {
  setup(9, 0.2f, 8);
  const Array1<float> p0 = solvtest::start_vector(e);
  Array1<float> a = p0;
  GAUSS_SEIDEL(0, e.acoef, ap, e.su, a);
  GAUSS_SEIDEL_SOR(0, 1.5f, e.acoef, ap, e.su, a);
  SOLV_SGS(1, e.acoef, ap, e.su, a);
  SOLV_SSOR(1, 1.5f, e.acoef, ap, e.su, a);
  EXPECT_TRUE(same(a, p0));
  Array1<float> b = p0;
  a = p0;
  GAUSS_SEIDEL(4, e.acoef, ap, e.su, a);
  GAUSS_SEIDEL_SOR(4, 1.0f, e.acoef, ap, e.su, b);
  EXPECT_TRUE(same(a, b));
  a = p0, b = p0;
  SOLV_SGS(3, e.acoef, ap, e.su, a);
  SOLV_SGS(2, e.acoef, ap, e.su, b);
  EXPECT_TRUE(same(a, b));  // 3 / 2 = 1 symmetric sweep
}

TEST_F(Stationary, FourThreadsRepeatAndConverge) {
  setup(30, 0.2f, 8);
  omp_set_num_threads(4);
  const Array1<float> p0 = solvtest::start_vector(e);
  Array1<float> a = p0, b = p0;
  GAUSS_SEIDEL(15, e.acoef, ap, e.su, a);
  GAUSS_SEIDEL(15, e.acoef, ap, e.su, b);
  EXPECT_TRUE(same(a, b));  // no dependence on thread timing
  a = p0, b = p0;
  SOLV_SSOR(400, 1.5f, e.acoef, ap, e.su, a);
  omp_set_num_threads(1);
  SOLV_SSOR(400, 1.5f, e.acoef, ap, e.su, b);
  for (int i = 1; i <= g_geo.ncells; ++i) {
    ASSERT_NEAR(a(i), e.exact(i), 2e-4f) << i;
    ASSERT_NEAR(a(i), b(i), 2e-4f) << i;
  }
  for (int i = g_geo.ncells + 1; i <= g_geo.ncellsD; ++i) ASSERT_EQ(a(i), p0(i));
}

}  // namespace
