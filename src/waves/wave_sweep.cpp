// Per-record start of the forward sweep, the sweep over the columns of the oriented grid, and
// the per-cell wave parameters of each processed column.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "waves/wave_column.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

// Resizing only on a mismatch means an array that already fits keeps its contents from one record
// to the next.
void fit1(Array1<float>& a, long n) {
  if (a.size() != n) a.resize(n);
}

// Sizes the sweep's arrays to the record's dimensions; a no-op once they fit.
void size_sweep_arrays() {
  WAVEMODEL_DEF& w = g_wm;
  ALLOCATE_COLUMN_KERNEL();
  const Array3<float>& s = w.wmspcol;
  // The previous-column spectrum must have exactly the shape of wmspcol, because SETIN_INLINE
  // copies one onto the other as a flat block of memory.
  if (w.wmspcolprev.extent(1) != s.extent(1) || w.wmspcolprev.extent(2) != s.extent(2) ||
      w.wmspcolprev.extent(3) != s.extent(3))
    w.wmspcolprev.resize(s.extent(1), s.extent(2), s.extent(3));
  fit1(w.wmerowprev, w.wmdimj1);
  // These six share one length. SETIN_INLINE loops up to wmhqp.size() and indexes wmrur1, wmrur2
  // and wmrunupcoef with the same counter.
  for (Array1<float>* a : {&w.wmhqp, &w.wmrur1, &w.wmrur2, &w.wmrunupcoef, &w.wmsetb, &w.wmsetc})
    fit1(*a, w.wmdimj1 + 1);
  fit1(w.wmfpkrow, w.wmdimj1);
  if (w.wmspec1dr.extent(1) != w.wmdimj1 || w.wmspec1dr.extent(2) != w.wmdimf)
    w.wmspec1dr.resize(w.wmdimj1, w.wmdimf);
}

// A progress line of the sweep: every tenth column also goes to the diagnostic file.
void sweep_line(const std::string& text, int k) {
  if (k % 10 == 0) {
    diag_echo(" " + text);
  } else {
    std::cout << ' ' << text << '\n';
  }
}

}  // namespace

// Finds the direction bin b nearest the row's mean direction and the frequency bin m nearest its
// peak frequency; cell_height uses the pair to look up a wave number.
void row_wave_bins(int k, int r, float pi, int& b, int& m) {
  const WAVEMODEL_DEF& w = g_wm;
  const int b1 = w.jstart, b2 = w.wmndw, nf = w.wmnfw;
  // Adding 1.5 before truncating rounds to the nearest bin. With 5-degree bins, direction 0 gives
  // (90 - 5) / 5 + 1.5 = 18.5, so bin 18, whose centre is -90 + 18 * 5 = 0.
  b = static_cast<int>((w.wmdirrow(r) + pi / 2.0f - w.wmdth) / w.wmdth + 1.5f);
  b = std::clamp(b, b1, std::max(b1, b2));
  // The period comes from the column before, since column k gets its own only later, in
  // cell_period_direction. The first column has no predecessor and uses wmtp.
  const float F = k < 2 ? 1.0f / w.wmtp : 1.0f / w.wmper(k - 1, r);
  m = 0;
  float dbest = 1.0f;
  for (int f = 1; f <= nf; ++f) {
    const float dist = std::fabs(F - w.wmfreq(f));
    if (dist < dbest) {
      dbest = dist;
      m = f;
    }
  }
  // No bin lay within 1.0 of F, so wmifp stands in, clamped to a valid index.
  if (m == 0) m = std::clamp(w.wmifp, 1, std::max(nf, 1));
}

