// The real program on a closed basin of 100 x 10 cells of 100 m, 10 m deep, with one dry cell:
// the statistics summary, the window-end messages and the statistics file or text files.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "modeldata/voqa_calls.h"
#include "stat_test_util.h"

namespace fs = std::filesystem;
using namespace tqr;

namespace {

std::string basin_grid() {
  std::vector<float> depths(1000, 10.0f);
  depths[0] = -1.0f;  // first cell: bed 1 m above the still water
  return tqrtest::cart_grid_text(std::vector<float>(100, 100.0f), std::vector<float>(10, 100.0f), depths);
}

// `test_build`: the test build of the program (its switches end it at a chosen stage).
tqrtest::RunResult run_basin(const tqrtest::TempDir& dir, const std::string& extra, bool test_build = false) {
  dir.write("basin_grid.cart", basin_grid());
  dir.write("basin.tqcards",
            "GRID_FILE \"basin_grid.cart\"\n" + tqrtest::run_cards("1") + extra + "END_PARAMETERS\n");
  return test_build ? tqrtest::run_tqr2d_test_build(dir.str(), {"basin.tqcards", "--non-interactive"})
                    : tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
}

struct Record {
  std::vector<double> times;
  std::vector<float> first, last;  // full-grid values of the first and last step
};

Record read_record(const fs::path& file, const std::string& path) {
  Record r;
  VqStatus st = 0;
  VqId f = -1, g = -1;
  VQ_OPEN_FILE(file.string(), true, f, st);
  if (st < 0) return r;
  VQ_OPEN_GROUP(f, path, g, st);
  if (st >= 0) {
    int nt = 0, n = 0;
    VQ_GET_DATASET_NUM_TIMES(g, nt, st);
    VQ_GET_DATASET_NUMVALS(g, n, st);
    r.times.assign(static_cast<size_t>(nt), -1.0);
    if (nt > 0) VQ_GET_DATASET_TIMES(g, nt, r.times.data(), st);
    r.first.assign(static_cast<size_t>(n), 0.0f);
    r.last.assign(static_cast<size_t>(n), 0.0f);
    if (nt > 0) {
      VQ_READ_SCALAR_VALUES_TIMESTEP(g, 1, n, r.first.data(), st);
      VQ_READ_SCALAR_VALUES_TIMESTEP(g, nt, n, r.last.data(), st);
    }
    VQ_CLOSE_GROUP(g, st);
  }
  VQ_CLOSE_FILE(f, st);
  return r;
}

std::string message(const std::string& form, const std::string& time) {
  const std::string text = "Writing " + form + " Flow Statistics at: ";
  return " " + text + std::string(39 - text.size(), ' ') + time + " hrs\n";
}

using tqrtest::count_of;

TEST(StatRun, GlobalWindowsWriteTheStatisticsFile) {
  tqrtest::TempDir dir;
  const auto r = run_basin(dir, "GLOBAL_STATISTICS 0 0.5 0 hrs\n");
  ASSERT_EQ(r.status, 0) << r.out;

  EXPECT_TRUE(tqrtest::contains_in_order(
      r.out, {"\n" + tqrtest::summary_value_line("Flow Statistics:", "ON") + "\n",
              tqrtest::summary_value_line("  Starting at:", "0.000 hrs") + "\n",
              tqrtest::summary_value_line("  Ending at:", ".50 hrs") + "\n",
              tqrtest::summary_value_line("  Duration:", ".50 hrs") + "\n",
              tqrtest::summary_value_line("  Update Interval:", ".02 hrs") + "\n"}))
      << r.out;
  EXPECT_EQ(count_of(r.out, " Statistics:"), 1u);  // a flow-only run: no other group
  // A window does not close at its own start: one record per half hour.
  EXPECT_TRUE(tqrtest::contains_in_order(r.out, {message("VOQA", "   0.50"), message("VOQA", "   1.00")}))
      << r.out;
  EXPECT_EQ(count_of(r.out, "Writing VOQA Flow Statistics at: "), 2u);
  const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
  EXPECT_EQ(count_of(diag, "Writing VOQA Flow Statistics at: "), 2u);

  const fs::path file = dir.path() / "basin_stat.h5";
  const auto paths = stattest::dataset_paths(file.string());
  EXPECT_EQ(paths.size(), 33u);
  for (const auto& p : paths) EXPECT_EQ(p.rfind("Simulation/", 0), 0u) << p;

  // The first record holds the start sample and the steps to 0.5 h.
  const Record hyd = read_record(file, "Simulation/Hydroperiod");
  EXPECT_EQ(hyd.times, (std::vector<double>{0.5, 1.0}));
  ASSERT_EQ(hyd.first.size(), 1000u);
  EXPECT_FLOAT_EQ(hyd.first[0], 0.0f);
  for (size_t i = 1; i < 1000; ++i) ASSERT_FLOAT_EQ(hyd.first[i], 1.0f) << i;
  EXPECT_FLOAT_EQ(hyd.last[0], 0.0f);
  EXPECT_FLOAT_EQ(hyd.last[500], 1.0f);

  // Wave speed of 10 m water: Courant numbers of the 60 s step on 100 m cells.
  const float c = std::sqrt(9.81f * 10.0f);
  const Record cq = read_record(file, "Simulation/Grid_Qual_Courant_X");
  ASSERT_EQ(cq.first.size(), 1000u);
  EXPECT_NEAR(cq.first[500], 100.0f / 60.0f / c, 1e-3f);
  const Record cm = read_record(file, "Simulation/Courant_Max_Y");
  ASSERT_EQ(cm.last.size(), 1000u);
  EXPECT_NEAR(cm.last[500], c * 60.0f / 100.0f, 1e-2f);
  const Record wmin = read_record(file, "Simulation/WSE_Min");
  ASSERT_EQ(wmin.last.size(), 1000u);
  EXPECT_FLOAT_EQ(wmin.last[0], 1.0e20f);  // dry throughout
  EXPECT_NEAR(wmin.last[500], 0.0f, 1e-3f);
}

TEST(StatRun, WithoutModelDataOutputTextFilesHoldTheLastWindow) {
  tqrtest::TempDir dir;
  dir.write("basin_stat.h5", "left by an earlier run\n");
  const auto r = run_basin(dir, "OUTPUT_FILE_TYPE Ascii_only\nFLOW_STATISTICS 0 0.5 0\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(fs::exists(dir.path() / "basin_stat.h5"));  // removed by the cold start
  EXPECT_TRUE(tqrtest::contains_in_order(r.out, {message("ASCII", "   0.50"), message("ASCII", "   1.00")})) << r.out;
  EXPECT_EQ(count_of(r.out, "Writing ASCII Flow Statistics at: "), 2u);  // nothing at 0 h

  const fs::path folder = dir.path() / "Statistics";
  size_t nfiles = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    EXPECT_EQ(e.path().filename().string().rfind("basin_stat_", 0), 0u) << e.path();
    ++nfiles;
  }
  EXPECT_EQ(nfiles, 33u);
  // Minimum times of the last window lie after 0.5 h.
  std::ifstream in(folder / "basin_stat_WSE_Min_Time.txt");
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(header.substr(0, 7), "1000 1 ");
  float dry = -1.0f, wet = -1.0f;
  in >> dry >> wet;
  EXPECT_FLOAT_EQ(dry, 0.0f);
  EXPECT_GT(wet, 0.5f);
  EXPECT_LE(wet, 1.0f);
}

}  // namespace

