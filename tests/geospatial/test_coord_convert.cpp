// Conversion of point lists between projection records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geo_test_util.h"
#include "geospatial/coord_convert.h"
#include "geospatial/gctp_wrap.h"
#include "geospatial/geo.h"
#include "geospatial/utm83.h"
#include "support/test_support.h"
#include "utilities/diag_lib.h"

using namespace tqr;
using geotest::GeoTest;
using geotest::stop_text;

namespace {

// These numbers are the codes that PROJ_TYPE stores, not indices local to the tests, so they must
// agree with what the converter compares. The coordinate information tests expect the same 0 and 1
// for grids on NAD27 and NAD83.
constexpr int kNad27 = 0, kNad83 = 1, kLocal = 2;
constexpr int kGeographic = 0, kUtm = 1, kStatePlane = 2, kMercator = 5;
// Code 5 lies beyond the codes 0 to 4, which is why kUsFeet serves as the unit that a NAD27
// conversion must refuse.
constexpr int kRadians = 0, kFeet = 1, kMetres = 2, kDegrees = 4, kUsFeet = 5;

// Only the four horizontal fields are set; the rest of the record keeps its defaults.
PROJ_TYPE proj(int datum, int sys, int zone, int units) {
  PROJ_TYPE p;
  p.hdatum = datum;
  p.hcoordsys = sys;
  p.hzone = zone;
  p.hunits = units;
  return p;
}

// Coordinates are kept as two float arrays because PROJ_HORIZ_CONV takes separate x and y pointers
// and overwrites them in place. A test that needs the starting values must copy the Points before
// converting. Single precision sets many tolerances below: floats near 500000 are 0.03 apart, and
// those near 4.4 million are 0.5 apart.
struct Points {
  std::vector<float> x, y;
  Points(std::initializer_list<std::pair<float, float>> pts) {
    for (auto [a, b] : pts) x.push_back(a), y.push_back(b);
  }
  int n() const { return static_cast<int>(x.size()); }
};

using CoordConvert = GeoTest;

}  // namespace

// A default record next to a NAD83 one counts as a datum mismatch too, whichever side it is on.
// The points are built inside the loop so that each pair starts from fresh values.
TEST_F(CoordConvert, DifferentDatumsStop) {
  const std::vector<std::pair<PROJ_TYPE, PROJ_TYPE>> pairs = {
      {proj(kNad83, kUtm, 18, kMetres), proj(kNad27, kGeographic, 0, kDegrees)},
      {PROJ_TYPE{}, proj(kNad83, kGeographic, 0, kDegrees)},
      {proj(kNad83, kGeographic, 0, kDegrees), PROJ_TYPE{}}};
  for (const auto& [from, to] : pairs) {
    Points p{{-75, 40}};
    const std::string out = stop_text([&] { PROJ_HORIZ_CONV(from, to, p.n(), p.x.data(), p.y.data()); });
    EXPECT_NE(out.find("ERROR: Cannot convert between different Horizontal Projections"), std::string::npos);
    // An unchanged value shows that the datum check comes before any write to the arrays.
    EXPECT_EQ(p.x[0], -75.0f);
  }
}

