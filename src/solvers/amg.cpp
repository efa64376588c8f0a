// Smoothed-aggregation algebraic multigrid (see amg.h).
#include "solvers/amg.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace tqr {

namespace {

constexpr int kDenseMax = 400;      // rows of a coarsest level solved by dense LU
constexpr int kMaxLevels = 32;
constexpr int kMinBlockRows = 4096;  // rows of a smoothing block at least (fewer: one block)
constexpr int kMaxBlocks = 64;       // smoothing blocks of a level at most
constexpr double kNullPivot = 1.0e-6;  // dense pivots below this times the largest entry are null
constexpr float kTheta = 0.25f;      // strength threshold against a row's largest off-diagonal
// Damping of the prolongation smoother times the bound of rho(D^-1 A): fewer Krylov steps on the
// seiche than the usual 4/3 (42 against 48 in 12 pressure solves at 10^6 cells).
constexpr float kOmega = 1.6f;
// Smoothing sweeps before and after the coarse correction: two take a third fewer Krylov steps
// than one on the example meshes and cost no more a solve at 10^6 cells.
constexpr int kSweeps = 2;

inline int block_start(int b, int n, int nb) {
  return static_cast<int>(static_cast<std::int64_t>(b) * n / nb);
}

template <bool kForward>
void block_sweep(int n, int nb, const int* ia, const int* ja, const float* a, const float* dinv, const float* b,
                 const float* in, float* out) {
#pragma omp for schedule(static)
  for (int blk = 0; blk < nb; ++blk) {
    const int b0 = block_start(blk, n, nb), b1 = block_start(blk + 1, n, nb);
    for (int q = 0; q < b1 - b0; ++q) {
      const int i = kForward ? b0 + q : b1 - 1 - q;
      float s = b[i];
      for (int k = ia[i]; k < ia[i + 1]; ++k) {
        const int j = ja[k];
        const bool done = kForward ? (j >= b0 && j < i) : (j > i && j < b1);
        if (done) s -= a[k] * out[j];
        else if (in) s -= a[k] * in[j];
      }
      out[i] = s * dinv[i];
    }
  }
}

// Sum of a row's off-diagonal magnitudes.
inline float offdiag_sum(const sa::OffDiag& A, int i) {
  float s = 0.0f;
  for (int k = A.ia[i]; k < A.ia[i + 1]; ++k) s += std::fabs(A.a[k]);
  return s;
}

inline bool degenerate(const sa::OffDiag& A, int i) {
  return offdiag_sum(A, i) > sa::kDegenerateRatio * std::fabs(A.d[i]);
}

}  // namespace

