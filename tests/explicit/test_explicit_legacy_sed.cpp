// The legacy Watanabe and Lund-VANT sediment family of the Cartesian explicit solver: its clocks,
// the rates of one cell, the bed change and morphology update, the helpers (cell velocities, rate
// avalanching, hard bottom), the start-up checks, and whole runs (a migrating hump against the
// bed-wave speed, formulation names, thread counts).
#include <gtest/gtest.h>
#include <hdf5.h>
#include <omp.h>

#include <cmath>
#include <exception>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "explicit/explicit.h"
#include "explicit/explicit_driver.h"
#include "explicit/explicit_fixture.h"
#include "explicit/explicit_legacy.h"
#include "explicit/explicit_legacy_rates.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "main/driver.h"
#include "main/startup.h"
#include "main/tel_fixture.h"
#include "main/tqr2d.h"
#include "meteorological/met.h"
#include "output/output.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

namespace fs = std::filesystem;
using namespace tqr;

namespace {

const std::string kWatanabe =
    "SED_TRAN_FORMULATION WATANABE\nA_COEFFICIENT_WATANABE 0.5\nCONSTANT_GRAIN_SIZE 0.2 mm\n";

// Explicit Cartesian runs in-process: the start-up from a card file, then the legacy routines
// called on state the test sets.
struct ExpLegacy : tqrtest::ExplicitCaseTest {
  // nx by ny cells of `size` m and one depth; the west column a flux string (string 1) when
  // `inflow` is not empty (its discharge, m3/s), the east column then a level string (string 2).
  std::string start(int cols, int rows, float size, float depth, const std::string& cards,
                    const std::string& inflow = "", const std::string& step = "1") {
    nx = cols;
    ny = rows;
    dir.write("case_grid.cart", tqrtest::cart_grid_text(cols, rows, size, depth));
    std::string bnd;
    if (!inflow.empty()) {
      std::vector<int> w, e;
      for (int r = 1; r <= rows; ++r) {
        w.push_back(id(1, r));
        e.push_back(id(cols, r));
      }
      dir.write("b.bid", tqrtest::bid_text({w, e}));
      bnd = tqrtest::flux_block(1, inflow) + tqrtest::wse_block(2);
    }
    dir.write("case.tqcards", "GRID_FILE \"case_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n"
                              "SOLUTION_SCHEME EXP\nHYDRO_TIMESTEP " + step + " sec\nSIMULATION_DURATION 1 hrs\n" +
                                  cards + bnd + "END_PARAMETERS\n");
    tqrtest::keep_cartesian_grid("case.tqcards");
    g_run = RUN_DEF{};
    STEERING_DEFAULT();
    std::istringstream in;
    return tqrtest::echo_on_stop([&] {
      GET_COM_ARG({"case.tqcards", "--non-interactive"}, in);
      g_run.flowon = true;
      SOLUTION_SCHEME_OPTION();
      PRESTART_EXP_SHARED();
      SIM_START_PRINT();
      EXP_C_START();
    });
  }
  static void steps(int n) {
    tqrtest::capture_stdout([&] {
      for (int s = 0; s < n; ++s) EXP_C_STEP();
    });
  }
  // Level of every cell (dummies included) at `eta`, wet.
  static void level(float eta) {
    for (int i = 1; i <= g_geo.ncellsD; ++i) {
      g_exp.etanew(i) = g_flow.eta(i) = eta;
      g_flow.iwet(i) = 1;
    }
  }
};

// One dataset's values at every output time, flat (empty when it cannot be read).
std::vector<float> h5_values(const fs::path& file, const std::string& name) {
  return tqrtest::h5_floats(file, "/Simulation/" + name + "/Values");
}

}  // namespace

