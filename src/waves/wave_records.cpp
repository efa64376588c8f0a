// Output steps of a record after the result fields are final: the maximum water level with the
// set-up finishing (depth file re-read, structure cells, run-up rule, tide shift), and the
// breaking-index, radiation-stress, set-up, total, swell and sea records.
#include <algorithm>
#include <cmath>
#include <vector>

#include "io/ascii_textfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

// Turns the final wave fields into the maximum water level and writes the result records. For irs
// above 1, wave_max_water_level writes the date line of the set-up record, reads the still-water
// depths again and runs finish_cell on each cell, which also changes wmsetup and can change
// wmdtot. wave_setup_rows writes no date and prints those finished values, so it has to run
// afterwards. The remaining writers only read the fields; the radiation-stress one turns its
// vectors back from the oriented grid to the input axes.
void fit2(Array2<float>& a, long n1, long n2) {
  if (a.extent(1) != n1 || a.extent(2) != n2) a.resize(n1, n2);
}

// Date line of a steering run whose remainder is below 10000: the steering index alone.
bool steering_date(std::string& line) {
  const WAVEMODEL_DEF& w = g_wm;
  // On false the line is left untouched, and the calling code builds its own date.
  if (w.isteer != 1 || w.wmidate2 >= 10000) return false;
  line = ff_line(fmt::list_int(w.iidate));
  return true;
}

// The still-water depths of the depth file, read again into wmdepin (input cells). The file must
// still hold the grid the run started with.
void reread_depths() {
  WAVEMODEL_DEF& w = g_wm;
  const int ni = w.ni0, nj = w.nj0;
  TextInFile f;
  const std::string& name = w.files.dep;
  if (!file_exists(name) || !f.open(name)) DIAG_PRINT_ERROR("Could not find file: " + rtrim(name));
  int n1 = 0, n2 = 0;
  {
    TextListReader r(f);
    if (!r.integer(n1) || !r.integer(n2)) wave_read_error(f, "Invalid header of the depth file (ni nj dx [dy])");
  }
  // The file is opened anew in the middle of a run, so its size is compared before any row is
  // stored.
  if (n1 != ni || n2 != nj)
    DIAG_PRINT_ERROR("The wave depth file no longer matches the wave grid: " + f.name(),
                     "  Line " + fmt::I0(f.line_number()) + ": " + fmt::I0(n1) + " x " + fmt::I0(n2) +
                         " cells, the run has " + fmt::I0(ni) + " x " + fmt::I0(nj));
  std::vector<float> row(static_cast<size_t>(ni));
  for (int k = 1; k <= nj; ++k) {
    wave_read_grid_row(f, ni, row.data(), "depth", k, nj);
    // The first row of the file is the highest J: with nj = 10, k = 1 fills row 10.
    const int J = nj + 1 - k;
    for (int I = 1; I <= ni; ++I) w.wmdepin(I, J) = row[static_cast<size_t>(I - 1)];
  }
  f.close();
  // Land, run-up and mound cells replace the file's depths, and the later list wins where a cell
  // is in more than one. Run-up and mound lists hold heights, so a height of 2 becomes a depth of
  // -2; the land list is already a depth.
  for (int n = 1; n <= w.wmnland; ++n) w.wmdepin(w.wmlandi(n), w.wmlandj(n)) = w.wmlandd(n);
  for (int n = 1; n <= w.wmnrunup; ++n) w.wmdepin(w.wmrui(n), w.wmruj(n)) = -w.wmruz(n);
  for (int n = 1; n <= w.wmnmound; ++n) w.wmdepin(w.wmmndi(n), w.wmmndj(n)) = -w.wmmndz(n);
}

