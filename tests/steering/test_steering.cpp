// Coupling defaults and the coupling cards of the card-file pre-scan.
#include <gtest/gtest.h>

#include "steering/steer_def.h"
#include "support/test_support.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

using namespace tqr;

namespace {

// Offers every line's first token to the coupling reader, as the pre-scan does.
void prescan(const std::vector<std::string>& lines) {
  // STEERING_CARDS receives only the card name, so the lines are loaded into unit 77, where the
  // values after the name stay within reach. Nothing is reset here: a second prescan in one test
  // builds on the settings left by the first.
  CardFile& f = card_unit(77);
  f.assign(lines, "steer.tqcards");
  std::string card;
  while (f.read_card_name(card)) STEERING_CARDS(card);
  f.close();
}

// The copy of g_run is taken when the fixture is constructed, before SetUp lets STEERING_DEFAULT
// overwrite its coupling fields. TearDown restores it first and applies the defaults last, so
// g_steer and the coupling fields of g_run end at their defaults while the other run settings
// return to the saved ones.
struct Steering : ::testing::Test {
  tqrtest::StopGuard guard;
  RUN_DEF saved_run = g_run;
  void SetUp() override { STEERING_DEFAULT(); }
  void TearDown() override {
    g_run = saved_run;
    STEERING_DEFAULT();
  }
};

}  // namespace

TEST_F(Steering, DefaultsAndACardFileWithoutCouplingCards) {
  // These fields are set away from their defaults first, so the checks show that STEERING_DEFAULT
  // writes them and does not merely find them unchanged.
  g_run.flowpath = "runs/";
  g_run.waveon = true;
  g_run.couplingmode = 4;
  g_steer.wseopt = 0;
  STEERING_DEFAULT();
  prescan({"GRID_FILE grid.tel", "! WAVE_SIM_FILE in a comment is not the card", "END_PARAMETERS"});
  // Mode 3 is the default even with waves off, so the mode alone does not tell whether waves run.
  EXPECT_EQ(g_run.couplingmode, 3);
  EXPECT_FALSE(g_run.flowon);
  EXPECT_FALSE(g_run.waveon);
  EXPECT_TRUE(g_run.flowpath.empty());
  EXPECT_TRUE(g_run.wavepath.empty());
  EXPECT_EQ(g_steer.steerinterval, -1.0f);
  EXPECT_EQ(g_steer.wseopt, 3);
  EXPECT_EQ(g_steer.velopt, 1);
  EXPECT_EQ(g_steer.zbopt, 1);
  EXPECT_EQ(g_steer.iextrapflwav, 2);
  EXPECT_EQ(g_steer.iextrapwavfl, 2);
  EXPECT_EQ(g_steer.dissmoothiter, 1);
  EXPECT_EQ(g_steer.persmoothiter, 4);
  EXPECT_EQ(g_steer.strsmoothiter, 1);
  EXPECT_FLOAT_EQ(g_steer.dissmin, 0.001f);
  EXPECT_TRUE(g_steer.wavetimeinterp);
}

TEST_F(Steering, WaveSimFileCardSetsTheWaveFileAndCoupledMode) {
  for (const char* name :
       {"TQR-WAVE_SIM_FILE", "TQR_WAVE_SIM_FILE", "TQRWAVE_SIM_FILE", "WAVE_SIM_FILE"}) {
    STEERING_DEFAULT();
    // Set after the defaults, so that the final 3 can come only from the card.
    g_run.couplingmode = 4;
    // The quotes keep the blank in the name, and the path is split into folder, name without
    // extension, and file name with extension.
    prescan({std::string(name) + " \"waves/bay wave.SIM\"  ! comment"});
    EXPECT_EQ(g_run.wavepath, "waves/") << name;
    EXPECT_EQ(g_run.wavesimname, "bay wave") << name;
    EXPECT_EQ(g_run.wavesimfile, "bay wave.SIM") << name;
    EXPECT_TRUE(g_run.waveon) << name;
    EXPECT_EQ(g_run.couplingmode, 3) << name;
  }
}

