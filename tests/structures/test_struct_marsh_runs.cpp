// Two culverts through a causeway across a creek onto a marsh that is dry at the start, on every
// grid kind: the creek west of x = 950 m (bed -3 m), the causeway 950-1000 m (land), the marsh
// east of it rising from +0.3 m to +0.8 m at the east end, two circular culverts (radius 0.75 m,
// inverts 0 m) from the creek's last cells to the marsh's first at y = 250 and 750 m, a 1.2 m M2
// tide on the west edge from a level of 0, 60 s steps. The marsh wets as far as the culverts'
// water reaches, the same on the Cartesian grid, a telescoping grid with half-size cells on the
// marsh side of the causeway and gmsh triangles; no culvert draws more from a cell than it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../geospatial/gmsh_mesh.h"
#include "../geospatial/tel_test_util.h"
#include "flow/flow.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "structures/struct_water.h"
#include "structures/structures.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

constexpr double kLen = 2000.0, kWidth = 1000.0, kCol0 = 950.0, kCol1 = 1000.0;
constexpr double kEnds[2] = {250.0, 750.0};  // the culverts' y

// Bed depth (m, positive down): the creek 3 m, the causeway 3 m above the datum, the marsh +0.3 m
// rising to +0.8 m.
double depth(double x, double) {
  if (x < kCol0 + 0.01) return 3.0;
  if (x < kCol1 - 0.01) return -3.0;
  return -(0.3 + 0.5 * (x - kCol1) / (kLen - kCol1));
}

std::string culvert(int bay, int sea) {
  return "CULVERT_STRUCT_BEGIN\n  CELLS " + std::to_string(bay) + " " + std::to_string(sea) +
         "\n  TYPE CIRCLE\n  RADIUS 0.75\n  LENGTH 50\n  DARCY_FRICTION_FACTOR 0.02\n"
         "  MANNINGS_COEFFICIENT 0.015\n  INVERT_ELEVATIONS 0 0\n  ENTRY_HEAD_LOSS_BAY 0.5\n"
         "  ENTRY_HEAD_LOSS_SEA 0.5\n  EXIT_HEAD_LOSS_BAY 1.0\n  EXIT_HEAD_LOSS_SEA 1.0\n"
         "  OUTFLOW_ANGLES 0 180\nCULVERT_STRUCT_END\n";
}

// The creek and the marsh meshed by gmsh as two surfaces apart (the causeway between them is
// land), elements of about h metres; the creek's west side is node string 1.
std::string marsh_geo(int h) {
  std::string g = "h = " + std::to_string(h) + ";\n";
  g += "Point(1) = {0, 0, 0, h}; Point(2) = {950, 0, 0, h}; Point(3) = {950, 1000, 0, h}; "
       "Point(4) = {0, 1000, 0, h};\n"
       "Point(5) = {1000, 0, 0, h}; Point(6) = {2000, 0, 0, h}; Point(7) = {2000, 1000, 0, h}; "
       "Point(8) = {1000, 1000, 0, h};\n"
       "Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 4}; Line(4) = {4, 1};\n"
       "Line(5) = {5, 6}; Line(6) = {6, 7}; Line(7) = {7, 8}; Line(8) = {8, 5};\n"
       "Curve Loop(1) = {1, 2, 3, 4}; Plane Surface(1) = {1};\n"
       "Curve Loop(2) = {5, 6, 7, 8}; Plane Surface(2) = {2};\n"
       "Physical Line(1) = {4};\nPhysical Surface(1) = {1, 2};\n";
  return g;
}

float zero_level(float, float) { return 0.0f; }

// What a run gives.
struct Trace {
  int cuts = 0;
  double wetarea = 0.0;  // the marsh's area wet at the end of a step, at its most, m2
  double passed = 0.0;   // water the culverts carried onto the marsh (none back counted), m3
  float below = 0.0f;    // the deepest a culvert's end cell stood below its bed at a step's end, m
  float peak = 0.0f;     // the largest culvert discharge, m3/s
  // The most any step's culverts drew from a giving cell over what it held: its water at the step's
  // start and what its faces brought in during the step (1 = all of it).
  double drawn = 0.0;
  double made = 0.0, water = 0.0;  // water gained less what entered, and the water entered at its most
};

