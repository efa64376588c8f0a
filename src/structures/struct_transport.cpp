// Structures in the transport equations and the bed: sediment, salt and heat carried through
// method-1 gates and weirs and through culverts, the fixed bed under gates and weirs, the bed
// change of rubble mounds in their pores, and the hard bottom of gate cells.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "structures/struct_hooks.h"
#include "structures/struct_work.h"
#include "temperature/temperature.h"

namespace tqr {

using namespace structhooks;

namespace {

bool active(int c) { return c >= 1 && c <= g_geo.ncells; }

// The discharge of a culvert the step's continuity moved: that of the last pressure-correction
// assembly (the discharges are recomputed after its correction, relaxed once more), or the
// current one before any assembly. Gates and weirs likewise (for_units).
float culvert_q(int i) {
  const STRUCT_DEF& s = g_struct;
  return s.qcvpp.size() >= i ? s.qcvpp(i) : s.qcv(i);
}

// Calls fn(faces) for every unit that passes water as a whole: each cell of an open method-1 gate
// or method-1 weir on Cartesian and telescoping grids, each whole structure on a mesh (where its
// cells draw from their own faces and the water arrives spread over the structure's receiving
// side). Within a unit the water taken out of the sending cells is the water brought into the
// receiving ones, so a scalar each sending cell gives at its own concentration arrives whole.
template <class Fn>
void for_units(Fn fn) {
  // Each face's water into its neighbour and out of it, from the face's discharge (bay to sea).
  auto add = [&](int c, float q, int dirbay, int dirsea, const BypassSplit& sp) {
    for_bypass_faces(c, q, dirbay, dirsea, sp, [&](int k, int nb, int dir, float Q) {
      const float R = dir == dirbay ? Q : -Q;  // out of nb
      g_struct_work.unit.push_back({c, k, nb, std::max(-R, 0.0f), std::max(R, 0.0f)});
    });
  };
  const STRUCT_DEF& s = g_struct;
  auto structure = [&](const Array1<int>& cells, long from, long to, const Array1<float>& qa, const Array1<int>* open,
                       int dirbay, int dirsea) {
    const BypassSplit sp = bypass_split(cells, from, to, qa, open, dirbay, dirsea,
                                        &qa == &s.qtgpp || &qa == &s.qwrpp ? &s.givepp : &s.give);
    g_struct_work.unit.clear();
    for (long j = from; j <= to; ++j) {
      if (open && (*open)(j) != 1) continue;
      add(cells(j), qa(j), dirbay, dirsea, sp);
      if (!sp.grouped) {
        fn(std::as_const(g_struct_work.unit));
        g_struct_work.unit.clear();
      }
    }
    if (sp.grouped) fn(std::as_const(g_struct_work.unit));
  };
  for (int i = 1; i <= s.ntg; ++i) {
    if (s.methtg(i) != 1) continue;
    const long to = s.idtg(i);
    structure(s.celltg, s.idtg(i - 1) + 1, to, s.qtgpp.size() >= to ? s.qtgpp : s.qtg, &s.opentg, s.dirbaytg(i),
              s.dirseatg(i));
  }
  for (int i = 1; i <= s.nwr; ++i) {
    if (s.methwr(i) != 1) continue;
    const long to = s.idwr(i);
    structure(s.cellwr, s.idwr(i - 1) + 1, to, s.qwrpp.size() >= to ? s.qwrpp : s.qwr, nullptr, s.dirbaywr(i),
              s.dirseawr(i));
  }
}

}  // namespace

void STRUCT_DZB() {
  const STRUCT_DEF& s = g_struct;
  SED_DEF& d = g_sed;
  const bool classes = d.nsed > 1 && d.dzbk.extent(2) >= d.nsed;
  auto fixed = [&](int c) {
    d.dzb(c) = 0.0f;
    if (classes)
      for (int k = 1; k <= d.nsed; ++k) d.dzbk(c, k) = 0.0f;
  };
  if (s.ntg > 0)
    for (long j = 1; j <= s.idtg(s.ntg); ++j) fixed(s.celltg(j));
  if (s.nwr > 0)
    for (long j = 1; j <= s.idwr(s.nwr); ++j) fixed(s.cellwr(j));
  // The sediment fills the pores only: the bed moves by the bulk change over the porosity.
  for (int m = 1; m <= s.nrm; ++m)
    for (long n = s.idrm(m - 1) + 1; n <= s.idrm(m); ++n) {
      const int c = s.cellrm(n);
      d.dzb(c) /= s.porrm(m);
      if (classes)
        for (int k = 1; k <= d.nsed; ++k) d.dzbk(c, k) /= s.porrm(m);
    }
}

void STRUCT_CTK(int ks) {
  const STRUCT_DEF& s = g_struct;
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const SED_DEF& d = g_sed;
  const Array2<float>&C = d.Ctk, &r = d.rsk;
  // A structure passes the suspended share r C of the water it moves. The class rows are
  // conservative (the storage term counts the water a cell holds, whatever moved it), so the
  // structure adds only what it carries, explicitly: each sending cell loses its own r C times
  // the water it gives (never more than it holds over the step), and the receiving cells share
  // what all sending cells of the unit lost by the water each receives. What leaves one side is
  // what arrives at the other in every solve.
  const float dt = g_time.dtime;
  // What a cell holds of the class per second of the step.
  auto holds = [&](int c) {
    return static_cast<double>(std::max(C(c, ks), 0.0f)) * std::max(f.h(c), 0.0f) * g.areap(c) *
           STRUCT_PORE_SHARE(c) / dt;
  };
  Array1<double>& want = g_struct_work.want;
  if (want.size() < g.ncells) want.resize(g.ncells, 0.0);
  // What cell c would send with water `out`, m3/s, at its own r C.
  auto load = [&](int c, float out) { return static_cast<double>(out) * std::max(C(c, ks) * r(c, ks), 0.0f); };
  // The giving end of culvert i (0 when it passes nothing) and the water it gives.
  auto culvert_giver = [&](int i, float& out) {
    const int b = s.cellcv(i, 1), e = s.cellcv(i, 2);
    out = std::fabs(culvert_q(i));
    if (!active(b) || !active(e) || !(out > 0.0f)) return 0;
    return culvert_q(i) > 0.0f ? b : e;
  };
  // All the draws on each cell first (a cell may give to several faces, gates, weirs and
  // culverts): together they never take more than the cell holds.
  for_units([&](const std::vector<UnitFace>& faces) {
    for (const UnitFace& u : faces) want(u.nb) += load(u.nb, u.out);
  });
  for (int i = 1; i <= s.ncv; ++i) {
    float out = 0.0f;
    if (const int from = culvert_giver(i, out)) want(from) += load(from, out);
  }
  auto share = [&](int c, float out) {
    const double m = load(c, out), all = want(c), have = holds(c);
    return all > have ? m * (have / all) : m;
  };
  auto sent = [&](const UnitFace& u) { return u.out > 0.0f ? share(u.nb, u.out) : 0.0; };
  for_units([&](const std::vector<UnitFace>& faces) {
    double mass = 0.0, water = 0.0;
    for (const UnitFace& u : faces) mass += sent(u), water += u.in;
    for (const UnitFace& u : faces) {
      double d = -sent(u);
      if (water > 0.0) d += mass * (u.in / water);
      f.su(u.nb) += static_cast<float>(d);
      const int kk = g.nbrface(u.k, u.c);
      if (kk >= 1) f.acoef(kk, u.nb) = 0.0f;
    }
  });
  for (int i = 1; i <= s.ncv; ++i) {
    float out = 0.0f;
    const int from = culvert_giver(i, out);
    if (!from) continue;
    const int to = from == s.cellcv(i, 1) ? s.cellcv(i, 2) : s.cellcv(i, 1);
    const float m = static_cast<float>(share(from, out));
    f.su(to) += m;
    f.su(from) -= m;
  }
  for_units([&](const std::vector<UnitFace>& faces) {
    for (const UnitFace& u : faces) want(u.nb) = 0.0;
  });
  for (int i = 1; i <= s.ncv; ++i) {
    float out = 0.0f;
    if (const int from = culvert_giver(i, out)) want(from) = 0.0;
  }
}

void STRUCT_HARDZB() {
  const STRUCT_DEF& s = g_struct;
  SED_DEF& d = g_sed;
  for (int i = 1; i <= s.ntg; ++i)
    for (long j = s.idtg(i - 1) + 1; j <= s.idtg(i); ++j) {
      const int c = s.celltg(j);
      d.hardzb(c) = std::max(d.hardzb(c), s.elevtg(i));
    }
}

void STRUCT_SCALAR() {
  const STRUCT_DEF& s = g_struct;
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  // The transport rows keep a cell's concentration when water leaves it (the storage term takes
  // the previous depth, the outflow is not in the row): only the receiving side gets terms, the
  // dilution by the water here, the inflow's concentration in STRUCT_SCALAR_INFLOW.
  for_units([&](const std::vector<UnitFace>& faces) {
    for (const UnitFace& u : faces) {
      f.sp(u.nb) -= u.in;
      const int kk = g.nbrface(u.k, u.c);
      if (kk >= 1) f.acoef(kk, u.nb) = 0.0f;
    }
  });
  for (int i = 1; i <= s.ncv; ++i) {
    const int b = s.cellcv(i, 1), e = s.cellcv(i, 2);
    if (!active(b) || !active(e)) continue;
    const float Q = culvert_q(i);
    f.sp(e) -= std::max(Q, 0.0f);
    f.sp(b) -= std::max(-Q, 0.0f);
  }
}

void STRUCT_SCALAR_INFLOW(const Array1<float>& phi, Array1<float>& su) {
  const STRUCT_DEF& s = g_struct;
  // The receiving side takes the inflow at the present concentration of the water the sending
  // cells give (each at its own concentration, weighted by the water it gives), the
  // concentration at which they lose it: evaluated in every outer iteration, the salt leaving one
  // side is the salt arriving at the other once the iterations have settled.
  for_units([&](const std::vector<UnitFace>& faces) {
    double mass = 0.0, water = 0.0;
    for (const UnitFace& u : faces) mass += static_cast<double>(u.out) * phi(u.nb), water += u.out;
    if (!(water > 0.0)) return;
    const double conc = mass / water;
    for (const UnitFace& u : faces)
      if (u.in > 0.0f) su(u.nb) += static_cast<float>(u.in * conc);
  });
  // Culverts: the receiving end takes the water both continuity rows moved, at the
  // concentration of the sending end.
  for (int i = 1; i <= s.ncv; ++i) {
    const int b = s.cellcv(i, 1), e = s.cellcv(i, 2);
    if (!active(b) || !active(e)) continue;
    const float Q = culvert_q(i);
    su(e) += phi(b) * std::max(Q, 0.0f);
    su(b) += phi(e) * std::max(-Q, 0.0f);
  }
}

namespace {

// Only the pores of a rubble-mound cell hold the scalar, as they hold the water: the solid share of
// the transient terms of the scalar's row (two or three levels, with the water the cell held at
// them, as the row forms them) is taken back, so that the scalar's storage follows the pores' water.
void mound_pores(const Array1<float>& phi1, const Array1<float>& phi2, Array1<float>& src) {
  const STRUCT_DEF& s = g_struct;
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const TIME_DEF& t = g_time;
  const bool twolevel = t.ntsch == 1 || phi2.size() < g.ncellsD || f.p2.size() < g.ncells;
  for (int m = 1; m <= s.nrm; ++m)
    for (long n = s.idrm(m - 1) + 1; n <= s.idrm(m); ++n) {
      const int c = s.cellrm(n);
      if (!active(c) || c > phi1.size() || c > src.size() || c > f.h1.size()) continue;
      const float fs = (1.0f - s.porrm(m)) * static_cast<float>(f.iwet(c)) * g.areap(c) / t.dtime;
      const float zb = g.zb(c), h1 = HELD_WATER_DEPTH(f.p1(c), zb, f.iwet1(c), c);
      if (twolevel) {
        f.sp(c) += fs * h1;
        src(c) -= fs * h1 * phi1(c);
      } else {
        const float h2 = HELD_WATER_DEPTH(f.p2(c), zb, f.iwet1(c), c);
        const float old2 = f.iwet1(c) != 0 ? phi2(c) : phi1(c);
        f.sp(c) -= fs * (t.ctime3 * h2 - t.ctime2 * h1);
        src(c) -= fs * (t.ctime2 * h1 * phi1(c) - t.ctime3 * h2 * old2);
      }
    }
}

}  // namespace

void STRUCT_SAL() {
  STRUCT_SCALAR();
  mound_pores(g_sal.sal1, g_sal.sal2, g_sal.susal);
}

void STRUCT_HEAT() {
  STRUCT_SCALAR();
  mound_pores(g_heat.heat1, g_heat.heat2, g_heat.suheat);
}

}  // namespace tqr