namespace sa {

int block_count(int n) { return std::clamp(n / kMinBlockRows, 1, kMaxBlocks); }

void sweep(bool forward, int n, int nb, const int* ia, const int* ja, const float* a, const float* dinv,
           const float* b, const float* in, float* out) {
  if (forward) block_sweep<true>(n, nb, ia, ja, a, dinv, b, in, out);
  else block_sweep<false>(n, nb, ia, ja, a, dinv, b, in, out);
}

OffDiag split_diagonal(int n, const int* ia, const int* ja, const float* a, float droptol) {
  OffDiag L;
  L.n = n;
  L.ia.assign(n + 1, 0);
  for (int i = 0; i < n; ++i) L.ia[i + 1] = L.ia[i] + (ia[i + 1] - ia[i] - 1);
  const long nnz = L.ia[n];
  L.ja.resize(nnz);
  L.a.resize(nnz);
  L.d.resize(n);
#pragma omp parallel for schedule(static)
  for (int i = 0; i < n; ++i) {
    int p = L.ia[i];
    float diag = 0.0f, mag = 0.0f;
    const int k1 = ia[i], k2 = ia[i + 1];
    for (int k = k1; k < k2; ++k) {
      const int j = ja[k - 1] - 1;
      mag += std::fabs(a[k - 1]);
      if (j == i) {
        diag = a[k - 1];
      } else {
        L.ja[p] = j;
        L.a[p] = a[k - 1];
        ++p;
      }
    }
    // A row the equation leaves empty gets the incomplete factorisation's small pivot.
    if (diag == 0.0f) diag = mag > 0.0f ? (droptol + 1.0e-4f) * mag / (k2 - k1) : 1.0f;
    L.d[i] = diag;
  }
  return L;
}

int aggregate(const OffDiag& L, std::vector<int>& agg) {
  const int nf = L.n;
  std::vector<float> amax(nf, 0.0f);
  for (int i = 0; i < nf; ++i)
    for (int k = L.ia[i]; k < L.ia[i + 1]; ++k) amax[i] = std::max(amax[i], std::fabs(L.a[k]));
  auto strong = [&](int i, int k) {
    const float v = std::fabs(L.a[k]);
    return v > 0.0f && v >= kTheta * amax[i];
  };
  agg.assign(nf, -1);
  for (int i = 0; i < nf; ++i) {
    bool any = false;
    for (int k = L.ia[i]; k < L.ia[i + 1] && !any; ++k) any = strong(i, k);
    if (!any) agg[i] = -2;  // isolated: smoothed only
  }
  // Roots whose strong neighbours are all free take them.
  int nc = 0;
  for (int i = 0; i < nf; ++i) {
    if (agg[i] != -1) continue;
    bool free = true;
    for (int k = L.ia[i]; k < L.ia[i + 1] && free; ++k) free = !(strong(i, k) && agg[L.ja[k]] >= 0);
    if (!free) continue;
    agg[i] = nc;
    for (int k = L.ia[i]; k < L.ia[i + 1]; ++k)
      if (strong(i, k) && agg[L.ja[k]] == -1) agg[L.ja[k]] = nc;
    ++nc;
  }
  // Left-over rows join their strongest aggregated neighbour's aggregate.
  {
    std::vector<int> join(agg);
    for (int i = 0; i < nf; ++i) {
      if (agg[i] != -1) continue;
      float best = -1.0f;
      for (int k = L.ia[i]; k < L.ia[i + 1]; ++k)
        if (strong(i, k) && agg[L.ja[k]] >= 0 && std::fabs(L.a[k]) > best) {
          best = std::fabs(L.a[k]);
          join[i] = agg[L.ja[k]];
        }
    }
    agg.swap(join);
  }
  // The rest form aggregates of their own.
  for (int i = 0; i < nf; ++i) {
    if (agg[i] != -1) continue;
    agg[i] = nc;
    for (int k = L.ia[i]; k < L.ia[i + 1]; ++k)
      if (strong(i, k) && agg[L.ja[k]] == -1) agg[L.ja[k]] = nc;
    ++nc;
  }
  return nc;
}

Rows smoothed_prolongation(const OffDiag& L, const std::vector<int>& agg, int /*nc*/) {
  const int nf = L.n;
  // Damping from a Gershgorin bound of D^-1 A over the rows that are not degenerate.
  float rho = 1.0f;
  for (int i = 0; i < nf; ++i) {
    const float s = offdiag_sum(L, i);
    if (s > kDegenerateRatio * std::fabs(L.d[i])) continue;
    rho = std::max(rho, 1.0f + s / std::fabs(L.d[i]));
  }
  const float omega = kOmega / rho;
  // Row i has at most one entry per neighbour plus its own: first gathered into slots
  // [L.ia[i] + i, L.ia[i + 1] + i + 1) of a scratch row store, then packed.
  std::vector<int> cnt(nf + 1, 0), tcol(L.ja.size() + nf);
  std::vector<float> tval(L.ja.size() + nf);
#pragma omp parallel for schedule(static)
  for (int i = 0; i < nf; ++i) {
    const int base = L.ia[i] + i;
    int m = 0;
    auto add = [&](int col, float v) {
      for (int q = 0; q < m; ++q)
        if (tcol[base + q] == col) {
          tval[base + q] += v;
          return;
        }
      tcol[base + m] = col;
      tval[base + m] = v;
      ++m;
    };
    if (degenerate(L, i)) {
      if (agg[i] >= 0) add(agg[i], 1.0f);
    } else {
      if (agg[i] >= 0) add(agg[i], 1.0f - omega);
      const float w = -omega * (1.0f / L.d[i]);
      for (int k = L.ia[i]; k < L.ia[i + 1]; ++k)
        if (agg[L.ja[k]] >= 0) add(agg[L.ja[k]], w * L.a[k]);
    }
    cnt[i] = m;
  }
  Rows P;
  P.ia.assign(nf + 1, 0);
  for (int i = 0; i < nf; ++i) P.ia[i + 1] = P.ia[i] + cnt[i];
  P.ja.resize(P.ia[nf]);
  P.a.resize(P.ia[nf]);
#pragma omp parallel for schedule(static)
  for (int i = 0; i < nf; ++i)
    for (int q = 0; q < cnt[i]; ++q) {
      P.ja[P.ia[i] + q] = tcol[L.ia[i] + i + q];
      P.a[P.ia[i] + q] = tval[L.ia[i] + i + q];
    }
  return P;
}

Rows transpose(const Rows& P, int nf, int nc) {
  Rows R;
  R.ia.assign(nc + 1, 0);
  R.ja.resize(P.ja.size());
  R.a.resize(P.ja.size());
  for (int c : P.ja) ++R.ia[c + 1];
  for (int c = 0; c < nc; ++c) R.ia[c + 1] += R.ia[c];
  std::vector<int> pos(R.ia.begin(), R.ia.end() - 1);
  for (int i = 0; i < nf; ++i)
    for (int q = P.ia[i]; q < P.ia[i + 1]; ++q) {
      const int p = pos[P.ja[q]]++;
      R.ja[p] = i;
      R.a[p] = P.a[q];
    }
  return R;
}

OffDiag galerkin(const OffDiag& L, const Rows& P, const Rows& R, int nc) {
  // Row by row, a count pass then a fill pass in the same order; sums in double.
  OffDiag C;
  C.n = nc;
  std::vector<int> ccnt(nc + 1, 0);
  C.d.assign(nc, 0.0f);
  for (int pass = 0; pass < 2; ++pass) {
#pragma omp parallel
    {
      std::vector<int> mark(nc, -1);
      std::vector<int> cols;
      std::vector<double> vals;
      cols.reserve(64);
      vals.reserve(64);
#pragma omp for schedule(static)
      for (int I = 0; I < nc; ++I) {
        cols.clear();
        vals.clear();
        double dI = 0.0;
        auto put = [&](int J, double v) {
          if (J == I) {
            dI += v;
          } else if (mark[J] < 0) {
            mark[J] = static_cast<int>(cols.size());
            cols.push_back(J);
            vals.push_back(v);
          } else {
            vals[mark[J]] += v;
          }
        };
        for (int q = R.ia[I]; q < R.ia[I + 1]; ++q) {
          const int i = R.ja[q];
          const double r = R.a[q];
          const double rd = r * L.d[i];
          for (int s = P.ia[i]; s < P.ia[i + 1]; ++s) put(P.ja[s], rd * P.a[s]);
          for (int k = L.ia[i]; k < L.ia[i + 1]; ++k) {
            const int j = L.ja[k];
            const double ra = r * L.a[k];
            for (int s = P.ia[j]; s < P.ia[j + 1]; ++s) put(P.ja[s], ra * P.a[s]);
          }
        }
        for (int J : cols) mark[J] = -1;
        if (pass == 0) {
          ccnt[I + 1] = static_cast<int>(cols.size());
        } else {
          const int p0 = C.ia[I];
          for (size_t q = 0; q < cols.size(); ++q) {
            C.ja[p0 + q] = cols[q];
            C.a[p0 + q] = static_cast<float>(vals[q]);
          }
          const float dv = static_cast<float>(dI);
          C.d[I] = dv != 0.0f ? dv : 1.0f;
        }
      }
    }
    if (pass == 0) {
      for (int I = 0; I < nc; ++I) ccnt[I + 1] += ccnt[I];
      C.ia = ccnt;
      C.ja.resize(C.ia[nc]);
      C.a.resize(C.ia[nc]);
    }
  }
  return C;
}

bool dense_lu(const OffDiag& Lc, std::vector<double>& lu, std::vector<int>& piv) {
  const int m = Lc.n;
  auto at = [&](int i, int j) -> double& { return lu[static_cast<size_t>(i) * m + j]; };
  lu.assign(static_cast<size_t>(m) * m, 0.0);
  piv.assign(m, 0);
  double amax = 0.0;
  for (int i = 0; i < m; ++i) {
    at(i, i) = Lc.d[i];
    for (int k = Lc.ia[i]; k < Lc.ia[i + 1]; ++k) at(i, Lc.ja[k]) += Lc.a[k];
    for (int j = 0; j < m; ++j) amax = std::max(amax, std::fabs(at(i, j)));
  }
  // A pivot below float round-off of the largest entry means a singular system (such as a
  // domain where every cell is dry and no storage term holds the level): an exact solve would
  // give huge values.
  const double tiny = kNullPivot * (amax > 0.0 ? amax : 1.0);
  for (int c = 0; c < m; ++c) {
    int p = c;
    for (int i = c + 1; i < m; ++i)
      if (std::fabs(at(i, c)) > std::fabs(at(p, c))) p = i;
    piv[c] = p;
    if (p != c)
      for (int j = 0; j < m; ++j) std::swap(at(c, j), at(p, j));
    const double pv = at(c, c);
    if (!(std::fabs(pv) >= tiny)) {
      lu.clear();
      piv.clear();
      return false;
    }
    for (int i = c + 1; i < m; ++i) {
      double& f = at(i, c);
      if (f == 0.0) continue;
      f /= pv;
      for (int j = c + 1; j < m; ++j) at(i, j) -= f * at(c, j);
    }
  }
  return true;
}

}  // namespace sa