TEST_F(Steering, OptionWords) {
  struct Case {
    const char* line;
    int wse, vel, zb;
  };
  // Each row gives all three options, so a card that changed a neighbour's option would show up.
  // Untouched ones stay at 3, 1 and 1.
  const Case cases[] = {
      {"WAVE_WATER_LEVEL 0", 0, 1, 1},
      {"FLOW-TO-WAVE_WATER_LEVEL 1", 1, 1, 1},
      {"FLOW_TO_WAVE_WATER_LEVEL 2", 2, 1, 1},
      {"FLOW_TO_WAVE_WATER_ELEVATION 3", 3, 1, 1},
      {"WAVE_WATER_LEVEL NONE", 0, 1, 1},
      {"WAVE_WATER_LEVEL LAST_FLOW", 1, 1, 1},
      {"WAVE_WATER_LEVEL FLOW+_TIDE", 3, 1, 1},  // sixth character '_'
      {"WAVE_WATER_LEVEL TIDE_ONLY", 2, 1, 1},
      {"WAVE_CURRENT_VELOCITY 0", 3, 0, 1},
      {"FLOW_TO_WAVE_CURRENT_VELOCITY no", 3, 0, 1},
      {"FLOW-TO-WAVE_CURRENT_VELOCITY 1", 3, 1, 1},
      {"WAVE_BED_ELEVATION 0", 3, 1, 0},
      {"FLOW_TO_WAVE_DEPTH CHANGE", 3, 1, 2},
      {"WAVE_WATER_DEPTH i", 3, 1, 3},
      {"FLOW-TO-WAVE_BED_ELEVATION X", 3, 1, 1},  // unknown: unchanged
      // a null value (",,") is a blank word: no listed character, no '_' in sixth place
      {"WAVE_WATER_LEVEL ,,", 2, 1, 1},
  };
  for (const auto& c : cases) {
    STEERING_DEFAULT();
    prescan({c.line});
    EXPECT_EQ(g_steer.wseopt, c.wse) << c.line;
    EXPECT_EQ(g_steer.velopt, c.vel) << c.line;
    EXPECT_EQ(g_steer.zbopt, c.zb) << c.line;
  }
  STEERING_DEFAULT();
  // Starts from 2 because the default is 1: a reset to the default would then be noticed, which
  // the single-card row with X cannot show.
  prescan({"WAVE_BED_ELEVATION 2", "WAVE_BED_ELEVATION Xtra"});
  EXPECT_EQ(g_steer.zbopt, 2);  // the unknown word keeps the earlier choice
}

TEST_F(Steering, SmoothingCountsAreClamped) {
  // Counts are limited to 0 through 10: -3 becomes 0 and 25 becomes 10. The second scan checks the
  // other spelling of each card with values inside the range.
  prescan({"WAVE_PERIOD_SMOOTHING_ITERATIONS -3", "WAVE_DISSIPATION_SMOOTH_ITER 25"});
  EXPECT_EQ(g_steer.persmoothiter, 0);
  EXPECT_EQ(g_steer.dissmoothiter, 10);
  prescan({"WAVE_PERIOD_SMOOTH_ITER 6", "WAVE_DISSIPATION_SMOOTHING_ITERATIONS 2"});
  EXPECT_EQ(g_steer.persmoothiter, 6);
  EXPECT_EQ(g_steer.dissmoothiter, 2);
}

TEST_F(Steering, SteeringIntervalInHoursOrGivenUnits) {
  // A bare number is in hours, so 1 gives 3600 s, while a unit overrides that. The interval card
  // alone also switches the waves on.
  prescan({"STEERING_INTERVAL 1"});
  EXPECT_FLOAT_EQ(g_steer.steerinterval, 3600.0f);
  EXPECT_TRUE(g_run.waveon);
  EXPECT_EQ(g_run.couplingmode, 3);
  prescan({"TQR-STEERING_INTERVAL 30 sec"});
  EXPECT_FLOAT_EQ(g_steer.steerinterval, 30.0f);
}

