// Nodal factors and equilibrium arguments of named constituents for one run.
#include <iostream>
#include <vector>

#include "tides/tide_astro.h"
#include "tides/tides.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"

namespace tqr {

// Looks up each requested name in the astronomical list and returns its speed, nodal factor and
// argument by the position found. All 37 values are computed once beforehand, and the request is
// copied out because names serves as both input and output.
void TIDE_FAC(int year, int month, int day, float hour, float rundays, int n,
              Array1<std::string>& names, Array1<float>& speed, Array1<float>& f,
              Array1<float>& vu) {
  std::cout << " TIDAL FACTORS STARTING: " << " HR-" << fmt::F(hour, 5, 2) << ",  DAY-"
            << fmt::I(day, 3) << ",  MONTH-" << fmt::I(month, 3) << "  YEAR-" << fmt::I(year, 5)
            << "\n\n";
  std::cout << " FOR A RUN LASTING " << fmt::F(rundays, 8, 2) << " DAYS\n\n\n";
  std::cout.flush();

  const float d = static_cast<float>(tides::day_of_year(year, month, day));
  // May exceed 24, as orbit accepts any hour: a 30-day run from 06:00 gives 6 + 360 = 366, still
  // counted from the start day.
  const float hmid = hour + 24.0f * rundays / 2.0f;
  const auto nf = tides::nodal_factors(year, d, hmid);
  const auto args = tides::equilibrium_args(year, d, hour, d, hmid);

  const int m = n > 0 ? n : 0;
  std::vector<std::string> req(static_cast<size_t>(m));
  // Must come before the resizing, which blanks names. Entries missing from a short names array
  // stay blank and end in the error below.
  for (int i = 1; i <= m && i <= names.size(); ++i) req[static_cast<size_t>(i - 1)] = names(i);
  names.resize(m);
  speed.resize(m);
  f.resize(m);
  vu.resize(m);
  for (int i = 1; i <= m; ++i) {
    // Names compare whole, trailing blanks aside: a longer name is another constituent.
    const std::string want = rtrim(req[static_cast<size_t>(i - 1)]);
    int found = 0;
    for (int k = 0; k < tides::kNumConstituents && found == 0; ++k)
      if (rtrim(tides::kAstroNames[k]) == want) found = k + 1;
    // The lookups that follow index with found - 1, so they rely on this call stopping the run.
    if (found == 0) DIAG_PRINT_ERROR("Constituent not found", "  " + want);
    names(i) = rtrim(std::string(tides::kAstroNames[found - 1]));
    speed(i) = tides::kSpeeds[found - 1];
    f(i) = nf[found - 1];
    vu(i) = args[found - 1];
  }
}

}  // namespace tqr
