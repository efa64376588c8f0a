// Wave forcing of a record: minus the divergence of the radiation stresses (with an optional
// surface-roller share), limited next to dry cells and damped outside breaking in deep water.
#include <algorithm>
#include <cmath>

#include "waves/wave_diff.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

struct ForcingWork {
  Array2<float> roll, p, q, turn;
};
ForcingWork g_force;

void fit(Array2<float>& a, const Array2<float>& like) {
  if (a.extent(1) != like.extent(1) || a.extent(2) != like.extent(2)) a.resize(like.extent(1), like.extent(2));
}

// The roller: phase speeds into wmkcell, the roller term marched along i from the dissipation,
// and its energy added to the stresses.
void roller() {
  WAVEMODEL_DEF& w = g_wm;
  const int n = w.wmnic, m = w.wmnjc;
  const float g = 9.806f, twopi = 2.0f * 3.1415927f, rad = 0.017453292f;
  const float f1 = 0.025f * static_cast<float>(w.iroll), f2 = 0.25f * static_cast<float>(w.iroll);
  Array2<float>& C = w.wmkcell;
  Array2<float>& R = g_force.roll;
  fit(R, w.wmsxx);
  R.fill(0.0f);
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= n; ++i)
      C(i, j) = std::min(twopi / (w.wmper(i, j) + 1e-10f) / (C(i, j) + 1e-10f),
                         std::sqrt(g * std::max(w.wmdtot(i, j), 0.01f)));
  auto th = [&](int i, int j) { return w.wmdir(i, j) * rad; };
  for (int i = 2; i <= n; ++i) {
    if (m > 2) {
      for (int r = 2; r <= m - 1; ++r) {
        if (!(w.wmdtot(i - 1, r) >= 0.01f && w.wmhs(i - 1, r) >= 0.01f)) continue;
        const float L = (C(i - 1, r + 1) * std::sin(th(i - 1, r + 1)) * R(i - 1, r + 1) -
                         C(i - 1, r - 1) * std::sin(th(i - 1, r - 1)) * R(i - 1, r - 1)) /
                        ((w.wmdyw(r - 1) + w.wmdyw(r + 1)) / 2.0f + w.wmdyw(r));
        float S = -L - g * f1 * R(i - 1, r) / C(i - 1, r) + f2 * w.wmdiss(i, r);
        if (w.wmdxw(i - 1) > 10.0f &&
            !(w.wmbrkidx(i, r) == 1 && w.wmbrkidx(i, r + 1) == 1 && w.wmbrkidx(i, r - 1) == 1))
          S = std::max(S, -1e-7f);
        R(i, r) = (w.wmdxw(i - 1) * S + std::cos(th(i - 1, r)) * C(i - 1, r) * R(i - 1, r)) /
                  std::max(std::cos(th(i, r)) * C(i, r), 0.5f);
      }
    }
    if (m >= 2) {
      R(i, 1) = R(i, 2);
      R(i, m) = R(i, m - 1);
    }
  }
#pragma omp parallel for schedule(static)
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= n; ++i) {
      const float t = th(i, j), c = std::cos(t), s = std::sin(t);
      w.wmsxx(i, j) -= c * c * R(i, j);
      w.wmsxy(i, j) -= std::sin(2.0f * t) * R(i, j);
      w.wmsyy(i, j) -= s * s * R(i, j);
    }
}

}  // namespace

// Forcing of the pass into wmfx, wmfy. In a full-plane record the first pass leaves its forcing
// turned by a half turn (sign changed) and the second pass adds it to its own. Grids of fewer
// than three columns or two rows get no forcing.
void RSTRESS_INLINE() {
  ++g_wm_calls.rstress;
  WAVEMODEL_DEF& w = g_wm;
  const int n = w.wmnic, m = w.wmnjc;
  if (n < 3 || m < 2) {
    for (int j = 1; j <= std::max(m, 0); ++j)
      for (int i = 1; i <= std::max(n, 0); ++i) w.wmfx(i, j) = w.wmfy(i, j) = 0.0f;
    return;
  }
  if (w.ibk >= 2 && w.iroll != 0) roller();

  wave_diff_i(w.wmsxx, w.wmdxw, n, m, w.wmdsxxdx);
  wave_diff_i(w.wmsxy, w.wmdxw, n, m, w.wmdsxydx);
  if (m > 2) {
    wave_diff_j(w.wmsxy, w.wmdyw, n, m, false, w.wmdsxydy);
    wave_diff_j(w.wmsyy, w.wmdyw, n, m, false, w.wmdsyydy);
  }
  for (Array2<float>* a : {&w.wmdsxxdx, &w.wmdsxydx, &w.wmdsxydy, &w.wmdsyydy}) wave_copy_edge_rows(*a, n, m);

  Array2<float>&P = g_force.p, &Q = g_force.q;
  if (w.ipass == 2) {
    fit(P, w.wmfx);
    fit(Q, w.wmfy);
    std::copy(w.wmfx.begin(), w.wmfx.end(), P.begin());
    std::copy(w.wmfy.begin(), w.wmfy.end(), Q.begin());
  }
  const Array2<float>& d = w.wmdtot;
#pragma omp parallel for schedule(static)
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= n; ++i) {
      if (d(i, j) < 0.01f) {
        w.wmfx(i, j) = w.wmfy(i, j) = 0.0f;
        continue;
      }
      float fx = -w.wmdsxxdx(i, j) - w.wmdsxydy(i, j);
      float fy = -w.wmdsxydx(i, j) - w.wmdsyydy(i, j);
      const int ip = std::min(i + 1, n), im = std::max(i - 1, 1);
      const int jp = std::min(j + 1, m), jm = std::max(j - 1, 1);
      int N = (d(ip, j) <= 0.0f) + (d(im, j) <= 0.0f) + (d(i, jp) <= 0.0f) + (d(i, jm) <= 0.0f);
      if (N == 0) N = (d(ip, jp) <= 0.0f) + (d(ip, jm) <= 0.0f) + (d(im, jp) <= 0.0f) + (d(im, jm) <= 0.0f);
      if (N >= 1) {
        const float dx = w.wmdxw(i), dy = w.wmdyw(j);
        const float s = 0.0005f * std::sqrt(dx * dx + dy * dy) / static_cast<float>(N) /
                        std::sqrt(fx * fx + fy * fy + 1e-10f);
        if (s < 1.0f) {
          fx *= s;
          fy *= s;
        }
      }
      if (w.wmbrkidx(i, j) == 0) {
        const float e = std::exp(std::min(std::max(d(i, j) - w.wmhin, 0.0f), 10.0f));
        fx /= e;
        fy /= e;
      }
      w.wmfx(i, j) = fx;
      w.wmfy(i, j) = fy;
    }
  if (w.ipass == 1) {
    wave_half_turn_negated(w.wmfx, n, m, g_force.turn);
    wave_half_turn_negated(w.wmfy, n, m, g_force.turn);
  } else if (w.ipass == 2) {
    for (long k = 0; k < w.wmfx.size(); ++k) {
      w.wmfx.data()[k] += P.data()[k];
      w.wmfy.data()[k] += Q.data()[k];
    }
  }
}

}  // namespace tqr
