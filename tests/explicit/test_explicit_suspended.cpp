// Advection-diffusion suspended sediment of the legacy explicit family: the sources of a cell from
// the point formula, the concentration update with its boundary concentrations, the output fields
// and the closure of a basin at rest.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "explicit/suspended_fixture.h"

using namespace tqr;

namespace {

const std::string kAD = "SED_TRAN_FORMULATION A-D\nCONSTANT_GRAIN_SIZE 0.2 mm\n";

struct AdCase : tqrtest::SuspendedCase {
  // A uniform x current of q m2/s through every face, the eddy viscosity `vis` everywhere.
  void current(float q, float vis = 0.02f) {
    for (int i = 1; i <= g_geo.ncellsD; ++i) {
      g_exp.qx(i) = g_exp.qxold(i) = q;
      g_flow.vis(i) = vis;
    }
  }
  // The point formula's results for a cell of depth h under current u (no waves).
  static LUNDVANT_OUT formula(double u, double h) {
    LUNDVANT_OUT o{};
    LUNDVANT_(0.0, 0.0, 0.0, u, h, 2.0e-4, 0.0, 1.0e-6, g_flow.rhow, g_sed.rhosed, 1, o);
    return o;
  }
};

TEST_F(AdCase, SourceVanishesAtTheEquilibriumConcentration) {
  start_uniform(3, 3, 10.0f, 2.0f, kAD);
  EXP_DEF& e = g_exp;
  const int c = id(2, 2);
  current(2.0f);  // 1 m/s over 2 m
  e.sedclock = 1.0f;
  const LUNDVANT_OUT o = formula(1.0, 2.0);
  ASSERT_GT(o.cR, 0.0);
  ASSERT_GT(o.pf, 0.0);
  ASSERT_LT(1.0 * o.ws / o.pf, 1.0);
  const double ceq = o.cR * o.pf / 2.0;
  for (int i = 1; i <= g_geo.ncells; ++i) e.sedcell(i).conc = static_cast<float>(ceq);
  ST_ADEQ();
  const SEDCELL_TYPE& r = e.sedcell(c);
  EXPECT_NEAR(r.pickup, o.ws * o.cR, 1e-6 * o.ws * o.cR);
  EXPECT_NEAR(r.deposit, r.pickup, 1e-5 * r.pickup);
  // Bed load along the current; the formula's suspended load is U cR delta.
  EXPECT_NEAR(e.qsx(c), o.qb, 1e-5 * o.qb);
  EXPECT_NEAR(e.qsy(c), 0.0f, 1e-12f);
  EXPECT_NEAR(o.qs, 1.0 * o.cR * o.pf, 1e-3 * o.qs);
  // Above the equilibrium the cell deposits more than it picks up, below it less.
  for (int i = 1; i <= g_geo.ncells; ++i) e.sedcell(i).conc = static_cast<float>(2.0 * ceq);
  ST_ADEQ();
  EXPECT_GT(e.sedcell(c).deposit, 1.9f * e.sedcell(c).pickup);
}

TEST_F(AdCase, LongIntervalDepositsNinetyNinePercentOfTheLoad) {
  start_uniform(3, 3, 10.0f, 2.0f, kAD);
  EXP_DEF& e = g_exp;
  const int c = id(2, 2);
  current(0.0f);  // still water: no pickup
  for (int i = 1; i <= g_geo.ncells; ++i) e.sedcell(i).conc = 1.0e-4f;
  const LUNDVANT_OUT still = formula(1.0e-10 / 2.0, 2.0);
  ASSERT_EQ(still.cR, 0.0);
  ASSERT_GT(still.pf, 0.0);
  // T ws / delta at least 1: the deposition velocity is 0.99 h / T.
  e.sedclock = static_cast<float>(2.0 * still.pf / still.ws);
  ST_ADEQ();
  EXPECT_EQ(e.sedcell(c).pickup, 0.0f);
  EXPECT_NEAR(e.sedcell(c).deposit, 1.0e-4 * 0.99 * 2.0 / e.sedclock, 1e-6 * e.sedcell(c).deposit);
  // Over the interval the deposition takes the concentration after it: C / (1 + 0.99), and the bed
  // takes that deposition.
  UPDATE_ADSS_CONC();
  EXPECT_NEAR(e.sedcell(c).conc, 1.0e-4f / 1.99f, 1e-9f);
  EXPECT_NEAR(e.sedcell(c).deposit, e.sedcell(c).conc * 0.99 * 2.0 / e.sedclock, 1e-6 * e.sedcell(c).deposit);
  // A shorter interval: ws h / delta.
  for (int i = 1; i <= g_geo.ncells; ++i) e.sedcell(i).conc = 1.0e-4f;
  e.sedclock = static_cast<float>(0.5 * still.pf / still.ws);
  ST_ADEQ();
  EXPECT_NEAR(e.sedcell(c).deposit, 1.0e-4 * still.ws * 2.0 / still.pf, 1e-5 * e.sedcell(c).deposit);
}

TEST_F(AdCase, DiffusionIsTheEddyViscosityOverPointSevenWithoutWavesAndItselfWithWaves) {
  start_uniform(3, 3, 10.0f, 2.0f, kAD);
  EXP_DEF& e = g_exp;
  WAVE_DEF& w = g_wave;
  const int nD = g_geo.ncellsD, c = id(2, 2);
  current(1.0f, 0.35f);
  e.sedclock = 1.0f;
  ST_ADEQ();
  EXPECT_FLOAT_EQ(e.sedcell(c).seddiff, 0.5f);
  // Dummy cells take the diffusion of the cell they mirror.
  EXPECT_FLOAT_EQ(e.sedcell(g_geo.cell2cell(4, id(1, 2))).seddiff, 0.5f);
  e.wavesexp = true;
  w.Whgt.resize(nD, 0.5f);
  w.Wper.resize(nD, 6.0f);
  w.Wlen.resize(nD, 25.0f);
  w.wavediss.resize(nD, 0.0f);
  w.waveangle.resize(nD, 0.3f);
  ST_ADEQ();
  EXPECT_EQ(e.sedcell(c).seddiff, 0.35f);
}

TEST_F(AdCase, WaveHeightHandedToTheFormulaNeverExceedsSevenTenthsOfTheDepth) {
  start_uniform(3, 3, 10.0f, 2.0f, kAD);
  EXP_DEF& e = g_exp;
  WAVE_DEF& w = g_wave;
  const int nD = g_geo.ncellsD, c = id(2, 2);
  current(0.6f);
  e.sedclock = 1.0f;
  e.wavesexp = true;
  w.Wper.resize(nD, 8.0f);
  w.Wlen.resize(nD, 35.0f);
  w.wavediss.resize(nD, -2.0f);
  w.waveangle.resize(nD, 1.0f);
  auto rates = [&](float height) {
    w.Whgt.resize(nD, height);
    w.Whgt.fill(height);
    ST_ADEQ();
    return std::vector<float>{e.sedcell(c).pickup, e.qsx(c), e.qsy(c)};
  };
  const std::vector<float> capped = rates(1.4f), high = rates(5.0f), lower = rates(1.0f);
  EXPECT_GT(capped[0], 0.0f);
  EXPECT_EQ(high, capped);
  EXPECT_NE(lower, capped);
  // By hand at the cap: 1.4 m, the dissipation's magnitude, the angle to the current.
  LUNDVANT_OUT o{};
  const double u = std::sqrt(std::pow(e.ucsed(c), 2.0) + std::pow(e.vcsed(c), 2.0));
  LUNDVANT_(0.7 * 2.0, 8.0, 2.0, u, 2.0, 2.0e-4, std::fabs(1.0 - std::atan2(e.vcsed(c), e.ucsed(c))), 1.0e-6,
            g_flow.rhow, g_sed.rhosed, 1, o);
  EXPECT_NEAR(capped[0], o.ws * o.cR, 1e-6 * o.ws * o.cR);
}

TEST_F(AdCase, WaterLevelCellsTakeTheInnerConcentrationAtInflowAndTheYRuleWinsAtCorners) {
  // The south-west corner cell alone is a water-level string.
  start_uniform(3, 3, 10.0f, 2.0f, kAD + tqrtest::level_string_block(1), {{1}});
  EXP_DEF& e = g_exp;
  const int corner = id(1, 1), east = id(2, 1), north = id(1, 2);
  struct Case {
    float qx, qy;  // discharges of the corner's faces and of its inner faces
    float want;    // 1 east neighbour's, 2 north neighbour's, 3 its own
  };
  const Case cases[] = {{0.1f, 0.1f, 2.0f}, {0.1f, -0.1f, 1.0f}, {-0.1f, 0.1f, 2.0f}, {-0.1f, -0.1f, 3.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.qx << " " << c.qy);
    e.sedcell(corner).conc = 3.0f;
    e.sedcell(east).conc = 1.0f;
    e.sedcell(north).conc = 2.0f;
    e.qxold(corner) = e.qxold(east) = c.qx;
    e.qyold(corner) = e.qyold(north) = c.qy;
    ADEQ_CONC_BC();
    EXPECT_EQ(e.sedcell(corner).conc, c.want);
  }
}

TEST_F(AdCase, DryCellGetsNoSourceButIsStillAdvectedAndNothingCorrectsNegativeValues) {
  start_uniform(4, 1, 10.0f, 2.0f, kAD);
  EXP_DEF& e = g_exp;
  const int dry = id(2, 1);
  current(2.0f);
  for (int i = 1; i <= g_geo.ncells; ++i) e.sedcell(i).conc = 1.0e-4f;
  e.sedcell(id(1, 1)).conc = 3.0e-4f;
  g_flow.iwet(dry) = 0;
  e.sedclock = 10.0f;
  ST_ADEQ();
  const SEDCELL_TYPE& d = e.sedcell(dry);
  EXPECT_EQ(d.pickup, 0.0f);
  EXPECT_EQ(d.deposit, 0.0f);
  EXPECT_EQ(d.seddiff, 0.0f);
  EXPECT_EQ(e.qsx(dry), 0.0f);
  EXPECT_GT(e.sedcell(id(3, 1)).pickup, 0.0f);
  // The interval's discharge sums: 0.01 m2/s through every face of the row.
  for (int i = 1; i <= g_geo.ncells; ++i) e.sedcell(i).qmx = 0.01f * 10.0f;
  e.sedcell(id(1, 1)).qmx = 0.0f;  // the closed west edge
  for (int i = 1; i <= g_geo.ncells; ++i) e.sedcell(i).pickup = e.sedcell(i).deposit = 0.0f;
  UPDATE_ADSS_CONC();
  // The dry cell receives the richer water of its west neighbour.
  EXPECT_GT(e.sedcell(dry).conc, 1.0e-4f);

  // An outflow that takes more than the cell holds leaves a negative concentration.
  for (int i = 1; i <= g_geo.ncells; ++i) {
    e.sedcell(i).conc = 1.0e-4f;
    e.sedcell(i).seddiff = 0.0f;
    e.sedcell(i).qmx = 0.0f;
  }
  e.sedcell(id(3, 1)).qmx = 5.0f * 10.0f;  // 5 m2/s out of cell 2 for 10 s: 500 m3 of its 200
  UPDATE_ADSS_CONC();
  EXPECT_LT(e.sedcell(dry).conc, 0.0f);
}

TEST_F(AdCase, SedimentLeavesThroughEveryOutflowStringAndEntersAtTheInnerConcentration) {
  // A channel five cells long and two wide: inflow on the west column, outflow on the east one,
  // then the same along y (south to north); a uniform concentration stays uniform.
  struct Case {
    int cols, rows;
    std::vector<std::vector<int>> strings;
    bool y;
  };
  const Case cases[] = {{5, 2, {{1, 6}, {5, 10}}, false}, {2, 5, {{1, 2}, {9, 10}}, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.y ? "y" : "x");
    start_uniform(k.cols, k.rows, 10.0f, 2.0f,
                  kAD + tqrtest::flux_string_block(1, "2") + tqrtest::flux_string_block(2, "-2"), k.strings);
    EXP_DEF& e = g_exp;
    const float q = 0.2f;  // 2 m3/s over 10 m
    ASSERT_EQ(e.fluxdir.size(), 2u);
    const int out = e.fluxdir[1].cells(1);
    ASSERT_GT(out, g_geo.ncells);  // the east (north) string's face belongs to a dummy cell
    e.sedclock = 10.0f;
    for (int i = 1; i <= g_geo.ncellsD; ++i) {
      e.sedcell(i).conc = 1.0e-4f;
      (k.y ? e.qy : e.qx)(i) = q;
      g_flow.vis(i) = 0.0f;
    }
    for (int s = 0; s < 5; ++s) {
      // The interval's sums on every face, those of the dummy cells on the east (north) string too.
      for (int i = 1; i <= g_geo.ncellsD; ++i) {
        SEDCELL_TYPE& c = e.sedcell(i);
        c.pickup = c.deposit = c.seddiff = c.wdep = 0.0f;
        (k.y ? c.qmy : c.qmx) = q * 10.0f;
      }
      UPDATE_ADSS_CONC();
    }
    for (int i = 1; i <= g_geo.ncells; ++i) EXPECT_NEAR(e.sedcell(i).conc, 1.0e-4f, 1e-9f) << i;
  }
}

TEST_F(AdCase, OutputFieldsWithoutFlowAreTheBedLoadAndNoSuspendedFraction) {
  start_uniform(3, 3, 10.0f, 2.0f, kAD + "CALC_SEDIMENT_TRANSPORT ON\nFRACTION_SUSPENDED_OUTPUT ON\n");
  EXP_DEF& e = g_exp;
  SED_DEF& s = g_sed;
  ASSERT_TRUE(g_out.concout[3]);
  for (int i = 1; i <= g_geo.ncellsD; ++i) {
    e.sedcell(i).conc = 2.0e-4f;
    e.qsx(i) = 1.0e-6f;
    e.qsy(i) = -2.0e-6f;
    s.rs(i) = 0.5f;
  }
  ADSS_PREP_FOR_OUTPUT();
  for (int i = 1; i <= g_geo.ncells; ++i) {
    EXPECT_FLOAT_EQ(s.Ct(i), 2.0e-4f * s.rhosed);
    EXPECT_FLOAT_EQ(s.qtx(i), 1.0e-6f * s.rhosed);
    EXPECT_FLOAT_EQ(s.qty(i), -2.0e-6f * s.rhosed);
    EXPECT_EQ(s.rs(i), 0.0f);
  }
  // With a current the suspended part; without the output switch rs keeps its values.
  g_out.concout[3] = false;
  for (int i = 1; i <= g_geo.ncellsD; ++i) {
    e.qxold(i) = 0.5f;
    s.rs(i) = 0.5f;
  }
  ADSS_PREP_FOR_OUTPUT();
  EXPECT_FLOAT_EQ(s.qtx(id(2, 2)), 1.0e-6f * s.rhosed + 0.5f * 2.0e-4f * s.rhosed);
  EXPECT_EQ(s.rs(id(2, 2)), 0.5f);
}

TEST_F(AdCase, ClosedBasinAtRestKeepsSuspendedPlusDepositedMass) {
  start_uniform(4, 3, 10.0f, 2.0f, kAD);
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  current(0.0f);
  for (int i = 1; i <= g.ncells; ++i) e.sedcell(i).conc = 2.0e-4f;
  e.sedclock = 60.0f;
  auto suspended = [&] {
    double m = 0.0;
    for (int i = 1; i <= g.ncells; ++i) m += static_cast<double>(e.sedcell(i).conc) * e.sedcell(i).vol;
    return m;
  };
  const double m0 = suspended();
  double bed = 0.0;
  float last = 2.0e-4f;
  for (int s = 0; s < 100; ++s) {
    ST_ADEQ();
    ST_HARDBOTTOM_AD();
    UPDATE_ADSS_CONC();
    // The exchange the update took, which the bed change takes.
    for (int i = 1; i <= g.ncells; ++i)
      bed += (static_cast<double>(e.sedcell(i).deposit) - e.sedcell(i).pickup) * 60.0 * 100.0;
    const float now = e.sedcell(id(2, 2)).conc;
    EXPECT_LE(now, last);
    last = now;
  }
  EXPECT_LT(last, 1.0e-4f);
  EXPECT_NEAR(suspended() + bed, m0, 1e-6 * m0);
}

TEST_F(AdCase, HardBottomStopsPickupAndBedLoadOnceTheBedHasReachedIt) {
  start_uniform(3, 3, 10.0f, 2.0f, kAD);
  EXP_DEF& e = g_exp;
  SED_DEF& s = g_sed;
  const int c = id(2, 2);
  // A hard bottom at the cell's starting bed (elevation -2 m).
  e.hbexp = true;
  s.hardbottom = true;
  s.nhardbottom = 1;
  s.idhardbottom.resize(1, c);
  s.hardzbcell.resize(1, -2.0f);
  struct Case {
    float dzb;  // bed change pending since the last morphology update, m
    bool stopped;
  };
  for (const Case& k : {Case{-1.0e-3f, true}, Case{0.0f, false}, Case{1.0e-3f, false}}) {
    SCOPED_TRACE(k.dzb);
    e.dzbexp(c) = k.dzb;
    e.sedcell(c).pickup = 1.0e-6f;
    e.qsx(c) = 2.0e-6f;
    e.qsy(c) = -2.0e-6f;
    ST_HARDBOTTOM_AD();
    EXPECT_EQ(e.sedcell(c).pickup == 0.0f, k.stopped);
    EXPECT_EQ(e.qsx(c) == 0.0f && e.qsy(c) == 0.0f, k.stopped);
  }
}

}  // namespace
