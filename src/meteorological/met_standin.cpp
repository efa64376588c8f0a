// STAND-IN: gridded wind and pressure and meteorological stations are not read yet (the start-up
// stops when a card asks for them), so their per-step evaluations have nothing to do.
#include "meteorological/met.h"

namespace tqr {

void WINDPRESFIELD_EVAL() {}
void METSTA_EVAL() {}

}  // namespace tqr
