// Assembly of the column system of one run of rows and one frequency bin, with its source
// terms (steepness dissipation, wind growth and the wind-sea start value, bottom friction, mud
// damping, nonlinear transfer, infragravity factor) and the lateral and wall conditions.
#include <algorithm>
#include <cmath>

#include "waves/wave_column.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

constexpr float kG = 9.806f;
constexpr float kPi = 3.1415927f;
constexpr float k2Pi = 6.2831853f;
constexpr float kRad = 0.017453292f;
constexpr float kRampLength = 50.0f;  // distance over which the wind ramps up (m)

// First forward-reflection entry of cell (i, r), or 0.
int fref_entry(int i, int r) {
  const WAVEMODEL_DEF& w = g_wm;
  for (int e = 1; e <= w.wmnfref; ++e)
    if (w.wmfrefij(1, e) == i && w.wmfrefij(2, e) == r) return e;
  return 0;
}

// Adds the reflected share of the wall-facing slot `face` (2 at the first row, 3 at the last)
// of variable m, bin k, to the slot that names the mirror bin of k about the wall direction; it
// applies when the wall angle does not exceed the bin direction (first row), respectively the
// bin direction does not exceed the wall angle (last row).
void reflect(int i, int r, int m, int k, int face) {
  WAVEMODEL_DEF& w = g_wm;
  float kr = 0.0f, alpha = 0.0f;
  if (w.ifref == 1) {
    const int e = fref_entry(i, r);
    if (e > 0) {
      kr = w.wmfrefk(e);
      alpha = w.wmfrefa(e);
    }
  }
  const bool ok = face == 2 ? alpha * kRad <= w.wmtheta(k) : w.wmtheta(k) <= alpha * kRad;
  const float rc = ok ? kr * kr * w.wmcoef(face, m) : 0.0f;
  const int t = m - 1 - 2 * k + w.wmndw - w.jstart + 3 +
                static_cast<int>(std::trunc(2.0f * alpha * kRad / w.wmdth));
  const int other = face == 2 ? 3 : 2;
  for (int slot : {1, other, 4, 5}) {
    if (w.wmnbr(slot, m) == t) {
      w.wmcoef(slot, m) += rc;
      return;
    }
  }
  w.wmcoef(face, m) = rc;
  w.wmnbr(face, m) = t;
}

}  // namespace

float CKR_INLINE(int i, int r) {
  const int e = fref_entry(i, r);
  return e > 0 ? g_wm.wmfrefk(e) : 0.0f;
}

float AKR_INLINE(int i, int r) {
  const int e = fref_entry(i, r);
  return e > 0 ? g_wm.wmfrefa(e) : 0.0f;
}

