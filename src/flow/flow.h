// Hydrodynamics: flow settings and state (FLOW_DEF), model time and step control (TIME_DEF).
//
// Cell arrays have extent ncellsD (active cells, then dummy cells); face arrays have extents
// (nfacemax, ncellsD), face slot first. Every array is allocated once by FLOW_INIT (through
// FLOW_ALLOC) and released by FLOW_CLEANUP; arrays a scheme does not use stay empty.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "utilities/array.h"

namespace tqr {

// Choice tables of the flow cards; a card word must equal an entry exactly.
inline constexpr int kNumAdvSchemes = 19;
extern const std::array<const char*, kNumAdvSchemes> advnames;  // index 0..18
extern const std::array<const char*, 6> turbnames;             // index 0..5
extern const std::array<const char*, 3> riemnames;             // codes 1..3 at 0..2

struct FLOW_DEF {
  // Physical constants and water properties
  float grav = 9.81f;
  float gravinv = 1.0f / 9.81f, sqrtgrav = 3.1320919f;
  float rhow = 1025.0f;
  float viscos = 1.1812e-6f;
  float watertemp = 15.0f;   // deg C
  float watersal = 35.0f;    // ppt
  int idens = 2;             // 0 card density, 1 Eckart, 2 UNESCO, 3 Fofonoff
  int ivisc = 2;             // 0 card viscosity, 1 kinematic polynomial, 2 dynamic / density
  int icorplane = 1;         // 1 f-plane, 2 beta-plane
  float fcorc = 0.0f;        // Coriolis parameter (f-plane) or its central value, 1/s
  float fcorbeta = 0.0f;     // beta of the beta-plane, 1/(m s)

  // Wetting, drying and special treatments
  float hmin = 0.05f, hdry = 0.05f;
  float hdryone = 5.0f * 0.05f, hdrytwo = 0.1f;
  bool ponding = false;
  bool narrowchan = false;
  bool narrowchanoff = false;  // the card asked for narrow channels OFF (a mesh keeps them on)
  bool wavemassflux = false;
  bool volbalance = false;
  bool skewcor = true;       // skewness correction of face values on joint and polygonal cells

  // Schemes
  int nfsch = 0;             // 0 implicit, 1 explicit, 2 semi-implicit
  bool flowimp = false, flowexp = false;  // scheme chosen by a card
  int advscheme = 4;         // index into advnames
  float implwt = -1.0f;      // temporal weighting; three time levels when above 1e-4; -1 not set
  bool predcorr = false;
  int exporder = 1;
  int iriemann = 2;          // 1 ROE, 2 HLL, 3 HLLC
  float expprtint = 0.0f;    // explicit print interval, s
  bool useadvexp = false, usemixexp = false;
  int flow1d = 0;            // MAKE_FLOW_1D
  bool crossdiff = false;    // stored, unused
  bool volcorr = false;      // stored, unused

  // Turbulence
  int turbmodel = 5;         // index into turbnames
  float visconst = 1.0e-6f, viscbot = 0.0667f, vischor = 0.2f, viscwave = 0.5f, viscbrk = 0.1f;
  float viscmax = 20.0f;
  float vischora = 0.0f, vischora2 = 0.0f;  // vischor^2 * areaavg and its square

  // Implicit iteration, relaxation and convergence; per-equation arrays are indexed by the
  // equation index ieq (1 pressure correction, 2 u, 3 v, 4 sediment, 5 salinity, 6 temperature)
  int maxit = 0, maxitcard = 0;
  Array1<int> maxitsolv = Array1<int>(6, 0);
  Array1<int> maxitsolv0 = Array1<int>(6, 0);
  int iterprt = 10;
  // Under-relaxation: 1..6 per equation, 8 the pressure in the correction step
  Array1<float> relaxsolv = [] {
    Array1<float> r(10, 0.6f);
    r(1) = 1.0f;
    for (int i = 2; i <= 5; ++i) r(i) = 0.8f;
    r(8) = 1.0f;
    return r;
  }();
  float sorconst = 1.8f;
  float pcorfac = 0.2f;
  float pmaxres = 0.001f, ptgtres = 1.0e-4f, pminres = 1.0e-8f, pdivres = 0.5f;
  float vmaxres = 0.01f, vtgtres = 0.001f, vminres = 1.0e-7f, vdivres = 1.0f;
  float wsemax = 196.2f;     // water-level limit as kinematic pressure, m2/s2
  float velmax = 10.0f;      // m/s
  Array1<float> ressolv = Array1<float>(6, 0.0f);  // normalised residual per equation; (1) is resp
  Array1<float> resref = Array1<float>(6, 1.0e10f);
  // Convergence history of the current step (CHECK_CONV): residuals saved by the stagnation
  // test, residuals relative to their references and drops since the last save
  Array1<float> reslast = Array1<float>(6, 0.0f);
  float ratp = 0.0f, ratuv = 0.0f, dresp = 0.0f, dresuv = 0.0f;
  // Floors of the current outer iteration (STEP_FLOORS): pminres, and vminres raised to the
  // round-off of the velocities and to a small part of their change over the step
  float pfloor = 1.0e-8f, vfloor = 1.0e-7f;

