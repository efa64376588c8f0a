// The water of a tide through an open level string: a 1000 x 200 m channel (bed -3 m) closed in
// the east, its west string driven by a 0.5 m tide of one hour, on a Cartesian grid, a
// telescoping grid (the cells 60-160 m from the string halved) and gmsh triangles of 20 m; open,
// or with an uncontrolled tide gate across the channel at 500-520 m. Each string cell's storage
// change over a step equals the water its faces passed, and the model keeps its water.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "../geospatial/gmsh_mesh.h"
#include "../geospatial/tel_test_util.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "structures/struct_water.h"
#include "structures/structures.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

constexpr double kLen = 1000.0, kWidth = 200.0, kDx = 20.0;
constexpr int kNx = 50, kNy = 10;

constexpr double kCol = 500.0;  // the gate's column spans kCol .. kCol + kDx

double depth(double, double) { return 3.0; }

// An uncontrolled tide gate over the cells `cells`, open from -2 to -1 m.
std::string gate_block(const std::vector<int>& cells) {
  std::string ids = std::to_string(cells.size());
  for (int c : cells) ids += " " + std::to_string(c);
  return "TIDEGATE_STRUCT_BEGIN\n  CELL_IDS " + ids +
         "\n  ORIENTATION_SEA WEST\n  DISTRIBUTION_COEFFICIENT 1\n  FLOW_COEFFICIENT_FROM_BAY 0.6\n"
         "  FLOW_COEFFICIENT_FROM_SEA 0.6\n  OPENING_HEIGHT 1\n  BOTTOM_ELEVATION -2\n  METHOD 1\n"
         "  SCHED_OPERATION_TYPE UNCONTROLLED\nTIDEGATE_STRUCT_END\n";
}
float rest(float, float) { return 0.0f; }

std::string share(double part, double whole) {
  std::ostringstream o;
  o << std::setprecision(3) << part / whole;
  return o.str();
}

struct Balance {
  double in = 0.0;          // water in through the string, m3
  double made = 0.0;        // water held at the end less the start less the net inflow, m3
  double string_cells = 0.0;  // sum over steps and string cells of |storage change + face outflow|, m3
};

struct OpenWaterRun : tqrtest::FlowStepTest {
  BND_DEF saved_bnd = g_bnd;
  STRUCT_DEF saved_struct = g_struct;
  void TearDown() override {
    g_bnd = saved_bnd;
    g_struct = saved_struct;
    tqrtest::FlowStepTest::TearDown();
  }

  std::string start(const std::string& grid, bool gate) {
    std::filesystem::remove(dir.path() / "case.tel");
    std::string file, where;
    std::vector<int> col;
    if (grid == "gmsh") {
      std::filesystem::create_directories(dir.path() / "gmsh");
      const meshgen::Mesh m = meshgen::gmsh_mesh(meshgen::column_channel_geo(kLen, kWidth, kCol, kCol + kDx, kDx),
                                                 (dir.path() / "gmsh").string(), depth);
      col = tqrtest::column_elements(m, kCol, kCol + kDx);
      dir.write("case.2dm", meshgen::to_2dm(m));
      file = "case.2dm";
      where = "  NODESTRING \"case.2dm\" 1\n";
    } else {
      std::vector<teltest::TelRec> recs = teltest::refined_recs(
          kNx, kNy, static_cast<float>(kDx), 3.0f, [&](int ci, int) { return grid == "tel" && ci >= 3 && ci < 8; },
          teltest::by_rows);
      std::vector<int> west;
      std::vector<float> d;
      for (size_t k = 0; k < recs.size(); ++k) {
        recs[k].depth = 3.0f;
        d.push_back(3.0f);
        if (recs[k].x < kDx) west.push_back(static_cast<int>(k) + 1);
        if (recs[k].x > kCol && recs[k].x < kCol + kDx) col.push_back(static_cast<int>(k) + 1);
      }
      if (grid == "tel") {
        dir.write("case.tel", teltest::tel_text(recs));
        file = "case.tel";
      } else {
        dir.write("case_grid.cart", tqrtest::cart_grid_text(std::vector<float>(kNx, kDx), std::vector<float>(kNy, kDx), d));
        file = "case_grid.cart";
      }
      std::string bid = "1\n" + std::to_string(west.size()) + "\n";
      for (int id : west) bid += std::to_string(id) + " ";
      dir.write("west.bid", bid + "\n");
      where = "  CELLSTRING west.bid 1\n";
    }
    const std::string cards = std::string(file.ends_with(".tel") ? "TELESCOPING_FILE" : "GRID_FILE") + " \"" + file +
                              "\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nWATER_VOLUME_BALANCE ON\n"
                              "SIMULATION_DURATION 100 hrs\nHYDRO_TIMESTEP 60 sec\nRAMP_DURATION 0.25 hrs\n"
                              "MANNINGS_N_CONSTANT 0.025\nBOUNDARY_BEGIN\n" +
                              where + "  HARMONIC_BEGIN\n    HARMONIC 360 0.5 0\n  HARMONIC_END\nBOUNDARY_END\n" +
                              (gate ? gate_block(col) : std::string());
    return start_run("case.tqcards", cards, rest);
  }

