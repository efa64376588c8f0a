// Wetting and drying: the wet flag and depth of every cell from the water level, then the rules
// that remove wet cells which cannot carry a flow (closed-boundary dummies, isolated cells,
// shallow narrow channels, ponds), the start values of cells that have just become wet, and the
// closing of every face with a dry side.
#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "flow/flow_imp_private.h"
#include "geospatial/geo.h"
#include "sediment/sediment.h"
#include "structures/structures.h"

namespace tqr {

namespace {

// Neighbour values of the newly-wet passes as they stood before the pass, reused between calls.
// Narrow channels allowed: a wet cell dries when it has no face or no wet neighbour. A cell is
// dried only when every neighbour is already dry, so no other cell's test reads a flag that the
// pass changes and the outcome does not depend on the thread count.
int narrow_channel_pass() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  int ndried = 0;
#pragma omp parallel for schedule(static) reduction(+ : ndried)
  for (int i = 1; i <= g.ncells; ++i) {
    if (f.iwet(i) == 0) continue;
    bool wetnb = false;
    for (int k = 1; k <= g.ncface(i); ++k) wetnb = wetnb || f.iwet(g.cell2cell(k, i)) == 1;
    if (!wetnb) {
      f.iwet(i) = 0;
      ++ndried;
    }
  }
  return ndried;
}

// True when every neighbour of cell i across a face of direction `dir` is dry (also when there
// is none).
bool dry_towards(int i, int dir) {
  const GEO_DEF& g = g_geo;
  for (int k = 1; k <= g.ncface(i); ++k)
    if (g.idirface(k, i) == dir && g_flow.iwet(g.cell2cell(k, i)) == 1) return false;
  return true;
}

// True when the cells two steps from i in direction `dir` (the neighbours in that direction of
// i's neighbours in that direction) are all dry.
bool dry_two_steps(int i, int dir) {
  const GEO_DEF& g = g_geo;
  for (int k = 1; k <= g.ncface(i); ++k) {
    if (g.idirface(k, i) != dir) continue;
    if (!dry_towards(g.cell2cell(k, i), dir)) return false;
  }
  return true;
}

// Narrow channels not allowed (Cartesian and telescoping grids): one pass in ascending cell order,
// each rule reading the flags as the pass has left them so far.
//
// Only some cells can dry: a wet cell with no face, fewer than two wet neighbours at the start,
// or shallower than a channel depth (the direction rules), and a cell one of whose neighbours
// numbered below it dried earlier in the pass. The candidates are found by a parallel loop in
// fixed blocks; the pass then visits them, and the neighbours each drying adds, in ascending order
// (a min-heap), so a grid without shallow or isolated cells costs no serial pass over its cells.
// Any other cell keeps its flag exactly as a visit of every cell would leave it.
constexpr int kDirBlock = 4096;

bool dries(int i) {
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  int nwet = 0;
  for (int k = 1; k <= g.ncface(i); ++k) nwet += f.iwet(g.cell2cell(k, i)) == 1 ? 1 : 0;
  bool dry = g.ncface(i) == 0 || nwet < 2;
  if (!dry && f.h(i) < f.hdryone)
    dry = (dry_towards(i, 1) && dry_towards(i, 3)) || (dry_towards(i, 2) && dry_towards(i, 4));
  if (!dry && f.h(i) < f.hdrytwo)
    dry = (dry_towards(i, 1) && dry_two_steps(i, 3)) || (dry_towards(i, 3) && dry_two_steps(i, 1)) ||
          (dry_towards(i, 2) && dry_two_steps(i, 4)) || (dry_towards(i, 4) && dry_two_steps(i, 2));
  return dry;
}

int directional_pass() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  DirectionalWork& w = g_flow_work.dirwork;
  const int n = g.ncells;
  const int nb = (n + kDirBlock - 1) / kDirBlock;
  // Sized once per grid.
  if (static_cast<int>(w.seen.size()) != n + 1) {
    w.seen.assign(n + 1, 0u);
    w.cand.assign(n, 0);
    w.heap.assign(n, 0);
    w.stamp = 0;
  }
  if (static_cast<int>(w.count.size()) < nb + 1) w.count.assign(nb + 1, 0);
  const float shallow = std::max(f.hdryone, f.hdrytwo);
  auto candidate = [&](int i) {
    if (f.iwet(i) == 0) return false;
    if (g.ncface(i) == 0 || f.h(i) < shallow) return true;
    int nwet = 0;
    for (int k = 1; k <= g.ncface(i) && nwet < 2; ++k) nwet += f.iwet(g.cell2cell(k, i)) == 1 ? 1 : 0;
    return nwet < 2;
  };
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (int b = 0; b < nb; ++b) {
      int c = 0;
      for (int i = b * kDirBlock + 1, e = std::min(n, (b + 1) * kDirBlock); i <= e; ++i) c += candidate(i) ? 1 : 0;
      w.count[b + 1] = c;
    }
#pragma omp single
    for (int b = 0; b < nb; ++b) w.count[b + 1] += w.count[b];
#pragma omp for schedule(static)
    for (int b = 0; b < nb; ++b) {
      int p = w.count[b];
      for (int i = b * kDirBlock + 1, e = std::min(n, (b + 1) * kDirBlock); i <= e; ++i)
        if (candidate(i)) w.cand[p++] = i;
    }
  }
  const int ncand = nb > 0 ? w.count[nb] : 0;
  if (ncand == 0) return 0;
  if (++w.stamp == 0) {  // the stamps wrapped: start them afresh
    std::fill(w.seen.begin(), w.seen.end(), 0u);
    w.stamp = 1;
  }
  auto later = std::greater<int>();
  int nheap = 0, next = 0, ndried = 0;
  int* heap = w.heap.data();
  for (int p = 0; p < ncand; ++p) w.seen[w.cand[p]] = w.stamp;
  for (;;) {
    int i;
    if (nheap > 0 && (next >= ncand || heap[0] < w.cand[next])) {
      std::pop_heap(heap, heap + nheap, later);
      i = heap[--nheap];
    } else if (next < ncand) {
      i = w.cand[next++];
    } else {
      break;
    }
    if (f.iwet(i) == 0 || !dries(i)) continue;
    f.iwet(i) = 0;
    ++ndried;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int j = g.cell2cell(k, i);
      if (j <= i || j > n || w.seen[j] == w.stamp || f.iwet(j) == 0) continue;
      w.seen[j] = w.stamp;
      heap[nheap++] = j;
      std::push_heap(heap, heap + nheap, later);
    }
  }
  return ndried;
}

