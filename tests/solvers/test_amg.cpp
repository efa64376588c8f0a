// The threaded smoothed-aggregation multigrid of the pressure correction: one V-cycle on its own
// (same bits for any thread count, its error reduction, degenerate matrices) and the program
// run with it against hypre's cycle.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "solvers/amg.h"
#include "support/test_support.h"

using tqr::SaAmg;

namespace {

// A matrix in the 1-based compressed rows SaAmg::build takes.
struct Csr {
  int n = 0;
  std::vector<int> ia{1}, ja;
  std::vector<float> a;
  void add(int col, float v) {
    ja.push_back(col + 1);
    a.push_back(v);
  }
  void end_row() {
    ia.push_back(static_cast<int>(ja.size()) + 1);
    ++n;
  }
  std::vector<double> times(const std::vector<float>& x) const {
    std::vector<double> y(n, 0.0);
    for (int i = 0; i < n; ++i)
      for (int k = ia[i]; k < ia[i + 1]; ++k) y[i] += static_cast<double>(a[k - 1]) * x[ja[k - 1] - 1];
    return y;
  }
};

// The pressure-correction pattern on an nx x ny grid: couplings cx east-west and cy north-south,
// storage s on the diagonal; `dry(i, j)` cells keep their diagonal alone (no couplings).
Csr grid_matrix(int nx, int ny, float cx, float cy, float s, const std::function<bool(int, int)>& dry = nullptr) {
  Csr m;
  auto isdry = [&](int i, int j) { return dry && dry(i, j); };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const int r = j * nx + i;
      // Columns in ascending order, the diagonal among them, as the program's matrix stands.
      std::vector<std::pair<int, float>> row{{r, s}};
      const int nb[4][3] = {{i, j - 1, 1}, {i - 1, j, 0}, {i + 1, j, 0}, {i, j + 1, 1}};
      for (const auto& q : nb) {
        if (q[0] < 0 || q[0] >= nx || q[1] < 0 || q[1] >= ny || isdry(i, j) || isdry(q[0], q[1])) continue;
        const float c = q[2] ? cy : cx;
        row.push_back({q[1] * nx + q[0], -c});
        row[0].second += c;
      }
      std::sort(row.begin(), row.end());
      for (const auto& [col, v] : row) m.add(col, v);
      m.end_row();
    }
  return m;
}

// One V-cycle x = M^-1 b with `threads` threads, called as the Krylov solvers call it (every
// thread of a parallel region).
std::vector<float> cycle(SaAmg& amg, std::vector<float> b, int threads) {
  std::vector<float> x(b.size(), -7.0f);
  omp_set_num_threads(threads);
#pragma omp parallel
  amg.apply(1.0f, b.data(), false, x.data());
  return x;
}

// Residual reduction of `iters` multigrid iterations x += M^-1 (b - A x) from zero.
double reduction(SaAmg& amg, const Csr& m, const std::vector<float>& b, int iters, int threads) {
  std::vector<float> x(b.size(), 0.0f), r = b;
  auto norm = [](const std::vector<float>& v) {
    double s = 0.0;
    for (float q : v) s += static_cast<double>(q) * q;
    return std::sqrt(s);
  };
  const double r0 = norm(b);
  for (int it = 0; it < iters; ++it) {
    const std::vector<float> c = cycle(amg, r, threads);
    for (size_t i = 0; i < x.size(); ++i) x[i] += c[i];
    const std::vector<double> ax = m.times(x);
    for (size_t i = 0; i < x.size(); ++i) r[i] = static_cast<float>(b[i] - ax[i]);
  }
  return norm(r) / r0;
}

std::vector<float> rhs(int n) {
  std::vector<float> b(n);
  for (int i = 0; i < n; ++i) b[i] = std::sin(0.37f * static_cast<float>(i)) + 0.25f * std::cos(0.011f * i);
  return b;
}

