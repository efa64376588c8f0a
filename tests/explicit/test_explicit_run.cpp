// Explicit runs of the real program: the start-up lines, the stepped clock with its progress lines
// and output times, the starting water level, and card files that differ only in card order.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "explicit/explicit_fixture.h"

namespace fs = std::filesystem;
using tqrtest::contains_in_order;
using tqrtest::count_of;

namespace {

using tqrtest::h5_floats;

// The water-level output of a run: its own file, or the one solution file.
fs::path level_file(const fs::path& folder) { return tqrtest::wse_output(folder, "chan"); }

// Three columns by two rows of 100 m cells: the first row 2 m deep, the second with a bed 1 m above
// the datum in its middle cell.
const std::vector<float> kDepths = {2.0f, 2.0f, 2.0f, 2.0f, -1.0f, 2.0f};

std::string chan_cards(const std::string& scheme, const std::string& step = "1") {
  return "GRID_FILE \"chan_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n"
         "HYDRO_TIMESTEP " + step + " sec\nSIMULATION_DURATION 1 hrs\nSOLUTION_SCHEME " + scheme + "\n"
         "TIME_LIST_1 1 0 1 0.25 hrs\nWSE_OUT_TIMES_LIST 1\n";
}

tqrtest::RunResult run_chan(const tqrtest::TempDir& dir, const std::string& cards) {
  dir.write("chan_grid.cart", tqrtest::cart_grid_text({100.0f, 100.0f, 100.0f}, {100.0f, 100.0f}, kDepths));
  return tqrtest::run_case(dir, cards, "chan");
}

std::vector<std::string> lines_with(const std::string& text, const std::string& part) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.find(part) != std::string::npos) out.push_back(line);
  return out;
}

