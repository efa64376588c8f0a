// Corrections of the sediment step on the arrays of a real start-up (a small closed basin):
// the total-load correction factor and its tables, hiding and exposure, and the bed-slope
// effects (slope transport, Dey's and Bailard's corrections).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "sed_test_util.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "flow/flow_step_fixture.h"
#include "friction/friction.h"
#include "friction/friction_lib.h"
#include "geospatial/geo.h"
#include "main/driver.h"
#include "sediment/sed_beta.h"
#include "sediment/sed_hidexp.h"
#include "sediment/sed_lib.h"
#include "sediment/sed_slope.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

using namespace tqr;

namespace {

float zero_level(float, float) { return 0.0f; }

const std::string kThreeClasses =
    "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.1 mm\nSEDIMENT_SIZE_CLASS_END\n"
    "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.2 mm\nSEDIMENT_SIZE_CLASS_END\n"
    "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.4 mm\nSEDIMENT_SIZE_CLASS_END\n"
    "BED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.5\n  FRACTIONS 3 0.2 0.5 0.3\nBED_LAYER_END\n";

// A closed basin of 5 x 3 cells of 10 m, 2 m deep, at rest.
struct SedCorr : tqrtest::FlowStepTest {
  sedtest::SavedRecords saved;

  void start(const std::string& sed, const std::string& grain = "CONSTANT_GRAIN_SIZE 0.2 mm\n") {
    dir.write("basin_grid.cart", tqrtest::cart_grid_text(5, 3, 10.0f, 2.0f));
    start_run("basin.tqcards",
              "GRID_FILE \"basin_grid.cart\"\n" + tqrtest::run_cards("1") + "CALC_SEDIMENT_TRANSPORT ON\n" +
                  grain + sed + "END_PARAMETERS\n",
              zero_level);
  }
  static int n() { return g_geo.ncells; }
  static std::string steps_with_sediment(int nsteps) {
    return tqrtest::capture_stdout([&] {
      for (int k = 0; k < nsteps; ++k) {
        TIMING();
        FLOW_IMP();
        SED_IMP();
        FLOW_UPDATE();
      }
    });
  }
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
  // A bed of constant gradient (gx, gy) through zb1 and zb, with the gradient fields set.
  static void tilted_bed(float gx, float gy) {
    GEO_DEF& g = g_geo;
    for (int i = 1; i <= g.ncellsD; ++i) {
      g.zb(i) = g_sed.zb1(i) = -2.0f + gx * g.x(i) + gy * g.y(i);
      g.dzbx(i) = gx;
      g.dzby(i) = gy;
    }
  }
};

// ---- Correction-factor tables ----

struct TableRow {
  int profile;  // 1 exponential, 2 Rouse
  int row;
  std::vector<int> cols;
  std::vector<float> values;
};

TEST_F(SedCorr, TablesHoldTheKnownRowsAndAreMonotone) {
  const std::vector<TableRow> rows = {
      {1, 1, {1, 2, 3, 5, 10, 20, 50, 100}, {0.999f, 0.966f, 0.933f, 0.873f, 0.777f, 0.683f, 0.567f, 0.492f}},
      {1, 10, {1, 2, 3, 5, 10, 20, 50, 100}, {1.000f, 0.980f, 0.943f, 0.878f, 0.783f, 0.706f, 0.635f, 0.601f}},
      {1, 50, {1, 2, 3, 5, 10, 20, 50, 100}, {1.000f, 1.000f, 1.000f, 0.970f, 0.898f, 0.849f, 0.814f, 0.800f}},
      {1, 120, {1, 2, 3, 5, 10, 20, 50, 100}, {1.000f, 1.000f, 1.000f, 1.000f, 1.000f, 1.000f, 1.000f, 0.999f}},
      {2, 1, {1, 2, 6, 11, 21, 41, 101, 200}, {0.998f, 0.988f, 0.936f, 0.844f, 0.612f, 0.435f, 0.414f, 0.414f}},
      {2, 10, {1, 2, 6, 11, 21, 41, 101, 200}, {1.000f, 1.000f, 0.962f, 0.906f, 0.801f, 0.675f, 0.594f, 0.579f}},
      {2, 50, {1, 2, 6, 11, 21, 41, 101, 200}, {1.000f, 1.000f, 1.000f, 1.000f, 0.954f, 0.890f, 0.828f, 0.806f}},
      {2, 116, {1, 2, 6, 11, 21, 41, 101, 200}, {1.000f, 1.000f, 1.000f, 1.000f, 1.000f, 1.000f, 1.000f, 1.000f}},
  };
  SED_DEF& s = g_sed;
  struct Axes {
    int n2;
    float first2, step2;
  } axes[3] = {{}, {100, 0.01f, 1.01f}, {200, 0.001f, 0.05f}};
  for (int profile : {1, 2}) {
    SCOPED_TRACE(profile);
    s.btkprofile = profile;
    BS_INIT();
    ASSERT_EQ(s.bsn1, 120);
    ASSERT_EQ(s.bsn2, axes[profile].n2);
    ASSERT_EQ(s.bstable.extent(1), 120);
    ASSERT_EQ(s.bstable.extent(2), axes[profile].n2);
    EXPECT_FLOAT_EQ(s.bsaxis1(1), 1.0e-4f);
    EXPECT_FLOAT_EQ(s.bsaxis1(120), 0.012f);
    EXPECT_FLOAT_EQ(s.bsaxis2(1), axes[profile].first2);
    EXPECT_NEAR(s.bsaxis2(s.bsn2), axes[profile].first2 + (s.bsn2 - 1) * axes[profile].step2, 1e-4f);
    for (const TableRow& r : rows) {
      if (r.profile != profile) continue;
      for (size_t c = 0; c < r.cols.size(); ++c)
        EXPECT_FLOAT_EQ(s.bstable(r.row, r.cols[c]), r.values[c]) << "row " << r.row << " col " << r.cols[c];
    }
    // Values fall with the profile parameter, rise with z0/h and stay within the known range.
    for (int i = 1; i <= 120; ++i)
      for (int j = 1; j <= s.bsn2; ++j) {
        const float v = s.bstable(i, j);
        ASSERT_GE(v, 0.414f) << i << "," << j;
        ASSERT_LE(v, 1.0f) << i << "," << j;
        if (j > 1) {
          ASSERT_LE(v, s.bstable(i, j - 1)) << i << "," << j;
        }
        if (i > 1) {
          ASSERT_GE(v, s.bstable(i - 1, j)) << i << "," << j;
        }
      }
    if (profile == 2) {
      for (int i = 117; i <= 120; ++i)
        for (int j = 1; j <= s.bsn2; ++j) ASSERT_EQ(s.bstable(i, j), s.bstable(116, j));
    }
  }
}

TEST_F(SedCorr, TableLookupUsesTheEdgeCellsBeyondTheAxes) {
  SED_DEF& s = g_sed;
  s.btkprofile = 1;
  BS_INIT();
  const Array2<float>& T = s.bstable;
  EXPECT_NEAR(BSLOGEXP_TABLE(1.0e-4f, 100.0f), 0.492f, 5e-4f);
  // P 100.5 lies beyond the last node: the last cell with the weight of the position 100.495.
  EXPECT_NEAR(BSLOGEXP_TABLE(1.0e-4f, 100.5f), 0.505f * T(1, 99) + 0.495f * T(1, 100), 2e-4f);
  // Halfway between two nodes of both axes.
  EXPECT_NEAR(BSLOGEXP_TABLE(1.5e-4f, 0.01f + 1.5f * 1.01f),
              0.25f * (T(1, 2) + T(2, 2) + T(1, 3) + T(2, 3)), 1e-5f);
  // Below the first z0/h node: the first cell with the fractional part of the position.
  EXPECT_NEAR(BSLOGEXP_TABLE(0.5e-4f, 0.01f), 0.5f * T(1, 1) + 0.5f * T(2, 1), 1e-5f);

  // Positions that are not numbers or huge take the edge node with weight 0 and stay finite.
  s.btkprofile = 2;
  BS_INIT();
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(BSLOGROUSE_TABLE(1.0e-4f, inf), s.bstable(1, 199));
  EXPECT_EQ(BSLOGROUSE_TABLE(1.0e-4f, nan), s.bstable(1, 1));
  EXPECT_EQ(BSLOGROUSE_TABLE(-inf, 0.001f), s.bstable(1, 1));
  EXPECT_TRUE(std::isfinite(BSLOGROUSE_TABLE(1.0e-4f, 3.0e38f)));

  // The closed form of the exponential profile lies above the table there and keeps its limits.
  EXPECT_NEAR(BSLOGEXP(1.0e-4f, 100.0f), 0.563f, 0.01f);
  for (float P : {0.01f, 1.0f, 10.0f, 50.0f, 200.0f}) {
    const float v = BSLOGEXP(1.0e-3f, P);
    EXPECT_GE(v, 0.1f) << P;
    EXPECT_LE(v, 1.0f) << P;
  }
}

// ---- Correction factor in the step ----

TEST_F(SedCorr, CorrectionFactorBetweenBedLoadAndSuspendedLoad) {
  start("CONCENTRATION_PROFILE EXPONENTIAL\n");
  SED_DEF& s = g_sed;
  ASSERT_EQ(s.btkprofile, 1);
  ASSERT_EQ(s.bstable.extent(2), 100);
  FRIC_DEF& fr = g_fric;
  flow(2.0f, 0.8f);
  for (int i = 1; i <= n(); ++i) {
    fr.uelwc(i) = 0.8f;
    fr.cfrict(i) = 0.0025f;
    fr.coefman(i) = 0.02f;
    fr.taub(i) = 1025.0f * 0.0025f * 0.64f;
    fr.ustar(i) = std::sqrt(0.0025f) * 0.8f;
    s.epsk(i, 1) = 0.01f;
  }
  g_flow.iwet(2) = 0;
  fr.taub(4) = 0.0f;  // still water at the bed: no bed-load velocity
  g_flow.uv(4) = 0.0f;
  const float z = FRIC_NORMAPPROUGH(0.8f, 0.8f, 0.0025f);
  const float P = s.wsfall(1) * 2.0f / 0.01f;
  const float tau = std::pow(std::min(0.05f * std::pow(s.d50(1), 1.0f / 6.0f) / 0.02f, 1.0f), 1.5f) * fr.taub(1);
  const float bb = std::min(BEDVEL_VANRIJN_WU(g_flow.grav, tau, s.taucr(1), s.sgrav, s.diam(1)) / 0.8f, 1.0f);
  ASSERT_GT(bb, 0.2f);
  ASSERT_LT(bb, 1.0f);
  struct Case {
    float r;
    float expect;  // < 0: the harmonic blend
  } cases[] = {{1.0f, BSLOGEXP_TABLE(z, P)}, {0.0f, bb}, {0.5f, -1.0f}};
  for (const Case& c : cases) {
    s.rsk.fill(c.r);
    s.btk.fill(-5.0f);
    s.bsk.fill(-5.0f);
    BTKLOGEXP();
    const float bs = BSLOGEXP_TABLE(z, P);
    EXPECT_FLOAT_EQ(s.bsk(1, 1), bs);
    const float want = c.expect >= 0.0f ? c.expect : 1.0f / (0.5f / bb + 0.5f / bs);
    EXPECT_NEAR(s.btk(1, 1), want, 1e-6f) << "r " << c.r;
    EXPECT_EQ(s.btk(2, 1), 1.0f);  // dry
    EXPECT_EQ(s.bsk(2, 1), 1.0f);
    if (c.r == 0.0f) {
      EXPECT_FLOAT_EQ(s.btk(4, 1), 0.2f);  // pure bed load in still water
    }
  }
  // A vanishing mixing coefficient puts the Peclet number far beyond the table: the factor
  // stays within its limits.
  s.rsk.fill(0.999f);
  for (int i = 1; i <= n(); ++i) s.epsk(i, 1) = 1.0e-9f;
  BTKLOGEXP();
  for (int i = 1; i <= n(); ++i) {
    EXPECT_GE(s.btk(i, 1), 0.1f);
    EXPECT_LE(s.btk(i, 1), 1.0f);
  }
}

// A wet cell at rest has an infinite Rouse number; the factor stays finite there.
TEST_F(SedCorr, RouseProfileInStillWaterGivesFiniteFactors) {
  start("CONCENTRATION_PROFILE ROUSE\nTRANSPORT_FORMULA VAN_RIJN\n");
  SED_DEF& s = g_sed;
  ASSERT_EQ(s.btkprofile, 2);
  ASSERT_EQ(s.bstable.extent(2), 200);
  flow(2.0f, 0.0f);
  g_fric.ustar.fill(0.0f);
  g_fric.taub.fill(0.0f);
  for (float r : {0.0f, 0.5f, 1.0f}) {
    s.rsk.fill(r);
    BTKLOGROUSE();
    for (int i = 1; i <= n(); ++i) {
      ASSERT_TRUE(std::isfinite(s.bsk(i, 1))) << i;
      ASSERT_TRUE(std::isfinite(s.btk(i, 1))) << i;
      ASSERT_GE(s.btk(i, 1), 0.1f);
      ASSERT_LE(s.btk(i, 1), 1.0f);
    }
  }
  // And a few steps of the time loop from rest keep the concentrations finite.
  steps_with_sediment(3);
  for (int i = 1; i <= n(); ++i) {
    ASSERT_TRUE(std::isfinite(s.btk(i, 1))) << i;
    ASSERT_TRUE(std::isfinite(s.Ctk(i, 1))) << i;
  }
}

// With the constant factor neither profile loop runs: btk keeps the constant.
TEST_F(SedCorr, ConstantFactorRunsNoProfileLoop) {
  start("TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 0.7\nTRANSPORT_FORMULA VAN_RIJN\n");
  SED_DEF& s = g_sed;
  ASSERT_EQ(s.btkprofile, 0);
  flow(2.0f, 0.8f);
  g_flow.iwet(3) = 0;
  steps_with_sediment(2);
  for (int i = 1; i <= n(); ++i) EXPECT_FLOAT_EQ(s.btk(i, 1), 0.7f) << i;
}

// ---- Hiding and exposure ----

TEST_F(SedCorr, HidingFormulas) {
  struct Case {
    const char* what;
    float value, expect, tol;
  } cases[] = {
      {"Egiazaroff d = dm", HIDEXP_EGIAZAROFF(0.2f, 0.2f), 1.0f, 1e-5f},
      {"Ashida-Michiue d = dm", HIDEXP_ASHIDA_MICHIUE(0.2f, 0.2f), 0.4988f, 1e-4f},
      {"Hayashi d = dm", HIDEXP_HAYASHI(0.2f, 0.2f), 1.0f, 1e-5f},
      {"Wu one class", HIDEXP_WU(1, std::vector<float>{0.2f}.data(), 1, std::vector<float>{1.0f}.data(), 0.6f), 1.0f, 1e-6f},
      {"Parker d50 = d", HIDEXP_PARKER(0.2f, 0.2f, 0.3f), 1.0f, 1e-6f},
      {"Parker", HIDEXP_PARKER(0.4f, 0.2f, 1.0f), 0.5f, 1e-6f},
      {"Ashida-Michiue 0.3 dm", HIDEXP_ASHIDA_MICHIUE(0.3f, 1.0f), 0.3f, 1e-6f},
      {"Hayashi 0.3 dm", HIDEXP_HAYASHI(0.3f, 1.0f), 0.3f, 1e-6f},
      {"Hayashi 2 dm", HIDEXP_HAYASHI(2.0f, 1.0f), std::pow(0.90309f / std::log10(16.0f), 2.0f), 1e-6f},
      // Fine grains are sheltered (factor above 1), coarse ones exposed.
      {"Egiazaroff 0.5 dm", HIDEXP_EGIAZAROFF(0.5f, 1.0f), std::pow(1.278753f / std::log10(9.5f), 2.0f), 1e-5f},
      {"Egiazaroff 2 dm", HIDEXP_EGIAZAROFF(2.0f, 1.0f), std::pow(1.278753f / std::log10(38.0f), 2.0f), 1e-5f},
      {"Day d = dA", HIDEXP_DAY(1.0f, 1.0f / 1.6f, 1.0f, 1.0f), 1.0f, 1e-6f},
      {"Proffitt-Sutherland c >= 3.7", HIDEXP_PROFFITT_SUTHERLAND(0.03f, 0.1f, 0.5f), 1.3f, 0.0f},
      {"Proffitt-Sutherland c < 0.075", HIDEXP_PROFFITT_SUTHERLAND(0.03f, 1.0f, 0.05f), 0.4f, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.value, c.expect, c.tol) << c.what;
  // Wu: the finer of two equal shares is hidden, the coarser exposed, reciprocally.
  const float d[2] = {0.1f, 0.4f}, p[2] = {0.5f, 0.5f};
  const float w1 = HIDEXP_WU(2, d, 1, p, 1.0f), w2 = HIDEXP_WU(2, d, 2, p, 1.0f);
  EXPECT_GT(w1, 1.0f);
  EXPECT_LT(w2, 1.0f);
  EXPECT_NEAR(w1 * w2, 1.0f, 1e-5f);
}

TEST_F(SedCorr, HidingDriversOnTheMixingLayer) {
  start(kThreeClasses, "");
  SED_DEF& s = g_sed;
  ASSERT_EQ(s.nsed, 3);
  ASSERT_EQ(s.ihidexp, 3);  // a mixture without a formula card takes Wu
  Array2<float>& p = s.pbk(1);
  // Cell 1: the middle class fills the layer. Cell 2: a mixture. Cell 3: the Egiazaroff factor
  // of the finest class is singular (d = dm / 19).
  for (int k = 1; k <= 3; ++k) {
    p(1, k) = k == 2 ? 1.0f : 0.0f;
    p(2, k) = std::vector<float>{0.2f, 0.5f, 0.3f}[size_t(k - 1)];
  }
  s.diam(3) = 40.0f * s.diam(1);  // a wide enough spread for d = dm / 19
  const float d1 = s.diam(1), d3 = s.diam(3);
  const float a = 18.0f * d1 / (d3 - d1);  // share of class 3 putting dm at 19 d1
  ASSERT_GT(a, 0.0f);
  p(3, 1) = 1.0f - a;
  p(3, 2) = 0.0f;
  p(3, 3) = a;
  s.d50(1) = s.diam(2);
  struct Case {
    int ihidexp;
    float one;  // cell 1
  } cases[] = {{1, 1.0f}, {2, 1.0f}, {3, 1.0f}, {4, 0.4988f}, {5, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ihidexp);
    s.ihidexp = c.ihidexp;
    s.varsigma.fill(-1.0f);
    HIDEXP_EVAL();
    EXPECT_NEAR(s.varsigma(1, 2), c.one, 1e-4f);
    for (int i = 1; i <= n(); ++i)
      for (int k = 1; k <= 3; ++k) {
        ASSERT_GE(s.varsigma(i, k), s.hidexpmin);
        ASSERT_LE(s.varsigma(i, k), s.hidexpmax);
      }
    const float dm = 0.2f * s.diam(1) + 0.5f * s.diam(2) + 0.3f * s.diam(3);
    if (c.ihidexp == 1) {
      EXPECT_NEAR(s.varsigma(2, 1), HIDEXP_EGIAZAROFF(s.diam(1), dm), 1e-5f);
      EXPECT_EQ(s.varsigma(3, 1), s.hidexpmax);
    }
    if (c.ihidexp == 3) {
      const float pp[3] = {0.2f, 0.5f, 0.3f};
      EXPECT_FLOAT_EQ(s.varsigma(2, 3), std::min(HIDEXP_WU(3, &s.diam(1), 3, pp, s.hidexpcoef), s.hidexpmax));
    }
  }
  // Tight limits act on every factor.
  s.ihidexp = 1;
  s.hidexpmin = 0.9f;
  s.hidexpmax = 1.1f;
  HIDEXP_EVAL();
  EXPECT_EQ(s.varsigma(3, 1), 1.1f);
  EXPECT_EQ(s.varsigma(3, 3), 0.9f);
  // No formula: no driver runs and the factors keep their values.
  s.ihidexp = 0;
  s.varsigma.fill(0.7f);
  HIDEXP_EVAL();
  EXPECT_EQ(s.varsigma(2, 2), 0.7f);
}

// ---- Bed slope ----

TEST_F(SedCorr, DeyCorrectionOfTheCriticalCondition) {
  const float t = std::tan(32.0f * 0.017453292f);
  struct Case {
    float sL, sT, expect;
  } cases[] = {{0.0f, 0.0f, 1.0f},
               {-0.5f * t, 0.0f, 0.5946f},
               {0.5f * t, 0.0f, std::pow(1.5f, 0.75f)},
               {0.0f, 0.5f * t, std::pow(0.5f, 0.37f)},
               {0.0f, -0.5f * t, std::pow(0.5f, 0.37f)},
               {-2.0f * t, 0.0f, 0.0f},  // steeper than repose
               {0.0f, 1.5f * t, 0.0f}};
  for (const auto& c : cases) EXPECT_NEAR(CRITSLPCOR_DEY(c.sL, c.sT, t), c.expect, 1e-4f) << c.sL << " " << c.sT;

  start("BEDSLOPE_TRANSPORT_FORMULATION DEY\nTRANSPORT_FORMULA VAN_RIJN\n");
  SED_DEF& s = g_sed;
  ASSERT_EQ(s.ibedslope, 1);
  ASSERT_EQ(s.ihidexp, 3);
  flow(2.0f, 0.5f);
  g_flow.uv(2) = 1.0e-4f;  // too slow for the correction
  tilted_bed(-0.5f * s.reposeangle, 0.0f);
  s.varsigma.fill(1.0f);
  BEDSLOPECOR_DEY();
  EXPECT_NEAR(s.varsigma(1, 1), 0.5946f, 1e-4f);
  EXPECT_EQ(s.varsigma(2, 1), 1.0f);
  // Beyond the repose slope the factor is floored at the hiding limit.
  tilted_bed(-2.0f * s.reposeangle, 0.0f);
  BEDSLOPECOR_DEY();
  EXPECT_EQ(s.varsigma(1, 1), s.hidexpmin);

  // Without a hiding formula the factor starts from 1 every step instead of compounding.
  s.ihidexp = 0;
  tilted_bed(-0.5f * s.reposeangle, 0.0f);
  for (int step = 0; step < 3; ++step) {
    HIDEXP_EVAL();
    BEDSLOPECOR_DEY();
  }
  EXPECT_NEAR(s.varsigma(1, 1), 0.5946f, 1e-4f);
}

TEST_F(SedCorr, BailardCorrectionOfTheCapacityParts) {
  start("BEDSLOPE_CAPACITY_FORMULATION BAILARD\nTRANSPORT_FORMULA VAN_RIJN\n");
  SED_DEF& s = g_sed;
  ASSERT_EQ(s.ibedslope, 2);
  flow(2.0f, 0.5f);
  g_flow.uv(2) = 1.0e-4f;
  g_fric.uelwc.fill(0.5f);
  struct Case {
    float sL, r, expect;  // expected CtstarP / 2
  } cases[] = {{0.5f, 0.0f, 0.2f}, {-0.5f, 0.0f, 1.8f}, {0.0f, 0.3f, 1.0f}};
  for (const auto& c : cases) {
    tilted_bed(c.sL, 0.0f);
    s.CtstarP.fill(2.0f);
    s.rsk.fill(c.r);
    s.CtstarP(3, 1) = 0.5e-5f;  // below the least capacity the correction acts on
    BEDSLOPECOR_BAILARD();
    EXPECT_NEAR(s.CtstarP(1, 1), 2.0f * c.expect, 1e-5f) << c.sL;
    EXPECT_EQ(s.CtstarP(2, 1), 2.0f);
    EXPECT_EQ(s.rsk(2, 1), c.r);
    EXPECT_EQ(s.CtstarP(3, 1), 0.5e-5f);
  }
  // Suspended part alone: 1 - uelwc coef sL / ws, and rsk stays 1.
  tilted_bed(0.5f, 0.0f);
  s.CtstarP.fill(2.0f);
  s.rsk.fill(1.0f);
  BEDSLOPECOR_BAILARD();
  EXPECT_NEAR(s.CtstarP(1, 1), 2.0f * (1.0f - 0.5f * 0.02f * 0.5f / s.wsfall(1)), 1e-5f);
  EXPECT_NEAR(s.rsk(1, 1), 1.0f, 1e-6f);
}

TEST_F(SedCorr, SlopeTransportRunsDownhillAndKeepsTheMass) {
  start("TRANSPORT_FORMULA VAN_RIJN\n");
  SED_DEF& s = g_sed;
  GEO_DEF& g = g_geo;
  ASSERT_TRUE(s.bedslope);
  flow(2.0f, 0.5f);
  s.rsk.fill(0.0f);
  s.Ctk.fill(0.4f);
  auto sum_sb = [&] {
    double m = 0.0;
    for (int i = 1; i <= n(); ++i) m += double(s.Sb(i, 1)) * g.areap(i);
    return m;
  };
  // A flat bed: no slope source.
  tilted_bed(0.0f, 0.0f);
  BEDSLOPE();
  for (int i = 1; i <= n(); ++i) EXPECT_EQ(s.Sb(i, 1), 0.0f) << i;

  // The bed rises to the east: the uphill column loses, the downhill one gains, the basin keeps
  // its sediment.
  tilted_bed(0.01f, 0.0f);
  BEDSLOPE();
  const int west = 6, east = 10;  // middle row
  EXPECT_GT(s.Sb(west, 1), 0.0f);
  EXPECT_LT(s.Sb(east, 1), 0.0f);
  EXPECT_NEAR(s.Sb(8, 1), 0.0f, 1e-9f);
  EXPECT_NEAR(sum_sb(), 0.0, 1e-9);
  // The west end gains through its one sloping face: coefficient x face factor x bed-load
  // rate h U C x bed difference, per cell area.
  int ke = 0;
  for (int k = 1; k <= g.ncface(west); ++k)
    if (g.cell2cell(k, west) == west + 1) ke = k;
  ASSERT_GT(ke, 0);
  const float q = 2.0f * 0.5f * 0.4f;
  EXPECT_NEAR(s.Sb(west, 1), s.slopecoef * g.dsxy(ke, west) * q * (s.zb1(west + 1) - s.zb1(west)) / g.areap(west),
              1e-6f * std::fabs(s.Sb(west, 1)));

  // A dry neighbour blocks the face it shares.
  g_flow.iwet(east) = 0;
  BEDSLOPE();
  EXPECT_EQ(s.Sb(east, 1), 0.0f);
  EXPECT_NEAR(s.Sb(east - 1, 1), -s.Sb(west, 1), 1e-6f * s.Sb(west, 1));  // loses only westward
  g_flow.iwet(east) = 1;

  // No bed load on one side: no transport across that face.
  s.rsk(west, 1) = 1.0f;
  BEDSLOPE();
  EXPECT_EQ(s.Sb(west, 1), 0.0f);
  EXPECT_EQ(s.qbk(west, 1), 0.0f);
  s.rsk(west, 1) = 0.0f;

  // A face listed as a string's open face carries no slope transport from that cell's side.
  g_bnd.nbndstr = 1;
  g_bnd.bnd_str.resize(1);
  g_bnd.bnd_str(1).nbndcells = 1;
  g_bnd.bnd_str(1).cells.resize(1);
  g_bnd.bnd_str(1).faces.resize(1);
  g_bnd.bnd_str(1).cells(1) = west;
  g_bnd.bnd_str(1).faces(1) = ke;
  BEDSLOPE();
  EXPECT_EQ(g_flow.acoef(ke, west), 0.0f);
  EXPECT_EQ(s.Sb(west, 1), 0.0f);
  g_bnd.nbndstr = 0;

  // Exposed hard bottom in the middle: it may receive from its higher (east) neighbour but
  // gives nothing to the lower (west) one.
  const int mid = 8;
  s.nhardbottom = 1;
  s.idhardbottom.resize(1);
  s.idhardbottom(1) = mid;
  s.hardzb(mid) = g.zb(mid);
  BEDSLOPE();
  EXPECT_NEAR(s.Sb(mid, 1), s.Sb(west, 1), 1e-6f * s.Sb(west, 1));       // gains from the east only
  EXPECT_NEAR(s.Sb(mid - 1, 1), -s.Sb(west, 1), 1e-6f * s.Sb(west, 1));  // loses westward only
  EXPECT_NEAR(sum_sb(), 0.0, 1e-9);
}

}  // namespace

namespace {

// ---- The default step with waves ----

// Waves on the basin's currents (wave fields filled on the flow cells): the default step (Lund-VANT
// capacity, exponential correction factor) raises the capacity over that of the current alone and
// keeps every factor within its limits; a negative dissipation counts as none.
TEST_F(SedCorr, DefaultStepWithWaves) {
  start("");
  SED_DEF& s = g_sed;
  ASSERT_EQ(s.icapac, 1);
  ASSERT_EQ(s.btkprofile, 1);
  steps_with_sediment(1);
  flow(2.0f, 0.5f);
  SEDCAPAC_LUNDVANT();
  const float current_only = s.CtstarP(7, 1);
  ASSERT_GT(current_only, 0.0f);

  g_run.couplingmode = 5;
  WAVE_FLGRID_INIT();
  WAVE_DEF& w = g_wave;
  w.Whgt.fill(0.6f);
  w.Whgt2.fill(0.6f);
  w.Wper.fill(6.0f);
  w.Wlen.fill(40.0f);
  w.Worb.fill(0.4f);
  w.Worbrep.fill(0.4f);
  w.waveangle.fill(0.3f);
  w.wavediss.fill(0.0f);
  w.wavediss(8) = -5.0f;
  flow(2.0f, 0.5f);
  SEDCAPAC_LUNDVANT();
  EXPECT_GT(s.CtstarP(7, 1), 1.5f * current_only);
  EXPECT_EQ(s.CtstarP(8, 1), s.CtstarP(7, 1));
  EXPECT_EQ(s.epsk(8, 1), s.epsk(7, 1));

  steps_with_sediment(3);
  for (int i = 1; i <= n(); ++i) {
    ASSERT_TRUE(std::isfinite(s.Ctk(i, 1))) << i;
    ASSERT_GE(s.btk(i, 1), 0.1f) << i;
    ASSERT_LE(s.btk(i, 1), 1.0f) << i;
    ASSERT_TRUE(std::isfinite(s.Sb(i, 1))) << i;
  }
}

}  // namespace
