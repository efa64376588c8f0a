// The implicit sediment step. Once per step: hiding, capacity, face diffusivity, boundary
// capacities, adaptation and correction factors. Then outer iterations in which every class
// equation is assembled, corrected, bounded and solved, followed by the bed change, until the
// concentration (and bed-composition) residuals settle. Then the bed update, totals and status.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>

#include "boundaries/boundaries.h"
#include "derivatives/derivatives.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "hotstart/hotstart.h"
#include "interpolation/interpolation.h"
#include "output/output.h"
#include "schemes/conv_coef.h"
#include "schemes/defcorr.h"
#include "sediment/sed_private.h"
#include "sediment/sediment.h"
#include "solvers/solvers.h"
#include "structures/structures.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

namespace {

void console(const std::string& line) { std::cout << line << '\n' << std::flush; }

bool coupled_report() { return g_sed.nsed >= 2 && g_sed.sedcoupling; }

// Class column ks of a (cell, class) array into a work column and back.
void to_column(const Array2<float>& a, int ks, Array1<float>& c) {
  const long nD = c.size();
#pragma omp parallel for schedule(static)
  for (long i = 1; i <= nD; ++i) c(i) = a(i, ks);
}
void from_column(const Array1<float>& c, int ks, Array2<float>& a) {
  const long nD = c.size();
#pragma omp parallel for schedule(static)
  for (long i = 1; i <= nD; ++i) a(i, ks) = c(i);
}

// Deferred correction of the convection term of class ks (concentration and gradients in the
// work columns) into su, by the advection scheme.
void class_defcor() {
  SED_DEF& s = g_sed;
  FLOW_DEF& f = g_flow;
  const bool regular = all_cells_regular(g_geo);
  FaceFunction nvf = nullptr;
  switch (f.advscheme) {
    case 5:
      if (regular) DEFCORHLPA(flow_faces(), s.wphi, f.su);
      else DEFCORHLPAGRAD(flow_faces(), s.wphi, s.wdphix, s.wdphiy, f.su);
      return;
    case 6: nvf = GAMMADEFCOR; break;
    case 7: nvf = CUBISTADEFCOR; break;
    case 8: nvf = ALVSMARTDEFCOR; break;
    case 9: nvf = HOABDEFCOR; break;
    default:
      if (!regular && f.skewcor) DEFCORPARAGRAD(flow_faces(), s.wdphix, s.wdphiy, f.su);
      return;
  }
  if (regular) DEFCORGAMMA(flow_faces(), nvf, s.wphi, f.su);
  else DEFCORGAMMAGRAD(flow_faces(), nvf, s.wphi, s.wdphix, s.wdphiy, f.su);
}

// Face diffusivity of the class equations from the flow's face eddy viscosity, kept apart from
// the flow's own face array so the next flow step does not see sediment settings.
void face_diffusivity() {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  const float sc = s.schmidt, mix = s.sedmixconst;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) s.visksed(k, i) = f.viskflow(k, i) / sc + mix;
}

// The depth of the dummy cells behind the open faces over their changed bed (their level is
// their boundary cell's), as a run continued from a hot-start file here takes it.
void open_dummy_depths() {
  FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const BND_DEF& b = g_bnd;
  for (int m = 1; m <= b.nbndstr && m <= b.bnd_str.size(); ++m) {
    const BND_TYPE& str = b.bnd_str(m);
    for (int j = 1; j <= str.nbndcells; ++j) {
      const int gh = g.cell2cell(str.faces(j), str.cells(j));
      f.h(gh) = std::max(f.hmin, f.p(gh) * f.gravinv - g.zb(gh));
    }
  }
}

// Convergence of one residual of the outer iterations: below its tolerance, or stagnating
// against the last test (`rising` also takes a residual that no longer falls).
bool settled(float r, float old, float tol, bool rising) {
  if (r <= tol) return true;
  const float d = std::fabs(r - old);
  return d <= 1.0e-8f || d / std::max(old, tol) <= 0.01f || (rising && r >= old);
}

// Float steps within which a mixture's residual counts as reached (see the stop rule in SED_IMP).
constexpr float kRoundoff = 4.0f;
constexpr float kFloatEps = std::numeric_limits<float>::epsilon();
// Relative change at which a residual counts as stagnating, as in the single-size rule.
constexpr float kRelChange = 0.01f;
// The closing solve of a mixture's classes: the residual reduction it solves to and its least
// number of solver sweeps. Refinements from the double residual (refine) take the rows further
// to their rounding, but a restarted run then no longer continues bit for bit (the solver keeps
// state across solves that the hot-start file does not hold): none are made.
constexpr float kClosingReduction = 1.0e-3f;
constexpr int kClosingSweeps = 20;
constexpr int kRefinements = 0;

// Per class, the level below which its concentration residual is round-off: kRoundoff float
// steps of its largest concentration at the start of the step, or the tolerance if larger.
void roundoff_levels() {
  SED_DEF& s = g_sed;
  const int n = g_geo.ncells, ns = s.nsed;
  if (s.ctkround.size() != ns) s.ctkround.resize(ns, 0.0f);
  for (int ks = 1; ks <= ns; ++ks) {
    float big = 0.0f;
#pragma omp parallel for schedule(static) reduction(max : big)
    for (int i = 1; i <= n; ++i) big = std::max(big, s.Ctk(i, ks));
    s.ctkround(ks) = std::max(s.tolconc, kRoundoff * kFloatEps * big);
  }
}

