// Reading initial conditions: model-data files with the names and gaps other programs leave,
// ASCII super files and their dataset files, and the errors of both.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "hot_fixture.h"
#include "io/voqa_datasets.h"
#include "modeldata/voqa_calls.h"
#include "output/dataset_writers.h"
#include "output/output.h"
#include "utilities/text.h"

using namespace tqr;
using hottest::HotCase;
namespace fs = std::filesystem;

namespace {

// A start-up on the 3 x 3 grid (cold), after which initial conditions are read by hand.
struct HotRead : HotCase {
  void SetUp() override {
    HotCase::SetUp();
    start(true);
  }
  // Start-up on the 3 x 3 grid (or the basin), then ic.h5 is the initial condition to read.
  static void start(bool tel) {
    run("HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 1 hrs\n", nullptr, tel, false);
    g_hot.icfile = "ic.h5";
    g_hot.icpath = "Datasets/";
    g_hot.ictime = -999.0f;
    g_hot.coldstart = false;
  }
  // A field over the cells: base + i / 100.
  static Array1<float> field(float base) {
    Array1<float> a(g_geo.ncellsD, 0.0f);
    for (long i = 1; i <= a.size(); ++i) a(i) = base + 0.01f * static_cast<float>(i);
    return a;
  }
  static void scalar(const std::string& name, float base, float time = 2.0f, const std::string& file = "ic.h5") {
    WRITESCALH5(file, "Datasets/", name, field(base), "m", time, 1, DatasetLayout::grid);
  }
  // The read as the start-up does it: the continuation's changes to the outputs are made once it
  // has passed.
  static std::string read() {
    testing::internal::CaptureStdout();
    try {
      HOT_READ();
      OUT_CONTINUE_COMMIT();
    } catch (...) {
      ADD_FAILURE() << "the read stopped:\n" << testing::internal::GetCapturedStdout();
      throw;
    }
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(HotRead, PressureAloneGivesTheLevelAndBothPressureLines) {
  scalar("Water_Pressure", 20.0f, 3.5f);
  const std::string out = read();
  EXPECT_TRUE(g_hot.icpres);
  EXPECT_FALSE(g_hot.icwse);
  for (int i = 1; i <= g_geo.ncells; ++i) EXPECT_FLOAT_EQ(g_flow.eta(i), g_flow.p(i) / g_flow.grav) << i;
  EXPECT_FLOAT_EQ(g_flow.p(4), 20.04f);
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {" Read water pressure: Datasets/Water_Pressure\n", "    Water level calculated from water pressure\n"}))
      << out;
  EXPECT_FLOAT_EQ(g_hot.ictime, 3.5f);
  // No solution file of the run yet: output starts after the initial condition's time.
  EXPECT_NE(out.find("\n Hot Start: Previous solution file(s) not found. New solution file(s) will be created.\n"),
            std::string::npos);
  EXPECT_FLOAT_EQ(g_hot.hotstarttime, 3.5f);
}

TEST_F(HotRead, LevelUnderAnotherNameAndVelocityComponents) {
  scalar("wse", 0.5f);
  scalar("u", 0.1f);
  scalar("v", -0.1f);
  const std::string out = read();
  EXPECT_TRUE(g_hot.icwse && g_hot.icvel);
  EXPECT_FALSE(g_hot.icpres);
  EXPECT_FLOAT_EQ(g_flow.eta(2), 0.52f);
  EXPECT_FLOAT_EQ(g_flow.p(2), g_flow.grav * 0.52f);
  EXPECT_FLOAT_EQ(g_flow.u(3), 0.13f);
  EXPECT_FLOAT_EQ(g_flow.v(3), -0.07f);
  EXPECT_TRUE(tqrtest::contains_in_order(out, {" Read water level: Datasets/wse\n", " Read current velocity: Datasets/v\n"}))
      << out;
}

TEST_F(HotRead, OneVelocityComponentCountsAsNoVelocity) {
  scalar("Water_Elevation", 0.5f);
  scalar("u", 0.1f);
  for (long i = 1; i <= g_flow.v.size(); ++i) g_flow.v(i) = 0.7f;
  const std::string out = read();
  EXPECT_FALSE(g_hot.icvel);
  for (int i = 1; i <= g_geo.ncellsD; ++i) {
    ASSERT_EQ(g_flow.u(i), 0.0f);
    ASSERT_EQ(g_flow.v(i), 0.0f);
  }
  // (The console drops trailing blanks.)
  EXPECT_NE(out.find("\n WARNING: Unable to find current velocities\n"
                     "     Use one of the following paths and names:\n"
                     "       \"Datasets\\Current_Velocity\"\n"
                     "       \"Datasets\\u\"\n"
                     "       \"Datasets\\v\"\n"
                     "    Setting current velocities to zero\n"),
            std::string::npos)
      << out;
}

TEST_F(HotRead, WetFlagsAndFaceFluxes) {
  // On the basin grid every cell has four faces.
  start(false);
  ASSERT_EQ(g_geo.nfacemax, 4);
  ASSERT_GT(g_geo.ncellsD, g_geo.ncells);
  scalar("Water_Elevation", 0.5f);
  Array1<float> wet(g_geo.ncellsD, 1.0f);
  wet(2) = 0.9f;  // truncated: dry
  WRITESCALH5("ic.h5", "Datasets/", "Wet", wet, "", 2.0f, 1, DatasetLayout::grid);
  for (int k = 1; k <= 3; ++k) scalar("Flux" + std::to_string(k), 10.0f * k);
  std::string out = read();
  EXPECT_TRUE(g_hot.icwet);
  EXPECT_EQ(g_flow.iwet(1), 1);
  EXPECT_EQ(g_flow.iwet(2), 0);
  for (int i = g_geo.ncells + 1; i <= g_geo.ncellsD; ++i) EXPECT_EQ(g_flow.iwet(i), 0) << i;
  // Three of four faces: those are filled, but the fluxes count as not read.
  EXPECT_FALSE(g_hot.icflux);
  EXPECT_FLOAT_EQ(g_flow.flux(3, 5), 30.05f);
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"   Read wet/dry states: Datasets/Wet\n",
                                               "   Read cell-face fluxes: Datasets/Flux1\n",
                                               "   Read cell-face fluxes: Datasets/Flux3\n"}))
      << out;

  // All four: the flux of an open face seen from its dummy cell is the active side's, negated.
  scalar("Flux4", 40.0f);
  out = read();
  EXPECT_TRUE(g_hot.icflux);
  int checked = 0;
  for (int i = 1; i <= g_geo.ncells; ++i)
    for (int k = 1; k <= g_geo.ncface(i); ++k) {
      const int n = g_geo.cell2cell(k, i);
      if (n <= g_geo.ncells) continue;
      EXPECT_EQ(g_flow.flux(g_geo.nbrface(k, i), n), -g_flow.flux(k, i));
      ++checked;
    }
  EXPECT_GT(checked, 0);
}

