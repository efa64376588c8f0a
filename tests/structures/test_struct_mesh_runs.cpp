// Structures on polygonal meshes, placed by element id: the two basins of the Cartesian structure
// runs (10 m blocks, a wall down the middle column open only where the structure stands) as a
// mesh of triangles, the structure's blocks kept as quadrilaterals or cut into two triangles like
// the rest, run beside the same case on the Cartesian grid. Held levels give the same discharges;
// an ebb gate passes nothing back; a closed pair keeps its water; an id that is no element stops
// naming the structure and its card.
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
#include "geospatial/mesh_gen.h"
#include "salinity/salinity.h"
#include "structures/structures.h"
#include "support/stored_water.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

constexpr float kDx = 10.0f;
constexpr int kNx = 9, kWall = 4;

// Where a block lies in either grid: its Cartesian id and its mesh elements.
struct Basins {
  std::string cart, mesh;
  std::vector<std::vector<int>> elems;  // (j * kNx + i): element ids of block (i, j); none in the wall
};

// kNx x ny blocks, bed -depth, the wall column open on the rows `open`. On the mesh each block is
// two right triangles, except the open wall blocks, which stay quadrilaterals when `quads`.
// Node strings 1 and 2 run up the west and the east edge.
Basins two_basins(int ny, float depth, const std::vector<int>& open, bool quads) {
  Basins b;
  std::vector<float> d;
  meshgen::Mesh m;
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= kNx; ++i) m.nodes.push_back({kDx * i, kDx * j, depth});
  auto node = [&](int i, int j) { return j * (kNx + 1) + i + 1; };
  b.elems.resize(static_cast<size_t>(kNx * ny));
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < kNx; ++i) {
      const bool wall = i == kWall, shut = wall && std::find(open.begin(), open.end(), j) == open.end();
      d.push_back(shut ? -999.0f : depth);
      if (shut) continue;
      std::vector<int>& e = b.elems[static_cast<size_t>(j * kNx + i)];
      const int p = node(i, j), q = node(i + 1, j), r = node(i + 1, j + 1), s = node(i, j + 1);
      if (wall && quads) {
        m.elems.push_back({p, q, r, s});
        e.push_back(static_cast<int>(m.elems.size()));
      } else {
        m.elems.push_back({p, q, r});
        e.push_back(static_cast<int>(m.elems.size()));
        m.elems.push_back({p, r, s});
        e.push_back(static_cast<int>(m.elems.size()));
      }
    }
  std::vector<int> west, east;
  for (int j = 0; j <= ny; ++j) west.push_back(node(0, j)), east.push_back(node(kNx, j));
  m.strings = {west, east};
  b.mesh = meshgen::to_2dm(m);
  b.cart = tqrtest::cart_grid_text(std::vector<float>(kNx, kDx), std::vector<float>(static_cast<size_t>(ny), kDx), d);
  return b;
}

// The cell ids of blocks (col, rows) as a count and a list: full-grid ids, or element ids.
std::string ids(const Basins& b, bool mesh, int col, const std::vector<int>& rows) {
  std::vector<int> v;
  for (int j : rows) {
    if (mesh) {
      for (int e : b.elems[static_cast<size_t>(j * kNx + col)]) v.push_back(e);
    } else {
      v.push_back(j * kNx + col + 1);
    }
  }
  std::string s = std::to_string(v.size());
  for (int x : v) s += " " + std::to_string(x);
  return s;
}
// One cell of block (col, row): the Cartesian cell or the block's first element.
int one(const Basins& b, bool mesh, int col, int row) {
  return mesh ? b.elems[static_cast<size_t>(row * kNx + col)].front() : row * kNx + col + 1;
}

// A cell of block (0, row) with a side on the west string: on the mesh the block's triangle (p, r, s).
int west_cell(const Basins& b, bool mesh, int row) {
  return mesh ? b.elems[static_cast<size_t>(row * kNx)].back() : row * kNx + 1;
}

// The cells beside the west string's cells in rows 0-2, as a count and a list: the Cartesian
// column 1; on the mesh the triangle (p, q, r) of each block of column 0, whose diagonal faces the
// string's triangle.
std::string beside_west(const Basins& b, bool mesh) {
  if (!mesh) return ids(b, false, 1, {0, 1, 2});
  std::string s = "3";
  for (int j = 0; j < 3; ++j) s += " " + std::to_string(b.elems[static_cast<size_t>(j * kNx)].front());
  return s;
}

std::string held(const tqrtest::TempDir& dir, bool mesh, int ny, const char* name, int col, int string, float level) {
  std::string where;
  if (mesh) {
    where = "  NODESTRING \"case.2dm\" " + std::to_string(string) + "\n";
  } else {
    std::string bid = "1\n" + std::to_string(ny) + "\n";
    for (int j = 0; j < ny; ++j) bid += std::to_string(j * kNx + col + 1) + " ";
    dir.write(std::string(name) + ".bid", bid + "\n");
    where = "  CELLSTRING " + std::string(name) + ".bid 1\n";
  }
  return "BOUNDARY_BEGIN\n" + where + "  WSE_BEGIN\n    WSE_CONSTANT " + std::to_string(level) +
         "\n  WSE_END\nBOUNDARY_END\n";
}

