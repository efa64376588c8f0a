// The dredging clock: at each update every operation measures its source area, decides whether
// it dredges, dredges and places, books its volumes and writes its series row; afterwards the
// flow's bed-derived fields follow the new bed.
#include <algorithm>
#include <cmath>

#include "boundaries/boundaries.h"
#include "derivatives/derivatives.h"
#include "dredge/dredge.h"
#include "dredge/dredge_private.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "interpolation/interpolation.h"
#include "sediment/sediment.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

namespace {

// Volume above the dredge depths of the source area, summed in single precision in list order.
float source_volume(const DREDGE_OPERATIONS_TYPE& op) {
  const GEO_DEF& g = g_geo;
  float v = 0.0f;
  for (int i = 1; i <= op.nsrccell; ++i) {
    const int c = op.srccell(i);
    const float h = std::max(0.0f, op.dredgedepth(i) + g.zb(c));
    v += cell_layer_volume(g, c, h);
  }
  return v;
}

bool any_above(const DREDGE_OPERATIONS_TYPE& op, const Array1<float>& depth) {
  const GEO_DEF& g = g_geo;
  for (int i = 1; i <= op.nsrccell; ++i)
    if (g.zb(op.srccell(i)) > -depth(i)) return true;
  return false;
}

}  // namespace

void DREDGE_EVAL() {
  DREDGE_DEF& d = g_dredge;
  d.dredgetimer += g_time.dtime;
  if (d.dredgetimer >= d.dredgeint) {
    DREDGE_OP();
    d.dredgetimer = 0.0;
    // The flow's face beds and gradients come only from here and from the sediment step.
    if (d.bedchanged) DREDGE_BED_REFRESH();
  }
}

void DREDGE_OP() {
  DREDGE_DEF& d = g_dredge;
  d.bedchanged = false;
  for (int n = 1; n <= d.ndredgeop; ++n) {
    DREDGE_OPERATIONS_TYPE& op = d.op(n);
    const float v = source_volume(op);
    d.dredgets(n, 7) = v;
    d.dredgets(n, 8) = v;
    if (op.active) {
      // A dredging operation goes on until its whole source area is at its dredge depth.
      op.active = any_above(op, op.dredgedepth);
    }
    if (!op.active) TRIGGER_IT(n);
    if (op.active && op.trigmethod == 4) CANCEL_IT(n);
    if (op.active) {
      DREDGE_IT(n);
      PLACEMENT_ALLOCATION(n);
      d.bedchanged = true;
    }
    d.dredgets(n, 4) = static_cast<float>(op.totdredged);
    d.dredgets(n, 5) = static_cast<float>(op.totplaced);
    d.dredgets(n, 6) = static_cast<float>(op.totexcess);
    if (d.dredgediag) WRITEDREDGETS(n);
    if (g_sed.hardbottom) DREDGE_HARDBOTTOM();
  }
  // The next step's friction, hiding and adaptation read the percentile diameters of the mixing
  // layer: they follow the layers the update sorted, as a restart from this state derives them.
  if (d.bedchanged && dredgebed::layered()) {
    SEDPERCENTILE(50, g_sed.d50);
    SEDPERCENTILE(90, g_sed.d90);
  }
}

void TRIGGER_IT(int n) {
  DREDGE_OPERATIONS_TYPE& op = g_dredge.op(n);
  const GEO_DEF& g = g_geo;
  const float hrs = g_time.timehrs;
  switch (op.trigmethod) {
    case 1:
      for (int i = 1; i <= op.nsrccell && !op.active; ++i)
        if (g.zb(op.srccell(i)) > -op.trigdepth) op.active = true;
      break;
    case 2:
      if (source_volume(op) >= op.trigvol) op.active = true;
      break;
    case 3: {
      float total = 0.0f, shallow = 0.0f;
      for (int i = 1; i <= op.nsrccell; ++i) {
        const int c = op.srccell(i);
        const float a = dredgegeo::cell_area(c);
        total += a;
        if (g.zb(c) > -op.trigdepth) shallow += a;
      }
      if (100.0f * shallow / (total + 1.0e-20f) >= op.trigpct) op.active = true;
      break;
    }
    case 4:
      op.active = false;
      for (int k = 1; k <= op.nperiods; ++k) {
        const size_t j = static_cast<size_t>(k - 1);
        if (op.tpstart[j] <= hrs && hrs < op.tpend[j]) op.active = true;
      }
      break;
    default:
      console_line("Approach specified for triggering dredging is not recognized");
      console_line("Approach specified is: " + fmt::list_int(op.trigmethod));
  }
}

