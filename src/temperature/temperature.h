// Temperature transport.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

struct HEAT_DEF {
  bool heattrans = false;
  float tempw = 10.0f;  // constant (initial) water temperature, deg C (also set by the flow cards)
  Array1<float> heat, heat1, heat2;  // per cell: now, previous level, two levels back
};
extern HEAT_DEF g_heat;

void HEAT_DEFAULT();
void HEAT_CARDS(const std::string& card, bool& found);
void HEAT_INIT();
void HEAT_PRINT();
void HEAT_IMP();

}  // namespace tqr
