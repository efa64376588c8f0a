// Structures in the momentum and pressure-correction rows of the implicit flow step: method-1
// gates and weirs move their discharge from the bay-side to the sea-side neighbours past a dry
// cell, method-2 gates and weirs resist like bottom friction, culvert jets enter their outflow
// cell, rubble mounds are porous cells with Forchheimer resistance.
#include <algorithm>
#include <cmath>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "structures/struct_hooks.h"

namespace tqr {

using namespace structhooks;

namespace {

bool active(int c) { return c >= 1 && c <= g_geo.ncells; }

// x faces (2 east, 4 west) carry the u equation, y faces (1 north, 3 south) the v equation.
bool xface(int dir) { return dir == 2 || dir == 4; }

// The fastest water beside gate or weir cell c: the speed of a fall from the higher side's level to
// the sill the water passes (its crest or bottom, or the upstream bed where higher), sqrt(2 g dh).
float jet_bound(int c, int dirbay, int dirsea) {
  const PassLevels lv = pass_levels(side_state(c, dirbay), side_state(c, dirsea), g_geo.zb(c));
  if (!lv.wet) return 0.0f;
  return std::sqrt(2.0f * g_flow.grav * std::max(std::max(lv.bay, lv.sea) - lv.sill, 0.0f));
}

// Method-1 gate or weir cell c with discharge q: momentum brought into the receiving
// neighbours, the cell a wall along it, its links removed. Each face of either side takes the
// water it passes in structure `sp` (bypass_face_flow; on a mesh the water arriving spread over the
// structure's receiving side); on a Cartesian or telescoping grid a face of neither side takes the
// cell's whole discharge as its normal discharge term.
void uv_bypass(int c, float q, int dirbay, int dirsea, const BypassSplit& sp) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  // The terms of neighbour nb across face k of direction dir: source src, normal discharge term R.
  auto terms = [&](int k, int nb, int dir, float src, float R) {
    const int kk = g.nbrface(k, c);
    if (kk < 1 || dir < 1 || dir > 4) return;
    const float a = f.acoef(kk, nb);
    if (xface(dir)) {
      f.su(nb) += src;
      f.spu(nb) -= std::fabs(R);
      f.spv(nb) -= a;
    } else {
      f.sv(nb) += src;
      f.spv(nb) -= std::fabs(R);
      f.spu(nb) -= a;
    }
    f.acoef(kk, nb) = 0.0f;
  };
  for_bypass_faces(c, q, dirbay, dirsea, sp, [&](int k, int nb, int dir, float Q) {
    // Water through the face, out of nb positive.
    const float R = dir == dirbay ? Q : -Q;
    const float ds = face_width(k, c);
    if (!sp.grouped) {
      // Each cell passes its own discharge straight across: the jet from the face's share of it
      // per metre.
      const float share = face_share(k, c, q, dirbay, dirsea, sp.give);
      const float qin = (dir == dirbay ? std::max(-q, 0.0f) : std::max(q, 0.0f)) * share;
      const float U = qin > 0.0f ? std::min(qin / f.h(nb), jet_bound(c, dirbay, dirsea)) : 0.0f;
      terms(k, nb, dir, g.signface(dir) * qin * ds * U, R);
      return;
    }
    const float in = std::max(-R, 0.0f);
    const float U = in > 0.0f && ds > 0.0f ? std::min(in / (ds * f.h(nb)), jet_bound(c, dirbay, dirsea)) : 0.0f;
    terms(k, nb, dir, g.signface(dir) * in * U, R);
  });
  for (int k = 1; k <= g.ncface(c); ++k) {
    const int nb = g.cell2cell(k, c), dir = face_dir(k, c);
    if (!active(nb) || dir == dirbay || dir == dirsea) continue;
    terms(k, nb, dir, 0.0f, sp.grouped ? 0.0f : q * face_width(k, c));
  }
}

// Method-2 gate or weir cell c: Manning-like loss with n = C mu on the cell and its bay and sea
// neighbours.
void uv_resistance(int c, float coefbay, float coefsea, float dist, int dirbay, int dirsea) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const PassLevels lv = pass_levels(side_state(c, dirbay), side_state(c, dirsea), g.zb(c));
  const float C = lv.bay >= lv.sea ? coefbay : coefsea;
  const float n2 = (C * dist) * (C * dist);
  auto loss = [&](int x) {
    const float F = static_cast<float>(f.iwet(x)) * n2 * f.grav / std::pow(f.h(x), 0.33333f) *
                    f.uv(x) * g.areap(x);
    f.spu(x) -= F;
    f.spv(x) -= F;
  };
  loss(c);
  for (int k = 1; k <= g.ncface(c); ++k) {
    const int nb = g.cell2cell(k, c), dir = face_dir(k, c);
    if (active(nb) && (dir == dirbay || dir == dirsea)) loss(nb);
  }
}