void SaAmg::clear() {
  lv_.clear();
  lu_.clear();
  cw_.clear();
  piv_.clear();
}

double SaAmg::complexity() const {
  if (lv_.empty()) return 0.0;
  double s = 0.0;
  for (const Level& L : lv_) s += static_cast<double>(L.ja.size()) + L.n;
  return s / (static_cast<double>(lv_[0].ja.size()) + lv_[0].n);
}

// Appends a level of matrix A with its cycle work space.
void SaAmg::add_level(sa::OffDiag A) {
  Level& L = lv_.emplace_back();
  static_cast<sa::OffDiag&>(L) = std::move(A);
  const int n = L.n;
  L.dinv.resize(n);
  for (int i = 0; i < n; ++i) L.dinv[i] = 1.0f / L.d[i];
  L.b.assign(n, 0.0f);
  L.x.assign(n, 0.0f);
  L.res.assign(n, 0.0f);
  L.t.assign(n, 0.0f);
  L.u.assign(n, 0.0f);
  L.nblk = sa::block_count(n);
}

void SaAmg::build(int n, const int* ia, const int* ja, const float* a, float droptol) {
  clear();
  if (n <= 0) return;
  lv_.reserve(kMaxLevels);
  add_level(sa::split_diagonal(n, ia, ja, a, droptol));
  std::vector<int> agg;
  while (lv_.back().n > kDenseMax && static_cast<int>(lv_.size()) < kMaxLevels) {
    Level& L = lv_.back();
    const int nc = sa::aggregate(L, agg);
    if (nc == 0 || nc > L.n - L.n / 8) break;  // coarsening stalled: this level is the coarsest
    L.p = sa::smoothed_prolongation(L, agg, nc);
    L.r = sa::transpose(L.p, L.n, nc);
    sa::OffDiag C = sa::galerkin(L, L.p, L.r, nc);
    add_level(std::move(C));
  }
  // The coarsest level is solved directly when it is small and not singular, else smoothed.
  if (lv_.back().n <= kDenseMax && sa::dense_lu(lv_.back(), lu_, piv_)) cw_.assign(lv_.back().n, 0.0);
}

