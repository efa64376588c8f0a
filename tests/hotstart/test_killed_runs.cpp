// Runs killed inside the write of a model-data record and continued from their hot start. A
// channel of 20 x 3 cells of 10 m with a sill, the level held 5 cm higher at its west end, sand in
// motion; separate compressed files for levels, currents, sediment and morphology, and the
// statistics of the whole run written at its end. The earlier run writes its hot start at 1.5 h
// and is killed (SIGKILL, through the TQR_KILL_IN_RECORD switch of the test build) at a chosen stage of one
// record; the continuation must leave every dataset of every output file readable whole and equal
// to the uninterrupted run's, or stop naming the file and the dataset.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hotstart/hot_files.h"
#include "modeldata/voqa_calls.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace tqr;

namespace {

constexpr int kNx = 20, kNy = 3;
const char* const kFiles[] = {"chan_wse.h5", "chan_vel.h5", "chan_sed.h5", "chan_morph.h5", "chan_stat.h5"};

void write_case(const fs::path& folder, const std::string& extra) {
  fs::create_directories(folder);
  std::vector<float> depth;
  for (int j = 0; j < kNy; ++j)
    for (int i = 1; i <= kNx; ++i) depth.push_back(i == 10 ? 1.0f : 3.0f);
  std::ofstream(folder / "chan_grid.cart")
      << tqrtest::cart_grid_text(std::vector<float>(kNx, 10.0f), std::vector<float>(kNy, 10.0f), depth);
  std::string w, e;
  for (int j = 0; j < kNy; ++j) w += std::to_string(j * kNx + 1) + " ", e += std::to_string(j * kNx + kNx) + " ";
  std::ofstream(folder / "chan.bid") << "2\n3\n" << w << "\n3\n" << e << "\n";
  std::ofstream(folder / "chan.tqcards")
      << "TQR_VERSION 5.4\nGRID_FILE \"chan_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
         "SIMULATION_DURATION 2 hrs\nRAMP_DURATION 0.1 hrs\nTIME_LIST_1 1 0 2 0.1 hrs\nVEL_OUT_TIMES_LIST 1\n"
         "WSE_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\nSED_OUT_TIMES_LIST 1\nVOQA_COMPRESSION ON\n"
         "GLOBAL_STATISTICS 0 2 0 hrs\n"
         "BOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\" 1\n  WSE_BEGIN\n    WSE_CONSTANT 0.05\n  WSE_END\nBOUNDARY_END\n"
         "BOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\" 2\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n  WSE_END\nBOUNDARY_END\n"
         "CALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_FORMULA VAN_RIJN\nSEDIMENT_GRAIN_SIZE 0.2 mm\n"
      << extra << "END_PARAMETERS\n";
}

tqrtest::RunResult run(const fs::path& folder, const std::string& extra, const std::string& kill = "") {
  write_case(folder, extra);
  std::vector<std::string> args = {"chan.tqcards", "--non-interactive"};
  if (kill.empty()) return tqrtest::run_tqr2d(folder.string(), args);
  // The test build's switch, read from the environment of the run only.
  ::setenv("TQR_KILL_IN_RECORD", kill.c_str(), 1);
  auto r = tqrtest::run_tqr2d_test_build(folder.string(), args);
  ::unsetenv("TQR_KILL_IN_RECORD");
  return r;
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

// Every dataset of the file read in full (a copy rebuilt from it reads each one back); the path
// of the first that cannot be read, "" when all can.
std::string unreadable(const fs::path& file) {
  const fs::path copy = file.string() + ".check";
  fs::remove(copy);
  std::string bad;
  VqStatus st = 0;
  VQ_REBUILD_FILE(file.string(), copy.string(), {}, bad, st);
  fs::remove(copy);
  return st < 0 ? (bad.empty() ? "/" : bad) : "";
}

const fs::path& uninterrupted() {
  static tqrtest::TempDir dir;
  static const fs::path a = [] {
    const fs::path p = dir.path() / "a";
    const auto r = run(p, "");
    EXPECT_EQ(r.status, 0) << tail(r.out);
    return p;
  }();
  return a;
}

}  // namespace

// Kills at each stage of a record (after "NumTimes", "Times", the extent of "Values", "Mins" and
// "Maxs", the values) in the solution files, the sediment file and the end-of-run statistics:
// the killed run ends by the signal, the continuation ends with 0 and leaves every file as the
// uninterrupted run does.
TEST(KilledRun, ContinuationRewritesTheRecordCutOffAndEqualsTheUninterruptedRun) {
  const fs::path& a = uninterrupted();
  const char* const kills[] = {
      "Simulation/Capacity@1.7#2",         "Simulation/Capacity@1.7#4",         "Simulation/Capacity@1.7#5",
      "Simulation/Current_Velocity@1.9#5", "Simulation/Water_Elevation@1.6#4",  "Simulation/Sed_Transp_Gross_Mag@2#1",
      "Simulation/Sed_Transp_Gross_Mag@2#5",
  };
  for (const char* kill : kills) {
    SCOPED_TRACE(kill);
    tqrtest::TempDir dir;
    const fs::path b = dir.path() / "b";
    const auto r1 = run(b, "HOT_START_TIME 1.5 hrs\n", kill);
    ASSERT_NE(r1.status, 0) << "the run was not killed\n" << tail(r1.out);
    ASSERT_TRUE(fs::exists(b / "SingleHotStart.h5"));
    const auto r2 = run(b, "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n");
    ASSERT_EQ(r2.status, 0) << tail(r2.out);
    for (const char* f : kFiles) {
      SCOPED_TRACE(f);
      ASSERT_TRUE(fs::exists(b / f));
      EXPECT_EQ(unreadable(b / f), "");
      hottest::expect_same_file(a / f, b / f, 1);
    }
  }
}

// A record at or before the hot-start time that cannot be read (a chunk of the sediment file's
// capacity at 0.5 h overwritten): the continuation stops (status 1, no crash) naming the file
// and the dataset, and leaves the file as it was.
TEST(KilledRun, DamagedRecordBeforeTheHotStartStopsNamingFileAndDataset) {
  tqrtest::TempDir dir;
  const fs::path b = dir.path() / "b";
  ASSERT_EQ(run(b, "HOT_START_TIME 1.5 hrs\nSIMULATION_DURATION 1.5 hrs\n").status, 0);
  const fs::path sed = b / "chan_sed.h5";
  haddr_t addr = HADDR_UNDEF;
  hsize_t size = 0;
  {
    const hid_t f = H5Fopen(sed.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    const hid_t d = H5Dopen2(f, "Simulation/Capacity/Values", H5P_DEFAULT);
    ASSERT_GE(d, 0);
    const hsize_t offset[2] = {5, 0};  // the record of 0.5 h
    unsigned mask = 0;
    EXPECT_GE(H5Dget_chunk_info_by_coord(d, offset, &mask, &addr, &size), 0);
    H5Dclose(d);
    H5Fclose(f);
  }
  ASSERT_NE(addr, HADDR_UNDEF);
  ASSERT_GT(size, 8u);
  {
    std::fstream io(sed, std::ios::in | std::ios::out | std::ios::binary);
    io.seekp(static_cast<std::streamoff>(addr + 2));
    const std::string junk(static_cast<size_t>(size - 4), '\x5a');
    io.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  ASSERT_EQ(unreadable(sed), "Simulation/Capacity/Values");
  const auto before = tqrtest::read_file(sed);
  const auto r = run(b, "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n");
  EXPECT_EQ(r.status, 1) << tail(r.out);
  EXPECT_NE(r.out.find("ERROR: Damaged record in the output file: chan_sed.h5"), std::string::npos) << tail(r.out);
  EXPECT_NE(r.out.find("Dataset: Simulation/Capacity/Values"), std::string::npos) << tail(r.out);
  EXPECT_EQ(tqrtest::read_file(sed), before);
  for (const auto& e : fs::directory_iterator(b))
    EXPECT_EQ(e.path().string().find(".rebuild"), std::string::npos) << e.path();
}
