// Transport capacity of every size class: the depth-averaged concentration CtstarP (kg/m3) that
// the current (and waves) would carry in equilibrium over a bed of that class alone, and the
// suspended share rsk of that transport. One parallel loop over the active cells per call, the
// class loop inside; per-cell wave quantities are formed once per cell.
#include <cmath>

#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "sediment/sed_lib.h"
#include "sediment/sed_lundvant.h"
#include "steering/wave_breaking.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"

namespace tqr {

namespace {

// A cell that takes no part: no capacity, all of it counted as suspended.
inline void no_capacity(SED_DEF& s, int i, int ns) {
  for (int k = 1; k <= ns; ++k) {
    s.CtstarP(i, k) = 0.0f;
    s.rsk(i, k) = 1.0f;
  }
}

// Scaled rates to capacity and suspended fraction; F is the floor of h U.
inline void rates_to_capacity(SED_DEF& s, int i, int k, float qb, float qs, float hu, float F) {
  qb *= s.scalebed;
  qs *= s.scalesus;
  s.CtstarP(i, k) = std::min(s.rhosed * (qb + qs) / std::max(hu, F), s.cmax);
  s.rsk(i, k) = qs / (qb + qs + 1.0e-15f);
}

}  // namespace

// The common cell loop of the capacity formulas that give bed and suspended rates: dry cells take
// no capacity; for a wet cell `cell_rates`(i, h, U) forms the cell's quantities once and returns
// the per-class rate function (k, qb, qs); F is the floor of h U.
template <class CellRates>
void capacity_from_rates(float F, CellRates cell_rates) {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const int n = g_geo.ncells, ns = s.nsed;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (f.iwet(i) == 0) {
      no_capacity(s, i, ns);
      continue;
    }
    const float h = f.h(i), U = f.uv(i);
    const auto rates = cell_rates(i, h, U);
    for (int k = 1; k <= ns; ++k) {
      float qb = 0.0f, qs = 0.0f;
      rates(k, qb, qs);
      rates_to_capacity(s, i, k, qb, qs, h * U, F);
    }
  }
}

void SEDCAPAC_VANRIJN() {
  const SED_DEF& s = g_sed;
  const WAVE_DEF& w = g_wave;
  const float g = g_flow.grav, sg = s.sgrav;
  if (!sed_waves_in_run()) {
    capacity_from_rates(1.0e-15f, [&](int i, float h, float U) {
      return [&, i, h, U](int k, float& qb, float& qs) {
        SEDTRANS_CUR_VANRIJN(g, h, U, sg, s.diam(k), s.diam(k), s.dstar(k), s.varsigma(i, k), qb, qs);
      };
    });
  } else {
    capacity_from_rates(1.0e-15f, [&](int i, float h, float U) {
      return [&, i, h, U](int k, float& qb, float& qs) {
        SEDTRANS_WAVCUR_VANRIJN(g, h, U, w.Worb(i), w.Wper(i), sg, s.diam(k), s.diam(k), s.dstar(k),
                                s.varsigma(i, k), qb, qs);
      };
    });
  }
}

void SEDCAPAC_SOULSBY() {
  const SED_DEF& s = g_sed;
  const WAVE_DEF& w = g_wave;
  const float g = g_flow.grav, sg = s.sgrav;
  if (!sed_waves_in_run()) {
    capacity_from_rates(1.0e-5f, [&](int i, float h, float U) {
      return [&, i, h, U](int k, float& qb, float& qs) {
        SEDTRANS_CUR_SOULSBY(g, h, U, sg, s.diam(k), s.diam(k), s.dstar(k), s.varsigma(i, k), qb, qs);
      };
    });
  } else {
    capacity_from_rates(1.0e-5f, [&](int i, float h, float U) {
      // Drag coefficient over a 0.6 mm roughness (never above the depth, so the log stays >= 0).
      const float z0 = std::min(h, 0.0006f);
      const float a = 0.4f / (std::log(h / z0) - 1.0f);
      const float Cd = a * a;
      const float Urms = w.Worbrep(i) / std::sqrt(2.0f);
      return [&, i, h, U, Cd, Urms](int k, float& qb, float& qs) {
        SEDTRANS_WAVCUR_SOULSBY(g, h, U, Cd, Urms, sg, s.diam(k), s.diam(k), s.dstar(k),
                                s.varsigma(i, k), qb, qs);
      };
    });
  }
}

void SEDCAPAC_WATANABE() {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const FRIC_DEF& fr = g_fric;
  const WAVE_DEF& w = g_wave;
  const int n = g_geo.ncells, ns = s.nsed;
  const float g = f.grav, sg = s.sgrav;
  const bool waves = sed_waves_in_run();
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const float h = f.h(i), U = f.uv(i);
    if (static_cast<float>(f.iwet(i)) * U <= 1.0e-4f) {
      no_capacity(s, i, ns);
      continue;
    }
    float tau = fr.taub(i);
    if (waves) {
      const float phi = std::fabs(w.waveangle(i) - std::atan2(f.v(i), f.u(i)));
      SHEARWATANABECW(f.rhow, s.d50(i), fr.taub(i), phi, w.Worb(i), w.Wper(i), tau);
    }
    for (int k = 1; k <= ns; ++k) {
      float q = 0.0f;
      SEDTRANS_WAVCUR_WATANABE(U, tau, s.taucr(k), s.varsigma(i, k), q);
      const float c = s.rhosed * q / std::max(U * h, 1.0e-15f);
      // The van Rijn formula of the same flow splits the total into bed and suspended load.
      float qb = 0.0f, qs = 0.0f;
      if (waves)
        SEDTRANS_WAVCUR_VANRIJN(g, h, U, w.Worb(i), w.Wper(i), sg, s.diam(k), s.diam(k), s.dstar(k),
                                s.varsigma(i, k), qb, qs);
      else
        SEDTRANS_CUR_VANRIJN(g, h, U, sg, s.diam(k), s.diam(k), s.dstar(k), s.varsigma(i, k), qb, qs);
      const float r = qs / std::max(qb + qs, 1.0e-15f);
      s.rsk(i, k) = r;
      s.CtstarP(i, k) = std::min((r * s.scalesus + (1.0f - r) * s.scalebed) * c, s.cmax);
    }
  }
}