void SaAmg::coarse_solve(Level& L, float* xout) {
  const int m = L.n;
  if (!lu_.empty()) {
#pragma omp single
    {
      double* w = cw_.data();
      for (int i = 0; i < m; ++i) w[i] = L.b[i];
      for (int c = 0; c < m; ++c)
        if (piv_[c] != c) std::swap(w[c], w[piv_[c]]);
      for (int i = 1; i < m; ++i) {
        const double* row = &lu_[static_cast<size_t>(i) * m];
        double s = w[i];
        for (int j = 0; j < i; ++j) s -= row[j] * w[j];
        w[i] = s;
      }
      for (int i = m - 1; i >= 0; --i) {
        const double* row = &lu_[static_cast<size_t>(i) * m];
        double s = w[i];
        for (int j = i + 1; j < m; ++j) s -= row[j] * w[j];
        w[i] = s / row[i];
      }
      for (int i = 0; i < m; ++i) xout[i] = static_cast<float>(w[i]);
    }
    return;
  }
  // Coarsening stalled or the level is singular: a forward and a backward sweep.
  block_sweep<true>(m, L.nblk, L.ia.data(), L.ja.data(), L.a.data(), L.dinv.data(), L.b.data(), nullptr, L.x.data());
  block_sweep<false>(m, L.nblk, L.ia.data(), L.ja.data(), L.a.data(), L.dinv.data(), L.b.data(), L.x.data(), xout);
}

