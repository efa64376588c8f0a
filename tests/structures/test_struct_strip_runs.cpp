// A weir, a tide gate and a rubble mound side by side in one strip across a channel, their cells
// chosen by position along a slanting band (so that cells of different structures meet across the
// strip as well as along it), on a quadrilateral mesh and on the Cartesian grid of the same blocks.
// Every level stays at or above its bed, the balance closes, and a structure's cells listed in
// reverse give the same run bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "hotstart/hot_files.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "geospatial/mesh_gen.h"
#include "structures/structures.h"
#include "structures/struct_water.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

// The channel: kNx x kNy blocks of kDx m; the band runs through column kMid.
constexpr int kNx = 47, kNy = 28, kMid = 23;
constexpr float kDx = 20.0f;

// Blocks (j * kNx + i) of each structure, and the blocks of the strip that are walls (no cell).
struct Layout {
  std::vector<int> weir, gate, mound, wall;
};

// The blocks whose centres lie within half a block of a line slanting `slope` blocks east per block
// north through column kMid, taken from south to north (west to east within a row): the first 9 to
// the weir, the next 6 to the gate, the next 6 to the mound, the rest walls. With a slope, rows hold
// one or two band blocks, so a gate block may have a weir or mound block beside it on its sea or
// bay side.
Layout band(float slope) {
  std::vector<int> strip;
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i) {
      const float centre = kMid + 0.5f + slope * (j + 0.5f - 0.5f * kNy);
      if (std::fabs(i + 0.5f - centre) <= 0.5f) strip.push_back(j * kNx + i);
    }
  Layout l;
  size_t k = 0;
  for (std::vector<int>* v : {&l.weir, &l.gate, &l.mound})
    for (size_t n = 0; n < (v == &l.weir ? 9u : 6u) && k < strip.size(); ++n) v->push_back(strip[k++]);
  l.wall.assign(strip.begin() + static_cast<long>(k), strip.end());
  return l;
}

// The 6 blocks of column kMid from row 11 up: a gate across part of a plain strip.
Layout column_gate() {
  Layout l;
  for (int j = 11; j < 17; ++j) l.gate.push_back(j * kNx + kMid);
  return l;
}

// Bed depth (m, positive down) west of the band and east of it.
struct Beds {
  float west, east;
};

// The grid or mesh text of the channel without the wall blocks, and the cell or element id of
// every block (0 for a wall).
struct Channel {
  std::string text;
  std::vector<int> id;
};
Channel channel(bool mesh, const Beds& bed, const Layout& l) {
  Channel c;
  auto depth = [&](double x) { return x > kDx * (kMid + 1) ? bed.east : bed.west; };
  auto wall = [&](int b) { return std::find(l.wall.begin(), l.wall.end(), b) != l.wall.end(); };
  c.id.assign(static_cast<size_t>(kNx * kNy), 0);
  if (mesh) {
    meshgen::Mesh m = meshgen::rectangle(kDx * kNx, kDx * kNy, kNx, kNy, meshgen::Cut::kQuads,
                                         [&](double x, double) { return depth(x - 0.01); });
    std::vector<std::vector<int>> kept;
    for (int b = 0; b < kNx * kNy; ++b)
      if (!wall(b)) {
        kept.push_back(m.elems[static_cast<size_t>(b)]);
        c.id[static_cast<size_t>(b)] = static_cast<int>(kept.size());
      }
    m.elems = kept;
    m.strings = {meshgen::west_side(kNx, kNy)};
    c.text = meshgen::to_2dm(m);
    return c;
  }
  std::vector<float> d;
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i) {
      const int b = j * kNx + i;
      d.push_back(wall(b) ? -999.0f : depth(kDx * (i + 0.5)));
      c.id[static_cast<size_t>(b)] = b + 1;
    }
  c.text = tqrtest::cart_grid_text(std::vector<float>(kNx, kDx), std::vector<float>(kNy, kDx), d);
  return c;
}

std::string ids(const Channel& c, const std::vector<int>& blocks, bool reversed) {
  std::vector<int> v;
  for (int b : blocks) v.push_back(c.id[static_cast<size_t>(b)]);
  if (reversed) std::reverse(v.begin(), v.end());
  std::string s = std::to_string(v.size());
  for (int x : v) s += " " + std::to_string(x);
  return s;
}

