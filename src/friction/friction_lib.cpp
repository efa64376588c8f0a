// Friction formula library. Floating-point traps are on in a run, so the limits the formulas tend
// to are taken explicitly where an input would otherwise divide by zero or overflow.
#include "friction/friction_lib.h"

#include <algorithm>
#include <cmath>

namespace tqr {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 2.0f * kPi;

// Orbital amplitude Uw T / 2 pi.
float orbital_amplitude(float uw, float t) { return uw * t / kTwoPi; }

// Relaxes a stored value toward its equilibrium over a step whose relative length is x.
void relax(float& value, float eq, float x) { value += (eq - value) * (1.0f - std::exp(-x)); }

}  // namespace

// ------------------------------------------------------------------ conversions

float FRIC_CONV_LENGTH2DRAG(float z0, float h) {
  if (h <= 0.0f) return 0.0f;  // the limit of the formula at zero depth
  // The roughness length is held to at most half the depth and at least 1e-5 m. For z0 = 0.001 and
  // h = 1 the drag is (0.4 / (6.908 - 1))^2 = 0.0046.
  const float z = std::max(std::min(z0, 0.5f * h), 1.0e-5f);
  const float a = 0.4f / (std::log(h / z) - 1.0f);
  return a * a;
}

// Inverse of FRIC_CONV_LENGTH2DRAG where its limits do not act: cd = 0.00458 at h = 1 gives back
// about 0.001 m.
float FRIC_CONV_DRAG2LENGTH(float cd, float h) {
  // exp(1 + 0.4/sqrt(cd)) overflows single precision above 88.7; the result is then the floor,
  // as it is for cd = 0.
  if (cd <= 0.0f) return 1.0e-6f;
  const float a = 1.0f + 0.4f / std::sqrt(cd);
  if (a > 88.0f) return 1.0e-6f;
  return std::max(h / std::exp(a), 1.0e-6f);
}

// Solves cd = g n^2 / h^(1/3) for n, with the depth cut at hcap. For cd = 0.0025, h = 8 and g =
// 9.81, n is about 0.0226.
float FRIC_CONV_DRAG2MAN(float g, float cd, float h, float hcap) {
  return std::sqrt(cd * std::pow(std::min(h, hcap), 0.3333f) / g);
}

float FRIC_CONV_MAN2DRAG(float g, float n, float h, float hcap) {
  if (n == 0.0f) return 0.0f;  // also at zero depth, where the denominator is 0 as well
  // The lower limit 0.1 n keeps the denominator positive when the depth goes to zero. With n =
  // 0.025 it acts below 0.0025 m, where the drag stays at about 0.045.
  return g * n * n / std::pow(std::max(std::min(h, hcap), 0.1f * n), 0.3333f);
}

float FRIC_CONV_LENGTH2MAN(float z0, float h) {
  if (h <= 0.0f) return 0.0f;
  const float z = std::max(std::min(z0, 0.5f * h), 1.0e-5f);
  // The factor 0.4 is 12 / 30: Chezy's 18 log10(12 h / ks) with ks = 30 z0. For h = 1 and z =
  // 0.001 this gives n = 0.021.
  return std::pow(h, 1.0f / 6.0f) / (18.0f * std::log10(0.4f * h / z));
}

// Inverts the logarithmic law for the drag raised by the factor uwc / u, giving roughness over
// depth. For cd = 0.0025 the result is 0.00012 without waves and 0.0013 when uwc is twice u.
float FRIC_NORMAPPROUGH(float uwc, float u, float cd) {
  const float x = std::max(uwc / std::max(u, 1.0e-6f) * cd, 1.0e-5f);
  return std::min(std::exp(-1.0f - 0.4f / std::sqrt(x)), 0.01f);
}

// The argument must be above zero; x = 0.001 gives 6.
float FRIC_CONV_NLENGTH2POW(float x) { return -2.0f * std::log10(x); }

// ------------------------------------------------------------------ wave friction factors

float FRIC_WAVEFAC_SOULSBY(float r) { return 0.237f * std::pow(std::max(r, 0.3f), -0.52f); }

