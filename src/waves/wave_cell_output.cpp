// Output of single cells: the spectra the sweep keeps for observation and nest cells, their
// re-binning onto the frequencies of the boundary-spectrum file, the observation spectrum records
// and the selected-heights lines.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "utilities/fortfmt.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

// Work storage of the cell output, grown on first use and kept between records.
std::vector<float> g_spwork;   // (output frequency, direction) re-binned spectrum
// Indexed from 1, slot 0 unused. These buffers are shared by the functions below, so two records
// must not be processed at the same time.
std::vector<float> g_dfin;     // widths of the boundary-file frequencies
std::vector<float> g_lo, g_hi; // fast-mode direction rows of the two bracketing bins

// Widths of the boundary-file frequencies: half the distance between the two neighbours, the end
// widths copied from the next inner one.
void input_widths() {
  // Frequencies 0.1, 0.2 and 0.4 all get width 0.15. A single frequency keeps width 0 and so adds
  // nothing to the moments in wave_gap_fill.
  const WAVEMODEL_DEF& w = g_wm;
  const int n = w.wmnf;
  g_dfin.assign(static_cast<size_t>(std::max(n, 1)) + 1, 0.0f);
  auto F = [&](int i) { return w.wmfreq0(i); };
  for (int i = 2; i <= n - 1; ++i) g_dfin[static_cast<size_t>(i)] = (F(i + 1) - F(i - 1)) / 2.0f;
  if (n >= 3) {
    g_dfin[1] = g_dfin[2];
    g_dfin[static_cast<size_t>(n)] = g_dfin[static_cast<size_t>(n - 1)];
  } else if (n == 2) {
    g_dfin[1] = g_dfin[2] = F(2) - F(1);
  }
}

}  // namespace

std::string wave_cell_date() {
  const WAVEMODEL_DEF& w = g_wm;
  if (w.wmidate1 <= 0) return fmt::X(5) + fmt::I(w.wmidate2, 8);
  return wave_date_index(w.wmidate1, w.wmidate2);
}

// The array e holds nrows rows of nd values without gaps. A line ends after 17 values and at the
// end of each row, so nd = 35 gives lines of 17, 17 and 1.
void wave_spectrum_rows(WaveOutFile& out, const float* e, int nrows, int nd, float scale) {
  std::string line;
  for (int k = 1; k <= nrows; ++k) {
    line.clear();
    for (int d = 1; d <= nd; ++d) {
      line += " " + fmt::F(e[static_cast<size_t>((k - 1) * nd + d - 1)] * scale, 8, 3);
      if (d % 17 == 0 || d == nd) {
        wave_write_line(out, line);
        line.clear();
      }
    }
  }
}

// Turns a cell (I, J) of the unrotated grid into column and row of the sweep grid, which imod
// turns in steps of 90 degrees. With 5 columns and 10 rows, cell (3, 4) becomes (4, 8) for imod 1,
// (3, 7) for 2 and (2, 3) for 3. The result is not range-checked; callers do that.
void wave_oriented_cell(int I, int J, int& i, int& j) {
  const WAVEMODEL_DEF& w = g_wm;
  const int ncol = w.wmnic, nrow = w.wmnjc;
  switch (w.imod) {
    case 0: i = I; j = J; break;
    case 1: i = J; j = nrow + 1 - I; break;
    case 2: i = ncol + 1 - I; j = nrow + 1 - J; break;
    default: i = ncol + 1 - J; j = I; break;
  }
}