// The structures' blocks (sea to the west), each list in reverse when `reversed`.
std::string structures(const Channel& c, const Layout& l, bool reversed) {
  std::string s;
  if (!l.weir.empty())
    s += "WEIR_STRUCT_BEGIN\n  CELL_IDS " + ids(c, l.weir, reversed) +
         "\n  ORIENTATION_SEA WEST\n  CREST_TYPE BROAD\n  DISTRIBUTION_COEFFICIENT 1\n"
         "  FLOW_COEFFICIENT_FROM_BAY 0.55\n  FLOW_COEFFICIENT_FROM_SEA 0.55\n  CREST_ELEVATION -2\n"
         "  METHOD 1\nWEIR_STRUCT_END\n";
  if (!l.gate.empty())
    s += "TIDEGATE_STRUCT_BEGIN\n  CELL_IDS " + ids(c, l.gate, reversed) +
         "\n  ORIENTATION_SEA WEST\n  DISTRIBUTION_COEFFICIENT 1\n  FLOW_COEFFICIENT_FROM_BAY 1\n"
         "  FLOW_COEFFICIENT_FROM_SEA 1\n  OPENING_HEIGHT 3\n  BOTTOM_ELEVATION -2.5\n  METHOD 1\n"
         "  SCHED_OPERATION_TYPE UNCONTROLLED\nTIDEGATE_STRUCT_END\n";
  if (!l.mound.empty())
    s += "RUBBLE_MOUND_BEGIN\n  NAME \"Mound\"\n  CELL_IDS " + ids(c, l.mound, reversed) +
         "\n  ROCK_DIAMETER_CONSTANT 0.5\n  STRUCTURE_POROSITY_CONSTANT 0.4\n"
         "  STRUCTURE_BASE_DEPTH_CONSTANT 2.5\n  FORCHHEIMER_COEFF_METHOD 3\nRUBBLE_MOUND_END\n";
  return s;
}

// Initial level west and east of the band.
float g_west = 0.0f, g_east = 0.0f;
float two_levels(float x, float) { return x > kDx * (kMid + 1) ? g_east : g_west; }

// Whether active cell c is a cell of one of the structures.
bool structure_cell(int c) {
  const STRUCT_DEF& s = g_struct;
  for (long j = 1; s.ntg > 0 && j <= s.idtg(s.ntg); ++j)
    if (s.celltg(j) == c) return true;
  for (long j = 1; s.nwr > 0 && j <= s.idwr(s.nwr); ++j)
    if (s.cellwr(j) == c) return true;
  for (long j = 1; s.nrm > 0 && j <= s.idrm(s.nrm); ++j)
    if (s.cellrm(j) == c) return true;
  return false;
}

