// Structures in the transport equations and the bed: sediment, salt and heat carried through
// method-1 gates and weirs and through culverts, the fixed bed under gates and weirs, the bed
// change of rubble mounds in their pores, and the hard bottom of gate cells.
#include <algorithm>
#include <cmath>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "structures/struct_hooks.h"
#include "temperature/temperature.h"

namespace tqr {

using namespace structhooks;

namespace {

bool active(int c) { return c >= 1 && c <= g_geo.ncells; }

// The discharges the step's continuity moved: those of the last pressure-correction assembly
// (the discharges are recomputed after its correction, the culverts' relaxed once more), or the
// current ones before any assembly.
float gate_q(long j) {
  const STRUCT_DEF& s = g_struct;
  return s.qtgpp.size() >= j ? s.qtgpp(j) : s.qtg(j);
}
float weir_q(long j) {
  const STRUCT_DEF& s = g_struct;
  return s.qwrpp.size() >= j ? s.qwrpp(j) : s.qwr(j);
}
float culvert_q(int i) {
  const STRUCT_DEF& s = g_struct;
  return s.qcvpp.size() >= i ? s.qcvpp(i) : s.qcv(i);
}

// Calls fn(c, q, dirbay, dirsea, split) for every cell of an open method-1 gate and of a method-1
// weir, with the split of the water its structure moved over its faces.
template <class Fn>
void for_bypass_cells(Fn fn) {
  const STRUCT_DEF& s = g_struct;
  for (int i = 1; i <= s.ntg; ++i) {
    if (s.methtg(i) != 1) continue;
    const long from = s.idtg(i - 1) + 1, to = s.idtg(i);
    const Array1<float>& q = s.qtgpp.size() >= to ? s.qtgpp : s.qtg;
    const BypassSplit sp = bypass_split(s.celltg, from, to, q, &s.opentg, s.dirbaytg(i), s.dirseatg(i));
    for (long j = from; j <= to; ++j)
      if (s.opentg(j) == 1) fn(s.celltg(j), gate_q(j), s.dirbaytg(i), s.dirseatg(i), sp);
  }
  for (int i = 1; i <= s.nwr; ++i) {
    if (s.methwr(i) != 1) continue;
    const long from = s.idwr(i - 1) + 1, to = s.idwr(i);
    const Array1<float>& q = s.qwrpp.size() >= to ? s.qwrpp : s.qwr;
    const BypassSplit sp = bypass_split(s.cellwr, from, to, q, nullptr, s.dirbaywr(i), s.dirseawr(i));
    for (long j = from; j <= to; ++j) fn(s.cellwr(j), weir_q(j), s.dirbaywr(i), s.dirseawr(i), sp);
  }
}

// The water face k of bypass cell c brings into its neighbour and takes out of it, m3/s.
struct FaceWater {
  float in = 0.0f, out = 0.0f;
};
FaceWater face_water(int k, int c, float q, int dirbay, int dirsea, const BypassSplit& sp) {
  const float ds = face_width(k, c);
  const bool bayside = face_dir(k, c) == dirbay;
  if (!sp.grouped)
    return {(bayside ? std::max(-q, 0.0f) : std::max(q, 0.0f)) * ds,
            (bayside ? std::max(q, 0.0f) : std::max(-q, 0.0f)) * ds};
  const float R = bypass_face_flow(k, c, q, dirbay, dirsea, sp) * (bayside ? 1.0f : -1.0f);
  return {std::max(-R, 0.0f), std::max(R, 0.0f)};
}

// Sums over the neighbours of c across the faces of direction dir: count, sum of C, sum of C r.
struct SideSums {
  int n = 0;
  float c = 0.0f, cr = 0.0f;
};
SideSums side_sums(int c, int dir, const Array2<float>& C, const Array2<float>& r, int ks) {
  const GEO_DEF& g = g_geo;
  SideSums s;
  for_side_cells(c, [&](int cc) {
    for (int k = 1; k <= g.ncface(cc); ++k) {
      const int nb = g.cell2cell(k, cc);
      if (face_dir(k, cc) != dir || nb < 1 || nb > g.ncellsD) continue;
      ++s.n;
      s.c += C(nb, ks);
      s.cr += C(nb, ks) * r(nb, ks);
    }
  });
  return s;
}

float side_mean(int c, int dir, const Array1<float>& phi) {
  const GEO_DEF& g = g_geo;
  int n = 0;
  float sum = 0.0f;
  for_side_cells(c, [&](int cc) {
    for (int k = 1; k <= g.ncface(cc); ++k) {
      const int nb = g.cell2cell(k, cc);
      if (face_dir(k, cc) != dir || nb < 1 || nb > g.ncellsD) continue;
      ++n;
      sum += phi(nb);
    }
  });
  return n > 0 ? sum / static_cast<float>(n) : 0.0f;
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
  // structure adds only what it carries: the sending side's mean r C times the discharge leaves
  // each sending cell and enters each receiving cell. Both take it at the concentrations of the
  // outer iteration, the same values on both sides, so what leaves one side is what arrives at the
  // other in every solve, not only once the iterations have settled.
  for_bypass_cells([&](int c, float q, int dirbay, int dirsea, const BypassSplit& sp) {
    const SideSums B = side_sums(c, dirbay, C, r, ks), S = side_sums(c, dirsea, C, r, ks);
    // Concentration passed per unit of water: the side's mean of r C.
    const float pb = B.n > 0 ? B.cr / static_cast<float>(B.n) : 0.0f;
    const float ps = S.n > 0 ? S.cr / static_cast<float>(S.n) : 0.0f;
    for (int k = 1; k <= g.ncface(c); ++k) {
      const int nb = g.cell2cell(k, c), kk = g.nbrface(k, c), dir = face_dir(k, c);
      if (!active(nb) || (dir != dirbay && dir != dirsea)) continue;
      const bool bayside = dir == dirbay;
      const FaceWater fw = face_water(k, c, q, dirbay, dirsea, sp);
      const float qin = fw.in, qout = fw.out;
      f.su(nb) += qin * (bayside ? ps : pb) - qout * (bayside ? pb : ps);
      if (kk >= 1) f.acoef(kk, nb) = 0.0f;
    }
  });
  for (int i = 1; i <= s.ncv; ++i) {
    const int b = s.cellcv(i, 1), e = s.cellcv(i, 2);
    if (!active(b) || !active(e)) continue;
    const float Q = culvert_q(i);
    const int from = Q > 0.0f ? b : e, to = Q > 0.0f ? e : b;
    const float m = C(from, ks) * r(from, ks) * std::fabs(Q);
    f.su(to) += m;
    f.su(from) -= m;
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
  for_bypass_cells([&](int c, float q, int dirbay, int dirsea, const BypassSplit& sp) {
    for (int k = 1; k <= g.ncface(c); ++k) {
      const int nb = g.cell2cell(k, c), kk = g.nbrface(k, c), dir = face_dir(k, c);
      if (!active(nb) || (dir != dirbay && dir != dirsea)) continue;
      f.sp(nb) -= face_water(k, c, q, dirbay, dirsea, sp).in;
      if (kk >= 1) f.acoef(kk, nb) = 0.0f;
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
  const GEO_DEF& g = g_geo;
  // The receiving side takes the inflow at the present concentration of the sending side (the
  // mean of its cells), the concentration at which the sending cells lose the water: evaluated
  // in every outer iteration, the salt leaving one side is the salt arriving at the other once the
  // iterations have settled.
  for_bypass_cells([&](int c, float q, int dirbay, int dirsea, const BypassSplit& sp) {
    const float pb = side_mean(c, dirbay, phi), ps = side_mean(c, dirsea, phi);
    for (int k = 1; k <= g.ncface(c); ++k) {
      const int nb = g.cell2cell(k, c), dir = face_dir(k, c);
      if (!active(nb) || (dir != dirbay && dir != dirsea)) continue;
      su(nb) += face_water(k, c, q, dirbay, dirsea, sp).in * (dir == dirbay ? ps : pb);
    }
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
// the transient terms of the scalar's row (two or three levels, as the row forms them) is taken
// back, so that the scalar's storage follows the pores' water.
void mound_pores(const Array1<float>& phi1, const Array1<float>& phi2, Array1<float>& src) {
  const STRUCT_DEF& s = g_struct;
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const TIME_DEF& t = g_time;
  const bool twolevel = t.ntsch == 1 || phi2.size() < g.ncellsD || f.h2.size() < g.ncellsD;
  for (int m = 1; m <= s.nrm; ++m)
    for (long n = s.idrm(m - 1) + 1; n <= s.idrm(m); ++n) {
      const int c = s.cellrm(n);
      if (!active(c) || c > phi1.size() || c > src.size() || c > f.h1.size()) continue;
      const float fs = (1.0f - s.porrm(m)) * static_cast<float>(f.iwet(c)) * g.areap(c) / t.dtime;
      if (twolevel) {
        f.sp(c) += fs * f.h1(c);
        src(c) -= fs * f.h1(c) * phi1(c);
      } else {
        f.sp(c) -= fs * (t.ctime3 * f.h2(c) - t.ctime2 * f.h1(c));
        src(c) -= fs * (t.ctime2 * f.h1(c) * phi1(c) - t.ctime3 * f.h2(c) * phi2(c));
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
