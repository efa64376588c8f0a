// Wave-flow coupling settings (STEER_DEF): steering interval, flow-to-wave options, extrapolation
// and smoothing choices, and the wave dataset names of dataset-driven runs.
//
// The run mode `couplingmode`, the switches `flowon` and `waveon` and the wave simulation file
// names (`wavesimfile`, `wavepath`, `wavesimname`) live in the run record g_run; the coupling
// defaults and cards below set them there.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "utilities/array.h"

namespace tqr {

struct STEER_DEF {
  int steercycle = 0;           // wave runs (mode 3) or dataset records read (mode 4) so far
  float steerinterval = -1.0f;  // s between two wave runs; -1 until given
  std::string intervalplace;     // card line of STEERING_INTERVAL, for messages
  int wseopt = 3;  // water level to the wave model: 0 none, 1 flow, 2 tide, 3 flow + tide change
  int velopt = 1;  // current to the wave model: 0 none, 1 flow current
  int zbopt = 1;   // bed: 0 wave grid's own, 1 flow bed, 2 start depth + bed change, 3 updated
  int iextrapflwav = 2;  // flow-to-wave extrapolation: 0 none, 1 given distance, 2 automatic
  float flwavextrapdist = 0.0f;  // m
  int iextrapwavfl = 2;          // wave-to-flow extrapolation, same codes
  float wavflextrapdist = 0.0f;  // m
  int dissmoothiter = 1;         // smoothing passes of the wave dissipation (0..10)
  int persmoothiter = 4;         // smoothing passes of the wave period (0..10)
  int strsmoothiter = 1;         // smoothing passes of dataset wave forcing
  float dissmin = 0.001f;        // dataset dissipation below this is set to 0
  // Settings of the flow model that read the wave breaking dissipation (coupling mode 3), named
  // by their cards: the wave model computes it for them whatever its options file asks.
  std::vector<std::string> dissusers;
  bool wavetimeinterp = true;    // interpolate wave fields in time between wave times
  std::string wavedatafile;      // model-data file of the wave datasets
  std::string whgtpath, wperpath, wdirpath, wdisspath, wavestrpath;

  // ---- Wave grid of the inline wave model (coupling mode 3), set by STEER_INIT ----
  int niwav = 0, njwav = 0, ncellwav = 0;  // cells along i and j, and their product
  float x0wav = 0.0f, y0wav = 0.0f;        // origin, m
  float azthwav = 0.0f;                    // azimuth, degrees
  Array1<float> xwav, dxwav;               // cell-centre coordinate and width along i, m
  Array1<float> ywav, dywav;               // the same along j
  std::string intpfileflwav, intpfilewavfl;  // interpolation caches (flow-to-wave, wave-to-flow)

  // ---- Transfer arrays on the wave grid, (niwav, njwav), i fastest; the roller reads and
  // changes the wave results ----
  Array2<float> depwav, hwav;   // still-water depth handed to the wave model; total depth, m
  Array2<float> depwav0;        // start depth (only when the bed can change and zbopt > 0)
  Array2<float> etawav, uwav, vwav;  // water level and current on the wave grid
  Array2<float> whgtwav, wperwav, wdisswav, wunitxwav, wunitywav, wstrxwav, wstrywav;
  Array2<int> wavmask;          // every wave point valid (1): the mask of the wave-to-flow appliers

  // ---- Flow-to-wave table: for wave point p = i + (j - 1) niwav, intpflwav(0, p) is the count
  // n and intpflwav(1..n, p) the source cells, coefflwav(1..n, p) their weights ----
  Array2<int> intpflwav;
  Array2<float> coefflwav;

