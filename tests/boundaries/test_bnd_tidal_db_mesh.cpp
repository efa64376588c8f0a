// Tidal-database strings on a polygonal mesh made by gmsh. The bay is 6 km (x) by 4 km (y) in
// UTM zone 17 (NAD83, metres) from 519 800 E, 3 003 000 N (about 80.8 W, 27.15 N), its sea along
// the south edge, 10 m deep there and 4 m at the head. The database is a triangle-mesh database
// (the 6 x 5 node fixture mesh) whose M2 has cosine and sine parts linear in longitude, so that
// both its amplitude (0.55 m at the west end of the sea edge, 0.63 m at the east end) and its
// phase (0 to 5.5 degrees) change along the edge and the database's interpolation returns them
// exactly; K1 is 0.1 m at 200 degrees everywhere.
//
// Measured (gmsh, 200 m elements, 1398 triangles; twin of 200 m cells, 600 cells; 60 s steps,
// 26 h from 2000-01-01 06:00, 1 h ramp, Manning 0.025): the largest level difference between
// the mesh and the grid over the two tides after the ramp is 5.5 mm at the sea, 3.3 mm in the
// middle and 9.3 mm at the head, against tidal ranges of 1.28 to 1.35 m (0.43, 0.25 and 0.69 %).
// The same bays forced by one harmonic constant differ by 0.1 % at most: the rest comes from the
// level's change along the string. Both runs take about 13 s together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../flow/flow_step_fixture.h"
#include "boundaries/boundaries.h"
#include "geospatial/coord_convert.h"
#include "geospatial/geo.h"
#include "geospatial/gmsh_mesh.h"
#include "support/test_support.h"
#include "tides/tdb_fixtures.h"

namespace fs = std::filesystem;
using meshgen::Mesh;

