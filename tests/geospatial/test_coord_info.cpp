// State-plane zone names and the coordinate information of model-data grid files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geo_test_util.h"
#include "geospatial/geo.h"
#include "geospatial/zone_names.h"
#include "modeldata/voqa.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

using namespace tqr;
using geotest::GeoTest;
using geotest::stop_text;

namespace {

// A grid file with a Coordinates group below "Grid" (attributes left out when negative; no WKT
// when `wkt` is null; no group at all when `group` is false).
struct CoordFile {
  bool group = true;
  int hunits = 2, vunits = 2, vdatum = 2;
  // A bare CoordFile{} has the group and all three codes but no WKT, which is the input
  // MissingWktStops relies on.
  const char* wkt = nullptr;
};

// The plain grid file is written first and then reopened to add the group. Failures are reported
// with EXPECT because ASSERT cannot be used in a function that returns a value.
std::string make_coord_file(const tqrtest::TempDir& dir, const CoordFile& c) {
  const std::string name = (dir.path() / "grid.h5").string();
  geotest::GridContents contents;
  geotest::make_grid_file(name, contents);
  if (!c.group) return name;
  VqId file = -1, grid = -1, coords = -1;
  VqStatus st = 0;
  EXPECT_GE(vqOpenFile(name, false, file), 0);
  EXPECT_GE(vqOpenGroup(file, "Grid", grid), 0);
  VQ_CREATE_COORDINATE_GROUP(grid, coords, st);
  EXPECT_EQ(st, 1);
  // Each setter is paired with its value, so one loop can skip the negative ones and check the
  // status of the others.
  for (auto [set, v] : {std::pair{&VQ_SET_HORIZ_UNITS, c.hunits}, {&VQ_SET_VERT_UNITS, c.vunits},
                        {&VQ_SET_VERT_DATUM, c.vdatum}}) {
    if (v < 0) continue;
    set(coords, v, st);
    EXPECT_GE(st, 0);
  }
  if (c.wkt != nullptr) {
    VQ_SET_WKT(coords, c.wkt, st);
    EXPECT_GE(st, 0);
  }
  // Handles are closed from the inside out, and the file last, because GET_COORD_INFO afterwards
  // opens it by name.
  vqCloseGroup(coords);
  vqCloseGroup(grid);
  vqCloseFile(file);
  return name;
}

// GET_COORD_INFO takes no arguments: it finds the file through g_run and g_geo and leaves its
// results in g_geo. The projection record is not reset between reads, so a second read in one test
// starts from the values of the first.
struct CoordInfo : GeoTest {
  void read(const CoordFile& c) {
    g_run.gridfile = make_coord_file(dir, c);
    g_geo.celltypepath = "Grid/PROPERTIES/CellTypes";
    GET_COORD_INFO();
  }
};

}  // namespace

