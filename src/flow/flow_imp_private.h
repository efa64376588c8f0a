// Helpers shared by the routines of the implicit flow step.
#pragma once

#include "derivatives/face_gradient.h"
#include "utilities/array.h"
#include "utilities/array_views.h"

namespace tqr {

// Scratch arrays of the step's stages. FLOW_ALLOC sizes them with the flow state, so no step
// allocates; each stage still calls FLOW_WORK_SIZE, which only resizes after a grid change.
struct FLOW_WORK {
  Array1<float> cd1, cd2, cd3, cd4;  // cross-diffusion terms of the momentum sources
  Array2<float> ppskew;              // face skewness terms of the pressure correction (joint
                                     // cells with the skewness correction on; polygonal faces
                                     // take none)
  Array1<float> wdu, wdv, wdvis;     // newly-wet cells: the values before each spreading pass
  Array1<int> ipond;                 // connection flags of the ponding search
  Array1<float> pgx, pgy;            // least-squares pressure gradients that move the face
                                     // pressures (polygonal grids with the skewness correction on)
  Array2<float> lsqwx, lsqwy;        // their weights where every face neighbour is wet
  Array1<int> front;                 // cells beside a dry active cell (polygonal grids)
  Array1<float> ppdry;               // the dry cells' pressure corrections
  Array2<float> dryrow;              // the dry cells' rows of the pressure correction as
  Array1<float> drysu, drysp;        // assembled (coefficients, source, sp), kept for PVFC
};
extern FLOW_WORK g_flow_work;
void FLOW_WORK_SIZE();
// Takes the dry cells' rows out of the assembled pressure-correction equation: each keeps its
// coefficients, source and sp in the work store (PVFC computes the dry corrections from them) and
// becomes an identity row with no source, nil from the start of the solve to its end.
void PP_DRY_ROWS_OUT();

// Every grid kind: a wet cell that ends the step too shallow to keep water for its drying (its
// kept water below nil) takes the lacking water back from the cells its outflow of the step went
// to, so the drying that follows adds none. Each pass is computed from the state at its start,
// so the result depends neither on the numbering of the cells nor on the thread count.
void FLOW_RETURN_OVERDRAFT();

// The polygon face loop's view of the grid and the wet flags (polygonal grids).
der::PolygonFaces polygon_face_views();

// Face depths from the face pressures pk and the Green-Gauss pressure gradients dpx, dpy of
// every active cell.
void FACE_DEPTH_PRESSURE_GRADIENT();

// The predicted flux through a face of depth hk, length ds and centre distance dn from the normal
// pseudo-velocity un and dcoef df interpolated to it and the pressure difference dp across it.
inline float predicted_flux(float un, float df, float hk, float dp, float dn, float ds) {
  return (un - df * hk * dp / dn) * ds * hk;
}

}  // namespace tqr