TEST_F(HotRead, SeveralStepsUseTheLastAndMissingTemperatureIsFifteenDegrees) {
  for (int s = 1; s <= 3; ++s) scalar("Water_Elevation", 0.1f * s, 1.0f * s);
  g_heat.heattrans = true;
  g_heat.heat.resize(g_geo.ncellsD, 0.0f);
  const std::string out = read();
  EXPECT_FLOAT_EQ(g_flow.eta(1), 0.31f);
  EXPECT_FLOAT_EQ(g_hot.ictime, 3.0f);
  EXPECT_NE(out.find("\n Found multiple time steps in: ic.h5\n   Using last time step\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n WARNING: Unable to find initial temperatures\n    Setting temperatures to 15 deg\n"),
            std::string::npos)
      << out;
  for (int i = 1; i <= g_geo.ncellsD; ++i) ASSERT_EQ(g_heat.heat(i), 15.0f);
}

// Output continues after the initial condition's time; the run's own solution file may hold
// earlier times but none after it.
TEST_F(HotRead, HotStartTimeIsTheInitialConditionsAndLaterOutputsStop) {
  scalar("Water_Elevation", 0.5f, 4.0f);
  const std::string sol = rtrim(g_out.outlist(1).file);
  std::string out = read();
  EXPECT_NE(out.find("Previous solution file(s) not found"), std::string::npos) << out;
  EXPECT_FLOAT_EQ(g_hot.hotstarttime, 4.0f);
  for (float t : {0.0f, 0.25f, 0.75f})
    WRITESCALH5(sol, rtrim(g_out.simlabel) + "/", "Water_Elevation", field(0.0f), "m", t, 1, DatasetLayout::grid);
  out = read();
  EXPECT_EQ(out.find("Previous solution file(s) not found"), std::string::npos) << out;
  EXPECT_FLOAT_EQ(g_hot.hotstarttime, 4.0f);
  EXPECT_FLOAT_EQ(g_hot.ictime, 4.0f);
  // A later time is kept in a copy of the file and cut from the file itself.
  WRITESCALH5(sol, rtrim(g_out.simlabel) + "/", "Water_Elevation", field(0.0f), "m", 5.0f, 1, DatasetLayout::grid);
  out = read();
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"WARNING: Output file held times after the hot-start time: " + sol,
                                               "  Last time in the file: 5.0000 hrs", "  Hot-start time:        4.0000 hrs",
                                               "  The file as it was is kept in: " + sol + ".after-4.0000h"}))
      << out;
  out = read();
  EXPECT_EQ(out.find("held times after"), std::string::npos) << out;
  // A dataset with no step up to the hot-start time is removed (the copy keeps it).
  WRITESCALH5(sol, rtrim(g_out.simlabel) + "/", "Velocity_Late", field(0.0f), "m", 6.0f, 1, DatasetLayout::grid);
  out = read();
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"WARNING: Output file held times after the hot-start time: " + sol,
                                               "  Last time in the file: 6.0000 hrs", "  Hot-start time:        4.0000 hrs",
                                               "  The file as it was is kept in: " + sol + ".after-4.0000h-2"}))
      << out;
  VqStatus st = 0;
  VqId f = -1, g = -1;
  VQ_OPEN_FILE(sol, true, f, st);
  ASSERT_GE(st, 0);
  VQ_OPEN_GROUP(f, rtrim(g_out.simlabel) + "/Velocity_Late", g, st);
  EXPECT_LT(st, 0);
  if (st >= 0) VQ_CLOSE_GROUP(g, st);
  VQ_CLOSE_FILE(f, st);
}