// The double bed at the start of the step. A cell whose float bed no longer matches its double
// bed was changed elsewhere (a repeated step restores the start of the step; dredging or a new
// initial condition set it): it takes the float value, or the step's start value when that is
// what was restored.
void bed_start() {
  SED_DEF& s = g_sed;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  if (s.zbd.size() != n) {
    s.zbd.resize(n, 0.0);
    for (int i = 1; i <= n; ++i) s.zbd(i) = g.zb(i);
  }
  if (s.zbd1.size() != n) s.zbd1 = s.zbd;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (static_cast<float>(s.zbd(i)) != g.zb(i))
      s.zbd(i) = static_cast<float>(s.zbd1(i)) == g.zb(i) ? s.zbd1(i) : static_cast<double>(g.zb(i));
    s.zbd1(i) = s.zbd(i);
  }
}

// The bed of a rubble-mound cell moves by its sediment over the pores' share (STRUCT_DZB): the
// bed changes added after it take the same factor.
double pore_bed(int i) { return 1.0 / static_cast<double>(STRUCT_PORE_SHARE(i)); }

// The limits 0 and cmax on the solved concentrations of wet cells make or destroy sediment: what
// the cell stores (with the new level's weight in the time derivative, as the row and the balance
// count it) and what its bed exchange takes at the limited value. The bed gives or takes it, with
// the morphological factor of every bed change, so the step keeps the mass it solved for.
void bed_takes_clipped() {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const TIME_DEF& t = g_time;
  const int n = g_geo.ncells, ns = s.nsed;
  const bool multi = ns > 1 && s.dzbk.allocated();
  const double dt = t.dtime;
  const bool two = t.ntsch == 1 || !s.Ctk2.allocated() || !s.btk2.allocated();
  const double c1 = two ? 1.0 : static_cast<double>(t.ctime1);
  const double r = static_cast<double>(s.morfac) / (static_cast<double>(s.rhosed) * s.solidfrac);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (f.iwet(i) == 0) continue;
    double sum = 0.0;
    for (int k = 1; k <= ns; ++k) {
      const double c = s.ctkclip(i, k);
      if (c == 0.0) continue;
      const double d = -r * pore_bed(i) * c *
                       (c1 * static_cast<double>(f.h(i)) / s.btk(i, k) + static_cast<double>(s.alphat(i)) * s.wsfall(k) * dt);
      if (multi) sed::add_class_change(i, k, d);
      sum += d;
    }
    s.dzb(i) += static_cast<float>(sum);
  }
}

// A cell that dried in this step leaves the sediment it held on its bed (with the morphological
// factor of every bed change), so the water column loses nothing that the bed does not gain.
void settle_dried_cells() {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const int n = g_geo.ncells, ns = s.nsed;
  const bool multi = ns > 1 && s.dzbk.allocated();
  const double r = static_cast<double>(s.morfac) / (static_cast<double>(s.rhosed) * s.solidfrac);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (f.iwet(i) != 0 || f.iwet1(i) == 0) continue;
    double sum = 0.0;
    for (int k = 1; k <= ns; ++k) {
      const double d = r * pore_bed(i) * SED_HELD(i, k);
      if (multi) sed::add_class_change(i, k, d);
      sum += d;
    }
    s.dzb(i) += static_cast<float>(sum);
  }
}

// A structure's cells keep their bed (STRUCT_DZB cleared their class changes): so do the changes'
// remainders.
void structure_remainders() {
  SED_DEF& s = g_sed;
  const int n = g_geo.ncells, ns = s.nsed;
  if (s.dzbkr.extent(1) < n) return;
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= ns; ++k)
      if (s.dzbk(i, k) == 0.0f) s.dzbkr(i, k) = 0.0;
}

// The bed update: zb = zb1 + dzb for one grain size; for a mixture the sum of its class changes in
// double, as the balance counts them.
void bed_apply(bool single) {
  const SED_DEF& s = g_sed;
  if (single || s.dzbkr.extent(1) < g_geo.ncells) SED_BED_APPLY();
  else SED_BED_APPLY_CLASSES();
}

// Bed-change report of step's cells and the bed update.
void bed_update(bool single) {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const int n = g_geo.ncells;
  for (int i = 1; i <= n; ++i) {
    const float d = std::fabs(s.dzb(i));
    if (f.iwet(i) == 1 && (d > 0.5f * f.h(i) || d > s.dzbmax)) SED_LARGE_BED_CHANGE(i);
  }
  bed_apply(single);
}

