// Output cards, time lists, the due test and the fitting rules of the output set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "meteorological/met.h"
#include "output/output.h"
#include "roller/roller.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "temperature/temperature.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/stop.h"
#include "utilities/text.h"

using namespace tqr;

namespace {

// Runs output cards through the card reader into the global `g_out`, then checks what the set-up
// and the due test make of it. `offer` feeds the lines through unit 77 to `OUT_CARDS`. A test then
// calls `OUT_SCHEDULE_SETUP` or `OUT_INIT`, which turn the cards and the process switches into
// schedules, file names and on/off flags. The state is global, so the fixture copies it when
// constructed, `SetUp` starts from defaults and `TearDown` puts the copies back. Cards and process
// switches must be in place before the set-up call.
struct OutputTest : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  // The copies are member initialisers, so they are taken once, before `SetUp` runs. A test can
  // therefore call `SetUp` again midway without overwriting the state that `TearDown` restores.
  OUT_DEF saved_out = g_out;
  RUN_DEF saved_run = g_run;
  TIME_DEF saved_time = g_time;
  FLOW_DEF saved_flow = g_flow;
  SED_DEF saved_sed = g_sed;
  SAL_DEF saved_sal = g_sal;
  HEAT_DEF saved_heat = g_heat;
  HOT_DEF saved_hot = g_hot;
  GEO_DEF saved_geo = g_geo;
  MET_DEF saved_met = g_met;
  WAVE_DEF saved_wave = g_wave;
  ROL_DEF saved_rol = g_rol;
  DIAG_DEF saved_diag = g_diag;

  // Resets only some of the saved structures. `g_flow`, `g_geo`, `g_met`, `g_wave`, `g_rol` and
  // `g_diag` keep what they held, so a test whose result depends on them must reset them itself.
  void SetUp() override {
    g_out = OUT_DEF{};
    g_run = RUN_DEF{};
    // The trailing slash matters: this path is put straight in front of file names, as in
    // `case_sol.h5`.
    g_run.flowpath = dir.str() + "/";
    g_run.casename = "case";
    // Below 3.8 every group is sent to the common solution file, so separate group files can be
    // tested only from this version on.
    g_run.cardversion = 3.8f;
    g_time = TIME_DEF{};
    g_sed = SED_DEF{};
    g_sal = SAL_DEF{};
    g_heat = HEAT_DEF{};
    g_hot = HOT_DEF{};
    // Must come after the `g_run` lines, because the default output path is the flow path set
    // there.
    OUT_DEFAULT();
  }
  void TearDown() override {
    // Unit 77 is shared by number between tests, so it is closed to keep one test's lines out of
    // the next.
    card_unit(77).close();
    g_out = saved_out;
    g_run = saved_run;
    g_time = saved_time;
    g_flow = saved_flow;
    g_sed = saved_sed;
    g_sal = saved_sal;
    g_heat = saved_heat;
    g_hot = saved_hot;
    g_geo = saved_geo;
    g_met = saved_met;
    g_wave = saved_wave;
    g_rol = saved_rol;
    g_diag = saved_diag;
  }
  // Offers every line to OUT_CARDS as the card pass does; unrecognised names go to `unknown`.
  static void offer(const std::vector<std::string>& lines, std::vector<std::string>* unknown) {
    CardFile& cf = card_unit(77);
    cf.assign(lines, "case.tqcards");
    std::string name;
    // The loop runs to the end of the lines, not to an END card: a name that follows END is still
    // offered.
    while (cf.read_card_name(name)) {
      bool found = false;
      OUT_CARDS(name, found);
      // Strips the blanks that pad a name, so `unknown` can be compared with plain strings. For a
      // name of blanks alone `npos + 1` wraps to 0 and an empty string is stored.
      if (!found && unknown) unknown->push_back(name.substr(0, name.find_last_not_of(' ') + 1));
    }
  }
  // The console text of offering the lines.
  static std::string cards(const std::vector<std::string>& lines,
                           std::vector<std::string>* unknown = nullptr) {
    return tqrtest::capture_stdout([&] { offer(lines, unknown); });
  }
  static std::string stop_text(const std::vector<std::string>& lines) {
    // The expected stop is caught inside the capture, so the text printed before it is still
    // returned. Lines that do not stop fail the test here.
    return tqrtest::capture_stdout([&] { EXPECT_THROW(offer(lines, nullptr), StopRequest); });
  }
  static std::vector<double> list(int n) {
    const TIME_LIST_TYPE& l = g_out.timelist(n);
    std::vector<double> v;
    // Time lists count from 1, and `ntimes` says how many entries hold; the copy is an ordinary
    // vector counted from 0.
    for (int k = 1; k <= l.ntimes; ++k) v.push_back(l.times(k));
    return v;
  }
};

