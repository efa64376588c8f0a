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
#include "sediment/sed_private.h"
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
        // The estimate of the iteration takes no class below zero (MIXING_LAYER_TAKES finds what
        // the layers beneath give a class that left more than the layer held).
        const float nk = std::max((s.pbk1(i, k) * d1 + s.dzbk(i, k) - s.pbkstar(i, k) * e) / d, 0.0f);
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

// The mixing layer's composition from the volume of each class in it: what it held and its class
// change, m_k = d1 pbk1_k + dzbk_k, and what crosses its bottom to keep its thickness d.
// Where the bed rises the excess goes down with the previous composition (pbkstar = pbk1); where
// it falls the layers beneath give what the layer lost, with their own composition, layer 2 first.
// That keeps every class at or above zero unless one class took more than the layer held: then
// the layers beneath give as much more as that class needs (a class cannot leave the bed faster
// than the bed uncovers it) and the layer, mixed, sends its excess down; where the bed rises
// while one class left more than its share would, the excess goes down mixed. The fractions are
// those volumes over d. With the bed composition on, layer 2 takes what went down and every layer
// beneath gives what was taken (BEDGRAD then splits or merges layer 2); a class that the whole
// column cannot give stops the run naming the cell. Cells that dried in the step take the
// sediment they held at the same thickness.
void MIXING_LAYER_TAKES() {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const int n = g_geo.ncells, ns = s.nsed;
  const int nl = static_cast<int>(std::min<long>(s.nlay, std::min<long>(s.pbk.size(), s.db.extent(2))));
  const bool layers = s.calcbedcomp && nl >= 2;
  Array2<float>& p1 = s.pbk(1);
  int bad = n + 1, badk = 0;
  // Round-off of a class volume (m) below which a shortfall counts as none.
  constexpr double kTiny = 1.0e-9;
#pragma omp parallel for schedule(static) reduction(min : bad)
  for (int i = 1; i <= n; ++i) {
    const bool wet = f.iwet(i) != 0;
    if (!wet && s.dzb(i) == 0.0f) continue;
    const double d1 = s.db1(i, 1);
    if (!wet) s.db(i, 1) = s.db1(i, 1);
    const double d = s.db(i, 1);
    constexpr int kMax = 64;
    double m[kMax + 1], star[kMax + 1];
    const int nk = std::min(ns, kMax);
    double M = 0.0;
    bool shortfall = false;
    for (int k = 1; k <= nk; ++k) {
      m[k] = static_cast<double>(s.pbk1(i, k)) * d1 + s.dzbk(i, k);
      M += m[k];
      shortfall = shortfall || m[k] < -kTiny;
    }
    const double e = M - d;  // movement of the layer's bottom
    double T = 0.0;          // taken from the layers beneath
    if (e < 0.0 || shortfall) {
      // Take from layer 2 down: at least -e, and what every short class needs.
      for (int l = 2; l <= std::max(nl, 2); ++l) {
        const double avail = layers ? static_cast<double>(s.db(i, l)) : (l == 2 ? 1.0e30 : 0.0);
        double need = e < 0.0 ? -e - T : 0.0;
        for (int k = 1; k <= nk; ++k) {
          const double q = s.pbk(l)(i, k);
          if (m[k] < -kTiny && q > 0.0) need = std::max(need, -m[k] / q);
        }
        if (!(need > 0.0)) break;
        const double x = std::min(need, std::max(avail, 0.0));
        if (!(x > 0.0)) continue;
        for (int k = 1; k <= nk; ++k) m[k] += static_cast<double>(s.pbk(l)(i, k)) * x;
        T += x;
        if (layers) {
          s.db(i, l) = static_cast<float>(avail - x);
          if (l >= 3) s.db1(i, l) = s.db(i, l);  // BEDGRAD reads the layers beneath from db1
        }
      }
      M = 0.0;
      for (int k = 1; k <= nk; ++k) {
        if (m[k] < 0.0) {
          if (m[k] < -kTiny) bad = std::min(bad, i);
          m[k] = 0.0;
        }
        M += m[k];
      }
    }
    // What goes down: the previous composition, or the layer mixed where that would take more
    // of a class than the layer holds (or the layer took from beneath).
    const double down = M - d;
    bool mixed = T > 0.0 && down > 0.0;
    if (down > 0.0 && !mixed)
      for (int k = 1; k <= nk; ++k) mixed = mixed || m[k] - s.pbk1(i, k) * down < 0.0;
    double sum = 0.0;
    for (int k = 1; k <= nk; ++k) {
      star[k] = down > 0.0 ? (mixed ? m[k] / M : static_cast<double>(s.pbk1(i, k))) : 0.0;
      const double v = std::max(m[k] - star[k] * std::max(down, 0.0), 0.0);
      m[k] = v;
      sum += v;
    }
    for (int k = 1; k <= nk; ++k) {
      p1(i, k) = static_cast<float>(sum > 0.0 ? m[k] / sum : static_cast<double>(s.pbk1(i, k)));
      s.pbkstar(i, k) = static_cast<float>(star[k]);
    }
    if (layers && down > 0.0) {
      // Layer 2 takes what went down on top of what it kept.
      const double t2 = std::max(static_cast<double>(s.db(i, 2)), 0.0), t = t2 + down;
      for (int k = 1; k <= nk; ++k)
        s.pbk(2)(i, k) = static_cast<float>((static_cast<double>(s.pbk(2)(i, k)) * t2 + star[k] * down) / t);
      s.db(i, 2) = static_cast<float>(t);
    }
  }
  if (bad <= n) {
    for (int k = 1; k <= ns; ++k) {
      double v = static_cast<double>(s.pbk1(bad, k)) * s.db1(bad, 1) + s.dzbk(bad, k);
      for (int l = 2; l <= nl; ++l) v += static_cast<double>(s.pbk(l)(bad, k)) * s.db(bad, l);
      if (v < 0.0 && badk == 0) badk = k;
    }
    sed::state_error("MIXING_LAYER_TAKES", "a class eroded beyond what the bed holds of it", bad, badk);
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
