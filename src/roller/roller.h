// Surface roller: settings and summary.
#pragma once

#include <string>

namespace tqr {

struct ROL_DEF {
  bool rollermassflux = false;  // roller mass flux added to the flow (also set by the flow cards)
};
extern ROL_DEF g_rol;

void ROL_DEFAULT();
void ROL_CARDS(const std::string& card, bool& found);
void ROL_PRINT();

}  // namespace tqr
