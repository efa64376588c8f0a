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

void COEFSOURCESINK_PP() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const int n = g.ncells;
  const float relax = f.relaxsolv(2), keep = 1.0f - relax;
  const bool skew = f.skewcor;
  // The cells at a moving front, whose faces keep no share of their own last fluxes (front_flags).
  Array1<int>& fronts = g_flow_work.front;
  const int* __restrict run = join_runs(g.ncellsD);

  {
    // Raw views of the arrays of the two passes below (same elements, same arithmetic).
    const Raw2<float> acoef = raw2(f.acoef), flux = raw2(f.flux);
    const Raw2<const float> hkf = raw2(std::as_const(f.hk)), ds = raw2(g.ds), dn = raw2(g.dn);
    const Raw2<const float> fnx = raw2(g.fnx), fny = raw2(g.fny);
    const der::PolygonFaces faces = polygon_face_views();
    const int* __restrict ncface = raw1(g.ncface);
    const int* __restrict iwet = raw1(std::as_const(f.iwet));
    const float* __restrict areap = raw1(g.areap);
    const float* __restrict sp = raw1(std::as_const(f.sp));
    const float* __restrict u = raw1(std::as_const(f.u));
    const float* __restrict v = raw1(std::as_const(f.v));
    const float* __restrict h = raw1(std::as_const(f.h));
    const float* __restrict dpx = raw1(std::as_const(f.dpx));
    const float* __restrict dpy = raw1(std::as_const(f.dpy));
    const float* __restrict pres = raw1(std::as_const(f.p));  // the pressure, not its correction
    const float* __restrict zb = raw1(g.zb);
    const float grav = f.grav, gravinv = f.gravinv, hdry = f.hdry;
    float* __restrict dcoef = raw1(f.dcoef);
    float* __restrict anbratio = raw1(f.anbratio);
    float* __restrict uhat = raw1(f.uhat);
    float* __restrict vhat = raw1(f.vhat);
    int* __restrict front = raw1(fronts);
    const Raw2<const int> c2c = raw2(g.cell2cell);

#pragma omp parallel
    {
#pragma omp for schedule(static)
      for (int i = 1; i <= n; ++i) {
        const float s = face_total(acoef.col(i), ncface[i]);
        const float w = static_cast<float>(iwet[i]);
        const float kk = w * relax / std::max(s - sp[i], 1.0e-6f);
        const float d = areap[i] * kk;
        dcoef[i] = d;
        anbratio[i] = kk * s;
        const float dh = d * h[i];
        uhat[i] = (relax * u[i] + dh * dpx[i]) * w;
        vhat[i] = (relax * v[i] + dh * dpy[i]) * w;
        front[i] = front_flags(iwet, ncface, c2c, run, n, i);
      }
      // Without the skewness correction the predicted flux of each face is set with its
      // coefficient (it reads the hat velocities of both sides, complete after the loop above).
      der::polygon_owned_faces(faces, [&](const der::PolygonFace& e) {
        const int i = e.i, k = e.k, j = e.j, m = e.m;
        const float w = e.w;
        float a = 0.0f, q = 0.0f;
        if (e.wi && e.wj) {
          const float di = dcoef[i], ri = anbratio[i];
          const float ui = uhat[i], vi = vhat[i];
          const float hk = hkf(k, i);
          const float dsk = ds(k, i), dnk = dn(k, i);
          float uf, vf, df;
          if (j > n) {
            a = hk * hk * dsk * di / (1.0f - ri) / dnk;
            uf = ui, vf = vi, df = di;
          } else {
            const float dj = dcoef[j];
            const float d = (1.0f - w) * di + w * dj;
            const float r = (1.0f - w) * ri + w * anbratio[j];
            a = hk * hk * dsk * d / (1.0f - r) / dnk;
            uf = (1.0f - w) * ui + w * uhat[j];
            vf = (1.0f - w) * vi + w * vhat[j];
            df = d;
          }
          float crest;
          const bool drop = face_drop(j, n, pres[i], pres[j], zb[i], zb[j], dnk, grav, hdry, crest);
          if (drop) {
            // Over the edge of a drop: the critical discharge of the upstream depth, corrected
            // with its change with the upstream level.
            const float hc = drop_depth(pres[i], pres[j], crest, gravinv);
            a = drop_flux_coefficient(hc, dsk, gravinv);
            if (!skew) q = drop_flux(pres[i], pres[j], hc, dsk, grav);
          } else if (keep != 0.0f && moving_front_face(front, n, i, j)) {
            // The face takes the interpolation of the unrelaxed equations (kept_flux): it answers a
            // change of the pressure with dcoef over alpha, and its correction coefficient says so.
            a /= relax;
          }
          if (!drop && !skew) {
            const float un = fnx(k, i) * uf + fny(k, i) * vf;
            q = predicted_flux(un, df, hk, pres[j] - pres[i], dnk, dsk);
            q += kept_flux(keep, front, n, i, j, flux(k, i), q);
          }
        }
        acoef(k, i) = a;
        acoef(m, j) = a;
        if (!skew) {
          flux(k, i) = q;
          flux(m, j) = -q;
        }
      });
    }
  }

  if (skew) {
    // The dummy cells behind the open strings take pseudo-velocities too: the gradients that move
    // the pseudo-velocities along the face offsets read them. Each carries its own velocity (the
    // one the boundary gave it, with the cells' share alpha) and the pressure part of the cell in
    // front, so the string adds no jump of that part; left at zero, the jump of the whole
    // pseudo-velocity at every string cell moved its faces' fluxes by an amount that scaled with
    // the time step.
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
    FLOW_IMP_FLUX_SKEW(keep);
  }
  BNDFLUX();

  const float c = g_time.ntsch == 1 ? 1.0f : g_time.ctime1;
  // On polygonal cells the predicted fluxes already carry the whole skewness correction of the
  // pressure (each side moved along its offset with the pressure's gradient, which includes the
  // corrections of the earlier outer iterations); adding the lagged term of the last correction
  // again counts it twice and stalls the outer iterations on strongly non-orthogonal faces. Only
  // joint cells, whose predicted fluxes move one side, keep it.
  const bool skewsrc = skew && g.ncelljoint > 0;
  if (skewsrc) FLOW_WORK_SIZE();
  Array2<float>* ppskew = skewsrc ? &g_flow_work.ppskew : nullptr;
  const int njoint = g.ncelljoint;