// The two clocks: the intervals rounded to whole steps, the sediment computation every dtsed and
// the morphology update every dtmorph (every step when the morphology interval is below dtsed),
// also where the single-precision sum of the steps falls short of the interval (24 steps of 0.1 s
// add up to 2.3999999 s).
TEST_F(ExpLegacy, ClocksRunTheComputationsOnWholeSteps) {
  struct Case {
    std::string step, cards;
    float dtsed, dtmorph;
    int nsteps;
    std::vector<int> sed, morph;  // the steps at which each computation runs
  } cases[] = {
      {"1", "", 1.0f, 1.0f, 4, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"1", "SED_TRAN_CALC_INTERVAL 2.5\nMORPH_UPDATE_INTERVAL 7\n", 2.0f, 6.0f, 12,
       {2, 4, 6, 8, 10, 12}, {6, 12}},
      {"1", "SED_TRAN_CALC_INTERVAL 3\nMORPH_UPDATE_INTERVAL 2\n", 3.0f, 0.0f, 6, {3, 6},
       {1, 2, 3, 4, 5, 6}},
      {"0.1", "SED_TRAN_CALC_INTERVAL 2.4\nMORPH_UPDATE_INTERVAL 4.8\n", 24 * 0.1f, 48 * 0.1f, 96,
       {24, 48, 72, 96}, {48, 96}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step + " s: " + c.cards);
    start(4, 3, 10.0f, 2.0f, kWatanabe + c.cards, "", c.step);
    EXPECT_FLOAT_EQ(g_exp.dtsed, c.dtsed);
    EXPECT_FLOAT_EQ(g_exp.dtmorph, c.dtmorph);
    std::vector<int> sed, morph;
    for (int s = 1; s <= c.nsteps; ++s) {
      steps(1);
      if (g_exp.sedclock == 0.0f) sed.push_back(s);
      if (g_exp.morphclock == 0.0f) morph.push_back(s);
    }
    EXPECT_EQ(sed, c.sed);
    EXPECT_EQ(morph, c.morph);
    TearDown();
    SetUp();
  }
}

// Watanabe rate of one cell: the current-alone value by hand, exactly 0 at or below the critical
// stress, 0 on dry and too shallow cells, the wave friction factor at excursions up to 1.
TEST_F(ExpLegacy, WatanabeRatesOfOneCell) {
  start(4, 3, 10.0f, 2.0f, kWatanabe);
  const EXP_DEF& e = g_exp;
  const float d50 = 2.0e-4f, h = 2.0f;
  const double rw = g_flow.rhow, dr = (2650.0 - rw) * 9.81;
  float qx, qy;
  EXP_WATANABE_CELL(h, 0.6f, 0.8f, d50, false, 0, 0, 0, qx, qy);
  const double f = 0.24 / std::pow(std::log10(12.0 * h / (2.5 * d50)), 2.0);
  const double tau = 1.0 * f * rw / 8.0;
  const double q = 1.0 * (tau - dr * d50 * e.thetacritexp) * 0.5 / (rw * 9.81);
  EXPECT_NEAR(std::hypot(qx, qy), q, 1e-3 * q);
  EXPECT_NEAR(qx / qy, 0.75, 1e-6);

  // A critical stress at or above the stress of 1 m/s: nothing moves (the float stress lies within
  // 1e-3 of the double one).
  const float theta0 = g_exp.thetacritexp;
  for (float scale : {1.001f, 1.01f, 2.0f}) {
    g_exp.thetacritexp = static_cast<float>(tau / (dr * d50)) * scale;
    EXP_WATANABE_CELL(h, 1.0f, 0.0f, d50, false, 0, 0, 0, qx, qy);
    EXPECT_EQ(qx, 0.0f) << scale;
    EXPECT_EQ(qy, 0.0f) << scale;
  }
  g_exp.thetacritexp = theta0;
  EXP_WATANABE_CELL(h, 0.05f, 0.0f, d50, false, 0, 0, 0, qx, qy);  // well below
  EXPECT_EQ(qx, 0.0f);

  // Dry (at the drying depth) and log-less (12 h / ks <= 1) cells.
  EXP_WATANABE_CELL(e.hdryexp, 1.0f, 0.0f, d50, false, 0, 0, 0, qx, qy);
  EXPECT_EQ(qx, 0.0f);
  EXP_WATANABE_CELL(0.1f, 2.0f, 0.0f, 0.02f, false, 0, 0, 0, qx, qy);  // 12 h / ks = 24
  EXPECT_GT(qx, 0.0f);
  EXP_WATANABE_CELL(0.1f, 2.0f, 0.0f, 0.5f, false, 0, 0, 0, qx, qy);  // 12 h / ks = 0.96
  EXPECT_EQ(qx, 0.0f);

  // Excursions of 1 and below take the largest wave friction factor, exp(5.5 - 6.3).
  EXPECT_NEAR(EXP_WATANABE_FW(1.0f), std::exp(5.5 - 6.3), 1e-6);
  EXPECT_NEAR(EXP_WATANABE_FW(1.0f), 0.4493f, 1e-4f);
  // A wave of excursion 0.75 ks (raised to 1) with no critical stress: the stress combines with
  // tau_w = 0.4493 rho/2 Uw^2.
  g_exp.thetacritexp = 0.0f;
  const float hw = 0.1f, Hw = 0.005f, Tw = 1.0f, Lw = 1.0f, dw = 0.002f, uw = 0.1f;
  const double Uw = Hw * 3.14159265 / (Tw * std::sinh(hw * 2.0 * 3.14159265 / Lw));
  const double exc = Tw * Uw / (2.0 * 3.14159265) / (2.5 * dw);
  ASSERT_GT(exc, 0.5);
  ASSERT_LT(exc, 1.0);
  const double fw = 0.24 / std::pow(std::log10(12.0 * hw / (2.5 * dw)), 2.0);
  const double tc = uw * uw * fw * rw / 8.0, tw = std::exp(5.5 - 6.3) * rw / 2.0 * Uw * Uw;
  const double tcw = tc * (1.0 + 1.2 * std::pow(tw / (tw + tc), 3.2));
  ASSERT_GT(tcw, 1.1 * tc);
  float qw;
  EXP_WATANABE_CELL(hw, uw, 0.0f, dw, true, Hw, Tw, Lw, qw, qy);
  EXPECT_NEAR(qw, uw * tcw * 0.5 / (rw * 9.81), 1e-3 * qw);
  g_exp.thetacritexp = theta0;
}

