// Scheduled outputs of real runs on a small closed basin: each fires once, at the first step at
// or after its time, whether or not its interval is a multiple of the step; the summary says
// where off-step intervals write; and the summary's solution files are the files written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A closed basin of 4 x 3 cells of 100 m, 5 m deep, at rest: every output is cheap.
tqrtest::RunResult run_basin(const tqrtest::TempDir& dir, const std::string& step, const std::string& hours,
                             const std::string& cards) {
  dir.write("basin_grid.cart", tqrtest::cart_grid_text(4, 3, 100.0f, 5.0f));
  dir.write("basin.tqcards", "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n"
                             "HYDRO_TIMESTEP " + step + " sec\nSIMULATION_DURATION " + hours + " hrs\n" +
                             cards + "END_PARAMETERS\n");
  return tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
}

// Times (hours) of the data lines of a save-point file.
std::vector<double> savept_times(const fs::path& file) {
  std::vector<double> t;
  bool in = false;
  for (const std::string& l : tqrtest::read_lines(file)) {
    if (l.rfind("SCALAR_TS_BEGIN", 0) == 0) in = true;
    else if (l.rfind("SCALAR_TS_END", 0) == 0) in = false;
    else if (in) t.push_back(std::stod(l));
  }
  return t;
}

// Times (hours) of the data lines of an observation file.
std::vector<double> obs_times(const fs::path& file) {
  std::vector<double> t;
  for (const std::string& l : tqrtest::read_lines(file))
    if (!l.empty() && l[0] != '%') t.push_back(std::stod(l));
  return t;
}

// Step times at or after each member of start + k * every up to `end` (seconds), once each.
std::vector<double> expected_steps(double start, double every, double end, double step) {
  std::vector<double> out;
  for (int k = 0; start + k * every <= end + 1e-9; ++k) {
    const double t = std::ceil((start + k * every) / step - 1e-9) * step;
    if (t > end + 1e-9) break;
    if (out.empty() || t > out.back()) out.push_back(t);
  }
  return out;
}

void expect_times(const std::vector<double>& got_hours, const std::vector<double>& want_sec, double tol_hours) {
  ASSERT_EQ(got_hours.size(), want_sec.size());
  for (size_t k = 0; k < want_sec.size(); ++k) EXPECT_NEAR(got_hours[k], want_sec[k] / 3600.0, tol_hours) << k;
}

struct Schedule {
  std::string name, step, hours, cards;
};