namespace {

constexpr double kX0 = 519800.0, kY0 = 3003000.0;  // the bay's south-west corner
constexpr double kLx = 6000.0, kLy = 4000.0, kCell = 200.0;
constexpr double kHours = 26.0, kRamp = 1.0;

double bay_depth(double, double y) { return 10.0 - 6.0 * (y - kY0) / kLy; }

// A constituent whose cosine and sine parts are linear in longitude (from 80.8 W).
struct Linear {
  const char* name;
  double speed;  // degrees per hour
  double c0, cx, s0, sx;
  double amp(double lon) const { return std::hypot(c0 + cx * (lon + 80.8), s0 + sx * (lon + 80.8)); }
  // Degrees in [0, 360).
  double phase(double lon) const {
    const double p = std::atan2(s0 + sx * (lon + 80.8), c0 + cx * (lon + 80.8)) * 180.0 / M_PI;
    return p < 0.0 ? p + 360.0 : p;
  }
};

const std::vector<Linear>& constituents() {
  static const double k1c = 0.1 * std::cos(200.0 * M_PI / 180.0), k1s = 0.1 * std::sin(200.0 * M_PI / 180.0);
  static const std::vector<Linear> c = {{"M2", 28.9841042, 0.55, 1.3, 0.0, 1.0}, {"K1", 15.0410686, k1c, 0.0, k1s, 0.0}};
  return c;
}

// The database in the single-file layout over the fixture mesh, no currents.
void write_database(const tqrtest::TempDir& dir, const std::string& sub) {
  std::vector<tdbtest::Cons> names;
  for (const Linear& k : constituents()) names.push_back({k.name, k.speed, 0.0f, 0.0f, 0.0f, 0.0f});
  std::string t = tdbtest::header(names, tdbtest::kNx * tdbtest::kNy);
  for (int n = 1; n <= tdbtest::kNx * tdbtest::kNy; ++n) {
    std::string w = std::to_string(n), uv;
    for (const Linear& k : constituents()) {
      w += " " + tdbtest::num(k.amp(tdbtest::node_lon(n))) + " " + tdbtest::num(k.phase(tdbtest::node_lon(n)));
      uv += "0 0 ";
    }
    t += w + "\n" + uv + "\n" + uv + "\n";
  }
  fs::create_directories(dir.path() / sub / "tides");
  dir.write(sub + "/tides/ec2001.grd", tdbtest::grid_text());
  dir.write(sub + "/tides/ec2001.tdb", t);
}

// The bay in gmsh: 200 m triangles, the sea edge (south) as node string 1.
Mesh bay_mesh(const std::string& folder) {
  auto p = [](double x, double y) { return "{" + tdbtest::num(kX0 + x) + ", " + tdbtest::num(kY0 + y) + ", 0, 200}"; };
  const std::string geo = "Point(1) = " + p(0, 0) + ";\nPoint(2) = " + p(kLx, 0) + ";\nPoint(3) = " + p(kLx, kLy) +
                          ";\nPoint(4) = " + p(0, kLy) +
                          ";\nLine(1) = {1, 2};\nLine(2) = {2, 3};\nLine(3) = {3, 4};\nLine(4) = {4, 1};\n"
                          "Curve Loop(1) = {1, 2, 3, 4};\nPlane Surface(1) = {1};\n"
                          "Physical Line(1) = {1};\nPhysical Surface(1) = {1};\n";
  return meshgen::gmsh_mesh(geo, folder, bay_depth);
}

const char* kProjection =
    "HORIZONTAL_PROJECTION_BEGIN\n  DATUM NAD83\n  SYSTEM UTM\n  ZONE 17\n  UNITS METERS\nHORIZONTAL_PROJECTION_END\n";

// The database sub-block of the sea string.
const char* kDatabase = "  TIDAL_DATABASE_BEGIN\n    NAME EC2001\n    PATH tides\n  TIDAL_DATABASE_END\n";

std::string sea_block(const std::string& string_card, const std::string& forcing = kDatabase) {
  return "BOUNDARY_BEGIN\n  NAME \"Sea\"\n  " + string_card + "\n" + forcing + "BOUNDARY_END\n";
}

std::string run_cards(const std::string& grid, const std::string& origin, const std::string& hours) {
  return "GRID_FILE \"" + grid + "\"\n" + origin + std::string(kProjection) +
         "NUM_THREADS 1\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION " + hours + " hrs\nRAMP_DURATION " +
         tdbtest::num(kRamp) + " hrs\nSTARTING_DATE_TIME 2000-01-01 06:00:00\nMANNINGS_N_CONSTANT 0.025\n";
}

const std::string kMeshOrigin = "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n";
const std::string kGridOrigin = "GRID_ORIGIN_X " + tdbtest::num(kX0) + "\nGRID_ORIGIN_Y " + tdbtest::num(kY0) + "\n";

// Observation points (from the bay's corner): near the sea, the middle, near the head.
const double kPoints[3][2] = {{1100.0, 500.0}, {3100.0, 2100.0}, {4900.0, 3500.0}};

bool in_element(const Mesh& m, size_t e, double x, double y) {
  const std::vector<int>& c = m.elems[e];
  for (size_t k = 0; k < c.size(); ++k) {
    const meshgen::Node& a = m.nodes[static_cast<size_t>(c[k] - 1)];
    const meshgen::Node& b = m.nodes[static_cast<size_t>(c[(k + 1) % c.size()] - 1)];
    if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0.0) return false;
  }
  return true;
}

std::string observation_cards(const std::vector<int>& ids) {
  std::string c = "TIME_SERIES_INCREMENT 300\nELEV_OBS_CELLS_BEGIN\n";
  const char* names[3] = {"sea", "middle", "head"};
  for (size_t k = 0; k < ids.size(); ++k) c += "  " + std::to_string(ids[k]) + " " + names[k] + "\n";
  return c + "ELEV_OBS_CELLS_END\n";
}

using Series = std::vector<std::pair<double, double>>;  // (hours, level)

std::vector<Series> observed(const fs::path& file) {
  std::vector<Series> s(3);
  for (const std::string& l : tqrtest::read_lines(file)) {
    if (l.empty() || l[0] == '%') continue;
    std::istringstream in(l);
    double t = 0.0, v[3];
    if (in >> t >> v[0] >> v[1] >> v[2])
      for (size_t k = 0; k < 3; ++k) s[k].push_back({t, v[k]});
  }
  return s;
}

tqrtest::RunResult run_in(const tqrtest::TempDir& dir, const std::string& sub, const std::string& cards) {
  dir.write(sub + "/case.tqcards", cards + "END_PARAMETERS\n");
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  return tqrtest::run_tqr2d((dir.path() / sub).string(), {"case.tqcards", "--non-interactive"});
}

std::string tail(const std::string& s) { return s.substr(s.size() > 6000 ? s.size() - 6000 : 0); }

