// Card values that overflow or divide by zero somewhere in the run (and used to end in the bare
// floating-point trap message) are refused where the card is read: the real program on a small
// closed basin stops with exit 1 and a message naming the card line and its place in the card
// file, on the console and in TQR_DIAG.txt; values at the edge of the legal range still run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

struct RangeCase {
  std::string card;                   // the line added at the end of the card file
  int status;                         // expected exit status
  std::vector<std::string> expected;  // in this order, on the console and in TQR_DIAG.txt
};

// The card line is line 6 of the card file: five run cards come before it.
std::vector<std::string> refused(const std::string& card, const std::string& rule) {
  return {"Invalid Card Specification:", card, "  Invalid Card Value", "  The value must be " + rule,
          "  Line 6 of "};
}

TEST(CardRanges, ValuesThatWouldTrapAreRefusedWhereTheyAreRead) {
  const std::vector<RangeCase> cases = {
      {"HYDRO_TIMESTEP 1e38", 1, refused("HYDRO_TIMESTEP 1e38", "at most 1000000 sec")},
      {"HYDRO_TIMESTEP 0", 1, {"Invalid time step:", "  HYDRO_TIMESTEP on line 6 of "}},
      {"SIMULATION_DURATION 3e38 'hrs'", 1, refused("SIMULATION_DURATION 3e38 'hrs'", "at least 0 and at most 1000000 hrs")},
      {"SIMULATION_DURATION 1e35 hrs", 1, refused("SIMULATION_DURATION 1e35 hrs", "at least 0 and at most 1000000 hrs")},
      {"SIMULATION_DURATION 1e34 days", 1, refused("SIMULATION_DURATION 1e34 days", "at least 0 and at most 1000000 hrs")},
      {"SIMULATION_DURATION 1e30 hrs", 1, refused("SIMULATION_DURATION 1e30 hrs", "at least 0 and at most 1000000 hrs")},
      {"GRAVITY 0", 1, refused("GRAVITY 0", "positive")},
      {"DRYING_DEPTH 1e-45", 1, refused("DRYING_DEPTH 1e-45", "from 0.000001 to 100000 m")},
      {"DRYING_DEPTH 1e38 m", 1, refused("DRYING_DEPTH 1e38 m", "from 0.000001 to 100000 m")},
      {"DRYING_DEPTH 0", 1, refused("DRYING_DEPTH 0", "from 0.000001 to 100000 m")},
      {"GRAVITY -9.81", 1, refused("GRAVITY -9.81", "positive")},
      {"WSE_MAX 1e38", 1, refused("WSE_MAX 1e38", "at most 1000000 m in size")},
      {"WATER_DENSITY 1e38", 1, refused("WATER_DENSITY 1e38", "in (0, 10000] kg/m^3")},
      {"WATER_DENSITY 1e10", 1, refused("WATER_DENSITY 1e10", "in (0, 10000] kg/m^3")},
      {"WATER_DENSITY 0", 1, refused("WATER_DENSITY 0", "in (0, 10000] kg/m^3")},
      {"VELOCITY_RELAXATION 0", 1, refused("VELOCITY_RELAXATION 0", "in (0, 2]")},
      {"PRESSURE_RELAXATION 1e38", 1, refused("PRESSURE_RELAXATION 1e38", "in (0, 2]")},
      {"PRESSURE_RELAXATION -1", 1, refused("PRESSURE_RELAXATION -1", "in (0, 2]")},
      {"PRESSURE_CORRECTION_FACTOR 1e38", 1, refused("PRESSURE_CORRECTION_FACTOR 1e38", "in [0, 1]")},
      {"PRESSURE_ITERATIONS -1", 1, refused("PRESSURE_ITERATIONS -1", "zero or more")},
      {"EDDY_VISCOSITY_HORIZONTAL 1e38", 1, refused("EDDY_VISCOSITY_HORIZONTAL 1e38", "in [0, 100]")},
      {"EDDY_VISCOSITY_HORIZONTAL 1e10", 1, refused("EDDY_VISCOSITY_HORIZONTAL 1e10", "in [0, 100]")},
      {"BOTTOM_FRICTION_COEF_CONSTANT -0.01", 1,
       refused("BOTTOM_FRICTION_COEF_CONSTANT -0.01", "zero or positive")},
      {"LINEAR_BOTTOM_FRICTION_COEF_CONSTANT -0.01", 1,
       refused("LINEAR_BOTTOM_FRICTION_COEF_CONSTANT -0.01", "zero or positive")},
      {"MANNINGS_N_CONSTANT 1e38", 1, refused("MANNINGS_N_CONSTANT 1e38", "in [0, 10]")},
      {"MANNINGS_N_CONSTANT -0.02", 1, refused("MANNINGS_N_CONSTANT -0.02", "in [0, 10]")},
      {"TIME_LIST_1 1 0 1e30 1e-30", 1,
       refused("TIME_LIST_1 1 0 1e30 1e-30", "finite times, each segment with at most 1e15 times")},
      {"GLOBAL_STATISTICS 0 1e38 1e38", 1,
       refused("GLOBAL_STATISTICS 0 1e38 1e38", "times of at most 1000000 hrs in size")},
      {"AUTO_HOT_START_INTERVAL 1e38", 1,
       refused("AUTO_HOT_START_INTERVAL 1e38", "at most 1000000 hrs in size")},
      {"SAVE_POINT \"p\" 5 1e38 -1e38 HYDRO", 1,
       {"Invalid save point:", "SAVE_POINT \"p\" 5 1e38 -1e38 HYDRO",
        "  Coordinates must be at most 1e15 in size", "Line 6 of "}},
      // Values that ran as something else than the summary gave (a ramp of one step, the
      // run-time library's thread count).
      {"RAMP_DURATION -1 'hrs'", 1, refused("RAMP_DURATION -1 'hrs'", "at least 0 and at most 1000000 hrs")},
      {"RAMP_DURATION 2e6 hrs", 1, refused("RAMP_DURATION 2e6 hrs", "at least 0 and at most 1000000 hrs")},
      {"NUM_THREADS 0", 1, refused("NUM_THREADS 0", "at least 1")},
      // Durations and times that give no step, or that the clock never reaches, name their card line.
      {"SIMULATION_DURATION -0.3 hrs", 1, refused("SIMULATION_DURATION -0.3 hrs", "at least 0 and at most 1000000 hrs")},
      {"HOT_START_TIME -1 hrs", 1, refused("HOT_START_TIME -1 hrs", "at least 0 and at most 1000000 hrs")},
      {"HOT_START_TIME 2e6 hrs", 1, refused("HOT_START_TIME 2e6 hrs", "at least 0 and at most 1000000 hrs")},
      {"OPENMP_THREADS -1", 1, refused("OPENMP_THREADS -1", "at least 1")},
      // The edges of the legal ranges run.
      {"RAMP_DURATION 0 hrs", 0, {}},
      {"NUM_THREADS 1", 0, {}},
      {"HOT_START_TIME 0 hrs", 0, {}},
      {"PRESSURE_RELAXATION 2", 0, {}},
      {"VELOCITY_RELAXATION 2", 0, {}},
      {"PRESSURE_CORRECTION_FACTOR 1", 0, {}},
      {"PRESSURE_ITERATIONS 0", 0, {}},
      {"GRAVITY 9.8", 0, {}},
      {"DRYING_DEPTH 0.000001", 0, {}},
      {"MANNINGS_N_CONSTANT 10", 0, {}},
      {"EDDY_VISCOSITY_HORIZONTAL 0", 0, {}},
      {"WATER_DENSITY 10000", 0, {}},
      {"GLOBAL_STATISTICS 0 0.05 0.01", 0, {}},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.card);
    tqrtest::TempDir dir;
    dir.write("basin.tqcards", "GRID_FILE \"basin_grid.cart\"\n" + tqrtest::run_cards("0.05") +
                                   c.card + "\nEND_PARAMETERS\n");
    dir.write("basin_grid.cart", tqrtest::cart_grid_text(3, 3, 100.0f, 2.0f));
    const auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(r.out.find("Floating-point exception"), std::string::npos) << r.out;
    if (c.status == 0) continue;
    std::vector<std::string> expected = c.expected;
    expected.back() += "basin.tqcards";
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, expected)) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(tqrtest::read_file(dir.path() / "TQR_DIAG.txt"), expected))
        << tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
  }
}

