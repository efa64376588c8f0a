// The wave section of the solver-failure dump: the wave forcing of the cell.
#include "steering/wave_diag.h"

#include <string>

#include "flow/flow.h"
#include "steering/wave_fields.h"

namespace tqr {

DiagBlock wave_diag_block(int i) {
  const WAVE_DEF& w = g_wave;
  DiagBlock b;
  b.pair("Whgt(i),Wper(i),Wlen(i)", diag_val(w.Whgt, i) + diag_val(w.Wper, i) + diag_val(w.Wlen, i));
  b.pair("wavestrx(i),wavestry(i)", diag_val(w.wavestrx, i) + diag_val(w.wavestry, i));
  b.pair("wunitx(i),wunity(i)", diag_val(w.wunitx, i) + diag_val(w.wunity, i));
  b.pair("Worb(i),Worbrep(i)", diag_val(w.Worb, i) + diag_val(w.Worbrep, i));
  b.pair("us(i),vs(i)", diag_val(g_flow.us, i) + diag_val(g_flow.vs, i));
  return b;
}

}  // namespace tqr
