// The Tools menu, run as the real program with answers on standard input: the menu and the date
// tools, the maximum water level of VOQA and ASCII solution files, merging datasets of several
// files and extracting one cell's series to text.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "io/model_grid.h"
#include "io/voqa_datasets.h"
#include "modeldata/voqa.h"
#include "output/dataset_writers.h"
#include "output/output.h"
#include "support/test_support.h"
#include "utilities/run_def.h"
#include "utilities/stop.h"

using namespace tqr;
namespace fs = std::filesystem;
using tqrtest::contains_in_order;
using tqrtest::read_file;
using tqrtest::read_lines;

namespace {

// One stored dataset read back through the library.
struct Stored {
  bool found = false;
  double reftime = 0.0;
  std::vector<double> times;
  std::vector<std::vector<float>> steps;
};

Stored stored(const std::string& file, const std::string& path, int ncomp = 1) {
  Stored s;
  VqId f = -1, ds = -1;
  if (vqOpenFile(file, true, f) < 0) return s;
  if (vqOpenGroup(f, path, ds) >= 0) {
    s.found = true;
    int nt = 0, nv = 0;
    vqGetDatasetNumTimes(ds, nt);
    vqGetDatasetNumVals(ds, nv);
    vqReadReftime(ds, s.reftime);
    s.times.resize(static_cast<size_t>(nt));
    if (nt > 0) vqGetDatasetTimes(ds, nt, s.times.data());
    for (int i = 1; i <= nt; ++i) {
      std::vector<float> v(static_cast<size_t>(nv * ncomp));
      if (ncomp == 1)
        vqReadScalarValuesTimestep(ds, i, nv, v.data());
      else
        vqReadVectorValuesTimestep(ds, i, nv, ncomp, v.data());
      s.steps.push_back(v);
    }
    vqCloseGroup(ds);
  }
  vqCloseFile(f);
  return s;
}

// Writes a dataset of `steps` steps straight through the library (n values per step, vectors as
// interleaved pairs).
void write_dataset(const std::string& file, const std::string& path, int ncomp, double reftime,
                   const std::vector<double>& times, const std::vector<std::vector<float>>& steps) {
  VqId f = -1, ds = -1;
  if (vqOpenFile(file, false, f) < 0) {
    ASSERT_GT(vqCreateFile(file, true, f), 0);
  }
  if (ncomp == 1) {
    ASSERT_GE(vqCreateScalarDataset(f, path, "m", "Hours", -1, ds), 0);
  } else {
    ASSERT_GE(vqCreateVectorDataset(f, path, "m/s", "Hours", -1, ds), 0);
  }
  ASSERT_GE(vqDatasetReftime(ds, reftime), 0);
  for (size_t k = 0; k < times.size(); ++k) {
    const int n = static_cast<int>(steps[k].size()) / ncomp;
    if (ncomp == 1) {
      ASSERT_GE(vqWriteScalarTimestep(ds, times[k], n, steps[k].data()), 0);
    } else {
      ASSERT_GE(vqWriteVectorTimestep(ds, times[k], n, ncomp, steps[k].data()), 0);
    }
  }
  vqCloseGroup(ds);
  vqCloseFile(f);
}

struct ToolsTest : ::testing::Test {
  tqrtest::TempDir dir;
  std::string path(const std::string& name) const { return (dir.path() / name).string(); }
  tqrtest::RunResult tools(const std::string& answers) { return tqrtest::run_tqr2d(dir.str(), {"tools"}, answers); }
};

// The model grid of the dataset tests, as the model's writers see it.
struct ModelGrid {
  GEO_DEF saved_geo = g_geo;
  FLOW_DEF saved_flow = g_flow;
  OUT_DEF saved_out = g_out;
  ModelGrid() {
    use_model_grid_3x3();
    g_out.reftime = 2459215.5;
    g_out.voqacomp = 0;
  }
  ~ModelGrid() {
    g_geo = saved_geo;
    g_flow = saved_flow;
    g_out = saved_out;
  }
};

}  // namespace

