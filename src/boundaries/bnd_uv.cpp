// Boundary treatment of the assembled momentum equations: open-boundary faces of every string
// kind (ghost velocities and Dirichlet or zero-gradient rows), then one pass over the active
// cells that resets dry cells, splits the common implicit source into spu and spv and adds the
// drag of the walls along wet cells, then the structures.
#include <algorithm>
#include <cmath>

#include "boundaries/bnd_rows.h"
#include "boundaries/boundaries.h"
#include "derivatives/derivatives.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "friction/friction_lib.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "schemes/conv_coef.h"
#include "structures/structures.h"

namespace tqr {

namespace {

// Tolerance on the unit normal that makes a face axis-aligned for the open-boundary rows.
constexpr float kAxisOpen = 0.9999f;
// The same for the wall rows.
constexpr float kAxisWall = 0.999f;

// Upwind coefficient of the boundary face k of cell i, whatever scheme assembled acoef.
float bnd_coef(int k, int i) {
  const FLOW_DEF& f = g_flow;
  return UPWINDCOEF(f.visk(k, i) * f.hk(k, i) * g_geo.dsxy(k, i), f.flux(k, i));
}

// Normal velocity that carries the face flux, outward positive.
float flux_velocity(int k, int i) {
  const FLOW_DEF& f = g_flow;
  return f.flux(k, i) / (g_geo.ds(k, i) * f.hk(k, i));
}

// Cell velocity carried into the ghost cell at equal discharge per unit width. The wet/dry pass
// keeps every depth, ghost cells included, at or above hmin, which the start-up requires > 0.
float extrapolated(const Array1<float>& phi, int i, int g) {
  const FLOW_DEF& f = g_flow;
  return static_cast<float>(f.iwet(i)) * phi(i) * f.h(i) / f.h(g);
}

// The face's diagonal share, for both components, and its coefficient closed.
void close_face(int k, int i, float a) {
  g_flow.sp(i) -= a;
  g_flow.acoef(k, i) = 0.0f;
}

// True when face k of cell i is closed (a coast): the closed-face list is in cell order.
bool closed_face(int k, int i) {
  const BND_DEF& b = g_bnd;
  int lo = 1, hi = b.nbndcf;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (b.ibndcell(mid) < i) lo = mid + 1;
    else hi = mid;
  }
  for (int m = lo; m <= b.nbndcf && b.ibndcell(m) == i; ++m)
    if (b.ibndface(m) == k) return true;
  return false;
}

// Cells along the coast searched for a step away from the water beside a string's end.
constexpr int kCoastReach = 10;

// The active cell behind cell c seen from its face of outward normal (sx, sy), the one nearest
// the coast of outward normal (wx, wy) where several share that side; 0 when there is none.
int cell_behind(int c, float sx, float sy, float wx, float wy) {
  const GEO_DEF& g = g_geo;
  int best = 0;
  for (int k = 1; k <= g.ncface(c); ++k) {
    const int d = g.cell2cell(k, c);
    if (d > g.ncells || g.fnx(k, c) * sx + g.fny(k, c) * sy > -kAxisOpen) continue;
    if (best == 0 || g.x(d) * wx + g.y(d) * wy > g.x(best) * wx + g.y(best) * wy) best = d;
  }
  return best;
}

// True when every face of cell c of outward normal (sx, sy) is closed: the coast runs along c's
// side toward the sea.
bool closed_toward(int c, float sx, float sy) {
  const GEO_DEF& g = g_geo;
  bool any = false;
  for (int k = 1; k <= g.ncface(c); ++k) {
    if (g.fnx(k, c) * sx + g.fny(k, c) * sy < kAxisOpen) continue;
    if (!closed_face(k, c)) return false;
    any = true;
  }
  return any;
}

// True when cell e, at the end of a string of sea normal (sx, sy), has a closed face of normal
// (wx, wy) and within kCoastReach cells along that coast, away from the sea, the staircase steps
// outwards (a cell there has an active neighbour beyond the coast's line): the basin widens
// beside the end.
bool coast_steps_out(int e, float sx, float sy, float wx, float wy) {
  const GEO_DEF& g = g_geo;
  int c = e;
  for (int step = 1; step <= kCoastReach; ++step) {
    c = cell_behind(c, sx, sy, wx, wy);
    if (c == 0) return false;
    bool coast = false;
    for (int k = 1; k <= g.ncface(c); ++k) {
      if (g.fnx(k, c) * wx + g.fny(k, c) * wy < kAxisOpen) continue;
      if (g.cell2cell(k, c) <= g.ncells) return true;
      coast = coast || closed_face(k, c);
    }
    if (!coast) return false;
  }
  return false;
}

// True when the string ends at a coast that turns away from the water (an obtuse corner) on a
// grid of axis-aligned cells: either a string cell has a closed face across the string and the
// staircase of that coast steps outwards, or the string stops short of the coast, the water cell
// beyond its end closed toward the sea (the coast continues the string's line: a straight angle
// at the end, which fed the same jet whatever the coast did further on).
bool obtuse_end(int n, const Array1<int>& cells, const Array1<int>& faces) {
  const GEO_DEF& g = g_geo;
  for (int j = 1; j <= n; ++j) {
    const int i = cells(j), ks = faces(j);
    const float sx = g.fnx(ks, i), sy = g.fny(ks, i);
    for (int kw = 1; kw <= g.ncface(i); ++kw) {
      const float wx = g.fnx(kw, i), wy = g.fny(kw, i);
      if (std::fabs(wx * sx + wy * sy) > 1.0f - kAxisOpen) continue;
      if (closed_face(kw, i)) {
        if (coast_steps_out(i, sx, sy, wx, wy)) return true;
        continue;
      }
      const int e = g.cell2cell(kw, i);  // another string cell, open toward the sea, or water beyond the end
      if (e <= g.ncells && closed_toward(e, sx, sy)) return true;
    }
  }
  return false;
}

// Angle of the water at node p (radians): the sum of the corner angles at p of the active cells
// that hold it. pi on a straight coast, pi / 2 at a right-angled corner.
double water_angle(int p) {
  const GEO_DEF& g = g_geo;
  double sum = 0.0;
  for (int m = 1; m <= g.nncell(p); ++m) {
    const int c = g.node2cell(m, p);
    if (c < 1 || c > g.ncells) continue;
    const int n = g.ncface(c);
    for (int k = 1; k <= n; ++k) {
      if (g.cell2node(k, c) != p) continue;
      const int a = g.cell2node(k == 1 ? n : k - 1, c), b = g.cell2node(k == n ? 1 : k + 1, c);
      const double ax = g.xnode(a) - g.xnode(p), ay = g.ynode(a) - g.ynode(p);
      const double bx = g.xnode(b) - g.xnode(p), by = g.ynode(b) - g.ynode(p);
      sum += std::atan2(std::fabs(ax * by - ay * bx), ax * bx + ay * by);
    }
  }
  return sum;
}

// Water angle above which a mesh string's end node makes an obtuse corner (95 degrees: a
// mesh generator's right-angled corner is exact; the obtuse coasts that fed jets start at 100).
constexpr double kObtuseMesh = 95.0 * 3.14159265358979323846 / 180.0;

// The two end nodes of face k of cell i, in the cell's counter-clockwise order.
void face_nodes(int k, int i, int& a, int& b) {
  const GEO_DEF& g = g_geo;
  a = g.cell2node(k, i);
  b = g.cell2node(k == g.ncface(i) ? 1 : k + 1, i);
}

// True when a mesh string ends at an obtuse corner: the water angle at either end node exceeds
// kObtuseMesh (a string that stops short of the corner ends on a straight coast, pi). The string's
// faces are listed along it, each sharing a node with the next; a list that is not one such chain
// counts as obtuse (bounded, the safe side), a string closed on itself has no end.
bool mesh_obtuse_end(int n, const Array1<int>& cells, const Array1<int>& faces) {
  if (n < 1) return false;
  int a1 = 0, b1 = 0;
  face_nodes(faces(1), cells(1), a1, b1);
  if (n == 1) return water_angle(a1) > kObtuseMesh || water_angle(b1) > kObtuseMesh;
  // The first face's end that the second face does not share is the string's first end.
  int a2 = 0, b2 = 0;
  face_nodes(faces(2), cells(2), a2, b2);
  int first = 0, cur = 0;
  if (b1 == a2 || b1 == b2) first = a1, cur = b1;
  else if (a1 == a2 || a1 == b2) first = b1, cur = a1;
  else return true;
  for (int j = 2; j <= n; ++j) {
    int a = 0, b = 0;
    face_nodes(faces(j), cells(j), a, b);
    if (a == cur) cur = b;
    else if (b == cur) cur = a;
    else return true;
  }
  if (cur == first) return false;
  return water_angle(first) > kObtuseMesh || water_angle(cur) > kObtuseMesh;
}

// The face treatment shared by the water-level strings; `damped` gives the normal ghost velocity
// of an axis-aligned face when it returns true.
//
// Every face brings its own flux velocity. Along a string that ends at an obtuse coast (or stops
// short of the coast), an inflow face's is bounded by the faster of two shares of its
// string's inflow: the mean velocity over the wetted area of the inflow faces, and the velocity
// the face would carry were the inflow spread by conveyance (h^5/3 per unit width, so h^2/3 as a
// velocity). A deep channel across the string so brings its own, faster flood, and the shoals
// beside it their own, slower one. Unbounded, the flux of a face beside a string end at an obtuse
// coast follows the level of the cell beside it, which the inflow lowers: the momentum it brought
// drove more inflow, a jet that grew from tide to tide. Other strings keep their faces' own flux
// velocities on every grid: the bound moves a deep channel's flood near the string by 2-5 %, so a
// mesh bounded where its twin grid is not brings the flood in by another path.
template <class Damped>
void openwse(int n, const Array1<int>& cells, const Array1<int>& faces, bool oblique_only, Damped damped) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const bool bounded = g.ncellpoly > 0 ? mesh_obtuse_end(n, cells, faces) : obtuse_end(n, cells, faces);
  double vmean = 0.0;  // mean inflow velocity of the string, outward normal (negative)
  double vconv = 0.0;  // inflow per unit conveyance: a face's share is vconv * hk^(2/3)
  if (bounded) {
    double q = 0.0, area = 0.0, conv = 0.0;
    for (int j = 1; j <= n; ++j) {
      const int i = cells(j), k = faces(j);
      if (!(f.flux(k, i) < 0.0f)) continue;
      const double hk = f.hk(k, i), ds = g.ds(k, i);
      q += f.flux(k, i);
      area += ds * hk;
      conv += ds * hk * std::cbrt(hk * hk);
    }
    if (area > 0.0) vmean = q / area;
    if (conv > 0.0) vconv = q / conv;
  }
  for (int j = 1; j <= n; ++j) {
    const int i = cells(j), k = faces(j), gh = g.cell2cell(k, i);
    const float a = bnd_coef(k, i);
    float fn = flux_velocity(k, i);
    if (bounded && f.flux(k, i) < 0.0f) {
      const double hk = f.hk(k, i);
      const double bound = std::min(vmean, vconv * std::cbrt(hk * hk));  // both inflows: the faster
      fn = std::max(fn, static_cast<float>(bound));
    }
    const float nx = g.fnx(k, i), ny = g.fny(k, i);
    float vn = 0.0f;
    if (!oblique_only && std::fabs(ny) > kAxisOpen) {
      f.u(gh) = extrapolated(f.u, i, gh);
      f.v(gh) = damped(true, k, i, vn) ? vn : ny * fn;
      f.sv(i) += a * f.v(gh);
    } else if (!oblique_only && std::fabs(nx) > kAxisOpen) {
      f.u(gh) = damped(false, k, i, vn) ? vn : nx * fn;
      f.v(gh) = extrapolated(f.v, i, gh);
      f.su(i) += a * f.u(gh);
    } else {
      f.u(gh) = nx * fn;
      f.v(gh) = ny * fn;
      f.su(i) += a * f.u(gh);
      f.sv(i) += a * f.v(gh);
    }
    close_face(k, i, a);
  }
}