// Lund-VANT: per wet cell the stresses once, then the suspended and bed-load rates of every
// class divided by its hiding-exposure factor; with wave-induced transport the cross-shore rates
// of undertow, roller and asymmetry give QwsP (0 where the waves or the depth are too small and
// at dry cells). The routines are stateless, so the cell loop runs in parallel.
void SEDCAPAC_LUNDVANT() {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const WAVE_DEF& w = g_wave;
  const int n = g_geo.ncells, ns = s.nsed;
  const float g = f.grav, rhos = s.rhosed, rhow = f.rhow, hmin = f.hmin;
  const bool waves = sed_waves_in_run();
  const bool cross = waves && s.wavesedtrans && s.QwsP.size() > 0 && w.Wlen.size() > 0 &&
                     w.Whgt2.size() > 0 && w.Worbrep.size() > 0 && w.Wper.size() > 0;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (f.iwet(i) == 0) {
      no_capacity(s, i, ns);
      if (cross)
        for (int k = 1; k <= ns; ++k) s.QwsP(i, k) = 0.0f;
      continue;
    }
    const float h = f.h(i), U = f.uv(i);
    float Uw = 0.0f, T = 10.0f, phi = 0.0f, Db = 0.0f;
    if (waves) {
      if (w.waveangle.size() > 0) phi = std::fabs(w.waveangle(i) - std::atan2(f.v(i), f.u(i)));
      Uw = w.Worb(i);
      if (w.Wper.size() > 0) T = w.Wper(i);
      if (w.wavediss.size() > 0) Db = std::max(w.wavediss(i), 0.0f);  // a negative dissipation counts as none
    }
    LundShear sh;
    SHEARLUND(1, g, h, U, Uw, T, phi, rhos, rhow, s.d50(i), sh);
    float Hrms = 0.0f, Qb = 0.0f, wgt = 0.0f;
    const bool cell_cross = cross && w.Whgt(i) > 2.0f * hmin && h > 3.0f * hmin;
    if (cross) {
      Hrms = w.Whgt(i) / 1.4142135f;
      BRKWAVRATIO(h, Hrms, w.Wlen(i), 0.78f, Qb);
      const float r = std::min(std::max(h / std::max(w.Whgt2(i), 0.01f) - 1.0f, 0.0f) / 2.0f, 1.0f);
      wgt = 0.5f + 0.5f * std::cos(3.14159265f * r);
    }
    const float D = waves ? U * h + 1.0e-15f : std::max(U * h, 1.0e-15f);
    for (int k = 1; k <= ns; ++k) {
      float cR, eps, qs, zs, usc, usw, qb;
      SUSPLUND(g, h, U, Uw, rhos, rhow, s.diam(k), s.wsfall(k), s.dstar(k), sh, Db, s.taucr(k), cR,
               eps, qs, zs, usc, usw);
      BEDLUND(g, rhos, rhow, sh.tauc_s, sh.taucw_s, sh.taucwmax_s, s.taucr(k), qb);
      s.crefk(i, k) = cR;
      s.epsk(i, k) = eps;
      const float vs = s.varsigma(i, k);
      qb = s.scalebed * qb / vs;
      qs = s.scalesus * qs / vs;
      s.CtstarP(i, k) = std::min(rhos * (qb + qs) / D, s.cmax);
      s.rsk(i, k) = std::max(qs, 1.0e-15f) / std::max(qb + qs, 1.0e-15f);
      if (cross) {
        float q = 0.0f;
        if (cell_cross) {
          float Uu, Uuht, qsu, qsr, qbu, qba;
          CROSSMEAN(h, w.Whgt(i), w.Wper(i), w.Wlen(i), Qb, rhos, rhow, s.diam(k), s.wsfall(k), sh.fc,
                    s.taucr(k), sh.taucw_s, sh.taucwmax_s, cR, eps, Uu, Uuht, qsu, qsr, qbu);
          ASYMMETRY(g, h, Hrms, w.Wper(i), w.Wlen(i), w.Worbrep(i), rhos, rhow, s.diam(k), sh.fw,
                    s.taucr(k), sh.taucw_s, sh.taucwmax_s, qba);
          q = rhos * (wgt * (qsr * s.wavfacsuson - qsu * s.wavfacsusoff - qbu * s.wavfacbedoff) +
                      qba * s.wavfacbedon);
        }
        s.QwsP(i, k) = q;
      }
    }
  }
}

void SED_CAPACITY() {
  switch (g_sed.icapac) {
    case 1: SEDCAPAC_LUNDVANT(); break;
    case 2: SEDCAPAC_VANRIJN(); break;
    case 3: SEDCAPAC_WATANABE(); break;
    case 4: SEDCAPAC_SOULSBY(); break;
    case 5: WUCAPAC(); break;
    case 6: SEDCAPAC_DUN2MAR(); break;
    default: break;
  }
}

}  // namespace tqr
