// The cells whose values the node means of a mesh's output take. A record counts the cells it
// shows wet: a cell the flow still flags wet whose level is written as dry (too shallow at the
// step's end) holds no level, velocity or concentration to average. Between records the cells
// that have held water stay in force, for the maximum water level written at the run's end.
#include <optional>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "interpolation/interpolation.h"
#include "output/cell_fill.h"

namespace tqr {

namespace {

// The level of a cell written as dry.
constexpr float kDryLevel = -999.0f;

struct MeshNodeCells {
  Array1<int> record, reached;
  void fit() {
    const long n = g_geo.ncellsD;
    if (record.size() != n) record.resize(n, 0), reached.resize(n, 0);
  }
};
MeshNodeCells g_mesh_cells;

}  // namespace

MeshRecordCells::MeshRecordCells() {
  if (!dataset_on_nodes(DatasetLayout::grid)) return;  // only node values are means over cells
  MeshNodeCells& m = g_mesh_cells;
  m.fit();
  const FLOW_DEF& f = g_flow;
  const int n = g_geo.ncells;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) m.record(i) = f.iwet(i) == 1 && f.eta(i) != kDryLevel ? 1 : 0;
  in_force_.emplace(m.record);
}

MeshRecordCells::~MeshRecordCells() {
  if (!in_force_) return;
  in_force_.reset();
  // A cell's highest level lies above its bed once it has held water; the running maximum takes
  // this record's levels only after the record, so the cells wet in it count as well.
  MeshNodeCells& m = g_mesh_cells;
  const FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  const bool held = f.etamax.size() >= n;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) m.reached(i) = m.record(i) == 1 || (held && f.etamax(i) > g.zb(i)) ? 1 : 0;
  out_node_cells_keep(&m.reached);
}

}  // namespace tqr
