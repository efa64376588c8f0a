// Bed change of the step from erosion minus deposition: one grain size, or a mixture solved
// together with the new mixing-layer composition; and the hard-bottom cut of the capacity.
// dzb is the change of the whole step (positive deposition); the step applies zb = zb1 + dzb.
#include <algorithm>
#include <cmath>
#include <limits>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "sediment/sed_private.h"
#include "sediment/sediment.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

void BEDCHANGE() {
  SED_DEF& s = g_sed;
  const int n = g_geo.ncells;
  const float F = ((s.morfac * g_time.dtime) / s.solidfrac) / s.rhosed;
  const float ws = s.wsfall(1);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i)
    s.dzb(i) = ((s.Ctk(i, 1) - s.Ctkstar(i, 1)) * s.alphat(i) * ws + s.Sb(i, 1)) * F;
}

void BEDCHANGESORT() { BEDCHANGESORT(g_time.dtime); }

void BEDCHANGESORT(float span) {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const int n = g_geo.ncells, ns = s.nsed;
  const float m = s.morfac * span;
  const float rs = s.rhosed * s.solidfrac;
  Array2<float>& p1 = s.pbk(1);
  const Array2<float>& p2 = s.pbk(2);
  // Six work vectors of nsed + 1 per thread (capacity, erosion rate, D, A, B, fractions on
  // entry), kept in the module state and grown only when the thread count grows.
  int nth = 1;
#ifdef _OPENMP
  nth = omp_get_max_threads();
#endif
  const long slice = 6L * (ns + 1);
  if (s.wsort.size() < slice * nth) s.wsort.resize(slice * nth, 0.0f);
  // The step's class changes start here: no remainder of an earlier step's is kept.
  const bool remainders = s.dzbkr.extent(1) == s.dzbk.extent(1) && s.dzbkr.extent(2) == s.dzbk.extent(2);
  if (remainders) s.dzbkr.fill(0.0);
  float res = s.rspbk;
#pragma omp parallel reduction(max : res)
  {
    int t = 0;
#ifdef _OPENMP
    t = omp_get_thread_num();
#endif
    float* P = s.wsort.data() + slice * t;
    float *E = P + (ns + 1), *D = E + (ns + 1), *A = D + (ns + 1), *B = A + (ns + 1), *q = B + (ns + 1);
    float local = -std::numeric_limits<float>::infinity();
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      if (f.iwet(i) == 0) {
        s.dzb(i) = 0.0f;
        for (int k = 1; k <= ns; ++k) s.dzbk(i, k) = 0.0f;
        continue;
      }
      const float d = s.db(i, 1), d1 = s.db1(i, 1);
      // Material crossing the bottom of the mixing layer: its previous composition while that
      // bottom rises or stays, layer 2's when it sinks (a NaN counts as sinking).
      const bool rising = s.dzb(i) - d + d1 >= 0.0f;
      for (int k = 1; k <= ns; ++k) s.pbkstar(i, k) = rising ? s.pbk1(i, k) : p2(i, k);
      float SA = 0.0f, SB = 0.0f;
      for (int k = 1; k <= ns; ++k) {
        E[k] = s.alphat(i) * s.wsfall(k);
        P[k] = s.Ctkstar(i, k) / std::max(p1(i, k), 1.0e-20f);
        D[k] = E[k] * m * P[k] + rs * d;
        const float C = (d - d1) * s.pbkstar(i, k) + s.pbk1(i, k) * d1;
        A[k] = (s.Sb(i, k) * d + E[k] * (s.Ctk(i, k) * d - P[k] * C)) * m;
        B[k] = E[k] * m * P[k] * s.pbkstar(i, k);
        SA += A[k] / D[k];
        SB += B[k] / D[k];
      }
      const float dzb = SA / (1.0f - SB);
      s.dzb(i) = dzb;
      const float e = dzb - d + d1;
      float sum = 0.0f;
      for (int k = 1; k <= ns; ++k) {
        s.dzbk(i, k) = (B[k] * dzb + A[k]) / D[k];
        q[k] = p1(i, k);
        // The estimate of the iteration takes no class below zero (MIXING_LAYER_TAKES finds what
        // the layers beneath give a class that left more than the layer held).
        const float nk = std::max((s.pbk1(i, k) * d1 + s.dzbk(i, k) - s.pbkstar(i, k) * e) / d, 0.0f);
        p1(i, k) = 0.5f * nk + 0.5f * q[k];
        sum += std::max(p1(i, k), 1.0e-20f);
      }
      float r = 0.0f;
      for (int k = 1; k <= ns; ++k) {
        p1(i, k) /= sum;
        r = std::max(r, std::fabs(p1(i, k) - q[k]));
      }
      local = std::max(local, r);
    }
    res = std::max(res, local);
  }
  s.rspbk = res;
}

