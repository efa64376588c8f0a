// Linear equation solvers: solver type and the solver state of the last implicit step.
#pragma once

namespace tqr {

struct SOLV_DEF {
  int isolv = 4;     // matrix-solver type (GMRES)
  int convstat = 1;  // 0 diverged, 1 continue, 2 converged, 3 reduce the time step
};
extern SOLV_DEF g_solv;

void SOLV_DEFAULT();
void SOLV_INIT();

}  // namespace tqr
