// The wave model's solution file, written from hand-built result fields and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "column_fixture.h"
#include "modeldata/voqa_calls.h"
#include "output/output.h"
#include "steering/steer_def.h"
#include "support/test_support.h"
#include "utilities/run_def.h"
#include "waves/wavemodel.h"

namespace fs = std::filesystem;
using tqr::g_wm;
using tqr::VqId;
using tqr::VqStatus;
using tqrtest::count_of;

namespace {

// These tests write solution files from hand-built fields and read them back. The file name is
// relative, so SetUp makes a temporary folder the working directory, and both the writer and
// read() find the file there. A test calls grid() to size and fill the record, adjusts g_wm, runs
// the writer through write() and checks each dataset with read(). The record, run and steering
// data are globals, so TearDown has to put them back for later tests.
class WaveSolFile : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    fs::current_path(dir.path());
    tqr::g_run.couplingmode = 1;
  }
  // The working directory is restored here, before the member dir is destroyed, so the temporary
  // folder is no longer in use when it goes.
  void TearDown() override {
    tqr::WAVEMODEL_DEFAULT();
    tqr::g_run.couplingmode = 3;
    tqr::g_steer = tqr::STEER_DEF{};
    fs::current_path(old_);
  }
  // A 4 x 3 grid whose fields hold distinct values per cell: height 10 I + J at oriented cell
  // (i, j) = (I, J) for imod 0.
  void grid(int ni = 4, int nj = 3) {
    wavetest::column_record(ni, nj, 5, 1, 5.0f, 10.0f);
    g_wm.files.voqa = "tqr-wave_sol.h5";
    // Record 1 makes the next write() replace an existing file, so a test can call grid() again
    // and start from an empty solution.
    g_wm.itms = 1;
    g_wm.wmidate2 = 1;
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) {
        // With fewer than 10 rows no two cells share a height, so a value names its cell: 23 can
        // only come from (2, 3).
        g_wm.wmhgt(i, j) = static_cast<float>(10 * i + j);
        g_wm.wmper(i, j) = 8.0f;
        g_wm.wmdir(i, j) = 0.0f;
      }
  }
  std::string write() { return tqrtest::capture_stdout([] { tqr::VOQAOUT_INLINE(); }); }
  tqrtest::TempDir dir;
  tqrtest::StopGuard guard;

 private:
  fs::path old_;
};

// Steps, values and attributes of one dataset of the file.
struct Read {
  bool present = false;
  int steps = 0;
  std::vector<double> times;
  std::vector<float> last;  // values of the last step
  std::string units, tunits;
  bool has_reftime = false;
  double reftime = 0.0;
  // -1 marks a location that was not read, since 0 is a value the tests expect.
  int loci = -1, locj = -1;
};

// Reads dataset name of n cells with ncomp values each, 1 for a scalar and 2 for a vector. If the
// file or the dataset does not open, present stays false, which is how the tests check that a
// dataset is absent.
Read read(const std::string& name, int n, int ncomp) {
  Read r;
  VqStatus st = 0;
  VqId f = -1, d = -1;
  tqr::VQ_OPEN_FILE("tqr-wave_sol.h5", true, f, st);
  if (st < 0) return r;
  tqr::VQ_OPEN_GROUP(f, "Dataset/" + name, d, st);
  if (st >= 0) {
    r.present = true;
    tqr::VQ_GET_DATASET_NUM_TIMES(d, r.steps, st);
    r.times.resize(r.steps);
    if (r.steps > 0) tqr::VQ_GET_DATASET_TIMES(d, r.steps, r.times.data(), st);
    // Vector components lie side by side per cell: with two of them, cell k counted from 0 is at
    // 2k and 2k + 1.
    r.last.resize(static_cast<size_t>(n) * ncomp);
    if (ncomp == 1)
      tqr::VQ_READ_SCALAR_VALUES_TIMESTEP(d, r.steps, n, r.last.data(), st);
    else
      tqr::VQ_READ_VECTOR_VALUES_TIMESTEP(d, r.steps, n, ncomp, r.last.data(), st);
    tqr::VQ_GET_DATASET_UNITS(d, r.units, st);
    tqr::VQ_GET_DATASET_TIME_UNITS(d, r.tunits, st);
    tqr::VQ_GET_DATASET_REFTIME(d, r.reftime, st);
    // A failed read of the reference time is a valid result here, not an error. The status must be
    // taken before the next call overwrites st.
    r.has_reftime = st >= 0;
    if (ncomp == 1)
      tqr::VQ_GET_SCALAR_DATA_LOC(d, r.loci, st);
    else
      tqr::VQ_GET_VECTOR_2D_DATA_LOCS(d, r.loci, r.locj, st);
    tqr::VQ_CLOSE_GROUP(d, st);
  }
  tqr::VQ_CLOSE_FILE(f, st);
  return r;
}

