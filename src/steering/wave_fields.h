// Wave fields on the flow grid: constant-wave settings, initialisation and per-step update.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

struct WAVE_DEF {
  bool wavesconst = false;  // constant waves are on
  float whgtconst = 0.08f, wperconst = 1.5f, wdirconst = 0.0f;

  // Wave fields on the flow cells (extent ncellsD)
  Array1<float> Whgt;      // wave height, m
  Array1<float> Worb;      // bottom orbital velocity, m/s
  Array1<float> wavediss;  // breaking dissipation, W/m2
};
extern WAVE_DEF g_wave;

void WAVE_DEFAULT();
void WAVE_CARDS(const std::string& card, bool& found);
void WAVE_PRINT();
void WAVE_INIT();          // sets couplingmode 5 when constant waves are given; allocates the fields
void WAVE_EVAL();          // brings the wave fields up to the current time (while waveon)
void WAVE_CONST_UPDATE();  // refreshes the constant-wave fields (while wavesconst)

}  // namespace tqr