TEST_F(CoordInfo, ZoneNamesToFipsCodes) {
  struct Case {
    std::string name, fips;
  };
  // Case, underscores and a datum suffix do not matter, but the word ZONE and single spacing do.
  // Names that are not found leave the code as it was, which the preset "keep" makes visible.
  const std::vector<Case> cases = {{"OREGON_NORTH_ZONE", "3601"},
                                   {"oregon north zone", "3601"},
                                   {"SOUTH CAROLINA NORTH ZONE (NAD27)", "3901"},
                                   {"Alabama_East_Zone", "0101"},
                                   {"wyoming west zone", "4904"},
                                   {"OREGON NORTH", "keep"},
                                   {"OREGON  NORTH ZONE", "keep"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string fips = "keep";
    ZONE2FIP(c.name, fips);
    EXPECT_EQ(fips, c.fips);
    EXPECT_EQ(g_geo.nspzones, 0);  // released after every search
    EXPECT_TRUE(g_geo.spzones.empty());
  }
  ZONES_CREATE();
  ASSERT_EQ(g_geo.nspzones, 127);
  EXPECT_EQ(g_geo.spzones.front().zonename, "ALASKA ZONE 1");
  EXPECT_EQ(g_geo.spzones.front().utmzones, "8 & 9");
  EXPECT_EQ(g_geo.spzones.back().fipscode, "4904");
  int cut = 0, blank = 0;
  for (const SPZONE_TYPE& z : g_geo.spzones) {
    EXPECT_LE(z.utmzones.size(), 10u);
    // The field holds at most 10 characters, so a list of three zones such as "11 & 12 & 13" loses
    // its last number and ends in "& ".
    cut += z.utmzones == "11 & 12 & " || z.utmzones == "13 & 14 & ";
    blank += z.utmzones.empty();
  }
  EXPECT_EQ(blank, 2);
  EXPECT_GE(cut, 11);
}

TEST_F(CoordInfo, UtmGrid) {
  read({.hunits = 2, .vunits = 0, .vdatum = 1,
        .wkt = "PROJCS[\"UTM_Zone_18_Northern_Hemisphere\",GEOGCS[\"GCS\",DATUM[\"NAD83\",SPHEROID["
               "\"GRS_1980\",6378137,298.257222101]]],UNIT[\"Meter\",1]]"});
  const PROJ_TYPE& p = g_geo.projfl;
  EXPECT_EQ(p.hcoordsys, 1);
  EXPECT_EQ(p.hzone, 18);
  EXPECT_EQ(p.hdatum, 1);
  EXPECT_EQ(p.hunits, 2);
  // The file's codes are not those of the record: vertical unit 0 becomes 1, and vertical datum 1
  // becomes 8. The next test has datum 2 becoming 7.
  EXPECT_EQ(p.vunits, 1);
  EXPECT_EQ(p.vdatum, 8);
  EXPECT_EQ(g_geo.hprojdesc, "\"NAD83, UTM, Zone_18_Northern_Hemisphere, m\"");
  EXPECT_EQ(g_geo.vprojdesc, "\"NGVD29, US ft\"");
}

TEST_F(CoordInfo, StatePlaneGrid) {
  read({.hunits = 0, .vunits = 2, .vdatum = 2,
        .wkt = "PROJCS[\"NAD83_Oregon_North_Zone\",GEOGCS[\"GCS\",DATUM[\"D_NORTH_AMERICAN_1983\","
               "SPHEROID[\"GRS_1980\",6378137,298.257222101]]]]"});
  const PROJ_TYPE& p = g_geo.projfl;
  EXPECT_EQ(p.hcoordsys, 2);
  // The zone is found by name once the "NAD83_" prefix is removed: "Oregon_North_Zone" gives FIPS
  // code 3601.
  EXPECT_EQ(p.hzone, 3601);
  EXPECT_EQ(p.hdatum, 1);
  EXPECT_EQ(p.hunits, 1);
  EXPECT_EQ(p.vunits, 2);
  EXPECT_EQ(p.vdatum, 7);
  EXPECT_EQ(g_geo.hprojdesc, "\"NAD83, State Plane, Oregon_North_Zone, US ft\"");
  EXPECT_EQ(g_geo.vprojdesc, "\"NAVD88, m\"");

  // An unknown datum text is kept as found; unknown unit codes leave the units as they were.
  read({.hunits = 1, .vunits = 7, .vdatum = 9,
        .wkt = "PROJCS[\"NAD27_Alabama_West_Zone\",GEOGCS[\"GCS\",DATUM[\"D_Clarke\",SPHEROID[]]]"});
  // p refers to the global record, so it now shows the second read. FIPS code "0102" is stored as
  // the number 102.
  EXPECT_EQ(p.hzone, 102);
  EXPECT_EQ(p.hdatum, 1);
  // File codes 0 and 1 both end up as unit 1; only the description tells US feet from
  // international feet.
  EXPECT_EQ(p.hunits, 1);
  EXPECT_EQ(p.vunits, 2);
  EXPECT_EQ(p.vdatum, 7);
  EXPECT_EQ(g_geo.hprojdesc, "\"D_Clarke, State Plane, Alabama_West_Zone, Intl ft\"");
  // The unit name now comes out as METERS, where the known file code 2 gave "m" above.
  EXPECT_EQ(g_geo.vprojdesc, "\"NAVD88, METERS\"");
}

// A projected grid whose zone text gives no zone stops naming the file and the projection text
// instead of running in zone 0; UTM zones 1 and 60 are read.
TEST_F(CoordInfo, ZoneTextThatGivesNoZoneStops) {
  auto wkt = [](const std::string& name) {
    return "PROJCS[\"" + name + "\",GEOGCS[\"GCS\",DATUM[\"NAD83\",SPHEROID[\"GRS_1980\"]]]]";
  };
  for (auto [name, zone] : {std::pair<std::string, int>{"UTM_Zone_1_Northern_Hemisphere", 1},
                            {"UTM_Zone_60_Northern_Hemisphere", 60}, {"NAD83_Wyoming_West_Zone", 4904}}) {
    SCOPED_TRACE(name);
    // The text is held in a named string because CoordFile keeps only a pointer, which must stay
    // valid until the file is written.
    const std::string w = wkt(name);
    read({.wkt = w.c_str()});
    EXPECT_EQ(g_geo.projfl.hzone, zone);
  }
  const std::string utm = "   UTM zones are 1 to 60, read as northern";
  const std::string sp = "   The state-plane zone is none of the zone names of the zone tables";
  struct Case {
    std::string wkt, text, rule;
  };
  // The number must be in range, short and followed by an underscore. "UTM_Zone_18N" and
  // "UTM_Zone_00018_..." are refused although both contain 18, while a later test reads
  // "UTM_Zone_18_N" as zone 18.
  const std::vector<Case> cases = {
      {wkt("UTM_Zone_0_Northern_Hemisphere"), "UTM_Zone_0_Northern_Hemisphere", utm},
      {wkt("UTM_Zone_61_Northern_Hemisphere"), "UTM_Zone_61_Northern_Hemisphere", utm},
      {wkt("UTM_Zone_-5_Northern_Hemisphere"), "UTM_Zone_-5_Northern_Hemisphere", utm},
      {wkt("UTM_Zone_18N"), "UTM_Zone_18N", utm},
      {wkt("UTM_Zone_xx_Northern_Hemisphere"), "UTM_Zone_xx_Northern_Hemisphere", utm},
      {wkt("UTM_Zone_00018_Northern_Hemisphere"), "UTM_Zone_00018_Northern_Hemisphere", utm},
      {"PROJCS[\"UTM\",GEOGCS[\"G_X\",SPHEROID[]DATUM[\"NAD27\"]]", "UTM", utm},
      {wkt("NAD27_Atlantis_Zone"), "NAD27_Atlantis_Zone", sp},
      {wkt("NAD83_Oregon_North"), "NAD83_Oregon_North", sp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wkt);
    const std::string out = stop_text([&] { read({.wkt = c.wkt.c_str()}); });
    EXPECT_TRUE(tqrtest::contains_in_order(
        out, {" ERROR: Invalid Horizontal Coordinate Zone in the projection of grid file: ", "grid.h5\n",
              "   Projection text: " + c.text + "\n", c.rule}))
        << out;
  }
}

TEST_F(CoordInfo, WithoutCoordinateGroupTheGridIsLocal) {
  // An unusual zone is set beforehand to show that reading a local grid leaves the zone alone
  // instead of clearing it.
  g_geo.projfl.hzone = 77;
  read({.group = false});
  EXPECT_EQ(g_geo.hprojdesc, "\"Local, m\"");
  EXPECT_EQ(g_geo.vprojdesc, "\"Local, m\"");
  EXPECT_EQ(g_geo.projfl.hzone, 77);
  EXPECT_EQ(g_geo.projfl.hcoordsys, 22);
}

TEST_F(CoordInfo, MissingWktStops) {
  const std::string out = stop_text([&] { read({}); });
  EXPECT_NE(out.find("ERROR: Error reading WKT_STRING_SIZE"), std::string::npos);
}

TEST_F(CoordInfo, MalformedWktIsReadAsFarAsItGoes) {
  // Missing keywords, keywords out of order and texts beyond 1000 characters: each part that is
  // not there changes nothing, and nothing is read outside the text.
  const std::string long_name(1500, 'X');
  struct Case {
    std::string wkt;
    int sys, zone, datum;
  };
  // The system and zone are set only if GEOGCS follows the PROJCS name; otherwise the grid stays
  // local, code 22. The row cut off after DATUM keeps its system and zone but leaves the datum at
  // its default of 2. In the row with the long name, everything after the name lies beyond 1000
  // characters and is not used.
  const std::vector<Case> cases = {
      {"", 22, 0, 2},
      {"GEOGCS[\"GCS_North_American_1983\",DATUM[\"NAD83\",SPHEROID[\"GRS_1980\"]]]", 22, 0, 1},
      {"PROJCS[\"UTM_Zone_18\"]", 22, 0, 2},
      {"GEOGCS[]PROJCS[\"UTM_Zone_18_N\",]", 22, 0, 2},
      {"PROJCS[\"UTM_Zone_18_N\",GEOGCS[\"G\",DATUM[\"", 1, 18, 2},
      {"PROJCS[\"" + long_name + "_Zone_18_N\",GEOGCS[\"G\",DATUM[\"NAD27\",SPHEROID[]]]", 22, 0, 2},
      {"PROJCS[\"UTM_Zone_7_S\",GEOGCS[\"G_X\",SPHEROID[]DATUM[\"NAD27\"]]", 1, 7, 2},
      {"PROJCS[\"UTM_Zone_18_N\",GEOGCS[\"G\",DATUM[\"NAD27\",SPHEROID[]]]", 1, 18, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wkt.substr(0, 60));
    // Missing parts leave the record untouched, so without this reset the values of one case would
    // show up in the next.
    g_geo.projfl = PROJ_TYPE{};
    read({.wkt = c.wkt.c_str()});
    EXPECT_EQ(g_geo.projfl.hcoordsys, c.sys);
    EXPECT_EQ(g_geo.projfl.hzone, c.zone);
    EXPECT_EQ(g_geo.projfl.hdatum, c.datum);
    EXPECT_EQ(g_geo.hprojdesc.front(), '"');
    EXPECT_EQ(g_geo.hprojdesc.back(), '"');
  }
}
