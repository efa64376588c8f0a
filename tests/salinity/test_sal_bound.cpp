// Boundary values in time and the boundary conditions of the salinity and temperature equations
// on a row of three cells.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../flow/wetdry_test_util.h"
#include "salinity/salinity.h"
#include "temperature/temperature.h"

using namespace tqr;

namespace {

// ------------------------------------------------------------------ series evaluation

struct Eval : ::testing::Test {
  // The saved records are filled when the fixture is built, before the test body runs, so TearDown
  // can put the globals back as they were.
  tqrtest::StopGuard guard;
  SAL_DEF saved_sal = g_sal;
  HEAT_DEF saved_heat = g_heat;
  TIME_DEF saved_time = g_time;
  void TearDown() override {
    g_sal = saved_sal;
    g_heat = saved_heat;
    g_time = saved_time;
  }
  // Copies the 0-based pairs into the 1-based arrays of the record. Only the series is set; the
  // search index and boundary value stay as they are.
  static void series(SAL_DRIVER& r, const std::vector<std::pair<float, float>>& pts) {
    r.ntimes = static_cast<int>(pts.size());
    r.times.resize(r.ntimes);
    r.salcurv.resize(r.ntimes);
    for (int k = 1; k <= r.ntimes; ++k) {
      r.times(k) = pts[size_t(k - 1)].first;
      r.salcurv(k) = pts[size_t(k - 1)].second;
    }
  }
  // Sets the global clock, evaluates the boundary strings and returns the value of record 1, which
  // must exist. The record keeps its search index between calls, so the order of the calls in a
  // test matters.
  static float at(float hours) {
    g_time.timehrs = hours;
    BNDSALEVAL();
    return g_sal.salstr(1).salbnd;
  }
};

TEST_F(Eval, LinearInsideTheSeriesEndValuesHeldOutside) {
  SAL_DEFAULT();
  // Adds one record to the list; without it there would be no salstr(1) to fill.
  SALSTR_RESIZE();
  series(g_sal.salstr(1), {{10, 30}, {20, 20}});
  std::string out = tqrtest::capture_stdout([] {
    EXPECT_FLOAT_EQ(at(10), 30.0f);
    // Hour 15 is half-way from 10 to 20, so the value is 30 + 0.5 * (20 - 30) = 25.
    EXPECT_FLOAT_EQ(at(15), 25.0f);
    EXPECT_FLOAT_EQ(at(20), 20.0f);
  });
  // Both end times count as inside the series, so none of the three calls may warn.
  EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
  out = tqrtest::capture_stdout([] {
    EXPECT_FLOAT_EQ(at(25), 20.0f);
    EXPECT_FLOAT_EQ(at(400), 20.0f);
  });
  // Two evaluations lie past the end but one warning is expected: a record does not repeat it at
  // each later time.
  EXPECT_EQ(tqrtest::count_of(out, "WARNING"), 1u) << out;
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"outside the salinity boundary series of boundary string 1",
                                               "nearer end"}))
      << out;
  // Before the first entry (a fresh record): the first value.
  SAL_DEFAULT();
  SALSTR_RESIZE();
  series(g_sal.salstr(1), {{10, 30}, {20, 20}});
  tqrtest::capture_stdout([] { EXPECT_FLOAT_EQ(at(5), 30.0f); });
}

TEST_F(Eval, SearchIndexOnlyMovesForward) {
  SAL_DEFAULT();
  SALSTR_RESIZE();
  series(g_sal.salstr(1), {{0, 10}, {10, 20}, {20, 40}});
  // Hour 5 is half-way through the first interval: 10 + 0.5 * 10 = 15.
  EXPECT_FLOAT_EQ(at(5), 15.0f);
  EXPECT_EQ(g_sal.salstr(1).inc, 1);
  EXPECT_FLOAT_EQ(at(15), 30.0f);
  EXPECT_EQ(g_sal.salstr(1).inc, 2);
  // Still in the interval from 10 to 20 h, at 0.9 of its length: 20 + 0.9 * 20 = 38.
  EXPECT_FLOAT_EQ(at(19), 38.0f);
  EXPECT_EQ(g_sal.salstr(1).inc, 2);
  // A step back does not move the index back; the value stays within the entries' range.
  const float back = at(5);
  EXPECT_EQ(g_sal.salstr(1).inc, 2);
  // The bounds 20 and 40 are the values of entries 2 and 3, the interval the index stays on. The
  // same hour gave 15 when the index was still 1.
  EXPECT_GE(back, 20.0f);
  EXPECT_LE(back, 40.0f);
}

