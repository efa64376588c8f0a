// The legacy sediment family's driver on the Cartesian explicit grid, its start-up, the bed change
// of the transport rates and the morphology update.
#include <algorithm>
#include <cmath>
#include <string>

#include "explicit/explicit.h"
#include "explicit/explicit_legacy.h"
#include "explicit/explicit_legacy_rates.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "sediment/sediment.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"

namespace tqr {

namespace {

// Grain diameter (m) of the first size class, or of the single grain size; 0 when none is given.
float given_diameter() {
  const SED_DEF& s = g_sed;
  if (s.diam.allocated() && s.diam(1) > 0.0f) return s.diam(1);
  if (s.sedclass.allocated() && s.sedclass(1).diamchar > 0.0f) return s.sedclass(1).diamchar / 1000.0f;
  if (s.diamconst > 0.0f) return s.diamconst / 1000.0f;
  return 0.0f;
}

// Bed-change contribution that cell i sends along one direction: T = |q| dt leaves i (loss) and,
// where it reaches an active downstream cell, arrives there. A computed cell loses only towards an
// active cell (a closed edge keeps it); a water-level boundary cell loses whenever its upstream
// neighbour is active, and its downstream neighbour receives only when both are active.
struct Transfer {
  bool leaves = false, arrives = false;
  int to = 0;
};
Transfer transfer(int i, float q, int plus, int minus, bool computed, int n) {
  const GEO_DEF& g = g_geo;
  Transfer t;
  const int d = q > 0.0f ? g.cell2cell(plus, i) : g.cell2cell(minus, i);
  const int u = q > 0.0f ? g.cell2cell(minus, i) : g.cell2cell(plus, i);
  const bool dact = d >= 1 && d <= n, uact = u >= 1 && u <= n;
  t.to = d;
  if (computed) {
    t.leaves = t.arrives = dact;
  } else {
    t.leaves = uact;
    t.arrives = uact && dact;
  }
  return t;
}

}  // namespace

void EXP_LEGACY_START() {
  EXP_DEF& e = g_exp;
  SED_DEF& s = g_sed;
  const GEO_DEF& g = g_geo;
  if (!e.sedlegacy) return;
  // The sediment model's start-up checks the densities only when it runs.
  if (!s.sedtrans) SED_CHECK_DENSITY();

  // Without the card the coefficient is -1, which would move sediment against the current.
  if (e.legwatanabe && e.awatanabeexp < 0.0f)
    DIAG_PRINT_ERROR("SED_TRAN_FORMULATION WATANABE needs the card A_COEFFICIENT_WATANABE",
                     "  (a coefficient of 0 or more; it is " +
                         trim(fmt::list_real(e.awatanabeexp)) + ")",
                     e.isedformplace);
  if (e.thetacritcard)
    DIAG_PRINT_WARNING("THETA_CRITICAL has no effect with the legacy sediment formulations",
                       "  The critical Shields number comes from the grain size: " +
                           trim(fmt::list_real(e.thetacritexp)));

  // Grain sizes: the sediment model's per cell, else the one size of the cards. The cohesive
  // formulation reads none.
  const int nD = g.ncellsD;
  if (s.d50.size() != nD) {
    const float d = given_diameter();
    if (!(d > 0.0f) && !e.cohesive)
      DIAG_PRINT_ERROR("The legacy sediment formulations need a grain size",
                       "  Give CONSTANT_GRAIN_SIZE (or a size class) with SED_TRAN_FORMULATION",
                       e.isedformplace);
    s.d50.resize(nD, d);
  }
  // A cell without a grain size would divide by it in the rate formulas.
  if (!e.cohesive)
    for (int i = 1; i <= g.ncells; ++i)
      if (!(s.d50(i) > 0.0f) || !std::isfinite(s.d50(i)))
        DIAG_PRINT_ERROR("The legacy sediment formulations need a grain size",
                         "  Give CONSTANT_GRAIN_SIZE (or a size class) with SED_TRAN_FORMULATION",
                         e.isedformplace);

  // The stress constants of the Watanabe formulation serve the cohesive one too.
  if (e.cohesive) {
    const FLOW_DEF& f = g_flow;
    e.twopid = static_cast<double>(2.0f * 3.14159265f);
    e.rhowhalf = static_cast<double>(f.rhow) / 2.0;
    e.rhoweighth = static_cast<double>(f.rhow) / 8.0;
  }

  // The sediment model's start-up turns the repose angle into a slope only when it runs.
  e.reposeslope = s.sedtrans ? s.reposeangle : std::tan(s.reposeangle * 0.017453292f);

  // The hard-bottom limits follow the sediment model's hard bottom and its cell list.
  if (!s.sedtrans && s.hardbottom && s.nhardbottom == 0) HARDBOTTOM_READ();
  e.hbexp = s.hardbottom && s.nhardbottom > 0 && s.idhardbottom.size() >= s.nhardbottom;
}

void UPDATE_SEDTRANS() {
  EXP_DEF& e = g_exp;
  if (!e.sedlegacy) return;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  const float dt = e.dtexp;

  // Face discharges x step, summed over the sediment interval.
  if (e.legadeq && e.sedcell.size() >= n) {
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
      e.sedcell(i).qmx += e.qx(i) * dt;
      e.sedcell(i).qmy += e.qy(i) * dt;
    }
    // Flux strings on dummy cells (east and north sides) carry the inflow of their cells.
    for (const FLUXDIR_TYPE& d : e.fluxdir)
      for (const int c : d.cells)
        if (c > n) {
          if (d.fdyface) e.sedcell(c).qmy += e.qy(c) * dt;
          else e.sedcell(c).qmx += e.qx(c) * dt;
        }
  }
  const bool coh = e.cohesive && e.cohcell.size() >= g.ncellsD;
  if (coh) {
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
      e.cohcell(i).qmx += static_cast<double>(e.qx(i) * dt);
      e.cohcell(i).qmy += static_cast<double>(e.qy(i) * dt);
    }
    // Flux strings on dummy cells (east and north sides) carry the inflow of their cells.
    if (e.cohbcin)
      for (const FLUXDIR_TYPE& d : e.fluxdir) {
        if (d.cells.size() < 1 || d.cells(1) <= n) continue;
        for (int c : d.cells) {
          if (d.fdyface) e.cohcell(c).qmy += static_cast<double>(e.qy(c) * dt);
          else e.cohcell(c).qmx += static_cast<double>(e.qx(c) * dt);
        }
      }
  }

  // The clocks count whole steps: half a step of tolerance absorbs the rounding of their sums.
  const float half = 0.5f * dt;
  e.sedclock += dt;
  if (e.sedclock >= e.dtsed - half) {
    const bool aval = g_sed.avalanche;
    if (e.legwatanabe || e.leglundvant) {
      if (e.legwatanabe) ST_WATANABE();
      else ST_LUNDVANT();
      ST_WET_DRY_CHECK();
      if (aval) ST_AVALANCHE();
      ST_HARDBOTTOM();
      TL_PREP_FOR_OUTPUT();
    } else if (e.legadeq) {
      if (e.sedcell.size() >= n) EXP_SED_COURANT_CHECK_CART(e.sedclock, true);
      ST_ADEQ();
      ST_WET_DRY_CHECK();
      if (aval) ST_AVALANCHE();
      ST_HARDBOTTOM_AD();
      UPDATE_ADSS_CONC();
      ADSS_PREP_FOR_OUTPUT();
    } else if (coh) {
      if (e.cohcell.size() >= n) EXP_SED_COURANT_CHECK_CART(e.sedclock, false, true);
      ST_COHESIVE();
      ST_HARDBOTTOM_COHES();
      UPDATE_COHES_CONC();
    }
    ST_BED_CHANGES_3();
    e.sedclock = 0.0f;
  }

  e.morphclock += dt;
  if (e.morphclock >= e.dtmorph - half) {
    ST_MORPHOLOGY();
    e.morphclock = 0.0f;
  }
}

