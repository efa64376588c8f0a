// The explicit solver's sediment settings that the sediment card reader fills while the explicit
// scheme is chosen. They are the first group of the explicit record EXP_DEF (explicit.h): one
// copy, which the explicit card pass then completes and the explicit start-up adjusts.
#pragma once

#include <string>

namespace tqr {

struct EXPSED_DEF {
  int isedform = 0;             // 1 WATANABE, 2 LUND_VANT or EXNER, 3 A-D, 5 COHES; 0 none
  float dtsed = 0.0f;           // sediment transport interval, s
  float dtmorph = 0.0f;         // morphology update interval, s
  float awatanabeexp = -1.0f;   // Watanabe coefficient (A_COEFFICIENT_WATANABE)
  float thetacritexp = 0.0f;    // critical Shields parameter
  float avalrateexp = 0.01f;    // avalanching rate (AVALANCHE_RATE)
  std::string isedformplace;    // "  SED_TRAN_FORMULATION on line N of <card file>"
};
// The sediment group of the explicit record (the same object as g_exp).
extern EXPSED_DEF& g_expsed;

}  // namespace tqr
