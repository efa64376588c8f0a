// Start-up sequence: the card file and its chain of readers, the start-up checks and errors,
// the grid choice, stale hot-start files, and the cell latitude/longitude reader.
#include <gtest/gtest.h>
#include <omp.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <tuple>

#include "interpolation/latlon_dataset.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "main/driver.h"
#include "main/startup.h"
#include "main/tqr2d.h"
#include "modeldata/voqa.h"
#include "steering/steer_def.h"
#include "support/test_support.h"
#include "support/text_outputs.h"
#include "tel_fixture.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

using namespace tqr;
namespace fs = std::filesystem;
using tqrtest::contains_in_order;
using tqrtest::read_file;

namespace {

// Every test below starts from these cards, which hold both grid origin cards, a 60 s time step
// and a duration of 1 hour. They have no end line, so tests can append cards after them, and name
// no grid file, so the grid is found by the card file's name: case.tel for case.tqcards.
const std::string kBasicCards = tqrtest::run_cards("1");

using tqrtest::count_of;

// ---------------------------------------------------------------- the real program

TEST(StartupProgram, RunsEndToEndWithUnknownCardWarningAndProgressReports) {
  tqrtest::TempDir dir;
  // The unknown name is given twice but the warning must list it once, as the count below checks.
  dir.write("case.tqcards", kBasicCards + "MY_UNKNOWN_CARD 5\nMY_UNKNOWN_CARD 6\n");
  dir.write("case.tel", tqrtest::tel_grid_3x3());
  auto r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;

  const std::vector<std::string> console_order = {
      " Setting Module Defaults\n",
      "\n WARNING: Unknown cards found:\n   MY_UNKNOWN_CARD\n",
      " Reading Grid\n",
      " Initializing Modules\n",
      "\n Actual Start Date/Time:     ",
      " Working Directory:          '",
      " TQR-Flow Card File:         case.tqcards\n",
      " TQR Input Version:          0.0\n",
      " KWB Version used:           Unknown (13.0 or previous)\n",
      " " + std::string(58, '*') + "\n",
      "\n *************************\n    START OF SIMULATION   \n",
      "Elapsed Simulation Time:       9 min\n",
      "Elapsed Simulation Time:       19 min\n",
      "Elapsed Simulation Time:       39 min\n",
      "Elapsed Simulation Time:       59 min\n",
      "         END OF SIMULATION        \n",
      "  - Clock time: ",
      "  - Computational Speed: ",
      "  - CPU time:   ",
  };
  EXPECT_TRUE(contains_in_order(r.out, console_order)) << r.out;
  EXPECT_EQ(count_of(r.out, "MY_UNKNOWN_CARD"), 1u);
  // With 60 s steps a 1 hour run has 60 steps. The report of step 10 shows 9 min and that of step
  // 60 shows 59 min, so the printed minutes are one below the step number.
  EXPECT_EQ(count_of(r.out, "Elapsed Simulation Time:"), 4u);  // steps 10, 20, 40, 60
  EXPECT_EQ(r.out.find("TQR-Flow Path:"), std::string::npos);  // card file in the working folder

  // The diagnostic file in the card folder repeats the messages and blocks (not the stage lines).
  const std::string diag = read_file(dir.path() / "TQR_DIAG.txt");
  EXPECT_TRUE(contains_in_order(
      diag, {"\n WARNING: Unknown cards found:\n   MY_UNKNOWN_CARD\n", "\n Actual Start Date/Time:",
             " TQR-Flow Card File:         case.tqcards\n", "    START OF SIMULATION",
             "Elapsed Simulation Time:       9 min", "Elapsed Simulation Time:       59 min",
             "END OF SIMULATION", "  - Clock time: ", "  - Computational Speed: ",
             "  - CPU time:   "}))
      << diag;
  EXPECT_EQ(diag.find("Setting Module Defaults"), std::string::npos);
}

TEST(StartupProgram, CardFileInAnotherFolderPrintsItsPathAndWritesItsDiagnosticFile) {
  tqrtest::TempDir dir;
  // The run is started from the folder above, so the names in the output split into the path case/
  // and the file run.tqcards. The grid run.tel is looked for beside the card file, not in the
  // working folder.
  dir.write("case/run.tqcards", kBasicCards + "DEBUG_MODE ON\nKWB_VERSION 14\n");
  dir.write("case/run.tel", tqrtest::tel_grid_3x3());
  auto r = tqrtest::run_tqr2d(dir.str(), {"case/run.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains_in_order(r.out, {" TQR-Flow Path:              case/\n",
                                        " TQR-Flow Card File:         run.tqcards\n",
                                        " KWB Version used:           14.0\n",
                                        "Debug Mode:" + std::string(28, ' ') + "ON\n"}))
      << r.out;
  // The diagnostic file belongs to the card file's folder, even when the program is started
  // elsewhere.
  EXPECT_NE(read_file(dir.path() / "case" / "TQR_DIAG.txt").find("END OF SIMULATION"),
            std::string::npos);
}

