// Command line, console prompts, run modes and the run's file names; banner and error stops of
// the real program.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "main/tqr2d.h"
#include "steering/steer_def.h"
#include "support/test_support.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

using namespace tqr;
namespace fs = std::filesystem;
using tqrtest::contains_in_order;
using tqrtest::read_file;

namespace {

// Each test works in a fresh case folder that is also the working folder, with the run state
// as the program has it just before the command line is read.
struct CommandLine : ::testing::Test {
  tqrtest::StopGuard guard;
  // Members are destroyed after TearDown, which has by then gone back to the old working folder,
  // so the temporary folder is no longer the current one when this object's destructor runs.
  tqrtest::TempDir dir;
  // Read while the fixture is being built, before SetUp changes folder, so it still holds the
  // folder the test program was working in.
  fs::path old_cwd = fs::current_path();
  // Copies of the two globals, put back in TearDown so that one test's run does not leak into the
  // next. g_steer has no copy here: STEERING_DEFAULT sets it before and after each test instead.
  RUN_DEF saved_run = g_run;
  DIAG_DEF saved_diag = g_diag;

  void SetUp() override {
    fs::current_path(dir.path());
    g_run = RUN_DEF{};
    STEERING_DEFAULT();
    // A name without a folder resolves in the working folder, which is now the temporary one.
    // GET_COM_ARG may move the name into the case's folder, so a test that makes several runs and
    // relies on this start has to set it again.
    g_diag.dgfile = "TQR_DIAG.txt";
  }
  void TearDown() override {
    // Closed while the working folder and g_diag are still the test's own. The next test then
    // starts with no stream open on this test's file.
    diag_file().close();
    fs::current_path(old_cwd);
    g_run = saved_run;
    g_diag = saved_diag;
    STEERING_DEFAULT();
  }

  // Runs GET_COM_ARG with the arguments and console input; returns the console output.
  std::string run(const std::vector<std::string>& args, const std::string& input = "") {
    // The text stands in for the keyboard. With the default empty input, a prompt would meet the
    // end of the input and stop the run, so a test that passes only arguments also shows that
    // nothing was asked.
    std::istringstream in(input);
    return tqrtest::capture_stdout([&] { GET_COM_ARG(args, in); });
  }
  // Runs GET_COM_ARG expecting an error stop; returns the diagnostic file's text.
  std::string run_error(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    // The exception leaves capture_stdout before it can return the console text, so the message is
    // taken from the diagnostic file. That file is read from the test's top folder, so this helper
    // suits only errors raised while g_diag.dgfile still points there.
    EXPECT_THROW(tqrtest::capture_stdout([&] { GET_COM_ARG(args, in); }), StopRequest);
    return read_file(dir.path() / "TQR_DIAG.txt");
  }
};

// Shared by the in-process tests and the tests that start the program, so a change of the prompt's
// wording is made in one place.
const std::string kFirstPrompt =
    " Enter TQR-Flow Card File, TQR-Wave Sim File, or \"Tools\" and Press <RETURN>";

}  // namespace

TEST_F(CommandLine, CardFileAloneIsAFlowRun) {
  dir.write("runs/case.tqcards", "GRID_FILE \"grid.h5\"\n");
  run({"runs/case.tqcards"});
  // The modes these tests expect are 1 for waves only, 2 for flow only, 3 for flow coupled with a
  // wave file and 4 for flow with wave datasets.
  EXPECT_EQ(g_run.couplingmode, 2);
  EXPECT_TRUE(g_run.flowon);
  EXPECT_FALSE(g_run.waveon);
  EXPECT_EQ(g_run.flowpath, "runs/");
  EXPECT_EQ(g_run.casename, "case");
  EXPECT_EQ(g_run.ctlfile, "runs/case.tqcards");
  EXPECT_EQ(g_run.mpfile, "runs/case_mp.h5");
  // The card gives a bare "grid.h5", and the card file's folder "runs/" is put before it. The
  // telescoping name below comes from the case name instead, and is set although no such file
  // exists.
  EXPECT_EQ(g_run.gridfile, "runs/grid.h5");
  EXPECT_EQ(g_run.telfile, "runs/case.tel");
  EXPECT_EQ(g_run.wavepath, "runs/");  // the wave folder follows the card file's
  EXPECT_EQ(g_diag.dgfile, "runs/TQR_DIAG.txt");
  // -1 marks an interval that was not given; a flow-only run keeps it.
  EXPECT_EQ(g_steer.steerinterval, -1.0f);
}

