// Water at the start of a run from an initial condition file: a cell dry or thinner than the drying
// depth holds what its level gives (none where the level is below its bed), so a closed basin keeps
// the water of its initial condition, and the balance the run prints counts from it. A flat (bed
// 0.5 m below the datum at the west end, 0.2 m at the east) beside a 2.5 m channel, the level
// tilted from +0.3 m (west) to -0.3 m (east): the east of the flat starts dry, its bed above the
// level. Cartesian, telescoping and gmsh triangle grids of about 50 m cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "geospatial/gmsh_mesh.h"
#include "geospatial/mesh_gen.h"
#include "../geospatial/tel_test_util.h"
#include "geospatial/mesh_families.h"
#include "geospatial/thacker_bowl.h"
#include "hotstart/hot_files.h"
#include "support/stored_water.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

constexpr float kLength = 1000.0f, kWidth = 400.0f;

// Bed (positive up): the channel south of y = 150 m, the flat north of it.
float bed(float x, float y) { return y < 150.0f ? -2.5f : -0.5f + 0.3f * x / kLength; }
float level(float x) { return 0.3f - 0.6f * x / kLength; }

enum class Kind { kCartesian, kTelescoping, kMesh };
struct StartCase {
  const char* name;
  Kind kind;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartWater : public tqrtest::FlowStepTest, public testing::WithParamInterface<StartCase> {
 protected:
  // Writes the grid of the case and returns its cards.
  std::string grid_cards(Kind kind) {
    const int nx = 20, ny = 8;
    const float size = 50.0f;
    if (kind == Kind::kCartesian) {
      std::vector<float> depths;
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) depths.push_back(-bed((i + 0.5f) * size, (j + 0.5f) * size));
      dir.write("basin_grid.cart", tqrtest::cart_grid_text(std::vector<float>(nx, size),
                                                            std::vector<float>(ny, size), depths));
      return "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n";
    }
    if (kind == Kind::kTelescoping) {
      // The flat's shore, where the level meets the bed, refined to 25 m.
      std::vector<teltest::TelRec> recs = teltest::refined_recs(
          nx, ny, size, 1.0f, [](int ci, int cj) { return cj >= 3 && ci >= 10 && ci < 16; }, teltest::by_rows);
      for (teltest::TelRec& r : recs) r.depth = -bed(r.x, r.y);
      dir.write("basin.tel", teltest::tel_text(recs));
      return "TELESCOPING_FILE \"basin.tel\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n";
    }
    std::filesystem::create_directories(dir.path() / "g");
    const meshgen::Mesh m = meshgen::gmsh_mesh(
        "lc = 50;\nPoint(1) = {0, 0, 0, lc}; Point(2) = {1000, 0, 0, lc}; Point(3) = {1000, 400, 0, lc};\n"
        "Point(4) = {0, 400, 0, lc};\nLine(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 4}; Line(4) = {4, 1};\n"
        "Curve Loop(1) = {1, 2, 3, 4};\nPlane Surface(1) = {1};\n",
        (dir.path() / "g").string(), [](double x, double y) { return -bed(float(x), float(y)); });
    dir.write("basin.2dm", meshgen::to_2dm(m));
    return "GRID_FILE \"basin.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n";
  }
};

// The tilted level as an initial condition dataset in the grid file's cell ids, with the water it
// holds, m3 (the level over the bed where it stands above it).
double write_initial_level(const tqrtest::TempDir& dir) {
  const GEO_DEF& g = g_geo;
  std::ostringstream dat;
  const int nid = CELL_ID_COUNT(g);
  dat << "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND " << nid << "\nNC " << nid
      << "\nNAME \"Water_Elevation\"\nTS 0 0.0\n";
  double v = 0.0;
  std::vector<float> by_id(static_cast<size_t>(nid), 0.0f);
  for (int i = 1; i <= g.ncells; ++i) {
    const float eta = level(g.x(i));
    by_id[static_cast<size_t>(CELL_ID(g, i) - 1)] = eta;
    v += std::max(0.0, static_cast<double>(eta) - g.zb(i)) * g.areap(i);
  }
  for (const float eta : by_id) dat << eta << "\n";
  dat << "ENDDS\n";
  dir.write("ic_eta.dat", dat.str());
  dir.write("ic.sup", "SUPER\nSCAT2D \"basin.xy\"\nDATA \"ic_eta.dat\"\n");
  return v;
}

// The cumulative water made that the balance printed last, m3.
double printed_water_made(const std::string& out) {
  const std::string key = "Cumulative Water Percent Mass Error:";
  const size_t at = out.rfind(key);
  if (at == std::string::npos) return NAN;
  const size_t m = out.find("Water Made:", at);
  if (m == std::string::npos) return NAN;
  return std::stod(out.substr(m + 11, 20));
}