// The pressure-correction terms of the faces of a method-1 gate or weir cell c: the discharge
// leaves the bay-side neighbours and enters the sea-side ones (on a mesh as `sp` spreads it), the same discharge in both rows, so
// the water leaving one side is the water arriving at the other in every outer iteration. The
// neighbours are not linked in the matrix: a level derivative in each row alone would move
// different water on the two sides until the iterations settle. The discharge's dependence on the
// levels is taken through its recomputation after each correction (STRUCT_FLUX).
void pp_bypass(int c, float q, int dirbay, int dirsea, const BypassSplit& sp) {
  FLOW_DEF& f = g_flow;
  for_bypass_faces(c, q, dirbay, dirsea, sp, [&](int, int nb, int dir, float Q) {
    if (dir == dirbay) f.su(nb) -= Q;
    else f.su(nb) += Q;
  });
}

// The speed of the water through a mound cell: each component the mean over the cell's faces
// of the face velocity (face flux over the face's wet area) along it, weighted by the face's
// share of that direction. Inside a strip a few cells thick the cell-centre velocity follows the
// level gradient across the neighbours and falls well short of what passes the faces.
float through_speed(int c) {
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  float qx = 0.0f, qy = 0.0f, wx = 0.0f, wy = 0.0f;
  for (int k = 1; k <= g.ncface(c); ++k) {
    const float hk = f.hk(k, c), ds = g.ds(k, c);
    if (!(hk > 0.0f) || !(ds > 0.0f)) continue;
    const float q = f.flux(k, c) / hk;  // per unit length of the face
    const float nx = g.fnx(k, c), ny = g.fny(k, c);
    qx += nx * q;
    qy += ny * q;
    wx += nx * nx * ds;
    wy += ny * ny * ds;
  }
  const float ux = wx > 0.0f ? qx / wx : 0.0f, uy = wy > 0.0f ? qy / wy : 0.0f;
  return std::sqrt(ux * ux + uy * uy);
}

bool mound_cell(int c) {
  const STRUCT_DEF& s = g_struct;
  return c >= 1 && c <= s.rmcellflag.size() && s.rmcellflag(c) != 0;
}

// The mound entry m that owns list position e (idrm(m - 1) < e <= idrm(m)).
int mound_entry(long e) {
  const STRUCT_DEF& s = g_struct;
  int lo = 1, hi = s.nrm;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (s.idrm(mid) < e) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

}  // namespace

float STRUCT_PORE_SHARE(int c) {
  return mound_cell(c) ? g_struct.porrm(mound_entry(g_struct.rmcellflag(c))) : 1.0f;
}

void STRUCT_UV() {
  begin_assembly();
  const STRUCT_DEF& s = g_struct;
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const TIME_DEF& t = g_time;
  for (int i = 1; i <= s.ntg; ++i) {
    const BypassSplit sp = s.methtg(i) == 1 ? bypass_split(s.celltg, s.idtg(i - 1) + 1, s.idtg(i), s.qtg, &s.opentg,
                                                           s.dirbaytg(i), s.dirseatg(i), &s.give)
                                            : BypassSplit{};
    for (long j = s.idtg(i - 1) + 1; j <= s.idtg(i); ++j) {
      if (s.opentg(j) != 1) continue;
      if (s.methtg(i) == 1)
        uv_bypass(s.celltg(j), s.qtg(j), s.dirbaytg(i), s.dirseatg(i), sp);
      else if (s.methtg(i) == 2)
        uv_resistance(s.celltg(j), s.coeftg(i, 1), s.coeftg(i, 2), s.distcoeftg(j), s.dirbaytg(i),
                      s.dirseatg(i));
    }
  }
  for (int i = 1; i <= s.nwr; ++i) {
    const BypassSplit sp = s.methwr(i) == 1 ? bypass_split(s.cellwr, s.idwr(i - 1) + 1, s.idwr(i), s.qwr, nullptr,
                                                           s.dirbaywr(i), s.dirseawr(i), &s.give)
                                            : BypassSplit{};
    for (long j = s.idwr(i - 1) + 1; j <= s.idwr(i); ++j) {
      if (s.methwr(i) == 1)
        uv_bypass(s.cellwr(j), s.qwr(j), s.dirbaywr(i), s.dirseawr(i), sp);
      else if (s.methwr(i) == 2)
        uv_resistance(s.cellwr(j), s.coefwr(i, 1), s.coefwr(i, 2), s.distcoefwr(j), s.dirbaywr(i),
                      s.dirseawr(i));
    }
  }
  constexpr float kPi = 3.1415927f;
  for (int i = 1; i <= s.ncv; ++i) {
    const float Q = s.qcv(i), QV = std::fabs(Q * s.velcv(i));
    const int c = Q < 0.0f ? s.cellcv(i, 1) : s.cellcv(i, 2);
    const float th = Q < 0.0f ? s.anglebaycv(i) : s.angleseacv(i);
    // A negative angle (or one beyond a full turn) switches the jet off.
    if (std::fabs(th - kPi) > kPi || !active(c)) continue;
    f.su(c) += std::cos(th) * QV;
    f.sv(c) += std::sin(th) * QV;
    f.spu(c) -= std::fabs(Q);
    f.spv(c) -= std::fabs(Q);
  }
  for (int m = 1; m <= s.nrm; ++m) {
    const float a = s.forcharm(m), b = s.forchbrm(m);
    for (long e = s.idrm(m - 1) + 1; e <= s.idrm(m); ++e) {
      const int c = s.cellrm(e);
      // A dry mound cell keeps the dry-cell row of the boundary pass.
      if (!active(c) || f.iwet(c) != 1) continue;
      const float A = g.areap(c);
      // The cell's time terms again, the water of a cell dry at an earlier level as the flow
      // module takes it; every other explicit source of the cell is dropped.
      const int w1 = f.iwet1(c);
      const float h1 = HELD_DEPTH(f.h1(c), w1);
      float sut, svt;
      if (t.ntsch == 1) {
        const float T = h1 * A / t.dtime;
        sut = f.u1(c) * T;
        svt = f.v1(c) * T;
      } else {
        const float h2 = HELD_DEPTH(f.h2(c), w1);
        const float T2 = t.ctime2 * h1 * A / t.dtime, T3 = t.ctime3 * h2 * A / t.dtime;
        sut = f.u1(c) * T2 - f.u2(c) * T3;
        svt = f.v1(c) * T2 - f.v2(c) * T3;
      }
      f.su(c) = sut - f.dpx(c) * f.h(c) * A;
      f.sv(c) = svt - f.dpy(c) * f.h(c) * A;
      const float U = through_speed(c);
      const float F = f.grav * f.h(c) * A * (a + b * U);
      f.spu(c) -= F;
      f.spv(c) -= F;
    }
  }
}

