// Preconditioners kept between solves: the kind each equation gets, the rebuild rule (solve
// history, grid, wet set, time step), results bit-identical for any thread count, and the
// multigrid preconditioner of the pressure correction.
#include <gtest/gtest.h>
#include <hdf5.h>
#include <omp.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "solver_test_util.h"
#include "support/test_support.h"

using namespace tqr;
using solvtest::Equation;

namespace {

struct Precond : solvtest::SolverTest {
  float saved_dt = g_time.dtime;
  void TearDown() override {
    g_time.dtime = saved_dt;
    SolverTest::TearDown();
  }
  // SOLVE from the start vector of e with `threads` threads; the number of Krylov steps it took
  // in *steps.
  Array1<float> solve(const Equation& e, int ieq, int threads = 1, int* steps = nullptr) {
    omp_set_num_threads(threads);
    Array1<float> phi = solvtest::start_vector(e), su = e.su, res(g_geo.ncellsD, 0.0f);
    const int made = SOLVE(flow_solve_controls(), e.acoef, su, e.sp, res, phi, ieq);
    if (steps) *steps = made;
    return phi;
  }
  void use(int type) {
    SOLV_DEFAULT();
    g_solv.isolv = type;
    SOLV_INIT();
  }
};

bool same_bits(const Array1<float>& a, const Array1<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
}

TEST_F(Precond, EachEquationGetsItsKind) {
  cart_grid(14, 11, 50);
  const Equation e = solvtest::manufactured();
  struct Case {
    int ieq;
    PrecondKind kind;
  };
  for (int type : {3, 4}) {
    use(type);
    for (const Case c : {Case{1, PrecondKind::kAmg}, Case{2, PrecondKind::kJacobi}, Case{3, PrecondKind::kJacobi},
                         Case{4, PrecondKind::kIlutp}, Case{5, PrecondKind::kIlutp}}) {
      SCOPED_TRACE(solver_name(type) + " ieq " + std::to_string(c.ieq));
      solve(e, c.ieq);
      EXPECT_EQ(precond_kind(), c.kind);
      EXPECT_EQ(g_solv.convstat, 1);
    }
  }
  // A direct call outside SOLVE is factorised afresh every time.
  use(4);
  Array1<float> ap(g_geo.ncells);
  for (int i = 1; i <= g_geo.ncells; ++i) {
    float S = 0.0f;
    for (int k = 1; k <= g_geo.ncface(i); ++k) S += e.acoef(k, i);
    ap(i) = S - e.sp(i);
  }
  Array1<float> phi = solvtest::start_vector(e);
  for (int q = 1; q <= 3; ++q) PGMRES(5, e.acoef, ap, e.su, phi);
  EXPECT_EQ(precond_kind(), PrecondKind::kIlutp);
  EXPECT_EQ(precond_builds(0), 3);
}

// The source that keeps e.exact the answer of e after its coefficients changed.
void exact_source(Equation& e) {
  for (int i = 1; i <= g_geo.ncells; ++i) {
    float S = 0.0f, T = 0.0f;
    for (int k = 1; k <= g_geo.ncface(i); ++k) {
      S += e.acoef(k, i);
      T += e.acoef(k, i) * e.exact(g_geo.cell2cell(k, i));
    }
    e.su(i) = (S - e.sp(i)) * e.exact(i) - T;
  }
}

TEST_F(Precond, KeptUntilTheRuleAsksForARebuild) {
  cart_grid(20, 16, 50);
  use(4);
  g_time.dtime = 60.0f;
  Equation e = solvtest::manufactured(2.0f);  // easy: a few Krylov steps
  for (int ieq : {1, 4}) {
    SCOPED_TRACE("ieq " + std::to_string(ieq));
    int steps = 0;
    const Array1<float> first = solve(e, ieq, 1, &steps);
    EXPECT_LE(steps, kRebuildSteps);
    EXPECT_EQ(precond_builds(ieq), 1);
    // Same matrix, nothing changed: kept, and the solve repeats bit for bit.
    EXPECT_TRUE(same_bits(solve(e, ieq), first));
    EXPECT_EQ(precond_builds(ieq), 1);
    // A time step change, then a cell drying, each rebuild once.
    g_time.dtime = 30.0f;
    solve(e, ieq);
    EXPECT_EQ(precond_builds(ieq), 2);
    solve(e, ieq);
    EXPECT_EQ(precond_builds(ieq), 2);
    g_flow.iwet(7) = 0;
    solve(e, ieq);
    EXPECT_EQ(precond_builds(ieq), 3);
    g_flow.iwet(7) = 1;
    solve(e, ieq);
    EXPECT_EQ(precond_builds(ieq), 4);
    g_time.dtime = 60.0f;
    solve(e, ieq);
    EXPECT_EQ(precond_builds(ieq), 5);
  }
  // The equations keep theirs apart: solving 4 did not rebuild 1.
  EXPECT_EQ(precond_builds(1), 5);

  // A changed matrix under the kept preconditioner still reaches the tolerance.
  for (int i = 1; i <= g_geo.ncells; ++i)
    for (int k = 1; k <= g_geo.ncface(i); ++k) e.acoef(k, i) *= 1.0f + 0.2f * std::sin(0.1f * float(i));
  exact_source(e);
  const double r0 = solvtest::rms_residual(e, solvtest::start_vector(e));
  for (int ieq : {1, 4}) {
    const int built = precond_builds(ieq);
    const Array1<float> phi = solve(e, ieq);
    EXPECT_EQ(precond_builds(ieq), built);
    EXPECT_LT(solvtest::rms_residual(e, phi), 2.0e-3 * r0);
    EXPECT_GT(solvtest::rms_residual(e, phi), 1.0e-8 * r0);
  }
}

TEST_F(Precond, ASolveNeedingManyStepsRebuildsBeforeTheNext) {
  cart_grid(60, 50, 50);
  use(4);
  g_solv.ilufill = 1;  // a weak factorisation, so that the hard equation takes many steps
  g_solv.iludroptol = 0.05f;
  const Equation hard = solvtest::manufactured(0.001f);
  int steps = 0;
  solve(hard, 4, 1, &steps);
  ASSERT_GT(steps, kRebuildSteps);
  EXPECT_EQ(precond_builds(4), 1);
  solve(hard, 4, 1, &steps);
  EXPECT_EQ(precond_builds(4), 2);  // the first solve's steps asked for it
  // An easy equation afterwards: rebuilt once (the hard solve before it), then kept.
  const Equation easy = solvtest::manufactured(4.0f);
  solve(easy, 4, 1, &steps);
  EXPECT_EQ(precond_builds(4), 3);
  ASSERT_LE(steps, kRebuildSteps);
  solve(easy, 4, 1, &steps);
  EXPECT_EQ(precond_builds(4), 3);
}

// A multigrid hierarchy kept while the coefficients drift (same wet set, same step) weakens: the
// pressure correction's is rebuilt once a solve takes more than kAmgRebuildSteps Krylov steps,
// sooner than the other preconditioners (kRebuildSteps). Under both multigrids.
TEST_F(Precond, ADriftedMultigridIsRebuiltAfterAFewMoreSteps) {
  static_assert(kAmgRebuildSteps < kRebuildSteps);
  for (const char* amg : {"hypre", "own"}) {
    SCOPED_TRACE(amg);
    setenv("TQR2D_PRESSURE_AMG", amg, 1);
    cart_grid(60, 50, 50);
    use(4);
    g_solv.pressure_amg = std::strcmp(amg, "own") == 0 ? 1 : 2;
    g_time.dtime = 60.0f;
    Equation e = solvtest::manufactured(0.05f);
    int fresh = 0;
    solve(e, 1, 1, &fresh);
    ASSERT_EQ(precond_builds(1), 1);
    // The coefficients of every other column of cells a hundred times larger: the kept hierarchy
    // now preconditions another matrix.
    for (int i = 1; i <= g_geo.ncells; ++i)
      for (int k = 1; k <= g_geo.ncface(i); ++k)
        if ((i / 3) % 2 == 0) e.acoef(k, i) *= 100.0f;
    exact_source(e);
    int stale = 0;
    solve(e, 1, 1, &stale);
    EXPECT_EQ(precond_builds(1), 1);
    ASSERT_GT(stale, kAmgRebuildSteps) << "fresh " << fresh;
    // Fewer steps than the other preconditioners' threshold, yet rebuilt before the next solve.
    EXPECT_LE(stale, kRebuildSteps);
    solve(e, 1);
    EXPECT_EQ(precond_builds(1), 2);
  }
  unsetenv("TQR2D_PRESSURE_AMG");
}

// Where the multigrid's fresh hierarchy itself needs more than kAmgRebuildSteps Krylov steps (a
// weak diagonal under coefficients a hundred times larger on every other group of three cells),
// the hierarchy is kept while the solves take no more than twice what the first solve after its
// build took, not rebuilt at every solve; once the coefficients drift far from the hierarchy's, a
// solve of more than twice that count rebuilds it before the next. (hypre's cycle: the program's
// own does not converge on this matrix within the solver's step limit.)
TEST_F(Precond, AMultigridWhoseFreshSolveNeedsManyStepsIsKept) {
  setenv("TQR2D_PRESSURE_AMG", "hypre", 1);
  cart_grid(60, 50, 50);
  use(4);
  g_solv.pressure_amg = 2;
  g_time.dtime = 60.0f;
  Equation e = solvtest::manufactured(0.01f);
  auto scale_columns = [&](float big) {
    for (int i = 1; i <= g_geo.ncells; ++i)
      for (int k = 1; k <= g_geo.ncface(i); ++k)
        if ((i / 3) % 2 == 0) e.acoef(k, i) *= big;
    exact_source(e);
  };
  scale_columns(100.0f);
  int fresh = 0, again = 0;
  const Array1<float> first = solve(e, 1, 1, &fresh);
  ASSERT_EQ(precond_builds(1), 1);
  ASSERT_GT(fresh, kAmgRebuildSteps);
  ASSERT_LT(fresh, 40);
  for (int s = 0; s < 3; ++s) {
    EXPECT_TRUE(same_bits(solve(e, 1, 1, &again), first));
    EXPECT_EQ(again, fresh);
    EXPECT_EQ(precond_builds(1), 1);
  }
  scale_columns(1.0e-4f);
  int stale = 0;
  solve(e, 1, 1, &stale);
  EXPECT_EQ(precond_builds(1), 1);
  ASSERT_GT(stale, 2 * fresh);
  solve(e, 1);
  EXPECT_EQ(precond_builds(1), 2);
  unsetenv("TQR2D_PRESSURE_AMG");
}

TEST_F(Precond, ThreadCountNeverChangesTheResult) {
  cart_grid(70, 45, 30);  // several blocks of the fixed-block sums
  ASSERT_GT(g_geo.ncells, 3 * kSumBlock);
  const Equation e = solvtest::manufactured();
  const double r0 = solvtest::rms_residual(e, solvtest::start_vector(e));
  struct Case {
    int type, ieq;
  };
  // HYBRID hands the pressure correction to BiCGSTAB while its residual is large (the stationary
  // sweeps it uses otherwise split the cells by thread).
  for (const auto [type, ieq] : {Case{3, 1}, Case{3, 2}, Case{3, 4}, Case{4, 1}, Case{4, 3}, Case{4, 5}, Case{5, 1}}) {
    {
      SCOPED_TRACE(solver_name(type) + " ieq " + std::to_string(ieq));
      use(type);
      const Array1<float> one = solve(e, ieq, 1);
      const float res1 = g_flow.ressolv(ieq);
      EXPECT_LT(solvtest::rms_residual(e, one), 0.05 * r0);
      for (int threads : {2, 4, 8}) {
        use(type);
        EXPECT_TRUE(same_bits(solve(e, ieq, threads), one)) << threads << " threads";
        EXPECT_EQ(g_flow.ressolv(ieq), res1);
      }
    }
  }
}

TEST_F(Precond, MultigridKeepsThePressureStepsFewAsTheGridGrows) {
  // A Poisson-like equation (small sp) on a grid 64 times finer: the incomplete factorisation
  // needs more steps there, one V-cycle per step keeps them few and constant.
  int amg_steps[2] = {}, ilu_steps[2] = {};
  const int sides[2][2] = {{40, 30}, {320, 240}};
  for (int s = 0; s < 2; ++s) {
    GEO_DEFAULT();
    cart_grid(sides[s][0], sides[s][1], [](int, int) { return false; }, 200);
    use(4);
    const Equation e = solvtest::manufactured(1.0e-5f);
    const double r0 = solvtest::rms_residual(e, solvtest::start_vector(e));
    const Array1<float> p = solve(e, 1, 1, &amg_steps[s]);
    EXPECT_LT(solvtest::rms_residual(e, p), 2.0e-3 * r0);
    const Array1<float> q = solve(e, 4, 1, &ilu_steps[s]);
    EXPECT_LT(solvtest::rms_residual(e, q), 2.0e-3 * r0);
  }
  EXPECT_GE(amg_steps[0], 1);
  EXPECT_LE(amg_steps[1], amg_steps[0] + 1);
  EXPECT_GT(ilu_steps[1], ilu_steps[0]);
  EXPECT_LT(amg_steps[1], ilu_steps[1]);
}

// Every value of a float dataset of an HDF5 file; empty when it cannot be read.
std::vector<float> h5_floats(const std::string& file, const char* dataset) {
  std::vector<float> v;
  const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  if (f < 0) return v;
  const hid_t d = H5Dopen2(f, dataset, H5P_DEFAULT);
  if (d >= 0) {
    const hid_t sp = H5Dget_space(d);
    v.resize(static_cast<size_t>(H5Sget_simple_extent_npoints(sp)));
    if (H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()) < 0) v.clear();
    H5Sclose(sp);
    H5Dclose(d);
  }
  H5Fclose(f);
  return v;
}

