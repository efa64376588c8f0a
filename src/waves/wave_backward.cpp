// The backward-reflection sweep: waves sent back by the reflecting cells of the forward sweep,
// propagated against the sweep direction on the grid mirrored in place along the columns.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "waves/wave_column.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

// Fields the sweep mirrors, as they were when it started; put back at its end. Sized once.
struct BackwardSaved {
  Array2<float> dnode, unode, vnode, ucell, vcell;
  Array2<int> code;
  Array1<int> fref_col;
  Array1<float> fref_ang;
};
BackwardSaved g_saved;

template <class A>
void keep(A& dst, const A& src) {
  if (dst.extent(1) != src.extent(1) || dst.extent(2) != src.extent(2)) dst.resize(src.extent(1), src.extent(2));
  std::copy(src.data(), src.data() + src.size(), dst.data());
}
template <class A>
void put_back(A& dst, const A& src) {
  std::copy(src.data(), src.data() + src.size(), dst.data());
}

void save_fields() {
  WAVEMODEL_DEF& w = g_wm;
  keep(g_saved.dnode, w.wmdnode);
  keep(g_saved.unode, w.wmunode);
  keep(g_saved.vnode, w.wmvnode);
  keep(g_saved.ucell, w.wmuw);
  keep(g_saved.vcell, w.wmvw);
  keep(g_saved.code, w.wmcode);
  const int nf = std::max(w.wmnfref, 0);
  if (g_saved.fref_col.size() < nf) {
    g_saved.fref_col.resize(nf);
    g_saved.fref_ang.resize(nf);
  }
  for (int k = 1; k <= nf; ++k) {
    g_saved.fref_col(k) = w.wmfrefij(1, k);
    g_saved.fref_ang(k) = w.wmfrefa(k);
  }
}

void restore_fields() {
  WAVEMODEL_DEF& w = g_wm;
  put_back(w.wmdnode, g_saved.dnode);
  put_back(w.wmunode, g_saved.unode);
  put_back(w.wmvnode, g_saved.vnode);
  put_back(w.wmuw, g_saved.ucell);
  put_back(w.wmvw, g_saved.vcell);
  put_back(w.wmcode, g_saved.code);
  for (int k = 1; k <= std::max(w.wmnfref, 0); ++k) {
    w.wmfrefij(1, k) = g_saved.fref_col(k);
    w.wmfrefa(k) = g_saved.fref_ang(k);
  }
}

bool is_reflection_cell(int i, int j) {
  const WAVEMODEL_DEF& w = g_wm;
  for (int k = 1; k <= w.wmnbref; ++k)
    if (w.wmbrefij(1, k) == i && w.wmbrefij(2, k) == j) return true;
  return false;
}

// Code of mirrored cell (n + 1 - i, j) from the codes a of (i, j) and b of (i + 1, j) at the start
// of the sweep: the dry-upwave codes become the plain codes of the side that is now downwave.
int mirrored_code(int a, int b, bool reflecting, int old) {
  switch (a) {
    case -1:
    case 0: return a;
    case 1:
    case 3:
    case 4:
    case 5: return reflecting || b <= 5 ? a : old;
    case 2:
    case 9: return 3;
    case 6: return 4;
    case 7: return 5;
    case 8: return 1;
    default: return old;
  }
}

