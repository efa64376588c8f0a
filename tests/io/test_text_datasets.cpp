// Text datasets over the full grid and XYS curves.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "io/text_datasets.h"
#include "output/dataset_writers.h"
#include "support/test_support.h"
#include "utilities/diag_lib.h"

using namespace tqr;
namespace fs = std::filesystem;

namespace {

// Checks the text dataset writers and readers and the XYS curve routines by comparing exact file
// text, values read back and the messages of error stops. Each dataset test first describes a
// small full grid in the global g_geo, because the writers spread active-cell arrays over the full
// grid and the readers map full cells back to active ones. The fixture also makes its temporary
// folder the working folder, so relative names such as s.txt land there. Globals and the working
// folder are saved when the fixture is built and put back in TearDown, so one test's grid does not
// reach the next.
struct TextData : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  GEO_DEF saved_geo = g_geo;
  FLOW_DEF saved_flow = g_flow;
  fs::path saved_cwd = fs::current_path();

  void SetUp() override {
    g_geo = GEO_DEF{};
    fs::current_path(dir.path());  // the writers write relative to the working folder
  }
  void TearDown() override {
    // Leave the temporary folder before the member dir is destroyed, which happens after TearDown;
    // some platforms refuse to remove a folder that is still the working folder.
    fs::current_path(saved_cwd);
    g_geo = saved_geo;
    g_flow = saved_flow;
  }

  // A full grid of `nfull` cells in which every `gap`-th cell (1-based) is inactive.
  static void set_grid(int nfull, int gap = 0) {
    g_geo.ncellsfull = nfull;
    g_geo.full2cell.resize(nfull);
    int n = 0;
    // Active cells are numbered without gaps and 0 marks an inactive one: set_grid(4, 2) gives 1,
    // 0, 2, 0, so ncells is 2.
    for (long j = 1; j <= nfull; ++j)
      g_geo.full2cell(j) = (gap > 0 && j % gap == 0) ? 0 : ++n;
    g_geo.ncells = n;
    // Two dummy cells follow the active ones; the tests size their arrays with this count, 28 for
    // 26 active cells.
    g_geo.ncellsD = n + 2;
  }

  template <class F>
  std::string expect_stop(F&& f) {
    // The throw is caught inside the capture, so the text printed before the stop can still be
    // returned to the caller.
    return tqrtest::capture_stdout([&] { EXPECT_THROW(f(), StopRequest); });
  }
};

}  // namespace

TEST_F(TextData, ScalarDatasetOf26CellsWrittenAndReadBack) {
  set_grid(26);
  Array1<float> values(g_geo.ncellsD, 0.0f);
  for (long i = 1; i <= 26; ++i) values(i) = 1.234f * static_cast<float>(i);
  values(26) = -0.5f;
  WRITESCALTXT("C:/runs/bay.tqcards", "", "WSE_Max", values, 1, DatasetLayout::grid);

  // Only the name part of the file argument is used: the file lands in the working folder.
  std::vector<std::string> lines = tqrtest::read_lines("bay_WSE_Max.txt");
  // A data line takes 25 values, so 26 cells need the header, one full line and a line with the
  // last value alone.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "26 1     !Number of cells, Number of dimensions");
  // Each value fills 12 characters: a 10-character number and two blanks.
  EXPECT_EQ(lines[1].size(), 25u * 12u);
  EXPECT_EQ(lines[1].substr(0, 24), " 0.123E+01   0.247E+01  ");
  EXPECT_EQ(lines[2], "-0.500E+00  ");

  Array1<float> back(g_geo.ncellsD, 7.0f);
  int status = -1;
  READSCALTXT("bay_WSE_Max.txt", back, status, DatasetLayout::grid);
  EXPECT_EQ(status, 0);
  // The file keeps three significant digits, so 1.234 comes back as 1.23.
  EXPECT_FLOAT_EQ(back(1), 1.23f);
  EXPECT_FLOAT_EQ(back(26), -0.5f);
  EXPECT_FLOAT_EQ(back(27), 7.0f);  // dummy cells keep their values
}