// Must run while wmspcol still holds column k, since the next column overwrites it. Observation
// cells take slots 1 to nobs and nest cells follow; wave_rebin_spectrum reads the spectra back by
// slot number.
void wave_keep_cell_spectra(int k) {
  WAVEMODEL_DEF& w = g_wm;
  const int nobs = std::abs(w.kout), nf = w.wmnfw, b1 = w.jstart, b2 = w.wmndw;
  if (w.wmspecout.extent(1) < 1) return;
  const float inv = 1.0f / w.wmdth;
  auto keep = [&](int m, int I, int J) {
    int i = 0, r = 0;
    wave_oriented_cell(I, J, i, r);
    if (i != k || r < 1 || r > w.wmnjc || m > w.wmspecout.extent(1)) return;
    // Dividing by the frequency and direction widths turns bin energy into a density, which
    // interpolation between frequencies needs.
    for (int d = b1; d <= b2; ++d)
      for (int f = 1; f <= nf; ++f) w.wmspecout(m, f, d) = w.wmspcol(r, f, d) / w.wmdf(f) * inv;
  };
  if (w.kout > 0)
    for (int n = 1; n <= nobs; ++n) keep(n, w.obscell(1, n), w.obscell(2, n));
  // The offset uses the absolute value of kout, so a negative kout leaves the observation slots
  // reserved but unfilled.
  for (int n = 1; n <= w.inest; ++n) keep(nobs + n, w.nesti(n), w.nestj(n));
}

// Fills work with one row of nd directions per file frequency. Rows start at 0 and stay so below
// the lowest model frequency. Both frequency lists must ascend for the bracket search and the tail
// to work.
void wave_rebin_spectrum(int m, int nd, std::vector<float>& work) {
  const WAVEMODEL_DEF& w = g_wm;
  const int nin = w.wmnf, nf = w.wmnfw, ndir = w.wmnd;
  work.assign(static_cast<size_t>(nin + 1) * static_cast<size_t>(nd), 0.0f);
  // At least two regrouped bins are needed, because the spacing below divides by nb2 - 1.
  const bool fast = w.ifast == 2 && w.wmndw >= 2;
  const int nb2 = w.wmndw;
  // Direction value s (1 .. nd) of model bin b; a reflected spectrum follows the forward one.
  auto row = [&](int b, std::vector<float>& out) {
    out.assign(static_cast<size_t>(nd), 0.0f);
    for (int part = 0; part * ndir < nd; ++part) {
      const int off = part * (fast ? nb2 : ndir);
      if (!fast) {
        for (int d = 1; d <= ndir && part * ndir + d <= nd; ++d)
          out[static_cast<size_t>(part * ndir + d - 1)] = w.wmspecout(m, b, off + d);
        continue;
      }
      const float a = static_cast<float>(ndir - 1) / static_cast<float>(nb2 - 1);
      const float g = static_cast<float>(ndir + 1) / static_cast<float>(nb2 + 1);
      for (int d = 1; d <= ndir && part * ndir + d <= nd; ++d) {
        const float p = static_cast<float>(d - 1);
        // Finds the two regrouped bins around direction d. With ndir = 35 and nb2 = 7 the spacing
        // a is 5.667; d = 10 gives p = 9, l = 1 and weights 0.41 on bin 2 and 0.59 on bin 3, times
        // g = 4.5.
        const int l = static_cast<int>(p / a);
        const float wl = (static_cast<float>(l + 1) * a - p) / a;
        // The clamps matter at the last direction, where l + 2 would pass the last bin.
        const float r1 = w.wmspecout(m, b, off + std::min(l + 1, nb2));
        const float r2 = w.wmspecout(m, b, off + std::min(l + 2, nb2));
        out[static_cast<size_t>(part * ndir + d - 1)] = g * (wl * r1 + (1.0f - wl) * r2);
      }
    }
  };
  if (nf < 1) return;
  const float f1 = w.wmfreq(1), fN = w.wmfreq(nf), flast = w.wmfreq0(nin);
  for (int k = 1; k <= nin; ++k) {
    float* out = work.data() + static_cast<size_t>(k - 1) * static_cast<size_t>(nd);
    const float fo = w.wmfreq0(k);
    if (fo < f1) continue;
    if (fo == f1) {
      row(1, g_lo);
      std::copy(g_lo.begin(), g_lo.end(), out);
    } else if (fo <= fN) {
      // Here f1 < fo <= fN, so nf is at least 2 and bin b + 1 exists. Between 0.10 and 0.12, fo =
      // 0.115 takes 0.75 of the upper bin and 0.25 of the lower.
      int b = 1;
      while (b < nf - 1 && !(w.wmfreq(b) < fo && fo <= w.wmfreq(b + 1))) ++b;
      const float span = w.wmfreq(b + 1) - w.wmfreq(b);
      const float wu = (fo - w.wmfreq(b)) / span, wl = (w.wmfreq(b + 1) - fo) / span;
      row(b, g_lo);
      row(b + 1, g_hi);
      for (int d = 0; d < nd; ++d) out[d] = wu * g_hi[static_cast<size_t>(d)] + wl * g_lo[static_cast<size_t>(d)];
    } else {
      // Above the model range the last bin fades linearly to 0 at the last file frequency: with fN
      // = 0.3 and flast = 0.5, fo = 0.35 keeps 0.75.
      const float t = flast > fN ? (flast - fo) / (flast - fN) : 0.0f;
      row(nf, g_lo);
      for (int d = 0; d < nd; ++d) out[d] = t * g_lo[static_cast<size_t>(d)];
    }
  }
}

