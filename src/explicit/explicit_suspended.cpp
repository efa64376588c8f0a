// Advection-diffusion (A-D) suspended sediment of the legacy family on the Cartesian grid: pickup,
// deposition and bed load of each cell from the Lund-VANT point formula, the concentration update
// over the sediment interval with its boundary concentrations, the output fields and the
// hard-bottom limit.
#include <algorithm>
#include <cmath>

#include "boundaries/boundaries.h"
#include "explicit/explicit.h"
#include "explicit/explicit_legacy.h"
#include "explicit/explicit_susflux.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "output/output.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"

namespace tqr {

void ST_ADEQ() {
  UPDATE_Q_FORSEDTRANS();
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  const SED_DEF& s = g_sed;
  const WAVE_DEF& wv = g_wave;
  const int n = g.ncells, nD = g.ncellsD;
  const bool waves = e.wavesexp;
  const double tsed = e.sedclock;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    SEDCELL_TYPE& c = e.sedcell(i);
    e.qsx(i) = e.qsy(i) = 0.0f;
    c.pickup = c.deposit = c.seddiff = c.wdep = 0.0f;
    if (f.iwet(i) != 1) continue;
    const double h = e.etanew(i) - g.zb(i);
    const double uc = e.ucsed(i), vc = e.vcsed(i);
    const double u = std::sqrt(uc * uc + vc * vc);
    double hw = 0.0, tw = 0.0, dw = 0.0, phi = 0.0;
    if (waves) {
      // The formula takes waves up to 0.7 of the depth.
      hw = std::min(0.7 * h, static_cast<double>(wv.Whgt(i)));
      tw = wv.Wper(i);
      dw = std::fabs(wv.wavediss(i));
      phi = std::fabs(wv.waveangle(i) - std::atan2(vc, uc));
    }
    // A fresh result record: the suspended-load height stays 0 where the formula computes none.
    LUNDVANT_OUT o{};
    LUNDVANT_(hw, tw, dw, u, h, s.d50(i), phi, 1.0e-6, f.rhow, s.rhosed, e.lundopt, o);
    // Bed load along the current.
    const double qb = s.scalebed * o.qb;
    if (u > 0.0) {
      e.qsx(i) = static_cast<float>(qb * uc / u);
      e.qsy(i) = static_cast<float>(qb * vc / u);
    }
    // Deposition velocity: the settling velocity over the load's height, at most 99 % of the
    // suspended load in one interval; none where the formula gives no suspended-load height.
    const double delta = o.pf;
    double wd = 0.0;
    if (delta > 0.0) {
      wd = o.ws * h / delta;
      if (tsed * o.ws / delta >= 1.0) wd = 0.99 * h / tsed;
    }
    c.wdep = static_cast<float>(wd);
    c.deposit = static_cast<float>(c.conc * wd);
    c.pickup = static_cast<float>(o.ws * o.cR);
    c.seddiff = waves ? f.vis(i) : f.vis(i) / 0.7f;
  }
  for (int k = 1; k <= nD - n; ++k) {
    const int m = e.ghostcell(k);
    if (m > 0) e.sedcell(n + k).seddiff = e.sedcell(m).seddiff;
  }
}

void ST_HARDBOTTOM_AD() {
  exp_hard_bottom_reached([](int c) {
    EXP_DEF& e = g_exp;
    e.qsx(c) = e.qsy(c) = 0.0f;
    e.sedcell(c).pickup = 0.0f;
  });
}

void ADEQ_CONC_BC() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  Array1<SEDCELL_TYPE>& sc = e.sedcell;
  // Flux strings, zero gradient: the cell outside a string takes its concentration.
  for (const FLUXDIR_TYPE& d : e.fluxdir) {
    const int face = d.fdyface ? 3 : 4;
    for (const int c : d.cells) {
      if (d.fdsign == 1) sc(g.cell2cell(face, c)).conc = sc(c).conc;
      else sc(c).conc = sc(g.cell2cell(face, c)).conc;
    }
  }
  // Flux strings, the boundary faces' fluxes from the mean discharges of the interval (a face
  // owned by a dummy cell, on north and east strings, from that dummy cell's sums).
  for (const FLUXDIR_TYPE& d : e.fluxdir)
    for (const int c : d.cells) {
      if (d.fdyface) {
        const float q = sc(c).qmy;
        e.susfluxy(c) = q * sc(q > 0.0f ? g.cell2cell(3, c) : c).conc * g.dx(c);
      } else {
        const float q = sc(c).qmx;
        e.susfluxx(c) = q * sc(q > 0.0f ? g.cell2cell(4, c) : c).conc * g.dy(c);
      }
    }
  // Water-level cells: at inflow the inner neighbour's concentration; a later rule wins.
  for (const int c : e.suslevelcells) {
      const int nn = g.cell2cell(1, c), ee = g.cell2cell(2, c), ss = g.cell2cell(3, c), ww = g.cell2cell(4, c);
      const float bx = e.qxold(c) + e.qxold(ee), by = e.qyold(c) + e.qyold(nn);
      if (bx > 0.0f && ww > n) sc(c).conc = sc(ee).conc;
      if (bx <= 0.0f && ee > n) sc(c).conc = sc(ww).conc;
      if (by > 0.0f && ss > n) sc(c).conc = sc(nn).conc;
      if (by <= 0.0f && nn > n) sc(c).conc = sc(ss).conc;
  }
}

