// Parent inputs: the parent card file, its telescoping and model-data grids, the set-up of parent
// records and nested strings, and the two stand-alone set-ups.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../geospatial/geo_test_util.h"
#include "nest_test_util.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "io/ascii_textfile.h"
#include "nesting/nesting.h"
#include "support/test_support.h"
#include "utilities/stop.h"
#include "utilities/time_helpers.h"

using namespace tqr;
namespace fs = std::filesystem;

namespace {


// Fixture for the tests below. Member order matters: dir must exist before here moves the working
// folder into it. Members are destroyed in reverse, so the old folder is back before dir goes.
// Because of that move, bare names such as "bay.tqcards" given to the readers resolve inside the
// temp folder.
struct NestInputs : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  nesttest::InFolder here{dir.path()};
  // The readers work on the globals g_geo and g_bnd, which outlive a test, so they are put back to
  // defaults here. projfl is then cleared to PROJ_TYPE{}, which the card reader treats as a local
  // projection; a test that wants a projected child must set the codes itself.
  void SetUp() override {
    GEO_DEFAULT();
    BND_DEFAULT();
    g_geo.projfl = PROJ_TYPE{};
  }
  // Runs f, expects it to end in StopRequest and returns what it printed. EXPECT_THROW sits inside
  // the captured lambda, so the exception is consumed there and the text still comes back. A
  // missing stop is a non-fatal failure, and the caller goes on to check the text.
  template <class F>
  std::string expect_stop(F&& f) {
    return tqrtest::capture_stdout([&] { EXPECT_THROW(f(), StopRequest); });
  }
};

// Outputs of the card reader, preset so that an untouched value shows. Origin and angle start at
// -1 and tel at true, while the table expects 0 and false where no card sets them, so the reader
// has to assign its own defaults. start is different: -999 means no start, and it must survive a
// file without start cards.
struct CardResult {
  double start = -999.0;
  std::string grid, ctype, wse, wsepath, vel, velpath;
  PROJ_TYPE proj;
  float xorg = -1, yorg = -1, angle = -1;
  bool tel = true;
};

// With withvel false both velocity pointers are null, which is how a caller tells the reader that
// it wants no velocity solution.
CardResult read_cards(const std::string& file, bool withvel = true) {
  CardResult r;
  READ_PARENT_TQCARDS(file, r.start, r.grid, r.proj, r.ctype, r.xorg, r.yorg, r.angle, r.tel, r.wse, r.wsepath,
                      withvel ? &r.vel : nullptr, withvel ? &r.velpath : nullptr);
  return r;
}

// Expected start as a day number with the hour as a fraction, so hour 6 adds 0.25.
double day(int y, int mo, int d, int h) { return JULDAY(y, mo, d) + h / 24.0; }

}  // namespace

// Neither solution file is named by a card: the reader derives bay_wse.h5 and bay_vel.h5 from the
// stem of bay.tqcards, so both must exist or it stops. Without a label card the dataset paths
// begin with "Simulation". The angle cases turn 30 into 360 - 30 = 330 when the version card is
// absent or 13, and keep 30 for version 14, even though that card comes after the angle.
TEST_F(NestInputs, ParentCardFileTable) {
  dir.write("bay_wse.h5", "x");
  dir.write("bay_vel.h5", "x");
  struct Case {
    const char* name;
    std::string cards;
    double start;
    std::string grid;
    float angle;
    bool tel;
    float xorg;
  } cases[] = {
      {"cards after END_PARAMETERS count", "END_PARAMETERS\nGRID_FILE \"g.h5\"\nGRID_ORIGIN_X 12.5\n", -999.0,
       "g.h5", 0.0f, false, 12.5f},
      {"angle turned without version card", "GRID_ANGLE 30\n", -999.0, "", 330.0f, false, 0.0f},
      {"angle kept for a newer interface", "GRID_ORIENTATION 30\nKWB_VERSION 14\n", -999.0, "", 30.0f, false, 0.0f},
      {"angle turned for version 13", "KWB_VERSION 13\nGRID_ANGLE 30\n", -999.0, "", 330.0f, false, 0.0f},
      {"day of year and hour", "STARTING_JDATE 08123\nSTARTING_JDATE_HOUR 6\n", day(2008, 5, 2, 6), "", 0, false, 0},
      {"year 51 is 1951", "STARTING_JDATE 51001\nSTARTING_JDATE_HOUR 0\n", day(1951, 1, 1, 0), "", 0, false, 0},
      {"later start card wins",
       "STARTING_JDATE 08123\nSTARTING_JDATE_HOUR 6\nSTARTING_DATE_TIME 2010-01-02 03:00:00\n", day(2010, 1, 2, 3),
       "", 0, false, 0},
      {"telescoping grid with folder kept", "TELESCOPING \"other/grid.tel\"\n", -999.0, "other/grid.tel", 0, true, 0},
  };
  // The start cases give year and day of year in one number: 08123 is day 123 of 2008, a leap year
  // with 121 days up to the end of April, hence 2 May. The cases share one file name, so each pass
  // overwrites the cards of the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("bay.tqcards", c.cards);
    CardResult r;
    const std::string out = tqrtest::capture_stdout([&] { r = read_cards("bay.tqcards"); });
    EXPECT_TRUE(tqrtest::contains_in_order(out, {"Reading parent TQR grid control file:", "bay.tqcards"})) << out;
    // The -999 marker must come back unchanged, so it is compared exactly. A real start is a sum
    // with an hour fraction and gets a tolerance of 1e-9 day, under a tenth of a millisecond.
    if (c.start < 0)
      EXPECT_EQ(r.start, -999.0);
    else
      EXPECT_NEAR(r.start, c.start, 1e-9);
    EXPECT_EQ(r.grid, c.grid);
    EXPECT_FLOAT_EQ(r.angle, c.angle);
    EXPECT_EQ(r.tel, c.tel);
    EXPECT_FLOAT_EQ(r.xorg, c.xorg);
    EXPECT_EQ(r.wse, "bay_wse.h5");
    EXPECT_EQ(r.wsepath, "Simulation/Water_Elevation");
    EXPECT_EQ(r.vel, "bay_vel.h5");
    EXPECT_EQ(r.velpath, "Simulation/Current_Velocity");
  }
}