// BEDCHANGESORT couples the class changes to the mixing layer's next composition, while each class
// equation exchanged with the bed at the composition of the iteration before; booking those
// changes would make or lose sediment in every class. The bed change of class k is instead the
// exchange of its last solve, (Ctk - Ctkstar) alphat ws + Sb, and the rounding its row left
// (ctkrow: the double row at the solved values, see row_imbalance); the total is their sum. The
// factor from kg/m2/s to metres and the change are kept in double, as the balance takes them back.
// rowround receives each class's booked rounding, m3 with the morphological factor.
void BEDCHANGE_CLASSES() {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells, ns = s.nsed;
  const double F =
      static_cast<double>(s.morfac) * g_time.dtime / (static_cast<double>(s.solidfrac) * static_cast<double>(s.rhosed));
  const bool rows = s.ctkrow.extent(1) >= n && s.ctkrow.extent(2) >= ns;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (f.iwet(i) == 0) continue;  // BEDCHANGESORT left it no change
    float sum = 0.0f;
    for (int k = 1; k <= ns; ++k) {
      const double row = rows ? s.ctkrow(i, k) / g.areap(i) : 0.0;
      const double rate = (static_cast<double>(s.Ctk(i, k)) - s.Ctkstar(i, k)) * s.alphat(i) * s.wsfall(k) + s.Sb(i, k);
      sed::set_class_change(i, k, (rate + row) * F);
      sum += s.dzbk(i, k);
    }
    s.dzb(i) = sum;
  }
  if (s.rowround.size() != ns) s.rowround.resize(ns, 0.0);
  s.rowround.fill(0.0);
  if (!rows) return;
  // In cell order on one thread: the sums do not depend on the thread count.
  const double v = static_cast<double>(s.morfac) * g_time.dtime / static_cast<double>(s.rhosed);
  for (int k = 1; k <= ns; ++k) {
    double r = 0.0;
    for (int i = 1; i <= n; ++i)
      if (f.iwet(i) != 0) r += s.ctkrow(i, k);
    s.rowround(k) = r * v;
  }
}