TEST_F(HotRead, MissingFileAndUnknownExtensionStop) {
  g_hot.icfile = "nothere.h5";
  std::string out = tqrtest::stop_text(HOT_READ);
  EXPECT_NE(out.find("ERROR: Unable to find Initial Condition File:\n nothere.h5\n"), std::string::npos) << out;
  std::ofstream("IC.DAT") << "x";
  g_hot.icfile = "IC.DAT";
  out = tqrtest::stop_text(HOT_READ);
  EXPECT_NE(out.find("ERROR: Unknown file type with extension, DAT\n"), std::string::npos) << out;
  EXPECT_NE(out.find("An initial condition is a model-data file (.h5) or an ASCII super file (.sup)"), std::string::npos)
      << out;
  // A model-data file under a working copy's name: the reason, and what the file holds.
  std::ofstream("hot.h5.part", std::ios::binary) << std::string("\x89HDF\r\n\x1a\n", 8) << "rest";
  g_hot.icfile = "hot.h5.part";
  out = tqrtest::stop_text(HOT_READ);
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"ERROR: Unknown file type with extension, part", "Initial condition file: hot.h5.part",
            "The file holds model data: name it with the extension .h5",
            "A name ending .part is that of a working copy this program writes beside a file it writes"}))
      << out;
  // The model-data extension is taken in any case: "IC.H5" is read (and found damaged).
  std::ofstream("IC.H5") << "x";
  g_hot.icfile = "IC.H5";
  out = tqrtest::stop_text(HOT_READ);
  EXPECT_EQ(out.find("Unknown file type"), std::string::npos) << out;
  EXPECT_NE(out.find("IC.H5"), std::string::npos) << out;
}

