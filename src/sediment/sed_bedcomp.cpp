// Bed composition from grain-size statistics (lognormal fits, percentile datasets, per-class
// fraction datasets) and percentile diameters from the mixing-layer fractions.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "geospatial/geo.h"
#include "io/text_datasets.h"
#include "io/voqa_datasets.h"
#include "sediment/sed_private.h"
#include "sediment/sediment.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/numerics.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

// Class whose limits hold d (the end classes take everything beyond them).
int class_holding(int nsed, const Array1<float>& diamlim, float d) {
  for (int k = 1; k < nsed; ++k)
    if (d < diamlim(k + 1)) return k;
  return nsed;
}

// Fractions of cell i from the lognormal distribution ln(d) ~ N(mu, s). A spread that is not a
// positive finite number (D84 <= D16, D90 <= D35) or a median that is not positive puts the
// cell's material into the class holding the median; so does a median so far beyond the classes
// that the distribution gives none of them anything.
void lognormal_cell(long i, int nsed, const Array1<float>& diam, const Array1<float>& diamlim,
                    float d50, float s, Array2<float>& frac) {
  auto whole_class = [&] {
    const int kc = class_holding(nsed, diamlim, d50);
    for (int k = 1; k <= nsed; ++k) frac(i, k) = k == kc ? 1.0f : 0.0f;
  };
  if (!(s > 0.0f) || !std::isfinite(s) || !(d50 > 0.0f) || !std::isfinite(d50)) {
    whole_class();
    return;
  }
  const float mu = std::log(d50);
  float q = 0.0f, given = 0.0f;
  for (int k = 1; k <= nsed; ++k) {
    frac(i, k) = LOGNPDF(diam(k), mu, s) * (diamlim(k + 1) - diamlim(k));
    q += std::max(frac(i, k), 1e-20f);
    given += frac(i, k);
  }
  if (!(given > 0.0f) || !std::isfinite(given)) {
    whole_class();
    return;
  }
  for (int k = 1; k <= nsed; ++k) frac(i, k) /= q;
}

}  // namespace

void BED_D50SIGMA(int nsed, const Array1<float>& diam, const Array1<float>& diamlim,
                  const Array1<float>& d50, float sigma, Array2<float>& frac) {
  if (nsed < 1) return;
  const float s = sigma > 0.0f ? std::log(sigma) : -1.0f;
  for (long i = 1; i <= g_geo.ncells; ++i) lognormal_cell(i, nsed, diam, diamlim, d50(i), s, frac);
}

void BED_D16D50D84(int nsed, const Array1<float>& diam, const Array1<float>& diamlim,
                   const Array1<float>& d16, const Array1<float>& d50, const Array1<float>& d84,
                   Array2<float>& frac) {
  if (nsed < 1) return;
  for (long i = 1; i <= g_geo.ncells; ++i) {
    const float s = std::log(std::sqrt(d84(i) / d16(i)));
    lognormal_cell(i, nsed, diam, diamlim, d50(i), s, frac);
  }
}

void BED_D35D50D90(int nsed, const Array1<float>& diam, const Array1<float>& diamlim,
                   const Array1<float>& d35, const Array1<float>& d50, const Array1<float>& d90,
                   Array2<float>& frac) {
  if (nsed < 1) return;
  for (long i = 1; i <= g_geo.ncells; ++i) {
    const float s = std::log(std::pow(d90(i) / d35(i), 0.61f));
    lognormal_cell(i, nsed, diam, diamlim, d50(i), s, frac);
  }
}

void D50SIGMA2DIAMLIM(int nsed, const Array1<float>& d50, float sigma, Array1<float>& diamlim) {
  if (nsed < 2) return;
  float dmin = 1000.0f, dmax = -1000.0f;
  for (long i = 1; i <= g_geo.ncells; ++i) {
    dmin = std::min(dmin, d50(i));
    dmax = std::max(dmax, d50(i));
  }
  const float s = std::log(sigma);
  float xlo = LOGNINV(0.001f, std::log(dmin), s);
  if (!(xlo > 0.05f)) xlo = 0.05f;
  const float xhi = LOGNINV(0.98f, std::log(dmax), s);
  const float a = std::log(xlo), b = std::log(xhi);
  const float step = (b - a) / static_cast<float>(nsed - 1);
  for (int k = 1; k <= nsed + 1; ++k)
    diamlim(k) = std::exp((static_cast<float>(k) - 1.5f) * step + a);
}