struct DryMarshCulvertRun : tqrtest::StructRecordsKept {
  // Writes the grid ("cart", "tel" or "gmsh"; element size `h` for the mesh) and starts the run.
  std::string start(const std::string& grid, int h) {
    std::filesystem::remove(dir.path() / "case.tel");  // a telescoping file would be read as the grid
    std::string file, cards;
    // The cells nearest to the culverts' ends: creek (sea) and marsh (bay).
    double best[4] = {1e30, 1e30, 1e30, 1e30};
    int ends[4] = {0, 0, 0, 0};
    auto near = [&](double x, double y, int id) {
      for (int e = 0; e < 4; ++e) {
        const double ex = e < 2 ? kCol0 - 25.0 : kCol1 + 25.0, ey = kEnds[e % 2];
        const double d = std::hypot(x - ex, y - ey);
        if (d < best[e]) best[e] = d, ends[e] = id;
      }
    };
    if (grid == "gmsh") {
      std::filesystem::create_directories(dir.path() / "gmsh");
      const meshgen::Mesh m = meshgen::gmsh_mesh(marsh_geo(h), (dir.path() / "gmsh").string(), depth);
      for (size_t e = 0; e < m.elems.size(); ++e) {
        double cx = 0.0, cy = 0.0, a = 0.0;
        m.centroid(e, cx, cy, a);
        near(cx, cy, static_cast<int>(e) + 1);
      }
      dir.write("case.2dm", meshgen::to_2dm(m));
      file = "case.2dm";
      cards = "BOUNDARY_BEGIN\n  NODESTRING \"case.2dm\" 1\n";
    } else {
      const int nx = 40, ny = 20;
      // The marsh's first column split into half-size cells on the telescoping grid.
      std::vector<teltest::TelRec> recs = teltest::refined_recs(
          nx, ny, 50.0f, 0.0f, [&](int ci, int) { return grid == "tel" && ci == 20; }, teltest::by_rows);
      std::vector<int> west;
      for (size_t k = 0; k < recs.size(); ++k) {
        teltest::TelRec& r = recs[k];
        r.depth = static_cast<float>(depth(r.x, r.y));
        near(r.x, r.y, static_cast<int>(k) + 1);
        if (r.x < 50.0f) west.push_back(static_cast<int>(k) + 1);
      }
      if (grid == "tel") {
        dir.write("case.tel", teltest::tel_text(recs));
        file = "case.tel";
      } else {
        std::vector<float> d;
        for (const teltest::TelRec& r : recs) d.push_back(r.depth);
        dir.write("case_grid.cart", tqrtest::cart_grid_text(std::vector<float>(nx, 50.0f), std::vector<float>(ny, 50.0f), d));
        file = "case_grid.cart";
      }
      std::string bid = "1\n" + std::to_string(west.size()) + "\n";
      for (int id : west) bid += std::to_string(id) + " ";
      dir.write("west.bid", bid + "\n");
      cards = "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n";
    }
    cards = culvert(ends[2], ends[0]) + culvert(ends[3], ends[1]) + cards +
            "  HARMONIC_BEGIN\n    HARMONIC 28.984 1.2 0\n  HARMONIC_END\nBOUNDARY_END\n";
    const std::string text = std::string(file.ends_with(".tel") ? "TELESCOPING_FILE" : "GRID_FILE") + " \"" +
                             file +
                             "\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nWATER_VOLUME_BALANCE ON\n"
                             "SIMULATION_DURATION 100 hrs\nHYDRO_TIMESTEP 60 sec\nRAMP_DURATION 0.25 hrs\n"
                             "MANNINGS_N_CONSTANT 0.025\n" + cards;
    return start_run("case.tqcards", text, zero_level);
  }

