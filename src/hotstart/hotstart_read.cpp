// Reading an initial condition: the file check and the model-data reader.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "dredge/dredge.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "hotstart/hotstart.h"
#include "hotstart/hotstart_private.h"
#include "io/ascii_datasets.h"
#include "io/ascii_textfile.h"
#include "io/dataset_order.h"
#include "io/voqa_datasets.h"
#include "modeldata/voqa.h"
#include "modeldata/voqa_calls.h"
#include "output/output.h"
#include "output/own_copies.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "statistics/statistics.h"
#include "temperature/temperature.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"
#include "utilities/units.h"

namespace tqr {

namespace {

// A value in the shortest of fixed and exponent form ("1e+30", "0.05").
std::string short_number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", v);
  return buf;
}

// The text that reads back as `v`, so a value just beyond a limit is not shown as the limit.
std::string exact_number(double v) { return exact_text(v); }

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

// On a polygonal grid a model-data initial condition holds node values (a solution file) or the
// cell values themselves (a hot-start file, which always holds the wet flags).
bool holds_cell_values(const std::string& file, const std::string& base) {
  const GEO_DEF& g = g_geo;
  if (!solutions_on_nodes(g)) return false;
  int n = -1;
  for (const char* name : {"Water_Elevation", "Water_Surface_Elevation", "Water_Level", "eta", "wse",
                           "Water_Pressure", "Current_Velocity", "Wet"}) {
    n = stored_values(file, base + name);
    if (n >= 0) break;
  }
  if (n != g.ncells) return false;
  return n != g.nnodes || stored_values(file, base + "Wet") >= 0;
}

// The step of a dataset of several steps at `want` hours (the nearest within 0.001 h, the earlier
// on a tie); 0 when the dataset has fewer than two steps or cannot be read. A dataset of several
// steps without one at that time stops the run naming the file, the times it holds and the card.
int step_at_time(const std::string& file, const std::string& path, float want, const std::string& place) {
  std::vector<double> times;
  with_dataset(file, path, [&](VqId d) {
    VqStatus st = 0;
    int nt = 0;
    VQ_GET_DATASET_NUM_TIMES(d, nt, st);
    if (st < 0 || nt < 2) return;
    times.assign(static_cast<size_t>(nt), 0.0);
    VQ_GET_DATASET_TIMES(d, nt, times.data(), st);
    if (st < 0) times.clear();
  });
  if (times.size() < 2) return 0;
  int best = 0;
  double gap = 1.0e-3;
  for (size_t k = 0; k < times.size(); ++k)
    if (std::fabs(times[k] - static_cast<double>(want)) <= gap * (1.0 + 1.0e-9) &&
        (best == 0 || std::fabs(times[k] - want) < gap)) {
      gap = std::fabs(times[k] - static_cast<double>(want));
      best = static_cast<int>(k) + 1;
    }
  if (best > 0) return best;
  // The times held, the first and last five of a long list.
  std::string list;
  for (size_t k = 0; k < times.size(); ++k) {
    if (times.size() > 10 && k == 5) {
      list += ", ...";
      k = times.size() - 5;
    }
    list += (list.empty() ? "" : ", ") + trim(fmt::F(times[k], 14, 4));
  }
  DIAG_PRINT_ERROR("Initial condition file holds no record at the initial condition time: " + file,
                   "  Dataset: " + path, "  Initial condition time: " + trim(fmt::F(want, 14, 4)) + " hrs",
                   "  Times in the file (" + std::to_string(times.size()) + "): " + list + " hrs", place);
  return 0;
}

// Last step of a scalar or vector dataset of the initial condition (with a time of the initial
// condition given on a card, the step at that time of a dataset of several); true when it was
// found. A dataset of another grid stops the run: its values would land on the wrong cells.
struct IcReader {
  std::string file;
  int nsteps = 0;
  float time = -999.0f;
  int status = -2;  // of the last read
  std::string timeplace;  // the card giving the time of the initial condition; empty without one
  float want = 0.0f;      // hours: that time
  int picked = 0;         // the step read at that time by the last read; 0 for the last step
  DatasetLayout layout = DatasetLayout::grid;  // cells for a hot-start file of a polygonal grid

  void check_size(const std::string& path) const {
    const int n = stored_values(file, path);
    if (n >= 0 && n != dataset_value_count(layout))
      DIAG_PRINT_ERROR("Invalid initial conditions size", "  Size of dataset does not match grid.",
                       "  File: " + file, "  Path: " + path,
                       "  Values in the file: " + std::to_string(n) + "; the grid has " +
                           std::to_string(g_geo.ncellsfull) + " cells");
  }
  bool scalar(const std::string& path, Array1<float>& values, float limit = kIcLimitOther) {
    check_size(path);
    status = -2;
    double reftime = 0.0;
    const int step = timeplace.empty() ? 0 : step_at_time(file, path, want, timeplace);
    picked = step;
    if (step > 0) READSCALSTEPH5(file, path, step, time, values, status, layout);
    else READSCALLASTH5(file, path, nsteps, values, reftime, time, status, layout);
    if (status >= 0) {
      check_time_ic(file, path, time);
      check_finite_ic(file, path, values, g_geo.ncells, nullptr, limit);
    }
    return status >= 0;
  }
  bool vector(const std::string& path, Array1<float>& x, Array1<float>& y) {
    check_size(path);
    status = -2;
    double reftime = 0.0;
    const int step = timeplace.empty() ? 0 : step_at_time(file, path, want, timeplace);
    picked = step;
    if (step > 0) READVECSTEPH5(file, path, step, time, x, y, status, layout);
    else READVECLASTH5(file, path, nsteps, x, y, reftime, time, status, layout);
    if (status >= 0) {
      check_time_ic(file, path, time);
      check_finite_ic(file, path, x, g_geo.ncells, &y, kIcLimitVelocity);
    }
    return status >= 0;
  }
};

// The latest time of any dataset in a model-data file: 1 when found, 0 when the file holds no
// timed dataset, -1 when the file cannot be opened or its datasets cannot be read.
int latest_time(const std::string& file, double& last) {
  VqStatus st = 0;
  VqId f = -1;
  VQ_OPEN_FILE(native_path(file), true, f, st);
  if (st < 0) return -1;
  int result = 0;
  for (int vec = 0; vec < 2 && result >= 0; ++vec) {
    int count = 0, len = 0;
    std::vector<std::string> paths;
    if (vec == 0) VQ_GET_SCALAR_DATASETS_INFO(f, count, len, st);
    else VQ_GET_VECTOR_DATASETS_INFO(f, count, len, st);
    if (st < 0) {
      result = -1;
      break;
    }
    if (count <= 0) continue;
    if (vec == 0) VQ_GET_SCALAR_DATASET_PATHS(f, count, len, paths, st);
    else VQ_GET_VECTOR_DATASET_PATHS(f, count, len, paths, st);
    if (st < 0) {
      result = -1;
      break;
    }
    for (const std::string& p : paths) {
      VqId g = -1;
      VQ_OPEN_GROUP(f, p, g, st);
      if (st < 0) {
        result = -1;
        break;
      }
      double t = 0.0;
      const bool timed = last_time(g, t);
      if (timed && !(std::isfinite(t) && std::fabs(t) <= 1.0e30))
        DIAG_PRINT_ERROR("Damaged output file found at hot start: " + file,
                         "  Dataset " + p + " ends at a time that is not a finite number: " + short_number(t));
      if (timed && (result == 0 || t > last)) {
        last = t;
        result = 1;
      }
      VQ_CLOSE_GROUP(g, st);
    }
  }
  VQ_CLOSE_FILE(f, st);
  return result;
}

}  // namespace