void ST_BED_CHANGES_3() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  const float dt = e.sedclock;
  const double sc = e.slopecoefd;

  // Bed-slope correction of the rates towards an active downstream neighbour, on the cells whose
  // level is computed.
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (e.activity(i, 3) == 0) continue;
    const int dx = e.qsx(i) > 0.0f ? g.cell2cell(2, i) : g.cell2cell(4, i);
    if (dx >= 1 && dx <= n) {
      const float s = (g.zb(i) - g.zb(dx)) * 2.0f / (g.dx(dx) + g.dx(i));
      e.qsx(i) *= static_cast<float>(1.0 + sc * static_cast<double>(s));
    }
    const int dy = e.qsy(i) > 0.0f ? g.cell2cell(1, i) : g.cell2cell(3, i);
    if (dy >= 1 && dy <= n) {
      const float s = (g.zb(i) - g.zb(dy)) * 2.0f / (g.dy(dy) + g.dy(i));
      e.qsy(i) *= static_cast<float>(1.0 + sc * static_cast<double>(s));
    }
  }

  // Upwind transfer: each cell takes off what leaves it and gathers what its two neighbours along
  // each direction send to it, so no contribution is lost between threads and the sums do not
  // depend on the thread count.
  auto computed = [&](int c) { return e.activity(c, 3) != 0; };
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    float dz = e.dzbexp(i);
    const bool ci = computed(i);
    // x: faces 2 (+x) and 4 (-x); y: faces 1 (+y) and 3 (-y).
    const Transfer tx = transfer(i, e.qsx(i), 2, 4, ci, n);
    if (tx.leaves) dz -= std::fabs(e.qsx(i)) * dt / g.dx(i);
    for (int k : {4, 2}) {
      const int j = g.cell2cell(k, i);
      if (j < 1 || j > n) continue;
      const Transfer t = transfer(j, e.qsx(j), 2, 4, computed(j), n);
      if (t.arrives && t.to == i) dz += std::fabs(e.qsx(j)) * dt / g.dx(i);
    }
    const Transfer ty = transfer(i, e.qsy(i), 1, 3, ci, n);
    if (ty.leaves) dz -= std::fabs(e.qsy(i)) * dt / g.dy(i);
    for (int k : {3, 1}) {
      const int j = g.cell2cell(k, i);
      if (j < 1 || j > n) continue;
      const Transfer t = transfer(j, e.qsy(j), 1, 3, computed(j), n);
      if (t.arrives && t.to == i) dz += std::fabs(e.qsy(j)) * dt / g.dy(i);
    }
    e.dzbexp(i) = dz;
  }

  // Inflow through a flux string clears what its cells accumulated: on -x and -y sides the string
  // cell, on +x and +y sides the active cell behind the string's dummy cell.
  for (const FLUXDIR_TYPE& d : e.fluxdir) {
    for (int c : d.cells) {
      const float q = d.fdyface ? e.qyold(c) : e.qxold(c);
      if (d.fdsign == 1) {
        if (q > 0.0f) e.dzbexp(c) = 0.0f;
      } else if (q < 0.0f) {
        e.dzbexp(g.cell2cell(d.fdyface ? 3 : 4, c)) = 0.0f;
      }
    }
  }

  // Exchange with the suspended load.
  if (e.legadeq && e.sedcell.size() >= n) {
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i)
      e.dzbexp(i) += (e.sedcell(i).deposit - e.sedcell(i).pickup) * dt;
  }
  if (e.cohesive && e.cohcell.size() >= n) {
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i)
      e.dzbexp(i) += (e.cohcell(i).deposit - e.cohcell(i).pickup) * dt;
  }
}