// The set-up finishing rule of oriented cell (i, j); returns the maximum water level.
float finish_cell(int i, int j) {
  WAVEMODEL_DEF& w = g_wm;
  const int ncol = w.wmnic, nrow = w.wmnjc;
  int I = 0, J = 0;
  // Only wmdepin is indexed by input cell; the other fields here use the oriented (i, j).
  wave_input_cell(w.imod, i, j, I, J);
  const float d = std::max(w.wmdepin(I, J), -20.0f);
  const float s0 = w.wmsetup(i, j), H = w.wmhgt(i, j), tide = w.wmwlev;
  // A shallow cell with waves but no set-up gets half the height as both set-up and depth. With H
  // = 0.4 both become 0.2 and R starts at 0.4. s0 keeps the old 0, so the 2.5 rule below is passed
  // over.
  if (s0 == 0.0f && H > 0.001f && w.wmdtot(i, j) < w.wmhin) {
    w.wmsetup(i, j) = H / 2.0f;
    w.wmdtot(i, j) = H / 2.0f;
  }
  float s = w.wmsetup(i, j);
  float R = H / 2.0f + s;
  if (s == 0.0f && H < w.wmhin / 4.0f) R = 0.0f;
  if (i >= 2 && i < ncol && s0 > 0.01f) {
    if (j == 1 || j == nrow) {
      const int jn = j == 1 ? 2 : nrow - 1;
      // The result depends on the loop order of wave_max_water_level: cell i - 1 is already
      // finished and may include the tide, while cell i + 1 still holds its unfinished set-up.
      const bool sheltered = w.wmsetup(i - 1, j) >= 0.01f && w.wmsetup(i + 1, j) >= 0.01f &&
                             w.wmsetup(i, jn) >= 0.01f;
      if (!(w.wmcode(i + 1, j) == 2 || sheltered)) R = std::max(R, 2.5f * s0);
    } else if (H <= 0.00001f) {
      R = 0.0f;
    } else {
      // For H = 0.4 and s0 = 0.2 the sum above gives 0.4, and this raises it to 0.5.
      R = std::max(R, 2.5f * s0);
    }
  }
  // A surface below the bed in a wet cell is rebuilt from the total depth. With d = -1, tide =
  // 0.3, s = 0.1 and a total depth of 0.2, s becomes 0.9, and 0.9 + 0.3 - 1 is 0.2 again. R is not
  // recomputed.
  if (s + tide + d < 0.0f && w.wmdtot(i, j) > 0.0f) s = w.wmdtot(i, j) - d - tide;
  if (s > 45.0f) s = 45.0f;
  else if (s <= -5.0f) s = -5.0f;
  w.wmsetup(i, j) = s;
  // The tide goes into both values or neither, so a cell whose R was set to 0 stays at 0.
  if (R >= 1e-7f && w.irunup != 2) {
    w.wmsetup(i, j) = s + tide;
    R = R + tide;
  }
  return R;
}

}  // namespace

void wave_max_water_level() {
  WAVEMODEL_DEF& w = g_wm;
  fit2(w.wmmaxwl, w.wmhgt.extent(1), w.wmhgt.extent(2));
  w.wmmaxwl.fill(0.0f);
  const float tide = w.wmwlev;
  if (w.irs <= 1) {
    for (long j = 1; j <= w.wmhgt.extent(2); ++j)
      for (long i = 1; i <= w.wmhgt.extent(1); ++i) {
        float v = w.wmhgt(i, j) / 2.0f + w.wmsetup(i, j);
        if (w.irunup != 2) v += tide;
        w.wmmaxwl(i, j) = v;
      }
    return;
  }
  if (w.kout >= 0 && w.ipass != 1 && w.ivoqa == 0 && w.setup.is_open()) {
    std::string line;
    if (!steering_date(line)) line = wave_date_index(w.wmidate1, w.wmidate2);
    wave_write_line(w.setup, line);
  }
  // reread_depths stores into wmdepin without sizing it, so this has to come first.
  fit2(w.wmdepin, w.wmdtot.extent(1), w.wmdtot.extent(2));
  reread_depths();
  for (int j = 1; j <= w.wmnjc; ++j)
    for (int i = 1; i <= w.wmnic; ++i) w.wmmaxwl(i, j) = finish_cell(i, j);
}

