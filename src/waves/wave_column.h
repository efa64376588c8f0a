// Column kernel of the spectral wave model: dispersion with currents, propagation speeds of a
// run of rows, breaking formulas, assembly of the column system with its source terms, the
// Gauss-Seidel solvers and the column solution. All state lives in g_wm.
//
// Names of the record that the kernel reads: depth wmdtot, column and row widths wmdxw/wmdyw,
// cell currents wmuw/wmvw, wind field wmwndx/wmwndy, friction wmfric, mud wmmud, sweep height
// wmhs, column spectrum wmspcol (row, frequency, direction), direction range jstart..wmndw,
// frequency count wmnfw, regrouped directions ifast = 2, reflection switches ifref/ibref.
#pragma once

namespace tqr {

// Longest distance (m) that one solve of the column system covers while the wind grows waves:
// a wider column is solved in parts of at most this length, and the column-to-column growth
// bounds over deep water hold per this distance. On columns of this width the wind growth is
// that of a single solve per column, the same along a fetch on any cell size.
inline constexpr float kWaveWindStep = 250.0f;

// Dispersion relation with a Doppler shift by the current (u, v) along the wave direction
// theta; returns phase speed c, group speed cg (relative to the current), intrinsic angular
// frequency sigma and wavenumber k. Depth and omega must be above 0.
void WCCG_INLINE(float theta, float depth, float u, float v, float omega, float& c, float& cg,
                 float& sigma, float& k);
// The same results without the warning; true when the component is blocked: an opposing current
// at or beyond the blocking point, where the dispersion relation has no root with cg + uk > 0.
// A blocked component gets the wavenumber of the blocking point (finite), its sigma and c, and
// cg = -uk (no absolute progress). WCCG_INLINE warns once per run of a blocked component;
// wave_blocking_reset re-arms that warning.
bool wave_dispersion(float theta, float depth, float u, float v, float omega, float& c, float& cg,
                     float& sigma, float& k);
void wave_blocking_reset();

// Intrinsic frequencies of rows r1..r2 at column i (wmsigma, wmwavenum) and at i - 1
// (wmsigprev) for frequency bin f. A component blocked by the current gets sigma 0 there.
void SGMA_INLINE(int i, int r1, int r2, int f);
// The same for row r alone (independent of the other rows).
void sgma_row(int i, int r, int f);
// Corner speeds of the run (wmcnode, wmcgnode) and the mean wave of each row (wmrow*).
void VELOC_INLINE(int i, int r1, int r2, float freq);
// Period (s) of the mean wave of row r at column i.
float row_period(int i, int r);
// Bins of the mean wave of row r at column k: direction bin b of the row's dominant component
// (within jstart..wmndw) and the model frequency bin m nearest its frequency (the peak bin when
// none lies within 1 Hz). pi is the record's value of pi.
void row_wave_bins(int k, int r, float pi, int& b, int& m);

// Breaking coefficient Db (1/s) of row r (position p in its run) of column i.
void WVBRK_INLINE(float& db, int code, int i, int p, int r, float u, float v);
void WVBRK1_INLINE(float& db, int code, int i, int p, int r);
void WVBRK2_INLINE(float& db, int code, int i, int p, int r, float omega);
void WVBRK3_INLINE(float& db, int code, int i, int p, int r);
void WVBRK4_INLINE(float& db, int code, int i, int p, int r);
// Series error function of the breaking formulas.
float ERF_INLINE(float x);

// Builds the system of run r1..r2 of column i for frequency f (Hz), bin width df, frequency bin
// fi; n receives the number of variables. cp is the start column of the sweep.
void SETAB_INLINE(int i, int r1, int r2, int& n, float f, float df, int fi, int cp);
// Forward-reflection coefficient and wall angle (degrees) of a cell, 0 when it is not listed.
float CKR_INLINE(int i, int r);
float AKR_INLINE(int i, int r);

// Gauss-Seidel solvers of the column system: parallel (silent) and serial (with messages).
// status: 0 solved, 1 inconsistent system, 2 sweep limit reached.
void GSR_INLINE(int i, int r1, int r2, int n, int& status);
void GSM_INLINE(int i, int r1, int r2, int n, int& status);

// Advances the column spectrum wmspcol from the upwave column to column i.
void CALC_INLINE(int i, int cp);

// Per-cell results of column k from the column spectrum wmspcol and row energies wmerow: limited
// height wmhs with breaking index, period, directions, per-row values; prints the column's lines.
void wave_column_parameters(int k);

// Sizes the column kernel's arrays from the record's dimensions (once; a no-op when they fit).
void ALLOCATE_COLUMN_KERNEL();

}  // namespace tqr
