// STAND-IN: replaced by the real boundary-condition module; recognises no card, so a run has no
// open-boundary string: BND_INIT lists every face towards a dummy cell as a closed face, and the
// momentum boundary treatment only fixes dry cells (free-slip walls). Its defaults clear the node
// strings of a polygonal mesh, which the mesh reader counts up from zero.
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"

namespace tqr {

BND_DEF g_bnd;

void BND_DEFAULT() { g_bnd = BND_DEF{}; }
void BND_CARDS(const std::string&, bool& found) { found = false; }

// The closed-face list from the strings in bnd_str (none from cards yet).
void BND_INIT() {
  const GEO_DEF& g = g_geo;
  BND_DEF& b = g_bnd;
  Array1<int> open(g.ncellsD, 0);
  for (int s = 1; s <= b.nbndstr; ++s)
    for (int j = 1; j <= b.bnd_str(s).nbndcells; ++j)
      open(g.cell2cell(b.bnd_str(s).faces(j), b.bnd_str(s).cells(j))) = 1;
  auto closed = [&](int i, int k) {
    const int gcell = g.cell2cell(k, i);
    return gcell > g.ncells && open(gcell) == 0;
  };
  b.nbndcf = 0;
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k)
      if (closed(i, k)) ++b.nbndcf;
  b.ibndcell.resize(b.nbndcf, 0);
  b.ibndface.resize(b.nbndcf, 0);
  int m = 0;
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k)
      if (closed(i, k)) {
        ++m;
        b.ibndcell(m) = i;
        b.ibndface(m) = k;
      }
}

void BND_PRINT() {}

void BNDCOPY2GHOST(Array1<float>& values) {
  const BND_DEF& b = g_bnd;
  for (int s = 1; s <= b.nbndstr; ++s) {
    const BND_TYPE& str = b.bnd_str(s);
    for (int j = 1; j <= str.nbndcells; ++j)
      values(g_geo.cell2cell(str.faces(j), str.cells(j))) = values(str.cells(j));
  }
}

// No flux or cross-shore strings and no structures exist yet.
void BNDFLUX() {}
void BND_EVAL() {}
void BNDRIVER_VEL() {}
void BOUND_PP() {}

// Dry cells are fixed at rest; wet cells take the common implicit source on both diagonals. No
// wall friction (free-slip walls) and no open boundaries yet.
void BOUND_UV() {
  FLOW_DEF& f = g_flow;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= g_geo.ncells; ++i) {
    if (f.iwet(i) == 0) {
      f.u(i) = 0.0f;
      f.v(i) = 0.0f;
      f.su(i) = 0.0f;
      f.sv(i) = 0.0f;
      f.sp(i) = -1.0f;
      f.spu(i) = -1.0f;
      f.spv(i) = -1.0f;
    } else {
      f.spu(i) = f.sp(i);
      f.spv(i) = f.sp(i);
    }
  }
}

}  // namespace tqr
