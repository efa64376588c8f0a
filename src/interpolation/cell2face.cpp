// Cell-to-face interpolation: the linear factors of every face and the face values of a cell
// field, with the wet/dry variants and the skewness correction of joint and polygonal cells.
#include <algorithm>
#include <cmath>
#include <utility>

#include "derivatives/face_gradient.h"
#include "geospatial/geo.h"
#include "interpolation/interpolation.h"
#include "utilities/array_views.h"

namespace tqr {

INTERP_DEF g_interp;

void INTERP_INIT() {
  INTERP_COEF_CELL2FACE();
  const GEO_DEF& g = g_geo;
  if (polygon_grid(g)) {
    g_interp.wcellnode.resize(g.nncellmax, g.nnodes, 0.0f);
    INTERP_COEF_CELL2NODE_INVAREA(g.nnodes, g.nncell, g.nncellmax, g.node2cell, g.ncells, g.ncellsD,
                                  g.areap, g_interp.wcellnode);
  }
}

void INTERP_COEF_CELL2FACE() {
  const GEO_DEF& g = g_geo;
  Array2<float>& fintp = g_interp.fintp;
  fintp.resize(g.nfacemax, g.ncellsD, 0.0f);

  // Cartesian and telescoping cells: the neighbour's weight is the cell's own extent across the
  // face over the sum of both extents, so that a field linear along the normal is reproduced.
  // Regular cells hold their faces in direction order 1..4, so the direction code of each slot
  // gives the same factors as the slot number would.
  auto fill_cell = [&](int i) {
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int j = g.cell2cell(k, i), d = g.idirface(k, i);
      fintp(k, i) = (d == 2 || d == 4) ? g.dx(i) / (g.dx(i) + g.dx(j)) : g.dy(i) / (g.dy(i) + g.dy(j));
    }
  };
  for (long n = 1; n <= g.idcellsimple.size(); ++n) fill_cell(g.idcellsimple(n));
  for (long n = 1; n <= g.idcelljoint.size(); ++n) fill_cell(g.idcelljoint(n));

  // Polygonal cells: by the normal distances of the two centres from the face.
  for (int i = 1, npoly = polygon_grid(g) ? g.ncells : 0; i <= npoly; ++i)
    for (int n = 1; n <= g.nuface(i); ++n) {
      const int k = g.kuface(n, i), j = g.cell2cell(k, i), m = g.nbrface(k, i);
      const float a = std::sqrt(g.rnx(k, i) * g.rnx(k, i) + g.rny(k, i) * g.rny(k, i));
      const float b = std::sqrt(g.rnx(m, j) * g.rnx(m, j) + g.rny(m, j) * g.rny(m, j));
      fintp(k, i) = a / (a + b);
      fintp(m, j) = 1.0f - fintp(k, i);
    }
}

