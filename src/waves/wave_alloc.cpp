// The wave model's grid arrays, sized once by the start-up.
#include <algorithm>

#include "waves/wavemodel.h"

namespace tqr {

// Uses two grid shapes, i2 by j2 and i1 by j1. Which one an array gets matters, because the sweeps
// index arrays of both shapes with the same column and row numbers.
void ALLOCATE_INITIALIZE_VARS(int dimi2, int dimj2, int dimi1, int dimj1) {
  WAVEMODEL_DEF& w = g_wm;
  // Negative sizes become zero, giving empty arrays.
  const long i2 = std::max(dimi2, 0), j2 = std::max(dimj2, 0);
  const long i1 = std::max(dimi1, 0), j1 = std::max(dimj1, 0);
  // Every array starts at zero.
  for (Array2<float>* a : {&w.wmbathy, &w.wmbrefc, &w.wmfrefc}) a->resize(i2, j2);
  for (Array2<float>* a : {&w.wmswell1s, &w.wmsea1s}) a->resize(i1, j1);
  w.wmdx.resize(i2);
  w.wmdy.resize(j2);
  for (Array2<float>* a : {&w.wmdep, &w.wmeta, &w.wmu, &w.wmv, &w.wmsxx, &w.wmsxy, &w.wmsyy,
                           &w.wmfx, &w.wmfy, &w.wmdsxxdx, &w.wmdsxydx, &w.wmdsxydy, &w.wmdsyydy,
                           &w.wmdtot, &w.wmkcell, &w.wmfluxx, &w.wmfluxy})
    a->resize(i2, j2);
  w.wmxedge.resize(i2);
  w.wmyedge.resize(j2);
  for (Array2<float>* a : {&w.wmhgtswell, &w.wmhgtsea, &w.wmperswell, &w.wmpersea, &w.wmdirswell, &w.wmdirsea})
    a->resize(i1, j1);
  w.wmcolw1.resize(i2);
  for (Array1<float>* a : {&w.wmroww1, &w.wmroww2, &w.wmroww3, &w.wmroww4}) a->resize(j1);
  // The backward sweep swaps these widths end for end over wmnic columns, so i1 must be at least
  // wmnic.
  w.wmdxw.resize(i1);
  w.wmdyw.resize(j1);
  w.wmetaw.resize(i1, j1);
  w.wmroww6.resize(j1);
  w.wmcode.resize(i1, j1);
  // The backward sweep also fills column wmnic + 1 here, so i2 must be larger than wmnic when it
  // runs.
  w.wmdnode.resize(i2, j2);
  w.wmdcolmin.resize(i2);
  w.wmdcol.resize(i2);
  // Cell lists with room for 6 * i2 entries: the first index picks column (1) or row (2), the
  // second the entry. The matching arrays share that entry number.
  w.wmfrefij.resize(2, 6 * i2);
  w.wmfrefk.resize(6 * i2);
  w.wmfrefa.resize(6 * i2);
  w.wmbrefij.resize(2, 6 * i2);
  w.wmbrefk.resize(6 * i2);
  w.wmbrefa.resize(6 * i2);
  for (Array1<float>* a : {&w.wmbrw1, &w.wmbrw2, &w.wmbrw3, &w.wmbrw4, &w.wmbrw5, &w.wmbrw6})
    a->resize(j1);
  for (Array2<float>* a : {&w.wmhs, &w.wmper, &w.wmdir, &w.wmhgtref, &w.wmperref, &w.wmdirref, &w.wmhgt,
                           &w.wmdiss, &w.wmhgtp1, &w.wmperp1, &w.wmdirp1, &w.wmsetup})
    a->resize(i1, j1);
  w.wmbrkidx.resize(i1, j1);
  w.wmcolf1.resize(i1);
  w.wmcolf2.resize(i1);
  for (Array2<float>* a : {&w.wmunode, &w.wmvnode, &w.wmuw, &w.wmvw, &w.wmwndx, &w.wmwndy,
                           &w.wmfric, &w.wmmud, &w.wmdisf})
    a->resize(i2, j2);
}

}  // namespace tqr