// A run killed in the middle of a window's records (here the second window's "Hydroperiod", the
// TQR_KILL_IN_RECORD switch of the test build, after its values and before the file is closed): the records
// of a window go to a copy of the file that takes its place only once they are all written, so
// the file holds the first window's records, every dataset whole, and the copy stays beside it.
TEST(StatRun, KilledInsideAWindowsRecordsLeavesTheFileAsItWas) {
  tqrtest::TempDir dir;
  ::setenv("TQR_KILL_IN_RECORD", "Simulation/Hydroperiod@1#5", 1);
  const auto r = run_basin(dir, "GLOBAL_STATISTICS 0 0.5 0 hrs\n", true);
  ::unsetenv("TQR_KILL_IN_RECORD");
  ASSERT_NE(r.status, 0) << "the run was not killed\n" << r.out;
  EXPECT_NE(r.out.find(message("VOQA", "   1.00")), std::string::npos) << r.out;
  const fs::path file = dir.path() / "basin_stat.h5";
  EXPECT_TRUE(fs::exists(dir.path() / "basin_stat.h5.part"));
  const auto paths = stattest::dataset_paths(file.string());
  EXPECT_EQ(paths.size(), 33u);
  for (const auto& p : paths) {
    SCOPED_TRACE(p);
    const Record rec = read_record(file, p);
    EXPECT_EQ(rec.times, std::vector<double>{0.5});
  }
  // Every dataset of the file reads back whole (the rebuild reads each one).
  std::string bad;
  VqStatus st = 0;
  VQ_REBUILD_FILE(file.string(), (dir.path() / "check.h5").string(), {}, bad, st);
  EXPECT_GE(st, 0) << bad;
}

// The statistics' clean-up removes only the copy a killed run of this program left (it carries
// the program's marker) and says so; files of the user that merely have such names
// (basin_stat.h5.part-1, basin_stat.h5.part-7: a met field file, say) keep their bytes.
TEST(StatRun, CleanUpRemovesOnlyTheCopiesTheProgramMade) {
  tqrtest::TempDir dir;
  const std::vector<std::string> user = {"basin_stat.h5.part-1", "basin_stat.h5.part-7"};
  for (const std::string& n : user) dir.write(n, "a file of the user's: " + n);
  ::setenv("TQR_KILL_IN_RECORD", "Simulation/Hydroperiod@1#5", 1);
  const auto killed = run_basin(dir, "GLOBAL_STATISTICS 0 0.5 0 hrs\n", true);
  ::unsetenv("TQR_KILL_IN_RECORD");
  ASSERT_NE(killed.status, 0) << "the run was not killed\n" << killed.out;
  ASSERT_TRUE(fs::exists(dir.path() / "basin_stat.h5.part"));
  ASSERT_TRUE(fs::exists(dir.path() / "basin_stat.h5.part.made-by-tqr2d"));
  const auto r = run_basin(dir, "GLOBAL_STATISTICS 0 0.5 0 hrs\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Removed the working copy an earlier run left when it was stopped: "), std::string::npos)
      << r.out;
  EXPECT_FALSE(fs::exists(dir.path() / "basin_stat.h5.part"));
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string n = e.path().filename().string();
    EXPECT_EQ(n.find("made-by-tqr2d"), std::string::npos) << n;
    if (n.rfind("basin_stat.h5.part", 0) == 0) {
      EXPECT_NE(std::find(user.begin(), user.end(), n), user.end()) << n;
    }
  }
  for (const std::string& n : user) EXPECT_EQ(tqrtest::read_file(dir.path() / n), "a file of the user's: " + n);
  EXPECT_EQ(r.out.find("basin_stat.h5.part-1"), std::string::npos) << r.out;
}
