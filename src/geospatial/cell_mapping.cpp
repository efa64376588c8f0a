// The one translation between the ids of the grid and mesh files and the program's own cell and
// node numbers.
#include "geospatial/geo.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

int CELL_ID(long i) {
  const GEO_DEF& g = g_geo;
  if (i < 1 || i > g.ncells || i > g.cell2full.size()) return static_cast<int>(i);
  return g.cell2full(i);
}

int CELL_ID_COUNT() {
  const GEO_DEF& g = g_geo;
  return polygon_grid(g) ? g.ncells : g.ncellsfull;
}

int CELL_OF_ID(long id) {
  const GEO_DEF& g = g_geo;
  // A grid built without file numbers (no full2cell) numbers its cells as the program does.
  if (!g.full2cell.allocated()) return id >= 1 && id <= g.ncells ? static_cast<int>(id) : 0;
  if (id < 1 || id > CELL_ID_COUNT() || id > g.full2cell.size()) return 0;
  const int c = g.full2cell(id);
  return c >= 1 && c <= g.ncells ? c : 0;
}

int CELL_OF_ID(long id, const std::string& where) {
  const int c = CELL_OF_ID(id);
  if (c != 0) return c;
  // Ids come from outside files: one outside the grid is reported like a land cell.
  std::vector<std::string> lines = {"Problem mapping cell from full grid to active", "  Cell: " + fmt::list_int(id)};
  if (polygon_grid(g_geo)) lines.push_back("  The mesh's elements are numbered 1 to " + fmt::I0(g_geo.ncells));
  if (!where.empty()) lines.push_back(where);
  lines.push_back("  Check all cell references including cell strings and structures.");
  diag_error_lines(lines);
  return 0;
}

int NODE_ID(long n) {
  const GEO_DEF& g = g_geo;
  if (n < 1 || n > g.nnodes || n > g.node2full.size()) return static_cast<int>(n);
  return g.node2full(n);
}

int NODE_OF_ID(long id) {
  const GEO_DEF& g = g_geo;
  if (id < 1 || id > g.nnodes) return 0;
  return id <= g.full2node.size() ? g.full2node(id) : static_cast<int>(id);
}

void NODES_TO_FILE_ORDER(const float* nodes, float* file, int ncomp) {
  const long nn = g_geo.nnodes;
  for (long n = 1; n <= nn; ++n) {
    const long p = NODE_ID(n);
    for (int c = 0; c < ncomp; ++c) file[(p - 1) * ncomp + c] = nodes[(n - 1) * ncomp + c];
  }
}

void NODES_FROM_FILE_ORDER(const float* file, float* nodes, int ncomp) {
  const long nn = g_geo.nnodes;
  for (long n = 1; n <= nn; ++n) {
    const long p = NODE_ID(n);
    for (int c = 0; c < ncomp; ++c) nodes[(n - 1) * ncomp + c] = file[(p - 1) * ncomp + c];
  }
}

void MAP_CELL_FULL2ACTIVE(int n, int* cells, const std::string& where) {
  for (int m = 0; m < n; ++m) cells[m] = CELL_OF_ID(cells[m], where);
}

}  // namespace tqr