TEST_F(OutputTest, TimeListCards) {
  // Switching list 1 off does not leave it empty: it falls back to hourly times from 0 to 720 h.
  // Both ends count, hence 721 entries.
  std::string out = cards({"TIME_LIST_1 0"});
  EXPECT_NE(out.find("TIME_LIST_1 is turned off"), std::string::npos);
  EXPECT_NE(out.find("Enabling for minimal hourly output for 720 hrs"), std::string::npos);
  // A fatal check, so that `back()` is not called on an empty vector.
  ASSERT_EQ(list(1).size(), 721u);
  EXPECT_DOUBLE_EQ(list(1).back(), 720.0);

  struct Case {
    std::string line;
    int n;
    std::vector<double> times;
  };
  // After the segment count each segment gives start, end and increment. In the first case 0 to 10
  // by 1 gives 11 times and 10 to 20 by 5 adds only 15 and 20, since the shared 10 is kept once:
  // 13 in all. A unit applies to the whole segment, so 60 by 15 min ends at 1 h. An increment that
  // misses the end stops short (9, not 10), and a zero increment leaves the start alone.
  // TIME_SERIES times keep their typed order, and a negative count gives an empty list.
  const std::vector<Case> cases = {
      {"TIME_LIST_2 2 0 10 1 5 20 5", 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20}},
      {"TIME_LIST_3 1 0 60 15 min", 3, {0, 0.25, 0.5, 0.75, 1.0}},
      {"TIME_LIST_4 1 0 10 3", 4, {0, 3, 6, 9}},
      {"TIME_LIST_4 1 2 10 0", 4, {2}},
      // Decimal increments keep the segment's end.
      {"TIME_LIST_1 1 0 1 0.1 hrs", 1, {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}},
      {"TIME_LIST_1 1 0 0.3 0.1 hrs", 1, {0, 0.1, 0.2, 0.3}},
      {"TIME_LIST_2 1 0 1 0.05 hrs", 2,
       {0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5, 0.55, 0.6, 0.65, 0.7, 0.75, 0.8, 0.85, 0.9,
        0.95, 1.0}},
      {"TIME_LIST_2 0", 2, {}},
      {"TIME_SERIES_3 3 5.0 1.0 2.5", 3, {5.0, 1.0, 2.5}},
      {"TIME_SERIES_1 -2", 1, {}},
  };
  for (const Case& c : cases) {
    // Nothing is reset between cases, so they also show that a card replaces its list instead of
    // adding to it: `TIME_LIST_2 0` has to empty the list filled just before.
    cards({c.line});
    const std::vector<double> got = list(c.n);
    // The sizes must agree before the loop below indexes both vectors.
    ASSERT_EQ(got.size(), c.times.size()) << c.line;
    for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.times[k], 1e-6) << c.line;
  }
}

TEST_F(OutputTest, TimeListErrorsNameTheCard) {
  struct Case {
    std::string line, text;
  };
  // The first card promises two segments, six values, and gives five. List numbers run from 0,
  // meaning no list, to 4, so -1 and 5 are refused. The last case shows that a `!` after the
  // increment is not skipped as a comment: it stops the run.
  const std::vector<Case> cases = {
      {"TIME_LIST_1 2 0 10 1 5 20", "  Missing Card Value"},
      {"TIME_LIST_1", "  Missing Card Value"},
      {"TIME_SERIES_2 3 1.0 2.0", "  Missing Card Value"},
      {"TIME_LIST_1 1 0 x 1", "  Invalid Card Value"},
      {"WSE_OUT_TIMES_LIST", "  Missing Card Value"},
      {"SIMULATION_LABEL", "  Missing Card Value"},
      {"TIME_LIST_2 1 10 0 1", "Time list segment ends before it starts on card TIME_LIST_2"},
      {"WSE_OUT_TIMES_LIST -1", "Invalid time list number on card WSE_OUT_TIMES_LIST: -1"},
      {"FRIC_OUT_TIMES_LIST 5", "Invalid time list number on card FRIC_OUT_TIMES_LIST: 5"},
      {"TIME_LIST_1 1 0 1 1 ! comment", "!"},
  };
  for (const Case& c : cases) {
    const std::string out = stop_text({c.line});
    EXPECT_NE(out.find(c.text), std::string::npos) << c.line << "\n" << out;
  }
}

