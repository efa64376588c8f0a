// Step statistics: the water level and the velocity components of largest magnitude over the wet
// cells, and the one-line summary of an implicit step.
#include <cmath>
#include <string>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

namespace {

// A value and its cell; a candidate replaces it when its magnitude is larger, or equal at a lower
// cell, so the result is the lowest cell among equal magnitudes whatever the thread count.
struct Extreme {
  float val = 0.0f;
  int cell = 1;
  void offer(float v, int i) {
    const float a = std::fabs(v), b = std::fabs(val);
    if (a > b || (a == b && a > 0.0f && i < cell)) val = v, cell = i;
  }
};

}  // namespace

void FLOW_STEP_STAT(int lprint) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  Extreme pres, ures, vres;
#pragma omp parallel
  {
    Extreme p, u, v;
#pragma omp for schedule(static)
    for (int i = 1; i <= g.ncells; ++i) {
      if (f.iwet(i) != 1) continue;
      p.offer(f.p(i), i);
      u.offer(f.u(i), i);
      v.offer(f.v(i), i);
    }
#pragma omp critical(flow_step_stat)
    {
      pres.offer(p.val, p.cell);
      ures.offer(u.val, u.cell);
      vres.offer(v.val, v.cell);
    }
  }
  f.pstat = pres.val, f.ipstat = pres.cell;
  f.ustat = ures.val, f.iustat = ures.cell;
  f.vstat = vres.val, f.ivstat = vres.cell;
  if (lprint != 0)
    DIAG_PRINT_MESSAGE("  WSE(" + fmt::I(CELL_ID(g, f.ipstat), 6) + ")=" + fmt::F(f.pstat * f.gravinv, 9, 4) +
                       ", U(" + fmt::I(CELL_ID(g, f.iustat), 6) + ")=" + fmt::F(f.ustat, 7, 3) + ", V(" +
                       fmt::I(CELL_ID(g, f.ivstat), 6) + ")=" + fmt::F(f.vstat, 7, 3));
}

}  // namespace tqr
