// A tide gate across a closed basin: 940 x 560 m, a channel 2.5 m deep west of the gate's 20 m
// column (x = 460-480 m), a shelf east of it whose bed stands 0.2 m above the datum, no open
// boundary. The water west of the gate starts 0.5 m above the datum, the shelf dry (its level at
// the datum, below its bed); the gate passes the channel's water onto the shelf until the two stand
// level. Walled, the column is a wall (bed 1 m above the datum) but for an 80 m gap (y = 240-320 m)
// that the gate fills. On 20 m gmsh triangles and on the Cartesian grid of 20 m cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "geospatial/gmsh_mesh.h"
#include "structures/struct_water.h"
#include "structures/structures.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

constexpr double kCol0 = 460.0, kCol1 = 480.0, kDx = 20.0;
constexpr int kNx = 47, kNy = 28;
constexpr double kGap0 = 240.0, kGap1 = 320.0;
constexpr float kWest = 0.5f, kShelf = 0.2f, kWall = 1.0f;

// Bed depth (m, positive down).
double depth(double x, double y, bool wall) {
  if (wall && x > kCol0 - 0.01 && x < kCol1 + 0.01 && (y < kGap0 + 0.01 || y > kGap1 - 0.01)) return -kWall;
  return x < kCol1 - 0.01 ? 2.5 : -kShelf;
}
float start_level(float x, float) { return x < kCol0 ? kWest : 0.0f; }

struct Trace {
  double water = 0.0, made = 0.0;  // the water at the start, and the water gained since, m3
  double film = 0.0;               // water added to drying cells, m3
  double printed = 1e30;           // the last cumulative water made the run printed, m3
  bool added = false;              // the run printed water added to drying cells
  float fastest = 0.0f;
  float highest = -1e9f;  // the highest level of a wet cell at the end of a step, m
  int cuts = 0;
  float west = 0.0f, east = 0.0f;  // the mean levels of the wet cells on either side at the end, m
  double eastwet = 0.0, eastall = 0.0;  // the shelf's wet area at the end, and its whole area, m2
};

struct ClosedShelfGateRun : tqrtest::StructRecordsKept {
  // The gate on the column's cells (walled: those of the gap).
  void start(bool mesh, bool wall = false) {
    std::filesystem::remove(dir.path() / "case.tel");  // a telescoping file would be read as the grid
    std::vector<int> col;
    std::string file;
    const auto bed = [wall](double x, double y) { return depth(x, y, wall); };
    const auto gate = [wall](double y) { return !wall || (y > kGap0 && y < kGap1); };
    if (mesh) {
      std::filesystem::create_directories(dir.path() / "gmsh");
      meshgen::Mesh m = meshgen::gmsh_mesh(meshgen::column_channel_geo(940, 560, kCol0, kCol1, kDx),
                                           (dir.path() / "gmsh").string(), bed);
      m.strings.clear();  // closed
      for (int e : tqrtest::column_elements(m, kCol0, kCol1)) {
        double cx = 0.0, cy = 0.0, a = 0.0;
        m.centroid(static_cast<size_t>(e - 1), cx, cy, a);
        if (gate(cy)) col.push_back(e);
      }
      dir.write("case.2dm", meshgen::to_2dm(m));
      file = "case.2dm";
    } else {
      std::vector<float> d;
      for (int j = 0; j < kNy; ++j)
        for (int i = 0; i < kNx; ++i) {
          d.push_back(static_cast<float>(bed(kDx * (i + 0.5), kDx * (j + 0.5))));
          if (i == 23 && gate(kDx * (j + 0.5))) col.push_back(j * kNx + i + 1);
        }
      dir.write("case_grid.cart",
                tqrtest::cart_grid_text(std::vector<float>(kNx, kDx), std::vector<float>(kNy, kDx), d));
      file = "case_grid.cart";
    }
    std::string ids = std::to_string(col.size());
    for (int i : col) ids += " " + std::to_string(i);
    const std::string cards =
        "TIDEGATE_STRUCT_BEGIN\n  CELL_IDS " + ids +
        "\n  ORIENTATION_SEA WEST\n  DISTRIBUTION_COEFFICIENT 1\n  FLOW_COEFFICIENT_FROM_BAY 0.6\n"
        "  FLOW_COEFFICIENT_FROM_SEA 0.6\n  OPENING_HEIGHT 0.5\n  BOTTOM_ELEVATION -0.5\n  METHOD 1\n"
        "  SCHED_OPERATION_TYPE UNCONTROLLED\nTIDEGATE_STRUCT_END\n";
    start_run("case.tqcards",
              "GRID_FILE \"" + file +
                  "\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nWATER_VOLUME_BALANCE ON\n"
                  "SIMULATION_DURATION 100 hrs\nHYDRO_TIMESTEP 60 sec\nRAMP_DURATION 0.25 hrs\n"
                  "MANNINGS_N_CONSTANT 0.025\n" + cards,
              start_level);
  }