namespace {

inline float clip(float w, float a, float b) { return std::clamp(w, std::min(a, b), std::max(a, b)); }

// The face loop's view of the grid and the wet flags.
der::PolygonFaces polygon_faces(const Array1<int>& iwet) {
  const GEO_DEF& g = g_geo;
  return {g.ncells,          raw1(iwet), raw1(g.nuface), raw2(g.kuface),
          raw2(g.cell2cell), raw2(g.nbrface),   raw2(std::as_const(g_interp.fintp))};
}

// Runs face(i, k, j, m, f) for every owned face of the active cells (or of the listed cells) in
// parallel through the face unit and stores its value in both slots of the face. Each face is
// written only by the thread of its owner.
template <class Face>
void active_faces(const Array1<int>& iwet, Array2<float>& phik, Face face) {
  const der::PolygonFaces faces = polygon_faces(iwet);
#pragma omp parallel
  der::polygon_owned_faces(faces, [&](const der::PolygonFace& e) {
    const float w = face(e.i, e.k, e.j, e.m, e.w);
    phik(e.k, e.i) = w;
    phik(e.m, e.j) = w;
  });
}

template <class Face>
void listed_faces(const Array1<int>& iwet, const Array1<int>& cells, Array2<float>& phik, Face face) {
  const der::PolygonFaces faces = polygon_faces(iwet);
#pragma omp parallel
  der::polygon_owned_faces(faces, cells, [&](const der::PolygonFace& e) {
    const float w = face(e.i, e.k, e.j, e.m, e.w);
    phik(e.k, e.i) = w;
    phik(e.m, e.j) = w;
  });
}

// Mode 1 with the skewness correction on a mesh: both stages of each face in one pass on raw
// views (the values of the two passes, the same arithmetic).
void polygon_wet_faces(const Array1<int>& iwet, const Array1<float>& phiv, Array2<float>& phikv, const Array1<float>& gxv,
                       const Array1<float>& gyv) {
  const GEO_DEF& g = g_geo;
  const float* __restrict phi = raw1(phiv);
  const float* __restrict gx = raw1(gxv);
  const float* __restrict gy = raw1(gyv);
  const Raw2<const float> rpx = raw2(g.rpx), rpy = raw2(g.rpy), rx = raw2(g.rx), ry = raw2(g.ry);
  const Raw2<float> phik = raw2(phikv);
  const der::PolygonFaces faces = polygon_faces(iwet);
#pragma omp parallel
  der::polygon_owned_faces(faces, [&](const der::PolygonFace& e) {
    const int i = e.i, k = e.k, j = e.j, m = e.m;
    const float f = e.w;
    float v;
    if (e.wi && e.wj) {
      v = der::skew_value_bounded((1.0f - f) * phi[i] + f * phi[j], phi[i], phi[j],
                                  der::skew_change(rpx(k, i), rpy(k, i), gx[i], gy[i]),
                                  der::skew_change(rpx(m, j), rpy(m, j), gx[j], gy[j]), f);
    } else {
      v = der::one_sided_value(
          e.wi, e.wj, [&] { return der::face_centre_value(phi[i], rx(k, i), ry(k, i), gx[i], gy[i]); },
          [&] { return der::face_centre_value(phi[j], rx(m, j), ry(m, j), gx[j], gy[j]); }, phi[i], phi[j]);
    }
    phik(k, i) = v;
    phik(m, j) = v;
  });
}

}  // namespace