// Still water: the cell velocities keep the 1e-10 offset (never 0 on a wet cell), and neither
// formulation moves anything; the output takes the rates times the sediment density.
TEST_F(ExpLegacy, StillBasinGivesZeroRates) {
  for (const std::string form : {"WATANABE", "LUND_VANT"}) {
    SCOPED_TRACE(form);
    start(5, 4, 10.0f, 2.0f,
          "SED_TRAN_FORMULATION " + form + "\nA_COEFFICIENT_WATANABE 0.5\nCONSTANT_GRAIN_SIZE 0.2 mm\n");
    steps(3);
    for (int i = 1; i <= g_geo.ncells; ++i) {
      EXPECT_GT(g_exp.ucsed(i), 0.0f) << i;
      EXPECT_EQ(g_exp.vcsed(i), 0.0f) << i;
      EXPECT_EQ(g_exp.qsy(i), 0.0f) << i;
      EXPECT_LT(std::fabs(g_exp.qsx(i)), 1e-30f) << i;
      EXPECT_EQ(g_sed.qtx(i), g_exp.qsx(i) * g_sed.rhosed) << i;
    }
    TearDown();
    SetUp();
  }
}

// Lund-VANT with waves: heights cut to 0.7 h, an angle difference of 350 degrees kept as about
// 6.1 rad, dry cells 0, rates along the current from bed and suspended load, none without speed.
TEST_F(ExpLegacy, LundVantCellInputs) {
  start(4, 3, 10.0f, 2.0f, "SED_TRAN_FORMULATION LUND_VANT\nCONSTANT_GRAIN_SIZE 0.2 mm\n");
  EXP_DEF& e = g_exp;
  WAVE_DEF& w = g_wave;
  const int nD = g_geo.ncellsD;
  level(0.0f);
  e.qx.fill(0.8f);
  e.qy.fill(0.0f);
  e.wavesexp = true;
  w.Whgt.resize(nD, 5.0f);
  w.Wper.resize(nD, 8.0f);
  w.wavediss.resize(nD, -20.0f);
  const float dir = 350.0f * 3.14159265f / 180.0f;
  w.waveangle.resize(nD, dir);
  const int wet = 6, dry = 7;
  g_flow.iwet(dry) = 0;
  ST_LUNDVANT();
  EXPECT_EQ(e.qsx(dry), 0.0f);
  EXPECT_EQ(e.qsy(dry), 0.0f);
  const double u = e.ucsed(wet), v = e.vcsed(wet), U = std::hypot(u, v);
  const double phi = std::fabs(static_cast<double>(dir) - std::atan2(v, u));
  EXPECT_NEAR(phi, 6.1, 0.01);
  LUNDVANT_OUT cut, tall;
  const double rhow = g_flow.rhow, d50 = g_sed.d50(wet);
  LUNDVANT_(0.7 * 2.0, 8.0, 20.0, U, 2.0, d50, phi, 1e-6, rhow, 2650.0, 1, cut);
  LUNDVANT_(5.0, 8.0, 20.0, U, 2.0, d50, phi, 1e-6, rhow, 2650.0, 1, tall);
  ASSERT_NE(cut.qb + cut.qs, tall.qb + tall.qs);
  EXPECT_NEAR(e.qsx(wet), cut.qb + cut.qs, 1e-6 * (cut.qb + cut.qs));
  EXPECT_EQ(e.qsy(wet), 0.0f);
  // Each scale factor acts on its own load.
  g_sed.scalesus = 0.0f;
  ST_LUNDVANT();
  EXPECT_NEAR(e.qsx(wet), cut.qb, 1e-6 * cut.qb);
  // Mean x discharges of exactly -1e-10 m2/s cancel the offset: no speed, no rate.
  e.qx.fill(-1.0e-10f);
  ST_LUNDVANT();
  EXPECT_EQ(e.ucsed(wet), 0.0f);
  EXPECT_EQ(e.qsx(wet), 0.0f);
  EXPECT_EQ(e.qsy(wet), 0.0f);
}

