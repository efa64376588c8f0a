// Convergence and failure checks of the implicit outer iterations.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "output/output.h"
#include "schemes/vector_kernels.h"
#include "solvers/solvers.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

namespace {

// Reason line of a decision (debug mode only): code, iteration and the values that decided it.
void reason(int code, std::initializer_list<float> values) {
  if (!g_diag.debugmode) return;
  std::string line = fmt::I(code, 3) + " " + fmt::I(g_flow.iter, 5);
  for (float v : values) line += "   " + fmt::ES(v, 12, 5);
  DIAG_PRINT_MESSAGE(line);
}

}  // namespace

void CHECK_CONV(bool at_floors, int from) {
  FLOW_DEF& f = g_flow;
  int& convstat = g_solv.convstat;
  const int iter = f.iter - from, maxit = f.maxit;
  const float resp = f.ressolv(1);
  const float resuv = std::max(f.ressolv(2), f.ressolv(3));
  const float resmax = std::max(resp, resuv);
  convstat = 1;
  if (iter < 3) {
    for (int k = 1; k <= 3; ++k) {
      f.resref(k) = std::max(f.ressolv(k), 1.0e-15f);
      f.reslast(k) = f.resref(k);
    }
  }
  // A residual that is not a finite number fails every ordered test below; it is divergence.
  if (!std::isfinite(f.ressolv(1)) || !std::isfinite(f.ressolv(2)) || !std::isfinite(f.ressolv(3)) ||
      resmax > 5.0f) {
    convstat = 0;
    return;
  }
  // At least six outer iterations, unless from the second on an iteration's solves all started
  // close enough to their floors to end under them: that iteration ends the step.
  if (iter < 6 && !(at_floors && iter >= 2)) return;
  if (g_diag.debugmode && (resmax > 0.1f || std::fabs(f.ustat) > f.velmax ||
                           std::fabs(f.vstat) > f.velmax || std::fabs(f.pstat) > f.wsemax)) {
    convstat = 0;
    return;
  }
  if (at_floors && iter >= 2) {
    convstat = 2;
    return reason(5, {resp, resuv});
  }
  // The velocity is one field: its residual (the larger component's) against its reference (the
  // larger component's at the second iteration). A component at rest by symmetry (V along a
  // channel in x) starts at rounding, which differs with the pressure preconditioner by orders of
  // magnitude; a ratio to it would call a step diverged as one preconditioner's rounding fell.
  f.ratp = resp / f.resref(1);
  f.ratuv = resuv / std::max(f.resref(2), f.resref(3));
  const float ratp = f.ratp, ratuv = f.ratuv;
  const bool last = iter == maxit;
  const int reduce = g_time.adaptdt ? 3 : 0;

  if ((ratp >= 10.0f * f.pdivres || ratuv >= 10.0f * f.vdivres) && resp > f.ptgtres) {
    convstat = 0;
    return reason(2, {ratp, ratuv, resp});
  }
  if (last && (ratp >= f.pdivres || ratuv >= f.vdivres) && resp > f.pmaxres) {
    convstat = 0;
    return reason(4, {ratp, ratuv, resp});
  }
  if (last && (ratp >= f.pdivres / 5.0f || ratuv >= f.vdivres / 5.0f) && resp > f.ptgtres) {
    convstat = reduce;
    return reason(12, {ratp, ratuv, resp});
  }
  if (resp <= f.pfloor && resuv <= f.vfloor) {
    convstat = 2;
    return reason(5, {resp, resuv});
  }
  if (last && (resp > f.pmaxres || resuv > f.vmaxres)) {
    convstat = 0;
    return reason(8, {resp, resuv});
  }
  if (last && (resp > f.ptgtres || resuv > f.vtgtres)) {
    convstat = reduce;
    return reason(13, {ratp, ratuv, resp, resuv});
  }

  // Stagnation: at even iterations past half the limit, stop when the residuals no longer drop.
  if (iter > maxit / 2 && iter % 2 == 0) {
    f.dresp = f.reslast(1) - resp;
    f.dresuv = std::max(f.reslast(2), f.reslast(3)) - resuv;
    if (f.dresp < 0.0f || f.dresuv < 0.0f) return;
    if (f.dresp <= f.pfloor && f.dresuv <= f.vfloor) {
      convstat = 2;
      return reason(9, {f.dresp, f.dresuv, resp, resuv});
    }
    for (int k = 1; k <= 3; ++k) f.reslast(k) = f.ressolv(k);
  }
}

