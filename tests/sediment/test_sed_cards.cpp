// Sediment cards: the errors that stop the card pass, the warnings, and malformed values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sed_test_util.h"

using namespace tqr;
using sedtest::SedCards;
using tqrtest::contains_in_order;

namespace {

// One faulty card file with the text its reading must print. The message may be a fragment, since
// it is searched for inside the whole output; several cases give just the last lines of an error.
struct MessageCase {
  std::vector<std::string> lines;
  std::string message;  // what the console shows, from the empty line before the prefix on
};

// Each case reads a small card file and looks for its error in the console text. A card's result
// can depend on the lines above it: SED_TRANS_FORMULATION A-D stops the run here because
// SOLUTION_SCHEME IMP was read first, and is accepted in the next test without that line.
TEST_F(SedCards, CardErrorsStopTheRun) {
  // The dataset cards below name this file, so it has to exist: otherwise a "Could not find file"
  // stop, as for missing.h5, could take the place of the percentile error. Its content is not a
  // real HDF5 file.
  dir.write("d.h5", "x\n");
  const std::string where = "   Line 2 of case.tqcards\n";
  const std::vector<MessageCase> cases = {
      {{"SOLUTION_SCHEME IMP", "SED_TRANS_FORMULATION A-D"},
       "\n ERROR: A-D model is currently not supported in the inline model\n"},
      {{"! one", "TRANSPORT_FORMULA XX"},
       "\n ERROR: TRANSPORT_FORMULA option, \"XX\", not found. Cannot continue.\n"},
      {{"! one", "NET_TRANSPORT_CAPACITY XX"},
       "\n ERROR: TRANSPORT_FORMULA option, \"XX\", not found. Cannot continue.\n"},
      {{"! one", "MORPH_ACCEL_FACTOR 0.5"},
       "\n ERROR: Invalid value for morphologic acceleration factor\n"
       "   Must be larger than 1.0 or equal to 0.0\n"},
      {{"! one", "MORPH_ACCEL_FACTOR -1"},
       "\n ERROR: Invalid value for morphologic acceleration factor\n"
       "   Must be larger than 1.0 or equal to 0.0\n"},
      {{"MULTIPLE_GRAIN_SIZES 2 0.1 0.2", "SEDIMENT_FALL_VELOCITY 0.01"},
       "\n ERROR: Use SEDIMENT_FALL_VELOCITIES for multiple sediment sizes\n"},
      {{"SEDIMENT_SIZE_CLASS_NUMBER 3", "SEDIMENT_SIZE_CLASS_DIAMETERS 2 0.1 0.2"},
       "\n ERROR: Number of sediment classes is defined incorrectly\n"
       "   Check card: SEDIMENT_SIZE_CLASS_DIAMETER\n"},
      {{"SEDIMENT_SIZE_CLASS_LIMITS 4 0.1 0.2 0.4 0.8", "SEDIMENT_SIZE_CLASS_FRACTIONS 2 1 1"},
       "\n ERROR: Number of sediment classes is defined incorrectly\n"
       "   Check card: SEDIMENT_SIZE_CLASS_DIAMETER\n"},
      // Nothing to normalise.
      {{"! one", "SEDIMENT_SIZE_CLASS_FRACTIONS 2 0 0"},
       "\n ERROR: Invalid Card Specification:\n SEDIMENT_SIZE_CLASS_FRACTIONS 2 0 0\n"
       "   The size class fractions must add up to more than 0\n" + where},
      // Percentile dataset cards whose percentile has no entry, and a stray dataset card.
      {{"! one", "D25_DATASET d.h5 \"Datasets/D25\""},
       "\n ERROR: Invalid Card Specification:\n D25_DATASET d.h5 \"Datasets/D25\"\n"
       "   Not a percentile dataset: the percentile must be one of 05, 10, 16, 20, 30, 35, 40, "
       "50, 65, 75, 84, 90, 95\n" + where},
      {{"! one", "WSE_DATASET d.h5 \"Boundary/WSE\""},
       "\n ERROR: Invalid Card Specification:\n WSE_DATASET d.h5 \"Boundary/WSE\"\n"
       "   Not a percentile dataset: the percentile must be one of 05, 10, 16, 20, 30, 35, 40, "
       "50, 65, 75, 84, 90, 95\n" + where},
      {{"! one", "CUSTOM_DATASET d.h5 \"Datasets/D5\""},
       "\n ERROR: Invalid Card Specification:\n CUSTOM_DATASET d.h5 \"Datasets/D5\"\n"
       "   The dataset path must end in one of the percentiles 05, 10, 16, 20, 30, 35, 40, 50, "
       "65, 75, 84, 90, 95\n" + where},
      {{"! one", "CUSTOM_DATASET d.h5 \"Datasets/D25\""},
       "\n ERROR: Invalid Card Specification:\n CUSTOM_DATASET d.h5 \"Datasets/D25\"\n"
       "   The dataset path must end in one of the percentiles"},
      {{"! one", "D50_DATASET missing.h5 \"Datasets/D50\""}, "\n ERROR: Could not find file: "},
      // Values that cannot be read.
      {{"! one", "BED_LOAD_SCALE_FACTOR abc"},
       "\n ERROR: Invalid Card Specification:\n BED_LOAD_SCALE_FACTOR abc\n"
       "   Invalid Card Value\n" + where},
      {{"! one", "BED_LOAD_SCALE_FACTOR"},
       "\n ERROR: Invalid Card Specification:\n BED_LOAD_SCALE_FACTOR\n"
       "   Missing Card Value\n" + where},
      {{"! one", "SEDIMENT_MAX_ITERATIONS 2.5"}, "   Invalid Card Value\n" + where},
      {{"! one", "TRANSPORT_FORMULA"}, "   Missing Card Value\n" + where},
      {{"! one", "SEDIMENT_FLUX_CELLSTRING one.h5"}, "   Missing Card Value\n" + where},
      {{"! one", "MULTIPLE_GRAIN_SIZES x 0.1"}, "   Invalid Card Value\n" + where},
      {{"! one", "MULTIPLE_GRAIN_SIZES -2"}, "   Invalid Card Value\n" + where},
      {{"! one", "SEDIMENT_SIZE_CLASS_LIMITS 0"}, "   Invalid Card Value\n" + where},
      {{"! one", "BED_LAYERS_THICKNESS 0"}, "   Invalid Card Value\n" + where},
      {{"! one", "BED_LAYERS_MAX_NUMBER -1"}, "   Invalid Card Value\n" + where},
      // A bed layer of no thickness, or less: the block's card and its line.
      {{"BED_LAYER_BEGIN", "  THICKNESS 0", "BED_LAYER_END"},
       "\n ERROR: Invalid Card Specification:\n   THICKNESS 0\n   Invalid Card Value\n"
       "   The value must be greater than 0 m (a bed layer's thickness)\n" + where},
      {{"BED_LAYER_BEGIN", "  THICKNESS -0.5", "BED_LAYER_END"}, "greater than 0 m (a bed layer's thickness)\n" + where},
      {{"! one", "BED_LAYERS_NUMBER -1"}, "   Invalid Card Value\n" + where},
      // A list that runs into the next card, or off the end of the file: the card's own line.
      {{"! one", "MULTIPLE_GRAIN_SIZES 3 0.1 0.2", "CALC_SEDIMENT_TRANSPORT ON"},
       "\n ERROR: Invalid Card Specification:\n MULTIPLE_GRAIN_SIZES 3 0.1 0.2\n"
       "   Invalid Card Value\n" + where},
      {{"! one", "SEDIMENT_FALL_VELOCITIES 3 0.01", "0.02"},
       "\n ERROR: Invalid Card Specification:\n SEDIMENT_FALL_VELOCITIES 3 0.01\n"
       "   Missing Card Value\n" + where},
      {{"! one", "COHESIVE_SEDIMENT 1 1 2 3"}, "   Missing Card Value\n" + where},
  };
  for (const MessageCase& c : cases) {
    // The label is the last line of the case, which is not always the faulty card: both bed layer
    // cases show BED_LAYER_END, and the printed output tells them apart.
    SCOPED_TRACE(c.lines.back());
    // The cases share one fixture object, so the state is reset before each read; a scheme or
    // class count from one case could otherwise decide the outcome of the next.
    reset();
    const std::string out = tqrtest::stop_text([&] { read(c.lines); });
    // A non-fatal check, so one wrong message does not hide the results of the cases after it.
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
}

// The same cards and values are accepted, or change nothing, where they are valid.
TEST_F(SedCards, CardsThatStopElsewhereAreAcceptedHere) {
  // These values sit just on the valid side of the errors above. The acceleration factor may miss
  // 0 or 1 by 0.0000005, though 0.5 is refused. Three diameters for 2 classes pass, while two for
  // 3 classes stop. The fractions 2, -1 and 0 add up to 1, which is more than 0, so the negative
  // one does not stop the read.
  const std::vector<std::vector<std::string>> cases = {
      {"SED_TRANS_FORMULATION A-D"},                          // no scheme card before it
      {"SOLUTION_SCHEME EXP", "SED_TRANS_FORMULATION A-D"},  // the explicit solver's own code
      {"MORPH_ACCEL_FACTOR 0"},
      {"MORPH_ACCEL_FACTOR 1"},
      {"MORPH_ACCEL_FACTOR 10"},
      {"MORPH_ACCEL_FACTOR 0.0000005"},
      {"MORPH_ACCEL_FACTOR 0.9999995"},
      {"SEDIMENT_FALL_VELOCITY 0.01"},
      {"SEDIMENT_SIZE_CLASS_NUMBER 2", "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.3"},
      {"SEDIMENT_SIZE_CLASS_FRACTIONS 3 2 -1 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.back());
    reset();
    // Declared outside the macro so that the text is still in scope for the search below.
    std::string out;
    // Both checks are needed: if the read throws, out stays empty and the search for ERROR would
    // pass, while an error printed without a throw is caught by the search alone.
    EXPECT_NO_THROW(out = tqrtest::capture_stdout([&] { read(c); }));
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  }
  // The loop leaves the state of its last case behind, so the explicit scheme case is read again
  // before its stored values are examined.
  reset();
  tqrtest::capture_stdout([&] { read({"SOLUTION_SCHEME EXP", "SED_TRANS_FORMULATION A-D"}); });
  // Under the explicit scheme A-D is stored as code 3 in g_expsed, and sedmodel in g_sed must be 1
  // after the same read.
  EXPECT_EQ(g_expsed.isedform, 3);
  EXPECT_EQ(g_sed.sedmodel, 1);
}

// Each card is read alone after a reset, and the console text is compared. Values on both sides of
// a limit show where a warning starts.
TEST_F(SedCards, PropertyWarningsAndTheValueKept) {
  struct Case {
    std::string line;
    // Pieces that must appear in this order; other text may stand between them.
    std::vector<std::string> message;  // empty: no warning
  };
  // Porosity warns at 0.2 and 0.5 but not at 0.3 or 0.46. Some limits are themselves accepted:
  // 0.01 for the total-load factor and 30 for the acceleration factor give no warning. A repose
  // angle of 5 does warn and 5.5 does not, and 89.99999 is treated like 90.
  const std::vector<Case> cases = {
      {"SEDIMENT_POROSITY 0.2",
       {"\n WARNING: Extremely low sediment porosity specified\n",
        "   Porosity:        0.200000\n", "   Consider using a larger value\n",
        "   Note: The sediment porosity is not a calibration parameter\n"}},
      {"SEDIMENT_POROSITY 0.5",
       {"\n WARNING: Extremely high sediment porosity specified\n",
        "   Porosity:        0.500000\n",
        "   Note: The sediment porosity is not a calibration parameter\n"}},
      {"SEDIMENT_POROSITY 0.3", {}},
      {"SEDIMENT_POROSITY 0.46", {}},
      {"SEDIMENT_COREY_SHAPE_FACTOR 0.05",
       {"\n WARNING: Relatively small Corey shape factor specified\n",
        "    Corey Shape Factor:    5.000000E-02\n"}},
      {"SEDIMENT_COREY_SHAPE_FACTOR 1.5",
       {"\n WARNING: Corey shape factor cannot be greater than 1.0\n   Setting to 1.0\n"}},
      {"SEDIMENT_COREY_SHAPE_FACTOR 0.7", {}},
      {"TOTAL_LOAD_CORR_FACTOR_CONSTANT 2",
       {"\n WARNING: Total-load correction factor set larger than 1.0\n   Limiting to 1.0\n"}},
      {"TOTAL_LOAD_CORR_FACTOR_CONSTANT 0.001",
       {"\n WARNING: Total-load correction factor set to unrealistically\n"
        "   small value lower than 0.01\n   Limiting to 0.01\n"}},
      {"TOTAL_LOAD_CORR_FACTOR_CONSTANT 0.01", {}},
      {"REPOSE_ANGLE 90",
       {"\n WARNING: Avalanching bed-slope angle is too large. Turning off Avalanching\n"}},
      {"REPOSE_ANGLE 89.99999", {"Turning off Avalanching"}},
      {"REPOSE_ANGLE 5",
       {"\n WARNING: Small input avalanching bed-slope angle:\n", "  Repose angle:        5.000000\n"}},
      {"REPOSE_ANGLE 5.5", {}},
      {"MORPH_ACCEL_FACTOR 40",
       {"\n WARNING: Morphologic acceleration factor set above\n"
        "    the recommended upper limit of 30\n"}},
      {"MORPH_ACCEL_FACTOR 30", {}},
      {"HIDING_EXPOSURE_FORMULA ASHIDA",
       {"\n WARNING: Invalid Sediment Hiding and Exposure Formula:\n ASHIDA\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    reset();
    // A warning lets the read finish, so plain output capture is enough here, without the
    // stop_text used for errors.
    const std::string out = tqrtest::capture_stdout([&] { read({c.line}); });
    if (c.message.empty()) {
      EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    } else {
      EXPECT_TRUE(contains_in_order(out, c.message)) << out;
      // The ordered search would accept further warnings around the expected one; the count makes
      // sure the card raises exactly one.
      EXPECT_EQ(tqrtest::count_of(out, "WARNING"), 1u) << out;
    }
  }
}

}  // namespace
