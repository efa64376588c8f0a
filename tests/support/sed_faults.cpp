// Deliberate faults of the sediment step for the test build of the program (tqr2d_test), which
// wraps the routines below at link time; the program users run carries none of them. The
// environment variable TQR_SED_FAULT names the fault of the run:
//   "face"        of the two cells of every face between active cells, the lower-numbered counts the
//                 face's coefficient 1 % larger than the other (transport that makes or loses
//                 sediment);
//   "structure"   the structures give each receiving cell 1 % more sediment than the sending cells
//                 lose;
//   "deposition"  class 1's bed keeps only 99 % of what the class deposits in a step.
// A balance that measures what it claims shows each of them.
#include <cstdlib>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "sediment/sed_private.h"
#include "sediment/sediment.h"

namespace {

const std::string& fault() {
  static const std::string f = [] {
    const char* v = std::getenv("TQR_SED_FAULT");
    return std::string(v ? v : "");
  }();
  return f;
}

}  // namespace

extern "C" {

void __real__ZN3tqr14SED_FACE_COEFSEPFfffEi(float (*fn)(float, float), int ks);
void __wrap__ZN3tqr14SED_FACE_COEFSEPFfffEi(float (*fn)(float, float), int ks) {
  __real__ZN3tqr14SED_FACE_COEFSEPFfffEi(fn, ks);
  if (fault() != "face") return;
  const tqr::GEO_DEF& g = tqr::g_geo;
  tqr::FLOW_DEF& f = tqr::g_flow;
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      if (nb > i && nb <= g.ncells) f.acoef(k, i) *= 1.01f;
    }
}

void __real__ZN3tqr10STRUCT_CTKEi(int ks);
void __wrap__ZN3tqr10STRUCT_CTKEi(int ks) {
  if (fault() != "structure") {
    __real__ZN3tqr10STRUCT_CTKEi(ks);
    return;
  }
  const int n = tqr::g_geo.ncells;
  tqr::FLOW_DEF& f = tqr::g_flow;
  static std::vector<float> before;
  before.assign(static_cast<size_t>(n) + 1, 0.0f);
  for (int i = 1; i <= n; ++i) before[static_cast<size_t>(i)] = f.su(i);
  __real__ZN3tqr10STRUCT_CTKEi(ks);
  for (int i = 1; i <= n; ++i) {
    const float d = f.su(i) - before[static_cast<size_t>(i)];
    if (d > 0.0f) f.su(i) += 0.01f * d;
  }
}

void __real__ZN3tqr17BEDCHANGE_CLASSESEv();
void __wrap__ZN3tqr17BEDCHANGE_CLASSESEv() {
  __real__ZN3tqr17BEDCHANGE_CLASSESEv();
  if (fault() != "deposition") return;
  tqr::SED_DEF& s = tqr::g_sed;
  for (int i = 1; i <= tqr::g_geo.ncells; ++i) {
    const double c = tqr::sed::class_change(i, 1);
    if (!(c > 0.0)) continue;
    tqr::sed::set_class_change(i, 1, 0.99 * c);
    s.dzb(i) -= static_cast<float>(0.01 * c);
  }
}
}
