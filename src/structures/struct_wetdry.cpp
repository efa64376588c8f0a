// Structures in the flow module's cell classification and mixing: gate schedules and the wet
// flags of gate and weir cells, links through structures for the ponding check, and no mixing
// across the faces of rubble-mound cells.
#include <algorithm>
#include <cmath>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "structures/struct_hooks.h"
#include "utilities/run_def.h"

namespace tqr {

namespace structhooks {

bool schedule_open(int type, const float* vals, int n, float timehrs, float timesec, float bay,
                   float sea, bool sides) {
  switch (type) {
    case 1: {
      if (n < 3) return false;
      const float start = vals[0], period = vals[1], dur = vals[2];
      // A period of 0 or less has no phase: the gate stays closed.
      if (!(period > 0.0f)) return false;
      const float P = (timehrs - start) / period;
      const float phase = (P - std::floor(P)) * period;
      return dur >= phase;
    }
    case 2: {
      const float t = timesec / 3600.0f;
      for (int k = 0; k + 1 < n; k += 2)
        if (vals[k] <= t && t <= vals[k] + vals[k + 1]) return true;
      return false;
    }
    case 3: return sides && bay > sea;
    case 4: return true;
    default: return false;
  }
}

}  // namespace structhooks

using namespace structhooks;

namespace {

// Wet test of a method-2 structure cell: a wet face neighbour whose level stands above the
// cell's bed by more than hmin.
int reached_by_water(int c) {
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  for (int k = 1; k <= g.ncface(c); ++k) {
    const int nb = g.cell2cell(k, c);
    if (nb < 1 || nb > g.ncellsD) continue;
    if (f.iwet(nb) == 1 && f.p(nb) / f.grav > g.zb(c) + f.hmin) return 1;
  }
  return 0;
}

}  // namespace

void STRUCT_WETDRY() {
  STRUCT_DEF& s = g_struct;
  FLOW_DEF& f = g_flow;
  const TIME_DEF& t = g_time;
  if (s.ntg > 0) {
    for (long j = 1; j <= s.idtg(s.ntg); ++j) s.opentg(j) = 0;
    for (int i = 1; i <= s.ntg; ++i) {
      const int type = s.schedtypetg.size() >= i ? s.schedtypetg(i) : 0;
      const int n = s.idschedtg.size() > i ? s.idschedtg(i) - s.idschedtg(i - 1) : 0;
      const float* vals = n > 0 ? &s.schedtg(s.idschedtg(i - 1) + 1) : nullptr;
      float bay = 0.0f, sea = 0.0f;
      bool sides = false;
      if (type == 3) {
        // The levels of the gate's two sides, all its cells together, by the one rule of the
        // levels a gate passes water between (a side with no wet cell at its bed or the gate's
        // bottom, never above the other side).
        const long from = s.idtg(i - 1) + 1, to = s.idtg(i);
        const PassLevels lv = pass_levels(structure_side(s.celltg, from, to, s.dirbaytg(i)),
                                          structure_side(s.celltg, from, to, s.dirseatg(i)), s.elevtg(i));
        sides = lv.sides;
        bay = lv.bay;
        sea = lv.sea;
      }
      if (schedule_open(type, vals, n, t.timehrs, t.timesec, bay, sea, sides))
        for (long j = s.idtg(i - 1) + 1; j <= s.idtg(i); ++j) s.opentg(j) = 1;
    }
    for (int i = 1; i <= s.ntg; ++i)
      for (long j = s.idtg(i - 1) + 1; j <= s.idtg(i); ++j) {
        const int c = s.celltg(j);
        f.iwet(c) = 0;
        if (s.opentg(j) != 0 && s.methtg(i) == 2) f.iwet(c) = reached_by_water(c);
      }
  }
  for (int i = 1; i <= s.nwr; ++i)
    for (long j = s.idwr(i - 1) + 1; j <= s.idwr(i); ++j) {
      const int c = s.cellwr(j);
      f.iwet(c) = 0;
      if (s.methwr(i) == 2) f.iwet(c) = reached_by_water(c);
    }
}

namespace {

// Takes dry cell i wet with the water it holds.
void take_wet(int i) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  f.iwet(i) = 1;
  f.p(i) = HELD_PRESSURE(f.p(i), g.zb(i), 0, i);
  f.h(i) = std::max(f.hmin, f.p(i) * f.gravinv - g.zb(i));
  // At a cold start the first wet state becomes the previous level: a cell taken wet here starts
  // from the water it holds, not from an initial level below its bed (which the first step's
  // continuity would fill with water the structure passes).
  if (g_hot.coldstart && g_time.ntime == 0 && f.p1.size() >= i && f.p1(i) < f.p(i)) {
    f.p1(i) = f.p(i);
    if (f.p2.size() >= i) f.p2(i) = f.p(i);
  }
}

// The level of the water cell i held at the step's start (a cell the channel rules dried and the
// rules here wet again starts from its bed).
float held_level(int i) {
  const FLOW_DEF& f = g_flow;
  const bool was = f.p1.size() >= i && f.iwet1(i) == 1;
  return (was ? f.p1(i) : HELD_PRESSURE(f.p(i), g_geo.zb(i), 0, i)) * f.gravinv;
}

// Calls put(c) for every gate and weir cell (these keep the flags STRUCT_WETDRY gave them).
template <class Put>
void each_gate_or_weir_cell(Put put) {
  const STRUCT_DEF& s = g_struct;
  for (long j = 1; s.ntg > 0 && j <= s.idtg(s.ntg); ++j) put(s.celltg(j));
  for (long j = 1; s.nwr > 0 && j <= s.idwr(s.nwr); ++j) put(s.cellwr(j));
}

// True for a gate or weir cell.
bool gate_or_weir(int c) {
  bool hit = false;
  each_gate_or_weir_cell([&](int x) { hit = hit || x == c; });
  return hit;
}

// A gate or weir cell (on a mesh its whole structure) with one side wet above its sill and above
// the other side: the other side's dry cells whose beds lie below the wet side's level (all of
// them, so that the water arrives over the whole width, not in the few cells already wet).
void spill(int c, int dirbay, int dirsea) {
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  const int n = g.ncells;
  const SideState bay = side_state(c, dirbay), sea = side_state(c, dirsea);
  if (bay.count == 0 || sea.count == 0 || (bay.nwet == 0 && sea.nwet == 0)) return;
  const bool frombay = sea.nwet == 0 || (bay.nwet > 0 && bay.level > sea.level);
  const SideState& down = frombay ? sea : bay;
  if (down.nwet == down.count) return;
  const float up = frombay ? bay.level : sea.level;
  const int to = frombay ? dirsea : dirbay;
  if (!(up > g.zb(c) + f.hdry)) return;
  for_side_cells(c, [&](int cc) {
    for (int k = 1; k <= g.ncface(cc); ++k) {
      const int nb = g.cell2cell(k, cc);
      if (face_dir(k, cc) != to || nb < 1 || nb > n || f.iwet(nb) == 1) continue;
      if (!(up > g.zb(nb) + f.hdry)) continue;
      take_wet(nb);
      // On a mesh the receiving elements along a structure may touch one another only at a
      // corner: their dry neighbours below the level are taken wet too, so that the water the
      // structure spreads over them levels out among them.
      if (side_group(c) == nullptr) continue;
      for (int kk = 1; kk <= g.ncface(nb); ++kk) {
        const int nb2 = g.cell2cell(kk, nb);
        if (nb2 < 1 || nb2 > n || f.iwet(nb2) == 1 || side_group(nb2) != nullptr) continue;
        if (up > g.zb(nb2) + f.hdry) take_wet(nb2);
      }
    }
  });
}

// Culvert i with one end wet above both inverts: the other end, when its bed lies below. While
// the culvert carries water, the dry neighbours of each end whose beds lie below that end's level:
// a culvert's end is a source in one cell, which the channel rules would dry with every neighbour
// it wets (each has one wet neighbour), so its water spreads from the end.
void culvert_receivers(int i) {
  const STRUCT_DEF& s = g_struct;
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  const int n = g.ncells;
  const int b = s.cellcv(i, 1), e = s.cellcv(i, 2);
  if (b < 1 || b > n || e < 1 || e > n) return;
  const float invert = std::max(s.elevbaycv(i), s.elevseacv(i)) + f.hmin;
  if (f.iwet(b) != f.iwet(e)) {
    const int from = f.iwet(b) == 1 ? b : e, to = from == b ? e : b;
    if (from == e && s.flapcv(i) == 1) return;  // the flap lets water out to sea only
    const float up = f.p(from) * f.gravinv;
    if (up > invert && up > g.zb(to) + f.hdry) take_wet(to);
  }
  if (f.iwet(b) != 1 || f.iwet(e) != 1) return;
  const float lb = held_level(b), le = held_level(e);
  if (!(std::max(lb, le) > invert)) return;
  for (int end : {b, e}) {
    const float up = end == b ? lb : le;
    for (int k = 1; k <= g.ncface(end); ++k) {
      const int nb = g.cell2cell(k, end);
      if (nb >= 1 && nb <= n && f.iwet(nb) != 1 && up > g.zb(nb) + f.hdry && !gate_or_weir(nb)) take_wet(nb);
    }
  }
}

}  // namespace

