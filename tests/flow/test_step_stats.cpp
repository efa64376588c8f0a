// Step statistics: extremes over the wet cells, full-grid ids and the summary line.
#include <gtest/gtest.h>
#include <omp.h>

#include <string>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "support/test_support.h"
#include "utilities/diag_lib.h"
#include "wetdry_test_util.h"

using namespace tqr;

namespace {

struct StepStat : wdtest::FlowStateTest {
  // 10 x 9 cells with the first full-grid cell inactive, so active and full-grid ids differ.
  void grid() {
    std::vector<float> depths(90, 1.0f);
    depths[0] = -999.0f;
    uniform(10, 9, 1.0f, depths);
  }
  int full(int id) const { return g_geo.full2cell(id); }
};

TEST_F(StepStat, ExtremesWithSignsAndFullGridIds) {
  grid();
  g_flow.p(full(88)) = 1.2345f * g_flow.grav;
  g_flow.p(full(20)) = -1.0f * g_flow.grav;
  g_flow.p(full(30)) = -2.0f * g_flow.grav;  // dry: not counted
  g_flow.iwet(full(30)) = 0;
  g_flow.u(full(12)) = -0.5f;
  g_flow.u(full(13)) = 0.4f;
  g_flow.v(full(7)) = 0.25f;
  g_flow.v(full(60)) = -0.25f;  // equal magnitude, later cell
  // The console puts its usual blank before every message line.
  const std::string out = tqrtest::capture_stdout([] { FLOW_STEP_STAT(1); });
  EXPECT_EQ(out, "   WSE(    88)=   1.2345, U(    12)= -0.500, V(     7)=  0.250\n");
  EXPECT_EQ(g_flow.ipstat, full(88));
  EXPECT_FLOAT_EQ(g_flow.pstat, 1.2345f * g_flow.grav);
  EXPECT_FLOAT_EQ(g_flow.ustat, -0.5f);
  const std::string diag = tqrtest::read_file(g_diag.dgfile);
  EXPECT_NE(diag.find("  WSE(    88)=   1.2345, U(    12)= -0.500, V(     7)=  0.250"), std::string::npos);

  // A negative level of larger magnitude wins with its sign; printing off writes nothing.
  g_flow.p(full(20)) = -3.0f * g_flow.grav;
  const std::string quiet = tqrtest::capture_stdout([] { FLOW_STEP_STAT(0); });
  EXPECT_EQ(quiet, "");
  EXPECT_EQ(g_flow.ipstat, full(20));
  EXPECT_FLOAT_EQ(g_flow.pstat * g_flow.gravinv, -3.0f);
}

TEST_F(StepStat, NoWetCellGivesTheFirstCellAndZeros) {
  grid();
  g_flow.iwet.fill(0);
  g_flow.p.fill(5.0f);
  const std::string out = tqrtest::capture_stdout([] { FLOW_STEP_STAT(1); });
  EXPECT_EQ(out, "   WSE(     2)=   0.0000, U(     2)=  0.000, V(     2)=  0.000\n");
}

TEST_F(StepStat, EqualMagnitudesGiveTheLowestCellForAnyThreadCount) {
  grid();
  for (int i = 1; i <= g_geo.ncells; ++i) g_flow.u(i) = (i % 2 ? 1.0f : -1.0f) * (i > 40 ? 2.0f : 1.0f);
  for (int threads : {1, 2, 3, 4}) {
    omp_set_num_threads(threads);
    FLOW_STEP_STAT(0);
    EXPECT_EQ(g_flow.iustat, 41) << threads;
    EXPECT_FLOAT_EQ(g_flow.ustat, 2.0f) << threads;
  }
  omp_set_num_threads(1);
}

}  // namespace
