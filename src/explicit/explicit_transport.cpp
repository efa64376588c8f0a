// Start-up of the explicit solver's transport records: salinity accumulators, sediment records,
// the legacy sediment family's rate and bed-change arrays, the telescoping face accumulators, and
// the cohesive records with the inflow file of the flux strings.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "explicit/explicit.h"
#include "explicit/explicit_legacy.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"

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

// ---- Cohesive records and inflow ----

// Critical stresses of a cell whose bed lies d metres below the datum, from the depth table
// (depths decreasing): the first row above it, linear between rows, the last row below it.
void table_stresses(float d, float& tauce, float& taucd) {
  const EXP_DEF& e = g_exp;
  const int n = e.ncohtc;
  if (n < 1) return;
  const std::vector<float>& dep = e.cohtcdep;
  if (d >= dep[0]) {
    tauce = e.cohtcero[0];
    taucd = e.cohtcdepo[0];
  }
  for (int k = 0; k + 1 < n; ++k) {
    if (dep[static_cast<size_t>(k + 1)] < d && d <= dep[static_cast<size_t>(k)]) {
      const size_t a = static_cast<size_t>(k), b = a + 1;
      const float w = (d - dep[b]) / (dep[a] - dep[b]);
      tauce = (e.cohtcero[a] - e.cohtcero[b]) * w + e.cohtcero[b];
      taucd = (e.cohtcdepo[a] - e.cohtcdepo[b]) * w + e.cohtcdepo[b];
    }
  }
  const size_t last = static_cast<size_t>(n - 1);
  if (d <= dep[last]) {
    tauce = e.cohtcero[last];
    taucd = e.cohtcdepo[last];
  }
}

void initialize_cohesive_cells() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const int nD = g.ncellsD;
  e.cohcell.resize(nD);
  float emax = 0.0f, emin = 9999.0f, dmax = 0.0f, dmin = 9999.0f;
  for (int i = 1; i <= nD; ++i) {
    COHCELL_TYPE& c = e.cohcell(i);
    c = COHCELL_TYPE{};
    c.vol = cell_volume(i);
    c.tauce = e.cohtaue;
    c.taucd = e.cohtaud;
    if (e.cohtcvar) table_stresses(-g.zb(i), c.tauce, c.taucd);
    emax = std::max(emax, c.tauce);
    emin = std::min(emin, c.tauce);
    dmax = std::max(dmax, c.taucd);
    dmin = std::min(dmin, c.taucd);
  }
  console_line(fmt::list_real(emax) + fmt::list_real(emin));
  console_line(fmt::list_real(dmax) + fmt::list_real(dmin));

  // The legacy bed change and morphology update run for the cohesive formulation too; the
  // cohesive step itself moves no bed load, so its rates stay 0.
  e.qsx.resize(nD, 0.0f);
  e.qsy.resize(nD, 0.0f);
  e.dzbexp.resize(nD, 0.0f);
  e.qsx.fill(0.0f);
  e.qsy.fill(0.0f);
  e.dzbexp.fill(0.0f);
  e.sedclock = 0.0f;
  e.morphclock = 0.0f;
  // The concentration output shows the cohesive concentration.
  allocate_if_empty(g_sed.Ct, nD);
}

// The cell that receives string j's inflow concentration at its k-th cell: the dummy cell across
// the string's open side (on the telescoping grid, the neighbour in the side's first slot of the
// original string cell).
int inflow_cell(const FLUXDIR_TYPE& d, int c, bool telescoping) {
  const EXP_DEF& e = g_exp;
  if (telescoping) {
    const int slot = d.fdyface ? (d.fdsign < 0 ? 1 : 5) : (d.fdsign < 0 ? 3 : 7);
    return e.cellnbr(slot, c);
  }
  const int face = d.fdyface ? (d.fdsign < 0 ? 1 : 3) : (d.fdsign < 0 ? 2 : 4);
  return g_geo.cell2cell(face, c);
}

