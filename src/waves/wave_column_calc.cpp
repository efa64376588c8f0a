// Column solution: advances the column spectrum wmspcol from the upwave column to column i,
// frequency bin by frequency bin, run of rows by run of rows.
#include <omp.h>

#include <algorithm>
#include <cmath>

#include "utilities/team.h"
#include "solvers/block_sweep.h"
#include "waves/wave_column.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

// Sizes an array unless it already has these extents (so nothing is allocated per call).
void fit(Array1<float>& a, long n) {
  if (a.size() != n) a.resize(n);
}
template <class A>
void fit(A& a, long n1, long n2) {
  if (a.extent(1) != n1 || a.extent(2) != n2) a.resize(n1, n2);
}
template <class A>
void fit(A& a, long n1, long n2, long n3) {
  if (a.extent(1) != n1 || a.extent(2) != n2 || a.extent(3) != n3) a.resize(n1, n2, n3);
}

// Cell codes of column i as the solution needs them; repeating this changes nothing.
void prepare_codes(int i) {
  WAVEMODEL_DEF& w = g_wm;
  const int nrow = w.wmnjc;
  if (i >= 2)
    for (int r = 1; r <= nrow; ++r)
      if (w.wmcode(i, r) > 7 && (w.wmcode(i - 1, r) == 1 || w.wmcode(i - 1, r) == 2))
        w.wmcode(i, r) = w.wmcode(i - 1, r);
  if (w.wmcode(i, 1) == 1) w.wmcode(i, 1) = 2;
  if (w.wmcode(i, nrow) == 1) w.wmcode(i, nrow) = 2;
  if (w.wmcode(i, 1) == 0 && nrow >= 2)
    for (int r = 2; r <= nrow; ++r)
      if (w.wmcode(i, r) != 0) {
        w.wmcode(i, r) = 4;
        break;
      }
  if (w.wmcode(i, nrow) == 0 && nrow >= 2)
    for (int r = nrow - 1; r >= 1; --r)
      if (w.wmcode(i, r) != 0) {
        w.wmcode(i, r) = 5;
        break;
      }
}

// Spreads the action of row l over the direction bins next to a row behind a dry cell.
void spread(int i, int l, float mid) {
  WAVEMODEL_DEF& w = g_wm;
  const int b1 = w.jstart, b2 = w.wmndw;
  if (b2 < b1) return;
  auto peak = [&](int& e, float& p) {
    e = b1;
    p = 0.0f;
    for (int d = b1; d <= b2; ++d)
      if (w.wmact(l, d) > p) {
        p = w.wmact(l, d);
        e = d;
      }
  };
  auto ramp = [](int m) { return static_cast<float>(m) * static_cast<float>(m + 1) * static_cast<float>(2 * m + 1); };
  if (w.wmcode(i, l) != 1) return;
  if (w.wmcode(i, l - 1) > 5) {
    int e;
    float p;
    peak(e, p);
    if (e != b1) {
      const float s = ramp(e - 1);
      for (int d = b1; d <= e - 1; ++d)
        w.wmact(l, d) = std::max(w.wmact(l, d), (static_cast<float>(e - d) * p / s) * 15.0f * 10.0f);
      const int cp = std::min(b2, b2 - (b2 - e) / 113);
      if (cp >= e) {
        const float s2 = ramp(cp - e + 1);
        const float scale = 100.0f / (std::fabs(static_cast<float>(e) - mid) + 1.0f);
        for (int d = e; d <= cp; ++d)
          w.wmact(l, d) = std::max(w.wmact(l, d), (static_cast<float>(d - e + 1) * p / s2) * scale);
      }
    }
  }
  if (w.wmcode(i, l + 1) > 5) {
    int q;
    float p;
    peak(q, p);
    if (q != b2) {
      const float s = ramp(b2 - q);
      for (int d = q + 1; d <= b2; ++d)
        w.wmact(l, d) = std::max(w.wmact(l, d), (static_cast<float>(d - q) * p / s) * 15.0f * 10.0f);
      const int lo = std::max(b1, b1 + (q - b1) / 113);
      if (q >= lo) {
        const float s2 = ramp(q - lo + 1);
        const float scale = 100.0f / (std::fabs(static_cast<float>(q) - mid) + 1.0f);
        for (int d = lo; d <= q; ++d)
          w.wmact(l, d) = std::max(w.wmact(l, d), (static_cast<float>(q - d + 1) * p / s2) * scale);
      }
    }
  }
}

