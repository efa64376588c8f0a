// Temperature transport.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

// One temperature boundary string: its cells and their start values.
struct HEAT_DRIVER {
  int nbndcells = 0;
  Array1<int> cells;       // (nbndcells) active cells
  Array1<float> heatbnd0;  // (nbndcells) start temperature, deg C
};

struct HEAT_DEF {
  bool heattrans = false;
  float tempw = 10.0f;  // constant (initial) water temperature, deg C (also set by the flow cards)
  Array1<float> heat, heat1, heat2;  // per cell: now, previous level, two levels back

  // ---- Boundary strings whose start values the hot start resets ----
  int nheatstr = 0;
  Array1<HEAT_DRIVER> heatstr;
};
extern HEAT_DEF g_heat;

void HEAT_DEFAULT();
void HEAT_CARDS(const std::string& card, bool& found);
void HEAT_INIT();
void HEAT_PRINT();
void HEAT_IMP();

}  // namespace tqr