  // Step statistics (FLOW_STEP_STAT): the kinematic pressure and the two velocity components of
  // largest magnitude over the wet cells, with their active cells
  float pstat = 0.0f, ustat = 0.0f, vstat = 0.0f;
  int ipstat = 1, iustat = 1, ivstat = 1;

  // Threads: those used, the most the run-time library allows (OMP_NUM_THREADS or the processors
  // the program may run on) and NUM_THREADS as given (0 when not given)
  int nthreads = 1, maxthreads = 0, nthreadscard = 0;

  // Files and versions
  std::string advfile = "advanced.tqcards";
  float kwbversion = -1.0f;  // version of the pre-processing interface; -1 when not given

  // Water volume balance sums, m3
  double volstore = 0.0, volbndout = 0.0, volnetout = 0.0, volprecip = 0.0, volevap = 0.0;
  double volstoremax = 0.0;  // largest magnitude volstore has had in the run
  // Water the drying of cells added, m3: a cell whose level had fallen below its bed dries holding
  // none, never less. The step's addition (set by every wetting and drying update) and the run's.
  double volfilmstep = 0.0, volfilm = 0.0;
  // Water a rising bed displaced from cells that dried below it, m3 (their level taken up to the
  // new bed): booked to the bed, not made. The step's and the run's.
  double volbedstep = 0.0, volbed = 0.0;
  // Water the fields hold beyond what the balance stored, m3: over each step, the water held at
  // its end (wet depths, dry cells' kept stores) less that at its start, as the step's time
  // derivative weighs the levels, less the step's storage; the step's and the run's sum. Nil but
  // for rounding while every drying cell keeps the water it held.
  double volheldstep = 0.0, volheld = 0.0;

  // State per cell (extent ncellsD) and per face (nfacemax, ncellsD)
  Array1<int> iwet, iwet1, inearwall;
  Array2<float> flux, flux1, pk, hk, visk, viskflow, acoef;
  Array1<float> p, p1, p2, dpx, dpy, eta, uv, etamax, h, h1, h2;
  Array1<float> u, u1, u2, v, v1, v2, dux, duy, dvx, dvy;
  Array1<float> su, sv, sp, hvolbal0, vis, diswall, us, vs, fcor;
  // Wet flags (cells 1..ncellsD) of the last search of diswall by the wetting and drying update;
  // empty before the first, all 2 when diswall is not that search's.
  Array1<char> diswallwet;
  // Water depth a dry cell holds (m): its depth when it dried, the water at rest in it at the start,
  // plus the rain since. A dry cell's level follows the wet cells around it; this is its water.
  Array1<float> hheld;
  // Film (m) a cell that started dry was given at its level and does not hold as water: while the
  // cell is wet it counts towards its flag and its momentum depth, never its water; gone once the
  // cell holds the drying depth.
  Array1<float> hfilm;
  // Implicit scheme only
  Array1<float> spu, spv, sustat, svstat, spuvstat, suppstat, sppstat;
  Array1<float> pp, dppx, dppy, anbratio, dcoef, ddcoefx, ddcoefy;
  Array1<float> uhat, duhatx, duhaty, vhat, dvhatx, dvhaty;
  Array1<float> rsp, rsu, rsv;
  // Explicit scheme only
  Array1<float> etagradx, etagrady;  // water-level gradient of the explicit solver