std::string gate_block(const std::string& cells, const std::string& schedule) {
  return "TIDEGATE_STRUCT_BEGIN\n  CELL_IDS " + cells +
         "\n  ORIENTATION_SEA EAST\n  DISTRIBUTION_COEFFICIENT 1\n  FLOW_COEFFICIENT_FROM_BAY 0.6\n"
         "  FLOW_COEFFICIENT_FROM_SEA 0.6\n  OPENING_HEIGHT 1\n  BOTTOM_ELEVATION -2\n  METHOD 1\n" +
         schedule + "TIDEGATE_STRUCT_END\n";
}
const char* const kOnEbb = "  SCHED_OPERATION_TYPE EBB\n";
const char* const kAlwaysOpen = "  SCHED_OPERATION_TYPE UNCONTROLLED\n";

std::string weir_block(const std::string& cells, int method, float crest) {
  return "WEIR_STRUCT_BEGIN\n  CELL_IDS " + cells +
         "\n  ORIENTATION_SEA EAST\n  CREST_TYPE BROAD\n  DISTRIBUTION_COEFFICIENT 1\n"
         "  FLOW_COEFFICIENT_FROM_BAY 0.5443\n  FLOW_COEFFICIENT_FROM_SEA 0.5443\n  CREST_ELEVATION " +
         std::to_string(crest) + "\n  METHOD " + std::to_string(method) + "\nWEIR_STRUCT_END\n";
}

std::string culvert_block(int bay, int sea, const std::string& shape) {
  return "CULVERT_STRUCT_BEGIN\n  CELLS " + std::to_string(bay) + " " + std::to_string(sea) + "\n" + shape +
         "  LENGTH 20\n  DARCY_FRICTION_FACTOR 0.02\n  INVERT_ELEVATIONS 0 0\n"
         "  ENTRY_HEAD_LOSS_BAY 0.5\n  ENTRY_HEAD_LOSS_SEA 0.5\n  EXIT_HEAD_LOSS_BAY 1.0\n"
         "  EXIT_HEAD_LOSS_SEA 1.0\n  OUTFLOW_ANGLES 180 0\nCULVERT_STRUCT_END\n";
}
const char* const kCircle = "  TYPE CIRCLE\n  RADIUS 0.5\n";
const char* const kBox = "  TYPE BOX\n  WIDTH 2\n  HEIGHT 1\n";

std::string mound_block(const std::string& cells) {
  return "RUBBLE_MOUND_BEGIN\n  NAME \"Mound\"\n  CELL_IDS " + cells +
         "\n  ROCK_DIAMETER_CONSTANT 0.5\n  STRUCTURE_POROSITY_CONSTANT 0.4\n  STRUCTURE_BASE_DEPTH_CONSTANT 5"
         "\n  FORCHHEIMER_COEFF_METHOD 3\nRUBBLE_MOUND_END\n";
}

// The water of the model, m3 (mound cells their pores only).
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

// The value of the last report line starting with `head`; 0 for a line reading CLOSED.
float last_value(const std::string& out, const std::string& head) {
  float v = NAN;
  for (const std::string& l : tqrtest::split_lines(out)) {
    const std::string t = l.empty() ? l : l.substr(1);
    if (t.rfind(head, 0) != 0) continue;
    v = t.find("CLOSED") != std::string::npos ? 0.0f : std::stof(t.substr(head.size() + 7));
  }
  return v;
}

float g_bay = 0.0f, g_sea = 0.0f;
float two_levels(float x, float) { return x < kDx * kWall ? g_bay : x > kDx * (kWall + 1) ? g_sea : g_bay; }

struct MeshStructRun : tqrtest::FlowStepTest {
  // The fixture's case.tel would make the case telescoping.
  void SetUp() override {
    tqrtest::FlowStepTest::SetUp();
    std::filesystem::remove(dir.path() / "case.tel");
  }
  std::string start(const Basins& b, bool mesh, const std::string& cards) {
    dir.write(mesh ? "case.2dm" : "case_grid.cart", mesh ? b.mesh : b.cart);
    return start_run("case.tqcards",
                     std::string("GRID_FILE \"") + (mesh ? "case.2dm" : "case_grid.cart") +
                         "\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nWATER_VOLUME_BALANCE ON\n"
                         "SIMULATION_DURATION 100 hrs\nHYDRO_TIMESTEP 60 sec\nMANNINGS_N_CONSTANT 0.01\n" +
                         cards,
                     two_levels);
  }
};

struct Case {
  const char* name;
  int ny;
  std::vector<int> open;
  float bay, sea;
  bool strings;  // levels held at both edges; otherwise a closed pair
  std::string (*cards)(const Basins&, bool);
  const char* head;
  float expected, tolerance;  // the law's discharge (NAN: none checked), relative
};

