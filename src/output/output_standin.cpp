// STAND-IN: the output routines whose modules come later (settings summary, observation cells,
// save points). They write nothing.
#include "output/output.h"

namespace tqr {

void OUT_PRINT() {}

void OBS_CELL_INIT() {}
void SAVE_POINT_INIT() {}
void SAVE_POINT_CLOSE() {}
void WRITE_OBS_CELL() {}
void WRITE_SAVE_POINT() {}

}  // namespace tqr