TEST_F(CoordConvert, NothingToDo) {
  // Local records, equal systems, zones and units, and a local datum with other systems.
  const std::vector<std::pair<PROJ_TYPE, PROJ_TYPE>> pairs = {
      {PROJ_TYPE{}, PROJ_TYPE{}},
      {proj(kNad83, kUtm, 17, kMetres), proj(kNad83, kUtm, 17, kMetres)},
      {proj(kNad27, kStatePlane, 101, kFeet), proj(kNad27, kStatePlane, 101, kFeet)},
      {proj(kLocal, kGeographic, 0, kDegrees), proj(kLocal, kUtm, 18, kMetres)}};
  for (const auto& [from, to] : pairs) {
    // Both values are exact in binary, so the equality checks below need no tolerance and would
    // show even a tiny change, such as one left by a conversion there and back.
    Points p{{1234.5f, 6789.25f}};
    const std::string out = tqrtest::capture_stdout([&] { PROJ_HORIZ_CONV(from, to, p.n(), p.x.data(), p.y.data()); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(p.x[0], 1234.5f);
    EXPECT_EQ(p.y[0], 6789.25f);
  }
}

TEST_F(CoordConvert, UnsupportedPairsStopNamingBothSystems) {
  struct Case {
    PROJ_TYPE from, to;
    std::string a, b;
  };
  // The first pair differs in units alone: on NAD83, UTM metres are not rescaled to feet but
  // refused. The third shows that UTM to state plane is refused as well, rather than routed
  // through geographic coordinates. Code 21 is written out because no constant above covers it.
  const std::vector<Case> cases = {
      {proj(kNad83, kUtm, 18, kMetres), proj(kNad83, kUtm, 18, kFeet), "UTM", "UTM"},
      {proj(kNad83, kGeographic, 0, kDegrees), proj(kNad83, kMercator, 0, kMetres), "GEOGRAPHIC", "MERCATOR"},
      {proj(kNad83, kUtm, 18, kMetres), proj(kNad83, kStatePlane, 3601, kMetres), "UTM", "STATE_PLANE"},
      {proj(kNad27, kGeographic, 0, kDegrees), proj(kNad27, kMercator, 0, kMetres), "GEOGRAPHIC", "MERCATOR"},
      {proj(kNad27, 21, 0, kMetres), proj(kNad27, kGeographic, 0, kDegrees), "SPACE_OBLIQUE_MERCATOR",
       "GEOGRAPHIC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " " + c.b);
    Points p{{500000, 4000000}};
    const std::string out = stop_text([&] { PROJ_HORIZ_CONV(c.from, c.to, p.n(), p.x.data(), p.y.data()); });
    EXPECT_TRUE(tqrtest::contains_in_order(out, {"ERROR: Cannot convert from\n", " " + c.a + "\n", "  to\n",
                                                 " " + c.b + "\n"}))
        << out;
  }
  // NAD27 units outside the five shared codes.
  Points p{{-75, 40}};
  // Both systems are supported here, so the units alone cause the stop, and the message gains a
  // line naming them.
  const std::string out = stop_text([&] {
    PROJ_HORIZ_CONV(proj(kNad27, kGeographic, 0, kDegrees), proj(kNad27, kUtm, 18, kUsFeet), p.n(), p.x.data(),
                    p.y.data());
  });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"Cannot convert from", "GEOGRAPHIC", "UTM",
                                               "Unsupported horizontal units: DEGREES to US_FEET"}));
}

TEST_F(CoordConvert, Nad83GeographicAndUtm) {
  // The grid's average latitude selects the hemisphere for UTM. Zero counts as north, so the point
  // on the equator gets northing 0 and not the southern 10000000.
  g_geo.avglat = 0.0f;
  Points p{{-75, 40}, {-75, 0}};
  PROJ_HORIZ_CONV(proj(kNad83, kGeographic, 0, kDegrees), proj(kNad83, kUtm, 18, kMetres), p.n(), p.x.data(),
                  p.y.data());
  // Zone 18 has its central meridian at 6 * 18 - 183 = -75, so both points must land on the false
  // easting of 500000, whatever their latitude.
  EXPECT_NEAR(p.x[0], 500000.0f, 0.05f);
  // Half a metre is one float step at this size; a tighter bound would test rounding, not the
  // projection.
  EXPECT_NEAR(p.y[0], 4427757.2f, 0.5f);
  EXPECT_NEAR(p.x[1], 500000.0f, 0.05f);
  EXPECT_NEAR(p.y[1], 0.0f, 0.01f);

  // Back: longitudes come out east-positive; a grid inside its zone converts without a word.
  std::string out;
  out = tqrtest::capture_stdout([&] {
    PROJ_HORIZ_CONV(proj(kNad83, kUtm, 18, kMetres), proj(kNad83, kGeographic, 0, kDegrees), p.n(), p.x.data(),
                    p.y.data());
  });
  EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
  EXPECT_NEAR(p.x[0], -75.0f, 1e-5f);
  EXPECT_NEAR(p.y[0], 40.0f, 1e-5f);

  // A grid reaching 5 degrees past its zone's central meridian: one line saying how far and what to do.
  Points wide{{-75, 40}, {-80, 41}};
  PROJ_HORIZ_CONV(proj(kNad83, kGeographic, 0, kDegrees), proj(kNad83, kUtm, 18, kMetres), wide.n(), wide.x.data(),
                  wide.y.data());
  out = tqrtest::capture_stdout([&] {
    PROJ_HORIZ_CONV(proj(kNad83, kUtm, 18, kMetres), proj(kNad83, kGeographic, 0, kDegrees), wide.n(),
                    wide.x.data(), wide.y.data());
  });
  EXPECT_NE(out.find("WARNING: UTM zone 18 grid reaches 5.00 degrees from the zone's central meridian -75.0; its "
                     "geographic positions lose accuracy beyond 3 degrees: give the grid the UTM zone it lies in."),
            std::string::npos)
      << out;
  // The warning changes nothing in the result: 5 degrees out, the position still returns to within
  // about one float step, which is 7.6e-6 degrees at this longitude.
  EXPECT_NEAR(wide.x[1], -80.0f, 1e-5f);
  EXPECT_NEAR(wide.y[1], 41.0f, 1e-5f);

  // Target zone 0 uses the central meridian of zone 1.
  Points z{{-177, 10}};
  // Zone 1 is centred on 6 * 1 - 183 = -177, the longitude of this point, so the false easting
  // shows which meridian was used.
  PROJ_HORIZ_CONV(proj(kNad83, kGeographic, 0, kDegrees), proj(kNad83, kUtm, 0, kMetres), z.n(), z.x.data(),
                  z.y.data());
  EXPECT_NEAR(z.x[0], 500000.0f, 0.05f);
}

