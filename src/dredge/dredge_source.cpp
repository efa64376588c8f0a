// Dredging of the source cells of one operation in one update, and the bed layers of the cells
// it cut.
#include <algorithm>
#include <cmath>

#include "dredge/dredge.h"
#include "dredge/dredge_private.h"
#include "geospatial/geo.h"
#include "sediment/sediment.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

namespace dredgebed {

float lower(int c, double dz) {
  GEO_DEF& g = g_geo;
  const float old = g.zb(c);
  const float now = static_cast<float>(static_cast<double>(old) - dz);
  g.zb(c) = now;
  // The sediment model's double bed follows, so its next step starts from this bed.
  SED_DEF& s = g_sed;
  if (c <= s.zbd.size()) s.zbd(c) = now;
  return old - now;
}

bool layered() {
  const SED_DEF& s = g_sed;
  return s.sedtrans && !s.singlesize && s.nlay >= 1 && s.pbk.size() >= s.nlay &&
         s.db.extent(2) >= s.nlay;
}

void load(int c) {
  DREDGE_DEF& d = g_dredge;
  const SED_DEF& s = g_sed;
  for (int l = 1; l <= s.nlay; ++l) {
    d.wdb(l) = s.db(c, l);
    for (int k = 1; k <= s.nsed; ++k) d.wp(k, l) = s.pbk(l)(c, k);
  }
}

void store(int c) {
  const DREDGE_DEF& d = g_dredge;
  SED_DEF& s = g_sed;
  for (int l = 1; l <= s.nlay; ++l) {
    s.db(c, l) = d.wdb(l);
    for (int k = 1; k <= s.nsed; ++k) s.pbk(l)(c, k) = d.wp(k, l);
  }
}

void copy_layer(int from, int to) {
  DREDGE_DEF& d = g_dredge;
  d.wdb(to) = d.wdb(from);
  for (int k = 1; k <= g_sed.nsed; ++k) d.wp(k, to) = d.wp(k, from);
}

void merge_bottom() {
  DREDGE_DEF& d = g_dredge;
  const int nl = g_sed.nlay;
  const float a = d.wdb(nl - 1), b = d.wdb(nl);
  if (a + b > 0.0f)
    for (int k = 1; k <= g_sed.nsed; ++k) d.wp(k, nl) = (d.wp(k, nl - 1) * a + d.wp(k, nl) * b) / (a + b);
  d.wdb(nl) = a + b;
}

void split_down(int l) {
  DREDGE_DEF& d = g_dredge;
  const int nl = g_sed.nlay;
  const float dbmax = g_sed.dbmax;
  // Room below layer l: the two bottom layers become one and layers l+1 .. nl-2 move down.
  merge_bottom();
  for (int m = nl - 2; m >= l + 1; --m) copy_layer(m, m + 1);
  // Layer l keeps dbmax, layer l+1 takes the rest; both with layer l's fractions.
  for (int k = 1; k <= g_sed.nsed; ++k) d.wp(k, l + 1) = d.wp(k, l);
  d.wdb(l + 1) = d.wdb(l) - dbmax;
  d.wdb(l) = dbmax;
}

}  // namespace dredgebed