// Fills bins of row r without a valid intrinsic frequency linearly from their valid neighbours.
void fill_invalid(int r) {
  WAVEMODEL_DEF& w = g_wm;
  const int b1 = w.jstart, b2 = w.wmndw;
  if (!(b1 < b2)) return;
  int c = 0, b = 0;
  for (int d = b1 + 1; d <= b2; ++d) {
    if (w.wmsigma(r, d - 1) * w.wmsigma(r, d) < 0.0f) {
      if (w.wmsigma(r, d) < 0.0f) c = d;
      if (w.wmsigma(r, d) > 0.0f) b = d - 1;
    }
  }
  auto N = [&](int d) -> float& { return w.wmact(r, d); };
  if (c > 0 && b == 0) {
    const float n0 = N(c - 1);
    for (int d = c; d <= b2; ++d) N(d) = n0 + static_cast<float>(d - c + 1) * n0 / static_cast<float>(c - b2 - 1);
  } else if (c > 0 && b > 0 && b >= c) {
    const float n0 = N(c - 1), n1 = N(b + 1);
    for (int d = c; d <= b; ++d) N(d) = n0 + static_cast<float>(d - c + 1) * (n1 - n0) / static_cast<float>(b - c + 2);
  } else if (c == 0 && b > 0) {
    N(1) = 0.0f;
    const float n1 = N(b + 1);
    for (int d = 2; d <= b; ++d) N(d) = static_cast<float>(d - 1) * n1 / static_cast<float>(b);
  }
}

}  // namespace

void ALLOCATE_COLUMN_KERNEL() {
  WAVEMODEL_DEF& w = g_wm;
  const int nr = w.wmdimj1, nd = w.wmdimd, nf = w.wmdimf;
  const long nu = static_cast<long>(nr) * nd;
  for (Array1<float>* a : {&w.wmhsrow, &w.wmdirrow, &w.wmhref, &w.wmdirpkrow, &w.wmrowsig, &w.wmrowc,
                           &w.wmrowlen, &w.wmrowdep, &w.wmrowslope, &w.wmrowsum, &w.wmerow})
    fit(*a, nr);
  fit(w.wmbrkidx, w.wmdimi1, nr);
  fit(w.wmbinwork, nd);
  fit(w.wmspecout, std::max(w.wmdimout, 0), nf, 2 * nd);
  for (Array2<float>* a : {&w.wmact, &w.wmsigma, &w.wmsigprev, &w.wmactsave, &w.wmactcopy}) fit(*a, nr, nd);
  fit(w.wmcoef, 5, nu);
  fit(w.wmnbr, 5, nu);
  fit(w.wmrhs, nu);
  fit(w.wmsol, nu);
  fit(w.wmwavenum, nr, nf, nd);
  fit(w.wmcnode, nr, 2, nd);
  fit(w.wmcgnode, nr, 2, nd);
}

