// Boundary forcing-data readers.
#include "boundaries/bnd_forcing.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "io/text_datasets.h"
#include "io/timeseries.h"
#include "io/voqa_datasets.h"
#include "modeldata/voqa_calls.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/text_helpers.h"
#include "utilities/time_helpers.h"

namespace tqr {

namespace {

// Strips blanks only, so a trailing tab stays; an all-blank string comes back empty.
std::string rtrim(const std::string& s) {
  size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// Kind of a forcing file from the first characters of its extension, in any case.
enum class Kind { h5, xys, tsd, other };
// Only the start of the extension has to match, so "XYS" and "xys2" both count as curve files. A
// name that matches nothing gives Kind::other, which each reader turns into an error.
Kind file_kind(const std::string& file) {
  std::string e = rtrim(FILEEXT(rtrim(file)));
  // tolower is undefined for negative values, which a plain char can hold for non-ASCII letters,
  // hence the cast through unsigned char.
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (e.rfind("h5", 0) == 0) return Kind::h5;
  if (e.rfind("xys", 0) == 0) return Kind::xys;
  if (e.rfind("tsd", 0) == 0) return Kind::tsd;
  return Kind::other;
}

// Must not return: the readers call it as the last step of a switch, with their output arguments
// still unset.
[[noreturn]] void unknown_kind(const std::string& file, const char* kinds) {
  DIAG_PRINT_ERROR("Unsupported boundary forcing file: " + rtrim(file), std::string("  Accepted kinds: ") + kinds,
                   "  Check the input and rerun");
}

// Declared ahead because read_single calls it before its definition.
void read_single_kind(const std::string& file, const std::string& path, const char* tname, const char* vname,
                      int& n, Array1<float>& times, Array1<float>& values);

// A time-series file: its times converted to hours from the run's start.
void read_tsd(const std::string& file, int& ncol, int& n, Array1<float>& times, Array2<float>& table) {
  // The name, second text and reference day are required by the READ_TSD call but not used; only
  // the file's start fields enter the time conversion.
  std::string name, text2;
  float refday = 0.0f;
  std::array<int, 6> start{};
  READ_TSD(rtrim(file), name, text2, ncol, n, refday, times, table, &start);
  // The file's times are taken as seconds after its own start. With a file start one day before
  // the run, 7200 becomes -24 + 2 = -22 hours.
  for (int t = 1; t <= n; ++t) times(t) = static_cast<float>(tsd_hours(start, times(t)));
}

// Shared by the discharge, water-level and offset readers: read_single_kind fills the series, then
// SERIES_CHECK gets it with the limits for its quantity. The dataset path is passed on for
// model-data files only, as the other kinds have none.
void read_single(const std::string& file, const std::string& path, const char* tname, const char* vname,
                 int& n, Array1<float>& times, Array1<float>& values) {
  read_single_kind(file, path, tname, vname, n, times, values);
  // Discharges and levels far beyond any river or sea overflow the face fluxes they drive.
  const bool flow = std::string(vname) == "Flow";
  // Only "Flow" gets the wide limit of 1.0e8 either way; "WaterLevel" and "Offset" share 1.0e5,
  // and both are reported as a water level.
  const double limit = flow ? 1.0e8 : 1.0e5;
  SERIES_CHECK(file, file_kind(file) == Kind::h5 ? path : std::string(), n, times, values, -limit, limit,
               flow ? "discharge" : "water level", file_kind(file) == Kind::xys ? 2 : 0);
}

// The path and the two dataset names matter only for model-data files; curve and time-series files
// are read by position.
void read_single_kind(const std::string& file, const std::string& path, const char* tname, const char* vname,
                      int& n, Array1<float>& times, Array1<float>& values) {
  switch (file_kind(file)) {
    case Kind::h5: {
      int nv = 0;
      READ_DATASETH5(rtrim(file), rtrim(path), tname, n, times);
      READ_DATASETH5(rtrim(file), rtrim(path), vname, nv, values);
      // The values are counted separately in nv because later code indexes both arrays up to n;
      // unequal lengths would read past the shorter one.
      if (nv != n)
        DIAG_PRINT_ERROR("Problem reading boundary series: " + std::string(vname) + " and " + tname +
                             " differ in length",
                         "  File " + rtrim(file), "  Path " + rtrim(path), "  Check the input and rerun");
      break;
    }
    case Kind::xys:
      READ_XYS(rtrim(file), n, times, values);
      break;
    case Kind::tsd: {
      int ncol = 0;
      Array2<float> table;
      read_tsd(file, ncol, n, times, table);
      values.resize(n, 0.0f);
      // A single series takes the first value column; further columns are ignored.
      for (int t = 1; t <= n; ++t) values(t) = table(t, 1);
      break;
    }
    case Kind::other:
      unknown_kind(file, "*.h5, *.xys, *.tsd");
  }
}

// Opens file and group; the length of the times dataset `tname`, or a negative status.
struct GroupTimes {
  // An id of -1 means not open, and st starts negative so that nothing counts as found before
  // count has succeeded.
  VqId fid = -1, gid = -1;
  int n = 0;
  VqStatus st = -1;
  // Failures are not reported here. They leave gid at -1, which makes count return a negative st,
  // so a missing file, group or times dataset all reach the caller through one test.
  void open(const std::string& file, const std::string& path) {
    VqStatus s = 0;
    VQ_OPEN_FILE(rtrim(file), true, fid, s);
    if (s < 0) {
      fid = -1;
      return;
    }
    VQ_OPEN_GROUP(fid, rtrim(path), gid, s);
    if (s < 0) gid = -1;
  }
  // Can be called again with another dataset name on the same open group, since the length and
  // status are reset first.
  void count(const std::string& tname) {
    st = -1;
    n = 0;
    if (gid < 0) return;
    VQ_GET_PROPERTY_NUMBER(gid, tname, n, st);
    if (n < 0) st = -1;
  }
  // Needs a successful count first, because n sizes the array. A length of zero skips the read and
  // gives an empty array.
  void read_times(const std::string& path, const std::string& tname, Array1<float>& times) {
    times.resize(n, 0.0f);
    VqStatus s = 0;
    if (n > 0) VQ_READ_PROPERTY_FLOAT(gid, tname, n, times.data(), s);
    if (s < 0) {
      close();
      DIAG_PRINT_ERROR("Cannot read times for boundary at: " + rtrim(path) + "/" + tname);
    }
  }
  // There is no destructor, so every way out of a reader has to call this, including before an
  // error. The group is closed before its file, and the reset ids make a second call harmless.
  void close() {
    VqStatus s = 0;
    if (gid >= 0) VQ_CLOSE_GROUP(gid, s);
    if (fid >= 0) VQ_CLOSE_FILE(fid, s);
    gid = fid = -1;
  }
};

}  // namespace

// Whole days are subtracted first, so the large day numbers cancel before the fractions are added.
// A file start of 2 January 06:00 against a run start of 1 January 00:00 gives 1.25 days; with
// 1800 seconds the result is 30 + 0.5 = 30.5 hours. Times before the run's start come out
// negative.
double tsd_hours(const std::array<int, 6>& fs, double seconds) {
  const std::array<int, 6>& rs = g_time.startdatetime;
  const double days = static_cast<double>(JULDAY(fs[0], fs[1], fs[2]) - JULDAY(rs[0], rs[1], rs[2])) +
                      ((fs[3] - rs[3]) * 3600.0 + (fs[4] - rs[4]) * 60.0 + (fs[5] - rs[5])) / 86400.0;
  return days * 24.0 + seconds / 3600.0;
}

void READ_FLUXDATA(const std::string& file, const std::string& path, int& n, Array1<float>& times,
                   Array1<float>& values) {
  read_single(file, path, "Times", "Flow", n, times, values);
}
// The offset has its own times dataset, so its length need not match that of the water-level
// series.
void READ_OFFSETWSEDATA(const std::string& file, const std::string& path, int& n, Array1<float>& times,
                        Array1<float>& values) {
  read_single(file, path, "Offset_Times", "Offset", n, times, values);
}
void READ_SNGLWSEDATA(const std::string& file, const std::string& path, int& n, Array1<float>& times,
                      Array1<float>& values) {
  read_single(file, path, "Times", "WaterLevel", n, times, values);
}

// Model-data files find each series by cell ID, whereas in a time-series file column k simply
// belongs to the k-th cell of the string, so the column order must follow the string. Curve files
// are refused, as they hold a single series.
void READ_MULTIWSEDATA(const std::string& file, const std::string& path, int ncells, const Array1<int>& cells,
                       int& n, Array1<float>& times, Array2<float>& values) {
  switch (file_kind(file)) {
    case Kind::h5:
      READ_MULTIWSEH5(file, path, ncells, cells, n, times, values);
      break;
    case Kind::tsd: {
      int m = 0;
      read_tsd(file, m, n, times, values);
      if (ncells != m)
        DIAG_PRINT_ERROR("Problem reading multiple wse data",
                         "  Number of time-series curves must be equal to the number of boundary cells");
      break;
    }
    default:
      unknown_kind(file, "*.h5, *.tsd");
  }
}

void READ_MULTIVELDATA(const std::string& file, const std::string& path, int ncells, const Array1<int>& cells,
                       int& n, Array1<float>& times, Array2<float>& u, Array2<float>& v) {
  switch (file_kind(file)) {
    case Kind::h5:
      READ_MULTIVELH5(file, path, ncells, cells, n, times, u, v);
      break;
    case Kind::tsd: {
      int m = 0;
      Array2<float> table;
      read_tsd(file, m, n, times, table);
      // Each cell takes two columns, so 3 cells go with 6.
      if (ncells != m / 2)
        DIAG_PRINT_ERROR("Problem reading multiple velocity data",
                         "  Number of time-series curves must be equal to the number of boundary cells");
      u.resize(n, ncells, 0.0f);
      v.resize(n, ncells, 0.0f);
      for (int t = 1; t <= n; ++t)
        for (int k = 1; k <= ncells; ++k) {
          // The columns run u, v cell by cell: cell 2 takes columns 3 and 4.
          u(t, k) = table(t, 2 * k - 1);
          v(t, k) = table(t, 2 * k);
        }
      break;
    }
    default:
      unknown_kind(file, "*.h5, *.tsd");
  }
}

void READ_MULTIWSEH5(const std::string& file, const std::string& path, int ncells, const Array1<int>& cells,
                     int& n, Array1<float>& times, Array2<float>& values) {
  const std::string tname = g_run.cardversion < 5.0f ? "Times" : "WSE_Times";
  GroupTimes g;
  g.open(file, path);
  g.count(tname);
  if (g.st < 0) {
    g.close();
    DIAG_PRINT_ERROR("Cannot find times for boundary at: " + rtrim(path) + "/" + tname);
  }
  n = g.n;
  g.read_times(path, tname, times);
  values.resize(n, ncells, 0.0f);
  VqId wse = -1;
  VqStatus s = 0;
  VQ_OPEN_GROUP(g.gid, "WSE", wse, s);
  // Holds at least one element even when the series is empty.
  std::vector<float> col(static_cast<size_t>(std::max(n, 1)), 0.0f);
  for (int k = 1; k <= ncells; ++k) {
    // A group that could not be opened is reported here, at the first cell, through the same path
    // as a failed read.
    s = wse >= 0 ? 0 : -1;
    // Datasets are named by the cell's ID from CELL_ID, not by its index in the model's arrays.
    if (s == 0 && n > 0) VQ_READ_PROPERTY_FLOAT(wse, "WaterLevel_" + std::to_string(CELL_ID(g_geo, cells(k))), n, col.data(), s);
    if (s < 0) {
      VqStatus c = 0;
      if (wse >= 0) VQ_CLOSE_GROUP(wse, c);
      g.close();
      DIAG_PRINT_ERROR("Problem reading Multiple WSE values");
    }
    for (int t = 1; t <= n; ++t) values(t, k) = col[static_cast<size_t>(t - 1)];
  }
  if (wse >= 0) VQ_CLOSE_GROUP(wse, s);
  g.close();
}

void READ_MULTIVELH5(const std::string& file, const std::string& path, int ncells, const Array1<int>& cells,
                     int& n, Array1<float>& times, Array2<float>& u, Array2<float>& v) {
  std::string tname = g_run.cardversion < 5.0f ? "Times" : "Vel_Times";
  GroupTimes g;
  g.open(file, path);
  g.count(tname);
  // Velocities without a times dataset of their own fall back on the water-level times; the error,
  // if that fails too, names the last dataset tried.
  if (g.st < 0) {
    tname = "WSE_Times";
    g.count(tname);
    if (g.st < 0) {
      g.close();
      DIAG_PRINT_ERROR("Cannot find times for boundary at: " + rtrim(path) + "/" + tname);
    }
  }
  n = g.n;
  g.read_times(path, tname, times);
  u.resize(n, ncells, 0.0f);
  v.resize(n, ncells, 0.0f);
  static const char* const side[4] = {"Left", "Right", "Top", "Bottom"};
  VqId grp[4] = {-1, -1, -1, -1};
  VqStatus s = 0;
  // A side that fails to open is only marked; the error comes in the cell loop, where the side can
  // be named.
  for (int f = 0; f < 4; ++f) {
    VQ_OPEN_GROUP(g.gid, side[f], grp[f], s);
    if (s < 0) grp[f] = -1;
  }
  // Closes the side groups before their parent group and file. Their ids are not reset, so it may
  // run only once on each way out.
  auto close_all = [&] {
    VqStatus c = 0;
    for (VqId id : grp)
      if (id >= 0) VQ_CLOSE_GROUP(id, c);
    g.close();
  };
  std::vector<std::vector<float>> face(4, std::vector<float>(static_cast<size_t>(std::max(n, 1)), 0.0f));
  for (int k = 1; k <= ncells; ++k) {
    const std::string name = "Velocity_" + std::to_string(CELL_ID(g_geo, cells(k)));
    for (int f = 0; f < 4; ++f) {
      s = grp[f] >= 0 ? 0 : -1;
      if (s == 0 && n > 0) VQ_READ_PROPERTY_FLOAT(grp[f], name, n, face[static_cast<size_t>(f)].data(), s);
      if (s < 0) {
        close_all();
        DIAG_PRINT_ERROR(std::string("Problem reading Multiple WSE-Vel BC - ") + side[f] + " face");
      }
    }
    for (int t = 1; t <= n; ++t) {
      const size_t i = static_cast<size_t>(t - 1);
      // The cell value is the mean of opposite faces: u from Left and Right, v from Top and
      // Bottom. Left 0.2 and Right 0.4 give u = 0.3.
      u(t, k) = 0.5f * (face[0][i] + face[1][i]);
      v(t, k) = 0.5f * (face[2][i] + face[3][i]);
    }
  }
  close_all();
}

}  // namespace tqr