TEST_F(OutputTest, RunWideCardsAndDefaults) {
  EXPECT_TRUE(g_out.voqaout);
  EXPECT_FALSE(g_out.asciiout);
  EXPECT_FALSE(g_out.tecplotout);
  EXPECT_EQ(g_out.simlabel, "Simulation");
  EXPECT_EQ(g_out.outpath, dir.str() + "/");
  EXPECT_TRUE(g_out.velmagout && g_out.concout[1] && g_out.concout[2] && g_out.morphout);
  EXPECT_FALSE(g_out.concout[3]);
  // List number 0 means that no list is assigned, which keeps a group off until a card names one.
  for (int g = 1; g <= noutgroups; ++g) EXPECT_EQ(g_out.outlist(g).listno, 0);
  EXPECT_EQ(g_out.outvarlen(1), 15);

  struct Case {
    std::vector<std::string> lines;
    std::function<void()> check;
    std::string warning = "";
  };
  // Switch words are case-sensitive, and for compression anything but `ON` counts as off: `on`
  // gives 0, and `OFFx` clears an earlier `ON`. Cards act in the order given, so a later
  // OUTPUT_FILE_TYPE overrides WRITE_ASCII_OUTPUT_FILES. An unknown file type warns and leaves the
  // default in place.
  const std::vector<Case> cases = {
      {{"OUTPUT_FILE_TYPE Ascii_only"}, [] { EXPECT_TRUE(g_out.asciiout); EXPECT_FALSE(g_out.voqaout); }},
      {{"OUTPUT_FILE_TYPE Both"}, [] { EXPECT_TRUE(g_out.asciiout && g_out.voqaout); }},
      {{"OUTPUT_FILE_TYPE netcdf"},
       [] { EXPECT_FALSE(g_out.asciiout); EXPECT_TRUE(g_out.voqaout); },
       "Unrecognized value for card, OUTPUT_FILE_TYPE"},
      {{"WRITE_ASCII_OUTPUT_FILES", "OUTPUT_FILE_TYPE VOQA"},
       [] { EXPECT_FALSE(g_out.asciiout); EXPECT_TRUE(g_out.voqaout); }},
      {{"OUTPUT_FILE_TYPE Both", "GLOBAL_VOQA_OUTPUT OFF"},
       [] { EXPECT_FALSE(g_out.asciiout); EXPECT_TRUE(g_out.voqaout); }},
      {{"VOQA_COMPRESSION on"}, [] { EXPECT_EQ(g_out.voqacomp, 0); }},
      {{"VOQA_COMPRESSION ON"}, [] { EXPECT_EQ(g_out.voqacomp, 1); }},
      {{"VOQA_COMPRESSION ON", "VOQA_COMPRESSION OFFx"}, [] { EXPECT_EQ(g_out.voqacomp, 0); }},
      // The card takes a file name (a switch word is refused: see the module input runs).
      {{"GLOBAL_WATER_LEVEL_OUTPUT levels.h5"},
       [] { EXPECT_EQ(g_out.outlist(1).file, "levels.h5"); EXPECT_FALSE(g_out.outlist(1).defaultfile); }},
      {{"ELAPSED_TIME_INTERVAL 2 hrs"}, [] { EXPECT_FLOAT_EQ(g_time.elapsedint, 7200.0f); }},
      {{"SIMULATION_LABEL \"My Run\"", "OUTPUT_PATH \"out/\""},
       [] { EXPECT_EQ(g_out.simlabel, "My Run"); EXPECT_EQ(g_out.outpath, "out/"); }},
      {{"ROUGH_OUT_TIMES_LIST 3", "BEDCOMP_OUT_TIMES_LIST 2"},
       [] { EXPECT_EQ(g_out.outlist(kFRIC).listno, 3); EXPECT_EQ(g_out.outlist(kBEDCOMP).listno, 2); }},
      {{"CELL_AREA_OUTPUT ON", "CAPACITY_OUTPUT OFF", "MEAN_BED_SHEAR_STRESS_OUTPUT ON"},
       [] { EXPECT_TRUE(g_out.geooutsw[1]); EXPECT_FALSE(g_out.concout[2]); EXPECT_TRUE(g_out.bedshearout); }},
  };
  for (const Case& c : cases) {
    OUT_DEFAULT();
    // Replaced as a whole so that list numbers and file names set by one case cannot reach the
    // next.
    g_out.outlist = Array1<OUTPUT_TIME_LIST>(noutgroups);
    const std::string out = cards(c.lines);
    c.check();
    if (!c.warning.empty()) {
      EXPECT_NE(out.find(c.warning), std::string::npos) << out;
    }
  }

  std::vector<std::string> unknown;
  // Card names are case-sensitive too, so `velmagout` is reported. END and U_TIME_SERIES_OUTPUT
  // are recognised and stay out of the list. The values after an unrecognised name are passed over
  // with its line and are not taken for names.
  cards({"velmagout ON", "END", "U_TIME_SERIES_OUTPUT 1 2 3", "NOT_AN_OUTPUT_CARD 1"}, &unknown);
  EXPECT_EQ(unknown, (std::vector<std::string>{"velmagout", "NOT_AN_OUTPUT_CARD"}));
}