// Mirrors the column widths, depths, currents, codes and forward-reflection cells in place.
void mirror_grid() {
  WAVEMODEL_DEF& w = g_wm;
  const int n = w.wmnic, m = w.wmnjc;
  if (n >= 2)
    for (int k = 1; k <= n / 2; ++k) std::swap(w.wmdxw(k), w.wmdxw(n + 1 - k));
  const Array2<int>& start = w.wmcodestart;
  const Array2<int>& before = g_saved.code;
  auto code_at = [&](const Array2<int>& c, int i, int j) {
    return i <= c.extent(1) && j <= c.extent(2) ? c(i, j) : 1;
  };
  const int jmax = std::min<int>(m + 1, static_cast<int>(w.wmdtot.extent(2)));
  for (int i = 1; i <= n; ++i) {
    const int o = n + 1 - i;
    for (int j = 1; j <= jmax; ++j) {
      if (i <= n / 2) {
        std::swap(w.wmdnode(i, j), w.wmdnode(o, j));
        std::swap(w.wmdtot(i, j), w.wmdtot(o, j));
        std::swap(w.wmvnode(i, j), w.wmvnode(o, j));
        std::swap(w.wmvw(i, j), w.wmvw(o, j));
        const float un = w.wmunode(i, j), uc = w.wmuw(i, j);
        w.wmunode(i, j) = -w.wmunode(o, j);
        w.wmunode(o, j) = -un;
        w.wmuw(i, j) = -w.wmuw(o, j);
        w.wmuw(o, j) = -uc;
      } else if (i == o) {
        w.wmunode(i, j) = -w.wmunode(i, j);
        w.wmuw(i, j) = -w.wmuw(i, j);
      }
      if (j <= m)
        w.wmcode(o, j) = mirrored_code(code_at(start, i, j), code_at(start, i + 1, j), is_reflection_cell(i, j),
                                       before(o, j));
    }
  }
  for (int i = 1; i <= n; ++i)
    for (int j : {1, m})
      if (w.wmcode(i, j) == 3) w.wmcode(i, j) = 2;
  for (int j = 1; j <= jmax; ++j) w.wmdnode(n + 1, j) = w.wmdnode(n, j);
  if (w.ifref == 1)
    for (int k = 1; k <= w.wmnfref; ++k) {
      w.wmfrefij(1, k) = n + 1 - w.wmfrefij(1, k);
      w.wmfrefa(k) = -w.wmfrefa(k);
    }
}

// Puts the reflected spectrum of every reflection cell of unmirrored column u on its row.
// Returns false when the column holds none.
bool inject(int u) {
  WAVEMODEL_DEF& w = g_wm;
  const int m = w.wmnjc, nf = w.wmnfw, d1 = w.jstart, d2 = w.wmndw;
  bool found = false;
  for (int r = 1; r <= m; ++r) {
    int k = 0;
    for (int n = 1; n <= w.wmnbref && k == 0; ++n)
      if (w.wmbrefij(1, n) == u && w.wmbrefij(2, n) == r) k = n;
    if (k == 0) continue;
    found = true;
    // Twice the wall angle in whole bins; the remainder rounds up from 0.5 radians.
    const float turn = 2.0f * w.wmbrefa(k) * w.wmpi / 180.0f;
    int s = static_cast<int>(turn / w.wmdth);
    if (turn - static_cast<float>(s) * w.wmdth >= 0.5f) ++s;
    const float c2 = w.wmbrefk(k) * w.wmbrefk(k);
    for (int f = 1; f <= nf; ++f)
      for (int d = d1; d <= d2; ++d) {
        const int t = d - s;
        if (t >= d1 && t <= d2) w.wmspcol(r, f, t) = c2 * w.wmspecbref(k, f, d);
      }
  }
  return found;
}

// Height, period and direction of the reflected waves of mirrored column c (unmirrored u).
void record_column(int c, int u) {
  WAVEMODEL_DEF& w = g_wm;
  const int m = w.wmnjc, nf = w.wmnfw, d1 = w.jstart, d2 = w.wmndw;
  const float hf = w.wmhfac;
  for (int j = 1; j <= m; ++j) {
    // The reflected and forward waves together stay below the depth of the cell.
    const float h = w.wmdtot(c, j), H = w.wmhs(u, j);
    const float X = std::max((h * h - H * H) / (hf * hf), 0.0f);
    float e = w.wmerow(j);
    if (e > X) {
      if (e > 1e-15f && d2 >= d1) {
        const float q = X / e;
        for (int f = 1; f <= nf; ++f)
          for (int d = d1; d <= d2; ++d) w.wmspcol(j, f, d) *= q;
      }
      w.wmerow(j) = X;
      e = X;
    }
    if (e < 1e-15f) continue;
    w.wmhgtref(u, j) = hf * std::sqrt(e);
    // Peak of the row's reflected frequency spectrum (the higher frequency of equal values).
    float fpk = w.wmfreq(nf), best = 0.0f;
    for (int f = nf; f >= 1; --f) {
      float s = 0.0f;
      for (int d = d1; d <= d2; ++d) s += w.wmspcol(j, f, d);
      if (w.wmfreq(f) >= 0.04f && s > best) {
        best = s;
        fpk = w.wmfreq(f);
      }
    }
    w.wmperref(u, j) = 1.0f / fpk;
    float ss = 0.0f, sc = 0.0f;
    for (int d = d1; d <= d2; ++d) {
      float E = 0.0f;
      for (int f = 1; f <= nf; ++f) E += w.wmspcol(j, f, d);
      ss += E * w.wmsinth(d);
      sc += E * w.wmcosth(d);
    }
    const float A = std::atan2(ss, sc) / 0.017453292f;
    w.wmdirref(u, j) = A >= 0.0f ? 180.0f - A : -180.0f - A;
  }
}