#pragma omp parallel
  {
    {
      const float* __restrict sppstat = raw1(std::as_const(f.sppstat));
      float* __restrict spw = raw1(f.sp);
      float* __restrict su = raw1(f.su);
      const Raw2<const float> flux = raw2(std::as_const(f.flux));
      const int* __restrict ncface = raw1(g.ncface);
      const float* __restrict pres = raw1(std::as_const(f.p));  // the pressure, not its correction
      // The storage term is taken from the differences of the old levels from the current one,
      // so that a level at rest leaves no rounding behind as a source. The weighted levels
      // themselves (the storage weight times each level, rounded apart) cancel only to rounding,
      // and in a cell whose level stays put that rounding is the same source at every step, which
      // a closed basin would lose or gain steadily.
      const bool three = g_time.ntsch != 1;
      const float c2 = g_time.ctime2, c3 = g_time.ctime3;
#pragma omp for schedule(static)
      for (int i = 1; i <= n; ++i) {
        const float st = sppstat[i];
        // The storage of the new level with its weight (ctime1 on three levels), on the
        // correction as on the pressure: the outer iterations converge as on two levels.
        spw[i] = c * st;
        const float q = face_total(flux.col(i), ncface[i]);
        const float pi = pres[i], zb = g.zb(i);
        const int w1 = f.iwet1(i);
        const float d1 = HELD_PRESSURE(f.p1(i), zb, w1, i) - pi;
        const float d = three ? c2 * d1 - c3 * (HELD_PRESSURE(f.p2(i), zb, w1, i) - pi) : d1;
        su[i] = -st * d - q;
      }
    }
    if (skewsrc) {
      Array2<float>& ps = *ppskew;
#pragma omp for schedule(static)
      for (int l = 1; l <= njoint; ++l) {
        const int i = g.idcelljoint(l);
        for (int k = 1; k <= g.ncface(i); ++k) ps(k, i) = 0.0f;
      }

      // Joint cells: one side of each face, by the offset rule.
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
      // The fixed factor 0.2 is independent of pcorfac.
#pragma omp for schedule(static)
      for (int l = 1; l <= njoint; ++l) {
        const int i = g.idcelljoint(l);
        float s = 0.0f;
        for (int k = 1; k <= g.ncface(i); ++k) s += ps(k, i);
        f.su(i) += 0.2f * s;
      }
    }
  }
}

}  // namespace tqr
