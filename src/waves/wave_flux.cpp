// Wave energy flux of each processed column, and the record's dissipation field from the flux
// divergence.
#include <algorithm>
#include <cmath>

#include "waves/wave_diff.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

// Unsmoothed per-row flux of the current column, and the divergence work fields; sized once to
// the grid.
struct FluxWork {
  Array1<float> a, b;
  Array2<float> x, y, turn;
};
FluxWork g_flux;

void fit_rows() {
  const long n = std::max<long>(g_wm.wmdimj2, g_wm.wmnjc + 2);
  if (g_flux.a.size() < n) {
    g_flux.a.resize(n);
    g_flux.b.resize(n);
  }
}

// Common frame of both flux forms: per interior row, the depth used for the group speed (0 for a
// dry cell), the components from `comp`, stored (added in the second pass), then smoothed across
// three rows.
template <class Comp>
void column_flux(int i, Comp comp) {
  WAVEMODEL_DEF& w = g_wm;
  const int m = w.wmnjc;
  fit_rows();
  Array1<float>&A = g_flux.a, &B = g_flux.b;
  if (m > 2) {
    for (int r = 2; r <= m - 1; ++r) {
      float fx = 0.0f, fy = 0.0f;
      const float d = w.wmdtot(i, r);
      if (d > 0.001f) {
        float dm = (w.wmdtot(i, r - 1) + d + w.wmdtot(i, r + 1)) / 3.0f;
        if (dm <= 0.001f) dm = d;
        comp(r, dm, fx, fy);
      }
      if (w.ipass < 2) {
        w.wmfluxx(i, r) = fx;
        w.wmfluxy(i, r) = fy;
      } else {
        w.wmfluxx(i, r) += fx;
        w.wmfluxy(i, r) += fy;
      }
      A(r) = w.wmfluxx(i, r);
      B(r) = w.wmfluxy(i, r);
    }
  }
  wave_smooth_rows(A, m, i, w.wmfluxx);
  wave_smooth_rows(B, m, i, w.wmfluxy);
}

}  // namespace

// Flux from the whole column spectrum: group speed times energy of every bin.
void DISSIP1_INLINE(int i) {
  WAVEMODEL_DEF& w = g_wm;
  const int nf = w.wmnfw, b1 = w.jstart, b2 = w.wmndw;
  const float twopi = 2.0f * 3.1415927f;
  column_flux(i, [&](int r, float dm, float& fx, float& fy) {
    for (int k = b1; k <= b2; ++k)
      for (int f = 1; f <= nf; ++f) {
        const float kk = w.wmwavenum(r, f, k);
        if (!(kk > 1e-10f)) continue;
        const float x = 2.0f * kk * dm;
        const float W = (x / std::sinh(std::min(x, 10.0f)) + 1.0f) * 0.5f * w.wmspcol(r, f, k) * twopi *
                        w.wmfreq(f) / kk;
        fx += w.wmcosth(k) * W;
        fy += w.wmsinth(k) * W;
      }
  });
}

// Flux of one component: the cell's height and period along the row's mean direction, with the
// wavenumber of the peak frequency bin in the direction bin of that direction.
void DISSIP_INLINE(int i) {
  WAVEMODEL_DEF& w = g_wm;
  const float pi = 3.1415927f;
  column_flux(i, [&](int r, float dm, float& fx, float& fy) {
    const float th = w.wmdirrow(r);
    const float H = w.wmhs(i, r), T = w.wmper(i, r);
    int kb = static_cast<int>((th + pi / 2.0f - w.wmdth) / w.wmdth + 1.5f);
    kb = std::clamp(kb, w.jstart, std::max(w.jstart, w.wmndw));
    const int fp = std::clamp(w.wmifp, 1, std::max(w.wmnfw, 1));
    const float kk = w.wmwavenum(r, fp, kb);
    // No wave there (no wavenumber, no period): no flux.
    if (!(kk > 1e-10f) || !(T > 0.0f)) return;
    const float F = (0.25f * kk * dm / std::sinh(std::min(2.0f * kk * dm, 10.0f)) + 0.125f) *
                    (H * H * (pi / 2.0f) / T) / kk;
    fx = std::cos(th) * F;
    fy = std::sin(th) * F;
  });
}

// Dissipation of the pass: the flux divergence averaged over three rows, kept where negative,
// times g. The first pass of a full-plane record leaves its fluxes turned by a half turn (sign
// changed) for the second pass to add its own. Grids of fewer than three columns or rows have
// no dissipation.
void DFDS_INLINE() {
  ++g_wm_calls.dfds;
  WAVEMODEL_DEF& w = g_wm;
  const int n = w.wmnic, m = w.wmnjc;
  const float g = 9.806f;
  if (n >= 3 && m >= 3) {
    Array2<float>&X = g_flux.x, &Y = g_flux.y;
    if (X.extent(1) != w.wmfluxx.extent(1) || X.extent(2) != w.wmfluxx.extent(2)) {
      X.resize(w.wmfluxx.extent(1), w.wmfluxx.extent(2));
      Y.resize(w.wmfluxx.extent(1), w.wmfluxx.extent(2));
    }
    wave_diff_i(w.wmfluxx, w.wmdxw, n, m, X);
    wave_diff_j(w.wmfluxy, w.wmdyw, n, m, true, Y);
#pragma omp parallel for schedule(static)
    for (int j = 2; j <= m - 1; ++j)
      for (int i = 1; i <= n; ++i) {
        const float D = (X(i, j - 1) + Y(i, j - 1) + X(i, j) + Y(i, j) + X(i, j + 1) + Y(i, j + 1)) / 3.0f;
        // NaN first: an ordered comparison with a NaN would raise the invalid-operation trap.
        w.wmdiss(i, j) = std::isnan(D) || D > 0.0f ? 0.0f : D;
      }
    wave_copy_edge_rows(w.wmdiss, n, m);
    for (float& v : w.wmdiss) v *= g;
  } else {
    w.wmdiss.fill(0.0f);
  }
  if (w.ipass == 1) {
    wave_half_turn_negated(w.wmfluxx, n, m, g_flux.turn);
    wave_half_turn_negated(w.wmfluxy, n, m, g_flux.turn);
  }
}

}  // namespace tqr