bool sup_start_time(const std::string& sup, float& time) {
  for (const std::string& file : super_file_members(sup)) {
    if (!file_exists(file) || !ascii_ic_member(file)) continue;
    int nscal = 0, nvec = 0;
    std::vector<SCALDATTYPE> scal;
    std::vector<VECDATTYPE> vec;
    READ_DAT(file, nscal, scal, nvec, vec);
    if (nscal >= 1 && scal[0].nts >= 1) {
      time = scal[0].times(scal[0].nts);
      UNITCONV_SCAL(scal[0].timeunits, "hrs", time);
      check_time_ic(file, rtrim(scal[0].name), time);
      return true;
    }
    if (nvec >= 1 && vec[0].nts >= 1) {
      time = vec[0].times(vec[0].nts);
      UNITCONV_SCAL(vec[0].timeunits, "hrs", time);
      check_time_ic(file, rtrim(vec[0].name), time);
      return true;
    }
  }
  return false;
}

namespace {

// Bed composition of the mixing layer from grain-size datasets (mm): D35, D50 and D90, or D50
// and the standard deviation of the first bed layer. False when neither could be formed (the
// composition then stays as it was).
bool composition_from_grain_sizes(IcReader& rd, const std::string& base) {
  SED_DEF& s = g_sed;
  const long nD = g_geo.ncellsD;
  const int ns = s.nsed;
  // The composition routines take millimetres; the model's diameters stay as they are (a trip
  // through millimetres and back would change their last bits).
  Array1<float> diam(ns, 0.0f), diamlim(ns + 1, 0.0f);
  for (int k = 1; k <= ns; ++k) diam(k) = 1000.0f * s.diam(k);
  for (int k = 1; k <= ns + 1; ++k) diamlim(k) = 1000.0f * s.diamlim(k);
  Array1<float> d35(nD, 0.0f), d50(nD, 0.0f), d90(nD, 0.0f);
  Array2<float>& frac = s.pbk(1);

  // A D35 dataset without a reference time counts as missing.
  const bool has35 = rd.scalar(base + "D35", d35) && rd.status == 0;
  bool has90 = false;
  if (has35) {
    has90 = rd.scalar(base + "D90", d90);
    if (has90) DIAG_PRINT_MESSAGE("Read D90 dataset: " + base + "D90");
    else DIAG_PRINT_WARNING("Unable to find initial D90 dataset");
  } else {
    DIAG_PRINT_WARNING("Unable to find initial D35 dataset");
  }
  if (!rd.scalar(base + "D50", d50)) {
    DIAG_PRINT_WARNING("Unable to find initial D50 dataset");
    return false;
  }
  if (has35 && has90) {
    DIAG_PRINT_MESSAGE("  Read initial D35, D50 and D90 datasets ",
                       "    Calculating bed composition based on D35, D50, and D90 datasets");
    BED_D35D50D90(ns, diam, diamlim, d35, d50, d90, frac);
  } else {
    // Without D90 the D35 path has no spread: the median and the layer's deviation give it.
    DIAG_PRINT_MESSAGE("Read D50 dataset ", "   Calculating bed composition based on D50 dataset and standard deviation");
    const float sigma = s.bedlay.size() >= 1 ? s.bedlay(1).sigma : -999.0f;
    BED_D50SIGMA(ns, diam, diamlim, d50, sigma, frac);
  }
  for (int l = 2; l <= s.nlay && l <= s.pbk.size(); ++l) s.pbk(l) = frac;
  return true;
}

// The name of a bed dataset as the file holds it: `stem` and the layer's part "(l)" directly, after
// a blank or after an underscore; empty when the file holds none of them.
std::string bed_dataset(const std::string& file, const std::string& stem, int l) {
  for (const char* sep : {"", " ", "_"}) {
    const std::string path = stem + sep + "(" + std::to_string(l) + ")";
    if (stored_values(file, path) >= 0) return path;
  }
  return std::string();
}

// The bed layers' thicknesses of an initial condition. A file without any sets every layer to the
// default thicknesses (a warning names the file); a file with some but not all stops the run naming
// the file and the dataset it lacks. `paths` receives the dataset read for each layer (all empty
// without any).
void read_layer_thicknesses(IcReader& rd, const std::string& base, Array1<float>& work,
                            std::vector<std::string>& paths) {
  SED_DEF& s = g_sed;
  bool any = false;
  for (int l = 1; l <= s.nlay && !any; ++l) any = !bed_dataset(rd.file, base + "Thickness", l).empty();
  if (!any) {
    DIAG_PRINT_WARNING("Unable to find initial bed layer thickness " + base + "Thickness (1) in " + rd.file,
                       "  Setting thickness of layers to maximum thickness except for mixing layer thickness");
    s.db.fill(s.dbmax);
    paths.assign(paths.size(), std::string());
    const long rows = s.db.extent(1);
    if (s.nlay >= 2)
      for (long i = 1; i <= rows; ++i) s.db(i, 2) = s.db(i, 1) - s.dmconst;
    for (long i = 1; i <= rows; ++i) s.db(i, 1) = s.dmconst;
    return;
  }
  for (int l = 1; l <= s.nlay; ++l) {
    const std::string path = bed_dataset(rd.file, base + "Thickness", l);
    if (path.empty())
      DIAG_PRINT_ERROR("The initial condition lacks a bed layer's thickness", "  File: " + rd.file,
                       "  Dataset: " + base + "Thickness (" + std::to_string(l) + ")",
                       "  It holds the thickness of other layers: each of the " + std::to_string(s.nlay) +
                           " bed layers needs its own");
    work.fill(0.0f);
    if (!rd.scalar(path, work))
      DIAG_PRINT_ERROR("Problem reading a bed layer's thickness from the initial condition", "  File: " + rd.file,
                       "  Dataset: " + path);
    check_sediment_range(rd.file, path, work, 0.0f, kIcLimitLevel);
    DIAG_PRINT_MESSAGE("Read bed layer thickness: " + path);
    set_column(s.db, l, work, g_geo.ncells);
    paths[static_cast<size_t>(l)] = path;
  }
}

// The sediment state of a model-data initial condition: the depth, the class concentrations and,
// with several classes, the bed layers (thickness and composition). Missing concentrations set
// iceqconc, so the start-up puts the equilibrium concentrations in their place.
void read_sediment_state(IcReader& rd, const std::string& base) {
  SED_DEF& s = g_sed;
  GEO_DEF& g = g_geo;
  HOT_DEF& h = g_hot;
  const long n = g.ncells, nD = g.ncellsD;
  const int ns = s.nsed;
  Array1<float> work(nD, 0.0f);

  if (rd.scalar(base + "Depth", work, kIcLimitLevel)) {
    DIAG_PRINT_MESSAGE("Read initial water depths: " + base + "Depth");
    for (long i = 1; i <= n; ++i) g.zb(i) = -work(i);
    s.zb1 = g.zb;
  } else {
    DIAG_PRINT_WARNING("Unable to find depths ", "   Using grid depths as depths");
  }

  const float cmax = kIcLimitOther;
  if (ns == 1) {
    work.fill(0.0f);
    if (rd.scalar(base + "Concentration", work)) {
      check_sediment_range(rd.file, base + "Concentration", work, 0.0f, cmax);
      DIAG_PRINT_MESSAGE("Read sediment concentrations: " + base + "Concentration");
      set_column(s.Ctk, 1, work, g_geo.ncells);
    } else {
      DIAG_PRINT_WARNING("Unable to find initial sediment concentrations ",
                         "   Setting initial sediment concentrations to equilibrium concentration");
      h.iceqconc = true;
    }
    return;
  }

  std::vector<std::string> thickpaths(static_cast<size_t>(s.nlay) + 1), fracpaths(static_cast<size_t>(s.nlay) + 1);
  read_layer_thicknesses(rd, base, work, thickpaths);

  // Bed composition, class by class in every layer. A file without all the fractions forms it from
  // its grain-size datasets (a warning names the file and the first fraction missing); one with
  // some fractions and no grain sizes stops the run naming the file and the dataset it lacks.
  bool allfrac = true, anyfrac = false;
  std::string missing;
  for (int l = 1; l <= s.nlay; ++l)
    for (int k = 1; k <= ns; ++k) {
      const bool has = !bed_dataset(rd.file, base + "Fraction" + class_label(k), l).empty();
      anyfrac = anyfrac || has;
      if (!has && allfrac) missing = base + "Fraction" + class_label(k) + " (" + std::to_string(l) + ")";
      allfrac = allfrac && has;
    }
  if (!allfrac) {
    if (anyfrac && stored_values(rd.file, base + "D50") < 0)
      DIAG_PRINT_ERROR("The initial condition lacks a bed layer's class fraction", "  File: " + rd.file,
                       "  Dataset: " + missing,
                       "  It holds other fractions and no grain-size datasets: every class of each of the " +
                           std::to_string(s.nlay) + " bed layers needs its own");
    DIAG_PRINT_WARNING("Problem reading bed composition",
                       "  File: " + rd.file + ", dataset " + missing +
                           " missing: the composition comes from the grain-size datasets");
  }
  for (int l = 1; l <= s.nlay && allfrac; ++l) {
    for (int k = 1; k <= ns; ++k) {
      const std::string path = bed_dataset(rd.file, base + "Fraction" + class_label(k), l);
      work.fill(0.0f);
      if (!rd.scalar(path, work))
        DIAG_PRINT_ERROR("Problem reading a bed layer's class fraction from the initial condition",
                         "  File: " + rd.file, "  Dataset: " + path);
      check_sediment_range(rd.file, path, work, 0.0f, 1.001f);
      DIAG_PRINT_MESSAGE("Read bed composition: " + path);
      if (l <= s.pbk.size()) set_column(s.pbk(l), k, work, g_geo.ncells);
      std::string& named = fracpaths[static_cast<size_t>(l)];
      named = k == 1 ? path : named.substr(0, named.find(" .. ")) + " .. " + path;
    }
  }
  if (!allfrac) composition_from_grain_sizes(rd, base);
  check_hot_bed(rd.file, thickpaths, allfrac ? fracpaths : std::vector<std::string>());

  // Concentrations: the total split by the mixing-layer fractions, or one dataset per class.
  work.fill(0.0f);
  if (rd.scalar(base + "Concentration", work)) {
    check_sediment_range(rd.file, base + "Concentration", work, 0.0f, cmax);
    DIAG_PRINT_MESSAGE("Read sediment concentration: " + base + "Concentration");
    const Array2<float>& p1 = s.pbk(1);
    for (long i = 1; i <= n; ++i)
      for (int k = 1; k <= ns; ++k) s.Ctk(i, k) = work(i) * p1(i, k);
  } else {
    for (int k = 1; k <= ns; ++k) {
      const std::string path = base + "Concentration" + class_label(k);
      work.fill(0.0f);
      if (!rd.scalar(path, work)) {
        DIAG_PRINT_WARNING("Unable to find initial sediment concentrations",
                           "   Setting initial sediment concentrations to equilibrium concentration");
        h.iceqconc = true;
        break;
      }
      check_sediment_range(rd.file, path, work, 0.0f, cmax);
      DIAG_PRINT_MESSAGE("Read sediment concentration: " + path);
      set_column(s.Ctk, k, work, g_geo.ncells);
    }
  }

  // The previous levels and the percentile diameters follow the state read.
  for (int k = 1; k <= ns + 1 && k <= s.diamlim.size() && k <= s.logdiamlim.size(); ++k) s.logdiamlim(k) = std::log(s.diamlim(k));
  SEDPERCENTILE(50, s.d50);
  SEDPERCENTILE(90, s.d90);
  s.Ctk1 = s.Ctk;
  s.pbk1 = s.pbk(1);
  s.db1 = s.db;
}

}  // namespace