// The film a dry cell's level is raised to at the start counts towards its flag and momentum depth
// only, so the wetting front moves as it would with the film's water (the mesh drying bowl keeps
// its shoreline) and no water is made.
TEST_P(StartWater, ClosedBasinKeepsTheWaterOfItsInitialCondition) {
  const StartCase& c = GetParam();
  if (c.kind == Kind::kMesh) {
    ASSERT_TRUE(meshgen::gmsh_available()) << "gmsh is needed (scripts install it)";
  }
  const std::string grid = grid_cards(c.kind);
  const std::string cards = grid +
                            "HYDRO_TIMESTEP 30 sec\nSIMULATION_DURATION 1 hrs\nMANNINGS_N_CONSTANT 0.02\n"
                            "WATER_VOLUME_BALANCE ON\nRAMP_DURATION 0 hrs\n";
  // A cold start first, for the grid's cells; then the run from the initial condition.
  start_run("basin.tqcards", cards, nullptr);
  const double v0 = write_initial_level(dir);
  const std::string log = start_run("basin.tqcards", cards + "INITIAL_CONDITION_FILE \"ic.sup\"\n", nullptr);
  ASSERT_FALSE(g_hot.coldstart) << log;
  int dry0 = 0;
  for (int i = 1; i <= g_geo.ncells; ++i) dry0 += g_flow.iwet(i) == 0 ? 1 : 0;
  ASSERT_GE(dry0, 10);  // the east end of the flat starts dry
  EXPECT_NEAR(tqrtest::stored_water() / v0, 1.0, 1.0e-7) << "at the start";
  const std::string out = steps(120);
  EXPECT_NEAR(tqrtest::stored_water() / v0, 1.0, 1.0e-7) << "after 1 h";
  const double made = printed_water_made(out);
  ASSERT_FALSE(std::isnan(made)) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
  EXPECT_LT(std::fabs(made), 1.0e-7 * v0);
  char text[64];
  std::snprintf(text, sizeof text, "%.3e %.3e", tqrtest::stored_water() / v0 - 1.0, made);
  RecordProperty("end_over_initial_and_made_m3", text);
}

INSTANTIATE_TEST_SUITE_P(Grids, StartWater,
                         testing::Values(StartCase{"Cartesian", Kind::kCartesian},
                                         StartCase{"Telescoping", Kind::kTelescoping},
                                         StartCase{"Mesh", Kind::kMesh}),
                         [](const testing::TestParamInfo<StartCase>& i) { return std::string(i.param.name); });

// A run continued from its hot start while the shore of a parabolic bowl climbs over cells that
// started dry (on their film, holding no water) equals the uninterrupted run bit for bit: the film
// those cells still carry goes into the hot-start file. 800 triangles of 400 m; the shore rises
// from 2.45 km, the restart at 180 s of the 673 s period.
TEST(StartWaterRestart, FilmOfCellsThatStartedDryCarriesAcrossARestart) {
  tqrtest::TempDir dir;
  const Thacker th;
  meshgen::Options o;
  const double side = 8000.0, c = side / 2.0;
  o.lx = o.ly = side;
  o.spacing = 400.0;
  o.seed = 1;
  o.depth = [&](double x, double y) { return th.h0 * (1.0 - ((x - c) * (x - c) + (y - c) * (y - c)) / (th.a * th.a)); };
  const meshgen::Mesh m = meshgen::generate(meshgen::Family::kDelaunay, o);
  std::vector<double> eta0(m.elems.size());
  int dry = 0;
  for (size_t e = 0; e < m.elems.size(); ++e) {
    double cx, cy, area, bed = 0.0;
    m.centroid(e, cx, cy, area);
    for (int k : m.elems[e]) bed -= m.nodes[static_cast<size_t>(k - 1)].depth;
    bed /= static_cast<double>(m.elems[e].size());
    eta0[e] = std::max(th.eta(std::hypot(cx - c, cy - c), 0.0), bed);
    dry += eta0[e] <= bed ? 1 : 0;
  }
  ASSERT_GT(dry, 100);
  const std::string cards =
      "GRID_FILE \"mesh.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nNUM_THREADS 1\nHYDRO_TIMESTEP 5 sec\n"
      "TEMPORAL_SCHEME THREE-LEVEL\nBOTTOM_FRICTION_COEF_CONSTANT 0\nUSE_WALL_FRICTION OFF\n"
      "TIME_LIST_1 1 0 0.1 0.0125 hrs\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n";
  const std::string ic = "INITIAL_CONDITION_FILE \"ic.sup\"\n";
  for (const char* sub : {"a", "b"}) {
    dir.write(std::string(sub) + "/mesh.2dm", meshgen::to_2dm(m));
    dir.write(std::string(sub) + "/ic_eta.dat", meshgen::level_dataset(eta0));
    dir.write(std::string(sub) + "/ic.sup", "SUPER\nSCAT2D \"mesh.xy\"\nDATA \"ic_eta.dat\"\n");
  }
  auto run = [&](const char* sub, const std::string& more) {
    dir.write(std::string(sub) + "/case.tqcards", cards + more + "END_PARAMETERS\n");
    return tqrtest::run_tqr2d((dir.path() / sub).string(), {"case.tqcards", "--non-interactive"});
  };
  const auto a = run("a", ic + "SIMULATION_DURATION 0.1 hrs\n");
  ASSERT_EQ(a.status, 0) << a.out;
  const auto b1 = run("b", ic + "SIMULATION_DURATION 0.05 hrs\nHOT_START_TIME 0.05 hrs\n");
  ASSERT_EQ(b1.status, 0) << b1.out;
  // Wet cells still on their film at the restart.
  const hottest::FileData hot = hottest::read_all(dir.path() / "b" / "SingleHotStart.h5");
  int film = 0;
  for (const auto& [name, stored] : hot)
    if (name.find("Film_Depth") != std::string::npos)
      for (float v : stored.values) film += v > 0.0f ? 1 : 0;
  ASSERT_GT(film, 10);
  const auto b2 = run("b", "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\nSIMULATION_DURATION 0.1 hrs\n");
  ASSERT_EQ(b2.status, 0) << b2.out;
  EXPECT_EQ(b2.out.find("WARNING"), std::string::npos) << b2.out;
  hottest::expect_same_file(dir.path() / "a" / "case_sol.h5", dir.path() / "b" / "case_sol.h5", 3);
}

}  // namespace
