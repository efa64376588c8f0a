// STAND-IN: replaced by the real gradient module; gradients come out as zero.
#include "derivatives/derivatives.h"

namespace tqr {

DER_DEF g_der;

void DER_DEFAULT() { g_der = DER_DEF{}; }
void DER_CARDS(const std::string&, bool& found) { found = false; }
void DER_INIT() {}
void DER_GRAD_EVAL(const GRADCOEF_TYPE&, int, const Array1<float>&, Array1<float>& dvdx,
                   Array1<float>& dvdy) {
  dvdx.fill(0.0f);
  dvdy.fill(0.0f);
}

}  // namespace tqr
