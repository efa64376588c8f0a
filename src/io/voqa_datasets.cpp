// Writers and readers of cell fields in VOQA files, and the CF descriptor list.
#include "io/voqa_datasets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "geospatial/geo.h"
#include "geospatial/grid_mapping.h"
#include "io/h5_shape.h"
#include "modeldata/voqa_calls.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/stop.h"
#include "utilities/text.h"

namespace tqr {

CF_DEF g_cf;

namespace {

constexpr float kMissingTime = -999.0f;
constexpr double kMissingReftime = -999.0;

// ---- Small helpers ------------------------------------------------------------------------------

std::string file_line(const std::string& file) { return "  File: " + rtrim(file); }
std::string path_line(const std::string& path) { return "  Path: " + path; }
std::string step_line(int step) { return "  Time step: " + fmt::I0(step); }
std::string time_line(float time) { return "  Time: " + trim(fmt::list_real(time)) + " hrs"; }

// Dataset path of a reader: trailing blanks removed, first '\' read as '/'; whole, however long.
std::string reader_path(const std::string& path) {
  std::string p = rtrim(path);
  const size_t bs = p.find('\\');
  if (bs != std::string::npos) p[bs] = '/';
  return p;
}

// Name handed to the library for a file named on a card or built by the model.
std::string file_name(const std::string& file) { return native_path(rtrim(file)); }

// Closes a group and a file that a reader or writer holds, also when an error stop unwinds.
struct OpenFile {
  VqId file = -1;
  VqId group = -1;
  ~OpenFile() {
    VqStatus st = 0;
    if (group >= 0) VQ_CLOSE_GROUP(group, st);
    if (file >= 0) VQ_CLOSE_FILE(file, st);
  }
  // Closes both; the status of the file close.
  VqStatus close() {
    VqStatus st = 0;
    if (group >= 0) VQ_CLOSE_GROUP(group, st);
    group = -1;
    st = 0;
    if (file >= 0) VQ_CLOSE_FILE(file, st);
    file = -1;
    return st;
  }
};

// ---- Writing ------------------------------------------------------------------------------------

// An output that cannot be opened, created or written loses every later step of the run's
// results: the run stops with the creation error, the dataset path on the next line, then the
// file and what failed. A file found there that is not model data is left as it is.
[[noreturn]] void output_error(int ncomp, const std::string& file, const std::string& path,
                               const std::string& what) {
  DIAG_PRINT_ERROR(ncomp == 1 ? "Could not create scalar dataset:" : "Could not create vector dataset:",
                   rtrim(path), file_line(file), "  " + what);
}

// Opens the file read-write, creating it when missing (never replacing a file that exists).
void open_for_writing(const std::string& file, const std::string& path, int ncomp, OpenFile& of) {
  VqStatus st = 0;
  VQ_OPEN_FILE(file_name(file), false, of.file, st);
  if (st < 0) {
    of.file = -1;
    VQ_CREATE_FILE(file_name(file), false, of.file, st);
    if (st < 0) {
      of.file = -1;
      output_error(ncomp, file, path, "The file could not be opened or created for writing");
    }
  }
}

// A step must not fail part way: a model-data file whose write fails in the middle can lose
// every step it held. Before the step is written, the file is grown by what the step needs (with
// room for the library's own records: a new dataset's groups, attributes and arrays take some
// ten kilobytes besides its values) and cut back; a file that cannot grow (size limit, full disk)
// stops the run with the file as it was.
void check_room(const std::string& file, const std::string& path, int ncomp, long bytes, bool fresh) {
  const std::string name = file_name(file);
  const int fd = ::open(name.c_str(), O_WRONLY);
  if (fd < 0) return;  // the writer reports a file it cannot use
  struct stat sb {};
  int err = 0;
  if (::fstat(fd, &sb) == 0) {
    const off_t need = static_cast<off_t>(2 * bytes + (fresh ? 20480 : 8192));
    err = ::posix_fallocate(fd, sb.st_size, need);
    if (::ftruncate(fd, sb.st_size) != 0 && err == 0) err = errno;
  }
  ::close(fd);
  if (err != 0)
    output_error(ncomp, file, path, "The file has no room for the time step: " + std::string(std::strerror(err)));
}

// ---- The mesh of node-valued files ------------------------------------------------------------

// Group at the file's root that holds the mesh the node values stand on.
constexpr const char* kMeshGroup = "Mesh";

bool has_group(VqId file, const char* path) {
  VqStatus st = 0;
  VqId g = -1;
  VQ_OPEN_GROUP(file, path, g, st);
  if (st < 0) return false;
  VQ_CLOSE_GROUP(g, st);
  return true;
}

// Bytes the mesh group's arrays take: three coordinates per node, a type and nfacemax node
// numbers per element.
long mesh_bytes() {
  const GEO_DEF& g = g_geo;
  return 24L * g.nnodes + 4L * (1L + g.nfacemax) * g.ncells;
}

// Writes the mesh of a polygonal grid: node i of the file at (xnode, ynode) as read from the mesh
// file, its third coordinate the bed elevation (m, up); element e is the mesh file's element e, its
// type its number of corners, its row of node numbers in corner order (from its lowest, then
// leftmost corner), filled with 0 beyond its corners.
void write_mesh(VqId file, const std::string& fname, const std::string& path, int ncomp, int comp) {
  const GEO_DEF& g = g_geo;
  const int nn = g.nnodes, ne = g.ncells;
  int width = 1;
  for (int i = 1; i <= ne; ++i) width = std::max(width, g.ncface(i));
  std::vector<double> x(static_cast<size_t>(nn)), y(x.size()), z(x.size());
  for (int j = 1; j <= nn; ++j) {
    const size_t p = static_cast<size_t>(NODE_ID(g_geo, j) - 1);
    x[p] = g.xnode(j);
    y[p] = g.ynode(j);
    z[p] = g.zbnode(j);
  }
  std::vector<std::int32_t> types(static_cast<size_t>(ne)), ids(static_cast<size_t>(ne) * width, 0);
  for (int e = 1; e <= ne; ++e) {
    const int i = CELL_OF_ID(g_geo, e);
    types[static_cast<size_t>(e - 1)] = g.ncface(i);
    for (int k = 1; k <= g.ncface(i) && k <= width; ++k)
      ids[static_cast<size_t>(e - 1) * width + static_cast<size_t>(k - 1)] = NODE_ID(g_geo, g.cell2node(k, i));
  }
  VqStatus st = 0, worst = 0;
  VqId mesh = -1;
  VQ_CREATE_GROUP_FOR_MESH(file, kMeshGroup, mesh, st);
  if (st < 0) output_error(ncomp, fname, path, "The mesh of the node values could not be written");
  auto step = [&](VqStatus s) { worst = std::min(worst, s); };
  VQ_SET_NUMBER_OF_NODES(mesh, nn, st), step(st);
  VQ_WRITE_X_NODE_LOCATIONS(mesh, nn, x.data(), comp, st), step(st);
  VQ_WRITE_Y_NODE_LOCATIONS(mesh, nn, y.data(), st), step(st);
  VQ_WRITE_Z_NODE_LOCATIONS(mesh, nn, z.data(), st), step(st);
  VQ_SET_NUMBER_OF_ELEMENTS(mesh, ne, st), step(st);
  VQ_WRITE_ELEM_TYPES(mesh, ne, types.data(), comp, st), step(st);
  VQ_WRITE_ELEM_NODE_IDS(mesh, ne, width, ids.data(), comp, st), step(st);
  VQ_CLOSE_GROUP(mesh, st), step(st);
  if (worst < 0) output_error(ncomp, fname, path, "The mesh of the node values could not be written");
}

// One step of a full-grid field (ncomp 1 scalar, 2 vector) into file/path.
void write_step(const DatasetOutput& out, const std::string& file, const std::string& path,
                const std::string& name, const std::string& units, float time, bool cf, int ncomp,
                const Array1<float>& full, DatasetLayout layout) {
  OpenFile of;
  open_for_writing(file, path, ncomp, of);
  VqStatus st = 0;
  bool fresh = true;  // the dataset is made by this write
  {
    VqId g = -1;
    VQ_OPEN_GROUP(of.file, path, g, st);
    if (st >= 0) {
      fresh = false;
      VQ_CLOSE_GROUP(g, st);
    }
  }
  // A file of node values carries the mesh they stand on, so that it can be read alone.
  const bool mesh = dataset_on_nodes(layout) && !has_group(of.file, kMeshGroup);
  check_room(file, path, ncomp,
             static_cast<long>(full.size()) * static_cast<long>(sizeof(float)) + (mesh ? mesh_bytes() : 0L),
             fresh || mesh);
  if (mesh) write_mesh(of.file, file, path, ncomp, out.compression);
  st = 0;
  OPEN_CREATE_DATASET(out, of.file, path, of.group, ncomp == 1 ? 1 : 2, units, st, file);
  if (cf && st == kDatasetCreated) WRITE_H5_GENERAL_CF_INFO(out, of.group, rtrim(name));
  const int nfull = static_cast<int>(dataset_value_count(layout));
  if (ncomp == 1)
    VQ_WRITE_SCALAR_TIMESTEP(of.group, static_cast<double>(time), nfull, full.data(), st);
  else
    VQ_WRITE_VECTOR_TIMESTEP(of.group, static_cast<double>(time), nfull, 2, full.data(), st);
  if (st < 0) {
    of.close();
    output_error(ncomp, file, path, "The time step could not be written; Time: " +
                                        trim(fmt::list_real(time)) + " hrs");
  }
  if (of.close() < 0) {
    // The library still holds the failed flush: flushing it again at exit could crash or damage
    // the steps already in the file.
    set_stop_skips_cleanup(true);
    output_error(ncomp, file, path, "The file could not be closed after writing");
  }
}

void write_scalar(const DatasetOutput& out, const std::string& file, const std::string& group,
                  const std::string& name, const Array1<float>& values, const std::string& units, float time,
                  int mode, bool cf, DatasetLayout layout) {
  const std::string path = rtrim(group) + rtrim(name);
  Array1<float> full(dataset_value_count(layout));
  cells_to_dataset(layout, values, full, mode, out);
  write_step(out, file, path, name, units, time, cf, 1, full, layout);
}

void write_vector(const DatasetOutput& out, const std::string& file, const std::string& group,
                  const std::string& name, const Array1<float>& x, const Array1<float>& y, const std::string& units,
                  float time, int mode, bool cf, DatasetLayout layout) {
  const std::string path = rtrim(group) + rtrim(name);
  Array1<float> full(2L * dataset_value_count(layout));
  cells_to_dataset(layout, x, y, full, mode, out);
  write_step(out, file, path, name, units, time, cf, 2, full, layout);
}

// ---- Reading ------------------------------------------------------------------------------------

void open_for_reading(const std::string& file, OpenFile& of) {
  VqStatus st = 0;
  VQ_OPEN_FILE(file_name(file), true, of.file, st);
  if (st < 0) {
    of.file = -1;
    DIAG_PRINT_ERROR("Could not open file: ", rtrim(file));
  }
}

// Opens the dataset group; false (file closed) when it does not exist.
bool open_dataset(OpenFile& of, const std::string& path) {
  VqStatus st = 0;
  VQ_OPEN_GROUP(of.file, path, of.group, st);
  if (st >= 0) return true;
  of.group = -1;
  of.close();
  return false;
}

// The dataset's times; false when their count or values cannot be read.
bool read_times(VqId dataset, std::vector<double>& times) {
  VqStatus st = 0;
  int nt = 0;
  VQ_GET_DATASET_NUM_TIMES(dataset, nt, st);
  if (st < 0 || nt < 0) return false;
  times.assign(static_cast<size_t>(nt), 0.0);
  VQ_GET_DATASET_TIMES(dataset, nt, times.data(), st);
  return st >= 0;
}

// One step's values into the full-grid buffer (ncomp 1 scalar, 2 vector).
VqStatus read_values(VqId dataset, int step, int ncomp, Array1<float>& full, DatasetLayout layout) {
  VqStatus st = 0;
  const int n = static_cast<int>(dataset_value_count(layout));
  if (ncomp == 1)
    VQ_READ_SCALAR_VALUES_TIMESTEP(dataset, step, n, full.data(), st);
  else
    VQ_READ_VECTOR_VALUES_TIMESTEP(dataset, step, n, 2, full.data(), st);
  return st;
}

double read_reftime(VqId dataset, const std::string& file, const std::string& path) {
  double reftime = 0.0;
  VqStatus st = 0;
  VQ_GET_DATASET_REFTIME(dataset, reftime, st);
  if (st >= 0) return reftime;
  DIAG_PRINT_WARNING("Could not read reference time from", file_line(file), path_line(path));
  return kMissingReftime;
}

void hand_back(DatasetLayout layout, const Array1<float>& full, int ncomp, Array1<float>& x, Array1<float>* y) {
  if (ncomp == 1)
    dataset_to_cells(layout, full, x);
  else
    dataset_to_cells(layout, full, x, *y);
}

Array1<float> full_buffer(int ncomp, DatasetLayout layout) {
  return Array1<float>(static_cast<long>(ncomp) * dataset_value_count(layout));
}

// A dataset whose group or values do not have the layout the reader needs stops the run naming the
// file, the path and what was found: a wrong type or rank would otherwise read as a missing
// dataset, and a value count other than the grid's would be cut or padded without a word (a
// mesh's element values read as node values).
void check_layout(VqId group, const std::string& file, const std::string& path, int ncomp, DatasetLayout layout) {
  const long expected = static_cast<int>(dataset_value_count(layout));
  const char* kind = ncomp == 1 ? kVqTypeScalar : kVqTypeVector;
  const std::string found = h5_group_type(group);
  if (found != kind)
    DIAG_PRINT_ERROR(found.empty() ? "Dataset group without its Grouptype attribute"
                                   : "Dataset group of the wrong kind: Grouptype \"" + found + "\"",
                     file_line(file), path_line(path), "  Expected Grouptype \"" + std::string(kind) + "\"");
  const H5Shape v = h5_member_shape(group, "Values");
  const int rank = ncomp == 1 ? 2 : 3;
  const std::string want = ncomp == 1 ? "(times x values)" : "(times x values x 2)";
  if (!v.exists) DIAG_PRINT_ERROR("Dataset without its Values array", file_line(file), path_line(path));
  if (!v.is_float)
    DIAG_PRINT_ERROR("Dataset values of the wrong type: " + v.type, file_line(file), path_line(path),
                     "  Expected 32-bit or 64-bit float");
  if (v.rank != rank)
    DIAG_PRINT_ERROR("Dataset values of rank " + std::to_string(v.rank) + " (" + h5_dims_text(v) + ")",
                     file_line(file), path_line(path), "  Expected rank " + std::to_string(rank) + " " + want);
  if (v.dims[0] < 1) DIAG_PRINT_ERROR("Dataset without a time step", file_line(file), path_line(path));
  if (ncomp == 2 && v.dims[2] != 2)
    DIAG_PRINT_ERROR("Dataset values with " + std::to_string(v.dims[2]) + " components", file_line(file),
                     path_line(path), "  Expected 2");
  // Values stored with their locations (an index list) may hold fewer than the grid.
  if (h5_member_shape(group, "Indices").exists) return;
  if (static_cast<long>(v.dims[1]) != expected) {
    const std::string where = dataset_on_nodes(layout) ? " (the mesh's nodes)" : " (the grid's cells)";
    DIAG_PRINT_ERROR("Dataset length does not match the grid", file_line(file), path_line(path),
                     "  Expected " + std::to_string(expected) + " values" + where + ", found " +
                         std::to_string(v.dims[1]));
  }
}

// Step 1 (READSCALH5, READVECH5).
void read_first(const std::string& file, const std::string& path_in, int ncomp, Array1<float>& x,
                Array1<float>* y, int& status, DatasetLayout layout) {
  const std::string path = reader_path(path_in);
  Array1<float> full = full_buffer(ncomp, layout);
  OpenFile of;
  open_for_reading(file, of);
  if (!open_dataset(of, path)) DIAG_PRINT_ERROR("Could not open dataset from", file_line(file), path_line(path));
  check_layout(of.group, file, path, ncomp, layout);
  VqStatus st = read_values(of.group, 1, ncomp, full, layout);
  if (st < 0) {
    of.close();
    if (ncomp == 2) DIAG_PRINT_ERROR("Could not read vector dataset from", file_line(file), path_line(path));
    status = static_cast<int>(st);
    return;
  }
  status = static_cast<int>(of.close());
  hand_back(layout, full, ncomp, x, y);
}

// A given step and its time (READSCALSTEPH5, READVECSTEPH5).
void read_step(const std::string& file, const std::string& path_in, int step, float& time, int ncomp,
               Array1<float>& x, Array1<float>* y, int& status, DatasetLayout layout) {
  const std::string path = reader_path(path_in);
  Array1<float> full = full_buffer(ncomp, layout);
  OpenFile of;
  open_for_reading(file, of);
  if (!open_dataset(of, path)) {
    status = -2;
    return;
  }
  if (read_values(of.group, step, ncomp, full, layout) < 0) {
    of.close();
    status = 3;
    return;
  }
  std::vector<double> times;
  if (read_times(of.group, times) && step >= 1 && static_cast<size_t>(step) <= times.size()) {
    time = static_cast<float>(times[static_cast<size_t>(step - 1)]);
  } else {
    time = kMissingTime;
    if (ncomp == 1)
      DIAG_PRINT_WARNING("Could not read time stamp from", file_line(file), path_line(path));
    else
      DIAG_PRINT_WARNING("Could not read time stamp from", file_line(file), path_line(path), step_line(step));
  }
  status = static_cast<int>(of.close());
  hand_back(layout, full, ncomp, x, y);
}

// The number of steps of an open dataset; stops the run when it cannot be read.
int step_count(OpenFile& of, const std::string& file, const std::string& path) {
  VqStatus st = 0;
  int nt = 0;
  VQ_GET_DATASET_NUM_TIMES(of.group, nt, st);
  if (st < 0) {
    of.close();
    DIAG_PRINT_ERROR("Could not read number of times from", file_line(file), path_line(path));
  }
  return nt;
}

// The last step, its time, the step count and the reference time (READSCALLASTH5, READVECLASTH5).
void read_last(const std::string& file, const std::string& path_in, int& nsteps, int ncomp, Array1<float>& x,
               Array1<float>* y, double& reftime, float& time, int& status, DatasetLayout layout) {
  const std::string path = reader_path(path_in);
  Array1<float> full = full_buffer(ncomp, layout);
  OpenFile of;
  open_for_reading(file, of);
  if (!open_dataset(of, path)) {
    status = -2;
    return;
  }
  nsteps = step_count(of, file, path);
  VqStatus st = read_values(of.group, nsteps, ncomp, full, layout);
  if (st < 0) {
    of.close();
    if (ncomp == 1)
      DIAG_PRINT_ERROR("Could not read last time step scalar values from", file_line(file), path_line(path),
                       step_line(nsteps));
    status = static_cast<int>(st);
    return;
  }
  std::vector<double> times;
  if (read_times(of.group, times) && !times.empty()) {
    // A time beyond single precision would trap in the conversion.
    if (!(std::fabs(times.back()) <= 1.0e30)) {
      of.close();
      char t[32];
      std::snprintf(t, sizeof t, "%.6g", times.back());
      DIAG_PRINT_ERROR("Dataset time out of range: " + std::string(t) + " hrs", file_line(file), path_line(path),
                       step_line(nsteps));
    }
    time = static_cast<float>(times.back());
  } else {
    time = kMissingTime;
    DIAG_PRINT_WARNING("Could not read times from", file_line(file), path_line(path), step_line(nsteps));
  }
  reftime = read_reftime(of.group, file, path);
  status = static_cast<int>(of.close());
  hand_back(layout, full, ncomp, x, y);
}

// The step nearest a time, and the reference time (READSCALTIMEH5, READVECTIMEH5).
void read_at_time(const std::string& file, const std::string& path_in, float time, int ncomp, Array1<float>& x,
                  Array1<float>* y, double& reftime, int& status, DatasetLayout layout) {
  const std::string path = reader_path(path_in);
  Array1<float> full = full_buffer(ncomp, layout);
  OpenFile of;
  open_for_reading(file, of);
  if (!open_dataset(of, path)) {
    status = -2;
    return;
  }
  const int nsteps = step_count(of, file, path);
  int step = 1;
  std::vector<double> times;
  if (read_times(of.group, times)) {
    double best = 1.0e9;
    for (int i = 1; i <= nsteps && static_cast<size_t>(i) <= times.size(); ++i) {
      const double d = std::abs(static_cast<double>(time) - times[static_cast<size_t>(i - 1)]);
      if (best > d) {
        best = d;
        step = i;
      }
    }
    if (best > 0.001)
      DIAG_PRINT_WARNING("Could not find time:", file_line(file), path_line(path), time_line(time));
  } else {
    DIAG_PRINT_WARNING("Could not read times from", file_line(file), path_line(path), step_line(nsteps));
  }
  VqStatus st = read_values(of.group, step, ncomp, full, layout);
  if (st < 0) {
    of.close();
    if (ncomp == 1)
      DIAG_PRINT_ERROR("Could not read scalar values from", file_line(file), path_line(path), step_line(step));
    status = static_cast<int>(st);
    return;
  }
  reftime = read_reftime(of.group, file, path);
  status = static_cast<int>(of.close());
  hand_back(layout, full, ncomp, x, y);
}

}  // namespace

// ---- CF descriptors -----------------------------------------------------------------------------

void ADD_ITEM_TO_CF_LIST(const std::string& short_name, const std::string& long_name,
                         const std::string& standard_name, const std::string& units,
                         const std::string& positive) {
  CF_VAR_TYPE item;
  item.short_name = rtrim(short_name);
  item.long_name = rtrim(long_name);
  item.standard_name = rtrim(standard_name);
  item.units = rtrim(units);
  item.positive = rtrim(positive);
  g_cf.cflist.resize(static_cast<size_t>(g_cf.ncflist));
  g_cf.cflist.push_back(item);
  ++g_cf.ncflist;
}

void INIT_CF_VAR_LIST() {
  g_cf.ncflist = 0;
  g_cf.cflist.clear();
  ADD_ITEM_TO_CF_LIST("Water_Elevation", "sea surface elevation", "surface_elevation", "m", "up");
  ADD_ITEM_TO_CF_LIST("Total_Water_Depth", "bathymetry plus surface elevation", "total_water_depth", "m", "down");
  ADD_ITEM_TO_CF_LIST("Current_Velocity", "vertical averaged velocity vector", "u/v_velocity", "m/s",
                      "x/y_direction");
  ADD_ITEM_TO_CF_LIST("Current_Magnitude", "magnitude of vertical averaged velocity", "velocity_magnitude", "m/s",
                      "up");
  ADD_ITEM_TO_CF_LIST("Depth", "bathymetry plus change due to sediment transport", "depth_through_time", "m",
                      "down");
  ADD_ITEM_TO_CF_LIST("Morphology_Change", "change due to sediment transport", "depth_change_through_time", "m",
                      "up");
  ADD_ITEM_TO_CF_LIST("Eddy_Viscosity", "diffusivity due to eddy advection",
                      "ocean_tracer_diffusivity_due_to_parameterized_mesoscale_eddy_advection", "m^2/s", "up");
  ADD_ITEM_TO_CF_LIST("Concentration", "concentration of suspended sediment",
                      "mass_concentration_of_suspended_sediment_in_sea_water", "kg/m^3", "up");
  ADD_ITEM_TO_CF_LIST("Capacity", "maximum capacity of sea water to hold sediment",
                      "maximum_capacity_of_sea_water_to_hold_suspended_sediment", "kg/m^3", "up");
  ADD_ITEM_TO_CF_LIST("Total_Sediment_Transport", "total sediment transport across unit distance in ocean",
                      "total_sediment_transport_across_unit_distance_in_ocean", "kg/m/s", "x/y_direction");
  ADD_ITEM_TO_CF_LIST("Fraction_Suspended", "fraction of suspended sediment of specific grain size",
                      "fraction_suspended_sediment_for_specific_grain_size_in_sea_water", "nondimensional", "up");
  ADD_ITEM_TO_CF_LIST("Salinity", "concentration of salinity", "mass_concentration_of_salinity_in_sea_water", "ppt",
                      "up");
  ADD_ITEM_TO_CF_LIST("Temperature", "sea water conservative temperature",
                      "sea_water_redistributed_conservative_temperature", "degree C", "up");
  ADD_ITEM_TO_CF_LIST("Wave_Height", "significant wave height", "sea_surface_wave_significant_height", "m", "up");
  ADD_ITEM_TO_CF_LIST("Wave_Period", "parabolic fit to the period of the peak of the energy",
                      "sea_surface_wave_period_at_variance_spectral_density_maximum", "s", "up");
  ADD_ITEM_TO_CF_LIST("Wave_Height_Vec", "significant wave height vectors",
                      "sea_surface_wave_significant_height_vectors", "m", "up");
  ADD_ITEM_TO_CF_LIST("Wave_Dissipation", "reduction in stress due to dissipation of waves",
                      "sea_surface_downward_stress_due_to_dissipation_of_sea_surface_waves", "m^2/s", "down");
  ADD_ITEM_TO_CF_LIST("Wave_Rad_Str", "wave xy radiation stress vectors", "sea_surface_wave_xy_radiation_stress",
                      "m^2/s^2", "up");
  ADD_ITEM_TO_CF_LIST("Wave_Rad_Str_Mag", "wave xy radiation stress magnitude",
                      "sea_surface_wave_xy_radiation_stress", "m^2/s^2", "up");
  ADD_ITEM_TO_CF_LIST("Pressure", "sea water pressure", "sea_water_pressure_due_to_sea_water", "m^2/s^2", "up");
  ADD_ITEM_TO_CF_LIST("Wind_Velocity", "wind_velocity_vector", "wind_u/v_velocity", "m/s", "u/v_direction");
  ADD_ITEM_TO_CF_LIST("Wind_Magnitude", "magnitude of wind u/v velocity", "velocity_magnitude", "m/s", "up");
  ADD_ITEM_TO_CF_LIST("Wind_Stress", "wind xy stress vectors", "wind_xy_stress", "N/m^2", "x/y_direction");
  ADD_ITEM_TO_CF_LIST("Wind_Stress_Magnitude", "magnitude of wind xy stress", "wind_xy_stress_magnitude", "N/m^2",
                      "up");
  ADD_ITEM_TO_CF_LIST("Atm_Pressure", "atmospheric pressure at sea level", "air_pressure_at_mean_sea_level", "Pa",
                      "up");
}

void WRITE_H5_GENERAL_CF_INFO(const DatasetOutput& out, VqId dataset, const std::string& name) {
  const std::string key = rtrim(name);
  for (int i = 0; i < g_cf.ncflist; ++i) {
    const CF_VAR_TYPE& e = g_cf.cflist[static_cast<size_t>(i)];
    if (rtrim(e.short_name) != key) continue;
    VqId props = -1;
    VqStatus st = 0;
    OPEN_CREATE_DATASET(out, dataset, "PROPERTIES", props, 1, "", st);
    VQ_SET_ATTRIBUTE_STRING(props, "short_name", rtrim(e.short_name), st);
    VQ_SET_ATTRIBUTE_STRING(props, "long_name", rtrim(e.long_name), st);
    VQ_SET_ATTRIBUTE_STRING(props, "standard_name", rtrim(e.standard_name), st);
    VQ_SET_ATTRIBUTE_STRING(props, "units", rtrim(e.units), st);
    VQ_SET_ATTRIBUTE_STRING(props, "positive", rtrim(e.positive), st);
    VQ_CLOSE_GROUP(props, st);
    return;
  }
  DIAG_PRINT_WARNING("Could not find CF match to: " + key);
}

// ---- Writing ------------------------------------------------------------------------------------

void OPEN_CREATE_DATASET(const DatasetOutput& out, VqId parent, const std::string& path, VqId& dataset, int kind,
                         const std::string& units, VqStatus& status, const std::string& file) {
  if (kind != 1 && kind != 2) return;
  VqStatus st = 0;
  VqId id = -1;
  VQ_OPEN_GROUP(parent, path, id, st);
  if (st >= 0) {
    dataset = id;
    status = st;
    return;
  }
  if (kind == 1)
    VQ_CREATE_SCALAR_DATASET(parent, path, units, "Hours", out.compression, id, st);
  else
    VQ_CREATE_VECTOR_DATASET(parent, path, units, "Hours", out.compression, id, st);
  if (st <= 0) {
    const char* what = kind == 1 ? "Could not create scalar dataset:" : "Could not create vector dataset:";
    if (file.empty()) DIAG_PRINT_ERROR(what, rtrim(path));
    DIAG_PRINT_ERROR(what, rtrim(path), file_line(file));
  }
  dataset = id;
  VQ_DATASET_REFTIME(id, out.reftime, st);
  VqId props = -1;
  VQ_CREATE_PROPERTY_GROUP(id, props, st);
  if (st >= 0) {
    const float null_value = kFullGridNull;
    VQ_WRITE_PROPERTY_FLOAT(props, "nullvalue", 1, &null_value, -1, st);
    VQ_CLOSE_GROUP(props, st);
  }
  if (kind == 1) {
    VQ_SCALAR_DATA_LOCATION(id, 0, st);
  } else {
    VQ_VECTORS_IN_LOCAL_COORDS(id, st);
    VQ_VECTOR_2D_DATA_LOCS(id, 0, 0, st);
  }
  status = kDatasetCreated;
}

void WRITESCALH5(const DatasetOutput& out, const std::string& file, const std::string& group, const std::string& name,
                 const Array1<float>& values, const std::string& units, float time, int mode, bool cf,
                 DatasetLayout layout) {
  write_scalar(out, file, group, name, values, units, time, mode, cf, layout);
}

void WRITEVECH5(const DatasetOutput& out, const std::string& file, const std::string& group, const std::string& name,
                const Array1<float>& x, const Array1<float>& y, const std::string& units, float time, int mode,
                bool cf, DatasetLayout layout) {
  write_vector(out, file, group, name, x, y, units, time, mode, cf, layout);
}

// ---- Reading ------------------------------------------------------------------------------------

void READSCALH5(const std::string& file, const std::string& path, Array1<float>& values, int& status,
                DatasetLayout layout) {
  read_first(file, path, 1, values, nullptr, status, layout);
}

void READVECH5(const std::string& file, const std::string& path, Array1<float>& x, Array1<float>& y, int& status,
               DatasetLayout layout) {
  read_first(file, path, 2, x, &y, status, layout);
}

void READSCALSTEPH5(const std::string& file, const std::string& path, int step, float& time, Array1<float>& values,
                    int& status, DatasetLayout layout) {
  read_step(file, path, step, time, 1, values, nullptr, status, layout);
}

void READVECSTEPH5(const std::string& file, const std::string& path, int step, float& time, Array1<float>& x,
                   Array1<float>& y, int& status, DatasetLayout layout) {
  read_step(file, path, step, time, 2, x, &y, status, layout);
}

void READSCALLASTH5(const std::string& file, const std::string& path, int& nsteps, Array1<float>& values,
                    double& reftime, float& time, int& status, DatasetLayout layout) {
  read_last(file, path, nsteps, 1, values, nullptr, reftime, time, status, layout);
}

void READVECLASTH5(const std::string& file, const std::string& path, int& nsteps, Array1<float>& x,
                   Array1<float>& y, double& reftime, float& time, int& status, DatasetLayout layout) {
  read_last(file, path, nsteps, 2, x, &y, reftime, time, status, layout);
}

void READSCALTIMEH5(const std::string& file, const std::string& path, float time, Array1<float>& values,
                    double& reftime, int& status, DatasetLayout layout) {
  read_at_time(file, path, time, 1, values, nullptr, reftime, status, layout);
}

void READVECTIMEH5(const std::string& file, const std::string& path, float time, Array1<float>& x,
                   Array1<float>& y, double& reftime, int& status, DatasetLayout layout) {
  read_at_time(file, path, time, 2, x, &y, reftime, status, layout);
}

void READ_DATASETH5(const std::string& file, const std::string& group, const std::string& name, int& count,
                    Array1<float>& array) {
  const std::string fname = rtrim(file);
  OpenFile of;
  VqStatus st = 0;
  VQ_OPEN_FILE(file_name(file), true, of.file, st);
  if (st < 0) {
    of.file = -1;
    if (st == kVqNotVoqa)
      DIAG_PRINT_ERROR("Model-data file without its markers: '" + fname + "'",
                       "  An HDF5 file whose root holds no dataset \"File Type\" with the text \"Voqa\" (one "
                       "fixed-length string): the user guide gives the layout of the input files");
    if (st == kVqNotHdf5 && file_exists(fname)) DIAG_PRINT_ERROR("Not an HDF5 file: '" + fname + "'");
    DIAG_PRINT_ERROR("Unable to open file: '" + fname + "'");
  }
  const std::string path = reader_path(group);
  VQ_OPEN_GROUP(of.file, path, of.group, st);
  if (st < 0) {
    of.group = -1;
    DIAG_PRINT_ERROR("Unable to open dataset: '" + path + "' from file: '" + fname + "'");
  }
  count = 0;
  // A property that is missing or is no list of numbers is named with what was found, so that a
  // damaged file is not taken for one whose times cannot be read.
  const std::string where = "  File: '" + fname + "', group '" + path + "'";
  const H5Shape shape = h5_member_shape(of.group, name);
  if (!shape.exists) DIAG_PRINT_ERROR("Property " + name + " not found", where);
  if (!shape.is_float)
    DIAG_PRINT_ERROR("Property " + name + " of the wrong type: " + shape.type, where,
                     "  Expected a list of 32-bit or 64-bit floats");
  if (shape.rank != 1)
    DIAG_PRINT_ERROR("Property " + name + " of rank " + std::to_string(shape.rank) + " (" + h5_dims_text(shape) + ")",
                     where, "  Expected rank 1 (a list of values)");
  VQ_GET_PROPERTY_NUMBER(of.group, name, count, st);
  if (st < 0) DIAG_PRINT_ERROR("Unable to obtain the length of property " + name, where);
  array.resize(count > 0 ? count : 0);
  VQ_READ_PROPERTY_FLOAT(of.group, name, count, array.data(), st);
  if (st < 0) DIAG_PRINT_ERROR("Unable to read property " + name, where);
  of.close();
}

}  // namespace tqr