struct StripRun : tqrtest::FlowStepTest {
  std::vector<int> giving;  // the cells east of the gate's blocks (its bay side)
  void SetUp() override {
    tqrtest::FlowStepTest::SetUp();
    std::filesystem::remove(dir.path() / "case.tel");
  }
  // Starts the channel with `cards`; `tide` true holds a tide of 1 m (12 h) on the west edge, with a
  // half-hour ramp; otherwise the channel is closed.
  std::string start(bool mesh, const Beds& bed, bool tide, const Layout& l, bool reversed) {
    const Channel c = channel(mesh, bed, l);
    dir.write(mesh ? "case.2dm" : "case_grid.cart", c.text);
    const std::string cards = structures(c, l, reversed);
    giving.clear();
    for (int b : l.gate) giving.push_back(c.id[static_cast<size_t>(b + 1)]);
    std::string bnd;
    if (tide) {
      std::string where = "  NODESTRING \"case.2dm\" 1\n";
      if (!mesh) {
        std::string bid = "1\n" + std::to_string(kNy) + "\n";
        for (int j = 0; j < kNy; ++j) bid += std::to_string(j * kNx + 1) + " ";
        dir.write("west.bid", bid + "\n");
        where = "  CELLSTRING west.bid 1\n";
      }
      bnd = "RAMP_DURATION 0.5 hrs\nBOUNDARY_BEGIN\n" + where +
            "  HARMONIC_BEGIN\n    HARMONIC 30 1.0 0\n  HARMONIC_END\nBOUNDARY_END\n";
    }
    return start_run("case.tqcards",
                     std::string("GRID_FILE \"") + (mesh ? "case.2dm" : "case_grid.cart") +
                         "\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nWATER_VOLUME_BALANCE ON\n"
                         "SIMULATION_DURATION 100 hrs\nHYDRO_TIMESTEP 60 sec\nMANNINGS_N_CONSTANT 0.025\n" +
                         bnd + cards,
                     two_levels);
  }
};

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Every layout runs with every level at or above its bed (wet cells, after each step; no water
// added to cells that dried below their beds) and keeps its water:
//  - the band of a weir, a gate and a mound across a tidal channel, 2 h of the rising tide: no step
//    cut, and the water that entered through the tide string is the water the model gained;
//  - a gate across a column that drains a shelf 0.2 m deep (bed -1 m) into a channel 1.4 m lower,
//    closed, 30 min: the gate draws up to 20 m3/s per block at first, forty times what the block
//    beside it holds in a minute. Before, that block ended steps 0.3 to 1.1 m below its bed and
//    1,250 to 4,400 m3 were added to cells that dried below their beds. The shelf wets and dries
//    with step cuts even without the gate, and on the Cartesian grid its plain faces still empty
//    cells beyond the gate's neighbours, so there the levels are checked in the cells the gate
//    draws from.
TEST_F(StripRun, StripLayoutsKeepEveryLevelAboveItsBed) {
  const struct {
    const char* name;
    Layout layout;
    Beds bed;
    float west, east;
    bool tide;
    int steps;
  } cases[] = {
      {"straight strip across a tidal channel", band(0.0f), {2.5f, 2.5f}, 0.0f, 0.0f, true, 120},
      {"slanting strip across a tidal channel", band(0.25f), {2.5f, 2.5f}, 0.0f, 0.0f, true, 120},
      {"gate draining a shelf", column_gate(), {2.5f, 1.0f}, -2.4f, -0.8f, false, 30},
  };
  for (const auto& c : cases)
    for (const bool mesh : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (mesh ? ", mesh" : ", Cartesian"));
      g_west = c.west;
      g_east = c.east;
      const std::string log = start(mesh, c.bed, c.tide, c.layout, false);
      ASSERT_EQ(g_geo.ncellpoly > 0, mesh) << log;
      const double w0 = tqrtest::held_water();
      double entered = 0.0, gated = 0.0;
      float lowest = 1e9f, lowest_giving = 1e9f;
      const std::string out = steps(c.steps, [&] {
        const FLOW_DEF& f = g_flow;
        for (int i = 1; i <= g_geo.ncells; ++i) {
          if (f.iwet(i) != 1 || structure_cell(i)) continue;
          const float d = f.p(i) / f.grav - g_geo.zb(i);
          lowest = std::min(lowest, d);
          if (std::find(giving.begin(), giving.end(), i) != giving.end()) lowest_giving = std::min(lowest_giving, d);
        }
        for (int i = 1; i <= g_geo.ncells; ++i)
          if (g_geo.x(i) < kDx)
            for (int k = 1; k <= g_geo.ncface(i); ++k)
              if (g_geo.cell2cell(k, i) > g_geo.ncells) entered -= f.flux(k, i) * g_time.dtime;
        gated += std::fabs(g_struct.qtottg(1)) * g_time.dtime;
      });
      // Round-off of the levels (single precision) is all that may lie below a bed.
      EXPECT_GE(lowest_giving, -1e-6f);
      if (c.tide || mesh) {
        EXPECT_GE(lowest, -1e-6f);
        EXPECT_LT(g_flow.volfilm, 1e-3);
      }
      if (c.tide) {
        EXPECT_EQ(count(out, "Time Step Reduced"), 0u) << out.substr(0, 3000);
        // Half the tide's 1 m rise over the channel's 526,400 m2, less what the strip holds back.
        EXPECT_GT(entered, 1.5e5);
        EXPECT_LT(entered, 3.0e5);
        // What the outer iterations leave (1.5-1.7e-4 of it measured), as across the basins of the
        // mesh structure runs.
        EXPECT_NEAR(tqrtest::held_water() - w0, entered, 3e-4 * entered);
        EXPECT_NEAR(g_flow.volstore, tqrtest::held_water() - w0, 1e-6 * entered);
      } else {
        // The gate moved shelf water (measured 860 m3 on the grid, 2,700 m3 on the mesh) and none was
        // made or lost beyond what the outer iterations leave (7e-6 of it measured once drying cells
        // return their overdraft instead of taking film water; 1.9e-5 on the grid since the gate
        // passes the shelf's water by its depth over the shelf, the shelf's bed its sill).
        EXPECT_GT(gated, 500.0);
        EXPECT_LT(gated, 1e5);
        EXPECT_NEAR(tqrtest::held_water(), w0, 2.5e-5 * w0 + g_flow.volfilm);
      }
    }
}