void ST_MORPHOLOGY() {
  EXP_DEF& e = g_exp;
  GEO_DEF& g = g_geo;
  const int n = g.ncells, nD = g.ncellsD;
  // Rubble-mound cells hold sediment only in their pores.
  if (e.structxon && e.rmxon)
    for (int k = 1; k <= e.nrm; ++k) e.dzbexp(e.rmcell(k)) = e.dzbexp(e.rmcell(k)) / e.rmpor(k);

  const float morfac = g_sed.morfac, porfac = e.porfac, film = 0.1f * e.hdryexp;
  const double filmd = 0.1 * static_cast<double>(e.hdryexp);
  // The bed accumulates in double (zbd, zb its float copy), so no change is lost to the rounding of
  // zb; a cell whose float bed no longer matches it was changed elsewhere and takes the float bed.
  SED_DEF& s = g_sed;
  if (s.zbd.size() != n) s.zbd.resize(n, 0.0);
  const bool ad = e.legadeq && e.sedcell.size() >= n, coh = e.cohesive && e.cohcell.size() >= n;
  // A bed raised to or through the surface keeps a film of a tenth of the drying depth. The
  // suspended sediment keeps its mass: the water kept with it (the volume at the last update, on
  // which the next update adds the interval's face discharges) loses what the bed gains.
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const float zold = g.zb(i);
    if (static_cast<float>(s.zbd(i)) != g.zb(i)) s.zbd(i) = g.zb(i);
    s.zbd(i) += static_cast<double>((e.dzbexp(i) * morfac) * porfac);
    g.zb(i) = static_cast<float>(s.zbd(i));
    e.dzbexp(i) = 0.0f;
    if (filmd >= static_cast<double>(e.etanew(i) - g.zb(i))) e.etanew(i) = g.zb(i) + film;
    const double dv = (static_cast<double>(g.zb(i)) - zold) * g.dx(i) * g.dy(i);
    if (ad) {
      SEDCELL_TYPE& c = e.sedcell(i);
      const double v = c.vol - dv;
      if (v > 0.0) c.conc = static_cast<float>(static_cast<double>(c.conc) * c.vol / v);
      c.vol = static_cast<float>(v);
    }
    if (coh) {
      COHCELL_TYPE& c = e.cohcell(i);
      const double v = c.vol - dv;
      if (v > 0.0) c.conc = static_cast<float>(static_cast<double>(c.conc) * c.vol / v);
      c.vol = v;
    }
  }
  for (int k = 1; k <= nD - n; ++k) g.zb(n + k) = g.zb(e.ghostcell(k));
}

}  // namespace tqr
