// What the once-only sediment warnings remember, kept across a restart so that a continued run
// warns and counts as the uninterrupted run does: each cell's exhausted-column flags, the time of
// its last "Large bed change" line, and the end-of-run counts and volumes.
#include <algorithm>
#include <vector>

#include "geospatial/geo.h"
#include "sediment/sed_private.h"
#include "sediment/sediment.h"

namespace tqr {

namespace {

constexpr double kNever = -1.0e30;  // a cell never warned of a large bed change
constexpr size_t kHead = 5;         // mark, classes, cells, and the two counts

}  // namespace

// [1] mark 1, [2] classes, [3] cells, [4] exhausted warnings, [5] large-change warnings, then per
// class the volume the exhausted columns could not give, per cell and class its flag, and per
// cell the time of its last large-change line.
std::vector<double> SED_REPORT_STATE() {
  const SED_DEF& s = g_sed;
  const int n = g_geo.ncells, ns = s.nsed;
  std::vector<double> v = {1.0, static_cast<double>(ns), static_cast<double>(n),
                           static_cast<double>(s.nexhausted), static_cast<double>(s.nlargebed)};
  v.reserve(kHead + static_cast<size_t>(ns) * (n + 1) + n);
  for (int k = 1; k <= ns; ++k) v.push_back(k <= s.exhvol.size() ? s.exhvol(k) : 0.0);
  const bool flags = s.exhausted.extent(1) >= n && s.exhausted.extent(2) >= ns;
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= ns; ++k) v.push_back(flags ? static_cast<double>(s.exhausted(i, k)) : 0.0);
  for (int i = 1; i <= n; ++i) v.push_back(i <= s.largebedlast.size() ? s.largebedlast(i) : kNever);
  return v;
}

bool SED_REPORT_RESTORE(const std::vector<double>& v) {
  SED_DEF& s = g_sed;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells, ns = s.nsed;
  const size_t flags = kHead + static_cast<size_t>(ns), times = flags + static_cast<size_t>(n) * ns;
  if (v.size() != times + static_cast<size_t>(n) || v[0] != 1.0 || v[1] != ns || v[2] != n) return false;
  for (size_t j = flags; j < times; ++j)
    if (v[j] != 0.0 && v[j] != 1.0 && v[j] != 2.0) return false;
  s.nexhausted = static_cast<long>(v[3]);
  s.nlargebed = static_cast<long>(v[4]);
  sed::column_flags_alloc();
  for (int k = 1; k <= ns; ++k) s.exhvol(k) = v[kHead + k - 1];
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= ns; ++k) s.exhausted(i, k) = static_cast<int>(v[flags + static_cast<size_t>(i - 1) * ns + k - 1]);
  const long nD = std::max<long>(g.ncellsD, n);
  if (s.largebedlast.size() != nD) s.largebedlast.resize(nD, kNever);
  for (int i = 1; i <= n; ++i) s.largebedlast(i) = v[times + static_cast<size_t>(i - 1)];
  return true;
}

}  // namespace tqr