TEST_F(TextData, ReaderTakesAnyLayoutAndMapsToActiveCells) {
  set_grid(4, 2);  // full cells 2 and 4 are inactive: active cells 1, 2 are full cells 1, 3
  for (const char* text : {"4 1\n1\n2\n3\n4\n", "4 1 ! comment\n1.0, 2.0 3.0  4.0\n"}) {
    Array1<float> v(g_geo.ncellsD, -1.0f);
    int status = -1;
    READSCALTXT(dir.write("s.txt", text), v, status, DatasetLayout::grid);
    EXPECT_FLOAT_EQ(v(1), 1.0f) << text;
    EXPECT_FLOAT_EQ(v(2), 3.0f) << text;
    EXPECT_FLOAT_EQ(v(3), -1.0f) << text;
  }
  Array1<float> x(g_geo.ncellsD, 0.0f), y(g_geo.ncellsD, 0.0f);
  int status = -1;
  // Components are interleaved per full cell and may break across lines anywhere between pairs;
  // the third pair, 3 30, belongs to full cell 3 and so to active cell 2.
  READVECTXT(dir.write("v.txt", "4 2\n1 10 2 20\n3 30\n4 40\n"), x, y, status, DatasetLayout::grid);
  EXPECT_EQ(status, 0);
  EXPECT_FLOAT_EQ(x(2), 3.0f);
  EXPECT_FLOAT_EQ(y(2), 30.0f);
}

TEST_F(TextData, ReaderErrorsNameTheFile) {
  set_grid(3);
  Array1<float> v(g_geo.ncellsD, 0.0f);
  int status = 0;
  struct Case {
    const char* text;  // nullptr: no file
    std::vector<std::string> expected;
  } cases[] = {
      {nullptr, {"ERROR: Could not open file:", "s.txt"}},
      {"3 2\n1 2 3 4 5 6\n", {"ERROR: Wrong number of dimensions listed for file:", "s.txt"}},
      {"4 1\n1 2 3 4\n",
       {"ERROR: Wrong number of values in text dataset: s.txt", "Line 1 gives 4 values; the grid needs 3",
        "one value per full-grid cell"}},
      {"3 1\n1\n2\n", {"ERROR: Problem reading data in text dataset:", "s.txt", "Too few values"}},
      {"3 1\n1\nabc\n3\n", {"ERROR: Problem reading data in text dataset:", "s.txt", "at line", "3"}},
  };
  for (const Case& c : cases) {
    std::error_code ec;
    // Removing the file from the previous turn keeps the nullptr case truly without a file,
    // wherever it stands in the table.
    fs::remove(dir.path() / "s.txt", ec);
    if (c.text) dir.write("s.txt", c.text);
    std::string out = expect_stop([&] { READSCALTXT("s.txt", v, status, DatasetLayout::grid); });
    EXPECT_TRUE(tqrtest::contains_in_order(out, c.expected)) << out;
  }
}

