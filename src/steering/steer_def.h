// Wave-flow coupling settings (STEER_DEF): steering interval, flow-to-wave options, extrapolation
// and smoothing choices, and the wave dataset names of dataset-driven runs.
//
// The run mode `couplingmode`, the switches `flowon` and `waveon` and the wave simulation file
// names (`wavesimfile`, `wavepath`, `wavesimname`) live in the run record g_run; the coupling
// defaults and cards below set them there.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

struct STEER_DEF {
  int steercycle = 0;           // wave runs (mode 3) or dataset records read (mode 4) so far
  float steerinterval = -1.0f;  // s between two wave runs; -1 until given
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

}  // namespace tqr