TEST_F(CommandLine, ExtensionIsComparedInLowerCaseAndKeptAsGiven) {
  // An empty card file is enough: the coupling mode and the names come from the argument, and
  // without a GRID_FILE card the grid name stays empty.
  dir.write("run.TQCARDS", "");
  run({"run.TQCARDS"});
  EXPECT_EQ(g_run.couplingmode, 2);
  EXPECT_EQ(g_run.ctlfile, "run.TQCARDS");
  EXPECT_EQ(g_run.casename, "run");
  EXPECT_EQ(g_run.telfile, "run.tel");
  EXPECT_TRUE(g_run.gridfile.empty());
  EXPECT_EQ(g_diag.dgfile, "TQR_DIAG.txt");  // no folder: the working folder's file
}

TEST_F(CommandLine, CartesianGridFileNeedsNoTelescopingFile) {
  // Of the two GRID_FILE cards the first one counts. The second neither replaces the grid name nor
  // brings a telescoping file back.
  dir.write("c/case.tqcards", "GRID_FILE  mygrid.cart\nGRID_FILE other.tel\n");
  run({"c/case.tqcards"});
  EXPECT_EQ(g_run.gridfile, "c/mygrid.cart");
  EXPECT_TRUE(g_run.telfile.empty());
  // The value is the card's first free-format item and its extension is compared in any case
  // (a comment after it, a comma before it or capitals once asked for a .tel file instead).
  const std::pair<std::string, std::string> cases[] = {
      {"GRID_FILE  \"sub/grid.CART\"", "sub/grid.CART"},  // a value with a folder is taken as it is
      {"GRID_FILE grid.cart ! comment", "d/grid.cart"},
      {"GRID_FILE,\"g.cart\"", "d/g.cart"},
      {"GRID_FILE g.CART", "d/g.CART"},
  };
  for (const auto& [line, grid] : cases) {
    SCOPED_TRACE(line);
    dir.write("d/case.tqcards", line + "\n");
    // GET_COM_ARG fills the globals without this test knowing what it clears, so every pass starts
    // from defaults. A grid name left by the previous line could otherwise hide a card that was
    // not read.
    g_run = RUN_DEF{};
    STEERING_DEFAULT();
    run({"d/case.tqcards"});
    EXPECT_EQ(g_run.gridfile, grid);
    EXPECT_TRUE(g_run.telfile.empty()) << g_run.telfile;
  }
}

// A telescoping file named after the case that exists is taken even beside a Cartesian grid card.
TEST_F(CommandLine, ExistingTelescopingFileIsTakenBesideACartesianGrid) {
  dir.write("c/case.tqcards", "GRID_FILE  mygrid.cart\n");
  // This file is the only difference from the first run of the test above, where the same .cart
  // card leaves telfile empty.
  dir.write("c/case.tel", "telescoping grid\n0 0 0 0\n");
  run({"c/case.tqcards"});
  EXPECT_EQ(g_run.gridfile, "c/mygrid.cart");
  EXPECT_EQ(g_run.telfile, "c/case.tel");
}

TEST_F(CommandLine, CardFileNamingAWaveFileIsCoupledWithoutPrompts) {
  dir.write("case.tqcards",
            "GRID_FILE grid.tel\n"
            "END_PARAMETERS\n"
            "WAVE_SIM_FILE \"waves/bay.sim\"\n");  // after END_PARAMETERS: still counts
  // No console input is supplied, so a prompt for the wave file or the interval would end in a
  // StopRequest.
  std::string out = run({"case.tqcards"});
  EXPECT_EQ(g_run.couplingmode, 3);
  EXPECT_TRUE(g_run.flowon);
  EXPECT_TRUE(g_run.waveon);
  EXPECT_EQ(g_run.wavesimfile, "bay.sim");
  EXPECT_EQ(g_run.wavepath, "waves/");
  // The default of a coupled run is three hours, kept in seconds: 3 x 3600 = 10800.
  EXPECT_EQ(g_steer.steerinterval, 10800.0f);
  EXPECT_EQ(out.find("Type"), std::string::npos) << out;
}

