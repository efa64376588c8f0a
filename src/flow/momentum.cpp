// Momentum equations of the implicit step: the static sources of the step, the coefficients and
// sources of every outer iteration and the deferred correction of the advection scheme.
//
// The equations are non-conservative: the diagonal time term uses the depths of the earlier time
// levels, which by continuity equals the new-level term plus the net outflow of the cell.
#include <utility>

#include "derivatives/derivatives.h"
#include "flow/flow.h"
#include "flow/flow_imp_private.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "meteorological/met.h"
#include "schemes/conv_coef.h"
#include "schemes/defcorr.h"
#include "steering/wave_fields.h"
#include "utilities/run_def.h"

namespace tqr {

void FLOW_SRCSNK_STATIC(float a, float b) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const TIME_DEF& t = g_time;
  const MET_DEF& m = g_met;
  const bool waves = g_run.couplingmode > 2 && g_wave.wavestrx.size() > 0;
  const bool windconst = m.windlagrangian == 0 && m.windcurveon;
  const bool windcells = m.windlagrangian == 0 && !m.windcurveon && (m.metstawind || m.windfieldon);
  const int n = g.ncells;
  // One pass: the time-level terms, then the forcing of the cell (the same additions in the same
  // order as separate passes would make).
  const bool twolevel = t.ntsch == 1;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const float A = g.areap(i);
    // A cell dry at the previous level enters with the water it held then, not with the level it
    // showed; the level before that was stored the same way when it wetted.
    const int w1 = f.iwet1(i);
    const float h1 = HELD_DEPTH(f.h1(i), w1), p1 = HELD_PRESSURE(f.p1(i), g.zb(i), w1, i);
    if (twolevel) {
      const float c = h1 * A * b;
      f.spuvstat(i) = -c;
      f.sustat(i) = f.u1(i) * c;
      f.svstat(i) = f.v1(i) * c;
      f.sppstat(i) = -A * a;
      f.suppstat(i) = p1 * A * a;
    } else {
      const float h2 = HELD_DEPTH(f.h2(i), w1), p2 = HELD_PRESSURE(f.p2(i), g.zb(i), w1, i);
      const float c = t.ctime2 * h1 * A * b;
      const float bb = t.ctime3 * h2 * A * b;
      f.spuvstat(i) = bb - c;
      f.sustat(i) = c * f.u1(i) - bb * f.u2(i);
      f.svstat(i) = c * f.v1(i) - bb * f.v2(i);
      f.sppstat(i) = -A * a;
      f.suppstat(i) = (t.ctime2 * p1 - t.ctime3 * p2) * A * a;
    }
    if (waves) {
      f.sustat(i) += g_wave.wavestrx(i) * A;
      f.svstat(i) += g_wave.wavestry(i) * A;
    }
    if (windconst) {
      f.sustat(i) += m.tauwindconstx * A;
      f.svstat(i) += m.tauwindconsty * A;
    } else if (windcells) {
      f.sustat(i) += m.tauwindx(i) * A;
      f.svstat(i) += m.tauwindy(i) * A;
    }
  }
}

namespace {

// The body of COEFFSOURCESINK_UV for one coefficient function; `coef` is a known function here,
// inlined into the face loop, so the loop needs no indirect call per face.
template <class Coef>
void coeffsourcesink_uv(Coef coef) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  FRIC_DEF& r = g_fric;
  const MET_DEF& m = g_met;
  const int n = g.ncells;
  const bool lagrangian = m.windlagrangian == 1;
  const bool lagconst = lagrangian && m.windcurveon;
  const bool lagcells = lagrangian && !m.windcurveon && (m.metstawind || m.windfieldon);
  const bool wavefric = g_run.couplingmode > 2 && f.wavemassflux;
  const bool atmpres = m.metstapres || m.presfieldon;
  const float rhowinv = atmpres ? 1.0f / f.rhow : 0.0f;
  // Raw views of the arrays of the pass (same elements, same arithmetic).
  const float* __restrict areap = raw1(g.areap);
  const float* __restrict h = raw1(std::as_const(f.h));
  const float* __restrict u = raw1(std::as_const(f.u));
  const float* __restrict v = raw1(std::as_const(f.v));
  const float* __restrict fcor = raw1(std::as_const(f.fcor));
  const float* __restrict dpx = raw1(std::as_const(f.dpx));
  const float* __restrict dpy = raw1(std::as_const(f.dpy));
  const float* __restrict sustat = raw1(std::as_const(f.sustat));
  const float* __restrict svstat = raw1(std::as_const(f.svstat));
  const float* __restrict spuvstat = raw1(std::as_const(f.spuvstat));
  const float* __restrict bsfac = raw1(std::as_const(r.bsfac));
  const float* __restrict cfrict = raw1(std::as_const(r.cfrict));
  const float* __restrict uelwc = raw1(std::as_const(r.uelwc));
  const int* __restrict ncface = raw1(g.ncface);
  float* __restrict su = raw1(f.su);
  float* __restrict sv = raw1(f.sv);
  float* __restrict sp = raw1(f.sp);
  float* __restrict bedfcoef = raw1(r.bedfcoef);
  const Raw2<const float> visk = raw2(std::as_const(f.visk)), hk = raw2(std::as_const(f.hk));
  const Raw2<const float> dsxy = raw2(g.dsxy), flux = raw2(std::as_const(f.flux));
  const Raw2<float> acoef = raw2(f.acoef);
  // One pass over the cells: coefficients, then the optional sources of the cell in a fixed order
  // (kept in locals and stored once).
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const float A = areap[i];
    const float hA = h[i] * A;
    float sui = (fcor[i] * v[i] - dpx[i]) * hA + sustat[i];
    float svi = (-dpy[i] - fcor[i] * u[i]) * hA + svstat[i];
    const float bf = bsfac[i] * cfrict[i] * uelwc[i] * A;
    bedfcoef[i] = bf;
    float spi = spuvstat[i] - bf;
    const int nk = ncface[i];
    for (int k = 1; k <= nk; ++k) {
      const float d = visk(k, i) * hk(k, i) * dsxy(k, i);
      acoef(k, i) = coef(d, flux(k, i));
    }
    if (lagconst) {
      sui += (m.wndconstx + f.us(i)) * m.windcoef(i);
      svi += (m.wndconsty + f.vs(i)) * m.windcoef(i);
      spi -= m.windcoef(i);
    } else if (lagcells) {
      sui += (m.wndx(i) + f.us(i)) * m.windcoef(i);
      svi += (m.wndy(i) + f.vs(i)) * m.windcoef(i);
      spi -= m.windcoef(i);
    }
    if (wavefric) {
      sui += f.us(i) * bf;
      svi += f.vs(i) * bf;
    }
    if (atmpres) {
      const float c = h[i] * A * rhowinv;
      sui -= m.pressgradx(i) * c;
      svi -= m.pressgrady(i) * c;
    }
    su[i] = sui;
    sv[i] = svi;
    sp[i] = spi;
  }
}

}  // namespace

