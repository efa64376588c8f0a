// Horizontal eddy viscosity: the cell viscosity of the chosen turbulence model, its correction
// next to dry cells, the face viscosity, and the wall distance of the mixing-length model.
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <utility>
#include <vector>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "flow/wall_search.h"
#include "flow/flow_imp_private.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "interpolation/interpolation.h"
#include "steering/wave_fields.h"
#include "structures/structures.h"
#include "utilities/run_def.h"

namespace tqr {

namespace {

enum Turb { kConstant = 0, kFalconer = 1, kParabolic = 2, kSubgridWu = 3, kMixingLength = 4, kSubgrid = 5 };

// Cell viscosity of every active cell; one flat loop per model and presence of the wave term.
// A diverging iteration's velocities and gradients can overflow the shear terms: the loop runs
// with the floating-point traps held on each thread, and a viscosity that overflowed (or is no
// number) takes the cap viscmax, so the divergence is named by the outer iteration's check
// instead of ending in a trap here. Finite values are computed as before.
template <int Model, bool Waves>
void cell_viscosity() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const FRIC_DEF& fr = g_fric;
  const WAVE_DEF& w = g_wave;
  const float visconst = f.visconst, viscbot = f.viscbot, viscmax = f.viscmax;
  std::fenv_t env;
  std::feholdexcept(&env);
#pragma omp for schedule(static)
  for (int i = 1; i <= g.ncells; ++i) {
    if constexpr (Model == kConstant) {
      f.vis(i) = visconst;
    } else {
      if constexpr (Model >= kSubgridWu) {
        if (f.iwet(i) != 1) {
          f.vis(i) = 1.0e-6f;
          continue;
        }
      }
      float wave = 0.0f;
      if constexpr (Waves)
        wave = f.viscwave * w.Whgt(i) * w.Worb(i) +
               f.viscbrk * f.h(i) * std::pow(std::max(w.wavediss(i), 1.0e-15f) / f.rhow, 0.33333f);
      float nu;
      if constexpr (Model == kFalconer) {
        nu = visconst + viscbot * fr.cfrict(i) * f.uv(i) * f.h(i);
      } else if constexpr (Model == kParabolic) {
        nu = visconst + viscbot * fr.ustar(i) * f.h(i);
      } else {
        const float s2 = 2.0f * f.dux(i) * f.dux(i) + 2.0f * f.dvy(i) * f.dvy(i) +
                         (f.duy(i) + f.dvx(i)) * (f.duy(i) + f.dvx(i));
        const float bot = viscbot * fr.ustar(i) * f.h(i);
        if constexpr (Model == kSubgridWu) {
          nu = visconst + std::sqrt(bot * bot + f.vischora2 * s2);
        } else if constexpr (Model == kMixingLength) {
          const float lm = 0.41f * std::min(f.diswall(i), f.vischor * f.h(i));
          const float lm2 = lm * lm;
          nu = visconst + std::sqrt(bot * bot + lm2 * lm2 * s2);
        } else {
          nu = visconst + bot + f.vischora * std::sqrt(s2);
        }
      }
      const float v = nu + wave;
      f.vis(i) = std::isless(v, viscmax) ? v : viscmax;
    }
  }
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetenv(&env);
}

template <int Model>
void cell_viscosity(bool waves) {
  if (waves) cell_viscosity<Model, true>();
  else cell_viscosity<Model, false>();
}

// Marks (1) the wet cells next to dry or dummy cells, so that the ordered correction below
// visits only those: cells 1..ncells, inside a parallel region.
void mark_dry_neighbours() {
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  const int n = g.ncells;
#pragma omp for schedule(static) nowait
  for (int i = 1; i <= n; ++i) {
    unsigned char m = 0;
    if (f.iwet(i) == 1)
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int j = g.cell2cell(k, i);
        if (j > n || f.iwet(j) == 0) m = 1;
      }
    g_flow_work.drymark[static_cast<size_t>(i)] = m;
  }
}

// Order of the two passes below, which read values earlier visits changed (FLOW_WORK::passorder):
// cell order on Cartesian and polygonal grids; on telescoping grids, whose cell numbers are only
// the file's, the order of the cell centres row by row (y, then x), so that the result does not
// depend on how the file numbers its cells (on a Cartesian grid that is the cell order itself).
// Kept for the current grid: rebuilt when the grid's size or kind changed, or when a telescoping
// order no longer follows the centres (another grid of the same size).
void keep_pass_order() {
  const GEO_DEF& g = g_geo;
  std::vector<int>& order = g_flow_work.passorder;
  const int n = g.ncells;
  const bool bycentre = cells_subdivided(g);
  auto before = [&](int a, int b) { return g.y(a) != g.y(b) ? g.y(a) < g.y(b) : g.x(a) < g.x(b); };
  bool fresh = order.size() == static_cast<size_t>(n) && g_flow_work.passbycentre == bycentre;
  if (fresh && bycentre)
    for (size_t k = 1; k < order.size() && fresh; ++k) fresh = !before(order[k], order[k - 1]);
  if (fresh) return;
  order.resize(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) order[static_cast<size_t>(i - 1)] = i;
  if (bycentre) std::stable_sort(order.begin(), order.end(), before);
  g_flow_work.passbycentre = bycentre;
}

