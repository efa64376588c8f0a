// Sediment settings: the defaults, and what each sediment card sets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sed_test_util.h"

using namespace tqr;
using sedtest::Dump;
using sedtest::SedCards;

namespace {

// The defaults stage leaves every setting at the value of the settings tables.
TEST_F(SedCards, DefaultsAreTheTableValues) {
  // The comparison is with the complete dump, so a setting that the dump gains or loses has to be
  // added or removed here too. Values are compared as text in the form the dump gives them:
  // switches as on or off, and 1e-8 as 1e-08. Elements of lists and arrays carry their index in
  // parentheses, counted from 1.
  const Dump expected = {
      {"sedtrans", "off"},       {"sedmodel", "1"},         {"icapac", "1"},
      {"scalebed", "1"},         {"scalesus", "1"},         {"cmax", "200"},
      {"awatanabe", "0.5"},      {"effb", "0.003"},         {"blp", "0.002"},
      {"slp", "0.3"},            {"nsed", "0"},             {"singlesize", "on"},
      {"diamconst", "0"},        {"constgrain", "off"},     {"transgrain", "off"},
      {"d50grain", "off"},       {"vard50", "off"},         {"rhosed", "2650"},
      {"poros", "0.4"},          {"sedcorey", "0.7"},       {"concprofile", "1"},
      {"btkprofile", "1"},       {"btkconst", "0.3"},       {"schmidt", "1"},
      {"constmix", "off"},       {"sedmixconst", "0"},      {"bldisp", "0"},
      {"morfac", "1"},           {"morfac0", "1"},          {"morfacramp", "1"},
      {"tmorfacramp", "0"},      {"morfacrampinfo", "off"}, {"morfacfile", "morfac_ramp.txt"},
      {"calcmorph", "off"},      {"tmorphstart", "0"},      {"dzbmax", "0.5"},
      {"calcbedcomp", "on"},     {"tbedcompstart", "0"},    {"ihidexp", "-1"},
      {"hidexpcoef", "-1"},      {"hidexpmin", "0.01"},     {"hidexpmax", "100"},
      {"bedslope", "on"},        {"slopecoef", "0.1"},      {"ibedslope", "-1"},
      {"slopecoefbed", "1.6"},   {"slopecoefsus", "0.02"},  {"avalanche", "off"},
      {"reposeangle", "32"},     {"avalmaxiter", "200"},    {"avalrelax", "0.1"},
      {"iadapttot", "1"},        {"lentot", "10"},          {"lenerostot", "10"},
      {"lendepotot", "5"},       {"ttot", "2"},             {"adaptlenfile", ""},
      {"adaptlenpath", ""},      {"iadaptsus", "1"},        {"lensus", "10"},
      {"lenerossus", "10"},      {"lendeposus", "5"},       {"tsus", "2"},
      {"alphasus", "2"},         {"iadaptbed", "1"},        {"lenbed", "10"},
      {"lenerosbed", "10"},      {"lendepobed", "5"},       {"tbed", "2"},
      {"depthfacbed", "10"},     {"iadaptdiam", "1"},       {"nlay", "0"},
      {"nlayspec", "0"},         {"dmconston", "off"},      {"dmconst", "0.01"},
      {"dmmin", "0.0001"},       {"dbmin", "0.05"},         {"dbmax", "0.5"},
      {"hardbottom", "off"},     {"hbfile", ""},            {"hbpath", ""},
      {"nhardbottom", "0"},      {"iinflowbc", "1"},        {"qtinflow", "0"},
      {"inflowfac", "1"},        {"nsedflux", "0"},         {"sedfluxname", ""},
      {"nsedsrc", "0"},          {"sedsrcname", ""},        {"nsedbnd", "0"},
      {"wavesedtrans", "off"},   {"scaleonshore", "1"},     {"scaleoffshore", "1"},
      {"scaleasym", "1"},        {"scaleroller", "1"},      {"scaleundertow", "1"},
      {"maxitersed", "-1"},      {"maxiterbed", "10"},      {"sedcoupling", "on"},
      {"tolconc", "1e-08"},      {"tolcomp", "1e-08"},      {"sedbalance", "off"},
      {"nperdset", "0"},         {"dryerosfrac", "0.5"},    {"dryslopemin", "0.2"},
      {"dryslopemax", "0.5"},    {"seddryon", "off"},       {"cohesive", "off"},
      {"consolidation", "off"},  {"sedclass.size", "0"},    {"bedlay.size", "0"},
      {"dun2martrans", "off"},   {"maxitsolv(4)", "0"},     {"maxitsolv0(4)", "0"},
      {"isedform", "0"},         {"dtsed", "0"},            {"dtmorph", "0"},
      {"awatanabeexp", "-1"},    {"thetacritexp", "0"},     {"avalrateexp", "0.01"},
      {"perflag(1)", "off"},     {"perflag(2)", "off"},     {"perflag(3)", "off"},
      {"perflag(4)", "off"},     {"perflag(5)", "off"},     {"perflag(6)", "off"},
      {"perflag(7)", "off"},     {"perflag(8)", "off"},     {"perflag(9)", "off"},
      {"perflag(10)", "off"},    {"perflag(11)", "off"},    {"perflag(12)", "off"},
      {"perflag(13)", "off"},
  };
  // Settings left by an earlier run do not survive the defaults.
  g_sed.nsed = 4;
  // Differs from the table value of 0.4, so the comparison fails if the defaults stage skips this
  // setting.
  g_sed.poros = 0.3f;
  // The expected table has no sedfluxpath entry, while a filled list appears in the dump as
  // sedfluxpath(1) and so on, as the flux cases below show. A path left over here would therefore
  // turn up as an extra entry and break the equality.
  g_sed.sedfluxpath = {"a"};
  SED_DEFAULT();
  EXPECT_EQ(sedtest::dump(), expected);
}

// Checks that iper is the reverse of percentiles: for a percentile p it gives the position of p in
// that table, or 0 when p is not in it. Code that uses iper as an index must therefore treat 0 as
// "no entry", since the positions run from 1 to 13.
TEST_F(SedCards, PercentileEntryOfEachPercentile) {
  const SED_DEF& s = g_sed;
  for (int p = 1; p <= 99; ++p) {
    // Stays 0 when the search below finds nothing, which is the value iper must hold for a
    // percentile outside the table.
    int k = 0;
    for (int j = 1; j <= 13; ++j)
      if (s.percentiles[size_t(j)] == p) k = j;
    // The expected position comes from the percentiles table itself, so this loop alone would
    // still pass if both tables were changed together. The fixed values after it tie down the
    // contents.
    EXPECT_EQ(s.iper[size_t(p)], k) << p;
  }
  // Read the other way round, percentiles[8] is 50.
  EXPECT_EQ(s.iper[50], 8);
  EXPECT_EQ(s.iper[90], 12);
  EXPECT_EQ(s.iper[95], 13);
  // 5 and 95 take the first and the last of the 13 positions.
  EXPECT_EQ(s.iper[5], 1);
  // 25 is not one of the 13 percentiles, so it must give 0 and not the position of a neighbour.
  EXPECT_EQ(s.iper[25], 0);
}

TEST_F(SedCards, DefaultsDeleteAnOldRampTable) {
  dir.write("morfac_ramp.txt", "  10.0000   2.00000\n");
  // A second file guards against a deletion that clears more than the ramp table.
  dir.write("other.txt", "kept\n");
  SED_DEFAULT();
  // The path is built from dir, whereas the default morfacfile is a bare file name. The two meet
  // only while the program resolves such names against dir.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "morfac_ramp.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "other.txt"));
  SED_DEFAULT();  // nothing to delete: no message, no failure
}

// A ramp table that cannot be deleted (a folder of that name here) gives a warning naming it,
// and the run goes on.
TEST_F(SedCards, RampTableThatCannotBeDeletedWarns) {
  std::filesystem::create_directory(dir.path() / "morfac_ramp.txt");
  // The file inside is what makes the deletion fail: an empty folder could be removed just like a
  // file, and then there would be no warning to test.
  dir.write("morfac_ramp.txt/inside", "x\n");
  // The defaults stage must return normally here. An exception leaving SED_DEFAULT would fail the
  // test before the output is looked at.
  const std::string out = tqrtest::capture_stdout([] { SED_DEFAULT(); });
  EXPECT_NE(out.find("WARNING: "), std::string::npos) << out;
  // The name has to appear as well, so that the user knows which file to remove by hand.
  EXPECT_NE(out.find("morfac_ramp.txt"), std::string::npos) << out;
}

// Card lines (a flow card first where the sediment card depends on it) and every setting they
// change; all other settings keep their defaults.
struct EffectCase {
  // One element is one line of the card file. A card whose values continue on the next line takes
  // two elements, as in the long COHESIVE_SEDIMENT case.
  std::vector<std::string> lines;
  // Holds the net difference from the defaults after all lines are read. An empty set says that
  // nothing differs at the end: the card was ignored, or its value was set and then returned to
  // the default, as with CONCENTRATION_PROFILE ROUSE followed by OTHER.
  Dump changed;
};

// Each case reads its lines on top of fresh defaults and compares the dumps taken before and
// after. Because the whole difference is compared, a case fails both when an expected setting does
// not change and when a card touches a setting it should leave alone. A new side effect of a card
// therefore has to be added to its case.
TEST_F(SedCards, EachCardChangesItsSettingsOnly) {
  // The only dataset file that is created. With the path "Datasets/Hard" the card switches
  // hardbottom on, while with "NONE" it stores the two names and leaves the switch off. Cards
  // naming other files, such as adapt.h5 or src.h5, must be read without those files being there.
  dir.write("hb.h5", "x\n");
  // Times without a unit are in days and some are kept in hours: a ramp duration of 0.5 gives 12,
  // but "3 hrs" gives 3. Out-of-range values move to the nearest limit, so a shape factor of 1.5
  // becomes 1 and 0.05 becomes 0.1. Some cards also pick a method: ADAPTATION_LENGTH_BED -3 stores
  // 3 as both length and depth factor and sets iadaptbed to 5. In the COHESIVE_SEDIMENT_SIMPLE
  // case each value after the switch is 10 more than the number of the parameter it must reach: 11
  // goes to cohespar(1), 26 to cohespar(16).
  const std::vector<EffectCase> cases = {
      {{"CALC_SEDIMENT_TRANSPORT ON"}, {{"sedtrans", "on"}}},
      {{"HARDBOTTOM_DATASET hb.h5 \"Datasets/Hard\""},
       {{"hardbottom", "on"}, {"hbfile", "hb.h5"}, {"hbpath", "Datasets/Hard"}}},
      {{"HARDBOTTOM_DATASET hb.h5 \"NONE\""}, {{"hbfile", "hb.h5"}, {"hbpath", "NONE"}}},
      {{"SOLUTION_SCHEME IMP", "SED_TRAN_FORMULATION EXNER"}, {{"sedmodel", "3"}}},
      {{"SOLUTION_SCHEME IMP", "TRANSPORT_FORMULA WU", "SED_TRANS_FORMULATION LUND_VANT"},
       {{"sedmodel", "3"}}},
      {{"SOLUTION_SCHEME IMP", "SED_TRANS_FORMULATION WATANABE"},
       {{"sedmodel", "3"}, {"icapac", "3"}}},
      {{"SOLUTION_SCHEME IMP", "TRANSPORT_FORMULA WU", "SED_TRAN_FORMULATION NETWORK"},
       {{"icapac", "5"}}},
      {{"SED_TRANS_FORMULATION EXNER"}, {}},
      {{"SOLUTION_SCHEME EXP", "SED_TRAN_FORMULATION EXNER"}, {{"isedform", "2"}}},
      {{"SOLUTION_SCHEME EXP", "SED_TRAN_FORMULATION COHES"}, {{"isedform", "5"}}},
      {{"SOLUTION_SCHEME EXP", "SED_TRAN_FORMULATION EXNERX"}, {}},
      {{"SOLUTION_SCHEME EXP", "SED_TRAN_CALC_INTERVAL 7", "MORPH_UPDATE_INTERVAL 30",
        "THETA_CRITICAL 0.05", "AVALANCHE_RATE 0.2", "A_COEFFICIENT_WATANABE 0.3"},
       {{"dtsed", "7"}, {"dtmorph", "30"}, {"thetacritexp", "0.05"}, {"avalrateexp", "0.2"},
        {"awatanabeexp", "0.3"}, {"awatanabe", "0.3"}}},
      // Without the explicit scheme the explicit-only cards are taken and not even read.
      {{"SED_TRAN_CALC_INTERVAL x", "MORPH_UPDATE_INTERVAL", "THETA_CRITICAL 0.05",
        "AVALANCHE_RATE 0.2", "A_COEFFICIENT_WATANABE 0.3"},
       {{"awatanabe", "0.3"}}},
      {{"BED_LOAD_SCALE_FACTOR 0.8", "SUSP_LOAD_SCALE_FACTOR 1.2"},
       {{"scalebed", "0.8"}, {"scalesus", "1.2"}}},
      {{"DUNMAR_EFFB 0.004", "BEDLOAD_PARAMETER 0.003", "DUN2MAR_SUSP_LOAD 0.2"},
       {{"effb", "0.004"}, {"blp", "0.003"}, {"slp", "0.2"}}},
      {{"MORPH_ACCEL_FACTOR 10"}, {{"morfac", "10"}, {"morfac0", "10"}}},
      {{"MORPH_ACCEL_FACTOR 0"}, {{"morfac", "0"}, {"morfac0", "0"}}},
      {{"MORPH_ACCEL_RAMP_DURATION 0.5", "WRITE_ACCEL_RAMP_INFO ON"},
       {{"tmorfacramp", "12"}, {"morfacrampinfo", "on"}}},
      {{"MORPH_ACCEL_RAMP_DURATION 3 hrs"}, {{"tmorfacramp", "3"}}},
      {{"TRANSPORT_FORMULA VA"}, {{"icapac", "2"}}},
      {{"NET_TRANSPORT_CAPACITY WATANABE"}, {{"icapac", "3"}}},
      {{"TRANSPORT_FORMULA SOULSBY-VAN_RIJN"}, {{"icapac", "4"}}},
      {{"TRANSPORT_FORMULA DUN2MAR"}, {{"icapac", "6"}, {"dun2martrans", "on"}}},
      {{"TRANSPORT_FORMULA DUN2MAR", "TRANSPORT_FORMULA LUND-VANT"}, {{"dun2martrans", "on"}}},
      {{"CAPACITY_MAX_TOTAL 150"}, {{"cmax", "150"}}},
      {{"MAX_BED_CHANGE -0.2"}, {{"dzbmax", "0"}}},
      {{"BED_CHANGE_MAXIMUM 0.3"}, {{"dzbmax", "0.3"}}},
      {{"SEDIMENT_DENSITY 2600"}, {{"rhosed", "2600"}}},
      {{"SEDIMENT_POROSITY 0.35"}, {{"poros", "0.35"}}},
      {{"SEDIMENT_POROSITY 0.5"}, {{"poros", "0.5"}}},
      {{"SEDIMENT_POROSITY 0.2"}, {{"poros", "0.2"}}},
      {{"SEDIMENT_COREY_SHAPE_FACTOR 0.05"}, {{"sedcorey", "0.1"}}},
      {{"SEDIMENT_COREY_SHAPE_FACTOR 0.2"}, {{"sedcorey", "0.2"}}},
      {{"SEDIMENT_COREY_SHAPE_FACTOR 1.5"}, {{"sedcorey", "1"}}},
      {{"TOTAL_LOAD_CORR_FACTOR_CONSTANT 0.5"}, {{"btkconst", "0.5"}, {"btkprofile", "0"}}},
      {{"TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 2"}, {{"btkconst", "1"}, {"btkprofile", "0"}}},
      {{"TOTAL_LOAD_CORR_FACTOR_CONSTANT 0.001"}, {{"btkconst", "0.01"}, {"btkprofile", "0"}}},
      {{"CONCENTRATION_PROFILE ROUSE"}, {{"concprofile", "2"}, {"btkprofile", "2"}}},
      {{"CONCENTRATION_PROFILE VAN_RIJN"}, {{"concprofile", "4"}, {"btkprofile", "2"}}},
      {{"CONCENTRATION_PROFILE LUNDVANT"}, {{"concprofile", "3"}}},
      {{"CONCENTRATION_PROFILE ROUSE", "CONCENTRATION_PROFILE OTHER"}, {}},
      {{"USE_AVALANCHING ON", "REPOSE_ANGLE 30", "AVALANCHE_MAX_ITERATIONS 50",
        "AVALANCHE_RELAX_COEF 0.2"},
       {{"avalanche", "on"}, {"reposeangle", "30"}, {"avalmaxiter", "50"}, {"avalrelax", "0.2"}}},
      {{"USE_AVALANCHING ON", "AVALANCHE_CRITICAL_BEDSLOPE 90"}, {{"reposeangle", "90"}}},
      {{"REPOSE_ANGLE 5"}, {{"reposeangle", "5"}}},
      {{"REPOSE_ANGLE 5.5"}, {{"reposeangle", "5.5"}}},
      {{"SLOPE_COEFFICIENT 0.3"}, {{"slopecoef", "0.3"}}},
      {{"SLOPE_COEFFICIENT 0", "BEDSLOPE_DIFFUSION_COEF 0.2"},
       {{"slopecoef", "0.2"}, {"bedslope", "off"}}},
      {{"BEDSLOPE_TRANSPORT_FORMULATION DEY"}, {{"ibedslope", "1"}}},
      {{"BEDSLOPE_CAPACITY_FORMULATION BAILARD"}, {{"ibedslope", "2"}}},
      {{"BEDSLOPE_TRANSPORT_FORMULATION WU", "BEDSLOPE_TRANSPORT_FORMULATION NONE"},
       {{"ibedslope", "3"}}},
      {{"BEDSLOPE_BEDLOAD_COEFFICIENT 5", "BEDSLOPE_SUSPENDED_COEFFICIENT -1"},
       {{"slopecoefbed", "4"}, {"slopecoefsus", "0"}}},
      {{"BEDSLOPE_BEDLOAD_COEFFICIENT 2", "BEDSLOPE_SUSPENDED_COEFFICIENT 0.1"},
       {{"slopecoefbed", "2"}, {"slopecoefsus", "0.06"}}},
      {{"SCHMIDT_NUMBER 0.7"}, {{"schmidt", "0.7"}}},
      {{"SEDIMENT_CONSTANT_MIX_COEFF 0.02"}, {{"sedmixconst", "0.02"}, {"constmix", "on"}}},
      {{"SEDIMENT_CONSTANT_MIX_COEFFICIENT 0.02", "SCHMIDT_NUMBER 0.7"},
       {{"sedmixconst", "0.02"}, {"schmidt", "0.7"}}},
      {{"BEDLOAD_DISPERSION_PARAMETER 0.1"}, {{"bldisp", "0.1"}}},
      {{"SEDIMENT_INFLOW_BC CLEAR_WATER"}, {{"inflowfac", "0"}}},
      {{"SEDIMENT_INFLOW_BC INFLOW_RATE", "SEDIMENT_INFLOW_TRANSPORT_RATE 2.5"},
       {{"iinflowbc", "2"}, {"qtinflow", "2.5"}}},
      {{"SEDIMENT_INFLOW_BC INFLOW_RATE", "SEDIMENT_INFLOW_BC INFLOW"}, {{"iinflowbc", "2"}}},
      {{"SEDIMENT_INFLOW_LOADING_FACTOR 0.5"}, {{"inflowfac", "0.5"}}},
      {{"WAVE-INDUCED_SED_TRANS ON", "ONSHORE_SED_TRANS_SCALE_FACTOR 0.1",
        "OFFSHORE_SED_TRANS_SCALE_FACTOR 0.2", "ROLLER_SED_TRANS_SCALE_FACTOR 0.3",
        "UNDERTOW_SED_TRANS_SCALE_FACTOR 0.4", "WAVE_ASYM_SED_TRANS_SCALE_FACTOR 0.5"},
       {{"wavesedtrans", "on"}, {"scaleonshore", "0.1"}, {"scaleoffshore", "0.2"},
        {"scaleroller", "0.3"}, {"scaleundertow", "0.4"}, {"scaleasym", "0.5"}}},
      // The flow ramp duration that holds when the card is read; a later one does not count.
      {{"RAMP_DURATION 0.25", "CALC_MORPH_DURING_RAMP OFF", "RAMP_DURATION 1"},
       {{"tmorphstart", "6"}}},
      {{"MORPH_DURING_RAMP_CALC ON"}, {{"calcmorph", "on"}}},
      {{"MORPH_START_TIME 2 hrs"}, {{"tmorphstart", "2"}}},
      {{"BED_CHANGE_START_TIME -1"}, {}},
      {{"CALC_BED_COMPOSITION OFF", "BED_COMP_START_TIME 0.5"},
       {{"calcbedcomp", "off"}, {"tbedcompstart", "12"}}},
      {{"GLOBAL_SEDIMENT_BALANCE ON"}, {{"sedbalance", "on"}}},
      {{"HIDING_EXPOSURE_FORMULA EGIAZAROFF"}, {{"ihidexp", "1"}}},
      {{"HIDING_EXPOSURE_FORMULATION PARKER"}, {{"ihidexp", "2"}}},
      {{"HIDING_EXPOSURE_FORMULA WU"}, {{"ihidexp", "3"}}},
      {{"HIDING_EXPOSURE_FORMULA ASHIDA"}, {{"ihidexp", "0"}}},
      {{"HIDING_EXPOSURE_COEFFICIENT 12", "HID_EXP_COR_MIN 0.1", "HIDING_EXPOSURE_MAXIMUM 20"},
       {{"hidexpcoef", "10"}, {"hidexpmin", "0.1"}, {"hidexpmax", "20"}}},
      {{"HIDING_EXPOSURE_COEF -2"}, {{"hidexpcoef", "0"}}},
      {{"CONSTANT_GRAIN_SIZE 0.2 mm"},
       {{"diamconst", "0.2"}, {"nsed", "1"}, {"nlay", "1"}, {"constgrain", "on"},
        {"sedclass.size", "1"}, {"sedclass(1).diamchar", "0.2"}, {"bedlay.size", "1"}}},
      {{"MIXING_LAYER_FORMULATION CONSTANT", "MIXING_LAYER_THICKNESS 5 cm",
        "BED_LAYER_MIN_THICKNESS 0.1", "ACTIVE_LAYER_MIN_THICKNESS 0.001",
        "BED_LAYERS_MAX_THICKNESS 1"},
       {{"dmconston", "on"}, {"dmconst", "0.05"}, {"dbmin", "0.1"}, {"dmmin", "0.001"},
        {"dbmax", "1"}}},
      {{"ACTIVE_LAYER_THICKNESS_CONSTANT 0.02", "ACTIVE_LAYER_FORMULATION VARIABLE"},
       {{"dmconst", "0.02"}}},
      {{"SEDIMENT_SIZE_CLASS_NUMBER 0"}, {{"nsed", "1"}}},
      {{"SEDIMENT_SIZE_CLASS_NUMBER 4"}, {{"nsed", "4"}}},
      {{"BED_LAYERS_NUMBER 3"}, {{"nlayspec", "3"}}},
      {{"ADAPTATION_METHOD_TOTAL CONSTANT_TIME"}, {{"iadapttot", "2"}}},
      {{"ADAPTATION_METHOD_TOTAL CONSTANT_TIME", "ADAPTATION_METHOD_TOTAL CONSTANT"},
       {{"iadapttot", "2"}}},
      {{"ADAPTATION_METHOD_TOTAL WGHT_AVG_BED_SUSP_LENGTH"}, {{"iadapttot", "6"}}},
      {{"ADAPTATION_METHOD_TOTAL CONSTANT_TIME", "ADAPTATION_LENGTH_TOTAL 20"},
       {{"lentot", "20"}}},
      {{"ADAPTATION_LENGTH_TOTAL -1"}, {{"lentot", "-1"}, {"iadapttot", "5"}}},
      {{"ADAPTATION_LENGTH_TOTAL -2"}, {{"lentot", "-2"}, {"iadapttot", "6"}}},
      {{"ADAPTATION_LENGTH_TOTAL 0.05"}, {{"lentot", "0.1"}}},
      {{"ADAPTATION_TIME_TOTAL 5"}, {{"ttot", "5"}, {"iadapttot", "2"}}},
      {{"ADAPTATION_LENGTH_TOTAL_EROSION 12", "ADAPTATION_DEPOS_LENGTH_TOTAL 6"},
       {{"lenerostot", "12"}, {"lendepotot", "6"}}},
      {{"ADAPTATION_LENGTH_DATASET adapt.h5 \"Datasets/Length\""},
       {{"adaptlenfile", "adapt.h5"}, {"adaptlenpath", "Datasets/Length"}}},
      {{"ADAPTATION_METHOD_SUSPENDED XBEACH"}, {{"iadaptsus", "8"}}},
      {{"ADAPTATION_COEFF_SUSPENDED 1"}, {{"iadaptsus", "6"}}},
      {{"ADAPTATION_COEFF_METHOD_SUSP 2"}, {{"iadaptsus", "5"}}},
      {{"ADAPTATION_COEFF_SUSPENDED 3"}, {}},
      {{"ADAPTATION_LENGTH_SUSPENDED 8", "ADAPTATION_TIME_SUSPENDED 1 min",
        "ADAPTATION_COEFFICIENT_SUSPENDED -1", "ADAPTATION_EROS_LENGTH_SUSPENDED 9",
        "ADAPTATION_DEPO_LENGTH_SUSPENDED 4"},
       {{"lensus", "8"}, {"tsus", "60"}, {"alphasus", "0"}, {"lenerossus", "9"},
        {"lendeposus", "4"}}},
      {{"ADAPTATION_METHOD_BED SPATIAL_LENGTH"}, {{"iadaptbed", "3"}}},
      {{"ADAPTATION_LENGTH_BED -3"},
       {{"lenbed", "3"}, {"depthfacbed", "3"}, {"iadaptbed", "5"}}},
      {{"ADAPTATION_LENGTH_BED -0.05"},
       {{"lenbed", "0.05"}, {"depthfacbed", "0.1"}, {"iadaptbed", "5"}}},
      {{"ADAPTATION_DEPTH_FACTOR_BED 4", "ADAPTATION_LENGTH_BED 7"},
       {{"lenbed", "7"}, {"depthfacbed", "7"}, {"iadaptbed", "5"}}},
      {{"ADAPTATION_METHOD_BED CONSTANT_TIME", "ADAPTATION_LENGTH_BED 7"}, {{"lenbed", "7"}}},
      {{"ADAPTATION_DEPTH_FACTOR_BED -0.01"}, {{"depthfacbed", "0.1"}, {"iadaptbed", "5"}}},
      {{"ADAPTATION_TIME_BED 3", "ADAPTATION_EROS_LENGTH_BED 11", "ADAPTATION_DEPO_LENGTH_BED 6"},
       {{"tbed", "3"}, {"lenerosbed", "11"}, {"lendepobed", "6"}}},
      {{"SEDIMENT_MAX_ITERATIONS 3"}, {{"maxitersed", "5"}}},
      {{"SEDIMENT_MAX_ITER 20"}, {{"maxitersed", "20"}}},
      {{"SEDIMENT_CONCENTRATION_ITERATIONS 2"}, {{"maxitsolv(4)", "5"}, {"maxitsolv0(4)", "5"}}},
      {{"SEDIMENT_TRANSPORT_ITERATIONS 40"}, {{"maxitsolv(4)", "40"}, {"maxitsolv0(4)", "40"}}},
      {{"SEDIMENT_COUPLING OFF"}, {{"sedcoupling", "off"}}},
      {{"CONC_TOLERANCE 1e-6"}, {{"tolconc", "1e-06"}}},
      {{"COMP_TOLERANCE 1e-5", "CONC_TOLERANCE 1e-6"}, {{"tolconc", "1e-06"}}},
      {{"CONC_TOLERANCE 1e-6", "COMP_TOLERANCE 1e-5"}, {{"tolconc", "1e-06"}, {"tolcomp", "1e-05"}}},
      {{"COHESIVE_SEDIMENT 0 1 2 3"}, {}},
      {{"COHESIVE_SEDIMENT 1 1 2 3 4 5 6 7 8 9 10", "11 12 13 14 15 16 17 18 19"},
       [] {
         // Built in a lambda that is called on the spot, because the 19 expected entries follow a
         // pattern. The first 1 on the card is the switch and gives cohesive = on; the parameters
         // start after it.
         Dump d{{"cohesive", "on"}};
         // Parameter k is given the value k, so a value that is skipped, read twice or shifted at
         // the break between the two lines shows up at once. The tenth value ends the first line,
         // and 11 starts the second.
         for (int k = 1; k <= 19; ++k) d["cohespar(" + std::to_string(k) + ")"] = std::to_string(k);
         return d;
       }()},
      {{"COHESIVE_SEDIMENT_SIMPLE 1 11 13 16 19 22 23 25 26"},
       {{"cohesive", "on"},        {"cohespar(1)", "11"},     {"cohespar(2)", "0.008"},
        {"cohespar(3)", "13"},     {"cohespar(4)", "1.3"},    {"cohespar(5)", "4.65"},
        {"cohespar(6)", "16"},     {"cohespar(7)", "30"},     {"cohespar(8)", "0.5"},
        {"cohespar(9)", "19"},     {"cohespar(10)", "0.165"}, {"cohespar(11)", "0.165"},
        {"cohespar(12)", "22"},    {"cohespar(13)", "23"},    {"cohespar(15)", "25"},
        {"cohespar(16)", "26"},    {"cohespar(17)", "2.5"},   {"cohespar(18)", "0.6"},
        {"cohespar(19)", "0.1"}}},
      // The per-layer list has one value per layer; a second card replaces the whole set.
      {{"BED_LAYERS_MAX_NUMBER 2", "BED_CONSOLIDATION 1 1 2 3 4 5 6 7 8 9 10 11 12 13",
        "BED_CONSOLIDATION 1 6 5 4 3 2 1 0.7 0.8 90 0.1 0.2 0.3 0.4"},
       {{"nlay", "2"}, {"bedlay.size", "2"}, {"consolidation", "on"},
        {"consolpar.head(1)", "6"}, {"consolpar.head(2)", "5"}, {"consolpar.head(3)", "4"},
        {"consolpar.head(4)", "3"}, {"consolpar.head(5)", "2"}, {"consolpar.head(6)", "1"},
        {"consolpar.layer(1)", "0.7"}, {"consolpar.layer(2)", "0.8"}, {"consolpar.ival", "90"},
        {"consolpar.tail(1)", "0.1"}, {"consolpar.tail(2)", "0.2"}, {"consolpar.tail(3)", "0.3"},
        {"consolpar.tail(4)", "0.4"}}},
      {{"SEDIMENT_FLUX_CELLSTRING one.h5 \"Strings/A\"", "SEDIMENT_FLUX_CELLSTRING two.h5 'Strings/B'"},
       {{"nsedflux", "2"}, {"sedfluxname", "two.h5"}, {"sedfluxpath(1)", "Strings/A"},
        {"sedfluxpath(2)", "Strings/B"}}},
      {{"SEDIMENT_SOURCE_CELLSTRING src.h5 \"Strings/S\""},
       {{"nsedsrc", "1"}, {"sedsrcname", "src.h5"}, {"sedsrcpath(1)", "Strings/S"}}},
  };
  for (const EffectCase& c : cases) {
    std::string trace;
    // The cases have no names, so the joined card lines identify the one that failed.
    for (const auto& l : c.lines) trace += l + " | ";
    SCOPED_TRACE(trace);
    // Has to come before the first dump. Without it a case would start from the settings of the
    // previous one, and a card that sets the same value again would seem to change nothing.
    reset();
    const Dump before = sedtest::dump();
    // Declared outside the lambda, which fills it by reference, so that the result is still there
    // once the output capture has ended.
    std::vector<std::string> unknown;
    // The reader's messages are held back from the test log and shown only when the check below
    // fails.
    const std::string out = tqrtest::capture_stdout([&] {
      try {
        unknown = read(c.lines);
      } catch (const StopRequest&) {
        unknown = {"stopped"};
      }
    });
    // The message part is evaluated only on failure, when the list has at least one element, so
    // front() is never called on an empty list. A failure here ends the whole test and the
    // remaining cases are not tried.
    ASSERT_TRUE(unknown.empty()) << unknown.front() << "\n" << out;
    // Unlike the check above, a mismatch here lets the loop go on, so one run can report several
    // wrong cases. Entries that the default dump does not have at all, such as
    // sedclass(1).diamchar after CONSTANT_GRAIN_SIZE, count as changes too.
    EXPECT_EQ(sedtest::changes(before, sedtest::dump()), c.changed);
  }
}

}  // namespace
