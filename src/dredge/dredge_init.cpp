// Dredging set-up: the cells and depths of each operation's source and placement areas, the
// placement limit depths, the specified-cell orderings, the unit conversions and the series
// files of the diagnostics.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "dredge/dredge.h"
#include "dredge/dredge_private.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "hotstart/hotstart.h"
#include "io/dataset_order.h"
#include "io/text_datasets.h"
#include "modeldata/voqa_calls.h"
#include "output/output.h"
#include "sediment/sediment.h"
#include "utilities/card_readers.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

constexpr float kAreaMin = 1e-20f;  // a dataset value above this marks a cell of the area
constexpr float kMostDredgeDepth = 1.0e5f;  // m

// Shell sort shared by the single and double precision forms.
template <class K>
void shell_sort(Array1<K>& keys, Array1<int>& ids, long n) {
  if (n <= 1) return;
  long gap = 1;
  while (3 * gap < n) gap = 3 * gap + 1;
  for (; gap >= 1; gap /= 3) {
    for (long i = gap + 1; i <= n; ++i) {
      const K k = keys(i);
      const int id = ids(i);
      long j = i;
      while (j > gap && keys(j - gap) > k) {
        keys(j) = keys(j - gap);
        ids(j) = ids(j - gap);
        j -= gap;
      }
      keys(j) = k;
      ids(j) = id;
    }
  }
}

// The cells of an area dataset (active ids, in the order of the dataset's values) and their
// values above 1e-20.
struct Area {
  std::vector<int> cells;
  std::vector<float> values;
  std::vector<int> negative;  // active cells whose value is below 0
};

// On a polygonal mesh an area dataset holds one value per element, in element order: the
// elements are the cells dredged and filled, and a mask on the nodes, spread to the elements,
// would draw the elements along the area's edge in with depths of no one's choosing.
Area read_area(const std::string& file, const std::string& path, const std::string& what) {
  const GEO_DEF& g = g_geo;
  const bool mesh = cell_datasets_per_element(g);
  const std::string ext = rtrim(FILEEXT(rtrim(file)));
  Area a;
  if (ext == "h5") {
    // Full-grid values of the first time step; every call's status goes to the log, and a
    // failed call stops the run (the area would otherwise be built from unset values).
    const std::string name = native_path(with_flowpath(file));
    const int nvals = CELL_ID_COUNT(g_geo);
    std::vector<float> full(static_cast<size_t>(std::max(nvals, 0)), 0.0f);
    VqId f = -1, ds = -1;
    VqStatus sf = 0, sg = -1, sr = -1, sc = 0;
    int held = nvals;
    VQ_OPEN_FILE(name, true, f, sf);
    if (sf >= 0) {
      VQ_OPEN_GROUP(f, path, ds, sg);
      if (sg >= 0) {
        if (mesh) VQ_GET_DATASET_NUMVALS(ds, held, sc);
        if (held == nvals) VQ_READ_SCALAR_VALUES_TIMESTEP(ds, 1, nvals, full.data(), sr);
        VQ_CLOSE_GROUP(ds, sc);
      }
      VQ_CLOSE_FILE(f, sc);
    }
    if (g_dredge.dredgediag) {
      dredgelog::line("Internal VOQA " + what + " data file number = " + fmt::I0(sf));
      dredgelog::line("Internal VOQA " + what + " data path number = " + fmt::I0(sg));
      dredgelog::line("Internal VOQA " + what + " data read error  = " + fmt::I0(sr));
      dredgelog::line("");
    }
    if (mesh && sf >= 0 && sg >= 0 && held != nvals)
      DIAG_PRINT_ERROR("The " + what + " area dataset does not hold one value per mesh element",
                       "  File: " + file, "  Path: " + path,
                       "  Values: " + fmt::I0(held) + ", elements: " + fmt::I0(nvals));
    if (sf < 0 || sg < 0 || sr < 0)
      DIAG_PRINT_ERROR("Could not read the " + what + " area dataset", "  File: " + file,
                       "  Path: " + path);
    long skipped = 0;
    for (long j = 1; j <= nvals; ++j) {
      const float x = full[static_cast<size_t>(j - 1)];
      // Values stand in the file's id order (a mesh's element ids).
      const int c = CELL_OF_ID(g_geo, j);
      if (x < 0.0f && c > 0) a.negative.push_back(c);
      if (!(x > kAreaMin)) continue;
      if (c > 0) {
        a.cells.push_back(c);
        a.values.push_back(x);
      } else {
        ++skipped;
      }
    }
    if (skipped > 0)
      DIAG_PRINT_WARNING("The " + what + " area dataset marks " + fmt::I0(skipped) +
                             " inactive cells; they are left out",
                         "  File: " + file, "  Path: " + path);
  } else if (ext == "txt") {
    Array1<float> v(g.ncellsD, 0.0f);
    int status = 0;
    if (mesh) {
      // The count on the first line, checked here to name both counts.
      std::ifstream in(native_path(with_flowpath(file)));
      long held = -1;
      if (in >> held && held != g.ncells)
        DIAG_PRINT_ERROR("The " + what + " area dataset does not hold one value per mesh element",
                         "  File: " + file, "  Values: " + fmt::I0(held) + ", elements: " + fmt::I0(g.ncells));
    }
    // One value per element of a mesh, in the mesh file's element order.
    READSCALTXT(with_flowpath(file), v, status, DatasetLayout::cells);
    for (long c = 1; c <= g.ncells; ++c) {
      if (v(c) < 0.0f) a.negative.push_back(static_cast<int>(c));
      if (v(c) > kAreaMin) {
        a.cells.push_back(static_cast<int>(c));
        a.values.push_back(v(c));
      }
    }
  } else {
    DIAG_PRINT_ERROR("The " + what + " area dataset is neither a model-data file (.h5) nor a "
                     "text dataset (.txt)", "  File: " + file);
  }
  return a;
}

