// Options file of the wave model: its three forms, "std.dat", the resets and the report.
#include <gtest/gtest.h>

#include "utilities/stop.h"
#include "wave_fixture.h"

using tqr::g_wm;
using tqrtest::contains_in_order;
using wavetest::WaveCase;

namespace {

using Options = WaveCase;

// The cards are read from top to bottom, so this one file also shows that an unknown card is
// reported without stopping, that a projection block is skipped over, and that a repeated list
// card wins over the earlier one.
TEST_F(Options, Version2CardsSetOptionsAndListsUnknownCards) {
  const std::string out = read_options(
      "TQR_WAVE_STD 2\n"
      "! a comment line\n"
      "WV_ENABLE_MUDDY_BED OFF\n"
      "WV_ENABLE_WIND OFF\n"
      "WV_WETTING_DRYING OFF\n"
      "WV_NUM_THREADS 6\n"
      "WV_DIFFRACTION_INTENSITY 2.5\n"
      "WV_BREAKING_FORMULA BATTJES_JANSSEN_07\n"
      "WV_NOT_A_CARD 3\n"
      "HORIZONTAL_PROJECTION_BEGIN\n  SYSTEM UTM\nHORIZONTAL_PROJECTION_END\n"
      "WV_OBSERVATION_CELLS 1 4 5\n"
      "WV_OBSERVATION_CELLS 2 1 2\n  3 4\n"  // a second card replaces the list
      "WV_LIMIT_OBSERVATION_OUTPUT ON\n"
      "END_PARAMETERS\n"
      "WV_NUM_THREADS 9\n");
  EXPECT_TRUE(contains_in_order(out, {" Reading Options File with Card Format Version 2\n",
                                      " Card in TQR-Wave options file not recognized: WV_NOT_A_CARD\n"}))
      << out;
  // These three switches are stored inverted: OFF on the card becomes 1, and 0 stands for ON.
  EXPECT_EQ(g_wm.imud, 1);
  EXPECT_EQ(g_wm.iwnd, 1);
  EXPECT_EQ(g_wm.iwet, 1);
  EXPECT_EQ(g_wm.iproc, 6);  // nothing after END_PARAMETERS is read
  EXPECT_FLOAT_EQ(g_wm.akap, 2.5f);
  EXPECT_EQ(g_wm.iwvbk, 4);
  EXPECT_EQ(g_wm.kout, -2);  // the limit turns the count negative at END_PARAMETERS
  // The second dimension counts the cells; the first picks i (1) or j (2). Both are 1-based. The
  // pairs 1 2 and 3 4 come from two records, so a list may continue on the next line.
  ASSERT_EQ(g_wm.obscell.extent(2), 2);
  EXPECT_EQ(g_wm.obscell(1, 1), 1);
  EXPECT_EQ(g_wm.obscell(2, 1), 2);
  EXPECT_EQ(g_wm.obscell(1, 2), 3);
  EXPECT_EQ(g_wm.obscell(2, 2), 4);
}

TEST_F(Options, LimitWithoutEndParametersKeepsThePositiveCount) {
  // The limit card comes before the list, so the sign cannot be settled when it is read. Without
  // END_PARAMETERS the step that negates the count is not reached and kout stays 3.
  read_options("TQR_WAVE_STD 2\nWV_LIMIT_OBSERVATION_OUTPUT ON\nWV_OBSERVATION_CELLS 3 1 1 2 2 3 3\n");
  EXPECT_EQ(g_wm.kout, 3);
  read_options("TQR_WAVE_STD 2\nWV_LIMIT_OBSERVATION_OUTPUT ON\nWV_OBSERVATION_CELLS 3 1 1 2 2 3 3\n"
               "END_PARAMETERS\n");
  EXPECT_EQ(g_wm.kout, -3);
  // The negative sign is a flag on kout alone; the list still holds three cells, so its size must
  // be taken from the array or from the absolute count.
  EXPECT_EQ(g_wm.obscell.extent(2), 3);
}

TEST_F(Options, Version2Stops) {
  struct Case {
    std::string cards;
    std::vector<std::string> expect;
  };
  // Keywords are matched with their case, so "on" is refused. A gamma of 0 or 1.2 stops the run,
  // whereas one slightly outside the normal range is merely warned about in the next test. Short
  // lists and unclosed projection blocks stop as read errors.
  const std::vector<Case> cases = {
      {"WV_ROLLER_EFFECT 10_PERCENT\n", {" ERROR: Bad selection for WV_ROLLER_EFFECT\n", "case.opt, line 2\n"}},
      {"WV_ENABLE_WIND on\n", {" ERROR: Bad selection for WV_ENABLE_WIND\n"}},
      {"WV_SET_GAMMA_BJ78 0\n", {" ERROR: WV_SET_GAMMA_BJ78 - Invalid value\n"}},
      {"WV_SET_GAMMA_BJ78 1.2\n", {" ERROR: WV_SET_GAMMA_BJ78 - Invalid value\n"}},
      {"WV_NUM_THREADS many\n", {" ERROR: Error reading file: ", "case.opt\n", "   Line 2: "}},
      {"WV_OBSERVATION_CELLS 3 1 1 2 2\n", {" ERROR: Error reading file: ", "3 cells announced, 2 read"}},
      {"WV_NESTING_CELLS -2\n", {" ERROR: Negative cell count on WV_NESTING_CELLS: -2\n", "line 2"}},
      {"VERTICAL_PROJECTION_BEGIN\n UNITS METERS\n", {" ERROR: Error reading file: "}},
  };
  for (const Case& c : cases) {
    const std::string out = tqrtest::stop_text([&] { load_options("TQR_WAVE_STD 2\n" + c.cards); });
    EXPECT_TRUE(contains_in_order(out, c.expect)) << c.cards << out;
  }
}

TEST_F(Options, GammaOutsideTheNormalRangeWarnsAndStays) {
  // 0.9 is above the normal limit of 0.8 but below the refused 1.2, so the value is kept as given
  // after the warning.
  const std::string out = read_options("TQR_WAVE_STD 2\nWV_SET_GAMMA_BJ78 0.9\n");
  EXPECT_TRUE(contains_in_order(
      out, {" WARNING: WV_SET_GAMMA_BJ78 - Outside normal range of 0.4 <= [value] <= 0.8\n"}))
      << out;
  EXPECT_FLOAT_EQ(g_wm.gammabj78, 0.9f);
  const auto report = tqr::wave_options_report();
  // The gamma line is looked up from the end because it goes just before the closing line of the
  // report, after the tables.
  EXPECT_EQ(report[report.size() - 2], " User defined gamma value for Battjes-Janssen 1978:   0.90");
}

TEST_F(Options, TaggedForm) {
  // Values are found by their tag, so their order is free. The iarkr line comes first because
  // "!iark" is also the start of "!iarkr": a loose match would mix up the 4 and the 2.
  const std::string out = read_options(
      "TQR_WAVE_STD 1\n"
      "4        !iarkr backward\n"
      "2        !iark forward\n"
      "0.7      !ark\n"
      "0.2      !arkr\n"
      "3        !free !iwvb\n"
      "5        !iwvb\n" +
      std::string(75, ' ') + "!iproc\n" +  // column 76: not seen
      "2        !kout\n 7 8\n 9 10\n"
      "0        !inest\n"
      "1        !iroll\n");
  EXPECT_TRUE(contains_in_order(out, {"\n Waves: Reading Options File with Card Format Version 1\n"}))
      << out;
  EXPECT_EQ(g_wm.iarkr, 4);
  EXPECT_EQ(g_wm.iark, 2);
  EXPECT_FLOAT_EQ(g_wm.ark, 0.7f);
  EXPECT_FLOAT_EQ(g_wm.arkr, 0.2f);
  EXPECT_EQ(g_wm.iwvbk, 5);  // the "!free" line is ignored
  // The tag starts in column 76, past the part of the record that is searched, so iproc keeps its
  // default of 1.
  EXPECT_EQ(g_wm.iproc, 1);
  EXPECT_EQ(g_wm.kout, 2);
  ASSERT_EQ(g_wm.obscell.extent(2), 2);
  // The two records after the kout line are its cells, 7 8 and 9 10, so the j of the second cell
  // is 10.
  EXPECT_EQ(g_wm.obscell(2, 2), 10);
  EXPECT_EQ(g_wm.iroll, 1);  // read on the line after a count of 0
  EXPECT_EQ(g_wm.inest, 0);

  // A count of 0 reads no pairs either.
  read_options("TQR_WAVE_STD 1\n0 !kout\n3 !iproc\n");
  // Had the zero count still taken a record for pairs, the iproc line would have been swallowed
  // and the value 3 lost.
  EXPECT_EQ(g_wm.iproc, 3);
  EXPECT_EQ(g_wm.obscell.extent(2), 0);
  const std::string out2 = tqrtest::stop_text([&] { load_options("TQR_WAVE_STD 1\n2 !kout\n1 1\n"); });
  EXPECT_TRUE(contains_in_order(out2, {" ERROR: Error reading file: ", "!kout: 2 cells announced, 1 read"}))
      << out2;
}

TEST_F(Options, HeaderlessFormAndStdDat) {
  // Ten values: the other fifteen keep their defaults.
  read_options("0 1 2 0 0 0 1 1 1 0\n");
  // A first record of plain numbers, without the version word, selects form 0, where values are
  // assigned by position: here the second is icur, the third ibk and the ninth iark.
  EXPECT_EQ(g_wm.optsform, 0);
  EXPECT_EQ(g_wm.iprp, 0);
  EXPECT_EQ(g_wm.icur, 1);
  EXPECT_EQ(g_wm.ibk, 2);
  EXPECT_EQ(g_wm.iark, 1);
  EXPECT_FLOAT_EQ(g_wm.akap, 1.0f);
  EXPECT_EQ(g_wm.iproc, 1);

  // std.dat: ibk as a lower bound; iwet .. iroll replaced; kout only when all 25 were read.
  dir.write("std.dat", "1 0 2 0 4 0 1 0 0 0 1.5 0.3 0.6 0.4 3 0 0 0 0 0 1 0 2 0 0\n");
  // All 25 values are given here, with ibk, kout, iwet and isolv at 0, akap at 1.0 and iproc at 1,
  // so each different value checked below must have come from std.dat.
  std::string out = read_options("1 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 0 0 0 0 0 0 0 0 1 0 0\n");
  EXPECT_TRUE(contains_in_order(out, {" *** Reset dissipation index to           2 ***\n"})) << out;
  EXPECT_EQ(g_wm.ibk, 2);
  EXPECT_EQ(g_wm.kout, 4);
  EXPECT_EQ(g_wm.iwet, 1);
  EXPECT_FLOAT_EQ(g_wm.akap, 1.5f);
  EXPECT_EQ(g_wm.iwvbk, 3);
  EXPECT_EQ(g_wm.isolv, 1);
  EXPECT_EQ(g_wm.iproc, 2);

  // Seven values: the fifth asks for kout 4 and the seventh sets iwet to -1. The short record
  // still replaces iwet, but its kout is not taken over.
  dir.write("std.dat", "1 0 0 0 4 0 -1\n");
  read_options("1 0 0 0 0\n");
  EXPECT_EQ(g_wm.kout, 0);  // incomplete: kout kept
  EXPECT_EQ(g_wm.iwet, -1);

  // A std.dat asking for more observation cells than the card form listed.
  dir.write("std.dat", "1 0 0 0 3 0 0 0 0 0 1.0 0.0 0.5 0.3 0 0 0 0 0 0 0 0 1 0 0\n");
  // std.dat would raise kout to 3 while the card supplied one cell. Going on would leave two cells
  // without indices, so the run has to stop.
  out = tqrtest::stop_text([&] { load_options("TQR_WAVE_STD 2\nWV_OBSERVATION_CELLS 1 2 2\n"); });
  EXPECT_TRUE(contains_in_order(out, {" ERROR: std.dat gives 3 observation cells, the options file lists 1\n"}))
      << out;
}

TEST_F(Options, HeaderlessCellLists) {
  // The sixth value ends the option record. Then come two observation cells, matching the fifth
  // value, a nest count of 1 and its cell 7 8. Text after a pair is skipped.
  read_options("1 0 0 0 2 0\n3 4 the rest of the record is ignored\n5 6\n1\n7 8\n");
  // In the headerless form the lists are read by this separate call, which must come after
  // read_options because it needs the kout found there.
  tqr::wave_option_cell_lists();
  ASSERT_EQ(g_wm.obscell.extent(2), 2);
  EXPECT_EQ(g_wm.obscell(1, 1), 3);
  EXPECT_EQ(g_wm.obscell(2, 2), 6);
  ASSERT_EQ(g_wm.inest, 1);
  EXPECT_EQ(g_wm.nesti(1), 7);
  EXPECT_EQ(g_wm.nestj(1), 8);

  // Cells must lie on the grid.
  g_wm.ni0 = 7;
  // With 7 x 8 cells the listed cells fit and the check returns. Cutting nj0 to 5 puts the second
  // observation cell (5, 6) outside while the first, (3, 4), still fits.
  g_wm.nj0 = 8;
  tqr::wave_check_output_cells();
  g_wm.nj0 = 5;
  const std::string out = tqrtest::stop_text([] { tqr::wave_check_output_cells(); });
  EXPECT_TRUE(contains_in_order(out, {" ERROR: Observation cell 2 outside the wave grid: i = 5, j = 6\n",
                                      "case.opt\n", "   The grid has 7 x 5 cells\n"}))
      << out;

  read_options("1 0 0 0 0 0\n");  // no nest count record: none
  tqr::wave_option_cell_lists();
  EXPECT_EQ(g_wm.inest, 0);
}

TEST_F(Options, ResetsOfTheCoefficients) {
  // No friction type is chosen, so the coefficient 0.4 has no use and ends as 0. The other three
  // exceed their upper limits and are cut back, each with a message, in the order akap, ark, arkr.
  const std::string out = read_options(
      "TQR_WAVE_STD 2\nWV_DIFFRACTION_INTENSITY 5\nWV_BOTTOM_FRICTION_COEFF 0.4\n"
      "WV_FWD_REFLECTION_COEFF 1.5\nWV_BWD_REFLECTION_COEFF 1.5\n");
  EXPECT_TRUE(contains_in_order(out, {" *** diffraction coef akap > 4, reset to 4 ***\n",
                                      " *** norm reflect index ark > 1, reset to 1 ***\n",
                                      " *** sea reflect index arkr > 1, reset to 1 ***\n"}))
      << out;
  EXPECT_FLOAT_EQ(g_wm.akap, 4.0f);
  EXPECT_FLOAT_EQ(g_wm.bf, 0.0f);  // no friction: the coefficient is cleared without a message
  EXPECT_FLOAT_EQ(g_wm.ark, 1.0f);
  EXPECT_FLOAT_EQ(g_wm.arkr, 1.0f);

  // With a friction type chosen the coefficient is kept, and its upper limit of 1 applies: 3
  // becomes 1. No card sets akap, so its message must not appear.
  const std::string out2 =
      read_options("TQR_WAVE_STD 2\nWV_BOTTOM_FRICTION CONSTANT_MANNINGS\nWV_BOTTOM_FRICTION_COEFF 3\n");
  EXPECT_TRUE(contains_in_order(out2, {" *** bed friction index bf > 1, reset to 1 ***\n"})) << out2;
  EXPECT_FLOAT_EQ(g_wm.bf, 1.0f);
  EXPECT_EQ(out2.find("akap"), std::string::npos) << out2;
}

TEST_F(Options, SteeringRunNameSwitchesVoqaOff) {
  // The name must be set before the options are read, since it decides whether the VOQA card is
  // honoured. The same card gives 0 for this run and 1 for the ordinary name below.
  g_wm.simfile = "runs\\12swsteer.sim";
  read_options("TQR_WAVE_STD 2\nWV_OUTPUT_VOQA ON\n");
  EXPECT_EQ(g_wm.ivoqa, 0);
  g_wm.simfile = "runs/case.sim";
  read_options("TQR_WAVE_STD 2\nWV_OUTPUT_VOQA ON\n");
  EXPECT_EQ(g_wm.ivoqa, 1);
}

TEST_F(Options, FirstRecordWithoutAVersionStops) {
  // An empty file, a header word without its number and blank records all lack a usable first
  // record; none may fall through to the headerless form with default values.
  for (const std::string text : {"", "TQR_WAVE_STD\n", "\n\n"}) {
    const std::string out = tqrtest::stop_text([&] { load_options(text); });
    EXPECT_TRUE(contains_in_order(out, {" ERROR: Error reading the wave options file: ", "case.opt\n"}))
        << out;
  }
}

TEST_F(Options, ReportLayout) {
  // The report is built straight from g_wm, so no options file is read. The values not set here,
  // such as 0.5000 and 0.3000 for ark and arkr, are those the fixture starts with.
  g_wm.iprp = -1;
  g_wm.irs = 2;
  g_wm.kout = -3;
  g_wm.iwet = -1;
  g_wm.akap = 1.0f;
  g_wm.bf = 0.05f;
  g_wm.iproc = 4;
  g_wm.iroll = 2;
  // The layout is compared character by character: trailing blanks belong to the value rows,
  // coefficients have four decimals, and the last line is one space whereas the separators are
  // empty.
  const std::vector<std::string> expect = {
      " iprp    icur    ibk     irs    kout     ibnd     iwet    ibf     iark    iarkr",
      " -1       0       0       2      -3       0      -1       0       0       0     ",
      "",
      " akap    bf      ark     arkr   iwvbk    nonln    igrav   irunup  imud    iwnd ",
      " 1.0000  0.0500  0.5000  0.3000   0       0       0       0       0       0     ",
      "",
      " isolv   ivoqa   iproc   iview   iroll",
      "  0       0       4       0       2     ",
      "",
      " ",
  };
  EXPECT_EQ(tqr::wave_options_report(), expect);
}

}  // namespace