void wave_breaking_index_record() {
  WAVEMODEL_DEF& w = g_wm;
  wave_write_line(w.brk, wave_date_index(w.wmidate1, w.wmidate2));
  wave_grid_block(w.brk, [&](int i, int j) { return fmt::I(w.wmbrkidx(i, j), 5); });
  wave_flush(w.brk);
}

void wave_setup_rows() {
  WAVEMODEL_DEF& w = g_wm;
  if (!w.setup.is_open()) return;
  wave_grid_block(w.setup, [&](int i, int j) { return fmt::F(w.wmsetup(i, j), 7, 3); });
  wave_grid_block(w.setup, [&](int i, int j) { return fmt::F(w.wmmaxwl(i, j), 9, 4); });
  wave_grid_block(w.setup, [&](int i, int j) {
    // Against the waves where the set-up is negative.
    float a = w.wmsetup(i, j) < 0.0f ? -90.0f : 90.0f;
    // The two steps give wmdir itself or wmdir - 180: a direction of 30 prints as 30 with positive
    // set-up and as -150 with negative.
    a = a + w.wmdir(i, j);
    a = a - 90.0f;
    return fmt::F(a, 6, 0);
  });
  wave_flush(w.setup);
}

void wave_radstress_record() {
  WAVEMODEL_DEF& w = g_wm;
  if (!w.rads.is_open()) return;
  wave_write_line(w.rads, wave_date_index(w.wmidate1, w.wmidate2));
  int nouter = 0, ninner = 0;
  wave_block_counts(nouter, ninner);
  std::string line;
  for (int o = 1; o <= nouter; ++o) {
    line.clear();
    for (int n = 1; n <= ninner; ++n) {
      int i = 0, j = 0;
      wave_block_cell(o, n, i, j);
      const float fx = w.wmfx(i, j), fy = w.wmfy(i, j);
      float X = fx, Y = fy;
      // Undoes the quarter turns of the oriented grid. For imod 1 a local vector (0, 1) is written
      // as (-1, 0).
      switch (w.imod) {
        case 1: X = -fy; Y = fx; break;
        case 2: X = -fx; Y = -fy; break;
        case 3: X = fy; Y = -fx; break;
        default: break;
      }
      line += fmt::list_real(X);
      line += fmt::list_real(Y);
    }
    wave_write_line(w.rads, ff_line(line));
  }
  wave_flush(w.rads);
}

void wave_sea_swell_records() {
  WAVEMODEL_DEF& w = g_wm;
  std::string date;
  if (!steering_date(date)) {
    if (w.wmidate1 != 0 && w.wmidate2 >= 10000)
      date = fmt::I(w.wmidate1, 8) + fmt::I(w.wmidate2, 5);
    else if (w.wmidate1 != 0)
      date = fmt::I(w.wmidate1 / 10, 7) + fmt::I(w.wmidate2 + (w.wmidate1 % 10) * 100000, 6);
    else
      date = " " + fmt::I(w.wmidate2, 8);
  }
  auto record = [&](WaveOutFile& f, const Array2<float>& h, const Array2<float>& t, const Array2<float>& d) {
    if (!f.is_open()) return;
    wave_write_line(f, date);
    wave_grid_block(f, [&](int i, int j) { return fmt::F(h(i, j), 7, 3); });
    wave_grid_block(f, [&](int i, int j) { return fmt::F(t(i, j), 5, 1); });
    wave_grid_block(f, [&](int i, int j) { return fmt::F(d(i, j), 6, 1); });
    wave_flush(f);
  };
  // An iwet of -1 drops the total record, -2 leaves only the total, and other values write all
  // three.
  if (w.iwet != -1) record(w.total, w.wmhgt, w.wmper, w.wmdir);
  if (w.iwet != -2) {
    record(w.swell, w.wmhgtswell, w.wmperswell, w.wmdirswell);
    record(w.sea, w.wmhgtsea, w.wmpersea, w.wmdirsea);
  }
}

}  // namespace tqr
