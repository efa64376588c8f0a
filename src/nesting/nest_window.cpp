// Windows of parent solution levels: loaded at the first step, advanced one level at a time as
// the run passes their times. Model-data levels are read by opening the file for each level;
// ASCII levels come from a file that the parent record keeps open.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "io/ascii_textfile.h"
#include "io/extmodel_steps.h"
#include "modeldata/voqa_calls.h"
#include "nesting/nesting.h"
#include "utilities/diag_lib.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

// One level of a model-data dataset with ncomp components per value. Reads the dataset's own
// number of values (at most n) and returns it in nread; ierr < 0 when the values cannot be read.
void read_level(const std::string& file, const std::string& path, int n, int step, int ncomp,
                float& time, std::vector<float>& buf, int& nread, int& ierr) {
  const std::string name = rtrim(file), dpath = rtrim(path);
  VqStatus st = 0;
  VqId id = -1;
  VQ_OPEN_FILE(name, true, id, st);
  if (!vqOk(st)) DIAG_PRINT_ERROR("Cannot open parent file: " + name);
  VqHandle fh(id);
  VQ_OPEN_GROUP(fh.get(), dpath, id, st);
  if (!vqOk(st)) DIAG_PRINT_ERROR("Cannot open dataset path: " + dpath);
  VqHandle ds(id);
  int nt = 0;
  VQ_GET_DATASET_NUM_TIMES(ds.get(), nt, st);
  if (!vqOk(st)) DIAG_PRINT_ERROR("Cannot get number of times from dataset: " + dpath);
  if (nt < step) DIAG_PRINT_ERROR("Not enough times in the solution file to continue.");
  std::vector<double> times(static_cast<size_t>(nt));
  VQ_GET_DATASET_TIMES(ds.get(), nt, times.data(), st);
  if (!vqOk(st)) DIAG_PRINT_ERROR("Unable to retrieve the list of times from the dataset: ", dpath);
  time = static_cast<float>(times[static_cast<size_t>(step - 1)]);
  int nvals = 0;
  VQ_GET_DATASET_NUMVALS(ds.get(), nvals, st);
  nread = vqOk(st) ? std::min(std::max(nvals, 0), n) : n;
  buf.assign(static_cast<size_t>(nread) * static_cast<size_t>(ncomp), 0.0f);
  if (ncomp == 1)
    VQ_READ_SCALAR_VALUES_TIMESTEP(ds.get(), step, nread, buf.data(), st);
  else
    VQ_READ_VECTOR_VALUES_TIMESTEP(ds.get(), step, nread, ncomp, buf.data(), st);
  ierr = vqOk(st) ? 0 : -1;
}

// Values of a level into column `col` of the window arrays. A solution of this model holds its
// active cells only: a level with fewer values than the grid has cells is spread over the active
// cells, the others getting no data (-999).
void store_level(const PARSIM_TYPE& p, int ncomp, int nread, const std::vector<float>& buf,
                 Array2<float>& a, Array2<float>* b, int col, const std::string& file) {
  const int n = p.parncells;
  auto put = [&](int cell, int k) {
    a(cell, col) = buf[static_cast<size_t>(k * ncomp)];
    if (b) (*b)(cell, col) = buf[static_cast<size_t>(k * ncomp + 1)];
  };
  if (nread == n) {
    for (int k = 0; k < n; ++k) put(k + 1, k);
    return;
  }
  if (p.parkind != 1 || nread != p.parnactive)
    DIAG_PRINT_ERROR("Parent solution does not match the parent grid: " + rtrim(file),
                     "  Values per level: " + std::to_string(nread) + ", parent cells: " + std::to_string(n));
  int k = 0;
  for (int cell = 1; cell <= n; ++cell) {
    if (p.paractive(cell) == 1) {
      put(cell, k++);
    } else {
      a(cell, col) = -999.0f;
      if (b) (*b)(cell, col) = -999.0f;
    }
  }
}

// An ASCII parent file, opened on the parent's own stream past its two header lines.
void open_ascii(std::shared_ptr<TextInFile>& stream, const std::string& file) {
  const std::string name = rtrim(file);
  stream = std::make_shared<TextInFile>();
  std::string line;
  if (!file_exists(name) || !stream->open(native_path(name)))
    DIAG_PRINT_ERROR("Cannot open parent file: " + name);
  if (!stream->read_line(line) || !stream->read_line(line))
    DIAG_PRINT_ERROR("Parent file ends before its first time level: " + name);
}