TEST_F(TextData, WritersMapToTheFullGridAndCreateTheSubfolder) {
  set_grid(3, 2);  // active cells 1, 2 are full cells 1, 3
  g_flow.iwet = Array1<int>(g_geo.ncellsD, 1);
  // Makes active cell 2 dry, which matters only to the write with mode 0 below.
  g_flow.iwet(2) = 0;
  Array1<float> x(g_geo.ncellsD, 0.0f), y(g_geo.ncellsD, 0.0f);
  x(1) = 1.0f;
  y(1) = -1.0f;
  x(2) = 2.0f;
  y(2) = -2.0f;
  // Wet cells only: the dry active cell 2 and the inactive full cell 2 are -999.
  WRITEVECTXT("bay_stat.h5", "Statistics/deep", "Current_Vel_Max", x, y, 0, DatasetLayout::grid);
  EXPECT_EQ(tqrtest::read_file("Statistics/deep/bay_stat_Current_Vel_Max.txt"),
            "3 2     !Number of cells, Number of dimensions\n"
            " 0.100E+01 -0.100E+01  -0.999E+03 -0.999E+03  -0.999E+03 -0.999E+03  \n");
  // Mode 1 ignores iwet: dry active cell 2 now gives its own value 2.0 at full cell 3, and only
  // the inactive full cell 2 stays -999.
  WRITESCALTXT("bay_stat.h5", "Statistics", "Max", x, 1, DatasetLayout::grid);
  EXPECT_EQ(tqrtest::read_lines("Statistics/bay_stat_Max.txt")[1],
            " 0.100E+01  -0.999E+03   0.200E+01  ");

  // A folder that cannot be made: a file stands where its parent should be.
  dir.write("blocked", "not a folder");
  std::string out = expect_stop([&] { WRITESCALTXT("bay", "blocked/sub", "Max", x, 1, DatasetLayout::grid); });
  EXPECT_NE(out.find("ERROR: Failed to create subdirectory- blocked/sub"), std::string::npos)
      << out;
}

TEST_F(TextData, XysCurvesWrittenAndRead) {
  fs::create_directories("out");
  Array1<float> x(3), y(3);
  // The y values cover rounding and sign: 30.126 becomes 30.13, while -0.0 and -0.001 must both
  // print as 0.00 without a minus sign.
  x(1) = 0.0f;
  y(1) = -0.0f;
  x(2) = 1.5f;
  y(2) = 30.126f;
  x(3) = -2.0f;
  y(3) = -0.001f;
  WRITE_XYS(3, "out", "bay", "_sal_", 3, x, y);
  EXPECT_EQ(tqrtest::read_file("out/bay_sal_3.xys"),
            "XYS 2 3 \"\"\n0.00 0.00\n1.50 30.13\n-2.00 0.00\n");
  EXPECT_FALSE(std::signbit(y(1)));  // the caller's value is positive zero as well

  int n = 0;
  Array1<float> rx, ry;
  // The second point is split over two lines after a comma, so the reader must go on to the next
  // line to complete a pair.
  READ_XYS(dir.write("named.xys", "XYS 2 2 \"my curve\"\n0 1.5\n 2.0,\n 3.5\n"), n, rx, ry);
  ASSERT_EQ(n, 2);
  ASSERT_EQ(rx.size(), 2);
  EXPECT_FLOAT_EQ(ry(1), 1.5f);
  EXPECT_FLOAT_EQ(rx(2), 2.0f);
  EXPECT_FLOAT_EQ(ry(2), 3.5f);

  // The arrays still hold two points from the read above; a count of 0 must shrink them to empty.
  READ_XYS(dir.write("empty.xys", "XYS 2 0 \"\"\n"), n, rx, ry);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(rx.size(), 0);

  struct Case {
    std::string file;
    std::vector<std::string> expected;
  } cases[] = {
      {(dir.path() / "none.xys").string(), {"ERROR:  Could not find file: ", "none.xys"}},
      {dir.write("h.xys", "XYS 2\n"),
       {"ERROR: Problem reading header of XYS file:", "h.xys", "   Line 1\n"}},
      {dir.write("d.xys", "XYS 2 2\n1 2\n3\n"),
       {"ERROR: Problem reading data in XYS file:", "d.xys", "   Point 2 of 2, line 3\n"}},
      // A count far beyond the file once sized the curve before a point was read (bad_alloc).
      {dir.write("big.xys", "XYS 2 2000000000\n1 2\n"),
       {"ERROR: Problem reading data in XYS file:", "big.xys", "   Point 2 of 2000000000, line 2\n"}},
  };
  for (const Case& c : cases) {
    std::string out = expect_stop([&] { READ_XYS(c.file, n, rx, ry); });
    EXPECT_TRUE(tqrtest::contains_in_order(out, c.expected)) << out;
  }
}