// Bed change and morphology on a uniform grid (10 m cells) with a flux string on the west column
// and a level string on the east column.
TEST_F(ExpLegacy, BedChangeAndMorphology) {
  start(6, 4, 10.0f, 2.0f, kWatanabe, "10");
  EXP_DEF& e = g_exp;
  GEO_DEF& g = g_geo;
  const int n = g.ncells;
  level(0.0f);
  e.sedclock = 10.0f;
  e.slopecoefd = 0.0;

  // A uniform rate on the flat bed: no interior cell changes; the closed north and south edges
  // keep what would leave across them; the level-string cells pass theirs out of the model.
  e.qsx.fill(1.0e-3f);
  e.qsy.fill(1.0e-3f);
  e.dzbexp.fill(0.0f);
  for (FLUXDIR_TYPE& d : e.fluxdir)
    for (int c : d.cells) e.qxold(c) = 0.0f;  // no inflow to clear
  ST_BED_CHANGES_3();
  for (int r = 2; r <= 3; ++r)
    for (int c = 2; c <= 5; ++c) EXPECT_EQ(e.dzbexp(id(c, r)), 0.0f) << c << " " << r;
  EXPECT_EQ(e.dzbexp(id(3, 4)), 1.0e-3f * 10.0f / 10.0f);    // the north row receives, keeps
  EXPECT_EQ(e.dzbexp(id(3, 1)), -1.0e-3f * 10.0f / 10.0f);   // the south row only gives
  EXPECT_EQ(e.dzbexp(id(6, 2)), -1.0e-3f * 10.0f / 10.0f + 0.0f + 1.0e-3f * 10.0f / 10.0f -
                                    1.0e-3f * 10.0f / 10.0f);  // x leaves the model, y passes

  // Bed-slope correction: a rise of 2 m per metre towards the downstream cell with coefficient
  // 0.5 stops the rate exactly; a fall raises it.
  e.slopecoefd = 0.5;
  const int a = id(3, 2), b = id(4, 2);
  g.zb(b) = g.zb(a) + 20.0f;
  e.qsx.fill(1.0e-3f);
  e.qsy.fill(0.0f);
  ST_BED_CHANGES_3();
  EXPECT_EQ(e.qsx(a), 0.0f);
  EXPECT_GT(e.qsx(b), 1.0e-3f);  // downstream of b the bed falls by 20 m
  g.zb(b) = g.zb(a);
  e.slopecoefd = 0.0;

  // Inflow through the west flux string clears what its cells hold; outflow keeps it.
  for (float q : {0.5f, -0.5f}) {
    e.dzbexp.fill(0.05f);
    e.qsx.fill(0.0f);
    for (FLUXDIR_TYPE& d : e.fluxdir)
      for (int c : d.cells) e.qxold(c) = q;
    ST_BED_CHANGES_3();
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(e.dzbexp(id(1, r)), q > 0.0f ? 0.0f : 0.05f) << r;
    EXPECT_EQ(e.dzbexp(id(2, 2)), 0.05f);
  }

  // Morphology: factor 1, porosity 0.4, 0.06 m accumulated raise the bed by 0.1 m; a mound cell
  // of porosity 0.2 takes five times that; a bed raised through the surface keeps a film of
  // 0.1 hdry; dummy cells follow their cells; the accumulator is cleared.
  g_sed.morfac = 1.0f;
  e.porfac = 1.0f / (1.0f - 0.4f);
  const Array1<float> zb0 = g.zb;
  e.dzbexp.fill(0.0f);
  const int plain = id(2, 2), mound = id(3, 3), high = id(4, 3);
  e.dzbexp(plain) = 0.06f;
  e.dzbexp(mound) = 0.06f;
  e.dzbexp(high) = 1.5f;  // 2.5 m: above the level 0
  e.structxon = e.rmxon = true;
  e.nrm = 1;
  e.rmcell.resize(1, mound);
  e.rmpor.resize(1, 0.2f);
  ST_MORPHOLOGY();
  EXPECT_NEAR(g.zb(plain) - zb0(plain), 0.1f, 1e-6f);
  EXPECT_NEAR(g.zb(mound) - zb0(mound), 0.5f, 1e-6f);
  EXPECT_EQ(e.etanew(high), g.zb(high) + 0.1f * e.hdryexp);
  EXPECT_EQ(e.etanew(plain), 0.0f);
  for (int i = 1; i <= n; ++i) EXPECT_EQ(e.dzbexp(i), 0.0f);
  for (int k = 1; k <= g.ncellsD - n; ++k) EXPECT_EQ(g.zb(n + k), g.zb(e.ghostcell(k)));

  // Rates into dry neighbours are zeroed, rates away from them kept.
  e.qsx.fill(0.0f);
  e.qsy.fill(0.0f);
  const int c = id(3, 2);
  g_flow.iwet(g.cell2cell(2, c)) = 0;  // east neighbour dry
  e.qsx(c) = 1.0f;
  e.qsy(c) = -1.0f;
  e.qsx(id(2, 3)) = -1.0f;  // pointing west, away from the dry cell
  ST_WET_DRY_CHECK();
  EXPECT_EQ(e.qsx(c), 0.0f);
  EXPECT_EQ(e.qsy(c), -1.0f);
  EXPECT_EQ(e.qsx(id(2, 3)), -1.0f);
}

