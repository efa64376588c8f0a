// Quasi-three-dimensional profiles of the flow cells: vertical eddy viscosities, the surface
// stress of wind and breaking waves, the profile parameters of a cell, and the per-cell drivers.
#include <algorithm>
#include <cmath>

#include "flow/flow.h"
#include "friction/friction.h"
#include "friction/friction_lib.h"
#include "geospatial/geo.h"
#include "meteorological/met.h"
#include "quasi3d/q3d.h"
#include "quasi3d/q3d_private.h"
#include "roller/roller.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "utilities/run_def.h"

namespace tqr {

using namespace q3dlib;

namespace {

// A field value of cell i, 0 where the field is not allocated (module off).
inline float at(const Array1<float>& a, int i) { return i <= a.size() ? a(i) : 0.0f; }

// The size test comes before any wave field of cell i is used, so a run without allocated wave
// arrays counts as a run without waves.
bool waves_on(int i) { return g_run.couplingmode > 2 && i <= g_wave.Whgt.size(); }

// A cell outside the allocated range of iwet counts as dry, and so does any flag other than 1.
bool wet(int i) { return i <= g_flow.iwet.size() && g_flow.iwet(i) == 1; }

}  // namespace

float Q3D_EDDYVERT_MEAN(float h, float taub, float ustars) {
  const Q3D_DEF& q = g_q3d;
  // The max keeps the square root real for a negative depth; the q3dviscel term is then 0.
  return q.q3dvisbase + q.q3dvisshear * h * (taub + ustars) +
         q.q3dviscel * h * std::sqrt(g_flow.grav * std::max(h, 0.0f));
}

// Splits a depth-mean viscosity nu into a linear profile nub + slope * z. The mean of that line is
// nub + slope * h / 2, so nub follows by subtraction: nu = 0.05, h = 2 and slope = 0.03 give nub =
// 0.02. Both results go to Q3D_FLOW_COEF_SURFLOG.
void Q3D_EDDYVERT_BOTTOM_SLOPE(float h, float whgt, float nu, float& nub, float& slope) {
  const Q3D_DEF& q = g_q3d;
  if (!(h > 0.0f)) {
    slope = 0.0f;
    // Without depth there is no gradient to form. The floor keeps nub positive, since it is a
    // divisor later.
    nub = std::max(nu, 1.0e-6f);
    return;
  }
  // The steepest slope allowed: with it the bed value nu - slope * h / 2 comes down exactly to
  // viscos.
  const float limit = 2.0f * (nu - g_flow.viscos) / h;
  const float rel = 0.7071f * whgt / h;
  // Without waves the first form is unbounded: the limit holds.
  slope = rel > 0.0f
              ? std::min(q.q3dslopecoef * std::sqrt(g_flow.grav * h) / rel + q.q3dslopebase, limit)
              : limit;
  nub = std::max(nu - slope * h / 2.0f, 1.0e-6f);
}

// Adds the breaking-wave part and the wind part into one stress vector, then takes the shear
// velocity from the sum. Q3D_PROFILE_COEF needs both before it can set the viscosity.
void SURFACE_WINDWAVE_STRESS(int i, float& taux, float& tauy, float& ustars) {
  const FLOW_DEF& f = g_flow;
  const MET_DEF& m = g_met;
  taux = tauy = 0.0f;
  if (g_run.couplingmode > 2) {
    const WAVE_DEF& w = g_wave;
    const ROL_DEF& r = g_rol;
    const float g = f.grav;
    // A dry cell keeps the drying depth, so that the stress stays finite.
    const float h = std::max(f.h(i), f.hdry);
    // roleffcoef blends two dissipation sources: 0 takes all of wavediss, 1 takes all of the
    // roller term. Dividing by the long-wave speed sqrt(g h) turns the dissipation into a stress.
    const float t = ((1.0f - r.roleffcoef) * at(w.wavediss, i) +
                     r.roleffcoef * g * r.roldisscoef * at(w.rolenergy, i)) *
                    g_q3d.q3dsurffac / std::sqrt(g * h);
    const float s = t * (at(w.Whgt, i) / (2.0f * 1.4142135f)) / h;
    taux = s * at(w.wunitx, i);
    tauy = s * at(w.wunity, i);
  }
  if (m.windlagrangian == 0) {
    if (m.windcurveon) {
      // With windlagrangian at 0 the wind stress is ready-made and is added as it stands. The
      // constant wind takes precedence over the field here, below and in Q3D_PROFILE_COEF.
      taux += m.tauwindconstx;
      tauy += m.tauwindconsty;
    } else if (m.windfieldon) {
      taux += at(m.tauwindx, i);
      tauy += at(m.tauwindy, i);
    }
  } else if (m.windcurveon || m.windfieldon) {
    const float wx = m.windcurveon ? m.wndconstx : at(m.wndx, i);
    const float wy = m.windcurveon ? m.wndconsty : at(m.wndy, i);
    // Here the stress follows from the wind relative to the moving water, so it changes with the
    // current. The coefficient is divided by the cell area to give a value per unit area.
    const float c = at(m.windcoef, i) / g_geo.areap(i);
    taux += c * (wx - f.u(i) + at(f.us, i));
    tauy += c * (wy - f.v(i) + at(f.vs, i));
  }
  ustars = std::sqrt(std::sqrt(taux * taux + tauy * tauy) / f.rhow);
}

// Builds the complete profile description of one cell; the evaluation functions below read only p.
// The order matters: the surface stress gives ustars, ustars enters nu, and nu enters the
// surf-zone coefficients.
void Q3D_PROFILE_COEF(int i, Q3D_PROF& p) {
  const Q3D_DEF& q = g_q3d;
  const FLOW_DEF& f = g_flow;
  const FRIC_DEF& fr = g_fric;
  const WAVE_DEF& w = g_wave;
  p = Q3D_PROF{};
  // A dry cell leaves with the freshly reset p, so nothing from an earlier cell survives. Callers
  // test wet() again before they use the result.
  if (!wet(i)) return;
  const float h = f.h(i);
  p.h = h;
  p.U = f.u(i);
  p.V = f.v(i);
  const bool waves = waves_on(i);

  // Bed stress along the current relative to the wave mass flux; the streaming stress of the
  // wave boundary layer acts against the wave direction.
  float du = 0.0f, dv = 0.0f, ur = 0.0f;
  // du, dv and ur are outputs the call requires; nothing below reads them.
  BED_CURRENT_WAVE_STRESS(at(fr.taub, i), p.U, p.V, at(f.us, i), at(f.vs, i), du, dv, ur, p.taubx,
                          p.tauby);
  if (waves && fr.bblstreaming) {
    const float ts = FRIC_STREAMING_STRESS(f.rhow, at(fr.rough, i), at(w.Worb, i), at(w.Wper, i),
                                           at(w.Wlen, i));
    p.taubx -= ts * at(w.wunitx, i);
    p.tauby -= ts * at(w.wunity, i);
  }
  SURFACE_WINDWAVE_STRESS(i, p.tausx, p.tausy, p.ustars);
  p.nu = Q3D_EDDYVERT_MEAN(h, at(fr.taub, i), p.ustars);

  // Surf zone: breaking waves drive the profile through the surface stress.
  if (waves && q.q3dsurfprof != 0 && at(w.wavediss, i) > 0.001f) {
    if (q.q3dsurfprof == 1) {
      p.code = kQ3dSurfQuad;
      // Example: h = 2, rhow = 1000, nu = 0.01, surface stress 5 and bed stress -1 give a = 0.6
      // and b = -0.2. The surface then runs 2a/3 + b/2 = 0.3 above the depth mean.
      Q3D_FLOW_COEF_SURFQUAD(h, f.rhow, p.nu, p.tausx, p.taubx, p.ax, p.bx);
      Q3D_FLOW_COEF_SURFQUAD(h, f.rhow, p.nu, p.tausy, p.tauby, p.ay, p.by);
    } else {
      p.code = kQ3dSurfLog;
      float nub = 0.0f, slope = 0.0f;
      Q3D_EDDYVERT_BOTTOM_SLOPE(h, at(w.Whgt, i), p.nu, nub, slope);
      Q3D_FLOW_COEF_SURFLOG(h, f.rhow, nub, slope, p.tausx, p.taubx, p.c1x, p.c2x, p.d, p.c3x);
      // Both components share p.d. It depends only on h, nub and slope, which are the same in the
      // two calls, so the second call writes the same value again.
      Q3D_FLOW_COEF_SURFLOG(h, f.rhow, nub, slope, p.tausy, p.tauby, p.c1y, p.c2y, p.d, p.c3y);
    }
    // The surf-zone shape replaces the stream profile, so the log and power parameters stay at
    // their defaults.
    return;
  }
  if (q.q3dstreamprof != 1 && q.q3dstreamprof != 2) return;  // uniform
  p.code = q.q3dstreamprof == 1 ? kQ3dLog : kQ3dPower;

  // Bed part along the current, from the apparent roughness under waves.
  const float speed = std::sqrt(p.U * p.U + p.V * p.V);
  // The fallbacks are usable values rather than the 0 that at() would give: the current speed
  // itself and a fixed friction coefficient.
  const float uwc = fr.uelwc.size() >= i ? fr.uelwc(i) : speed;
  const float cd = fr.cfrict.size() >= i ? fr.cfrict(i) : 0.0025f;
  p.zb = static_cast<float>(std::max<double>(FRIC_NORMAPPROUGH(uwc, speed, cd), kMinRough));
  const float mb = static_cast<float>(shape_m(p.zb));
  // Scaled so that the bed part cancels the mean velocity at the bed. For zb = 0.001, mb = 6.908 -
  // 1 = 5.908, and ln(zb) + 1 = -5.908, so U + ubx * (ln(zb) + 1) = 0. shape_m limits zb to at
  // most 0.1, which keeps mb above 1.3 and the division sound.
  p.ubx = p.U / mb;
  p.uby = p.V / mb;

  // Surface part along the surface stress, from the wind's surface roughness.
  const MET_DEF& m = g_met;
  float wx = 0.0f, wy = 0.0f;
  if (m.windcurveon) {
    wx = m.wndconstx;
    wy = m.wndconsty;
  } else if (m.windfieldon) {
    wx = at(m.wndx, i);
    wy = at(m.wndy, i);
  }
  p.zs = static_cast<float>(std::max<double>(WIND_NORMROUGH(wx, wy), kMinRough));
  const float taus = std::sqrt(p.tausx * p.tausx + p.tausy * p.tausy);
  if (taus > 0.0f) {
    // Splits ustars / 0.4 along the stress direction. Stresses 0.06 and 0.08 with rhow = 1000 give
    // ustars = 0.01, us = 0.025, usx = 0.015 and usy = 0.02. Without stress the direction is
    // undefined and both parts stay 0.
    const float us = p.ustars / 0.4f;
    p.usx = us * p.tausx / taus;
    p.usy = us * p.tausy / taus;
  }

  // Transverse part: secondary flow of a curved streamline, along the right-hand normal.
  if (q.q3dtransprof == 1 && speed > 1.0e-6f) {
    const float curv =
        STREAMWISE_CURVATURE(p.U, p.V, speed, at(f.dux, i), at(f.duy, i), at(f.dvx, i), at(f.dvy, i));
    const float un = Q3D_FLOW_NORMAL(h, speed, curv, p.zb);
    // (V, -U) / speed is the unit normal to the right of the flow. The part varies as s - 1/2, so
    // bed and surface move in opposite directions and the depth mean is unchanged.
    p.unx = un * p.V / speed;
    p.uny = -un * p.U / speed;
  }
}

// Evaluates both components at n relative heights s, 0 at the bed and 1 at the surface. u and v
// must hold n values each.
void q3d_profile_eval(const Q3D_PROF& p, int n, const float* s, float* u, float* v) {
  switch (p.code) {
    case kQ3dLog:
      Q3D_VELPRO_LOGLOGLIN(p.U, p.ubx, p.usx, p.unx, p.zb, p.zs, n, s, u);
      Q3D_VELPRO_LOGLOGLIN(p.V, p.uby, p.usy, p.uny, p.zb, p.zs, n, s, v);
      break;
    case kQ3dPower:
      Q3D_VELPRO_POWPOWLIN(p.U, p.ubx, p.usx, p.unx, p.zb, p.zs, n, s, u);
      Q3D_VELPRO_POWPOWLIN(p.V, p.uby, p.usy, p.uny, p.zb, p.zs, n, s, v);
      break;
    case kQ3dSurfQuad:
      Q3D_VELPRO_SURFQUAD(p.U, p.ax, p.bx, n, s, u);
      Q3D_VELPRO_SURFQUAD(p.V, p.ay, p.by, n, s, v);
      break;
    case kQ3dSurfLog:
      Q3D_VELPRO_SURFLOG(p.U, p.c1x, p.c2x, p.d, p.c3x, n, s, u);
      Q3D_VELPRO_SURFLOG(p.V, p.c1y, p.c2y, p.d, p.c3y, n, s, v);
      break;
    default:
      for (int k = 0; k < n; ++k) {
        u[k] = p.U;
        v[k] = p.V;
      }
  }
}

// Depth h times the depth means of the products of the velocity deviations. A uniform profile has
// no deviation, so the zeros set first remain.
void q3d_profile_disp(const Q3D_PROF& p, float& dxx, float& dxy, float& dyy) {
  dxx = dxy = dyy = 0.0f;
  switch (p.code) {
    case kQ3dLog:
      // The log shape uses fixed means over the full depth, so unlike the power shape it needs no
      // roughness.
      Q3D_FLOW_DISP_LOGLOGLIN(p.h, p.ubx, p.usx, p.unx, p.uby, p.usy, p.uny, dxx, dxy, dyy);
      break;
    case kQ3dPower:
      Q3D_FLOW_DISP_POWPOWLIN(p.h, p.ubx, p.usx, p.unx, p.uby, p.usy, p.uny, p.zb, p.zs, dxx, dxy,
                              dyy);
      break;
    case kQ3dSurfQuad:
      Q3D_FLOW_DISP_SURFQUAD(p.h, p.ax, p.bx, p.ay, p.by, dxx, dxy, dyy);
      break;
    case kQ3dSurfLog:
      Q3D_FLOW_DISP_SURFLOG(p.h, p.c1x, p.c2x, p.c1y, p.c2y, p.d, dxx, dxy, dyy);
      break;
    default:
      break;
  }
}

// Deviation of the surface velocity from the depth mean, that is the profile at s = 1 less U or V.
void q3d_profile_uds(const Q3D_PROF& p, float& uds, float& vds) {
  uds = vds = 0.0f;
  switch (p.code) {
    case kQ3dLog:
      uds = Q3D_FLOW_UDS_LOGLOGLIN(p.ubx, p.usx, p.unx, p.zs);
      vds = Q3D_FLOW_UDS_LOGLOGLIN(p.uby, p.usy, p.uny, p.zs);
      break;
    case kQ3dPower:
      uds = Q3D_FLOW_UDS_POWPOWLIN(p.ubx, p.usx, p.unx, p.zs);
      vds = Q3D_FLOW_UDS_POWPOWLIN(p.uby, p.usy, p.uny, p.zs);
      break;
    case kQ3dSurfQuad:
      uds = Q3D_FLOW_UDS_SURFQUAD(p.ax, p.bx);
      vds = Q3D_FLOW_UDS_SURFQUAD(p.ay, p.by);
      break;
    case kQ3dSurfLog:
      uds = Q3D_FLOW_UDS_SURFLOG(p.c1x, p.c2x, p.d, p.c3x);
      vds = Q3D_FLOW_UDS_SURFLOG(p.c1y, p.c2y, p.d, p.c3y);
      break;
    default:
      break;
  }
}

// Deviation averaged over the depth with the weight q cosh(q s) / sinh(q), q = 2 kh, which favours
// the upper water. At kh = 0 the weight is 1 and the deviation averages out to about 0.
void q3d_profile_ude(const Q3D_PROF& p, float kh, float& ude, float& vde) {
  ude = vde = 0.0f;
  switch (p.code) {
    case kQ3dLog:
      ude = Q3D_FLOW_UDE_LOGLOGLIN(p.ubx, p.usx, p.unx, p.zb, p.zs, kh);
      vde = Q3D_FLOW_UDE_LOGLOGLIN(p.uby, p.usy, p.uny, p.zb, p.zs, kh);
      break;
    case kQ3dPower: {
      // The power shape is integrated numerically here. The clamp on q matches the other shapes
      // and keeps cosh and sinh bounded.
      const double q = std::clamp(2.0 * kh, 0.0, 20.0);
      const double mb = shape_m(p.zb), ms = shape_m(p.zs);
      auto dev = [&](double ub, double us, double un) {
        return static_cast<float>(depth_mean([&](double s) {
          return (ub * bed_pow(s, mb) - us * bed_pow(1.0 - s, ms) + un * (s - 0.5)) *
                 wave_weight(s, q);
        }));
      };
      ude = dev(p.ubx, p.usx, p.unx);
      vde = dev(p.uby, p.usy, p.uny);
      break;
    }
    case kQ3dSurfQuad:
      ude = Q3D_FLOW_UDE_SURFQUAD(p.ax, p.bx, kh);
      vde = Q3D_FLOW_UDE_SURFQUAD(p.ay, p.by, kh);
      break;
    case kQ3dSurfLog:
      ude = Q3D_FLOW_UDE_SURFLOG(p.c1x, p.c2x, p.d, p.c3x, kh);
      vde = Q3D_FLOW_UDE_SURFLOG(p.c1y, p.c2y, p.d, p.c3y, kh);
      break;
    default:
      break;
  }
}

int Q3D_VELPRO(int i, int n, const float* s, float* u, float* v, Q3D_PROF& p) {
  Q3D_PROFILE_COEF(i, p);
  if (!wet(i)) {
    // Dry cells give zero velocity at every height instead of leaving the caller's buffers unset.
    std::fill(u, u + n, 0.0f);
    std::fill(v, v + n, 0.0f);
    return p.code;
  }
  q3d_profile_eval(p, n, s, u, v);
  return p.code;
}

void Q3D_FLOW() {
  Q3D_DEF& q = g_q3d;
  const int n = g_geo.ncells;
  const bool wavcur = q.q3dwavcur && q.q3dudev.size() >= n;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    Q3D_PROF p;
    Q3D_PROFILE_COEF(i, p);
    float dxx = 0.0f, dxy = 0.0f, dyy = 0.0f, uds = 0.0f, vds = 0.0f;
    if (wet(i)) {
      q3d_profile_disp(p, dxx, dxy, dyy);
      if (wavcur) {
        q3d_profile_uds(p, uds, vds);
        // Must follow the dispersion call, because it subtracts from its result: h = 2, factor 0.5
        // and uds = 0.3 lower dxx by 2 * 0.5 * 2 * 0.09 = 0.18.
        Q3D_FLOW_WAVCUR(p.h, q.q3dwavcurfac, uds, vds, dxx, dxy, dyy);
      }
    }
    // Written for dry cells too, so that values from an earlier step do not linger. Each thread
    // writes only its own index i.
    q.q3ddxx(i) = dxx;
    q.q3ddxy(i) = dxy;
    q.q3ddyy(i) = dyy;
    q.q3dvis(i) = p.nu;
    q.q3dcode(i) = static_cast<float>(p.code);
    if (wavcur) {
      q.q3dudev(i) = uds;
      q.q3dvdev(i) = vds;
    }
  }
}

