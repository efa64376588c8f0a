// Quasi-three-dimensional velocity profiles: the vertical structure of the current in a flow cell
// from depth-averaged quantities (depth-mean current, bed stress, surface stress of wind and
// breaking waves, vertical eddy viscosity). From the chosen profile shape it gives profiles at
// relative elevations, dispersion terms of the depth-averaged momentum equations, near-surface and
// wave-weighted currents, layer velocities and sediment terms.
//
// No run path reaches this module: the start-up calls none of its routines, so its cards are
// reported with the other unknown cards and q3dflag stays off in every run. It is a library with
// its own tests.
//
// Relative elevation s runs from 0 at the bed to 1 at the surface. Profile shapes (codes):
//   1 logarithmic:  u(s) = U + ub (ln s + 1) - us (ln(1 - s) + 1) + un (s - 1/2)
//   2 power law:    u(s) = U + ub g(s; mb) - us g(1 - s; ms) + un (s - 1/2),
//                   g(s; m) = (1 + m) s^(1/m) - m
//   3 quadratic surf zone: u(s) = U + A (s^2 - 1/3) + B (s - 1/2)
//   4 logarithmic surf zone: u(s) = U + c1 s + c2 ln(1 + d s) - c3
// In shapes 1 and 2, ub is the bed part along the current (U / mb, mb = ln(1/zb) - 1 from the
// normalised apparent bed roughness zb), us the surface part along the surface stress (surface
// shear velocity / 0.4, ms = ln(1/zs) - 1 from the wind's normalised surface roughness zs) and un
// the transverse (secondary-flow) part along the right-hand normal of the current. The bed part
// is zero at s = zb and the surface part is evaluated no closer to the surface than zs. Every
// shape has the depth mean U.
#pragma once

#include <string>
#include <vector>

#include "utilities/array.h"

namespace tqr {

struct Q3D_DEF {
  // ---- Settings ----
  bool q3dflag = false;         // quasi-3D mode (never on in a run)
  bool q3dtoflow = true;        // dispersion terms act on the flow
  bool q3dwavcur = false;       // wave-current interaction
  float q3dwavcurfac = 0.5f;    // its factor
  int q3dwaveffvel = 1;         // wave-effective current: 0 none, 1 mean, 2 surface, 3 weighted
  int q3dstreamprof = 1;        // 0 none, 1 log, 2 power
  int q3dtransprof = 0;         // 0 none, 1 linear
  int q3dsurfprof = 0;          // 0 none, 1 quadratic, 2 log
  float q3dvisbase = 1.0e-4f;   // base vertical eddy viscosity, m2/s
  float q3dviscel = 0.0f;       // celerity coefficient
  float q3dvisshear = 0.067f;   // shear coefficient
  float q3dsurffac = 0.5f;      // surface stress factor
  float q3dslopebase = 0.05f;   // viscosity slope: base value
  float q3dslopecoef = 0.0085f; // viscosity slope: coefficient
  int q3dnvgrid = 50;           // points of an output profile
  bool q3dlayers = false;       // layer velocities
  int q3dnlay = 3;              // layers

