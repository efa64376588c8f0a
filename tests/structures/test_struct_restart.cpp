// Runs of the program with every kind of structure under a tide: a tidal basin of 5 x 4 cells of
// 50 m behind a wall with a gate and a weir, a culvert under the wall, and a rubble-mound strip in
// the closed basin beyond. One thread and four give the same levels and velocities bit for bit,
// and a run restarted from its hot-start file at 1 h equals the continuous run (the culverts'
// relaxed discharge and the structure discharges carry over through the file).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hotstart/hot_files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int kNx = 12, kNy = 4;
int full(int i, int j) { return j * kNx + i + 1; }

void write_inputs(const tqrtest::TempDir& dir, const std::string& sub) {
  std::vector<float> depths;
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i) depths.push_back(i == 5 && (j == 0 || j == 3) ? -999.0f : 4.0f);
  dir.write(sub + "/case_grid.cart",
            tqrtest::cart_grid_text(std::vector<float>(kNx, 50.0f), std::vector<float>(kNy, 50.0f), depths));
  std::string bid = "1\n4\n";
  for (int j = 0; j < kNy; ++j) bid += std::to_string(full(0, j)) + " ";
  dir.write(sub + "/west.bid", bid + "\n");
}

std::string cards(int threads) {
  std::string mound = "4";
  for (int j = 0; j < kNy; ++j) mound += " " + std::to_string(full(9, j));
  return "GRID_FILE \"case_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nNUM_THREADS " + std::to_string(threads) +
         "\nHYDRO_TIMESTEP 120 sec\nTIME_LIST_1 1 0 2 0.25 hrs\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
         "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  HARMONIC_BEGIN\n    HARMONIC 30 1.0 0\n  HARMONIC_END\n"
         "BOUNDARY_END\n"
         "TIDEGATE_STRUCT_BEGIN\n  CELL_IDS 1 " + std::to_string(full(5, 1)) +
         "\n  ORIENTATION_SEA WEST\n  DISTRIBUTION_COEFFICIENT 1\n  FLOW_COEFFICIENT_FROM_BAY 0.6\n"
         "  FLOW_COEFFICIENT_FROM_SEA 0.6\n  OPENING_HEIGHT 1\n  BOTTOM_ELEVATION -3\n  METHOD 1\n"
         "  SCHED_OPERATION_TYPE REG\n  REG_START_TIME 0\n  REG_OPEN_FREQUENCY 1\n  REG_OPEN_DURATION 2\n"
         "TIDEGATE_STRUCT_END\n"
         "WEIR_STRUCT_BEGIN\n  CELL_IDS 1 " + std::to_string(full(5, 2)) +
         "\n  ORIENTATION_SEA WEST\n  CREST_TYPE BROAD\n  DISTRIBUTION_COEFFICIENT 1\n"
         "  FLOW_COEFFICIENT_FROM_BAY 0.5\n  FLOW_COEFFICIENT_FROM_SEA 0.5\n  CREST_ELEVATION -0.5\n  METHOD 1\n"
         "WEIR_STRUCT_END\n"
         "CULVERT_STRUCT_BEGIN\n  CELLS " + std::to_string(full(7, 0)) + " " + std::to_string(full(3, 0)) +
         "\n  TYPE BOX\n  WIDTH 2\n  HEIGHT 1\n  LENGTH 120\n  INVERT_ELEVATIONS -2 -2\n  OUTFLOW_ANGLES 0 180\n"
         "  ENTRY_HEAD_LOSS_BAY 0.5\n  ENTRY_HEAD_LOSS_SEA 0.5\n  EXIT_HEAD_LOSS_BAY 1\n  EXIT_HEAD_LOSS_SEA 1\n"
         "CULVERT_STRUCT_END\n"
         "RUBBLE_MOUND_BEGIN\n  CELL_IDS " + mound +
         "\n  ROCK_DIAMETER_CONSTANT 0.3\n  STRUCTURE_POROSITY_CONSTANT 0.45\n  STRUCTURE_BASE_DEPTH_CONSTANT 4\n"
         "  FORCHHEIMER_COEFF_METHOD 1\nRUBBLE_MOUND_END\n";
}

