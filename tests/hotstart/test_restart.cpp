// A restarted run continues the run it was started from: the seiche of the closed basin run for
// 2 h in one go (run A) and as 1 h (B1, writing a hot-start file) plus a hot start to 2 h (B2),
// in model-data and in ASCII hot-start form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "hot_fixture.h"
#include "io/voqa_datasets.h"
#include "modeldata/voqa_calls.h"

using namespace tqr;
using hottest::HotCase;
namespace fs = std::filesystem;

namespace {

constexpr float kL = 10000.0f;
float seiche(float x, float) { return 0.05f * std::cos(std::numbers::pi_v<float> * x / kL); }

const std::string kOutput =
    "TQR_VERSION 5.0\nHYDRO_TIMESTEP 60 sec\nTIME_LIST_1 1 0 2 0.25 hrs\n"
    "WSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n";

struct Steps {
  std::vector<float> times;
  std::vector<std::vector<float>> eta, u, v;
};

// Every step of the water-level and velocity files of a run.
Steps read_steps(const fs::path& folder) {
  Steps s;
  const long n = g_geo.ncellsD;
  const std::string wse = (folder / "basin_wse.h5").string(), vel = (folder / "basin_vel.h5").string();
  int nsteps = 0, status = 0;
  double reftime = 0.0;
  float time = 0.0f;
  Array1<float> e(n, 0.0f), x(n, 0.0f), y(n, 0.0f);
  READSCALLASTH5(wse, "Simulation/Water_Elevation", nsteps, e, reftime, time, status, DatasetLayout::grid);
  EXPECT_EQ(status, 0);
  for (int k = 1; k <= nsteps; ++k) {
    float tv = 0.0f;
    READSCALSTEPH5(wse, "Simulation/Water_Elevation", k, time, e, status, DatasetLayout::grid);
    READVECSTEPH5(vel, "Simulation/Current_Velocity", k, tv, x, y, status, DatasetLayout::grid);
    EXPECT_EQ(time, tv) << k;
    s.times.push_back(time);
    s.eta.emplace_back(e.begin(), e.begin() + g_geo.ncells);
    s.u.emplace_back(x.begin(), x.begin() + g_geo.ncells);
    s.v.emplace_back(y.begin(), y.begin() + g_geo.ncells);
  }
  return s;
}

// Runs A, B1 and B2 with the given extra cards (output form) and the hot-start file card of B2;
// returns A's steps, B's steps after B1 and after B2, and B2's console text.
struct Restart {
  Steps a, b1, b2;
  std::string out_b2;
};

Restart restart_runs(HotCase& t, const std::string& form, const std::string& hotfile_card) {
  Restart r;
  t.enter("a");
  HotCase::run(kOutput + form + "SIMULATION_DURATION 2 hrs\n", seiche);
  r.a = read_steps(fs::current_path());
  t.enter("b");
  HotCase::run(kOutput + form + "SIMULATION_DURATION 1 hrs\nHOT_START_TIME 1 hrs\n", seiche);
  r.b1 = read_steps(fs::current_path());
  r.out_b2 = HotCase::run(kOutput + form + "SIMULATION_DURATION 2 hrs\nHOT_START_TIME 1 hrs\n" +
                          hotfile_card);
  r.b2 = read_steps(fs::current_path());
  return r;
}

void expect_continuation(const Restart& r) {
  const std::vector<float> times = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f};
  ASSERT_EQ(r.a.times, times);
  ASSERT_EQ(r.b1.times, std::vector<float>(times.begin(), times.begin() + 5));
  ASSERT_EQ(r.b2.times, times) << r.out_b2;
  // B1's steps are left as they were.
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(r.b2.eta[k], r.b1.eta[k]) << k;
    EXPECT_EQ(r.b2.u[k], r.b1.u[k]) << k;
  }
  // From 1.25 h on the restarted run follows run A within 1 % of A's level range and largest
  // speed (the restart rebuilds the face fluxes from the velocities, so it is not bit-equal).
  float lo = 1e9f, hi = -1e9f, vmax = 0.0f;
  for (size_t k = 0; k < times.size(); ++k)
    for (size_t i = 0; i < r.a.eta[k].size(); ++i) {
      lo = std::min(lo, r.a.eta[k][i]);
      hi = std::max(hi, r.a.eta[k][i]);
      vmax = std::max(vmax, std::hypot(r.a.u[k][i], r.a.v[k][i]));
    }
  ASSERT_GT(hi - lo, 0.05f);  // the seiche is moving
  ASSERT_GT(vmax, 0.01f);
  for (size_t k = 5; k < times.size(); ++k) {
    float de = 0.0f, dv = 0.0f;
    for (size_t i = 0; i < r.a.eta[k].size(); ++i) {
      de = std::max(de, std::fabs(r.b2.eta[k][i] - r.a.eta[k][i]));
      dv = std::max(dv, std::hypot(r.b2.u[k][i] - r.a.u[k][i], r.b2.v[k][i] - r.a.v[k][i]));
    }
    EXPECT_LT(de, 0.01f * (hi - lo)) << "time " << times[k];
    EXPECT_LT(dv, 0.01f * vmax) << "time " << times[k];
  }
}