// The pressure correction's multigrid asked for through the environment: either case of a known
// name is taken (the summary names the multigrid), any other value is warned of, naming the
// accepted ones, and the choice by grid size stands.
TEST(CardRanges, PressureMultigridFromTheEnvironmentIsCheckedAndNamed) {
  struct EnvCase {
    const char* value;
    const char* solver;  // as the summary names it
    bool warned;
  };
  const std::vector<EnvCase> cases = {
      {"OWN", "OWN MULTIGRID", false}, {"own", "OWN MULTIGRID", false}, {"Hypre", "HYPRE BOOMERAMG", false},
      {"owm", "HYPRE BOOMERAMG", true},  // a 9-cell grid: hypre's by size
  };
  for (const EnvCase& c : cases) {
    SCOPED_TRACE(c.value);
    tqrtest::TempDir dir;
    dir.write("basin.tqcards", "GRID_FILE \"basin_grid.cart\"\n" + tqrtest::run_cards("0.05") + "END_PARAMETERS\n");
    dir.write("basin_grid.cart", tqrtest::cart_grid_text(3, 3, 100.0f, 2.0f));
    ::setenv("TQR2D_PRESSURE_AMG", c.value, 1);
    const auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
    ::unsetenv("TQR2D_PRESSURE_AMG");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(c.solver), std::string::npos) << r.out;
    const std::vector<std::string> warning = {"Unknown value of the environment variable TQR2D_PRESSURE_AMG: " +
                                                  std::string(c.value),
                                              "  Accepted values: own, hypre (either case)"};
    EXPECT_EQ(tqrtest::contains_in_order(r.out, warning), c.warned) << r.out;
  }
}

}  // namespace
