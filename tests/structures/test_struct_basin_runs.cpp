// A culvert through an embankment from a river into a retention basin that is dry at the start:
// the river west of x = 300 m (bed -2 m), the embankment 300-340 m (land), the basin east of it
// with its bed at +0.506 m in its first cells rising to +1.0 m at the east end, one circular
// culvert (radius 0.6 m, inverts +0.2 m on the basin side and 0 m on the river side) from the
// river's last cells to the basin's first at y = 100 m, whose basin cell the culvert lowers to its
// invert; the river's level rises from 0 to 1.4 m over 3 h at its west edge, 60 s steps. The run
// starts from levels as a modeller writes them: 0 in the river, each basin cell at the bed the
// grid gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../geospatial/gmsh_mesh.h"
#include "flow/flow.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "structures/struct_water.h"
#include "structures/structures.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

constexpr double kLen = 600.0, kWidth = 200.0, kRiver = 300.0, kBasin = 340.0, kDx = 20.0;
constexpr double kFirst = 0.506;  // the basin's bed at the centre of its first column of cells

// Bed depth (m, positive down).
double depth(double x, double) {
  if (x < kRiver + 0.01) return 2.0;
  if (x < kBasin - 0.01) return -2.0;
  return -(kFirst + 0.494 * std::max(0.0, x - kBasin - 0.5 * kDx) / (kLen - kBasin - 0.5 * kDx));
}

std::string culvert(int basin, int river) {
  return "CULVERT_STRUCT_BEGIN\n  CELLS " + std::to_string(basin) + " " + std::to_string(river) +
         "\n  TYPE CIRCLE\n  RADIUS 0.6\n  LENGTH 40\n  DARCY_FRICTION_FACTOR 0.02\n"
         "  MANNINGS_COEFFICIENT 0.015\n  INVERT_ELEVATIONS 0.2 0.0\n  ENTRY_HEAD_LOSS_BAY 0.5\n"
         "  ENTRY_HEAD_LOSS_SEA 0.5\n  EXIT_HEAD_LOSS_BAY 1.0\n  EXIT_HEAD_LOSS_SEA 1.0\n"
         "  OUTFLOW_ANGLES 0 180\nCULVERT_STRUCT_END\n";
}

// The river and the basin meshed by gmsh as two surfaces apart (the embankment between them is
// land), elements of about 20 m; the river's west side is node string 1.
std::string basin_geo() {
  return "h = 20;\n"
         "Point(1) = {0, 0, 0, h}; Point(2) = {300, 0, 0, h}; Point(3) = {300, 200, 0, h}; "
         "Point(4) = {0, 200, 0, h};\n"
         "Point(5) = {340, 0, 0, h}; Point(6) = {600, 0, 0, h}; Point(7) = {600, 200, 0, h}; "
         "Point(8) = {340, 200, 0, h};\n"
         "Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 4}; Line(4) = {4, 1};\n"
         "Line(5) = {5, 6}; Line(6) = {6, 7}; Line(7) = {7, 8}; Line(8) = {8, 5};\n"
         "Curve Loop(1) = {1, 2, 3, 4}; Plane Surface(1) = {1};\n"
         "Curve Loop(2) = {5, 6, 7, 8}; Plane Surface(2) = {2};\n"
         "Physical Line(1) = {4};\nPhysical Surface(1) = {1, 2};\n";
}

// What a run gives.
struct Trace {
  int cuts = 0;
  double out_of_basin = 0.0;  // water the culvert carried from the basin to the river, m3
  double into_basin = 0.0;    // water the culvert carried into the basin, m3
  double basin0 = 0.0, basin = 0.0;  // water in the basin at the start and at the end, m3
  float below = 0.0f;       // the deepest any wet cell stood below its bed at a step's end, m
  double made = 0.0, water = 0.0;  // water gained less what entered, and the water entered at its most
};