// Walks from the highest frequency down and returns the moments of the filled spectrum. It changes
// work in place, so callers write the spectrum after this call. The lowest frequency counts in m0,
// but its part of the first moment is kept apart in m1_first. At least one file frequency is
// required.
WaveGapFill wave_gap_fill(std::vector<float>& work, int nd) {
  const WAVEMODEL_DEF& w = g_wm;
  input_widths();
  const int nin = w.wmnf;
  auto S = [&](int k) {
    float s = 0.0f;
    for (int d = 0; d < nd; ++d) s += work[static_cast<size_t>((k - 1) * nd + d)];
    return s;
  };
  WaveGapFill g;
  float up = S(nin);
  for (int k = nin; k >= 2; --k) {
    float low = S(k - 1);
    // An empty row below one with energy receives 30 percent of it, and the fill carries on
    // downwards: sums of 0, 0, 1 become 0.09, 0.21, 0.7.
    if (low == 0.0f && up > 0.0f) {
      for (int d = 0; d < nd; ++d) {
        float& hi = work[static_cast<size_t>((k - 1) * nd + d)];
        work[static_cast<size_t>((k - 2) * nd + d)] = 0.3f * hi;
        hi *= 0.7f;
      }
      low = 0.3f * up;
      up *= 0.7f;
    }
    g.m0 += up * g_dfin[static_cast<size_t>(k)];
    g.m1 += up * g_dfin[static_cast<size_t>(k)] * w.wmfreq0(k);
    up = low;
  }
  g.m0 += up * g_dfin[1];
  g.m1_first = up * g_dfin[1] * w.wmfreq0(1);
  return g;
}

