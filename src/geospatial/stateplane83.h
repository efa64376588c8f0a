// State Plane Coordinate System of 1983 on the GRS 80 ellipsoid: the zone table and the
// transverse Mercator, Lambert conformal conic (two standard parallels) and oblique Mercator
// (Alaska zone 1) projections in their SPCS 83 form. Longitudes are positive west throughout.
// Zone problems are reported on the console only; the outputs of a refused zone are not written.
#pragma once

#include <array>

namespace tqr {

// One zone slot. Parameters by type:
//   T: central meridian (deg W), false easting, latitude of origin (deg), scale denominator D
//      (scale 1 - 1/D), false northing
//   L: central meridian (deg W), false easting, false northing at the latitude of origin,
//      southern and northern standard parallels (deg), latitude of origin (deg)
//   O: longitude of origin (deg W), false easting, false northing, azimuth of the central line
//      (radians), latitude of origin (deg), scale denominator D
//   N: no constants.
struct SPC83_ZONE {
  int spc83code;        // FIPS zone code; 0 for a slot no code reaches
  char spc83type;       // 'T', 'L', 'O' or 'N'
  const char* spc83abbr;
  double spc83parm[6];
};
inline constexpr int kSpc83Slots = 135;
// The zone table, slots 1..135 at indices 0..134.
const std::array<SPC83_ZONE, kSpc83Slots>& SPC_ZONE_CONSTANTS();

// Up to three zone codes, the list ending at the first 0.
using SpcZoneList = std::array<int, 3>;

// Geographic (degrees; longitude west-positive, or east-positive taken as 360 - lon when
// `eastlon`) to northing and easting (m) in each listed zone in turn.
void LL2SPC83(double lon, double lat, const SpcZoneList& zones, bool eastlon, double& northing,
              double& easting);
// Northing and easting (m) to latitude and longitude in radians, longitude west-positive.
void SPC2LL83(double northing, double easting, const SpcZoneList& zones, double& lat, double& lon);
// Prints the console line of every listed zone that cannot be used; -1 if there is one, else 0.
int SPC_ZONE_CHECK(const SpcZoneList& zones);

}  // namespace tqr
