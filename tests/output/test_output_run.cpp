// The real program on a closed basin: solution files, times, reference time, dry cells and the
// output header.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hotstart/hotstart.h"
#include "output/dataset_reader.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace tqr;

namespace {

// A 3 x 3 basin, every cell active; the first cell's bed lies 1 m above the water (dry).
std::string basin_grid() {
  std::string s =
      "GRID_TYPE RECTILINEAR\nGRID_VERSION 1.0\nGRID_MODIFICATION_NUMBER 0\n"
      "GRID_ORIGIN_X 0.0 'm'\nGRID_ORIGIN_Y 0.0 'm'\nGRID_NUMBER_CELLS_X 3\nGRID_NUMBER_CELLS_Y 3\n"
      "GRID_RESOLUTION_X_BEGIN\n100\n100\n100\nGRID_RESOLUTION_X_END\n"
      "GRID_RESOLUTION_Y_BEGIN\n100\n100\n100\nGRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n-1.0\n";
  // With the -1.0 above, these make nine depths for the 3 x 3 cells. The activity flags below also
  // number nine, so a change of grid size has to touch all of these together.
  for (int i = 0; i < 8; ++i) s += "2.0\n";
  s += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
  for (int i = 0; i < 9; ++i) s += "1\n";
  return s + "GRID_ACTIVITY_END\n";
}

// Builds the card file around the parts a test varies. The version line goes first and may be
// empty, which makes the groups share one solution file. The extra cards are pasted in just before
// END_PARAMETERS, so each must end with its own newline. List 1 runs from 0 to 1 h by 0.25 h,
// which gives five output times.
std::string cards(const std::string& version, const std::string& extra = "") {
  return version +
         "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 1 hrs\n"
         "STARTING_DATE_TIME 2024-03-07 06:00:00\nTIME_LIST_1 1 0 1 0.25\n"
         "WSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n" +
         extra + "END_PARAMETERS\n";
}

using tqrtest::Dataset;
using tqrtest::read_dataset;

using tqrtest::count_of;

// One run is checked from several sides: which files appear, the times and values in them, the
// messages printed, and whether the water-level file can serve as a later initial condition.
TEST(OutputRun, GroupFilesFromVersion38WithListTimesReferenceTimeAndDryCells) {
  tqrtest::TempDir dir;
  dir.write("basin_grid.cart", basin_grid());
  dir.write("basin.tqcards", cards("TQR_VERSION 3.8\n"));
  // A file left by an earlier run is started afresh.
  dir.write("basin_wse.h5", "stale\n");
  auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(fs::exists(dir.path() / "basin_sol.h5"));

  // Multiples of 0.25 are exact in binary, so the times can be compared for equality without a
  // tolerance.
  const std::vector<double> expected = {0.0, 0.25, 0.5, 0.75, 1.0};
  const Dataset wse = read_dataset(dir.path() / "basin_wse.h5", "Simulation/Water_Elevation");
  ASSERT_EQ(wse.status, 0);
  EXPECT_EQ(wse.times, expected);
  // Julian days begin at noon, so midnight of 7 March 2024 is 2460376.5, and the start at 06:00
  // adds a quarter of a day.
  EXPECT_DOUBLE_EQ(wse.reftime, 2460376.75);
  EXPECT_EQ(wse.units, "m");
  ASSERT_EQ(wse.first_step.size(), 9u);
  EXPECT_FLOAT_EQ(wse.first_step[0], -999.0f);  // dry
  for (size_t i = 1; i < 9; ++i) EXPECT_FLOAT_EQ(wse.first_step[i], 0.0f) << i;

  const Dataset mag = read_dataset(dir.path() / "basin_vel.h5", "Simulation/Current_Magnitude");
  ASSERT_EQ(mag.status, 0);
  EXPECT_EQ(mag.times, expected);
  // The last argument asks for two values per cell, as the velocity has two components.
  const Dataset vel = read_dataset(dir.path() / "basin_vel.h5", "Simulation/Current_Velocity", 2);
  ASSERT_EQ(vel.status, 0);
  EXPECT_EQ(vel.times, expected);
  EXPECT_FLOAT_EQ(vel.first_step[0], -999.0f);

  // CF attributes on the standard datasets.
  const std::string raw = tqrtest::read_file(dir.path() / "basin_wse.h5");
  // The attribute is looked for as plain text in the bytes of the file, without going through the
  // dataset reader.
  EXPECT_NE(raw.find("sea surface elevation"), std::string::npos);

  // One header per output time, written once although two groups are due.
  EXPECT_EQ(count_of(r.out, " WRITING GLOBAL OUTPUT - "), 5u) << r.out;
  // The second output time, 0.25 h, is announced in minutes.
  EXPECT_NE(r.out.find("\n\n WRITING GLOBAL OUTPUT - 15 min\n"), std::string::npos) << r.out;
  const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
  EXPECT_EQ(count_of(diag, " WRITING GLOBAL OUTPUT - "), 5u);

  // The file as an initial condition: the date of its last water-level step (1 h after the start).
  const HOT_DEF saved = g_hot;
  // GET_IC_START_DATE takes its file and path from g_hot, so these are set for the call and put
  // back below, as other tests share them. The last step lies at 1 h, which moves 06:00 to 07:00.
  g_hot.icfile = (dir.path() / "basin_wse.h5").string();
  g_hot.icpath = "Simulation/";
  std::string date;
  GET_IC_START_DATE(date);
  EXPECT_EQ(date, "03/07/2024 07:00:00 UTC");
  g_hot = saved;
}

// Two runs in the same folder: the first with ASCII output only plus cell areas, the second with
// the plain cards. The second must leave nothing of the first in the common file.
TEST(OutputRun, WithoutVersionCardEveryGroupWritesTheCommonFile) {
  tqrtest::TempDir dir;
  dir.write("basin_grid.cart", basin_grid());
  dir.write("basin.tqcards", cards("", "CELL_AREA_OUTPUT ON\nOUTPUT_FILE_TYPE Ascii_only\n"));
  auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(fs::exists(dir.path() / "basin_wse.h5"));
  EXPECT_FALSE(fs::exists(dir.path() / "basin_vel.h5"));
  // ASCII only: no group is written into the model-data file, but the cell areas are.
  const Dataset area = read_dataset(dir.path() / "basin_sol.h5", "Simulation/Cell_Area");
  ASSERT_EQ(area.status, 0);
  ASSERT_EQ(area.first_step.size(), 9u);
  // Each cell is 100 m by 100 m, and index 4 is the middle one of the nine.
  EXPECT_FLOAT_EQ(area.first_step[4], 10000.0f);
  // For this reader a missing dataset gives -1, while the file itself must exist, as the cell
  // areas were just read from it.
  EXPECT_EQ(read_dataset(dir.path() / "basin_sol.h5", "Simulation/Water_Elevation").status, -1);

  dir.write("basin.tqcards", cards(""));
  r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards"});
  ASSERT_EQ(r.status, 0) << r.out;
  const Dataset wse = read_dataset(dir.path() / "basin_sol.h5", "Simulation/Water_Elevation");
  EXPECT_EQ(wse.times.size(), 5u);
  EXPECT_EQ(read_dataset(dir.path() / "basin_sol.h5", "Simulation/Current_Velocity", 2).times.size(), 5u);
  // The cold start removed the earlier run's common file.
  EXPECT_EQ(read_dataset(dir.path() / "basin_sol.h5", "Simulation/Cell_Area").status, -1);
}

TEST(OutputRun, RerunFromTheStartWritesTheMaximumAfreshWithTheRunsReferenceTime) {
  tqrtest::TempDir dir;
  dir.write("basin_grid.cart", basin_grid());
  dir.write("basin.tqcards",
            cards("TQR_VERSION 3.8\n", "MAXIMUM_WATER_LEVEL_OUTPUT ON\nOUTPUT_FILE_TYPE BOTH\n"));
  // The second run finds the complete output of the first. If it appended, the maximum would have
  // two records and the water level ten steps.
  for (int run = 0; run < 2; ++run) {
    auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards"});
    ASSERT_EQ(r.status, 0) << r.out;
  }
  const Dataset max = read_dataset(dir.path() / "basin_wse.h5", "Simulation/Maximum Water_Elevation");
  ASSERT_EQ(max.status, 0);
  // The maximum is written once, at the end of the run, unlike the water level with its five
  // times.
  EXPECT_EQ(max.times, std::vector<double>{1.0});
  EXPECT_EQ(read_dataset(dir.path() / "basin_wse.h5", "Simulation/Water_Elevation").times.size(), 5u);
  const std::string maxeta = tqrtest::read_file(dir.path() / "ASCII_Solutions" / "basin_maxeta.dat");
  // The leading newline counts only records that start a line, not the same letters inside other
  // text.
  EXPECT_EQ(count_of(maxeta, "\nTS "), 1u) << maxeta;
  EXPECT_NE(maxeta.find("RT_JULIAN     2460376.750"), std::string::npos) << maxeta;
}

// The first run has no friction list, so the friction datasets share the velocity file; the second
// gives them list 2 and a file of their own. Both use the same folder.
TEST(OutputRun, FrictionResidualAndCurvatureDatasetsOnTheBasin) {
  tqrtest::TempDir dir;
  dir.write("basin_grid.cart", basin_grid());
  dir.write("basin.tqcards",
            cards("TQR_VERSION 3.8\n",
                  "MEAN_BED_SHEAR_STRESS_OUTPUT ON\nNORMALIZED_BED_ROUGHNESS_OUTPUT ON\n"
                  "NORMALIZED_APPARENT_ROUGHNESS_OUTPUT ON\nVOLUME_RESIDUAL_OUTPUT ON\n"
                  "VELOCITY_CURVATURE_OUTPUT ON\nSTREAMWISE_CURVATURE_OUTPUT ON\n"));
  auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards"});
  ASSERT_EQ(r.status, 0) << r.out;
  // Switching the friction datasets on is not enough to create the friction file.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "basin_fric.h5"));
  const std::vector<double> expected = {0.0, 0.25, 0.5, 0.75, 1.0};
  // Friction datasets without a list of their own go into the velocity file at its times.
  for (const char* name :
       {"Bed_Shear_Stress_Mean", "Norm_App_Rough", "Norm_Rough", "Roughness_Height_Total",
        "Roughness_Height_Ripple", "Roughness_Height_Megaripple", "Roughness_Height_Dune",
        "Roughness_Height_Grain", "Roughness_Height_Transport_Current", "Mannings_Coefficient", "d2udx2",
        "d2udy2", "d2vdx2", "d2vdy2", "Streamwise_Curvature"}) {
    const Dataset d = read_dataset(dir.path() / "basin_vel.h5", std::string("Simulation/") + name);
    ASSERT_EQ(d.status, 0) << name;
    EXPECT_EQ(d.times, expected) << name;
    ASSERT_EQ(d.first_step.size(), 9u) << name;
    EXPECT_FLOAT_EQ(d.first_step[0], -999.0f) << name;  // dry
  }
  const Dataset total = read_dataset(dir.path() / "basin_vel.h5", "Simulation/Roughness_Height_Total");
  const Dataset norm = read_dataset(dir.path() / "basin_vel.h5", "Simulation/Norm_Rough");
  const Dataset app = read_dataset(dir.path() / "basin_vel.h5", "Simulation/Norm_App_Rough");
  const Dataset tau = read_dataset(dir.path() / "basin_vel.h5", "Simulation/Bed_Shear_Stress_Mean");
  for (size_t i = 1; i < 9; ++i) {
    // 30 roughness lengths; the same length over the 2 m depth.
    EXPECT_GT(total.first_step[i], 0.0f) << i;
    EXPECT_LT(total.first_step[i], 1.0f) << i;
    // The total height is 30 times the roughness length, and the normalized value is that length
    // over the depth. A normalized 0.001 at 2 m depth means a length of 0.002 m and a height of
    // 0.06 m. The tolerance grows with the height, with a small fixed part for values near zero.
    EXPECT_NEAR(norm.first_step[i] * 2.0f * 30.0f, total.first_step[i], 1e-6f * total.first_step[i] + 1e-9f);
    EXPECT_GE(app.first_step[i], 0.0f);
    EXPECT_LE(app.first_step[i], 0.01f);
    EXPECT_FLOAT_EQ(tau.first_step[i], 0.0f);  // water at rest
  }
  // The volume error of the basin at rest stays far below a percent.
  const Dataset vol = read_dataset(dir.path() / "basin_wse.h5", "Simulation/Vol_Per_Err");
  ASSERT_EQ(vol.status, 0);
  EXPECT_EQ(vol.times, expected);
  EXPECT_FLOAT_EQ(vol.first_step[0], -999.0f);
  // The error may have either sign, so both bounds are checked, and the loop starts at 1 to pass
  // over the dry cell.
  for (size_t i = 1; i < 9; ++i) {
    EXPECT_GT(vol.first_step[i], -1e-3f) << i;
    EXPECT_LT(vol.first_step[i], 1e-3f) << i;
  }

  // A friction list of its own: roughness heights and Manning coefficient in the friction file at
  // that list's times; the bed shear stress only when switched on.
  dir.write("basin.tqcards",
            cards("TQR_VERSION 3.8\n", "TIME_LIST_2 1 0 1 0.5\nFRIC_OUT_TIMES_LIST 2\n"));
  r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards"});
  ASSERT_EQ(r.status, 0) << r.out;
  const fs::path fric = dir.path() / "basin_fric.h5";
  // List 2 runs from 0 to 1 h by 0.5 h, so the friction file has three times while the other
  // groups keep the five of list 1.
  EXPECT_EQ(read_dataset(fric, "Simulation/Roughness_Height_Total").times, (std::vector<double>{0.0, 0.5, 1.0}));
  EXPECT_EQ(read_dataset(fric, "Simulation/Mannings_Coefficient").status, 0);
  EXPECT_EQ(read_dataset(fric, "Simulation/Bed_Shear_Stress_Mean").status, -1);
  // The first run had put this dataset into the velocity file, so its absence also shows that the
  // file was started afresh.
  EXPECT_EQ(read_dataset(dir.path() / "basin_vel.h5", "Simulation/Roughness_Height_Total").status, -1);
}

// The cards define list 1 only, and the velocity group asks for list 5. The run must end with
// status 1 and a message that gives both the card and the number, so the user can find the entry.
TEST(OutputRun, ListNumberOutsideTheListsStops) {
  tqrtest::TempDir dir;
  dir.write("basin_grid.cart", basin_grid());
  dir.write("basin.tqcards", cards("TQR_VERSION 3.8\n", "VEL_OUT_TIMES_LIST 5\n"));
  auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Invalid time list number on card VEL_OUT_TIMES_LIST: 5"), std::string::npos)
      << r.out;
}

}  // namespace
