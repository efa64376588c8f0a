// Corrections that close each outer iteration of the implicit step: the solved pressure
// correction applied to velocities, face fluxes, kinematic pressure and depth (PVFC), and the
// gradients, face pressures and face depths of the next outer iteration (FLOW_GRAD_INTERP).
#include <algorithm>
#include <utility>

#include "boundaries/boundaries.h"
#include "derivatives/derivatives.h"
#include "derivatives/face_gradient.h"
#include "flow/flow.h"
#include "flow/flow_imp_private.h"
#include "geospatial/geo.h"
#include "geospatial/skew_offset.h"
#include "interpolation/interpolation.h"

namespace tqr {

namespace {

// Copies field values of the cells of the closed-boundary pairs into their dummy cells.
void copy_to_closed_ghosts(Array1<float>& a) {
  const BND_DEF& b = g_bnd;
  const GEO_DEF& g = g_geo;
  for (int n = 1; n <= b.nbndcf; ++n) a(g.cell2cell(b.ibndface(n), b.ibndcell(n))) = a(b.ibndcell(n));
}

// Calls copy(cell, ghost) for every open face of every flux string.
template <class F>
void for_flux_ghosts(F&& copy) {
  const BND_DEF& b = g_bnd;
  const GEO_DEF& g = g_geo;
  for (int s = 1; s <= b.nqstr; ++s) {
    const Q_TYPE& r = b.q_str(s);
    for (int k = 1; k <= r.nbndcells; ++k) copy(r.cells(k), g.cell2cell(r.faces(k), r.cells(k)));
  }
}

// Calls copy(cell, ghost) for every open face of every cross-shore string; with `still_only`
// only for the faces without outflow (flux <= 0).
template <class F>
void for_xshore_ghosts(bool still_only, F&& copy) {
  const BND_DEF& b = g_bnd;
  const GEO_DEF& g = g_geo;
  for (int s = 1; s <= b.ncsstr; ++s) {
    const CS_TYPE& r = b.cs_str(s);
    for (int k = 1; k <= r.nbndcells; ++k) {
      const int i = r.cells(k), f = r.faces(k);
      if (still_only && !(g_flow.flux(f, i) <= 0.0f)) continue;
      copy(i, g.cell2cell(f, i));
    }
  }
}

// Least-squares gradients of a field over the wet cells of a polygonal grid, with the weights
// kept for cells among wet neighbours.
void polygon_lsq_gradient(const Array1<float>& phi, Array1<float>& gx, Array1<float>& gy) {
  const GEO_DEF& g = g_geo;
  FLOW_WORK& w = g_flow_work;
  const long nD = std::max(g.ncellsD, 0);
  if (w.lsqwx.extent(1) != g.nfacemax || w.lsqwx.extent(2) != nD) {  // once, from the geometry
    for (auto* a : {&w.lsqwx, &w.lsqwy}) a->resize(std::max(g.nfacemax, 0), nD, 0.0f);
    der::LSQ_FACE_WEIGHTS(g.ncells, g.ncface, g.cell2cell, g.nbrface, g.rx, g.ry, w.lsqwx, w.lsqwy);
  }
  der::LSQ_FACE_GRADIENT(g.ncells, g_flow.iwet, g.ncface, g.cell2cell, g.nbrface, g.rx, g.ry, w.lsqwx, w.lsqwy,
                         phi, gx, gy);
}

// Face pressures of a grid of polygonal cells with the skewness correction: each side's value
// moved along its offset to the face's normal line (both moved points lie on it, at the normal
// distances that weigh them) with the least-squares gradients, bounded by the two centre values
// and the two moved values together. Bounding by the centre values alone would drop the
// correction wherever the pressure changes along the face (the two centres of a face of sheared
// cells hold the same pressure) and leave a cell pressure gradient across the flow; gradients
// from the face pressures themselves would feed back on them and grow on obtuse cells. At a wall
// (a dry dummy cell) the face takes the cell's value moved along the face only; a wet cell
// beside a dry one gives its own value moved to the face centre.
void polygon_face_pressure() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  FLOW_WORK& wk = g_flow_work;
  const int n = g.ncells;
  polygon_lsq_gradient(f.p, wk.pgx, wk.pgy);
  if (g_der.nlim > 0) SLOPELIM(f.p, g_der.nlim, wk.pgx, wk.pgy);
  const float* __restrict p = raw1(std::as_const(f.p));
  const float* __restrict gx = raw1(std::as_const(wk.pgx));
  const float* __restrict gy = raw1(std::as_const(wk.pgy));
  const Raw2<const float> rpx = raw2(g.rpx), rpy = raw2(g.rpy), rx = raw2(g.rx), ry = raw2(g.ry);
  const Raw2<float> pk = raw2(f.pk);
  const der::PolygonFaces faces = polygon_face_views();
  const int* __restrict iwet = raw1(std::as_const(f.iwet));
  const int* __restrict ncface = raw1(g.ncface);
  const float* __restrict zb = raw1(g.zb);
  const Raw2<const int> c2c = raw2(g.cell2cell);
  int* __restrict bydrop = raw1(wk.bydrop);
  const Raw2<const float> dn = raw2(g.dn);
  const float grav = f.grav, hdry = f.hdry;
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      bool d = false;
      float crest;
      for (int k = 1, nk = ncface[i]; k <= nk && !d && iwet[i] == 1; ++k) {
        const int j = c2c(k, i);
        d = iwet[j] == 1 && face_drop(j, n, p[i], p[j], zb[i], zb[j], dn(k, i), grav, hdry, crest);
      }
      bydrop[i] = d ? 1 : 0;
    }
    der::polygon_owned_faces(faces, [&](const der::PolygonFace& e) {
      const int i = e.i, k = e.k, j = e.j, m = e.m;
      float v;
      if (e.wi && e.wj && j <= n && (bydrop[i] != 0 || bydrop[j] != 0)) {
        // A cell at a drop has the fall over the edge in its least-squares gradient: moved along
        // it, its other faces would take levels it does not have. Its faces take the plain value.
        v = p[i] + e.w * (p[j] - p[i]);
      } else if (e.wi && e.wj) {
        const float ci = der::skew_change(rpx(k, i), rpy(k, i), gx[i], gy[i]);
        // A dummy cell mirrors its cell: the same change along the face.
        const float cj = j > n ? ci : der::skew_change(rpx(m, j), rpy(m, j), gx[j], gy[j]);
        v = der::skew_value_wide(p[i], p[j], ci, cj, e.w);
      } else if (e.wi && j > n) {
        v = p[i] + der::skew_change(rpx(k, i), rpy(k, i), gx[i], gy[i]);
      } else {
        v = der::one_sided_value(
            e.wi, e.wj, [&] { return der::face_centre_value(p[i], rx(k, i), ry(k, i), gx[i], gy[i]); },
            [&] { return der::face_centre_value(p[j], rx(m, j), ry(m, j), gx[j], gy[j]); }, p[i], p[j]);
      }
      pk(k, i) = v;
      pk(m, j) = v;
    });
  }
}

