// Inputs that used to destroy other inputs, trap the floating-point unit, take all memory or stop
// with a message naming nothing, run through the real program on a small closed basin in a
// temporary folder. Each case gives its exit status and the lines (in order, on the console and
// in TQR_DIAG.txt) that must name the card line or the file, dataset and cell.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A 3 by 3 basin (9 active cells) with the input files the cases name.
struct Basin {
  tqrtest::TempDir dir;
  std::map<std::string, std::string> inputs;  // file -> text, compared after each run

  // Scalar ASCII dataset of one step of the 9 cells.
  static std::string dat(const std::string& name, const std::string& units, const std::string& time,
                         const std::string& first, const std::string& rest = "0.0") {
    std::string t = "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND 9\nNC 9\nNAME \"" + name + "\"\nTIMEUNITS " + units +
                    "\nTS 0 " + time + "\n" + first + "\n";
    for (int i = 2; i <= 9; ++i) t += rest + "\n";
    return t + "ENDDS\n";
  }

  Basin() {
    inputs["basin_grid.cart"] = tqrtest::cart_grid_text(3, 3, 100.0f, 2.0f);
    inputs["ic.sup"] = "SUPER\nSCAT2D \"basin.xy\"\nDATA \"ic_eta.dat\"\n";
    inputs["ic_eta.dat"] = dat("Water_Elevation", "hours", "0.05", "0.0");
    inputs["rough.txt"] = "9 1\n0.02 0.02 0.02 0.02 0.02 0.02 0.02 0.02 0.02\n";
  }
  // Writes the card file (GRID_FILE, four run cards, then `cards` from line 6) and the inputs.
  tqrtest::RunResult run(const std::string& cards, const std::string& hours = "0.1") {
    inputs["basin.tqcards"] = "GRID_FILE \"basin_grid.cart\"\n" + tqrtest::run_cards(hours) + cards + "END_PARAMETERS\n";
    for (const auto& [file, text] : inputs) dir.write(file, text);
    return tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
  }
  std::string diag() const { return tqrtest::read_file(dir.path() / "TQR_DIAG.txt"); }
  // Every input file as it was written, byte for byte.
  void expect_inputs_kept() const {
    for (const auto& [file, text] : inputs) EXPECT_EQ(tqrtest::read_file(dir.path() / file), text) << file;
  }
};

struct Case {
  std::string cards;                         // from line 6 of the card file
  std::map<std::string, std::string> files;  // input files replaced for the case
  int status;
  std::vector<std::string> expected;
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    Basin b;
    for (const auto& [file, text] : c.files) b.inputs[file] = text;
    const auto r = b.run(c.cards);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(r.out.find("Floating-point exception"), std::string::npos) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, c.expected)) << r.out;
    if (c.status != 0) {
      EXPECT_TRUE(tqrtest::contains_in_order(b.diag(), c.expected)) << b.diag();
    }
    b.expect_inputs_kept();
  }
}

const std::string kIc = "INITIAL_CONDITION_FILE \"ic.sup\"\n";
const std::string kWhere = "  HOT_START_FILE on line 6 of basin.tqcards";

TEST(InputHardening, HotStartOutputNamingAnInputIsRefusedAndTheInputKept) {
  auto refused = [](const std::string& what) {
    return std::vector<std::string>{"Hot start output file would overwrite an input file: ", "  It is the " + what,
                                    kWhere};
  };
  run_cases({
      {"HOT_START_FILE \"basin.tqcards\"\nHOT_START_TIME 0.05\n", {}, 1, refused("card file")},
      {"HOT_START_FILE \"basin_grid.cart\"\nHOT_START_TIME 0.05\n", {}, 1, refused("grid file")},
      {"HOT_START_FILE \"ic.sup\"\nHOT_START_TIME 0.1\n" + kIc, {}, 1, refused("initial condition file")},
      // A file the initial condition lists, named through a folder that does not exist and back.
      {"HOT_START_FILE \"./none/../ic_eta.dat\"\nHOT_START_TIME 0.1\n" + kIc, {}, 1,
       refused("initial condition dataset file")},
      {"HOT_START_FILE \".\\ic_eta.dat\"\nHOT_START_TIME 0.1\n" + kIc, {}, 1,
       refused("initial condition dataset file")},
      {"HOT_START_FILE \"rough.txt\"\nHOT_START_TIME 0.05\nMANNINGS_N_DATASET \"rough.txt\"\n", {}, 1,
       refused("roughness dataset file")},
      {"HOT_START_FILE \"dir.xys\"\nHOT_START_TIME 0.05\nWIND_SPEED_CURVE \"speed.xys\"\n"
       "WIND_DIRECTION_CURVE \"dir.xys\"\n",
       {{"speed.xys", "XYS 1 2 \"s\"\n0 5\n9 5\n"}, {"dir.xys", "XYS 1 2 \"d\"\n0 90\n9 90\n"}}, 1,
       refused("meteorological file")},
      // A station's text pair: the direction curve stands in the station's path slot.
      {"HOT_START_FILE \"sdir.xys\"\nHOT_START_TIME 0.05\nMET_STATION_BEGIN\n  NAME A\n"
       "  WIND_SPEED_CURVE \"sspd.xys\"\n  WIND_DIRECTION_CURVE \"sdir.xys\"\n  COORDINATES 1 1\nMET_STATION_END\n",
       {{"sspd.xys", "XYS 1 2 \"s\"\n0 5\n9 5\n"}, {"sdir.xys", "XYS 1 2 \"d\"\n0 90\n9 90\n"}}, 1,
       refused("meteorological station file")},
      // Another name runs and writes its file.
      {"HOT_START_FILE \"single.h5\"\nHOT_START_TIME 0.05\n", {}, 0, {}},
  });
}

