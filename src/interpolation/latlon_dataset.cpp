// Per-cell latitudes and longitudes read from the dataset the grid cards name.
#include "interpolation/latlon_dataset.h"

#include <cfloat>
#include <cmath>
#include <string>

#include "geospatial/geo.h"
#include "interpolation/interpolation.h"
#include "modeldata/voqa.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

const char* kind_word(bool lats, bool capital) {
  if (lats) return capital ? "Latitudes" : "latitude";
  return capital ? "Longitudes" : "longitude";
}

// The float property "Lats" or "Lons" of the group that holds the kind's dataset, from the
// parameter file. The stored dataset path is cut to that group.
bool read_latlon_property(Array1<float>& vals, bool lats) {
  std::string& path = lats ? g_geo.latpath : g_geo.lonpath;
  const size_t cut = path.find_last_of("/\\");
  path = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  VqId file = -1, group = -1;
  if (!vqOk(vqOpenFile(rtrim(g_run.mpfile), true, file))) return false;
  bool ok = vqOk(vqOpenGroup(file, rtrim(path), group)) &&
            vqOk(vqReadPropertyFloat(group, lats ? "Lats" : "Lons", g_geo.ncellsfull, vals.data()));
  if (group >= 0) vqCloseGroup(group);
  vqCloseFile(file);
  return ok;
}

// Text file: a record "count unused", then 25 values per line, each in 10 columns followed by
// 2 skipped columns. A blank field reads as 0.
void read_latlon_text(const std::string& file, Array1<float>& vals, bool lats) {
  CardFile cf;
  if (!cf.open(file))
    DIAG_PRINT_ERROR("Unable to open " + std::string(kind_word(lats, false)) + " file: " +
                     rtrim(file));
  std::string line;
  int count = -1, unused = 0;
  {
    ListReader r(cf);
    if (!r.integer(count) || !r.integer(unused))
      DIAG_PRINT_ERROR("Problem reading the value count of " + std::string(kind_word(lats, false)) +
                       " file: " + rtrim(file));
  }
  if (count != g_geo.ncellsfull)
    DIAG_PRINT_ERROR("Mismatch between number of values in " + std::string(kind_word(lats, false)) +
                         " file and grid cells",
                     "  File: " + rtrim(file) + ", values: " + std::to_string(count) +
                         ", grid cells: " + std::to_string(g_geo.ncellsfull));
  long i = 0;
  while (i < count) {
    if (!cf.read_line(line))
      DIAG_PRINT_ERROR("Unexpected end of " + std::string(kind_word(lats, false)) +
                       " file: " + rtrim(file));
    for (int k = 0; k < 25 && i < count; ++k) {
      std::string field = k * 12 < static_cast<int>(line.size()) ? line.substr(k * 12, 10) : "";
      field = trim(field);
      double v = 0.0;
      if (!field.empty() && (!parse_real(field, v) || std::fabs(v) > FLT_MAX))
        DIAG_PRINT_ERROR("Problem reading " + std::string(kind_word(lats, false)) + " file: " +
                             rtrim(file),
                         "  Line " + std::to_string(cf.line_number()) + ": " + rtrim(line));
      vals(++i) = static_cast<float>(v);
    }
  }
}

}  // namespace

void READ_LATLON_DATASET(Array1<float>& values, const std::string& kind) {
  const bool lats = kind == "Lats";
  std::string folder, name, ext;
  FILEPARTS(g_geo.latfile, folder, name, ext);
  ext = lower(rtrim(ext));
  const int nfull = g_geo.ncellsfull;
  Array1<float> vals(nfull, 0.0f);
  if (ext == "h5") {
    if (!read_latlon_property(vals, lats)) {
      console_line(lats ? "Error reading all Latitudes - setting latitude to zero."
                        : "Error reading all Longitudes - setting longitude to zero.");
      vals.fill(0.0f);
    }
  } else if (ext == "txt") {
    read_latlon_text(lats ? g_geo.latfile : g_geo.lonfile, vals, lats);
  } else {
    DIAG_PRINT_ERROR("Unsupported " + std::string(kind_word(lats, false)) + " file type: " +
                         rtrim(g_geo.latfile),
                     "  Cell latitudes and longitudes are read from .h5 or .txt files");
  }
  if (nfull >= 2 && vals(1) == 0.0f) vals(1) = vals(2);
  // A mesh's file holds node values in its node order (its full grid is its nodes): each cell
  // takes the mean of its corners.
  if (g_geo.ncellpoly > 0) {
    Array1<float> nodes(nfull, 0.0f);
    NODES_FROM_FILE_ORDER(vals.data(), nodes.data());
    return INTERP_SCAL_NODE2CELL(nodes, values);
  }
  for (int i = 1; i <= nfull; ++i) {
    const int c = CELL_OF_ID(g_geo, i);
    if (c != 0) values(c) = vals(i);
  }
}

}  // namespace tqr
