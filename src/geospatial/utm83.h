// Universal Transverse Mercator with Universal Polar Stereographic beyond 84 N and 80 S, on one of
// three ellipsoids (1 Clarke 1866, 2 GRS 80 rounded, 3 WGS 84; the conversion uses 3). Angles in
// and out are degrees with east-positive longitudes; central meridians are radians. Messages go to
// the console only; a refused call leaves its outputs unwritten and returns false.
#pragma once

namespace tqr {

// Zone (1..60 for ordinary longitudes), latitude band nint(lat/8 + 10) and the central meridian,
// with the polar, Svalbard and Norway rules.
void UTMZONE_LL(double lon, double lat, int& zone, int& band, double& cm);
// Central meridian of a zone (1..61) and band, the band's southern latitude choosing the polar
// and Norway/Svalbard rules; status 0, or -1 with a console line for an invalid zone.
void UTMZONE_CM(int zone, int band, double& cm, int& status);
// Geographic to UTM/UPS about the central meridian cm; zone and band are not used.
bool LL2UTM(double lon, double lat, int zone, int band, double cm, int datum, double& easting,
            double& northing);
// UTM/UPS to geographic. The band's southern latitude chooses the polar projection and, unless
// `hemisphere` is given (+1 north, -1 south), the hemisphere.
bool UTM2LL(double easting, double northing, int zone, int band, int datum, double& lon,
            double& lat, int hemisphere = 0);
// Central meridian (degrees) of UTM zone `zone`; zone 0 and below take zone 1's.
double UTM_ZONE_CM(int zone);
// Transverse Mercator of a UTM zone about the zone's own central meridian at any latitude (no
// widened zones, no polar switch); `south` adds the southern false northing to every point.
// TM2LL inverts LL2TM to far below a millimetre.
bool LL2TM(double lon, double lat, int zone, bool south, int datum, double& easting, double& northing);
bool TM2LL(double easting, double northing, int zone, bool south, int datum, double& lon, double& lat);

}  // namespace tqr
