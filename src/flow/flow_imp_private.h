// Helpers shared by the routines of the implicit flow step.
#pragma once

#include "utilities/array.h"

namespace tqr {

// Scratch arrays of the step's stages. FLOW_ALLOC sizes them with the flow state, so no step
// allocates; each stage still calls FLOW_WORK_SIZE, which only resizes after a grid change.
struct FLOW_WORK {
  Array1<float> cd1, cd2, cd3, cd4;  // cross-diffusion terms of the momentum sources
  Array2<float> ppskew;              // face skewness terms of the pressure correction (joint and
                                     // polygonal grids with the skewness correction on)
  Array1<float> wdu, wdv, wdvis;     // newly-wet cells: the values before each spreading pass
  Array1<int> ipond;                 // connection flags of the ponding search
};
extern FLOW_WORK g_flow_work;
void FLOW_WORK_SIZE();

// Face depths from the face pressures pk and the Green-Gauss pressure gradients dpx, dpy of
// every active cell.
void FACE_DEPTH_PRESSURE_GRADIENT();

// The predicted fluxes of the faces cell i owns, without skewness correction (the per-cell body
// of FLOW_IMP_FLUX_NOSKEW, for passes that fold it into a loop of their own).
void flux_noskew_owned(int i);

}  // namespace tqr
