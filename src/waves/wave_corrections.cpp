// Corrections of a freshly solved column of the forward sweep (growth limits, rows next to
// blocked cells, the first row's wave numbers), the transmission of breakwaters standing in a
// column, and the depths behind bottom-mound breakwaters.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "waves/wave_column.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

constexpr float kDeepRow = 20.0f;  // depth from which the growth bounds hold per distance (m)

// Every bin of row r of the column spectrum times a.
void scale_row(int r, float a) {
  WAVEMODEL_DEF& w = g_wm;
  for (int d = w.jstart; d <= w.wmndw; ++d)
    for (int f = 1; f <= w.wmnfw; ++f) w.wmspcol(r, f, d) *= a;
}

// Row t takes every bin of row s, times a.
void copy_row(int t, int s, float a) {
  WAVEMODEL_DEF& w = g_wm;
  for (int d = w.jstart; d <= w.wmndw; ++d)
    for (int f = 1; f <= w.wmnfw; ++f) w.wmspcol(t, f, d) = a * w.wmspcol(s, f, d);
}

// Entries by oriented column in list order; with `by_row` each column's entries are ordered by
// row (list order kept within a row).
void build(WAVEMODEL_DEF::ColumnList& l, int n, const Array1<int>& I, const Array1<int>& J, bool by_row) {
  const WAVEMODEL_DEF& w = g_wm;
  const int ncol = w.wmnic;
  l.start.assign(static_cast<size_t>(ncol + 2), 0);
  l.entry.assign(static_cast<size_t>(n), 0);
  l.row.assign(static_cast<size_t>(n), 0);
  std::vector<int>& st = l.start;
  auto place = [&](int k, int& i, int& j) { wave_local_cell(w.imod, I(k), J(k), i, j); };
  for (int k = 1; k <= n; ++k) {
    int i = 0, j = 0;
    place(k, i, j);
    if (i >= 1 && i <= ncol && j >= 1 && j <= w.wmnjc) ++st[static_cast<size_t>(i) + 1];
  }
  for (int c = 1; c <= ncol; ++c) st[static_cast<size_t>(c) + 1] += st[static_cast<size_t>(c)];
  std::vector<int> next(st.begin(), st.end());
  for (int k = 1; k <= n; ++k) {
    int i = 0, j = 0;
    place(k, i, j);
    if (!(i >= 1 && i <= ncol && j >= 1 && j <= w.wmnjc)) continue;
    const int p = next[static_cast<size_t>(i)]++;
    l.entry[static_cast<size_t>(p)] = k;
    l.row[static_cast<size_t>(p)] = j;
  }
  if (!by_row) return;
  std::vector<std::pair<int, int>> t(l.row.size());
  for (size_t p = 0; p < t.size(); ++p) t[p] = {l.row[p], l.entry[p]};
  for (int c = 1; c <= ncol; ++c)
    std::stable_sort(t.begin() + st[static_cast<size_t>(c)], t.begin() + st[static_cast<size_t>(c) + 1],
                     [](const auto& x, const auto& y) { return x.first < y.first; });
  for (size_t p = 0; p < t.size(); ++p) {
    l.row[p] = t[p].first;
    l.entry[p] = t[p].second;
  }
}

}  // namespace

void wave_sweep_lists() {
  WAVEMODEL_DEF& w = g_wm;
  build(w.wmtrncol, w.wmnbrkw, w.wmbrkwi, w.wmbrkwj, false);
  build(w.wmmndcol, w.wmnmound, w.wmmndi, w.wmmndj, false);
  build(w.wmrucol, w.wmnrunup, w.wmrui, w.wmruj, true);
}