// The corrections of the dry cells, whose rows PP_DRY_ROWS_OUT took out of the solve (kept as
// assembled: BND_PP_DRYCELLS gives them no source). A dry cell beside wet cells takes its
// correction from its row with its wet neighbours' solved corrections and the distance of its
// level from theirs: it takes their mean new level (a shore follows the water), that of those
// above its bed when one is (see the loop). A dry cell with no
// wet neighbour keeps its level: no water reaches it, and the mean of its dry neighbours' levels
// (which lie just above their beds) would lift it above its own bed wherever they lie higher, in
// a hollow or on a slope whose neighbour centres are uneven, and wet it with water from nowhere
// that then runs down the flats.
// The depth over its bed, in drying depths, up to which a dry cell below a drop rises.
constexpr float kWetStart = 2.0f;
void dry_cell_corrections() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  FLOW_WORK_SIZE();
  float* __restrict out = raw1(g_flow_work.ppdry);
  const int n = g.ncells;
  const int* __restrict iwet = raw1(std::as_const(f.iwet));
  const int* __restrict ncface = raw1(g.ncface);
  const float* __restrict p = raw1(std::as_const(f.p));
  const float* __restrict sp = raw1(std::as_const(g_flow_work.drysp));
  const float* __restrict su = raw1(std::as_const(g_flow_work.drysu));
  const Raw2<const int> c2c = raw2(g.cell2cell);
  const Raw2<const float> acoef = raw2(std::as_const(g_flow_work.dryrow));
  float* __restrict pp = raw1(f.pp);
  const float* __restrict zb = raw1(g.zb);
  const Raw2<const float> dn = raw2(g.dn);
  const float* __restrict p1 = f.p1.size() >= n ? raw1(std::as_const(f.p1)) : nullptr;
  const float grav = f.grav, gravinv = f.gravinv, hdry = f.hdry, prelax = f.relaxsolv(8);
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      out[i] = pp[i];
      const int nf = ncface[i];
      if (iwet[i] != 0 || nf < 1) continue;
      // Wet neighbours whose new level lies above the cell's bed can feed it; those below it at
      // the foot of a drop cannot, and while a feeder is there they do not pull the cell's level
      // down under its bed. On a slope the water follows, every wet neighbour counts: a cell
      // beside a draining channel stays with the water leaving it instead of being held up,
      // and wetted, by the level behind it.
      const float bed = grav * zb[i];
      auto below_drop = [&](int k, int nb) {
        return nb <= n && !(p[nb] + prelax * pp[nb] > bed) && std::fabs(zb[i] - zb[nb]) > kDropSlope * dn(k, i);
      };
      bool feeder = false;
      for (int k = 1; k <= nf && !feeder; ++k) {
        const int nb = c2c(k, i);
        feeder = iwet[nb] != 0 && p[nb] + prelax * pp[nb] > bed;
      }
      float src = 0.0f, sum = 0.0f, diag = -sp[i];
      bool wetnb = false;
      for (int k = 1; k <= nf; ++k) {
        const int nb = c2c(k, i);
        if (iwet[nb] == 0) continue;  // open faces' wet ghosts count
        if (feeder && below_drop(k, nb)) continue;
        wetnb = true;
        src += p[nb] - p[i];
        sum += acoef(k, i) * pp[nb];
        diag += acoef(k, i);
      }
      if (!wetnb) {
        out[i] = 0.0f;
        continue;
      }
      if (diag > 0.0f) out[i] = (sum + su[i] + src) / diag;
      // Below a drop (its bed lower than the water beside it) the cell rises no higher than a
      // wetting depth above its bed: it wets, and then fills with what flows in over the edge,
      // instead of starting its wet steps at its neighbours' level with water it never held.
      // Only a cell dry for want of water (at the previous time level too): cells that a
      // structure, a pond or a channel rule keeps dry follow their neighbours as before.
      if (p1 != nullptr && p1[i] * gravinv - zb[i] < hdry)
        out[i] = std::min(out[i], (grav * (zb[i] + kWetStart * hdry) - p[i]) / prelax);
    }
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i)
      if (iwet[i] == 0) pp[i] = out[i];
  }
}