TEST_F(ToolsTest, MenuAndDateTools) {
  auto r = tools("1\n2021-01-01 00:00:00\n\n2\n2459215.5\n\n7\n7\nx\n9\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains_in_order(
      r.out, {" *****************************************************************",
              " Make a choice from the following TQR Tools",
              " 1 - Print RT_JULIAN/REFTIME corresponding to actual date",
              " 5 - Extract data for one cell from mult. datasets to text file", " 9 - Exit",
              "\nEnter date (yyyy-mm-dd hh:mm:ss)\n", "\nRT_JULIAN date is: 2459215.500000\n",
              "Press <enter> key to continue.", "Make a choice", " Enter reference time:",
              "\nCalendar date is: 2021-01-01 00:00:00\n", "Make a choice",
              " Selection not available, make another selection",
              " Selection not available, make another selection",
              " Selection not available, make another selection"}))
      << r.out;
  // The invalid choices do not show the menu again: three menus in all.
  size_t menus = 0;
  for (size_t p = r.out.find("Make a choice"); p != std::string::npos; p = r.out.find("Make a choice", p + 1)) ++menus;
  EXPECT_EQ(menus, 3u);
  // Redirected output gets no clearing sequence; the message also reaches the diagnostic file.
  EXPECT_EQ(r.out.find("\033["), std::string::npos);
  EXPECT_NE(read_file(dir.path() / "TQR_DIAG.txt").find("Selection not available"), std::string::npos);

  // The end of input ends the menu (never a loop); inside a tool it is an error stop.
  r = tools("");
  EXPECT_EQ(r.status, 0) << r.out;
  r = tools("1\n");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("Console input ended"), std::string::npos) << r.out;
  // A date line that cannot be read is a read error as on a card.
  r = tools("1\n2021/01/01\n");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("Could not read date and time"), std::string::npos) << r.out;
}

TEST_F(ToolsTest, MaximumWaterLevelOfAVoqaFile) {
  const std::string input = path("bay_wse.h5");
  {
    // Three steps written by the model's writer; cell 3 stays below -1000, cell 4 meets a NaN.
    ModelGrid grid;
    tqrtest::StopGuard guard;
    const std::vector<std::vector<float>> levels = {{1.0f, 2.0f, -2000.0f, 0.5f, 0, 0, 0, 0, 0, 0},
                                                    {3.0f, 1.0f, -1500.0f, NAN, 0, 0, 0, 0, 0, 0},
                                                    {2.0f, 0.5f, -3000.0f, 0.25f, 0, 0, 0, -4.0f, 0, 0}};
    for (size_t k = 0; k < levels.size(); ++k) {
      Array1<float> a(10);
      std::copy(levels[k].begin(), levels[k].end(), a.begin());
      WRITESCALH5(input, "Simulation/", "Water_Elevation", a, "m", static_cast<float>(k), 1, DatasetLayout::grid);
    }
  }
  const std::string before = read_file(input);
  auto r = tools("3\nmissing_wse.h5\nbay_wse.h5\n\n9\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains_in_order(r.out, {"Enter filename of WSE solution file (*_wse.h5, *_eta.dat, etc)",
                                        "\nFile not found, try again\n", "\n Parsing existing Water Elevations\n    0 Percent Complete\n"
                                        "   10 Percent Complete\n   20 Percent Complete\n",
                                        " Writing Maximum elevations to file: 'bay_maxwse.h5'",
                                        " Press the Enter key to continue"}))
      << r.out;
  EXPECT_EQ(r.out.find("30 Percent"), std::string::npos);
  EXPECT_EQ(read_file(input), before);  // the input is never changed

  const Stored out = stored(path("bay_maxwse.h5"), "Simulation/Max_Water_Elevation");
  ASSERT_TRUE(out.found);
  EXPECT_NEAR(out.reftime, 2459215.5, 1e-9);
  ASSERT_EQ(out.times.size(), 1u);
  EXPECT_EQ(out.times[0], 0.0);
  // Full-grid order: active cells 1-4 are full cells 1-4, active 8 is full 9; full 5 is inactive.
  const std::vector<float> expected = {3.0f, 2.0f, -1000.0f, 0.5f, -999.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  EXPECT_EQ(out.steps[0], expected);

  // A second use replaces the output file.
  r = tools("3\nbay_wse.h5\n\n9\n");
  EXPECT_EQ(stored(path("bay_maxwse.h5"), "Simulation/Max_Water_Elevation").times.size(), 1u);
}

