// Flow, sediment, salinity and wave statistics.
#pragma once

#include <string>

namespace tqr {

// A statistics window: start, end and interval, model time in seconds (-1 when unset).
struct STAT_WINDOW {
  float tstart = -1.0f, tend = -1.0f, tinterval = -1.0f;
};

struct STAT_DEF {
  bool globalstat = false;  // GLOBAL_STATISTICS was given
  STAT_WINDOW globalwin;
};
extern STAT_DEF g_stat;

void STAT_DEFAULT();
void STAT_CARDS(const std::string& card, bool& found);
void STAT_INIT();
void STAT_PRINT();
void STAT_UPDATE();
// Reads the running statistics of a hot-started run back from the statistics file.
void STAT_READ();

}  // namespace tqr
