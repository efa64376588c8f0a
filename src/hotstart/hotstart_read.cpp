// Reading an initial condition: the file check and the model-data reader.
#include <string>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "hotstart/hotstart_private.h"
#include "io/voqa_datasets.h"
#include "modeldata/voqa_calls.h"
#include "output/output.h"
#include "salinity/salinity.h"
#include "temperature/temperature.h"
#include "utilities/diag_lib.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

// Values per step of a dataset (points, for a vector); -1 when the file, the dataset or its
// count cannot be read, which the reader then reports.
int stored_values(const std::string& file, const std::string& path) {
  int n = -1;
  with_dataset(file, path, [&](VqId dataset) {
    VqStatus st = 0;
    VQ_GET_DATASET_NUMVALS(dataset, n, st);
    if (st < 0) n = -1;
  });
  return n;
}

// Last step of a scalar or vector dataset of the initial condition; true when it was found. A
// dataset of another grid stops the run: its values would land on the wrong cells.
struct IcReader {
  std::string file;
  int nsteps = 0;
  float time = -999.0f;

  void check_size(const std::string& path) const {
    const int n = stored_values(file, path);
    if (n >= 0 && n != g_geo.ncellsfull)
      DIAG_PRINT_ERROR("Invalid initial conditions size", "  Size of dataset does not match grid.",
                       "  File: " + file, "  Path: " + path);
  }
  bool scalar(const std::string& path, Array1<float>& values) {
    check_size(path);
    int status = -2;
    double reftime = 0.0;
    READSCALLASTH5(file, path, nsteps, values, reftime, time, status);
    return status >= 0;
  }
  bool vector(const std::string& path, Array1<float>& x, Array1<float>& y) {
    check_size(path);
    int status = -2;
    double reftime = 0.0;
    READVECLASTH5(file, path, nsteps, x, y, reftime, time, status);
    return status >= 0;
  }
};

// The last time (hours) in the run's own water-level solution file, which a hot-started run
// appends to; false when that file, or both its water-level and velocity groups, are missing.
bool last_solution_time(float& last) {
  const std::string file = rtrim(g_out.outlist(1).file), label = rtrim(g_out.simlabel);
  double t = 0.0;
  bool found = false;
  for (const char* name : {"/Water_Elevation", "/Current_Velocity"})
    if (with_dataset(file, label + name, [&](VqId dataset) { found = last_time(dataset, t); })) break;
  if (found) last = static_cast<float>(t);
  return found;
}

}  // namespace

bool with_dataset(const std::string& file, const std::string& path, const std::function<void(VqId)>& use) {
  VqStatus st = 0;
  VqId f = -1, dataset = -1;
  VQ_OPEN_FILE(native_path(file), true, f, st);
  if (st < 0) return false;
  VQ_OPEN_GROUP(f, path, dataset, st);
  const bool opened = st >= 0;
  if (opened) {
    use(dataset);
    VQ_CLOSE_GROUP(dataset, st);
  }
  VQ_CLOSE_FILE(f, st);
  return opened;
}

bool last_time(VqId dataset, double& last) {
  VqStatus st = 0;
  int nt = 0;
  VQ_GET_DATASET_NUM_TIMES(dataset, nt, st);
  if (st < 0 || nt <= 0) return false;
  std::vector<double> times(static_cast<size_t>(nt));
  VQ_GET_DATASET_TIMES(dataset, nt, times.data(), st);
  if (st < 0) return false;
  last = times.back();
  return true;
}

void mirror_open_face_fluxes() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int n = g.cell2cell(k, i);
      if (n > g.ncells && n <= g.ncellsD) f.flux(g.nbrface(k, i), n) = -f.flux(k, i);
    }
}

void HOT_READ() {
  const std::string file = rtrim(g_hot.icfile);
  if (!file_exists(file)) DIAG_PRINT_ERROR("Unable to find Initial Condition File: ", file);
  const std::string ext = rtrim(FILEEXT(file));
  if (ext == "h5") {
    HOT_READ_VOQA();
  } else if (ext == "sup") {
    HOT_READ_SUP(file);
  } else {
    DIAG_PRINT_ERROR("Unknown file type with extension, " + ext);
  }
}

