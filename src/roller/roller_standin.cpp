// STAND-IN: replaced by the real surface-roller module; recognises no card.
#include "roller/roller.h"

namespace tqr {

ROL_DEF g_rol;

void ROL_DEFAULT() { g_rol = ROL_DEF{}; }
void ROL_CARDS(const std::string&, bool& found) { found = false; }
void ROL_PRINT() {}

}  // namespace tqr
