/*
 * Estimates the share of breaking waves from local depth, height and wavelength.
 */
#include "steering/wave_breaking.h"

#include <cmath>

namespace tqr {

void BRKWAVRATIO(float h, float Hrms, float L, float gamma, float& Qb) {
  // The negated tests also catch NaN.
  if (!(Hrms > 0.0f) || !(L > 0.0f)) {
    Qb = 0.0f;
    return;
  }
  const float k = 6.2831853f / L;
  const float hmax = (0.88f / k) * std::tanh(gamma * k * h / 0.88f);
  const float r = hmax / Hrms;
  Qb = std::exp(-r * r);
}

}  // namespace tqr
