// Horizontal coordinate conversion between two projection records: points are converted in
// place, in double precision, and stored back as float. Geographic points are x = longitude
// (east-positive degrees), y = latitude; projected points x = easting, y = northing.
//
// NAD27 conversions go through GCTP; NAD83 conversions between geographic, UTM and state-plane
// coordinates use the system's own projections (utm83.h, stateplane83.h), with geographic
// coordinates in degrees and projected ones in metres whatever the units codes say. Start-up
// thread only (GCTP is not thread-safe).
#pragma once

#include <string>

#include "geospatial/projection.h"
#include "utilities/array.h"

namespace tqr {

// Converts n points from the projection `from` to the projection `to`. Different datums stop the
// run; equal systems and units convert nothing; a LOCAL datum converts nothing. `what` names the
// input that asked for the conversion; a conversion that cannot be done names it.
void PROJ_HORIZ_CONV(const PROJ_TYPE& from, const PROJ_TYPE& to, int n, float* xp, float* yp,
                     const std::string& what = {});
inline void PROJ_HORIZ_CONV(const PROJ_TYPE& from, const PROJ_TYPE& to, int n, Array1<float>& xp,
                            Array1<float>& yp, const std::string& what = {}) {
  PROJ_HORIZ_CONV(from, to, n, xp.data(), yp.data(), what);
}

// Stops the run when one of n points lies outside the range of the projection `p`: geographic
// degrees beyond longitude -360..360 or latitude -90..90; UTM metres more than 1500 km from the
// zone's central meridian or beyond 10000 km north or south (metres read as degrees, or degrees
// as metres, fall there). `what` names the input that gave the points; its message names the
// first such point.
void PROJ_CHECK_RANGE(const PROJ_TYPE& p, int n, const float* xp, const float* yp, const std::string& what);

// True for a projected system with a zone: UTM or state plane with a zone code other than 0.
bool PROJ_HAS_ZONE(const PROJ_TYPE& p);
// Latitude (degrees) of the point (x, y) of such a system through GCTP: NAD27 on the Clarke 1866
// spheroid, any other datum on GRS 80 (NAD83; a LOCAL datum is taken as NAD83, which decides no
// more than metres); a negative UTM zone is one of the southern hemisphere. False, with the
// reason in `why`, when the system has no zone or GCTP cannot convert the point.
bool PROJ_POINT_LATITUDE(const PROJ_TYPE& p, double x, double y, double& lat, std::string& why);

// The farthest of n points of a UTM system (x easting, y northing, metres; south: the southern
// hemisphere) lies beyond the zone's 3 degrees of longitude from its central meridian: warns
// once, in one line, how far they reach. Returns whether it warned.
bool PROJ_WARN_UTM_REACH(int zone, bool south, int n, const float* x, const float* y);

// NAD27 through GCTP (geographic, UTM and state plane; units codes 0..4). A point GCTP cannot
// convert stops the run with GCTP's error code.
void REPROJECT27(const PROJ_TYPE& from, const PROJ_TYPE& to, int n, float* xp, float* yp);
// NAD83 geographic <-> UTM and geographic <-> state plane. UTM zones use the grid's average
// latitude (g_geo.avglat) for the zone rules and the hemisphere of UTM points.
void REPROJECT83(const PROJ_TYPE& from, const PROJ_TYPE& to, int n, float* xp, float* yp);

}  // namespace tqr