void STRUCT_MARK_FLAG_CELLS(Array1<int>& mark, int value) {
  each_gate_or_weir_cell([&](int c) {
    if (c >= mark.lbound() && c <= mark.ubound()) mark(c) = value;
  });
}

void STRUCT_WET_RECEIVERS() {
  const STRUCT_DEF& s = g_struct;
  for (int i = 1; i <= s.ntg; ++i) {
    if (s.methtg(i) != 1) continue;
    for (long j = s.idtg(i - 1) + 1; j <= s.idtg(i); ++j)
      if (s.opentg(j) == 1) spill(s.celltg(j), s.dirbaytg(i), s.dirseatg(i));
  }
  for (int i = 1; i <= s.nwr; ++i) {
    if (s.methwr(i) != 1) continue;
    for (long j = s.idwr(i - 1) + 1; j <= s.idwr(i); ++j) spill(s.cellwr(j), s.dirbaywr(i), s.dirseawr(i));
  }
  for (int i = 1; i <= s.ncv; ++i) culvert_receivers(i);
}

void STRUCT_START_LEVELS() {
  const STRUCT_DEF& s = g_struct;
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  if (s.bedcv.extent(1) < s.ncv || s.bedcv.extent(2) < 2) return;
  for (int k = 1; k <= s.ncv; ++k)
    for (int j = 1; j <= 2; ++j) {
      const int c = s.cellcv(k, j);
      if (c < 1 || c > g.ncells || !(s.bedcv(k, j) > g.zb(c))) continue;
      // A level the drying depth or less over the bed the cell was given (an initial condition
      // written at the bed of a dry cell) holds no water; on the lowered bed it would fill the
      // culvert's pit with water that was never there.
      if (!(f.p(c) * f.gravinv < s.bedcv(k, j) + f.hdry)) continue;
      const float p = std::min(f.p(c), f.grav * g.zb(c));
      f.p(c) = p;
      if (f.p1.size() >= c) f.p1(c) = p;
      if (f.p2.size() >= c) f.p2(c) = p;
      f.h(c) = f.hmin;
      if (f.h1.size() >= c) f.h1(c) = f.hmin;
      f.u(c) = f.v(c) = 0.0f;
      if (f.u1.size() >= c) f.u1(c) = f.v1(c) = 0.0f;
      f.iwet(c) = 0;
      if (f.hheld.size() >= c) f.hheld(c) = 0.0f;
      if (f.hfilm.size() >= c) f.hfilm(c) = 0.0f;
    }
}