void wave_observation_output() {
  WAVEMODEL_DEF& w = g_wm;
  if (w.kout == 0 || w.ivoqa == 2) return;
  const int nobs = std::abs(w.kout);
  const int nd = w.iarkr > 0 ? 2 * w.wmnd : w.wmnd;
  const float pi = 3.1415927f, D = pi / 180.0f;
  // Fields not filled in this record (no currents, no sea-swell split) read as 0.
  auto at = [](const auto& a, int i, int j) -> float {
    return i <= a.extent(1) && j <= a.extent(2) ? static_cast<float>(a(i, j)) : 0.0f;
  };
  // Only the listed cells that lie in the record's grid are written.
  const int listed = std::min<int>(nobs, static_cast<int>(w.obscell.extent(2)));
  for (int k = 1; k <= listed; ++k) {
    const int I = w.obscell(1, k), J = w.obscell(2, k);
    int i = 0, j = 0;
    wave_oriented_cell(I, J, i, j);
    if (i < 1 || j < 1 || i > w.wmnic || j > w.wmnjc) continue;
    if (w.kout > 0 && w.obse.is_open()) {
      const float h = w.wmhgt(i, j);
      const bool kept = I <= w.wmhgtp1.extent(1) && J <= w.wmhgtp1.extent(2);
      const float p1 = kept ? w.wmhgtp1(I, J) : 0.0f;
      // Removes the first pass's energy from the height: h = 2.5 and p1 = 1.5 leave 2.0. The
      // absolute value avoids a NaN when p1 exceeds h.
      const float hh = std::sqrt(std::fabs(h * h - p1 * p1));
      wave_write_line(w.obse, wave_cell_date() + fmt::I(I, 5) + fmt::I(J, 5) + fmt::I(w.imod * 90, 5) +
                                  fmt::F(hh, 8, 3));
      wave_rebin_spectrum(k, nd, g_spwork);
      const WaveGapFill g = wave_gap_fill(g_spwork, nd);
      // A two-pass infragravity record: the period is the energy-weighted mean of the two passes'
      // mean periods (left as it is when neither pass has energy).
      if (w.iview == 1 && w.igrav == 3 && k <= w.wmobsm0.size() && k <= w.wmobstm.size()) {
        const float m1 = g.m1 + g.m1_first;
        const float T = m1 > 0.0f ? g.m0 / m1 : 0.0f;
        const float den = w.wmobsm0(k) + g.m0;
        // Energies 1 and 3 with periods 60 and 10 give 22.5. This must precede the
        // selected-heights line below, which prints wmper.
        if (den > 0.0f) w.wmper(i, j) = (T * g.m0 + w.wmobstm(k) * w.wmobsm0(k)) / den;
      }
      const float hm0 = 4.0f * std::sqrt(pi * g.m0 / static_cast<float>(nd + 1));
      // Scales the written spectrum so that its height equals hh; energy goes with height squared,
      // so hm0 = 1 and hh = 2 give 4. A nearly empty spectrum is left unscaled.
      const float scale = hm0 > 0.001f ? (hh / hm0) * (hh / hm0) : 1.0f;
      wave_spectrum_rows(w.obse, g_spwork.data(), w.wmnf, nd, scale);
    }

    // Window value: the mean over the up-wave cells of the row of the breaking-wave or current
    // measure, on cells that carry currents or run up.
    const bool runup = I <= w.isrunup.extent(1) && J <= w.isrunup.extent(2) && w.isrunup(I, J) != 0;
    bool mound = false;
    for (int n = 1; n <= std::min<int>(w.wmnmound, static_cast<int>(w.wmmndi.size())) && !mound; ++n)
      mound = w.wmmndi(n) == I && w.wmmndj(n) == J;
    const bool qualifies = w.icur != 0 || runup || mound;
    float W = 0.0f;
    if (qualifies && w.wmdtot(i, j) > 0.001f) {
      float sum = 0.0f;
      int count = 0;
      // The window holds at most 15 cells, ending at the cell itself; i = 5 uses columns 1 to 5.
      // Cells shallower than 0.01 m are left out of both sum and count.
      for (int n = std::max(1, i - 14); n <= i; ++n) {
        if (!(w.wmdtot(n, j) >= 0.01f)) continue;
        ++count;
        // Without currents each cell counts by height and period, with the larger factor where it
        // has a breaking index; with currents it counts by speed times depth.
        if (w.icur <= 0) {
          const float c = w.wmbrkidx(n, j) != 0 ? 2.2f : 0.18f;
          sum += std::pow(9.806f, 0.55f) * c * std::pow(w.wmhgt(n, j), 1.45f) * std::pow(w.wmper(n, j), 0.1f);
        } else {
          const float u = at(w.wmuw, n, j), v = at(w.wmvw, n, j);
          sum += std::sqrt(u * u + v * v) * w.wmdtot(n, j);
        }
      }
      // A window without a cell of at least 0.01 m gives 0.
      if (count > 0) W = sum / static_cast<float>(count);
    }
    const float uc = at(w.wmuw, i, j), vc = at(w.wmvw, i, j);
    const float a = w.wmazimuth * D;
    // Rotates the current from grid axes by the azimuth; at 90 degrees U = -vc and V = uc.
    float U = uc * std::cos(a) - vc * std::sin(a), V = uc * std::sin(a) + vc * std::cos(a);
    if (w.igrav > 0) {
      U /= 1.2f;
      V /= 1.2f;
    }
    const float Z = at(w.wmmaxwl, i, j);
    std::string line = wave_cell_date() + " " + fmt::I(I, 4) + " " + fmt::I(J, 4) + fmt::F(w.wmhgt(i, j), 7, 3) +
                       fmt::F(w.wmper(i, j), 6, 2) + fmt::F(w.wmdir(i, j), 7, 1);
    line += " " + fmt::F(at(w.wmhgtswell, i, j), 7, 2) + fmt::F(at(w.wmperswell, i, j), 6, 2) +
            fmt::F(at(w.wmdirswell, i, j), 7, 1);
    line += " " + fmt::F(at(w.wmhgtsea, i, j), 7, 2) + fmt::F(at(w.wmpersea, i, j), 6, 2) + fmt::F(at(w.wmdirsea, i, j), 7, 1);
    line += fmt::I(w.wmbrkidx(i, j), 6) + fmt::F(Z, 7, 3) + fmt::F(W, 7, 2) + fmt::F(U, 7, 2) + fmt::F(V, 7, 2);
    if (w.selht.is_open()) wave_write_line(w.selht, line);
  }
  if (w.obse.is_open()) wave_flush(w.obse);
  if (w.selht.is_open()) wave_flush(w.selht);
}