// Active id of full-grid cell `full`; stops naming the operation and the card line `place` when
// it is not an active cell.
int active_cell(int full, const std::string& opname, const std::string& what, const std::string& place) {
  const int c = CELL_OF_ID(g_geo, full);
  if (c <= 0)
    DIAG_PRINT_ERROR("The " + what + " START_CELL " + fmt::I0(full) + " of dredge operation " + opname +
                         " is not an active cell of the grid",
                     place.empty() ? std::string("  START_CELL not given: the default cell 1 is no active cell") : place);
  return c;
}

// Texts placed from the given 1-based columns of one line.
std::string at_columns(std::initializer_list<std::pair<size_t, std::string>> items) {
  std::string l;
  for (const auto& [col, text] : items) {
    if (l.size() < col - 1) l.resize(col - 1, ' ');
    l += text;
  }
  return l;
}

// Distances of `cells` from the centre of active cell `from`.
Array1<float> distances(int from, const Array1<int>& cells, long n) {
  const GEO_DEF& g = g_geo;
  Array1<float> d(n);
  for (long k = 1; k <= n; ++k) {
    const float dx = g.x(from) - g.x(cells(k));
    const float dy = g.y(from) - g.y(cells(k));
    d(k) = std::sqrt(dx * dx + dy * dy);
  }
  return d;
}

// Reorders `cells` and the values that belong to them by ascending distance from `from`.
void sort_by_distance(int from, Array1<int>& cells, Array1<float>& values, long n) {
  Array1<float> d = distances(from, cells, n);
  Array1<int> order(n);
  for (long k = 1; k <= n; ++k) order(k) = static_cast<int>(k);
  SORT2(d, order, n);
  Array1<int> c0 = cells;
  Array1<float> v0 = values;
  for (long k = 1; k <= n; ++k) {
    cells(k) = c0(order(k));
    values(k) = v0(order(k));
  }
}

void check_percentages(const DREDGE_OPERATIONS_TYPE& op) {
  if (op.distmethod != 2) return;
  double sum = 0.0;
  for (int i = 1; i <= op.npa; ++i) {
    const float p = op.pctpa[static_cast<size_t>(i - 1)];
    if (p <= -999.0f)
      DIAG_PRINT_ERROR("Dredge operation " + rtrim(op.name) + " distributes by percent but its "
                       "placement area " + fmt::I0(i) + " has no DISTRIBUTION_PERCENTAGE");
    sum += p;
  }
  if (std::fabs(sum - 100.0) > 0.01)
    DIAG_PRINT_ERROR("The DISTRIBUTION_PERCENTAGE values of dredge operation " + rtrim(op.name) +
                     " sum to " + trim(fmt::list_double(sum)) + ", not 100");
}

std::string series_header(const DREDGE_OPERATIONS_TYPE& op) {
  std::string h =
      "Time, Dredged Vol., Placed Vol., Excess Vol., Tot. Dredge Vol., Total Placed Vol., "
      "Total Excess Vol., Dredge Vol. Remaining, Vol. in Source Area";
  if (op.npa >= 2)
    for (int k = 1; k <= op.npa; ++k) {
      const std::string d = k < 10 ? std::string(1, static_cast<char>('0' + k)) : "*";
      h += ",VolPA_" + d + ",TotVolPA_" + d;
    }
  return h;
}

