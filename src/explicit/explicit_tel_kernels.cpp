// Telescoping explicit kernels: face wetting and drying, continuity, the advective and viscous
// momentum fluxes, and the momentum update of the face discharges.
//
// Regular faces and cells run in parallel loops split statically, irregular faces on one thread;
// every iteration writes only its own face or cell and reads what no iteration of the same loop
// writes, so the results do not depend on the number of threads.
#include <algorithm>

#include "explicit/explicit.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "meteorological/met.h"
#include "steering/wave_fields.h"
#include "utilities/diag_lib.h"

namespace tqr {

namespace {

// Wet/dry rule of one face: cell 2 (west or south) and cell 1 (east or north) dry or not.
inline float wetdry_face(bool dry2, bool dry1, float q) {
  if (dry2 && dry1) return 0.0f;
  if (dry2 && q > 0.0f) return 0.0f;  // out of the dry cell 2
  if (dry1 && q < 0.0f) return 0.0f;  // out of the dry cell 1
  return q;
}

// Views shared by the advection and momentum kernels; cell arrays by cell number (1-based),
// face arrays by face number (element 0 is "no face").
struct TelView {
  const EXP_DEF& e = g_exp;
  const float* eta = g_flow.eta.data() - 1;
  const float* zb = g_geo.zb.data() - 1;
  const float* dx = g_geo.dx.data() - 1;
  const float* dy = g_geo.dy.data() - 1;
  float h(int c) const { return eta[c] - zb[c]; }
};

// Viscosity of a cell; cells the closure does not cover (dummy cells) take 0.
inline float vis_of(int c) {
  const Array1<float>& v = g_flow.vis;
  return c >= 1 && c <= v.size() ? v(c) : 0.0f;
}

// One direction of the advection kernels: the x faces (dir 0) or the y faces (dir 1).
struct AdvDir {
  const Array2<int>& cell;
  const Array2<int>& nbr;
  const Array2<int>& stencil;
  const Array1<char>& bnd;
  const Array1<float>& width;       // widths of these faces
  const Array1<float>& crosswidth;  // widths of the other direction's faces
  const float* qo;                  // old discharges of these faces
  const float* qco;                 // old discharges of the other direction's faces
  const float* u;                   // face velocities of these faces
  const float* size;                // cell size along the face normal
  Array2<float>& mom;
  Array1<float>& momc;
};

AdvDir adv_x(EXP_DEF& e) {
  return {e.facecellx, e.facenbrx, e.xstencil, e.facebndx, e.facewidthx, e.facewidthy,
          &e.qfxold(0), &e.qfyold(0), &e.ufx(0), g_geo.dx.data() - 1, e.momfxx, e.momfxy};
}
AdvDir adv_y(EXP_DEF& e) {
  return {e.facecelly, e.facenbry, e.ystencil, e.facebndy, e.facewidthy, e.facewidthx,
          &e.qfyold(0), &e.qfxold(0), &e.vfy(0), g_geo.dy.data() - 1, e.momfyy, e.momfyx};
}

// Along and cross momentum fluxes of face f.
void advection_face(const AdvDir& a, const TelView& v, int f, bool irregular, float adv, bool mix) {
  const int c1 = a.cell(1, f);
  const int g = a.nbr(1, f);
  if (g != 0) {
    const float mixfac = mix ? v.h(c1) * vis_of(c1) / a.size[c1] : 0.0f;
    const float qm = (a.qo[f] + a.qo[g]) / 2.0f;
    const float ua = qm > 0.0f ? a.u[f] : a.u[g];
    const float mix1 = mix ? (a.u[f] - a.u[g]) * mixfac : 0.0f;
    a.mom(1, f) = adv * qm * ua + mix1;
    if (irregular) {
      const int m = a.nbr(2, f);
      float second = 0.0f;
      if (m >= 1) {
        const float qm2 = (a.qo[f] + a.qo[m]) / 2.0f;
        const float mix2 = mix ? (a.u[f] - a.u[m]) * mixfac : 0.0f;
        second = adv * (qm2 * (qm2 > 0.0f ? a.u[f] : a.u[m])) + mix2;
      }
      a.mom(2, f) = second;
    } else {
      a.mom(2, f) = 0.0f;
    }
  }
  if (a.bnd(f)) return;
  // Cross discharge at the far end of the face.
  const int s1 = a.stencil(1, f), s2 = a.stencil(2, f), s3 = a.stencil(3, f), s5 = a.stencil(5, f);
  float qc;
  if (!irregular) {
    qc = (a.qco[s1] + a.qco[s2]) / 2.0f;
  } else {
    const int s7 = a.stencil(7, f), s8 = a.stencil(8, f);
    const float wsum = a.crosswidth(s1) + a.crosswidth(s2) + a.crosswidth(s7) + a.crosswidth(s8);
    const float qw = a.qco[s1] * a.crosswidth(s1) + a.qco[s2] * a.crosswidth(s2) +
                     a.qco[s7] * a.crosswidth(s7) + a.qco[s8] * a.crosswidth(s8);
    qc = wsum > 0.0f ? qw / wsum : 0.0f;
  }
  float up;
  if (qc >= 0.0f) up = a.u[f];
  else up = irregular ? (a.u[s3] + a.u[s5]) / 2.0f : a.u[s5];
  float mixc = 0.0f;
  // No viscous stress towards a side without a parallel face.
  if (mix && s5 != 0) {
    const int k1 = a.cell(1, f), k2 = a.cell(2, f), k3 = a.cell(1, s5), k4 = a.cell(2, s5);
    const float etam = (v.eta[k1] + v.eta[k2] + v.eta[k3] + v.eta[k4]) / 4.0f;
    const float zbm = (v.zb[k1] + v.zb[k2] + v.zb[k3] + v.zb[k4]) / 4.0f;
    const float vism = (vis_of(k1) + vis_of(k2) + vis_of(k3) + vis_of(k4)) / 4.0f;
    mixc = (a.u[s5] - a.u[f]) * (etam - zbm) * vism / ((a.width(f) + a.width(s5)) / 2.0f);
  }
  a.momc(f) = adv * qc * up - mixc;
}

// One direction of the momentum kernels.
struct MomDir {
  const Array2<int>& cell;
  const Array2<float>& wt;
  const Array1<char>& coarse2;  // cell 2 (west or south) is the coarser side
  const Array2<int>& nbr;
  const Array2<int>& stencil;
  const Array1<int>& slot;      // per irregular face: entry of the face behind
  const Array2<float>& mom;
  const Array1<float>& momc;
  const Array1<float>& width;
  const Array1<char>& bnd;
  const float* qo;
  float* q;
  const float* size;  // cell size along the normal
  const float* wave;
  const float* wind;
};

MomDir mom_x(EXP_DEF& e) {
  return {e.facecellx, e.xgradwt, e.xcoarsew, e.facenbrx, e.xstencil, e.irrxslot, e.momfxx,
          e.momfxy, e.facewidthx, e.facebndx, &e.qfxold(0), &e.qfx(0), g_geo.dx.data() - 1,
          g_wave.wavestrx.data() - 1, g_met.tauwindx.data() - 1};
}
MomDir mom_y(EXP_DEF& e) {
  return {e.facecelly, e.ygradwt, e.ycoarses, e.facenbry, e.ystencil, e.irryslot, e.momfyy,
          e.momfyx, e.facewidthy, e.facebndy, &e.qfyold(0), &e.qfy(0), g_geo.dy.data() - 1,
          g_wave.wavestry.data() - 1, g_met.tauwindy.data() - 1};
}

// New discharge of face f. `pos` is the face's position in its irregular list (0 for a regular
// face); `floor` raises C, U and H to at least 1e-6.
void momentum_face(const MomDir& m, const TelView& v, int f, int pos, bool floor) {
  const EXP_DEF& e = g_exp;
  const float* rr = e.rhorel.data() - 1;
  const float* pa = g_met.pressatm.data() - 1;
  const float* cf = g_fric.cfrict.data() - 1;
  const float* ue = g_fric.uelwc.data() - 1;
  const float grav = g_flow.grav, dt = e.dtexp;
  // Atmospheric pressure acts as the head anomaly p / (rhow g).
  const float headper = 1.0f / (g_flow.rhow * grav);
  const int c1 = m.cell(1, f), c2 = m.cell(2, f);
  const float d = (m.size[c1] + m.size[c2]) / 2.0f;
  float lev1 = v.eta[c1], lev2 = v.eta[c2];
  float C, U;
  float F1, F2, Gs;
  if (pos == 0) {
    C = (cf[c1] + cf[c2]) / 2.0f;
    U = (ue[c1] + ue[c2]) / 2.0f;
    F1 = m.mom(1, f);
    F2 = m.mom(1, m.nbr(3, f));
    Gs = m.momc(m.stencil(6, f));
  } else {
    const int c3 = m.cell(3, f), c4 = m.cell(4, f);
    const float w1 = m.wt(1, f), w2 = m.wt(2, f), w3 = m.wt(3, f), w4 = m.wt(4, f);
    // Partners that do not exist carry weight 0 and stand for no cell.
    auto part = [&](const float* a, int c, float w) { return c >= 1 ? w * a[c] : 0.0f; };
    if (m.coarse2(f))
      lev2 = w2 * v.eta[c2] + part(v.eta, c3, w3) + part(v.eta, c4, w4);
    else
      lev1 = w1 * v.eta[c1] + part(v.eta, c3, w3) + part(v.eta, c4, w4);
    C = (w1 * cf[c1] + w2 * cf[c2] + part(cf, c3, w3) + part(cf, c4, w4)) / 2.0f;
    U = (w1 * ue[c1] + w2 * ue[c2] + part(ue, c3, w3) + part(ue, c4, w4)) / 2.0f;
    F1 = m.nbr(2, f) > 0 ? (m.mom(1, f) + m.mom(2, f)) / 2.0f : m.mom(1, f);
    const int b = m.nbr(3, f);
    if (m.nbr(4, f) < 1) F2 = m.mom(m.slot(pos), b);
    else F2 = (m.mom(1, b) + m.mom(1, m.nbr(4, f))) / 2.0f;
    Gs = (m.momc(m.stencil(6, f)) + m.momc(m.stencil(4, f))) / 2.0f;
  }
  const float h1 = lev1 - v.zb[c1], h2 = lev2 - v.zb[c2];
  float H = (h1 + h2) / 2.0f;
  if (floor) {
    C = std::max(C, 1e-6f);
    U = std::max(U, 1e-6f);
    H = std::max(H, 1e-6f);
  }
  // Pressure bracket (rho1 h1 + p1) h1 - (rho2 h2 + p2) h2 - (zb2 - zb1)(h1 + h2) rbar in the
  // equal form rbar (h1 + h2)(level1 - level2 + head anomaly) + (rho1 - rho2)/2 (h1^2 + h2^2),
  // exactly 0 for a level surface over any bed.
  const float rbar = (rr[c1] + rr[c2]) / 2.0f;
  float P = rbar * (h1 + h2) * ((lev1 - lev2) + (pa[c1] - pa[c2]) * headper);
  const float drr = (rr[c1] - rr[c2]) / 2.0f;
  if (drr != 0.0f) P += drr * (h1 * h1 + h2 * h2);
  const float S = 0.5f * (m.wave[c1] + m.wave[c2]) - grav / 2.0f * P / d - (F1 - F2) / d -
                  (m.momc(f) - Gs) / m.width(f) + 0.5f * (m.wind[c1] + m.wind[c2]);
  m.q[f] = (m.qo[f] + dt * S) / (1.0f + dt * C * U / H);
}

// A level out of range stops the run before any face is updated.
void check_levels() {
  const int nD = g_geo.ncellsD;
  const int first = exp_first_level_out_of_range(nD);
  if (first <= nD) exp_stop_level_out_of_range(first);
}

}  // namespace

void UPDATE_WETDRY_TEL_PRE() {
  EXP_DEF& e = g_exp;
  const TelView v;
  const float hd = e.hdryexp;
  const int nx = e.nfacesx, ny = e.nfacesy;
  e.facewetx.fill(1);
  // Faces on the grid's edge are left as the boundaries set them: a ghost cell mirrors its
  // active cell, so a flux string running onto a dry cell would otherwise never start.
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (int f = 1; f <= nx; ++f) {
      if (e.facebndx(f)) continue;
      if (hd >= v.h(e.facecellx(1, f)) && hd >= v.h(e.facecellx(2, f))) {
        e.qfx(f) = 0.0f;
        e.facewetx(f) = 0;
      }
    }
#pragma omp single
    e.facewety.fill(1);
#pragma omp for schedule(static)
    for (int f = 1; f <= ny; ++f) {
      if (e.facebndy(f)) continue;
      if (hd >= v.h(e.facecelly(1, f)) && hd >= v.h(e.facecelly(2, f))) {
        e.qfy(f) = 0.0f;
        e.facewety(f) = 0;
      }
    }
  }
}

