// Gradient operators, their evaluation and the slope limiters.
//
// A gradient operator holds, per cell, an x and a y stencil: member cells and weights, so that
// dphi/dx(i) = sum over m of wcx(m, i) * phi(icx(m, i)) (and likewise in y). Two operators are
// shared by the whole run: goa over all cells (bed slopes and other fields defined on dry cells)
// and gow over the wet cells (flow and transport), which DER_UPDATE keeps in step with wetting and
// drying. Operators built with cell reconstruction (method 2) also carry tables that add to a
// cell's gradient the weighted derivatives of its members as the caller's arrays hold them on
// entry, i.e. the result of the previous evaluation into the same arrays.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "utilities/array.h"

namespace tqr {

struct GRADCOEF_TYPE {
  int iwetonly = 0;   // 0 all cells; 1 wet cells only (a dry cell has empty stencils)
  int igradmeth = 0;  // method the operator is built with
  int ncelldim = 0;   // extent of the per-cell arrays (ncellsD)
  int nsten = 0;      // rows of icx, icy, wcx, wcy
  int nstencr = 0;    // rows of the reconstruction tables (method 2 only)
  Array1<int> ncx, ncy;       // (ncelldim) members of the x and y stencils; 0: derivative 0
  Array2<int> icx, icy;       // (nsten, ncelldim) member cell ids
  Array2<float> wcx, wcy;     // (nsten, ncelldim) member weights
  // Reconstruction tables (method 2): the x derivative gains wcrxy * (member's y derivative)
  // over the icrx members, the y derivative wcryx * (member's x derivative) over icry; on grids
  // with polygonal cells also wcrxx * (x derivative) and wcryy * (y derivative).
  Array1<int> ncrx, ncry;                    // (ncelldim)
  Array2<int> icrx, icry;                    // (nstencr, ncelldim)
  Array2<float> wcrxy, wcryx, wcrxx, wcryy;  // (nstencr, ncelldim)
};

// Gradient method names by code 0..8 (only 1, 2, 6 and 8 have builders) and slope-limiter names
// by code 0..8, as the summaries print them and the cards give them.
inline constexpr std::array<std::string_view, 9> gradmethname = {
    "HYBRID", "CBGG", "CBGGCR", "CBGGFR", "CBGGLR", "NBGG", "CBWLSFS", "CBWLSNS", "CBFD"};
inline constexpr std::array<std::string_view, 9> limitername = {
    "NONE", "MINMOD", "VAN_LEER", "VAN_ALBADA", "MUSCL", "BJ", "BJV", "LCD", "LCDV"};

struct DER_DEF {
  // Settings
  int ngradmeth = 2;  // 1 CBGG, 2 CBGGCR, 6 CBWLSFS, 8 CBFD; DER_INIT may lower 2 to 1
  std::string gradplace;  // the card that chose the method and its line; empty for the default
  int idpow = 1;      // inverse-distance power of the least-squares weights, 0..2
  int nlim = 0;       // slope limiter, 0 none .. 8 (limitername)

  GRADCOEF_TYPE goa;  // all cells
  GRADCOEF_TYPE gow;  // wet cells

  // Cells the builders work on (the cells of the last update after start-up)
  Array1<int> idcellgrad;  // (ncellsD)
  int ncellgrad = 0;
  // Wet flags gow was last built with (ncellsD, dummy cells included)
  Array1<int> iwetbuilt;
  // Spacing ratios of the slope limiters (regular and joint cells; 1 elsewhere). Allocated only
  // when a limiter is chosen on a grid with regular or joint cells.
  Array1<float> dxratio, dyratio;