// The bed an initial condition gave, checked as the cards' bed is: the mixing layer thicker than
// 0 unless the whole column is empty (the layers beneath may have been emptied), and the
// fractions of each cell's layer adding up to 1 within 1e-3. A stop names the file, the dataset,
// the cell and the layer. `thick` and `frac` name the datasets read for each layer (empty: not
// read from the file).
void check_hot_bed(const std::string& file, const std::vector<std::string>& thick,
                   const std::vector<std::string>& frac) {
  const SED_DEF& s = g_sed;
  const long n = g_geo.ncells;
  const int ns = s.nsed;
  auto cell = [](long i, int l) { return "  Cell: " + std::to_string(CELL_ID(g_geo, i)) + ", layer " + std::to_string(l); };
  // A column eroded to its bottom holds nothing, its mixing layer included.
  auto empty_beneath = [&s](long i) {
    for (int l = 2; l <= s.nlay && l <= s.db.extent(2); ++l)
      if (s.db(i, l) > 0.0f) return false;
    return true;
  };
  if (thick.size() > 1 && !thick[1].empty())
    for (long i = 1; i <= n; ++i)
      if (!(s.db(i, 1) > 0.0f) && !(s.db(i, 1) == 0.0f && empty_beneath(i)))
        DIAG_PRINT_ERROR("Initial condition bed layer thickness not greater than 0: " + file, "  Dataset: " + thick[1],
                         cell(i, 1) + ", thickness " + exact_number(s.db(i, 1)) + " m",
                         "  Only a column holding nothing in its layers beneath has a mixing layer of no thickness");
  for (int l = 1; l < static_cast<int>(frac.size()) && l <= s.pbk.size(); ++l) {
    if (frac[static_cast<size_t>(l)].empty()) continue;
    const Array2<float>& p = s.pbk(l);
    for (long i = 1; i <= n; ++i) {
      double sum = 0.0;
      for (int k = 1; k <= ns; ++k) sum += p(i, k);
      if (!(std::fabs(sum - 1.0) <= 1.0e-3))
        DIAG_PRINT_ERROR("Initial condition bed fractions do not add up to 1: " + file,
                         "  Datasets: " + frac[static_cast<size_t>(l)],
                         cell(i, l) + ", sum of fractions " + short_number(static_cast<float>(sum)),
                         "  The fractions of a cell's layer must add up to 1 within 0.001");
    }
  }
}