TEST_F(OutputTest, DueTestTakesTheFirstStepAtOrAfterEachListTimeOnce) {
  g_time.dtime = 60.0f;
  g_time.dtime8 = 60.0;
  cards({"TIME_SERIES_1 4 1.0 1.004 1.008 10.0", "WSE_OUT_TIMES_LIST 1"});
  // Has to follow the cards: it gives each group its own times from the list it names and sets
  // `itime` to the entry that is due next.
  OUT_SCHEDULE_SETUP();
  // 60 s steps: step n ends at n * 60 s.
  auto at = [](double sec) {
    // The step number, both second counters and the hours are moved together, so that the due test
    // sees one consistent clock whichever of them it reads.
    g_time.ntime = static_cast<int>(std::lround(sec / 60.0));
    g_time.timesec8 = sec;
    g_time.timesec = static_cast<float>(sec);
    g_time.timehrs = static_cast<float>(sec / 3600.0);
    return CHECK_TIME_LIST(kWSE);
  };
  EXPECT_FALSE(at(3540.0));
  EXPECT_TRUE(at(3600.0));
  EXPECT_FLOAT_EQ(g_time.timehrs, 1.0f);
  EXPECT_TRUE(CHECK_TIME_LIST(kWSE));  // second writer in the same step: the same answer
  // 1.004 h (3614.4 s) and 1.008 h (3628.8 s) both fall into the next step: one record, at the
  // step's own time.
  EXPECT_TRUE(at(3660.0));
  EXPECT_FLOAT_EQ(g_time.timehrs, 3660.0f / 3600.0f);
  EXPECT_FALSE(at(3720.0));
  // Three times are used up, 1.0, 1.004 and 1.008 h, so the next entry is the fourth, 10 h. That
  // is 36000 s, which is why the step ending at 35940 s is not due.
  EXPECT_EQ(g_out.outlist(kWSE).itime, 4);
  EXPECT_FALSE(at(35940.0));
  EXPECT_TRUE(at(36000.0));
  EXPECT_FALSE(at(36060.0));
  EXPECT_FALSE(at(72000.0));  // the list has ended

  // A step that jumps over a list time (a longer step after a halving) still writes it.
  g_time.dtime8 = 120.0;
  // The clock goes back to 0 before the new set-up, because the set-up starts a group at the
  // current time and would otherwise pass over 0.25 h.
  g_time.timehrs = 0.0f;
  cards({"TIME_SERIES_1 1 0.25", "WSE_OUT_TIMES_LIST 1"});
  OUT_SCHEDULE_SETUP();
  // With 120 s steps, step 8 ends at 8 * 120 = 960 s, so the 900 s time lies inside it and matches
  // no step end.
  g_time.ntime = 8, g_time.timesec8 = 960.0;  // previous step at 840 s, list time 900 s
  EXPECT_TRUE(CHECK_TIME_LIST(kWSE));
  g_time.dtime8 = 60.0;

  // Set-up at 24 h on an hourly list from 0 points at 24 h.
  g_time.timehrs = 24.0f;
  cards({"TIME_LIST_2 1 0 48 1", "VEL_OUT_TIMES_LIST 2", "EDDY_OUT_TIMES_LIST 4"});
  OUT_SCHEDULE_SETUP();
  // Entry k of the hourly list holds k - 1 hours, so 24 h is entry 25. A time equal to the current
  // one is still ahead and is not skipped.
  EXPECT_EQ(g_out.outlist(kVEL).itime, 25);
  EXPECT_DOUBLE_EQ(g_out.outlist(kVEL).times(25), 24.0);
  EXPECT_FALSE(g_out.outlist(kEDDY).on);  // list 4 is empty
}

