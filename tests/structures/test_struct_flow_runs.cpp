// Structures in in-process flow runs from card files: two basins joined only through a tide
// gate, a weir, a culvert or a rubble mound. A lake at rest stays at rest across every kind; held
// levels on the two sides give the textbook discharges in the step report; an ebb gate keeps the
// flood out; a mound strip takes its Forchheimer level drop; salt and heat pass whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../geospatial/tel_test_util.h"
#include "boundaries/bnd_h5_util.h"
#include "flow/flow.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "salinity/salinity.h"
#include "structures/structures.h"
#include "support/stored_water.h"
#include "support/test_support.h"
#include "temperature/temperature.h"

using namespace tqr;

namespace {

// Salinity 10 at every time level in the cells west of x = `west` (the rest keep the card's 30).
void fresher_west_of(float west) {
  for (int i = 1; i <= g_geo.ncellsD; ++i)
    if (g_geo.x(i) < west)
      for (Array1<float>* a : {&g_sal.sal, &g_sal.sal1, &g_sal.sal2})
        if (a->size() >= i) (*a)(i) = 10.0f;
}

// nx x ny cells of dx m, bed -depth, with a wall down column `wall` (0-based) that is open only
// on the rows listed in `open`.
std::string two_basins(int nx, int ny, float dx, float depth, int wall, const std::vector<int>& open) {
  std::vector<float> d;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const bool shut = i == wall && std::find(open.begin(), open.end(), j) == open.end();
      d.push_back(shut ? -999.0f : depth);
    }
  return tqrtest::cart_grid_text(std::vector<float>(static_cast<size_t>(nx), dx),
                                 std::vector<float>(static_cast<size_t>(ny), dx), d);
}

// Full-grid id of column i, row j (0-based) of an nx-column grid.
int id(int nx, int i, int j) { return j * nx + i + 1; }

std::string ids(int nx, int col, const std::vector<int>& rows) {
  std::string s = std::to_string(rows.size());
  for (int j : rows) s += " " + std::to_string(id(nx, col, j));
  return s;
}

// An edge string (column col, every row) held at `level`.
std::string level_string(const tqrtest::TempDir& dir, const std::string& name, int nx, int ny, int col,
                         float level) {
  std::string bid = "1\n" + std::to_string(ny) + "\n";
  for (int j = 0; j < ny; ++j) bid += std::to_string(id(nx, col, j)) + " ";
  dir.write(name + ".bid", bid + "\n");
  return "BOUNDARY_BEGIN\n  CELLSTRING " + name + ".bid 1\n  WSE_BEGIN\n    WSE_CONSTANT " + std::to_string(level) +
         "\n  WSE_END\nBOUNDARY_END\n";
}

std::string gate_block(const std::string& cells, int method, const std::string& schedule,
                       float coef = 0.6f) {
  return "TIDEGATE_STRUCT_BEGIN\n  CELL_IDS " + cells +
         "\n  ORIENTATION_SEA EAST\n  DISTRIBUTION_COEFFICIENT 1\n  FLOW_COEFFICIENT_FROM_BAY " +
         std::to_string(coef) + "\n  FLOW_COEFFICIENT_FROM_SEA " + std::to_string(coef) +
         "\n  OPENING_HEIGHT 1\n  BOTTOM_ELEVATION -2\n  METHOD " + std::to_string(method) + "\n" + schedule +
         "TIDEGATE_STRUCT_END\n";
}
const char* const kAlwaysOpen =
    "  SCHED_OPERATION_TYPE REG\n  REG_START_TIME 0\n  REG_OPEN_FREQUENCY 1\n  REG_OPEN_DURATION 2\n";
const char* const kOnEbb = "  SCHED_OPERATION_TYPE EBB\n";

std::string weir_block(const std::string& cells, int method, float crest) {
  return "WEIR_STRUCT_BEGIN\n  CELL_IDS " + cells +
         "\n  ORIENTATION_SEA EAST\n  CREST_TYPE BROAD\n  DISTRIBUTION_COEFFICIENT 1\n"
         "  FLOW_COEFFICIENT_FROM_BAY 0.5443\n  FLOW_COEFFICIENT_FROM_SEA 0.5443\n  CREST_ELEVATION " +
         std::to_string(crest) + "\n  METHOD " + std::to_string(method) + "\nWEIR_STRUCT_END\n";
}

std::string culvert_block(int bay, int sea, const std::string& shape, float invert) {
  return "CULVERT_STRUCT_BEGIN\n  CELLS " + std::to_string(bay) + " " + std::to_string(sea) + "\n" + shape +
         "  LENGTH 20\n  DARCY_FRICTION_FACTOR 0.02\n  INVERT_ELEVATIONS " + std::to_string(invert) + " " +
         std::to_string(invert) +
         "\n  ENTRY_HEAD_LOSS_BAY 0.5\n  ENTRY_HEAD_LOSS_SEA 0.5\n  EXIT_HEAD_LOSS_BAY 1.0\n"
         "  EXIT_HEAD_LOSS_SEA 1.0\n  OUTFLOW_ANGLES 180 0\nCULVERT_STRUCT_END\n";
}
const char* const kCircle = "  TYPE CIRCLE\n  RADIUS 0.5\n";
const char* const kBox = "  TYPE BOX\n  WIDTH 2\n  HEIGHT 1\n";

