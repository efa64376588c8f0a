// STAND-IN: replaced by the real friction module; recognises no card and computes nothing.
#include "friction/friction.h"

namespace tqr {

FRIC_DEF g_fric;

void FRIC_DEFAULT() { g_fric = FRIC_DEF{}; }
void FRIC_CARDS(const std::string&, bool& found) { found = false; }
void FRIC_INIT() {}
void FRIC_PRINT() {}
void FRIC_EVAL() {}

}  // namespace tqr
