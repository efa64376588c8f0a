// The real program with ASCII and Tecplot solution output on a closed basin: dataset files at the
// model-data times, the super file, debug-mode extents and the Tecplot cadence.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../flow/wetdry_test_util.h"
#include "../main/tel_fixture.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "io/ascii_datasets.h"
#include "io/ascii_solutions.h"
#include "modeldata/voqa_calls.h"
#include "output/output.h"
#include "sediment/sediment.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace tqr;

namespace {

// A 3 x 3 basin of 100 m cells, 2 m deep; the first cell's bed lies 1 m above the water (dry).
std::string basin_grid() {
  std::vector<float> depths(9, 2.0f);
  // Entry 0 becomes cell 1 in the program's one-based arrays, which is why the checks on wet cells
  // start at index 2.
  depths[0] = -1.0f;
  return tqrtest::cart_grid_text({100, 100, 100}, {100, 100, 100}, depths);
}

// Run control shared by the whole-program tests: 60 steps of 60 s, with water level and velocity
// due at 0, 0.25, 0.5, 0.75 and 1 h. The extra cards are spliced in just before END_PARAMETERS, so
// each one must end with its own newline or it would run into that card.
std::string cards(const std::string& extra) {
  return "TQR_VERSION 3.8\nGRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n"
         "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 1 hrs\n"
         "STARTING_DATE_TIME 2024-03-07 06:00:00\nTIME_LIST_1 1 0 1 0.25\n"
         "WSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n" +
         extra + "END_PARAMETERS\n";
}

using tqrtest::count_of;

// The scalar and vector datasets of one solution file, held apart because the reader returns them
// in separate lists.
struct DatFile {
  std::vector<SCALDATTYPE> scal;
  std::vector<VECDATTYPE> vec;
};

DatFile read_dat(const fs::path& file) {
  DatFile d;
  int ns = 0, nv = 0;
  READ_DAT(file.string(), ns, d.scal, nv, d.vec);
  // The counts from the reader decide how many entries remain, so a test that checks size() is
  // checking the number of datasets found in the file.
  d.scal.resize(static_cast<size_t>(ns));
  d.vec.resize(static_cast<size_t>(nv));
  return d;
}

// Copies the first n entries of a one-based time array. Quarter hours are exact in binary, so the
// widened floats can be compared with double literals without a tolerance.
std::vector<double> times_of(const Array1<float>& t, int n) {
  std::vector<double> out;
  for (int k = 1; k <= n; ++k) out.push_back(t(k));
  return out;
}

// Times of a model-data dataset.
std::vector<double> voqa_times(const fs::path& file, const std::string& path) {
  VqStatus st = 0;
  VqId f = -1, g = -1;
  std::vector<double> t;
  VQ_OPEN_FILE(file.string(), true, f, st);
  // A file that cannot be opened gives an empty list, which then fails the caller's comparison
  // with the expected times instead of ending the test program.
  if (st < 0) return t;
  VQ_OPEN_GROUP(f, path, g, st);
  if (st >= 0) {
    int nt = 0;
    VQ_GET_DATASET_NUM_TIMES(g, nt, st);
    // Filled with -1, which is no output time, so entries that the read left untouched could not
    // pass for real ones.
    t.assign(static_cast<size_t>(nt), -1.0);
    if (nt > 0) VQ_GET_DATASET_TIMES(g, nt, t.data(), st);
    VQ_CLOSE_GROUP(g, st);
  }
  // Reached whether or not the group was opened, so a missing dataset path does not leave the file
  // open.
  VQ_CLOSE_FILE(f, st);
  return t;
}

// Runs the program once with both output forms and holds each against the same list of times, then
// checks that the super file and the console show no doubled entries.
TEST(AsciiOutput, BothFormsWriteTheSameTimesAndTheSuperFileListsEachFileOnce) {
  tqrtest::TempDir dir;
  dir.write("basin_grid.cart", basin_grid());
  dir.write("basin.tqcards", cards("OUTPUT_FILE_TYPE BOTH\nTOTAL_DEPTH_OUTPUT ON\n"));
  const auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards"});
  ASSERT_EQ(r.status, 0) << r.out;

  const std::vector<double> expected = {0.0, 0.25, 0.5, 0.75, 1.0};
  EXPECT_EQ(voqa_times(dir.path() / "basin_wse.h5", "Simulation/Water_Elevation"), expected);
  const fs::path ascii = dir.path() / "ASCII_Solutions";

  const DatFile eta = read_dat(ascii / "basin_eta.dat");
  ASSERT_EQ(eta.scal.size(), 1u);
  EXPECT_EQ(eta.scal[0].name, "Water_Elevation");
  EXPECT_EQ(eta.scal[0].nd, 9);
  EXPECT_EQ(eta.scal[0].timeunits, "hours");
  EXPECT_EQ(times_of(eta.scal[0].times, eta.scal[0].nts), expected);
  // Nothing drives the closed basin, so the level must stay at zero in each wet cell at all output
  // times. Cell 1 is left out because it is dry.
  for (int k = 1; k <= eta.scal[0].nts; ++k)
    for (int i = 2; i <= 9; ++i) EXPECT_FLOAT_EQ(eta.scal[0].values(i, k), 0.0f) << i << " " << k;

  // Total depth: not masked, so the dry cell holds its depth where the model-data file has -999.
  const DatFile h = read_dat(ascii / "basin_h.dat");
  ASSERT_EQ(h.scal.size(), 1u);
  EXPECT_EQ(times_of(h.scal[0].times, h.scal[0].nts), expected);
  // Cell 1 at the fifth time, 1 h. Its bed is 1 m above the water, yet the file must hold a small
  // positive depth, neither -1 nor the no-data value.
  const float hdry = h.scal[0].values(1, 5);
  EXPECT_GT(hdry, 0.0f);
  EXPECT_LT(hdry, 0.2f);
  EXPECT_FLOAT_EQ(h.scal[0].values(5, 5), 2.0f);

  const DatFile vel = read_dat(ascii / "basin_vel.dat");
  ASSERT_EQ(vel.vec.size(), 1u);
  EXPECT_EQ(vel.vec[0].name, "Current_Velocity");
  EXPECT_EQ(vel.vec[0].nd, 9);
  EXPECT_EQ(times_of(vel.vec[0].times, vel.vec[0].nts), expected);

  // The super file names the scatter points and every dataset file exactly once.
  const std::string sup = tqrtest::read_file(ascii / "basin_sol.sup");
  // A search that may match at position 0 alone, so this tests that the file starts with these two
  // lines.
  EXPECT_EQ(sup.rfind("SUPER\nSCAT2D", 0), 0u) << sup;
  // The closing quote ties each match to the end of a quoted file name. Together with the total of
  // three DATA lines below, this rules out both repeated and additional entries.
  for (const char* f : {"basin_eta.dat\"", "basin_vel.dat\"", "basin_h.dat\""})
    EXPECT_EQ(count_of(sup, f), 1u) << f << "\n" << sup;
  EXPECT_EQ(count_of(sup, "DATA "), 3u) << sup;

  // One header per output time for both forms together.
  EXPECT_EQ(count_of(r.out, " WRITING GLOBAL OUTPUT - "), 5u) << r.out;
}

// Compares the complete folder listing with the expected names, so a switch that writes too much
// fails just as one that writes nothing does.
TEST(AsciiOutput, EachSwitchAddsItsFilesAndNoOthers) {
  tqrtest::TempDir dir;
  dir.write("basin_grid.cart", basin_grid());
  dir.write("basin.tqcards",
            cards("OUTPUT_FILE_TYPE ASCII\nEDDY_OUT_TIMES_LIST 1\nVELOCITY_GRADIENT_OUTPUT ON\n"
                  "VELOCITY_CURVATURE_OUTPUT ON\nSTREAMWISE_CURVATURE_OUTPUT ON\n"
                  "WATER_LEVEL_GRADIENT_OUTPUT ON\nPRESSURE_GRADIENT_OUTPUT ON\n"
                  "PRESSURE_CORRECTION_OUTPUT ON\nPRESSURE_CORRECTION_GRADIENT_OUTPUT ON\n"
                  "TOTAL_VEL_OUTPUT ON\n"));
  const auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards"});
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(dir.path() / "ASCII_Solutions"))
    if (e.path().extension() == ".dat") files.push_back(e.path().filename().string());
  // Directory iteration has no defined order, so both lists are sorted before they are compared.
  std::sort(files.begin(), files.end());
  // The total velocity needs the wave mass flux, which this run does not have.
  std::vector<std::string> expected;
  for (const char* l : {"eta", "detax", "detay", "dpx", "dpy", "pp", "dppx", "dppy", "vel", "dux", "duy",
                        "dvx", "dvy", "d2udx2", "d2udy2", "d2vdx2", "d2vdy2", "curv", "vis"})
    expected.push_back(std::string("basin_") + l + ".dat");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files, expected);
  const DatFile vis = read_dat(dir.path() / "ASCII_Solutions" / "basin_vis.dat");
  ASSERT_EQ(vis.scal.size(), 1u);
  EXPECT_EQ(vis.scal[0].name, "Eddy_Viscosity");
  // The eddy viscosity follows time list 1 through its own card, which gives the same five
  // quarter-hour times.
  EXPECT_EQ(vis.scal[0].nts, 5);
}

