// Wind drag laws, the normalised surface roughness of the wind and the anemometer height law.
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

float WIND_HEIGHTCORR(float z, float zr, float p) { return std::pow(zr / std::max(z, 0.01f), p); }

float WIND_DRAG_TEETER(float u, float b) {
  const float a = 0.4f / (16.11f - 0.5f * std::log(std::max(b, 0.001f)) - 2.48f * std::log(std::max(u, 0.01f)));
  return a * a;
}

float WIND_DRAG_COEFF_SMITH_BANKE(float u, float u1, float u2, float c1, float c2) {
  if (u <= u1) return c1;
  if (u <= u2) return c1 + (u - u1) * (c2 - c1) / (u2 - u1);
  return c2;
}

namespace {
// Linear law 0.001 (a + b u) held within 0.00075..0.00264.
float linear_drag(float a, float b, float u) { return std::min(std::max(0.001f * (a + b * u), 0.00075f), 0.00264f); }
}  // namespace

float WIND_DRAG_GARRATT(float u) { return linear_drag(0.75f, 0.067f, u); }
float WIND_DRAG_LARGE_POND(float u) { return linear_drag(0.49f, 0.065f, u); }

}  // namespace tqr