// The start of cell i as it wets: the mean velocity of its wet neighbours, reduced by 1.25, and
// their mean viscosity (the sums run over all neighbours, the count over the wet ones), read from
// the given arrays.
struct WetStart {
  float u, v, vis;
};
inline WetStart wetting_start(const GEO_DEF& g, const Array1<int>& iwet, const Array1<float>& u,
                              const Array1<float>& v, const Array1<float>& vis, int i) {
  float su = 0.0f, sv = 0.0f, svis = 0.0f, c = 0.0f;
  for (int k = 1; k <= g.ncface(i); ++k) {
    const int j = g.cell2cell(k, i);
    su += u(j);
    sv += v(j);
    svis += vis(j);
    c += static_cast<float>(iwet(j));
  }
  return {su / (c + 1.0e-15f) / 1.25f, sv / (c + 1.0e-15f) / 1.25f, svis / (c + 1.0e-15f)};
}

// Cells that are wet now and were dry at the previous time level take their wetting start, in
// five passes, each reading the values from before the pass.
void newly_wet_cells() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const int ncells = g.ncells;
  int nnew = 0;
#pragma omp parallel for schedule(static) reduction(+ : nnew)
  for (int i = 1; i <= ncells; ++i) nnew += f.iwet(i) == 1 && f.iwet1(i) == 0 ? 1 : 0;
  if (nnew == 0) return;

  FLOW_WORK_SIZE();
  Array1<float>&wu = g_flow_work.wdu, &wv = g_flow_work.wdv, &wvis = g_flow_work.wdvis;
