// Boundary conditions: boundary cards and blocks, initialisation and summary.
#pragma once

#include <string>

namespace tqr {

struct BND_DEF {};
extern BND_DEF g_bnd;

void BND_DEFAULT();
void BND_CARDS(const std::string& card, bool& found);
void BND_INIT();
void BND_PRINT();

}  // namespace tqr