TEST_F(ToolsTest, MaximumWaterLevelPathRulesAndFailures) {
  // A listed Max_Water_Elevation comes first: it is taken, and the output gets Max_Max_.
  write_dataset(path("bay.h5"), "Simulation/Max_Water_Elevation", 1, 2451544.5, {0.0, 1.0},
                {{1, 2}, {4, 0}});
  auto r = tools("3\nbay.h5\n\n9\n");
  EXPECT_EQ(r.status, 0) << r.out;
  const Stored out = stored(path("_maxwse.h5"), "Simulation/Max_Max_Water_Elevation");
  ASSERT_TRUE(out.found) << r.out;
  EXPECT_EQ(out.steps[0], (std::vector<float>{4, 2}));

  // Other extensions, case included.
  dir.write("bay.H5", "x");
  dir.write("bay.txt", "x");
  for (const char* f : {"bay.H5", "bay.txt"}) {
    r = tools(std::string("3\n") + f + "\n\n9\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(" This tool presently only works on '.dat' and '.h5' files"), std::string::npos) << f;
  }
  // A file that is not a VOQA file: back to the menu.
  dir.write("junk_wse.h5", "not hdf5");
  r = tools("3\njunk_wse.h5\n\n9\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains_in_order(r.out, {"\nError opening file\n", "Press the Enter key", "Make a choice"})) << r.out;
  // A VOQA file without a water level ends the program.
  write_dataset(path("vel_wse.h5"), "Simulation/Current_Magnitude", 1, 0.0, {0.0}, {{1}});
  r = tools("3\nvel_wse.h5\n\n9\n");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("\nNo Water Elevation Dataset found\n"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir.path() / "vel_maxwse.h5"));
}

TEST_F(ToolsTest, MaximumWaterLevelOfAnAsciiFile) {
  const std::string dat =
      "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND 3\nNC 3\nNAME \"Current_Magnitude\"\nTS 0 0.0\n1\n1\n1\nENDDS\n"
      "BEGSCL\nND 3\nNC 3\nNAME \"Water_Elevation\"\nRT_JULIAN 2459215.500\nTIMEUNITS hours\n"
      "TS 0 0.0\n1.5\n-2000\n0.25\nTS 0 1.0\n2.5\n-1500\n-0.5\nENDDS\n";
  dir.write("run/bay_eta.dat", dat);
  dir.write("run/bay_sol.sup", "SUPER\nSCAT2D    \"run/bay.xy\"\n");
  auto r = tools("3\nrun/bay_eta.dat\n\n9\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains_in_order(r.out, {"\n Parsing existing Water Elevations\n",
                                        " Writing Maximum elevations to file: 'run/bay_maxeta.dat'\n"}))
      << r.out;
  const auto lines = read_lines(dir.path() / "run/bay_maxeta.dat");
  ASSERT_EQ(lines.size(), 14u) << r.out;
  EXPECT_TRUE(contains_in_order(read_file(dir.path() / "run/bay_maxeta.dat"),
                                {"NAME \"Maximum_WSE\"", "RT_JULIAN     2459215.500", "TS 0"}));
  std::vector<float> v;
  for (size_t k = 0; k < lines.size(); ++k)
    if (lines[k].rfind("TS ", 0) == 0)
      for (size_t j = 1; j <= 3; ++j) v.push_back(std::stof(lines[k + j]));
  EXPECT_EQ(v, (std::vector<float>{2.5f, -1000.0f, 0.25f}));
  EXPECT_NE(read_file(dir.path() / "run/bay_sol.sup").find("bay_maxeta.dat"), std::string::npos);

  // Run in the folder of a solution whose super file names its files by a long folder: the new
  // file is listed under that folder, whole, as the files before it.
  const std::string folder(40, 'f');
  dir.write(folder + "/bay_eta.dat", dat);
  const std::string listed = "SUPER\nSCAT2D    \"" + folder + "/bay.xy\"\nDATA    \"" + folder + "/bay_eta.dat\"\n";
  dir.write(folder + "/bay_sol.sup", listed);
  r = tqrtest::run_tqr2d(path(folder), {"tools"}, "3\nbay_eta.dat\n\n9\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(read_file(dir.path() / folder / "bay_sol.sup"), listed + "DATA    \"" + folder + "/bay_maxeta.dat\"\n");

  // A file name of 150 characters is taken whole.
  const std::string longname = "run/" + std::string(146, 'b');
  dir.write(longname + "_eta.dat", dat);
  dir.write(longname + "_sol.sup", "SUPER\n");
  r = tools("3\n" + longname + "_eta.dat\n\n9\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::exists(dir.path() / (longname + "_maxeta.dat"))) << r.out;

  // Without the solution's super file nothing is written, and the menu comes back.
  dir.write("lone_eta.dat", dat);
  r = tools("3\nlone_eta.dat\n\n9\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains_in_order(r.out, {" Error: super file not found: lone_sol.sup", "Make a choice"})) << r.out;
  EXPECT_FALSE(fs::exists(dir.path() / "lone_maxeta.dat"));

  // A file without the water level: two confirmations, back to the menu.
  dir.write("other_eta.dat", dat.substr(0, dat.find("BEGSCL\nND 3\nNC 3\nNAME \"Water")));
  r = tools("3\nother_eta.dat\n\n\n9\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains_in_order(r.out, {" Error: 'Water_Elevation' dataset not found in file",
                                        " Press the Enter key to continue", " Press the Enter key to continue",
                                        "Make a choice"}))
      << r.out;
}