TEST(StartupProgram, StartupErrorsStopTheRun) {
  struct Case {
    std::string name, cards, gridname, message;
  };
  // The first three cases must stop before the grid is read, because their case.tel holds no
  // usable grid and would otherwise give another error. In the second case the end line comes
  // first, so the origin cards after it do not count. In the third, END_PARAMETERS_X also ends the
  // reading, since only the beginning of the name is compared, and the Y origin is lost.
  const std::vector<Case> cases = {
      {"no origin cards", "HYDRO_TIMESTEP 60 sec\n", "case.tel",
       " ERROR: Missing GRID_ORIGIN_X and/or GRID_ORIGIN_Y card in case.tqcards"},
      {"END_PARAMETERS first", "END_PARAMETERS\n" + kBasicCards, "case.tel",
       " ERROR: Missing GRID_ORIGIN_X and/or GRID_ORIGIN_Y card in case.tqcards"},
      {"origin after END_PARAMETERS_X", "GRID_ORIGIN_X 0\nEND_PARAMETERS_X\nGRID_ORIGIN_Y 0\n",
       "case.tel", " ERROR: Missing GRID_ORIGIN_X and/or GRID_ORIGIN_Y card in case.tqcards"},
      {"no grid file", kBasicCards, "", " ERROR: Grid file not found"},
      {"unsupported grid file", kBasicCards + "GRID_FILE mesh.grd\n", "mesh.grd",
       " ERROR: Unsupported Input Grid Type: "},
      // A polygonal mesh without elements has no cell to compute.
      {"polygonal mesh file without elements", kBasicCards + "GRID_FILE mesh.2dm\n", "mesh.2dm",
       " ERROR: The grid has no active water cell"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tqrtest::TempDir dir;
    dir.write("case.tqcards", c.cards);
    // An empty grid name leaves the folder without a grid. Otherwise the file holds a single word,
    // enough to exist and to have its type judged by its extension.
    if (!c.gridname.empty()) dir.write(c.gridname, "grid\n");
    auto r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
    EXPECT_EQ(r.status, 1) << r.out;
    // The leading line break requires the message to begin its own line on the console. The
    // diagnostic file is searched for the message alone.
    EXPECT_NE(r.out.find("\n" + c.message), std::string::npos) << r.out;
    EXPECT_NE(read_file(dir.path() / "TQR_DIAG.txt").find(c.message), std::string::npos);
    EXPECT_EQ(r.out.find("START OF SIMULATION"), std::string::npos);
  }
}

TEST(StartupProgram, UnsupportedGridErrorNamesTheFile) {
  tqrtest::TempDir dir;
  dir.write("case.tqcards", kBasicCards + "GRID_FILE mesh.grd\n");
  dir.write("mesh.grd", "grid\n");
  auto r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
  EXPECT_NE(r.out.find("Unsupported Input Grid Type: mesh.grd"), std::string::npos) << r.out;
}

// The allocator's huge-page tunable joins those the environment names, once: the program starts
// again only while it is missing, so what a restart adds must not be added by the next start.
TEST(StartupProgram, HugePageTunableJoinsTheGivenTunablesOnce) {
  struct Case {
    const char* given;
    std::string expected;
  };
  // Null and empty input give the bare tunable with no leading colon, and an existing list gets it
  // appended after a colon. A list that already names the huge-page tunable, with 0 or with 1,
  // gives an empty string, meaning there is nothing to add; a user's 0 is therefore kept.
  const Case cases[] = {
      {nullptr, "glibc.malloc.hugetlb=1"},
      {"", "glibc.malloc.hugetlb=1"},
      {"glibc.malloc.mmap_threshold=4194304", "glibc.malloc.mmap_threshold=4194304:glibc.malloc.hugetlb=1"},
      {"glibc.malloc.hugetlb=0", ""},
      {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given ? c.given : "(unset)");
    const std::string once = tunables_with_huge_pages(c.given);
    EXPECT_EQ(once, c.expected);
    if (!once.empty()) {
      EXPECT_EQ(tunables_with_huge_pages(once.c_str()), "");
    }
  }
}

// A run that starts again with the tunables added to the user's gives the observation series of
// a run that starts once with huge pages off.
TEST(StartupProgram, RestartWithHugePagesKeepsTheResults) {
  const char* keep_policy = std::getenv("OMP_WAIT_POLICY");
  const char* keep_tunables = std::getenv("GLIBC_TUNABLES");
  // The values are copied now because setenv and unsetenv in the loop may invalidate what getenv
  // returned. After this line the two pointers serve only to tell a variable that was unset from
  // one that was empty.
  const std::string policy = keep_policy ? keep_policy : "", tunables = keep_tunables ? keep_tunables : "";
  struct Start {
    const char* name;
    const char* policy;
    const char* tunables;
  };
  // The first entry sets the wait policy and names the huge-page tunable, so no restart is called
  // for. The second leaves the policy unset and gives a tunable list without huge pages, so the
  // program has to start itself again and extend that list.
  const Start starts[] = {{"once", "passive", "glibc.malloc.hugetlb=0"},
                          {"again", nullptr, "glibc.malloc.mmap_threshold=4194304"}};
  tqrtest::TempDir dir;
  for (const Start& s : starts) {
    SCOPED_TRACE(s.name);
    // Each start gets its own folder with the same cards and grid, so that the observation files
    // of cell 5 can be compared afterwards.
    dir.write(std::string(s.name) + "/case.tqcards",
              kBasicCards + "TIME_SERIES_INCREMENT 60\nELEV_OBS_CELLS_BEGIN\n  5 mid\nELEV_OBS_CELLS_END\n");
    dir.write(std::string(s.name) + "/case.tel", tqrtest::tel_grid_3x3());
    if (s.policy) {
      setenv("OMP_WAIT_POLICY", s.policy, 1);
    } else {
      unsetenv("OMP_WAIT_POLICY");
    }
    setenv("GLIBC_TUNABLES", s.tunables, 1);
    auto r = tqrtest::run_tqr2d((dir.path() / s.name).string(), {"case.tqcards", "--non-interactive"});
    // These checks do not return early, unlike ASSERT_EQ. Leaving the test here would skip the
    // loop that restores the environment, and later tests in this process would inherit the
    // changed variables.
    EXPECT_EQ(r.status, 0) << r.out;
    // The closing banner must appear once for both starts: a program that starts again has to do
    // so before it simulates, not run the case twice.
    EXPECT_EQ(count_of(r.out, "END OF SIMULATION"), 1u) << r.out;
  }
  // A variable that was set gets its old value back, even an empty one, and a variable that was
  // unset is removed again. Setting it to an empty string instead would leave it defined.
  for (const auto& [name, had, value] : {std::tuple{"OMP_WAIT_POLICY", keep_policy != nullptr, policy},
                                         std::tuple{"GLIBC_TUNABLES", keep_tunables != nullptr, tunables}}) {
    if (had) {
      setenv(name, value.c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  tqrtest::expect_same_text_outputs(dir.path() / "once", dir.path() / "again", 3);
}

TEST(StartupProgram, ColdStartDeletesStaleHotStartFilesAndWarmStartKeepsThem) {
  // The warm start's initial condition: the hot-start file of a 1 h run.
  tqrtest::TempDir first;
  // The hot start falls at the end of the 1 hour run, which leaves SingleHotStart.h5 for the warm
  // start to read.
  first.write("case.tqcards", kBasicCards + "HOT_START_TIME 1 hrs\n");
  first.write("case.tel", tqrtest::tel_grid_3x3());
  ASSERT_EQ(tqrtest::run_tqr2d(first.str(), {"case.tqcards", "--non-interactive"}).status, 0);
  for (bool warm : {false, true}) {
    SCOPED_TRACE(warm ? "warm start" : "cold start");
    tqrtest::TempDir dir;
    // Hot-start output is on, but no write falls within the 1 h run.
    std::string cards = kBasicCards + "HOT_START_TIME 5 hrs\nHOT_START_INTERVAL 2 hrs\n";
    // This card is the only difference between the two starts. The file ic.h5 is copied in both
    // cases, so its mere presence does not make a start warm.
    if (warm) cards += "INITIAL_CONDITION_FILE ic.h5\n";
    dir.write("case.tqcards", cards);
    dir.write("case.tel", tqrtest::tel_grid_3x3());
    fs::copy_file(first.path() / "SingleHotStart.h5", dir.path() / "ic.h5");
    // These files hold plain text instead of hot-start data. As the run writes no hot start
    // itself, a file that exists afterwards is one that start-up left alone.
    for (const char* f : {"SingleHotStart.h5", "AutoHotStart_1.h5", "AutoHotStart_2.h5",
                          "AutoHotStart_3.h5"})
      dir.write(f, "old\n");
    auto r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(fs::exists(dir.path() / "SingleHotStart.h5"), warm);
    EXPECT_EQ(fs::exists(dir.path() / "AutoHotStart_1.h5"), warm);
    EXPECT_EQ(fs::exists(dir.path() / "AutoHotStart_2.h5"), warm);
    // The third automatic file is not among the names that a cold start deletes, so it survives
    // both kinds of start.
    EXPECT_TRUE(fs::exists(dir.path() / "AutoHotStart_3.h5"));
  }
}

// ---------------------------------------------------------------- start-up in the test process

// A fresh case folder as the working folder, with the run's names as the command line sets them.
struct Startup : tqrtest::CaseFolderTest {
  // Writes the card file (and the advanced card file when given), reads the command line and
  // runs the start-up; returns the console output.
  std::string prestart(const std::string& cards, const std::string& advanced = "") {
    dir.write("case.tqcards", cards);
    // The advanced card file is written only on request. Nothing removes it between calls, so a
    // second call in the same test would still find the one from the first.
    if (!advanced.empty()) dir.write("advanced.tqcards", advanced);
    // Some tests call this method several times. Without a fresh run state, the unknown cards and
    // the card version of one call would still be there in the next.
    g_run = RUN_DEF{};
    STEERING_DEFAULT();
    // The command line reader also takes an input stream for questions to the user. It is empty
    // here, as the card file is named in the arguments.
    std::istringstream in;
    return tqrtest::capture_stdout([&] {
      // The order matters: the command line sets the name of the card file, which the later steps
      // read.
      GET_COM_ARG({"case.tqcards"}, in);
      SOLUTION_SCHEME_OPTION();
      PRESTART();
    });
  }
  std::vector<std::string> unknown_names() const {
    std::vector<std::string> v;
    // The stored names can carry trailing blanks, which are cut so that they compare equal to
    // plain strings.
    for (const auto& c : g_run.unknowncards) v.push_back(rtrim(c.name));
    return v;
  }
};

TEST_F(Startup, CommentLinesAndCardsAfterTheEndLineAreNotRead) {
  prestart(kBasicCards +
           "! comment\n# comment\n* comment\n  ! indented comment\n\n"
           "ODD_ONE 1\nODD_ONE 2\nODD_ONE 3\n"
           "END_PARAMETERS_EXTRA\nHYDRO_TIMESTEP 5 sec\nAFTER_END 1\n");
  // Three cards of the same name give one entry, and AFTER_END is absent because
  // END_PARAMETERS_EXTRA already ended the reading.
  EXPECT_EQ(unknown_names(), std::vector<std::string>{"ODD_ONE"});
  // The step stays at the 60 s of the basic cards; the 5 s card stands after the end line.
  EXPECT_FLOAT_EQ(g_time.dtime, 60.0f);
}

TEST_F(Startup, AdvancedCardFileIsReadAfterTheCardFileAndWins) {
  std::string out = prestart(kBasicCards + "UNKNOWN_MAIN 1\n",
                             "HYDRO_TIMESTEP 30 sec\nUNKNOWN_ADVANCED 2\n");
  EXPECT_TRUE(g_run.advused);
  EXPECT_FLOAT_EQ(g_time.dtime, 30.0f);
  // The double-precision step must follow the advanced card file as well, or the two copies of the
  // time step would disagree.
  EXPECT_DOUBLE_EQ(g_time.dtime0, 30.0);
  // Both files add to one list, in the order in which they are read.
  EXPECT_EQ(unknown_names(), (std::vector<std::string>{"UNKNOWN_MAIN", "UNKNOWN_ADVANCED"}));
  EXPECT_NE(out.find(" Advanced Card File used:    advanced.tqcards\n"), std::string::npos) << out;
}

TEST_F(Startup, WithoutAdvancedCardFileOnlyTheCardFileIsRead) {
  std::string out = prestart(kBasicCards);
  EXPECT_FALSE(g_run.advused);
  EXPECT_TRUE(g_run.unknowncards.empty());
  EXPECT_EQ(out.find("Unknown cards found"), std::string::npos);
  EXPECT_EQ(out.find("Advanced Card File used:"), std::string::npos);
}

TEST_F(Startup, VersionCardIsTakenByItsFirstElevenCharacters) {
  struct Case {
    std::string line;
    float version;
    bool unknown;
    std::string printed;
  };
  // TQR_VERSION has eleven characters. TQR_VERSIONS begins with the same eleven, so its 2.5 is
  // taken as the version, yet the full name matches no card and is also reported as unknown.
  const std::vector<Case> cases = {
      {"TQR_VERSION 3.1\n", 3.1f, false, " TQR Input Version:          3.1\n"},
      {"TQR_VERSIONS 2.5\n", 2.5f, true, " TQR Input Version:          2.5\n"},
      {"", 0.0f, false, " TQR Input Version:          0.0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The extra 9.9 card shows that the first matching line wins: with 3.1 before it, the version
    // is 3.1.
    std::string out = prestart(kBasicCards + c.line + "TQR_VERSION 9.9\n");
    // The case without a version card needs a second start, since the one above contained the 9.9
    // card. Its output replaces the first and must show 0.0.
    if (c.line.empty()) out = prestart(kBasicCards);
    EXPECT_FLOAT_EQ(g_run.cardversion, c.version);
    EXPECT_EQ(!g_run.unknowncards.empty(), c.unknown);
    EXPECT_NE(out.find(c.printed), std::string::npos) << out;
  }
}

TEST_F(Startup, OriginCheckCountsCardsNotNames) {
  prestart("GRID_ORIGIN_X 0\nGRID_ORIGIN_X 5\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 1 hrs\n");
  // Both X cards add to the count, which reaches 2 without a Y card, so start-up goes on. The
  // later X value, 5, replaces the earlier 0.
  EXPECT_EQ(g_geo.ngridorigin, 2);
  EXPECT_FLOAT_EQ(g_geo.xorigin, 5.0f);
}

TEST_F(Startup, ThreadCountIsCappedAndApplied) {
  prestart(kBasicCards + "NUM_THREADS 100000\n");
  // A request for 100000 threads is cut to the maximum, and OpenMP itself must be told the reduced
  // number.
  EXPECT_EQ(g_flow.nthreads, g_flow.maxthreads);
  EXPECT_EQ(omp_get_max_threads(), g_flow.nthreads);
  // A second start without the card goes back to one thread, so the count of the earlier start
  // does not linger in the process.
  prestart(kBasicCards);
  EXPECT_EQ(g_flow.nthreads, 1);
  EXPECT_EQ(omp_get_max_threads(), 1);
}

TEST_F(Startup, ClosedBasinEndsWetWithPondingAndWaterLevelFromPressure) {
  // Without open boundaries the ponding search dries every cell, so the start-up switches
  // ponding on and wets the basin again; the dummy cells behind its closed edges stay dry.
  prestart(kBasicCards);
  ASSERT_EQ(g_flow.iwet.size(), g_geo.ncellsD);
  EXPECT_TRUE(g_flow.ponding);
  // Cells are numbered from 1. The active ones come first, up to ncells, and the dummy cells
  // follow up to ncellsD. Both wet flags must agree, and a dry cell has the level -999.
  for (long i = 1; i <= g_geo.ncellsD; ++i) {
    const bool active = i <= g_geo.ncells;
    EXPECT_EQ(g_flow.iwet(i), active ? 1 : 0) << i;
    EXPECT_EQ(g_flow.iwet1(i), active ? 1 : 0) << i;
    EXPECT_FLOAT_EQ(g_flow.eta(i), active ? 0.0f : -999.0f) << i;
  }
  EXPECT_FLOAT_EQ(g_time.timesec, 0.0f);
}

TEST_F(Startup, DryCellsHaveNoWaterLevelAndAnAllDryModelRunsWithPonding) {
  // Depth -1 (the last column of a record) puts a cell above the still water level.
  auto grid = [](bool all_land) {
    std::istringstream in(tqrtest::tel_grid_3x3());
    std::string line, out;
    for (int n = 0; std::getline(in, line); ++n) {
      // The cell records start at the third line, n = 2, which belongs to cell 1. Replacing the
      // last character with -1 relies on the depth being written as a single digit. With all_land
      // false only cell 1 becomes land; otherwise every record is changed.
      if (n >= 2 && (all_land || n == 2)) line = line.substr(0, line.size() - 1) + "-1";
      out += line + "\n";
    }
    return out;
  };
  // The helper prestart writes only card files, so the grid written here is the one that start-up
  // reads.
  dir.write("case.tel", grid(false));
  prestart(kBasicCards);
  EXPECT_TRUE(g_flow.ponding);
  EXPECT_EQ(g_flow.iwet(1), 0);
  EXPECT_EQ(g_flow.iwet1(1), 0);
  EXPECT_FLOAT_EQ(g_flow.eta(1), -999.0f);
  EXPECT_EQ(g_flow.iwet(2), 1);
  EXPECT_FLOAT_EQ(g_flow.eta(2), 0.0f);

  // Land everywhere: ponding is switched on, and the cells stay dry.
  dir.write("case.tel", grid(true));
  prestart(kBasicCards);
  EXPECT_TRUE(g_flow.ponding);
  for (long i = 1; i <= g_geo.ncells; ++i) EXPECT_EQ(g_flow.iwet(i), 0) << i;
}

TEST_F(Startup, IgnoredCardsAreExactlyTheCardsReadElsewhere) {
  const std::vector<std::string> taken = {
      "TQR_VERSION", "TQR-WAVE_SIM_FILE", "WAVE_SIM_FILE", "STEERING_INTERVAL",
      "FLOW_TO_WAVE_DEPTH", "WAVE-TO-FLOW_EXTRAPOLATION_DISTANCE", "WAVE_DISS_DATASET",
      "WAVE_STRESS_SMOOTH_ITER", "TEMPORAL_WAVE_INTERPOLATION", "BOUND_ADVECTION_EXTRAP_COEFFICIENT"};
  for (const auto& c : taken) {
    // The flag starts at the opposite of the expected answer, here and in the loop below, so a
    // reader that left it untouched would not pass.
    bool found = false;
    IGNR_CARDS(fixed(c, 37), found);
    EXPECT_TRUE(found) << c;
  }
  // The whole name has to match, including its case: a longer name, a shortened one, a lower-case
  // one and an empty one are all refused. GRID_ORIGIN_X is refused because it is a card in its own
  // right with its own reader.
  for (const std::string c : {"TQR_VERSIONS", "GRID_ORIGIN_X", "WAVE_SIM", "tqr_version", ""}) {
    bool found = true;
    IGNR_CARDS(fixed(c, 37), found);
    EXPECT_FALSE(found) << c;
  }
}

// ---------------------------------------------------------------- latitudes and longitudes

struct LatLon : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  // The tests of this group change the global grid and run data directly, so copies are taken when
  // the fixture is built and put back in TearDown.
  GEO_DEF saved = g_geo;
  RUN_DEF saved_run = g_run;

  // A 2 x 3 full grid whose second cell is inactive: five active cells.
  void SetUp() override {
    g_geo.ncellsfull = 6;
    g_geo.ncells = 5;
    g_geo.full2cell.resize(6);
    int c = 0;
    // Full cells 1 to 6 map to the active cells 1, 0, 2, 3, 4, 5, where 0 marks the inactive one.
    for (int i = 1; i <= 6; ++i) g_geo.full2cell(i) = i == 2 ? 0 : ++c;
  }
  void TearDown() override {
    diag_file().close();
    g_geo = saved;
    g_run = saved_run;
  }
  static std::string field(double v) {
    char b[32];
    // Each value takes twelve characters, ten for the number and two blanks. The bad values in
    // BadFilesStopWithClearErrors are padded to the same width.
    std::snprintf(b, sizeof b, "%10.4f  ", v);
    return b;
  }
};

TEST_F(LatLon, TextFileValuesGoToTheActiveCellsInFullGridOrder) {
  // The first number of the file is its count of values, which must equal the full grid's 6 and
  // not the 5 active cells.
  std::string text = "6 0\n";
  const double v[6] = {0.0, 31.5, 32.0, 32.5, 33.0, 33.5};
  for (double x : v) text += field(x);
  g_geo.latfile = dir.write("lat.txt", text + "\n");
  g_geo.lonfile = dir.write("lon.txt", "6 0\n" + field(-80) + field(-81) + field(-82) +
                                           field(-83) + field(-84) + field(-85) + "\n");
  // The arrays are longer than the five active cells and filled with -1, so a value written past
  // the last active cell would show up in element 6.
  Array1<float> lat(7, -1.0f), lon(7, -1.0f);
  READ_LATLON_DATASET(lat, "Lats");
  READ_LATLON_DATASET(lon, "Lons");
  // The first value 0 is replaced by the second; full cell 2 is inactive.
  const float elat[] = {31.5f, 32.0f, 32.5f, 33.0f, 33.5f, -1.0f};
  // Longitude -81 belongs to the inactive full cell 2 and is dropped, so active cell 2 gets -82.
  // The first longitude is not 0 and stays as it is.
  const float elon[] = {-80.f, -82.f, -83.f, -84.f, -85.f, -1.0f};
  for (int c = 1; c <= 6; ++c) {
    EXPECT_FLOAT_EQ(lat(c), elat[c - 1]) << c;
    EXPECT_FLOAT_EQ(lon(c), elon[c - 1]) << c;
  }
}

TEST_F(LatLon, MeshFileValuesStandOnTheNodes) {
  // Two triangles over four nodes, the cells in the reverse of the file's element order: the
  // file's four values are node values and each cell takes the mean of its corners.
  GEO_DEF& g = g_geo;
  // On a mesh the count in the file is compared with the number of nodes, 4 here, although there
  // are only two cells.
  g.ncellsfull = g.nnodes = 4;
  g.ncells = g.ncellpoly = 2;
  g.ncface.resize(2, 3);
  g.cell2node.resize(3, 2, 0);
  const int corners[2][3] = {{1, 3, 4}, {1, 2, 3}};  // cell 1 is element 2
  for (int i = 1; i <= 2; ++i)
    for (int k = 1; k <= 3; ++k) g.cell2node(k, i) = corners[i - 1][k - 1];
  g.full2cell.resize(2);
  g.full2cell(1) = 2, g.full2cell(2) = 1;
  // Swapping two cells is its own inverse, so the same table serves in both directions.
  g.cell2full = g.full2cell;
  g_geo.latfile = dir.write("lat.txt", "4 0\n" + field(30.0) + field(31.0) + field(32.0) + field(36.0) + "\n");
  Array1<float> lat(3, -1.0f);
  READ_LATLON_DATASET(lat, "Lats");
  // Cell 1 has the nodes 1, 3 and 4, giving (30 + 32 + 36) / 3 = 32.67. Cell 2 has the nodes 1, 2
  // and 3, giving (30 + 31 + 32) / 3 = 31. If the file order were taken for the cell order, the
  // two results would be exchanged.
  EXPECT_FLOAT_EQ(lat(1), (30.0f + 32.0f + 36.0f) / 3.0f);
  EXPECT_FLOAT_EQ(lat(2), 31.0f);
  EXPECT_EQ(lat(3), -1.0f);
}

TEST_F(LatLon, BadFilesStopWithClearErrors) {
  struct Case {
    std::string name, file, text, kind, message;
  };
  // A count of 5 equals the active cells but not the full grid of 6, so it is refused. The
  // truncated file has the right count and no values after it. The longitude case leaves the
  // latitude file empty, because only its extension is used when longitudes are read.
  const std::vector<Case> cases = {
      {"latitude count", "lat.txt", "5 0\n", "Lats",
       " ERROR: Mismatch between number of values in latitude file and grid cells"},
      {"longitude count", "lat.txt", "", "Lons",
       " ERROR: Mismatch between number of values in longitude file and grid cells"},
      {"truncated", "lat.txt", "6 0\n", "Lats",
       " ERROR: Unexpected end of latitude file: "},
      {"not a number", "lat.txt", "6 0\n    abcdef  \n", "Lats",
       " ERROR: Problem reading latitude file: "},
      {"other extension", "lat.dat", "6 0\n", "Lats", " ERROR: Unsupported latitude file type: "},
      // A value beyond single precision used to end the run through the overflow trap.
      {"beyond single precision", "lat.txt", "6 0\n    1d300   \n", "Lats",
       " ERROR: Problem reading latitude file: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_geo.latfile = dir.write(c.file, c.text);
    // The count 4 never fits the grid of 6, but this file is read only in the longitude case.
    g_geo.lonfile = dir.write("lon.txt", "4 0\n");
    Array1<float> v(6);
    std::string out;
    // An error in the reader arrives here as an exception, so the captured output is never
    // assigned and the message is looked up in the diagnostic file instead.
    EXPECT_THROW(out = tqrtest::capture_stdout([&] { READ_LATLON_DATASET(v, c.kind); }),
                 StopRequest);
    EXPECT_NE(read_file(g_diag.dgfile).find(c.message), std::string::npos)
        << read_file(g_diag.dgfile);
    // Two cases expect the same message, so the file is removed to keep one case from passing on
    // the text of an earlier one.
    fs::remove(g_diag.dgfile);
  }
}

TEST_F(LatLon, ParameterFilePropertiesOfTheDatasetGroupAreRead) {
  // The card paths name the datasets; the values are the "Lats"/"Lons" properties of their group.
  g_run.mpfile = (dir.path() / "case_mp.h5").string();
  {
    VqId file = -1, group = -1;
    ASSERT_GE(vqCreateFile(g_run.mpfile, true, file), 0);
    ASSERT_GT(vqCreateGenericGroup(file, "Coords", group), 0);
    const float lat[6] = {0.0f, 41.0f, 42.0f, 43.0f, 44.0f, 45.0f};
    const float lon[6] = {-70.0f, -71.0f, -72.0f, -73.0f, -74.0f, -75.0f};
    ASSERT_GE(vqWritePropertyFloat(group, "Lats", 6, lat, -1), 0);
    ASSERT_GE(vqWritePropertyFloat(group, "Lons", 6, lon, -1), 0);
    // The group and then the file are closed before the reader opens the same file by name.
    vqCloseGroup(group);
    vqCloseFile(file);
  }
  g_geo.latfile = "params.H5";  // the latitude file's extension decides for both kinds
  g_geo.lonfile = "ignored.txt";
  // The reader drops the last part of this path and looks for the property Lats in the group
  // Coords. The global path itself is shortened to "Coords/", as checked below.
  g_geo.latpath = "Coords/Latitudes";
  g_geo.lonpath = "Coords/Longitudes";
  Array1<float> lat(6, -1.0f), lon(6, -1.0f);
  std::string out = tqrtest::capture_stdout([&] {
    READ_LATLON_DATASET(lat, "Lats");
    READ_LATLON_DATASET(lon, "Lons");
  });
  EXPECT_EQ(out.find("Error reading"), std::string::npos) << out;
  EXPECT_EQ(rtrim(g_geo.latpath), "Coords/");
  EXPECT_EQ(rtrim(g_geo.lonpath), "Coords/");
  const float elat[] = {41.0f, 42.0f, 43.0f, 44.0f, 45.0f, -1.0f};  // first 0 takes the second
  // Here too -71 belongs to the inactive full cell and is left out, so -72 follows -70.
  const float elon[] = {-70.f, -72.f, -73.f, -74.f, -75.f, -1.0f};
  for (int c = 1; c <= 6; ++c) {
    EXPECT_FLOAT_EQ(lat(c), elat[c - 1]) << c;
    EXPECT_FLOAT_EQ(lon(c), elon[c - 1]) << c;
  }
}

TEST_F(LatLon, UnreadableParameterFileGivesZeroLatitudes) {
  g_geo.latfile = "params_mp.h5";
  g_geo.latpath = "Datasets/Latitudes";
  // The values come from this parameter file and not from the file named in latfile, whose
  // extension only selects the way of reading. As it does not exist, the read fails.
  g_run.mpfile = (dir.path() / "missing_mp.h5").string();
  Array1<float> v(6, 7.0f);
  std::string out = tqrtest::capture_stdout([&] { READ_LATLON_DATASET(v, "Lats"); });
  EXPECT_NE(out.find(" Error reading all Latitudes - setting latitude to zero."), std::string::npos);
  // The path is cut back to its group even though nothing could be read.
  EXPECT_EQ(rtrim(g_geo.latpath), "Datasets/");
  // An unreadable parameter file does not stop the run, unlike a bad text file: the five active
  // cells go from 7 to 0, and the sixth element, beyond them, keeps its 7.
  for (int c = 1; c <= 5; ++c) EXPECT_FLOAT_EQ(v(c), 0.0f);
  EXPECT_FLOAT_EQ(v(6), 7.0f);
}

}  // namespace
