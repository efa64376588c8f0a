// A tide gate (south half) and a weir (north half) side by side in one 20 m column across a
// 1000 x 200 m channel (bed -3 m), near its west string held at 1 m; the east string holds 0 m.
// The run starts at rest at level 0 and the west level rises over a half-hour ramp, so that up to
// 800 m3/s pass the structures at a head of about 0.7 m. Near the string: a structure too close
// to it stops at start-up; one placed as the refusal advises runs without a step cut, with speeds
// within the head's bound and the water kept, on Cartesian, telescoping and gmsh grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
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

double depth(double, double) { return 3.0; }
float rest(float, float) { return 0.0f; }

std::string id_list(const std::vector<int>& ids) {
  std::string s = std::to_string(ids.size());
  for (int i : ids) s += " " + std::to_string(i);
  return s;
}

// The gate over the cells south of the channel's middle, the weir over the others.
std::string structures(const std::vector<int>& cells, const std::vector<double>& y) {
  std::vector<int> south, north;
  for (int c : cells) (y[static_cast<size_t>(c)] < 0.5 * kWidth ? south : north).push_back(c);
  return "TIDEGATE_STRUCT_BEGIN\n  CELL_IDS " + id_list(south) +
         "\n  ORIENTATION_SEA EAST\n  DISTRIBUTION_COEFFICIENT 1\n  FLOW_COEFFICIENT_FROM_BAY 0.6\n"
         "  FLOW_COEFFICIENT_FROM_SEA 0.6\n  OPENING_HEIGHT 1\n  BOTTOM_ELEVATION -2\n  METHOD 1\n"
         "  SCHED_OPERATION_TYPE UNCONTROLLED\nTIDEGATE_STRUCT_END\n"
         "WEIR_STRUCT_BEGIN\n  CELL_IDS " +
         id_list(north) +
         "\n  ORIENTATION_SEA EAST\n  CREST_TYPE BROAD\n  DISTRIBUTION_COEFFICIENT 1\n"
         "  FLOW_COEFFICIENT_FROM_BAY 0.55\n  FLOW_COEFFICIENT_FROM_SEA 0.55\n  CREST_ELEVATION -1\n"
         "  METHOD 1\nWEIR_STRUCT_END\n";
}

std::string held(const std::string& where, float level) {
  return "BOUNDARY_BEGIN\n" + where + "  WSE_BEGIN\n    WSE_CONSTANT " + std::to_string(level) +
         "\n  WSE_END\nBOUNDARY_END\n";
}

// The grid: "cart", "tel" (telescoping) or "gmsh" (triangles of 20 m).
struct Layout {
  const char* grid;
  double x0;  // the structures' column spans x0 .. x0 + 20 m
  double pick = x0;  // the structures take the elements whose centres lie in pick .. x0 + 20 m
};