TEST_F(CommandLine, WaveDatasetCardGivesDatasetMode) {
  // An empty file is no valid HDF5 file, so this passes only while the mode and the dataset path
  // are taken from the card without opening the data.
  dir.write("w/waves.h5", "");
  dir.write("w/case.tqcards", "WAVE_HEIGHT_DATASET \"waves.h5\" \"Datasets/Height\"\n");
  run({"w/case.tqcards"});
  EXPECT_EQ(g_run.couplingmode, 4);
  EXPECT_TRUE(g_run.waveon);
  EXPECT_EQ(g_steer.whgtpath, "Datasets/Height");
  EXPECT_EQ(g_steer.steerinterval, -1.0f);  // only coupled runs get a default interval
}

TEST_F(CommandLine, TwoFilesInEitherOrderAreCoupled) {
  // card.sim is never created: a wave file named on a card is not looked for here, while one given
  // as an argument must exist (see FileArgumentErrors).
  dir.write("case.tqcards", "WAVE_SIM_FILE card.sim\n");
  dir.write("cmd.sim", "");
  run({"case.tqcards", "cmd.sim"});
  EXPECT_EQ(g_run.couplingmode, 3);
  EXPECT_EQ(g_run.wavesimfile, "cmd.sim");  // the command line's file replaces the card's

  // The second order needs a fresh state, or the mode and wave file left by the first run could
  // satisfy the checks.
  g_run = RUN_DEF{};
  STEERING_DEFAULT();
  run({"cmd.sim", "case.tqcards"});
  EXPECT_EQ(g_run.couplingmode, 3);
  EXPECT_EQ(g_run.wavesimfile, "card.sim");  // the card read later replaces the argument
  EXPECT_EQ(g_steer.steerinterval, 10800.0f);
}

TEST_F(CommandLine, BareWaveFileNameKeepsTheFolderItWasFoundIn) {
  dir.write("runs/a.tqcards", "");
  dir.write("runs/b.tqcards", "WAVE_SIM_FILE bay.sim\n");
  dir.write("bay.sim", "");
  run({"runs/a.tqcards", "bay.sim"});
  EXPECT_EQ(g_run.wavepath, "");  // checked and found in the working folder
  EXPECT_EQ(g_run.wavesimfile, "bay.sim");

  g_run = RUN_DEF{};
  STEERING_DEFAULT();
  // bay.sim exists in the working folder and not in runs/, so the expected "runs/" shows that the
  // folder comes from the card file's place and not from a search.
  run({"runs/b.tqcards"});
  EXPECT_EQ(g_run.wavepath, "runs/");  // a card's bare name is relative to the card file
  EXPECT_EQ(g_run.couplingmode, 3);
}

TEST_F(CommandLine, SteeringIntervalAndOptionArguments) {
  dir.write("a.tqcards", "");
  dir.write("b.sim", "");
  struct Case {
    std::vector<std::string> args;
    float interval;
    int wse, vel, zb;
  };
  // Hours become seconds, so 0.5 gives 1800. Zero is kept as a real interval, while -2 falls back
  // to the three-hour default. Options left out stay at 3, 1 and 1, a word after the last option
  // is ignored, and --non-interactive does not take an option's place: in the last row the level
  // option is 2 and the velocity option stays 1.
  const Case cases[] = {
      {{"a.tqcards", "b.sim", "0.5"}, 1800.0f, 3, 1, 1},
      {{"a.tqcards", "b.sim", "0"}, 0.0f, 3, 1, 1},
      {{"a.tqcards", "b.sim", "-2"}, 10800.0f, 3, 1, 1},
      {{"b.sim", "a.tqcards", "2", "7"}, 7200.0f, 7, 1, 1},  // options are taken unchecked
      {{"a.tqcards", "b.sim", "1", "0", "0", "2", "extra"}, 3600.0f, 0, 0, 2},
      {{"a.tqcards", "b.sim", "1", "2", "--non-interactive"}, 3600.0f, 2, 1, 1},
  };
  for (const auto& c : cases) {
    g_run = RUN_DEF{};
    STEERING_DEFAULT();
    run(c.args);
    EXPECT_EQ(g_run.couplingmode, 3) << c.args[2];
    EXPECT_FLOAT_EQ(g_steer.steerinterval, c.interval) << c.args[2];
    EXPECT_EQ(g_steer.wseopt, c.wse) << c.args[2];
    EXPECT_EQ(g_steer.velopt, c.vel) << c.args[2];
    EXPECT_EQ(g_steer.zbopt, c.zb) << c.args[2];
  }
}

