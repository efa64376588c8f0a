// The explicit card pass and start-up settings, the Cartesian arrays, the time advance, the grid
// type choice and the console helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "explicit/explicit.h"
#include "explicit/explicit_driver.h"
#include "flow/flow.h"
#include "main/driver.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "meteorological/met.h"
#include "output/output.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"

using namespace tqr;

namespace {

// Puts each test on a known state of the program's globals. The saved copies are taken while the
// fixture is built, before SetUp calls reset, so TearDown can put back what the process held
// before the test. A test that writes to another global has to save and restore that one itself.
struct ExplicitSetup : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  EXP_DEF saved_exp = g_exp;
  FLOW_DEF saved_flow = g_flow;
  TIME_DEF saved_time = g_time;
  SED_DEF saved_sed = g_sed;
  OUT_DEF saved_out = g_out;
  RUN_DEF saved_run = g_run;
  HOT_DEF saved_hot = g_hot;
  GEO_DEF saved_geo = g_geo;
  MET_DEF saved_met = g_met;
  WAVE_DEF saved_wave = g_wave;
  SAL_DEF saved_sal = g_sal;

  void SetUp() override { reset(); }
  void TearDown() override {
    g_exp = saved_exp;
    g_flow = saved_flow;
    g_time = saved_time;
    g_sed = saved_sed;
    g_out = saved_out;
    g_run = saved_run;
    g_hot = saved_hot;
    g_geo = saved_geo;
    g_met = saved_met;
    g_wave = saved_wave;
    g_sal = saved_sal;
  }
  // Table tests call this again before each case, so a switch set by one card file cannot leak
  // into the next. It leaves g_geo, g_met, g_wave and g_sal alone; tests that depend on those
  // assign them first. The step of 2 s is the base for the expected intervals, and flowpath points
  // at the temporary folder in which the tests write their input files.
  void reset() {
    EXP_DEFAULT();
    g_flow = FLOW_DEF{};
    g_time = TIME_DEF{};
    g_time.dtime = 2.0f;
    g_sed = SED_DEF{};
    g_out = OUT_DEF{};
    g_hot = HOT_DEF{};
    g_run.flowpath = dir.str() + "/";
    g_run.couplingmode = 2;
  }
  // The explicit card pass and the start-up settings over a card file of these lines.
  std::string read(const std::string& cards) {
    // The same file name is overwritten on each call, while other files written to the folder
    // stay. The two passes run in this order because the start-up settings work on what the cards
    // left in g_exp. The returned text holds the console output of both.
    g_run.ctlfile = dir.write("case.tqcards", cards);
    return tqrtest::capture_stdout([] {
      READCARDFILE_EXP();
      PRESTART_EXP();
    });
  }
};

