// Helpers shared by the quasi-three-dimensional sources.
#pragma once

#include <array>
#include <cstddef>

namespace tqr::q3dlib {

// Normalised roughness (roughness over depth) is taken within these limits: the lower keeps
// its logarithm finite, the upper keeps 0.4 U / u* = ln(1/z) - 1 above 1.
inline constexpr double kMinRough = 1.0e-20, kMaxRough = 0.1;

// Depth mean over s = 0..1 by eight-point Gauss-Legendre panels graded geometrically towards
// both ends, where the log shapes vary fastest (integrable logarithmic ends included).
inline constexpr std::array<double, 4> kGlx = {0.1834346424956498, 0.5255324099163290,
                                               0.7966664774136267, 0.9602898564975363};
inline constexpr std::array<double, 4> kGlw = {0.3626837833783620, 0.3137066458778873,
                                               0.2223810344533745, 0.1012285362903763};
inline constexpr std::array<double, 21> kPanels = {
    0.0,  1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 0.5,
    0.9,  0.99, 0.999, 0.9999, 0.99999, 0.999999, 0.9999999, 0.99999999, 0.999999999, 1.0};
template <class F>
double depth_mean(F&& f) {
  double sum = 0.0;
  for (size_t p = 0; p + 1 < kPanels.size(); ++p) {
    const double c = 0.5 * (kPanels[p] + kPanels[p + 1]), r = 0.5 * (kPanels[p + 1] - kPanels[p]);
    double s = 0.0;
    for (size_t k = 0; k < kGlx.size(); ++k)
      s += kGlw[k] * (f(c - r * kGlx[k]) + f(c + r * kGlx[k]));
    sum += r * s;
  }
  return sum;
}
// Wave weight q cosh(q s) / sinh(q) (mean 1 over the depth), 1 for q near 0.
double wave_weight(double s, double q);
// ln(1/z) - 1 of a normalised roughness.
double shape_m(double z);
// Deviation of the logarithmic surf-zone profile (its quadratic limit when d is 0).
double surflog_dev(double s, double c1, double c2, double d, double c3);
// Bed and surface parts of the log and power shapes.
double bed_log(double s, double zb);
double surf_log(double s, double zs);
double bed_pow(double s, double m);

}  // namespace tqr::q3dlib
