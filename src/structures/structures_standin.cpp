// STAND-IN: replaced by the real hydraulic-structures module; recognises no card.
#include "structures/structures.h"

namespace tqr {

STRUCT_DEF g_struct;

void STRUCT_DEFAULT() { g_struct = STRUCT_DEF{}; }
void STRUCT_CARDS(const std::string&, bool& found) { found = false; }
void STRUCT_INIT() {}
void STRUCT_PRINT() {}

}  // namespace tqr
