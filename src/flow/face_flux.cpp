// Predicted face fluxes of the implicit step by momentum interpolation: the face velocity is
// interpolated from pseudo-velocities without each cell's own pressure-gradient term, and the
// pressure gradient across the face is put back as the compact difference of the two cell
// pressures. Every owned face is computed once and mirrored (negated) to the neighbour's slot.
// With the skewness correction a face so predicted keeps the share `keep` of its last flux, or at a
// moving wetting front takes the predicted flux over alpha (the velocity relaxation's counterpart
// for faces, see COEFSOURCESINK_PP); closed faces and drops keep none.
#include <algorithm>
#include <cmath>
#include <utility>

#include "derivatives/derivatives.h"
#include "derivatives/face_gradient.h"
#include "flow/flow.h"
#include "flow/flow_imp_private.h"
#include "geospatial/geo.h"
#include "geospatial/skew_offset.h"
#include "interpolation/interpolation.h"
#include "utilities/array_views.h"

namespace tqr {

namespace {

// Calls body(i, k, j, m, f) for every owned x or y face of regular or joint cell i.
template <class Body>
inline void owned(const Array1<int>& nface, const Array2<int>& kface, int i, Body body) {
  const GEO_DEF& g = g_geo;
  for (int l = 1; l <= nface(i); ++l) {
    const int k = kface(l, i);
    const int j = g.cell2cell(k, i);
    body(i, k, j, g.nbrface(k, i), g_interp.fintp(k, i));
  }
}

inline void set_flux(int k, int i, int m, int j, float q) {
  g_flow.flux(k, i) = q;
  g_flow.flux(m, j) = -q;
}

// The flux `predicted` of face k of cell i to cell or dummy j with the relaxation's share `keep`
// that the face keeps (kept_flux).
inline float kept(float keep, int k, int i, int j, float predicted) {
  if (keep == 0.0f) return predicted;
  return predicted + kept_flux(keep, raw1(std::as_const(g_flow_work.front)), g_geo.ncells, i, j, g_flow.flux(k, i), predicted);
}

// (Un - Df hk dP/dn) ds hk
inline float face_flux(int k, int i, float un, float df, float dp) {
  const GEO_DEF& g = g_geo;
  return predicted_flux(un, df, g_flow.hk(k, i), dp, g.dn(k, i), g.ds(k, i));
}

inline bool dry_face(int i, int j) { return g_flow.iwet(i) == 0 || g_flow.iwet(j) == 0; }

// Whether the face k between wet cells i and j (a cell or an open face's dummy) is a drop; then q
// is its flux over the edge.
inline bool drop_q(int i, int k, int j, float& q) {
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  float crest;
  if (!face_drop(j, g.ncells, f.p(i), f.p(j), g.zb(i), g.zb(j), g.dn(k, i), f.grav, f.hdry, crest)) return false;
  q = drop_flux(f.p(i), f.p(j), drop_depth(f.p(i), f.p(j), crest, f.gravinv), g.ds(k, i), f.grav);
  return true;
}

// Plain interpolation across a face of any kind with the full normal.
void noskew_face(int i, int k, int j, int m, float w) {
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  if (dry_face(i, j)) return set_flux(k, i, m, j, 0.0f);
  float uf, vf, df;
  if (j > g.ncells) {
    uf = f.uhat(i), vf = f.vhat(i), df = f.dcoef(i);
  } else {
    uf = (1.0f - w) * f.uhat(i) + w * f.uhat(j);
    vf = (1.0f - w) * f.vhat(i) + w * f.vhat(j);
    df = (1.0f - w) * f.dcoef(i) + w * f.dcoef(j);
  }
  float q;
  if (drop_q(i, k, j, q)) return set_flux(k, i, m, j, q);
  set_flux(k, i, m, j,
           face_flux(k, i, g.fnx(k, i) * uf + g.fny(k, i) * vf, df, f.p(j) - f.p(i)));
}

// Regular and joint cells: x faces carry uhat, y faces vhat; on joint faces one side moves along
// the face by its offset (none on regular cells).
void directional_face(int i, int k, int j, int m, float w, bool xface, bool joint, float keep) {
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  if (dry_face(i, j)) return set_flux(k, i, m, j, 0.0f);
  const Array1<float>& hat = xface ? f.uhat : f.vhat;
  const float nrm = xface ? g.fnx(k, i) : g.fny(k, i);
  float q;
  if (drop_q(i, k, j, q)) return set_flux(k, i, m, j, q);
  if (j > g.ncells)
    return set_flux(k, i, m, j,
                    kept(keep, k, i, j, face_flux(k, i, nrm * hat(i), f.dcoef(i), f.p(j) - f.p(i))));
  float hi = hat(i), hj = hat(j), di = f.dcoef(i), dj = f.dcoef(j), pi = f.p(i), pj = f.p(j);
  if (joint) {
    const Array1<float>& ghat = xface ? f.duhaty : f.dvhatx;
    const Array1<float>& gd = xface ? f.ddcoefy : f.ddcoefx;
    const Array1<float>& gp = xface ? f.dpy : f.dpx;
    const JointSkew s = joint_skew(g, xface, k, i);
    if (s.side == SkewSide::kOwner) {
      hi += s.offset * ghat(i), di += s.offset * gd(i), pi += s.offset * gp(i);
    } else if (s.side == SkewSide::kNeighbour) {
      hj += s.offset * ghat(j), dj += s.offset * gd(j), pj += s.offset * gp(j);
    }
  }
  const float un = nrm * ((1.0f - w) * hi + w * hj);
  set_flux(k, i, m, j, kept(keep, k, i, j, face_flux(k, i, un, (1.0f - w) * di + w * dj, pj - pi)));
}

// Rhie-Chow form: (Un + Df hk (Gn_f - dP/dn)) ds hk with Un from the cell velocities and Gn_f the
// interpolated normal pressure gradient. The values of either side come through `side`, which
// may move them along the face.
struct RcSide {
  float u, v, d, p, gx, gy;
};
inline float rc_flux(int k, int i, const RcSide& a, const RcSide& b, float w) {
  const GEO_DEF& g = g_geo;
  const float nx = g.fnx(k, i), ny = g.fny(k, i);
  const float un = nx * ((1.0f - w) * a.u + w * b.u) + ny * ((1.0f - w) * a.v + w * b.v);
  const float gn = (1.0f - w) * (nx * a.gx + ny * a.gy) + w * (nx * b.gx + ny * b.gy);
  const float df = (1.0f - w) * a.d + w * b.d;
  const float hk = g_flow.hk(k, i);
  return (un + df * hk * (gn - (b.p - a.p) / g.dn(k, i))) * g.ds(k, i) * hk;
}
inline RcSide rc_plain(int i) {
  const FLOW_DEF& f = g_flow;
  return {f.u(i), f.v(i), f.dcoef(i), f.p(i), f.dpx(i), f.dpy(i)};
}

void rc_plain_face(int i, int k, int j, int m, float w) {
  if (dry_face(i, j)) return set_flux(k, i, m, j, 0.0f);
  RcSide a = rc_plain(i), b = j > g_geo.ncells ? a : rc_plain(j);
  if (j > g_geo.ncells) b.p = g_flow.p(j);
  set_flux(k, i, m, j, rc_flux(k, i, a, b, j > g_geo.ncells ? 0.0f : w));
}

// The flux of every owned face of polygonal cells 1..npoly, on raw views of the arrays; a
// work-sharing loop of the enclosing parallel region. Both sides move along their own offsets
// and dcoef is interpolated plainly; a ghost face scales its pressure term with the cell depth,
// and a face with a dry side is closed.
void polygon_faces(int npoly, float keep) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const int n = g.ncells;
  const Raw2<const float> rpx = raw2(g.rpx), rpy = raw2(g.rpy);
  const Raw2<const float> fnx = raw2(g.fnx), fny = raw2(g.fny), dn = raw2(g.dn), ds = raw2(g.ds), dc = raw2(g.dc);
  const Raw2<const float> hk = raw2(std::as_const(f.hk));
  const Raw2<float> flux = raw2(f.flux);
  const float* __restrict uhat = raw1(std::as_const(f.uhat));
  const float* __restrict vhat = raw1(std::as_const(f.vhat));
  const float* __restrict dcoef = raw1(std::as_const(f.dcoef));
  const float* __restrict p = raw1(std::as_const(f.p));
  const float* __restrict h = raw1(std::as_const(f.h));
  const float* __restrict zb = raw1(g.zb);
  const float grav = f.grav, gravinv = f.gravinv, hdry = f.hdry;
  const float* __restrict duhatx = raw1(std::as_const(f.duhatx));
  const float* __restrict duhaty = raw1(std::as_const(f.duhaty));
  const float* __restrict dvhatx = raw1(std::as_const(f.dvhatx));
  const float* __restrict dvhaty = raw1(std::as_const(f.dvhaty));
  const float* __restrict dpx = raw1(std::as_const(f.dpx));
  const float* __restrict dpy = raw1(std::as_const(f.dpy));
  if (npoly <= 0) return;
  // The front flags of each cell, as COEFSOURCESINK_PP set them before this pass.
  const int* __restrict front = raw1(std::as_const(g_flow_work.front));
  der::polygon_owned_faces(polygon_face_views(), [&](const der::PolygonFace& e) {
    const int i = e.i, k = e.k, j = e.j, m = e.m;
    float q = 0.0f;  // a face with a dry side is closed
    if (e.wi && e.wj) {
      if (float crest; j > n && face_drop(j, n, p[i], p[j], zb[i], zb[j], dn(k, i), grav, hdry, crest)) {
        q = drop_flux(p[i], p[j], drop_depth(p[i], p[j], crest, gravinv), ds(k, i), grav);
      } else if (j > n) {
        const float un = fnx(k, i) * uhat[i] + fny(k, i) * vhat[i];
        q = (un - dcoef[i] * h[i] * (p[j] - p[i]) / dn(k, i)) * ds(k, i) * hk(k, i);
        q += kept_flux(keep, front, n, i, j, flux(k, i), q);
      } else if (float crest; drop_face(p[i], p[j], zb[i], zb[j], dn(k, i), grav, crest)) {
        q = drop_flux(p[i], p[j], drop_depth(p[i], p[j], crest, gravinv), ds(k, i), grav);
      } else {
        const float w = e.w;
        const float ax = rpx(k, i), ay = rpy(k, i), bx = rpx(m, j), by = rpy(m, j);
        // The pseudo-velocities move along the face's share of the offsets, the pressures along
        // the whole offsets.
        const float s = der::skew_share(dn(k, i), dc(k, i));
        const float sax = s * ax, say = s * ay, sbx = s * bx, sby = s * by;
        const float ui = uhat[i] + der::skew_change(sax, say, duhatx[i], duhaty[i]);
        const float uj = uhat[j] + der::skew_change(sbx, sby, duhatx[j], duhaty[j]);
        const float vi = vhat[i] + der::skew_change(sax, say, dvhatx[i], dvhaty[i]);
        const float vj = vhat[j] + der::skew_change(sbx, sby, dvhatx[j], dvhaty[j]);
        const bool atfront = front[i] != 0 || front[j] != 0;
        const float dp = der::skew_difference(p[i], p[j], der::skew_change(ax, ay, dpx[i], dpy[i]),
                                              der::skew_change(bx, by, dpx[j], dpy[j]), atfront);
        const float un = fnx(k, i) * ((1.0f - w) * ui + w * uj) + fny(k, i) * ((1.0f - w) * vi + w * vj);
        q = predicted_flux(un, (1.0f - w) * dcoef[i] + w * dcoef[j], hk(k, i), dp, dn(k, i), ds(k, i));
        q += kept_flux(keep, front, n, i, j, flux(k, i), q);
      }
    }
    flux(k, i) = q;
    flux(m, j) = -q;
  });
}

// Gradients of the pseudo-velocities and of dcoef for the offset corrections (read on joint and
// polygonal cells only: a grid of regular cells needs none and keeps no storage for them).
void hat_gradients() {
  if (g_geo.ncelljoint <= 0 && !polygon_grid(g_geo)) return;
  FLOW_DEF& f = g_flow;
  const int nlim = g_der.nlim;
  if (polygon_grid(g_geo)) {
    DER_GRADVEC_SCAL_EVAL(g_der.gow, nlim, f.uhat, f.vhat, f.dcoef, f.duhatx, f.duhaty, f.dvhatx, f.dvhaty,
                          f.ddcoefx, f.ddcoefy);
    return;
  }
  DER_GRADVEC_EVAL(g_der.gow, nlim, f.uhat, f.vhat, f.duhatx, f.duhaty, f.dvhatx, f.dvhaty);
  DER_GRAD_EVAL(g_der.gow, nlim, f.dcoef, f.ddcoefx, f.ddcoefy);
}

// One region, three loops: regular cells, joint cells, polygonal cells.
void skew_kernel(float keep) {
  const GEO_DEF& g = g_geo;
  const int nsimple = g.ncellsimple, njoint = g.ncelljoint, npoly = g.ncellpoly;
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (int l = 1; l <= nsimple; ++l) {
      const int i = g.idcellsimple(l);
      owned(g.nxface, g.kxface, i, [keep](int i, int k, int j, int m, float w) {
        directional_face(i, k, j, m, w, true, false, keep);
      });
      owned(g.nyface, g.kyface, i, [keep](int i, int k, int j, int m, float w) {
        directional_face(i, k, j, m, w, false, false, keep);
      });
    }
#pragma omp for schedule(static)
    for (int l = 1; l <= njoint; ++l) {
      const int i = g.idcelljoint(l);
      owned(g.nxface, g.kxface, i, [keep](int i, int k, int j, int m, float w) {
        directional_face(i, k, j, m, w, true, true, keep);
      });
      owned(g.nyface, g.kyface, i, [keep](int i, int k, int j, int m, float w) {
        directional_face(i, k, j, m, w, false, true, keep);
      });
    }
    polygon_faces(npoly, keep);
  }
}

}  // namespace

void FLOW_IMP_FLUX_NOSKEW() {
  const der::PolygonFaces faces = polygon_face_views();
#pragma omp parallel
  der::polygon_owned_faces(faces, [](const der::PolygonFace& e) { noskew_face(e.i, e.k, e.j, e.m, e.w); });
}

void FLOW_IMP_FLUX_SKEW(float keep) {
  if (polygon_grid(g_geo)) FLOW_WORK_SIZE();
  hat_gradients();
  skew_kernel(keep);
}

void FLOW_IMP_FLUX_NOSKEW_RC() {
  const der::PolygonFaces faces = polygon_face_views();
#pragma omp parallel
  der::polygon_owned_faces(faces, [](const der::PolygonFace& e) { rc_plain_face(e.i, e.k, e.j, e.m, e.w); });
}

}  // namespace tqr