void COEFFSOURCESINK_UV(float (*fn)(float, float)) {
  // The functions of the schemes in their inline form (the same arithmetic); any other through
  // the pointer.
  if (fn == EXPONENTIALCOEF) {
    // A face where convection dominates has the Peclet number 1 exactly (|F| / |F|): its blend
    // is the same for all such faces, taken once from the same function (through a volatile, so
    // it is evaluated at run time like the others).
    volatile float one = 1.0f;
    const float blend1 = exponential_blend(one);
    return coeffsourcesink_uv([blend1](float d, float q) {
      const float pe = exponential_peclet(d, q);
      return std::max(-q, 0.0f) + d * (pe == 1.0f ? blend1 : exponential_blend(pe));
    });
  }
  if (fn == UPWINDCOEF) return coeffsourcesink_uv([](float d, float q) { return upwind_coef(d, q); });
  if (fn == HYBRIDCOEF) return coeffsourcesink_uv([](float d, float q) { return hybrid_coef(d, q); });
  if (fn == POWERLAWCOEF)
    return coeffsourcesink_uv([](float d, float q) { return powerlaw_coef(d, q); });
  coeffsourcesink_uv(fn);
}

// Deferred correction by scheme and grid kind (gradients of the previous outer iteration).
void MOMENTUM_DEFCOR() {
  FLOW_DEF& f = g_flow;
  const bool regular = g_geo.ncellsimple >= g_geo.ncells;
  FaceFunction nvf = nullptr;
  switch (f.advscheme) {
    case 0: return;
    case 5:
      if (regular) DEFCORHLPAVEC(flow_faces(), f.u, f.v, f.su, f.sv);
      else DEFCORHLPAGRADVEC(flow_faces(), f.u, f.v, f.dux, f.duy, f.dvx, f.dvy, f.su, f.sv);
      return;
    case 6: nvf = GAMMADEFCOR; break;
    case 7: nvf = CUBISTADEFCOR; break;
    case 8: nvf = ALVSMARTDEFCOR; break;
    case 9: nvf = HOABDEFCOR; break;
    default:
      if (!regular) DEFCORPARAGRADVEC(flow_faces(), f.dux, f.duy, f.dvx, f.dvy, f.su, f.sv);
      return;
  }
  if (regular) DEFCORGAMMAVEC(flow_faces(), nvf, f.u, f.v, f.su, f.sv);
  else DEFCORGAMMAGRADVEC(flow_faces(), nvf, f.u, f.v, f.dux, f.duy, f.dvx, f.dvy, f.su, f.sv);
}

void FLOW_CROSSDIFF() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const GRADCOEF_TYPE& op = g_der.gow;
  FLOW_WORK_SIZE();
  Array1<float>&p1 = g_flow_work.cd1, &p2 = g_flow_work.cd2, &p3 = g_flow_work.cd3, &p4 = g_flow_work.cd4;
  const int n = g.ncells;
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      const float c = f.vis(i) * f.h(i);
      p1(i) = c * f.dux(i);
      p2(i) = c * f.dvx(i);
      p3(i) = c * f.duy(i);
      p4(i) = c * f.dvy(i);
    }
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      auto val = [&](const Array1<float>& q, int c) {
        return c <= n && f.iwet(c) == 1 ? q(c) : q(i);
      };
      float sx1 = 0.0f, sx3 = 0.0f, sy2 = 0.0f, sy4 = 0.0f;
      for (int l = 1; l <= op.ncx(i); ++l) {
        const int c = op.icx(l, i);
        sx1 += op.wcx(l, i) * val(p1, c);
        sx3 += op.wcx(l, i) * val(p3, c);
      }
      for (int l = 1; l <= op.ncy(i); ++l) {
        const int c = op.icy(l, i);
        sy2 += op.wcy(l, i) * val(p2, c);
        sy4 += op.wcy(l, i) * val(p4, c);
      }
      f.su(i) += g.areap(i) * (sx1 + sy2);
      f.sv(i) += g.areap(i) * (sx3 + sy4);
    }
  }
}

}  // namespace tqr
