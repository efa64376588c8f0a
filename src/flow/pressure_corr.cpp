// Pressure-correction equation of the implicit step (consistent form): momentum-interpolation
// quantities from the momentum equations just solved, face coefficients, predicted face fluxes,
// and the source as minus each cell's volume imbalance, with a deferred skewness correction on
// joint cells (gradients of the previous outer iteration's correction).
//
// Under-relaxation of the velocities by alpha leaves in each solved cell velocity the share
// 1 - alpha of the velocity it started from. The pseudo-velocities take that share out (alpha u +
// d h grad p), and each predicted face flux keeps the share 1 - alpha of the face's own last flux
// instead: the faces are relaxed as the cells are, with the same factor, and once the outer
// iterations settle each face flux is the interpolation of the unrelaxed momentum equations
// (d / alpha = A / (sum a_nb - sp)), whatever alpha led there. Carried through the interpolated
// cell velocities instead, the smoothing of the pressure scaled with alpha. The faces of a cell
// beside a dry cell that may join the wet set within the step cannot keep their last fluxes: a
// front's faces open and close as it moves, and their last fluxes (nil while closed) would hold
// back or push on the water arriving. They take the interpolation of the unrelaxed equations
// outright, with the current cell velocities (kept_flux). A dry cell a structure holds is no such
// front; the faces beside it keep their own last fluxes.
#include <algorithm>
#include <utility>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "flow/flow_imp_private.h"
#include "geospatial/geo.h"
#include "geospatial/skew_offset.h"
#include "interpolation/interpolation.h"

