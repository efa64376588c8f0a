// Cohesive sediment of the legacy family on the Cartesian grid: bed stress, erosion, deposition
// and diffusion per cell, the concentration update over the sediment interval, the inflow
// concentrations of the flux strings from the cohesive inflow file, and the hard-bottom limit.
#include <algorithm>
#include <cmath>
#include <string>

#include "boundaries/boundaries.h"
#include "explicit/explicit.h"
#include "explicit/explicit_legacy.h"
#include "explicit/explicit_susflux.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"

namespace tqr {

namespace {

// Upwind advective flux of a face from the mean unit discharge q of the interval: the
// concentration of cell `up` when q > 0, else that of `own`; products in double precision.
inline float advective_flux(double q, float width, int up, int own) {
  const Array1<COHCELL_TYPE>& c = g_exp.cohcell;
  const float conc = q > 0.0 ? c(up).conc : c(own).conc;
  return static_cast<float>(static_cast<double>(width) * (static_cast<double>(conc) * q));
}

}  // namespace

bool EXP_READ_COHES_RECORD(int slot) {
  EXP_DEF& e = g_exp;
  const int nq = g_bnd.nqstr;
  CardFile& in = *e.cohbcstream;
  ListReader r(in);
  float t = 0.0f;
  if (!r.real(t)) {
    if (r.ended()) return false;
    DIAG_PRINT_ERROR("Problem reading cohesive inflow file: " + e.cohbcfile,
                     "  Line " + fmt::I0(static_cast<long long>(in.line_number())) +
                         ": the time (hrs) is not a number");
  }
  e.cohbctime(slot) = t;
  for (int k = 1; k <= nq; ++k) {
    float c = 0.0f;
    if (!r.real(c))
      DIAG_PRINT_ERROR("Problem reading cohesive inflow file: " + e.cohbcfile,
                       "  Line " + fmt::I0(static_cast<long long>(in.line_number())) + ": " +
                           (r.failed() ? "a concentration is not a number"
                                       : "the record ends before its concentration of flux string " +
                                             fmt::I0(k)),
                       "  Each record holds a time (hrs) and one concentration (mg/l) per flux string (" +
                           fmt::I0(nq) + ")");
    // mg/l (g/m3) to a volume fraction.
    e.cohbcconc(slot, k) = c / (g_sed.rhosed * 1000.0f);
  }
  e.cohbcline = static_cast<int>(in.line_number());
  return true;
}

void ST_COHESIVE() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  const WAVE_DEF& wv = g_wave;
  const int n = g.ncells;
  const bool waves = e.wavesexp;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    COHCELL_TYPE& c = e.cohcell(i);
    const float h = e.etanew(i) - g.zb(i);
    const float ux = (e.qx(i) + e.qx(g.cell2cell(2, i))) / 2.0f / h;
    const float uy = (e.qy(i) + e.qy(g.cell2cell(1, i))) / 2.0f / h;
    const float s2 = ux * ux + uy * uy;
    // Friction factor of a 0.1 mm roughness (none in a film thinner than the roughness allows).
    const float lg = std::log10(12.0f * h / 1.0e-4f);
    const float fc = lg > 0.0f ? 0.24f / (lg * lg) : 0.0f;
    const float tauc = static_cast<float>(e.rhoweighth * fc * s2);
    float tau = tauc;
    float fw = 0.0f, ub = 0.0f, hw = 0.0f;
    if (waves) {
      hw = wv.Whgt(i);
      const float tw = wv.Wper(i);
      // A cell without a wavelength (dry to the wave model) takes the deep-water limit; one
      // without a period has no orbital motion.
      const float kh = wv.Wlen(i) > 0.0f ? std::min(static_cast<float>(e.twopid) * h / wv.Wlen(i), 50.0f) : 50.0f;
      ub = tw > 0.0f ? 3.1415927f * hw / (tw * std::sinh(kh)) : 0.0f;
      const float re = ub * (tw * ub / static_cast<float>(e.twopid)) / f.viscos;
      fw = 0.0521f / std::pow(re + 100.0f, 0.187f);
      const float tauw = static_cast<float>(e.rhowhalf * fw * ub * ub);
      tau = std::sqrt(tauw * tauw + tauc * tauc);
    }
    c.taubcoh = tau;
    c.pickup = 0.0f;
    c.deposit = 0.0f;
    c.wdep = 0.0f;
    if (tau <= c.taucd) {
      // Settling velocity: a triangle of half-width cohcmax around the peak concentration.
      // A half-width of 0 leaves nothing to settle.
      const float ws = e.cohcmax > 0.0f
                           ? e.cohwsmax * std::max(0.0f, 1.0f - std::fabs(c.conc - e.cohcpeak) / e.cohcmax)
                           : 0.0f;
      c.wdep = ws;
      c.deposit = ws * c.conc;
    } else if (tau > c.tauce) {
      c.pickup = e.cohe * (tau - c.tauce);
    }
    // Diffusion: the current term from the squared speed; with waves the wave term weighted by
    // (H/h)^3, which exceeds 1 (and turns the current term's weight negative) under waves higher
    // than the depth.
    const float kc = 5.93f * h * std::sqrt(fc / 8.0f) * s2;
    if (!waves) {
      c.seddiff = e.cohdiff * kc;
    } else {
      const float r = hw / h;
      const float x = r * r * r;
      c.seddiff = e.cohdiff * (x * 0.5f * h * std::sqrt(fw / 2.0f) * ub + (1.0f - x) * kc);
    }
  }
}

void ST_HARDBOTTOM_COHES() {
  exp_hard_bottom_reached([](int c) { g_exp.cohcell(c).pickup = 0.0f; });
}

