// The explicit sediment step on small grids with hand-checked answers: the boundary values of the
// water-level and flux strings (tables, both grids), the bed of the string cells, the stored mass
// of the class update, the capacity cap, the bed update without morphology, the refresh of the
// explicit state after a bed change, and the telescoping along-string records.
#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <functional>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "explicit/explicit.h"
#include "explicit/explicit_driver.h"
#include "explicit/explicit_fixture.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "geospatial/tel_test_util.h"
#include "main/driver.h"
#include "main/startup.h"
#include "main/tel_fixture.h"
#include "meteorological/met.h"
#include "output/output.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

using namespace tqr;

namespace {

using tqrtest::bid_text;

std::string level_block(int k) { return tqrtest::wse_block(k); }
std::string flux_block(int k) { return tqrtest::flux_block(k, "1"); }

const char* kSed =
    "CALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_FORMULA VAN_RIJN\nCONSTANT_GRAIN_SIZE 0.2 mm\n"
    "HYDRO_TIMESTEP 1 sec\nSIMULATION_DURATION 1 hrs\n";

struct ExpSed : tqrtest::ExplicitCaseTest {
  // A Cartesian grid of 4 x 3 cells of 10 m, 2 m deep (cells row by row from the south-west),
  // or a telescoping grid given as text; started in-process up to the time loop.
  std::string start(const std::string& cards, const std::vector<std::vector<int>>& strings,
                    const std::string& tel = "") {
    if (!tel.empty()) return start_tel(tel, cards, strings);
    return start_cart(std::vector<float>(4, 10.0f), std::vector<float>(3, 10.0f), std::vector<float>(12, 2.0f),
                      cards, strings);
  }