// Wind relative to the current is updated only by the implicit step: an explicit run with wind in
// the Lagrangian frame is warned that it gets no wind stress; the Eulerian frame is not.
TEST(ExplicitProgram, LagrangianWindFrameWarnsThatExplicitRunsGetNoStress) {
  for (const std::string frame : {"LAGRANGIAN", "EULERIAN"}) {
    tqrtest::TempDir exp;
    exp.write("speed.xys", "XYS 1 2 \"speed\"\n0 10\n2 10\n");
    exp.write("dir.xys", "XYS 1 2 \"dir\"\n0 270\n2 270\n");
    const tqrtest::RunResult r =
        run_chan(exp, chan_cards("EXP", "10") + "WIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\n"
                                              "WIND_REFERENCE_FRAME " + frame + "\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const size_t warned = count_of(r.out, "The Lagrangian wind reference frame gives explicit runs no wind stress");
    EXPECT_EQ(warned, frame == "LAGRANGIAN" ? 1u : 0u) << frame << "\n" << r.out;
  }
}

TEST(ExplicitProgram, CartesianRunStepsTheClockToTheEndWithProgressLinesAndOutputTimes) {
  tqrtest::TempDir exp;
  const tqrtest::RunResult r = run_chan(exp, chan_cards("EXP"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains_in_order(
      r.out, {"\n      using explicit cartesian grid solver\n Setting Module Defaults",
              "\n Reading TQR-Flow Card File: chan.tqcards\n", " Reading Grid\n",
              " Initializing Modules\n", "\n NTHR = 1\n", "START OF SIMULATION",
              "\n 300 of 3600 time steps", "\n 600 of 3600 time steps",
              "\n 3600 of 3600 time steps", "END OF SIMULATION"}))
      << r.out;
  // One line every 300 steps, on the console and in the diagnostic file alike.
  const std::string diag = tqrtest::read_file(exp.path() / "TQR_DIAG.txt");
  EXPECT_EQ(lines_with(r.out, " time steps").size(), 12u) << r.out;
  EXPECT_EQ(lines_with(r.out, " time steps"), lines_with(diag, " time steps")) << diag;
  EXPECT_EQ(r.out.find("299 of"), std::string::npos);

  // The water levels at every output time: the datum, and no value on the raised bed, whose film of
  // 0.9 x 0.05 m is dry from the start record on.
  const fs::path wse = level_file(exp.path());
  const std::vector<float> times = h5_floats(wse, "/Simulation/Water_Elevation/Times");
  ASSERT_EQ(times.size(), 5u);
  const std::vector<float> eta = h5_floats(wse, "/Simulation/Water_Elevation/Values");
  ASSERT_EQ(eta.size() % times.size(), 0u);
  const size_t n = eta.size() / times.size();
  ASSERT_GE(n, 6u);
  for (size_t k = 0; k < times.size(); ++k) {
    SCOPED_TRACE("output " + std::to_string(k));
    for (size_t c = 0; c < 6; ++c)
      EXPECT_FLOAT_EQ(eta[k * n + c], c != 4 ? 0.0f : -999.0f) << c;
  }

  EXPECT_EQ(times, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
}

TEST(ExplicitProgram, OutputTimesAreThoseOfTheImplicitRunOfTheSameCards) {
  std::vector<std::vector<float>> times;
  for (const char* scheme : {"EXP", "IMP"}) {
    SCOPED_TRACE(scheme);
    tqrtest::TempDir dir;
    const tqrtest::RunResult r =
        run_chan(dir, chan_cards(scheme, "45") + "TIME_LIST_1 1 0 1 0.2 hrs\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("using explicit") != std::string::npos, scheme == std::string("EXP"));
    times.push_back(h5_floats(level_file(dir.path()), "/Simulation/Water_Elevation/Times"));
  }
  ASSERT_GE(times[0].size(), 5u);
  EXPECT_EQ(times[0], times[1]);
}

TEST(ExplicitProgram, ProgressIntervalFollowsTheCardAndTheStep) {
  struct Case {
    std::string cards;
    std::vector<std::string> lines;  // progress lines expected, in order, none other
  };
  const std::vector<Case> cases = {
      {"HYDRO_TIMESTEP 0.2 sec\nSIMULATION_DURATION 0.025 hrs\n",  // 450 steps, every 150
       {" 150 of 450 time steps", " 300 of 450 time steps", " 450 of 450 time steps"}},
      {"HYDRO_TIMESTEP 2 sec\nSIMULATION_DURATION 0.1 hrs\nEXPLICIT_PRINT_INTERVAL 60 sec\n",
       {" 30 of 180 time steps", " 60 of 180 time steps", " 90 of 180 time steps",
        " 120 of 180 time steps", " 150 of 180 time steps", " 180 of 180 time steps"}},
      {"HYDRO_TIMESTEP 2 sec\nSIMULATION_DURATION 0.1 hrs\nEXPLICIT_PRINT_INTERVAL 0 sec\n", {}},
      {"HYDRO_TIMESTEP 2 sec\nSIMULATION_DURATION 0.1 hrs\nEXPLICIT_PRINT_INTERVAL 0.9 sec\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    tqrtest::TempDir dir;
    const tqrtest::RunResult r = run_chan(
        dir, "GRID_FILE \"chan_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSOLUTION_SCHEME EXP\n" +
                 c.cards);
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> got = lines_with(r.out, " time steps");
    EXPECT_EQ(got, c.lines) << r.out;
  }
}

// A duration of N steps in hours (0.0175 h is 63 s, a little over in single precision) runs N
// explicit steps, as the implicit loop does.
TEST(ExplicitProgram, DurationOfNStepsRunsNSteps) {
  tqrtest::TempDir dir;
  const tqrtest::RunResult r = run_chan(
      dir, "GRID_FILE \"chan_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSOLUTION_SCHEME EXP\n"
           "HYDRO_TIMESTEP 3 sec\nSIMULATION_DURATION 0.0175 hrs\nEXPLICIT_PRINT_INTERVAL 3 sec\n");
  ASSERT_EQ(r.status, 0) << r.out;
  // One progress line a step.
  const std::vector<std::string> got = lines_with(r.out, " time steps");
  EXPECT_EQ(got.size(), 21u) << r.out;
  for (const std::string& line : got) EXPECT_NE(line.find(" of 21 time steps"), std::string::npos) << line;
}

// The console of a run from its first start-up line to the start block, without the lines that
// name the run's folder and clock.
std::string start_up_text(const std::string& out) {
  const size_t a = out.find(" Setting Module Defaults");
  const size_t b = out.find("START OF SIMULATION");
  if (a == std::string::npos || b == std::string::npos) return std::string();
  std::istringstream in(out.substr(a, b - a));
  std::string text, line;
  while (std::getline(in, line))
    if (line.find("Working Directory:") == std::string::npos &&
        line.find("Actual Start Date/Time:") == std::string::npos)
      text += line + "\n";
  return text;
}

TEST(ExplicitProgram, CardsBeforeAndAfterTheSchemeCardGiveTheSameRun) {
  const std::string cards =
      "CALC_SEDIMENT_TRANSPORT ON\nSED_TRAN_FORMULATION WATANABE\nSED_TRAN_CALC_INTERVAL 7 sec\n"
      "MORPH_UPDATE_INTERVAL 30 sec\nA_COEFFICIENT_WATANABE 0.5\nUSE_ADVECTION_TERMS OFF\n"
      "CONSTANT_GRAIN_SIZE 0.2 mm\n"
      "GRID_FILE \"chan_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n"
      "HYDRO_TIMESTEP 2 sec\nSIMULATION_DURATION 0.01 hrs\n";
  tqrtest::TempDir first, last;
  const tqrtest::RunResult a = run_chan(first, "SOLUTION_SCHEME EXP\n" + cards);
  const tqrtest::RunResult b = run_chan(last, cards + "SOLUTION_SCHEME EXP\n");
  ASSERT_EQ(a.status, 0) << a.out;
  ASSERT_EQ(b.status, 0) << b.out;
  const std::string sa = start_up_text(a.out);
  ASSERT_FALSE(sa.empty()) << a.out;
  EXPECT_EQ(sa, start_up_text(b.out));
  // The legacy family's lines give the card values, before they are rounded to whole steps; the
  // sediment summary the rounded ones.
  for (const tqrtest::RunResult* r : {&a, &b})
    EXPECT_TRUE(contains_in_order(r->out, {"\n isedform = 1", "\n dtsed = 7.", "\n dtmorph = 30."}))
        << r->out;
  EXPECT_EQ(a.out.find("WARNING"), std::string::npos) << a.out;
}

TEST(ExplicitProgram, FormulationCardsAreReadKnowingTheSchemeWhereverItStands) {
  struct Case {
    std::string cards;
    int status;
    std::string expected;
  };
  const std::string na = "A-D model is currently not supported in the inline model";
  const std::vector<Case> cases = {
      {"SOLUTION_SCHEME IMPLICIT\nSED_TRAN_FORMULATION A-D\n", 1, na},
      {"SED_TRAN_FORMULATION A-D\nSOLUTION_SCHEME IMPLICIT\n", 1, na},
      {"SED_TRAN_FORMULATION A-D\n", 0,
       "WARNING: SED_TRAN_FORMULATION has no effect: no SOLUTION_SCHEME card was given"},
      // Without a grain size or a coefficient the legacy formulations stop naming the card and its
      // line, not in a trap.
      {"SOLUTION_SCHEME EXP\nSED_TRAN_FORMULATION WATANABE\nA_COEFFICIENT_WATANABE 0.5\n", 1,
       "The legacy sediment formulations need a grain size\n   Give CONSTANT_GRAIN_SIZE (or a size class) with "
       "SED_TRAN_FORMULATION\n   SED_TRAN_FORMULATION on line 2 of "},
      {"SOLUTION_SCHEME EXP\nSED_TRAN_FORMULATION LUND_VANT\n", 1,
       "The legacy sediment formulations need a grain size\n   Give CONSTANT_GRAIN_SIZE (or a size class) with "
       "SED_TRAN_FORMULATION\n   SED_TRAN_FORMULATION on line 2 of "},
      {"SOLUTION_SCHEME EXP\nSED_TRAN_FORMULATION WATANABE\nCONSTANT_GRAIN_SIZE 0.2 mm\n", 1,
       "SED_TRAN_FORMULATION WATANABE needs the card A_COEFFICIENT_WATANABE\n   (a coefficient of 0 or more; it is "
       "-1.000000)\n   SED_TRAN_FORMULATION on line 2 of "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    tqrtest::TempDir dir;
    const tqrtest::RunResult r = run_chan(
        dir, c.cards + "GRID_FILE \"chan_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n"
                       "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 0.05 hrs\n");
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out;
  }
}

// A cold start that writes a hot-start file replaces the file of an earlier run by its own.
TEST(ExplicitProgram, StartUpListsAdvancedCardsAndReplacesEarlierHotStartFiles) {
  tqrtest::TempDir dir;
  dir.write("old_hot.h5", "from an earlier run\n");
  const tqrtest::RunResult r = run_chan(
      dir, chan_cards("EXP") + "NOT_A_CARD 1\nALSO_NOT_ONE\nBalanceCheck 600\n"
                               "HOT_START_TIME 0.5 hrs\nHOT_START_OUTPUT_FILE old_hot.h5\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains_in_order(r.out, {"WARNING: Advanced cards found:", "\n   NOT_A_CARD",
                                        "\n   ALSO_NOT_ONE\n"}))
      << r.out;
  EXPECT_EQ(r.out.find("Unknown cards found"), std::string::npos);
  EXPECT_EQ(r.out.find("   BalanceCheck"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("writes no hot-start files"), std::string::npos) << r.out;
  EXPECT_TRUE(contains_in_order(r.out, {"Single Hot Start Output:", "old_hot.h5", "START OF SIMULATION",
                                        "Writing Single Hotstart File at:", "END OF SIMULATION"}))
      << r.out;
  // The run's own file at 0.5 hrs, with its explicit state.
  EXPECT_EQ(h5_floats(dir.path() / "old_hot.h5", "/Datasets/Water_Elevation/Times"), (std::vector<float>{0.5f}));
  EXPECT_EQ(h5_floats(dir.path() / "old_hot.h5", "/Datasets/Explicit_State/PROPERTIES/ntime"),
            (std::vector<float>{1800.0f}));
}

// The initial condition of an implicit run starts the explicit run at its time, without a warning.
TEST(ExplicitProgram, InitialConditionOfAnImplicitRunStartsTheExplicitRun) {
  tqrtest::TempDir dir;
  ASSERT_EQ(run_chan(dir, chan_cards("IMP", "60")).status, 0);
  fs::copy_file(level_file(dir.path()), dir.path() / "ic.h5");
  const tqrtest::RunResult r =
      run_chan(dir, chan_cards("EXP", "60") +
                        "SIMULATION_DURATION 2 hrs\nINITIAL_CONDITION_FILE ic.h5 Simulation/\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains_in_order(r.out, {"Hot Start Time:", "START OF SIMULATION", "\n 60 of 120 time steps"}))
      << r.out;
  EXPECT_EQ(r.out.find("starts from a water level of 0"), std::string::npos) << r.out;
}

// A dam break from an initial condition onto a dry bed (20 x 2 cells of 100 m, bed 1 m below the
// datum, the west half at level 1, the east half at its bed): the start record shows the east half
// dry (no value) and the west half at its level, and the water of the film the start raises the
// dry cells to (0.9 x 0.05 m on 20 cells: 9000 m3) is in the printed total of the depth film, as
// the start's share of it. Before, the total left it out (0 m3).
TEST(ExplicitProgram, DamBreakStartFilmIsDryInTheStartRecordAndCountedInThePrintedTotal) {
  tqrtest::TempDir dir;
  dir.write("dam_grid.cart", tqrtest::cart_grid_text(std::vector<float>(20, 100.0f), std::vector<float>(2, 100.0f),
                                                    std::vector<float>(40, 1.0f)));
  std::string eta = "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND 40\nNC 40\nNAME \"Water_Elevation\"\n"
                    "TIMEUNITS hours\nTS 0 0\n";
  for (int c = 0; c < 40; ++c) eta += c % 20 < 10 ? "1.0\n" : "-1.0\n";
  dir.write("ic_eta.dat", eta + "ENDDS\n");
  dir.write("ic.sup", "SUPER\nSCAT2D \"dam.xy\"\nDATA \"ic_eta.dat\"\n");
  const tqrtest::RunResult r = tqrtest::run_case(
      dir,
      "GRID_FILE \"dam_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 1 sec\n"
      "SIMULATION_DURATION 0.05 hrs\nSOLUTION_SCHEME EXP\nTIME_LIST_1 1 0 0.05 0.025 hrs\nWSE_OUT_TIMES_LIST 1\n"
      "INITIAL_CONDITION_FILE \"ic.sup\"\nEND_PARAMETERS\n",
      "dam");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<float> level = h5_floats(dir.path() / "dam_sol.h5", "/Simulation/Water_Elevation/Values");
  ASSERT_EQ(level.size(), 3u * 40u);
  for (int c = 0; c < 40; ++c) EXPECT_EQ(level[static_cast<size_t>(c)], c % 20 < 10 ? 1.0f : -999.0f) << c;
  const std::string head = "Water added by the depth film: ";
  const size_t at = r.out.find(head);
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::string text = r.out.substr(at + head.size(), r.out.find('\n', at) - at - head.size());
  const size_t open = text.find(" m^3 (");
  ASSERT_NE(open, std::string::npos) << text;
  const double total = std::stod(text), start = std::stod(text.substr(open + 6));
  EXPECT_NE(text.find(" m^3 of it at the start)"), std::string::npos) << text;
  EXPECT_NEAR(start, 9000.0, 1.0) << text;
  EXPECT_GE(total, start);
  EXPECT_LT(total, start + 100.0);
}

TEST(ExplicitProgram, TelescopingRunStepsTheClockWithItsOutputAndProgressLines) {
  tqrtest::TempDir dir;
  dir.write("case.tel", tqrtest::tel_grid_3x3());
  const tqrtest::RunResult r =
      tqrtest::run_case(dir, "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 0.5 hrs\n"
                             "SOLUTION_SCHEME EXP\nEXPLICIT_PRINT_INTERVAL 10 min\nTIME_LIST_1 1 0 0.5 0.25 hrs\n"
                             "WSE_OUT_TIMES_LIST 1\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains_in_order(r.out, {"\n      using explicit telescoping grid solver\n", "\n NTHR = ",
                                        "START OF SIMULATION", "\n 10 of 30 time steps",
                                        "\n 20 of 30 time steps", "\n 30 of 30 time steps",
                                        "END OF SIMULATION"}))
      << r.out;
  EXPECT_EQ(count_of(r.out, " time steps\n"), 3u);
  EXPECT_EQ(h5_floats(tqrtest::wse_output(dir.path(), "case"), "/Simulation/Water_Elevation/Times"), (std::vector<float>{0.0f, 0.25f, 0.5f}));
}

}  // namespace