TEST(BndTidalDbMesh, BayOnGmshTrianglesMatchesItsCartesianTwin) {
  ASSERT_TRUE(meshgen::gmsh_available());
  tqrtest::TempDir dir;
  fs::create_directories(dir.path() / "mesh");
  const Mesh m = bay_mesh((dir.path() / "mesh").string());
  ASSERT_EQ(m.strings.size(), 1u);
  write_database(dir, "mesh");
  write_database(dir, "grid");

  // The mesh run.
  dir.write("mesh/bay.2dm", meshgen::to_2dm(m));
  std::vector<int> mesh_obs;
  for (const auto& pt : kPoints) {
    int found = 0;
    for (size_t e = 0; e < m.elems.size() && found == 0; ++e)
      if (in_element(m, e, kX0 + pt[0], kY0 + pt[1])) found = static_cast<int>(e) + 1;
    ASSERT_GT(found, 0);
    mesh_obs.push_back(found);
  }
  const auto rm = run_in(dir, "mesh",
                         run_cards("bay.2dm", kMeshOrigin, tdbtest::num(kHours)) + observation_cards(mesh_obs) +
                             sea_block("NODESTRING \"bay.2dm\" 1"));
  ASSERT_EQ(rm.status, 0) << tail(rm.out);
  EXPECT_TRUE(tqrtest::contains_in_order(rm.out, {" Reading Tidal Database Grid ...\n", " Interpolating Tidal Constituents ...\n"}))
      << tail(rm.out);

  // The Cartesian twin: 200 m cells, the bed at their centres, the sea along the first row.
  const int nx = static_cast<int>(kLx / kCell), ny = static_cast<int>(kLy / kCell);
  std::vector<float> wx(static_cast<size_t>(nx), static_cast<float>(kCell)), wy(static_cast<size_t>(ny), static_cast<float>(kCell));
  std::vector<float> depths;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) depths.push_back(static_cast<float>(bay_depth(0.0, kY0 + (j + 0.5) * kCell)));
  // The grid file's origin is the card file's (the file's own would win).
  std::string cart = tqrtest::cart_grid_text(wx, wy, depths);
  for (const auto& [card, value] : {std::pair{"GRID_ORIGIN_X 0\n", kX0}, std::pair{"GRID_ORIGIN_Y 0\n", kY0}}) {
    const size_t at = cart.find(card);
    ASSERT_NE(at, std::string::npos) << cart.substr(0, 200);
    cart.replace(at, std::string(card).size(), std::string(card).substr(0, 14) + tdbtest::num(value) + "\n");
  }
  dir.write("grid/bay.cart", cart);
  std::string sea;
  for (int i = 1; i <= nx; ++i) sea += " " + std::to_string(i);
  dir.write("grid/sea.bid", "1\n" + std::to_string(nx) + "\n" + sea + "\n");
  std::vector<int> grid_obs;
  for (const auto& pt : kPoints)
    grid_obs.push_back(static_cast<int>(pt[1] / kCell) * nx + static_cast<int>(pt[0] / kCell) + 1);
  const auto rg = run_in(dir, "grid",
                         run_cards("bay.cart", kGridOrigin, tdbtest::num(kHours)) + observation_cards(grid_obs) +
                             sea_block("CELLSTRING \"sea.bid\" 1"));
  ASSERT_EQ(rg.status, 0) << tail(rg.out);

  const std::vector<Series> a = observed(dir.path() / "mesh" / "case_eta.txt");
  const std::vector<Series> b = observed(dir.path() / "grid" / "case_eta.txt");
  const char* names[3] = {"sea", "middle", "head"};
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(names[k]);
    std::map<long, double> at;
    for (const auto& [t, v] : b[k]) at[std::lround(t * 3600.0)] = v;
    double worst = 0.0, lo = 1e30, hi = -1e30, tlo = 1e30, thi = -1e30;
    size_t used = 0;
    for (const auto& [t, v] : a[k]) {
      if (t < kRamp - 1e-6) continue;
      const auto it = at.find(std::lround(t * 3600.0));
      if (it == at.end()) continue;
      worst = std::max(worst, std::fabs(v - it->second));
      lo = std::min(lo, it->second), hi = std::max(hi, it->second);
      tlo = std::min(tlo, t), thi = std::max(thi, t);
      ++used;
    }
    // Two whole tides after the ramp, at the output times of both runs.
    EXPECT_LE(tlo, kRamp + 0.1);
    EXPECT_GE(thi - tlo, 2.0 * 12.4206012);
    // The tide reaches the point with its range: about twice the summed amplitudes at the sea
    // (0.59 m M2 in the middle of the edge, f = 1.022, and 0.1 m K1), a little more inland.
    EXPECT_GT(hi - lo, 1.2);
    EXPECT_LT(hi - lo, 1.7);
    EXPECT_LT(worst, 0.01 * (hi - lo)) << "largest difference " << worst << " m over a range of " << (hi - lo) << " m";
    std::printf("[ figures  ] %s: range %.4f m, largest mesh - grid difference %.4f m (%.3f %%), %zu times\n", names[k],
                hi - lo, worst, 100.0 * worst / (hi - lo), used);
  }
}