TEST(InputHardening, DatasetValuesThatWouldTrapNameFileDatasetAndCell) {
  const auto ic = [](const std::string& first, const std::string& units = "hours", const std::string& time = "0.05") {
    return std::map<std::string, std::string>{{"ic_eta.dat", Basin::dat("Water_Elevation", units, time, first)}};
  };
  const std::string wetsup = "SUPER\nSCAT2D \"basin.xy\"\nDATA \"ic_eta.dat\"\nDATA \"ic_wet.dat\"\n";
  const std::string velsup = "SUPER\nSCAT2D \"basin.xy\"\nDATA \"ic_eta.dat\"\nDATA \"ic_vel.dat\"\n";
  auto vel = [](const std::string& units, const std::string& time) {
    std::string t = "DATASET\nOBJTYPE \"scat2d\"\nBEGVEC\nND 9\nNC 9\nNAME \"Current_Velocity\"\nTIMEUNITS " + units +
                    "\nTS 0 " + time + "\n";
    for (int i = 1; i <= 9; ++i) t += "0.0 0.0\n";
    return t + "ENDDS\n";
  };
  const std::string rough = "9 1\n0.02 0.02 0.02 0.02 1e38 0.02 0.02 0.02 0.02\n";
  run_cases({
      {kIc, ic("1e30"), 1,
       {"Initial condition value out of range: ", "  Dataset: Water_Elevation", "  First cell: 1, value 1e+30"}},
      {kIc, ic("nan"), 1, {"ic_eta.dat"}},
      {kIc,
       {{"ic.sup", wetsup}, {"ic_wet.dat", Basin::dat("Wet", "hours", "0.05", "3e9", "1")}},
       1,
       {"Initial condition wet flag out of range: ", "ic_wet.dat", "  Dataset: Wet", "  First cell: 1, value 3e+09"}},
      // More values than ND, on a line after the step's last value. One short is refused too.
      {kIc, {{"ic_eta.dat", Basin::dat("Water_Elevation", "hours", "0.05", "0.0\n0.0")}}, 1,
       {"Problem reading scalar dataset:", "Water_Elevation", "  The step holds more values than its count ND 9",
        "ic_eta.dat, line 18"}},
      {kIc,
       {{"ic_eta.dat", "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND 9\nNC 9\nNAME \"Water_Elevation\"\nTIMEUNITS hours\n"
                       "TS 0 0.05\n0.0 0.0 0.0\n0.0 0.0 0.0\n0.0 0.0 0.0\n0.0\nENDDS\n"}},
       1,
       {"Problem reading scalar dataset:", "Water_Elevation", "  The step holds more values than its count ND 9",
        "ic_eta.dat, line 12"}},
      {kIc, ic("0.0", "hours", "1e300"), 1, {"Time step time is not a finite number", "ic_eta.dat, line 8"}},
      {kIc, ic("0.0", "hours", "-1e300"), 1, {"Time step time is not a finite number", "ic_eta.dat, line 8"}},
      {kIc, ic("0.0", "hours", "NaN"), 1, {"ic_eta.dat, line 8"}},
      // A time that single precision cannot step.
      {kIc, ic("0.0", "hours", "1e20"), 1, {"Initial condition time out of range: ", "  Dataset: Water_Elevation"}},
      {kIc, ic("0.0", "fortnights"), 1,
       {" Unit conversion error: Unknown \"from\" unit type: fortnights", "ic_eta.dat, line 7"}},
      // The same time in other units is the same time; a different one shows both.
      {kIc, {{"ic.sup", velsup}, {"ic_vel.dat", vel("minutes", "3")}}, 0, {}},
      {kIc,
       {{"ic.sup", velsup}, {"ic_vel.dat", vel("minutes", "4")}},
       1,
       {"Differing times in Hot Start files", "Cannot continue", "ic_vel.dat", "  Time: 4 minutes (0.06666667 hrs)",
        "  Earlier time: 0.05 hours (0.05 hrs) in "}},
      // Roughness datasets.
      {"MANNINGS_N_DATASET \"rough.txt\"\n", {{"rough.txt", rough}}, 1,
       {"Invalid value in roughness dataset: 1e+38", "  The values must be zero or positive and at most 10",
        "rough.txt", "        Cell: 5", "  MANNINGS_N_DATASET on line 6 of basin.tqcards"}},
      {"ROUGHNESS_HEIGHT_DATASET \"rough.txt\"\n", {{"rough.txt", rough}}, 1,
       {"Invalid value in roughness dataset: 1e+38", "        Cell: 5", "  ROUGHNESS_HEIGHT_DATASET on line 6 of "}},
      {"BOTTOM_FRICTION_COEF_DATASET \"rough.txt\"\n",
       {{"rough.txt", "9 1\n0.002 0.002 -0.001 0.002 0.002 0.002 0.002 0.002 0.002\n"}},
       1,
       {"Invalid value in roughness dataset: -0.001", "        Cell: 3", "  BOTTOM_FRICTION_COEF_DATASET on line 6 of "}},
      {"MANNINGS_N_DATASET \"rough.txt\"\n", {}, 0, {}},
  });
}