  static Balance go(double hours) {
    Balance b;
    const GEO_DEF& g = g_geo;
    const int n = g.ncells;
    std::vector<double> held(static_cast<size_t>(n) + 1), before(static_cast<size_t>(n) + 1);
    std::vector<char> on_string(static_cast<size_t>(n) + 1, 0);
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= g.ncface(i); ++k)  // the string is the channel's only west-facing boundary
        on_string[static_cast<size_t>(i)] |= g.cell2cell(k, i) > n && g.fnx(k, i) < -0.9f;
    const auto cell_water = [&](std::vector<double>& v) {
      for (int i = 1; i <= n; ++i) {
        const double d = g_flow.iwet(i) == 1 ? static_cast<double>(g_flow.p(i)) / g_flow.grav - g.zb(i) : g_flow.hheld(i);
        v[static_cast<size_t>(i)] = d * g.areap(i);
      }
    };
    cell_water(before);
    const double w0 = tqrtest::held_water();
    double net = 0.0;
    tqrtest::run_hours(hours, [&] {
      const FLOW_DEF& f = g_flow;
      const double dt = g_time.dtime;
      cell_water(held);
      for (int i = 1; i <= n; ++i) {
        const size_t c = static_cast<size_t>(i);
        double out = 0.0;
        for (int k = 1; k <= g.ncface(i); ++k) {
          out += f.flux(k, i) * dt;
          if (g.cell2cell(k, i) > n) {
            net += f.flux(k, i) * dt;
            b.in -= std::min(f.flux(k, i), 0.0f) * dt;
          }
        }
        if (on_string[c]) b.string_cells += std::fabs(held[c] - before[c] + out);
      }
      before.swap(held);
    });
    b.made = tqrtest::held_water() - w0 + net;
    return b;
  }
};

// Two hours of the tide (the first quarter hour ramped), open and through the gate. Measured: the
// model keeps 3e-9 to 2.3e-8 of the water in open and 3e-7 to 5.4e-7 through the gate; the string
// cells' storage changes miss their faces' water by 7e-8 to 3.3e-7 of it, summed step by step.
// While the open faces kept the flux predicted before the pressure correction, the string cells
// missed 2.7e-6 to 1.5e-5 (open) and 4.4e-4 (gate), and the run lost 6e-6 on gmsh open and 2.8e-5
// to 7.3e-5 through the gate.
TEST_F(OpenWaterRun, TideThroughAStringKeepsItsWater) {
  for (const bool gate : {false, true})
    for (const char* grid : {"cart", "tel", "gmsh"}) {
      if (std::string(grid) == "gmsh" && !meshgen::gmsh_available()) continue;
      SCOPED_TRACE(std::string(grid) + (gate ? " through the gate" : " open"));
      const std::string log = start(grid, gate);
      ASSERT_EQ(g_struct.ntg, gate ? 1 : 0) << log;
      const Balance b = go(2.0);
      // Half a metre over the 500 m channel, twice: about 4.6e5 m3 in.
      EXPECT_GT(b.in, 3.5e5);
      EXPECT_LT(b.in, 5.5e5);
      EXPECT_LT(std::fabs(b.made), 2e-6 * b.in) << b.made << " m3";
      EXPECT_LT(b.string_cells, 1e-6 * b.in) << b.string_cells << " m3";
      const std::string key = std::string(grid) + (gate ? "_gate" : "_open");
      RecordProperty(key + "_made_share", share(b.made, b.in));
      RecordProperty(key + "_string_cells_share", share(b.string_cells, b.in));
    }
}

}  // namespace
