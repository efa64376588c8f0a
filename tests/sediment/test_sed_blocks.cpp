// Size classes and bed layers: the two blocks, the cards that fill their records, and resizing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sed_test_util.h"

using namespace tqr;
using sedtest::SedCards;
using tqrtest::contains_in_order;

namespace {

// Feeds card lines to the SedCards fixture's read with the console text swallowed, and hands back
// the names of the cards nothing recognised. The tests then check the records left in g_sed, so
// the return value tells whether each line found a handler and g_sed tells what it did. Nothing is
// reset here: a second call without reset() builds on the records of the first, which several
// tests rely on. Tests that check printed text call read directly, because the captured output is
// dropped.
std::vector<std::string> quiet_read(const std::vector<std::string>& lines) {
  std::vector<std::string> unknown;
  tqrtest::capture_stdout([&] { unknown = SedCards::read(lines); });
  return unknown;
}

TEST_F(SedCards, SizeClassBlocksAreSortedFinestFirstWithTheirFields) {
  // The blocks come in the order 0.5, 0.1, 0.25 mm so that the sort has work to do. 100 um must
  // become 0.1 mm before sorting, while the bare 0.25 is already taken as millimetres. Both END
  // and the full end card close a block.
  const auto unknown = quiet_read({
      "SEDIMENT_SIZE_CLASS_BEGIN",
      "  NAME \"Coarse sand\"",
      "  DIAMETER 0.5 mm",
      "  FALL_VELOCITY 0.06",
      "  CRITICAL_SHEAR_STRESS 0.2",
      "SEDIMENT_SIZE_CLASS_END",
      "SEDIMENT_SIZE_CLASS_BEGIN",
      "  ! a comment line",
      "  NAME Silt",
      "  CHARACTERISTIC_DIAMETER 100 um",
      "  FALL_VELOCITY SOULSBY",
      "  SHIELDS_PARAMETER 0.05",
      "END",
      "SEDIMENT_SIZE_CLASS_BEGIN",
      "  NAME Fine",
      "  DIAMETER 0.25",
      "  DIAMETER_LIMITS 0.2 0.3",
      "  COREY_SHAPE_FACTOR 0.6",
      "  CRITICAL_SHEAR_STRESS WU",
      "SEDIMENT_SIZE_CLASS_END",
  });
  EXPECT_TRUE(unknown.empty());
  const SED_DEF& s = g_sed;
  ASSERT_EQ(s.nsed, 3);
  ASSERT_EQ(s.sedclass.size(), 3);
  const SEDCLASS &a = s.sedclass(1), &b = s.sedclass(2), &c = s.sedclass(3);
  EXPECT_EQ(a.name, "Silt");
  EXPECT_FLOAT_EQ(a.diamchar, 0.1f);
  EXPECT_EQ(a.idiaminput, 1);
  // Fall velocity codes seen in these tests: 0 not given, 1 a number, 2 SOULSBY, 3 WU. With a
  // formula the stored velocity stays at -1.
  EXPECT_EQ(a.ifallvel, 2);
  EXPECT_FLOAT_EQ(a.fallvel, -1.0f);
  EXPECT_EQ(a.icritshear, 1);
  EXPECT_FLOAT_EQ(a.shieldscrit, 0.05f);
  EXPECT_EQ(b.name, "Fine");
  EXPECT_FLOAT_EQ(b.diamchar, 0.25f);
  EXPECT_EQ(b.idiaminput, 2);  // the later card wins; both sizes kept
  EXPECT_FLOAT_EQ(b.diamlower, 0.2f);
  EXPECT_FLOAT_EQ(b.diamupper, 0.3f);
  EXPECT_FLOAT_EQ(b.coreyshape, 0.6f);
  // Critical shear has its own numbering: 1 a Shields parameter, 2 a given stress, 3 SOULSBY, 4
  // WU. WU is therefore 4 here but 3 as a fall velocity formula, and the two sets must not be
  // mixed.
  EXPECT_EQ(b.icritshear, 4);
  EXPECT_EQ(b.ifallvel, 0);
  EXPECT_EQ(c.name, "Coarse sand");
  EXPECT_FLOAT_EQ(c.diamchar, 0.5f);
  EXPECT_EQ(c.ifallvel, 1);
  EXPECT_FLOAT_EQ(c.fallvel, 0.06f);
  EXPECT_EQ(c.icritshear, 2);
  EXPECT_FLOAT_EQ(c.taucrit, 0.2f);
  // Neither this block nor Silt's gives a shape factor, so 0.7 is the default; the warning test
  // expects the same value after an unreadable SHAPE.
  EXPECT_FLOAT_EQ(c.coreyshape, 0.7f);
  EXPECT_EQ(s.nlay, 0);  // classes make no layers
}

TEST_F(SedCards, SizeClassBlockErrors) {
  struct Case {
    std::vector<std::string> lines;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"SEDIMENT_SIZE_CLASS_BEGIN", "DIAMETER_LIMITS 0.1 0.2", "SEDIMENT_SIZE_CLASS_END"},
       "\n ERROR: No characteristic grain size specified for sediment size class\n"},
      {{"SEDIMENT_SIZE_CLASS_BEGIN", "DIAMETER 0.2", "FALL_VELOCITY_FORMULA MANNING",
        "FALL_VELOCITY \"\"", "SEDIMENT_SIZE_CLASS_END"},
       "\n ERROR: No Fall Velocity specified for \"User Defined\" formula\n"},
      {{"SEDIMENT_SIZE_CLASS_BEGIN", "FALL_VELOCITY 0.01", "FALL_VELOCITY", "END"},
       "\n ERROR: No Fall Velocity specified for \"User Defined\" formula\n"},
      {{"SEDIMENT_SIZE_CLASS_BEGIN", "NAME", "END"},
       "\n ERROR: Invalid Card Specification:\n NAME\n   Missing Card Value\n"
       "   Line 2 of case.tqcards\n"},
      {{"SEDIMENT_SIZE_CLASS_BEGIN", "DIAMETER 0.2", "DIAMETER_LIMITS 0.1 x", "END"},
       "\n ERROR: Invalid Card Specification:\n DIAMETER_LIMITS 0.1 x\n   Invalid Card Value\n"
       "   Line 3 of case.tqcards\n"},
      {{"SEDIMENT_SIZE_CLASS_BEGIN", "DIAMETER", "END"}, "   Missing Card Value\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[1]);
    // Each case stops partway through a block, so the records must be put back before the next one
    // reads.
    reset();
    const std::string out = tqrtest::stop_text([&] { read(c.lines); });
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
}

TEST_F(SedCards, SizeClassBlockWarnings) {
  const std::string out = tqrtest::capture_stdout([&] {
    // Formula names are matched by case: lower-case soulsby is reported as invalid, and the
    // fallback then happens to select the same formula. The fallbacks set code 2 for fall velocity
    // and 3 for critical shear.
    read({"SEDIMENT_SIZE_CLASS_BEGIN", "DIAMETER 0.2", "FALL_VELOCITY_FORMULA soulsby",
          "CRITICAL_SHEAR_FORMULA VAN_RIJN", "COLOUR red", "SHAPE x", "SEDIMENT_SIZE_CLASS_END"});
  });
  EXPECT_TRUE(contains_in_order(
      out, {"\n WARNING: Invalid Sediment Fall Velocity Formula\n   Using SOULSBY\n",
            "\n WARNING: Invalid Sediment Critical Shear Stress Formula\n   Using SOULSBY\n",
            "\n WARNING: Invalid Card:\n COLOUR\n   Found in block:\n     SEDIMENT_SIZE_CLASS_BEGIN\n"}))
      << out;
  const SEDCLASS& c = g_sed.sedclass(1);
  EXPECT_EQ(c.ifallvel, 2);
  EXPECT_EQ(c.icritshear, 3);
  EXPECT_FLOAT_EQ(c.coreyshape, 0.7f);  // unreadable: unchanged
}

// A block reads at most ten lines; the rest of it reaches the card pass as ordinary cards.
TEST_F(SedCards, SizeClassBlockEndsAfterTenLines) {
  std::vector<std::string> lines = {"SEDIMENT_SIZE_CLASS_BEGIN", "DIAMETER 0.3", ""};
  for (int k = 0; k < 9; ++k) lines.push_back("! comment " + std::to_string(k));
  lines.push_back("NAME Late");
  lines.push_back("SEDIMENT_SIZE_CLASS_END");
  const auto unknown = quiet_read(lines);
  // Once the block has closed, NAME has no meaning as an ordinary card and the end card has no
  // block to end, so both come back as unknown, in input order.
  EXPECT_EQ(unknown, (std::vector<std::string>{"NAME", "SEDIMENT_SIZE_CLASS_END"}));
  EXPECT_EQ(g_sed.sedclass(1).name, "");
  // With the name on the tenth line it belongs to the block; the end card is the eleventh.
  reset();
  lines.erase(lines.begin() + 3);
  EXPECT_EQ(quiet_read(lines), std::vector<std::string>{"SEDIMENT_SIZE_CLASS_END"});
  EXPECT_EQ(g_sed.sedclass(1).name, "Late");
}

TEST_F(SedCards, BedLayerBlocksNumberTheirLayers) {
  // The checks look only at the stored file names and paths, so the file does not need to hold
  // real datasets.
  dir.write("bed.h5", "x\n");
  // The limits card must come first: four limits make three classes, and a FRACTIONS count that
  // differs from the number of classes stops the run.
  const auto unknown = quiet_read({
      "SEDIMENT_SIZE_CLASS_LIMITS 4 0.1 0.2 0.4 0.8",
      "BED_LAYER_BEGIN",
      "  THICKNESS 5 cm",
      "  COMPOSITION D16_D50_D84",
      "  D16_DATASET bed.h5 \"Datasets/D16\"",
      "  D84_DATASET bed.h5 \"Datasets/D84\"",
      "  D50_DATASET bed.h5 \"Datasets/\"",
      "BED_LAYER_END",
      "BED_LAYER_BEGIN",
      "  INITIAL_THICKNESS_DATASET bed.h5 \"Datasets/Thick\"",
      "  FRACTIONS 3 2 1 1",
      "  SIGMA 0.5",
      "END",
      "BED_LAYER_BEGIN",
      "  LAYER 1",
      "  COMPOSITION NONE",
      "  GEO_STD_DEV 20",
      "  FRACTIONS_DATASET bed.h5 \"Datasets/Frac\"",
      "BED_LAYER_END",
  });
  EXPECT_TRUE(unknown.empty());
  const SED_DEF& s = g_sed;
  ASSERT_EQ(s.nlay, 3);
  ASSERT_EQ(s.bedlay.size(), 3);
  // This counts blocks, not distinct layers: three blocks were read although only layers 1 and 2
  // received data.
  EXPECT_EQ(s.nlayspec, 3);
  const BED_LAYER &l1 = s.bedlay(1), &l2 = s.bedlay(2), &l3 = s.bedlay(3);
  EXPECT_TRUE(l1.specified);
  EXPECT_EQ(l1.ithickinput, 1);
  EXPECT_FLOAT_EQ(l1.thickconst, 0.05f);
  EXPECT_EQ(l1.icompinput, 5);  // D16 first, then the fractions dataset; NONE changes nothing
  // The standard deviation is held between 1.1 and 10: the 20 given here becomes 10, and the 0.5
  // of layer 2 becomes 1.1.
  EXPECT_FLOAT_EQ(l1.sigma, 10.0f);
  EXPECT_EQ(l1.fracpath, "Datasets/Frac");
  // Percentile slots rise with the percentile. The ones used in these tests are 1 for D05, 3 for
  // D16, 8 for D50, 11 for D84 and 12 for D90.
  EXPECT_EQ(l1.perdset[3].path, "Datasets/D16");
  EXPECT_TRUE(l1.perdset[3].given);
  EXPECT_EQ(l1.perdset[11].path, "Datasets/D84");
  EXPECT_TRUE(l1.perdset[11].given);
  EXPECT_EQ(l1.perdset[8].path, "Datasets/");  // a folder, no dataset
  EXPECT_FALSE(l1.perdset[8].given);
  EXPECT_FALSE(s.vard50);
  EXPECT_TRUE(l2.specified);
  // Thickness input codes: 1 a constant, 2 a list of layer thicknesses, 3 a dataset.
  EXPECT_EQ(l2.ithickinput, 3);
  EXPECT_EQ(l2.thickpath, "Datasets/Thick");
  EXPECT_EQ(l2.icompinput, 4);
  ASSERT_EQ(l2.fractions.size(), 3);
  // Fractions in a block are divided by their sum: 2 1 1 adds up to 4 and gives 0.5, 0.25, 0.25.
  // The SEDIMENT_SIZE_CLASS_FRACTIONS card outside a block keeps the raw numbers instead.
  EXPECT_FLOAT_EQ(l2.fractions(1), 0.5f);
  EXPECT_FLOAT_EQ(l2.fractions(2), 0.25f);
  EXPECT_FLOAT_EQ(l2.fractions(3), 0.25f);
  EXPECT_FLOAT_EQ(l2.sigma, 1.1f);
  EXPECT_FALSE(l3.specified);  // the third block went to layer 1
  EXPECT_FLOAT_EQ(l3.thickconst, -999.0f);
}

TEST_F(SedCards, BedLayerBlockNamingAFarLayerRaisesTheCount) {
  quiet_read({"BED_LAYER_BEGIN", "BED_LAYER_ID 5", "THICKNESS 0.5", "BED_LAYER_END",
              "BED_LAYER_BEGIN", "LAYER_NUMBER 0", "THICKNESS 0.01", "BED_LAYER_END"});
  const SED_DEF& s = g_sed;
  ASSERT_EQ(s.nlay, 5);
  ASSERT_EQ(s.bedlay.size(), 5);
  EXPECT_FLOAT_EQ(s.bedlay(5).thickconst, 0.5f);
  EXPECT_FLOAT_EQ(s.bedlay(1).thickconst, 0.01f);  // layer 0 is layer 1
  // Layers 2 to 4 exist only because layer 5 was named; they stay unspecified.
  for (int l = 2; l <= 4; ++l) EXPECT_FALSE(s.bedlay(l).specified);
  EXPECT_EQ(s.nlayspec, 2);
}

TEST_F(SedCards, BedLayerBlockErrors) {
  dir.write("bed.h5", "x\n");
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> message;
  };
  // An unreadable count after FRACTIONS gives the general card error, while an unreadable fraction
  // after a good count gives the message that names the layer. That message says layer 3 when a
  // LAYER 3 card came earlier in the block. D25 has no percentile slot, and WSE_DATASET is a
  // dataset card of another kind, so both are refused.
  const std::vector<Case> cases = {
      {{"BED_LAYER_BEGIN", "LAYER 2", "END", "BED_LAYER_BEGIN", "LAYER 2", "END"},
       {"\n ERROR: Problem specify sediment bed layers\n  Bed layer            2 already specified\n"}},
      {{"MULTIPLE_GRAIN_SIZES 3 0.1 0.2 0.4", "BED_LAYER_BEGIN", "FRACTIONS 2 1 1", "END"},
       {"\n ERROR: Number of sediment classes is defined incorrectly\n"
        " Check card: SEDIMENT_SIZE_CLASS_DIAMETER\n"}},
      {{"MULTIPLE_GRAIN_SIZES 2 0.1 0.2", "BED_LAYER_BEGIN", "FRACTIONS 2 1 x", "END"},
       {"\n ERROR: Could not read sediment size class fractions\n"
        "   for bed layer            1\n   Line 3 of case.tqcards\n"}},
      {{"MULTIPLE_GRAIN_SIZES 2 0.1 0.2", "BED_LAYER_BEGIN", "LAYER 3", "FRACTIONS 2 0 0", "END"},
       {"\n ERROR: Sediment size class fractions add up to 0 or less\n"
        "   for bed layer            3\n   Line 4 of case.tqcards\n"}},
      {{"BED_LAYER_BEGIN", "FRACTIONS x", "END"}, {"   Invalid Card Value\n"}},
      {{"BED_LAYER_BEGIN", "LAYER -2", "END"},
       {"\n ERROR: Invalid Card Specification:\n LAYER -2\n   Bed layer number must not be negative\n"
        "   Line 2 of case.tqcards\n"}},
      {{"BED_LAYER_BEGIN", "LAYER two", "END"}, {"   Invalid Card Value\n   Line 2 of case.tqcards\n"}},
      {{"BED_LAYER_BEGIN", "D25_DATASET bed.h5 \"Datasets/D25\"", "END"},
       {"\n ERROR: Invalid Card Specification:\n D25_DATASET bed.h5 \"Datasets/D25\"\n"
        "   Not a percentile dataset"}},
      {{"BED_LAYER_BEGIN", "WSE_DATASET bed.h5 \"Datasets/WSE\"", "END"}, {"   Not a percentile dataset"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[2]);
    reset();
    const std::string out = tqrtest::stop_text([&] { read(c.lines); });
    EXPECT_TRUE(contains_in_order(out, c.message)) << out;
  }
}

TEST_F(SedCards, BedLayerBlockWarnsOfOtherCardsAndIgnoresBlankDatasets) {
  dir.write("bed.h5", "x\n");
  const std::string out = tqrtest::capture_stdout([&] {
    read({"BED_LAYER_BEGIN", "COLOUR red", "D50_DATASET bed.h5", "BED_LAYER_END"});
  });
  EXPECT_TRUE(contains_in_order(
      out, {"\n WARNING: Invalid Card:\n    COLOUR\n  Found in block:\n    BED_LAYER_BEGIN\n"}))
      << out;
  // The block itself marks the layer as specified, even when none of its cards stored anything.
  EXPECT_TRUE(g_sed.bedlay(1).specified);
  EXPECT_EQ(g_sed.bedlay(1).perdset[8].file, "");  // no path: nothing stored
  EXPECT_FALSE(g_sed.bedlay(1).perdset[8].given);
}

// Size classes and layers from cards outside the blocks.
TEST_F(SedCards, SizeClassAndLayerCards) {
  dir.write("p.h5", "x\n");
  // A reference, so the checks below see the state after each later reset() and read.
  const SED_DEF& s = g_sed;
  quiet_read({"SEDIMENT_SIZE_CLASS_LIMITS 4 0.5 0.1 0.25 1.0"});
  ASSERT_EQ(s.nsed, 3);
  EXPECT_FALSE(s.singlesize);
  // The limits sorted upwards; class k lies between limits k and k + 1, so class 2 runs from 0.25
  // to 0.5.
  const float lim[4] = {0.1f, 0.25f, 0.5f, 1.0f};
  for (int k = 1; k <= 3; ++k) {
    EXPECT_FLOAT_EQ(s.sedclass(k).diamlower, lim[k - 1]);
    EXPECT_FLOAT_EQ(s.sedclass(k).diamupper, lim[k]);
    EXPECT_EQ(s.sedclass(k).idiaminput, 2);
  }

  reset();
  // The count of 3 makes the list run on to the next line: 0.2 is its third value, not a card. The
  // formula card comes after the classes exist and applies to all three.
  quiet_read({"MULTIPLE_GRAIN_SIZES 3 0.4 0.1", "0.2", "SEDIMENT_FALL_VELOCITY_FORMULA WU"});
  ASSERT_EQ(s.nsed, 3);
  const float d[3] = {0.1f, 0.2f, 0.4f};
  for (int k = 1; k <= 3; ++k) {
    EXPECT_FLOAT_EQ(s.sedclass(k).diamchar, d[k - 1]);
    EXPECT_EQ(s.sedclass(k).idiaminput, 1);
    EXPECT_EQ(s.sedclass(k).ifallvel, 3);
  }
  // A grain-size card afterwards makes the sediment single-sized again, keeping class 1.
  quiet_read({"SEDIMENT_GRAIN_SIZE 0.3"});
  EXPECT_EQ(s.nsed, 1);
  EXPECT_TRUE(s.singlesize);
  ASSERT_EQ(s.sedclass.size(), 1);
  EXPECT_FLOAT_EQ(s.sedclass(1).diamchar, 0.3f);
  EXPECT_EQ(s.sedclass(1).ifallvel, 3);

  // Fractions kept as written in the top layer, which the card makes; every layer marked.
  reset();
  // Three velocities make the three classes that the three fractions then belong to.
  quiet_read({"SEDIMENT_FALL_VELOCITIES 3 0.01 0.02 0.03", "SEDIMENT_SIZE_CLASS_FRACTIONS 3 2 1 1"});
  ASSERT_EQ(s.bedlay.size(), 1);
  ASSERT_EQ(s.bedlay(1).fractions.size(), 3);
  EXPECT_FLOAT_EQ(s.bedlay(1).fractions(1), 2.0f);
  EXPECT_FLOAT_EQ(s.bedlay(1).fractions(3), 1.0f);
  EXPECT_EQ(s.bedlay(1).icompinput, 4);
  EXPECT_TRUE(s.bedlay(1).specified);
  EXPECT_FLOAT_EQ(s.sedclass(3).fallvel, 0.03f);
  EXPECT_EQ(s.sedclass(2).ifallvel, 1);

  // Thickness list shorter than the layer count: the last value carries on.
  reset();
  quiet_read({"BED_LAYERS_MAX_NUMBER 4", "BED_LAYER_THICKNESS 2 0.1 0.2",
              "BED_LAYER_THICKNESS_INPUT LAYER_THICKNESS"});
  EXPECT_EQ(s.nlay, 4);
  // Only the two listed thicknesses count as specified, though all four layers get a value.
  EXPECT_EQ(s.nlayspec, 2);
  const float t[4] = {0.1f, 0.2f, 0.2f, 0.2f};
  for (int l = 1; l <= 4; ++l) {
    EXPECT_FLOAT_EQ(s.bedlay(l).thickconst, t[l - 1]);
    EXPECT_EQ(s.bedlay(l).ithickinput, 2);
  }
  EXPECT_FALSE(s.singlesize);

  // Percentile datasets go to every layer; only the D50 card marks the median as varying.
  reset();
  quiet_read({"BED_LAYERS_MAX_NUMBER 2", "D90_DATASET p.h5 \"Datasets/D90\""});
  EXPECT_EQ(s.bedlay(2).perdset[12].path, "Datasets/D90");
  EXPECT_TRUE(s.bedlay(2).perdset[12].given);
  EXPECT_FALSE(s.vard50);
  // The card name carries no percentile, so slot 8 has to come from the 50 that ends the dataset
  // name.
  quiet_read({"CUSTOM_DATASET p.h5 \"Datasets/Median50\""});
  EXPECT_EQ(s.bedlay(1).perdset[8].path, "Datasets/Median50");
  EXPECT_FALSE(s.vard50);
  quiet_read({"D50_DATASET p.h5 \"Datasets/D50\"", "D05_DATASET p.h5 \"Datasets/D05\""});
  EXPECT_EQ(s.bedlay(1).perdset[8].path, "Datasets/D50");
  EXPECT_EQ(s.bedlay(2).perdset[1].path, "Datasets/D05");
  EXPECT_TRUE(s.vard50);

  // Composition cards on every layer.
  reset();
  // The layer count comes first so that the cards after it find both layers.
  quiet_read({"BED_LAYERS_MAX_NUMBER 2", "BED_COMPOSITION_INPUT PERCENTILES",
              "SEDIMENT_STANDARD_DEVIATION 25", "BED_FRACTIONAL_COMPOSITION_DATASET f.h5 \"F/p\"",
              "BED_LAYER_THICKNESS_DATASET t.h5 \"T/p\"", "BED_LAYERS_CONSTANT_THICKNESS 0.3"});
  for (int l = 1; l <= 2; ++l) {
    EXPECT_EQ(s.bedlay(l).icompinput, 5);
    EXPECT_FLOAT_EQ(s.bedlay(l).sigma, 10.0f);
    EXPECT_EQ(s.bedlay(l).fracfile, "f.h5");
    EXPECT_EQ(s.bedlay(l).thickpath, "T/p");
    // The constant-thickness card comes after the dataset card and decides the input code, while
    // the dataset path stays stored.
    EXPECT_EQ(s.bedlay(l).ithickinput, 1);
    EXPECT_FLOAT_EQ(s.bedlay(l).thickconst, 0.3f);
    EXPECT_TRUE(s.bedlay(l).specified);
  }
}

// A card that lowers the count keeps the first records.
TEST_F(SedCards, FewerRecordsKeepTheFirst) {
  const SED_DEF& s = g_sed;
  // The three limits ask for two classes, so C is dropped; A and B keep their names and gain
  // limits, B's being 0.15 to 0.25.
  quiet_read({"SEDIMENT_SIZE_CLASS_BEGIN", "NAME A", "DIAMETER 0.1", "END",
              "SEDIMENT_SIZE_CLASS_BEGIN", "NAME B", "DIAMETER 0.2", "END",
              "SEDIMENT_SIZE_CLASS_BEGIN", "NAME C", "DIAMETER 0.3", "END",
              "SEDIMENT_SIZE_CLASS_LIMITS 3 0.05 0.15 0.25"});
  ASSERT_EQ(s.sedclass.size(), 2);
  EXPECT_EQ(s.sedclass(1).name, "A");
  EXPECT_EQ(s.sedclass(2).name, "B");
  EXPECT_FLOAT_EQ(s.sedclass(2).diamupper, 0.25f);
  // Three thicknesses are stored before the count drops to 2, so layer 2 must still hold its own
  // value and not a default.
  quiet_read({"BED_LAYERS_MAX_NUMBER 3", "BED_LAYERS_THICKNESS 3 1 2 3", "BED_LAYER_MAX_NUMBER 2"});
  ASSERT_EQ(s.bedlay.size(), 2);
  EXPECT_FLOAT_EQ(s.bedlay(2).thickconst, 2.0f);
}

}  // namespace