// The ghost cells of closed walls, flux and cross-shore strings take their cell's correction,
// so nothing is corrected through those faces (their fluxes come from the ghost velocities).
void ghosts_take_cell_corrections() {
  Array1<float>& pp = g_flow.pp;
  copy_to_closed_ghosts(pp);
  for_flux_ghosts([&](int i, int j) { pp(j) = pp(i); });
  for_xshore_ghosts(false, [&](int i, int j) { pp(j) = pp(i); });
}

}  // namespace

der::PolygonFaces polygon_face_views() {
  const GEO_DEF& g = g_geo;
  return {g.ncells,         raw1(std::as_const(g_flow.iwet)), raw1(g.nuface), raw2(g.kuface),
          raw2(g.cell2cell), raw2(g.nbrface),                  raw2(std::as_const(g_interp.fintp))};
}

// The wet rows of the pressure correction never read a dry cell (a face with a dry side has no
// coefficient), so the dry rows only follow the wet ones; their corrections are taken from their
// rows after the solve (dry_cell_corrections). In the solve they would cost Krylov work, and a
// dried region would be a singular block (a dry cell with no wet neighbour keeps coefficients to
// its dry neighbours and no storage) that weakens the multigrid of the wet cells. Each dry row is
// kept as assembled and becomes an identity row with no source (its iterate nil from the start to
// the end): it adds nothing to the residuals the solver starts from and stops at, so the wet
// block is solved as tightly however much of the grid is dry.
void PP_DRY_ROWS_OUT() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  FLOW_WORK_SIZE();
  FLOW_WORK& w = g_flow_work;
  const int n = g.ncells;
  const float alpha = f.relaxsolv(1);
  const int* __restrict iwet = raw1(std::as_const(f.iwet));
  const int* __restrict ncface = raw1(g.ncface);
  const Raw2<float> acoef = raw2(f.acoef), row = raw2(w.dryrow);
  float* __restrict su = raw1(f.su);
  float* __restrict sp = raw1(f.sp);
  float* __restrict dsu = raw1(w.drysu);
  float* __restrict dsp = raw1(w.drysp);
  float* __restrict x = raw1(f.pp);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (iwet[i] != 0) continue;
    float* __restrict a = acoef.col(i);
    for (int k = 1; k <= ncface[i]; ++k) {
      row(k, i) = a[k - 1];
      a[k - 1] = 0.0f;
    }
    dsu[i] = su[i];
    dsp[i] = sp[i];
    su[i] = 0.0f;
    sp[i] = -alpha;
    x[i] = 0.0f;
  }
}

