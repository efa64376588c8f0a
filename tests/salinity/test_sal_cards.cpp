// Salinity and temperature cards, boundary blocks and summary blocks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sal_test_util.h"
#include "utilities/diag_lib.h"

using namespace tqr;
using tqrtest::summary_value_line;

namespace {

// Some tests call SetUp again in the middle to return to fresh records, so it must be able to run
// more than once in a test.
struct Cards : saltest::ScalarTest {
  void SetUp() override {
    saltest::ScalarTest::SetUp();
    // Empty files under the names the dataset and curve cards use. The tests below check the
    // stored names and paths, not the contents.
    for (const char* f : {"sal.h5", "temp.h5", "t.h5"}) dir.write(f, "");
  }
};

TEST_F(Cards, CardTable) {
  struct Case {
    std::string text;
    std::function<void()> check;
  };
  std::vector<Case> cases = {
      {"HEAT_IC_DATASET temp.h5 \"Datasets/T0\"\nCALC_HEAT ON\n",
       [] {
         EXPECT_TRUE(g_heat.heattrans);
         // Order matters for temperature: with CALC_HEAT ON after the dataset card, icheat ends at
         // 1 and tempw at 10, although the path is kept. The next case has CALC_HEAT first and
         // ends at 2.
         EXPECT_EQ(g_heat.icheat, 1);
         EXPECT_FLOAT_EQ(g_heat.tempw, 10.0f);
         EXPECT_EQ(g_heat.heaticpath, "Datasets/T0");
         EXPECT_EQ(g_heat.heatparpath, "PROPERTIES/Model Params/TemperatureParameters");
       }},
      {"CALC_HEAT ON\nTEMPERATURE_IC_DATASET temp.h5 \"Datasets/T0\"\n",
       [] {
         EXPECT_EQ(g_heat.icheat, 2);
         EXPECT_EQ(g_heat.heaticpath, "Datasets/T0");
         EXPECT_EQ(g_heat.heatparpath, "PROPERTIES/Model Params/TemperatureParameters");
       }},
      {"SALINITY_IC_DATASET sal.h5 \"Datasets/S0\"\nCALC_SALINITY ON\n",
       [] {
         EXPECT_TRUE(g_sal.saltrans);
         // Unlike temperature, salinity keeps its dataset choice when the switch comes after the
         // dataset card.
         EXPECT_EQ(g_sal.icsal, 2);
         EXPECT_EQ(g_sal.salicpath, "Datasets/S0");
       }},
      {"WATER_SALINITY 30\n",
       [] {
         EXPECT_FLOAT_EQ(g_sal.salw, 30.0f);
         // WATER_SALINITY sets the flow's water salinity as well as the initial value. The next
         // case changes only the initial value, so watersal stays at the 35 preset in the loop.
         EXPECT_FLOAT_EQ(g_flow.watersal, 30.0f);
       }},
      {"SALINITY_IC_CONSTANT 30 ppt\n",
       [] {
         EXPECT_FLOAT_EQ(g_sal.salw, 30.0f);
         EXPECT_FLOAT_EQ(g_flow.watersal, 35.0f);
         EXPECT_EQ(g_sal.icsal, 1);
       }},
      {"WATER_HEAT 68 F\n",
       [] {
         // The unit is converted: (68 - 32) / 1.8 = 20 degrees Celsius.
         EXPECT_NEAR(g_heat.tempw, 20.0f, 1.0e-4f);
         EXPECT_NEAR(g_flow.watertemp, 20.0f, 1.0e-4f);
       }},
      {"HEAT_IC 12\n",
       [] {
         EXPECT_FLOAT_EQ(g_heat.tempw, 12.0f);
         // HEAT_IC leaves the flow's water temperature at its preset 15.
         EXPECT_FLOAT_EQ(g_flow.watertemp, 15.0f);
       }},
      {"SALINITY_CALC_INTERVAL 300\nTEMPERATURE_CALC_INTERVAL 300\n",
       [] {
         // The interval cards are taken, but they neither switch the transport on nor add a
         // boundary record.
         EXPECT_FALSE(g_sal.saltrans);
         EXPECT_EQ(g_sal.nsalstr, 0);
         EXPECT_EQ(g_heat.nheatstr, 0);
       }},
      {"SALINITY_MAX_ITER 12\nHEAT_MAX_ITERATIONS 7\nSALINITY_SCHMIDT_NUMBER 0.7\nHEAT_SCHMIDT_NUMBER 0.9\n",
       [] {
         EXPECT_EQ(g_sal.maxitsal, 12);
         EXPECT_EQ(g_heat.maxitheat, 7);
         EXPECT_FLOAT_EQ(g_sal.schmidtsal, 0.7f);
         EXPECT_FLOAT_EQ(g_heat.schmidtheat, 0.9f);
       }},
      {"SALINITY_IC_ASCII pts.xyz\nTEMPERATURE_IC_ASCII tpts.xyz\n",
       [] {
         // Only the name is stored: no pts.xyz is written here, so reading the card does not need
         // the file.
         EXPECT_EQ(g_sal.icsal, 3);
         EXPECT_EQ(g_sal.salscatfile, "pts.xyz");
         EXPECT_EQ(g_heat.icheat, 3);
         EXPECT_EQ(g_heat.heatscatfile, "tpts.xyz");
       }},
      {"SALINITY_CELLSTRING bay.bid \"east mouth\"\nTEMPERATURE_CELLSTRING bay.bid west\n",
       [] {
         // Quotes keep a name with a blank whole. The list holds the string's name without its
         // file, and no boundary record is added yet.
         EXPECT_EQ(g_sal.salcellstr, std::vector<std::string>{"east mouth"});
         EXPECT_EQ(g_heat.heatcellstr, std::vector<std::string>{"west"});
         EXPECT_EQ(g_sal.nsalstr, 0);
       }},
  };
  // Names longer than 200 characters are kept whole.
  static const std::string folder = "deep/" + std::string(230, 'f') + "/";
  // The folder name is 5 + 230 + 1 = 236 characters long. The quotes are needed because one file
  // name contains a blank.
  cases.push_back({"SALINITY_IC_ASCII \"" + folder + "pts.xyz\"\nTEMPERATURE_IC_ASCII \"" + folder + "t pts.xyz\"\n"
                   "SALINITY_CELLSTRING bay.bid \"" + folder + "s\"\nTEMPERATURE_CELLSTRING bay.bid \"" + folder + "t\"\n",
                   [] {
                     // The folder is static, so this lambda can use it without a capture.
                     EXPECT_EQ(g_sal.salscatfile, folder + "pts.xyz");
                     EXPECT_EQ(g_heat.heatscatfile, folder + "t pts.xyz");
                     EXPECT_EQ(g_sal.salcellstr, std::vector<std::string>{folder + "s"});
                     EXPECT_EQ(g_heat.heatcellstr, std::vector<std::string>{folder + "t"});
                   }});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh start for each case, so that no value set by an earlier card can satisfy a later
    // check.
    SetUp();
    // SetUp does not reset these two flow values. The presets 35 and 15 differ from the card
    // values, which shows whether a card changed them.
    g_flow.watersal = 35.0f;
    g_flow.watertemp = 15.0f;
    EXPECT_TRUE(cards(c.text).empty());
    c.check();
  }
}

