// Linear-solve driver: under-relaxation, normalised residual, solver dispatch and the NaN check;
// and the solver start-up that settles the solver type and builds the compressed-row matrix.
#include <algorithm>
#include <cmath>
#include <string>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "schemes/vector_kernels.h"
#include "solvers/solvers.h"
#include "solvers/solvers_lib.h"
#include "utilities/diag_lib.h"

namespace tqr {

namespace {

Array1<float> g_ap;     // relaxed diagonal of the equation in hand (active cells)
Array1<double> g_part;  // block sums of the residual

}  // namespace

void SOLV_INIT() {
  // Settle the solver type before any storage is prepared. The five-point solvers use faces 1..4
  // in Cartesian order only; on any other grid they would solve a different equation.
  int& isolv = g_solv.isolv;
  if (isolv >= 6 && isolv <= 8 && !fivepoint_grid()) {
    DIAG_PRINT_WARNING("Matrix solver " + solver_name(isolv) + " requires a grid of regular Cartesian cells",
                       "  Using GMRES");
    isolv = 4;
  }
  PRECOND_RESET();
  if (isolv < 3 || isolv > 5) return;
  g_solv.ilufill = isolv == 4 ? 8 : 35;
  CSR_ALLOC();
}

void SOLVE(const Array2<float>& acoef, Array1<float>& su, const Array1<float>& sp, Array1<float>& res,
           Array1<float>& phi, int ieq) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const int n = g.ncells;
  ensure_size(g_ap, n);
  Array1<float>& ap = g_ap;

  const float alpha = f.relaxsolv(ieq);
  const float ralpha = 1.0f / alpha, oma = 1.0f - alpha;
  const Array1<int>& iwet = f.iwet;
  // The relaxed diagonal, the relaxation source and the normalised residual in one pass; the
  // residual's sum of squares by fixed blocks (the same for any thread count).
  const int nb = sum_blocks(n);
  ensure_size(g_part, nb);
  double* part = g_part.data();
#pragma omp parallel for schedule(static)
  for (int b = 0; b < nb; ++b) {
    double sq = 0.0;
    for (int i = b * kSumBlock + 1, e = std::min(n, (b + 1) * kSumBlock); i <= e; ++i) {
      const int nf = g.ncface(i);
      float S = 0.0f, T = 0.0f;
      for (int k = 1; k <= nf; ++k) {
        const float a = acoef(k, i);
        S += a;
        T += a * phi(g.cell2cell(k, i));
      }
      ap(i) = (S - sp(i)) * ralpha;
      su(i) = su(i) + oma * phi(i) * ap(i);
      const float r = static_cast<float>(iwet(i)) * (T + su(i) - phi(i) * ap(i)) / ap(i);
      res(i) = r;
      sq += static_cast<double>(r) * r;
    }
    part[b] = sq;
  }
  double sq = 0.0;
  for (int b = 0; b < nb; ++b) sq += part[b];
  const float resid = std::sqrt(static_cast<float>(sq) / static_cast<float>(n));
  f.ressolv(ieq) = resid;
  g_solv.convstat = 1;

  // Quiet comparisons: a NaN residual selects the plain branch instead of trapping.
  Array1<int>& nit = f.maxitsolv;
  const float sor = f.sorconst;
  g_solv_eq = ieq;  // the Krylov solvers keep a preconditioner per equation
  switch (g_solv.isolv) {
    case 1:
      GAUSS_SEIDEL(nit(ieq), acoef, ap, su, phi);
      break;
    case 2:
      if (ieq == 1 && std::isless(resid, 0.001f)) SOLV_SSOR(nit(ieq), sor, acoef, ap, su, phi);
      else SOLV_SGS(nit(ieq), acoef, ap, su, phi);
      break;
    case 3:
      PBICGSTAB(nit(ieq), acoef, ap, su, phi);
      break;
    case 4:
      PGMRES(nit(ieq), acoef, ap, su, phi);
      break;
    case 5:
      if (ieq == 1 && std::isgreater(resid, 0.0001f)) {
        PBICGSTAB(nit(ieq), acoef, ap, su, phi);
      } else {
        const Array1<int>& nit0 = f.maxitsolv0;
        for (int q = 1; q <= 3; ++q) nit(q) = 4 * nit0(q);
        nit(4) = 3 * nit0(2);
        nit(5) = 3 * nit0(3);
        nit(6) = 3 * nit0(3);
        if (ieq == 1 && std::isless(resid, 0.001f)) GAUSS_SEIDEL_SOR(nit(ieq), sor, acoef, ap, su, phi);
        else GAUSS_SEIDEL(nit(ieq), acoef, ap, su, phi);
        for (int q = 1; q <= 3; ++q) nit(q) = nit0(q);
      }
      break;
    case 6:
      SIP5(nit(ieq), acoef, ap, su, phi);
      break;
    case 7:
      if (ieq == 1) ICCG5(nit(ieq), acoef, ap, su, phi);
      else SIP5(nit(ieq), acoef, ap, su, phi);
      break;
    case 8:
      if (ieq == 1) ICCG5(nit(ieq), acoef, ap, su, phi);
      else ICCGSTAB5(nit(ieq), acoef, ap, su, phi);
      break;
    default:  // ADI and unknown types: no solver
      break;
  }
  g_solv_eq = 0;

  if (g_diag.debugmode) {
    for (int i = 1; i <= n; ++i) {
      if (ISNANKIND(phi(i))) {
        console_line("isnan(phi(i))");
        DIAG_PRINT_VAR(i, ieq);
        g_solv.convstat = 0;
        return;
      }
    }
  }
}

}  // namespace tqr
