// ASCII solution output: super file, scatter-point file and dataset files step by step.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "io/ascii_datasets.h"
#include "io/ascii_solutions.h"
#include "output/dataset_writers.h"
#include "output/output.h"
#include "support/test_support.h"
#include "utilities/diag_lib.h"

using namespace tqr;
namespace fs = std::filesystem;

namespace {

// Each test here runs against the program's global state. The member initialisers copy g_geo,
// g_time, g_out and the debug flag before SetUp changes them, and TearDown puts the copies back,
// so a test may alter these globals freely. A global changed by a new test but not saved here
// would carry over into later tests in the same process.
struct AsciiWrite : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  GEO_DEF saved_geo = g_geo;
  TIME_DEF saved_time = g_time;
  OUT_DEF saved_out = g_out;
  bool saved_debug = g_diag.debugmode;
  std::string base;  // <dir>/ASCII_Solutions/bay

  void SetUp() override {
    // Starting from a fresh GEO_DEF keeps a grid angle or origin set elsewhere out of the point
    // coordinates; only the cell counts and centres are then filled in.
    g_geo = GEO_DEF{};
    set_cells(3, 3);
    // At this size a float still resolves quarters, so the .5 survives the reader's float rtjulian
    // and can be compared below.
    g_out.reftime = 2458849.5;
    g_time.timehrs = 0.0f;
    g_diag.debugmode = false;
    fs::create_directories(dir.path() / "ASCII_Solutions");
    base = (dir.path() / "ASCII_Solutions" / "bay").string();
  }
  void TearDown() override {
    g_geo = saved_geo;
    g_time = saved_time;
    g_out = saved_out;
    g_diag.debugmode = saved_debug;
  }

  // ncells active cells and ncellsD cells in all, centres at (10 i, 100 i).
  static void set_cells(int ncells, int ncellsD) {
    // Both counts are set because normal output covers ncells and debug output ncellsD. With
    // set_cells(2, 4) cells 3 and 4 are dummies, and they still get centres: (30, 300) and (40,
    // 400).
    g_geo.ncells = ncells;
    g_geo.ncellsD = ncellsD;
    g_geo.x.resize(ncellsD);
    g_geo.y.resize(ncellsD);
    for (long i = 1; i <= ncellsD; ++i) {
      g_geo.x(i) = 10.0f * i;
      g_geo.y(i) = 100.0f * i;
    }
  }

  // Builds a cell array from a plain list. Array1 counts from 1, so the first value belongs to
  // cell 1; the list must be as long as the number of cells the writer will put out.
  static Array1<float> field(std::initializer_list<float> v) {
    Array1<float> a(static_cast<long>(v.size()));
    long i = 1;
    for (float x : v) a(i++) = x;
    return a;
  }

  // The writer takes no time argument: the step's time comes from g_time.timehrs, which stays set
  // after the call. Time 0 starts the dataset file anew, while a later time continues a file that
  // already has a header.
  void write_scal_at(float hours, std::initializer_list<float> v, const char* suffix = "eta") {
    g_time.timehrs = hours;
    WRITE_SCAL_DAT_FILE(base, "Water_Elevation", suffix, field(v));
  }

  template <class F>
  std::string expect_stop(F&& f) {
    // EXPECT_THROW sits inside the captured call, so the StopRequest is absorbed there and the
    // text printed before it is still returned. A call that doesn't stop fails the test, but the
    // test goes on.
    return tqrtest::capture_stdout([&] { EXPECT_THROW(f(), StopRequest); });
  }
};

using tqrtest::count_of;

}  // namespace