TEST_F(Steering, ExtrapolationDistancesAndTimeInterpolation) {
  // The sign picks the option: a negative distance gives 2, zero gives 0, and a positive one gives
  // 1 and is stored as the distance in metres.
  prescan({"FLOW_EXTRAPOLATION_DISTANCE -1", "WAVE_TO_FLOW_EXTRAPOLATION_DISTANCE 0"});
  EXPECT_EQ(g_steer.iextrapflwav, 2);
  EXPECT_EQ(g_steer.iextrapwavfl, 0);
  prescan({"FLOW-TO-WAVE_EXTRAPOLATION_DISTANCE 50 m", "WAVE_EXTRAPOLATION_DISTANCE 25"});
  EXPECT_EQ(g_steer.iextrapflwav, 1);
  EXPECT_FLOAT_EQ(g_steer.flwavextrapdist, 50.0f);
  EXPECT_EQ(g_steer.iextrapwavfl, 1);
  EXPECT_FLOAT_EQ(g_steer.wavflextrapdist, 25.0f);
  prescan({"TEMPORAL_WAVE_INTERPOLATION OFF"});
  EXPECT_FALSE(g_steer.wavetimeinterp);
}

TEST_F(Steering, DatasetCardsShareOneFileAndTheLastCardDecidesTheMode) {
  tqrtest::TempDir dir;
  // Empty files are enough, since these cards need the file to exist but do not read its datasets.
  const std::string a = dir.write("a_waves.h5", "");
  const std::string b = dir.write("b_waves.h5", "");
  g_run.flowpath = dir.str() + "/";
  // Both cards write the same wavedatafile, so the second file name replaces the first, while each
  // dataset path keeps its own field.
  prescan({"WAVE_HEIGHT_DATASET \"a_waves.h5\" \"Datasets/Wave Height\"",
           "WAVE_PERIOD_DATASET \"b_waves.h5\" \"Datasets/Wave Period\""});
  EXPECT_EQ(g_run.couplingmode, 4);
  EXPECT_TRUE(g_run.waveon);
  EXPECT_EQ(g_steer.whgtpath, "Datasets/Wave Height");
  EXPECT_EQ(g_steer.wperpath, "Datasets/Wave Period");
  EXPECT_NE(g_steer.wavedatafile.find("b_waves.h5"), std::string::npos) << g_steer.wavedatafile;

  // No defaults are applied between the scans: the mode goes from 4 to 3 and back to 4, following
  // the latest card.
  prescan({"WAVE_SIM_FILE bay.sim"});
  EXPECT_EQ(g_run.couplingmode, 3);
  prescan({"WAVE_DISS_DATASET \"a_waves.h5\" \"Datasets/Diss\"",
           "WAVE_RSTRESS_DATASET \"a_waves.h5\" \"Datasets/Stress\""});
  EXPECT_EQ(g_run.couplingmode, 4);
  EXPECT_EQ(g_steer.wdisspath, "Datasets/Diss");
  EXPECT_EQ(g_steer.wavestrpath, "Datasets/Stress");
  EXPECT_NE(g_steer.wavedatafile.find("a_waves.h5"), std::string::npos);
}

TEST_F(Steering, MissingWaveDatasetFileStopsTheRun) {
  // Removes messages of earlier tests, which could otherwise satisfy the search at the end.
  std::remove(g_diag.dgfile.c_str());
  tqrtest::TempDir dir;
  g_run.flowpath = dir.str() + "/";
  std::string out;
  // The exception leaves before out is assigned, so the message is looked up in the diagnostic
  // file instead.
  EXPECT_THROW(out = tqrtest::capture_stdout(
                   [] { prescan({"WAVE_DIRECTION_DATASET \"missing.h5\" \"Datasets/Dir\""}); }),
               StopRequest);
  EXPECT_NE(tqrtest::read_file(g_diag.dgfile).find("Could not find file:"), std::string::npos);
}
