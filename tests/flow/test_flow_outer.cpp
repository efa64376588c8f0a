// One outer iteration of the implicit step, piece by piece: convergence decisions, the debug-mode
// NaN scans, momentum coefficients and sources, face fluxes, the pressure-correction equation and
// the corrections.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "flow/flow_imp_private.h"
#include "geospatial/mesh_test_util.h"
#include "geospatial/skew_offset.h"
#include "meteorological/met.h"
#include "io/voqa_datasets.h"
#include "output/output.h"
#include "schemes/conv_coef.h"
#include "solvers/solvers.h"
#include "utilities/diag_lib.h"
#include "utilities/stop.h"
#include "wetdry_test_util.h"

using namespace tqr;

namespace {

// ---------------------------------------------------------------- convergence decisions

struct ConvCheck : ::testing::Test {
  FLOW_DEF saved_flow = g_flow;
  TIME_DEF saved_time = g_time;
  DIAG_DEF saved_diag = g_diag;
  tqrtest::StopGuard guard;
  void TearDown() override {
    g_flow = saved_flow;
    g_time = saved_time;
    g_diag = saved_diag;
  }
  // Runs CHECK_CONV at iteration `iter` with the residuals (p, u, v); returns convstat.
  static int at(int iter, float p, float u, float v, bool at_floors = false) {
    g_flow.iter = iter;
    g_flow.ressolv(1) = p;
    g_flow.ressolv(2) = u;
    g_flow.ressolv(3) = v;
    CHECK_CONV(at_floors);
    return g_solv.convstat;
  }
};

TEST_F(ConvCheck, EarlyIterationsOnlyContinueOrDiverge) {
  g_flow.maxit = 10;
  for (int it = 1; it <= 5; ++it) {
    EXPECT_EQ(at(it, 0.0f, 0.0f, 0.0f), 1) << it;  // converged residuals are not accepted yet
    EXPECT_EQ(at(it, 4.9f, 1.0f, 1.0f), 1) << it;
    EXPECT_EQ(at(it, 1.0f, 5.1f, 1.0f), 0) << it;
  }
  at(1, 0.0f, 0.0f, 0.0f);
  at(2, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(at(6, 0.0f, 0.0f, 0.0f), 2);  // code 5; the references are at least 1e-15
}

// An iteration whose solves all started at their floors is judged at once from the second on:
// accepted, or divergence where debug mode finds a bound passed; the first still goes on.
TEST_F(ConvCheck, IterationAtTheFloorsEndsTheStepBeforeTheSixth) {
  g_flow.maxit = 10;
  g_flow.ustat = g_flow.vstat = g_flow.pstat = 0.0f;
  struct Case {
    int iter;
    bool debug;
    float vstat;
    int convstat;
  };
  const float p = 0.5f * g_flow.pminres, uv = 0.5f * g_flow.vminres;
  for (const Case& c : {Case{1, false, 0.0f, 1}, Case{2, false, 0.0f, 2}, Case{3, false, 0.0f, 2},
                        Case{5, false, 0.0f, 2}, Case{3, true, 0.0f, 2}, Case{3, true, -12.0f, 0}}) {
    g_diag.debugmode = c.debug;
    g_flow.vstat = c.vstat;
    at(1, 1.0e-3f, 1.0e-3f, 1.0e-3f);
    if (c.iter > 1) at(2, 1.0e-3f, 1.0e-3f, 1.0e-3f);
    int stop = -1, go_on = -1;
    tqrtest::capture_stdout([&] {  // the reason lines of debug mode
      stop = at(c.iter, p, uv, uv, true);
      go_on = at(c.iter, p, uv, uv, false);
    });
    EXPECT_EQ(stop, c.convstat) << c.iter << " " << c.debug << " " << c.vstat;
    EXPECT_EQ(go_on, 1) << c.iter;
  }
}

TEST_F(ConvCheck, ResidualThatIsNotANumberIsDivergence) {
  g_flow.maxit = 10;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (int it : {1, 3, 6, 10}) {
    EXPECT_EQ(at(it, nan, 1.0e-3f, 1.0e-3f), 0) << it;
    EXPECT_EQ(at(it, 1.0e-5f, 1.0e-5f, nan), 0) << it;
    EXPECT_EQ(at(it, 1.0e-5f, inf, 1.0e-5f), 0) << it;
  }
}

TEST_F(ConvCheck, StagnationTestRunsAtEvenIterationsPastHalfTheLimit) {
  for (int maxit : {10, 7}) {
    g_flow.maxit = maxit;
    at(1, 1.0e-3f, 1.0e-3f, 1.0e-3f);
    at(2, 1.0e-3f, 1.0e-3f, 1.0e-3f);  // references and saved residuals
    for (int it = 6; it < maxit; ++it) {
      const bool tested = it > maxit / 2 && it % 2 == 0;
      EXPECT_EQ(at(it, 1.0e-3f, 1.0e-3f, 1.0e-3f), tested ? 2 : 1) << maxit << " " << it;  // code 9
    }
  }
  // A residual that grew is not saved: the next even iteration compares with the older values.
  g_flow.maxit = 20;
  at(1, 1.0e-3f, 1.0e-3f, 1.0e-3f);
  at(2, 1.0e-3f, 1.0e-3f, 1.0e-3f);
  EXPECT_EQ(at(12, 2.0e-3f, 1.0e-3f, 1.0e-3f), 1);
  EXPECT_FLOAT_EQ(g_flow.reslast(1), 1.0e-3f);
  EXPECT_EQ(at(14, 0.5e-3f, 0.5e-3f, 0.5e-3f), 1);  // real drops: saved
  EXPECT_FLOAT_EQ(g_flow.reslast(1), 0.5e-3f);
}

TEST_F(ConvCheck, LastIterationCodesAndReasonLines) {
  g_flow.maxit = 10;
  g_diag.debugmode = true;
  g_flow.ustat = g_flow.vstat = g_flow.pstat = 0.0f;
  struct Case {
    float p, u;  // residuals of the last iteration (v = u)
    bool adapt;
    int convstat;
    const char* line;
  };
  // References 0.01 (p) and 0.05 (u, v).
  const std::vector<Case> cases = {
      {5.0e-4f, 5.0e-3f, true, 3, " 13    10    5.00000E-02    1.00000E-01    5.00000E-04    5.00000E-03"},
      {5.0e-4f, 5.0e-3f, false, 0, " 13    10"},
      {2.0e-3f, 5.0e-3f, true, 3, " 12    10    2.00000E-01    1.00000E-01    2.00000E-03"},
      {2.0e-3f, 0.5e-2f, false, 0, " 12    10"},
      {6.0e-3f, 1.0e-3f, true, 0, "  4    10    6.00000E-01    2.00000E-02    6.00000E-03"},
      {5.0e-5f, 0.02f, true, 0, "  8    10    5.00000E-05    2.00000E-02"},
      {0.09f, 0.05f, true, 0, "  2    10    9.00000E+00    1.00000E+00    9.00000E-02"},
      {5.0e-5f, 5.0e-4f, true, 1, nullptr},
  };
  for (const Case& c : cases) {
    g_time.adaptdt = c.adapt;
    at(1, 0.01f, 0.05f, 0.05f);
    at(2, 0.01f, 0.05f, 0.05f);
    int status = -1;
    const std::string out = tqrtest::capture_stdout([&] { status = at(10, c.p, c.u, c.u); });
    EXPECT_EQ(status, c.convstat) << c.p << " " << c.u;
    if (c.line) {
      EXPECT_NE(out.find(c.line), std::string::npos) << c.p << " " << c.u << "\n" << out;
    } else {
      EXPECT_EQ(out, "");
    }
  }
  // Debug-mode bounds from the sixth iteration: divergence without a reason line.
  g_flow.vstat = -12.0f;
  std::string out = tqrtest::capture_stdout([&] { EXPECT_EQ(at(6, 1.0e-5f, 1.0e-5f, 1.0e-5f), 0); });
  EXPECT_EQ(out, "");
  g_diag.debugmode = false;
  out = tqrtest::capture_stdout([&] { EXPECT_EQ(at(10, 5.0e-4f, 5.0e-3f, 5.0e-3f), 3); });
  EXPECT_EQ(out, "");
}

// ---------------------------------------------------------------- flow state on small grids

struct Outer : wdtest::FlowStateTest {
  DIAG_DEF saved_diag = g_diag;
  MET_DEF saved_met = g_met;
  OUT_DEF saved_out = g_out;
  std::filesystem::path old_cwd = std::filesystem::current_path();
  void SetUp() override {
    std::filesystem::current_path(dir.path());
    g_out.diagh5file = "case_diag.h5";
    g_out.simlabel = "Simulation";
  }
  void TearDown() override {
    diag_file().close();
    std::filesystem::current_path(old_cwd);
    g_diag = saved_diag;
    g_met = saved_met;
    g_out = saved_out;
    FlowStateTest::TearDown();
  }
  // Number of debug dumps in the debug file (time steps of its first dataset).
  static int dumps() {
    if (!std::filesystem::exists("case_diag.h5")) return 0;
    Array1<float> v(g_geo.ncellsD, 0.0f);
    int nsteps = 0, status = 0;
    double reftime = 0.0;
    float time = 0.0f;
    READSCALLASTH5("case_diag.h5", "Simulation_diag/Depth_Debug", nsteps, v, reftime, time, status, DatasetLayout::grid);
    return status == 0 ? nsteps : -1;
  }
  // Every array of the step filled with harmless values; time level 1 at rest.
  static void prepare(float dt = 10.0f) {
    FLOW_DEF& f = g_flow;
    g_time.dtime = dt;
    g_time.ntsch = 1;
    f.gravinv = 1.0f / f.grav;
    f.fcor.resize(g_geo.ncellsD, 0.0f);
    for (Array1<float>* a : {&f.u2, &f.v2, &f.p2, &f.h2})
      if (a->size() == 0) a->resize(g_geo.ncellsD, 0.0f);
    for (int i = 1; i <= g_geo.ncellsD; ++i) {
      f.h(i) = f.h1(i) = f.h2(i) = f.p(i) * f.gravinv - g_geo.zb(i);
      f.iwet(i) = 1;
      for (int k = 1; k <= g_geo.nfacemax; ++k) f.hk(k, i) = f.h(i);
    }
  }
};

TEST_F(Outer, DebugScansNameTheFaultAndDumpOnce) {
  uniform(4, 3, 10.0f, 2.0f);
  prepare();
  FLOW_DEF& f = g_flow;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  f.su(2) = nan;
  f.spv(4) = nan;
  f.iwet(6) = 0;
  f.flux(1, 6) = 0.5f;
  std::string out = tqrtest::capture_stdout(CHECK_MOMENTUM);
  EXPECT_EQ(g_solv.convstat, 0);
  for (const char* s : {"WARNING: Source term su(i) = NaN", "WARNING: Source term spv(i) = NaN",
                        "for U velocity component", "for V velocity component",
                        "WARNING: Non-zero flux between at dry boundary"})
    EXPECT_NE(out.find(s), std::string::npos) << s;
  EXPECT_NE(out.find("ERROR in solving the U-momentum equation"), std::string::npos);
  EXPECT_EQ(dumps(), 1);

  f.su(2) = 0.0f;
  f.spv(4) = 0.0f;
  f.iwet(6) = 1;
  f.flux(1, 6) = 0.0f;
  f.acoef(2, 5) = 3.0f;
  EXPECT_EQ((tqrtest::capture_stdout(CHECK_MOMENTUM), g_solv.convstat), 1);

  EXPECT_EQ(dumps(), 1);  // no dump without a fault

  // Faults in cells 3 and 9: both reported, one dump more.
  f.su(3) = nan;
  f.acoef(2, 9) = nan;
  out = tqrtest::capture_stdout([] { CHECK_VARIABLES(1); });
  EXPECT_EQ(g_solv.convstat, 0);
  EXPECT_NE(out.find(" su(i)=NaN\n"), std::string::npos);
  EXPECT_NE(out.find(" acoef(k,i)=NaN\n"), std::string::npos);
  EXPECT_NE(out.find("ERROR in solving the pressure equation"), std::string::npos);
  EXPECT_EQ(dumps(), 2);
}

TEST_F(Outer, MomentumSourcesOfTheTwoTimeLevelSchemes) {
  uniform(4, 3, 10.0f, 2.0f);
  prepare(5.0f);
  FLOW_DEF& f = g_flow;
  g_fric.cfrict.fill(0.01f);
  g_fric.uelwc.fill(0.5f);
  const int i = cell(2, 2);
  f.u1(i) = 0.3f, f.v1(i) = -0.2f, f.p1(i) = 0.5f;
  f.u(i) = 0.1f, f.v(i) = 0.4f, f.fcor(i) = 1.0e-4f, f.dpx(i) = 0.02f, f.dpy(i) = -0.01f;
  const float A = 100.0f, h = 2.0f, dt = 5.0f;
  FLOW_SRCSNK_STATIC(1.0f / (f.grav * dt), 1.0f / dt);
  COEFFSOURCESINK_UV(ZEROCOEF);
  EXPECT_FLOAT_EQ(f.su(i), (1.0e-4f * 0.4f - 0.02f) * h * A + 0.3f * h * A / dt);
  EXPECT_FLOAT_EQ(f.sv(i), (0.01f - 1.0e-4f * 0.1f) * h * A - 0.2f * h * A / dt);
  EXPECT_FLOAT_EQ(g_fric.bedfcoef(i), 0.01f * 0.5f * A);
  EXPECT_FLOAT_EQ(f.sp(i), -h * A / dt - 0.01f * 0.5f * A);
  EXPECT_FLOAT_EQ(f.sppstat(i), -A / (f.grav * dt));
  EXPECT_FLOAT_EQ(f.suppstat(i), 0.5f * A / (f.grav * dt));
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(f.acoef(k, i), 0.0f);  // advection NONE

  // Three levels: weights 1.5, 2, 0.5.
  g_time.ntsch = 2;
  g_time.ctime1 = 1.5f, g_time.ctime2 = 2.0f, g_time.ctime3 = 0.5f;
  f.h2(i) = 1.0f;
  f.u2(i) = 0.6f;
  f.p2(i) = 0.1f;
  FLOW_SRCSNK_STATIC(1.0f / (f.grav * dt), 1.0f / dt);
  const float C = 2.0f * h * A / dt, B = 0.5f * 1.0f * A / dt;
  EXPECT_FLOAT_EQ(f.spuvstat(i), B - C);
  EXPECT_FLOAT_EQ(f.sustat(i), C * 0.3f - B * 0.6f);
  EXPECT_FLOAT_EQ(f.suppstat(i), (2.0f * 0.5f - 0.5f * 0.1f) * A / (f.grav * dt));

  // Wave forcing only in coupled modes.
  g_time.ntsch = 1;
  g_wave.wavestrx.fill(0.25f);
  for (int mode : {2, 3}) {
    g_run.couplingmode = mode;
    FLOW_SRCSNK_STATIC(1.0f / (f.grav * dt), 1.0f / dt);
    EXPECT_FLOAT_EQ(f.sustat(i), 0.3f * h * A / dt + (mode > 2 ? 0.25f * A : 0.0f)) << mode;
  }
}

TEST_F(Outer, UpwindCoefficientsAndNoCorrectionForTheHigherSchemesOnRegularGrids) {
  uniform(4, 3, 10.0f, 2.0f);
  prepare();
  FLOW_DEF& f = g_flow;
  const int i = cell(2, 2);
  f.flux(face(i, 2), i) = 3.0f;   // outflow east
  f.flux(face(i, 4), i) = -2.0f;  // inflow west
  f.visk.fill(0.0f);
  COEFFSOURCESINK_UV(UPWINDCOEF);
  EXPECT_FLOAT_EQ(f.acoef(face(i, 2), i), 0.0f);
  EXPECT_FLOAT_EQ(f.acoef(face(i, 4), i), 2.0f);
  const Array1<float> su = f.su;
  for (int scheme : {0, 1, 4, 10, 14, 18}) {
    f.advscheme = scheme;
    MOMENTUM_DEFCOR();
    for (int c = 1; c <= g_geo.ncells; ++c) ASSERT_EQ(f.su(c), su(c)) << scheme;
  }
}

TEST_F(Outer, FaceFluxesZeroAtDryFacesMirroredAndAlikeWithAndWithoutSkewnessOnRegularGrids) {
  uniform(4, 3, 10.0f, 2.0f);
  prepare();
  FLOW_DEF& f = g_flow;
  for (int c = 1; c <= g_geo.ncellsD; ++c) {
    f.uhat(c) = 0.1f * c;
    f.vhat(c) = -0.05f * c;
    f.dcoef(c) = 0.5f + 0.01f * c;
    f.p(c) = 0.01f * c;
  }
  f.iwet(cell(3, 2)) = 0;
  FLOW_IMP_FLUX_NOSKEW();
  const Array2<float> plain = f.flux;
  f.flux.fill(7.0f);
  DER_INIT(g_flow.iwet, g_flow.skewcor);
  FLOW_IMP_FLUX_SKEW(0.0f);
  for (int c = 1; c <= g_geo.ncells; ++c)
    for (int k = 1; k <= g_geo.ncface(c); ++k) {
      ASSERT_FLOAT_EQ(f.flux(k, c), plain(k, c)) << c << " " << k;
      const int j = g_geo.cell2cell(k, c);
      ASSERT_FLOAT_EQ(f.flux(g_geo.nbrface(k, c), j), -f.flux(k, c));
      if (f.iwet(c) == 0 || f.iwet(j) == 0) {
        ASSERT_EQ(f.flux(k, c), 0.0f);
      }
    }
  // A ghost face uses the cell's own values only.
  const int i = cell(1, 1), k = face(i, 4), j = g_geo.cell2cell(k, i);
  const float h = f.hk(k, i);
  EXPECT_FLOAT_EQ(f.flux(k, i), (-f.uhat(i) - f.dcoef(i) * h * (f.p(j) - f.p(i)) / 10.0f) * 10.0f * h);
}

// Every predicted-flux kernel on a mesh of skewed triangles: a ghost face (the face to a dummy
// cell) takes the cell's own values and the dummy's pressure, a dry dummy closes its face, and the
// dummy's slot holds the flux with its sign turned. The skewed kernel scales the pressure term
// with the cell depth; the plain kernel with the face depth, its Rhie-Chow form adds the cell's normal pressure gradient.
TEST_F(Outer, MeshGhostFacesTakeTheCellsOwnValuesInEveryPredictedFluxKernel) {
  mesh(meshtest::skewed_mesh(3));
  prepare();
  FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  ASSERT_GT(g.ncellsD, n);
  for (int c = 1; c <= g.ncellsD; ++c) {
    f.p(c) = 0.02f * static_cast<float>(c % 7) - 0.05f;
    f.h(c) = 1.0f + 0.01f * static_cast<float>(c % 5);
    f.uhat(c) = 0.1f + 0.01f * static_cast<float>(c % 4);
    f.vhat(c) = -0.05f + 0.02f * static_cast<float>(c % 3);
    f.u(c) = -0.3f + 0.015f * static_cast<float>(c % 6);  // far from uhat: a kernel mixing them up shows
    f.v(c) = 0.25f;
    f.dcoef(c) = 0.5f + 0.01f * static_cast<float>(c % 9);
    f.dpx(c) = 0.03f, f.dpy(c) = -0.02f;
    f.dux(c) = 0.01f, f.duy(c) = -0.01f, f.dvx(c) = 0.02f, f.dvy(c) = 0.005f;
    for (int k = 1; k <= g.nfacemax; ++k) f.hk(k, c) = 1.5f * f.h(c);  // face depth apart from the cell's
  }
  for (int c = n + 1; c <= g.ncellsD; c += 3) f.iwet(c) = 0;  // every third dummy a wall
  DER_INIT(g_flow.iwet, g_flow.skewcor);

  using Ghost = double (*)(int k, int i, int j);
  // (un - df d dp/dn) ds hk with d the cell depth or the face depth.
  auto skewed = [](int k, int i, int j) {
    const FLOW_DEF& f = g_flow;
    const GEO_DEF& g = g_geo;
    const double un = double(g.fnx(k, i)) * f.uhat(i) + double(g.fny(k, i)) * f.vhat(i);
    return (un - double(f.dcoef(i)) * f.h(i) * (double(f.p(j)) - f.p(i)) / g.dn(k, i)) * g.ds(k, i) * f.hk(k, i);
  };
  auto plain = [](int k, int i, int j) {
    const FLOW_DEF& f = g_flow;
    const GEO_DEF& g = g_geo;
    const double un = double(g.fnx(k, i)) * f.uhat(i) + double(g.fny(k, i)) * f.vhat(i);
    return (un - double(f.dcoef(i)) * f.hk(k, i) * (double(f.p(j)) - f.p(i)) / g.dn(k, i)) * g.ds(k, i) *
           f.hk(k, i);
  };
  auto rhie_chow = [](int k, int i, int j) {
    const FLOW_DEF& f = g_flow;
    const GEO_DEF& g = g_geo;
    const double nx = g.fnx(k, i), ny = g.fny(k, i);
    const double un = nx * f.u(i) + ny * f.v(i), gn = nx * f.dpx(i) + ny * f.dpy(i);
    return (un + double(f.dcoef(i)) * f.hk(k, i) * (gn - (double(f.p(j)) - f.p(i)) / g.dn(k, i))) * g.ds(k, i) *
           f.hk(k, i);
  };
  const struct {
    const char* name;
    void (*kernel)();
    Ghost ghost;
  } cases[] = {
      {"skewed", [] { FLOW_IMP_FLUX_SKEW(0.0f); }, skewed},
      {"plain", FLOW_IMP_FLUX_NOSKEW, plain},
      {"plain, Rhie-Chow", FLOW_IMP_FLUX_NOSKEW_RC, rhie_chow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.flux.fill(7.0f);
    c.kernel();
    int open = 0, walls = 0;
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int j = g.cell2cell(k, i), m = g.nbrface(k, i);
        if (j <= n) continue;
        ASSERT_EQ(f.flux(m, j), -f.flux(k, i)) << i << " " << k;
        if (f.iwet(j) == 0) {
          ++walls;
          ASSERT_EQ(f.flux(k, i), 0.0f) << i << " " << k;
          continue;
        }
        ++open;
        const double want = c.ghost(k, i, j);
        const double tol = 1.0e-5 * (std::fabs(want) + 1.0e-3);
        ASSERT_GE(f.flux(k, i), want - tol) << i << " " << k;
        ASSERT_LE(f.flux(k, i), want + tol) << i << " " << k;
      }
    EXPECT_GT(open, 0);
    EXPECT_GT(walls, 0);
  }
}

// The face loops of the flow on a mesh with dry cells and walls: each writes both slots of every
// face (the same value, or a flux with its sign turned), a face between wet cells gets a value
// between its two sides' (or of the right sign), and a face with a dry side the value of its rule.
TEST_F(Outer, MeshFaceLoopsWriteBothSlotsOfEveryFace) {
  mesh(meshtest::skewed_mesh(4));
  prepare();
  FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  f.skewcor = false;
  for (int c = 1; c <= g.ncellsD; ++c) {
    f.p(c) = 0.03f * static_cast<float>(c % 5) - 0.04f;
    f.u(c) = 0.2f + 0.03f * static_cast<float>(c % 4);
    f.v(c) = -0.1f + 0.05f * static_cast<float>(c % 3);
    f.sp(c) = -2.0f;
  }
  for (int c : {5, 6, 17}) f.iwet(c) = 0;                         // a dry patch inside
  for (int c = n + 2; c <= g.ncellsD; c += 4) f.iwet(c) = 0;     // and some walls
  DER_INIT(g_flow.iwet, g_flow.skewcor);

  enum Kind { kSame, kFlux };
  const struct {
    const char* name;
    void (*run)();
    Array2<float>& a;
    Kind kind;
  } cases[] = {
      {"eddy viscosity", FLOW_EDDYVIS, f.visk, kSame},
      {"face pressures", FLOW_GRAD_INTERP, f.pk, kSame},
      {"start fluxes", FLOW_CONVFLUX, f.flux, kFlux},
      {"pressure-correction coefficients", COEFSOURCESINK_PP, f.acoef, kSame},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.a.fill(1.0e9f);
    c.run();
    const bool pressures = &c.a == &f.pk, viscosity = &c.a == &f.visk;
    int wet = 0, dry = 0;
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int j = g.cell2cell(k, i), m = g.nbrface(k, i);
        const float v = c.a(k, i);
        ASSERT_EQ(c.a(m, j), c.kind == kFlux ? -v : v) << i << " " << k;
        const bool wi = f.iwet(i) != 0, wj = f.iwet(j) != 0;
        if (wi && wj) {
          ++wet;
          if (c.kind == kFlux) {
            if (j <= n) {
              ASSERT_NE(v, 0.0f) << i << " " << k;  // walls are closed afterwards
            }
            ASSERT_LT(std::fabs(v), 10.0f) << i << " " << k;
          } else if (pressures || viscosity) {
            const Array1<float>& cv = pressures ? f.p : f.vis;
            const float lo = std::min(cv(i), cv(j)), hi = std::max(cv(i), cv(j));
            ASSERT_GE(v, lo - 1.0e-6f) << i << " " << k;
            ASSERT_LE(v, hi + 1.0e-6f) << i << " " << k;
          } else {
            ASSERT_GT(v, 0.0f) << i << " " << k;
            ASSERT_LT(v, 1.0e8f) << i << " " << k;
          }
          continue;
        }
        ++dry;
        if (pressures) {
          ASSERT_EQ(v, wi ? f.p(i) : wj ? f.p(j) : (f.p(i) + f.p(j)) * 0.5f) << i << " " << k;
        } else {
          ASSERT_EQ(v, 0.0f) << i << " " << k;
        }
      }
    EXPECT_GT(wet, 0);
    EXPECT_GT(dry, 0);
  }
}

TEST_F(Outer, JointFaceOffsetRule) {
  struct Case {
    float owner, neighbour;
    SkewSide side;
  };
  for (const Case& c : std::vector<Case>{{2.0e-6f, 0.5f, SkewSide::kOwner},
                                         {1.0e-6f, 0.5f, SkewSide::kNeighbour},
                                         {-1.0e-6f, 1.0e-6f, SkewSide::kNone},
                                         {-0.25f, -0.5f, SkewSide::kOwner}}) {
    const JointSkew s = joint_skew(c.owner, c.neighbour);
    EXPECT_EQ(s.side, c.side) << c.owner << " " << c.neighbour;
    EXPECT_EQ(s.offset, c.side == SkewSide::kOwner       ? c.owner
                        : c.side == SkewSide::kNeighbour ? c.neighbour
                                                         : 0.0f);
  }
}

TEST_F(Outer, PressureCorrectionCoefficientsAndSources) {
  uniform(4, 3, 10.0f, 2.0f);
  prepare();
  FLOW_DEF& f = g_flow;
  const float dt = 10.0f, A = 100.0f;
  f.skewcor = false;  // regular cells only
  FLOW_SRCSNK_STATIC(1.0f / (f.grav * dt), 1.0f / dt);
  f.acoef.fill(1.0f);
  f.sp.fill(-20.0f);
  f.relaxsolv(2) = 0.8f;
  // A wet cell whose neighbours are all dry.
  const int lone = cell(2, 2);
  for (int d = 1; d <= 4; ++d) f.iwet(nbr(lone, d)) = 0;
  f.p(lone) = 0.2f;
  f.p1(lone) = 0.1f;
  FLOW_SRCSNK_STATIC(1.0f / (f.grav * dt), 1.0f / dt);
  COEFSOURCESINK_PP();
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(f.acoef(k, lone), 0.0f);
  EXPECT_FLOAT_EQ(f.sp(lone), -A / (f.grav * dt));
  EXPECT_NEAR(f.su(lone), -A * (0.2f - 0.1f) / (f.grav * dt), 1.0e-5f);
  // Momentum interpolation: K = 0.8 / (4 + 20), dcoef = A K, anbratio = 4 K.
  const float K = 0.8f / 24.0f;
  EXPECT_FLOAT_EQ(f.dcoef(lone), A * K);
  EXPECT_FLOAT_EQ(f.anbratio(lone), 4.0f * K);
  // A face to a ghost cell uses the cell's own dcoef and anbratio.
  const int c = cell(4, 3), k = face(c, 2);
  const float hk = f.hk(k, c);
  EXPECT_FLOAT_EQ(f.acoef(k, c), hk * hk * 10.0f * f.dcoef(c) / (1.0f - f.anbratio(c)) / 10.0f);
  EXPECT_EQ(f.acoef(g_geo.nbrface(k, c), g_geo.cell2cell(k, c)), f.acoef(k, c));
}

TEST_F(Outer, CorrectionKeepsAFifthUpdatesDryCellsLevelsOnlyAndFloorsTheDepth) {
  uniform(4, 3, 10.0f, 2.0f);
  prepare();
  FLOW_DEF& f = g_flow;
  DER_INIT(g_flow.iwet, g_flow.skewcor);
  f.acoef.fill(1.0f);
  f.dcoef.fill(1.0f);
  f.anbratio.fill(0.5f);
  f.relaxsolv(8) = 1.0f;
  f.pcorfac = 0.2f;
  const int dry = cell(2, 2), wet = cell(3, 2);
  f.iwet(dry) = 0;
  for (int c = 1; c <= g_geo.ncellsD; ++c) f.pp(c) = 0.01f * c;
  f.pp(cell(4, 3)) = -100.0f;  // far below the bed
  f.u(dry) = 0.7f;
  const Array1<float> p0 = f.p;
  const Array2<float> flux0 = f.flux;
  const Array1<float> pp0 = f.pp;
  const float ppwet = f.pp(wet), ppdry = f.pp(dry);
  PP_DRY_ROWS_OUT();  // as the step does before its solve: the dry row kept for PVFC
  PVFC();
  EXPECT_FLOAT_EQ(f.p(wet), p0(wet) + ppwet);
  EXPECT_FLOAT_EQ(f.pp(wet), 0.2f * ppwet);
  // The dry cell takes its wet neighbours' mean new level and starts the next solve from nil.
  float mean = 0.0f;
  for (int k = 1; k <= 4; ++k) {
    const int nb = g_geo.cell2cell(k, dry);
    mean += 0.25f * (p0(nb) + pp0(nb));
  }
  EXPECT_NEAR(f.p(dry), mean, 1.0e-5f);
  EXPECT_NE(f.p(dry), p0(dry) + ppdry);
  EXPECT_EQ(f.pp(dry), 0.0f);
  EXPECT_FLOAT_EQ(f.h(dry), f.p(dry) * f.gravinv + 2.0f);
  EXPECT_EQ(f.u(dry), 0.7f);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(f.flux(k, dry), flux0(k, dry));
  EXPECT_FLOAT_EQ(f.h(cell(4, 3)), f.hmin);
  // Wet faces carry the correction flux, mirrored.
  const int k = face(wet, 2), j = g_geo.cell2cell(k, wet);
  EXPECT_FLOAT_EQ(f.flux(k, wet), flux0(k, wet) - (pp0(j) - pp0(wet)));
  EXPECT_FLOAT_EQ(f.flux(g_geo.nbrface(k, wet), j), -f.flux(k, wet));
}

}  // namespace

