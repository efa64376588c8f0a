// The constituent table and its yearly values.
#include "tides/tides.h"

#include <atomic>

#include "tides/tide_astro.h"
#include "utilities/diag_lib.h"
#include "utilities/text.h"

namespace tqr {

namespace {

#include "tide_tables.inc"

// These years bound the direct row lookup: 1850 is row 0 and 2050 is row 200, so the included
// tables need a row for each year between.
constexpr int kFirstYear = 1850;
constexpr int kLastYear = 2050;

// The order is shared with kSpecies, kSpeeds and the yearly values, so an entry can only be moved
// or added in all of them together.
const char* const kNames[tides::kNumConstituents] = {
    "M2",   "S2",  "N2",  "K1",   "M4",  "O1",  "M6",  "MK3", "S4",  "MN4", "NU2",  "S6", "MU2",
    "2N2",  "OO1", "LDA2", "S1",  "M1",  "J1",  "MM",  "SSA", "SA",  "MSF", "MF",   "RHO1",
    "Q1",   "T2",  "R2",  "2Q1",  "P1",  "2SM2", "M3", "L2",  "2MK3", "K2", "M8",   "MS4"};

// Cycles per day, roughly: 0 for long-period constituents such as MM, 2 for M2, 8 for M8.
const int kSpecies[tides::kNumConstituents] = {2, 2, 2, 1, 4, 1, 6, 3, 4, 4, 2, 6, 2,
                                               2, 1, 2, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1,
                                               2, 2, 1, 1, 2, 3, 2, 3, 2, 8, 4};

std::atomic<bool> g_year_warned{false};

}  // namespace

// Returns the 1-based position used by TIDAL_DATA's arrays, or 0 for an unknown name. Case
// matters, but trailing blanks do not, so the padded names from TIDAL_DATA match.
int tidal_constituent_index(const std::string& name) {
  const std::string n = rtrim(name);
  for (int k = 0; k < tides::kNumConstituents; ++k)
    if (n == kNames[k]) return k + 1;
  return 0;
}

void TIDAL_DATA(int year, Array1<std::string>& name, Array1<float>& speed, Array1<int>& species,
                Array1<float>& f, Array1<float>& vu) {
  constexpr int n = tides::kNumConstituents;
  name.resize(n);
  speed.resize(n);
  species.resize(n);
  f.resize(n);
  vu.resize(n);
  for (int k = 1; k <= n; ++k) {
    std::string s = kNames[k - 1];
    s.resize(10, ' ');
    name(k) = s;
    speed(k) = tides::kSpeeds[k - 1];
    species(k) = kSpecies[k - 1];
  }
  if (year >= kFirstYear && year <= kLastYear) {
    const int row = year - kFirstYear;
    for (int k = 1; k <= n; ++k) {
      // k starts at 1 here, so element 0 of each table row is skipped, unlike the 0-based results
      // of the formulas below.
      f(k) = kNodalRows[row][k];
      vu(k) = kArgRows[row][k];
    }
    return;
  }
  // Outside the tables: the same evaluation the tables were built from, so that phases stay
  // right for runs outside the tabulated years.
  if (!g_year_warned.exchange(true))
    DIAG_PRINT_WARNING("Tidal factors for year " + std::to_string(year) +
                       " computed from the astronomical formulas (tables cover 1850-2050)");
  const auto nf = tides::nodal_factors(year, 1.0f, 0.0f);
  const auto args = tides::equilibrium_args(year, 1.0f, 0.0f, 1.0f, 0.0f);
  for (int k = 1; k <= n; ++k) {
    f(k) = nf[k - 1];
    vu(k) = args[k - 1];
  }
}

}  // namespace tqr