  // Reusable work space: entry values of the derivative arrays saved by the evaluators (four
  // arrays of ncellsD for the reconstruction operators), the change flags of DER_UPDATE, and
  // the candidate weights and ids of one cell in the builders (position 0 the cell itself), with
  // the distance weights and weighted offsets of the least-squares builder.
  Array1<float> gsave1, gsave2, gsave3, gsave4, gsave5, gsave6;
  Array1<int> iupdate;
  Array1<float> wxt, wyt;
  Array1<int> idt;
  Array1<float> wdist, aoff, boff;
};
extern DER_DEF g_der;

void DER_DEFAULT();
void DER_CARDS(const std::string& card, bool& found);

// Fixes the final method, allocates and builds goa and gow, brings gow up to the current wet
// flags and computes the limiter spacing ratios.
void DER_INIT(const Array1<int>& iwet, bool skewcor);
void DER_ALLOC();
void DER_GRAD_ALLOC(GRADCOEF_TYPE& op);
void DER_LIM_ALLOC();
// Rebuilds gow at the active cells whose stencils read a wet flag (their own, a face
// neighbour's, a dummy cell's behind a face, or one of the extended least-squares stencil) that
// differs from the flag gow was built with, so that gow always equals a full build from the
// current flags.
void DER_UPDATE(const Array1<int>& iwet);
// Rebuilds gow at every active cell from the current wet flags. The start-up calls it once after
// its first wetting-and-drying pass: gow was built from the wet state of the flow set-up, which
// the initial condition or hot start (or ponding) may have changed while iwet1 still holds the
// allocation's all-wet flags, so DER_UPDATE could not see those changes.
void DER_REBUILD_WET(const Array1<int>& iwet);

// Builders: rewrite the stencils of the n listed active cells only.
void DER_GRAD_CBGG(GRADCOEF_TYPE& op, int n, const Array1<int>& cells, const Array1<int>& iwet);
void DER_GRAD_CBGGCR(GRADCOEF_TYPE& op, int n, const Array1<int>& cells, const Array1<int>& iwet);
void DER_GRAD_CBWLSFS(GRADCOEF_TYPE& op, int n, const Array1<int>& cells, const Array1<int>& iwet);
void DER_GRAD_CBFD(GRADCOEF_TYPE& op, int n, const Array1<int>& cells, const Array1<int>& iwet);

// Appends every position 0..n whose x (y) weight exceeds 1e-8 in magnitude, with its id, to the
// compact x (y) arrays from their first element on; the counts end as the number appended (both
// 0 when n < 0). wx, wy, idx, idy hold positions 0..n.
void SCREEN_WEIGHTS(int n, const float* wx, const float* wy, const int* idx, const int* idy,
                    int& ncx, int& ncy, int* icx, int* icy, float* wcx, float* wcy);

// Cell gradients of a field at the active cells (dummy entries are left as they are), limited
// when the limiter code is above 0. The derivative arrays are read on entry by operators with
// reconstruction tables, so they must hold defined values (zeros add no reconstruction term).
void DER_GRAD_EVAL(const GRADCOEF_TYPE& op, int limiter, const Array1<float>& phi,
                   Array1<float>& dphix, Array1<float>& dphiy);
// Both components of a vector field in one pass: du/dx, du/dy, dv/dx, dv/dy.
void DER_GRADVEC_EVAL(const GRADCOEF_TYPE& op, int limiter, const Array1<float>& u,
                      const Array1<float>& v, Array1<float>& dux, Array1<float>& duy,
                      Array1<float>& dvx, Array1<float>& dvy);
// A vector field and a scalar field in one pass: DER_GRADVEC_EVAL of (u, v), then DER_GRAD_EVAL
// of w, to the same values.
void DER_GRADVEC_SCAL_EVAL(const GRADCOEF_TYPE& op, int limiter, const Array1<float>& u,
                           const Array1<float>& v, const Array1<float>& w, Array1<float>& dux,
                           Array1<float>& duy, Array1<float>& dvx, Array1<float>& dvy, Array1<float>& dwx,
                           Array1<float>& dwy);
// True when DER_GRAD_EVAL / DER_GRADVEC_EVAL with this operator and limiter are a plain stencil
// sum at each cell (no reconstruction terms, no limiter), so a caller's own cell loop may form
// the gradient with der::plain_gradient instead, to the same bits.
inline bool DER_GRAD_PLAIN(const GRADCOEF_TYPE& op, int limiter) {
  return op.igradmeth != 2 && limiter <= 0;
}

namespace der {
// Gradients of N fields at cell i through the x and y stencils of op, on one walk through each
// stencil; every field's sum runs in member order from 0, as DER_GRAD_EVAL sums it.
template <std::size_t N>
inline void plain_gradients(const GRADCOEF_TYPE& op, int i, const std::array<const Array1<float>*, N>& phi,
                            std::array<float, N>& gx, std::array<float, N>& gy) {
  gx.fill(0.0f);
  gy.fill(0.0f);
  for (int m = 1, n = op.ncx(i); m <= n; ++m) {
    const float w = op.wcx(m, i);
    const int c = op.icx(m, i);
    for (std::size_t q = 0; q < N; ++q) gx[q] += w * (*phi[q])(c);
  }
  for (int m = 1, n = op.ncy(i); m <= n; ++m) {
    const float w = op.wcy(m, i);
    const int c = op.icy(m, i);
    for (std::size_t q = 0; q < N; ++q) gy[q] += w * (*phi[q])(c);
  }
}
// One field.
inline void plain_gradient(const GRADCOEF_TYPE& op, int i, const Array1<float>& phi, float& gx,
                           float& gy) {
  std::array<float, 1> sx, sy;
  plain_gradients<1>(op, i, {&phi}, sx, sy);
  gx = sx[0];
  gy = sy[0];
}
// Two fields.
inline void plain_gradient2(const GRADCOEF_TYPE& op, int i, const Array1<float>& u,
                            const Array1<float>& v, float& ux, float& uy, float& vx, float& vy) {
  std::array<float, 2> sx, sy;
  plain_gradients<2>(op, i, {&u, &v}, sx, sy);
  ux = sx[0];
  uy = sy[0];
  vx = sx[1];
  vy = sy[1];
}
}  // namespace der

// Refreshes the joint cells of derivative arrays that already hold the gradient everywhere
// (no limiter on grids without polygonal cells).
void DER_GRAD_EVAL_RECON(const GRADCOEF_TYPE& op, int limiter, const Array1<float>& phi,
                         Array1<float>& dphix, Array1<float>& dphiy);
// Same result as DER_GRADVEC_EVAL.
void DER_GRADVEC_EVAL_RECON(const GRADCOEF_TYPE& op, int limiter, const Array1<float>& u,
                            const Array1<float>& v, Array1<float>& dux, Array1<float>& duy,
                            Array1<float>& dvx, Array1<float>& dvy);

// Plain stencil sums at one cell (no limiter, no reconstruction terms): the x sum of f, the y
// sum of f, both, or the x sum of f with the y sum of g.
void DX2D(const GRADCOEF_TYPE& op, int i, const Array1<float>& f, float& r);
void DY2D(const GRADCOEF_TYPE& op, int i, const Array1<float>& f, float& r);
void DXY2D(const GRADCOEF_TYPE& op, int i, const Array1<float>& f, float& rx, float& ry);
void D2XY2D(const GRADCOEF_TYPE& op, int i, const Array1<float>& f, const Array1<float>& g, float& rx,
            float& ry);
// The x sum of f and the y sum of g at every active cell (second derivatives of a velocity
// component from its gradients); dummy entries are left as they are.
void CURVXY(const GRADCOEF_TYPE& op, const Array1<float>& f, const Array1<float>& g, Array1<float>& rx,
            Array1<float>& ry);
// Derivative of f across face k of cell i, each side carried along its tangential offset to the
// face with the gradient (gx, gy); towards a dummy cell the plain difference.
float DK2D(int i, int k, const Array1<float>& f, const Array1<float>& gx, const Array1<float>& gy);

// Slope limiters, in place on the derivatives of the active cells. Codes 1-4 limit along each
// direction by the ratio of neighbour differences (MINMOD, VAN_LEER, VAN_ALBADA, MUSCL), 5-6
// by the Barth-Jespersen rule, 7-8 by the LCD rule (MINMODFUN or VENKATAKRISHNAN); any other
// code changes nothing.
using LimiterFunction = float (*)(float);
void SLOPELIM(const Array1<float>& phi, int limiter, Array1<float>& dphix, Array1<float>& dphiy);
void SLOPELIMVEC(const Array1<float>& u, const Array1<float>& v, int limiter, Array1<float>& dux,
                 Array1<float>& duy, Array1<float>& dvx, Array1<float>& dvy);
void LIMITSLOPE(LimiterFunction psi, const Array1<float>& phi, Array1<float>& dphix,
                Array1<float>& dphiy);
void BJLIM(LimiterFunction psi, const Array1<float>& phi, Array1<float>& dphix, Array1<float>& dphiy);
void LCDLIM(LimiterFunction psi, const Array1<float>& phi, Array1<float>& dphix, Array1<float>& dphiy);
void LIMITSLOPEVEC(LimiterFunction psi, const Array1<float>& u, const Array1<float>& v,
                   Array1<float>& dux, Array1<float>& duy, Array1<float>& dvx, Array1<float>& dvy);
void BJLIMVEC(LimiterFunction psi, const Array1<float>& u, const Array1<float>& v, Array1<float>& dux,
              Array1<float>& duy, Array1<float>& dvx, Array1<float>& dvy);
void LCDLIMVEC(LimiterFunction psi, const Array1<float>& u, const Array1<float>& v, Array1<float>& dux,
               Array1<float>& duy, Array1<float>& dvx, Array1<float>& dvy);
float MINMODSLOPELIM(float r);
float VANLEERSLOPELIM(float r);
float VANALBADASLOPELIM(float r);
float MUSCLSLOPELIM(float r);
float MINMODFUN(float r);
float VENKATAKRISHNAN(float r);

}  // namespace tqr
