// A restarted coupled run is the continuous run: a small plane beach that serves as wave grid and
// flow grid, waves at 20 degrees, steering every quarter hour. Run A goes 1 h in one go; run B1
// stops at 0.375 h (between two wave runs; 0.5 h, a wave time, in one case) writing a hot-start
// file and B2 continues from it to 1 h. B2 makes no wave run at its start, and every output dataset (levels, velocities, wave
// height, period, direction, dissipation, forcing) equals A's bit for bit. With sediment the bed
// stays put, or moves under the waves (also down to a hard bottom a fraction of a millimetre below
// it, where the erosion limit of every step binds).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "hotstart/hot_files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int kNi = 30, kNj = 6;

float depth(int i) { return 2.5f - 0.1f * static_cast<float>(i - 1); }

// The beach's files in folder `sub`: 30 x 6 cells of 5 m from 2.5 m deep to 0.4 m above the still
// water, one spectral bin of 10 s at 20 degrees, a still level on the offshore edge, cross-shore
// strings on the lateral rows.
void write_beach(const tqrtest::TempDir& dir, const std::string& sub) {
  std::vector<float> wx(kNi, 5.0f), wy(kNj, 5.0f), d;
  for (int j = 1; j <= kNj; ++j)
    for (int i = 1; i <= kNi; ++i) d.push_back(depth(i));
  dir.write(sub + "/beach_grid.cart", tqrtest::cart_grid_text(wx, wy, d));
  std::ostringstream dep;
  dep << kNi << " " << kNj << " 5.0\n";
  for (int j = 0; j < kNj; ++j)
    for (int i = 1; i <= kNi; ++i) dep << depth(i) << (i < kNi ? " " : "\n");
  dir.write(sub + "/beach.dep", dep.str());
  std::ostringstream spc;
  spc << "5 35\n0.08 0.09 0.10 0.11 0.12\n";
  for (int k = 1; k <= 12; ++k) {
    spc << k << " 0.0 0.0 0.10 0.0\n";
    // The incident energy grows from record to record: each wave run differs from the last.
    for (int v = 0; v < 175; ++v) spc << (v == 91 ? std::to_string(10.0 + k) : "0.0") << ((v + 1) % 7 == 0 ? "\n" : " ");
  }
  dir.write(sub + "/beach.spc", spc.str());
  dir.write(sub + "/beach.opt", "TQR_WAVE_STD 2\nWV_BREAKING_OUTPUT DISSIPATION_VALUES\nEND_PARAMETERS\n");
  dir.write(sub + "/beach.sim", "TQR       0.0 0.0 0.0\nOPTS  beach.opt\nDEP   beach.dep\nSPEC  beach.spc\n");
  auto bid = [](int first, int step, int n) {
    std::ostringstream o;
    o << "1\n" << n << "\n";
    for (int k = 0; k < n; ++k) o << first + k * step << (k + 1 < n ? " " : "\n");
    return o.str();
  };
  dir.write(sub + "/off.bid", bid(1, kNi, kNj));
  dir.write(sub + "/s.bid", bid(1, 1, kNi));
  dir.write(sub + "/n.bid", bid(1 + (kNj - 1) * kNi, 1, kNi));
  std::ostringstream hb;
  hb << kNi * kNj << " 1\n";
  for (int j = 1; j <= kNj; ++j)
    for (int i = 1; i <= kNi; ++i) hb << depth(i) + 0.0002f << "\n";
  dir.write(sub + "/hb.txt", hb.str());
}

const char* const kCoupling = "WAVE_SIM_FILE \"beach.sim\"\nSTEERING_INTERVAL 0.25 hrs\n";

