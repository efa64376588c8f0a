// The printed water balance measures the water the fields hold (wet cells' depths, dry cells' kept
// stores) against the storage it counts, and prints the difference: a drying cell whose kept
// store loses water shows there, in the run a user makes. The sea flooding dry land
// (flow/flood_basin.h), whose front cells wet and dry again, on the Cartesian grid and the mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "flow/flood_basin.h"
#include "flow/flow.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "support/flow_step_hook.h"
#include "support/stored_water.h"
#include "support/test_support.h"

// The implicit flow step itself (the test programs link FLOW_IMP wrapped by the step hook).
extern "C" void __real__ZN3tqr8FLOW_IMPEv();

using namespace tqr;

namespace {

// The water a deliberately leaking step took from kept stores, m3.
double g_taken = 0.0;

// The step with the kept stores of the cells that dried in it 1 mm short (none below empty), as
// a faulty drying update would leave them, before the balance is taken.
void leaking_step() {
  FLOW_DEF& f = g_flow;
  const bool balance = f.volbalance;
  f.volbalance = false;
  __real__ZN3tqr8FLOW_IMPEv();
  f.volbalance = balance;
  for (int i = 1; i <= g_geo.ncells; ++i) {
    if (f.iwet(i) != 0 || f.iwet1(i) != 1) continue;
    const float take = std::min(f.hheld(i), 0.001f);
    f.hheld(i) -= take;
    g_taken += static_cast<double>(take) * g_geo.areap(i);
  }
  if (balance) FLOW_BALANCE();
}

// The step's and the cumulative value of every printed held-water line.
std::vector<std::pair<double, double>> held_lines(const std::string& out) {
  static const std::regex line(
      R"( Water Held in the Fields Less Storage:\s+(\S+) m3, Cumulative:\s+(\S+) m3)");
  std::vector<std::pair<double, double>> v;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
    v.push_back({std::stod((*it)[1].str()), std::stod((*it)[2].str())});
  return v;
}

struct HeldCase {
  const char* name;
  bool mesh, leak;
};
void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class HeldWater : public tqrtest::FlowStepTest, public testing::WithParamInterface<HeldCase> {
 protected:
  void TearDown() override {
    g_flow_imp_test_hook = nullptr;
    FlowStepTest::TearDown();
  }
};

// An hour of the flood, a line per step. Honest kept stores: the fields hold what the storage
// counted, to round-off (2e-8 of the basin's water). Kept stores 1 mm short in every drying cell:
// each step's line shows that step's loss, and the cumulative line the run's.
TEST_P(HeldWater, ThePrintedBalanceSeesTheKeptStores) {
  const HeldCase& c = GetParam();
  if (c.mesh) {
    ASSERT_TRUE(meshgen::gmsh_available()) << "gmsh is needed (scripts install it)";
  }
  start_run("flood.tqcards", floodtest::write_basin(dir, c.mesh, "1") + "WATER_VOLUME_BALANCE ON\n",
            floodtest::level0);
  g_taken = 0.0;
  if (c.leak) g_flow_imp_test_hook = leaking_step;
  const double w0 = tqrtest::stored_water();
  int dried = 0;
  std::vector<double> taken;  // g_taken after each step
  const std::string out = tqrtest::capture_stdout([&] {
    for (int s = 0; s < 120; ++s) {
      TIMING();
      FLOW_IMP();
      for (int i = 1; i <= g_geo.ncells; ++i) dried += g_flow.iwet(i) == 0 && g_flow.iwet1(i) == 1;
      taken.push_back(g_taken);
      FLOW_UPDATE();
    }
  });
  const auto lines = held_lines(out);
  ASSERT_EQ(lines.size(), 120u) << out.substr(0, 2000);
  // Cells dried after they had flooded.
  ASSERT_GT(dried, 20);
  const double roundoff = 2.0e-8 * w0;
  // A printed value against a value: four significant digits.
  auto printed = [&](double p, double v) { return std::fabs(p - v) <= roundoff + 1.0e-3 * std::fabs(v); };
  // The fields' water against the printed storage, and the difference against both.
  const double made = tqrtest::stored_water() - w0 - g_flow.volstore;
  EXPECT_NEAR(g_flow.volheld, made, roundoff);
  EXPECT_PRED2(printed, lines.back().second, g_flow.volheld);
  RecordProperty("held_less_storage_m3", std::to_string(g_flow.volheld));
  if (!c.leak) {
    EXPECT_NEAR(g_flow.volheld, 0.0, roundoff);
    return;
  }
  EXPECT_GT(g_taken, 1000.0 * roundoff);
  EXPECT_NEAR(g_flow.volheld, -g_taken, roundoff);
  for (size_t k = 0; k < lines.size(); ++k)
    EXPECT_PRED2(printed, lines[k].first, -(taken[k] - (k > 0 ? taken[k - 1] : 0.0))) << "step " << k + 1;
}

INSTANTIATE_TEST_SUITE_P(Grids, HeldWater,
                         testing::Values(HeldCase{"Cartesian", false, false}, HeldCase{"CartesianLeaking", false, true},
                                         HeldCase{"GmshTriangles", true, false},
                                         HeldCase{"GmshTrianglesLeaking", true, true}),
                         [](const testing::TestParamInfo<HeldCase>& i) { return std::string(i.param.name); });

}  // namespace