// The capped factors tend to their cap 0.3 as r goes to 0.
float FRIC_WAVEFAC_SWART(float r) {
  if (r <= 0.0f) return 0.3f;
  // The inner limit of 80 keeps the exponential within single precision for tiny r, before the cap
  // of 0.3 applies. The cap acts below r of about 1.6; r = 100 gives 0.021.
  return std::min(std::exp(std::min(5.213f * std::pow(r, -0.194f) - 5.977f, 80.0f)), 0.3f);
}

float FRIC_WAVEFAC_NIELSON(float r) {
  if (r <= 0.0f) return 0.3f;
  // Same limits as in the Swart factor; the cap acts below r of about 1.5, and r = 100 gives
  // 0.016.
  return std::min(std::exp(std::min(5.5f * std::pow(r, -0.2f) - 6.3f, 80.0f)), 0.3f);
}

// Has no cap, so r must be above zero: the negative power is infinite at 0. r = 1 gives 0.29.
float FRIC_WAV_FAC_HUYNHTHANH_TEMPERVILLE(float r) {
  return 0.00278f * std::exp(4.65f * std::pow(r, -0.22f));
}

float FRIC_RELROUGHWAVE(float z0, float uw, float t) {
  // The amplitude is divided by the roughness height 30 z0, not by z0. With uw = 1, t = 8 and z0 =
  // 0.0001 the ratio is 1.273 / 0.003 = 424.
  return orbital_amplitude(uw, t) / (30.0f * z0);
}

float FRIC_WAVEREYNOLDS(float nu, float uw, float t) {
  return uw * uw * t / (kTwoPi * std::max(nu, 1.0e-20f));
}

// ------------------------------------------------------------------ bedforms

void FRIC_DUNE_VANRIJN(float h, float d50, float tstage, float& hd, float& ld) {
  ld = 7.3f * h;
  // Outside a transport stage of 0 to 25 the product is negative and the height becomes 0, while
  // the length stays 7.3 h. For h = 10, d50 = 0.0002 and tstage = 5 the dunes are 0.79 m high and
  // 73 m long.
  hd = std::max(0.0f, 0.11f * h * std::pow(d50 / h, 0.3f) * (1.0f - std::exp(-0.5f * tstage)) *
                          (25.0f - tstage));
}

void FRIC_RIPPLE_CURRENT_SOULSBY(float d50, float& length, float& height) {
  // For d50 = 0.0002 m the ripples are 0.2 m long and 0.029 m high.
  length = 1000.0f * d50;
  height = length / 7.0f;
}

void FRIC_RIPPLE_CURRENT_RAUDKIVI(float d50, float& height, float& length) {
  length = 2.7489f * std::pow(d50, 0.35f);
  height = 0.0129f * length * std::pow(d50, -0.253f);
}

void FRIC_MEGARIPPLE(float h, float u, float uw, float& height, float& length) {
  // The test on uw comes first because a negative base under the power 0.1 is not a number. The
  // height is also 0 for u above 0.6 and below about 0.09, where a factor turns negative.
  height = uw >= 0.5f ? 0.0f
                      : std::max(0.0f, 0.3f * std::pow(h, 0.6f) * (0.7f - std::exp(-4.0f * u)) *
                                           (0.6f - u) * std::pow(0.5f - uw, 0.1f));
  length = std::clamp(h, 0.3f, 5.0f);
}

void FRIC_RIPPLE_WAVE_VANRIJN(float g, float s, float d50, float uw, float t, float& height,
                              float& length) {
  // The mobility number psi selects the range. The formulas nearly meet at 10, where 2.8e-13 *
  // 240^5 is 0.223 against 0.22, and fall to 0 at 250, where the bed is flat.
  const float psi = uw * uw / ((s - 1.0f) * g * d50);
  const float a = orbital_amplitude(uw, t);
  if (psi < 10.0f) {
    height = 0.22f * a;
    length = 1.25f * a;
  } else if (psi < 250.0f) {
    height = 2.8e-13f * std::pow(250.0f - psi, 5.0f) * a;
    length = 1.4e-6f * std::pow(250.0f - psi, 2.5f) * a;
  } else {
    height = length = 0.0f;
  }
}

