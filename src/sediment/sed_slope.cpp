// Bed-slope effects: the gravity-driven slope transport carried by the bed load (slope source
// Sb), Dey's correction of the critical condition for motion (on varsigma) and Bailard's
// correction of the bed-load and suspended parts of the capacity.
#include "sediment/sed_slope.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "boundaries/boundaries.h"
#include "derivatives/face_gradient.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "interpolation/interpolation.h"
#include "sediment/sediment.h"
#include "utilities/array_views.h"

namespace tqr {

namespace {
constexpr float kMinSpeed = 1.0e-4f;  // no slope correction in slower currents, m/s
}

float CRITSLPCOR_DEY(float sL, float sT, float t) {
  const float a = std::max(1.0f + sL / t, 0.0f);
  const float b = std::max(1.0f - std::fabs(sT) / t, 0.0f);
  return std::pow(a, 0.75f) * std::pow(b, 0.37f);
}

void BEDSLOPECOR_DEY() {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells, ns = s.nsed;
  const float t = s.reposeangle, vmin = s.hidexpmin;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const float U = f.uv(i);
    if (!(U > kMinSpeed)) continue;
    const float sL = (g.dzbx(i) * f.u(i) + g.dzby(i) * f.v(i)) / U;
    const float sT = (g.dzby(i) * f.u(i) - g.dzbx(i) * f.v(i)) / U;
    const float m = CRITSLPCOR_DEY(sL, sT, t);
    // The capacity formulas divide by the factor: it never falls below the hiding limit.
    for (int k = 1; k <= ns; ++k) s.varsigma(i, k) = std::max(m * s.varsigma(i, k), vmin);
  }
}

void BEDSLOPECOR_BAILARD() {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const Array1<float>& uelwc = g_fric.uelwc;
  const int n = g.ncells, ns = s.nsed;
  const float cb = s.slopecoefbed, cs = s.slopecoefsus;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const float U = f.uv(i);
    if (!(U > kMinSpeed)) continue;
    const float sL = (g.dzbx(i) * f.u(i) + g.dzby(i) * f.v(i)) / U;
    const float fb = 1.0f - cb * sL;
    const float e = uelwc(i) * cs * sL;
    for (int k = 1; k <= ns; ++k) {
      const float P = s.CtstarP(i, k);
      if (!(P >= 1.0e-5f)) continue;
      const float r = s.rsk(i, k);
      const float fs = 1.0f - e / s.wsfall(k);
      const float bed = (1.0f - r) * fb * P, sus = r * fs * P;
      const float c = bed + sus;
      s.CtstarP(i, k) = c;
      s.rsk(i, k) = sus / std::max(c, 1.0e-6f);
    }
  }
}

void BEDSLOPE() {
  SED_DEF& s = g_sed;
  FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const BND_DEF& b = g_bnd;
  const int n = g.ncells, ns = s.nsed;
  const float coef = s.slopecoef;
  const der::PolygonFaces faces{n,                 raw1(std::as_const(f.iwet)), raw1(g.nuface), raw2(g.kuface),
                                raw2(g.cell2cell), raw2(g.nbrface),             raw2(std::as_const(g_interp.fintp))};
  for (int ks = 1; ks <= ns; ++ks) {
#pragma omp parallel
    {
#pragma omp for schedule(static)
      for (int i = 1; i <= n; ++i) s.qbk(i, ks) = (1.0f - s.rsk(i, ks)) * f.h(i) * f.uv(i) * s.Ctk(i, ks);
      // Each face once, from the cell that owns it, written on both sides.
      der::polygon_owned_faces(faces, [&](const der::PolygonFace& e) {
        const int i = e.i, k = e.k, nb = e.j;
        const float qi = s.qbk(i, ks), qn = s.qbk(nb, ks);
        float q = 0.0f;
        if (qi > 1.0e-10f && qn > 1.0e-10f) {
          const float w = e.w;
          q = 1.0f / ((1.0f - w) / qi + w / qn);
        }
        const float a = static_cast<float>(f.iwet(i) * f.iwet(nb)) * g.dsxy(k, i) * q;
        f.acoef(k, i) = a;
        f.acoef(e.m, nb) = a;
      });
    }
    // No slope transport through open boundaries.
    for (int m = 1; m <= b.nbndstr && m <= b.bnd_str.size(); ++m) {
      const BND_TYPE& str = b.bnd_str(m);
      for (int j = 1; j <= str.nbndcells; ++j) f.acoef(str.faces(j), str.cells(j)) = 0.0f;
    }
    // Exposed hard bottom: sediment may slide onto it from a higher neighbour, never off it.
    const int nh = static_cast<int>(std::min<long>(s.nhardbottom, s.idhardbottom.size()));
    for (int j = 1; j <= nh; ++j) {
      const int i = s.idhardbottom(j);
      if (g.zb(i) > s.hardzb(i)) continue;
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int nb = g.cell2cell(k, i);
        if (g.zb(nb) <= s.hardzb(nb) || g.zb(i) > g.zb(nb)) {
          f.acoef(k, i) = 0.0f;
          f.acoef(g.nbrface(k, i), nb) = 0.0f;
        }
      }
    }
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
      float sum = 0.0f;
      for (int k = 1; k <= g.ncface(i); ++k) sum += f.acoef(k, i) * (s.zb1(g.cell2cell(k, i)) - s.zb1(i));
      s.Sb(i, ks) = coef * sum / g.areap(i);
    }
  }
}

}  // namespace tqr
