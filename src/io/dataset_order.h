// Cell fields to and from the value order of dataset files. On Cartesian and telescoping grids
// a file holds one value per full-grid cell (mapped through full2cell); on polygonal grids one
// value per mesh node (cell-node interpolation). Vectors are stored as interleaved (x, y) pairs.
// While a DatasetCellOrder is in force on a polygonal grid, files hold one value per element in
// the mesh file's element order instead.
#pragma once

#include "utilities/array.h"

namespace tqr {

// `file` is sized to the file's value count (ncellsfull, times 2 for vectors). Mode 1 takes
// every active cell; any other mode the wet cells only.
void cells_to_dataset(const Array1<float>& cells, Array1<float>& file, int mode);
void cells_to_dataset(const Array1<float>& x, const Array1<float>& y, Array1<float>& file, int mode);
// Values per component of a dataset file: the full grid's cells, a mesh's nodes, or its elements
// while a DatasetCellOrder is in force.
long dataset_value_count();
// True when files hold one value per mesh node (a polygonal grid, no DatasetCellOrder in force).
bool dataset_on_nodes();
// Gives the active cells their values from the file's; other entries keep theirs.
void dataset_to_cells(const Array1<float>& file, Array1<float>& cells);
void dataset_to_cells(const Array1<float>& file, Array1<float>& x, Array1<float>& y);

// Hot-start files of a polygonal grid hold the cell values themselves: a restart must take back
// exactly what the run left, which node values cannot give. Does nothing on other grids, or when
// `on` is false. In cell order every active cell is written, whatever the mode.
class DatasetCellOrder {
 public:
  explicit DatasetCellOrder(bool on = true);
  ~DatasetCellOrder();
  DatasetCellOrder(const DatasetCellOrder&) = delete;
  DatasetCellOrder& operator=(const DatasetCellOrder&) = delete;

 private:
  bool active_ = false;
};

}  // namespace tqr
