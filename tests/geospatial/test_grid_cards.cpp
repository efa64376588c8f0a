// Grid cards and the projection card blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geo_test_util.h"
#include "geospatial/geo.h"
#include "geospatial/projection.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

using namespace tqr;
using geotest::geo_cards;
using geotest::GeoTest;
using geotest::stop_text;

namespace {

using Lines = std::vector<std::string>;

// Feeds cards as text lines to the card reader and checks what they leave in the globals g_geo,
// g_run and g_flow. geo_cards returns the names of the cards no reader recognised, so an empty
// result means that every line was taken, and stop_text collects the message of a run that stops.
// Passing false as second argument selects the pre-scan, which reads less than the full pass. The
// projection tests go through the same route, as a block is opened by one card and then reads the
// following lines itself. SetUp renews g_run and sets a flow path, which is why relative grid
// names come back with "runs/" in front.
struct GridCards : GeoTest {
  void SetUp() override {
    GeoTest::SetUp();
    g_run = RUN_DEF{};
    g_run.flowpath = "runs/";
  }
};

// The stored angle depends on g_flow.kwbversion, so the version has to be known before the card is
// read. With 30 degrees, versions -1 and 13 store 360 - 30 = 330, while version 14 stores 30
// unchanged.
TEST_F(GridCards, GridAngleIsStoredClockwiseUpToInterfaceVersion13) {
  for (auto [kwb, stored] : {std::pair{-1.0f, 330.0f}, {13.0f, 330.0f}, {14.0f, 30.0f}}) {
    SCOPED_TRACE(kwb);
    g_flow.kwbversion = kwb;
    geo_cards({"GRID_ANGLE 30"});
    EXPECT_FLOAT_EQ(g_geo.gridangle, stored);
  }
  g_flow.kwbversion = 14.0f;
  // Units are converted before storing: 0.5 rad is 0.5 * 180 / pi = 28.6479 degrees, and version
  // 14 leaves the sense of rotation alone.
  geo_cards({"GRID_ANGLE 0.5 rad"});
  EXPECT_NEAR(g_geo.gridangle, 28.6479f, 1e-3f);
}

TEST_F(GridCards, GridFileNamesAndTypes) {
  struct Case {
    std::string value, file;
    int type;
  };
  // A bare name gets the flow path in front, but a name that already holds a slash or backslash is
  // kept as given. Quotes are stripped and may enclose blanks. The type follows the extension
  // whatever its case: 2 for .2dm, 1 for .tel, 0 for the others here.
  const std::vector<Case> cases = {
      {"mesh.2DM", "runs/mesh.2DM", 2},     {"grid.h5", "runs/grid.h5", 0},
      {"grid.tel", "runs/grid.tel", 1},     {"'sub/grid.cart'", "sub/grid.cart", 0},
      {"..\\g\\grid.cart", "..\\g\\grid.cart", 0}, {"\"my grid.cart\"", "runs/my grid.cart", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Reset for each case, so that the 1 left by grid.tel cannot carry over into the .cart case
    // after it.
    g_geo.igridtype = 0;
    geo_cards({"GRID_FILE " + c.value});
    EXPECT_EQ(g_run.gridfile, c.file);
    EXPECT_EQ(g_geo.igridtype, c.type);
  }
  // A telescoping file, from a card or the command line, wins over a later grid file card.
  g_run.gridfile.clear();
  // The empty result shows that both cards are recognised. GRID_FILE is then ignored: the name
  // cleared above stays empty, and the type stays 0 instead of becoming 2 for the .2dm file.
  EXPECT_TRUE(geo_cards({"TELESCOPING_FILE case.tel", "GRID_FILE grid.2dm"}).empty());
  EXPECT_EQ(g_run.telfile, "runs/case.tel");
  EXPECT_TRUE(g_run.gridfile.empty());
  EXPECT_EQ(g_geo.igridtype, 0);
}

TEST_F(GridCards, DatasetAndScalarCards) {
  const Lines unknown = geo_cards({
      "GRID_MODIFICATION_NUMBER 7",
      "BATHYMETRY_DATASET grid.h5 \"Grid/Datasets/Depth\"",
      "GRID_CELL_TYPES \"Grid/PROPERTIES/CellTypes\"",
      "BATHYMETRY_UPDATE_DATASET \"upd.h5\" \"Upd/Depths\"",
      "AVERAGE_LATITUDE 35.5",
      "AVERAGE_LONGITUDE -77 deg",
      "GRID_ORIGIN_X 1 km",
      "GRID_ORIGIN_Y 20",
      "GRID_ORIGIN_Y 30",
      "GRID_TYPE CARTESIAN",
  });
  // GRID_TYPE is the one card here that the reader hands back; AVERAGE_LONGITUDE is accepted, unit
  // included.
  EXPECT_EQ(unknown, Lines{"GRID_TYPE"});
  const GEO_DEF& g = g_geo;
  EXPECT_EQ(g.gridmodnum, 7);
  EXPECT_EQ(g.bathypath, "Grid/Datasets/Depth");
  EXPECT_EQ(g.celltypepath, "Grid/PROPERTIES/CellTypes");
  // Dataset files keep their name as given, without the flow path that GRID_FILE adds. Naming an
  // update dataset also switches bathyupdate on.
  EXPECT_EQ(g.bathyupdfile, "upd.h5");
  EXPECT_EQ(g.bathyupdpath, "Upd/Depths");
  EXPECT_TRUE(g.bathyupdate);
  EXPECT_FLOAT_EQ(g.avglat, 35.5f);
  EXPECT_FLOAT_EQ(g.xorigin, 1000.0f);
  EXPECT_FLOAT_EQ(g.yorigin, 30.0f);
  // Counts origin cards, not distinct coordinates: one X and two Y cards give 3, although the
  // second Y value, 30, simply replaces the first.
  EXPECT_EQ(g.ngridorigin, 3);

  // The pre-scan reads the origins but does not count them.
  g_geo.ngridorigin = 0;
  geo_cards({"GRID_ORIGIN_X 1", "GRID_ORIGIN_Y 2"}, false);
  EXPECT_EQ(g_geo.ngridorigin, 0);
}

TEST_F(GridCards, ACardWithoutItsValueStopsInsteadOfReadingTheNextLine) {
  // Each card is followed by a valid line, so a reader that ran past the line end would find a
  // word to take as the value. BATHYMETRY_DATASET needs both a file and a path; with the file
  // alone it counts as incomplete.
  for (const std::string card : {"GRID_FILE", "GRID_MODIFICATION_NUMBER", "BATHYMETRY_DATASET grid.h5",
                                 "GRID_CELL_TYPES", "GRID_ANGLE"}) {
    SCOPED_TRACE(card);
    const std::string out = stop_text([&] { geo_cards({card, "GRID_ORIGIN_X 5"}); });
    EXPECT_NE(out.find("ERROR: Invalid Card Specification:\n " + card + "\n   Missing Card Value"),
              std::string::npos)
        << out;
  }
  // A value that is present but not a number gets a different message from a missing one, and the
  // message gives the line and the card file.
  const std::string out = stop_text([] { geo_cards({"GRID_MODIFICATION_NUMBER seven"}); });
  EXPECT_NE(out.find("   Invalid Card Value\n   Line 1 of case.tqcards"), std::string::npos) << out;
}

TEST_F(GridCards, DefaultsKeepTheNamesTheCommandLineAndPreScanSet) {
  // Sets some values that GEO_DEFAULT must keep (dataset paths and the origin count) and some that
  // it must reset (angle and latitude).
  geo_cards({"BATHYMETRY_DATASET grid.h5 'G/D'", "GRID_CELL_TYPES 'G/P/CellTypes'", "GRID_ANGLE 10",
             "AVERAGE_LATITUDE 20", "GRID_ORIGIN_X 1"});
  // A non-zero count, so that the 0 expected below can only come from GEO_DEFAULT.
  g_geo.ncells = 9;
  GEO_DEFAULT();
  EXPECT_EQ(g_geo.bathypath, "G/D");
  EXPECT_EQ(g_geo.celltypepath, "G/P/CellTypes");
  EXPECT_EQ(g_geo.ngridorigin, 1);
  EXPECT_FLOAT_EQ(g_geo.gridangle, 0.0f);
  EXPECT_FLOAT_EQ(g_geo.avglat, 0.0f);
  EXPECT_EQ(g_geo.ncells, 0);
  // Faces are numbered 1 north, 2 east, 3 south, 4 west, so the opposite of 1 is 3 and of 4 is 2;
  // the south face has sign -1.
  EXPECT_EQ(g_geo.idiropp(1), 3);
  EXPECT_EQ(g_geo.idiropp(4), 2);
  EXPECT_FLOAT_EQ(g_geo.signface(3), -1.0f);
  EXPECT_EQ(g_geo.projfl.hcoordsysname, "LOCAL");
  EXPECT_EQ(g_geo.projfl.vunitsname, "METERS");
}

// ---------------------------------------------------------------- projection blocks

struct ProjBlocks : GridCards {
  const PROJ_TYPE& proj() const { return g_geo.projfl; }
};

TEST_F(ProjBlocks, HorizontalBlockSetsTheCodes) {
  // The block reader consumes everything up to and including the END card, and the card loop
  // resumes after it. That is why NEXT_CARD alone comes back as unknown.
  const Lines unknown = geo_cards({"HORIZONTAL_PROJECTION_BEGIN", "  DATUM NAD83",
                                   "  SYSTEM STATE_PLANE", "  ZONE 3601", "  UNITS METERS",
                                   "HORIZONTAL_PROJECTION_END", "NEXT_CARD 1"});
  EXPECT_EQ(unknown, Lines{"NEXT_CARD"});
  EXPECT_EQ(proj().hdatum, 1);
  EXPECT_EQ(proj().hcoordsys, 2);
  EXPECT_EQ(proj().hzone, 3601);
  EXPECT_EQ(proj().hunits, 2);
  // Turns the numeric codes into their names, so it must run after the codes are set.
  ASSIGN_PROJ_NAMES(g_geo.projfl);
  EXPECT_EQ(proj().hdatumname, "NAD83");
  EXPECT_EQ(proj().hcoordsysname, "STATE_PLANE");
  EXPECT_EQ(proj().hunitsname, "METERS");
}

TEST_F(ProjBlocks, HorizontalValues) {
  struct Case {
    std::string line;
    int hdatum, hcoordsys, hzone, hunits;
  };
  // Start: datum NAD27 (0), system UTM (1), zone 17, units FEET (1).
  const std::vector<Case> cases = {
      {"COORDINATE_DATUM NAD_1983", 1, 1, 17, 1},
      {"DATUM LOCAL", 2, 1, 17, 1},
      {"ZONE 18,", 0, 1, 18, 1},
      {"COORDINATE_ZONE", 0, 1, 17, 1},
      {"HORIZONTAL_COORDINATE_SYSTEM GEOGRAPHIC", 0, 0, 17, 1},
      {"COORD_SYSTEM LOCAL", 0, 22, 17, 1},
      {"UNITS US_FEET", 0, 1, 17, 1},
      {"HORIZONTAL_UNITS DEGREES", 0, 1, 17, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Every case starts from the same four codes, so a line that disturbs a field other than its
    // own shows up. COORDINATE_ZONE without a value keeps zone 17 instead of stopping, and the
    // comma after 18 is dropped.
    g_geo.projfl = PROJ_TYPE{};
    g_geo.projfl.hdatum = 0;
    g_geo.projfl.hcoordsys = 1;
    g_geo.projfl.hzone = 17;
    g_geo.projfl.hunits = 1;
    const std::string out = tqrtest::capture_stdout(
        [&] { geo_cards({"HORIZ_PROJ_BEGIN", c.line, "HORIZ_PROJ_END"}); });
    EXPECT_EQ(proj().hdatum, c.hdatum);
    EXPECT_EQ(proj().hcoordsys, c.hcoordsys);
    EXPECT_EQ(proj().hzone, c.hzone);
    EXPECT_EQ(proj().hunits, c.hunits);
    EXPECT_EQ(out, "");
  }
}

TEST_F(ProjBlocks, VerticalValues) {
  struct Case {
    std::string line;
    int vdatum, vunits;
    float voffset;
  };
  // The expected values of fields a line does not touch are the defaults: datum 9, units 2, offset
  // 0. FEET, US_FEET and INTL_FEET have separate codes 1, 3 and 4. "NAVD 88" written as two words
  // gives the same datum as NAVD.
  const std::vector<Case> cases = {
      {"DATUM NAVD", 7, 2, 0},           {"VERTICAL_DATUM NGVD", 8, 2, 0},
      {"DATUM NAVD 88", 7, 2, 0},        {"DATUM MLLW", 3, 2, 0},
      {"UNITS US_FEET", 9, 3, 0},        {"VERTICAL_UNITS INTL_FEET", 9, 4, 0},
      {"UNITS FEET", 9, 1, 0},           {"OFFSET -1.25", 9, 2, -1.25f},
      {"VERTICAL_OFFSET 3", 9, 2, 3.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    PROJ_DEFAULT(g_geo.projfl);
    geo_cards({"VERTICAL_PROJECTION_BEGIN", c.line, "END"});
    EXPECT_EQ(proj().vdatum, c.vdatum);
    EXPECT_EQ(proj().vunits, c.vunits);
    EXPECT_FLOAT_EQ(proj().voffset, c.voffset);
  }
}

TEST_F(ProjBlocks, InvalidBlocksStopTheRun) {
  struct Case {
    Lines lines;
    std::string message;
  };
  // System names are matched by case: MERCATOR is known but unsupported, mercator is invalid. Zone
  // 61 is judged once the system is known, since 3601 is a valid state plane zone, yet the message
  // still cites the zone's own line. In the last row the system and nine comment lines use up the
  // ten lines of a block, so ZONE 3601 comes too late for the zone check.
  const std::vector<Case> cases = {
      {{"VERT_PROJ_BEGIN", "UNITS CM", "END"},
       "ERROR: Invalid Input Vertical Coordinate Units:\n CM\n"},
      {{"VERT_PROJ_BEGIN", "DATUM GEOID", "END"},
       "ERROR: Invalid Input Vertical Coordinate Datum:\n GEOID\n"},
      {{"VERT_PROJ_BEGIN", "OFFSET", "UNITS FEET"},
       "ERROR: Invalid Card Specification:\n OFFSET\n   Missing Card Value\n   Line 2 of "},
      {{"VERT_PROJ_BEGIN", "OFFSET abc", "END"},
       "ERROR: Invalid Card Specification:\n OFFSET abc\n   Invalid Card Value\n"},
      {{"HORIZ_PROJ_BEGIN", "DATUM", "SYSTEM UTM"},
       "ERROR: Invalid Card Specification:\n DATUM\n   Missing Card Value\n"},
      // A datum word it does not know would leave the datum as it was, silently.
      {{"HORIZ_PROJ_BEGIN", "DATUM WGS84", "SYSTEM UTM"},
       "ERROR: Invalid Input Horizontal Coordinate Datum: WGS84\n   DATUM WGS84: line 2 of "},
      // A NAD datum without 27 or 83, a zone or system that is not one: read as a local datum, no
      // zone or the system before, the grid would run unplaced.
      {{"HORIZ_PROJ_BEGIN", "HORIZONTAL_DATUM NAD", "END"},
       "ERROR: Invalid Input Horizontal Coordinate Datum: NAD\n   HORIZONTAL_DATUM NAD: line 2 of "},
      {{"HORIZ_PROJ_BEGIN", "ZONE N18", "END"},
       "ERROR: Invalid Input Horizontal Coordinate Zone: N18\n   ZONE N18: line 2 of "},
      {{"HORIZ_PROJ_BEGIN", "SYSTEM mercator", "END"},
       "ERROR: Invalid Input Horizontal Coordinate System: mercator\n   SYSTEM mercator: line 2 of "},
      {{"HORIZ_PROJ_BEGIN", "SYSTEM MERCATOR", "END"},
       "ERROR: Unsupported Horizontal Coordinate System: MERCATOR\n   SYSTEM MERCATOR: line 2 of "},
      {{"HORIZ_PROJ_BEGIN", "ZONE 61", "SYSTEM UTM", "END"},
       "ERROR: Invalid Input Horizontal Coordinate Zone: 61\n   ZONE 61: line 2 of "},
      {{"HORIZ_PROJ_BEGIN", "HORIZONTAL_PROJECTION_BEGIN"},
       "ERROR: Found a horizontal projection block within another\n   horizontal projection block\n"},
      {{"VERT_PROJ_BEGIN", "VERTICAL_PROJECTION_BEGIN"},
       "ERROR: Found a vertical projection block within another\n   vertical projection block\n"},
      {{"HORIZ_PROJ_BEGIN", "SYSTEM STATE_PLANE", "END"},
       "ERROR: Invalid horizontal projection specified\n   Zone must be specified for State Plane "
       "Coordinate System\n"},
      {{"HORIZ_PROJ_BEGIN", "SYSTEM STATE_PLANE"}, "ERROR: Invalid horizontal projection specified"},
      {{"HORIZ_PROJ_BEGIN", "SYSTEM STATE_PLANE", "!", "!", "!", "!", "!", "!", "!", "!", "!",
        "ZONE 3601", "END"},
       "ERROR: Invalid horizontal projection specified"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines[1]);
    // Without a fresh projection, a zone left by one case could satisfy the state plane check of a
    // later one.
    g_geo.projfl = PROJ_TYPE{};
    const std::string out = stop_text([&] { geo_cards(c.lines); });
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
}

TEST_F(ProjBlocks, BlockEndsAfterTenLinesAndTheRestReachesTheCardLoop) {
  // Eleven lines, comments included, stand between the opening card and ZONE 18, one more than a
  // block reads. The zone therefore stays 0, and both it and the END card reach the card loop as
  // unknown cards.
  Lines lines = {"HORIZONTAL_PROJECTION_BEGIN", "SYSTEM UTM", "", "# note"};
  for (int i = 0; i < 8; ++i) lines.push_back("! comment");
  lines.insert(lines.end(), {"ZONE 18", "HORIZONTAL_PROJECTION_END"});
  const Lines unknown = geo_cards(lines);
  EXPECT_EQ(unknown, (Lines{"ZONE", "HORIZONTAL_PROJECTION_END"}));
  EXPECT_EQ(proj().hcoordsys, 1);
  EXPECT_EQ(proj().hzone, 0);
}

TEST_F(ProjBlocks, PreScanRecognisesTheBlockWithoutReadingIt) {
  // In the pre-scan the opening cards are recognised, but the lines inside go to the card loop.
  // UNITS CM, which stops a full read, does no harm here, and the system keeps its default 22
  // instead of 1 for UTM.
  const Lines unknown = geo_cards({"HORIZONTAL_PROJECTION_BEGIN", "SYSTEM UTM", "ZONE 18",
                                   "HORIZONTAL_PROJECTION_END", "VERT_PROJ_BEGIN", "UNITS CM",
                                   "VERT_PROJ_END"},
                                  false);
  EXPECT_EQ(unknown, (Lines{"SYSTEM", "ZONE", "HORIZONTAL_PROJECTION_END", "UNITS", "VERT_PROJ_END"}));
  EXPECT_EQ(proj().hcoordsys, 22);
}

TEST(Projection, DefaultsNamesAndTables) {
  PROJ_TYPE p;
  // Set before PROJ_DEFAULT to show what it overwrites: the system goes from 1 to 22 and the
  // vertical units from 4 to 2, but the zone is kept.
  p.hzone = 18;
  p.hcoordsys = 1;
  p.vunits = 4;
  PROJ_DEFAULT(p);
  EXPECT_EQ(p.hzone, 18);
  EXPECT_EQ(p.hcoordsys, 22);
  EXPECT_EQ(p.vunits, 2);
  ASSIGN_PROJ_NAMES(p);
  EXPECT_EQ(p.hdatumname, "LOCAL");
  EXPECT_EQ(p.hcoordsysname, "LOCAL");
  EXPECT_EQ(p.hunitsname, "METERS");
  EXPECT_EQ(p.vdatumname, "LOCAL");
  EXPECT_EQ(p.vunitsname, "METERS");

  // Gives the codes and the offset the value 1 and fills in the names as well, so no separate
  // ASSIGN_PROJ_NAMES call is needed here.
  PROJ_UNDEF(1, p);
  EXPECT_EQ(p.hdatumname, "NAD83");
  EXPECT_EQ(p.hcoordsysname, "UTM");
  EXPECT_EQ(p.hunitsname, "FEET");
  EXPECT_EQ(p.vdatumname, "MSL");
  EXPECT_EQ(p.vunitsname, "FEET");
  EXPECT_FLOAT_EQ(p.voffset, 1.0f);

  // The index of a name is its code, so the order of the tables must not change: NAVD88 at 7
  // matches the code that a NAVD datum line stores. The vertical units start at 1.
  const PROJ_NAME_TABLES t = proj_name_tables();
  EXPECT_EQ(t.projsysnames.ubound(), 22);
  EXPECT_EQ(t.projsysnames(15), "GENERAL_VERTICAL_NEAR-SIDE_PERSPECTIVE");
  EXPECT_EQ(t.vunitnames.lbound(), 1);
  EXPECT_EQ(t.vunitnames(3), "US_FEE");
  EXPECT_EQ(t.hunitnames(6), "INTL_FEET");
  EXPECT_EQ(t.vdatumnames(7), "NAVD88");
}

}  // namespace
