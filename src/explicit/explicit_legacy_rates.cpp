// Transport rates of the legacy sediment family on the Cartesian explicit grid: the cell
// velocities of the formulas, the Watanabe and Lund-VANT rates, the dry-neighbour check, the
// rate avalanching, the hard-bottom limit and the output of the rates.
#include <algorithm>
#include <cmath>

#include "explicit/explicit.h"
#include "explicit/explicit_legacy.h"
#include "explicit/explicit_legacy_rates.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"

namespace tqr {

void UPDATE_Q_FORSEDTRANS() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  const float* zb = g.zb.data() - 1;
  const float* eta = e.etanew.data() - 1;
  // The 1e-10 offset keeps the x velocity of a still wet cell above 0, so the formulas never see a
  // speed of exactly 0 there. A cell without water has no velocity (rather than q / 0).
  auto per_depth = [](float q, float h) { return h > 0.0f ? q / h : 0.0f; };
#pragma omp parallel for schedule(static)
  for (int c = 1; c <= n; ++c) {
    const float h = eta[c] - zb[c];
    const int E = g.cell2cell(2, c), N = g.cell2cell(1, c);
    e.ucsed(c) = per_depth((e.qx(c) + e.qx(E)) / 2.0f + 1.0e-10f, h);
    e.vcsed(c) = per_depth((e.qy(c) + e.qy(N)) / 2.0f, h);
  }
  // One-sided values at the water-level boundaries, from the previous step's discharges.
  auto h = [&](int c) { return eta[c] - zb[c]; };
  for (int r = 1; r <= e.nextn; ++r) {
    const int b = e.iextn(r, 2);
    e.vcsed(b) = per_depth(e.qyold(b), h(b));
  }
  for (int r = 1; r <= e.nexts; ++r) {
    const int a = e.iexts(r, 1), b = e.iexts(r, 2);
    e.vcsed(a) = per_depth(e.qyold(b), h(a));
  }
  for (int r = 1; r <= e.nexte; ++r) {
    const int b = e.iexte(r, 2);
    e.ucsed(b) = per_depth(e.qxold(b) + 1.0e-10f, h(b));
  }
  for (int r = 1; r <= e.nextw; ++r) {
    const int a = e.iextw(r, 1), b = e.iextw(r, 2);
    e.ucsed(a) = per_depth(e.qxold(b) + 1.0e-10f, h(a));
  }
}

float EXP_WATANABE_FW(float a) { return std::exp(5.5f / std::pow(a, 0.2f) - 6.3f); }

void EXP_WATANABE_CELL(float h, float u, float v, float d50, bool waves, float H, float T, float L,
                       float& qx, float& qy) {
  const EXP_DEF& e = g_exp;
  const FLOW_DEF& f = g_flow;
  const SED_DEF& s = g_sed;
  qx = qy = 0.0f;
  const float ks = 2.5f * d50;
  const double ksd = static_cast<double>(ks);
  const double rel = 12.0 * static_cast<double>(h) / ksd;
  // Dry cells and cells too shallow for the logarithmic friction law move nothing.
  if (!(h > e.hdryexp) || !(rel > 1.0)) return;
  const double lg = std::log10(rel);
  const float fric = static_cast<float>(static_cast<double>(0.24f) / (lg * lg));
  const float U2 = u * u + v * v;
  float tau = static_cast<float>(static_cast<double>(U2) * fric * e.rhoweighth);
  const double taucr =
      static_cast<double>((s.rhosed - f.rhow) * f.grav * d50 * e.thetacritexp);
  if (waves && T > 0.0f && L > 0.0f) {
    const float Uw = static_cast<float>(static_cast<double>(H * 3.1415927f) /
                                        (static_cast<double>(T) *
                                         std::sinh(static_cast<double>(h) * e.twopid / L)));
    const float exc = static_cast<float>(static_cast<double>(T * Uw) / e.twopid);
    const float a = static_cast<float>(std::max(static_cast<double>(exc) / ksd, 1.0));
    const float fw = EXP_WATANABE_FW(a);
    const float tauw = static_cast<float>(static_cast<double>(fw) * e.rhowhalf *
                                          static_cast<double>(Uw * Uw));
    tau = tau * (1.0f + 1.2f * std::pow(tauw / (tauw + tau + 1.0e-20f), 3.2f));
  }
  const float S = std::sqrt(U2) + 1.0e-20f;
  const float qt = static_cast<float>(static_cast<double>(S) *
                                      std::max(static_cast<double>(tau) - taucr, 0.0) * e.awatfac);
  qx = (u / S) * qt;
  qy = (v / S) * qt;
}

void ST_WATANABE() {
  UPDATE_Q_FORSEDTRANS();
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const WAVE_DEF& w = g_wave;
  const SED_DEF& s = g_sed;
  const int n = g.ncells;
  const bool waves = e.wavesexp && w.Whgt.size() >= n && w.Wper.size() >= n && w.Wlen.size() >= n;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const float h = e.etanew(i) - g.zb(i);
    float qx, qy;
    EXP_WATANABE_CELL(h, e.ucsed(i), e.vcsed(i), s.d50(i), waves, waves ? w.Whgt(i) : 0.0f,
                      waves ? w.Wper(i) : 0.0f, waves ? w.Wlen(i) : 0.0f, qx, qy);
    e.qsx(i) = qx;
    e.qsy(i) = qy;
  }
}

