// Bottom friction: settings, initialisation and the per-step bed shear stress.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

struct FRIC_DEF {
  // ---- Per-cell fields read by the solver-failure dump, the Tecplot writers and the implicit
  // flow step (added ahead of the friction module; same names and meanings as there) ----
  Array1<float> cfrict;       // bottom drag coefficient
  Array1<float> uelwc;        // combined wave-current velocity of the bed-stress model, m/s
  Array1<float> taub;         // mean bed shear stress, Pa
  Array1<float> ustar;        // bed shear velocity, m/s
  Array1<float> bedslopefac;  // bed-slope friction factor (1 on a flat bed)
  Array1<float> bfcoef;       // bottom-friction coefficient of the momentum equations, m3/s
  float fricvalue = 0.0f;     // constant drag coefficient (stand-in card)
};
extern FRIC_DEF g_fric;

void FRIC_DEFAULT();
void FRIC_CARDS(const std::string& card, bool& found);
void FRIC_INIT();
void FRIC_PRINT();
void FRIC_EVAL();

}  // namespace tqr
