// Friction formula library: conversions among drag coefficient, Manning coefficient and roughness
// length; apparent roughness under waves; wave friction factors and wave parameters; bedform
// predictors and roughness heights; skin friction; bed stress components; streaming stress of the
// wave bottom boundary layer; wall drag. Pure functions, single precision, von Karman constant 0.4,
// Nikuradse height ks = 30 z0. Out arguments are written through references.
#pragma once

namespace tqr {

// ---- Conversions (depth-integrated logarithmic profile) ----
float FRIC_CONV_DRAG2MAN(float g, float cd, float h, float hcap);
float FRIC_CONV_MAN2DRAG(float g, float n, float h, float hcap);
float FRIC_CONV_DRAG2LENGTH(float cd, float h);
float FRIC_CONV_LENGTH2DRAG(float z0, float h);
float FRIC_CONV_LENGTH2MAN(float z0, float h);
// Apparent roughness length under waves over the depth, from uelwc, the current speed and cd.
float FRIC_NORMAPPROUGH(float uwc, float u, float cd);
float FRIC_CONV_NLENGTH2POW(float x);

// ---- Wave friction factors (r = A/ks) and wave parameters ----
float FRIC_WAVEFAC_SOULSBY(float r);
float FRIC_WAVEFAC_SWART(float r);
float FRIC_WAVEFAC_NIELSON(float r);
float FRIC_WAV_FAC_HUYNHTHANH_TEMPERVILLE(float r);
float FRIC_RELROUGHWAVE(float z0, float uw, float t);
float FRIC_WAVEREYNOLDS(float nu, float uw, float t);

// ---- Bedform predictors (m). A positive dt relaxes the stored height and length toward the
// equilibrium; dt <= 0 sets the equilibrium. ----
void FRIC_DUNE_VANRIJN(float h, float d50, float tstage, float& hd, float& ld);
void FRIC_RIPPLE_CURRENT_SOULSBY(float d50, float& length, float& height);
void FRIC_RIPPLE_CURRENT_RAUDKIVI(float d50, float& height, float& length);
void FRIC_RIPPLE_SOULSBYWHITEHOUSE(float g, float s, float d50, float dstar, float thetacr, float h,
                                   float u, float uw, float t, float phiw, float ripplerelax,
                                   float& height, float& length, float& dir, float dt = 0.0f);
void FRIC_RIPPLE_CURRENT_SOULSBYWHITEHOUSE(float g, float s, float d50, float dstar, float thetacr,
                                           float h, float u, float& height, float& length,
                                           float dt = 0.0f);
void FRIC_RIPPLE_WAVE_SOULSBYWHITEHOUSE(float g, float s, float d50, float uw, float t,
                                        float& height, float& length, float dt = 0.0f);
void FRIC_RIPPLE_WAVE_VANRIJN(float g, float s, float d50, float uw, float t, float& height,
                              float& length);
void FRIC_MEGARIPPLE(float h, float u, float uw, float& height, float& length);

// Dimensionless time-scale constant of the current-ripple relaxation (the default of the
// combined predictor's ripplerelax): the ripple time scale is
// K * d50 / sqrt((s-1) g d50) * (theta - thetacr)^-1.5.
inline constexpr float kRippleRelax = 180000.0f;

// ---- Roughness heights ks (m) ----
float FRIC_ROUGH_RIPPLE(float height, float length);
float FRIC_ROUGH_DUNE(float height, float length);
float FRIC_ROUGH_GRAIN(float d);
float FRIC_ROUGH_TRANS_NIELSON(float d, float theta, float thetacr);
float FRIC_ROUGH_TRANS_WIBERG(float d, float x);
float FRIC_ROUGH_TRANS_WILSONLOG(float g, float rho, float rhos, float uw, float d);
float FRIC_ROUGH_TRANS_WILSONSWART(float g, float rho, float rhos, float uw, float t);

// ---- Skin friction, stress components, streaming, walls ----
void FRIC_SKIN(float tau, float height, float length, float z0a, float z0b, float& taus,
               float& tausmax);
void BED_CURRENT_WAVE_STRESS(float tau, float u, float v, float us, float vs, float& du, float& dv,
                             float& ur, float& taux, float& tauy);
// Streaming stress (Pa) of the wave bottom boundary layer; z0 is not used; L the wave length.
float FRIC_STREAMING_STRESS(float rho, float z0, float uw, float t, float wavelength);
// Wall drag coefficient at distance d from a wall of roughness length z0.
float WALL_COEF(float d, float z0);
// Wall shear coefficient tau/(rho U) (m/s) by the rough-wall law.
void WALL_GAMMA(float nu, float d, float z0, float u, float& gamma);

}  // namespace tqr
