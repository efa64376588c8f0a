// STAND-IN: replaced by the real structure hooks; the structures
// read from the cards change nothing in a run.
#include "structures/structures.h"

namespace tqr {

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