TEST_F(OutputTest, SetUpFitsGroupsToTheSimulatedProcesses) {
  // `SetUp` leaves `g_geo` alone, and a bathymetry update left on there would keep the morphology
  // group on.
  g_geo = GEO_DEF{};
  cards({"TIME_LIST_1 1 0 10 1", "TIME_LIST_2 1 0 10 2", "WSE_OUT_TIMES_LIST 1", "VEL_OUT_TIMES_LIST 2",
         "SED_OUT_TIMES_LIST 1", "BED_OUT_TIMES_LIST 1", "SEDMIX_OUT_TIMES_LIST 1", "MORPH_OUT_TIMES_LIST 1",
         "MEAN_BED_SHEAR_STRESS_OUTPUT ON", "VEL_SOL_FILE velocity.h5", "WSE_SOL_FILE \"sub/water.h5\""});
  OUT_INIT();
  // A reference to the member itself. `SetUp` assigns to `g_out` in place, so it stays valid and
  // shows the new values after the second `SetUp` below.
  const auto& gl = g_out.outlist;
  // The cards gave these sediment and bed groups a list, but no sediment process is on, and that
  // decides.
  EXPECT_FALSE(gl(kSED).on);
  EXPECT_FALSE(gl(kBEDCOMP).on);
  EXPECT_FALSE(gl(kSEDFRAC).on);
  EXPECT_FALSE(gl(kMORPH).on);
  EXPECT_FALSE(gl(kTEMPERATURE).on);
  EXPECT_FALSE(g_out.morphout);
  // Friction follows the velocity group: its schedule and its file, with all roughness heights.
  EXPECT_TRUE(gl(kFRIC).on);
  EXPECT_EQ(gl(kFRIC).file, dir.str() + "/velocity.h5");
  // List 2 runs from 0 to 10 by 2, which is six times. No friction card was offered, so the count
  // can only come from the velocity group.
  EXPECT_EQ(gl(kFRIC).ntimes, 6);
  EXPECT_TRUE(g_out.roughout && g_out.manningout && g_out.transroughout);
  // The name typed with a folder is kept as it stands, while the bare `velocity.h5` above gained
  // the case folder.
  EXPECT_EQ(gl(kWSE).file, "sub/water.h5");
  EXPECT_EQ(g_out.solfile, dir.str() + "/case_sol.h5");
  EXPECT_EQ(g_out.diagh5file, dir.str() + "/case_diag.h5");
  EXPECT_EQ(gl(kWAVEADV).file, dir.str() + "/case_wave.h5");
  EXPECT_EQ(gl(kWAVE).file, gl(kWAVEADV).file);

  // Sediment on with a TRANS list and no SED list: sediment goes to the transport file;
  // temperature follows list 1 whatever the cards say.
  SetUp();
  g_sed.sedtrans = true;
  g_heat.heattrans = true;
  cards({"TIME_LIST_1 1 0 10 1", "TIME_LIST_3 1 0 10 5", "TRANS_OUT_TIMES_LIST 3"});
  OUT_INIT();
  EXPECT_TRUE(gl(kSED).on);
  EXPECT_EQ(gl(kSED).file, dir.str() + "/case_trans.h5");
  // The times 0, 5 and 10 of list 3: sediment takes over the schedule of the transport group as
  // well as its file.
  EXPECT_EQ(gl(kSED).ntimes, 3);
  EXPECT_EQ(gl(kTEMPERATURE).listno, 1);
  EXPECT_EQ(gl(kTEMPERATURE).ntimes, 11);
}