TEST_F(WaveSolFile, ThreeRecordsOfAWaveOnlyRun) {
  grid();
  g_wm.ibk = 2;
  g_wm.irs = 1;
  g_wm.wmdiss(2, 1) = -0.5f;
  std::string out;
  for (int rec = 1; rec <= 3; ++rec) {
    g_wm.itms = rec;
    g_wm.wmidate2 = rec;
    out += write();
  }
  const std::vector<std::string> names = {"Wave", "RadStress", "Height", "Period", "Direction",
                                          "Breaking-Dissipation"};
  std::vector<std::string> expect = {" \n BINARY FILE CREATED: tqr-wave_sol.h5\n"};
  for (const auto& n : names) expect.push_back(" CREATED DATASET - " + n + "\n");
  EXPECT_TRUE(tqrtest::contains_in_order(out, expect)) << out;
  // One line for the file and six for the datasets over all three records, so records 2 and 3
  // append without creating anything.
  EXPECT_EQ(count_of(out, "CREATED"), 7) << out;
  for (const auto& n : names) {
    SCOPED_TRACE(n);
    const bool vec = n == "Wave" || n == "RadStress";
    const Read r = read(n, 12, vec ? 2 : 1);
    ASSERT_TRUE(r.present);
    EXPECT_EQ(r.steps, 3);
    EXPECT_EQ(r.times, (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(r.units, "none");
    EXPECT_EQ(r.tunits, "Hours");
    EXPECT_FALSE(r.has_reftime);
    EXPECT_EQ(r.loci, 0);
    if (vec) {
      EXPECT_EQ(r.locj, 0);
    }
  }
  for (const char* absent : {"Depth", "Water_Level", "Currents"}) EXPECT_FALSE(read(absent, 12, 1).present);
  // Cell k = (J - 1) NI + I.
  const Read h = read("Height", 12, 1);
  for (int J = 1; J <= 3; ++J)
    for (int I = 1; I <= 4; ++I) EXPECT_FLOAT_EQ(h.last[(J - 1) * 4 + I - 1], 10.0f * I + J);
  // Index 1 is cell (2, 1), where the dissipation was set; its negative sign is kept.
  EXPECT_FLOAT_EQ(read("Breaking-Dissipation", 12, 1).last[1], -0.5f);

  // A rerun deletes the old file at its first record.
  g_wm.itms = 1;
  g_wm.wmidate2 = 7;
  const std::string again = write();
  EXPECT_NE(again.find("BINARY FILE CREATED"), std::string::npos);
  const Read r = read("Height", 12, 1);
  // The count drops from 3 steps to 1, so nothing of the earlier run is left.
  EXPECT_EQ(r.steps, 1);
  EXPECT_EQ(r.times, std::vector<double>{7.0});
}

TEST_F(WaveSolFile, ValuesTurnedToTheWorldAxes) {
  struct Case {
    const char* what;
    int imod;
    float az, dir, H, fx, fy;
    float D, wx, wy, rx, ry;
  };
  // The direction gains the azimuth: 300 + 90 stays 390, while -99.9 + 30 = -69.9 becomes 290.1.
  // The wave vector is H (cos D, sin D). Corner 1 turns the forcing a further quarter turn, (1, 2)
  // to (-2, 1), but leaves the direction alone.
  const Case cases[] = {
      {"direction above 360 kept", 0, 90.0f, 300.0f, 1.0f, 0.0f, 0.0f, 390.0f, 0.866f, 0.5f, 0.0f, 0.0f},
      {"negative direction wrapped", 0, 30.0f, -99.9f, 1.0f, 0.0f, 0.0f, 290.1f, 0.3437f, -0.9391f, 0.0f, 0.0f},
      {"wave vector", 0, 0.0f, 90.0f, 2.0f, 0.0f, 0.0f, 90.0f, 0.0f, 2.0f, 0.0f, 0.0f},
      {"forcing of corner 1", 1, 0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 0.0f, 1.0f, 0.0f, -2.0f, 1.0f},
      {"forcing of corner 1, azimuth 90", 1, 90.0f, 0.0f, 1.0f, 1.0f, 2.0f, 90.0f, 0.0f, 1.0f, -1.0f, -2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grid(3, 3);
    g_wm.irs = 1;
    g_wm.imod = c.imod;
    g_wm.wmazimuth = c.az;
    g_wm.wmhgt.fill(c.H);
    g_wm.wmdir.fill(c.dir);
    g_wm.wmfx.fill(c.fx);
    g_wm.wmfy.fill(c.fy);
    write();
    // Index 4 is the centre of the 3 x 3 grid, which stays in place under either corner's cell
    // order. Its vector components are at 8 and 9.
    EXPECT_NEAR(read("Direction", 9, 1).last[4], c.D, 1e-3f);
    const Read w = read("Wave", 9, 2), r = read("RadStress", 9, 2);
    EXPECT_NEAR(w.last[8], c.wx, 1e-3f);
    EXPECT_NEAR(w.last[9], c.wy, 1e-3f);
    EXPECT_NEAR(r.last[8], c.rx, 1e-5f);
    EXPECT_NEAR(r.last[9], c.ry, 1e-5f);
  }
  // Breaking indices as 0.0 and 1.0; the cell order of corner 1.
  grid(4, 3);
  g_wm.ibk = 1;
  g_wm.imod = 1;  // oriented 4 x 3 is the simulation grid of 3 x 4 cells
  g_wm.wmbrkidx(2, 3) = 1;
  write();
  const Read b = read("Breaking-Dissipation", 12, 1);
  // Oriented (i, j) = (2, 3) is simulation (I, J) = (3 + 1 - 3, 2) = (1, 2): k = 3 + 1.
  for (int k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(b.last[k], k == 3 ? 1.0f : 0.0f) << k;
  // The height of oriented cell (2, 3) lands at the same index as its breaking flag, so both
  // fields are re-ordered alike.
  EXPECT_FLOAT_EQ(read("Height", 12, 1).last[3], 23.0f);
}

TEST_F(WaveSolFile, CoupledRunDatasets) {
  tqr::g_run.couplingmode = 3;
  // 10800 s is 3 hours, and cycle n is stamped (n - 1) x 3, giving 0, 3 and 6 hours; the wave-only
  // run takes its times from wmidate2 instead.
  tqr::g_steer.steerinterval = 10800.0f;
  tqr::g_out.reftime = 2460000.5;
  for (int zb : {0, 1}) {
    SCOPED_TRACE(zb);
    tqr::g_steer.zbopt = zb;
    grid(3, 2);
    g_wm.imod = 1;  // oriented 3 x 2: the simulation grid has 2 columns and 3 rows
    for (int J = 1; J <= 3; ++J)
      for (int I = 1; I <= 2; ++I) {
        // These arrays are indexed on the simulation grid. The depths differ from the 5 m of the
        // oriented grid, so the Depth check below shows which of the two is written: 5 at the
        // first cell, not 11.
        g_wm.wmdep(I, J) = static_cast<float>(10 * I + J);
        g_wm.wmeta(I, J) = 0.5f;
        g_wm.wmu(I, J) = 1.0f;
        g_wm.wmv(I, J) = 0.0f;
      }
    // Oriented (3, 1) goes to I = 2 + 1 - 1 = 2, J = 3, so k = (3 - 1) x 2 + 2 = 6, which is index
    // 5 below.
    g_wm.wmdtot(3, 1) = -1.0f;  // simulation (2, 3)
    std::string out;
    for (int cyc = 1; cyc <= 3; ++cyc) {
      g_wm.itms = cyc;
      tqr::g_steer.steercycle = cyc;
      out += write();
    }
    const Read cur = read("Currents", 6, 2);
    ASSERT_TRUE(cur.present);
    EXPECT_EQ(cur.times, (std::vector<double>{0.0, 3.0, 6.0}));
    EXPECT_EQ(cur.loci, 0);
    // The two current components carry different locations, unlike the wave and stress vectors,
    // which have 0 for both.
    EXPECT_EQ(cur.locj, 4);
    EXPECT_FLOAT_EQ(cur.last[0], 1.0f);
    for (const char* n : {"Height", "Water_Level", "Currents"}) {
      const Read r = read(n, 6, std::string(n) == "Currents" ? 2 : 1);
      EXPECT_TRUE(r.has_reftime) << n;
      EXPECT_DOUBLE_EQ(r.reftime, 2460000.5) << n;
    }
    const Read depth = read("Depth", 6, 1);
    EXPECT_EQ(depth.present, zb > 0);
    if (zb > 0) {
      // Corner 1: the oriented grid's depth, re-ordered; the dry cell 0 or less.
      EXPECT_FLOAT_EQ(depth.last[5], -1.0f);
      EXPECT_FLOAT_EQ(depth.last[0], 5.0f);
    }
  }
}

TEST_F(WaveSolFile, FilesThatCannotBeUsedStopTheRun) {
  grid();
  // A file that is not model data met at a later record.
  dir.write("tqr-wave_sol.h5", "not model data\n");
  // A later record has to add to the existing file, so unreadable content stops the run instead of
  // being replaced.
  g_wm.itms = 2;
  std::string msg = tqrtest::stop_text([] { tqr::VOQAOUT_INLINE(); });
  EXPECT_NE(msg.find(" ERROR: ERROR CREATING VOQA FILE tqr-wave_sol.h5"), std::string::npos) << msg;
  // At the first record the same file is replaced.
  g_wm.itms = 1;
  write();
  EXPECT_TRUE(read("Height", 12, 1).present);
  // A folder of the name cannot be removed.
  fs::remove("tqr-wave_sol.h5");
  // The inner folder keeps the outer one from being empty, so a plain remove fails on it. The
  // record number is still 1, the case that deletes first.
  fs::create_directories("tqr-wave_sol.h5/inner");
  msg = tqrtest::stop_text([] { tqr::VOQAOUT_INLINE(); });
  EXPECT_NE(msg.find("Could not access: tqr-wave_sol.h5"), std::string::npos) << msg;
  // A solution file named as an input file stops before the input is touched.
  fs::remove_all("tqr-wave_sol.h5");
  // Record 1 would delete whatever has the output's name, so the final comparison of the contents
  // shows that the check on input files comes before the deletion.
  dir.write("case.dep", "1 1\n5\n");
  g_wm.files.dep = "case.dep";
  g_wm.files.voqa = "case.dep";
  msg = tqrtest::stop_text([] { tqr::VOQAOUT_INLINE(); });
  EXPECT_NE(msg.find("Wave output file is also an input file: case.dep"), std::string::npos) << msg;
  EXPECT_EQ(tqrtest::read_file(dir.path() / "case.dep"), "1 1\n5\n");
}

}  // namespace
