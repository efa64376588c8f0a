// STAND-IN: replaced by the real meteorological module; recognises no card. Wind and pressure
// stay off; rain and evaporation act only when a caller sets rainevapon and the rates (and, to
// read further records, rainevapfile).
#include "meteorological/met.h"

#include <fstream>
#include <string>

#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"

namespace tqr {

MET_DEF g_met;

void MET_DEFAULT() { g_met = MET_DEF{}; }
void MET_CARDS(const std::string&, bool& found) { found = false; }
void MET_INIT() {}
void MET_PRINT() {}

void WINDCURVE_EVAL() {}
void PRESCURVE_EVAL() {}
void WINDPRESFIELD_EVAL() {}
void METSTA_EVAL() {}
void WIND_LAGRANGIAN_UPDATE() {}

void RAINEVAP_READ_NEXT() {
  MET_DEF& m = g_met;
  std::ifstream in(m.rainevapfile);
  std::string line;
  int n = 0;
  while (n <= m.rainevapline && std::getline(in, line)) ++n;
  const int want = m.rainevapline + 1;
  if (n < want)
    DIAG_PRINT_ERROR("End of rain and evaporation file: " + m.rainevapfile,
                     "Line " + std::to_string(want));
  ListReader r(line);
  float rain = 0.0f, evap = 0.0f;
  if (!r.real(rain) || !r.real(evap))
    DIAG_PRINT_ERROR("Problem reading rain and evaporation file: " + m.rainevapfile,
                     "Line " + std::to_string(want));
  m.rainrate = rain;
  m.evaprate = evap;
  m.rainevapline = want;
}

}  // namespace tqr