TEST(InputHardening, ErrorsNameTheirCardValueAndLine) {
  run_cases({
      {"HYDRO_TIMESTEP 30 'secs'\n", {}, 1,
       {" Unit conversion error: Unknown \"from\" unit type: secs", "  HYDRO_TIMESTEP on line 6 of basin.tqcards"}},
      {"GLOBAL_STATISTICS 0 1 0.1 hrz\n", {}, 1,
       {" Unit conversion error: Unknown \"from\" unit type: hrz", "  GLOBAL_STATISTICS on line 6 of basin.tqcards"}},
      {"TIME_LIST_1 1 0 1 0.1 hours.\n", {}, 1,
       {" Unit conversion error: Unknown \"from\" unit type: hours.", "  TIME_LIST_1 on line 6 of basin.tqcards"}},
      // A segment too long to count is refused without an overflow in the test itself.
      {"TIME_LIST_1 1 0 1e308 0.25 hrs\n", {}, 1,
       {"Invalid Card Specification:", "TIME_LIST_1 1 0 1e308 0.25 hrs",
        "  The value must be finite times, each segment with at most 1e15 times", "  Line 6 of basin.tqcards"}},
      {"BOTTOM_ROUGHNESS_METHOD SMOOTH\n", {}, 1,
       {"Invalid bottom roughness method", "  Value: SMOOTH", "  BOTTOM_ROUGHNESS_METHOD on line 6 of basin.tqcards"}},
      {"BOTTOM_ROUGHNESS_METHOD LINEAR_FRICTION_COEFFICIENT\n", {}, 1,
       {"Linear bottom friction must be spatially constant", "  BOTTOM_ROUGHNESS_METHOD LINEAR_FRICTION_COEFFICIENT",
        "  BOTTOM_ROUGHNESS_METHOD on line 6 of basin.tqcards"}},
  });
  // Without the time-step card the message says the card is missing.
  tqrtest::TempDir dir;
  dir.write("basin.tqcards", "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n"
                             "SIMULATION_DURATION 0.1 hrs\nEND_PARAMETERS\n");
  dir.write("basin_grid.cart", tqrtest::cart_grid_text(3, 3, 100.0f, 2.0f));
  const auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(tqrtest::contains_in_order(
      r.out, {"Invalid time step:", "  The card HYDRO_TIMESTEP is missing from ", "basin.tqcards"}))
      << r.out;
  // Without a duration (missing, mistyped or zero) the run stops at start-up naming the card
  // instead of ending at once with success.
  for (const char* duration : {"", "SIMULATION_DURATON 1 hrs\n", "SIMULATION_DURATION 0 hrs\n"}) {
    SCOPED_TRACE(duration);
    dir.write("basin.tqcards", std::string("GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n"
                                           "HYDRO_TIMESTEP 60 sec\n") + duration + "END_PARAMETERS\n");
    const auto d = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
    EXPECT_EQ(d.status, 1) << d.out;
    EXPECT_TRUE(tqrtest::contains_in_order(
        d.out, {"ERROR: Missing or zero simulation duration: the card SIMULATION_DURATION is needed", "basin.tqcards"}))
        << d.out;
    EXPECT_EQ(d.out.find("END OF SIMULATION"), std::string::npos) << d.out;
  }
}

TEST(InputHardening, SilentCasesAreWarnedOnceOrRefusedAtStartUp) {
  struct Warned {
    std::string cards;
    int status;
    std::vector<std::string> expected;  // the first line is said exactly once
  };
  const std::vector<Warned> cases = {
      {"SAVE_POINT_CARDS \"missing.txt\"\n", 0,
       {"Save point file not found: missing.txt", "  SAVE_POINT_CARDS on line 6 of basin.tqcards"}},
      {"SAVE_POINT_CARDS \"afolder\"\n", 0,
       {"Save point file not found: afolder", "  SAVE_POINT_CARDS on line 6 of basin.tqcards"}},
      {"GLOBAL_STATISTICS 0 1 0.1 hrs\n", 0,
       {"Statistics window ends after the run: Flow statistics", "  The window ends at 1 hrs; the run ends at 0.1 hrs",
        "  The window is closed and written at the end of the run"}},
      {"GLOBAL_STATISTICS 0.5 1 0.1 hrs\n", 0,
       {"Statistics window ends after the run: Flow statistics", "  The window ends at 1 hrs; the run ends at 0.1 hrs",
        "  Its statistics are never written"}},
      {"SAVE_POINT_BEGIN\nNAME p\nCOORDINATES 150 150\n\nGRAVITY 9.81\n", 0,
       {"Save point block without its end card (SAVE_POINT_END)", "  Block begun on line 6 of basin.tqcards",
        "  Block closed at line 11"}},
      // An observation line that is no element id stops naming it, so no series asked for is lost.
      {"ELEV_OBS_CELLS_BEGIN\n  5 mid\nGRAVITY 9.81\n", 1,
       {"Observation cell line is not an element id: GRAVITY 9.81", "  Line 8 of basin.tqcards",
        "  Observation block Time_Series begun on line 6 of basin.tqcards"}},
      {"ELEV_OBS_CELLS_BEGIN\n  5 mid\n  0\nELEV_OBS_CELLS_END\n", 1,
       {"Observation cell line is not an element id: 0", "  Line 8 of basin.tqcards"}},
      {"HYDRO_OBS_CELLS_BEGIN\n  abc\nHYDRO_OBS_CELLS_END\n", 1,
       {"Observation cell line is not an element id: abc", "  Line 7 of basin.tqcards"}},
      {"ELEV_OBS_CELLS_BEGIN\n  ! a note\n  30.5 x\nELEV_OBS_CELLS_END\n", 1,
       {"Observation cell line is not an element id: 30.5 x", "  Line 8 of basin.tqcards"}},
      {"ELEV_OBS_CELLS_BEGIN\n  2147483648\nELEV_OBS_CELLS_END\n", 1,
       {"Observation cell line is not an element id: 2147483648", "  Line 7 of basin.tqcards"}},
      {"ELEV_OBS_CELLS_BEGIN\n  -4 low\nELEV_OBS_CELLS_END\n", 1,
       {"Observation cell line is not an element id: -4 low", "  Line 7 of basin.tqcards"}},
      // A save point whose cell is no element is placed by its coordinates, saying so.
      {"SAVE_POINT \"p\" 91 150 150 HYDRO\n", 0,
       {"Save point cell is not an active cell: 91", "Save point ID:          \"p\"", "  Line 6 of basin.tqcards",
        "  The point lies by its coordinates in cell 5"}},
      {"SAVE_POINT_BEGIN\n  NAME q\n  CELL -1\n  COORDINATES 50 50\n  GROUPS HYDRO\nSAVE_POINT_END\n", 0,
       {"Save point cell is not an active cell: -1", "Save point ID:          \"q\"", "  Line 8 of basin.tqcards",
        "  The point lies by its coordinates in cell 1"}},
      {"INITIAL_CONDITION_TIME 1e30\n", 1,
       {"Invalid Card Specification:", "INITIAL_CONDITION_TIME 1e30", "  The value must be at most 1000000 hrs in size",
        "  Line 6 of basin.tqcards"}},
      {"WSE_OUT_FILE \"out.dat\"\nTQR_VERSION 5.0\nTIME_LIST_1 1 0 1 0.05\nWSE_OUT_TIMES_LIST 1\n", 1,
       {"Model-data output file named like another kind of file: ", "out.dat",
        "  WSE_OUT_FILE on line 6 of basin.tqcards"}},
  };
  for (const Warned& c : cases) {
    SCOPED_TRACE(c.cards);
    Basin b;
    fs::create_directory(b.dir.path() / "afolder");
    const auto r = b.run(c.cards);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, c.expected)) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(b.diag(), c.expected)) << b.diag();
    EXPECT_EQ(tqrtest::count_of(r.out, c.expected.front()), 1u) << r.out;
    EXPECT_FALSE(fs::exists(b.dir.path() / "out.dat"));
  }

  // A model-data initial condition named with its extension in capitals is read as one.
  Basin b;
  auto r = b.run("HOT_START_FILE \"HS.H5\"\nHOT_START_TIME 0.05\n");
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_TRUE(fs::exists(b.dir.path() / "HS.H5"));
  r = b.run("INITIAL_CONDITION_FILE \"HS.H5\"\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Read water level: Datasets/Water_Elevation"), std::string::npos) << r.out;
}