// The levels imposed at each boundary element of the mesh are the database's constituents at the
// element's centre, with the start year's nodal factors and equilibrium arguments: a mesh
// database in one file, a mesh database with currents in the 53/54 pair (a water-level and
// velocity string) and a gridded atlas. On a mesh the database's east and north currents are the
// mesh's own axes: a GRID_ANGLE card does not turn them.
struct DbKind {
  const char* name;
  const char* block;  // the database sub-block
  bool velocity;
};

void PrintTo(const DbKind& k, std::ostream* os) { *os << k.name; }

// Currents of the velocity database: u 0.2 m/s at 10 degrees, v 0.1 m/s at 100 degrees.
constexpr double kU = 0.2, kUPhase = 10.0, kV = 0.1, kVPhase = 100.0;

void write_database_kind(const tqrtest::TempDir& dir, const DbKind& kind) {
  const std::string db(kind.name);
  if (db == "EC2001") return write_database(dir, ".");
  fs::create_directories(dir.path() / "tides");
  if (db == "EC2015") {
    std::vector<tdbtest::Cons> names;
    for (const Linear& k : constituents()) names.push_back({k.name, k.speed, 0.0f, 0.0f, 0.0f, 0.0f});
    std::string f53 = tdbtest::header(names, tdbtest::kNx * tdbtest::kNy), f54 = f53;
    for (int n = 1; n <= tdbtest::kNx * tdbtest::kNy; ++n) {
      f53 += std::to_string(n) + "\n";
      f54 += std::to_string(n) + "\n";
      for (const Linear& k : constituents()) {
        f53 += tdbtest::num(k.amp(tdbtest::node_lon(n))) + " " + tdbtest::num(k.phase(tdbtest::node_lon(n))) + "\n";
        f54 += tdbtest::num(kU) + " " + tdbtest::num(kUPhase) + " " + tdbtest::num(kV) + " " + tdbtest::num(kVPhase) + "\n";
      }
    }
    dir.write("tides/ec2012_v3d_chk.grd", tdbtest::grid_text());
    dir.write("tides/ec2012_v3d_otis3_fort.53", f53);
    dir.write("tides/ec2012_v3d_otis3_fort.54", f54);
    return;
  }
  // LEPROVOST: one atlas per constituent, 0.1 degree nodes over 81.0..80.5 W, 27.0..27.4 N, cm.
  for (const Linear& k : constituents())
    dir.write(std::string("tides/") + k.name + ".legi",
              tdbtest::atlas_text(-81.0f, 27.0f, 0.1f, 0.1f, tdbtest::kNx, tdbtest::kNy, -9999.0f,
                                  [&](int i, int, float& a, float& p) {
                                    const double lon = -81.0 + 0.1 * (i - 1);
                                    a = static_cast<float>(100.0 * k.amp(lon));
                                    p = static_cast<float>(k.phase(lon));
                                  },
                                  false));
}

struct BndTidalDbMeshStep : tqrtest::FlowStepTest, testing::WithParamInterface<DbKind> {};

float zero_level(float, float) { return 0.0f; }

