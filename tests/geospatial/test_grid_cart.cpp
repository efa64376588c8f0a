// Cartesian grids: numbering of active and dummy cells, the grid text file reader and writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "output/output.h"
#include "geo_test_util.h"
#include "geospatial/geo.h"
#include "support/test_support.h"
#include "utilities/text.h"

using namespace tqr;
using geotest::GeoTest;
using geotest::stop_text;

namespace {

// A grid of ni x nj cells with the given types, unit depths and unit widths, numbered.
void number_grid(int ni, int nj, const std::vector<int>& types) {
  // Fills in by hand the fields that GEO_CART numbers from, so a test can choose cell types
  // without writing a grid file. Types run row by row from the south-west corner: the cell in
  // column i and row j is number i + (j - 1) * ni.
  GEO_DEF& g = g_geo;
  g.ni = ni;
  g.nj = nj;
  g.ncellsfull = ni * nj;
  g.celltype.resize(ni * nj);
  g.depthfull.resize(ni * nj, 1.0f);
  // celltype counts from 1 and the vector from 0.
  for (int k = 1; k <= ni * nj; ++k) g.celltype(k) = types[k - 1];
  g.xedge.resize(ni);
  g.yedge.resize(nj);
  // xedge holds the far edge of each column and the first column starts at 0, so edges 1, 2, 3
  // mean unit widths.
  for (int i = 1; i <= ni; ++i) g.xedge(i) = static_cast<float>(i);
  for (int j = 1; j <= nj; ++j) g.yedge(j) = static_cast<float>(j);
  GEO_CART();
}

// The neighbours of a cell in face order: north, east, south, west.
std::vector<int> faces_of(int c) {
  std::vector<int> v;
  for (int f = 1; f <= 4; ++f) v.push_back(g_geo.cell2cell(f, c));
  return v;
}

// The text file of a 3 x 2 grid with the given blocks after its header.
std::string cart_3x2(const std::string& blocks) {
  // The counts come first because the width and depth blocks cannot be read before the grid size
  // is known.
  return "GRID_NUMBER_CELLS_X 3\nGRID_NUMBER_CELLS_Y 2\n" + blocks;
}
// As far edges these widths are 10, 30, 60 in x and 5, 20 in y, the numbers that the edge-list
// forms use.
const std::string kWidths =
    "GRID_RESOLUTION_X_BEGIN\n10\n20\n30\nGRID_RESOLUTION_X_END\n"
    "GRID_RESOLUTION_Y_BEGIN\n5\n15\nGRID_RESOLUTION_Y_END\n";
// One depth per cell of the full grid, row by row; all are positive, so all six cells are active.
const std::string kDepths = "GRID_DEPTHS_BEGIN\n1 2 3 4 5 6\nGRID_DEPTHS_END\n";

// ---------------------------------------------------------------- numbering

struct Numbering : GeoTest {};

TEST_F(Numbering, FixtureGridGivesTheActiveAndDummyNumbering) {
  read_cart(geotest::fixture("grid_3x2.cart"));
  const GEO_DEF& g = g_geo;
  ASSERT_EQ(g.ncellsfull, 6);
  ASSERT_EQ(g.ncells, 5);
  // Five active cells plus twelve dummies, one for each face without an active neighbour.
  ASSERT_EQ(g.ncellsD, 17);
  EXPECT_EQ(g.nfacemax, 4);
  EXPECT_EQ(g.nstencilreg, 2);

  // Inactive cells map to 0, here the second of the full grid, and the cells after it move down by
  // one. cell2full is the way back and has no entry for them.
  const std::vector<int> full2cell = {1, 0, 2, 3, 4, 5};
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(g.full2cell(k), full2cell[k - 1]) << k;
  const std::vector<int> cell2full = {1, 3, 4, 5, 6};
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(g.cell2full(c), cell2full[c - 1]) << c;

  // Centres, sizes, bed levels, column and row of the active cells.
  struct Cell {
    float x, y, dx, dy, zb;
    int i, j;
  };
  // Cell 2 is the third of the full grid, so it takes column 3, which runs from 30 to 60: centre
  // 45, width 30. The bed level is the depth with its sign turned, 3 to -3.
  const std::vector<Cell> cells = {{5, 2.5f, 10, 5, -1, 1, 1},   {45, 2.5f, 30, 5, -3, 3, 1},
                                   {5, 12.5f, 10, 15, -4, 1, 2}, {20, 12.5f, 20, 15, -5, 2, 2},
                                   {45, 12.5f, 30, 15, -6, 3, 2}};
  for (int c = 1; c <= 5; ++c) {
    SCOPED_TRACE(c);
    const Cell& e = cells[c - 1];
    EXPECT_FLOAT_EQ(g.x(c), e.x);
    EXPECT_FLOAT_EQ(g.y(c), e.y);
    EXPECT_FLOAT_EQ(g.dx(c), e.dx);
    EXPECT_FLOAT_EQ(g.dy(c), e.dy);
    EXPECT_FLOAT_EQ(g.zb(c), e.zb);
    EXPECT_EQ(g.icol(c), e.i);
    EXPECT_EQ(g.jrow(c), e.j);
  }

  // Neighbours north, east, south, west; dummies numbered cell by cell, face by face.
  const std::vector<std::vector<int>> nbr = {
      {3, 6, 7, 8}, {5, 9, 10, 11}, {12, 4, 1, 13}, {14, 5, 15, 3}, {16, 17, 2, 4}};
  // A dummy also stands against an inactive cell inside the grid: full cell 2 is dry, so cell 1
  // has dummy 6 to its east and cell 2 has dummy 11 to its west, two separate dummies for one dry
  // cell.
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(faces_of(c), nbr[c - 1]) << c;

  // Each dummy points back at its cell through the opposite face and sits mirrored across it.
  struct Dummy {
    int d, cell, face;
    float x, y;
  };
  // The distance is that of the owning cell, not of the column the dummy lies over. Dummy 6, east
  // of cell 1, sits at 5 + 10 = 15, and dummy 17, east of cell 5, at 45 + 30 = 75.
  for (const Dummy& e : std::vector<Dummy>{{6, 1, 2, 15, 2.5f},
                                           {7, 1, 3, 5, -2.5f},
                                           {8, 1, 4, -5, 2.5f},
                                           {11, 2, 4, 15, 2.5f},
                                           {12, 3, 1, 5, 27.5f},
                                           {15, 4, 3, 20, -2.5f},
                                           {17, 5, 2, 75, 12.5f}}) {
    SCOPED_TRACE(e.d);
    std::vector<int> back(4, 0);
    // One link is set and the other three are 0. Dummy 6 lies beyond face 2 of cell 1, so its face
    // 4 points back at cell 1.
    back[g.idiropp(e.face) - 1] = e.cell;
    EXPECT_EQ(faces_of(e.d), back);
    EXPECT_FLOAT_EQ(g.x(e.d), e.x);
    EXPECT_FLOAT_EQ(g.y(e.d), e.y);
    EXPECT_FLOAT_EQ(g.zb(e.d), g.zb(e.cell));
    EXPECT_FLOAT_EQ(g.dx(e.d), g.dx(e.cell));
    // Dummies have no column, row or face directions, although their face count is 4. Code that
    // loops up to ncellsD must not index the grid with these zeros.
    EXPECT_EQ(g.icol(e.d), 0);
    EXPECT_EQ(g.jrow(e.d), 0);
    EXPECT_EQ(g.ncface(e.d), 4);
    for (int f = 1; f <= 4; ++f) EXPECT_EQ(g.idirface(f, e.d), 0);
  }
  // For an active Cartesian cell the face number is also its direction.
  for (int f = 1; f <= 4; ++f) EXPECT_EQ(g.idirface(f, 3), f);
  // The second extent is ncellsD, so face bed levels have room for the dummies too.
  EXPECT_EQ(g.zbk.extent(1), 4);
  EXPECT_EQ(g.zbk.extent(2), 17);

  // Header values: the angle of a card file without KWB_VERSION is stored as 360 minus it.
  EXPECT_FLOAT_EQ(g.gridangle, 30.0f);
  EXPECT_FLOAT_EQ(g.xorigin, 1000.0f);
  EXPECT_FLOAT_EQ(g.yorigin, 2000.0f);
  EXPECT_FLOAT_EQ(g.xedge(3), 60.0f);
  EXPECT_FLOAT_EQ(g.yedge(2), 20.0f);
  EXPECT_TRUE(g.celltype.empty());  // working arrays are released
  EXPECT_TRUE(g.depthfull.empty());
}

TEST_F(Numbering, AllActiveGridHasADummyBeyondEveryEdgeSide) {
  // Grids one cell wide are included because their cells need dummies on two opposite faces at
  // once.
  for (auto [ni, nj] : {std::pair{3, 2}, {1, 4}, {5, 1}, {2, 2}}) {
    SCOPED_TRACE(std::to_string(ni) + "x" + std::to_string(nj));
    number_grid(ni, nj, std::vector<int>(ni * nj, 1));
    EXPECT_EQ(g_geo.ncells, ni * nj);
    // One dummy for each cell side on the outer edge: 3 x 2 gives 6 + 6 + 4 = 16 and 5 x 1 gives 5
    // + 10 + 2 = 17.
    EXPECT_EQ(g_geo.ncellsD, ni * nj + 2 * ni + 2 * nj);
  }
  number_grid(3, 2, std::vector<int>(6, 1));
  EXPECT_EQ(faces_of(1), (std::vector<int>{4, 2, 7, 8}));  // cell 1: south dummy, then west
}

TEST_F(Numbering, PositiveTypesAreActiveOthersAreLand) {
  // Types 2 and 3 count as water just like 1, while 0 and -1 do not. The land to the east of cell
  // 2 is replaced by dummy 7.
  number_grid(4, 1, {2, 3, 0, -1});
  EXPECT_EQ(g_geo.ncells, 2);
  EXPECT_EQ(g_geo.ncellsD, 2 + 6);  // two cells side by side: three dummies each
  EXPECT_EQ(faces_of(1), (std::vector<int>{3, 2, 4, 5}));
  EXPECT_EQ(faces_of(2), (std::vector<int>{6, 7, 8, 1}));
  EXPECT_EQ(g_geo.full2cell(3), 0);
  EXPECT_EQ(g_geo.full2cell(4), 0);
}

TEST_F(Numbering, WaterCellWithoutWaterNeighbourStopsTheRun) {
  // Water cell 6 is column 3, row 2, as 6 = 3 + (2 - 1) * 3, and both its neighbours, 3 and 5, are
  // land. Cells 1 and 2 touch each other and are accepted, so the message names the lone cell.
  const std::string out = stop_text([] { number_grid(3, 2, {1, 1, 0, 0, 0, 1}); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"ERROR: Invalid ocean cell at:\n", " " "  i=     3 j=     2\n"}))
      << out;
}

