// Services on the open faces of boundary strings through their ghost cells: the face fluxes of
// flux and cross-shore strings from their ghost velocities, and the copy of a cell field into
// the ghost cells of every string.
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "structures/structures.h"

namespace tqr {

void FLUXBND(int n, const Array1<int>& cells, const Array1<int>& faces) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& fl = g_flow;
  for (int k = 1; k <= n; ++k) {
    const int i = cells(k), f = faces(k), gc = g.cell2cell(f, i);
    const float q = static_cast<float>(fl.iwet(i)) * g.ds(f, i) * fl.hk(f, i) *
                    (g.fnx(f, i) * fl.u(gc) + g.fny(f, i) * fl.v(gc));
    fl.flux(f, i) = q;
    fl.flux(g.nbrface(f, i), gc) = -q;
  }
}

void BNDFLUX() {
  const BND_DEF& b = g_bnd;
  for (int s = 1; s <= b.nqstr; ++s) FLUXBND(b.q_str(s).nbndcells, b.q_str(s).cells, b.q_str(s).faces);
  for (int s = 1; s <= b.ncsstr; ++s) FLUXBND(b.cs_str(s).nbndcells, b.cs_str(s).cells, b.cs_str(s).faces);
  STRUCT_FLUX();
}

void BNDCOPY2GHOST(Array1<float>& values) {
  const BND_DEF& b = g_bnd;
  for (int s = 1; s <= b.nbndstr; ++s) {
    const BND_TYPE& str = b.bnd_str(s);
    for (int j = 1; j <= str.nbndcells; ++j)
      values(g_geo.cell2cell(str.faces(j), str.cells(j))) = values(str.cells(j));
  }
}

}  // namespace tqr
