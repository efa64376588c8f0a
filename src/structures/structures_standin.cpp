// STAND-IN: replaced by the real hydraulic-structures module; recognises no card, so a run has no
// structure and the structure hooks change nothing.
#include "structures/structures.h"

namespace tqr {

STRUCT_DEF g_struct;

void STRUCT_DEFAULT() { g_struct = STRUCT_DEF{}; }
void STRUCT_CARDS(const std::string&, bool& found) { found = false; }
void STRUCT_INIT() {}
void STRUCT_PRINT() {}
void STRUCT_WETDRY() {}
void STRUCT_POND(const Array1<int>&, Array1<int>&) {}
void STRUCT_VIS() {}
void STRUCT_VELBND() {}
void STRUCT_FLUX() {}
void STRUCT_UV() {}
void STRUCT_PP() {}
void FLUXTHRUSTRUCTURE() {}
void STRUCT_HARDZB() {}
void STRUCT_DZB() {}
void STRUCT_CTK(int) {}
void STRUCT_SAL() {}

}  // namespace tqr