  // Outer iteration of the current implicit step, 1 at the first
  int iter = 0;
  // Set once the run has warned that every cell is dry
  bool alldrywarned = false;

  float resp() const { return ressolv(1); }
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
  int nramp = 0;
  int nspinup = 0;
  float ctime1 = 0.0f, ctime2 = 0.0f, ctime3 = 0.0f;  // weights of the three-level time derivative
  bool adaptdt = true;
  float elapsedint = 21600.0f;  // progress report interval (ELAPSED_TIME_INTERVAL), s; 0 or less: none
  bool elapsedset = false;      // the card was given: reports follow its interval, else every nprt steps
  double progressk = -1.0;      // intervals of model time reported so far (-1 before the first step)

  // Start date and time
  std::array<int, 6> startdatetime{};  // year, month, day, hour, minute, second
  float startjul = 0.0f, startjulhrs = 0.0f, starthrs = 0.0f;

  // Run clocks of the start block and the progress report
  double cpustart = 0.0, clockstart = 0.0, clocklast = 0.0;
  float timesecprt = 0.0f;

  // Step cuts of this run, for the end summary: how many, and the first one's model time (hrs),
  // step, equation (1 water level, 2 U, 3 V velocity) and cell (active number) of the largest
  // residual. Nothing of the flow reads them.
  int ncuts = 0;
  float cut1hrs = 0.0f;
  int cut1step = 0, cut1eq = 0, cut1cell = 0;
};
extern TIME_DEF g_time;

void FLOW_DEFAULT();
// Flow card reader; `messages` is set in the start-up card pass and clear in the scheme pre-scan.
void FLOW_CARDS(const std::string& card, bool& found, bool messages);
void FLOW_ALLOC();
void FLOW_INIT();
struct SOLVE_CONTROLS;
// The controls of a linear solve (solvers/solvers.h) from the flow record, the clock and the
// hot-start switch: every implicit equation of the run solves with them.
SOLVE_CONTROLS flow_solve_controls();
struct FLOW_FACES;
// The flow's wet flags, face fluxes and coefficients for the deferred corrections
// (schemes/defcorr.h).
FLOW_FACES flow_faces();
void FLOW_PRINT();
// The lines FLOW_PRINT writes (console and diagnostic file alike).
std::vector<std::string> flow_print_lines();
void FLOW_WETDRY(int mode);
// Every dry cell holds the water at rest in it at its level (RESTING_DEPTH), for a start.
void FLOW_RESTING_WATER();
void FLOW_GRAD_INTERP();
void FLOW_CONVFLUX();
void FLOW_EDDYVIS();
// Dries every wet area that no open-boundary string or structure reaches through wet cells.
void FLOW_POND();
// Distance of every active cell to the nearest edge of a dry cell (1e6 when no cell is dry).
void DISTANCE2WALL(Array1<float>& diswall);
// Extremes of water level and velocity over the wet cells; lprint != 0 also prints the line.
void FLOW_STEP_STAT(int lprint);
void FLOW_IMP();
// Counts a cut of the time step; the first one keeps its time, step and the cell of the largest
// residual of the last solves.
void FLOW_NOTE_CUT();
// The end summary's line on the step cuts of the run, empty when there were none.
std::string flow_cut_summary();
void FLOW_CLEANUP();

// ---- One outer iteration of the implicit step ----
// Static sources of the step (time levels, wave forcing, wind stress outside the Lagrangian
// frame) with a = 1/(grav dt), b = 1/dt.
void FLOW_SRCSNK_STATIC(float a, float b);
// Momentum coefficients and sources of the outer iteration with the convection coefficient
// function fn, then the deferred correction of the advection scheme.
void COEFFSOURCESINK_UV(float (*fn)(float, float));
void MOMENTUM_DEFCOR();
// Cross-derivative part of the eddy-viscosity stress (no run path calls it).
void FLOW_CROSSDIFF();
// Predicted face fluxes by momentum interpolation (and the Rhie-Chow variant no run path calls);
// with the skewness correction each face between wet cells keeps the share `keep` (1 - the
// velocity relaxation) of its last flux (kept_flux).
void FLOW_IMP_FLUX_NOSKEW();
void FLOW_IMP_FLUX_SKEW(float keep);
void FLOW_IMP_FLUX_NOSKEW_RC();
// Pressure-correction equation: coefficients, predicted fluxes and sources.
void COEFSOURCESINK_PP();
// Velocity, flux, pressure and depth correction from the solved pp.
void PVFC();
// Convergence of the outer iterations: sets convstat (0 diverged, 1 go on, 2 converged,
// 3 reduce the time step). at_floors: every solve of this outer iteration started close enough
// to its floor to end under it; from the second iteration on, that ends the step. The
// iterations count from iteration `from` (the last that changed the wet set; 0 for none): the
// references, the least number of iterations, the limit and the stagnation test start again there.
void CHECK_CONV(bool at_floors = false, int from = 0);
// Sets the outer iteration's floors: pfloor = pminres; vfloor from vminres, the largest wet-cell
// velocity component and its largest change since the step's start.
void STEP_FLOORS();
// Debug-mode scans for NaN in the assembled equations; convstat = 0 on a fault.
void CHECK_MOMENTUM();
void CHECK_VARIABLES(int ieq);
void FLOW_PRED();

// ---- Step driver and end of step ----
void FLOW_RECALCULATE();
void VELFACE_ETA();
void FLOW_RAINEVAP();
void FLOW_VOLRES(Array1<float>& res);
void FLOW_BALANCE();
// After a bed change: bed gradients, face bed levels, depths (keeping the unit discharges).
void GEO_FLOWDEPTH_UPDATE();

// Water properties (temperature in deg C, salinity in ppt)
float WATER_VISCOSITY_KINEMATIC(float t);
float WATER_VISCOSITY_DYNAMIC(float t, float s);
float WATER_DENSITY_CROWLEY(float t, float s);
float WATER_DENSITY_EKART(float t, float s);
float WATER_DENSITY_FOFONOFF(float t, float s);
float WATER_DENSITY_UNESCO(float t, float s);
// Coriolis parameter on the f-plane and per entry on the beta-plane about (y0, lat0)
float CORIOLIS_FPLANE(float lat);
void CORIOLIS_BETAPLANE(const Array1<float>& y, float y0, float lat0, Array1<float>& f);
// Streamline curvature from the velocity, the speed and the velocity gradients
float STREAMWISE_CURVATURE(float u, float v, float speed, float dux, float duy, float dvx, float dvy);
// Cells 1..ncellsD flagged wet
int NUMBER_WET_CELLS();

// Water a cell held at an earlier time level, for the storage terms. A wet cell held its depth.
// A dry cell's level follows the wet area around it and is not its water: the momentum terms take
// at most the film hmin, the continuity and the water balance take the depth it holds (hheld), so
// a cell that dries keeps its water and a cell that wets creates none.
inline float HELD_DEPTH(float h, int wet) { return wet != 0 ? h : std::min(h, g_flow.hmin); }
inline float HELD_PRESSURE(float p, float zb, int wet, long i) {
  if (wet != 0) return p;
  if (g_flow.hheld.size() < i) return std::min(p, g_flow.grav * (zb + g_flow.hmin));  // no record: the film
  return g_flow.grav * (zb + g_flow.hheld(i));
}
// The water depth (m, none below the bed) cell i held at an earlier level p (kinematic pressure)
// while its flag was `wet`, as the storage terms count it (HELD_PRESSURE).
inline float HELD_WATER_DEPTH(float p, float zb, int wet, long i) {
  return std::max(HELD_PRESSURE(p, zb, wet, i) * g_flow.gravinv - zb, 0.0f);
}
// Depth the momentum terms of cell i take at the level p over the bed zb: the water over the bed
// and, while the cell is wet, the film it was given and does not hold; at least hmin.
inline float MOMENTUM_DEPTH(long i, float p, float zb) {
  const float d = p * g_flow.gravinv - zb;
  const bool film = g_flow.hfilm.size() >= i && g_flow.iwet(i) == 1;
  return std::max(g_flow.hmin, film ? d + g_flow.hfilm(i) : d);
}
// Water at rest in a dry cell at the level p (kinematic pressure) over the bed zb, m: none below
// the bed, at most the drying depth.
inline float RESTING_DEPTH(float p, float zb) {
  return std::clamp(p * g_flow.gravinv - zb, 0.0f, g_flow.hdry);
}

}  // namespace tqr