template <class Record>
void check_levels(const Record& w, const Mesh& m, double t, double& west, double& east) {
  ASSERT_EQ(w.ntc, 2);
  // The start year's M2 factors: f 1.022, V0+u 134.705 degrees (2000-01-01).
  EXPECT_EQ(w.tcname(1), "M2");
  EXPECT_NEAR(w.f(1), 1.022f, 1e-6f);
  EXPECT_NEAR(w.vu(1) * 57.29578f, 134.705f, 0.02f);
  EXPECT_NEAR(w.tcspeed(1) * 57.29578f, 28.9841042f, 1e-4f);

  // One boundary element per sea-edge segment, each placed at its own centroid.
  ASSERT_EQ(w.nbndcells, static_cast<int>(m.strings[0].size()) - 1);
  tqr::Array1<float> lon = w.xbnd, lat = w.ybnd;
  tqr::PROJ_HORIZ_CONV(tqr::g_geo.projfl, w.tdbproj, w.nbndcells, lon, lat);
  west = 1e30, east = -1e30;
  for (int j = 1; j <= w.nbndcells; ++j) {
    SCOPED_TRACE("boundary element " + std::to_string(j));
    const int e = tqr::g_geo.cell2full(w.cells(j));  // the mesh file's element id
    ASSERT_GE(e, 1);
    ASSERT_LE(e, static_cast<int>(m.elems.size()));
    double cx = 0.0, cy = 0.0, area = 0.0;
    m.centroid(static_cast<size_t>(e - 1), cx, cy, area);
    EXPECT_NEAR(w.xbnd(j), cx, 0.5);
    EXPECT_NEAR(w.ybnd(j), cy, 0.5);
    EXPECT_LT(cy - kY0, kCell);
    west = std::min(west, static_cast<double>(lon(j))), east = std::max(east, static_cast<double>(lon(j)));
    double want = 0.0;
    for (int k = 1; k <= w.ntc; ++k) {
      const Linear& c = constituents()[static_cast<size_t>(k - 1)];
      EXPECT_NEAR(w.amp(j, k), c.amp(lon(j)), 2e-5) << c.name;
      const double dp = std::remainder(w.phase(j, k) * 180.0 / M_PI - c.phase(lon(j)), 360.0);
      EXPECT_NEAR(dp, 0.0, 2e-3) << c.name;
      want += w.f(k) * c.amp(lon(j)) * std::cos(t * w.tcspeed(k) + w.vu(k) - c.phase(lon(j)) * M_PI / 180.0);
    }
    EXPECT_NEAR(w.wsebnd(j), want, 2e-4);
  }
}

TEST_P(BndTidalDbMeshStep, LevelsAtTheBoundaryElementsAreTheDatabaseAtTheirCentres) {
  const DbKind& kind = GetParam();
  ASSERT_TRUE(meshgen::gmsh_available());
  fs::remove(dir.path() / "case.tel");  // the folder's telescoping grid would be taken first
  const Mesh m = bay_mesh(dir.str());
  dir.write("bay.2dm", meshgen::to_2dm(m));
  write_database_kind(dir, kind);
  try {
    start_run("case.tqcards",
              run_cards("bay.2dm", kMeshOrigin, "2") + "GRID_ANGLE 30\n" +
                  sea_block("NODESTRING \"bay.2dm\" 1", kind.block) + "END_PARAMETERS\n",
              zero_level);
  } catch (const tqr::StopRequest&) {
    FAIL() << tail(tqrtest::read_file(dir.path() / "TQR_DIAG.txt"));
  }
  steps(70);
  const tqr::BND_DEF& b = tqr::g_bnd;
  ASSERT_EQ(b.nnthstr, kind.velocity ? 0 : 1);
  ASSERT_EQ(b.nnthvstr, kind.velocity ? 1 : 0);
  ASSERT_GT(tqr::g_time.timehrs, kRamp);
  const double t = tqr::g_time.timehrs + tqr::g_time.starthrs;
  double west = 0.0, east = 0.0;
  if (!kind.velocity) {
    check_levels(b.nth_str(1), m, t, west, east);
  } else {
    const tqr::NTHV_TYPE& v = b.nthv_str(1);
    check_levels(v, m, t, west, east);
    // East and north as the database gives them, unturned.
    EXPECT_EQ(v.tdbangle, 0.0f);
    for (int j = 1; j <= v.nbndcells; ++j) {
      double u = 0.0, vn = 0.0;
      for (int k = 1; k <= v.ntc; ++k) {
        const double arg = t * v.tcspeed(k) + v.vu(k);
        u += v.f(k) * kU * std::cos(arg - kUPhase * M_PI / 180.0);
        vn += v.f(k) * kV * std::cos(arg - kVPhase * M_PI / 180.0);
      }
      EXPECT_NEAR(v.ubnd(j), u, 1e-4) << "boundary element " << j;
      EXPECT_NEAR(v.vbnd(j), vn, 1e-4) << "boundary element " << j;
    }
  }
  // The string spans the sea edge: amplitude and phase change along it.
  EXPECT_LT(west, -80.795);
  EXPECT_GT(east, -80.745);
  EXPECT_GT(constituents()[0].phase(east) - constituents()[0].phase(west), 5.0);
  EXPECT_GT(constituents()[0].amp(east) - constituents()[0].amp(west), 0.07);
}

