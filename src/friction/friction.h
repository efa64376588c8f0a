// Bottom friction: settings, initialisation and the per-step bed shear stress.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

struct FRIC_DEF {
  Array1<float> cfrict;  // (ncellsD) bottom drag coefficient
  Array1<float> ustar;   // (ncellsD) bed shear velocity, m/s
};
extern FRIC_DEF g_fric;

void FRIC_DEFAULT();
void FRIC_CARDS(const std::string& card, bool& found);
void FRIC_INIT();
void FRIC_PRINT();
void FRIC_EVAL();

}  // namespace tqr
