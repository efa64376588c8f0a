// Tools menu entry 3: the maximum water level over all steps of a solution file.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geospatial/geo.h"
#include "io/ascii_datasets.h"
#include "io/ascii_solutions.h"
#include "io/tools.h"
#include "io/tools_common.h"
#include "io/voqa_datasets.h"
#include "modeldata/voqa_calls.h"
#include "utilities/diag_lib.h"
#include "utilities/stop.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

using namespace tools;

namespace {

constexpr float kLowest = -1000.0f;
constexpr const char* kWseName = "Water_Elevation";

// Raises the running maximum by one step's values; NaN never replaces it.
void raise_maximum(std::vector<float>& maximum, const float* values, size_t n) {
  for (size_t j = 0; j < n; ++j)
    if (std::isgreater(values[j], maximum[j])) maximum[j] = values[j];  // quiet: false for NaN
}

// The name up to (not including) the first occurrence of `marker`; empty when there is none.
std::string base_before(const std::string& name, const std::string& marker) {
  const size_t p = name.find(marker);
  return p == std::string::npos ? std::string() : name.substr(0, p);
}

}  // namespace

void TQR_MAXWSE(TOOLS_SESSION& s) {
  std::string file;
  for (;;) {
    formatted("Enter filename of WSE solution file (*_wse.h5, *_eta.dat, etc)");
    file = answer_file();
    if (file_exists(file)) break;
    formatted("File not found, try again");
  }
  const std::string ext = rtrim(FILEEXT(file));
  if (ext == "h5")
    TQR_MAXWSE_H5(s, file);
  else if (ext == "dat")
    TQR_MAXWSE_DAT(s, file);
  else
    DIAG_PRINT_MESSAGE("This tool presently only works on '.dat' and '.h5' files");
  press_enter();
}

void TQR_MAXWSE_DAT(TOOLS_SESSION& s, const std::string& file) {
  int nscal = 0, nvec = 0;
  std::vector<SCALDATTYPE> scal;
  std::vector<VECDATTYPE> vec;
  READ_DAT(file, nscal, scal, nvec, vec);
  const SCALDATTYPE* wse = nullptr;
  for (int k = 0; k < nscal && !wse; ++k)
    if (rtrim(scal[static_cast<size_t>(k)].name) == kWseName) wse = &scal[static_cast<size_t>(k)];
  if (!wse) {
    DIAG_PRINT_MESSAGE("Error: 'Water_Elevation' dataset not found in file");
    plain("Press the Enter key to continue");
    pause();
    return;
  }

  // The ASCII writer writes ncells values with the run's reference time.
  g_geo.ncells = wse->nc;
  s.reftime = static_cast<double>(wse->rtjulian);
  std::vector<float> maximum(static_cast<size_t>(std::max(wse->nc, 0)), kLowest);
  plain("");
  formatted(" Parsing existing Water Elevations");
  const size_t nvals = std::min(maximum.size(), static_cast<size_t>(std::max(wse->nd, 0)));
  for (int k = 1; k <= wse->nts; ++k) raise_maximum(maximum, &wse->values(1, k), nvals);

  const std::string base = base_before(file, "_eta");
  formatted(" Writing Maximum elevations to file: '" + rtrim(base) + "_maxeta.dat'");
  // The writer enters the new file in the solution's super file, which must exist.
  const std::string sup = rtrim(base) + "_sol.sup";
  if (!file_exists(sup)) {
    DIAG_PRINT_MESSAGE("Error: super file not found: " + sup, "No maximum elevations were written");
    return;
  }
  Array1<float> values(static_cast<long>(maximum.size()));
  std::copy(maximum.begin(), maximum.end(), values.begin());
  // A single step at time 0: the file is started afresh.
  WRITE_SCAL_DAT_FILE(s.reftime, 0.0f, base, "Maximum_WSE", "maxeta", values);
}

void TQR_MAXWSE_H5(TOOLS_SESSION& s, const std::string& file) {
  VqStatus st = 0;
  VqId fid = -1;
  // The input is only read: it is opened read-only and never changed.
  VQ_OPEN_FILE(file, true, fid, st);
  if (st < 0) {
    formatted("Error opening file");
    return;
  }
  VqHandle input(fid);

  int count = 0, maxlen = 0;
  VQ_GET_SCALAR_DATASETS_INFO(fid, count, maxlen, st);
  std::vector<std::string> paths;
  if (st >= 0 && count > 0) {
    paths.resize(static_cast<size_t>(count));
    VQ_GET_SCALAR_DATASET_PATHS(fid, count, maxlen, paths, st);
    if (st < 0) paths.clear();
  }
  // The first path holding the name anywhere, cut right after it.
  std::string path, prefix;
  for (const auto& p : paths) {
    const size_t at = p.find(kWseName);
    if (at != std::string::npos) {
      prefix = p.substr(0, at);
      path = prefix + kWseName;
      break;
    }
  }
  input.reset();
  if (path.empty()) {
    formatted("No Water Elevation Dataset found");
    stop_program(1);
  }

  SourceDataset src;
  if (!src.open(Chosen{file, path, 1}, &s.reftime)) return;
  std::vector<float> maximum(static_cast<size_t>(src.nvals), kLowest), step;
  plain("");
  formatted(" Parsing existing Water Elevations");
  Progress progress(10);
  for (int i = 1; i <= src.steps(); ++i) {
    if (!src.read(i, step)) {
      formatted("Error reading time step " + std::to_string(i) + " of dataset: " + path);
      return;
    }
    raise_maximum(maximum, step.data(), step.size());
    progress.step(i, src.steps());
  }
  src.close();

  const std::string outfile = base_before(file, "_wse") + "_maxwse.h5";
  const std::string outpath = prefix + "Max_Water_Elevation";
  DELETE_FILE(outfile);
  VqId gid = -1;
  VQ_CREATE_FILE(outfile, false, fid, st);
  if (st < 0) {
    formatted("Error creating file: " + outfile);
    return;
  }
  VqHandle output(fid);
  OPEN_CREATE_DATASET(DatasetOutput{nullptr, nullptr, s.compression, s.reftime}, fid, outpath, gid, 1, "m", st, outfile);
  VqHandle created(gid);
  plain("");
  formatted(" Writing Maximum elevations to file: '" + rtrim(outfile) + "'");
  VQ_WRITE_SCALAR_TIMESTEP(gid, 0.0, static_cast<int>(maximum.size()), maximum.data(), st);
  if (st < 0) formatted("Error writing dataset: " + outpath);
  created.reset();
  VQ_CLOSE_FILE(output.release(), st);
  if (st < 0) formatted("Error closing file: " + outfile);
}

}  // namespace tqr