// Wet cells next to dry or dummy cells (the marked ones), in the pass order: on Cartesian and
// telescoping grids the cell and its dry neighbour take the background value plus the mean
// excess over the cells across the cell's opposite faces; on polygonal grids the dry neighbour
// takes the cell's value.
void dry_neighbours() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const float visconst = f.visconst;
  for (const int i : g_flow_work.passorder) {
    if (g_flow_work.drymark[static_cast<size_t>(i)] == 0) continue;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int j = g.cell2cell(k, i);
      if (j <= g.ncells && f.iwet(j) != 0) continue;
      if (!cells_have_compass_faces(g)) {
        f.vis(j) = f.vis(i);
        continue;
      }
      const int d = g.idiropp(g.idirface(k, i));
      float s = 0.0f, n = 0.0f;
      for (int m = 1; m <= g.ncface(i); ++m) {
        if (g.idirface(m, i) != d) continue;
        s += f.vis(g.cell2cell(m, i)) - visconst;
        n += 1.0f;
      }
      const float v = visconst + s / (n + 1.0e-15f);
      f.vis(i) = v;
      f.vis(j) = v;
    }
  }
}

// Wet cells with two or more dry neighbours take the background value plus the mean excess of
// their wet neighbours, in the pass order.
void near_wall_cells() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const float visconst = f.visconst;
  for (const int i : g_flow_work.passorder) {
    if (f.inearwall(i) != 1) continue;
    float s = 0.0f, n = 0.0f;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int j = g.cell2cell(k, i);
      const float wet = static_cast<float>(f.iwet(j));
      s += wet * (f.vis(j) - visconst);
      n += wet;
    }
    f.vis(i) = visconst + s / (n + 1.0e-15f);
  }
}

}  // namespace

void FLOW_EDDYVIS() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const bool waves = g_run.couplingmode > 2;
  // No model (a code out of range): the cell viscosity stays as it is.
  const bool model = f.turbmodel >= kConstant && f.turbmodel <= kSubgrid;
  const int n = g.ncells;
  std::vector<unsigned char>& marks = g_flow_work.drymark;
  if (marks.size() != static_cast<size_t>(n) + 1) marks.assign(static_cast<size_t>(n) + 1, 0);
  keep_pass_order();
  const der::PolygonFaces faces = polygon_face_views();

  // One parallel region: cell viscosity, the ordered corrections next to dry cells and walls on
  // one thread, then the face viscosity (linear between two wet cells, 0 at any other face; each
  // face written by the thread of its owner).
#pragma omp parallel
  {
    mark_dry_neighbours();  // read after the barrier that ends the viscosity loop (or the one below)
    if (model) {
      switch (f.turbmodel) {
        case kConstant: cell_viscosity<kConstant, false>(); break;
        case kFalconer: cell_viscosity<kFalconer>(waves); break;
        case kParabolic: cell_viscosity<kParabolic>(waves); break;
        case kSubgridWu: cell_viscosity<kSubgridWu>(waves); break;
        case kMixingLength: cell_viscosity<kMixingLength>(waves); break;
        default: cell_viscosity<kSubgrid>(waves); break;
      }
    }
    if (!model) {
#pragma omp barrier
    }
#pragma omp single
    {
      BNDCOPY2GHOST(f.vis);
      dry_neighbours();
      near_wall_cells();
    }
    {
      const Raw2<float> visk = raw2(f.visk);
      const float* __restrict vis = raw1(std::as_const(f.vis));
      const int* __restrict iwet = raw1(std::as_const(f.iwet));
      der::polygon_owned_faces(faces, [&](const der::PolygonFace& e) {
        const float vk = iwet[e.i] == 1 && iwet[e.j] == 1 ? (1.0f - e.w) * vis[e.i] + e.w * vis[e.j] : 0.0f;
        visk(e.k, e.i) = vk;
        visk(e.m, e.j) = vk;
      });
    }
  }
  STRUCT_VIS();
}

// Distance to the nearest dry cell, each dry cell taken as a square of its own area: the
// smallest sqrt(dx^2 + dy^2) - 0.5 sqrt(area) over the dry cells (dummy cells included) other than
// the cell itself, 1e6 when there is none. The dry cells are sorted into square buckets so that
// each search looks at the buckets around the cell only, ring by ring, until no further ring can
// hold a closer cell; the result is the same minimum a search over every dry cell finds.
void DISTANCE2WALL(Array1<float>& diswall) { DISTANCE2WALL(diswall, WallSearch{}); }

