// Dredging and placement operations.
#pragma once

#include <string>

namespace tqr {

struct DREDGE_DEF {
  bool dredgeon = false;  // a dredging block was given
};
extern DREDGE_DEF g_dredge;

void DREDGE_DEFAULT();
void DREDGE_CARDS(const std::string& card, bool& found);
void DREDGE_INIT();
void DREDGE_PRINT();
void DREDGE_EVAL();

}  // namespace tqr