  // ---- Arrays allocated by Q3D_INIT ----
  Array1<float> q3ddxx, q3ddxy, q3ddyy;  // dispersion coefficients per cell, m3/s2
  Array1<float> q3dvis;                  // depth-mean vertical eddy viscosity per cell, m2/s
  Array1<float> q3dcode;                 // profile code per cell (0 dry or uniform)
  Array1<float> q3dudev, q3dvdev;        // near-surface velocity deviations (with q3dwavcur)
  Array2<float> q3dsedx, q3dsedy;        // sediment terms (ncellsD, size class), m/s
  Array1<float> q3dsig, q3dup, q3dvp;    // output profile: elevations k/(n+1) and velocities
  Array1<float> q3dsiglay;               // layer elevations k/(n-1) limited to 0.02..0.98
  Array2<float> q3dulay, q3dvlay;        // layer velocities (layer, cell)
};
extern Q3D_DEF g_q3d;

void Q3D_DEFAULT();
void Q3D_CARDS(const std::string& card, bool& found);
void Q3D_INIT();
// The lines Q3D_PRINT writes (console and diagnostic file alike).
std::vector<std::string> q3d_print_lines();
void Q3D_PRINT();

// ---- Profile of one cell ----
inline constexpr int kQ3dUniform = 0, kQ3dLog = 1, kQ3dPower = 2, kQ3dSurfQuad = 3,
                     kQ3dSurfLog = 4;

struct Q3D_PROF {
  int code = kQ3dUniform;
  float h = 0.0f, U = 0.0f, V = 0.0f;  // depth and depth-mean current
  float nu = 0.0f;                      // depth-mean vertical eddy viscosity
  float taubx = 0.0f, tauby = 0.0f;     // bed stress, Pa
  float tausx = 0.0f, tausy = 0.0f;     // surface stress, Pa
  float ustars = 0.0f;                  // surface shear velocity, m/s
  // quadratic surf zone
  float ax = 0.0f, bx = 0.0f, ay = 0.0f, by = 0.0f;
  // logarithmic surf zone (double: c1 and c2 grow like 1/d as the viscosity slope vanishes)
  double c1x = 0.0, c2x = 0.0, c3x = 0.0, c1y = 0.0, c2y = 0.0, c3y = 0.0, d = 0.0;
  // streamwise shapes
  float ubx = 0.0f, uby = 0.0f, usx = 0.0f, usy = 0.0f, unx = 0.0f, uny = 0.0f;
  float zb = 0.01f, zs = 0.01f;  // normalised bed and surface roughness
};

// Depth-mean vertical eddy viscosity from the depth, the bed stress value and the surface shear
// velocity.
float Q3D_EDDYVERT_MEAN(float h, float taub, float ustars);
// Slope and bottom value of a linear viscosity distribution.
void Q3D_EDDYVERT_BOTTOM_SLOPE(float h, float whgt, float nu, float& nub, float& slope);
// Surface stress of breaking waves (coupling modes above 2) and wind at active cell i, and the
// surface shear velocity.
void SURFACE_WINDWAVE_STRESS(int i, float& taux, float& tauy, float& ustars);
// The profile parameters of cell i from the flow, friction, wave and wind state; a dry cell
// gets code 0 and no deviation.
void Q3D_PROFILE_COEF(int i, Q3D_PROF& p);
// Cell i's profile at the n relative elevations s into u, v (zero on a dry cell), with its
// parameters in p; returns the profile code.
int Q3D_VELPRO(int i, int n, const float* s, float* u, float* v, Q3D_PROF& p);

// Any profile record: velocities at n elevations, dispersion coefficients, near-surface and
// wave-weighted deviations (kh of the waves).
void q3d_profile_eval(const Q3D_PROF& p, int n, const float* s, float* u, float* v);
void q3d_profile_disp(const Q3D_PROF& p, float& dxx, float& dxy, float& dyy);
void q3d_profile_uds(const Q3D_PROF& p, float& uds, float& vds);
void q3d_profile_ude(const Q3D_PROF& p, float kh, float& ude, float& vde);

// ---- Per-cell drivers (active cells; zero on dry cells) ----
// Dispersion coefficients, viscosity and profile code; with q3dwavcur the near-surface
// deviations and their correction of the dispersion.
void Q3D_FLOW();
// Depth-mean current plus the near-surface deviation, and plus the wave-weighted deviation.
void Q3D_FLOW_VEL_SURFACE(Array1<float>& ucur, Array1<float>& vcur);
void Q3D_FLOW_VEL_WEIGHTED(Array1<float>& ucur, Array1<float>& vcur);
// Sediment terms of the quadratic surf-zone profile per size class (zero for other shapes).
void Q3D_SED();
// Layer velocities at q3dsiglay.
void Q3D_VEL_LAY();

// ---- Formula library (one component of one cell) ----
void Q3D_FLOW_COEF_SURFQUAD(float h, float rhow, float nu, float taus, float taub, float& a,
                            float& b);
// Logarithmic surf-zone coefficients from the linear viscosity nub + slope z (stress linear over
// the depth). d = slope h / nub; a slope too small for the log form (d below 1e-4) gives d = 0,
// and then c1, c2 are the quadratic A, B of the bottom viscosity (c3 unused).
void Q3D_FLOW_COEF_SURFLOG(float h, float rhow, float nub, float slope, float taus, float taub,
                           double& c1, double& c2, double& d, double& c3);
void Q3D_VELPRO_SURFQUAD(float U, float a, float b, int n, const float* s, float* u);
void Q3D_VELPRO_SURFLOG(float U, double c1, double c2, double d, double c3, int n, const float* s,
                        float* u);
void Q3D_VELPRO_LOGLOGLIN(float U, float ub, float us, float un, float zb, float zs, int n,
                          const float* s, float* u);
void Q3D_VELPRO_POWPOWLIN(float U, float ub, float us, float un, float zb, float zs, int n,
                          const float* s, float* u);
// Dispersion coefficients h * depth mean of the deviations' products (xx, xy, yy).
void Q3D_FLOW_DISP_SURFQUAD(float h, float ax, float bx, float ay, float by, float& dxx,
                            float& dxy, float& dyy);
void Q3D_FLOW_DISP_SURFLOG(float h, double c1x, double c2x, double c1y, double c2y, double d,
                           float& dxx, float& dxy, float& dyy);
void Q3D_FLOW_DISP_LOGLOGLIN(float h, float ubx, float usx, float unx, float uby, float usy,
                             float uny, float& dxx, float& dxy, float& dyy);
void Q3D_FLOW_DISP_POWPOWLIN(float h, float ubx, float usx, float unx, float uby, float usy,
                             float uny, float zb, float zs, float& dxx, float& dxy, float& dyy);
// Near-surface deviation u(1) - U.
float Q3D_FLOW_UDS_SURFQUAD(float a, float b);
float Q3D_FLOW_UDS_SURFLOG(double c1, double c2, double d, double c3);
float Q3D_FLOW_UDS_LOGLOGLIN(float ub, float us, float un, float zs);
float Q3D_FLOW_UDS_POWPOWLIN(float ub, float us, float un, float zs);
// Wave-weighted deviation: depth mean of (u - U) 2kh cosh(2kh s) / sinh(2kh), 2kh at most 20.
float Q3D_FLOW_UDE_SURFQUAD(float a, float b, float kh);
float Q3D_FLOW_UDE_SURFLOG(double c1, double c2, double d, double c3, float kh);
float Q3D_FLOW_UDE_LOGLOGLIN(float ub, float us, float un, float zb, float zs, float kh);
// Sediment term of the quadratic profile: depth mean of (u - U) times the exponential
// concentration shape of exponent beta = h ws / nu (normalised to mean 1).
float Q3D_SED_SURFQUAD(float a, float b, float h, float ws, float nu);
// Correction of the dispersion by the wave-current interaction: 2 f h uds vds subtracted.
void Q3D_FLOW_WAVCUR(float h, float f, float uds, float vds, float& dxx, float& dxy, float& dyy);
// Slope of the transverse linear (secondary-flow) profile from the curvature term of the
// streamline, the speed and the normalised bed roughness zb; positive towards the right of the
// current at the surface for a current turning left.
float Q3D_FLOW_NORMAL(float h, float speed, float curv, float zb);

}  // namespace tqr