TEST_F(AsciiWrite, SolutionFilesOverThreeOutputTimesReadBack) {
  WRITE_SUP_FILE(base);
  WRITE_XY_FILE(base, "bay");
  write_scal_at(0.0f, {1.0f, -2.5f, 0.0f});
  write_scal_at(0.5f, {1.25f, 2.0f, 3.0f});
  // The third value needs more digits than the format holds: 123456.7 is written as 1.23457E+05,
  // so the read-back at the end expects 123457 and not the number given here.
  write_scal_at(1.0f, {4.0f, 5.0f, 123456.7f});

  const std::string dat = base + "_eta.dat";
  // The whole text is compared, which fixes column widths as well as content. ENDDS must appear
  // once, after the last step, so each continued write has to put its step where the previous
  // ENDDS stood.
  EXPECT_EQ(tqrtest::read_file(dat),
            "DATASET\n"
            "OBJTYPE \"scat2d\"\n"
            "BEGSCL\n"
            "OBJID 17255\n"
            "ND      3\n"
            "NC      3\n"
            "NAME \"Water_Elevation\"\n"
            "RT_JULIAN     2458849.500\n"
            "TIMEUNITS hours\n"
            "TS 0       0.0000\n"
            " 1.00000E+00\n"
            "-2.50000E+00\n"
            " 0.00000E+00\n"
            "TS 0       0.5000\n"
            " 1.25000E+00\n"
            " 2.00000E+00\n"
            " 3.00000E+00\n"
            "TS 0       1.0000\n"
            " 4.00000E+00\n"
            " 5.00000E+00\n"
            " 1.23457E+05\n"
            "ENDDS\n");
  // Three writes to one dataset file leave a single DATA line, since a file already listed is not
  // added again.
  EXPECT_EQ(tqrtest::read_file(base + "_sol.sup"),
            "SUPER\n"
            "SCAT2D    \"" + base + ".xy\"\n"
            "DATA    \"" + dat + "\"\n");

  int nscal = 0, nvec = 0;
  std::vector<SCALDATTYPE> scal;
  std::vector<VECDATTYPE> vec;
  READ_DAT(dat, nscal, scal, nvec, vec);
  ASSERT_EQ(nscal, 1);
  EXPECT_EQ(nvec, 0);
  const SCALDATTYPE& s = scal[0];
  EXPECT_EQ(s.name, "Water_Elevation");
  EXPECT_EQ(s.nd, 3);
  EXPECT_EQ(s.timeunits, "hours");
  EXPECT_FLOAT_EQ(s.rtjulian, 2458849.5f);
  ASSERT_EQ(s.nts, 3);
  EXPECT_FLOAT_EQ(s.times(2), 0.5f);
  EXPECT_FLOAT_EQ(s.times(3), 1.0f);
  EXPECT_FLOAT_EQ(s.values(2, 1), -2.5f);
  EXPECT_FLOAT_EQ(s.values(3, 3), 123457.0f);
}

TEST_F(AsciiWrite, TimeZeroStartsAfreshAndLaterTimesContinue) {
  WRITE_SUP_FILE(base);
  write_scal_at(0.0f, {1, 2, 3});
  write_scal_at(1.0f, {1, 2, 3});
  // A new run from time 0 replaces the file left by the earlier one; the super file keeps one
  // DATA line for it.
  write_scal_at(0.0f, {7, 8, 9});
  std::string text = tqrtest::read_file(base + "_eta.dat");
  EXPECT_EQ(count_of(text, "TS 0"), 1u);
  EXPECT_NE(text.find(" 7.00000E+00\n"), std::string::npos);
  EXPECT_EQ(count_of(tqrtest::read_file(base + "_sol.sup"), "DATA"), 1u);

  // A run restarted at 12.5 h starts its super file afresh and continues the file, which the
  // super file lists again, once.
  WRITE_SUP_FILE(base);
  // The super file was just rewritten without any DATA line, while the dataset file still holds
  // the step at time 0. The write must therefore add the entry again and append, giving two steps
  // in all.
  write_scal_at(12.5f, {1, 2, 3});
  text = tqrtest::read_file(base + "_eta.dat");
  EXPECT_NE(text.find("\nTS 0      12.5000\n"), std::string::npos) << text;
  EXPECT_EQ(count_of(text, "TS 0"), 2u);
  EXPECT_EQ(count_of(text, "ENDDS"), 1u);
  EXPECT_TRUE(text.ends_with(" 3.00000E+00\nENDDS\n"));
  write_scal_at(13.0f, {1, 2, 3});
  EXPECT_EQ(tqrtest::read_file(base + "_sol.sup"),
            "SUPER\nSCAT2D    \"" + base + ".xy\"\nDATA    \"" + base + "_eta.dat\"\n");
}