// With debug mode on, the files must also cover the dummy cells, numbered after the nine active
// ones, and their water level must agree with the pressure written for the same cell and time.
TEST(AsciiOutput, DebugModeWritesEveryCellWithTheDummyLevelsFromThePressure) {
  tqrtest::TempDir dir;
  dir.write("basin_grid.cart", basin_grid());
  dir.write("basin.tqcards",
            cards("OUTPUT_FILE_TYPE ASCII\nDEBUG_MODE ON\nPRESSURE_OUTPUT ON\n"));
  const auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards"});
  ASSERT_EQ(r.status, 0) << r.out;
  const fs::path ascii = dir.path() / "ASCII_Solutions";
  // The ASCII type on its own must not leave a model-data file behind.
  EXPECT_FALSE(fs::exists(dir.path() / "basin_wse.h5"));

  const DatFile eta = read_dat(ascii / "basin_eta.dat");
  const DatFile p = read_dat(ascii / "basin_p.dat");
  ASSERT_EQ(eta.scal.size(), 1u);
  ASSERT_EQ(p.scal.size(), 1u);
  const int nd = eta.scal[0].nd;
  // Without this the loop over cells 10 to nd would be empty and would prove nothing.
  EXPECT_GT(nd, 9);  // active and dummy cells
  EXPECT_EQ(p.scal[0].nd, nd);
  EXPECT_EQ(eta.scal[0].nts, 5);
  // The scatter points cover the same cells.
  EXPECT_NE(tqrtest::read_file(ascii / "basin.xy").find("IXY " + std::string(6 - std::to_string(nd).size(), ' ') +
                                                        std::to_string(nd)),
            std::string::npos);
  for (int k = 1; k <= eta.scal[0].nts; ++k)
    for (int i = 10; i <= nd; ++i) {
      // Pressure divided by gravity gives a level in metres, so a dummy cell with a pressure of
      // 0.981 must show a level of 0.1.
      EXPECT_FLOAT_EQ(eta.scal[0].values(i, k), p.scal[0].values(i, k) / 9.81f) << i << " " << k;
      EXPECT_GT(eta.scal[0].values(i, k), -1.0f) << i << " " << k;  // not the no-data value
    }
  // Residual datasets come with debug mode.
  EXPECT_TRUE(fs::exists(ascii / "basin_rsp.dat"));
  EXPECT_TRUE(fs::exists(ascii / "basin_rsu.dat"));
}

