// A restarted run is the continuous run: the seiche of a closed basin of 40 x 4 cells of 100 m
// run for 2 h in one go (run A) and as 1 h writing a hot-start file (B1) plus a restart from it
// to 2 h (B2). Every model-data dataset (levels, velocities, maximum level, statistics), the
// observation-cell and the save-point values of B2 equal A's bit for bit.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "boundaries/bnd_h5_util.h"
#include "hotstart/hot_files.h"
#include "modeldata/voqa_calls.h"
#include "support/test_support.h"
#include "support/text_outputs.h"

namespace fs = std::filesystem;
using namespace tqr;

namespace {

using hottest::expect_same_file;
using hottest::FileData;
using hottest::read_all;
using hottest::Stored;
using tqrtest::data_lines;

constexpr int kNx = 40, kNy = 4;

// Initial condition: the first seiche mode, 5 cm, as an ASCII super file with one dataset.
void write_case_inputs(const tqrtest::TempDir& dir, const std::string& sub) {
  dir.write(sub + "/basin_grid.cart", tqrtest::cart_grid_text(kNx, kNy, 100.0f, 10.0f));
  std::ostringstream dat;
  dat << "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND " << kNx * kNy << "\nNC " << kNx * kNy
      << "\nNAME \"Water_Elevation\"\nTS 0 0.0\n";
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i)
      dat << 0.05 * std::cos(std::numbers::pi * (i + 0.5) / kNx) << "\n";
  dat << "ENDDS\n";
  dir.write(sub + "/ic_eta.dat", dat.str());
  dir.write(sub + "/ic.sup", "SUPER\nSCAT2D \"basin.xy\"\nDATA \"ic_eta.dat\"\n");
  // An open end for the cases with a water-level string: the east column, a level curve in hours.
  dir.write(sub + "/east.bid", "1\n4\n 40 80 120 160\n");
  dir.write(sub + "/east.xys", "XYS 1 5 \"east\"\n0 0\n0.5 0.03\n1 -0.02\n1.5 0.01\n2 0\n");
  // For the cases with salinity and heat: salt rising along the basin, sun on the water.
  std::string sal = std::to_string(kNx * kNy) + " 1 salinity\n";
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i) sal += std::to_string(30.0 + 5.0 * i / kNx) + "\n";
  dir.write(sub + "/sal0.txt", sal);
  const char* const params = "PROPERTIES/Model Params/TemperatureParameters";
  bndtest::write_h5((dir.path() / sub / "basin_mp.h5").string(),
                    {{params, "AirTemp", {20.0f}}, {params, "CloudCover", {0.0f}}, {params, "DewPoint", {10.0f}},
                     {params, "SolarRadiation", {500.0f}}, {params, "Times", {0.0f}}});
}

// Salinity and heat transported in the basin (their outputs in the solution file).
const char* const kSaltHeat =
    "CALC_SALINITY ON\nSALINITY_IC_DATASET sal0.txt\nCALC_HEAT ON\nHEAT_IC 10\nTRANS_OUT_TIMES_LIST 1\n";

// A water-level string on the basin's east end, forced by a curve.
const char* const kEastString =
    "BOUNDARY_BEGIN\n  NAME \"East\"\n  CELLSTRING east.bid 1\n  WSE_BEGIN\n    WSE_CURVE east.xys\n"
    "  WSE_END\nBOUNDARY_END\n";

std::string base_cards(int threads, const std::string& extra) {
  return "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nNUM_THREADS " +
         std::to_string(threads) +
         "\nHYDRO_TIMESTEP 60 sec\nTIME_LIST_1 1 0 2 0.25 hrs\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
         "MAXIMUM_WATER_LEVEL_OUTPUT ON\nGLOBAL_STATISTICS 0 0.25 0 hrs\nTIME_SERIES_INCREMENT 300\n"
         "ELEV_OBS_CELLS_BEGIN\n  20 mid\nELEV_OBS_CELLS_END\nSAVE_POINT_LABEL \"Basin\"\n"
         "HYDRO_OUTPUT_INTERVAL 0.1 hrs\nSAVE_POINT \"P\" 0 1950.0 150.0 HYDRO\n" +
         extra;
}

