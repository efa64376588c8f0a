// Bed change of the step from erosion minus deposition: one grain size, or a mixture solved
// together with the new mixing-layer composition; and the hard-bottom cut of the capacity.
// dzb is the change of the whole step (positive deposition); the step applies zb = zb1 + dzb.
#include <algorithm>
#include <cmath>
#include <limits>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "sediment/sediment.h"

namespace tqr {

void BEDCHANGE() {
  SED_DEF& s = g_sed;
  const int n = g_geo.ncells;
  const float F = ((s.morfac * g_time.dtime) / s.solidfrac) / s.rhosed;
  const float ws = s.wsfall(1);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i)
    s.dzb(i) = ((s.Ctk(i, 1) - s.Ctkstar(i, 1)) * s.alphat(i) * ws + s.Sb(i, 1)) * F;
}

void BEDCHANGESORT() {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const int n = g_geo.ncells, ns = s.nsed;
  const float m = s.morfac * g_time.dtime;
  const float rs = s.rhosed * s.solidfrac;
  Array2<float>& p1 = s.pbk(1);
  const Array2<float>& p2 = s.pbk(2);
  // Six work vectors of nsed + 1 per thread (capacity, erosion rate, D, A, B, fractions on
  // entry), kept in the module state and grown only when the thread count grows.
  int nth = 1;
#ifdef _OPENMP
  nth = omp_get_max_threads();
#endif
  const long slice = 6L * (ns + 1);
  if (s.wsort.size() < slice * nth) s.wsort.resize(slice * nth, 0.0f);
  float res = s.rspbk;
#pragma omp parallel reduction(max : res)
  {
    int t = 0;
#ifdef _OPENMP
    t = omp_get_thread_num();
#endif
    float* P = s.wsort.data() + slice * t;
    float *E = P + (ns + 1), *D = E + (ns + 1), *A = D + (ns + 1), *B = A + (ns + 1), *q = B + (ns + 1);
    float local = -std::numeric_limits<float>::infinity();
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      if (f.iwet(i) == 0) {
        s.dzb(i) = 0.0f;
        for (int k = 1; k <= ns; ++k) s.dzbk(i, k) = 0.0f;
        continue;
      }
      const float d = s.db(i, 1), d1 = s.db1(i, 1);
      // Material crossing the bottom of the mixing layer: its previous composition while that
      // bottom rises or stays, layer 2's when it sinks (a NaN counts as sinking).
      const bool rising = s.dzb(i) - d + d1 >= 0.0f;
      for (int k = 1; k <= ns; ++k) s.pbkstar(i, k) = rising ? s.pbk1(i, k) : p2(i, k);
      float SA = 0.0f, SB = 0.0f;
      for (int k = 1; k <= ns; ++k) {
        E[k] = s.alphat(i) * s.wsfall(k);
        P[k] = s.Ctkstar(i, k) / std::max(p1(i, k), 1.0e-20f);
        D[k] = E[k] * m * P[k] + rs * d;
        const float C = (d - d1) * s.pbkstar(i, k) + s.pbk1(i, k) * d1;
        A[k] = (s.Sb(i, k) * d + E[k] * (s.Ctk(i, k) * d - P[k] * C)) * m;
        B[k] = E[k] * m * P[k] * s.pbkstar(i, k);
        SA += A[k] / D[k];
        SB += B[k] / D[k];
      }
      const float dzb = SA / (1.0f - SB);
      s.dzb(i) = dzb;
      const float e = dzb - d + d1;
      float sum = 0.0f;
      for (int k = 1; k <= ns; ++k) {
        s.dzbk(i, k) = (B[k] * dzb + A[k]) / D[k];
        q[k] = p1(i, k);
        const float nk = (s.pbk1(i, k) * d1 + s.dzbk(i, k) - s.pbkstar(i, k) * e) / d;
        p1(i, k) = 0.5f * nk + 0.5f * q[k];
        sum += std::max(p1(i, k), 1.0e-20f);
      }
      float r = 0.0f;
      for (int k = 1; k <= ns; ++k) {
        p1(i, k) /= sum;
        r = std::max(r, std::fabs(p1(i, k) - q[k]));
      }
      local = std::max(local, r);
    }
    res = std::max(res, local);
  }
  s.rspbk = res;
}

// BEDCHANGESORT couples the class changes to the mixing layer's next composition, while each class
// equation exchanged with the bed at the composition of the iteration before; booking those
// changes would make or lose sediment in every class. The bed change of class k is instead the
// exchange of its last solve, (Ctk - Ctkstar) alphat ws + Sb, and what that solve left unbalanced
// in the row (ctkrow, made or lost within the solver's tolerance); the total is their sum.
void BEDCHANGE_CLASSES() {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells, ns = s.nsed;
  const float F = ((s.morfac * g_time.dtime) / s.solidfrac) / s.rhosed;
  const bool rows = s.ctkrow.extent(1) >= n && s.ctkrow.extent(2) >= ns;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (f.iwet(i) == 0) continue;  // BEDCHANGESORT left it no change
    float sum = 0.0f;
    for (int k = 1; k <= ns; ++k) {
      const double row = rows ? s.ctkrow(i, k) / g.areap(i) : 0.0;
      const float d = static_cast<float>(
          (static_cast<double>((s.Ctk(i, k) - s.Ctkstar(i, k)) * s.alphat(i) * s.wsfall(k) + s.Sb(i, k)) + row) * F);
      s.dzbk(i, k) = d;
      sum += d;
    }
    s.dzb(i) = sum;
  }
}

// The mixing layer's fractions from the mass of each class in it: what it held, its class change
// and what crossed its bottom, d p = d1 pbk1 + dzbk - pbkstar (dzb - d + d1), divided by their sum
// (1 but for round-off) so that they add up to 1.
void MIXING_LAYER_TAKES() {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const int n = g_geo.ncells, ns = s.nsed;
  Array2<float>& p1 = s.pbk(1);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (f.iwet(i) == 0) continue;
    const float d = s.db(i, 1), d1 = s.db1(i, 1);
    const float e = s.dzb(i) - d + d1;
    float sum = 0.0f;
    for (int k = 1; k <= ns; ++k) {
      p1(i, k) = (s.pbk1(i, k) * d1 + s.dzbk(i, k) - s.pbkstar(i, k) * e) / d;
      sum += std::max(p1(i, k), 1.0e-20f);
    }
    for (int k = 1; k <= ns; ++k) p1(i, k) /= sum;
  }
}

void CHECK_HARDBOTTOM() {
  SED_DEF& s = g_sed;
  const Array1<float>& zb1 = s.zb1;
  const int nh = std::min<long>(s.nhardbottom, s.idhardbottom.size());
  for (int j = 1; j <= nh; ++j) {
    const int i = s.idhardbottom(j);
    if (s.hardzb(i) > zb1(i) + s.dzb(i))
      for (int k = 1; k <= s.nsed; ++k) s.CtstarP(i, k) *= 0.7f;
  }
}

}  // namespace tqr
