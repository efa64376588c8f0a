// Flow closures that no run path uses yet, kept as a library with their own tests: the
// quasi-three-dimensional velocity profile formulas and eddy viscosities, the surface stress of
// wind and breaking waves, vegetation drag, and wave radiation stress computed on the flow cells.
// Neither the start-up nor the time step calls them, so their cards are not recognised in a run.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

// ---- Quasi-three-dimensional profiles ----
struct Q3D_DEF {
  bool q3dflag = false;      // quasi-3D mode (never on in a run)
  bool q3dtoflow = true;     // dispersion terms act on the flow
  bool q3dwavcur = false;    // wave-current interaction
  float q3dwavcurfac = 0.5f;
  int q3dwaveffvel = 1;      // 0 none, 1 mean, 2 surface, 3 weighted
  int q3dstreamprof = 1;     // 0 none, 1 log, 2 power
  int q3dtransprof = 0;      // 0 none, 1 linear
  int q3dsurfprof = 0;       // 0 none, 1 quadratic, 2 log
  float q3dvisbase = 1.0e-4f;   // m2/s
  float q3dviscel = 0.0f;       // celerity coefficient
  float q3dvisshear = 0.067f;   // shear coefficient
  float q3dsurffac = 0.5f;      // surface stress factor
  float q3dslopebase = 0.05f;
  float q3dslopecoef = 0.0085f;
  int q3dnvgrid = 50;           // points of an output profile
  bool q3dlayers = false;
  int q3dnlay = 3;
};
extern Q3D_DEF g_q3d;
void Q3D_DEFAULT();

// Quadratic surf-zone profile u(s) = U + A (s^2 - 1/3) + B (s - 1/2), s the relative elevation
// above the bed: A and B of one component from the surface and bed stresses (Pa), the depth h
// and the eddy viscosity nu.
void Q3D_FLOW_COEF_SURFQUAD(float h, float rhow, float nu, float taus, float taub, float& a,
                            float& b);
// The profile at n relative elevations s(1..n) into u(1..n).
void Q3D_VELPRO_SURFQUAD(float U, float a, float b, int n, const float* s, float* u);
// Dispersion coefficients h * integral of the deviations' products over the depth.
void Q3D_FLOW_DISP_SURFQUAD(float h, float ax, float bx, float ay, float by, float& dxx,
                            float& dxy, float& dyy);
// Near-surface deviation u(1) - U.
float Q3D_FLOW_UDS_SURFQUAD(float a, float b);
// Depth-mean vertical eddy viscosity from the depth, the bed stress value and the surface
// shear velocity.
float Q3D_EDDYVERT_MEAN(float h, float taub, float ustars);
// Slope and bottom value of a linear viscosity distribution.
void Q3D_EDDYVERT_BOTTOM_SLOPE(float h, float whgt, float nu, float& nub, float& slope);
// Surface stress of breaking waves (coupling modes above 2) and wind at active cell i, and the
// surface shear velocity.
void SURFACE_WINDWAVE_STRESS(int i, float& taux, float& tauy, float& ustars);

// ---- Vegetation drag ----
struct VEG_DEF {
  bool vegflag = false;
  float vegheight = 1.0f;   // m
  float vegcd = 1.0f;       // drag coefficient of a stem
  float vegdiam = 0.0064f;  // stem diameter, m
  float vegfactor = 0.75f;
  std::string vegdensfile, vegdenspath;  // stem density dataset
  Array1<float> vegdens;                 // stems per m2, per cell
};
extern VEG_DEF g_veg;
void VEG_DEFAULT();
void VEG_CARDS(const std::string& card, bool& found);
void VEG_INIT();
void VEG_PRINT();
// Lowers the implicit source sp of the momentum equation at the active cells by the drag.
void VEG_DRAG(Array1<float>& sp);

// ---- Wave forcing on the flow cells by linear theory ----
// Radiation-stress gradients of the flow-cell wave fields at the active cells into wavstrx,
// wavstry (extent ncellsD); a force that is not a number or above 10 stops the run.
void WAVE_RAD_STRESS_FL(Array1<float>& wavstrx, Array1<float>& wavstry);

}  // namespace tqr