namespace {

// Step A: limited height and breaking index of row r of column k, when it is wet (the rows are
// independent).
void cell_height(int k, int r) {
  WAVEMODEL_DEF& w = g_wm;
  const int nrow = w.wmnjc, ncol = w.wmnic, b1 = w.jstart, b2 = w.wmndw, nf = w.wmnfw;
  const float pi = w.wmpi;
  {
    const float h = w.wmdtot(k, r);
    // A dry row leaves here, so its wmhs keeps the zero that SETIN_INLINE filled in. The negated
    // test also turns away a NaN depth.
    if (!(h >= 0.01f)) return;
    const float H = w.wmhfac * std::sqrt(std::max(w.wmerow(r), 1e-15f));
    // For iwvbk up to 4, q runs from 0.3 towards 0.5 as H grows. H = 1 gives q = 0.3 + 0.2 * 0.762
    // = 0.452 and g = 0.752, so a depth of 2 limits the height to about 1.5.
    const float q = w.iwvbk <= 4 ? 0.3f + 0.2f * std::tanh(H) : 2.0f;
    const float g = 0.3f + q;
    if (std::fabs(w.wmdirrow(r)) > pi / 2.0f) w.wmdirrow(r) = w.wmwdir;
    float hf = H;
    if (w.iwvbk != 6) {
      float L = g * h;
      if (w.iwvbk < 5) {
        const Array2<float>& D = w.wmdnode;
        // Near nodes minus far nodes: the slope is positive where the depth decreases with rising
        // index. Nodes k + 1 and r + 1 are read, so wmdnode needs one more column and row than
        // there are cells.
        const float sx = (D(k, r) + D(k, r + 1) - D(k + 1, r) - D(k + 1, r + 1)) / (2.0f * w.wmdxw(k));
        const float sy = (D(k, r) + D(k + 1, r) - D(k, r + 1) - D(k + 1, r + 1)) / (2.0f * w.wmdyw(r));
        const float s = std::cos(w.wmdirrow(r)) * sx + std::sin(w.wmdirrow(r)) * sy;
        // Only a bed rising at 0.04 or more along the wave direction replaces the limit g * h. A
        // slope of 0.05 gives 0.6 + 0.5 * tanh(1) = 0.98 times the depth.
        if (s >= 0.04f) L = (0.6f + 0.5f * std::tanh((s / 0.05f) * (s / 0.05f))) * h;
      }
      // Behind a breaking cell the steep-slope limit is withdrawn. This relies on the columns
      // being processed in ascending order.
      if (k > 1 && w.wmbrkidx(k - 1, r) == 1) L = g * h;
      // Dominant component of the row.
      int b = 0, m = 0;
      row_wave_bins(k, r, pi, b, m);
      const float kappa = std::fabs(w.wmwavenum(r, m, b));
      w.wmkcell(k, r) = kappa;
      float e = L;
      // A zero wave number would divide by zero below; the depth limit then stands alone.
      if (kappa != 0.0f) {
        const float b1f = H > h ? q * H / h : q;
        const float b2f = w.wmhin > h ? q * (h + w.wmhin) / (2.0f * w.wmhin) : q;
        const float th = std::tanh(kappa * h);
        const float lk = th * b1f * pi / kappa;
        const float lb = th * b2f * pi / kappa;
        // e has to be taken before L is lowered: the breaking test below compares H with both.
        // With irs of 2 or more, lb plays no part.
        e = std::min(L, lk);
        if (w.irs < 2) L = std::min(e, lb);
      }
      // Exceeding L marks breaking outright, while exceeding only e also needs the second height
      // test. The cut to hmax below applies whether or not the flag is set.
      if ((H > e && std::min(H, w.wmhin / 3.0f) > 1.3f * h * std::tanh(w.wmtp / 8.0f)) || H > L)
        w.wmbrkidx(k, r) = 1;
      const float hmax = std::min(e, L);
      if (H > hmax) {
        // Energy goes with the square of the height, so a cut from 2.0 to 1.5 scales each bin by
        // 0.5625.
        const float c = (hmax / H) * (hmax / H);
        for (int d = b1; d <= b2; ++d)
          for (int f = 1; f <= nf; ++f) w.wmspcol(r, f, d) *= c;
        hf = hmax;
      }
    }
    // Breaking next to dry cells.
    if (w.wmbrkidx(k, r) != 1) {
      // The search covers three rows to either side and three columns ahead, but no column behind
      // k.
      for (int rr = std::max(r - 3, 1); rr <= std::min(r + 3, nrow); ++rr)
        for (int kk = k; kk <= std::min(k + 3, ncol); ++kk) {
          if (!(w.wmdtot(kk, rr) < 0.01f) || w.wmcode(kk, rr) == -1) continue;
          const int a = rr - r, c = kk - k;
          const float da = static_cast<float>(a) * w.wmdyw(r), dc = static_cast<float>(c) * w.wmdxw(k);
          // The squared distance is cut to a whole number before comparing. With hf = 1 a dry cell
          // counts while that number is at most 10; a direct or diagonal neighbour counts at any
          // spacing.
          if (10.0f * hf * hf >= static_cast<float>(static_cast<long long>(da * da + dc * dc)) ||
              a * a + c * c < 3)
            w.wmbrkidx(k, r) = 1;
        }
    }
    w.wmhs(k, r) = hf;
    w.wmhsrow(r) = hf;
  }
}

// Sum and count of the wet rows' heights above 5 mm in row order, and the row of the largest.
void height_sums(int k, float& sum, float& count, int& rmax) {
  // sum and count are added to, not reset, so the caller must pass them in as zero.
  const WAVEMODEL_DEF& w = g_wm;
  const int nrow = w.wmnjc;
  float hbest = 0.0f;
  rmax = 0;
  for (int r = 1; r <= nrow; ++r) {
    if (!(w.wmdtot(k, r) >= 0.01f)) continue;
    const float hf = w.wmhs(k, r);
    if (hf > 0.005f) {
      sum += hf;
      count += 1.0f;
    }
    if (hf > hbest) {
      hbest = hf;
      rmax = r;
    }
  }
  // With no height above zero, a middle row is chosen, so that SETIN_INLINE can still index wmhs
  // with wmrmax.
  if (rmax == 0) rmax = std::max(nrow / 2, 1);
}

// Mean direction (degrees) of row r over the frequency bins f1..f2.
float band_direction(int r, int f1, int f2) {
  const WAVEMODEL_DEF& w = g_wm;
  float ss = 0.0f, sc = 0.0f;
  for (int d = w.jstart; d <= w.wmndw; ++d) {
    float a = 0.0f;
    for (int f = f1; f <= f2; ++f) a += w.wmspcol(r, f, d);
    ss += a * w.wmsinth(d);
    sc += a * w.wmcosth(d);
  }
  // The result is in radians: sea_swell feeds it to sin and cos and divides by deg when storing. A
  // band with f1 > f2 sums to zero and gives direction 0.
  return std::atan2(ss, sc);
}

// Swell (bins up to a split near the peak) and sea parts of row r; p is the peak bin.
void sea_swell(int k, int r, int p) {
  WAVEMODEL_DEF& w = g_wm;
  const int nf = w.wmnfw;
  int n = 0;
  // n is the last swell bin. With bins 0.08, 0.10, 0.12 and the peak at 0.12, the first bin above
  // 0.09 is the second, so n = 2. If that were already bin 1, the row would have no swell.
  if (w.wmfpkrow(r) > 0.09f) {
    n = nf;
    for (int f = 1; f <= nf; ++f)
      if (w.wmfreq(f) > 0.09f) {
        n = f;
        break;
      }
    if (n == 1) n = 0;
  } else {
    n = p;
    if (p + 1 < nf && w.wmfreq(p + 1) <= 0.11f) ++n;
  }
  float es = 0.0f, ms = 0.0f, ew = 0.0f, mw = 0.0f;
  for (int f = 1; f <= nf; ++f) {
    const float e = w.wmspec1dr(r, f);
    if (f <= n) {
      es += e;
      ms += e * w.wmfreq(f);
    } else {
      ew += e;
      mw += e * w.wmfreq(f);
    }
  }
  const float h2 = w.wmhfac * w.wmhfac;
  // R compares the limited height with the energy in the spectrum; below 0.99 both parts shrink so
  // that their squared heights add up to about wmhs squared. The small constant avoids dividing by
  // zero.
  const float R = w.wmhs(k, r) * w.wmhs(k, r) / (h2 * (es + ew) + 1e-4f);
  float as = h2 * es, aw = h2 * ew;
  if (R < 0.99f) {
    as *= R;
    aw *= R;
  }
  // Energy over its first frequency moment is the mean period. A part with almost no energy gets a
  // fixed 10 or 1 instead of a near-zero quotient.
  const float ts = es <= 1e-4f ? 10.0f : es / ms, tw = ew <= 1e-4f ? 1.0f : ew / mw;
  const float phis = band_direction(r, 1, n), phiw = band_direction(r, n + 1, nf);
  const float deg = 0.017453292f;
  if (w.ipass <= 1) {
    w.wmperswell(k, r) = ts;
    w.wmpersea(k, r) = tw;
    w.wmhgtswell(k, r) = std::sqrt(as);
    w.wmhgtsea(k, r) = std::sqrt(aw);
    w.wmdirswell(k, r) = phis / deg;
    w.wmdirsea(k, r) = phiw / deg;
    return;
  }
  // Second pass: merged with the first pass's part, whose direction is turned by a half turn.
  const float ps = w.wmhgtswell(k, r) * w.wmhgtswell(k, r), pw = w.wmhgtsea(k, r) * w.wmhgtsea(k, r);
  // Periods are averaged with squared heights as weights, so ps and pw must be read before the
  // heights are overwritten. Heights combine as energies: 0.3 and 0.4 give 0.5.
  w.wmperswell(k, r) = (w.wmperswell(k, r) * ps + ts * as) / (as + ps + 0.01f);
  w.wmpersea(k, r) = (w.wmpersea(k, r) * pw + tw * aw) / (aw + pw + 0.01f);
  w.wmhgtswell(k, r) = std::sqrt(as + ps);
  w.wmhgtsea(k, r) = std::sqrt(aw + pw);
  const float a = w.wmdirswell(k, r) * deg + w.wmpi, b = w.wmdirsea(k, r) * deg + w.wmpi;
  w.wmdirswell(k, r) =
      std::atan2(std::sin(phis) * as + std::sin(a) * ps, std::cos(phis) * as + std::cos(a) * ps) / deg;
  w.wmdirsea(k, r) =
      std::atan2(std::sin(phiw) * aw + std::sin(b) * pw, std::cos(phiw) * aw + std::cos(b) * pw) / deg;
}

// Step B: frequency spectrum, period and direction of row r of column k (the rows are
// independent).
void cell_period_direction(int k, int r) {
  WAVEMODEL_DEF& w = g_wm;
  const int b1 = w.jstart, b2 = w.wmndw, nf = w.wmnfw;
  {
    w.wmfpkrow(r) = w.wmfreq(nf);
    float best = 0.0f, Q = 0.0f;
    int p = nf;
    // Going down from the highest bin with a strict comparison gives a tie to the higher
    // frequency. Bins below 0.04 are stored in wmspec1dr but cannot become the peak.
    for (int f = nf; f >= 1; --f) {
      float s = 0.0f;
      for (int d = b1; d <= b2; ++d) s += w.wmspcol(r, f, d);
      w.wmspec1dr(r, f) = s;
      if (w.wmfreq(f) >= 0.04f && s > best) {
        best = s;
        w.wmfpkrow(r) = w.wmfreq(f);
        p = f;
      }
      if (w.irs >= 2 && w.wmdf(f) > 0.0f) Q += w.wmfreq(f) * s * s / w.wmdf(f);
    }
    // Needs the complete wmspec1dr from the loop above, and the spectral peak before the wind rule
    // below may replace wmfpkrow.
    if (w.iwet < 0) sea_swell(k, r, p);
    // Run-up reference heights of the row, from the cells that do not break.
    if (w.irs >= 2 && w.wmbrkidx(k, r) == 0 && w.wmhs(k, r) > 0.001f) {
      const float H = w.wmhs(k, r), e = H / w.wmhfac;
      const float Qp = 2.0f * Q / (e * e * e * e);
      // These three are running values from column to column, started at wmhin by SETIN_INLINE.
      // wmrur2 follows only heights within 5% of itself; wmrur1 moves two thirds of the way, so
      // 2.0 with H = 1.0 becomes about 1.33.
      if (Qp > 0.0f) w.wmhqp(r) = (H / std::sqrt(Qp) + w.wmhqp(r)) / 2.0f;
      if (std::fabs(w.wmrur2(r) - H) < 0.05f * w.wmrur2(r)) w.wmrur2(r) = (w.wmrur2(r) + H) / 2.0f;
      w.wmrur1(r) = 0.3333f * w.wmrur1(r) + 0.6666f * H;
    }
    w.wmper(k, r) = 1.0f / w.wmfpkrow(r);
    if (w.wmfloatbw == 0 && w.wmhin < 0.3f && w.wmwspd > 0.1f) {
      // A height of 0.16 with wmtmin = 1 gives (2 + 1) / 2 = 1.5. The rule can only shorten the
      // period, and wmfpkrow is kept as its reciprocal.
      const float T = std::max((std::sqrt(w.wmhs(k, r) / 0.04f) + w.wmtmin) / 2.0f, 1.0f);
      if (T < w.wmper(k, r)) {
        w.wmper(k, r) = T;
        w.wmfpkrow(r) = 1.0f / T;
      }
    }
    w.wmdirpkrow(r) = w.wmwdir;
    float abest = 0.0f, ss = 0.0f, sc = 0.0f;
    for (int d = b1; d <= b2; ++d) {
      float a = 0.0f;
      for (int f = 1; f <= nf; ++f) a += w.wmspcol(r, f, d);
      if (a > abest) {
        abest = a;
        w.wmdirpkrow(r) = w.wmtheta(d);
      }
      ss += a * w.wmsinth(d);
      sc += a * w.wmcosth(d);
    }
    // Averaging sines and cosines avoids trouble where angles wrap. wmdirrow holds radians, wmdir
    // degrees.
    w.wmdirrow(r) = std::atan2(ss, sc);
    w.wmdir(k, r) = w.wmdirrow(r) / 0.017453292f;
  }
}

// Step C: per-row reference heights under wind, smoothed across the rows of column k.
void wind_reference_heights(int k) {
  WAVEMODEL_DEF& w = g_wm;
  const int n = w.wmnjc;
  if (n < 2) return;
  Array1<float>& B = w.wmrowsum;  // scratch; the column solution refills it before use
  // Dividing by p lowers a height in shallow water: p is 1 at depth 2.5, so nothing changes there,
  // and 5 / 3 at depth 0.5, which leaves 60%.
  auto p = [](float h) { return 5.0f / (std::max(h, 0.01f) + 2.5f); };
  const Array1<float>& R = w.wmhref;
  B(1) = R(1);
  if (w.wmdtot(k, 1) <= 2.5f) B(1) = R(2) / p(w.wmdtot(k, 1));
  for (int r = 2; r <= n; ++r) {
    B(r) = R(r);
    const float h = w.wmdtot(k, r);
    if (!(h <= 2.5f)) continue;
    if (r == n) {
      B(r) = R(r - 1) / p(h);
      continue;
    }
    const float u = w.wmdtot(k, r - 1), v = w.wmdtot(k, r + 1);
    if (u < 0.5f && v < 0.5f) {
      B(r) = 0.0f;
    } else if (u < 2.5f && v < 2.5f) {
      B(r) = (R(r - 1) + R(r) + R(r + 1)) / 3.0f / p(h);
    } else {
      // At most one side is shallow here, and the row is averaged with that neighbour. If neither
      // is, B(r) keeps the row's own value.
      if (v < 2.5f) B(r) = (R(r + 1) + R(r)) / 2.0f / p(h);
      if (u < 2.5f) B(r) = (R(r) + R(r - 1)) / 2.0f / p(h);
    }
  }
  // wmhref is overwritten only now that B is complete, since the loop above still reads its
  // neighbouring rows.
  for (int r = 2; r <= n - 1; ++r) w.wmhref(r) = (B(r - 1) + B(r) + B(r + 1)) / 3.0f;
  w.wmhref(1) = (B(1) + B(2)) / 2.0f;
  w.wmhref(n) = (B(n) + B(n - 1)) / 2.0f;
}

}  // namespace