#pragma omp parallel
  for (int pass = 1; pass <= 5; ++pass) {
#pragma omp for schedule(static)
    for (int i = 1; i <= g.ncellsD; ++i) {
      wu(i) = f.u(i);
      wv(i) = f.v(i);
      wvis(i) = f.vis(i);
    }
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      if (f.iwet(i) != 1 || f.iwet1(i) != 0) continue;
      const WetStart s = wetting_start(g, f.iwet, wu, wv, wvis, i);
      f.u(i) = s.u;
      f.v(i) = s.v;
      f.vis(i) = s.vis;
    }
  }
}

// Open faces of the level-forced strings: a ghost cell whose forced level lies below the drying
// depth over its bed while its boundary cell is wet and higher stays wet, so the boundary cell
// drains through the open face instead of holding its water behind a closed one.
void open_faces_of_falling_levels() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const BND_DEF& b = g_bnd;
  for (int s = 1; s <= b.nbndstr && s <= b.bnd_str.size(); ++s) {
    const BND_TYPE& str = b.bnd_str(s);
    if (str.idtype == 1) continue;  // flux strings: see inflow_cells_wet
    for (int j = 1; j <= str.nbndcells; ++j) {
      const int i = str.cells(j), gh = g.cell2cell(str.faces(j), i);
      if (gh > g.ncells && f.iwet(gh) == 0 && f.iwet(i) == 1 && f.p(gh) < f.p(i)) f.iwet(gh) = 1;
    }
  }
}

// The cells of a flux string with inflow are wet, whatever water they hold: the river wets the
// dry cells it enters instead of delivering nothing. The ghost cells follow their cells.
void inflow_cells_wet() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const BND_DEF& b = g_bnd;
  for (int s = 1; s <= b.nqstr && s <= b.q_str.size(); ++s) {
    const Q_TYPE& r = b.q_str(s);
    const bool inflow = r.qflux > 0.0f;
    for (int j = 1; j <= r.nbndcells; ++j) {
      const int i = r.cells(j);
      if (inflow) f.iwet(i) = 1;
      f.iwet(g.cell2cell(r.faces(j), i)) = f.iwet(i);  // the ghost is as wet as its cell
    }
  }
}

// How far the bed of cell i has risen under the water it held, m (0 where it has not): above the
// bed the run started from, or at the last bed update (which moved the bed after the level of the
// previous time level was solved; a bed that eroded since the start can still rise in one step).
float bed_rise(int i) {
  const GEO_DEF& g = g_geo;
  const SED_DEF& s = g_sed;
  const float sincestart = g.zb0.size() >= g.ncells ? g.zb(i) - g.zb0(i) : 0.0f;
  const float laststep = s.sedtrans && s.dzb.size() >= g.ncells ? s.dzb(i) : 0.0f;
  return std::max({sincestart, laststep, 0.0f});
}

// Cells dry now that were wet at the previous time level keep the water they held then (with three
// time levels, the stored water the time derivative carries on), whatever depth the rules above
// dried them at. A cell whose level lies below its bed keeps none, never less. What that adds
// beyond the rounding of the level is split by its cause: up to how far the bed has risen
// (`bed_rise`), it is water the rising bed displaced (its level taken up to the new bed),
// which the balance books to the bed, as it books no water to a bed change under a wet cell; the
// rest is the step's film volume, a source of water. Recomputed alike when a step is repeated.
void keep_water_of_dried_cells() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const TIME_DEF& t = g_time;
  f.volfilmstep = 0.0;
  f.volbedstep = 0.0;
  if (f.hheld.size() < g.ncells || f.p1.size() < g.ncells) return;
  const bool three = t.ntsch == 2 && f.p2.size() >= g.ncells;
  auto kept = [&](int i) {
    const float zb = g.zb(i), s1 = f.p1(i) * f.gravinv - zb;
    return three ? t.ctime1 * s1 - t.ctime3 * (f.p2(i) * f.gravinv - zb) : s1;
  };
  int ndried = 0;