[[noreturn]] void DPER_READ_ERROR_MSG(const std::string& file, const std::string& path) {
  DIAG_DEF& d = g_diag;
  d.msg = "Could not find percentile dataset ";
  d.msg2 = "       File: " + rtrim(file);
  d.msg3 = "       Path: " + rtrim(path);
  d.msg4 = "Check input files and restart";
  DIAG_PRINT_ERROR(d.msg, d.msg2, d.msg3, d.msg4);
}

namespace sed {

void read_cell_dataset(const std::string& file, const std::string& path, Array1<float>& field,
                       int& status) {
  if (field.size() != g_geo.ncellsD) field.resize(g_geo.ncellsD, 0.0f);
  const std::string ext = TOLOWER(FILEEXT(rtrim(file)));
  status = 0;
  if (ext == "h5")
    READSCALH5(file, path, field, status, DatasetLayout::grid);
  else if (ext == "txt")
    READSCALTXT(file, field, status, DatasetLayout::grid);
  else
    DIAG_PRINT_ERROR("Unknown file", "  File: " + rtrim(file));
}

void read_percentile_field(const std::string& file, const std::string& path, Array1<float>& field) {
  int status = 0;
  read_cell_dataset(file, path, field, status);
  if (status < 0) DPER_READ_ERROR_MSG(file, path);
  for (long i = 1; i <= g_geo.ncells; ++i)
    if (field(i) < 0.0f) DIAG_PRINT_ERROR("Percentile datasets cannot have negative values.");
}

}  // namespace sed

void BED_PERDIAM(int j) {
  SED_DEF& s = g_sed;
  BED_LAYER& lay = s.bedlay(j);
  const int nsed = s.nsed;
  const long n = g_geo.ncells;
  s.nperdset = 0;
  std::vector<int> used;
  for (int m = 1; m <= kNumPercentiles; ++m) {
    PER_DSET& e = lay.perdset[size_t(m)];
    if (!e.given) continue;
    sed::read_percentile_field(e.file, e.path, e.values);
    used.push_back(m);
    ++s.nperdset;
  }
  const size_t nd = used.size();
  Array2<float>& frac = s.pbk(j);
  std::vector<float> C(size_t(nsed) + 2);
  std::vector<long> shortcells;
  for (long i = 1; i <= n; ++i) {
    std::fill(C.begin(), C.end(), 0.0f);
    size_t r = 0;  // interval D[r]..D[r+1] where the previous limit was found
    for (int k = 1; k <= nsed + 1 && nd > 0; ++k) {
      const float L = s.diamlim(k);
      const float d1 = lay.perdset[size_t(used[0])].values(i);
      const float dn = lay.perdset[size_t(used[nd - 1])].values(i);
      if (L < d1) continue;
      if (L > dn) {
        for (int kk = k; kk <= nsed + 1; ++kk) C[size_t(kk)] = 100.0f;
        break;
      }
      for (size_t rr = r; rr + 1 < nd; ++rr) {
        const float da = lay.perdset[size_t(used[rr])].values(i);
        const float db = lay.perdset[size_t(used[rr + 1])].values(i);
        if (da < L && L <= db) {
          const float t = std::min(std::max((L - da) / (db - da), 0.0f), 1.0f);
          const float pa = float(s.percentiles[size_t(used[rr])]);
          const float pb = float(s.percentiles[size_t(used[rr + 1])]);
          C[size_t(k)] = t * pb + (1.0f - t) * pa;
          r = rr;
          break;
        }
      }
    }
    float q = 0.0f;
    for (int k = 1; k <= nsed; ++k) {
      frac(i, k) = (C[size_t(k) + 1] - C[size_t(k)]) / 100.0f;
      q += std::max(frac(i, k), 1e-20f);
    }
    if (q < 0.8f) shortcells.push_back(i);
    for (int k = 1; k <= nsed; ++k) frac(i, k) /= q;
  }
  if (shortcells.empty()) return;
  DIAG_DEF& d = g_diag;
  d.msg2 = "Sum of fractions is less than 0.8 for " + fmt::I0(long(shortcells.size())) + " cells.";
  d.msg3 = "Cell IDs written to file: \"fraction_warning.txt\"";
  DIAG_PRINT_WARNING(d.msg2, d.msg3, std::string());
  std::ofstream out("fraction_warning.txt", std::ios::trunc);
  size_t c = 0;
  for (long i : shortcells) {
    const long id = CELL_ID(g_geo, i);
    out << fmt::I0(id) << ' ';
    if (++c % 15 == 0) out << '\n';
  }
  if (c % 15 != 0) out << '\n';
  if (!out) DIAG_PRINT_WARNING("Could not write fraction_warning.txt");
}

