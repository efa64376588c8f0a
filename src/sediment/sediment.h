// Sediment transport: settings, bed layers and the per-cell sediment state.
#pragma once

#include <array>
#include <cfloat>
#include <string>
#include <vector>

#include "utilities/array.h"

namespace tqr {

struct BED_LAYER {
  float thickconst = -999.0f;  // constant layer thickness, m; -999 when not given
};

struct SED_DEF {
  bool sedtrans = false;
  bool singlesize = true;
  float diamconst = 0.0f;    // constant grain size from the grain-size cards, mm; 0 when none
  float rhosed = 2650.0f;    // sediment density, kg/m3
  bool calcmorph = false;    // the bed changes during the current step
  bool dun2marflag = false;  // the DUN2MAR transport formula was chosen
  bool morfacrampinfo = false;
  int btkprofile = 0;
  int nsed = 1, nlay = 1;
  float dmconst = 0.01f;  // mixing-layer thickness, m
  float morfac = 1.0f, morfac0 = 0.0f, morfacramp = 1.0f, tmorfacramp = 0.0f;
  std::string morfacfile = "morfac_ramp.txt";
  std::vector<BED_LAYER> bedlay;

  Array1<float> zb1;                 // per cell
  Array1<float> d50, d90;            // per cell: median and 90th-percentile grain size, m
  Array2<float> Ctk, Ctk1, Ctk2;     // (cell, class)
  Array2<float> btk, btk1, btk2;     // (cell, class)
  Array1<Array2<float>> pbk;         // per layer: (cell, class); layer 1 is the mixing layer
  Array2<float> pbk1;                // (cell, class): mixing-layer fractions of the previous level
  Array2<float> db, db1;             // (cell, layer)

  // ---- Fields read by the solver-failure dump and the Tecplot writers (added ahead of the
  // sediment module; same names and meanings as there) ----
  Array1<float> alphat, dzb;         // per cell: total-load adaptation coefficient, bed change (m)
  Array1<float> Ct;                  // per cell: total sediment concentration
  Array1<float> wsfall;              // per class: settling velocity, m/s
  Array2<float> Sb, varsigma, CtstarP, Ctkstar, dzbk, rsk;  // (cell, class)

  // ---- Settings and fields read by the solution writer (added ahead of the sediment module;
  // same names and meanings as there) ----
  int sedmodel = 1;             // transport model; 3 = EXNER, which computes no capacity
  bool wavesedtrans = false;    // wave-induced sediment transport
  Array1<float> Ctstar;         // per cell: total transport capacity, kg/m3
  Array1<float> qtx, qty;       // per cell: total-load transport, kg/m/s
  Array1<float> rs;             // per cell: suspended fraction of the total load
  Array1<float> rsct;           // per cell: residual of the concentration equations
  Array2<float> Qws;            // (cell, class): wave-induced transport
  Array1<float> diam;           // per class: characteristic diameter, m
  Array1<float> diamlim, logdiamlim;  // nsed + 1 class limits, m, and their natural logarithms
  // Percentile list and the output flag of each entry (entries 1..13; entry 0 unused).
  std::array<int, 14> percentiles{0, 5, 10, 16, 20, 30, 35, 40, 50, 65, 75, 84, 90, 95};
  std::array<bool, 14> perflag{};
};
extern SED_DEF g_sed;

void SED_DEFAULT();
void SED_CARDS(const std::string& card, bool& found);
void SED_INIT();
void SED_PRINT();
void SED_IMP();
void SED_CONCDEPTHCHANGE();
// Critical Shields number of the dimensionless grain size D*.
float SHIELDS_SOULSBY(float dstar);
// Grain diameter (m) of percentile per (1..99) of the mixing-layer fractions, per active cell.
void SEDPERCENTILE(int per, Array1<float>& out);

}  // namespace tqr