TEST_F(HotRead, InitialConditionOfAnotherGridStops) {
  // Files of the 3 x 3 grid (9 values) and of the basin (1000 values), each read on the other
  // grid: a scalar and a vector dataset each, and a larger file is not cut to the grid.
  const struct {
    bool small_grid;
    const char* name;
  } writes[] = {{true, "small.h5"}, {false, "big.h5"}};
  for (const auto& w : writes) {
    start(w.small_grid);
    scalar("Water_Elevation", 0.5f, 2.0f, w.name);
    WRITEVECH5("vel_" + std::string(w.name), "Datasets/", "Current_Velocity", field(0.1f), field(0.2f), "m/s",
               2.0f, 1, DatasetLayout::grid);
  }
  const struct {
    bool small_grid;
    std::string file, path;
  } cases[] = {{true, "big.h5", "Datasets/Water_Elevation"},
               {false, "small.h5", "Datasets/Water_Elevation"},
               {true, "vel_big.h5", "Datasets/Current_Velocity"},
               {false, "vel_small.h5", "Datasets/Current_Velocity"}};
  for (const auto& c : cases) {
    start(c.small_grid);
    g_hot.icfile = c.file;
    const std::string out = tqrtest::stop_text(HOT_READ);
    // Both counts: the file's and the grid's.
    const std::string counts = c.small_grid ? "   Values in the file: 1000; the grid has 9 cells\n"
                                            : "   Values in the file: 9; the grid has 1000 cells\n";
    EXPECT_TRUE(tqrtest::contains_in_order(out, {"ERROR: Invalid initial conditions size\n",
                                                 "   Size of dataset does not match grid.\n",
                                                 "   File: " + c.file + "\n", "   Path: " + c.path + "\n", counts}))
        << c.file << out;
  }
}

// ---------------------------------------------------------------------------- ASCII form

// Text of an ASCII dataset file with one step of n values (two per line for a vector).
std::string dat_text(long n, float time, bool vector = false, float value = 1.0f, int ndatasets = 1) {
  std::string t = "DATASET\nOBJTYPE \"scat2d\"\n";
  for (int d = 0; d < ndatasets; ++d) {
    t += std::string(vector ? "BEGVEC" : "BEGSCL") + "\nND " + std::to_string(n) + "\nNC " + std::to_string(n) +
         "\nNAME \"x\"\nTIMEUNITS hours\nTS 0 " + std::to_string(time) + "\n";
    for (long i = 1; i <= n; ++i) t += vector ? std::to_string(value) + " 0.0\n" : std::to_string(value) + "\n";
    t += "ENDDS\n";
  }
  return t;
}

struct HotReadSup : HotRead {
  void SetUp() override {
    HotRead::SetUp();
    g_hot.icfile = "ic.sup";
  }
  // The super file ic.sup listing the given dataset files.
  static void super(const std::vector<std::string>& files) {
    std::ofstream s("ic.sup");
    s << "SUPER\nSCAT2D  \"ic.xy\"\n";
    for (const auto& f : files) s << "DATA    \"" << f << "\"\n";
  }
  // Sediment transport on with nsed classes and nlay layers, every field zero.
  static SED_DEF& sediment(int nsed, int nlay) {
    SED_DEF& s = g_sed;
    const long nD = g_geo.ncellsD;
    s.sedtrans = true;
    s.nsed = nsed;
    s.nlay = nlay;
    s.Ctk.resize(nD, nsed, 0.0f);
    s.db.resize(nD, nlay, 0.0f);
    s.pbk.resize(nlay);
    for (int l = 1; l <= nlay; ++l) s.pbk(l).resize(nD, nsed, 0.0f);
    return s;
  }
};

