// A shelf draining into a channel in a closed basin: 940 x 560 m, a channel 2.5 m deep west of
// x = 460 m, a flat shelf east of x = 480 m whose bed stands 0.2 m above the datum. The shelf
// starts with 0.2 m of water (level +0.4 m), the channel at -0.3 m; the shelf's water runs over
// its edge into the channel. With a wall along the shelf's edge (its bed 1 m above the datum) the
// water leaves through an 80 m gap in it. On 20 m gmsh triangles, on the Cartesian grid of 20 m
// cells, and on a telescoping grid of 20 m cells refined to 10 m along the shelf's edge; 6 h of
// 60 s steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "geospatial/gmsh_mesh.h"
#include "../geospatial/tel_test_util.h"
#include "support/stored_water.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

constexpr double kCol0 = 460.0, kCol1 = 480.0, kDx = 20.0, kLength = 940.0, kWidth = 560.0;
constexpr double kGap0 = 240.0, kGap1 = 320.0;  // the gap in the wall
constexpr float kShelf = 0.2f, kWall = 1.0f, kShelfLevel = 0.4f, kChannelLevel = -0.3f;

enum class Kind { kMesh, kCartesian, kTelescoping };

// Bed depth (m, positive down) at (x, y).
double depth(double x, double y, bool wall) {
  if (wall && x > kCol0 - 0.01 && x < kCol1 + 0.01 && (y < kGap0 + 0.01 || y > kGap1 - 0.01)) return -kWall;
  return x < kCol1 - 0.01 ? 2.5 : -kShelf;
}
float start_level(float x, float) { return x > kCol0 ? kShelfLevel : kChannelLevel; }

struct ShelfCase {
  const char* name;
  Kind kind;
  bool wall;
};
void PrintTo(const ShelfCase& c, std::ostream* os) { *os << c.name; }

// The water on the shelf (east of the column), m3.
double shelf_water() {
  double v = 0.0;
  for (int i = 1; i <= g_geo.ncells; ++i)
    if (g_geo.x(i) > kCol1) v += tqrtest::cell_water(i) * g_geo.areap(i);
  return v;
}

// The discharge of a free overfall over the shelf's edge, m3/s: over every face between a wet shelf
// cell and a wet channel cell whose level lies below the shelf's bed, the critical discharge
// sqrt(g) hc^1.5 of the shelf cell's depth h (hc = 2 h / 3) along the face.
double overfall() {
  double q = 0.0;
  for (int i = 1; i <= g_geo.ncells; ++i) {
    if (g_geo.x(i) < kCol1 || g_flow.iwet(i) != 1) continue;
    for (int k = 1; k <= g_geo.ncface(i); ++k) {
      const int j = g_geo.cell2cell(k, i);
      if (j > g_geo.ncells || g_geo.x(j) > kCol1 || g_flow.iwet(j) != 1) continue;
      if (g_flow.p(j) * g_flow.gravinv >= g_geo.zb(i)) continue;
      const double hc = 2.0 / 3.0 * (g_flow.p(i) * g_flow.gravinv - g_geo.zb(i));
      q += std::sqrt(static_cast<double>(g_flow.grav)) * std::pow(hc, 1.5) * g_geo.ds(k, i);
    }
  }
  return q;
}

struct Trace {
  double water = 0.0, made = 0.0;  // the basin's water at the start and the water gained since, m3
  double shelf0 = 0.0, shelf = 0.0;  // the shelf's water at the start and at the end, m3
  double loss = 0.0, fall = 0.0;  // the shelf's water lost over step kRateStep, m3/s, and the
                                  // overfall discharge at its ends (mean), m3/s
  float fastest = 0.0f;
  int cuts = 0;
};
constexpr int kRateStep = 6;  // past the start's surge

class ShelfDrain : public tqrtest::FlowStepTest, public testing::WithParamInterface<ShelfCase> {
 protected:
  // Writes the grid of the case; returns its grid card.
  std::string grid_card(const ShelfCase& c) {
    std::filesystem::remove(dir.path() / "case.tel");  // a telescoping file would be read as the grid
    if (c.kind == Kind::kMesh) {
      std::filesystem::create_directories(dir.path() / "gmsh");
      meshgen::Mesh m = meshgen::gmsh_mesh(meshgen::column_channel_geo(kLength, kWidth, kCol0, kCol1, kDx),
                                           (dir.path() / "gmsh").string(),
                                           [&](double x, double y) { return depth(x, y, c.wall); });
      m.strings.clear();  // closed
      dir.write("case.2dm", meshgen::to_2dm(m));
      return "GRID_FILE \"case.2dm\"\n";
    }
    const int nx = 47, ny = 28;
    if (c.kind == Kind::kCartesian) {
      std::vector<float> d;
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) d.push_back(static_cast<float>(depth(kDx * (i + 0.5), kDx * (j + 0.5), c.wall)));
      dir.write("case_grid.cart",
                tqrtest::cart_grid_text(std::vector<float>(nx, kDx), std::vector<float>(ny, kDx), d));
      return "GRID_FILE \"case_grid.cart\"\n";
    }
    std::vector<teltest::TelRec> recs = teltest::refined_recs(
        nx, ny, static_cast<float>(kDx), 1.0f, [](int ci, int) { return ci >= 21 && ci <= 25; }, teltest::by_rows);
    for (teltest::TelRec& r : recs) r.depth = static_cast<float>(depth(r.x, r.y, c.wall));
    dir.write("case.tel", teltest::tel_text(recs));
    return "TELESCOPING_FILE \"case.tel\"\n";
  }

  Trace run(const ShelfCase& c, int n) {
    start_run("case.tqcards",
              grid_card(c) +
                  "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nWATER_VOLUME_BALANCE ON\nSIMULATION_DURATION 100 hrs\n"
                  "HYDRO_TIMESTEP 60 sec\nRAMP_DURATION 0 hrs\nMANNINGS_N_CONSTANT 0.025\n",
              start_level);
    Trace t;
    t.water = tqrtest::stored_water();
    t.shelf0 = shelf_water();
    double before = 0.0;
    int step = 0;
    steps(n, [&] {
      for (int i = 1; i <= g_geo.ncells; ++i)
        if (g_flow.iwet(i) == 1) t.fastest = std::max(t.fastest, std::hypot(g_flow.u(i), g_flow.v(i)));
      ++step;
      if (step == kRateStep - 1) {
        before = shelf_water();
        t.fall = overfall();
      } else if (step == kRateStep) {
        t.loss = (before - shelf_water()) / g_time.dtime;
        t.fall = 0.5 * (t.fall + overfall());
      }
    });
    t.made = tqrtest::stored_water() - t.water;
    t.shelf = shelf_water();
    t.cuts = g_time.ncuts;
    return t;
  }
};