// Held levels: the discharge each kind settles at on the mesh and on the Cartesian grid (within 1 %
// of each other) against its law; an ebb gate with the sea higher passes nothing. Closed pairs: the
// water is kept through each kind and the two levels draw together.
TEST_F(MeshStructRun, StructuresByElementIdMatchTheCartesianGrid) {
  const Case cases[] = {
      // Circular culvert, outlet submerged: Q = A sqrt(2 g dh / (f L / 4R + ke + kx)).
      {"culvert, full flow", 3, {}, 2.0f, 1.5f, true,
       [](const Basins& b, bool m) { return culvert_block(one(b, m, 3, 1), one(b, m, 5, 1), kCircle); },
       "   Culvert 1", 1.7846f, 0.02f},
      // Box 2 m x 1 m, free outfall: critical flow at 0.6666 of the head.
      {"culvert, inlet control", 3, {}, 0.9f, -1.0f, true,
       [](const Basins& b, bool m) { return culvert_block(one(b, m, 3, 1), one(b, m, 5, 1), kBox); },
       "   Culvert 1", 2.9109f, 0.02f},
      // Broad-crested weir, 1 m over the crest, free overflow, five 10 m blocks.
      {"weir, free overflow", 7, {1, 2, 3, 4, 5}, 1.0f, -1.0f, true,
       [](const Basins& b, bool m) { return weir_block(ids(b, m, kWall, {1, 2, 3, 4, 5}), 1, 0.0f); },
       "   Weir 1", 5.0f * 10.0f * 1.7049f, 0.03f},
      // Orifice gate open on ebb: C 0.6, opening 1 m, bottom -2 m, 0.5 m of head, one 10 m block.
      {"tide gate on ebb", 3, {1}, 1.0f, 0.5f, true,
       [](const Basins& b, bool m) { return gate_block(ids(b, m, kWall, {1}), kOnEbb); }, "   Tide Gate 1",
       10.0f * 1.8793f, 0.02f},
      {"tide gate on ebb, sea higher", 3, {1}, 0.5f, 1.0f, true,
       [](const Basins& b, bool m) { return gate_block(ids(b, m, kWall, {1}), kOnEbb); }, "   Tide Gate 1", 0.0f,
       0.0f},
      {"closed pair, weir method 2", 3, {1}, 1.0f, 0.0f, false,
       [](const Basins& b, bool m) { return weir_block(ids(b, m, kWall, {1}), 2, -3.0f); }, "   Weir 1", NAN, 0.0f},
      {"closed pair, open gate", 3, {1}, 1.0f, 0.0f, false,
       [](const Basins& b, bool m) { return gate_block(ids(b, m, kWall, {1}), kAlwaysOpen); }, "", NAN, 0.0f},
      {"closed pair, culvert", 3, {}, 1.0f, 0.0f, false,
       [](const Basins& b, bool m) { return culvert_block(one(b, m, 3, 1), one(b, m, 5, 1), kCircle); },
       "   Culvert 1", NAN, 0.0f},
      {"closed pair, rubble mound", 3, {0, 1, 2}, 1.0f, 0.0f, false,
       [](const Basins& b, bool m) { return mound_block(ids(b, m, kWall, {0, 1, 2})); }, "", NAN, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_bay = c.bay;
    g_sea = c.sea;
    float q[3] = {NAN, NAN, NAN};
    for (const int grid : {0, 1, 2}) {
      const bool mesh = grid > 0;
      SCOPED_TRACE(grid == 0 ? "Cartesian" : grid == 1 ? "mesh, quadrilateral row" : "mesh, triangles");
      const Basins b = two_basins(c.ny, 5.0f, c.open, grid == 1);
      std::string cards = c.cards(b, mesh);
      if (c.strings)
        cards = held(dir, mesh, c.ny, "west", 0, 1, c.bay) + held(dir, mesh, c.ny, "east", kNx - 1, 2, c.sea) + cards;
      const std::string log = start(b, mesh, cards);
      ASSERT_EQ(g_geo.ncellpoly > 0, mesh) << log;
      // Every element of a triangle row has its structure's two sides.
      EXPECT_EQ(log.find("carries no water"), std::string::npos) << log;
      const double w0 = water();
      // The bay's mean level (west of the wall), to see the pair draw together.
      auto bay_level = [] {
        double sum = 0.0, area = 0.0;
        for (int i = 1; i <= g_geo.ncells; ++i)
          if (g_geo.x(i) < kDx * (kWall - 1)) sum += g_flow.p(i) / g_flow.grav * g_geo.areap(i), area += g_geo.areap(i);
        return sum / area;
      };
      const std::string out = steps(60);
      if (*c.head) {
        q[grid] = last_value(out, c.head);
      }
      if (!std::isnan(c.expected)) {
        if (c.expected == 0.0f) {
          EXPECT_EQ(q[grid], 0.0f) << out.substr(out.size() - 1500);
        } else {
          EXPECT_NEAR(q[grid], c.expected, c.tolerance * c.expected) << out.substr(out.size() - 1500);
        }
      }
      if (!c.strings) {
        EXPECT_NEAR(water(), w0, 1e-6 * w0);
        const double level = bay_level();
        EXPECT_LT(level, c.bay - 0.01);
        EXPECT_GT(level, 0.5 * (c.bay + c.sea) - 0.01);
      }
    }
    if (c.strings && c.expected != 0.0f) {
      EXPECT_NEAR(q[1], q[0], 0.01f * std::fabs(q[0]));
      EXPECT_NEAR(q[2], q[0], 0.01f * std::fabs(q[0]));
    }
  }
}

// Salt of the model, (ppt) m3: salinity times the water of each wet cell (mound cells their pores).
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

// A closed pair of basins 5 m deep, levels 1 m apart, salinities 10 (bay) and 30 (sea), or 10 to 30
// from south to north along the structure, joined through plain faces or one structure, on the
// Cartesian grid and on meshes whose wall blocks are quadrilaterals or triangle pairs: over 3 h
// every kind keeps the water and the salt of the pair as plain faces do, and bay water has reached
// the sea side.
TEST_F(MeshStructRun, ClosedPairsKeepTheirWaterAndSalt) {
  g_bay = 1.0f;
  g_sea = 0.0f;
  const std::vector<int> rows = {1, 2, 3}, all = {0, 1, 2, 3, 4};
  const struct {
    const char* name;
    std::vector<int> open;
    std::string (*cards)(const Basins&, bool);
  } cases[] = {
      {"plain", rows, [](const Basins&, bool) { return std::string(); }},
      {"tide gate", rows, [](const Basins& b, bool m) { return gate_block(ids(b, m, kWall, {1, 2, 3}), kAlwaysOpen); }},
      {"weir", rows, [](const Basins& b, bool m) { return weir_block(ids(b, m, kWall, {1, 2, 3}), 1, -3.0f); }},
      {"culvert", {}, [](const Basins& b, bool m) { return culvert_block(one(b, m, 3, 2), one(b, m, 5, 2), kCircle); }},
      {"rubble mound", all, [](const Basins& b, bool m) { return mound_block(ids(b, m, kWall, {0, 1, 2, 3, 4})); }},
  };
  for (const auto& c : cases)
    for (const int grid : {0, 1, 2})
    for (const bool along : {false, true}) {
      const bool mesh = grid > 0, quads = grid == 1;
      SCOPED_TRACE(std::string(c.name) + (grid == 0 ? ", Cartesian" : quads ? ", quadrilateral row" : ", triangles") +
                   (along ? ", salinity 10-30 along the structure" : ""));
      const Basins b = two_basins(5, 5.0f, c.open, quads);
      const std::string log = start(b, mesh, c.cards(b, mesh) + "CALC_SALINITY ON\nSALINITY_IC 30\n");
      ASSERT_EQ(g_geo.ncellpoly > 0, mesh) << log;
      for (int i = 1; i <= g_geo.ncellsD; ++i) {
        // 10 on the bay side and 30 on the sea side, or varying along the structure (south to north).
        const float v = along ? 10.0f + 20.0f * std::clamp(g_geo.y(i) / (5.0f * kDx), 0.0f, 1.0f) : 10.0f;
        if (along || g_geo.x(i) < kDx * kWall)
          for (Array1<float>* a : {&g_sal.sal, &g_sal.sal1, &g_sal.sal2})
            if (a->size() >= i) (*a)(i) = v;
      }
      const double w0 = water(), s0 = salt();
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
      float least = 30.0f;  // the freshest sea-side cell
      for (int i = 1; i <= g_geo.ncells; ++i)
        if (g_geo.x(i) > kDx * (kWall + 1)) least = std::min(least, g_sal.sal(i));
      if (!along) {
        EXPECT_LT(least, 29.9f);
        EXPECT_GT(least, 10.0f);
      }
      RecordProperty(std::string(c.name) + (grid == 0 ? "_cart" : quads ? "_quads" : "_tri") + (along ? "_along" : "") +
                         "_salt_share",
                     std::to_string(sworst / s0));
      // Measured: water 5e-9 to 7.5e-7 of the pair's; salt 6e-8 to 1.35e-6 through plain faces and
      // every kind on every grid, 10 | 30 or 10-30 along the structure alike (each sending cell
      // gives its own salt and the receiving cells take what all gave; before, the receiving side
      // took the sending side's unweighted mean: 7.2e-6 through the Cartesian mound with 10-30
      // along it, 4.6e-6 to 1.5e-5 through gates, weirs and mounds on the meshes).
      EXPECT_LT(wworst, 1e-6 * w0);
      EXPECT_LT(sworst, 2e-6 * s0);
    }
}

// A structure element id beyond the mesh, listed twice in a structure or in two structures of any
// kinds, or a gate or weir without a neighbour on one side stops naming the structures and their card
// lines; a mound id dataset (node values on a mesh) stops naming its card.
TEST_F(MeshStructRun, CellsThatNameNoElementStopNamingTheCard) {
  g_bay = g_sea = 0.0f;
  const struct {
    const char* name;
    bool quads;
    std::string (*cards)(const Basins&);
    std::vector<std::string> expected;
  } cases[] = {
      {"culvert end beyond the mesh", true, [](const Basins&) { return culvert_block(5, 9999, kCircle); },
       {"Problem mapping cell from full grid to active", "9999", "The mesh's elements are numbered 1 to ",
        "Culvert 1: CELLS on line 9 of"}},
      {"weir element beyond the mesh", true, [](const Basins&) { return weir_block("2 3 0", 1, 0.0f); },
       {"Problem mapping cell", "Weir 1: CELL_IDS on line 9 of"}},
      {"gate element beyond the mesh", true, [](const Basins&) { return gate_block("1 51", kOnEbb); },
       {"Problem mapping cell", "51", "The mesh's elements are numbered 1 to 49", "Tide gate 1: CELL_IDS on line 9 of"}},
      {"mound element beyond the mesh", false, [](const Basins&) { return mound_block("2 7 -4"); },
       {"Problem mapping cell", "-4", "Rubble mound 1: CELL_IDS on line 10 of"}},
      {"weir lists an element twice", true, [](const Basins&) { return weir_block("4 3 31 31 33", 1, 0.0f); },
       {"Weir 1 lists cell 31 twice", "Weir 1: CELL_IDS on line 9 of"}},
      {"two weirs share an element", true,
       [](const Basins&) { return weir_block("2 3 31", 1, 0.0f) + weir_block("1 31", 1, 0.0f); },
       {"Cell 31 is in Weir 1 and in Weir 2", "Weir 1: CELL_IDS on line 9 of", "Weir 2: CELL_IDS on line 19 of",
        "Two structures cannot share a cell"}},
      // Structures of two kinds on one element: before, accepted (20.5 m/s beside a gate and a weir
      // sharing rows of a column).
      {"a gate and a weir share an element", true,
       [](const Basins&) { return weir_block("1 31", 1, 0.0f) + gate_block("1 31", kAlwaysOpen); },
       {"Cell 31 is in Tide gate 1 and in Weir 1", "Tide gate 1: CELL_IDS on line 19 of",
        "Weir 1: CELL_IDS on line 9 of", "Two structures cannot share a cell"}},
      {"a gate and a mound share an element", false,
       [](const Basins&) { return gate_block("2 25 26", kAlwaysOpen) + mound_block("1 25"); },
       {"Cell 25 is in Tide gate 1 and in Rubble mound 1", "Tide gate 1: CELL_IDS on line 9 of",
        "Rubble mound 1: CELL_IDS on line 21 of"}},
      {"a culvert ends in a weir element", true,
       [](const Basins&) { return weir_block("1 31", 1, 0.0f) + culvert_block(31, 5, kCircle); },
       {"Cell 31 is in Weir 1 and in Culvert 1", "Weir 1: CELL_IDS on line 9 of", "Culvert 1: CELLS on line 19 of"}},
      // A weir of one triangle whose sea side is a wall: no side to pass water to.
      {"a weir without a sea side", false, [](const Basins&) { return weir_block("1 7", 1, 0.0f); },
       {"Weir 1 has no element with a neighbour on its sea side", "Element: 7", "Weir 1: CELL_IDS on line 9 of"}},
      {"mound lists an element twice", false, [](const Basins&) { return mound_block("3 7 8 7"); },
       {"Rubble mound 1", "lists cell 7 twice", "CELL_IDS on line 10 of"}},
      {"mound id dataset", false,
       [](const Basins&) { return std::string("RUBBLE_MOUND_ID_DATASET \"ids.txt\" \"none\"\n") + mound_block("1 7"); },
       {"Rubble-mound datasets cannot place mounds on a polygonal mesh",
        "Card: RUBBLE_MOUND_ID_DATASET, file ids.txt", "CELL_IDS"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Basins b = two_basins(3, 5.0f, {1}, c.quads);
    const std::string cards = c.cards(b);
    dir.write("case.2dm", b.mesh);
    dir.write("case.tqcards", "GRID_FILE \"case.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nWATER_VOLUME_BALANCE ON\n"
                              "SIMULATION_DURATION 1 hrs\nHYDRO_TIMESTEP 60 sec\nMANNINGS_N_CONSTANT 0.01\n" + cards);
    const tqrtest::RunResult r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
    const std::string& out = r.out;
    EXPECT_EQ(r.status, 1) << out;
    EXPECT_EQ(out.find("Segmentation"), std::string::npos) << out;
    for (const std::string& e : c.expected) EXPECT_NE(out.find(e), std::string::npos) << e << "\n" << out;
  }
}

// The last cumulative water error (percent) a run printed.
double cumulative_error(const std::string& out) {
  const std::string head = "Cumulative Water Percent Mass Error:";
  const size_t at = out.rfind(head);
  return at == std::string::npos ? NAN : std::stod(out.substr(at + head.size()));
}

// The water balance counts the pores of a rubble mound, as its storage term does: a basin filled
// through its west string across a mound of porosity 0.4 books as stored the water the model holds
// (the mound's pores), and its cumulative error stays of the order of the same basin's without the
// mound (the outer iterations' residual). Counting the whole area the error was 7 %. Measured:
// 7e-5 to 0.016 % with the mound, 3e-4 to 0.0045 % without: the cells' own residuals, 0.13 m3 in
// absolute sum over the 45 cells of the Cartesian basin, leave a sum that varies from case to case.
TEST_F(MeshStructRun, MoundWaterIsBalancedOverItsPores) {
  g_bay = g_sea = 0.0f;
  const std::vector<int> all = {0, 1, 2, 3, 4};
  for (const int grid : {0, 1, 2}) {
    const bool mesh = grid > 0, quads = grid == 1;
    SCOPED_TRACE(grid == 0 ? "Cartesian" : quads ? "quadrilateral row" : "triangles");
    const Basins b = two_basins(5, 5.0f, all, quads);
    double err[2] = {NAN, NAN};
    for (const int mound : {0, 1}) {
      SCOPED_TRACE(mound ? "mound" : "no mound");
      const std::string cards = "RAMP_DURATION 1 hrs\n" + held(dir, mesh, 5, "west", 0, 1, 0.1f) +
                                (mound ? mound_block(ids(b, mesh, kWall, all)) : std::string());
      const std::string log = start(b, mesh, cards);
      ASSERT_EQ(g_geo.ncellpoly > 0, mesh) << log;
      const double w0 = water();
      const std::string out = steps(120);
      err[mound] = cumulative_error(out);
      // 0.1 m over 4000 m2 of open water and 500 m2 of pores (or open water).
      const double gained = water() - w0;
      EXPECT_NEAR(gained, mound ? 420.0 : 450.0, 1.0);
      EXPECT_NEAR(g_flow.volstore, gained, 1e-6 * gained);
      EXPECT_NEAR(-g_flow.volbndout, gained, 1e-3 * gained);
    }
    EXPECT_LT(std::fabs(err[0]), 0.03);
    EXPECT_LT(std::fabs(err[1]), 0.03);
  }
}

// A tide gate, weir or rubble mound with a cell on an open string stops at start-up naming the
// structure, its card line and the string: the string sets the level in that cell, so the structure's
// discharge was made good by the boundary and the balance showed 10-600 % of made water. So does a
// gate or weir beside a string (its sea or bay neighbour a string cell or a cell bordering one, on
// a mesh also a cell whose neighbour borders one).
TEST_F(MeshStructRun, StructuresOnAnOpenStringStopNamingTheString) {
  g_bay = 1.0f;
  g_sea = 0.5f;
  const struct {
    const char* name;
    std::string (*cards)(const Basins&, bool);
    std::vector<std::string> expected;
  } cases[] = {
      {"tide gate", [](const Basins& b, bool m) { return gate_block("2 " + std::to_string(west_cell(b, m, 1)) + " " + std::to_string(west_cell(b, m, 2)), kAlwaysOpen); },
       {"Tide gate 1 has a cell on open boundary string 1", "Tide gate 1: CELL_IDS on line 21 of",
        "Move the structure inside the open boundary"}},
      {"weir", [](const Basins& b, bool m) { return weir_block("1 " + std::to_string(west_cell(b, m, 1)), 1, 0.0f); },
       {"Weir 1 has a cell on open boundary string 1", "Weir 1: CELL_IDS on line 21 of"}},
      {"rubble mound", [](const Basins& b, bool m) { return mound_block("2 " + std::to_string(west_cell(b, m, 1)) + " " + std::to_string(west_cell(b, m, 2))); },
       {"Rubble mound 1: Mound has a cell on open boundary string 1", "Rubble mound 1: CELL_IDS on line 22 of"}},
      // Beside the string (the column next to it): the structure draws from or spills into the cells
      // whose level the string holds, and the two swung against each other (step cuts, 5.5 m/s).
      {"tide gate beside the string", [](const Basins& b, bool m) { return gate_block(beside_west(b, m), kAlwaysOpen); },
       {"Tide gate 1 stands beside open boundary string 1", "on its bay side", "Tide gate 1: CELL_IDS on line 21 of",
        "of plain water between the structure and the string"}},
      {"weir beside the string", [](const Basins& b, bool m) { return weir_block(beside_west(b, m), 1, -1.0f); },
       {"Weir 1 stands beside open boundary string 1", "Weir 1: CELL_IDS on line 21 of"}},
  };
  for (const auto& c : cases)
    for (const bool mesh : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (mesh ? ", mesh" : ", Cartesian"));
      const Basins b = two_basins(3, 5.0f, {1}, false);
      const std::string cards = held(dir, mesh, 3, "west", 0, 1, g_bay) + held(dir, mesh, 3, "east", kNx - 1, 2, g_sea) +
                                c.cards(b, mesh);
      dir.write(mesh ? "case.2dm" : "case_grid.cart", mesh ? b.mesh : b.cart);
      dir.write("case.tqcards", std::string("GRID_FILE \"") + (mesh ? "case.2dm" : "case_grid.cart") +
                                    "\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nWATER_VOLUME_BALANCE ON\n"
                                    "SIMULATION_DURATION 1 hrs\nHYDRO_TIMESTEP 60 sec\nMANNINGS_N_CONSTANT 0.01\n" +
                                    cards);
      const tqrtest::RunResult r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
      EXPECT_EQ(r.status, 1) << r.out;
      for (const std::string& e : c.expected) EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;
      // The advice: two plain cells on the Cartesian grid, whose string cells stop balancing their
      // water when the cell beside them feeds a structure; three on a mesh.
      if (std::string(c.name).ends_with("beside the string")) {
        EXPECT_NE(r.out.find(mesh ? "Keep at least three cells of plain water" : "Keep at least two cells of plain water"),
                  std::string::npos)
            << r.out;
      }
    }
}

// A culvert end on an open string is a sink like any other: the string makes good what the culvert
// takes, and the balance closes. The west string's cell feeds a culvert into the east basin, which
// drains through the east string; the wall between the basins is closed.
TEST_F(MeshStructRun, CulvertFromAnOpenStringKeepsTheWater) {
  g_bay = 0.5f;
  g_sea = 0.3f;
  for (const bool mesh : {false, true}) {
    SCOPED_TRACE(mesh ? "mesh" : "Cartesian");
    const Basins b = two_basins(3, 5.0f, {}, false);
    const std::string cards = held(dir, mesh, 3, "west", 0, 1, g_bay) + held(dir, mesh, 3, "east", kNx - 1, 2, g_sea) +
                              culvert_block(west_cell(b, mesh, 1), one(b, mesh, 6, 1), kCircle);
    const std::string log = start(b, mesh, cards);
    ASSERT_EQ(g_geo.ncellpoly > 0, mesh) << log;
    EXPECT_EQ(log.find("Culvert 1 has a cell"), std::string::npos) << log;
    const double w0 = water();
    double passed = 0.0;
    const std::string out = steps(60, [&] { passed += g_struct.qcv(1) * g_time.dtime; });
    // Measured: 838 m3 passed in the hour; the balance closes to 2e-8 to 5e-8 of it (9e-6 to 2e-5
    // while the string cells' open faces kept the flux predicted before the pressure correction).
    EXPECT_GT(passed, 500.0);
    EXPECT_LT(passed, 1200.0);
    EXPECT_NEAR(g_flow.volstore, water() - w0, 1e-6 * passed);
    EXPECT_NEAR(g_flow.volstore + g_flow.volbndout, 0.0, 2e-6 * passed);
  }
}

// A weir and a tide gate across the whole basin between two held strings pass the water the
// strings exchange, and the balance closes as through the open wall. Measured over the hour:
// 1e-8 to 2.1e-7 of the water that entered through the west string with the structures, 2e-9 to
// 5e-9 through the open wall, whose flow is twenty times larger (while the string cells' open
// faces kept the flux predicted before the pressure correction: 0.9-1.1e-4 and 0.03-2.4e-5).
TEST_F(MeshStructRun, StructuresAcrossTheBasinKeepTheWater) {
  const std::vector<int> all = {0, 1, 2, 3, 4};
  const struct {
    const char* name;
    std::string (*cards)(const Basins&, bool);
  } cases[] = {
      {"open wall", [](const Basins&, bool) { return std::string(); }},
      {"weir", [](const Basins& b, bool m) { return weir_block(ids(b, m, kWall, {0, 1, 2, 3, 4}), 1, 0.0f); }},
      {"tide gate", [](const Basins& b, bool m) { return gate_block(ids(b, m, kWall, {0, 1, 2, 3, 4}), kAlwaysOpen); }},
  };
  g_bay = 1.0f;
  g_sea = 0.5f;
  for (const auto& c : cases)
    for (const int grid : {0, 1, 2}) {
      const bool mesh = grid > 0;
      SCOPED_TRACE(std::string(c.name) + (grid == 0 ? ", Cartesian" : grid == 1 ? ", quadrilateral row" : ", triangles"));
      const Basins b = two_basins(5, 5.0f, all, grid == 1);
      const std::string cards = held(dir, mesh, 5, "west", 0, 1, g_bay) + held(dir, mesh, 5, "east", kNx - 1, 2, g_sea) +
                                c.cards(b, mesh);
      const std::string log = start(b, mesh, cards);
      ASSERT_EQ(g_geo.ncellpoly > 0, mesh) << log;
      const double w0 = water();
      double entered = 0.0;  // through the west string
      const std::string out = steps(60, [&] {
        for (int i = 1; i <= g_geo.ncells; ++i)
          if (g_geo.x(i) < kDx)
            for (int k = 1; k <= g_geo.ncface(i); ++k)
              if (g_geo.cell2cell(k, i) > g_geo.ncells) entered -= g_flow.flux(k, i) * g_time.dtime;
      });
      // 0.5 m of head: about 80 m3/s over the weir or through the gate, 2000 m3/s through the wall.
      EXPECT_GT(entered, 50.0 * 3600.0);
      EXPECT_LT(entered, 3000.0 * 3600.0);
      EXPECT_NEAR(g_flow.volstore, water() - w0, 1e-6 * entered);
      EXPECT_NEAR(g_flow.volstore + g_flow.volbndout, 0.0, 2e-6 * entered);
    }
}

// A gate of three triangles pointing west (x 20-30 m, sea east), each with two giving faces of
// 5 m onto the triangles between them (or the end triangles), so that one giving cell feeds two
// gate elements and each element draws from two cells; quadrilaterals west and east, 5 m deep,
// the bay at 1 m, the sea at 0. One giving cell is left with a few millimetres of water: it gives
// what it holds over the step and no more, every other giving cell still gives by the law, and the
// sea side receives what all give. The hooks are called on the started run.
TEST_F(MeshStructRun, AShortGiverHoldsOnlyItsOwnFaces) {
  meshgen::Mesh m;
  auto node = [&](double x, double y) {
    for (size_t i = 0; i < m.nodes.size(); ++i)
      if (m.nodes[i].x == x && m.nodes[i].y == y) return static_cast<int>(i) + 1;
    m.nodes.push_back({x, y, 5.0});
    return static_cast<int>(m.nodes.size());
  };
  const double ys[] = {0, 5, 15, 25, 30};
  for (int a = 0; a < 4; ++a)
    m.elems.push_back({node(0, ys[a]), node(20, ys[a]), node(20, ys[a + 1]), node(0, ys[a + 1])});
  for (int j = 0; j < 3; ++j)
    m.elems.push_back({node(30, 10 * j), node(50, 10 * j), node(50, 10 * j + 10), node(30, 10 * j + 10)});
  m.elems.push_back({node(20, 0), node(30, 0), node(20, 5)});
  for (int k = 0; k < 3; ++k) {
    m.elems.push_back({node(20, 10 * k + 5), node(30, 10 * k), node(30, 10 * k + 10)});  // gate k
    if (k < 2) m.elems.push_back({node(20, 10 * k + 5), node(30, 10 * k + 10), node(20, 10 * k + 15)});
  }
  m.elems.push_back({node(20, 25), node(30, 30), node(20, 30)});
  dir.write("case.2dm", meshgen::to_2dm(m));
  // Element ids 8 (bottom), 9 (gate 0), 10, 11 (gate 1), 12, 13 (gate 2), 14 (top).
  const std::string log = start_run("case.tqcards",
                                    "GRID_FILE \"case.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSIMULATION_DURATION 1 hrs\n"
                                    "HYDRO_TIMESTEP 60 sec\n" + gate_block("3 9 11 13", kAlwaysOpen),
                                    [](float x, float) { return x < 25.0f ? 1.0f : 0.0f; });
  ASSERT_GT(g_geo.ncellpoly, 0) << log;
  auto at = [](float x, float y) {
    int best = 0;
    float d = 1e30f;
    for (int i = 1; i <= g_geo.ncells; ++i) {
      const float e = std::hypot(g_geo.x(i) - x, g_geo.y(i) - y);
      if (e < d) d = e, best = i;
    }
    return best;
  };
  // Centroids of the giving triangles: bottom, between gates 0 and 1, between 1 and 2, top.
  const int givers[4] = {at(23.33f, 1.67f), at(23.33f, 10.0f), at(23.33f, 20.0f), at(23.33f, 28.33f)};
  STRUCT_DEF& s = g_struct;
  FLOW_DEF& f = g_flow;
  const Array1<float> p0 = f.p, zb0 = g_geo.zb;
  const double c1 = g_time.ntsch == 1 ? 1.0 : g_time.ctime1;
  const struct {
    const char* name;
    int giver;    // of givers[], left with `depth`
    float depth;  // m
  } cases[] = {{"shared giver 0.5 mm", 1, 0.0005f}, {"end giver 0.5 mm", 0, 0.0005f}, {"shared giver 2 cm", 2, 0.02f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.p = p0;
    g_geo.zb = zb0;
    const int sc = givers[c.giver];
    g_geo.zb(sc) = 1.0f - c.depth;
    const double held = c.depth * g_geo.areap(sc) * c1 / g_time.dtime;
    for (long j = 1; j <= 3; ++j) s.qtg(j) = s.qtgpp(j) = 0.0f;
    f.su.fill(0.0f);
    STRUCT_FLUX();
    // Each element's discharge per metre, relaxed from 0 over its own sides.
    for (long j = 1; j <= 3; ++j) {
      EXPECT_GT(s.qtg(j), 0.05f);
      EXPECT_LT(s.qtg(j), 1.4f);
    }
    STRUCT_PP();
    double given = 0.0, received = 0.0;
    for (int a = 0; a < 4; ++a) {
      // The gates giver a feeds: a (above it) and a + 1 (below it), each through a 5 m face.
      const double law = 5.0 * ((a >= 1 ? s.qtg(a) : 0.0f) + (a <= 2 ? s.qtg(a + 1) : 0.0f));
      if (a == c.giver) EXPECT_NEAR(-f.su(givers[a]), held, 1e-3 * held);
      else EXPECT_NEAR(-f.su(givers[a]), law, 1e-5 * law);
      given -= f.su(givers[a]);
    }
    for (int i = 1; i <= g_geo.ncells; ++i)
      if (g_geo.x(i) > 30.0f) received += f.su(i);
    EXPECT_NEAR(received, given, 1e-5 * given);
  }
  f.p = p0;
  g_geo.zb = zb0;
}

}  // namespace
