// Solvers of the column system on hand-built systems, and no allocation in repeated column solutions.
#include <omp.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "column_fixture.h"
#include "support/test_support.h"
#include "utilities/fortfmt.h"
#include "waves/wave_inline.h"
#include "wave_fixture.h"

namespace {

using tqr::g_wm;

class WaveSolvers : public ::testing::Test {
 protected:
  // Rows 1..nrow of nd bins: the numbering of a run r1 = 1.
  void SetUp() override { wavetest::column_record(4, 60, 5, 1, 5.0f, 1.0f); }
  void TearDown() override { tqr::WAVEMODEL_DEFAULT(); }
  int nd() const { return g_wm.wmndw; }
  // Clears variables 1..n.
  void clear(int n) {
    for (int m = 1; m <= n; ++m) {
      g_wm.wmrhs(m) = 0.0f;
      for (int s = 1; s <= 5; ++s) {
        g_wm.wmcoef(s, m) = 0.0f;
        g_wm.wmnbr(s, m) = 0;
      }
      g_wm.wmcoef(1, m) = 1.0f;
      g_wm.wmnbr(1, m) = m;
    }
  }
  void slot(int m, int s, float a, int nbr) {
    g_wm.wmcoef(s, m) = a;
    g_wm.wmnbr(s, m) = nbr;
  }
  // A diagonally dominant five-slot system of `rows` rows like the assembled ones.
  int model_system(int rows) {
    const int n = rows * nd();
    clear(n);
    for (int r = 1; r <= rows; ++r)
      for (int k = 1; k <= nd(); ++k) {
        const int m = (r - 1) * nd() + k;
        g_wm.wmcoef(1, m) = 2.0f + 0.1f * static_cast<float>(k);
        slot(m, 2, -0.6f, m - nd());
        slot(m, 3, -0.3f, m + nd());
        slot(m, 4, k > 1 ? -0.4f : 0.0f, k > 1 ? m - 1 : 0);
        slot(m, 5, k < nd() ? -0.5f : 0.0f, k < nd() ? m + 1 : 0);
        g_wm.wmrhs(m) = 1.0f + 0.5f * std::sin(0.37f * static_cast<float>(m));
      }
    return n;
  }
  // Residual of the solution copied into wmact, relative to the right-hand side.
  float residual(int rows) {
    float worst = 0.0f;
    auto x = [&](int m) {
      if (m < 1 || m > rows * nd()) return 0.0f;
      return g_wm.wmact((m - 1) / nd() + 1, (m - 1) % nd() + 1);
    };
    for (int m = 1; m <= rows * nd(); ++m) {
      float s = 0.0f;
      for (int l = 1; l <= 5; ++l) s += g_wm.wmcoef(l, m) * x(g_wm.wmnbr(l, m));
      worst = std::max(worst, std::fabs(s - g_wm.wmrhs(m)) / g_wm.wmrhs(m));
    }
    return worst;
  }
  int gsr(int r2, int n) {
    int st = 0;
    tqr::GSR_INLINE(7, 1, r2, n, st);
    return st;
  }
  int gsm(int r2, int n, std::string* out = nullptr) {
    int st = 0;
    const std::string o = tqrtest::capture_stdout([&] { tqr::GSM_INLINE(7, 1, r2, n, st); });
    if (out) *out = o;
    return st;
  }
};

TEST_F(WaveSolvers, BothSolversSolveAnAssembledLikeSystem) {
  g_wm.wmdx0 = 0.5f;  // fine grid: tolerance 1e-6
  const int n = model_system(40);
  EXPECT_EQ(gsr(40, n), 0);
  EXPECT_LT(residual(40), 2e-5f);
  g_wm.wmact.fill(0.0f);
  std::string out;
  EXPECT_EQ(gsm(40, n, &out), 0);
  EXPECT_EQ(out, "");
  EXPECT_LT(residual(40), 2e-5f);
  // Coarse grid: tolerance 1e-3, still a usable solution.
  g_wm.wmdx0 = 0.51f;
  g_wm.wmact.fill(0.0f);
  EXPECT_EQ(gsr(40, n), 0);
  EXPECT_LT(residual(40), 5e-3f);
  EXPECT_GT(residual(40), 1e-7f);
}

TEST_F(WaveSolvers, StartValuesAndFloors) {
  // All-zero right-hand side: no sweep, the start vector b / diagonal is copied back.
  int n = model_system(2);
  for (int m = 1; m <= n; ++m) g_wm.wmrhs(m) = 0.0f;
  g_wm.wmact.fill(7.0f);
  EXPECT_EQ(gsr(2, n), 0);
  EXPECT_EQ(g_wm.wmact(1, 1), 0.0f);
  EXPECT_EQ(g_wm.wmact(2, 5), 0.0f);
  EXPECT_EQ(g_wm.wmact(3, 1), 7.0f);  // outside the run
  // A near-zero diagonal keeps start value 0 and is never updated; a negative neighbour does not
  // enter the sum.
  n = 2 * nd();
  clear(n);
  g_wm.wmcoef(1, 1) = 5e-5f;
  g_wm.wmrhs(1) = 1.0f;
  slot(1, 5, -1.0f, 2);
  g_wm.wmrhs(2) = 2.0f;
  slot(2, 4, -1.0f, 1);
  slot(2, 5, -3.0f, 3);
  g_wm.wmrhs(3) = -4.0f;  // stays -4: a negative value
  for (auto solve : {0, 1}) {
    g_wm.wmact.fill(9.0f);
    EXPECT_EQ(solve == 0 ? gsr(2, n) : gsm(2, n), 0);
    EXPECT_EQ(g_wm.wmact(1, 1), 0.0f);
    EXPECT_FLOAT_EQ(g_wm.wmact(1, 2), 2.0f);
    EXPECT_FLOAT_EQ(g_wm.wmact(1, 3), -4.0f);
  }
}

TEST_F(WaveSolvers, LargeSumsAndValuesAreContained) {
  // Neighbour 1000 with coefficient -1: the final sum -1000 is dropped by the parallel solver
  // (b / diagonal) but used by the serial one.
  const int n = nd();
  clear(n);
  g_wm.wmrhs(1) = 1000.0f;
  g_wm.wmrhs(2) = 1.0f;
  slot(2, 4, -1.0f, 1);
  EXPECT_EQ(gsr(1, n), 0);
  EXPECT_FLOAT_EQ(g_wm.wmact(1, 2), 1.0f);
  EXPECT_EQ(gsm(1, n), 0);
  EXPECT_FLOAT_EQ(g_wm.wmact(1, 2), 1001.0f);
  // A running sum beyond 100 is replaced by the next term alone (both solvers).
  slot(2, 5, -2.0f, 3);
  g_wm.wmrhs(3) = 10.0f;
  EXPECT_EQ(gsm(1, n), 0);
  EXPECT_FLOAT_EQ(g_wm.wmact(1, 2), 21.0f);
  EXPECT_EQ(gsr(1, n), 0);
  EXPECT_FLOAT_EQ(g_wm.wmact(1, 2), 21.0f);
  // Values above 5000 are set to 0 (in the iterate too); negatives are kept.
  clear(n);
  g_wm.wmrhs(1) = 5001.0f;
  g_wm.wmrhs(2) = -7000.0f;
  g_wm.wmrhs(3) = 5000.0f;
  EXPECT_EQ(gsr(1, n), 0);
  EXPECT_EQ(g_wm.wmact(1, 1), 0.0f);
  EXPECT_EQ(g_wm.wmsol(1), 0.0f);
  EXPECT_EQ(g_wm.wmact(1, 2), -7000.0f);
  EXPECT_EQ(g_wm.wmact(1, 3), 5000.0f);
}

TEST_F(WaveSolvers, InconsistentSystemAndSweepLimit) {
  int n = model_system(3);
  g_wm.wmnbr(1, 4) = 5;
  g_wm.wmact.fill(3.0f);
  std::string out;
  EXPECT_EQ(gsm(3, n, &out), 1);
  EXPECT_EQ(out, " GSM TYPE 1:" + tqr::fmt::list_int(7) + "\n");
  EXPECT_EQ(gsr(3, n), 1);
  EXPECT_EQ(g_wm.wmact(1, 1), 3.0f);  // unchanged
  EXPECT_EQ(g_wm.wmact(2, 5), 3.0f);

  // Two variables feeding each other with factor 3 never settle: once a first term passes 100
  // it is dropped, and the cycle starts again until the sweep limit is reached.
  struct Case {
    float dx;
    int limit;
  };
  for (const Case& c : {Case{1.0f, 1000}, Case{0.5f, 10000}}) {
    g_wm.wmdx0 = c.dx;
    n = nd();
    clear(n);
    g_wm.wmrhs(1) = 1.0f;
    g_wm.wmrhs(2) = 1.0f;
    g_wm.wmrhs(3) = 1.0f;
    slot(1, 2, -3.0f, 2);
    slot(1, 3, -0.001f, 3);
    slot(2, 2, -3.0f, 1);
    slot(2, 3, -0.001f, 3);
    g_wm.wmact.fill(3.0f);
    EXPECT_EQ(gsr(1, n), 2);
    EXPECT_EQ(g_wm.wmact(1, 1), 3.0f);
    EXPECT_EQ(gsm(1, n, &out), 2);
    EXPECT_EQ(g_wm.wmact(1, 1), 3.0f);
    EXPECT_EQ(out.rfind(" GSM TYPE 2:" + tqr::fmt::list_int(7) + tqr::fmt::list_int(c.limit + 1), 0), 0u)
        << out;
  }
}

TEST_F(WaveSolvers, ParallelSolverIsReproducibleAndAgreesAcrossThreadCounts) {
  g_wm.wmdx0 = 0.5f;
  const int rows = 59, n = model_system(rows);
  std::vector<float> ref;
  for (int nt : {1, 2, 4, 4}) {
    wavetest::OmpThreads threads(nt);
    g_wm.wmact.fill(0.0f);
    ASSERT_EQ(gsr(rows, n), 0) << nt;
    std::vector<float> x;
    for (int r = 1; r <= rows; ++r)
      for (int k = 1; k <= nd(); ++k) x.push_back(g_wm.wmact(r, k));
    if (ref.empty()) {
      ref = x;
      continue;
    }
    for (size_t j = 0; j < x.size(); ++j) ASSERT_NEAR(x[j], ref[j], 1e-5f * std::fabs(ref[j])) << nt << " " << j;
  }
  // Two solves with 4 threads are identical.
  std::vector<float> a, b;
  for (std::vector<float>* v : {&a, &b}) {
    wavetest::OmpThreads threads(4);
    g_wm.wmact.fill(0.0f);
    ASSERT_EQ(gsr(rows, n), 0);
    for (int r = 1; r <= rows; ++r)
      for (int k = 1; k <= nd(); ++k) v->push_back(g_wm.wmact(r, k));
  }
  EXPECT_EQ(a, b);
}

}  // namespace