void STRUCT_PP() {
  note_assembly();
  STRUCT_DEF& s = g_struct;
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const TIME_DEF& t = g_time;
  for (int i = 1; i <= s.ntg; ++i) {
    if (s.methtg(i) != 1) continue;
    const long from = s.idtg(i - 1) + 1, to = s.idtg(i);
    const BypassSplit sp = bypass_split(s.celltg, from, to, s.qtg, &s.opentg, s.dirbaytg(i), s.dirseatg(i), &s.give);
    for (long j = from; j <= to; ++j) {
      s.qtgpp(j) = s.opentg(j) == 1 ? s.qtg(j) : 0.0f;
      if (s.opentg(j) == 1)
        pp_bypass(s.celltg(j), s.qtg(j), s.dirbaytg(i), s.dirseatg(i), sp);
    }
  }
  for (int i = 1; i <= s.nwr; ++i) {
    if (s.methwr(i) != 1) continue;
    const long from = s.idwr(i - 1) + 1, to = s.idwr(i);
    const BypassSplit sp = bypass_split(s.cellwr, from, to, s.qwr, nullptr, s.dirbaywr(i), s.dirseawr(i), &s.give);
    for (long j = from; j <= to; ++j) {
      s.qwrpp(j) = s.qwr(j);
      pp_bypass(s.cellwr(j), s.qwr(j), s.dirbaywr(i), s.dirseawr(i), sp);
    }
  }
  // Culverts: both end rows take the one discharge of the assembly, so the water leaving the
  // bay cell is the water arriving in the sea cell in every iteration. The end cells are not
  // neighbours in the matrix: a level derivative in one row, with the other end's correction
  // lagged, would make the two rows move different water until the iterations settle, which a
  // culvert near equal levels keeps them from doing. The outer iterations take the discharge's
  // dependence on the levels through its recomputation (relaxed by half) after each correction.
  for (int i = 1; i <= s.ncv; ++i) {
    const int b = s.cellcv(i, 1), e = s.cellcv(i, 2);
    s.qcvpp(i) = 0.0f;
    if (!active(b) || !active(e)) continue;
    const float Q = s.qcv(i);
    s.qcvpp(i) = Q;
    f.su(b) -= Q;
    f.su(e) += Q;
  }
  // The faces of mound cells carry the Forchheimer law over their span (the whole span between
  // two mound cells, half of it at the mound's edge): the face velocity is the one the law gives
  // for the level difference across the face, and the pressure-correction coefficient its
  // derivative. The flow's own prediction of these faces, an average of the cell velocities on
  // either side, would spread a thin mound's resistance over its open neighbours.
  for (int m = 1; m <= s.nrm; ++m)
    for (long e = s.idrm(m - 1) + 1; e <= s.idrm(m); ++e) {
      const int c = s.cellrm(e);
      if (!active(c) || f.iwet(c) != 1) continue;
      for (int k = 1; k <= g.ncface(c); ++k) {
        const int nb = g.cell2cell(k, c), kk = g.nbrface(k, c);
        if (!active(nb) || f.iwet(nb) != 1 || kk < 1) continue;
        const long enb = mound_cell(nb) ? s.rmcellflag(nb) : 0;
        if (enb > 0 && enb < e) continue;  // a face between two mound cells once
        const float hk = f.hk(k, c), dn = g.dn(k, c);
        if (!(hk > 0.0f) || !(dn > 0.0f)) continue;
        float a = s.forcharm(m), b = s.forchbrm(m), span = 0.5f;
        if (enb > 0) {
          const int mn = mound_entry(enb);
          a = 0.5f * (a + s.forcharm(mn));
          b = 0.5f * (b + s.forchbrm(mn));
          span = 1.0f;
        }
        if (!(a > 0.0f) && !(b > 0.0f)) continue;
        // Level gradient over the mound's share of the span: J = a U + b U^2.
        const float dh = (f.p(nb) - f.p(c)) / f.grav;
        const float J = std::fabs(dh) / (span * dn);
        const float U = b > 0.0f ? 2.0f * J / (a + std::sqrt(a * a + 4.0f * b * J)) : J / a;
        const float wet = hk * g.ds(k, c);
        const float q = dh > 0.0f ? -U * wet : U * wet;  // outward from c, down the levels
        const float dq = q - f.flux(k, c);
        f.flux(k, c) = q;
        f.flux(kk, nb) = -q;
        f.su(c) -= dq;
        f.su(nb) += dq;
        const float coef = wet / (f.grav * span * dn * (a + 2.0f * b * U));
        f.acoef(k, c) = coef;
        f.acoef(kk, nb) = coef;
      }
    }
  // Only the pores store water: the solid share of the storage term is taken back, with the
  // water a cell dry at an earlier level held as the flow module's storage takes it.
  for (int m = 1; m <= s.nrm; ++m)
    for (long n = s.idrm(m - 1) + 1; n <= s.idrm(m); ++n) {
      const int c = s.cellrm(n);
      if (!active(c)) continue;
      const float fs = (1.0f - s.porrm(m)) * static_cast<float>(f.iwet(c)) * g.areap(c) /
                       (f.grav * t.dtime);
      const int w1 = f.iwet1(c);
      const float p1 = HELD_PRESSURE(f.p1(c), g.zb(c), w1, c);
      if (t.ntsch == 1) {
        f.su(c) += fs * (f.p(c) - p1);
      } else {
        const float p2 = HELD_PRESSURE(f.p2(c), g.zb(c), w1, c);
        f.su(c) += fs * (t.ctime1 * f.p(c) - t.ctime2 * p1 + t.ctime3 * p2);
      }
      f.sp(c) += fs;
    }
}