std::string cards(const std::string& extra, bool coupled = true, const std::string& step = "30 sec") {
  return "GRID_FILE \"beach_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n" + std::string(coupled ? kCoupling : "") +
         "HYDRO_TIMESTEP " + step + "\nRAMP_DURATION 0.25 hrs\nMANNINGS_N_CONSTANT 0.025\n"
         "BOUNDARY_BEGIN\n  CELLSTRING \"off.bid\" 1\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n  WSE_END\nBOUNDARY_END\n"
         "CROSS-SHORE_CELLSTRING \"s.bid\" 1\nCROSS-SHORE_CELLSTRING \"n.bid\" 1\n"
         "TIME_LIST_1 1 0 1 0.125 hrs\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nWAVE_OUT_TIMES_LIST 1\n"
         "WAVE_DISS_OUTPUT ON\nWAVE_RAD_OUTPUT ON\n" +
         extra;
}

tqrtest::RunResult run(const tqrtest::TempDir& dir, const std::string& sub, const std::string& c) {
  dir.write(sub + "/run.tqcards", c + "END_PARAMETERS\n");
  return tqrtest::run_tqr2d((dir.path() / sub).string(), {"run.tqcards", "--non-interactive"});
}

struct Variant {
  const char* name;
  std::string extra;    // cards of all three runs
  std::string hotcard;  // B2's initial-condition card
  std::string restart = "0.375";  // hours
  float scour = 0.0f;  // the deepest erosion the bed must reach by the end, m (0: the bed does not move)
  float floor = 0.0f;  // the erosion no cell may pass, m (0: none)
};
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

class CoupledRestart : public testing::TestWithParam<Variant> {};

TEST_P(CoupledRestart, RestartBetweenWaveRunsEqualsTheContinuousRun) {
  const Variant& v = GetParam();
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  tqrtest::TempDir dir;
  write_beach(dir, "a");
  write_beach(dir, "b");
  const tqrtest::RunResult a = run(dir, "a", cards(v.extra) + "SIMULATION_DURATION 1 hrs\n");
  ASSERT_EQ(a.status, 0) << a.out;
  const tqrtest::RunResult b1 =
      run(dir, "b", cards(v.extra) + "SIMULATION_DURATION " + v.restart + " hrs\nHOT_START_TIME " + v.restart + " hrs\n");
  ASSERT_EQ(b1.status, 0) << b1.out;
  const tqrtest::RunResult b2 = run(dir, "b", cards(v.extra) + v.hotcard + "SIMULATION_DURATION 1 hrs\n");
  ASSERT_EQ(b2.status, 0) << b2.out;

  // Wave runs for 0 h at the start, then for 0.25, 0.5, 0.75 and 1 h at the steps passing 0, 0.25,
  // 0.5 and 0.75 h (the step at 0.5 h itself starts none): the first part makes the runs up to
  // 0.5 h, the restart none at its start and the last two, after skipping the three records used.
  const std::string run_end = "*** TQR-Wave run successful ***";
  EXPECT_EQ(tqrtest::count_of(a.out, run_end), 4u) << a.out;
  EXPECT_EQ(tqrtest::count_of(b1.out, run_end), 2u);
  EXPECT_EQ(tqrtest::count_of(b2.out, run_end), 2u) << b2.out;
  EXPECT_EQ(b2.out.find("*** Finished TQR-Wave Run ***"), std::string::npos);
  // The continuation finds every field it needs: no wave-grid piece warned of as missing.
  EXPECT_EQ(b2.out.find("not found in initial condition"), std::string::npos) << b2.out;
  EXPECT_TRUE(tqrtest::contains_in_order(
      b2.out, {"Skipping", "3 spectra", "Wave fields and steering state taken from the initial condition",
               "*** Starting TQR-Flow Run ***"}))
      << b2.out;

  // The waves move the water through the restart: a current alongshore.
  const hottest::FileData sol = hottest::read_all(dir.path() / "a" / "run_sol.h5");
  bool moving = false;
  for (const auto& [path, s] : sol)
    if (path.find("Current_Velocity") != std::string::npos)
      for (float x : s.values) moving = moving || std::fabs(x) > 0.02f;
  EXPECT_TRUE(moving);
  // The bed moves where the variant says so, and stops at the hard bottom when one lies below it.
  float deepest = 0.0f, highest = 0.0f;
  const auto dz = sol.find("Simulation/Morphology_Change");
  if (dz != sol.end())
    for (float x : dz->second.values) {
      deepest = std::min(deepest, x);
      highest = std::max(highest, x);
    }
  if (v.scour > 0.0f) {
    EXPECT_LT(deepest, -v.scour);
  } else {
    EXPECT_EQ(deepest, 0.0f);
    EXPECT_EQ(highest, 0.0f);
  }
  if (v.floor > 0.0f) {
    EXPECT_GE(deepest, -v.floor);
  }
  hottest::expect_same_file(dir.path() / "a" / "run_sol.h5", dir.path() / "b" / "run_sol.h5", 6);
}

