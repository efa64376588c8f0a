// Gradient operators and their evaluation.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

// A gradient operator: per cell an x and a y stencil of member cells and weights.
struct GRADCOEF_TYPE {};

struct DER_DEF {
  GRADCOEF_TYPE goa;  // whole-grid operator
};
extern DER_DEF g_der;

void DER_DEFAULT();
void DER_CARDS(const std::string& card, bool& found);
void DER_INIT();
// Cell gradients of a per-cell field; limiter 0 means none.
void DER_GRAD_EVAL(const GRADCOEF_TYPE& op, int limiter, const Array1<float>& values,
                   Array1<float>& dvdx, Array1<float>& dvdy);

}  // namespace tqr
