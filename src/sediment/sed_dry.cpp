// Erosion at dry cells: a wet cell that erodes hands part of its erosion to the dry active cells
// beside it that lie higher (slope above 0.05), weighted by their slope between dryslopemin and
// dryslopemax, so that a bank beside an eroding channel is lowered with it. Serial: a receiver's
// change depends on the order in which its wet neighbours give. A dry cell beside several eroding
// wet cells adds up their shares (the volume stays balanced); its own bed change stays as well.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "sediment/sediment.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

namespace {

// Flags of the dry cells that received erosion, and one wet cell's receivers, sized once.
struct SedDryWork {
  std::vector<char> flag;
  std::vector<int> cell;
  std::vector<float> weight;
};
SedDryWork g_seddry;

}  // namespace

void SED_DRY() {
  SED_DEF& s = g_sed;
  GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  const int n = g.ncells;
  SedDryWork& w = g_seddry;
  w.flag.assign(static_cast<size_t>(g.ncellsD) + 1, 0);
  w.cell.resize(static_cast<size_t>(g.nfacemax));
  w.weight.resize(static_cast<size_t>(g.nfacemax));
  const float span = s.dryslopemax - s.dryslopemin;
  int nwet = 0;
  for (int i = 1; i <= n; ++i) {
    const float e = s.dzb(i);
    if (e > -1.0e-15f || f.iwet(i) == 0) continue;
    int m = 0;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      if (nb > n || f.iwet(nb) != 0) continue;
      const float sl = (g.zb(nb) - g.zb(i)) / g.dc(k, i);
      if (!(sl > 0.05f)) continue;
      float wt = (sl - s.dryslopemin) / span;
      wt = std::max(std::min(wt, 1.0f), 0.0f);
      w.cell[static_cast<size_t>(m)] = nb;
      w.weight[static_cast<size_t>(m)] = wt;
      ++m;
    }
    if (m == 0) continue;
    float T = 0.0f;
    for (int r = 0; r < m; ++r) {
      w.weight[static_cast<size_t>(r)] = w.weight[static_cast<size_t>(r)] * s.dryerosfrac / static_cast<float>(m);
      T += w.weight[static_cast<size_t>(r)];
    }
    s.dzb(i) = e * (1.0f - T);
    g.zb(i) = s.zb1(i) + s.dzb(i);
    const float V = e * g.areap(i);
    float S = 0.0f;
    for (int r = 0; r < m; ++r) {
      const int nb = w.cell[static_cast<size_t>(r)];
      const float share = w.weight[static_cast<size_t>(r)] * V;
      s.dzb(nb) += share / g.areap(nb);
      g.zb(nb) = s.zb1(nb) + s.dzb(nb);
      w.flag[static_cast<size_t>(nb)] = 1;
      S += share;
    }
    ++nwet;
    const float vnew = s.dzb(i) * g.areap(i);
    const float B = vnew + S - V;
    if (std::fabs(B) > 1.0e-6f * std::fabs(V))
      DIAG_PRINT_WARNING("Problem distributing erosion at dry cells", "i = " + fmt::list_int(i),
                         "volorig,volnew,volsum,volbal = " + fmt::list_real(V) + fmt::list_real(vnew) +
                             fmt::list_real(S) + fmt::list_real(B));
  }
  if (nwet == 0) return;
  int ndry = 0;
  float dzmin = 0.0f;
  for (int c = 1; c <= g.ncellsD; ++c)
    if (w.flag[static_cast<size_t>(c)]) {
      ++ndry;
      dzmin = std::min(dzmin, s.dzb(c));
    }
  // The message routine starts every line with one blank.
  DIAG_PRINT_MESSAGE(" Erosion of dry cells:",
                     "   Number of wet cells with reduced erosion: " + fmt::I(nwet, 6),
                     "   Number of dry cells with erosion:         " + fmt::I(ndry, 6),
                     "   Maximum erosion of dry cell:             " + fmt::ES(dzmin, 13, 2) + " m");
}

}  // namespace tqr
