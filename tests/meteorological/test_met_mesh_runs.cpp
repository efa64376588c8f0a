// Gridded wind and pressure and met stations on polygonal meshes, run by the program: the wind
// set-up and the inverse barometer of a closed basin on triangles and on a mix of triangles and
// quadrilaterals against the analytic answer and against the same basin on the Cartesian grid;
// the met outputs written on the mesh; and cells of a mesh outside the met grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "geospatial/mesh_gen.h"
#include "hotstart/hot_files.h"
#include "geospatial/utm83.h"
#include "meteorological/met.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using meshgen::Cut;
using meshgen::Mesh;

namespace {

// The basin: 10 km x 1 km, 10 m deep, closed; 100 x 10 blocks of 100 m (the Cartesian twin is
// the grid of the basic example, cells of 100 m).
constexpr double kL = 10000.0, kW = 1000.0, kDepth = 10.0, kG = 9.81;

std::string figure(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.9g", v);
  return b;
}

// Time-mean (from `from` hours on) of the east minus the west column of an observation file.
double mean_difference(const fs::path& file, double from, int& samples) {
  double sum = 0.0;
  samples = 0;
  for (const std::string& l : tqrtest::read_lines(file)) {
    if (l.empty() || l[0] == '%') continue;
    std::istringstream in(l);
    double t = 0.0, w = 0.0, e = 0.0;
    if (!(in >> t >> w >> e) || t < from) continue;
    sum += e - w;
    ++samples;
  }
  return samples > 0 ? sum / samples : 0.0;
}

// A single wind-and-pressure file over x -1000..11000, y -1000..2000 (13 x 4 nodes of 1000 m),
// `records` records of the wind (u, v) everywhere and the pressure p0 + dpdx x.
std::string met_file(float u, float v, double p0, double dpdx, int records) {
  std::string s;
  for (int r = 0; r < records; ++r)
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= 13; ++j) {
        const double x = -1000.0 + 1000.0 * (j - 1);
        char b[80];
        std::snprintf(b, sizeof b, "%.3f %.3f %.3f\n", u, v, p0 + dpdx * x);
        s += b;
      }
  return s;
}
const char* kMetGridCards =
    "WIND_PRESSURE_SINGLE_FILE \"met.txt\"\nWIND_GRID_PARAMETERS 4 13 2000.0 -1000.0 1000.0 1000.0\n"
    "WIND_TIME_INCREMENT 3600.0\n";

std::string xys(double v) {
  return "XYS 1 2 \"curve\"\n0 " + figure(v) + "\n100 " + figure(v) + "\n";
}
// Two stations, west and east, each a steady wind of 10 m/s from the west.
std::string station_cards() {
  std::string s;
  for (const char* at : {"2000 500", "8000 500"})
    s += std::string("MET_STATION_BEGIN\n  NAME \"s") + at[0] +
         "\"\n  WIND_SPEED_CURVE speed.xys\n  WIND_DIRECTION_CURVE dir.xys\n  COORDINATES " + at +
         "\nMET_STATION_END\n";
  return s;
}

enum class Forcing { kWindField, kStations, kPressureField };

struct Case {
  const char* name;
  Cut cut;
  Forcing forcing;
};

// Elements of the middle row (centroid y in 400..500) nearest the two ends: ids and centroid x.
void end_elements(const Mesh& m, int& west, int& east, double& xw, double& xe) {
  xw = 1e30, xe = -1e30;
  for (size_t e = 0; e < m.elems.size(); ++e) {
    double cx, cy, a;
    m.centroid(e, cx, cy, a);
    if (cy < 400.0 || cy > 500.0) continue;
    if (cx < xw) xw = cx, west = static_cast<int>(e) + 1;
    if (cx > xe) xe = cx, east = static_cast<int>(e) + 1;
  }
}

