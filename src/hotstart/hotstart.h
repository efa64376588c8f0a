// Hot start and initial conditions: settings, reading the initial condition, writing hot-start
// files.
#pragma once

#include <string>

namespace tqr {

struct HOT_DEF {
  bool coldstart = true;   // false when an initial condition is to be read
  std::string icfile = "Initial_Cond_File.h5";
  bool extendrun = false;  // extend the duration by the hot-start time
  bool hotout = false, hotsingle = false, hotrecur = false;
  float hottime = 0.0f, hotinterval = 0.0f;  // hours
  std::string hotsinglefile = "SingleHotStart.h5";
  std::string hotrecurfile = "AutoHotStart_1.h5";
  float hotstarttime = -1.0f;  // hours; -1 on a cold start
  bool icflux = false;         // the initial condition supplied face fluxes
};
extern HOT_DEF g_hot;

void HOT_DEFAULT();
void HOT_CARDS(const std::string& card, bool& found);
void HOT_PRINT();
void HOTSTART_FILE_INIT();
void HOT_READ();
void HOT_INIT();
void HOT_WRITE();

// STAND-IN test hook until initial conditions land: when set, a cold start takes its water level
// from it (eta at the cell centre x, y) and then shifts the time levels, as the hot-start
// initialisation does.
extern float (*g_initial_level_hook)(float x, float y);
void INITIAL_LEVEL_STANDIN();

}  // namespace tqr
