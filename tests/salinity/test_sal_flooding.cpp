// Salinity where the sea floods dry land (flow/flood_basin.h): every drop that wets the land is sea
// water of 30 ppt, so the salt of the basin follows its water to 1e-6, and no wet cell leaves 30 ppt
// by more than 1e-3, however stale the value the land's dry rows held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "flow/flood_basin.h"
#include "flow/flow.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "salinity/salinity.h"
#include "structures/structures.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

struct FloodCase {
  const char* name;
  bool mesh;
  int minutes;
  const char* cards;
};
void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }

class SeaFloodsLand : public tqrtest::FlowStepTest, public testing::WithParamInterface<FloodCase> {
 protected:
  SAL_DEF saved_sal = g_sal;
  void TearDown() override {
    g_sal = saved_sal;
    FlowStepTest::TearDown();
  }
  // n time steps as the time loop takes them; after() sees each step's fields before the shift.
  static std::string run_steps(int n, const std::function<void()>& after) {
    return tqrtest::capture_stdout([&] {
      for (int s = 0; s < n; ++s) {
        TIMING();
        FLOW_IMP();
        SAL_IMP();
        after();
        FLOW_UPDATE();
      }
    });
  }
};

// The water of the basin and its salt (m3, m3 ppt): a wet cell's depth, a dry cell's kept water.
struct Totals {
  double water = 0.0, salt = 0.0;
};
Totals totals() {
  const FLOW_DEF& f = g_flow;
  Totals t;
  for (int i = 1; i <= g_geo.ncells; ++i) {
    const double d = f.iwet(i) == 1 ? static_cast<double>(f.p(i)) / f.grav - g_geo.zb(i) : f.hheld(i);
    const double v = d * g_geo.areap(i) * STRUCT_PORE_SHARE(i);
    t.water += v;
    t.salt += v * g_sal.sal(i);
  }
  return t;
}

// Three hours of the flood (an hour and a half on the mesh), with two and three time levels.
// Before the storage term took the water the cells held, the salt fell 6.9e-3 (Cartesian), 8.2e-3
// (three levels) and 5.3e-3 (mesh) beyond the water, and flooded cells held as little as 0.97, 0.45
// and 0.26 ppt: a land cell joining the wet set took its dry level's depth, with the land's 0 ppt,
// as its old water. Now 4e-8 to 7e-8, and 29.9994 to 30.0001 ppt.
TEST_P(SeaFloodsLand, SaltFollowsTheWaterAndStaysTheSeas) {
  const FloodCase& c = GetParam();
  if (c.mesh) {
    ASSERT_TRUE(meshgen::gmsh_available()) << "gmsh is needed (scripts install it)";
  }
  start_run("flood.tqcards",
            floodtest::write_basin(dir, c.mesh, std::to_string(c.minutes / 60.0)) +
                "CALC_SALINITY ON\nSALINITY_IC_DATASET sal0.txt\n" + c.cards,
            floodtest::level0);
  ASSERT_EQ(g_geo.ncellpoly > 0, c.mesh);
  const Totals t0 = totals();
  int land = 0;
  for (int i = 1; i <= g_geo.ncells; ++i)
    if (!floodtest::sea_side(g_geo.x(i))) {
      ++land;
      ASSERT_EQ(g_flow.iwet(i), 0) << i;
    }
  ASSERT_GT(land, g_geo.ncells / 2);
  double worst = 0.0;
  float lo = 1e30f, hi = -1e30f;
  int dried = 0;  // cells that dried after they were wet
  const int steps = c.minutes * 60 / 30;
  run_steps(steps, [&] {
    const Totals t = totals();
    worst = std::max(worst, std::fabs(t.salt / t0.salt - t.water / t0.water));
    for (int i = 1; i <= g_geo.ncells; ++i) {
      if (g_flow.iwet(i) == 0) {
        dried += g_flow.iwet1(i) == 1;
        continue;
      }
      lo = std::min(lo, g_sal.sal(i)), hi = std::max(hi, g_sal.sal(i));
    }
  });
  int flooded = 0;
  for (int i = 1; i <= g_geo.ncells; ++i) flooded += g_flow.iwet(i) == 1 && !floodtest::sea_side(g_geo.x(i));
  RecordProperty("salt_beyond_water", std::to_string(worst));
  RecordProperty("salinity_range", std::to_string(lo) + " " + std::to_string(hi));
  // Most of the land flooded and cells dried again behind the front.
  EXPECT_GT(flooded, land / 2);
  EXPECT_GT(dried, 100);
  EXPECT_LT(worst, 1.0e-6);
  EXPECT_GE(lo, floodtest::kSeaSalinity - 1.0e-3f);
  EXPECT_LE(hi, floodtest::kSeaSalinity + 1.0e-3f);
}

INSTANTIATE_TEST_SUITE_P(Grids, SeaFloodsLand,
                         testing::Values(FloodCase{"Cartesian", false, 180, ""},
                                         FloodCase{"CartesianThreeLevels", false, 180, "TEMPORAL_SCHEME THREE-LEVEL\n"},
                                         FloodCase{"GmshTriangles", true, 90, ""}),
                         [](const testing::TestParamInfo<FloodCase>& i) { return std::string(i.param.name); });

}  // namespace