// On a continuation the earlier run's series goes on: its header and its rows up to the
// restart time are kept, rows after that time (of a run that went further) are dropped, so the
// file ends as an uninterrupted run's would. Without a known restart time every row is kept.
std::string continued_series(const std::string& name, const std::string& header) {
  std::ifstream in(name);
  if (!in) return header + "\n";
  const float restart = g_hot.peektime;
  std::string text, line;
  bool first = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) {
      first = false;
      text += (line.rfind("Time,", 0) == 0 ? line : header) + "\n";
      if (line.rfind("Time,", 0) == 0) continue;
    }
    if (line.empty()) continue;
    const std::string head = line.substr(0, line.find(','));
    char* end = nullptr;
    const double t = std::strtod(head.c_str(), &end);
    // Rows carry the time to 4 decimals.
    if (restart >= 0.0f && end != head.c_str() && t > static_cast<double>(restart) + 5.0e-5) break;
    text += line + "\n";
  }
  if (first) text = header + "\n";
  return text;
}

void open_series(int n, const DREDGE_OPERATIONS_TYPE& op) {
  const std::string name = "DredgeDetailsOpNum_" + fmt::I0(n) + ".csv";
  console_line("Writing data into file: " + name);
  const std::string header = series_header(op);
  const bool afresh = outputs_start_afresh();
  const std::string text = afresh ? header + "\n" : continued_series(name, header);
  // A continuation's series is cut once every start-up check has passed; the rows follow it.
  auto f = std::make_shared<std::ofstream>(name, afresh ? std::ios::trunc : std::ios::app);
  if (!*f) DIAG_PRINT_ERROR("Cannot write the dredging series file", "  File: " + name);
  if (afresh) *f << text;
  else OUT_CONTINUE_REPLACE(name, text);
  f->flush();
  if (!*f) DIAG_PRINT_ERROR("Cannot write the dredging series file", "  File: " + name);
  g_dredge.dredgeunit[static_cast<size_t>(n - 1)] = f;
}

