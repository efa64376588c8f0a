// Five-point solvers: strongly implicit procedure, incomplete-Cholesky conjugate gradients and
// incomplete-Cholesky BiCGSTAB. Only faces 1..4 take part; the factorisations run through the
// cells in increasing number, which the Cartesian numbering makes a valid elimination order.
#include <omp.h>

#include <algorithm>
#include <cmath>

#include "geospatial/geo.h"
#include "solvers/solvers.h"
#include "solvers/solvers_lib.h"

namespace tqr {

namespace {

// Work vectors over 1..ncellsD (module buffers).
struct FiveWork {
  Array1<float> r, rhat, p, v, t, y, d, b3, b4, u1, u2, w, z;
  void size(long n) {
    for (Array1<float>* a : {&r, &rhat, &p, &v, &t, &y, &d, &b3, &b4, &u1, &u2, &w, &z}) ensure_size(*a, n);
  }
} g_w5;

Array1<float> g_partial;  // per-thread partial sums of SIP5

inline int nb(int k, int i) { return g_geo.cell2cell(k, i); }

// r = su + sum_k acoef(k) phi(c_k) - ap phi over the active cells; returns sum |r|.
float residual5(const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
                const Array1<float>& phi, Array1<float>& r) {
  const int n = g_geo.ncells;
  float s = 0.0f;
#pragma omp parallel for schedule(static) reduction(+ : s)
  for (int i = 1; i <= n; ++i) {
    const float ri = su(i) + acoef(1, i) * phi(nb(1, i)) + acoef(2, i) * phi(nb(2, i)) +
                     acoef(3, i) * phi(nb(3, i)) + acoef(4, i) * phi(nb(4, i)) - ap(i) * phi(i);
    r(i) = ri;
    s += std::fabs(ri);
  }
  return s;
}

// q = A x over the active cells (x holds 0 at the dummy cells).
inline float ax5(const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& x, int i) {
  return ap(i) * x(i) - acoef(1, i) * x(nb(1, i)) - acoef(2, i) * x(nb(2, i)) - acoef(3, i) * x(nb(3, i)) -
         acoef(4, i) * x(nb(4, i));
}

// Coupling of row i's lower face k (3 or 4) times the coupling back from the lower neighbour j
// (its upper face 1 or 2 that leads to i); 0 when j is a dummy cell.
inline float lower_product(const Array2<float>& acoef, int k, int i) {
  const int j = nb(k, i);
  if (j > g_geo.ncells) return 0.0f;
  const float back = nb(1, j) == i ? acoef(1, j) : nb(2, j) == i ? acoef(2, j) : 0.0f;
  return acoef(k, i) * back;
}

// Inverse pivots d (0 at the dummy cells, which the caller has set) of the incomplete
// factorisation: d(i) = 1 / max(ap(i) - sum over the lower neighbours j of a(i,j) a(j,i) d(j),
// 0.001) + eps. The product of the two couplings, not the square of the row's own, keeps the
// pivots those of the matrix where its rows and columns differ: a dry cell's row takes its wet (or
// nearer) neighbours while theirs leave it out, and the square would take from its pivot what the
// neighbour's elimination never passes on, down to zero or below along a chain of such cells.
// On a symmetric matrix both forms are the same number. The floor guards the pivot of a closed
// block of dry cells, whose rows sum to zero.
void factor5(const Array2<float>& acoef, const Array1<float>& ap, float eps, Array1<float>& d) {
  const int n = g_geo.ncells;
  for (int i = 1; i <= n; ++i)
    d(i) = 1.0f / std::max(ap(i) - lower_product(acoef, 4, i) * d(nb(4, i)) - lower_product(acoef, 3, i) * d(nb(3, i)),
                           0.001f) +
           eps;
}

// w = M^-1 v with the incomplete Cholesky factor of inverse pivots d; `eps` is added to d in the
// scaling step (0 for ICCG5, 1e-20 for ICCGSTAB5).
void precond5(const Array2<float>& acoef, const Array1<float>& d, float eps, const Array1<float>& v,
              Array1<float>& w) {
  const int n = g_geo.ncells;
  for (int i = 1; i <= n; ++i) w(i) = (v(i) + acoef(4, i) * w(nb(4, i)) + acoef(3, i) * w(nb(3, i))) * d(i);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) w(i) = w(i) / (d(i) + eps);
  for (int i = n; i >= 1; --i) w(i) = (w(i) + acoef(2, i) * w(nb(2, i)) + acoef(1, i) * w(nb(1, i))) * d(i);
}

// Stopping rule of ICCG5 and SIP5 after iteration L with residual ratio `ratio`: converged (not
// before iteration nit/2 + 1), diverged (ratio above 10 or not a number; convstat = 0) or out of
// iterations.
bool stop5(int L, int nit, float ratio) {
  if (L > nit / 2 && std::isless(ratio, 0.001f)) return true;
  if (!std::islessequal(ratio, 10.0f)) {
    g_solv.convstat = 0;
    return true;
  }
  return L >= nit;
}

}  // namespace