// An ASCII initial condition whose super file lies in another folder finds its datasets beside
// it, also when ASCII hot-start output copies the super file into ASCII_HotStart/.
TEST(InputHardening, AsciiInitialConditionInAnotherFolderWithAsciiHotStartOutput) {
  Basin b;
  b.inputs.erase("ic.sup");
  b.inputs.erase("ic_eta.dat");
  b.inputs["ics/ic.sup"] = "SUPER\nSCAT2D \"basin.xy\"\nDATA \"ic_eta.dat\"\n";
  b.inputs["ics/ic_eta.dat"] = Basin::dat("Water_Elevation", "hours", "0.05", "0.01", "0.01");
  const auto r = b.run("INITIAL_CONDITION_FILE \"ics/ic.sup\"\nOUTPUT_FILE_TYPE ASCII\nHOT_START_TIME 0.1\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Read Initial Water Level:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ic_eta.dat"), std::string::npos) << r.out;
  b.expect_inputs_kept();
}

// Runs the program in `cwd` with its address space limited to `bytes` (a child process with
// RLIMIT_AS set before the program starts); a run that needed more fails its allocation.
tqrtest::RunResult run_limited(const std::string& cwd, const std::vector<std::string>& args, rlim_t bytes) {
  const fs::path out = fs::path(cwd) / "limited_out.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (fd < 0 || in < 0) _exit(126);
    dup2(fd, 1);
    dup2(fd, 2);
    dup2(in, 0);
    rlimit lim{bytes, bytes};
    setrlimit(RLIMIT_AS, &lim);
    std::vector<char*> argv;
    std::string exe = TQR2D_EXE;
    argv.push_back(exe.data());
    std::vector<std::string> a = args;
    for (std::string& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  int rc = 0;
  waitpid(pid, &rc, 0);
  tqrtest::RunResult r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = tqrtest::read_file(out);
  tqrtest::expect_no_sanitizer_report(r.out);
  return r;
}

TEST(InputHardening, OneCardLineCannotTakeAllMemory) {
  if (tqrtest::kAddressSanitizer)
    GTEST_SKIP() << "the address sanitizer maps terabytes of shadow memory at start-up, which a limited "
                    "address space cannot hold";
  constexpr rlim_t kLimit = rlim_t{3} << 30;  // far below what any of these lines used to take
  struct MemCase {
    std::string cards;
    std::map<std::string, std::string> files;
    int status;
    std::vector<std::string> expected;
  };
  std::string bigdat = "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND 2000000000\nNC 9\nNAME \"Water_Elevation\"\n"
                       "TIMEUNITS hours\nTS 0 0.05\n1.0 /\nENDDS\n";
  const std::vector<MemCase> cases = {
      // Expanded only as far as the three-minute run reaches.
      {"TIME_LIST_1 1 0 1e6 1e-4\nWSE_OUT_TIMES_LIST 1\n", {}, 0, {}},
      {"TIME_LIST_2 1 0 2147483648 0.05\nVEL_OUT_TIMES_LIST 2\n", {}, 0, {}},
      {"TIME_LIST_3 2 0 1e11 1e-3 0 1e13 1e-1\nWSE_OUT_TIMES_LIST 3\n", {}, 0, {}},
      {"TIME_SERIES_1 2000000000\n", {}, 1,
       {"Invalid Card Specification:", "TIME_SERIES_1 2000000000", "  Missing Card Value", "  Line 6 of basin.tqcards"}},
      {"TIME_SERIES_3 100000000 1\n", {}, 1,
       {"Invalid Card Specification:", "TIME_SERIES_3 100000000 1", "  Missing Card Value", "  Line 6 of basin.tqcards"}},
      {kIc, {{"ic_eta.dat", bigdat}}, 1,
       {"Problem reading scalar dataset:", "  ND 2000000000 asks for more values than the file holds",
        "ic_eta.dat, line 10"}},
  };
  for (const MemCase& c : cases) {
    SCOPED_TRACE(c.cards);
    Basin b;
    for (const auto& [file, text] : c.files) b.inputs[file] = text;
    b.inputs["basin.tqcards"] = "GRID_FILE \"basin_grid.cart\"\n" + tqrtest::run_cards("0.05") + c.cards +
                                "END_PARAMETERS\n";
    for (const auto& [file, text] : b.inputs) b.dir.write(file, text);
    const auto r = run_limited(b.dir.str(), {"basin.tqcards", "--non-interactive"}, kLimit);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, c.expected)) << r.out;
  }
}

}  // namespace