void PVFC() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const int n = g.ncells, nD = g.ncellsD;
  const bool mesh = polygon_grid(g);
  dry_cell_corrections();
  const der::PolygonFaces faces = polygon_face_views();
  ghosts_take_cell_corrections();
  // A plain gradient is formed in the correction loop itself (one pass over the cells fewer).
  const GRADCOEF_TYPE& op = g_der.gow;
  const bool inline_grad = DER_GRAD_PLAIN(op, g_der.nlim);
  // On a polygonal grid the reconstructed Green-Gauss operator would add to the correction's
  // gradient a reconstruction from what dppx, dppy hold on entry: the gradient of the previous
  // outer iteration's correction, another field. Velocities and fluxes corrected with it miss
  // the continuity the correction was solved for and the outer iterations take twice as many
  // passes; the least-squares gradient of the correction itself has no such lag.
  if (f.skewcor && mesh && op.igradmeth == 2) {
    polygon_lsq_gradient(f.pp, f.dppx, f.dppy);
    if (g_der.nlim > 0) SLOPELIM(f.pp, g_der.nlim, f.dppx, f.dppy);
  } else if (!inline_grad) {
    DER_GRAD_EVAL(op, g_der.nlim, f.pp, f.dppx, f.dppy);
  }

  BND_PVFC();  // the level strings' open faces, whose coefficients left the solved rows
  const bool skew = f.skewcor;
  const int njoint = g.ncelljoint;
  const float prelax = f.relaxsolv(8), pcorfac = f.pcorfac;