// In-process run whose flow step is scripted: the pressure of every cell, dummy cells included,
// is set, while the dummy cells' water level is left at a value that the pressure contradicts.
using ScriptedRun = tqrtest::FlowRunTest;

void scripted_pressure() {
  FLOW_DEF& f = g_flow;
  const float level = g_time.timesec / 3600.0f;
  for (long i = 1; i <= g_geo.ncellsD; ++i) {
    f.p(i) = f.grav * (level + 0.01f * static_cast<float>(i));
    // Active cells get a level that matches their pressure. Dummy cells get 77, far from anything
    // the pressure gives, so a writer that copied eta for them would be caught.
    f.eta(i) = i <= g_geo.ncells ? f.p(i) * f.gravinv : 77.0f;
  }
}

TEST_F(ScriptedRun, DummyCellsWriteTheLevelOfTheirPressure) {
  // Set before the run starts, so that the scripted pressure is in place for its flow steps.
  g_flow_imp_test_hook = scripted_pressure;
  run_case(tqrtest::run_cards("0.5") + "OUTPUT_FILE_TYPE ASCII\nDEBUG_MODE ON\nTIME_LIST_1 1 0 0.5 0.25\nWSE_OUT_TIMES_LIST 1\n");
  ASSERT_GT(g_geo.ncellsD, g_geo.ncells);
  const DatFile eta = read_dat(dir.path() / "ASCII_Solutions" / "case_eta.dat");
  ASSERT_EQ(eta.scal.size(), 1u);
  ASSERT_EQ(eta.scal[0].nd, g_geo.ncellsD);
  EXPECT_EQ(times_of(eta.scal[0].times, eta.scal[0].nts), (std::vector<double>{0.0, 0.25, 0.5}));
  // Record 1 is time 0 and is left out; record k belongs to 0.25 * (k - 1) hours. Cell 12 in
  // record 3 must therefore read 0.5 + 0.12 = 0.62.
  for (int k = 2; k <= eta.scal[0].nts; ++k)
    for (int i = 1; i <= g_geo.ncellsD; ++i)
      EXPECT_NEAR(eta.scal[0].values(i, k), 0.25f * static_cast<float>(k - 1) + 0.01f * static_cast<float>(i), 1.0e-5f)
          << i << " " << k;
}