TEST_F(CommandLine, FileArgumentErrors) {
  dir.write("case.tqcards", "");
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  // A name whose extension is not known, or that has none, gives "File not found"; a known
  // extension on a missing file gives "does not exist". Both messages print the name in lower
  // case, so NoExt is expected as noext.
  const Case cases[] = {
      {{"x.foo"}, " ERROR:  File not found: x.foo"},
      {{"case.tqcards", "3"}, " ERROR:  File not found: 3"},  // the interval follows two file names
      {{"NoExt"}, " ERROR:  File not found: noext"},
      {{"sub/missing.tqcards"}, " ERROR:  sub/missing.tqcards does not exist"},
      {{"Waves/Missing.SIM"}, " ERROR:  waves/missing.sim does not exist"},
      {{"case.tqcards", "nope.sim"}, " ERROR:  nope.sim does not exist"},
  };
  for (const auto& c : cases) {
    // The whole text of the file is compared below, so nothing from the previous case may remain
    // in it.
    fs::remove(dir.path() / "TQR_DIAG.txt");
    g_run = RUN_DEF{};
    STEERING_DEFAULT();
    g_diag.dgfile = "TQR_DIAG.txt";
    EXPECT_EQ(run_error(c.args), "\n" + c.line + "\n") << c.args[0];
  }
}

TEST_F(CommandLine, NonNumericArgumentsStopTheRun) {
  dir.write("a.tqcards", "");
  dir.write("b.sim", "");
  EXPECT_TRUE(contains_in_order(run_error({"a.tqcards", "b.sim", "three"}),
                                {" ERROR: Invalid steering interval argument: three"}));
  // The first message must not be there when the second is looked for. This time the interval "1"
  // is valid, so reading goes on to the level option, which must be a whole number and refuses
  // 1.5.
  fs::remove(dir.path() / "TQR_DIAG.txt");
  EXPECT_TRUE(contains_in_order(run_error({"a.tqcards", "b.sim", "1", "1.5"}),
                                {" ERROR: Invalid water level option argument: 1.5"}));
}

TEST_F(CommandLine, OlderFlowFileKindIsRefused) {
  // The argument is old.FLP, so the test also covers an extension in capitals; the message names
  // the file in lower case.
  dir.write("old.flp", "");
  EXPECT_TRUE(contains_in_order(run_error({"old.FLP"}),
                                {" ERROR:  old.flp: flow files of the older .flp kind"}));
}

TEST_F(CommandLine, PromptsForACardFileThenAWaveFileAndInterval) {
  dir.write("case.tqcards", "");
  dir.write("wv/bay.sim", "");
  // The answers are the card file, an empty line, the wave file and 2 hours. The empty line is
  // passed over and not taken as an answer, since the wave file is still read after it; 2 hours
  // give 7200 s.
  std::string out = run({}, "case.tqcards\n\nwv/bay.sim\n2\n");
  EXPECT_TRUE(contains_in_order(
      out, {"\n" + kFirstPrompt + "\n", " Type name of TQR-Wave Sim File\n",
            " or type 0 for none and Press <RETURN>\n", " Type the steering interval\n",
            " in hours and Press <RETURN>\n",
            " --Using steering card values or wave steering parameter defaults\n"}))
      << out;
  EXPECT_EQ(g_run.couplingmode, 3);
  EXPECT_EQ(g_run.wavesimfile, "bay.sim");
  EXPECT_EQ(g_run.wavepath, "wv/");
  EXPECT_FLOAT_EQ(g_steer.steerinterval, 7200.0f);
  // With a wave file named, the level, velocity and bed methods are not asked for. They are asked
  // in OptionPromptsWhenNoWaveFileIsNamed.
  EXPECT_EQ(out.find("Select the method"), std::string::npos);
}