void init_operation(int n) {
  DREDGE_OPERATIONS_TYPE& op = g_dredge.op(n);
  const GEO_DEF& g = g_geo;
  const bool diag = g_dredge.dredgediag;
  const std::string opname = rtrim(op.name);
  if (diag) {
    dredgelog::line("Operation " + fmt::I0(n) + " in dredge init");
    dredgelog::line("name= " + op.srcfile);
    dredgelog::line("path= " + op.srcpath);
    dredgelog::line("");
  }
  // Source area.
  if (op.srcfile.empty() || !file_exists(with_flowpath(op.srcfile)))
    DIAG_PRINT_ERROR(" Source Area File not found: " + op.srcfile, "  Dredge operation: " + opname);
  const Area src = read_area(op.srcfile, op.srcpath, "dredge");
  // A negative dredge depth (a level above the datum) is no source cell: said, not silently dropped.
  if (!src.negative.empty())
    DIAG_PRINT_WARNING("Dredge depth dataset holds negative depths: the cells are left out of the source area",
                       "  Dredge depths are metres below the datum, above 0; 0 or below marks a cell outside the area",
                       "  File: " + op.srcfile,
                       "  Cells: " + fmt::I0(static_cast<long long>(src.negative.size())) + ", the first cell " +
                           fmt::I0(CELL_ID(g_geo, src.negative.front())),
                       "  Dredge operation: " + opname);
  op.nsrccell = static_cast<int>(src.cells.size());
  if (op.nsrccell == 0)
    DIAG_PRINT_ERROR(" No cells specified in Dredge dataset", "  File: " + op.srcfile);
  op.srccell.resize(op.nsrccell);
  op.dredgedepth.resize(op.nsrccell);
  for (int k = 1; k <= op.nsrccell; ++k) {
    op.srccell(k) = src.cells[static_cast<size_t>(k - 1)];
    op.dredgedepth(k) = src.values[static_cast<size_t>(k - 1)];
    // Deeper than any sea (as the grid's depths): the volume above it would overflow.
    if (!(op.dredgedepth(k) <= kMostDredgeDepth))
      DIAG_PRINT_ERROR("Dredge depth out of range: " + trim(fmt::list_real(op.dredgedepth(k))),
                       "  Dredge depths must be at most 100000 m", "  File: " + op.srcfile,
                       "  Cell: " + fmt::I0(CELL_ID(g_geo, op.srccell(k))),
                       "  Dredge operation: " + opname);
  }
  if (diag) {
    dredgelog::line("Operation  Cell   Cell ID");
    for (int k = 1; k <= op.nsrccell; ++k)
      dredgelog::line(
          at_columns({{4, fmt::I0(n)}, {12, fmt::I0(k)}, {19, fmt::I0(op.srccell(k))}}));
    dredgelog::line("");
  }
  // Placement areas.
  std::vector<Area> areas;
  int most = 0;
  for (int i = 1; i <= op.npa; ++i) {
    const std::string& file = op.pafile[static_cast<size_t>(i - 1)];
    if (diag) {
      dredgelog::line("");
      dredgelog::line("j = " + fmt::I0(i) + " in dredge init (placement areas)");
      dredgelog::line("name = " + file);
      dredgelog::line("path = " + op.papath[static_cast<size_t>(i - 1)]);
    }
    if (file.empty() || !file_exists(with_flowpath(file)))
      DIAG_PRINT_ERROR(" Placement Area File not found: " + file,
                       "  Dredge operation: " + opname + ", placement area " + fmt::I0(i));
    areas.push_back(read_area(file, op.papath[static_cast<size_t>(i - 1)], "placement"));
    const int nc = static_cast<int>(areas.back().cells.size());
    if (nc == 0) DIAG_PRINT_ERROR(" No cells specified in Placement dataset", "  File: " + file);
    most = std::max(most, nc);
    if (diag) {
      dredgelog::line("PA # of cells: " + fmt::I0(n) + " " + fmt::I0(i) + " " + fmt::I0(nc));
      dredgelog::line("sumMax = " + fmt::I0(most));
    }
  }
  op.npacell.resize(op.npa);
  op.pacell.resize(op.npa, most);
  op.palim.resize(op.npa, most);
  for (int i = 1; i <= op.npa; ++i) {
    const Area& a = areas[static_cast<size_t>(i - 1)];
    op.npacell(i) = static_cast<int>(a.cells.size());
    const float thick = op.pathick[static_cast<size_t>(i - 1)];
    const float depth = op.padepth[static_cast<size_t>(i - 1)];
    for (int j = 1; j <= op.npacell(i); ++j) {
      const int c = a.cells[static_cast<size_t>(j - 1)];
      op.pacell(i, j) = c;
      if (diag)
        dredgelog::line(fmt::list_int(i) + fmt::list_int(CELL_ID(g_geo, c)) + fmt::list_int(j) +
                        fmt::list_int(c));
    }
    if (diag) {
      dredgelog::line("k,j= " + fmt::I0(n) + " " + fmt::I0(i));
      dredgelog::line("PA # of cells: " + fmt::I0(op.npacell(i)));
      for (int j = 1; j <= op.npacell(i); ++j)
        dredgelog::line("j,i = " + fmt::I0(i) + " " + fmt::I0(j));
    }
    for (int j = 1; j <= op.npacell(i); ++j) {
      const int c = op.pacell(i, j);
      const float v = -g.zb(c) - thick;
      op.palim(i, j) = depth > -999.0f ? (v < 999.0f ? std::min(depth, v) : depth) : v;
      if (diag)
        dredgelog::line(fmt::list_int(n) + fmt::list_int(i) + fmt::list_int(j) +
                        fmt::list_real(op.palim(i, j)) + fmt::list_real(thick) +
                        fmt::list_real(g.zb(c)));
    }
  }
  op.totdredged = 0.0;
  op.totplaced = 0.0;
  op.totvolpa.resize(op.npa, 0.0);
  op.volpa.resize(op.npa, 0.0);
  // Specified-cell orderings.
  if (op.startmethod == 2) {
    if (diag) dredgelog::line("srt cell " + fmt::I0(n) + " " + fmt::I0(op.startcell));
    op.startcell = active_cell(op.startcell, opname, "source", op.startcellplace);
    sort_by_distance(op.startcell, op.srccell, op.dredgedepth, op.nsrccell);
  }
  op.paicur.resize(op.npa, 0);
  for (int i = 1; i <= op.npa; ++i) {
    if (op.pamethod[static_cast<size_t>(i - 1)] != 2) continue;
    int& start = op.pastartcell[static_cast<size_t>(i - 1)];
    start = active_cell(start, opname, "placement",
                        i <= static_cast<int>(op.pastartcellplace.size()) ? op.pastartcellplace[static_cast<size_t>(i - 1)]
                                                                           : std::string());
    const long nc = op.npacell(i);
    Array1<int> cells(nc);
    Array1<float> lims(nc);
    for (long j = 1; j <= nc; ++j) {
      cells(j) = op.pacell(i, j);
      lims(j) = op.palim(i, j);
    }
    sort_by_distance(start, cells, lims, nc);
    for (long j = 1; j <= nc; ++j) {
      op.pacell(i, j) = cells(j);
      op.palim(i, j) = lims(j);
    }
    op.paicur(i) = 1;
  }
  check_percentages(op);
  op.rate /= 86400.0f;
  // Operations that can never dredge.
  if (op.rate <= 0.0f)
    DIAG_PRINT_WARNING("Dredge operation " + opname + " has no dredge rate and never dredges");
  bool any = false;
  for (int k = 1; k <= op.nsrccell; ++k) any = any || -g.zb(op.srccell(k)) < op.dredgedepth(k);
  if (!any)
    DIAG_PRINT_WARNING("The dredge depth of operation " + opname +
                       " is above the bed in all its source area: it never dredges");
  if (diag) open_series(n, op);
}

}  // namespace