  // `hours` of model time.
  static Trace go(double hours) {
    Trace t;
    const double w0 = tqrtest::held_water();
    double entered = 0.0;
    // Each cell's water at the start of the step, m3.
    std::vector<double> had(static_cast<size_t>(g_geo.ncells) + 1, 0.0), draw(had.size(), 0.0);
    const auto water = [](int i) {
      const FLOW_DEF& f = g_flow;
      const double d = f.iwet(i) == 1 ? static_cast<double>(f.p(i)) / f.grav - g_geo.zb(i) : f.hheld(i);
      return std::max(d, 0.0) * g_geo.areap(i);
    };
    for (int i = 1; i <= g_geo.ncells; ++i) had[static_cast<size_t>(i)] = water(i);
    const auto each = [&] {
      const FLOW_DEF& f = g_flow;
      const GEO_DEF& g = g_geo;
      const STRUCT_DEF& s = g_struct;
      double wet = 0.0;
      for (int i = 1; i <= g.ncells; ++i) {
        for (int k = 1; k <= g.ncface(i); ++k)
          if (g.cell2cell(k, i) > g.ncells) entered -= f.flux(k, i) * g_time.dtime;
        if (f.iwet(i) == 1 && g.x(i) > kCol1) wet += g.areap(i);
      }
      t.wetarea = std::max(t.wetarea, wet);
      for (int c = 1; c <= s.ncv; ++c) {
        const int from = s.qcv(c) > 0.0f ? s.cellcv(c, 1) : s.cellcv(c, 2);
        draw[static_cast<size_t>(from)] += std::fabs(s.qcv(c)) * g_time.dtime;
      }
      for (int c = 1; c <= s.ncv; ++c)
        for (int e = 1; e <= 2; ++e) {
          const int i = s.cellcv(c, e);
          double& d = draw[static_cast<size_t>(i)];
          if (d <= 0.0) continue;
          double in = had[static_cast<size_t>(i)];
          for (int k = 1; k <= g.ncface(i); ++k) in -= std::min(f.flux(k, i), 0.0f) * g_time.dtime;
          t.drawn = std::max(t.drawn, d / in);
          d = 0.0;
        }
      for (int i = 1; i <= g.ncells; ++i) had[static_cast<size_t>(i)] = water(i);
      for (int c = 1; c <= s.ncv; ++c) {
        t.passed -= std::min(s.qcv(c), 0.0f) * g_time.dtime;
        t.peak = std::max(t.peak, std::fabs(s.qcv(c)));
        for (int e = 1; e <= 2; ++e) {
          const int i = s.cellcv(c, e);
          t.below = std::max(t.below, g.zb(i) - f.p(i) / f.grav);
        }
      }
      t.water = std::max(t.water, std::fabs(entered));
    };
    t.cuts = tqrtest::run_hours(hours, each);
    t.made = tqrtest::held_water() - w0 - entered;
    return t;
  }
};

// The marsh dry at the start on the Cartesian grid, the telescoping grid and 50 m gmsh triangles,
// 13 h (a whole M2 tide and a little more): the culverts' water spreads over the marsh as
// far as it reaches, the wetted area and the water carried within 20 % of every other grid's (over
// 13 h the two receiving cells of the Cartesian and telescoping grids had been all that ever wetted,
// 0.5 and 0.1 ha against the mesh's 33.6 ha). No step cut; no culvert draws more from a cell in a
// step than the cell held at the step's start and received through its faces during it, and no
// end cell ends a step below its bed; the water the model gained the water that entered. Measured:
// 33.6, 35.0 and 34.0 ha wet on the mesh, the Cartesian and the telescoping grid, 5.76e4, 5.71e4
// and 5.75e4 m3 carried onto the marsh, the culverts' largest draw 4.6, 1.9 and 7.2 % of what the
// cell held.
TEST_F(DryMarshCulvertRun, CulvertWaterSpreadsOverADryMarshOnEveryGrid) {
  const struct {
    const char* grid;
    int h;
  } cases[] = {{"gmsh", 50}, {"cart", 50}, {"tel", 50}};
  std::vector<std::pair<std::string, Trace>> runs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grid);
    if (std::string(c.grid) == "gmsh" && !meshgen::gmsh_available()) continue;
    start(c.grid, c.h);
    const Trace t = go(13.0);
    EXPECT_EQ(t.cuts, 0);
    // Some 5.7e4 m3 onto a marsh of 100 ha, which covers about a third of it.
    EXPECT_GT(t.passed, 4e4);
    EXPECT_LT(t.passed, 8e4);
    EXPECT_GT(t.wetarea, 25e4);
    EXPECT_LT(t.wetarea, 45e4);
    EXPECT_GT(t.peak, 1.0f);
    EXPECT_LT(t.peak, 5.0f);
    EXPECT_GT(t.drawn, 0.005);
    EXPECT_LE(t.drawn, 1.0);
    EXPECT_LE(t.below, 1e-4f);
    EXPECT_LT(std::fabs(t.made), 1e-5 * t.water);
    runs.emplace_back(c.grid, t);
    RecordProperty(std::string(c.grid) + "_wet_ha", std::to_string(t.wetarea / 1e4));
    RecordProperty(std::string(c.grid) + "_in_m3", std::to_string(t.passed));
    RecordProperty(std::string(c.grid) + "_most_drawn", std::to_string(t.drawn));
  }
  for (const auto& [a, ta] : runs)
    for (const auto& [b, tb] : runs) {
      SCOPED_TRACE(a + " against " + b);
      EXPECT_NEAR(ta.wetarea, tb.wetarea, 0.2 * tb.wetarea);
      EXPECT_NEAR(ta.passed, tb.passed, 0.2 * tb.passed);
    }
}

}  // namespace