// Two entries at one time make a jump in the series. The interval between them has no length, so
// interpolating across it would divide by zero.
TEST_F(Eval, EqualSuccessiveTimesTakeTheLaterValue) {
  SAL_DEFAULT();
  SALSTR_RESIZE();
  series(g_sal.salstr(1), {{0, 10}, {5, 20}, {5, 40}, {10, 40}});
  EXPECT_FLOAT_EQ(at(2.5f), 15.0f);
  EXPECT_FLOAT_EQ(at(5), 40.0f);
  SAL_DEFAULT();
  SALSTR_RESIZE();
  // Here the whole series is one interval without length; the later value, 20, is expected rather
  // than 0/0.
  series(g_sal.salstr(1), {{0, 10}, {0, 20}});
  EXPECT_FLOAT_EQ(at(0), 20.0f);
}

TEST_F(Eval, ConstantRecordsKeepTheirValueAndTemperatureIsTheTwin) {
  SAL_DEFAULT();
  SALSTR_RESIZE();
  // The record has a constant and no series, so the evaluation has to leave the 12 alone.
  g_sal.salstr(1).salbnd = 12.0f;
  EXPECT_FLOAT_EQ(at(7), 12.0f);
  HEAT_DEFAULT();
  HEATSTR_RESIZE();
  // The second call adds a second record. Only that one gets a series, so the test also shows that
  // record 1 keeps its 0.
  HEATSTR_RESIZE();
  HEAT_DRIVER& r = g_heat.heatstr(2);
  r.ntimes = 2;
  r.times.resize(2);
  r.heatcurv.resize(2);
  r.times(1) = 10, r.times(2) = 20, r.heatcurv(1) = 30, r.heatcurv(2) = 20;
  g_time.timehrs = 15.0f;
  BNDHEATEVAL();
  EXPECT_FLOAT_EQ(r.heatbnd, 25.0f);
  EXPECT_FLOAT_EQ(g_heat.heatstr(1).heatbnd, 0.0f);
}

// ------------------------------------------------------------------ boundary conditions

// Three wet cells in a row (west to east), 1 m, every coefficient 2, salinity and temperature 35.
struct Rows : wdtest::FlowStateTest {
  SAL_DEF saved_sal = g_sal;
  HEAT_DEF saved_heat = g_heat;
  void TearDown() override {
    g_sal = saved_sal;
    g_heat = saved_heat;
    // This override replaces the base TearDown, which must therefore be called here or its
    // clean-up would be skipped.
    wdtest::FlowStateTest::TearDown();
  }
  int c1 = 0, c2 = 0, c3 = 0;
  void SetUp() override {
    // The grid comes first: the cell lookups and the array sizes below depend on it.
    uniform(3, 1);
    c1 = cell(1, 1), c2 = cell(2, 1), c3 = cell(3, 1);
    const GEO_DEF& g = g_geo;
    FLOW_DEF& f = g_flow;
    f.iwet.fill(1);
    f.acoef.fill(2.0f);
    f.sp.fill(0.0f);
    f.flux.fill(0.0f);
    // At half ramp a boundary value is the mean of the record's value and its start value, for
    // example 0.5 * 30 + 0.5 * 35 = 32.5.
    g_time.ramp = 0.5f;
    SAL_DEFAULT();
    HEAT_DEFAULT();
    // Sized to ncellsD, not ncells, because the tests read the ghost cells behind the boundary
    // faces.
    g_sal.sal.resize(g.ncellsD, 35.0f);
    g_sal.susal.resize(g.ncellsD, 0.0f);
    g_heat.heat.resize(g.ncellsD, 35.0f);
    g_heat.suheat.resize(g.ncellsD, 0.0f);
  }
  // Salinity record on the face of direction d of cell c: boundary value 30, start value 35.
  static void sal_record(int c, int d) {
    // The new record is the last one, so nsalstr is its index. Entry 1 of cells, faces and salbnd0
    // describe the same boundary cell.
    SALSTR_RESIZE();
    SAL_DRIVER& r = g_sal.salstr(g_sal.nsalstr);
    r.nbndcells = 1;
    r.cells.resize(1, c);
    r.faces.resize(1, face(c, d));
    r.salbnd = 30.0f;
    r.salbnd0.resize(1, 35.0f);
  }
  // A template because the flux, tidal and water-level strings are different types that share
  // these three members.
  template <class S>
  static void string_on(S& s, int c, int d) {
    s.nbndcells = 1;
    s.cells.resize(1, c);
    s.faces.resize(1, face(c, d));
  }
  // Sets no cells or faces: BOUND_HEAT takes those from the boundary strings and matches the
  // records by their order, so the order of the calls to this helper matters.
  static void heat_record(float value) {
    HEATSTR_RESIZE();
    HEAT_DRIVER& r = g_heat.heatstr(g_heat.nheatstr);
    r.heatbnd = value;
    r.heatbnd0.resize(1, 35.0f);
  }
};

