// Hydraulic structures: settings, initialisation and summary.
#pragma once

#include <string>

namespace tqr {

struct STRUCT_DEF {};
extern STRUCT_DEF g_struct;

void STRUCT_DEFAULT();
void STRUCT_CARDS(const std::string& card, bool& found);
void STRUCT_INIT();
void STRUCT_PRINT();

}  // namespace tqr