void INTERP_SCAL_CELL2FACE(const Array1<int>& iwet, bool skewcor, const Array1<float>& phi, int mode,
                           Array2<float>& phik, const Array1<float>* dphix, const Array1<float>* dphiy) {
  const GEO_DEF& g = g_geo;
  auto linear = [&](int i, int j, float f) { return (1.0f - f) * phi(i) + f * phi(j); };
  if (mode == 1 && skewcor && dphix && dphiy && polygon_grid(g)) {
    polygon_wet_faces(iwet, phi, phik, *dphix, *dphiy);
    return;
  }

  switch (mode) {
    case 0:
      active_faces(iwet, phik, [&](int i, int, int j, int, float f) { return linear(i, j, f); });
      break;
    case 1:
      active_faces(iwet, phik, [&](int i, int, int j, int, float f) {
        const bool wi = iwet(i) == 1, wj = iwet(j) == 1;
        if (wi && wj) return linear(i, j, f);
        return der::one_sided_value(wi, wj, [&] { return phi(i); }, [&] { return phi(j); }, phi(i), phi(j));
      });
      break;
    case 2:
      active_faces(iwet, phik, [&](int i, int, int j, int, float f) {
        return j > g.ncells && iwet(j) == 0 ? phi(i) : linear(i, j, f);
      });
      break;
    case 3:
      active_faces(iwet, phik, [&](int i, int, int j, int, float f) {
        return iwet(i) == 1 && iwet(j) == 1 ? linear(i, j, f) : 0.0f;
      });
      break;
    case -1:
      if (!dphix || !dphiy) break;  // needs the gradients
      active_faces(iwet, phik, [&](int i, int k, int j, int m, float f) {
        const Array1<float>&gx = *dphix, &gy = *dphiy;
        const bool wi = iwet(i) == 1, wj = iwet(j) == 1;
        const float ei = der::face_centre_value(phi(i), g.rx(k, i), g.ry(k, i), gx(i), gy(i));
        const float ej = der::face_centre_value(phi(j), g.rx(m, j), g.ry(m, j), gx(j), gy(j));
        if (wi && wj) return clip((1.0f - f) * ei + f * ej, phi(i), phi(j));
        return der::one_sided_value(wi, wj, [&] { return ei; }, [&] { return ej; }, phi(i), phi(j));
      });
      break;
    default:
      break;
  }

  if (!skewcor || !dphix || !dphiy) return;
  const Array1<float>&gx = *dphix, &gy = *dphiy;

  // Joint cells: each side moves along the face by its offset (only the larger cell has one)
  // times its gradient along the face. The result is bounded by the two centre values and the two
  // moved values together: where the field changes mostly along the face, the correct face value
  // lies beyond the centre values, and cutting it back to them would give the two small cells
  // beside one large cell nearly the same face value (an odd-even pattern along the joint).
  listed_faces(
      iwet, g.idcelljoint, phik,
      [&](int i, int k, int j, int m, float f) {
        float ci, cj;
        if (std::fabs(g.fnx(k, i)) > 0.999f) {
          ci = g.rpy(k, i) * gy(i);
          cj = g.rpy(m, j) * gy(j);
        } else {
          ci = g.rpx(k, i) * gx(i);
          cj = g.rpx(m, j) * gx(j);
        }
        const float lo = std::min({phi(i), phi(j), phi(i) + ci, phi(j) + cj});
        const float hi = std::max({phi(i), phi(j), phi(i) + ci, phi(j) + cj});
        return std::clamp(phik(k, i) + (1.0f - f) * ci + f * cj, lo, hi);
      });

  // Polygonal cells. Mode 0 takes every cell as wet: its values (the face beds) belong to the
  // grid and must not follow the wet state the start-up happens to meet. A face with a dry side
  // moves its first-stage value by the wet side's change to the face centre.
  if (!polygon_grid(g)) return;
  const der::PolygonFaces faces = polygon_faces(iwet);
#pragma omp parallel
  der::polygon_owned_faces(faces, [&](const der::PolygonFace& e) {
    const int i = e.i, k = e.k, j = e.j, m = e.m;
    const float f = e.w, pk = phik(k, i);
    const bool wi = mode == 0 || e.wi, wj = mode == 0 || e.wj;
    float v;
    if (wi && wj)
      v = der::skew_value_bounded(pk, phi(i), phi(j), der::skew_change(g.rpx(k, i), g.rpy(k, i), gx(i), gy(i)),
                                  der::skew_change(g.rpx(m, j), g.rpy(m, j), gx(j), gy(j)), f);
    else
      v = der::one_sided_value(
          wi, wj, [&] { return der::face_centre_value(pk, g.rx(k, i), g.ry(k, i), gx(i), gy(i)); },
          [&] { return der::face_centre_value(pk, g.rx(m, j), g.ry(m, j), gx(j), gy(j)); }, pk, pk);
    phik(k, i) = v;
    phik(m, j) = v;
  });
}

void INTERP2FACEGRAD(const Array1<int>& iwet, const Array1<float>& phi, Array1<float>& dphix, Array1<float>& dphiy,
                     Array2<float>& phik) {
  const GEO_DEF& g = g_geo;
  active_faces(iwet, phik, [&](int i, int, int j, int, float f) {
    return iwet(j) == 1 ? (1.0f - f) * phi(i) + f * phi(j) : phi(i);
  });
  const int ncells = g.ncells;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= ncells; ++i) {
    float sx = 0.0f, sy = 0.0f;
    for (int k = 1; k <= g.ncface(i); ++k) {
      sx += phik(k, i) * g.dsx(k, i);
      sy += phik(k, i) * g.dsy(k, i);
    }
    dphix(i) = sx / g.areap(i);
    dphiy(i) = sy / g.areap(i);
  }
}

}  // namespace tqr
