// Per-cell fill loop and the work fields of the output writers.
#pragma once

#include <optional>

#include "geospatial/geo.h"
#include "output/dataset_writers.h"
#include "utilities/array.h"

namespace tqr {

template <class F>
void fill_cell_field(Array1<float>& out, long n, F&& f) {
#pragma omp parallel for schedule(static)
  for (long i = 1; i <= n; ++i) out(i) = f(i);
}

// Work fields for the derived quantities of the solution, ASCII and debug writers: one set for
// all of them (they run one after another on the main thread), sized once to all cells, dummy
// cells included.
struct OutputScratch {
  Array1<float> a, b, c, d;
  void fit() {
    const long n = g_geo.ncellsD;
    if (a.size() != n)
      a.resize(n, 0.0f), b.resize(n, 0.0f), c.resize(n, 0.0f), d.resize(n, 0.0f);
  }
};
inline OutputScratch g_output_scratch;

// On a mesh, for its lifetime: the node means of the record being written count the cells that it
// shows wet (flagged wet, level not written as dry). Afterwards the cells whose highest level has
// risen above their bed, or that are wet now, stay in force: the maximum water level written at
// the run's end takes them. Does nothing on other grids.
class MeshRecordCells {
 public:
  MeshRecordCells();
  ~MeshRecordCells();
  MeshRecordCells(const MeshRecordCells&) = delete;
  MeshRecordCells& operator=(const MeshRecordCells&) = delete;

 private:
  std::optional<NodeMeanCells> in_force_;
};

}  // namespace tqr
