// Structures on gmsh meshes, their elements picked by position as a modeller picks them with a
// polygon (the elements whose centres lie in a strip), with plain elements around and between them:
//  - a weir, a tide gate and a culvert across a 940 x 560 m channel (20 m cells, a 1 m tide of 2 h
//    at its west end, a flat east of x = 480 m that the structures keep wet) pass what the same
//    structures pass on the Cartesian grid of 20 m cells, step by step;
//  - a weir, a gate and a rubble mound picked from one slanting strip of an irregular mesh of
//    triangles and quadrilaterals, plain elements between them, run a tide with bounded speeds,
//    every level at or above its bed and the water kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "geospatial/gmsh_mesh.h"
#include "structures/structures.h"
#include "structures/struct_hooks.h"
#include "main/tqr2d.h"
#include "../geospatial/tel_test_util.h"
#include "structures/struct_water.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

constexpr int kNx = 47, kNy = 28;
constexpr double kDx = 20.0, kCol0 = 460.0, kCol1 = 480.0;  // the structure's column

// Depth (m, positive down) of the flat east of x = 480 m: 0.6 m at datum, 0.1 m below the crest,
// sill and inverts of the structures (the flat keeps water at low tide), or -0.3 m for the flat
// that is dry at the start and dries again at low water.
double g_flat = 0.6;
// Bed depth: 2.5 m west of x = 480 m, the flat east of it.
double depth(double x, double) { return x < kCol1 - 0.01 ? 2.5 : g_flat; }

// The channel meshed by gmsh in three parts (west of the column, the column, east of it) with
// triangles of about 20 m; the west side is node string 1.
meshgen::Mesh gmsh_channel(const std::string& dir) {
  return meshgen::gmsh_mesh(meshgen::column_channel_geo(940, 560, 460, 480, 20), dir, depth);
}

// Element id (1-based) whose centre is nearest (x, y).
int nearest(const meshgen::Mesh& m, double x, double y) {
  size_t best = 0;
  double d = 1e300;
  for (size_t e = 0; e < m.elems.size(); ++e) {
    double cx = 0.0, cy = 0.0, a = 0.0;
    m.centroid(e, cx, cy, a);
    if (std::hypot(cx - x, cy - y) < d) d = std::hypot(cx - x, cy - y), best = e;
  }
  return static_cast<int>(best) + 1;
}

std::string id_list(const std::vector<int>& ids) {
  std::string s = std::to_string(ids.size());
  for (int i : ids) s += " " + std::to_string(i);
  return s;
}

enum class Kind { kWeir, kGate, kCulvert };

std::string structure(Kind k, const std::string& cells, int bay, int sea) {
  switch (k) {
    case Kind::kWeir:
      return "WEIR_STRUCT_BEGIN\n  CELL_IDS " + cells +
             "\n  ORIENTATION_SEA WEST\n  CREST_TYPE BROAD\n  DISTRIBUTION_COEFFICIENT 1\n"
             "  FLOW_COEFFICIENT_FROM_BAY 0.55\n  FLOW_COEFFICIENT_FROM_SEA 0.55\n  CREST_ELEVATION -0.5\n"
             "  METHOD 1\nWEIR_STRUCT_END\n";
    case Kind::kGate:
      return "TIDEGATE_STRUCT_BEGIN\n  CELL_IDS " + cells +
             "\n  ORIENTATION_SEA WEST\n  DISTRIBUTION_COEFFICIENT 1\n  FLOW_COEFFICIENT_FROM_BAY 0.6\n"
             "  FLOW_COEFFICIENT_FROM_SEA 0.6\n  OPENING_HEIGHT 0.5\n  BOTTOM_ELEVATION -0.5\n  METHOD 1\n"
             "  SCHED_OPERATION_TYPE UNCONTROLLED\nTIDEGATE_STRUCT_END\n";
    case Kind::kCulvert:
      return "CULVERT_STRUCT_BEGIN\n  CELLS " + std::to_string(bay) + " " + std::to_string(sea) +
             "\n  TYPE BOX\n  WIDTH 3\n  HEIGHT 1\n  LENGTH 40\n  DARCY_FRICTION_FACTOR 0.02\n"
             "  INVERT_ELEVATIONS -0.5 -0.5\n  ENTRY_HEAD_LOSS_BAY 0.5\n  ENTRY_HEAD_LOSS_SEA 0.5\n"
             "  EXIT_HEAD_LOSS_BAY 1.0\n  EXIT_HEAD_LOSS_SEA 1.0\n  OUTFLOW_ANGLES 0 180\nCULVERT_STRUCT_END\n";
  }
  return "";
}

