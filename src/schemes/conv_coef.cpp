// Convection coefficient functions, normalised-variable face functions and limiters.
#include "schemes/conv_coef.h"

#include <algorithm>
#include <cmath>

namespace tqr {

// Supplies the functions that the convection schemes pass around as pointers. The five wrappers
// forward to the inline versions in the header and fill the `coeffunctions` table, from which
// `coef_function` picks. The face functions return the weight by which `scheme_flux` scales the
// step from upwind to linear face value. The limiters are independent, stateless formulas.
float ZEROCOEF(float d, float f) { return zero_coef(d, f); }
float UPWINDCOEF(float d, float f) { return upwind_coef(d, f); }
float HYBRIDCOEF(float d, float f) { return hybrid_coef(d, f); }
float POWERLAWCOEF(float d, float f) { return powerlaw_coef(d, f); }
float EXPONENTIALCOEF(float d, float f) { return exponential_coef(d, f); }

// Negative numbers also fall back to upwind, so the table is never indexed out of range.
CoefFunction coef_function(int advscheme) {
  return advscheme >= 0 && advscheme <= 4 ? coeffunctions[advscheme] : UPWINDCOEF;
}

float GAMMADEFCOR(float x) {
  if (x > 0.0f && x <= 0.5f) return 2.0f * x;
  if (x > 0.5f && x <= 1.0f) return 1.0f;
  return 0.0f;
}

// The branches meet at their limits (0.9 at x = 0.375, 1.5 at x = 0.75), and the constant last
// branch keeps 1 - x from reaching zero. Outside (0, 1] the weight 0 leaves pure upwind.
float CUBISTADEFCOR(float x) {
  if (x > 0.0f && x <= 0.375f) return 1.5f * x / (1.0f - x);
  if (x > 0.375f && x <= 0.75f) return (3.0f - 2.0f * x) / (4.0f - 4.0f * x);
  if (x > 0.75f && x <= 1.0f) return 1.5f;
  return 0.0f;
}

float ALVSMARTDEFCOR(float x) {
  if (x > 0.0f && x <= 0.25f) return 2.5f * x / (1.0f - x);
  if (x > 0.25f && x <= 0.75f) return (3.0f - 2.0f * x) / (4.0f - 4.0f * x);
  if (x > 0.75f && x <= 1.0f) return 1.5f;
  return 0.0f;
}

float HOABDEFCOR(float x) {
  if (x > 0.0f && x <= 0.1667f) return 5.0f * x / (1.0f - x);
  if (x > 0.1667f && x <= 0.5f) return 1.0f;
  if (x > 0.5f && x <= 0.75f) return 0.5f / (1.0f - x);
  if (x > 0.75f && x <= 1.0f) return 2.0f;
  return 0.0f;
}

float SUPERBEEFLUXLIM(float r) {
  return std::max({0.0f, std::min(2.0f * r, 1.0f), std::min(r, 2.0f)});
}
float MINMODFLUXLIM(float r) { return std::max(0.0f, std::min(r, 1.0f)); }
float OSHERFLUXLIM(float r) { return std::max(0.0f, std::min(r, 2.0f)); }
float MUSCLFLUXLIM(float r) { return (r + std::fabs(r)) / (1.0f + std::fabs(r)); }
// The test on r also keeps the division away from its pole at r = -1.
float CHARMFLUXLIM(float r) {
  return r > 0.0f ? r * (3.0f * r + 1.0f) / ((r + 1.0f) * (r + 1.0f)) : 0.0f;
}
float HCUSFLUXLIM(float r) { return 1.5f * (r + std::fabs(r)) / (r + 2.0f); }
float HQUICKFLUXLIM(float r) { return 2.0f * (r + std::fabs(r)) / (r + 3.0f); }
// Not clipped: r = -0.5 gives -0.5. The denominator never falls below 0.75.
float OSPREFLUXLIM(float r) { return 1.5f * (r * r + r) / (r * r + r + 1.0f); }
float KORENFLUXLIM(float r) {
  return std::max(0.0f, std::min(2.0f * r, std::min(0.3333333f * r + 0.6666667f, 2.0f)));
}
float VANALBADAFLUXLIM(float r) { return (r + r * r) / (1.0f + r * r); }
// 2r governs up to r = 0.2, and the cap of 4 from r = 5.
float SMARTFLUXLIM(float r) {
  return std::max(0.0f, std::min(2.0f * r, std::min(0.75f * r + 0.25f, 4.0f)));
}

namespace {
// Products of differences below this count as no common slope, which covers opposite signs.
constexpr float kEps = 1.0e-15f;
float sign_of(float a) { return a < 0.0f ? -1.0f : 1.0f; }
}  // namespace

float MIMODSLOPE(float a, float b) {
  return a * b < kEps ? 0.0f : sign_of(a) * std::min(std::fabs(a), std::fabs(b));
}
float FROMMSLOPE(float a, float b) { return 0.5f * (a + b); }
// Past the test a and b share a sign, so a + b cannot cancel; 1 and 3 give 1.5.
float VANLEERSLOPE(float a, float b) { return a * b < kEps ? 0.0f : 2.0f * a * b / (a + b); }
float VANALBADASLOPE(float a, float b) {
  // kEps avoids 0/0 when both differences vanish.
  return ((b * b + kEps) * a + (a * a + kEps) * b) / (a * a + b * b + 2.0f * kEps);
}
float DBLEMINMODSLOPE(float a, float b) {
  if (a * b < kEps) return 0.0f;
  return sign_of(a) *
         std::min({2.0f * std::fabs(a), 2.0f * std::fabs(b), 0.5f * (std::fabs(a) + std::fabs(b))});
}

}  // namespace tqr
