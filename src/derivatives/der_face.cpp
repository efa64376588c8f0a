// Least-squares cell gradients over the face neighbours of polygonal cells (face_gradient.h).
#include "derivatives/face_gradient.h"
#include "utilities/array_views.h"

namespace tqr::der {

void LSQ_FACE_GRADIENT(int n, const Array1<int>& iwetv, const Array1<int>& ncfacev, const Array2<int>& cell2cell,
                       const Array2<int>& nbrface, const Array2<float>& rxv, const Array2<float>& ryv,
                       const Array1<float>& phi, Array1<float>& gxv, Array1<float>& gyv) {
  const int* __restrict iwet = raw1(iwetv);
  const int* __restrict ncface = raw1(ncfacev);
  const float* __restrict p = raw1(phi);
  const Raw2<const int> c2c = raw2(cell2cell), nbr = raw2(nbrface);
  const Raw2<const float> rx = raw2(rxv), ry = raw2(ryv);
  float* __restrict gx = raw1(gxv);
  float* __restrict gy = raw1(gyv);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    double axx = 0.0, axy = 0.0, ayy = 0.0, bx = 0.0, by = 0.0;
    if (iwet[i] == 1)
      for (int k = 1, nk = ncface[i]; k <= nk; ++k) {
        const int j = c2c(k, i), m = nbr(k, i);
        if (j <= n && iwet[j] != 1) continue;
        const double dx = static_cast<double>(rx(k, i)) - rx(m, j);
        const double dy = static_cast<double>(ry(k, i)) - ry(m, j);
        const double dd = dx * dx + dy * dy;
        if (!(dd > 0.0)) continue;
        const double w = 1.0 / dd;
        const double dp = iwet[j] == 1 ? static_cast<double>(p[j]) - p[i] : 0.0;
        axx += w * dx * dx, axy += w * dx * dy, ayy += w * dy * dy;
        bx += w * dx * dp, by += w * dy * dp;
      }
    const double det = axx * ayy - axy * axy, tr = axx + ayy;
    double sx = 0.0, sy = 0.0;
    if (det > 1.0e-6 * tr * tr) {
      sx = (ayy * bx - axy * by) / det;
      sy = (axx * by - axy * bx) / det;
    } else if (tr > 0.0) {
      sx = bx / tr, sy = by / tr;
    }
    gx[i] = static_cast<float>(sx);
    gy[i] = static_cast<float>(sy);
  }
}

}  // namespace tqr::der