namespace {

// Current-ripple Shields number with the grain drag of d50/12.
float current_shields(float g, float s, float d50, float h, float u) {
  // A roughness length of d50 / 12 corresponds to a roughness height of 2.5 d50.
  const float cd = FRIC_CONV_LENGTH2DRAG(d50 / 12.0f, h);
  return cd * u * u / ((s - 1.0f) * g * d50);
}

// Equilibrium current ripples, relaxed over dt with the time scale
// relaxk * d50 / sqrt((s-1) g d50) * (theta - thetacr)^-1.5 (no change at or below the threshold).
void current_ripples(float g, float s, float d50, float dstar, float thetacr, float theta,
                     float relaxk, float& height, float& length, float dt) {
  float leq = d50 * (500.0f + 1881.0f * std::pow(dstar, -1.5f));
  float heq = 202.0f * std::pow(dstar, -0.554f) * d50;
  // Between t1 and t2 the ripples wash out. For dstar = 5 the limits are 0.205 and 0.279, so theta
  // = 0.24 keeps about half the height. The length is not reduced.
  float t1 = 0.916f, t2 = 1.25f;
  if (dstar > 1.58f) {
    t1 = 1.66f * std::pow(dstar, -1.3f);
    t2 = 2.26f * std::pow(dstar, -1.3f);
  }
  if (theta >= t2) {
    heq = 0.0f;
  } else if (theta > t1) {
    heq *= (t2 - theta) / (t2 - t1);
  }
  // A step of zero or less asks for the equilibrium itself, without relaxation.
  if (dt <= 0.0f) {
    height = heq;
    length = leq;
    return;
  }
  // Must come before the power 1.5, which has no real value for a negative excess.
  if (theta <= thetacr) return;
  const float x = dt * std::sqrt((s - 1.0f) * g * d50) / d50 *
                  std::pow(theta - thetacr, 1.5f) / relaxk;
  relax(height, heq, x);
  relax(length, leq, x);
}

}  // namespace

void FRIC_RIPPLE_CURRENT_SOULSBYWHITEHOUSE(float g, float s, float d50, float dstar, float thetacr,
                                           float h, float u, float& height, float& length,
                                           float dt) {
  // Uses the fixed time-scale constant kRippleRelax, while the combined predictor passes the
  // caller's ripplerelax.
  current_ripples(g, s, d50, dstar, thetacr, current_shields(g, s, d50, h, u), kRippleRelax,
                  height, length, dt);
}

void FRIC_RIPPLE_WAVE_SOULSBYWHITEHOUSE(float g, float s, float d50, float uw, float t,
                                        float& height, float& length, float dt) {
  const float a = orbital_amplitude(uw, t);
  const float delta = a / d50;
  // These start values hold for delta of 6000 and above, where no ripples stand. The divisor
  // 9.2063 is the value the length formula below reaches at delta = 6000, so the length has no
  // jump there.
  float leq = a / 9.2063f, heq = 0.0f;
  if (delta < 6000.0f) {
    leq = a / (1.0f + 0.00187f * delta * (1.0f - std::exp(-std::pow(2.0e-4f * delta, 1.5f))));
    // (5000/delta)^3.5 grows without bound as delta goes to 0; the factor then tends to 1.
    heq = delta > 0.0f ? 0.15f * leq * (1.0f - std::exp(-std::pow(std::min(5000.0f / delta, 1.0e3f), 3.5f)))
                       : 0.0f;
  }
  // Also catches a zero period, which the relaxation below would divide by.
  if (dt <= 0.0f || t <= 0.0f) {
    height = heq;
    length = leq;
    return;
  }
  const float psi = uw * uw / ((s - 1.0f) * g * d50);
  const float p = std::pow(psi, 1.07f);
  const float x = std::max(2.996f * p / (p + 21700.0f) * dt / t, 1.6f);
  relax(height, heq, x);
  relax(length, leq, x);
}

