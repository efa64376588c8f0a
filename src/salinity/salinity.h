// Salinity transport.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

struct SAL_DEF {
  bool saltrans = false;
  Array1<float> sal, sal1, sal2;  // per cell: now, previous level, two levels back

  // ---- Fields read by the statistics (added ahead of the salinity module) ----
  Array1<float> rssal;  // per cell: residual of the last salinity solve
};
extern SAL_DEF g_sal;

void SAL_DEFAULT();
void SAL_CARDS(const std::string& card, bool& found);
void SAL_INIT();
void SAL_PRINT();
void SAL_IMP();

}  // namespace tqr
