// Placement of the dredged volume of one update into the operation's placement areas.
#include <algorithm>
#include <cmath>

#include "dredge/dredge.h"
#include "dredge/dredge_private.h"
#include "geospatial/geo.h"
#include "sediment/sediment.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

namespace {

float area(int c) { return dredgegeo::cell_area(c); }

// Uniform method: every open cell rises by the same thickness; a cell that would pass its limit
// is filled to it and the rest is shared again among the others, so that no cell rises above its
// limit whatever the order of the depths and limits.
void uniform(long nc, float offer) {
  DREDGE_DEF& d = g_dredge;
  float cap = 0.0f;
  for (long j = 1; j <= nc; ++j) cap += std::max(0.0f, d.wf(j) - d.wlim(j)) * area(d.wcell(j));
  if (cap <= 0.0f) return;
  float q = std::min(offer, cap);
  // wkey marks the cells still open: 1 open, 0 filled to their limit.
  for (long j = 1; j <= nc; ++j) d.wkey(j) = 1.0f;
  for (;;) {
    float r = 0.0f;
    for (long j = 1; j <= nc; ++j)
      if (d.wkey(j) != 0.0f) r += area(d.wcell(j));
    if (r <= 0.0f) break;
    const float h = q / r;
    bool filled = false;
    for (long j = 1; j <= nc; ++j) {
      if (d.wkey(j) == 0.0f || !(d.wf(j) - h < d.wlim(j))) continue;
      filled = true;
      q -= std::max(0.0f, d.wf(j) - d.wlim(j)) * area(d.wcell(j));
      d.wf(j) = std::min(d.wf(j), d.wlim(j));
      d.wkey(j) = 0.0f;
    }
    if (filled) continue;
    // Each cell's rounding is carried to the next, so the area takes the volume meant.
    double carry = 0.0;
    for (long j = 1; j <= nc; ++j) {
      if (d.wkey(j) == 0.0f) continue;
      const double a = area(d.wcell(j));
      const double want = static_cast<double>(h) + carry / a;
      const float now = std::max(static_cast<float>(d.wf(j) - want), d.wlim(j));
      carry = (want - static_cast<double>(d.wf(j) - now)) * a;
      d.wf(j) = now;
    }
    break;
  }
}

// Specified-cell method: the cells are filled to their limits one after another from paicur.
void specified(DREDGE_OPERATIONS_TYPE& op, int k, long nc, float offer) {
  DREDGE_DEF& d = g_dredge;
  float f = offer;
  long next = op.paicur(k);
  for (long j = op.paicur(k); j <= nc && f > 0.0f; ++j) {
    if (!(d.wf(j) > d.wlim(j))) continue;
    const float a = area(d.wcell(j));
    const float room = (d.wf(j) - d.wlim(j)) * a;
    next = j;
    if (f < room) {
      d.wf(j) -= f / a;
      f = 0.0f;
    } else {
      d.wf(j) = d.wlim(j);
      next = j + 1;
      f -= room;
    }
  }
  op.paicur(k) = static_cast<int>(next);
}

}  // namespace

void PLACE_IT(int n, int k, double offer, double& placed, double& excess) {
  DREDGE_DEF& d = g_dredge;
  DREDGE_OPERATIONS_TYPE& op = d.op(n);
  GEO_DEF& g = g_geo;
  placed = 0.0;
  excess = 0.0;
  d.dzdredge.fill(0.0f);
  const long nc = op.npacell(k);
  if (nc <= 0) {
    excess = offer;
    return;
  }
  const int method = op.pamethod[static_cast<size_t>(k - 1)];
  if (method == 1) {
    // Shallowest first, each cell keeping its own limit.
    for (long j = 1; j <= nc; ++j) {
      d.wpos(j) = static_cast<int>(j);
      d.wkey(j) = -g.zb(op.pacell(k, j));
    }
    SORT2(d.wkey, d.wpos, nc);
    for (long j = 1; j <= nc; ++j) {
      d.wcell(j) = op.pacell(k, d.wpos(j));
      d.wlim(j) = op.palim(k, d.wpos(j));
    }
  } else {
    for (long j = 1; j <= nc; ++j) {
      d.wcell(j) = op.pacell(k, j);
      d.wlim(j) = op.palim(k, j);
    }
  }
  for (long j = 1; j <= nc; ++j) {
    d.wf(j) = -g.zb(d.wcell(j));
    d.wf0(j) = d.wf(j);
  }
  const float v = static_cast<float>(offer);
  if (method == 1) {
    uniform(nc, v);
  } else if (method == 2) {
    specified(op, k, nc, v);
  } else {
    std::string methods;
    for (int m : op.pamethod) methods += fmt::list_int(m);
    console_line("Approach specified for dredge material placement is not recognized");
    console_line("Approach specified is: " + methods);
    excess = offer;
    return;
  }
  float sum = 0.0f;
  bool any = false;
  for (long j = 1; j <= nc; ++j) {
    const float rise = d.wf0(j) - d.wf(j);
    if (rise == 0.0f) continue;
    any = true;
    const int c = d.wcell(j);
    d.dzdredge(j) = -dredgebed::lower(c, -static_cast<double>(rise));
    sum += d.dzdredge(j) * area(c);
  }
  placed = sum;
  excess = offer - placed;
  // A full area (no room at all) leaves its layers alone.
  const bool full = method == 1 && !any && [&] {
    for (long j = 1; j <= nc; ++j)
      if (d.wf0(j) > d.wlim(j)) return false;
    return true;
  }();
  if (!full && dredgebed::layered()) PLACE_BED_SORT(nc, d.wcell);
}

