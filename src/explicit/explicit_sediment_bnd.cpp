// Sediment boundaries of the explicit step: the inflow capacity and concentration of the open
// boundary cells (water-level strings by the inflow option, flux strings by the loading factor),
// and the bed of the water-level string cells where water leaves the grid.
#include <cmath>

#include "boundaries/boundaries.h"
#include "explicit/explicit.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "sediment/sediment.h"
#include "utilities/diag_lib.h"

namespace tqr {

namespace {

// Neighbours on the four sides and the flow indicators along x and y of a boundary cell.
struct Around {
  int N = 0, E = 0, S = 0, W = 0;
  float qx = 0.0f, qy = 0.0f;
};

// Cartesian: the faces' discharges of the previous level (west plus east, south plus north).
Around around_cart(int c) {
  const GEO_DEF& g = g_geo;
  const EXP_DEF& e = g_exp;
  Around a;
  a.N = g.cell2cell(1, c);
  a.E = g.cell2cell(2, c);
  a.S = g.cell2cell(3, c);
  a.W = g.cell2cell(4, c);
  a.qx = e.qxold(c) + e.qxold(a.E);
  a.qy = e.qyold(c) + e.qyold(a.N);
  return a;
}

// Telescoping: the first neighbour of each side and the cell's unit discharges.
Around around_tel(int c) {
  const EXP_DEF& e = g_exp;
  const FLOW_DEF& f = g_flow;
  Around a;
  a.N = e.cellnbr(1, c);
  a.E = e.cellnbr(3, c);
  a.S = e.cellnbr(5, c);
  a.W = e.cellnbr(7, c);
  a.qx = f.u(c) * f.h(c);
  a.qy = f.v(c) * f.h(c);
  return a;
}

inline bool dummy(int c) { return c > g_geo.ncells; }

// Inflow capacity of class k taken from neighbour o.
float inflow_value(int o, int k) {
  SED_DEF& s = g_sed;
  if (s.iinflowbc != 2) return s.CtstarP(o, k) * s.inflowfac;
  const FLOW_DEF& f = g_flow;
  const float qd = f.uv(o) * f.h(o);
  if (qd == 0.0f) {
    // No speed or no depth beside the boundary: no inflow, said once.
    EXP_DEF& e = g_exp;
    if (!e.sedratewarned) {
      e.sedratewarned = true;
      DIAG_PRINT_WARNING("The sediment inflow rate meets a boundary neighbour without flow",
                         "  Its inflow concentration is taken as 0");
    }
    return 0.0f;
  }
  return s.qtinflow / qd / s.rhosed;
}

void set_from(int c, int o, bool inflow) {
  SED_DEF& s = g_sed;
  for (int k = 1; k <= s.nsed; ++k) s.CtstarP(c, k) = inflow ? inflow_value(o, k) : s.CtstarP(o, k);
}

void corner_mean(int c, int p, int q) {
  SED_DEF& s = g_sed;
  for (int k = 1; k <= s.nsed; ++k) s.CtstarP(c, k) = 0.5f * (s.CtstarP(p, k) + s.CtstarP(q, k));
}

void concentration_from_capacity(int c) {
  SED_DEF& s = g_sed;
  for (int k = 1; k <= s.nsed; ++k) s.Ctk(c, k) = s.CtstarP(c, k);
}

// One water-level string cell by the sides that face a dummy cell, west, east, south, north.
void level_cell(int c, bool tel) {
  const Around a = tel ? around_tel(c) : around_cart(c);
  const int opt = g_sed.iinflowbc;
  if (!tel || opt == 2) {
    if (dummy(a.W)) set_from(c, a.E, a.qx > 0.0f);
    if (dummy(a.E)) set_from(c, a.W, a.qx <= 0.0f);
    if (dummy(a.S)) set_from(c, a.N, a.qy > 0.0f);
    if (dummy(a.N)) set_from(c, a.S, a.qy <= 0.0f);
  } else {
    // Telescoping capacity option: strict inflow tests; an opposite cell that is not computed
    // (a dummy or another string cell) gives the corner mean instead.
    const EXP_DEF& e = g_exp;
    auto computed = [&](int o) { return (e.activity(o, 3) & 1) != 0; };
    auto xside = [&](int o, bool inflow) {
      if (computed(o)) set_from(c, o, inflow);
      else if (dummy(a.N)) corner_mean(c, a.S, o);
      else if (dummy(a.S)) corner_mean(c, a.N, o);
    };
    auto yside = [&](int o, bool inflow) {
      if (computed(o)) set_from(c, o, inflow);
      else if (dummy(a.W)) corner_mean(c, o, a.E);
      else if (dummy(a.E)) corner_mean(c, o, a.W);
    };
    if (dummy(a.W)) xside(a.E, a.qx > 0.0f);
    if (dummy(a.E)) xside(a.W, a.qx < 0.0f);
    if (dummy(a.S)) yside(a.N, a.qy > 0.0f);
    if (dummy(a.N)) yside(a.S, a.qy < 0.0f);
  }
  concentration_from_capacity(c);
}

template <class R>
void level_strings(const Array1<R>& list, int count, bool tel) {
  for (int m = 1; m <= count && m <= list.size(); ++m) {
    const R& r = list(m);
    for (int j = 1; j <= r.nbndcells; ++j) level_cell(r.cells(j), tel);
  }
}

// Concentration v of class k in cell c. A cell whose concentration the step computes (the cell of
// an east or north flux string restarts from its inflow value) books the change of what it stores
// as sediment the boundary brings in or takes out, and takes it off the stored volume the balance
// starts the step from.
void set_conc(int c, int k, float v) {
  SED_DEF& s = g_sed;
  const EXP_DEF& e = g_exp;
  if (s.sedbalance && c >= 1 && c <= g_geo.ncells && (e.activity(c, 3) & 1) != 0 && k <= s.sedbalflow.size()) {
    const double d = static_cast<double>(e.sedcell(c).vol) * (v - s.Ctk(c, k)) / s.btk(c, k) / s.rhosed;
    SEDBAL_FLOW& f = s.sedbalflow(k);
    f.before -= d;
    if (d > 0.0) f.inflow += d;
    else f.outflow -= d;
  }
  s.Ctk(c, k) = v;
}

void sedbnd_eval(bool tel) {
  SED_DEF& s = g_sed;
  const BND_DEF& b = g_bnd;
  const EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const int ns = s.nsed;
  if (s.iinflowbc == 1 || s.iinflowbc == 2) {
    level_strings(b.h_str, b.nhstr, tel);
    level_strings(b.th_str, b.nthstr, tel);
    level_strings(b.mh_str, b.nmhstr, tel);
    level_strings(b.mhv_str, b.nmhvstr, tel);
  }
  // Flux strings: capacity times the loading factor, whatever the flow direction. A south or
  // west string writes the dummy cell beyond it from the string cell; a north or east string
  // writes the string cell from its inner neighbour, and its dummy cell too, so that the outer
  // face carries the same inflow as on the south and west edges.
  const float fac = s.inflowfac;
  for (int q = 1; q <= b.nqstr && q <= static_cast<int>(e.fluxdir.size()); ++q) {
    const FLUXDIR_TYPE& d = e.fluxdir[static_cast<size_t>(q - 1)];
    const Q_TYPE& qs = b.q_str(q);
    for (int m = 1; m <= qs.nbndcells; ++m) {
      const int c = qs.cells(m);
      const int o = d.fdyface ? (tel ? e.cellnbr(5, c) : g.cell2cell(3, c))
                              : (tel ? e.cellnbr(7, c) : g.cell2cell(4, c));
      if (d.fdsign == 1) {
        for (int k = 1; k <= ns; ++k) {
          s.CtstarP(o, k) = s.CtstarP(c, k) * fac;
          set_conc(o, k, s.CtstarP(o, k));
        }
      } else {
        const int out = d.fdyface ? (tel ? e.cellnbr(1, c) : g.cell2cell(1, c))
                                  : (tel ? e.cellnbr(3, c) : g.cell2cell(2, c));
        for (int k = 1; k <= ns; ++k) {
          s.CtstarP(c, k) = s.CtstarP(o, k) * fac;
          set_conc(c, k, s.CtstarP(c, k));
          if (dummy(out)) {
            s.CtstarP(out, k) = s.CtstarP(c, k);
            s.Ctk(out, k) = s.CtstarP(c, k);
          }
        }
      }
    }
  }
}

// One water-level string cell: where water leaves through a side facing a dummy cell, the cell
// takes the bed of its neighbour opposite that side; the y tests come last.
void bndzb_cell(int c, bool tel) {
  GEO_DEF& g = g_geo;
  const Around a = tel ? around_tel(c) : around_cart(c);
  if (a.qx > 0.0f && dummy(a.E)) g.zb(c) = g.zb(a.W);
  if (a.qx <= 0.0f && dummy(a.W)) g.zb(c) = g.zb(a.E);
  if (a.qy > 0.0f && dummy(a.N)) g.zb(c) = g.zb(a.S);
  if (a.qy <= 0.0f && dummy(a.S)) g.zb(c) = g.zb(a.N);
}

template <class R>
void bndzb_strings(const Array1<R>& list, int count, bool tel) {
  for (int m = 1; m <= count && m <= list.size(); ++m) {
    const R& r = list(m);
    for (int j = 1; j <= r.nbndcells; ++j) bndzb_cell(r.cells(j), tel);
  }
}

void bndzb(bool tel) {
  const BND_DEF& b = g_bnd;
  bndzb_strings(b.h_str, b.nhstr, tel);
  bndzb_strings(b.th_str, b.nthstr, tel);
  bndzb_strings(b.mh_str, b.nmhstr, tel);
  bndzb_strings(b.mhv_str, b.nmhvstr, tel);
}

}  // namespace

void ZSEDBND_EVAL_EXP() { sedbnd_eval(false); }
void ZSEDBND_EVAL_EXP_TEL() { sedbnd_eval(true); }
void ZBNDZB_EXP() { bndzb(false); }
void ZBNDZB_EXP_TEL() { bndzb(true); }

}  // namespace tqr