void FRIC_RIPPLE_SOULSBYWHITEHOUSE(float g, float s, float d50, float dstar, float thetacr, float h,
                                   float u, float uw, float t, float phiw, float ripplerelax,
                                   float& height, float& length, float& dir, float dt) {
  const float a = orbital_amplitude(uw, t);
  const float fw = FRIC_WAVEFAC_SWART(a / (2.5f * d50));
  const float thetaw = 0.5f * fw * uw * uw / ((s - 1.0f) * g * d50);
  const float thetac = current_shields(g, s, d50, h, u);
  // With both stresses at or below the threshold, height, length and direction keep their old
  // values, so ripples formed earlier persist.
  if (thetacr >= std::max(thetaw, thetac)) return;
  dir = phiw;
  // Only the stronger of the two stresses shapes the ripples; the other has no effect on size.
  if (thetac < thetaw) {
    float heq = height, leq = length;
    FRIC_RIPPLE_WAVE_SOULSBYWHITEHOUSE(g, s, d50, uw, t, heq, leq);
    if (dt <= 0.0f) {
      height = heq;
      length = leq;
      return;
    }
    // Relative step length. With dt = 60, d50 = 0.0002, s = 2.65, an excess of 0.1 and ripplerelax
    // = 180000 it is about 0.003, so the ripples move 0.3 % of the way to equilibrium.
    const float x = dt * std::sqrt((s - 1.0f) * g * d50) / d50 *
                    std::pow(thetaw - thetacr, 1.5f) / ripplerelax;
    relax(height, heq, x);
    relax(length, leq, x);
  } else {
    current_ripples(g, s, d50, dstar, thetacr, thetac, ripplerelax, height, length, dt);
  }
}

// ------------------------------------------------------------------ roughness heights

float FRIC_ROUGH_RIPPLE(float height, float length) {
  // The limit 1e-4 gives 0 for a flat bed instead of 0 / 0. Ripples 0.02 m high and 0.14 m long
  // give 0.023 m.
  return 8.01f * height * height / std::max({length, height, 1.0e-4f});
}

float FRIC_ROUGH_DUNE(float height, float length) {
  // The length must not be zero, even for a zero height; FRIC_DUNE_VANRIJN gives 7.3 h.
  return 1.1f * height * (1.0f - std::exp(-25.0f * height / length));
}

float FRIC_ROUGH_GRAIN(float d) { return 3.0f * d; }

float FRIC_ROUGH_TRANS_NIELSON(float d, float theta, float thetacr) {
  // The test also keeps the square root off negative values. With d = 0.0002 and an excess of 0.25
  // the result is 0.017 m.
  return theta > thetacr ? 170.0f * d * std::sqrt(theta - thetacr) : 0.0f;
}

float FRIC_ROUGH_TRANS_WIBERG(float d, float x) {
  const float a1 = 0.0038f;
  const float a2 = 0.0204f * std::log(100.0f * d * d) + 0.0709f * std::log(100.0f * d);
  // For ordinary sand a2 is negative and the quotient turns negative past x = -1/a2: the layer is
  // never smoother than the grains themselves.
  const float den = 1.0f + a2 * x;
  // For d = 0.0002, a2 is -0.53 and the pole lies at x = 1.9. Below the threshold x is negative,
  // and the grain value returned next takes over there too.
  const float ks = den > 0.0f ? a1 * d * x / den : 0.0f;
  return std::max(ks, FRIC_ROUGH_GRAIN(d));
}

float FRIC_ROUGH_TRANS_WILSONLOG(float g, float rho, float rhos, float uw, float d) {
  if (!(uw > 0.001f && d >= 0.001f)) return 0.0f;
  // The logarithm of the mobility picks one of three fits, which agree at -4 and -1 to within
  // 0.01. The guard above keeps its argument positive.
  const float l = std::log(uw * uw / ((rhos / rho - 1.0f) * g * d));
  float p;
  if (l < -4.0f) p = -4.16724777f + 1.26940501f * l + 0.0083f * l * l;
  else if (l < -1.0f) p = -3.95802999f + 1.37639904f * l + 0.022333f * l * l;
  else p = -3.90773106f + 1.46109796f * l + 0.086438f * l * l + 0.028461f * l * l * l;
  return d * std::exp(p);
}

float FRIC_ROUGH_TRANS_WILSONSWART(float g, float rho, float rhos, float uw, float t) {
  if (!(uw > 0.0f && t > 0.0f)) return 0.0f;
  // The three fits meet at -5 and -3 to within about 0.03. Unlike the logarithmic variant, the
  // result scales with the orbital amplitude, not the grain size.
  const float l = std::log(uw / ((rhos / rho - 1.0f) * g * t));
  float p;
  if (l < -5.0f) p = 0.58184f + 1.62956f * l + 0.03004f * l * l;
  else if (l < -3.0f) p = 3.23319f + 2.70983f * l + 0.1411f * l * l;
  else p = 51.59618f + 56.02861f * l + 19.85308f * l * l + 2.43875f * l * l * l;
  return orbital_amplitude(uw, t) * std::exp(p);
}