// The sediment group on its own, written in-process at a list time of 0.5 h.
struct SedimentGroup : wdtest::FlowStateTest {
  // The copies are taken when the fixture is built, before a test changes the globals, and put
  // back ahead of the base class's own clean-up.
  OUT_DEF saved_out = g_out;
  SED_DEF saved_sed = g_sed;
  void TearDown() override {
    g_out = saved_out;
    g_sed = saved_sed;
    FlowStateTest::TearDown();
  }
  // Sets up a small uniform grid with constant sediment fields, writes the output once for the
  // given transport model and returns the solution folder. It can be called again within a test,
  // since it creates the folder and the super file anew.
  fs::path write(int sedmodel) {
    uniform(3, 2, 10.0f, 2.0f);
    const long n = g_geo.ncellsD;
    SED_DEF& sd = g_sed;
    sd.sedmodel = sedmodel;
    sd.Ct.resize(n, 0.3f), sd.Ctstar.resize(n, 0.4f), sd.qtx.resize(n, 0.1f), sd.qty.resize(n, 0.0f);
    sd.rs.resize(n, 0.6f);
    g_out.concout = {false, true, true, true};
    // All groups are switched off first, so that the files found afterwards come from the sediment
    // group.
    for (int g = 1; g <= noutgroups; ++g) g_out.outlist(g).on = false;
    OUTPUT_TIME_LIST& grp = g_out.outlist(kSED);
    grp.on = true, grp.ntimes = 1, grp.itime = 1;
    grp.times.resize(1, 0.5);
    g_run.flowpath = dir.str() + "/";
    g_run.casename = "bay";
    // The folder has to exist before the super file is written into it.
    fs::create_directory(dir.path() / "ASCII_Solutions");
    WRITE_SUP_FILE((dir.path() / "ASCII_Solutions" / "bay").string());
    g_time.dtime = 60.0f;
    g_time.dtime8 = 60.0;
    // The clock fields must agree with one another and with the list: step 30 of 60 s is 1800 s,
    // which is the list time of 0.5 h.
    g_time.ntime = 30;
    g_time.timesec8 = 1800.0;
    g_time.timehrs = 0.5f;
    bool flag = false;
    tqrtest::capture_stdout([&] { WRITE_OUTPUT_SUP(flag); });
    EXPECT_TRUE(flag);  // the header was printed
    return dir.path() / "ASCII_Solutions";
  }
};

TEST_F(SedimentGroup, DatasetsAndNoCapacityWithTheExnerModel) {
  const fs::path folder = write(1);
  for (const char* f : {"bay_Ct.dat", "bay_Ctstar.dat", "bay_Qt.dat", "bay_rs.dat"})
    EXPECT_TRUE(fs::exists(folder / f)) << f;
  const DatFile qt = read_dat(folder / "bay_Qt.dat");
  ASSERT_EQ(qt.vec.size(), 1u);
  EXPECT_EQ(qt.vec[0].name, "Total_Sediment_Transport");
  EXPECT_FLOAT_EQ(qt.vec[0].value(1, 1, 1), 0.1f);
  EXPECT_FLOAT_EQ(qt.vec[0].times(1), 0.5f);

  // Clears the first call's files; otherwise the old bay_Ctstar.dat would still be there and the
  // check for its absence would fail.
  fs::remove_all(folder);
  write(3);
  EXPECT_TRUE(fs::exists(folder / "bay_Ct.dat"));
  EXPECT_FALSE(fs::exists(folder / "bay_Ctstar.dat"));
}

