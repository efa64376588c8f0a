// Where the program writes its outputs and what it never writes over, run on a 3 x 3 basin in a
// temporary folder: OUTPUT_PATH names a folder (with or without its final separator, relative or
// not, made when missing) that takes every output; long names and labels are kept whole or stop
// naming the card; an output named like one of the run's inputs stops the run before anything is
// written, and the inputs are kept; an ASCII solution named as the initial condition is read and
// continued, never rewritten.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "hotstart/hot_files.h"
#include "support/test_support.h"
#include "support/text_outputs.h"

namespace fs = std::filesystem;

namespace {

// Every output on: model-data and ASCII solutions, Tecplot, statistics, observation cells and save
// points.
const std::string kOutputs =
    "TQR_VERSION 5.4\nTIME_LIST_1 1 0 1 0.05 hrs\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
    "OUTPUT_FILE_TYPE BOTH\nGLOBAL_TECPLOT_FILES ON\nGLOBAL_STATISTICS 0 0.1 0 hrs\n"
    "TIME_SERIES_INCREMENT 180\nELEV_OBS_CELLS_BEGIN\n  5 mid\nELEV_OBS_CELLS_END\n"
    "SAVE_POINT_LABEL \"Basin\"\nHYDRO_OUTPUT_INTERVAL 0.05 hrs\nSAVE_POINT \"P\" 0 150.0 150.0 HYDRO\n";

struct Basin {
  tqrtest::TempDir dir;
  fs::path folder = dir.path() / "case";
  std::map<std::string, std::string> inputs;  // file -> text, compared after each run

  Basin() {
    fs::create_directories(folder);
    inputs["basin_grid.cart"] = tqrtest::cart_grid_text(3, 3, 100.0f, 2.0f);
  }
  tqrtest::RunResult run(const std::string& cards, const std::string& hours = "0.1") {
    inputs["basin.tqcards"] = "GRID_FILE \"basin_grid.cart\"\n" + tqrtest::run_cards(hours) +
                              "STARTING_DATE_TIME 2021-03-15 00:00:00\n" + cards + "END_PARAMETERS\n";
    for (const auto& [file, text] : inputs) dir.write("case/" + file, text);
    return tqrtest::run_tqr2d(folder.string(), {"basin.tqcards", "--non-interactive"});
  }
  void expect_inputs_kept() const {
    for (const auto& [file, text] : inputs) EXPECT_EQ(tqrtest::read_file(folder / file), text) << file;
  }
  // The output files in the case folder itself (the diagnostic file aside).
  std::vector<std::string> outputs_here() const {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::string n = e.path().filename().string();
      if (!inputs.count(n) && n != "TQR_DIAG.txt") found.push_back(n);
    }
    return found;
  }
};

// The files the outputs cards above make, relative to the output folder.
const std::vector<std::string> kOutputFiles = {
    "basin_wse.h5", "basin_vel.h5", "basin_stat.h5", "basin_tecplot.dat", "basin_tecplot.his", "basin_eta.txt",
    "basin.spx", "basin_eta.sp", "ASCII_Solutions/basin_sol.sup", "ASCII_Solutions/basin_eta.dat"};

