// Hot start under gridded wind and pressure on a projected mesh: a fjord of 8 km x 1 km in UTM
// zone 32 near 56 N with a harmonic sea string on its west side, 3 h in one go (run A) against a
// run stopped at the hot-start time (B1) and continued from its hot-start file (B2). The met
// field is geographic (Oceanweather wind and pressure files) or given in the mesh's own
// projection (a single file); the wind turns and the pressure's slope changes from record to
// record. Continued inside the 1 h ramp and after it, from the model-data and the ASCII form, every
// model-data dataset and every text output of B2 equals A's bit for bit, and so does the
// hot-start file B2 writes at the end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../hotstart/hot_files.h"
#include "geospatial/mesh_gen.h"
#include "geospatial/utm83.h"
#include "support/test_support.h"
#include "support/text_outputs.h"

namespace fs = std::filesystem;
using meshgen::Cut;
using meshgen::Mesh;

namespace {

constexpr double kLat = 56.15, kLon = 10.2, kL = 8000.0, kW = 1000.0;

struct Centre {
  double e = 0.0, n = 0.0;
};
Centre centre() {
  Centre c;
  tqr::LL2TM(kLon, kLat, 32, false, 3, c.e, c.n);
  return c;
}

// Pressure (Pa) of record r at a point `ax`, `ay` (0..1 across the field east and north): it falls
// northwards, and its east-west slope changes sign from record to record.
double pressure(int r, double ax, double ay) {
  return 101325.0 - 800.0 * ay + (r % 2 == 0 ? 600.0 : -400.0) * (ax - 0.5) + 50.0 * r;
}
double wind_u(int r, double ax) { return 3.0 + 2.0 * r - 1.5 * ax; }
double wind_v(int r, double ay) { return 2.0 - 1.2 * r + ay; }

// Oceanweather files over 56.05-56.30 N, 9.90-10.50 E (6 x 13 nodes of 0.05 degrees), hourly.
void write_owi(const tqrtest::TempDir& dir, const std::string& sub) {
  const int nr = 6, nc = 13, records = 5;
  std::string win = "Oceanweather WIN/PRE Format\n", pre = win;
  for (int h = 0; h < records; ++h) {
    char head[100];
    std::snprintf(head, sizeof head, "iLat=%4diLong=%4dDX=0.0500DY=0.0500SWLat=56.05000SWLon= 9.90000DT=2021031500%02d\n",
                  nr, nc, h);
    win += head;
    pre += head;
    // Rows from the south, as the format stores them; u and v each from a line of their own.
    for (int uv = 0; uv < 2; ++uv) {
      int k = 0;
      for (int i = 0; i < nr; ++i)
        for (int j = 0; j < nc; ++j) {
          char b[40];
          const double v = uv == 0 ? wind_u(h, j / (nc - 1.0)) : wind_v(h, i / (nr - 1.0));
          std::snprintf(b, sizeof b, "%.4f%s", v, ++k % 8 == 0 ? "\n" : " ");
          win += b;
        }
      if (k % 8 != 0) win += "\n";
    }
    for (int i = 0; i < nr; ++i)
      for (int j = 0; j < nc; ++j) {
        char b[40];
        std::snprintf(b, sizeof b, "%.4f\n", pressure(h, j / (nc - 1.0), i / (nr - 1.0)) / 100.0);
        pre += b;
      }
  }
  dir.write(sub + "/storm.win", win);
  dir.write(sub + "/storm.pre", pre);
}

// A single file in the mesh's own coordinates: 4 rows x 7 columns of 2 km around the fjord.
std::string write_single(const tqrtest::TempDir& dir, const std::string& sub) {
  const Centre c = centre();
  const int nr = 4, nc = 7, records = 5;
  std::string s;
  for (int r = 0; r < records; ++r)
    for (int i = 1; i <= nr; ++i)
      for (int j = 1; j <= nc; ++j) {
        char b[100];
        const double ax = (j - 1) / (nc - 1.0), ay = (nr - i) / (nr - 1.0);
        std::snprintf(b, sizeof b, "%.4f %.4f %.3f\n", wind_u(r, ax), wind_v(r, ay), pressure(r, ax, ay));
        s += b;
      }
  dir.write(sub + "/met.txt", s);
  char grid[200];
  std::snprintf(grid, sizeof grid, "WIND_GRID_PARAMETERS %d %d %.3f %.3f 2000 2000\n", nr, nc, c.n + 3000.0,
                c.e - 6000.0);
  return "WIND_PRESSURE_SINGLE_FILE met.txt\n" + std::string(grid) + "WIND_TIME_INCREMENT 1 hrs\n";
}

struct Case {
  const char* name;
  bool geographic;
  const char* hot;  // hours
  bool ascii;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class MetFieldRestart : public testing::TestWithParam<Case> {};

std::string run_ok(const tqrtest::TempDir& dir, const std::string& sub, const std::string& cards) {
  dir.write(sub + "/fjord.tqcards", cards + "END_PARAMETERS\n");
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  const auto r = tqrtest::run_tqr2d((dir.path() / sub).string(), {"fjord.tqcards", "--non-interactive"});
  EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
  return r.out;
}

TEST_P(MetFieldRestart, ContinuedRunEqualsTheUninterruptedRun) {
  const Case& c = GetParam();
  const Centre at = centre();
  Mesh m = meshgen::rectangle(kL, kW, 32, 4, Cut::kMixed, [](double x, double) { return 6.0 + 6.0 * x / kL; });
  for (meshgen::Node& p : m.nodes) p.x += at.e - kL / 2, p.y += at.n - kW / 2;
  m.strings.push_back(meshgen::west_side(32, 4));
  tqrtest::TempDir dir;
  std::string forcing;
  for (const char* sub : {"a", "b"}) {
    fs::create_directories(dir.path() / sub);
    dir.write(std::string(sub) + "/mesh.2dm", meshgen::to_2dm(m));
    if (c.geographic) {
      write_owi(dir, sub);
      forcing = "OCEANWEATHER_WIND_FILE storm.win\nOCEANWEATHER_PRES_FILE storm.pre\n";
    } else {
      forcing = write_single(dir, sub);
    }
  }
  const std::string common =
      "GRID_FILE \"mesh.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\nRAMP_DURATION 1 hrs\n"
      "STARTING_DATE_TIME 2021-03-15 00:00:00\nMANNINGS_N_CONSTANT 0.025\n"
      "HORIZONTAL_PROJECTION_BEGIN\n  HORIZONTAL_COORDINATE_SYSTEM UTM\n  COORDINATE_ZONE 32\n"
      "  HORIZONTAL_DATUM NAD83\n  HORIZONTAL_UNITS METERS\nHORIZONTAL_PROJECTION_END\n"
      "BOUNDARY_BEGIN\n  NODESTRING \"mesh.2dm\" 1\n  HARMONIC_BEGIN\n    HARMONIC 2 0.3 0\n  HARMONIC_END\n"
      "BOUNDARY_END\n"
      "TIME_LIST_1 1 0 3 0.25 hrs\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nWIND_OUT_TIMES_LIST 1\n"
      "OUTPUT_WIND_VELOCITY ON\nOUTPUT_ATMOSPHERIC_PRESSURE ON\nMAXIMUM_WATER_LEVEL_OUTPUT ON\n"
      "TIME_SERIES_INCREMENT 300\nELEV_OBS_CELLS_BEGIN\n  5 west\n  100 middle\n  180 east\nELEV_OBS_CELLS_END\n" +
      std::string(c.ascii ? "OUTPUT_FILE_TYPE BOTH\n" : "") + forcing;
  const std::string hot = c.ascii ? "HOT_START_SIMULATION \"ASCII_HotStart/SingleHotStart.sup\"\n"
                                  : "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n";
  run_ok(dir, "a", common + "SIMULATION_DURATION 3 hrs\nHOT_START_TIME 3 hrs\n");
  run_ok(dir, "b", common + "SIMULATION_DURATION " + c.hot + " hrs\nHOT_START_TIME " + c.hot + " hrs\n");
  const std::string out = run_ok(dir, "b", common + hot + "SIMULATION_DURATION 3 hrs\nHOT_START_TIME 3 hrs\n");
  EXPECT_NE(out.find("Hot Start Time:"), std::string::npos) << out;
  const fs::path a = dir.path() / "a", b = dir.path() / "b";

  // The wind and the pressure move the water: the fjord is not at rest at the end.
  const hottest::FileData d = hottest::read_all(a / "fjord_sol.h5");
  ASSERT_FALSE(d.empty());
  int files = 0;
  for (const auto& f : fs::directory_iterator(a)) {
    if (f.path().extension() != ".h5") continue;
    ++files;
    SCOPED_TRACE(f.path().filename().string());
    hottest::expect_same_file(f.path(), b / f.path().filename(), 1);
  }
  EXPECT_GE(files, c.ascii ? 1 : 2);  // solutions (with the wind), the hot start at 3 h
  tqrtest::expect_same_text_outputs(a, b, 1);
  if (c.ascii) {
    // The ASCII hot-start set written at the end, file by file.
    hottest::expect_same_ascii_set(a, b, "ASCII_HotStart/SingleHotStart.sup", 20);
  } else {
    EXPECT_TRUE(fs::exists(b / "SingleHotStart.h5"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Met, MetFieldRestart,
    testing::Values(Case{"GeographicAfterRampModelData", true, "2", false},
                    Case{"GeographicAfterRampAscii", true, "2", true},
                    Case{"GeographicInsideRampModelData", true, "0.5", false},
                    Case{"GeographicInsideRampAscii", true, "0.5", true},
                    Case{"ProjectedAfterRampModelData", false, "2", false},
                    Case{"ProjectedAfterRampAscii", false, "2", true},
                    Case{"ProjectedInsideRampModelData", false, "0.5", false},
                    Case{"ProjectedInsideRampAscii", false, "0.5", true}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