// "D:" is an ordinary folder made inside the temp folder. The files are written with forward
// slashes and the card file is asked for with backslashes, so the reader has to convert separators
// to open it and still hand back names in the caller's style.
TEST_F(NestInputs, ParentCardFileNamesFromItsFolder) {
  fs::create_directories(dir.path() / "D:" / "runs");
  dir.write("D:/runs/bay.tqcards", "SIMULATION_LABEL \"Run7\"\nGRID_FILE grid.tel\nGRID_CELL_TYPES \"Grid/PROPERTIES/CellTypes\"\n");
  dir.write("D:/runs/bay_sol.h5", "x");
  const CardResult r = read_cards("D:\\runs\\bay.tqcards");
  // A grid name without a folder takes the folder of the card file. The cell-type path below names
  // a place inside the grid file, so it gets no folder in front.
  EXPECT_EQ(r.grid, "D:\\runs\\grid.tel");
  EXPECT_EQ(r.ctype, "Grid/PROPERTIES/CellTypes");
  // Only bay_sol.h5 exists here, so water levels and velocities both fall back from their own
  // files to the common solution file.
  EXPECT_EQ(r.wse, "D:\\runs\\bay_sol.h5");
  EXPECT_EQ(r.vel, "D:\\runs\\bay_sol.h5");
  EXPECT_EQ(r.wsepath, "Run7/Water_Elevation");
  EXPECT_EQ(r.velpath, "Run7/Current_Velocity");
  // Without the velocity names no velocity default is made.
  const CardResult w = read_cards("D:\\runs\\bay.tqcards", false);
  EXPECT_EQ(w.vel, "");
  // A long label names the parent's datasets whole, as the parent run writes them.
  const std::string label(300, 'L');
  dir.write("D:/runs/bay.tqcards", "SIMULATION_LABEL \"" + label + "\"\nGRID_FILE grid.tel\n");
  const CardResult l = read_cards("D:\\runs\\bay.tqcards");
  EXPECT_EQ(l.wsepath, label + "/Water_Elevation");
  EXPECT_EQ(l.velpath, label + "/Current_Velocity");
}