namespace tqr {

namespace {

// What the cell and face passes of the coefficients read and write, as raw views.
struct PpViews {
  int n = 0;
  float relax = 1.0f, keep = 0.0f;
  bool skew = false;
  const int* __restrict run = nullptr;  // the join runs (front_flags)
  Raw2<float> acoef, flux;
  Raw2<const float> hkf, ds, dn, fnx, fny;
  Raw2<const int> c2c;
  der::PolygonFaces faces;
  const int* __restrict ncface = nullptr;
  const int* __restrict iwet = nullptr;
  const float* __restrict areap = nullptr;
  const float* __restrict sp = nullptr;
  const float* __restrict u = nullptr;
  const float* __restrict v = nullptr;
  const float* __restrict h = nullptr;
  const float* __restrict dpx = nullptr;
  const float* __restrict dpy = nullptr;
  const float* __restrict pres = nullptr;  // the pressure, not its correction
  const float* __restrict zb = nullptr;
  float grav = 0.0f, gravinv = 0.0f, hdry = 0.0f;
  float* __restrict dcoef = nullptr;
  float* __restrict anbratio = nullptr;
  float* __restrict uhat = nullptr;
  float* __restrict vhat = nullptr;
  int* __restrict front = nullptr;
};

PpViews pp_views() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  PpViews a;
  a.n = g.ncells;
  a.relax = f.relaxsolv(2), a.keep = 1.0f - a.relax;
  a.skew = f.skewcor;
  a.run = join_runs(g.ncellsD);
  a.acoef = raw2(f.acoef), a.flux = raw2(f.flux);
  a.hkf = raw2(std::as_const(f.hk)), a.ds = raw2(g.ds), a.dn = raw2(g.dn);
  a.fnx = raw2(g.fnx), a.fny = raw2(g.fny);
  a.c2c = raw2(g.cell2cell);
  a.faces = polygon_face_views();
  a.ncface = raw1(g.ncface);
  a.iwet = raw1(std::as_const(f.iwet));
  a.areap = raw1(g.areap);
  a.sp = raw1(std::as_const(f.sp));
  a.u = raw1(std::as_const(f.u)), a.v = raw1(std::as_const(f.v)), a.h = raw1(std::as_const(f.h));
  a.dpx = raw1(std::as_const(f.dpx)), a.dpy = raw1(std::as_const(f.dpy));
  a.pres = raw1(std::as_const(f.p));
  a.zb = raw1(g.zb);
  a.grav = f.grav, a.gravinv = f.gravinv, a.hdry = f.hdry;
  a.dcoef = raw1(f.dcoef), a.anbratio = raw1(f.anbratio);
  a.uhat = raw1(f.uhat), a.vhat = raw1(f.vhat);
  a.front = raw1(g_flow_work.front);
  return a;
}

// Each active cell's dcoef, its share of the neighbours' coefficients, its pseudo-velocities and
// its front flags. A work-sharing loop of the enclosing parallel region.
void pp_cells(const PpViews& a) {
#pragma omp for schedule(static)
  for (int i = 1; i <= a.n; ++i) {
    const float s = face_total(a.acoef.col(i), a.ncface[i]);
    const float w = static_cast<float>(a.iwet[i]);
    const float kk = w * a.relax / std::max(s - a.sp[i], 1.0e-6f);
    const float d = a.areap[i] * kk;
    a.dcoef[i] = d;
    a.anbratio[i] = kk * s;
    const float dh = d * a.h[i];
    a.uhat[i] = (a.relax * a.u[i] + dh * a.dpx[i]) * w;
    a.vhat[i] = (a.relax * a.v[i] + dh * a.dpy[i]) * w;
    a.front[i] = front_flags(a.iwet, a.ncface, a.c2c, a.run, a.n, i);
  }
}

// The correction coefficient and, without the skewness correction, the predicted flux q of the
// face e between wet cells (or a cell and an open string's dummy), by the face's kind: over the
// edge of a drop, the critical discharge of the upstream depth, corrected with its change with
// the upstream level; at a moving front, the interpolation of the unrelaxed equations
// (kept_flux), which answers a change of the pressure with dcoef over alpha, and its coefficient
// says so; elsewhere the momentum interpolation with the relaxation's share of the last flux.
float pp_wet_face(const PpViews& a, const der::PolygonFace& e, float& q) {
  const int i = e.i, k = e.k, j = e.j, n = a.n;
  const float w = e.w;
  const float di = a.dcoef[i], ri = a.anbratio[i];
  const float ui = a.uhat[i], vi = a.vhat[i];
  const float hk = a.hkf(k, i);
  const float dsk = a.ds(k, i), dnk = a.dn(k, i);
  float c, uf, vf, df;
  if (j > n) {
    c = hk * hk * dsk * di / (1.0f - ri) / dnk;
    uf = ui, vf = vi, df = di;
  } else {
    const float dj = a.dcoef[j];
    const float d = (1.0f - w) * di + w * dj;
    const float r = (1.0f - w) * ri + w * a.anbratio[j];
    c = hk * hk * dsk * d / (1.0f - r) / dnk;
    uf = (1.0f - w) * ui + w * a.uhat[j];
    vf = (1.0f - w) * vi + w * a.vhat[j];
    df = d;
  }
  const float* __restrict p = a.pres;
  float crest;
  if (face_drop(j, n, p[i], p[j], a.zb[i], a.zb[j], dnk, a.grav, a.hdry, crest)) {
    const float hc = drop_depth(p[i], p[j], crest, a.gravinv);
    if (!a.skew) q = drop_flux(p[i], p[j], hc, dsk, a.grav);
    return drop_flux_coefficient(hc, dsk, a.gravinv);
  }
  if (a.keep != 0.0f && moving_front_face(a.front, n, i, j)) c /= a.relax;
  if (!a.skew) {
    const float un = a.fnx(k, i) * uf + a.fny(k, i) * vf;
    q = predicted_flux(un, df, hk, p[j] - p[i], dnk, dsk);
    q += kept_flux(a.keep, a.front, n, i, j, a.flux(k, i), q);
  }
  return c;
}

// Every owned face's coefficient, in both slots, and without the skewness correction its
// predicted flux (it reads the pseudo-velocities of both sides: the cell pass must be complete).
// A face with a dry side is closed. A work-sharing loop of the enclosing parallel region.
void pp_faces(const PpViews& a) {
  der::polygon_owned_faces(a.faces, [&](const der::PolygonFace& e) {
    float c = 0.0f, q = 0.0f;
    if (e.wi && e.wj) c = pp_wet_face(a, e, q);
    a.acoef(e.k, e.i) = c;
    a.acoef(e.m, e.j) = c;
    if (!a.skew) {
      a.flux(e.k, e.i) = q;
      a.flux(e.m, e.j) = -q;
    }
  });
}

// The dummy cells behind the open strings take pseudo-velocities too: the gradients that move
// the pseudo-velocities along the face offsets read them. Each carries its own velocity (the one
// the boundary gave it, with the cells' share alpha) and the pressure part of the cell in front,
// so the string adds no jump of that part; left at zero, the jump of the whole pseudo-velocity at
// every string cell moved its faces' fluxes by an amount that scaled with the time step.
void pp_string_dummies(float relax) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const BND_DEF& b = g_bnd;
  for (int s = 1; s <= b.nbndstr; ++s) {
    const BND_TYPE& str = b.bnd_str(s);
    for (int l = 1; l <= str.nbndcells; ++l) {
      const int i = str.cells(l), gh = g.cell2cell(str.faces(l), i);
      const float dh = f.dcoef(i) * f.h(i);
      f.uhat(gh) = relax * f.u(gh) + dh * f.dpx(i);
      f.vhat(gh) = relax * f.v(gh) + dh * f.dpy(i);
      f.dcoef(gh) = f.dcoef(i);
    }
  }
}

