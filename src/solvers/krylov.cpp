// Preconditioned BiCGSTAB and restarted GMRES(3) on the cell equation, each solve one parallel
// region. Products with the matrix use the cell coefficients directly; the preconditioner is
// settled per equation by PRECOND_SETUP. Sums are fixed-block sums, so no result depends on the
// thread count.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "geospatial/geo.h"
#include "solvers/solvers.h"
#include "solvers/solvers_lib.h"

namespace tqr {

namespace {

// Work vectors: w over 1..ncellsD (dummy part kept 0), the others over the active cells. Each
// solver sizes only its own vectors (a run that uses one of them keeps no storage of the other).
struct KrylovWork {
  Array1<float> w, rhat, r, p, v, t;  // BiCGSTAB
  Array1<float> V[4];
  Array1<float> Z[3];   // GMRES: the preconditioned basis vectors, over 1..ncellsD like w
  Array1<double> part;  // block sums: two halves of two values per block
  void size_bicgstab(long nD, long n) {
    ensure_size(w, nD);
    for (Array1<float>* a : {&rhat, &r, &p, &v, &t}) ensure_size(*a, n);
    ensure_size(part, 4L * sum_blocks(static_cast<int>(n)));
  }
  void size_gmres(long nD, long n) {
    for (Array1<float>& z : Z) ensure_size(z, nD);
    for (Array1<float>& a : V) ensure_size(a, n);
    ensure_size(part, 4L * sum_blocks(static_cast<int>(n)));
  }
} g_wk;

// Sums inside a parallel region: each block of kSumBlock cells writes its partial sums (up to
// two) to P[2b], P[2b + 1]; after the barrier that ends the loop every thread adds them in block
// order. Successive sums alternate between the two halves of the buffer, so the next sum's
// blocks never overwrite values a slower thread is still adding (the sum after that starts only
// behind another barrier).
struct BlockSums {
  double* part;
  int nb;
  int flip = 0;
  double* next() {
    double* P = part + (flip ? 2L * nb : 0L);
    flip ^= 1;
    return P;
  }
  float total(const double* P, int k) const {
    double s = 0.0;
    for (int b = 0; b < nb; ++b) s += P[2 * b + k];
    return static_cast<float>(s);
  }
};

inline int block_first(int b) { return b * kSumBlock + 1; }
inline int block_last(int b, int n) { return std::min(n, (b + 1) * kSumBlock); }

// Raw views of the cell equation for the row products.
struct Rows {
  Raw2<const float> a;
  Raw2<const int> c;
  const int* nf;
  const float* ap;
  const float* su;
  Rows(const Array2<float>& acoef, const Array1<float>& apa, const Array1<float>& sua)
      : a(raw2(acoef)), c(raw2(std::as_const(g_geo.cell2cell))), nf(raw1(g_geo.ncface)), ap(raw1(apa)), su(raw1(sua)) {}
  // (M y)(i) = ap(i) y(i) - sum_k acoef(k, i) y(cell2cell(k, i)).
  float mat(const float* y, int i) const { return ap[i] * y[i] - face_sum(a.col(i), c.col(i), nf[i], y); }
  // sum_k acoef(k, i) x(cell2cell(k, i)) + su(i) - ap(i) x(i).
  float res(const float* x, int i) const { return face_sum(a.col(i), c.col(i), nf[i], x) + su[i] - ap[i] * x[i]; }
};

void breakdown() { g_solv.convstat = 0; }

// The BiCGSTAB vectors (1-based) and the passes over them; each pass is a worksharing loop of
// the caller's parallel region whose block sums go to P (two values per block).
struct Bicg {
  float *w, *rhat, *r, *p, *v, *t, *x;
  const Rows& M;
  int n, nb;
  // Clears p, v, t and sets r = rhat = the residual (raised by 1e-15); sums |r| and (r, r).
  void start(double* P) const {
#pragma omp for schedule(static)
    for (int b = 0; b < nb; ++b) {
      double s0 = 0.0, s1 = 0.0;
      for (int i = block_first(b), e = block_last(b, n); i <= e; ++i) {
        p[i] = v[i] = t[i] = 0.0f;
        const float ri = M.res(x, i) + 1.0e-15f;
        r[i] = rhat[i] = ri;
        s0 += std::fabs(ri);
        s1 += static_cast<double>(ri) * ri;
      }
      P[2 * b] = s0;
      P[2 * b + 1] = s1;
    }
  }
  // v = M w; sums (rhat, v).
  void direction(double* P) const {
#pragma omp for schedule(static)
    for (int b = 0; b < nb; ++b) {
      double s = 0.0;
      for (int i = block_first(b), e = block_last(b, n); i <= e; ++i) {
        v[i] = M.mat(w, i);
        s += static_cast<double>(rhat[i]) * v[i];
      }
      P[2 * b] = s;
    }
  }
  // t = M w; sums (t, r) and (t, t).
  void stabilise(double* P) const {
#pragma omp for schedule(static)
    for (int b = 0; b < nb; ++b) {
      double tr = 0.0, tt = 0.0;
      for (int i = block_first(b), e = block_last(b, n); i <= e; ++i) {
        t[i] = M.mat(w, i);
        tr += static_cast<double>(t[i]) * r[i];
        tt += static_cast<double>(t[i]) * t[i];
      }
      P[2 * b] = tr;
      P[2 * b + 1] = tt;
    }
  }
  // The update, the residual's magnitude and the next (rhat, r) in one pass.
  void update(double* P, float omega) const {
#pragma omp for schedule(static)
    for (int b = 0; b < nb; ++b) {
      double s0 = 0.0, s1 = 0.0;
      for (int i = block_first(b), e = block_last(b, n); i <= e; ++i) {
        x[i] = x[i] + omega * w[i];
        r[i] = r[i] - omega * t[i];
        s0 += std::fabs(r[i]);
        s1 += static_cast<double>(rhat[i]) * r[i];
      }
      P[2 * b] = s0;
      P[2 * b + 1] = s1;
    }
  }
};

}  // namespace

int PBICGSTAB(int nit, const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
               Array1<float>& phi, const SOLVE_CALL& call) {
  const int n = g_geo.ncells, nD = g_geo.ncellsD;
  CSR_ENSURE();
  g_wk.size_bicgstab(nD, n);
  PRECOND_SETUP(call, acoef, ap);
  if (nit <= 0) {
    PRECOND_DONE(call, 0);
    return 0;
  }
  const Rows M(acoef, ap, su);
  // 1-based views; w spans all cells so that products read 0 at the dummy cells.
  const Bicg B{g_wk.w.data() - 1, g_wk.rhat.data() - 1, g_wk.r.data() - 1, g_wk.p.data() - 1,
               g_wk.v.data() - 1,  g_wk.t.data() - 1,    phi.data() - 1,    M,
               n,                  sum_blocks(n)};
  float *w = B.w, *r = B.r, *p = B.p, *v = B.v, *x = B.x;
  double* part = g_wk.part.data();
  int iters = 0;
  bool broke = false;
#pragma omp parallel
  {
    BlockSums sums{part, B.nb};
    int my_iters = 0;
    bool my_broke = false;
#pragma omp for schedule(static) nowait
    for (int i = n + 1; i <= nD; ++i) w[i] = 0.0f;
    double* P = sums.next();
    B.start(P);
    const float res0 = sums.total(P, 0);
    float rho = sums.total(P, 1);

    float rho_prev = 1.0f, alpha = 1.0f, omega = 1.0f;
    for (int it = 1;; ++it) {
      my_iters = it;
      const float beta = (rho * alpha) / (rho_prev * omega + 1.0e-15f);
#pragma omp for schedule(static)
      for (int i = 1; i <= n; ++i) p[i] = (p[i] - omega * v[i]) * beta + r[i];
      PRECOND_APPLY(n, p + 1, w + 1);
      P = sums.next();
      B.direction(P);
      const float sigma = sums.total(P, 0);
      if (sigma == 0.0f || !std::isfinite(sigma)) {
        my_broke = true;
        break;
      }
      alpha = rho / sigma;
#pragma omp for schedule(static)
      for (int i = 1; i <= n; ++i) {
        x[i] = x[i] + alpha * w[i];
        r[i] = r[i] - alpha * v[i];
      }
      PRECOND_APPLY(n, r + 1, w + 1);
      P = sums.next();
      B.stabilise(P);
      omega = sums.total(P, 0) / qmax(sums.total(P, 1), 1.0e-15f);
      P = sums.next();
      B.update(P, omega);
      const float res = sums.total(P, 0);
      if (!std::isfinite(res)) {
        my_broke = true;
        break;
      }
      if (res / res0 < call.reltarget || it >= nit) break;
      rho_prev = rho;
      rho = sums.total(P, 1);
    }
#pragma omp master
    {
      iters = my_iters;
      broke = my_broke;
    }
  }
  PRECOND_DONE(call, 2 * iters);
  if (broke) breakdown();
  return iters;
}

namespace {

constexpr int kRestart = 3;

// One thread's copy of the small GMRES problem: the Hessenberg matrix H(1..4, 1..3), the Givens
// rotations and the rotated right-hand side. Every thread solves it alike (same sums, same
// operations), so all threads take the same branches without a serial section.
struct Hessenberg {
  float H[kRestart + 2][kRestart + 1] = {};
  float cs[kRestart + 1] = {}, sn[kRestart + 1] = {}, gv[kRestart + 2] = {};

