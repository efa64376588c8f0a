// Inputs of the eddy viscosity in explicit runs: the horizontal velocity derivatives on the
// Cartesian stencil and the distance to the nearest wall for the mixing-length model.
#include "explicit/explicit.h"
#include "flow/flow.h"
#include "flow/wall_search.h"
#include "geospatial/geo.h"

namespace tqr {

void DERIVATIVEEXP() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const int n = g.ncells;
  // Dummy neighbours take part with the velocity they hold.
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const int N = g.cell2cell(1, i), E = g.cell2cell(2, i), S = g.cell2cell(3, i), W = g.cell2cell(4, i);
    f.dux(i) = (f.u(E) - f.u(i)) / g.dx(i);
    f.dvy(i) = (f.v(N) - f.v(i)) / g.dy(i);
    f.duy(i) = (f.u(N) - f.u(S)) / (0.25f * g.dy(S) + 0.5f * g.dy(i) + 0.25f * g.dy(N));
    f.dvx(i) = (f.v(E) - f.v(W)) / (0.25f * g.dx(W) + 0.5f * g.dx(i) + 0.25f * g.dx(E));
  }
}

void DISWALLEXP() {
  const EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  // Walls are the dry active cells; the water-level boundary cells (continuity off) measure to
  // every dummy cell as well.
  static Array1<char> levelcells;
  levelcells.resize(g.ncells, 0);
  for (int i = 1; i <= g.ncells; ++i) levelcells(i) = e.activity(i, 3) == 0 ? 1 : 0;
  WallSearch opt;
  opt.far = 1.0e9f;
  opt.halfminside = true;
  opt.dummyall = false;
  opt.dummywalls = &levelcells;
  DISTANCE2WALL(g_flow.diswall, opt);
}

}  // namespace tqr