namespace {

// ELAPSED_TIME_INTERVAL sets the model time between progress lines (the first step at or after
// each multiple); 0 turns them off; without the card they come at step 10 and every 20 steps.
TEST(InputHardening, ProgressLinesFollowTheElapsedTimeInterval) {
  const struct {
    std::string cards;
    std::vector<std::string> minutes;
  } cases[] = {
      {"ELAPSED_TIME_INTERVAL 15 min\n", {"15", "30", "45"}},
      {"ELAPSED_TIME_INTERVAL 0.4 hrs\n", {"24", "48"}},
      {"ELAPSED_TIME_INTERVAL 0\n", {}},
      {"", {"9", "19", "39", "59"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    Basin b;
    const auto r = b.run(c.cards, "1");
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> lines;
    for (const std::string& m : c.minutes) lines.push_back("Elapsed Simulation Time:       " + m + " min\n");
    EXPECT_EQ(tqrtest::count_of(r.out, "Elapsed Simulation Time:"), c.minutes.size()) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, lines)) << r.out;
  }
}

}  // namespace

namespace {

// A Cartesian grid file's own origin wins over the card file's: a different one is named with
// both values (once per coordinate); the same one says nothing.
TEST(InputHardening, GridFileOriginDifferingFromTheCardFileIsNamed) {
  for (const std::string origin : {"1000", "0"}) {
    SCOPED_TRACE(origin);
    Basin b;
    b.inputs["basin_grid.cart"] =
        tqrtest::cart_grid_text(std::vector<float>(3, 100.0f), std::vector<float>(3, 100.0f), std::vector<float>(9, 2.0f));
    const auto r = b.run("GRID_ORIGIN_X " + origin + "\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string head = "Grid file origin differs from the card file: GRID_ORIGIN_X";
    if (origin == "0") {
      EXPECT_EQ(r.out.find("Grid file origin differs"), std::string::npos) << r.out;
      continue;
    }
    EXPECT_EQ(tqrtest::count_of(r.out, head), 1u) << r.out;
    EXPECT_EQ(r.out.find("GRID_ORIGIN_Y"), std::string::npos) << r.out;
    const std::vector<std::string> lines = {head, "  Grid file: 0 m (line 2 of ", "basin_grid.cart)",
                                            "  Card file: 1000 m", "  The grid file's origin is used",
                                            tqrtest::summary_value_line("  x-Origin:", "0.000 m")};
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, lines)) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(b.diag(), {head, "  Card file: 1000 m"})) << b.diag();
  }
}

}  // namespace