// Turns the solved spectrum of column k into heights, periods and directions. It may also scale
// wmspcol down to the height limit, so later steps on the column see the limited spectrum.
void wave_column_parameters(int k) {
  WAVEMODEL_DEF& w = g_wm;
  sweep_line("Column " + fmt::I0(k), k);
  const int nrow = w.wmnjc;
  // Each row's step B reads only what its own step A wrote: one static split of the rows, the
  // same values on any thread count.
#pragma omp parallel for schedule(static) if (nrow * std::max(w.wmndw - w.jstart + 1, 1) >= 256)
  for (int r = 1; r <= nrow; ++r) {
    cell_height(k, r);
    cell_period_direction(k, r);
  }
  // Summed after the parallel loop, in row order, so the rounding does not depend on the thread
  // count.
  float sum = 0.0f, count = 0.0f;
  height_sums(k, sum, count, w.wmrmax);
  if (w.wmwspd >= 0.1f) wind_reference_heights(k);
  const float a = count > 0.5f ? sum / count : sum;
  sweep_line(std::string(w.ipass == 2 ? "Seaward wave height = " : "Average wave height = ") +
                 fmt::F(a, 10, 4),
             k);
}

namespace {

// Deep column for the multi-column step: every interior row at least 25 m (blocked cells 10 m).
bool deep_column(int j) {
  const WAVEMODEL_DEF& w = g_wm;
  if (w.wmnjc <= 2) return true;
  for (int r = 2; r <= w.wmnjc - 1; ++r) {
    // The 10 m given to a blocked cell is below the 25 m threshold, so one such interior cell is
    // enough to rule the column out.
    const float h = w.wmcode(j, r) == -1 ? 10.0f : w.wmdtot(j, r);
    if (!(h >= 25.0f)) return false;
  }
  return true;
}

// Number of columns the next solve advances from column c; sets wmstep.
int next_step(int c) {
  WAVEMODEL_DEF& w = g_wm;
  const int ncol = w.wmnic, nrow = w.wmnjc;
  int s = 1;
  // wmonecol latches: once an interior cell is dry or breaking, the steps stay single until
  // SETIN_INLINE clears it for the next sweep.
  if (w.wmonecol != 1 && nrow > 2) {
    for (int r = 2; r <= nrow - 1; ++r)
      if (w.wmcode(c, r) != -1 && (w.wmdtot(c, r) < 0.01f || w.wmbrkidx(c, r) == 1)) {
        w.wmonecol = 1;
        break;
      }
  }
  if (w.wmonecol == 1) {
    s = 1;
  } else if (ncol < c + 2) {
    s = 1;
    if (w.wmwspd >= 10.0f) s = c > 19 && w.wmdcolmin(c) >= 20.0f && w.wmdcolmin(c) < 30.0f ? 2 : 1;
  } else {
    // From c = 5 with columns 7 and 8 deep and 9 not, n becomes 3 and the step lands on column 8,
    // the last deep one.
    int n = 1;
    for (int j = c + 2; j < w.wmruimin && j <= ncol; ++j) {
      if (!deep_column(j)) break;
      ++n;
    }
    s = n;
    if (w.wmwspd >= 0.1f) s = std::min(s, 10);
    if (w.wmwspd >= 10.0f) {
      if (c < 20 || w.wmdcolmin(c) < 20.0f) s = 1;
      else if (w.wmdcolmin(c) < 30.0f) s = 2;
      else s = std::min(s, 3);
    }
  }
  // Keeps c + s within the grid.
  s = std::max(1, std::min(s, ncol - c));
  if (s == 1) {
    w.wmstep = w.wmdxw(c);
    return 1;
  }
  // Steps are shortened to at most 250 in total width. Four columns of 100 stop at the third,
  // giving 2 columns and wmstep = 200; one column wider than 250 is still taken alone.
  float sum = 0.0f;
  for (int a = c; a <= c + s - 1; ++a) {
    const float next = sum + w.wmdxw(a);
    if (next > 250.0f) {
      if (a == c) {
        w.wmstep = w.wmdxw(c);
        return 1;
      }
      w.wmstep = sum;
      return a - c;
    }
    sum = next;
  }
  w.wmstep = sum;
  return s;
}

// Moves the direction distribution of row r, frequency f of the column spectrum by s bins
// (signed, fractional): whole bins pile up at the ends of the range, the fraction shares each bin
// with its neighbour and drops the share leaving the range. The previous-column copy follows.
void shift_directions(int r, int f, float s) {
  WAVEMODEL_DEF& w = g_wm;
  const int b1 = w.jstart, b2 = w.wmndw;
  Array1<float>& t = w.wmbinwork;
  auto E = [&](int d) -> float& { return w.wmspcol(r, f, d); };
  // Truncation is towards zero, so the fraction keeps the sign of s: -1.6 splits into -1 and -0.6.
  const int n = static_cast<int>(s);
  if (n != 0) {
    for (int d = b1; d <= b2; ++d) t(d) = 0.0f;
    for (int d = b1; d <= b2; ++d) t(std::clamp(d + n, b1, b2)) += E(d);
    for (int d = b1; d <= b2; ++d) E(d) = t(d);
  }
  const float frac = s - static_cast<float>(n);
  if (frac >= 0.01f) {
    // Running downwards keeps E(d - 1) unmodified until it is used; the opposite shift below runs
    // upwards for the same reason. With frac = 0.25, first bins 4 and 8 become 3 and 7.
    for (int d = b2; d >= b1 + 1; --d) E(d) = frac * E(d - 1) + (1.0f - frac) * E(d);
    E(b1) = (1.0f - frac) * E(b1);
  } else if (frac <= -0.01f) {
    const float u = -frac;
    for (int d = b1; d <= b2 - 1; ++d) E(d) = u * E(d + 1) + (1.0f - u) * E(d);
    E(b2) = (1.0f - u) * E(b2);
  }
  for (int d = b1; d <= b2; ++d) w.wmspcolprev(r, f, d) = E(d);
}

}  // namespace