INSTANTIATE_TEST_SUITE_P(
    Databases, BndTidalDbMeshStep,
    testing::Values(DbKind{"EC2001", kDatabase, false},
                    DbKind{"EC2015", "  TIDAL_DATABASE_BEGIN\n    NAME EC2015\n    PATH tides\n  TIDAL_DATABASE_END\n", true},
                    DbKind{"LEPROVOST",
                           "  TIDAL_DATABASE_BEGIN\n    NAME LEPROVOST\n    PATH tides\n    CONSTITUENTS 2 M2 K1\n"
                           "  TIDAL_DATABASE_END\n",
                           false}),
    [](const testing::TestParamInfo<DbKind>& i) { return std::string(i.param.name); });

// A database block written inside the tidal block forces the string as one beside it; given
// with constituents in the same tidal block it stops naming its line.
TEST(BndTidalDbMesh, DatabaseInsideTheTidalBlock) {
  ASSERT_TRUE(meshgen::gmsh_available());
  tqrtest::TempDir dir;
  fs::create_directories(dir.path() / "a");
  const Mesh m = bay_mesh((dir.path() / "a").string());
  dir.write("a/bay.2dm", meshgen::to_2dm(m));
  write_database(dir, "a");
  std::vector<int> obs;
  for (const auto& pt : kPoints) {
    int found = 0;
    for (size_t e = 0; e < m.elems.size() && found == 0; ++e)
      if (in_element(m, e, kX0 + pt[0], kY0 + pt[1])) found = static_cast<int>(e) + 1;
    obs.push_back(found);
  }
  const std::string head = run_cards("bay.2dm", kMeshOrigin, "3") + observation_cards(obs);
  const std::string string_card = "NODESTRING \"bay.2dm\" 1";

  const auto beside = run_in(dir, "a", head + sea_block(string_card));
  ASSERT_EQ(beside.status, 0) << tail(beside.out);
  const std::vector<Series> want = observed(dir.path() / "a" / "case_eta.txt");
  const auto inside =
      run_in(dir, "a", head + sea_block(string_card, "  TIDAL_BEGIN\n" + std::string(kDatabase) + "  TIDAL_END\n"));
  ASSERT_EQ(inside.status, 0) << tail(inside.out);
  EXPECT_EQ(inside.out.find("WSE block not specified"), std::string::npos) << tail(inside.out);
  const std::vector<Series> got = observed(dir.path() / "a" / "case_eta.txt");
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) {
    ASSERT_EQ(got[k].size(), want[k].size());
    ASSERT_GT(got[k].size(), 30u);
    double lo = 1e30, hi = -1e30;
    for (size_t n = 0; n < got[k].size(); ++n) {
      EXPECT_EQ(got[k][n].second, want[k][n].second) << "point " << k << " time " << got[k][n].first;
      lo = std::min(lo, got[k][n].second), hi = std::max(hi, got[k][n].second);
    }
    EXPECT_GT(hi - lo, 0.3) << "point " << k;  // a tide, not a dead sea
  }

  // Constituents and a database in one tidal block (either order): the run stops naming the
  // database card's line.
  for (const std::string& block :
       {"  TIDAL_BEGIN\n    CONSTITUENT M2 0.5 10\n" + std::string(kDatabase) + "  TIDAL_END\n",
        "  TIDAL_BEGIN\n" + std::string(kDatabase) + "    CONSTITUENT M2 0.5 10\n  TIDAL_END\n"}) {
    const auto r = run_in(dir, "a", head + sea_block(string_card, block));
    EXPECT_EQ(r.status, 1) << r.out;
    const bool first = block.find("CONSTITUENT") < block.find("DATABASE");
    EXPECT_TRUE(tqrtest::contains_in_order(
        r.out, {"A tidal block gives both constituents and a tidal database",
                std::string("TIDAL_DATABASE_BEGIN on line ") + (first ? "27" : "26") + " of ", "case.tqcards"}))
        << r.out;
  }
}

}  // namespace
