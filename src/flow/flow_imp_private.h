// Helpers shared by the routines of the implicit flow step.
#pragma once

namespace tqr {

// Face depths from the face pressures pk and the Green-Gauss pressure gradients dpx, dpy of
// every active cell.
void FACE_DEPTH_PRESSURE_GRADIENT();

}  // namespace tqr
