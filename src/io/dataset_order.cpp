/*
 * Converts active-cell fields to and from the value order of dataset files along three paths. A
 * mesh stored per element is copied by element id, a mesh stored per node goes through cell-node
 * interpolation, and other grids go through the full-grid mapping routines. On the node path a
 * writer interpolates first and then reorders to the file, while a reader does the two steps the
 * other way round. Both use work arrays shared by the whole file and overwritten by each call, so
 * two node conversions must not run at once.
 */
#include "io/dataset_order.h"

#include <algorithm>

#include "geospatial/geo.h"
#include "geospatial/grid_mapping.h"
#include "interpolation/interpolation.h"

namespace tqr {

namespace {

// At most one of these two tests is true. With ncellpoly 0 both are false, so either layout ends
// in the full-grid mapping.
bool on_nodes(DatasetLayout layout) { return g_geo.ncellpoly > 0 && layout == DatasetLayout::grid; }
bool in_cell_order(DatasetLayout layout) { return g_geo.ncellpoly > 0 && layout == DatasetLayout::cells; }

// Node values in the program's node order, sized once for the mesh (scalars; vector pairs).
Array1<float> g_node_work;
Array2<float> g_node_work2;

Array1<float>& node_work() {
  if (g_node_work.size() != g_geo.nnodes) g_node_work.resize(g_geo.nnodes, 0.0f);
  return g_node_work;
}
Array2<float>& node_work2() {
  // size() counts both components, hence 2 * nnodes. The long factor keeps the product from
  // overflowing int.
  if (g_node_work2.size() != 2L * g_geo.nnodes) g_node_work2.resize(2, g_geo.nnodes, 0.0f);
  return g_node_work2;
}

// Place in a file of cell values of active cell i: the mesh file's element id.
long file_place(long i) { return CELL_ID(g_geo, i); }

}  // namespace

bool dataset_on_nodes(DatasetLayout layout) { return on_nodes(layout); }

long dataset_value_count(DatasetLayout layout) { return in_cell_order(layout) ? g_geo.ncells : g_geo.ncellsfull; }

void cells_to_dataset(DatasetLayout layout, const Array1<float>& cells, Array1<float>& file, int mode,
                      const DatasetOutput& out) {
  if (in_cell_order(layout)) {
    file.resize(g_geo.ncells, 0.0f);
    for (long i = 1; i <= g_geo.ncells && i <= cells.size(); ++i) file(file_place(i)) = cells(i);
    return;
  }
  if (!on_nodes(layout)) return MAP_SCAL_ACTIVE2FULL(cells, file, mode, out.wet);
  file.resize(g_geo.nnodes, 0.0f);
  Array1<float>& node = node_work();
  INTERP_SCAL_CELL2NODE(cells, node, mode, out.node_cells);
  NODES_TO_FILE_ORDER(node.data(), file.data());
}

void cells_to_dataset(DatasetLayout layout, const Array1<float>& x, const Array1<float>& y, Array1<float>& file,
                      int mode, const DatasetOutput& out) {
  if (in_cell_order(layout)) {
    const long n = g_geo.ncells;
    file.resize(2 * n, 0.0f);
    for (long i = 1; i <= n && i <= x.size() && i <= y.size(); ++i) {
      const long e = file_place(i);
      // Element e owns entries 2e - 1 and 2e: element 3 puts x in entry 5 and y in entry 6.
      file(2 * e - 1) = x(i);
      file(2 * e) = y(i);
    }
    return;
  }
  if (!on_nodes(layout)) return MAP_VEC_ACTIVE2FULL(x, y, file, mode, out.wet);
  Array2<float>& node = node_work2();
  INTERP_VEC_CELL2NODE(x, y, node, mode, out.node_cells);
  file.resize(2L * g_geo.nnodes, 0.0f);
  NODES_TO_FILE_ORDER(node.data(), file.data(), 2);
}

void dataset_to_cells(DatasetLayout layout, const Array1<float>& file, Array1<float>& cells) {
  if (in_cell_order(layout)) {
    for (long i = 1; i <= g_geo.ncells && i <= cells.size(); ++i) {
      const long e = file_place(i);
      if (e <= file.size()) cells(i) = file(e);
    }
    return;
  }
  if (!on_nodes(layout)) return MAP_SCAL_FULL2ACTIVE(file, cells);
  Array1<float>& node = node_work();
  // A file shorter than the mesh leaves `cells` as it was. The test has to come first, because the
  // reordering gets bare pointers and no lengths.
  if (file.size() < g_geo.nnodes) return;
  NODES_FROM_FILE_ORDER(file.data(), node.data());
  INTERP_SCAL_NODE2CELL(node, cells);
}

void dataset_to_cells(DatasetLayout layout, const Array1<float>& file, Array1<float>& x, Array1<float>& y) {
  if (in_cell_order(layout)) {
    for (long i = 1; i <= g_geo.ncells; ++i) {
      const long e = file_place(i);
      // Both entries of the pair must be there: with 5 values in the file, element 3 needs entry 6
      // and its cell is skipped.
      if (2 * e > file.size()) continue;
      if (i <= x.size()) x(i) = file(2 * e - 1);
      if (i <= y.size()) y(i) = file(2 * e);
    }
    return;
  }
  if (!on_nodes(layout)) return MAP_VEC_FULL2ACTIVE(file, x, y);
  Array2<float>& node = node_work2();
  if (file.size() < node.size()) return;
  NODES_FROM_FILE_ORDER(file.data(), node.data(), 2);
  INTERP_VEC_NODE2CELL(node, x, y);
}

}  // namespace tqr
