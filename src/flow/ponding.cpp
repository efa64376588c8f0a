// Ponding and face fluxes from velocities.
//
// FLOW_POND dries the wet areas that no open boundary or structure reaches through wet cells, and
// FLOW_POND_JOINERS keeps the cells joining within a step to the same rule;
// FLOW_CONVFLUX sets the face fluxes from the cell velocities once at start-up.
#include <algorithm>
#include <vector>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "flow/flow_imp_private.h"
#include "geospatial/geo.h"
#include "interpolation/interpolation.h"
#include "structures/structures.h"

namespace tqr {

namespace {

// Every neighbour of a flagged cell takes its own wet flag as its connection flag; returns the
// number of flags that went from 0 to 1. Cells flagged earlier in the sweep spread in it too.
int spread(int i, Array1<int>& ipond) {
  const GEO_DEF& g = g_geo;
  if (ipond(i) != 1 || g.ncface(i) < 1) return 0;
  int nnew = 0;
  for (int k = 1; k <= g.ncface(i); ++k) {
    const int j = g.cell2cell(k, i);
    if (ipond(j) == 0 && g_flow.iwet(j) == 1) ++nnew;
    ipond(j) = g_flow.iwet(j);
  }
  return nnew;
}

}  // namespace

void FLOW_POND() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const BND_DEF& b = g_bnd;
  FLOW_WORK_SIZE();
  Array1<int>& ipond = g_flow_work.ipond;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= g.ncellsD; ++i) ipond(i) = 0;

  // Seeds: the wet cells of the open-boundary strings and the dummy cells behind them.
  for (int s = 1; s <= b.nbndstr; ++s) {
    const BND_TYPE& str = b.bnd_str(s);
    for (int j = 1; j <= str.nbndcells; ++j) {
      const int c = str.cells(j), gh = g.cell2cell(str.faces(j), c);
      ipond(c) = f.iwet(c);
      ipond(gh) = f.iwet(gh);
    }
  }
  STRUCT_POND(f.iwet, ipond);

  // Forward and backward sweeps until an iteration flags no new cell.
  int nnew;
  do {
    nnew = 0;
    for (int i = 1; i <= g.ncells; ++i) nnew += spread(i, ipond);
    for (int i = g.ncells; i >= 1; --i) nnew += spread(i, ipond);
  } while (nnew > 0);

#pragma omp parallel for schedule(static)
  for (int i = 1; i <= g.ncellsD; ++i)
    if (f.iwet(i) == 1 && ipond(i) == 0) f.iwet(i) = 0;
}

int FLOW_POND_JOINERS(std::vector<int>& join, Array1<int>& run) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const BND_DEF& b = g_bnd;
  const int n = g.ncells;
  Array1<int>& seed = g_flow_work.ipond;  // FLOW_POND sets it afresh at every call
  // The joining cells marked by their runs (a wet cell's run is read by nothing else), their seed
  // flags cleared; then the seeds FLOW_POND takes: the cells of the water-level strings and the
  // cells the structures connect (STRUCT_POND marks them, and other cells that are no joiners).
  constexpr int kJoining = -2, kSeen = -3;
  for (int i : join) {
    run(i) = kJoining;
    seed(i) = 0;
  }
  for (int s = 1; s <= b.nbndstr; ++s) {
    const BND_TYPE& str = b.bnd_str(s);
    for (int j = 1; j <= str.nbndcells; ++j)
      if (run(str.cells(j)) == kJoining) seed(str.cells(j)) = 1;
  }
  STRUCT_POND(f.iwet, seed);
  // Each group of joining cells joined to one another: kept when one of them is a seed or lies
  // beside a cell that was wet before (reached at the step's start, or joined earlier and kept).
  std::vector<int>& group = g_flow_work.joingroup;  // sized at set-up: no allocation in the step
  int dried = 0;
  for (int start : join) {
    if (run(start) != kJoining) continue;
    group.assign(1, start);
    run(start) = kSeen;
    bool reached = false;
    for (size_t m = 0; m < group.size(); ++m) {
      const int i = group[m];
      reached = reached || seed(i) == 1;
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int j = g.cell2cell(k, i);
        if (j > n) continue;  // a dummy cell spreads nothing
        if (run(j) == kJoining) {
          run(j) = kSeen;
          group.push_back(j);
        } else if (run(j) != kSeen && f.iwet(j) == 1) {
          reached = true;
        }
      }
    }
    if (reached) continue;
    for (int i : group) {
      f.iwet(i) = 0;
      f.h(i) = std::max(f.h(i), f.hmin);
      run(i) = 0;
      ++dried;
    }
  }
  size_t kept = 0;
  for (int i : join)
    if (f.iwet(i) == 1) {
      run(i) = 0;  // wet now: its run is read no more
      join[kept++] = i;
    }
  join.resize(kept);
  return dried;
}

void FLOW_CONVFLUX() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const der::PolygonFaces faces = polygon_face_views();
#pragma omp parallel
  der::polygon_owned_faces(faces, [&](const der::PolygonFace& e) {
    const int i = e.i, k = e.k, j = e.j;
    const float w = e.w, nx = g.fnx(k, i), ny = g.fny(k, i);
    const float un = (1.0f - w) * (nx * f.u(i) + ny * f.v(i)) + w * (nx * f.u(j) + ny * f.v(j));
    f.flux(k, i) = un * static_cast<float>(f.iwet(i) * f.iwet(j)) * g.ds(k, i) * f.hk(k, i);
    f.flux(e.m, j) = -f.flux(k, i);
  });
  BNDFLUX();
}

}  // namespace tqr
