// Output of a record: the final result fields (combination of the sweep's, reflected and
// first-pass fields, blocked cells), the re-orientation of the directions and the wave field file.
#include <algorithm>
#include <cmath>

#include "io/ascii_textfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

// Result fields of the record: wmhgt from the sweep's and the reflected heights; the first pass of
// a full-plane record is kept and merged into the second, whose grid is turned by a half turn.
void combine_results() {
  WAVEMODEL_DEF& w = g_wm;
  const int ncol = w.wmnic, nrow = w.wmnjc;
  const float pi = 3.1415927f, D = pi / 180.0f;
  Array2<float>&hgtref = w.wmhgtref, &dirref = w.wmdirref;
  Array2<float>&hgtp1 = w.wmhgtp1, &perp1 = w.wmperp1, &dirp1 = w.wmdirp1;
  const bool refl = w.iarkr > 0;
  for (int j = 1; j <= nrow; ++j)
    for (int i = 1; i <= ncol; ++i) {
      const float hs = w.wmhs(i, j), hr = hgtref(i, j);
      const float H = hs + hr;
      w.wmhgt(i, j) = H;
      float theta = w.wmdir(i, j) * D;
      if (refl) {
        const float a = w.wmdir(i, j) * D, b = dirref(i, j) * D;
        theta = std::atan2(std::sin(a) * hs + std::sin(b) * hr, std::cos(a) * hs + std::cos(b) * hr);
        w.wmdir(i, j) = theta / D;
      }
      if (w.ipass == 1) {
        hgtp1(i, j) = H;
        dirp1(i, j) = theta;
        perp1(i, j) = w.wmper(i, j);
      } else if (w.ipass == 2) {
        const int ip = ncol + 1 - i, jp = nrow + 1 - j;
        const float h2 = H * H, h1 = hgtp1(ip, jp) * hgtp1(ip, jp);
        const float phi1 = dirp1(ip, jp) + pi;
        w.wmhgt(i, j) = std::sqrt(h2 + h1);
        w.wmdir(i, j) =
            std::atan2(std::sin(theta) * h2 + std::sin(phi1) * h1, std::cos(theta) * h2 + std::cos(phi1) * h1) / D;
        w.wmper(i, j) = (perp1(ip, jp) * h1 + w.wmper(i, j) * h2) / (h1 + h2 + 1e-10f);
      }
    }
}

// "block.dat": listed cells of the first column get height 0.
void blocked_cells() {
  WAVEMODEL_DEF& w = g_wm;
  const std::string name = "block.dat";
  TextInFile f;
  if (!file_exists(name) || !f.open(name)) DIAG_PRINT_ERROR("Could not find file: " + name);
  int n = 0;
  {
    TextListReader r(f);
    if (!r.integer(n) || n < 0) wave_read_error(f, "Number of blocked cells expected");
  }
  for (int k = 1; k <= n; ++k) {
    TextListReader r(f);
    int i = 0, j = 0;
    if (!r.integer(i) || !r.integer(j)) wave_read_error(f, "Column and row of a blocked cell expected");
    if (i == 1 && j >= 1 && j <= w.wmnjc) w.wmhgt(1, j) = 0.0f;
  }
}

// First pass of a full-plane record: the reflected fields start the second pass empty.
void first_pass_reset() {
  WAVEMODEL_DEF& w = g_wm;
  w.wmhgtref.fill(0.0f);
  w.wmperref.fill(w.wmtmin);
  w.wmdirref.fill(0.0f);
}

// Directions turned into the simulation grid's frame; the sea and swell directions only with
// iwet -1 or -3. A half-plane run clips every direction below -99.9.
void reorient_directions() {
  WAVEMODEL_DEF& w = g_wm;
  const float add = static_cast<float>(w.imod * 90);
  const bool seaswell = w.iwet == -1 || w.iwet == -3;
  for (int j = 1; j <= w.wmnjc; ++j)
    for (int i = 1; i <= w.wmnic; ++i) {
      w.wmdir(i, j) += add;
      if (seaswell) {
        w.wmdirswell(i, j) += add;
        w.wmdirsea(i, j) += add;
      }
      if (w.iview == 0)
        for (Array2<float>* a : {&w.wmdir, &w.wmdirswell, &w.wmdirsea})
          if ((*a)(i, j) < -99.9f) (*a)(i, j) = -99.9f;
    }
}

void wave_field_record() {
  WAVEMODEL_DEF& w = g_wm;
  if (!w.wave.is_open()) {
    const std::string name = w.files.wave;
    if (!file_exists(name)) DIAG_PRINT_ERROR("Could not find file: " + name);
    open_or_stop(w.wave.out, name, std::ios::out | std::ios::app);
    w.wave.name = name;
  }
  wave_write_line(w.wave, wave_date_index(w.wmidate1, w.wmidate2));
  const bool deep = w.wmdepmax >= 1.0f;
  if (deep && w.irs <= 1)
    wave_grid_block(w.wave, [&](int i, int j) { return fmt::F(w.wmhgt(i, j), 6, 2); });
  else
    wave_grid_block(w.wave, [&](int i, int j) { return fmt::F(w.wmhgt(i, j), 7, 3); });
  if (deep)
    wave_grid_block(w.wave, [&](int i, int j) { return fmt::F(w.wmper(i, j), 5, 1); });
  else
    wave_grid_block(w.wave, [&](int i, int j) { return fmt::F(w.wmper(i, j), 7, 3); });
  const int dec = w.imod == 0 ? 0 : 1;
  wave_grid_block(w.wave, [&](int i, int j) { return fmt::F(w.wmdir(i, j), 6, dec); });
  wave_flush(w.wave);
}

}  // namespace

void OUTFILE_INLINE() {
  ++g_wm_calls.outfile;
  WAVEMODEL_DEF& w = g_wm;
  w.wmg = 9.806f;
  wave_nest_output();
  if (w.wmnjc >= 1) combine_results();
  if (w.wmblock == 1) blocked_cells();
  wave_points_output();
  wave_lateral_uniform();
  if (w.ipass != 1 && w.ibk >= 2 && w.ivoqa == 0) wave_dissipation_record();
  wave_max_water_level();
  wave_pass_exchange();
  if (w.ipass == 1) {
    wave_first_pass_observation();
    wave_ship_wakes();
    first_pass_reset();
    return;
  }
  reorient_directions();
  if (w.ivoqa <= 0) {
    if (w.ibk == 1) wave_breaking_index_record();
    wave_field_record();
    if (w.iwet < 0) wave_sea_swell_records();
    if (w.ivoqa == 0 && w.irs > 1 && w.kout >= 0) wave_setup_rows();
  }
  if (w.kout >= 0 && w.irs > 0 && w.ivoqa == 0) wave_radstress_record();
  wave_observation_output();
}

void wave_block_counts(int& outer, int& inner) {
  const WAVEMODEL_DEF& w = g_wm;
  const bool by_col = w.imod == 1 || w.imod == 3;
  outer = by_col ? w.wmnic : w.wmnjc;
  inner = by_col ? w.wmnjc : w.wmnic;
}

void wave_block_cell(int o, int n, int& i, int& j) {
  const WAVEMODEL_DEF& w = g_wm;
  const int ncol = w.wmnic, nrow = w.wmnjc;
  switch (w.imod) {
    case 0: j = nrow + 1 - o; i = n; break;
    case 1: i = ncol + 1 - o; j = nrow + 1 - n; break;
    case 2: j = o; i = ncol + 1 - n; break;
    default: i = o; j = n; break;
  }
}

}  // namespace tqr