// The rate avalanching: a slope equal to the repose slope adds nothing, half a unit steeper adds
// the rate cap; two dry cells never exchange; the cell and its neighbour share one addition.
TEST_F(ExpLegacy, AvalanchingOfTheRates) {
  start(5, 3, 10.0f, 2.0f, kWatanabe);
  EXP_DEF& e = g_exp;
  GEO_DEF& g = g_geo;
  level(0.0f);
  e.reposeslope = 0.5f;
  e.avalrateexp = 0.01f;
  const int a = id(2, 2), b = id(3, 2);
  struct Case { float drop; int weta, wetb; float to_a, to_b; } cases[] = {
      {5.0f, 1, 1, 0.0f, 0.0f},       // slope 0.5
      {10.0f, 1, 1, 0.01f, 0.0f},     // slope 1.0 = s + 0.5: capped at 0.01
      {5.04f, 1, 0, 0.004f, 0.0f},    // slope 0.504: one wet cell suffices
      {10.0f, 0, 0, 0.0f, 0.0f},      // two dry cells
      {-10.0f, 1, 1, 0.0f, -0.01f},   // rising towards b: b's rate takes the negative addition
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drop);
    // A step between columns 2 and 3: the one steep face is that between a and b.
    for (int i = 1; i <= g.ncellsD; ++i) g.zb(i) = g.x(i) > 20.0 ? -2.0f - c.drop : -2.0f;
    g_flow.iwet(a) = c.weta;
    g_flow.iwet(b) = c.wetb;
    e.qsx.fill(0.0f);
    e.qsy.fill(0.0f);
    ST_AVALANCHE();
    EXPECT_NEAR(e.qsx(a), c.to_a, 1e-6f);
    EXPECT_NEAR(e.qsx(b), c.to_b, 1e-6f);
    g_flow.iwet(a) = g_flow.iwet(b) = 1;
  }
}

// Hard bottom: the sediment model's hard-bottom list switches the limits on; a hard bottom at the
// bed stops the transport out of its cell, one deep below lets it go.
TEST_F(ExpLegacy, HardBottomAtTheBedStopsTheTransport) {
  start(4, 3, 10.0f, 2.0f, kWatanabe);
  EXP_DEF& e = g_exp;
  SED_DEF& s = g_sed;
  EXPECT_FALSE(e.hbexp);
  const int c = id(2, 2);
  s.hardbottom = true;
  s.nhardbottom = 1;
  s.idhardbottom.resize(1, c);
  s.hardzbcell.resize(1, g_geo.zb(c));
  EXP_LEGACY_START();
  ASSERT_TRUE(e.hbexp);
  e.sedclock = 1.0f;
  for (float below : {0.0f, 1.0f}) {
    s.hardzbcell(1) = g_geo.zb(c) - below;
    e.dzbexp.fill(0.0f);
    e.qsx.fill(1.0e-4f);
    e.qsy.fill(-1.0e-4f);
    ST_HARDBOTTOM();
    EXPECT_EQ(e.qsx(c), below > 0.0f ? 1.0e-4f : 0.0f) << below;
    EXPECT_EQ(e.qsy(c), below > 0.0f ? -1.0e-4f : 0.0f) << below;
    EXPECT_EQ(e.qsx(id(3, 2)), 1.0e-4f);
  }
}