void ST_LUNDVANT() {
  UPDATE_Q_FORSEDTRANS();
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  const WAVE_DEF& w = g_wave;
  const SED_DEF& s = g_sed;
  const int n = g.ncells;
  const double rhow = f.rhow, rhos = s.rhosed;
  const double scalebed = s.scalebed, scalesus = s.scalesus;
  const int ripples = e.lundopt;
  const bool waves = e.wavesexp && w.Whgt.size() >= n && w.Wper.size() >= n &&
                     w.wavediss.size() >= n && w.waveangle.size() >= n;
  // LUNDVANT_ keeps no state, and each cell writes only its own rates.
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    e.qsx(i) = 0.0f;
    e.qsy(i) = 0.0f;
    if (f.iwet(i) != 1) continue;
    const double h = e.etanew(i) - g.zb(i);
    const double u = e.ucsed(i), v = e.vcsed(i);
    const double U = std::sqrt(v * v + u * u);
    // A speed of exactly 0 has no direction: nothing moves.
    if (!(U > 0.0)) continue;
    double H = 0.0, T = 0.0, D = 0.0, phi = 0.0;
    if (waves) {
      T = w.Wper(i);
      D = std::fabs(static_cast<double>(w.wavediss(i)));
      H = std::min(static_cast<double>(0.7f) * h, static_cast<double>(w.Whgt(i)));
      phi = std::fabs(static_cast<double>(w.waveangle(i)) - std::atan2(v, u));
    }
    LUNDVANT_OUT o;
    LUNDVANT_(H, T, D, U, h, static_cast<double>(s.d50(i)), phi, 1.0e-6, rhow, rhos, ripples, o);
    const double qt = scalebed * o.qb + scalesus * o.qs;
    e.qsx(i) = static_cast<float>((u / U) * qt);
    e.qsy(i) = static_cast<float>((v / U) * qt);
  }
}

void ST_WET_DRY_CHECK() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  const int n = g.ncells;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const int dx = e.qsx(i) > 0.0f ? g.cell2cell(2, i) : g.cell2cell(4, i);
    if (f.iwet(dx) == 0) e.qsx(i) = 0.0f;
    const int dy = e.qsy(i) > 0.0f ? g.cell2cell(1, i) : g.cell2cell(3, i);
    if (f.iwet(dy) == 0) e.qsy(i) = 0.0f;
  }
}

namespace {

// Avalanche addition across the face from cell a to its east (north) neighbour b, split into
// what a's rate receives (a bed falling towards b) and what b's rate receives (a bed rising).
struct FaceAvalanche {
  float to_a = 0.0f, to_b = 0.0f;
};
FaceAvalanche face_avalanche(int a, int b, float wa, float wb, float s, float rate) {
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  FaceAvalanche r;
  if (f.iwet(b) != 1 && f.iwet(a) != 1) return r;
  const float sl = (g.zb(a) - g.zb(b)) * 2.0f / (wa + wb);
  if (sl > s) r.to_a = std::min(sl - s, rate);
  else if (sl < -s) r.to_b = std::max(sl + s, -rate);
  return r;
}

}  // namespace

void ST_AVALANCHE() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  const float s = e.reposeslope, rate = e.avalrateexp;
  // Each cell gathers what it receives across its own east (north) face and across the east
  // (north) face of its west (south) neighbour, so no addition is lost between threads and the
  // sums do not depend on the thread count (the additions read only beds and wet flags).
#pragma omp parallel for schedule(static)
  for (int c = 1; c <= n; ++c) {
    const int E = g.cell2cell(2, c), N = g.cell2cell(1, c);
    const int W = g.cell2cell(4, c), S = g.cell2cell(3, c);
    float ax = face_avalanche(c, E, g.dx(c), g.dx(E), s, rate).to_a;
    if (W >= 1 && W <= n) ax += face_avalanche(W, c, g.dx(W), g.dx(c), s, rate).to_b;
    float ay = face_avalanche(c, N, g.dy(c), g.dy(N), s, rate).to_a;
    if (S >= 1 && S <= n) ay += face_avalanche(S, c, g.dy(S), g.dy(c), s, rate).to_b;
    e.qsx(c) += ax;
    e.qsy(c) += ay;
  }
}

void ST_HARDBOTTOM() {
  EXP_DEF& e = g_exp;
  const SED_DEF& s = g_sed;
  const GEO_DEF& g = g_geo;
  if (!e.hbexp) return;
  const float m = s.morfac, t = e.sedclock, pf = e.porfac;
  for (int i = 1; i <= s.nhardbottom; ++i) {
    const int c = s.idhardbottom(i);
    // The listed hard bottom is an elevation; the limit compares depths below the datum.
    const float H = -s.hardzbcell(i);
    const float D = -g.zb(c) - e.dzbexp(c) * m * pf;
    if (H < D + std::fabs(e.qsx(c)) * t * m * pf / g.dx(c) + std::fabs(e.qsy(c)) * t * m * pf / g.dy(c)) {
      e.qsx(c) = 0.0f;
      e.qsy(c) = 0.0f;
    }
  }
}

void TL_PREP_FOR_OUTPUT() {
  const EXP_DEF& e = g_exp;
  SED_DEF& s = g_sed;
  const float r = s.rhosed;
  if (s.qtx.size() != e.qsx.size()) s.qtx.resize(e.qsx.size(), 0.0f);
  if (s.qty.size() != e.qsy.size()) s.qty.resize(e.qsy.size(), 0.0f);
  const int nx = static_cast<int>(e.qsx.size()), ny = static_cast<int>(e.qsy.size());
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= nx; ++i) s.qtx(i) = e.qsx(i) * r;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= ny; ++i) s.qty(i) = e.qsy(i) * r;
}

}  // namespace tqr