// Each case pairs a card file with a check on the globals. The table also pins what is not picked
// up: a formulation name in lower case, a card name in mixed case, a line starting with an
// exclamation mark, and cards after END_PARAMETERS.
TEST_F(ExplicitSetup, CardPassTakesItsCardsAndDefaults) {
  struct Case {
    std::string cards;
    std::function<void()> check;
    std::vector<std::string> console;  // lines expected in order
  };
  // An empty console list does not mean silence; it only asks that no "Invoked" banner appears.
  const std::vector<Case> cases = {
      {"", [] {
         EXPECT_EQ(g_exp.dtexp, 2.0f);
         EXPECT_EQ(g_exp.hdryexp, 0.05f);
         EXPECT_TRUE(g_flow.useadvexp && g_flow.usemixexp);
         EXPECT_EQ(g_exp.awatanabeexp, -1.0f);
         EXPECT_EQ(g_exp.avalrateexp, 0.01f);
         EXPECT_EQ(g_exp.cohdiff, 1.0f);
         EXPECT_EQ(g_exp.isedform, 0);
         EXPECT_FALSE(g_exp.rfon || g_exp.modbc || g_exp.structxon || g_exp.sedlegacy);
         EXPECT_TRUE(g_exp.expadv && g_exp.exptermon);
       }, {}},
      {"BOUND_ADVECTION_EXTRAP_COEFFICIENT 0.5\n", [] {
         EXPECT_EQ(g_exp.extrapcoef, 0.5f);
         EXPECT_EQ(g_exp.extrapwt2, 0.5f);
         EXPECT_EQ(g_exp.extrapwt1, 1.0f);
       }, {}},
      {"BOUND_ADVECTION_EXTRAP_COEFFIC 0.25\n", [] { EXPECT_EQ(g_exp.extrapcoef, 0.25f); }, {}},
      {"SED_TRAN_FORMULATION EXNER\n", [] { EXPECT_EQ(g_exp.isedform, 2); }, {" isedform = 2"}},
      {"SED_TRAN_FORMULATION LUND_VANT\n", [] { EXPECT_TRUE(g_exp.leglundvant); }, {" isedform = 2"}},
      {"SED_TRAN_FORMULATION watanabe\n", [] { EXPECT_EQ(g_exp.isedform, 0); }, {}},
      {"SED_TRAN_FORMULATION WATANABE\nCOHESIVE_E 0.3\n", [] {
         // The order of the two cards matters. COHESIVE_E after the formulation turns the run
         // cohesive and leaves legwatanabe off, whereas in the next case the formulation comes
         // last and legwatanabe is on.
         EXPECT_EQ(g_exp.isedform, 5);
         EXPECT_EQ(g_exp.cohe, 0.3f);
         EXPECT_TRUE(g_exp.sedlegacy && g_exp.cohesive);
         EXPECT_FALSE(g_exp.legwatanabe);
       }, {" isedform = 5"}},
      {"COHESIVE_E 0.3\nSED_TRAN_FORMULATION WATANABE\n", [] { EXPECT_TRUE(g_exp.legwatanabe); }, {}},
      {"USE_ADVECTION_TERMS OFF\nUSE_MIXING_TERMS ON\n", [] {
         EXPECT_FALSE(g_flow.useadvexp);
         EXPECT_TRUE(g_flow.usemixexp);
       }, {}},
      {"SED_TRAN_CALC_INTERVAL 60 min\nSALINITY_CALC_INTERVAL 120\nAVALANCHE_RATE 0.2\n", [] {
         // The number is taken as it stands and the unit word does not scale it: "60 min" gives
         // 60, not 3600. No formulation is chosen here, so the start-up settings do not round it
         // to whole steps either.
         EXPECT_EQ(g_exp.dtsed, 60.0f);
         EXPECT_EQ(g_exp.salinterval, 120.0f);
         EXPECT_EQ(g_exp.avalrateexp, 0.2f);
       }, {}},
      {"STRUCT_RM_POR 0.4\nSTRUCT_RM 3 11 12 13\nSTRUCT_RM_HC 1500\n", [] {
         EXPECT_TRUE(g_exp.structxon && g_exp.rmxon);
         EXPECT_EQ(g_exp.rmxcell, (std::vector<int>{11, 12, 13}));
         // STRUCT_RM_POR comes before the cell list here and does not reach the cells, which hold
         // 0.2 rather than 0.4. STRUCT_RM_HC follows the list and fills all three. A property card
         // therefore belongs after the STRUCT_RM card it applies to.
         EXPECT_EQ(g_exp.rmxpor, (std::vector<float>{0.2f, 0.2f, 0.2f}));
         EXPECT_EQ(g_exp.rmxhc, (std::vector<float>{1500.0f, 1500.0f, 1500.0f}));
         EXPECT_EQ(g_exp.rmxb, (std::vector<float>{3.0f, 3.0f, 3.0f}));
       }, {" Rubble Mound Structures (RM) Invoked", " number of RM cells = 3"}},
      {"STRUCT_RM 3 11 12\n 13\nSTRUCT_RM_POR 0.4\n", [] {
         // The count of 3 governs the reading, so the list runs on to the next line until cell 13
         // is found. With the porosity card after the list, its 0.4 reaches each cell.
         EXPECT_EQ(g_exp.rmxcell, (std::vector<int>{11, 12, 13}));
         EXPECT_EQ(g_exp.rmxpor, (std::vector<float>{0.4f, 0.4f, 0.4f}));
       }, {" number of RM cells = 3"}},
      {"STRUCT_RM 0\n", [] {
         // A count of zero is valid input: the structure is switched on with an empty list, and
         // only a negative count stops the run.
         EXPECT_TRUE(g_exp.rmxon);
         EXPECT_EQ(g_exp.nrmx, 0);
       }, {" number of RM cells = 0"}},
      {"STRUCT_CUL 2 4 5 7 9\nSTRUCT_CUL_DIA 1.2\n", [] {
         EXPECT_TRUE(g_exp.culonx);
         // The count is in pairs, so 2 calls for four cell numbers, dealt alternately to the two
         // ends: 4 and 7 go to culx1, 5 and 9 to culx2. The single diameter is copied to each
         // culvert, and the length is 5 without a card for it.
         EXPECT_EQ(g_exp.culx1, (std::vector<int>{4, 7}));
         EXPECT_EQ(g_exp.culx2, (std::vector<int>{5, 9}));
         EXPECT_EQ(g_exp.culdiax, (std::vector<float>{1.2f, 1.2f}));
         EXPECT_EQ(g_exp.cullenx, (std::vector<float>{5.0f, 5.0f}));
       }, {" cul pair = 4 5", " cul pair = 7 9"}},
      {"COHES_TCRIT_VARIABLE 2 5.0 0.2 0.1\n 1.0 0.3 0.15\n", [] {
         EXPECT_TRUE(g_exp.cohtcvar);
         // The count is in rows of three. The first number of each row lands in cohtcdep and the
         // third in cohtcdepo, so 5.0 0.2 0.1 gives 5.0 and 0.1; the middle one is not checked
         // here.
         EXPECT_EQ(g_exp.cohtcdep, (std::vector<float>{5.0f, 1.0f}));
         EXPECT_EQ(g_exp.cohtcdepo, (std::vector<float>{0.1f, 0.15f}));
       }, {" COHESIVE: Variable E and D Invoked"}},
      {"MODIFY_BC_CONSTANT 0.3\n", [] {
         EXPECT_TRUE(g_exp.modbc);
         // A constant offset is stored as a series of two points with equal values, in the same
         // arrays that an offset file fills.
         EXPECT_EQ(g_exp.modbctime, (std::vector<float>{0.0f, 1.0e8f}));
         EXPECT_EQ(g_exp.modbcval, (std::vector<float>{0.3f, 0.3f}));
       }, {}},
      {"MODIFY_BC_VARIABLE offsets.txt\n", [] {
         EXPECT_TRUE(g_exp.modbc);
         // The blank line in offsets.txt is skipped, so its four lines give three points. A
         // missing offset file, tried in the next case, only warns and leaves modbc off, unlike a
         // missing rainfall file, which stops the run.
         EXPECT_EQ(g_exp.modbctime, (std::vector<float>{0.0f, 2.0f, 100.0f}));
         EXPECT_EQ(g_exp.modbcval, (std::vector<float>{0.1f, -0.2f, 0.0f}));
       }, {}},
      {"MODIFY_BC_VARIABLE missing.txt\n", [] { EXPECT_FALSE(g_exp.modbc); },
       {" WARNING: Water-level offset file not found: ", " MODIFY_BC_VARIABLE has no effect"}},
      {"RF_FILENAME rain.txt\nRF_FRAC_RO 1.0\n", [] {
         EXPECT_TRUE(g_exp.rfon);
         EXPECT_EQ(g_exp.rffracro, 1.0f);
         // The stream has to exist before it is dereferenced below. Reading the first line from it
         // also shows that the card pass opens the file without consuming anything, header
         // included.
         ASSERT_TRUE(g_exp.rfin);
         std::string first;
         std::getline(*g_exp.rfin, first);
         EXPECT_EQ(first, "hourly rain");
       }, {" Rainfall enabled using file = rain.txt", " thus rainfall set to T"}},
      {"END_PARAMETERS\nSTRUCT_RM 1 5\n", [] { EXPECT_FALSE(g_exp.rmxon); }, {}},
      {"! STRUCT_RM 1 5\nStruct_RM 1 5\n", [] { EXPECT_FALSE(g_exp.rmxon); }, {}},
  };
  dir.write("offsets.txt", "0 0.1\n2 -0.2\n\n100 0\n");
  dir.write("rain.txt", "hourly rain\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    reset();
    const std::string out = read(c.cards);
    c.check();
    if (c.console.empty()) {
      EXPECT_EQ(out.find("Invoked"), std::string::npos) << out;
    } else {
      EXPECT_TRUE(tqrtest::contains_in_order(out, c.console)) << out;
    }
  }
}