// Without the sediment model the legacy start-up reads the hard-bottom dataset itself and
// switches the limits on; a cell whose hard bottom is its bed never goes below it.
TEST_F(ExpLegacy, HardBottomListWithoutTheSedimentModel) {
  std::string hb = "24 1\n";
  for (int i = 1; i <= 24; ++i) hb += i == 12 ? "1.0\n" : "-999\n";
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard bottom" : "none");
    if (hard) dir.write("hb.txt", hb);
    start(8, 3, 5.0f, 1.0f,
          "CALC_SEDIMENT_TRANSPORT OFF\nRAMP_DURATION 0.001 hrs\nSED_TRAN_FORMULATION LUND_VANT\n"
          "CONSTANT_GRAIN_SIZE 0.2 mm\nMORPH_ACCEL_FACTOR 20\n" +
              std::string(hard ? "HARDBOTTOM_DATASET \"hb.txt\"\n" : ""),
          "15");
    ASSERT_EQ(g_exp.hbexp, hard);
    if (hard) {
      ASSERT_EQ(g_sed.nhardbottom, 1);
      EXPECT_EQ(g_sed.idhardbottom(1), 12);
    }
    const float zb0 = g_geo.zb(12);
    float lowest = zb0;
    for (int s = 0; s < 300; ++s) {
      steps(1);
      lowest = std::min(lowest, g_geo.zb(12));
    }
    if (hard) {
      EXPECT_GE(lowest, zb0);
    } else {
      EXPECT_LT(lowest, zb0 - 1.0e-4f);
    }
    TearDown();
    SetUp();
  }
}

// With CALC_SEDIMENT_TRANSPORT off the legacy family still moves the bed; "EXNER" is "LUND_VANT".
TEST_F(ExpLegacy, LegacyFamilyMovesTheBedWithoutTheSedimentModel) {
  std::vector<std::vector<float>> beds;
  for (const std::string form : {"LUND_VANT", "EXNER"}) {
    start(8, 3, 5.0f, 1.0f,
          "CALC_SEDIMENT_TRANSPORT OFF\nSLOPE_COEFFICIENT 0\nRAMP_DURATION 0.001 hrs\nSED_TRAN_FORMULATION " + form +
              "\nCONSTANT_GRAIN_SIZE 0.2 mm\nMORPH_ACCEL_FACTOR 20\n",
          "15");
    ASSERT_FALSE(g_sed.sedtrans);
    const Array1<float> zb0 = g_geo.zb;
    steps(300);
    std::vector<float> zb(g_geo.zb.begin(), g_geo.zb.end());
    double moved = 0.0;
    for (int i = 1; i <= g_geo.ncells; ++i) moved = std::max(moved, double(std::fabs(g_geo.zb(i) - zb0(i))));
    EXPECT_GT(moved, 1.0e-5) << form;
    EXPECT_GT(g_sed.qtx(id(4, 2)), 0.0f);
    EXPECT_EQ(g_sed.qtx(id(4, 2)), g_exp.qsx(id(4, 2)) * g_sed.rhosed);
    beds.push_back(zb);
    TearDown();
    SetUp();
  }
  EXPECT_EQ(beds[0], beds[1]);
}

