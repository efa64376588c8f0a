#include "io/dataset_order.h"

#include <algorithm>

#include "geospatial/geo.h"
#include "geospatial/grid_mapping.h"
#include "interpolation/interpolation.h"

namespace tqr {

namespace {

bool on_nodes() { return g_geo.ncellpoly > 0; }

}  // namespace

void cells_to_dataset(const Array1<float>& cells, Array1<float>& file, int mode) {
  if (!on_nodes()) return MAP_SCAL_ACTIVE2FULL(cells, file, mode);
  file.resize(g_geo.nnodes, 0.0f);
  INTERP_SCAL_CELL2NODE(cells, file, mode);
}

void cells_to_dataset(const Array1<float>& x, const Array1<float>& y, Array1<float>& file, int mode) {
  if (!on_nodes()) return MAP_VEC_ACTIVE2FULL(x, y, file, mode);
  Array2<float> node(2, g_geo.nnodes, 0.0f);
  INTERP_VEC_CELL2NODE(x, y, node, mode);
  file.resize(2L * g_geo.nnodes, 0.0f);
  std::copy(node.begin(), node.end(), file.begin());
}

void dataset_to_cells(const Array1<float>& file, Array1<float>& cells) {
  if (!on_nodes()) return MAP_SCAL_FULL2ACTIVE(file, cells);
  INTERP_SCAL_NODE2CELL(file, cells);
}

void dataset_to_cells(const Array1<float>& file, Array1<float>& x, Array1<float>& y) {
  if (!on_nodes()) return MAP_VEC_FULL2ACTIVE(file, x, y);
  Array2<float> node(2, g_geo.nnodes, 0.0f);
  std::copy(file.begin(), file.begin() + std::min(file.size(), node.size()), node.begin());
  INTERP_VEC_NODE2CELL(node, x, y);
}

}  // namespace tqr