// SED_CONCDEPTHCHANGE for a mixture: the concentrations rescaled to the new depths keep each
// class's sediment only to the float rounding of concentration x depth. The bed takes what the
// rounding made or lost, in double (zbd, its float copy zb, and the class's booked bed change
// rescalebed, m3 with the morphological factor), counted as the balance counts the water's
// storage, so that water and bed still add up.
void depth_change_to_bed() {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  GEO_DEF& g = g_geo;
  const TIME_DEF& t = g_time;
  const int n = g.ncells, ns = s.nsed;
  auto held = [&](int i, int k) {
    return static_cast<double>(f.iwet(i)) * g.areap(i) * static_cast<double>(s.Ctk(i, k)) * f.h(i) / s.btk(i, k);
  };
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= ns; ++k) s.ctkrow(i, k) = held(i, k);
  SED_CONCDEPTHCHANGE();
  const bool two = t.ntsch == 1 || !s.Ctk2.allocated() || !s.btk2.allocated();
  const double c1 = two ? 1.0 : static_cast<double>(t.ctime1);
  const double mf = s.morfac > 1.0f ? s.morfac : 1.0;
  const double r = mf / static_cast<double>(s.rhosed);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    double dz = 0.0;
    for (int k = 1; k <= ns; ++k) {
      const double made = c1 * (held(i, k) - s.ctkrow(i, k));  // kg
      s.ctkrow(i, k) = -made * r;                                // the bed's share, m3 of solids
      dz += s.ctkrow(i, k) / (s.solidfrac * g.areap(i) * STRUCT_PORE_SHARE(i));
    }
    if (dz == 0.0) continue;
    s.zbd(i) += dz;
    g.zb(i) = static_cast<float>(s.zbd(i));
  }
  for (int k = 1; k <= ns; ++k) {
    double v = 0.0;
    for (int i = 1; i <= n; ++i) v += s.ctkrow(i, k);
    s.rescalebed(k) = v;
  }
}

}  // namespace

void SED_LARGE_BED_CHANGE(int i) {
  SED_DEF& s = g_sed;
  const GEO_DEF& g = g_geo;
  const double now = g_time.timehrs;
  // At most one line a cell an hour; a cell not sized yet (a test's step) always warns.
  const bool tracked = s.largebedlast.size() >= i;
  if (tracked && now - s.largebedlast(i) < 1.0) return;
  if (tracked) s.largebedlast(i) = now;
  ++s.nlargebed;
  const float dz = s.dzb(i), h = g_flow.h(i);
  const bool bymax = !(std::fabs(dz) > 0.5f * h);
  const float limit = bymax ? s.dzbmax : 0.5f * h;
  auto num = [](double v, int d) {
    std::string t = fmt::F(v, 16, d);
    t.erase(0, t.find_first_not_of(' '));
    return t;
  };
  DIAG_PRINT_WARNING("Large bed change: time " + sed::number4(now) + " hrs, cell " + fmt::I0(CELL_ID(g, i)) +
                     " at (" + num(g.x(i), 1) + ", " + num(g.y(i), 1) + ") m: " + num(dz, 4) + " m in the step, limit " +
                     num(limit, 4) + " m (" + (bymax ? "BED_CHANGE_MAX" : "half the depth") + ")");
}

std::vector<std::string> SED_END_LINES() {
  const SED_DEF& s = g_sed;
  std::vector<std::string> L;
  if (s.nexhausted > 0) {
    double v = 0.0;
    for (long k = 1; k <= s.exhvol.size(); ++k) v += s.exhvol(k);
    L.push_back("  - Exhausted bed columns (cell and class): " + fmt::I0(static_cast<int>(s.nexhausted)) +
                "; bed they could not give: " + fmt::ES(v, 10, 3) + " m3");
  }
  if (s.nlargebed > 0) L.push_back("  - Large bed change warnings: " + fmt::I0(static_cast<int>(s.nlargebed)));
  return L;
}

void SED_BED_APPLY() {
  SED_DEF& s = g_sed;
  GEO_DEF& g = g_geo;
  const int n = g.ncells;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    s.zbd(i) = s.zbd1(i) + static_cast<double>(s.dzb(i));
    g.zb(i) = static_cast<float>(s.zbd(i));
  }
}

void SED_BED_APPLY_CLASSES() {
  SED_DEF& s = g_sed;
  GEO_DEF& g = g_geo;
  const int n = g.ncells, ns = s.nsed;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    double d = 0.0;
    for (int k = 1; k <= ns; ++k) d += sed::class_change(i, k);
    s.zbd(i) = s.zbd1(i) + d;
    g.zb(i) = static_cast<float>(s.zbd(i));
  }
}

void SED_BED_REFRESH() {
  GEO_DEF& g = g_geo;
  SED_DEF& s = g_sed;
  if (s.dzbxentry.size() != g.dzbx.size()) s.dzbxentry.resize(g.dzbx.size(), 0.0f);
  if (s.dzbyentry.size() != g.dzby.size()) s.dzbyentry.resize(g.dzby.size(), 0.0f);
  for (long i = 1; i <= g.dzbx.size(); ++i) s.dzbxentry(i) = g.dzbx(i);
  for (long i = 1; i <= g.dzby.size(); ++i) s.dzbyentry(i) = g.dzby(i);
  DER_GRAD_EVAL(g_der.goa, 0, g.zb, g.dzbx, g.dzby);
  if (g.zbk.size() > 0) INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, g.zb, 0, g.zbk, g.dzbx, g.dzby);
}

std::string sed_iter_header() {
  return coupled_report() ? " Sediment: iter     Conc. residual   Bed Comp. residual"
                          : " Sediment: iter     Conc. residual";
}

