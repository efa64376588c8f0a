// The summary ends by stopping a run whose cards created a string of a kind that the flow step
// does not act on (after writing the boundary section). Every kind 1..10 is served now, so the
// check stands guard for kinds added later.
#include "boundaries/bnd_private.h"
#include "boundaries/boundaries.h"
#include "geospatial/geo.h"
#include "utilities/diag_lib.h"

#include <string>
#include <vector>

namespace tqr {

// Stops when the cards created a string of a type that the flow step does not act on yet, so
// that no run quietly computes a closed basin in place of the boundaries asked for. Flux, tidal,
// harmonic, single, multiple and multiple-with-velocity water-level, cross-shore, nested and
// tidal-database strings are served.
void bnd_stop_on_open_strings() {
  const BND_DEF& b = g_bnd;
  const int counts[] = {b.nqstr,  b.nthstr, b.nhstr,  b.nmhstr,  b.nmhvstr,
                        b.ncsstr, b.nnhstr, b.nnhvstr, b.nnthstr, b.nnthvstr};
  std::vector<std::string> lines = {"Open boundary strings are not yet supported by the flow step"};
  for (int code = 1; code <= 10; ++code)
    if (counts[code - 1] > 0 && (code < kBndFlux || code > kBndTdbWseVel))
      lines.push_back("  Boundary type " + std::to_string(code) + ": " +
                      std::to_string(counts[code - 1]) + " string(s)");
  if (lines.size() > 1) diag_error_lines(lines);
}

}  // namespace tqr