INSTANTIATE_TEST_SUITE_P(
    HotStart, CoupledRestart,
    testing::Values(Variant{"ModelData", "", "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"},
                    Variant{"RollerMassFlux", "ROLLER ON\nWAVE_MASS_FLUX ON\nROLLER_MASS_FLUX ON\nNUM_THREADS 2\n",
                            "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"},
                    Variant{"Ascii", "OUTPUT_FILE_TYPE BOTH\n",
                            "HOT_START_SIMULATION \"ASCII_HotStart/SingleHotStart.sup\"\n"},
                    Variant{"Sediment",
                            "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2 mm\nTRANSPORT_FORMULA LUND-VANT\n"
                            "MORPH_ACCEL_FACTOR 0\nSED_OUT_TIMES_LIST 1\n",
                            "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"},
                    Variant{"SedimentBedChange",
                            "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2 mm\nTRANSPORT_FORMULA LUND-VANT\n"
                            "MORPH_ACCEL_FACTOR 10\nSED_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\nMORPH_OUTPUT ON\n",
                            "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n", "0.375", 0.003f},
                    Variant{"SedimentHardBottom",
                            "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2 mm\nTRANSPORT_FORMULA LUND-VANT\n"
                            "MORPH_ACCEL_FACTOR 10\nSED_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\nMORPH_OUTPUT ON\n"
                            "HARDBOTTOM_DATASET \"hb.txt\"\nOUTPUT_FILE_TYPE BOTH\n",
                            "HOT_START_SIMULATION \"ASCII_HotStart/SingleHotStart.sup\"\n", "0.375", 0.00019f, 0.00021f},
                    Variant{"AtSteeringTime", "ROLLER ON\n", "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n",
                            "0.5"}),
    [](const testing::TestParamInfo<Variant>& i) { return std::string(i.param.name); });

// An initial condition written before the sediment correction factors were kept (the ASCII set
// without them): the continued run derives them from the restored state and follows the
// uninterrupted run's bed closely.
TEST(CoupledRestartOlderFile, WithoutCorrectionFactorsTheBedFollowsClosely) {
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  tqrtest::TempDir dir;
  write_beach(dir, "a");
  write_beach(dir, "b");
  const std::string extra =
      "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2 mm\nTRANSPORT_FORMULA LUND-VANT\nMORPH_ACCEL_FACTOR 10\n"
      "MORPH_OUT_TIMES_LIST 1\nMORPH_OUTPUT ON\nOUTPUT_FILE_TYPE BOTH\n";
  ASSERT_EQ(run(dir, "a", cards(extra) + "SIMULATION_DURATION 1 hrs\n").status, 0);
  ASSERT_EQ(run(dir, "b", cards(extra) + "SIMULATION_DURATION 0.375 hrs\nHOT_START_TIME 0.375 hrs\n").status, 0);
  const fs::path sup = dir.path() / "b" / "ASCII_HotStart" / "SingleHotStart.sup";
  std::istringstream in(tqrtest::read_file(sup));
  std::string kept, line;
  size_t dropped = 0;
  while (std::getline(in, line))
    if (line.find("sed-btk") != std::string::npos) ++dropped;
    else kept += line + "\n";
  ASSERT_EQ(dropped, 1u) << kept;
  dir.write("b/ASCII_HotStart/SingleHotStart.sup", kept);
  const tqrtest::RunResult b2 =
      run(dir, "b", cards(extra) + "HOT_START_SIMULATION \"ASCII_HotStart/SingleHotStart.sup\"\nSIMULATION_DURATION 1 hrs\n");
  ASSERT_EQ(b2.status, 0) << b2.out;
  EXPECT_TRUE(tqrtest::contains_in_order(b2.out, {"Wave fields and steering state taken from the initial condition"}));

  const hottest::FileData sa = hottest::read_all(dir.path() / "a" / "run_sol.h5");
  const hottest::FileData sb = hottest::read_all(dir.path() / "b" / "run_sol.h5");
  const hottest::Stored& da = sa.at("Simulation/Morphology_Change");
  const hottest::Stored& db = sb.at("Simulation/Morphology_Change");
  ASSERT_EQ(da.times, db.times);
  ASSERT_EQ(da.values.size(), db.values.size());
  float deepest = 0.0f, worst = 0.0f;
  for (size_t i = 0; i < da.values.size(); ++i) {
    deepest = std::min(deepest, da.values[i]);
    worst = std::max(worst, std::fabs(da.values[i] - db.values[i]));
  }
  EXPECT_LT(deepest, -0.003f);
  EXPECT_LE(worst, 0.01f * -deepest);
}