std::string mound_block(const std::string& cells, float base) {
  return "RUBBLE_MOUND_BEGIN\n  NAME \"Mound\"\n  CELL_IDS " + cells +
         "\n  ROCK_DIAMETER_CONSTANT 0.5\n  STRUCTURE_POROSITY_CONSTANT 0.4\n  STRUCTURE_BASE_DEPTH_CONSTANT " +
         std::to_string(base) + "\n  FORCHHEIMER_COEFF_METHOD 3\nRUBBLE_MOUND_END\n";
}

// The water of the model, m3: wet cells their depth (pores only in mound cells), dry cells the
// water they keep.
double water() {
  const STRUCT_DEF& s = g_struct;
  double v = 0.0;
  for (int i = 1; i <= g_geo.ncells; ++i) {
    double d = tqrtest::cell_water(i);
    for (long m = 1; m <= s.nrm; ++m)
      if (s.cellrm(m) == i) d *= s.porrm(m);
    v += d * g_geo.areap(i);
  }
  return v;
}

// Report lines of the structures in a console text (messages start with one blank, then the
// report's "   Culvert", "   Weir", "   Tide Gate"), without the message blank.
std::vector<std::string> report_lines(const std::string& out) {
  std::vector<std::string> r;
  for (const std::string& l : tqrtest::split_lines(out)) {
    const std::string t = l.empty() ? l : l.substr(1);
    if (t.rfind("   Culvert ", 0) == 0 || t.rfind("   Weir ", 0) == 0 || t.rfind("   Tide Gate ", 0) == 0)
      r.push_back(t);
  }
  return r;
}

// The value of the last report line starting with `head` ("   Weir 1 Flow, ").
float last_value(const std::string& out, const std::string& head) {
  float v = NAN;
  for (const std::string& l : report_lines(out))
    if (l.rfind(head, 0) == 0) v = std::stof(l.substr(head.size()));
  return v;
}

float level_zero(float, float) { return 0.0f; }

struct StructRun : tqrtest::FlowStepTest {
  std::string start(const std::string& grid, const std::string& cards, float (*eta0)(float, float),
                    const std::string& extra = "HYDRO_TIMESTEP 60 sec\n") {
    dir.write("case_grid.cart", grid);
    return start_run("case.tqcards",
                     "GRID_FILE \"case_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nWATER_VOLUME_BALANCE ON\n"
                     "SIMULATION_DURATION 100 hrs\n" +
                         extra + cards,
                     eta0);
  }
};