namespace {

// Channel of 160 x 3 cells of 2.5 m in uniform flow (2 m deep, 1 m/s, friction 0.0025 on the
// slope that balances it) with a Gaussian hump of 0.04 m at x = 120 m.
struct HumpChannel {
  int nx = 160;
  float dx = 2.5f, h0 = 2.0f, slope = 1.274e-4f, hump = 0.04f, xh = 120.0f, sigma = 25.0f;
  std::string every = "0.25";  // output interval, hours
  float hump_at(float x) const { return hump * std::exp(-0.5f * (x - xh) * (x - xh) / (sigma * sigma)); }
  tqrtest::RunResult run(const tqrtest::TempDir& dir, const std::string& hours, const std::string& extra) const {
    std::vector<float> d;
    const float L = nx * dx;
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < nx; ++i) {
        const float x = (i + 0.5f) * dx;
        d.push_back(h0 - slope * (L - x) - hump_at(x));
      }
    dir.write("chan_grid.cart", tqrtest::cart_grid_text(std::vector<float>(nx, dx), std::vector<float>(3, dx), d));
    std::string w, e;
    for (int j = 0; j < 3; ++j) {
      w += std::to_string(j * nx + 1) + " ";
      e += std::to_string(j * nx + nx) + " ";
    }
    dir.write("chan.bid", "2\n3\n" + w + "\n3\n" + e + "\n");
    dir.write("chan.tqcards",
              "GRID_FILE \"chan_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSOLUTION_SCHEME EXP\n"
              "HYDRO_TIMESTEP 0.25 sec\nSIMULATION_DURATION " + hours + " hrs\nRAMP_DURATION 0.1 hrs\n"
              "BOTTOM_ROUGHNESS_METHOD COEFFICIENT\nBOTTOM_FRICTION_COEF_CONSTANT 0.0025\n"
              "USE_WALL_FRICTION OFF\nTIME_LIST_1 1 0 " + hours + " " + every + "\nMORPH_OUT_TIMES_LIST 1\n"
              "SED_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nWSE_OUT_TIMES_LIST 1\n"
              "CALC_SEDIMENT_TRANSPORT ON\n" + extra +
              "BOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\" 1\n  FLUX_BEGIN\n    FLUX_VALUE 15 m^3/s\n"
              "  FLUX_END\nBOUNDARY_END\nBOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\" 2\n  WSE_BEGIN\n"
              "    WSE_CONSTANT 0.0\n  WSE_END\nBOUNDARY_END\nEND_PARAMETERS\n");
    return tqrtest::run_tqr2d(dir.str(), {"chan.tqcards", "--non-interactive"});
  }
};

// Watanabe with a coarse grain (f = 0.02, so cf = f / 8 = 0.0025 as the flow's) and a sediment
// barely heavier than water (critical stress practically 0): q = 0.5 cf U^3 / g = 1.274e-4 m2/s.
const std::string kHumpSediment =
    "SED_TRAN_FORMULATION WATANABE\nA_COEFFICIENT_WATANABE 0.5\nCONSTANT_GRAIN_SIZE 3.2964 mm\n"
    "SEDIMENT_DENSITY 1026\nMORPH_ACCEL_FACTOR 20\nSLOPE_COEFFICIENT 0\n";

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

}  // namespace

// The hump migrates downstream at the bed-wave speed c = morfac (-dq/dh) / ((1 - poros)(1 - Fr^2)),
// q(h) the Watanabe rate at the run's upstream discharge per width. With the formula's friction
// 0.24 / log10(12 h / ks)^2, -dq/dh = (3 + 2 / ln(12 h / ks)) q / h: 8 % above the 3 q / h of a
// constant friction factor. The hump's mass centre is followed from 0.25 h (after the start-up
// ramp) to 1.25 h; its volume changes by less than 1 %.
TEST(ExpLegacyRun, HumpMigratesAtTheBedWaveSpeed) {
  tqrtest::TempDir dir;
  const HumpChannel c;
  const auto r = c.run(dir, "1.25", kHumpSediment);
  ASSERT_EQ(r.status, 0) << tail(r.out);
  const fs::path sol = dir.path() / "chan_sol.h5";
  const std::vector<float> depth = h5_values(sol, "Depth"), wse = h5_values(sol, "Water_Elevation"),
                           speed = h5_values(sol, "Current_Magnitude"),
                           change = h5_values(sol, "Morphology_Change"),
                           qt = h5_values(sol, "Total_Sediment_Transport");
  const size_t n = 3u * c.nx;
  ASSERT_EQ(depth.size(), 6 * n);
  ASSERT_EQ(change.size(), 6 * n);
  ASSERT_EQ(qt.size(), 12 * n);
  const size_t up = 5 * n + c.nx + 20;  // middle row, 50 m from the inflow, at 1.25 h
  const double h = wse[up] + depth[up], U = speed[up], g = 9.81;
  EXPECT_NEAR(U * h, 2.0, 0.01);
  // The rate written is rho_s q, along +x.
  const double ks = 2.5 * 3.2964e-3;
  auto rate = [&](double hh) {
    const double u = U * h / hh, f = 0.24 / std::pow(std::log10(12.0 * hh / ks), 2.0);
    return 0.5 * u * (u * u * f * 1025.0 / 8.0) / (1025.0 * g);
  };
  EXPECT_NEAR(qt[2 * up] / 1026.0, rate(h), 0.01 * rate(h));
  EXPECT_NEAR(rate(2.0) * std::pow(1.0 / (U * h / 2.0), 3.0), 1.274e-4, 1.0e-6);
  const double dqdh = (rate(h - 1e-4) - rate(h + 1e-4)) / 2e-4;
  const double speed_c = 20.0 * dqdh / ((1.0 - 0.4) * (1.0 - U * U / (g * h)));

  // The hump above the bed around it (the start-up ramp lowers the bed uniformly by millimetres).
  auto centre = [&](int k, double& volume) {
    std::vector<double> p(c.nx);
    for (int i = 0; i < c.nx; ++i) p[i] = c.hump_at((i + 0.5f) * c.dx) + change[k * n + c.nx + i];
    const double bg = p[static_cast<size_t>(250.0 / c.dx)];
    double m = 0.0, mx = 0.0;
    for (int i = static_cast<int>(60.0 / c.dx); i < static_cast<int>(280.0 / c.dx); ++i) {
      m += p[i] - bg;
      mx += (p[i] - bg) * (i + 0.5) * c.dx;
    }
    volume = m * c.dx;
    return mx / m;
  };
  double v1 = 0.0, v5 = 0.0;
  const double moved = centre(5, v5) - centre(1, v1);
  EXPECT_NEAR(moved / (speed_c * 3600.0), 1.0, 0.05) << "moved " << moved << " m, c " << speed_c;
  EXPECT_NEAR(v5 / v1, 1.0, 0.01);
}