// An observation cell (every 15 min) and a save point (every 0.25 h) at cell 50.
const std::string kPoints =
    "TIME_SERIES_INCREMENT 900\nELEV_OBS_CELLS_BEGIN\n  50 mid\nELEV_OBS_CELLS_END\n"
    "SAVE_POINT_LABEL \"Basin\"\nHYDRO_OUTPUT_INTERVAL 0.25 hrs\nSAVE_POINT \"P\" 0 4950.0 50.0 HYDRO\n";

size_t count_lines_starting(const std::vector<std::string>& lines, const std::string& start) {
  size_t n = 0;
  for (const auto& l : lines) n += l.rfind(start, 0) == 0 ? 1 : 0;
  return n;
}

TEST_F(HotCase, RestartedRunContinuesTheSeicheFromAModelDataHotStartFile) {
  const Restart r = restart_runs(*this, kPoints, "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n");
  EXPECT_TRUE(tqrtest::contains_in_order(
      r.out_b2, {"\n\n *** Reading Hot Start File ***\n", "\n\n    Hot Start Time:        1.000 hours\n",
                 " *** Hot Start Initialization Complete ***\n"}))
      << r.out_b2;
  EXPECT_EQ(r.out_b2.find("Writing Single Hotstart File"), std::string::npos);  // not at the start
  expect_continuation(r);

  // The observation file continues without a second header; the save-point file continues after
  // B1's end keyword. Both end at 2 h with run A's level within 1 % of A's level range.
  const fs::path a = fs::current_path().parent_path() / "a";
  const auto obs = tqrtest::read_lines("basin_eta.txt"), obs_a = tqrtest::read_lines(a / "basin_eta.txt");
  EXPECT_EQ(count_lines_starting(obs, "% time(hrs)"), 1u);
  EXPECT_EQ(count_lines_starting(obs_a, "% time(hrs)"), 1u);
  EXPECT_EQ(obs.size(), obs_a.size());  // the same lines
  ASSERT_FALSE(obs.empty());
  ASSERT_FALSE(obs_a.empty());
  float tb = 0.0f, eb = 0.0f, ta = 0.0f, ea = 0.0f;
  std::istringstream(obs.back()) >> tb >> eb;
  std::istringstream(obs_a.back()) >> ta >> ea;
  EXPECT_FLOAT_EQ(tb, 2.0f);
  EXPECT_FLOAT_EQ(ta, 2.0f);
  EXPECT_NEAR(eb, ea, 1e-3f);
  const auto sp = tqrtest::read_lines("basin_eta.sp");
  // One end line, the last: the continued run's lines replace the first part's end line.
  EXPECT_EQ(count_lines_starting(sp, "SCALAR_TS_END"), 1u);
  ASSERT_FALSE(sp.empty());
  EXPECT_EQ(sp.back(), "SCALAR_TS_END");
}

