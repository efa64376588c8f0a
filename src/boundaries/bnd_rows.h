// Boundary rows of the implicit flow equations: the open-boundary velocities of the momentum
// equations, the dry-cell and wall rows, the water-level rows of the pressure correction, and
// the boundary forcing with the set-up along a water-level string.
//
// A string position j has the active cell i = cells(j), its open face f = faces(j) and the ghost
// cell g = cell2cell(f, i). Imposing a ghost value at a face moves the face's coefficient into
// the cell's source and diagonal: source += a * value, sp -= a, acoef(f, i) = 0.
#pragma once

#include "utilities/array.h"

namespace tqr {

// ---- Momentum equations (BOUND_UV) ----
// Flux strings: the ghost velocities set by the discharge distribution are imposed.
void BND_VEL_FLUX(int n, const Array1<int>& cells, const Array1<int>& faces);
// Water-level strings: the normal ghost velocity carries the face flux, the tangential one is
// extrapolated at equal discharge per unit width and enters the diagonal only.
void BND_VEL_OPENWSE(int n, const Array1<int>& cells, const Array1<int>& faces);
// Single water-level strings: as BND_VEL_OPENWSE, with the normal velocity of an inflow face
// from the cell's momentum balance damped by veldamp (when veldamp >= 1e-6), and every face
// treated as oblique on polygonal meshes.
void BND_VEL_OPENWSE_TEST(int n, const Array1<int>& cells, const Array1<int>& faces);
// Water-level-and-velocity strings: inflow faces take the series velocities ub, vb; outflow and
// still faces are closed with zero gradient.
void BND_VEL_OPENWSEVEL(int n, const Array1<int>& cells, const Array1<int>& faces,
                        const Array1<float>& ub, const Array1<float>& vb);
// Cross-shore strings, after the cell pass: at a wet inflow face (flux < 0) the normal ghost
// velocity is the string's solved velocity and its share goes to spu or spv; the tangential
// component, and both at outflow or still faces, are extrapolated. Every wet cell's face is
// closed; a dry cell is left alone.
void BND_VEL_XSHORE();
// Velocity along every cross-shore string (xswork1 for faces normal to x, xswork2 for faces
// normal to y, the other one zeroed): XSHORE_SWEEPS(iter) half-relaxed Gauss-Seidel sweeps of
// forcing = bed friction - lateral mixing along the string.
void XSHORE_UV();
// 29, 26, 21, 14 sweeps for outer iterations 1 to 4, then 5.
int XSHORE_SWEEPS(int iter);
// Sets both ghost components to the extrapolated velocities; imposes nothing.
void BNDVELXTRAP(int n, const Array1<int>& cells, const Array1<int>& faces);

// ---- Pressure-correction equation (BOUND_PP) ----
// Rebuilds the row of every dry active cell without a source: its coefficients are 1 for each wet
// neighbour (0 for the others), or the face lengths dsxy of its active neighbours when none is
// wet, which keep the dry rows out of the solve's answer in the wet cells. The dry cells'
// corrections are set after the solve (dry_cell_corrections in flow/correction.cpp): p + pp
// becomes the mean level of the wet neighbours, and a cell with no wet neighbour keeps its level.
void BND_PP_DRYCELLS();
// Imposes the levels (m) at the string's faces through the ghost corrections, and lists each face
// with the coefficient it takes out of its cell's row for BND_PVFC (while BOUND_PP's list has room).
void BND_PP(int n, const Array1<int>& cells, const Array1<int>& faces, const Array1<float>& levels);
// Imposes the levels on the pressure equation itself (ghost pressure and depth L - zb, not
// clipped).
void BND_P(int n, const Array1<int>& cells, const Array1<int>& faces, const Array1<float>& levels);
// Sets the ghost state (level, pressure, depth L - zb not clipped, and the velocity that carries
// the face flux, 0 on a face without wetted area) from the levels.
void BND_WSE(int n, const Array1<int>& cells, const Array1<int>& faces, const Array1<float>& levels);
// Level along every cross-shore string (xswse): the first cell's computed level plus the set-up
// integrated along the string.
void XSHORE_WSE();
// Cross-shore strings: every open face is closed to the correction (its flux is its ghost
// velocity's, in both directions).
void BND_PP_XSHORE();
// Copies the cell pressure to the ghost cell; the ghost depth follows, at least hmin.
void BNDPRESDEPXTRAP(int n, const Array1<int>& cells, const Array1<int>& faces);

// ---- Forcing and set-up ----
// x and y components of the wave, wind and atmospheric-pressure forcing of cell i (force per
// unit area over the water density, m2/s2).
float FORCEX(int i);
float FORCEY(int i);
// adjusted = levels + the set-up integrated along the string from its position max(1, n/2),
// where it is 0. No work array: the set-up is carried as a running sum.
void BND_WSE_ADJUST(int n, const Array1<int>& cells, const Array1<int>& faces,
                    const Array1<float>& levels, Array1<float>& adjusted);
// One trapezoidal step of the set-up between cells i and j along x and along y.
float WSESETUPX(int i, int j);
float WSESETUPY(int i, int j);

}  // namespace tqr
