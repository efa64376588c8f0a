// Sediment cards in real runs: the card pass, the start-up checks, the old ramp table, and the
// morphologic acceleration factor through the start-up and the time loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/flow_step_hook.h"
#include "main/tel_fixture.h"
#include "output/output.h"
#include "sediment/sediment.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using tqrtest::contains_in_order;
using tqrtest::count_of;

namespace {

// Card text shared by the runs that go through the two-argument run_case below. Tests append their
// own lines directly, with no separator, so this text has to end with a line break or the first
// appended card would merge with the last one here.
const std::string kCards = tqrtest::run_cards("1");

// Puts a complete case into dir, the card file plus a 3x3 grid, and runs the program on it without
// prompts. The caller owns dir, so it can place dataset files there beforehand and look at what
// the run left behind.
tqrtest::RunResult run_case(const tqrtest::TempDir& dir, const std::string& cards) {
  dir.write("case.tqcards", cards);
  dir.write("case.tel", tqrtest::tel_grid_3x3());
  return tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
}

// The names listed under "Unknown cards found:" (empty when there is no such warning).
std::vector<std::string> unknown_cards(const std::string& out) {
  std::vector<std::string> names;
  size_t p = out.find("WARNING: Unknown cards found:\n");
  if (p == std::string::npos) return names;
  // The heading's own line break was part of the text searched for, so this find cannot miss, and
  // p lands on the first character of the list.
  p = out.find('\n', p) + 1;
  // A name stands on its own line after three blanks, and the first line without them ends the
  // list. For "   ABC" at p = 100 the line break is at e = 106, so the name starts at 103 and has
  // 106 - 100 - 3 = 3 characters.
  while (out.compare(p, 3, "   ") == 0) {
    const size_t e = out.find('\n', p);
    names.push_back(out.substr(p + 3, e - p - 3));
    p = e + 1;
  }
  return names;
}

TEST(SedProgram, BasicExampleWithSedimentCardsKnowsThem) {
  tqrtest::TempDir dir;
  // Work on a copy, because the card file is rewritten below and the example in the source tree
  // must stay as it is.
  for (const auto& e : fs::directory_iterator(TQR_SOURCE_DIR "/examples/basic"))
    fs::copy_file(e.path(), dir.path() / e.path().filename());
  std::string cards = tqrtest::read_file(dir.path() / "basic.tqcards");
  const size_t end = cards.find("END_PARAMETERS");
  // insert throws when its position is npos, so a card file without END_PARAMETERS has to end the
  // test here.
  ASSERT_NE(end, std::string::npos);
  // The made-up third card proves that the warning itself works. With the two sediment cards
  // alone, an empty list could also mean that unknown cards are no longer reported.
  cards.insert(end, "CALC_SEDIMENT_TRANSPORT      ON\nCONSTANT_GRAIN_SIZE          0.2 mm\n"
                    "NOT_A_SEDIMENT_CARD          1\n");
  dir.write("basic.tqcards", cards);
  const auto r = tqrtest::run_tqr2d(dir.str(), {"basic.tqcards", "--non-interactive"});
  EXPECT_EQ(unknown_cards(r.out), std::vector<std::string>{"NOT_A_SEDIMENT_CARD"}) << r.out;
}

// Every sediment card and both blocks, with sediment transport off: all are read and checked,
// none is unknown, and the flow run completes.
TEST(SedProgram, CardFileWithEverySedimentCardRuns) {
  tqrtest::TempDir dir;
  // Only three of the files named by the cards are created. Others, such as frac.h5, thick.h5 and
  // adapt.h5, do not exist, and the run must still end normally with sediment transport off.
  dir.write("hb.txt", "x\n");
  dir.write("d50.txt", "x\n");
  dir.write("d50.h5", "x\n");
  // Alternative spellings of a card mostly repeat the same value, so their order does not matter.
  // BED_LAYER_THICKNESS_LIST is broken after its first value on purpose: the 0.5 on the next line
  // must be read as the rest of the list and not as an unknown card.
  const std::string sediment = R"(CALC_SEDIMENT_TRANSPORT OFF
SOLUTION_SCHEME IMP
SED_TRANS_FORMULATION NET
SED_TRAN_FORMULATION NET
SED_TRAN_CALC_INTERVAL 60
MORPH_UPDATE_INTERVAL 60
HARDBOTTOM_DATASET hb.txt
BED_LOAD_SCALE_FACTOR 1
SUSP_LOAD_SCALE_FACTOR 1
A_COEFFICIENT_WATANABE 0.5
THETA_CRITICAL 0.05
AVALANCHE_RATE 0.01
DUNMAR_EFFB 0.003
SUSPENSION_EFFICIENCY_WAVE_BREAKING 0.003
DUN2MAR_EFFICIENCY 0.003
DUNMAR_BLP 0.002
BEDLOAD_PARAMETER 0.002
DUN2MAR_BED_LOAD 0.002
DUNMAR_SLP 0.3
SUSPENDED_LOAD_PARAMETER 0.3
DUN2MAR_SUSP_LOAD 0.3
MORPH_ACCEL_FACTOR 1
MORPH_ACCEL_RAMP_DURATION 0
WRITE_ACCEL_RAMP_INFO OFF
NET_TRANSPORT_CAPACITY LUND-VANT
TRANSPORT_FORMULA VAN_RIJN
CONCENTRATION_CAPACITY_MAX 200
CONCENTRATION_CAPACITY_MAX_TOTAL 200
CAPACITY_MAX_TOTAL 200
BED_CHANGE_MAX 0.5
BED_CHANGE_MAXIMUM 0.5
MAXIMUM_BED_CHANGE 0.5
MAX_BED_CHANGE 0.5
SEDIMENT_DENSITY 2650
SEDIMENT_POROSITY 0.4
SEDIMENT_COREY_SHAPE_FACTOR 0.7
TOTAL_LOAD_CORR_FACTOR_CONSTANT 0.3
TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 0.3
CONCENTRATION_PROFILE EXPONENTIAL
USE_AVALANCHING ON
REPOSE_ANGLE 32
AVALANCHE_CRITICAL_BEDSLOPE 32
AVALANCHE_MAXIMUM_ITERATIONS 200
AVALANCHE_MAX_ITERATIONS 200
AVALANCHING_MAX_ITERATIONS 200
AVALANCHE_RELAX 0.1
AVALANCHE_RELAX_COEF 0.1
AVALANCHE_RELAX_COEFFICIENT 0.1
AVALANCHE_RELAXATION_COEFFICIENT 0.1
SLOPE_COEFFICIENT 0.1
BEDSLOPE_COEFFICIENT 0.1
BEDSLOPE_DIFFUSION_COEF 0.1
BEDSLOPE_DIFFUSION_COEFFICIENT 0.1
BEDSLOPE_TRANSPORT_FORMULATION DEY
BEDSLOPE_CAPACITY_FORMULATION DEY
BEDSLOPE_BEDLOAD_COEFFICIENT 1.6
BEDSLOPE_SUSPENDED_COEFFICIENT 0.02
SCHMIDT_NUMBER 1
SEDIMENT_CONSTANT_MIX_COEFF 0
SEDIMENT_CONSTANT_MIX_COEFFICIENT 0
BEDLOAD_DISPERSION_PARAMETER 0
SEDIMENT_INFLOW_BC CAPACITY
SEDIMENT_INFLOW_TRANSPORT_RATE 0
SEDIMENT_INFLOW_LOADING_FACTOR 1
WAVE_INDUCED_SED_TRANS OFF
WAVE-INDUCED_SED_TRANS OFF
WAVESEDTRANS OFF
ONSHORE_SED_TRANS_SCALE_FACTOR 1
OFFSHORE_SED_TRANS_SCALE_FACTOR 1
ROLLER_SED_TRANS_SCALE_FACTOR 1
UNDERTOW_SED_TRANS_SCALE_FACTOR 1
WAVE_ASYM_SED_TRANS_SCALE_FACTOR 1
CALC_MORPH_DURING_RAMP ON
MORPH_DURING_RAMP_CALC ON
MORPH_START_TIME 0
BED_CHANGE_START_TIME 0
CALC_BED_COMPOSITION ON
BED_COMPOSITION_CALC ON
BED_COMPOSITION_START_TIME 0
BED_COMP_START_TIME 0
GLOBAL_SEDIMENT_BUDGET OFF
GLOBAL_SEDIMENT_BALANCE OFF
HIDING_EXPOSURE_FORMULA WU
HIDING_EXPOSURE_FORMULATION WU
HIDING_EXPOSURE_COEFFICIENT 1
HIDING_EXPOSURE_COEFF 1
HIDING_EXPOSURE_COEF 1
HIDING_EXPOSURE_MINIMUM 0.01
HIDING_EXPOSURE_CORRECTION_MINIMUM 0.01
HID_EXP_COR_MIN 0.01
HIDING_EXPOSURE_MAXIMUM 100
HIDING_EXPOSURE_CORRECTION_MAXIMUM 100
HID_EXP_COR_MAX 100
CONSTANT_GRAIN_SIZE 0.2 mm
SEDIMENT_GRAIN_SIZE 0.2 mm
TRANSPORT_GRAIN_SIZE 0.2 mm
SEDIMENT_FALL_VELOCITY 0.02
SEDIMENT_SIZE_CLASS_NUMBER 1
SEDIMENT_FALL_VELOCITY_FORMULA SOULSBY
SEDIMENT_FALL_VEL_FORM SOULSBY
FALL_VELOCITY_FORMULA SOULSBY
SEDIMENT_FALL_VELOCITIES 2 0.01 0.02
MULTIPLE_GRAIN_SIZES 2 0.1 0.2
SEDIMENT_SIZE_CLASS_DIAMETERS 2 0.1 0.2
SEDIMENT_SIZE_CLASS_LIMITS 3 0.05 0.15 0.3
SEDIMENT_SIZE_CLASS_FRACTIONS 2 0.5 0.5
BED_COMPOSITION_INPUT SIZE_CLASS_FRACTIONS
BED_FRACTIONAL_COMPOSITION_DATASET frac.h5 "Datasets/Frac"
SEDIMENT_STANDARD_DEVIATION 1.5
BED_LAYER_THICKNESS_INPUT CONSTANT
BED_LAYER_THICKNESS_DATASET thick.h5 "Datasets/Thick"
BED_LAYERS_MAX_NUMBER 5
BED_LAYER_MAX_NUMBER 5
BED_LAYERS_NUMBER 0
NUMBER_BED_LAYERS 0
BED_LAYERS_CONSTANT_THICKNESS 0.5
BED_LAYER_CONSTANT_THICKNESS 0.5
BED_LAYERS_THICKNESS_CONSTANT 0.5
BED_LAYER_THICKNESS_CONSTANT 0.5
BED_LAYERS_THICKNESS 2 0.5 0.5
BED_LAYER_THICKNESSES 2 0.5 0.5
BED_LAYER_THICKNESS 2 0.5 0.5
BED_LAYER_THICKNESS_LIST 2 0.5
0.5
BED_LAYERS_NUMBER 0
MIXING_LAYER_FORMULATION CONSTANT
ACTIVE_LAYER_FORMULATION CONSTANT
MIXING_LAYER_CONSTANT_THICKNESS 0.1
MIXING_LAYER_THICKNESS 0.1
MIXING_LAYER_THICKNESS_CONSTANT 0.1
ACTIVE_LAYER_CONSTANT_THICKNESS 0.1
ACTIVE_LAYER_THICKNESS_CONSTANT 0.1
BED_LAYERS_MIN_THICKNESS 0.05
BED_LAYER_MIN_THICKNESS 0.05
INACTIVE_LAYER_MIN_THICKNESS 0.05
ACTIVE_LAYER_MIN_THICKNESS 0.0001
BED_LAYERS_MAX_THICKNESS 0.5
BED_LAYER_MAX_THICKNESS 0.5
ADAPTATION_METHOD_TOTAL CONSTANT_LENGTH
ADAPTATION_LENGTH_TOTAL 10
ADAPTATION_TIME_TOTAL 2
ADAPTATION_EROS_LENGTH_TOTAL 10
ADAPTATION_LENGTH_TOTAL_EROSION 10
ADAPTATION_DEPO_LENGTH_TOTAL 5
ADAPTATION_DEPOS_LENGTH_TOTAL 5
ADAPTATION_DEPOSITION_LENGTH_TOTAL 5
ADAPTATION_LENGTH_TOTAL_DEPOSITION 5
ADAPTATION_LENGTH_DATASET adapt.h5 "Datasets/Length"
ADAPTATION_METHOD_SUSPENDED CONSTANT_ALPHA
ADAPTATION_COEFF_SUSPENDED 1
ADAPTATION_COEFF_METHOD_SUSP 2
ADAPTATION_LENGTH_SUSPENDED 10
ADAPTATION_TIME_SUSPENDED 2
ADAPTATION_COEFFICIENT_SUSPENDED 2
ADAPTATION_EROS_LENGTH_SUSPENDED 10
ADAPTATION_DEPO_LENGTH_SUSPENDED 5
ADAPTATION_DEPOS_LENGTH_SUSPENDED 5
ADAPTATION_METHOD_BED CONSTANT_LENGTH
ADAPTATION_LENGTH_BED 10
ADAPTATION_TIME_BED 2
ADAPTATION_DEPTH_FACTOR_BED 10
ADAPTATION_EROS_LENGTH_BED 10
ADAPTATION_DEPO_LENGTH_BED 5
SEDIMENT_MAX_ITERATIONS 20
SEDIMENT_MAX_ITER 20
SEDIMENT_CONCENTRATION_ITERATIONS 20
SEDIMENT_TRANSPORT_ITERATIONS 20
SEDIMENT_COUPLING ON
COMP_TOLERANCE 1e-8
CONC_TOLERANCE 1e-8
COHESIVE_SEDIMENT 0
COHESIVE_SEDIMENT_SIMPLE 1 1 2 3 4 5 6 7 8
BED_CONSOLIDATION 0
SEDIMENT_SOURCE_CELLSTRING src.h5 "Strings/Source"
SEDIMENT_FLUX_CELLSTRING flux.h5 "Strings/Flux"
CUSTOM_DATASET d50.h5 "Datasets/Custom16"
D50_DATASET d50.txt
SEDIMENT_SIZE_CLASS_BEGIN
  NAME Fine
  DIAMETER 0.1 mm
  DIAMETER_LIMITS 0.05 0.15
  COREY_SHAPE_FACTOR 0.7
  FALL_VELOCITY SOULSBY
  CRITICAL_SHEAR_FORMULA SOULSBY
SEDIMENT_SIZE_CLASS_END
SEDIMENT_SIZE_CLASS_BEGIN
  NAME Medium
  DIAMETER 0.2 mm
  FALL_VELOCITY_FORMULA WU
  SHIELDS_PARAMETER 0.05
SEDIMENT_SIZE_CLASS_END
BED_LAYER_BEGIN
  LAYER 1
  THICKNESS 0.2
  COMPOSITION SIZE_CLASS_FRACTIONS
  FRACTIONS 4 0.25 0.25 0.25 0.25
BED_LAYER_END
BED_LAYER_BEGIN
  LAYER 2
  THICKNESS 0.5
  COMPOSITION D50_SIGMA
  SIGMA 1.5
  D50_DATASET d50.txt
BED_LAYER_END
)";
  const auto r = run_case(dir, kCards + sediment);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("Unknown cards found"), std::string::npos) << r.out;
  // Status 0 and a clean card list are not enough; this text shows that the time loop was carried
  // through to its end.
  EXPECT_NE(r.out.find("END OF SIMULATION"), std::string::npos) << r.out;
}