TEST_F(HotCase, RestartedRunContinuesTheSeicheFromAnAsciiHotStart) {
  // Hot-start files in ASCII form; the solutions also go to model-data files for comparison.
  const Restart r = restart_runs(*this, kPoints + "OUTPUT_FILE_TYPE BOTH\n",
                                 "HOT_START_SIMULATION \"ASCII_HotStart/SingleHotStart.sup\"\n");
  EXPECT_FALSE(fs::exists("ASCII_HotStart/InitialCondition.sup"));  // read where the card names it
  EXPECT_FALSE(fs::exists("SingleHotStart.h5"));
  EXPECT_TRUE(tqrtest::contains_in_order(
      r.out_b2, {"   Read Initial Water Pressure :        ASCII_HotStart/SingleHotStart_1/SingleHotStart_p.dat\n",
                 "   Read Initial Current Velocities:     ASCII_HotStart/SingleHotStart_1/SingleHotStart_vel.dat\n",
                 "   Hot Start Time:        1.000 hours\n"}))
      << r.out_b2;
  expect_continuation(r);
  // The observation file keeps its one header (the cell with its name, then the column line)
  // and has the lines of run A's file.
  const fs::path a = fs::current_path().parent_path() / "a";
  const auto obs = tqrtest::read_lines("basin_eta.txt"), obs_a = tqrtest::read_lines(a / "basin_eta.txt");
  EXPECT_EQ(count_lines_starting(obs, "% cell"), 1u);
  EXPECT_EQ(count_lines_starting(obs, "% time(hrs)"), 1u);
  ASSERT_FALSE(obs.empty());
  EXPECT_NE(obs.front().find("\"mid\""), std::string::npos) << obs.front();
  EXPECT_EQ(obs.size(), obs_a.size());
}

}  // namespace

namespace {

// The program itself: a 1 h run writes its hot-start file, a second run continues it to 2 h and
// reports the restart in the diagnostic file.
TEST(HotStartProgram, SecondRunContinuesFromTheFirstRunsHotStartFile) {
  tqrtest::TempDir dir;
  dir.write("case.tel", tqrtest::tel_grid_3x3());
  const std::string cards = "TIME_LIST_1 1 0 2 0.5 hrs\nWSE_OUT_TIMES_LIST 1\nHOT_START_TIME 1 hrs\n";
  dir.write("case.tqcards", tqrtest::run_cards("1") + cards);
  auto r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_TRUE(fs::exists(dir.path() / "SingleHotStart.h5"));
  EXPECT_NE(r.out.find("Writing Single Hotstart File at:           1.0000 hrs"), std::string::npos) << r.out;
  dir.write("case.tqcards", tqrtest::run_cards("2") + cards + "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n");
  r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
  EXPECT_TRUE(tqrtest::contains_in_order(
      diag, {"*** Reading Hot Start File ***",
             "Read water level: Datasets/Water_Elevation", "Read water pressure: Datasets/Water_Pressure",
             "Read current velocity: Datasets/Current_Velocity", "   Hot Start Time:        1.000 hours",
             "*** Hot Start Initialization Complete ***"}))
      << diag;
  EXPECT_EQ(diag.find("WARNING"), std::string::npos) << diag;
  // The common solution file holds 0 to 2 h by 0.5 h, each time once.
  VqStatus st = 0;
  VqId file = -1, group = -1;
  VQ_OPEN_FILE((dir.path() / "case_sol.h5").string(), true, file, st);
  ASSERT_GE(st, 0);
  VQ_OPEN_GROUP(file, "Simulation/Water_Elevation", group, st);
  ASSERT_GE(st, 0);
  int nt = 0;
  VQ_GET_DATASET_NUM_TIMES(group, nt, st);
  ASSERT_EQ(nt, 5);
  std::vector<double> times(5);
  VQ_GET_DATASET_TIMES(group, nt, times.data(), st);
  EXPECT_EQ(times, (std::vector<double>{0.0, 0.5, 1.0, 1.5, 2.0}));
  VQ_CLOSE_GROUP(group, st);
  VQ_CLOSE_FILE(file, st);
}

}  // namespace
