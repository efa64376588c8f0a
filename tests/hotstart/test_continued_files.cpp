// Continuing from ASCII hot-start sets and continuing the text outputs of an earlier run in the
// same folder: the seiche of a closed basin of 20 x 3 cells of 100 m.
//
// A set that is not whole (one file of another time, one missing, one cut short) is never
// continued from: the run stops naming the file. A continuation whose earlier run went past the
// hot-start time (and was stopped in the middle of a record) leaves every text output (ASCII
// solutions, Tecplot history, observation cells, save points) and the solution file's cell areas
// as the uninterrupted run leaves them: each time once, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "hotstart/hot_files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int kNx = 20, kNy = 3;

// Grid and a seiche initial condition (5 cm, first mode) as an ASCII super file.
void write_inputs(const fs::path& folder) {
  fs::create_directories(folder);
  std::ofstream(folder / "basin_grid.cart") << tqrtest::cart_grid_text(kNx, kNy, 100.0f, 5.0f);
  std::ostringstream dat;
  dat << "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND " << kNx * kNy << "\nNC " << kNx * kNy
      << "\nNAME \"Water_Elevation\"\nTS 0 0.0\n";
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i) dat << 0.05 * std::cos(std::numbers::pi * (i + 0.5) / kNx) << "\n";
  dat << "ENDDS\n";
  std::ofstream(folder / "ic_eta.dat") << dat.str();
  std::ofstream(folder / "ic.sup") << "SUPER\nSCAT2D \"basin.xy\"\nDATA \"ic_eta.dat\"\n";
}

std::string cards(const std::string& extra) {
  return "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
         "TIME_LIST_1 1 0 2 0.05 hrs\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n" +
         extra + "END_PARAMETERS\n";
}

tqrtest::RunResult run(const fs::path& folder, const std::string& extra) {
  std::ofstream(folder / "basin.tqcards") << cards(extra);
  return tqrtest::run_tqr2d(folder.string(), {"basin.tqcards", "--non-interactive"});
}

std::vector<std::string> set_members(const fs::path& sup) {
  std::vector<std::string> files;
  for (const std::string& l : tqrtest::read_lines(sup)) {
    const size_t q = l.find('"');
    if (l.rfind("DATA", 0) == 0 && q != std::string::npos) files.push_back(l.substr(q + 1, l.rfind('"') - q - 1));
  }
  return files;
}

const std::string kAsciiHot = "OUTPUT_FILE_TYPE ASCII\nAUTO_HOT_START_INTERVAL 0.1 hrs\n";
const std::string kFromSet = "INITIAL_CONDITION_FILE \"ASCII_HotStart/AutoHotStart.sup\"\nSIMULATION_DURATION 0.3 hrs\n";

// Every file of the recurring ASCII set in turn: taken from the set of 0.1 h into the set of
// 0.2 h, removed, or cut to half its length. Each such set stops the continuation (exit 1)
// naming that file; the whole set continues.
TEST(AsciiHotStartSet, AFileOfAnotherTimeMissingOrCutStopsNamingIt) {
  tqrtest::TempDir dir;
  const fs::path early = dir.path() / "early", late = dir.path() / "late";
  write_inputs(early);
  write_inputs(late);
  const std::string ic = "INITIAL_CONDITION_FILE \"ic.sup\"\n";
  ASSERT_EQ(run(early, ic + kAsciiHot + "SIMULATION_DURATION 0.1 hrs\n").status, 0);
  ASSERT_EQ(run(late, ic + kAsciiHot + "SIMULATION_DURATION 0.2 hrs\n").status, 0);
  const std::vector<std::string> members = set_members(late / "ASCII_HotStart/AutoHotStart.sup");
  // Levels, currents, wet flags, face fluxes and the step state beyond them.
  ASSERT_GE(members.size(), 8u);
  // The set of 0.1 h lies in the first folder, that of 0.2 h in the second: the same files.
  const std::vector<std::string> early_members = set_members(early / "ASCII_HotStart/AutoHotStart.sup");
  ASSERT_EQ(early_members.size(), members.size());
  for (size_t k = 0; k < members.size(); ++k)
    EXPECT_EQ(fs::path(early_members[k]).filename(), fs::path(members[k]).filename()) << members[k];

  const fs::path trial = dir.path() / "trial";
  auto fresh = [&] {
    fs::remove_all(trial);
    fs::copy(late, trial, fs::copy_options::recursive);
  };
  fresh();
  const auto whole = run(trial, kAsciiHot + kFromSet);
  ASSERT_EQ(whole.status, 0) << whole.out;
  EXPECT_NE(whole.out.find("Hot Start Time:        0.200 hours"), std::string::npos) << whole.out;

  enum Fault { kEarlier, kMissing, kCut };
  for (const std::string& m : members)
    for (Fault fault : {kEarlier, kMissing, kCut}) {
      SCOPED_TRACE(m + (fault == kEarlier ? " of 0.1 h" : fault == kMissing ? " missing" : " cut short"));
      fresh();
      const fs::path file = trial / m;
      ASSERT_TRUE(fs::exists(file));
      if (fault == kEarlier) {
        fs::copy_file(early / "ASCII_HotStart/AutoHotStart_1" / fs::path(m).filename(), file,
                      fs::copy_options::overwrite_existing);
      } else if (fault == kMissing) {
        fs::remove(file);
      } else {
        fs::resize_file(file, fs::file_size(file) / 2);
      }
      const auto r = run(trial, kAsciiHot + kFromSet);
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_NE(r.out.find(m), std::string::npos) << r.out;
      if (fault == kEarlier) {
        EXPECT_NE(r.out.find("Differing times in Hot Start files"), std::string::npos) << r.out;
      }
      EXPECT_EQ(r.out.find("START OF SIMULATION"), std::string::npos) << r.out;
    }
}