TEST(SaAmgCycle, SameBitsForAnyThreadCountAndAGridIndependentReduction) {
  // 150 x 150 and 300 x 300: several smoothing blocks and levels; a weak storage term as in a
  // long time step. Each cycle's result must not depend on the threads, and one cycle must cut
  // the residual by a factor that does not grow with the grid.
  double per_cycle[2] = {};
  const int sides[2] = {150, 300};
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(sides[s]);
    const Csr m = grid_matrix(sides[s], sides[s], 1.0f, 1.0f, 1.0e-4f);
    SaAmg amg;
    amg.build(m.n, m.ia.data(), m.ja.data(), m.a.data(), 0.001f);
    ASSERT_GE(amg.levels(), 3);
    EXPECT_LT(amg.level_rows(1), m.n / 3);  // aggregates of several cells
    EXPECT_GT(amg.complexity(), 1.0);
    EXPECT_LT(amg.complexity(), 2.0);
    const std::vector<float> b = rhs(m.n);
    const std::vector<float> one = cycle(amg, b, 1);
    for (int threads : {2, 3, 8}) {
      const std::vector<float> x = cycle(amg, b, threads);
      EXPECT_EQ(std::memcmp(x.data(), one.data(), sizeof(float) * x.size()), 0) << threads << " threads";
    }
    per_cycle[s] = std::pow(reduction(amg, m, b, 6, 4), 1.0 / 6.0);
    EXPECT_GT(per_cycle[s], 1.0e-4);  // an approximate inverse, not an exact one
    EXPECT_LT(per_cycle[s], 0.3);
  }
  EXPECT_LT(per_cycle[1], per_cycle[0] + 0.1);
}