// Prepares the state for column 1: step width, column spectrum, row energies, directions and
// reference heights. SETIN_INLINE does not set these itself, so they must be in place before it
// starts.
void INITL_INLINE() {
  ++g_wm_calls.initl;
  WAVEMODEL_DEF& w = g_wm;
  size_sweep_arrays();
  w.wmstep = w.wmdxw(1);
  const int b1 = w.jstart, b2 = w.wmndw, nf = w.wmnfw, nrow = w.wmnjc;
  // Each row takes the incident spectrum times its boundary factor (1 unless nested).
  auto factor = [&](int r) { return r <= w.wmroww1.size() ? w.wmroww1(r) : 1.0f; };
  for (int d = b1; d <= b2; ++d)
    for (int f = 1; f <= nf; ++f)
      for (int r = 1; r <= nrow; ++r) w.wmspcol(r, f, d) = w.wmspcolprev(r, f, d) = factor(r) * w.wmspec(f, d);
  if (w.ibnd == 2 && b2 >= b1 && w.wmroww4.size() >= nrow)
    for (int r = 1; r <= nrow; ++r)
      if (std::fabs(w.wmroww4(r)) >= 0.01f)
        for (int f = 1; f <= nf; ++f) shift_directions(r, f, w.wmroww4(r));
  // Inverts the height formula of cell_height: with wmhfac = 4, a height of 2 means an energy of
  // 0.25.
  const float e0 = (w.wmhin / w.wmhfac) * (w.wmhin / w.wmhfac);
  for (int r = 1; r <= w.wmnjc; ++r) {
    w.wmhsrow(r) = w.wmhin;
    w.wmdirrow(r) = w.wmthpk;
    w.wmerowprev(r) = e0;
    w.wmhref(r) = w.wmhin;
  }
}