TEST_F(CommandLine, PromptedWaveFileTakesTheSimExtension) {
  dir.write("case.tqcards", "");
  // Only bay.txt exists, yet the run is expected to name bay.sim: the extension typed at the
  // prompt is replaced.
  dir.write("bay.txt", "");
  run({}, "case.tqcards\nbay.txt\n-1\n");
  EXPECT_EQ(g_run.wavesimfile, "bay.sim");
  EXPECT_EQ(g_steer.steerinterval, 10800.0f);  // a non-positive answer gives three hours
}

TEST_F(CommandLine, PromptsForACardFileAfterAWaveFile) {
  dir.write("bay.sim", "");
  dir.write("flow/case.tqcards", "STEERING_INTERVAL 0.25\n");
  // Exactly two answers are supplied. The interval comes from the card, 0.25 h x 3600 = 900 s, and
  // a third prompt would meet the end of the input and stop the run.
  std::string out = run({"--non-interactive"}, "bay.sim\nflow/case.tqcards\n");
  EXPECT_FALSE(g_diag.interactive);
  EXPECT_TRUE(contains_in_order(out, {kFirstPrompt, " Type name of TQR-Flow Card File\n",
                                      "   or type 0 for none and Press <RETURN>\n"}))
      << out;
  EXPECT_EQ(g_run.couplingmode, 3);
  EXPECT_EQ(g_run.ctlfile, "flow/case.tqcards");
  EXPECT_EQ(g_run.flowpath, "flow/");
  EXPECT_EQ(g_run.wavepath, "");  // named at the prompt without a folder: the working folder
  EXPECT_FLOAT_EQ(g_steer.steerinterval, 900.0f);  // from the card: no interval prompt
  EXPECT_EQ(out.find("Type the steering interval"), std::string::npos);
}

TEST_F(CommandLine, DecliningTheSecondFileGivesSingleModelRuns) {
  dir.write("case.tqcards", "");
  dir.write("wv/bay.sim", "");
  // Either "0" here or the word "none" in the last run below declines the second file.
  run({}, "case.tqcards\n0\n");
  EXPECT_EQ(g_run.couplingmode, 2);

  dir.write("my runs/my case.tqcards", "");
  g_run = RUN_DEF{};
  STEERING_DEFAULT();
  g_diag.dgfile = "TQR_DIAG.txt";
  // The quotes keep the blanks of the folder and file name together, and the text after the
  // closing quote is not part of the name.
  run({}, "\"my runs/my case.tqcards\" ! quoted: blanks kept\n0\n");
  EXPECT_EQ(g_run.couplingmode, 2);
  EXPECT_EQ(g_run.ctlfile, "my runs/my case.tqcards");
  EXPECT_EQ(g_diag.dgfile, "my runs/TQR_DIAG.txt");

  g_run = RUN_DEF{};
  STEERING_DEFAULT();
  // The run before moved this name into "my runs/"; the next one has to start from the working
  // folder, as a newly started program does.
  g_diag.dgfile = "TQR_DIAG.txt";
  run({}, "wv/bay.sim\nnone\n");
  EXPECT_EQ(g_run.couplingmode, 1);
  EXPECT_EQ(g_run.casename, "bay");
  EXPECT_EQ(g_diag.dgfile, "wv/TQR_DIAG.txt");  // a wave-only run reports in the wave folder
  EXPECT_TRUE(g_run.ctlfile.empty());
}

