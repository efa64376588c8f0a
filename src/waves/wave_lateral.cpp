// Output steps of a record: result fields made laterally uniform when nothing varies along the
// rows, and the dissipation rows of the breaking file.
#include <string>

#include "utilities/fortfmt.h"
#include "waves/wavemodel.h"

namespace tqr {

// With no current, wind direction exactly 0, no reflection, blocked cells or land structures,
// every row takes the middle row's values, column by column from the first, up to the first
// column whose depths vary along the rows. The forcing of a column whose neighbourhood varies is
// kept, except in the last two columns. A one-row grid has no middle row and is left.
void wave_lateral_uniform() {
  WAVEMODEL_DEF& w = g_wm;
  const int ncol = w.wmnic, nrow = w.wmnjc;
  if (!(w.icur < 1 && w.wmwdir == 0.0f && w.ibref == 0 && w.wmblock == 0 && w.wmnland == 0 && ncol >= 2))
    return;
  const int m = nrow / 2;
  if (m < 1) return;
  for (int i = 1; i <= ncol; ++i) {
    if (w.wmcolf1(i) == 1) break;
    auto copy = [&](auto& a) {
      const auto v = a(i, m);
      for (int j = 1; j <= nrow; ++j) a(i, j) = v;
    };
    copy(w.wmhgt);
    copy(w.wmper);
    copy(w.wmdir);
    if (w.ibk == 1) copy(w.wmbrkidx);
    if (wave_diss_form(w) >= 2) copy(w.wmdiss);
    if (w.irs > 0 && !(i <= ncol - 2 && w.wmcolf2(i) == 1)) {
      copy(w.wmfx);
      copy(w.wmfy);
    }
  }
}

// The record's date line, then one free-format line of dissipation values per row of the
// simulation grid, from the last row down to the first.
void wave_dissipation_record() {
  WAVEMODEL_DEF& w = g_wm;
  const int ncol = w.wmnic, nrow = w.wmnjc;
  wave_write_line(w.brk, wave_date_index(w.wmidate1, w.wmidate2));
  const bool by_col = w.imod == 1 || w.imod == 3;
  const int nouter = by_col ? ncol : nrow, ninner = by_col ? nrow : ncol;
  std::string line;
  for (int o = 1; o <= nouter; ++o) {
    line.clear();
    for (int k = 1; k <= ninner; ++k) {
      int i = 0, j = 0;
      switch (w.imod) {
        case 0: j = nrow + 1 - o; i = k; break;
        case 1: i = ncol + 1 - o; j = nrow + 1 - k; break;
        case 2: j = o; i = ncol + 1 - k; break;
        default: i = o; j = k; break;
      }
      line += fmt::list_real(w.wmdiss(i, j));
    }
    wave_write_line(w.brk, ff_line(line));
  }
  wave_flush(w.brk);
}

}  // namespace tqr