namespace {

// Wind of row r of column i: the record's (u0 and its direction), or the spatial field's (at
// least wmwmin).
void row_wind(int i, int r, float u0, float& uw, float& thw) {
  const WAVEMODEL_DEF& w = g_wm;
  uw = u0;
  thw = w.wmwdir;
  if (w.wmwfield > 0) {
    const float wx = w.wmwndx(i, r), wy = w.wmwndy(i, r);
    uw = std::sqrt(wx * wx + wy * wy);
    thw = std::atan2(wy, wx);
    if (uw < w.wmwmin) uw = w.wmwmin;
  }
}

// Values of one call: column i, rows r1 .. r2, frequency f (bin fi, width df).
struct BinCall {
  int i, r1, r2, fi, b1, b2, nd;
  float f, omega, k4, dth, u0, om2, cnl1, cnl2, cfr, cw1, cb, cdir, sqcdir, uramp, rmax, pmfac;
  bool flag_ig;
  int first_windy;  // first row whose wind exceeds 0.1 m/s under nonlinear transfer
};

BinCall bin_call(int i, int r1, int r2, float f, float df, int fi, int cp) {
  const WAVEMODEL_DEF& w = g_wm;
  BinCall c{};
  c.i = i;
  c.r1 = r1;
  c.r2 = r2;
  c.fi = fi;
  c.f = f;
  c.b1 = w.jstart;
  c.b2 = w.wmndw;
  c.nd = c.b2 - c.b1 + 1;
  const float omega = k2Pi * f;
  c.omega = omega;
  const float kap = (i > cp && w.wmcolf1(i) != 0) ? w.akap : std::min(w.akap, 1.0f);
  c.k4 = kap * 1e-4f;
  const float dth = w.wmdth;
  c.dth = dth;
  c.u0 = w.wmwspd;
  const float om2 = omega * omega, om4 = om2 * om2;
  c.om2 = om2;
  c.cnl1 = 2.0f * om4 * om4 / ((k2Pi * dth) * (k2Pi * dth) * df * df * df * kG);
  c.cnl2 = 2.0f * om4 * omega / (k2Pi * k2Pi * df * df * df * df * 4.0f * kG);
  c.cfr = om2 / (2.0f * std::sqrt(kG));
  const bool reduced = c.b2 == 7 && w.iprpw == 2;
  c.cw1 = (reduced ? 0.012f : 0.01f) * std::pow(omega, 3.5f) / (kG * dth * df);
  c.cb = (reduced ? 2.7e-5f : 2e-5f) * om2 / (kG * dth * 0.03f);
  if (w.igrav == 3) c.cb *= 2.0f;
  c.cdir = w.ifast == 2
               ? std::pow(static_cast<float>(w.wmnd + 1) / static_cast<float>(c.b2 + 1), 1.4f)
               : 1.0f;
  c.sqcdir = std::sqrt(c.cdir);
  // The wind ramps up over the distance from the upwave boundary (to the far side of column i),
  // not over a count of columns, so that growth along a fetch does not depend on the cell size.
  float fetch = 0.0f;
  for (int col = 1; col <= i; ++col) fetch += w.wmdxw(col);
  c.uramp = std::tanh(fetch / kRampLength) * c.u0;
  c.rmax = c.u0 < 0.1f ? 10.0f : (w.wmhin < 0.5f ? 1.5f : 10.0f);
  // Start-value scale of the wind sea; also used by rows whose local wind reaches 0.1 m/s while
  // the record's wind is weaker.
  const float pmr = std::min(3.0f * w.wmfpw, 1.25f) / omega;
  c.pmfac = std::exp(0.74f * std::min(pmr * pmr * pmr * pmr, 10.0f)) * om4 * omega / dth / 0.03f;
  c.flag_ig = false;
  if (w.igrav > 0) {
    int c45 = 0;
    for (int r = r1; r <= r2; ++r)
      if (w.wmcode(i, r) == 4 || w.wmcode(i, r) == 5) ++c45;
    c.flag_ig = c45 >= 2;
  }
  // The growth constant rises to 1.5 Cb from the first row with wind above 0.1 m/s (nonlinear
  // transfer on); the rows are then independent.
  c.first_windy = r2 + 1;
  if (w.nonln == 1)
    for (int r = r1; r <= r2; ++r) {
      float uw, thw;
      row_wind(i, r, c.u0, uw, thw);
      if (uw > 0.1f) {
        c.first_windy = r;
        break;
      }
    }
  return c;
}

// Values of one row r of the call.
struct BinRow {
  int r, p, code;
  float uw, thw, cbp, d, an1, an2, cmud, gig, dy, ds, cdiff;
  bool flag_nl, interior;
  float uW, uE, vS, vN, dDx, dDy, dUx, dUy, dVx, dVy, dc, uc, vc, db, hrefr;
};

BinRow bin_row(const BinCall& c, int r) {
  const WAVEMODEL_DEF& w = g_wm;
  const int i = c.i;
  const float omega = c.omega, om2 = c.om2;
  BinRow q{};
  q.r = r;
  q.p = r - c.r1 + 1;
  q.code = w.wmcode(i, r);
  const float t = row_period(i, r);
  row_wind(i, r, c.u0, q.uw, q.thw);
  q.cbp = r >= c.first_windy ? 1.5f * c.cb : c.cb;

  const float d = w.wmdtot(i, r);
  q.d = d;
  // Row weights of the nonlinear transfer.
  q.flag_nl = false;
  q.an1 = q.an2 = 0.0f;
  if (w.nonln == 1) {
    const float tp = q.uw > 0.1f ? t + 1.0f : t;
    const float rp = (k2Pi / tp) / omega;
    const float rc = std::min(rp, c.rmax);
    const float dd = d / 100.0f;
    const float tt = std::min(std::tanh(dd * dd),
                              std::cosh(std::min(std::fabs(d) * om2 / kG, 9.424f)) / 6200.0f);
    const float a = tt * tt * std::pow(rc, 12.0f);
    q.an1 = a * c.cnl1;
    q.an2 = a * c.cnl2;
    q.flag_nl = rp < c.rmax;
  }
  const float hprev = i == 1 ? w.wmhin : w.wmhs(i - 1, r);
  q.cmud = w.imud >= 0 ? w.wmmud(i, r) : std::sqrt(2.0f * w.wmmud(i, r) / omega);
  q.cmud *= std::min(hprev / (std::fabs(d) + 0.01f), 1.0f);
  q.gig = 1.0f;
  if (w.igrav > 0 && (w.igrav == 2 || c.flag_ig))
    q.gig = std::tanh(5.0f * c.f * hprev * hprev) * std::tanh(std::sqrt(kG * hprev) / (q.uw + 0.01f));

  q.dy = w.wmdyw(r);
  q.ds = w.wmstep;
  q.cdiff = 2.0f * c.k4 / (omega * q.dy * q.dy);
  // Face values from the corners.
  auto face = [&](const Array2<float>& a, float& west, float& east, float& south, float& north) {
    west = (a(i, r) + a(i, r + 1)) / 2.0f;
    east = (a(i + 1, r) + a(i + 1, r + 1)) / 2.0f;
    south = (a(i, r) + a(i + 1, r)) / 2.0f;
    north = (a(i, r + 1) + a(i + 1, r + 1)) / 2.0f;
  };
  float dW, dE, dS, dN, uS, uN, vW, vE;
  face(w.wmdnode, dW, dE, dS, dN);
  face(w.wmunode, q.uW, q.uE, uS, uN);
  face(w.wmvnode, vW, vE, q.vS, q.vN);
  q.dDx = dE - dW;
  q.dDy = r >= c.r2 - 1 ? 0.0f : dN - dS;
  q.dUx = q.uE - q.uW;
  q.dUy = uN - uS;
  q.dVx = vE - vW;
  q.dVy = q.vN - q.vS;
  q.dc = std::max(d, 0.01f);
  q.uc = w.wmuw(i, r);
  q.vc = w.wmvw(i, r);

  q.db = 0.0f;
  switch (w.iwvbk) {
    case 0: WVBRK_INLINE(q.db, q.code, i, q.p, r, q.uc, q.vc); break;
    case 1: WVBRK1_INLINE(q.db, q.code, i, q.p, r); break;
    case 2: WVBRK2_INLINE(q.db, q.code, i, q.p, r, omega); break;
    case 3: WVBRK3_INLINE(q.db, q.code, i, q.p, r); break;
    case 4: WVBRK4_INLINE(q.db, q.code, i, q.p, r); break;
    default: break;
  }
  q.interior = r != c.r1 && r != c.r2;
  q.hrefr = w.wmhref(r);
  return q;
}

// Transport of bin k of a row: face speeds along the march and across it, dispersion at the two
// direction faces, directional diffusion and refraction.
struct BinMove {
  float cS, cN, cgS, cgN, cxwp, cxep, cys, cyn, ddiff;
  float km, kp, kbar, khm, khp, khbar, cgbar, nn;
  bool blocked;
  float dthm, dthp, smul, spl, cthm, cthp, pp, dyd;
};

BinMove bin_move(const BinCall& c, const BinRow& q, int k) {
  const WAVEMODEL_DEF& w = g_wm;
  const int p = q.p, r = q.r;
  const float omega = c.omega, dth = c.dth, k4 = c.k4, dy = q.dy, ds = q.ds, dc = q.dc;
  const float uc = q.uc, vc = q.vc;
  BinMove b{};
  const float thk = w.wmtheta(k), cs = w.wmcosth(k), sn = w.wmsinth(k);
  const float cW = (w.wmcnode(p, 1, k) + w.wmcnode(p + 1, 1, k)) / 2.0f;
  const float cE = (w.wmcnode(p, 2, k) + w.wmcnode(p + 1, 2, k)) / 2.0f;
  b.cS = (w.wmcnode(p, 1, k) + w.wmcnode(p, 2, k)) / 2.0f;
  b.cN = (w.wmcnode(p + 1, 1, k) + w.wmcnode(p + 1, 2, k)) / 2.0f;
  const float cgW = (w.wmcgnode(p, 1, k) + w.wmcgnode(p + 1, 1, k)) / 2.0f;
  const float cgE = (w.wmcgnode(p, 2, k) + w.wmcgnode(p + 1, 2, k)) / 2.0f;
  b.cgS = (w.wmcgnode(p, 1, k) + w.wmcgnode(p, 2, k)) / 2.0f;
  b.cgN = (w.wmcgnode(p + 1, 1, k) + w.wmcgnode(p + 1, 2, k)) / 2.0f;
  const float cS = b.cS, cN = b.cN, cgS = b.cgS, cgN = b.cgN;
  const float cxw = (cgW * cs + q.uW) / ds, cxe = (cgE * cs + q.uE) / ds;
  b.cys = (cgS * sn + q.vS) / dy;
  b.cyn = (cgN * sn + q.vN) / dy;
  b.cxwp = std::max(cxw, 0.0f);
  b.cxep = std::max(cxe, 0.0f);
  b.ddiff = ((cW * cgW + cE * cgE) / 2.0f / (dy * dy) + (cS * cgS + cN * cgN) / 2.0f / (ds * ds)) /
            2.0f / omega * k4;

  // Dispersion at the two direction faces of the bin.
  const float thm = thk - dth / 2.0f, thp = thk + dth / 2.0f;
  float cm, cgm, sgm, cp2, cgp, sgp;
  WCCG_INLINE(thm, dc, uc, vc, omega, cm, cgm, sgm, b.km);
  WCCG_INLINE(thp, dc, uc, vc, omega, cp2, cgp, sgp, b.kp);
  const float km = b.km, kp = b.kp;
  // Blocked by the current at both faces: cg + uk = 0 there (see wave_dispersion).
  auto stopped = [&](float th, float cgf) {
    const float ukf = uc * std::cos(th) + vc * std::sin(th);
    return cgf + ukf <= 1e-6f * std::fabs(ukf);
  };
  b.blocked = stopped(thm, cgm) && stopped(thp, cgp);
  const float chm = std::cosh(std::min(km * dc, 10.0f)), chp = std::cosh(std::min(kp * dc, 10.0f));
  const float fm = kG * km * km / (2.0f * sgm * chm * chm);
  const float fp = kG * kp * kp / (2.0f * sgp * chp * chp);
  b.kbar = (km + kp) / 2.0f;
  b.khm = km * dc;
  b.khp = kp * dc;
  b.khbar = (b.khm + b.khp) / 2.0f;
  b.cgbar = (cgm + cgp) / 2.0f;
  b.nn = (cgm + cgp) / (cm + cp2);
  // Directional diffusion of the energy density through the two direction faces of the bin,
  // none through the ends of the direction range. A face's rate is taken per unit distance
  // along the march (over the mean of its two bins' speeds along i, so shared with the bin on
  // its other side) and applied to this bin at its own speed, on the energy sigma N of either
  // bin: summed over the bins of a row, the term moves energy between bins without changing
  // the energy that a laterally uniform field carries from column to column, so that a uniform
  // field keeps its height, on a uniform current too. A face next to a bin that does not
  // advance along i, or that the current blocks, passes nothing. dthm and dthp are the
  // diagonal parts, smul and spl the ratios sigma(k -+ 1) / sigma(k) of the neighbours' parts.
  const float cxk = cgE * cs + q.uE, sgk = w.wmsigma(r, k);
  auto ddir = [&](float kf, float cgf, int kb, float& ratio) {
    ratio = 1.0f;
    const float cxb = (w.wmcgnode(p, 2, kb) + w.wmcgnode(p + 1, 2, kb)) / 2.0f * w.wmcosth(kb) + q.uE;
    const float sgb = w.wmsigma(r, kb);
    if (!(cxk > 0.0f) || !(cxb > 0.0f) || !(sgk > 0.0f) || !(sgb > 0.0f)) return 0.0f;
    ratio = sgb / sgk;
    return kf * cgf / (dth * dth) * k4 * (2.0f * cxk / (cxk + cxb));
  };
  b.smul = b.spl = 1.0f;
  b.dthm = k == c.b1 ? 0.0f : ddir(km, cgm, k - 1, b.smul);
  b.dthp = k == c.b2 ? 0.0f : ddir(kp, cgp, k + 1, b.spl);

  // Refraction rates at the direction faces.
  auto rate = [&](float th, float ff, float kk) {
    const float s1 = std::sin(th), c1 = std::cos(th), s2 = std::sin(2.0f * th) / 2.0f;
    return (ff * (q.dDx / ds * s1 - q.dDy / dy * c1) / kk + s1 * s1 * q.dVx / ds + s2 * q.dUx / ds -
            (s2 * q.dVy + c1 * c1 * q.dUy) / dy) *
           q.gig / dth;
  };
  b.cthm = rate(thm, fm, km);
  b.cthp = rate(thp, fp, kp);
  b.pp = (cS * cgS + cN * cgN) / 2.0f;
  b.dyd = q.cdiff * b.pp;
  return b;
}

// Source terms of bin k of a row.
struct BinSources {
  float a0, swc, sw2p, sf, mm, nld, nlf;
};

BinSources bin_sources(const BinCall& c, const BinRow& q, const BinMove& b, int k) {
  WAVEMODEL_DEF& w = g_wm;
  const int i = c.i, r = q.r, fi = c.fi;
  const float omega = c.omega, om2 = c.om2, uw = q.uw, thw = q.thw, d = q.d, dc = q.dc;
  const float thk = w.wmtheta(k), cS = b.cS, cgS = b.cgS;
  BinSources s{};
  float a0 = w.wmact(r, k);
  const float wf = std::min(
      (1.0f + 0.3f * uw) / std::sqrt(uw * uw + cgS * cgS + 2.0f * uw * cgS * std::cos(thw - thk) + 0.1f),
      2.0f);
  float swc = a0 > 0.0f ? std::pow(2.0f * std::sqrt(a0 * omega) / cS, 1.5f) : 0.0f;
  swc = swc * c.cw1 * cgS * wf / std::tanh(b.khbar);
  if (w.wmbackward == 0) {
    swc /= 5.0f * std::tanh(q.hrefr) + 1.0f;
    if (uw < 0.01f) swc = 0.0f;
  }
  float sw2p = 0.0f;
  if (w.wmbackward == 0 && uw >= 0.1f) {
    float x = std::cos(thw - thk) * c.uramp - cgS;
    if (d < 5.0f) x *= 2.0f - std::tanh(d / 2.0f);
    const float xw = w.nonln == 1 ? std::max(x, 1.0f) : std::max(x, 0.0f);
    const float qq = uw > cgS ? uw / cgS : 1.0f;
    float sw2 = q.cbp * xw * std::log10(qq) / qq;
    if (i >= 2) {
      sw2 /= 0.5f * (1.0f - std::tanh(d / 5.0f)) + 3.0f * std::tanh(q.hrefr) + 0.8f;
      sw2 *= std::pow(std::cos((w.wmdirpkrow(r) - thw) / 2.0f) * std::cos((thw - thk) / 2.0f), 10.0f);
    }
    float sw3 = xw * w.wmwsprd(k) / qq / c.pmfac * c.cdir;
    if (i >= 2 && w.wmdtot(i - 1, r) < 0.1f) sw3 = 0.0f;
    if (sw3 > a0) {
      a0 = sw3;
      w.wmact(r, k) = sw3;
    }
    sw2p = sw2 * c.sqcdir;
  }
  if (q.code == 2 && w.iprpw == 3) {
    swc = 0.0f;
    sw2p = 0.0f;
  }
  const float gam = i == 1 ? 0.01f : w.wmhs(i - 1, r) / std::sqrt(dc);
  float cf = w.wmfric(i, r);
  if (cf > 0.08f && gam > 0.5f) cf = (cf - 0.08f) / (w.wmtp < 8.0f ? 2.0f : 4.0f) + 0.08f;
  const float shf = std::sinh(std::min(b.khbar, 5.0f));
  s.sf = cf * c.cfr * gam / (shf * shf);
  const float kbar = b.kbar, cmud = q.cmud;
  s.mm = w.imud >= 0
             ? 4.0f * om2 * cmud / (cS * cS)
             : kbar * kbar * b.cgbar * cmud / (std::sinh(std::min(b.khm + b.khp, 5.0f)) + b.khm + b.khp);
  s.nld = s.nlf = 0.0f;
  if (q.flag_nl) {
    const float kb3 = kbar * kbar * kbar;
    const float nn = b.nn, khbar = b.khbar;
    const float n2 = nn * nn, n4 = n2 * n2;
    if (khbar < kPi) {
      const float nm = k == c.b1 ? a0 : w.wmact(r, k - 1);
      const float np = k == c.b2 ? a0 : w.wmact(r, k + 1);
      const float tm = 2.0f * nn - 1.0f;
      const float jj = ((std::cosh(std::min(2.0f * khbar, 10.0f)) * tm * tm + 1.0f) / (2.0f * n2) - 1.0f) /
                       (nn * omega);
      s.nld = kb3 * n4 * jj * (nm * nm * nm + np * np * np - 2.0f * a0 * a0 * a0) * q.an1 / (a0 + 1e-10f);
    }
    const float e0 = w.wmspcol(r, fi, k);
    const float em = fi > 1 ? w.wmspcol(r, fi - 1, k) : 0.0f;
    const float ep = fi < w.wmnfw ? w.wmspcol(r, fi + 1, k) : 0.0f;
    s.nlf = kb3 * n4 * nn * (3.0f * ep * ep * ep - 2.0f * e0 * e0 * e0 - em * em * em) * q.an2 / (a0 + 1e-10f);
  }
  s.a0 = a0;
  s.swc = swc;
  s.sw2p = sw2p;
  return s;
}

// Row m of the system for bin k: the diagonal, the four neighbours and the right-hand side.
// Returns false when the current blocks the component (it then keeps no action).
bool set_bin_row(const BinCall& c, const BinRow& q, const BinMove& b, const BinSources& s, int k,
                 int m) {
  WAVEMODEL_DEF& w = g_wm;
  const int nd = c.nd;
  const float cthm = b.cthm, cthp = b.cthp, cys = b.cys, cyn = b.cyn;
  float diag = s.mm + (b.cxep + std::max(q.db, s.swc) + b.dyd - s.sw2p + s.sf);
  if (q.flag_nl) diag = diag - s.nld - s.nlf;
  if (cyn >= 0.0f) diag += cyn;
  if (cys < 0.0f) diag -= cys;
  if (cthp >= 0.0f && cthm >= 0.0f)
    diag += cthp;
  else if (cthp >= 0.0f && cthm < 0.0f)
    diag += cthp - cthm;
  else if (cthp < 0.0f && cthm < 0.0f)
    diag -= cthm;
  if (q.interior) diag += b.ddiff;
  diag += b.dthm + b.dthp;

  w.wmcoef(1, m) = diag;
  w.wmnbr(1, m) = m;
  w.wmcoef(2, m) = (b.pp / 2.0f - b.cS * b.cgS) * q.cdiff - (cys >= 0.0f ? cys : 0.0f);
  w.wmnbr(2, m) = m - nd;
  w.wmcoef(3, m) = (b.pp / 2.0f - b.cN * b.cgN) * q.cdiff + (cyn < 0.0f ? cyn : 0.0f);
  w.wmnbr(3, m) = m + nd;
  if (k == c.b1) {
    w.wmcoef(4, m) = 0.0f;
    w.wmnbr(4, m) = 0;
  } else {
    w.wmcoef(4, m) = (cthm >= 0.0f ? -cthm : 0.0f) - b.dthm * b.smul;
    w.wmnbr(4, m) = m - 1;
  }
  if (k == c.b2) {
    w.wmcoef(5, m) = 0.0f;
    w.wmnbr(5, m) = 0;
  } else {
    w.wmcoef(5, m) = (cthp < 0.0f ? cthp : 0.0f) - b.dthp * b.spl;
    w.wmnbr(5, m) = m + 1;
  }
  if (q.code >= 6 && q.code <= 9)
    w.wmrhs(m) = 0.0f;
  else
    w.wmrhs(m) = b.cxwp * s.a0 + (q.interior ? b.ddiff * s.a0 : 0.0f);
  // A component the current blocks here keeps no action: what arrives is dissipated.
  if (b.blocked) {
    for (int slot = 2; slot <= 5; ++slot) {
      w.wmcoef(slot, m) = 0.0f;
      w.wmnbr(slot, m) = 0;
    }
    w.wmcoef(1, m) = 1.0f;
    w.wmrhs(m) = 0.0f;
    return false;
  }
  return true;
}

// Lateral condition of row m at an end of the run: slot 2 at the first row, slot 3 at the last.
// A closed side (code 2) folds the slot into the diagonal, an open one (3) drops it, code 9 drops
// it with no action, a wall (4 or 6 first, 5 or 7 last) reflects; 6 and 7 keep no action.
void run_end(int i, int r, int code, int m, int k, int face) {
  WAVEMODEL_DEF& w = g_wm;
  const bool first = face == 2;
  if (code == 2) {
    w.wmcoef(1, m) += w.wmcoef(face, m);
    w.wmcoef(face, m) = 0.0f;
    w.wmnbr(face, m) = 0;
  } else if (code == 3) {
    w.wmcoef(face, m) = 0.0f;
    w.wmnbr(face, m) = 0;
  } else if (code == 9) {
    w.wmcoef(face, m) = 0.0f;
    w.wmnbr(face, m) = 0;
    w.wmrhs(m) = 0.0f;
  } else if (code == (first ? 4 : 5) || code == (first ? 6 : 7)) {
    if (code == (first ? 6 : 7)) w.wmrhs(m) = 0.0f;
    reflect(i, r, m, k, face);
  }
}

}  // namespace