namespace {

// Next run of rows of column i from row `from` on: r1 its first wet row, r2 the row that closes
// it. False when no run closes.
bool next_run(int i, int from, int& r1, int& r2) {
  const WAVEMODEL_DEF& w = g_wm;
  bool open = false;
  for (int r = from; r <= w.wmnjc; ++r) {
    const int code = w.wmcode(i, r);
    if (code <= 0) continue;
    if (!open) {
      open = true;
      r1 = r;
      continue;
    }
    if (code == 1 || code == 8) continue;
    r2 = r;
    return true;
  }
  return false;
}

// Energy of frequency bin f of row r to action.
void to_action(int r, int f) {
  WAVEMODEL_DEF& w = g_wm;
  for (int d = w.jstart; d <= w.wmndw; ++d) {
    const float sp = w.wmsigprev(r, d);
    // A component the current blocked upwave (sigma 0) arrives with no action.
    w.wmact(r, d) = sp >= 1e-10f ? w.wmspcol(r, f, d) / sp : (sp == 0.0f ? 0.0f : 1e-4f);
  }
}

// Row sum and copy of the action of row r before a solve, for the growth limiter.
void save_row(int r) {
  WAVEMODEL_DEF& w = g_wm;
  float s = 1e-6f;
  for (int d = w.jstart; d <= w.wmndw; ++d) {
    s += w.wmact(r, d);
    w.wmactsave(r, d) = w.wmact(r, d);
  }
  w.wmrowsum(r) = s;
}

// Growth limiter of row r of column i.
void limit_row(int i, int r) {
  WAVEMODEL_DEF& w = g_wm;
  const int b1 = w.jstart, b2 = w.wmndw;
  if (w.wmrowsum(r) < 1e-5f) return;
  float s = 0.0f;
  for (int d = b1; d <= b2; ++d) s += w.wmact(r, d);
  const float ratio = s / w.wmrowsum(r);
  const float lim = 1.0f + 0.5f * std::tanh(w.wmdtot(i, r) / 5.0f);
  if (ratio > lim) {
    for (int d = b1; d <= b2; ++d) w.wmact(r, d) = w.wmactsave(r, d) * lim;
  } else if (ratio < 0.0f) {
    for (int d = b1; d <= b2; ++d) w.wmact(r, d) = w.wmactsave(r, d);
  }
}

// Depth-weighted smoothing across rows of row rr of run r1..r2 (r1 < r2) from the copy in
// wmactcopy. Land rows inside a run weigh 0, so that every denominator stays at least 1e-4.
void smooth_row(int i, int r1, int r2, int rr) {
  WAVEMODEL_DEF& w = g_wm;
  const int b1 = w.jstart, b2 = w.wmndw;
  auto wt = [&](int r) { return std::max(w.wmdtot(i, r), 0.0f); };
  const Array2<float>& t = w.wmactcopy;
  if (rr == r1) {
    const float wn = wt(r1 + 1) + 1e-4f, w0 = wt(r1);
    for (int d = b1; d <= b2; ++d) w.wmact(r1, d) = (t(r1 + 1, d) * wn + t(r1, d) * w0) / (wn + w0);
  } else if (rr == r2) {
    const float wn = wt(r2 - 1) + 1e-4f, w0 = wt(r2);
    for (int d = b1; d <= b2; ++d) w.wmact(r2, d) = (t(r2 - 1, d) * wn + t(r2, d) * w0) / (wn + w0);
  } else {
    const float wm = wt(rr - 1), w0 = wt(rr) + 1e-4f, wp = wt(rr + 1);
    for (int d = b1; d <= b2; ++d)
      w.wmact(rr, d) = (t(rr - 1, d) * wm + t(rr, d) * w0 + t(rr + 1, d) * wp) / (wm + w0 + wp);
  }
}

// Action of row r back to the energy of frequency bin f; adds it to the row energy.
void to_energy(int r, int f) {
  WAVEMODEL_DEF& w = g_wm;
  const int b1 = w.jstart, b2 = w.wmndw;
  for (int d = b1; d <= b2; ++d) {
    const float sg = w.wmsigma(r, d);
    w.wmact(r, d) = sg < 0.0f ? 0.0f : w.wmact(r, d) * sg;
  }
  fill_invalid(r);
  for (int d = b1; d <= b2; ++d) {
    if (w.wmact(r, d) < 0.0f) w.wmact(r, d) = 0.0f;
    w.wmspcol(r, f, d) = w.wmact(r, d);
    w.wmerow(r) += w.wmact(r, d);
  }
}

// The per-row work around the solve runs in one parallel region before it and one after it;
// inside them the threads meet at a spinning barrier.
TeamBarrier g_calc_barrier;

// Rows a..b, split statically over the threads of the region: this thread's share lo..hi.
void share(int a, int b, int t, int nth, int& lo, int& hi) {
  if (b < a) {
    lo = a;
    hi = a - 1;
    return;
  }
  BlockSweep::block(b - a + 1, 1, t, nth, lo, hi);
  lo += a - 1;
  hi += a - 1;
}

// Regions of fewer points than this run on one thread.
constexpr int kMinParallelPoints = 256;

}  // namespace