void check_sediment_range(const std::string& file, const std::string& dataset, const Array1<float>& values,
                          float lo, float hi) {
  for (long i = 1; i <= g_geo.ncells && i <= values.size(); ++i) {
    if (values(i) >= lo && values(i) <= hi) continue;
    DIAG_PRINT_ERROR("Initial condition value out of range: " + file, "  Dataset: " + dataset,
                     "  First cell: " + std::to_string(CELL_ID(g_geo, i)) + ", value " + exact_number(values(i)),
                     "  Values must lie between " + short_number(lo) + " and " + short_number(hi));
  }
}

// A cell of an initial condition file as messages name it: an active cell by its file id; a dummy
// cell (a debug-mode set holds them) by its program number.
long shown_cell(long i) { return i <= g_geo.ncells ? CELL_ID(g_geo, i) : i; }

void check_finite_ic(const std::string& file, const std::string& dataset, const Array1<float>& values,
                     long n, const Array1<float>* y, float limit) {
  for (long i = 1; i <= n && i <= values.size(); ++i) {
    const float a = values(i), b = y && i <= y->size() ? (*y)(i) : 0.0f;
    if (!std::isfinite(a) || !std::isfinite(b))
      DIAG_PRINT_ERROR("Initial condition value is not a number: " + file, "  Dataset: " + dataset,
                       "  First cell: " + std::to_string(shown_cell(i)));
    if (std::fabs(a) > limit || std::fabs(b) > limit)
      DIAG_PRINT_ERROR("Initial condition value out of range: " + file, "  Dataset: " + dataset,
                       "  First cell: " + std::to_string(shown_cell(i)) + ", value " +
                           exact_number(std::fabs(a) > limit ? a : b),
                       "  Values must be at most " + short_number(limit) + " in size");
  }
}