void run_ok(const tqrtest::TempDir& dir, const std::string& sub, const std::string& cards) {
  dir.write(sub + "/basin.tqcards", cards + "END_PARAMETERS\n");
  const auto r = tqrtest::run_tqr2d((dir.path() / sub).string(), {"basin.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
}

struct Variant {
  const char* name;
  int threads;
  std::string extra;     // cards of all three runs
  std::string hotcard;   // B2's initial-condition card
};

void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

class RestartExact : public testing::TestWithParam<Variant> {};

TEST_P(RestartExact, RestartedRunEqualsTheContinuousRun) {
  const Variant& v = GetParam();
  // Threads that sleep at barriers instead of spinning: the runs share the machine with other
  // test processes.
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  tqrtest::TempDir dir;
  write_case_inputs(dir, "a");
  write_case_inputs(dir, "b");
  const std::string cards = base_cards(v.threads, v.extra);
  run_ok(dir, "a", cards + "INITIAL_CONDITION_FILE \"ic.sup\"\nSIMULATION_DURATION 2 hrs\n");
  run_ok(dir, "b", cards + "INITIAL_CONDITION_FILE \"ic.sup\"\nSIMULATION_DURATION 1 hrs\nHOT_START_TIME 1 hrs\n");
  run_ok(dir, "b", cards + v.hotcard + "SIMULATION_DURATION 2 hrs\n");
  const fs::path a = dir.path() / "a", b = dir.path() / "b";

  // The seiche is moving through the restart: the level at the end differs from the start.
  const FileData sol = read_all(a / "basin_sol.h5");
  ASSERT_TRUE(sol.count("Simulation/Water_Elevation"));
  const Stored& eta = sol.at("Simulation/Water_Elevation");
  ASSERT_GE(eta.times.size(), 8u);
  EXPECT_DOUBLE_EQ(eta.times.back(), 2.0);
  EXPECT_NE(eta.values[0], eta.values[eta.values.size() - kNx * kNy]);
  if (v.extra == kSaltHeat) {
    // The sun warms the water and the seiche mixes the salt: both fields move through the restart.
    for (const char* name : {"Simulation/Salinity", "Simulation/Temperature"}) {
      ASSERT_EQ(sol.count(name), 1u) << name;
      const std::vector<float>& f = sol.at(name).values;
      ASSERT_GE(f.size(), 2u * kNx * kNy);
      EXPECT_NE(f[0], f[f.size() - kNx * kNy]) << name;
    }
  }

  // Levels, velocities and the maximum level; the statistics of every window.
  expect_same_file(a / "basin_sol.h5", b / "basin_sol.h5", 3);
  expect_same_file(a / "basin_stat.h5", b / "basin_stat.h5", 20);
  // Observation cells and save points.
  tqrtest::expect_same_text_outputs(a, b, 5);
}

INSTANTIATE_TEST_SUITE_P(
    HotStart, RestartExact,
    testing::Values(
        Variant{"ModelData1Thread", 1, "", "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"},
        Variant{"ModelData8Threads", 8, "", "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"},
        Variant{"AsciiManning8Threads", 8, "MANNINGS_N_CONSTANT 0.025\nOUTPUT_FILE_TYPE BOTH\n",
                "HOT_START_SIMULATION \"ASCII_HotStart/SingleHotStart.sup\"\n"},
        Variant{"ModelDataManning", 1, "MANNINGS_N_CONSTANT 0.025\n",
                "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"},
        Variant{"AsciiManning", 1, "MANNINGS_N_CONSTANT 0.025\nOUTPUT_FILE_TYPE BOTH\n",
                "HOT_START_SIMULATION \"ASCII_HotStart/SingleHotStart.sup\"\n"},
        Variant{"Ascii1Thread", 1, "OUTPUT_FILE_TYPE BOTH\n",
                "HOT_START_SIMULATION \"ASCII_HotStart/SingleHotStart.sup\"\n"},
        Variant{"OpenString1Thread", 1, kEastString, "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"},
        Variant{"OpenString4Threads", 4, kEastString, "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"},
        Variant{"SaltHeat1Thread", 1, kSaltHeat, "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"},
        Variant{"SaltHeat4Threads", 4, kSaltHeat, "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"},
        // Three time levels: the step after the restart reads salinity and temperature two levels back.
        Variant{"SaltHeatThreeLevels", 1, std::string(kSaltHeat) + "TEMPORAL_SCHEME THREE-LEVEL\n",
                "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"},
        // Steps whose outer iterations end at their floors before the sixth.
        Variant{"ThreeLevelsAtFloors1Thread", 1, "TEMPORAL_SCHEME THREE-LEVEL\nVELOCITY_RELAXATION 1\n",
                "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"},
        Variant{"ThreeLevelsAtFloors4Threads", 4, "TEMPORAL_SCHEME THREE-LEVEL\nVELOCITY_RELAXATION 1\n",
                "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"},
        Variant{"SaltHeatThreeLevelsAscii", 1, std::string(kSaltHeat) + "TEMPORAL_SCHEME THREE-LEVEL\nOUTPUT_FILE_TYPE BOTH\n",
                "HOT_START_SIMULATION \"ASCII_HotStart/SingleHotStart.sup\"\n"}),
    [](const testing::TestParamInfo<Variant>& i) { return std::string(i.param.name); });

// A hot start written inside the forcing ramp: 20 x 4 cells of 100 m driven by a harmonic level
// on the west edge and a river of 2 m3/s on the east edge, ramped over 1 h. In the basin (bed from
// -5 m west to -2.15 m east) every cell stays wet; on the beach (bed from -2 m west to +0.85 m
// east, still water at 0 m, 30 s and 60 s steps) the flats at the water's edge wet and dry on
// alternate steps through the restart, and the river enters dry cells. The restart continues the ramp from
// its own start values and the step from the state the last step left (wet flags, kept water,
// gradients, face pressures and depths, friction, preconditioner, with three time levels the level
// before), so every output
// equals the continuous run's, on one thread and on four.
struct RampCase {
  const char* name;
  float bed_west, slope;  // bed (positive down) of column i: bed_west - slope * i
  const char* step;
  const char* restart;  // hours
  int threads;
  const char* extra = "";  // further cards
  // Step halving in force through the restart (the step lines then do not follow the base step).
  bool halved = false;
};

void PrintTo(const RampCase& c, std::ostream* os) { *os << c.name; }

const char* const kHalving =
    "WATER_VOLUME_BALANCE ON\nHYDRO_MAX_ITERATIONS 8\nPRESSURE_TARGET_RESIDUAL 1e-6\nPRESSURE_MIN_RESIDUAL 1e-12\n"
    "VELOCITY_MIN_RESIDUAL 1e-12\n";

class RampRestart : public testing::TestWithParam<RampCase> {};

// Active-cell counts of the step lines of a run's console.
std::vector<int> active_cells(const std::string& out) {
  std::vector<int> n;
  for (const std::string& l : tqrtest::split_lines(out)) {
    const size_t at = l.find("Active Cells=");
    if (at != std::string::npos) n.push_back(std::stoi(l.substr(at + 13)));
  }
  return n;
}

// The "Cumulative" rows of the water balance printed on a run's console.
std::vector<std::string> balance_rows(const std::string& out) {
  std::vector<std::string> rows;
  for (const std::string& l : tqrtest::split_lines(out))
    if (l.find("Cumulative") != std::string::npos) rows.push_back(l);
  return rows;
}

// (time, step) of the step lines of a run's console, s.
std::vector<std::pair<double, double>> step_sizes(const std::string& out) {
  std::vector<std::pair<double, double>> v;
  for (const std::string& l : tqrtest::split_lines(out)) {
    const size_t dt = l.find(",  dt="), at = l.find(", time=");
    if (dt == std::string::npos || at == std::string::npos) continue;
    v.emplace_back(std::stod(l.substr(at + 7)), std::stod(l.substr(dt + 6)));
  }
  return v;
}

TEST_P(RampRestart, RestartInsideTheRampEqualsTheContinuousRun) {
  const RampCase& c = GetParam();
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  tqrtest::TempDir dir;
  std::vector<float> depths;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 20; ++i) depths.push_back(c.bed_west - c.slope * static_cast<float>(i));
  const std::string cards =
      "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nNUM_THREADS " + std::to_string(c.threads) +
      "\nHYDRO_TIMESTEP " + c.step + " sec\nRAMP_DURATION 1 hrs\nTIME_LIST_1 1 0 2 0.05 hrs\nWSE_OUT_TIMES_LIST 1\n"
      "VEL_OUT_TIMES_LIST 1\nMAXIMUM_WATER_LEVEL_OUTPUT ON\nTIME_SERIES_INCREMENT 120\n"
      "ELEV_OBS_CELLS_BEGIN\n  18 edge\n  19 flat\nELEV_OBS_CELLS_END\n"
      "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  HARMONIC_BEGIN\n    HARMONIC 30 0.8 0\n"
      "  HARMONIC_END\nBOUNDARY_END\nBOUNDARY_BEGIN\n  CELLSTRING east.bid 1\n  FLUX_BEGIN\n"
      "    FLUX_VALUE 2 m^3/s/boundary\n  FLUX_END\nBOUNDARY_END\n" + c.extra;
  for (const char* sub : {"a", "b"}) {
    dir.write(std::string(sub) + "/basin_grid.cart",
              tqrtest::cart_grid_text(std::vector<float>(20, 100.0f), std::vector<float>(4, 100.0f), depths));
    dir.write(std::string(sub) + "/west.bid", "1\n4\n1 21 41 61\n");
    dir.write(std::string(sub) + "/east.bid", "1\n4\n20 40 60 80\n");
  }
  const std::string t = c.restart;
  dir.write("a/basin.tqcards", cards + "SIMULATION_DURATION 2 hrs\nEND_PARAMETERS\n");
  const auto a = tqrtest::run_tqr2d((dir.path() / "a").string(), {"basin.tqcards", "--non-interactive"});
  ASSERT_EQ(a.status, 0) << a.out;
  run_ok(dir, "b", cards + "SIMULATION_DURATION " + t + " hrs\nHOT_START_TIME " + t + " hrs\n");
  dir.write("b/basin.tqcards",
            cards + "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\nSIMULATION_DURATION 2 hrs\nEND_PARAMETERS\n");
  const auto b2 = tqrtest::run_tqr2d((dir.path() / "b").string(), {"basin.tqcards", "--non-interactive"});
  ASSERT_EQ(b2.status, 0) << b2.out;
  // The tide moves through the restart and the ramp is part done there.
  const FileData sol = read_all(dir.path() / "a" / "basin_sol.h5");
  ASSERT_TRUE(sol.count("Simulation/Water_Elevation"));
  ASSERT_GE(sol.at("Simulation/Water_Elevation").times.size(), 40u);
  const std::vector<int> wet = active_cells(a.out);
  if (c.halved) {
    // The step is halved when the hot-start file is written, and changes size after the restart.
    const auto steps = step_sizes(a.out);
    const double hot = std::stod(t) * 3600.0;
    size_t k = 0;
    while (k < steps.size() && steps[k].first < hot - 1.0e-3) ++k;
    ASSERT_LT(k + 1, steps.size());
    EXPECT_LT(steps[k].second, std::stod(c.step)) << a.out;
    bool resized = false;
    for (size_t m = k + 1; m < steps.size(); ++m) resized = resized || steps[m].second != steps[k].second;
    EXPECT_TRUE(resized);
  } else {
    // Wet cells over the ten steps each side of the restart: all of them in the basin; on the
    // beach a count that changes at most steps.
    const size_t at = static_cast<size_t>(std::lround(std::stod(t) * 3600.0 / std::stod(c.step)));
    ASSERT_GT(wet.size(), at + 10) << a.out;
    int changes = 0;
    for (size_t k = at - 10; k < at + 10; ++k) changes += wet[k] != wet[k + 1] ? 1 : 0;
    if (c.bed_west > 3.0f) EXPECT_EQ(changes, 0);
    else EXPECT_GE(changes, 10);
  }
  // The water balance rows of the continued run are the uninterrupted run's from the restart on:
  // the cumulative sums carry over.
  const std::vector<std::string> rows_a = balance_rows(a.out), rows_b = balance_rows(b2.out);
  if (std::string(c.extra).find("WATER_VOLUME_BALANCE") != std::string::npos) {
    ASSERT_GE(rows_b.size(), 20u) << b2.out;
    ASSERT_GT(rows_a.size(), rows_b.size());
    // The sums move: the storage row of the last step before the restart is not the last one.
    auto last_storage = [](auto from, auto to) {
      std::string row;
      for (auto it = from; it != to; ++it)
        if (it->find("(boundary efflux)") != std::string::npos) row = *it;
      return row;
    };
    const auto cut = rows_a.end() - static_cast<long>(rows_b.size());
    EXPECT_NE(last_storage(rows_a.begin(), cut), last_storage(cut, rows_a.end()));
    EXPECT_EQ(std::vector<std::string>(rows_a.end() - static_cast<long>(rows_b.size()), rows_a.end()), rows_b);
  }
  expect_same_file(dir.path() / "a" / "basin_sol.h5", dir.path() / "b" / "basin_sol.h5", 3);
  const auto la = data_lines(dir.path() / "a" / "basin_eta.txt"), lb = data_lines(dir.path() / "b" / "basin_eta.txt");
  EXPECT_GE(la.size(), 50u);
  EXPECT_EQ(la, lb);
}

INSTANTIATE_TEST_SUITE_P(HotStart, RampRestart,
                         testing::Values(RampCase{"Basin1Thread", 5.0f, 0.15f, "60", "0.5", 1},
                                         RampCase{"Basin4Threads", 5.0f, 0.15f, "60", "0.5", 4},
                                         RampCase{"FlippingFlats1Thread", 2.0f, 0.15f, "30", "0.75", 1},
                                         RampCase{"FlippingFlats4Threads", 2.0f, 0.15f, "30", "0.75", 4},
                                         // At 60 s steps the face at the water's edge changes its side
                                         // within the last step: its pressure and depth come from the file.
                                         RampCase{"FlippingFlatsLongStep1Thread", 2.0f, 0.15f, "60", "0.75", 1},
                                         RampCase{"FlippingFlatsThreeLevel1Thread", 2.0f, 0.15f, "30", "0.75", 1,
                                                  "TEMPORAL_SCHEME THREE-LEVEL\n"},
                                         RampCase{"FlippingFlatsThreeLevel4Threads", 2.0f, 0.15f, "30", "0.75", 4,
                                                  "TEMPORAL_SCHEME THREE-LEVEL\n"},
                                         // The mixing length's wall distances follow the flats' wet set.
                                         RampCase{"FlippingFlatsMixingLength1Thread", 2.0f, 0.15f, "30", "0.75", 1,
                                                  "TURBULENCE_MODEL MIXING-LENGTH\n"},
                                         RampCase{"FlippingFlatsBalance1Thread", 2.0f, 0.15f, "30", "0.75", 1,
                                                  "WATER_VOLUME_BALANCE ON\n"},
                                         RampCase{"FlippingFlatsBalance4Threads", 2.0f, 0.15f, "30", "0.75", 4,
                                                  "WATER_VOLUME_BALANCE ON\nTEMPORAL_SCHEME THREE-LEVEL\n"},
                                         // Eight iterations short of the target residual halve the step
                                         // (the beach's edge cells join within a step), well converged
                                         // halved steps restore it: the file is written at a halved step,
                                         // before the step is restored. (Seven, since a wet cell keeps its
                                         // flag down to three quarters of the drying depth, halve it to
                                         // 7.5 s and never restore it.)
                                         RampCase{"HalvedStep1Thread", 2.0f, 0.15f, "30", "0.75", 1, kHalving, true},
                                         RampCase{"HalvedStep4Threads", 2.0f, 0.15f, "30", "0.75", 4, kHalving, true}),
                         [](const testing::TestParamInfo<RampCase>& i) { return std::string(i.param.name); });

// A run driven through an open string gives the same bits on one and on four threads.
TEST(OpenStringThreads, OneAndFourThreadsGiveTheSameRun) {
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  tqrtest::TempDir dir;
  FileData runs[2];
  const int threads[2] = {1, 4};
  for (int k = 0; k < 2; ++k) {
    const std::string sub = "t" + std::to_string(threads[k]);
    write_case_inputs(dir, sub);
    run_ok(dir, sub,
           base_cards(threads[k], kEastString) + "INITIAL_CONDITION_FILE \"ic.sup\"\nSIMULATION_DURATION 1 hrs\n");
    runs[k] = read_all(dir.path() / sub / "basin_sol.h5");
  }
  ASSERT_GE(runs[0].size(), 3u);
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (const auto& [path, one] : runs[0]) {
    const auto it = runs[1].find(path);
    ASSERT_NE(it, runs[1].end()) << path;
    EXPECT_EQ(one.times, it->second.times) << path;
    ASSERT_EQ(one.values.size(), it->second.values.size()) << path;
    EXPECT_EQ(std::memcmp(one.values.data(), it->second.values.data(), one.values.size() * sizeof(float)), 0)
        << path;
  }
}

}  // namespace