  // ---- Steering state ----
  float tideflow = 0.0f, tidewave = 0.0f;  // tide at the flow time and at the new wave time, m
  int waveidx = 0;                         // date index of the wave record last solved
  // Records the wave model skips at its start-up on a hot start; -1: as many as the restart time
  // holds steering intervals. A run continued from its own coupling state skips the records used.
  int hotskip = -1;
  bool meshlandchecked = false;  // the run has counted its wet mesh cells in wave-grid land
  // Coupling state read from an initial condition (WAVE_HOT_READ), taken up by WAVE_INIT: the
  // values of each piece, chunk by chunk, and which chunks were found.
  std::map<std::string, std::vector<float>> hotread;
  std::map<std::string, std::vector<bool>> hotfound;
  // Seconds per unit of the wave datasets' times (dataset runs), one per dataset in the order
  // height, period, direction, dissipation, forcing; 1 for a dataset without time units.
  float dstimefactor[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  bool dsgiven[5] = {false, false, false, false, false};  // the dataset exists in wavedatafile

  // ---- Work arrays of the transfers, sized once per grid ----
  Array2<float> covwav;   // wave-grid coverage by wet flow cells (SETWAVE)
  Array2<float> workwav;  // wave-grid smoothing work
  Array1<float> workfl, workfl2;  // flow-cell work: depth or bed change; smoothing
};
extern STEER_DEF g_steer;

// Coupling defaults; also resets the run mode, flowon/waveon and the flow and wave folders.
void STEERING_DEFAULT();
// Coupling card reader of the card-file pre-scan. `card` is the card name just read from unit 77;
// values are read again from that line. Cards that are not coupling cards change nothing.
void STEERING_CARDS(const std::string& card);

// Wave grid and transfer arrays from the wave model's first record; the cache names; settles
// zbopt by whether the bed can change. Called once the wave model has read its grid.
void STEER_INIT();
// Allocate the wave-side and the flow-to-wave arrays of the wave grid.
void WAVE_WAVEGRID_INIT();
void FLOW_WAVEGRID_INIT();
// Releases the wave-grid coordinates once the tables and the roller no longer need them.
void FREEMEMORY_FL_WAV();

// Flow-to-wave and wave-to-flow tables: read from their cache files when these still fit the
// grids, else built and saved.
void INTERP_COEF_FLWAV();
void INTERP_COEF_WAVFL();
// Flow-cell fields to the wave grid with the flow-to-wave table (wet sources only), for the
// extrapolation option iextrap of the appliers.
void INTERP_SCAL_FLWAV(const Array1<float>& varfl, Array2<float>& varwav, int iextrap);
void INTERP_VEC_FLWAV(const Array1<float>& ucompfl, const Array1<float>& vcompfl,
                      Array2<float>& ucompwav, Array2<float>& vcompwav, int iextrap);

// Flow state to the wave model's inputs on the wave grid: depth by zbopt, water level by wseopt,
// current by velopt; points that are dry or not covered by wet flow cells are dried.
void SETWAVE();
// Representative tide at model time `time` (s): the mean over the water-level strings of the
// level each imposes at its middle cell, blended with its ramp start level by the present ramp.
// Changes nothing in the boundary records. 0 without a water-level string.
void TIDEVALUE(float time, float& tide);
// Results of the wave run just made to the newer flow-cell fields (Whgt2, ...): re-oriented by the
// record's origin corner, dissipation converted and smoothed, roller forcing added, interpolated
// and turned into flow-grid axes.
void GETWAVE();
// Point (k, l) of the wave model's local grid (origin corner imod, 0 to 3) that feeds wave-grid
// point (i, j) of a grid of ni x nj points.
void wave_local_point(int imod, int i, int j, int ni, int nj, int& k, int& l);
// Smoothing passes (Jacobi: each pass reads only the previous pass's values). A wave-grid
// stencil clamped at the edges; a flow-cell stencil over wet active neighbours of wet cells.
void SMOOTH_WAVEGRID_SCAL(Array2<float>& varwav, int niter, int option = 0);
void SMOOTH_WAVEGRID_VEC(Array2<float>& ucompwav, Array2<float>& vcompwav, int niter);
void SMOOTH_FLOWGRID_SCAL(Array1<float>& varfl, int niter);
void SMOOTH_FLOWGRID_VEC(Array1<float>& ucompfl, Array1<float>& vcompfl, int niter);
// ---- Hot start of a coupled run ----
// One piece of the state the steps after a restart read: its name, whether its length is that of
// the wave grid (not known before the wave model has read its grid) and its present values.
struct WaveHotPiece {
  std::string name;
  bool wavegrid = false;
  std::function<std::vector<float>()> get;
};
// The pieces of a coupled run (empty in any other run): the steering clock, the older and newer
// flow-cell wave fields, the cells wet since the last wave run, the wave mass flux, the level and
// current handed to the wave model at the last cycle, the wave model's depths and the roller.
std::vector<WaveHotPiece> WAVE_HOT_PIECES();
// Values read for chunk m (1-based) of a piece, `chunk` values per chunk.
void WAVE_HOT_READ(const std::string& name, int m, long chunk, const Array1<float>& values);
// True when the state read was written by a coupled run of this flow grid at model time `time`
// (s); gives the wave runs made by then.
bool wave_hot_clock(float time, int& steercycle);
// Puts back the state read once the wave grid, the tables and the roller exist; false, with
// nothing changed, when a piece is missing or does not fit the wave grid.
bool wave_hot_restore();

// Sets wave-grid values that are not numbers to 0, reporting each; status -1 when any was found.
void CHECK_WAVE_VAR(int niwav, int njwav, Array2<float>& var, const std::string& name, int& status);

}  // namespace tqr