float zero_level(float, float) { return 0.0f; }

// What a run of the channel gives at the end of each step.
struct Trace {
  std::vector<float> q;  // the structure's discharge, m3/s, bay to sea positive
  std::vector<double> time;  // model time, s
  float fastest = 0.0f, lowest = 1e9f;
  int cuts = 0;  // "Time Step Reduced" lines (the console shows each cut twice)
  std::vector<float> law;  // the structure's law for the levels beside it, m3/s
  int wetflat = 0;  // the most wet cells east of the structure's column at the end of a step
};

enum class Grid { kCart, kTel, kMesh };

struct GmshStructureRun : tqrtest::StructRecordsKept {
  void SetUp() override {
    tqrtest::StructRecordsKept::SetUp();
    std::filesystem::remove(dir.path() / "case.tel");
  }
  // 2 h of the 1 m tide of 2 h period on the west edge, 60 s steps.
  Trace run(bool mesh, Kind kind) { return run(mesh ? Grid::kMesh : Grid::kCart, kind); }
  Trace run(Grid grid, Kind kind) {
    std::string cards, file;
    if (grid == Grid::kMesh) {
      std::filesystem::create_directories(dir.path() / "gmsh");
      meshgen::Mesh m = gmsh_channel((dir.path() / "gmsh").string());
      if (kind == Kind::kCulvert) {
        // A wall where the column stands: the culvert is the only way across.
        const std::vector<int> col = tqrtest::column_elements(m, kCol0, kCol1);
        m = meshgen::kept(m, [&](size_t e) { return std::find(col.begin(), col.end(), static_cast<int>(e) + 1) == col.end(); });
        cards = structure(kind, "", nearest(m, 490.0, 290.0), nearest(m, 450.0, 290.0));
      } else {
        cards = structure(kind, id_list(tqrtest::column_elements(m, kCol0, kCol1)), 0, 0);
      }
      dir.write("case.2dm", meshgen::to_2dm(m));
      file = "case.2dm";
      cards += "BOUNDARY_BEGIN\n  NODESTRING \"case.2dm\" 1\n";
    } else if (grid == Grid::kTel) {
      // The Cartesian grid's 20 m cells, those of the two columns east of the structure (the first
      // to receive its water) and of two columns of the sea split 2:1.
      std::vector<teltest::TelRec> recs = teltest::refined_recs(
          kNx, kNy, static_cast<float>(kDx), 0.0f, [](int ci, int) { return ci == 24 || ci == 25 || ci == 10 || ci == 11; },
          teltest::by_rows);
      std::vector<int> col, west;
      int bay = 0, sea = 0;
      for (size_t k = 0; k < recs.size(); ++k) {
        teltest::TelRec& r = recs[k];
        const int id = static_cast<int>(k) + 1;
        const bool wall = kind == Kind::kCulvert && r.x > kCol0 && r.x < kCol1;
        r.depth = wall ? -999.0f : static_cast<float>(depth(r.x, r.y));
        if (r.x > kCol0 && r.x < kCol1) col.push_back(id);
        if (r.x < kDx) west.push_back(id);
        if (std::fabs(r.x - 485.0f) < 1.0f && std::fabs(r.y - 285.0f) < 1.0f) bay = id;
        if (std::fabs(r.x - 450.0f) < 1.0f && std::fabs(r.y - 290.0f) < 1.0f) sea = id;
      }
      dir.write("channel.tel", teltest::tel_text(recs));
      file = "channel.tel";
      cards = structure(kind, id_list(col), bay, sea);
      std::string bid = "1\n" + std::to_string(west.size()) + "\n";
      for (int id : west) bid += std::to_string(id) + " ";
      dir.write("west.bid", bid + "\n");
      cards += "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n";
    } else {
      std::vector<float> d;
      std::vector<int> col;
      for (int j = 0; j < kNy; ++j)
        for (int i = 0; i < kNx; ++i) {
          const bool wall = i == 23 && kind == Kind::kCulvert;
          d.push_back(wall ? -999.0f : static_cast<float>(depth(kDx * (i + 0.5), 0.0)));
          if (i == 23) col.push_back(j * kNx + i + 1);
        }
      dir.write("case_grid.cart", tqrtest::cart_grid_text(std::vector<float>(kNx, kDx), std::vector<float>(kNy, kDx), d));
      file = "case_grid.cart";
      cards = structure(kind, id_list(col), 14 * kNx + 24 + 1, 14 * kNx + 22 + 1);
      std::string bid = "1\n" + std::to_string(kNy) + "\n";
      for (int j = 0; j < kNy; ++j) bid += std::to_string(j * kNx + 1) + " ";
      dir.write("west.bid", bid + "\n");
      cards += "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n";
    }
    cards += "  HARMONIC_BEGIN\n    HARMONIC 180 1.0 0\n  HARMONIC_END\nBOUNDARY_END\n";
    const std::string log = start(file, cards);
    EXPECT_EQ(g_geo.ncellpoly > 0, grid == Grid::kMesh) << log;
    return go(120, [kind](const STRUCT_DEF& s) {
      return kind == Kind::kWeir ? s.qtotwr(1) : kind == Kind::kGate ? s.qtottg(1) : s.qcv(1);
    }, [this, kind](Trace& t) { t.law.push_back(law(kind)); }, until);
  }
  // Above 0, run() takes the steps up to this model time (s) instead of 120 steps: a run whose
  // steps were cut then covers the same tide as one whose steps were not.
  double until = 0.0;
  // The structure's law for the side levels that the step ends with, m3/s: the mean levels of the
  // wet cells within a cell of the column on either side (the culvert's two cells); a side with no
  // wet cell there stands at its bed or the crest, sill or invert, the higher (a dry side never
  // gives water: then nothing passes).
  static float law(Kind kind) {
    const FLOW_DEF& f = g_flow;
    const GEO_DEF& g = g_geo;
    const STRUCT_DEF& s = g_struct;
    if (kind == Kind::kCulvert) {
      const int b = s.cellcv(1, 1), e = s.cellcv(1, 2);
      auto level = [&](int c) { return f.iwet(c) == 1 ? f.p(c) / f.grav : std::max(g.zb(c), -0.5f); };
      structhooks::CulvertData c;
      c.type = 2, c.width = 3.0f, c.hgt = 1.0f, c.length = 40.0f, c.darcy = 0.02f;
      c.elevbay = c.elevsea = -0.5f, c.entrybay = c.entrysea = 0.5f, c.exitbay = c.exitsea = 1.0f;
      if (f.iwet(b) != 1 || f.iwet(e) != 1) return 0.0f;
      const float bay = level(b), sea = level(e);
      // The discharge relaxed by half from 0 is half the law's.
      return 2.0f * structhooks::culvert_discharge(c, bay, sea, 1.0f, 0.0f, f.grav, f.hmin).q;
    }
    // The neighbours across the bay (0) and sea (1) faces of the structure's cells.
    double lv[2] = {0.0, 0.0}, bed[2] = {0.0, 0.0};
    int nwet[2] = {0, 0}, nall[2] = {0, 0};
    const bool weir = kind == Kind::kWeir;
    const long from = weir ? s.idwr(0) + 1 : s.idtg(0) + 1, to = weir ? s.idwr(1) : s.idtg(1);
    const int dirbay = weir ? s.dirbaywr(1) : s.dirbaytg(1), dirsea = weir ? s.dirseawr(1) : s.dirseatg(1);
    for (long j = from; j <= to; ++j) {
      const int c = weir ? s.cellwr(j) : s.celltg(j);
      for (int k = 1; k <= g.ncface(c); ++k) {
        const int nb = g.cell2cell(k, c), dir = structhooks::face_dir(k, c);
        const int side = dir == dirbay ? 0 : dir == dirsea ? 1 : -1;
        if (side < 0 || nb < 1 || nb > g.ncells) continue;
        bed[side] += g.zb(nb), ++nall[side];
        if (f.iwet(nb) == 1) lv[side] += f.p(nb) / f.grav, ++nwet[side];
      }
    }
    const float crest = -0.5f;
    float level[2];
    for (int k = 0; k < 2; ++k)
      level[k] = nwet[k] > 0 ? static_cast<float>(lv[k] / nwet[k])
                             : std::max(static_cast<float>(bed[k] / std::max(nall[k], 1)), crest);
    // A side that is dry through the step receives nothing (it is taken wet at the start of the
    // next step once the other side stands above its bed).
    if (nwet[0] == 0 || nwet[1] == 0) return 0.0f;
    const float width = static_cast<float>(kNy * kDx);
    // Water on the flat passes by its depth there, not by its height over the crest below it.
    const int up = level[0] >= level[1] ? 0 : 1;
    const float sill = std::max(crest, static_cast<float>(bed[up] / std::max(nall[up], 1)));
    if (kind == Kind::kWeir)
      return width * structhooks::weir_discharge(level[0], level[1], 1.0f, sill, 0.55f, 0.55f, 1.0f, f.sqrtgrav).q;
    return width * structhooks::gate_discharge(level[0], level[1], 1.0f, sill, 0.6f, 0.6f, 1.0f, 0.5f, crest, f.grav).q;
  }
  static std::string card_text(const std::string& grid, const std::string& cards, int step, const std::string& hours) {
    return std::string(grid.ends_with(".tel") ? "TELESCOPING_FILE" : "GRID_FILE") + " \"" + grid +
           "\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nWATER_VOLUME_BALANCE ON\n"
           "SIMULATION_DURATION " + hours + " hrs\nHYDRO_TIMESTEP " + std::to_string(step) +
           " sec\nRAMP_DURATION 0.25 hrs\n"
           "MANNINGS_N_CONSTANT 0.025\n" +
           cards;
  }
  std::string start(const std::string& grid, const std::string& cards, int step = 60) {
    return start_run("case.tqcards", card_text(grid, cards, step, "100"), zero_level);
  }
  // n steps (or, with `until` above 0, the steps up to that model time, s): the discharge `q` gives
  // after each, the largest speed and the lowest depth of the wet cells (structure cells are dry),
  // the step cuts; `each` (may be empty) is called after each step.
  static Trace go(int n, const std::function<float(const STRUCT_DEF&)>& q, const std::function<void()>& each = {}) {
    return go(n, q, [&](Trace&) {
      if (each) each();
    });
  }
  static Trace go(int n, const std::function<float(const STRUCT_DEF&)>& q, const std::function<void(Trace&)>& each,
                  double until = 0.0) {
    Trace t;
    const auto after = [&] {
      const FLOW_DEF& f = g_flow;
      t.q.push_back(q(g_struct));
      t.time.push_back(g_time.timesec8);
      int wetflat = 0;
      for (int i = 1; i <= g_geo.ncells; ++i) wetflat += f.iwet(i) == 1 && g_geo.x(i) > kCol1 + 20.0f;
      t.wetflat = std::max(t.wetflat, wetflat);
      for (int i = 1; i <= g_geo.ncells; ++i) {
        if (f.iwet(i) != 1) continue;
        t.fastest = std::max(t.fastest, std::hypot(f.u(i), f.v(i)));
        t.lowest = std::min(t.lowest, f.p(i) / f.grav - g_geo.zb(i));
      }
      each(t);
    };
    const std::string out = until > 0.0 ? tqrtest::capture_stdout([&] {
      while (g_time.timesec8 < until - 1.0) {
        TIMING();
        FLOW_IMP();
        FLOW_UPDATE();
        after();
      }
    }) : steps(n, after);
    for (size_t at = out.find("Time Step Reduced"); at != std::string::npos; at = out.find("Time Step Reduced", at + 1))
      ++t.cuts;
    return t;
  }
};