namespace {

// A small quick case: 0.1 h from the seiche initial condition at time 0, outputs every 0.05 h.
std::string rerun_cards(const std::string& extra) {
  return "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
         "TIME_LIST_1 1 0 1 0.05 hrs\nWSE_OUT_TIMES_LIST 1\nGLOBAL_STATISTICS 0 0.05 0 hrs\n"
         "TIME_SERIES_INCREMENT 180\nELEV_OBS_CELLS_BEGIN\n  20 mid\nELEV_OBS_CELLS_END\n" +
         extra;
}

// The step times of a dataset, rounded to 1e-6 h (they are single-precision times widened).
std::vector<double> times_of(const fs::path& file, const std::string& path) {
  const FileData d = read_all(file);
  const auto it = d.find(path);
  std::vector<double> t = it == d.end() ? std::vector<double>{} : it->second.times;
  for (double& x : t) x = std::round(x * 1.0e6) / 1.0e6;
  return t;
}

// The file that holds the water level: the common solution file when one is written.
fs::path level_file(const fs::path& folder) {
  return fs::exists(folder / "basin_sol.h5") ? folder / "basin_sol.h5" : folder / "basin_wse.h5";
}

// Running a case again in its folder from its initial condition at time 0 starts every output
// afresh, as a cold start does, with the time-0 record: no time is written twice.
TEST(RerunInFolder, StartFromTimeZeroInitialConditionStartsOutputsAfresh) {
  tqrtest::TempDir dir;
  write_case_inputs(dir, "c");
  for (int run = 1; run <= 2; ++run) {
    run_ok(dir, "c", rerun_cards("INITIAL_CONDITION_FILE \"ic.sup\"\nSIMULATION_DURATION 0.1 hrs\n"));
    const fs::path c = dir.path() / "c";
    EXPECT_EQ(times_of(level_file(c), "Simulation/Water_Elevation"), (std::vector<double>{0.0, 0.05, 0.1}))
        << "run " << run;
    EXPECT_EQ(times_of(c / "basin_stat.h5", "Simulation/WSE_Max"), (std::vector<double>{0.05, 0.1}))
        << "run " << run;
    const auto obs = tqrtest::read_lines(c / "basin_eta.txt");
    EXPECT_EQ(tqrtest::count_of(tqrtest::read_file(c / "basin_eta.txt"), "% time"), 1u) << "run " << run;
    EXPECT_EQ(data_lines(c / "basin_eta.txt").size(), 3u) << "run " << run;  // 0, 0.05, 0.1 h
  }
}

// A continuation whose outputs already reach past its start (an earlier run went on, or crashed
// after its hot start) keeps each such file whole under a name of its own, cuts the live file back
// to the hot-start time and continues: the continued file equals the uninterrupted one. A damaged
// solution file stops naming it; a continuation that ends where it starts says it writes nothing.
TEST(RerunInFolder, ContinuationPastItsStartKeepsTheLaterTimesAndADamagedFileStops) {
  tqrtest::TempDir dir;
  write_case_inputs(dir, "d");
  const fs::path d = dir.path() / "d";
  run_ok(dir, "d", rerun_cards("INITIAL_CONDITION_FILE \"ic.sup\"\nSIMULATION_DURATION 0.2 hrs\nHOT_START_TIME 0.1 hrs\n"));
  ASSERT_TRUE(fs::exists(d / "SingleHotStart.h5"));
  const std::string restart = rerun_cards("HOT_START_SIMULATION SingleHotStart.h5 Datasets/\nSIMULATION_DURATION 0.2 hrs\n");
  dir.write("d/basin.tqcards", restart + "END_PARAMETERS\n");
  auto r = tqrtest::run_tqr2d(d.string(), {"basin.tqcards", "--non-interactive"});
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string level = level_file(d).filename().string();
  EXPECT_TRUE(tqrtest::contains_in_order(
      r.out, {"WARNING: Output file held times after the hot-start time: basin_", "   Last time in the file: 0.2000 hrs\n",
              "   Hot-start time:        0.1000 hrs\n", "   The file as it was is kept in: ", ".after-0.1000h",
              "   The file continues from the hot-start time"}))
      << r.out;
  const fs::path kept = d / (level + ".after-0.1000h");
  ASSERT_TRUE(fs::exists(kept));
  EXPECT_EQ(times_of(kept, "Simulation/Water_Elevation"), (std::vector<double>{0.0, 0.05, 0.1, 0.15, 0.2}));
  EXPECT_EQ(times_of(level_file(d), "Simulation/Water_Elevation"), (std::vector<double>{0.0, 0.05, 0.1, 0.15, 0.2}));
  // The run from the hot start gives the uninterrupted run's file, bit for bit.
  hottest::expect_same_file(kept, level_file(d), 1);
  // A second continuation keeps its own copy beside the first.
  r = tqrtest::run_tqr2d(d.string(), {"basin.tqcards", "--non-interactive"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::exists(d / (level + ".after-0.1000h-2")));

  // A damaged solution file is named as such.
  fs::remove(d / "basin_stat.h5");
  dir.write("d/" + level, "not a model-data file\n");
  r = tqrtest::run_tqr2d(d.string(), {"basin.tqcards", "--non-interactive"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("ERROR: Damaged output file found at hot start: " + level), std::string::npos) << r.out;

  // Without outputs past it the continuation runs; one that ends at its start says so.
  fs::remove(d / level);
  dir.write("d/basin.tqcards", rerun_cards("HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"
                                           "SIMULATION_DURATION 0.1 hrs\nEND_PARAMETERS\n"));
  r = tqrtest::run_tqr2d(d.string(), {"basin.tqcards", "--non-interactive"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("The run ends at or before its hot-start time of 0.100 hours"), std::string::npos) << r.out;
  dir.write("d/basin.tqcards", restart + "END_PARAMETERS\n");
  r = tqrtest::run_tqr2d(d.string(), {"basin.tqcards", "--non-interactive"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(times_of(level_file(d), "Simulation/Water_Elevation"), (std::vector<double>{0.15, 0.2}));
}

}  // namespace

namespace {

// Runs the program in `folder` with the file-size limit `limit` (bytes) in a child process.
int run_with_size_limit(const fs::path& folder, rlim_t limit, std::string& out) {
  const fs::path log = folder / "console.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    struct rlimit rl {limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0 || chdir(folder.c_str()) != 0) _exit(97);
    if (!freopen("console.txt", "w", stdout) || !freopen("/dev/null", "r", stdin)) _exit(98);
    dup2(fileno(stdout), fileno(stderr));
    execl(TQR2D_EXE, TQR2D_EXE, "basin.tqcards", "--non-interactive", static_cast<char*>(nullptr));
    _exit(99);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  out = tqrtest::read_file(log);
  tqrtest::expect_no_sanitizer_report(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A solution file that reaches the file-size limit: the run stops with its error naming the
// file and exit status 1, and the file still reads back every step written before.
TEST(WriteFailure, SizeLimitStopsTheRunAndKeepsTheStepsWritten) {
  tqrtest::TempDir dir;
  write_case_inputs(dir, "full");
  write_case_inputs(dir, "cut");
  const std::string cards =
      "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
      "TIME_LIST_1 1 0 1 0.05 hrs\nWSE_OUT_TIMES_LIST 1\nSIMULATION_DURATION 0.5 hrs\n"
      "INITIAL_CONDITION_FILE \"ic.sup\"\nEND_PARAMETERS\n";
  // The whole run, and the size of its file after three steps.
  dir.write("full/basin.tqcards", cards);
  std::string out;
  ASSERT_EQ(run_with_size_limit(dir.path() / "full", RLIM_INFINITY, out), 0) << out;
  const FileData full = read_all(level_file(dir.path() / "full"));
  ASSERT_EQ(full.at("Simulation/Water_Elevation").times.size(), 11u);
  dir.write("full/basin.tqcards", std::string(cards).replace(cards.find("0.5 hrs"), 7, "0.1 hrs"));
  ASSERT_EQ(run_with_size_limit(dir.path() / "full", RLIM_INFINITY, out), 0) << out;
  const auto three = static_cast<rlim_t>(fs::file_size(level_file(dir.path() / "full")));

  dir.write("cut/basin.tqcards", cards);
  const int status = run_with_size_limit(dir.path() / "cut", three + 12 * 1024, out);
  EXPECT_EQ(status, 1) << out;
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"ERROR: Could not create scalar dataset:", "   File: basin_"}))
      << out;
  const FileData cut = read_all(level_file(dir.path() / "cut"));
  ASSERT_TRUE(cut.count("Simulation/Water_Elevation")) << out;
  const Stored& c = cut.at("Simulation/Water_Elevation");
  const Stored& f = full.at("Simulation/Water_Elevation");
  EXPECT_GE(c.times.size(), 3u);
  EXPECT_LT(c.times.size(), 11u);
  ASSERT_LE(c.values.size(), f.values.size());
  EXPECT_EQ(c.times, std::vector<double>(f.times.begin(), f.times.begin() + static_cast<long>(c.times.size())));
  EXPECT_EQ(c.values, std::vector<float>(f.values.begin(), f.values.begin() + static_cast<long>(c.values.size())));
}

// Every model-data file of a folder opens and reads back whole (a damaged file fails the reads).
void expect_files_readable(const fs::path& folder, const std::string& what) {
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().extension() != ".h5") continue;
    SCOPED_TRACE(what + ": " + e.path().filename().string());
    VqStatus st = 0;
    VqId f = -1;
    VQ_OPEN_FILE(e.path().string(), true, f, st);
    ASSERT_GE(st, 0) << "cannot be opened";
    VQ_CLOSE_FILE(f, st);
    (void)read_all(e.path());
  }
}

// The statistics written at the end of the run (a window the run's end cuts short) on a disk
// that fills: at every room from 100 kB to 2 MB in steps of 100 kB the run either ends or stops
// naming the file it could not write, and every model-data file it leaves reads back.
TEST(WriteFailure, StatisticsAtTheEndLeaveEveryFileReadableAtAnyRoom) {
  tqrtest::TempDir dir;
  const std::string cards =
      "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
      "TIME_LIST_1 1 0 1 0.05 hrs\nWSE_OUT_TIMES_LIST 1\nMAXIMUM_WATER_LEVEL_OUTPUT ON\n"
      "GLOBAL_STATISTICS 0 1 0 hrs\nSIMULATION_DURATION 0.1 hrs\n"
      "INITIAL_CONDITION_FILE \"ic.sup\"\nEND_PARAMETERS\n";
  int stopped = 0, ended = 0;
  for (int kb = 100; kb <= 2000; kb += 100) {
    const std::string sub = "room" + std::to_string(kb);
    SCOPED_TRACE(sub);
    write_case_inputs(dir, sub);
    dir.write(sub + "/basin.tqcards", cards);
    std::string out;
    const int status = run_with_size_limit(dir.path() / sub, static_cast<rlim_t>(kb) * 1024, out);
    ASSERT_TRUE(status == 0 || status == 1) << status << "\n" << out;
    if (status == 1) {
      ++stopped;
      EXPECT_TRUE(tqrtest::contains_in_order(out, {"ERROR: ", "   File: basin_"})) << out;
    } else {
      ++ended;
      EXPECT_EQ(times_of(dir.path() / sub / "basin_stat.h5", "Simulation/WSE_Max"), (std::vector<double>{0.1}));
    }
    expect_files_readable(dir.path() / sub, sub);
  }
  // The rooms cover both outcomes.
  EXPECT_GE(stopped, 1);
  EXPECT_GE(ended, 1);
}

}  // namespace

namespace {

// An ASCII initial condition: a file whose name matches no kind stops naming it and its line of
// the super file, a super file from which nothing is read stops naming it, and a value that is
// not a number stops naming the file and its line.
TEST(AsciiInitialCondition, UnknownFilesEmptyReadsAndNonNumbersAreReported) {
  tqrtest::TempDir dir;
  write_case_inputs(dir, "e");
  const fs::path e = dir.path() / "e";
  const std::string cards = rerun_cards("INITIAL_CONDITION_FILE \"ic.sup\"\nSIMULATION_DURATION 0.05 hrs\nEND_PARAMETERS\n");
  dir.write("e/basin.tqcards", cards);
  for (const char* copy : {"ic_velocity.dat", "ic_sal.dat", "ic_Qt.dat"}) fs::copy_file(e / "ic_eta.dat", e / copy);
  dir.write("e/ic.sup", "SUPER\nSCAT2D \"basin.xy\"\nDATA \"ic_eta.dat\"\nDATA \"ic_velocity.dat\"\n");
  auto r = tqrtest::run_tqr2d(e.string(), {"basin.tqcards", "--non-interactive"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(tqrtest::contains_in_order(
      r.out, {"ERROR: Initial condition file of a kind this program does not read: ic_velocity.dat",
              "  Line 4 of super file ic.sup"}))
      << r.out;
  EXPECT_EQ(r.out.find("START OF SIMULATION"), std::string::npos) << r.out;

  // A card naming the super file with a backslash: the messages name it, and the files it lists,
  // with forward slashes.
  fs::create_directories(e / "sub");
  fs::copy_file(e / "ic_velocity.dat", e / "sub" / "ic_speed.dat");
  dir.write("e/sub/ic.sup", "SUPER\nDATA \"ic_speed.dat\"\n");
  dir.write("e/basin.tqcards",
            rerun_cards("INITIAL_CONDITION_FILE \"sub\\ic.sup\"\nSIMULATION_DURATION 0.05 hrs\nEND_PARAMETERS\n"));
  r = tqrtest::run_tqr2d(e.string(), {"basin.tqcards", "--non-interactive"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(tqrtest::contains_in_order(
      r.out, {"ERROR: Initial condition file of a kind this program does not read: sub/ic_speed.dat",
              "  Line 2 of super file sub/ic.sup"}))
      << r.out;
  dir.write("e/basin.tqcards", cards);

  // Salinity in a run without it and a field the model derives (the solution's transport) are
  // known and not read: nothing is left.
  dir.write("e/ic.sup", "SUPER\nSCAT2D \"basin.xy\"\nDATA \"ic_sal.dat\"\nDATA \"ic_Qt.dat\"\n");
  r = tqrtest::run_tqr2d(e.string(), {"basin.tqcards", "--non-interactive"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("ERROR: No initial condition read from super file: ic.sup"), std::string::npos) << r.out;

  std::string dat = tqrtest::read_file(e / "ic_eta.dat");
  const size_t ts = dat.find("TS 0 0.0\n") + 9;
  const size_t third = dat.find('\n', dat.find('\n', ts) + 1) + 1;  // the third value's line
  dat.replace(third, dat.find('\n', third) - third, "NaN");
  dir.write("e/ic_eta.dat", dat);
  dir.write("e/ic.sup", "SUPER\nSCAT2D \"basin.xy\"\nDATA \"ic_eta.dat\"\n");
  r = tqrtest::run_tqr2d(e.string(), {"basin.tqcards", "--non-interactive"});
  EXPECT_EQ(r.status, 1) << r.out;
  // The text reader takes no NaN for a number: it stops at the value's line.
  EXPECT_TRUE(tqrtest::contains_in_order(r.out, {"ERROR: Problem reading scalar dataset:", "Water_Elevation",
                                                 "   File: ic_eta.dat, line 10"}))
      << r.out;
}

}  // namespace

namespace {

// A restart inside a statistics window (0.125 h of a 0.25 h window, 30 s steps) takes up the
// window's first part from the hot-start file: every record of the continued run equals the
// continuous run's. The first part closed its cut-short window at its own end (0.125 h): that
// end-of-run record gives way to the continued run's, so the file holds the continuous run's
// records and no other.
TEST(RestartStatistics, RestartInsideAWindowKeepsItsFirstPart) {
  tqrtest::TempDir dir;
  write_case_inputs(dir, "a");
  write_case_inputs(dir, "b");
  const std::string cards =
      "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 30 sec\n"
      "TIME_LIST_1 1 0 1 0.25 hrs\nWSE_OUT_TIMES_LIST 1\nGLOBAL_STATISTICS 0 0.25 0 hrs\n";
  run_ok(dir, "a", cards + "INITIAL_CONDITION_FILE \"ic.sup\"\nSIMULATION_DURATION 0.5 hrs\n");
  run_ok(dir, "b", cards + "INITIAL_CONDITION_FILE \"ic.sup\"\nSIMULATION_DURATION 0.125 hrs\nHOT_START_TIME 0.125 hrs\n");
  const fs::path a = dir.path() / "a", b = dir.path() / "b";
  EXPECT_EQ(times_of(b / "basin_stat.h5", "Simulation/Hydroperiod"), (std::vector<double>{0.125}));
  run_ok(dir, "b", cards + "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\nSIMULATION_DURATION 0.5 hrs\n");
  EXPECT_EQ(times_of(a / "basin_stat.h5", "Simulation/Hydroperiod"), (std::vector<double>{0.25, 0.5}));
  EXPECT_EQ(times_of(b / "basin_stat.h5", "Simulation/Hydroperiod"), (std::vector<double>{0.25, 0.5}));
  expect_same_file(a / "basin_stat.h5", b / "basin_stat.h5", 20);
  // A window of 30 samples: the hydroperiod of a cell that stays wet is 1.
  const FileData db = read_all(b / "basin_stat.h5");
  const Stored& hyd = db.at("Simulation/Hydroperiod");
  ASSERT_FALSE(hyd.values.empty());
  EXPECT_FLOAT_EQ(hyd.values.back(), 1.0f);
}

// A save-point file as a strict reader takes it: the header up to the *_TS_BEGIN line, then the
// records up to the first *_TS_END line, where the reader stops; also how many end lines the file
// holds and whether one is its last line.
struct SavePointFile {
  std::vector<std::string> records;
  size_t ends = 0;
  bool end_last = false;
};

SavePointFile read_save_points(const fs::path& file) {
  SavePointFile f;
  bool data = false, stopped = false;
  const std::vector<std::string> lines = tqrtest::read_lines(file);
  for (const std::string& l : lines) {
    const bool end = l == "SCALAR_TS_END" || l == "VECTOR_TS_END";
    if (end) ++f.ends;
    if (!data) {
      data = l.rfind("SCALAR_TS_BEGIN", 0) == 0 || l.rfind("VECTOR_TS_BEGIN", 0) == 0;
      continue;
    }
    if (end) stopped = true;
    if (!stopped && !l.empty()) f.records.push_back(l);
  }
  f.end_last = !lines.empty() && (lines.back() == "SCALAR_TS_END" || lines.back() == "VECTOR_TS_END");
  return f;
}

// A finished run continued in its own folder from its last hot start (written at its end), with
// the maximum water level, statistics windows that the first part's end cuts short, save points
// and observation cells: every output equals one uninterrupted run of the whole length, the
// datasets bit for bit, the text files record for record, each save-point file with one end line
// at its end. Nothing is renamed or copied aside.
TEST(FinishedRun, ContinuesInItsOwnFolderAsOneRun) {
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  tqrtest::TempDir dir;
  write_case_inputs(dir, "a");
  write_case_inputs(dir, "b");
  const std::string cards =
      "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
      "TIME_LIST_1 1 0 2 0.25 hrs\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nMAXIMUM_WATER_LEVEL_OUTPUT ON\n"
      "GLOBAL_STATISTICS 0 0.4 0 hrs\nTIME_SERIES_INCREMENT 300\nELEV_OBS_CELLS_BEGIN\n  20 mid\nELEV_OBS_CELLS_END\n"
      "SAVE_POINT_LABEL \"Basin\"\nHYDRO_OUTPUT_INTERVAL 0.1 hrs\nSAVE_POINT \"P\" 0 1950.0 150.0 HYDRO\n"
      "HOT_START_TIME 1 hrs\n";
  run_ok(dir, "a", cards + "INITIAL_CONDITION_FILE \"ic.sup\"\nSIMULATION_DURATION 2 hrs\n");
  run_ok(dir, "b", cards + "INITIAL_CONDITION_FILE \"ic.sup\"\nSIMULATION_DURATION 1 hrs\n");
  const fs::path a = dir.path() / "a", b = dir.path() / "b";
  // The first part ends inside the window from 0.8 h and writes its maximum level at 1 h.
  EXPECT_EQ(times_of(b / "basin_stat.h5", "Simulation/WSE_Max"), (std::vector<double>{0.4, 0.8, 1.0}));
  EXPECT_EQ(times_of(b / "basin_sol.h5", "Simulation/Maximum Water_Elevation"), (std::vector<double>{1.0}));
  size_t nfiles = 0;
  for (const auto& e : fs::directory_iterator(b)) nfiles += e.is_regular_file() ? 1 : 0;
  // The same card file, a longer duration and the last hot start as the initial condition.
  dir.write("b/basin.tqcards",
            cards + "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\nSIMULATION_DURATION 2 hrs\nEND_PARAMETERS\n");
  const auto r = tqrtest::run_tqr2d(b.string(), {"basin.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("after-"), std::string::npos) << r.out;
  size_t nafter = 0;
  for (const auto& e : fs::directory_iterator(b)) nafter += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(nafter, nfiles);

  EXPECT_EQ(times_of(b / "basin_stat.h5", "Simulation/WSE_Max"), (std::vector<double>{0.4, 0.8, 1.2, 1.6, 2.0}));
  EXPECT_EQ(times_of(b / "basin_sol.h5", "Simulation/Maximum Water_Elevation"), (std::vector<double>{2.0}));
  expect_same_file(a / "basin_sol.h5", b / "basin_sol.h5", 3);
  expect_same_file(a / "basin_stat.h5", b / "basin_stat.h5", 20);
  int nsp = 0, ntxt = 0;
  for (const auto& e : fs::directory_iterator(a)) {
    const std::string ext = e.path().extension().string();
    const fs::path other = b / e.path().filename();
    if (ext == ".sp") {
      ++nsp;
      const SavePointFile fa = read_save_points(e.path()), fb = read_save_points(other);
      EXPECT_EQ(fb.ends, 1u) << other;
      EXPECT_TRUE(fb.end_last) << other;
      EXPECT_GE(fa.records.size(), 20u) << e.path();
      EXPECT_EQ(fb.records, fa.records) << other;
    } else if (ext == ".txt" && e.path().filename() != "TQR_DIAG.txt") {
      ++ntxt;
      EXPECT_GE(data_lines(e.path()).size(), 20u) << e.path();
      EXPECT_EQ(data_lines(other), data_lines(e.path())) << other;
    }
  }
  EXPECT_GE(nsp, 4);
  EXPECT_GE(ntxt, 1);
}

// The recurring hot-start files alternate: a continuation writes each time into the file the
// uninterrupted run writes it into, whichever file it started from.
TEST(RecurringHotStart, ContinuationWritesEachTimeIntoTheFileTheRunWould) {
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  tqrtest::TempDir dir;
  write_case_inputs(dir, "a");
  write_case_inputs(dir, "b");
  const std::string cards = base_cards(1, "HOT_START_TIME 0.25 hrs\nAUTO_HOT_START_INTERVAL 0.25 hrs\n");
  dir.write("a/basin.tqcards", cards + "INITIAL_CONDITION_FILE \"ic.sup\"\nSIMULATION_DURATION 1 hrs\nEND_PARAMETERS\n");
  const fs::path a = dir.path() / "a", b = dir.path() / "b";
  const auto whole = tqrtest::run_tqr2d(a.string(), {"basin.tqcards", "--non-interactive"});
  ASSERT_EQ(whole.status, 0) << whole.out;
  run_ok(dir, "b", cards + "INITIAL_CONDITION_FILE \"ic.sup\"\nSIMULATION_DURATION 0.25 hrs\n");
  fs::copy_file(b / "SingleHotStart.h5", b / "start.h5");
  dir.write("b/basin.tqcards",
            cards + "HOT_START_SIMULATION start.h5 Datasets/\nSIMULATION_DURATION 1 hrs\nEND_PARAMETERS\n");
  const auto r = tqrtest::run_tqr2d(b.string(), {"basin.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  // The writes after 0.25 h, as "<file> <time>", in the order printed.
  const auto writes = [](const std::string& out) {
    std::vector<std::string> w;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      const size_t at = line.find("Writing AutoHotStart_");
      if (at == std::string::npos) continue;
      std::istringstream f(line.substr(at + 8));
      std::string file, word1, word2;
      double t = 0.0;
      f >> file >> word1 >> word2 >> t;
      if (t > 0.3) w.push_back(file + " " + std::to_string(t));
    }
    return w;
  };
  const std::vector<std::string> want = writes(whole.out);
  ASSERT_EQ(want.size(), 3u) << whole.out;
  EXPECT_EQ(want.front().substr(0, 14), "AutoHotStart_2");
  EXPECT_EQ(writes(r.out), want) << r.out;
  expect_same_file(a / "AutoHotStart_1.h5", b / "AutoHotStart_1.h5", 0);
  expect_same_file(a / "AutoHotStart_2.h5", b / "AutoHotStart_2.h5", 0);
}

// A solution file of several records as the initial condition: INITIAL_CONDITION_TIME picks the
// record at its time (the run starts there, the file unchanged); a time the file does not hold
// stops naming the file, the times it holds and the card line.
TEST(InitialConditionTime, PicksTheRecordAtItsTimeOrStopsNamingTheTimesHeld) {
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  tqrtest::TempDir dir;
  write_case_inputs(dir, "a");
  write_case_inputs(dir, "b");
  run_ok(dir, "a", rerun_cards("VEL_OUT_TIMES_LIST 1\nINITIAL_CONDITION_FILE \"ic.sup\"\nSIMULATION_DURATION 0.2 hrs\n"));
  fs::copy_file(dir.path() / "a" / "basin_sol.h5", dir.path() / "b" / "first_sol.h5");
  const std::string before = tqrtest::read_file(dir.path() / "b" / "first_sol.h5");
  struct Case {
    const char* time;
    int status;
    std::vector<std::string> expected;
    std::string date = "";  // the summary's date line: the record taken, not the file's last
  };
  const std::vector<Case> cases = {
      {"0.1", 0,
       {"Read water level: Simulation/Water_Elevation", "Found multiple time steps in: first_sol.h5",
        "Using the time step at 0.1000 hrs", "Hot Start Time:        0.100 hours"},
       "Initial Condition date/time:        no start date; time 0.1000 hrs"},
      {"0.05 hrs", 0, {"Using the time step at 0.0500 hrs", "Hot Start Time:        0.050 hours"},
       "Initial Condition date/time:        no start date; time 0.0500 hrs"},
      {"0.22", 1,
       {"ERROR: Initial condition file holds no record at the initial condition time: first_sol.h5",
        "   Dataset: Simulation/Water_Elevation", "   Initial condition time: 0.2200 hrs",
        "   Times in the file (5): 0.0000, 0.0500, 0.1000, 0.1500, 0.2000 hrs",
        "   INITIAL_CONDITION_TIME on line 13 of basin.tqcards"}},
      {"0.12", 1, {"Initial condition time: 0.1200 hrs", "INITIAL_CONDITION_TIME on line 13"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    for (const auto& e : fs::directory_iterator(dir.path() / "b"))
      if (e.path().filename().string().rfind("basin_", 0) == 0 && e.path().extension() != ".cart")
        fs::remove(e.path());
    dir.write("b/basin.tqcards", rerun_cards(std::string("INITIAL_CONDITION_FILE \"first_sol.h5\" Simulation/\n"
                                                         "INITIAL_CONDITION_TIME ") +
                                             c.time + "\nSIMULATION_DURATION 0.25 hrs\nEND_PARAMETERS\n"));
    const auto r = tqrtest::run_tqr2d((dir.path() / "b").string(), {"basin.tqcards", "--non-interactive"});
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, c.expected)) << r.out;
    EXPECT_EQ(r.out.find("Using last time step"), std::string::npos) << r.out;
    if (!c.date.empty()) {
      EXPECT_NE(r.out.find(c.date), std::string::npos) << r.out;
    }
    EXPECT_EQ(tqrtest::read_file(dir.path() / "b" / "first_sol.h5"), before);
    if (c.status == 0) {
      // Outputs follow the start: 0.15 h and later from 0.1 h, 0.1 h and later from 0.05 h.
      const std::vector<double> t = times_of(dir.path() / "b" / "basin_sol.h5", "Simulation/Water_Elevation");
      ASSERT_FALSE(t.empty());
      EXPECT_EQ(t.back(), 0.25);
      EXPECT_NEAR(t.front(), std::stod(c.time) + 0.05, 1e-9);
    }
  }
}

// The date of the initial condition in the summary of an explicit run continued from an implicit
// run's hot-start file: the file's reference date when it has one, else this run's start date,
// else the time alone (a file without a reference date holds day 0, which is no date).
TEST(InitialConditionDate, ExplicitRunFromAnImplicitHotStartNamesTheRightDate) {
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  struct Case {
    const char* first;   // date card of the run that writes the file
    const char* second;  // date card of the explicit run from it
    const char* date;
  };
  const std::vector<Case> cases = {
      {"", "", "Initial Condition date/time:        no start date; time 0.1000 hrs"},
      {"", "STARTING_DATE_TIME 2024-06-01 00:00:00\n", "Initial Condition date/time:        06/01/2024 00:06:00 UTC"},
      {"STARTING_DATE_TIME 2020-03-01 12:00:00\n", "STARTING_DATE_TIME 2024-06-01 00:00:00\n",
       "Initial Condition date/time:        03/01/2020 12:06:00 UTC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + "/" + c.second);
    tqrtest::TempDir dir;
    write_case_inputs(dir, "a");
    run_ok(dir, "a", rerun_cards(std::string(c.first) + "INITIAL_CONDITION_FILE \"ic.sup\"\n"
                                 "SIMULATION_DURATION 0.1 hrs\nHOT_START_TIME 0.1 hrs\n"));
    fs::remove(dir.path() / "a" / "basin_sol.h5");
    dir.write("a/basin.tqcards", rerun_cards(std::string(c.second) + "SOLUTION_SCHEME EXPLICIT\nHYDRO_TIMESTEP 2 sec\n"
                                             "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"
                                             "SIMULATION_DURATION 0.11 hrs\nEND_PARAMETERS\n"));
    const auto r = tqrtest::run_tqr2d((dir.path() / "a").string(), {"basin.tqcards", "--non-interactive"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(c.date), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("4713"), std::string::npos) << r.out;
  }
}

// Starts the program in `folder` and kills it (SIGKILL) once `file` appears there, or lets it end
// when it ends first. Returns the exit status, 128 + the signal when killed.
int run_killed_after(const fs::path& folder, const fs::path& file) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(97);
    if (!freopen("console.txt", "w", stdout) || !freopen("/dev/null", "r", stdin)) _exit(98);
    dup2(fileno(stdout), fileno(stderr));
    execl(TQR2D_EXE, TQR2D_EXE, "basin.tqcards", "--non-interactive", static_cast<char*>(nullptr));
    _exit(99);
  }
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (fs::exists(folder / file)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    usleep(1000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A run killed after its second hot start (1 h) and continued in its folder from its first (0.5 h),
// and the same continuation once more after it finished: every observation-cell series (levels,
// velocities, flow rates), save point and model-data dataset holds each time once, in order, equal
// record for record to the uninterrupted run's.
TEST(KilledRun, ContinuedFromAnEarlierHotStartHoldsEachTimeOnce) {
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  tqrtest::TempDir dir;
  write_case_inputs(dir, "a");
  write_case_inputs(dir, "b");
  const std::string cards =
      "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
      "TIME_LIST_1 1 0 2 0.25 hrs\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nTIME_SERIES_INCREMENT 300\n"
      "ELEV_OBS_CELLS_BEGIN\n  20 mid\nELEV_OBS_CELLS_END\nFLOW_RATE_INCREMENT 600\n"
      "FLOW_OBS_CELLS_BEGIN\n  20 mid\n  21 next\nFLOW_OBS_CELLS_END\nSAVE_POINT_LABEL \"Basin\"\n"
      "HYDRO_OUTPUT_INTERVAL 0.1 hrs\nSAVE_POINT \"P\" 0 1950.0 150.0 HYDRO\nHOT_START_TIME 0.5 hrs\n"
      "AUTO_HOT_START_INTERVAL 1 hrs\nSIMULATION_DURATION 2 hrs\n";
  run_ok(dir, "a", cards + "INITIAL_CONDITION_FILE \"ic.sup\"\n");
  const fs::path a = dir.path() / "a", b = dir.path() / "b";
  const std::string cont = cards + "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\nEND_PARAMETERS\n";
  for (const char* first : {"killed", "finished"}) {
    SCOPED_TRACE(first);
    dir.write("b/basin.tqcards", cards + "INITIAL_CONDITION_FILE \"ic.sup\"\nEND_PARAMETERS\n");
    for (const auto& e : fs::directory_iterator(b))
      if (e.path().extension() == ".h5" || e.path().filename().string().find(".after-") != std::string::npos)
        fs::remove(e.path());
    if (std::string(first) == "killed") {
      const int status = run_killed_after(b, "AutoHotStart_1.h5");
      EXPECT_TRUE(status == 128 + SIGKILL || status == 0) << status;
    } else {
      run_ok(dir, "b", cards + "INITIAL_CONDITION_FILE \"ic.sup\"\n");
    }
    ASSERT_TRUE(fs::exists(b / "SingleHotStart.h5"));
    dir.write("b/basin.tqcards", cont);
    const auto r = tqrtest::run_tqr2d(b.string(), {"basin.tqcards", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Hot Start Time:        0.500 hours"), std::string::npos) << r.out;
    EXPECT_EQ(times_of(b / "basin_sol.h5", "Simulation/Water_Elevation"),
              (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0}));
    expect_same_file(a / "basin_sol.h5", b / "basin_sol.h5", 2);
    int nsp = 0, ntxt = 0;
    for (const auto& e : fs::directory_iterator(a)) {
      const std::string ext = e.path().extension().string();
      const fs::path other = b / e.path().filename();
      if (ext == ".sp") {
        ++nsp;
        const SavePointFile fa = read_save_points(e.path()), fb = read_save_points(other);
        EXPECT_EQ(fb.ends, 1u) << other;
        EXPECT_EQ(fa.records.size(), 21u) << e.path();  // every 0.1 h from 0 to 2 h
        EXPECT_EQ(fb.records, fa.records) << other;
      } else if (ext == ".txt" && e.path().filename().string().rfind("basin_", 0) == 0) {
        ++ntxt;
        const auto la = data_lines(e.path()), lb = data_lines(other);
        // Every 5 min (levels, velocities) or 10 min (flow rates) from 0 to 2 h.
        EXPECT_EQ(la.size(), e.path().filename().string()[6] == 'Q' ? 13u : 25u) << e.path();
        EXPECT_EQ(lb, la) << other;
        EXPECT_EQ(tqrtest::count_of(tqrtest::read_file(other), "% time"), 1u) << other;
      }
    }
    EXPECT_EQ(nsp, 4);
    EXPECT_EQ(ntxt, 5);  // eta, u, v, Qx, Qy
  }
}

}  // namespace

namespace {

// The multigrid preconditioner of the pressure correction is kept across steps; the hot-start
// file carries the matrix it was built from and the state of the rebuild rule. The file written
// at 0.5 h says it was built, at the step's time step, and that the last pressure solve needed
// few Krylov steps: the step after the restart keeps it (no rebuild) in both runs. The restart,
// on another thread count than the first part, equals the continuous run bit for bit. A file
// without those datasets (written before they were kept) still restarts, with a fresh
// preconditioner, within the solver tolerance of the continuous run.
TEST(RestartPreconditioner, KeptAcrossTheRestartStepAndRebuiltFromTheFile) {
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  tqrtest::TempDir dir;
  for (const char* sub : {"a", "b", "c"}) write_case_inputs(dir, sub);
  // c writes the ASCII hot-start set (both output forms).
  auto cards = [](int threads, const std::string& extra = "") {
    return "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nNUM_THREADS " +
           std::to_string(threads) +
           "\nHYDRO_TIMESTEP 60 sec\nTIME_LIST_1 1 0 1 0.125 hrs\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n" + extra;
  };
  const std::string both = "OUTPUT_FILE_TYPE BOTH\n";
  run_ok(dir, "a", cards(1) + "INITIAL_CONDITION_FILE \"ic.sup\"\nSIMULATION_DURATION 1 hrs\n");
  for (const char* sub : {"b", "c"}) {
    run_ok(dir, sub, cards(8, sub[0] == 'c' ? both : "") +
                         "INITIAL_CONDITION_FILE \"ic.sup\"\nSIMULATION_DURATION 0.5 hrs\nHOT_START_TIME 0.5 hrs\n");
  }
  const fs::path a = dir.path() / "a", b = dir.path() / "b", c = dir.path() / "c";

  // The rule's state in the file: kept, built for 60 s steps, last solve below the threshold.
  const FileData hot = read_all(b / "SingleHotStart.h5");
  auto first = [&](const std::string& name) {
    const auto it = hot.find("Datasets/Preconditioner1_" + name);
    return it == hot.end() || it->second.values.empty() ? -1.0f : it->second.values.front();
  };
  EXPECT_EQ(first("Built"), 1.0f);
  EXPECT_EQ(first("Dtime"), 60.0f);
  EXPECT_GE(first("Krylov_Steps"), 1.0f);
  EXPECT_LE(first("Krylov_Steps"), 12.0f);
  EXPECT_EQ(first("Solver"), 4.0f);  // GMRES, the default
  // The stored diagonal is the pressure-correction matrix's: positive in every cell.
  ASSERT_TRUE(hot.count("Datasets/Preconditioner1_Diagonal"));
  const std::vector<float>& diag = hot.at("Datasets/Preconditioner1_Diagonal").values;
  ASSERT_GE(diag.size(), static_cast<size_t>(kNx * kNy));
  for (int i = 0; i < kNx * kNy; ++i) ASSERT_GT(diag[i], 0.0f) << "cell " << i + 1;
  for (int k = 1; k <= 4; ++k) EXPECT_TRUE(hot.count("Datasets/Preconditioner1_Coefficient" + std::to_string(k)));

  // Restarted on one thread from the model-data file: the continuous run exactly.
  run_ok(dir, "b", cards(1) + "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\nSIMULATION_DURATION 1 hrs\n");
  expect_same_file(a / "basin_sol.h5", b / "basin_sol.h5", 2);

  // Restarted from the ASCII set with the preconditioner's files left out of its super file.
  const fs::path sup = c / "ASCII_HotStart" / "SingleHotStart.sup";
  std::string kept;
  int dropped = 0;
  for (const std::string& line : tqrtest::read_lines(sup)) {
    if (line.find("precond1-") != std::string::npos) {
      ++dropped;
      continue;
    }
    kept += line + "\n";
  }
  EXPECT_GE(dropped, 10);  // built, steps, dtime, solver, wet, diagonal, four faces
  dir.write("c/ASCII_HotStart/SingleHotStart.sup", kept);
  run_ok(dir, "c", cards(1, both) + "HOT_START_SIMULATION \"ASCII_HotStart/SingleHotStart.sup\"\nSIMULATION_DURATION 1 hrs\n");
  const FileData la = read_all(a / "basin_sol.h5"), lc = read_all(c / "basin_sol.h5");
  ASSERT_TRUE(la.count("Simulation/Water_Elevation") && lc.count("Simulation/Water_Elevation"));
  const Stored &ea = la.at("Simulation/Water_Elevation"), &ec = lc.at("Simulation/Water_Elevation");
  ASSERT_EQ(ea.values.size(), ec.values.size());
  float worst = 0.0f;
  for (size_t i = 0; i < ea.values.size(); ++i) worst = std::max(worst, std::fabs(ea.values[i] - ec.values[i]));
  EXPECT_LT(worst, 1.0e-5f);
}

}  // namespace

namespace {

// A hot-start set written before the balance sums and the step-size control were kept (their
// files left out of the super file) still restarts: with the full step, and with a balance that
// starts at the restart, which a warning names.
TEST(RestartBalance, FileWithoutTheSumsWarnsAndBalancesFromTheRestart) {
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  tqrtest::TempDir dir;
  write_case_inputs(dir, "c");
  const fs::path c = dir.path() / "c";
  const std::string cards =
      "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
      "TIME_LIST_1 1 0 1 0.25 hrs\nWSE_OUT_TIMES_LIST 1\nOUTPUT_FILE_TYPE BOTH\nWATER_VOLUME_BALANCE ON\n";
  run_ok(dir, "c", cards + "INITIAL_CONDITION_FILE \"ic.sup\"\nSIMULATION_DURATION 0.5 hrs\nHOT_START_TIME 0.5 hrs\n");
  const fs::path sup = c / "ASCII_HotStart" / "SingleHotStart.sup";
  std::string kept;
  int dropped = 0;
  for (const std::string& line : tqrtest::read_lines(sup)) {
    if (line.find("water-balance-sums") != std::string::npos || line.find("time-step-state") != std::string::npos) {
      ++dropped;
      continue;
    }
    kept += line + "\n";
  }
  EXPECT_EQ(dropped, 6);  // three parts each
  dir.write("c/ASCII_HotStart/SingleHotStart.sup", kept);
  dir.write("c/basin.tqcards", cards + "HOT_START_SIMULATION \"ASCII_HotStart/SingleHotStart.sup\"\n"
                                       "SIMULATION_DURATION 0.6 hrs\nEND_PARAMETERS\n");
  const auto r = tqrtest::run_tqr2d(c.string(), {"basin.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(tqrtest::contains_in_order(
      r.out, {"WARNING: Water balance sums not found in initial condition: ASCII_HotStart", "SingleHotStart.sup\n",
              "The cumulative water balance starts at the initial condition time"}))
      << r.out;
  EXPECT_NE(r.out.find("dt=  60.000"), std::string::npos) << r.out;
  // The first step's cumulative storage is its current storage.
  const auto lines = tqrtest::split_lines(r.out);
  size_t k = 0;
  while (k < lines.size() && lines[k].rfind("  Current  ", 0) != 0) ++k;
  ASSERT_LT(k + 1, lines.size()) << r.out;
  auto storage = [](const std::string& l) {
    std::istringstream in(l);
    std::string word;
    double v = 0.0;
    in >> word >> v;
    return v;
  };
  EXPECT_NE(storage(lines[k]), 0.0) << lines[k];
  EXPECT_EQ(storage(lines[k]), storage(lines[k + 1])) << lines[k + 1];
}

}  // namespace
