// Mean longitudes, nodal angles, nodal factors and equilibrium arguments (single precision).
#include "tides/tide_astro.h"

#include <cmath>

namespace tqr::tides {

// Turns an instant into tidal terms in one chain: orbit gives the mean longitudes and nodal
// angles, and nodal_factors and equilibrium_args combine these into one value per constituent.
// Name, speed, factor and argument are tied together by position alone, so a constituent moved in
// one list must move in all four. Angles pass between functions in degrees, and no state is kept
// between calls.
const char* const kAstroNames[kNumConstituents] = {
    "M2",   "S2",   "N2",  "K1",  "M4",  "O1",   "M6",   "MK3",     "S4",  "MN4",
    "NU2",  "S6",   "MU2", "2N2", "OO1", "LAMBDA2", "S1", "M1",     "J1",  "MM",
    "SSA",  "SA",   "MSF", "MF",  "RHO1", "Q1",  "T2",   "R2",      "2Q1", "P1",
    "2SM2", "M3",   "L2",  "2MK3", "K2", "M8",   "MS4"};

// Each speed is the hourly rate of that constituent's argument in equilibrium_args. For M2, 2T -
// 2s + 2h with hourly rates 15, 0.549017 and 0.041069 gives 30 - 1.098033 + 0.082137 = 28.984104.
const float kSpeeds[kNumConstituents] = {
    28.9841042f, 30.0000000f, 28.4397295f, 15.0410686f, 57.9682084f,  13.9430356f,
    86.9523127f, 44.0251729f, 60.0000000f, 57.4238337f, 28.5125831f,  90.0000000f,
    27.9682084f, 27.8953548f, 16.1391017f, 29.4556253f, 15.0000000f,  14.4966939f,
    15.5854433f, 0.5443747f,  0.0821373f,  0.0410686f,  1.0158958f,   1.0980331f,
    13.4715145f, 13.3986609f, 29.9589333f, 30.0410667f, 12.8542862f,  14.9589314f,
    31.0158958f, 43.4761563f, 29.5284789f, 42.9271398f, 30.0821373f,  115.9364166f,
    58.9841042f};

namespace {

constexpr float kRad = 3.1415927f / 180.0f;
constexpr float kDeg = 57.29578f;

float sind(float a) { return std::sin(a * kRad); }
float cosd(float a) { return std::cos(a * kRad); }
float tand(float a) { return std::tan(a * kRad); }

}  // namespace

// Truncation leaves a remainder with the sign of a, so negative input needs one more turn: 725
// gives 5, while -30 stays -30 and then becomes 330.
float angle360(float a) {
  float r = a - 360.0f * std::trunc(a / 360.0f);
  if (r < 0.0f) r += 360.0f;
  // A tiny negative value can round up to 360 exactly.
  if (r >= 360.0f) r = 0.0f;
  return r;
}

float arctan_deg(float top, float bottom, int key) {
  // Handled before the division, and for either key: a zero bottom means straight up or down, or 0
  // when top is zero too.
  if (bottom == 0.0f) return top > 0.0f ? 90.0f : (top < 0.0f ? 270.0f : 0.0f);
  float a = std::atan(top / bottom) * kDeg;
  if (key == 0) return a;
  // The ratio loses the signs of its two parts, so the quadrant is restored from them: top 1,
  // bottom -1 gives -45 + 180 = 135; top -1, bottom 1 gives -45 + 360 = 315.
  if (bottom < 0.0f) return a + 180.0f;
  if (top <= 0.0f) return a + 360.0f;
  return a;
}

// The month is clamped to 1..12 so that the table lookup stays in range; the day is added
// unchecked. 1 March 2024 gives 1 + 59 + 1 = 61.
int day_of_year(int year, int month, int day) {
  static const int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int m = month < 1 ? 1 : (month > 12 ? 12 : month);
  const bool leap = ((year - 1900) % 4) == 0;
  return day + before[m - 1] + ((leap && m >= 3) ? 1 : 0);
}

// Negative for years well before 1900. For 2000 the counts are 484 and 460, so 24: the leap day of
// 2000 itself is not included, since day_of_year adds it from March on.
int leap_days_since_1900(int year) {
  // Leap days in the years [a, b) of the Gregorian calendar, counted from year 0.
  auto leaps_before = [](long y) {  // leap years in [1, y)
    const long n = y - 1;
    // Rounds down where plain integer division would round towards zero: -1 / 4 must give -1 here.
    auto fdiv = [](long a, long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    return fdiv(n, 4) - fdiv(n, 100) + fdiv(n, 400);
  };
  return static_cast<int>(leaps_before(year) - leaps_before(1900));
}

Orbit orbit(int year, float d, float H) {
  Orbit o;
  const float Y = static_cast<float>(year - 1900);
  // Days beyond 365 per year, counted from 0 on 1 January. For day 1 of 2000, Y = 100 and D = 0 +
  // 24, together 36524 days since the start of 1900.
  const float D = d - 1.0f + static_cast<float>(leap_days_since_1900(year));
  // The yearly rates below are 365 daily rates less whole turns (for h, 365 x 0.9856473 - 360 =
  // -0.2387), which is why leap days go into D. All terms are linear, so H may run past 24 or be
  // negative. N is the one longitude that moves backwards.
  o.N = angle360(259.15607f - 19.328186f * Y - 0.052953932f * D - 0.002206414f * H);
  o.p = angle360(334.38373f + 40.662464f * Y + 0.11140402f * D + 0.004641834f * H);
  o.h = angle360(280.1895f - 0.23872499f * Y + 0.9856473f * D + 0.04106864f * H);
  o.p1 = angle360(281.22086f + 0.01717836f * Y + 4.7064e-05f * D + 1.961e-06f * H);
  o.s = angle360(277.02563f + 129.38483f * Y + 13.176396f * D + 0.54901654f * H);
  o.I = angle360(std::acos(0.9136949f - 0.0356926f * cosd(o.N)) * kDeg);
  o.nu = std::asin(0.0897056f * sind(o.N) / sind(o.I)) * kDeg;
  // For N above 180 the arctangent turns negative and xi comes out near 360 instead of just below
  // 0. This does no harm, because xi enters the arguments in whole multiples that are reduced to
  // one turn at the end.
  o.xi = o.N - 2.0f * std::atan(0.64412f * tand(o.N / 2.0f)) * kDeg - o.nu;
  o.P = angle360(o.p - o.xi);
  o.nup = std::atan(sind(o.nu) / (0.334766f / sind(2.0f * o.I) + cosd(o.nu))) * kDeg;
  const float si = sind(o.I);
  o.nupp = std::atan(sind(2.0f * o.nu) / (0.0726184f / (si * si) + cosd(2.0f * o.nu))) * kDeg /
           2.0f;
  return o;
}

std::array<float, kNumConstituents> nodal_factors(int year, float d, float H) {
  const Orbit o = orbit(year, d, H);
  const float si = sind(o.I), ci2 = cosd(o.I / 2.0f), si2 = sind(o.I / 2.0f);
  const float s2i = sind(2.0f * o.I);
  const float fM2 = ci2 * ci2 * ci2 * ci2 / 0.91544f;
  const float fO1 = si * ci2 * ci2 / 0.37988f;
  const float fK1 = std::sqrt(0.8965f * s2i * s2i + 0.6001f * s2i * cosd(o.nu) + 0.1006f);
  const float fJ1 = s2i / 0.7214f;
  const float fOO1 = si * si2 * si2 / 0.0164f;
  const float fMM = (2.0f / 3.0f - si * si) / 0.5021f;
  const float fMF = si * si / 0.1578f;
  const float fM3 = ci2 * ci2 * ci2 * ci2 * ci2 * ci2 / 0.8758f;
  const float fK2 =
      std::sqrt(19.0444f * si * si * si * si + 2.7702f * si * si * cosd(2.0f * o.nu) + 0.0981f) +
      0.001f;
  // Must follow kAstroNames entry by entry. The values are positional, so a swapped pair compiles
  // and silently gives two constituents each other's factor.
  return {fM2,       1.0f, fM2,  fK1,  fM2 * fM2, fO1,  fM2 * fM2 * fM2, fM2 * fK1,
          1.0f,      fM2 * fM2, fM2, 1.0f, fM2,   fM2,  fOO1, fM2,  1.0f, 1.0f,
          fJ1,       fMM,  1.0f, 1.0f, fM2,       fMF,  fO1,  fO1,  1.0f, 1.0f,
          fO1,       1.0f, fM2,  fM3,  1.0f,      fM2 * fM2 * fK1, fK2,
          fM2 * fM2 * fM2 * fM2, fM2};
}

// Two orbits are needed: a supplies the longitudes at the start, b the slowly changing nodal
// angles at (d2, H2), which TIDE_FAC sets to mid-run.
std::array<float, kNumConstituents> equilibrium_args(int year, float d, float H, float d2,
                                                     float H2) {
  const Orbit a = orbit(year, d, H);
  const float s = a.s, p = a.p, h = a.h, p1 = a.p1;
  // Hour angle of the mean sun: 180 at midnight, 0 at noon, 15 degrees an hour.
  const float T = angle360(180.0f + 15.0f * H);
  const Orbit b = orbit(year, d2, H2);
  const float I = b.I, nu = b.nu, xi = b.xi, nup = b.nup, nupp = b.nupp, P = b.P;
  const float Q = arctan_deg(sind(P) * (5.0f * cosd(I) - 1.0f), cosd(P) * (7.0f * cosd(I) + 1.0f), 1);
  const float ti2 = tand(I / 2.0f);
  const float R = std::atan(sind(2.0f * P) / ((1.0f / 6.0f) / (ti2 * ti2) - cosd(2.0f * P))) * kDeg;
  std::array<float, kNumConstituents> v = {
      2 * T - 2 * s + 2 * h + 2 * xi - 2 * nu,                  // M2
      2 * T,                                                    // S2
      2 * T - 3 * s + 2 * h + p + 2 * xi - 2 * nu,              // N2
      T + h - 90 - nup,                                         // K1
      4 * T - 4 * s + 4 * h + 4 * xi - 4 * nu,                  // M4
      T - 2 * s + h + 90 + 2 * xi - nu,                         // O1
      6 * T - 6 * s + 6 * h + 6 * xi - 6 * nu,                  // M6
      3 * T - 2 * s + 3 * h - 90 + 2 * xi - 2 * nu - nup,       // MK3
      4 * T,                                                    // S4
      4 * T - 5 * s + 4 * h + p + 4 * xi - 4 * nu,              // MN4
      2 * T - 3 * s + 4 * h - p + 2 * xi - 2 * nu,              // NU2
      6 * T,                                                    // S6
      2 * T - 4 * s + 4 * h + 2 * xi - 2 * nu,                  // MU2
      2 * T - 4 * s + 2 * h + 2 * p + 2 * xi - 2 * nu,          // 2N2
      T + 2 * s + h - 90 - 2 * xi - nu,                         // OO1
      2 * T - s + p + 180 + 2 * xi - 2 * nu,                    // LAMBDA2
      T,                                                        // S1
      T - s + h - 90 + xi - nu + Q,                             // M1
      T + s + h - p - 90 - nu,                                  // J1
      s - p,                                                    // MM
      2 * h,                                                    // SSA
      h,                                                        // SA
      2 * s - 2 * h,                                            // MSF
      2 * s - 2 * xi,                                           // MF
      T - 3 * s + 3 * h - p + 90 + 2 * xi - nu,                 // RHO1
      T - 3 * s + h + p + 90 + 2 * xi - nu,                     // Q1
      2 * T - h + p1,                                           // T2
      2 * T + h - p1 + 180,                                     // R2
      T - 4 * s + h + 2 * p + 90 + 2 * xi - nu,                 // 2Q1
      T - h + 90,                                               // P1
      2 * T + 2 * s - 2 * h - 2 * xi + 2 * nu,                  // 2SM2
      3 * T - 3 * s + 3 * h + 3 * xi - 3 * nu,                  // M3
      2 * T - s + 2 * h - p + 180 + 2 * xi - 2 * nu - R,        // L2
      3 * T - 4 * s + 3 * h + 90 + 4 * xi - 4 * nu + nup,       // 2MK3
      2 * T + 2 * h - 2 * nupp,                                 // K2
      8 * T - 8 * s + 8 * h + 8 * xi - 8 * nu,                  // M8
      4 * T - 2 * s + 2 * h + 2 * xi - 2 * nu};                 // MS4
  // The sums run over several turns or below zero (8T alone can near 2880), so reduction waits
  // until they are complete.
  for (float& x : v) x = angle360(x);
  return v;
}

}  // namespace tqr::tides
