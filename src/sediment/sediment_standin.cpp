// STAND-IN: replaced by the real sediment module; recognises no card, transports nothing.
#include "sediment/sediment.h"

namespace tqr {

SED_DEF g_sed;

void SED_DEFAULT() { g_sed = SED_DEF{}; }
void SED_CARDS(const std::string&, bool& found) { found = false; }
void SED_INIT() {}
void SED_PRINT() {}
void SED_IMP() {}
void SED_CONCDEPTHCHANGE() {}

}  // namespace tqr