void initialize_cohesive_inflow(bool telescoping) {
  EXP_DEF& e = g_exp;
  const BND_DEF& b = g_bnd;
  if (b.nqstr < 1) {
    e.cohbcin = false;
    return;
  }
  if (!e.cohbcin) return;
  // Without the cohesive formulation nothing would take the inflow: the file is not read, and
  // the driver adds no discharge into cohesive records that do not exist.
  if (!e.cohesive) {
    e.cohbcin = false;
    DIAG_PRINT_WARNING("COHES_FLOW_BC_INPUT has no effect: the cohesive formulation is off",
                       "  Use SED_TRAN_FORMULATION COHES or COHESIVE_E for cohesive sediment");
    return;
  }
  const std::string& file = e.cohbcfile;
  auto in = std::make_shared<CardFile>();
  if (!in->open(file))
    DIAG_PRINT_ERROR("Unable to open cohesive inflow file: " + file,
                     "  Named by the card COHES_FLOW_BC_INPUT");
  e.cohbcstream = std::move(in);
  e.cohbcline = 0;
  e.cohbcended = false;
  std::string header;
  if (!e.cohbcstream->read_line(header))
    DIAG_PRINT_ERROR("Cohesive inflow file is empty: " + file,
                     "  It needs a header line and at least two records");
  e.cohbcline = 1;
  e.cohbctime.resize(2, 0.0f);
  e.cohbcconc.resize(2, b.nqstr, 0.0f);
  for (int r = 1; r <= 2; ++r)
    if (!EXP_READ_COHES_RECORD(r))
      DIAG_PRINT_ERROR("Cohesive inflow file ends before its first two records: " + file,
                       "  Each record holds a time (hrs) and one concentration (mg/l) per flux string (" +
                           fmt::I0(b.nqstr) + ")");
  if (!(e.cohbctime(2) > e.cohbctime(1)))
    DIAG_PRINT_ERROR("Times of cohesive inflow file do not increase: " + file,
                     "  Line " + fmt::I0(e.cohbcline) + ": time " + trim(fmt::list_real(e.cohbctime(2))) +
                         " hrs after " + trim(fmt::list_real(e.cohbctime(1))) + " hrs");

  // The inflow cells of each string, from the string's own cells (the boundary record as read).
  std::vector<std::vector<int>> cells;
  e.maxqcells = 0;
  for (int k = 1; k <= b.nqstr; ++k) {
    cells.push_back(exp_string_cells(b.q_str(k).cells, b.q_str(k).nbndcells));
    e.maxqcells = std::max(e.maxqcells, static_cast<int>(cells.back().size()));
  }
  e.cohbccell.resize(b.nqstr, e.maxqcells, 0);
  for (int k = 1; k <= b.nqstr; ++k) {
    const FLUXDIR_TYPE& d = e.fluxdir[static_cast<size_t>(k - 1)];
    const std::vector<int>& c = cells[static_cast<size_t>(k - 1)];
    for (size_t j = 0; j < c.size(); ++j)
      e.cohbccell(k, static_cast<int>(j) + 1) = inflow_cell(d, c[j], telescoping);
  }
}

// Cohesive records, the inflow file of the flux strings and the work arrays of the suspended-load
// updates.
void initialize_suspended(bool telescoping) {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  // The depth table is searched row by row downwards.
  if (e.cohesive && e.cohtcvar)
    for (int k = 1; k < e.ncohtc; ++k)
      if (!(e.cohtcdep[static_cast<size_t>(k)] < e.cohtcdep[static_cast<size_t>(k - 1)]))
        DIAG_PRINT_ERROR("The depths of COHES_TCRIT_VARIABLE must decrease from row to row",
                         "  Row " + fmt::I0(k + 1) + ": " + trim(fmt::list_real(e.cohtcdep[static_cast<size_t>(k)])) +
                             " m after " + trim(fmt::list_real(e.cohtcdep[static_cast<size_t>(k - 1)])) + " m");
  if (e.cohesive) initialize_cohesive_cells();
  initialize_cohesive_inflow(telescoping);
  const bool adeq = e.sedlegacy && e.isedform == 3;
  if (e.cohesive || adeq) {
    e.susfluxx.resize(g.ncellsD, 0.0f);
    e.susfluxy.resize(g.ncellsD, 0.0f);
  }
  // The water-level cells whose inflow concentration the A-D boundary update sets.
  if (adeq) {
    std::vector<int> cells;
    for (const std::vector<int>& c : exp_level_string_cells(true)) cells.insert(cells.end(), c.begin(), c.end());
    e.suslevelcells.resize(static_cast<long>(cells.size()), 0);
    for (size_t k = 0; k < cells.size(); ++k) e.suslevelcells(static_cast<long>(k) + 1) = cells[k];
  }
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

  initialize_suspended(telescoping);
}

}  // namespace

void INITIALIZE_TRANSPORT() { initialize_transport(false); }

void INITIALIZE_TRANSPORT_TEL() { initialize_transport(true); }

}  // namespace tqr
