// Depth grid, cell sizes, structure and run-up cells, and the record steps on them.
#include <gtest/gtest.h>

#include "wave_fixture.h"

using tqr::g_wm;
using tqrtest::contains_in_order;
using wavetest::flat_depth;
using wavetest::WaveCase;

namespace {

// Feeds small text inputs through the depth and structure readers and checks what they leave in
// the shared model state g_wm. A depth file is read first, as the structure steps work on that
// grid; the record and corner steps then run on total depths copied from it by hand. Since g_wm is
// global, a test that needs a second, fresh grid calls WAVEMODEL_DEFAULT in between and sets its
// options again before reading.
class Depth : public WaveCase {
 protected:
  // Reads `text` as the depth file; returns the console text.
  std::string read_depth(const std::string& text) {
    // Capturing is kept apart from loading so that the tests of stopping input can wrap the same
    // load_depth in stop_text instead.
    return tqrtest::capture_stdout([&] { load_depth(text); });
  }
  void load_depth(const std::string& text) {
    const std::string p = dir.write("case.dep", text);
    // A non-fatal check: if the open fails, the test is marked failed but both readers still run.
    // The header has to come first because it gives the grid size and cell size that the grid step
    // relies on.
    EXPECT_TRUE(g_wm.depin.open(p));
    tqr::wave_read_depth_header();
    tqr::wave_read_depth_grid();
  }
  // Reads the structure file `text` (named by the simulation file) on the grid read before.
  std::string read_structures(const std::string& text) {
    return tqrtest::capture_stdout([&] { load_structures(text); });
  }
  void load_structures(const std::string& text) {
    // The name must be in place before the probe, which looks for the file that the read step then
    // uses.
    g_wm.files.struc = dir.write("case.struc", text);
    tqr::wave_probe_structure_file();
    tqr::wave_read_structures();
  }
};

TEST_F(Depth, CellSizeForms) {
  std::string out = read_depth("2 2 10.0\n1 2\n3 4\n");
  EXPECT_EQ(out.find("Constant dx="), std::string::npos) << out;
  EXPECT_FLOAT_EQ(g_wm.wmdy(1), 10.0f);
  EXPECT_FLOAT_EQ(g_wm.wmylen, 20.0f);
  // The first record is the last row.
  EXPECT_FLOAT_EQ(g_wm.wmbathy(1, 2), 1.0f);
  EXPECT_FLOAT_EQ(g_wm.wmbathy(2, 1), 4.0f);
  // Taken over column 1 only, which holds 1 and 3; the deepest cell, 4 m, lies in column 2.
  EXPECT_FLOAT_EQ(g_wm.wmdep1max, 3.0f);
  EXPECT_FLOAT_EQ(g_wm.wmhbmax, 0.78f * 3.0f);
  EXPECT_FLOAT_EQ(g_wm.wmhcalm, 0.05f);

  tqr::WAVEMODEL_DEFAULT();
  out = read_depth("2 2 10.0 20.0\n1 2\n3 4\n");
  EXPECT_TRUE(contains_in_order(out, {" Constant dx=       10.00000\n", " Constant dy=       20.00000\n"}))
      << out;
  EXPECT_FLOAT_EQ(g_wm.wmdy(2), 20.0f);
  EXPECT_FLOAT_EQ(g_wm.wmxlen, 20.0f);
  EXPECT_FLOAT_EQ(g_wm.wmylen, 40.0f);
  EXPECT_FLOAT_EQ(g_wm.wmhcalm, 0.05f);

  tqr::WAVEMODEL_DEFAULT();
  // 999 in place of dy asks for cell size arrays after the depths. A 2 x 2 grid needs four sizes,
  // two dx and two dy; only 5 and 6 are given, so the square size of 10 is used.
  out = read_depth("2 2 10.0 999\n1 2\n3 4\n5 6\n");
  EXPECT_TRUE(contains_in_order(out, {" *** Incomplete dx dy arrays ***\n", "   So switch to square cell grid\n"}))
      << out;
  EXPECT_FLOAT_EQ(g_wm.wmdx(2), 10.0f);

  tqr::WAVEMODEL_DEFAULT();
  out = read_depth("2 2 10.0 999\n1 2\n3 4\n5 6\n7 8\n");
  EXPECT_TRUE(contains_in_order(out, {" *** Variable dx & dy arrays ***\n"})) << out;
  // The dx values 5 and 6 come first, so the edge after column 2 is at 5 + 6 = 11; dy is 7 and 8,
  // giving a length of 15.
  EXPECT_FLOAT_EQ(g_wm.wmxedge(3), 11.0f);
  EXPECT_FLOAT_EQ(g_wm.wmylen, 15.0f);
  EXPECT_FLOAT_EQ(g_wm.wmhcalm, 0.05f);  // deepest cell 4 m
}

TEST_F(Depth, WettingOptionSetsTheDepthLimits) {
  g_wm.iwet = 1;
  read_depth("3 1 5\n0.005 -5 -25\n");
  // With iwet = 1 all three cells end at -10, even the slightly wet 0.005 and the -25 that lies
  // below it.
  for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(g_wm.wmbathy(i, 1), -10.0f) << i;
  EXPECT_FLOAT_EQ(g_wm.wmhcalm, 0.001f);

  tqr::WAVEMODEL_DEFAULT();
  g_wm.iwet = 0;
  read_depth("3 1 5\n0.005 -5 -25\n");
  EXPECT_FLOAT_EQ(g_wm.wmbathy(1, 1), 0.005f);
  EXPECT_FLOAT_EQ(g_wm.wmbathy(2, 1), -5.0f);
  // With iwet = 0 only the lower limit of -20 acts: 0.005 and -5 are kept and -25 is raised.
  EXPECT_FLOAT_EQ(g_wm.wmbathy(3, 1), -20.0f);
  EXPECT_FLOAT_EQ(g_wm.wmdepmin, -20.0f);
  EXPECT_FLOAT_EQ(g_wm.wmdep1min, 0.005f);
  EXPECT_FLOAT_EQ(g_wm.wmdep(3, 1), -20.0f);
}

TEST_F(Depth, ArraysAreSquareAndZero) {
  struct Case {
    int ni, nj;
    long full, result;
  };
  // Both extents follow the longer side: 50 x 120 and 120 x 50 give 120 + 2 = 122 for the full
  // arrays and 120 + 1 = 121 for the result arrays.
  for (const Case c : {Case{50, 120, 122, 121}, Case{120, 50, 122, 121}, Case{1, 1, 3, 2}}) {
    tqr::WAVEMODEL_DEFAULT();
    read_depth(flat_depth(c.ni, c.nj, 5.0f, 2.0f));
    EXPECT_EQ(g_wm.wmbathy.extent(1), c.full);
    EXPECT_EQ(g_wm.wmbathy.extent(2), c.full);
    EXPECT_EQ(g_wm.wmfy.extent(2), c.full);
    EXPECT_EQ(g_wm.wmhgt.extent(1), c.result);
    EXPECT_EQ(g_wm.wmdiss.extent(2), c.result);
    EXPECT_EQ(g_wm.wmdx.size(), c.full);
    EXPECT_EQ(g_wm.wmroww1.size(), c.result);
    // The last element lies outside the grid cells, so zero there shows that the margin is
    // initialised too.
    EXPECT_FLOAT_EQ(g_wm.wmfx(c.full, c.full), 0.0f);
    EXPECT_FLOAT_EQ(g_wm.wmbathy(c.full, c.full), 0.0f);
  }
}

TEST_F(Depth, BadDepthFilesStopNamingTheFile) {
  struct Case {
    std::string text;
    std::vector<std::string> expect;
  };
  const std::vector<Case> cases = {
      {"0 5 10\n", {" ERROR: Wave grid size must be at least 1 x 1: 0 x 5\n", "case.dep, line 1"}},
      {"", {" ERROR: Error reading the wave depth file: ", "case.dep\n"}},
      {"2 2 10\n1 2\n3\n", {" ERROR: End of file reading the wave depth file: ", "   Row 2 of 2, value 2 of 2\n"}},
      {"2 2 10\n1 2\nx 4\n", {" ERROR: Error reading file: ", "case.dep\n", "   Line 3: Invalid depth value\n"}},
      {"2 2 -1\n1 2\n3 4\n", {" ERROR: Invalid wave grid cell size: -1.000000 0.000000\n"}},
      {"2 2 10 -5\n1 2\n3 4\n", {" ERROR: Invalid wave grid cell size: 10.00000 -5.000000\n"}},
      {"1 1 10\n1e6\n", {" ERROR: Error reading file: ", "   Line 2: Invalid depth value\n"}},
  };
  for (const Case& c : cases) {
    tqr::WAVEMODEL_DEFAULT();
    const std::string out = tqrtest::stop_text([&] { load_depth(c.text); });
    EXPECT_TRUE(contains_in_order(out, c.expect)) << c.text << out;
  }
}

TEST_F(Depth, StructureTypes) {
  read_depth(flat_depth(10, 5, 10.0f, 3.0f));
  // The water level must be set before the structures are read, because crests, drafts and run-up
  // elevations are converted with it: the run-up value 2.0 becomes 2.0 - 0.5 = 1.5.
  g_wm.wmetaw.fill(0.5f);
  g_wm.irs = 0;
  const std::string out = read_structures(
      "8\n"
      "2 2 6 4.0\n"     // flexible porous: max(4, 3) + 0.5
      "3 2 4 -1.0\n"    // submerged mound crest: 0.5 - (-1)
      "4 2 4 -1000\n"   // keeps the depth
      "5 2 2 2.0\n"     // run-up: elevation 1.5, depth -1.5
      "6 2 3 4.0\n"     // draft deeper than the cell: not listed
      "7 2 3 0.04\n"    // draft too small: not listed
      "12 0 1 5.0\n"    // j 0: skipped
      "8 3 1 -1000\n"); // land of -10
  EXPECT_FLOAT_EQ(g_wm.wmbathy(2, 2), 4.5f);
  EXPECT_EQ(g_wm.wmnbrkw, 1);
  // The depth before the breakwater changed the cell is kept.
  EXPECT_FLOAT_EQ(g_wm.wmbrkwd0(1), 3.0f);
  EXPECT_FLOAT_EQ(g_wm.wmbathy(3, 2), 1.5f);
  EXPECT_FLOAT_EQ(g_wm.wmbathy(4, 2), 3.0f);
  // The second mound kept its depth of 3, so its crest level is worked back as 0.5 - 3 = -2.5.
  EXPECT_FLOAT_EQ(g_wm.wmmndz(2), -2.5f);
  EXPECT_EQ(g_wm.wmnmound, 2);
  // Fatal on purpose: without exactly one run-up cell, the element read next would mean nothing.
  ASSERT_EQ(g_wm.wmnrunup, 1);
  EXPECT_FLOAT_EQ(g_wm.wmruz(1), 1.5f);
  EXPECT_FLOAT_EQ(g_wm.wmbathy(5, 2), -1.5f);
  EXPECT_FLOAT_EQ(g_wm.wmbathy(8, 3), -10.0f);
  // The skipped j 0 line is also of type 1 and must not be counted. Its i of 12 lies beyond the 10
  // columns, yet it does not stop the run.
  EXPECT_EQ(g_wm.wmnland, 1);
  EXPECT_EQ(g_wm.irs, 2);  // run-up cells ask for set-up output
  EXPECT_TRUE(contains_in_order(
      out, {" *** Land/reef/trench feature ***\n", " Total Struc 1 Cell(s):            1\n",
            " ********************************\n", " *** Wave run-up calculation ***\n",
            " Total Struc 2 Cell(s):             1\n", " *** Flexible Porous Breakwater ***\n",
            " Total Struc 6 Cell(s):            1\n", " *** Bottom-mound Breakwater ***\n",
            " Total Struc 4/5 Cell(s)=           2\n"}))
      << out;
  // Both type 3 lines were dropped, so the heading must not appear either.
  EXPECT_EQ(out.find("Floating Breakwater"), std::string::npos) << out;
}

TEST_F(Depth, StructureFileProbeAndWorkingFolderFile) {
  read_depth(flat_depth(4, 4, 10.0f, 3.0f));
  // A named file that does not exist is not created.
  g_wm.files.struc = (dir.path() / "none.struc").string();
  // The steps are called directly because load_structures would create the file.
  std::string out = tqrtest::capture_stdout([] {
    tqr::wave_probe_structure_file();
    tqr::wave_read_structures();
  });
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "none.struc"));
  EXPECT_EQ(g_wm.wmnstr, 0);
  EXPECT_EQ(g_wm.wmdimru, 16);

  dir.write("struct.dat", "1\n2 3 1 -2.0\n");
  out = read_structures("1\n1 1 1 -4.0\n");
  EXPECT_TRUE(contains_in_order(out, {" *** struct.dat FILE FOUND ***\n", "     Read struct.dat file\n"}))
      << out;
  // struct.dat wins over the named file: its cell (2, 3) changes, while (1, 1) from case.struc
  // stays at 3 m.
  EXPECT_FLOAT_EQ(g_wm.wmbathy(2, 3), -2.0f);
  EXPECT_FLOAT_EQ(g_wm.wmbathy(1, 1), 3.0f);
}