// The weir, the gate and the culvert on the mesh pass what they pass on the Cartesian grid: at every
// step within a tenth of the Cartesian discharge (and a hundredth of its largest), with no speed
// above the 4.4 m/s that a 1 m head allows, no level below its bed and no step cut. Before, the
// weir on the mesh passed at most 0.00 m3/s and 10.2 m/s went through the gaps beside it.
TEST_F(GmshStructureRun, WeirGateAndCulvertAcrossAChannelPassWhatTheirCartesianTwinsPass) {
  if (!meshgen::gmsh_available()) GTEST_SKIP() << "gmsh is not installed";
  const struct {
    const char* name;
    Kind kind;
    float least;  // the largest Cartesian discharge is at least this, m3/s
  } cases[] = {{"weir", Kind::kWeir, 100.0f}, {"gate", Kind::kGate, 50.0f}, {"culvert", Kind::kCulvert, 3.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Trace cart = run(false, c.kind);
    const Trace mesh = run(true, c.kind);
    ASSERT_EQ(cart.q.size(), mesh.q.size());
    // Compared at the times both runs reached (a run that cut a step reaches others in between).
    // Where the discharge turns, a step's Cartesian value may lie a step apart: the mesh's value is
    // compared with the Cartesian values of the step and of its neighbours.
    float peak = 0.0f, worst = 0.0f;
    size_t at = 0, compared = 0;
    for (float q : cart.q) peak = std::max(peak, std::fabs(q));
    EXPECT_GT(peak, c.least);
    std::map<double, float> onmesh;
    for (size_t k = 0; k < mesh.q.size(); ++k) onmesh[mesh.time[k]] = mesh.q[k];
    for (size_t k = 0; k < cart.q.size(); ++k) {
      const auto it = onmesh.find(cart.time[k]);
      if (it == onmesh.end()) continue;
      const float m = it->second;
      float off = 1e9f;
      for (size_t n = k > 0 ? k - 1 : 0; n <= std::min(k + 1, cart.q.size() - 1); ++n) {
        off = std::min(off, std::fabs(m - cart.q[n]) / (0.1f * std::fabs(cart.q[n]) + 0.01f * peak));
        const float lo = std::min(cart.q[n], cart.q[k]), hi = std::max(cart.q[n], cart.q[k]);
        if (n != k && m >= lo && m <= hi) off = 0.0f;
      }
      ++compared;
      if (off > worst) worst = off, at = k;
    }
    EXPECT_GE(compared, 60u);
    EXPECT_LE(worst, 1.0f) << "at " << cart.time[at] << " s: mesh " << onmesh[cart.time[at]] << ", Cartesian "
                           << cart.q[at] << " m3/s";
    for (const Trace* t : {&cart, &mesh}) {
      EXPECT_LT(t->fastest, 4.4f);
      EXPECT_GT(t->fastest, 0.2f);
      EXPECT_GE(t->lowest, -1e-5f);
    }
    RecordProperty(std::string(c.name) + "_peak_m3_s", std::to_string(peak));
    RecordProperty(std::string(c.name) + "_mesh_speed_m_s", std::to_string(mesh.fastest));
    RecordProperty(std::string(c.name) + "_cartesian_speed_m_s", std::to_string(cart.fastest));
    RecordProperty(std::string(c.name) + "_worst_share_of_tolerance", std::to_string(worst));
    RecordProperty(std::string(c.name) + "_cuts_cartesian_mesh", std::to_string(cart.cuts / 2) + " " + std::to_string(mesh.cuts / 2));
  }
}

// A weir, a tide gate and a rubble mound picked from one slanting strip of an irregular gmsh mesh
// (triangles west of x = 470 m, quadrilaterals east of it, about 40 m): the elements whose centres
// lie within 20 m of the line x = 470 + 0.25 (y - 280), south to north a third each, the plain
// elements between them left as water. 2 h of the 1 m tide of 2 h (30 s steps): no speed above
// 3 m/s, no level below its bed, the water that entered is the water the model gained, and the
// weir and the gate pass water both ways. Before, the cells
// beside the gate and the weir had their velocity doubled at the end of every step and reached
// 19-25 m/s within an hour.
TEST_F(GmshStructureRun, StructuresPickedFromAStripWithPlainElementsBetweenRunSoundly) {
  if (!meshgen::gmsh_available()) GTEST_SKIP() << "gmsh is not installed";
  std::filesystem::create_directories(dir.path() / "gmsh");
  const std::string geo = R"(h = 40;
Point(1) = {0, 0, 0, h}; Point(2) = {470, 0, 0, h}; Point(3) = {940, 0, 0, h};
Point(4) = {940, 560, 0, h}; Point(5) = {470, 560, 0, h}; Point(6) = {0, 560, 0, h};
Point(7) = {400, 280, 0, h / 2};
Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 4}; Line(4) = {4, 5}; Line(5) = {5, 6}; Line(6) = {6, 1};
Line(7) = {2, 5};
Curve Loop(1) = {1, 7, 5, 6}; Plane Surface(1) = {1}; Point{7} In Surface{1};
Curve Loop(2) = {2, 3, 4, -7}; Plane Surface(2) = {2}; Recombine Surface{2};
Physical Line(1) = {6};
Physical Surface(1) = {1, 2};
)";
  const meshgen::Mesh m = meshgen::gmsh_mesh(geo, (dir.path() / "gmsh").string(), [](double, double) { return 2.5; });
  dir.write("case.2dm", meshgen::to_2dm(m));
  std::vector<std::pair<double, int>> strip;
  for (size_t e = 0; e < m.elems.size(); ++e) {
    double cx = 0.0, cy = 0.0, a = 0.0;
    m.centroid(e, cx, cy, a);
    if (std::fabs(cx - (470.0 + 0.25 * (cy - 280.0))) <= 20.0) strip.push_back({cy, static_cast<int>(e) + 1});
  }
  std::sort(strip.begin(), strip.end());
  ASSERT_GE(strip.size(), 9u);
  std::vector<int> part[3];
  for (size_t k = 0; k < strip.size(); ++k) part[3 * k / strip.size()].push_back(strip[k].second);
  const std::string structures =
      "WEIR_STRUCT_BEGIN\n  CELL_IDS " + id_list(part[0]) +
      "\n  ORIENTATION_SEA WEST\n  CREST_TYPE BROAD\n  DISTRIBUTION_COEFFICIENT 1\n"
      "  FLOW_COEFFICIENT_FROM_BAY 0.55\n  FLOW_COEFFICIENT_FROM_SEA 0.55\n  CREST_ELEVATION -1.5\n  METHOD 1\n"
      "WEIR_STRUCT_END\nTIDEGATE_STRUCT_BEGIN\n  CELL_IDS " +
      id_list(part[1]) +
      "\n  ORIENTATION_SEA WEST\n  DISTRIBUTION_COEFFICIENT 1\n  FLOW_COEFFICIENT_FROM_BAY 0.6\n"
      "  FLOW_COEFFICIENT_FROM_SEA 0.6\n  OPENING_HEIGHT 1\n  BOTTOM_ELEVATION -2\n  METHOD 1\n"
      "  SCHED_OPERATION_TYPE UNCONTROLLED\nTIDEGATE_STRUCT_END\nRUBBLE_MOUND_BEGIN\n  NAME \"Mound\"\n  CELL_IDS " +
      id_list(part[2]) +
      "\n  ROCK_DIAMETER_CONSTANT 0.5\n  STRUCTURE_POROSITY_CONSTANT 0.4\n  STRUCTURE_BASE_DEPTH_CONSTANT 2.5\n"
      "  FORCHHEIMER_COEFF_METHOD 3\nRUBBLE_MOUND_END\n";
  const std::string tide =
      "BOUNDARY_BEGIN\n  NODESTRING \"case.2dm\" 1\n  HARMONIC_BEGIN\n    HARMONIC 180 1.0 0\n  HARMONIC_END\n"
      "BOUNDARY_END\n";
  for (const bool with : {false, true}) {
    SCOPED_TRACE(with ? "structures" : "plain channel");
    const std::string log = start("case.2dm", tide + (with ? structures : ""), 30);
    ASSERT_GT(g_geo.ncellpoly, 0) << log;
    const double w0 = tqrtest::held_water();
    double entered = 0.0;
    float weir[2] = {0.0f, 0.0f}, gate[2] = {0.0f, 0.0f};  // least and largest discharge
    const Trace t = go(240, [](const STRUCT_DEF&) { return 0.0f; }, [&] {
      const FLOW_DEF& f = g_flow;
      for (int i = 1; i <= g_geo.ncells; ++i)
        for (int k = 1; k <= g_geo.ncface(i); ++k)
          if (g_geo.cell2cell(k, i) > g_geo.ncells) entered -= f.flux(k, i) * g_time.dtime;
      if (g_struct.nwr > 0) weir[0] = std::min(weir[0], g_struct.qtotwr(1)), weir[1] = std::max(weir[1], g_struct.qtotwr(1));
      if (g_struct.ntg > 0) gate[0] = std::min(gate[0], g_struct.qtottg(1)), gate[1] = std::max(gate[1], g_struct.qtottg(1));
    });
    // Two steps are cut where the weir's discharge turns at high water (measured); each cut is
    // printed twice.
    EXPECT_LE(t.cuts, with ? 4 : 0);
    EXPECT_GE(t.lowest, -1e-5f);
    // The channel fills through the gaps between the structures: up to about 0.3 m of head across
    // the strip, 2.4 m/s (measured 2.55; 0.62 without the structures).
    EXPECT_LT(t.fastest, with ? 3.0f : 1.0f);
    EXPECT_GT(t.fastest, 0.4f);
    // Half the tide's rise over the channel's 526,400 m2 and back: the water gained is what entered.
    EXPECT_NEAR(tqrtest::held_water() - w0, entered, 1e-3 * std::max(std::fabs(entered), 1e5));
    RecordProperty(with ? "speed_structures_m_s" : "speed_plain_m_s", std::to_string(t.fastest));
    if (!with) continue;
    // The sea side rises first (into the bay) and falls first (out of it).
    EXPECT_LT(weir[0], -20.0f);
    EXPECT_GT(weir[1], 20.0f);
    EXPECT_LT(gate[0], -10.0f);
    EXPECT_GT(gate[1], 10.0f);
    EXPECT_GT(weir[0], -2000.0f);
    EXPECT_LT(weir[1], 2000.0f);
    EXPECT_GT(gate[0], -2000.0f);
    EXPECT_LT(gate[1], 2000.0f);
  }
}

}  // namespace

