// Horizontal coordinate conversion (see coord_convert.h).
#include "geospatial/coord_convert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geospatial/gctp_wrap.h"
#include "geospatial/geo.h"
#include "geospatial/stateplane83.h"
#include "geospatial/utm83.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

namespace {

constexpr int kGeographic = 0;
constexpr int kUtm = 1;
constexpr int kStatePlane = 2;
constexpr int kDatumNad27 = 0;
constexpr int kDatumNad83 = 1;
constexpr int kUtmEllipsoid = 3;  // a = 6378137 m, b = 6356752.31425 m
constexpr int kGctpClarke1866 = 0;
// Half width (degrees of longitude) of a UTM zone, with a margin for grids just over the edge.
constexpr double kUtmHalfWidth = 3.05;
// Degrees per radian of the state-plane results, as a float constant.
constexpr double kStatePlaneDeg = static_cast<double>(57.29578f);

std::string system_name(int code) {
  const Array1<std::string>& t = g_geo.names.projsysnames;
  return code >= t.lbound() && code <= t.ubound() ? t(code) : fmt::I0(code);
}

std::string units_name(int code) {
  const Array1<std::string>& t = g_geo.names.hunitnames;
  return code >= t.lbound() && code <= t.ubound() ? t(code) : fmt::I0(code);
}

// What asked for the conversion under way, for the messages of a conversion that cannot be done.
std::string& conversion_asker() {
  static std::string what;
  return what;
}
[[noreturn]] void fail(std::vector<std::string> lines) {
  if (!conversion_asker().empty()) lines.push_back("  Asked for by: " + conversion_asker());
  diag_error_lines(lines);
}

[[noreturn]] void cannot_convert(const PROJ_TYPE& from, const PROJ_TYPE& to) {
  fail({"Cannot convert from ", system_name(from.hcoordsys), " to ", system_name(to.hcoordsys)});
}

std::string degrees_text(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

bool gctp_system_supported(int sys) { return sys == kGeographic || sys == kUtm || sys == kStatePlane; }
// Radians, US feet, metres, seconds of arc, degrees: the units GCTP and the system share.
bool gctp_units_supported(int units) { return units >= 0 && units <= 4; }

// Prints why a state-plane zone cannot be used; true when it can.
bool state_zone_usable(int zone) {
  if (zone == 0) {
    console_line("IMPROPER STATE ZONE CODE-" + fmt::I(zone, 4));
    return false;
  }
  return SPC_ZONE_CHECK({zone, 0, 0}) == 0;
}

}  // namespace

void PROJ_CHECK_RANGE(const PROJ_TYPE& p, int n, const float* xp, const float* yp, const std::string& what) {
  if (p.hdatum != kDatumNad27 && p.hdatum != kDatumNad83) return;  // a local datum places nothing
  const bool degrees = p.hcoordsys == kGeographic && (p.hdatum == kDatumNad83 || p.hunits == 4);
  const bool utm = p.hcoordsys == kUtm && (p.hdatum == kDatumNad83 || p.hunits == 2);
  if (!degrees && !utm) return;
  for (int k = 0; k < n; ++k) {
    const double x = xp[k], y = yp[k];
    const bool in = degrees ? std::fabs(x) <= 360.0 && std::fabs(y) <= 90.0
                            : std::fabs(x - 500000.0) <= 1.5e6 && std::fabs(y) <= 1.0e7;
    if (in) continue;
    diag_error_lines({"Points outside the range of their horizontal projection: " + what,
                      "  Point " + fmt::I0(k + 1) + " at (" + degrees_text(x, 3) + ", " + degrees_text(y, 3) +
                          ") is not a position in " + system_name(p.hcoordsys) +
                          (degrees ? " degrees (longitude -360 to 360, latitude -90 to 90)"
                                   : " metres (within 1500 km of the zone's central meridian)"),
                      "  The projection block that gives the file's coordinates does not match them"});
  }
}

void PROJ_HORIZ_CONV(const PROJ_TYPE& from, const PROJ_TYPE& to, int n, float* xp, float* yp,
                     const std::string& what) {
  struct Asker {
    std::string before;
    explicit Asker(const std::string& w) : before(conversion_asker()) { conversion_asker() = w; }
    ~Asker() { conversion_asker() = before; }
  } asker(what);
  if (from.hdatum != to.hdatum) fail({"Cannot convert between different Horizontal Projections"});
  // Zoned systems are the same projection only in the same zone: a UTM grid in another zone lies
  // hundreds of kilometres off if taken as is.
  const bool same_zone = !PROJ_HAS_ZONE(from) || from.hzone == to.hzone;
  if (from.hcoordsys == to.hcoordsys && from.hunits == to.hunits && same_zone) return;
  // Points beyond their system's range convert to no position at all (or overflow further on).
  if (gctp_system_supported(from.hcoordsys) && gctp_system_supported(to.hcoordsys))
    PROJ_CHECK_RANGE(from, n, xp, yp, what);
  if (from.hdatum == kDatumNad27)
    REPROJECT27(from, to, n, xp, yp);
  else if (from.hdatum == kDatumNad83)
    REPROJECT83(from, to, n, xp, yp);
}

bool PROJ_HAS_ZONE(const PROJ_TYPE& p) {
  return (p.hcoordsys == kUtm || p.hcoordsys == kStatePlane) && p.hzone != 0;
}

bool PROJ_POINT_LATITUDE(const PROJ_TYPE& p, double x, double y, double& lat, std::string& why) {
  if (!PROJ_HAS_ZONE(p)) {
    why = "The horizontal projection has no zone";
    return false;
  }
  // Units codes of the system (RADIANS, FEET, METERS, SECONDS, DEGREES, US_FEET, INTL_FEET) as
  // GCTP's (feet are US survey feet, 5 international feet).
  static constexpr long kGctpUnits[] = {0, 1, 2, 3, 4, 1, 5};
  if (p.hunits < 0 || p.hunits > 6) {
    why = "Unsupported horizontal units: " + units_name(p.hunits);
    return false;
  }
  constexpr long kGctpGrs80 = 8;
  const long spheroid = p.hdatum == kDatumNad27 ? kGctpClarke1866 : kGctpGrs80;
  std::string fn27, fn83;
  if (p.hcoordsys == kStatePlane) {
    fn27 = gctp_zone_file_27();
    fn83 = gctp_zone_file_83();
    const std::string& need = spheroid == kGctpClarke1866 ? fn27 : fn83;
    if (need.empty()) {
      why = std::string("State-plane zone file not found: ") + (spheroid == kGctpClarke1866 ? "nad27sp" : "nad83sp") +
            " (looked next to the program and in " + gctp_zone_dir() + ")";
      return false;
    }
  }
  const double in[2] = {x, y};
  double out[2];
  const long flag = gctp_point(in, {p.hcoordsys, p.hzone, kGctpUnits[p.hunits], spheroid},
                               {kGeographic, 0, 4, spheroid}, out, fn27, fn83);
  if (flag != 0 || !std::isfinite(out[1]) || std::fabs(out[1]) > 90.0) {
    why = "Coordinate conversion failed: GCTP error code " + fmt::I0(flag);
    return false;
  }
  lat = out[1];
  return true;
}

void REPROJECT27(const PROJ_TYPE& from, const PROJ_TYPE& to, int n, float* xp, float* yp) {
  if (!gctp_system_supported(from.hcoordsys) || !gctp_system_supported(to.hcoordsys)) cannot_convert(from, to);
  if (!gctp_units_supported(from.hunits) || !gctp_units_supported(to.hunits))
    fail({"Cannot convert from ", system_name(from.hcoordsys), " to ", system_name(to.hcoordsys),
          "  Unsupported horizontal units: " + units_name(from.hunits) + " to " + units_name(to.hunits)});
  if (n <= 0) return;
  std::string fn27, fn83;
  if (from.hcoordsys == kStatePlane || to.hcoordsys == kStatePlane) {
    fn27 = gctp_zone_file_27();
    if (fn27.empty())
      DIAG_PRINT_ERROR("State-plane zone file not found: nad27sp",
                       "  Looked next to the program and in " + gctp_zone_dir());
    fn83 = gctp_zone_file_83();
  }
  const GctpSystem in{from.hcoordsys, from.hzone, from.hunits, kGctpClarke1866};
  const GctpSystem out{to.hcoordsys, to.hzone, to.hunits, kGctpClarke1866};
  for (int i = 0; i < n; ++i) {
    const double p[2] = {xp[i], yp[i]};
    double q[2];
    const long flag = gctp_point(p, in, out, q, fn27, fn83);
    if (flag != 0)
      DIAG_PRINT_ERROR("Coordinate conversion failed: GCTP error code " + fmt::I0(flag),
                       "  Point " + fmt::I0(i + 1) + ":" + fmt::list_double(p[0]) + "," + fmt::list_double(p[1]),
                       "  From " + system_name(from.hcoordsys) + " zone " + fmt::I0(from.hzone) + " to " +
                           system_name(to.hcoordsys) + " zone " + fmt::I0(to.hzone));
    xp[i] = static_cast<float>(q[0]);
    yp[i] = static_cast<float>(q[1]);
  }
}

bool PROJ_WARN_UTM_REACH(int zone, bool south, int n, const float* x, const float* y) {
  if (zone < 0 || zone > 60) return false;
  const double cm = UTM_ZONE_CM(zone);
  double far = 0.0;
  for (int i = 0; i < n; ++i) {
    double lon = 0.0, lat = 0.0;
    if (TM2LL(x[i], y[i], zone, south, kUtmEllipsoid, lon, lat)) far = std::max(far, std::fabs(lon - cm));
  }
  // The series stay within a millimetre of the exact projection inside the zone's 6-degree strip
  // and drift beyond it.
  if (!(far > kUtmHalfWidth)) return false;
  DIAG_PRINT_WARNING("UTM zone " + fmt::I0(std::max(zone, 1)) + " grid reaches " + degrees_text(far, 2) +
                     " degrees from the zone's central meridian " + degrees_text(cm, 1) +
                     "; its geographic positions lose accuracy beyond 3 degrees: give the grid the UTM zone it lies in.");
  return true;
}

void REPROJECT83(const PROJ_TYPE& from, const PROJ_TYPE& to, int n, float* xp, float* yp) {
  const int s = from.hcoordsys, t = to.hcoordsys;
  const double avglat = g_geo.avglat;
  // UTM both ways about the grid's own zone (its central meridian whatever the latitude), in the
  // hemisphere of the grid's average latitude, so that the two directions invert each other.
  const bool south = avglat < 0.0;
  if (s == kUtm && t == kUtm && from.hunits == to.hunits) {
    // From one zone to another through geographic positions.
    PROJ_TYPE geo = from;
    geo.hcoordsys = kGeographic;
    geo.hzone = 0;
    REPROJECT83(from, geo, n, xp, yp);
    REPROJECT83(geo, to, n, xp, yp);
  } else if (s == kGeographic && t == kUtm) {
    for (int i = 0; i < n; ++i) {
      double e = 0.0, nn = 0.0;
      if (!LL2TM(xp[i], yp[i], to.hzone, south, kUtmEllipsoid, e, nn)) continue;
      xp[i] = static_cast<float>(e);
      yp[i] = static_cast<float>(nn);
    }
  } else if (s == kGeographic && t == kStatePlane) {
    if (n <= 0 || !state_zone_usable(to.hzone)) return;
    for (int i = 0; i < n; ++i) {
      double e = 0.0, nn = 0.0;
      LL2SPC83(std::fabs(static_cast<double>(xp[i])), yp[i], {to.hzone, 0, 0}, false, nn, e);
      xp[i] = static_cast<float>(e);
      yp[i] = static_cast<float>(nn);
    }
  } else if (s == kUtm && t == kGeographic) {
    if (from.hzone < 0 || from.hzone > 60) {
      console_line("Invalid grid zone format: " + fmt::I0(from.hzone));
      console_line("Unable to translate UTM to LL");
      return;
    }
    // Points of the grid's own zone: the grid's reach was warned about at start-up.
    const PROJ_TYPE& grid = g_geo.projfl;
    if (!(grid.hcoordsys == kUtm && grid.hzone == from.hzone)) PROJ_WARN_UTM_REACH(from.hzone, south, n, xp, yp);
    for (int i = 0; i < n; ++i) {
      double lon = 0.0, lat = 0.0;
      if (!TM2LL(xp[i], yp[i], from.hzone, south, kUtmEllipsoid, lon, lat)) continue;
      xp[i] = static_cast<float>(lon);
      yp[i] = static_cast<float>(lat);
    }
  } else if (s == kStatePlane && t == kGeographic) {
    if (n <= 0 || !state_zone_usable(from.hzone)) return;
    for (int i = 0; i < n; ++i) {
      double lat = 0.0, lon = 0.0;
      SPC2LL83(yp[i], xp[i], {from.hzone, 0, 0}, lat, lon);
      float x = static_cast<float>(lon * kStatePlaneDeg);
      if (x < 180.0f) x = -x;  // west-positive to east-positive
      xp[i] = x;
      yp[i] = static_cast<float>(lat * kStatePlaneDeg);
    }
  } else {
    cannot_convert(from, to);
  }
}

}  // namespace tqr
