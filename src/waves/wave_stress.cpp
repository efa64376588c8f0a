// Radiation stresses of each cell of a finished column, from the column spectrum.
#include <algorithm>
#include <cmath>

#include "waves/wave_diff.h"
#include "waves/wavemodel.h"

namespace tqr {

// Stresses over water density (m^3/s^2) of the interior rows of column i. The backward sweep
// adds its normal stresses to the forward ones and subtracts its shear (its waves travel the
// other way); the first and last rows copy their neighbours.
void SXYCALC_INLINE(int i) {
  WAVEMODEL_DEF& w = g_wm;
  const int m = w.wmnjc, nf = w.wmnfw, b1 = w.jstart, b2 = w.wmndw;
  const float g = 9.806f;
  const bool backward = w.wmbackward != 0;
  if (m > 2) {
#pragma omp parallel for schedule(static)
    for (int r = 2; r <= m - 1; ++r) {
      float sxx = 0.0f, syy = 0.0f, sxy = 0.0f;
      const float d = w.wmdtot(i, r);
      if (d > 0.001f) {
        const float dm = (w.wmdtot(i, r - 1) + d + w.wmdtot(i, r + 1)) / 3.0f;
        const float dd = dm > 0.01f ? dm : d;
        for (int k = b1; k <= b2; ++k) {
          const float cs = w.wmcosth(k), sn = w.wmsinth(k);
          for (int f = 1; f <= nf; ++f) {
            const float kk = w.wmwavenum(r, f, k);
            if (!(kk > 1e-10f)) continue;
            const float x = 2.0f * kk * dd;
            const float n = (x / std::sinh(std::min(x, 10.0f)) + 1.0f) * 0.5f;
            const float E = w.wmspcol(r, f, k);
            sxx += ((cs * cs + 1.0f) * n - 0.5f) * E;
            syy += ((sn * sn + 1.0f) * n - 0.5f) * E;
            sxy += n * E * sn * cs;
          }
        }
      }
      sxx *= g;
      syy *= g;
      sxy *= g;
      if (!backward) {
        w.wmsxx(i, r) = sxx;
        w.wmsyy(i, r) = syy;
        w.wmsxy(i, r) = sxy;
      } else {
        w.wmsxx(i, r) += sxx;
        w.wmsyy(i, r) += syy;
        w.wmsxy(i, r) -= sxy;
      }
    }
  }
  if (m >= 2)
    for (Array2<float>* a : {&w.wmsxx, &w.wmsyy, &w.wmsxy}) {
      (*a)(i, 1) = (*a)(i, 2);
      (*a)(i, m) = (*a)(i, m - 1);
    }
}

}  // namespace tqr
