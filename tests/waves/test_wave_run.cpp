// Wave runs of the real program: the beach example, the simulation file, options that ask for
// parts not built yet, structure files, and bad inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "support/test_support.h"
#include "utilities/diag_lib.h"
#include "wave_fixture.h"

namespace fs = std::filesystem;
using tqr::g_wm;
using tqrtest::contains_in_order;
using tqrtest::count_of;
using tqrtest::read_file;
using tqrtest::read_lines;

namespace {

// The example is copied to a temporary folder first, because the run writes its output files
// beside its inputs; the source tree stays unchanged and no old output can satisfy the checks.
TEST(WaveRun, BeachExample) {
  tqrtest::TempDir dir;
  fs::copy(fs::path(TQR_SOURCE_DIR) / "examples" / "beach", dir.path(), fs::copy_options::recursive);
  const auto r = tqrtest::run_tqr2d(dir.str(), {"beach.sim", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  // A rule of 46 asterisks after one blank. The first expected piece has a newline in front, so
  // the rule must start on a line of its own.
  const std::string stars = " " + std::string(46, '*') + "\n";
  const std::vector<std::string> banner = {"\n" + stars,
                                           " TQR-Wave V-3.4 Inline, last update Jan 2025\n", stars,
                                           stars, "\n"};
  EXPECT_TRUE(contains_in_order(r.out, banner)) << r.out;
  // The option table is checked through its printed rows: without further cards iprp is 1 and the
  // other nine values in its row are 0. IPROC is the thread count, 1 here.
  EXPECT_TRUE(contains_in_order(
      r.out, {" Reading Options File with Card Format Version 2\n\n", " IPROC=           1\n",
              " iprp    icur    ibk     irs    kout     ibnd     iwet    ibf     iark    iarkr\n",
              "  1       0       0       0       0       0       0       0       0       0\n",
              " isolv   ivoqa   iproc   iview   iroll\n", " \n inside time loop, itms =            1\n \n",
              "END OF SIMULATION"}))
      << r.out;
  // A zero status is not enough: a run that reports an error or a short input file and still
  // carries on must fail here too.
  EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("end of file encountered"), std::string::npos) << r.out;

  // The grid header of the wave field file: 120 columns, 161 rows, cells of 5 m.
  const auto wav = read_lines(dir.path() / "wavfld");
  // Stops the test before wav[0] is read from an empty vector.
  ASSERT_FALSE(wav.empty());
  std::istringstream h(wav[0]);
  int ni = 0, nj = 0;
  float dx = 0.0f;
  h >> ni >> nj >> dx;
  EXPECT_EQ(ni, 120);
  EXPECT_EQ(nj, 161);
  EXPECT_FLOAT_EQ(dx, 5.0f);

  // The diagnostic file repeats the banner and the reports, not the console-only lines.
  const std::string diag = read_file(dir.path() / "TQR_DIAG.txt");
  EXPECT_TRUE(contains_in_order(diag, {" TQR-Wave V-3.4 Inline, last update Jan 2025\n",
                                       " Reading Options File with Card Format Version 2\n",
                                       " iprp    icur    ibk     irs    kout",
                                       " 1.0000  0.0000  0.0000  0.0000   0"}))
      << diag;
  EXPECT_EQ(diag.find("IPROC="), std::string::npos);
  EXPECT_EQ(diag.find("inside time loop"), std::string::npos);
}

// make run: the example script runs the beach case in a fresh copy after the basic one.
TEST(WaveRun, ExampleScriptRunsTheBeachInItsOwnFolder) {
  // The script runs in cwd and the log goes to io, so the log file never lands among the files the
  // script makes. The single quotes keep paths with blanks whole in the shell.
  tqrtest::TempDir cwd;
  tqrtest::TempDir io;
  const fs::path log = io.path() / "log.txt";
  const std::string cmd = "cd '" + cwd.str() + "' && bash '" TQR_SOURCE_DIR
                          "/scripts/run-example.sh' '" TQR2D_EXE "' beach > '" + log.string() + "' 2>&1";
  // The commands are joined with &&, so a failed cd also gives a nonzero result. The log is the
  // only record of what went wrong, hence its text in the failure message.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << read_file(log);
  const std::string out = read_file(log);
  tqrtest::expect_no_sanitizer_report(out);
  const std::string tag = "Output of the beach example: ";
  const size_t p = out.find(tag);
  ASSERT_NE(p, std::string::npos) << out;
  // The folder name is what stands between the end of the tag and the end of that line; the tag's
  // own length is taken off the count as well as added to the start.
  const fs::path dest = out.substr(p + tag.size(), out.find('\n', p) - p - tag.size());
  // Paths compare by their text, not by the folder they lead to, so the temporary folder is
  // resolved first in case it is reached through a symbolic link.
  EXPECT_EQ(dest.parent_path(), fs::canonical(cwd.path()) / "out");
  EXPECT_TRUE(fs::exists(dest / "wavfld"));
  EXPECT_TRUE(contains_in_order(read_file(dest / "TQR_DIAG.txt"),
                                {"TQR-Wave V-3.4 Inline", "END OF SIMULATION"}));
  EXPECT_FALSE(fs::exists(fs::path(TQR_SOURCE_DIR) / "examples" / "beach" / "wavfld"));
}

// One run of the program in a folder holding just these files. The status defaults to 1 because
// the cases are mostly inputs that must stop the run; a case that should succeed has to set 0.
struct RunCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // relative name, text
  std::vector<std::string> expect;                         // in order, in the console text
  int status = 1;
};

// Each case gets a new folder, so no file of one case can hide a missing file in the next. The
// checks are EXPECT, not ASSERT, so one failing case does not keep the later ones from running.
void run_cases(const std::vector<RunCase>& cases, const std::string& sim = "case.sim") {
  for (const RunCase& c : cases) {
    tqrtest::TempDir dir;
    for (const auto& [rel, text] : c.files) dir.write(rel, text);
    const auto r = tqrtest::run_tqr2d(dir.str(), {sim, "--non-interactive"});
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
    EXPECT_TRUE(contains_in_order(r.out, c.expect)) << c.name << "\n" << r.out;
  }
}

// A wave case of the folder with these options.
std::vector<std::pair<std::string, std::string>> wave_case(const std::string& opts,
                                                           const std::string& sim_extra = "") {
  // The order of the entries matters: callers replace the simulation file as entry 0 and erase the
  // depth file as entry 2. Grid size 6 by 4 is what the output headers are later checked against.
  return {{"case.sim", wavetest::sim_text(sim_extra)},
          {"case.opt", "TQR_WAVE_STD 2\n" + opts},
          {"case.dep", wavetest::flat_depth(6, 4, 10.0f, 5.0f)},
          {"case.spc", wavetest::spectra(1)}};
}

TEST(WaveRun, SimulationFileAndRequiredFiles) {
  auto nodep = wave_case("");
  nodep.erase(nodep.begin() + 2);
  auto col5 = wave_case("");
  // The numbers start in column 5 instead of 11. The run then looks for the default options.std
  // although the OPTS line names case.opt, which is present in the folder.
  col5[0].second = "TQR 100.0 200.0 30.0\nOPTS  case.opt\n";
  auto slash = wave_case("");
  // The simulation file is given without a folder, so its folder is "./" and the depth name
  // becomes ".//bin/sh". A reader that took the name as absolute would find an existing file on
  // most systems and not report it missing.
  slash[0].second = "TQR       0 0 0\nOPTS  case.opt\nSPEC  case.spc\nDEP   /bin/sh\n";
  run_cases({
      {"missing depth file", nodep, {" ERROR: Could not find file: case.dep\n"}},
      {"numbers from column 5",
       col5,
       {" WARNING: Wave simulation file case.sim: the header line does not give x0, y0 and azimuth "
        "from column 11\n",
        " ERROR: Could not find file: options.std\n"}},
      // A name beginning with "/" stays in the simulation file's folder.
      {"absolute name", slash, {" ERROR: Could not find file: .//bin/sh\n"}},
      {"empty options file",
       {{"case.sim", wavetest::sim_text()}, {"case.opt", ""}, {"case.dep", "1 1 1\n1\n"},
        {"case.spc", wavetest::spectra(1)}},
       {" ERROR: Error reading the wave options file: case.opt\n"}},
  });
}

// The first number counts the structure lines. In each line the third number selects the kind: 1
// is reported as land, reef or trench, 2 as run-up and 7 as permeable breakwater.
TEST(WaveRun, StructureFileWithRunupCells) {
  tqrtest::TempDir dir;
  for (const auto& [rel, text] : wave_case("", "STRUC case.struc\n")) dir.write(rel, text);
  dir.write("case.struc", "3\n2 2 1 -2.0\n5 3 2 1.0\n4 1 7 6.0\n");
  const auto r = tqrtest::run_tqr2d(dir.str(), {"case.sim", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  // The options hold no radiation-stress card, so the 2 in the fourth column (irs) comes from the
  // single run-up cell alone.
  EXPECT_TRUE(contains_in_order(
      r.out, {" *** Land/reef/trench feature ***\n", "Total Struc 1 Cell(s):            1\n",
              " *** Wave run-up calculation ***\n", "Total Struc 2 Cell(s):             1\n",
              " *** Normal Permeable Breakwater ***\n", " " + std::string(35, '*') + "\n",
              // Run-up cells ask for radiation stresses and set-up.
              "  1       0       0       2       0       0       0       0       0       0\n"}))
      << r.out;
  // The summaries are console lines in a wave run.
  EXPECT_EQ(read_file(dir.path() / "TQR_DIAG.txt").find("Total Struc"), std::string::npos);
  // The two extra files follow from irs being 2; their headers must carry the same 6 by 4 grid as
  // the wave field.
  for (const char* f : {"radstress", "setup.wav", "wavfld"}) {
    const auto lines = read_lines(dir.path() / f);
    ASSERT_FALSE(lines.empty()) << f;
    std::istringstream h(lines[0]);
    int ni = 0, nj = 0;
    h >> ni >> nj;
    EXPECT_EQ(ni, 6) << f;
    EXPECT_EQ(nj, 4) << f;
  }
  // ibk stays 0 in the table above, so no breaking file is made.
  EXPECT_FALSE(fs::exists(dir.path() / "break"));
}

// The WAVE line gives the output the depth file's name. The run has to end with status 1, since
// opening that output for writing would destroy the input.
TEST(WaveRun, OutputNamedLikeAnInputStops) {
  run_cases({{"wave field over the depth file",
              wave_case("", "WAVE  case.dep\n"),
              {" ERROR: Wave output file is also an input file: case.dep\n"}}});
}

// The simulation file reader, in this process.
class SimFile : public wavetest::WaveCase {};

// Reads small simulation files directly and checks the names left in g_wm. This reaches cases a
// whole run would not show, such as which of two equal keywords wins.
TEST_F(SimFile, KeywordsAndFolders) {
  // The lines cover one rule each: a backslash path loses its folders, a lower-case keyword is
  // ignored so SPEC keeps spectra.in, the second WIND replaces the first, and blanks inside a name
  // are kept.
  const std::string sim = dir.write(
      "run/case.sim",
      "TQR       100.0 200.0 30.0\n"
      "DEP   C:\\other\\depth.dat\n"
      "SURGE water.lev\n"
      "NESTED nest.txt\n"
      "SPEC  spectra.in\n"
      "SPEC2 reverse.in\n"
      "spec  lower.in\n"
      "WIND  first.wnd\n"
      "WIND  second.wnd\n"
      "OBSE sub/obs.out\n"
      "FRIC  a name with blanks.dat\n");
  tqrtest::capture_stdout([&] { tqr::RDLFILES_INLINE(sim); });
  const std::string folder = dir.str() + "/run/";
  EXPECT_EQ(g_wm.files.dep, folder + "depth.dat");
  EXPECT_EQ(g_wm.files.sur, folder + "water.lev");
  EXPECT_EQ(g_wm.files.nest, folder + "nest.txt");
  EXPECT_EQ(g_wm.files.spec, folder + "spectra.in");
  EXPECT_EQ(g_wm.files.spec2, folder + "reverse.in");
  EXPECT_EQ(g_wm.files.wind, folder + "second.wnd");
  // In "OBSE sub/obs.out" the s stands in column 6 and is lost. The forward slash stays, unlike
  // the backslash folders of the DEP line.
  EXPECT_EQ(g_wm.files.obse, folder + "ub/obs.out");  // the name starts in column 7
  EXPECT_EQ(g_wm.files.fric, folder + "a name with blanks.dat");
  // No OPTS line was given, so the default name is used, but still in the simulation file's
  // folder. The set-up and total outputs below keep bare names without that folder.
  EXPECT_EQ(g_wm.files.opts, folder + "options.std");
  EXPECT_EQ(g_wm.files.setup, "setup.wav");
  EXPECT_EQ(g_wm.files.total, "total.wav");
  EXPECT_FLOAT_EQ(g_wm.wmx0, 100.0f);
  EXPECT_FLOAT_EQ(g_wm.wmy0, 200.0f);
  // The azimuth is in degrees: 30 gives a cosine of 0.866 and a sine of 0.5.
  EXPECT_NEAR(g_wm.wmcosaz, 0.8660254f, 1e-6f);
  EXPECT_NEAR(g_wm.wmsinaz, 0.5f, 1e-6f);

  // ETA is the same setting; another header word ignores the keyword lines.
  dir.write("run/b.sim", "RODELA    0 0 0\nETA   e.in\n");
  tqr::RDLFILES_INLINE(dir.str() + "/run/b.sim");
  EXPECT_EQ(g_wm.files.sur, folder + "e.in");
  dir.write("run/c.sim", "OTHER     0 0 0\nETA   e.in\n");
  tqr::RDLFILES_INLINE(dir.str() + "/run/c.sim");
  // The default eta.in, not the e.in of the previous call, shows that every reading starts again
  // from the defaults instead of keeping names in the shared g_wm.
  EXPECT_EQ(g_wm.files.sur, folder + "eta.in");

  // "none": the bare defaults; a missing file stops.
  tqr::RDLFILES_INLINE("none");
  EXPECT_EQ(g_wm.files.dep, "dep.in");
  const std::string out = tqrtest::stop_text([&] { tqr::RDLFILES_INLINE(folder + "missing.sim"); });
  EXPECT_TRUE(contains_in_order(out, {" ERROR: Wave file not found: " + folder + "missing.sim\n"})) << out;
}

// The cycle number is the digits between the last folder separator, of either kind, and
// "swsteer.sim"; without digits it is 0. The whole number counts, so 11 is not a first cycle
// although it ends in 1. A name shorter than the ending is simply refused.
TEST_F(SimFile, SteeringRunNames) {
  EXPECT_TRUE(tqr::steering_run_name("runs\\12swsteer.sim"));
  EXPECT_EQ(tqr::steering_cycle_number("runs\\12swsteer.sim"), 12);
  EXPECT_EQ(tqr::steering_cycle_number("runs/7swsteer.sim"), 7);
  EXPECT_EQ(tqr::steering_cycle_number("xxswsteer.sim"), 0);
  EXPECT_TRUE(tqr::first_cycle_name("runs\\1swsteer.sim"));
  EXPECT_FALSE(tqr::first_cycle_name("runs\\11swsteer.sim"));
  EXPECT_TRUE(tqr::second_cycle_name("runs\\2swsteer.sim"));
  EXPECT_FALSE(tqr::steering_run_name("runs\\12steer.sim"));
  EXPECT_FALSE(tqr::steering_run_name("sim"));
}

}  // namespace

namespace {

// The beach example with a current across it, Gauss-Seidel and every output that sums over the
// spectrum: the files are the same, byte for byte, on 1, 2, 4 and 8 threads.
TEST(WaveRun, EveryOutputIsTheSameOnAnyThreadCount) {
  const std::vector<std::string> files = {"wavfld", "break", "radstress", "setup.wav"};
  std::vector<std::string> first;
  for (const int threads : {1, 2, 4, 8}) {
    tqrtest::TempDir dir;
    fs::copy(fs::path(TQR_SOURCE_DIR) / "examples" / "beach", dir.path(), fs::copy_options::recursive);
    std::string opt = read_file(dir.path() / "beach.opt");
    // The cards go in front of END_PARAMETERS, which must be present in beach.opt: with no match,
    // insert would throw.
    opt.insert(opt.find("END_PARAMETERS"),
               "WV_MATRIX_SOLVER GAUSS-SEIDEL\nWV_BREAKING_OUTPUT DISSIPATION_VALUES\n"
               "WV_RAD_STRESS_OUTPUT STRESS_SETUP_FILES\nWV_CURRENT_TYPE MULTIPLE\nWV_NUM_THREADS " +
                   std::to_string(threads) + "\n");
    dir.write("beach.opt", opt);
    // The CURR line is appended as it is, so beach.sim has to end with a newline or the keyword
    // would join its last line.
    dir.write("beach.sim", read_file(dir.path() / "beach.sim") + "CURR  beach.cur\n");
    std::ostringstream cur;
    // Grid size, a record index, then one pair per cell with 120 pairs to a line. The first
    // component is 0 and the second swings between -0.3 and 0.3 with i + j, so neighbouring cells
    // differ in both directions.
    cur << "120 161\n1\n";
    for (int j = 1; j <= 161; ++j)
      for (int i = 1; i <= 120; ++i) cur << "0.0 " << 0.3f * std::sin(0.05f * static_cast<float>(i + j)) << (i < 120 ? " " : "\n");
    dir.write("beach.cur", cur.str());
    const auto r = tqrtest::run_tqr2d(dir.str(), {"beach.sim", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << r.out;
    // Confirms that the thread card took effect; if it were ignored, all four runs would use the
    // same count and the comparison would prove nothing.
    EXPECT_TRUE(contains_in_order(r.out, {" IPROC=           " + std::to_string(threads) + "\n"})) << r.out;
    std::vector<std::string> now;
    for (const auto& f : files) {
      const std::string text = read_file(dir.path() / f);
      // Empty or header-only files would also compare equal, so each must hold some content first.
      ASSERT_GT(text.size(), 100u) << f;
      now.push_back(text);
    }
    // The run on 1 thread comes first and becomes the reference for the runs on 2, 4 and 8.
    if (first.empty()) {
      first = now;
      continue;
    }
    // Comparing inside EXPECT_TRUE keeps a failure message to the file name and thread count;
    // EXPECT_EQ would print both files.
    for (size_t k = 0; k < files.size(); ++k) EXPECT_TRUE(now[k] == first[k]) << files[k] << " on " << threads << " threads";
  }
}

}  // namespace