void HOT_READ_VOQA() {
  HOT_DEF& h = g_hot;
  FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const long nD = g.ncellsD;
  // The file is read in place, read-only: no working copy is made.
  IcReader rd{rtrim(h.icfile)};
  const std::string base = rtrim(h.icpath);

  DIAG_PRINT_MESSAGE(" ", "*** Reading Hot Start File ***");

  // Water level under any of its usual names.
  for (const char* name : {"Water_Elevation", "Water_Surface_Elevation", "Water_Level", "eta", "wse"}) {
    if (!rd.scalar(base + name, f.eta)) continue;
    h.icwse = true;
    h.ictime = rd.time;
    DIAG_PRINT_MESSAGE("Read water level: " + base + name);
    for (long i = 1; i <= nD; ++i) f.p(i) = f.grav * f.eta(i);
    break;
  }
  if (rd.nsteps >= 2)
    DIAG_PRINT_MESSAGE("Found multiple time steps in: " + rtrim(h.icfile), "  Using last time step");

  if (rd.scalar(base + "Water_Pressure", f.p)) {
    h.icpres = true;
    DIAG_PRINT_MESSAGE("Read water pressure: " + base + "Water_Pressure",
                       "   Water level calculated from water pressure");
    if (!h.icwse)
      for (long i = 1; i <= nD; ++i) f.eta(i) = f.p(i) * f.gravinv;
    h.ictime = rd.time;
  }

  // Velocity as one vector dataset, or as both of its components.
  std::string velpath = base + "Current_Velocity";
  h.icvel = rd.vector(velpath, f.u, f.v);
  if (!h.icvel) {
    velpath = base + "v";
    h.icvel = rd.scalar(base + "u", f.u) && rd.scalar(velpath, f.v);
  }
  if (h.icvel) {
    DIAG_PRINT_MESSAGE("Read current velocity: " + velpath);
    h.ictime = rd.time;
  } else {
    DIAG_PRINT_WARNING("Unable to find current velocities ",
                       "    Use one of the following paths and names: ",
                       "      \"Datasets\\Current_Velocity\" ", "      \"Datasets\\u\" ",
                       "      \"Datasets\\v\" ", "   Setting current velocities to zero");
    f.u.fill(0.0f);
    f.v.fill(0.0f);
  }

  // Wet flags and face fluxes. The file holds active cells only: dummy cells are dry, and the
  // flux of an open face seen from its dummy cell is the active side's with the sign turned.
  Array1<float> work(nD, 0.0f);
  if (rd.scalar(base + "Wet", work)) {
    h.icwet = true;
    DIAG_PRINT_MESSAGE(" " + std::string("  Read wet/dry states: ") + base + "Wet");
    for (long i = 1; i <= nD; ++i) f.iwet(i) = static_cast<int>(work(i));
  }
  const int nfacemax = g.nfacemax;
  for (int k = 1; k <= nfacemax; ++k) {
    work.fill(0.0f);
    const std::string path = base + "Flux" + std::to_string(k);
    if (!rd.scalar(path, work)) {
      h.icflux = false;
      break;
    }
    h.icflux = true;
    DIAG_PRINT_MESSAGE(" " + std::string("  Read cell-face fluxes: ") + path);
    for (long i = 1; i <= nD; ++i) f.flux(k, i) = work(i);
  }
  if (h.icflux) mirror_open_face_fluxes();

  std::vector<std::string> found;
  for (const HotExtraField& e : hot_extra_fields()) {
    work.fill(0.0f);
    if (!rd.scalar(base + e.name, work)) continue;
    e.set(work);
    found.push_back(e.name);
  }
  hot_extra_fields_done(found);

  // The sediment state is not read yet: the sediment module starts from its own initial state.

  if (g_sal.saltrans) {
    SAL_DEF& s = g_sal;
    if (s.sal.size() != nD) s.sal.resize(nD, 0.0f);
    if (rd.scalar(base + "Salinity", s.sal)) {
      DIAG_PRINT_MESSAGE(" Read salinity concentrations: " + base + "Salinity");
    } else {
      DIAG_PRINT_WARNING("Unable to find initial salinity concentrations",
                         "   Setting salinity concentrations to zero");
      s.sal.fill(0.0f);
    }
  }
  if (g_heat.heattrans) {
    HEAT_DEF& t = g_heat;
    if (t.heat.size() != nD) t.heat.resize(nD, 0.0f);
    if (rd.scalar(base + "Temperature", t.heat)) {
      DIAG_PRINT_MESSAGE(" Read temperatures: " + base + "Temperature");
    } else {
      DIAG_PRINT_WARNING("Unable to find initial temperatures", "   Setting temperatures to 15 deg");
      t.heat.fill(15.0f);
    }
  }

  // Output is written only after the last time already in the run's own solution file.
  h.hotstarttime = -1.0f;
  float last = -1.0f;
  if (last_solution_time(last)) {
    h.hotstarttime = last;
  } else {
    DIAG_PRINT_MESSAGE(
        "", "Hot Start: Previous solution file(s) not found. New solution file(s) will be created.");
    h.hotstarttime = h.ictime;
  }
}

}  // namespace tqr
