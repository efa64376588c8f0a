// The latitude of the Coriolis parameter, run by the program: a grid in a projection with a zone
// (UTM, state plane; a mesh of triangles or of mixed cells, and the Cartesian twin) and no
// AVERAGE_LATITUDE takes the latitude of its centre through the projection; the card wins over
// the projection; a local grid without the card says once that f = 0; a datum word the program
// does not know stops the run naming the card and line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "geospatial/mesh_gen.h"
#include "geospatial/stateplane83.h"
#include "geospatial/utm83.h"
#include "support/test_support.h"

using meshgen::Cut;

namespace {

constexpr double kDeg = 3.141592653589793 / 180.0;

// A harbour near 56 N, 10.2 E in UTM zone 32 (central meridian 9 E), and a bay near 45.5 N,
// 122.7 W in the NAD83 state-plane zone Oregon North (3601): the easting and northing of the point.
struct Place {
  double lon, lat;
  const char* system;
  int zone;
};
const Place kHarbour{10.2, 56.15, "UTM", 32};
const Place kBay{-122.7, 45.5, "STATE_PLANE", 3601};

void projected(const Place& p, double& e, double& n) {
  if (std::string(p.system) == "UTM") {
    ASSERT_TRUE(tqr::LL2UTM(p.lon, p.lat, p.zone, 0, 9.0 * kDeg, 3, e, n));
  } else {
    tqr::LL2SPC83(std::fabs(p.lon), p.lat, {p.zone, 0, 0}, false, n, e);
  }
}

std::string projection_block(const Place& p, const std::string& datum) {
  return std::string("HORIZONTAL_PROJECTION_BEGIN\n  HORIZONTAL_COORDINATE_SYSTEM ") + p.system +
         "\n  COORDINATE_ZONE " + std::to_string(p.zone) + "\n  HORIZONTAL_DATUM " + datum +
         "\n  HORIZONTAL_UNITS METERS\nHORIZONTAL_PROJECTION_END\n";
}

// Runs dir/case.tqcards (one step of 60 s) with `cards` after the grid cards.
tqrtest::RunResult run(const tqrtest::TempDir& dir, const std::string& grid_cards, const std::string& cards) {
  dir.write("case.tqcards", grid_cards + "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 0.0166667 hrs\n" + cards +
                                "END_PARAMETERS\n");
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  return tqrtest::run_tqr2d(dir.path().string(), {"case.tqcards", "--non-interactive"});
}

// A 4 km x 2 km mesh centred on (e, n).
std::string mesh_grid(const tqrtest::TempDir& dir, Cut cut, double e, double n) {
  meshgen::Mesh m = meshgen::rectangle(4000.0, 2000.0, 20, 10, cut, [](double, double) { return 5.0; });
  for (meshgen::Node& p : m.nodes) p.x += e - 2000.0, p.y += n - 1000.0;
  dir.write("mesh.2dm", meshgen::to_2dm(m));
  return "GRID_FILE \"mesh.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n";
}

// The grid of the basic example (100 x 10 cells of 100 m: centres from 50 to 9950 and 50 to 950)
// placed so that the middle of its centres lies on (e, n).
std::string cartesian_grid(const tqrtest::TempDir& dir, double e, double n) {
  std::string cart = tqrtest::read_file(std::string(TQR_SOURCE_DIR) + "/examples/basic/basic_grid.cart");
  char x[40], y[40];
  std::snprintf(x, sizeof x, "%.3f", e - 5000.0);
  std::snprintf(y, sizeof y, "%.3f", n - 500.0);
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"GRID_ORIGIN_X", x}, {"GRID_ORIGIN_Y", y}}) {
    const size_t at = cart.find(key);
    const size_t end = cart.find('\n', at);
    cart.replace(at, end - at, key + " " + value + " 'm'");
  }
  dir.write("grid.cart", cart);
  return "GRID_FILE \"grid.cart\"\nGRID_ORIGIN_X " + std::string(x) + "\nGRID_ORIGIN_Y " + y + "\n";
}