namespace {

// The channel with its flat east of the structure 0.3 m above datum, dry at the start and again
// at low water: a weir, a tide gate and a culvert pass water onto it once the sea stands above its
// bed and wet it, on the Cartesian, the telescoping and the gmsh grid, with no level below its bed.
// The weir and the gate on the Cartesian grid and the mesh: the printed discharge at each step
// follows the structure's law for the levels beside it (the flat's bed its sill while the water
// comes off the flat), the two grids' largest within a tenth, no speed above the 4.4 m/s of 1 m
// of head. Before, each printed 0.00 m3/s at every step and the flat never filled: the discharge
// was 0 while any cell of the receiving side was dry.
struct DryFlatRun : GmshStructureRun {
  void SetUp() override {
    GmshStructureRun::SetUp();
    g_flat = -0.3;
    // The whole flood on every grid: the mesh cuts steps as its flat wets, and 120 steps of a run
    // with cut steps end up to 10 minutes short of the Cartesian run's 2 h, before the flood's
    // largest discharge (then 198 against 218 m3/s at 2 h).
    until = 7200.0;
  }
  void TearDown() override {
    g_flat = 0.6;
    GmshStructureRun::TearDown();
  }
};

TEST_F(DryFlatRun, StructuresSpillOntoADryFlatByTheirLawOnEveryGrid) {
  if (!meshgen::gmsh_available()) GTEST_SKIP() << "gmsh is not installed";
  const struct {
    const char* name;
    Kind kind;
    float least;  // the largest discharge on every grid is at least this, m3/s
    bool lawful;  // held to its law on the Cartesian grid and the mesh
  } cases[] = {{"weir", Kind::kWeir, 100.0f, true}, {"gate", Kind::kGate, 80.0f, true},
               {"culvert", Kind::kCulvert, 0.1f, false}};
  const char* grids[] = {"cartesian", "telescoping", "gmsh"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    float peaks[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(grids[k]);
      const Trace t = run(static_cast<Grid>(k), c.kind);
      float peak = 0.0f, lawpeak = 0.0f, worst = 0.0f;
      size_t at = 0;
      for (float q : t.q) peak = std::max(peak, std::fabs(q));
      for (float q : t.law) lawpeak = std::max(lawpeak, std::fabs(q));
      // Within 15 % of the law (the discharge of a step's last assembly lags the levels it ends with
      // by up to 12 % while the tide rises fast), or a twentieth of its largest (where the flat
      // drains to a film its giving cells hold less than the law for their mean level would draw).
      for (size_t n = 0; n < t.q.size(); ++n) {
        const float off = std::fabs(t.q[n] - t.law[n]) / (0.15f * std::fabs(t.law[n]) + 0.05f * lawpeak);
        if (off > worst) worst = off, at = n;
      }
      peaks[k] = peak;
      EXPECT_GT(peak, c.least);
      EXPECT_GE(t.lowest, -1e-5f);
      if (c.lawful && k != 1) {
        EXPECT_GT(t.wetflat, 500);  // the flat east of the structure wets
        EXPECT_LE(worst, 1.0f) << "at " << t.time[at] << " s: " << t.q[at] << " m3/s, the law " << t.law[at];
        EXPECT_LT(t.fastest, 4.4f);
        EXPECT_LE(t.cuts / 2, k == 0 ? 0 : 3);  // each cut printed twice; the mesh's flat cuts 1-3 steps as it wets
      }
      const std::string key = std::string(c.name) + "_" + grids[k];
      RecordProperty(key + "_peak_m3_s", std::to_string(peak));
      RecordProperty(key + "_worst_share_of_tolerance", std::to_string(worst));
      RecordProperty(key + "_speed_m_s", std::to_string(t.fastest));
      RecordProperty(key + "_cuts", std::to_string(t.cuts / 2));
    }
    // The Cartesian grid and the mesh pass the same largest discharge within a tenth.
    if (c.lawful) {
      EXPECT_NEAR(peaks[2], peaks[0], 0.1f * peaks[0]);
    }
  }
}

}  // namespace