TEST_F(CoordConvert, UtmPointsSouthOfTheEquatorFollowTheGridsHemisphere) {
  // A grid whose average latitude is just south of the equator: its UTM northings carry the
  // southern false northing and must come back south.
  for (float avglat : {-2.0f, -0.5f, -10.0f}) {
    SCOPED_TRACE(avglat);
    g_geo.avglat = avglat;
    Points p{{-74.5f, avglat}, {-75.5f, avglat - 0.5f}};
    const Points start = p;
    PROJ_HORIZ_CONV(proj(kNad83, kGeographic, 0, kDegrees), proj(kNad83, kUtm, 18, kMetres), p.n(), p.x.data(),
                    p.y.data());
    // Ten degrees of latitude are about 1106 km, so -10 gives roughly 10000000 - 1106000 =
    // 8894000, the lowest northing checked here. Without the false northing the values would be
    // negative.
    EXPECT_GT(p.y[0], 8.8e6f);
    tqrtest::capture_stdout([&] {
      PROJ_HORIZ_CONV(proj(kNad83, kUtm, 18, kMetres), proj(kNad83, kGeographic, 0, kDegrees), p.n(), p.x.data(),
                      p.y.data());
    });
    for (int i = 0; i < p.n(); ++i) {
      // Northings above 8388608 are stored in whole metres. The rounding of up to half a metre is
      // about 4.5e-6 degrees, which still fits this tolerance.
      EXPECT_NEAR(p.x[i], start.x[i], 1e-5f);
      EXPECT_NEAR(p.y[i], start.y[i], 1e-5f);
    }
  }
}