// The water-level or velocity window of a parent record, as one description.
struct Window {
  const std::string& file;
  const std::string& path;
  int order;
  int& state;
  Array1<float>& times;
  Array2<float>& a;
  Array2<float>* b;  // second velocity component
  std::shared_ptr<TextInFile>& stream;
  const char* asciiext;
  const char* dataset;
};

void read_into(PARSIM_TYPE& p, Window& w, bool h5, int col) {
  float t = 0.0f;
  if (h5) {
    std::vector<float> buf;
    int nread = 0, ierr = 0;
    const int ncomp = w.b ? 2 : 1;
    read_level(w.file, w.path, p.parncells, w.state, ncomp, t, buf, nread, ierr);
    if (ierr < 0) ERROR_INVALID_DATASET(w.file, w.path, w.dataset);
    store_level(p, ncomp, nread, buf, w.a, w.b, col, w.file);
  } else {
    static Array1<float> x, y;
    if (x.size() < p.parncells) x.resize(p.parncells, 0.0f), y.resize(p.parncells, 0.0f);
    int status = 0;
    if (w.b)
      READSTEP64(*w.stream, p.parncells, t, x, y, status);
    else
      READSTEP63(*w.stream, p.parncells, t, x, status);
    for (int k = 1; k <= p.parncells; ++k) {
      w.a(k, col) = x(k);
      if (w.b) (*w.b)(k, col) = y(k);
    }
  }
  w.times(col) = static_cast<float>(t * p.partscale + p.parreltime);
}

void advance(PARSIM_TYPE& p, Window w) {
  const std::string ext = FILEEXT(rtrim(w.file));
  const bool h5 = ext == "h5";
  const int m = w.order;
  if (w.state == 0) {
    if (!h5 && ext != w.asciiext) DIAG_PRINT_ERROR("Format not understood for file: ", rtrim(w.file));
    if (!h5) open_ascii(w.stream, w.file);
    for (int k = 1; k <= m + 1; ++k) {
      ++w.state;
      read_into(p, w, h5, k);
    }
  }
  const int j = m >= 3 ? m : 2;
  while (g_time.timehrs >= w.times(j)) {
    ++w.state;
    for (int k = 1; k <= m; ++k) {
      w.times(k) = w.times(k + 1);
      for (int c = 1; c <= p.parncells; ++c) {
        w.a(c, k) = w.a(c, k + 1);
        if (w.b) (*w.b)(c, k) = (*w.b)(c, k + 1);
      }
    }
    read_into(p, w, h5, m + 1);
  }
}

}  // namespace

void PAR_WSE_EVAL(PARSIM_TYPE& p) {
  advance(p, Window{p.parwsefile, p.parwsepath, p.parwseorder, p.wsewinstate, p.partimewse, p.parwse,
                    nullptr, p.wsestream, "63", "Water Elevation"});
}

void PAR_VEL_EVAL(PARSIM_TYPE& p) {
  advance(p, Window{p.parvelfile, p.parvelpath, p.parvelorder, p.velwinstate, p.partimevel, p.paru, &p.parv,
                    p.velstream, "64", "Current Velocity"});
}

void READPARSCALSTEPH5(const std::string& file, const std::string& path, int n, int step,
                       float& time, Array1<float>& values, int& ierr) {
  std::vector<float> buf;
  int nread = 0;
  read_level(file, path, n, step, 1, time, buf, nread, ierr);
  if (ierr < 0) return;
  values.resize(n, -999.0f);
  for (int k = 1; k <= nread; ++k) values(k) = buf[static_cast<size_t>(k - 1)];
}

void READPARVECSTEPH5(const std::string& file, const std::string& path, int step, int n,
                      float& time, Array1<float>& u, Array1<float>& v, int& ierr) {
  std::vector<float> buf;
  int nread = 0;
  read_level(file, path, n, step, 2, time, buf, nread, ierr);
  if (ierr < 0) return;
  u.resize(n, 0.0f);
  v.resize(n, 0.0f);
  for (int k = 1; k <= nread; ++k) {
    u(k) = buf[static_cast<size_t>(2 * (k - 1))];
    v(k) = buf[static_cast<size_t>(2 * (k - 1) + 1)];
  }
}

void ERROR_INVALID_DATASET(const std::string& file, const std::string& path, const std::string& name) {
  DIAG_PRINT_ERROR("Dataset not found: " + rtrim(name), "   File: " + rtrim(file), "   Path: " + rtrim(path));
}

}  // namespace tqr