// Runs the basin (mesh or Cartesian) in dir/sub with the forcing and returns the mean east-minus-
// west level difference over the last four of twelve hours.
double run_basin(const tqrtest::TempDir& dir, const std::string& sub, const std::string& grid, int west, int east,
                 Forcing forcing, std::string& out) {
  // A mesh's winds are in the axes of its coordinates: a grid angle does not turn them.
  const std::string angle = grid == "mesh.2dm" ? "GRID_ANGLE 30\n" : "";
  std::string cards = angle + "GRID_FILE \"" + grid +
                      "\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 12 hrs\n"
                      "RAMP_DURATION 4 hrs\nWATER_DENSITY 1025\nTIME_SERIES_INCREMENT 60\n"
                      "ELEV_OBS_CELLS_BEGIN\n  " +
                      std::to_string(west) + " west\n  " + std::to_string(east) +
                      " east\nELEV_OBS_CELLS_END\nTIME_LIST_1 1 0 12 6 hrs\nWIND_OUT_TIMES_LIST 1\n"
                      "OUTPUT_WIND_VELOCITY ON\nOUTPUT_ATMOSPHERIC_PRESSURE ON\nOUTPUT_FILE_TYPE BOTH\n";
  if (forcing == Forcing::kWindField) {
    dir.write(sub + "/met.txt", met_file(10.0f, 0.0f, 101325.0, 0.0, 14));
    cards += kMetGridCards;
  } else if (forcing == Forcing::kPressureField) {
    dir.write(sub + "/met.txt", met_file(0.0f, 0.0f, 101325.0 - 500.0, 0.1, 14));
    cards += kMetGridCards;
  } else {
    dir.write(sub + "/speed.xys", xys(10.0));
    dir.write(sub + "/dir.xys", xys(270.0));
    cards += station_cards();
  }
  dir.write(sub + "/case.tqcards", cards + "END_PARAMETERS\n");
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  const tqrtest::RunResult r = tqrtest::run_tqr2d((dir.path() / sub).string(), {"case.tqcards", "--non-interactive"});
  out = r.out;
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("Unknown cards"), std::string::npos) << r.out;
  int samples = 0;
  const double d = mean_difference(dir.path() / sub / "case_eta.txt", 8.0, samples);
  EXPECT_GE(samples, 200);
  return d;
}

class MetMeshBasin : public testing::TestWithParam<Case> {};

// Steady set-up of a 10 m/s wind along the closed basin, g h d(eta)/dx = rhoratio Cd W^2, and the
// level difference of a pressure rising 1000 Pa per 10 km eastwards, d(eta)/dx = -dp/dx / (rho g):
// on the mesh within 1 % of the analytic difference between the centres of the two end
// elements, and within 1 % of the Cartesian twin's (scaled to the same distance).
TEST_P(MetMeshBasin, LevelDifferenceMatchesTheAnalyticAnswerAndTheCartesianTwin) {
  const Case c = GetParam();
  tqrtest::TempDir dir;
  const Mesh m = meshgen::rectangle(kL, kW, 100, 10, c.cut, [](double, double) { return kDepth; });
  dir.write("mesh/mesh.2dm", meshgen::to_2dm(m));
  int west = 0, east = 0;
  double xw = 0.0, xe = 0.0;
  end_elements(m, west, east, xw, xe);
  ASSERT_GT(east, 0);
  ASSERT_GT(xe - xw, 9800.0);

  const double w = 10.0;
  const double slope = c.forcing == Forcing::kPressureField
                           ? -0.1 / (1025.0 * kG)
                           : tqr::MET_DEF::rhoratio * tqr::WIND_DRAG_HSU(static_cast<float>(w)) * w * w / (kG * kDepth);
  std::string out;
  const double mesh = run_basin(dir, "mesh", "mesh.2dm", west, east, c.forcing, out);
  const double expected = slope * (xe - xw);
  EXPECT_NEAR(mesh, expected, 0.01 * std::fabs(expected)) << "mesh " << mesh << " analytic " << expected;
  RecordProperty("mesh_difference_m", figure(mesh));
  RecordProperty("analytic_difference_m", figure(expected));
  // The met grid covers the basin: no cell of the mesh is warned about.
  EXPECT_EQ(out.find("No wind grid cell found"), std::string::npos) << out;

  // The met outputs on the mesh: one value (or vector) per mesh node at every output time, as
  // the other outputs of a mesh are written.
  const hottest::FileData f = hottest::read_all(dir.path() / "mesh" / "case_sol.h5");
  const bool vector = c.forcing != Forcing::kPressureField;
  const std::string field = vector ? "Wind_Velocity" : "Atm_Pressure";
  bool found = false;
  for (const auto& [path, d] : f) {
    if (path.find(field) == std::string::npos) continue;
    found = true;
    const size_t n = m.nodes.size(), nc = vector ? 2 : 1;
    ASSERT_EQ(d.times.size(), 3u) << path;
    ASSERT_EQ(d.values.size(), 3 * n * nc) << path;
    // The last record is at full forcing: 10 m/s east, or the pressure at the node's x (node
    // values are means of the cells around the node: within a cell's reach of it).
    const size_t at = 2 * n * nc;
    for (size_t k = 0; k < n; k += 37) {
      if (vector) {
        EXPECT_NEAR(d.values[at + 2 * k], 10.0f, 1e-3f) << "node " << k + 1;
        EXPECT_NEAR(d.values[at + 2 * k + 1], 0.0f, 1e-3f) << "node " << k + 1;
      } else {
        EXPECT_NEAR(d.values[at + k], 101325.0 - 500.0 + 0.1 * m.nodes[k].x, 10.0) << "node " << k + 1;
      }
    }
  }
  EXPECT_TRUE(found) << field;

  // The Cartesian twin: row 5, columns 1 and 100 (full ids 401 and 500), centres 9900 m apart.
  dir.write("cart/basin_grid.cart", tqrtest::read_file(std::string(TQR_SOURCE_DIR) + "/examples/basic/basic_grid.cart"));
  const double cart = run_basin(dir, "cart", "basin_grid.cart", 401, 500, c.forcing, out);
  EXPECT_NEAR(cart, slope * 9900.0, 0.01 * std::fabs(slope * 9900.0));
  const double mesh_scaled = mesh * 9900.0 / (xe - xw);
  EXPECT_NEAR(mesh_scaled, cart, 0.01 * std::fabs(cart)) << "mesh " << mesh_scaled << " Cartesian " << cart;
  RecordProperty("cartesian_difference_m", figure(cart));
}