// Each case has to end in a stop whose text holds the given fragments in order, so the wording and
// the line number reported to the user are pinned along with the stop itself.
TEST_F(ExplicitSetup, CardPassStopsOnValuesItCannotUse) {
  struct Case {
    std::string cards;
    std::vector<std::string> message;
  };
  // Two cards that fill the same series count as a repeat, as MODIFY_BC_CONSTANT followed by
  // MODIFY_BC_VARIABLE shows. A list shorter than its count, "STRUCT_RM 2 5", stops when the next
  // line is another card instead of a further cell number.
  const std::vector<Case> cases = {
      {"RF_FRAC_RO 1.5\n", {"RF_FRAC_RO 0 <= and <= 1.0", "dry cell rainfall ro set to 1.5"}},
      {"RF_FRAC_RO -0.1\n", {"RF_FRAC_RO 0 <= and <= 1.0", "dry cell rainfall ro set to -0.1"}},
      {"RF_FILENAME nowhere.txt\n", {"Unable to open rainfall file: ", "nowhere.txt", "RF_FILENAME on line 1"}},
      {"STRUCT_RM 1 5\nSTRUCT_RM 1 6\n", {"Card STRUCT_RM given twice", "STRUCT_RM on line 2"}},
      {"STRUCT_CUL 1 5 6\nSTRUCT_CUL 1 6 7\n", {"Card STRUCT_CUL given twice"}},
      {"COHES_TCRIT_VARIABLE 1 1 2 3\nCOHES_TCRIT_VARIABLE 1 1 2 3\n", {"Card COHES_TCRIT_VARIABLE given twice"}},
      {"MODIFY_BC_CONSTANT 0.1\nMODIFY_BC_VARIABLE offsets.txt\n", {"Card MODIFY_BC_VARIABLE given twice"}},
      {"STRUCT_RM 2 5\nSTRUCT_RM_POR 0.4\n", {"Invalid Card Specification", "STRUCT_RM 2 5"}},
      {"STRUCT_RM 1 5\nSTRUCT_RM_POR 0\n", {"STRUCT_RM_POR 0", "above 0 and at most 1", "Line 2"}},
      {"STRUCT_RM 1 5\nSTRUCT_RM_POR 1.2\n", {"above 0 and at most 1"}},
      {"STRUCT_CUL 1 5 6\nSTRUCT_CUL_DIA 0\n", {"STRUCT_CUL_DIA 0", "above 0"}},
      {"STRUCT_RM -1\n", {"a count of 0 or more"}},
      {"SED_TRAN_CALC_INTERVAL fast\n", {"Invalid Card Value", "Line 1"}},
      {"MODIFY_BC_VARIABLE bad.txt\n", {"Problem reading water-level offset file: ", "Line 2: 1 x"}},
      {"MODIFY_BC_VARIABLE back.txt\n", {"Times of water-level offset file do not increase", "Line 2"}},
      {"SED_TRAN_FORMULATION A-D\nSEDIMENT_POROSITY 1\n", {"Sediment porosity must be below 1"}},
  };
  // offsets.txt is valid, so the repeated-card case can only stop on the repeat. In bad.txt the
  // second line has a word for a value, and in back.txt the time falls from 3 to 1.
  dir.write("offsets.txt", "0 0.1\n100 0\n");
  dir.write("bad.txt", "0 0.1\n1 x\n");
  dir.write("back.txt", "3 0.1\n1 0.2\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    reset();
    // The porosity is placed directly in g_sed, the shared value that the start-up settings use.
    // They form 1 / (1 - poros), which has no finite value at 1.
    if (c.cards.find("POROSITY") != std::string::npos) g_sed.poros = 1.0f;
    g_run.ctlfile = dir.write("case.tqcards", c.cards);
    // Both passes sit inside the capture because some stops concern a card and others a setting
    // derived after the cards are read.
    const std::string out = tqrtest::stop_text([] {
      READCARDFILE_EXP();
      PRESTART_EXP();
    });
    EXPECT_TRUE(tqrtest::contains_in_order(out, c.message)) << out;
  }
}