void SORT2(Array1<float>& keys, Array1<int>& ids, long n) { shell_sort(keys, ids, n); }
void SORT2DP(Array1<double>& keys, Array1<int>& ids, long n) { shell_sort(keys, ids, n); }

namespace {

// The dredging log and the series files of the diagnostics are written in the working folder:
// a name that leads to one of the run's inputs stops the run before anything is written. Without
// the diagnostics the log of an earlier run is removed, unless it is an input.
void start_log() {
  const DREDGE_DEF& d = g_dredge;
  const auto inputs = run_input_files();
  auto input_named = [&](const std::string& out) -> const std::pair<std::string, std::string>* {
    for (const auto& in : inputs)
      if (same_file_name(out, in.second)) return &in;
    return nullptr;
  };
  if (!d.dredgediag) {
    std::error_code ec;
    if (!input_named(d.dredgediagfile)) std::filesystem::remove(d.dredgediagfile, ec);
    return;
  }
  std::vector<std::string> outs = {d.dredgediagfile};
  for (int n = 1; n <= d.ndredgeop; ++n) outs.push_back("DredgeDetailsOpNum_" + fmt::I0(n) + ".csv");
  for (const std::string& out : outs)
    if (const auto* in = input_named(out))
      DIAG_PRINT_ERROR("Dredging output file would overwrite an input file: " + out,
                       "  It is the " + in->first + ": " + in->second,
                       "  The dredging log and series files are written in the working folder");
  dredgelog::open();
}

}  // namespace

void DREDGE_INIT() {
  DREDGE_DEF& d = g_dredge;
  GEO_DEF& g = g_geo;
  start_log();
  d.dredgeunit.assign(static_cast<size_t>(d.ndredgeop), nullptr);
  // Dredging sorts the layers of a bed of several size classes by rules that need four layers.
  const SED_DEF& s = g_sed;
  if (s.sedtrans && !s.singlesize && s.nlay < 4)
    DIAG_PRINT_ERROR("Dredging with several sediment size classes needs at least 4 bed layers",
                     "  Bed layers given: " + fmt::I0(s.nlay));
  for (int n = 1; n <= d.ndredgeop; ++n) init_operation(n);
  // The card refuses such an interval; an interval set otherwise is still reported.
  if (d.dredgeint <= 0.0f)
    DIAG_PRINT_WARNING("The dredge update interval is not above 0: the operations are updated every step");
  d.dredgeint *= 60.0f;
  if (!g.zb0.allocated()) {
    g.zb0.resize(g.ncellsD);
    for (long c = 1; c <= g.ncellsD; ++c) g.zb0(c) = g.zb(c);
  }
  d.dredgets.resize(d.ndredgeop, 10, 0.0f);
  long most = 0;
  for (const DREDGE_OPERATIONS_TYPE& op : d.ops) {
    most = std::max<long>(most, op.nsrccell);
    for (int i = 1; i <= op.npa; ++i) most = std::max<long>(most, op.npacell(i));
  }
  d.dzdredge.resize(most, 0.0f);
  if (!g_sed.singlesize) d.pbkdredge.resize(g_sed.nsed, 0.0f);
  DREDGE_WORK_ALLOC();
}

}  // namespace tqr