namespace {

// "Invalid Card Specification" for the card line `card`, refused by `rule`, on line `line`.
std::vector<std::string> refused_at(const std::string& card, const std::string& rule, int line) {
  return {"Invalid Card Specification:", card, "  Invalid Card Value", "  The value must be " + rule,
          "  Line " + std::to_string(line) + " of basin.tqcards"};
}

// A dredge operation on the basin: source cells 1 to 3 cut to 3 m, placed on cells 7 to 9.
// `top` goes before the block; without it the trigger value stands on line 12, `limit` on line 18.
std::string dredge_cards(const std::string& top, const std::string& trigger, const std::string& limit = "") {
  return top + "DREDGE_OPERATION_BEGIN\n  NAME cut\n  DREDGE_BEGIN\n    DEPTH_DATASET \"src.txt\" \"none\"\n"
               "    START_METHOD SHALLOW\n    TRIGGER_METHOD " +
         trigger + "\n    DREDGE_RATE 864\n  DREDGE_END\n  PLACEMENT_BEGIN\n    AREA \"pa.txt\" \"none\"\n"
                   "    PLACEMENT_METHOD UNIFORM\n" +
         limit + "  PLACEMENT_END\nDREDGE_OPERATION_END\n";
}
const std::map<std::string, std::string> kDredgeAreas = {{"src.txt", "9 1 area\n3\n3\n3\n0\n0\n0\n0\n0\n0\n"},
                                                         {"pa.txt", "9 1 area\n0\n0\n0\n0\n0\n0\n1\n1\n1\n"}};
std::map<std::string, std::string> with_areas(std::map<std::string, std::string> more) {
  more.insert(kDredgeAreas.begin(), kDredgeAreas.end());
  return more;
}

// Values that ran to the end doing nothing sensible stop naming the card and its line; the
// values at the edges of each range still run.
TEST(InputHardening, NonsenseCardValuesStopNamingTheCardLine) {
  const std::string culvert = "  TYPE CIRCLE\n  RADIUS 1\n  LENGTH 20\n";
  const std::string gate = "TIDE_GATE 1 1 5 1.0 1 1.0 1.0 1.0 0.0 1\n";
  const std::string bid = "2\n3\n1 4 7\n3\n3 6 9\n";
  const std::string level = "  WSE_BEGIN\n    WSE_CONSTANT 0.0\n  WSE_END\nBOUNDARY_END\n";
  const std::string cells = "two different cells for each culvert (bay side, sea side)";
  const std::string percent = "a percentage from 0 to 100";
  const std::string interval = "from 0 to 3600000000 s (1000000 hrs)";
  run_cases({
      // Culverts from a cell to itself, in each of the three card forms.
      {"CULVERT_STRUCT_BEGIN\n  CELLS 5 5\n" + culvert + "CULVERT_STRUCT_END\n", {}, 1, refused_at("CELLS 5 5", cells, 7)},
      {"CULVERT 1 5 5 1 0 1 1 0 0 20 0.5 0.5 0.5 0.5 0.04 0.02 0 0\n", {}, 1,
       refused_at("CULVERT 1 5 5 1 0", cells, 6)},
      {"CULVERT_BEGIN\n  NUMBER_CULVERTS 1\n  CELLS 5 5\n  RADIUS 1\n  LENGTH 20\nCULVERT_END\n", {}, 1,
       refused_at("CELLS 5 5", cells, 8)},
      {"CULVERT_STRUCT_BEGIN\n  CELLS 5 6\n" + culvert + "CULVERT_STRUCT_END\n", {}, 0, {}},
      // Gate schedule types are 1 to 4.
      {gate + "TIDE_GATE_OPERATION_SCHEDULE 7 0\n", {}, 1,
       refused_at("TIDE_GATE_OPERATION_SCHEDULE 7 0", "a schedule type from 1 to 4 for each gate", 7)},
      {gate + "TIDE_GATE_OPERATION_SCHEDULE 0 0\n", {}, 1,
       refused_at("TIDE_GATE_OPERATION_SCHEDULE 0 0", "a schedule type from 1 to 4 for each gate", 7)},
      {gate + "TIDE_GATE_OPERATION_SCHEDULE 4 0\n", {}, 0, {}},
      // Dredging.
      {dredge_cards("", "DEPTH\n    TRIGGER_DEPTH 2.5", "    THICKNESS_LIMIT -1 m\n"), kDredgeAreas, 1,
       refused_at("THICKNESS_LIMIT -1 m", "from 0 to 100000 m", 18)},
      {dredge_cards("DREDGE_UPDATE_INTERVAL 0\n", "DEPTH\n    TRIGGER_DEPTH 2.5"), kDredgeAreas, 1,
       refused_at("DREDGE_UPDATE_INTERVAL 0", "above 0 and at most 60000000 min (1000000 hrs)", 6)},
      {dredge_cards("DREDGE_UPDATE_INTERVAL -1 hr\n", "DEPTH\n    TRIGGER_DEPTH 2.5"), kDredgeAreas, 1,
       refused_at("DREDGE_UPDATE_INTERVAL -1 hr", "above 0 and at most 60000000 min (1000000 hrs)", 6)},
      {dredge_cards("", "PERCENT\n    TRIGGER_PERCENT 250"), kDredgeAreas, 1,
       refused_at("TRIGGER_PERCENT 250", percent, 12)},
      {dredge_cards("", "PERCENT\n    TRIGGER_PERCENT -1"), kDredgeAreas, 1,
       refused_at("TRIGGER_PERCENT -1", percent, 12)},
      {dredge_cards("", "TIME_PERIODS\n    TRIGGER_TIME_PERIODS 2 0 1 5 1"), kDredgeAreas, 1,
       refused_at("TRIGGER_TIME_PERIODS 2 0 1 5 1", "pairs of start and end times, each period ending at or after its start",
                  12)},
      {dredge_cards("", "DEPTH\n    TRIGGER_DEPTH 2147483647"), kDredgeAreas, 1,
       refused_at("TRIGGER_DEPTH 2147483647", "at most 100000 m in size", 12)},
      {dredge_cards("", "DEPTH\n    TRIGGER_DEPTH 2.5", "    DEPTH_LIMIT -2147483647\n"), kDredgeAreas, 1,
       refused_at("DEPTH_LIMIT -2147483647", "at most 100000 m in size", 18)},
      // A dredge depth of the source dataset deeper than any sea names the file and cell.
      {dredge_cards("", "DEPTH\n    TRIGGER_DEPTH 2.5"),
       with_areas({{"src.txt", "9 1 area\n3\n2147483647\n3\n0\n0\n0\n0\n0\n0\n"}}), 1,
       {"Dredge depth out of range: ", "  Dredge depths must be at most 100000 m", "  File: src.txt", "  Cell: 2",
        "  Dredge operation: cut"}},
      // The edges: an interval, a full percentage, an instant period, a level above the datum.
      {dredge_cards("DREDGE_UPDATE_INTERVAL 1 min\n", "PERCENT\n    TRIGGER_DEPTH -6\n    TRIGGER_PERCENT 100",
                    "    THICKNESS_LIMIT 0 m\n    DEPTH_LIMIT -1 m\n"),
       kDredgeAreas, 0, {}},
      {dredge_cards("", "TIME_PERIODS\n    TRIGGER_TIME_PERIODS 2 0 0 0.05 0.1"), kDredgeAreas, 0, {}},
      // Explicit sediment intervals, constant waves.
      {"SOLUTION_SCHEME EXPLICIT\nSED_TRAN_CALC_INTERVAL -20\n", {}, 1,
       refused_at("SED_TRAN_CALC_INTERVAL -20", interval, 7)},
      {"SOLUTION_SCHEME EXPLICIT\nMORPH_UPDATE_INTERVAL -1\n", {}, 1, refused_at("MORPH_UPDATE_INTERVAL -1", interval, 7)},
      {"SOLUTION_SCHEME EXPLICIT\nSED_TRAN_CALC_INTERVAL 0\n", {}, 0, {}},
      {"CONSTANT_WAVE_HEIGHT 1e6\n", {}, 1, refused_at("CONSTANT_WAVE_HEIGHT 1e6", "from 0 to 100 m", 6)},
      {"CONSTANT_WAVE_HEIGHT 101\n", {}, 1, refused_at("CONSTANT_WAVE_HEIGHT 101", "from 0 to 100 m", 6)},
      // A string number written as a number that is no whole number is not string 1.
      {"BOUNDARY_BEGIN\n  CELLSTRING \"b.bid\" 1e9\n" + level, {{"b.bid", bid}}, 1,
       {"Boundary string number must be a whole number from 1 up:", "1e9", "  Line 7 of basin.tqcards: ",
        "CELLSTRING \"b.bid\" 1e9"}},
      {"BOUNDARY_BEGIN\n  CELLSTRING \"b.bid\" 2.5\n" + level, {{"b.bid", bid}}, 1,
       {"Boundary string number must be a whole number from 1 up:", "2.5", "  Line 7 of basin.tqcards: "}},
      {"BOUNDARY_BEGIN\n  CELLSTRING \"b.bid\" 1234\n" + level, {{"b.bid", bid}}, 1,
       {"Boundary ID number is larger than the number of strings in the Boundary ID File: ", "b.bid",
        "  String 1234 asked for; the file holds 2"}},
      {"BOUNDARY_BEGIN\n  CELLSTRING \"b.bid\" 2\n" + level, {{"b.bid", bid}}, 0, {}},
      // An explicit culvert from a cell to itself, as the implicit forms above.
      {"SOLUTION_SCHEME EXPLICIT\nSTRUCT_CUL 1 5 5\n", {}, 1, refused_at("STRUCT_CUL 1 5 5", cells, 7)},
      {"SOLUTION_SCHEME EXPLICIT\nSTRUCT_CUL 1 5 6\n", {}, 0, {}},
      // Statistics times that are no number in single precision are refused, not left at the
      // window's earlier value.
      {"GLOBAL_STATISTICS 0 1e308 0.25 hrs\n", {}, 1,
       {"Invalid Card Specification:", "GLOBAL_STATISTICS 0 1e308 0.25 hrs", "  Invalid Card Value",
        "  Line 6 of basin.tqcards"}},
      {"GLOBAL_STATISTICS 0 Infinity 0.25 hrs\n", {}, 1,
       {"Invalid Card Specification:", "GLOBAL_STATISTICS 0 Infinity 0.25 hrs", "  Line 6 of basin.tqcards"}},
      {"GLOBAL_STATISTICS inf 0.5 0.1 hrs\n", {}, 1,
       {"Invalid Card Specification:", "GLOBAL_STATISTICS inf 0.5 0.1 hrs", "  Line 6 of basin.tqcards"}},
      {"TQR_VERSION -1e308\n", {}, 1,
       {"Invalid Card Specification:", "TQR_VERSION -1e308", "  Invalid Card Value",
        "  The value must be a version number above 0 and below 100", "  Line 6 of basin.tqcards"}},
      {"TQR_VERSION 0\n", {}, 1, refused_at("TQR_VERSION 0", "a version number above 0 and below 100", 6)},
      {"TQR_VERSION 5.4\n", {}, 0, {}},
      {"ELAPSED_TIME_INTERVAL 2147483647 hrs\n", {}, 1,
       refused_at("ELAPSED_TIME_INTERVAL 2147483647 hrs",
                  "at most 3600000000 s (1000000 hrs); 0 or less gives no progress lines", 6)},
      {"ELAPSED_TIME_INTERVAL -1 hrs\n", {}, 0, {}},
      {"GRID_ORIGIN_X 2147483647\n", {}, 1,
       refused_at("GRID_ORIGIN_X 2147483647", "at most 100000000 m (100000 km) in size", 6)},
      {"GRID_ORIGIN_Y -1e8\n", {}, 0, {}},
      // Tide-gate methods are 1 and 2.
      {"TIDE_GATE 1 1 5 1.0 1 1.0 1.0 1.0 0.0 3\n", {}, 1,
       refused_at("TIDE_GATE 1 1 5 1.0 1 1.0 1.0 1.0 0.0 3", "a method of 1 or 2 for each gate", 6)},
      {"TIDE_GATE 1 1 5 1.0 1 1.0 1.0 1.0 0.0 2\nTIDE_GATE_OPERATION_SCHEDULE 4 0\n", {}, 0, {}},
      // Smoothing passes are 0 to 100.
      {"ATM_PRES_SPATIAL_SMOOTHING_ITERATIONS 2147483647\n", {}, 1,
       refused_at("ATM_PRES_SPATIAL_SMOOTHING_ITERATIONS 2147483647", "from 0 to 100", 6)},
      {"WIND_SPATIAL_SMOOTHING_ITERATIONS -1\n", {}, 1,
       refused_at("WIND_SPATIAL_SMOOTHING_ITERATIONS -1", "from 0 to 100", 6)},
      {"ATM_PRES_SPATIAL_SMOOTHING_ITERATIONS 100\n", {}, 0, {}},
  });
}

// Refusals raised while the card file is read name the line of the card last read, whichever
// reader raised them.
TEST(InputHardening, RefusalsWhileTheCardsAreReadNameTheCardLine) {
  run_cases({
      {"GRAVITY 9.81\nTIME_LIST_1 1 1 0 1\n", {}, 1,
       {"Time list segment ends before it starts on card TIME_LIST_1", "  Line 7 of basin.tqcards"}},
      {"BOUNDARY_BEGIN\n  CELLSTRING \"none.bid\" 1\n", {}, 1,
       {"Could not find Boundary ID file:", "none.bid", "  Line 7 of basin.tqcards"}},
      {"GRAVITY 9.81\nWSE_OUT_TIMES_LIST 7\n", {}, 1,
       {"Invalid time list number on card WSE_OUT_TIMES_LIST: 7", "  Time list numbers are 0 (off) to 4",
        "  Line 7 of basin.tqcards"}},
  });
}

// Values the program takes in a changed form, and cards that have no effect, say so once,
// naming the card line; the run goes on.
TEST(InputHardening, CardsTakenInAnotherFormOrWithoutEffectAreWarned) {
  const std::string station = "MET_STATION_BEGIN\n  NAME A\n  WIND_SPEED_CURVE \"sspd.xys\"\n"
                              "  WIND_DIRECTION_CURVE \"sdir.xys\"\n  COORDINATES 150 150\n";
  const std::map<std::string, std::string> curves = {{"sspd.xys", "XYS 1 2 \"s\"\n0 5\n9 5\n"},
                                                     {"sdir.xys", "XYS 1 2 \"d\"\n0 90\n9 90\n"}};
  struct Warned {
    std::string cards;
    std::map<std::string, std::string> files;
    std::vector<std::string> expected;  // the first line is said exactly once
  };
  const std::vector<Warned> cases = {
      {"TIME_LIST_1 1 0 1 0\nWSE_OUT_TIMES_LIST 1\n", {},
       {"Time list segment without a positive increment gives only its start time: TIME_LIST_1",
        "  Segment 1: 0 to 1 by 0", "  TIME_LIST_1 on line 6 of basin.tqcards"}},
      {"TIME_LIST_1 2 0 0.05 0.05 0.06 1 -1\nWSE_OUT_TIMES_LIST 1\n", {},
       {"Time list segment without a positive increment gives only its start time: TIME_LIST_1",
        "  Segment 2: 0.06 to 1 by -1", "  TIME_LIST_1 on line 6 of basin.tqcards"}},
      {station + "  POWER_PARAMETER 9\nMET_STATION_END\n", curves,
       {"Power parameter 9 is outside 1 to 5: 5 is used", "  POWER_PARAMETER on line 11 of basin.tqcards"}},
      {station + "  SMOOTHING_WIDTH 4\nMET_STATION_END\n", curves,
       {"Smoothing width 4 is even: a width of 5 samples is used", "  SMOOTHING_WIDTH on line 11 of basin.tqcards"}},
      {"WSE_OUT_FILE \"levels.h5\"\nTIME_LIST_1 1 0 1 0.05\nWSE_OUT_TIMES_LIST 1\n", {},
       {"Output file card has no effect: levels.h5 is not written", "  WSE_OUT_FILE on line 6 of basin.tqcards",
        "  Without TQR_VERSION 3.8 or later every output group goes to one file", "  The group is written to ",
        "basin_sol.h5"}},
      {"SEDIMENT_SOURCE_CELLSTRING \"s.h5\" \"Strings/1\"\n", {},
       {"Sediment source strings have no effect: the string is read and checked, no sediment is added there",
        "  SEDIMENT_SOURCE_CELLSTRING on line 6 of basin.tqcards"}},
      // A negative dredge depth (a level above the datum) is no source cell, and says so.
      {dredge_cards("", "DEPTH\n    TRIGGER_DEPTH 2.5"), with_areas({{"src.txt", "9 1 area\n3\n-6\n3\n0\n0\n0\n0\n0\n-1\n"}}),
       {"Dredge depth dataset holds negative depths: the cells are left out of the source area", "  File: src.txt",
        "  Cells: 2, the first cell 2", "  Dredge operation: cut"}},
  };
  for (const Warned& c : cases) {
    SCOPED_TRACE(c.cards);
    Basin b;
    for (const auto& [file, text] : c.files) b.inputs[file] = text;
    const auto r = b.run(c.cards);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Floating-point exception"), std::string::npos) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, c.expected)) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(b.diag(), c.expected)) << b.diag();
    EXPECT_EQ(tqrtest::count_of(r.out, c.expected.front()), 1u) << r.out;
    EXPECT_FALSE(fs::exists(b.dir.path() / "levels.h5"));
    b.expect_inputs_kept();
  }
}

}  // namespace