namespace {

// Shallow method: a level (a depth) sinks from the shallowest cell and takes every cell it
// passes down with it, each only as far as its own dredge depth. The walk goes from event to
// event (the level reaching a cell's depth starts that cell, reaching its dredge depth stops it)
// until the volume of the update is reached. Positions are sorted by depth; a cell at or below
// its dredge depth never starts.
void shallow(DREDGE_OPERATIONS_TYPE& op, int n) {
  DREDGE_DEF& d = g_dredge;
  const GEO_DEF& g = g_geo;
  const long ns = op.nsrccell;
  float avail = 0.0f;
  for (long i = 1; i <= ns; ++i) {
    const int c = d.wcell(i);
    avail += static_cast<float>(std::max(0.0, op.dredgedepth(i) - d.wd(i)) * dredgegeo::cell_area(c));
  }
  d.dredgets(n, 7) = avail;
  const float p = std::min(static_cast<float>(op.rate * d.dredgetimer), avail);
  for (long i = 1; i <= ns; ++i) d.wpos(i) = static_cast<int>(i);
  SORT2DP(d.wd, d.wpos, ns);
  for (long i = 1; i <= ns; ++i) {
    d.wcell(i) = op.srccell(d.wpos(i));
    d.wlim(i) = op.dredgedepth(d.wpos(i));
    d.wd0(i) = d.wd(i);
  }
  auto room = [&](long i) { return d.wd(i) < static_cast<double>(d.wlim(i)); };
  auto area = [&](long i) { return dredgegeo::cell_area(d.wcell(i)); };
  // The positions with room in the order of their dredge depths: the stop events.
  long nstop = 0;
  for (long i = 1; i <= ns; ++i)
    if (room(i)) {
      ++nstop;
      d.wkey(nstop) = d.wlim(i);
      d.wpos(nstop) = static_cast<int>(i);
    }
  SORT2(d.wkey, d.wpos, nstop);
  auto next_start = [&](long i) {
    while (i <= ns && !room(i)) ++i;
    return i;
  };
  // s: the area of the cells moving with the level; w: the volume above the level so far. The
  // level stays in double: rounded to single it would move every cut cell by the same rounding,
  // which over the area misses the volume meant by up to a float step per cell.
  float s = 0.0f, w = 0.0f;
  long js = next_start(1), jq = 1, last = 0, moving = 0;
  double lev = js <= ns ? d.wd(js) : 0.0, level = lev;
  double seglev = lev;  // the last stretch the level moved with cells: its start, volume, area
  float segw = 0.0f, segs = 0.0f;
  bool reached = false;
  while (js <= ns || jq <= nstop) {
    const bool start = js <= ns && (jq > nstop || d.wd(js) <= static_cast<double>(d.wkey(jq)));
    const double e = start ? d.wd(js) : static_cast<double>(d.wkey(jq));
    const float wn = w + static_cast<float>(static_cast<double>(s) * (e - lev));
    if (wn > p) {
      level = lev + static_cast<double>(p - w) / s;
      reached = true;
      break;
    }
    if (s > 0.0f && e > lev) {
      seglev = lev;
      segw = w;
      segs = s;
    }
    w = wn;
    lev = e;
    if (start) {
      s += area(js);
      ++moving;
      last = js;
      js = next_start(js + 1);
    } else {
      // The area of the cells still moving; none left is none (not a rounding remainder).
      s = --moving > 0 ? s - area(d.wpos(jq)) : 0.0f;
      ++jq;
    }
  }
  // Every cell reached its dredge depth: the level of the last stretch, which every cell still
  // moving then follows down to its own dredge depth.
  if (!reached) level = segs > 0.0f ? seglev + static_cast<double>(p - segw) / segs : lev;
  // Lower the cells the level passed, each to the level or to its dredge depth, whichever is
  // shallower; the rounding of a cell cut to the level is carried to the next such cell, so that
  // the volume removed matches the volume meant to the last cell's rounding.
  double carry = 0.0;
  for (long i = 1; i <= last; ++i) {
    if (!room(i)) continue;
    const int c = d.wcell(i);
    const double a = static_cast<double>(area(i));
    const double most = static_cast<double>(d.wlim(i)) - d.wd(i);
    float done;
    if (level >= static_cast<double>(d.wlim(i))) {
      done = dredgebed::lower(c, most);
    } else {
      const double want = std::min(level - d.wd(i) + carry / a, most);
      done = dredgebed::lower(c, want);
      carry = (want - done) * a;
    }
    d.dzdredge(i) = done;
    d.wd(i) = -static_cast<double>(g.zb(c));
  }
}

void specified(DREDGE_OPERATIONS_TYPE& op, int n) {
  DREDGE_DEF& d = g_dredge;
  const GEO_DEF& g = g_geo;
  const long ns = op.nsrccell;
  float avail = 0.0f;
  for (long i = op.icur; i <= ns; ++i) {
    const int c = d.wcell(i);
    avail += static_cast<float>(std::max(0.0, op.dredgedepth(i) - d.wd(i)) * dredgegeo::cell_area(c));
  }
  d.dredgets(n, 7) = avail;
  float p = std::min(static_cast<float>(op.rate * d.dredgetimer), avail);
  for (long i = 1; i <= ns; ++i) d.wd0(i) = d.wd(i);
  long next = op.icur;
  for (long i = op.icur; i <= ns && p > 0.0f; ++i) {
    if (!(op.dredgedepth(i) > d.wd(i))) continue;
    const int c = d.wcell(i);
    const float a = dredgegeo::cell_area(c);
    const double room = op.dredgedepth(i) - d.wd(i);
    const float vol = static_cast<float>(room * a);
    double dz;
    if (vol > p) {
      dz = static_cast<double>(p / a);
      next = i;
      p = 0.0f;
    } else {
      dz = room;
      next = i + 1;
      p -= vol;
    }
    d.dzdredge(i) = dredgebed::lower(c, dz);
    d.wd(i) = -static_cast<double>(g.zb(c));
  }
  op.icur = static_cast<int>(next);
  if (op.icur > ns) {
    op.active = false;
    op.icur = 1;
  }
  if (op.icur == ns && d.wd(ns) >= op.dredgedepth(ns)) {
    op.active = false;
    op.icur = 1;
  }
}

}  // namespace