namespace {

// Round-off of a class volume (m) below which a shortfall counts as none.
constexpr double kTiny = 1.0e-9;
// A class's volume in a column (m), a millimetre, below which an eroding class has run out there.
constexpr double kRunOut = 1.0e-3;

// Per-thread class volumes m and the composition of what goes down, 2 (nsed + 1) doubles a
// thread, kept in the module state and grown only when the thread count grows.
double* layer_work(SED_DEF& s) {
  int nth = 1;
#ifdef _OPENMP
  nth = omp_get_max_threads();
#endif
  const std::size_t need = 2u * static_cast<std::size_t>(s.nsed + 1) * static_cast<std::size_t>(nth);
  if (s.wlayer.size() < need) s.wlayer.resize(need, 0.0);
  return s.wlayer.data();
}

double* thread_slice(double* w, int ns) {
  int t = 0;
#ifdef _OPENMP
  t = omp_get_thread_num();
#endif
  return w + 2L * (ns + 1) * t;
}

// Takes from layer 2 down what the mixing layer of cell i needs: at least -e (its bottom sinking),
// and as much as every short class needs of a layer that holds it. A layer without a short class
// is passed over for the ones beneath. Returns the thickness taken.
double take_from_beneath(int i, double e, double* m, bool layers, int nl) {
  SED_DEF& s = g_sed;
  const int ns = s.nsed;
  double T = 0.0;
  for (int l = 2; l <= std::max(nl, 2); ++l) {
    const double avail = layers ? static_cast<double>(s.db(i, l)) : (l == 2 ? 1.0e30 : 0.0);
    double need = e < 0.0 ? -e - T : 0.0;
    bool elsewhere = false;  // a short class this layer does not hold
    for (int k = 1; k <= ns; ++k) {
      if (!(m[k] < -kTiny)) continue;
      const double q = s.pbk(l)(i, k);
      if (q > 0.0) need = std::max(need, -m[k] / q);
      else elsewhere = true;
    }
    if (!(need > 0.0)) {
      if (elsewhere) continue;
      break;
    }
    const double x = std::min(need, std::max(avail, 0.0));
    if (!(x > 0.0)) continue;
    for (int k = 1; k <= ns; ++k) m[k] += static_cast<double>(s.pbk(l)(i, k)) * x;
    T += x;
    if (layers) {
      s.db(i, l) = static_cast<float>(avail - x);
      if (l >= 3) s.db1(i, l) = s.db(i, l);  // BEDGRAD reads the layers beneath from db1
    }
  }
  return T;
}

// What the water of cell i gives back of class k towards a shortfall S (m of bed) that the whole
// column could not give (the solve took the class at the pick-up of the step's start): the
// class's concentration falls by as much as it holds, and the bed gains what the water lost,
// with the morphological factor of every bed change, as a limit on a solved concentration is
// booked (the exchange at the lower value and the storage it no longer holds). Returns the bed
// volume covered (m).
double water_gives_back(int i, int k, double S) {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const TIME_DEF& t = g_time;
  if (!s.calcmorph || f.iwet(i) == 0 || s.ctkclip.extent(1) < i || s.ctkclip.extent(2) < k) return 0.0;
  const bool two = t.ntsch == 1 || !s.Ctk2.allocated() || !s.btk2.allocated();
  const double c1 = two ? 1.0 : static_cast<double>(t.ctime1);
  const double r = static_cast<double>(s.morfac) / (static_cast<double>(s.rhosed) * s.solidfrac);
  const double per = r * c1 * static_cast<double>(f.h(i)) / s.btk(i, k);  // bed (m) per kg/m3
  if (!(per > 0.0)) return 0.0;
  const float c = s.Ctk(i, k);
  const float lower = static_cast<float>(std::max(static_cast<double>(c) - S / per, 0.0));
  const double dc = static_cast<double>(c) - lower;
  if (!(dc > 0.0)) return 0.0;
  s.Ctk(i, k) = lower;
  s.ctkclip(i, k) -= static_cast<float>(dc);
  const double covered = dc * per;
  sed::add_class_change(i, k, covered);
  s.dzb(i) += static_cast<float>(covered);
  return covered;
}

// What covers a class's shortfall once the whole column gave it: nothing (an avalanche's move,
// booked), the water of a step that solved its concentration before (water_gives_back), or, in a
// step whose water takes its exchange from the class changes afterwards, the class change itself
// (the class erodes only what the column held, the water keeping the rest).
enum class Shortfall { book, water, change };

// The class change of cell i cut by S (m of bed), the shortfall the column could not give.
double change_gives_back(int i, int k, double S) {
  SED_DEF& s = g_sed;
  sed::add_class_change(i, k, S);
  s.dzb(i) += static_cast<float>(S);
  return S;
}

// The mixing layer of cell i from the class volumes m[1..nsed] it holds after the change, brought
// to thickness d: what its bottom gives goes down with the composition `prev` (mixed where that
// would take more of a class than the layer holds, or where it took from beneath) into layer 2;
// what it lacks comes from the layers beneath (take_from_beneath). A class still short once the
// whole column gave it is exhausted there: what the step took beyond the column is given back as
// `cover` says, the cell and class are flagged, and what none could give is booked. `star`
// receives the composition that went down.
void settle_mixing_layer(int i, double d, const Array2<float>& prev, double* m, double* star, bool layers, int nl,
                         Shortfall cover) {
  const bool give_back = cover != Shortfall::book;
  SED_DEF& s = g_sed;
  const int ns = s.nsed;
  Array2<float>& p1 = s.pbk(1);
  double M = 0.0;
  bool shortfall = false;
  for (int k = 1; k <= ns; ++k) {
    M += m[k];
    shortfall = shortfall || m[k] < -kTiny;
  }
  const double e = M - d;  // movement of the layer's bottom
  double T = 0.0;          // taken from the layers beneath
  if (e < 0.0 || shortfall) {
    T = take_from_beneath(i, e, m, layers, nl);
    M = 0.0;
    for (int k = 1; k <= ns; ++k) {
      if (m[k] < 0.0) {
        if (m[k] < -kTiny) {
          if (cover == Shortfall::water) m[k] += water_gives_back(i, k, -m[k]);
          if (cover == Shortfall::change) m[k] += change_gives_back(i, k, -m[k]);
          if (m[k] < 0.0) s.exhshort(i, k) += -m[k];
          if (s.exhausted(i, k) == 0) s.exhausted(i, k) = 1;
        }
        m[k] = 0.0;
      }
      M += m[k];
    }
  }
  double down = M - d;
  if (layers && down < -kTiny) {
    // The whole column could not fill the layer to its thickness: it holds what is left (the
    // next step's pick-up limit and composition then see the column as it is).
    s.db(i, 1) = static_cast<float>(M);
    down = 0.0;
  }
  bool mixed = T > 0.0 && down > 0.0;
  if (down > 0.0 && !mixed)
    for (int k = 1; k <= ns; ++k) mixed = mixed || m[k] - prev(i, k) * down < 0.0;
  double sum = 0.0;
  for (int k = 1; k <= ns; ++k) {
    star[k] = down > 0.0 ? (mixed ? m[k] / M : static_cast<double>(prev(i, k))) : 0.0;
    const double v = std::max(m[k] - star[k] * std::max(down, 0.0), 0.0);
    m[k] = v;
    sum += v;
  }
  for (int k = 1; k <= ns; ++k) {
    p1(i, k) = static_cast<float>(sum > 0.0 ? m[k] / sum : static_cast<double>(prev(i, k)));
    if (give_back) s.pbkstar(i, k) = static_cast<float>(star[k]);
  }
  if (layers && down > 0.0) {
    // Layer 2 takes what went down on top of what it kept.
    const double t2 = std::max(static_cast<double>(s.db(i, 2)), 0.0), t = t2 + down;
    for (int k = 1; k <= ns; ++k)
      s.pbk(2)(i, k) = static_cast<float>((static_cast<double>(s.pbk(2)(i, k)) * t2 + star[k] * down) / t);
    s.db(i, 2) = static_cast<float>(t);
  }
  if (!layers || !give_back) return;
  // A class eroded in the step down to less than kRunOut in the whole column has run out there
  // (the step's pick-up limit took the rest).
  for (int k = 1; k <= ns; ++k) {
    if (!(s.dzbk(i, k) < 0.0f) || s.exhausted(i, k) != 0) continue;
    double col = m[k];
    for (int l = 2; l <= nl; ++l) col += static_cast<double>(s.pbk(l)(i, k)) * s.db(i, l);
    if (col < kRunOut) s.exhausted(i, k) = 1;
  }
}

int layer_count() {
  const SED_DEF& s = g_sed;
  return static_cast<int>(std::min<long>(s.nlay, std::min<long>(s.pbk.size(), s.db.extent(2))));
}

bool column_flags_ready() {
  const SED_DEF& s = g_sed;
  const int n = g_geo.ncells;
  return s.exhausted.extent(1) >= n && s.exhausted.extent(2) >= s.nsed && s.exhshort.extent(1) >= n &&
         s.exhshort.extent(2) >= s.nsed && s.exhvol.size() >= s.nsed;
}

}  // namespace