  static Trace go(int n) {
    Trace t;
    t.water = tqrtest::held_water();
    const std::string out = steps(n, [&] {
      for (int i = 1; i <= g_geo.ncells; ++i) {
        if (g_flow.iwet(i) != 1) continue;
        t.fastest = std::max(t.fastest, std::hypot(g_flow.u(i), g_flow.v(i)));
        t.highest = std::max(t.highest, g_flow.p(i) / g_flow.grav);
      }
    });
    t.made = tqrtest::held_water() - t.water;
    t.film = g_flow.volfilm;
    t.cuts = tqrtest::step_cuts(out);
    const std::string key = "Cumulative Water Percent Mass Error:";
    const size_t at = out.rfind(key);
    const size_t m = at == std::string::npos ? at : out.find("Water Made:", at);
    if (m != std::string::npos && m < out.find('\n', at)) t.printed = std::stod(out.substr(m + 11));
    t.added = out.find("Water Added to Drying Cells") != std::string::npos;
    double lv[2] = {0.0, 0.0}, area[2] = {0.0, 0.0};
    for (int i = 1; i <= g_geo.ncells; ++i) {
      const bool east = g_geo.x(i) > kCol1;
      if (east) t.eastall += g_geo.areap(i);
      if (g_flow.iwet(i) != 1 || (g_geo.x(i) >= kCol0 && !east)) continue;
      lv[east] += g_flow.p(i) / g_flow.grav * g_geo.areap(i);
      area[east] += g_geo.areap(i);
      if (east) t.eastwet += g_geo.areap(i);
    }
    t.west = static_cast<float>(lv[0] / area[0]);
    t.east = static_cast<float>(lv[1] / area[1]);
    const std::string grid = g_geo.ncellpoly > 0 ? "gmsh_" : "cartesian_";
    ::testing::Test::RecordProperty(grid + "water_made_m3", std::to_string(t.made));
    ::testing::Test::RecordProperty(grid + "highest_level_m", std::to_string(t.highest));
    ::testing::Test::RecordProperty(grid + "cuts", std::to_string(t.cuts));
    ::testing::Test::RecordProperty(grid + "printed_water_made_m3", std::to_string(t.printed));
    return t;
  }
};

// 2 h: the gate keeps the basin's water to round-off, by the stored water and by the Water Made the
// run prints (measured 1.4e-3 and 9e-4 m3 on the mesh, -4e-4 and -7e-4 m3 on the Cartesian grid, of
// 7.8e5), and prints no water added to drying cells (before, the shelf's cells that the gate's
// water wetted at the start kept the initial level below their beds as their previous level, and
// the first step filled that gap with the water the gate passed: of 7.8e5 m3, 1,760 lost on the
// mesh and 480 on the Cartesian grid in the first step), adds none to drying cells and cuts no step; the shelf wets whole and the
// two sides end level with each other between the shelf's bed and the channel's start.
TEST_F(ClosedShelfGateRun, TheGateOntoADryShelfKeepsTheBasinsWater) {
  for (const bool mesh : {true, false}) {
    SCOPED_TRACE(mesh ? "gmsh" : "cartesian");
    if (mesh && !meshgen::gmsh_available()) continue;
    start(mesh);
    const Trace t = go(120);
    // Measured: 5.2e-3 m3 made on the mesh, 2.0e-3 m3 on the Cartesian grid (0.92 m3 before the
    // gate's level response was measured, its steps near level ending at the outer-iteration
    // limit with 0.008 m3 left in the continuity).
    EXPECT_LT(std::fabs(t.made), 1e-6 * t.water) << t.made << " m3";
    EXPECT_LT(std::fabs(t.printed), 1e-6 * t.water) << t.printed << " m3";
    EXPECT_EQ(t.film, 0.0);
    EXPECT_FALSE(t.added);
    EXPECT_EQ(t.cuts, 0);
    // A 0.3 m head over the shelf's bed drives at most sqrt(2 g 0.3) = 2.4 m/s.
    EXPECT_LT(t.fastest, 2.5f);
    EXPECT_GT(t.fastest, 0.05f);
    EXPECT_GE(t.eastwet, 0.99 * t.eastall);
    EXPECT_NEAR(t.east, t.west, 0.02f);
    EXPECT_GT(t.east, kShelf + 0.05f);
    EXPECT_LT(t.west, kWest - 0.05f);
  }
}

// The gate in the wall's gap, 2 h, on the mesh and its Cartesian twin: no water made or added to
// drying cells, no cut, no cell above the channel that feeds it, the shelf wetting. On the mesh the
// two elements at the gap's southern end, walled in but for the gate, fill no higher than the
// channel, and their level is no side's level of the gate's law. Before, they took their width's
// share of the whole gate's water, rose to 1.085 m over the wall's 1 m top and wet wall elements
// that ended steps below their beds (6.1e-4 m3 added to drying cells, 2 cuts); and before the
// gate's level response was measured the mesh's third step ended short of convergence while the
// gate's discharge, relaxed towards its law by the storage of the cells beside it alone, crept from
// 2.1 to 3.8 m3/s over its outer iterations as the shelf's first elements wetted (1 cut). Measured
// now: no cut on either grid; the highest level 0.4997 m on the mesh and 0.4987 m on the Cartesian
// grid, water made 5.3e-3 and -3.9e-3 m3 of 7.6e5 and 7.7e5, the shelf 97 % wet at the end.
TEST_F(ClosedShelfGateRun, AGateInAWallsGapFillsNoCellAboveTheChannel) {
  for (const bool mesh : {true, false}) {
    SCOPED_TRACE(mesh ? "gmsh" : "cartesian");
    if (mesh && !meshgen::gmsh_available()) continue;
    start(mesh, true);
    const Trace t = go(120);
    EXPECT_LT(std::fabs(t.made), 1e-6 * t.water) << t.made << " m3";
    EXPECT_LT(std::fabs(t.printed), 1e-6 * t.water) << t.printed << " m3";
    EXPECT_EQ(t.film, 0.0);
    EXPECT_FALSE(t.added);
    EXPECT_EQ(t.cuts, 0);
    EXPECT_LT(t.highest, kWest + 0.02f);
    EXPECT_GT(t.highest, kWest - 0.1f);
    EXPECT_LT(t.fastest, 2.5f);
    EXPECT_GT(t.eastwet, 0.5 * t.eastall);
    EXPECT_GT(t.east, kShelf);
    EXPECT_LT(t.east, kWest);
  }
}

}  // namespace