TEST_F(ExplicitSetup, IntervalsBecomeWholeStepsAndTheLegacyFamilyItsConstants) {
  struct Case {
    std::string cards;
    float dtsed, dtmorph;
    std::vector<std::string> console;
  };
  // With a step of 2 s, an interval of 7 s holds three whole steps and becomes 6, and a morphology
  // interval of 30 is five of those. An interval of 1 s is below one step, and both intervals
  // become 2. A morphology interval of 5 is less than one sediment interval of 10 and becomes 0.
  // The console shows the values as given, before this rounding.
  const std::vector<Case> cases = {
      {"SED_TRAN_FORMULATION A-D\nSED_TRAN_CALC_INTERVAL 7\nMORPH_UPDATE_INTERVAL 30\n", 6.0f, 30.0f,
       {" isedform = 3", " dtsed = 7.", " dtmorph = 30."}},
      {"SED_TRAN_FORMULATION A-D\nSED_TRAN_CALC_INTERVAL 1\n", 2.0f, 2.0f,
       {" isedform = 3", " dtsed = 1.", " dtmorph = 0."}},
      {"SED_TRAN_FORMULATION A-D\nSED_TRAN_CALC_INTERVAL 10\nMORPH_UPDATE_INTERVAL 5\n", 10.0f, 0.0f,
       {" dtsed = 10.", " dtmorph = 5."}},
      // Cohesive: the legacy family with the cohesive switch; no formulation: the intervals as
      // given.
      {"COHESIVE_E 1\nSED_TRAN_CALC_INTERVAL 7\n", 6.0f, 0.0f, {" isedform = 5", " dtsed = 7.", " dtmorph = 0."}},
      {"SED_TRAN_CALC_INTERVAL 7\n", 7.0f, 0.0f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    reset();
    const std::string out = read(c.cards);
    EXPECT_EQ(g_exp.dtsed, c.dtsed);
    EXPECT_EQ(g_exp.dtmorph, c.dtmorph);
    if (c.console.empty())
      EXPECT_EQ(out.find("isedform"), std::string::npos) << out;
    else
      EXPECT_TRUE(tqrtest::contains_in_order(out, c.console)) << out;
  }

  // Watanabe: its constants, the critical Shields number of a 0.2 mm grain, the bed factor; the
  // shared porosity and the other output switches stay as they were.
  reset();
  // The inputs are set after reset and before read, since the start-up settings derive their
  // constants from them. The 3 hours stand for a leftover clock, so that its return to 0 can be
  // seen.
  g_sed.diamconst = 0.2f;
  g_sed.poros = 0.4f;
  g_time.timehrs = 3.0f;
  g_run.couplingmode = 3;
  read("SED_TRAN_FORMULATION WATANABE\nA_COEFFICIENT_WATANABE 0.5\n");
  EXPECT_TRUE(g_exp.legwatanabe && g_exp.sedlegacy && g_exp.wavesexp);
  EXPECT_FALSE(g_exp.leglundvant || g_exp.legadeq);
  EXPECT_EQ(g_sed.poros, 0.4f);
  // A porosity of 0.4 leaves 0.6 of the bed volume solid, so the factor is 1 / 0.6, about 1.667.
  EXPECT_NEAR(g_exp.porfac, 1.0f / 0.6f, 1.0e-6f);
  EXPECT_GT(g_exp.thetacritexp, 0.050f);
  EXPECT_LT(g_exp.thetacritexp, 0.054f);
  // The coefficient of 0.5 from the card is divided by 1025 times 9.81, which gives about 4.97e-5;
  // the tolerance is small enough to catch a change in either constant.
  EXPECT_NEAR(g_exp.awatfac, 0.5 / (1025.0 * 9.81), 1.0e-9);
  EXPECT_NEAR(g_exp.twopid, 6.2831855, 1.0e-7);
  EXPECT_FALSE(g_out.concout[1] || g_out.concout[2] || g_out.concout[3]);
  EXPECT_EQ(g_time.timehrs, 0.0f);  // a cold start starts at 0

  // A-D turns off only the capacity output.
  reset();
  // The three outputs start switched on so that the one the formulation turns off stands out; a
  // default of off would hide it.
  g_out.concout = {false, true, true, true};
  read("SED_TRAN_FORMULATION A-D\n");
  EXPECT_TRUE(g_exp.legadeq);
  EXPECT_FALSE(g_out.concout[2]);
  EXPECT_TRUE(g_out.concout[3]);
}

TEST_F(ExplicitSetup, TimeAdvanceAccumulatesInDoubleAndRampsFromTheSingleHours) {
  g_time = TIME_DEF{};
  g_time.dtime8 = 900.0;
  g_time.rampdur = 1.0f;
  // The ramp follows 0.5 (1 - cos(pi t / rampdur)). Steps of 900 s are quarter hours of a one-hour
  // ramp: the first gives 0.5 (1 - 0.7071) = 0.1464 and the fourth gives 1, where it stays.
  const std::vector<float> ramps = {0.1464f, 0.5f, 0.8536f, 1.0f, 1.0f};
  for (size_t k = 0; k < ramps.size(); ++k) {
    EXP_TIMING();
    EXPECT_EQ(g_time.ntime, static_cast<int>(k + 1));
    EXPECT_EQ(g_time.timesec, 900.0f * static_cast<float>(k + 1));
    EXPECT_NEAR(g_time.ramp, ramps[k], 1.0e-4f) << k;
  }
  g_time = TIME_DEF{};
  // The step is the single-precision 0.1 widened to double, slightly above 0.1. A million of them
  // sum to about 100000.0015, which rounds to exactly 100000 in single precision. A running sum
  // kept in single precision would drift by hundreds of seconds and fail the exact comparison
  // below.
  g_time.dtime8 = static_cast<double>(0.1f);
  g_time.rampdur = 1.0f;
  for (int k = 0; k < 1000000; ++k) EXP_TIMING();
  EXPECT_EQ(g_time.timesec, 100000.0f);
  EXPECT_EQ(g_time.ntime, 1000000);
  EXPECT_NEAR(g_time.timehrs, 100000.0f / 3600.0f, 1.0e-5f);
}

// The counter runs from 1 to 20 and wraps: step 20 gives 20 and step 21 gives 1 again. The first
// call after the defaults must already count as the start of a cycle, or the refreshes would miss
// the first step.
TEST_F(ExplicitSetup, RefreshesRunOnTheFirstStepOfEveryTwentyStepCycle) {
  std::vector<int> first;
  for (int step = 1; step <= 45; ++step) {
    EXP_UPDATE_CYCLE();
    if (g_exp.cyclefirst) first.push_back(step);
    EXPECT_EQ(g_exp.icycle, (step - 1) % 20 + 1) << step;
  }
  EXPECT_EQ(first, (std::vector<int>{1, 21, 41}));
}

// Columns of 100 m, rows of 100 m; depth -999 leaves a cell out.
void read_grid(const tqrtest::TempDir& dir, int nx, int ny, const std::vector<float>& depths) {
  // The old grid is dropped before the defaults and the read, so a test can load grids of
  // different sizes. Depths are positive downwards, so a depth of -1 becomes a bed at +1, and they
  // run row by row from the south-west corner.
  g_geo = GEO_DEF{};
  GEO_DEFAULT();
  g_run.gridfile = dir.write("case_grid.cart",
                             tqrtest::cart_grid_text(std::vector<float>(static_cast<size_t>(nx), 100.0f),
                                                     std::vector<float>(static_cast<size_t>(ny), 100.0f),
                                                     depths));
  READ_GRID_CART(g_flow.kwbversion);
}

TEST_F(ExplicitSetup, CartesianArraysStartAtTheDatumWithAFilmOnHighBeds) {
  // An L of three cells: south-west (bed +1), south-east (bed -2) and north-west (bed -0.03).
  read_grid(dir, 2, 2, {-1.0f, 2.0f, 0.03f, -999.0f});
  const GEO_DEF& g = g_geo;
  ASSERT_EQ(g.ncells, 3);
  // Each open side of an active cell gets its own dummy cell: three cells have twelve sides, and
  // two shared edges take away four, leaving eight.
  ASSERT_EQ(g.ncellsD, 3 + 8);
  g_exp.hdryexp = 0.05f;
  g_exp.expadv = true;
  g_flow.eta.resize(g.ncellsD, 5.0f);  // a level read before is replaced
  g_met = MET_DEF{};
  g_wave = WAVE_DEF{};
  // One forcing field is filled in advance and the others are left empty, to tell a field that is
  // kept from one that is created.
  g_met.tauwindx.resize(g.ncellsD, 0.7f);
  INITIALIZE_FLOW_ARRAYS();

  const int sw = g.full2cell(1), se = g.full2cell(2), nw = g.full2cell(3);
  // The level starts at the datum unless that would leave less than hdryexp over the bed; then it
  // is the bed plus 0.045, which is 0.9 of 0.05. The bed at +1 gives 1.045. The bed at -0.03 would
  // have only 0.03 of water at the datum, so it gets the film too, while the bed at -2 keeps level
  // 0.
  EXPECT_FLOAT_EQ(g_flow.eta(sw), 1.045f);
  EXPECT_EQ(g_flow.eta(se), 0.0f);
  EXPECT_FLOAT_EQ(g_flow.eta(nw), -0.03f + 0.045f);
  for (int i = 1; i <= g.ncellsD; ++i) {
    EXPECT_EQ(g_exp.etanew(i), g_flow.eta(i)) << i;
    // Cells that hold only the film also start with the wet flag set, although their depth is
    // below hdryexp.
    EXPECT_EQ(g_flow.iwet(i), 1) << i;
    EXPECT_EQ(g_exp.rhorel(i), 1.0f);
    EXPECT_EQ(g_exp.ucsed(i), 0.005f);
    EXPECT_EQ(g_exp.qx(i), 0.0f);
  }
  // Every dummy cell mirrors its active neighbour's level and bed.
  ASSERT_EQ(g_exp.ghostcell.size(), 8);
  // Dummy cells are numbered after the active ones, so entry j of ghostcell belongs to cell ncells
  // + j. The loop confirms that the named active cell really has that dummy on one of its four
  // sides.
  for (int j = 1; j <= 8; ++j) {
    const int c = g_exp.ghostcell(j), d = g.ncells + j;
    bool neighbours = false;
    for (int k = 1; k <= 4; ++k) neighbours = neighbours || g.cell2cell(k, c) == d;
    EXPECT_TRUE(neighbours) << j;
    EXPECT_EQ(g_flow.eta(d), g_flow.eta(c));
    EXPECT_EQ(g.zb(d), g.zb(c));
  }
  // Every cell's south-west corner touches a dummy cell; one concave corner (north of the
  // south-east cell, east of the north-west cell).
  EXPECT_EQ(g_exp.ncornercells, 3);
  // The empty north-east quarter is reached from two sides, and each side has its own dummy cell
  // there. One corner record ties the two together: the dummy north of the south-east cell, the
  // dummy east of the north-west cell, then those two active cells in the same order.
  ASSERT_EQ(g_exp.nghostcorners, 1);
  EXPECT_EQ(g_exp.ghostcorners(1, 1), g.cell2cell(1, se));
  EXPECT_EQ(g_exp.ghostcorners(2, 1), g.cell2cell(2, nw));
  EXPECT_EQ(g_exp.ghostcorners(3, 1), se);
  EXPECT_EQ(g_exp.ghostcorners(4, 1), nw);
  EXPECT_EQ(g_exp.momxy.size(), g.ncellsD);
  // Forcing fields a module filled keep their values; missing ones are zero fields.
  EXPECT_EQ(g_met.tauwindx(1), 0.7f);
  EXPECT_EQ(g_met.pressatm.size(), g.ncellsD);
  EXPECT_EQ(g_wave.wavestrx.size(), g.ncellsD);

  // Without advection no ghost corners; the state copy makes the new level the old one.
  g_exp.expadv = false;
  INITIALIZE_FLOW_ARRAYS();
  EXPECT_EQ(g_exp.nghostcorners, 0);
  // Only active cells are changed here. The dummy cell east of the south-east cell must still show
  // 0.25 afterwards, because the state copy also refreshes the dummy cells from their neighbours.
  g_exp.etanew(se) = 0.25f;
  g_exp.qx(se) = 0.5f;
  g_exp.qy(nw) = -0.5f;
  UPDATE_VARIABLES();
  EXPECT_EQ(g_flow.eta(se), 0.25f);
  EXPECT_EQ(g_exp.qxold(se), 0.5f);
  EXPECT_EQ(g_exp.qyold(nw), -0.5f);
  EXPECT_EQ(g_flow.eta(g.cell2cell(2, se)), 0.25f);
  EXPECT_EQ(g_flow.eta(g.cell2cell(3, sw)), 1.045f);
}

TEST_F(ExplicitSetup, TransportRecordsFollowTheSwitchesOnBothGrids) {
  // Two cells side by side, beds -2 and -3 m, level 0.5 m: volumes 2.5e4 and 3.5e4 m3.
  read_grid(dir, 2, 1, {2.0f, 3.0f});
  const GEO_DEF& g = g_geo;
  const int nD = g.ncellsD;
  // The first five members are the switches going in; the rest say which groups of arrays must
  // then exist. An array that is not wanted must have size 0.
  struct Case {
    bool sal, sed, legacy;
    int form;
    bool tel;
    bool salcell, sedcell, legacyrates, Ct, qtx, rs;
  };
  // Legacy forms 1 and 2 need the rates and transports only. Form 3 also needs sediment cells, Ct
  // and rs, even with sedtrans off. Form 5 without the legacy switch adds nothing beyond what
  // sedtrans brings.
  const Case cases[] = {
      {false, false, false, 0, false, false, false, false, false, false, false},
      {true, false, false, 0, false, true, false, false, false, false, false},
      {true, false, false, 0, true, true, false, false, false, false, false},
      {false, true, false, 0, true, false, true, false, false, false, false},
      {false, false, true, 1, false, false, false, true, false, true, false},
      {false, false, true, 2, true, false, false, true, false, true, false},
      {false, false, true, 3, false, false, true, true, true, true, true},
      {false, true, true, 3, false, false, true, true, true, true, true},
      {true, true, false, 5, true, true, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "sal " << c.sal << " sed " << c.sed << " legacy "
                                      << c.legacy << " form " << c.form << " tel " << c.tel);
    EXP_DEFAULT();
    g_sed = SED_DEF{};
    g_sal = SAL_DEF{};
    g_flow = FLOW_DEF{};
    g_flow.eta.resize(nD, 0.5f);
    g_sal.saltrans = c.sal;
    g_sed.sedtrans = c.sed;
    g_exp.sedlegacy = c.legacy;
    g_exp.isedform = c.form;
    // The two face counts differ so that an array sized by the wrong direction is noticed. They
    // are set by hand because the grid read here is Cartesian in the telescoping cases as well.
    g_exp.nfacesx = 3;
    g_exp.nfacesy = 4;
    // Both clocks start away from zero. The sediment clock must be cleared in each case, but the
    // morphology clock only when the legacy rates are set up; otherwise it keeps its 7.
    g_exp.sedclock = 7.0f;
    g_exp.morphclock = 7.0f;
    if (c.tel) INITIALIZE_TRANSPORT_TEL();
    else INITIALIZE_TRANSPORT();

    EXPECT_EQ(g_exp.salcell.size(), c.salcell ? nD : 0);
    EXPECT_EQ(g_exp.fsalx.size(), c.salcell && c.tel ? 3 : 0);
    EXPECT_EQ(g_exp.fsaly.size(), c.salcell && c.tel ? 4 : 0);
    EXPECT_EQ(g_exp.sedcell.size(), c.sedcell ? nD : 0);
    EXPECT_EQ(g_exp.qfsumx.size(), c.sed && c.tel ? 3 : 0);
    EXPECT_EQ(g_flow.acoef.size(), c.sed ? static_cast<long>(g.nfacemax) * nD : 0);
    EXPECT_EQ(g_exp.qsx.size(), c.legacyrates ? nD : 0);
    EXPECT_EQ(g_exp.dzbexp.size(), c.legacyrates ? nD : 0);
    EXPECT_EQ(g_sed.Ct.size(), c.Ct ? nD : 0);
    EXPECT_EQ(g_sed.qtx.size(), c.qtx ? nD : 0);
    EXPECT_EQ(g_sed.qty.size(), c.qtx ? nD : 0);
    EXPECT_EQ(g_sed.rs.size(), c.rs ? nD : 0);
    EXPECT_EQ(g_exp.sedclock, 0.0f);
    EXPECT_EQ(g_exp.morphclock, c.legacyrates ? 0.0f : 7.0f);
    const int west = g.full2cell(1), east = g.full2cell(2);
    if (c.salcell) {
      // Volume is water depth times cell area: (0.5 + 2) times 100 times 100 gives 2.5e4, and a
      // bed at -3 gives 3.5e4.
      EXPECT_EQ(g_exp.salcell(west).vol, 2.5e4);
      EXPECT_EQ(g_exp.salcell(east).vol, 3.5e4);
      EXPECT_EQ(g_exp.salcell(east).fluxx, 0.0);
      // A dummy cell's volume comes from its own level and bed.
      EXPECT_EQ(g_exp.salcell(g.cell2cell(2, east)).vol, 3.5e4);
    }
    if (c.sedcell) {
      EXPECT_EQ(g_exp.sedcell(west).vol, 2.5e4f);
      EXPECT_EQ(g_exp.sedcell(east).conc, 0.0f);
    }
  }
  // A sediment module that allocated its outputs keeps them.
  EXP_DEFAULT();
  g_sed = SED_DEF{};
  // The fill value of 4 would be lost if the set-up allocated or zeroed Ct again, and with it the
  // results a sediment module had already placed there.
  g_sed.Ct.resize(nD, 4.0f);
  g_exp.sedlegacy = true;
  g_exp.isedform = 3;
  INITIALIZE_TRANSPORT();
  EXPECT_EQ(g_sed.Ct(1), 4.0f);
}

TEST_F(ExplicitSetup, GridTypeWithoutAnExplicitSolverStopsTheRun) {
  g_geo.igridtype = 2;
  // The status starts at 0, so the 1 expected below can only come from a stop that was thrown. It
  // is caught inside the capture, which lets the capture finish normally and return the text.
  StopRequest stop(0);
  const std::string out = tqrtest::capture_stdout([&] {
    try {
      TQR_FLOW_EXP_GRIDTYPE();
    } catch (const StopRequest& s) {
      stop = s;
    }
  });
  EXPECT_EQ(stop.status, 1);
  EXPECT_EQ(out, " Grid Type not supported by the explicit solver\n Program terminated\n \n");
  // A grid type of -1 has a solver, so the same check returns without printing or stopping.
  g_geo.igridtype = -1;
  EXPECT_EQ(tqrtest::capture_stdout([] { TQR_FLOW_EXP_GRIDTYPE(); }), "");
}

TEST_F(ExplicitSetup, ConsoleHelpers) {
  struct Case {
    std::vector<float> in;
    int passes;
    std::vector<float> out;
  };
  // A pass replaces each inner point by the mean of itself and its two neighbours, all taken from
  // before the pass, and keeps the end points. So 0 3 0 3 0 becomes 0 1 2 1 0, then 0 1 4/3 1 0. A
  // pass count of -1 sets each point to the overall mean, 0 changes nothing, and two points have
  // no inner point to smooth.
  const std::vector<Case> cases = {
      {{0, 3, 0, 3}, 1, {0, 1, 2, 3}},
      {{0, 3, 0, 3}, -1, {1.5f, 1.5f, 1.5f, 1.5f}},
      {{0, 3, 0, 3}, 0, {0, 3, 0, 3}},
      {{4, 9}, 3, {4, 9}},
      {{0, 3, 0, 3, 0}, 2, {0, 1, 4.0f / 3.0f, 1, 0}},
  };
  for (const Case& c : cases) {
    std::vector<float> v = c.in;
    SMOOTH(v.data(), static_cast<int>(v.size()), c.passes);
    for (size_t k = 0; k < v.size(); ++k) EXPECT_FLOAT_EQ(v[k], c.out[k]) << c.passes << " " << k;
  }

  struct Duration {
    float hours;
    std::string line;
  };
  // 50 hours are split into 2 days and 2 hours, while exactly 24 hours are still printed in hours.
  for (const Duration& d : {Duration{50.0f, " Run Duration    - 2 days, 2 hrs"},
                            Duration{24.0f, " Run Duration    -    24.00 hrs"}}) {
    g_time.durhrs = d.hours;
    g_exp.isedform = 1;
    // This factor corresponds to a porosity of 0.4, in line with the 0.400 expected in the
    // printout.
    g_exp.porfac = 1.0f / 0.6f;
    const std::string out = tqrtest::capture_stdout([] { PRINT_STATUS(); });
    EXPECT_TRUE(tqrtest::contains_in_order(
        out, {"* SETUP INFORMATION *", d.line, " Run type        - COLDSTART",
              " Solution scheme - EXPLICIT", " WATANABE formulation", "0.400"}))
        << out;
  }
  const std::string header = tqrtest::capture_stdout([] { ZPRINT_HEADER(); });
  // The diagnostic file is closed before it is read back, so that buffered text reaches the disk;
  // the header must appear there as well as on the screen.
  diag_file().close();
  EXPECT_TRUE(tqrtest::contains_in_order(header, {"Explicit Circulation & Morphology Change Model",
                                                  "Last updated - "}));
  EXPECT_NE(tqrtest::read_file(g_diag.dgfile).find("Explicit Circulation"), std::string::npos);
}

}  // namespace
