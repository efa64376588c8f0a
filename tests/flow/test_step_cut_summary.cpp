// The end summary's account of the step cuts: the implicit step is scripted (flow-step hook) to
// fail its solves at chosen steps, with its largest residual in a chosen equation and cell of the
// 3 x 3 telescoping grid; the run's end block says how often the step was cut, when the first cut
// came and where that step's largest residual lay, and says nothing of cuts when there were none.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "main/tel_fixture.h"
#include "solvers/solvers.h"
#include "support/flow_step_hook.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

std::set<int> g_failing_steps;  // steps whose solves do not converge
int g_worst_eq = 1, g_worst_cell = 1;
int g_worst_id = 0;  // when set, the cell is the one of this grid-file id

// A step that converges unless listed; a failing one leaves its largest residual in the chosen
// equation and cell.
void scripted_step() {
  FLOW_DEF& f = g_flow;
  for (int e = 1; e <= 3; ++e) f.ressolv(e) = 0.0f;
  for (Array1<float>* rs : {&f.rsp, &f.rsu, &f.rsv})
    for (int i = 1; i <= rs->size(); ++i) (*rs)(i) = 0.0f;
  if (g_failing_steps.count(g_time.ntime) == 0) {
    g_solv.convstat = 2;
    return;
  }
  g_solv.convstat = 3;
  if (g_worst_id > 0) g_worst_cell = CELL_OF_ID(g_geo, g_worst_id);
  f.ressolv(g_worst_eq) = 0.5f;
  Array1<float>& rs = g_worst_eq == 1 ? f.rsp : g_worst_eq == 2 ? f.rsu : f.rsv;
  rs(g_worst_cell) = 0.3f;
}

struct StepCuts : tqrtest::FlowRunTest {};

TEST_F(StepCuts, EndSummaryCountsTheCutsAndNamesTheFirst) {
  struct Case {
    std::set<int> failing;
    int eq, cell;
    std::string line;  // expected summary line, empty: none
  };
  const Case cases[] = {
      {{}, 1, 1, ""},
      {{1}, 3, 5, "  - Time step reduced 1 time, the first at 0.0167 hrs (step 2), largest residual: V velocity in cell 5\n"},
      {{3, 6}, 2, 9, "  - Time step reduced 2 times, the first at 0.0500 hrs (step 4), largest residual: U velocity in cell 9\n"},
      {{2}, 1, 4, "  - Time step reduced 1 time, the first at 0.0333 hrs (step 3), largest residual: water level in cell 4\n"},
  };
  for (const Case& c : cases) {
    g_failing_steps = c.failing;
    g_worst_eq = c.eq;
    g_worst_cell = c.cell;
    g_flow_imp_test_hook = scripted_step;
    const std::string out = run_case("GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 0.2 hrs\n");
    EXPECT_EQ(tqrtest::count_of(out, "Time Step Reduced"), 2 * c.failing.size()) << out;
    EXPECT_EQ(g_time.ncuts, static_cast<int>(c.failing.size()));
    if (c.line.empty()) {
      EXPECT_EQ(out.find("Time step reduced"), std::string::npos) << out;
      EXPECT_TRUE(tqrtest::contains_in_order(out, {"END OF SIMULATION", "  - CPU time:", " ****"})) << out;
    } else {
      // Inside the end block, after the times.
      EXPECT_TRUE(tqrtest::contains_in_order(out, {"END OF SIMULATION", "  - CPU time:", c.line, " ****"})) << out;
      EXPECT_EQ(tqrtest::count_of(out, "Time step reduced"), 1u) << out;
    }
  }
}

// The line names the cell by its id in the grid file: on a 4 x 3 Cartesian grid whose first two
// cells are land, file id 7 is the program's cell 5.
TEST_F(StepCuts, FirstCutNamesTheCellByItsFileId) {
  std::vector<float> depths(12, 1.0f);
  depths[0] = depths[1] = -999.0f;
  dir.write("case_grid.cart", tqrtest::cart_grid_text(std::vector<float>(4, 1.0f), std::vector<float>(3, 1.0f), depths));
  g_failing_steps = {2};
  g_worst_eq = 2;
  g_worst_id = 7;
  g_flow_imp_test_hook = scripted_step;
  const std::string out = run_case("GRID_FILE \"case_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n"
                                   "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 0.2 hrs\n");
  g_worst_id = 0;
  EXPECT_EQ(g_geo.ncells, 10);
  EXPECT_EQ(g_worst_cell, 5);
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"END OF SIMULATION", "largest residual: U velocity in cell 7\n", " ****"}))
      << out;
}

}  // namespace