void Q3D_FLOW_VEL_SURFACE(Array1<float>& ucur, Array1<float>& vcur) {
  const int n = g_geo.ncells;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    Q3D_PROF p;
    Q3D_PROFILE_COEF(i, p);
    float uds = 0.0f, vds = 0.0f;
    q3d_profile_uds(p, uds, vds);
    const bool w = wet(i);
    ucur(i) = w ? p.U + uds : 0.0f;
    vcur(i) = w ? p.V + vds : 0.0f;
  }
}

void Q3D_FLOW_VEL_WEIGHTED(Array1<float>& ucur, Array1<float>& vcur) {
  const int n = g_geo.ncells;
  const WAVE_DEF& w = g_wave;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    Q3D_PROF p;
    Q3D_PROFILE_COEF(i, p);
    const float len = at(w.Wlen, i);
    // Wave number times depth: h = 2 and a length of 25 give about 0.50. Without waves kh is 0 and
    // the result falls back to about the depth-mean velocity.
    const float kh = waves_on(i) && len > 0.0f ? 2.0f * 3.14159265f * p.h / len : 0.0f;
    float ude = 0.0f, vde = 0.0f;
    q3d_profile_ude(p, kh, ude, vde);
    const bool wt = wet(i);
    ucur(i) = wt ? p.U + ude : 0.0f;
    vcur(i) = wt ? p.V + vde : 0.0f;
  }
}