void UPDATE_WETDRY_TEL() {
  EXP_DEF& e = g_exp;
  const TelView v;
  const float hd = e.hdryexp;
  const int nx = e.nfacesx, ny = e.nfacesy;
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (int f = 1; f <= nx; ++f) {
      if (e.facebndx(f)) continue;
      e.qfx(f) = wetdry_face(hd >= v.h(e.facecellx(2, f)), hd >= v.h(e.facecellx(1, f)), e.qfx(f));
    }
#pragma omp for schedule(static)
    for (int f = 1; f <= ny; ++f) {
      if (e.facebndy(f)) continue;
      e.qfy(f) = wetdry_face(hd >= v.h(e.facecelly(2, f)), hd >= v.h(e.facecelly(1, f)), e.qfy(f));
    }
  }
}

void UPDATE_WSE_TEL() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  FLOW_DEF& fl = g_flow;
  const float dt = e.dtexp, hd = e.hdryexp;
  const double film = 0.1 * static_cast<double>(hd);
  const float* eta = fl.eta.data() - 1;
  const float* zb = g.zb.data() - 1;
  const float* dx = g.dx.data() - 1;
  const float* dy = g.dy.data() - 1;
  const float* qx = &e.qfx(0);
  const float* qy = &e.qfy(0);
  const float* wx = &e.facewidthx(0);
  const float* wy = &e.facewidthy(0);
  float* etanew = e.etanew.data() - 1;
  int* iwet = fl.iwet.data() - 1;
  const bool book = e.filmvol.size() >= g.ncells;
  double* added = book ? e.filmvol.data() - 1 : nullptr;
  const int nreg = e.nregcell, nirr = e.nirrcell;
  // The floor keeps a film of 0.1 hdryexp (the water it adds is booked per cell); the wet flag
  // follows the depth before the floor.
  auto floor_and_flag = [&](int c) {
    const double d = static_cast<double>(etanew[c]) - static_cast<double>(zb[c]);
    if (film >= d) {
      const float raised = static_cast<float>(static_cast<double>(zb[c]) + film);
      if (book)
        added[c] += (static_cast<double>(raised) - static_cast<double>(etanew[c])) *
                    static_cast<double>(dx[c]) * static_cast<double>(dy[c]);
      etanew[c] = raised;
    }
    iwet[c] = d > static_cast<double>(hd) ? 1 : 0;
  };
  // Net inflow through the eight slots: south and west in, north and east out.
  auto inflow = [&](int c) {
    const int* s = &e.cellface(1, c);
    return (qy[s[4]] * wy[s[4]] + qy[s[5]] * wy[s[5]]) + (qx[s[6]] * wx[s[6]] + qx[s[7]] * wx[s[7]]) -
           (qx[s[2]] * wx[s[2]] + qx[s[3]] * wx[s[3]]) - (qy[s[0]] * wy[s[0]] + qy[s[1]] * wy[s[1]]);
  };
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (int k = 1; k <= nreg; ++k) {
      const int c = e.regcell(k);
      if (e.activity(c, 3) & 1) {
        const int* s = &e.cellface(1, c);
        etanew[c] = eta[c] + dt * ((qy[s[4]] - qy[s[0]]) * dx[c] + (qx[s[6]] - qx[s[2]]) * dy[c]) /
                                 (dx[c] * dy[c]);
      }
      floor_and_flag(c);
    }
