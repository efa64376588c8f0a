// NAD83 UTM/UPS and SPCS 83 projections: known values and cross-checks against GCTP.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geospatial/gctp_wrap.h"
#include "geospatial/stateplane83.h"
#include "geospatial/utm83.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

constexpr double kDeg = 3.141592653589793 / 180.0;
// GCTP codes: geographic, UTM, state plane; degrees, metres; Clarke 1866, GRS 80, WGS 84.
constexpr long kGeo = 0, kUtmSys = 1, kSpcs = 2, kDegrees = 4, kMetres = 2, kGrs80 = 8, kWgs84 = 12;

struct Gctp {
  std::string fn27 = gctp_zone_file_27(), fn83 = gctp_zone_file_83();
  // GCTP forward and inverse between geographic degrees and a projected system in metres.
  void fwd(long sys, long zone, long sph, double lon, double lat, double& x, double& y) const {
    const double in[2] = {lon, lat};
    double out[2];
    ASSERT_EQ(gctp_point(in, {kGeo, 0, kDegrees, sph}, {sys, zone, kMetres, sph}, out, fn27, fn83), 0);
    x = out[0], y = out[1];
  }
  void inv(long sys, long zone, long sph, double x, double y, double& lon, double& lat) const {
    const double in[2] = {x, y};
    double out[2];
    ASSERT_EQ(gctp_point(in, {sys, zone, kMetres, sph}, {kGeo, 0, kDegrees, sph}, out, fn27, fn83), 0);
    lon = out[0], lat = out[1];
  }
};

// 1 mm on the ground expressed in degrees of latitude.
constexpr double kMmDeg = 1.0e-3 / 111000.0;

}  // namespace

TEST(Utm83, ZoneAndCentralMeridianRules) {
  struct Case {
    double lon, lat;
    int zone, band;
    double cm;
  };
  const std::vector<Case> cases = {
      {-75, 40, 18, 15, -75}, {9, 60, 32, 18, 7.5}, {2, 60, 31, 18, 1.5}, {10, 75, 32, 19, 15},
      {35, 80, 36, 20, 37.5}, {-75, 85, 18, 21, 0},  {120, 85, 51, 21, 0},  {-75, -81, 18, 0, 0},
      {-180, 0, 1, 10, -177}, {179, -40, 60, 5, 177},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lon) + " " + std::to_string(c.lat));
    int zone = 0, band = 0;
    double cm = 99;
    UTMZONE_LL(c.lon, c.lat, zone, band, cm);
    EXPECT_EQ(zone, c.zone);
    EXPECT_EQ(band, c.band);
    EXPECT_NEAR(cm / kDeg, c.cm, 1e-12);
  }
  // The zone form: band 18 lies at 64 N (not inside 56..64), band 17 at 56 N; band 19 at 72 N.
  double cm = 0;
  int status = 1;
  UTMZONE_CM(32, 15, cm, status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(cm / kDeg, 9.0, 1e-12);
  UTMZONE_CM(33, 21, cm, status);
  EXPECT_NEAR(cm / kDeg, 0.0, 1e-12);
  for (int bad : {0, 62}) {
    const std::string out = tqrtest::capture_stdout([&] { UTMZONE_CM(bad, 10, cm, status); });
    EXPECT_EQ(status, -1);
    EXPECT_NE(out.find("Invalid grid zone format: " + std::to_string(bad) + " 10"), std::string::npos);
  }
}