// The debug switch as it was, back when the test ends.
struct KeepDebugSwitch {
  bool saved = g_diag.debugmode;
  ~KeepDebugSwitch() { g_diag.debugmode = saved; }
};

// A dataset holds the active cells, or the active and dummy cells (as a debug-mode run writes
// it); any other count stops, naming the count found and the two the grid takes, whatever the
// debug switch.
TEST_F(HotReadSup, WrongValueCountStops) {
  const long n = g_geo.ncells, nD = g_geo.ncellsD;
  ASSERT_GT(nD, n + 1);
  const KeepDebugSwitch keep;
  for (bool debug : {false, true}) {
    g_diag.debugmode = debug;
    for (long count : {n - 1, n + 1, nD - 1, nD + 1}) {
      SCOPED_TRACE(std::to_string(count) + " values, debug mode " + (debug ? "on" : "off"));
      std::ofstream("ic_eta.dat") << dat_text(count, 1.0f);
      super({"ic_eta.dat"});
      const std::string out = tqrtest::stop_text(HOT_READ);
      EXPECT_NE(out.find("ERROR: Invalid initial conditions size\n   Size of dataset does not match grid.\n"
                         "   File: ic_eta.dat\n   Values in the file: " +
                         std::to_string(count) + "; the grid has " + std::to_string(n) + " active cells, " +
                         std::to_string(nD) + " with its dummy cells\n"),
                std::string::npos)
          << out;
    }
  }
}

// An initial condition is read the same way whatever the debug switch: a file of the active cells
// fills them (the dummy cells take 0), one that holds the dummy cells too fills those as well.
TEST_F(HotReadSup, EitherSizeIsReadInEitherMode) {
  const long n = g_geo.ncells, nD = g_geo.ncellsD;
  const KeepDebugSwitch keep;
  for (bool debug : {false, true}) {
    for (long count : {n, nD}) {
      SCOPED_TRACE(std::to_string(count) + " values, debug mode " + (debug ? "on" : "off"));
      g_diag.debugmode = debug;
      g_hot.icwse = g_hot.icpres = false;
      g_hot.ictime = -999.0f;
      std::ofstream("ic_eta.dat") << dat_text(count, 1.0f, false, 0.375f);
      super({"ic_eta.dat"});
      g_flow.eta.fill(-5.0f);
      (void)tqrtest::capture_stdout(HOT_READ);
      EXPECT_TRUE(g_hot.icwse);
      for (long i = 1; i <= nD; ++i) {
        ASSERT_EQ(g_flow.eta(i), i <= count ? 0.375f : 0.0f) << i;
        ASSERT_FLOAT_EQ(g_flow.p(i), g_flow.grav * g_flow.eta(i)) << i;
      }
    }
  }
}