void sed::column_flags_alloc() {
  SED_DEF& s = g_sed;
  const long nD = std::max<long>(g_geo.ncellsD, g_geo.ncells);
  if (s.exhausted.extent(1) != nD || s.exhausted.extent(2) != s.nsed) s.exhausted.resize(nD, s.nsed, 0);
  if (s.exhshort.extent(1) != nD || s.exhshort.extent(2) != s.nsed) s.exhshort.resize(nD, s.nsed, 0.0);
  if (s.exhvol.size() != s.nsed) s.exhvol.resize(s.nsed, 0.0);
}

// The mixing layer's composition from the volume of each class in it: what it held and its class
// change, m_k = d1 pbk1_k + dzbk_k, and what crosses its bottom to keep its thickness d.
// Where the bed rises the excess goes down with the previous composition (pbkstar = pbk1); where
// it falls the layers beneath give what the layer lost, with their own composition, layer 2 first.
// That keeps every class at or above zero unless one class took more than the layer held: then
// the layers beneath give as much more as that class needs (a class cannot leave the bed faster
// than the bed uncovers it) and the layer, mixed, sends its excess down; where the bed rises
// while one class left more than its share would, the excess goes down mixed. The fractions are
// those volumes over d. With the bed composition on, layer 2 takes what went down and every layer
// beneath gives what was taken (BEDGRAD then splits or merges layer 2). A class that the whole
// column cannot give is exhausted in the cell (a non-erodible bottom for it; the step's pick-up
// limit keeps that to round-off). Cells that dried in the step take the sediment they held at the
// same thickness.
namespace {

void mixing_layer_takes(Shortfall cover) {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const int n = g_geo.ncells, ns = s.nsed, nl = layer_count();
  const bool layers = s.calcbedcomp && nl >= 2;
  if (!column_flags_ready()) sed::column_flags_alloc();
  double* w = layer_work(s);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const bool wet = f.iwet(i) != 0;
    if (!wet && s.dzb(i) == 0.0f) continue;
    const double d1 = s.db1(i, 1);
    if (!wet) s.db(i, 1) = s.db1(i, 1);
    double* m = thread_slice(w, ns);
    double* star = m + (ns + 1);
    for (int k = 1; k <= ns; ++k) m[k] = static_cast<double>(s.pbk1(i, k)) * d1 + s.dzbk(i, k);
    settle_mixing_layer(i, s.db(i, 1), s.pbk1, m, star, layers, nl, cover);
  }
  sed::report_exhausted_columns();
}

}  // namespace