TEST_F(Rows, InflowFaceTakesTheRampedBoundaryValue) {
  // A neighbour id above ncells is a ghost cell, so the face is on the edge of the grid.
  ASSERT_GT(nbr(c1, 4), g_geo.ncells);
  sal_record(c1, 4);
  const int k = face(c1, 4), gh = nbr(c1, 4);
  // A negative flux out of the cell is inflow.
  g_flow.flux(k, c1) = -0.3f;
  BOUND_SAL();
  EXPECT_FLOAT_EQ(g_sal.sal(gh), 32.5f);
  // The link to the ghost moves into the source terms: coefficient 2 times 32.5 goes to susal, -2
  // to sp, and the coefficient becomes 0 so the face is not counted twice.
  EXPECT_FLOAT_EQ(g_sal.susal(c1), 32.5f * 2.0f);
  EXPECT_FLOAT_EQ(g_flow.sp(c1), -2.0f);
  EXPECT_EQ(g_flow.acoef(k, c1), 0.0f);
  EXPECT_EQ(g_flow.acoef(face(c1, 2), c1), 2.0f);  // the inner face keeps its coefficient
  // Ramp ends: the start value at 0, the boundary value at 1.
  for (float ramp : {0.0f, 1.0f}) {
    // The call before cleared the face's coefficient, so it is filled again for each ramp.
    g_flow.acoef.fill(2.0f);
    g_time.ramp = ramp;
    BOUND_SAL();
    EXPECT_FLOAT_EQ(g_sal.sal(gh), ramp == 0.0f ? 35.0f : 30.0f);
  }
}

TEST_F(Rows, OutflowAndStillFacesCopyTheCell) {
  sal_record(c1, 4);
  const int k = face(c1, 4), gh = nbr(c1, 4);
  // 33 differs from the start value 35 and from the ramped 32.5, so the ghost value shows where it
  // came from.
  g_sal.sal(c1) = 33.0f;
  // Zero flux is treated like outflow: no source terms, and the face is cut off from the equation.
  for (float q : {0.0f, 0.4f}) {
    SCOPED_TRACE(q);
    g_flow.acoef.fill(2.0f);
    g_flow.sp.fill(0.0f);
    g_sal.susal.fill(0.0f);
    g_flow.flux(k, c1) = q;
    BOUND_SAL();
    EXPECT_FLOAT_EQ(g_sal.sal(gh), 33.0f);
    EXPECT_EQ(g_sal.susal(c1), 0.0f);
    EXPECT_EQ(g_flow.sp(c1), 0.0f);
    EXPECT_EQ(g_flow.acoef(k, c1), 0.0f);
  }
}