// The bundled example starts from an ASCII water level of its active cells: with the debug switch
// on it runs as without it, every cell's maximum level the same (the debug run's file lists the
// dummy cells after them).
TEST(AsciiInitialConditionProgram, BasicExampleRunsAlikeInDebugMode) {
  const fs::path example = fs::path(TQR_SOURCE_DIR) / "examples" / "basic";
  std::vector<std::string> maxima[2];
  for (int debug = 0; debug < 2; ++debug) {
    SCOPED_TRACE(debug ? "debug mode" : "plain");
    tqrtest::TempDir dir;
    fs::copy(example, dir.path(), fs::copy_options::recursive);
    if (debug) {
      std::string cards = tqrtest::read_file(dir.path() / "basic.tqcards");
      cards.insert(cards.find("END_PARAMETERS"), "DEBUG_MODE ON\n");
      dir.write("basic.tqcards", cards);
    }
    const tqrtest::RunResult r = tqrtest::run_tqr2d(dir.str(), {"basic.tqcards", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Read Initial Water Level:            basic_ic_eta.dat"), std::string::npos) << r.out;
    for (const std::string& line : tqrtest::read_lines(dir.path() / "ASCII_Solutions" / "basic_maxeta.dat"))
      if (line.starts_with(" ") && line.find('E') != std::string::npos) maxima[debug].push_back(line);
  }
  ASSERT_GT(maxima[0].size(), 100u);
  ASSERT_GT(maxima[1].size(), maxima[0].size());
  for (size_t i = 0; i < maxima[0].size(); ++i) ASSERT_EQ(maxima[1][i], maxima[0][i]) << "cell " << i + 1;
}

TEST_F(HotReadSup, VelocityAtAnotherTimeThanTheLevelStops) {
  const long n = g_geo.ncells;
  std::ofstream("ic_eta.dat") << dat_text(n, 12.0f);
  std::ofstream("ic_vel.dat") << dat_text(n, 12.0f, true);
  super({"ic_eta.dat", "ic_vel.dat"});
  g_hot.ictime = 12.0f;  // INITIAL_CONDITION_TIME 12
  (void)tqrtest::capture_stdout(HOT_READ);
  EXPECT_TRUE(g_hot.icwse && g_hot.icvel);
  EXPECT_FLOAT_EQ(g_hot.hotstarttime, 12.0f);

  std::ofstream("ic_vel.dat") << dat_text(n, 13.0f, true);
  const std::string out = tqrtest::stop_text(HOT_READ);
  // The time of the initial condition was given (as on a card): the file is measured against it.
  EXPECT_NE(out.find("ERROR: Initial condition file holds no record at the initial condition time: ic_vel.dat\n"
                     "   Its last time: 13 hours (13 hrs)\n   Initial condition time: 12 hrs\n"),
            std::string::npos)
      << out;
  // Without it the level file's time is the one the others must share.
  g_hot.ictime = -999.0f;
  const std::string out2 = tqrtest::stop_text(HOT_READ);
  EXPECT_NE(out2.find("ERROR: Differing times in Hot Start files\n Cannot continue\n   File: ic_vel.dat\n"),
            std::string::npos)
      << out2;
  EXPECT_NE(out2.find("(12 hrs) in ic_eta.dat"), std::string::npos) << out2;
}

TEST_F(HotReadSup, EachKindNamesItsProblemWhenTheFileHoldsNoSingleDataset) {
  g_sed.sedtrans = g_sal.saltrans = g_heat.heattrans = true;
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"ic_eta.dat", "Problem reading Water_Elevation data from "},
      {"ic_vel.dat", "Problem reading Current_Velocity data from "},
      {"ic_p.dat", "Problem reading Water_Pressure data from "},
      {"ic_wet.dat", "Problem reading Wet/Dry states from "},
      {"ic_Flux1.dat", "Problem reading cell-face fluxes from "},
      {"ic_depth.dat", "Problem reading Depth from "},
      {"ic_conc.dat", "Problem reading Initial Sediment Concentrations from "},
      {"ic_thick1.dat", "Problem reading Initial Layer Thicknesses from "},
      {"ic_frac1-1.dat", "Problem reading Bed Composition from "},
      {"ic_sal.dat", "Problem reading Salinity Concentration from "},
      {"ic_heat.dat", "Problem reading Temperature from "},
  };
  for (const auto& c : cases) {
    // A missing file, and a file with two datasets.
    for (int ndatasets : {0, 2}) {
      fs::remove(c.file);
      if (ndatasets > 0)
        std::ofstream(c.file) << dat_text(g_geo.ncells, 1.0f, std::string(c.file) == "ic_vel.dat", 1.0f, ndatasets);
      super({c.file});
      g_hot.icwse = g_hot.icpres = false;
      const std::string out = tqrtest::stop_text(HOT_READ);
      EXPECT_NE(out.find(std::string("ERROR: ") + c.message + c.file + "\n"), std::string::npos) << out;
    }
  }
}