bool fivepoint_grid() {
  const GEO_DEF& g = g_geo;
  if (g.ncellpoly > 0 || g.ncelljoint > 0 || g.ncellsimple != g.ncells) return false;
  if (g.ncells > 0 && g.nfacemax < 4) return false;
  for (int i = 1; i <= g.ncells; ++i) {
    if (g.ncface(i) != 4) return false;
    for (int k = 1; k <= 4; ++k) {
      const int j = g.cell2cell(k, i);
      if (j > g.ncells) continue;
      if ((k >= 3 && j >= i) || (k <= 2 && j <= i)) return false;
    }
  }
  return true;
}

int ICCG5(int nit, const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
           Array1<float>& phi) {
  const int n = g_geo.ncells, nD = g_geo.ncellsD;
  g_w5.size(nD);
  Array1<float>&r = g_w5.r, &z = g_w5.z, &d = g_w5.d, &p = g_w5.p;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= nD; ++i) d(i) = z(i) = p(i) = 0.0f;
  const float r0 = residual5(acoef, ap, su, phi, r);
  factor5(acoef, ap, 0.0f, d);
  if (nit < 1) return 0;
  float rho_old = 1.0e20f;
  for (int L = 1;; ++L) {
    precond5(acoef, d, 0.0f, r, z);
    float rho = 0.0f;
#pragma omp parallel for schedule(static) reduction(+ : rho)
    for (int i = 1; i <= n; ++i) rho += r(i) * z(i);
    const float beta = rho / qmax(rho_old, 1.0e-10f);
    float sigma = 0.0f;
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) p(i) = z(i) + beta * p(i);
#pragma omp parallel for schedule(static) reduction(+ : sigma)
    for (int i = 1; i <= n; ++i) {
      z(i) = ax5(acoef, ap, p, i);
      sigma += p(i) * z(i);
    }
    const float alpha = rho / qmax(sigma, 1.0e-10f);
    float res = 0.0f;
#pragma omp parallel for schedule(static) reduction(+ : res)
    for (int i = 1; i <= n; ++i) {
      phi(i) += alpha * p(i);
      r(i) -= alpha * z(i);
      res += std::fabs(r(i));
    }
    if (stop5(L, nit, res / qmax(r0, 1.0e-10f))) return L;
    rho_old = rho;
  }
}

int ICCGSTAB5(int nit, const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
               Array1<float>& phi) {
  const int n = g_geo.ncells, nD = g_geo.ncellsD;
  g_w5.size(nD);
  Array1<float>&r = g_w5.r, &rhat = g_w5.rhat, &p = g_w5.p, &v = g_w5.v, &t = g_w5.t, &y = g_w5.y,
  &d = g_w5.d;
  const float r0 = residual5(acoef, ap, su, phi, r);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= nD; ++i) d(i) = 0.0f;
  factor5(acoef, ap, 1.0e-20f, d);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= nD; ++i) {
    rhat(i) = i <= n ? r(i) : 0.0f;
    p(i) = y(i) = v(i) = t(i) = 0.0f;
  }
  if (nit < 1) return 0;
  float rho_old = 1.0f, alpha = 1.0f, omega = 1.0f;
  for (int L = 1;; ++L) {
    float rho = 0.0f;
#pragma omp parallel for schedule(static) reduction(+ : rho)
    for (int i = 1; i <= n; ++i) rho += r(i) * rhat(i);
    const float beta = rho * alpha / (rho_old * omega + 1.0e-20f);
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) p(i) = r(i) + beta * (p(i) - omega * v(i));
    precond5(acoef, d, 1.0e-20f, p, y);
    float vr = 0.0f;
