// STAND-IN: the sediment initialisation, summary and step are not built yet; a run with sediment
// transport on stops at the initialisation. Settings, cards and blocks are real.
#include "sediment/sediment.h"

#include <cmath>
#include <vector>

#include "geospatial/geo.h"
#include "utilities/diag_lib.h"

namespace tqr {

void SED_INIT() {
  DIAG_PRINT_ERROR("Sediment transport is not available yet",
                   "  Set CALC_SEDIMENT_TRANSPORT OFF");
}
void SED_PRINT() {}
void SED_IMP() {}
void SED_CONCDEPTHCHANGE() {}
float SHIELDS_SOULSBY(float dstar) {
  return 0.3f / (1.0f + 1.2f * dstar) + 0.055f * (1.0f - std::exp(-0.02f * dstar));
}

// Interpolates linearly in the logarithm of the diameter between the class limits, by cumulative
// fraction of the mixing layer; classes of equal diameter count as one. A cell whose fractions
// add up to less than the percentile gets the top limit. Without class limits (a single grain
// size) every cell gets the median diameter.
void SEDPERCENTILE(int per, Array1<float>& out) {
  const SED_DEF& s = g_sed;
  const long n = g_geo.ncells;
  const int ns = s.nsed;
  if (s.diamlim.size() < ns + 1 || s.pbk.size() < 1) {
    for (long i = 1; i <= n; ++i) out(i) = s.d50.size() >= n ? s.d50(i) : s.diamconst / 1000.0f;
    return;
  }
  const float p = static_cast<float>(per) / 100.0f;
  const Array2<float>& frac = s.pbk(1);
#pragma omp parallel
  {
    std::vector<float> F(static_cast<size_t>(ns) + 2, 0.0f);
#pragma omp for schedule(static)
    for (long i = 1; i <= n; ++i) {
      F[1] = 0.0f;
      for (int k = 1; k <= ns; ++k) F[k + 1] = F[k] + frac(i, k);
      if (p >= F[ns + 1]) {
        out(i) = s.diamlim(ns + 1);
        continue;
      }
      int j = 1;
      while (j < ns && !(F[j] < p && p <= F[j + 1])) ++j;
      int k1 = j, k2 = j;
      while (k1 > 1 && std::fabs(s.diam(k1 - 1) - s.diam(j)) < 1e-6f) --k1;
      while (k2 < ns && std::fabs(s.diam(k2 + 1) - s.diam(j)) < 1e-6f) ++k2;
      ++k2;
      const float t = (F[k2] - p) / (F[k2] - F[k1]);
      out(i) = std::exp(t * s.logdiamlim(k1) + (1.0f - t) * s.logdiamlim(k2));
    }
  }
}

}  // namespace tqr
