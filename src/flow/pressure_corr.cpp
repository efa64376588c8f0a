// Pressure-correction equation of the implicit step (consistent form): momentum-interpolation
// quantities from the momentum equations just solved, face coefficients, predicted face fluxes,
// and the source as minus each cell's volume imbalance, with a deferred skewness correction on
// joint and polygonal cells (gradients of the previous outer iteration's correction).
#include <algorithm>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "flow/flow_imp_private.h"
#include "geospatial/geo.h"
#include "geospatial/skew_offset.h"
#include "interpolation/interpolation.h"

namespace tqr {

void COEFSOURCESINK_PP() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const int n = g.ncells;
  const float relax = f.relaxsolv(2);
  const bool skew = f.skewcor;

#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      float s = 0.0f;
      for (int k = 1; k <= g.ncface(i); ++k) s += f.acoef(k, i);
      const float kk = static_cast<float>(f.iwet(i)) * relax / std::max(s - f.sp(i), 1.0e-6f);
      f.dcoef(i) = g.areap(i) * kk;
      f.anbratio(i) = kk * s;
      const float w = static_cast<float>(f.iwet(i));
      f.uhat(i) = (f.u(i) + f.dcoef(i) * f.h(i) * f.dpx(i)) * w;
      f.vhat(i) = (f.v(i) + f.dcoef(i) * f.h(i) * f.dpy(i)) * w;
    }
    // Without the skewness correction the predicted flux of each face is set with its
    // coefficient (it reads the hat velocities of both sides, complete after the loop above).
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      for (int l = 1; l <= g.nuface(i); ++l) {
        const int k = g.kuface(l, i);
        const int j = g.cell2cell(k, i);
        const int m = g.nbrface(k, i);
        const float w = g_interp.fintp(k, i);
        const bool wet = f.iwet(i) != 0 && f.iwet(j) != 0;
        float a = 0.0f;
        if (wet) {
          const float hk = f.hk(k, i);
          if (j > n) {
            a = hk * hk * g.ds(k, i) * f.dcoef(i) / (1.0f - f.anbratio(i)) / g.dn(k, i);
          } else {
            const float d = (1.0f - w) * f.dcoef(i) + w * f.dcoef(j);
            const float r = (1.0f - w) * f.anbratio(i) + w * f.anbratio(j);
            a = hk * hk * g.ds(k, i) * d / (1.0f - r) / g.dn(k, i);
          }
        }
        f.acoef(k, i) = a;
        f.acoef(m, j) = a;
        if (!skew) {
          const float q = wet ? noskew_wet_flux(i, k, j, w) : 0.0f;
          f.flux(k, i) = q;
          f.flux(m, j) = -q;
        }
      }
    }
  }

  if (skew) FLOW_IMP_FLUX_SKEW();
  BNDFLUX();

  const float c = g_time.ntsch == 1 ? 1.0f : g_time.ctime1;
  const bool skewsrc = skew && (g.ncelljoint > 0 || g.ncellpoly > 0);
  if (skewsrc) FLOW_WORK_SIZE();
  Array2<float>* ppskew = skewsrc ? &g_flow_work.ppskew : nullptr;
  const int njoint = g.ncelljoint, npoly = g.ncellpoly;
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      f.sp(i) = f.sppstat(i);
      float q = 0.0f;
      for (int k = 1; k <= g.ncface(i); ++k) q += f.flux(k, i);
      f.su(i) = c * f.sppstat(i) * f.p(i) + f.suppstat(i) - q;
    }
    if (skewsrc) {
      Array2<float>& ps = *ppskew;
#pragma omp for schedule(static)
      for (int l = 1; l <= njoint; ++l) {
        const int i = g.idcelljoint(l);
        for (int k = 1; k <= g.ncface(i); ++k) ps(k, i) = 0.0f;
      }
#pragma omp for schedule(static)
      for (int i = 1; i <= npoly; ++i)
        for (int k = 1; k <= g.ncface(i); ++k) ps(k, i) = 0.0f;

      // Joint cells: one side of each face, by the offset rule.
#pragma omp for schedule(static)
      for (int l = 1; l <= njoint; ++l) {
        const int i = g.idcelljoint(l);
        if (f.iwet(i) == 0) continue;
        joint_owned_faces(g, i, [&](bool xface, int k, int j, JointSkew s) {
          if (f.iwet(j) == 0) return;
          const Array1<float>& gpp = xface ? f.dppy : f.dppx;
          const int m = g.nbrface(k, i);
          if (s.side == SkewSide::kOwner) {
            const float v = s.offset * f.acoef(k, i) * gpp(i);
            ps(k, i) = -v;
            ps(m, j) = v;
          } else if (s.side == SkewSide::kNeighbour) {
            const float v = s.offset * f.acoef(k, i) * gpp(j);
            ps(k, i) = v;
            ps(m, j) = -v;
          }
        });
      }
      // Polygonal cells: both sides.
#pragma omp for schedule(static)
      for (int i = 1; i <= npoly; ++i) {
        if (f.iwet(i) == 0) continue;
        for (int e = 1; e <= g.nuface(i); ++e) {
          const int k = g.kuface(e, i);
          const int j = g.cell2cell(k, i);
          if (f.iwet(j) == 0) continue;
          const int m = g.nbrface(k, i);
          const float v = f.acoef(k, i) * (poly_skew(g, m, j, f.dppx(j), f.dppy(j)) -
                                           poly_skew(g, k, i, f.dppx(i), f.dppy(i)));
          ps(k, i) = v;
          ps(m, j) = -v;
        }
      }
      // The fixed factor 0.2 is independent of pcorfac.
#pragma omp for schedule(static)
      for (int l = 1; l <= njoint; ++l) {
        const int i = g.idcelljoint(l);
        float s = 0.0f;
        for (int k = 1; k <= g.ncface(i); ++k) s += ps(k, i);
        f.su(i) += 0.2f * s;
      }
#pragma omp for schedule(static)
      for (int i = 1; i <= npoly; ++i) {
        float s = 0.0f;
        for (int k = 1; k <= g.ncface(i); ++k) s += ps(k, i);
        f.su(i) += 0.2f * s;
      }
    }
  }
}

}  // namespace tqr