#pragma omp parallel for schedule(static) reduction(+ : ndried)
  for (int i = 1; i <= g.ncells; ++i) {
    if (f.iwet(i) != 0 || f.iwet1(i) == 0) continue;
    f.hheld(i) = std::max(kept(i), 0.0f);
    ++ndried;
  }
  if (ndried == 0) return;
  // The volumes in cell order, the same for any thread count.
  double film = 0.0, displaced = 0.0;
  for (int i = 1; i <= g.ncells; ++i) {
    if (f.iwet(i) != 0 || f.iwet1(i) == 0) continue;
    // A level set at the bed (in kinematic pressure) and taken back in metres misses it by its
    // rounding, and so does a bed raised by a float update: a lack, or what is left of it beyond
    // the bed's rise, within four float steps of the level is no water added.
    const float level = std::max(std::fabs(f.p1(i) * f.gravinv), std::fabs(g.zb(i)));
    const float rounding = 4.0f * std::numeric_limits<float>::epsilon() * level;
    const float now = std::max(-kept(i), 0.0f);
    if (now <= rounding) continue;
    const float bed = std::min(now, bed_rise(i));
    const float rest = now - bed > rounding ? now - bed : 0.0f;
    const double a = g.areap(i) * STRUCT_PORE_SHARE(i);
    film += static_cast<double>(rest) * a;
    displaced += static_cast<double>(bed) * a;
  }
  f.volfilmstep = film;
  f.volbedstep = displaced;
}

// Wet cells with two or more dry neighbours, for the eddy viscosity (not on polygonal grids).
void near_wall_flags() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  if (polygon_grid(g)) return;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= g.ncells; ++i) {
    f.inearwall(i) = 0;
    if (f.iwet(i) != 1) continue;
    int ndry = 0;
    for (int k = 1; k <= g.ncface(i); ++k) ndry += f.iwet(g.cell2cell(k, i)) == 0 ? 1 : 0;
    if (ndry >= 2) f.inearwall(i) = 1;
  }
}

// The mixing length's distance to the nearest dry cell follows the wet set alone: it is searched
// again only when a cell's flag changed since the last search (which costs more than the rest of
// a step on a grid with much dry land).
void wall_distance() {
  FLOW_DEF& f = g_flow;
  const int nD = g_geo.ncellsD;
  Array1<char>& kept = f.diswallwet;
  bool same = kept.size() == nD;
  for (int i = 1; same && i <= nD; ++i) same = kept(i) == (f.iwet(i) != 0 ? 1 : 0);
  if (same) return;
  DISTANCE2WALL(f.diswall);
  if (kept.size() != nD) kept.resize(nD, 0);
  for (int i = 1; i <= nD; ++i) kept(i) = f.iwet(i) != 0 ? 1 : 0;
}

}  // namespace

void FLOW_RESTING_WATER() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  if (f.hheld.size() < g.ncells) return;
  for (int i = 1; i <= g.ncells; ++i) f.hheld(i) = f.iwet(i) == 0 ? RESTING_DEPTH(f.p(i), g.zb(i)) : 0.0f;
}