TEST_F(ToolsTest, MergeDatasetsOfSeveralFiles) {
  write_dataset(path("a_wse.h5"), "Simulation/Water_Elevation", 1, 2459215.5, {0.0, 1.0}, {{1, 2}, {3, 4}});
  write_dataset(path("b_wse.h5"), "Simulation/Water_Elevation", 1, 2459300.5, {2.0}, {{5, 6}});
  write_dataset(path("b_wse.h5"), "Simulation/Current_Velocity", 2, 2459300.5, {2.0, 3.0},
                {{1, 2, 3, 4}, {5, 6, 7, 8}});
  // A per-class dataset: listed under the "Fraction" rule.
  write_dataset(path("c.h5"), "Fraction_1 (0.2 mm)", 1, 0.0, {0.0}, {{9, 9}});
  auto r = tools("4\n3\na_wse.h5\n1\nmissing.h5\nb_wse.h5\n1\nb_wse.h5\n2\nmerged\n\n9\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains_in_order(
      r.out, {"How many solution datasets to merge into one file? ", "Enter first filename which holds a dataset to merge: ",
              "  Datasets contained in a_wse.h5: ", "\n   1 - Simulation/Water_Elevation\n",
              "Enter number of the dataset to merge: ", "Enter next filename which holds a dataset to merge: ",
              "File not found, try again", "  Datasets contained in b_wse.h5: ",
              "\n   1 - Simulation/Water_Elevation\n", "\n   2 - Simulation/Current_Velocity\n",
              "Enter name of new file to create with merged datasets: ",
              "\n Copying dataset: Simulation/Water_Elevation\n", "    0 Percent Complete",
              "\n Copying dataset: Simulation/Current_Velocity\n", " Saved file: merged.h5"}))
      << r.out;
  // The same path twice: the second's steps follow the first's; the copy keeps the first reftime.
  const Stored wse = stored(path("merged.h5"), "Simulation/Water_Elevation");
  ASSERT_TRUE(wse.found);
  EXPECT_EQ(wse.times, (std::vector<double>{0.0, 1.0, 2.0}));
  EXPECT_EQ(wse.steps, (std::vector<std::vector<float>>{{1, 2}, {3, 4}, {5, 6}}));
  EXPECT_NEAR(wse.reftime, 2459215.5, 1e-9);
  const Stored vel = stored(path("merged.h5"), "Simulation/Current_Velocity", 2);
  ASSERT_TRUE(vel.found);
  EXPECT_EQ(vel.steps, (std::vector<std::vector<float>>{{1, 2, 3, 4}, {5, 6, 7, 8}}));
  EXPECT_NEAR(vel.reftime, 2459300.5, 1e-9);

  // "merged." has no extension; "merged.out" keeps its own. A "Fraction" listing uses its rule.
  r = tools("4\n1\nc.h5\n1\nmerged.\n\n4\n1\na_wse.h5\n1\nmerged.out\n\n9\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\n   1 - Datasets/Fraction_1 (0.2 mm)\n"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(dir.path() / "merged..h5"));
  EXPECT_TRUE(stored(path("merged.out"), "Simulation/Water_Elevation").found);

  // A name cut after the first standard name it holds is listed as the rule gives it, and the
  // dataset copied is the one listed.
  write_dataset(path("p.h5"), "Simulation/Water_Elevation", 1, 0.0, {0.0}, {{1, 1}});
  write_dataset(path("p.h5"), "Simulation/Pred_Water_Elevation", 1, 0.0, {0.0}, {{7, 8}});
  r = tools("4\n1\np.h5\n1\npred\n\n9\n");
  EXPECT_TRUE(contains_in_order(r.out, {"\n   1 - Simulation/Pred_Water_Elev\n   2 - Simulation/Water_Elevation\n",
                                        " Copying dataset: Simulation/Pred_Water_Elevation"}))
      << r.out;
  EXPECT_EQ(stored(path("pred.h5"), "Simulation/Pred_Water_Elevation").steps,
            (std::vector<std::vector<float>>{{7, 8}}));

  // A file without datasets ends the tool.
  VqId f = -1;
  ASSERT_GT(vqCreateFile(path("empty.h5"), true, f), 0);
  vqCloseFile(f);
  r = tools("4\n1\nempty.h5\n\n9\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains_in_order(r.out, {" Error: No datasets found within the selected file. Try again",
                                        " Press the Enter key to continue", "Make a choice"}))
      << r.out;
}

