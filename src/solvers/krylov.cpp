// Preconditioned BiCGSTAB and restarted GMRES(3) on the cell equation. Products with the matrix
// use the cell coefficients directly; the compressed rows serve only the ILUTP preconditioner,
// refactorised at every call.
#include <omp.h>

#include <cmath>

#include "geospatial/geo.h"
#include "schemes/vector_kernels.h"
#include "solvers/solvers.h"
#include "solvers/solvers_lib.h"

namespace tqr {

namespace {

// Work vectors: w over 1..ncellsD (dummy part kept 0), the others over the active cells.
struct KrylovWork {
  Array1<float> w, rhat, r, p, v, t;
  Array1<float> V[4];
  void size(long nD, long n) {
    ensure_size(w, nD);
    for (Array1<float>* a : {&rhat, &r, &p, &v, &t, &V[0], &V[1], &V[2], &V[3]}) ensure_size(*a, n);
  }
} g_wk;

// (M y)(i) = ap(i) y(i) - sum_k acoef(k, i) y(cell2cell(k, i)).
inline float mat_row(const Array2<float>& acoef, const Array1<float>& ap, const float* y, int i) {
  const GEO_DEF& g = g_geo;
  float s = 0.0f;
  const int nf = g.ncface(i);
  for (int k = 1; k <= nf; ++k) s += acoef(k, i) * y[g.cell2cell(k, i)];
  return ap(i) * y[i] - s;
}

// sum_k acoef(k, i) x(cell2cell(k, i)) + su(i) - ap(i) x(i).
inline float res_row(const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
                     const float* x, int i) {
  const GEO_DEF& g = g_geo;
  float s = 0.0f;
  const int nf = g.ncface(i);
  for (int k = 1; k <= nf; ++k) s += acoef(k, i) * x[g.cell2cell(k, i)];
  return s + su(i) - ap(i) * x[i];
}

void breakdown() { g_solv.convstat = 0; }

}  // namespace

void PBICGSTAB(int nit, const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
               Array1<float>& phi) {
  const int n = g_geo.ncells, nD = g_geo.ncellsD;
  CSR_ENSURE();
  g_wk.size(nD, n);
  g_solv_iterations = 0;
  // 1-based views; w spans all cells so that products read 0 at the dummy cells.
  float* w = g_wk.w.data() - 1;
  float* rhat = g_wk.rhat.data() - 1;
  float* r = g_wk.r.data() - 1;
  float* p = g_wk.p.data() - 1;
  float* v = g_wk.v.data() - 1;
  float* t = g_wk.t.data() - 1;
  float* x = phi.data() - 1;

  float res0 = 0.0f;
#pragma omp parallel for schedule(static) reduction(+ : res0)
  for (int i = 1; i <= n; ++i) {
    p[i] = v[i] = t[i] = 0.0f;
    const float ri = res_row(acoef, ap, su, x, i) + 1.0e-15f;
    r[i] = rhat[i] = ri;
    res0 += std::fabs(ri);
  }
  ILU_CR(acoef, ap);
  int ierr = 0;
  ILUTP(n, ierr);
  for (int i = 1; i <= nD; ++i) w[i] = 0.0f;
  if (nit <= 0) return;

  float rho_prev = 1.0f, alpha = 1.0f, omega = 1.0f;
  for (int it = 1;; ++it) {
    g_solv_iterations = it;
    const float rho = ADBK(n, rhat + 1, r + 1);
    const float beta = (rho * alpha) / (rho_prev * omega + 1.0e-15f);
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) p[i] = (p[i] - omega * v[i]) * beta + r[i];
    LUSOL(n, p + 1, w + 1);
    float sigma = 0.0f;
#pragma omp parallel for schedule(static) reduction(+ : sigma)
    for (int i = 1; i <= n; ++i) {
      v[i] = mat_row(acoef, ap, w, i);
      sigma += rhat[i] * v[i];
    }
    if (sigma == 0.0f || !std::isfinite(sigma)) return breakdown();
    alpha = rho / sigma;
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
      x[i] = x[i] + alpha * w[i];
      r[i] = r[i] - alpha * v[i];
    }
    LUSOL(n, r + 1, w + 1);
    float tr = 0.0f, tt = 0.0f;
#pragma omp parallel for schedule(static) reduction(+ : tr, tt)
    for (int i = 1; i <= n; ++i) {
      t[i] = mat_row(acoef, ap, w, i);
      tr += t[i] * r[i];
      tt += t[i] * t[i];
    }
    omega = tr / qmax(tt, 1.0e-15f);
    float res = 0.0f;
#pragma omp parallel for schedule(static) reduction(+ : res)
    for (int i = 1; i <= n; ++i) {
      x[i] = x[i] + omega * w[i];
      r[i] = r[i] - omega * t[i];
      res += std::fabs(r[i]);
    }
    if (!std::isfinite(res)) return breakdown();
    if (res / res0 < 0.001f || it >= nit) return;
    rho_prev = rho;
  }
}