struct DryBasinCulvertRun : tqrtest::StructRecordsKept {
  // Writes the grid ("cart" or "gmsh") and the rising river and starts the run.
  std::string start(const std::string& grid) {
    std::string file, cards;
    double best[2] = {1e30, 1e30};
    int ends[2] = {0, 0};  // basin, river
    std::vector<std::pair<double, double>> centres;
    std::vector<double> beds;  // the cells' depths as the grid gives them (before any structure)
    auto near = [&](double x, double y, int id, double d) {
      centres.emplace_back(x, y);
      beds.push_back(d);
      for (int e = 0; e < 2; ++e) {
        const double d = std::hypot(x - (e == 0 ? kBasin + 0.5 * kDx : kRiver - 0.5 * kDx), y - 0.5 * kWidth);
        if (d < best[e]) best[e] = d, ends[e] = id;
      }
    };
    if (grid == "gmsh") {
      std::filesystem::create_directories(dir.path() / "gmsh");
      const meshgen::Mesh m = meshgen::gmsh_mesh(basin_geo(), (dir.path() / "gmsh").string(), depth);
      for (size_t e = 0; e < m.elems.size(); ++e) {
        double cx = 0.0, cy = 0.0, a = 0.0;
        m.centroid(e, cx, cy, a);
        double d = 0.0;
        for (int n : m.elems[e]) d += m.nodes[static_cast<size_t>(n - 1)].depth / static_cast<double>(m.elems[e].size());
        near(cx, cy, static_cast<int>(e) + 1, d);
      }
      dir.write("case.2dm", meshgen::to_2dm(m));
      file = "case.2dm";
      cards = "BOUNDARY_BEGIN\n  NODESTRING \"case.2dm\" 1\n";
    } else {
      const int nx = static_cast<int>(kLen / kDx), ny = static_cast<int>(kWidth / kDx);
      std::vector<float> d;
      std::string west;
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
          const double x = (i + 0.5) * kDx, y = (j + 0.5) * kDx;
          d.push_back(static_cast<float>(depth(x, y)));
          near(x, y, j * nx + i + 1, d.back());
          if (i == 0) west += std::to_string(j * nx + i + 1) + " ";
        }
      dir.write("case_grid.cart",
                tqrtest::cart_grid_text(std::vector<float>(nx, kDx), std::vector<float>(ny, kDx), d));
      dir.write("west.bid", "1\n" + std::to_string(ny) + "\n" + west + "\n");
      file = "case_grid.cart";
      cards = "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n";
    }
    // The starting levels as a modeller writes them: 0 in the river, each dry cell at its bed.
    std::string xy = "SCAT2D\nXYD " + std::to_string(centres.size()) + " ic " + std::to_string(centres.size()) + " x y\n";
    std::string eta = "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND " + std::to_string(centres.size()) + "\nNC " +
                      std::to_string(centres.size()) + "\nNAME \"Water_Elevation\"\nTS 0 0.0\n";
    for (size_t k = 0; k < centres.size(); ++k) {
      xy += std::to_string(k + 1) + " " + std::to_string(centres[k].first) + " " + std::to_string(centres[k].second) + "\n";
      eta += std::to_string(std::max(0.0, -beds[k])) + "\n";
    }
    dir.write("ic.xy", xy);
    dir.write("ic_eta.dat", eta + "ENDDS\n");
    dir.write("ic.sup", "SUPER\nSCAT2D \"ic.xy\"\nDATA \"ic_eta.dat\"\n");
    dir.write("river.xys", "XYS 1 3 \"river\"\n0 0\n3 1.4\n10 1.4\n");
    cards = culvert(ends[0], ends[1]) + cards +
            "  WSE_BEGIN\n    WSE_CURVE river.xys\n    TIME_INTERP_ORDER 1\n  WSE_END\nBOUNDARY_END\n";
    return start_run("case.tqcards",
                     "GRID_FILE \"" + file +
                         "\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nWATER_VOLUME_BALANCE ON\n"
                         "SIMULATION_DURATION 100 hrs\nHYDRO_TIMESTEP 60 sec\nMANNINGS_N_CONSTANT 0.025\n" +
                         cards + "INITIAL_CONDITION_FILE \"ic.sup\"\n",
                     nullptr);
  }

  // `hours` of model time.
  static Trace go(double hours) {
    Trace t;
    const double w0 = tqrtest::held_water();
    double entered = 0.0;
    const auto water = [](int i) {
      const FLOW_DEF& f = g_flow;
      const double d = f.iwet(i) == 1 ? static_cast<double>(f.p(i)) / f.grav - g_geo.zb(i) : f.hheld(i);
      return std::max(d, 0.0) * g_geo.areap(i);
    };
    const auto basin_water = [&] {
      double v = 0.0;
      for (int i = 1; i <= g_geo.ncells; ++i)
        if (g_geo.x(i) > kBasin) v += water(i);
      return v;
    };
    t.basin0 = basin_water();
    const auto each = [&] {
      const FLOW_DEF& f = g_flow;
      const GEO_DEF& g = g_geo;
      const STRUCT_DEF& s = g_struct;
      for (int i = 1; i <= g.ncells; ++i) {
        for (int k = 1; k <= g.ncface(i); ++k)
          if (g.cell2cell(k, i) > g.ncells) entered -= f.flux(k, i) * g_time.dtime;
        if (f.iwet(i) == 1) t.below = std::max(t.below, static_cast<float>(g.zb(i) - f.p(i) / f.grav));
      }
      t.out_of_basin += std::max(s.qcv(1), 0.0f) * g_time.dtime;
      t.into_basin -= std::min(s.qcv(1), 0.0f) * g_time.dtime;
      t.water = std::max(t.water, std::fabs(entered));
    };
    t.cuts = tqrtest::run_hours(hours, each);
    t.basin = basin_water();
    t.made = tqrtest::held_water() - w0 - entered;
    return t;
  }
};