TEST_F(ToolsTest, MergeAndExtractRefuseAnOutputNamedLikeAnInput) {
  fs::copy_file(std::string(TQR_SOURCE_DIR) + "/examples/basic/basic_grid.cart", dir.path() / "grid.cart");
  dir.write("case.tqcards",
            "GRID_FILE  \"grid.cart\"\nBATHYMETRY_DATASET \"grid.cart\" \"Grid/Datasets/Depth\"\n"
            "GRID_CELL_TYPES \"Grid/PROPERTIES\"\n");
  fs::create_directory(dir.path() / "sub");
  write_dataset(path("a_wse.h5"), "Simulation/Water_Elevation", 1, 0.0, {0.0, 1.0}, std::vector<std::vector<float>>(2, std::vector<float>(9, 1.0f)));
  write_dataset(path("b_wse.h5"), "Simulation/Water_Elevation", 1, 0.0, {2.0}, {std::vector<float>(9, 2.0f)});
  const std::vector<std::string> inputs = {"a_wse.h5", "b_wse.h5", "case.tqcards", "grid.cart"};
  std::map<std::string, std::string> before;
  for (const auto& f : inputs) before[f] = read_file(dir.path() / f);
  // The output name as given, through a folder and back, with the other separator, or without
  // the extension the merge adds.
  struct Case {
    std::string answers, input;
  };
  const std::vector<Case> cases = {
      {"4\n2\na_wse.h5\n1\nb_wse.h5\n1\nb_wse.h5\n\n9\n", "b_wse.h5"},
      {"4\n2\na_wse.h5\n1\nb_wse.h5\n1\nsub/../a_wse.h5\n\n9\n", "a_wse.h5"},
      {"4\n1\na_wse.h5\n1\n.\\a_wse\n\n9\n", "a_wse.h5"},
      {"5\ncase.tqcards\n1\n1\na_wse.h5\n1\n./a_wse.h5\n\n9\n", "a_wse.h5"},
      {"5\ncase.tqcards\n1\n1\na_wse.h5\n1\nsub/../case.tqcards\n\n9\n", "case.tqcards"},
      {"5\ncase.tqcards\n1\n1\na_wse.h5\n1\ngrid.cart\n\n9\n", "grid.cart"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    const auto r = tools(c.answers);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains_in_order(r.out, {"Output file is one of the input files: ", "  Input file: ", c.input,
                                          "  Nothing was written; choose another name for the output",
                                          "Make a choice"}))
        << r.out;
    EXPECT_EQ(r.out.find("Saved file"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Error opening"), std::string::npos) << r.out;
    for (const auto& f : inputs) EXPECT_EQ(read_file(dir.path() / f), before[f]) << f;
  }
}

TEST_F(ToolsTest, ExtractOneCellToText) {
  fs::copy_file(std::string(TQR_SOURCE_DIR) + "/examples/basic/basic_grid.cart", dir.path() / "grid.cart");
  dir.write("case.tqcards",
            "GRID_FILE  \"grid.cart\"\nBATHYMETRY_DATASET \"grid.cart\" \"Grid/Datasets/Depth\"\n"
            "GRID_CELL_TYPES \"Grid/PROPERTIES\"\n");
  // Which full-grid position active cell 2 has.
  int full = 0;
  {
    tqrtest::StopGuard guard;
    GEO_DEF saved = g_geo;
    g_run.gridfile = path("grid.cart");
    READ_GRID_CART(g_flow.kwbversion);
    full = g_geo.cell2full(2);
    g_geo = saved;
  }
  ASSERT_GE(full, 1);
  std::vector<float> s1(9, 0.0f), s2(9, 0.0f), v1(18, 0.0f), v2(18, 0.0f);
  s1[static_cast<size_t>(full - 1)] = 1.25f;
  s2[static_cast<size_t>(full - 1)] = 12345.5f;  // too wide for its field
  v1[2 * static_cast<size_t>(full - 1)] = 1.0f, v1[2 * static_cast<size_t>(full - 1) + 1] = 0.0f;
  v2[2 * static_cast<size_t>(full - 1)] = 0.0f, v2[2 * static_cast<size_t>(full - 1) + 1] = -2.0f;
  write_dataset(path("r_wse.h5"), "Simulation/Water_Elevation", 1, 0.0, {0.5, 1.5}, {s1, s2});
  write_dataset(path("r_vel.h5"), "Simulation/Current_Velocity", 2, 0.0, {0.5, 1.5}, {v1, v2});

  auto r = tools("5\nnone.tqcards\ncase.tqcards\n2\n3\nr_wse.h5\n1\nr_vel.h5\n1\ny\nr_vel.h5\n1\nN\nout.txt\n\n9\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains_in_order(
      r.out, {"Enter name of parameter file (*.tqcards): ", "File not found, try again",
              "Enter Cell ID for which to extract data: ", "How many datasets to extract information for? ",
              "Enter the first filename which holds a dataset to merge: ",
              "  Do you want to compute direction from U/V components? Y/n: ",
              "Enter the next filename which holds a dataset to merge: ",
              "Enter name of text file to export information to: ",
              "\nExtracting 2 times from dataset: Simulation/Water_Elevation\n", "    0 Percent Complete",
              " Saved file: out.txt"}))
      << r.out;
  const auto lines = read_lines(dir.path() / "out.txt");
  const std::vector<std::string> expected = {
      "3",
      "1  2  Simulation/Water_Elevation",
      "        0.500     1.25000000",
      "        1.500  *************",
      "2  2  U, V, and Dir   Simulation/Current_Velocity",
      "        0.500     1.00000000     0.00000000    90.00000000",
      "        1.500     0.00000000    -2.00000000   180.00000000",
      "3  2  U and V   Simulation/Current_Velocity",
      "        0.500     1.00000000     0.00000000",
      "        1.500     0.00000000    -2.00000000"};
  EXPECT_EQ(lines, expected) << r.out;

  // A single dataset is asked for without "first".
  r = tools("5\ncase.tqcards\n1\n1\nr_wse.h5\n1\nout1.txt\n\n9\n");
  EXPECT_NE(r.out.find("Enter the filename which holds a dataset to merge: "), std::string::npos) << r.out;
  // Card file without the grid cards: a message, back to the menu.
  dir.write("bare.tqcards", "GRID_FILE \"grid.cart\"\n");
  r = tools("5\nbare.tqcards\n\n9\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains_in_order(r.out, {"Card BATHYMETRY_DATASET not found", "Make a choice"})) << r.out;
}