// ------------------------------------------------------------------ skin, stress, walls

void FRIC_SKIN(float tau, float height, float length, float z0a, float z0b, float& taus,
               float& tausmax) {
  const float steep = height / length;
  // Height, length and the sum of the two roughness lengths must be above zero. For a form 0.02 m
  // high and 0.14 m long with a sum of 2e-5 m, taus is about 0.11 tau and tausmax 2.1 times taus.
  const float b = std::log(height / (z0a + z0b)) - 1.0f;
  taus = tau / (1.0f + 1.5625f * steep * b * b);
  tausmax = taus * (1.0f + 8.0f * steep);
}

void BED_CURRENT_WAVE_STRESS(float tau, float u, float v, float us, float vs, float& du, float& dv,
                             float& ur, float& taux, float& tauy) {
  du = u - us;
  dv = v - vs;
  // The floor only protects the divisions: with no relative velocity du and dv are 0, and so are
  // both stress components.
  ur = std::max(std::sqrt(du * du + dv * dv), 1.0e-8f);
  taux = tau * du / ur;
  tauy = tau * dv / ur;
}

float FRIC_STREAMING_STRESS(float rho, float /*z0*/, float uw, float t, float wavelength) {
  const float fw = 3.6147f * std::pow(1.25e-5f / (std::max(uw, 1.0e-6f) * t), 0.52f);
  // K = T/L is an inverse speed: the stress scales with uw^3 / c.
  if (!(wavelength > 0.0f)) return 0.0f;
  // For rho = 1000, uw = 1, t = 8 and a wavelength of 50 the stress is about 0.035 Pa.
  return 0.0637f * rho * fw * uw * uw * uw * (t / wavelength);
}

float WALL_COEF(float d, float z0) {
  // Keeping z below d holds the logarithm above zero, so the coefficient stays finite. For d = 1
  // and z0 = 0.001 it is 0.0034.
  const float z = std::min(std::max(z0, 1.0e-6f), 0.9999f * d);
  const float a = 0.4f / std::log(d / z);
  return a * a;
}

// Finds gamma, the wall stress over density and velocity, by fixed-point iteration: gamma gives
// ustar, and ustar gives a new gamma. The start value g0 is the fully rough logarithmic law.
void WALL_GAMMA(float nu, float d, float z0, float u, float& gamma) {
  const float g0 = u * WALL_COEF(d, z0);
  gamma = g0;
  float gp = g0, gn = g0;
  for (int it = 1; it <= 10; ++it) {
    const float ustar = std::sqrt(std::fabs(gp * u));
    const float yplus = ustar * d / nu;
    // Beyond 11.63 wall units the logarithmic law applies, below it the viscous layer with gamma =
    // nu / d.
    if (yplus > 11.63f) {
      const float kplus = 30.0f * z0 * ustar / nu;
      float db = 0.0f;
      // Roughness shift of the profile: none below 2.25, full from 90. The sine runs from 0 to 1
      // in between, so the shift has no jump at either end.
      if (kplus >= 2.25f) {
        db = 2.5f * std::log(kplus) - 3.3f;
        if (kplus < 90.0f) db *= std::sin(0.4258f * (std::log(kplus) - 0.811f));
      }
      const float e = std::exp(0.4f * (5.2f - db));
      gn = 0.4f * ustar / std::log(e * std::max(yplus, 0.001f));
    } else {
      gn = nu / d;
    }
    // An iterate outside 0..1 is dropped in favour of the rough-wall start value.
    if (gn > 1.0f || gn < 0.0f) {
      gamma = g0;
      return;
    }
    // Relative change below 0.001; written without the division so that a zero start value
    // (no velocity) counts as a large change instead of dividing by zero.
    if (std::fabs(gn - gp) < 0.001f * gp) {
      gamma = gp;
      return;
    }
    // With u = 0 the first pass stores nu / d here and the second finds no change, so gamma ends
    // as nu / d.
    gp = gn;
  }
  // Ten passes without convergence: the last iterate is taken.
  gamma = gn;
}

}  // namespace tqr