std::string sed_iter_line() {
  const SED_DEF& s = g_sed;
  std::string l = "     " + fmt::I(s.itersed, 9) + "   " + fmt::ES(s.rsctmax, 13, 4);
  if (coupled_report()) return l + "    " + fmt::ES(s.rspbk, 13, 4) + "    ";
  return l + " ";
}

void SED_STEP_ALLOC() {
  SED_DEF& s = g_sed;
  const GEO_DEF& g = g_geo;
  const long nD = g.ncellsD;
  if (s.visksed.extent(1) != g.nfacemax || s.visksed.extent(2) != nD) s.visksed.resize(g.nfacemax, nD, 0.0f);
  for (Array1<float>* a : {&s.wphi, &s.wdphix, &s.wdphiy})
    if (a->size() != nD) a->resize(nD, 0.0f);
  if (s.ctkclip.extent(1) != nD || s.ctkclip.extent(2) != s.nsed) s.ctkclip.resize(nD, s.nsed, 0.0f);
  if (s.nsed > 1) {
    if (s.ctkrow.extent(1) != nD || s.ctkrow.extent(2) != s.nsed) s.ctkrow.resize(nD, s.nsed, 0.0);
    if (s.wown.extent(1) != nD || s.wown.extent(2) != 2) s.wown.resize(nD, 2, 0.0f);
    if (s.wadd.extent(1) != nD || s.wadd.extent(2) != 2) s.wadd.resize(nD, 2, 0.0f);
    if (s.wdelta.size() != nD) s.wdelta.resize(nD, 0.0f);
    if (s.rescalebed.size() != s.nsed) s.rescalebed.resize(s.nsed, 0.0);
    if (s.dzbkr.extent(1) != nD || s.dzbkr.extent(2) != s.nsed) s.dzbkr.resize(nD, s.nsed, 0.0);
    if (s.exhausted.extent(1) != nD || s.exhausted.extent(2) != s.nsed) sed::column_flags_alloc();
  }
  if (s.largebedlast.size() != nD) s.largebedlast.resize(nD, -1.0e30);
}

namespace {

// The row's own terms (time term, outflow and bed exchange, as COEFFSOURCESINK_C assembled them)
// are kept apart, and the source and diagonal are cleared for the deferred correction, the open
// boundaries and the structures to add theirs: each row then rounds only once, where the two are
// joined (join_rows), and what that rounding makes is known cell by cell.
void keep_own_terms() {
  SED_DEF& s = g_sed;
  FLOW_DEF& f = g_flow;
  const int n = g_geo.ncells;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    s.wown(i, 1) = f.su(i);
    s.wown(i, 2) = f.sp(i);
    f.su(i) = 0.0f;
    f.sp(i) = 0.0f;
  }
}

// The row handed to the solver: its own terms and what the transport, boundaries and structures
// added (kept in wadd).
void join_rows() {
  SED_DEF& s = g_sed;
  FLOW_DEF& f = g_flow;
  const int n = g_geo.ncells;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    s.wadd(i, 1) = f.su(i);
    s.wadd(i, 2) = f.sp(i);
    f.su(i) = s.wown(i, 1) + s.wadd(i, 1);
    f.sp(i) = s.wown(i, 2) + s.wadd(i, 2);
  }
}

// The row's own terms at the value x (kg/s into the water) in double, each the same quantity as
// the float row's: the sediment the cell gains (the time term), the net outflow of water carrying
// x, and the bed exchange.
double own_terms(int i, int ks, double x) {
  const SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const TIME_DEF& t = g_time;
  const bool two = t.ntsch == 1 || !s.Ctk2.allocated() || !s.btk2.allocated();
  const double c1 = two ? 1.0 : static_cast<double>(t.ctime1), a = g.areap(i);
  double q = 0.0;
  for (int k = 1; k <= g.ncface(i); ++k) q += f.flux(k, i);
  const double gain = a * (c1 * x * f.h(i) / s.btk(i, ks) - SED_HELD(i, ks)) / t.dtime;
  const double exchange = static_cast<double>(s.alphat(i)) * a * s.wsfall(ks) * (static_cast<double>(s.Ctkstar(i, ks)) - x);
  return exchange - gain - q * x;
}