// Each case must stop for its own reason only. The projection and bad-hour cases therefore supply
// both solution files, since a missing one would be a stop of its own. When no solution is found,
// the message names bay_sol.h5, the fallback name.
TEST_F(NestInputs, ParentCardFileStops) {
  struct Case {
    const char* name;
    std::string cards;
    std::vector<std::string> files;  // solution files present
    bool childlocal;
    std::vector<std::string> lines;
  } cases[] = {
      {"no water-level solution", "GRID_FILE g.h5\n", {}, true,
       {"ERROR: Could not find parent wse solution file:", "bay_sol.h5"}},
      {"no velocity solution", "GRID_FILE g.h5\n", {"bay_wse.h5"}, true,
       {"ERROR: Could not find parent velocity solution file:", "bay_sol.h5"}},
      {"local child, parent projected",
       "HORIZONTAL_PROJECTION_BEGIN\n  DATUM NAD83\n  SYSTEM UTM\n  ZONE 18\n  UNITS METERS\nHORIZONTAL_PROJECTION_END\n",
       {"bay_wse.h5", "bay_vel.h5"}, true,
       {"If the child TQR-Flow simulation has a local projection",
        "  then the Parent TQR-Flow Simulatation must also have a local projection"}},
      {"projected child, local parent", "", {"bay_wse.h5", "bay_vel.h5"}, false,
       {"If the child TQR-Flow simulation does not have a local projection",
        "  then the parent TQR-Flow simulation must also have a non-local projection."}},
      {"bad hour value", "STARTING_JDATE 08123\nSTARTING_JDATE_HOUR six\n", {"bay_wse.h5", "bay_vel.h5"}, true,
       {"Invalid Card Specification: STARTING_JDATE_HOUR", "bay.tqcards, line 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share a folder, so solution files left by the case before are removed first.
    // fs::remove just returns false for a file that is not there.
    for (const char* f : {"bay_wse.h5", "bay_vel.h5", "bay_sol.h5"}) fs::remove(dir.path() / f);
    for (const auto& f : c.files) dir.write(f, "x");
    dir.write("bay.tqcards", c.cards);
    g_geo.projfl = PROJ_TYPE{};
    // Nonzero datum, system and zone codes make the child projected. The reset on the line before
    // is needed because the codes set here would otherwise carry over into the next case.
    if (!c.childlocal) g_geo.projfl.hdatum = 1, g_geo.projfl.hcoordsys = 1, g_geo.projfl.hzone = 18;
    const std::string out = expect_stop([&] { read_cards("bay.tqcards"); });
    EXPECT_TRUE(tqrtest::contains_in_order(out, c.lines)) << out;
  }
  const std::string out = expect_stop([&] { read_cards("none.tqcards"); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"Could not find parent control file:", "none.tqcards"})) << out;
}

// A storm-surge parent: a mesh in UTM metres, its met grid in geographic degrees. The grid's
// projection is the block at the top of the card file; the met block's projection and a nested
// string's own parent block belong to those blocks. A projection the nodes do not fit stops
// naming the mesh and the card file.
// The parent weights of one child point (560700, 5010300) read from the parent card file p.tqcards.
struct ParentAt {
  double start = -999.0;
  std::string gridfile, wse, wsepath;
  int ncells = 0, nintp = 0;
  PROJ_TYPE proj;
  Array2<int> idx;
  Array2<float> wgt;
  void init() {
    // One-element arrays filled with the child point. Both values are whole numbers below 2^24, so
    // float holds them exactly.
    Array1<float> x(1, 560700.0f), y(1, 5010300.0f);
    NESTPARENTTQR_INIT("p.tqcards", start, gridfile, ncells, proj, 1, x, y, nintp, idx, wgt, wse, wsepath);
  }
};

// The mesh is a square of 1000 m cut along the diagonal from node 1 to node 3. The child point
// lies 700 m east and 300 m north of node 1, below that diagonal and so in triangle 1 2 3. Linear
// weights there would be 0.3, 0.4 and 0.3.
TEST_F(NestInputs, ParentGridProjectionIsTheOneAtTheTopOfItsCardFile) {
  dir.write("pm.2dm", "MESH2D\nE3T 1 1 2 3 1\nE3T 2 1 3 4 1\nND 1 560000 5010000 5\nND 2 561000 5010000 5\n"
                      "ND 3 561000 5011000 5\nND 4 560000 5011000 5\n");
  dir.write("p_wse.h5", "x");
  const std::string utm =
      "HORIZONTAL_PROJECTION_BEGIN\n  HORIZONTAL_DATUM NAD83\n  HORIZONTAL_COORDINATE_SYSTEM UTM\n"
      "  COORDINATE_ZONE 30\n  HORIZONTAL_UNITS METERS\nHORIZONTAL_PROJECTION_END\n";
  const std::string geographic =
      "HORIZONTAL_PROJECTION_BEGIN\n  HORIZONTAL_DATUM NAD83\n  HORIZONTAL_COORDINATE_SYSTEM GEOGRAPHIC\n"
      "  HORIZONTAL_UNITS DEGREES\nHORIZONTAL_PROJECTION_END\n";
  const std::string met = "WIND_PRESSURE_BEGIN\n  " + geographic + "  FILE \"met.txt\"\nWIND_PRESSURE_END\n";
  const std::string nested = "BOUNDARY_BEGIN\n  NODESTRING \"pm.2dm\" 1\n  WSE_BEGIN\n    WSE_NEST\n  WSE_END\n"
                             "  PARENT_BEGIN\n    GRID_FILE \"grand.h5\"\n    " + geographic +
                             "  PARENT_END\nBOUNDARY_END\n";
  const std::string grid = "GRID_FILE \"pm.2dm\"\n";
  // Sets the child's projection afresh before each run, so that the runs start from the same
  // state. It is UTM zone 30 like the parent's own block, which leaves the child point and the
  // mesh in the same coordinates.
  auto child = [] {
    PROJ_UNDEF(0, g_geo.projfl);
    g_geo.projfl.hdatum = 1, g_geo.projfl.hcoordsys = 1, g_geo.projfl.hzone = 30, g_geo.projfl.hunits = 2;
  };
  // The same blocks in three orders, with the grid's own projection first, last and between the
  // others. A reader that took the first or the last projection it met would pick up a geographic
  // one in at least one order, and the codes checked below would differ.
  for (const std::string& cards : {grid + utm + met + nested, met + nested + grid + utm, grid + met + utm + nested}) {
    SCOPED_TRACE(cards);
    dir.write("p.tqcards", cards);
    child();
    ParentAt p;
    tqrtest::capture_stdout([&] { p.init(); });
    EXPECT_EQ(p.gridfile, "pm.2dm");
    EXPECT_EQ(p.proj.hcoordsys, 1);
    EXPECT_EQ(p.proj.hzone, 30);
    EXPECT_EQ(p.ncells, 4);
    // Fatal on failure, because the loop below reads weight rows 1 to 3 and they exist only if
    // nintp is 3.
    ASSERT_EQ(p.nintp, 3);
    // The point lies in the first triangle, its weights summing to one.
    EXPECT_EQ(p.idx(0, 1), 3);
    float sum = 0.0f;
    for (int k = 1; k <= 3; ++k) sum += p.wgt(k, 1);
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
  }

  // The parent's own projection geographic, its nodes in metres: no position at all.
  dir.write("p.tqcards", grid + geographic + met);
  child();
  ParentAt p;
  // The point reported is node 1 of the mesh, (560000, 5010000), and not the child point at
  // 560700. So the check is made on the parent's nodes against the projection of its card file.
  const std::string out = expect_stop([&] { p.init(); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"Points outside the range of their horizontal projection: parent mesh pm.2dm in the projection of p.tqcards",
            "Point 1 at (560000.000, 5010000.000) is not a position in GEOGRAPHIC degrees"}))
      << out;
}

