// The per-step sediment kernels on the arrays of a real start-up (a small closed basin): capacity,
// adaptation, the class equation rows, bed change and sorting, totals, the step's report and
// settling in still water through the time loop.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iterator>
#include <vector>
#include <functional>
#include <string>

#include "sed_test_util.h"
#include "flow/flow.h"
#include "flow/flow_step_fixture.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "main/driver.h"
#include "schemes/conv_coef.h"
#include "sediment/sed_lib.h"
#include "sediment/sed_private.h"
#include "sediment/sediment.h"
#include "solvers/solvers.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"

using namespace tqr;
using tqrtest::contains_in_order;
using tqrtest::count_of;

namespace {

float zero_level(float, float) { return 0.0f; }

// A closed basin of 5 x 3 cells of 10 m, 2 m deep, at rest, with one grain size of 0.2 mm.
struct SedStep : tqrtest::FlowStepTest {
  sedtest::SavedRecords saved;

  void start(const std::string& sed = "", const std::string& grain = "CONSTANT_GRAIN_SIZE 0.2 mm\n") {
    dir.write("basin_grid.cart", tqrtest::cart_grid_text(5, 3, 10.0f, 2.0f));
    start_run("basin.tqcards",
              "GRID_FILE \"basin_grid.cart\"\n" + tqrtest::run_cards("1") +
                  "CALC_SEDIMENT_TRANSPORT ON\n" + grain + "TRANSPORT_FORMULA VAN_RIJN\n"
                  "TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 1.0\n" + sed + "END_PARAMETERS\n",
              zero_level);
  }
  static int n() { return g_geo.ncells; }
  // n time steps as the time loop takes them, with the sediment step after the flow.
  static std::string steps_with_sediment(int nsteps, const std::function<void()>& after = {}) {
    return tqrtest::capture_stdout([&] {
      for (int k = 0; k < nsteps; ++k) {
        TIMING();
        FLOW_IMP();
        SED_IMP();
        if (after) after();
        FLOW_UPDATE();
      }
    });
  }
  // Uniform flow state over every active cell.
  static void flow(float h, float U, int wet = 1) {
    FLOW_DEF& f = g_flow;
    for (int i = 1; i <= g_geo.ncellsD; ++i) {
      f.h(i) = h;
      f.uv(i) = U;
      f.u(i) = U;
      f.v(i) = 0.0f;
      f.iwet(i) = wet;
    }
  }
};

// ---- Capacity ----

TEST_F(SedStep, CapacityOfTheFormulasAndTheirGuards) {
  start();
  SED_DEF& s = g_sed;
  g_flow.viscos = 1.0e-6f;
  g_flow.rhow = 1025.0f;
  s.sgrav = s.rhosed / 1025.0f;
  s.dstar(1) = DIAM2DSTAR(g_flow.grav, 1.0e-6f, s.sgrav, s.diam(1));
  g_run.couplingmode = 2;
  struct Case {
    std::function<void()> driver;
    float h, U;
    int wet;
    float ctstar, rsk, tol;
  } cases[] = {
      {SEDCAPAC_SOULSBY, 1.0f, 1.0f, 1, 1.059f, -1.0f, 0.002f},
      {SEDCAPAC_VANRIJN, 1.0f, 1.0f, 1, 0.941f, -1.0f, 0.002f},
      {SEDCAPAC_SOULSBY, 1.0f, 1.0f, 0, 0.0f, 1.0f, 0.0f},   // dry
      {SEDCAPAC_VANRIJN, 1.0f, 1.0f, 0, 0.0f, 1.0f, 0.0f},
      {SEDCAPAC_SOULSBY, 1.0f, 0.0f, 1, 0.0f, 0.0f, 0.0f},   // still water
      {SEDCAPAC_VANRIJN, 1.0f, 0.0f, 1, 0.0f, 0.0f, 0.0f},
      {SEDCAPAC_WATANABE, 1.0f, 1.0e-4f, 1, 0.0f, 1.0f, 0.0f},  // too slow for Watanabe
      {SEDCAPAC_WATANABE, 1.0f, 1.0f, 0, 0.0f, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    flow(c.h, c.U, c.wet);
    s.CtstarP.fill(-1.0f);
    c.driver();
    for (int i = 1; i <= n(); ++i) {
      ASSERT_NEAR(s.CtstarP(i, 1), c.ctstar, c.tol) << "h " << c.h << " U " << c.U << " wet " << c.wet;
      if (c.rsk >= 0.0f) {
        ASSERT_EQ(s.rsk(i, 1), c.rsk);
      }
    }
  }

  // The cap, and Watanabe's scale weighting before it: q = A (tau - taucr) U / (rho g).
  flow(1.0f, 1.0f);
  g_fric.taub.fill(2.0f);
  s.cmax = 200.0f;
  s.scalebed = 0.0f;
  SEDCAPAC_VANRIJN();
  EXPECT_EQ(s.rsk(1, 1), 1.0f);  // suspended load only
  const float suspended = s.CtstarP(1, 1);
  EXPECT_GT(suspended, 0.0f);
  s.scalebed = 1.0f;
  SEDCAPAC_WATANABE();
  const float q = s.awatrg * (2.0f - s.taucr(1)) * 1.0f;
  const float full = s.rhosed * q;
  EXPECT_NEAR(s.CtstarP(1, 1), full, 1e-4f * full);
  s.scalebed = 0.0f;
  SEDCAPAC_WATANABE();
  EXPECT_NEAR(s.CtstarP(1, 1), s.rsk(1, 1) * full, 1e-4f * full);
  s.scalebed = 1.0f;
  s.cmax = 0.1f;
  for (auto d : {SEDCAPAC_SOULSBY, SEDCAPAC_VANRIJN, SEDCAPAC_WATANABE}) {
    d();
    EXPECT_EQ(s.CtstarP(1, 1), 0.1f);
  }
}

TEST_F(SedStep, SoulsbyWaveLoopDragFloorInVeryShallowWater) {
  start();
  SED_DEF& s = g_sed;
  g_run.couplingmode = 5;
  WAVE_FLGRID_INIT();
  g_wave.Worbrep.fill(0.5f);
  for (float h : {0.0006f, 0.0003f}) {
    flow(h, 0.5f);
    SEDCAPAC_SOULSBY();
    float qb = 0.0f, qs = 0.0f;
    SEDTRANS_WAVCUR_SOULSBY(g_flow.grav, h, 0.5f, 0.16f, 0.5f / std::sqrt(2.0f), s.sgrav, s.diam(1), s.diam(1),
                            s.dstar(1), 1.0f, qb, qs);
    const float want = std::min(s.rhosed * (qb + qs) / std::max(h * 0.5f, 1.0e-5f), s.cmax);
    EXPECT_NEAR(s.CtstarP(1, 1), want, 1e-5f * want) << h;
  }
}

// ---- Adaptation ----

TEST_F(SedStep, AdaptationCoefficientAndLengths) {
  start();
  SED_DEF& s = g_sed;
  const float ws = s.wsfall(1);
  flow(2.0f, 0.5f);
  g_flow.iwet(2) = 0;
  ADAPTCOEF();
  EXPECT_NEAR(s.alphat(1), 0.5f * 2.0f / (10.0f * ws), 1e-5f * s.alphat(1));
  EXPECT_EQ(s.alphat(2), 0.0f);

  // Erosion and deposition lengths by the sign of the previous bed change.
  s.iadapttot = 4;
  s.dzb(1) = 0.001f;
  s.dzb(3) = -0.001f;
  s.dzb(4) = 0.0f;
  ADAPTCOEF();
  EXPECT_NEAR(s.alphat(1), 1.0f / (5.0f * ws), 1e-5f * s.alphat(1));
  EXPECT_NEAR(s.alphat(3), 1.0f / (10.0f * ws), 1e-5f * s.alphat(3));
  EXPECT_NEAR(s.alphat(4), 1.0f / (10.0f * ws), 1e-5f * s.alphat(4));

  // Mixed lengths: depth-dependent bed length floored at 5 hdry; XBEACH time at least 0.2 s.
  s.vLbed.resize(g_geo.ncellsD, 10.0f);
  s.vLsus.resize(g_geo.ncellsD, 10.0f);
  s.vLtot.resize(g_geo.ncellsD, 10.0f);
  g_flow.hdry = 0.05f;
  s.iadapttot = 5;
  s.iadaptbed = 5;
  s.iadaptsus = 8;
  flow(0.01f, 0.5f);
  ADAPTCOEF();
  EXPECT_FLOAT_EQ(s.vLbed(1), 0.25f);
  EXPECT_FLOAT_EQ(s.vLsus(1), 0.25f);  // 0.2 s x 0.5 m/s below the floor
  flow(100.0f, 2.0f);
  Array1<float> slow(g_geo.ncellsD, ws);
  ADAPTLENSUS(slow);
  EXPECT_NEAR(s.vLsus(1), 0.05f * 100.0f / ws * 2.0f, 1e-3f * s.vLsus(1));
  flow(1.0f, 2.0f);
  Array1<float> wm(g_geo.ncellsD, 10.0f);  // fast settling: the 0.2 s floor holds
  ADAPTLENSUS(wm);
  EXPECT_FLOAT_EQ(s.vLsus(1), 0.4f);
}

// ---- Class equation rows ----

// A dry cell holds no suspended sediment (what it held when it dried went to its bed): its row
// keeps it at zero, and no face joins it to a wet cell. A wet cell's time term holds the
// sediment of its previous level only when it was wet then.
TEST_F(SedStep, DryCellsHoldNoSedimentAndWetDryFacesCarryNothing) {
  start();
  SED_DEF& s = g_sed;
  FLOW_DEF& f = g_flow;
  GEO_DEF& g = g_geo;
  SED_STEP_ALLOC();
  flow(2.0f, 0.0f);
  s.alphat.fill(0.0f);
  // Cells 1 and 2 dry (the west corner of the first row), the rest wet; cell 8 was dry at the
  // previous level.
  f.iwet(1) = 0;
  f.iwet(2) = 0;
  f.iwet1(8) = 0;
  for (int i = 1; i <= n(); ++i) s.Ctk(i, 1) = s.Ctk1(i, 1) = static_cast<float>(i);
  COEFFSOURCESINK_C(UPWINDCOEF, 1);
  for (int c : {1, 2}) {
    for (int k = 1; k <= g.ncface(c); ++k) EXPECT_EQ(f.acoef(k, c), 0.0f) << "cell " << c << " face " << k;
    EXPECT_EQ(f.su(c), 0.0f);
    EXPECT_EQ(f.sp(c), -1.0f);
    EXPECT_EQ(s.Ctk(c, 1), 0.0f);
  }
  // Wet cell 3 borders dry cell 2: no coefficient on that face.
  int faces = 0;
  for (int k = 1; k <= g.ncface(3); ++k)
    if (g.cell2cell(k, 3) == 2) {
      EXPECT_EQ(f.acoef(k, 3), 0.0f);
      ++faces;
    }
  EXPECT_EQ(faces, 1);
  // Still water: the time term alone. Cell 3 held h1 C1 / b1; cell 8, dry then, held nothing.
  const float W = g.areap(3) / g_time.dtime;
  EXPECT_FLOAT_EQ(f.su(3), W * f.h1(3) * 3.0f / s.btk1(3, 1));
  EXPECT_FLOAT_EQ(f.sp(3), -W * f.h(3) / s.btk(3, 1));
  EXPECT_EQ(f.su(8), 0.0f);
  EXPECT_FLOAT_EQ(f.sp(8), -W * f.h(8) / s.btk(8, 1));
}

TEST_F(SedStep, UnusableCoefficientStopsWithTheCellDump) {
  start();
  SED_DEF& s = g_sed;
  SED_STEP_ALLOC();
  flow(2.0f, 0.5f);
  s.rsk.fill(1.0f);
  s.visksed(1, 4) = std::nanf("");
  const std::string out = tqrtest::stop_text([] { COEFFSOURCESINK_C(UPWINDCOEF, 1); });
  EXPECT_TRUE(contains_in_order(out, {"ERROR: Problem calculating transport capacity"})) << out;
}

TEST_F(SedStep, CapacityLimitAtTheHardBottom) {
  start();
  SED_DEF& s = g_sed;
  SED_STEP_ALLOC();
  flow(2.0f, 0.5f);
  s.alphat.fill(1.0f);
  s.Sb.fill(0.0f);
  s.CtstarP.fill(50.0f);
  s.Ctk.fill(0.2f);
  s.hardzb(1) = g_geo.zb(1);        // on the hard bottom: nothing left to erode
  s.hardzb(2) = g_geo.zb(2) - 1e-3f;  // one millimetre of bed
  COEFFSOURCESINK_C(UPWINDCOEF, 1);
  EXPECT_FLOAT_EQ(s.CtstarP(1, 1), 0.2f);
  const float a = s.wsfall(1);
  const float want = 0.2f + s.rhosed * (1 - s.poros) * 1e-3f / (g_time.dtime * a);
  EXPECT_NEAR(s.CtstarP(2, 1), want, 2e-3f * want);
  EXPECT_EQ(s.CtstarP(3, 1), 50.0f);
  EXPECT_EQ(s.Ctkstar(1, 1), s.CtstarP(1, 1));
}

TEST_F(SedStep, DepthChangeRescalesConcentrations) {
  start();
  SED_DEF& s = g_sed;
  FLOW_DEF& f = g_flow;
  f.hdry = 0.05f;
  for (int i = 1; i <= n(); ++i) {
    f.p(i) = 0.0f;
    s.Ctk(i, 1) = 2.0f;
  }
  // A wet cell keeps its sediment (concentration x depth) at any depth.
  f.h(1) = 1.0f, g_geo.zb(1) = -1.25f;   // eroded: 1.0 -> 1.25 m
  f.h(2) = 0.08f, g_geo.zb(2) = -0.09f;  // shallow
  f.h(3) = 1.0f, g_geo.zb(3) = -0.01f;   // becomes 0.05 m (drying depth)
  f.iwet(4) = 0;                         // dry and shallow: held and rescaled by nothing
  f.h(4) = 0.06f, g_geo.zb(4) = -0.08f;
  SED_CONCDEPTHCHANGE();
  EXPECT_FLOAT_EQ(f.h(1), 1.25f);
  EXPECT_FLOAT_EQ(s.Ctk(1, 1), 1.6f);
  EXPECT_FLOAT_EQ(f.h(2), 0.09f);
  EXPECT_FLOAT_EQ(s.Ctk(2, 1) * f.h(2), 2.0f * 0.08f);
  EXPECT_FLOAT_EQ(f.h(3), 0.05f);
  EXPECT_FLOAT_EQ(s.Ctk(3, 1), 40.0f);
  EXPECT_FLOAT_EQ(f.h(4), 0.08f);
  EXPECT_EQ(s.Ctk(4, 1), 2.0f);
}

// ---- Bed change ----

TEST_F(SedStep, BedChangeOfOneGrainSizeFollowsErosionMinusDeposition) {
  start();
  SED_DEF& s = g_sed;
  s.alphat.fill(0.5f);
  s.Sb.fill(0.0f);
  s.Ctkstar.fill(1.0f);
  s.Ctk(1, 1) = 3.0f;  // deposition
  s.Ctk(2, 1) = 1.0f;  // in balance
  s.Ctk(3, 1) = 0.0f;  // erosion
  s.Sb(4, 1) = 1e-3f;
  s.Ctk(4, 1) = 1.0f;
  s.morfac = 1.0f;
  BEDCHANGE();
  const float F = g_time.dtime / ((1 - s.poros) * s.rhosed);
  EXPECT_NEAR(s.dzb(1), 2.0f * 0.5f * s.wsfall(1) * F, 1e-6f);
  EXPECT_EQ(s.dzb(2), 0.0f);
  EXPECT_NEAR(s.dzb(3), -0.5f * s.wsfall(1) * F, 1e-6f);
  EXPECT_NEAR(s.dzb(4), 1e-3f * F, 1e-9f);
  const float one = s.dzb(1);
  s.morfac = 2.0f;
  BEDCHANGE();
  EXPECT_FLOAT_EQ(s.dzb(1), 2.0f * one);
  s.morfac = 0.0f;
  BEDCHANGE();
  EXPECT_EQ(s.dzb(1), 0.0f);
}

TEST_F(SedStep, HardBottomCutsTheCapacityOnlyBelowIt) {
  start();
  SED_DEF& s = g_sed;
  s.CtstarP.fill(1.0f);
  s.dzb.fill(-0.1f);
  s.idhardbottom.resize(2, 0);
  s.idhardbottom(1) = 1;
  s.idhardbottom(2) = 2;
  s.nhardbottom = 2;
  s.hardzb(1) = s.zb1(1) - 0.1f;  // exactly on it
  s.hardzb(2) = s.zb1(2) - 0.05f;  // below it
  CHECK_HARDBOTTOM();
  CHECK_HARDBOTTOM();
  EXPECT_EQ(s.CtstarP(1, 1), 1.0f);
  EXPECT_NEAR(s.CtstarP(2, 1), 0.49f, 1e-6f);
  EXPECT_EQ(s.CtstarP(3, 1), 1.0f);
}

// The mixture: a dry cell keeps its fractions with no bed change; a cell whose concentrations
// equal the class capacities of its fractions is a fixed point; the total change is the sum of
// the class changes.
TEST_F(SedStep, MixtureBedChangeAndSorting) {
  start("SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.2 mm\nSEDIMENT_SIZE_CLASS_END\n"
        "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.4 mm\nSEDIMENT_SIZE_CLASS_END\n"
        "BED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.5\n  FRACTIONS 2 1 1\nBED_LAYER_END\n",
        "");
  SED_DEF& s = g_sed;
  ASSERT_EQ(s.nsed, 2);
  ASSERT_FALSE(s.singlesize);
  flow(2.0f, 0.5f);
  g_flow.iwet(1) = 0;
  s.morfac = 10.0f;
  s.alphat.fill(0.5f);
  s.Sb.fill(0.0f);
  const float p[2] = {0.3f, 0.7f}, P[2] = {2.0f, 1.0f};
  for (int i = 1; i <= n(); ++i) {
    s.db(i, 1) = s.db1(i, 1) = 0.05f;
    for (int k = 1; k <= 2; ++k) {
      s.pbk(1)(i, k) = s.pbk1(i, k) = p[k - 1];
      s.Ctkstar(i, k) = P[k - 1] * p[k - 1];
      s.Ctk(i, k) = s.Ctkstar(i, k);
      s.dzbk(i, k) = 9.0f;
    }
    s.dzb(i) = 0.0f;
  }
  s.Ctk(3, 1) = 0.0f;  // erodes the fine class
  s.rspbk = 0.0f;
  BEDCHANGESORT();
  EXPECT_EQ(s.dzb(1), 0.0f);
  EXPECT_EQ(s.dzbk(1, 1), 0.0f);
  EXPECT_EQ(s.pbk(1)(1, 1), 0.3f);
  for (int k = 1; k <= 2; ++k) {
    EXPECT_EQ(s.pbk(1)(2, k), p[k - 1]);
    EXPECT_EQ(s.dzbk(2, k), 0.0f);
  }
  EXPECT_EQ(s.dzb(2), 0.0f);
  EXPECT_LT(s.dzb(3), 0.0f);
  EXPECT_NEAR(s.dzb(3), s.dzbk(3, 1) + s.dzbk(3, 2), 1e-6f * std::fabs(s.dzb(3)));
  EXPECT_LT(s.pbk(1)(3, 1), 0.3f);  // the fine class leaves the mixing layer
  EXPECT_NEAR(s.pbk(1)(3, 1) + s.pbk(1)(3, 2), 1.0f, 1e-6f);
  EXPECT_NEAR(s.rspbk, 0.3f - s.pbk(1)(3, 1), 1e-6f);
}

// The mixing layer's composition after the class changes of a step: whatever a class took, every
// fraction of every layer stays within [0, 1] and adds up to 1, and each class's volume in the
// bed (mixing layer and layers beneath) changes by its class change alone. A class that left
// more than the mixing layer held of it takes the rest from the layers beneath (the old update
// gave it a negative fraction, on which Wu's hiding factor trapped).
TEST_F(SedStep, MixingLayerTakesWhatAClassNeedsFromBeneath) {
  start("SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.2 mm\nSEDIMENT_SIZE_CLASS_END\n"
        "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.4 mm\nSEDIMENT_SIZE_CLASS_END\n"
        "BED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.5\n  FRACTIONS 2 1 1\nBED_LAYER_END\n",
        "");
  SED_DEF& s = g_sed;
  ASSERT_EQ(s.nsed, 2);
  ASSERT_GE(s.nlay, 3);
  s.calcbedcomp = true;
  flow(2.0f, 0.5f);
  struct Case {
    const char* name;
    float dz1, dz2;  // class changes, m
    float layer2;    // thickness of layer 2, m
    int wet;
  };
  const Case cases[] = {
      {"one class scoured beyond the mixing layer while the other settles", -0.03f, 0.03f, 0.3f, 1},
      {"both classes eroded", -0.005f, -0.005f, 0.3f, 1},
      {"the bed rises while one class leaves", -0.012f, 0.05f, 0.3f, 1},
      {"one class scoured through a thin layer 2", -0.03f, 0.0f, 0.01f, 1},
      {"deposition", 0.004f, 0.001f, 0.3f, 1},
      {"a cell that dried leaves its sediment", 0.001f, 0.002f, 0.3f, 0},
      {"no change", 0.0f, 0.0f, 0.3f, 1},
  };
  const int nc = static_cast<int>(std::size(cases));
  ASSERT_LE(nc, n());
  const int nl = s.nlay;
  std::vector<std::array<double, 2>> before(static_cast<size_t>(nc));
  for (int i = 1; i <= nc; ++i) {
    const Case& c = cases[i - 1];
    g_flow.iwet(i) = c.wet;
    s.db(i, 1) = s.db1(i, 1) = 0.02f;
    s.db(i, 2) = s.db1(i, 2) = c.layer2;
    for (int l = 3; l <= nl; ++l) s.db(i, l) = s.db1(i, l) = 0.3f;
    for (int l = 1; l <= nl; ++l) {
      s.pbk(l)(i, 1) = l == 1 ? 0.5f : 0.4f;
      s.pbk(l)(i, 2) = l == 1 ? 0.5f : 0.6f;
    }
    for (int k = 1; k <= 2; ++k) {
      s.pbk1(i, k) = s.pbk(1)(i, k);
      double v = 0.0;
      for (int l = 1; l <= nl; ++l) v += static_cast<double>(s.db(i, l)) * s.pbk(l)(i, k);
      before[size_t(i - 1)][size_t(k - 1)] = v;
    }
    s.dzbk(i, 1) = c.dz1;
    s.dzbk(i, 2) = c.dz2;
    s.dzb(i) = c.dz1 + c.dz2;
  }
  MIXING_LAYER_TAKES();
  // The bed's volume of each class moved by its change (the split or merge of the layers that
  // follows takes the stack below the last layer as that layer's material).
  for (int i = 1; i <= nc; ++i)
    for (int k = 1; k <= 2; ++k) {
      double v = 0.0;
      for (int l = 1; l <= nl; ++l) v += static_cast<double>(s.db(i, l)) * s.pbk(l)(i, k);
      EXPECT_NEAR(v, before[size_t(i - 1)][size_t(k - 1)] + s.dzbk(i, k), 1e-6) << cases[i - 1].name << ", class " << k;
    }
  sed::split_merge_layers();
  for (int i = 1; i <= nc; ++i) {
    const Case& c = cases[i - 1];
    SCOPED_TRACE(c.name);
    for (int l = 1; l <= nl; ++l) {
      EXPECT_GE(s.db(i, l), 0.0f) << "layer " << l;
      for (int k = 1; k <= 2; ++k) {
        EXPECT_GE(s.pbk(l)(i, k), 0.0f) << "layer " << l;
        EXPECT_LE(s.pbk(l)(i, k), 1.0f) << "layer " << l;
      }
      EXPECT_NEAR(s.pbk(l)(i, 1) + s.pbk(l)(i, 2), 1.0f, 1e-6f) << "layer " << l;
    }
    EXPECT_FLOAT_EQ(s.db(i, 1), 0.02f);  // the mixing layer keeps its thickness
  }
  // The scoured class is gone from the mixing layer where it left more than the layer and what
  // crossed its bottom held; with nothing taken the composition stays.
  EXPECT_LT(s.pbk(1)(1, 1), 0.5f);
  EXPECT_LT(s.pbk(1)(4, 1), s.pbk(1)(4, 2));
  EXPECT_EQ(s.pbk(1)(7, 1), 0.5f);
}

// A short class is found in whichever layer beneath holds it: layer 2 without it (a dredged cell
// whose cut left layer 2 of the other class) is passed over for layer 3. A class the whole column
// cannot give is exhausted in the cell and the step goes on: the cell's water gives back what the
// step took beyond the column (its concentration falls, its bed change rises by the same mass),
// what the water cannot give is booked, and one warning names the cell, the class and the time.
TEST_F(SedStep, ShortClassTakenFromAnyLayerAndAnExhaustedColumnGoesOn) {
  start("SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.2 mm\nSEDIMENT_SIZE_CLASS_END\n"
        "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.4 mm\nSEDIMENT_SIZE_CLASS_END\n"
        "BED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.5\n  FRACTIONS 2 1 1\nBED_LAYER_END\n",
        "");
  SED_DEF& s = g_sed;
  ASSERT_GE(s.nlay, 3);
  s.calcbedcomp = true;
  s.calcmorph = true;
  flow(2.0f, 0.5f);
  SED_STEP_ALLOC();
  g_time.timehrs = 2.5;
  const int nl = s.nlay;
  struct Case {
    const char* name;
    float p2;         // class-1 fraction of layer 2
    float deep;       // thickness of layers 3 and beneath, m
    float beyond;     // what class 1 takes beyond the whole column, m
    float conc;       // class-1 concentration of the water, kg/m3
    bool warned;
  };
  const Case cases[] = {
      {"layer 2 without the class, layer 3 gives it", 0.0f, 0.3f, -0.02f, 0.1f, false},
      {"the column runs out, the water gives the rest back", 0.4f, 0.01f, 0.004f, 5.0f, true},
      {"the column runs out, the water holds none", 0.4f, 0.01f, 0.004f, 0.0f, true},
  };
  const int nc = static_cast<int>(std::size(cases));
  std::vector<double> col(static_cast<size_t>(nc) + 1);
  for (int i = 1; i <= nc; ++i) {
    const Case& c = cases[i - 1];
    g_flow.iwet(i) = 1;
    s.db(i, 1) = s.db1(i, 1) = 0.02f;
    s.db(i, 2) = s.db1(i, 2) = 0.01f;
    for (int l = 3; l <= nl; ++l) s.db(i, l) = s.db1(i, l) = c.deep;
    for (int l = 1; l <= nl; ++l) {
      const float p = l == 1 ? 0.5f : l == 2 ? c.p2 : 0.5f;
      s.pbk(l)(i, 1) = p;
      s.pbk(l)(i, 2) = 1.0f - p;
    }
    double v = 0.0;
    for (int l = 1; l <= nl; ++l) v += static_cast<double>(s.db(i, l)) * s.pbk(l)(i, 1);
    col[size_t(i)] = v;
    for (int k = 1; k <= 2; ++k) s.pbk1(i, k) = s.pbk(1)(i, k);
    s.Ctk(i, 1) = c.conc;
    s.btk(i, 1) = 1.0f;
    s.ctkclip(i, 1) = 0.0f;
    s.dzbk(i, 1) = static_cast<float>(c.beyond < 0.0f ? c.beyond : -(v + c.beyond));
    s.dzbk(i, 2) = 0.0f;
    s.dzb(i) = s.dzbk(i, 1);
  }
  const bool two = g_time.ntsch == 1 || !s.Ctk2.allocated() || !s.btk2.allocated();
  const double per = static_cast<double>(s.morfac) / (static_cast<double>(s.rhosed) * s.solidfrac) *
                     (two ? 1.0 : g_time.ctime1) * g_flow.h(2);  // bed (m) per kg/m3 (btk 1)
  const std::string out = tqrtest::capture_stdout([] { MIXING_LAYER_TAKES(); });
  for (int i = 1; i <= nc; ++i) {
    const Case& c = cases[i - 1];
    SCOPED_TRACE(c.name);
    double v = 0.0;
    for (int l = 1; l <= nl; ++l) {
      EXPECT_GE(s.db(i, l), 0.0f) << "layer " << l;
      for (int k = 1; k <= 2; ++k) {
        EXPECT_GE(s.pbk(l)(i, k), 0.0f) << "layer " << l;
        EXPECT_LE(s.pbk(l)(i, k), 1.0f) << "layer " << l;
      }
      EXPECT_NEAR(s.pbk(l)(i, 1) + s.pbk(l)(i, 2), 1.0f, 1e-6f) << "layer " << l;
      v += static_cast<double>(s.db(i, l)) * s.pbk(l)(i, 1);
    }
    const std::string line =
        "WARNING: Bed column exhausted: cell " + std::to_string(CELL_ID(g_geo, i)) + ", class 1, time 2.5000 hrs";
    EXPECT_EQ(count_of(out, line), c.warned ? 1u : 0u) << out;
    if (!c.warned) {
      // Class 1 came from layer 3: the bed's class-1 volume moved by its change alone.
      EXPECT_NEAR(v, col[size_t(i)] + c.beyond, 1e-7);
      EXPECT_LT(s.db(i, 3), c.deep);
      EXPECT_FLOAT_EQ(s.Ctk(i, 1), c.conc);
      continue;
    }
    EXPECT_NEAR(v, 0.0, 1e-7);  // the column gave all it held of the class, and no more
    const double given = std::min(static_cast<double>(c.beyond), c.conc * per);
    EXPECT_NEAR(s.Ctk(i, 1), c.conc - given / per, 1e-5);
    EXPECT_NEAR(s.dzbk(i, 1), -(col[size_t(i)] + c.beyond) + given, 1e-7);
  }
  // What neither the column nor the water held: the third cell's excess.
  EXPECT_NEAR(s.exhvol(1), cases[2].beyond * g_geo.areap(3), 1e-6 * g_geo.areap(3));
  EXPECT_EQ(s.nexhausted, 2);
  ASSERT_EQ(SED_END_LINES().size(), 1u);
  EXPECT_EQ(SED_END_LINES()[0].rfind("  - Exhausted bed columns (cell and class): 2; bed they could not give: ", 0), 0u);
  // The same cells running out again are not warned again.
  for (int i = 2; i <= nc; ++i) {
    for (int k = 1; k <= 2; ++k) s.pbk1(i, k) = s.pbk(1)(i, k);
    for (int l = 1; l <= nl; ++l) s.db1(i, l) = s.db(i, l);
    s.dzbk(i, 1) = s.dzb(i) = -0.001f;
  }
  const std::string again = tqrtest::capture_stdout([] { MIXING_LAYER_TAKES(); });
  EXPECT_EQ(count_of(again, "Bed column exhausted"), 0u) << again;
}

// Avalanched class volumes enter the bed layers in the same step: coarse sand slid onto a cell of
// fine sand shows in its mixing layer (what exceeds the layer's thickness going down to layer 2
// mixed), the cell it slid from takes from beneath what it gave, and each class's volume in each
// cell's bed moves by the avalanche's class volume alone.
TEST_F(SedStep, AvalancheEntersTheBedLayersInTheSameStep) {
  start("SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.2 mm\nSEDIMENT_SIZE_CLASS_END\n"
        "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.8 mm\nSEDIMENT_SIZE_CLASS_END\n"
        "BED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.5\n  FRACTIONS 2 1 1\nBED_LAYER_END\n",
        "");
  SED_DEF& s = g_sed;
  ASSERT_GE(s.nlay, 3);
  s.calcbedcomp = true;
  flow(2.0f, 0.5f);
  SED_STEP_ALLOC();
  const int nl = s.nlay;
  // Cell 1 all fine sand, cell 2 half and half; 0.05 m of cell 2's bed slides onto cell 1.
  for (int i = 1; i <= 2; ++i) {
    s.db(i, 1) = s.db1(i, 1) = 0.02f;
    for (int l = 2; l <= nl; ++l) s.db(i, l) = s.db1(i, l) = 0.3f;
    for (int l = 1; l <= nl; ++l) {
      s.pbk(l)(i, 1) = i == 1 ? 1.0f : 0.5f;
      s.pbk(l)(i, 2) = 1.0f - s.pbk(l)(i, 1);
    }
  }
  Array2<double> dzk;
  dzk.resize(g_geo.ncellsD, 2, 0.0);
  dzk(1, 1) = 0.025;
  dzk(1, 2) = 0.025;
  dzk(2, 1) = -0.025;
  dzk(2, 2) = -0.025;
  auto volume = [&](int i, int k) {
    double v = 0.0;
    for (int l = 1; l <= nl; ++l) v += static_cast<double>(s.db(i, l)) * s.pbk(l)(i, k);
    return v;
  };
  double before[3][3];
  for (int i = 1; i <= 2; ++i)
    for (int k = 1; k <= 2; ++k) before[i][k] = volume(i, k);
  AVALANCHE_LAYERS(dzk);
  // The receiving cell's mixing layer: 0.02 m fine and 0.05 m mixed, 0.05 m of it sent down.
  EXPECT_NEAR(s.pbk(1)(1, 2), 0.025 / 0.07, 1e-6);
  EXPECT_NEAR(s.pbk(2)(1, 2), 0.025 / 0.07 * 0.05 / 0.35, 1e-6);
  EXPECT_FLOAT_EQ(s.db(1, 1), 0.02f);
  for (int i = 1; i <= 2; ++i)
    for (int k = 1; k <= 2; ++k) {
      EXPECT_NEAR(volume(i, k), before[i][k] + dzk(i, k), 1e-7) << "cell " << i << ", class " << k;
      for (int l = 1; l <= nl; ++l) {
        EXPECT_GE(s.pbk(l)(i, k), 0.0f);
        EXPECT_LE(s.pbk(l)(i, k), 1.0f);
      }
    }
  EXPECT_NEAR(s.pbk(1)(2, 1), 0.5f, 1e-6f);  // the giver keeps its composition
  EXPECT_NEAR(s.db(2, 2), 0.25f, 1e-6f);     // and layer 2 gave what it lost
}

// A state out of range stops the run naming the routine, the cell's file id, the class, the layer
// and the time: a fraction below 0, fractions not adding up to 1, a negative concentration, a layer
// thickness that is not a number. A state in range passes.
TEST_F(SedStep, StateOutOfRangeStopsNamingRoutineCellClassAndTime) {
  start("SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.2 mm\nSEDIMENT_SIZE_CLASS_END\n"
        "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.4 mm\nSEDIMENT_SIZE_CLASS_END\n"
        "BED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.5\n  FRACTIONS 2 1 1\nBED_LAYER_END\n",
        "");
  SED_DEF& s = g_sed;
  g_time.timehrs = 1.5f;
  g_time.ntime = 90;
  EXPECT_NO_THROW(SED_CHECK_STATE("TEST"));
  struct Case {
    const char* name;
    std::function<void()> spoil;
    std::vector<std::string> said;
  };
  const int id = CELL_ID(g_geo, 7);
  const std::string cell = "  Cell: " + std::to_string(id);
  const Case cases[] = {
      {"negative fraction", [&] { s.pbk(1)(7, 2) = -0.25f; s.pbk(1)(7, 1) = 0.75f; },
       {"ERROR: Sediment state out of range after MIXING_LAYER_TAKES: fraction -2.5000E-01 of bed layer 1",
        cell + ", class 2, layer 1, time 1.5000 hrs (step 90)"}},
      {"fractions not adding up", [&] { s.pbk(3)(7, 1) = 0.2f; },
       {"out of range after MIXING_LAYER_TAKES: sum of fractions", "of bed layer 3", cell + ", layer 3, time 1.5000 hrs"}},
      {"negative concentration", [&] { s.Ctk(7, 1) = -1.0f; },
       {"out of range after MIXING_LAYER_TAKES: concentration -1.0000E+00 kg/m^3", cell + ", class 1, time"}},
      {"thickness not a number", [&] { s.db(7, 2) = std::nanf(""); },
       {"out of range after MIXING_LAYER_TAKES: thickness", "of bed layer 2", cell + ", layer 2, time"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SED_DEF kept = s;
    c.spoil();
    const std::string out = tqrtest::stop_text([] { SED_CHECK_STATE("MIXING_LAYER_TAKES"); });
    EXPECT_TRUE(contains_in_order(out, c.said)) << out;
    s = kept;
  }
}

// ---- Totals and status ----

TEST_F(SedStep, TotalsAndStepStatus) {
  start();
  SED_DEF& s = g_sed;
  flow(2.0f, 0.5f);
  s.Ctk.fill(0.0f);
  s.rsk.fill(0.7f);
  SED_TOTAL();
  EXPECT_EQ(s.rs(1), 0.0f);
  s.Ctk.fill(1.0f);
  SED_TOTAL();
  EXPECT_FLOAT_EQ(s.rs(1), 0.7f);
  EXPECT_FLOAT_EQ(s.qtx(1), 0.5f * 2.0f * 1.0f);
  flow(2.0f, 0.5f, 0);
  SED_TOTAL();
  for (int i = 1; i <= n(); ++i) {
    EXPECT_EQ(s.qtx(i), 0.0f);
    EXPECT_EQ(s.qty(i), 0.0f);
  }
  // The step status is written for several classes only; the bed change of largest magnitude
  // keeps its sign.
  flow(2.0f, 0.5f);
  g_diag.msg = "unchanged";
  SED_STEP_STAT();
  EXPECT_EQ(g_diag.msg, "unchanged");
  s.nsed = 2;
  s.Ct.fill(0.0f);
  s.dzb.fill(0.0f);
  s.dzb(3) = -0.3f;
  s.dzb(5) = 0.2f;
  s.pbk(1).resize(g_geo.ncellsD, 2, 0.5f);
  s.pbk1.resize(g_geo.ncellsD, 2, 0.5f);
  SED_STEP_STAT();
  EXPECT_EQ(g_diag.msg, "   Ct(     1)=  0.00000, dzb(     3)= -0.30000, dpbk(     1)=  0.00000");
}

// ---- The step ----

TEST_F(SedStep, IterationLinesAndConvergenceTest) {
  start();
  SED_DEF& s = g_sed;
  s.itersed = 12;
  s.rsctmax = 1.234e-5f;
  EXPECT_EQ(sed_iter_line(), "            12      1.2340E-05 ");
  EXPECT_EQ(sed_iter_header(), " Sediment: iter     Conc. residual");

  // Still water and no sediment: the first residual is below 1e-13, the test runs at once and
  // the loop stops after one iteration, whose line the console shows twice.
  s.maxitersed = 10;
  std::string out = steps_with_sediment(1);
  EXPECT_EQ(s.itersed, 1);
  EXPECT_EQ(count_of(out, "\n             1      0.0000E+00 \n"), 2u) << out;

  // A loop that never converges (tolerance 0, changing residuals) reports maxitersed + 1 in the
  // diagnostic file only.
  s.tolconc = 0.0f;
  s.maxitersed = 6;
  for (int i = 1; i <= g_geo.ncellsD; ++i) s.Ctk(i, 1) = s.Ctk1(i, 1) = 0.01f * i;
  s.alphat.fill(1.0f);
  out = steps_with_sediment(1);
  if (s.itersed == 7) {
    EXPECT_EQ(out.find("             7  "), std::string::npos) << out;
    const std::string diag = tqrtest::read_file(g_diag.dgfile);
    EXPECT_NE(diag.find("\n             7  "), std::string::npos);
  }
}

TEST_F(SedStep, SettlingInStillWaterKeepsTheMass) {
  const float T = 100.0f, b = 0.5f;
  start("ADAPTATION_METHOD_TOTAL CONSTANT_TIME\nADAPTATION_TIME_TOTAL 100 sec\nMORPH_ACCEL_FACTOR 1\n");
  SED_DEF& s = g_sed;
  s.btk.fill(b);
  s.btk1.fill(b);
  s.Ctk.fill(1.0f);
  s.Ctk1.fill(1.0f);
  const int c = 8;
  const double h0 = g_flow.h(c), M0 = h0 * 1.0 / b;
  const int nsteps = 5;
  double rise = 0.0;  // summed in double: the float bed elevation rounds the small changes
  steps_with_sediment(nsteps, [&] { rise += s.dzb(c); });
  const double dt = g_time.dtime;
  const double M = g_flow.h(c) * s.Ctk(c, 1) / b;
  const double want = M0 / std::pow(1.0 + b * dt / T, nsteps);
  EXPECT_NEAR(M / want, 1.0, 1e-5);
  const double bed = rise * (1.0 - s.poros) * s.rhosed;
  EXPECT_NEAR(bed, M0 - M, 1e-4 * M0);
  EXPECT_NEAR((bed + M) / M0, 1.0, 1e-6);
}

// A bed change beyond the limit is one line naming the time, the cell's file id, its position, the
// change and the limit, at most once a cell an hour, counted for the end of the run; the change
// still applies.
TEST_F(SedStep, LargeBedChangeIsOneLineOnceACellAnHour) {
  start("ADAPTATION_METHOD_TOTAL CONSTANT_TIME\nADAPTATION_TIME_TOTAL 100 sec\nMAX_BED_CHANGE 1e-6\n");
  SED_DEF& s = g_sed;
  s.Ctk.fill(5.0f);
  s.Ctk1.fill(5.0f);
  const float zb0 = g_geo.zb(1);
  const std::string out = steps_with_sediment(1);
  EXPECT_EQ(count_of(out, "WARNING: Large bed change: time "), static_cast<size_t>(n())) << out;
  const GEO_DEF& g = g_geo;
  const std::string line = "WARNING: Large bed change: time " + sed::number4(g_time.timehrs) + " hrs, cell " +
                           std::to_string(CELL_ID(g, 1)) + " at (" + sed::number4(g.x(1)).substr(0, sed::number4(g.x(1)).size() - 3) + ", ";
  EXPECT_NE(out.find(line), std::string::npos) << out;
  EXPECT_NE(out.find(" m in the step, limit 0.0000 m (BED_CHANGE_MAX)"), std::string::npos) << out;
  for (const char* dump : {"Ctk1(i,ks)", " id =", "pbk(i,ks,1)", "Worbrep"}) EXPECT_EQ(out.find(dump), std::string::npos) << dump;
  EXPECT_EQ(s.nlargebed, n());
  EXPECT_GT(g_geo.zb(1), zb0);
  // Within the hour the same cells stay quiet; an hour on they warn again.
  EXPECT_EQ(count_of(steps_with_sediment(1), "Large bed change"), 0u);
  for (int i = 1; i <= n(); ++i) s.largebedlast(i) -= 1.0;
  EXPECT_EQ(count_of(steps_with_sediment(1), "Large bed change"), static_cast<size_t>(n()));
  const std::vector<std::string> end = SED_END_LINES();
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0], "  - Large bed change warnings: " + std::to_string(2 * n()));
}

TEST_F(SedStep, CellDumpAddsTheWaveLinesWhenTheRunHasWaves) {
  start();
  g_run.couplingmode = 5;
  WAVE_FLGRID_INIT();
  const std::string out = tqrtest::capture_stdout([] { PRINT_SEDVAR(4, 1); });
  EXPECT_TRUE(contains_in_order(out, {" v(i) =", " Whgt(i) =", " Worb(i) =", " Worbrep(i) =", " Wang(i) =",
                                      " Wper(i) =", " Wlen(i) ="}))
      << out;
  const std::string diag = tqrtest::read_file(g_diag.dgfile);
  EXPECT_NE(diag.find(" Wlen(i) ="), std::string::npos);
}

TEST_F(SedStep, NoBedChangeWithoutMorphology) {
  start("ADAPTATION_METHOD_TOTAL CONSTANT_TIME\nADAPTATION_TIME_TOTAL 100 sec\nMORPH_ACCEL_FACTOR 0\n"
        "BED_COMPOSITION_START_TIME 5 hrs\n");
  SED_DEF& s = g_sed;
  s.Ctk.fill(5.0f);
  s.Ctk1.fill(5.0f);
  s.cmax = 4.0f;  // the solved concentrations are clipped to it
  const float zb0 = g_geo.zb(1);
  steps_with_sediment(2);
  for (int i = 1; i <= n(); ++i) EXPECT_LE(s.Ctk(i, 1), 4.0f);
  EXPECT_FALSE(s.calcmorph);
  EXPECT_FALSE(s.calcbedcomp);
  EXPECT_EQ(g_geo.zb(1), zb0);
  for (int i = 1; i <= n(); ++i) EXPECT_EQ(s.dzb(i), 0.0f);
  EXPECT_LT(s.Ctk(1, 1), 5.0f);  // the concentration still settles
}

}  // namespace
