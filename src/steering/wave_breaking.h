// Fraction of breaking waves of a random sea, used by wave-driven sediment transport.
#pragma once

namespace tqr {

// Fraction of breaking waves Qb = exp(-(Hmax / Hrms)^2) with k = 2 pi / L and the breaker height
// Hmax = (0.88 / k) tanh(gamma k h / 0.88); a zero height (or no wavelength) gives 0.
void BRKWAVRATIO(float h, float Hrms, float L, float gamma, float& Qb);

}  // namespace tqr
