// STAND-IN: replaced by the real flow-side wave fields; recognises no card, computes nothing.
#include "steering/wave_fields.h"

namespace tqr {

WAVE_DEF g_wave;

void WAVE_DEFAULT() { g_wave = WAVE_DEF{}; }
void WAVE_CARDS(const std::string&, bool& found) { found = false; }
void WAVE_PRINT() {}
void WAVE_INIT() {}
void WAVE_EVAL() {}
void WAVE_CONST_UPDATE() {}

}  // namespace tqr
