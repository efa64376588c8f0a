// Hot-start cards, the settings summary and the initial condition's date.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "io/model_grid.h"
#include "io/voqa_datasets.h"
#include "output/dataset_writers.h"
#include "output/output.h"
#include "support/test_support.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/stop.h"

using namespace tqr;

namespace {

// Checks how hot-start cards change g_hot, how that state is printed as summary lines, and how the
// date of an initial condition is found in its file. Before each test the fixture points the run
// folder at a temporary directory and puts g_hot at its defaults. Card text then goes through
// cards() into HOT_CARDS, or a test sets g_hot directly, and the result is compared. Because g_hot
// and g_run are globals shared with other tests, the fixture puts both back afterwards.
struct HotTest : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  // Copied while the fixture is constructed, which is before SetUp overwrites both globals.
  HOT_DEF saved_hot = g_hot;
  RUN_DEF saved_run = g_run;
  void SetUp() override {
    g_run = RUN_DEF{};
    g_run.flowpath = dir.str() + "/";
    HOT_DEFAULT();
  }
  void TearDown() override {
    card_unit(77).close();
    g_hot = saved_hot;
    g_run = saved_run;
  }
  // Loads the lines into unit 77 and hands each card name to HOT_CARDS, which is passed no values
  // and so has to read them from the unit. Nothing is reset here: effects add up in g_hot, so a
  // caller that wants a fresh case calls HOT_DEFAULT first.
  static void cards(const std::vector<std::string>& lines) {
    CardFile& cf = card_unit(77);
    cf.assign(lines, "case.tqcards");
    std::string name;
    while (cf.read_card_name(name)) {
      bool found = false;
      HOT_CARDS(name, found);
      EXPECT_TRUE(found) << name;
    }
  }
};

TEST_F(HotTest, InitialConditionCards) {
  dir.write("ic.h5", "x");
  // The first card selects a hot start and the second must undo it. Case does not matter, and a
  // value that merely begins with none or default counts too, so NoneSuch.h5 is not taken as a
  // file name.
  for (const char* v : {"none", "None", "Default", "NoneSuch.h5", "DEFAULTS"}) {
    HOT_DEFAULT();
    cards({"INITIAL_CONDITION_FILE ic.h5", std::string("HOT_START_SIMULATION ") + v});
    EXPECT_TRUE(g_hot.coldstart) << v;
    EXPECT_EQ(g_hot.icfile, "NONE") << v;
  }
  HOT_DEFAULT();
  cards({"INITIAL_STARTUP_FILE ic.h5"});
  EXPECT_FALSE(g_hot.coldstart);
  EXPECT_EQ(g_hot.icfile, dir.str() + "/ic.h5");

  // A group path keeps (or gets back) its closing slash: dataset paths are path + name.
  for (const char* path : {"Datasets/", "\"Datasets/\"", "\"Run1/Datasets\""}) {
    HOT_DEFAULT();
    cards({std::string("HOT_START_SIMULATION ic.h5 ") + path});
    const std::string want = std::string(path).find("Run1") != std::string::npos ? "Run1/Datasets/" : "Datasets/";
    EXPECT_EQ(g_hot.icpath, want) << path;
  }

  HOT_DEFAULT();
  // A time alone is enough to select a hot start, from the default file and group. It is kept in
  // hours: 30 min / 60 = 0.5.
  cards({"INITIAL_CONDITION_TIME 30 min"});
  EXPECT_FALSE(g_hot.coldstart);
  EXPECT_EQ(g_hot.icfile, "Initial_Cond_File.h5");
  EXPECT_EQ(g_hot.icpath, "Datasets/");
  EXPECT_FLOAT_EQ(g_hot.ictime, 0.5f);

  HOT_DEFAULT();
  // An interval of 0 still switches recurring output on.
  cards({"HOT_START_TIME 12", "AUTO_HOT_START_INTERVAL 0", "HOT_START_FILE single.h5"});
  EXPECT_TRUE(g_hot.hotout && g_hot.hotsingle && g_hot.hotrecur);
  EXPECT_EQ(g_hot.hotsinglefile, dir.str() + "/single.h5");
  EXPECT_EQ(g_hot.hotrecurfile, "AutoHotStart_1.h5");

  struct Case {
    std::vector<std::string> lines;
    bool coldstart, hotout;
    std::string icfile, hotsinglefile;
  };
  const std::string folder = dir.str() + "/";
  std::filesystem::create_directories(folder + "sub");
  dir.write("sub/ic.h5", "x");
  // A date alone or an output file name alone leaves both switches at their defaults, while an
  // interval turns on output without ending the cold start. The quoted absolute path must not get
  // the run folder put in front again.
  const std::vector<Case> cases = {
      {{"INITIAL_CONDITION_DATE_TIME 2024-03-07 06:00:00"}, true, false, "Initial_Cond_File.h5",
       "SingleHotStart.h5"},
      {{"HOT_START_OUTPUT_FILE later.h5"}, true, false, "Initial_Cond_File.h5", folder + "later.h5"},
      {{"INITIAL_CONDITION_FILE \"" + folder + "sub/ic.h5\""}, false, false, folder + "sub/ic.h5",
       "SingleHotStart.h5"},
      {{"AUTO_HOT_START_INTERVAL 0"}, true, true, "Initial_Cond_File.h5", "SingleHotStart.h5"},
  };
  for (const Case& c : cases) {
    HOT_DEFAULT();
    cards(c.lines);
    EXPECT_EQ(g_hot.coldstart, c.coldstart) << c.lines[0];
    EXPECT_EQ(g_hot.hotout, c.hotout) << c.lines[0];
    EXPECT_EQ(g_hot.icfile, c.icfile) << c.lines[0];
    EXPECT_EQ(g_hot.hotsinglefile, c.hotsinglefile) << c.lines[0];
  }
}

