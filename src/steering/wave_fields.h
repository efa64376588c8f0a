// Wave fields on the flow grid: constant-wave settings, initialisation and per-step update.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

struct WAVE_DEF {
  bool wavesconst = false;  // constant waves are on
  float whgtconst = 0.08f, wperconst = 1.5f, wdirconst = 0.0f;

  // ---- Wave fields on the flow cells read by the solver-failure dump and the Tecplot writers
  // (added ahead of the coupling module; same names and meanings as there) ----
  Array1<float> Whgt, Wper, Wlen;        // height (m), period (s), length (m)
  Array1<float> Whgt2;                   // height of the newer wave record (m)
  Array1<float> wavestrx, wavestry;      // wave forcing, m2/s2
  Array1<float> wunitx, wunity;          // unit vector of the mean wave direction
  Array1<float> waveangle;               // mean wave direction, rad
  Array1<float> wavediss;                // breaking dissipation
  Array1<float> Worb, Worbrep;           // bottom orbital velocity and its representative value, m/s

  // ---- Field read by the solution writer (added ahead of the coupling module) ----
  Array1<float> rolenergy;               // roller energy
};
extern WAVE_DEF g_wave;

void WAVE_DEFAULT();
void WAVE_CARDS(const std::string& card, bool& found);
void WAVE_PRINT();
// Allocates the wave fields on the flow cells that are not allocated yet (period 1 s, others 0).
void WAVE_FLGRID_INIT();
void WAVE_INIT();          // sets couplingmode 5 when constant waves are given; allocates the fields
void WAVE_EVAL();          // brings the wave fields up to the current time (while waveon)
void WAVE_CONST_UPDATE();  // refreshes the constant-wave fields (while wavesconst)
// Adapts the wave fields to the current depths and wet state (while waveon).
void WAVE_WETDRY();
// Wave-grid fields to the flow cells with the wave-to-flow weights; a field that cannot be
// mapped stops the run with "Issue when mapping wave information to flow grid".
void INTERP_SCAL_WAVFL(const Array1<float>& wave, Array1<float>& cell);
void INTERP_VEC_WAVFL(const Array1<float>& wavex, const Array1<float>& wavey, Array1<float>& cellx,
                      Array1<float>& celly);

}  // namespace tqr
