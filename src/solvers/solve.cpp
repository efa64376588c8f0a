// Linear-solve driver: under-relaxation, normalised residual, solver dispatch and the NaN check;
// and the solver start-up that settles the solver type and builds the compressed-row matrix.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "geospatial/geo.h"
#include "schemes/vector_kernels.h"
#include "solvers/solvers.h"
#include "solvers/solvers_lib.h"
#include "utilities/diag_lib.h"

namespace tqr {

namespace {

Array1<float> g_ap;                 // relaxed diagonal of the equation in hand (active cells)
Array1<double> g_part;              // block sums of the residual
Array1<int> g_wetpart;              // block counts of the wet rows
Array1<float> g_maxpart;            // block maxima of the residual's magnitude, dry cells' own included
Array1<std::uint64_t> g_keypart;    // block sums of the wet-set key
std::array<long, 6> g_skips{};      // solves skipped by their floor, per equation
std::array<long, 6> g_polishes{};   // solves at their floor in the mean only, per equation
std::array<long, 6> g_near{};       // solves that ended (or, unjudged, started close enough to end) under their floor
constexpr float kNeverSkip = std::numeric_limits<float>::infinity();
constexpr float kNearFloor = 0.1f / kSolvRelTarget;

// The pressure correction's solve judges its residual by the root mean square over its wet rows
// (its floor tests, the residual it reached, the solver chosen by residual): its dry rows are
// identity rows with no source (residual 0 by definition), and counting them would make the
// mean smaller, and the wet block's solve looser, the more of the grid is dry. The momentum and
// transport equations keep the mean over every row: the outer iterations' divergence limit (a
// residual above 5) reads the velocity's, and over the wet rows alone the first iteration of a
// wetting step, whose just-wetted cells start far off, would trip it. The residual reported in
// ressolv stays the mean over every row for every equation: the outer iterations compare it with
// absolute limits set on that mean (the divergence limit, the pressure's target residual), and
// over the wet rows a mostly dry grid's first pressure residual can stay above the divergence
// limit however small the step.
constexpr bool wet_row_mean(int ieq) { return ieq == 1; }

// The root mean square of the normalised residual from the block sums of the last pass, over the
// wet rows or over all n rows; 0 with no wet row.
float block_rms(int nb, int n, bool wet_rows) {
  double sq = 0.0;
  long nwet = 0;
  for (int b = 0; b < nb; ++b) {
    sq += g_part(b + 1);
    nwet += g_wetpart(b + 1);
  }
  const long rows = wet_rows ? nwet : n;
  return rows > 0 ? std::sqrt(static_cast<float>(sq) / static_cast<float>(rows)) : 0.0f;
}

// The relaxed diagonal, the relaxation source and the normalised residual in one pass; the
// residual's sum of squares and the count of wet rows by fixed blocks (the same for any thread
// count). With kKey the pass also sums the wet-set key the preconditioner set-up compares
// (integer sums that wrap, so the key does not depend on the blocks either).
template <bool kKey>
void relax_pass(const Array1<int>& iwet, const Array2<float>& acoef, Array1<float>& su, const Array1<float>& sp, Array1<float>& res,
                const Array1<float>& phi, Array1<float>& apa, float ralpha, float oma) {
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  const int nb = sum_blocks(n);
  const Raw2<const float> A = raw2(acoef);
  const Raw2<const int> C = raw2(g.cell2cell);
  const int* __restrict ncf = raw1(g.ncface);
  const int* __restrict wet = raw1(iwet);
  const float* spp = raw1(sp);
  const float* x = raw1(phi);
  float* sup = raw1(su);
  float* __restrict ap = raw1(apa);
  float* rp = raw1(res);
  double* part = g_part.data();
  int* wpart = g_wetpart.data();
  float* mpart = g_maxpart.data();
  std::uint64_t* kpart = g_keypart.data();
#pragma omp parallel for schedule(static)
  for (int b = 0; b < nb; ++b) {
    double sq = 0.0;
    float big = 0.0f;
    int nwet = 0;
    std::uint64_t key = 0;
    for (int i = b * kSumBlock + 1, e = std::min(n, (b + 1) * kSumBlock); i <= e; ++i) {
      const float* __restrict a = A.col(i);
      const int* __restrict c = C.col(i);
      const int nf = ncf[i];
      const float S = face_total(a, nf);
      const float T = face_sum(a, c, nf, x);
      const float api = (S - spp[i]) * ralpha;
      ap[i] = api;
      const float sui = sup[i] + oma * x[i] * api;
      sup[i] = sui;
      const float own = (T + sui - x[i] * api) / api;
      const float r = static_cast<float>(wet[i]) * own;
      rp[i] = r;
      sq += static_cast<double>(r) * r;
      nwet += wet[i] != 0;
      // The skip test: the largest residual of every cell. A dry cell's equation is solved too
      // and can move its level (which wets it again) without counting in the normalised
      // residual, so its own residual counts here.
      big = qmax(big, std::fabs(own));
      if constexpr (kKey) key += wet[i] != 0 ? wet_term(i) : 0;
    }
    part[b] = sq;
    wpart[b] = nwet;
    mpart[b] = big;
    if constexpr (kKey) kpart[b] = key;
  }
}

// The residual an unrelaxed solve reached, normalised as the start residual: its root mean square
// (as the start's: over the wet rows or every row) and its largest value over every cell (a dry
// cell's own included, as in the skip test), by fixed blocks.
void reached_pass(const Array1<int>& iwet, const Array2<float>& acoef, const Array1<float>& su, const Array1<float>& phi,
                  const Array1<float>& apa, bool wet_rows, float& rms, float& largest) {
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  const int nb = sum_blocks(n);
  const Raw2<const float> A = raw2(acoef);
  const Raw2<const int> C = raw2(g.cell2cell);
  const int* __restrict ncf = raw1(g.ncface);
  const int* __restrict wet = raw1(iwet);
  const float* x = raw1(phi);
  const float* sup = raw1(su);
  const float* __restrict ap = raw1(apa);
  double* part = g_part.data();
  int* wpart = g_wetpart.data();
  float* mpart = g_maxpart.data();
#pragma omp parallel for schedule(static)
  for (int b = 0; b < nb; ++b) {
    double sq = 0.0;
    float big = 0.0f;
    int nwet = 0;
    for (int i = b * kSumBlock + 1, e = std::min(n, (b + 1) * kSumBlock); i <= e; ++i) {
      const float T = face_sum(A.col(i), C.col(i), ncf[i], x);
      const float own = (T + sup[i] - x[i] * ap[i]) / ap[i];
      const float r = static_cast<float>(wet[i]) * own;
      sq += static_cast<double>(r) * r;
      nwet += wet[i] != 0;
      big = qmax(big, std::fabs(own));
    }
    part[b] = sq;
    wpart[b] = nwet;
    mpart[b] = big;
  }
  float big = 0.0f;
  for (int b = 0; b < nb; ++b) big = qmax(big, g_maxpart(b + 1));
  rms = block_rms(nb, n, wet_rows);
  largest = big;
}

}  // namespace

long solve_skips(int ieq) { return ieq >= 1 && ieq <= 6 ? g_skips[ieq - 1] : 0; }
long solve_polishes(int ieq) { return ieq >= 1 && ieq <= 6 ? g_polishes[ieq - 1] : 0; }
long solve_near_floor(int ieq) { return ieq >= 1 && ieq <= 6 ? g_near[ieq - 1] : 0; }

void SOLV_INIT() {
  g_skips.fill(0);
  g_polishes.fill(0);
  g_near.fill(0);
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

namespace {

// The relaxation pass of SOLVE: the relaxed diagonal into ap, the relaxation source into su, the
// normalised residual into res; the residual's root mean square as the solve judges it (over the
// wet rows for the pressure correction, over every row otherwise), its root mean square over
// every row (the one reported) and its largest value over every cell. With want_key the wet-set
// key goes into the call.
void relax_start(const SOLVE_CONTROLS& f, const Array2<float>& acoef, Array1<float>& su, const Array1<float>& sp,
                 Array1<float>& res, const Array1<float>& phi, Array1<float>& ap, int ieq, bool want_key,
                 SOLVE_CALL& call, float& resid, float& reported, float& big) {
  const int n = g_geo.ncells;
  const float alpha = f.relaxsolv(ieq);
  const float ralpha = 1.0f / alpha, oma = 1.0f - alpha;
  const int nb = sum_blocks(n);
  ensure_size(g_part, nb);
  ensure_size(g_wetpart, nb);
  ensure_size(g_maxpart, nb);
  ensure_size(g_keypart, nb);
  if (want_key) relax_pass<true>(f.iwet, acoef, su, sp, res, phi, ap, ralpha, oma);
  else relax_pass<false>(f.iwet, acoef, su, sp, res, phi, ap, ralpha, oma);
  if (want_key) {
    std::uint64_t key = 0;
    for (int b = 0; b < nb; ++b) key += g_keypart(b + 1);
    call.wetkey = key;
    call.wetkey_ready = true;
  }
  big = 0.0f;
  for (int b = 0; b < nb; ++b) big = qmax(big, g_maxpart(b + 1));
  resid = block_rms(nb, n, wet_row_mean(ieq));
  reported = wet_row_mean(ieq) ? block_rms(nb, n, false) : resid;
}

// Runs the solver of g_solv.isolv on the relaxed equation and returns the iterations it made.
// Quiet comparisons: a NaN residual selects the plain branch instead of trapping.
int run_solver(const SOLVE_CONTROLS& f, const SOLVE_CALL& call, const Array2<float>& acoef, const Array1<float>& ap,
                const Array1<float>& su, Array1<float>& phi, int ieq, float resid) {
  Array1<int>& nit = f.maxitsolv;
  const float sor = f.sorconst;
  int made = 0;
  switch (g_solv.isolv) {
    case 1:
      made = GAUSS_SEIDEL(nit(ieq), acoef, ap, su, phi);
      break;
    case 2:
      if (ieq == 1 && std::isless(resid, 0.001f)) made = SOLV_SSOR(nit(ieq), sor, acoef, ap, su, phi);
      else made = SOLV_SGS(nit(ieq), acoef, ap, su, phi);
      break;
    case 3:
      made = PBICGSTAB(nit(ieq), acoef, ap, su, phi, call);
      break;
    case 4:
      made = PGMRES(nit(ieq), acoef, ap, su, phi, call);
      break;
    case 5:
      if (ieq == 1 && std::isgreater(resid, 0.0001f)) {
        made = PBICGSTAB(nit(ieq), acoef, ap, su, phi, call);
      } else {
        const Array1<int>& nit0 = f.maxitsolv0;
        for (int q = 1; q <= 3; ++q) nit(q) = 4 * nit0(q);
        nit(4) = 3 * nit0(2);
        nit(5) = 3 * nit0(3);
        nit(6) = 3 * nit0(3);
        if (ieq == 1 && std::isless(resid, 0.001f)) made = GAUSS_SEIDEL_SOR(nit(ieq), sor, acoef, ap, su, phi);
        else made = GAUSS_SEIDEL(nit(ieq), acoef, ap, su, phi);
        for (int q = 1; q <= 3; ++q) nit(q) = nit0(q);
      }
      break;
    case 6:
      made = SIP5(nit(ieq), acoef, ap, su, phi);
      break;
    case 7:
      if (ieq == 1) made = ICCG5(nit(ieq), acoef, ap, su, phi);
      else made = SIP5(nit(ieq), acoef, ap, su, phi);
      break;
    case 8:
      if (ieq == 1) made = ICCG5(nit(ieq), acoef, ap, su, phi);
      else made = ICCGSTAB5(nit(ieq), acoef, ap, su, phi);
      break;
    default:  // ADI and unknown types: no solver
      break;
  }
  return made;
}

// Ended under its floor: the residual reached is under it in the mean and in every cell. A NaN
// never is. An unrelaxed Krylov solve that reached the floor in the mean and within ten times
// it in every cell goes on once more, reducing its residual a tenth with the same
// preconditioner (as the polish at the next iteration's start would, without a further outer
// iteration around it); further off, a tenth would not end it under the floor.
int judge_reached(const SOLVE_CONTROLS& f, const Array2<float>& acoef, const Array1<float>& ap,
                   const Array1<float>& su, Array1<float>& phi, int ieq, float floor) {
  float rms = 0.0f, largest = 0.0f;
  reached_pass(f.iwet, acoef, su, phi, ap, wet_row_mean(ieq), rms, largest);
  int made = 0;
  const int isolv = g_solv.isolv;
  const bool krylov = isolv == 3 || isolv == 4;
  if (krylov && std::isless(rms, floor) && !std::isless(largest, floor) &&
      std::isless(largest, floor / kSolvPolishTarget)) {
    SOLVE_CALL more;
    more.eq = ieq;
    more.controls = &f;
    more.reltarget = kSolvPolishTarget;
    more.continuing = true;
    if (isolv == 3) made = PBICGSTAB(f.maxitsolv(ieq), acoef, ap, su, phi, more);
    else made = PGMRES(f.maxitsolv(ieq), acoef, ap, su, phi, more);
    if (g_solv.convstat != 0) reached_pass(f.iwet, acoef, su, phi, ap, wet_row_mean(ieq), rms, largest);
  }
  if (g_solv.convstat != 0 && std::isless(largest, floor) && std::isless(rms, floor)) ++g_near[ieq - 1];
  return made;
}

}  // namespace

int SOLVE(const SOLVE_CONTROLS& f, const Array2<float>& acoef, Array1<float>& su, const Array1<float>& sp, Array1<float>& res,
           Array1<float>& phi, int ieq, float floor, bool judge, float reduction) {
  const int n = g_geo.ncells;
  ensure_size(g_ap, n);
  Array1<float>& ap = g_ap;
  const float alpha = f.relaxsolv(ieq);
  const float oma = 1.0f - alpha;
  // The Krylov solvers keep the pressure and transport preconditioners across solves and compare
  // the wet set; its key is taken by the relaxation pass.
  const int isolv = g_solv.isolv;
  const bool want_key = isolv >= 3 && isolv <= 5 && ieq != 2 && ieq != 3;
  SOLVE_CALL call;
  call.eq = ieq;  // the Krylov solvers keep a preconditioner per equation
  call.controls = &f;
  float resid = 0.0f, reported = 0.0f, big = 0.0f;
  relax_start(f, acoef, su, sp, res, phi, ap, ieq, want_key, call, resid, reported, big);
  f.ressolv(ieq) = reported;
  g_solv.convstat = 1;
  // Without `judge`, a solve counts as ending under its floor from its start: an unrelaxed
  // equation that starts within kNearFloor times the floor in every cell (its reduction to a
  // thousandth, or a tenth when polishing, which needs the mean under the floor, ends it there),
  // or any equation that starts at its floor (skipped or polished below). An under-relaxed solve
  // moves only part of the way to its equation's answer, so its small residual says nothing of
  // the rest. A NaN is never near.
  judge = judge && ieq >= 1 && ieq <= 6;
  const float near = alpha >= 1.0f ? kNearFloor * floor : floor;
  if (!judge && std::isless(big, near) && std::isless(resid, near) && ieq >= 1 && ieq <= 6) ++g_near[ieq - 1];
  // The iterate already meets the equation's floor in every cell, wet or dry (not only
  // in the mean, which a few cells far off it would pass): a solve would change it by less than
  // that. The kept preconditioner and its history are left as they are. A NaN never skips.
  if (std::isless(big, floor) && std::isless(resid, floor)) {
    if (ieq >= 1 && ieq <= 6) ++g_skips[ieq - 1];
    if (judge) ++g_near[ieq - 1];
    return 0;
  }
  // At the floor in the mean but above it in some cells: the mean is at the round-off of the
  // equation's source terms (the outer iterations stall there), so a full reduction would spend
  // its cycles on noise. The Krylov solvers reduce the residual a tenth instead, which settles
  // the cells above the floor. A NaN never polishes.
  const bool polish = std::isless(resid, floor) && std::isless(big, kNeverSkip);
  if (polish && ieq >= 1 && ieq <= 6) {
    ++g_polishes[ieq - 1];
    if (!judge && !std::isless(big, near)) ++g_near[ieq - 1];
  }
  // An under-relaxed solve moves only part of the way to its equation's answer: what it leaves
  // of the unrelaxed residual is (1 - alpha) of the start's, so it ends under its floor when it
  // started under it in the mean (polished), and needs no pass of its own.
  if (judge && oma != 0.0f) {
    if (polish) ++g_near[ieq - 1];
    judge = false;
  }
  call.reltarget = polish ? kSolvPolishTarget : reduction > 0.0f ? reduction : kSolvRelTarget;
  int made = run_solver(f, call, acoef, ap, su, phi, ieq, resid);
  if (judge && g_solv.convstat != 0) made += judge_reached(f, acoef, ap, su, phi, ieq, floor);

  if (g_diag.debugmode) {
    for (int i = 1; i <= n; ++i) {
      if (ISNANKIND(phi(i))) {
        console_line("isnan(phi(i))");
        DIAG_PRINT_VAR(i, ieq, f.iter);
        g_solv.convstat = 0;
        return made;
      }
    }
  }
  return made;
}

}  // namespace tqr