TEST_F(NestInputs, TelescopingParentGrid) {
  dir.write("p.tel", "title\n0 0 0 3\n"
                     "1 50 50 100 100 0 0 2 0 0 0 0 0 5\n"
                     "2 150 50 100 100 0 0 0 0 0 0 1 3 -999\n"
                     "3 150 150 100 100 0 0 12 0 0 0 7 8 4\n");
  int nact = 0, n = 0;
  Array1<float> x, y, dx, dy;
  Array2<int> c2c, dir2;
  Array1<int> ncf, act;
  const std::string out = expect_stop([&] { READ_PARENT_GRID_TEL("p.tel", nact, n, x, y, dx, dy, c2c, dir2, ncf, act); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"neighbour id outside the grid", "p.tel, line 5"})) << out;

  // The same neighbours are valid once there are 12 cells. Cell 3 has the pairs 0 0, 12 0, 0 0 and
  // 7 8. Cell 5 gets depth -999, which makes it inactive and leaves 11 active cells out of 12.
  dir.write("p.tel", "title\n0 0 0 12\n" + [] {
    std::string t;
    for (int i = 1; i <= 12; ++i)
      t += std::to_string(i) + " 50 50 100 100 " + (i == 3 ? "0 0 12 0 0 0 7 8" : "0 0 0 0 0 0 0 0") +
           (i == 5 ? " -999\n" : " 4\n");
    return t;
  }());
  READ_PARENT_GRID_TEL("p.tel", nact, n, x, y, dx, dy, c2c, dir2, ncf, act);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(nact, 11);
  EXPECT_EQ(act(5), 0);
  EXPECT_EQ(act(4), 1);
  EXPECT_EQ(ncf(3), 3);
  // The file has eight neighbour slots per cell, but the table keeps six. Zeros are dropped and
  // the faces packed from slot 1, so only the first ncf entries of a cell count and dir2 must say
  // which side a face is on.
  EXPECT_EQ(c2c.extent(1), 6);
  // Pairs of neighbour and side for cell 3: 12 on side 2, then 7 and 8 both on side 4.
  const int want[3][2] = {{12, 2}, {7, 4}, {8, 4}};
  for (int s = 1; s <= 3; ++s) {
    EXPECT_EQ(c2c(s, 3), want[s - 1][0]);
    EXPECT_EQ(dir2(s, 3), want[s - 1][1]);
  }
  // A single neighbour written as the same id in both slots of its side is one neighbour: a
  // cell of four such sides has four faces (not eight).
  dir.write("p.tel", "title\n0 0 0 12\n" + [] {
    std::string t;
    for (int i = 1; i <= 12; ++i)
      t += std::to_string(i) + " 50 50 100 100 " + (i == 3 ? "9 9 12 12 2 2 7 7" : "0 0 0 0 0 0 0 0") + " 4\n";
    return t;
  }());
  // Reads into the arrays filled by the previous call, so the new contents must replace the old
  // ones; cell 3 goes from three faces to four.
  READ_PARENT_GRID_TEL("p.tel", nact, n, x, y, dx, dy, c2c, dir2, ncf, act);
  ASSERT_EQ(ncf(3), 4);
  const int twice[4][2] = {{9, 1}, {12, 2}, {2, 3}, {7, 4}};
  for (int s = 1; s <= 4; ++s) {
    EXPECT_EQ(c2c(s, 3), twice[s - 1][0]);
    EXPECT_EQ(dir2(s, 3), twice[s - 1][1]);
  }
  // A file shorter than its count, and a missing file.
  dir.write("short.tel", "title\n0 0 0 3\n1 50 50 100 100 0 0 0 0 0 0 0 0 5\n");
  // The header promises 3 cells and one line follows. The reader must stop with the file name when
  // the lines run out.
  std::string o2 = expect_stop([&] { READ_PARENT_GRID_TEL("short.tel", nact, n, x, y, dx, dy, c2c, dir2, ncf, act); });
  EXPECT_NE(o2.find("short.tel"), std::string::npos) << o2;
  o2 = expect_stop([&] { READ_PARENT_GRID_TEL("gone.tel", nact, n, x, y, dx, dy, c2c, dir2, ncf, act); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      o2, {"Could not find parent grid:", "gone.tel", "   Make sure path is assigned to parent grid."}))
      << o2;
}

TEST_F(NestInputs, CartesianParentGrid) {
  geotest::GridContents g;  // CoordsI 10, 30, 60; CoordsJ 5, 20; types 1, 0, 1, 1, 1, 1
  // Cell 3 gets type 2 in place of 1, to show that a nonzero type other than 1 still counts as
  // active. Only the 0 of cell 2 is inactive, which gives 5 active cells of 6.
  g.types = {1, 0, 2, 1, 1, 1};
  geotest::make_grid_file((dir.path() / "g.h5").string(), g);
  int nact = 0, n = 0;
  Array1<float> x, y, dx, dy;
  Array2<int> c2c, dirs;
  Array1<int> ncf, act;
  READ_PARENT_GRID_VOQA("g.h5", "Grid/PROPERTIES/CellTypes", nact, n, x, y, dx, dy, c2c, dirs, ncf, act);
  EXPECT_EQ(n, 6);
  EXPECT_EQ(nact, 5);
  // The coordinates are the far edges of columns and rows, starting from 0. Edges 10, 30, 60 give
  // widths 10, 20, 30 and centres 5, 20, 45. Row edges 5 and 20 give the second row, cells 4 to 6,
  // a width of 15 and a centre of 12.5.
  const float widths[] = {10, 20, 30}, centres[] = {5, 20, 45};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(dx(i), widths[i - 1]);
    EXPECT_FLOAT_EQ(x(i), centres[i - 1]);
    EXPECT_FLOAT_EQ(dy(i + 3), 15.0f);
    EXPECT_FLOAT_EQ(y(i + 3), 12.5f);
  }
  // Here a slot's position is the side, in the order north, east, south, west, with 0 for no
  // neighbour; nothing is packed as in the telescoping grid. Cell 3, at the end of the first row,
  // has 6 to the north and 2 to the west. Cell 2 is listed although it is inactive.
  const int slots3[] = {6, 0, 0, 2}, slots4[] = {0, 5, 1, 0};
  for (int s = 1; s <= 4; ++s) {
    EXPECT_EQ(c2c(s, 3), slots3[s - 1]);
    EXPECT_EQ(c2c(s, 4), slots4[s - 1]);
    EXPECT_EQ(dirs(s, 4), s);
  }
  EXPECT_EQ(act(2), 0);
  EXPECT_EQ(act(3), 1);

  struct Stop {
    const char* name;
    std::vector<std::int32_t> types;
    std::string path;
    std::string line;
  } stops[] = {
      {"cell count differs from ni x nj", {1, 1, 1, 1, 1}, "Grid/PROPERTIES/CellTypes",
       "Grid structure is not understood by this code"},
      {"path without a group", {1, 1, 1, 1, 1, 1}, "CellTypes", "Grid structure is not understood by this code"},
      {"missing group", {1, 1, 1, 1, 1, 1}, "Mesh/PROPERTIES/CellTypes", "Could not open group Mesh/PROPERTIES/"},
  };
  // Only the types and the path vary, while the grid keeps its 3 x 2 edges. Five types cannot fill
  // six cells, and a path without a slash leaves no group to open.
  for (const Stop& s : stops) {
    SCOPED_TRACE(s.name);
    g.types = s.types;
    geotest::make_grid_file((dir.path() / "g.h5").string(), g);
    const std::string out =
        expect_stop([&] { READ_PARENT_GRID_VOQA("g.h5", s.path, nact, n, x, y, dx, dy, c2c, dirs, ncf, act); });
    EXPECT_NE(out.find(s.line), std::string::npos) << out;
  }
}