void check_extra_range_ic(const std::string& file, const std::string& dataset, const HotExtraField& e,
                          const Array1<float>& values, long n) {
  float lo = 0.0f, hi = 0.0f;
  std::string rule;
  if (!hot_extra_range(e.name, lo, hi, rule)) return;
  for (long i = 1; i <= n && i <= values.size(); ++i)
    if (!(values(i) >= lo && values(i) <= hi))
      DIAG_PRINT_ERROR("Initial condition value out of range: " + file, "  Dataset: " + dataset,
                       "  First cell: " + std::to_string(shown_cell(i)) + ", value " + exact_number(values(i)),
                       "  " + rule);
}

void check_wet_flags_ic(const std::string& file, const std::string& dataset, const Array1<float>& values, long n) {
  // Flags are taken as whole numbers (0.9 is dry): a value that does not fit one would not convert.
  for (long i = 1; i <= n && i <= values.size(); ++i)
    if (!(std::isfinite(values(i)) && std::fabs(values(i)) <= 1.0e6f))
      DIAG_PRINT_ERROR("Initial condition wet flag out of range: " + file, "  Dataset: " + dataset,
                       "  First cell: " + std::to_string(shown_cell(i)) + ", value " + exact_number(values(i)),
                       "  Wet flags are 0 (dry) or 1 (wet)");
}

void check_time_ic(const std::string& file, const std::string& dataset, double hours) {
  // Beyond about 4e6 hours a single-precision clock in seconds no longer advances by a step. A
  // negative time is no time a run holds: the start would fall back to 0 and every continued
  // output would get its records from 0 on a second time. -999 is the readers' mark of a dataset
  // whose times cannot be read (they warn of it).
  if (hours == -999.0) return;
  if (std::isfinite(hours) && hours >= 0.0 && hours <= 1.0e6) return;
  DIAG_PRINT_ERROR("Initial condition time out of range: " + file, "  Dataset: " + dataset,
                   "  Time: " + exact_number(hours) + " hrs",
                   "  Times must be finite, not negative and at most 1000000 hrs");
}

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

// The initial condition is read by its extension: .h5 (model data) or .sup (an ASCII super file).
// Any other stops the run saying so, and what the file holds when it is either kind, so that a
// copy under another name (x.h5.part, say) is named for what it is.
void check_ic_file_kind(const std::string& file) {
  const std::string ext = rtrim(FILEEXT(file));
  if (lower(ext) == "h5" || lower(ext) == "sup") return;
  std::vector<std::string> lines = {"Unknown file type with extension, " + ext, "  Initial condition file: " + file,
                                    "  An initial condition is a model-data file (.h5) or an ASCII super file (.sup)"};
  std::ifstream in(native_path(file), std::ios::binary);
  char head[8] = {};
  in.read(head, sizeof head);
  const std::string start(head, static_cast<size_t>(in.gcount()));
  if (start == std::string("\x89HDF\r\n\x1a\n", 8))
    lines.push_back("  The file holds model data: name it with the extension .h5");
  else if (upper(start).rfind("SUPER", 0) == 0)
    lines.push_back("  The file is an ASCII super file: name it with the extension .sup");
  const std::string e = lower(ext);
  if (e == "part" || e.rfind("part-", 0) == 0 || e == "rebuild" || e.rfind("rebuild-", 0) == 0)
    lines.push_back("  A name ending ." + ext + " is that of a working copy this program writes beside a file it writes");
  diag_error_lines(lines);
}

void HOT_READ() {
  const std::string file = rtrim(g_hot.icfile);
  if (!file_exists(file)) DIAG_PRINT_ERROR("Unable to find Initial Condition File: ", file);
  check_ic_file_kind(file);
  const std::string ext = rtrim(FILEEXT(file));
  if (lower(ext) == "h5") {
    HOT_READ_VOQA();
  } else {
    HOT_READ_SUP(file);
  }
  HOT_CHECK_CONTINUATION();
}

void HOT_CHECK_FACE_START(const std::string& file, const Array1<float>* start) {
  const GEO_DEF& g = g_geo;
  if (!start)
    DIAG_PRINT_ERROR("Hot-start file holds no face start nodes of the mesh: " + file,
                     "  Face_Start_Node is missing: the file was written before the faces of a mesh's "
                     "elements were counted from their lowest corner",
                     "  Start from a hot start written by this version, or from a solution file (node values)");
  for (int i = 1; i <= g.ncells; ++i)
    if (i > start->size() || (*start)(i) != static_cast<float>(NODE_ID(g_geo, g.cell2node(1, i))))
      DIAG_PRINT_ERROR("Hot-start file was written for another mesh or another numbering of it: " + file,
                       "  Element " + std::to_string(CELL_ID(g_geo, i)) + ": its faces start at node " +
                           std::to_string(NODE_ID(g_geo, g.cell2node(1, i))) + ", the file's at node " +
                           (i > start->size() ? std::string("(none)") : std::to_string(static_cast<long long>((*start)(i)))));
}