// The bundled example run by the program with 1, 2, 4 and 8 threads, and with 8 while other
// programs keep every processor busy (the flow's team then shrinks): the residuals of every outer
// iteration, the step reports and the maximum water levels (binary, every bit) agree.
TEST(PrecondProgram, ThreadCountNeverChangesARun) {
  namespace fs = std::filesystem;
  const fs::path example = fs::path(TQR_SOURCE_DIR) / "examples" / "basic";
  const std::regex numbers(R"(^ +[0-9]+( +-?[0-9]\.[0-9]{4}E[-+][0-9]{2}){3}$|^ +WSE\()");
  std::string first_report, first_levels;
  std::vector<float> first_max;
  for (const int run : {1, 2, 4, 8, -8}) {
    const int threads = std::abs(run);
    SCOPED_TRACE(std::to_string(threads) + (run < 0 ? " threads on a busy machine" : " threads"));
    std::optional<tqrtest::BusyProcessors> busy;
    if (run < 0) busy.emplace(omp_get_num_procs());
    tqrtest::TempDir dir;
    fs::copy(example, dir.path(), fs::copy_options::recursive);
    std::string cards = tqrtest::read_file(dir.path() / "basic.tqcards");
    cards.insert(cards.find("END_PARAMETERS"), "NUM_THREADS " + std::to_string(threads) + "\n");
    dir.write("basic.tqcards", cards);
    const tqrtest::RunResult r = tqrtest::run_tqr2d(dir.str(), {"basic.tqcards", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string report;
    int lines = 0;
    for (const std::string& line : tqrtest::read_lines(dir.path() / "TQR_DIAG.txt")) {
      if (!std::regex_search(line, numbers)) continue;
      report += line + "\n";
      ++lines;
    }
    EXPECT_EQ(lines, 120);  // 60 steps: the last iteration's residuals and the extremes
    const std::string levels = tqrtest::read_file(dir.path() / "ASCII_Solutions" / "basic_maxeta.dat");
    ASSERT_GT(levels.size(), 1000u);
    const std::vector<float> maxima =
        h5_floats((dir.path() / "basic_wse.h5").string(), "/Simulation/Maximum Water_Elevation/Values");
    ASSERT_EQ(maxima.size(), 1000u);
    if (threads == 1) {
      first_report = report;
      first_levels = levels;
      first_max = maxima;
    } else {
      EXPECT_EQ(report, first_report);
      EXPECT_EQ(levels, first_levels);
      EXPECT_EQ(std::memcmp(maxima.data(), first_max.data(), sizeof(float) * maxima.size()), 0);
    }
  }
}

}  // namespace
