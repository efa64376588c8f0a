// Flow, sediment, salinity and wave statistics.
#pragma once

#include <string>

namespace tqr {

struct STAT_DEF {};
extern STAT_DEF g_stat;

void STAT_DEFAULT();
void STAT_CARDS(const std::string& card, bool& found);
void STAT_INIT();
void STAT_PRINT();
void STAT_UPDATE();

}  // namespace tqr