#pragma omp for schedule(static)
    for (int k = 1; k <= nirr; ++k) {
      const int c = e.irrcell(k);
      if (e.activity(c, 3) & 1) etanew[c] = eta[c] + dt * inflow(c) / (dx[c] * dy[c]);
      floor_and_flag(c);
    }
  }
  if (e.structxon && e.rmxon) {
    // Inside a mound the water fills only the pores.
    for (int k = 1; k <= e.nrm; ++k) {
      const int c = e.rmcell(k);
      if (e.activity(c, 3) & 1) etanew[c] = eta[c] + dt * inflow(c) / (e.rmpor(k) * dx[c] * dy[c]);
      floor_and_flag(c);
    }
  }
  for (int k = 1; k <= e.nghostpair; ++k) etanew[e.ghostpair(2, k)] = etanew[e.ghostpair(1, k)];
}

void UPDATE_ADVECTION_TEL() {
  EXP_DEF& e = g_exp;
  const TelView v;
  const float adv = g_flow.useadvexp ? 1.0f : 0.0f;
  const bool mix = g_flow.usemixexp;
  const AdvDir ax = adv_x(e), ay = adv_y(e);
  for (int k = 1; k <= e.nirrfacex; ++k) advection_face(ax, v, e.irrfacex(k), true, adv, mix);
  for (int k = 1; k <= e.nirrfacey; ++k) advection_face(ay, v, e.irrfacey(k), true, adv, mix);
}

