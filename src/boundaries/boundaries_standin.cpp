// STAND-IN: the per-step boundary rows of the flow equations, the summary paragraphs of nested
// and tidal-database strings and the text export, until they are built. The flow step acts on no
// open-boundary string yet, so the summary ends by stopping a run whose cards created any (after
// writing the boundary section), and the momentum boundary treatment only fixes dry cells
// (free-slip walls).
#include "boundaries/bnd_private.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "utilities/diag_lib.h"

#include <string>
#include <vector>

namespace tqr {

// Stops when the cards created a string of a type that the flow step does not act on yet, so
// that no run quietly computes a closed basin in place of the boundaries asked for.
void bnd_stop_on_open_strings() {
  const BND_DEF& b = g_bnd;
  const int counts[] = {b.nqstr,  b.nthstr, b.nhstr,  b.nmhstr,  b.nmhvstr,
                        b.ncsstr, b.nnhstr, b.nnhvstr, b.nnthstr, b.nnthvstr};
  std::vector<std::string> lines = {"Open boundary strings are not yet supported by the flow step"};
  for (int code = 1; code <= 10; ++code)
    if (counts[code - 1] > 0)
      lines.push_back("  Boundary type " + std::to_string(code) + ": " +
                      std::to_string(counts[code - 1]) + " string(s)");
  if (lines.size() > 1) diag_error_lines(lines);
}

// Nested and tidal-database strings get no paragraph yet.
void bnd_print_nested_tdb(std::vector<std::string>& /*lines*/) {}

// The text export of boundary inputs is not built yet.
void bnd_export_ascii() {}

// The pressure-correction boundary rows are not built yet.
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