void PGMRES(int nit, const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
            Array1<float>& phi) {
  constexpr int kRestart = 3;
  const int n = g_geo.ncells, nD = g_geo.ncellsD;
  CSR_ENSURE();
  g_wk.size(nD, n);
  g_solv_iterations = 0;
  float* w = g_wk.w.data() - 1;
  float* x = phi.data() - 1;
  float* V[kRestart + 2];
  for (int l = 1; l <= kRestart + 1; ++l) V[l] = g_wk.V[l - 1].data() - 1;

#pragma omp parallel for schedule(static)
  for (int i = 1; i <= nD; ++i) w[i] = 0.0f;
  COEF2CSR(acoef, ap);
  int ierr = 0;
  ILUTP(n, ierr);
  if (nit <= 0) return;

  float H[kRestart + 2][kRestart + 1] = {};  // H(1..4, 1..3)
  float cs[kRestart + 1] = {}, sn[kRestart + 1] = {}, gv[kRestart + 2] = {};
  float eps1 = 0.0f;
  for (int cyc = 1;; ++cyc) {
    float* V1 = V[1];
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) V1[i] = res_row(acoef, ap, su, x, i);
    float ss = 0.0f;
    for (int i = 1; i <= n; ++i) ss += V1[i] * V1[i];
    const float beta = std::sqrt(ss + 1.0e-15f);
    if (!std::isfinite(beta)) return breakdown();
    if (cyc == 1) eps1 = 0.001f * beta;
    AESMAK(n, 1.0f / (beta + 1.0e-15f), V1 + 1);
    gv[1] = beta;
    float rho = beta;
    int m = 0;
    for (int j = 1; j <= kRestart; ++j) {
      m = j;
      ++g_solv_iterations;
      LUSOL(n, V[j] + 1, w + 1);
      float* Vn = V[j + 1];
#pragma omp parallel for schedule(static)
      for (int i = 1; i <= n; ++i) Vn[i] = mat_row(acoef, ap, w, i);
      for (int l = 1; l <= j; ++l) {
        H[l][j] = ADBK(n, V[l] + 1, Vn + 1);
        AESMBPAK(n, -H[l][j], V[l] + 1, Vn + 1);
      }
      H[j + 1][j] = std::sqrt(ADAK(n, Vn + 1) + 1.0e-15f);
      AESMAK(n, 1.0f / qmax(H[j + 1][j], 1.0e-15f), Vn + 1);
      for (int l = 1; l <= j - 1; ++l) {
        const float h1 = H[l][j], h2 = H[l + 1][j];
        H[l][j] = cs[l] * h1 + sn[l] * h2;
        H[l + 1][j] = -sn[l] * h1 + cs[l] * h2;
      }
      float gamma = std::sqrt(H[j][j] * H[j][j] + H[j + 1][j] * H[j + 1][j]);
      if (gamma == 0.0f) gamma = 1.0e-15f;
      cs[j] = H[j][j] / gamma;
      sn[j] = H[j + 1][j] / gamma;
      gv[j + 1] = -sn[j] * gv[j];
      gv[j] = cs[j] * gv[j];
      H[j][j] = cs[j] * H[j][j] + sn[j] * H[j + 1][j];
      rho = std::fabs(gv[j + 1]);
      if (!std::isfinite(rho)) return breakdown();
      if (!(j < kRestart && rho > eps1)) break;
    }
    // Least-squares solution by back substitution; a zero diagonal is a breakdown.
    for (int l = m; l >= 1; --l) {
      if (H[l][l] == 0.0f) return breakdown();
    }
    gv[m] = gv[m] / H[m][m];
    for (int l = m - 1; l >= 1; --l) {
      float s = gv[l];
      for (int q = l + 1; q <= m; ++q) s -= H[l][q] * gv[q];
      gv[l] = s / H[l][l];
    }
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
      float s = 0.0f;
      for (int l = 1; l <= m; ++l) s += gv[l] * V[l][i];
      w[i] = s;
    }
    LUSOL(n, w + 1, w + 1);
    AEAPBK(n, x + 1, w + 1);
    if (rho <= eps1 || cyc >= nit) return;
  }
}

}  // namespace tqr
