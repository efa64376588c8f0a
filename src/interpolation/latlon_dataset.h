// Per-cell latitudes and longitudes read from the dataset the grid cards name.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

// Cell latitudes ("Lats") or longitudes ("Lons") over the active cells, from the CELL_LATITUDES
// file (model-data .h5 or text .txt); a mesh's file holds node values, each cell taking the mean
// of its corners.
void READ_LATLON_DATASET(Array1<float>& values, const std::string& kind);

}  // namespace tqr
