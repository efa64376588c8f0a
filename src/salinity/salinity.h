// Salinity transport.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

// One salinity boundary string: its cells and their start values.
struct SAL_DRIVER {
  int nbndcells = 0;
  Array1<int> cells;      // (nbndcells) active cells
  Array1<float> salbnd0;  // (nbndcells) start salinity, ppt
  // Salinity series of the string (added ahead of the salinity module): points, times (hours)
  // and salinities (ppt).
  int nsaltimes = 0;
  Array1<float> saltimes, salcurv;
};

struct SAL_DEF {
  bool saltrans = false;
  Array1<float> sal, sal1, sal2;  // per cell: now, previous level, two levels back

  // ---- Fields read by the statistics (added ahead of the salinity module) ----
  Array1<float> rssal;  // per cell: residual of the last salinity solve

  // ---- Boundary strings whose start values the hot start resets ----
  int nsalstr = 0;
  Array1<SAL_DRIVER> salstr;
};
extern SAL_DEF g_sal;

void SAL_DEFAULT();
void SAL_CARDS(const std::string& card, bool& found);
void SAL_INIT();
void SAL_PRINT();
void SAL_IMP();

}  // namespace tqr