TEST_F(CommandLine, OptionPromptsWhenNoWaveFileIsNamed) {
  dir.write("case.tqcards", "STEERING_INTERVAL 1\n");
  // After the card file come one answer each for the water level, the current velocity and the bed
  // elevation, all out of range on purpose.
  std::string out = run({}, "case.tqcards\n7\n-1\n5\n");
  EXPECT_TRUE(contains_in_order(out, {" Select the method for estimating the wave\n",
                                      " water levels from below and Press <RETURN>\n",
                                      "   3 - wse(wave_time,wave_grid)=wse(flow_time,flow_grid)\n",
                                      "         +tide(wave_time)-tide(flow_time)\n",
                                      " current velocities from below and Press <RETURN>\n",
                                      " bed elevations from below and Press <RETURN>\n",
                                      "   1 - zb(wave_time,wave_grid)=zb(flow_time,flow_grid)\n"}))
      << out;
  EXPECT_EQ(g_steer.wseopt, 3);  // clamped to 0..3
  // -1 is raised to the lowest choice, 0, and not replaced by the default of 1.
  EXPECT_EQ(g_steer.velopt, 0);
  // 5 ends as 1. Answers at the prompt are limited, whereas the same option on the command line is
  // taken unchecked, such as the 2 in SteeringIntervalAndOptionArguments.
  EXPECT_EQ(g_steer.zbopt, 1);
}

TEST_F(CommandLine, ConsoleInputThatEndsStopsTheRun) {
  EXPECT_TRUE(contains_in_order(run_error({}, ""),
                                {" ERROR: Console input ended before an answer was given"}));
  fs::remove(dir.path() / "TQR_DIAG.txt");
  dir.write("a.tqcards", "");
  dir.write("b.sim", "");
  g_run = RUN_DEF{};
  STEERING_DEFAULT();
  // Both files are accepted first, so "soon" is read as the answer to the interval prompt, where a
  // number is needed.
  EXPECT_TRUE(contains_in_order(run_error({}, "a.tqcards\nb.sim\nsoon\n"),
                                {" ERROR: Invalid steering interval: soon"}));
}

TEST_F(CommandLine, SchemeDispatchStopsOnSchemesOtherThanImplicitAndExplicit) {
  // 2 is the number that the card SOLUTION_SCHEME SEM leads to (see
  // SemiImplicitSchemeStopsInTheCaseFolder); -1 stands for a number below the valid ones.
  for (int nfsch : {2, -1}) {
    fs::remove(dir.path() / "TQR_DIAG.txt");
    EXPECT_THROW(tqrtest::capture_stdout([&] { FLOW_SCHEME_DISPATCH(nfsch); }), StopRequest);
    EXPECT_EQ(
        read_file(dir.path() / "TQR_DIAG.txt"),
        "\n ERROR: Cannot determine flow mode (EXP or IMP)\n Solution scheme option nfsch = " +
            std::to_string(nfsch) + "\n");
  }
}

// ---------------------------------------------------------------- the real program

namespace {

std::vector<std::string> banner() {
  // HEADER_LINES builds its text from the version fields in g_run, so they have to be set first.
  // The test process does this itself because it does not go through the program's own start.
  SET_VERSION_RECORD();
  return HEADER_LINES();
}

// The banner as written: the frame, testing and name lines padded to 59 columns.
std::string banner_text() {
  std::string t;
  // Each line, the empty first and last ones included, ends in a newline. Later tests compare this
  // text with the program's output character for character.
  for (const auto& l : banner()) t += l + "\n";
  return t;
}

}  // namespace

TEST(Program, BannerLines) {
  const auto lines = banner();
  // Fatal on failure, because the fixed indices below and size() - 2 would otherwise read outside
  // the list.
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines.front(), "");
  EXPECT_EQ(lines.back(), "");
  // One blank and 58 stars make 59 columns, the same width as the padded lines checked below.
  EXPECT_EQ(lines[1], " " + std::string(58, '*'));
  EXPECT_EQ(lines[lines.size() - 2], lines[1]);
  for (size_t k = 2; k <= 4; ++k) {
    EXPECT_EQ(lines[k].size(), 59u);
    EXPECT_EQ(lines[k][0], ' ');  // centred
  }
  EXPECT_TRUE(contains_in_order(banner_text(), {"       TQR2D, Version 5.4.4.4 RELEASE for Linux\n",
                                                "               Last updated - 05/19/2025\n"}));
  EXPECT_EQ(banner_text().find("testing purposes"), std::string::npos);
  g_run.isrelease = false;
  EXPECT_NE(rtrim(HEADER_LINES()[5]).find("This version is for testing purposes only!"),
            std::string::npos);
  EXPECT_NE(HEADER_LINES()[6].find("5.4.4.4 BETA for Linux"), std::string::npos);
  g_run.isdevel = true;
  g_run.vbuild = 0;
  EXPECT_NE(HEADER_LINES()[6].find("Version 5.4.4 DEVELOPMENTAL for Linux"), std::string::npos);
  // These tests have no fixture that saves g_run, so the version record is set again after the
  // changes above.
  SET_VERSION_RECORD();
}