TEST(Utm83, KnownValuesAndRoundTrips) {
  double e = 0, n = 0, lon = 0, lat = 0;
  ASSERT_TRUE(LL2UTM(-75, 0, 18, 10, -75 * kDeg, 3, e, n));
  EXPECT_NEAR(e, 500000.0, 1e-6);
  EXPECT_NEAR(n, 0.0, 1e-6);
  ASSERT_TRUE(LL2UTM(-75, -0.001, 18, 10, -75 * kDeg, 3, e, n));
  EXPECT_GT(n, 10000000.0 - 111.0);
  EXPECT_LT(n, 10000000.0 - 110.0);

  ASSERT_TRUE(LL2UTM(-75, 40, 18, 15, -75 * kDeg, 3, e, n));
  EXPECT_NEAR(e, 500000.0, 1e-6);
  EXPECT_NEAR(n, 4427757.22, 0.01);
  ASSERT_TRUE(UTM2LL(e, n, 18, 15, 3, lon, lat));
  EXPECT_NEAR(lon, -75.0, 1e-9);
  EXPECT_NEAR(lat, 40.0, 1e-9);

  // A band whose southern latitude is negative takes the false northing off first.
  ASSERT_TRUE(LL2UTM(-73, -30, 18, 6, -75 * kDeg, 3, e, n));
  ASSERT_TRUE(UTM2LL(e, n, 18, 6, 3, lon, lat));
  EXPECT_NEAR(lon, -73.0, 1e-9);
  EXPECT_NEAR(lat, -30.0, 1e-9);

  // Polar stereographic, north and the southern mirror point.
  ASSERT_TRUE(LL2UTM(30, 85, 0, 0, 0.0, 3, e, n));
  EXPECT_NEAR(e, 2277728.70, 0.01);
  EXPECT_NEAR(n, 1518959.79, 0.01);
  ASSERT_TRUE(UTM2LL(e, n, 31, 21, 3, lon, lat));  // band 21: southern latitude 88
  EXPECT_NEAR(lon, 30.0, 1e-10);
  EXPECT_NEAR(lat, 85.0, 1e-10);
  ASSERT_TRUE(LL2UTM(-60, -85, 0, 0, 0.0, 3, e, n));
  EXPECT_NEAR(e, 1518959.79, 0.01);
  EXPECT_NEAR(n, 2277728.70, 0.01);
  ASSERT_TRUE(UTM2LL(e, n, 31, -1, 3, lon, lat));  // band -1: southern latitude -88
  EXPECT_NEAR(lon, -60.0, 1e-10);
  EXPECT_NEAR(lat, -85.0, 1e-10);
}

TEST(Utm83, RefusedCallsLeaveOutputsAndSayWhy) {
  double e = -1, n = -2;
  std::string out = tqrtest::capture_stdout([&] { EXPECT_FALSE(LL2UTM(-75, 40, 18, 15, 0.0, 4, e, n)); });
  EXPECT_NE(out.find("Unknown datum: 4"), std::string::npos);
  EXPECT_EQ(e, -1);
  EXPECT_EQ(n, -2);
  out = tqrtest::capture_stdout([&] { EXPECT_FALSE(UTM2LL(500000, 0, 62, 10, 3, e, n)); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"Invalid grid zone format: ", "Unable to translate UTM to LL"}));
  EXPECT_EQ(e, -1);
}

TEST(Utm83, AgreesWithGctpBothWaysInZones18And32) {
  const Gctp gctp;
  struct Case {
    int zone;
    double lon, lat;
  };
  const std::vector<Case> cases = {{18, -75, 40},   {18, -77.6, 43.5}, {18, -72.3, -33.0},
                                   {32, 9, 60},     {32, 11.8, 47.2},  {32, 6.2, -12.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.zone) + " " + std::to_string(c.lat));
    const double cm = ((c.zone - 1) * 6.0 - 177.0) * kDeg;
    const long gzone = c.lat < 0 ? -c.zone : c.zone;  // GCTP: negative zones are southern
    double e = 0, n = 0, ge = 0, gn = 0;
    ASSERT_TRUE(LL2UTM(c.lon, c.lat, c.zone, 0, cm, 3, e, n));
    gctp.fwd(kUtmSys, gzone, kWgs84, c.lon, c.lat, ge, gn);
    EXPECT_NEAR(e, ge, 1e-3);
    EXPECT_NEAR(n, gn, 1e-3);
    const int band = c.lat < 0 ? 6 : 15;
    double lon = 0, lat = 0, glon = 0, glat = 0;
    ASSERT_TRUE(UTM2LL(ge, gn, c.zone, band, 3, lon, lat, c.lat < 0 ? -1 : 1));
    gctp.inv(kUtmSys, gzone, kWgs84, ge, gn, glon, glat);
    EXPECT_NEAR(lat, glat, kMmDeg);
    EXPECT_NEAR(lon * std::cos(c.lat * kDeg), glon * std::cos(c.lat * kDeg), kMmDeg);
  }
}