// An initial condition without the coupling state (written by a flow-only run), or with a state
// that lacks a piece this run needs (written without the roller): the wave model runs at the
// restart time, past the records of the intervals before it, and the steering clock starts there.
TEST(CoupledRestartAfresh, WaveModelRunsAtTheRestartTime) {
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  struct Case {
    const char* name;
    bool coupled;         // B1 is a coupled run
    const char* warning;  // expected in B2's console, or null
  };
  for (const Case& c : {Case{"flow only", false, nullptr},
                        Case{"no roller", true, "Wave coupling state of the initial condition is incomplete"}}) {
    tqrtest::TempDir dir;
    write_beach(dir, "b");
    const tqrtest::RunResult b1 =
        run(dir, "b", cards("", c.coupled) + "SIMULATION_DURATION 0.375 hrs\nHOT_START_TIME 0.375 hrs\n");
    ASSERT_EQ(b1.status, 0) << b1.out;
    EXPECT_EQ(b1.out.find("TQR-Wave") == std::string::npos, !c.coupled) << c.name;
    const tqrtest::RunResult b2 = run(dir, "b", cards("ROLLER ON\n") +
                                                    "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"
                                                    "SIMULATION_DURATION 1 hrs\n");
    ASSERT_EQ(b2.status, 0) << b2.out;
    std::vector<std::string> expected;
    if (c.warning) expected = {c.warning, "  The wave model runs at the restart time"};
    for (const char* l : {"Skipping", "1 spectra", "*** Finished TQR-Wave Run ***", "*** Starting TQR-Flow Run ***"})
      expected.push_back(l);
    EXPECT_TRUE(tqrtest::contains_in_order(b2.out, expected)) << c.name << "\n" << b2.out;
    EXPECT_EQ(b2.out.find("taken from the initial condition"), std::string::npos) << c.name;
    // Wave runs for 0.625, 0.875 and 1.125 h at the steps passing 0.375, 0.625 and 0.875 h.
    EXPECT_EQ(tqrtest::count_of(b2.out, "*** TQR-Wave run successful ***"), 3u) << c.name;
    EXPECT_EQ(tqrtest::count_of(b2.out, "*** Roller Finished ****"), 4u) << c.name;
  }
}

// The same beach run by the explicit solver (steps of 0.5 s): its hot-start file carries the
// coupling state too, and the continued run makes no wave run at its start and ends with the bits
// of the uninterrupted run. Both parts hand the wave model the flow's level of each cycle (one that
// took the level of its own start instead would part from the other after its first wave run).
struct ExplicitVariant {
  const char* name;
  std::string extra;
  std::string restart;  // hours
  float scour = 0.0f;   // the deepest erosion the bed must reach by the end, m (0: not checked)
};
void PrintTo(const ExplicitVariant& v, std::ostream* os) { *os << v.name; }

