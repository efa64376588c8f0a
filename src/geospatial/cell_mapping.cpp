// The one translation between the ids of the grid and mesh files and the program's own cell and
// node numbers.
#include <string>

#include "geospatial/geo.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

namespace {

// A program number outside its range handed to an id function: the caller's fault, named.
[[noreturn]] void out_of_range(const char* what, long n, long count, const std::source_location& caller) {
  DIAG_PRINT_ERROR(std::string("Internal error: ") + what + " number " + fmt::I0(n) + " out of range (1 to " +
                       fmt::I0(count) + ")",
                   std::string("  Called from ") + caller.file_name() + ":" + std::to_string(caller.line()) + " (" +
                       caller.function_name() + ")");
}

}  // namespace

int CELL_ID(const GEO_DEF& g, long i, std::source_location caller) {
  if (i < 1 || i > g.ncells) out_of_range("cell", i, g.ncells, caller);
  // A grid built without file numbers (no cell2full) numbers its cells as the program does.
  return i <= g.cell2full.size() ? g.cell2full(i) : static_cast<int>(i);
}

int CELL_ID_COUNT(const GEO_DEF& g) { return polygon_grid(g) ? g.ncells : g.ncellsfull; }

int CELL_OF_ID(const GEO_DEF& g, long id) {
  // A grid built without file numbers (no full2cell) numbers its cells as the program does.
  if (!g.full2cell.allocated()) return id >= 1 && id <= g.ncells ? static_cast<int>(id) : 0;
  if (id < 1 || id > CELL_ID_COUNT(g) || id > g.full2cell.size()) return 0;
  const int c = g.full2cell(id);
  return c >= 1 && c <= g.ncells ? c : 0;
}

int CELL_OF_ID(const GEO_DEF& g, long id, const std::string& where) {
  const int c = CELL_OF_ID(g, id);
  if (c != 0) return c;
  // Ids come from outside files: one outside the grid is reported like a land cell.
  std::vector<std::string> lines = {"Problem mapping cell from full grid to active", "  Cell: " + fmt::list_int(id)};
  if (polygon_grid(g)) lines.push_back("  The mesh's elements are numbered 1 to " + fmt::I0(g.ncells));
  if (!where.empty()) lines.push_back(where);
  lines.push_back("  Check all cell references including cell strings and structures.");
  diag_error_lines(lines);
  return 0;
}

int NODE_ID(const GEO_DEF& g, long n, std::source_location caller) {
  if (n < 1 || n > g.nnodes) out_of_range("node", n, g.nnodes, caller);
  return n <= g.node2full.size() ? g.node2full(n) : static_cast<int>(n);
}

int NODE_OF_ID(const GEO_DEF& g, long id) {
  if (id < 1 || id > g.nnodes) return 0;
  return id <= g.full2node.size() ? g.full2node(id) : static_cast<int>(id);
}

void NODES_TO_FILE_ORDER(const float* nodes, float* file, int ncomp) {
  const long nn = g_geo.nnodes;
  for (long n = 1; n <= nn; ++n) {
    const long p = NODE_ID(g_geo, n);
    for (int c = 0; c < ncomp; ++c) file[(p - 1) * ncomp + c] = nodes[(n - 1) * ncomp + c];
  }
}

void NODES_FROM_FILE_ORDER(const float* file, float* nodes, int ncomp) {
  const long nn = g_geo.nnodes;
  for (long n = 1; n <= nn; ++n) {
    const long p = NODE_ID(g_geo, n);
    for (int c = 0; c < ncomp; ++c) nodes[(n - 1) * ncomp + c] = file[(p - 1) * ncomp + c];
  }
}

void MAP_CELL_FULL2ACTIVE(int n, int* cells, const std::string& where) {
  for (int m = 0; m < n; ++m) cells[m] = CELL_OF_ID(g_geo, cells[m], where);
}

}  // namespace tqr