void MIXING_LAYER_TAKES() { mixing_layer_takes(Shortfall::water); }

// The same for a step whose water takes its exchange with the bed from the class changes after
// this (the explicit step): a class the column cannot give erodes only what the column held (the
// water keeps the rest); then layer 2 is split or merged.
void MIXING_LAYER_TAKES_CHANGE() {
  mixing_layer_takes(Shortfall::change);
  if (g_sed.calcbedcomp) sed::split_merge_layers();
}

// The class volumes an avalanche moved (dzk, m, by cell and class) enter the mixing layer at its
// thickness, as a step's class changes do: a cell receiving coarse sand holds it in its mixing
// layer (the excess going down to layer 2), one giving sand takes from beneath what it gave.
void AVALANCHE_LAYERS(const Array2<double>& dzk) {
  SED_DEF& s = g_sed;
  const int n = g_geo.ncells, ns = s.nsed, nl = layer_count();
  if (ns < 2 || s.singlesize || nl < 1) return;
  const bool layers = s.calcbedcomp && nl >= 2;
  if (!column_flags_ready()) sed::column_flags_alloc();
  double* w = layer_work(s);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    bool moved = false;
    for (int k = 1; k <= ns; ++k) moved = moved || dzk(i, k) != 0.0;
    if (!moved) continue;
    double* m = thread_slice(w, ns);
    double* star = m + (ns + 1);
    const double d = s.db(i, 1);
    for (int k = 1; k <= ns; ++k) m[k] = static_cast<double>(s.pbk(1)(i, k)) * d + dzk(i, k);
    settle_mixing_layer(i, d, s.pbk(1), m, star, layers, nl, Shortfall::book);
  }
  sed::report_exhausted_columns();
}

namespace sed {

namespace {
bool remainders() {
  const SED_DEF& s = g_sed;
  return s.dzbkr.extent(1) == s.dzbk.extent(1) && s.dzbkr.extent(2) == s.dzbk.extent(2);
}
}  // namespace

void set_class_change(int i, int k, double x) {
  SED_DEF& s = g_sed;
  s.dzbk(i, k) = static_cast<float>(x);
  if (remainders()) s.dzbkr(i, k) = x - static_cast<double>(s.dzbk(i, k));
}

double class_change(int i, int k) {
  const SED_DEF& s = g_sed;
  return static_cast<double>(s.dzbk(i, k)) + (remainders() ? s.dzbkr(i, k) : 0.0);
}

void add_class_change(int i, int k, double x) {
  if (remainders()) set_class_change(i, k, class_change(i, k) + x);
  else g_sed.dzbk(i, k) += static_cast<float>(x);
}

std::string number4(double h) {
  std::string t = fmt::F(h, 12, 4);
  t.erase(0, t.find_first_not_of(' '));
  return t;
}

void report_exhausted_columns() {
  SED_DEF& s = g_sed;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells, ns = s.nsed;
  if (s.exhausted.extent(1) < n || s.exhshort.extent(1) < n) return;
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= ns; ++k) {
      if (s.exhshort(i, k) != 0.0) {
        s.exhvol(k) += s.exhshort(i, k) * g.areap(i);
        s.exhshort(i, k) = 0.0;
      }
      int& flag = s.exhausted(i, k);
      if (flag != 1) continue;
      flag = 2;
      ++s.nexhausted;
      DIAG_PRINT_WARNING("Bed column exhausted: cell " + fmt::I0(CELL_ID(g, i)) + ", class " + fmt::I0(k) +
                         ", time " + number4(g_time.timehrs) +
                         " hrs; the class erodes no further there (a non-erodible bottom for it)");
    }
}

}  // namespace sed

void CHECK_HARDBOTTOM() {
  SED_DEF& s = g_sed;
  const Array1<float>& zb1 = s.zb1;
  const int nh = std::min<long>(s.nhardbottom, s.idhardbottom.size());
  for (int j = 1; j <= nh; ++j) {
    const int i = s.idhardbottom(j);
    if (s.hardzb(i) > zb1(i) + s.dzb(i))
      for (int k = 1; k <= s.nsed; ++k) s.CtstarP(i, k) *= 0.7f;
  }
}

}  // namespace tqr
