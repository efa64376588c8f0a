// Friction evaluation per step: hand values, methods, bed-slope factor, threads, dynamic update.
#include <omp.h>

#include <cmath>
#include <string>

#include "boundaries/boundaries.h"
#include "friction/friction_lib.h"
#include "friction_test_util.h"

using namespace tqr;

namespace {

struct FricEval : frictest::FricTest {
  void SetUp() override {
    FricTest::SetUp();
    small_grid();
  }
  // A spatially constant roughness input of the method, initialised.
  static void constant_input(int method, float value) {
    g_fric.fricmethod = method;
    g_fric.fricconst = true;
    g_fric.fricvalue = value;
    FRIC_INIT();
  }
};

TEST_F(FricEval, CurrentOnlyStressHandValues) {
  flow_state(2.0f, 0.3f, 0.4f);
  constant_input(1, 0.0025f);
  FRIC_EVAL();
  const FRIC_DEF& f = g_fric;
  for (int i = 1; i <= 8; ++i) {
    EXPECT_FLOAT_EQ(g_flow.uv(i), 0.5f);
    EXPECT_FLOAT_EQ(f.uelwc(i), 0.5f);
    EXPECT_FLOAT_EQ(f.taub(i), 0.640625f);
    EXPECT_NEAR(f.ustar(i), 0.025f, 1e-6f);
  }
  // Method 1 derives Manning n and roughness length; dummy cells are never touched.
  EXPECT_NEAR(f.coefman(1), std::sqrt(0.0025f * std::pow(2.0f, 0.3333f) / 9.81f), 1e-7f);
  EXPECT_NEAR(f.rough(1), 2.0f / std::exp(1.0f + 0.4f / 0.05f), 1e-9f);
  EXPECT_EQ(f.taub(9), 0.0f);
  EXPECT_FLOAT_EQ(f.rough(9), 1.0e-5f);
}

TEST_F(FricEval, DefaultDynamicMethodInTenMetres) {
  flow_state(10.0f, 0.0f, 0.0f);
  FRIC_INIT();
  FRIC_EVAL();
  EXPECT_NEAR(g_fric.cfrict(1), 9.742e-4f, 5e-7f);
  EXPECT_NEAR(g_fric.coefman(1),
              std::sqrt(g_fric.cfrict(1) * std::pow(10.0f, 0.3333f) / 9.81f), 1e-7f);
  EXPECT_EQ(g_fric.taub(1), 0.0f);
  EXPECT_NEAR(g_fric.ustar(1), std::sqrt(1.0e-15f), 1e-10f);
}

TEST_F(FricEval, MethodsAtZeroDepthAndWithoutInput) {
  flow_state(0.0f, 0.2f, 0.0f);
  for (int method : {0, 3, 2}) {
    SCOPED_TRACE(method);
    constant_input(method, 0.03f);
    if (method == 2) g_fric.coefman.fill(0.0f);  // a dataset that gave no values
    FRIC_EVAL();
    EXPECT_EQ(g_fric.cfrict(1), 0.0f);
    EXPECT_EQ(g_fric.coefman(1), 0.0f);
    EXPECT_EQ(g_fric.taub(1), 0.0f);
  }
  // Manning n 0 in water: cd 0, roughness length keeps its start value.
  g_flow.h.fill(3.0f);
  FRIC_EVAL();
  EXPECT_EQ(g_fric.cfrict(2), 0.0f);
  EXPECT_FLOAT_EQ(g_fric.rough(2), 1.0e-5f);
  // Manning n 0.03 at 20 m uses the 10 m cap.
  g_fric.coefman.fill(0.03f);
  g_flow.h.fill(20.0f);
  FRIC_EVAL();
  EXPECT_NEAR(g_fric.cfrict(2), 9.81f * 0.03f * 0.03f / std::pow(10.0f, 0.3333f), 1e-7f);
}

TEST_F(FricEval, LinearMethodOnAColdStart) {
  flow_state(4.0f, 0.0f, 0.0f);
  constant_input(4, 0.002f);
  FRIC_EVAL();
  const FRIC_DEF& f = g_fric;
  EXPECT_FLOAT_EQ(f.cfrict(1), 0.002f * 4.0f * 1.0e15f);
  EXPECT_TRUE(std::isfinite(f.coefman(1)));
  EXPECT_GE(f.rough(1), 1.0e-6f);
  EXPECT_EQ(f.cfrict(1) * f.uelwc(1), 0.0f);
  // Once the current runs, the friction term is fricvalue * h.
  g_flow.u.fill(0.5f);
  FRIC_EVAL();
  FRIC_EVAL();
  EXPECT_NEAR(f.cfrict(1) * f.uelwc(1), 0.008f, 1e-7f);
}

TEST_F(FricEval, BedSlopeFactorOnlyWhileTheBedChanges) {
  flow_state(2.0f, 0.1f, 0.0f);
  g_geo.dzbx.fill(0.3f);
  g_geo.dzby.fill(0.4f);
  FRIC_INIT();
  struct Case {
    bool on, morph;
    float expected;
  };
  for (const Case c : {Case{false, true, 1.0f}, Case{true, false, 1.0f}, Case{true, true, std::sqrt(1.25f)}}) {
    g_fric.bsfac.fill(1.0f);
    g_fric.bedslopefric = c.on;
    g_sed.calcmorph = c.morph;
    FRIC_EVAL();
    EXPECT_FLOAT_EQ(g_fric.bsfac(5), c.expected) << c.on << c.morph;
    EXPECT_EQ(g_fric.bsfac(9), 1.0f);
  }
}

TEST_F(FricEval, WaveBranchWithoutWaveFieldsKeepsTheCurrentLaw) {
  flow_state(2.0f, 0.3f, 0.4f);
  g_run.couplingmode = 3;
  constant_input(1, 0.0025f);
  for (int model = 1; model <= 7; ++model) {
    g_fric.wavcurmodel = model;
    FRIC_WAVCUR_INIT();
    g_fric.taub.fill(0.0f);
    FRIC_EVAL();
    EXPECT_FLOAT_EQ(g_fric.uelwc(2), 0.5f) << model;
    EXPECT_GT(g_fric.taub(2), 0.0f) << model;
    EXPECT_NEAR(g_fric.ustar(2), std::sqrt(g_fric.taub(2) / 1025.0f), 1e-6f);
  }
  // FRIC_BED with QUAD: cd * sqrt(|u - us|^2 + fricwave * uworb^2).
  g_fric.wavcurmodel = 1;
  EXPECT_NEAR(FRIC_BED(2.0f, 0.003f, 1e-4f, 0.3f, 0.4f, 0.3f, 0.0f, 1.0f, 1.0f, 8.0f, 0.0f),
              0.003f * std::sqrt(0.16f + 0.65f), 1e-7f);
}

TEST_F(FricEval, OneAndFourThreadsGiveIdenticalArrays) {
  // A larger grid so that four threads have work each.
  GEO_DEF& g = g_geo;
  const int n = 4000;
  g.ncells = n;
  g.ncellsD = n;
  for (auto* a : {&g.dzbx, &g.dzby}) a->resize(n, 0.0f);
  FLOW_DEF& w = g_flow;
  for (auto* a : {&w.h, &w.u, &w.v, &w.uv, &w.us, &w.vs}) a->resize(n, 0.0f);
  for (int i = 1; i <= n; ++i) {
    w.h(i) = 0.1f + 0.01f * static_cast<float>(i % 97);
    w.u(i) = 0.3f * std::sin(0.01f * static_cast<float>(i));
    w.v(i) = 0.2f * std::cos(0.013f * static_cast<float>(i));
    g.dzbx(i) = 0.001f * static_cast<float>(i % 13);
  }
  g_fric.bedslopefric = true;
  g_sed.calcmorph = true;
  const int saved_threads = omp_get_max_threads();
  for (int method : {1, 2, 3, 4}) {
    FRIC_DEF results[2];
    for (int k = 0; k < 2; ++k) {
      omp_set_num_threads(k == 0 ? 1 : 4);
      constant_input(method, method == 2 ? 0.025f : 0.003f);
      FRIC_EVAL();
      FRIC_EVAL();
      results[k] = g_fric;
    }
    for (int i = 1; i <= n; ++i) {
      ASSERT_EQ(results[0].cfrict(i), results[1].cfrict(i)) << method << " " << i;
      ASSERT_EQ(results[0].coefman(i), results[1].coefman(i));
      ASSERT_EQ(results[0].rough(i), results[1].rough(i));
      ASSERT_EQ(results[0].taub(i), results[1].taub(i));
      ASSERT_EQ(results[0].ustar(i), results[1].ustar(i));
      ASSERT_EQ(results[0].bsfac(i), results[1].bsfac(i));
    }
  }
  omp_set_num_threads(saved_threads);
}

// Within the outer iterations the depth changes the drag coefficient of every method; the derived
// Manning n and roughness length are converted only when the iteration reads them (a flux string,
// wall friction, a cross-shore string, waves), and then exactly as the step's full evaluation.
TEST_F(FricEval, IterationConvertsWhatTheIterationReads) {
  struct Case {
    int method;
    float value;
    int nqstr;
    bool wallfric;
    bool man, len;  // converted by the iteration
  };
  const Case cases[] = {
      {0, 0.002f, 0, false, false, false}, {0, 0.002f, 1, false, true, false},
      {1, 0.003f, 0, false, false, false}, {1, 0.003f, 0, true, false, true},
      {2, 0.025f, 0, false, false, false}, {2, 0.025f, 0, true, false, true},
      {4, 0.002f, 1, true, true, true},
  };
  const BND_DEF saved_bnd = g_bnd;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.method) + (c.nqstr ? " flux string" : "") + (c.wallfric ? " walls" : ""));
    flow_state(2.0f, 0.3f, 0.4f);
    constant_input(c.method, c.value);
    g_bnd.nqstr = c.nqstr;
    g_bnd.ncsstr = 0;
    g_fric.wallfric = c.wallfric;
    FRIC_EVAL();
    g_flow.h.fill(3.0f);  // the depth of a later iteration
    const FRIC_DEF before = g_fric;
    FRIC_EVAL_ITERATION();
    const FRIC_DEF iteration = g_fric;
    FRIC_EVAL();
    for (int i = 1; i <= 8; ++i) {
      ASSERT_EQ(iteration.cfrict(i), g_fric.cfrict(i)) << i;
      ASSERT_EQ(iteration.taub(i), g_fric.taub(i)) << i;
      const bool man_input = c.method == 2, len_input = c.method == 0;
      const float man = c.man || man_input ? g_fric.coefman(i) : before.coefman(i);
      const float len = c.len || len_input ? g_fric.rough(i) : before.rough(i);
      ASSERT_EQ(iteration.coefman(i), man) << i;
      ASSERT_EQ(iteration.rough(i), len) << i;
    }
    // The depth moved the derived values that the full evaluation converts.
    if (!c.man && c.method != 2) {
      EXPECT_NE(before.coefman(1), g_fric.coefman(1));
    }
  }
  g_bnd = saved_bnd;
}