  // Rotates column j by the earlier rotations, makes and applies its own; returns the new
  // residual norm |gv(j + 1)|.
  float rotate(int j) {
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
    return std::fabs(gv[j + 1]);
  }
  // Least-squares solution of the first m columns by back substitution into gv; false on a zero
  // diagonal (a breakdown).
  bool solve(int m) {
    bool zero = false;
    for (int l = m; l >= 1; --l) zero = zero || H[l][l] == 0.0f;
    if (zero) return false;
    gv[m] = gv[m] / H[m][m];
    for (int l = m - 1; l >= 1; --l) {
      float s = gv[l];
      for (int q = l + 1; q <= m; ++q) s -= H[l][q] * gv[q];
      gv[l] = s / H[l][l];
    }
    return true;
  }
};

// The GMRES basis V(1..4) over the active cells, Z(j) = M^-1 V(j) over all cells, and the passes
// over them (worksharing loops of the caller's parallel region).
struct Gmres {
  float* V[kRestart + 2];
  float* Z[kRestart + 1];
  float* x;
  const Rows& M;
  int n, nb;
  // V1 = the residual; returns (V1, V1).
  float residual(BlockSums& sums) const {
    float* V1 = V[1];
    double* P = sums.next();
#pragma omp for schedule(static)
    for (int b = 0; b < nb; ++b) {
      double s = 0.0;
      for (int i = block_first(b), e = block_last(b, n); i <= e; ++i) {
        const float ri = M.res(x, i);
        V1[i] = ri;
        s += static_cast<double>(ri) * ri;
      }
      P[2 * b] = s;
    }
    return sums.total(P, 0);
  }
  // V(j + 1) = A Z(j) and (V1, V(j + 1)); then modified Gram-Schmidt, each pass subtracting one
  // vector and taking the next product. Fills H(1..j, j) and returns (V(j + 1), V(j + 1)).
  float arnoldi(BlockSums& sums, Hessenberg& hs, int j) const {
    const float* w = Z[j];
    const float* V1 = V[1];
    float* Vn = V[j + 1];
    double* P = sums.next();
#pragma omp for schedule(static)
    for (int b = 0; b < nb; ++b) {
      double s = 0.0;
      for (int i = block_first(b), e = block_last(b, n); i <= e; ++i) {
        const float q = M.mat(w, i);
        Vn[i] = q;
        s += static_cast<double>(V1[i]) * q;
      }
      P[2 * b] = s;
    }
    hs.H[1][j] = sums.total(P, 0);
    float hnorm2 = 0.0f;
    for (int l = 2; l <= j + 1; ++l) {
      const float h = -hs.H[l - 1][j];
      const float* Vp = V[l - 1];
      const bool last = l > j;
      const float* Vl = last ? Vn : V[l];
      P = sums.next();
#pragma omp for schedule(static)
      for (int b = 0; b < nb; ++b) {
        double s = 0.0;
        const int i0 = block_first(b), e = block_last(b, n);
        if (last) {
          for (int i = i0; i <= e; ++i) {
            const float q = h * Vp[i] + Vn[i];
            Vn[i] = q;
            s += static_cast<double>(q) * q;
          }
        } else {
          for (int i = i0; i <= e; ++i) {
            const float q = h * Vp[i] + Vn[i];
            Vn[i] = q;
            s += static_cast<double>(Vl[i]) * q;
          }
        }
        P[2 * b] = s;
      }
      if (last) hnorm2 = sums.total(P, 0);
      else hs.H[l][j] = sums.total(P, 0);
    }
    return hnorm2;
  }
  // x += sum_l gv(l) Z(l) over the first m basis vectors.
  void update(const float* gv, int m) const {
    if (m == kRestart) {
      // The full cycle with the basis in named pointers, so the loop vectorises (same sums).
      const float g1 = gv[1], g2 = gv[2], g3 = gv[3];
      const float* __restrict Z1 = Z[1];
      const float* __restrict Z2 = Z[2];
      const float* __restrict Z3 = Z[3];
      float* __restrict xr = x;
#pragma omp for schedule(static)
      for (int i = 1; i <= n; ++i) {
        float s = 0.0f;
        s += g1 * Z1[i];
        s += g2 * Z2[i];
        s += g3 * Z3[i];
        xr[i] = xr[i] + s;
      }
    } else {
#pragma omp for schedule(static)
      for (int i = 1; i <= n; ++i) {
        float s = 0.0f;
        for (int l = 1; l <= m; ++l) s += gv[l] * Z[l][i];
        x[i] = x[i] + s;
      }
    }
  }
};

}  // namespace

int PGMRES(int nit, const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
            Array1<float>& phi, const SOLVE_CALL& call) {
  static_assert(kRestart == 3, "the full-cycle update names three basis vectors");
  const int n = g_geo.ncells, nD = g_geo.ncellsD;
  CSR_ENSURE();
  g_wk.size_gmres(nD, n);
  PRECOND_SETUP(call, acoef, ap);
  if (nit <= 0) {
    PRECOND_DONE(call, 0);
    return 0;
  }
  const Rows M(acoef, ap, su);
  // Z(j) = M^-1 V(j) is kept, so the update is a combination of them and needs no further
  // preconditioner solve (the same iterates as plain right preconditioning, up to rounding).
  Gmres G{{}, {}, phi.data() - 1, M, n, sum_blocks(n)};
  for (int l = 1; l <= kRestart + 1; ++l) G.V[l] = g_wk.V[l - 1].data() - 1;
  for (int l = 1; l <= kRestart; ++l) G.Z[l] = g_wk.Z[l - 1].data() - 1;
  double* part = g_wk.part.data();
  int steps = 0;
  bool broke = false;
#pragma omp parallel
  {
    BlockSums sums{part, G.nb};
    Hessenberg hs;
    float eps1 = 0.0f;
    int my_steps = 0;
    bool my_broke = false;
#pragma omp for schedule(static) nowait
    for (int i = n + 1; i <= nD; ++i) G.Z[1][i] = G.Z[2][i] = G.Z[3][i] = 0.0f;
    for (int cyc = 1;; ++cyc) {
      const float beta = std::sqrt(G.residual(sums) + 1.0e-15f);
      if (!std::isfinite(beta)) {
        my_broke = true;
        break;
      }
      if (cyc == 1) eps1 = call.reltarget * beta;
      // Each basis vector is normalised by the preconditioner's first pass over it (the first
      // by 1 / beta); the last one, never read, is left as it is.
      float scale = 1.0f / (beta + 1.0e-15f);
      hs.gv[1] = beta;
      float rho = beta;
      int m = 0;
      for (int j = 1; j <= kRestart; ++j) {
        m = j;
        ++my_steps;
        PRECOND_SCALE_APPLY(n, scale, G.V[j] + 1, G.Z[j] + 1);
        const float hnorm2 = G.arnoldi(sums, hs, j);
        hs.H[j + 1][j] = std::sqrt(hnorm2 + 1.0e-15f);
        scale = 1.0f / qmax(hs.H[j + 1][j], 1.0e-15f);
        rho = hs.rotate(j);
        if (!std::isfinite(rho)) {
          my_broke = true;
          break;
        }
        if (!(j < kRestart && rho > eps1)) break;
      }
      if (my_broke || !hs.solve(m)) {
        my_broke = true;
        break;
      }
      G.update(hs.gv, m);
      if (rho <= eps1 || cyc >= nit) break;
    }
#pragma omp master
    {
      steps = my_steps;
      broke = my_broke;
    }
  }
  PRECOND_DONE(call, steps);
  if (broke) breakdown();
  return steps;
}

}  // namespace tqr