  // Two classes whose capacity in cell i is i + 100 k (dummy cells included), concentrations 0.
  static void two_classes() {
    SED_DEF& s = g_sed;
    const int nD = g_geo.ncellsD;
    s.nsed = 2;
    s.CtstarP.resize(nD, 2, 0.0f);
    s.Ctk.resize(nD, 2, 0.0f);
    for (int i = 1; i <= nD; ++i)
      for (int k = 1; k <= 2; ++k) s.CtstarP(i, k) = static_cast<float>(i + 100 * k);
  }
  static float cap(int i, int k) { return static_cast<float>(i + 100 * k); }
};

// ---------------------------------------------------------------------------------------------
// Boundary values

TEST_F(ExpSed, CardWordClearWaterIsTheCapacityOptionWithoutLoad) {
  start(std::string(kSed) + "SEDIMENT_INFLOW_BC CLEAR_WATER\n", {});
  EXPECT_EQ(g_sed.iinflowbc, 1);
  EXPECT_EQ(g_sed.inflowfac, 0.0f);
}

// Level strings on the west column (1, 5, 9) and the east column (4, 8, 12), capacity option
// with the loading factor 0.5: each cell against its hand value, corners included (the later side
// decides; a neighbour already handled gives its new value).
TEST_F(ExpSed, CartesianLevelStringsTakeInflowOrTheOppositeCapacity) {
  start(std::string(kSed) + level_block(1) + level_block(2), {{1, 5, 9}, {4, 8, 12}});
  EXP_DEF& e = g_exp;
  SED_DEF& s = g_sed;
  two_classes();
  s.iinflowbc = 1;
  s.inflowfac = 0.5f;
  e.qxold.fill(0.0f);
  e.qyold.fill(0.0f);
  auto E = [](int c) { return g_geo.cell2cell(2, c); };
  auto N = [](int c) { return g_geo.cell2cell(1, c); };
  e.qxold(5) = 1.0f;          // west side, flow into the grid
  e.qxold(1) = -1.0f;         // corner 1: out through the west side ...
  e.qyold(1) = 1.0f;          // ... in through the south side (later, decides)
  e.qxold(12) = 0.5f;         // corner 12: out through the east and ...
  e.qyold(N(12)) = 1.0f;      // ... the north side
  e.qxold(E(4)) = -1.0f;      // corner 4: in through the east side
  // cell 8: no flow along x, which counts as inflow on an east side; 9: no flow at all
  ZSEDBND_EVAL_EXP();
  struct Case {
    int cell;
    float want1;  // class 1; class 2 follows from the same rule
    const char* why;
  };
  const float f = 0.5f;
  const std::vector<Case> cases = {
      {5, cap(6, 1) * f, "west inflow: the east neighbour's capacity times the factor"},
      {1, cap(5, 1) * f, "corner: the south side's inflow decides"},
      {9, cap(6, 1) * f * f, "corner: outflow west, inflow north from cell 5 as already set"},
      {8, cap(7, 1) * f, "a zero indicator is inflow on an east side"},
      {4, cap(8, 1), "corner: east inflow, then outflow south takes cell 8 as yet unset"},
      {12, cap(7, 1) * f, "corner: outflow north takes cell 8 as already set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_FLOAT_EQ(s.CtstarP(c.cell, 1), c.want1) << c.cell;
    EXPECT_FLOAT_EQ(s.Ctk(c.cell, 1), s.CtstarP(c.cell, 1)) << c.cell;
    EXPECT_EQ(s.Ctk(c.cell, 2), s.CtstarP(c.cell, 2)) << c.cell;
  }
  EXPECT_FLOAT_EQ(s.CtstarP(5, 2), cap(6, 2) * f);
  // Interior cells and dummy cells keep their capacity; their concentration is not touched.
  EXPECT_EQ(s.CtstarP(6, 1), cap(6, 1));
  EXPECT_EQ(s.Ctk(6, 1), 0.0f);
  for (int i = g_geo.ncells + 1; i <= g_geo.ncellsD; ++i) EXPECT_EQ(s.CtstarP(i, 1), cap(i, 1)) << i;

  // Any other option leaves the level strings alone.
  two_classes();
  s.iinflowbc = 3;
  ZSEDBND_EVAL_EXP();
  EXPECT_EQ(s.CtstarP(5, 1), cap(5, 1));
  EXPECT_EQ(s.Ctk(5, 1), 0.0f);
}

// The given rate: every class receives the whole rate over the neighbour's discharge; a
// neighbour without flow gives no inflow and one warning.
TEST_F(ExpSed, InflowRateGivesEveryClassTheFullRate) {
  start(std::string(kSed) + level_block(1), {{1, 5, 9}});
  EXP_DEF& e = g_exp;
  SED_DEF& s = g_sed;
  FLOW_DEF& f = g_flow;
  two_classes();
  s.iinflowbc = 2;
  s.qtinflow = 4.0f;
  e.qxold.fill(0.0f);
  e.qyold.fill(0.0f);
  e.qxold(5) = 1.0f;
  f.uv(6) = 0.5f;
  f.h(6) = 2.0f;
  const float want = 4.0f / (0.5f * 2.0f) / s.rhosed;
  ZSEDBND_EVAL_EXP();
  EXPECT_FLOAT_EQ(s.CtstarP(5, 1), want);
  EXPECT_FLOAT_EQ(s.CtstarP(5, 2), want);
  EXPECT_FLOAT_EQ(s.Ctk(5, 2), want);

  f.uv(6) = 0.0f;
  tqrtest::capture_stdout([] {
    ZSEDBND_EVAL_EXP();
    ZSEDBND_EVAL_EXP();
  });
  EXPECT_EQ(s.CtstarP(5, 1), 0.0f);
  const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
  EXPECT_EQ(tqrtest::count_of(diag, "WARNING: The sediment inflow rate meets a boundary neighbour without flow"), 1u)
      << diag;
}

// Flux strings, last and whatever the flow: a west string loads the dummy cells beyond it from
// its own cells; a north string loads its cells from their south neighbours, and the dummy cells
// beyond them with the same value.
TEST_F(ExpSed, FluxStringsLoadTheirInflowOnBothSides) {
  start(std::string(kSed) + flux_block(1) + flux_block(2), {{1, 5, 9}, {10, 11}});
  SED_DEF& s = g_sed;
  ASSERT_EQ(g_exp.fluxdir.size(), 2u);
  two_classes();
  s.inflowfac = 0.25f;
  s.iinflowbc = 3;  // flux strings follow the factor whatever the option
  ZSEDBND_EVAL_EXP();
  for (int c : {1, 5, 9}) {
    const int W = g_geo.cell2cell(4, c);
    ASSERT_GT(W, g_geo.ncells);
    EXPECT_FLOAT_EQ(s.CtstarP(W, 1), cap(c, 1) * 0.25f) << c;
    EXPECT_FLOAT_EQ(s.Ctk(W, 2), cap(c, 2) * 0.25f) << c;
    EXPECT_EQ(s.CtstarP(c, 1), cap(c, 1)) << c;
  }
  for (int c : {10, 11}) {
    const int N = g_geo.cell2cell(1, c), S = g_geo.cell2cell(3, c);
    EXPECT_FLOAT_EQ(s.CtstarP(c, 1), cap(S, 1) * 0.25f) << c;
    EXPECT_FLOAT_EQ(s.Ctk(c, 2), cap(S, 2) * 0.25f) << c;
    EXPECT_FLOAT_EQ(s.CtstarP(N, 1), s.CtstarP(c, 1)) << c;
    EXPECT_FLOAT_EQ(s.Ctk(N, 1), s.CtstarP(c, 1)) << c;
  }
}

// Telescoping capacity option: strict inflow tests (no flow is outflow) and the corner mean where
// the opposite cell is not computed.
TEST_F(ExpSed, TelescopingCapacityOptionCountsNoFlowAsOutflowAndTakesCornerMeans) {
  start(std::string(kSed) + level_block(1), {{1, 5, 9}}, teltest::tel_text(teltest::uniform_recs(4, 3, 10.0f, 10.0f)));
  SED_DEF& s = g_sed;
  FLOW_DEF& f = g_flow;
  ASSERT_EQ(g_geo.ncells, 12);
  two_classes();
  s.iinflowbc = 1;
  s.inflowfac = 0.5f;
  f.u.fill(0.0f);
  f.v.fill(0.0f);
  ZSEDBND_EVAL_EXP_TEL();
  // Cell 5, no flow: outflow, the east neighbour's capacity without the factor.
  EXPECT_EQ(s.CtstarP(5, 1), cap(6, 1));
  // Corner 1: west side from cell 2; its south side's opposite cell 5 is a string cell, so the
  // mean of cell 5 (not yet set) and the east neighbour 2.
  EXPECT_FLOAT_EQ(s.CtstarP(1, 1), 0.5f * (cap(5, 1) + cap(2, 1)));
  EXPECT_FLOAT_EQ(s.Ctk(1, 2), 0.5f * (cap(5, 2) + cap(2, 2)));
  // Corner 9: the mean of cell 5 as already set and cell 10.
  EXPECT_FLOAT_EQ(s.CtstarP(9, 1), 0.5f * (cap(6, 1) + cap(10, 1)));

  // Flow into the grid along x: the factor applies.
  two_classes();
  f.u(5) = 0.3f;
  f.h(5) = 2.0f;
  ZSEDBND_EVAL_EXP_TEL();
  EXPECT_FLOAT_EQ(s.CtstarP(5, 1), cap(6, 1) * 0.5f);
}

// ---------------------------------------------------------------------------------------------
// Bed of the string cells

TEST_F(ExpSed, StringCellsTakeTheInnerBedWhereWaterLeaves) {
  start(std::string(kSed) + level_block(1) + level_block(2), {{1, 5, 9}, {4, 8, 12}});
  EXP_DEF& e = g_exp;
  GEO_DEF& g = g_geo;
  for (int i = 1; i <= g.ncellsD; ++i) g.zb(i) = -static_cast<float>(i);
  e.qxold.fill(0.0f);
  e.qyold.fill(0.0f);
  auto N = [](int c) { return g_geo.cell2cell(1, c); };
  e.qxold(1) = 1.0f;              // inflow through the west and south sides: keeps its bed
  e.qyold(1) = 1.0f;
  e.qxold(4) = -1.0f;             // corner 4: inflow east, outflow south
  e.qyold(4) = -1.0f;
  e.qxold(8) = 1.0f;              // outflow east
  e.qxold(12) = -1.0f;            // corner 12: inflow east, outflow north
  e.qyold(N(12)) = 1.0f;
  e.qyold(9) = -1.0f;             // corner 9: no flow along x (west: outflow), inflow north
  ZBNDZB_EXP();
  struct Case {
    int cell;
    float zb;
    const char* why;
  };
  const std::vector<Case> cases = {
      {1, -1.0f, "inflow sides keep the bed of the step"},
      {5, -6.0f, "no flow along x with a dummy cell west: the east neighbour's bed"},
      {9, -10.0f, "corner: no flow along x, so the east neighbour's bed; inflow north"},
      {8, -7.0f, "outflow east: the west neighbour's bed"},
      {4, -8.0f, "corner, outflow south: the north neighbour's bed (cell 8 not yet reset)"},
      {12, -7.0f, "corner, outflow north: cell 8 as already reset"},
  };
  for (const Case& c : cases) EXPECT_EQ(g.zb(c.cell), c.zb) << c.cell << ": " << c.why;
  EXPECT_EQ(g.zb(6), -6.0f);
}

// ---------------------------------------------------------------------------------------------
// The step

// A closed basin (no strings), the class update alone (no capacity formula, the bed fixed):
// whatever the discharges, the levels and the diffusion, the stored mass V C / btk of the basin
// changes over the interval by exactly the exchange with the bed.
TEST_F(ExpSed, ClassUpdateKeepsTheStoredMassButForTheBedExchange) {
  start(std::string(kSed) + "MORPH_ACCEL_FACTOR 0\n", {});
  EXP_DEF& e = g_exp;
  SED_DEF& s = g_sed;
  GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const int n = g.ncells;
  s.icapac = 6;  // no capacity formula: the capacities set here stay
  const float T = 5.0f;
  e.sedclock = T;
  std::vector<double> cold(n + 1), vold(n + 1);
  for (int i = 1; i <= n; ++i) {
    s.CtstarP(i, 1) = 0.3f + 0.01f * i;
    s.Ctk(i, 1) = 0.2f + 0.05f * static_cast<float>((i * 7) % 5);
    f.vis(i) = 0.5f + 0.1f * static_cast<float>(i % 3);
    f.eta(i) = 0.01f * static_cast<float>(i % 4);
    e.etanew(i) = f.eta(i) + 0.002f * static_cast<float>(i % 3);
    e.sedcell(i).vol = (f.eta(i) - g.zb(i)) * g.dx(i) * g.dy(i) * (1.0f + 0.001f * static_cast<float>(i));
    // Discharge sums through the interior faces only (a closed basin).
    e.sedcell(i).qmx = (e.activity(i, 1) & 1) ? T * 0.4f * std::sin(static_cast<float>(i)) : 0.0f;
    e.sedcell(i).qmy = (e.activity(i, 2) & 1) ? T * 0.3f * std::cos(static_cast<float>(i)) : 0.0f;
    cold[i] = s.Ctk(i, 1);
    vold[i] = e.sedcell(i).vol;
  }
  // The stored mass of the start is that of the correction factors it was stored with.
  std::vector<double> bold(n + 1);
  for (int i = 1; i <= n; ++i) bold[i] = s.btk(i, 1);
  f.uv.fill(1.0f);  // a current, for the adaptation coefficient
  f.u.fill(1.0f);
  std::vector<float> cap(n + 1);
  for (int i = 1; i <= n; ++i) cap[i] = s.CtstarP(i, 1);
  tqrtest::capture_stdout([] { SED_EXP(); });
  double change = 0.0, exchange = 0.0, scale = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double bt = s.btk(i, 1), area = g.dx(i) * g.dy(i);
    change += e.sedcell(i).vol * static_cast<double>(s.Ctk(i, 1)) / bt - vold[i] * cold[i] / bold[i];
    // The exchange takes the new concentration.
    exchange += T * static_cast<double>(s.alphat(i)) * s.wsfall(1) * (cap[i] - s.Ctk(i, 1)) * area;
    scale += vold[i] * cold[i];
    // The new volume is kept for the next step; the capacity of the class is the potential one.
    EXPECT_FLOAT_EQ(e.sedcell(i).vol, (e.etanew(i) - g.zb(i)) * g.dx(i) * g.dy(i)) << i;
    EXPECT_EQ(s.Ctkstar(i, 1), cap[i]) << i;
  }
  EXPECT_GT(std::fabs(exchange), 1e-3 * scale);
  EXPECT_NEAR(change, exchange, 1e-5 * scale);
  // The sums leave as the means of the interval.
  EXPECT_FLOAT_EQ(e.sedcell(6).qmx, 0.4f * std::sin(6.0f));
  // No morphology: the bed stayed.
  EXPECT_EQ(s.calcmorph, false);
}

// One cell between an inflowing west face and an outflowing east face, nothing else: its stored
// mass changes by the upwind fluxes, the west neighbour's concentration in and its own out, and
// the exchange with the bed towards its old concentration as capacity.
TEST_F(ExpSed, UpwindFluxesOfOneCell) {
  start(std::string(kSed) + "MORPH_ACCEL_FACTOR 0\nSCHMIDT_NUMBER 1e30\nTOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 1.0\n", {});
  EXP_DEF& e = g_exp;
  SED_DEF& s = g_sed;
  GEO_DEF& g = g_geo;
  const int n = g.ncells;
  s.icapac = 6;
  const float T = 2.0f;
  e.sedclock = T;
  for (int i = 1; i <= n; ++i) {
    s.Ctk(i, 1) = 0.1f * static_cast<float>(i);
    s.CtstarP(i, 1) = s.Ctk(i, 1);  // no exchange with the bed
    e.sedcell(i).qmx = e.sedcell(i).qmy = 0.0f;
    e.etanew(i) = g_flow.eta(i);
    e.sedcell(i).vol = (g_flow.eta(i) - g.zb(i)) * g.dx(i) * g.dy(i);
  }
  const int c = 6, E = g.cell2cell(2, c), W = g.cell2cell(4, c);
  e.sedcell(c).qmx = 0.5f * T;   // into cell 6 from the west
  e.sedcell(E).qmx = -0.25f * T;  // and from cell 7 westwards into cell 6
  const float v = e.sedcell(c).vol, c6 = s.Ctk(c, 1), c5 = s.Ctk(W, 1), c7 = s.Ctk(E, 1);
  tqrtest::capture_stdout([] { SED_EXP(); });
  const float in = (0.5f * c5 + 0.25f * c7) * g.dy(c);
  // The exchange with the bed takes the new concentration, against the capacity c6.
  const double a = static_cast<double>(s.alphat(c)) * s.wsfall(1) * g.dx(c) * g.dy(c);
  EXPECT_NEAR(s.Ctk(c, 1), (v * c6 + (in + a * c6) * T) / (v + a * T), 1e-6f);
  // A zero mean discharge carries nothing: cell 1 kept its concentration.
  EXPECT_FLOAT_EQ(s.Ctk(1, 1), 0.1f);
}

// Capacities above 200 kg/m3, and capacities that are not a number, become 200; without a
// capacity formula the others stay as they were.
TEST_F(ExpSed, CapacityCapAndNoFormula) {
  start(std::string(kSed) + "MORPH_ACCEL_FACTOR 0\n", {});
  SED_DEF& s = g_sed;
  s.icapac = 6;
  g_exp.sedclock = 1.0f;
  s.CtstarP.fill(0.5f);
  s.CtstarP(3, 1) = 500.0f;
  s.CtstarP(4, 1) = std::numeric_limits<float>::quiet_NaN();
  s.CtstarP(5, 1) = 200.0f;
  tqrtest::capture_stdout([] { SED_EXP(); });
  EXPECT_EQ(s.CtstarP(3, 1), 200.0f);
  EXPECT_EQ(s.CtstarP(4, 1), 200.0f);
  EXPECT_EQ(s.CtstarP(5, 1), 200.0f);
  EXPECT_EQ(s.Ctkstar(4, 1), 200.0f);
  EXPECT_EQ(s.CtstarP(6, 1), 0.5f);
}

// Before the morphology start (or with no acceleration) no bed change is computed, but the bed
// takes what dzb holds, scaled to the interval; from the start on the bed changes.
TEST_F(ExpSed, BedUpdateBeforeAndAfterTheMorphologyStart) {
  start(std::string(kSed) + "MORPH_START_TIME 1 hrs\n", {});
  SED_DEF& s = g_sed;
  GEO_DEF& g = g_geo;
  const float T = 4.0f;
  g_exp.sedclock = T;
  const std::vector<float> zb0(g.zb.begin(), g.zb.end());
  s.dzb.fill(0.0f);
  s.dzb(6) = 0.001f;
  g_time.timehrs = 0.5f;
  tqrtest::capture_stdout([] { SED_EXP(); });
  EXPECT_FALSE(s.calcmorph);
  EXPECT_EQ(s.dzb(6), 0.001f);
  EXPECT_FLOAT_EQ(g.zb(6), zb0[5] + 0.001f * T / g_time.dtime);
  EXPECT_EQ(g.zb(7), zb0[6]);

  g_time.timehrs = 1.0f;
  g_exp.sedclock = T;
  for (int i = 1; i <= g.ncells; ++i) {
    s.Ctk(i, 1) = 0.0f;  // clear water over a bed with capacity: erosion
    g_exp.sedcell(i).qmx = g_exp.sedcell(i).qmy = 0.0f;
  }
  g_flow.uv.fill(1.0f);
  g_flow.u.fill(1.0f);
  tqrtest::capture_stdout([] { SED_EXP(); });
  EXPECT_TRUE(s.calcmorph);
  EXPECT_LT(s.dzb(7), 0.0f);
  EXPECT_LT(g.zb(7), zb0[6]);
}

// The driver sums each step's face discharges times the step and runs the sediment step once the
// interval is reached, then clears the sums; with the interval equal to the step it runs every
// step on that step's discharges.
TEST_F(ExpSed, DischargeSumsOverTheSedimentInterval) {
  for (const char* interval : {"3", "1"}) {
    SCOPED_TRACE(interval);
    start(std::string(kSed) + "MORPH_ACCEL_FACTOR 0\nSED_TRAN_CALC_INTERVAL " + interval + "\n" + flux_block(1) +
              level_block(2),
          {{1, 5, 9}, {4, 8, 12}});
    EXP_DEF& e = g_exp;
    g_sed.icapac = 6;  // capacities as set here: cell 7 gives the east string cell 8 its value
    g_sed.CtstarP(7, 1) = 0.4f;
    const int steps = std::string(interval) == "3" ? 2 : 0;
    std::vector<double> sum(13, 0.0);
    tqrtest::capture_stdout([&] {
      for (int k = 0; k < steps; ++k) {
        EXP_C_STEP();
        for (int i = 1; i <= 12; ++i) sum[i] += e.qx(i) * 1.0;
      }
    });
    for (int i = 1; i <= 12; ++i) EXPECT_FLOAT_EQ(e.sedcell(i).qmx, static_cast<float>(sum[i])) << i;
    EXPECT_FLOAT_EQ(e.sedclock, static_cast<float>(steps));
    EXPECT_EQ(g_sed.Ctk(8, 1), 0.0f);
    // The step that reaches the interval runs the sediment step: the boundary cell 8 takes its
    // boundary concentration, and the sums start again from 0.
    tqrtest::capture_stdout([] { EXP_C_STEP(); });
    EXPECT_EQ(e.sedclock, 0.0f);
    EXPECT_EQ(e.sedcell(6).qmx, 0.0f);
    EXPECT_FLOAT_EQ(g_sed.Ctk(8, 1), 0.4f);
  }
}

// After a bed change the explicit state follows the bed: dummy cells take their cell's bed, the
// bed gradients and face beds are recomputed and, when asked, the depths.
TEST_F(ExpSed, BedRefreshAfterADredgedBed) {
  start(std::string(kSed), {});
  GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const int W = g.cell2cell(4, 5);
  ASSERT_GT(W, g.ncells);
  g.zb(5) = -3.0f;  // dredged 1 m
  EXP_BED_REFRESH(true);
  EXPECT_EQ(g.zb(W), -3.0f);
  EXPECT_FLOAT_EQ(f.h(5), f.eta(5) + 3.0f);
  EXPECT_FLOAT_EQ(f.h(W), f.eta(W) + 3.0f);
  EXPECT_GT(g.dzbx(5), 0.0f);  // the bed rises towards cell 6
}

// ---------------------------------------------------------------------------------------------
// Along-string records on the telescoping grid

// A string along the north edge of a grid refined 2:1 in its east half: the pair across the
// refinement step has the smaller cell's size as its face width and the mean size as distance;
// nothing is written to the console.
TEST_F(ExpSed, TelescopingAlongStringRecords) {
  const std::string tel = teltest::tel_text(teltest::refined_recs(
      4, 2, 20.0f, 2.0f, [](int i, int) { return i >= 2; }, teltest::by_rows));
  auto at = [](float x, float y) {
    for (int i = 1; i <= g_geo.ncells; ++i)
      if (std::fabs(g_geo.x(i) - x) < 0.1f && std::fabs(g_geo.y(i) - y) < 0.1f) return i;
    return 0;
  };
  // Cells of the grid file are numbered by rows: find the top row's cells by position first.
  std::vector<teltest::TelRec> recs = teltest::refined_recs(
      4, 2, 20.0f, 2.0f, [](int i, int) { return i >= 2; }, teltest::by_rows);
  auto rec = [&](float x, float y) {
    for (size_t k = 0; k < recs.size(); ++k)
      if (std::fabs(recs[k].x - x) < 0.1f && std::fabs(recs[k].y - y) < 0.1f) return static_cast<int>(k + 1);
    return 0;
  };
  const int a = rec(10, 30), b = rec(30, 30), c = rec(45, 35), d = rec(55, 35);
  ASSERT_TRUE(a && b && c && d);
  g_met.windcurveon = false;
  const std::string out = start(std::string(kSed) + level_block(1), {{a, b, c, d}}, tel);
  EXPECT_EQ(out.find("WABC ="), std::string::npos);
  EXPECT_TRUE(g_exp.swabc.empty());
  const int ca = at(10, 30), cb = at(30, 30), cc = at(45, 35), cd = at(55, 35);
  g_met.windcurveon = true;
  INITIALIZE_WABC_TEL();
  ASSERT_EQ(g_exp.swabc.size(), 1u);
  const WABC_TYPE& r = g_exp.swabc[0];
  ASSERT_EQ(r.diralong.size(), 4);
  // Every pair runs west to east: the eastern cell is the face cell, the sign -1.
  const int face[3] = {cb, cc, cd};
  const float dist[3] = {20.0f, 15.0f, 10.0f}, width[3] = {20.0f, 10.0f, 10.0f};
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(r.diralong(j), 1) << j;
    EXPECT_EQ(r.sgnalong(j), -1) << j;
    EXPECT_EQ(r.cellalong(j), face[j - 1]) << j;
    EXPECT_FLOAT_EQ(r.dsalong(j), dist[j - 1]) << j;
    EXPECT_FLOAT_EQ(r.wdalong(j), width[j - 1]) << j;
  }
  EXPECT_EQ(r.diralong(4), 0);
  EXPECT_EQ(ca, g_bnd.h_str(1).cells(1));

  // The along-string flow runs on the records: levels falling eastwards move water east, and the
  // area-weighted increments sum to zero.
  g_flow.eta(ca) = 0.1f;
  for (int s = 0; s < 20; ++s) UPDATE_WABC();
  EXPECT_LT(r.wseinc(1), 0.0f);
  double sum = 0.0, size = 0.0;
  const int cells[4] = {ca, cb, cc, cd};
  for (int m = 1; m <= 4; ++m) {
    const double v = r.wseinc(m) * g_geo.dx(cells[m - 1]) * g_geo.dy(cells[m - 1]);
    sum += v;
    size += std::fabs(v);
  }
  EXPECT_NEAR(sum, 0.0, 1e-6 * size);
}

}  // namespace