void STEP_FLOORS() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const int n = g.ncells;
  float uvbig = 0.0f, duvbig = 0.0f;
  // Largest magnitudes: the same for any order, so for any thread count.
#pragma omp parallel for schedule(static) reduction(max : uvbig, duvbig)
  for (int i = 1; i <= n; ++i) {
    if (f.iwet(i) == 0) continue;
    uvbig = std::max(uvbig, std::max(std::fabs(f.u(i)), std::fabs(f.v(i))));
    duvbig = std::max(duvbig, std::max(std::fabs(f.u(i) - f.u1(i)), std::fabs(f.v(i) - f.v1(i))));
  }
  // A velocity residual cannot settle below a few units in the last place of the velocities, nor
  // need it settle below a small part of what the step changes them; a floor under both only
  // makes the outer iterations run on. The pressure correction keeps its card floor: its residual
  // is the continuity defect, which the water balance takes to round-off. A card floor of 0 asks
  // for no floor and keeps it.
  constexpr float kUlps = 4.0f * std::numeric_limits<float>::epsilon();
  constexpr float kOfChange = 1.0e-5f;
  f.pfloor = f.pminres;
  f.vfloor = f.vminres > 0.0f ? std::max({f.vminres, kUlps * uvbig, kOfChange * duvbig}) : 0.0f;
}

void CHECK_MOMENTUM() {
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  int& convstat = g_solv.convstat;
  convstat = 1;
  auto fault = [&](int i, int ieq, const char* what, const char* eq) {
    DIAG_PRINT_WARNING(what, eq);
    DIAG_PRINT_VAR(i, ieq, f.iter);
    convstat = 0;
  };
  for (int i = 1; i <= g.ncells; ++i) {
    if (ISNANKIND(f.su(i))) fault(i, 2, "Source term su(i) = NaN", "for U velocity component");
    if (ISNANKIND(f.sv(i))) fault(i, 3, "Source term sv(i) = NaN", "for V velocity component");
    if (ISNANKIND(f.spu(i))) fault(i, 2, "Source term spu(i) = NaN", "for U velocity component");
    if (ISNANKIND(f.spv(i))) fault(i, 3, "Source term spv(i) = NaN", "for V velocity component");
    for (int k = 1; k <= g.ncface(i); ++k) {
      if (ISNANKIND(f.acoef(k, i)))
        fault(i, 2, "Coefficient term acoef(k,i) = NaN", "for velocity fields");
      if (f.iwet(i) == 0 || f.iwet(g.cell2cell(k, i)) == 0) {
        if (std::fabs(f.flux(k, i)) > 1.0e-15f) {
          DIAG_PRINT_WARNING("Non-zero flux between at dry boundary");
          DIAG_PRINT_VAR(i, 2, f.iter);
          convstat = 0;
        }
        if (std::fabs(f.acoef(k, i)) >= 1.0e-15f) {
          DIAG_PRINT_WARNING("Non-zero coefficient at dry boundary for velocity fields");
          DIAG_PRINT_VAR(i, 2, f.iter);
          convstat = 0;
        }
      }
    }
  }
  if (convstat == 0) WRITE_DEBUG();
}

void CHECK_VARIABLES(int ieq) {
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  int& convstat = g_solv.convstat;
  convstat = 1;
  bool dumped = false;
  auto fault = [&](int i, const char* what) {
    console_line(what);
    DIAG_PRINT_VAR(i, ieq, f.iter);
    convstat = 0;
  };
  for (int i = 1; i <= g.ncells; ++i) {
    if (ISNANKIND(f.su(i))) fault(i, "su(i)=NaN");
    if (ISNANKIND(f.sp(i))) fault(i, "sp(i)=NaN");
    for (int k = 1; k <= g.ncface(i); ++k)
      if (ISNANKIND(f.acoef(k, i))) fault(i, "acoef(k,i)=NaN");
    if (convstat == 0 && !dumped) {
      WRITE_DEBUG();
      dumped = true;
    }
  }
}

void FLOW_PRED() {}

}  // namespace tqr