// Writes the grid, its strings and the card file into `dir`; returns the card file's name.
std::string write_case(const tqrtest::TempDir& dir, const Layout& l, const std::string& hours) {
  std::filesystem::remove(dir.path() / "case.tel");  // a telescoping file would be read as the grid
  std::string file, cards;
  std::vector<double> y;
  if (std::string(l.grid) != "cart") {
    std::filesystem::create_directories(dir.path() / "gmsh");
    meshgen::Mesh m = meshgen::gmsh_mesh(
        meshgen::column_channel_geo(kLen, kWidth, l.x0, l.x0 + kDx, kDx),
        (dir.path() / "gmsh").string(), depth);
    std::vector<std::pair<double, int>> east;
    for (size_t n = 0; n < m.nodes.size(); ++n)
      if (m.nodes[n].x > kLen - 0.01) east.emplace_back(m.nodes[n].y, static_cast<int>(n) + 1);
    std::sort(east.begin(), east.end());
    std::vector<int> string2;
    for (const auto& e : east) string2.push_back(e.second);
    m.strings.push_back(string2);
    y.assign(m.elems.size() + 1, 0.0);
    for (size_t e = 0; e < m.elems.size(); ++e) {
      double cx = 0.0, a = 0.0;
      m.centroid(e, cx, y[e + 1], a);
    }
    dir.write("case.2dm", meshgen::to_2dm(m));
    file = "case.2dm";
    cards = structures(tqrtest::column_elements(m, l.pick, l.x0 + kDx), y) + held("  NODESTRING \"case.2dm\" 1\n", 1.0f) +
            held("  NODESTRING \"case.2dm\" 2\n", 0.0f);
  } else {
    // Telescoping: the cells 160-260 m from the west string halved.
    const bool tel = std::string(l.grid) == "tel";
    const std::vector<teltest::TelRec> recs = teltest::refined_recs(
        kNx, kNy, static_cast<float>(kDx), 3.0f, [&](int ci, int) { return tel && ci >= 8 && ci < 13; }, teltest::by_rows);
    std::vector<int> col, west, east;
    y.assign(recs.size() + 1, 0.0);
    for (size_t k = 0; k < recs.size(); ++k) {
      const teltest::TelRec& r = recs[k];
      const int id = static_cast<int>(k) + 1;
      y[k + 1] = r.y;
      if (r.x > l.x0 && r.x < l.x0 + kDx) col.push_back(id);
      if (r.x < kDx) west.push_back(id);
      if (r.x > kLen - kDx) east.push_back(id);
    }
    if (tel) {
      dir.write("case.tel", teltest::tel_text(recs));
      file = "case.tel";
    } else {
      dir.write("case_grid.cart", tqrtest::cart_grid_text(std::vector<float>(kNx, kDx), std::vector<float>(kNy, kDx),
                                                          std::vector<float>(kNx * kNy, 3.0f)));
      file = "case_grid.cart";
    }
    for (const auto& [name, ids] : {std::pair{"west.bid", &west}, std::pair{"east.bid", &east}}) {
      std::string bid = "1\n" + std::to_string(ids->size()) + "\n";
      for (int id : *ids) bid += std::to_string(id) + " ";
      dir.write(name, bid + "\n");
    }
    cards = structures(col, y) + held("  CELLSTRING west.bid 1\n", 1.0f) + held("  CELLSTRING east.bid 1\n", 0.0f);
  }
  dir.write("case.tqcards", std::string(file.ends_with(".tel") ? "TELESCOPING_FILE" : "GRID_FILE") + " \"" + file +
                                "\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nWATER_VOLUME_BALANCE ON\n"
                                "SIMULATION_DURATION " + hours + " hrs\nHYDRO_TIMESTEP 60 sec\nRAMP_DURATION 0.5 hrs\n"
                                "MANNINGS_N_CONSTANT 0.025\n" +
                                cards);
  return "case.tqcards";
}

struct StringStructRun : tqrtest::StructRecordsKept {
};

// A structure whose sea or bay side touches the string stops at start-up, naming the structure,
// the string, the cells and what to do; on the Cartesian grid also one whose side cells border
// the string (one plain cell between): there the string's cells lost 12 m3 every step once the flow
// was steady (2.2e-4 of the water through), which the run took as boundary inflow. On gmsh the
// structures take the column and the triangles west of it in the first 20 m, whose west faces
// the triangles on the string share, or the column 20 m from the east string, whose side
// triangles' neighbours border the string's triangles: there the run cut the step 54 times in
// 1.5 h.
TEST_F(StringStructRun, StructureTooCloseToAStringStopsWithAdviceToMoveIt) {
  if (!meshgen::gmsh_available()) GTEST_SKIP() << "gmsh is not installed";
  const struct {
    Layout layout;
    std::vector<std::string> expected;
  } cases[] = {
      {{"cart", 20.0},
       {"Tide gate 1 stands beside open boundary string 1 (cell 1 on its bay side)", "Tide gate 1: CELL_IDS on line",
        "Keep at least two cells of plain water between the structure and the string"}},
      {{"cart", 40.0},
       {"Tide gate 1 stands beside open boundary string 1 (cell 2 on its bay side borders string cell 1)",
        "  Cell: 3", "Keep at least two cells of plain water between the structure and the string"}},
      {{"gmsh", 20.0, 10.0},
       {"Tide gate 1 stands beside open boundary string 1 (cell ", " on its bay side)",
        "Keep at least three cells of plain water between the structure and the string"}},
      {{"gmsh", 960.0},
       {"Tide gate 1 stands beside open boundary string 2 (cell ",
        " on its sea side has a neighbour that borders string cell ",
        "Keep at least three cells of plain water between the structure and the string"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layout.grid) + " at " + std::to_string(c.layout.x0) + " m");
    const std::string cards = write_case(dir, c.layout, "0.1");
    const tqrtest::RunResult r = tqrtest::run_tqr2d(dir.str(), {cards, "--non-interactive"});
    EXPECT_EQ(r.status, 1) << r.out;
    for (const std::string& e : c.expected) EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;
  }
}

