// Astronomical tide arguments: mean longitudes of moon and sun, the nodal angles, and from them
// the nodal factors and equilibrium arguments (V0 + u) of the 37 constituents, in single
// precision. Self-contained (no other module), so the build-time table generator links it too.
#pragma once

#include <array>

namespace tqr::tides {

constexpr int kNumConstituents = 37;

// Constituent list of the astronomical formulas (8-character names; number 16 is "LAMBDA2").
extern const char* const kAstroNames[kNumConstituents];
// Speeds in degrees per hour, in list order.
extern const float kSpeeds[kNumConstituents];

// The arguments of one instant, degrees.
struct Orbit {
  float s = 0, p = 0, h = 0, p1 = 0, N = 0;  // moon, lunar perigee, sun, solar perigee, node
  float I = 0, nu = 0, xi = 0, nup = 0, nupp = 0, P = 0;
};

// a reduced to [0, 360).
float angle360(float a);
// Arctangent in degrees; key 0 gives the principal value, otherwise a 0..360 quadrant result.
float arctan_deg(float top, float bottom, int key);
// Day of the year, leap years being those with (year - 1900) mod 4 = 0.
int day_of_year(int year, int month, int day);
// Days from 1 January 1900 to 1 January of year, less 365 per year: the leap days between, by
// the Gregorian calendar.
int leap_days_since_1900(int year);

// Arguments at hour H of day d (1 = 1 January) of year.
Orbit orbit(int year, float d, float H);
// Nodal factors at that instant; M1 and L2 get 1.
std::array<float, kNumConstituents> nodal_factors(int year, float d, float H);
// Equilibrium arguments in degrees, [0, 360): V0 at (d, H), the nodal part u at (d2, H2).
std::array<float, kNumConstituents> equilibrium_args(int year, float d, float H, float d2,
                                                     float H2);

}  // namespace tqr::tides