TEST(StatePlane83, KnownValues) {
  double n = 0, e = 0, lat = 0, lon = 0;
  LL2SPC83(123.2, 40.5, {401, 0, 0}, false, n, e);
  EXPECT_NEAR(n, 630240.06, 0.01);
  EXPECT_NEAR(e, 1898290.85, 0.01);
  SPC2LL83(n, e, {401, 0, 0}, lat, lon);
  EXPECT_NEAR(lat / kDeg, 40.5, 1e-12);
  EXPECT_NEAR(lon / kDeg, 123.2, 1e-12);

  LL2SPC83(86.5, 32.0, {101, 0, 0}, false, n, e);
  EXPECT_NEAR(n, 166498.26, 0.01);
  EXPECT_NEAR(e, 137006.46, 0.01);

  // East-positive longitude taken as 360 - lon.
  double n2 = 0, e2 = 0;
  LL2SPC83(360.0 - 86.5, 32.0, {101, 0, 0}, true, n2, e2);
  EXPECT_NEAR(n2, n, 1e-6);
  EXPECT_NEAR(e2, e, 1e-6);

  // Lambert inverse at the origin: the central meridian and, after three Newton steps, very
  // nearly the latitude of origin.
  SPC2LL83(500000.0, 2000000.0, {401, 0, 0}, lat, lon);
  EXPECT_NEAR(lon / kDeg, 122.0, 1e-12);
  EXPECT_NEAR(lat / kDeg, 39.0 + 20.0 / 60.0, 1e-9);

  // Hawaii zone 5 has a scale of exactly 1 (its stored denominator 1 would give a scale of 0):
  // on the central meridian the easting is the false easting and the northing the unscaled arc
  // from 21 40' N (GCTP gives the same 36909.344 m).
  LL2SPC83(160.0 + 10.0 / 60.0, 22.0, {5105, 0, 0}, false, n, e);
  EXPECT_NEAR(e, 500000.0, 1e-6);
  EXPECT_NEAR(n, 36909.344, 1e-3);
}

TEST(StatePlane83, ZoneProblemsAreConsoleLinesAndWriteNothing) {
  struct Case {
    int zone;
    std::string line;
  };
  const std::vector<Case> cases = {{5300, "THE ZONE CONSTANTS ARE NOT YET AVAILABLE FOR -5300"},
                                   {9999, "IMPROPER STATE ZONE CODE-9999"},
                                   {101 + 1000 * 9, "IMPROPER STATE ZONE CODE-9101"}};
  for (const Case& c : cases) {
    double n = -1, e = -2, lat = -3, lon = -4;
    std::string out = tqrtest::capture_stdout([&] { LL2SPC83(80, 30, {c.zone, 0, 0}, false, n, e); });
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    out = tqrtest::capture_stdout([&] { SPC2LL83(1000, 1000, {c.zone, 0, 0}, lat, lon); });
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    EXPECT_EQ(n, -1);
    EXPECT_EQ(e, -2);
    EXPECT_EQ(lat, -3);
    EXPECT_EQ(lon, -4);
    EXPECT_EQ(tqrtest::capture_stdout([&] { EXPECT_EQ(SPC_ZONE_CHECK({101, c.zone, 0}), -1); }).empty(), false);
  }
  // A list starting with 0 computes nothing and says nothing.
  double n = -1, e = -2;
  EXPECT_EQ(tqrtest::capture_stdout([&] { LL2SPC83(80, 30, {0, 101, 0}, false, n, e); }), "");
  EXPECT_EQ(n, -1);
  EXPECT_EQ(SPC_ZONE_CHECK({101, 3601, 0}), 0);
}