void READ_PBK(int j, const std::string& file, const std::string& path) {
  SED_DEF& s = g_sed;
  const int nsed = s.nsed;
  const std::string ext = TOLOWER(FILEEXT(rtrim(file)));
  // Only model-data files hold one named dataset per class.
  if (ext != "h5")
    DIAG_PRINT_ERROR("Class-fractions dataset must be a model-data (.h5) file",
                     "  File: " + rtrim(file));
  std::string label = " (" + std::to_string(j) + ")";
  if (label.size() < 5) label += ' ';
  Array2<float>& frac = s.pbk(j);
  Array1<float> work(g_geo.ncellsD, 0.0f);
  for (int k = 1; k <= nsed; ++k) {
    // Two digits at least, as many as the class number needs: no two classes share a name.
    char cl[16];
    std::snprintf(cl, sizeof cl, "_%02d", k);
    int status = 0;
    float time = 0.0f;
    std::string name = rtrim(path) + cl + label;
    READSCALSTEPH5(file, name, 1, time, work, status, DatasetLayout::grid);
    if (status != 0) {
      name = rtrim(path) + cl;
      READSCALH5(file, name, work, status, DatasetLayout::grid);
      if (status != 0) DPER_READ_ERROR_MSG(file, name);
    }
    // A fraction is a share of the layer: a negative or non-finite value stops the run here, named
    // by its file, dataset and position (the cell), before any output shows it.
    for (long i = 1; i <= g_geo.ncells; ++i)
      if (!(work(i) >= 0.0f && std::isfinite(work(i))))
        DIAG_PRINT_ERROR("Class fraction out of range in a FRACTIONS_DATASET", "  File: " + rtrim(file),
                         "  Dataset: " + name,
                         "  Value " + std::to_string(i) + " (cell " + std::to_string(CELL_ID(g_geo, i)) +
                             "): " + fmt::list_real(work(i)),
                         "  A fraction must be a finite number of at least 0");
    for (long i = 1; i <= g_geo.ncellsD; ++i) frac(i, k) = work(i);
  }
  for (long i = 1; i <= g_geo.ncells; ++i) {
    float q = 0.0f;
    for (int k = 1; k <= nsed; ++k) q += std::max(frac(i, k), 1e-20f);
    for (int k = 1; k <= nsed; ++k) frac(i, k) /= q;
  }
}

// Interpolates linearly in the logarithm of the diameter between the class limits, by cumulative
// fraction of the mixing layer; classes of equal diameter count as one. A cell whose fractions
// add up to less than the percentile gets the top limit. Without class limits (a single grain
// size) every cell gets the median diameter.
void SEDPERCENTILE(int per, Array1<float>& out) { SEDPERCENTILE_BEDLAYER(per, 1, out); }

// The same for bed layer `layer`; a layer the bed does not have, or a bed without classes, gives
// the single-size answer.
void SEDPERCENTILE_BEDLAYER(int per, int layer, Array1<float>& out) {
  const SED_DEF& s = g_sed;
  const long n = g_geo.ncells;
  const int ns = s.nsed;
  if (ns < 1 || s.diamlim.size() < ns + 1 || layer < 1 || s.pbk.size() < layer) {
    for (long i = 1; i <= n; ++i) out(i) = s.d50.size() >= n ? s.d50(i) : s.diamconst / 1000.0f;
    return;
  }
  const float p = static_cast<float>(per) / 100.0f;
  const Array2<float>& frac = s.pbk(layer);
  // The cumulative fractions F(m) = frac(1) + ... + frac(m - 1) are summed in class order as
  // they are needed, so the loop keeps no work array.
  auto cum = [&](long i, int m) {
    float F = 0.0f;
    for (int k = 1; k < m; ++k) F += frac(i, k);
    return F;
  };
#pragma omp parallel for schedule(static)
  for (long i = 1; i <= n; ++i) {
    if (p >= cum(i, ns + 1)) {
      out(i) = s.diamlim(ns + 1);
      continue;
    }
    int j = 1;
    float Fj = 0.0f, Fj1 = frac(i, 1);
    while (j < ns && !(Fj < p && p <= Fj1)) {
      Fj = Fj1;
      Fj1 += frac(i, j + 1);
      ++j;
    }
    int k1 = j, k2 = j;
    while (k1 > 1 && std::fabs(s.diam(k1 - 1) - s.diam(j)) < 1e-6f) --k1;
    while (k2 < ns && std::fabs(s.diam(k2 + 1) - s.diam(j)) < 1e-6f) ++k2;
    ++k2;
    const float F1 = cum(i, k1), F2 = cum(i, k2);
    const float t = (F2 - p) / (F2 - F1);
    out(i) = std::exp(t * s.logdiamlim(k1) + (1.0f - t) * s.logdiamlim(k2));
  }
}

}  // namespace tqr