void STRUCT_VELBND() {
  // The end of a step on a Cartesian or telescoping grid bounds each cell velocity by the normal
  // velocities of its faces, and a structure's face carries none, so the velocity of the cells
  // beside a gate or weir is doubled back. A mesh keeps the velocities the momentum equations gave
  // (they are not bounded by the faces): doubled, they would grow step after step.
  if (!cells_have_compass_faces(g_geo)) return;
  const STRUCT_DEF& s = g_struct;
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  auto twice = [&](int c, int dirbay, int dirsea) {
    for (int k = 1; k <= g.ncface(c); ++k) {
      const int nb = g.cell2cell(k, c), dir = face_dir(k, c);
      if (!active(nb) || (dir != dirbay && dir != dirsea)) continue;
      // No faster than the head across the structure allows.
      const float cap = jet_bound(c, dirbay, dirsea);
      if (xface(dir)) f.u(nb) = std::clamp(2.0f * f.u(nb), -std::max(cap, std::fabs(f.u(nb))), std::max(cap, std::fabs(f.u(nb))));
      else f.v(nb) = std::clamp(2.0f * f.v(nb), -std::max(cap, std::fabs(f.v(nb))), std::max(cap, std::fabs(f.v(nb))));
    }
  };
  for (int i = 1; i <= s.ntg; ++i) {
    if (s.methtg(i) != 1) continue;
    for (long j = s.idtg(i - 1) + 1; j <= s.idtg(i); ++j)
      if (s.opentg(j) == 1) twice(s.celltg(j), s.dirbaytg(i), s.dirseatg(i));
  }
  for (int i = 1; i <= s.nwr; ++i) {
    if (s.methwr(i) != 1) continue;
    for (long j = s.idwr(i - 1) + 1; j <= s.idwr(i); ++j) twice(s.cellwr(j), s.dirbaywr(i), s.dirseawr(i));
  }
}

}  // namespace tqr
