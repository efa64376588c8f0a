// Flow closures that no run path uses, kept as a library with their own tests: vegetation drag
// and wave radiation stress computed on the flow cells (the quasi-three-dimensional profiles are
// quasi3d/q3d.h). Neither the start-up nor the time step calls them, so their cards are not
// recognised in a run.
#pragma once

#include <string>

#include "quasi3d/q3d.h"
#include "utilities/array.h"

namespace tqr {

// ---- Vegetation drag ----
struct VEG_DEF {
  bool vegflag = false;
  float vegheight = 1.0f;   // m
  float vegcd = 1.0f;       // drag coefficient of a stem
  float vegdiam = 0.0064f;  // stem diameter, m
  float vegfactor = 0.75f;
  std::string vegdensfile, vegdenspath;  // stem density dataset
  Array1<float> vegdens;                 // stems per m2, per cell
};
extern VEG_DEF g_veg;
void VEG_DEFAULT();
void VEG_CARDS(const std::string& card, bool& found);
void VEG_INIT();
void VEG_PRINT();
// Lowers the implicit source sp of the momentum equation at the active cells by the drag.
void VEG_DRAG(Array1<float>& sp);

// ---- Wave forcing on the flow cells by linear theory ----
// Radiation-stress gradients of the flow-cell wave fields at the active cells into wavstrx,
// wavstry (extent ncellsD); a force that is not a number or above 10 stops the run.
void WAVE_RAD_STRESS_FL(Array1<float>& wavstrx, Array1<float>& wavstry);

}  // namespace tqr
