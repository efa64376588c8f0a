// Dam breaks run by the implicit step on the Cartesian grid and on a gmsh triangle mesh of the same
// channel, against their analytic answers: Ritter's onto a dry bed, Stoker's onto a wet one.
// The channel is 200 m long and 1.5 m wide, closed, flat (bed 1 m below the datum, no friction),
// the dam at 100 m: level 0 upstream and, downstream, 0.1 m of water (Stoker) or a dry bed (Ritter).
// 10 s in steps of 0.05 s. Depths are read as area-weighted means over strips 0.5 m long.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "flow/flow.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "geospatial/gmsh_mesh.h"
#include "geospatial/mesh_gen.h"

using namespace tqr;

namespace {

struct DamCase {
  const char* name;
  bool mesh, dry;
};
void PrintTo(const DamCase& c, std::ostream* os) { *os << c.name; }

bool g_dry_bed = false;
float dam_level(float x, float) { return x < 100.0f ? 0.0f : g_dry_bed ? -1.0f : -0.9f; }

class DamBreakGrids : public tqrtest::FlowStepTest, public testing::WithParamInterface<DamCase> {};

TEST_P(DamBreakGrids, FrontAndLevelsFollowTheAnalyticAnswer) {
  const DamCase& c = GetParam();
  g_dry_bed = c.dry;
  std::string grid = "case_grid.cart", cards = "case.tqcards";
  if (c.mesh) {
    ASSERT_TRUE(meshgen::gmsh_available()) << "gmsh is needed (scripts install it)";
    std::filesystem::create_directories(dir.path() / "g");
    const meshgen::Mesh m = meshgen::gmsh_mesh(
        "lc = 0.5;\nPoint(1) = {0, 0, 0, lc}; Point(2) = {200, 0, 0, lc}; Point(3) = {200, 1.5, 0, lc};\n"
        "Point(4) = {0, 1.5, 0, lc};\nLine(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 4}; Line(4) = {4, 1};\n"
        "Curve Loop(1) = {1, 2, 3, 4};\nPlane Surface(1) = {1};\n",
        (dir.path() / "g").string(), [](double, double) { return 1.0; });
    ASSERT_GT(m.elems.size(), 2000u);
    dir.write("dam.2dm", meshgen::to_2dm(m));
    grid = "dam.2dm", cards = "dam.tqcards";  // a case named "case" would be the fixture's telescoping grid
  } else {
    dir.write(grid, tqrtest::cart_grid_text(std::vector<float>(400, 0.5f), std::vector<float>(3, 0.5f),
                                            std::vector<float>(1200, 1.0f)));
  }
  start_run(cards,
            "GRID_FILE \"" + grid +
                "\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 0.05 sec\nSIMULATION_DURATION 10 sec\n"
                "RAMP_DURATION 0 hrs\nBOTTOM_FRICTION_COEF_CONSTANT 0\nUSE_WALL_FRICTION OFF\n",
            dam_level);
  ASSERT_EQ(g_geo.ncellpoly > 0, c.mesh);
  std::string out;
  while (g_time.timesec < 9.999f) out += steps(1);
  EXPECT_EQ(out.find("Time Step Reduced"), std::string::npos);
  EXPECT_LT(g_flow.volfilm, 1e-6);

  // Depth against the distance from the dam, strips of 0.5 m.
  const FLOW_DEF& f = g_flow;
  std::vector<double> vol(400, 0.0), area(400, 0.0);
  for (int i = 1; i <= g_geo.ncells; ++i) {
    const int b = std::clamp(static_cast<int>(g_geo.x(i) / 0.5f), 0, 399);
    const double h = f.iwet(i) == 1 ? f.p(i) * f.gravinv - g_geo.zb(i) : 0.0;
    vol[static_cast<size_t>(b)] += h * g_geo.areap(i);
    area[static_cast<size_t>(b)] += g_geo.areap(i);
  }
  std::vector<std::pair<double, double>> p;
  for (size_t k = 0; k < 400; ++k)
    if (area[k] > 0.0) p.push_back({0.25 + 0.5 * static_cast<double>(k) - 100.0, vol[k] / area[k]});
  ASSERT_GT(p.size(), 390u);
  auto last_above = [&](double depth) {
    double x = -1e9;
    for (const auto& [xk, h] : p)
      if (h > depth) x = std::max(x, xk);
    return x;
  };
  // Upstream of the rarefaction's head (-c0 t = -31.3 m) the water has hardly moved.
  for (const auto& [x, h] : p)
    if (x < -36.0) {
      EXPECT_NEAR(h, 1.0, 2e-2) << x;
    }
  if (!c.dry) {
    // The level between the rarefaction's tail (+3.50 m) and the bore (+31.05 m): 0.3962 m.
    double sum = 0.0;
    int n = 0;
    for (const auto& [x, h] : p)
      if (x > 8.0 && x < 26.0) sum += h, ++n;
    const double hm = sum / n;
    EXPECT_NEAR(hm / 0.3962, 1.0, 0.03) << "h_m " << hm;
    const double bore = last_above(0.5 * (0.3962 + 0.1));
    EXPECT_NEAR(bore, 31.05, 2.0);
    RecordProperty("h_m", std::to_string(hm));
    RecordProperty("bore", std::to_string(bore));
  } else {
    // Depth at the dam 4/9 h0; the depth of 0.1 m at (2 c0 - 3 sqrt(g 0.1)) t = 32.93 m. The
    // implicit step's threshold depth holds the thin tip back (measured 24.3 m on the Cartesian
    // grid, 27.3 m on the mesh), but no water runs ahead of the analytic front, 2 c0 t = 62.6 m.
    double hdam = 0.0;
    for (const auto& [x, h] : p)
      if (std::fabs(x) < 0.5) hdam += 0.5 * h;
    EXPECT_NEAR(hdam / (4.0 / 9.0), 1.0, 0.03) << "depth at the dam " << hdam;
    const double front = last_above(0.1);
    EXPECT_GT(front, 32.93 - 10.0);
    EXPECT_LT(front, 32.93 + 3.0);
    EXPECT_LT(last_above(1e-3), 62.6);
    RecordProperty("depth_at_dam", std::to_string(hdam));
    RecordProperty("front", std::to_string(front));
  }
}

INSTANTIATE_TEST_SUITE_P(Grids, DamBreakGrids,
                         testing::Values(DamCase{"RitterCartesian", false, true}, DamCase{"RitterMesh", true, true},
                                         DamCase{"StokerCartesian", false, false},
                                         DamCase{"StokerMesh", true, false}),
                         [](const testing::TestParamInfo<DamCase>& i) { return std::string(i.param.name); });

}  // namespace