// Drag of the walls of wet cell i (faces whose neighbour has wet flag 0) on spu and spv.
void wall_drag(int i, float z0fac) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const float z0 = g_fric.rough(i) * z0fac;
  for (int k = 1; k <= g.ncface(i); ++k) {
    if (f.iwet(g.cell2cell(k, i)) != 0) continue;
    const float area = g.ds(k, i) * f.hk(k, i);
    const float nx = g.fnx(k, i), ny = g.fny(k, i);
    if (std::fabs(ny) > kAxisWall) {
      f.spu(i) -= std::fabs(f.u(i)) * WALL_COEF(std::fabs(g.ry(k, i)), z0) * area;
    } else if (std::fabs(nx) > kAxisWall) {
      f.spv(i) -= std::fabs(f.v(i)) * WALL_COEF(std::fabs(g.rx(k, i)), z0) * area;
    } else {
      const float d = std::sqrt(g.rx(k, i) * g.rx(k, i) + g.ry(k, i) * g.ry(k, i));
      const float un = f.u(i) * nx + f.v(i) * ny;
      const float tx = f.u(i) - nx * un, ty = f.v(i) - ny * un;
      const float c = std::sqrt(tx * tx + ty * ty) * WALL_COEF(d, z0) * area;
      f.spu(i) -= c;
      f.spv(i) -= c;
    }
  }
}