// The river rising from 0 to 1.4 m over 3 h, 2 h of it, on the Cartesian grid and gmsh triangles:
// the basin holds no water at the start (its culvert cell, given a level at its grid bed 0.306 m
// above the lowered one, had held 122 and 55 m3, which the culvert passed to the river from 0.55 h
// at up to 0.2 m3/s: 71 and 37 m3), the culvert never passes water out of it, and carries the river
// into it once the river stands above the invert (1475 and 1463 m3 by 2 h), all of which the basin
// holds; no step cut, no wet cell below its bed by more than 1 mm, the water the model gained the
// water that entered.
TEST_F(DryBasinCulvertRun, CulvertPassesNothingOutOfADryBasinAndFillsItOnceTheRiverRises) {
  for (const char* grid : {"cart", "gmsh"}) {
    SCOPED_TRACE(grid);
    if (std::string(grid) == "gmsh" && !meshgen::gmsh_available()) continue;
    const std::string log = start(grid);
    ASSERT_EQ(g_struct.ncv, 1) << log;
    const Trace t = go(2.0);
    EXPECT_EQ(t.cuts, 0);
    EXPECT_LT(t.basin0, 0.1);
    EXPECT_LT(t.out_of_basin, 0.1);
    EXPECT_LE(t.below, 1e-3f);
    EXPECT_GT(t.into_basin, 1000.0);
    EXPECT_LT(t.into_basin, 2000.0);
    EXPECT_NEAR(t.basin, t.into_basin, 0.05 * t.into_basin + 1.0);
    EXPECT_LT(std::fabs(t.made), 1e-5 * t.water);
    RecordProperty(std::string(grid) + "_into_basin_m3", std::to_string(t.into_basin));
    RecordProperty(std::string(grid) + "_out_of_basin_m3", std::to_string(t.out_of_basin));
    RecordProperty(std::string(grid) + "_below_m", std::to_string(t.below));
  }
}

}  // namespace

