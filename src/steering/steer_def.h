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

  // ---- Wave grid of the inline wave model and its transfer arrays (coupling mode 3), read and
  // changed by the surface roller; declared ahead of the coupling that fills them. Fields hold
  // niwav * njwav values, i fastest: value (i, j) is element i + (j - 1) * niwav. ----
  int niwav = 0, njwav = 0, ncellwav = 0;
  Array1<float> xwav, ywav;  // cell-centre coordinates along i and j, m
  Array1<float> hwav, uwav, vwav, whgtwav, wunitxwav, wunitywav, wdisswav, wstrxwav, wstrywav;
};
extern STEER_DEF g_steer;

// Coupling defaults; also resets the run mode, flowon/waveon and the flow and wave folders.
void STEERING_DEFAULT();
// Coupling card reader of the card-file pre-scan. `card` is the card name just read from unit 77;
// values are read again from that line. Cards that are not coupling cards change nothing.
void STEERING_CARDS(const std::string& card);

}  // namespace tqr