// Dry cells at rest with unit diagonals; wet cells spu = spv = sp, plus the wall drag.
void cell_pass() {
  FLOW_DEF& f = g_flow;
  const int n = g_geo.ncells;
  if (g_fric.wallfric) {
    const float z0fac = g_fric.wallfac;
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
      if (f.iwet(i) != 1) {
        f.u(i) = 0.0f;
        f.v(i) = 0.0f;
        f.su(i) = 0.0f;
        f.sv(i) = 0.0f;
        f.sp(i) = -1.0f;
        f.spu(i) = -1.0f;
        f.spv(i) = -1.0f;
        continue;
      }
      f.spu(i) = f.sp(i);
      f.spv(i) = f.sp(i);
      wall_drag(i, z0fac);
    }
  } else {
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
      const float w = static_cast<float>(f.iwet(i));
      f.u(i) *= w;
      f.v(i) *= w;
      f.su(i) *= w;
      f.sv(i) *= w;
      f.sp(i) = w * f.sp(i) + (w - 1.0f);
      f.spu(i) = f.sp(i);
      f.spv(i) = f.sp(i);
    }
  }
}

}  // namespace

void BND_VEL_FLUX(int n, const Array1<int>& cells, const Array1<int>& faces) {
  FLOW_DEF& f = g_flow;
  for (int j = 1; j <= n; ++j) {
    const int i = cells(j), k = faces(j), gh = g_geo.cell2cell(k, i);
    const float a = bnd_coef(k, i);
    f.su(i) += a * f.u(gh);
    f.sv(i) += a * f.v(gh);
    close_face(k, i, a);
  }
}

