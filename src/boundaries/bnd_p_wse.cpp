// Two further forms of the water-level boundaries, beside the pressure-correction one: on an
// equation for the pressure itself (BOUND_P), and as values in the ghost cells (BOUND_WSE). Both
// visit the strings in the order of BOUND_PP and leave cross-shore strings alone.
#include "boundaries/bnd_rows.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"

namespace tqr {

namespace {

using Imposer = void (*)(int, const Array1<int>&, const Array1<int>&, const Array1<float>&);

// A string whose level may carry the set-up along it (wsebndww sized by the set-up whenever the
// correction is on); every other string imposes wsebnd.
template <class Record>
void impose_adjustable(Record& r, Imposer impose) {
  if constexpr (requires { r.wsebndww; }) {
    if (r.wsecorr && r.wsebndww.size() >= r.nbndcells) {
      BND_WSE_ADJUST(r.nbndcells, r.cells, r.faces, r.wsebnd, r.wsebndww);
      impose(r.nbndcells, r.cells, r.faces, r.wsebndww);
      return;
    }
  }
  impose(r.nbndcells, r.cells, r.faces, r.wsebnd);
}

template <class Record>
void impose_plain(const Record& r, Imposer impose) {
  impose(r.nbndcells, r.cells, r.faces, r.wsebnd);
}

// The water-level strings in the order of BOUND_PP, cross-shore strings left out.
void water_level_strings(Imposer impose) {
  BND_DEF& b = g_bnd;
  for (int s = 1; s <= b.nthstr; ++s) impose_adjustable(b.th_str(s), impose);
  for (int s = 1; s <= b.nhstr; ++s) impose_adjustable(b.h_str(s), impose);
  for (int s = 1; s <= b.nmhstr; ++s) impose_plain(b.mh_str(s), impose);
  for (int s = 1; s <= b.nmhvstr; ++s) impose_plain(b.mhv_str(s), impose);
  for (int s = 1; s <= b.nnhstr; ++s) impose_plain(b.nh_str(s), impose);
  for (int s = 1; s <= b.nnhvstr; ++s) impose_plain(b.nhv_str(s), impose);
  for (int s = 1; s <= b.nnthstr; ++s) impose_adjustable(b.nth_str(s), impose);
  for (int s = 1; s <= b.nnthvstr; ++s) impose_adjustable(b.nthv_str(s), impose);
}

}  // namespace

void BOUND_P() {
  const BND_DEF& b = g_bnd;
  FLOW_DEF& f = g_flow;
  for (int s = 1; s <= b.nqstr; ++s) {
    const Q_TYPE& r = b.q_str(s);
    for (int j = 1; j <= r.nbndcells; ++j) f.acoef(r.faces(j), r.cells(j)) = 0.0f;
  }
  water_level_strings(BND_P);
}

void BOUND_WSE() {
  const BND_DEF& b = g_bnd;
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  for (int s = 1; s <= b.nqstr; ++s) {
    const Q_TYPE& r = b.q_str(s);
    for (int j = 1; j <= r.nbndcells; ++j) {
      const int i = r.cells(j), gh = g.cell2cell(r.faces(j), i);
      f.h(gh) = f.h(i);
      f.eta(gh) = f.h(i) + g.zb(gh);
    }
  }
  water_level_strings(BND_WSE);
}

}  // namespace tqr