void CALC_INLINE(int i, int cp) {
  ++g_wm_calls.calc;
  WAVEMODEL_DEF& w = g_wm;
  ALLOCATE_COLUMN_KERNEL();
  const int nrow = w.wmnjc, b1 = w.jstart, b2 = w.wmndw;
  const int nd = std::max(b2 - b1 + 1, 1);
  for (int r = 1; r <= nrow; ++r) w.wmerow(r) = 0.0f;
  const float mid = static_cast<float>(w.ifast == 2 ? w.wmndw : w.wmnd) / 2.0f;

  const int nf = std::max(w.wmnfw, 1);
  for (int f = 1; f <= nf; ++f) {
    w.wmact.fill(0.0f);
    w.wmsigma.fill(-1.0f);
    w.wmsigprev.fill(-1.0f);
    prepare_codes(i);

    // Rows are independent in every pass below except the smoothing, which reads its
    // neighbours' copies: each pass is a static split of the rows, the same values on any
    // thread count.
    bool energy_done = false;
    int r1 = 0, r2 = 0;
    for (int from = 1; next_run(i, from, r1, r2); from = r2 + 1) {
      // The first column is only converted.
      const bool first = i == 1;
      const bool spreading = !first && w.wmbackward != 1 && w.akap != 0.0f;
      const int runpts = (r2 - r1 + 1) * nd;
      // Intrinsic frequencies, conversion to action, spreading behind dry cells and the limiter's
      // copy of the run.
#pragma omp parallel for schedule(static) if (runpts >= kMinParallelPoints)
      for (int rr = r1; rr <= r2; ++rr) {
        sgma_row(i, rr, f);
        to_action(rr, f);
        if (first) continue;
        if (spreading && rr != 1 && rr != nrow) spread(i, rr, mid);
        save_row(rr);
      }
      if (first) break;

      // With wind growth on, a step longer than kWaveWindStep is taken in equal parts of at
      // most kWaveWindStep, each a solve of its own, so that growth along a fetch does not
      // depend on the cell size.
      const float step = w.wmstep;
      const bool wind = w.wmbackward == 0 && (w.wmwspd >= 0.1f || w.wmwfield > 0);
      const int parts = wind && step > kWaveWindStep ? static_cast<int>(std::ceil(step / kWaveWindStep)) : 1;
      w.wmstep = step / static_cast<float>(parts);
      bool limit = false;
      for (int part = 1; part <= parts; ++part) {
        if (limit) {
#pragma omp parallel for schedule(static) if (runpts >= kMinParallelPoints)
          for (int rr = r1; rr <= r2; ++rr) limit_row(i, rr);
        }
        if (part > 1) {
#pragma omp parallel for schedule(static) if (runpts >= kMinParallelPoints)
          for (int rr = r1; rr <= r2; ++rr) save_row(rr);
        }
        VELOC_INLINE(i, r1, r2, w.wmfreq(f));
        int n = 0;
        SETAB_INLINE(i, r1, r2, n, w.wmfreq(f), w.wmdf(f), f, cp);
        int status = 0;
        switch (w.isolv) {
          case 0: GSR_INLINE(i, r1, r2, n, status); break;
          case 1: ADI_INLINE(i, r1, r2, n, status); break;
          case 2: GSM_INLINE(i, r1, r2, n, status); break;
          default: break;
        }
        limit = r2 >= r1 && (w.wmwspd >= 0.1f || status > 0);
      }
      w.wmstep = step;

      // The last part's growth limiter, the smoothing across rows and, after the last run of the
      // frequency, the conversion back to energy of every row.
      int s1 = 0, s2 = 0;
      const bool smooth = r1 < r2;
      const bool last = r2 >= nrow || !next_run(i, r2 + 1, s1, s2);
      energy_done = last;
      const int pts = (last ? std::max(nrow, r2 - r1 + 1) : r2 - r1 + 1) * nd;
      if (!(limit || smooth || last)) continue;
#pragma omp parallel if (pts >= kMinParallelPoints)
      {
        const int t = omp_get_thread_num(), nth = omp_get_num_threads();
        g_calc_barrier.join(nth);
        int lo, hi;
        share(r1, r2, t, nth, lo, hi);
        for (int rr = lo; rr <= hi; ++rr) {
          if (limit) limit_row(i, rr);
          if (smooth)
            for (int d = b1; d <= b2; ++d) w.wmactcopy(rr, d) = w.wmact(rr, d);
        }
        if (smooth) {
          if (nth > 1) g_calc_barrier.wait();
          for (int rr = lo; rr <= hi; ++rr) smooth_row(i, r1, r2, rr);
        }
        if (last) {
          if (nth > 1) g_calc_barrier.wait();
          share(1, nrow, t, nth, lo, hi);
          for (int r = lo; r <= hi; ++r) to_energy(r, f);
        }
      }
      if (last) break;
    }

    // Back to energy (when no run was solved, e.g. in the first column).
    if (!energy_done) {
#pragma omp parallel for schedule(static) if (nrow * nd >= kMinParallelPoints)
      for (int r = 1; r <= nrow; ++r) to_energy(r, f);
    }
  }
}

}  // namespace tqr