void BND_VEL_OPENWSE(int n, const Array1<int>& cells, const Array1<int>& faces) {
  openwse(n, cells, faces, false, [](bool, int, int, float&) { return false; });
}

void BND_VEL_OPENWSE_TEST(int n, const Array1<int>& cells, const Array1<int>& faces) {
  const float damp = g_bnd.veldamp;
  // The momentum balance below gives a velocity along a compass face's normal.
  if (!cells_have_compass_faces(g_geo)) {
    openwse(n, cells, faces, true, [](bool, int, int, float&) { return false; });
    return;
  }
  // Normal velocity of an inflow or still face from the cell's momentum balance, damped.
  auto damped = [damp](bool ynormal, int k, int i, float& vn) {
    const FLOW_DEF& f = g_flow;
    if (damp < 1.0e-6f || f.flux(k, i) > 0.0f) return false;
    const float den = g_fric.cfrict(i) * f.uv(i) + damp;
    float d2 = 0.0f;
    if (ynormal) {
      DX2D(g_der.gow, i, f.dvx, d2);
      vn = (f.h(i) * (-f.fcor(i) * f.u(i) - f.dpy(i) - f.vis(i) * d2) + FORCEY(i)) / den + f.vs(i);
    } else {
      DY2D(g_der.gow, i, f.duy, d2);
      vn = (f.h(i) * (f.fcor(i) * f.v(i) - f.dpx(i) - f.vis(i) * d2) + FORCEX(i)) / den + f.us(i);
    }
    return true;
  };
  openwse(n, cells, faces, false, damped);
}

