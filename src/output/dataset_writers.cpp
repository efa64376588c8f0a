// The dataset writers with this run's output settings.
#include "output/dataset_writers.h"

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "io/ascii_solutions.h"
#include "io/text_datasets.h"
#include "io/voqa_datasets.h"
#include "output/output.h"

namespace tqr {

namespace {

// Borrowed, not owned: whichever array it points to must stay alive until the pointer is changed
// again.
const Array1<int>* g_node_cells = nullptr;  // node-mean cells in force; null: the wet flags

}  // namespace

// Replaces the choice with nothing put back later; null returns to the wet flags. A call made
// while a NodeMeanCells exists lasts only until that object is destroyed.
void out_node_cells_keep(const Array1<int>* cells) { g_node_cells = cells; }

const Array1<int>* out_node_cells() { return g_node_cells; }

// prev_ takes the old pointer before the body overwrites it, so nested objects unwind correctly
// when destroyed in reverse order.
NodeMeanCells::NodeMeanCells(const Array1<int>& cells) : prev_(g_node_cells) { g_node_cells = &cells; }

NodeMeanCells::~NodeMeanCells() { g_node_cells = prev_; }

// Built anew for each write, so a change of node cells or output settings takes effect at the next
// dataset written.
DatasetOutput out_datasets() {
  const Array1<int>* wet = &g_flow.iwet;
  // An array shorter than the cell count is ignored in favour of the wet flags: with 100 cells,
  // one of 99 entries falls back, one of 100 or more is used.
  const Array1<int>* nodes = g_node_cells && g_node_cells->size() >= g_geo.ncells ? g_node_cells : wet;
  return {wet, nodes, g_out.voqacomp, g_out.reftime};
}

void WRITESCALH5(const std::string& file, const std::string& group, const std::string& name,
                 const Array1<float>& values, const std::string& units, float time, int mode, DatasetLayout layout) {
  // The leading settings argument selects the overload that takes a DatasetOutput, so this does
  // not call itself; cf is passed as false.
  WRITESCALH5(out_datasets(), file, group, name, values, units, time, mode, false, layout);
}

void WRITESCALH5(const std::string& file, const std::string& group, const std::string& name,
                 const Array1<float>& values, const std::string& units, float time, int mode, bool cf,
                 DatasetLayout layout) {
  WRITESCALH5(out_datasets(), file, group, name, values, units, time, mode, cf, layout);
}

void WRITEVECH5(const std::string& file, const std::string& group, const std::string& name, const Array1<float>& x,
                const Array1<float>& y, const std::string& units, float time, int mode, DatasetLayout layout) {
  WRITEVECH5(out_datasets(), file, group, name, x, y, units, time, mode, false, layout);
}

void WRITEVECH5(const std::string& file, const std::string& group, const std::string& name, const Array1<float>& x,
                const Array1<float>& y, const std::string& units, float time, int mode, bool cf,
                DatasetLayout layout) {
  WRITEVECH5(out_datasets(), file, group, name, x, y, units, time, mode, cf, layout);
}

void WRITESCALTXT(const std::string& file, const std::string& subdir, const std::string& dsetname,
                  const Array1<float>& values, int mode, DatasetLayout layout) {
  WRITESCALTXT(out_datasets(), file, subdir, dsetname, values, mode, layout);
}

void WRITEVECTXT(const std::string& file, const std::string& subdir, const std::string& dsetname,
                 const Array1<float>& x, const Array1<float>& y, int mode, DatasetLayout layout) {
  WRITEVECTXT(out_datasets(), file, subdir, dsetname, x, y, mode, layout);
}

// The time is not a parameter: it is g_time.timehrs at the moment of the call, so the values must
// belong to the current step.
void WRITE_SCAL_DAT_FILE(const std::string& base, const std::string& name, const std::string& suffix,
                         const Array1<float>& values) {
  WRITE_SCAL_DAT_FILE(g_out.reftime, g_time.timehrs, base, name, suffix, values);
}

void WRITE_VEC_DAT_FILE(const std::string& base, const std::string& name, const std::string& suffix,
                        const Array1<float>& u, const Array1<float>& v) {
  WRITE_VEC_DAT_FILE(g_out.reftime, g_time.timehrs, base, name, suffix, u, v);
}

}  // namespace tqr