// The same results on one thread and on four, with avalanching on (it adds across faces) about a
// spike steeper than the repose angle; without avalanching the bed differs.
TEST(ExpLegacyRun, ThreadCountDoesNotChangeTheBed) {
  std::vector<std::vector<float>> beds;
  for (const std::string run : {"ON\nNUM_THREADS 1", "ON\nNUM_THREADS 4", "OFF\nNUM_THREADS 4"}) {
    tqrtest::TempDir dir;
    HumpChannel c;
    c.hump = 1.8f;  // one cell 1.8 m high: slopes of 0.69 to its neighbours
    c.sigma = 1.0f;
    c.xh = 118.75f;
    c.every = "0.05";
    const auto r = c.run(dir, "0.05", kHumpSediment + "AVALANCHE_RATE 0.001\nUSE_AVALANCHING " + run + "\n");
    ASSERT_EQ(r.status, 0) << tail(r.out);
    beds.push_back(h5_values(dir.path() / "chan_sol.h5", "Depth"));
    ASSERT_EQ(beds.back().size(), 2u * 3u * c.nx);  // the start and the end
  }
  EXPECT_EQ(beds[0], beds[1]);
  EXPECT_NE(beds[1], beds[2]);
}

// Start-up: Watanabe without its coefficient stops naming the card; THETA_CRITICAL is warned about
// once as having no effect.
TEST(ExpLegacyRun, StartUpChecksTheWatanabeCards) {
  struct Case {
    std::string cards;
    int status;
    std::string text;
  } cases[] = {
      {"SED_TRAN_FORMULATION WATANABE\nCONSTANT_GRAIN_SIZE 0.2 mm\n", 1, "A_COEFFICIENT_WATANABE"},
      {kWatanabe + "THETA_CRITICAL 0.05\n", 0, "THETA_CRITICAL has no effect"},
  };
  for (const Case& k : cases) {
    tqrtest::TempDir dir;
    dir.write("b_grid.cart", tqrtest::cart_grid_text(4, 3, 10.0f, 2.0f));
    dir.write("b.tqcards", "GRID_FILE \"b_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSOLUTION_SCHEME EXP\n"
                           "HYDRO_TIMESTEP 10 sec\nSIMULATION_DURATION 0.01 hrs\n" + k.cards + "END_PARAMETERS\n");
    const auto r = tqrtest::run_tqr2d(dir.str(), {"b.tqcards", "--non-interactive"});
    EXPECT_EQ(r.status, k.status) << tail(r.out);
    EXPECT_EQ(tqrtest::count_of(r.out, k.text), k.status == 0 ? 1u : tqrtest::count_of(r.out, k.text)) << tail(r.out);
    EXPECT_NE(r.out.find(k.text), std::string::npos) << tail(r.out);
  }
}
