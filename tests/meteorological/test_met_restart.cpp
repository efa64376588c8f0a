// Hot start under meteorological forcing: a run interrupted at 1.25 h (between two records) and
// continued from its hot-start file writes the same outputs, bit for bit, as the run that went
// on, with gridded wind and pressure read from a single file and with wind from stations.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "../hotstart/hot_files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Records of a single file on a 3 x 12 met grid over the basin (x -500 to 10500 m, y 1500 to
// -500 m), hourly: a wind that turns and strengthens from record to record and a pressure whose
// slope changes sign, so that the state at the restart depends on every record before it.
std::string changing_field(int records) {
  std::string s;
  for (int k = 0; k < records; ++k)
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 12; ++j) {
        const float x = -500.0f + 1000.0f * static_cast<float>(j - 1);
        const float u = 4.0f + 2.0f * static_cast<float>(k) - 0.2f * static_cast<float>(j);
        const float v = 1.5f * static_cast<float>(i) - static_cast<float>(k);
        const float p = 101325.0f + (k % 2 == 0 ? 1.0f : -1.0f) * 0.05f * (x - 5000.0f) + 40.0f * static_cast<float>(i);
        s += std::to_string(u) + " " + std::to_string(v) + " " + std::to_string(p) + "\n";
      }
  return s;
}

// Two stations with speed and direction curves that change within each hour.
std::string station_files(const tqrtest::TempDir& dir, const std::string& sub) {
  dir.write(sub + "/speed.xys", "XYS 1 5 \"speed\"\n0 3\n0.7 9\n1.3 5\n1.9 12\n3 6\n");
  dir.write(sub + "/dir.xys", "XYS 2 5 \"dir\"\n0 270\n0.8 200\n1.2 300\n1.7 240\n3 250\n");
  dir.write(sub + "/speed2.xys", "XYS 3 5 \"speed\"\n0 8\n0.9 2\n1.5 10\n2.2 3\n3 4\n");
  return "MET_STATION_BEGIN\n  NAME West\n  WIND_SPEED_CURVE speed.xys\n  WIND_DIRECTION_CURVE dir.xys\n"
         "  COORDINATES 2000 500\nMET_STATION_END\n"
         "MET_STATION_BEGIN\n  NAME East\n  WIND_SPEED_CURVE speed2.xys\n  WIND_DIRECTION_CURVE dir.xys\n"
         "  COORDINATES 8000 500\n  POWER_PARAMETER 2\nMET_STATION_END\n";
}

std::string run_ok(const tqrtest::TempDir& dir, const std::string& sub, const std::string& cards) {
  dir.write(sub + "/basin.tqcards", cards);
  const auto r = tqrtest::run_tqr2d((dir.path() / sub).string(), {"basin.tqcards", "--non-interactive"});
  EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
  return r.out;
}

TEST(MetRestart, ContinuedRunEqualsTheUninterruptedRun) {
  struct Case {
    const char* name;
    bool stations, tide;
  };
  // The tide case adds a harmonic string on the west column, raised by the field's inverse
  // barometer at its cells.
  for (const Case c : {Case{"gridded wind and pressure", false, false}, Case{"stations", true, false},
                       Case{"gridded pressure at a tidal string", false, true}}) {
    SCOPED_TRACE(c.name);
    tqrtest::TempDir dir;
    std::string forcing;
    for (const char* sub : {"a", "b"}) {
      fs::create_directories(dir.path() / sub);
      dir.write(std::string(sub) + "/basin_grid.cart",
                tqrtest::read_file(std::string(TQR_SOURCE_DIR) + "/examples/basic/basic_grid.cart"));
      if (c.stations) {
        forcing = station_files(dir, sub);
      } else {
        dir.write(std::string(sub) + "/wp.dat", changing_field(4));
        forcing = "WIND_PRESSURE_SINGLE_FILE wp.dat\nWIND_GRID_PARAMETERS 3 12 1500 -500 1000 1000\n"
                  "WIND_TIME_INCREMENT 1 hrs\nATM_PRESS_OUTPUT ON\nATM_PRESS_GRAD_OUTPUT ON\n";
      }
      if (c.tide) {
        std::string ids;
        for (int j = 0; j < 10; ++j) ids += " " + std::to_string(1 + 100 * j);
        dir.write(std::string(sub) + "/basin.bid", "1\n10\n" + ids + "\n");
        forcing += "BOUNDARY_BEGIN\n  CELLSTRING basin.bid 1\n  HARMONIC_BEGIN\n    HARMONIC 30 0.2 0\n"
                   "  HARMONIC_END\nBOUNDARY_END\n";
      }
    }
    const std::string common =
        "TQR_VERSION 3.8\nGRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
        "RAMP_DURATION 0.5 hrs\nTIME_LIST_1 1 0 2 0.25 hrs\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
        "WIND_OUT_TIMES_LIST 1\nOUTPUT_WIND_VELOCITY ON\nWIND_STRESS_OUTPUT ON\n" + forcing;
    run_ok(dir, "a", common + "SIMULATION_DURATION 2 hrs\nEND_PARAMETERS\n");
    run_ok(dir, "b", common + "SIMULATION_DURATION 1.25 hrs\nHOT_START_TIME 1.25 hrs\nEND_PARAMETERS\n");
    const std::string out = run_ok(dir, "b", common +
                                                 "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"
                                                 "SIMULATION_DURATION 2 hrs\nEND_PARAMETERS\n");
    EXPECT_NE(out.find("Hot Start Time:"), std::string::npos) << out;
    const fs::path a = dir.path() / "a", b = dir.path() / "b";
    int files = 0;
    for (const auto& f : fs::directory_iterator(a)) {
      if (f.path().extension() != ".h5") continue;
      ++files;
      SCOPED_TRACE(f.path().filename().string());
      hottest::expect_same_file(f.path(), b / f.path().filename(), 1);
    }
    EXPECT_GE(files, 3);  // level, velocity, wind
    // The forcing moves the water: the outputs compared are not a basin at rest.
    const hottest::FileData d = hottest::read_all(a / "basin_wse.h5");
    ASSERT_FALSE(d.empty());
    float hi = 0.0f;
    for (const auto& [path, s] : d)
      for (float v : s.values) hi = std::max(hi, std::fabs(v));
    EXPECT_GT(hi, 1.0e-3f);
  }
}

}  // namespace