void BND_VEL_OPENWSEVEL(int n, const Array1<int>& cells, const Array1<int>& faces,
                        const Array1<float>& ub, const Array1<float>& vb) {
  FLOW_DEF& f = g_flow;
  for (int j = 1; j <= n; ++j) {
    const int i = cells(j), k = faces(j), gh = g_geo.cell2cell(k, i);
    if (f.flux(k, i) < 0.0f) {
      const float a = bnd_coef(k, i);
      const float w = static_cast<float>(f.iwet(i));
      f.u(gh) = w * ub(j);
      f.v(gh) = w * vb(j);
      f.su(i) += a * f.u(gh);
      f.sv(i) += a * f.v(gh);
      close_face(k, i, a);
    } else {
      f.u(gh) = extrapolated(f.u, i, gh);
      f.v(gh) = extrapolated(f.v, i, gh);
      f.acoef(k, i) = 0.0f;
    }
  }
}

void BNDVELXTRAP(int n, const Array1<int>& cells, const Array1<int>& faces) {
  FLOW_DEF& f = g_flow;
  for (int j = 1; j <= n; ++j) {
    const int i = cells(j), gh = g_geo.cell2cell(faces(j), i);
    f.u(gh) = extrapolated(f.u, i, gh);
    f.v(gh) = extrapolated(f.v, i, gh);
  }
}

void BOUND_UV() {
  const BND_DEF& b = g_bnd;
  for (int s = 1; s <= b.nqstr; ++s) BND_VEL_FLUX(b.q_str(s).nbndcells, b.q_str(s).cells, b.q_str(s).faces);
  for (int s = 1; s <= b.nthstr; ++s)
    BND_VEL_OPENWSE(b.th_str(s).nbndcells, b.th_str(s).cells, b.th_str(s).faces);
  for (int s = 1; s <= b.nhstr; ++s)
    BND_VEL_OPENWSE_TEST(b.h_str(s).nbndcells, b.h_str(s).cells, b.h_str(s).faces);
  for (int s = 1; s <= b.nmhstr; ++s)
    BND_VEL_OPENWSE(b.mh_str(s).nbndcells, b.mh_str(s).cells, b.mh_str(s).faces);
  for (int s = 1; s <= b.nmhvstr; ++s) {
    const MHV_TYPE& r = b.mhv_str(s);
    BND_VEL_OPENWSEVEL(r.nbndcells, r.cells, r.faces, r.ubnd, r.vbnd);
  }
  for (int s = 1; s <= b.nnhstr; ++s)
    BND_VEL_OPENWSE(b.nh_str(s).nbndcells, b.nh_str(s).cells, b.nh_str(s).faces);
  for (int s = 1; s <= b.nnhvstr; ++s) {
    const NHV_TYPE& r = b.nhv_str(s);
    BND_VEL_OPENWSEVEL(r.nbndcells, r.cells, r.faces, r.ubnd, r.vbnd);
  }
  for (int s = 1; s <= b.nnthstr; ++s)
    BND_VEL_OPENWSE(b.nth_str(s).nbndcells, b.nth_str(s).cells, b.nth_str(s).faces);
  for (int s = 1; s <= b.nnthvstr; ++s) {
    const NTHV_TYPE& r = b.nthv_str(s);
    BND_VEL_OPENWSEVEL(r.nbndcells, r.cells, r.faces, r.ubnd, r.vbnd);
  }

  cell_pass();

  // Cross-shore strings, after the cell pass: their diagonal shares go to spu or spv directly.
  XSHORE_UV();
  BND_VEL_XSHORE();
  STRUCT_UV();
}

}  // namespace tqr