TEST(OutputPath, NamesTheFolderOfEveryOutput) {
  // The outputs in the card file's folder, for comparison.
  Basin plain;
  ASSERT_EQ(plain.run(kOutputs).status, 0);

  struct Case {
    std::string value;       // OUTPUT_PATH value
    std::string folder;      // where the outputs go, relative to the temporary folder
    bool exists;             // the folder is there before the run
  };
  const std::vector<Case> cases = {
      {"outdir", "case/outdir", true},
      {"outdir/", "case/outdir", true},
      {"../outside", "outside", true},
      {"made/deeper", "case/made/deeper", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Basin b;
    if (c.exists) fs::create_directories(b.dir.path() / c.folder);
    const auto r = b.run(kOutputs + "OUTPUT_PATH \"" + c.value + "\"\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const fs::path out = b.dir.path() / c.folder;
    for (const std::string& f : kOutputFiles) EXPECT_TRUE(fs::exists(out / f)) << f;
    // Nothing is written beside the card file, and no name is the folder's joined to the file's.
    std::vector<std::string> here = b.outputs_here();
    std::erase_if(here, [&](const std::string& n) { return c.folder.rfind("case/" + n, 0) == 0; });
    EXPECT_EQ(here, std::vector<std::string>{}) << r.out;
    for (const auto& e : fs::directory_iterator(b.dir.path()))
      EXPECT_EQ(e.path().filename().string().find("basin"), std::string::npos) << e.path();
    // The same outputs as the run that writes beside its card file.
    EXPECT_EQ(tqrtest::data_lines(out / "basin_eta.txt"), tqrtest::data_lines(plain.folder / "basin_eta.txt"));
    EXPECT_EQ(tqrtest::data_lines(out / "basin_eta.sp"), tqrtest::data_lines(plain.folder / "basin_eta.sp"));
    EXPECT_EQ(tqrtest::read_file(out / "ASCII_Solutions/basin_eta.dat"),
              tqrtest::read_file(plain.folder / "ASCII_Solutions/basin_eta.dat"));
    hottest::expect_same_file(plain.folder / "basin_wse.h5", out / "basin_wse.h5", 1);
    b.expect_inputs_kept();
  }

  // A path that leads to a file stops before anything is written, naming the card line.
  Basin f;
  const auto r = f.run(kOutputs + "OUTPUT_PATH \"basin_grid.cart\"\n");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(tqrtest::contains_in_order(
      r.out, {"ERROR: OUTPUT_PATH names a file, not a folder: basin_grid.cart", "OUTPUT_PATH on line 21 of basin.tqcards"}))
      << r.out;
  EXPECT_EQ(f.outputs_here(), std::vector<std::string>{});
  f.expect_inputs_kept();
}

// Names and labels far beyond any former field width are written whole: a 230-character solution
// file under a 300-character label (vector datasets too), a 240-character output folder, a
// 60-character point label. A name the file system cannot take stops naming its card line.
TEST(OutputNames, LongNamesAndLabelsAreKeptWhole) {
  const std::string file(227, 'w'), label(300, 'L'), folder(240, 'p'), point(60, 'q');
  Basin b;
  auto r = b.run(kOutputs + "WSE_OUT_FILE \"" + file + ".h5\"\nSIMULATION_LABEL \"" + label +
                 "\"\nOUTPUT_PATH \"" + folder + "\"\nSAVE_POINT \"" + point + "\" 0 250.0 250.0 HYDRO\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const fs::path out = b.folder / folder;
  ASSERT_TRUE(fs::exists(out / (file + ".h5"))) << r.out;
  const hottest::FileData wse = hottest::read_all(out / (file + ".h5"));
  ASSERT_EQ(wse.count(label + "/Water_Elevation"), 1u);
  EXPECT_EQ(wse.at(label + "/Water_Elevation").times.size(), 3u);  // 0, 0.05, 0.1 h
  const hottest::FileData vel = hottest::read_all(out / "basin_vel.h5");
  EXPECT_EQ(vel.count(label + "/Current_Velocity"), 1u);
  EXPECT_NE(tqrtest::read_file(out / "basin_eta.sp").find("\"" + point + "\""), std::string::npos);

  r = b.run(kOutputs + "WSE_OUT_FILE \"" + std::string(297, 'x') + ".h5\"\n");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(tqrtest::contains_in_order(r.out, {"ERROR: Cannot create the output file: xxxx", "WSE_OUT_FILE on line 21 of"}))
      << r.out;
  b.expect_inputs_kept();
}

// Records of a single wind file on the 2 x 2 met grid over the basin: u, v, p per node.
std::string single_file(int records) {
  std::string s;
  for (int k = 0; k < records * 4; ++k) s += "5 0 100325\n";
  return s;
}

std::string ic_sup(const std::string& member) { return "SUPER\nDATA \"" + member + "\"\n"; }

// An output of a fixed name that is one of the run's inputs stops the run before anything is
// written, naming both; the inputs are kept. A weight cache of that name that this program did not
// write is kept too.
TEST(OutputNames, NoOutputOverwritesAnInput) {
  const std::string grid = "WIND_GRID_PARAMETERS 2 2 400 -100 500 500\nWIND_TIME_INCREMENT 1 hrs\n";
  struct Case {
    std::string cards;
    std::map<std::string, std::string> files;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"WIND_PRESSURE_SINGLE_FILE Intpcoef_wndfl.bin\n" + grid,
       {{"Intpcoef_wndfl.bin", single_file(2)}},
       {"ERROR: The interpolation coefficient file would overwrite an input file: Intpcoef_wndfl.bin",
        "It is the meteorological file: Intpcoef_wndfl.bin"}},
      {"WIND_PRESSURE_SINGLE_FILE wp.dat\n" + grid,
       {{"wp.dat", single_file(2)}, {"Intpcoef_wndfl.bin", "notes kept by the engineer\n"}},
       {"ERROR: The interpolation coefficient file would overwrite a file this program did not write: "
        "Intpcoef_wndfl.bin"}},
      // An initial condition whose super file lists a dataset file under an output's name.
      {kOutputs + "INITIAL_CONDITION_FILE ic.sup\n",
       {{"ic.sup", ic_sup("basin_tecplot.his")}, {"basin_tecplot.his", "kept\n"}},
       {"ERROR: Output file would overwrite an input file: basin_tecplot.his", "The Tecplot history file of this run"}},
      {kOutputs + "INITIAL_CONDITION_FILE ic.sup\n",
       {{"ic.sup", ic_sup("basin_stat.h5")}, {"basin_stat.h5", "kept\n"}},
       {"ERROR: Output file would overwrite an input file: basin_stat.h5", "The statistics file of this run"}},
      {kOutputs + "INITIAL_CONDITION_FILE ic.sup\n",
       {{"ic.sup", ic_sup("basin_diag.h5")}, {"basin_diag.h5", "kept\n"}},
       {"ERROR: Output file would overwrite an input file: basin_diag.h5", "The diagnostic output file of this run"}},
      {kOutputs + "INITIAL_CONDITION_FILE ic.sup\n",
       {{"ic.sup", ic_sup("basin_eta.sp")}, {"basin_eta.sp", "kept\n"}},
       {"ERROR: Output file would overwrite an input file: basin_eta.sp", "The save-point file of this run"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    Basin b;
    for (const auto& [f, t] : c.files) b.inputs[f] = t;
    const auto r = b.run(c.cards);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, c.expected)) << r.out;
    EXPECT_EQ(r.out.find("START OF SIMULATION"), std::string::npos) << r.out;
    b.expect_inputs_kept();
  }
  // The same inputs under other names run, and the cache is written and read back.
  Basin ok;
  ok.inputs["wp.dat"] = single_file(2);
  auto r = ok.run("WIND_PRESSURE_SINGLE_FILE wp.dat\n" + grid);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::exists(ok.folder / "Intpcoef_wndfl.bin"));
  r = ok.run("WIND_PRESSURE_SINGLE_FILE wp.dat\n" + grid);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Reading wind-to-flow interpolation coefficients"), std::string::npos) << r.out;
}

// The files of a folder, by name.
std::map<std::string, std::string> files_in(const fs::path& folder) {
  std::map<std::string, std::string> m;
  if (!fs::is_directory(folder)) return m;
  for (const auto& e : fs::directory_iterator(folder)) m[e.path().filename().string()] = tqrtest::read_file(e.path());
  return m;
}

// Statistics as text files (without model-data output) go to the folder "Statistics" of the
// output folder, as the other outputs do; without OUTPUT_PATH they stay in the working folder.
// One of them named as an input stops the run naming it.
TEST(OutputPath, StatisticsTextFilesGoToTheOutputFolder) {
  std::string text = kOutputs;
  text.replace(text.find("OUTPUT_FILE_TYPE BOTH"), 21, "OUTPUT_FILE_TYPE ASCII");
  Basin plain;
  auto r = plain.run(text);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::map<std::string, std::string> stats = files_in(plain.folder / "Statistics");
  ASSERT_TRUE(stats.count("basin_stat_WSE_Max.txt")) << r.out;
  EXPECT_NE(r.out.find(tqrtest::summary_value_line("Statistics File:", "Statistics/")), std::string::npos) << r.out;

  for (const std::string& value : {std::string("outdir"), std::string(240, 'p')}) {
    Basin b;
    r = b.run(text + "OUTPUT_PATH \"" + value + "\"\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(files_in(b.folder / value / "Statistics"), stats);
    EXPECT_FALSE(fs::exists(b.folder / "Statistics"));
    EXPECT_EQ(b.outputs_here(), std::vector<std::string>{value}) << r.out;
    EXPECT_NE(r.out.find(tqrtest::summary_value_line("Statistics File:", value + "/Statistics/")), std::string::npos)
        << r.out;
    b.expect_inputs_kept();
  }

  // An initial condition that lists the statistics file of the output folder as a dataset file.
  Basin in;
  const std::string member = "outdir/Statistics/basin_stat_WSE_Max.txt";
  in.inputs["ic.sup"] = ic_sup(member);
  fs::create_directories(in.folder / "outdir/Statistics");
  in.inputs[member] = "kept\n";
  r = in.run(text + "OUTPUT_PATH \"outdir\"\nINITIAL_CONDITION_FILE ic.sup\n");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(tqrtest::contains_in_order(r.out, {"ERROR: Output file would overwrite an input file: " + member,
                                                 "The statistics file of this run"}))
      << r.out;
  EXPECT_EQ(r.out.find("START OF SIMULATION"), std::string::npos) << r.out;
  in.expect_inputs_kept();
}

// An initial condition whose ASCII dataset has a 300-character name runs, and a stop names the
// dataset whole; a time unit whose first ten characters alone would be a unit stops naming the
// file and line.
TEST(OutputNames, AsciiDatasetNamesAndUnitsAreReadWhole) {
  const std::string name = "Water_Elevation_" + std::string(284, 'n');
  auto dataset = [&](const std::string& units, const std::string& last) {
    std::string d = "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND 9\nNC 9\nNAME \"" + name + "\"\nTIMEUNITS " + units +
                    "\nTS 0 0.0\n";
    for (int k = 0; k < 8; ++k) d += "0.01\n";
    return d + last + "\nENDDS\n";
  };
  struct Case {
    std::string units, last;
    int status;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"hours", "0.01", 0, {"Read Initial Water Level:", "START OF SIMULATION"}},
      {"hours", "1e10", 1, {"ERROR: Initial condition value out of range: ic_eta.dat", "Dataset: " + name + "\n"}},
      {"\"hours      later\"", "0.01", 1, {"ERROR:", "hours      later", "File: ic_eta.dat, line 7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units + " " + c.last);
    Basin b;
    b.inputs["ic_eta.dat"] = dataset(c.units, c.last);
    b.inputs["ic.sup"] = ic_sup("ic_eta.dat");
    const auto r = b.run("INITIAL_CONDITION_FILE ic.sup\n");
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, c.expected)) << r.out;
    b.expect_inputs_kept();
  }
}

// The times of the records of an ASCII dataset file.
std::vector<std::string> record_times(const fs::path& file) {
  std::vector<std::string> t;
  for (const std::string& l : tqrtest::read_lines(file))
    if (l.rfind("TS ", 0) == 0) t.push_back(l);
  return t;
}

// A run started from an earlier run's ASCII solution in its folder (same case name) reads it and
// continues its files: each time once, the super file still listing them. One that would start
// those files afresh (the solution ends at time 0) stops naming the input instead.
TEST(OutputNames, AsciiSolutionAsInitialConditionIsReadAndContinued) {
  Basin b;
  auto r = b.run(kOutputs);
  ASSERT_EQ(r.status, 0) << r.out;
  const fs::path eta = b.folder / "ASCII_Solutions/basin_eta.dat";
  const auto first = record_times(eta);
  ASSERT_EQ(first.size(), 3u);
  r = b.run(kOutputs + "INITIAL_CONDITION_FILE \"ASCII_Solutions/basin_sol.sup\"\n", "0.2");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(tqrtest::contains_in_order(
      r.out, {"Read Initial Water Level:            ASCII_Solutions/basin_eta.dat", "Hot Start Time:        0.100 hours"}))
      << r.out;
  const auto both = record_times(eta);
  ASSERT_EQ(both.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(both.begin(), both.begin() + 3), first);
  EXPECT_EQ(both[3], "TS 0       0.1500");
  EXPECT_EQ(both[4], "TS 0       0.2000");
  EXPECT_NE(tqrtest::read_file(b.folder / "ASCII_Solutions/basin_sol.sup").find("basin_eta.dat"), std::string::npos);

  Basin z;
  ASSERT_EQ(z.run(kOutputs, "0.01").status, 0);  // a record at time 0 only
  const std::string sup = tqrtest::read_file(z.folder / "ASCII_Solutions/basin_sol.sup");
  r = z.run(kOutputs + "INITIAL_CONDITION_FILE \"ASCII_Solutions/basin_sol.sup\"\n");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("ERROR: Output file would overwrite an input file: ASCII_Solutions/basin_"), std::string::npos)
      << r.out;
  EXPECT_EQ(tqrtest::read_file(z.folder / "ASCII_Solutions/basin_sol.sup"), sup);
}

}  // namespace