// The reflected spectrum of the observation cells of column u follows their forward spectrum.
void keep_observation_spectra(int u) {
  WAVEMODEL_DEF& w = g_wm;
  const int nf = w.wmnfw, d1 = w.jstart, d2 = w.wmndw;
  if (w.kout <= 0 || d2 < d1) return;
  const float inv = 1.0f / w.wmdth;
  const int listed = std::min<int>(w.kout, static_cast<int>(w.obscell.extent(2)));
  for (int k = 1; k <= listed && k <= w.wmspecout.extent(1); ++k) {
    int i = 0, r = 0;
    wave_oriented_cell(w.obscell(1, k), w.obscell(2, k), i, r);
    if (i != u || r < 1 || r > w.wmnjc) continue;
    for (int f = 1; f <= nf; ++f)
      for (int d = d1; d <= d2 && d2 + d <= w.wmspecout.extent(3); ++d)
        w.wmspecout(k, f, d2 + d) = w.wmspcol(r, f, d) / w.wmdf(f) * inv;
  }
}

}  // namespace

void wave_capture_reflection(int k) {
  WAVEMODEL_DEF& w = g_wm;
  if (w.ibref != 1 || w.wmnbref < 1) return;
  const int nf = w.wmnfw, d1 = w.jstart, d2 = w.wmndw;
  for (int r = 1; r <= w.wmnjc; ++r)
    for (int n = 1; n <= w.wmnbref; ++n) {
      if (w.wmbrefij(1, n) != k || w.wmbrefij(2, n) != r) continue;
      for (int f = 1; f <= nf; ++f)
        for (int d = d1; d <= d2; ++d) w.wmspecbref(n, f, d) = w.wmspcol(r, f, d);
      break;
    }
}

void wave_prepare_reflection() {
  WAVEMODEL_DEF& w = g_wm;
  keep(w.wmcodestart, w.wmcode);
  if (w.ibref != 1 || w.wmnbref < 1) return;
  const long nb = w.wmnbref;
  if (w.wmspecbref.extent(1) < nb || w.wmspecbref.extent(2) != w.wmdimf || w.wmspecbref.extent(3) != w.wmdimd)
    w.wmspecbref.resize(nb, w.wmdimf, w.wmdimd);
  w.wmspecbref.fill(0.0f);
}

void wave_backward_sweep(int& icol) {
  WAVEMODEL_DEF& w = g_wm;
  if (w.ibref != 1 || w.wmnbref < 1) return;
  const int n = w.wmnic;
  std::cout << " \n *** Backward Reflection Calculation ***\n \n";
  w.wmbackward = 1;
  save_fields();
  mirror_grid();
  w.wmspcol.fill(0.0f);
  w.ibref = 0;
  const float wspd = w.wmwspd;
  w.wmwspd = 0.0f;
  bool started = false;
  for (int c = 1; c <= n; ++c) {
    const int u = n + 1 - c;
    if ((c - 1) % 25 == 0) std::cout << " Calc. Backward Reflection at " << c << '\n';
    const bool cells = inject(u);
    if (!cells && !started) continue;
    started = true;
    w.wmstep = w.wmdxw(c);
    CALC_INLINE(c, icol);
    record_column(c, u);
    keep_observation_spectra(u);
    if (w.irs >= 1) SXYCALC_INLINE(u);
  }
  w.ibref = 1;
  w.wmbackward = 0;
  w.wmwspd = wspd;
  // Back to the unmirrored grid: widths and depths, and every other mirrored field, so that the
  // output reads each cell's own current and code.
  if (n >= 2) {
    for (int k = 1; k <= n / 2; ++k) std::swap(w.wmdxw(k), w.wmdxw(n + 1 - k));
    const int jmax = std::min<int>(w.wmnjc + 1, static_cast<int>(w.wmdtot.extent(2)));
    for (int k = 1; k <= n / 2; ++k)
      for (int j = 1; j <= jmax; ++j) std::swap(w.wmdtot(k, j), w.wmdtot(n + 1 - k, j));
  }
  restore_fields();
  std::cout.flush();
}

}  // namespace tqr