TEST_F(Depth, StructureLinesOutsideTheGridStop) {
  read_depth(flat_depth(4, 4, 10.0f, 3.0f));
  const std::string out = tqrtest::stop_text([&] { load_structures("2\n1 1 1 2.0\n5 2 1 2.0\n"); });
  EXPECT_TRUE(contains_in_order(out, {" ERROR: Structure cell outside the wave grid: i = 5, j = 2\n",
                                      "case.struc, line 3\n"}))
      << out;
  const std::string big = tqrtest::stop_text([&] { load_structures("1\n1 1 6 1e7\n"); });
  EXPECT_TRUE(contains_in_order(big, {" ERROR: Invalid structure value: ", "case.struc, line 2\n"}))
      << big;
}

TEST_F(Depth, ShortStructureFileCountsTheLinesRead) {
  read_depth(flat_depth(4, 4, 10.0f, 3.0f));
  read_structures("5\n1 1 1 2.0\n2 2 1 2.0\n");
  EXPECT_EQ(g_wm.wmnland, 2);
}

TEST_F(Depth, AutomaticRunup) {
  g_wm.irunup = 1;
  read_depth("3 2 10\n4 -0.5 -4\n4 0.02 -0.005\n");
  std::string out = read_structures("1\n1 1 2 2.0\n");  // not read with the trigger
  EXPECT_TRUE(contains_in_order(out, {" *** Automatic Runup trigger ***\n", " *** Wave run-up calculation ***\n"}))
      << out;
  // Cells at 0.02, -0.005 and -0.5 are taken; those at 4 and -4 are not. The file's own run-up
  // cell (1, 1) would have made a fourth.
  EXPECT_EQ(g_wm.wmnrunup, 3);
  EXPECT_FLOAT_EQ(g_wm.wmruz(1), -0.02f);  // row 1 first: (2,1), (3,1), then (2,2)
  EXPECT_EQ(g_wm.wmrui(3), 2);
  EXPECT_EQ(g_wm.wmruj(3), 2);

  // The smallest depth -0.005 does not start the trigger.
  tqr::WAVEMODEL_DEFAULT();
  g_wm.irunup = 1;
  read_depth("2 1 10\n4 -0.005\n");
  out = read_structures("0\n");
  EXPECT_EQ(out.find("Automatic"), std::string::npos) << out;
  EXPECT_EQ(g_wm.wmnrunup, 0);
}

