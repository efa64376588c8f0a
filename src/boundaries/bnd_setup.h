// Set-up and per-step pieces of the flux and tidal/harmonic strings that BND_INIT, BND_EVAL and
// the flow step share.
#pragma once

#include <algorithm>

#include <string>

#include "boundaries/boundaries.h"
#include "tides/tidal_db.h"

namespace tqr {

// Zeroed per-cell level state of a single, tidal or harmonic string; a string of two cells or
// fewer gets no set-up along it.
template <class Record>
void bnd_zero_wse_state(Record& r) {
  const int n = std::max(r.nbndcells, 0);
  if (n <= 2) r.wsecorr = false;
  r.wsebnd0 = Array1<float>(n, 0.0f);
  r.wsebnd = Array1<float>(n, 0.0f);
  r.wseadj = Array1<float>(n, 0.0f);
  if (r.wsecorr) r.wsebndww = Array1<float>(n, 0.0f);
}

// Flux string s (index into q_str): reads its string, settles the inflow direction (warning when
// a given direction is 90 degrees or more off the one the string's geometry gives), converts the
// discharge to m^3/s for the whole string and reads and smooths the discharge series or reads
// the rating curve.
void bnd_setup_flux(int s);
// Calculated inflow direction of a flux string, degrees counter-clockwise from the grid x axis:
// a cell string's from the open face of its middle position, a node string's the inward normal
// of the whole string.
float bnd_flux_inflow_angle(const Q_TYPE& r);

// Checks the pairing of the flat tidal cards before any string is read: a flat cell string
// without constituents stops the run; a constituent record without a cell string is dropped
// with a warning.
void bnd_check_flat_tidal();
// Tidal or harmonic string s (index into th_str): reads its string, zeroes its per-cell state,
// computes the gradient offsets and the phase lags from the incident direction, and reads the
// offset curve.
void bnd_setup_tidal(int s);

// Cross-shore strings: stops on a polygonal grid ("Cross-shore boundary condition not
// supported"), reads every string, turns it to start at its deeper end and zeroes its level and
// velocity arrays.
void bnd_setup_xshore();

// Tidal-database string s of code 9 (index into nth_str) / code 10 (into nthv_str): reads its
// string, places its cells in the grid projection, zeroes its state (a code-10 string naming a
// database without velocities stops) and fills its constituents by TDB_INIT.
void bnd_setup_tdb(int s);
void bnd_setup_tdb_vel(int s);
// Harmonic constants of one database string at its cells: constituent names, speeds (rad/h),
// nodal factors and equilibrium arguments (rad) of the start year, per-cell amplitudes and
// phases (rad), optionally of the velocity components, smoothed along the string. A LOCAL
// database projection becomes geographic NAD83 degrees (with a warning, kept in tdbproj);
// tdbsmoothwidth may be made odd; tdbangle (when given) gets the grid angle in degrees.
// `what` names the string in messages, `card` (when not blank) the database card and its line. A
// database that covers none of the string's cells stops the run naming both and its files.
void TDB_INIT(const std::string& tdbname, const std::string& tdbpath, PROJ_TYPE& tdbproj, int nbndcells,
              const Array1<float>& xbnd, const Array1<float>& ybnd, int tdbsmoothiter, int& tdbsmoothwidth,
              int ntcreq, Array1<std::string>& tcreq, int& ntc, Array1<std::string>& tcname,
              Array1<float>& tcspeed, Array1<float>& f, Array1<float>& vu, Array2<float>& amp,
              Array2<float>& phase, TDB_VEL* vel, float* tdbangle, const std::string& what,
              const std::string& card = {});

// Forced water levels of the tidal and harmonic strings, and levels and grid-axis velocities
// of the tidal-database strings, at time t (hours) with ramp factor `ramp`.
void bnd_eval_tidal(TH_TYPE& r, float t, float starthrs, float ramp);
void bnd_eval_tdb(NTH_TYPE& r, float t, float starthrs, float ramp);
void bnd_eval_tdb_vel(NTHV_TYPE& r, float t, float starthrs, float ramp);

}  // namespace tqr
