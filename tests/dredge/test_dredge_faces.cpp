// After an update that moved the bed, the flow's face beds, bed gradients and depths are those of
// the new bed (sediment off: nothing else refreshes them).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "derivatives/derivatives.h"
#include "flow/flow.h"
#include "dredge/dredge.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "interpolation/interpolation.h"
#include "sediment/sediment.h"

using namespace tqr;

namespace {

// Text of a one-column dataset: a header with the count, then one line per cell in cell order.
// Cells listed in `ids`, numbered from 1, get `value` and the others 0.
std::string dataset(int n, const std::vector<int>& ids, float value) {
  std::ostringstream s;
  s << n << " 1 area\n";
  for (int c = 1; c <= n; ++c) s << (std::find(ids.begin(), ids.end(), c) != ids.end() ? value : 0.0f) << "\n";
  return s.str();
}

// The member initialisers copy the global geometry and dredging state when the fixture is
// constructed, before the test body changes them. TearDown puts them back before the base class
// cleans up.
struct DredgeFaces : tqrtest::FlowStepTest {
  GEO_DEF saved_geo = g_geo;
  DREDGE_DEF saved_dredge = g_dredge;
  void TearDown() override {
    g_geo = saved_geo;
    g_dredge = saved_dredge;
    tqrtest::FlowStepTest::TearDown();
  }
};

// Initial water level 0 everywhere, so a bed at -5 starts with a depth of 5.
float level0(float, float) { return 0.0f; }

}  // namespace

TEST_F(DredgeFaces, FaceBedsGradientsAndDepthsFollowTheCut) {
  dir.write("basin_grid.cart", tqrtest::cart_grid_text(6, 4, 10.0f, 5.0f));
  // Of the 24 cells, three form the source and two others the placement area, so cut and raised
  // beds can be told apart.
  dir.write("src.txt", dataset(24, {8, 9, 10}, 7.0f));
  dir.write("pa.txt", dataset(24, {20, 21}, 1.0f));
  const std::string cards =
      "GRID_FILE \"basin_grid.cart\"\n" + tqrtest::run_cards("1") +
      "DREDGE_UPDATE_INTERVAL 10\nDREDGE_OPERATION_BEGIN\n  DREDGE_BEGIN\n    DEPTH_DATASET \"src.txt\" \"none\"\n"
      "    TRIGGER_METHOD DEPTH\n    TRIGGER_DEPTH 6\n    DREDGE_RATE 86400\n  DREDGE_END\n"
      "  PLACEMENT_BEGIN\n    AREA \"pa.txt\" \"none\"\n    THICKNESS_LIMIT 2\n  PLACEMENT_END\n"
      "DREDGE_OPERATION_END\nEND_PARAMETERS\n";
  start_run("basin.tqcards", cards, level0);
  GEO_DEF& g = g_geo;
  // A copy, not a reference: it keeps the face beds from before the cut for the last check.
  const Array2<float> zbk0 = g.zbk;
  steps(1);
  g_dredge.dredgetimer = 600.0;  // the next call updates with 600 + dt seconds
  DREDGE_EVAL();
  // Without a moved bed the comparisons below would also hold for face values that were never
  // refreshed.
  ASSERT_LT(g.zb(9), -5.1f);  // the source was cut (1 m^3/s)
  ASSERT_GT(g.zb(20), -4.9f);  // and the placement raised
  Array1<float> gx = g.dzbx, gy = g.dzby;
  Array2<float> zbk = g.zbk;
  // Gradients come first because the face interpolation takes them as input. Both calls start from
  // the new bed and repeat the expected refresh, which is why the results are compared exactly.
  DER_GRAD_EVAL(g_der.goa, 0, g.zb, gx, gy);
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, g.zb, 0, zbk, gx, gy);
  for (int c = 1; c <= g.ncells; ++c) {
    EXPECT_EQ(g.dzbx(c), gx(c)) << c;
    EXPECT_EQ(g.dzby(c), gy(c)) << c;
    for (int k = 1; k <= g.zbk.extent(1); ++k) EXPECT_EQ(g.zbk(k, c), zbk(k, c)) << c << " " << k;
    EXPECT_EQ(g_flow.h(c), std::max(g_flow.hmin, g_flow.p(c) / g_flow.grav - g.zb(c))) << c;
  }
  // One changed face of the cut cell 9 is enough to show that the refresh had an effect.
  bool moved = false;
  for (int k = 1; k <= g.zbk.extent(1); ++k) moved = moved || g.zbk(k, 9) != zbk0(k, 9);
  EXPECT_TRUE(moved);
}

TEST_F(DredgeFaces, ImplicitUpdateBringsTheFlowStateToTheBed) {
  dir.write("basin_grid.cart", tqrtest::cart_grid_text(6, 4, 10.0f, 5.0f));
  start_run("basin.tqcards", "GRID_FILE \"basin_grid.cart\"\n" + tqrtest::run_cards("1") + "END_PARAMETERS\n", level0);
  GEO_DEF& g = g_geo;
  // The fixture does not save the sediment state, so the test copies it here and restores it at
  // the end.
  SED_DEF saved_sed = g_sed;
  SED_DEF& s = g_sed;
  const int n = g.ncells;
  // The bed changes start non-zero so that the zeros expected later prove a reset.
  s.dzb.resize(g.ncellsD, 0.3f);
  s.Ctk.resize(g.ncellsD, 1, 2.0f);
  s.dzbk.resize(g.ncellsD, 1, 0.3f);
  g.zb(9) = -7.0f;   // 2 m deeper
  g.zb(10) = 0.5f;   // above the water: dry at hmin
  // Taken before the update, while the flow still holds the depth over the old bed.
  const float h9 = g_flow.h(9);
  DREDGE_IMPLICIT_UPDATE();
  Array1<float> gx = g.dzbx, gy = g.dzby;
  Array2<float> zbk = g.zbk;
  DER_GRAD_EVAL(g_der.goa, 0, g.zb, gx, gy);
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, g.zb, 0, zbk, gx, gy);
  for (int c = 1; c <= n; ++c) {
    EXPECT_EQ(g.dzbx(c), gx(c)) << c;
    for (int k = 1; k <= g.zbk.extent(1); ++k) EXPECT_EQ(g.zbk(k, c), zbk(k, c)) << c;
    EXPECT_EQ(s.dzb(c), 0.0f);
    EXPECT_EQ(s.dzbk(c, 1), 0.0f);
  }
  EXPECT_NEAR(g_flow.h(9), 7.0f, 1e-5f);
  // Scaled by old over new depth: from 5 m to 7 m, 2 becomes about 1.43.
  EXPECT_NEAR(s.Ctk(9, 1), 2.0f * h9 / 7.0f, 1e-6f);  // the suspended mass stays
  EXPECT_EQ(g_flow.h(10), g_flow.hmin);
  EXPECT_EQ(s.Ctk(10, 1), 2.0f);                      // too shallow: not scaled
  g_sed = saved_sed;
}