// Must run before wave_observation_output, which combines the stored moments with those of the
// second pass. Cells are addressed by (I, J) directly, since wmhgtp1 is kept in the unrotated
// grid.
void wave_first_pass_observation() {
  WAVEMODEL_DEF& w = g_wm;
  if (w.kout <= 0 || w.ivoqa == 2) return;
  const int nobs = std::min<int>(w.kout, static_cast<int>(w.obscell.extent(2)));
  const int nd = w.iarkr > 0 ? 2 * w.wmnd : w.wmnd;
  const float pi = 3.1415927f;
  if (w.wmobsm0.size() < w.kout) {
    w.wmobsm0.resize(w.kout);
    w.wmobstm.resize(w.kout);
  }
  for (int m = 1; m <= nobs; ++m) {
    const int I = w.obscell(1, m), J = w.obscell(2, m);
    // A skipped cell leaves its stored moments as they were.
    if (I < 1 || J < 1 || I > w.wmhgtp1.extent(1) || J > w.wmhgtp1.extent(2)) continue;
    const float h = w.wmhgtp1(I, J);
    wave_rebin_spectrum(m, nd, g_spwork);
    const WaveGapFill g = wave_gap_fill(g_spwork, nd);
    const float m1 = g.m1 + g.m1_first;
    w.wmobsm0(m) = g.m0;
    w.wmobstm(m) = m1 > 0.0f ? g.m0 / m1 : 0.0f;
    // The moments are stored before this test, so the second pass finds them even when no spectrum
    // file is open.
    if (!w.obse.is_open()) continue;
    wave_write_line(w.obse, wave_cell_date() + fmt::I(I, 5) + fmt::I(J, 5) + fmt::I(w.imod * 90, 5) + fmt::F(h, 8, 3));
    const float hspec = 4.0f * std::sqrt(g.m0 * pi / static_cast<float>(nd + 1));
    const float scale = hspec > 0.001f ? (h / hspec) * (h / hspec) : 1.0f;
    wave_spectrum_rows(w.obse, g_spwork.data(), w.wmnf, nd, scale);
  }
  if (w.obse.is_open()) wave_flush(w.obse);
}

}  // namespace tqr
