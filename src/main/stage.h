// The last stage of the run entered, for the floating-point trap's report: a name (a string
// literal), the step and the model time, set by the master thread outside parallel loops.
#pragma once

namespace tqr {

struct STAGE_MARK {
  const char* stage = "the start-up";
  long step = 0;
  double hours = 0.0;
};

extern STAGE_MARK g_stage;

// Enters `stage` (a string literal: only its address is kept) at step `step`, time `hours`.
inline void STAGE_ENTER(const char* stage, long step, double hours) {
  g_stage.stage = stage;
  g_stage.step = step;
  g_stage.hours = hours;
}
// Enters `stage` within the step last entered.
inline void STAGE_ENTER(const char* stage) { g_stage.stage = stage; }

}  // namespace tqr