class CoupledExplicitRestart : public testing::TestWithParam<ExplicitVariant> {};

TEST_P(CoupledExplicitRestart, RestartEqualsTheContinuousRun) {
  const ExplicitVariant& v = GetParam();
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  tqrtest::TempDir dir;
  write_beach(dir, "a");
  write_beach(dir, "b");
  const std::string c = cards("SOLUTION_SCHEME EXP\n" + v.extra, true, "0.5 sec");
  const tqrtest::RunResult a = run(dir, "a", c + "SIMULATION_DURATION 1 hrs\n");
  ASSERT_EQ(a.status, 0) << a.out;
  const tqrtest::RunResult b1 =
      run(dir, "b", c + "SIMULATION_DURATION " + v.restart + " hrs\nHOT_START_TIME " + v.restart + " hrs\n");
  ASSERT_EQ(b1.status, 0) << b1.out;
  const tqrtest::RunResult b2 =
      run(dir, "b", c + "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\nSIMULATION_DURATION 1 hrs\n");
  ASSERT_EQ(b2.status, 0) << b2.out;

  const std::string run_end = "*** TQR-Wave run successful ***";
  EXPECT_EQ(tqrtest::count_of(a.out, run_end), 4u) << a.out;
  EXPECT_EQ(tqrtest::count_of(b2.out, run_end), 2u) << b2.out;
  EXPECT_EQ(b2.out.find("*** Finished TQR-Wave Run ***"), std::string::npos);
  // The continuation finds every field it needs: no wave-grid piece warned of as missing.
  EXPECT_EQ(b2.out.find("not found in initial condition"), std::string::npos) << b2.out;
  EXPECT_TRUE(tqrtest::contains_in_order(
      b2.out, {"Skipping", "3 spectra", "Wave fields and steering state taken from the initial condition",
               "Read explicit state"}))
      << b2.out;

  // The waves move the water and set it up on the beach.
  const hottest::FileData sol = hottest::read_all(dir.path() / "a" / "run_sol.h5");
  float fastest = 0.0f, highest = 0.0f;
  for (float x : sol.at("Simulation/Current_Velocity").values) fastest = std::max(fastest, std::fabs(x));
  for (float x : sol.at("Simulation/Water_Elevation").values) highest = std::max(highest, x);
  EXPECT_GT(fastest, 0.02f);
  EXPECT_GT(highest, 0.02f);
  ASSERT_TRUE(sol.count("Simulation/Wave_Height"));
  if (v.scour > 0.0f) {
    float deepest = 0.0f;
    for (float x : sol.at("Simulation/Morphology_Change").values) deepest = std::min(deepest, x);
    EXPECT_LT(deepest, -v.scour);
  }
  hottest::expect_same_file(dir.path() / "a" / "run_sol.h5", dir.path() / "b" / "run_sol.h5", 4);
}

INSTANTIATE_TEST_SUITE_P(
    HotStart, CoupledExplicitRestart,
    testing::Values(ExplicitVariant{"BetweenWaveRuns", "", "0.375"},
                    ExplicitVariant{"AtSteeringTime", "", "0.5"},
                    ExplicitVariant{"RollerMassFluxThreads",
                                    "ROLLER ON\nWAVE_MASS_FLUX ON\nROLLER_MASS_FLUX ON\nNUM_THREADS 2\n", "0.375"},
                    ExplicitVariant{"SedimentBedChange",
                                    "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2 mm\n"
                                    "TRANSPORT_FORMULA LUND-VANT\nMORPH_ACCEL_FACTOR 10\nSED_OUT_TIMES_LIST 1\n"
                                    "MORPH_OUT_TIMES_LIST 1\nMORPH_OUTPUT ON\n",
                                    "0.375", 0.01f}),
    [](const testing::TestParamInfo<ExplicitVariant>& i) { return std::string(i.param.name); });

}  // namespace