// The basin keeps its water to 1e-7 of it on every grid (before, the Cartesian and telescoping
// grids lost 0.2-0.9 m3 of 6.2e5, 3.4e-7 to 1.5e-6: the pressure correction's storage term took
// the weighted levels apart, and in cells whose level stayed put their rounding was the same
// source at every step), and drying adds no water. The shelf loses water, no faster than the
// 0.7 m fall from the shelf's level to the channel's drives, sqrt(2 g 0.7) = 3.7 m/s; the grids
// of square cells cut no step.
TEST_P(ShelfDrain, TheBasinKeepsItsWaterWhileTheShelfDrains) {
  const ShelfCase& c = GetParam();
  if (c.kind == Kind::kMesh) {
    ASSERT_TRUE(meshgen::gmsh_available()) << "gmsh is needed (scripts install it)";
  }
  const Trace t = run(c, 360);
  EXPECT_LT(std::fabs(t.made), 1.0e-7 * t.water) << t.made << " m3";
  EXPECT_EQ(g_flow.volfilm, 0.0);
  EXPECT_LT(t.shelf, t.shelf0 - 100.0);
  EXPECT_GT(t.fastest, 0.5f);
  EXPECT_LT(t.fastest, 3.7f);
  if (c.kind != Kind::kMesh) {
    EXPECT_EQ(t.cuts, 0);
  }
  char text[96];
  std::snprintf(text, sizeof text, "made %.3e of %.4e m3, shelf %.4e -> %.4e m3, %d cuts", t.made, t.water, t.shelf0,
                t.shelf, t.cuts);
  RecordProperty("figures", text);
}

// The shelf drains over its edge as a free overfall: after 6 h it keeps less than half its water
// and more than 0.15 of it (a cell dries holding up to 0.05 m of the 0.2 m it started with, and
// keeps it); the step is cut at most 5 times; at a steady step past the start the water it loses
// lies within 10 % of the critical discharge of the depths on its edge (the level below the drop
// does not reach back over the edge; a face depth taken down the drop would pass several times
// it). Measured: 24-25 % of the water left on the open shelves, 29-30 % behind the Cartesian and
// telescoping walls, 38 % behind the mesh's; no cut but one behind the mesh's wall; the loss
// 0.965-1.001 of the overfall. Before, the cells on the edge dried and dammed the shelf (92-99 % left, and 45 cuts
// behind the mesh's wall).
TEST_P(ShelfDrain, TheShelfDrainsOverItsEdgeWithFewStepCuts) {
  const ShelfCase& c = GetParam();
  if (c.kind == Kind::kMesh && !meshgen::gmsh_available()) GTEST_SKIP() << "gmsh is needed";
  const Trace t = run(c, 360);
  EXPECT_LT(t.shelf, 0.5 * t.shelf0);
  EXPECT_GT(t.shelf, 0.15 * t.shelf0);
  EXPECT_LE(t.cuts, 5);
  EXPECT_GT(t.fall, 1.0);
  EXPECT_GT(t.loss, 0.9 * t.fall);
  EXPECT_LT(t.loss, 1.1 * t.fall);
  char text[128];
  std::snprintf(text, sizeof text, "shelf %.4e -> %.4e m3 (%.3f), %d cuts, loss %.3f of the overfall %.2f m3/s", t.shelf0,
                t.shelf, t.shelf / t.shelf0, t.cuts, t.loss / t.fall, t.fall);
  RecordProperty("figures", text);
}

INSTANTIATE_TEST_SUITE_P(Grids, ShelfDrain,
                         testing::Values(ShelfCase{"Mesh", Kind::kMesh, false}, ShelfCase{"MeshWall", Kind::kMesh, true},
                                         ShelfCase{"Cartesian", Kind::kCartesian, false},
                                         ShelfCase{"CartesianWall", Kind::kCartesian, true},
                                         ShelfCase{"Telescoping", Kind::kTelescoping, false},
                                         ShelfCase{"TelescopingWall", Kind::kTelescoping, true}),
                         [](const testing::TestParamInfo<ShelfCase>& i) { return std::string(i.param.name); });

}  // namespace
