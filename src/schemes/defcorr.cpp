// Deferred corrections of the convection schemes (HLPA, normalised-variable face functions and
// the skewness correction of joint and polygonal faces).
//
// Every call runs one parallel region: clear the correction fluxes of its cell set, compute the
// face corrections (each face once, by its owner, stored on both sides with opposite signs), and
// subtract each cell's face sum from its source. Each correction entry is written by one thread
// only; the barriers between the phases make them visible to the sum.
#include "schemes/defcorr.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "derivatives/derivatives.h"
#include "derivatives/face_gradient.h"
#include "geospatial/geo.h"
#include "geospatial/skew_offset.h"
#include "interpolation/interpolation.h"
#include "utilities/array_views.h"

namespace tqr {

namespace {

enum class Scheme { kSkewOnly, kHlpa, kNvf };
enum class FaceKind { kX, kY, kPoly };

// The correction-flux arrays (one per corrected field) live on the heap and are reused by every
// call: nfacemax x ncellsD floats each would not fit on a thread's stack on large grids.
struct DefcorWork {
  Array2<float> cor[2];
  Array1<float> gx, gy;  // gradient of DEFCORPARA
};
DefcorWork& work() {
  static DefcorWork w;
  return w;
}

Array2<float>& face_buffer(int q) {
  const GEO_DEF& g = g_geo;
  Array2<float>& a = work().cor[q];
  if (a.extent(1) != g.nfacemax || a.extent(2) != g.ncellsD) a.resize(g.nfacemax, g.ncellsD, 0.0f);
  return a;
}

// The fields one call corrects: the transported values (absent for the skewness-only members),
// their gradients (absent for the members without gradients) and the sources they change.
template <int NF>
struct Fields {
  const Array1<float>* phi[NF] = {};
  const Array1<float>* gx[NF] = {};
  const Array1<float>* gy[NF] = {};
  Array1<float>* src[NF] = {};
  // The values whose polygonal-face corrections are bounded (bounded_correction), or none.
  const Array1<float>* bound[NF] = {};
};

// A polygonal face's correction c (extra flux from cell i to its neighbour n) bounded so that the
// corrected equations keep a positive coupling between the two cells: at most half the smaller of
// ai (n's coefficient in i's equation) and an (i's in n's) times their difference, in either
// direction. With every coupling positive no cell of the solved field lies beyond its neighbours,
// its old value and its boundary values: the correction adds no new maximum or minimum, on any mesh
// and at any time step size. Bounded alike in both directions, the correction goes to nil with the
// difference from either side, so the iterations of a step converge (half: they contract).
inline float bounded_correction(float c, float pi, float pn, float ai, float an) {
  const float cap = 0.5f * std::max(std::min(ai, an), 0.0f) * std::fabs(pn - pi);
  return std::clamp(c, -cap, cap);
}

// Correction flux of the scheme for a face with flux F, upwind value pc, downwind value pd,
// normalised variable x (0 < x < 1) and linear face value phif.
inline float scheme_flux(Scheme s, FaceFunction fn, float F, float pc, float pd, float x, float phif) {
  if (s == Scheme::kHlpa) return F * (pd - pc) * x;
  return F * fn(x) * (phif - pc);
}

// Cell n of a cell set of `count` cells given by `cell`.
template <int NF, class CellOf>
void clear_phase(Array2<float>* const* cor, int count, CellOf cell) {
  const GEO_DEF& g = g_geo;
#pragma omp for schedule(static)
  for (int n = 1; n <= count; ++n) {
    const int i = cell(n);
    for (int q = 0; q < NF; ++q)
      for (int k = 1; k <= g.ncface(i); ++k) (*cor[q])(k, i) = 0.0f;
  }
}

template <int NF, class CellOf>
void sum_phase(const Fields<NF>& fl, Array2<float>* const* cor, int count, CellOf cell) {
  const GEO_DEF& g = g_geo;
#pragma omp for schedule(static)
  for (int n = 1; n <= count; ++n) {
    const int i = cell(n);
    for (int q = 0; q < NF; ++q) {
      float s = 0.0f;
      for (int k = 1; k <= g.ncface(i); ++k) s += (*cor[q])(k, i);
      (*fl.src[q])(i) = (*fl.src[q])(i) - s;
    }
  }
}

// The face loop's view of cells 1..n (their owned faces) and their wet flags.
der::PolygonFaces polygon_view(int n, const Array1<int>& iwet) {
  const GEO_DEF& g = g_geo;
  return {n,                 raw1(iwet),      raw1(g.nuface), raw2(g.kuface),
          raw2(g.cell2cell), raw2(g.nbrface), raw2(std::as_const(g_interp.fintp))};
}

// Members without gradients: the far-upwind cell lies behind the upwind cell in the face's
// direction. `farup_test` passes over faces whose far-upwind cell is a dummy or dry cell.
template <int NF>
void defcor_plain(const FLOW_FACES& f, const Fields<NF>& fl, Scheme scheme, FaceFunction fn, bool farup_test) {
  const GEO_DEF& g = g_geo;
  const int ncells = g.ncells;
  const der::PolygonFaces faces = polygon_view(ncells, f.iwet);
  Array2<float>* cor[NF];
  for (int q = 0; q < NF; ++q) cor[q] = &face_buffer(q);
  auto all = [](int n) { return n; };

#pragma omp parallel
  {
    clear_phase<NF>(cor, ncells, all);
    der::polygon_owned_faces(faces, [&](const der::PolygonFace& e) {
      const int i = e.i, k = e.k, nb = e.j, kk = e.m;
      if (!e.wi || nb > ncells || !e.wj) return;
      const float F = f.flux(k, i);
      int c, d, u;
      if (F > 0.0f) {
        c = i, d = nb, u = g.cell2cell(g.idiropp(k), i);
      } else {
        c = nb, d = i, u = g.cell2cell(k, nb);
      }
      if (farup_test && (u > ncells || f.iwet(u) == 0)) return;
      for (int q = 0; q < NF; ++q) {
        const Array1<float>& phi = *fl.phi[q];
        const float pu = phi(u), pc = phi(c), pd = phi(d);
        float corr = 0.0f;
        if (std::fabs(pd - pu) > 1.0e-20f) {
          const float x = (pc - pu) / (pd - pu);
          if (x > 0.0f && x < 1.0f) {
            const float w = e.w;
            corr = scheme_flux(scheme, fn, F, pc, pd, x, (1.0f - w) * phi(i) + w * phi(nb));
          }
        }
        (*cor[q])(k, i) = corr;
        (*cor[q])(kk, nb) = -corr;
      }
    });
    sum_phase<NF>(fl, cor, ncells, all);
  }
}

// Correction flux of face k of cell i for the members with gradients. Joint faces take the
// skewness offset of one side only, polygonal faces of both; the scheme term then works on the
// moved values. The grid stores the normal centre-to-centre vector crosswise: facevecy holds its
// x component and facevecx its y component.
template <int NF>
void grad_face(const FLOW_FACES& f, const Fields<NF>& fl, Array2<float>* const* cor, Scheme scheme, FaceFunction fn, int i,
               int k, FaceKind kind, bool joint) {
  const GEO_DEF& g = g_geo;
  const int nb = g.cell2cell(k, i);
  if (nb > g.ncells || f.iwet(nb) == 0) return;
  const int kk = g.nbrface(k, i);
  const float F = f.flux(k, i);
  for (int q = 0; q < NF; ++q) {
    const Array1<float>& gx = *fl.gx[q];
    const Array1<float>& gy = *fl.gy[q];
    float pi = fl.phi[q] ? (*fl.phi[q])(i) : 0.0f;
    float pn = fl.phi[q] ? (*fl.phi[q])(nb) : 0.0f;
    float corr = 0.0f;
    if (joint) {
      const bool xface = kind == FaceKind::kX;
      const Array1<float>& gr = xface ? gy : gx;
      const JointSkew js = joint_skew(g, xface, k, i);
      if (js.side == SkewSide::kOwner) {
        const float s = js.offset * gr(i);
        pi += s;
        corr = (f.acoef(k, i) + F) * s;
      } else if (js.side == SkewSide::kNeighbour) {
        const float s = js.offset * gr(nb);
        pn += s;
        corr = -f.acoef(k, i) * s;
      }
    } else if (kind == FaceKind::kPoly) {
      const float si = der::skew_change(g.rpx(k, i), g.rpy(k, i), gx(i), gy(i));
      const float sn = der::skew_change(g.rpx(kk, nb), g.rpy(kk, nb), gx(nb), gy(nb));
      pi += si;
      pn += sn;
      corr = (f.acoef(k, i) + F) * si - f.acoef(k, i) * sn;
    }
    if (scheme != Scheme::kSkewOnly) {
      int c, kc;
      float pc, pd;
      if (F > 0.0f) {
        c = i, kc = k, pc = pi, pd = pn;
      } else {
        c = nb, kc = kk, pc = pn, pd = pi;
      }
      float m;
      if (kind == FaceKind::kX) m = g.facevecy(kc, c) * gx(c);
      else if (kind == FaceKind::kY) m = g.facevecx(kc, c) * gy(c);
      else m = g.facevecy(kc, c) * gx(c) + g.facevecx(kc, c) * gy(c);
      if (std::fabs(m) > 1.0e-10f) {
        const float x = 1.0f - ((pd - pc) * 0.5f) / m;
        if (x > 0.0f && x < 1.0f) {
          const float w = g_interp.fintp(k, i);
          corr += scheme_flux(scheme, fn, F, pc, pd, x, (1.0f - w) * pi + w * pn);
        }
      }
    }
    if (fl.bound[q] && kind == FaceKind::kPoly)
      corr = bounded_correction(corr, (*fl.bound[q])(i), (*fl.bound[q])(nb), f.acoef(k, i), f.acoef(kk, nb));
    (*cor[q])(k, i) = corr;
    (*cor[q])(kk, nb) = -corr;
  }
}

// The skewness-only members on a grid of polygonal cells only: the three phases of defcor_grad
// on raw views (the same faces, values and sums).
template <int NF>
void defcor_skew_polygons(const FLOW_FACES& f, const Fields<NF>& fl, Array2<float>* const* corv, bool skip_open_polygons) {
  const GEO_DEF& g = g_geo;
  const int ncells = g.ncells, npoly = g.ncellpoly;
  const int* __restrict ncface = raw1(g.ncface);
  const Raw2<const int> c2c = raw2(g.cell2cell);
  const der::PolygonFaces faces = polygon_view(npoly, f.iwet);
  const Raw2<const float> rpx = raw2(g.rpx), rpy = raw2(g.rpy), flux = raw2(f.flux), acoef = raw2(f.acoef);
  Raw2<float> cor[NF];
  const float *gx[NF], *gy[NF], *bound[NF];
  float* src[NF];
  for (int q = 0; q < NF; ++q) {
    bound[q] = fl.bound[q] ? raw1(*fl.bound[q]) : nullptr;
    cor[q] = raw2(*corv[q]);
    gx[q] = raw1(*fl.gx[q]);
    gy[q] = raw1(*fl.gy[q]);
    src[q] = raw1(*fl.src[q]);
  }
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (int i = 1; i <= npoly; ++i)
      for (int q = 0; q < NF; ++q)
        for (int k = 1, nk = ncface[i]; k <= nk; ++k) cor[q](k, i) = 0.0f;
    // Each face once, by its owner, between two wet active cells; with skip_open_polygons a cell
    // with an open face corrects none of its own.
    der::polygon_owned_faces(faces, [&](const der::PolygonFace& e) {
      const int i = e.i, k = e.k, nb = e.j, kk = e.m;
      if (!e.wi || nb > ncells || !e.wj) return;
      if (skip_open_polygons) {
        bool open = false;
        for (int l = 1, nk = ncface[i]; l <= nk; ++l) open = open || c2c(l, i) > ncells;
        if (open) return;
      }
      const float F = flux(k, i), a = acoef(k, i);
      const float ax = rpx(k, i), ay = rpy(k, i), bx = rpx(kk, nb), by = rpy(kk, nb);
      for (int q = 0; q < NF; ++q) {
        const float si = ax * gx[q][i] + ay * gy[q][i];
        const float sn = bx * gx[q][nb] + by * gy[q][nb];
        float corr = (a + F) * si - a * sn;
        if (bound[q]) corr = bounded_correction(corr, bound[q][i], bound[q][nb], a, acoef(kk, nb));
        cor[q](k, i) = corr;
        cor[q](kk, nb) = -corr;
      }
    });
#pragma omp for schedule(static)
    for (int i = 1; i <= npoly; ++i)
      for (int q = 0; q < NF; ++q) {
        float s = 0.0f;
        for (int k = 1, nk = ncface[i]; k <= nk; ++k) s += cor[q](k, i);
        src[q][i] = src[q][i] - s;
      }
  }
}

// Members with gradients: a regular phase (scheme members only), a joint phase and a polygon
// phase. The skewness-only members clear and sum only the joint and polygonal cells.
template <int NF>
void defcor_grad(const FLOW_FACES& f, const Fields<NF>& fl, Scheme scheme, FaceFunction fn, bool skip_open_polygons) {
  const GEO_DEF& g = g_geo;
  const int ncells = g.ncells, nsimple = g.ncellsimple, njoint = g.ncelljoint, npoly = g.ncellpoly;
  Array2<float>* cor[NF];
  for (int q = 0; q < NF; ++q) cor[q] = &face_buffer(q);
  const bool skew_only = scheme == Scheme::kSkewOnly;
  if (skew_only && njoint == 0 && npoly == ncells) return defcor_skew_polygons<NF>(f, fl, cor, skip_open_polygons);
  const int nset = skew_only ? njoint + npoly : ncells;
  auto set_cell = [&](int n) {
    if (!skew_only) return n;
    return n <= njoint ? g.idcelljoint(n) : n - njoint;
  };
  const der::PolygonFaces faces = polygon_view(npoly, f.iwet);
  auto open_cell = [&](int i) {
    bool open = false;
    for (int k = 1; k <= g.ncface(i); ++k) open = open || g.cell2cell(k, i) > ncells;
    return open;
  };
  auto xy_faces = [&](int i, bool joint) {
    for (int n = 1; n <= g.nxface(i); ++n)
      grad_face<NF>(f, fl, cor, scheme, fn, i, g.kxface(n, i), FaceKind::kX, joint);
    for (int n = 1; n <= g.nyface(i); ++n)
      grad_face<NF>(f, fl, cor, scheme, fn, i, g.kyface(n, i), FaceKind::kY, joint);
  };

#pragma omp parallel
  {
    clear_phase<NF>(cor, nset, set_cell);
    if (!skew_only) {
#pragma omp for schedule(static)
      for (int n = 1; n <= nsimple; ++n) {
        const int i = g.idcellsimple(n);
        if (f.iwet(i) != 0) xy_faces(i, false);
      }
    }
#pragma omp for schedule(static)
    for (int n = 1; n <= njoint; ++n) {
      const int i = g.idcelljoint(n);
      if (f.iwet(i) != 0) xy_faces(i, true);
    }
    der::polygon_owned_faces(faces, [&](const der::PolygonFace& e) {
      const int i = e.i;
      if (!e.wi || (skip_open_polygons && open_cell(i))) return;
      grad_face<NF>(f, fl, cor, scheme, fn, i, e.k, FaceKind::kPoly, false);
    });
    sum_phase<NF>(fl, cor, nset, set_cell);
  }
}

Fields<1> scalar(const Array1<float>* phi, const Array1<float>* gx, const Array1<float>* gy,
                 Array1<float>& su, const Array1<float>* bound = nullptr) {
  Fields<1> fl;
  fl.phi[0] = phi, fl.gx[0] = gx, fl.gy[0] = gy, fl.src[0] = &su, fl.bound[0] = bound;
  return fl;
}

Fields<2> vec_fields(const Array1<float>* u, const Array1<float>* v, const Array1<float>* dux,
                 const Array1<float>* duy, const Array1<float>* dvx, const Array1<float>* dvy,
                 Array1<float>& su, Array1<float>& sv) {
  Fields<2> fl;
  fl.phi[0] = u, fl.gx[0] = dux, fl.gy[0] = duy, fl.src[0] = &su;
  fl.phi[1] = v, fl.gx[1] = dvx, fl.gy[1] = dvy, fl.src[1] = &sv;
  return fl;
}

}  // namespace