TEST_F(Cards, OutputTimeListsGoToTheirGroups) {
  // Different starting numbers for the two groups make a write to the wrong one visible.
  g_out.outlist(kSALT).listno = 1;
  g_out.outlist(kTEMPERATURE).listno = 0;
  EXPECT_TRUE(cards("HEAT_OUT_TIMES_LIST 2\n").empty());
  EXPECT_EQ(g_out.outlist(kTEMPERATURE).listno, 2);
  EXPECT_EQ(g_out.outlist(kSALT).listno, 1);
  EXPECT_TRUE(cards("SALT_OUT_TIMES_LIST 3\n").empty());
  EXPECT_EQ(g_out.outlist(kSALT).listno, 3);
  // List number 7 is refused: the run stops, naming the card and its line.
  const std::string out = tqrtest::stop_text([] { cards("SALT_OUT_TIMES_LIST 7\n"); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"SALT_OUT_TIMES_LIST 7", "Line 1"})) << out;
}

TEST_F(Cards, BadValuesStopNamingTheCardLine) {
  struct Case {
    const char* text;
    const char* what;
    const char* line;
  };
  // A valid card comes first in each case, so the reported line has to be counted and cannot just
  // be 1.
  const std::vector<Case> cases = {
      {"CALC_SALINITY ON\nSALINITY_SCHMIDT_NUMBER 0\n", "Invalid Card Value", "Line 2"},
      {"CALC_SALINITY ON\nHEAT_SCHMIDT_NUMBER -1\n", "Invalid Card Value", "Line 2"},
      {"CALC_SALINITY ON\nSALINITY_MAX_ITERATIONS many\n", "Invalid Card Value", "Line 2"},
      {"CALC_SALINITY ON\nSALINITY_IC_SCATTERSET\n", "Missing Card Value", "Line 2"},
      {"CALC_SALINITY ON\nSALINITY_CALC_INTERVAL\n", "Missing Card Value", "Line 2"},
      {"CALC_SALINITY ON\nSALINITY_BOUNDARY_BEGIN\nSALINITY_CONSTANT x\nEND\n", "Invalid Card Value", "Line 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string out = tqrtest::stop_text([&] { cards(c.text); });
    EXPECT_TRUE(tqrtest::contains_in_order(out, {"Invalid Card Specification", c.what, c.line, "case.tqcards"}))
        << out;
  }
}

TEST_F(Cards, SalinityBlockEndsAtItsEndCardOrAfterTenLines) {
  // A block of its own end: the record holds the constant and the curve.
  EXPECT_TRUE(cards("SALINITY_BOUNDARY_BEGIN\n! river\nSALINITY_CONSTANT 12.5\n"
                    "SALINITY_CURVE sal.h5 \"Bnd/River\"\nSALT_BOUNDARY_END\nCALC_SALINITY ON\n")
                  .empty());
  ASSERT_EQ(g_sal.nsalstr, 1);
  EXPECT_FLOAT_EQ(g_sal.salstr(1).salbnd, 12.5f);
  EXPECT_EQ(g_sal.salstr(1).salpath, "Bnd/River");
  // The curve card stores only where the series is; no times are read at this stage.
  EXPECT_EQ(g_sal.salstr(1).ntimes, 0);
  EXPECT_TRUE(g_sal.saltrans);

  // Ten lines, then the eleventh goes back to the card pass: CALC_SALINITY is read there and
  // the end card is unknown outside a block.
  SetUp();
  std::string text = "SALT_BOUNDARY_BEGIN\n";
  // Nine comment lines plus SALINITY_CONSTANT fill the ten lines of the block, so the constant is
  // the tenth and is still read.
  for (int k = 0; k < 9; ++k) text += "# note " + std::to_string(k) + "\n";
  text += "SALINITY_CONSTANT 7\nCALC_SALINITY ON\nSALINITY_BOUNDARY_END\n";
  // The end card comes too late and goes to the card pass, where neither reader takes it, so it is
  // the one name returned.
  EXPECT_EQ(cards(text), std::vector<std::string>{"SALINITY_BOUNDARY_END"});
  ASSERT_EQ(g_sal.nsalstr, 1);
  EXPECT_FLOAT_EQ(g_sal.salstr(1).salbnd, 7.0f);
  EXPECT_TRUE(g_sal.saltrans);
}

TEST_F(Cards, TemperatureBlockClosesOnlyAtItsEndCards) {
  const std::string out = tqrtest::capture_stdout([] {
    EXPECT_TRUE(cards("TEMPERATURE_BEGIN\nTEMPERATURE_END\nHEAT_FILE_CURVE\nHEAT_CONSTANT 12\n"
                      "TEMPERATURE_CURVE t.h5 \"Bnd/T\"\nHEAT_BOUNDARY_END\nCALC_HEAT ON\n")
                    .empty());
  });
  ASSERT_EQ(g_heat.nheatstr, 1);
  EXPECT_FLOAT_EQ(g_heat.heatstr(1).heatbnd, 12.0f);
  EXPECT_EQ(g_heat.heatstr(1).heatpath, "Bnd/T");
  EXPECT_EQ(g_heat.heatstr(1).ntimes, 0);
  EXPECT_TRUE(g_heat.heattrans);
  // A curve card without a file name gives a warning with its line and does not stop the run.
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"HEAT_FILE_CURVE names no file", "line 3"})) << out;

  // END closes it too; cards that fill the last record before any record exists are ignored.
  SetUp();
  const std::string out2 = tqrtest::capture_stdout([] {
    EXPECT_TRUE(cards("HEAT_BOUNDARY_BEGIN\nHEAT_CONSTANT 12\nHEAT_CURVE t.h5 \"Bnd/T\"\nEND\nCALC_HEAT ON\n").empty());
  });
  // The ignored cards still count as taken, so the list of unknown names is empty although no
  // record was made.
  EXPECT_EQ(g_heat.nheatstr, 0);
  EXPECT_TRUE(g_heat.heattrans);
  EXPECT_TRUE(tqrtest::contains_in_order(
      out2, {"HEAT_CONSTANT comes before any temperature boundary record", "line 2", "ignored",
             "HEAT_CURVE comes before any temperature boundary record", "line 3"}))
      << out2;
}

