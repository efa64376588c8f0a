// STAND-IN: replaced by the real boundary-condition module; recognises no card. Its defaults
// clear the node strings of a polygonal mesh, which the mesh reader counts up from zero.
#include "boundaries/boundaries.h"

namespace tqr {

BND_DEF g_bnd;

void BND_DEFAULT() { g_bnd = BND_DEF{}; }
void BND_CARDS(const std::string&, bool& found) { found = false; }
void BND_INIT() {}
void BND_PRINT() {}

}  // namespace tqr