TEST_F(NestInputs, CartesianTextParentGrid) {
  // Columns of 10, 20, 30 (edges), rows of 15; the second cell inactive by its activity; the
  // file's angle (clockwise for a card file of version 13 or less) and origin replace the card
  // file's.
  const std::string head = "GRID_TYPE RECTILINEAR\nGRID_ANGLE 30 'deg'\nGRID_ORIGIN_X 100 'm'\nGRID_ORIGIN_Y 200 'm'\n"
                           "GRID_NUMBER_CELLS_X 3\nGRID_NUMBER_CELLS_Y 2\n";
  dir.write("g.cart", head + "GRID_COORDSI_BEGIN\n10 30 60\nGRID_COORDSI_END\nGRID_RESOLUTION_Y 15 m\n"
                             "GRID_DEPTHS_BEGIN\n1\n2\n3\n4\n5\n6\nGRID_DEPTHS_END\n"
                             "GRID_ACTIVITY_BEGIN\n1 0 1 1 1 1\nGRID_ACTIVITY_END\n");
  int nact = 0, n = 0;
  Array1<float> x, y, dx, dy;
  Array2<int> c2c, dirs;
  Array1<int> ncf, act;
  // Starting values that differ from those in the file, so that the check below proves they were
  // replaced.
  float xorg = 1, yorg = 2, angle = 3;
  // The -1 stands for a card file without a version, so the file's angle of 30 is turned to 330.
  // The second row is centred at 15 + 7.5 = 22.5, as rows of 15 are stacked from 0.
  READ_PARENT_GRID_CART("g.cart", -1.0f, nact, n, x, y, dx, dy, c2c, dirs, ncf, act, xorg, yorg, angle);
  EXPECT_EQ(n, 6);
  EXPECT_EQ(nact, 5);
  EXPECT_EQ((std::vector<float>{xorg, yorg, angle}), (std::vector<float>{100, 200, 330}));
  const float widths[] = {10, 20, 30}, centres[] = {5, 20, 45};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(dx(i), widths[i - 1]);
    EXPECT_FLOAT_EQ(x(i), centres[i - 1]);
    EXPECT_FLOAT_EQ(dy(i + 3), 15.0f);
    EXPECT_FLOAT_EQ(y(i + 3), 22.5f);
  }
  const int slots3[] = {6, 0, 0, 2}, slots4[] = {0, 5, 1, 0};
  for (int s = 1; s <= 4; ++s) {
    EXPECT_EQ(c2c(s, 3), slots3[s - 1]);
    EXPECT_EQ(c2c(s, 4), slots4[s - 1]);
    EXPECT_EQ(dirs(s, 4), s);
  }
  EXPECT_EQ(act(2), 0);
  // Without an activity block a depth of -999 marks an inactive cell; without angle and origin
  // lines the card file's stand.
  dir.write("g.cart", "GRID_NUMBER_CELLS_X 2\nGRID_NUMBER_CELLS_Y 1\nGRID_RESOLUTION_X 50\nGRID_RESOLUTION_Y 50\n"
                      "GRID_DEPTHS_BEGIN\n-999 4\nGRID_DEPTHS_END\n");
  // xorg, yorg and angle still hold 100, 200 and 330 from the call above and play the part of the
  // card file's values. This grid file has no such lines, so they must come through unchanged,
  // also with version 14. The second column of 50 is centred at 75.
  READ_PARENT_GRID_CART("g.cart", 14.0f, nact, n, x, y, dx, dy, c2c, dirs, ncf, act, xorg, yorg, angle);
  EXPECT_EQ((std::vector<int>{n, nact, act(1), act(2)}), (std::vector<int>{2, 1, 0, 1}));
  EXPECT_EQ((std::vector<float>{xorg, yorg, angle, x(2)}), (std::vector<float>{100, 200, 330, 75}));

  // Damaged files stop naming the file (and the line where there is one).
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  } stops[] = {
      {"no counts", "GRID_RESOLUTION_X 50\n", {"Grid structure is not understood by this code", "Grid file: g.cart", "GRID_NUMBER_CELLS_X"}},
      {"block before the counts", "GRID_DEPTHS_BEGIN\n1\nGRID_DEPTHS_END\nGRID_NUMBER_CELLS_X 1\n",
       {"before the grid's blocks", "Line 1 of g.cart"}},
      {"short depths", head + "GRID_RESOLUTION_X 5\nGRID_RESOLUTION_Y 5\nGRID_DEPTHS_BEGIN\n1 2 3\nGRID_DEPTHS_END\n",
       {"Problem reading water depths", "Line 11 of g.cart"}},
      {"more depths than cells",
       head + "GRID_RESOLUTION_X 5\nGRID_RESOLUTION_Y 5\nGRID_DEPTHS_BEGIN\n1 2 3\n4 5 6\n7\nGRID_DEPTHS_END\n",
       {"closing _END line is missing; found: 7", "Line 12 of g.cart"}},
      {"no row widths", head + "GRID_RESOLUTION_X 5\nGRID_DEPTHS_BEGIN\n1 2 3 4 5 6\nGRID_DEPTHS_END\n",
       {"Grid file: g.cart", "no row widths for its 2 rows"}},
      {"huge count, few values", "GRID_NUMBER_CELLS_X 2000000000\nGRID_NUMBER_CELLS_Y 2000000000\nGRID_DEPTHS_BEGIN\n1\n",
       {"Problem reading water depths", "Line 4 of g.cart"}},
      {"no columns", "GRID_NUMBER_CELLS_X 0\n", {"GRID_NUMBER_CELLS_X must be 1 or more", "Line 1 of g.cart"}},
      {"zero width", head + "GRID_RESOLUTION_X 0\n", {"x-direction", "Cell widths must be positive", "Line 7 of g.cart"}},
      {"negative width in a block", head + "GRID_RESOLUTION_Y_BEGIN\n5\n-5\nGRID_RESOLUTION_Y_END\n",
       {"y-direction", "Cell widths must be positive", "Line 9 of g.cart"}},
      {"edges going back", head + "GRID_COORDSI_BEGIN\n10\n30 20\nGRID_COORDSI_END\n",
       {"x-direction", "Cell edges must be numbers increasing from 0", "Line 9 of g.cart"}},
      {"missing", "", {"Could not find parent grid:", "gone.cart"}},
  };
  for (const auto& c : stops) {
    SCOPED_TRACE(c.name);
    dir.write("g.cart", c.text);
    // Empty text marks the missing-file case: it asks for gone.cart, a name that is not written in
    // this test.
    const std::string file = c.text.empty() ? "gone.cart" : "g.cart";
    const std::string out = expect_stop(
        [&] { READ_PARENT_GRID_CART(file, -1.0f, nact, n, x, y, dx, dy, c2c, dirs, ncf, act, xorg, yorg, angle); });
    EXPECT_TRUE(tqrtest::contains_in_order(out, c.lines)) << out;
  }
  // A model-data parent grid without its cell-type path names the file and the kinds a parent may have.
  const std::string out = expect_stop(
      [&] { READ_PARENT_GRID_VOQA("g.cart", "", nact, n, x, y, dx, dy, c2c, dirs, ncf, act); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"Grid structure is not understood by this code", "Parent grid: g.cart",
                                               "GRID_CELL_TYPES", "(.cart)", "(.tel)", "(.2dm)"}))
      << out;
}

