// The legacy sediment family of the explicit Cartesian step: Watanabe and Lund-VANT transport
// rates, the advection-diffusion (A-D) and cohesive suspended-sediment formulations, their bed
// change, morphology update and output preparation. UPDATE_SEDTRANS (explicit.h) drives them.
#pragma once

namespace tqr {

// Results of the Lund-VANT formula for one cell.
struct LUNDVANT_OUT {
  double qb = 0.0;        // bed-load transport, m2/s
  double qs = 0.0;        // suspended-load transport, m2/s
  double pf = 0.0;        // profile factor, m
  double cR = 0.0;        // reference concentration at the bed (volume fraction)
  double ws = 0.0;        // fall velocity, m/s
  double ustarc = 0.0;    // friction velocity of the current, m/s
  double ustarw = 0.0;    // friction velocity of the waves, m/s
  double taucr = 0.0;     // critical bed shear stress, N/m2
  double taucwm = 0.0;    // mean combined skin shear stress, N/m2
  double taucwmax = 0.0;  // maximum combined skin shear stress, N/m2
  double eps = 0.0;       // sediment mixing coefficient, m2/s
  double fc = 0.0;        // friction factor of the current
  double fw = 0.0;        // friction factor of the waves
};

// Lund-VANT transport of one cell: wave height H (m) and period T (s; no waves when T <= 0),
// breaking dissipation Db (W/m2), current speed U (m/s), depth h (m), grain size d50 (m), angle
// phi between waves and current (rad), viscosity nu (m2/s), densities rhow and rhos (kg/m3);
// ripples == 1 includes the ripple roughness.
void LUNDVANT_(double H, double T, double Db, double U, double h, double d50, double phi,
               double nu, double rhow, double rhos, int ripples, LUNDVANT_OUT& out);

// Watanabe and Lund-VANT rates, their checks and output.
void UPDATE_Q_FORSEDTRANS();
void ST_WATANABE();
void ST_LUNDVANT();
void ST_WET_DRY_CHECK();
void ST_AVALANCHE();
void ST_HARDBOTTOM();
void ST_BED_CHANGES_3();
void ST_MORPHOLOGY();
void TL_PREP_FOR_OUTPUT();

// Stops the run when the face discharges summed over the sediment interval of T s (sedcell qmx,
// qmy) carry more than its water out of a wet Cartesian cell, naming SED_TRAN_CALC_INTERVAL, the
// cell, the Courant number and the largest stable interval. Without sums on the dummy cells
// (dummy_sums false) their faces take the step's discharge for the whole interval.
void EXP_SED_COURANT_CHECK_CART(float T, bool dummy_sums, bool cohesive = false);

// Advection-diffusion suspended sediment.
void ST_ADEQ();
void ST_HARDBOTTOM_AD();
void UPDATE_ADSS_CONC();
void ADEQ_CONC_BC();
void ADSS_PREP_FOR_OUTPUT();

// Cohesive sediment.
void ST_COHESIVE();
void ST_HARDBOTTOM_COHES();
void UPDATE_COHES_CONC();
void UPDATE_COHES_FLOW_BC();
// Reads the next record of the cohesive inflow file into held record `slot` (1 or 2): the time
// (hours) and one concentration (mg/l) per flux string, stored as volume fractions. False at the
// end of the file; a record cut short or a value that is not a number stops the run naming the
// file and line.
bool EXP_READ_COHES_RECORD(int slot);

}  // namespace tqr