void DISTANCE2WALL(Array1<float>& diswall, const WallSearch& opt) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  // The distances of the wetting and drying update are no longer the ones it kept: no wet flag
  // equals 2, so its next comparison fails (the array keeps its storage).
  if (&diswall == &f.diswall) f.diswallwet.fill(2);
  std::vector<int>& dry = g_flow_work.walldry;
  std::vector<int>& start = g_flow_work.wallstart;
  std::vector<int>& order = g_flow_work.wallorder;
  std::vector<int>& fill = g_flow_work.wallfill;
  const int ncells = g.ncells;
  bool anydummy = false;
  if (opt.dummywalls)
    for (int i = 1; i <= ncells && !anydummy; ++i) anydummy = (*opt.dummywalls)(i) != 0;
  auto half = [&](int j) {
    return opt.halfminside ? 0.5f * std::min(g.dx(j), g.dy(j)) : 0.5f * std::sqrt(g.areap(j));
  };

  dry.clear();
  float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f, rmax = 0.0f;
  for (int j = 1; j <= g.ncellsD; ++j) {
    const bool wall = j <= ncells ? f.iwet(j) == 0 : (anydummy || (opt.dummyall && f.iwet(j) == 0));
    if (!wall) continue;
    if (dry.empty()) xmin = xmax = g.x(j), ymin = ymax = g.y(j);
    xmin = std::min(xmin, g.x(j)), xmax = std::max(xmax, g.x(j));
    ymin = std::min(ymin, g.y(j)), ymax = std::max(ymax, g.y(j));
    rmax = std::max(rmax, half(j));
    dry.push_back(j);
  }
  if (dry.empty()) {
    for (int i = 1; i <= ncells; ++i) diswall(i) = opt.far;
    return;
  }

  // Buckets: about two dry cells per bucket, never smaller than the largest dry half-width.
  const double wx = std::max(1.0e-3, static_cast<double>(xmax) - xmin);
  const double wy = std::max(1.0e-3, static_cast<double>(ymax) - ymin);
  double side = std::sqrt(wx * wy / (0.5 * static_cast<double>(dry.size())));
  side = std::max({side, static_cast<double>(rmax), 1.0e-3 * std::max(wx, wy)});
  const int nbx = std::max(1, std::min(4096, static_cast<int>(wx / side) + 1));
  const int nby = std::max(1, std::min(4096, static_cast<int>(wy / side) + 1));
  const double sx = wx / nbx, sy = wy / nby;
  auto bucket_x = [&](float x) {
    return std::clamp(static_cast<int>((static_cast<double>(x) - xmin) / sx), 0, nbx - 1);
  };
  auto bucket_y = [&](float y) {
    return std::clamp(static_cast<int>((static_cast<double>(y) - ymin) / sy), 0, nby - 1);
  };
  start.assign(static_cast<size_t>(nbx) * nby + 1, 0);
  order.resize(dry.size());
  for (int j : dry) ++start[static_cast<size_t>(bucket_y(g.y(j))) * nbx + bucket_x(g.x(j)) + 1];
  for (size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
  fill.assign(start.begin(), start.end() - 1);
  for (int j : dry) {
    const size_t b = static_cast<size_t>(bucket_y(g.y(j))) * nbx + bucket_x(g.x(j));
    order[static_cast<size_t>(fill[b]++)] = j;
  }

  const double smin = std::min(sx, sy);
  const int rings = std::max(nbx, nby);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= ncells; ++i) {
    const float xi = g.x(i), yi = g.y(i);
    const int bx = bucket_x(xi), by = bucket_y(yi);
    const bool dummies = opt.dummywalls && (*opt.dummywalls)(i) != 0;
    float best = opt.far;
    for (int r = 0; r <= rings; ++r) {
      // Every cell in ring r or beyond lies at least (r - 1) bucket widths from the cell.
      if (r >= 2 && (r - 1) * smin - rmax > static_cast<double>(best) * (1.0 + 1.0e-5) + 1.0e-3) break;
      const int x0 = bx - r, x1 = bx + r, y0 = by - r, y1 = by + r;
      for (int cy = std::max(y0, 0); cy <= std::min(y1, nby - 1); ++cy)
        for (int cx = std::max(x0, 0); cx <= std::min(x1, nbx - 1); ++cx) {
          if (cx != x0 && cx != x1 && cy != y0 && cy != y1) continue;  // inner rings done
          const size_t b = static_cast<size_t>(cy) * nbx + cx;
          for (int n = start[b]; n < start[b + 1]; ++n) {
            const int j = order[static_cast<size_t>(n)];
            if (j == i) continue;
            // Dummy cells are walls of every cell (when dry) or of the flagged cells only.
            if (j > ncells && !dummies && !(opt.dummyall && f.iwet(j) == 0)) continue;
            const float ddx = xi - g.x(j), ddy = yi - g.y(j);
            const float d = std::sqrt(ddx * ddx + ddy * ddy) - half(j);
            best = std::min(best, d);
          }
        }
    }
    diswall(i) = best;
  }
}

}  // namespace tqr