TEST_F(Rows, DryCellsTakeTheMeanOfTheirNeighbours) {
  struct Case {
    const char* what;
    std::vector<int> wet;  // wet flags of cells 1, 2, 3
    // expected coefficient of cell `row` towards the cell in direction 2 (east) and 4 (west)
    int row;
    // Functions, so that the grid factor dsxy is read when the case is checked.
    std::function<float()> east, west;
  };
  const std::vector<Case> cases = {
      {"dry middle cell, one wet neighbour", {1, 0, 0}, 2, [] { return 0.0f; }, [] { return 1.0f; }},
      {"dry middle cell, both wet", {1, 0, 1}, 2, [] { return 1.0f; }, [] { return 1.0f; }},
      {"dry end cell, no wet active neighbour: face factor; its ghost 0", {1, 0, 0}, 3,
       [] { return 0.0f; }, [this] { return g_geo.dsxy(face(c3, 4), c3); }},
      {"wet cell next to a dry one", {1, 0, 0}, 1, [] { return 0.0f; }, [] { return 2.0f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_flow.acoef.fill(2.0f);
    // The -5 here and the 7 below are markers: a dry row must clear them to 0, a wet row must keep
    // them.
    g_flow.sp.fill(-5.0f);
    g_sal.susal.fill(7.0f);
    g_flow.iwet(c1) = c.wet[0], g_flow.iwet(c2) = c.wet[1], g_flow.iwet(c3) = c.wet[2];
    BOUND_SAL();
    const int i = c.row == 1 ? c1 : (c.row == 2 ? c2 : c3);
    // Coefficients of 1 towards wet neighbours and 0 elsewhere, with no source, make the row a
    // plain mean. A wet row loses its link to a dry neighbour and keeps the other.
    EXPECT_FLOAT_EQ(g_flow.acoef(face(i, 2), i), c.east());
    EXPECT_FLOAT_EQ(g_flow.acoef(face(i, 4), i), c.west());
    if (g_flow.iwet(i) == 0) {
      EXPECT_EQ(g_sal.susal(i), 0.0f);
      EXPECT_EQ(g_flow.sp(i), 0.0f);
      EXPECT_EQ(g_flow.acoef(face(i, 1), i), 0.0f);  // the ghost cells north and south
    } else {
      EXPECT_EQ(g_sal.susal(i), 7.0f);
      EXPECT_EQ(g_flow.sp(i), -5.0f);
    }
  }
}

TEST_F(Rows, TemperatureTreatsFluxSingleAndTidalStringsWithTheirRecords) {
  BND_DEF& b = g_bnd;
  FLUX_ALLOC();
  TIDAL_ALLOC();
  SINGLEWSE_ALLOC();
  MULTIWSE_ALLOC();
  string_on(b.q_str(1), c1, 4);
  string_on(b.th_str(1), c3, 2);
  string_on(b.h_str(1), c2, 1);
  string_on(b.mh_str(1), c2, 3);
  // Records are matched to strings in the order flux, tidal, single and then multiple water level.
  // The different values show a mix-up: at half ramp they give 32.5, 37.5 and 42.5.
  heat_record(30.0f);  // flux string: record 1
  heat_record(40.0f);  // tidal string: record 2
  heat_record(50.0f);  // single water-level string: record 3
  heat_record(60.0f);  // multiple water-level string: no treatment
  // Inflow on all four faces, so the multiple water-level face stays unchanged for lack of
  // treatment and not because of its flow direction.
  for (const auto& [c, d] : std::vector<std::pair<int, int>>{{c1, 4}, {c3, 2}, {c2, 1}, {c2, 3}})
    g_flow.flux(face(c, d), c) = -1.0f;
  BOUND_HEAT();
  EXPECT_FLOAT_EQ(g_heat.heat(nbr(c1, 4)), 32.5f);
  EXPECT_FLOAT_EQ(g_heat.heat(nbr(c3, 2)), 37.5f);
  EXPECT_FLOAT_EQ(g_heat.heat(nbr(c2, 1)), 42.5f);
  EXPECT_FLOAT_EQ(g_heat.suheat(c1), 65.0f);
  EXPECT_FLOAT_EQ(g_heat.suheat(c3), 75.0f);
  EXPECT_FLOAT_EQ(g_heat.suheat(c2), 85.0f);
  // Cell 2 has two boundary faces but only one is treated; a second would make this -4.
  EXPECT_FLOAT_EQ(g_flow.sp(c2), -2.0f);
  EXPECT_EQ(g_flow.acoef(face(c2, 1), c2), 0.0f);
  // The multiple water-level face is left as assembled.
  EXPECT_EQ(g_flow.acoef(face(c2, 3), c2), 2.0f);
  EXPECT_EQ(g_heat.heat(nbr(c2, 3)), 35.0f);

  // Outflow copies the cell; the next inflow brings the ramped record value again.
  g_heat.heat(c1) = 20.0f;
  g_flow.flux(face(c1, 4), c1) = 1.0f;
  // The first BOUND_HEAT call set this face's coefficient to 0, so it is restored before each
  // further call.
  g_flow.acoef.fill(2.0f);
  BOUND_HEAT();
  EXPECT_EQ(g_heat.heat(nbr(c1, 4)), 20.0f);
  g_flow.flux(face(c1, 4), c1) = -1.0f;
  g_flow.acoef.fill(2.0f);
  BOUND_HEAT();
  // The same 32.5 as at first: copying the cell's 20 during outflow did not touch the record's own
  // values.
  EXPECT_FLOAT_EQ(g_heat.heat(nbr(c1, 4)), 32.5f);
}

}  // namespace