TEST_F(CoordConvert, UtmUsesTheGridsOwnZoneAtEveryLatitude) {
  // The widened-zone latitudes (56-64 N around zones 31-32, 72-84 N around 31-37) and ordinary
  // ones: a point on the zone's central meridian lands on the false easting, and the inverse
  // brings every point back where it was.
  struct Case {
    int zone;
    float avglat, lon, lat;
  };
  // In the standard layout the widened zone 32 begins at 3 E at 60 N, and zone 32 does not exist
  // at 80 N. A zone looked up from the position could therefore differ from the one given, and
  // these rows would then miss the false easting.
  const std::vector<Case> cases = {{32, 56.1f, 9.0f, 57.0f},  {31, 60.0f, 3.0f, 60.0f},  {32, 63.9f, 9.0f, 63.0f},
                                   {31, 75.0f, 3.0f, 76.0f},  {32, 80.0f, 9.0f, 80.0f},  {33, 78.0f, 15.0f, 78.0f},
                                   {35, 80.0f, 27.0f, 80.0f}, {37, 83.5f, 39.0f, 83.9f}, {18, 40.0f, -75.0f, 40.0f},
                                   {60, -40.0f, 177.0f, -40.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("zone " + std::to_string(c.zone) + " lat " + std::to_string(c.lat));
    // The hemisphere follows this value, so it is set anew for each case; only the zone 60 row is
    // southern.
    g_geo.avglat = c.avglat;
    // The offsets of 2.5 and 2.9 degrees stay below the 3 degree limit, so no warning may appear,
    // and in zone 60 the eastern point stays short of the date line at 177 + 2.9 = 179.9.
    Points p{{c.lon, c.lat}, {c.lon - 2.5f, c.lat + 0.5f}, {c.lon + 2.9f, c.lat - 0.5f}};
    const Points start = p;
    PROJ_HORIZ_CONV(proj(kNad83, kGeographic, 0, kDegrees), proj(kNad83, kUtm, c.zone, kMetres), p.n(), p.x.data(),
                    p.y.data());
    EXPECT_NEAR(p.x[0], 500000.0f, 0.05f);
    // Eastings grow eastwards, so the two outer points must fall on either side of 500000. A
    // swapped sign or a neighbouring meridian would break this.
    EXPECT_LT(p.x[1], 500000.0f);
    EXPECT_GT(p.x[2], 500000.0f);
    const std::string out = tqrtest::capture_stdout([&] {
      PROJ_HORIZ_CONV(proj(kNad83, kUtm, c.zone, kMetres), proj(kNad83, kGeographic, 0, kDegrees), p.n(), p.x.data(),
                      p.y.data());
    });
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    for (int i = 0; i < p.n(); ++i) {
      // The tolerance is wider than in the tests above because floats beyond 128 degrees are
      // 1.5e-5 apart.
      EXPECT_NEAR(p.x[i], start.x[i], 2e-5f);
      EXPECT_NEAR(p.y[i], start.y[i], 2e-5f);
    }
  }
}

TEST_F(CoordConvert, UtmInAnotherZoneIsConvertedNotTakenAsIs) {
  // A point given in UTM 33 lands in UTM 32 where the geographic position puts it: not at its
  // zone-33 easting (hundreds of kilometres off).
  g_geo.avglat = 57.0;
  // This direct conversion into zone 32 is the reference that the detour through zone 33 must
  // reproduce.
  Points geo{{12.0f, 57.0f}};
  PROJ_HORIZ_CONV(proj(kNad83, kGeographic, 0, kDegrees), proj(kNad83, kUtm, 32, kMetres), geo.n(), geo.x.data(),
                  geo.y.data());
  // 12 E lies 3 degrees from both meridians, about 182 km at 57 N. The easting is thus near 318000
  // in zone 33 and near 682000 in zone 32, so a value passed through unconverted could not be
  // missed.
  Points z33{{12.0f, 57.0f}};
  PROJ_HORIZ_CONV(proj(kNad83, kGeographic, 0, kDegrees), proj(kNad83, kUtm, 33, kMetres), z33.n(), z33.x.data(),
                  z33.y.data());
  EXPECT_LT(z33.x[0], 400000.0f);  // west of zone 33's meridian (15 E)
  tqrtest::capture_stdout([&] {
    PROJ_HORIZ_CONV(proj(kNad83, kUtm, 33, kMetres), proj(kNad83, kUtm, 32, kMetres), z33.n(), z33.x.data(),
                    z33.y.data());
  });
  EXPECT_GT(geo.x[0], 650000.0f);  // east of zone 32's meridian (9 E)
  EXPECT_NEAR(z33.x[0], geo.x[0], 0.5f);
  EXPECT_NEAR(z33.y[0], geo.y[0], 0.5f);
}

// The zone and hemisphere are passed as arguments here, so the test needs no fixture and sets no
// grid latitude.
TEST(UtmZoneProjection, BothDirectionsAgreeToAMillimetre) {
  // In double precision, over whole zones and beyond (widened zones reach 6 degrees from the
  // central meridian), both hemispheres and up to 84 N.
  double worst = 0.0;
  for (int zone : {1, 18, 31, 32, 33, 37, 60})
    for (double lat = -80.0; lat <= 84.0; lat += 4.0)
      for (double dlon = -6.0; dlon <= 6.0; dlon += 0.75) {
        // The hemisphere is taken from each latitude, so the equator itself counts as north.
        const bool south = lat < 0.0;
        const double lon = UTM_ZONE_CM(zone) + dlon;
        double e = 0, n = 0, lon2 = 0, lat2 = 0, e2 = 0, n2 = 0;
        ASSERT_TRUE(LL2TM(lon, lat, zone, south, 3, e, n));
        ASSERT_TRUE(TM2LL(e, n, zone, south, 3, lon2, lat2));
        // The recovered position is projected once more so that the round-trip error can be
        // measured in metres on the plane; degrees of longitude and latitude do not have the same
        // length.
        ASSERT_TRUE(LL2TM(lon2, lat2, zone, south, 3, e2, n2));
        worst = std::max(worst, std::hypot(e2 - e, n2 - n));
        EXPECT_NEAR(lat2, lat, 1e-8);
        // A degree of longitude shrinks with the cosine of the latitude, to about a tenth at 84 N.
        // Scaling by it puts the same bound, about a millimetre, on both directions.
        EXPECT_NEAR((lon2 - lon) * std::cos(lat * 0.017453292519943295), 0.0, 1e-8);
      }
  EXPECT_LT(worst, 1e-3);
  EXPECT_DOUBLE_EQ(UTM_ZONE_CM(32), 9.0);
  // The formula 6 * zone - 183 would give -183 for zone 0; the function returns the meridian of
  // zone 1 instead.
  EXPECT_DOUBLE_EQ(UTM_ZONE_CM(0), -177.0);
}

TEST_F(CoordConvert, Nad83GeographicAndStatePlane) {
  Points p{{-123.2f, 40.5f}, {123.2f, 40.5f}};
  PROJ_HORIZ_CONV(proj(kNad83, kGeographic, 0, kDegrees), proj(kNad83, kStatePlane, 401, kMetres), p.n(),
                  p.x.data(), p.y.data());
  for (int i = 0; i < 2; ++i) {  // either sign of the longitude (123.2 as a float: +0.27 m)
    EXPECT_NEAR(p.x[i], 1898291.12f, 0.05f);
    EXPECT_NEAR(p.y[i], 630240.06f, 0.1f);
  }
  PROJ_HORIZ_CONV(proj(kNad83, kStatePlane, 401, kMetres), proj(kNad83, kGeographic, 0, kDegrees), p.n(),
                  p.x.data(), p.y.data());
  // Only the first point is compared with its start. Both now hold the same projected position, so
  // the sign the second one began with cannot be recovered.
  EXPECT_NEAR(p.x[0], -123.2f, 2e-5f);
  EXPECT_NEAR(p.y[0], 40.5f, 2e-5f);

  // Unusable zones: one console line, the points are left as they were.
  for (auto [zone, line] : {std::pair{5300, "THE ZONE CONSTANTS ARE NOT YET AVAILABLE FOR -5300"},
                            {9999, "IMPROPER STATE ZONE CODE-9999"}}) {
    Points q{{-170.7f, -14.3f}, {-170.6f, -14.2f}};
    const std::string out = tqrtest::capture_stdout([&] {
      PROJ_HORIZ_CONV(proj(kNad83, kGeographic, 0, kDegrees), proj(kNad83, kStatePlane, zone, kMetres), q.n(),
                      q.x.data(), q.y.data());
    });
    // The exact comparison also proves that the line appears once for two points. The call returns
    // after printing it, whereas an improper NAD27 zone stops the run.
    EXPECT_EQ(out, std::string(" ") + line + "\n");
    EXPECT_EQ(q.x[0], -170.7f);
    EXPECT_EQ(q.y[1], -14.2f);
  }
}

TEST_F(CoordConvert, Nad27GoesThroughGctp) {
  // An empty file name ends the test here, before the conversions that follow.
  ASSERT_FALSE(gctp_zone_file_27().empty());
  // Alabama East (NAD27): 500000 US ft false easting; Clarke 1866.
  Points p{{-86.5f, 32.0f}};
  PROJ_HORIZ_CONV(proj(kNad27, kGeographic, 0, kDegrees), proj(kNad27, kStatePlane, 101, kMetres), p.n(),
                  p.x.data(), p.y.data());
  // The false easting is 500000 * 0.3048006096 = 152400.30 m, so the point lies about 62995 m west
  // of the zone's meridian.
  EXPECT_NEAR(p.x[0], 89405.43f, 0.02f);
  EXPECT_NEAR(p.y[0], 166492.63f, 0.02f);
  PROJ_HORIZ_CONV(proj(kNad27, kStatePlane, 101, kMetres), proj(kNad27, kStatePlane, 101, kFeet), p.n(),
                  p.x.data(), p.y.data());
  // System and zone are equal and only the units differ; on NAD27 this rescales the points. The
  // divisor is the US survey foot: an international foot would give a result about 0.59 larger,
  // well outside the tolerance.
  EXPECT_NEAR(p.x[0], 89405.43f / 0.3048006096f, 0.05f);
  PROJ_HORIZ_CONV(proj(kNad27, kStatePlane, 101, kFeet), proj(kNad27, kGeographic, 0, kDegrees), p.n(),
                  p.x.data(), p.y.data());
  EXPECT_NEAR(p.x[0], -86.5f, 2e-5f);
  EXPECT_NEAR(p.y[0], 32.0f, 2e-5f);

  // UTM on Clarke 1866: the same easting on the central meridian, another northing than NAD83.
  Points u{{-75, 40}};
  PROJ_HORIZ_CONV(proj(kNad27, kGeographic, 0, kDegrees), proj(kNad27, kUtm, 18, kMetres), u.n(), u.x.data(),
                  u.y.data());
  EXPECT_NEAR(u.x[0], 500000.0f, 0.05f);
  // The two bounds work together: more than 50 m apart shows that the NAD83 ellipsoid was not
  // used, and less than 500 m rules out a gross error.
  EXPECT_GT(std::fabs(u.y[0] - 4427757.2f), 50.0f);
  EXPECT_NEAR(u.y[0], 4427757.2f, 500.0f);
  // Geographic degrees to radians.
  Points r{{-75, 40}};
  PROJ_HORIZ_CONV(proj(kNad27, kGeographic, 0, kDegrees), proj(kNad27, kGeographic, 0, kRadians), r.n(),
                  r.x.data(), r.y.data());
  EXPECT_NEAR(r.x[0], -75.0f * 3.14159265f / 180.0f, 1e-6f);
}

TEST_F(CoordConvert, Nad27FailureStopsWithTheGctpCode) {
  Points p{{-86.5f, 32.0f}, {-86.4f, 32.1f}};
  const std::string out = stop_text([&] {
    PROJ_HORIZ_CONV(proj(kNad27, kGeographic, 0, kDegrees), proj(kNad27, kStatePlane, 9999, kMetres), p.n(),
                    p.x.data(), p.y.data());
  });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"ERROR: Coordinate conversion failed: GCTP error code 21",
                                               "Point 1", "From GEOGRAPHIC zone 0 to STATE_PLANE zone 9999"}))
      << out;
  // The stop comes at the first point, and its coordinates have not been overwritten with a failed
  // result.
  EXPECT_EQ(p.x[0], -86.5f);
}

