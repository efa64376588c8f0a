// The state check after each process that moves sediment: the fractions of every bed layer of
// every active cell within [0, 1] and adding up to 1, the layer thicknesses, depths and
// concentrations finite and not negative. A state out of range stops the run naming the process,
// the cell's file id, the class and the time, rather than letting a later formula trap on it.
#include <algorithm>
#include <cmath>
#include <string>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "sediment/sed_private.h"
#include "sediment/sediment.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

namespace {

// Round-off allowed on a fraction and on a cell's sum of fractions (single precision).
constexpr float kFracTol = 1.0e-5f;

// What is wrong with cell i (0 nothing); `cls` the class, `lay` the layer where it applies.
std::string stripped(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

int cell_fault(int i, int& cls, int& lay) {
  const SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const int ns = s.nsed;
  cls = 0;
  lay = 0;
  if (!(f.h(i) >= 0.0f) || !std::isfinite(f.h(i))) return 1;
  for (int k = 1; k <= ns; ++k) {
    const float c = s.Ctk(i, k);
    if (!(c >= 0.0f) || !std::isfinite(c)) {
      cls = k;
      return 2;
    }
  }
  if (ns < 2 || s.singlesize) return 0;
  const int nl = static_cast<int>(std::min<long>(s.nlay, s.pbk.size()));
  for (int l = 1; l <= nl; ++l) {
    lay = l;
    if (s.db.extent(2) >= l && (!(s.db(i, l) >= 0.0f) || !std::isfinite(s.db(i, l)))) return 3;
    const Array2<float>& p = s.pbk(l);
    float sum = 0.0f;
    for (int k = 1; k <= ns; ++k) {
      const float v = p(i, k);
      if (!(v >= -kFracTol && v <= 1.0f + kFracTol)) {
        cls = k;
        return 4;
      }
      sum += v;
    }
    if (!(std::fabs(sum - 1.0f) <= kFracTol * ns)) return 5;
  }
  return 0;
}

}  // namespace

void SED_CHECK_STATE(const char* routine) {
  const int n = g_geo.ncells;
  int bad = n + 1;
#pragma omp parallel for schedule(static) reduction(min : bad)
  for (int i = 1; i <= n; ++i) {
    int cls, lay;
    if (cell_fault(i, cls, lay) != 0) bad = std::min(bad, i);
  }
  if (bad > n) return;
  const SED_DEF& s = g_sed;
  int cls = 0, lay = 0;
  const int what = cell_fault(bad, cls, lay);
  std::string item;
  switch (what) {
    case 1: item = "water depth " + stripped(fmt::ES(g_flow.h(bad), 12, 4)); break;
    case 2: item = "concentration " + stripped(fmt::ES(s.Ctk(bad, cls), 12, 4)) + " kg/m^3"; break;
    case 3: item = "thickness " + stripped(fmt::ES(s.db(bad, lay), 12, 4)) + " m of bed layer " + fmt::I0(lay); break;
    case 4: item = "fraction " + stripped(fmt::ES(s.pbk(lay)(bad, cls), 12, 4)) + " of bed layer " + fmt::I0(lay); break;
    default: {
      float sum = 0.0f;
      for (int k = 1; k <= s.nsed; ++k) sum += s.pbk(lay)(bad, k);
      item = "sum of fractions " + stripped(fmt::ES(sum, 12, 4)) + " of bed layer " + fmt::I0(lay);
    }
  }
  sed::state_error(routine, item, bad, cls, what >= 3 ? lay : 0);
}

namespace sed {

void state_error(const char* routine, const std::string& what, int i, int ks, int lay) {
  DIAG_PRINT_ERROR("Sediment state out of range after " + std::string(routine) + ": " + what,
                   "  Cell: " + fmt::I0(CELL_ID(g_geo, i)) + (ks > 0 ? ", class " + fmt::I0(ks) : std::string()) +
                       (lay > 0 ? ", layer " + fmt::I0(lay) : std::string()) + ", time " +
                       stripped(fmt::F(g_time.timehrs, 10, 4)) + " hrs (step " + fmt::I0(g_time.ntime) + ")");
}

}  // namespace sed

}  // namespace tqr