void CANCEL_IT(int n) {
  DREDGE_OPERATIONS_TYPE& op = g_dredge.op(n);
  const float hrs = g_time.timehrs;
  const int np = op.nperiods;
  if (np < 1) return;
  for (int k = 1; k < np; ++k) {
    const size_t j = static_cast<size_t>(k - 1);
    if (op.tpend[j] <= hrs && hrs < op.tpstart[j + 1]) op.active = false;
  }
  if (hrs >= op.tpend[static_cast<size_t>(np - 1)]) op.active = false;
}

void WRITEDREDGETS(int n) {
  DREDGE_DEF& d = g_dredge;
  const DREDGE_OPERATIONS_TYPE& op = d.op(n);
  std::string line = fmt::F(g_time.timehrs, 15, 4);
  for (int k = 1; k <= 8; ++k) line += "," + fmt::E(d.dredgets(n, k), 15, 7);
  if (op.npa > 1)
    for (int k = 1; k <= op.npa; ++k)
      line += "," + fmt::E(static_cast<float>(op.volpa(k)), 15, 7) + "," +
              fmt::E(static_cast<float>(op.totvolpa(k)), 15, 7);
  const size_t j = static_cast<size_t>(n - 1);
  if (j < d.dredgeunit.size() && d.dredgeunit[j]) {
    std::ofstream& f = *d.dredgeunit[j];
    f << line << '\n';
    f.flush();
    if (!f)
      DIAG_PRINT_ERROR("Cannot write the dredging series file",
                       "  File: DredgeDetailsOpNum_" + fmt::I0(n) + ".csv");
  }
  for (int k = 1; k <= d.dredgets.extent(2); ++k) d.dredgets(n, k) = 0.0f;
}

void DREDGE_HARDBOTTOM() {
  SED_DEF& s = g_sed;
  const GEO_DEF& g = g_geo;
  // The hard bottom is held as elevations (positive up): lower it to a bed cut below it.
  for (int j = 1; j <= s.nhardbottom && j <= s.idhardbottom.size(); ++j) {
    const int c = s.idhardbottom(j);
    if (j <= s.hardzbcell.size() && g.zb(c) < s.hardzbcell(j)) s.hardzbcell(j) = g.zb(c);
    if (c <= s.hardzb.size() && g.zb(c) < s.hardzb(c)) s.hardzb(c) = g.zb(c);
  }
}

namespace {

// The dummy cells behind the open faces take their boundary cell's bed (and bed change).
void dummy_beds() {
  if (g_sed.dzb.size() >= g_geo.ncellsD) BNDZB();
  else BNDCOPY2GHOST(g_geo.zb);
}

void face_beds() {
  GEO_DEF& g = g_geo;
  if (g.zbk.size() == 0) return;  // a grid without faces (no flow set up)
  // Cells that reconstruct their gradients start from the ones they hold: the start values of
  // this evaluation are kept (as the sediment step keeps its own), so a restart from this state
  // evaluates the same gradients.
  SED_DEF& s = g_sed;
  if (s.dzbxentry.size() == g.dzbx.size() && s.dzbyentry.size() == g.dzbx.size() && g.dzby.size() == g.dzbx.size()) {
    const long n = g.dzbx.size();
#pragma omp parallel for schedule(static)
    for (long i = 1; i <= n; ++i) {
      s.dzbxentry(i) = g.dzbx(i);
      s.dzbyentry(i) = g.dzby(i);
    }
  }
  DER_GRAD_EVAL(g_der.goa, 0, g.zb, g.dzbx, g.dzby);
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, g.zb, 0, g.zbk, g.dzbx, g.dzby);
}

