// Water properties, Coriolis parameter, streamline curvature and the wet-cell count.
#include <algorithm>
#include <cmath>

#include "flow/flow.h"
#include "geospatial/geo.h"

namespace tqr {

// Fourth-degree polynomial in the temperature t (deg C), scaled to m^2/s. At t = 20 the bracket
// sums to about 1.004, which gives 1.004e-6. Nothing limits t, so the caller must keep it in the
// range of natural water.
float WATER_VISCOSITY_KINEMATIC(float t) {
  return 1.0e-6f * (1.793f - 0.06149f * t + 0.001519f * t * t - 2.436e-5f * t * t * t +
                    1.773e-7f * t * t * t * t);
}

float WATER_VISCOSITY_DYNAMIC(float t, float s) {
  return 1.802863e-3f - 6.1086e-5f * t + 1.31419e-6f * t * t - 1.35576e-8f * std::pow(t, 3.0f) +
         2.15123e-6f * s + 3.59406e-11f * s * s;
}

float WATER_DENSITY_CROWLEY(float t, float s) {
  // The salinity enters as its departure from 35 ppt, so at t = 0 and s = 35 only the leading
  // 1028.14 kg/m^3 remains.
  return 1028.14f - 0.0735f * t - 0.00469f * t * t + (0.802f - 0.002f * t) * (s - 35.0f);
}

float WATER_DENSITY_EKART(float t, float s) {
  const float p = 5890.0f + 38.0f * t - 0.375f * t * t + 3.0f * s;
  const float l = 1779.5f + 11.25f * t - 0.0745f * t * t - (3.8f + 0.01f * t) * s;
  // For fresh water at t = 0, p = 5890 and l = 1779.5, so the density is 5890000 / 5890.72, about
  // 999.88 kg/m^3.
  return 1000.0f * p / (l + 0.698f * p);
}

// One-atmosphere international equation of state of seawater.
float WATER_DENSITY_UNESCO(float t, float s) {
  const float t2 = t * t, t3 = t2 * t, t4 = t3 * t, t5 = t4 * t;
  const float rhow = 999.842594f + 6.793952e-2f * t - 9.095290e-3f * t2 + 1.001685e-4f * t3 -
                     1.120083e-6f * t4 + 6.536332e-9f * t5;
  const float b = 0.824493f - 4.0899e-3f * t + 7.6438e-5f * t2 - 8.2467e-7f * t3 + 5.3875e-9f * t4;
  const float c = -5.72466e-3f + 1.0227e-4f * t - 1.6546e-6f * t2;
  // The salinity must not be negative: the power 1.5 of a negative number is NaN. At s = 0 the
  // pure-water density rhow is left.
  return rhow + b * s + c * std::pow(s, 1.5f) + 4.8314e-4f * s * s;
}

float WATER_DENSITY_FOFONOFF(float t, float s) { return WATER_DENSITY_UNESCO(t, s); }

// Takes the latitude in degrees, negative in the southern hemisphere, where the result is negative
// too. At 30 degrees the sine is 0.5 and the result about 7.27e-5 1/s.
float CORIOLIS_FPLANE(float lat) { return 1.4544411e-4f * std::sin(0.017453292f * lat); }

void CORIOLIS_BETAPLANE(const Array1<float>& y, float y0, float lat0, Array1<float>& f) {
  const float f0 = 1.4544411e-4f * std::sin(0.017453292f * lat0);
  const float beta = 1.4544411e-4f * std::cos(0.017453292f * lat0) / 6371000.0f;
  // Stops at the shorter array, so entries of f beyond the end of y keep their old values.
  const long n = std::min(f.size(), y.size());
  for (long i = 1; i <= n; ++i) f(i) = f0 + beta * (y(i) - y0);
}

float STREAMWISE_CURVATURE(float u, float v, float speed, float dux, float duy, float dvx, float dvy) {
  return (u * v * (dvy - dux) + u * u * dvx - v * v * duy) / std::pow(std::max(speed, 1.0e-6f), 1.5f);
}

int NUMBER_WET_CELLS() {
  const FLOW_DEF& f = g_flow;
  // Bounded by the size of the flag array as well, so the count is 0 while that array is still
  // empty.
  const long n = std::min<long>(g_geo.ncellsD, f.iwet.size());
  int count = 0;
  for (long i = 1; i <= n; ++i)
    if (f.iwet(i) == 1) ++count;
  return count;
}

}  // namespace tqr