// Two basins of 4 x 5 cells of 10 m, 10 m deep, at the same level, joined through the middle
// column; no forcing. 100 steps: the levels stay equal, every report line reads no flow, the
// water is kept.
TEST_F(StructRun, LakeAtRestAcrossEveryStructure) {
  const int nx = 9, ny = 5, wall = 4;
  const std::vector<int> rows = {1, 2, 3}, all = {0, 1, 2, 3, 4};
  const struct {
    const char* name;
    std::vector<int> open;
    std::string cards;
    const char* line;  // expected report line ("" none)
  } cases[] = {
      {"tide gate, method 1", rows, gate_block(ids(nx, wall, rows), 1, kAlwaysOpen), "   Tide Gate 1 CLOSED"},
      {"tide gate, method 2", rows, gate_block(ids(nx, wall, rows), 2, kAlwaysOpen), "   Tide Gate 1 CLOSED"},
      {"weir, method 1", rows, weir_block(ids(nx, wall, rows), 1, -3.0f), "   Weir 1 Flow, 0.00000 m^3/s"},
      {"weir, method 2", rows, weir_block(ids(nx, wall, rows), 2, -3.0f), "   Weir 1 Flow, 0.00000 m^3/s"},
      {"culvert", {}, culvert_block(id(nx, 3, 2), id(nx, 5, 2), kCircle, -5.0f), "   Culvert 1 Flow, 0.00000 m^3/s"},
      {"rubble mound", all, mound_block(ids(nx, wall, all), 10.0f), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string log = start(two_basins(nx, ny, 10.0f, 10.0f, wall, c.open), c.cards, level_zero);
    ASSERT_EQ((g_struct.ntg > 0) + (g_struct.nwr > 0) + (g_struct.ncv > 0) + (g_struct.nrm > 0), 1) << log;
    const double w0 = water();
    float worst = 0.0f;
    const std::string out = steps(100, [&] {
      for (int i = 1; i <= g_geo.ncells; ++i)
        if (g_flow.iwet(i) == 1) worst = std::max(worst, std::fabs(g_flow.p(i) / g_flow.grav));
    });
    EXPECT_LT(worst, 1e-6f);
    const std::vector<std::string> lines = report_lines(out);
    if (*c.line) {
      ASSERT_EQ(lines.size(), 100u) << out.substr(0, 3000);
      for (const std::string& l : lines) EXPECT_EQ(l, c.line);
    } else {
      EXPECT_TRUE(lines.empty());
    }
    EXPECT_NEAR(water(), w0, 1e-6 * w0);
    EXPECT_LT(std::fabs(g_flow.volstore), 1e-3f);
  }
}

// Held levels on the two sides (water-level strings on the west and east edges), the structure
// in the middle: the discharge the report settles at against the formula of each kind.
TEST_F(StructRun, HeldLevelsGiveTheTextbookDischarges) {
  const int nx = 9, wall = 4;
  static float bay_level = 0.0f, sea_level = 0.0f;
  auto eta0 = [](float x, float) { return x < 45.0f ? bay_level : sea_level; };
  const struct {
    const char* name;
    int ny;
    std::vector<int> open;
    float bay, sea, depth;
    std::string cards;
    std::string head;
    float expected, tolerance;
  } cases[] = {
      // Circular culvert, r 0.5 m, L 20 m, Darcy 0.02, entry 0.5, exit 1.0, outlet submerged:
      // Q = A sqrt(2 g dh / (f L / 4R + ke + kx)).
      {"culvert, full flow", 3, {}, 2.0f, 1.5f, 5.0f, culvert_block(id(nx, 3, 1), id(nx, 5, 1), kCircle, 0.0f),
       "   Culvert 1 Flow, ", 1.7846f, 0.02f},
      // Box 2 m x 1 m, 0.9 m of head, free outfall: critical flow at 0.6666 of the head.
      {"culvert, inlet control", 3, {}, 0.9f, -1.0f, 5.0f, culvert_block(id(nx, 3, 1), id(nx, 5, 1), kBox, 0.0f),
       "   Culvert 1 Flow, ", 2.9109f, 0.02f},
      // Broad-crested weir, crest 0, 1 m over it, free overflow: five cells with 10 m faces.
      {"weir, free overflow", 7, {1, 2, 3, 4, 5}, 1.0f, -1.0f, 5.0f, weir_block(ids(nx, wall, {1, 2, 3, 4, 5}), 1, 0.0f),
       "   Weir 1 Flow, ", 5.0f * 10.0f * 1.7049f, 0.03f},
      // Orifice gate open on ebb: C 0.6, opening 1 m, bottom -2 m, 0.5 m of head, one 10 m face.
      {"tide gate on ebb", 3, {1}, 1.0f, 0.5f, 5.0f, gate_block(ids(nx, wall, {1}), 1, kOnEbb),
       "   Tide Gate 1 Flow, ", 10.0f * 1.8793f, 0.02f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bay_level = c.bay;
    sea_level = c.sea;
    const std::string cards = level_string(dir, "west", nx, c.ny, 0, c.bay) + level_string(dir, "east", nx, c.ny, nx - 1, c.sea) +
                              c.cards + "MANNINGS_N_CONSTANT 0.01\n";
    const std::string log = start(two_basins(nx, c.ny, 10.0f, c.depth, wall, c.open), cards, eta0);
    const std::string out = steps(60);
    const float q = last_value(out, c.head);
    EXPECT_NEAR(q, c.expected, c.tolerance * c.expected) << out.substr(out.size() - 2000);
  }
}

// A gate open on ebb lets water out only. A closed bay of 4 x 3 cells of 10 m behind one gate
// cell, the sea held or tidal: with the sea higher the gate reports CLOSED every step and the bay
// keeps its water; under a 1 m tide over two tides the bay drains on the ebb and never rises.
TEST_F(StructRun, EbbGateKeepsTheFloodOut) {
  const int nx = 9, ny = 3, wall = 4;
  const std::string gate = gate_block(ids(nx, wall, {1}), 1, kOnEbb);
  static float bay_level = 0.0f;
  auto eta0 = [](float x, float) { return x < 45.0f ? bay_level : 1.0f; };
  {
    SCOPED_TRACE("sea held above the bay");
    bay_level = 0.5f;
    const std::string cards = level_string(dir, "east", nx, ny, nx - 1, 1.0f) + gate;
    start(two_basins(nx, ny, 10.0f, 5.0f, wall, {1}), cards, eta0);
    auto bay_water = [] {
      double v = 0.0;
      for (int i = 1; i <= g_geo.ncells; ++i)
        if (g_geo.x(i) < 40.0f) v += (g_flow.p(i) / g_flow.grav - g_geo.zb(i)) * g_geo.areap(i);
      return v;
    };
    const double v0 = bay_water();
    double vmax = v0;
    const std::string out = steps(60, [&] { vmax = std::max(vmax, bay_water()); });
    const std::vector<std::string> lines = report_lines(out);
    ASSERT_EQ(lines.size(), 60u);
    for (const std::string& l : lines) EXPECT_EQ(l, "   Tide Gate 1 CLOSED");
    EXPECT_LE(vmax, v0 + 1e-9 * v0);
  }
  {
    SCOPED_TRACE("tide at sea");
    bay_level = 0.0f;
    std::string bid = "1\n3\n";
    for (int j = 0; j < ny; ++j) bid += std::to_string(id(nx, nx - 1, j)) + " ";
    dir.write("east.bid", bid + "\n");
    const std::string cards = "BOUNDARY_BEGIN\n  CELLSTRING east.bid 1\n  HARMONIC_BEGIN\n    HARMONIC 30 1.0 0\n"
                              "  HARMONIC_END\nBOUNDARY_END\n" + gate;
    start(two_basins(nx, ny, 10.0f, 5.0f, wall, {1}), cards, level_zero, "HYDRO_TIMESTEP 300 sec\n");
    // The bay's mean level: its water over its area.
    auto bay_level_now = [] {
      double v = 0.0, a = 0.0;
      for (int i = 1; i <= g_geo.ncells; ++i)
        if (g_geo.x(i) < 40.0f) {
          v += (g_flow.p(i) / g_flow.grav) * g_geo.areap(i);
          a += g_geo.areap(i);
        }
      return static_cast<float>(v / a);
    };
    float last = bay_level_now(), rise = -1.0f, low = last;
    int open = 0;
    const std::string out = steps(24 * 12, [&] {
      const float now = bay_level_now();
      rise = std::max(rise, now - last);
      low = std::min(low, now);
      last = now;
    });
    for (const std::string& l : report_lines(out)) open += l.find("Flow,") != std::string::npos;
    EXPECT_LE(rise, 1e-6f);
    EXPECT_LT(low, -0.8f);  // the bay drained with the ebb
    EXPECT_GT(open, 5);  // the gate let the ebb out
  }
}

// A rubble-mound strip across a channel of 3 cells, 5 m deep, of rock of 0.5 m with porosity
// 0.4; q m2/s enters in the west, the east end is held at 0. The level drop between the cells on
// either side of the strip is L (a U + b U^2) with U = q / h, whatever the strip's thickness:
// strips of 1, 2, 4 and 8 cells of 10 m and one of 40 cells of 0.5 m, Ward's and Sidiropoulou's
// coefficients, two discharges each.
TEST_F(StructRun, RubbleMoundStripTakesTheForchheimerDrop) {
  const struct {
    float dx;
    int cells, method;
    float q, expected;  // the law's drop, m, at the levels the run settles to (a check on a, b)
  } cases[] = {
      {0.5f, 40, 3, 0.25f, 0.1044f},
      {10.0f, 1, 3, 0.25f, 0.0528f}, {10.0f, 1, 3, 0.1f, 0.00853f},
      {10.0f, 2, 3, 0.25f, 0.1045f}, {10.0f, 2, 3, 0.1f, 0.0170f},
      {10.0f, 4, 3, 0.25f, 0.2048f}, {10.0f, 4, 3, 0.1f, 0.0340f},
      {10.0f, 8, 3, 0.25f, 0.3949f}, {10.0f, 8, 3, 0.1f, 0.0675f},
      {10.0f, 1, 1, 0.25f, 0.0373f}, {10.0f, 1, 1, 0.1f, 0.00707f},
      {10.0f, 2, 1, 0.25f, 0.0742f}, {10.0f, 2, 1, 0.1f, 0.0141f},
      {10.0f, 4, 1, 0.25f, 0.1463f}, {10.0f, 4, 1, 0.1f, 0.0282f},
      {10.0f, 8, 1, 0.25f, 0.2853f}, {10.0f, 8, 1, 0.1f, 0.0561f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cells) + " cells of " + std::to_string(c.dx) + " m, method " +
                 std::to_string(c.method) + ", q " + std::to_string(c.q));
    const bool fine = c.dx < 1.0f;
    const int ny = 3, first = fine ? 40 : 10, last = first + c.cells - 1, nx = fine ? 120 : last + 11;
    std::string bid = "1\n3\n";
    for (int j = 0; j < ny; ++j) bid += std::to_string(id(nx, 0, j)) + " ";
    dir.write("west.bid", bid + "\n");
    std::string cells = std::to_string(c.cells * ny);
    for (int j = 0; j < ny; ++j)
      for (int i = first; i <= last; ++i) cells += " " + std::to_string(id(nx, i, j));
    std::string mound = mound_block(cells, 5.0f);
    mound.replace(mound.find("METHOD 3"), 8, "METHOD " + std::to_string(c.method));
    const std::string cards = "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  FLUX_BEGIN\n    FLUX_VALUE " +
                              std::to_string(c.q * ny * c.dx) + " m^3/s/boundary\n  FLUX_END\nBOUNDARY_END\n" +
                              level_string(dir, "east", nx, ny, nx - 1, 0.0f) + mound + "MANNINGS_N_CONSTANT 0.001\n";
    const std::string log = start(two_basins(nx, ny, c.dx, 5.0f, -1, {}), cards, level_zero,
                                  fine ? "HYDRO_TIMESTEP 5 sec\n" : "HYDRO_TIMESTEP 10 sec\n");
    ASSERT_EQ(g_struct.nrm, c.cells * ny) << log;
    float a = 0.0f, b = 0.0f;
    ASSERT_TRUE(forchheimer_coefs(c.method, 0.5f, 0.4f, a, b));
    steps(fine ? 240 : 360);
    auto level = [&](int col) {
      float s = 0.0f;
      for (int j = 0; j < ny; ++j) s += g_flow.p(g_geo.full2cell(id(nx, col, j))) / g_flow.grav;
      return s / ny;
    };
    // The drop between the cells on either side of the strip, and between cells 5 columns off
    // (20 on the fine grid; the open water between adds next to nothing), against the flow
    // through it.
    const float drop = level(first - 1) - level(last + 1);
    const int off = fine ? 20 : 5;
    const float far = level(first - off) - level(last + off);
    const float h = 5.0f + 0.5f * (level(first - 1) + level(last + 1));
    const float U = c.q / h;
    const float expected = c.cells * c.dx * (a * U + b * U * U);
    EXPECT_NEAR(far, expected, 0.05f * expected);
    EXPECT_NEAR(expected, c.expected, 0.03f * c.expected);
    EXPECT_NEAR(drop, expected, 0.05f * expected);
    // Inside a long strip the water runs at the flux over the depth.
    if (fine) {
      for (int i = first + 5; i <= last - 5; ++i)
        EXPECT_NEAR(g_flow.u(g_geo.full2cell(id(nx, i, 1))), U, 0.02f * U) << i;
    }
  }
}

// The structures that join two basins of 6 x 3 cells of 10 m, 5 m deep, 1 m apart in level:
// a culvert, or a method-1 weir on the middle cell of the wall (crest 0.5 m).
struct Joint {
  const char* name;
  std::vector<int> open;  // rows open in the wall
  std::string cards;
};
std::vector<Joint> joints() {
  const int nx = 13, wall = 6;
  return {{"culvert", {}, culvert_block(id(nx, 5, 1), id(nx, 7, 1), kCircle, -3.0f)},
          {"weir", {1}, weir_block(ids(nx, wall, {1}), 1, 0.5f)}};
}

// Salt passes a culvert and a weir whole: a closed run of the two basins at salinities 10 and
// 30. While the structure drains one basin into the other the salt total (salinity times water)
// stays put.
TEST_F(StructRun, SaltPassesACulvertAndAWeirWhole) {
  const int nx = 13, ny = 3, wall = 6;
  auto eta0 = [](float x, float) { return x < 65.0f ? 1.0f : 0.0f; };
  for (const Joint& j : joints()) {
    SCOPED_TRACE(j.name);
    start(two_basins(nx, ny, 10.0f, 5.0f, wall, j.open), j.cards + "CALC_SALINITY ON\nSALINITY_IC 30\n", eta0);
    fresher_west_of(65.0f);
    auto total = [] {
      double s = 0.0;
      for (int i = 1; i <= g_geo.ncells; ++i)
        if (g_flow.iwet(i) == 1)
          s += static_cast<double>(g_sal.sal(i)) * (g_flow.p(i) / g_flow.grav - g_geo.zb(i)) * g_geo.areap(i);
      return s;
    };
    const double s0 = total();
    const int sea = g_geo.full2cell(id(nx, 7, 1)), bay = g_geo.full2cell(id(nx, 3, 1));
    const float bay0 = g_flow.p(bay) / g_flow.grav;
    // The driver's order: flow, salt, then the previous time levels.
    tqrtest::capture_stdout([] {
      for (int k = 0; k < 60; ++k) {
        TIMING();
        FLOW_IMP();
        SAL_IMP();
        FLOW_UPDATE();
      }
    });
    EXPECT_LT(g_sal.sal(sea), 29.0f);  // bay water has arrived
    EXPECT_LT(g_flow.p(bay) / g_flow.grav, bay0 - 0.2f);  // the bay has drained
    // Through the culvert the levels have met (the weir stops at its crest, later).
    if (j.open.empty()) {
      EXPECT_NEAR(g_flow.p(bay), g_flow.p(sea), 0.01f * g_flow.grav);
    }
    EXPECT_NEAR(total(), s0, 1e-5 * s0);
  }
}

// One cell short of water feeding a gate and a culvert: a closed run of a bay of 2 x 3 cells whose
// bed stands 0.5 m above the datum, holding 0.5 m of water at salinity 10, and a sea 5 m deep at
// level 0 and salinity 30, joined by a gate in the wall's middle row (its opening 2 to 1 m below
// the datum) and a culvert (invert at the bay's bed) from the gate's bay-side cell to its sea-side
// cell. The gate's law for the metre of head asks 2.66 m2/s, some 1,600 m3 a step against the
// 50 m3 the cell holds; the bay drains until it dries. Together the two give no more than the cell
// holds and receives, its level never falls below its bed, and the salt they carry arrives whole:
// no cell leaves the range of the two waters and the salt total (the water dry cells keep
// included) stays put.
TEST_F(StructRun, ACellFeedingAGateAndACulvertGivesNoMoreThanItHolds) {
  const int nx = 13, ny = 3, wall = 6;
  std::vector<float> d;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) d.push_back(i < wall ? (i >= wall - 2 ? -0.5f : -999.0f) : i == wall && j != 1 ? -999.0f : 5.0f);
  const std::string grid = tqrtest::cart_grid_text(std::vector<float>(nx, 10.0f), std::vector<float>(ny, 10.0f), d);
  auto eta0 = [](float x, float) { return x < 60.0f ? 1.0f : 0.0f; };
  start(grid,
        gate_block(ids(nx, wall, {1}), 1, kAlwaysOpen) + culvert_block(id(nx, 5, 1), id(nx, 7, 1), kCircle, 0.5f) +
            "CALC_SALINITY ON\nSALINITY_IC 30\n",
        eta0);
  ASSERT_EQ(g_struct.ntg, 1);
  ASSERT_EQ(g_struct.ncv, 1);
  fresher_west_of(60.0f);
  auto total = [] {
    double s = 0.0;
    for (int i = 1; i <= g_geo.ncells; ++i) s += g_sal.sal(i) * tqrtest::cell_water(i) * g_geo.areap(i);
    return s;
  };
  const int giver = g_geo.full2cell(id(nx, 5, 1));
  const double s0 = total(), w0 = water();
  double had = tqrtest::cell_water(giver) * g_geo.areap(giver), most = 0.0, gave = 0.0;
  float below = 0.0f, lo = 1e9f, hi = -1e9f;
  tqrtest::capture_stdout([&] {
    for (int k = 0; k < 60; ++k) {
      TIMING();
      FLOW_IMP();
      SAL_IMP();
      FLOW_UPDATE();
      const double dt = g_time.dtime;
      // What the gate and the culvert took from the giver this step, and what it had: its water at
      // the step's start and what its other faces brought in.
      const double took = (std::max(g_struct.qtottg(1), 0.0f) + std::max(g_struct.qcv(1), 0.0f)) * dt;
      double in = had;
      for (int f = 1; f <= g_geo.ncface(giver); ++f)
        if (g_geo.cell2cell(f, giver) != g_struct.celltg(1)) in -= std::min(g_flow.flux(f, giver), 0.0f) * dt;
      if (took > 0.0) most = std::max(most, took / in);
      gave += took;
      had = tqrtest::cell_water(giver) * g_geo.areap(giver);
      below = std::max(below, g_geo.zb(giver) - g_flow.p(giver) / g_flow.grav);
      for (int i = 1; i <= g_geo.ncells; ++i)
        if (g_flow.iwet(i) == 1) lo = std::min(lo, g_sal.sal(i)), hi = std::max(hi, g_sal.sal(i));
    }
  });
  // Measured: at most 68 % of what the giver had in a step, 242 of the bay's 300 m3 given before
  // the bay dried, the salt total kept to 1e-7 and the water to 2e-9.
  EXPECT_GT(most, 0.3);
  EXPECT_LE(most, 1.0);
  EXPECT_GT(gave, 150.0);
  EXPECT_LT(gave, 300.0);
  EXPECT_LE(below, 1e-4f);
  EXPECT_NEAR(total(), s0, 1e-6 * s0);
  EXPECT_NEAR(water(), w0, 1e-7 * w0);
  EXPECT_GE(lo, 10.0f - 1e-3f);
  EXPECT_LE(hi, 30.0f + 1e-3f);
  const int sea = g_geo.full2cell(id(nx, 7, 1));
  EXPECT_LT(g_sal.sal(sea), 29.0f);  // the bay's water has arrived
  char b[200];
  std::snprintf(b, sizeof b, "most %.3g of what the giver had, %.1f m3 given, salt made %.2g, water made %.2g", most,
                gave, total() / s0 - 1.0, water() / w0 - 1.0);
  RecordProperty("figures", b);
  std::snprintf(b, sizeof b, "salinity %.4f to %.4f, %.4f beside the gate at sea", lo, hi, g_sal.sal(sea));
  RecordProperty("salinity", b);
}