// Total depth over the new bed; class concentrations keep the suspended mass of a wet cell.
void depths() {
  FLOW_DEF& f = g_flow;
  SED_DEF& s = g_sed;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  if (f.h.size() < n || f.p.size() < n) return;
  const int ns = s.Ctk.extent(1) >= n ? static_cast<int>(s.Ctk.extent(2)) : 0;
  const float hmin = f.hmin, hmin2 = 2.0f * f.hmin, gravinv = 1.0f / f.grav;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const float hold = f.h(i);
    const float hnew = std::max(hmin, f.p(i) * gravinv - g.zb(i));
    f.h(i) = hnew;
    if (ns >= 1 && hnew > hmin2 && hold > hmin2) {
      const float r = hold / hnew;
      for (int k = 1; k <= ns; ++k) s.Ctk(i, k) *= r;
    }
  }
}

}  // namespace

void DREDGE_IMPLICIT_UPDATE() {
  SED_DEF& s = g_sed;
  const int n = g_geo.ncells;
  face_beds();
  depths();
  const bool dzb = s.dzb.size() >= n;
  const int ns = s.dzbk.extent(1) >= n ? static_cast<int>(s.dzbk.extent(2)) : 0;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (dzb) s.dzb(i) = 0.0f;
    for (int k = 1; k <= ns; ++k) s.dzbk(i, k) = 0.0f;
  }
  dummy_beds();
}

void DREDGE_BED_REFRESH() {
  // Dummy beds first, so the gradients of the boundary cells see them (as in the sediment step).
  dummy_beds();
  face_beds();
  if (!g_sed.sedtrans) depths();
}

// ---- Restart state: [1] layout mark 1, [2] operations, [3] timer, then per operation its
// flag, icur, the three totals, npa and per area paicur and totvolpa. ----

std::vector<double> DREDGE_HOT_STATE() {
  const DREDGE_DEF& d = g_dredge;
  std::vector<double> v = {1.0, static_cast<double>(d.ndredgeop), d.dredgetimer};
  for (const DREDGE_OPERATIONS_TYPE& op : d.ops) {
    v.insert(v.end(), {op.active ? 1.0 : 0.0, static_cast<double>(op.icur), op.totdredged,
                       op.totplaced, op.totexcess, static_cast<double>(op.npa)});
    for (int k = 1; k <= op.npa; ++k) {
      v.push_back(k <= op.paicur.size() ? static_cast<double>(op.paicur(k)) : 0.0);
      v.push_back(k <= op.totvolpa.size() ? op.totvolpa(k) : 0.0);
    }
  }
  return v;
}

bool DREDGE_HOT_RESTORE(const std::vector<double>& v) {
  DREDGE_DEF& d = g_dredge;
  // The whole list is checked against this run's operations before anything is taken.
  size_t j = 3;
  if (v.size() < 3 || v[0] != 1.0 || v[1] != static_cast<double>(d.ndredgeop)) return false;
  for (const DREDGE_OPERATIONS_TYPE& op : d.ops) {
    if (j + 6 > v.size() || v[j + 5] != static_cast<double>(op.npa)) return false;
    const double icur = v[j + 1];
    if (!(icur >= 1.0 && icur <= std::max(1, op.nsrccell))) return false;
    j += 6;
    for (int k = 1; k <= op.npa; ++k, j += 2) {
      if (j + 2 > v.size()) return false;
      if (!(v[j] >= 0.0 && v[j] <= op.npacell(k) + 1.0)) return false;
    }
  }
  if (j != v.size()) return false;
  d.dredgetimer = v[2];
  j = 3;
  for (DREDGE_OPERATIONS_TYPE& op : d.ops) {
    op.active = v[j] != 0.0;
    op.icur = static_cast<int>(v[j + 1]);
    op.totdredged = v[j + 2];
    op.totplaced = v[j + 3];
    op.totexcess = v[j + 4];
    j += 6;
    for (int k = 1; k <= op.npa; ++k, j += 2) {
      op.paicur(k) = static_cast<int>(v[j]);
      op.totvolpa(k) = v[j + 1];
    }
  }
  return true;
}

}  // namespace tqr
