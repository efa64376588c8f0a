// Thacker's (1981) radially symmetric oscillation in a parabolic bowl, bed -h0 (1 - r^2 / a^2):
//   eta(r, t) = h0 [ s / D - 1 - r^2 / a^2 (s^2 / D^2 - 1) ],  s = sqrt(1 - A^2), D = 1 - A cos(w t),
//   w = sqrt(8 g h0) / a, A = (a^2 - r0^2) / (a^2 + r0^2); the shoreline at r = a sqrt(D / s).
// h0 = 10 m, a = 3 km, r0 = 2 km: a period of 673 s, the centre level between +5.0 and -3.3 m and
// the shoreline between 2.45 and 3.67 km.
#pragma once

#include <cmath>

struct Thacker {
  double h0 = 10.0, a = 3000.0, r0 = 2000.0;
  double A = (a * a - r0 * r0) / (a * a + r0 * r0);
  double s = std::sqrt(1.0 - A * A);
  double w = std::sqrt(8.0 * 9.81 * h0) / a;
  double D(double t) const { return 1.0 - A * std::cos(w * t); }
  double eta(double r, double t) const {
    return h0 * (s / D(t) - 1.0 - r * r / (a * a) * (s * s / (D(t) * D(t)) - 1.0));
  }
  double shore(double t) const { return a * std::sqrt(D(t) / s); }
  double centre(double t) const { return h0 * (s / D(t) - 1.0); }
};
