// Wave set-up of a processed column of the forward sweep, integrated from the radiation stresses
// with a bounded change per column, and the run-up at run-up cells, which floods the next columns.
#include <algorithm>
#include <cmath>

#include "waves/wave_column.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

// Corner depths of the flooded cell (k + 1, r): means of its new depth with the cells beside
// the processed one.
void flooded_corners(int k, int r) {
  WAVEMODEL_DEF& w = g_wm;
  const Array2<float>& D = w.wmdtot;
  const int nrow = w.wmnjc;
  const int rm = r == 1 ? r : r - 1, rp = r == nrow ? r : r + 1;
  w.wmdnode(k + 1, r) = (D(k + 1, r) + D(k, r) + D(k, rm)) / 3.0f;
  w.wmdnode(k + 1, r + 1) = (D(k + 1, r) + D(k, r) + D(k, rp)) / 3.0f;
}

// Set-up of interior column k from the stress differences, with the smoothing across rows.
void setup_from_stresses(int k) {
  WAVEMODEL_DEF& w = g_wm;
  const int nrow = w.wmnjc;
  Array2<float>& eta = w.wmsetup;
  const Array2<float>& D = w.wmdtot;
  Array1<float>& B = w.wmsetb;
  const float dmin = w.wmdepmax > 1.0f ? 0.5f : 0.05f;
  B.fill(0.0f);
  if (nrow <= 2) return;
  const float dx = w.wmdxw(k);
  for (int r = 2; r <= nrow - 1; ++r) {
    const float h = D(k, r);
    if (!(h > 0.001f)) continue;
    const float hp = D(k - 1, r);
    const float lim = std::max(hp - 0.05f * dx, dmin);
    float g = (w.wmsxx(k, r) - w.wmsxx(k - 1, r) + (w.wmsxy(k, r + 1) - w.wmsxy(k, r - 1)) * dx / w.wmdyw(r) / 2.0f) /
              std::max(h, lim);
    g = std::clamp(g, -0.001f, 0.001f);
    eta(k, r) = eta(k - 1, r) - g;
    if (w.wmbrkidx(k, r) == 1) eta(k, r) = std::max(eta(k - 1, r) + (hp - h) / 5.0f, 0.0f);
    if (h > 2.0f && eta(k, r) > 0.01f) eta(k, r) = 0.01f;
  }
  for (int r = 2; r <= nrow - 1; ++r) {
    if (!(D(k, r) > 0.001f)) continue;
    if (D(k, r - 1) <= 0.001f) eta(k, r) = eta(k, r + 1);
    if (D(k, r + 1) <= 0.001f) eta(k, r) = eta(k, r - 1);
    if (D(k + 1, r) <= 0.001f) eta(k, r) = (0.085f * (w.wmhs(k - 1, r) + w.wmhs(k, r)) + eta(k - 1, r)) / 2.0f;
  }
  for (int r = 2; r <= nrow - 1; ++r)
    if (D(k, r) > 0.001f) B(r) = (eta(k, r - 1) + eta(k, r) + eta(k, r + 1)) / 3.0f;
  for (int r = 2; r <= nrow - 1; ++r)
    if (D(k, r) > 0.001f) eta(k, r) = (B(r) + eta(k - 1, r)) / 2.0f;
}

// Run-up entry n at cell (k + 1, r); hn is the depth of that cell before the step.
void runup_entry(int k, int r, int n, float hn) {
  WAVEMODEL_DEF& w = g_wm;
  const int ncol = w.wmnic;
  Array2<float>& eta = w.wmsetup;
  Array2<float>& D = w.wmdtot;
  const float tide = w.wmwlev;
  const float h = D(k, r), hp = D(k - 1, r), Z = w.wmruz(n), ep = eta(k - 1, r);
  const float u = (hp + Z - tide - ep) / 5.0f;
  const float s = (hp - h) / w.wmdxw(k);
  if (hn <= 0.001f && w.wmrunupcoef(r) == 1.0f)
    w.wmrunupcoef(r) = s > 0.0f && s < 0.25f ? 34.0f * std::pow(s, 2.8f) + 0.299f : 0.99999f;
  eta(k, r) = ep + u;
  // A height that still grows towards the shore is cut (a row without height upwave is left).
  if (hp >= 0.01f && w.wmhs(k - 1, r) > 0.0f) {
    const float q = w.wmhs(k, r) / w.wmhs(k - 1, r);
    if (q >= 1.05f) {
      w.wmhs(k, r) *= 1.1f / q;
      eta(k, r) *= 1.1f / q;
      w.wmerow(r) /= q * q;
      for (int d = w.jstart; d <= w.wmndw; ++d)
        for (int f = 1; f <= w.wmnfw; ++f) w.wmspcol(r, f, d) /= q * q;
    }
  }
  if (h >= 2.0f * hp) eta(k, r) = ep - u;
  float R = 2.3f * w.wmhqp(r);
  if (w.wmtp > 3.0f) R *= 1.0f + 1.5f * std::tanh(w.wmtp - 3.0f);
  R = std::min(R, 1.5f * w.wmrur1(r));
  if (eta(k, r) > std::max(R, w.wmrur2(r)) * w.wmrunupcoef(r)) {
    eta(k, r) = (eta(k, r) + ep) / 2.0f;
    return;
  }
  const float v = 2.0f * eta(k, r) + tide - Z;
  if (v <= 0.001f) return;
  w.wmcode(k + 1, r) = 1;
  if (eta(k, r) > Z - tide) {
    // Overtopping: the next cell is flooded, and the cells behind it that were as high.
    D(k + 1, r) = std::max(eta(k, r) - Z + tide, 0.01f);
    flooded_corners(k, r);
    if (k + 2 <= ncol && hn != -2.0002f && D(k + 2, r) == hn) {
      eta(k, r) /= 2.0f;
      const float dn = D(k + 1, r);
      for (int j = k + 2; j <= std::min(ncol, k + 31); ++j) {
        if (D(j, r) != hn) break;
        w.wmcode(j, r) = 1;
        D(j, r) = dn;
        w.wmdnode(j, r) = dn;
        w.wmdnode(j, r + 1) = dn;
      }
    }
  } else {
    // Uprush on the slope.
    D(k + 1, r) = std::max((v + h) / 2.0f, 0.01f);
    flooded_corners(k, r);
  }
}