// A card error stops a run without sediment transport too.
TEST(SedProgram, CardErrorsStopARunWithoutSediment) {
  tqrtest::TempDir dir;
  // 0.5 lies in the gap between 0, which switches the acceleration to nothing, and 1, which the
  // card run above accepts.
  const auto r = run_case(dir, kCards + "MORPH_ACCEL_FACTOR 0.5\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains_in_order(r.out, {"\n ERROR: Invalid value for morphologic acceleration factor\n",
                                        "   Must be larger than 1.0 or equal to 0.0\n"}))
      << r.out;
  // The run must stop while the cards are handled, before any time step is taken.
  EXPECT_EQ(r.out.find("START OF SIMULATION"), std::string::npos);
}

// Each case is a separate program run with a few cards added to kCards. A failing check has to
// stop the run before the modules are initialized, and a passing one has to let it get that far.
TEST(SedProgram, StartupChecks) {
  struct Case {
    std::string name, cards, error;  // error empty: the check passes
  };
  const std::string mixing = "Beginning mixing layer thickness must be smaller than other bed layers";
  const std::string dun2mar = "The DUN2MAR Transport option requires both Waves and Flow to be active";
  // The limits are tested from both sides: 0.1 against layers of 0.1 is an error, since equal is
  // not smaller, while 0.05 against 0.1 passes. With layers of 0.5 and 0.05, the one thin layer is
  // enough to fail. The thickness check needs sediment transport to be on, but the DUN2MAR check
  // does not, and a later TRANSPORT_FORMULA does not take the DUN2MAR request back.
  const std::vector<Case> cases = {
      {"DUN2MAR without waves", "TRANSPORT_FORMULA DUN2MAR\n", dun2mar},
      {"DUN2MAR given up for another formula", "TRANSPORT_FORMULA DUN2MAR\nTRANSPORT_FORMULA WU\n",
       dun2mar},
      {"mixing layer as thick as the layers",
       "CALC_SEDIMENT_TRANSPORT ON\nMIXING_LAYER_THICKNESS 0.1\nBED_LAYERS_CONSTANT_THICKNESS 0.1\n",
       mixing},
      {"mixing layer thicker than one layer",
       "CALC_SEDIMENT_TRANSPORT ON\nMIXING_LAYER_THICKNESS 0.1\n"
       "BED_LAYER_BEGIN\nTHICKNESS 0.5\nEND\nBED_LAYER_BEGIN\nTHICKNESS 0.05\nEND\n",
       mixing},
      {"mixing layer thinner than the layers",
       "CALC_SEDIMENT_TRANSPORT ON\nMIXING_LAYER_THICKNESS 0.05\nBED_LAYERS_CONSTANT_THICKNESS 0.1\n",
       ""},
      // A layer without a thickness: no check.
      {"a layer without thickness",
       "CALC_SEDIMENT_TRANSPORT ON\nMIXING_LAYER_THICKNESS 0.1\n"
       "BED_LAYER_BEGIN\nTHICKNESS 0.05\nEND\nBED_LAYER_BEGIN\nSIGMA 2\nEND\n",
       ""},
      {"sediment off",
       "MIXING_LAYER_THICKNESS 0.1\nBED_LAYERS_CONSTANT_THICKNESS 0.1\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tqrtest::TempDir dir;
    const auto r = run_case(dir, kCards + c.cards);
    if (!c.error.empty()) {
      EXPECT_EQ(r.status, 1);
      // The surrounding line breaks make this match the whole message line, not a part of a longer
      // one.
      EXPECT_NE(r.out.find("\n ERROR: " + c.error + "\n"), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("Initializing Modules"), std::string::npos) << r.out;
    } else {
      // Only the thickness message is ruled out here, because the cases expected to pass all deal
      // with that check.
      EXPECT_EQ(r.out.find(mixing), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("Initializing Modules"), std::string::npos) << r.out;
    }
  }
}

// The defaults remove a ramp table of an earlier run, also when no sediment card is given.
TEST(SedProgram, OldRampTableIsDeleted) {
  tqrtest::TempDir dir;
  dir.write("morfac_ramp.txt", "old\n");
  const auto r = run_case(dir, kCards);
  // Checked first, since a run that failed early would say nothing useful about the table.
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(fs::exists(dir.path() / "morfac_ramp.txt"));
}

// ---------------------------------------------------------------- in-process time loop

std::vector<float> g_step_morfac;

// The hook is a plain function that carries no data of its own, so the values are collected in the
// global g_step_morfac.
void record_morfac() { g_step_morfac.push_back(tqr::g_sed.morfac); }

// These runs happen inside the test process and change the program's global settings. The member
// initializer copies g_sed when the fixture object is built, before the test body can touch it,
// and TearDown puts that copy back.
struct Morfac : tqrtest::FlowRunTest {
  tqr::SED_DEF saved_sed = tqr::g_sed;
  void TearDown() override {
    tqr::g_out.outlist = tqr::OUT_DEF{}.outlist;
    tqr::g_out.timelist = tqr::OUT_DEF{}.timelist;
    tqr::g_sed = saved_sed;
    // This override replaces the one of the base class, so the base cleanup happens only through
    // this explicit call.
    FlowRunTest::TearDown();
  }
  std::vector<float> run(const std::string& cards) {
    // Values from an earlier run would otherwise add to the step count that the tests compare with
    // 30.
    g_step_morfac.clear();
    tqr::g_flow_imp_test_hook = record_morfac;
    // This is the one-argument run_case inherited from the fixture base, which hides the function
    // of the same name above. Steps of 60 s over 0.5 hrs give 1800 / 60 = 30 recorded values.
    run_case("GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 0.5 hrs\n" +
             cards);
    return g_step_morfac;
  }
};

// Zero is a valid factor and must not be mistaken for "not given", which would bring back the
// default of 1.
TEST_F(Morfac, FactorZeroStaysZero) {
  const auto f = run("MORPH_ACCEL_FACTOR 0\n");
  ASSERT_EQ(f.size(), 30u);
  for (float v : f) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(tqr::g_sed.morfac, 0.0f);
}

TEST_F(Morfac, FactorTenHoldsFromTheFirstStep) {
  // No ramp duration is given, so its default of 0 applies and the first recorded step must
  // already have the full factor.
  const auto f = run("MORPH_ACCEL_FACTOR 10\n");
  ASSERT_EQ(f.size(), 30u);
  for (float v : f) EXPECT_EQ(v, 10.0f);
}

TEST_F(Morfac, WithoutTheCardTheFactorIsOne) {
  const auto f = run("");
  ASSERT_EQ(f.size(), 30u);
  for (float v : f) EXPECT_EQ(v, 1.0f);
}

TEST_F(Morfac, RampRaisesTheFactorToItsTarget) {
  // 0.25 hrs is 900 s, so the ramp covers 15 of the 30 steps.
  const auto f = run("MORPH_ACCEL_FACTOR 10\nMORPH_ACCEL_RAMP_DURATION 0.25 hrs\n");
  ASSERT_EQ(f.size(), 30u);
  EXPECT_GE(f.front(), 1.0f);
  // A straight line from 1 to 10 would already be at 1 + 9 / 15 = 1.6 after one minute, so this
  // bound asks for a gentler start.
  EXPECT_LT(f.front(), 1.5f);
  for (size_t k = 1; k < f.size(); ++k) EXPECT_GE(f[k], f[k - 1]);
  // Index 10 is the eleventh step, at 11 min, still inside the ramp.
  EXPECT_LT(f[10], 10.0f);
  EXPECT_FLOAT_EQ(f[14], 10.0f);  // 15 min
  EXPECT_FLOAT_EQ(f.back(), 10.0f);
}

}  // namespace
