// Statistics cards, window completion, active groups, the summary and the cycle's tests of time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "stat_test_util.h"

using namespace tqr;

namespace {

// Takes statistics cards from text to running windows: the tests set the run's globals, pass card
// lines to STAT_CARDS, let STAT_INIT turn them into the groups of g_stat, and check the outcome
// there, in the printed summary and on disk. Everything meets in globals, so SetUp rebuilds them
// before each test. STAT_DEFAULT has to run after flowpath and casename are set, because it builds
// the statistics file name from them. The process switches and the time step must be in place
// before STAT_INIT, which decides from them which groups run and how short an interval may be.
struct StatSettings : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  stattest::SavedRecords saved;

  void SetUp() override {
    g_run = RUN_DEF{};
    g_run.flowpath = dir.str() + "/";
    g_run.casename = "case";
    g_run.couplingmode = 2;
    g_time = TIME_DEF{};
    // Smallest update interval of the flow group in these tests: a shorter one is raised to 60 s.
    g_time.dtime0 = 60.0;
    g_sed = SED_DEF{};
    g_sal = SAL_DEF{};
    g_hot = HOT_DEF{};
    g_out = OUT_DEF{};
    g_diag.dgfile = dir.str() + "/TQR_DIAG.txt";
    STAT_DEFAULT();
  }
  // Reads the card lines through STAT_CARDS and returns the names it did not recognise.
  static std::vector<std::string> cards(const std::vector<std::string>& lines) {
    // A name comes back as unrecognised unless STAT_CARDS sets found, so an empty result means
    // that every line was taken.
    return tqrtest::offer_cards(lines, [](const std::string& name) {
      bool found = false;
      STAT_CARDS(name, found);
      return found;
    });
  }
};

TEST_F(StatSettings, DefaultsAndFileName) {
  EXPECT_FALSE(g_stat.globalstat);
  for (int k = 1; k <= nstatgroups; ++k) {
    const STAT_GROUP_TYPE& g = g_stat.statgroup(k);
    EXPECT_FALSE(g.on);
    EXPECT_EQ(g.count, 0);
    // The value -1 marks a time that no card has given; it is exact in float, so plain equality
    // works.
    EXPECT_EQ(g.tstart, -1.0f);
    EXPECT_EQ(g.tend, -1.0f);
    EXPECT_EQ(g.tinterval, -1.0f);
  }
  EXPECT_EQ(g_stat.statfile, dir.str() + "/case_stat.h5");
  // Near misses of real card names must be handed back unread, not taken as an abbreviation.
  EXPECT_EQ(cards({"FLOW_STATS 0 1 1", "OUTPUT_STATISTICS 0 1 1"}),
            (std::vector<std::string>{"FLOW_STATS", "OUTPUT_STATISTICS"}));
  // No statistics card: every group stays off and the summary prints nothing.
  STAT_INIT();
  EXPECT_TRUE(stat_print_lines().empty());
  for (int k = 1; k <= nstatgroups; ++k) EXPECT_FALSE(g_stat.statgroup(k).on);
  EXPECT_TRUE(tqrtest::capture_stdout(STAT_PRINT).empty());
  EXPECT_TRUE(tqrtest::capture_stdout(STAT_UPDATE).empty());
}