TEST_F(FricEval, DynamicUpdateBuildsRoughnessFromItsParts) {
  flow_state(2.0f, 0.5f, 0.0f);
  g_flow.uv.fill(0.5f);
  g_sed.singlesize = true;
  g_sed.diamconst = 0.3f;  // mm
  g_geo.areap.fill(1.0e4f);
  FRIC_INIT();
  FRIC_ROUGH_EVAL();
  const FRIC_DEF& f = g_fric;
  // Soulsby current ripples of a 0.3 mm sand: 0.3 m long, 0.3/7 m high.
  EXPECT_FLOAT_EQ(f.rpllength(1), 0.3f);
  EXPECT_FLOAT_EQ(f.rplheight(1), 0.3f / 7.0f);
  EXPECT_FLOAT_EQ(f.ksgrain(1), 3.0f * 0.00045f);
  EXPECT_FLOAT_EQ(f.dunelength(1), 14.6f);
  EXPECT_GT(f.duneheight(1), 0.0f);
  EXPECT_FLOAT_EQ(f.rough(1),
                  (f.ksripple(1) + f.ksmegaripple(1) + f.ksdune(1) + f.ksgrain(1) + f.kstransport(1)) / 30.0f);
  EXPECT_GT(f.kstransport(1), 0.0f);
  EXPECT_EQ(f.rough(9), 1.0e-5f);  // dummy cells are not updated
}

}  // namespace