// Solves column c, spreads a multi-column step over the columns it skipped, runs the per-cell
// stages on each, then chooses the next step. The backward sweep follows once the forward loop
// ends.
void SETIN_INLINE(int& icol) {
  ++g_wm_calls.setin;
  WAVEMODEL_DEF& w = g_wm;
  size_sweep_arrays();
  const int ncol = w.wmnic, nrow = w.wmnjc, b1 = w.jstart, b2 = w.wmndw, nf = w.wmnfw;
  if (ncol < 1 || nrow < 1 || nf < 1) return;
  w.wmtmin = 1.0f / w.wmfreq(nf);
  w.wmhs.fill(0.0f);
  // Starting from the shortest period rather than zero keeps 1 / wmper finite in row_wave_bins.
  w.wmper.fill(w.wmtmin);
  w.wmdir.fill(0.0f);
  w.wmsetup.fill(0.0f);
  w.wmspecout.fill(0.0f);
  w.wmbrkidx.fill(0);
  for (int r = 1; r <= w.wmhqp.size(); ++r) {
    w.wmhqp(r) = w.wmrur1(r) = w.wmrur2(r) = w.wmhin;
    w.wmrunupcoef(r) = 1.0f;
  }
  w.wmfloatbw = 0;
  wave_sweep_lists();
  wave_prepare_reflection();
  // Zero makes SXYCALC_INLINE store its stresses instead of adding to those already there.
  w.wmbackward = 0;
  w.wmonecol = 0;
  int c = 1, s = 1;
  for (;;) {
    CALC_INLINE(c, icol);
    wave_column_corrections(c, s);
    if (s > 1) {
      // wmspcolprev turns into the increment per column and wmspcol goes back to the old value.
      // Old 2, solved 8 and s = 3 give an increment of 2, so the loop below passes through 4, 6
      // and 8 before any limiting.
      const float inv = 1.0f / static_cast<float>(s);
      for (int d = b1; d <= b2; ++d)
        for (int f = 1; f <= nf; ++f)
          for (int r = 1; r <= nrow; ++r) {
            const float old = w.wmspcolprev(r, f, d);
            w.wmspcolprev(r, f, d) = (w.wmspcol(r, f, d) - old) * inv;
            w.wmspcol(r, f, d) = old;
          }
      for (int r = 1; r <= nrow; ++r) {
        const float old = w.wmerowprev(r);
        w.wmerowprev(r) = (w.wmerow(r) - old) * inv;
        w.wmerow(r) = old;
      }
    }
    for (int k = c - s + 1; k <= c; ++k) {
      if (s > 1) {
        for (int d = b1; d <= b2; ++d)
          for (int f = 1; f <= nf; ++f)
            for (int r = 1; r <= nrow; ++r) w.wmspcol(r, f, d) += w.wmspcolprev(r, f, d);
        for (int r = 1; r <= nrow; ++r) w.wmerow(r) += w.wmerowprev(r);
      }
      wave_transmission(k);
      if (w.kout > 0 || w.inest > 0) wave_keep_cell_spectra(k);
      // Must come before SXYCALC_INLINE, which integrates the spectrum limited here. The cell
      // spectra kept just above are taken before that limit.
      wave_column_parameters(k);
      wave_capture_reflection(k);
      if (w.irs >= 1) SXYCALC_INLINE(k);
      if (w.irs >= 2) wave_setup_column(k);
      wave_mounds(k);
      if (wave_diss_form(w) == 2) DISSIP1_INLINE(k);
      else if (wave_diss_form(w) == 3) DISSIP_INLINE(k);
    }
    // After a multi-column step this array still holds increments; the copy makes it the finished
    // spectrum of column c again.
    std::copy(w.wmspcol.data(), w.wmspcol.data() + w.wmspcol.size(), w.wmspcolprev.data());
    for (int r = 1; r <= nrow; ++r) w.wmerowprev(r) = w.wmerow(r);

    if (c >= ncol) break;
    // Past the halfway column, a largest height of practically zero ends the sweep; the columns
    // not reached keep the values filled in at the start.
    if (w.wmhs(c, w.wmrmax) < 1e-15f && c >= ncol / 2) break;
    const int cold = c;
    s = next_step(c);
    c += s;
    // Column c - 1 was skipped and has no period of its own yet, so it borrows that of the last
    // processed column for lookups at k - 1.
    if (s >= 2)
      for (int r = 1; r <= nrow; ++r) w.wmper(cold + s - 1, r) = w.wmper(cold, r);
  }
  wave_backward_sweep(icol);
  std::cout.flush();
}

}  // namespace tqr