// The layouts the refusal advises, 1.5 h: two plain cells between the string and the structures
// on the Cartesian and telescoping grids; on gmsh 40 m from the west string and from the east one,
// the side the structures spill into. No step cut, no speed above the
// 4.43 m/s of a 1 m head, and over the last hour, once the flow has settled, the water the model
// gained within 1e-5 of what entered less what left (measured 2.3e-8, 5e-8 and 1.5e-8; with one
// plain cell on the Cartesian grid 1.0e-4). Over the whole run, the ramp's unsteady flow included,
// within 2e-6 of the water in (measured 1e-8, 5.2e-8 and 2.5e-7; 4.5e-5, 7.7e-5 and 9.9e-5 while
// the string cells' open faces kept the flux predicted before the pressure correction).
TEST_F(StringStructRun, StructurePlacedAsAdvisedRunsCleanBesideAString) {
  if (!meshgen::gmsh_available()) GTEST_SKIP() << "gmsh is not installed";
  for (const Layout& l : {Layout{"cart", 60.0}, Layout{"tel", 60.0}, Layout{"gmsh", 40.0}, Layout{"gmsh", 940.0}}) {
    SCOPED_TRACE(std::string(l.grid) + " at " + std::to_string(l.x0) + " m");
    const std::string log = tqrtest::start_case(write_case(dir, l, "100"), rest);
    ASSERT_EQ(g_struct.ntg, 1) << log;
    ASSERT_EQ(g_struct.nwr, 1) << log;
    const double w0 = tqrtest::held_water();
    double net = 0.0, in = 0.0, made_settled = 0.0, in_settled = 0.0;
    double through = 0.0;  // the water the gate and the weir passed, m3
    float fastest = 0.0f;
    const int cuts = tqrtest::run_hours(1.5, [&] {
      const FLOW_DEF& f = g_flow;
      const GEO_DEF& g = g_geo;
      for (int i = 1; i <= g.ncells; ++i) {
        for (int k = 1; k <= g.ncface(i); ++k)
          if (g.cell2cell(k, i) > g.ncells) {
            net += f.flux(k, i) * g_time.dtime;
            in -= std::min(f.flux(k, i), 0.0f) * g_time.dtime;
          }
        if (f.iwet(i) == 1) fastest = std::max(fastest, std::hypot(f.u(i), f.v(i)));
      }
      through += (std::fabs(g_struct.qtottg(1)) + std::fabs(g_struct.qtotwr(1))) * g_time.dtime;
      if (std::fabs(g_time.timesec8 - 1800.0) < 1.0)
        made_settled = tqrtest::held_water() - w0 + net, in_settled = in;
    });
    const double made = tqrtest::held_water() - w0 + net;
    EXPECT_EQ(cuts, 0);
    EXPECT_LT(fastest, 4.43f);
    EXPECT_GT(fastest, 1.0f);
    EXPECT_GT(in, 2.5e6);
    EXPECT_LT(in, 4e6);
    EXPECT_LT(std::fabs(made - made_settled), 1e-5 * (in - in_settled));
    EXPECT_LT(std::fabs(made), 2e-6 * in);
    EXPECT_GT(through, 2e6);
    EXPECT_LT(through, in);
    EXPECT_LT(std::fabs(made), 1e-5 * through);
    RecordProperty(std::string(l.grid) + std::to_string(static_cast<int>(l.x0)) + "_water_made_m3", std::to_string(made));
    RecordProperty(std::string(l.grid) + std::to_string(static_cast<int>(l.x0)) + "_water_in_m3", std::to_string(in));
    RecordProperty(std::string(l.grid) + std::to_string(static_cast<int>(l.x0)) + "_water_through_m3", std::to_string(through));
    RecordProperty(std::string(l.grid) + std::to_string(static_cast<int>(l.x0)) + "_fastest_m_s", std::to_string(fastest));
    RecordProperty(std::string(l.grid) + std::to_string(static_cast<int>(l.x0)) + "_cuts", std::to_string(cuts));
  }
}

}  // namespace

