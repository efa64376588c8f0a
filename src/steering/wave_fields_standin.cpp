// STAND-IN: replaced by the real flow-side wave fields; recognises no card, computes nothing: the
// wave fields on the flow cells stay 0.
#include "steering/wave_fields.h"

#include "geospatial/geo.h"

namespace tqr {

WAVE_DEF g_wave;

void WAVE_DEFAULT() { g_wave = WAVE_DEF{}; }
void WAVE_CARDS(const std::string&, bool& found) { found = false; }
void WAVE_PRINT() {}
void WAVE_INIT() {
  for (Array1<float>* a : {&g_wave.Whgt, &g_wave.Worb, &g_wave.wavediss, &g_wave.wavestrx, &g_wave.wavestry})
    a->resize(g_geo.ncellsD, 0.0f);
}
void WAVE_EVAL() {}
void WAVE_CONST_UPDATE() {}
void WAVE_WETDRY() {}

}  // namespace tqr
