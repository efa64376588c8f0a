// Compressed-row matrix of the cell equation and its incomplete LU factorisations.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "geospatial/geo.h"
#include "solvers/solvers.h"
#include "solvers/solvers_lib.h"

namespace tqr {

CSR_DEF g_csr;

namespace {

// Positions of the factor store for n rows with fill limit lfil: the n + 1 row starts and at
// most lfil L and lfil - 1 U entries per row (never more than the n - 1 other columns).
long factor_store_size(int n, int lfil) {
  const long perrow = std::min<long>(2L * std::max(lfil, 1) - 1, std::max(n - 1, 0));
  return n + 1 + static_cast<long>(n) * perrow;
}

}  // namespace

void CSR_ALLOC() {
  const GEO_DEF& g = g_geo;
  const int n = g.ncells, nf = g.nfacemax;
  CSR_DEF& c = g_csr;
  c.icsr.resize(n + 1, 0);
  c.jcsr.resize(std::max(1L, static_cast<long>(nf + 1) * n), 0);
  c.acsr.resize(std::max(1L, static_cast<long>(nf + 1) * n), 0.0f);
  c.ipcsr.resize_bounds(0, nf, 1, n, 0);
  c.idiagcsr.resize(n, -1);
  // The factor store and its work arrays are sized by the first factorisation (the transport
  // equations' ILUTP): a run of the flow alone never factorises and keeps none of them.
  for (auto* a : {&c.luval, &c.w}) a->clear();
  for (auto* a : {&c.lucol, &c.luupos, &c.iperm, &c.jw}) a->clear();
  c.permuted = false;
  INDEXM();
}

void CSR_ENSURE() {
  if (g_csr.nrows != g_geo.ncells || g_csr.icsr.size() != g_geo.ncells + 1) CSR_ALLOC();
}

void INDEXM() {
  const GEO_DEF& g = g_geo;
  CSR_DEF& c = g_csr;
  const int n = g.ncells;
  c.icsr(1) = 1;
  int p = 0;
  for (int i = 1; i <= n; ++i) {
    // Lower part by ascending neighbour, then the diagonal, then the upper active part. Each
    // neighbour stands on one face only, so the order is a plain sort of the neighbours.
    int cols[65];
    int m = 0;
    const int nf = std::min(g.ncface(i), 64);
    for (int k = 1; k <= nf; ++k) {
      const int j = g.cell2cell(k, i);
      if (j != i && j <= n) cols[m++] = j;
    }
    cols[m++] = i;
    std::sort(cols, cols + m);
    for (int q = 0; q < m; ++q) c.jcsr(++p) = cols[q];
    c.icsr(i + 1) = p + 1;
  }
  c.nrows = n;
  MATRIX_POINTER_CR();
}

void MATRIX_POINTER_CR() {
  const GEO_DEF& g = g_geo;
  CSR_DEF& c = g_csr;
  const int n = g.ncells;
  const int nslots = static_cast<int>(c.ipcsr.extent(1));  // faces 0..nfacemax
  for (int i = 1; i <= n; ++i) {
    const int first = c.icsr(i), last = c.icsr(i + 1) - 1;
    auto position = [&](int j) {
      for (int q = first; q <= last; ++q)
        if (c.jcsr(q) == j) return q;
      return 0;
    };
    c.ipcsr(0, i) = position(i);
    for (int k = 1; k < nslots; ++k) {
      const int j = k <= g.ncface(i) ? g.cell2cell(k, i) : 0;
      c.ipcsr(k, i) = j >= 1 && j <= n && j != i ? position(j) : 0;
    }
  }
}

// The values through the face positions, as COEF2CSR sets them.
void ILU_CR(const Array2<float>& acoef, const Array1<float>& ap) { COEF2CSR(acoef, ap); }

void COEF2CSR(const Array2<float>& acoef, const Array1<float>& ap) {
  CSR_DEF& c = g_csr;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    c.acsr(c.ipcsr(0, i)) = ap(i);
    for (int k = 1; k <= g.ncface(i); ++k)
      if (c.ipcsr(k, i) != 0) c.acsr(c.ipcsr(k, i)) = -acoef(k, i);
  }
}

void QSPLIT(float* a, int* ind, int n, int ncut) {
  // 1-based views
  float* A = a - 1;
  int* I = ind - 1;
  int first = 1, last = n;
  if (ncut < first || ncut > last) return;
  for (;;) {
    int mid = first;
    const float abskey = std::fabs(A[mid]);
    for (int j = first + 1; j <= last; ++j) {
      if (std::fabs(A[j]) > abskey) {
        ++mid;
        std::swap(A[mid], A[j]);
        std::swap(I[mid], I[j]);
      }
    }
    std::swap(A[mid], A[first]);
    std::swap(I[mid], I[first]);
    if (mid == ncut) return;
    if (mid > ncut) last = mid - 1;
    else first = mid + 1;
  }
}

