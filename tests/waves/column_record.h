// A small hand-built wave record for the column kernel: ni x nj cells of one depth, nd direction
// bins over the half plane and nf frequencies from f0 Hz by 0.02 Hz, every array sized as the
// start-up sizes it. Shared by the tests and the benchmarks.
#pragma once

#include <algorithm>
#include <cmath>

#include "waves/wave_column.h"
#include "waves/wavemodel.h"

namespace wavetest {

inline void column_record(int ni, int nj, int nd, int nf, float depth, float dx = 10.0f, float f0 = 0.1f) {
  using namespace tqr;
  WAVEMODEL_DEFAULT();
  WAVEMODEL_DEF& w = g_wm;
  const int m = std::max(ni, nj);
  w.wmni = w.wmnic = ni;
  w.wmnj = w.wmnjc = nj;
  w.wmdimi2 = w.wmdimj2 = m + 2;
  w.wmdimi1 = w.wmdimj1 = m + 1;
  ALLOCATE_INITIALIZE_VARS(w.wmdimi2, w.wmdimj2, w.wmdimi1, w.wmdimj1);
  w.wmnd = w.wmndw = nd;
  w.jstart = 1;
  w.wmnf = w.wmnfw = nf;
  w.wmdimd = nd + 1;
  w.wmdimf = nf + 1;
  w.wmdimjd = static_cast<long>(w.wmdimj1) * w.wmdimd;
  for (Array1<float>* a : {&w.wmfreq, &w.wmdf}) a->resize(w.wmdimf);
  for (Array1<float>* a : {&w.wmtheta, &w.wmcosth, &w.wmsinth, &w.wmwsprd}) a->resize(w.wmdimd);
  w.wmspcol.resize(w.wmdimj2, w.wmdimf, w.wmdimd);
  w.wmdth = 3.1415927f / static_cast<float>(nd + 1);
  for (int k = 1; k <= nd; ++k) {
    w.wmtheta(k) = static_cast<float>(k) * w.wmdth - 3.1415927f / 2.0f;
    w.wmcosth(k) = std::cos(w.wmtheta(k));
    w.wmsinth(k) = std::sin(w.wmtheta(k));
    w.wmwsprd(k) = 1.0f / static_cast<float>(nd);
  }
  for (int f = 1; f <= nf; ++f) {
    w.wmfreq(f) = f0 + 0.02f * static_cast<float>(f - 1);
    w.wmdf(f) = 0.02f;
  }
  w.wmdx0 = dx;
  for (int i = 1; i <= w.wmdimi2; ++i)
    for (int j = 1; j <= w.wmdimj2; ++j) {
      w.wmdtot(i, j) = depth;
      w.wmdnode(i, j) = depth;
    }
  for (int i = 1; i <= w.wmdimi1; ++i) {
    w.wmdxw(i) = dx;
    w.wmdyw(i) = dx;
    w.wmcolf1(i) = 0;
    for (int j = 1; j <= w.wmdimj1; ++j) {
      w.wmcode(i, j) = j == 1 || j == nj ? 2 : 1;
      w.wmper(i, j) = 10.0f;
      w.wmhs(i, j) = 1.0f;
    }
  }
  w.wmstep = dx;
  w.wmtp = 10.0f;
  w.wmhin = 1.0f;
  w.wml0 = 1.56f * (10.0f / 1.05f) * (10.0f / 1.05f);
  w.wmfpw = 0.9f * 9.806f / 10.0f;
  w.wmdep1max = depth;
  w.iwvbk = 6;
  w.isolv = 0;
  ALLOCATE_COLUMN_KERNEL();
  for (int r = 1; r <= w.wmdimj1; ++r) {
    w.wmhsrow(r) = 1.0f;
    w.wmhref(r) = 1.0f;
  }
}

}  // namespace wavetest
