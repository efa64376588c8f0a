// "setup.dat": the first pass of a full-plane record keeps its set-up, maximum water level and
// breaking index there; the second pass, on the grid turned by a half turn, merges them into its
// own (larger set-up and level, a break from either pass).
#include <cmath>
#include <string>
#include <vector>

#include "io/ascii_textfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

const char* const kExchange = "setup.dat";

// One field: groups i = ncol..1 of the values j = nrow..1, 16 to a line.
template <class Fmt>
void write_block(WaveOutFile& f, Fmt value) {
  const WAVEMODEL_DEF& w = g_wm;
  std::string line;
  for (int i = w.wmnic; i >= 1; --i) {
    line.clear();
    int n = 0;
    for (int j = w.wmnjc; j >= 1; --j) {
      line += value(i, j);
      if (++n % 16 == 0 || j == 1) {
        wave_write_line(f, line);
        line.clear();
      }
    }
  }
}

// One field of the first pass into `v` (index (i - 1) * nrow + j - 1): group k holds, read
// forwards, column k of the field as the second pass sees it.
void read_block(TextInFile& f, std::vector<float>& v, const char* what) {
  const WAVEMODEL_DEF& w = g_wm;
  const int ncol = w.wmnic, nrow = w.wmnjc;
  v.assign(static_cast<size_t>(ncol) * nrow, 0.0f);
  for (int k = 1; k <= ncol; ++k) {
    TextListReader r(f);
    for (int j = 1; j <= nrow; ++j) {
      float x = 0.0f;
      if (!r.real(x) || !std::isfinite(x))
        wave_read_error(f, std::string("First-pass ") + what + " of column " + fmt::I0(k) + ", row " +
                               fmt::I0(j) + " expected");
      v[static_cast<size_t>(k - 1) * nrow + static_cast<size_t>(j - 1)] = x;
    }
  }
}

}  // namespace

void wave_pass_exchange() {
  WAVEMODEL_DEF& w = g_wm;
  if (w.irs < 2 || (w.ipass != 1 && w.ipass != 2)) return;
  const int ncol = w.wmnic, nrow = w.wmnjc;
  if (w.ipass == 1) {
    WaveOutFile f;
    wave_check_not_input(kExchange);
    open_or_stop(f.out, kExchange, std::ios::out | std::ios::trunc);
    f.name = kExchange;
    // The whole date index, so that the second pass's files keep a 12-digit date.
    long long d = static_cast<long long>(w.wmidate1) * 100000LL + w.wmidate2;
    if (w.isteer == 1 && w.wmidate2 < 10000) d = w.iidate;
    wave_write_line(f, ff_line(fmt::list_int(d)));
    write_block(f, [&](int i, int j) { return fmt::F(w.wmsetup(i, j), 7, 3); });
    write_block(f, [&](int i, int j) { return fmt::F(w.wmmaxwl(i, j), 9, 4); });
    write_block(f, [&](int i, int j) { return fmt::F(static_cast<float>(w.wmbrkidx(i, j)), 6, 0); });
    f.out.close();
    if (!f.out) DIAG_PRINT_ERROR("Could not write file: " + f.name);
    return;
  }
  TextInFile f;
  if (!file_exists(kExchange) || !f.open(kExchange))
    DIAG_PRINT_ERROR("Could not find file: " + std::string(kExchange),
                     "  The first pass of the record keeps its set-up there");
  {
    TextListReader r(f);
    double d = 0.0;
    if (!r.real(d) || !std::isfinite(d) || d < 0.0 || d >= 1.0e15)
      wave_read_error(f, "Date index of the first pass expected");
    w.wmidate2 = static_cast<int>(std::fmod(d, 100000.0));
    w.wmidate1 = static_cast<int>(d / 100000.0);
  }
  static std::vector<float> setup, maxwl, brk;
  read_block(f, setup, "set-up");
  read_block(f, maxwl, "maximum water level");
  read_block(f, brk, "breaking index");
  f.close();
  for (int j = 1; j <= nrow; ++j)
    for (int i = 1; i <= ncol; ++i) {
      const size_t k = static_cast<size_t>(i - 1) * nrow + static_cast<size_t>(j - 1);
      w.wmsetup(i, j) = std::max(w.wmsetup(i, j), setup[k]);
      w.wmmaxwl(i, j) = std::max(w.wmmaxwl(i, j), maxwl[k]);
      if (static_cast<float>(w.wmbrkidx(i, j)) < std::round(brk[k])) w.wmbrkidx(i, j) = 1;
    }
}

}  // namespace tqr
