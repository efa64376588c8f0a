// Meteorological forcing: settings, initialisation and summary.
#pragma once

#include <string>

namespace tqr {

struct MET_DEF {};
extern MET_DEF g_met;

void MET_DEFAULT();
void MET_CARDS(const std::string& card, bool& found);
void MET_INIT();
void MET_PRINT();

}  // namespace tqr