#pragma omp parallel for schedule(static) reduction(+ : vr)
    for (int i = 1; i <= n; ++i) {
      v(i) = ax5(acoef, ap, y, i);
      vr += v(i) * rhat(i);
    }
    alpha = rho / (vr + 1.0e-20f);
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
      phi(i) += alpha * y(i);
      r(i) = r(i) - alpha * v(i);
    }
    precond5(acoef, d, 1.0e-20f, r, y);
    float ts = 0.0f, tt = 0.0f;
#pragma omp parallel for schedule(static) reduction(+ : ts, tt)
    for (int i = 1; i <= n; ++i) {
      t(i) = ax5(acoef, ap, y, i);
      ts += t(i) * r(i);
      tt += t(i) * t(i);
    }
    omega = ts / (tt + 1.0e-20f);
    float res = 0.0f;
#pragma omp parallel for schedule(static) reduction(+ : res)
    for (int i = 1; i <= n; ++i) {
      phi(i) += omega * y(i);
      r(i) = r(i) - omega * t(i);
      res += std::fabs(r(i));
    }
    if (std::isless(res / qmax(r0, 1.0e-10f), 0.001f) || L >= nit) return L;
    rho_old = rho;
  }
}

int SIP5(int nit, const Array2<float>& acoef, const Array1<float>& ap, const Array1<float>& su,
          Array1<float>& phi) {
  const int n = g_geo.ncells, nD = g_geo.ncellsD;
  g_w5.size(nD);
  Array1<float>&b3 = g_w5.b3, &b4 = g_w5.b4, &d = g_w5.d, &u1 = g_w5.u1, &u2 = g_w5.u2, &w = g_w5.w,
  &r = g_w5.r;
  constexpr float alpha = 0.92f;
#pragma omp parallel for schedule(static) if (nD - n >= 1001)
  for (int i = n + 1; i <= nD; ++i) b3(i) = b4(i) = d(i) = u1(i) = u2(i) = w(i) = 0.0f;
  for (int i = 1; i <= n; ++i) {
    const int c3 = nb(3, i), c4 = nb(4, i);
    b3(i) = -acoef(3, i) / (1.0f + alpha * u2(c3));
    b4(i) = -acoef(4, i) / (1.0f + alpha * u1(c4));
    const float P1 = alpha * b3(i) * u2(c3), P2 = alpha * b4(i) * u1(c4);
    d(i) = 1.0f / (ap(i) + P1 + P2 - b3(i) * u1(c3) - b4(i) * u2(c4));
    u2(i) = (-acoef(2, i) - P1) * d(i);
    u1(i) = (-acoef(1, i) - P2) * d(i);
  }
  if (nit < 1) return 0;
  float rms1 = 0.0f;
  for (int L = 1;; ++L) {
    // Partial sums per thread, added in thread order so that a run repeats bit for bit.
    ensure_size(g_partial, omp_get_max_threads());
    g_partial.fill(0.0f);
    float* partial = g_partial.data();
#pragma omp parallel
    {
      float part = 0.0f;
#pragma omp for schedule(static)
      for (int i = 1; i <= n; ++i) {
        const float ri = su(i) + acoef(1, i) * phi(nb(1, i)) + acoef(2, i) * phi(nb(2, i)) +
                         acoef(3, i) * phi(nb(3, i)) + acoef(4, i) * phi(nb(4, i)) - ap(i) * phi(i);
        r(i) = ri;
        part += ri * ri;
      }
      partial[omp_get_thread_num()] = part;
    }
    float S = 0.0f;
    for (long q = 0; q < g_partial.size(); ++q) S += partial[q];
    const float rms = std::sqrt(S / static_cast<float>(n));
    if (L == 1) rms1 = rms;
    for (int i = 1; i <= n; ++i) w(i) = (r(i) - b3(i) * w(nb(3, i)) - b4(i) * w(nb(4, i))) * d(i);
    for (int i = n; i >= 1; --i) w(i) = w(i) - u1(i) * w(nb(1, i)) - u2(i) * w(nb(2, i));
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) phi(i) += w(i);
    // The ratio measures the residual before this iteration's correction.
    if (stop5(L, nit, rms / qmax(rms1, 1.0e-6f))) return L;
  }
}

}  // namespace tqr
