// Linear equation solvers: solver settings and the solver state of the last implicit step.
#pragma once

#include <array>
#include <string>

#include "utilities/array.h"

namespace tqr {

// Settings block of one solver (read by SOLV_BLOCK).
struct SOLV_TYPE {
  int isolv = 0;          // solver type
  float sorconst = 0.0f;  // over-relaxation constant
  int maxit = 0;          // iteration limit
  int maxit0 = 0;         // copy of the iteration limit
  float relax = 0.0f;     // relaxation factor
};

struct SOLV_DEF {
  int isolv = 4;  // matrix-solver type 0..8, index into solvnames (GMRES)
  std::array<std::string, 9> solvnames;  // blank-padded to 32 characters
  int convstat = 1;  // 0 diverged, 1 continue, 2 converged, 3 reduce the time step
  int ilufill = 8;             // fill limit per row part of the incomplete factorisation
  float iludroptol = 0.001f;   // drop tolerance
  float ilupermtol = 0.5f;     // column-pivoting tolerance
  std::array<SOLV_TYPE, 5> solvset{};  // indices 0..4
  // Pressure-correction multigrid: 0 by grid size (this program's threaded smoothed-aggregation
  // V-cycle from kOwnAmgMinRows cells on, hypre's BoomerAMG V-cycle, serial inside, below), 1 this
  // program's always, 2 hypre's always (environment TQR2D_PRESSURE_AMG=own or hypre, either case).
  int pressure_amg = 0;
  std::string pressure_amg_unknown;  // a value of TQR2D_PRESSURE_AMG that is neither (warned at start-up)
};
extern SOLV_DEF g_solv;

// Whether the pressure correction's multigrid is this program's own for a matrix of nrows rows
// (by pressure_amg, else by size); otherwise it is hypre's BoomerAMG.
bool pressure_own_multigrid(int nrows);
// The pressure correction's solver as the start-up summary names it: the multigrid that
// preconditions the Krylov solvers (BICGSTAB, GMRES, HYBRID), empty for the others.
std::string pressure_solver_name(int isolv, int nrows);

void SOLV_DEFAULT();
// Start-up of the solvers (after the grid and boundaries, before FLOW_INIT): settles the solver
// type (the five-point types SIP, ICCG and ICCGSTAB fall back to GMRES with a warning on grids
// that are not all regular Cartesian cells) and, for BICGSTAB, GMRES and HYBRID, sets the fill
// limit and builds the compressed-row matrix (the factor store is sized by the first
// factorisation).
void SOLV_INIT();
// Reads a solver block (at most ten lines, up to SOLVER_END or END) from the current line of
// card unit `unit` into rec.
void SOLV_BLOCK(int unit, SOLV_TYPE& rec);

// Name of solver type `i` without its trailing blanks; "" outside 0..8.
std::string solver_name(int i);
// Index 0..8 of the solver named `word` (trailing blanks ignored), -1 when none matches.
int solver_index(const std::string& word);

// What a linear solve takes from the equation's owner besides the matrix: the wet flags, the
// solve controls per equation index (1 pressure correction, 2 u, 3 v, 4 sediment, 5 salinity,
// 6 temperature), the outer iteration (named in a failure dump), the time step (a kept
// preconditioner is rebuilt when it changes) and whether the kept preconditioners' matrices go
// into a hot-start file. The process module that owns them fills it for each solve.
struct SOLVE_CONTROLS {
  const Array1<int>& iwet;
  Array1<float>& relaxsolv;  // under-relaxation
  Array1<float>& ressolv;    // normalised residual, set by each solve
  Array1<int>& maxitsolv;    // solver sweeps
  const Array1<int>& maxitsolv0;
  float sorconst;            // over-relaxation of the SOR sweeps
  int iter;
  float dtime;
  bool hotout;
};

// Solves the cell equation of every active cell i
//   a_P(i) phi(i) = sum_k acoef(k, i) phi(cell2cell(k, i)) + su(i),  a_P = sum_k acoef(k, i) - sp(i)
// for equation ieq (1 pressure correction, 2 u, 3 v, 4 sediment, 5 salinity, 6 temperature):
// under-relaxes with relaxsolv(ieq) (su keeps the relaxation term), stores the normalised
// residual of the iterate handed in in res (dry cells 0) and its root mean square over every row
// in ressolv(ieq), sets convstat = 1 and runs the solver of isolv with maxitsolv(ieq). The solve
// judges the pressure correction (ieq 1) by the root mean square over its wet rows instead (the
// floor tests below and the solver chosen by residual), the other equations by ressolv. Dummy-cell
// values of phi are boundary values and are not changed. In debug mode a NaN in the solution
// prints " isnan(phi(i))" and the cell's dump and sets convstat = 0.
// A residual already below `floor` (the equation's convergence floor) in every cell skips the
// solver: phi keeps the iterate handed in, which meets the floor. A dry cell's own residual counts
// there (its equation can move its level without counting in the normalised residual); floor 0
// never skips. A root mean square below `floor` with some cells above it has the Krylov solvers
// (BiCGSTAB, GMRES) stop at a tenth of the start residual instead of a thousandth.
// With `judge` a solve that runs also measures the residual it reached (that of the unrelaxed
// equation at the new iterate, normalised as the start residual, one more pass over the cells)
// and counts as ended under its floor when that is under `floor` in the mean and in every cell.
// `reduction` above 0 has a Krylov solve that runs stop at that fraction of its start residual
// instead of a thousandth. Returns the iterations the solver made (0 when skipped; a polish
// after the judged solve adds its own).
int SOLVE(const SOLVE_CONTROLS& c, const Array2<float>& acoef, Array1<float>& su, const Array1<float>& sp, Array1<float>& res,
           Array1<float>& phi, int ieq, float floor = 0.0f, bool judge = false, float reduction = 0.0f);
// Solves of equation ieq (1..6) skipped by their floor since the solvers were started.
long solve_skips(int ieq);
// Solves of equation ieq (1..6) at their floor in the mean but not in every cell.
long solve_polishes(int ieq);
// Solves of equation ieq (1..6) that ended under their floor: skipped, or judged (SOLVE's
// `judge`) from the residual they reached.
long solve_near_floor(int ieq);

}  // namespace tqr
