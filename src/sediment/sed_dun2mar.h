// DUN2MAR probabilistic cross-shore capacity: the near-bed velocity is the mean current plus a
// Gaussian wave orbital velocity, integrated over fixed quadrature points.
#pragma once

namespace tqr {

// Quadrature of the orbital-velocity distribution: 100 points from -5 to 5 (suspension and
// dissipation) and 101 points k / 10, k = -50..50 (bed load), each weighted 0.1 phi(t) with
// phi(t) = exp(-t^2 / 2) / sqrt(6.28). Tabulated once.
struct Dun2marQuadrature {
  float ts[100], ws[100];   // suspension points and weights
  float tb[101], wb[101];   // bed-load points and weights
};
const Dun2marQuadrature& dun2mar_quadrature();

// Bottom-friction dissipation Df (W/m2) of the current (u, v) and orbital spread sigma along
// theta (rad); a5 and a6 are not used.
void GET_CSDF(float u, float v, float sigma, float theta, float a5, float a6, float& Df);
// Probability of suspension for settling velocity ws; a5 is not used.
void PROB_SUSLOAD(float u, float v, float sigma, float theta, float a5, float ws, float& Ps);
// Probability of bed-load motion of grains of diameter d (m) and relative density s; T, u and v
// are not used.
void PROB_BEDLOAD(float sigma, float T, float s, float d, float u, float v, float& Pb);

}  // namespace tqr