void DREDGE_IT(int n) {
  DREDGE_DEF& d = g_dredge;
  DREDGE_OPERATIONS_TYPE& op = d.op(n);
  const GEO_DEF& g = g_geo;
  const long ns = op.nsrccell;
  for (long i = 1; i <= ns; ++i) {
    d.wcell(i) = op.srccell(i);
    d.wd(i) = -static_cast<double>(g.zb(op.srccell(i)));
    d.wd0(i) = d.wd(i);
    d.dzdredge(i) = 0.0f;
  }
  if (op.startmethod == 1) {
    shallow(op, n);
  } else if (op.startmethod == 2) {
    specified(op, n);
  } else {
    console_line("Approach specified for dredging source area is not recognized");
    console_line("Approach specified is: " + fmt::list_int(op.startmethod));
  }
  double vol = 0.0;
  for (long i = 1; i <= ns; ++i) {
    const int c = d.wcell(i);
    vol += static_cast<double>(dredgegeo::cell_area(c)) * (d.wd(i) - d.wd0(i));
  }
  d.dredgets(n, 1) = static_cast<float>(vol);
  op.voldredged = vol;
  op.totdredged += vol;
  if (dredgebed::layered()) DREDGE_BED_SORT(ns, d.wcell);
}

void DREDGE_BED_SORT(long n, const Array1<int>& cells) {
  using namespace dredgebed;
  DREDGE_DEF& d = g_dredge;
  const SED_DEF& s = g_sed;
  const int nl = s.nlay, nsd = s.nsed;
  for (int k = 1; k <= nsd; ++k) d.wmk(k) = 0.0f;
  for (long i = 1; i <= n; ++i) {
    const int c = cells(i);
    const float t = d.dzdredge(i);
    load(c);
    if (t <= d.wdb(1)) {
      for (int k = 1; k <= nsd; ++k) d.wmk(k) += d.wp(k, 1) * t;
      d.wdb(1) -= t;
      store(c);
      continue;
    }
    for (int k = 1; k <= nsd; ++k) d.wmk(k) += d.wp(k, 1) * d.wdb(1);
    float cum = d.wdb(1);
    int end = 0;
    for (int l = 2; l <= nl; ++l) {
      cum += d.wdb(l);
      if (cum < t) {
        for (int k = 1; k <= nsd; ++k) d.wmk(k) += d.wp(k, l) * d.wdb(l);
        continue;
      }
      const float r = t - (cum - d.wdb(l));
      for (int k = 1; k <= nsd; ++k) d.wmk(k) += d.wp(k, l) * r;
      end = l;
      break;
    }
    if (end >= 2 && end < nl) {
      // The rest of the cut layer is the new top layer; the layers below move up and the
      // bottom layer repeats into the positions left at the bottom.
      const float top = cum - t;
      for (int k = 1; k <= nsd; ++k) d.wp(k, 1) = d.wp(k, end);
      d.wdb(1) = top;
      for (int l = 2; l <= nl; ++l) copy_layer(std::min(nl, end + l - 1), l);
      // A bottom layer of at least dbmax is shared among itself and the freed positions
      // instead of being repeated, which would add its material again.
      const int first = nl - end + 1;  // the old bottom layer's new position
      if (d.wdb(nl) >= s.dbmax) {
        const float part = d.wdb(nl) / static_cast<float>(nl - first + 1);
        for (int l = first; l <= nl; ++l) d.wdb(l) = part;
      }
    } else {
      // Cut into the bottom layer or below it: the substrate below is taken as unlimited.
      for (int l = 1; l <= nl - 1; ++l)
        for (int k = 1; k <= nsd; ++k) d.wp(k, l) = d.wp(k, nl);
    }
    if (nl >= 4) {
      if (d.wdb(2) < s.dbmin) {
        const float a = d.wdb(2), b = d.wdb(3);
        if (a + b > 0.0f)
          for (int k = 1; k <= nsd; ++k) d.wp(k, 2) = (d.wp(k, 2) * a + d.wp(k, 3) * b) / (a + b);
        d.wdb(2) = a + b;
        if (d.wdb(nl) >= s.dbmax) {
          for (int l = 4; l <= nl - 1; ++l) copy_layer(l, l - 1);
          d.wdb(nl) *= 0.5f;
          copy_layer(nl, nl - 1);
        } else {
          for (int l = 4; l <= nl; ++l) copy_layer(l, l - 1);
        }
      } else if (d.wdb(2) > s.dbmax) {
        split_down(2);
      }
    }
    store(c);
  }
  float total = 0.0f;
  for (int k = 1; k <= nsd; ++k) total += d.wmk(k);
  if (total != 0.0f)
    for (int k = 1; k <= nsd; ++k) d.pbkdredge(k) = d.wmk(k) / total;
}

