// STAND-IN: replaced by the coupling start-up and the per-step wave update. Only constant waves
// are set up; the inline wave model and wave datasets leave the wave fields at their start values.
#include "steering/wave_fields.h"

#include "geospatial/geo.h"
#include "utilities/run_def.h"

namespace tqr {

void WAVE_INIT() {
  if (g_wave.wavesconst) {
    WAVE_CONST_INIT();
    return;
  }
  if (g_run.couplingmode >= 3) {
    WAVE_FLGRID_INIT();
    return;
  }
  for (Array1<float>* a : {&g_wave.Whgt, &g_wave.Worb, &g_wave.wavediss, &g_wave.wavestrx, &g_wave.wavestry})
    a->resize(g_geo.ncellsD, 0.0f);
}
// Constant waves (mode 5) keep their fields whatever other coupling cards asked for.
void WAVE_EVAL() {}
void WAVE_WETDRY() {}

}  // namespace tqr