// Zone titles of a Tecplot history file.
std::vector<std::string> zones(const fs::path& his) {
  std::vector<std::string> z;
  for (const std::string& line : tqrtest::read_lines(his))
    if (line.rfind(" zone t=\"", 0) == 0) z.push_back(line.substr(9, line.find('"', 9) - 9));
  return z;
}

// Three runs share one folder: a cold start over an old history file, a cold start that also saves
// a hot-start file, and a run that continues from it.
TEST(TecplotOutput, SnapshotEveryEvenStepHistoryEveryTwelveAndAHotStartAppends) {
  tqrtest::TempDir dir;
  dir.write("basin_grid.cart", basin_grid());
  dir.write("basin.tqcards", cards("GLOBAL_TECPLOT_FILES ON\n"));
  // Left from a supposed earlier run, to show that a cold start replaces the history instead of
  // adding to it.
  dir.write("basin_tecplot.his", "an earlier run\n");
  auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards"});
  ASSERT_EQ(r.status, 0) << r.out;
  // 60 steps: zones at steps 0, 12, ..., 60; the earlier file was started afresh.
  const std::vector<std::string> cold = {"0", "0.2", "0.4", "0.6", "0.8", "1"};
  EXPECT_EQ(zones(dir.path() / "basin_tecplot.his"), cold);
  EXPECT_EQ(tqrtest::read_file(dir.path() / "basin_tecplot.his").find("an earlier run"), std::string::npos);
  const std::string dat = tqrtest::read_file(dir.path() / "basin_tecplot.dat");
  // A single zone after 60 steps shows that the snapshot file is rewritten each time, unlike the
  // history, which grows.
  EXPECT_EQ(count_of(dat, " zone f=block,"), 1u);

  // A hot-started run never passes step 0: its zones continue the earlier history. It starts
  // from the first run's hot-start file at 1 h (the first run is repeated to write it).
  dir.write("basin.tqcards", cards("GLOBAL_TECPLOT_FILES ON\nHOT_START_TIME 1 hrs\n"));
  r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards"});
  ASSERT_EQ(r.status, 0) << r.out;
  dir.write("basin.tqcards", cards("GLOBAL_TECPLOT_FILES ON\nINITIAL_CONDITION_FILE SingleHotStart.h5\n"
                                   "EXTEND_DURATION_RUN_FOR_HOTSTART ON\n"));
  r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards"});
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::string> both = cold;
  // Twelve steps of 60 s are 0.2 h, so the continued run from 1 h to 2 h adds five zones. The zone
  // at 1 h is not repeated, and the six before it come from the second cold start.
  for (const char* t : {"1.2", "1.4", "1.6", "1.8", "2"}) both.push_back(t);
  EXPECT_EQ(zones(dir.path() / "basin_tecplot.his"), both);
}

TEST(SolutionFiles, UnwritableAsciiOrTecplotFileStopsNamingIt) {
  struct Case {
    const char* card;
    const char* file;  // made a folder that is not empty, so that the file cannot be written
  };
  for (const Case& c : {Case{"GLOBAL_TECPLOT_FILES ON\n", "basin_tecplot.his"},
                        Case{"OUTPUT_FILE_TYPE ASCII\n", "ASCII_Solutions/basin_vel.dat"}}) {
    tqrtest::TempDir dir;
    dir.write("basin_grid.cart", basin_grid());
    dir.write("basin.tqcards", cards(c.card));
    // A folder that holds a file can neither be opened for writing nor be deleted as an ordinary
    // file, so the program has no way round it.
    dir.write(std::string(c.file) + "/keep", "a file in the folder\n");
    const auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
    // The run must end with status 1 and name the file in its message, so that a user can tell
    // which output failed.
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_NE(r.out.find(c.file), std::string::npos) << r.out;
  }
}

}  // namespace