// ------------------------------------------------------------------ summary

std::string block(void (*print)()) {
  return tqrtest::capture_stdout(print);
}

TEST_F(Cards, SummaryBlocks) {
  // Off: one line each after the empty line.
  EXPECT_EQ(block(SAL_PRINT), "\n" + summary_value_line("Salinity Transport:", "OFF") + "\n");
  EXPECT_EQ(block(HEAT_PRINT), "\n" + summary_value_line("Temperature Transfer:", "OFF") + "\n");
  const std::string off = summary_value_line("Salinity Transport:", "OFF");
  // Fixes the layout itself: label after one blank, value from position 39, counted from 0. The
  // expected lines below are built with the same helper, so a wrong column there would not show in
  // the comparisons.
  EXPECT_EQ(off.find("OFF"), 39u);
  EXPECT_EQ(off.find("Salinity"), 1u);

  struct Case {
    const char* text;
    void (*print)();
    // The whole block in order. The comparison is for equality, so an extra, missing or swapped
    // line fails.
    std::vector<std::pair<const char*, const char*>> lines;
  };
  // The cases cover the ways to give an initial condition. A constant is printed with three
  // decimals, 0.5 as 0.500, while a dataset or scatter file is named instead of a value.
  const std::vector<Case> cases = {
      {"CALC_SALINITY ON\n", SAL_PRINT,
       {{"Salinity Transport:", "ON"}, {"  Initial Salinity:", "35.000"}, {"  Salinity Max Iterations:", "30"}}},
      {"CALC_SALINITY ON\nSALINITY_IC_CONSTANT 0.5\nSALINITY_MAX_ITER 120\n", SAL_PRINT,
       {{"Salinity Transport:", "ON"}, {"  Initial Salinity:", "0.500"}, {"  Salinity Max Iterations:", "120"}}},
      {"CALC_SALINITY ON\nSALINITY_IC_DATASET sal.h5 \"Datasets/S0\"\n", SAL_PRINT,
       {{"Salinity Transport:", "ON"},
        {"  Initial Condition File:", "sal.h5"},
        {"  Initial Condition Dataset:", "Datasets/S0"},
        {"  Salinity Max Iterations:", "30"}}},
      {"CALC_SALINITY ON\nSALINITY_IC_SCATTERSET pts.xyz\n", SAL_PRINT,
       {{"Salinity Transport:", "ON"}, {"  Initial Condition Scatter:", "pts.xyz"}, {"  Salinity Max Iterations:", "30"}}},
      {"CALC_HEAT ON\nHEAT_IC 21.25\n", HEAT_PRINT,
       {{"Temperature Transfer:", "ON"},
        {"  Initial Water Temperature:", "21.250"},
        {"  Temperature Max Iterations:", "30"}}},
      {"CALC_HEAT ON\nHEAT_IC_DATASET temp.h5 \"Datasets/T0\"\n", HEAT_PRINT,
       {{"Temperature Transfer:", "ON"},
        {"  Initial Condition File:", "temp.h5"},
        {"  Initial Condition Dataset:", "Datasets/T0"},
        {"  Temperature Max Iterations:", "30"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetUp();
    // The cards must be read before the expected text is built, because the file names below are
    // taken from the records they fill.
    cards(c.text);
    std::string want = "\n";
    for (const auto& [label, value] : c.lines) {
      std::string v = value;
      // The file of a dataset card is shown as the card reader keeps it.
      if (v == "sal.h5") v = g_sal.salicfile;
      if (v == "temp.h5") v = g_heat.heaticfile;
      want += summary_value_line(label, v) + "\n";
    }
    EXPECT_EQ(block(c.print), want);
  }
}

}  // namespace
