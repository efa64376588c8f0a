// The length of a run and the console's step lines, through the real program on a small basin:
// a duration of N time steps runs N steps whatever its units, and the line of outer iteration 1
// shows that iteration's residuals.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

constexpr int kNx = 10, kNy = 2;

// A closed basin of 100 m cells, 10 m deep, with the first seiche mode (5 cm) as its initial
// level, and the given cards.
tqrtest::RunResult run_basin(const tqrtest::TempDir& dir, const std::string& cards) {
  dir.write("basin_grid.cart", tqrtest::cart_grid_text(kNx, kNy, 100.0f, 10.0f));
  std::ostringstream dat;
  dat << "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND " << kNx * kNy << "\nNC " << kNx * kNy
      << "\nNAME \"Water_Elevation\"\nTS 0 0.0\n";
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i) dat << 0.05 * std::cos(std::numbers::pi * (i + 0.5) / kNx) << "\n";
  dat << "ENDDS\n";
  dir.write("ic_eta.dat", dat.str());
  dir.write("ic.sup", "SUPER\nSCAT2D \"basin.xy\"\nDATA \"ic_eta.dat\"\n");
  dir.write("basin.tqcards", "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n"
                             "INITIAL_CONDITION_FILE \"ic.sup\"\n" + cards + "END_PARAMETERS\n");
  return tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
}

size_t steps_run(const std::string& out) { return tqrtest::count_of(out, " ntime="); }

// The console line of outer iteration 1 of the first step.
std::string first_iteration_line(const std::string& out) {
  const size_t step = out.find(" ntime=       1,");
  if (step == std::string::npos) return "";
  std::istringstream in(out.substr(step));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("        1   ", 0) == 0) return line;
  return "";
}

// Durations of a whole number of steps in any unit, written as the card value rounds them: the
// run makes exactly that many steps; a duration part of a step past them adds one step.
TEST(RunLength, DurationOfNStepsRunsNSteps) {
  struct Case {
    const char* step;
    const char* duration;
    size_t steps;
  };
  const std::vector<Case> cases = {
      {"115 sec", "115 sec", 1},      {"115 sec", "230 sec", 2},     {"115 sec", "0.031944444 hrs", 1},
      {"60 sec", "4.55 hrs", 273},    {"60 sec", "16380 sec", 273},  {"60 sec", "0.1 hrs", 6},
      {"0.3 sec", "3 sec", 10},       {"60 sec", "61 sec", 2},       {"60 sec", "119 sec", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.step) + " for " + c.duration);
    tqrtest::TempDir dir;
    const auto r = run_basin(dir, std::string("HYDRO_TIMESTEP ") + c.step + "\nSIMULATION_DURATION " + c.duration + "\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(steps_run(r.out), c.steps);
  }
}

// The first step's line labelled 1 of a run that goes on iterating equals the line of a run
// stopped after that one iteration (the same iteration from the same state); its residuals are
// not those of iteration 2.
TEST(RunLength, IterationLineOneShowsTheFirstIterationsResiduals) {
  tqrtest::TempDir once, on;
  const std::string cards = "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 60 sec\n";
  const auto r1 = run_basin(once, cards + "HYDRO_MAX_ITERATIONS 1\n");
  const auto r2 = run_basin(on, cards);
  ASSERT_EQ(r1.status, 0) << r1.out;
  ASSERT_EQ(r2.status, 0) << r2.out;
  const std::string a = first_iteration_line(r1.out), b = first_iteration_line(r2.out);
  ASSERT_FALSE(a.empty()) << r1.out;
  EXPECT_EQ(b, a) << r2.out;
  EXPECT_EQ(tqrtest::count_of(r2.out, "\n        1   "), 1u) << r2.out;
  // The run that goes on ends the step at a later iteration with residuals far below.
  const size_t at = r2.out.find(b);
  ASSERT_NE(at, std::string::npos);
  const std::string next = r2.out.substr(r2.out.find('\n', at) + 1, 12);
  EXPECT_GT(std::stoi(next), 1) << r2.out;
  EXPECT_NE(a, "        1     0.0000E+00     0.0000E+00     0.0000E+00") << r1.out;
}

}  // namespace