// ---------------------------------------------------------------- text file reader

struct CartFile : GeoTest {};

TEST_F(CartFile, ActivityFollowsTheDepthsWithoutAnActivityBlock) {
  // Without an activity block the depth decides. -999 and -998.5 mark inactive cells, but -997.9
  // is a real depth, so the limit lies between the last two. Full cell 4 becomes cell 2 with bed
  // level 997.9.
  read_cart(write("g.cart", cart_3x2(kWidths +
                                     "GRID_DEPTHS_BEGIN\n-999 2 -998.5\n-997.9 5 6\nGRID_DEPTHS_END\n")));
  const std::vector<int> full2cell = {0, 1, 0, 2, 3, 4};
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(g_geo.full2cell(k), full2cell[k - 1]) << k;
  EXPECT_FLOAT_EQ(g_geo.zb(2), 997.9f);
}

TEST_F(CartFile, EdgeListsUniformWidthsAndWidthBlocksGiveTheSameGrid) {
  const std::vector<std::string> forms = {
      kWidths,
      "GRID_COORDS_I_BEGIN\n10 30 60\nGRID_COORDS_I_END\nGRID_COORDSJ_BEGIN\n5,\n20\nEND\n",
      "GRID_RESOLUTION_X_BEGIN\n10 ignored\n20\n30\nGRID_RESOLUTION_X_END\n"
      "GRID_COORDSJ_BEGIN\n5 20\nGRID_COORDSJ_END\n",
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form);
    // The comment, version and unknown key in front must be passed over without upsetting what
    // follows.
    read_cart(write("g.cart", "! comment\nGRID_VERSION 1.0\nSOME_OTHER_KEY 4\n" +
                                  cart_3x2(form + kDepths)));
    EXPECT_FLOAT_EQ(g_geo.x(1), 5.0f);
    EXPECT_FLOAT_EQ(g_geo.x(2), 20.0f);
    EXPECT_FLOAT_EQ(g_geo.x(3), 45.0f);
    // Cell 4 is the first of the second row, which runs from 5 to 20: centre 12.5, height 15.
    EXPECT_FLOAT_EQ(g_geo.y(4), 12.5f);
    EXPECT_FLOAT_EQ(g_geo.dy(4), 15.0f);
    EXPECT_EQ(g_geo.ncells, 6);
  }
  // The single-value resolution lines of a regular grid, before or after the counts.
  read_cart(write("g.cart", "GRID_RESOLUTION_X 10 m\n" +
                                cart_3x2("GRID_RESOLUTION_Y 5 m\n" + kDepths)));
  // The x width is given before the column count, so it has to be kept until the count is known: 3
  // * 10 = 30 for the last edge. Blocks have no such freedom.
  EXPECT_FLOAT_EQ(g_geo.xedge(3), 30.0f);
  EXPECT_FLOAT_EQ(g_geo.yedge(2), 10.0f);
  EXPECT_FLOAT_EQ(g_geo.x(3), 25.0f);
}