// What the solved concentrations leave of each wet row of class ks (kg/s, in double): its own
// terms counted in double, what the transport, boundaries and structures added (as added, in
// float) and the face exchanges with the face coefficients the solve took. Nothing of the transport
// between cells is taken here (each face is one coefficient in both rows): what remains is the
// rounding of the float row and of the solved values, which the class's bed takes
// (BEDCHANGE_CLASSES) and the balance prints as such.
void row_imbalance(int ks) {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    double r = 0.0;
    if (f.iwet(i) != 0) {
      const double x = s.wphi(i);
      r = own_terms(i, ks, x) + static_cast<double>(s.wadd(i, 1)) + static_cast<double>(s.wadd(i, 2)) * x;
      for (int k = 1; k <= g.ncface(i); ++k)
        r += static_cast<double>(f.acoef(k, i)) * (static_cast<double>(s.wphi(g.cell2cell(k, i))) - x);
    }
    s.ctkrow(i, ks) = r;
  }
  // The size of the rows' terms (kg/s): the old level's sediment and the pick-up in the source,
  // the new level's, the outflow and the settling on the diagonal, and what the transport,
  // boundaries and structures added; their rounding is a fraction of it. In cell order on one
  // thread, so the sum does not depend on the thread count.
  double scale = 0.0;
  for (int i = 1; i <= n; ++i) {
    if (f.iwet(i) == 0) continue;
    const double x = std::fabs(static_cast<double>(s.wphi(i)));
    scale += std::fabs(static_cast<double>(s.wown(i, 1))) + std::fabs(static_cast<double>(s.wown(i, 2))) * x +
             std::fabs(static_cast<double>(s.wadd(i, 1))) + std::fabs(static_cast<double>(s.wadd(i, 2))) * x;
  }
  if (s.rowscale.size() != s.nsed) s.rowscale.resize(s.nsed, 0.0);
  s.rowscale(ks) = scale * static_cast<double>(s.morfac) * g_time.dtime / static_cast<double>(s.rhosed);
}

}  // namespace

void COEFFSOURCESINK_C(float (*fn)(float, float), int ks) {
  SED_DEF& s = g_sed;
  FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const TIME_DEF& t = g_time;
  const int n = g.ncells;
  const Array2<float>& p1 = s.pbk(1);
  const bool two = t.ntsch == 1 || !s.Ctk2.allocated() || !s.btk2.allocated();
  const float dt = t.dtime, c1 = t.ctime1, c2 = t.ctime2, c3 = t.ctime3;
  const float ws = s.wsfall(ks);
  const double rhos = static_cast<double>(s.rhosed) * (1.0 - static_cast<double>(s.poros));
  const double dtm = static_cast<double>(dt) * std::max(s.morfac, 1.0f);
  const int nlayers = static_cast<int>(std::min<long>(s.nlay, std::min<long>(s.pbk.size(), s.db.extent(2))));
  const bool layered = !s.singlesize && s.nsed > 1 && nlayers >= 1 && s.pbk1.extent(1) >= n && s.db1.extent(1) >= n;
  int bad = n + 1;  // lowest cell with an unusable coefficient
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    // The time term in conservative form: the new level's sediment less what the cell held
    // (nothing when it was dry), and the net outflow of water carrying the cell's own value,
    // which the face coefficients count back for the faces that bring water in. The face
    // fluxes and the structures (STRUCT_CTK) alone carry sediment between cells, so the step
    // keeps the mass also where the levels and fluxes do not meet the continuity exactly (cells
    // that wet or dry, a flow stopped before its tolerance, the water a structure moved).
    // The source and diagonal are formed in double and rounded once, so that the float row
    // misses its exact value by a single rounding (which the bed of a mixture's class takes).
    const double W = static_cast<double>(f.iwet(i)) * g.areap(i) / dt;
    double q = 0.0;
    for (int k = 1; k <= g.ncface(i); ++k) q += f.flux(k, i);
    double su = 0.0;
    if (f.iwet1(i) == 0)
      su = 0.0;
    else if (two)
      su = W * f.h1(i) * s.Ctk1(i, ks) / s.btk1(i, ks);
    else
      su = W * (static_cast<double>(c2) * f.h1(i) * s.Ctk1(i, ks) / s.btk1(i, ks) -
                static_cast<double>(c3) * f.h2(i) * s.Ctk2(i, ks) / s.btk2(i, ks));
    double sp = -(W * (two ? 1.0 : static_cast<double>(c1)) * f.h(i) / s.btk(i, ks) + static_cast<double>(f.iwet(i)) * q);

    // Capacity limited by what one step may erode: the class's share of the bed above the
    // hard bottom, no more than dzbmax, and of a mixture no more than the mixing layer and
    // the layers beneath hold of the class.
    const float a = s.alphat(i) * ws + 1.0e-20f;
    const float p = p1(i, ks);
    const float e = std::min(g.zb(i) - s.hardzb(i), s.dzbmax);
    double held = rhos * p * e;
    if (layered) {
      double col = static_cast<double>(s.pbk1(i, ks)) * s.db1(i, 1);
      for (int l = 2; l <= nlayers; ++l) col += static_cast<double>(s.pbk(l)(i, ks)) * s.db(i, l);
      held = std::min(held, rhos * std::max(col, 0.0));
    }
    const float cmaxv = static_cast<float>(
        static_cast<double>(s.Sb(i, ks)) / a + static_cast<double>(s.Ctk(i, ks)) +
        held / (dtm * a));
    s.CtstarP(i, ks) = std::min(s.CtstarP(i, ks), std::max(cmaxv, 0.0f) / std::max(p, 1.0e-6f));
    s.Ctkstar(i, ks) = s.CtstarP(i, ks) * p;

    const double src = static_cast<double>(s.alphat(i)) * g.areap(i) * ws;
    su += s.Ctkstar(i, ks) * src;
    sp -= src;
    f.su(i) = static_cast<float>(su);
    f.sp(i) = static_cast<float>(sp);
    if (f.iwet(i) == 0) {
      // A dry cell holds no suspended sediment: what it held when it dried went to its bed.
      f.su(i) = 0.0f;
      f.sp(i) = -1.0f;
    }
  }
  SED_FACE_COEFS(fn, ks);
