// Adaptation coefficient alphat of the class equations: the concentration relaxes to its capacity
// at the rate alphat ws / h, with alphat from an adaptation length (or time) by the total-load
// method; the mixed methods build the total length from a bed-load and a suspended-load length.
#include <algorithm>

#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "sediment/sed_lib.h"
#include "sediment/sediment.h"

namespace tqr {

namespace {

// Mixture settling velocity per cell: the class velocity for one grain size, otherwise the
// settling velocity of the cell's median diameter.
Array1<float>& mixture_settling() {
  static Array1<float> wm;
  SED_DEF& s = g_sed;
  const int nD = g_geo.ncellsD, n = g_geo.ncells;
  if (wm.size() != nD) wm.resize(nD, 0.0f);
  if (s.singlesize || s.nsed <= 1) {
    wm.fill(s.wsfall(1));
  } else {
    for (int i = 1; i <= n; ++i)
      wm(i) = FALLVEL_SOULSBY(g_flow.viscos, s.d50(i), s.d50(i) * s.dstarfac, 0.0f);
  }
  return wm;
}

}  // namespace

void ADAPTLENBED() {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const int n = g_geo.ncells;
  const float lmin = 5.0f * f.hdry;
  const int m = s.iadaptbed;
  if (m != 2 && m != 4 && m != 5) return;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    float L = s.vLbed(i);
    if (m == 2)
      L = f.h(i) / s.tbed;
    else if (m == 4)
      L = s.dzb(i) > 0.0f ? s.lendepobed : s.lenerosbed;
    else
      L = s.depthfacbed * f.h(i);
    s.vLbed(i) = std::max(L, lmin);
  }
}

void ADAPTLENSUS(const Array1<float>& wm) {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const FRIC_DEF& fr = g_fric;
  const int n = g_geo.ncells;
  const float lmin = 5.0f * f.hdry;
  const int m = s.iadaptsus;
  if (m < 2 || m > 8) return;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const float h = f.h(i), U = f.uv(i), ws = wm(i);
    float L = 0.0f;
    switch (m) {
      case 2: L = h / s.tsus; break;
      case 3: L = U * h / (ws * s.alphasus); break;
      case 4: L = s.dzb(i) > 0.0f ? s.lendeposus : s.lenerossus; break;
      case 5: L = U * h / (ADAPTSUSP_ARMANINI_DISILVIO(f.sqrtgrav, h, s.d90(i), ws, fr.ustar(i)) * ws); break;
      case 6: L = U * h / (ADAPTSUSP_LIN(ws, fr.ustar(i)) * ws); break;
      case 7: L = ADAPTSUSP_GALLAPPATTI(h, U, ws, fr.ustar(i)) * U; break;
      default: L = std::max(0.05f * h / ws, 0.2f) * U; break;
    }
    s.vLsus(i) = std::max(L, lmin);
  }
}

void ADAPTCOEF() {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const int n = g_geo.ncells;
  const Array1<float>& wm = mixture_settling();
  const int m = s.iadapttot;
  if (m < 1 || m > 6) return;
  if (m >= 5) {
    ADAPTLENBED();
    ADAPTLENSUS(wm);
  }
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const float W = static_cast<float>(f.iwet(i)), h = f.h(i), U = f.uv(i), ws = wm(i);
    float a = 0.0f;
    switch (m) {
      case 1: a = W * U * h / (ws * s.lentot); break;
      case 2: a = W * h / (ws * s.ttot); break;
      case 3: a = W * U * h / (s.vLtot(i) * ws); break;
      case 4: a = W * U * h / ((s.dzb(i) > 0.0f ? s.lendepotot : s.lenerostot) * ws); break;
      case 5:
        s.vLtot(i) = std::max(s.vLbed(i), s.vLsus(i));
        a = W * U * h / (s.vLtot(i) * ws);
        break;
      default:
        s.vLtot(i) = s.rs(i) * s.vLsus(i) + (1.0f - s.rs(i)) * s.vLbed(i);
        a = W * U * h / (s.vLtot(i) * ws);
        break;
    }
    s.alphat(i) = a;
  }
}

}  // namespace tqr