#pragma omp parallel
  {
    // Raw views for the correction loop (same elements, same arithmetic), scoped to it.
    {
      const int* __restrict iwet = raw1(std::as_const(f.iwet));
      const float* __restrict h = raw1(std::as_const(f.h));
      const float* __restrict dcoef = raw1(std::as_const(f.dcoef));
      const float* __restrict anbratio = raw1(std::as_const(f.anbratio));
      const float* __restrict pp = raw1(std::as_const(f.pp));
      float* __restrict dppx = raw1(f.dppx);
      float* __restrict dppy = raw1(f.dppy);
      float* __restrict u = raw1(f.u);
      float* __restrict v = raw1(f.v);
      const Raw2<const float> acoef = raw2(std::as_const(f.acoef));
      const Raw2<float> flux = raw2(f.flux);
      // The velocities of the wet cells, then the flux through every face between wet cells.
#pragma omp for schedule(static)
      for (int i = 1; i <= n; ++i) {
        if (inline_grad) der::plain_gradient(op, i, f.pp, dppx[i], dppy[i]);
        if (iwet[i] == 0) continue;
        const float m = h[i] * dcoef[i] / (1.0f - anbratio[i] + 1.0e-15f);
        u[i] -= m * dppx[i];
        v[i] -= m * dppy[i];
      }
      der::polygon_owned_faces(faces, [&](const der::PolygonFace& e) {
        if (!e.wi || !e.wj) return;  // a face with a dry side stays closed
        const float q = flux(e.k, e.i) - acoef(e.k, e.i) * (pp[e.j] - pp[e.i]);
        flux(e.k, e.i) = q;
        flux(e.m, e.j) = -q;
      });
    }
    // Joint faces add the correction's change along the face on their offset side. Polygonal
    // faces add none: the corrected fluxes keep the continuity the compact correction was solved
    // for, and the next predicted fluxes take the whole skewed difference of the corrected
    // pressure (a term here changed seiche periods and amplitudes by under 1e-6 and left the
    // lakes at rest).
    if (skew) {
#pragma omp for schedule(static)
      for (int l = 1; l <= njoint; ++l) {
        const int i = g.idcelljoint(l);
        if (f.iwet(i) == 0) continue;
        joint_owned_faces(g, i, [&](bool xface, int k, int j, JointSkew s) {
          if (j > n || f.iwet(j) == 0 || s.side == SkewSide::kNone) return;
          const Array1<float>& gpp = xface ? f.dppy : f.dppx;
          if (s.side == SkewSide::kOwner) f.flux(k, i) += s.offset * f.acoef(k, i) * gpp(i);
          else f.flux(k, i) -= s.offset * f.acoef(k, i) * gpp(j);
          f.flux(g.nbrface(k, i), j) = -f.flux(k, i);
        });
      }
    }
#pragma omp for schedule(static)
    for (int i = 1; i <= nD; ++i) {
      f.p(i) += prelax * f.pp(i);
      f.h(i) = MOMENTUM_DEPTH(i, f.p(i), g.zb(i));
      // A dry cell starts the next solve from nil, as its row has no source: a start away from
      // its row's answer would put the solver's error back into the wet cells.
      f.pp(i) = i <= n && f.iwet(i) == 0 ? 0.0f : pcorfac * f.pp(i);
    }
  }
  copy_to_closed_ghosts(f.p);
  // Flux ghosts follow their cells; cross-shore ghosts behind outflow faces keep their own values.
  auto follow = [&](int i, int j) {
    f.p(j) = f.p(i);
    f.h(j) = std::max(f.hmin, f.p(i) * f.gravinv - g.zb(j));
  };
  for_flux_ghosts(follow);
  for_xshore_ghosts(true, follow);
}

void FACE_DEPTH_PRESSURE_GRADIENT() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const int n = g.ncells;
  const Raw2<const float> pk = raw2(std::as_const(f.pk)), zbk = raw2(g.zbk), dsx = raw2(g.dsx), dsy = raw2(g.dsy);
  const Raw2<float> hk = raw2(f.hk);
  const int* __restrict ncface = raw1(g.ncface);
  const float* __restrict areap = raw1(g.areap);
  float* __restrict dpx = raw1(f.dpx);
  float* __restrict dpy = raw1(f.dpy);
  const float* __restrict p = raw1(std::as_const(f.p));
  const float hmin = f.hmin, grav = f.grav, gravinv = f.gravinv, hdry = f.hdry;
  // On a mesh the face pressures enter as differences from the cell's own, so that a level at
  // rest gets no gradient from face vectors that close only to rounding; other grids sum the
  // face pressures themselves (less 0).
  const bool mesh = polygon_grid(g);
  const int* __restrict iwet = raw1(std::as_const(f.iwet));
  const float* __restrict zb = raw1(g.zb);
  const Raw2<const int> c2c = raw2(g.cell2cell);
  const Raw2<const float> dn = raw2(g.dn);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    float sx = 0.0f, sy = 0.0f;
    const float pi = mesh ? p[i] : 0.0f;
    for (int k = 1, nk = ncface[i]; k <= nk; ++k) {
      const int j = c2c(k, i);
      float crest;
      const bool drop =
          iwet[i] == 1 && iwet[j] == 1 && face_drop(j, n, p[i], p[j], zb[i], zb[j], dn(k, i), grav, hdry, crest);
      hk(k, i) = std::max(hmin, drop ? drop_depth(p[i], p[j], crest, gravinv) : pk(k, i) * gravinv - zbk(k, i));
      const float d = (drop ? drop_face_pressure(pk(k, i), p[i], crest) : pk(k, i)) - pi;
      sx += d * dsx(k, i);
      sy += d * dsy(k, i);
    }
    dpx[i] = sx / areap[i];
    dpy[i] = sy / areap[i];
  }
}

