// Start-up of the explicit solver's transport records: salinity accumulators, sediment records,
// the legacy sediment family's rate and bed-change arrays and the telescoping face accumulators.
#include "explicit/explicit.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"

namespace tqr {

namespace {

// Water volume of cell i, formed in single precision as the records keep it.
float cell_volume(int i) {
  const GEO_DEF& g = g_geo;
  return ((g_flow.eta(i) - g.zb(i)) * g.dx(i)) * g.dy(i);
}

void reset_sedcells() {
  EXP_DEF& e = g_exp;
  const int nD = g_geo.ncellsD;
  if (e.sedcell.size() != nD) e.sedcell.resize(nD);
  for (int i = 1; i <= nD; ++i) {
    e.sedcell(i) = SEDCELL_TYPE{};
    e.sedcell(i).vol = cell_volume(i);
  }
}

void allocate_if_empty(Array1<float>& a, int n) {
  if (a.size() == 0 && n > 0) a.resize(n, 0.0f);
}

void initialize_transport(bool telescoping) {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const int nD = g.ncellsD;

  if (g_sal.saltrans) {
    e.salcell.resize(nD);
    for (int i = 1; i <= nD; ++i) {
      e.salcell(i) = SALCELL_TYPE{};
      e.salcell(i).vol = cell_volume(i);
    }
    e.salclock = 0.0f;
    if (telescoping) {
      e.fsalx.resize(e.nfacesx, 0.0);
      e.fsaly.resize(e.nfacesy, 0.0);
      e.salfluxx.resize_bounds(0, e.nfacesx, 0.0f);
      e.salfluxy.resize_bounds(0, e.nfacesy, 0.0f);
    } else {
      e.salfluxx.resize(nD, 0.0f);
      e.salfluxy.resize(nD, 0.0f);
    }
  }

  e.sedclock = 0.0f;
  if (g_sed.sedtrans) {
    reset_sedcells();
    if (telescoping) {
      e.qfsumx.resize(e.nfacesx, 0.0);
      e.qfsumy.resize(e.nfacesy, 0.0);
    }
    FLOW_DEF& f = g_flow;
    if (f.acoef.extent(1) != g.nfacemax || f.acoef.extent(2) != nD)
      f.acoef.resize(g.nfacemax, nD, 0.0f);
  }

  if (e.sedlegacy && e.isedform >= 1 && e.isedform <= 3) {
    e.qsx.resize(nD, 0.0f);
    e.qsy.resize(nD, 0.0f);
    e.dzbexp.resize(nD, 0.0f);
    e.sedclock = 0.0f;
    e.morphclock = 0.0f;
    SED_DEF& s = g_sed;
    if (e.isedform == 3) {
      reset_sedcells();
      allocate_if_empty(s.Ct, nD);
      allocate_if_empty(s.qtx, nD);
      allocate_if_empty(s.qty, nD);
      allocate_if_empty(s.rs, nD);
    } else {
      allocate_if_empty(s.qtx, nD);
      allocate_if_empty(s.qty, nD);
    }
  }
}

}  // namespace

void INITIALIZE_TRANSPORT() { initialize_transport(false); }

void INITIALIZE_TRANSPORT_TEL() { initialize_transport(true); }

}  // namespace tqr