void FLOW_RETURN_OVERDRAFT() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const TIME_DEF& t = g_time;
  const int n = g.ncells;
  if (f.p1.size() < n || f.hheld.size() < n) return;
  // The water a cell keeps when it dries at the next step (keep_water_of_dried_cells): its depth
  // now, with three time levels (the next step has them unless its size changes) less the share
  // of the depth before that the time derivative carries; nil at the depth `target`. A cell the
  // structures draw from keeps at least its bed. The returned water moves levels by the weight of
  // the new level in this step's time derivative over the cell's storage (a mound cell's pores).
  const bool three = f.implwt > 1.0e-4f && f.p2.size() >= n;
  const float n1 = three ? t.ctime1 : 1.0f, n3 = three ? t.ctime3 : 0.0f;
  const float c1 = t.ntsch == 2 ? t.ctime1 : 1.0f;
  const float dt = t.dtime;
  FLOW_WORK_SIZE();
  // The share of its outflows each cell takes back in a pass, and the level change of the pass.
  Array1<float>& share = g_flow_work.wdu;
  Array1<float>& dlevel = g_flow_work.wdv;
  // Every pass works from the state at its start: first the shares of all cells, each lacking
  // cell's share of all its outflows, through its faces and drawn by structures together; then
  // each cell reduces its own side of every face whose flux a lacking cell takes back (a face is
  // reduced only by the cell its flux leaves, so both sides change alike), the structures reduce
  // each draw by the share of the cell it leaves, and each cell gathers its level change; then the
  // levels move. The result depends neither on the numbering of the cells nor on the thread
  // count, and the water is kept. A cell that gave water back (or received less from a structure)
  // may now lack some itself: further passes, until none lacks.
  for (int pass = 1; pass <= 8; ++pass) {
    const Array1<double>* drawn = STRUCT_STEP_DRAWS();
    int lacking = 0, lackdrawn = 0;
#pragma omp parallel for schedule(static) reduction(+ : lacking, lackdrawn)
    for (int i = 1; i <= n; ++i) {
      share(i) = 0.0f;
      const double draws = drawn ? (*drawn)(i) : 0.0;
      const bool wet = f.iwet(i) == 1;
      if (!wet && !(draws > 0.0)) continue;
      const float zb = g.zb(i);
      const float s1 = f.p(i) * f.gravinv - zb;
      float target = 0.0f;
      if (wet && s1 < f.hdry) {
        const float s2 = three ? HELD_PRESSURE(f.p1(i), zb, f.iwet1(i), i) * f.gravinv - zb : 0.0f;
        target = n3 * std::max(s2, 0.0f) / n1;
      } else if (!(draws > 0.0)) {
        continue;  // stays wet
      }
      if (!(s1 < target)) continue;
      float out = 0.0f;
      for (int k = 1; k <= g.ncface(i); ++k) out += std::max(f.flux(k, i), 0.0f);
      // The share of each outflow that took the lacking water, at most all of it.
      const float pore = STRUCT_PORE_SHARE(i);
      if (draws > 0.0) {
        const double lack = static_cast<double>(target - s1) * c1 * g.areap(i) * pore;
        share(i) = static_cast<float>(std::min(1.0, lack / (static_cast<double>(dt) * out + draws)));
        ++lackdrawn;
      } else {
        if (!(out > 0.0f)) continue;
        share(i) = std::min(1.0f, (target - s1) * c1 * g.areap(i) * pore / (dt * out));
      }
      ++lacking;
    }
    if (lacking == 0) break;
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
      float back = 0.0f;
      for (int k = 1; k <= g.ncface(i); ++k) {
        const float q = f.flux(k, i);
        const int j = g.cell2cell(k, i);
        // The outflow i takes back, or the inflow its upstream cell j takes back (a ghost cell
        // takes none): its own side of the face, the same value as j's side with its sign.
        const float r = q > 0.0f ? share(i) : (q < 0.0f && j <= n ? share(j) : 0.0f);
        if (r == 0.0f) continue;
        const float dq = r * q;
        back += dq;
        f.flux(k, i) = q - dq;
        // Out through an open boundary: the ghost's side follows (its efflux is the smaller flux).
        if (j > n) f.flux(g.nbrface(k, i), j) = -f.flux(k, i);
      }
      dlevel(i) = f.grav * back * dt / (c1 * g.areap(i) * STRUCT_PORE_SHARE(i));
    }
    // The water each cell gains by the structures' returned draws, m3.
    const Array1<double>* moved = lackdrawn > 0 ? &STRUCT_RETURN_DRAWS(share) : nullptr;
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
      float dp = dlevel(i);
      if (moved && (*moved)(i) != 0.0)
        dp += static_cast<float>(f.grav * (*moved)(i) / (static_cast<double>(c1) * g.areap(i) * STRUCT_PORE_SHARE(i)));
      if (dp == 0.0f) continue;
      f.p(i) += dp;
      f.h(i) = MOMENTUM_DEPTH(i, f.p(i), g.zb(i));
    }
  }
}