// A gate across a closed telescoping channel of 20 m cells, 4 rows, 3 m deep, whose bay-side column
// is split into 10 m cells, so that each gate cell gives from two cells; in the second row the
// giver beside the gate's northern half is an islet (bed 1 m above the datum) that the water never
// reaches. The bay starts 0.5 m above the sea. The gate cell beside the islet still passes the
// water of its wet giver, by its discharge per metre over the 10 m that give; the gate's water is
// its cells' over the widths that give; the islet gives nothing and stays dry; the water is kept.
TEST_F(StructRun, ADryGiverBesideAGateLeavesTheOtherGiving) {
  const int nx = 12, ny = 4, col = 5;
  std::vector<teltest::TelRec> recs =
      teltest::refined_recs(nx, ny, 20.0f, 3.0f, [&](int ci, int) { return ci == col - 1; }, teltest::by_rows);
  std::vector<int> gate, islet;
  for (size_t k = 0; k < recs.size(); ++k) {
    teltest::TelRec& r = recs[k];
    const int id = static_cast<int>(k) + 1;
    if (r.x > 100.0f && r.x < 120.0f) gate.push_back(id);
    if (r.x > 90.0f && r.x < 100.0f && r.y > 30.0f && r.y < 40.0f) {
      r.depth = -1.0f;
      islet.push_back(id);
    }
  }
  ASSERT_EQ(gate.size(), static_cast<size_t>(ny));
  ASSERT_EQ(islet.size(), 1u);
  dir.write("case.tel", teltest::tel_text(recs));
  std::string cells = std::to_string(gate.size());
  for (int c : gate) cells += " " + std::to_string(c);
  auto eta0 = [](float x, float) { return x < 100.0f ? 0.5f : 0.0f; };
  const std::string log = start_run("case.tqcards",
                                    "TELESCOPING_FILE \"case.tel\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n"
                                    "WATER_VOLUME_BALANCE ON\nSIMULATION_DURATION 100 hrs\nHYDRO_TIMESTEP 20 sec\n" +
                                        gate_block(cells, 1, kAlwaysOpen),
                                    eta0);
  ASSERT_EQ(g_struct.ntg, 1) << log;
  const int dry = g_geo.full2cell(islet[0]);
  ASSERT_EQ(g_flow.iwet(dry), 0);
  const double w0 = water();
  float held = 0.0f;
  // At each step's end while all the gate's cells pass water the same way: the gate's water
  // against its cells' discharges per metre over the widths that give (or take: bay faces of 20 m,
  // the islet's cell's 10 m), relative to the gate's water. And in the first step what the islet's
  // cell gives (the gate's water less the other cells') over the others' mean.
  double worst = 0.0, first = -1.0;
  int same = 0;
  steps(30, [&] {
    held = std::max(held, g_flow.hheld(dry));
    if (g_flow.iwet(dry) == 1) held = 1e9f;
    double expected = 0.0, scale = 0.0, others = 0.0;
    int up = 0, down = 0;
    for (long j = 1; j <= g_struct.idtg(1); ++j) {
      const float q = g_struct.qtgpp(j);
      const bool beside = std::fabs(g_geo.y(g_struct.celltg(j)) - 30.0f) < 1.0f;
      expected += q * (beside ? 10.0 : 20.0), scale += std::fabs(q) * (beside ? 10.0 : 20.0);
      if (!beside) others += q * 20.0;
      up += q > 0.0f, down += q < 0.0f;
    }
    if (first < 0.0) first = (g_struct.qtottg(1) - others) / (others / 3.0);
    if ((up > 0 && down > 0) || !(scale > 0.0)) return;
    ++same;
    worst = std::max(worst, std::fabs(g_struct.qtottg(1) - expected) / scale);
  });
  // Measured: the islet's cell gives 0.30 of the others' mean in the first step (its discharge per
  // metre relaxed by its one wet giver's storage, over half their width; none if the dry giver
  // stopped the cell), the gate's water its cells' over the widths that give to 6e-8, the water
  // kept to 4e-9.
  EXPECT_GT(first, 0.15);
  EXPECT_LT(first, 0.6);
  EXPECT_GE(same, 3);
  EXPECT_LT(worst, 1e-4);
  EXPECT_EQ(held, 0.0f);
  EXPECT_NEAR(water(), w0, 1e-7 * w0);
  char b[200];
  std::snprintf(b, sizeof b, "islet's cell gives %.3f of the others' mean in the first step, gate off its cells by %.2g, "
                "islet held %.3g m, water made %.2g", first, worst, held, water() / w0 - 1.0);
  RecordProperty("figures", b);
}

}  // namespace