void DEFCORPARA(const FLOW_FACES& f, const Array1<float>& phi, Array1<float>& su) {
  DefcorWork& w = work();
  if (w.gx.size() != g_geo.ncellsD) {
    w.gx.resize(g_geo.ncellsD, 0.0f);
    w.gy.resize(g_geo.ncellsD, 0.0f);
  }
  DER_GRAD_EVAL_RECON(g_der.gow, g_der.nlim, phi, w.gx, w.gy);
  DEFCORPARAGRAD(f, w.gx, w.gy, su);
}

void DEFCORPARAGRAD(const FLOW_FACES& f, const Array1<float>& dphix, const Array1<float>& dphiy, Array1<float>& su,
                    const Array1<float>* bounded) {
  defcor_grad<1>(f, scalar(nullptr, &dphix, &dphiy, su, bounded), Scheme::kSkewOnly, nullptr, false);
}

void DEFCORPARAGRADVEC(const FLOW_FACES& f, const Array1<float>& dux, const Array1<float>& duy, const Array1<float>& dvx,
                       const Array1<float>& dvy, Array1<float>& su, Array1<float>& sv) {
  defcor_grad<2>(f, vec_fields(nullptr, nullptr, &dux, &duy, &dvx, &dvy, su, sv), Scheme::kSkewOnly, nullptr,
                 true);
}