void FLOW_WETDRY(int mode) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const int ncells = g.ncells;

  // Depth and wet flag from the water level, by the one criterion with hysteresis (wet_depth): a
  // dry cell wets at the drying depth, a wet cell dries below kKeepWetShare (three quarters) of it; the flags at
  // the call are the previous step's (every cell wet at the start of a run, so the first wet state
  // takes the drying depth alone). A wet cell with a film it does not hold (hfilm)
  // stays wet while its water and the film reach the drying depth, as it would with the film's
  // water; its momentum depth takes the film. The film is gone once the cell holds the drying
  // depth as a wet cell.
  if (mode == 0 || mode == 1) {
    const bool film = mode == 0 && f.hfilm.size() >= ncells;
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= g.ncellsD; ++i) {
      const float d = f.p(i) * f.gravinv - g.zb(i);
      const float c = film && i <= ncells ? f.hfilm(i) : 0.0f;
      const bool was = f.iwet(i) == 1;
      // Dummy cells hold no water of their own: their forced or copied level alone decides.
      const bool wet = mode == 0 && i <= ncells ? wet_depth(d, was, f.hdry) : d >= f.hdry;
      const bool filmed = c > 0.0f && was && d > 0.0f;  // a wet cell with a film
      if (wet && !(filmed && d < f.hdry)) {
        f.h(i) = d;
        if (mode == 0) f.iwet(i) = 1;
        if (c > 0.0f && was) f.hfilm(i) = 0.0f;
      } else if (filmed && (wet || d + c >= f.hdry)) {
        f.h(i) = d + c;
      } else {
        f.h(i) = std::max(d, f.hmin);
        f.iwet(i) = 0;
      }
    }
  }

  open_faces_of_falling_levels();

  // Dummy cells behind closed boundaries are always dry.
  const BND_DEF& b = g_bnd;
  for (int n = 1; n <= b.nbndcf; ++n) f.iwet(g.cell2cell(b.ibndface(n), b.ibndcell(n))) = 0;

  STRUCT_WETDRY();

  // Channel rules, repeated until a pass dries nothing.
  if (f.narrowchan || polygon_grid(g)) {
    while (narrow_channel_pass() > 0) {
    }
  } else {
    while (directional_pass() > 0) {
    }
  }

  inflow_cells_wet();
  STRUCT_WET_RECEIVERS();
  if (!f.ponding) FLOW_POND();
  keep_water_of_dried_cells();

  near_wall_flags();

  newly_wet_cells();

  if (f.turbmodel == 4) wall_distance();

  // No flux and no mixing through a face with a dry side. Each face is owned by one of its cells,
  // so no two cells write the same face side.
  const der::PolygonFaces faces = polygon_face_views();
#pragma omp parallel
  der::polygon_owned_faces(faces, [&](const der::PolygonFace& e) {
    if (e.wi && e.wj) return;
    f.flux(e.k, e.i) = 0.0f;
    f.visk(e.k, e.i) = 0.0f;
    f.flux(e.m, e.j) = 0.0f;
    f.visk(e.m, e.j) = 0.0f;
  });
}

// A dry cell (dry at the previous time level too) joins once kJoinRun outer iterations in a row
// have left it the drying depth over its bed: a level held that long is the water's, not an iteration's overshoot. Between steps a wet
// front would otherwise advance one ring of cells per step, however small the cells.
constexpr int kJoinRun = 3;

void FLOW_JOIN_RESET() {
  FLOW_WORK_SIZE();
  Array1<int>& run = g_flow_work.joinrun;
  const int nD = g_geo.ncellsD;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= nD; ++i) run(i) = 0;
  // Cells whose flag a structure sets never join: marked from the start, so that the faces beside
  // them are known not to lie at a moving front (COEFSOURCESINK_PP).
  STRUCT_MARK_FLAG_CELLS(run, -1);
}

