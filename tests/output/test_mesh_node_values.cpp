// Node values of mesh runs with wetting and drying, read back from the files of the real program:
// every record of the levels and currents is the inverse-area mean of the cells it shows wet
// (-999 where none is), the maximum level and the level statistics leave never-wet cells out,
// and every model-data file carries the mesh its node values stand on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geospatial/mesh_gen.h"
#include "hotstart/hot_files.h"
#include "modeldata/voqa.h"
#include "modeldata/voqa_calls.h"
#include "support/ascii_steps.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using meshgen::Cut;
using meshgen::Mesh;

namespace {

constexpr float kFill = -999.0f;


// The values of every step of a dataset of a model-data file, step by step.
std::vector<std::vector<float>> h5_steps(const fs::path& file, const std::string& path, size_t per_step) {
  const hottest::FileData d = hottest::read_all(file);
  const auto it = d.find(path);
  std::vector<std::vector<float>> steps;
  EXPECT_NE(it, d.end()) << file << " " << path;
  if (it == d.end() || per_step == 0) return steps;
  for (size_t k = 0; k + per_step <= it->second.values.size(); k += per_step)
    steps.emplace_back(it->second.values.begin() + static_cast<long>(k),
                       it->second.values.begin() + static_cast<long>(k + per_step));
  return steps;
}

struct Geometry {
  std::vector<double> area, bed;            // per element
  std::vector<std::vector<size_t>> around;  // elements around each node
};

Geometry geometry(const Mesh& m) {
  Geometry g;
  g.around.resize(m.nodes.size());
  for (size_t e = 0; e < m.elems.size(); ++e) {
    g.area.push_back(m.area(e));
    double b = 0.0;
    for (int n : m.elems[e]) {
      b -= m.nodes[static_cast<size_t>(n - 1)].depth;
      g.around[static_cast<size_t>(n - 1)].push_back(e);
    }
    g.bed.push_back(b / static_cast<double>(m.elems[e].size()));
  }
  return g;
}

// The inverse-area mean at node j of the cells that `counts` admits, or -999 without one.
template <class Counts, class Value>
double node_mean(const Geometry& g, size_t j, Counts counts, Value value) {
  double a = 0.0, b = 0.0;
  for (size_t e : g.around[j])
    if (counts(e)) a += value(e) / g.area[e], b += 1.0 / g.area[e];
  return b > 0.0 ? a / b : kFill;
}

struct NodeCase {
  const char* name;
  Mesh (*mesh)();
  const char* boundaries;
  bool steady;  // runs without reducing its time step
};

void PrintTo(const NodeCase& c, std::ostream* os) { *os << c.name; }

// A beach of quadrilaterals and triangles, 1200 m x 300 m: the bed rises from 2 m below the datum
// in the west to 2 m above it in the east; a tide of 0.8 m at the west side floods and dries it.
Mesh beach() {
  Mesh m = meshgen::rectangle(1200.0, 300.0, 24, 6, Cut::kMixed, [](double x, double) { return 2.0 - x / 300.0; });
  m.strings.push_back(meshgen::west_side(24, 6));
  return m;
}

// An estuary of irregular triangles, 3000 m x 1200 m: a channel 2 m deep along its axis between
// flats that rise to 1 m above the datum at the sides and shoal eastwards; a tide of 0.5 m enters
// through the channel's west end and a river of 10 m^3/s through its east end.
Mesh estuary() {
  const int nx = 30, ny = 12;
  Mesh m = meshgen::irregular(0.0, 0.0, 3000.0, 1200.0, nx, ny, 0.25, 7u, [](double x, double y) {
    return 2.0 - 3.0 * std::fabs(y - 600.0) / 600.0 - 0.5 * x / 3000.0;
  });
  std::vector<int> west, east;
  for (int j = 0; j <= ny; ++j) {
    const int w = j * (nx + 1) + 1, e = j * (nx + 1) + nx + 1;
    if (std::fabs(m.nodes[static_cast<size_t>(w - 1)].y - 600.0) <= 400.0) west.push_back(w);
    if (std::fabs(m.nodes[static_cast<size_t>(e - 1)].y - 600.0) <= 200.0) east.push_back(e);
  }
  m.strings = {west, east};
  return m;
}

const char* kBeachForcing =
    "BOUNDARY_BEGIN\n  NODESTRING \"mesh.2dm\" 1\n  HARMONIC_BEGIN\n    HARMONIC 240 0.8 0\n  HARMONIC_END\n"
    "BOUNDARY_END\n";
const char* kEstuaryForcing =
    "BOUNDARY_BEGIN\n  NODESTRING \"mesh.2dm\" 1\n  HARMONIC_BEGIN\n    HARMONIC 240 0.5 0\n  HARMONIC_END\n"
    "BOUNDARY_END\nBOUNDARY_BEGIN\n  NODESTRING \"mesh.2dm\" 2\n  FLUX_BEGIN\n    FLUX_VALUE 10 m^3/s\n"
    "  FLUX_END\nBOUNDARY_END\n";

// One tidal period of 1.5 h at 30 s steps, every step a record in the model-data and the ASCII
// files, the maximum level, and statistics over the whole run (every step a sample).
tqrtest::RunResult run_mesh(const tqrtest::TempDir& dir, const Mesh& m, const std::string& boundaries) {
  dir.write("mesh.2dm", meshgen::to_2dm(m));
  dir.write("case.tqcards",
            "GRID_FILE \"mesh.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 30 sec\n"
            "SIMULATION_DURATION 1.5 hrs\nRAMP_DURATION 0.25 hrs\nMANNINGS_N_CONSTANT 0.025\n"
            "TIME_LIST_1 1 0 5400 30 sec\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
            "MAXIMUM_WATER_LEVEL_OUTPUT ON\nGLOBAL_STATISTICS 0 1.5 1 hrs\nOUTPUT_FILE_TYPE BOTH\n" +
                boundaries + "END_PARAMETERS\n");
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  return tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
}

class MeshNodeValues : public testing::TestWithParam<NodeCase> {};

TEST_P(MeshNodeValues, RecordsMaximumAndLevelStatisticsAverageOnlyCellsThatHoldAValue) {
  const NodeCase& c = GetParam();
  tqrtest::TempDir dir;
  const Mesh m = c.mesh();
  const auto r = run_mesh(dir, m, c.boundaries);
  ASSERT_EQ(r.status, 0) << r.out;
  // A reduced step is a sample of the statistics but no record: the statistics are then checked
  // against the records only loosely.
  const bool every_sample_recorded = tqrtest::count_of(r.out, "Time Step Reduced") == 0;
  if (c.steady) {
    EXPECT_TRUE(every_sample_recorded) << c.name;
  }
  const Geometry g = geometry(m);
  const size_t nn = m.nodes.size();
  const fs::path wse = dir.path() / "case_sol.h5", vel = wse;
  const auto cell_eta = tqrtest::ascii_steps(dir.path() / "ASCII_Solutions" / "case_eta.dat", 1);
  const auto cell_vel = tqrtest::ascii_steps(dir.path() / "ASCII_Solutions" / "case_vel.dat", 2);
  const auto eta = h5_steps(wse, "Simulation/Water_Elevation", nn);
  const auto uv = h5_steps(vel, "Simulation/Current_Velocity", 2 * nn);
  ASSERT_EQ(eta.size(), 181u);
  ASSERT_EQ(cell_eta.size(), eta.size());
  ASSERT_EQ(uv.size(), eta.size());
  ASSERT_EQ(cell_vel.size(), eta.size());

  // Every record: the mean over the cells the record shows wet, each node's value above the lowest
  // bed of its cells; the level, the current and the nodes without a wet cell agree.
  double worst_level = 0.0, worst_current = 0.0, worst_depth = 1e30;
  size_t dry_nodes = 0, shore_nodes = 0, unfilled = 0;
  std::vector<double> lo(nn, 1e30), hi(nn, -1e30);
  for (size_t k = 0; k < eta.size(); ++k) {
    const std::vector<double>& ce = cell_eta[k].second;
    auto wet = [&](size_t e) { return ce[e] != kFill; };
    for (size_t j = 0; j < nn; ++j) {
      const double want = node_mean(g, j, wet, [&](size_t e) { return ce[e]; });
      const double ux = node_mean(g, j, wet, [&](size_t e) { return cell_vel[k].second[2 * e]; });
      const double uy = node_mean(g, j, wet, [&](size_t e) { return cell_vel[k].second[2 * e + 1]; });
      const float got = eta[k][j];
      if (want == kFill) {
        ++dry_nodes;
        if (got != kFill || uv[k][2 * j] != kFill || uv[k][2 * j + 1] != kFill) ++unfilled;
        continue;
      }
      size_t nwet = 0;
      double lowbed = 1e30;
      for (size_t e : g.around[j]) nwet += wet(e) ? 1 : 0, lowbed = std::min(lowbed, g.bed[e]);
      if (nwet < g.around[j].size()) ++shore_nodes;
      worst_level = std::max(worst_level, std::fabs(got - want));
      worst_current = std::max({worst_current, std::fabs(uv[k][2 * j] - ux), std::fabs(uv[k][2 * j + 1] - uy)});
      worst_depth = std::min(worst_depth, got - lowbed);
      lo[j] = std::min(lo[j], static_cast<double>(got));
      hi[j] = std::max(hi[j], static_cast<double>(got));
    }
  }
  EXPECT_EQ(unfilled, 0u) << c.name << ": nodes without a wet cell that hold a value";
  EXPECT_LT(worst_level, 1.0e-4) << c.name;
  EXPECT_LT(worst_current, 1.0e-4) << c.name;
  EXPECT_GT(worst_depth, -1.0e-3) << c.name;
  // The case floods and dries: shoreline nodes with wet and dry cells, and nodes with none wet.
  EXPECT_GT(shore_nodes, 100u) << c.name;
  EXPECT_GT(dry_nodes, 100u) << c.name;

  // The maximum level and the level statistics of the whole run (every step a sample). Per cell,
  // from the cell records (when they are all the samples): the highest level (from 0, where the statistics start), the lowest and
  // the mean over the samples in which the cell was wet. At each node: the inverse-area mean of
  // those of its cells that were ever wet, -999 without one; the maximum level dataset equals the
  // statistic. The node's own records bound them loosely: a mean of extremes that its cells reach
  // at different times need not be among the node's levels.
  const size_t ne = m.elems.size();
  std::vector<double> cmax(ne, 0.0), cmin(ne, 1e30), csum(ne, 0.0);
  std::vector<int> ccount(ne, 0);
  for (const auto& [hours, ce] : cell_eta)
    for (size_t e = 0; e < ne; ++e) {
      if (ce[e] == kFill) continue;
      cmax[e] = std::max(cmax[e], ce[e]), cmin[e] = std::min(cmin[e], ce[e]), csum[e] += ce[e];
      ++ccount[e];
    }
  auto sampled = [&](size_t e) { return ccount[e] > 0; };
  const auto maxeta = h5_steps(wse, "Simulation/Maximum Water_Elevation", nn);
  const fs::path stat = dir.path() / "case_stat.h5";
  const auto wmax = h5_steps(stat, "Simulation/WSE_Max", nn);
  const auto wmin = h5_steps(stat, "Simulation/WSE_Min", nn);
  const auto wavg = h5_steps(stat, "Simulation/WSE_Avg", nn);
  ASSERT_EQ(maxeta.size(), 1u);
  ASSERT_FALSE(wmax.empty());
  ASSERT_FALSE(wmin.empty());
  ASSERT_FALSE(wavg.empty());
  double worst_max = 0.0, worst_stat = 0.0, worst_range = 0.0;
  size_t never = 0, unfilled_stat = 0;
  for (size_t j = 0; j < nn; ++j) {
    const float mx = maxeta[0][j], sx = wmax.back()[j], sn = wmin.back()[j], sa = wavg.back()[j];
    const double want[3] = {node_mean(g, j, sampled, [&](size_t e) { return cmax[e]; }),
                            node_mean(g, j, sampled, [&](size_t e) { return cmin[e]; }),
                            node_mean(g, j, sampled, [&](size_t e) { return csum[e] / ccount[e]; })};
    const float got[3] = {sx, sn, sa};
    if (want[0] == kFill) {
      ++never;
      if (mx != kFill || std::any_of(got, got + 3, [](float v) { return v != kFill; })) ++unfilled_stat;
      continue;
    }
    worst_max = std::max(worst_max, static_cast<double>(std::fabs(mx - sx)));
    if (every_sample_recorded)
      for (int k = 0; k < 3; ++k) worst_stat = std::max(worst_stat, std::fabs(got[k] - want[k]));
    for (float v : got) worst_range = std::max({worst_range, lo[j] - v, v - std::max(hi[j], 0.0)});
  }
  EXPECT_EQ(unfilled_stat, 0u) << c.name << ": never-wet nodes with a maximum or statistic";
  EXPECT_LT(worst_max, 1.0e-6) << c.name;
  EXPECT_LT(worst_stat, 1.0e-4) << c.name;
  EXPECT_LT(worst_range, 0.05) << c.name;
  EXPECT_GT(never, 10u) << c.name;
  RecordProperty("worst_level_m", std::to_string(worst_level));
  RecordProperty("worst_statistic_m", std::to_string(worst_stat));
  RecordProperty("outside_records_m", std::to_string(worst_range));
}

// The mesh a model-data file holds, read back through the library's mesh routines.
struct StoredMesh {
  std::vector<std::string> paths;  // mesh groups found in the file
  int nodes = -1, elems = -1, width = -1;
  std::vector<double> x, y, z;
  std::vector<std::int32_t> types, ids;
};

StoredMesh stored_mesh(const fs::path& file) {
  using namespace tqr;
  StoredMesh s;
  VqStatus st = 0;
  VqId f = -1, mesh = -1;
  VQ_OPEN_FILE(file.string(), true, f, st);
  if (st < 0) return s;
  int count = 0, len = 0;
  VQ_GRP_PTHS_SZ_FOR_MESHES(f, count, len, st);
  if (count > 0) VQ_GET_GROUP_PATHS_FOR_MESHES(f, count, len, s.paths, st);
  VQ_OPEN_GROUP(f, "Mesh", mesh, st);
  if (st >= 0) {
    VQ_GET_NUMBER_OF_NODES(mesh, s.nodes, st);
    VQ_GET_NUMBER_OF_ELEMENTS(mesh, s.elems, st);
    VQ_GET_MAX_NODES_IN_ELEM(mesh, s.width, st);
    if (s.nodes > 0 && s.elems > 0 && s.width > 0) {
      s.x.resize(static_cast<size_t>(s.nodes)), s.y.resize(s.x.size()), s.z.resize(s.x.size());
      VQ_READ_X_NODE_LOCATIONS(mesh, s.nodes, s.x.data(), st);
      VQ_READ_Y_NODE_LOCATIONS(mesh, s.nodes, s.y.data(), st);
      VQ_READ_Z_NODE_LOCATIONS(mesh, s.nodes, s.z.data(), st);
      s.types.resize(static_cast<size_t>(s.elems));
      VQ_READ_ELEM_TYPES(mesh, s.elems, s.types.data(), st);
      s.ids.resize(static_cast<size_t>(s.elems) * static_cast<size_t>(s.width));
      VQ_READ_ELEM_NODE_IDS(mesh, s.elems, s.width, s.ids.data(), st);
    }
    VQ_CLOSE_GROUP(mesh, st);
  }
  VQ_CLOSE_FILE(f, st);
  return s;
}

// Every model-data file of a mesh run (solution, maximum level, statistics, and the separate
// level and current files) holds the mesh: each node where the mesh file put it, with its bed
// elevation; each element's corners in the mesh file's order, 0 beyond a triangle's three.
TEST(MeshNodeFiles, EveryModelDataFileHoldsTheMesh) {
  tqrtest::TempDir dir;
  Mesh m = meshgen::rectangle(400.0, 200.0, 4, 2, Cut::kMixed, [](double x, double y) { return 2.0 + x / 400.0 - y / 400.0; });
  m.strings.push_back(meshgen::west_side(4, 2));
  dir.write("mesh.2dm", meshgen::to_2dm(m));
  const std::string common =
      "GRID_FILE \"mesh.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 0.1 hrs\n"
      "TIME_LIST_1 1 0 0.1 0.05 hrs\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nMAXIMUM_WATER_LEVEL_OUTPUT ON\n"
      "GLOBAL_STATISTICS 0 0.1 1 hrs\n" + std::string(kBeachForcing);
  // Version 5.4 cards give each group its own file; without a version card they share one.
  dir.write("split.tqcards", "TQR_VERSION 5.4\n" + common + "END_PARAMETERS\n");
  dir.write("case.tqcards", common + "END_PARAMETERS\n");
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  for (const char* cards : {"split.tqcards", "case.tqcards"}) {
    const auto r = tqrtest::run_tqr2d(dir.str(), {cards, "--non-interactive"});
    ASSERT_EQ(r.status, 0) << r.out;
  }
  const size_t ne = m.elems.size();
  for (const char* name : {"split_wse.h5", "split_vel.h5", "split_stat.h5", "case_sol.h5", "case_stat.h5"}) {
    SCOPED_TRACE(name);
    const StoredMesh s = stored_mesh(dir.path() / name);
    EXPECT_EQ(s.paths, std::vector<std::string>{"Mesh"});
    ASSERT_EQ(s.nodes, static_cast<int>(m.nodes.size()));
    ASSERT_EQ(s.elems, static_cast<int>(ne));
    ASSERT_EQ(s.width, 4);
    double worst = 0.0;
    for (size_t j = 0; j < m.nodes.size(); ++j)
      worst = std::max({worst, std::fabs(s.x[j] - m.nodes[j].x), std::fabs(s.y[j] - m.nodes[j].y),
                        std::fabs(s.z[j] + m.nodes[j].depth)});
    EXPECT_LT(worst, 1.0e-4);
    size_t bad = 0;
    for (size_t e = 0; e < ne; ++e) {
      const std::vector<int>& corners = m.elems[e];
      bad += s.types[e] == static_cast<int>(corners.size()) ? 0 : 1;
      for (size_t k = 0; k < 4; ++k)
        bad += s.ids[4 * e + k] == (k < corners.size() ? corners[k] : 0) ? 0 : 1;
    }
    EXPECT_EQ(bad, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Mesh, MeshNodeValues,
                         testing::Values(NodeCase{"beach", beach, kBeachForcing, true},
                                         NodeCase{"estuary", estuary, kEstuaryForcing, false}),
                         [](const testing::TestParamInfo<NodeCase>& i) { return std::string(i.param.name); });

}  // namespace