TEST_F(OutputTest, FittingRulesTable) {
  auto& gl = g_out.outlist;
  // One fitting rule: `lines` are offered as cards, `set` then changes process switches or list
  // numbers directly, and `check` looks at the result of `OUT_INIT`.
  struct Case {
    std::string rule;
    std::vector<std::string> lines;
    std::function<void()> set;
    std::function<void()> check;
  };
  // Offered ahead of each case's own cards. List 1 has 11 times and list 2 has 6, so a count shows
  // which list a group took.
  const std::vector<std::string> lists = {"TIME_LIST_1 1 0 10 1", "TIME_LIST_2 1 0 10 2"};
  const std::vector<Case> cases = {
      {"no predictor-corrector",
       {"PRED_WATER_DEPTH_OUTPUT ON", "PREDICTED_WATER_LEVEL_OUTPUT ON", "PRED_CUR_VEL_OUTPUT ON"}, [] {},
       [] { EXPECT_FALSE(g_out.preddepout || g_out.predwseout || g_out.predvelout); }},
      {"predictor-corrector",
       {"PRED_WATER_DEPTH_OUTPUT ON", "PREDICTED_WATER_LEVEL_OUTPUT ON", "PRED_CUR_VEL_OUTPUT ON"},
       [] { g_flow.predcorr = true; },
       [] { EXPECT_TRUE(g_out.preddepout && g_out.predwseout && g_out.predvelout); }},
      {"sediment off, bathymetry update", {"MORPH_OUT_TIMES_LIST 1", "SED_OUT_TIMES_LIST 1"},
       [] { g_geo.bathyupdate = true; },
       [&] {
         // A bathymetry update is enough to keep the morphology group on without sediment
         // transport, although the `morphout` switch itself goes off.
         EXPECT_TRUE(gl(kMORPH).on);
         EXPECT_FALSE(gl(kSED).on);
         EXPECT_FALSE(g_out.morphout);
         // The depth file it writes is in the summary.
         const std::vector<std::string> lines = out_print_lines();
         EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.find("Morphology Change File:") != std::string::npos; }),
                   lines.end());
       }},
      {"single grain size", {"SED_OUT_TIMES_LIST 1", "BED_OUT_TIMES_LIST 1", "SEDMIX_OUT_TIMES_LIST 1"},
       [] { g_sed.sedtrans = true; },
       [&] {
         EXPECT_TRUE(gl(kSED).on);
         EXPECT_FALSE(gl(kBEDCOMP).on || gl(kSEDFRAC).on);
         EXPECT_TRUE(g_out.morphout);
       }},
      {"several classes, no bed list", {"MORPH_OUT_TIMES_LIST 2"},
       [] { g_sed.sedtrans = true, g_sed.singlesize = false; },
       [&] {
         EXPECT_EQ(gl(kBEDCOMP).listno, 2);
         // Six times means list 2, the number given to morphology: with several classes and no
         // list of its own, bed composition follows that group.
         EXPECT_EQ(gl(kBEDCOMP).ntimes, 6);
         EXPECT_EQ(gl(kBEDCOMP).file, dir.str() + "/case_bedcomp.h5");
       }},
      {"salinity off", {}, [] { g_out.outlist(kSALT).listno = 1; }, [&] { EXPECT_FALSE(gl(kSALT).on); }},
      {"salinity on", {},
       [] {
         g_sal.saltrans = true;
         g_out.outlist(kSALT).listno = 1;
       },
       [&] { EXPECT_TRUE(gl(kSALT).on); }},
      {"no transported quantity", {"TRANS_OUT_TIMES_LIST 1"}, [] {},
       [&] { EXPECT_EQ(gl(kTRANS).listno, 0); }},
      {"no waves", {"WAVE_OUT_TIMES_LIST 1", "OUTPUT_WAVE_DETAILS ON", "WAVE_RAD_OUTPUT ON"}, [] {},
       [&] {
         EXPECT_FALSE(gl(kWAVE).on || gl(kWAVEADV).on);
         EXPECT_FALSE(g_out.waveradout || g_out.wavedetout);
       }},
      {"constant waves with details, no roller, no mass flux",
       {"WAVE_OUT_TIMES_LIST 1", "OUTPUT_WAVE_DETAILS ON", "WAVE_VELOCITY_OUTPUT ON",
        "ROLLER_DISSIPATION_OUTPUT ON"},
       [] { g_wave.wavesconst = true; },
       [&] {
         EXPECT_TRUE(gl(kWAVE).on);
         // The details card alone turns on these four wave outputs. The roller outputs need the
         // roller model as well, so they stay off even with ROLLER_DISSIPATION_OUTPUT ON.
         EXPECT_TRUE(g_out.wavedissout && g_out.waveradout && g_out.waveorbout && g_out.wavelenout);
         EXPECT_FALSE(g_out.rolenergyout || g_out.rolstressout || g_out.roldissout);
         EXPECT_FALSE(g_out.wavevelout);
       }},
      {"coupled waves with roller and mass flux", {"WAVE_VELOCITY_OUTPUT ON", "WAVE_OUT_TIMES_LIST 1"},
       [] {
         // Coupling mode 3 counts as having waves, unlike the mode 2 that the loop sets for each
         // case.
         g_run.couplingmode = 3;
         g_rol.rolflag = true;
         g_flow.wavemassflux = true;
       },
       [&] {
         EXPECT_TRUE(gl(kWAVE).on);
         EXPECT_TRUE(g_out.wavevelout);
         EXPECT_FALSE(g_out.rolenergyout);  // details not asked for
       }},
      // Pressure without wind: the group writes the pressure datasets alone.
      {"no wind", {"WIND_MAG_OUTPUT ON", "WIND_STRESS_OUTPUT ON", "ATM_PRESS_OUTPUT ON"},
       [] {
         g_out.outlist(kMET).listno = 1;
         g_met.prescurveon = true;
       },
       [&] {
         EXPECT_TRUE(gl(kMET).on);
         EXPECT_FALSE(g_out.windmagout || g_out.windstressout);
         EXPECT_TRUE(g_out.atmpresout);
       }},
      {"neither wind nor pressure", {"WIND_MAG_OUTPUT ON", "ATM_PRESS_OUTPUT ON"},
       [] { g_out.outlist(kMET).listno = 1; },
       [&] {
         EXPECT_FALSE(gl(kMET).on);
         EXPECT_FALSE(g_out.windmagout || g_out.atmpresout);
       }},
      {"wind curve, no pressure", {"WIND_MAG_OUTPUT ON", "ATM_PRESS_OUTPUT ON", "ATM_PRESS_GRAD_OUTPUT ON"},
       [] {
         g_out.outlist(kMET).listno = 2;
         g_met.windcurveon = true;
       },
       [&] {
         EXPECT_TRUE(gl(kMET).on);
         EXPECT_TRUE(g_out.windmagout);
         EXPECT_FALSE(g_out.atmpresout || g_out.atmpresgradout);
       }},
      {"explicit solver", {"PRESSURE_RESIDUALS_OUTPUT ON", "VELOCITY_RESIDUALS_OUTPUT ON"},
       [] {
         // Debug mode is on here so that only the explicit scheme can be what turns the residuals
         // off. The next case shows debug mode turning them on without a card.
         g_flow.nfsch = 1;
         g_diag.debugmode = true;
       },
       [] { EXPECT_FALSE(g_out.presresout || g_out.velresout); }},
      {"implicit solver in debug mode", {}, [] { g_diag.debugmode = true; },
       [] { EXPECT_TRUE(g_out.presresout && g_out.velresout); }},
      {"no wave mass flux", {"TOTAL_VEL_OUTPUT ON", "TOTAL_VEL_MAG_OUTPUT ON"}, [] {},
       [] { EXPECT_FALSE(g_out.totvelout || g_out.totvelmagout); }},
      {"mass flux, total velocity off", {"TOTAL_VEL_MAG_OUTPUT ON"}, [] { g_flow.wavemassflux = true; },
       [] { EXPECT_FALSE(g_out.totvelmagout); }},
      {"card version below 3.8", {"VEL_SOL_FILE velocity.h5", "VEL_OUT_TIMES_LIST 1"},
       [] { g_run.cardversion = 3.7f; },
       [&] {
         // Even the velocity group, whose file was named by a card, is sent to the common file.
         for (int g = 1; g <= noutgroups; ++g) EXPECT_EQ(gl(g).file, g_out.solfile) << g;
       }},
      {"common solution file", {"USE_COMMON_SOLUTION_FILE ON", "WSE_SOL_FILE water.h5"}, [] {},
       [&] { EXPECT_EQ(gl(kWSE).file, dir.str() + "/case_sol.h5"); }},
  };
  for (const Case& c : cases) {
    SetUp();
    // These structures are not covered by `SetUp`, so without these lines a switch set by one case
    // would still be on in the next.
    g_geo = GEO_DEF{};
    g_flow = FLOW_DEF{};
    g_met = MET_DEF{};
    g_wave = WAVE_DEF{};
    g_rol = ROL_DEF{};
    g_diag.debugmode = false;
    g_run.couplingmode = 2;
    std::vector<std::string> lines = lists;
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    cards(lines);
    // Runs after the cards so that a list number set here is not overwritten by them, and before
    // `OUT_INIT`, which reads the switches.
    c.set();
    SCOPED_TRACE(c.rule);
    OUT_INIT();
    c.check();
  }
}