TEST(Program, NoArgumentsShowsTheBannerAndThePrompt) {
  tqrtest::TempDir dir;
  auto r = tqrtest::run_tqr2d(dir.str(), {}, "");
  EXPECT_TRUE(contains_in_order(r.out, {banner_text(), "\n" + kFirstPrompt + "\n"})) << r.out;
  // rfind with position 0 can match only at the start of the text, so this is a "begins with"
  // check.
  EXPECT_EQ(r.out.rfind(banner_text(), 0), 0u) << r.out;  // the banner comes first
  EXPECT_EQ(r.status, 1);                                 // the input ended at the prompt
  EXPECT_EQ(read_file(dir.path() / "TQR_DIAG.txt").rfind(banner_text(), 0), 0u);
}

TEST(Program, UnknownFileStopsWithoutWaitingWhenNonInteractive) {
  tqrtest::TempDir dir;
  // The old file starts with the same banner, so a check of the beginning alone could not tell a
  // new file from one that was appended to. The comparison of the whole text below can.
  dir.write("TQR_DIAG.txt", banner_text() + "\n old run\n");  // an earlier run's diagnostics
  auto r = tqrtest::run_tqr2d(dir.str(), {"x.foo", "--non-interactive"}, "");
  const std::string error = "\n ERROR:  File not found: x.foo\n";
  EXPECT_EQ(r.status, 1);
  // Equality of the whole output also rules out a prompt or a pause after the error.
  EXPECT_EQ(r.out, banner_text() + error);
  EXPECT_EQ(read_file(dir.path() / "TQR_DIAG.txt"), banner_text() + error);  // created afresh
}

TEST(Program, InteractiveErrorPausesForEnter) {
  tqrtest::TempDir dir;
  // The single newline answers the pause that follows the error. The pause is console text only
  // and must not reach the diagnostic file.
  auto r = tqrtest::run_tqr2d(dir.str(), {"x.foo"}, "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains_in_order(
      r.out, {" ERROR:  File not found: x.foo\n", " Press <enter> key to continue.\n"}));
  EXPECT_EQ(read_file(dir.path() / "TQR_DIAG.txt").find("Press <enter>"), std::string::npos);
}

