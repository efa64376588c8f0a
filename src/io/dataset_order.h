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

// `file` is sized to the file's value count (times 2 for vectors). Mode 1 takes every active
// cell; any other mode the wet cells only.
void cells_to_dataset(DatasetLayout layout, const Array1<float>& cells, Array1<float>& file, int mode);
void cells_to_dataset(DatasetLayout layout, const Array1<float>& x, const Array1<float>& y, Array1<float>& file,
                      int mode);
// Values per component of a dataset file in that layout: the full grid's cells, a mesh's nodes
// or a mesh's elements.
long dataset_value_count(DatasetLayout layout);
// True when files of that layout hold one value per mesh node.
bool dataset_on_nodes(DatasetLayout layout);
// Gives the active cells their values from the file's; other entries keep theirs.
void dataset_to_cells(DatasetLayout layout, const Array1<float>& file, Array1<float>& cells);
void dataset_to_cells(DatasetLayout layout, const Array1<float>& file, Array1<float>& x, Array1<float>& y);

}  // namespace tqr