TEST_F(OutputTest, ColdStartDeletesOldFilesAndHotStartKeepsThem) {
  g_geo = GEO_DEF{};
  // Only the existence of these files is checked, so their text does not matter.
  for (const char* f : {"case_wse.h5", "case_sol.h5", "case_diag.h5", "case_vel.h5"}) dir.write(f, "old\n");
  cards({"TIME_LIST_1 1 0 1 1", "WSE_OUT_TIMES_LIST 1"});
  g_hot.coldstart = false;
  OUT_INIT();
  EXPECT_TRUE(file_exists(dir.str() + "/case_wse.h5"));
  EXPECT_TRUE(file_exists(dir.str() + "/case_sol.h5"));
  // The debug file goes on a hot start too, unlike the solution files.
  EXPECT_FALSE(file_exists(dir.str() + "/case_diag.h5"));
  g_hot.coldstart = true;
  // The same cards are fitted again with only the start type changed, so any difference in the
  // files comes from that.
  OUT_INIT();
  EXPECT_FALSE(file_exists(dir.str() + "/case_wse.h5"));
  EXPECT_FALSE(file_exists(dir.str() + "/case_sol.h5"));
  EXPECT_TRUE(file_exists(dir.str() + "/case_vel.h5"));  // the velocity group is off

  // No list-number card: every group stays off and keeps its file; the common file and the
  // debug file still go on a cold start.
  SetUp();
  // Written again because the calls above deleted them. `SetUp` also reset `g_hot`, whose default
  // is a cold start.
  for (const char* f : {"case_wse.h5", "case_sol.h5", "case_diag.h5"}) dir.write(f, "old\n");
  OUT_INIT();
  for (int g = 1; g <= noutgroups; ++g) EXPECT_FALSE(g_out.outlist(g).on) << g;
  EXPECT_TRUE(file_exists(dir.str() + "/case_wse.h5"));
  EXPECT_FALSE(file_exists(dir.str() + "/case_sol.h5"));
  EXPECT_FALSE(file_exists(dir.str() + "/case_diag.h5"));
}