namespace {

// A mesh's hot-start file names the corner each element's faces are counted from: it must be
// the mesh's own.
void check_face_start(const IcReader& rd, const std::string& base) {
  const GEO_DEF& g = g_geo;
  const std::string path = base + "Face_Start_Node";
  Array1<float> start(g.ncellsD, 0.0f);
  int nsteps = 0, status = -2;
  double reftime = 0.0;
  float time = 0.0f;
  if (stored_values(rd.file, path) == g.ncells)
    READSCALLASTH5(rd.file, path, nsteps, start, reftime, time, status, rd.layout);
  HOT_CHECK_FACE_START(rd.file, status >= 0 ? &start : nullptr);
}

// Water level (or pressure) and the current velocity; a file without a level stops the run.
void read_level_and_velocity(IcReader& rd, const std::string& base) {
  HOT_DEF& h = g_hot;
  FLOW_DEF& f = g_flow;
  const long nD = g_geo.ncellsD;
  // Water level under any of its usual names.
  for (const char* name : {"Water_Elevation", "Water_Surface_Elevation", "Water_Level", "eta", "wse"}) {
    if (!rd.scalar(base + name, f.eta, kIcLimitLevel)) continue;
    h.icwse = true;
    h.ictime = rd.time;
    DIAG_PRINT_MESSAGE("Read water level: " + base + name);
    for (long i = 1; i <= nD; ++i) f.p(i) = f.grav * f.eta(i);
    break;
  }
  if (rd.picked > 0)
    DIAG_PRINT_MESSAGE("Found multiple time steps in: " + rtrim(h.icfile),
                       "  Using the time step at " + trim(fmt::F(rd.time, 14, 4)) + " hrs");
  else if (rd.nsteps >= 2)
    DIAG_PRINT_MESSAGE("Found multiple time steps in: " + rtrim(h.icfile), "  Using last time step");

  if (rd.scalar(base + "Water_Pressure", f.p, kIcLimitPressure)) {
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
    h.icvel = rd.scalar(base + "u", f.u, kIcLimitVelocity) && rd.scalar(velpath, f.v, kIcLimitVelocity);
  }
  // Without a level the run would start from rest at the datum while calling itself a hot start.
  if (!h.icwse && !h.icpres)
    DIAG_PRINT_ERROR("Initial condition file holds no water level: " + rtrim(h.icfile),
                     "  Dataset path: " + (base.empty() ? std::string("(the file's top)") : base),
                     "  Looked for: Water_Elevation, Water_Surface_Elevation, Water_Level, eta, wse, Water_Pressure");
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
}

// Wet flags and face fluxes. The file holds active cells only: dummy cells are dry, and the
// flux of an open face seen from its dummy cell is the active side's with the sign turned.
void read_wet_and_fluxes(IcReader& rd, const std::string& base, Array1<float>& work) {
  HOT_DEF& h = g_hot;
  FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const long nD = g.ncellsD;
  if (rd.scalar(base + "Wet", work)) {
    check_wet_flags_ic(rd.file, base + "Wet", work, g.ncells);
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
}

// Salinity and temperature, or the fall-backs of a file without them.
void read_salinity_and_temperature(IcReader& rd, const std::string& base) {
  const long nD = g_geo.ncellsD;
  if (g_sal.saltrans) {
    SAL_DEF& s = g_sal;
    if (s.sal.size() != nD) s.sal.resize(nD, 0.0f);
    if (rd.scalar(base + "Salinity", s.sal)) {
      DIAG_PRINT_MESSAGE(" Read salinity concentrations: " + base + "Salinity");
    } else {
      // A run started from a constant salinity falls back to that constant.
      if (s.icsal == 1) {
        DIAG_PRINT_WARNING("Unable to find initial salinity concentrations",
                           "   Setting salinity concentrations to the initial constant of " + fmt::F0(s.salw, 3) +
                               " ppt");
        s.sal.fill(s.salw);
      } else {
        DIAG_PRINT_WARNING("Unable to find initial salinity concentrations",
                           "   Setting salinity concentrations to zero");
        s.sal.fill(0.0f);
      }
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
}

}  // namespace

void HOT_READ_VOQA() {
  HOT_DEF& h = g_hot;
  const GEO_DEF& g = g_geo;
  const long nD = g.ncellsD;
  // The file is read in place, read-only: no working copy is made.
  IcReader rd{rtrim(h.icfile), 0, -999.0f, -2, h.ictimeplace, h.ictime, 0};
  const std::string base = rtrim(h.icpath);
  if (holds_cell_values(rd.file, base)) rd.layout = DatasetLayout::cells;
  if (rd.layout == DatasetLayout::cells) check_face_start(rd, base);

  DIAG_PRINT_MESSAGE(" ", "*** Reading Hot Start File ***");

  read_level_and_velocity(rd, base);

  Array1<float> work(nD, 0.0f);
  read_wet_and_fluxes(rd, base, work);

  std::vector<std::string> found;
  for (const HotExtraField& e : hot_extra_fields()) {
    work.fill(0.0f);
    if (!rd.scalar(base + e.name, work)) continue;
    check_extra_range_ic(rd.file, base + e.name, e, work, g_geo.ncells);
    e.set(work);
    found.push_back(e.name);
  }
  hot_extra_fields_done(found);

  if (g_sed.sedtrans) read_sediment_state(rd, base);

  read_salinity_and_temperature(rd, base);

  // Output continues after the initial condition's time.
  h.hotstarttime = h.ictime;
}

void HOT_PEEK_START_TIME() {
  HOT_DEF& h = g_hot;
  h.freshout = false;
  if (h.coldstart) return;
  // A file of an unknown kind stops the run before any output is set up.
  if (file_exists(rtrim(h.icfile))) check_ic_file_kind(rtrim(h.icfile));
  float time = h.ictime;
  bool known = h.ictime > -1.0e-20f;
  const std::string file = rtrim(h.icfile);
  if (!known && lower(rtrim(FILEEXT(file))) == "h5") {
    double last = 0.0;
    for (const char* name : {"Water_Elevation", "Water_Surface_Elevation", "Water_Level", "eta", "wse",
                             "Water_Pressure", "Current_Velocity"}) {
      if (with_dataset(file, rtrim(h.icpath) + name, [&](VqId d) { known = last_time(d, last); }) && known) {
        // A time beyond single precision would trap in the conversion below.
        check_time_ic(file, rtrim(h.icpath) + name, last);
        break;
      }
    }
    time = static_cast<float>(last);
    // The other step datasets' last times too, as the reader checks them: a run that ends at its
    // start stops before the reader and must still refuse such a file.
    for (const char* name : {"Water_Elevation", "Water_Surface_Elevation", "Water_Level", "eta", "wse",
                             "Water_Pressure", "Current_Velocity"}) {
      const std::string path = rtrim(h.icpath) + name;
      double t = 0.0;
      bool got = false;
      with_dataset(file, path, [&](VqId d) { got = last_time(d, t); });
      if (got && !(std::fabs(t) <= 1.0e30)) {
        char b[32];
        std::snprintf(b, sizeof b, "%.6g", t);
        DIAG_PRINT_ERROR("Dataset time out of range: " + std::string(b) + " hrs", "  File: " + file, "  Path: " + path);
      }
    }
  } else if (!known && lower(rtrim(FILEEXT(file))) == "sup") {
    known = sup_start_time(file, time);
  }
  h.freshout = known && time == 0.0f;
  h.peektime = known ? time : -1.0f;
}

namespace {

// A dataset whose records at the hot-start time were written at the end of the earlier run (not
// by the schedule an uninterrupted run follows): the maximum water level, which is written only
// at the end of a run, and the statistics of a window still open at the hot-start time (its
// count of samples is above 0), which the earlier run closed early at its end.
bool end_of_run_record(const std::string& file, const std::string& path) {
  const OUT_DEF& o = g_out;
  if (o.wsemaxout && same_file_name(file, rtrim(o.outlist(1).file)) &&
      path == rtrim(o.simlabel) + "/Maximum Water_Elevation")
    return true;
  const std::string statpath = rtrim(g_stat.statpath);
  if (same_file_name(file, rtrim(g_stat.statfile)) && !statpath.empty() && path.rfind(statpath, 0) == 0) {
    const int k = STAT_GROUP_OF_DATASET(path.substr(statpath.size()));
    return g_stat.statgroup(k).on && g_stat.statgroup(k).count > 0;
  }
  return false;
}

// Number of steps of each dataset of a model-data output file that an uninterrupted run has at
// `start` (hours): those at or before it, less an end-of-run record at it. An empty list when the
// file cannot be read. `keep` receives, per dataset path, that number; `bad` the path of a
// dataset whose times cannot be read.
bool steps_up_to(const std::string& file, double start, std::vector<std::pair<std::string, int>>& keep,
                 bool& shorter, std::string& bad) {
  keep.clear();
  shorter = false;
  bad.clear();
  VqStatus st = 0;
  VqId f = -1;
  VQ_OPEN_FILE(native_path(file), true, f, st);
  if (st < 0) return false;
  bool ok = true;
  for (int vec = 0; vec < 2 && ok; ++vec) {
    int count = 0, len = 0;
    std::vector<std::string> paths;
    if (vec == 0) VQ_GET_SCALAR_DATASETS_INFO(f, count, len, st);
    else VQ_GET_VECTOR_DATASETS_INFO(f, count, len, st);
    if (st < 0) ok = false;
    if (!ok || count <= 0) continue;
    if (vec == 0) VQ_GET_SCALAR_DATASET_PATHS(f, count, len, paths, st);
    else VQ_GET_VECTOR_DATASET_PATHS(f, count, len, paths, st);
    if (st < 0) ok = false;
    for (const std::string& p : paths) {
      if (!ok) break;
      VqId g = -1;
      VQ_OPEN_GROUP(f, p, g, st);
      if (st < 0) {
        ok = false;
        bad = p;
        break;
      }
      int nt = 0;
      VQ_GET_DATASET_NUM_TIMES(g, nt, st);
      std::vector<double> times;
      if (st >= 0 && nt > 0) {
        times.resize(static_cast<size_t>(nt));
        VQ_GET_DATASET_TIMES(g, nt, times.data(), st);
      }
      if (st < 0) {
        ok = false;
        bad = p;
      }
      // The maximum water level holds nothing an uninterrupted run has before its end.
      const bool endrecord = end_of_run_record(file, p);
      const bool maxlevel = endrecord && g_out.wsemaxout && p == rtrim(g_out.simlabel) + "/Maximum Water_Elevation";
      const double limit = endrecord ? start - 1.0e-4 : start + 1.0e-4;
      int n = 0;
      if (!maxlevel)
        for (double t : times)
          if (t <= limit) ++n;
      if (n < nt) shorter = true;
      keep.push_back({p, n});
      VQ_CLOSE_GROUP(g, st);
    }
  }
  VQ_CLOSE_FILE(f, st);
  return ok;
}

// Files beside `file` named `file` + `tag` or `file` + `tag` + "-<digits>": the copies a run of
// this program leaves there.
std::vector<std::string> numbered_siblings(const std::string& file, const std::string& tag) {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  const fs::path p(native_path(file));
  const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  const std::string head = p.filename().string() + tag;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (n.compare(0, head.size(), head) != 0) continue;
    const std::string rest = n.substr(head.size());
    const bool numbered = rest.size() > 1 && rest[0] == '-' && rest.find_first_not_of("0123456789", 1) == std::string::npos;
    if (rest.empty() || numbered) out.push_back((dir / n).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Whether two files hold the same bytes.
bool same_bytes(const std::string& a, const std::string& b) {
  std::error_code ec1, ec2;
  const auto na = std::filesystem::file_size(native_path(a), ec1), nb = std::filesystem::file_size(native_path(b), ec2);
  if (ec1 || ec2 || na != nb) return false;
  std::ifstream fa(native_path(a), std::ios::binary), fb(native_path(b), std::ios::binary);
  std::vector<char> ba(1 << 20), bb(1 << 20);
  while (fa && fb) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (fa.gcount() != fb.gcount() || !std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) return false;
  }
  return fa.eof() && fb.eof();
}

// Rebuilds the file whole from its steps in `keep` (see vqRebuildFile); the copy takes its place
// once every start-up check has passed (OUT_CONTINUE_COMMIT). The copy is written under a name of
// its own beside the file, so a failure leaves the file as it was; `bad` then names what could
// not be copied, cut or read back. A copy an earlier run left there when it was killed part-way
// is removed first. A copy stopped from outside stops the run saying so.
bool rebuild(const std::string& file, const std::vector<std::pair<std::string, int>>& keep, std::string& bad) {
  std::error_code ec;
  std::vector<std::string> inputs;
  for (const auto& [what, in] : run_input_files()) inputs.push_back(in);
  own_copies_clean(file, ".rebuild", inputs);
  const std::string tmp = own_copy_start(file, ".rebuild");
  VqStatus st = 0;
  VQ_REBUILD_FILE(native_path(file), native_path(tmp), keep, bad, st);
  if (st < 0) {
    std::filesystem::remove(native_path(tmp), ec);
    own_copy_done(tmp);
    if (st == kVqStopped)
      DIAG_PRINT_ERROR("The copy of the output file was stopped: " + file,
                       "  The process copying it: " + bad,
                       "  The file is left as it was; run again to continue it");
    if (bad.empty()) bad = "/";
    return false;
  }
  OUT_CONTINUE_RENAME(tmp, file, true);
  return true;
}

// The copy kept of a file that held times after the hot-start time: one an earlier attempt at
// this continuation left with the same bytes is taken again, otherwise a new one is made.
std::string keep_copy(const std::string& file, float start) {
  char tag[48];
  std::snprintf(tag, sizeof tag, ".after-%.4fh", static_cast<double>(start));
  for (const std::string& c : numbered_siblings(file, tag))
    if (same_bytes(file, c)) return c;
  std::string copy = file + tag;
  for (int k = 2; name_taken(copy); ++k) copy = file + tag + "-" + std::to_string(k);
  std::error_code ec;
  std::filesystem::copy_file(native_path(file), native_path(copy), ec);
  if (ec) DIAG_PRINT_ERROR("Cannot keep a copy of the output file: " + file, "  Copy: " + copy, "  " + ec.message());
  return copy;
}

}  // namespace

void HOT_CHECK_CONTINUATION() {
  HOT_DEF& h = g_hot;
  if (h.freshout) {
    // Outputs were started afresh: the time-0 record is written like a cold start's.
    h.hotstarttime = -1.0f;
    return;
  }
  const OUT_DEF& o = g_out;
  OUT_CUT_TEXT_OUTPUTS(std::max(h.hotstarttime, 0.0f));
  if (!o.voqaout) return;
  std::vector<std::string> files = {rtrim(o.solfile)};
  for (int g = 1; g <= noutgroups; ++g)
    if (o.outlist(g).on) files.push_back(rtrim(o.outlist(g).file));
  if (o.wsemaxout) files.push_back(rtrim(o.outlist(1).file));
  // Dredging writes the bed into the morphology group's file with the group off.
  if (g_dredge.dredgeon) files.push_back(rtrim(o.outlist(kMORPH).file));
  files.push_back(rtrim(g_stat.statfile));
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  const float start = std::max(h.hotstarttime, 0.0f);
  bool any = false;
  for (const std::string& file : files) {
    if (file.empty() || !file_exists(file)) continue;
    any = true;
    double last = 0.0;
    const int found = latest_time(file, last);
    if (found < 0)
      DIAG_PRINT_ERROR("Damaged output file found at hot start: " + file,
                       "  The file cannot be read; move or remove it to start it afresh");
    // A continuation appends after the file's last time: an earlier run that went past the
    // hot-start time would get this run's times after later ones (or twice).
    std::vector<std::pair<std::string, int>> keep;
    bool shorter = false;
    std::string bad;
    const bool readable = found == 0 || steps_up_to(file, start, keep, shorter, bad);
    const bool later = found > 0 && last > static_cast<double>(start) + 1.0e-4;
    if (!readable)
      DIAG_PRINT_ERROR("Damaged output file found at hot start: " + file,
                       "  Dataset whose times cannot be read: " + (bad.empty() ? std::string("(the list of datasets)") : bad),
                       "  Last time in the file: " + trim(fmt::F(last, 14, 4)) + " hrs",
                       "  Hot-start time:        " + trim(fmt::F(start, 14, 4)) + " hrs",
                       "  Move or remove the file to start it afresh");
    // An earlier run that went on past the hot-start time (it stopped or crashed later) leaves
    // its file whole under a name of its own.
    const std::string copy = later ? keep_copy(file, start) : std::string();
    // The run continues in a copy of the file rebuilt whole: each dataset cut back to the steps
    // an uninterrupted run has at the hot-start time (datasets left without a step removed) and
    // every dataset read back in full. A record that a killed run left half written after the
    // hot-start time goes with the cut and is written again; one at or before it stops the run.
    const bool rebuilt = rebuild(file, keep, bad);
    if (!rebuilt && bad == "/")
      DIAG_PRINT_ERROR("Cannot continue the output file: " + file,
                       "  It cannot be opened whole, or a copy of it cannot be written beside it",
                       later ? "  The file as it was is kept in: " + copy : std::string("  The file is left as it was"));
    if (!rebuilt)
      DIAG_PRINT_ERROR("Damaged record in the output file: " + file, "  Dataset: " + bad,
                       "  It lies at or before the hot-start time (" + trim(fmt::F(start, 14, 4)) +
                           " hrs), which this run does not write again",
                       later ? "  The file as it was is kept in: " + copy : std::string("  The file is left as it was"),
                       "  Move or remove the file to start it afresh");
    if (later)
      DIAG_PRINT_WARNING("Output file held times after the hot-start time: " + file,
                         "  Last time in the file: " + trim(fmt::F(last, 14, 4)) + " hrs",
                         "  Hot-start time:        " + trim(fmt::F(start, 14, 4)) + " hrs",
                         "  The file as it was is kept in: " + copy,
                         "  The file continues from the hot-start time");
    else if (shorter)
      // The earlier run ended at the hot-start time: its end-of-run records (the maximum water
      // level, the statistics of windows still open) give way to those of this run's end.
      DIAG_PRINT_MESSAGE("Continuing output file: " + file,
                         "  The earlier run's end-of-run records are replaced at this run's end");
  }
  if (!any)
    DIAG_PRINT_MESSAGE(
        "", "Hot Start: Previous solution file(s) not found. New solution file(s) will be created.");
}

}  // namespace tqr
