// Meteorological forcing: settings, initialisation and summary.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

struct MET_DEF {
  // ---- Switches and fields read by the Tecplot writers (added ahead of the meteorological
  // module; same names and meanings as there) ----
  bool windcurveon = false;   // spatially constant wind from a wind curve
  bool windfieldon = false;   // wind from gridded fields
  bool presfieldon = false;   // atmospheric pressure from gridded fields
  Array1<float> tauwindx, tauwindy;  // wind stress per cell
  Array1<float> pressatm;            // atmospheric pressure per cell, Pa
};
extern MET_DEF g_met;

void MET_DEFAULT();
void MET_CARDS(const std::string& card, bool& found);
void MET_INIT();
void MET_PRINT();

}  // namespace tqr