void DEFCORHLPA(const FLOW_FACES& f, const Array1<float>& phi, Array1<float>& su) {
  defcor_plain<1>(f, scalar(&phi, nullptr, nullptr, su), Scheme::kHlpa, nullptr, false);
}

void DEFCORHLPAVEC(const FLOW_FACES& f, const Array1<float>& u, const Array1<float>& v, Array1<float>& su, Array1<float>& sv) {
  defcor_plain<2>(f, vec_fields(&u, &v, nullptr, nullptr, nullptr, nullptr, su, sv), Scheme::kHlpa, nullptr,
                  true);
}

void DEFCORGAMMA(const FLOW_FACES& f, FaceFunction fn, const Array1<float>& phi, Array1<float>& su) {
  defcor_plain<1>(f, scalar(&phi, nullptr, nullptr, su), Scheme::kNvf, fn, true);
}

void DEFCORGAMMAVEC(const FLOW_FACES& f, FaceFunction fn, const Array1<float>& u, const Array1<float>& v, Array1<float>& su,
                    Array1<float>& sv) {
  defcor_plain<2>(f, vec_fields(&u, &v, nullptr, nullptr, nullptr, nullptr, su, sv), Scheme::kNvf, fn, false);
}

void DEFCORHLPAGRAD(const FLOW_FACES& f, const Array1<float>& phi, const Array1<float>& dphix, const Array1<float>& dphiy,
                    Array1<float>& su, bool bounded) {
  defcor_grad<1>(f, scalar(&phi, &dphix, &dphiy, su, bounded ? &phi : nullptr), Scheme::kHlpa, nullptr, false);
}