// The real program on the basic example with ASCII and maximum water level output: the super,
// scatter-point and maximum files, and a second run of the same case that still lists the
// maximum file (written at the end time, so continued rather than made anew).
TEST(AsciiProgram, BasicExampleWritesTheSolutionFiles) {
  tqrtest::TempDir dir;
  const fs::path example = fs::path(TQR_SOURCE_DIR) / "examples" / "basic";
  // The example is copied so that the program, run inside the temporary folder, leaves its output
  // there and not in the source tree.
  for (const auto& f : fs::directory_iterator(example))
    fs::copy_file(f.path(), dir.path() / f.path().filename());
  const fs::path out = dir.path() / "ASCII_Solutions";
  const std::string listed = "DATA    \"ASCII_Solutions/basic_maxeta.dat\"\n";
  for (int pass = 1; pass <= 2; ++pass) {
    auto r = tqrtest::run_tqr2d(dir.str(), {"basic.tqcards", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(tqrtest::read_file(out / "basic_sol.sup"),
              "SUPER\nSCAT2D    \"ASCII_Solutions/basic.xy\"\n" + listed)
        << "run " << pass;
  }
  const std::vector<std::string> xy = tqrtest::read_lines(out / "basic.xy");
  // Six header lines and at least one point line are needed before xy[5] and xy[6] may be read.
  // Points run from the last to the first, so the first point line carries number 1000.
  ASSERT_GE(xy.size(), 7u);
  EXPECT_EQ(xy[5], "IXY   1000");
  EXPECT_EQ(xy[6].substr(0, 8), "    1000");
  EXPECT_EQ(xy.back(), "ENDSET");

  int nscal = 0, nvec = 0;
  std::vector<SCALDATTYPE> scal;
  std::vector<VECDATTYPE> vec;
  READ_DAT((out / "basic_maxeta.dat").string(), nscal, scal, nvec, vec);
  ASSERT_EQ(nscal, 1);
  EXPECT_EQ(scal[0].name, "Maximum_Water_Elevation");
  EXPECT_EQ(scal[0].nd, 1000);
  // Only a lower bound is checked, because the second pass continues the maximum file left by the
  // first and may add a step to it.
  ASSERT_GE(scal[0].nts, 1);
  EXPECT_FLOAT_EQ(scal[0].times(1), 1.0f);
}

TEST_F(AsciiWrite, AFileCutShortKeepsItsLastValueWhenContinued) {
  WRITE_SUP_FILE(base);
  write_scal_at(0.0f, {1, 2, 3});
  const std::string dat = base + "_eta.dat";
  std::string text = tqrtest::read_file(dat);
  // Seven characters go: the six of "ENDDS\n" and the line end before them. The file then stops
  // right after " 3.00000E+00", as if writing had been interrupted.
  text.resize(text.size() - std::string("ENDDS\n").size() - 1);  // ENDDS and the last line end
  { std::ofstream(dat, std::ios::binary | std::ios::trunc) << text; }

  write_scal_at(1.0f, {4, 5, 6});
  text = tqrtest::read_file(dat);
  // The new step must begin on its own line. Without a line end added first, the text would run on
  // as "3.00000E+00TS 0", and the last value of the first step would be lost to the reader.
  EXPECT_NE(text.find(" 3.00000E+00\nTS 0       1.0000\n"), std::string::npos) << text;
  int nscal = 0, nvec = 0;
  std::vector<SCALDATTYPE> scal;
  std::vector<VECDATTYPE> vec;
  READ_DAT(dat, nscal, scal, nvec, vec);
  ASSERT_EQ(nscal, 1);
  ASSERT_EQ(scal[0].nts, 2);
  EXPECT_FLOAT_EQ(scal[0].values(3, 1), 3.0f);

  // An empty file left behind has no header to continue: it is started afresh.
  { std::ofstream(dat, std::ios::trunc); }
  // The time is not 0, so it is the empty file alone that causes the fresh start; the single step
  // read back shows that nothing of the earlier steps remains.
  write_scal_at(2.0f, {7, 8, 9});
  READ_DAT(dat, nscal, scal, nvec, vec);
  ASSERT_EQ(nscal, 1);
  ASSERT_EQ(scal[0].nts, 1);
  EXPECT_FLOAT_EQ(scal[0].times(1), 2.0f);
}

TEST_F(AsciiWrite, MissingValuesAndCounts) {
  WRITE_SUP_FILE(base);
  // A NaN is written as -999. padded to the same twelve columns as a number, so missing values
  // keep the layout.
  write_scal_at(0.0f, {NAN, 1.0f, -1.0f});
  std::string text = tqrtest::read_file(base + "_eta.dat");
  EXPECT_NE(text.find("TS 0       0.0000\n       -999.\n 1.00000E+00\n"), std::string::npos)
      << text;

  // Debug mode writes the dummy cells too.
  set_cells(2, 4);
  // With debug mode on, the count comes from ncellsD (4) and not ncells (2), in both the dataset
  // header and the point file, so the field passed must hold four values.
  g_diag.debugmode = true;
  WRITE_XY_FILE(base, "bay");
  write_scal_at(0.0f, {1, 2, 3, 4}, "dbg");
  text = tqrtest::read_file(base + "_dbg.dat");
  EXPECT_NE(text.find("ND      4\nNC      4\n"), std::string::npos);
  EXPECT_NE(text.find(" 4.00000E+00\nENDDS\n"), std::string::npos);
  EXPECT_NE(tqrtest::read_file(base + ".xy").find("IXY      4\n       4 "), std::string::npos);
}

TEST_F(AsciiWrite, CountsOverSixDigitsAreWrittenInFull) {
  const int n = 1000000;
  // Only the counts are raised; x and y keep their three entries. That is enough because a dataset
  // file holds no coordinates, but WRITE_XY_FILE must not be called in this state.
  g_geo.ncells = g_geo.ncellsD = n;
  WRITE_SUP_FILE(base);
  Array1<float> values(n, 0.5f);
  WRITE_SCAL_DAT_FILE(base, "Big", "big", values);
  std::ifstream in(base + "_big.dat");
  std::string line;
  std::vector<std::string> head;
  // Reading stops after six lines, since ND and NC are the fifth and sixth and a million value
  // lines follow.
  for (int i = 0; i < 6 && std::getline(in, line); ++i) head.push_back(line);
  ASSERT_EQ(head.size(), 6u);
  // Smaller counts are right-aligned in six places after "ND ". A seventh digit widens the line
  // instead of being cut or replaced.
  EXPECT_EQ(head[4], "ND 1000000");
  EXPECT_EQ(head[5], "NC 1000000");
}

TEST_F(AsciiWrite, ScatterPointsAndVectorsInWorldAxes) {
  // A quarter turn makes the rotation easy to follow: a local point (x, y) lands at (1000 - y,
  // 2000 + x). Swapped axes or a wrong sign would show at once in the expected lines.
  g_geo.gridangle = 90.0f;
  g_geo.xorigin = 1000.0f;
  g_geo.yorigin = 2000.0f;
  g_geo.x(1) = 10.0f;
  g_geo.y(1) = 0.0f;
  WRITE_XY_FILE(base, "bay");
  std::vector<std::string> lines = tqrtest::read_lines(base + ".xy");
  // Six header lines, three points and ENDSET.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "SCAT2D");
  EXPECT_EQ(lines[1], "BEGSET");
  EXPECT_EQ(lines[2], "NAME  \"bay\"");
  EXPECT_EQ(lines[3], "ID 17255");
  EXPECT_EQ(lines[4], "DELEV 0.0");
  EXPECT_EQ(lines[5], "IXY      3");
  EXPECT_EQ(lines[9], "ENDSET");
  // Points from the last down to the first; cell 1 at (10, 0) lies 10 m along the world's y.
  EXPECT_EQ(lines[6].substr(0, 8), "       3");
  EXPECT_EQ(lines[7].substr(0, 8), "       2");
  EXPECT_EQ(lines[8], "       1     1000.000     2010.000");
  // Cell 2 at (20, 200): X = 1000 - 200, Y = 2000 + 20.
  EXPECT_EQ(lines[7], "       2      800.000     2020.000");

  WRITE_SUP_FILE(base);
  // The missing component is u in cell 2 and v in cell 3, so both sides of the check for missing
  // vectors are exercised.
  Array1<float> u = field({1.0f, NAN, 0.0f}), v = field({0.0f, 1.0f, NAN});
  WRITE_VEC_DAT_FILE(base, "Current_Velocity", "vel", u, v);
  lines = tqrtest::read_lines(base + "_vel.dat");
  // Eleven lines up to and including the TS line, three vectors and ENDDS; the vector of cell 1 is
  // therefore lines[11].
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[2], "BEGVEC");
  EXPECT_EQ(lines[3], "VECTYPE 0");
  EXPECT_EQ(lines[4], "OBJID 17255");
  std::istringstream first(lines[11]);
  float xw = 0, yw = 0;
  first >> xw >> yw;
  // The local vector (1, 0) turns to (0, 1). The cosine of 90 degrees doesn't come out as exactly
  // 0 in floating point, so x needs an absolute tolerance.
  EXPECT_NEAR(xw, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(yw, 1.0f);
  // A vector with a missing component is missing as a whole.
  EXPECT_EQ(lines[12], "       -999.        -999.");
  EXPECT_EQ(lines[13], "       -999.        -999.");
  EXPECT_EQ(lines[14], "ENDDS");
  EXPECT_NE(tqrtest::read_file(base + "_sol.sup").find("DATA    \"" + base + "_vel.dat\""),
            std::string::npos);
}

TEST_F(AsciiWrite, MaximumWaterLevelFile) {
  WRITE_SUP_FILE(base);
  write_scal_at(0.0f, {1, 2, 3});
  g_time.timehrs = 0.5f;
  // The first write of this file comes at 0.5 h, not at 0. With no file to continue, the writer
  // has to make one with a full header.
  WRITE_SCAL_DAT_FILE(base, "Maximum_Water_Elevation", "maxeta", field({0.5f, 1.5f, 2.5f}));
  const std::string dat = base + "_maxeta.dat";
  ASSERT_TRUE(fs::exists(dat));
  EXPECT_TRUE(tqrtest::contains_in_order(
      tqrtest::read_file(dat), {"NAME \"Maximum_Water_Elevation\"", "TS 0       0.5000\n",
                                " 5.00000E-01\n 1.50000E+00\n 2.50000E+00\nENDDS\n"}));
  // Listed after the water level, and only once.
  EXPECT_TRUE(tqrtest::contains_in_order(tqrtest::read_file(base + "_sol.sup"),
                                         {"_eta.dat\"\n", "DATA    \"" + dat + "\"\n"}));
}

TEST_F(AsciiWrite, HotStartDatasetsAreAlwaysOneStepInTheirOwnSuperFile) {
  fs::create_directories(dir.path() / "ASCII_HotStart");
  const std::string hot = (dir.path() / "ASCII_HotStart" / "SingleHotStart").string();
  { std::ofstream(hot + ".sup") << "SUPER\nSCAT2D  \"" << hot << ".xy\"\n"; }
  // Neither time is 0, so an ordinary solution file would end up with two steps. Here the write at
  // 3 h replaces the one at 2 h.
  for (float t : {2.0f, 3.0f}) {
    g_time.timehrs = t;
    WRITE_SCAL_DAT_FILE(hot, "Water_Elevation", "eta", field({1, 2, 3}));
    WRITE_VEC_DAT_FILE(hot, "Current_Velocity", "vel", field({1, 2, 3}), field({0, 0, 0}));
  }
  const std::string text = tqrtest::read_file(hot + "_eta.dat");
  EXPECT_EQ(count_of(text, "TS 0"), 1u);
  EXPECT_NE(text.find("TS 0       3.0000\n"), std::string::npos);
  // Each dataset file is listed once, by the name the hot-start reader opens.
  EXPECT_EQ(tqrtest::read_file(hot + ".sup"),
            "SUPER\nSCAT2D  \"" + hot + ".xy\"\n"
            "DATA    \"" + hot + "_eta.dat\"\n"
            "DATA    \"" + hot + "_vel.dat\"\n");
  // The entries must go to the ".sup" file made above; the usual "_sol.sup" name must not appear
  // beside it.
  EXPECT_FALSE(fs::exists(hot + "_sol.sup"));
}

TEST_F(AsciiWrite, DatasetOutsideTheSolutionFolderTakesTheFolderOfTheLastEntry) {
  // An older super file whose entries are named relative to the case folder.
  const std::string old = (dir.path() / "old").string();
  { std::ofstream(old + "_sol.sup") << "SUPER\nSCAT2D    \"old.xy\"\nDATA    \"ASCII_Solutions/old_eta.dat\"\n"; }
  // The base name lies outside ASCII_Solutions, so the scalar writer takes the folder from the
  // super file's last line and puts it before the whole base name. The vector writer lists the
  // base name as it is, which is why the two expected entries differ.
  WRITE_SCAL_DAT_FILE(old, "Depth_Debug", "depth", field({1, 2, 3}));
  WRITE_VEC_DAT_FILE(old, "Current_Velocity_Debug", "vel", field({1, 2, 3}), field({1, 2, 3}));
  std::vector<std::string> lines = tqrtest::read_lines(old + "_sol.sup");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], "DATA    \"ASCII_Solutions/" + old + "_depth.dat\"");
  EXPECT_EQ(lines[4], "DATA    \"" + old + "_vel.dat\"");
}

