// Entry of the spectral wave model when it runs inside this program.
#pragma once

namespace tqr {

// Runs the wave model on the simulation file g_run.wavepath + g_run.wavesimfile. In a wave-only
// run it computes every forcing record of the file and returns when the wave run has ended.
// The caller holds the diagnostic file open during the call.
void TQR_WAVE_INLINE();

}  // namespace tqr
