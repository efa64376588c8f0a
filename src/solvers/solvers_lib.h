// The iterative solvers behind SOLVE and the compressed-row matrix of their preconditioner.
//
// Every solver takes the cell equation of the active cells i = 1..ncells
//   ap(i) phi(i) = sum over faces k of acoef(k, i) phi(cell2cell(k, i)) + su(i)
// with acoef (nfacemax, ncellsD), the relaxed diagonal ap (at least ncells), the source su and
// phi (ncellsD). Values of phi in dummy cells are fixed boundary values and are never written.
// nit is the iteration limit (sweeps, iterations or restart cycles). The solvers are called from
// serial code and open their own parallel loops; their work vectors are module buffers sized on
// the first call, so no solve allocates once the grid is set.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "solvers/solvers.h"
#include "utilities/array.h"
#include "utilities/array_views.h"

namespace tqr {

// Every solver returns the iterations it made: sweeps of the stationary solvers (a symmetric
// sweep counts once), iterations of the five-point solvers and BiCGSTAB, Krylov steps of GMRES.

// ---- Stationary iterations ----------------------------------------------------------------
// The cells are split into one contiguous block per thread; a thread sweeps its block in place
// and reads cells of other blocks with their values from before the sweep, so one thread gives
// exactly sequential Gauss-Seidel and the result never depends on thread timing.
int GAUSS_SEIDEL(int nit, const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
                  Array1<float>& phi);
int GAUSS_SEIDEL_SOR(int nit, float omega, const Array2<float>& acoef, const Array1<float>& ap,
                      const Array1<float>& su, Array1<float>& phi);
// nit/2 symmetric (forward then backward) sweeps.
int SOLV_SGS(int nit, const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
              Array1<float>& phi);
int SOLV_SSOR(int nit, float omega, const Array2<float>& acoef, const Array1<float>& ap,
               const Array1<float>& su, Array1<float>& phi);
// Forward sweeps with blocks aligned to groups of five cells.
int SOLV_GS(int nit, const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
             Array1<float>& phi);
int SOLV_SOR(int nit, float omega, const Array2<float>& acoef, const Array1<float>& ap,
              const Array1<float>& su, Array1<float>& phi);
// nit/2 symmetric sweeps; sweep s relaxes with 1 + 0.8 tanh(0.3 (s - 1)).
int SOLV_SSORAC(int nit, const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
                 Array1<float>& phi);

// ---- Five-point solvers (faces 1..4 only; faces 3, 4 lead to lower-numbered cells) ----------
// SIP5 and ICCG5 set g_solv.convstat = 0 when the residual ratio exceeds 10; neither stops
// before iteration nit/2 + 1. ICCGSTAB5 has no divergence test.
int SIP5(int nit, const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
          Array1<float>& phi);
int ICCG5(int nit, const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
           Array1<float>& phi);
int ICCGSTAB5(int nit, const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
               Array1<float>& phi);
// True when the five-point solvers solve the grid's own equation: every active cell is a
// regular cell with four faces, and the neighbours across faces 3 and 4 are numbered below the
// cell (or are dummy cells) and those across faces 1 and 2 above it.
bool fivepoint_grid();

// Residual reduction at which the Krylov solvers stop, relative to their start: kSolvRelTarget,
// or kSolvPolishTarget for an equation SOLVE found already at its floor in the mean but above it
// in some cells.
constexpr float kSolvRelTarget = 0.001f;
constexpr float kSolvPolishTarget = 0.1f;

// What SOLVE hands a Krylov solver and its preconditioner for one call. A direct call (the
// default) names no equation: no controls, the default reduction, ILUTP refactorised.
struct SOLVE_CALL {
  int eq = 0;                                // equation in hand, 1..6; 0 for a direct call
  const SOLVE_CONTROLS* controls = nullptr;  // its controls (wet flags, time step, hot-start switch)
  float reltarget = kSolvRelTarget;          // residual reduction at which the solve stops
  // The solve goes on from where it stopped: the preconditioner is the one it used (no rebuild,
  // no wet-set pass), and its Krylov steps add to that solve's.
  bool continuing = false;
  // Wet-set key of the cells SOLVE has just passed over, so that the preconditioner set-up
  // needs no pass of its own.
  bool wetkey_ready = false;
  std::uint64_t wetkey = 0;
};

// ---- Krylov solvers (right-preconditioned) ----------------------------------------------------
// Each call runs in one parallel region. Sums are taken over fixed blocks of kSumBlock cells and
// the block sums added in block order, so the iterates are bit-identical for any thread count.
// The preconditioner is the one PRECOND_SETUP settles for the equation in hand.
// A breakdown (zero (rhat, v) in BiCGSTAB, a zero diagonal in the GMRES least-squares solve) or
// a residual that is no longer finite sets g_solv.convstat = 0 and returns the last finite
// iterate.
int PBICGSTAB(int nit, const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
               Array1<float>& phi, const SOLVE_CALL& call = {});
int PGMRES(int nit, const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
            Array1<float>& phi, const SOLVE_CALL& call = {});

// ---- Preconditioners ----------------------------------------------------------------------------
// The call names the equation in hand (SOLVE_CALL::eq, 1..6); a direct call names none and gets
// ILUTP refactorised at every call. Per equation:
//   1 pressure correction: one V-cycle of algebraic multigrid (SaAmg, threaded, or hypre's
//     BoomerAMG: g_solv.pressure_amg);
//   2, 3 momentum: Jacobi (the inverted diagonal, taken fresh at every solve);
//   4, 5, 6 transport: ILUTP.
// The multigrid hierarchy and the ILUTP factors are kept between solves of the same equation and
// rebuilt only when that equation's previous solve needed more than kRebuildSteps Krylov steps
// (the multigrid: more than kAmgRebuildSteps and more than twice the first solve after its
// build), or the grid, the wet/dry set or the time step changed since they were built. The rule reads the solve history only, never the thread count or timing.
enum class PrecondKind { kIlutp, kJacobi, kAmg };
// Cells from which the pressure correction uses this program's threaded multigrid (SaAmg) by
// default: below them a step is too short for threads to pay.
constexpr int kOwnAmgMinRows = 50000;
constexpr int kRebuildSteps = 12;
// A multigrid hierarchy holds the coefficients of its build; where the wet set stays and the
// coefficients drift (a beach under a ramped wave forcing), the cycle of the old matrix weakens
// until the solves take twice their fresh count, well short of kRebuildSteps (the coupled
// example: 6-9 Krylov steps a solve with hypre's cycle, 2.5-3 with the hierarchy rebuilt). A
// lower threshold (more than 5) saves Krylov steps on the coupled example and the estuary but
// cuts one more step of a gate and weir spilling onto a dry mesh flat. A set-up costs a few
// V-cycles.
constexpr int kAmgRebuildSteps = 6;
// Settles and, when the rule asks, rebuilds the preconditioner of the call's equation for the
// matrix (acoef, ap); the applications up to PRECOND_DONE use it. Serial code.
void PRECOND_SETUP(const SOLVE_CALL& call, const Array2<float>& acoef, const Array1<float>& ap);
// x = M^-1 y on the active cells (x and y may be the same array, n values from element 1). Called
// by every thread of an enclosing parallel region (or from serial code); ends with a barrier.
void PRECOND_APPLY(int n, const float* y, float* x);
// The same for x = M^-1 (s y), y taking the scaled values (s y) as well.
void PRECOND_SCALE_APPLY(int n, float s, float* y, float* x);
// Records the Krylov steps of the call just finished for the rebuild rule.
void PRECOND_DONE(const SOLVE_CALL& call, int krylov_steps);
// Drops every kept preconditioner (the next solve of each equation rebuilds).
void PRECOND_RESET();
// The kept preconditioners in a hot-start file: for each equation that keeps one across steps,
// the matrix it was last built from (coefficients per face and the diagonal, cells 1..ncells),
// the wet flags then, and the rule's state (built, the last solve's Krylov steps, the time step
// and solver type at the build). `get` fills a work array of ncellsD values for writing, `set`
// takes the values read. A continued run builds each stored preconditioner from its stored
// matrix at the equation's first solve (the set-ups are serial and deterministic), so it solves
// every step with the preconditioner the uninterrupted run used.
struct PrecondHotField {
  std::string name, label;  // dataset name; ASCII file label
  std::function<void(Array1<float>& work)> get;
  std::function<void(const Array1<float>& work)> set;
};
// The fields of the given equations (those among them that keep a preconditioner).
// `nfacemax` is the face extent of the coefficient arrays the stored matrices take.
std::vector<PrecondHotField> precond_hot_fields(const std::vector<int>& equations, int nfacemax);
// After a hot-start read, for each equation offered: `complete` when every field of the equation
// was read; otherwise its preconditioner is built afresh at its first solve.
void precond_hot_done(int ieq, bool complete);
// Preconditioner kind in use for the equation of the last PRECOND_SETUP, and how many times each
// equation's preconditioner has been built since the last PRECOND_RESET (index 0..5).
PrecondKind precond_kind();
int precond_builds(int ieq);
// Krylov solves and Krylov steps of equation ieq (0: direct calls) since the last PRECOND_RESET.
long precond_solves(int ieq);
long precond_steps(int ieq);
// Initialises MPI once for this process (hypre needs it) when nobody has; the program runs as a
// single process, with or without a launcher. Finalised at exit.
void SOLV_MPI_INIT();

// ---- Compressed-row matrix and incomplete factorisations ------------------------------------
// Row i: lower neighbours (j < i) by ascending j, the diagonal, upper active neighbours by
// ascending j; dummy neighbours have no entry. Values: ap(i) on the diagonal, -acoef(k, i) for
// the neighbour across face k. Factor store in modified sparse rows: luval(1..n) the inverted
// U diagonal, lucol(1..n+1) the row starts of the off-diagonal entries (from n + 2 on), L entries
// at lucol(i)..luupos(i)-1, U entries at luupos(i)..lucol(i+1)-1.
struct CSR_DEF {
  int nrows = 0;             // ncells the pattern was built for; 0 before INDEXM
  Array1<int> icsr, jcsr;    // row starts (ncells+1), columns in cell numbering
  Array1<float> acsr;        // values
  // (k, i), k = 0..nfacemax: position of the entry of face k of row i (k = 0: the diagonal); 0 for
  // a face without an entry (a dummy neighbour, or no such face).
  Array2<int> ipcsr;
  Array1<int> idiagcsr;
  Array1<float> luval;
  Array1<int> lucol, luupos;
  // Column exchanges of the last ILUTP: iperm(1..n) the cell of each factor column,
  // iperm(n+1..2n) the factor column of each cell; `permuted` when any exchange happened.
  Array1<int> iperm;
  bool permuted = false;
  // ILUTP work arrays
  Array1<float> w;
  Array1<int> jw;
};
extern CSR_DEF g_csr;

// Allocates the matrix for the current grid and builds its pattern (INDEXM). The factor store is
// left empty: ILUTP (and ILU0) size it at their first call for the fill limit g_solv.ilufill.
void CSR_ALLOC();
// Builds CSR_ALLOC's matrix when it is missing or was built for another grid size.
void CSR_ENSURE();
void INDEXM();
void MATRIX_POINTER_CR();
void ILU_CR(const Array2<float>& acoef, const Array1<float>& ap);
void COEF2CSR(const Array2<float>& acoef, const Array1<float>& ap);
// Threshold incomplete LU with column pivoting (fill g_solv.ilufill, drop tolerance
// g_solv.iludroptol, pivoting tolerance g_solv.ilupermtol). The pattern keeps cell numbering;
// the column exchanges are kept in iperm and undone by LUSOL. A zero pivot becomes
// (droptol + 1e-4) times the row's mean magnitude. ierr is always 0.
void ILUTP(int n, int& ierr);
// x = (L U)^-1 y followed by the column permutation, i.e. the preconditioner solve for the
// matrix in cell numbering; x and y may be the same array (n values from element 1).
void LUSOL(int n, const float* y, float* x);
void DIAGONAL_POINTER_CR();
// Incomplete LU on the matrix's own pattern into the same factor store (no column exchanges).
void ILU0(int n);
// Rearranges a(1..n), ind(1..n) so that |a(i)| >= |a(ncut)| for i < ncut and <= for i > ncut.
void QSPLIT(float* a, int* ind, int n, int ncut);
// y = A x for a compressed-row matrix (values a, columns ja, row starts ia, all 1-based).
void CEAAMBK(int n, const float* a, const int* ja, const int* ia, const float* x, float* y);


// ---- Shared helpers ---------------------------------------------------------------------------
// Cells per block of the deterministic sums.
constexpr int kSumBlock = 1024;
inline int sum_blocks(int n) { return n > 0 ? (n + kSumBlock - 1) / kSumBlock : 0; }

// max(a, b) by a quiet comparison (a NaN in a gives a, without raising an invalid-operation trap).
inline float qmax(float a, float b) { return std::isless(a, b) ? b : a; }
// Grows a work buffer to at least n elements (never shrinks, so repeated solves do not allocate).
template <class T>
inline void ensure_size(Array1<T>& a, long n) {
  if (a.size() < n) a.resize(n);
}

// The wet-set key's term of cell i (order-independent: terms are added with wrap-around).
inline std::uint64_t wet_term(int i) {
  std::uint64_t h = static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ULL;
  h ^= h >> 29;
  return h;
}

}  // namespace tqr