void wave_column_corrections(int c, int s) {
  WAVEMODEL_DEF& w = g_wm;
  const int nrow = w.wmnjc, nf = w.wmnfw, b1 = w.jstart, b2 = w.wmndw;
  const float hf = w.wmhfac;
  Array1<float>& E = w.wmerow;
  const Array2<float>& D = w.wmdtot;

  // Lateral growth of the second pass of a full-plane record under wind.
  if (w.ipass >= 2 && c > 1 && w.wmwspd >= 3.0f) {
    const float G = 1.02f + 0.001f * w.wmwspd * std::fabs(std::sin(w.wmwdir));
    auto limit = [&](int j, int t, bool up) {
      const float sn = std::sin(w.wmdirpkrow(t));
      if (!(up ? sn > 0.0f : sn < 0.0f)) return;
      if (E(t) >= 0.001f && D(c, j) >= 1.0f && E(j) >= 0.01f && E(t) / E(j) > G) {
        E(t) = G * E(j);
        copy_row(t, j, G);
      }
    };
    for (int j = 1; j <= nrow - 1; ++j) limit(j, j + 1, true);
    for (int j = nrow; j >= 2; --j) limit(j, j - 1, false);
    for (int r = 1; r <= nrow; ++r) {
      const float h = D(c, r);
      if (D(c - 1, r) < 0.01f && h >= 0.1f) {
        const float q = std::sqrt(E(r)) / h;
        if (q > 0.1f) {
          E(r) = 0.01f * h * h;
          scale_row(r, 0.01f / (q * q));
        }
      }
    }
  }

  // Growth from one column to the next. Over deep water its bounds hold per kWaveWindStep
  // metres (the longest single solve), applied dx / kWaveWindStep times over (as powers) by a
  // column of width dx, so that the growth along a fetch does not depend on the cell size; over
  // shallower water, where shoaling and refraction raise heights fast over short distances, they
  // hold per column, and a column wider than kWaveWindStep applies them as often as a deep one.
  if (s == 1) {
    if (w.wmwspd >= 0.1f && c > 1) {
      const float widths = w.wmdxw(c) / kWaveWindStep;
      for (int r = 1; r <= nrow; ++r) {
        if (!(D(c, r) >= 0.01f) || !(E(r) >= 1e-5f)) continue;
        const bool deep = D(c, r) >= kDeepRow && D(c - 1, r) >= kDeepRow;
        const float p = deep ? widths : std::max(widths, 1.0f);
        const float keep = std::pow(0.85f, p), reset = std::pow(1.5f, p), cap = std::pow(2.0f, p);
        const float Hn = hf * std::sqrt(E(r)), Hp = w.wmhs(c - 1, r);
        if (Hp / Hn > keep) continue;
        float Href = 0.5f;
        if (!(D(c - 1, r) < 0.01f)) {
          Href = Hp;
          if (Hp < 0.012f && D(c, r) >= 0.1f) Href = 0.012f;
        }
        if (Href < 0.012f || Hn / Href < reset) continue;
        E(r) = cap * (Href / hf) * (Href / hf);
        scale_row(r, cap * (Href / Hn) * (Href / Hn));
      }
    } else if (w.wmwspd >= 0.1f && c == 1) {
      if (w.ibnd == 0)
        for (int r = 1; r <= nrow; ++r) {
          if (!(D(1, r) >= 0.01f) || !(w.wmhref(r) > 0.0f)) continue;
          const float ratio = hf * std::sqrt(std::max(E(r), 1e-15f)) / w.wmhref(r);
          if (ratio >= 1.2f) {
            E(r) = (w.wmhref(r) / hf) * (w.wmhref(r) / hf);
            scale_row(r, 1.0f / (ratio * ratio));
          }
        }
    } else if (w.wmwspd < 0.1f && c > 1) {
      for (int r = 1; r <= nrow; ++r) {
        if (!(D(c, r) >= 0.01f)) continue;
        const float Hn = hf * std::sqrt(E(r)), Hp = w.wmhs(c - 1, r);
        if (Hn >= 0.5f && Hp >= 0.5f && Hn / Hp >= 1.15f) {
          E(r) = 1.32f * (Hp / hf) * (Hp / hf);
          scale_row(r, 1.32f * (Hp / Hn) * (Hp / Hn));
        }
      }
    }
  }

  // Rows next to blocked cells take a neighbour's spectrum.
  if (w.wmblock == 1 && nrow > 8)
    for (int r = 5; r <= nrow - 4; ++r) {
      if (w.wmcode(c, r) != 2) continue;
      if (w.wmcode(c, r + 1) == 0) {
        copy_row(r, r - 1, 1.0f);
        E(r) = E(r - 1);
      }
      if (w.wmcode(c, r - 1) == 0) {
        copy_row(r, r + 1, 1.0f);
        E(r) = E(r + 1);
      }
    }

  // The first row's wave numbers may not stray from the second row's by more than 5 %; with no
  // bins, or no wave number on row 2, there is nothing to compare.
  {
    float s1 = 0.0f, s2 = 0.0f;
    int n = 0;
    for (int f = 1; f <= nf; ++f)
      for (int d = b1; d <= b2; ++d) {
        s1 += w.wmwavenum(1, f, d);
        s2 += w.wmwavenum(2, f, d);
        ++n;
      }
    if (n > 0 && s2 != 0.0f) {
      const float N = static_cast<float>(n);
      if (std::fabs((s1 / N) / (s2 / N) - 1.0f) > 0.05f) {
        for (int f = 1; f <= nf; ++f)
          for (int d = b1; d <= b2; ++d) {
            w.wmwavenum(1, f, d) = w.wmwavenum(2, f, d);
            w.wmspcol(1, f, d) = w.wmspcol(2, f, d);
          }
        E(1) = E(2);
      }
    }
  }
}