// Points beyond the range of the projection they are given in (metres read as degrees, say)
// stop the conversion naming the input, the first such point and the range; points within it
// convert.
TEST_F(CoordConvert, PointsOutsideTheirProjectionsRangeStopNamingTheInput) {
  g_geo.avglat = 45.0f;
  const PROJ_TYPE geo = proj(kNad83, kGeographic, 0, kDegrees), utm = proj(kNad83, kUtm, 30, kMetres);
  const struct {
    PROJ_TYPE from, to;
    Points p;
    std::string point;  // "" converts
  } cases[] = {
      {geo, utm, Points{{-1.5f, 45.5f}, {560000.0f, 5010000.0f}}, "Point 2 at (560000.000, 5010000.000)"},
      {geo, utm, Points{{-1.5f, 95.0f}}, "Point 1 at (-1.500, 95.000)"},
      {geo, utm, Points{{-361.0f, 45.0f}}, "Point 1 at (-361.000, 45.000)"},
      {utm, geo, Points{{560000.0f, 5010000.0f}, {2100000.0f, 5010000.0f}}, "Point 2 at (2100000.000, 5010000.000)"},
      {utm, geo, Points{{560000.0f, 1.2e7f}}, "Point 1 at (560000.000, 12000000.000)"},
      {geo, utm, Points{{-1.5f, 45.5f}, {-3.0f, 44.0f}}, ""},
      {utm, geo, Points{{560000.0f, 5010000.0f}, {-800000.0f, 1.0e6f}}, ""},
  };
  for (const auto& c : cases) {
    // The conversion works on a copy, so c.p still holds the input for the comparisons below.
    Points p = c.p;
    SCOPED_TRACE(std::to_string(p.x.back()) + " " + std::to_string(p.y.back()));
    if (c.point.empty()) {
      // The last argument is the label that the stop message uses to name the input.
      PROJ_HORIZ_CONV(c.from, c.to, p.n(), p.x.data(), p.y.data(), "met grid m.txt");
      // A changed easting or longitude proves that the points were really converted, not silently
      // skipped.
      EXPECT_NE(p.x[0], c.p.x[0]);
      continue;
    }
    // In the cases that name point 2, the first point is within range. That it stays unchanged
    // shows that the whole list is checked before the first point is converted.
    const std::string out = stop_text([&] { PROJ_HORIZ_CONV(c.from, c.to, p.n(), p.x.data(), p.y.data(), "met grid m.txt"); });
    EXPECT_TRUE(tqrtest::contains_in_order(
        out, {"ERROR: Points outside the range of their horizontal projection: met grid m.txt", c.point}))
        << out;
    EXPECT_EQ(p.x[0], c.p.x[0]);  // nothing converted
  }
}
