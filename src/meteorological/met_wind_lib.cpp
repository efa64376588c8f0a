// Wind drag law and the normalised surface roughness of the wind.
#include <algorithm>
#include <cmath>

#include "meteorological/met.h"

namespace tqr {

float WIND_DRAG_HSU(float u) {
  if (u <= 30.0f) {
    const float a = g_met.dragkappa / (14.56f - 2.0f * std::log(std::max(u, 0.01f)));
    return a * a;
  }
  return std::max(0.00386f - 0.00004f * u, 0.0015f);
}

float WIND_NORMROUGH(float wx, float wy) {
  const float cd = WIND_DRAG_HSU(std::sqrt(wx * wx + wy * wy));
  return std::exp(1.0f - 0.4f / std::sqrt(cd));
}

}  // namespace tqr