void UPDATE_COHES_FLOW_BC() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const int nq = g_bnd.nqstr;
  const float t = g_time.timehrs;
  // Move forward through the file: the second record becomes the first while its time has passed.
  while (!e.cohbcended && t >= e.cohbctime(2)) {
    const float t2 = e.cohbctime(2);
    e.cohbctime(1) = t2;
    for (int k = 1; k <= nq; ++k) e.cohbcconc(1, k) = e.cohbcconc(2, k);
    if (!EXP_READ_COHES_RECORD(2)) {
      // The file ends: its last record holds from here on.
      e.cohbcended = true;
      e.cohbctime(2) = t2;
      DIAG_PRINT_WARNING("The cohesive inflow file ends at " + trim(fmt::list_real(t2)) + " hrs: " +
                             e.cohbcfile,
                         "  Its last concentrations are held");
      break;
    }
    if (!(e.cohbctime(2) > t2))
      DIAG_PRINT_ERROR("Times of cohesive inflow file do not increase: " + e.cohbcfile,
                       "  Line " + fmt::I0(e.cohbcline) + ": time " + trim(fmt::list_real(e.cohbctime(2))) +
                           " hrs after " + trim(fmt::list_real(t2)) + " hrs");
  }
  const float t1 = e.cohbctime(1), t2 = e.cohbctime(2);
  // Linear in time between the two records held; the first record's values before it, the last
  // record's once the file has ended.
  float w = 1.0f;
  if (!e.cohbcended) w = std::clamp((t - t1) / (t2 - t1), 0.0f, 1.0f);
  for (int k = 1; k <= nq; ++k) {
    const float conc = e.cohbcconc(1, k) + (e.cohbcconc(2, k) - e.cohbcconc(1, k)) * w;
    for (int j = 1; j <= e.maxqcells; ++j) {
      const int c = e.cohbccell(k, j);
      if (c > 0) e.cohcell(c).conc = conc;
    }
  }
  // Fluxes through the strings' boundary faces from the inflow concentrations.
  for (const FLUXDIR_TYPE& d : e.fluxdir)
    for (const int c : d.cells) {
      const COHCELL_TYPE& r = e.cohcell(c);
      if (d.fdyface)
        e.susfluxy(c) = advective_flux(r.qmy, g.dx(c), g.cell2cell(3, c), c);
      else
        e.susfluxx(c) = advective_flux(r.qmx, g.dy(c), g.cell2cell(4, c), c);
    }
}

void UPDATE_COHES_CONC() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells, nD = g.ncellsD;
  const float tsed = e.sedclock;
  const double td = tsed;
  Array1<COHCELL_TYPE>& cc = e.cohcell;
  // Sources over the interval and the mean unit discharges. Deposition takes the concentration
  // after the sources (implicit in the interval, so an equilibrium stays for any interval); the
  // bed change takes the same deposition. concnew keeps the concentration of the stored mass until
  // the update.
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    COHCELL_TYPE& c = cc(i);
    const float h = e.etanew(i) - g.zb(i);
    c.concnew = c.conc;
    c.conc = (c.conc + c.pickup * tsed / h) / (1.0f + c.wdep * tsed / h);
    c.deposit = c.wdep * c.conc;
    c.qmx = c.qmx / td;
    c.qmy = c.qmy / td;
  }
  // Inflow boundaries, on the calling thread (a bad record of the inflow file stops the run).
  if (e.cohbcin) {
    // Strings on dummy cells: their boundary faces' sums are the driver's own.
    for (const FLUXDIR_TYPE& d : e.fluxdir) {
      if (d.cells.size() < 1 || d.cells(1) <= n) continue;
      for (const int c : d.cells) {
        if (d.fdyface) cc(c).qmy = cc(c).qmy / td;
        else cc(c).qmx = cc(c).qmx / td;
      }
    }
    UPDATE_COHES_FLOW_BC();
  }
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      e.susfluxx(i) = advective_flux(cc(i).qmx, g.dy(i), g.cell2cell(4, i), i);
      e.susfluxy(i) = advective_flux(cc(i).qmy, g.dx(i), g.cell2cell(3, i), i);
    }
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) exp_sus_diffusive_flux(cc, i);
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      if (e.activity(i, 3) == 0) continue;
      const int east = g.cell2cell(2, i), north = g.cell2cell(1, i);
      const float v = (e.etanew(i) - g.zb(i)) * g.dx(i) * g.dy(i);
      const float fsum = e.susfluxx(i) - e.susfluxx(east) + e.susfluxy(i) - e.susfluxy(north);
      COHCELL_TYPE& c = cc(i);
      // The stored mass changes by the face fluxes and the exchange with the bed.
      const double num = static_cast<double>(fsum) * td + static_cast<double>(c.concnew) * c.vol +
                         (static_cast<double>(c.pickup) - c.deposit) * td * g.dx(i) * g.dy(i);
      c.concnew = static_cast<float>(num / static_cast<double>(v));
      c.vol = v;
    }
#pragma omp for schedule(static)
    for (int i = 1; i <= nD; ++i) {
      cc(i).qmx = 0.0;
      cc(i).qmy = 0.0;
    }
    // New concentrations; water-level boundary cells hold the set concentration.
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) cc(i).conc = e.activity(i, 3) != 0 ? cc(i).concnew : e.cohwsebc;
    // The concentration output (kg/m3).
#pragma omp for schedule(static)
    for (int i = 1; i <= nD; ++i) g_sed.Ct(i) = cc(i).conc * g_sed.rhosed;
  }
}

}  // namespace tqr