INSTANTIATE_TEST_SUITE_P(
    Met, MetMeshBasin,
    testing::Values(Case{"WindFieldOnTriangles", Cut::kTriangles, Forcing::kWindField},
                    Case{"WindFieldOnMixedCells", Cut::kMixed, Forcing::kWindField},
                    Case{"StationsOnTriangles", Cut::kTriangles, Forcing::kStations},
                    Case{"StationsOnMixedCells", Cut::kMixed, Forcing::kStations},
                    Case{"PressureFieldOnTriangles", Cut::kTriangles, Forcing::kPressureField},
                    Case{"PressureFieldOnMixedCells", Cut::kMixed, Forcing::kPressureField}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// Oceanweather wind and pressure files (separate files, geographic NAD83) over a mesh given in
// UTM zone 32 near 56 N: calm, and a pressure rising 1000 Pa per 0.16 degrees of longitude
// eastwards. The level difference between the end elements is -(p(east) - p(west)) / (rho g),
// the pressures at their centres' longitudes, within 1 %.
TEST(MetMeshSeparateFiles, InverseBarometerOfAnOceanweatherPressureFieldOnAProjectedMesh) {
  tqrtest::TempDir dir;
  constexpr double kLat = 56.15, kLon = 10.2, kDegPa = 1000.0 / 0.16;
  double e0 = 0.0, n0 = 0.0;
  ASSERT_TRUE(tqr::LL2TM(kLon, kLat, 32, false, 3, e0, n0));
  Mesh m = meshgen::rectangle(kL, kW, 100, 10, Cut::kMixed, [](double, double) { return kDepth; });
  for (meshgen::Node& p : m.nodes) p.x += e0 - kL / 2, p.y += n0 - kW / 2;
  dir.write("mesh.2dm", meshgen::to_2dm(m));
  int west = 0, east = 0;
  double xw = 0.0, xe = 0.0;
  for (size_t k = 0; k < m.elems.size(); ++k) {
    double cx, cy, a;
    m.centroid(k, cx, cy, a);
    if (cy < n0 - 100.0 || cy > n0) continue;
    if (west == 0 || cx < xw) xw = cx, west = static_cast<int>(k) + 1;
    if (east == 0 || cx > xe) xe = cx, east = static_cast<int>(k) + 1;
  }
  // The longitudes of the two centres.
  double lonw = 0.0, lone = 0.0, lat = 0.0;
  ASSERT_TRUE(tqr::TM2LL(xw, n0 - 50.0, 32, false, 3, lonw, lat));
  ASSERT_TRUE(tqr::TM2LL(xe, n0 - 50.0, 32, false, 3, lone, lat));
  ASSERT_GT(lone - lonw, 0.15);
  ASSERT_LT(lone - lonw, 0.17);

  // 6 rows from 56.05 N, 13 columns from 9.9 E, 0.05 degrees apart; 14 hourly records.
  const int nr = 6, nc = 13;
  std::string win = "Oceanweather WIN/PRE Format\n", pre = win;
  for (int h = 0; h < 14; ++h) {
    char head[100];
    std::snprintf(head, sizeof head, "iLat=%4diLong=%4dDX=0.0500DY=0.0500SWLat=56.05000SWLon= 9.90000DT=2021031500%02d\n",
                  nr, nc, h);
    win += head;
    pre += head;
    for (int k = 0; k < 2 * nr * nc; ++k) win += k % 8 == 7 ? "0.0\n" : "0.0 ";
    win += "\n";
    for (int i = 0; i < nr; ++i)
      for (int j = 0; j < nc; ++j) {
        char b[40];
        std::snprintf(b, sizeof b, "%.4f\n", (101325.0 + kDegPa * (9.9 + 0.05 * j - kLon)) / 100.0);
        pre += b;
      }
  }
  dir.write("storm.win", win);
  dir.write("storm.pre", pre);
  const std::string cards =
      "GRID_FILE \"mesh.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 12 hrs\n"
      "RAMP_DURATION 4 hrs\nWATER_DENSITY 1025\nTIME_SERIES_INCREMENT 60\nSTARTING_DATE_TIME 2021-03-15 00:00:00\n"
      "HORIZONTAL_PROJECTION_BEGIN\n  HORIZONTAL_COORDINATE_SYSTEM UTM\n  COORDINATE_ZONE 32\n"
      "  HORIZONTAL_DATUM NAD83\n  HORIZONTAL_UNITS METERS\nHORIZONTAL_PROJECTION_END\n"
      "OCEANWEATHER_WIND_FILE storm.win\nOCEANWEATHER_PRES_FILE storm.pre\n"
      "ELEV_OBS_CELLS_BEGIN\n  " +
      std::to_string(west) + " west\n  " + std::to_string(east) + " east\nELEV_OBS_CELLS_END\nEND_PARAMETERS\n";
  dir.write("case.tqcards", cards);
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  const tqrtest::RunResult r = tqrtest::run_tqr2d(dir.path().string(), {"case.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("No wind grid cell found"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("lie outside the wind grid"), std::string::npos) << r.out;
  int samples = 0;
  const double d = mean_difference(dir.path() / "case_eta.txt", 8.0, samples);
  EXPECT_GE(samples, 200);
  const double expected = -kDegPa * (lone - lonw) / (1025.0 * kG);
  EXPECT_NEAR(d, expected, 0.01 * std::fabs(expected)) << "mesh " << d << " analytic " << expected;
  RecordProperty("mesh_difference_m", figure(d));
  RecordProperty("analytic_difference_m", figure(expected));
}

// A met grid in geographic coordinates or UTM on a UTM zone 32 mesh at 56.1 N, where zone 32's
// wider Norwegian strip lies: the met nodes land where zone 32 itself puts them (node 57 N, 9 E on
// the false easting, and nodes of a met grid in the mesh's own projection unmoved); a met grid on
// another datum than the mesh's stops naming its projection block and both projections.
TEST(MetMeshProjections, MetGridsLandWhereTheMeshZonePutsThemAndOtherDatumsStop) {
  constexpr double kLat = 56.1, kLon = 9.0;
  double e0 = 0.0, n0 = 0.0;
  ASSERT_TRUE(tqr::LL2TM(kLon, kLat, 32, false, 3, e0, n0));
  ASSERT_NEAR(e0, 500000.0, 1e-6);
  Mesh m = meshgen::rectangle(2000.0, 1000.0, 4, 2, Cut::kMixed, [](double, double) { return kDepth; });
  for (meshgen::Node& p : m.nodes) p.x += e0 - 1000.0, p.y += n0 - 500.0;
  struct Case {
    const char* name;
    const char* system;
    const char* datum;
    const char* units;
    double ytop, x0, dy, dx;  // grid parameters in the met grid's own system
    bool stops;
  };
  const std::vector<Case> cases = {
      {"geographic", "GEOGRAPHIC", "NAD83", "DEGREES", 57.0, 8.0, 1.0, 1.0, false},
      {"utm", "UTM", "NAD83", "METERS", n0 + 10000.0, e0 - 10000.0, 20000.0, 20000.0, false},
      {"utm_nad27", "UTM", "NAD27", "METERS", n0 + 10000.0, e0 - 10000.0, 20000.0, 20000.0, true},
      {"geographic_nad27", "GEOGRAPHIC", "NAD27", "DEGREES", 57.0, 8.0, 1.0, 1.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tqrtest::TempDir dir;
    dir.write("mesh.2dm", meshgen::to_2dm(m));
    std::string met;
    for (int r = 0; r < 3; ++r) met += "5.0 0.0 101325.0\n5.0 0.0 101325.0\n5.0 0.0 101325.0\n5.0 0.0 101325.0\n";
    dir.write("met.txt", met);
    const std::string cards =
        "GRID_FILE \"mesh.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 0.5 hrs\n"
        "HORIZONTAL_PROJECTION_BEGIN\n  HORIZONTAL_COORDINATE_SYSTEM UTM\n  COORDINATE_ZONE 32\n"
        "  HORIZONTAL_DATUM NAD83\n  HORIZONTAL_UNITS METERS\nHORIZONTAL_PROJECTION_END\n"
        "WIND_PRESSURE_BEGIN\n  HORIZONTAL_PROJECTION_BEGIN\n    HORIZONTAL_COORDINATE_SYSTEM " +
        std::string(c.system) + "\n    COORDINATE_ZONE 32\n    HORIZONTAL_DATUM " + c.datum +
        "\n    HORIZONTAL_UNITS " + c.units + "\n  HORIZONTAL_PROJECTION_END\n  FILE met.txt\n  GRID_PARAMETERS 2 2 " +
        figure(c.ytop) + " " + figure(c.x0) + " " + figure(c.dy) + " " + figure(c.dx) +
        "\n  TIME_INCREMENT 3600\n  OUTPUT_GRID_FILE nodes.xyz\nWIND_PRESSURE_END\nEND_PARAMETERS\n";
    dir.write("case.tqcards", cards);
    const tqrtest::RunResult r = tqrtest::run_tqr2d(dir.path().string(), {"case.tqcards", "--non-interactive"});
    if (c.stops) {
      EXPECT_NE(r.status, 0);
      EXPECT_TRUE(tqrtest::contains_in_order(
          r.out, {"The met grid's horizontal datum differs from the flow grid's", "Met grid: NAD27", c.system,
                  "Flow grid: NAD83", "UTM", "HORIZONTAL_PROJECTION_BEGIN on line 13 of"}))
          << r.out;
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.out;
    // Nodes row by row from the top: (ytop, x0), (ytop, x0 + dx), (ytop - dy, x0), ...
    const std::vector<std::string> lines = tqrtest::read_lines(dir.path() / "nodes.xyz");
    ASSERT_GE(lines.size(), 4u);
    double x = 0.0, y = 0.0;
    std::istringstream(lines[1]) >> x >> y;
    if (std::string(c.system) == "GEOGRAPHIC") {
      EXPECT_NEAR(x, 500000.0, 0.1);  // 9 E, 57 N: on zone 32's central meridian
      EXPECT_GT(y, n0 + 99000.0);
      EXPECT_LT(y, n0 + 101000.0);
    } else {
      EXPECT_NEAR(x, e0 + 10000.0, 0.1);
      EXPECT_NEAR(y, n0 + 10000.0, 0.6);  // float northings: 0.5 m apart
    }
  }
  // A station by latitude and longitude whose block names another datum stops alike.
  tqrtest::TempDir dir;
  dir.write("mesh.2dm", meshgen::to_2dm(m));
  dir.write("speed.xys", xys(10.0));
  dir.write("dir.xys", xys(270.0));
  dir.write("case.tqcards",
            "GRID_FILE \"mesh.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 0.5 hrs\n"
            "HORIZONTAL_PROJECTION_BEGIN\n  HORIZONTAL_COORDINATE_SYSTEM UTM\n  COORDINATE_ZONE 32\n"
            "  HORIZONTAL_DATUM NAD83\n  HORIZONTAL_UNITS METERS\nHORIZONTAL_PROJECTION_END\n"
            "MET_STATION_BEGIN\n  NAME \"s\"\n  HORIZONTAL_PROJECTION_BEGIN\n    HORIZONTAL_COORDINATE_SYSTEM GEOGRAPHIC\n"
            "    HORIZONTAL_DATUM NAD27\n    HORIZONTAL_UNITS DEGREES\n  HORIZONTAL_PROJECTION_END\n"
            "  WIND_SPEED_CURVE speed.xys\n  WIND_DIRECTION_CURVE dir.xys\n  LATITUDE_LONGITUDE 56.1 351\n"
            "MET_STATION_END\nEND_PARAMETERS\n");
  const tqrtest::RunResult r = tqrtest::run_tqr2d(dir.path().string(), {"case.tqcards", "--non-interactive"});
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(tqrtest::contains_in_order(
      r.out, {"The met stations' horizontal datum differs from the flow grid's", "Met stations: NAD27 GEOGRAPHIC",
              "Flow grid: NAD83 UTM", "HORIZONTAL_PROJECTION_BEGIN on line 14 of"}))
      << r.out;
}

}  // namespace

namespace {

// A met grid covering only the west half of a mesh: the elements whose centres lie outside it are
// counted in one warning that names the first of them, and each takes the nearest node's wind, so
// the whole mesh carries the wind; the cells mirrored beyond the mesh's edges are not counted. A
// second run reads the weights back from the cache and gives the same wind.
TEST(MetMeshOutside, ElementsOutsideTheMetGridTakeTheNearestNodeWithOneWarning) {
  tqrtest::TempDir dir;
  const Mesh m = meshgen::rectangle(2000.0, 400.0, 20, 4, Cut::kTriangles, [](double, double) { return 5.0; });
  dir.write("mesh.2dm", meshgen::to_2dm(m));
  std::vector<int> outside;
  for (size_t e = 0; e < m.elems.size(); ++e) {
    double cx, cy, a;
    m.centroid(e, cx, cy, a);
    if (cx > 1050.0) outside.push_back(static_cast<int>(e) + 1);
  }
  ASSERT_GT(outside.size(), 60u);
  ASSERT_LT(outside.size(), 90u);
  // 2 x 2 nodes: x -100 and 1050, y 500 and -100; 7 m/s towards north-east everywhere.
  std::string met;
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 4; ++k) met += "5.0 5.0 101325.0\n";
  dir.write("met.txt", met);
  const std::string cards =
      "GRID_FILE \"mesh.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 1 hrs\n"
      "RAMP_DURATION 0.5 hrs\nWIND_PRESSURE_SINGLE_FILE \"met.txt\"\nWIND_GRID_PARAMETERS 2 2 500.0 -100.0 600.0 1150.0\n"
      "WIND_TIME_INCREMENT 3600.0\nTIME_LIST_1 1 0 1 1 hrs\nWIND_OUT_TIMES_LIST 1\nOUTPUT_WIND_VELOCITY ON\n"
      "OUTPUT_FILE_TYPE BOTH\nEND_PARAMETERS\n";
  dir.write("case.tqcards", cards);
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "weights computed" : "weights read back");
    const tqrtest::RunResult r = tqrtest::run_tqr2d(dir.path().string(), {"case.tqcards", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("No wind grid cell found"), std::string::npos) << r.out;
    if (run == 0) {
      const std::string said = std::to_string(outside.size()) + " mesh elements lie outside the wind grid";
      EXPECT_EQ(tqrtest::count_of(r.out, "lie outside the wind grid"), 1u) << r.out;
      EXPECT_TRUE(tqrtest::contains_in_order(
          r.out, {" WARNING: " + said + "; each takes its nearest met node\n",
                  "   First: element " + std::to_string(outside.front()) + " at x="}))
          << r.out;
    } else {
      EXPECT_NE(r.out.find("Reading wind-to-flow interpolation coefficients"), std::string::npos) << r.out;
    }
    // At full forcing every node of the mesh carries the wind.
    const hottest::FileData f = hottest::read_all(dir.path() / "case_sol.h5");
    bool found = false;
    for (const auto& [path, d] : f) {
      if (path.find("Wind_Velocity") == std::string::npos) continue;
      found = true;
      const size_t n = m.nodes.size();
      ASSERT_EQ(d.values.size(), 2 * 2 * n) << path;
      for (size_t k = 0; k < n; ++k) {
        EXPECT_NEAR(d.values[2 * n + 2 * k], 5.0f, 1e-4f) << "node " << k + 1;
        EXPECT_NEAR(d.values[2 * n + 2 * k + 1], 5.0f, 1e-4f) << "node " << k + 1;
      }
    }
    EXPECT_TRUE(found);
  }
}

}  // namespace