int FLOW_JOIN_WET() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  FLOW_WORK& w = g_flow_work;
  Array1<int>& run = w.joinrun;
  const int n = g.ncells;
  const float hdry = f.hdry, gravinv = f.gravinv;
  int ready = 0;
#pragma omp parallel for schedule(static) reduction(+ : ready)
  for (int i = 1; i <= n; ++i) {
    // Only a cell dry at the previous time level wets: one the rules dried at the step's start
    // stays dry through the step (its wet neighbours' level would take it back at once).
    if (f.iwet(i) != 0 || f.iwet1(i) != 0 || run(i) < 0) continue;
    run(i) = wet_depth(f.p(i) * gravinv - g.zb(i), false, hdry) ? run(i) + 1 : 0;
    ready += run(i) >= kJoinRun ? 1 : 0;
  }
  if (ready == 0) return 0;

  // The candidates in cell order (cells whose flag a structure sets are none: FLOW_JOIN_RESET
  // marked them). They join wet, with their depth, and then must pass the channel rules as
  // FLOW_WETDRY applies them (a candidate that fails stays dry and counts its run again). The
  // candidates are checked in cell order, each against the flags as the checks have left them,
  // until none changes: the outcome does not depend on the thread count. Cells that were wet keep
  // their flags.
  std::vector<int>& join = w.joiners;
  join.clear();
  for (int i = 1; i <= n; ++i) {
    if (f.iwet(i) != 0 || run(i) < kJoinRun) continue;
    if (g.ncface(i) == 0) {
      run(i) = -1;
      continue;
    }
    join.push_back(i);
    f.iwet(i) = 1;
    f.h(i) = f.p(i) * gravinv - g.zb(i);
  }
  const bool narrow = f.narrowchan || polygon_grid(g);
  for (bool changed = true; changed;) {
    changed = false;
    for (int i : join) {
      if (f.iwet(i) != 1) continue;
      bool fails;
      if (narrow) {
        fails = true;
        for (int k = 1; k <= g.ncface(i) && fails; ++k) fails = f.iwet(g.cell2cell(k, i)) != 1;
      } else {
        fails = dries(i);
      }
      if (!fails) continue;
      f.iwet(i) = 0;
      f.h(i) = std::max(f.h(i), f.hmin);
      run(i) = 0;
      changed = true;
    }
  }
  size_t kept = 0;
  for (int i : join)
    if (f.iwet(i) == 1) join[kept++] = i;
  join.resize(kept);
  // Without ponding, no cell joins a pond that FLOW_POND would dry at the next step's start.
  if (!f.ponding && !join.empty()) FLOW_POND_JOINERS(join, run);
  if (join.empty()) return 0;

  // What FLOW_WETDRY derives from the flags: the open faces of falling forced levels, the water
  // of cells that dried at the step's start (a joining cell no longer keeps it), the cells beside
  // walls and the wall distance.
  open_faces_of_falling_levels();
  keep_water_of_dried_cells();
  near_wall_flags();
  if (f.turbmodel == 4) wall_distance();

  // The joining cells start as cells that wet do, in five passes that each read the values from
  // before the pass (the new values held in the work arrays until all are computed).
  Array1<float>&wu = w.wdu, &wv = w.wdv, &wvis = w.wdvis;
  const int nj = static_cast<int>(join.size());
  for (int pass = 1; pass <= 5; ++pass) {
#pragma omp parallel for schedule(static)
    for (int m = 0; m < nj; ++m) {
      const int i = join[m];
      const WetStart s = wetting_start(g, f.iwet, f.u, f.v, f.vis, i);
      wu(i) = s.u;
      wv(i) = s.v;
      wvis(i) = s.vis;
    }
#pragma omp parallel for schedule(static)
    for (int m = 0; m < nj; ++m) {
      const int i = join[m];
      f.u(i) = wu(i);
      f.v(i) = wv(i);
      f.vis(i) = wvis(i);
    }
  }
  return nj;
}

}  // namespace tqr