TEST_F(HotReadSup, OlderNamesFillTheirClassOrLayerAndBadNumbersStop) {
  SED_DEF& s = sediment(3, 2);
  const long n = g_geo.ncells;
  std::ofstream("Ctk_conc3.dat") << dat_text(n, 1.0f, false, 3.0f);
  std::ofstream("bed_thick2.dat") << dat_text(n, 1.0f, false, 0.5f);
  std::ofstream("bed_frac2-3.dat") << dat_text(n, 1.0f, false, 0.25f);
  std::ofstream("ic_wet.dat") << dat_text(n, 1.0f, false, 0.9f);
  super({"Ctk_conc3.dat", "bed_thick2.dat", "bed_frac2-3.dat", "ic_wet.dat", "ic_sal.dat"});
  const std::string out = tqrtest::capture_stdout(HOT_READ);
  EXPECT_FLOAT_EQ(s.Ctk(4, 3), 3.0f);
  EXPECT_FLOAT_EQ(s.Ctk(4, 1), 0.0f);
  EXPECT_FLOAT_EQ(s.db(4, 2), 0.5f);
  EXPECT_FLOAT_EQ(s.pbk(2)(4, 3), 0.25f);
  EXPECT_EQ(g_flow.iwet(4), 0);  // 0.9 truncated
  // The salinity file of a run without salinity is passed over unopened.
  EXPECT_EQ(out.find("ic_sal.dat"), std::string::npos) << out;
  EXPECT_NE(out.find("   Read Initial Sediment Concentration: Ctk_conc3.dat\n"), std::string::npos) << out;

  for (const char* bad : {"Ctk_conc4.dat", "bed_thick3.dat", "bed_frac0-1.dat", "bed_frac1-4.dat"}) {
    std::ofstream(bad) << dat_text(n, 1.0f);
    super({bad});
    const std::string err = tqrtest::stop_text(HOT_READ);
    EXPECT_NE(err.find(std::string(" number in initial condition file name: ") + bad + "\n"), std::string::npos)
        << bad << err;
  }
}