namespace {

// A parent record of this model on a telescoping grid of 3 x 2 cells of 100 m (file order row by
// row), origin (1000, 2000), its card file giving the start.
void flow_parent_files(const tqrtest::TempDir& dir, const std::string& start, const std::string& angle = "") {
  // Cells are numbered along the rows from the south-west corner. For k = 5 the loop gives i = 2
  // and j = 2, so the centre is (150, 150) and the neighbours are north 0, east 6, south 2 and
  // west 4. Each neighbour goes into the first slot of its side's pair and the second slot is 0.
  std::string tel = "title\n0 0 0 6\n";
  for (int k = 1; k <= 6; ++k) {
    const int i = (k - 1) % 3 + 1, j = (k - 1) / 3 + 1;
    const int n = j < 2 ? k + 3 : 0, e = i < 3 ? k + 1 : 0, s = j > 1 ? k - 3 : 0, w = i > 1 ? k - 1 : 0;
    tel += std::to_string(k) + " " + std::to_string(100 * i - 50) + " " + std::to_string(100 * j - 50) +
           " 100 100 " + std::to_string(n) + " 0 " + std::to_string(e) + " 0 " + std::to_string(s) + " 0 " +
           std::to_string(w) + " 0 5\n";
  }
  dir.write("p.tel", tel);
  // angle and start are whole card lines with their line ends, so an empty string leaves the card
  // out.
  dir.write("p.tqcards", "TELESCOPING p.tel\nGRID_ORIGIN_X 1000\nGRID_ORIGIN_Y 2000\n" + angle + start);
  // The solution files hold no real data. They are here because the card reader stops when it
  // cannot find them.
  dir.write("p_wse.h5", "x");
  dir.write("p_vel.h5", "x");
}

// Adds a parent record and a code-7 string of the cells (cell ids of a 4 x 1 child grid).
void add_parent(const std::string& ctl, const std::string& grid, float reltime = -999.0f, int order = 1) {
  // PARSIM_INIT must come first: it appends the record, and nparsim is then the 1-based index of
  // the new one. The default reltime of -999 means that no offset was given.
  PARSIM_INIT();
  PARSIM_TYPE& p = g_bnd.parsim(g_bnd.nparsim);
  p.parctlfile = ctl;
  p.pargridfile = grid;
  p.parreltime = reltime;
  p.parwseorder = order;
}

}  // namespace