void DREDGE_WORK_ALLOC() {
  DREDGE_DEF& d = g_dredge;
  const long most = d.dzdredge.size();
  d.wcell.resize(most, 0);
  d.wpos.resize(most, 0);
  d.wd.resize(most, 0.0);
  d.wd0.resize(most, 0.0);
  d.wf.resize(most, 0.0f);
  d.wf0.resize(most, 0.0f);
  d.wlim.resize(most, 0.0f);
  d.wkey.resize(most, 0.0f);
  int npa = 0;
  for (const DREDGE_OPERATIONS_TYPE& op : d.ops) npa = std::max(npa, op.npa);
  d.wpct.resize(npa, 0.0f);
  const SED_DEF& s = g_sed;
  const int nsd = std::max(s.nsed, 1), nl = std::max(s.nlay, 1);
  d.wmk.resize(nsd, 0.0f);
  d.wp.resize(nsd, nl, 0.0f);
  d.wdb.resize(nl, 0.0f);
  // The start values of the bed-gradient evaluation (the sediment set-up keeps them when
  // sediment is on): the gradients as the set-up left them.
  SED_DEF& sw = g_sed;
  const GEO_DEF& g = g_geo;
  if (sw.dzbxentry.size() != g.dzbx.size()) sw.dzbxentry = g.dzbx;
  if (sw.dzbyentry.size() != g.dzby.size()) sw.dzbyentry = g.dzby;
}

}  // namespace tqr