void STRUCT_POND(const Array1<int>& wet, Array1<int>& conn) {
  const STRUCT_DEF& s = g_struct;
  const GEO_DEF& g = g_geo;
  auto link = [&](int c) {
    conn(c) = wet(c);
    for (int k = 1; k <= g.ncface(c); ++k) {
      const int nb = g.cell2cell(k, c);
      if (nb >= 1 && nb <= g.ncellsD && wet(nb) == 1) conn(nb) = 1;
    }
  };
  if (s.ntg > 0)
    for (long j = 1; j <= s.idtg(s.ntg); ++j) link(s.celltg(j));
  if (s.nwr > 0)
    for (long j = 1; j <= s.idwr(s.nwr); ++j) link(s.cellwr(j));
  for (int i = 1; i <= s.ncv; ++i) {
    conn(s.cellcv(i, 1)) = wet(s.cellcv(i, 1));
    conn(s.cellcv(i, 2)) = wet(s.cellcv(i, 2));
  }
}

void STRUCT_VIS() {
  const STRUCT_DEF& s = g_struct;
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const long ncell = s.nrm > 0 ? s.idrm(s.nrm) : 0;
  for (long n = 1; n <= ncell; ++n) {
    const int c = s.cellrm(n);
    for (int k = 1; k <= g.ncface(c); ++k) {
      f.visk(k, c) = 0.0f;
      const int nb = g.cell2cell(k, c), kk = g.nbrface(k, c);
      if (nb >= 1 && nb <= g.ncellsD && kk >= 1) f.visk(kk, nb) = 0.0f;
    }
  }
}

}  // namespace tqr