void UPDATE_ADVECTION_TEL_REG() {
  EXP_DEF& e = g_exp;
  const TelView v;
  const float adv = g_flow.useadvexp ? 1.0f : 0.0f;
  const bool mix = g_flow.usemixexp;
  const AdvDir ax = adv_x(e), ay = adv_y(e);
  const int nx = e.nregfacex, ny = e.nregfacey;
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (int k = 1; k <= nx; ++k) advection_face(ax, v, e.regfacex(k), false, adv, mix);
#pragma omp for schedule(static)
    for (int k = 1; k <= ny; ++k) advection_face(ay, v, e.regfacey(k), false, adv, mix);
  }
}

void UPDATE_MOMENTUM_TEL() {
  EXP_DEF& e = g_exp;
  check_levels();
  const TelView v;
  const MomDir mx = mom_x(e), my = mom_y(e);
  // The coarse side's interpolated depth can be zero or negative on an x face as on a y face:
  // both take the 1e-6 floor.
  for (int k = 1; k <= e.nirrfacex; ++k) {
    const int f = e.irrfacex(k);
    if (!e.facebndx(f) && !e.facestrx(f)) momentum_face(mx, v, f, k, true);
  }
  for (int k = 1; k <= e.nirrfacey; ++k) {
    const int f = e.irrfacey(k);
    if (!e.facebndy(f) && !e.facestry(f)) momentum_face(my, v, f, k, true);
  }
}

void UPDATE_MOMENTUM_TEL_REG() {
  EXP_DEF& e = g_exp;
  const TelView v;
  const MomDir mx = mom_x(e), my = mom_y(e);
  const int nx = e.nregfacex, ny = e.nregfacey;
#pragma omp parallel for schedule(static)
  for (int k = 1; k <= nx; ++k) {
    const int f = e.regfacex(k);
    if (!e.facebndx(f) && !e.facestrx(f)) momentum_face(mx, v, f, 0, true);
  }
#pragma omp parallel for schedule(static)
  for (int k = 1; k <= ny; ++k) {
    const int f = e.regfacey(k);
    if (!e.facebndy(f) && !e.facestry(f)) momentum_face(my, v, f, 0, false);
  }
}

}  // namespace tqr