TEST_F(AsciiWrite, DatasetOutsideTheSolutionFolderTakesTheWholeFolderOfTheLastName) {
  // A folder of more than 60 characters with a blank in its name shows that the folder is neither
  // cut to a fixed length nor ended at the blank.
  const std::string longer = std::string(60, 'r') + "/ASCII results/";
  struct Case {
    std::string last;    // the super file's last line
    std::string folder;  // the folder the new file's entry starts with
  };
  // The folder is what precedes the last separator in the quoted name of the last line, whichever
  // keyword starts it: "runs\spring\old_eta.dat" gives "runs\spring\". A name without a separator,
  // or a line without a name, gives an empty folder.
  const Case cases[] = {
      {"DATA    \"" + longer + "old_eta.dat\"", longer},
      {"DATA \"runs\\spring\\old_eta.dat\"", "runs\\spring\\"},
      {"SCAT2D    \"" + longer + "old.xy\"", longer},
      {"DATA    \"old_eta.dat\"", ""},
      {"SUPER", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    const std::string old = (dir.path() / "old").string();
    // The dataset file of the previous case is removed so that each case begins without one.
    fs::remove(old + "_depth.dat");
    { std::ofstream(old + "_sol.sup") << c.last << "\n"; }
    g_time.timehrs = 0.0f;
    WRITE_SCAL_DAT_FILE(old, "Depth_Debug", "depth", field({1, 2, 3}));
    EXPECT_EQ(tqrtest::read_file(old + "_sol.sup"), c.last + "\nDATA    \"" + c.folder + old + "_depth.dat\"\n");
  }
}

TEST_F(AsciiWrite, MissingSuperFileStopsBeforeTheDatasetFileIsMade) {
  // WRITE_SUP_FILE is left out on purpose: the writer needs the super file to exist and doesn't
  // create it.
  std::string out = expect_stop([&] { write_scal_at(0.0f, {1, 2, 3}); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"ERROR: Could not find super file:",
                                               base + "_sol.sup"}))
      << out;
  EXPECT_FALSE(fs::exists(base + "_eta.dat"));

  // A file left by an earlier run is not dropped when the new run cannot list its replacement.
  WRITE_SUP_FILE(base);
  write_scal_at(0.0f, {1, 2, 3});
  fs::remove(base + "_sol.sup");
  const std::string before = tqrtest::read_file(base + "_eta.dat");
  // At time 0 the old file would normally be replaced. The super file has to be looked for before
  // the old file is touched, or the stop would leave the user with neither version.
  expect_stop([&] { write_scal_at(0.0f, {4, 5, 6}); });
  EXPECT_EQ(tqrtest::read_file(base + "_eta.dat"), before);
}

