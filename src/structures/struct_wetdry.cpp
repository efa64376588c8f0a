// Structures in the flow module's cell classification and mixing: gate schedules and the wet
// flags of gate and weir cells, links through structures for the ponding check, and no mixing
// across the faces of rubble-mound cells.
#include <cmath>

#include "flow/flow.h"
#include "geospatial/geo.h"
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
        // Levels over all the gate's cells together.
        int nbay = 0, nsea = 0;
        float sbay = 0.0f, ssea = 0.0f;
        bool wet = true;
        for (long j = s.idtg(i - 1) + 1; j <= s.idtg(i); ++j) {
          int m = 0;
          const float b = side_level(s.celltg(j), s.dirbaytg(i), m, wet);
          sbay += b * static_cast<float>(m);
          nbay += m;
          const float e = side_level(s.celltg(j), s.dirseatg(i), m, wet);
          ssea += e * static_cast<float>(m);
          nsea += m;
        }
        sides = nbay > 0 && nsea > 0;
        if (sides) {
          bay = sbay / static_cast<float>(nbay);
          sea = ssea / static_cast<float>(nsea);
        }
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