void ILUTP(int n, int& ierr) {
  CSR_DEF& c = g_csr;
  const int lfil = g_solv.ilufill;
  const float droptol = g_solv.iludroptol, permtol = g_solv.ilupermtol;
  ierr = 0;
  // The store is sized for the fill limit; a limit raised after the allocation grows it here,
  // outside any solve loop, so no row is ever written past the end.
  const long nstore = factor_store_size(n, lfil);
  if (c.luval.size() < nstore) {
    c.luval.resize(nstore, 0.0f);
    c.lucol.resize(nstore, 0);
  }
  ensure_size(c.w, n + 1);
  ensure_size(c.jw, 2L * n);
  ensure_size(c.iperm, 2L * n);
  ensure_size(c.luupos, n);
  float* w = c.w.data() - 1;
  int* jw = c.jw.data() - 1;
  int* iperm = c.iperm.data() - 1;
  float* luval = c.luval.data() - 1;
  int* lucol = c.lucol.data() - 1;
  const float* acsr = c.acsr.data() - 1;
  const int* jcsr = c.jcsr.data() - 1;

  lucol[1] = n + 2;
#pragma omp parallel for schedule(static)
  for (int j = 1; j <= n; ++j) {
    jw[n + j] = 0;
    iperm[j] = j;
    iperm[n + j] = j;
  }
  bool permuted = false;
  int ju0 = n + 2;
  for (int ii = 1; ii <= n; ++ii) {
    const int j1 = c.icsr(ii), j2 = c.icsr(ii + 1) - 1;
    float tnorm = 0.0f;
    for (int k = j1; k <= j2; ++k) tnorm += std::fabs(acsr[k]);
    tnorm = tnorm / static_cast<float>(j2 - j1 + 1);

    // Load the row: L part at 1..lenl, diagonal at ii, U part at ii+1..ii+lenu-1.
    int lenl = 0, lenu = 1;
    jw[ii] = ii;
    w[ii] = 0.0f;
    jw[n + ii] = ii;
    for (int k = j1; k <= j2; ++k) {
      const int col = iperm[n + jcsr[k]];
      const float t = acsr[k];
      if (col < ii) {
        ++lenl;
        jw[lenl] = col;
        w[lenl] = t;
        jw[n + col] = lenl;
      } else if (col == ii) {
        w[ii] = t;
      } else {
        ++lenu;
        const int jpos = ii + lenu - 1;
        jw[jpos] = col;
        w[jpos] = t;
        jw[n + col] = jpos;
      }
    }

    // Eliminate the L entries in increasing column order (fill-in extends the list).
    int len = 0;
    for (int jj = 1; jj <= lenl; ++jj) {
      int jrow = jw[jj], k = jj;
      for (int j = jj + 1; j <= lenl; ++j)
        if (jw[j] < jrow) {
          jrow = jw[j];
          k = j;
        }
      if (k != jj) {
        const int j = jw[jj];
        jw[jj] = jw[k];
        jw[k] = j;
        jw[n + jrow] = jj;
        jw[n + j] = k;
        std::swap(w[jj], w[k]);
      }
      jw[n + jrow] = 0;
      const float fact = w[jj] * luval[jrow];
      if (std::fabs(fact) <= droptol) continue;
      for (int kk = c.luupos(jrow); kk <= lucol[jrow + 1] - 1; ++kk) {
        const float s = fact * luval[kk];
        const int j = iperm[n + lucol[kk]];
        const int jpos = jw[n + j];
        if (j >= ii) {
          if (jpos == 0) {
            ++lenu;
            const int i = ii + lenu - 1;
            jw[i] = j;
            jw[n + j] = i;
            w[i] = -s;
          } else {
            w[jpos] = w[jpos] - s;
          }
        } else {
          if (jpos == 0) {
            ++lenl;
            jw[lenl] = j;
            jw[n + j] = lenl;
            w[lenl] = -s;
          } else {
            w[jpos] = w[jpos] - s;
          }
        }
      }
      ++len;
      w[len] = fact;
      jw[len] = jrow;
    }
    for (int k = 0; k < lenu; ++k) jw[n + jw[ii + k]] = 0;

    // L part: the min(len, lfil) largest multipliers, stored with initial column numbers.
    const int lenkeep = len;
    len = std::min(lenkeep, lfil);
    QSPLIT(w + 1, jw + 1, lenkeep, len);
    for (int k = 1; k <= len; ++k) {
      luval[ju0] = w[k];
      lucol[ju0] = iperm[jw[k]];
      ++ju0;
    }
    c.luupos(ii) = ju0;

    // U part: drop small entries, keep the lfil - 1 largest.
    len = 0;
    for (int k = 1; k <= lenu - 1; ++k) {
      if (std::fabs(w[ii + k]) > droptol * tnorm) {
        ++len;
        w[ii + len] = w[ii + k];
        jw[ii + len] = jw[ii + k];
      }
    }
    lenu = len + 1;
    len = std::min(lenu, lfil);
    QSPLIT(w + ii + 1, jw + ii + 1, lenu - 1, len);

    // Column pivoting: a kept U entry beyond 1/permtol times the diagonal becomes the pivot.
    int imax = ii;
    float xmax = std::fabs(w[imax]);
    const float xmax0 = xmax;
    for (int k = ii + 1; k <= ii + len - 1; ++k) {
      const float t = std::fabs(w[k]);
      if (t > xmax && t * permtol > xmax0) {
        imax = k;
        xmax = t;
      }
    }
    std::swap(w[ii], w[imax]);
    if (imax != ii) {
      permuted = true;
      const int j = jw[imax];
      const int i = iperm[ii];
      iperm[ii] = iperm[j];
      iperm[j] = i;
      iperm[n + iperm[ii]] = ii;
      iperm[n + iperm[j]] = j;
    }

    for (int k = ii + 1; k <= ii + len - 1; ++k) {
      lucol[ju0] = iperm[jw[k]];
      luval[ju0] = w[k];
      ++ju0;
    }
    if (w[ii] == 0.0f) w[ii] = (droptol + 0.0001f) * tnorm;
    luval[ii] = 1.0f / w[ii];
    lucol[ii + 1] = ju0;
  }
  // Factor columns to the new numbering; the matrix pattern stays in cell numbering.
  for (int k = lucol[1]; k <= lucol[n + 1] - 1; ++k) lucol[k] = iperm[n + lucol[k]];
  c.permuted = permuted;
}

