// Cohesive sediment of the legacy explicit family: routing of the cohesive cards, the cohesive
// records and critical stresses at start-up, the inflow file, the stress, erosion, deposition and
// diffusion of a cell, and the concentration update with its boundaries.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "explicit/explicit_legacy_rates.h"
#include "explicit/suspended_fixture.h"
#include "sediment/sediment.h"

using namespace tqr;

namespace {

const std::string kCohesive =
    "SED_TRAN_FORMULATION COHES\nCOHESIVE_E 0.002\nCOHESIVE_TCRIT_EROSION 0.5\n"
    "COHESIVE_TCRIT_DEPOSITION 0.1\nCOHESIVE_WS_MAX 0.001\nCOHESIVE_CONC_MAX 5e-5\n"
    "COHESIVE_CONC_PEAK 1e-4\nCOHESIVE_WSE_BC 3e-5\n";

using CohesiveCase = tqrtest::SuspendedCase;

TEST_F(CohesiveCase, OnlyTheGranularFormulationsNeedAGrainSize) {
  start_uniform(2, 2, 10.0f, 2.0f, kCohesive);
  ASSERT_TRUE(g_exp.cohesive);
  // No grain size anywhere, as in a run whose friction does not supply one.
  SED_DEF& s = g_sed;
  s.d50.clear();
  s.diam.clear();
  s.sedclass.clear();
  s.diamconst = 0.0f;
  EXPECT_NO_THROW(tqrtest::capture_stdout([] { EXP_LEGACY_START(); }));
  EXPECT_EQ(s.d50.size(), g_geo.ncellsD);
  s.d50.clear();
  g_exp.cohesive = false;
  g_exp.legadeq = true;
  EXPECT_THROW(tqrtest::capture_stdout([] { EXP_LEGACY_START(); }), StopRequest);
}

TEST_F(CohesiveCase, CohesiveCardsRouteTheRunToTheLegacyFamilyWithTheCohesiveSwitch) {
  struct Case {
    std::string cards;
    bool cohesive;
  };
  const Case cases[] = {
      {"SED_TRAN_FORMULATION COHES\n", true},
      {"COHESIVE_E 0.002\n", true},
      {"SED_TRAN_FORMULATION A-D\nCONSTANT_GRAIN_SIZE 0.2 mm\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    const std::string out = start_uniform(2, 2, 10.0f, 2.0f, c.cards);
    const EXP_DEF& e = g_exp;
    EXPECT_EQ(e.cohesive, c.cohesive);
    EXPECT_EQ(e.cohcell.size(), c.cohesive ? g_geo.ncellsD : 0);
    if (!c.cohesive) continue;
    EXPECT_TRUE(e.sedlegacy);
    EXPECT_FALSE(e.legwatanabe || e.leglundvant || e.legadeq);
    EXPECT_EQ(e.isedform, 5);
    EXPECT_NE(out.find("isedform = 5"), std::string::npos) << out;
    // Constants of the stress formulas, the bed-change arrays and the concentration output.
    EXPECT_EQ(e.rhoweighth, g_flow.rhow / 8.0);
    EXPECT_EQ(e.rhowhalf, g_flow.rhow / 2.0);
    EXPECT_NEAR(e.twopid, 2.0 * M_PI, 1e-6);
    EXPECT_EQ(e.dzbexp.size(), g_geo.ncellsD);
    EXPECT_EQ(e.qsx.size(), g_geo.ncellsD);
    EXPECT_EQ(g_sed.Ct.size(), g_geo.ncellsD);
    EXPECT_EQ(e.susfluxx.size(), g_geo.ncellsD);
    EXPECT_TRUE(g_out.concout[1]);
    EXPECT_FALSE(g_out.concout[3]);
  }
}

TEST_F(CohesiveCase, CriticalStressesComeFromTheDepthTableWithItsEndsHeld) {
  // Beds 0.5, 1.5, 3 and 6 m below the datum; table rows at 5, 2 and 1 m (depths decreasing).
  const std::string out = start(4, 1, 10.0f, {0.5f, 1.5f, 3.0f, 6.0f},
                                kCohesive + "COHES_TCRIT_VARIABLE 3\n5 0.5 0.05\n2 0.2 0.02\n1 0.1 0.01\n");
  const EXP_DEF& e = g_exp;
  const float want_e[] = {0.1f, 0.15f, 0.3f, 0.5f}, want_d[] = {0.01f, 0.015f, 0.03f, 0.05f};
  for (int c = 1; c <= 4; ++c) {
    SCOPED_TRACE("column " + std::to_string(c));
    EXPECT_NEAR(e.cohcell(id(c, 1)).tauce, want_e[c - 1], 1e-6f);
    EXPECT_NEAR(e.cohcell(id(c, 1)).taucd, want_d[c - 1], 1e-7f);
    EXPECT_EQ(e.cohcell(id(c, 1)).conc, 0.0f);
    EXPECT_DOUBLE_EQ(e.cohcell(id(c, 1)).vol, (g_flow.eta(id(c, 1)) - g_geo.zb(id(c, 1))) * 100.0f);
  }
  // The two lines: largest and smallest erosion stress, then deposition stress.
  const std::vector<std::string> lines = tqrtest::split_lines(out);
  const int k = tqrtest::line_with_numbers(lines, {0.5, 0.1});
  ASSERT_GE(k, 0) << out;
  ASSERT_LT(k + 1, static_cast<int>(lines.size()));
  EXPECT_EQ(tqrtest::numbers(lines[static_cast<size_t>(k + 1)]).size(), 2u) << lines[static_cast<size_t>(k + 1)];
  EXPECT_EQ(tqrtest::line_with_numbers({lines[static_cast<size_t>(k + 1)]}, {0.05, 0.01}), 0) << out;

  // Without the table the card values hold everywhere.
  const std::string uniform = start_uniform(3, 1, 10.0f, 2.0f, kCohesive);
  for (int i = 1; i <= g_geo.ncellsD; ++i) {
    EXPECT_EQ(g_exp.cohcell(i).tauce, 0.5f);
    EXPECT_EQ(g_exp.cohcell(i).taucd, 0.1f);
  }
  EXPECT_GE(tqrtest::line_with_numbers(tqrtest::split_lines(uniform), {0.5, 0.5}), 0) << uniform;
  EXPECT_GE(tqrtest::line_with_numbers(tqrtest::split_lines(uniform), {0.1, 0.1}), 0) << uniform;

  // A table whose depths do not decrease stops the run naming the card and the row.
  EXPECT_THROW(start_uniform(3, 1, 10.0f, 2.0f, kCohesive + "COHES_TCRIT_VARIABLE 2\n1 0.1 0.01\n2 0.2 0.02\n"),
               StopRequest);
  EXPECT_NE(last_out.find("The depths of COHES_TCRIT_VARIABLE must decrease"), std::string::npos) << last_out;
  EXPECT_NE(last_out.find("Row 2: 2."), std::string::npos) << last_out;
}

// A 3 x 3 basin with a flux string on the west column and one on the north row.
struct InflowCase : tqrtest::SuspendedCase {
  std::string start_inflow(const std::string& file_text, const std::string& extra = kCohesive) {
    if (!file_text.empty()) dir.write("inflow.txt", file_text);
    return start_uniform(3, 3, 10.0f, 2.0f,
                         extra + "COHES_FLOW_BC_INPUT inflow.txt\n" + tqrtest::flux_string_block(1, "2") +
                             tqrtest::flux_string_block(2, "2"),
                         {{1, 4, 7}, {7, 8, 9}});
  }
};

TEST_F(InflowCase, InflowFileSkipsItsHeaderAndHoldsTwoRecordsAsVolumeFractions) {
  // The second record runs over two lines, with commas.
  start_inflow("time  west  north\n0.0 100 200\n1.0, 300,\n 400\n2.0 500 600\n");
  const EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  ASSERT_TRUE(e.cohbcin);
  EXPECT_EQ(e.cohbctime(1), 0.0f);
  EXPECT_EQ(e.cohbctime(2), 1.0f);
  EXPECT_FLOAT_EQ(e.cohbcconc(1, 1), 100.0f / 2.65e6f);
  EXPECT_FLOAT_EQ(e.cohbcconc(1, 2), 200.0f / 2.65e6f);
  EXPECT_FLOAT_EQ(e.cohbcconc(2, 1), 300.0f / 2.65e6f);
  EXPECT_FLOAT_EQ(e.cohbcconc(2, 2), 400.0f / 2.65e6f);
  // Inflow cells: the dummy cells across each string's open side.
  ASSERT_EQ(e.maxqcells, 3);
  const int west[] = {id(1, 1), id(1, 2), id(1, 3)}, north[] = {id(1, 3), id(2, 3), id(3, 3)};
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(e.cohbccell(1, j), g.cell2cell(4, west[j - 1]));
    EXPECT_EQ(e.cohbccell(2, j), g.cell2cell(1, north[j - 1]));
    EXPECT_GT(e.cohbccell(1, j), g.ncells);
    EXPECT_GT(e.cohbccell(2, j), g.ncells);
  }
}

TEST_F(InflowCase, OnTheTelescopingGridTheInflowCellsAreThoseOutsideTheStringCells) {
  dir.write("inflow.txt", "header\n0 100 200\n1 300 400\n");
  start_tel(kCohesive + "COHES_FLOW_BC_INPUT inflow.txt\n" + tqrtest::flux_string_block(1, "0.2") +
                tqrtest::flux_string_block(2, "0.2"),
            {{1, 4, 7}, {7, 8, 9}});
  const EXP_DEF& e = g_exp;
  ASSERT_TRUE(e.cohbcin);
  ASSERT_EQ(e.maxqcells, 3);
  const int west[] = {1, 4, 7}, north[] = {7, 8, 9};
  for (int j = 1; j <= 3; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(e.cohbccell(1, j), e.cellnbr(7, g_geo.full2cell(west[j - 1])));
    EXPECT_EQ(e.cohbccell(2, j), e.cellnbr(1, g_geo.full2cell(north[j - 1])));
    EXPECT_GT(e.cohbccell(1, j), g_geo.ncells);
    EXPECT_GT(e.cohbccell(2, j), g_geo.ncells);
  }
  EXPECT_FLOAT_EQ(e.cohbcconc(2, 2), 400.0f / 2.65e6f);
}

TEST_F(CohesiveCase, StressLinesOfAGridWithoutCellsReadZeroAndTheSearchStart) {
  start_uniform(2, 1, 10.0f, 2.0f, kCohesive);
  g_geo.ncells = g_geo.ncellsD = 0;
  const std::string out = tqrtest::capture_stdout([] { INITIALIZE_TRANSPORT(); });
  const std::vector<std::string> lines = tqrtest::split_lines(out);
  ASSERT_EQ(lines.size(), 2u) << out;
  EXPECT_EQ(tqrtest::numbers(lines[0]), (std::vector<double>{0.0, 9999.0})) << out;
  EXPECT_EQ(tqrtest::numbers(lines[1]), (std::vector<double>{0.0, 9999.0})) << out;
  EXPECT_EQ(g_exp.cohcell.size(), 0);
}

TEST_F(InflowCase, AMissingShortOrUnreadableInflowFileStopsNamingTheFile) {
  struct Case {
    std::string text;  // empty: no file
    std::string message, detail;
  };
  const Case cases[] = {
      {"", "Unable to open cohesive inflow file:", "COHES_FLOW_BC_INPUT"},
      {"header only\n", "Cohesive inflow file ends before its first two records:", "per flux string (2)"},
      {"header\n0 100 200\n1 300\n", "Problem reading cohesive inflow file:", "the record ends before"},
      {"header\n0 100 200\n1 300 abc\n", "Problem reading cohesive inflow file:", "Line 3"},
      {"header\n0 100 200\n0 300 400\n", "Times of cohesive inflow file do not increase:", "Line 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::filesystem::remove(dir.path() / "inflow.txt");
    EXPECT_THROW(start_inflow(c.text), StopRequest);
    const std::string& out = last_out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_NE(out.find("inflow.txt"), std::string::npos) << out;
    EXPECT_NE(out.find(c.detail), std::string::npos) << out;
  }
}

TEST_F(InflowCase, InflowFileIsNotReadWithoutFluxStringsOrWithoutTheCohesiveFormulation) {
  // No flux strings: no file needed.
  start_uniform(3, 3, 10.0f, 2.0f, kCohesive + "COHES_FLOW_BC_INPUT missing.txt\n");
  EXPECT_FALSE(g_exp.cohbcin);
  // Flux strings but no cohesive formulation: a warning, nothing read, nothing to accumulate.
  const std::string out = start_inflow("", "SED_TRAN_FORMULATION A-D\nCONSTANT_GRAIN_SIZE 0.2 mm\n");
  EXPECT_FALSE(g_exp.cohbcin);
  EXPECT_NE(out.find("COHES_FLOW_BC_INPUT has no effect"), std::string::npos) << out;
  EXPECT_EQ(g_exp.cohcell.size(), 0);
}

TEST_F(CohesiveCase, SettlingVelocityIsATriangleAroundThePeakConcentration) {
  start_uniform(3, 3, 10.0f, 2.0f, kCohesive);
  EXP_DEF& e = g_exp;
  // Still water: no stress, every cell below the deposition threshold.
  struct Case {
    float conc, ws;
  };
  const Case cases[] = {{1.0e-4f, 1.0e-3f},  {1.25e-4f, 0.5e-3f}, {0.75e-4f, 0.5e-3f},
                        {1.5e-4f, 0.0f},     {2.0e-4f, 0.0f},     {0.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.conc);
    for (int i = 1; i <= g_geo.ncells; ++i) e.cohcell(i).conc = c.conc;
    ST_COHESIVE();
    const COHCELL_TYPE& r = e.cohcell(id(2, 2));
    EXPECT_EQ(r.taubcoh, 0.0f);
    EXPECT_EQ(r.pickup, 0.0f);
    EXPECT_NEAR(r.deposit, c.ws * c.conc, 1e-6f * c.ws * c.conc + 1e-15f);
    EXPECT_EQ(r.seddiff, 0.0f);
  }
}

// Current stress of depth h and speed u: rhow/8 f u^2 with f of a 0.1 mm roughness.
double current_stress(double h, double u) {
  const double lg = std::log10(12.0 * h / 1.0e-4);
  return g_flow.rhow / 8.0 * 0.24 / (lg * lg) * u * u;
}

TEST_F(CohesiveCase, StressDecidesBetweenErosionDepositionAndNeither) {
  start_uniform(3, 3, 10.0f, 2.0f, kCohesive);
  EXP_DEF& e = g_exp;
  const int c = id(2, 2);
  // A uniform current of 0.5 m/s in x (1 m2/s over 2 m): stress 0.266 N/m2.
  for (int i = 1; i <= g_geo.ncellsD; ++i) e.qx(i) = 1.0f;
  const double tau = current_stress(2.0, 0.5);
  ASSERT_NEAR(tau, 0.266, 1e-3);
  struct Case {
    float taucd, tauce;
    double pickup;
    bool deposits;
  };
  const Case cases[] = {
      {0.1f, 0.5f, 0.0, false},                       // between the thresholds: neither
      {0.1f, 0.2f, 0.002 * (tau - 0.2), false},       // above erosion
      {0.3f, 0.2f, 0.0, true},                        // at or below deposition wins
      {0.1f, static_cast<float>(tau) * 1.0001f, 0.0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.taucd << " " << k.tauce);
    e.cohcell(c).conc = 1.0e-4f;
    e.cohcell(c).taucd = k.taucd;
    e.cohcell(c).tauce = k.tauce;
    ST_COHESIVE();
    const COHCELL_TYPE& r = e.cohcell(c);
    EXPECT_NEAR(r.taubcoh, tau, 1e-6 * tau);
    EXPECT_NEAR(r.pickup, k.pickup, 1e-5 * k.pickup + 1e-12);
    EXPECT_EQ(r.deposit > 0.0f, k.deposits);
    if (k.deposits) {
      EXPECT_NEAR(r.deposit, 1.0e-7, 1e-12);
    }
    // Diffusion from the squared current speed.
    const double f = 0.24 / std::pow(std::log10(12.0 * 2.0 / 1.0e-4), 2.0);
    EXPECT_NEAR(r.seddiff, 5.93 * 2.0 * std::sqrt(f / 8.0) * 0.25, 1e-6);
  }
}

TEST_F(CohesiveCase, WavesHigherThanTheDepthGiveTheCurrentTermANegativeWeight) {
  start_uniform(3, 3, 10.0f, 2.0f, kCohesive + "COHESIVE_DIFF_FAC 2\n");
  EXP_DEF& e = g_exp;
  WAVE_DEF& w = g_wave;
  const int nD = g_geo.ncellsD, c = id(2, 2);
  e.wavesexp = true;
  w.Whgt.resize(nD, 3.0f);
  w.Wper.resize(nD, 8.0f);
  w.Wlen.resize(nD, 50.0f);
  auto diffusion = [&](float q) {
    for (int i = 1; i <= nD; ++i) e.qx(i) = q;
    ST_COHESIVE();
    return e.cohcell(c).seddiff;
  };
  const float still = diffusion(0.0f), slow = diffusion(0.5f), fast = diffusion(1.0f);
  // By hand: orbital velocity, wave friction, X = (3/2)^3.
  const double h = 2.0, kh = 2.0 * M_PI * h / 50.0, ub = M_PI * 3.0 / (8.0 * std::sinh(kh));
  const double re = ub * (8.0 * ub / (2.0 * M_PI)) / 1.1812e-6, fw = 0.0521 / std::pow(re + 100.0, 0.187);
  const double x = 3.375, fc = 0.24 / std::pow(std::log10(12.0 * h / 1.0e-4), 2.0);
  const double kc = 5.93 * h * std::sqrt(fc / 8.0) * 0.0625;
  EXPECT_NEAR(still, 2.0 * x * 0.5 * h * std::sqrt(fw / 2.0) * ub, 1e-4 * still);
  EXPECT_NEAR(slow, 2.0 * (x * 0.5 * h * std::sqrt(fw / 2.0) * ub + (1.0 - x) * kc), 1e-4 * still);
  EXPECT_LT(slow, still);
  EXPECT_LT(fast, slow);
  // The wave stress joins the current stress.
  const double tauw = g_flow.rhow / 2.0 * fw * ub * ub, tauc = current_stress(h, 0.5);
  EXPECT_NEAR(e.cohcell(c).taubcoh, std::sqrt(tauw * tauw + tauc * tauc), 1e-4 * tauw);
}

TEST_F(CohesiveCase, ClosedBasinAtRestKeepsSuspendedPlusDepositedMass) {
  start_uniform(4, 3, 10.0f, 2.0f, kCohesive + "COHESIVE_WS_MAX 1e-4\nCOHESIVE_CONC_MAX 1\n");
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  for (int i = 1; i <= g.ncells; ++i) e.cohcell(i).conc = 2.0e-4f;
  e.sedclock = 60.0f;
  auto suspended = [&] {
    double m = 0.0;
    for (int i = 1; i <= g.ncells; ++i) m += static_cast<double>(e.cohcell(i).conc) * e.cohcell(i).vol;
    return m;
  };
  const double m0 = suspended();
  double bed = 0.0;
  float last = 2.0e-4f;
  for (int s = 0; s < 100; ++s) {
    ST_COHESIVE();
    ST_HARDBOTTOM_COHES();
    UPDATE_COHES_CONC();
    // The exchange the update took, which the bed change takes.
    for (int i = 1; i <= g.ncells; ++i) bed += static_cast<double>(e.cohcell(i).deposit) * 60.0 * 100.0;
    const float now = e.cohcell(id(2, 2)).conc;
    EXPECT_LE(now, last);
    last = now;
  }
  EXPECT_LT(last, 1.9e-4f);
  EXPECT_NEAR(suspended() + bed, m0, 1e-6 * m0);
  // Uniform settling: every cell alike, the output in kg/m3.
  for (int i = 1; i <= g.ncells; ++i) {
    EXPECT_EQ(e.cohcell(i).conc, last);
    EXPECT_EQ(g_sed.Ct(i), last * g_sed.rhosed);
  }
}

TEST_F(CohesiveCase, WaterLevelCellsHoldTheBoundaryConcentrationAfterEachUpdate) {
  start_uniform(4, 3, 10.0f, 2.0f, kCohesive + "COHESIVE_WS_MAX 0\n" + tqrtest::level_string_block(1),
                {{1, 5, 9}});
  EXP_DEF& e = g_exp;
  for (int i = 1; i <= g_geo.ncells; ++i) e.cohcell(i).conc = 1.0e-4f;
  e.sedclock = 10.0f;
  for (int s = 0; s < 3; ++s) {
    ST_COHESIVE();
    UPDATE_COHES_CONC();
    for (int r = 1; r <= 3; ++r) {
      EXPECT_EQ(e.cohcell(id(1, r)).conc, 3.0e-5f);
      EXPECT_EQ(e.cohcell(id(1, r)).qmx, 0.0);
    }
  }
  // Interior cells next to them take the lower concentration by diffusion only when it acts;
  // without flow and diffusion they keep theirs.
  EXPECT_FLOAT_EQ(e.cohcell(id(3, 2)).conc, 1.0e-4f);
}

TEST_F(InflowCase, InflowConcentrationsAreInterpolatedInTimeAndEnterThroughTheStrings) {
  start_inflow("header\n0 100 200\n1 300 400\n2 500 600\n");
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  e.cohwsmax = 0.0f;
  const float rho = 2.65e6f;
  auto inflow = [&](int string) { return e.cohcell(e.cohbccell(string, 2)).conc * rho; };
  // West string: 2 m3/s over 30 m into the basin; north string: 2 m3/s into it (flow to -y).
  // The sums of the interval as the driver leaves them: x step, over 10 s.
  const float qw = 2.0f / 30.0f;
  e.sedclock = 10.0f;
  auto load = [&] {
    for (int r = 1; r <= 3; ++r) e.cohcell(id(1, r)).qmx = qw * 10.0f;
    for (int c : e.fluxdir[1].cells) e.cohcell(c).qmy = -qw * 10.0f;
  };
  struct Case {
    float hours, west, north;
  };
  const Case cases[] = {{0.25f, 150.0f, 250.0f}, {1.5f, 400.0f, 500.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hours);
    g_time.timehrs = c.hours;
    load();
    ST_COHESIVE();
    UPDATE_COHES_CONC();
    EXPECT_NEAR(inflow(1), c.west, 1e-3f * c.west);
    EXPECT_NEAR(inflow(2), c.north, 1e-3f * c.north);
  }
  EXPECT_EQ(e.cohbcline, 4);
  // At the last record's time the file ends: its values hold from then on, with one warning.
  for (const float hours : {2.0f, 3.0f}) {
    SCOPED_TRACE(hours);
    g_time.timehrs = hours;
    load();
    const std::string out = tqrtest::capture_stdout([] {
      ST_COHESIVE();
      UPDATE_COHES_CONC();
    });
    EXPECT_EQ(out.find("The cohesive inflow file ends at 2") != std::string::npos, hours == 2.0f) << out;
    EXPECT_NEAR(inflow(1), 500.0f, 0.5f);
    EXPECT_NEAR(inflow(2), 600.0f, 0.6f);
  }
  // The corner cell takes both inflows; the others of the strings one each.
  EXPECT_GT(e.cohcell(id(1, 3)).conc, e.cohcell(id(1, 2)).conc);
  EXPECT_GT(e.cohcell(id(1, 2)).conc, 0.0f);
  EXPECT_GT(e.cohcell(id(2, 3)).conc, 0.0f);
  EXPECT_EQ(e.cohcell(id(3, 1)).conc, 0.0f);
  (void)g;
}

TEST_F(CohesiveCase, HardBottomStopsErosionOnceTheBedHasReachedIt) {
  start_uniform(3, 3, 10.0f, 2.0f, kCohesive);
  EXP_DEF& e = g_exp;
  SED_DEF& s = g_sed;
  const int c = id(2, 2);
  e.hbexp = true;
  s.hardbottom = true;
  s.nhardbottom = 1;
  s.idhardbottom.resize(1, c);
  s.hardzbcell.resize(1, -2.0f);
  for (const float dzb : {-1.0e-3f, 1.0e-3f}) {
    SCOPED_TRACE(dzb);
    e.dzbexp(c) = dzb;
    e.cohcell(c).pickup = 1.0e-6f;
    e.cohcell(c).deposit = 2.0e-6f;
    ST_HARDBOTTOM_COHES();
    EXPECT_EQ(e.cohcell(c).pickup, dzb < 0.0f ? 0.0f : 1.0e-6f);
    EXPECT_EQ(e.cohcell(c).deposit, 2.0e-6f);
  }
}

}  // namespace