#pragma omp parallel for schedule(static) reduction(min : bad)
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= g.ncface(i); ++k)
      if (!(std::fabs(f.acoef(k, i)) <= 1.0e20f)) bad = std::min(bad, i);
  if (bad <= n) {
    DIAG_PRINT_VAR(bad, 4, g_flow.iter);
    DIAG_PRINT_ERROR("Problem calculating transport capacity");
  }
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i)
    if (f.iwet(i) == 0) s.Ctk(i, ks) = 0.0f;
}

double SED_HELD(int i, int ks) {
  const SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const TIME_DEF& t = g_time;
  if (f.iwet1(i) == 0) return 0.0;
  const double m1 = static_cast<double>(s.Ctk1(i, ks)) * f.h1(i) / s.btk1(i, ks);
  const bool two = t.ntsch == 1 || !s.Ctk2.allocated() || !s.btk2.allocated();
  if (two) return m1;
  const double m2 = static_cast<double>(s.Ctk2(i, ks)) * f.h2(i) / s.btk2(i, ks);
  // A cell that dries gives what the earlier steps' time terms left in it: with ctime1 - ctime2
  // + ctime3 = 0 they sum to ctime1 of the last level less ctime3 of the one before.
  return (f.iwet(i) == 0 ? t.ctime1 : t.ctime2) * m1 - t.ctime3 * m2;
}

void BOUND_C(int ks) {
  SED_DEF& s = g_sed;
  FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const BND_DEF& b = g_bnd;
  Array2<float>& p1 = s.pbk(1);
  const bool pbkghost = p1.extent(1) >= g.ncellsD;
  long nfaces = 0;
  for (int m = 1; m <= b.nbndstr && m <= b.bnd_str.size(); ++m) nfaces += b.bnd_str(m).nbndcells;
  if (s.bndsedcoef.extent(1) != nfaces || s.bndsedcoef.extent(2) != s.nsed) s.bndsedcoef.resize(nfaces, s.nsed, 0.0f);
  long at = 0;
  for (int m = 1; m <= b.nbndstr && m <= b.bnd_str.size(); ++m) {
    const BND_TYPE& str = b.bnd_str(m);
    for (int j = 1; j <= str.nbndcells; ++j) {
      const int i = str.cells(j), k = str.faces(j), gh = g.cell2cell(k, i);
      ++at;
      s.bndsedcoef(at, ks) = 0.0f;
      if (f.iwet(i) != 1) continue;
      if (f.flux(k, i) < 0.0f) {
        const float c = p1(i, ks) * s.CtstarP(gh, ks);
        s.Ctk(gh, ks) = c;
        f.su(i) += c * f.acoef(k, i);
        f.sp(i) -= f.acoef(k, i);
        s.bndsedcoef(at, ks) = f.acoef(k, i);
      } else {
        s.Ctk(gh, ks) = s.Ctk(i, ks);
        if (pbkghost) p1(gh, ks) = p1(i, ks);
      }
      f.acoef(k, i) = 0.0f;
    }
  }
  STRUCT_CTK(ks);
}

void SED_CONCDEPTHCHANGE() {
  SED_DEF& s = g_sed;
  FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells, ns = s.nsed;
  const float hdry2 = 2.0f * f.hdry;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const float hold = f.h(i);
    const float hnew = std::max(f.hdry, f.p(i) * f.gravinv - g.zb(i));
    f.h(i) = hnew;
    // A wet cell keeps its sediment (concentration x depth) whatever its depth.
    if ((f.iwet(i) == 1 || (hnew > hdry2 && hold > hdry2)) && hnew > 0.0f) {
      const float r = hold / hnew;
      for (int k = 1; k <= ns; ++k) s.Ctk(i, k) *= r;
    }
  }
}

namespace {

// One step of iterative refinement of a closing solve: a float solver sees the row's residual only
// to its own rounding, so the residual is taken in double at the solved values, the row is solved
// for the correction and the values take it. Ghost cells keep their boundary values.
void refine(const SOLVE_CONTROLS& c) {
  SED_DEF& s = g_sed;
  FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  const long nD = g.ncellsD;
#pragma omp parallel for schedule(static)
  for (long i = 1; i <= nD; ++i) s.wdelta(i) = 0.0f;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    double r = 0.0;
    if (f.iwet(i) != 0) {
      const double x = s.wphi(i);
      r = static_cast<double>(f.su(i)) + static_cast<double>(f.sp(i)) * x;
      for (int k = 1; k <= g.ncface(i); ++k)
        r += static_cast<double>(f.acoef(k, i)) * (static_cast<double>(s.wphi(g.cell2cell(k, i))) - x);
    }
    f.su(i) = static_cast<float>(r);
  }
  SOLVE(c, f.acoef, f.su, f.sp, s.rescell, s.wdelta, 4, 0.0f, false, kClosingReduction);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (f.iwet(i) != 0) s.wphi(i) += s.wdelta(i);
    f.su(i) = s.wown(i, 1) + s.wadd(i, 1);  // the row as joined
  }
}

