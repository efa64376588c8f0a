// Least-squares cell gradients over the face neighbours of polygonal cells (face_gradient.h).
#include "derivatives/face_gradient.h"

#include <algorithm>

#include "utilities/array_views.h"

namespace tqr::der {

namespace {

struct Views {
  const int* __restrict iwet;
  const int* __restrict ncface;
  Raw2<const int> c2c, nbr;
  Raw2<const float> rx, ry;
};

// The least-squares system's determinant, as a share of its trace squared, below which the
// neighbours count as lying on one line.
constexpr double kLineShare = 1.0e-2;

// The least-squares gradient of cell i from the differences dp(k, j) of its face neighbours, the
// neighbours that `use` accepts counting in the matrix.
template <class Use, class Diff>
inline void lsq_cell(const Views& v, int i, Use use, Diff dp, double& sx, double& sy) {
  double axx = 0.0, axy = 0.0, ayy = 0.0, bx = 0.0, by = 0.0;
  for (int k = 1, nk = v.ncface[i]; k <= nk; ++k) {
    const int j = v.c2c(k, i), m = v.nbr(k, i);
    if (!use(j)) continue;
    const double dx = static_cast<double>(v.rx(k, i)) - v.rx(m, j);
    const double dy = static_cast<double>(v.ry(k, i)) - v.ry(m, j);
    const double dd = dx * dx + dy * dy;
    if (!(dd > 0.0)) continue;
    const double w = 1.0 / dd;
    const double d = dp(k, j);
    axx += w * dx * dx, axy += w * dx * dy, ayy += w * dy * dy;
    bx += w * dx * d, by += w * dy * d;
  }
  const double det = axx * ayy - axy * axy, tr = axx + ayy;
  sx = sy = 0.0;
  // det / tr^2 is sin^2 / 4 of the angle between two neighbours: below about 11 degrees (a quad
  // with only the cells on two opposite faces wet) the component across their line is their
  // slopes' difference over that angle, a curvature read as a slope many times the true one,
  // and only the gradient along the line is kept.
  if (det > kLineShare * tr * tr) {
    sx = (ayy * bx - axy * by) / det;
    sy = (axx * by - axy * bx) / det;
  } else if (tr > 0.0) {
    sx = bx / tr, sy = by / tr;
  }
}

Views views(const Array1<int>& iwet, const Array1<int>& ncface, const Array2<int>& cell2cell,
            const Array2<int>& nbrface, const Array2<float>& rx, const Array2<float>& ry) {
  return {raw1(iwet), raw1(ncface), raw2(cell2cell), raw2(nbrface), raw2(rx), raw2(ry)};
}

}  // namespace

void LSQ_FACE_GRADIENT(int n, const Array1<int>& iwetv, const Array1<int>& ncfacev, const Array2<int>& cell2cell,
                       const Array2<int>& nbrface, const Array2<float>& rxv, const Array2<float>& ryv,
                       const Array1<float>& phi, Array1<float>& gxv, Array1<float>& gyv) {
  const Views v = views(iwetv, ncfacev, cell2cell, nbrface, rxv, ryv);
  const int* __restrict iwet = v.iwet;
  const float* __restrict p = raw1(phi);
  float* __restrict gx = raw1(gxv);
  float* __restrict gy = raw1(gyv);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    double sx = 0.0, sy = 0.0;
    if (iwet[i] == 1)
      lsq_cell(
          v, i, [&](int j) { return j > n || iwet[j] == 1; },
          [&](int, int j) { return iwet[j] == 1 ? static_cast<double>(p[j]) - p[i] : 0.0; }, sx, sy);
    gx[i] = static_cast<float>(sx);
    gy[i] = static_cast<float>(sy);
  }
}

void LSQ_FACE_WEIGHTS(int n, const Array1<int>& ncface, const Array2<int>& cell2cell, const Array2<int>& nbrface,
                      const Array2<float>& rx, const Array2<float>& ry, Array2<float>& wx, Array2<float>& wy) {
  const Array1<int> wet(std::max(ncface.size(), 0L), 1);
  const Views v = views(wet, ncface, cell2cell, nbrface, rx, ry);
  // The gradient is linear in the differences: each face's weights are the gradient of a
  // difference of 1 at that face alone.
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i)
    for (int q = 1, nk = v.ncface[i]; q <= nk; ++q) {
      double sx, sy;
      lsq_cell(
          v, i, [](int) { return true; }, [&](int k, int) { return k == q ? 1.0 : 0.0; }, sx, sy);
      wx(q, i) = static_cast<float>(sx);
      wy(q, i) = static_cast<float>(sy);
    }
}

void LSQ_FACE_GRADIENT(int n, const Array1<int>& iwetv, const Array1<int>& ncfacev, const Array2<int>& cell2cell,
                       const Array2<int>& nbrface, const Array2<float>& rxv, const Array2<float>& ryv,
                       const Array2<float>& wxv, const Array2<float>& wyv, const Array1<float>& phi,
                       Array1<float>& gxv, Array1<float>& gyv) {
  const Views v = views(iwetv, ncfacev, cell2cell, nbrface, rxv, ryv);
  const int* __restrict iwet = v.iwet;
  const int* __restrict ncface = v.ncface;
  const Raw2<const int> c2c = v.c2c;
  const Raw2<const float> wx = raw2(wxv), wy = raw2(wyv);
  const float* __restrict p = raw1(phi);
  float* __restrict gx = raw1(gxv);
  float* __restrict gy = raw1(gyv);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (iwet[i] != 1) {
      gx[i] = gy[i] = 0.0f;
      continue;
    }
    const int nk = ncface[i];
    bool full = true;
    for (int k = 1; k <= nk; ++k) {
      const int j = c2c(k, i);
      full = full && (j > n || iwet[j] == 1);
    }
    if (full) {
      float sx = 0.0f, sy = 0.0f;
      const float pi = p[i];
      for (int k = 1; k <= nk; ++k) {
        const int j = c2c(k, i);
        const float d = iwet[j] == 1 ? p[j] - pi : 0.0f;
        sx += wx(k, i) * d;
        sy += wy(k, i) * d;
      }
      gx[i] = sx, gy[i] = sy;
      continue;
    }
    double sx, sy;
    lsq_cell(
        v, i, [&](int j) { return j > n || iwet[j] == 1; },
        [&](int, int j) { return iwet[j] == 1 ? static_cast<double>(p[j]) - p[i] : 0.0; }, sx, sy);
    gx[i] = static_cast<float>(sx);
    gy[i] = static_cast<float>(sy);
  }
}

}  // namespace tqr::der
