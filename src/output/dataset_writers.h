// The dataset writers as the process modules call them: the io writers given this run's output
// settings (compression level and reference time of created datasets), the flow's wet flags, the
// cells a mesh's node means count, and for the ASCII solutions the model clock.
#pragma once

#include <string>

#include "io/dataset_order.h"
#include "utilities/array.h"

namespace tqr {

// The settings of this run's dataset writes: the flow's wet flags; the node-mean cells in force
// (NodeMeanCells, out_node_cells_keep), else the wet flags; the output compression and reference
// time.
DatasetOutput out_datasets();

// Puts `cells` in force as the wet-only node means' cells for its lifetime, then the set before.
class NodeMeanCells {
 public:
  explicit NodeMeanCells(const Array1<int>& cells);
  ~NodeMeanCells();
  NodeMeanCells(const NodeMeanCells&) = delete;
  NodeMeanCells& operator=(const NodeMeanCells&) = delete;

 private:
  const Array1<int>* prev_;
};
// Puts `cells` in force until the next change (null: the wet flags again); not owned.
void out_node_cells_keep(const Array1<int>* cells);
// The node-mean cells in force (null: none, the wet flags count).
const Array1<int>* out_node_cells();

// The io writers (io/voqa_datasets.h, io/text_datasets.h, io/ascii_solutions.h) with
// out_datasets(); the ASCII solutions at the model clock's hour.
void WRITESCALH5(const std::string& file, const std::string& group, const std::string& name,
                 const Array1<float>& values, const std::string& units, float time, int mode, DatasetLayout layout);
void WRITESCALH5(const std::string& file, const std::string& group, const std::string& name,
                 const Array1<float>& values, const std::string& units, float time, int mode, bool cf,
                 DatasetLayout layout);
void WRITEVECH5(const std::string& file, const std::string& group, const std::string& name, const Array1<float>& x,
                const Array1<float>& y, const std::string& units, float time, int mode, DatasetLayout layout);
void WRITEVECH5(const std::string& file, const std::string& group, const std::string& name, const Array1<float>& x,
                const Array1<float>& y, const std::string& units, float time, int mode, bool cf,
                DatasetLayout layout);
void WRITESCALTXT(const std::string& file, const std::string& subdir, const std::string& dsetname,
                  const Array1<float>& values, int mode, DatasetLayout layout);
void WRITEVECTXT(const std::string& file, const std::string& subdir, const std::string& dsetname,
                 const Array1<float>& x, const Array1<float>& y, int mode, DatasetLayout layout);
void WRITE_SCAL_DAT_FILE(const std::string& base, const std::string& name, const std::string& suffix,
                         const Array1<float>& values);
void WRITE_VEC_DAT_FILE(const std::string& base, const std::string& name, const std::string& suffix,
                        const Array1<float>& u, const Array1<float>& v);

}  // namespace tqr