tqrtest::RunResult run(const tqrtest::TempDir& dir, const std::string& sub, const std::string& text) {
  dir.write(sub + "/case.tqcards", text + "END_PARAMETERS\n");
  return tqrtest::run_tqr2d((dir.path() / sub).string(), {"case.tqcards", "--non-interactive"});
}

// Report lines of the structures (console messages carry one leading blank).
std::vector<std::string> report(const std::string& out) {
  std::vector<std::string> r;
  for (const std::string& l : tqrtest::split_lines(out))
    if (l.rfind("    Culvert ", 0) == 0 || l.rfind("    Weir ", 0) == 0 || l.rfind("    Tide Gate ", 0) == 0 ||
        (l.empty() && !r.empty() && !r.back().empty()))
      r.push_back(l);
  return r;
}

TEST(StructRunsThreadsAndRestart, ThreadCountAndRestartLeaveTheRunUnchanged) {
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  tqrtest::TempDir dir;
  for (const char* sub : {"one", "four", "b"}) write_inputs(dir, sub);
  const tqrtest::RunResult one = run(dir, "one", cards(1) + "SIMULATION_DURATION 2 hrs\n");
  ASSERT_EQ(one.status, 0) << one.out;
  const tqrtest::RunResult four = run(dir, "four", cards(4) + "SIMULATION_DURATION 2 hrs\n");
  ASSERT_EQ(four.status, 0) << four.out;
  const tqrtest::RunResult b1 =
      run(dir, "b", cards(1) + "SIMULATION_DURATION 1 hrs\nHOT_START_TIME 1 hrs\n");
  ASSERT_EQ(b1.status, 0) << b1.out;
  const tqrtest::RunResult b2 =
      run(dir, "b", cards(4) + "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\nSIMULATION_DURATION 2 hrs\n");
  ASSERT_EQ(b2.status, 0) << b2.out;

  // Every structure carries water in the run, and each step's report ends with a blank line.
  const std::vector<std::string> lines = report(one.out);
  ASSERT_GE(lines.size(), 4u * 60u);
  EXPECT_EQ(lines[0].substr(0, 20), "    Culvert 1 Flow, ");
  EXPECT_EQ(lines[1].substr(0, 17), "    Weir 1 Flow, ");
  EXPECT_EQ(lines[2].substr(0, 14), "    Tide Gate ");
  EXPECT_EQ(lines[3], "");
  int culvert = 0, weir = 0, gate = 0;
  for (const std::string& l : lines) {
    const bool flow = l.find("Flow, 0.00000 ") == std::string::npos && l.find("Flow, ") != std::string::npos;
    culvert += flow && l.find("Culvert") != std::string::npos;
    weir += flow && l.find("Weir") != std::string::npos;
    gate += flow && l.find("Tide Gate") != std::string::npos;
  }
  EXPECT_GT(culvert, 10);
  EXPECT_GT(weir, 10);
  EXPECT_GT(gate, 10);
  // The diagnostic file repeats the report.
  const std::string diag = tqrtest::read_file(dir.path() / "one" / "TQR_DIAG.txt");
  EXPECT_NE(diag.find("   Culvert 1 Flow, "), std::string::npos);

  // The same report and solution on four threads; the restarted run's report from 1 h on and its
  // solution equal the continuous run's.
  EXPECT_EQ(report(four.out), lines);
  hottest::expect_same_file(dir.path() / "one" / "case_sol.h5", dir.path() / "four" / "case_sol.h5", 2);
  hottest::expect_same_file(dir.path() / "one" / "case_sol.h5", dir.path() / "b" / "case_sol.h5", 2);
  const std::vector<std::string> rest = report(b2.out);
  ASSERT_LE(rest.size(), lines.size());
  EXPECT_EQ(rest, std::vector<std::string>(lines.end() - static_cast<long>(rest.size()), lines.end()));
}

}  // namespace