void FLOW_GRAD_INTERP() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const GRADCOEF_TYPE& op = g_der.gow;
  if (!f.skewcor && DER_GRAD_PLAIN(op, g_der.nlim)) {
    // Face pressures (linear between wet cells, else the wet side's value), written by each
    // face's owner to both its slots, then one pass over the cells: velocity gradients, face
    // depths and the pressure gradient.
    const Raw2<const float> zbk = raw2(g.zbk), dsx = raw2(g.dsx), dsy = raw2(g.dsy);
    const Raw2<float> pkf = raw2(f.pk), hkf = raw2(f.hk);
    const int* __restrict iwet = raw1(std::as_const(f.iwet));
    const int* __restrict ncface = raw1(g.ncface);
    const float* __restrict p = raw1(std::as_const(f.p));
    const float* __restrict areap = raw1(g.areap);
    float* __restrict dpx = raw1(f.dpx);
    float* __restrict dpy = raw1(f.dpy);
    const float hmin = f.hmin, grav = f.grav, gravinv = f.gravinv, hdry = f.hdry;
    const int n = g.ncells;
    const float* __restrict zb = raw1(g.zb);
    const Raw2<const int> c2c = raw2(g.cell2cell);
    const Raw2<const float> dn = raw2(g.dn);
    const der::PolygonFaces faces = polygon_face_views();
    // On a mesh a face between wet cells takes p_i + w (p_j - p_i), which is p_i for a level at
    // rest (the weighted sum of two equal values need not give back the value).
    const bool mesh = polygon_grid(g);
#pragma omp parallel
    {
      der::polygon_owned_faces(faces, [&](const der::PolygonFace& e) {
        const int i = e.i, j = e.j;
        const float w = e.w;
        const bool wi = iwet[i] == 1, wj = iwet[j] == 1;
        float pk;
        if (wi && wj) {
          pk = mesh ? p[i] + w * (p[j] - p[i]) : (1.0f - w) * p[i] + w * p[j];
        } else {
          pk = der::one_sided_value(wi, wj, [&] { return p[i]; }, [&] { return p[j]; }, p[i], p[j]);
        }
        pkf(e.k, i) = pk;
        pkf(e.m, j) = pk;
      });
#pragma omp for schedule(static)
      for (int i = 1; i <= n; ++i) {
        der::plain_gradient2(op, i, f.u, f.v, f.dux(i), f.duy(i), f.dvx(i), f.dvy(i));
        float sx = 0.0f, sy = 0.0f;
        const float pi = mesh ? p[i] : 0.0f;  // face pressures as differences on a mesh
        const int nk = ncface[i];
        for (int k = 1; k <= nk; ++k) {
          const int j = c2c(k, i);
          float crest;
          const bool drop =
              iwet[i] == 1 && iwet[j] == 1 && face_drop(j, n, p[i], p[j], zb[i], zb[j], dn(k, i), grav, hdry, crest);
          hkf(k, i) = std::max(hmin, drop ? drop_depth(p[i], p[j], crest, gravinv) : pkf(k, i) * gravinv - zbk(k, i));
          const float pk = drop ? drop_face_pressure(pkf(k, i), p[i], crest) : pkf(k, i);
          sx += (pk - pi) * dsx(k, i);
          sy += (pk - pi) * dsy(k, i);
        }
        const float A = areap[i];
        dpx[i] = sx / A;
        dpy[i] = sy / A;
      }
    }
    return;
  }
  DER_GRADVEC_EVAL(g_der.gow, g_der.nlim, f.u, f.v, f.dux, f.duy, f.dvx, f.dvy);
  if (f.skewcor && polygon_grid(g)) {
    FLOW_WORK_SIZE();
    polygon_face_pressure();
  } else {
    if (g_der.nlim > 0) SLOPELIM(f.p, g_der.nlim, f.dpx, f.dpy);
    INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, f.p, 1, f.pk, f.dpx, f.dpy);
  }
  FACE_DEPTH_PRESSURE_GRADIENT();
}

}  // namespace tqr
