// Friction card reader and the "Bottom and Wall Friction" summary block.
#include <functional>

#include "friction_test_util.h"
#include "utilities/text.h"

using namespace tqr;
using frictest::fric_cards;
using frictest::stop_text;

namespace {

// Runs the friction card reader and the summary printer against the one global record g_fric. The
// card tests send text lines through fric_cards, which offers each to FRIC_CARDS and returns the
// names not recognised, then check the record's fields or the text of an error stop. The print
// tests set fields directly and search the lines that fric_print_lines builds from them. The base
// fixture resets the record once per test and restores it afterwards, so a test that loops over
// card cases has to call FRIC_DEFAULT between them.
struct FricCards : frictest::FricTest {};

// The expected values are those FRIC_DEFAULT leaves, since the fixture's SetUp calls it and no
// card is offered here.
TEST_F(FricCards, DefaultsAreTheDynamicMethodWithWallFriction) {
  const FRIC_DEF& f = g_fric;
  EXPECT_EQ(f.fricmethod, 0);
  EXPECT_FALSE(f.fricconst);
  EXPECT_EQ(f.wavcurmodel, 1);
  EXPECT_FLOAT_EQ(f.fricwave, 0.65f);
  EXPECT_TRUE(f.wallfric);
  EXPECT_FLOAT_EQ(f.wallfac, 1.0f);
  EXPECT_FALSE(f.bedslopefric);
  EXPECT_FALSE(f.bblstreaming);
  EXPECT_FLOAT_EQ(f.ripplerelax, 180000.0f);
}

TEST_F(FricCards, CardLinesToSettings) {
  // A reference, not a copy: the checks in the table read the record as it stands after their own
  // cards.
  const FRIC_DEF& f = g_fric;
  tqrtest::TempDir dir;
  const std::string h5 = dir.write("rough.h5", "");  // only its existence is checked here
  // The fricfile expected below is this path followed directly by the card's bare file name, so
  // the path has to end in a slash.
  g_run.flowpath = dir.str() + "/";
  // The lines are offered in order to one record and check runs after the last, so a case can show
  // which of two cards prevails.
  struct Case {
    std::vector<std::string> lines;
    std::function<void()> check;
  };
  // Each check looks only at the fields its cards concern. Lengths are stored in metres (5 mm
  // becomes 0.005), and DYNAMIC after MANNING_COEF leaves the method at 2 instead of returning it
  // to 0.
  const std::vector<Case> cases = {
      {{"MANNINGS_N_CONSTANT 0.025"},
       [&] { EXPECT_EQ(f.fricmethod, 2); EXPECT_TRUE(f.fricconst); EXPECT_FLOAT_EQ(f.fricvalue, 0.025f); }},
      {{"ROUGHNESS_HEIGHT_CONSTANT 5 mm"},
       [&] { EXPECT_EQ(f.fricmethod, 3); EXPECT_TRUE(f.fricconst); EXPECT_FLOAT_EQ(f.fricvalue, 0.005f); }},
      {{"ROUGHNESS_VALUE 0.03"}, [&] { EXPECT_FLOAT_EQ(f.fricvalue, 0.03f); }},
      // The last value or dataset card wins.
      {{"MANNINGS_N_CONSTANT 0.025", "ROUGHNESS_HEIGHT_DATASET rough.h5 \"Datasets/ks\""},
       [&] {
         EXPECT_EQ(f.fricmethod, 3);
         // fricconst tells a constant from a dataset. The earlier constant card had set it to
         // true, so the dataset card must clear it.
         EXPECT_FALSE(f.fricconst);
         EXPECT_EQ(f.fricfile, dir.str() + "/rough.h5");
         EXPECT_EQ(f.fricpath, "Datasets/ks");
       }},
      {{"BOTTOM_FRICTION_DATASET rough.h5 \"Datasets/cd\"", "BOTTOM_FRICTION_COEF_VALUE 0.003"},
       [&] { EXPECT_EQ(f.fricmethod, 1); EXPECT_TRUE(f.fricconst); EXPECT_FLOAT_EQ(f.fricvalue, 0.003f); }},
      {{"MANNNING_DATASET rough.h5 \"Datasets/n\""}, [&] { EXPECT_EQ(f.fricmethod, 2); EXPECT_FALSE(f.fricconst); }},
      {{"LINEAR_FRICTION_COEF_CONSTANT 0.002"},
       [&] { EXPECT_EQ(f.fricmethod, 4); EXPECT_TRUE(f.fricconst); EXPECT_FLOAT_EQ(f.fricvalue, 0.002f); }},
      // A method card changes the method only: the dataset stays.
      {{"ROUGHNESS_DATASET rough.h5 \"Datasets/ks\"", "BOTTOM_ROUGHNESS_METHOD LINEAR_FRICTION_COEFFICIENT"},
       [&] { EXPECT_EQ(f.fricmethod, 4); EXPECT_FALSE(f.fricconst); }},
      {{"BOTTOM_ROUGHNESS_METHOD AUTOMATIC"}, [&] { EXPECT_EQ(f.fricmethod, 0); }},
      {{"BOTTOM_ROUGHNESS_METHOD FRICTION_COEFFICIENT"}, [&] { EXPECT_EQ(f.fricmethod, 1); }},
      {{"BOTTOM_ROUGHNESS_METHOD MANNINGS"}, [&] { EXPECT_EQ(f.fricmethod, 2); }},
      {{"BOTTOM_ROUGHNESS_METHOD HEIGHT"}, [&] { EXPECT_EQ(f.fricmethod, 3); }},
      {{"BED_FRICTION_COEF 2"}, [&] { EXPECT_EQ(f.fricmethod, 2); }},
      {{"BOTTOM_FRICTION_INPUT MANNING_COEF"}, [&] { EXPECT_EQ(f.fricmethod, 2); }},
      {{"BOTTOM_FRICTION_INPUT MANNING_COEF", "BOTTOM_FRICTION_INPUT DYNAMIC"},
       [&] { EXPECT_EQ(f.fricmethod, 2); }},
      {{"RIPPLE_METHOD RAUDKIVI"}, [&] { EXPECT_EQ(f.ripplemethod, 2); }},
      {{"RIPPLE_METHOD SOULSBY-WHITEHOUSE"}, [&] { EXPECT_EQ(f.ripplemethod, 4); }},
      {{"RIPPLE_METHOD VAN_RIJN", "TRANSPORT_ROUGHNESS_METHOD SOULSBY_WHITEHOUSE"},
       [&] { EXPECT_EQ(f.ripplemethod, 2); EXPECT_EQ(f.transroughmethod, 1); }},
      {{"WAVE_CURRENT_MEAN_STRESS DATA13"}, [&] { EXPECT_EQ(f.wavcurmodel, 3); }},
      {{"WAVE-CURRENT_MEAN_STRESS GM79", "WAVE_CURRENT_MEAN_STRESS SOULSBY"},
       [&] { EXPECT_EQ(f.wavcurmodel, 7); }},
      {{"USE_WALL_FRICTION OFF", "WALL_FRICTION_FACTOR 2.5"},
       [&] { EXPECT_FALSE(f.wallfric); EXPECT_FLOAT_EQ(f.wallfac, 2.5f); }},
      {{"BEDSLOPE_FRICTION_FACTOR ON", "FLOW_BBL_STREAMING ON"},
       [&] { EXPECT_TRUE(f.bedslopefric); EXPECT_TRUE(f.bblstreaming); }},
      {{"WAVE_BOTTOM_FRICTION_COEF 0.5"}, [&] { EXPECT_FLOAT_EQ(f.fricwave, 0.5f); }},
      {{"RIPPLE_ROUGH_SCALE_FACTOR 2", "DUNE_ROUGHNESS_SCALING_FACTOR 3",
        "GRAIN_ROUGHNESS_SCALE_FACTOR 4", "TRANSPORT_ROUGHNESS_SCALING_FACTOR 5"},
       [&] {
         // Four different values, so a card that wrote to another card's field would be caught.
         EXPECT_FLOAT_EQ(f.ripplescale, 2.0f);
         EXPECT_FLOAT_EQ(f.dunescale, 3.0f);
         EXPECT_FLOAT_EQ(f.grainscale, 4.0f);
         EXPECT_FLOAT_EQ(f.transscale, 5.0f);
       }},
  };
  for (const Case& c : cases) {
    // Without this reset a case could pass on what an earlier one left, such as fricconst still
    // true from MANNINGS_N_CONSTANT.
    FRIC_DEFAULT();
    std::vector<std::string> unknown;
    tqrtest::capture_stdout([&] { unknown = fric_cards(c.lines); });
    EXPECT_TRUE(unknown.empty()) << c.lines.front();
    // The expectations inside check() carry no label, so the trace adds the case's first card to
    // their failure messages.
    SCOPED_TRACE(c.lines.front());
    c.check();
  }
  // MANNINGS_N is only the beginning of known card names and must still come back as unrecognised.
  // The names return in the order offered, without their values.
  EXPECT_EQ(fric_cards({"HYDRO_TIMESTEP 60", "MANNINGS_N"}),
            (std::vector<std::string>{"HYDRO_TIMESTEP", "MANNINGS_N"}));
}

TEST_F(FricCards, BadValuesStopTheRun) {
  struct Case {
    const char* line;
    const char* message;
  };
  // The message depends on where reading fails: "two" is not a number and gives the general card
  // error, while 5 and -1 read well but name no method. A method card without a value also gets
  // the method message, whereas a constant without one gets "Missing Card Value".
  const Case cases[] = {
      {"BOTTOM_ROUGHNESS_METHOD roughness_height", "ERROR: Invalid bottom roughness method"},
      {"BOTTOM_ROUGHNESS_METHOD", "ERROR: Invalid bottom roughness method"},
      {"BED_FRICTION_COEF 5", "ERROR: Invalid bottom roughness method"},
      {"BED_FRICTION_COEF -1", "ERROR: Invalid bottom roughness method"},
      {"BED_FRICTION_COEF two", "Invalid Card Value"},
      {"MANNINGS_N_CONSTANT", "Missing Card Value"},
      {"WALL_FRICTION_FACTOR x1", "Invalid Card Value"},
      {"RIPPLE_METHOD soulsby", "ERROR: Invalid wave ripple method"},
      {"TRANSPORT_ROUGHNESS_METHOD VAN_RIJN", "ERROR: Invalid wave ripple method"},
      // Dataset cards naming only a path in the (absent) parameter file have no file.
      {"MANNINGS_N_DATASET Manning",
       "ERROR: User did not associate a Manning's N dataset. Please correct and restart."},
      {"FRICTION_COEFFICIENT_DATASET Cd",
       "ERROR: User did not associate a Bottom Friction Coefficient dataset. Please correct and "
       "restart."},
      {"ROUGHNESS_HEIGHT_DATASET ks",
       "ERROR: User did not associate a Roughness Height dataset. Please correct and restart."},
  };
  for (const Case& c : cases) {
    FRIC_DEFAULT();
    const std::string out = stop_text([&] { fric_cards({c.line}); });
    EXPECT_NE(out.find(c.message), std::string::npos) << c.line << "\n" << out;
  }
}

// ------------------------------------------------------------------ summary block

std::string line(const std::string& label, const std::string& value) {
  // The closing newline pins the end of the value, so a search for "0.003" does not match a line
  // that prints "0.0031".
  return tqrtest::summary_value_line(label, value) + "\n";
}

// text() builds the block anew from the global records on each call, so it has to be called again
// after a field changes. It ends each line as line() does, which lets whole lines be searched for.
struct FricPrint : frictest::FricTest {
  static std::string text() {
    std::string s;
    for (const auto& l : fric_print_lines()) s += l + "\n";
    return s;
  }
};

// One record is carried through all the steps without a reset, so their order matters: fricconst
// stays true until the file cases clear it.
TEST_F(FricPrint, MethodsAndConditionalLines) {
  FRIC_DEF& f = g_fric;
  f.fricmethod = 2;
  f.fricconst = true;
  f.fricvalue = 0.025f;
  EXPECT_NE(text().find(line("    Constant Mannings N:", "0.025")), std::string::npos) << text();
  f.fricmethod = 3;
  // Held in metres but printed in millimetres: 0.005 becomes "5.000 mm".
  f.fricvalue = 0.005f;
  EXPECT_NE(text().find(line("    Constant Roughness Height:", "5.000 mm")), std::string::npos);
  f.fricmethod = 1;
  // Printed with three decimals, so 0.0031 shows as "0.003".
  f.fricvalue = 0.0031f;
  EXPECT_NE(text().find(line("    Constant Friction Coeff:", "0.003")), std::string::npos);
  f.fricmethod = 4;
  f.fricvalue = 1.5f;
  EXPECT_NE(text().find(line("    Constant Linear Friction Coeff:", "1.500")), std::string::npos);

  f.fricmethod = 1;
  f.fricconst = false;
  // Only the last part of the file path is printed, while the dataset path appears whole.
  f.fricfile = "/runs/case/inputs/bay_cd.h5";
  f.fricpath = "Datasets/Cd";
  EXPECT_TRUE(tqrtest::contains_in_order(text(), {line("    Friction Coeff File:", "bay_cd.h5"),
                                                  line("    Friction Coeff Path:", "Datasets/Cd")}));
  f.fricmethod = 3;
  EXPECT_NE(text().find(line("    Roughness Height File:", "bay_cd.h5")), std::string::npos);
  // A method number without a label of its own prints no file line, even though fricfile is still
  // set.
  f.fricmethod = 9;
  EXPECT_EQ(text().find("File:"), std::string::npos);

  // All three switches are turned against their defaults, so the printed words must come from the
  // record.
  f.wallfric = false;
  f.bedslopefric = true;
  f.bblstreaming = true;
  std::string s = text();
  EXPECT_TRUE(tqrtest::contains_in_order(
      s, {line("    Wall Friction:", "OFF"), line("    Bed-slope Friction Factor:", "ON"),
          line("    Bottom boundary layer streaming:", "ON")}))
      << s;
  EXPECT_EQ(s.find("Wave-Curr"), std::string::npos);
  g_run.couplingmode = 2;  // the waves do not act on the flow
  s = text();
  EXPECT_EQ(s.find("Wave-Curr"), std::string::npos);
  EXPECT_EQ(s.find("Wave Bottom Friction"), std::string::npos);

  // Mode 3 brings in both wave lines. The model and coefficient still hold their defaults, 1 and
  // 0.65, hence "QUAD" and "0.650".
  g_run.couplingmode = 3;
  s = text();
  EXPECT_TRUE(tqrtest::contains_in_order(
      s, {line("    Wave-Curr Bttm Shear Stress Model:", "QUAD"),
          line("    Wave Bottom Friction Coefficient:", "0.650")}))
      << s;
  // The coefficient line depends on the model as well as on the coupling: with model 5 it
  // disappears although the mode is still 3.
  f.wavcurmodel = 5;
  s = text();
  EXPECT_NE(s.find(line("    Wave-Curr Bttm Shear Stress Model:", "F84")), std::string::npos);
  EXPECT_EQ(s.find("Wave Bottom Friction Coefficient"), std::string::npos);
}

// The card reader accepts this combination, as the case of a dataset card followed by
// LINEAR_FRICTION_COEFFICIENT shows, and the stop comes only when the summary is printed.
TEST_F(FricPrint, LinearMethodWithADatasetStops) {
  g_fric.fricmethod = 4;
  g_fric.fricconst = false;
  const std::string out = stop_text([] { FRIC_PRINT(); });
  EXPECT_NE(out.find("ERROR: Linear bottom friction must be spatially constant"), std::string::npos)
      << out;
}

}  // namespace