void DEFCORGAMMAGRAD(const FLOW_FACES& f, FaceFunction fn, const Array1<float>& phi, const Array1<float>& dphix,
                     const Array1<float>& dphiy, Array1<float>& su, bool bounded) {
  defcor_grad<1>(f, scalar(&phi, &dphix, &dphiy, su, bounded ? &phi : nullptr), Scheme::kNvf, fn, false);
}

void DEFCORHLPAGRADVEC(const FLOW_FACES& f, const Array1<float>& u, const Array1<float>& v, const Array1<float>& dux,
                       const Array1<float>& duy, const Array1<float>& dvx, const Array1<float>& dvy,
                       Array1<float>& su, Array1<float>& sv) {
  defcor_grad<2>(f, vec_fields(&u, &v, &dux, &duy, &dvx, &dvy, su, sv), Scheme::kHlpa, nullptr, false);
}

void DEFCORGAMMAGRADVEC(const FLOW_FACES& f, FaceFunction fn, const Array1<float>& u, const Array1<float>& v,
                        const Array1<float>& dux, const Array1<float>& duy, const Array1<float>& dvx,
                        const Array1<float>& dvy, Array1<float>& su, Array1<float>& sv) {
  defcor_grad<2>(f, vec_fields(&u, &v, &dux, &duy, &dvx, &dvy, su, sv), Scheme::kNvf, fn, false);
}

}  // namespace tqr