TEST_F(NestInputs, ParentKindStartAndWindows) {
  // Child and parents in geographic NAD83 degrees (the ADCIRC parents by assumption).
  const std::string geographic =
      "HORIZONTAL_PROJECTION_BEGIN\n  DATUM NAD83\n  SYSTEM GEOGRAPHIC\n  UNITS DEGREES\nHORIZONTAL_PROJECTION_END\n";
  flow_parent_files(dir, geographic + "STARTING_DATE_TIME 2008-05-02 00:00:00\n");
  // Codes for a geographic child. They have to agree with the block written into the parent's
  // cards, since a projected parent under a local child is a stop.
  g_geo.projfl.hdatum = 1, g_geo.projfl.hcoordsys = 0, g_geo.projfl.hunits = 4;
  dir.write("m.14", "mesh\n1 3\n1 0 0 5\n2 10 0 5\n3 0 10 5\n1 3 1 2 3\n");
  g_time.startdatetime = {2008, 5, 1, 0, 0, 0};
  struct Case {
    const char* ctl;
    int kind;
  } cases[] = {{"p.tqcards", 1}, {"p.tqcardsxy", 1}, {"p.TQCARDS", 2}, {"p.15", 2}, {"p.ctl", 2}, {"p", 2}};
  // The same card text is stored under each name, so the kind can depend only on the name. The
  // extension test is case sensitive and accepts extra letters after it: p.tqcardsxy is kind 1,
  // p.TQCARDS is kind 2. ADCIRC parents get an explicit offset of 0 because they cannot take one
  // from a card file.
  for (const Case& c : cases) {
    const std::string ctl = c.ctl;
    if (ctl != "p.tqcards") dir.write(ctl, tqrtest::read_file(dir.path() / "p.tqcards"));
    add_parent(ctl, c.kind == 1 ? "p.tel" : "m.14", c.kind == 1 ? -999.0f : 0.0f, 3);
  }
  // Velocity is asked of the first record only, so the loop below can check that the others get no
  // velocity window.
  g_bnd.parsim(1).needvel = true;
  const std::string out = tqrtest::capture_stdout([] { NEST_PARENT_SETUP(); });
  for (int i = 1; i <= g_bnd.nparsim; ++i) {
    const PARSIM_TYPE& p = g_bnd.parsim(i);
    SCOPED_TRACE(p.parctlfile);
    EXPECT_EQ(p.parkind, cases[i - 1].kind);
    // The water-level window holds one time more than the order: order 3 gives 4.
    EXPECT_EQ(p.partimewse.size(), 4);
    EXPECT_EQ(p.parwse.extent(2), 4);
    EXPECT_EQ(p.partimevel.size(), i == 1 ? 2 : 0);
    if (p.parkind == 1) {
      EXPECT_FLOAT_EQ(p.partscale, 1.0f);
      // Parent start minus child start in hours: 2 May less 1 May is 24. The time scale of 1/3600
      // for the other kind turns seconds into the same hours.
      EXPECT_NEAR(p.parreltime, 24.0f, 1e-4f);
      EXPECT_EQ(p.parncells, 6);
      EXPECT_EQ(p.parnslots, 6);
    } else {
      EXPECT_FLOAT_EQ(p.partscale, 1.0f / 3600.0f);
      EXPECT_EQ(p.parncells, 3);
      EXPECT_EQ(p.parproj.hdatum, 1);
      EXPECT_EQ(p.parproj.hunits, 4);
    }
  }
  // One warning per ADCIRC parent without a projection.
  size_t warnings = 0;
  // Counts the matches. Stepping pos on by one after a hit keeps find from returning the same
  // place again.
  for (size_t pos = 0; (pos = out.find("No horizontal projection defined for ADCIRC grid", pos)) != std::string::npos;
       ++pos)
    ++warnings;
  EXPECT_EQ(warnings, 4u);
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"No horizontal projection defined for ADCIRC grid",
                                                "   Assuming Geographic, NAD83, Degrees"}));

  // The offset from the two starts, to the minute; a start the cards gave stays.
  struct Lag {
    std::string card;
    float reltime, want;
  } lags[] = {{"STARTING_DATE_TIME 2008-05-01 00:01:00\n", -999.0f, 1.0f / 60.0f},
              {"STARTING_JDATE 08123\nSTARTING_JDATE_HOUR 0\n", -999.0f, 24.0f},
              {"STARTING_DATE_TIME 2008-05-03 00:00:00\n", 5.0f, 5.0f}};
  // Starting one minute after the child gives 1/60 hour. In the last case the dates alone would
  // give 48 hours, but the 5 already in the record wins.
  for (const Lag& l : lags) {
    SCOPED_TRACE(l.card);
    // Drops the records made so far, so that the one added next is parsim(1).
    BND_DEFAULT();
    flow_parent_files(dir, geographic + l.card);
    add_parent("p.tqcards", "p.tel", l.reltime);
    tqrtest::capture_stdout([] { NEST_PARENT_SETUP(); });
    EXPECT_NEAR(g_bnd.parsim(1).parreltime, l.want, 1e-5f);
  }

  // An ADCIRC parent needs its start from the parent block; a parent of this model needs one from
  // somewhere.
  BND_DEFAULT();
  // p.15 is still on disk from the table above with a start card inside, yet the set-up stops: for
  // this kind the cards are no source of a start time.
  add_parent("p.15", "m.14");
  std::string o = expect_stop([] { NEST_PARENT_SETUP(); });
  EXPECT_TRUE(tqrtest::contains_in_order(o, {"Parent simulation has no start time: p.15",
                                              "RELATIVE_START_TIME or STARTING_DATE_TIME"}))
      << o;
  BND_DEFAULT();
  flow_parent_files(dir, geographic);
  add_parent("p.tqcards", "p.tel");
  o = expect_stop([] { NEST_PARENT_SETUP(); });
  EXPECT_NE(o.find("Parent simulation has no start time: p.tqcards"), std::string::npos) << o;
}

TEST_F(NestInputs, WeightsFromTheParentGrid) {
  // Parent: 3 x 2 cells of 100 m from (1000, 2000). Points: a coincident centre, one between four
  // centres, one far outside; and, with the parent turned by 90 degrees, a point 250 m north of
  // its origin, which lies at (250, 0) of the parent frame, next to cell 3 (unturned, it would lie
  // next to cell 4).
  PROJ_UNDEF(0, g_geo.projfl);
  // With no version card the angle is turned, so the card's 270 becomes 360 - 270 = 90 degrees.
  for (const std::string& angle : {std::string(""), std::string("GRID_ANGLE 270\n")}) {
    SCOPED_TRACE(angle);
    flow_parent_files(dir, "", angle);
    Array1<float> x(4, 0.0f), y(4, 0.0f);
    const float gx[4] = {1050, 1125, 5000, 1000}, gy[4] = {2050, 2075, 2050, 2250};
    for (int k = 1; k <= 4; ++k) x(k) = gx[k - 1], y(k) = gy[k - 1];
    double start = -999.0;
    std::string grid, wse, wsepath;
    int ncells = 0, nintp = 0;
    PROJ_TYPE proj;
    Array2<int> idx;
    Array2<float> wgt;
    tqrtest::capture_stdout([&] {
      NESTPARENTTQR_INIT("p.tqcards", start, grid, ncells, proj, 4, x, y, nintp, idx, wgt, wse, wsepath);
    });
    EXPECT_EQ(nintp, 4);
    // Row 0 of idx holds the number of parent cells used for a point, and rows 1 to 4 hold their
    // ids.
    EXPECT_EQ(idx.lbound(1), 0);
    EXPECT_EQ(idx.ubound(1), 4);
    if (angle.empty()) {
      EXPECT_EQ(idx(0, 1), 1);
      EXPECT_EQ(idx(1, 1), 1);
      EXPECT_FLOAT_EQ(wgt(1, 1), 1.0f);
      // Relative to the origin, the second point is at (125, 75), between the centres of cells 1,
      // 2, 4 and 5.
      EXPECT_EQ(idx(0, 2), 4);
      float sum = 0;
      for (int k = 1; k <= 4; ++k) sum += wgt(k, 2);
      EXPECT_NEAR(sum, 1.0f, 1e-5f);
      // Far outside: count 0, the nearest cell (3, centre 1250, 2050) and the taper weight.
      EXPECT_EQ(idx(0, 3), 0);
      EXPECT_EQ(idx(1, 3), 3);
      // The distance is 5000 - 1250 = 3750 m, and the cosine falls to zero weight at 1,000,000 m.
      // The weight is about 0.999965, only 3.5e-5 below one, so the tolerance of 1e-5 is needed to
      // tell it from a weight with no taper.
      EXPECT_NEAR(wgt(1, 3), 0.5f + 0.5f * std::cos(3.14159265f * 3750.0f / 1.0e6f), 1e-5f);
    } else {
      EXPECT_EQ(idx(1, 4), 3);
    }
  }
}

