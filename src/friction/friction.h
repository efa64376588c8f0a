// Bottom friction: settings, initialisation and the per-step bed shear stress.
#pragma once

#include <string>

namespace tqr {

struct FRIC_DEF {};
extern FRIC_DEF g_fric;

void FRIC_DEFAULT();
void FRIC_CARDS(const std::string& card, bool& found);
void FRIC_INIT();
void FRIC_PRINT();
void FRIC_EVAL();

}  // namespace tqr