void PLACEMENT_ALLOCATION(int n) {
  DREDGE_DEF& d = g_dredge;
  DREDGE_OPERATIONS_TYPE& op = d.op(n);
  const double vol = op.voldredged;
  double placed = 0.0, excess = 0.0;
  if (op.npa == 0) {
    d.dredgets(n, 2) = 0.0f;
    d.dredgets(n, 3) = static_cast<float>(vol);
    op.totexcess += vol;
    return;
  }
  if (op.npa == 1) {
    PLACE_IT(n, 1, vol, placed, excess);
    d.dredgets(n, 2) = static_cast<float>(placed);
    d.dredgets(n, 3) = static_cast<float>(excess);
    op.totplaced += placed;
    op.totexcess += excess;
    return;
  }
  double col2 = 0.0;
  if (op.distmethod == 2) {
    // Each area is offered its share and its part of what the areas before it could not take.
    // The overflow pool travels on in area order: an area takes the part of the pool that its
    // percentage is of the percentages of the areas left, so no overflow is lost on the way.
    for (int k = 1; k <= op.npa; ++k) d.wpct(k) = op.pctpa[static_cast<size_t>(k - 1)];
    double pool = 0.0;
    for (int k = 1; k <= op.npa; ++k) {
      float left = 0.0f;
      for (int j = k; j <= op.npa; ++j) left += d.wpct(j);
      const double part = left > 0.0f ? static_cast<double>(d.wpct(k)) / left : 1.0 / (op.npa - k + 1);
      const double share = static_cast<double>(op.pctpa[static_cast<size_t>(k - 1)]) * vol / 100.0;
      const double from_pool = part * pool;
      pool -= from_pool;
      PLACE_IT(n, k, share + from_pool, placed, excess);
      col2 += placed;
      op.volpa(k) = placed;
      op.totvolpa(k) += placed;
      op.totplaced += placed;
      pool += excess;
      if (excess > 0.0 && k < op.npa) {
        float sum = 0.0f;
        for (int j = k + 1; j <= op.npa; ++j) sum += d.wpct(j);
        for (int j = k + 1; j <= op.npa; ++j)
          d.wpct(j) = sum > 0.0f ? d.wpct(j) * 100.0f / sum : 100.0f / static_cast<float>(op.npa - k);
      }
    }
    excess = pool;
  } else {
    double left = vol;
    for (int k = 1; k <= op.npa; ++k) {
      PLACE_IT(n, k, left, placed, excess);
      col2 += placed;
      op.volpa(k) = placed;
      op.totvolpa(k) += placed;
      op.totplaced += placed;
      left = excess;
    }
  }
  d.dredgets(n, 2) = static_cast<float>(col2);
  d.dredgets(n, 3) = static_cast<float>(excess);
  op.totexcess += excess;
}

void PLACE_BED_SORT(long n, const Array1<int>& cells) {
  using namespace dredgebed;
  DREDGE_DEF& d = g_dredge;
  const SED_DEF& s = g_sed;
  const int nsd = s.nsed;
  for (long j = 1; j <= n; ++j) {
    const int c = cells(j);
    const float t = d.dzdredge(j);
    load(c);
    float sum = 0.0f;
    for (int k = 1; k <= nsd; ++k) {
      d.wmk(k) = d.pbkdredge(k) * t + d.wp(k, 1) * d.wdb(1);
      sum += d.wmk(k);
    }
    // An empty top layer that receives nothing keeps its fractions.
    if (sum > 0.0f)
      for (int k = 1; k <= nsd; ++k) d.wp(k, 1) = d.wmk(k) / sum;
    d.wdb(1) += t;
    if (s.nlay >= 4) {
      if (d.wdb(1) > s.dbmax) split_down(1);
      if (d.wdb(2) > s.dbmax) split_down(2);
    }
    store(c);
  }
}

}  // namespace tqr