void Q3D_SED() {
  Q3D_DEF& q = g_q3d;
  const int n = g_geo.ncells;
  const int nsed = static_cast<int>(q.q3dsedx.extent(2));
  if (nsed == 0 || q.q3dsedx.extent(1) < n) return;
  const SED_DEF& sd = g_sed;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    Q3D_PROF p;
    Q3D_PROFILE_COEF(i, p);
    const bool quad = wet(i) && p.code == kQ3dSurfQuad;
    for (int k = 1; k <= nsed; ++k) {
      const float ws = at(sd.wsfall, k);
      // Only the quadratic surf shape has a sediment term; other cells are reset to 0. The
      // concentration falls off as e^(-beta s) with beta = h ws / nu. With a = 0.6, b = -0.2 and
      // beta = 4 the result is about -0.09: sediment near the bed moves against the surface flow.
      q.q3dsedx(i, k) = quad ? Q3D_SED_SURFQUAD(p.ax, p.bx, p.h, ws, p.nu) : 0.0f;
      q.q3dsedy(i, k) = quad ? Q3D_SED_SURFQUAD(p.ay, p.by, p.h, ws, p.nu) : 0.0f;
    }
  }
}

void Q3D_VEL_LAY() {
  Q3D_DEF& q = g_q3d;
  const int n = std::min<int>(g_geo.ncells, q.q3dulay.extent(2));
  // 10 is the size of the local arrays s, u and v, so the three must change together. With q3dnlay
  // = 12 only the first 10 layers are filled.
  const int nl = std::min<int>(q.q3dnlay, std::min<int>(q.q3dsiglay.size(), 10));
  float s[10];
  for (int k = 0; k < nl; ++k) s[k] = q.q3dsiglay(k + 1);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    float u[10], v[10];
    Q3D_PROF p;
    Q3D_VELPRO(i, nl, s, u, v, p);
    for (int k = 0; k < nl; ++k) {
      q.q3dulay(k + 1, i) = u[k];
      q.q3dvlay(k + 1, i) = v[k];
    }
  }
}

}  // namespace tqr