// The value of the first summary line after `after` that holds `label` (after the label).
double summary_value(const std::string& out, const std::string& after, const std::string& label) {
  const size_t from = out.find(after);
  if (from == std::string::npos) return NAN;
  const size_t at = out.find(label, from);
  if (at == std::string::npos) return NAN;
  return std::strtod(out.c_str() + at + label.size(), nullptr);
}

struct Case {
  const char* name;
  const Place* place;
  int grid;  // 0 triangles, 1 mixed cells, 2 Cartesian
};

class ProjectedLatitude : public testing::TestWithParam<Case> {};

// The summary's latitude is that of the grid's centre to the 3 decimals printed, and the Coriolis
// parameter 2 Omega sin(latitude); the grid block says where the latitude came from.
TEST_P(ProjectedLatitude, CoriolisLatitudeIsThatOfTheGridCentre) {
  const Case c = GetParam();
  tqrtest::TempDir dir;
  double e = 0.0, n = 0.0;
  projected(*c.place, e, n);
  ASSERT_GT(n, 1.0e5);  // projected, not degrees
  const std::string grid = c.grid == 2 ? cartesian_grid(dir, e, n)
                                       : mesh_grid(dir, c.grid == 0 ? Cut::kTriangles : Cut::kMixed, e, n);
  const auto r = run(dir, grid, projection_block(*c.place, "NAD83"));
  ASSERT_EQ(r.status, 0) << r.out;
  const double grid_lat = summary_value(r.out, " Grid ", "Average Latitude:");
  const double flow_lat = summary_value(r.out, "Coriolis Approximation:", "Average Latitude:");
  const double f = summary_value(r.out, "Coriolis Approximation:", "Constant Value:");
  EXPECT_NEAR(grid_lat, c.place->lat, 0.0015) << r.out;
  EXPECT_NEAR(flow_lat, c.place->lat, 0.0015) << r.out;
  const double expected_f = 1.4544411e-4 * std::sin(c.place->lat * kDeg);
  EXPECT_NEAR(f, expected_f, 0.001 * expected_f) << r.out;
  EXPECT_NE(r.out.find("Latitude From:                    GRID CENTRE THROUGH THE PROJECTION"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("f = 0"), std::string::npos) << r.out;
  RecordProperty("average_latitude_deg", std::to_string(grid_lat));

  // The card wins over the projection.
  const auto card = run(dir, grid, projection_block(*c.place, "NAD83") + "AVERAGE_LATITUDE 30.0\n");
  ASSERT_EQ(card.status, 0) << card.out;
  EXPECT_NEAR(summary_value(card.out, "Coriolis Approximation:", "Average Latitude:"), 30.0, 1e-9);
  EXPECT_EQ(card.out.find("Latitude From:"), std::string::npos) << card.out;
}

INSTANTIATE_TEST_SUITE_P(Grid, ProjectedLatitude,
                         testing::Values(Case{"UtmTriangles", &kHarbour, 0}, Case{"UtmMixedCells", &kHarbour, 1},
                                         Case{"UtmCartesian", &kHarbour, 2},
                                         Case{"StatePlaneTriangles", &kBay, 0},
                                         Case{"StatePlaneCartesian", &kBay, 2}),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// A local grid without AVERAGE_LATITUDE runs with f = 0 and says so once; with the card it says
// nothing.
TEST(GridLatitude, LocalGridWithoutTheCardSaysOnceThatTheCoriolisParameterIsZero) {
  tqrtest::TempDir dir;
  const std::string grid = mesh_grid(dir, Cut::kTriangles, 2000.0, 1000.0);
  const auto r = run(dir, grid, "");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(tqrtest::count_of(r.out, "Coriolis parameter f = 0"), 1u) << r.out;
  EXPECT_NE(r.out.find("Give AVERAGE_LATITUDE"), std::string::npos) << r.out;
  EXPECT_EQ(summary_value(r.out, "Coriolis Approximation:", "Constant Value:"), 0.0) << r.out;
  const auto given = run(dir, grid, "AVERAGE_LATITUDE 40.0\n");
  ASSERT_EQ(given.status, 0) << given.out;
  EXPECT_EQ(given.out.find("f = 0"), std::string::npos) << given.out;
  EXPECT_GT(summary_value(given.out, "Coriolis Approximation:", "Constant Value:"), 9.0e-5) << given.out;
}

// A datum word that is neither NAD27, NAD83, LOCAL nor a NAD name stops the run at the card,
// naming the line and the file, on a mesh and on a Cartesian grid.
TEST(GridLatitude, UnknownDatumWordStopsNamingTheCardAndLine) {
  tqrtest::TempDir dir;
  double e = 0.0, n = 0.0;
  projected(kHarbour, e, n);
  for (int grid = 0; grid < 2; ++grid) {
    SCOPED_TRACE(grid == 0 ? "mesh" : "Cartesian");
    const std::string cards = grid == 0 ? mesh_grid(dir, Cut::kTriangles, e, n) : cartesian_grid(dir, e, n);
    const auto r = run(dir, cards, projection_block(kHarbour, "WGS84"));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("ERROR: Invalid Input Horizontal Coordinate Datum: WGS84\n"
                         "   HORIZONTAL_DATUM WGS84: line 9 of case.tqcards\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("give NAD83"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("START OF SIMULATION"), std::string::npos) << r.out;
  }
}

}  // namespace

namespace {

// A UTM zone 32 grid (central meridian 9 E) at 60.5 N, its centre `off` degrees of longitude
// east or west of the meridian, as a mesh and as the Cartesian grid: one warning line at start-up,
// with no other input asking for geographic positions, when its cells reach more than 3 degrees
// from the meridian (3.3 to 3.7 degrees at either side), none inside the strip.
struct ReachCase {
  const char* name;
  double off;
  bool mesh;
  bool warns;
};

class UtmReach : public testing::TestWithParam<ReachCase> {};

TEST_P(UtmReach, GridBeyondItsZoneStripWarnsOnce) {
  const ReachCase c = GetParam();
  tqrtest::TempDir dir;
  const Place p{9.0 + c.off, 60.5, "UTM", 32};
  double e = 0.0, n = 0.0;
  projected(p, e, n);
  const std::string grid = c.mesh ? mesh_grid(dir, Cut::kMixed, e, n) : cartesian_grid(dir, e, n);
  const tqrtest::RunResult r = run(dir, grid, projection_block(p, "NAD83"));
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string head = "WARNING: UTM zone 32 grid reaches ";
  EXPECT_EQ(tqrtest::count_of(r.out, head), c.warns ? 1u : 0u) << r.out;
  if (c.warns) {
    const size_t at = r.out.find(head) + head.size();
    const double far = std::stod(r.out.substr(at, 5));
    EXPECT_GT(far, 3.25);
    EXPECT_LT(far, 3.75);
    EXPECT_NE(r.out.find("degrees from the zone's central meridian 9.0; its geographic positions lose accuracy beyond "
                         "3 degrees: give the grid the UTM zone it lies in."),
              std::string::npos)
        << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Grid, UtmReach,
                         testing::Values(ReachCase{"MeshWest", -3.5, true, true},
                                         ReachCase{"CartesianEast", 3.5, false, true},
                                         ReachCase{"CartesianWest", -3.5, false, true},
                                         ReachCase{"MeshInside", 2.5, true, false},
                                         ReachCase{"CartesianInside", -0.3, false, false}),
                         [](const testing::TestParamInfo<ReachCase>& i) { return std::string(i.param.name); });

}  // namespace
