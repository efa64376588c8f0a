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

void SETAB_INLINE(int i, int r1, int r2, int& n, float f, float df, int fi, int cp) {
  WAVEMODEL_DEF& w = g_wm;
  const int b1 = w.jstart, b2 = w.wmndw;
  const int nd = b2 - b1 + 1;
  n = (r2 - r1 + 1) * nd;

  // Per-call values.
  const float omega = k2Pi * f;
  const float kap = (i > cp && w.wmcolf1(i) != 0) ? w.akap : std::min(w.akap, 1.0f);
  const float k4 = kap * 1e-4f;
  const float dth = w.wmdth;
  const float u0 = w.wmwspd;
  const float om2 = omega * omega, om4 = om2 * om2;
  const float cnl1 = 2.0f * om4 * om4 / ((k2Pi * dth) * (k2Pi * dth) * df * df * df * kG);
  const float cnl2 = 2.0f * om4 * omega / (k2Pi * k2Pi * df * df * df * df * 4.0f * kG);
  const float cfr = om2 / (2.0f * std::sqrt(kG));
  const bool reduced = b2 == 7 && w.iprpw == 2;
  float cw1 = (reduced ? 0.012f : 0.01f) * std::pow(omega, 3.5f) / (kG * dth * df);
  float cb = (reduced ? 2.7e-5f : 2e-5f) * om2 / (kG * dth * 0.03f);
  if (w.igrav == 3) cb *= 2.0f;
  const float cdir =
      w.ifast == 2 ? std::pow(static_cast<float>(w.wmnd + 1) / static_cast<float>(b2 + 1), 1.4f)
                   : 1.0f;
  const float sqcdir = std::sqrt(cdir);
  // The wind ramps up over the distance from the upwave boundary (to the far side of column i),
  // not over a count of columns, so that growth along a fetch does not depend on the cell size.
  float fetch = 0.0f;
  for (int c = 1; c <= i; ++c) fetch += w.wmdxw(c);
  const float uramp = std::tanh(fetch / kRampLength) * u0;
  const float rmax = u0 < 0.1f ? 10.0f : (w.wmhin < 0.5f ? 1.5f : 10.0f);
  // Start-value scale of the wind sea; also used by rows whose local wind reaches 0.1 m/s while
  // the record's wind is weaker.
  const float pmr = std::min(3.0f * w.wmfpw, 1.25f) / omega;
  const float pmfac = std::exp(0.74f * std::min(pmr * pmr * pmr * pmr, 10.0f)) * om4 * omega / dth / 0.03f;
  bool flag_ig = false;
  if (w.igrav > 0) {
    int c45 = 0;
    for (int r = r1; r <= r2; ++r)
      if (w.wmcode(i, r) == 4 || w.wmcode(i, r) == 5) ++c45;
    flag_ig = c45 >= 2;
  }

  // No clearing: the row loop below sets every slot and the right-hand side of each of the n
  // variables (row r owns variables (r - r1) nd + 1 .. (r - r1 + 1) nd).
  if (r2 < r1) return;

  // Wind of row r: the record's, or the spatial field's (at least wmwmin).
  auto row_wind = [&](int r, float& uw, float& thw) {
    uw = u0;
    thw = w.wmwdir;
    if (w.wmwfield > 0) {
      const float wx = w.wmwndx(i, r), wy = w.wmwndy(i, r);
      uw = std::sqrt(wx * wx + wy * wy);
      thw = std::atan2(wy, wx);
      if (uw < w.wmwmin) uw = w.wmwmin;
    }
  };
  // The growth constant rises to 1.5 Cb from the first row with wind above 0.1 m/s (nonlinear
  // transfer on); the rows are then independent and are assembled in parallel. The record keeps
  // the wind of the last row, as a row-by-row assembly leaves it.
  int first_windy = r2 + 1;
  if (w.nonln == 1)
    for (int r = r1; r <= r2; ++r) {
      float uw, thw;
      row_wind(r, uw, thw);
      if (uw > 0.1f) {
        first_windy = r;
        break;
      }
    }
#pragma omp parallel for schedule(static) if ((r2 - r1 + 1) * nd >= 128)
  for (int r = r1; r <= r2; ++r) {
    const int p = r - r1 + 1;
    const int code = w.wmcode(i, r);
    const float t = row_period(i, r);
    float uw, thw;
    row_wind(r, uw, thw);
    const float cbp = r >= first_windy ? 1.5f * cb : cb;

    const float d = w.wmdtot(i, r);
    // Row weights of the nonlinear transfer.
    bool flag_nl = false;
    float an1 = 0.0f, an2 = 0.0f;
    if (w.nonln == 1) {
      const float tp = uw > 0.1f ? t + 1.0f : t;
      const float rp = (k2Pi / tp) / omega;
      const float rc = std::min(rp, rmax);
      const float dd = d / 100.0f;
      const float tt = std::min(std::tanh(dd * dd),
                                std::cosh(std::min(std::fabs(d) * om2 / kG, 9.424f)) / 6200.0f);
      const float a = tt * tt * std::pow(rc, 12.0f);
      an1 = a * cnl1;
      an2 = a * cnl2;
      flag_nl = rp < rmax;
    }
    const float hprev = i == 1 ? w.wmhin : w.wmhs(i - 1, r);
    float cmud = w.imud >= 0 ? w.wmmud(i, r) : std::sqrt(2.0f * w.wmmud(i, r) / omega);
    cmud *= std::min(hprev / (std::fabs(d) + 0.01f), 1.0f);
    float gig = 1.0f;
    if (w.igrav > 0 && (w.igrav == 2 || flag_ig))
      gig = std::tanh(5.0f * f * hprev * hprev) * std::tanh(std::sqrt(kG * hprev) / (uw + 0.01f));

    const float dy = w.wmdyw(r), ds = w.wmstep;
    const float cdiff = 2.0f * k4 / (omega * dy * dy);
    // Face values from the corners.
    auto face = [&](const Array2<float>& a, float& west, float& east, float& south, float& north) {
      west = (a(i, r) + a(i, r + 1)) / 2.0f;
      east = (a(i + 1, r) + a(i + 1, r + 1)) / 2.0f;
      south = (a(i, r) + a(i + 1, r)) / 2.0f;
      north = (a(i, r + 1) + a(i + 1, r + 1)) / 2.0f;
    };
    float dW, dE, dS, dN, uW, uE, uS, uN, vW, vE, vS, vN;
    face(w.wmdnode, dW, dE, dS, dN);
    face(w.wmunode, uW, uE, uS, uN);
    face(w.wmvnode, vW, vE, vS, vN);
    const float dDx = dE - dW, dDy = r >= r2 - 1 ? 0.0f : dN - dS;
    const float dUx = uE - uW, dUy = uN - uS, dVx = vE - vW, dVy = vN - vS;
    const float dc = std::max(d, 0.01f), uc = w.wmuw(i, r), vc = w.wmvw(i, r);

    float db = 0.0f;
    switch (w.iwvbk) {
      case 0: WVBRK_INLINE(db, code, i, p, r, uc, vc); break;
      case 1: WVBRK1_INLINE(db, code, i, p, r); break;
      case 2: WVBRK2_INLINE(db, code, i, p, r, omega); break;
      case 3: WVBRK3_INLINE(db, code, i, p, r); break;
      case 4: WVBRK4_INLINE(db, code, i, p, r); break;
      default: break;
    }
    const bool interior = r != r1 && r != r2;
    const float hrefr = w.wmhref(r);

    for (int k = b1; k <= b2; ++k) {
      const int m = (r - r1) * nd + (k - b1) + 1;
      const float thk = w.wmtheta(k), cs = w.wmcosth(k), sn = w.wmsinth(k);
      const float cW = (w.wmcnode(p, 1, k) + w.wmcnode(p + 1, 1, k)) / 2.0f;
      const float cE = (w.wmcnode(p, 2, k) + w.wmcnode(p + 1, 2, k)) / 2.0f;
      const float cS = (w.wmcnode(p, 1, k) + w.wmcnode(p, 2, k)) / 2.0f;
      const float cN = (w.wmcnode(p + 1, 1, k) + w.wmcnode(p + 1, 2, k)) / 2.0f;
      const float cgW = (w.wmcgnode(p, 1, k) + w.wmcgnode(p + 1, 1, k)) / 2.0f;
      const float cgE = (w.wmcgnode(p, 2, k) + w.wmcgnode(p + 1, 2, k)) / 2.0f;
      const float cgS = (w.wmcgnode(p, 1, k) + w.wmcgnode(p, 2, k)) / 2.0f;
      const float cgN = (w.wmcgnode(p + 1, 1, k) + w.wmcgnode(p + 1, 2, k)) / 2.0f;
      const float cxw = (cgW * cs + uW) / ds, cxe = (cgE * cs + uE) / ds;
      const float cys = (cgS * sn + vS) / dy, cyn = (cgN * sn + vN) / dy;
      const float cxwp = std::max(cxw, 0.0f), cxep = std::max(cxe, 0.0f);
      const float ddiff =
          ((cW * cgW + cE * cgE) / 2.0f / (dy * dy) + (cS * cgS + cN * cgN) / 2.0f / (ds * ds)) /
          2.0f / omega * k4;

      // Dispersion at the two direction faces of the bin.
      const float thm = thk - dth / 2.0f, thp = thk + dth / 2.0f;
      float cm, cgm, sgm, km, cp2, cgp, sgp, kp;
      WCCG_INLINE(thm, dc, uc, vc, omega, cm, cgm, sgm, km);
      WCCG_INLINE(thp, dc, uc, vc, omega, cp2, cgp, sgp, kp);
      // Blocked by the current at both faces: cg + uk = 0 there (see wave_dispersion).
      auto stopped = [&](float th, float cgf) {
        const float ukf = uc * std::cos(th) + vc * std::sin(th);
        return cgf + ukf <= 1e-6f * std::fabs(ukf);
      };
      const bool blocked = stopped(thm, cgm) && stopped(thp, cgp);
      const float chm = std::cosh(std::min(km * dc, 10.0f)), chp = std::cosh(std::min(kp * dc, 10.0f));
      const float fm = kG * km * km / (2.0f * sgm * chm * chm);
      const float fp = kG * kp * kp / (2.0f * sgp * chp * chp);
      const float kbar = (km + kp) / 2.0f;
      const float khm = km * dc, khp = kp * dc, khbar = (khm + khp) / 2.0f;
      const float cgbar = (cgm + cgp) / 2.0f;
      const float nn = (cgm + cgp) / (cm + cp2);
      // Directional diffusion of the energy density through the two direction faces of the bin,
      // none through the ends of the direction range. A face's rate is taken per unit distance
      // along the march (over the mean of its two bins' speeds along i, so shared with the bin on
      // its other side) and applied to this bin at its own speed, on the energy sigma N of either
      // bin: summed over the bins of a row, the term moves energy between bins without changing
      // the energy that a laterally uniform field carries from column to column, so that a uniform
      // field keeps its height, on a uniform current too. A face next to a bin that does not
      // advance along i, or that the current blocks, passes nothing. dthm and dthp are the
      // diagonal parts, smul and spl the ratios sigma(k -+ 1) / sigma(k) of the neighbours' parts.
      const float cxk = cgE * cs + uE, sgk = w.wmsigma(r, k);
      auto ddir = [&](float kf, float cgf, int kb, float& ratio) {
        ratio = 1.0f;
        const float cxb = (w.wmcgnode(p, 2, kb) + w.wmcgnode(p + 1, 2, kb)) / 2.0f * w.wmcosth(kb) + uE;
        const float sgb = w.wmsigma(r, kb);
        if (!(cxk > 0.0f) || !(cxb > 0.0f) || !(sgk > 0.0f) || !(sgb > 0.0f)) return 0.0f;
        ratio = sgb / sgk;
        return kf * cgf / (dth * dth) * k4 * (2.0f * cxk / (cxk + cxb));
      };
      float smul = 1.0f, spl = 1.0f;
      const float dthm = k == b1 ? 0.0f : ddir(km, cgm, k - 1, smul);
      const float dthp = k == b2 ? 0.0f : ddir(kp, cgp, k + 1, spl);

      // Refraction rates at the direction faces.
      auto rate = [&](float th, float ff, float kk) {
        const float s1 = std::sin(th), c1 = std::cos(th), s2 = std::sin(2.0f * th) / 2.0f;
        return (ff * (dDx / ds * s1 - dDy / dy * c1) / kk + s1 * s1 * dVx / ds + s2 * dUx / ds -
                (s2 * dVy + c1 * c1 * dUy) / dy) *
               gig / dth;
      };
      const float cthm = rate(thm, fm, km), cthp = rate(thp, fp, kp);
      const float pp = (cS * cgS + cN * cgN) / 2.0f;
      const float dyd = cdiff * pp;

      // Source terms.
      float a0 = w.wmact(r, k);
      const float wf = std::min(
          (1.0f + 0.3f * uw) / std::sqrt(uw * uw + cgS * cgS + 2.0f * uw * cgS * std::cos(thw - thk) + 0.1f),
          2.0f);
      float swc = a0 > 0.0f ? std::pow(2.0f * std::sqrt(a0 * omega) / cS, 1.5f) : 0.0f;
      swc = swc * cw1 * cgS * wf / std::tanh(khbar);
      if (w.wmbackward == 0) {
        swc /= 5.0f * std::tanh(hrefr) + 1.0f;
        if (uw < 0.01f) swc = 0.0f;
      }
      float sw2p = 0.0f;
      if (w.wmbackward == 0 && uw >= 0.1f) {
        float x = std::cos(thw - thk) * uramp - cgS;
        if (d < 5.0f) x *= 2.0f - std::tanh(d / 2.0f);
        const float xw = w.nonln == 1 ? std::max(x, 1.0f) : std::max(x, 0.0f);
        const float q = uw > cgS ? uw / cgS : 1.0f;
        float sw2 = cbp * xw * std::log10(q) / q;
        if (i >= 2) {
          sw2 /= 0.5f * (1.0f - std::tanh(d / 5.0f)) + 3.0f * std::tanh(hrefr) + 0.8f;
          sw2 *= std::pow(std::cos((w.wmdirpkrow(r) - thw) / 2.0f) * std::cos((thw - thk) / 2.0f), 10.0f);
        }
        float sw3 = xw * w.wmwsprd(k) / q / pmfac * cdir;
        if (i >= 2 && w.wmdtot(i - 1, r) < 0.1f) sw3 = 0.0f;
        if (sw3 > a0) {
          a0 = sw3;
          w.wmact(r, k) = sw3;
        }
        sw2p = sw2 * sqcdir;
      }
      if (code == 2 && w.iprpw == 3) {
        swc = 0.0f;
        sw2p = 0.0f;
      }
      const float gam = i == 1 ? 0.01f : w.wmhs(i - 1, r) / std::sqrt(dc);
      float cf = w.wmfric(i, r);
      if (cf > 0.08f && gam > 0.5f) cf = (cf - 0.08f) / (w.wmtp < 8.0f ? 2.0f : 4.0f) + 0.08f;
      const float shf = std::sinh(std::min(khbar, 5.0f));
      const float sf = cf * cfr * gam / (shf * shf);
      const float mm = w.imud >= 0
                           ? 4.0f * om2 * cmud / (cS * cS)
                           : kbar * kbar * cgbar * cmud / (std::sinh(std::min(khm + khp, 5.0f)) + khm + khp);
      float nld = 0.0f, nlf = 0.0f;
      if (flag_nl) {
        const float kb3 = kbar * kbar * kbar;
        const float n2 = nn * nn, n4 = n2 * n2;
        if (khbar < kPi) {
          const float nm = k == b1 ? a0 : w.wmact(r, k - 1);
          const float np = k == b2 ? a0 : w.wmact(r, k + 1);
          const float tm = 2.0f * nn - 1.0f;
          const float jj = ((std::cosh(std::min(2.0f * khbar, 10.0f)) * tm * tm + 1.0f) / (2.0f * n2) - 1.0f) /
                           (nn * omega);
          nld = kb3 * n4 * jj * (nm * nm * nm + np * np * np - 2.0f * a0 * a0 * a0) * an1 / (a0 + 1e-10f);
        }
        const float e0 = w.wmspcol(r, fi, k);
        const float em = fi > 1 ? w.wmspcol(r, fi - 1, k) : 0.0f;
        const float ep = fi < w.wmnfw ? w.wmspcol(r, fi + 1, k) : 0.0f;
        nlf = kb3 * n4 * nn * (3.0f * ep * ep * ep - 2.0f * e0 * e0 * e0 - em * em * em) * an2 / (a0 + 1e-10f);
      }

      // Diagonal.
      float diag = mm + (cxep + std::max(db, swc) + dyd - sw2p + sf);
      if (flag_nl) diag = diag - nld - nlf;
      if (cyn >= 0.0f) diag += cyn;
      if (cys < 0.0f) diag -= cys;
      if (cthp >= 0.0f && cthm >= 0.0f)
        diag += cthp;
      else if (cthp >= 0.0f && cthm < 0.0f)
        diag += cthp - cthm;
      else if (cthp < 0.0f && cthm < 0.0f)
        diag -= cthm;
      if (interior) diag += ddiff;
      diag += dthm + dthp;

      w.wmcoef(1, m) = diag;
      w.wmnbr(1, m) = m;
      w.wmcoef(2, m) = (pp / 2.0f - cS * cgS) * cdiff - (cys >= 0.0f ? cys : 0.0f);
      w.wmnbr(2, m) = m - nd;
      w.wmcoef(3, m) = (pp / 2.0f - cN * cgN) * cdiff + (cyn < 0.0f ? cyn : 0.0f);
      w.wmnbr(3, m) = m + nd;
      if (k == b1) {
        w.wmcoef(4, m) = 0.0f;
        w.wmnbr(4, m) = 0;
      } else {
        w.wmcoef(4, m) = (cthm >= 0.0f ? -cthm : 0.0f) - dthm * smul;
        w.wmnbr(4, m) = m - 1;
      }
      if (k == b2) {
        w.wmcoef(5, m) = 0.0f;
        w.wmnbr(5, m) = 0;
      } else {
        w.wmcoef(5, m) = (cthp < 0.0f ? cthp : 0.0f) - dthp * spl;
        w.wmnbr(5, m) = m + 1;
      }
      if (code >= 6 && code <= 9)
        w.wmrhs(m) = 0.0f;
      else
        w.wmrhs(m) = cxwp * a0 + (interior ? ddiff * a0 : 0.0f);
      // A component the current blocks here keeps no action: what arrives is dissipated.
      if (blocked) {
        for (int s = 2; s <= 5; ++s) {
          w.wmcoef(s, m) = 0.0f;
          w.wmnbr(s, m) = 0;
        }
        w.wmcoef(1, m) = 1.0f;
        w.wmrhs(m) = 0.0f;
        continue;
      }

      // Ends of the run.
      if (r == r1) {
        if (code == 2) {
          w.wmcoef(1, m) += w.wmcoef(2, m);
          w.wmcoef(2, m) = 0.0f;
          w.wmnbr(2, m) = 0;
        } else if (code == 3) {
          w.wmcoef(2, m) = 0.0f;
          w.wmnbr(2, m) = 0;
        } else if (code == 9) {
          w.wmcoef(2, m) = 0.0f;
          w.wmnbr(2, m) = 0;
          w.wmrhs(m) = 0.0f;
        } else if (code == 4 || code == 6) {
          if (code == 6) w.wmrhs(m) = 0.0f;
          reflect(i, r, m, k, 2);
        }
      }
      if (r == r2) {
        const int c2 = w.wmcode(i, r);
        if (c2 == 2) {
          w.wmcoef(1, m) += w.wmcoef(3, m);
          w.wmcoef(3, m) = 0.0f;
          w.wmnbr(3, m) = 0;
        } else if (c2 == 3) {
          w.wmcoef(3, m) = 0.0f;
          w.wmnbr(3, m) = 0;
        } else if (c2 == 9) {
          w.wmcoef(3, m) = 0.0f;
          w.wmnbr(3, m) = 0;
          w.wmrhs(m) = 0.0f;
        } else if (c2 == 5 || c2 == 7) {
          if (c2 == 7) w.wmrhs(m) = 0.0f;
          reflect(i, r, m, k, 3);
        }
      }
    }
  }
  if (w.wmwfield > 0) row_wind(r2, w.wmwspd, w.wmwdir);
}

}  // namespace tqr
