// Cell fields to and from VOQA (model-data) files.
//
// Every reader and writer takes the file's layout (io/dataset_order.h); every caller names it.
//
// Writers take a field over the active cells, map it to the full grid (-999 in inactive cells,
// and in dry cells unless mode is 1; on polygonal grids to the mesh nodes), open the file (creating it on the first write), open the
// dataset group (creating it with its attributes on the first write of its path), append one
// time step and close everything again. Dataset paths are the group path followed directly by
// the dataset name (callers end the group path with "/").
//
// Readers open the file read-only, read one step of a dataset (a "\" in the path is read as "/")
// and map it to the active cells (on polygonal grids: the mean of each cell's corner nodes); active cells that no full-grid cell names keep their values.
// A file that cannot be opened stops the run. Statuses: the final close status (>= 0) after a
// complete read; see each reader for its failure values.
//
// Main thread only (the VOQA library is not thread-safe).
#pragma once

#include <string>
#include <vector>

#include "io/dataset_order.h"
#include "modeldata/voqa.h"
#include "utilities/array.h"

namespace tqr {

// ---- CF descriptors -----------------------------------------------------------------------
// Descriptive attributes of a standard output quantity; texts blank-padded to their widths.
// Texts kept whole, without trailing blanks.
struct CF_VAR_TYPE {
  std::string short_name;  // the output dataset name that keys the entry
  std::string long_name;
  std::string standard_name;
  std::string units;
  std::string positive;
};

struct CF_DEF {
  std::vector<CF_VAR_TYPE> cflist;
  int ncflist = 0;
};
extern CF_DEF g_cf;

// Empties the list and adds the model's 25 standard quantities.
void INIT_CF_VAR_LIST();
void ADD_ITEM_TO_CF_LIST(const std::string& short_name, const std::string& long_name,
                         const std::string& standard_name, const std::string& units,
                         const std::string& positive);
// Writes the CF attributes of the entry named `name` on the dataset group's "PROPERTIES"
// group, or warns "Could not find CF match to: <name>".
void WRITE_H5_GENERAL_CF_INFO(const DatasetOutput& out, VqId dataset, const std::string& name);

// ---- Writing --------------------------------------------------------------------------------
// Status of OPEN_CREATE_DATASET when it created the dataset group.
inline constexpr VqStatus kDatasetCreated = -666;

// Opens the dataset group at path under parent (status >= 0) or creates it (kind 1 scalar,
// 2 vector) with units, time units "Hours", the compression and reference time of `out`,
// "PROPERTIES/nullvalue" -999 and data location 0 (status kDatasetCreated). A failed creation
// stops the run naming `file` (the file of parent) and the path. Any other kind does nothing.
void OPEN_CREATE_DATASET(const DatasetOutput& out, VqId parent, const std::string& path, VqId& dataset, int kind,
                         const std::string& units, VqStatus& status, const std::string& file = "");

// One step of a scalar field (extent ncellsD, active cells used) at `time` hours. mode 1 writes
// every active cell, other modes only the wet cells of `out`. With cf set, a dataset that this
// call creates gets the CF attributes of its name. The file is first checked to have room for the
// step; a file or dataset that cannot be opened, created, grown, written or closed stops the run
// with an error naming the file and the path, the steps written before left readable.
void WRITESCALH5(const DatasetOutput& out, const std::string& file, const std::string& group, const std::string& name,
                 const Array1<float>& values, const std::string& units, float time, int mode, bool cf,
                 DatasetLayout layout);
// The same for a two-component vector field given as x and y arrays.
void WRITEVECH5(const DatasetOutput& out, const std::string& file, const std::string& group, const std::string& name,
                const Array1<float>& x, const Array1<float>& y, const std::string& units, float time, int mode,
                bool cf, DatasetLayout layout);

// ---- Reading --------------------------------------------------------------------------------
// Step 1 of a dataset. A missing dataset stops the run; values that cannot be read give the
// read's negative status (scalar) or stop the run (vector).
void READSCALH5(const std::string& file, const std::string& path, Array1<float>& values, int& status,
                    DatasetLayout layout);
void READVECH5(const std::string& file, const std::string& path, Array1<float>& x, Array1<float>& y,
               int& status,
                    DatasetLayout layout);
// A given step (from 1) and its time (hours; -999 with a warning when the times cannot be
// read). Status -2: no such dataset; 3: the step cannot be read. The arrays are then unchanged.
void READSCALSTEPH5(const std::string& file, const std::string& path, int step, float& time,
                    Array1<float>& values, int& status,
                    DatasetLayout layout);
void READVECSTEPH5(const std::string& file, const std::string& path, int step, float& time,
                   Array1<float>& x, Array1<float>& y, int& status,
                    DatasetLayout layout);
// The last step, its time, the number of steps and the reference time (-999 with a warning when
// missing). Status -2: no such dataset; the vector reader gives the read's negative status when
// its values cannot be read.
void READSCALLASTH5(const std::string& file, const std::string& path, int& nsteps, Array1<float>& values,
                    double& reftime, float& time, int& status,
                    DatasetLayout layout);
void READVECLASTH5(const std::string& file, const std::string& path, int& nsteps, Array1<float>& x,
                   Array1<float>& y, double& reftime, float& time, int& status,
                    DatasetLayout layout);
// The step nearest to `time` (hours; the earlier one on a tie), warning when none lies within
// 0.001 h, and the reference time. Status -2: no such dataset.
void READSCALTIMEH5(const std::string& file, const std::string& path, float time, Array1<float>& values,
                    double& reftime, int& status,
                    DatasetLayout layout);
void READVECTIMEH5(const std::string& file, const std::string& path, float time, Array1<float>& x,
                   Array1<float>& y, double& reftime, int& status,
                    DatasetLayout layout);
// The float property `name` of a group (e.g. a list of times); `array` is sized to its count.
// Any failure stops the run.
void READ_DATASETH5(const std::string& file, const std::string& group, const std::string& name, int& count,
                    Array1<float>& array);

}  // namespace tqr