void wave_transmission(int k) {
  WAVEMODEL_DEF& w = g_wm;
  const WAVEMODEL_DEF::ColumnList& l = w.wmtrncol;
  if (static_cast<int>(l.start.size()) < k + 2) return;
  const float pi = w.wmpi > 0.0f ? w.wmpi : 3.1415927f;
  for (int p = l.start[static_cast<size_t>(k)]; p < l.start[static_cast<size_t>(k) + 1]; ++p) {
    const int n = l.entry[static_cast<size_t>(p)], r = l.row[static_cast<size_t>(p)];
    // Dominant component of the row, as for the cell's height limit.
    int b = 0, m = 0;
    row_wave_bins(k, r, pi, b, m);
    const float width = w.imod == 0 || w.imod == 2 ? w.wmdxw(k) : w.wmdyw(r);
    float G = 1.0f;
    if (w.wmbrkwk(n) < 6) {
      w.wmfloatbw = 1;
      const float kappa = std::fabs(w.wmwavenum(r, m, b)), h = w.wmdtot(k, r);
      const float A = std::sinh(std::min(kappa * h, 10.0f)) * kappa * width;
      const float B = std::cosh(std::min(kappa * std::fabs(h - w.wmbrkwv(n)), 10.0f));
      G = (A / B) * (A / B) + 1.0f;
    } else {
      const float Hp = k < 2 ? w.wmhin : w.wmhs(k - 1, r);
      float Kt = 0.4f * std::max(w.wmbrkwd0(n), 0.0f) / (Hp + 0.01f) + 0.64f * std::pow(Hp / width, 0.31f);
      Kt = std::clamp(Kt, 0.01f, 0.99f);
      const float q = w.wmhfac * std::sqrt(w.wmerow(r)) / (Hp + 0.01f);
      if (w.wmbrkwk(n) == 6 && q > 0.9f) {
        G = 1.25f * q * q;
      } else {
        G = 1.0f / (Kt * Kt);
        if (w.wmbrkwk(n) == 7 && q > 1.01f) G = 1.5f * q * q;
      }
    }
    w.wmerow(r) /= G;
    scale_row(r, 1.0f / G);
  }
}

void wave_mounds(int k) {
  WAVEMODEL_DEF& w = g_wm;
  const WAVEMODEL_DEF::ColumnList& l = w.wmmndcol;
  const int ncol = w.wmnic;
  if (k + 1 > ncol || static_cast<int>(l.start.size()) < k + 3) return;
  Array2<float>& D = w.wmdtot;
  Array2<float>& N = w.wmdnode;
  for (int p = l.start[static_cast<size_t>(k) + 1]; p < l.start[static_cast<size_t>(k) + 2]; ++p) {
    const int n = l.entry[static_cast<size_t>(p)], r = l.row[static_cast<size_t>(p)];
    const int type = w.wmmndk(n);
    const float H = w.wmhs(k, r);
    float e = D(k + 1, r);
    if (e != 0.01f) {
      const float h2 = H / 2.0f;
      e = e + h2 * (e > h2 ? h2 / e : 1.0f);
      D(k + 1, r) = e;
      if (e >= D(k + 2, r) && w.wmstrw1(n) == 0.0f) D(k + 2, r) = e;
    } else {
      // An emergent crest: the overtopping depth.
      const float C = w.wmstrw2(n) + w.wmsetup(k, r);
      e = (type == 4 ? 0.89f : 0.73f) * H + C;
      D(k + 1, r) = e;
      if (e < 0.01f) {
        D(k + 1, r) = 0.01f;
        const float u = std::fabs(C) / (H + 0.01f);
        if (u > 0.5f) {
          e = type == 4 ? H / 5.0f / u : H / 20.0f / u;
          D(k + 1, r) = e;
        } else {
          e = 0.01f;
        }
      }
    }
    const float m = (e + D(k + 2, r)) / 2.0f;
    N(k + 1, r) = m;
    N(k + 1, r + 1) = m;
    N(k + 2, r) = std::max(N(k + 2, r), m);
    N(k + 2, r + 1) = std::max(N(k + 2, r + 1), m);
    // The lee: dry-limit cells behind the crest take part of the height as depth.
    const float lee = (type == 4 ? 0.38f : 0.27f) * H;
    for (int j = k + 2; j <= std::min(k + 31, ncol); ++j) {
      if (D(j, r) != 0.01f) break;
      D(j, r) = std::min(lee, D(k + 1, r));
    }
  }
}

}  // namespace tqr