namespace {

TEST_F(Outer, EndOfStepClampsVelocitiesToTheFaceRangeAndMarksDryCells) {
  uniform(4, 3, 10.0f, 2.0f);
  prepare();
  FLOW_DEF& f = g_flow;
  const int i = cell(2, 2);
  f.flux.fill(0.0f);
  const float hd = f.hk(1, i) * 10.0f;
  f.flux(face(i, 4), i) = -1.0f * hd;  // 1.0 m/s entering from the west
  f.flux(face(i, 2), i) = 1.2f * hd;   // 1.2 m/s leaving to the east
  for (float u0 : {1.5f, -0.1f, 0.8f}) {
    f.u(i) = u0;
    f.v(i) = 0.3f;
    VELFACE_ETA();
    EXPECT_FLOAT_EQ(f.u(i), std::min(std::max(u0, 0.0f), 1.2f)) << u0;
    EXPECT_EQ(f.v(i), 0.0f);
    EXPECT_FLOAT_EQ(f.eta(i), f.p(i) * f.gravinv);
  }
  // A cell at exactly hmin, or flagged dry, is at rest here; the wet one shows its level (a wet
  // cell keeps its flag down to three quarters of the drying depth), the dry one none.
  const int a = cell(1, 1), b = cell(4, 3);
  f.h(a) = f.hmin;
  f.iwet(b) = 0;
  f.u(a) = f.u(b) = 0.4f;
  VELFACE_ETA();
  for (int c : {a, b}) {
    EXPECT_EQ(f.u(c), 0.0f);
    EXPECT_EQ(f.uv(c), 0.0f);
  }
  EXPECT_FLOAT_EQ(f.eta(a), f.p(a) * f.gravinv);
  EXPECT_EQ(f.eta(b), -999.0f);
}

TEST_F(Outer, FluxStringsThatMissTheirDischargeAreReported) {
  uniform(4, 3, 10.0f, 2.0f);
  prepare();
  FLOW_DEF& f = g_flow;
  f.flux.fill(0.0f);
  // A string of the three western cells, each taking a third of the inflow through its west face.
  BND_DEF& b = g_bnd;
  b.nqstr = 1;
  b.q_str.resize(1);
  Q_TYPE& q = b.q_str(1);
  q.idnum = 7;
  q.nbndcells = 3;
  q.cells.resize(3, 0);
  q.faces.resize(3, 0);
  for (int j = 1; j <= 3; ++j) q.cells(j) = cell(1, j), q.faces(j) = face(q.cells(j), 4);
  struct Case {
    float specified, delivered;
    bool warns;
  };
  for (const Case c : {Case{100.0f, 100.05f, false}, Case{100.0f, 100.2f, true},
                       Case{100.0f, 99.8f, true}, Case{0.0f, 5.0f, false}}) {
    q.qflux = c.specified;
    for (int j = 1; j <= 3; ++j) f.flux(q.faces(j), q.cells(j)) = -c.delivered / 3.0f;
    const std::string out = tqrtest::capture_stdout(VELFACE_ETA);
    if (!c.warns) {
      EXPECT_EQ(out, "") << c.delivered;
      continue;
    }
    const std::string delivered = c.delivered > 100.0f ? "100.2" : "99.8";
    EXPECT_TRUE(tqrtest::contains_in_order(
        out, {"WARNING: Problem distributing flow at flux boundary\n",
              "    Flux Boundary:              7\n", "    Specified Flux:         100.0000 m^3/s\n",
              "    Calculated Flux:  ", delivered, " m^3/s\n"}))
        << out;
    EXPECT_NE(tqrtest::read_file(g_diag.dgfile).find("    Calculated Flux:  "), std::string::npos);
  }
}

TEST_F(Outer, RainRaisesWetAndDryCellsEvaporationOnlyWetOnes) {
  uniform(4, 3, 10.0f, 2.0f);
  prepare();
  FLOW_DEF& f = g_flow;
  g_time.ramp = 1.0f;
  g_met.rainevapon = true;
  g_met.rainrate = 0.0036f;
  g_met.evaprate = 0.0036f;
  const int wet = cell(2, 2), dry = cell(3, 2);
  f.iwet(dry) = 0;
  f.u(wet) = 1.0f;
  const float pw = f.p(wet), pd = f.p(dry);
  FLOW_RAINEVAP();
  EXPECT_FLOAT_EQ(f.p(wet), pw);                               // rain minus evaporation
  EXPECT_NEAR(f.p(dry) - pd, f.grav * 1.0e-5f, 1.0e-7f);       // rain only
  EXPECT_NEAR(f.h(dry), 2.0f + 1.0e-5f, 1.0e-6f);
  g_met.evaprate = 0.0f;
  FLOW_RAINEVAP();
  EXPECT_NEAR(f.p(wet) - pw, f.grav * 1.0e-5f, 1.0e-7f);
  EXPECT_NEAR(f.u(wet), 2.0f / (2.0f + 1.0e-5f), 1.0e-6f);     // momentum kept
}

TEST_F(Outer, RateFileEndStopsNamingTheFile) {
  g_met.rainevapfile = dir.write("rates.txt", "precip evap\n0.001 0.0\n");
  g_met.rainevapline = 1;
  RAINEVAP_READ_NEXT();
  EXPECT_FLOAT_EQ(g_met.rainrate, 0.001f);
  std::string out = tqrtest::stop_text(RAINEVAP_READ_NEXT);
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"ERROR: End of rain and evaporation file: ", "rates.txt", "Line 3"}))
      << out;
  g_met.rainevapfile = dir.write("bad.txt", "precip evap\nx y\n");
  g_met.rainevapline = 1;
  out = tqrtest::stop_text(RAINEVAP_READ_NEXT);
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"ERROR: Problem reading rain and evaporation file: ", "bad.txt", "Line 2"}))
      << out;
  EXPECT_FLOAT_EQ(g_met.rainrate, 0.001f);  // no undefined rates
}

}  // namespace
