// Total-load correction factor btk: ratio of the sediment transport velocity to the depth-mean
// current, combining a suspended-load factor from a table of the concentration profile with the
// bed-load particle velocity, weighted by the suspended fraction of the capacity.
//
// The tables are built once from rows of known values (the profile factor at four roughness
// heights and eight profile parameters): each row is filled along the profile parameter by a
// monotone cubic (Fritsch-Carlson), and rows in between are linear in log(z0/h), so the table
// falls with the profile parameter, rises with z0/h and stays within the known values' range.
#include "sediment/sed_beta.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "flow/flow.h"
#include "friction/friction.h"
#include "friction/friction_lib.h"
#include "geospatial/geo.h"
#include "sediment/sed_lib.h"
#include "sediment/sediment.h"
#include "utilities/numerics.h"

namespace tqr {

namespace {

constexpr int kRows = 4, kCols = 8;

struct KnownTable {
  int n2;                             // nodes of axis 2
  float first2, step2;                // axis 2: first node and spacing
  int lastrow;                        // rows beyond it repeat it
  std::array<int, kRows> row;         // axis-1 node of each known row
  std::array<int, kCols> col;         // axis-2 node of each known column
  float v[kRows][kCols];
};

// Exponential profile: z0/h 1e-4, 1e-3, 5e-3, 0.012; Peclet number 0.01 .. 100.
const KnownTable kExp = {100, 0.01f, 1.01f, 120, {1, 10, 50, 120}, {1, 2, 3, 5, 10, 20, 50, 100},
                         {{0.999f, 0.966f, 0.933f, 0.873f, 0.777f, 0.683f, 0.567f, 0.492f},
                          {1.000f, 0.980f, 0.943f, 0.878f, 0.783f, 0.706f, 0.635f, 0.601f},
                          {1.000f, 1.000f, 1.000f, 0.970f, 0.898f, 0.849f, 0.814f, 0.800f},
                          {1.000f, 1.000f, 1.000f, 1.000f, 1.000f, 1.000f, 1.000f, 0.999f}}};
// Rouse profile: z0/h 1e-4, 1e-3, 5e-3, 0.0116; Rouse number 0.001 .. 9.951.
const KnownTable kRouse = {200, 0.001f, 0.05f, 116, {1, 10, 50, 116}, {1, 2, 6, 11, 21, 41, 101, 200},
                           {{0.998f, 0.988f, 0.936f, 0.844f, 0.612f, 0.435f, 0.414f, 0.414f},
                            {1.000f, 1.000f, 0.962f, 0.906f, 0.801f, 0.675f, 0.594f, 0.579f},
                            {1.000f, 1.000f, 1.000f, 1.000f, 0.954f, 0.890f, 0.828f, 0.806f},
                            {1.000f, 1.000f, 1.000f, 1.000f, 1.000f, 1.000f, 1.000f, 1.000f}}};

constexpr int kN1 = 120;
constexpr float kFirst1 = 1.0e-4f, kStep1 = 1.0e-4f;

// Monotone cubic through (x, y) evaluated at the integer nodes x(0) .. x(last): values at the
// nodes 1 .. n (x are node numbers).
std::vector<double> monotone_cubic(const std::array<int, kCols>& x, const float* y, int n) {
  std::array<double, kCols> h{}, d{}, m{};
  for (int k = 0; k + 1 < kCols; ++k) {
    h[k] = x[k + 1] - x[k];
    d[k] = (y[k + 1] - y[k]) / h[k];
  }
  auto sgn = [](double a) { return (a > 0) - (a < 0); };
  auto end_slope = [&](double h0, double h1, double d0, double d1) {
    double s = ((2.0 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
    if (sgn(s) != sgn(d0)) s = 0.0;
    else if (sgn(d0) != sgn(d1) && std::fabs(s) > std::fabs(3.0 * d0)) s = 3.0 * d0;
    return s;
  };
  m[0] = end_slope(h[0], h[1], d[0], d[1]);
  m[kCols - 1] = end_slope(h[kCols - 2], h[kCols - 3], d[kCols - 2], d[kCols - 3]);
  for (int k = 1; k + 1 < kCols; ++k) {
    if (d[k - 1] * d[k] <= 0.0) continue;
    const double w1 = 2.0 * h[k] + h[k - 1], w2 = h[k] + 2.0 * h[k - 1];
    m[k] = (w1 + w2) / (w1 / d[k - 1] + w2 / d[k]);
  }
  std::vector<double> out(static_cast<size_t>(n) + 1, 0.0);
  int k = 0;
  for (int node = 1; node <= n; ++node) {
    while (k + 2 < kCols && node > x[k + 1]) ++k;
    const double t = (node - x[k]) / h[k], t2 = t * t, t3 = t2 * t;
    out[static_cast<size_t>(node)] = (2 * t3 - 3 * t2 + 1) * y[k] + (t3 - 2 * t2 + t) * h[k] * m[k] +
                                     (-2 * t3 + 3 * t2) * y[k + 1] + (t3 - t2) * h[k] * m[k + 1];
  }
  return out;
}

void build(const KnownTable& t) {
  SED_DEF& s = g_sed;
  s.bsn1 = kN1;
  s.bsfirst1 = kFirst1;
  s.bsstep1 = kStep1;
  s.bsn2 = t.n2;
  s.bsfirst2 = t.first2;
  s.bsstep2 = t.step2;
  s.bsaxis1.resize(kN1);
  for (int m = 1; m <= kN1; ++m) s.bsaxis1(m) = kFirst1 + static_cast<float>(m - 1) * kStep1;
  s.bsaxis2.resize(t.n2);
  for (int m = 1; m <= t.n2; ++m) s.bsaxis2(m) = t.first2 + static_cast<float>(m - 1) * t.step2;

  std::array<std::vector<double>, kRows> rows;
  for (int r = 0; r < kRows; ++r) rows[static_cast<size_t>(r)] = monotone_cubic(t.col, t.v[r], t.n2);
  s.bstable.resize(kN1, t.n2, 0.0f);
  for (int m = 1; m <= kN1; ++m) {
    const int mm = std::min(m, t.lastrow);
    int r = 0;
    while (r + 2 < kRows && mm > t.row[static_cast<size_t>(r) + 1]) ++r;
    const double a = std::log(static_cast<double>(t.row[static_cast<size_t>(r)]));
    const double b = std::log(static_cast<double>(t.row[static_cast<size_t>(r) + 1]));
    const double w = std::clamp((std::log(static_cast<double>(mm)) - a) / (b - a), 0.0, 1.0);
    for (int j = 1; j <= t.n2; ++j) {
      const double lo = rows[static_cast<size_t>(r)][static_cast<size_t>(j)];
      const double hi = rows[static_cast<size_t>(r) + 1][static_cast<size_t>(j)];
      const double v = w >= 1.0 ? hi : (1.0 - w) * lo + w * hi;
      s.bstable(m, j) = static_cast<float>(std::clamp(v, 0.0, 1.0));
    }
  }
}

// Index (limited to 1 .. n - 1) and weight of a 1-based fractional position. The position is
// limited before it is converted, so a huge one cannot overflow the index; a non-finite one
// takes the edge node with weight 0.
void position(float u, int n, int& idx, float& w) {
  if (!std::isfinite(u)) {
    idx = (u > 0.0f) ? n - 1 : 1;
    w = 0.0f;
    return;
  }
  const float lim = std::clamp(u, 1.0f, static_cast<float>(n - 1));
  idx = static_cast<int>(lim);
  w = u - std::floor(u);
}

float lookup(float x1, float x2) {
  const SED_DEF& s = g_sed;
  int i, j;
  float fu, fv;
  position((x1 - s.bsfirst1) / s.bsstep1 + 1.0f, s.bsn1, i, fu);
  position((x2 - s.bsfirst2) / s.bsstep2 + 1.0f, s.bsn2, j, fv);
  const Array2<float>& T = s.bstable;
  return (1.0f - fv) * ((1.0f - fu) * T(i, j) + fu * T(i + 1, j)) +
         fv * ((1.0f - fu) * T(i, j + 1) + fu * T(i + 1, j + 1));
}

// One step of the correction factors; `rouse` picks the profile parameter.
void btk_step(bool rouse) {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const FRIC_DEF& fr = g_fric;
  const int n = g_geo.ncells, ns = s.nsed;
  const float g = f.grav, sg = s.sgrav;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (f.iwet(i) == 0) {
      for (int k = 1; k <= ns; ++k) {
        s.btk(i, k) = 1.0f;
        s.bsk(i, k) = 1.0f;
      }
      continue;
    }
    const float z = FRIC_NORMAPPROUGH(fr.uelwc(i), f.uv(i), fr.cfrict(i));
    const float man = fr.coefman(i) == 0.0f ? 1.0e-6f : fr.coefman(i);
    const float taus = std::pow(std::min(0.05f * std::pow(s.d50(i), 1.0f / 6.0f) / man, 1.0f), 1.5f) * fr.taub(i);
    const float U = std::max(f.uv(i), 1.0e-6f);
    for (int k = 1; k <= ns; ++k) {
      float bs;
      if (rouse) {
        const float Ro = s.wsfall(k) / (0.4f * fr.ustar(i));
        bs = BSLOGROUSE_TABLE(z, Ro);
      } else {
        const float P = s.wsfall(k) * f.h(i) / std::max(s.epsk(i, k), 1.0e-6f);
        bs = BSLOGEXP_TABLE(z, P);
      }
      s.bsk(i, k) = bs;
      const float ub = BEDVEL_VANRIJN_WU(g, taus, s.taucr(k), sg, s.diam(k));
      const float bb = std::max(std::min(ub / U, 1.0f), 0.2f);
      const float r = s.rsk(i, k);
      const float bt = 1.0f / ((1.0f - r) / bb + r / bs);
      s.btk(i, k) = std::min(std::max(bt, 0.1f), 1.0f);
    }
  }
}

}  // namespace

void BS_INIT() { build(g_sed.btkprofile == 1 ? kExp : kRouse); }

float BSLOGEXP_TABLE(float x1, float x2) { return lookup(x1, x2); }
float BSLOGROUSE_TABLE(float x1, float x2) { return lookup(x1, x2); }

float BSLOGEXP(float a, float P) {
  // Exponentials of P overflow single precision beyond P 88, so the sum is formed in double.
  const double L = std::log(1.0 / a);
  const double e1 = std::exp(30.0 * a * P), e2 = std::exp(static_cast<double>(P));
  const double r = e1 / ((L - 1.0) * (1.0 - e1 / e2)) *
                   ((-E1X(P) - L / e2) - (-E1X(30.0f * a * P) - 3.4011974 / e1));
  if (!(r == r)) return 0.1f;
  return static_cast<float>(std::min(std::max(r, 0.1), 1.0));
}

void BTKLOGEXP() { btk_step(false); }
void BTKLOGROUSE() { btk_step(true); }

}  // namespace tqr
