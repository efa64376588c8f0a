// STAND-IN: replaced by the real flow-side wave fields; recognises no card, computes nothing: the
// wave fields on the flow cells stay 0.
#include "steering/wave_fields.h"

#include "geospatial/geo.h"
#include "utilities/diag_lib.h"

namespace tqr {

WAVE_DEF g_wave;

void WAVE_DEFAULT() { g_wave = WAVE_DEF{}; }
void WAVE_CARDS(const std::string&, bool& found) { found = false; }
void WAVE_PRINT() {}
void WAVE_INIT() {
  for (Array1<float>* a : {&g_wave.Whgt, &g_wave.Worb, &g_wave.wavediss, &g_wave.wavestrx, &g_wave.wavestry})
    a->resize(g_geo.ncellsD, 0.0f);
}
void WAVE_FLGRID_INIT() {
  WAVE_DEF& w = g_wave;
  const long n = g_geo.ncellsD;
  for (Array1<float>* a : {&w.Whgt, &w.Whgt2, &w.Wlen, &w.Worb, &w.Worbrep, &w.waveangle,
                           &w.wunitx, &w.wunity, &w.wavediss})
    if (a->size() != n) a->resize(n, 0.0f);
  if (w.Wper.size() != n) w.Wper.resize(n, 1.0f);
}
void WAVE_EVAL() {}
void WAVE_CONST_UPDATE() {}
void WAVE_WETDRY() {}

// No wave grid exists yet: a field already given on the flow cells is copied; anything else
// cannot be mapped.
void INTERP_SCAL_WAVFL(const Array1<float>& wave, Array1<float>& cell) {
  const long n = g_geo.ncellsD;
  if (wave.size() != n || cell.size() != n)
    DIAG_PRINT_ERROR("Issue when mapping wave information to flow grid");
  for (long i = 1; i <= n; ++i) cell(i) = wave(i);
}
void INTERP_VEC_WAVFL(const Array1<float>& wavex, const Array1<float>& wavey, Array1<float>& cellx,
                      Array1<float>& celly) {
  INTERP_SCAL_WAVFL(wavex, cellx);
  INTERP_SCAL_WAVFL(wavey, celly);
}

}  // namespace tqr