void SaAmg::cycle(int l, float* xout) {
  Level& L = lv_[l];
  if (l + 1 == static_cast<int>(lv_.size())) return coarse_solve(L, xout);
  Level& C = lv_[l + 1];
  const int n = L.n, nb = L.nblk;
  const int* ia = L.ia.data();
  const int* ja = L.ja.data();
  const float* a = L.a.data();
  const float* b = L.b.data();
  const float* d = L.d.data();
  const float* dinv = L.dinv.data();
  float* r = L.res.data();
  // Pre-smoothing: forward from zero, then sweeps alternating in direction.
  float* x = L.x.data();
  float* y = L.u.data();
  block_sweep<true>(n, nb, ia, ja, a, dinv, b, nullptr, x);
  for (int s = 1; s < kSweeps; ++s) {
    if (s % 2) block_sweep<false>(n, nb, ia, ja, a, dinv, b, x, y);
    else block_sweep<true>(n, nb, ia, ja, a, dinv, b, x, y);
    std::swap(x, y);
  }
#pragma omp for schedule(static)
  for (int i = 0; i < n; ++i) {
    float s = b[i] - d[i] * x[i];
    for (int k = ia[i]; k < ia[i + 1]; ++k) s -= a[k] * x[ja[k]];
    r[i] = s;
  }
  {
    const int* ria = L.r.ia.data();
    const int* rja = L.r.ja.data();
    const float* ra = L.r.a.data();
    float* cb = C.b.data();
#pragma omp for schedule(static)
    for (int I = 0; I < C.n; ++I) {
      float s = 0.0f;
      for (int q = ria[I]; q < ria[I + 1]; ++q) s += ra[q] * r[rja[q]];
      cb[I] = s;
    }
  }
  cycle(l + 1, C.t.data());
  {
    const int* pia = L.p.ia.data();
    const int* pja = L.p.ja.data();
    const float* pa = L.p.a.data();
    const float* cx = C.t.data();
#pragma omp for schedule(static)
    for (int i = 0; i < n; ++i) {
      float s = x[i];
      for (int q = pia[i]; q < pia[i + 1]; ++q) s += pa[q] * cx[pja[q]];
      x[i] = s;
    }
  }
  // Post-smoothing: the pre-smoothing's sweeps in the other order (backward first), the last
  // sweep into xout.
  for (int s = 0; s < kSweeps; ++s) {
    float* out = s + 1 == kSweeps ? xout : y;
    if (s % 2 == 0) block_sweep<false>(n, nb, ia, ja, a, dinv, b, x, out);
    else block_sweep<true>(n, nb, ia, ja, a, dinv, b, x, out);
    std::swap(x, y);
  }
}

void SaAmg::apply(float s, float* y, bool store, float* x) {
  Level& L = lv_[0];
  const int n = L.n;
  float* b = L.b.data();
#pragma omp for schedule(static)
  for (int i = 0; i < n; ++i) {
    const float q = s * y[i];
    if (store) y[i] = q;
    b[i] = q;
  }
  cycle(0, x);
}

}  // namespace tqr
