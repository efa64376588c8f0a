// Surface roller: settings, cards and summary, the roller fields on the wave grid of the inline
// wave model, and the roller solve that shifts wave forcing and dissipation shoreward.
#pragma once

#include <string>
#include <vector>

#include "utilities/array.h"

namespace tqr {

struct ROL_DEF {
  bool rolflag = false;         // surface roller on
  int rolscheme = 1;            // 1 first-order upwind, 2 Lax-Wendroff, 3 second-order upwind
  bool rollermassflux = false;  // roller mass flux added to the flow (also set by the flow cards)
  float roldisscoef = 0.1f;     // roller dissipation coefficient
  float roleffcoef = 1.0f;      // share of the breaking dissipation that feeds the roller
  float roltol = 0.001f;        // convergence: rms change of roller energy per iteration
  float rolcourant = 0.5f;      // Courant number of the pseudo-time step (0.01 .. 1)
  std::string roloutfile;       // roller output file (model data)
  int roloutflag = 0;           // 1: ROL_WRITE writes roloutfile

  // ---- Fields on the wave grid ((niwav, njwav); allocated by ROL_INIT with the roller on) ----
  Array2<float> roldisswav;              // roller dissipation, W/m2
  Array2<float> rolstrywav, rolstrxwav;  // roller force per unit area / water density, m2/s2
  Array2<float> rolenergywav;            // roller energy, J/m2; start of the next solve

  // ---- Cell widths of the wave grid (ROL_INIT) ----
  Array1<float> dywavcen, dxwavcen;  // central: x(i+1) - x(i-1), one-sided at the ends
  Array1<float> dywavfwd, dxwavfwd;  // forward: x(i+1) - x(i), the last repeats the one before

  // ---- Work fields of the solve (niwav, njwav), sized once with the roller fields ----
  Array2<float> wc, wcx, wcy, wsxx, wsxy, wsyy;
  Array2<unsigned char> wactive;
};
extern ROL_DEF g_rol;

void ROL_DEFAULT();
void ROL_CARDS(const std::string& card, bool& found);
// Widths of the wave grid; the roller fields with the roller on. Coupling mode 3 only, once the
// wave grid exists.
void ROL_INIT();
// Roller block of the start-up summary. A roller asked for outside coupling mode 3 is switched
// off here, with a warning, before the first time step.
void ROL_PRINT();
// The lines of the summary block.
std::vector<std::string> rol_print_lines();
// Roller energy to steady state on the wave grid; adds the roller force to the wave forcing and
// replaces the breaking dissipation (coupling mode 3, each transfer of wave results).
void ROL_SOLVE();
// Roller output file (only with roloutflag 1).
void ROL_WRITE();

}  // namespace tqr