void LUSOL(int n, const float* y, float* x) {
  CSR_DEF& c = g_csr;
  const float* luval = c.luval.data() - 1;
  const int* lucol = c.lucol.data() - 1;
  const int* luupos = c.luupos.data() - 1;
  const float* Y = y - 1;
  float* X = x - 1;
  for (int i = 1; i <= n; ++i) {
    float s = Y[i];
    for (int k = lucol[i]; k <= luupos[i] - 1; ++k) s -= luval[k] * X[lucol[k]];
    X[i] = s;
  }
  for (int i = n; i >= 1; --i) {
    float s = X[i];
    for (int k = luupos[i]; k <= lucol[i + 1] - 1; ++k) s -= luval[k] * X[lucol[k]];
    X[i] = luval[i] * s;
  }
  if (c.permuted) {
    // Factor column k belongs to cell iperm(k): x(iperm(k)) = z(k), through the work vector.
    float* z = c.w.data() - 1;
    const int* iperm = c.iperm.data() - 1;
    for (int k = 1; k <= n; ++k) z[k] = X[k];
    for (int k = 1; k <= n; ++k) X[iperm[k]] = z[k];
  }
}

void DIAGONAL_POINTER_CR() {
  CSR_DEF& c = g_csr;
  const int n = g_geo.ncells;
  for (int i = 1; i <= n; ++i) c.idiagcsr(i) = -1;
  for (int i = 1; i <= n; ++i)
    for (int k = c.icsr(i); k <= c.icsr(i + 1) - 1; ++k)
      if (c.jcsr(k) == i) {
        c.idiagcsr(i) = k;
        break;
      }
}

void ILU0(int n) {
  CSR_DEF& c = g_csr;
  ensure_size(c.jw, 2L * n);
  ensure_size(c.luval, n + 1L + c.icsr(n + 1));
  ensure_size(c.lucol, n + 1L + c.icsr(n + 1));
  ensure_size(c.luupos, n);
  int* iw = c.jw.data() - 1;
  float* luval = c.luval.data() - 1;
  int* lucol = c.lucol.data() - 1;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) iw[i] = 0;
  lucol[1] = n + 2;
  int ju0 = n + 2;
  for (int ii = 1; ii <= n; ++ii) {
    const int js = ju0;
    for (int j = c.icsr(ii); j <= c.icsr(ii + 1) - 1; ++j) {
      const int jcol = c.jcsr(j);
      if (jcol == ii) {
        luval[ii] = c.acsr(j);
        iw[jcol] = ii;
        c.luupos(ii) = ju0;
      } else {
        luval[ju0] = c.acsr(j);
        lucol[ju0] = jcol;
        iw[jcol] = ju0;
        ++ju0;
      }
    }
    lucol[ii + 1] = ju0;
    for (int j = js; j <= c.luupos(ii) - 1; ++j) {
      const int jrow = lucol[j];
      const float tl = luval[j] * luval[jrow];
      luval[j] = tl;
      for (int jj = c.luupos(jrow); jj <= lucol[jrow + 1] - 1; ++jj) {
        const int jw = iw[lucol[jj]];
        if (jw != 0) luval[jw] = luval[jw] - tl * luval[jj];
      }
    }
    luval[ii] = 1.0f / luval[ii];
    iw[ii] = 0;
    for (int i = js; i <= ju0 - 1; ++i) iw[lucol[i]] = 0;
  }
  c.permuted = false;
}

void CEAAMBK(int n, const float* a, const int* ja, const int* ia, const float* x, float* y) {
  const float* A = a - 1;
  const int* JA = ja - 1;
  const int* IA = ia - 1;
  const float* X = x - 1;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    float s = 0.0f;
    for (int k = IA[i]; k <= IA[i + 1] - 1; ++k) s += A[k] * X[JA[k]];
    y[i - 1] = s;
  }
}

}  // namespace tqr