TEST_F(HotTest, SummaryAndInitialConditionDate) {
  // A cold start without hot-start output: the empty line and the start mode only.
  EXPECT_EQ(hot_print_lines(), (std::vector<std::string>{"", " Start Mode:" + std::string(39 - 12, ' ') + "COLD START"}));
  g_hot.hotout = g_hot.hotsingle = true;
  g_hot.hottime = 12.0f;
  std::vector<std::string> L = hot_print_lines();
  ASSERT_GE(L.size(), 5u);
  EXPECT_EQ(L[0], "");
  EXPECT_EQ(L[1], " Start Mode:" + std::string(39 - 12, ' ') + "COLD START");
  // Values start after 39 characters: the leading blank and the label take 22, so 17 blanks fill
  // the gap.
  EXPECT_EQ(L[4], " " + std::string("  Single Output Time:") + std::string(39 - 22, ' ') + "12.00 hrs");

  // A model-data initial condition: the date of its last water-level step.
  const std::string ic = dir.str() + "/ic.h5";
  g_hot.coldstart = false;
  g_hot.icfile = ic;
  std::string date;
  GET_IC_START_DATE(date);
  EXPECT_EQ(date, "unknown");  // no file
  dir.write("ic.h5", "not a model-data file\n");
  GET_IC_START_DATE(date);
  EXPECT_EQ(date, "unknown");
  L = hot_print_lines();
  EXPECT_EQ(L[1], " Start Mode:" + std::string(39 - 12, ' ') + "HOT START");
  EXPECT_EQ(L[3], " " + std::string("  Initial Condition date/time: ") + std::string(39 - 32, ' ') + "unknown");
}

TEST_F(HotTest, InitialConditionDateFromTheLastWaterLevelStep) {
  // The fixture does not save these four globals, so the test restores them itself at its end. The
  // checks here are EXPECT, since a failing ASSERT would return before that.
  const GEO_DEF saved_geo = g_geo;
  const FLOW_DEF saved_flow = g_flow;
  const OUT_DEF saved_out = g_out;
  const DIAG_DEF saved_diag = g_diag;
  use_model_grid_3x3();
  g_diag.dgfile = dir.str() + "/TQR_DIAG.txt";
  // A Julian day begins at noon, so .75 is 18 hours later, 06:00.
  g_out.reftime = 2460376.75;  // 2024-03-07 06:00:00
  const std::string ic = dir.str() + "/ic.h5";
  const Array1<float> eta(10, 0.5f);
  g_hot.coldstart = false;
  g_hot.icfile = ic;
  g_hot.icpath = "Datasets/";
  std::string date;
  struct Step {
    float hours;
    std::string date;
  };
  // Both steps go to the same dataset, so the second pass shows that the last step decides: 30 h
  // is 1.25 days, and 2460376.75 + 1.25 = 2460378.0, noon on March 8.
  for (const Step& s : {Step{0.0f, "03/07/2024 06:00:00 UTC"}, Step{30.0f, "03/08/2024 12:00:00 UTC"}}) {
    tqrtest::capture_stdout([&] { WRITESCALH5(ic, "Datasets/", "Water_Elevation", eta, "m", s.hours, 0, DatasetLayout::grid); });
    GET_IC_START_DATE(date);
    EXPECT_EQ(date, s.date) << s.hours;
  }
  // A file named with backslashes, as the initial-condition reader accepts it.
  g_hot.icfile = dir.str() + "\\ic.h5";
  GET_IC_START_DATE(date);
  EXPECT_EQ(date, "03/08/2024 12:00:00 UTC");
  g_hot.icfile = ic;
  // A file without a water level.
  g_hot.icpath = "Other/";
  // The file still has its water level under Datasets/, but the lookup follows icpath. The date
  // from the previous call must be overwritten, not left standing.
  GET_IC_START_DATE(date);
  EXPECT_EQ(date, "unknown");
  diag_file().close();
  g_geo = saved_geo;
  g_flow = saved_flow;
  g_out = saved_out;
  g_diag = saved_diag;
}

}  // namespace