TEST(SaAmgCycle, SmallAndDegenerateMatrices) {
  struct Case {
    const char* what;
    Csr m;
    double most;  // residual left by three cycles, relative to the start
  };
  const Case cases[] = {
      // At most 400 rows the single level is solved by dense LU: round-off only.
      {"dense coarsest level", grid_matrix(15, 20, 1.0f, 1.0f, 1.0e-3f), 1.0e-5},
      {"one row", grid_matrix(1, 1, 1.0f, 1.0f, 2.0f), 1.0e-6},
      // No couplings at all: no coarse level, the sweeps solve the diagonal exactly.
      {"diagonal only", grid_matrix(100, 100, 0.0f, 0.0f, 3.0f), 1.0e-6},
      // Strong couplings in one direction only: aggregates follow them.
      {"anisotropic", grid_matrix(120, 120, 1.0f, 1.0e-3f, 1.0e-4f), 0.05},
      // Dry cells: rows with their diagonal alone among wet ones.
      {"dry cells", grid_matrix(120, 120, 1.0f, 1.0f, 1.0e-4f, [](int i, int j) { return (i * 7 + j * 3) % 11 == 0; }),
       0.05},
      // Strong storage (a short time step): every coupling is weak against the diagonal.
      {"strong storage", grid_matrix(120, 120, 1.0f, 1.0f, 50.0f), 1.0e-4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaAmg amg;
    amg.build(c.m.n, c.m.ia.data(), c.m.ja.data(), c.m.a.data(), 0.001f);
    ASSERT_TRUE(amg.built());
    EXPECT_EQ(amg.rows(), c.m.n);
    const double red = reduction(amg, c.m, rhs(c.m.n), 3, 3);
    EXPECT_TRUE(std::isfinite(red));
    EXPECT_LT(red, c.most);
  }
  // A zero diagonal gets a small pivot: the cycle stays finite.
  Csr z = grid_matrix(60, 60, 1.0f, 1.0f, 1.0e-4f);
  for (int k = z.ia[100]; k < z.ia[101]; ++k)
    if (z.ja[k - 1] == 101) z.a[k - 1] = 0.0f;
  SaAmg amg;
  amg.build(z.n, z.ia.data(), z.ja.data(), z.a.data(), 0.001f);
  for (float v : cycle(amg, rhs(z.n), 2)) ASSERT_TRUE(std::isfinite(v));
}

// The set-up's parts on a matrix small enough to work by hand: the 1-D Laplacian of six rows
// (diagonal 2, neighbours -1).
tqr::sa::OffDiag laplace_1d(int n) {
  Csr m;
  for (int i = 0; i < n; ++i) {
    if (i > 0) m.add(i - 1, -1.0f);
    m.add(i, 2.0f);
    if (i + 1 < n) m.add(i + 1, -1.0f);
    m.end_row();
  }
  return tqr::sa::split_diagonal(m.n, m.ia.data(), m.ja.data(), m.a.data(), 0.001f);
}

// Dense values of a compressed-row matrix (0-based rows of ncol columns).
std::vector<std::vector<float>> dense(const tqr::sa::Rows& p, int nrow, int ncol) {
  std::vector<std::vector<float>> d(nrow, std::vector<float>(ncol, 0.0f));
  for (int i = 0; i < nrow; ++i)
    for (int q = p.ia[i]; q < p.ia[i + 1]; ++q) d[i][p.ja[q]] += p.a[q];
  return d;
}

TEST(SaAmgParts, SweepsAreGaussSeidelWithinABlockAndJacobiAcrossBlocks) {
  // Three rows of [2 -1 0; -1 2 -1; 0 -1 2], b = 1: the values worked by hand.
  const tqr::sa::OffDiag A = laplace_1d(3);
  const std::vector<float> b(3, 1.0f), dinv(3, 0.5f), ones(3, 1.0f);
  struct Case {
    const char* what;
    bool forward;
    int blocks;
    const float* in;
    float want[3];
  };
  const Case cases[] = {
      {"forward from zero", true, 1, nullptr, {0.5f, 0.75f, 0.875f}},
      {"backward from zero", false, 1, nullptr, {0.875f, 0.75f, 0.5f}},
      {"forward from one", true, 1, ones.data(), {1.0f, 1.5f, 1.25f}},
      {"backward from one", false, 1, ones.data(), {1.25f, 1.5f, 1.0f}},
      // A block of each row: every row reads the others from before the sweep (Jacobi).
      {"one row a block", true, 3, ones.data(), {1.0f, 1.5f, 1.0f}},
      {"one row a block, backward", false, 3, ones.data(), {1.0f, 1.5f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> out(3, -9.0f);
    tqr::sa::sweep(c.forward, 3, c.blocks, A.ia.data(), A.ja.data(), A.a.data(), dinv.data(), b.data(), c.in,
                   out.data());
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(out[i], c.want[i]) << "row " << i;
  }
}

TEST(SaAmgParts, AggregatesAndSmoothedProlongationOfTheLaplacian) {
  tqr::sa::OffDiag A = laplace_1d(6);
  std::vector<int> agg;
  const int nc = tqr::sa::aggregate(A, agg);
  ASSERT_EQ(nc, 2);
  EXPECT_EQ(agg, (std::vector<int>{0, 0, 1, 1, 1, 1}));
  // rho = 2 (interior rows), omega = 0.8: P = (I - 0.4 A) P0.
  const float want[6][2] = {{0.6f, 0.0f}, {0.6f, 0.4f}, {0.4f, 0.6f}, {0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 0.6f}};
  const tqr::sa::Rows P = tqr::sa::smoothed_prolongation(A, agg, nc);
  const auto p = dense(P, 6, 2);
  for (int i = 0; i < 6; ++i)
    for (int c = 0; c < 2; ++c) EXPECT_NEAR(p[i][c], want[i][c], 1.0e-6) << i << "," << c;
  // R = P^T and the coarse matrix is R A P.
  const tqr::sa::Rows R = tqr::sa::transpose(P, 6, nc);
  const auto r = dense(R, 2, 6);
  for (int i = 0; i < 6; ++i)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(r[c][i], p[i][c]);
  const tqr::sa::OffDiag C = tqr::sa::galerkin(A, P, R, nc);
  ASSERT_EQ(C.n, 2);
  for (int I = 0; I < 2; ++I)
    for (int J = 0; J < 2; ++J) {
      double s = 0.0;  // sum over i, j of P_iI A_ij P_jJ
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
          const double aij = i == j ? 2.0 : (std::abs(i - j) == 1 ? -1.0 : 0.0);
          s += p[i][I] * aij * p[j][J];
        }
      double got = I == J ? C.d[I] : 0.0;
      for (int k = C.ia[I]; k < C.ia[I + 1]; ++k)
        if (C.ja[k] == J) got += C.a[k];
      EXPECT_NEAR(got, s, 1.0e-5) << I << "," << J;
    }
  // A degenerate row (its diagonal a tiny pivot) keeps its piecewise-constant row; every other
  // row is smoothed as before (the damping does not see the degenerate row).
  A.d[3] = 0.01f;
  const auto q = dense(tqr::sa::smoothed_prolongation(A, agg, nc), 6, 2);
  for (int i = 0; i < 6; ++i)
    for (int c = 0; c < 2; ++c) {
      const float expect = i == 3 ? (c == agg[3] ? 1.0f : 0.0f) : want[i][c];
      EXPECT_NEAR(q[i][c], expect, 1.0e-6) << i << "," << c;
    }
}

// The inlet example (wetting and drying, a tide and a river) with this multigrid (asked for: the
// grid is below the size from which it is the default) and with hypre's: the same number of outer
// iterations within one in a hundred, the observed levels within 1e-4 m, and the pressure solves'
// Krylov steps reported for both. Each count moves by up to 1 % with a change in the rounding of
// the assembled equations alone (levels within 1.2e-7 m), so their agreement is bounded at that.
TEST(SaAmgProgram, InletExampleAgreesWithHypresCycle) {
  namespace fs = std::filesystem;
  struct Run {
    long outer = 0;
    std::vector<double> levels;
    long krylov = 0;
  };
  auto run = [](const char* amg) {
    Run out;
    tqrtest::TempDir dir;
    for (const char* f : {"inlet.tqcards", "inlet_grid.cart", "inlet.bid"})
      fs::copy_file(fs::path(TQR_SOURCE_DIR) / "examples/inlet" / f, dir.path() / f);
    setenv("TQR2D_PRESSURE_AMG", amg, 1);
    setenv("TQR2D_SOLVER_STATS", "1", 1);
    const tqrtest::RunResult r = tqrtest::run_tqr2d(dir.str(), {"inlet.tqcards", "--non-interactive"});
    unsetenv("TQR2D_PRESSURE_AMG");
    unsetenv("TQR2D_SOLVER_STATS");
    EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
    const std::regex iter(R"(^ +[0-9]+( +-?[0-9]\.[0-9]{4}E[-+][0-9]{2}){3}$)");
    for (const std::string& line : tqrtest::split_lines(r.out))
      if (std::regex_search(line, iter)) ++out.outer;
    std::smatch m;
    if (std::regex_search(r.out, m, std::regex(R"(equation 1 builds \d+ \([^)]*\) solves \d+ Krylov steps (\d+))")))
      out.krylov = std::stol(m[1]);
    for (const std::string& line : tqrtest::read_lines(dir.path() / "inlet_eta.txt")) {
      if (line.empty() || line[0] == '%') continue;
      std::istringstream in(line);
      double v = 0.0;
      in >> v;  // time
      while (in >> v) out.levels.push_back(v);
    }
    return out;
  };
  const Run own = run("own"), hyp = run("hypre");
  ASSERT_GT(hyp.outer, 1000);
  EXPECT_NEAR(static_cast<double>(own.outer), static_cast<double>(hyp.outer), 0.01 * hyp.outer);
  EXPECT_GT(own.krylov, 0);
  EXPECT_GT(hyp.krylov, 0);
  ASSERT_EQ(own.levels.size(), hyp.levels.size());
  ASSERT_GT(own.levels.size(), 100u);
  for (size_t k = 0; k < own.levels.size(); ++k) ASSERT_NEAR(own.levels[k], hyp.levels[k], 1.0e-4) << k;
}

}  // namespace