TEST(StatePlane83, AgreesWithGctpBothWaysInTheReferenceZones) {
  const Gctp gctp;
  struct Case {
    int zone;
    double lon, lat;  // degrees, east-positive
  };
  const std::vector<Case> cases = {{101, -86.5, 32.0},  {101, -85.1, 34.6},   {401, -123.2, 40.5},
                                   {401, -120.6, 41.9}, {3104, -73.5, 40.8},  {3104, -72.0, 41.1},
                                   {5103, -157.9, 21.4}, {5103, -158.2, 21.6}, {5001, -134.5, 57.5},
                                   {5001, -131.5, 55.5}, {5001, -136.0, 58.8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.zone) + " " + std::to_string(c.lon) + " " + std::to_string(c.lat));
    double n = 0, e = 0, ge = 0, gn = 0;
    LL2SPC83(-c.lon, c.lat, {c.zone, 0, 0}, false, n, e);
    gctp.fwd(kSpcs, c.zone, kGrs80, c.lon, c.lat, ge, gn);
    EXPECT_NEAR(e, ge, 1e-3);
    EXPECT_NEAR(n, gn, 1e-3);
    double lat = 0, lon = 0, glon = 0, glat = 0;
    SPC2LL83(gn, ge, {c.zone, 0, 0}, lat, lon);
    gctp.inv(kSpcs, c.zone, kGrs80, ge, gn, glon, glat);
    EXPECT_NEAR(lat / kDeg, glat, kMmDeg);
    EXPECT_NEAR(-lon / kDeg * std::cos(c.lat * kDeg), glon * std::cos(c.lat * kDeg), kMmDeg);
  }
}

// Every zone of the table that GCTP's NAD83 table also holds projects a point near its origin
// to within 1 mm of GCTP: the parameters were taken over correctly, zone by zone.
TEST(StatePlane83, EveryTableZoneMatchesGctp) {
  const Gctp gctp;
  int checked = 0;
  for (const SPC83_ZONE& z : SPC_ZONE_CONSTANTS()) {
    if (z.spc83code == 0 || z.spc83type == 'N' || z.spc83code == 1600) continue;
    SCOPED_TRACE(z.spc83code);
    const double* p = z.spc83parm;
    double lonw = p[0], lat = 0;
    if (z.spc83type == 'T') lat = p[2] + 0.7, lonw += 0.4;
    if (z.spc83type == 'L') lat = 0.5 * (p[3] + p[4]), lonw -= 0.6;
    if (z.spc83type == 'O') lat = 57.2, lonw += 0.8;
    double n = 0, e = 0, ge = 0, gn = 0;
    LL2SPC83(lonw, lat, {z.spc83code, 0, 0}, false, n, e);
    gctp.fwd(kSpcs, z.spc83code, kGrs80, -lonw, lat, ge, gn);
    EXPECT_NEAR(e, ge, 1e-3);
    EXPECT_NEAR(n, gn, 1e-3);
    ++checked;
  }
  EXPECT_GT(checked, 115);

  // Kentucky single zone (1600) is not in GCTP's table: its origin maps to its false origin.
  double n = 0, e = 0, lat = 0, lon = 0;
  LL2SPC83(85.75, 36.0 + 20.0 / 60.0, {1600, 0, 0}, false, n, e);
  EXPECT_NEAR(e, 1500000.0, 1e-6);
  EXPECT_NEAR(n, 1000000.0, 1e-6);
  SPC2LL83(1234567.0, 1654321.0, {1600, 0, 0}, lat, lon);
  LL2SPC83(lon / kDeg, lat / kDeg, {1600, 0, 0}, false, n, e);
  EXPECT_NEAR(n, 1234567.0, 1e-6);
  EXPECT_NEAR(e, 1654321.0, 1e-6);
}
