// Wave fields on the flow grid (WAVE_DEF) that friction, the roller, sediment, boundaries,
// output, statistics and the solvers read, the constant-wave source (defaults, cards, summary,
// start-up and per-step update) and the appliers that put wave-grid fields on the flow cells.
//
// Every field is of extent ncellsD (active cells, then dummy cells); directions and vectors are
// in the flow grid's own axes. Under constant waves the fields are uniform and Wlen, Worb and
// Worbrep are refreshed on the active cells every implicit step.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

struct WAVE_DEF {
  // ---- Constant waves ----
  bool wavesconst = false;  // constant waves are on
  float whgtconst = 0.08f;  // m
  float wperconst = 1.5f;   // s
  float wdirconst = 0.0f;   // degrees, in the convention of the flow grid's angle
  bool ignorebrk = false;   // "IGNORE_BREAKING_RESTRICTION": read and kept; nothing depends on it

  // ---- Fields on the flow cells ----
  Array1<float> Whgt, Wper, Wlen;    // significant height (m), peak period (s), length (m)
  Array1<float> wavestrx, wavestry;  // wave forcing per unit mass, m2/s2
  Array1<float> wunitx, wunity;      // unit vector of the mean wave direction
  Array1<float> waveangle;           // mean wave direction, rad: atan2(wunity, wunitx)
  Array1<float> wavediss;            // breaking dissipation, positive where energy is lost
  Array1<float> Worb, Worbrep;       // bottom orbital velocity (linear) and its representative value, m/s
  Array1<float> rolenergy;           // surface-roller energy

  // ---- Older (time wavetime1) and newer (wavetime2) fields of the time interpolation ----
  Array1<float> Whgt1, Wper1, wunitx1, wunity1, wavestrx1, wavestry1, wavediss1;
  Array1<float> Whgt2, Wper2, wunitx2, wunity2, wavestrx2, wavestry2, wavediss2;
  float wavetime1 = 0.0f, wavetime2 = 0.0f;  // model seconds

  // ---- Work arrays of the transfers ----
  Array2<int> intpwavfl;    // (2, ncellsD): wave-grid corner (i, j) of each cell; (-i, -j) outside
  Array2<float> coefwavfl;  // (4, ncellsD): corner weights (i,j), (i+1,j), (i+1,j+1), (i,j+1)
  Array1<float> ucurfl, vcurfl;  // current handed to the wave model, m/s
  Array1<int> wetsteer;          // 1 on cells wet since the last wave run
};
extern WAVE_DEF g_wave;

void WAVE_DEFAULT();
// Constant-wave cards; found is false for any other card.
void WAVE_CARDS(const std::string& card, bool& found);
// Constant-wave block of the start-up summary (nothing without constant waves).
void WAVE_PRINT();
// Allocates the fields, copies and work arrays not allocated yet; every call sets Wlen 1 m, the
// periods 1 s and the rest 0, then wetsteer 1 on every cell when any active cell lies deeper
// than the drying depth.
void WAVE_FLGRID_INIT();
// Switches the run to constant waves (coupling mode 5) and fills the fields.
void WAVE_CONST_INIT();
// Wlen, Worb and Worbrep of the constant waves on the active cells.
void WAVE_CONST_UPDATE();
void WAVE_INIT();    // wave start-up after the hot-start read
void WAVE_EVAL();    // brings the wave fields up to the current time (while waveon)
void WAVE_WETDRY();  // adapts the wave fields to the current depths and wet state (while waveon)

// Wave-grid field (niwav, njwav) to the flow cells with the wave-to-flow table; every cell with
// an entry is written. A positive wave field whose flow-cell maximum is exactly 0 stops the run
// with "Issue when mapping wave information to flow grid".
void INTERP_SCAL_WAVFL(const Array2<float>& varwav, Array1<float>& varfl);
void INTERP_VEC_WAVFL(const Array2<float>& ucompwav, const Array2<float>& vcompwav,
                      Array1<float>& ucompfl, Array1<float>& vcompfl);

}  // namespace tqr
