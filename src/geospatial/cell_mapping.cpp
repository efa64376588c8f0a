// Translation of full-grid cell ids (as boundary strings and structures give them) into active
// cell numbers.
#include "geospatial/geo.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

void MAP_CELL_FULL2ACTIVE(int n, int* cells, const std::string& where) {
  const GEO_DEF& g = g_geo;
  // Ids come from outside files: one outside the grid is reported like a land cell.
  const long nfull = g.full2cell.size();
  // A mesh's ids are its element ids (full2cell holds every element).
  const bool mesh = g.ncellpoly > 0;
  for (int m = 0; m < n; ++m) {
    const int k = cells[m];
    const int c = k >= 1 && k <= nfull ? g.full2cell(k) : 0;
    if (c == 0) {
      std::vector<std::string> lines = {"Problem mapping cell from full grid to active", "  Cell: " + fmt::list_int(k)};
      if (mesh) lines.push_back("  The mesh's elements are numbered 1 to " + fmt::I0(g.ncells));
      if (!where.empty()) lines.push_back(where);
      lines.push_back("  Check all cell references including cell strings and structures.");
      diag_error_lines(lines);
    }
    cells[m] = c;
  }
}

}  // namespace tqr