// The column solution allocates nothing once its record is sized: a second solve of a column,
// with either solver and on several threads, makes no heap allocation. This test binary counts
// every call of the global operator new.
namespace {
std::atomic<long> g_news{0};
}

void* operator new(std::size_t n) {
  ++g_news;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

class NoAlloc : public wavetest::WaveCase {};

TEST_F(NoAlloc, SolvingAColumnAgainAllocatesNothing) {
  for (const std::string solver : {"GAUSS-SEIDEL", "ADI"}) {
    for (int threads : {1, 4}) {
      tqr::WAVEMODEL_DEFAULT();
      dir.write("case.sim", wavetest::sim_text());
      dir.write("case.opt", "TQR_WAVE_STD 2\nWV_MATRIX_SOLVER " + solver + "\nEND_PARAMETERS\n");
      dir.write("case.dep", wavetest::flat_depth(8, 40, 10.0f, 4.0f));
      dir.write("case.spc", wavetest::spectra(1));
      tqrtest::capture_stdout([] { tqr::TQR_WAVE_INLINE(); });
      ASSERT_GT(tqr::g_wm.wmhs(4, 20), 0.1f) << solver;
      const int keep = omp_get_max_threads();
      omp_set_num_threads(threads);
      tqr::CALC_INLINE(4, 1);  // first use of this thread count
      const long before = g_news.load();
      tqr::CALC_INLINE(4, 1);
      tqr::CALC_INLINE(5, 1);
      const long after = g_news.load();
      omp_set_num_threads(keep);
      EXPECT_EQ(after - before, 0) << solver << " on " << threads << " threads";
    }
  }
}

}  // namespace