std::string without_creation_date(const fs::path& file) {
  std::string out;
  for (const std::string& l : tqrtest::read_lines(file))
    if (l.rfind("CREATION_DATE", 0) != 0) out += l + "\n";
  return out;
}

// Every output on: model-data and ASCII solutions, Tecplot files, cell areas, the maximum level,
// observation cells and save points.
const std::string kAllOutputs =
    "OUTPUT_FILE_TYPE BOTH\nGLOBAL_TECPLOT_FILES ON\nOUTPUT_CELL_AREA ON\nMAXIMUM_WATER_LEVEL_OUTPUT ON\n"
    "TIME_SERIES_INCREMENT 180\nELEV_OBS_CELLS_BEGIN\n  10 mid\nELEV_OBS_CELLS_END\n"
    "SAVE_POINT_LABEL \"Basin\"\nHYDRO_OUTPUT_INTERVAL 0.05 hrs\nSAVE_POINT \"P\" 0 950.0 150.0 HYDRO\n";

// The uninterrupted run of 0.5 h against a run that went on to 0.7 h past its hot start at 0.25 h,
// was cut in the middle of a record of its ASCII level file and of its Tecplot history, and is
// continued from that hot start to 0.5 h in the same folder.
TEST(ContinuedRun, TextOutputsHoldEachTimeOnceAsTheUninterruptedRun) {
  tqrtest::TempDir dir;
  const fs::path a = dir.path() / "a", b = dir.path() / "b";
  write_inputs(a);
  write_inputs(b);
  const std::string ic = "INITIAL_CONDITION_FILE \"ic.sup\"\n";
  auto r = run(a, ic + kAllOutputs + "SIMULATION_DURATION 0.5 hrs\n");
  ASSERT_EQ(r.status, 0) << r.out;
  r = run(b, ic + kAllOutputs + "SIMULATION_DURATION 0.7 hrs\nHOT_START_TIME 0.25 hrs\n");
  ASSERT_EQ(r.status, 0) << r.out;
  // The stop in the middle of a record.
  std::ofstream(b / "ASCII_Solutions/basin_eta.dat", std::ios::app) << "TS 0       0.7500\n  1.00000E-02\n";
  std::ofstream(b / "basin_tecplot.his", std::ios::app) << " title= \"TQR2D Results\"\n variables = \"x\",\"y\"\n";
  r = run(b, kAllOutputs + "INITIAL_CONDITION_FILE \"ASCII_HotStart/SingleHotStart.sup\"\nSIMULATION_DURATION 0.5 hrs\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Output files cut back to the hot-start time (0.2500 hrs) to continue:"), std::string::npos)
      << r.out;

  int compared = 0;
  for (const auto& e : fs::recursive_directory_iterator(a)) {
    const std::string ext = e.path().extension().string();
    const fs::path rel = fs::relative(e.path(), a);
    if (rel.string().rfind("ASCII_HotStart", 0) == 0 || rel == "TQR_DIAG.txt") continue;
    if (ext != ".dat" && ext != ".his" && ext != ".txt" && ext != ".sp" && ext != ".sup") continue;
    ASSERT_TRUE(fs::exists(b / rel)) << rel;
    EXPECT_EQ(without_creation_date(b / rel), without_creation_date(e.path())) << rel;
    ++compared;
  }
  // Levels and currents as ASCII, cell areas, maximum level, super file, Tecplot snapshot and
  // history, one observation file and four save-point files at least.
  EXPECT_GE(compared, 10);
  const std::string his = tqrtest::read_file(b / "basin_tecplot.his");
  EXPECT_EQ(tqrtest::count_of(his, "zone t=\"0.4\""), 1u);
  EXPECT_EQ(tqrtest::count_of(his, "zone t=\"0.6\""), 0u);

  // The model-data files: the cell areas once, at time 0, and every dataset as the uninterrupted
  // run's.
  const hottest::FileData sol = hottest::read_all(b / "basin_sol.h5");
  ASSERT_EQ(sol.count("Simulation/Cell_Area"), 1u);
  EXPECT_EQ(sol.at("Simulation/Cell_Area").times, std::vector<double>{0.0});
  hottest::expect_same_file(a / "basin_sol.h5", b / "basin_sol.h5", 3);
}

}  // namespace
