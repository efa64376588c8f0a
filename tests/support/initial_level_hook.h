// Test-only: lets tests start a cold run from a water level of their choosing. The test programs
// are linked with the implicit start-up and the wave start-up wrapped: during PRESTART, right
// after WAVE_INIT, a cold start takes its level from the hook when one is set and then shifts
// the time levels, as the hot-start initialisation does. The model's sources know nothing of it.
#pragma once

namespace tqr {

// Water level (eta) at the cell centre x, y; null for the start-up's own level.
extern float (*g_initial_level_hook)(float x, float y);

}  // namespace tqr