// A closed run of two basins of 6 x 3 cells of 10 m, 5 m deep, joined only by a culvert, from
// levels a metre, 2 cm and half a millimetre apart. Both end rows take one discharge, so the
// water leaving the bay is the water arriving at sea: per step the water changes by no more
// than the single-precision levels resolve (a level unit in the last place over a basin is about
// 1e-8 of its water), the change over 200 steps stays within a few such steps, and the levels
// settle to within 1e-6 m instead of swinging across each other.
TEST_F(StructRun, CulvertKeepsTheWaterOfAClosedBasin) {
  const int nx = 13, ny = 3, wall = 6;
  static float head = 0.0f;
  auto eta0 = [](float x, float) { return x < 65.0f ? head : 0.0f; };
  const struct {
    float head;
    double step, run;  // bounds of the relative change of the water per step and over the run
  } cases[] = {{1.0f, 3e-8, 2e-6}, {0.02f, 1e-8, 5e-8}, {0.0005f, 1e-9, 2e-8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    head = c.head;
    start(two_basins(nx, ny, 10.0f, 5.0f, wall, {}), culvert_block(id(nx, 5, 1), id(nx, 7, 1), kCircle, -3.0f),
          eta0);
    ASSERT_EQ(g_struct.ncv, 1);
    const double w0 = water();
    double last = w0, worst = 0.0;
    float flowed = 0.0f;
    steps(200, [&] {
      const double w = water();
      worst = std::max(worst, std::fabs(w - last) / w0);
      last = w;
      flowed = std::max(flowed, std::fabs(g_struct.qcvpp(1)));
    });
    EXPECT_GT(flowed, 0.0f);
    EXPECT_LT(worst, c.step);
    EXPECT_LT(std::fabs(last - w0) / w0, c.run);
    // Both basins level, at the mean of the two starting levels (to the water kept).
    float lo = 1e9f, hi = -1e9f;
    for (int i = 1; i <= g_geo.ncells; ++i) {
      lo = std::min(lo, g_flow.p(i) / g_flow.grav);
      hi = std::max(hi, g_flow.p(i) / g_flow.grav);
    }
    EXPECT_LT(hi - lo, 1e-6f);
    EXPECT_NEAR(0.5f * (hi + lo), 0.5f * c.head, 1e-5f);
  }
}

// Heat passes a culvert and a weir whole. The surface heat exchange has no off switch, so the
// heat the surface gave each step is taken from the run's own surface terms at the step's start
// temperatures (what the temperature rows used) and the new temperatures: the heat the basins
// hold changes by that alone, while warm bay water (25 deg C) drains through the structure into
// the sea basin (15 deg C).
TEST_F(StructRun, HeatPassesACulvertAndAWeirWhole) {
  const int nx = 13, ny = 3, wall = 6;
  auto eta0 = [](float x, float) { return x < 65.0f ? 1.0f : 0.0f; };
  // Air at 20 deg C, dew point 10 deg C, no cloud or sun: the surface exchange of the parameter
  // file.
  const char* const params = "PROPERTIES/Model Params/TemperatureParameters";
  bndtest::write_h5(dir.str() + "/case_mp.h5", {{params, "AirTemp", {20.0f, 20.0f}},
                                               {params, "CloudCover", {0.0f, 0.0f}},
                                               {params, "DewPoint", {10.0f, 10.0f}},
                                               {params, "SolarRadiation", {0.0f, 0.0f}},
                                               {params, "Times", {0.0f, 1000.0f}}});
  for (const Joint& j : joints()) {
    SCOPED_TRACE(j.name);
    const std::string log =
        start(two_basins(nx, ny, 10.0f, 5.0f, wall, j.open), j.cards + "CALC_TEMPERATURE ON\nHEAT_IC 15\n", eta0);
    HEAT_DEF& h = g_heat;
    ASSERT_TRUE(h.heattrans) << log;
    for (int i = 1; i <= g_geo.ncellsD; ++i)
      if (g_geo.x(i) < 65.0f)
        for (Array1<float>* a : {&h.heat, &h.heat1, &h.heat2})
          if (a->size() >= i) (*a)(i) = 25.0f;
    auto total = [&] {
      double s = 0.0;
      for (int i = 1; i <= g_geo.ncells; ++i)
        if (g_flow.iwet(i) == 1)
          s += static_cast<double>(h.heat(i)) * (g_flow.p(i) / g_flow.grav - g_geo.zb(i)) * g_geo.areap(i);
      return s;
    };
    const double s0 = total();
    double surface = 0.0;
    const int n = g_geo.ncells, sea = g_geo.full2cell(id(nx, 7, 1)), bay = g_geo.full2cell(id(nx, 3, 1));
    const float bay0 = g_flow.p(bay) / g_flow.grav;
    Array1<float> start_heat, sp, su, now;
    tqrtest::capture_stdout([&] {
      for (int k = 0; k < 60; ++k) {
        start_heat = h.heat;
        TIMING();
        FLOW_IMP();
        HEAT_IMP();
        // The surface terms of the step, from the temperatures they were formed at.
        sp = g_flow.sp;
        su = h.suheat;
        now = h.heat;
        h.heat = start_heat;
        g_flow.sp.fill(0.0f);
        h.suheat.fill(0.0f);
        HEATFLUXSRC();
        for (int i = 1; i <= n; ++i)
          surface += (static_cast<double>(h.suheat(i)) + static_cast<double>(g_flow.sp(i)) * now(i)) * g_time.dtime;
        h.heat = now;
        g_flow.sp = sp;
        h.suheat = su;
        FLOW_UPDATE();
      }
    });
    // The bay's excess water (several hundred m3, some 5 % of the heat held) has drained to the sea.
    EXPECT_LT(g_flow.p(bay) / g_flow.grav, bay0 - 0.2f);
    EXPECT_GT(h.heat(sea), 15.5f);
    EXPECT_LT(surface, -100.0);  // the surface took heat: the exchange acts
    // A uniform basin cooling by the same amount in every cell each step rounds alike in every
    // cell: up to half a unit in the last place of the single-precision temperature a cell a step,
    // 0.01 deg C m3 a step here; measured 1.4e-6 (culvert) and 1.8e-6 (weir) of the heat over the
    // 60 steps, 4e-7 with the basins joined by a plain face.
    EXPECT_NEAR(total(), s0 + surface, 2.5e-6 * s0);
  }
}

namespace {

// Salt of the model, (ppt) m3: salinity times the water of each wet cell (the pores only in mound
// cells).
double salt() {
  const STRUCT_DEF& s = g_struct;
  double v = 0.0;
  for (int i = 1; i <= g_geo.ncells; ++i) {
    if (g_flow.iwet(i) != 1) continue;
    double d = static_cast<double>(g_flow.p(i)) / g_flow.grav - g_geo.zb(i);
    for (long m = 1; m <= s.nrm; ++m)
      if (s.cellrm(m) == i) d *= s.porrm(m);
    v += static_cast<double>(g_sal.sal(i)) * d * g_geo.areap(i);
  }
  return v;
}

}  // namespace

// A closed pair of basins of 4 x 5 cells of 10 m, 5 m deep, at levels 0.5 m apart and at
// salinities 10 and 30, joined only through one structure: over 3 h of exchange every kind keeps
// the water and the salt of the pair to 1e-6 (a method-1 gate once moved different water in its
// two rows and its salt with another discharge again, a mound stored salt in its stones, and the
// salt of method-1 gates, weirs and culverts arrived at the sending side's concentration of the
// step's start while the sending cells lost it at the new one).
TEST_F(StructRun, EveryStructureKeepsTheWaterAndSaltOfAClosedPair) {
  const int nx = 9, ny = 5, wall = 4;
  const std::vector<int> rows = {1, 2, 3}, all = {0, 1, 2, 3, 4};
  auto eta0 = [](float x, float) { return x < 45.0f ? 0.5f : 0.0f; };
  const struct {
    const char* name;
    std::vector<int> open;
    std::string cards;
  } cases[] = {
      {"tide gate, method 1", rows, gate_block(ids(nx, wall, rows), 1, kAlwaysOpen)},
      {"tide gate, method 2", rows, gate_block(ids(nx, wall, rows), 2, kAlwaysOpen)},
      {"weir, method 1", rows, weir_block(ids(nx, wall, rows), 1, -3.0f)},
      {"weir, method 2", rows, weir_block(ids(nx, wall, rows), 2, -3.0f)},
      {"culvert", {}, culvert_block(id(nx, 3, 2), id(nx, 5, 2), kCircle, -4.0f)},
      {"rubble mound", all, mound_block(ids(nx, wall, all), 5.0f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string log = start(two_basins(nx, ny, 10.0f, 5.0f, wall, c.open),
                                  c.cards + "CALC_SALINITY ON\nSALINITY_IC 30\n", eta0);
    ASSERT_EQ((g_struct.ntg > 0) + (g_struct.nwr > 0) + (g_struct.ncv > 0) + (g_struct.nrm > 0), 1) << log;
    fresher_west_of(45.0f);
    const double w0 = water(), s0 = salt();
    const int bay = g_geo.full2cell(id(nx, 1, 2)), sea = g_geo.full2cell(id(nx, 7, 2));
    const float head0 = (g_flow.p(bay) - g_flow.p(sea)) / g_flow.grav;
    double wworst = 0.0, sworst = 0.0;
    tqrtest::capture_stdout([&] {
      for (int k = 0; k < 180; ++k) {
        TIMING();
        FLOW_IMP();
        SAL_IMP();
        FLOW_UPDATE();
        wworst = std::max(wworst, std::fabs(water() - w0));
        sworst = std::max(sworst, std::fabs(salt() - s0));
      }
    });
    // Water and salt have moved: the head has fallen, bay water has reached the sea side.
    const float head = (g_flow.p(bay) - g_flow.p(sea)) / g_flow.grav;
    EXPECT_LT(head, 0.9f * head0);
    EXPECT_LT(g_sal.sal(g_geo.full2cell(id(nx, 5, 2))), 29.99f);
    // Measured over the kinds: water 2.4e-8 to 3.6e-7 (the pressure correction's residual),
    // salt 6e-8 to 8.5e-7 (that water at its salinity and the rounding of the single-precision
    // salinity field; the same basins joined by three plain faces: 1.0e-6).
    EXPECT_LT(wworst, 1e-6 * w0);
    EXPECT_LT(sworst, 1e-6 * s0);
  }
}