void UPDATE_ADSS_CONC() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  const float tsed = e.sedclock;
  Array1<SEDCELL_TYPE>& sc = e.sedcell;
#pragma omp parallel
  {
    // Sources over the interval (water-level cells too) and the mean unit discharges. Deposition
    // takes the concentration after the sources (implicit in the interval, so an equilibrium
    // concentration stays for any interval); the bed change takes the same deposition. concnew
    // keeps the concentration of the stored mass until the update.
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      SEDCELL_TYPE& c = sc(i);
      const float h = e.etanew(i) - g.zb(i);
      c.concnew = c.conc;
      c.conc = (c.conc + c.pickup * tsed / h) / (1.0f + c.wdep * tsed / h);
      c.deposit = c.wdep * c.conc;
      c.qmx = c.qmx / tsed;
      c.qmy = c.qmy / tsed;
    }
    // The sums of the flux strings' outer faces held by dummy cells (north and east strings).
#pragma omp single
    {
      for (const FLUXDIR_TYPE& d : e.fluxdir)
        for (const int c : d.cells)
          if (c > n) {
            sc(c).qmx = sc(c).qmx / tsed;
            sc(c).qmy = sc(c).qmy / tsed;
          }
      ADEQ_CONC_BC();
    }
    // Upwind advective fluxes.
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      const SEDCELL_TYPE& c = sc(i);
      e.susfluxx(i) = c.qmx * sc(c.qmx > 0.0f ? g.cell2cell(4, i) : i).conc * g.dy(i);
      e.susfluxy(i) = c.qmy * sc(c.qmy > 0.0f ? g.cell2cell(3, i) : i).conc * g.dx(i);
    }
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) exp_sus_diffusive_flux(sc, i);
    // New concentrations of the cells whose level is computed.
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      if (e.activity(i, 3) == 0) continue;
      const int east = g.cell2cell(2, i), north = g.cell2cell(1, i);
      const float v = (e.etanew(i) - g.zb(i)) * g.dx(i) * g.dy(i);
      SEDCELL_TYPE& c = sc(i);
      // The stored mass changes by the face fluxes and the exchange with the bed.
      const double num = (static_cast<double>(e.susfluxx(i)) - e.susfluxx(east) + e.susfluxy(i) - e.susfluxy(north)) *
                             tsed +
                         static_cast<double>(c.concnew) * c.vol +
                         (static_cast<double>(c.pickup) - c.deposit) * tsed * g.dx(i) * g.dy(i);
      c.concnew = static_cast<float>(num / static_cast<double>(v));
      c.vol = v;
    }
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      SEDCELL_TYPE& c = sc(i);
      if (e.activity(i, 3) != 0) c.conc = c.concnew;
      c.qmx = 0.0f;
      c.qmy = 0.0f;
    }
#pragma omp single
    for (const FLUXDIR_TYPE& d : e.fluxdir)
      for (const int c : d.cells)
        if (c > n) sc(c).qmx = sc(c).qmy = 0.0f;
  }
}

void ADSS_PREP_FOR_OUTPUT() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  SED_DEF& s = g_sed;
  const int n = g.ncells, nD = g.ncellsD;
  const bool fraction = g_out.concout[3];
  for (int i = 1; i <= nD; ++i) s.Ct(i) = e.sedcell(i).conc * s.rhosed;
  for (int i = 1; i <= n; ++i) {
    const int east = g.cell2cell(2, i), north = g.cell2cell(1, i);
    // Suspended transport from the previous step's discharges (kg/m/s).
    const float sx = (e.qxold(i) + e.qxold(east)) / 2.0f * s.Ct(i);
    const float sy = (e.qyold(i) + e.qyold(north)) / 2.0f * s.Ct(i);
    s.qtx(i) = e.qsx(i) * s.rhosed + sx;
    s.qty(i) = e.qsy(i) * s.rhosed + sy;
    if (fraction)
      s.rs(i) = std::sqrt(sx * sx + sy * sy) / std::max(std::sqrt(s.qtx(i) * s.qtx(i) + s.qty(i) * s.qty(i)), 1e-15f);
  }
}

}  // namespace tqr