TEST_F(OutputTest, ComposedDatasetNames) {
  // Class numbers are padded with a zero to two digits, percentiles with a blank, and layer
  // numbers not at all. In a combined name the class comes before the layer.
  EXPECT_EQ("Concentration" + class_suffix(1), "Concentration_01");
  EXPECT_EQ("Capacity" + class_suffix(12), "Capacity_12");
  EXPECT_EQ(percentile_name(5), "D 5");
  EXPECT_EQ(percentile_name(16), "D16");
  EXPECT_EQ("Thickness" + layer_suffix(1), "Thickness (1)");
  EXPECT_EQ("Fraction" + class_suffix(2) + layer_suffix(10), "Fraction_02 (10)");
}

TEST_F(OutputTest, HeaderWithMorphologicFactor) {
  g_time.timesec8 = 3600.0;
  bool flag = false;
  // The flag is passed by reference and set by the first call, so the second prints nothing. The
  // exact comparison below would fail on a repeated header.
  std::string out = tqrtest::capture_stdout([&] { PRINT_OUTPUT_HEADER(flag); PRINT_OUTPUT_HEADER(flag); });
  EXPECT_EQ(out, "\n WRITING GLOBAL OUTPUT - 1 hrs, 0 min\n");
  // The morphologic time is the run time multiplied by this factor: 1 h * 10 = 10 h.
  g_sed.morfac = 10.0f;
  // Cleared again, since a set flag would suppress the header.
  flag = false;
  out = tqrtest::capture_stdout([&] { PRINT_OUTPUT_HEADER(flag); });
  EXPECT_NE(out.find("\n WRITING GLOBAL OUTPUT -        1 hrs, 0 min\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n - EFFECTIVE MORPHOLOGIC TIME - 10 hrs, 0 min\n"), std::string::npos) << out;
}

}  // namespace