namespace {

// The diagnostics file replaces an earlier run's, and never a file the program did not write
// (a wave options file of that name, say): that stops before anything is written.
TEST(InputHardening, DiagnosticsFileNeverReplacesAnotherFile) {
  Basin b;
  b.inputs["TQR_DIAG.txt"] = "WV_BREAKING_OUTPUT 1\nWV_SMOOTH 0\n";
  auto r = b.run("");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(tqrtest::contains_in_order(
      r.out, {"ERROR: The diagnostics file would overwrite a file this program did not write: TQR_DIAG.txt"}))
      << r.out;
  b.expect_inputs_kept();
  // The program's own file of an earlier run is replaced.
  b.inputs.erase("TQR_DIAG.txt");
  fs::remove(b.dir.path() / "TQR_DIAG.txt");
  for (int k = 0; k < 2; ++k) {
    r = b.run("");
    EXPECT_EQ(r.status, 0) << r.out;
  }
  EXPECT_EQ(tqrtest::count_of(b.diag(), "Coastal Process Modelling Group"), 1u) << b.diag();
}

}  // namespace

namespace {

// Observation-cell files are written afresh: one named like an input (a roughness dataset here)
// stops before anything is written, naming both and the block's line; the input is kept.
TEST(InputHardening, ObservationFileNamedLikeAnInputIsRefused) {
  const std::string rough = "9 1\n0.02 0.02 0.02 0.02 0.02 0.02 0.02 0.02 0.02\n";
  run_cases({
      {"MANNINGS_N_DATASET \"basin_eta.txt\"\nELEV_OBS_CELLS_BEGIN\n  5 mid\nELEV_OBS_CELLS_END\n",
       {{"basin_eta.txt", rough}}, 1,
       {"Output file would overwrite an input file: ", "basin_eta.txt", "  It is the roughness dataset file: ",
        "  Observation group: Time_Series writes <case>_eta.txt", "  Observation cells from line 8 of basin.tqcards"}},
      {"MANNINGS_N_DATASET \"rough.txt\"\nELEV_OBS_CELLS_BEGIN\n  5 mid\nELEV_OBS_CELLS_END\n", {}, 0, {}},
  });
}

}  // namespace
