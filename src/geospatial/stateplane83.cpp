// SPCS 83 zone table and projections (see stateplane83.h).
#include "geospatial/stateplane83.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

namespace {

// Slot parameters of the SPCS 83 zone definitions (metres). Codes 0 are slots no code reaches;
// Hawaii zone 5 has a scale of exactly 1 (denominator stored as 1).
constexpr std::array<SPC83_ZONE, kSpc83Slots> kZones = {{
    {101, 'T', "AL E", {85.83333333333333, 200000.0, 30.5, 25000.0, 0.0, 0.0}},  // 1
    {102, 'T', "AL W", {87.5, 600000.0, 30.0, 15000.0, 0.0, 0.0}},  // 2
    {5001, 'O', "AK 1", {133.66666666666666, 5000000.0, -5000000.0, -0.6435011087932844, 57.0, 10000.0}},  // 3
    {5002, 'T', "AK 2", {142.0, 500000.0, 54.0, 10000.0, 0.0, 0.0}},  // 4
    {5003, 'T', "AK 3", {146.0, 500000.0, 54.0, 10000.0, 0.0, 0.0}},  // 5
    {5004, 'T', "AK 4", {150.0, 500000.0, 54.0, 10000.0, 0.0, 0.0}},  // 6
    {5005, 'T', "AK 5", {154.0, 500000.0, 54.0, 10000.0, 0.0, 0.0}},  // 7
    {5006, 'T', "AK 6", {158.0, 500000.0, 54.0, 10000.0, 0.0, 0.0}},  // 8
    {5007, 'T', "AK 7", {162.0, 500000.0, 54.0, 10000.0, 0.0, 0.0}},  // 9
    {5008, 'T', "AK 8", {166.0, 500000.0, 54.0, 10000.0, 0.0, 0.0}},  // 10
    {5009, 'T', "AK 9", {170.0, 500000.0, 54.0, 10000.0, 0.0, 0.0}},  // 11
    {5010, 'L', "AK10", {176.0, 1000000.0, 0.0, 51.833333333333336, 53.833333333333336, 51.0}},  // 12
    {201, 'T', "AZ E", {110.16666666666667, 213360.0, 31.0, 10000.0, 0.0, 0.0}},  // 13
    {202, 'T', "AZ C", {111.91666666666667, 213360.0, 31.0, 10000.0, 0.0, 0.0}},  // 14
    {203, 'T', "AZ W", {113.75, 213360.0, 31.0, 15000.0, 0.0, 0.0}},  // 15
    {301, 'L', "AR N", {92.0, 400000.0, 0.0, 34.93333333333333, 36.233333333333334, 34.333333333333336}},  // 16
    {302, 'L', "AR S", {92.0, 400000.0, 400000.0, 33.3, 34.766666666666666, 32.666666666666664}},  // 17
    {401, 'L', "CA 1", {122.0, 2000000.0, 500000.0, 40.0, 41.666666666666664, 39.333333333333336}},  // 18
    {402, 'L', "CA 2", {122.0, 2000000.0, 500000.0, 38.333333333333336, 39.833333333333336, 37.666666666666664}},  // 19
    {403, 'L', "CA 3", {120.5, 2000000.0, 500000.0, 37.06666666666667, 38.43333333333333, 36.5}},  // 20
    {404, 'L', "CA 4", {119.0, 2000000.0, 500000.0, 36.0, 37.25, 35.333333333333336}},  // 21
    {405, 'L', "CA 5", {118.0, 2000000.0, 500000.0, 34.03333333333333, 35.46666666666667, 33.5}},  // 22
    {406, 'L', "CA 6", {116.25, 2000000.0, 500000.0, 32.78333333333333, 33.88333333333333, 32.166666666666664}},  // 23
    {501, 'L', "CO N", {105.5, 914401.8289, 304800.6096, 39.71666666666667, 40.78333333333333, 39.333333333333336}},  // 24
    {502, 'L', "CO C", {105.5, 914401.8289, 304800.6096, 38.45, 39.75, 37.833333333333336}},  // 25
    {503, 'L', "CO S", {105.5, 914401.8289, 304800.6096, 37.233333333333334, 38.43333333333333, 36.666666666666664}},  // 26
    {600, 'L', "CT  ", {72.75, 304800.6096, 152400.3048, 41.2, 41.86666666666667, 40.833333333333336}},  // 27
    {700, 'T', "DE  ", {75.41666666666667, 200000.0, 38.0, 200000.0, 0.0, 0.0}},  // 28
    {901, 'T', "FL E", {81.0, 200000.0, 24.333333333333332, 17000.0, 0.0, 0.0}},  // 29
    {902, 'T', "FL W", {82.0, 200000.0, 24.333333333333332, 17000.0, 0.0, 0.0}},  // 30
    {903, 'L', "FL N", {84.5, 600000.0, 0.0, 29.583333333333332, 30.75, 29.0}},  // 31
    {1001, 'T', "GA E", {82.16666666666667, 200000.0, 30.0, 10000.0, 0.0, 0.0}},  // 32
    {1002, 'T', "GA W", {84.16666666666667, 700000.0, 30.0, 10000.0, 0.0, 0.0}},  // 33
    {5101, 'T', "HI 1", {155.5, 500000.0, 18.833333333333332, 30000.0, 0.0, 0.0}},  // 34
    {5102, 'T', "HI 2", {156.66666666666666, 500000.0, 20.333333333333332, 30000.0, 0.0, 0.0}},  // 35
    {5103, 'T', "HI 3", {158.0, 500000.0, 21.166666666666668, 100000.0, 0.0, 0.0}},  // 36
    {5104, 'T', "HI 4", {159.5, 500000.0, 21.833333333333332, 100000.0, 0.0, 0.0}},  // 37
    {5105, 'T', "HI 5", {160.16666666666666, 500000.0, 21.666666666666668, 1.0, 0.0, 0.0}},  // 38
    {1101, 'T', "ID E", {112.16666666666667, 200000.0, 41.666666666666664, 19000.0, 0.0, 0.0}},  // 39
    {1102, 'T', "ID C", {114.0, 500000.0, 41.666666666666664, 19000.0, 0.0, 0.0}},  // 40
    {1103, 'T', "ID W", {115.75, 800000.0, 41.666666666666664, 15000.0, 0.0, 0.0}},  // 41
    {1201, 'T', "IL E", {88.33333333333333, 300000.0, 36.666666666666664, 40000.0, 0.0, 0.0}},  // 42
    {1202, 'T', "IL W", {90.16666666666667, 700000.0, 36.666666666666664, 17000.0, 0.0, 0.0}},  // 43
    {1301, 'T', "IN E", {85.66666666666667, 100000.0, 37.5, 30000.0, 250000.0, 0.0}},  // 44
    {1302, 'T', "IN W", {87.08333333333333, 900000.0, 37.5, 30000.0, 250000.0, 0.0}},  // 45
    {1401, 'L', "IA N", {93.5, 1500000.0, 1000000.0, 42.06666666666667, 43.266666666666666, 41.5}},  // 46
    {1402, 'L', "IA S", {93.5, 500000.0, 0.0, 40.61666666666667, 41.78333333333333, 40.0}},  // 47
    {1501, 'L', "KS N", {98.0, 400000.0, 0.0, 38.71666666666667, 39.78333333333333, 38.333333333333336}},  // 48
    {1502, 'L', "KS S", {98.5, 400000.0, 400000.0, 37.266666666666666, 38.56666666666667, 36.666666666666664}},  // 49
    {1601, 'L', "KY N", {84.25, 500000.0, 0.0, 37.96666666666667, 38.96666666666667, 37.5}},  // 50
    {1602, 'L', "KY S", {85.75, 500000.0, 500000.0, 36.733333333333334, 37.93333333333333, 36.333333333333336}},  // 51
    {1701, 'L', "LA N", {92.5, 1000000.0, 0.0, 31.166666666666668, 32.666666666666664, 30.5}},  // 52
    {1702, 'L', "LA S", {91.33333333333333, 1000000.0, 0.0, 29.3, 30.7, 28.5}},  // 53
    {1703, 'L', "LASH", {91.33333333333333, 1000000.0, 0.0, 26.166666666666668, 27.833333333333332, 25.5}},  // 54
    {1801, 'T', "ME E", {68.5, 300000.0, 43.666666666666664, 10000.0, 0.0, 0.0}},  // 55
    {1802, 'T', "ME W", {70.16666666666667, 900000.0, 42.833333333333336, 30000.0, 0.0, 0.0}},  // 56
    {1900, 'L', "MD  ", {77.0, 400000.0, 0.0, 38.3, 39.45, 37.666666666666664}},  // 57
    {2001, 'L', "MA M", {71.5, 200000.0, 750000.0, 41.71666666666667, 42.68333333333333, 41.0}},  // 58
    {2002, 'L', "MA I", {70.5, 500000.0, 0.0, 41.28333333333333, 41.483333333333334, 41.0}},  // 59
    {0, 'N', "MI N", {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},  // 60
    {0, 'N', "MI C", {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},  // 61
    {0, 'N', "MI S", {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},  // 62
    {2111, 'L', "MI N", {87.0, 8000000.0, 0.0, 45.483333333333334, 47.083333333333336, 44.78333333333333}},  // 63
    {2112, 'L', "MI C", {84.36666666666666, 6000000.0, 0.0, 44.18333333333333, 45.7, 43.31666666666667}},  // 64
    {2113, 'L', "MI S", {84.36666666666666, 4000000.0, 0.0, 42.1, 43.666666666666664, 41.5}},  // 65
    {2201, 'L', "MN N", {93.1, 800000.0, 100000.0, 47.03333333333333, 48.63333333333333, 46.5}},  // 66
    {2202, 'L', "MN C", {94.25, 800000.0, 100000.0, 45.61666666666667, 47.05, 45.0}},  // 67
    {2203, 'L', "MN S", {94.0, 800000.0, 100000.0, 43.78333333333333, 45.21666666666667, 43.0}},  // 68
    {2301, 'T', "MS E", {88.83333333333333, 300000.0, 29.5, 20000.0, 0.0, 0.0}},  // 69
    {2302, 'T', "MS W", {90.33333333333333, 700000.0, 29.5, 20000.0, 0.0, 0.0}},  // 70
    {2401, 'T', "MO E", {90.5, 250000.0, 35.833333333333336, 15000.0, 0.0, 0.0}},  // 71
    {2402, 'T', "MO C", {92.5, 500000.0, 35.833333333333336, 15000.0, 0.0, 0.0}},  // 72
    {2403, 'T', "MO W", {94.5, 850000.0, 36.166666666666664, 17000.0, 0.0, 0.0}},  // 73
    {2500, 'L', "MT  ", {109.5, 600000.0, 0.0, 45.0, 49.0, 44.25}},  // 74
    {0, 'N', "MT  ", {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},  // 75
    {0, 'N', "MT  ", {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},  // 76
    {2600, 'L', "NE  ", {100.0, 500000.0, 0.0, 40.0, 43.0, 39.833333333333336}},  // 77
    {0, 'N', "NE  ", {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},  // 78
    {2701, 'T', "NV E", {115.58333333333333, 200000.0, 34.75, 10000.0, 8000000.0, 0.0}},  // 79
    {2702, 'T', "NV C", {116.66666666666667, 500000.0, 34.75, 10000.0, 6000000.0, 0.0}},  // 80
    {2703, 'T', "NV W", {118.58333333333333, 800000.0, 34.75, 10000.0, 4000000.0, 0.0}},  // 81
    {2800, 'T', "NH  ", {71.66666666666667, 300000.0, 42.5, 30000.0, 0.0, 0.0}},  // 82
    {2900, 'T', "NJ  ", {74.5, 150000.0, 38.833333333333336, 10000.0, 0.0, 0.0}},  // 83
    {3001, 'T', "NM E", {104.33333333333333, 165000.0, 31.0, 11000.0, 0.0, 0.0}},  // 84
    {3002, 'T', "NM C", {106.25, 500000.0, 31.0, 10000.0, 0.0, 0.0}},  // 85
    {3003, 'T', "NM W", {107.83333333333333, 830000.0, 31.0, 12000.0, 0.0, 0.0}},  // 86
    {3101, 'T', "NY E", {74.5, 150000.0, 38.833333333333336, 10000.0, 0.0, 0.0}},  // 87
    {3102, 'T', "NY C", {76.58333333333333, 250000.0, 40.0, 16000.0, 0.0, 0.0}},  // 88
    {3103, 'T', "NY W", {78.58333333333333, 350000.0, 40.0, 16000.0, 0.0, 0.0}},  // 89
    {3104, 'L', "NY L", {74.0, 300000.0, 0.0, 40.666666666666664, 41.03333333333333, 40.166666666666664}},  // 90
    {3200, 'L', "NC  ", {79.0, 609601.22, 0.0, 34.333333333333336, 36.166666666666664, 33.75}},  // 91
    {3301, 'L', "ND N", {100.5, 600000.0, 0.0, 47.43333333333333, 48.733333333333334, 47.0}},  // 92
    {3302, 'L', "ND S", {100.5, 600000.0, 0.0, 46.18333333333333, 47.483333333333334, 45.666666666666664}},  // 93
    {3401, 'L', "OH N", {82.5, 600000.0, 0.0, 40.43333333333333, 41.7, 39.666666666666664}},  // 94
    {3402, 'L', "OH S", {82.5, 600000.0, 0.0, 38.733333333333334, 40.03333333333333, 38.0}},  // 95
    {3501, 'L', "OK N", {98.0, 600000.0, 0.0, 35.56666666666667, 36.766666666666666, 35.0}},  // 96
    {3502, 'L', "OK S", {98.0, 600000.0, 0.0, 33.93333333333333, 35.233333333333334, 33.333333333333336}},  // 97
    {3601, 'L', "OR N", {120.5, 2500000.0, 0.0, 44.333333333333336, 46.0, 43.666666666666664}},  // 98
    {3602, 'L', "OR S", {120.5, 1500000.0, 0.0, 42.333333333333336, 44.0, 41.666666666666664}},  // 99
    {3701, 'L', "PA N", {77.75, 600000.0, 0.0, 40.88333333333333, 41.95, 40.166666666666664}},  // 100
    {3702, 'L', "PA S", {77.75, 600000.0, 0.0, 39.93333333333333, 40.96666666666667, 39.333333333333336}},  // 101
    {3800, 'T', "RI  ", {71.5, 100000.0, 41.083333333333336, 160000.0, 0.0, 0.0}},  // 102
    {3900, 'L', "SC  ", {81.0, 609600.0, 0.0, 32.5, 34.833333333333336, 31.833333333333332}},  // 103
    {4001, 'L', "SD N", {100.0, 600000.0, 0.0, 44.416666666666664, 45.68333333333333, 43.833333333333336}},  // 104
    {4002, 'L', "SD S", {100.33333333333333, 600000.0, 0.0, 42.833333333333336, 44.4, 42.333333333333336}},  // 105
    {4100, 'L', "TN  ", {86.0, 600000.0, 0.0, 35.25, 36.416666666666664, 34.333333333333336}},  // 106
    {4201, 'L', "TX N", {101.5, 200000.0, 1000000.0, 34.65, 36.18333333333333, 34.0}},  // 107
    {4202, 'L', "TXNC", {98.5, 600000.0, 2000000.0, 32.13333333333333, 33.96666666666667, 31.666666666666668}},  // 108
    {4203, 'L', "TX C", {100.33333333333333, 700000.0, 3000000.0, 30.116666666666667, 31.883333333333333, 29.666666666666668}},  // 109
    {4204, 'L', "TXSC", {99.0, 600000.0, 4000000.0, 28.383333333333333, 30.283333333333335, 27.833333333333332}},  // 110
    {4205, 'L', "TX S", {98.5, 300000.0, 5000000.0, 26.166666666666668, 27.833333333333332, 25.666666666666668}},  // 111
    {4301, 'L', "UT N", {111.5, 500000.0, 1000000.0, 40.71666666666667, 41.78333333333333, 40.333333333333336}},  // 112
    {4302, 'L', "UT C", {111.5, 500000.0, 2000000.0, 39.016666666666666, 40.65, 38.333333333333336}},  // 113
    {4303, 'L', "UT S", {111.5, 500000.0, 3000000.0, 37.21666666666667, 38.35, 36.666666666666664}},  // 114
    {4400, 'T', "VT  ", {72.5, 500000.0, 42.5, 28000.0, 0.0, 0.0}},  // 115
    {4501, 'L', "VA N", {78.5, 3500000.0, 2000000.0, 38.03333333333333, 39.2, 37.666666666666664}},  // 116
    {4502, 'L', "VA S", {78.5, 3500000.0, 1000000.0, 36.766666666666666, 37.96666666666667, 36.333333333333336}},  // 117
    {4601, 'L', "WA N", {120.83333333333333, 500000.0, 0.0, 47.5, 48.733333333333334, 47.0}},  // 118
    {4602, 'L', "WA S", {120.5, 500000.0, 0.0, 45.833333333333336, 47.333333333333336, 45.333333333333336}},  // 119
    {4701, 'L', "WV N", {79.5, 600000.0, 0.0, 39.0, 40.25, 38.5}},  // 120
    {4702, 'L', "WV S", {81.0, 600000.0, 0.0, 37.483333333333334, 38.88333333333333, 37.0}},  // 121
    {4801, 'L', "WI N", {90.0, 600000.0, 0.0, 45.56666666666667, 46.766666666666666, 45.166666666666664}},  // 122
    {4802, 'L', "WI C", {90.0, 600000.0, 0.0, 44.25, 45.5, 43.833333333333336}},  // 123
    {4803, 'L', "WI S", {90.0, 600000.0, 0.0, 42.733333333333334, 44.06666666666667, 42.0}},  // 124
    {4901, 'T', "WY E", {105.16666666666667, 200000.0, 40.5, 16000.0, 0.0, 0.0}},  // 125
    {4902, 'T', "WYEC", {107.33333333333333, 400000.0, 40.5, 16000.0, 100000.0, 0.0}},  // 126
    {4903, 'T', "WYWC", {108.75, 600000.0, 40.5, 16000.0, 0.0, 0.0}},  // 127
    {4904, 'T', "WY W", {110.08333333333333, 800000.0, 40.5, 16000.0, 100000.0, 0.0}},  // 128
    {5200, 'L', "PRVI", {66.43333333333334, 200000.0, 200000.0, 18.033333333333335, 18.433333333333334, 17.833333333333332}},  // 129
    {0, 'N', "VIZ1", {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},  // 130
    {0, 'N', "VISX", {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},  // 131
    {5300, 'N', "AS  ", {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},  // 132
    {0, 'T', "GU  ", {215.25, 0.0, 13.5, 1.0, 0.0, 0.0}},  // 133
    {1600, 'L', "KY1Z", {85.75, 1500000.0, 1000000.0, 37.083333333333336, 38.666666666666664, 36.333333333333336}},  // 134
    {0, 'T', "GU  ", {215.25, 0.0, 13.5, 1.0, 0.0, 0.0}},  // 135
}};

// GRS 80.
constexpr double kA = 6378137.0;
constexpr double kInvF = 298.257222101;
// First eccentricity squared, which has to match kInvF through 2f - f * f. The transverse Mercator
// code uses both, kInvF for the meridian-arc series and kE2 for the radii of curvature, so
// changing one alone would mix two ellipsoids.
constexpr double kE2 = 0.006694380022900787;
constexpr double kPi = std::numbers::pi;
constexpr double kRadToDeg = 57.29577951308232;

double e_() { return std::sqrt(kE2); }

// Isometric latitude term q(phi) written in s = sin(phi).
double qs(double s) {
  const double e = e_();
  // Equals atanh(s) - e * atanh(e * s); the second part is the ellipsoid's correction to the
  // spherical value. For s = 0.5 that is 0.549306 - 0.003349 = 0.545957. The function is odd in s
  // and unbounded at s = +1 and -1, so the poles have no finite value.
  return 0.5 * (std::log((1.0 + s) / (1.0 - s)) - e * std::log((1.0 + e * s) / (1.0 - e * s)));
}

// Transverse Mercator constants of one zone.
struct TmConst {
  // Angles are in radians with longitude positive to the west, and lengths are in metres. so_fwd
  // and so_inv both hold the scaled meridian arc from the equator to the grid's origin latitude,
  // but from separate series. TM_FWD subtracts the first and TM_INV adds the second.
  double lam0, fe, fn, k0, r, so_fwd, so_inv;
  double u2, u4, u6;      // forward meridian-arc coefficients
  double v0, v2, v4, v6;  // inverse footpoint coefficients
  double ep2;
};

// Turns a 'T' slot into constants. The parameters are read as central meridian (degrees west),
// false easting, origin latitude, scale denominator and false northing; the sixth is not used. The
// same positions mean other things in 'L' and 'O' slots, so a slot must reach the builder of its
// own type.
TmConst tm_const(const SPC83_ZONE& z) {
  const double* p = z.spc83parm;
  TmConst c{};
  const double rad = 1.0 / kRadToDeg;
  c.lam0 = p[0] * rad;
  c.fe = p[1];
  const double phi0 = p[2] * rad;
  // The table stores the scale reduction as a denominator: 25000 stands for 1 - 1/25000 = 0.99996.
  // The slot with scale exactly 1 stores a 1, which this formula would turn into 0, so it is
  // picked out by its abbreviation. Changing that text in the table would lose the exception.
  c.k0 = std::strcmp(z.spc83abbr, "HI 5") == 0 ? 1.0 : 1.0 - 1.0 / p[3];
  c.fn = p[4];
  const double f = 1.0 / kInvF;
  // The arc series run in n, the third flattening, about 0.00168 here. Its powers fall so fast
  // that terms up to the fourth are enough: n4 is about 8e-12.
  const double n = f / (2.0 - f), n2 = n * n, n3 = n2 * n, n4 = n3 * n;
  // Radius of the sphere whose meridian is as long as the ellipsoid's. Multiplied by the
  // rectifying latitude in radians it gives the meridian arc.
  c.r = kA * (1.0 - n) * (1.0 - n2) * (1.0 + 9.0 * n2 / 4.0 + 225.0 * n4 / 64.0);
  c.u2 = -3.0 * n / 2.0 + 9.0 * n3 / 16.0;
  c.u4 = 15.0 * n2 / 16.0 - 15.0 * n4 / 32.0;
  c.u6 = -35.0 * n3 / 48.0;
  // Has to stay the same expression as the arc in TM_FWD, coefficient for coefficient. Then the
  // two cancel exactly at the origin latitude, and a point there on the central meridian gets the
  // false northing without a residue.
  c.so_fwd = c.k0 * c.r *
             (phi0 + c.u2 * std::sin(2.0 * phi0) + c.u4 * std::sin(4.0 * phi0) +
              c.u6 * std::sin(6.0 * phi0));
  // The sine series in multiples of the latitude is rearranged here into sin * cos times powers of
  // cos squared, so that one sine and one cosine suffice. It also carries the n4 term in the sine
  // of eight times the latitude, which so_fwd leaves out; that term amounts to at most about 0.03
  // mm.
  const double u0 = 2.0 * (-1.5 * n - 1.625 * n3 - 2.4609375 * n4 - 2.0 * (0.9375 * n2 - 0.46875 * n4));
  const double uu2 = 8.0 * (0.9375 * n2 + 2.9166666666666665 * n3 + 6.15234375 * n4 - 0.46875 * n4);
  const double uu4 = 32.0 * (-0.7291666666666666 * n3 - 3.69140625 * n4);
  const double uu6 = 78.75 * n4;
  const double s0 = std::sin(phi0), c0 = std::cos(phi0), cc0 = c0 * c0;
  c.so_inv = c.k0 * c.r * (phi0 + s0 * c0 * (u0 + uu2 * cc0 + uu4 * cc0 * cc0 + uu6 * cc0 * cc0 * cc0));
  // The reverse series, from rectifying latitude back to geodetic latitude, rearranged into powers
  // of cos squared in the same way as u0 to uu6 above.
  c.v0 = 2.0 * (1.5 * n + 3.875 * n3 - 8.5703125 * n4 - 2.0 * (1.3125 * n2 - 1.71875 * n4));
  c.v2 = 8.0 * (1.3125 * n2 - 6.291666666666666 * n3 + 21.42578125 * n4 - 1.71875 * n4);
  c.v4 = 32.0 * (1.5729166666666665 * n3 - 12.85546875 * n4);
  c.v6 = 274.25 * n4;
  c.ep2 = kE2 / (1.0 - kE2);
  return c;
}

// Projects latitude and west-positive longitude in radians by a power series in the distance from
// the central meridian. Northing takes the even powers and easting the odd ones, so points
// mirrored about the meridian share a northing. On the meridian itself L is 0: AL E at 30.5 N,
// 85.8333 W gives northing 0 and easting 200000.
void TM_FWD(const TmConst& c, double phi, double lam, double& northing, double& easting) {
  const double s = std::sin(phi), co = std::cos(phi), t = std::tan(phi), t2 = t * t;
  const double eta2 = c.ep2 * co * co, eta4 = eta2 * eta2;
  // Radius of curvature in the prime vertical, which scales the angular offset L into metres.
  const double nu = kA / std::sqrt(1.0 - kE2 * s * s);
  const double L = (lam - c.lam0) * co, L2 = L * L, L4 = L2 * L2, L6 = L4 * L2;
  const double arc = c.k0 * c.r *
                     (phi + c.u2 * std::sin(2.0 * phi) + c.u4 * std::sin(4.0 * phi) + c.u6 * std::sin(6.0 * phi));
  northing = arc - c.so_fwd + c.fn +
             0.5 * L2 * t * c.k0 * nu *
                 (1.0 + L2 * (5.0 - t2 + 9.0 * eta2 + 4.0 * eta4) / 12.0 +
                  L4 * (61.0 - 58.0 * t2 + t2 * t2 + 270.0 * eta2 - 330.0 * t2 * eta2) / 360.0);
  // The series is subtracted because L is positive to the west, where easting has to fall below
  // the false easting.
  easting = c.fe - c.k0 * nu * L *
                       (1.0 + L2 * (1.0 - t2 + eta2) / 6.0 +
                        L4 * (5.0 - 18.0 * t2 + t2 * t2 + 14.0 * eta2 - 58.0 * t2 * eta2) / 120.0 +
                        L6 * (61.0 - 479.0 * t2 + 179.0 * t2 * t2 - t2 * t2 * t2) / 5040.0);
}

// Inverts TM_FWD in two stages: the northing alone gives the footpoint latitude, the point on the
// central meridian with the same northing, and the easting then supplies corrections to latitude
// and longitude. With the easting at its false value Q is 0, so phi is the footpoint latitude and
// lam is the central meridian.
void TM_INV(const TmConst& c, double northing, double easting, double& phi, double& lam) {
  // Rectifying latitude of the footpoint. Adding so_inv moves the zero of the northing from the
  // grid origin back to the equator, where the series below starts.
  const double w = (northing - c.fn + c.so_inv) / (c.k0 * c.r);
  const double cw2 = std::cos(w) * std::cos(w);
  const double phif = w + std::sin(w) * std::cos(w) * (c.v0 + c.v2 * cw2 + c.v4 * cw2 * cw2 + c.v6 * cw2 * cw2 * cw2);
  const double sf = std::sin(phif), cf = std::cos(phif);
  const double nuf = kA / std::sqrt(1.0 - kE2 * sf * sf);
  const double tf = std::tan(phif), tf2 = tf * tf, tf4 = tf2 * tf2;
  const double eta2 = c.ep2 * cf * cf;
  // Offset from the central meridian as an angle, with the scale factor taken out. It is positive
  // to the east, opposite to L in TM_FWD, hence the minus sign in the longitude formula.
  const double Q = (easting - c.fe) / (c.k0 * nuf), Q2 = Q * Q, Q4 = Q2 * Q2, Q6 = Q4 * Q2;
  phi = phif - tf * (1.0 + eta2) * Q2 / 2.0 *
                   (1.0 - Q2 * (5.0 + 3.0 * tf2 + eta2 - 9.0 * tf2 * eta2 - 4.0 * eta2 * eta2) / 12.0 +
                    Q4 * (61.0 + 90.0 * tf2 + 45.0 * tf4 + 46.0 * eta2 - 252.0 * tf2 * eta2 - 60.0 * tf4 * eta2) / 360.0);
  // Dividing by the cosine of the footpoint latitude turns distance along a parallel into
  // longitude, so the latitude has to stay away from the poles.
  lam = c.lam0 - (Q / cf) *
                     (1.0 - Q2 * (1.0 + 2.0 * tf2 + eta2) / 6.0 +
                      Q4 * (5.0 + 28.0 * tf2 + 24.0 * tf4 + 6.0 * eta2 + 8.0 * tf2 * eta2) / 120.0 -
                      Q6 * (61.0 + 662.0 * tf2 + 1320.0 * tf4 + 720.0 * tf4 * tf2) / 5040.0);
}

// Lambert conformal conic constants of one zone.
struct LambertConst {
  // sinp0 is the cone constant and K the mapping radius at the equator, where q is 0. Rb is the
  // radius at the grid's origin latitude and Nb the northing of the cone's apex, from which radii
  // are measured southwards.
  double lam0, fe, fn, sinp0, K, Rb, Nb;
};

// Reads an 'L' slot as central meridian, false easting, false northing, southern parallel,
// northern parallel and origin latitude, with the angles in degrees. The two parallels must
// differ, because the cone constant divides by the difference of their isometric latitudes.
LambertConst LAMBERT_CONST(const SPC83_ZONE& z) {
  const double* p = z.spc83parm;
  const double rad = 1.0 / kRadToDeg;
  const double phis = p[3] * rad, phin = p[4] * rad, phi0 = p[5] * rad;
  auto w = [](double phi) { return std::sqrt(1.0 - kE2 * std::sin(phi) * std::sin(phi)); };
  const double ws = w(phis), wn = w(phin);
  const double qS = qs(std::sin(phis)), qN = qs(std::sin(phin)), q0 = qs(std::sin(phi0));
  LambertConst c{};
  c.lam0 = p[0] * rad;
  c.fe = p[1];
  c.fn = p[2];
  // Follows from asking for true scale on both standard parallels. The result lies between the
  // sines of the two: OR N, with 44 1/3 and 46 degrees, gets about 0.709.
  c.sinp0 = std::log(wn * std::cos(phis) / (ws * std::cos(phin))) / (qN - qS);
  // The southern parallel is used, but the northern one would give the same K, since sinp0 was
  // chosen to make the two agree.
  c.K = kA * std::cos(phis) * std::exp(qS * c.sinp0) / (ws * c.sinp0);
  c.Rb = c.K / std::exp(q0 * c.sinp0);
  c.Nb = c.Rb + c.fn;
  return c;
}

// Maps a point to polar coordinates about the cone's apex: the radius from isometric latitude, the
// angle from longitude. It takes q instead of the latitude because q does not depend on the zone.
// On the central meridian at the origin latitude R equals Rb, so the result is exactly the false
// northing and false easting.
void lambert_fwd(const LambertConst& c, double q, double lam, double& northing, double& easting) {
  const double R = c.K / std::exp(q * c.sinp0);
  // Longitudes are positive to the west, so this order of the difference makes the angle positive
  // to the east and the easting grow that way.
  const double gamma = (c.lam0 - lam) * c.sinp0;
  northing = c.Nb - R * std::cos(gamma);
  easting = c.fe + R * std::sin(gamma);
}

// Recovers the polar angle and radius about the apex, then longitude from the angle and isometric
// latitude from the radius. No closed form leads from there to the geodetic latitude, so its sine
// is found by iteration.
void LAMBERT_INV(const LambertConst& c, double northing, double easting, double& phi, double& lam) {
  const double ep = easting - c.fe;
  const double rp = c.Rb - northing + c.fn;
  // atan2 equals atan(E'/R') for the positive R' of every point of a zone, without dividing.
  const double gamma = std::atan2(ep, rp);
  lam = c.lam0 - gamma / c.sinp0;
  const double R = std::sqrt(ep * ep + rp * rp);
  const double q = std::log(c.K / R) / c.sinp0;
  const double e2q = std::exp(2.0 * q);
  // Starting value tanh(q), the exact answer on a sphere. For q = 0.545957 it is 0.49748, and the
  // first step below already brings it to about 0.5000, the sine that produced this q.
  double s = (e2q - 1.0) / (e2q + 1.0);
  // Newton steps on qs(s) = q; the divisor is the derivative of qs with respect to s. The count is
  // fixed with no convergence test, which suffices because the start is off only by a term of the
  // order of kE2.
  for (int k = 0; k < 3; ++k)
    s += (q - qs(s)) / (1.0 / (1.0 - s * s) - kE2 / (1.0 - kE2 * s * s));
  phi = std::asin(s);
}

// Hotine oblique Mercator constants (Alaska zone 1).
struct OblMercConst {
  // A, B and G0 carry the ellipsoid over to a sphere on which the oblique projection is done.
  // sing0 and cosg0 belong to the angle at which the central line crosses that sphere's equator,
  // and lam0 is the west longitude of the crossing. c0 to c6 serve the inverse alone.
  double lamc, fe, fn, alphac, k0, B, A, G0, sing0, cosg0, lam0;
  double c0, c2, c4, c6;
};

OblMercConst OBLMERC_CONST(const SPC83_ZONE& z) {
  const double* p = z.spc83parm;
  const double rad = 1.0 / kRadToDeg;
  OblMercConst c{};
  c.lamc = p[0] * rad;
  c.fe = p[1];
  c.fn = p[2];
  // The azimuth of the central line is stored in radians, about -36.87 degrees, unlike the other
  // angles of the slot. Multiplying it by rad would be a second conversion.
  c.alphac = p[3];
  const double phic = p[4] * rad;
  c.k0 = 1.0 - 1.0 / p[5];
  const double sc = std::sin(phic), cc = std::cos(phic);
  const double wc = std::sqrt(1.0 - kE2 * sc * sc);
  c.B = std::sqrt(1.0 + kE2 * std::pow(cc, 4) / (1.0 - kE2));
  c.A = kA * c.B * std::sqrt(1.0 - kE2) / (1.0 - kE2 * sc * sc);
  const double D = c.B * std::sqrt(1.0 - kE2) / (cc * wc);
  // D is at least 1 in exact arithmetic, reaching 1 at the equator, so the clamp stops rounding
  // from putting a negative number under the square roots.
  const double d2 = std::max(D * D - 1.0, 0.0);
  // The logarithm is acosh(D), so B * q + G0 equals acosh(D) at the centre latitude. The forward
  // and inverse routines must use the same G0, one adding it and the other subtracting it.
  c.G0 = std::log(D + std::sqrt(d2)) - c.B * qs(sc);
  c.sing0 = kA * cc * std::sin(c.alphac) / (c.A * wc);
  c.cosg0 = std::sqrt(1.0 - c.sing0 * c.sing0);
  c.lam0 = c.lamc + std::asin(std::sqrt(d2) * c.sing0 / c.cosg0) / c.B;
  const double e4 = kE2 * kE2, e6 = e4 * kE2, e8 = e6 * kE2;
  // v and w are the coefficients of the sines of four and six times the conformal latitude. The
  // lines below expand those sines into sin * cos times powers of cos squared: the fourfold one
  // gives -4 and 8, the sixfold one 6, -32 and 32, which are the factors on v and w.
  const double v = 0.14583333333333331 * e4 + 0.12083333333333333 * e6 + 0.07039930555555556 * e8;
  const double w = 0.058333333333333334 * e6 + 0.07232142857142856 * e8;
  c.c0 = 2.0 * (0.5 * kE2 + 0.20833333333333331 * e4 + 0.08333333333333333 * e6 + 0.036111111111111115 * e8) -
         4.0 * v + 6.0 * w - 0.21225198412698412 * e8;
  c.c2 = 8.0 * v - 32.0 * w + 2.1225198412698414 * e8;
  c.c4 = 32.0 * w - 5.094047619047619 * e8;
  c.c6 = 3.396031746031746 * e8;
  return c;
}

// Finds u along the central line and v across it, both in metres, then turns them by the line's
// azimuth into north and east. Like the Lambert routine it takes the isometric latitude. The
// longitude must stay well within a quarter turn of lam0, because cos(delta) is a divisor.
void oblmerc_fwd(const OblMercConst& c, double q, double lam, double& northing, double& easting) {
  const double delta = c.B * (lam - c.lam0);
  const double Q = c.B * q + c.G0;
  const double U = std::sinh(Q) * c.sing0 + c.cosg0 * std::sin(delta);
  const double u = (c.k0 * c.A / c.B) *
                   std::atan((std::sinh(Q) * c.cosg0 - c.sing0 * std::sin(delta)) / std::cos(delta));
  const double v = (c.k0 * c.A / (2.0 * c.B)) * std::log((std::cosh(Q) - U) / (std::cosh(Q) + U));
  northing = u * std::cos(c.alphac) - v * std::sin(c.alphac) + c.fn;
  easting = u * std::sin(c.alphac) + v * std::cos(c.alphac) + c.fe;
}

void OBLMERC_INV(const OblMercConst& c, double northing, double easting, double& phi, double& lam) {
  const double scale = c.k0 * c.A / c.B;
  const double de = easting - c.fe, dn = northing - c.fn;
  // Turns the axes back by the azimuth and divides by the scale, which leaves dimensionless
  // offsets across (vp) and along (up) the central line. The false easting and northing have to
  // come off first, since the rotation is about the unshifted origin.
  const double vp = (de * std::cos(c.alphac) - dn * std::sin(c.alphac)) / scale;
  const double up = (dn * std::cos(c.alphac) + de * std::sin(c.alphac)) / scale;
  const double Qp = std::log((std::cosh(vp) - std::sinh(vp) * c.sing0 + std::sin(up) * c.cosg0) /
                             (std::cosh(vp) + std::sinh(vp) * c.sing0 - std::sin(up) * c.cosg0));
  // Qp is the logarithm without its factor of one half, hence the division by 2. Removing G0 and B
  // then gives the exponential of the isometric latitude.
  const double t = std::exp((Qp / 2.0 - c.G0) / c.B);
  // Conformal latitude: the latitude a sphere would have for the same isometric value. t = 1 gives
  // 0, the equator.
  const double chi = 2.0 * std::atan((t - 1.0) / (t + 1.0));
  const double cc2 = std::cos(chi) * std::cos(chi);
  // The series replaces the iteration used in LAMBERT_INV; its terms run up to the fourth power of
  // kE2.
  phi = chi + std::sin(chi) * std::cos(chi) * (c.c0 + c.c2 * cc2 + c.c4 * cc2 * cc2 + c.c6 * cc2 * cc2 * cc2);
  lam = c.lam0 - std::atan((std::sinh(vp) * c.cosg0 + std::sin(up) * c.sing0) / std::cos(up)) / c.B;
}

// The slot of a zone code (the last slot carrying it), or nullptr with the console line; a zone
// without constants also gives nullptr with its line.
const SPC83_ZONE* usable_zone(int code) {
  const SPC83_ZONE* found = nullptr;
  // The search does not stop at a match, so a later slot overrides an earlier one with the same
  // code. The pointer refers to the constant table and stays valid for the whole run.
  for (const SPC83_ZONE& z : kZones)
    if (z.spc83code == code) found = &z;
  if (found == nullptr) {
    console_line("IMPROPER STATE ZONE CODE-" + fmt::I(code, 4));
    return nullptr;
  }
  // A slot can carry a real code and still have no constants: 5300 is found but has type 'N', so
  // it ends here, while 9999 matches nothing and gets the message above.
  if (found->spc83type == 'N') {
    console_line("THE ZONE CONSTANTS ARE NOT YET AVAILABLE FOR -" + fmt::I(code, 4));
    return nullptr;
  }
  return found;
}

}  // namespace

// Hands out the table itself, not a copy, including slots with code 0 or type 'N'; a caller
// walking it has to check both.
const std::array<SPC83_ZONE, kSpc83Slots>& SPC_ZONE_CONSTANTS() { return kZones; }

namespace {

// Runs `f` for every usable zone of the list, in order, up to the first 0; unusable zones get
// their console line. Returns false when a listed zone was unusable.
template <class F>
bool for_each_zone(const SpcZoneList& zones, F&& f) {
  // A list {4203, 9999, 4204, 0} runs f for 4203 and 4204, prints a line for 9999 and returns
  // false. A list filled to its end needs no closing 0, and one that starts with 0 runs nothing
  // and returns true.
  bool all = true;
  for (int code : zones) {
    if (code == 0) break;
    const SPC83_ZONE* z = usable_zone(code);
    if (z == nullptr) {
      all = false;
      continue;
    }
    f(*z);
  }
  return all;
}

}  // namespace

// Walks the list with a function that does nothing, so the console lines and the result are its
// whole effect: 0 when the listed zones are usable, -1 otherwise. The two conversions below drop
// that result, so this is where a caller learns of a bad code.
int SPC_ZONE_CHECK(const SpcZoneList& zones) {
  return for_each_zone(zones, [](const SPC83_ZONE&) {}) ? 0 : -1;
}

// Takes degrees. The outputs are rewritten for each usable zone, so after a list of several zones
// they hold the values of the last usable one; with no usable zone they keep what the caller put
// in.
void LL2SPC83(double lon, double lat, const SpcZoneList& zones, bool eastlon, double& northing,
              double& easting) {
  const double rad = 1.0 / kRadToDeg;
  double lam = lon * rad;
  // The zone constants count longitude positive to the west, so an east longitude is turned round:
  // 274.1667 becomes 85.8333. Nothing reduces the angle afterwards, so east longitudes are
  // expected as 0 to 360; -85.8333 would come out as 445.8333, a full turn away from the central
  // meridian.
  if (eastlon) lam = 2.0 * kPi - lam;
  const double phi = lat * rad;
  // Independent of the zone, so it is formed once for the whole list; the Lambert and oblique
  // branches use it, the transverse one works from phi.
  const double q = qs(std::sin(phi));
  for_each_zone(zones, [&](const SPC83_ZONE& z) {
    // Type 'N' never arrives here because usable_zone has turned it away, which leaves 'O' for the
    // last branch. A new projection type would need its own test before that else.
    if (z.spc83type == 'T')
      TM_FWD(tm_const(z), phi, lam, northing, easting);
    else if (z.spc83type == 'L')
      lambert_fwd(LAMBERT_CONST(z), q, lam, northing, easting);
    else
      oblmerc_fwd(OBLMERC_CONST(z), q, lam, northing, easting);
  });
}

// Not a mirror image of LL2SPC83 in its units: lat and lon come back in radians, and the longitude
// is positive to the west with no option for east. As there, the last usable zone of the list
// determines the result, and with none the outputs are not written.
void SPC2LL83(double northing, double easting, const SpcZoneList& zones, double& lat, double& lon) {
  for_each_zone(zones, [&](const SPC83_ZONE& z) {
    if (z.spc83type == 'T')
      TM_INV(tm_const(z), northing, easting, lat, lon);
    else if (z.spc83type == 'L')
      LAMBERT_INV(LAMBERT_CONST(z), northing, easting, lat, lon);
    else
      OBLMERC_INV(OBLMERC_CONST(z), northing, easting, lat, lon);
  });
}

}  // namespace tqr