TEST(Program, NonInteractiveAloneStillPrompts) {
  tqrtest::TempDir dir;
  // The option is not counted as a file name, so the first prompt still appears and is answered
  // from the input; what the option removes is the pause after the error.
  auto r = tqrtest::run_tqr2d(dir.str(), {"--non-interactive"}, "x.bad\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains_in_order(r.out, {kFirstPrompt, " ERROR:  File not found: x.bad\n"}))
      << r.out;
  EXPECT_EQ(r.out.find("Press <enter>"), std::string::npos);
}

TEST(Program, ToolsWordIsNotAFileName) {
  tqrtest::TempDir dir;
  // The word is accepted in either case, and so is a name ending in .tools. The exit status is not
  // checked here, only that the banner comes first and that no file error or first prompt appears.
  for (const char* a : {"TOOLS", "Tools", "x.tools"}) {
    auto r = tqrtest::run_tqr2d(dir.str(), {a, "--non-interactive"}, "");
    EXPECT_EQ(r.out.rfind(banner_text(), 0), 0u) << a;
    EXPECT_EQ(r.out.find("File not found"), std::string::npos) << a << r.out;
    EXPECT_EQ(r.out.find("Enter TQR-Flow Card File"), std::string::npos) << a;
  }
}

TEST(Program, WaveOnlyRunReportsInTheSimulationFolder) {
  tqrtest::TempDir dir;
  dir.write("waves/bay.sim", "");
  auto r = tqrtest::run_tqr2d(dir.str(), {"waves/bay.sim", "--non-interactive"}, "");
  // The banner is written before the arguments decide the folder, so it stays in the working
  // folder, and later messages go to waves/ without it.
  EXPECT_EQ(read_file(dir.path() / "TQR_DIAG.txt"), banner_text());  // only the banner here
  const std::string wave_diag = read_file(dir.path() / "waves" / "TQR_DIAG.txt");
  EXPECT_FALSE(wave_diag.empty()) << r.out;
  EXPECT_EQ(wave_diag.find("TQR2D, Version"), std::string::npos);
}

// Numbers beyond the range of their item are errors with a message, not arithmetic traps (the
// program runs with floating-point traps on); an overflow in arithmetic is an error stop like
// any other, reported on the console and in the diagnostic file.
TEST(Program, OutOfRangeNumbersStopWithAnError) {
  struct Case {
    std::string cards;
    std::vector<std::string> args;
    std::string error;
  };
  // The limits differ by row: 1e400 is beyond double precision, 1e300 fits a double but not a
  // single-precision number (about 3.4e38), and 99999999999 is beyond a 32-bit integer
  // (2147483647). In the last two rows the hours fit, but the seconds do not: 1e36 x 3600 =
  // 3.6e39.
  const Case cases[] = {
      {"STEERING_INTERVAL 1e400\n", {"c.tqcards"},
       "\n ERROR: Invalid Card Specification:\n STEERING_INTERVAL 1e400\n   Invalid Card Value\n"
       "   Line 1 of c.tqcards\n"},
      {"", {"c.tqcards", "w.sim", "1e300"},
       "\n ERROR: Invalid steering interval argument: 1e300\n"
       "   The steering interval is a number of hours\n"},
      {"", {"c.tqcards", "w.sim", "1", "99999999999"},
       "\n ERROR: Invalid water level option argument: 99999999999\n   The option is an integer\n"},
      // Hours that overflow once in seconds: the card's or the argument's error, not a trap.
      {"STEERING_INTERVAL 1e38\n", {"c.tqcards"},
       "\n ERROR: Invalid Card Specification:\n STEERING_INTERVAL 1e38\n"
       "   Card value out of range in sec\n   Line 1 of c.tqcards\n"},
      {"", {"c.tqcards", "w.sim", "1e36"},
       "\n ERROR: Invalid steering interval argument: 1e36\n"
       "   The steering interval is a number of hours\n"},
  };
  for (const Case& c : cases) {
    tqrtest::TempDir dir;
    dir.write("c.tqcards", c.cards);
    dir.write("w.sim", "");
    std::vector<std::string> args = c.args;
    // Without this option the pause after the error would add text to the output, and the exact
    // comparisons below would fail.
    args.push_back("--non-interactive");
    auto r = tqrtest::run_tqr2d(dir.str(), args, "");
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_EQ(r.out, banner_text() + c.error);
    EXPECT_EQ(read_file(dir.path() / "TQR_DIAG.txt"), banner_text() + c.error);
  }
}

TEST(Program, SemiImplicitSchemeStopsInTheCaseFolder) {
  tqrtest::TempDir dir;
  // The card file names no grid, and the output holds nothing but the scheme error, so the stop
  // comes before a missing grid is reported.
  dir.write("c/case.tqcards", "SOLUTION_SCHEME SEM\n");
  auto r = tqrtest::run_tqr2d(dir.str(), {"c/case.tqcards", "--non-interactive"}, "");
  const std::string error =
      "\n ERROR: Cannot determine flow mode (EXP or IMP)\n Solution scheme option nfsch = 2\n";
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner_text() + error);
  // The case folder's file gets the error alone and the working folder's file the banner alone,
  // since the diagnostic file changes folder between the two.
  EXPECT_EQ(read_file(dir.path() / "c" / "TQR_DIAG.txt"), error);
  EXPECT_EQ(read_file(dir.path() / "TQR_DIAG.txt"), banner_text());
}