// After run-up in column k: codes of the next column, smoothed set-up and depths across rows.
void runup_smoothing(int k) {
  WAVEMODEL_DEF& w = g_wm;
  const int nrow = w.wmnjc;
  Array2<float>& eta = w.wmsetup;
  Array2<float>& D = w.wmdtot;
  Array1<float>& B = w.wmsetb;
  Array1<float>& C = w.wmsetc;
  if (nrow > 2)
    for (int r = 2; r <= nrow - 1; ++r) {
      if (w.wmcode(k + 1, r) > 3 && w.wmcode(k + 1, r + 1) > 0 && w.wmcode(k + 1, r - 1) >= 1) w.wmcode(k + 1, r) = 1;
      B(r) = (eta(k, r - 1) + eta(k, r) + eta(k, r + 1)) / 3.0f;
      if (D(k, r) > 0.001f) {
        if (D(k, r + 1) <= 0.001f) B(r) = (eta(k, r - 1) + eta(k, r)) / 2.0f;
        else if (D(k, r - 1) <= 0.001f) B(r) = (eta(k, r) + eta(k, r + 1)) / 2.0f;
      }
    }
  B(1) = B(2);
  if (nrow >= 2) B(nrow) = B(nrow - 1);
  if (nrow > 2)
    for (int r = 2; r <= nrow - 1; ++r) {
      const float a = D(k + 1, r - 1), b = D(k + 1, r + 1);
      C(r) = a < 0.001f ? b / 2.0f : b < 0.001f ? a / 2.0f : (a + b) / 2.0f;
    }
  C(1) = C(2);
  if (nrow >= 2) C(nrow) = C(nrow - 1);
  eta(k, 1) = D(k, 1) <= 0.001f ? (B(1) + B(2)) / 2.0f : B(1);
  if (D(k + 1, 2) > 0.001f && C(1) > D(k + 1, 1)) {
    D(k + 1, 1) = C(1);
    w.wmdnode(k + 1, 1) = w.wmdnode(k + 1, 2) = (C(1) + D(k, 1)) / 2.0f;
  }
  if (nrow < 2) return;
  for (int r = 2; r <= nrow; ++r) {
    if (D(k, r) > 0.001f) eta(k, r) = B(r);
    else if (r == nrow) eta(k, nrow) = B(nrow - 1);
    else eta(k, r) = (B(r - 1) + B(r) + B(r + 1)) / 3.0f;
    const int rn = r == nrow ? nrow - 1 : r + 1;
    if ((D(k + 1, r - 1) > 0.001f || D(k + 1, rn) > 0.001f) && C(r) > D(k + 1, r)) {
      D(k + 1, r) = C(r);
      w.wmdnode(k + 1, r) = w.wmdnode(k + 1, r + 1) = (C(r) + D(k, r)) / 2.0f;
    }
  }
}

}  // namespace

void wave_setup_column(int k) {
  WAVEMODEL_DEF& w = g_wm;
  const int ncol = w.wmnic, nrow = w.wmnjc;
  Array2<float>& eta = w.wmsetup;
  Array2<float>& D = w.wmdtot;
  if (k == ncol) {
    // The last column takes the set-up of the column before it.
    if (ncol >= 2)
      for (int r = 1; r <= nrow; ++r)
        if (D(ncol, r) > 0.0001f) eta(ncol, r) = eta(ncol - 1, r);
    return;
  }
  if (k <= 1) return;
  setup_from_stresses(k);
  if (D(k, 1) > 0.001f) eta(k, 1) = eta(k, 2);
  if (D(k, nrow) > 0.001f && nrow >= 2) eta(k, nrow) = eta(k, nrow - 1);

  bool handled = false;
  const WAVEMODEL_DEF::ColumnList& l = w.wmrucol;
  const bool listed = w.wmnrunup > 0 && static_cast<int>(l.start.size()) >= k + 3;
  // The entries of column k + 1 are ordered by row.
  int p = listed ? l.start[static_cast<size_t>(k) + 1] : 0;
  const int pend = listed ? l.start[static_cast<size_t>(k) + 2] : 0;
  for (int r = 1; r <= nrow; ++r) {
    if (D(k + 1, r) > 0.05f && eta(k, r) > 0.01f) eta(k, r) = eta(k, r) / 2.0f + 0.005f;
    const float hn = D(k + 1, r);
    while (p < pend && l.row[static_cast<size_t>(p)] < r) ++p;
    if (!listed || !(D(k, r) > 0.001f) || !(hn <= w.wmhs(k, r) / 2.0f)) continue;
    for (int q = p; q < pend && l.row[static_cast<size_t>(q)] == r; ++q) {
      runup_entry(k, r, l.entry[static_cast<size_t>(q)], hn);
      handled = true;
    }
  }
  if (handled) runup_smoothing(k);
}

}  // namespace tqr