TEST_F(HotReadSup, WrittenSetOfAMultiClassRunOnARotatedGridReadsBack) {
  SED_DEF& s = sediment(2, 2);
  const long nD = g_geo.ncellsD, n = g_geo.ncells;
  g_geo.gridangle = 30.0f;  // velocities are written in world axes
  FLOW_DEF& f = g_flow;
  for (long i = 1; i <= nD; ++i) {
    f.p(i) = f.grav * (0.2f + 0.01f * i);
    f.eta(i) = f.p(i) * f.gravinv;
    f.u(i) = 0.1f * i;
    f.v(i) = -0.05f * i;
    f.iwet(i) = i % 2;
    g_geo.zb(i) = -1.0f - 0.1f * i;
    for (int k = 1; k <= 2; ++k) {
      s.Ctk(i, k) = 0.001f * k * i;
      for (int l = 1; l <= 2; ++l) s.pbk(l)(i, k) = 0.1f * k + 0.01f * l;
    }
    for (int l = 1; l <= 2; ++l) s.db(i, l) = 0.2f * l;
  }
  const FLOW_DEF fw = f;
  const SED_DEF sw = s;
  const Array1<float> zbw = g_geo.zb;
  g_time.timehrs = 5.0f;
  fs::create_directories("ASCII_HotStart");
  std::ofstream("ASCII_HotStart/SingleHotStart.sup") << "SUPER\nSCAT2D  \"ASCII_HotStart/SingleHotStart.xy\"\n";
  (void)tqrtest::capture_stdout([] { WRITE_HOTSTART_SUP("ASCII_HotStart/SingleHotStart"); });

  // Everything is cleared, then read back.
  for (long i = 1; i <= nD; ++i) f.p(i) = f.eta(i) = f.u(i) = f.v(i) = g_geo.zb(i) = 0.0f, f.iwet(i) = 7;
  s.Ctk.fill(0.0f);
  s.db.fill(0.0f);
  for (int l = 1; l <= 2; ++l) s.pbk(l).fill(0.0f);
  g_hot.icfile = "ASCII_HotStart/SingleHotStart.sup";
  const std::string out = tqrtest::capture_stdout(HOT_READ);
  EXPECT_TRUE(g_hot.icpres && g_hot.icwse && g_hot.icvel && g_hot.icwet);
  EXPECT_FLOAT_EQ(g_hot.ictime, 5.0f);
  EXPECT_FLOAT_EQ(g_hot.hotstarttime, 5.0f);
  for (long i = 1; i <= n; ++i) {
    EXPECT_NEAR(f.p(i), fw.p(i), 1e-5f * fw.p(i)) << i;
    EXPECT_NEAR(f.u(i), fw.u(i), 2e-5f) << i;
    EXPECT_NEAR(f.v(i), fw.v(i), 2e-5f) << i;
    EXPECT_EQ(f.iwet(i), fw.iwet(i)) << i;
    EXPECT_NEAR(g_geo.zb(i), zbw(i), 1e-5f) << i;
    for (int k = 1; k <= 2; ++k) {
      EXPECT_NEAR(s.Ctk(i, k), sw.Ctk(i, k), 1e-7f) << i;
      for (int l = 1; l <= 2; ++l) EXPECT_NEAR(s.pbk(l)(i, k), sw.pbk(l)(i, k), 1e-6f) << i;
    }
    for (int l = 1; l <= 2; ++l) EXPECT_NEAR(s.db(i, l), sw.db(i, l), 1e-6f) << i;
  }
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"ASCII_HotStart/SingleHotStart_1/SingleHotStart_conc_01.dat\n",
            "ASCII_HotStart/SingleHotStart_1/SingleHotStart_conc_02.dat\n",
            "ASCII_HotStart/SingleHotStart_1/SingleHotStart_thick (1).dat\n",
            "ASCII_HotStart/SingleHotStart_1/SingleHotStart_frac_02 (2).dat\n"}))
      << out;
}

TEST_F(HotReadSup, DatasetNamedBesideTheSuperFileIsFoundFromAnotherFolder) {
  const long n = g_geo.ncells;
  std::filesystem::create_directory("case");
  std::ofstream("case/ic_eta.dat") << dat_text(n, 0.0f, false, 0.25f);
  std::ofstream("case/ic.sup") << "SUPER\nSCAT2D  \"ic.xy\"\nDATA    \"ic_eta.dat\"\n";
  g_hot.icfile = "case/ic.sup";
  (void)tqrtest::capture_stdout(HOT_READ);
  EXPECT_TRUE(g_hot.icwse);
  EXPECT_FLOAT_EQ(g_flow.eta(1), 0.25f);
  EXPECT_FLOAT_EQ(g_flow.eta(n), 0.25f);

  // Not beside the super file either: the reader's own error names the file.
  std::filesystem::remove("case/ic_eta.dat");
  const std::string out = tqrtest::stop_text(HOT_READ);
  EXPECT_NE(out.find("ic_eta.dat"), std::string::npos) << out;
}

TEST_F(HotReadSup, MissingSuperFileStops) {
  g_hot.icfile = "gone.sup";
  const std::string out = tqrtest::stop_text([] { HOT_READ_SUP("gone.sup"); });
  EXPECT_NE(out.find("ERROR: Could not open file: gone.sup\n"), std::string::npos) << out;
}

}  // namespace