TEST_F(CartFile, GridAngleFollowsTheInterfaceVersion) {
  // The grid file follows the same rule as the GRID_ANGLE card. The version is taken from g_flow,
  // so it must be set before read_cart.
  for (auto [kwb, stored] : {std::pair{-1.0f, 330.0f}, {13.0f, 330.0f}, {14.0f, 30.0f}}) {
    SCOPED_TRACE(kwb);
    g_flow.kwbversion = kwb;
    read_cart(write("g.cart", "GRID_ANGLE 30.0 'deg'\n" + cart_3x2(kWidths + kDepths)));
    EXPECT_FLOAT_EQ(g_geo.gridangle, stored);
  }
}

TEST_F(CartFile, UnreadableFilesStopWithTheirMessage) {
  struct Case {
    std::string name, text, message;
  };
  const std::string y = "GRID_RESOLUTION_Y_BEGIN\n5\n15\nGRID_RESOLUTION_Y_END\n";
  const std::string x = "GRID_RESOLUTION_X_BEGIN\n10\n20\n30\nGRID_RESOLUTION_X_END\n";
  const std::vector<Case> cases = {
      {"bad width", cart_3x2("GRID_RESOLUTION_X_BEGIN\n10\nwide\n30\nEND\n" + y + kDepths),
       "ERROR: Problem reading grid resolution in x-direction\n   Line 5 of "},
      {"short y block", cart_3x2(x + "GRID_RESOLUTION_Y_BEGIN\n5\n"),
       "ERROR: Problem reading grid resolution in y-direction"},
      {"bad edge", cart_3x2("GRID_COORDSI_BEGIN\n10 x 60\nEND\n" + y + kDepths),
       "ERROR: Problem reading grid resolution in x-direction"},
      {"bad depth", cart_3x2(x + y + "GRID_DEPTHS_BEGIN\n1 2 3 deep 5 6\nEND\n"),
       "ERROR: Problem reading water depths"},
      {"truncated depths", cart_3x2(x + y + "GRID_DEPTHS_BEGIN\n1 2 3\n"),
       "ERROR: Problem reading water depths"},
      {"bad activity", cart_3x2(x + y + kDepths + "GRID_ACTIVE_BEGIN\n1 1 1 1 1 yes\nEND\n"),
       "ERROR: Problem reading cell activity"},
      {"no depth block", cart_3x2(x + y), "ERROR: Problem reading water depths\n   Grid file: "},
      {"no y widths", cart_3x2(x + kDepths),
       "ERROR: Problem reading grid resolution in y-direction\n   Grid file: "},
      {"blocks before the counts", x + y + kDepths + "GRID_NUMBER_CELLS_X 3\nGRID_NUMBER_CELLS_Y 2\n",
       "ERROR: Problem reading grid resolution in x-direction\n   Grid file: "},
      {"no counts", x + y + kDepths, "ERROR: Grid structure is not understood by this code"},
      {"bad angle", "GRID_ANGLE\n" + cart_3x2(x + y + kDepths),
       "ERROR: Invalid Card Specification:\n GRID_ANGLE\n   Missing Card Value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write("bad.cart", c.text);
    const std::string out = stop_text([&] { read_cart(file); });
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
  // A file that does not exist must stop the run with its full path, and not be taken for an empty
  // grid.
  const std::string missing = (dir.path() / "none.cart").string();
  const std::string out = stop_text([&] { read_cart(missing); });
  EXPECT_NE(out.find("ERROR: Grid file:\n " + missing + "\n   not found.\n"), std::string::npos)
      << out;
}

TEST_F(CartFile, UnreadableCountIsPassedOver) {
  // A count that is not a number is skipped and the earlier 3 stands, unlike a bad value inside a
  // block, which stops the run.
  read_cart(write("g.cart", "GRID_NUMBER_CELLS_X 3\nGRID_NUMBER_CELLS_X many\n"
                            "GRID_MODIFICATION_NUMBER x\nGRID_NUMBER_CELLS_Y 2\n" +
                                kWidths + kDepths));
  EXPECT_EQ(g_geo.ni, 3);
  EXPECT_EQ(g_geo.ncells, 6);
}

// ---------------------------------------------------------------- text file writer

struct CartWriter : GeoTest {
  // Writes the current grid and returns the path. The writer itself adds "_grid.cart" to the base
  // name, so the two must agree. A second call in one test writes to the same path.
  std::string write_grid() {
    g_out.outbase = (dir.path() / "out").string();
    GRID_CART_WRITE_ASCII(g_out.outbase);
    return g_out.outbase + "_grid.cart";
  }
};

TEST_F(CartWriter, RectilinearGridReadsBackToTheSameGrid) {
  read_cart(geotest::fixture("grid_3x2.cart"));
  // A copy, because reading the written file back replaces g_geo.
  const GEO_DEF before = g_geo;
  const std::string file = write_grid();
  const auto lines = tqrtest::read_lines(file);
  // Stops here if the file is too short, before the fixed line numbers below are used.
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines[0], "GRID_TYPE                RECTILINEAR");
  EXPECT_EQ(lines[1], "GRID_VERSION              1.0");
  EXPECT_EQ(lines[2], "GRID_MODIFICATION_NUMBER       0");
  // The stored 30 is written as 360 - 30 = 330, the sense in which the reader will take it.
  EXPECT_EQ(lines[3], "GRID_ANGLE              3.3000E+02 'deg'");
  EXPECT_EQ(lines[4], "GRID_ORIGIN_X           1.00000000E+03 'm'");
  EXPECT_EQ(lines[6], "GRID_NUMBER_CELLS_X       3");
  EXPECT_EQ(lines[8], "GRID_RESOLUTION_X_BEGIN");
  EXPECT_EQ(lines[10], "   2.0000E+01");
  const std::string text = tqrtest::read_file(file);
  // The inactive second cell is written with depth -999 and also with activity 0.
  EXPECT_NE(text.find("GRID_DEPTHS_BEGIN\n   1.0000E+00\n  -9.9900E+02\n   3.0000E+00\n"),
            std::string::npos);
  EXPECT_NE(text.find("GRID_ACTIVITY_BEGIN\n    1\n    0\n    1\n"), std::string::npos);

  // Starts from an empty grid, so that a value missing from the written file cannot be hidden by
  // one left from the first read. The defaults have to be set again before reading.
  g_geo = GEO_DEF{};
  GEO_DEFAULT();
  read_cart(file);
  const GEO_DEF& g = g_geo;
  EXPECT_FLOAT_EQ(g.gridangle, before.gridangle);  // written as 360 minus it, read back likewise
  ASSERT_EQ(g.ncellsD, before.ncellsD);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(g.full2cell(k), before.full2cell(k));
  // Runs up to ncellsD, so the numbering and positions of the dummies must come back as well.
  for (int c = 1; c <= g.ncellsD; ++c) {
    for (int f = 1; f <= 4; ++f) EXPECT_EQ(g.cell2cell(f, c), before.cell2cell(f, c));
    EXPECT_FLOAT_EQ(g.x(c), before.x(c));
    EXPECT_FLOAT_EQ(g.zb(c), before.zb(c));
  }
}

// An origin written with five digits (2.8460E+06 for 2845971.93) moved the re-read grid by 28 m.
TEST_F(CartWriter, OriginReadsBackToTheSamePosition) {
  // Covers a large, a mixed and a very small pair, with both signs.
  for (const auto& [x, y] : std::vector<std::pair<float, float>>{
           {2845971.93f, -412345.67f}, {123.456789f, 9.87654321e6f}, {-1.0e-3f, 0.0f}}) {
    read_cart(write("g.cart", "GRID_ORIGIN_X " + std::to_string(x) + "\nGRID_ORIGIN_Y " +
                                  std::to_string(y) + "\n" +
                                  cart_3x2("GRID_RESOLUTION_X 12.5\nGRID_RESOLUTION_Y 7\n"
                                           "GRID_DEPTHS_BEGIN\n1 -999 3 4 5 6\nEND\n")));
    // The comparison is with the origin as it was read, since the text passed in has already been
    // rounded to float and to six decimals.
    const float x0 = g_geo.xorigin, y0 = g_geo.yorigin;
    const std::string file = write_grid();
    // Cleared so that the origin can only come from the written file.
    g_geo.xorigin = g_geo.yorigin = 0.0f;
    read_cart(file);
    // Exact equality is intended: nine significant digits are enough to bring any float back
    // unchanged.
    EXPECT_EQ(g_geo.xorigin, x0) << tqrtest::read_file(file);
    EXPECT_EQ(g_geo.yorigin, y0);
  }
  // Widths, depths and the angle keep their form.
  const auto lines = tqrtest::read_lines(g_out.outbase + "_grid.cart");
  // An angle of 0 is written as 360 - 0 = 360. These lines come from the last pair of the loop,
  // whose y origin is 0.
  EXPECT_EQ(lines[3], "GRID_ANGLE              3.6000E+02 'deg'");
  EXPECT_EQ(lines[5], "GRID_ORIGIN_Y           0.00000000E+00 'm'");
  EXPECT_EQ(lines[8], "GRID_RESOLUTION_X       1.2500E+01 m");
}

TEST_F(CartWriter, RegularGridIsWrittenWithOneWidthPerDirectionAndReadsBack) {
  read_cart(write("g.cart", cart_3x2("GRID_RESOLUTION_X 12.5\nGRID_RESOLUTION_Y 7\n"
                                     "GRID_DEPTHS_BEGIN\n1 -999 3 4 5 6\nEND\n")));
  const std::string file = write_grid();
  const auto lines = tqrtest::read_lines(file);
  // Equal widths in both directions allow one resolution line each in place of the blocks.
  EXPECT_EQ(lines[0], "GRID_TYPE                REGULAR");
  EXPECT_EQ(lines[8], "GRID_RESOLUTION_X       1.2500E+01 m");
  EXPECT_EQ(lines[9], "GRID_RESOLUTION_Y       7.0000E+00 m");
  read_cart(file);
  EXPECT_EQ(g_geo.ncells, 5);
  // Full cell 2 is dry, so cell 2 lies in column 3: 2.5 * 12.5 = 31.25. Cell 5 is in row 2: 1.5 *
  // 7 = 10.5.
  EXPECT_FLOAT_EQ(g_geo.x(2), 31.25f);
  EXPECT_FLOAT_EQ(g_geo.y(5), 10.5f);
}

TEST_F(CartWriter, UniformWaterCellsBesideAWiderLandColumnStayRectilinear) {
  // Column 3 is land and wider than the others; one resolution line would move column 4.
  read_cart(write("g.cart", "GRID_NUMBER_CELLS_X 4\nGRID_NUMBER_CELLS_Y 2\n"
                            "GRID_COORDSI_BEGIN\n10 20 50 60\nEND\n"
                            "GRID_COORDSJ_BEGIN\n10 20\nEND\n"
                            "GRID_DEPTHS_BEGIN\n1 1 -999 1 1 1 -999 1\nEND\n"));
  // Cell 3 is the water cell in column 4, between edges 50 and 60. With the water width of 10 used
  // for all columns its centre would become 35 instead of 55, so the land column has to count when
  // the writer chooses the grid type.
  const float x4 = g_geo.x(3);
  const std::string file = write_grid();
  EXPECT_EQ(tqrtest::read_lines(file)[0], "GRID_TYPE                RECTILINEAR");
  read_cart(file);
  EXPECT_FLOAT_EQ(g_geo.x(3), x4);
  EXPECT_FLOAT_EQ(x4, 55.0f);
}

TEST_F(CartWriter, ExportNeverReplacesTheGridFileOfTheRun) {
  // The name is chosen to collide: base name "case" plus "_grid.cart" is the very file the grid
  // was read from.
  const std::string input = write("case_grid.cart", cart_3x2(kWidths + kDepths));
  read_cart(input);
  g_out.outbase = (dir.path() / "case").string();
  // The writer prints a warning and returns instead of stopping the run, as the export is not
  // needed to go on.
  const std::string out = tqrtest::capture_stdout([] { GRID_CART_WRITE_ASCII(g_out.outbase); });
  EXPECT_NE(out.find("WARNING: ASCII grid file not written: "), std::string::npos) << out;
  // The input must be unchanged to the last character, not merely still readable as a grid.
  EXPECT_EQ(tqrtest::read_file(input), cart_3x2(kWidths + kDepths));
}

}  // namespace
