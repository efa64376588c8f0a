// Slope limiters: scale cell derivatives down where the linear reconstruction from the cell
// centre to its faces would overshoot the neighbouring values. No limiter enlarges a derivative
// or changes its sign.
//
// Each limiting routine opens one parallel region; the regular, joint (and polygonal) cell loops
// are split statically and write only their own cell's derivatives.
#include <algorithm>
#include <array>
#include <cmath>

#include "derivatives/der_private.h"
#include "derivatives/derivatives.h"
#include "geospatial/geo.h"

namespace tqr {

// ---------------------------------------------------------------- limiter functions

float MINMODSLOPELIM(float r) {
  const float s = std::max(r, 0.0f);
  const float b = 2.0f / (1.0f + s);
  return std::min(s * b, b);
}

float VANLEERSLOPELIM(float r) {
  const float s = std::max(r, 0.0f);
  return 4.0f * s / ((s + 1.0f) * (s + 1.0f));
}

float VANALBADASLOPELIM(float r) {
  const float s = std::max(r, 0.0f);
  return 2.0f * s / (s * s + 1.0f);
}

float MUSCLSLOPELIM(float r) {
  const float s = std::max(r, 0.0f);
  const float b = 4.0f / (s + 1.0f);
  return std::min(s * b, std::min(b, 1.0f));
}

float MINMODFUN(float r) { return std::max(std::min(r, 1.0f), 0.0f); }

float VENKATAKRISHNAN(float r) {
  const float eps = 0.001f;
  return std::max((r * r + 2.0f * r + eps) / (r * r + r + 2.0f + eps), 0.0f);
}

// ---------------------------------------------------------------- dispatch

void SLOPELIM(const Array1<float>& phi, int limiter, Array1<float>& dphix, Array1<float>& dphiy) {
  switch (limiter) {
    case 1: LIMITSLOPE(MINMODSLOPELIM, phi, dphix, dphiy); break;
    case 2: LIMITSLOPE(VANLEERSLOPELIM, phi, dphix, dphiy); break;
    case 3: LIMITSLOPE(VANALBADASLOPELIM, phi, dphix, dphiy); break;
    case 4: LIMITSLOPE(MUSCLSLOPELIM, phi, dphix, dphiy); break;
    case 5: BJLIM(MINMODFUN, phi, dphix, dphiy); break;
    case 6: BJLIM(VENKATAKRISHNAN, phi, dphix, dphiy); break;
    case 7: LCDLIM(MINMODFUN, phi, dphix, dphiy); break;
    case 8: LCDLIM(VENKATAKRISHNAN, phi, dphix, dphiy); break;
    default: break;
  }
}

void SLOPELIMVEC(const Array1<float>& u, const Array1<float>& v, int limiter, Array1<float>& dux,
                 Array1<float>& duy, Array1<float>& dvx, Array1<float>& dvy) {
  switch (limiter) {
    case 1: LIMITSLOPEVEC(MINMODSLOPELIM, u, v, dux, duy, dvx, dvy); break;
    case 2: LIMITSLOPEVEC(VANLEERSLOPELIM, u, v, dux, duy, dvx, dvy); break;
    case 3: LIMITSLOPEVEC(VANALBADASLOPELIM, u, v, dux, duy, dvx, dvy); break;
    case 4: LIMITSLOPEVEC(MUSCLSLOPELIM, u, v, dux, duy, dvx, dvy); break;
    case 5: BJLIMVEC(MINMODFUN, u, v, dux, duy, dvx, dvy); break;
    case 6: BJLIMVEC(VENKATAKRISHNAN, u, v, dux, duy, dvx, dvy); break;
    case 7: LCDLIMVEC(MINMODFUN, u, v, dux, duy, dvx, dvy); break;
    case 8: LCDLIMVEC(VENKATAKRISHNAN, u, v, dux, duy, dvx, dvy); break;
    default: break;
  }
}

namespace {

// One field and its derivative pair.
struct Pair {
  const Array1<float>* phi;
  Array1<float>* gx;
  Array1<float>* gy;
};

// ---------------------------------------------------------------- slope-ratio limiting (1-4)

// Limits the derivatives of cell c from the neighbour values of directions 1..4 (e[1..4]).
inline void limit_by_ratio(LimiterFunction psi, const Pair& p, int c, const float* e, float rx,
                           float ry) {
  const float fp = (*p.phi)(c);
  if (std::fabs(fp - e[4]) > 1.0e-10f) (*p.gx)(c) *= psi((e[2] - fp) / (fp - e[4]) * rx);
  if (std::fabs(fp - e[3]) > 1.0e-10f) (*p.gy)(c) *= psi((e[1] - fp) / (fp - e[3]) * ry);
}

template <size_t N>
void limit_slope_ratio(LimiterFunction psi, const std::array<Pair, N>& ps) {
  const GEO_DEF& g = g_geo;
  const DER_DEF& d = g_der;
  // The ratios exist once a limiter is chosen; without them the spacing counts as uniform.
  const bool ratios = d.dxratio.allocated() && d.dyratio.allocated();
  const int nsimple = static_cast<int>(g.idcellsimple.size());
  const int njoint = static_cast<int>(g.idcelljoint.size());

#pragma omp parallel
  {
#pragma omp for schedule(static) nowait
    for (int n = 1; n <= nsimple; ++n) {
      const int c = g.idcellsimple(n);
      const float rx = ratios ? d.dxratio(c) : 1.0f, ry = ratios ? d.dyratio(c) : 1.0f;
      for (const Pair& p : ps) {
        float e[5];
        for (int k = 1; k <= 4; ++k) e[k] = (*p.phi)(g.cell2cell(k, c));
        limit_by_ratio(psi, p, c, e, rx, ry);
      }
    }
    // Joint cells: per direction the neighbour value that deviates most from the cell's (the
    // first face in face order on ties; the cell's own value where it has no such face).
#pragma omp for schedule(static) nowait
    for (int n = 1; n <= njoint; ++n) {
      const int c = g.idcelljoint(n);
      const float rx = ratios ? d.dxratio(c) : 1.0f, ry = ratios ? d.dyratio(c) : 1.0f;
      for (const Pair& p : ps) {
        const float fp = (*p.phi)(c);
        float e[5] = {fp, fp, fp, fp, fp};
        for (int k = 1; k <= g.ncface(c); ++k) {
          const int dir = g.idirface(k, c);
          if (dir < 1 || dir > 4) continue;
          const float fn = (*p.phi)(g.cell2cell(k, c));
          if (std::fabs(fn - fp) > std::fabs(e[dir] - fp)) e[dir] = fn;
        }
        limit_by_ratio(psi, p, c, e, rx, ry);
      }
    }
  }
}

// ---------------------------------------------------------------- Barth-Jespersen and LCD (5-8)

// How a face restricts the factor: Barth-Jespersen against the extremes over the neighbours, LCD
// against the face's own neighbour; the threshold form tests the reconstructed change against
// +-1e-6 instead of against the neighbour differences.
enum class Rule { Extremes, Local, LocalThreshold };

inline void restrict_factor(Rule rule, LimiterFunction psi, float change, float up, float down,
                            float& f) {
  if (rule == Rule::Local) {
    if (change > up) f = std::min(f, psi(up / change));
    else if (change < down) f = std::min(f, psi(down / change));
  } else {
    if (change > 1.0e-6f) f = std::min(f, psi(up / change));
    else if (change < -1.0e-6f) f = std::min(f, psi(down / change));
  }
}

// Factor of cell c over the faces face(1..nfaces), where change(k) is the reconstructed change
// from the centre to face k.
template <class FaceOf, class ChangeOf>
float cell_factor(Rule rule, LimiterFunction psi, const Array1<float>& phi, int c, int nfaces,
                  FaceOf face, ChangeOf change) {
  const GEO_DEF& g = g_geo;
  const float fp = phi(c);
  float hi = fp, lo = fp;
  if (rule == Rule::Extremes)
    for (int q = 1; q <= nfaces; ++q) {
      const float fn = phi(g.cell2cell(face(q), c));
      hi = std::max(hi, fn);
      lo = std::min(lo, fn);
    }
  float f = 1.0f;
  for (int q = 1; q <= nfaces; ++q) {
    const int k = face(q);
    float up = hi - fp, down = lo - fp;
    if (rule != Rule::Extremes) {
      const float delta = phi(g.cell2cell(k, c)) - fp;
      up = std::max(delta, 0.0f);
      down = std::min(delta, 0.0f);
    }
    restrict_factor(rule, psi, change(k), up, down, f);
  }
  return f;
}

template <size_t N>
void limit_faces(LimiterFunction psi, const std::array<Pair, N>& ps, Rule regular, Rule joint) {
  const GEO_DEF& g = g_geo;
  if (g.ncellpoly > 0) der::polygonal_not_available("Slope limiting");
  const int nsimple = static_cast<int>(g.idcellsimple.size());
  const int njoint = static_cast<int>(g.idcelljoint.size());

#pragma omp parallel
  {
    // Regular cells: x and y apart, over the x and y faces the cell owns.
#pragma omp for schedule(static) nowait
    for (int n = 1; n <= nsimple; ++n) {
      const int c = g.idcellsimple(n);
      for (const Pair& p : ps) {
        const float gx = (*p.gx)(c), gy = (*p.gy)(c);
        (*p.gx)(c) = gx * cell_factor(regular, psi, *p.phi, c, g.nxface(c),
                                      [&](int q) { return g.kxface(q, c); },
                                      [&](int k) { return gx * g.rx(k, c); });
        (*p.gy)(c) = gy * cell_factor(regular, psi, *p.phi, c, g.nyface(c),
                                      [&](int q) { return g.kyface(q, c); },
                                      [&](int k) { return gy * g.ry(k, c); });
      }
    }
    // Joint cells: one factor for both derivatives, over all faces.
#pragma omp for schedule(static) nowait
    for (int n = 1; n <= njoint; ++n) {
      const int c = g.idcelljoint(n);
      for (const Pair& p : ps) {
        const float gx = (*p.gx)(c), gy = (*p.gy)(c);
        const float f = cell_factor(joint, psi, *p.phi, c, g.ncface(c), [](int q) { return q; },
                                    [&](int k) { return g.rx(k, c) * gx + g.ry(k, c) * gy; });
        (*p.gx)(c) = gx * f;
        (*p.gy)(c) = gy * f;
      }
    }
  }
}

}  // namespace

void LIMITSLOPE(LimiterFunction psi, const Array1<float>& phi, Array1<float>& dphix,
                Array1<float>& dphiy) {
  limit_slope_ratio<1>(psi, {Pair{&phi, &dphix, &dphiy}});
}

void LIMITSLOPEVEC(LimiterFunction psi, const Array1<float>& u, const Array1<float>& v,
                   Array1<float>& dux, Array1<float>& duy, Array1<float>& dvx, Array1<float>& dvy) {
  limit_slope_ratio<2>(psi, {Pair{&u, &dux, &duy}, Pair{&v, &dvx, &dvy}});
}

void BJLIM(LimiterFunction psi, const Array1<float>& phi, Array1<float>& dphix, Array1<float>& dphiy) {
  limit_faces<1>(psi, {Pair{&phi, &dphix, &dphiy}}, Rule::Extremes, Rule::Extremes);
}

void BJLIMVEC(LimiterFunction psi, const Array1<float>& u, const Array1<float>& v, Array1<float>& dux,
              Array1<float>& duy, Array1<float>& dvx, Array1<float>& dvy) {
  limit_faces<2>(psi, {Pair{&u, &dux, &duy}, Pair{&v, &dvx, &dvy}}, Rule::Extremes, Rule::Extremes);
}

// The scalar form tests joint cells against +-1e-6, the vector form against the neighbour
// differences as on regular cells.
void LCDLIM(LimiterFunction psi, const Array1<float>& phi, Array1<float>& dphix, Array1<float>& dphiy) {
  limit_faces<1>(psi, {Pair{&phi, &dphix, &dphiy}}, Rule::Local, Rule::LocalThreshold);
}

void LCDLIMVEC(LimiterFunction psi, const Array1<float>& u, const Array1<float>& v, Array1<float>& dux,
               Array1<float>& duy, Array1<float>& dvx, Array1<float>& dvy) {
  limit_faces<2>(psi, {Pair{&u, &dux, &duy}, Pair{&v, &dvx, &dvy}}, Rule::Local, Rule::Local);
}

}  // namespace tqr
