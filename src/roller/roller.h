// Surface roller: settings and summary.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

struct ROL_DEF {
  bool rolflag = false;         // surface roller on
  bool rollermassflux = false;  // roller mass flux added to the flow (also set by the flow cards)

  // ---- Fields on the wave grid read by the solution writer (added ahead of the roller module;
  // same names and meanings as there) ----
  Array1<float> rolstressx, rolstressy;  // roller stress components
  Array1<float> roldisswave;             // roller dissipation
};
extern ROL_DEF g_rol;

void ROL_DEFAULT();
void ROL_CARDS(const std::string& card, bool& found);
void ROL_PRINT();

}  // namespace tqr