TEST_F(Depth, AutomaticRunupStopsAtItsLimit) {
  g_wm.irunup = 1;
  // 400 x 400 gives 160000 dry cells, more than the limit of 150000; the list ends one short of
  // it.
  read_depth(flat_depth(400, 400, 1.0f, -1.0f));
  const std::string out = read_structures("0\n");
  EXPECT_TRUE(contains_in_order(
      out, {" ************ WARNING  WARNING  WARNING ************\n",
            " It has a limit of total wave run-up cells  = 150000.\n",
            " Suggest switch to non-automatic mode, use *.struct.\n", " *** Automatic Runup trigger ***\n"}))
      << out;
  EXPECT_EQ(g_wm.wmnrunup, 149999);
}

TEST_F(Depth, RecordStepsAndCornerDepths) {
  // A beach along i (depth 4 - i), uniform along j, with one mound at (2, 2).
  read_depth("4 3 10\n3 2 1 -1\n3 2 1 -1\n3 2 1 -1\n");
  read_structures("1\n2 2 4 -0.5\n");  // crest 0.5 below the datum: depth 0.5
  g_wm.wmwlev = 0.2f;
  g_wm.wmruimin = 10000;
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 4; ++i) g_wm.wmdtot(i, j) = g_wm.wmbathy(i, j);
  for (int i = 1; i <= 4; ++i) g_wm.wmdxw(i) = g_wm.wmdx(i);
  // Above every depth in this grid, so a minimum checked below cannot be a leftover start value.
  g_wm.wmdcolmin.fill(999.0f);
  tqr::wave_record_structures();
  // 0.2 + 0 - (-0.5) = 0.7, replacing the 0.5 copied from the grid.
  EXPECT_FLOAT_EQ(g_wm.wmdtot(2, 2), 0.7f);  // record level + cell level - crest
  EXPECT_FLOAT_EQ(g_wm.wmstrw2(1), 0.7f);
  EXPECT_FLOAT_EQ(g_wm.wmstrw1(1), 0.0f);
  EXPECT_EQ(g_wm.wmruimin, 9999);
  // Column 1 and 2 pair sums differ along j from the mound on: flagged, and carried forward.
  EXPECT_EQ(g_wm.wmcolf1(1), 1);
  EXPECT_EQ(g_wm.wmcolf1(2), 1);
  EXPECT_EQ(g_wm.wmcolf1(3), 1);

  tqr::wave_corner_depths();
  EXPECT_FLOAT_EQ(g_wm.wmdnode(1, 1), 3.0f);
  // Mean of the four cells around the corner, with the mound's updated 0.7, so the record step
  // must run before this one.
  EXPECT_FLOAT_EQ(g_wm.wmdnode(2, 2), (3.0f + 2.0f + 3.0f + 0.7f) / 4.0f);
  // The mean is 0 here, and inner corners are not allowed below 0.01.
  EXPECT_FLOAT_EQ(g_wm.wmdnode(4, 2), (1.0f - 1.0f + 1.0f - 1.0f) / 4.0f + 0.01f);
  EXPECT_FLOAT_EQ(g_wm.wmdnode(5, 1), -1.0f);  // right edge corners keep the cell depth
  EXPECT_FLOAT_EQ(g_wm.wmdnode(5, 2), 0.01f);
  EXPECT_FLOAT_EQ(g_wm.wmdnode(4, 1), 0.0f);  // lower edge: plain mean, no lower bound
  EXPECT_FLOAT_EQ(g_wm.wmdcolmin(4), -1.0f);
  // Both columns must share one minimum, although column 1 is 3 m deep throughout and column 2
  // holds the mound.
  EXPECT_FLOAT_EQ(g_wm.wmdcolmin(1), g_wm.wmdcolmin(2));
}

TEST_F(Depth, DryFirstColumnTakesItsCornersFromColumnTwo) {
  read_depth("3 2 10\n-1 2 3\n-1 4 3\n");
  read_structures("0\n");
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= 3; ++i) g_wm.wmdtot(i, j) = g_wm.wmbathy(i, j);
  g_wm.wmdcolmin.fill(999.0f);
  tqr::wave_corner_depths();
  // Column 2 holds 4 in row 1 and 2 in row 2. The edge corners take these values and the middle
  // one their mean, 3; the dry -1 of column 1 does not enter.
  EXPECT_FLOAT_EQ(g_wm.wmdnode(1, 1), 4.0f);
  EXPECT_FLOAT_EQ(g_wm.wmdnode(1, 2), 3.0f);
  EXPECT_FLOAT_EQ(g_wm.wmdnode(1, 3), 2.0f);
}

}  // namespace