// One solve of class ks in an outer iteration: assembly, boundary values, the solve, a mixture's
// row imbalance, the limits 0 and cmax, and the gradients. Returns whether its residual is within
// the float resolution of its values.
bool solve_class(CoefFunction fn, int ks, bool closing = false) {
  SED_DEF& s = g_sed;
  FLOW_DEF& f = g_flow;
  const int n = g_geo.ncells;
  const bool single = s.singlesize;
  COEFFSOURCESINK_C(fn, ks);
  if (!single) keep_own_terms();
  to_column(s.Ctk, ks, s.wphi);
  to_column(s.dCtkx, ks, s.wdphix);
  to_column(s.dCtky, ks, s.wdphiy);
  class_defcor();
  BOUND_C(ks);
  to_column(s.Ctk, ks, s.wphi);  // with the boundary values of the ghost cells
  if (g_diag.debugmode) CHECK_VARIABLES(4);
  if (!single) join_rows();
  if (closing) {
    // The closing solve of a mixture's class: the row itself (no under-relaxation), solved to
    // kClosingReduction of its start residual and refined, so that what the row leaves is its
    // rounding.
    s.closerelax = f.relaxsolv;
    s.closerelax(4) = 1.0f;
    s.closemaxit = f.maxitsolv;
    s.closemaxit(4) = std::max(kClosingSweeps, 4 * f.maxitsolv(4));
    const SOLVE_CONTROLS c{f.iwet,     s.closerelax, f.ressolv, s.closemaxit, f.maxitsolv0,
                           f.sorconst, f.iter,       g_time.dtime, g_hot.hotout};
    SOLVE(c, f.acoef, f.su, f.sp, s.rescell, s.wphi, 4, 0.0f, false, kClosingReduction);
    for (int m = 1; m <= kRefinements; ++m) refine(c);
  } else {
    SOLVE(flow_solve_controls(), f.acoef, f.su, f.sp, s.rescell, s.wphi, 4);
  }
  if (g_solv.convstat == 0) WRITE_DEBUG();
  if (!single) row_imbalance(ks);
  s.rsctmax = std::max(s.rsctmax, f.ressolv(4));
  const float cmax = s.cmax;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    s.rsct(i) = std::min(s.rsct(i), s.rescell(i));
    const float c = f.iwet(i) == 0 ? 0.0f : std::min(std::max(s.wphi(i), 0.0f), cmax);
    s.ctkclip(i, ks) = c - s.wphi(i);
    s.wphi(i) = c;
  }
  from_column(s.wphi, ks, s.Ctk);
  DER_GRAD_EVAL(g_der.gow, g_der.nlim, s.wphi, s.wdphix, s.wdphiy);
  from_column(s.wdphix, ks, s.dCtkx);
  from_column(s.wdphiy, ks, s.dCtky);
  return single || f.ressolv(4) <= s.ctkround(ks);
}

// The stop rule of the outer iterations, tested from half the allowed iterations on (or once the
// concentrations' residual vanishes).
bool iterations_done(bool at_roundoff, float rsct_first, float rspbk_first) {
  SED_DEF& s = g_sed;
  const bool single = s.singlesize;
  if (!(s.itersed >= s.maxitersed / 2 || s.rsctmax < 1.0e-13f)) return false;
  // A residual is done below its tolerance or once it stagnates: it changes by no more than
  // 1 % (or 1e-8) from the last test, or no longer falls. The tolerances bound the accuracy.
  // A mixture's residuals fall steadily instead (the composition, relaxed by half in each
  // iteration, converges as 2^-k, and the class concentrations coupled to it at that pace),
  // so they stagnate by the same 1 % measured against the step: each is done at 1 % of its
  // first iteration's value. They are also done within a few float steps of the values they
  // measure (the classes' concentrations, the fractions), which single precision resolves no
  // further.
  if (single) {
    if (settled(s.rsctmax, s.rsctold, s.tolconc, false)) return true;
  } else {
    const bool conc = s.rsctmax <= kRelChange * rsct_first || at_roundoff ||
                      settled(s.rsctmax, s.rsctold, s.tolconc, false);
    const float tolcomp = std::max(s.tolcomp, kRoundoff * kFloatEps);
    const bool comp = s.rspbk <= kRelChange * rspbk_first ||
                      settled(s.rspbk, s.rspbkold, tolcomp, s.itersed > s.maxitersed / 2);
    if (conc && comp) return true;
    s.rspbkold = s.rspbk;
  }
  s.rsctold = s.rsctmax;
  return false;
}

// The step's bed: the update, avalanching, the dummy cells' bed and the gradients, the
// concentrations rescaled to the new depths, and the face depths and friction over the changed
// bed; without morphology the step's bed changes are cleared.
void step_bed(bool single) {
  SED_DEF& s = g_sed;
  const int n = g_geo.ncells, ns = s.nsed;
  if (s.calcmorph) {
    if (single) {
      bed_takes_clipped();
      settle_dried_cells();
    }
    bed_update(single);
    if (s.avalanche) {
      AVALANCHE();
      bed_apply(single);  // the avalanche's share of the bed change, in double
      SED_CHECK_STATE("AVALANCHE");
    }
    BNDZB();  // the dummy cells' bed for the gradients and face values below
    SED_BED_REFRESH();
    if (single) SED_CONCDEPTHCHANGE();
    else depth_change_to_bed();
    open_dummy_depths();
    // The next step starts from the face depths and the friction over the changed bed, as a run
    // continued from a hot-start file here does.
    FLOW_GRAD_INTERP();
    FRIC_EVAL();
    SED_CHECK_STATE("the bed update");
  } else {
    const bool multi = ns > 1 && s.dzbk.allocated();
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
      s.dzb(i) = 0.0f;
      if (multi)
        for (int k = 1; k <= ns; ++k) s.dzbk(i, k) = 0.0f;
    }
  }
}

}  // namespace

