// Cell fields to and from the value order of dataset files. Every call names the layout of the
// file it reads or writes:
//  - DatasetLayout::grid: on Cartesian and telescoping grids one value per full-grid cell (mapped
//    through full2cell); on polygonal grids one value per mesh node in the mesh file's node order
//    (cell-node interpolation). Model outputs and inputs use it.
//  - DatasetLayout::cells: on polygonal grids one value per element in the mesh file's element
//    order, the cell values themselves (hot-start files, element datasets); on other grids the
//    same as grid. In this layout every active cell is written, whatever the mode.
// Vectors are stored as interleaved (x, y) pairs.
#pragma once

#include "utilities/array.h"

namespace tqr {

enum class DatasetLayout { grid, cells };

// What a dataset writer takes from the run that writes, besides the values: the cells a write of
// wet cells only keeps (flag 1, extent at least ncells), the cells whose values make a mesh's node
// means in such a write (flag 1), the compression level of the datasets a write creates (-1
// none) and the reference time (Julian day) they are stamped with. The caller owns the arrays.
struct DatasetOutput {
  const Array1<int>* wet = nullptr;
  const Array1<int>* node_cells = nullptr;
  int compression = -1;
  double reftime = 0.0;
};

// `file` is sized to the file's value count (times 2 for vectors). Mode 1 takes every active
// cell; any other mode the wet cells only (out.wet, on a mesh out.node_cells).
void cells_to_dataset(DatasetLayout layout, const Array1<float>& cells, Array1<float>& file, int mode,
                      const DatasetOutput& out);
void cells_to_dataset(DatasetLayout layout, const Array1<float>& x, const Array1<float>& y, Array1<float>& file,
                      int mode, const DatasetOutput& out);
// Values per component of a dataset file in that layout: the full grid's cells, a mesh's nodes
// or a mesh's elements.
long dataset_value_count(DatasetLayout layout);
// True when files of that layout hold one value per mesh node.
bool dataset_on_nodes(DatasetLayout layout);
// Gives the active cells their values from the file's; other entries keep theirs.
void dataset_to_cells(DatasetLayout layout, const Array1<float>& file, Array1<float>& cells);
void dataset_to_cells(DatasetLayout layout, const Array1<float>& file, Array1<float>& x, Array1<float>& y);

}  // namespace tqr