void SETAB_INLINE(int i, int r1, int r2, int& n, float f, float df, int fi, int cp) {
  WAVEMODEL_DEF& w = g_wm;
  const BinCall c = bin_call(i, r1, r2, f, df, fi, cp);
  const int nd = c.nd;
  n = (r2 - r1 + 1) * nd;
  // No clearing: the row loop below sets every slot and the right-hand side of each of the n
  // variables (row r owns variables (r - r1) nd + 1 .. (r - r1 + 1) nd).
  if (r2 < r1) return;
  // The rows are independent and are assembled in parallel.
#pragma omp parallel for schedule(static) if ((r2 - r1 + 1) * nd >= 128)
  for (int r = r1; r <= r2; ++r) {
    const BinRow q = bin_row(c, r);
    for (int k = c.b1; k <= c.b2; ++k) {
      const int m = (r - r1) * nd + (k - c.b1) + 1;
      const BinMove b = bin_move(c, q, k);
      const BinSources s = bin_sources(c, q, b, k);
      if (!set_bin_row(c, q, b, s, k, m)) continue;
      // Ends of the run.
      if (r == r1) run_end(i, r, q.code, m, k, 2);
      if (r == r2) run_end(i, r, w.wmcode(i, r), m, k, 3);
    }
  }
  // The record keeps the wind of the last row, as a row-by-row assembly leaves it.
  if (w.wmwfield > 0) row_wind(i, r2, c.u0, w.wmwspd, w.wmwdir);
}

}  // namespace tqr