// A structure's cells listed in reverse give the same run bit for bit: levels, velocities and the
// structures' discharges after 40 minutes of the rising tide, on the mesh (where a gate or weir acts
// as a whole over its cells) and on the Cartesian grid.
TEST_F(StripRun, ReversedCellListsGiveTheSameRunBitForBit) {
  const Layout l = band(0.25f);
  for (const bool mesh : {true, false}) {
    SCOPED_TRACE(mesh ? "mesh" : "Cartesian");
    g_west = g_east = 0.0f;
    std::vector<float> fields[2];
    std::string reports[2];
    for (const int reversed : {0, 1}) {
      const std::string log = start(mesh, {2.5f, 2.5f}, true, l, reversed == 1);
      ASSERT_EQ(g_geo.ncellpoly > 0, mesh) << log;
      // The structures' report lines of every step.
      const std::string o = steps(40);
      for (const std::string& line : tqrtest::split_lines(o))
        if (line.find(" Flow, ") != std::string::npos || line.find(" CLOSED") != std::string::npos)
          reports[reversed] += line + "\n";
      std::vector<float>& v = fields[reversed];
      for (const Array1<float>* a : {&g_flow.p, &g_flow.u, &g_flow.v, &g_struct.qtg, &g_struct.qwr})
        v.insert(v.end(), a->begin(), a->end());
    }
    ASSERT_EQ(fields[0].size(), fields[1].size());
    EXPECT_EQ(std::memcmp(fields[0].data(), fields[1].data(), fields[0].size() * sizeof(float)), 0);
    EXPECT_FALSE(reports[0].empty());
    EXPECT_EQ(reports[0], reports[1]);
    // The weir carried water (the comparison is of a run that moved).
    EXPECT_GT(std::fabs(g_struct.qtotwr(1)), 1.0f);
  }
}

// The program on the shelf drained by the gate, where the limit acts in most steps: one thread and
// four give the same solution bit for bit, and a run restarted from its hot-start file at 15 min
// equals the continuous run (what the limit reads is in the file).
TEST(StripProgramRuns, LimitedDrawsRestartAndThreadExactly) {
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  tqrtest::TempDir dir;
  const Layout l = column_gate();
  const Channel c = channel(false, {2.5f, 1.0f}, l);
  std::string ic = "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND " + std::to_string(kNx * kNy) + "\nNC " +
                   std::to_string(kNx * kNy) + "\nNAME \"Water_Elevation\"\nTS 0 0.0\n";
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i) ic += i > kMid ? "-0.8\n" : "-2.4\n";
  ic += "ENDDS\n";
  auto run = [&](const std::string& sub, int threads, const std::string& extra) {
    dir.write(sub + "/case_grid.cart", c.text);
    dir.write(sub + "/ic_eta.dat", ic);
    dir.write(sub + "/ic.sup", "SUPER\nSCAT2D \"case.xy\"\nDATA \"ic_eta.dat\"\n");
    dir.write(sub + "/case.tqcards",
              "GRID_FILE \"case_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nNUM_THREADS " +
                  std::to_string(threads) +
                  "\nHYDRO_TIMESTEP 60 sec\nRAMP_DURATION 0 hrs\nINITIAL_CONDITION_FILE \"ic.sup\"\n"
                  "MANNINGS_N_CONSTANT 0.025\nTIME_LIST_1 1 0 0.5 0.05 hrs\nWSE_OUT_TIMES_LIST 1\n"
                  "VEL_OUT_TIMES_LIST 1\n" +
                  structures(c, l, false) + extra + "END_PARAMETERS\n");
    return tqrtest::run_tqr2d((dir.path() / sub).string(), {"case.tqcards", "--non-interactive"});
  };
  const tqrtest::RunResult one = run("one", 1, "SIMULATION_DURATION 0.5 hrs\n");
  ASSERT_EQ(one.status, 0) << one.out;
  const tqrtest::RunResult four = run("four", 4, "SIMULATION_DURATION 0.5 hrs\n");
  ASSERT_EQ(four.status, 0) << four.out;
  const tqrtest::RunResult b1 = run("b", 1, "SIMULATION_DURATION 0.25 hrs\nHOT_START_TIME 0.25 hrs\n");
  ASSERT_EQ(b1.status, 0) << b1.out;
  const tqrtest::RunResult b2 =
      run("b", 4, "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\nSIMULATION_DURATION 0.5 hrs\n");
  ASSERT_EQ(b2.status, 0) << b2.out;
  hottest::expect_same_file(dir.path() / "one" / "case_sol.h5", dir.path() / "four" / "case_sol.h5", 2);
  hottest::expect_same_file(dir.path() / "one" / "case_sol.h5", dir.path() / "b" / "case_sol.h5", 2);
}

}  // namespace
