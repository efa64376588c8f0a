// The linear-solve driver on a manufactured equation on a Cartesian grid: every solver type
// reduces the residual and leaves dummy cells alone, one and four threads agree, dispatch by
// residual and equation, relaxation, the residual report, the debug NaN scan and the solver
// start-up's fall-back on grids that are not regular Cartesian.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <algorithm>

#include "flow/flow.h"
#include "output/output.h"
#include "geospatial/tel_test_util.h"
#include "solver_test_util.h"
#include "support/test_support.h"

using namespace tqr;
using solvtest::Equation;

namespace {

struct Solve : solvtest::SolverTest {
  // Runs SOLVE with `threads` threads on a copy of the start vector and returns the result.
  Array1<float> solve(const Equation& e, int ieq, int threads, Array1<float>* su_out = nullptr) {
    omp_set_num_threads(threads);
    Array1<float> phi = solvtest::start_vector(e), su = e.su, res(g_geo.ncellsD, 0.0f);
    SOLVE(flow_solve_controls(), e.acoef, su, e.sp, res, phi, ieq);
    if (su_out) *su_out = su;
    return phi;
  }
};

bool bit_equal(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(Solve, EverySolverTypeReducesTheResidualAndKeepsDummyCells) {
  cart_grid(14, 11, 100);
  const GEO_DEF& g = g_geo;
  ASSERT_GT(g.ncellsD - g.ncells, 40);  // dummy cells all around and around the land block
  const Equation e = solvtest::manufactured();
  const double r0 = solvtest::rms_residual(e, solvtest::start_vector(e));
  ASSERT_GT(r0, 0.1);
  for (int type = 1; type <= 8; ++type) {
    for (int ieq : {1, 2}) {
      SCOPED_TRACE(solver_name(type) + " ieq " + std::to_string(ieq));
      SOLV_DEFAULT();
      g_solv.isolv = type;
      SOLV_INIT();
      ASSERT_EQ(g_solv.isolv, type);  // a regular Cartesian grid keeps every type
      for (int q = 1; q <= 5; ++q) g_flow.maxitsolv(q) = g_flow.maxitsolv0(q) = 100;
      const Array1<float> phi1 = solve(e, ieq, 1);
      EXPECT_EQ(g_solv.convstat, 1);
      // The driver's residual is that of the start vector, normalised by ap.
      EXPECT_GT(g_flow.ressolv(ieq), 0.01f);
      const Array1<float> phi4 = solve(e, ieq, 4);
      EXPECT_EQ(g_solv.convstat, 1);
      const double r1 = solvtest::rms_residual(e, phi1);
      EXPECT_LT(r1, 2.0e-3 * r0);
      EXPECT_LT(solvtest::rms_residual(e, phi4), 2.0e-3 * r0);
      for (int i = g.ncells + 1; i <= g.ncellsD; ++i) {
        ASSERT_TRUE(bit_equal(phi1(i), e.exact(i))) << "dummy cell " << i;
        ASSERT_TRUE(bit_equal(phi4(i), e.exact(i))) << "dummy cell " << i;
      }
      float maxdiff = 0.0f;
      for (int i = 1; i <= g.ncells; ++i) maxdiff = std::max(maxdiff, std::fabs(phi1(i) - phi4(i)));
      EXPECT_LT(maxdiff, 2.0e-3f);  // solutions of order 1, both within the stopping tolerance
    }
  }
}

// ap of the equation with relaxation 1, as the driver forms it.
Array1<float> diagonal(const Equation& e) {
  const GEO_DEF& g = g_geo;
  Array1<float> ap(g.ncells);
  for (int i = 1; i <= g.ncells; ++i) {
    float S = 0.0f;
    for (int k = 1; k <= g.ncface(i); ++k) S += e.acoef(k, i);
    ap(i) = (S - e.sp(i)) * 1.0f;
  }
  return ap;
}

using Direct = std::function<void(const Equation&, const Array1<float>&, Array1<float>&)>;

TEST_F(Solve, DispatchByTypeEquationAndResidual) {
  cart_grid(14, 11, 6);
  const GEO_DEF& g = g_geo;
  omp_set_num_threads(1);
  const Equation e = solvtest::manufactured();
  const Array1<float> ap = diagonal(e);
  for (int q = 1; q <= 5; ++q) g_flow.maxitsolv0(q) = q + 5;  // 6, 7, 8, 9, 10
  const float sor = g_flow.sorconst = 1.6f;

  struct Case {
    int type, ieq;
    float resid;
    int nit_direct;  // sweeps or iterations the expected solver gets
    const char* what;
    Direct run;
  };
  // BiCGSTAB serves the pressure correction here: the same fresh preconditioner as in SOLVE.
  auto bicg = [](int n) {
    return [n](const Equation& q, const Array1<float>& a, Array1<float>& p) {
      PRECOND_RESET();
      const SOLVE_CONTROLS c = flow_solve_controls();
      SOLVE_CALL call;
      call.eq = 1;
      call.controls = &c;
      PBICGSTAB(n, q.acoef, a, q.su, p, call);
    };
  };
  auto gs = [](int n) {
    return [n](const Equation& q, const Array1<float>& a, Array1<float>& p) { GAUSS_SEIDEL(n, q.acoef, a, q.su, p); };
  };
  auto gssor = [sor](int n) {
    return [n, sor](const Equation& q, const Array1<float>& a, Array1<float>& p) {
      GAUSS_SEIDEL_SOR(n, sor, q.acoef, a, q.su, p);
    };
  };
  auto ssor = [sor](int n) {
    return [n, sor](const Equation& q, const Array1<float>& a, Array1<float>& p) {
      SOLV_SSOR(n, sor, q.acoef, a, q.su, p);
    };
  };
  auto sgs = [](int n) {
    return [n](const Equation& q, const Array1<float>& a, Array1<float>& p) { SOLV_SGS(n, q.acoef, a, q.su, p); };
  };
  auto iccg = [](int n) {
    return [n](const Equation& q, const Array1<float>& a, Array1<float>& p) { ICCG5(n, q.acoef, a, q.su, p); };
  };
  auto sip = [](int n) {
    return [n](const Equation& q, const Array1<float>& a, Array1<float>& p) { SIP5(n, q.acoef, a, q.su, p); };
  };
  auto stab = [](int n) {
    return [n](const Equation& q, const Array1<float>& a, Array1<float>& p) { ICCGSTAB5(n, q.acoef, a, q.su, p); };
  };
  const std::vector<Case> cases = {
      {5, 1, 2.0e-4f, 6, "HYBRID, large pressure residual: BiCGSTAB", bicg(6)},
      {5, 1, 5.0e-5f, 24, "HYBRID, small pressure residual: SOR with 4 x base", gssor(24)},
      {5, 1, 2.0e-3f, 6, "HYBRID, pressure residual 2e-3 still BiCGSTAB", bicg(6)},
      {5, 2, 2.0e-3f, 28, "HYBRID, u-momentum: Gauss-Seidel with 4 x base", gs(28)},
      {5, 4, 2.0e-3f, 21, "HYBRID, sediment: Gauss-Seidel with 3 x base of eq 2", gs(21)},
      {5, 5, 2.0e-3f, 24, "HYBRID, salinity: Gauss-Seidel with 3 x base of eq 3", gs(24)},
      {2, 1, 5.0e-4f, 6, "GAUSS-SEIDEL-SOR below 0.001: SSOR", ssor(6)},
      {2, 1, 2.0e-3f, 6, "GAUSS-SEIDEL-SOR at 0.002: SGS", sgs(6)},
      {2, 2, 5.0e-4f, 7, "GAUSS-SEIDEL-SOR, momentum: SGS", sgs(7)},
      {7, 1, 2.0e-3f, 6, "ICCG, pressure: ICCG5", iccg(6)},
      {7, 2, 2.0e-3f, 7, "ICCG, momentum: SIP5", sip(7)},
      {8, 3, 2.0e-3f, 8, "ICCGSTAB, momentum: ICCGSTAB5", stab(8)},
      {8, 1, 2.0e-3f, 6, "ICCGSTAB, pressure: ICCG5", iccg(6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_solv.isolv = c.type;
    SOLV_INIT();
    for (int q = 1; q <= 5; ++q) g_flow.maxitsolv(q) = g_flow.maxitsolv0(q);
    // Start vector exact + t: its normalised residual is t times that of exact + 1.
    auto start = [&](float t) {
      Array1<float> phi = e.exact;
      for (int i = 1; i <= g.ncells; ++i) phi(i) += t * (1.0f + 0.3f * std::sin(0.37f * float(i)));
      return phi;
    };
    const int saved = g_solv.isolv;
    g_solv.isolv = 0;  // no solve: only the residual
    {
      Array1<float> phi = start(1.0f), su = e.su, res(g.ncellsD);
      SOLVE(flow_solve_controls(), e.acoef, su, e.sp, res, phi, c.ieq);
    }
    const float t = c.resid / g_flow.ressolv(c.ieq);
    g_solv.isolv = saved;

    Array1<float> phi = start(t), su = e.su, res(g.ncellsD);
    SOLVE(flow_solve_controls(), e.acoef, su, e.sp, res, phi, c.ieq);
    EXPECT_NEAR(g_flow.ressolv(c.ieq), c.resid, 1e-3f * c.resid);
    Array1<float> direct = start(t);
    c.run(e, ap, direct);
    for (int i = 1; i <= g.ncellsD; ++i) ASSERT_TRUE(bit_equal(phi(i), direct(i))) << "cell " << i;
    // The other sweep counts give a different result, so the count is the one checked.
    // HYBRID restores the limits of equations 1..3; 4 and 5 keep their raised values.
    for (int q = 1; q <= 3; ++q) EXPECT_EQ(g_flow.maxitsolv(q), g_flow.maxitsolv0(q));
    if (c.type == 5 && !(c.ieq == 1 && c.resid > 1e-4f)) {
      EXPECT_EQ(g_flow.maxitsolv(4), 21);
      EXPECT_EQ(g_flow.maxitsolv(5), 24);
    }
  }
}

TEST_F(Solve, RelaxationResidualAndDryCells) {
  cart_grid(9, 7);
  const GEO_DEF& g = g_geo;
  const Equation e = solvtest::manufactured();
  g_solv.isolv = 0;  // no solver: phi stays, the rest of the driver runs
  g_flow.iwet(5) = 0;
  Array1<float> phi = e.exact, su = e.su, res(g.ncellsD, -1.0f);
  for (int i = 1; i <= g.ncells; ++i) phi(i) += 0.01f * float(i % 7);
  const Array1<float> phi0 = phi;
  SOLVE(flow_solve_controls(), e.acoef, su, e.sp, res, phi, 1);
  for (int i = 1; i <= g.ncellsD; ++i) ASSERT_TRUE(bit_equal(phi(i), phi0(i)));
  for (int i = 1; i <= g.ncells; ++i) ASSERT_TRUE(bit_equal(su(i), e.su(i))) << i;  // relaxation 1
  EXPECT_EQ(res(5), 0.0f);  // dry cell
  const Array1<float> ap = diagonal(e);
  double sum = 0.0;
  for (int i = 1; i <= g.ncells; ++i) {
    double T = 0.0;
    for (int k = 1; k <= g.ncface(i); ++k) T += double(e.acoef(k, i)) * phi(g.cell2cell(k, i));
    const double r = i == 5 ? 0.0 : (T + e.su(i) - double(phi(i)) * ap(i)) / ap(i);
    EXPECT_NEAR(res(i), r, 1e-5) << i;
    sum += r * r;
  }
  EXPECT_NEAR(g_flow.ressolv(1), std::sqrt(sum / g.ncells), 1e-6);
  EXPECT_GT(g_flow.ressolv(1), 1e-4f);

  // Relaxation 0.8: ap = S / 0.8 and su gains 0.2 phi ap, kept in the caller's array.
  g_flow.relaxsolv(2) = 0.8f;
  su = e.su;
  SOLVE(flow_solve_controls(), e.acoef, su, e.sp, res, phi, 2);
  for (int i = 1; i <= g.ncells; ++i) {
    const float apr = ap(i) * (1.0f / 0.8f);
    EXPECT_NEAR(su(i), e.su(i) + 0.2f * phi(i) * apr, 1e-5f * (1.0f + std::fabs(su(i)))) << i;
  }
  EXPECT_EQ(g_solv.convstat, 1);
}

// Most of a grid dry, as where a flat has drained: each dry row an identity row with no source
// and the wet rows cut off from the dry cells, as the pressure correction leaves them. The
// pressure correction's solve judges its residual by the root mean square over the wet rows (a
// mean over every row shrinks with the dry share: here by the square root of 10); the residual
// reported stays the mean over every row, and the momentum's solve keeps that mean. With the floor
// between the two means the pressure solve is no polish at its floor: it runs to its full
// reduction, and the wet rows' residual it reaches is judged against the floor; the momentum's is
// a polish.
TEST_F(Solve, MostlyDryGridJudgesItsResidualOnTheWetRows) {
  cart_grid(20, 15, [](int, int) { return false; }, 200);
  const GEO_DEF& g = g_geo;
  Equation e = solvtest::manufactured();
  auto wet = [&](int i) { return i >= 1 && i <= g.ncells && 10 * i <= g.ncells; };
  int nwet = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    g_flow.iwet(i) = wet(i) ? 1 : 0;
    nwet += wet(i);
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int j = g.cell2cell(k, i);
      if (!wet(i) || (j <= g.ncells && !wet(j))) e.acoef(k, i) = 0.0f;
    }
    if (!wet(i)) e.su(i) = 0.0f, e.sp(i) = -1.0f;
  }
  ASSERT_EQ(nwet * 10, g.ncells);
  const Array1<float> phi0 = solvtest::start_vector(e);  // nil in every active cell
  // The residual of the wet rows, normalised by the diagonal, for the iterate `x`: its root mean
  // square over the wet rows, and in `all` over every row.
  auto wet_rms = [&](const Array1<float>& x, double& all) {
    double sum = 0.0;
    for (int i = 1; i <= g.ncells; ++i) {
      if (!wet(i)) continue;
      double S = -e.sp(i), T = 0.0;
      for (int k = 1; k <= g.ncface(i); ++k) {
        S += e.acoef(k, i);
        T += double(e.acoef(k, i)) * x(g.cell2cell(k, i));
      }
      const double r = (T + e.su(i) - S * x(i)) / S;
      sum += r * r;
    }
    all = std::sqrt(sum / g.ncells);
    return std::sqrt(sum / nwet);
  };
  double all = 0.0;
  const double start = wet_rms(phi0, all);
  ASSERT_GT(start, 0.1);
  EXPECT_NEAR(start / all, std::sqrt(10.0), 1e-6);
  const float floor = static_cast<float>(std::sqrt(start * all));  // between the two means

  struct Case {
    int ieq;
    bool polish;    // solved to a tenth of its residual as at its floor in the mean
    double upto;    // the wet rows' residual reached is under this share of the start's ...
    double above;   // ... and above this one
  };
  for (const Case& c : {Case{1, false, 1e-2, 1e-9}, Case{2, true, 0.2, 0.02}}) {
    SCOPED_TRACE("ieq " + std::to_string(c.ieq));
    // The residual alone: reported over every row.
    g_solv.isolv = 0;
    {
      Array1<float> x = phi0, su = e.su, res(g.ncellsD, 0.0f);
      SOLVE(flow_solve_controls(), e.acoef, su, e.sp, res, x, c.ieq);
    }
    EXPECT_NEAR(g_flow.ressolv(c.ieq), all, 1e-5 * all);

    // GMRES with the floor between the means.
    g_solv.isolv = 4;
    SOLV_INIT();
    const long polished = solve_polishes(c.ieq), skipped = solve_skips(c.ieq);
    Array1<float> phi = phi0, su = e.su, res(g.ncellsD, 0.0f);
    SOLVE(flow_solve_controls(), e.acoef, su, e.sp, res, phi, c.ieq, floor, true);
    EXPECT_EQ(g_solv.convstat, 1);
    EXPECT_EQ(solve_polishes(c.ieq), polished + (c.polish ? 1 : 0));
    EXPECT_EQ(solve_skips(c.ieq), skipped);
    EXPECT_NEAR(g_flow.ressolv(c.ieq), all, 1e-5 * all);  // the start's, over every row
    // A full reduction (a thousandth of the start, give or take the preconditioned norm's
    // difference) or a polish's tenth; and a residual the float iterate can still show.
    double reached_all = 0.0;
    const double reached = wet_rms(phi, reached_all);
    EXPECT_LT(reached, c.upto * start);
    EXPECT_GT(reached, c.above * start);
    if (!c.polish) {
      EXPECT_LT(reached, floor);
    }
    for (int i = 1; i <= g.ncells; ++i) {
      if (!wet(i)) {
        ASSERT_EQ(phi(i), 0.0f) << i;  // the identity rows keep their nil
      }
    }
  }

  // Every row dry: no wet row to take a mean over. The residual is 0, not a quotient of zeros,
  // and the solve is skipped.
  for (int i = 1; i <= g.ncells; ++i) g_flow.iwet(i) = 0;
  {
    Array1<float> x = phi0, su0(g.ncellsD, 0.0f), res0(g.ncellsD, 0.0f);
    Array2<float> a0(g.nfacemax, g.ncellsD, 0.0f);
    const long skips = solve_skips(1);
    SOLVE(flow_solve_controls(), a0, su0, e.sp, res0, x, 1, 1e-8f, true);
    EXPECT_EQ(g_flow.ressolv(1), 0.0f);
    EXPECT_EQ(solve_skips(1), skips + 1);
  }
}

TEST_F(Solve, DebugModeReportsTheFirstNanCell) {
  cart_grid(6, 5);
  const Equation e = solvtest::manufactured();
  g_solv.isolv = 0;
  Array1<float> phi = e.exact, su = e.su, res(g_geo.ncellsD);
  phi(3) = phi(7) = std::numeric_limits<float>::quiet_NaN();

  // Debug switch off: nothing is reported and the solve counts as usable.
  std::string out = tqrtest::capture_stdout([&] { SOLVE(flow_solve_controls(), e.acoef, su, e.sp, res, phi, 2); });
  EXPECT_EQ(out.find("isnan"), std::string::npos);
  EXPECT_EQ(g_solv.convstat, 1);

  g_diag.debugmode = true;
  su = e.su;
  out = tqrtest::capture_stdout([&] { SOLVE(flow_solve_controls(), e.acoef, su, e.sp, res, phi, 2); });
  EXPECT_EQ(g_solv.convstat, 0);
  EXPECT_EQ(out.find(" isnan(phi(i))\n"), 0u) << out;
  const size_t first = out.find("ERROR in solving the U-momentum equation");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find("ERROR in solving", first + 1), std::string::npos);  // cell 3 only
  EXPECT_EQ(out.find("isnan", 2), std::string::npos);
}

TEST_F(Solve, FivePointTypesFallBackToGmresOffRegularCartesianGrids) {
  // Joint cells: SIP, ICCG and ICCGSTAB all give GMRES with a warning, and GMRES finds its
  // matrix ready.
  for (int type : {6, 7, 8}) {
    GEO_DEFAULT();
    g_run.telfile = dir.write("case.tel", teltest::tel_text(teltest::joint_recs()));
    READ_TEL();
    GEO_INIT(geo_run());
    ASSERT_GT(g_geo.ncelljoint, 0);
    SOLV_DEFAULT();
    g_solv.isolv = type;
    const std::string out = tqrtest::capture_stdout([] { SOLV_INIT(); });
    EXPECT_EQ(g_solv.isolv, 4);
    EXPECT_TRUE(tqrtest::contains_in_order(
        out, {"WARNING: Matrix solver " + solver_name(type) + " requires a grid of regular Cartesian cells",
              "  Using GMRES"}))
        << out;
    EXPECT_EQ(g_csr.nrows, g_geo.ncells);
    EXPECT_EQ(g_solv.ilufill, 8);
  }
  // A uniform telescoping grid numbered row by row is regular Cartesian: the type stays.
  GEO_DEFAULT();
  g_run.telfile = dir.write("case.tel", teltest::tel_text(teltest::uniform_recs(4, 3, 10.0f, 10.0f)));
  READ_TEL();
  GEO_INIT(geo_run());
  SOLV_DEFAULT();
  g_solv.isolv = 6;
  const std::string out = tqrtest::capture_stdout([] { SOLV_INIT(); });
  EXPECT_EQ(g_solv.isolv, 6) << out;
  EXPECT_EQ(out.find("WARNING"), std::string::npos);
}

TEST_F(Solve, StartUpSetsTheFillAndTheFirstFactorisationSizesTheStore) {
  cart_grid(9, 7);
  for (int type : {3, 4, 5}) {
    SOLV_DEFAULT();
    g_solv.isolv = type;
    SOLV_INIT();
    const int n = g_geo.ncells;
    const int fill = type == 4 ? 8 : 35;
    EXPECT_EQ(g_solv.ilufill, fill);
    // A run of the flow alone never factorises: the start-up keeps no factor store.
    EXPECT_EQ(g_csr.luval.size(), 0) << type;
    EXPECT_EQ(g_csr.lucol.size(), 0) << type;
    Array2<float> acoef(g_geo.nfacemax, g_geo.ncellsD, 0.25f);
    Array1<float> ap(g_geo.ncellsD, 2.0f);
    COEF2CSR(acoef, ap);
    int ierr = -1;
    ILUTP(n, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(g_csr.luval.size(), n + 1 + static_cast<long>(n) * std::min(2 * fill - 1, n - 1)) << type;
  }
  // Other types build no matrix.
  g_csr = CSR_DEF{};
  SOLV_DEFAULT();
  g_solv.isolv = 1;
  SOLV_INIT();
  EXPECT_EQ(g_csr.nrows, 0);
}

}  // namespace

namespace {

// Normalised residual of phi (relaxation 1): root mean square over the cells and largest value.
std::pair<double, double> normalised_residual(const Equation& e, const Array1<float>& phi) {
  const GEO_DEF& g = g_geo;
  double sum = 0.0, big = 0.0;
  for (int i = 1; i <= g.ncells; ++i) {
    double S = 0.0, T = 0.0;
    for (int k = 1; k <= g.ncface(i); ++k) {
      S += e.acoef(k, i);
      T += double(e.acoef(k, i)) * phi(g.cell2cell(k, i));
    }
    const double ap = S - e.sp(i);
    const double r = (T + e.su(i) - ap * phi(i)) / ap;
    sum += r * r;
    big = std::max(big, std::fabs(r));
  }
  return {std::sqrt(sum / g.ncells), big};
}

}  // namespace

// A judged solve counts as ended under its floor from the residual it reached, in the mean and in
// every cell; unjudged, from its start (within 100 times the floor); under-relaxed and judged, when
// it started under its floor in the mean. Pressure correction (multigrid) and u (Jacobi), GMRES.
TEST_F(Solve, JudgedSolvesCountWhereTheirResidualEnded) {
  omp_set_num_threads(1);
  cart_grid(14, 11, 100);
  const Equation e = solvtest::manufactured();
  const auto [r0, big0] = normalised_residual(e, solvtest::start_vector(e));
  ASSERT_GT(r0, 0.01);
  ASSERT_GE(big0, r0);
  struct Case {
    const char* name;
    float floor;  // relative to the start's root mean square
    bool judge;
    float relax;
    int counted;  // -1: as the reached residual says
  };
  const Case cases[] = {
      {"reachable floor, judged", 0.05f, true, 1.0f, -1},
      {"200 x the floor at the start, judged", 5.0e-3f, true, 1.0f, -1},
      {"unreachable floor, judged", 1.0e-9f, true, 1.0f, 0},
      {"200 x the floor at the start, unjudged", 5.0e-3f, false, 1.0f, 0},
      {"50 x the floor in every cell at the start, unjudged", 0.0f, false, 1.0f, 1},
      {"under-relaxed, started above the floor, judged", 0.05f, true, 0.8f, 0},
      {"under-relaxed, started under the floor in the mean, judged", 1.5f, true, 0.8f, 1},
  };
  for (int ieq : {1, 2}) {
    bool some_reached = false;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", ieq " + std::to_string(ieq));
      SOLV_DEFAULT();
      g_solv.isolv = 4;
      SOLV_INIT();
      g_flow.relaxsolv(ieq) = c.relax;
      const float floor = c.floor > 0.0f ? static_cast<float>(c.floor * r0) : static_cast<float>(big0 / 50.0);
      Array1<float> phi = solvtest::start_vector(e), su = e.su, res(g_geo.ncellsD, 0.0f);
      const long before = solve_near_floor(ieq);
      SOLVE(flow_solve_controls(), e.acoef, su, e.sp, res, phi, ieq, floor, c.judge);
      ASSERT_EQ(g_solv.convstat, 1);
      const long counted = solve_near_floor(ieq) - before;
      const auto [r, big] = normalised_residual(e, phi);
      if (c.counted >= 0) {
        EXPECT_EQ(counted, c.counted) << r << " " << big << " floor " << floor;
      } else {
        // Reached in single precision: the test's double residual agrees to a few units of the last place.
        if (r < 0.9 * floor && big < 0.9 * floor) {
          EXPECT_EQ(counted, 1) << r << " " << big << " floor " << floor;
        }
        if (r > 1.1 * floor || big > 1.1 * floor) {
          EXPECT_EQ(counted, 0) << r << " " << big << " floor " << floor;
        }
        some_reached = some_reached || counted == 1;
      }
      // Every solve ran and reduced the residual; an under-relaxed one only part of the way.
      EXPECT_LT(r, (c.relax < 1.0f ? 0.6 : 2.0e-3) * r0);
    }
    EXPECT_TRUE(some_reached) << "ieq " << ieq;
    g_flow.relaxsolv(ieq) = 1.0f;
  }
}