void SED_IMP() {
  SED_DEF& s = g_sed;
  FLOW_DEF& f = g_flow;
  GEO_DEF& g = g_geo;
  const TIME_DEF& t = g_time;
  const int n = g.ncells, ns = s.nsed;
  SED_STEP_ALLOC();
  bed_start();
  if (s.sedbalance) SED_BALANCE_START();

  // Once per step, from the flow of the step.
  HIDEXP_EVAL();
  if (s.ibedslope == 1) BEDSLOPECOR_DEY();
  SED_CAPACITY();
  face_diffusivity();
  if (s.ibedslope == 2) BEDSLOPECOR_BAILARD();
  SEDBND_EVAL();
  s.calcmorph = s.morfac >= 1.0e-6f && t.timehrs >= s.tmorphstart;
  s.calcbedcomp = s.calcbedcomp && s.tbedcompstart <= t.timehrs;
  ADAPTCOEF();
  if (s.btkprofile == 1) BTKLOGEXP();
  else if (s.btkprofile == 2) BTKLOGROUSE();
  if (ns > 1) MIXING_LAYER();

  if (ns > 1) roundoff_levels();

  console(sed_iter_header());
  s.rsctold = 0.0f;
  s.rspbkold = 0.0f;
  s.rsctmax = 0.0f;
  s.rspbk = 0.0f;
  CoefFunction fn = coef_function(f.advscheme);
  const bool single = s.singlesize;
  float rsct_first = 0.0f, rspbk_first = 0.0f;  // the mixture's residuals of the first iteration
  for (s.itersed = 1; s.itersed <= s.maxitersed; ++s.itersed) {
    s.rsctmax = 0.0f;
    s.rspbk = 0.0f;
    // Without the slope term nothing else clears the bed source before the wave transport
    // adds to it.
    if (!s.bedslope) s.Sb.fill(0.0f);
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) s.rsct(i) = 0.0f;
    bool at_roundoff = true;  // every class's residual within the float resolution of its values
    for (int ks = 1; ks <= ns; ++ks) {
      if (!solve_class(fn, ks)) at_roundoff = false;
    }
    if (s.bedslope) BEDSLOPE();
    if (s.wavesedtrans) SED_WAVE();
    if (single) BEDCHANGE();
    else BEDCHANGESORT();
    STRUCT_DZB();
    CHECK_HARDBOTTOM();
    if (s.itersed == 1 || s.itersed % 10 == 0) console(sed_iter_line());

    if (s.itersed == 1) {
      rsct_first = s.rsctmax;
      rspbk_first = s.rspbk;
    }
    if (iterations_done(at_roundoff, rsct_first, rspbk_first)) break;
  }
  f.ressolv(4) = s.rsctmax;
  if (!single) {
    // The outer iterations solved each class's row under-relaxed and to a thousandth of its
    // residual: what that leaves unbalanced is sediment made or lost. A closing solve of each row
    // at the final composition, unrelaxed and to its rounding, gives the concentrations the bed
    // exchange and the balance take.
    const float rsct = s.rsctmax;
    for (int ks = 1; ks <= ns; ++ks) solve_class(fn, ks, true);
    s.rsctmax = rsct;
    f.ressolv(4) = rsct;
    BEDCHANGE_CLASSES();
    STRUCT_DZB();
    structure_remainders();
    if (s.calcmorph) {
      // The bed's share of the limits and of the cells that dried, before the layers take the
      // class changes, so that the composition holds every class change of the step.
      bed_takes_clipped();
      settle_dried_cells();
    }
    MIXING_LAYER_TAKES();
    if (s.calcbedcomp) sed::split_merge_layers();
    SED_CHECK_STATE("MIXING_LAYER_TAKES");
  }

  {
    DiagFile& d = diag_file();
    const bool was_open = d.is_open();
    if (was_open || d.open_append()) {
      d.write_line_as_is(sed_iter_header());
      d.write_line_as_is(sed_iter_line());
      if (!was_open) d.close();
    }
    if (s.itersed % 10 != 0 && s.itersed < s.maxitersed - 1) console(sed_iter_line());
  }
  if (!single) {
    SEDPERCENTILE(50, s.d50);
    SEDPERCENTILE(90, s.d90);
  }

  if (s.sedbalance && s.calcmorph) SED_BALANCE_EFFLUX();
  step_bed(single);
  SED_TOTAL();
  SED_STEP_STAT();
  if (ns >= 2) DIAG_PRINT_MESSAGE(g_diag.msg);
  if (s.sedbalance && s.calcmorph) SED_BALANCE();
  BNDZB();
}

}  // namespace tqr