// Each cell's storage coefficient and its source: the storage term minus the net outflow. The
// storage term is taken from the differences of the old levels from the current one, so that a
// level at rest leaves no rounding behind as a source. The weighted levels themselves (the
// storage weight times each level, rounded apart) cancel only to rounding, and in a cell whose
// level stays put that rounding is the same source at every step, which a closed basin would
// lose or gain steadily. A work-sharing loop of the enclosing parallel region.
void pp_storage_source(float c) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const int n = g.ncells;
  const float* __restrict sppstat = raw1(std::as_const(f.sppstat));
  float* __restrict spw = raw1(f.sp);
  float* __restrict su = raw1(f.su);
  const Raw2<const float> flux = raw2(std::as_const(f.flux));
  const int* __restrict ncface = raw1(g.ncface);
  const float* __restrict pres = raw1(std::as_const(f.p));  // the pressure, not its correction
  const bool three = g_time.ntsch != 1;
  const float c2 = g_time.ctime2, c3 = g_time.ctime3;
#pragma omp for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const float st = sppstat[i];
    // The storage of the new level with its weight (ctime1 on three levels), on the correction
    // as on the pressure: the outer iterations converge as on two levels.
    spw[i] = c * st;
    const float q = face_total(flux.col(i), ncface[i]);
    const float pi = pres[i], zb = g.zb(i);
    const int w1 = f.iwet1(i);
    const float d1 = HELD_PRESSURE(f.p1(i), zb, w1, i) - pi;
    const float d = three ? c2 * d1 - c3 * (HELD_PRESSURE(f.p2(i), zb, w1, i) - pi) : d1;
    su[i] = -st * d - q;
  }
}

// The deferred skewness correction of joint cells: one side of each face, by the offset rule,
// with the gradients of the previous outer iteration's correction, into the source with the
// fixed factor 0.2 (independent of pcorfac). Work-sharing loops of the enclosing parallel region.
void pp_joint_skew_source(Array2<float>& ps) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const int njoint = g.ncelljoint;
#pragma omp for schedule(static)
  for (int l = 1; l <= njoint; ++l) {
    const int i = g.idcelljoint(l);
    for (int k = 1; k <= g.ncface(i); ++k) ps(k, i) = 0.0f;
  }
#pragma omp for schedule(static)
  for (int l = 1; l <= njoint; ++l) {
    const int i = g.idcelljoint(l);
    if (f.iwet(i) == 0) continue;
    joint_owned_faces(g, i, [&](bool xface, int k, int j, JointSkew s) {
      if (f.iwet(j) == 0) return;
      const Array1<float>& gpp = xface ? f.dppy : f.dppx;
      const int m = g.nbrface(k, i);
      if (s.side == SkewSide::kOwner) {
        const float v = s.offset * f.acoef(k, i) * gpp(i);
        ps(k, i) = -v;
        ps(m, j) = v;
      } else if (s.side == SkewSide::kNeighbour) {
        const float v = s.offset * f.acoef(k, i) * gpp(j);
        ps(k, i) = v;
        ps(m, j) = -v;
      }
    });
  }
#pragma omp for schedule(static)
  for (int l = 1; l <= njoint; ++l) {
    const int i = g.idcelljoint(l);
    float s = 0.0f;
    for (int k = 1; k <= g.ncface(i); ++k) s += ps(k, i);
    f.su(i) += 0.2f * s;
  }
}

}  // namespace

void COEFSOURCESINK_PP() {
  const PpViews a = pp_views();
#pragma omp parallel
  {
    pp_cells(a);
    pp_faces(a);
  }
  if (a.skew) {
    pp_string_dummies(a.relax);
    FLOW_IMP_FLUX_SKEW(a.keep);
  }
  BNDFLUX();

  const float c = g_time.ntsch == 1 ? 1.0f : g_time.ctime1;
  // On polygonal cells the predicted fluxes already carry the whole skewness correction of the
  // pressure (each side moved along its offset with the pressure's gradient, which includes the
  // corrections of the earlier outer iterations); adding the lagged term of the last correction
  // again counts it twice and stalls the outer iterations on strongly non-orthogonal faces. Only
  // joint cells, whose predicted fluxes move one side, keep it.
  const bool skewsrc = a.skew && g_geo.ncelljoint > 0;
  if (skewsrc) FLOW_WORK_SIZE();
  Array2<float>* ppskew = skewsrc ? &g_flow_work.ppskew : nullptr;
#pragma omp parallel
  {
    pp_storage_source(c);
    if (ppskew) pp_joint_skew_source(*ppskew);
  }
}

}  // namespace tqr