// Save points, observation cells and time lists, on and off the steps.
TEST(OutputTiming, IntervalsAndListsWriteAtTheFirstStepAtOrAfterEachTime) {
  {
    SCOPED_TRACE("save points every 0.1667 h (600.12 s) with 60 s steps");
    tqrtest::TempDir dir;
    const auto r = run_basin(dir, "60", "2", "HYDRO_OUTPUT_INTERVAL 0.1667 hrs\nSAVE_POINT \"p\" 0 150 150 HYDRO\n");
    ASSERT_EQ(r.status, 0) << r.out;
    // 0, then 660, 1260, ..., 7260 s: one record per interval, never two in a step.
    const std::vector<double> want = expected_steps(0.0, 600.12, 7200.0, 60.0);
    EXPECT_EQ(want.size(), 12u);
    expect_times(savept_times(dir.path() / "basin_eta.sp"), want, 1e-4);
    EXPECT_NE(r.out.find(tqrtest::summary_value_line(
                  "   Written at:", "the first step at or after each interval (steps of 60.00 sec)")),
              std::string::npos)
        << r.out;
  }
  {
    SCOPED_TRACE("observation cells every 90 s with 60 s steps");
    tqrtest::TempDir dir;
    const auto r = run_basin(dir, "60", "0.25", "TIME_SERIES_INCREMENT 90\nELEV_OBS_CELLS_BEGIN\n 5 \"mid\"\nELEV_OBS_CELLS_END\n");
    ASSERT_EQ(r.status, 0) << r.out;
    expect_times(obs_times(dir.path() / "basin_eta.txt"), expected_steps(0.0, 90.0, 900.0, 60.0), 1e-4);
  }
  const std::vector<Schedule> lists = {
      // 0.25 h with 120 s steps: 0, 960, 1800, 2760, ... s, 17 records to 4 h.
      {"time list 0-4 h by 0.25 h, 120 s steps", "120", "4", "TIME_LIST_1 1 0 4 0.25 hrs\n"},
      // A minute typed in hours: 601 times, the end included.
      {"time list 0-10 h by 0.0166666667 h, 60 s steps", "60", "10", "TIME_LIST_1 1 0 10 0.0166666667 hrs\n"},
  };
  for (const Schedule& c : lists) {
    SCOPED_TRACE(c.name);
    tqrtest::TempDir dir;
    const auto r = run_basin(dir, c.step, c.hours, c.cards + "WSE_OUT_TIMES_LIST 1\nOUTPUT_FILE_TYPE ASCII\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const double step = std::stod(c.step), end = 3600.0 * std::stod(c.hours);
    const double every = c.step == "120" ? 900.0 : 60.0;
    const std::vector<double> want = expected_steps(0.0, every, end, step);
    EXPECT_EQ(want.size(), c.step == "120" ? 17u : 601u);
    // The ASCII water-level file holds one "TS 0 <hours>" line per record.
    std::vector<double> got;
    for (const std::string& l : tqrtest::read_lines(dir.path() / "ASCII_Solutions" / "basin_eta.dat"))
      if (l.rfind("TS ", 0) == 0) got.push_back(std::stod(l.substr(5)));
    expect_times(got, want, 1e-3);
    EXPECT_EQ(r.out.find("Time List 1:") != std::string::npos, c.step == "120") << r.out;
  }
}

// Statistics windows that are no whole number of steps, a window cut short by the run's end,
// and single and recurring hot-start times between steps.
TEST(OutputTiming, WindowEndsAndHotStartTimesBetweenSteps) {
  {
    SCOPED_TRACE("statistics 12.42 to 37.26 h with 60 s steps in a 38 h run");
    tqrtest::TempDir dir;
    const auto r = run_basin(dir, "60", "38", "GLOBAL_STATISTICS 12.42 37.26 0.5 hrs\n");
    ASSERT_EQ(r.status, 0) << r.out;
    // The window of 24.84 h closes at the first step after 37.26 h (37.2667 h), the next one is
    // cut short by the end of the run at 38 h.
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, {"Writing VOQA Flow Statistics at:         37.27 hrs",
                                                   "Writing VOQA Flow Statistics at:         38.00 hrs"}))
        << r.out;
    EXPECT_EQ(tqrtest::count_of(r.out, "Writing VOQA Flow Statistics at:"), 2u);
    EXPECT_TRUE(fs::exists(dir.path() / "basin_stat.h5"));
  }
  {
    SCOPED_TRACE("statistics 0 to 11.99 h: nothing at the window's start");
    tqrtest::TempDir dir;
    const auto r = run_basin(dir, "60", "12", "GLOBAL_STATISTICS 0 11.99 0.5 hrs\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Statistics at:          0.00 hrs"), std::string::npos) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, {"Writing VOQA Flow Statistics at:         12.00 hrs"})) << r.out;
    EXPECT_EQ(tqrtest::count_of(r.out, "Writing VOQA Flow Statistics at:"), 1u);
  }
  {
    SCOPED_TRACE("hot start at 0.025 h (90 s) with 20 s steps, recurring every 0.01 h (36 s)");
    tqrtest::TempDir dir;
    const auto r = run_basin(dir, "20", "0.05", "HOT_START_TIME 0.025 hrs\nAUTO_HOT_START_INTERVAL 0.01 hrs\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(tqrtest::count_of(r.out, "Writing Single Hotstart File at:"), 1u) << r.out;
    EXPECT_NE(r.out.find("Writing Single Hotstart File at:           0.0278 hrs"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(dir.path() / "SingleHotStart.h5"));
    // 36, 72, 108, 144 s fall on the steps at 40, 80, 120 and 160 s; 180 s is the end.
    EXPECT_EQ(tqrtest::count_of(r.out, "File at: "), 6u) << r.out;  // 1 single + 5 recurring
    for (const char* at : {"0.0111", "0.0222", "0.0333", "0.0444", "0.0500"})
      EXPECT_NE(r.out.find(std::string("File at:        ") + at + " hrs"), std::string::npos) << at;
  }
}

// The solution files the summary names under "Global Output" are the model-data files written.
TEST(OutputTiming, SummaryNamesTheSolutionFilesTheRunWrites) {
  struct Case {
    std::string name, cards, step = "600";
  };
  const std::string explicit_sed =
      "SOLUTION_SCHEME EXP\nTIME_LIST_1 1 0 1 0.5\nWSE_OUT_TIMES_LIST 1\nSED_OUT_TIMES_LIST 1\n"
      "MORPH_OUT_TIMES_LIST 1\nCALC_SEDIMENT_TRANSPORT OFF\nCONSTANT_GRAIN_SIZE 0.2 mm\n";
  const std::vector<Case> cases = {
      {"no time list", ""},
      {"water level only", "TIME_LIST_1 1 0 1 0.5\nWSE_OUT_TIMES_LIST 1\n"},
      {"maximum level only", "MAXIMUM_WATER_LEVEL_OUTPUT ON\n"},
      {"salinity and sediment",
       "TIME_LIST_1 1 0 1 0.5\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nSALT_OUT_TIMES_LIST 1\n"
       "SED_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\nCALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\n"
       "CALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_FORMULA VAN_RIJN\nCONSTANT_GRAIN_SIZE 0.2 mm\n"},
      // An explicit legacy formulation moves the bed without the sediment model: its sediment and
      // morphology files are written; without one they are not.
      {"explicit legacy sediment", explicit_sed + "SED_TRAN_FORMULATION WATANABE\nA_COEFFICIENT_WATANABE 0.5\n", "1"},
      {"explicit without sediment", explicit_sed, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tqrtest::TempDir dir;
    const auto r = run_basin(dir, c.step, "1", c.cards);
    ASSERT_EQ(r.status, 0) << r.out;
    std::set<std::string> named, written;
    const size_t from = r.out.find(" Global Output\n");
    ASSERT_NE(from, std::string::npos) << r.out;
    for (const std::string& l : tqrtest::split_lines(r.out.substr(from, r.out.find("\n\n", from) - from)))
      if (l.find(" File:") != std::string::npos && l.find(".h5") != std::string::npos)
        named.insert(l.substr(l.find_last_of(' ') + 1));
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().extension() == ".h5") written.insert(e.path().filename().string());
    EXPECT_EQ(named, written) << r.out;
    const bool legacy = c.name == "explicit legacy sediment";
    if (c.step == "1") {
      EXPECT_EQ(r.out.find("  Sediment File:") != std::string::npos, legacy) << r.out;
      EXPECT_EQ(r.out.find("  Morphology Change File:") != std::string::npos, legacy) << r.out;
    }
  }
}

}  // namespace
