// The inverse barometer of a gridded pressure field along a tidal string, run by the program: a
// fjord in UTM zone 32 (2 km wide, 8 km long, 10 m deep) open to the sea along its west side by a
// harmonic string 8 km long, under a geographic pressure field falling 10 hPa per 0.1 degree
// northwards. The mean level difference between the string's two end cells is the barometer's,
// (p_S - p_N) / (rho g), once: with the inverse barometer at the string's cells (the default) and
// without it (the set-up along the string alone), on a mesh and on a Cartesian grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "geospatial/mesh_gen.h"
#include "geospatial/utm83.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using meshgen::Cut;
using meshgen::Mesh;

namespace {

constexpr double kLat = 60.5, kLon = 8.7;      // the fjord's centre, 0.3 degrees from zone 32's meridian
constexpr double kW = 2000.0, kL = 8000.0;     // east-west width, north-south length
constexpr int kNx = 10, kNy = 40;              // blocks of 200 m
constexpr double kPaPerDeg = 1000.0 / 0.1;     // pressure fall northwards, Pa per degree of latitude
constexpr double kRho = 1025.0, kG = 9.81;

double pressure(double lat) { return 101325.0 + 500.0 - kPaPerDeg * (lat - kLat); }

// Oceanweather wind (calm) and pressure files over 60.40-60.60 N, 8.50-8.90 E, 0.05 degrees apart,
// hourly records from the start date.
void write_met(const tqrtest::TempDir& dir, const std::string& sub) {
  const int nr = 5, nc = 9;
  std::string win = "Oceanweather WIN/PRE Format\n", pre = win;
  for (int h = 0; h <= 19; ++h) {
    char head[100];
    std::snprintf(head, sizeof head,
                  "iLat=%4diLong=%4dDX=0.0500DY=0.0500SWLat=60.40000SWLon= 8.50000DT=202103%02d%02d00\n", nr, nc,
                  15 + h / 24, h % 24);
    win += head;
    pre += head;
    for (int b = 0; b < 2; ++b) {  // u, then v: eight values a line, each block on lines of its own
      for (int k = 0; k < nr * nc; ++k) win += k % 8 == 7 ? "0.0\n" : "0.0 ";
      win += "\n";
    }
    for (int i = 0; i < nr; ++i)
      for (int j = 0; j < nc; ++j) {
        char b[40];
        std::snprintf(b, sizeof b, "%.4f\n", pressure(60.60 - 0.05 * i) / 100.0);  // rows from the north
        pre += b;
      }
  }
  dir.write(sub + "/storm.win", win);
  dir.write(sub + "/storm.pre", pre);
}

// Time mean, over the last tidal period (6-18 h), of the north minus the south end cell's level.
double mean_north_minus_south(const fs::path& file, int& samples) {
  double sum = 0.0;
  samples = 0;
  for (const std::string& l : tqrtest::read_lines(file)) {
    if (l.empty() || l[0] == '%') continue;
    std::istringstream in(l);
    double t = 0.0, s = 0.0, n = 0.0;
    if (!(in >> t >> s >> n) || t <= 6.0) continue;
    sum += n - s;
    ++samples;
  }
  return samples > 0 ? sum / samples : 0.0;
}

struct Case {
  const char* name;
  bool mesh;
  const char* extra;  // further cards
};

class StringBarometer : public testing::TestWithParam<Case> {};

TEST_P(StringBarometer, EndToEndLevelDifferenceIsTheBarometerOnce) {
  const Case c = GetParam();
  tqrtest::TempDir dir;
  double e0 = 0.0, n0 = 0.0;
  ASSERT_TRUE(tqr::LL2TM(kLon, kLat, 32, false, 3, e0, n0));
  const double xw = e0 - kW / 2, ys = n0 - kL / 2;  // the south-west corner
  const double d = kW / kNx;
  // The end cells of the string: the cells at its south and north ends (centres and file ids).
  double cs_x = xw + d / 2, cs_y = ys + d / 2, cn_x = cs_x, cn_y = ys + kL - d / 2;
  int south = 0, north = 0;
  std::string grid_cards, string_cards;
  if (c.mesh) {
    Mesh m = meshgen::rectangle(kW, kL, kNx, kNy, Cut::kMixed, [](double, double) { return 10.0; });
    for (meshgen::Node& p : m.nodes) p.x += xw, p.y += ys;
    m.strings.push_back(meshgen::west_side(kNx, kNy));
    dir.write("a/mesh.2dm", meshgen::to_2dm(m));
    // Column 0 is cut into quadrilaterals: its first and last blocks are the end elements.
    for (size_t e = 0; e < m.elems.size(); ++e) {
      double cx, cy, a;
      m.centroid(e, cx, cy, a);
      if (cx > xw + d) continue;
      if (std::fabs(cy - cs_y) < 1.0) south = static_cast<int>(e) + 1, cs_x = cx, cs_y = cy;
      if (std::fabs(cy - cn_y) < 1.0) north = static_cast<int>(e) + 1, cn_x = cx, cn_y = cy;
    }
    grid_cards = "GRID_FILE \"mesh.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n";
    string_cards = "  NODESTRING \"mesh.2dm\" 1\n";
  } else {
    dir.write("a/fjord_grid.cart", tqrtest::cart_grid_text(kNx, kNy, static_cast<float>(d), 10.0f));
    std::string ids;
    for (int j = 0; j < kNy; ++j) ids += " " + std::to_string(1 + kNx * j);
    dir.write("a/sea.bid", "1\n" + std::to_string(kNy) + "\n" + ids + "\n");
    south = 1, north = 1 + kNx * (kNy - 1);
    char o[120];
    std::snprintf(o, sizeof o, "GRID_ORIGIN_X %.3f\nGRID_ORIGIN_Y %.3f\n", xw, ys);
    grid_cards = "GRID_FILE \"fjord_grid.cart\"\n" + std::string(o);
    string_cards = "  CELLSTRING sea.bid 1\n";
  }
  ASSERT_GT(south, 0);
  ASSERT_GT(north, 0);
  write_met(dir, "a");
  const std::string cards =
      grid_cards +
      "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 18 hrs\nRAMP_DURATION 3 hrs\nWATER_DENSITY 1025\n"
      "TIME_SERIES_INCREMENT 60\nSTARTING_DATE_TIME 2021-03-15 00:00:00\n"
      "HORIZONTAL_PROJECTION_BEGIN\n  HORIZONTAL_COORDINATE_SYSTEM UTM\n  COORDINATE_ZONE 32\n"
      "  HORIZONTAL_DATUM NAD83\n  HORIZONTAL_UNITS METERS\nHORIZONTAL_PROJECTION_END\n"
      "OCEANWEATHER_WIND_FILE storm.win\nOCEANWEATHER_PRES_FILE storm.pre\n"
      "BOUNDARY_BEGIN\n  NAME \"Sea\"\n" +
      string_cards + "  HARMONIC_BEGIN\n    HARMONIC 30 0.3 0\n  HARMONIC_END\nBOUNDARY_END\n" + c.extra +
      "ELEV_OBS_CELLS_BEGIN\n  " + std::to_string(south) + " south\n  " + std::to_string(north) +
      " north\nELEV_OBS_CELLS_END\nEND_PARAMETERS\n";
  dir.write("a/case.tqcards", cards);
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  const tqrtest::RunResult r = tqrtest::run_tqr2d((dir.path() / "a").string(), {"case.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("Unknown cards"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("lie outside the wind grid"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("WARNING"), std::string::npos) << r.out;

  double lon = 0.0, lat_s = 0.0, lat_n = 0.0;
  ASSERT_TRUE(tqr::TM2LL(cs_x, cs_y, 32, false, 3, lon, lat_s));
  ASSERT_TRUE(tqr::TM2LL(cn_x, cn_y, 32, false, 3, lon, lat_n));
  const double expected = (pressure(lat_s) - pressure(lat_n)) / (kRho * kG);
  ASSERT_GT(expected, 0.06);
  ASSERT_LT(expected, 0.08);
  int samples = 0;
  const double got = mean_north_minus_south(dir.path() / "a" / "case_eta.txt", samples);
  EXPECT_GE(samples, 600);
  EXPECT_NEAR(got, expected, 0.02 * expected) << "end-to-end " << got << " barometer " << expected;
  std::printf("%s: end-to-end level difference %.5f m, barometer %.5f m\n", c.name, got, expected);
  RecordProperty("end_to_end_m", std::to_string(got));
}

INSTANTIATE_TEST_SUITE_P(
    Met, StringBarometer,
    testing::Values(Case{"MeshDefault", true, ""}, Case{"CartesianDefault", false, ""},
                    Case{"MeshWithoutTheStringBarometer", true, "BOUNDARY_INVERSE_BAROMETER OFF\n"},
                    Case{"CartesianWithoutTheStringBarometer", false, "BOUNDARY_INVERSE_BAROMETER OFF\n"}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
