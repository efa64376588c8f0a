// Boundary blocks: the type decided at the end of a block, the records it fills, the nested and
// database strings with their parent records, and the block's errors and warnings.
#include <cmath>

#include "bnd_test_util.h"
#include "utilities/text.h"

using namespace tqr;
using bndtest::block;
using bndtest::created_code;

namespace {

// Turns boundary-block card text into records in g_bnd and checks either those records or the
// console text that the block produces. Each case is assembled from short sub-block strings,
// passed through cards_output when reading must go on or through stop when it must end the run.
// Records and messages live in shared globals, so a test that reads several texts calls SetUp
// again before each new one. SetUp resets the records and the run settings it names but leaves
// extra files in the case folder. Record accessors count from 1, in the order the blocks created
// them.
struct BndBlocks : bndtest::BndCase {};

const std::string kWseDataset = "  WSE_BEGIN\n    WSE_DATASET wse.h5 \"Datasets/wse\"\n  WSE_END\n";
const std::string kVelDataset = "  VEL_BEGIN\n    VEL_DATASET vel.h5 \"Datasets/vel\"\n  VEL_END\n";
const std::string kWseOutput = "  WSE_BEGIN\n    WSE_OUTPUT ON\n  WSE_END\n";
// An empty velocity sub-block still counts: added to a nested water-level string it changes the
// created kind from 7 to 8.
const std::string kVelPlain = "  VEL_BEGIN\n  VEL_END\n";
const std::string kParent = "  PARENT_BEGIN\n    GRID_FILE \"parent_grid.h5\"\n  PARENT_END\n";
// Asks for the level from a tidal database without naming one. The name in the DATABASE block then
// decides between kinds 9 and 10, so this is paired with database().
const std::string kTdbWse = "  WSE_BEGIN\n    WSE_CONSTITUENTS TIDAL_DATABASE\n  WSE_END\n";
// The name goes in without quotes, so it has to be a single word.
std::string database(const std::string& name) {
  return "  DATABASE_BEGIN\n    NAME " + name + "\n  DATABASE_END\n";
}

// The expected code is the position of the record counter in created_code(): 1 for nqstr, 2 for
// nthstr, 3 for nhstr, up to 10 for nnthvstr. A case with kWseDataset + kVelDataset fills one
// nmhvstr record and gives 5. Since the result is -1 when two kinds hold records, each case also
// shows that the block left nothing behind in another kind.
TEST_F(BndBlocks, TypeOfTheBlockFollowsItsSubBlocks) {
  const struct {
    std::string body;
    int code;
  } cases[] = {
      {"  FLUX_BEGIN\n    FLUX_VALUE 25.0\n  FLUX_END\n", 1},
      {"  TIDAL_BEGIN\n    CONSTITUENT M2 1.0 90\n  TIDAL_END\n", 2},
      {"  HARMONIC_BEGIN\n    HARMONIC 30 0.5 180\n  HARMONIC_END\n", 2},
      {"  WSE_BEGIN\n    WSE_CONSTANT 0.4\n  WSE_END\n", 3},
      {"  WSE_BEGIN\n    WSE_CURVE wse.h5 \"Curves/wse\"\n  WSE_END\n", 3},
      {kWseDataset, 4},
      {kWseDataset + kVelDataset, 5},
      // the water-level reader starts by resetting the type: the velocity dataset is lost
      {kVelDataset + kWseDataset, 4},
      {kWseOutput + kParent, 7},
      {kVelPlain + kWseOutput + kParent, 8},
      {kWseOutput + kParent + kVelPlain, 8},
      {kTdbWse + database("ADCIRC"), 9},
      {kTdbWse + database("EC2015"), 10},
      {kTdbWse + database("ENPAC2015"), 10},
      // the last sub-block that sets a type decides
      {"  WSE_BEGIN\n    WSE_CONSTANT 0.4\n  WSE_END\n" + kWseDataset, 4},
  };
  for (const auto& c : cases) {
    // Records pile up in g_bnd over successive card passes. Without this reset the second case
    // would find the flux record of the first beside its own tidal record, and created_code()
    // would return -1.
    SetUp();
    std::string out = cards_output(block(c.body));
    EXPECT_EQ(created_code(), c.code) << c.body;
  }
}

TEST_F(BndBlocks, RecordsTakeTheBlockValues) {
  // Has to come after SetUp, which puts the grid angle back to 0, and before the cards are read,
  // because the stored inflow angle depends on it.
  g_geo.gridangle = 30.0f;
  cards_output(
      block("  NAME \"River inflow\"\n  FLUX_BEGIN\n    FLUX_CURVE flux.h5 \"Q/curve\"\n"
            "    INFLOW_DIRECTION 0\n    CONVEYANCE 0.8\n    ORDER 2\n"
            "    TIME_SMOOTH_ITER 2\n    TIME_SMOOTH_WIDTH 4\n"
            "    FLUX_UNITS CUBIC_FEET_PER_SECOND_PER_CELL\n  FLUX_END\n"));
  ASSERT_EQ(g_bnd.nqstr, 1);
  const Q_TYPE& q = g_bnd.q_str(1);
  EXPECT_EQ(q.idnum, 12);
  // A CELLSTRING gives string type 1; the NODESTRING block further down gives 2.
  EXPECT_EQ(q.istrtype, 1);
  EXPECT_EQ(q.bidfile, folder + "bay.bid");
  EXPECT_EQ(q.bidpath, "12");
  // The flux source is kept as a mode number: FLUX_CURVE gives 2 here and RATING_CURVE gives 3
  // below.
  EXPECT_EQ(q.ifluxmode, 2);
  EXPECT_EQ(q.datafile, folder + "flux.h5");
  EXPECT_EQ(q.datapath, "Q/curve");
  EXPECT_TRUE(q.angleset);
  // The direction is stored relative to the grid, not as written: direction 0 on a grid turned by
  // 30 degrees gives 60, which fits 90 - 0 - 30.
  EXPECT_FLOAT_EQ(q.angle, 60.0f);
  EXPECT_FLOAT_EQ(q.convcoef, 0.8f);
  EXPECT_EQ(q.order, 2);
  EXPECT_EQ(q.tsmoothiter, 2);
  EXPECT_EQ(q.tsmoothwidth, 4);
  EXPECT_EQ(q.iunits, 3);

  // A rating curve without a file of its own is read from the identity file; a node string.
  SetUp();
  // The string number comes from the parentheses of the path, so "Strings (4)" gives idnum 4,
  // while the path itself is kept whole for reading the data.
  cards_output(
      "BOUNDARY_BEGIN\n  NODESTRING bay.h5 \"Strings (4)\"\n  FLUX_BEGIN\n"
      "    RATING_CURVE\n  FLUX_END\nBOUNDARY_END\n");
  ASSERT_EQ(g_bnd.nqstr, 1);
  EXPECT_EQ(g_bnd.q_str(1).istrtype, 2);
  EXPECT_EQ(g_bnd.q_str(1).idnum, 4);
  EXPECT_EQ(g_bnd.q_str(1).ifluxmode, 3);
  // the identity file as the dataset reader gives it back: a backslash before the base name
  EXPECT_EQ(g_bnd.q_str(1).datafile, dir.str() + "\\bay.h5");
  EXPECT_EQ(g_bnd.q_str(1).datapath, "Strings (4)");
  // Without an INFLOW_DIRECTION card the angle keeps the marker -999, and angleset tells a given
  // direction from a missing one. Code that uses the angle has to test the flag first.
  EXPECT_FALSE(g_bnd.q_str(1).angleset);
  EXPECT_EQ(g_bnd.q_str(1).angle, -999.0f);

  // Water level and velocity datasets, smoothing and an offset.
  SetUp();
  // The same smoothing cards appear in both sub-blocks but fill separate fields: those inside
  // WSE_BEGIN set the plain names, those inside VEL_BEGIN the names starting with vel. VEL_DATASET
  // stands without a file or path on purpose, to exercise the fallback to the string's own file
  // and path.
  cards_output(
      block("  WSE_BEGIN\n    WSE_DATASET wse.h5 \"Datasets/wse\"\n"
            "    TIME_SMOOTH_ITER 4\n    SPACE_SMOOTH_WIDTH 3\n"
            "    SMOOTHING_ITERATIONS 5\n    WSE_OFFSET 0.5 ft\n  WSE_END\n"
            "  VEL_BEGIN\n    VEL_DATASET\n    TIME_SMOOTH_WIDTH 12\n"
            "    SMOOTH_WIDTH 7\n  VEL_END\n"));
  ASSERT_EQ(g_bnd.nmhvstr, 1);
  const MHV_TYPE& m = g_bnd.mhv_str(1);
  EXPECT_EQ(m.datafile, folder + "wse.h5");
  EXPECT_EQ(m.datapath, "Datasets/wse");
  EXPECT_EQ(m.veldatafile, dir.str() + "\\bay.bid");  // no file of its own: the identity file
  EXPECT_EQ(m.veldatapath, "12");
  EXPECT_EQ(m.tsmoothiter, 4);
  // Smoothing widths are adjusted on reading. Here 3 is stored as 4, and below the velocity widths
  // 12 and 7 are stored as 9 and 8. The expected numbers are therefore the adjusted ones and not
  // those on the cards.
  EXPECT_EQ(m.ssmoothwidth, 4);
  // SMOOTHING_ITERATIONS, which names neither time nor space, sets the space value; the time
  // iterations keep the 4 from their own card.
  EXPECT_EQ(m.ssmoothiter, 5);
  EXPECT_EQ(m.veltsmoothwidth, 9);
  EXPECT_EQ(m.velssmoothwidth, 8);
  // The unit after the number is applied while reading: 0.5 ft * 0.3048 = 0.1524 m.
  EXPECT_NEAR(m.wseoffset, 0.1524f, 1e-6f);
  EXPECT_EQ(m.offkind, 1);
  // No ORDER card is given in this block, so this is the default.
  EXPECT_EQ(m.order, 2);
}

TEST_F(BndBlocks, ParentRecordsAreSharedByTheirGridFile) {
  dir.write("other_grid.h5", "");
  // Four strings are read in one pass. The first three name parent_grid.h5 and the last names
  // other_grid.h5. Strings 12 and 6 ask for water level alone and become nh records; strings 3 and
  // 5 also have a velocity block and become nhv records.
  cards_output(block(kWseOutput + "  PARENT_BEGIN\n    CONTROL_FILE parent.tqcards\n"
                                  "    GRID_FILE \"parent_grid.h5\"\n    ORDER 3\n"
                                  "    SOL_FILE \"parent_sol.h5\"\n  PARENT_END\n") +
               block(kVelPlain + "  PARENT_BEGIN\n    GRID_FILE \"parent_grid.h5\"\n"
                                 "    ORDER 1\n    WSE_SOLUTION \"wse.h5\" \"Sim/wse\"\n"
                                 "    RELATIVE_START_TIME -1 days\n  PARENT_END\n",
                     "bay.bid 3") +
               block(kWseOutput + kParent + kVelPlain, "bay.bid 5") +
               block(kWseOutput + "  PARENT_BEGIN\n    GRID_FILE \"other_grid.h5\"\n  PARENT_END\n",
                     "bay.bid 6"));
  // Four nested strings on two grid files leave two parents. Each string points to its parent by
  // the 1-based iparsim, so several strings can share one.
  ASSERT_EQ(g_bnd.nparsim, 2);
  ASSERT_EQ(g_bnd.nnhstr, 2);
  ASSERT_EQ(g_bnd.nnhvstr, 2);
  const PARSIM_TYPE& p = g_bnd.parsim(1);
  // The orders given are 3 in the first block and 1 in the second, and the third gives none. The
  // merge must not lower what an earlier string needs.
  EXPECT_EQ(p.parwseorder, 3);  // the larger of the orders
  EXPECT_EQ(p.pargridfile, folder + "parent_grid.h5");
  // the file names of the last block that used it
  EXPECT_EQ(p.parctlfile, folder + "parent_grid.tqcards");
  EXPECT_EQ(p.parwsefile, "");
  // Once a string on this parent needs velocities the flag is set for the parent as a whole,
  // although string 12 asks for water level alone.
  EXPECT_TRUE(p.needvel);
  // A later block without a start keeps the one an earlier block gave (one day before).
  EXPECT_FLOAT_EQ(p.parreltime, -24.0f);
  EXPECT_FLOAT_EQ(p.parstart, g_time.startjul - 1.0f);
  EXPECT_EQ(g_bnd.nh_str(1).iparsim, 1);
  EXPECT_EQ(g_bnd.nh_str(1).order, 3);
  EXPECT_EQ(g_bnd.nhv_str(1).iparsim, 1);
  EXPECT_EQ(g_bnd.nhv_str(1).idnum, 3);
  EXPECT_EQ(g_bnd.nhv_str(2).iparsim, 1);
  EXPECT_EQ(g_bnd.nh_str(2).iparsim, 2);
  EXPECT_EQ(g_bnd.parsim(2).pargridfile, folder + "other_grid.h5");
  // This parent's block has no ORDER card, so the default of 2 stands.
  EXPECT_EQ(g_bnd.parsim(2).parwseorder, 2);
  EXPECT_FALSE(g_bnd.parsim(2).needvel);
}

// A parent of this model runs on the grid its card file names, whatever the card file is called;
// the name is derived from the card file's only when it names no grid. A missing grid names the
// file looked for and the card that named it. Two parent runs on one grid are two parents.
TEST_F(BndBlocks, ParentGridComesFromTheParentCardFile) {
  // The parent's files sit in a subfolder, and the card files there name the grid without a
  // folder. The expected paths show that such names are taken from the folder of the parent card
  // file and not from that of the case.
  dir.write("parent/parent_grid.h5", "");
  dir.write("parent/bay.tel", "");
  dir.write("parent/parent1h.tqcards", "SIMULATION_LABEL x\nGRID_FILE \"parent_grid.h5\"\n");
  dir.write("parent/parent2h.tqcards", "! the same grid\nGRID_FILE \"parent_grid.h5\"\n");
  dir.write("parent/tel.tqcards", "GRID_FILE \"parent_grid.h5\"\nTELESCOPING_FILE bay.tel\n");
  auto parent = [](const std::string& ctl, const std::string& id) {
    return block(kWseOutput + "  PARENT_BEGIN\n    CONTROL_FILE \"" + ctl + "\"\n  PARENT_END\n", "bay.bid " + id);
  };
  cards_output(parent("parent/parent1h.tqcards", "1") + parent("parent/parent2h.tqcards", "2") +
               parent("parent/parent1h.tqcards", "3") + parent("parent/tel.tqcards", "4"));
  // Block 3 repeats the card file of block 1 and reuses its parent. Block 2 names the same grid
  // through another card file and gets a parent of its own, and block 4 resolves to another grid.
  ASSERT_EQ(g_bnd.nparsim, 3);
  EXPECT_EQ(g_bnd.parsim(1).pargridfile, folder + "parent/parent_grid.h5");
  EXPECT_EQ(g_bnd.parsim(1).parctlfile, folder + "parent/parent1h.tqcards");
  EXPECT_EQ(g_bnd.parsim(2).pargridfile, folder + "parent/parent_grid.h5");
  EXPECT_EQ(g_bnd.parsim(2).parctlfile, folder + "parent/parent2h.tqcards");
  EXPECT_EQ(g_bnd.parsim(3).pargridfile, folder + "parent/bay.tel");  // the last grid card
  EXPECT_EQ(g_bnd.nh_str(1).iparsim, 1);
  EXPECT_EQ(g_bnd.nh_str(2).iparsim, 2);
  EXPECT_EQ(g_bnd.nh_str(3).iparsim, 1);
  EXPECT_EQ(g_bnd.nh_str(4).iparsim, 3);

  // Missing grids: named by the parent card file, or derived when it names none.
  dir.write("parent/moved.tqcards", "GRID_FILE \"old_grid.h5\"\n");
  // With no grid card the name is built from the card file's: nogrid.tqcards gives nogrid_grid.h5,
  // which does not exist either.
  dir.write("parent/nogrid.tqcards", "SIMULATION_LABEL x\n");
  const struct {
    const char* ctl;
    std::string out;
  } cases[] = {
      {"moved", "\n ERROR: Could not find Parent Grid File:\n " + folder + "parent/old_grid.h5\n   Named by GRID_FILE in " +
                    folder + "parent/moved.tqcards, line 1\n   Line 9 of case.tqcards\n"},
      {"nogrid", "\n ERROR: Could not find Parent Grid File:\n " + folder + "parent/nogrid_grid.h5\n"
                 "   Derived from the parent card file " + folder + "parent/nogrid.tqcards, which names no grid\n"
                 "   Line 9 of case.tqcards\n"},
  };
  for (const auto& c : cases) {
    SetUp();
    EXPECT_EQ(stop(parent(std::string("parent/") + c.ctl + ".tqcards", "1")), c.out) << c.ctl;
  }
}

// A parent grid file named with either separator is the same file, and so the same parent.
TEST_F(BndBlocks, ParentGridFilesCompareAsOpened) {
  dir.write("sub/p_grid.h5", "");
  cards_output(block(kWseOutput + "  PARENT_BEGIN\n    GRID_FILE \"sub/p_grid.h5\"\n  PARENT_END\n") +
               block(kWseOutput + "  PARENT_BEGIN\n    GRID_FILE \"sub\\p_grid.h5\"\n"
                                  "  PARENT_END\n",
                     "bay.bid 2"));
  EXPECT_EQ(g_bnd.nparsim, 1);
  EXPECT_EQ(g_bnd.nh_str(2).iparsim, 1);
  // The comparison ignores the kind of separator, but the stored name is that of the last block,
  // backslash included.
  EXPECT_EQ(g_bnd.parsim(1).pargridfile, folder + "sub\\p_grid.h5");
}

TEST_F(BndBlocks, ParentValuesOfOneBlock) {
  // Both forms of the start are set, and they have to agree: day 45000 is 2023-03-15. The parent
  // start is checked as a day number and the relative start in hours.
  g_time.startdatetime = {2023, 3, 15, 0, 0, 0};
  g_time.startjul = 45000.0f;
  cards_output(block(kWseOutput +
                     "  PARENT_BEGIN\n    GRID_FILE \"parent_grid.h5\"\n"
                     "    SOL_FILE \"sol.h5\"\n    VEL_SOLUTION \"vel.h5\" \"Sim/vel\"\n"
                     "    STARTING_DATE_TIME 2023-03-14 00:00:00\n    ORDER 4\n  PARENT_END\n" +
                     kVelPlain));
  ASSERT_EQ(g_bnd.nparsim, 1);
  const PARSIM_TYPE& p = g_bnd.parsim(1);
  // SOL_FILE supplies the water-level file because no WSE_SOLUTION is given. For velocity the more
  // specific VEL_SOLUTION wins over it.
  EXPECT_EQ(p.parwsefile, folder + "sol.h5");
  EXPECT_EQ(p.parvelfile, folder + "vel.h5");
  EXPECT_EQ(p.parvelpath, "Sim/vel");
  // ORDER 4 is stored as 3, the upper limit.
  EXPECT_EQ(p.parwseorder, 3);
  EXPECT_FLOAT_EQ(p.parstart, 44999.0f);  // 2023-03-14 is day 44999
  EXPECT_NEAR(p.parreltime, -24.0f, 1e-3f);
  // The ORDER card of the parent block concerns the water level. The velocity order keeps its
  // default of 1 until a velocity block sets it.
  EXPECT_EQ(p.parvelorder, 1);

  SetUp();
  // The start is set again because SetUp has put startjul back to 0. The expected parent start of
  // 44999 is relative to the 45000 set here.
  g_time.startdatetime = {2023, 3, 15, 0, 0, 0};
  g_time.startjul = 45000.0f;
  // A relative start without a unit is in hours: -24 moves the parent start back by one day.
  cards_output(block(kWseOutput + "  PARENT_BEGIN\n    GRID_FILE \"parent_grid.h5\"\n"
                                  "    RELATIVE_START_TIME -24\n  PARENT_END\n"));
  EXPECT_FLOAT_EQ(g_bnd.parsim(1).parstart, 44999.0f);
  EXPECT_FLOAT_EQ(g_bnd.parsim(1).parreltime, -24.0f);
}

TEST_F(BndBlocks, NestedOutputFilesAreNamedAfterTheString) {
  cards_output(block(kWseOutput + kParent));
  ASSERT_EQ(g_bnd.nnhstr, 1);
  EXPECT_TRUE(g_bnd.nh_str(1).wseout);
  // The default name joins "Nest_bnd_wse", the string number and ".tsd", in the case folder. The
  // number keeps the files of several strings apart.
  EXPECT_EQ(g_bnd.nh_str(1).wseoutfile, folder + "Nest_bnd_wse12.tsd");

  SetUp();
  cards_output(block(kWseOutput + kParent +
                         "  VEL_BEGIN\n    VEL_OUTPUT_FILE \"mine.tsd\"\n    ORDER 3\n  VEL_END\n",
                     "bay.bid 3"));
  ASSERT_EQ(g_bnd.nnhvstr, 1);
  const NHV_TYPE& r = g_bnd.nhv_str(1);
  EXPECT_EQ(r.wseoutfile, folder + "Nest_bnd_wse3.tsd");
  // Naming an output file is enough to switch velocity output on; the block has no VEL_OUTPUT
  // card. The given name then replaces a default one.
  EXPECT_TRUE(r.velout);
  EXPECT_EQ(r.veloutfile, folder + "mine.tsd");
  EXPECT_EQ(r.velorder, 3);
  // The order given in the velocity block is passed on to the parent, even though that block
  // follows the parent block in the text.
  EXPECT_EQ(g_bnd.parsim(1).parvelorder, 3);

  // Without the output switch no name is made.
  SetUp();
  // An empty water-level block with a parent is still a nested string, so there is a record to
  // look at; what it lacks is the output.
  cards_output(block("  WSE_BEGIN\n  WSE_END\n" + kParent));
  EXPECT_FALSE(g_bnd.nh_str(1).wseout);
  EXPECT_EQ(g_bnd.nh_str(1).wseoutfile, "");
}

TEST_F(BndBlocks, DatabaseValues) {
  // The count after CONSTITUENTS tells the reader how many names to collect. Two stand on the
  // card's own line, so it goes on to the next line for K1 and O1 instead of taking that line as a
  // card.
  cards_output(block(kTdbWse +
                     "  DATABASE_BEGIN\n    NAME ADCIRC\n    PATH \"db/tides\"\n"
                     "    CONSTITUENTS 4 M2 S2\n    K1 O1\n    SMOOTHING_WIDTH 3\n"
                     "    HORIZ_PROJ_BEGIN\n      HORIZONTAL_DATUM NAD83\n"
                     "      COORDINATE_SYSTEM GEOGRAPHIC\n      HORIZONTAL_UNITS DEGREES\n"
                     "    HORIZ_PROJ_END\n  DATABASE_END\n"));
  ASSERT_EQ(g_bnd.nnthstr, 1);
  const NTH_TYPE& r = g_bnd.nth_str(1);
  EXPECT_EQ(r.tdbname, "ADCIRC");
  // A relative folder is taken from the card file's folder.
  EXPECT_EQ(r.tdbpath, tqr::rtrim(g_run.flowpath) + "db/tides/");
  ASSERT_EQ(r.ntcreq, 4);
  EXPECT_EQ(r.tcreq(1), "M2");
  EXPECT_EQ(r.tcreq(4), "O1");
  // The width 3 is raised to 4 on reading, as for the smoothing of datasets. The iterations have
  // no card and keep the marker -999.
  EXPECT_EQ(r.tdbsmoothwidth, 4);
  EXPECT_EQ(r.tdbsmoothiter, -999);
  EXPECT_EQ(r.tdbproj.hdatum, 1);
  EXPECT_EQ(r.tdbproj.hcoordsys, 0);
  EXPECT_TRUE(r.wsecorr);

  SetUp();
  cards_output(block(kTdbWse + "  DATABASE_BEGIN\n    NAME EC2015\n    PATH \"db/\"\n"
                               "  DATABASE_END\n"));
  ASSERT_EQ(g_bnd.nnthvstr, 1);
  // A folder already ending in a slash does not get a second one, while "db/tides" above gains
  // one. Code can therefore append a file name directly.
  EXPECT_EQ(g_bnd.nthv_str(1).tdbpath, tqr::rtrim(g_run.flowpath) + "db/");
  // Zero means that no constituents were requested by name.
  EXPECT_EQ(g_bnd.nthv_str(1).ntcreq, 0);
  EXPECT_EQ(g_bnd.nthv_str(1).tdbsmoothiter, -999);
  EXPECT_EQ(g_bnd.nthv_str(1).tdbproj.hcoordsys, kProjLocal);
}

TEST_F(BndBlocks, ErrorsStopTheRun) {
  const struct {
    std::string text;
    std::string out;
  } cases[] = {
      {"BOUNDARY_BEGIN\n  WSE_BEGIN\n    WSE_CONSTANT 1\n  WSE_END\nBOUNDARY_END\n",
       "\n ERROR: Missing Boundary ID file\n   The block gives no CELLSTRING or NODESTRING card\n"
       "   BOUNDARY_BEGIN on line 1 of case.tqcards\n"},
      {block("  FLUX_BEGIN\n    FLUX_VALUE 3\n  FLUX_END\n" + kWseOutput),
       "\n ERROR: Invalid boundary condition\n   Cannot specify both flux and wse/vel "
       "conditions\n   at the same boundary\n"
       "   Line 9 of case.tqcards\n"},
      {block("  FLUX_BEGIN\n    FLUX_VALUE 3\n  FLUX_END\n" + database("EC2015")),
       "\n ERROR: Invalid boundary condition\n   Cannot specify both flux and wse/vel "
       "conditions\n   at the same boundary\n"
       "   Line 9 of case.tqcards\n"},
      {block(kParent + kWseOutput),
       "\n ERROR: Found conflicting boundary conditions\n   Parent block "
       "conflicts with the boundary type\n"
       "   Line 3 of case.tqcards\n"},
      {block("  WSE_BEGIN\n    WSE_CONSTANT 1\n  WSE_END\n" + kParent),
       "\n ERROR: Found conflicting boundary conditions\n   Parent block "
       "conflicts with the boundary type\n"
       "   Line 6 of case.tqcards\n"},
      {block(kWseOutput + kParent + database("ADCIRC")),
       "\n ERROR: Found conflicting boundary conditions\n   Parent block "
       "conflicts with the boundary type\n"
       "   Line 12 of case.tqcards\n"},
      {block(kWseOutput + "  PARENT_BEGIN\n    ORDER 2\n  PARENT_END\n"),
       "\n ERROR: Must specify at the parent grid or control file\n"
       "   Line 9 of case.tqcards\n"},
      {block(kWseOutput + "  PARENT_BEGIN\n    CONTROL_FILE parent.txt\n  PARENT_END\n"),
       "\n ERROR: Invalid Parent Control File Name:\n " + folder + "parent.txt\n"
       "   Line 9 of case.tqcards\n"},
      {block(kWseOutput + "  PARENT_BEGIN\n    CONTROL_FILE gone.tqcards\n  PARENT_END\n"),
       "\n ERROR: Could not find Parent Grid File:\n " + folder + "gone_grid.h5\n   Derived from the parent card file " +
           folder + "gone.tqcards, which does not exist\n"
       "   Line 9 of case.tqcards\n"},
      {block("  FLUX_BEGIN\n    CONVEYANCE 0.8\n  FLUX_END\n"),
       "\n ERROR: Input flux data must be specified for flux block\n"
       "   Line 5 of case.tqcards\n"},
      {block("  FLUX_BEGIN\n    FLUX_VALUE 3 gallons\n  FLUX_END\n"),
       "\n ERROR: Unrecognized Flux Units: gallons\n   FLUX_VALUE on line 4 of case.tqcards\n"
       "  Optional units are:\n   m^3/s/cell m^3/sec/cell CUBIC_METERS_PER_SECOND_PER_CELL\n"
       "   m^3/s m^3/s/boundary m^3/sec m^3/sec/boundary CUBIC_METERS_PER_SECOND_PER_BOUNDARY\n"
       "   ft^3/s ft^3/sec ft^3/s/boundary ft^3/sec/boundary CUBIC_FEET_PER_SECOND_PER_BOUNDARY\n"
       "   ft^3/s/cell ft^3/sec/cell CUBIC_FEET_PER_SECOND_PER_CELL\n"},
      // A units word is named whole: one that begins like a known form is no form.
      {block("  FLUX_BEGIN\n    FLUX_UNITS \"CUBIC_METERS_PER_SECOND_PER_BOUNDARY_OF_THE_NORTH_INLET\"\n"
             "    FLUX_VALUE 3\n  FLUX_END\n"),
       "\n ERROR: Unrecognized Flux Units: CUBIC_METERS_PER_SECOND_PER_BOUNDARY_OF_THE_NORTH_INLET\n"
       "   FLUX_UNITS on line 4 of case.tqcards\n"
       "  Optional units are:\n   m^3/s/cell m^3/sec/cell CUBIC_METERS_PER_SECOND_PER_CELL\n"
       "   m^3/s m^3/s/boundary m^3/sec m^3/sec/boundary CUBIC_METERS_PER_SECOND_PER_BOUNDARY\n"
       "   ft^3/s ft^3/sec ft^3/s/boundary ft^3/sec/boundary CUBIC_FEET_PER_SECOND_PER_BOUNDARY\n"
       "   ft^3/s/cell ft^3/sec/cell CUBIC_FEET_PER_SECOND_PER_CELL\n"},
      {block("  WSE_BEGIN\n    WSE_CONSTITUENTS TIDES\n  WSE_END\n"),
       "\n ERROR: Invalid value for card WSE_CONSTITUENTS\n   Valid options are:\n"
       "     TIDAL_CONSTITUENTS\n     HARMONIC_CONSTITUENTS\n     TIDAL_DATABASE\n"
       "   Line 4 of case.tqcards\n"},
      {block("  VEL_BEGIN\n    VEL_CONSTITUENTS TIDAL\n  VEL_END\n"),
       "\n ERROR: Invalid value for card VEL_CONSTITUENTS\n   Only valid options is:\n"
       "     TIDAL_DATABASE\n"
       "   Line 4 of case.tqcards\n"},
      // gradients and a water-level dataset exclude each other in either order
      {block("  WSE_BEGIN\n    WSE_DATASET wse.h5 \"D/w\"\n    WSE_GRADIENTS 1e-4 0\n"
             "  WSE_END\n"),
       "\n ERROR: Cannot specify wse gradients for\n    water level dataset boundary "
       "conditions\n"
       "   Line 5 of case.tqcards\n"},
      {block("  WSE_BEGIN\n    WSE_GRADIENTS 1e-4 0\n    WSE_DATASET wse.h5 \"D/w\"\n"
             "  WSE_END\n"),
       "\n ERROR: Cannot specify wse gradients for\n    water level dataset boundary "
       "conditions\n"
       "   Line 5 of case.tqcards\n"},
      {"TIDAL_CORRECTIONS OFF\n",
       "\n ERROR: TIDAL_CORRECTIONS given before any tidal or harmonic boundary string\n"
       "   TIDAL_CORRECTIONS OFF\n"
       "   Line 1 of case.tqcards\n"},
  };
  for (const auto& c : cases) {
    // A stopped pass can leave a half-read block in the globals, so each text starts from fresh
    // records.
    SetUp();
    EXPECT_EQ(stop(c.text), c.out) << c.text;
  }
}

TEST_F(BndBlocks, MissingOrUnreadableValuesStopNamingTheLine) {
  // These bodies cover a missing value, a word where a number belongs, a second number left out
  // and a block card without its text.
  const char* cards[] = {
      "  FLUX_BEGIN\n    FLUX_VALUE\n  FLUX_END\n",
      "  FLUX_BEGIN\n    FLUX_VALUE abc\n  FLUX_END\n",
      "  FLUX_BEGIN\n    FLUX_VALUE 2\n    ORDER two\n  FLUX_END\n",
      "  WSE_BEGIN\n    SPACE_SMOOTH_WIDTH\n  WSE_END\n",
      "  WSE_BEGIN\n    WSE_GRADIENTS 1e-4\n  WSE_END\n",
      "  NAME\n",
  };
  for (const char* body : cards) {
    SetUp();
    const std::string out = stop(block(body));
    // Just the heading and the reference to the card file are looked for, since the lines between
    // them differ from card to card.
    EXPECT_NE(out.find("ERROR: Invalid Card Specification:"), std::string::npos) << body;
    EXPECT_NE(out.find(" of case.tqcards"), std::string::npos) << body;
  }
  SetUp();
  // The rule also holds for a card outside a boundary block.
  EXPECT_NE(stop("VELOCITY_DAMPING\n").find("  Missing Card Value"), std::string::npos);
  // Constituent names may continue on the following lines; too few before the end of the file
  SetUp();
  // Three names are promised, but M2 and S2 are the last before the text ends. The message quotes
  // the CONSTITUENTS line and not the continuation line where reading ran out.
  EXPECT_NE(stop("BOUNDARY_BEGIN\n  CELLSTRING bay.bid 1\n  DATABASE_BEGIN\n"
                 "    CONSTITUENTS 3 M2\n  S2\n")
                .find("ERROR: Invalid Card Specification:\n     CONSTITUENTS 3 M2\n"
                      "   Missing Card Value\n"),
            std::string::npos);
}

TEST_F(BndBlocks, WarningsLetTheRunGoOn) {
  // One text triggers three warnings. contains_in_order also fixes their sequence: the unknown
  // card as it is read, then the checks on the nested string as a whole.
  std::string out = cards_output(block("  FOO_CARD 1\n" + kVelPlain + kParent));
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"WARNING: Unrecognized Card in a BOUNDARY_BEGIN block: FOO_CARD\n", "FOO_CARD on line 3 of case.tqcards\n",
            "WARNING: WSE block not specified for nested BC\n",
            "WARNING: Could not find Parent Control File:\n " + folder + "parent_grid.tqcards\n"}))
      << out;
  // Despite the warnings the string is created, as nested water level and velocity.
  EXPECT_EQ(created_code(), 8);

  SetUp();
  // A database gives the string its level: no water-level block is asked for.
  out = cards_output(block(database("EC2015")));
  EXPECT_EQ(out.find("WSE block not specified"), std::string::npos) << out;
  EXPECT_EQ(created_code(), 10);

  // A block without forcing, or whose last water-level sub-block has no type card, makes no
  // string and says so.
  for (const std::string& body :
       {std::string(), std::string("  WSE_BEGIN\n    WSE_CONSTANT 1\n  WSE_END\n") + kWseOutput}) {
    SetUp();
    out = cards_output(block(body));
    // Comparing the complete output also shows that no other warning is printed. In the second
    // body WSE_CONSTANT alone would have made a string, but the following water-level block resets
    // the type and sets none.
    EXPECT_EQ(out,
              "\n WARNING: No boundary condition specified in boundary block\n"
              "   Boundary ID file: " +
                  folder +
                  "bay.bid\n   Path: 12\n"
                  "   No boundary string is created\n");
    EXPECT_EQ(created_code(), 0);
  }
}

}  // namespace