TEST_F(AsciiWrite, OlderWriterWithStatusFlagsReadsBack) {
  WRITE_SUP_FILE(base);
  const float values[] = {1.5f, NAN};
  const int flags[] = {1, 0};
  // This writer gets its time and counts as arguments and reads plain arrays. The first name
  // locates the super file, while the third and the suffix form the dataset file's name,
  // bay_flagged_st.dat.
  KWB_WRITE_DAT_SCAL(base, "st", base + "_flagged", 2458849.5, 0.0, 2, 2, values, flags);
  KWB_WRITE_DAT_SCAL(base, "st", base + "_flagged", 2458849.5, 1.0, 2, 2, values, flags);
  const std::string dat = base + "_flagged_st.dat";
  // The 1 after TS announces status flags, one line per point, ahead of the values. The reader
  // relies on that order to tell flags from values.
  EXPECT_TRUE(tqrtest::contains_in_order(tqrtest::read_file(dat),
                                         {"TS 1       1.0000\n1\n0\n 1.50000E+00\n       -999.\n"
                                          "ENDDS\n"}));
  EXPECT_NE(tqrtest::read_file(base + "_sol.sup").find("DATA    \"" + dat + "\""),
            std::string::npos);
  int nscal = 0, nvec = 0;
  std::vector<SCALDATTYPE> scal;
  std::vector<VECDATTYPE> vec;
  READ_DAT(dat, nscal, scal, nvec, vec);
  ASSERT_EQ(nscal, 1);
  ASSERT_EQ(scal[0].nts, 2);
  EXPECT_EQ(scal[0].tsstat(1, 2), 1);
  EXPECT_EQ(scal[0].tsstat(2, 2), 0);
  // The missing mark comes back as the plain number -999, not as NaN; the status flag 0 is read
  // separately.
  EXPECT_FLOAT_EQ(scal[0].values(2, 2), -999.0f);
}