TEST_F(NestInputs, StandAloneSetUps) {
  flow_parent_files(dir, "STARTING_DATE_TIME 2008-05-01 00:00:00\n", "GRID_ANGLE 30\n");
  g_geo.gridangle = 20.0f;
  PROJ_UNDEF(0, g_geo.projfl);  // a projected child, as the parent taken with codes 0
  Array1<float> x(1, 1050.0f), y(1, 2050.0f);
  double start = -999.0;
  std::string grid, wse, wsepath;
  int ncells = 0, nintp = 0;
  PROJ_TYPE proj;
  Array2<int> idx;
  Array2<float> wgt;
  float angle = 0.0f;
  tqrtest::capture_stdout([&] {
    NESTPARENTTQR_INIT("p.tqcards", start, grid, ncells, proj, 1, x, y, nintp, idx, wgt, wse, wsepath, nullptr,
                       nullptr, &angle);
  });
  // The child's angle less the parent's, in radians and not wrapped: the parent's 30 is turned to
  // 330, and 20 - 330 = -310 degrees is -5.4105. Wrapped into half a turn it would be 0.8727
  // instead.
  EXPECT_NEAR(angle, -5.4105f, 1e-4f);
  EXPECT_EQ(ncells, 6);
  EXPECT_EQ(nintp, 4);
  EXPECT_EQ(wse, "p_wse.h5");
  EXPECT_NEAR(start, JULDAY(2008, 5, 1), 1e-9);

  dir.write("m.14", "mesh\n1 3\n1 0 0 5\n2 10 0 5\n3 0 10 5\n1 3 1 2 3\n");
  dir.write("m.63", "title\nheader\n0.0 1\n1 0.1\n2 0.2\n3 0.3\n");
  dir.write("m_wse.h5", "x");
  struct Case {
    std::string file, path, want;
  } cases[] = {{"m.63", "given", ""}, {"m_wse.h5", "", "Datasets/Water Surface Elevation (63)"},
               {"m_wse.h5", "Mine", "Mine"}};
  // The point (2, 2) lies inside the single triangle (0,0), (10,0), (0,10), so three nodes are
  // used.
  Array1<float> px(1, 2.0f), py(1, 2.0f);
  for (const Case& c : cases) {
    // Copies, because the set-up takes the path by reference and changes it. The text file has no
    // datasets, so a given path is emptied; an .h5 file gets the default path only when none was
    // given.
    std::string file = c.file, path = c.path;
    int nnodes = 0;
    TextInFile stream;
    NESTPARENTADCIRC_INIT("m.14", nnodes, proj, 1, px, py, nintp, idx, wgt, file, path, stream);
    EXPECT_EQ(path, c.want);
    EXPECT_EQ(nnodes, 3);
    EXPECT_EQ(idx(0, 1), 3);
    // The stream stays open after the call only for the text file. It is declared inside the loop
    // so that an earlier case cannot leave it open.
    EXPECT_EQ(stream.is_open(), c.file == "m.63");
  }
}

// A mesh parent: nodes by id whatever their order in the file, a quadrilateral cut along its first
// diagonal; a file that is no sound mesh stops naming the file and line.
TEST_F(NestInputs, MeshParentGrid) {
  // Elements come before the nodes they use and node 2 before node 1, so corners can be checked
  // only once the whole file is read. The closing NS line must not disturb the mesh.
  dir.write("m.2dm",
            "MESH2D\nE4Q 1 1 2 3 4 1\nE3T 2 2 5 3 1\nND 2 10 0 1\nND 1 0 0 1\nND 3 10 10 1\nND 4 0 10 1\n"
            "ND 5 20 5 1\nNS 1 -4\n");
  int nn = 0, nt = 0;
  Array1<float> x, y;
  Array2<int> tri;
  READ_PARENT_MESH_2DM("m.2dm", nn, x, y, nt, tri);
  ASSERT_EQ(nn, 5);
  ASSERT_EQ(nt, 3);
  EXPECT_FLOAT_EQ(x(1), 0.0f);
  EXPECT_FLOAT_EQ(x(2), 10.0f);
  EXPECT_FLOAT_EQ(y(4), 10.0f);
  EXPECT_FLOAT_EQ(x(5), 20.0f);
  // The quadrilateral 1 2 3 4 becomes triangles 1 2 3 and 1 3 4 in its own place, ahead of the
  // file's second element, so two elements give three triangles.
  const int want[3][3] = {{1, 2, 3}, {1, 3, 4}, {2, 5, 3}};
  for (int t = 1; t <= 3; ++t)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(tri(k, t), want[t - 1][k - 1]) << "triangle " << t;

  // Ids must run from 1 to the number of node lines. In the first case there are three such lines,
  // so id 7 is out of range.
  const struct {
    const char* name;
    std::string text;
    std::string expected;
  } bad[] = {
      {"node id beyond the count", "E3T 1 1 2 3 1\nND 1 0 0 1\nND 2 1 0 1\nND 7 0 1 1\n", "node id 7 outside 1 to 3"},
      {"node given twice", "E3T 1 1 2 3 1\nND 1 0 0 1\nND 2 1 0 1\nND 2 0 1 1\n", "node id 2 given twice"},
      {"corner that is no node", "E3T 1 1 2 9 1\nND 1 0 0 1\nND 2 1 0 1\nND 3 0 1 1\n", "element corner 9 is no node"},
      {"six-node triangle", "E6T 1 1 2 3 4 5 6 1\nND 1 0 0 1\n", "element kind E6T"},
      {"node line cut short", "E3T 1 1 2 3 1\nND 1 0\n", "a bad node line"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    dir.write("bad.2dm", c.text);
    const std::string out = expect_stop([&] { READ_PARENT_MESH_2DM("bad.2dm", nn, x, y, nt, tri); });
    EXPECT_TRUE(tqrtest::contains_in_order(out, {"Problem reading parent mesh: " + c.expected, "bad.2dm, line"})) << out;
  }
}
