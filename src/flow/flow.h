// Hydrodynamics: flow settings and state (FLOW_DEF), model time and step control (TIME_DEF).
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

struct FLOW_DEF {
  // Settings
  float grav = 9.81f;
  float hmin = 0.05f, hdry = 0.05f;
  bool ponding = false;
  bool volbalance = false;
  int nfsch = 0;           // 0 implicit, 1 explicit, 2 semi-implicit
  float implwt = -1.0f;    // temporal weighting; three time levels when above 1e-4
  int nthreads = 1, maxthreads = 1;
  int flow1d = 0;          // MAKE_FLOW_1D
  float ptgtres = 1.0e-4f; // target residual of the pressure correction
  Array1<float> ressolv = Array1<float>(5, 0.0f);  // normalised residual per equation; (1) is resp
  std::string advfile = "advanced.tqcards";
  float kwbversion = -1.0f;  // version of the pre-processing interface; -1 when not given

  // State per cell (extent ncellsD) and per face (nfacemax, ncellsD)
  Array1<int> iwet, iwet1;
  Array1<float> eta, etamax, p, p1, p2, h, h1, h2, u, u1, u2, v, v1, v2, uv;
  Array1<float> pp, dppx, dppy;
  Array1<float> hvolbal0;
  Array2<float> flux, flux1;

  float resp() const { return ressolv(1); }

  // ---- Fields read by the solver-failure dump and the Tecplot writers (added ahead of the
  // full flow state; same names and meanings as there) ----
  int iter = 0;             // outer iteration of the current implicit step, 1 at the first
  float gravinv = 1.0f / 9.81f;  // 1/grav
  Array1<float> su, sp;     // explicit and implicit (diagonal) source of the equation assembled
  Array1<float> vis;        // horizontal eddy viscosity, m2/s
  Array1<float> dpx, dpy, dux, duy, dvx, dvy;  // gradients of p, u and v
  Array1<float> us, vs;     // wave mass-flux velocity, m/s
  Array2<float> acoef, hk, visk;  // (face, cell): neighbour coefficient, face depth, face viscosity
};
extern FLOW_DEF g_flow;

struct TIME_DEF {
  double timesec8 = 0.0;  // model time, s (the accumulator)
  float timesec = 0.0f, timehrs = 0.0f;
  float stime = 0.0f;     // start time, s
  float simdur = 0.0f, durhrs = 0.0f;
  double dtime0 = 0.0, dtime8 = 0.0;
  float dtime = 0.0f, dtime1 = 0.0f;
  int ndtred = 0, nstep = 0, ntime = 0;
  int nprt = 20, ntsch = 1;
  float ramp = 0.0f, rampdur = 0.0f;
  float elapsedint = 21600.0f;  // progress report switch (ELAPSED_TIME_INTERVAL), s

  // Run clocks of the start block and the progress report
  double cpustart = 0.0, clockstart = 0.0, clocklast = 0.0;
  float timesecprt = 0.0f;
};
extern TIME_DEF g_time;

void FLOW_DEFAULT();
// Flow card reader; `messages` is set in the start-up card pass and clear in the scheme pre-scan.
void FLOW_CARDS(const std::string& card, bool& found, bool messages);
void FLOW_INIT();
void FLOW_PRINT();
void FLOW_WETDRY(int mode);
void FLOW_GRAD_INTERP();
void FLOW_CONVFLUX();
void FLOW_EDDYVIS();
void FLOW_IMP();
void FLOW_CLEANUP();

}  // namespace tqr