// Cards and processes of the run give the active groups and their windows (seconds).
TEST_F(StatSettings, WindowsOfTheActiveGroups) {
  struct Win {
    bool on;
    float tstart, tend, tinterval;
  };
  struct Case {
    std::string what;
    std::vector<std::string> lines;
    int couplingmode;
    bool sed, sal;
    double dtime0;
    Win flow, sedg, salg, wave;
  };
  // The loop below skips the times of a group that is off, so the -1 values here are placeholders
  // that are not compared.
  const Win off{false, -1, -1, -1};
  // Card times without a unit are hours, and the table expects seconds. For example, 0.0001 h is
  // 0.36 s: the flow group raises it to the 60 s step, while the wave group keeps 0.36 s. A
  // group's own card wins over the global window, and no card can start a group whose process the
  // run lacks.
  const std::vector<Case> cases = {
      {"flow card in minutes", {"FLOW_STATISTICS 0 6 0.1 min"}, 2, false, false, 1.0,
       {true, 0, 360, 6}, off, off, off},
      {"interval below the step", {"FLOW_STATISTICS 0 6 0.1 min"}, 2, false, false, 60.0,
       {true, 0, 360, 60}, off, off, off},
      {"wave card keeps a small interval", {"WAVE_STATISTICS 0 2 0.0001", "HYDRO_STATISTICS 0 2 0.0001"},
       3, false, false, 60.0, {true, 0, 7200, 60}, off, off, {true, 0, 7200, 0.36f}},
      {"global window, flow-only run", {"GLOBAL_STATISTICS 0 24 1"}, 2, false, false, 60.0,
       {true, 0, 86400, 3600}, off, off, off},
      {"global interval raised to the step", {"GLOBAL_STATISTICS 0 24 1 sec"}, 2, false, false, 60.0,
       {true, 0, 24, 60}, off, off, off},
      {"global window switches on every process", {"GLOBAL_STATISTICS 1 3 0.5"}, 4, true, true, 60.0,
       {true, 3600, 10800, 1800}, {true, 3600, 10800, 1800}, {true, 3600, 10800, 1800},
       {true, 3600, 10800, 1800}},
      {"own window beside the global one", {"GLOBAL_STATISTICS 0 24 1", "SALT_STATISTICS 2 4 0.25"}, 2,
       false, true, 60.0, {true, 0, 86400, 3600}, off, {true, 7200, 14400, 900}, off},
      {"card for a process the run lacks", {"SEDIMENT_STATISTICS 0 1 1", "SALINITY_STATISTICS 0 1 1",
       "WAVE_STATISTICS 0 1 1"}, 2, false, false, 60.0, off, off, off, off},
      // Neither an end of its own nor a global window: the group keeps negative times.
      {"missing values still switch on", {"SED_STATISTICS"}, 2, true, false, 60.0,
       off, {true, -1, -1, -1}, off, off},
      {"missing end takes the global window", {"GLOBAL_STATISTICS 0 2 1", "FLOW_STATISTICS 1"}, 2, false,
       false, 60.0, {true, 0, 7200, 3600}, off, off, off},
      {"wave interval not given takes the step", {"WAVE_STATISTICS 0 1"}, 5, false, false, 30.0,
       off, off, off, {true, 0, 3600, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the cards of the previous case; without it a global window would leak into the next
    // one.
    STAT_DEFAULT();
    g_run.couplingmode = c.couplingmode;
    g_sed.sedtrans = c.sed;
    g_sal.saltrans = c.sal;
    g_time.dtime0 = c.dtime0;
    EXPECT_TRUE(cards(c.lines).empty());
    STAT_INIT();
    // The order follows the index of statgroup: 1 flow, 2 sediment, 3 salinity, 4 waves.
    const Win want[4] = {c.flow, c.sedg, c.salg, c.wave};
    for (int k = 1; k <= nstatgroups; ++k) {
      SCOPED_TRACE("group " + std::to_string(k));
      const STAT_GROUP_TYPE& g = g_stat.statgroup(k);
      EXPECT_EQ(g.on, want[k - 1].on);
      if (!want[k - 1].on) continue;
      EXPECT_FLOAT_EQ(g.tstart, want[k - 1].tstart);
      EXPECT_FLOAT_EQ(g.tend, want[k - 1].tend);
      EXPECT_FLOAT_EQ(g.tinterval, want[k - 1].tinterval);
    }
  }
  // Accumulators exist only for the active groups.
  EXPECT_EQ(g_stat.Wave_Height_Max.size(), 0);
}

TEST_F(StatSettings, SummaryBlockPerActiveGroup) {
  g_sal.saltrans = true;
  // The flow interval of 0 is raised to the 60 s step, which is 0.0167 h and prints as .02 hrs.
  // The salinity duration is the end minus the start, 10.25 - 0.5 = 9.75 h.
  EXPECT_TRUE(cards({"FLOW_STATISTICS 0 0.5 0", "SALINITY_STATISTICS 0.5 10.25 1.5"}).empty());
  STAT_INIT();
  // The start time has three decimals and a leading zero, the other times two decimals and no
  // leading zero. The file name closes the list once, after the last group.
  const std::vector<std::string> want = {
      "",
      tqrtest::summary_value_line("Flow Statistics:", "ON"),
      tqrtest::summary_value_line("  Starting at:", "0.000 hrs"),
      tqrtest::summary_value_line("  Ending at:", ".50 hrs"),
      tqrtest::summary_value_line("  Duration:", ".50 hrs"),
      tqrtest::summary_value_line("  Update Interval:", ".02 hrs"),
      "",
      tqrtest::summary_value_line("Salinity Statistics:", "ON"),
      tqrtest::summary_value_line("  Starting at:", "0.500 hrs"),
      tqrtest::summary_value_line("  Ending at:", "10.25 hrs"),
      tqrtest::summary_value_line("  Duration:", "9.75 hrs"),
      tqrtest::summary_value_line("  Update Interval:", "1.50 hrs"),
      tqrtest::summary_value_line("Statistics File:", "case_stat.h5"),
  };
  EXPECT_EQ(stat_print_lines(), want);
  // Values begin at zero-based column 39, which pins the layout apart from the helper that built
  // the expected lines.
  EXPECT_EQ(want[1].find("ON"), 39u);
  const std::string out = tqrtest::capture_stdout(STAT_PRINT);
  std::string joined;
  // The screen and the diagnostic file must carry the same block, so one joined text serves both
  // checks.
  for (const auto& l : want) joined += l + "\n";
  EXPECT_EQ(out, joined);
  EXPECT_NE(tqrtest::read_file(g_diag.dgfile).find(joined), std::string::npos);
}

TEST_F(StatSettings, ColdStartRemovesAnOldFileAndAHotStartKeepsIt) {
  for (bool cold : {false, true}) {
    SCOPED_TRACE(cold ? "cold" : "hot");
    // Written anew on each pass, so that the cold pass has a file to remove whatever the pass
    // before did. No statistics card is given: the removal does not depend on an active group.
    dir.write("case_stat.h5", "old\n");
    g_hot.coldstart = cold;
    STAT_DEFAULT();
    STAT_INIT();
    EXPECT_EQ(std::filesystem::exists(dir.path() / "case_stat.h5"), !cold);
  }
  // The simulation label becomes the group path inside the statistics file, with a slash added and
  // its blank kept.
  g_out.simlabel = "Run 7";
  STAT_INIT();
  EXPECT_EQ(g_stat.statpath, "Run 7/");
}

// Start tests (sediment inclusive) and window ends, including a window of length zero.
TEST_F(StatSettings, WindowStartAndEndTests) {
  struct Case {
    float tstart, tend;
    double t;
    bool open, open_sed, closes;
  };
  // Matches the tolerance of the start test. With a start of 100.0001 s and a time of 100 s, the
  // ordinary test already opens the window, while the sediment test still waits.
  const float eps = 1.0e-4f;
  // Steps of 60 s: a window end closes at the first step at or after it, once.
  const std::vector<Case> cases = {
      {100, 200, 0, false, false, false},
      {100, 200, 100, true, true, false},       // a window does not close at its own start
      {100.0f + eps, 200, 100, true, false, false},  // equal to timesec + 1e-4: only sediment waits
      {100, 200, 150, true, true, false},
      {100, 200, 300.00009, true, true, true},  // two window lengths after the start
      {100, 200, 300.0002, true, true, true},
      {100, 200, 330, true, true, true},        // the first step after 300 s
      {100, 200, 390, true, true, false},       // the next step: already written
      {100, 200, 299.9, true, true, false},     // just before
      {0, 3600, 25200, true, true, true},
      {0, 3600, 3630, true, true, true},
      {0, 3600, 3690, true, true, false},
      {50, 50, 50, true, true, true},            // zero length: every sample closes
      {50, 50, 1234.5, true, true, true},
  };
  // A window closes when one of its ends falls within the last step. For 100 to 200 s the first
  // end after the start is 200 s and the next is 300 s: at 330 s the previous step was 270 s, so
  // 300 s was just passed; at 390 s it was 330 s and nothing new was passed.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tstart) + " " + std::to_string(c.tend) + " at " + std::to_string(c.t));
    stattest::set_time(c.t, 60.0);
    STAT_GROUP_TYPE g;
    g.tstart = c.tstart;
    g.tend = c.tend;
    EXPECT_EQ(stat_window_open(g, false), c.open);
    EXPECT_EQ(stat_window_open(g, true), c.open_sed);
    // The closing test is compared only where the ordinary start test holds, so closes has no
    // effect in a row that is not open.
    if (c.open) {
      EXPECT_EQ(stat_window_closes(g), c.closes);
    }
  }
}

}  // namespace
