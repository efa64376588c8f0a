// STAND-IN: replaced by the telescoping grid reader and the cell and face geometry of the grid
// module. READ_TEL builds a fixed 3 x 3 grid of active cells, 1 m deep, from any existing
// telescoping file; GEO_INIT only allocates the bed gradients and counts every cell as regular.
#include "geospatial/geo.h"

namespace tqr {

namespace {

// A structured grid of ni x nj active cells with one dummy cell beyond every open side.
void build_fixed_grid(int ni, int nj, float depth) {
  GEO_DEF& g = g_geo;
  g.ni = ni;
  g.nj = nj;
  g.nfacemax = 4;
  g.ncellsfull = ni * nj;
  g.ncells = ni * nj;
  g.ncellsD = g.ncells + 2 * ni + 2 * nj;
  g.full2cell.resize(g.ncellsfull);
  g.cell2full.resize(g.ncellsD);
  g.x.resize(g.ncellsD);
  g.y.resize(g.ncellsD);
  g.dx.resize(g.ncellsD, 1.0f);
  g.dy.resize(g.ncellsD, 1.0f);
  g.zb.resize(g.ncellsD, -depth);
  g.ncface.resize(g.ncellsD, 4);
  g.cell2cell.resize(4, g.ncellsD);
  g.idirface.resize(4, g.ncellsD);
  g.zbk.resize(4, g.ncellsD);
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      int k = (j - 1) * ni + i;
      g.full2cell(k) = k;
      g.cell2full(k) = k;
      g.x(k) = i - 0.5f;
      g.y(k) = j - 0.5f;
      for (int f = 1; f <= 4; ++f) g.idirface(f, k) = f;
      if (j < nj) g.cell2cell(1, k) = k + ni;
      if (i < ni) g.cell2cell(2, k) = k + 1;
      if (j > 1) g.cell2cell(3, k) = k - ni;
      if (i > 1) g.cell2cell(4, k) = k - 1;
    }
  int d = g.ncells;
  for (int c = 1; c <= g.ncells; ++c)
    for (int f = 1; f <= 4; ++f)
      if (g.cell2cell(f, c) == 0) {
        ++d;
        g.cell2cell(f, c) = d;
        g.cell2cell(g.idiropp(f), d) = c;
        g.x(d) = g.x(c) + (f == 2 ? 1.0f : f == 4 ? -1.0f : 0.0f);
        g.y(d) = g.y(c) + (f == 1 ? 1.0f : f == 3 ? -1.0f : 0.0f);
      }
}

}  // namespace

void READ_TEL() {
  build_fixed_grid(3, 3, 1.0f);
}

void GEO_INIT() {
  GEO_DEF& g = g_geo;
  g.dzbx.resize(g.ncellsD);
  g.dzby.resize(g.ncellsD);
  g.ncellsimple = g.ncells;
  g.ncelljoint = 0;
}

}  // namespace tqr
