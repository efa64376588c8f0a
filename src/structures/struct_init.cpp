// Structure initialisation: the run-time arrays of the per-structure blocks, the rubble-mound
// entries from their blocks or datasets with their Forchheimer coefficients, the mapping of every
// structure cell to its active cell, and the bed under the structures.
#include <algorithm>
#include <cmath>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "io/text_datasets.h"
#include "io/voqa_datasets.h"
#include "structures/struct_hooks.h"
#include "structures/struct_private.h"
#include "utilities/card_readers.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

using namespace structcards;

namespace {

constexpr float kDegToRad = 0.017453292f;

const char* gate_orient_name(int code) {
  switch (code) {
    case 1: return "North";
    case 2: return "East ";
    case 3: return "South";
    case 4: return "West ";
    default: return "     ";
  }
}

std::string sched_name(int type) {
  const char* n = type == 1   ? "Regular"
                  : type == 2 ? "Designated"
                  : type == 3 ? "Open on Ebb"
                  : type == 4 ? "Uncontrolled"
                              : "";
  return padded_to(n, 12);
}

// "Rubble mound r" with its name when it has one.
std::string mound_label(int r) {
  const STRUCT_DEF& s = g_struct;
  std::string l = "  Rubble mound " + fmt::I0(r);
  if (r >= 1 && r <= s.nrmstr && !trim(s.rm_str(r).name).empty())
    l += ": " + trim(s.rm_str(r).name);
  return l;
}

// The extension of a dataset file as the mound initialisers compare it (exact, lower case).
std::string dataset_ext(const std::string& file) { return rtrim(FILEEXT(rtrim(file))); }

// Creates the entry arrays of `n` mound entries, one cell each.
void allocate_mounds(int n) {
  STRUCT_DEF& s = g_struct;
  s.nrm = n;
  s.idrm.resize_bounds(0, n, 0);
  for (long i = 0; i <= n; ++i) s.idrm(i) = static_cast<int>(i);
  s.cellrm.resize(n, 0);
  s.methrm.resize(n, 0);
  for (Array1<float>* a : {&s.diamrm, &s.porrm, &s.baserm, &s.forcharm, &s.forchbrm})
    a->resize(n, 0.0f);
}

// Mound entries straight from the block records, in block order.
void mounds_from_records() {
  STRUCT_DEF& s = g_struct;
  long total = 0;
  for (int r = 1; r <= s.nrmstr; ++r) total += std::max(0, s.rm_str(r).numcells);
  allocate_mounds(static_cast<int>(total));
  long e = 0;
  for (int r = 1; r <= s.nrmstr; ++r) {
    const RM_TYPE& m = s.rm_str(r);
    for (int c = 1; c <= m.numcells; ++c) {
      ++e;
      s.cellrm(e) = m.cells(c);
      s.diamrm(e) = m.rockdiam;
      s.porrm(e) = m.porosity;
      s.baserm(e) = m.basedepth;
      s.methrm(e) = m.method;
    }
  }
}

// Gives each record the cells that the id dataset assigns to it (ids checked first).
void distribute_mound_ids() {
  STRUCT_DEF& s = g_struct;
  const GEO_DEF& g = g_geo;
  const long n = std::min<long>(s.rmidcell.size(), g.ncells);
  int most = 0;
  for (long k = 1; k <= n; ++k) {
    const float v = s.rmidcell(k);
    if (v <= 0.0f) continue;
    if (v != std::floor(v) || v > static_cast<float>(s.nrmstr))
      DIAG_PRINT_ERROR("Rubble mound id " + trim(fmt::list_real(v)) + " of cell " +
                           fmt::I0(CELL_ID(g_geo, k)) + " has no RUBBLE_MOUND_BEGIN block",
                       "  Mound ids must be whole numbers from 1 to " + fmt::I0(s.nrmstr),
                       "  File: " + s.rmidfile);
    most = std::max(most, static_cast<int>(v));
  }
  std::vector<int> count(static_cast<size_t>(most) + 1, 0);
  for (long k = 1; k <= n; ++k)
    if (s.rmidcell(k) > 0.0f) ++count[static_cast<size_t>(s.rmidcell(k))];
  for (int j = 1; j <= most; ++j) {
    RM_TYPE& m = s.rm_str(j);
    const int c = count[static_cast<size_t>(j)];
    if (m.cells.size() == 0) {
      m.cells.resize(c, 0);
    } else if (m.cells.size() < c) {
      DIAG_PRINT_ERROR("The id dataset gives " + mound_label(j).substr(2) + " " + fmt::I0(c) +
                           " cells; its CELL_IDS list holds " + fmt::I0(m.cells.size()),
                       "  File: " + s.rmidfile);
    }
    m.numcells = c;
    m.numfilled = 0;
  }
  long sum = 0;
  for (int r = 1; r <= s.nrmstr; ++r) sum += s.rm_str(r).numcells;
  if (sum > s.nrm)
    DIAG_PRINT_ERROR("The rubble-mound blocks list " + fmt::I0(sum) +
                         " cells; the id dataset gives " + fmt::I0(s.nrm),
                     mound_label(s.nrmstr), "  File: " + s.rmidfile);
  for (long k = 1; k <= n; ++k) {
    if (s.rmidcell(k) <= 0.0f) continue;
    RM_TYPE& m = s.rm_str(static_cast<int>(s.rmidcell(k)));
    m.cells(++m.numfilled) = CELL_ID(g_geo, k);
  }
}

// The record constants over the entries of their mound (positive values override), and with
// `cells` the records' cell lists as the entries' cells.
void apply_record_constants(bool cells) {
  STRUCT_DEF& s = g_struct;
  long o = 0;
  for (int r = 1; r <= s.nrmstr; ++r) {
    const RM_TYPE& m = s.rm_str(r);
    for (int c = 1; c <= m.numcells; ++c) {
      const long e = o + c;
      if (cells) s.cellrm(e) = m.cells(c);
      if (m.method >= 1) s.methrm(e) = m.method;
      if (m.rockdiam > 0.0f) s.diamrm(e) = m.rockdiam;
      if (m.porosity > 0.0f) s.porrm(e) = m.porosity;
      if (m.basedepth > 0.0f) s.baserm(e) = m.basedepth;
    }
    o += std::max(0, m.numcells);
  }
}

// Reads a per-cell dataset by the extension of its file; false when the extension is neither.
bool read_cell_dataset(const std::string& file, const std::string& path, Array1<float>& cells,
                       int& status) {
  const std::string ext = dataset_ext(file);
  if (ext == "h5") READSCALH5(with_flowpath(rtrim(file)), rtrim(path), cells, status, DatasetLayout::grid);
  else if (ext == "txt") READSCALTXT(with_flowpath(rtrim(file)), cells, status, DatasetLayout::grid);
  else return false;
  return true;
}

bool exists_as_input(const std::string& file) {
  const std::string f = rtrim(file);
  return !f.empty() && file_exists(with_flowpath(f));
}

// Values of the one mound entry that make its flow terms defined: a porosity in (0, 1] and a
// rock diameter above 0 where the method uses it.
void check_mound_entries() {
  const STRUCT_DEF& s = g_struct;
  long o = 0;
  int r = 1;
  for (long e = 1; e <= s.nrm; ++e) {
    while (r <= s.nrmstr && e > o + std::max(0, s.rm_str(r).numcells)) {
      o += std::max(0, s.rm_str(r).numcells);
      ++r;
    }
    const std::string who = mound_label(std::min(r, s.nrmstr));
    const std::string cell = "  Cell: " + fmt::I0(s.cellrm(e));
    if (!(s.porrm(e) > 0.0f && s.porrm(e) <= 1.0f))
      DIAG_PRINT_ERROR("Rubble mound porosity " + trim(fmt::list_real(s.porrm(e))) +
                           " is not above 0 and at most 1",
                       who, cell);
    if (s.methrm(e) >= 1 && s.methrm(e) <= 3 && !(s.diamrm(e) > 0.0f))
      DIAG_PRINT_ERROR("Rubble mound rock diameter " + trim(fmt::list_real(s.diamrm(e))) +
                           " is not above 0",
                       who, cell);
  }
}

// "  <Structure> k: <card> on line N of <card file>", the card that gave the cells of structure
// k of `kind`.
std::string cell_card(Kind kind, const char* what, int k) {
  const STRUCT_DEF& s = g_struct;
  const std::vector<std::string>& places = s.cellplace[kind];
  const std::string& place = k >= 1 && static_cast<size_t>(k) <= places.size() &&
                                     !places[static_cast<size_t>(k - 1)].empty()
                                 ? places[static_cast<size_t>(k - 1)]
                                 : s.source[kind].place;
  std::string l = "  " + std::string(what) + " " + fmt::I0(k);
  if (!ltrim(place).empty()) l += ": " + ltrim(place);
  return l;
}

// Maps the cells of each structure of a kind (structure k owning ptr(k-1)+1 .. ptr(k)) to active
// cells; an id that is no active cell stops the run naming the structure and its card.
void map_cells(Array1<int>& a, const Array1<int>& ptr, int n, Kind kind, const char* what) {
  for (int k = 1; k <= n; ++k) {
    const long from = ptr(k - 1) + 1, count = ptr(k) - ptr(k - 1);
    if (count > 0) MAP_CELL_FULL2ACTIVE(static_cast<int>(count), &a(from), cell_card(kind, what, k));
  }
}

// True when active cell c (on a mesh: its gate or weir as a whole) has a face of direction `dir`
// onto another active cell.
bool has_neighbour(int c, int dir) {
  const GEO_DEF& g = g_geo;
  bool found = false;
  structhooks::for_side_cells(c, [&](int cc) {
    for (int f = 1; f <= g.ncface(cc); ++f)
      if (structhooks::face_dir(f, cc) == dir && g.cell2cell(f, cc) >= 1 && g.cell2cell(f, cc) <= g.ncells)
        found = true;
  });
  return found;
}

// A gate or weir whose cells are grouped (a mesh) passes water from the elements with a neighbour
// on its upstream side to all elements with one on its downstream side: a structure none of whose
// elements has a neighbour on one side stops the run.
void check_whole_sides(const std::string& who, const std::string& card, const std::vector<int>& cells, int dirsea,
                       int dirbay) {
  const GEO_DEF& g = g_geo;
  if (cells.empty() || structhooks::side_group(cells.front()) == nullptr) return;
  float wbay = 0.0f, wsea = 0.0f;
  for (int c : cells)
    if (c >= 1 && c <= g.ncells)
      wbay += structhooks::own_side_width(c, dirbay), wsea += structhooks::own_side_width(c, dirsea);
  if (!(wbay > 0.0f) || !(wsea > 0.0f))
    DIAG_PRINT_ERROR(who + " has no element with a neighbour on its " + (wsea > 0.0f ? "bay" : "sea") +
                         " side: its sea and bay sides cannot be found",
                     "  Element: " + fmt::I0(CELL_ID(g_geo, cells.front())), card,
                     "  Give elements that lie across the flow between the two sides, or turn its orientation");
}

// A gate or weir whose sea or bay side is a cell of an open string draws from or spills into a
// cell whose level the string holds: the string makes good what the structure moves within the
// outer iterations and the two swing against each other (step cuts, jets beyond the head). The
// side cells must not border a string either. On a grid of compass faces the string cells' faces
// stop balancing their storage while the cell beside them feeds or takes a structure's
// discharge: a weir one cell from the string lost 2.2e-4 of the water through it, step after step;
// with two cells between, 3e-6. On a mesh the side cells' neighbours must not border a string
// either: a gate and weir 20 m from a string held 1 m below their upstream side on 20 m triangles,
// two faces from the string's triangles, cut the step 54 times in 1.5 h, the outer iterations
// stalling as the momentum of the side triangle at the end of the gate's column swung; 40 m from
// it, three faces, never.
void check_clear_of_strings(const std::string& who, const std::string& card, const std::vector<int>& cells,
                            int dirsea, int dirbay, const std::vector<int>& open) {
  const GEO_DEF& g = g_geo;
  const bool mesh = polygon_grid(g);
  auto is_open = [&](int c) { return c >= 1 && c <= g.ncells && open[static_cast<size_t>(c)] != 0; };
  auto stop = [&](int c, int nb, int dir, int on, bool far = false) {
    const std::string side = dir == dirsea ? "sea" : "bay";
    const std::string where =
        nb == on ? " (cell " + fmt::I0(CELL_ID(g_geo, on)) + " on its " + side + " side)"
                 : " (cell " + fmt::I0(CELL_ID(g_geo, nb)) + " on its " + side + " side " +
                       (far ? "has a neighbour that borders string cell " : "borders string cell ") +
                       fmt::I0(CELL_ID(g_geo, on)) + ")";
    DIAG_PRINT_ERROR(who + " stands beside open boundary string " + fmt::I0(open[static_cast<size_t>(on)]) + where,
                     "  Cell: " + fmt::I0(CELL_ID(g_geo, c)), card,
                     std::string("  Keep at least ") + (mesh ? "three" : "two") +
                         " cells of plain water between the structure and the string");
  };
  // The nearest string cell is named: the side cells first, then their neighbours, then (on a
  // mesh) the neighbours' neighbours.
  for (int depth = 0; depth <= (mesh ? 2 : 1); ++depth)
    for (int c : cells) {
      if (c < 1 || c > g.ncells) continue;
      for (int k = 1; k <= g.ncface(c); ++k) {
        const int nb = g.cell2cell(k, c), dir = structhooks::face_dir(k, c);
        if ((dir != dirsea && dir != dirbay) || nb < 1 || nb > g.ncells) continue;
        if (depth == 0) {
          if (is_open(nb)) stop(c, nb, dir, nb);
          continue;
        }
        for (int m = 1; m <= g.ncface(nb); ++m) {
          const int nb2 = g.cell2cell(m, nb);
          if (depth == 1) {
            if (is_open(nb2)) stop(c, nb, dir, nb2);
            continue;
          }
          if (nb2 < 1 || nb2 > g.ncells) continue;
          for (int j = 1; j <= g.ncface(nb2); ++j)
            if (is_open(g.cell2cell(j, nb2))) stop(c, nb, dir, g.cell2cell(j, nb2), true);
        }
      }
    }
}

// Start-up checks of where the structures stand. A tide gate, weir or rubble mound with a cell on an
// open string stops the run: the string imposes its level or flow in that cell, so the structure's
// discharge would be made good by the boundary and the water balance would not close. A culvert end
// there is a sink or source like any other and is allowed. A gate or weir cell without a neighbour
// on its sea or bay side carries no water and is warned of, once per structure.
void check_structure_places() {
  const STRUCT_DEF& s = g_struct;
  const GEO_DEF& g = g_geo;
  std::vector<int> open(static_cast<size_t>(g.ncells) + 1, 0);
  for (int i = 1; i <= g_bnd.nbndstr; ++i)
    for (int c : g_bnd.bnd_str(i).cells)
      if (c >= 1 && c <= g.ncells && open[static_cast<size_t>(c)] == 0)
        open[static_cast<size_t>(c)] = std::max(1, g_bnd.bnd_str(i).idnum);
  const bool faces = g.ncface.size() >= g.ncells && g.ncells > 0;
  // The structure that listed each cell first (its label and card), so that a cell listed twice, in
  // one structure or in two of any kinds, stops the run: its discharges or resistances would act
  // twice, or a dry gate or weir cell would be a mound's pores or a culvert's end. Two culverts
  // may share an end.
  std::vector<int> owner(static_cast<size_t>(g.ncells) + 1, 0);
  std::vector<std::pair<std::string, std::string>> owners;
  std::vector<bool> culvert(1, false);
  auto check = [&](const std::string& who, const std::string& card, const std::vector<int>& cells,
                   int dirsea, int dirbay, bool isculvert = false) {
    owners.emplace_back(who, card);
    culvert.push_back(isculvert);
    const int me = static_cast<int>(owners.size());
    for (int c : cells) {
      if (c < 1 || c > g.ncells) continue;
      const int o = owner[static_cast<size_t>(c)];
      const std::string id = fmt::I0(CELL_ID(g_geo, c));
      if (o == me && !isculvert)
        DIAG_PRINT_ERROR(who + " lists cell " + id + " twice", card);
      if (o > 0 && o != me && !(isculvert && culvert[static_cast<size_t>(o)]))
        DIAG_PRINT_ERROR("Cell " + id + " is in " + owners[static_cast<size_t>(o - 1)].first + " and in " + who,
                         owners[static_cast<size_t>(o - 1)].second, card,
                         "  Two structures cannot share a cell");
      owner[static_cast<size_t>(c)] = me;
    }
    if (isculvert) return;
    for (int c : cells) {
      const std::string cell = "  Cell: " + fmt::I0(CELL_ID(g_geo, c));
      if (c >= 1 && c <= g.ncells && open[static_cast<size_t>(c)] != 0)
        DIAG_PRINT_ERROR(who + " has a cell on open boundary string " + fmt::I0(open[static_cast<size_t>(c)]),
                         cell, card,
                         "  Move the structure inside the open boundary: the string sets the level or"
                         " flow of its cells");
    }
    if (faces && dirsea > 0) check_clear_of_strings(who, card, cells, dirsea, dirbay, open);
    if (faces && dirsea > 0) check_whole_sides(who, card, cells, dirsea, dirbay);
    for (int c : cells) {
      if (faces && dirsea > 0 && (!has_neighbour(c, dirsea) || !has_neighbour(c, dirbay))) {
        DIAG_PRINT_WARNING(who + " has a cell without a neighbour on its sea or bay side and" +
                               " carries no water there",
                           "  Cell: " + fmt::I0(CELL_ID(g_geo, c)));
        return;
      }
    }
  };
  auto list = [](const Array1<int>& a, long from, long to) {
    std::vector<int> v;
    for (long k = from; k <= to; ++k) v.push_back(a(k));
    return v;
  };
  for (int k = 1; k <= s.ntg; ++k)
    check("Tide gate " + fmt::I0(k), cell_card(kTideGates, "Tide gate", k),
          list(s.celltg, s.idtg(k - 1) + 1, s.idtg(k)), s.dirseatg(k), s.dirbaytg(k));
  for (int k = 1; k <= s.nwr; ++k)
    check("Weir " + fmt::I0(k), cell_card(kWeirs, "Weir", k), list(s.cellwr, s.idwr(k - 1) + 1, s.idwr(k)),
          s.dirseawr(k), s.dirbaywr(k));
  // Mounds by the record that gave their list positions (the one-line card's entries follow the
  // records, one structure each).
  const long n = s.nrm > 0 ? s.idrm(s.nrm) : 0;
  long o = 0;
  for (int r = 1; r <= s.nrmstr && o < n; ++r) {
    const long count = std::min<long>(std::max(0, s.rm_str(r).numcells), n - o);
    check(mound_label(r).substr(2), cell_card(kMounds, "Rubble mound", r), list(s.cellrm, o + 1, o + count), 0, 0);
    o += count;
  }
  for (long e = o + 1; e <= n; ++e)
    check("Rubble mound entry " + fmt::I0(e), "  " + ltrim(s.source[kMounds].place), list(s.cellrm, e, e), 0, 0);
  for (int k = 1; k <= s.ncv; ++k)
    check("Culvert " + fmt::I0(k), cell_card(kCulverts, "Culvert", k), {s.cellcv(k, 1), s.cellcv(k, 2)}, 0, 0, true);
}

// The mound entries' cells: those of a RUBBLE_MOUND_BEGIN record name its block, those of the
// one-line card the card.
void map_mound_cells() {
  STRUCT_DEF& s = g_struct;
  const long n = s.idrm(s.nrm);
  long o = 0;
  for (int r = 1; r <= s.nrmstr && o < n; ++r) {
    const long count = std::min<long>(std::max(0, s.rm_str(r).numcells), n - o);
    if (count > 0)
      MAP_CELL_FULL2ACTIVE(static_cast<int>(count), &s.cellrm(o + 1),
                           cell_card(kMounds, "Rubble mound", r));
    o += count;
  }
  if (o < n)
    MAP_CELL_FULL2ACTIVE(static_cast<int>(n - o), &s.cellrm(o + 1),
                         s.source[kMounds].place);
}

// Puts the cells of every gate, weir and rubble mound in cell order (with the values that go with
// each cell), so that a structure's sums run in an order set by the geometry: its results are the
// same whatever the order of its cell list.
void canonical_cell_order() {
  STRUCT_DEF& s = g_struct;
  std::vector<long> order;
  auto sort_range = [&](long from, long to, const Array1<int>& cells, const std::vector<Array1<float>*>& reals,
                        const std::vector<Array1<int>*>& ints) {
    if (to <= from) return;
    order.resize(static_cast<size_t>(to - from + 1));
    for (long j = from; j <= to; ++j) order[static_cast<size_t>(j - from)] = j;
    std::stable_sort(order.begin(), order.end(), [&](long a, long b) { return cells(a) < cells(b); });
    for (Array1<float>* a : reals) {
      if (a->size() < to) continue;
      std::vector<float> v;
      for (long j : order) v.push_back((*a)(j));
      for (long j = from; j <= to; ++j) (*a)(j) = v[static_cast<size_t>(j - from)];
    }
    for (Array1<int>* a : ints) {
      if (a->size() < to) continue;
      std::vector<int> v;
      for (long j : order) v.push_back((*a)(j));
      for (long j = from; j <= to; ++j) (*a)(j) = v[static_cast<size_t>(j - from)];
    }
  };
  for (int i = 1; i <= s.ntg; ++i)
    sort_range(s.idtg(i - 1) + 1, s.idtg(i), Array1<int>(s.celltg),
               {&s.distcoeftg, &s.qtg, &s.dqtg1, &s.dqtg2}, {&s.opentg, &s.celltg});
  for (int i = 1; i <= s.nwr; ++i)
    sort_range(s.idwr(i - 1) + 1, s.idwr(i), Array1<int>(s.cellwr), {&s.distcoefwr, &s.qwr, &s.dqwr1, &s.dqwr2},
               {&s.cellwr});
  // Mound entries hold one cell each; the entries of one record (one mound) are sorted among
  // themselves, the one-line card's entries (one mound each) stay.
  const long n = s.nrm > 0 ? s.idrm(s.nrm) : 0;
  long o = 0;
  for (int r = 1; r <= s.nrmstr && o < n; ++r) {
    const long count = std::min<long>(std::max(0, s.rm_str(r).numcells), n - o);
    sort_range(o + 1, o + count, Array1<int>(s.cellrm),
               {&s.diamrm, &s.porrm, &s.baserm, &s.forcharm, &s.forchbrm}, {&s.methrm, &s.cellrm});
    o += count;
  }
}

}  // namespace

void NEW_STRUCT_INIT() {
  STRUCT_DEF& s = g_struct;
  int status = -1;
  read_cell_dataset(s.rmidfile, s.rmidpath, s.rmidcell, status);
  s.nrm = 0;
  if (status < 0) DIAG_PRINT_ERROR("Cannot open Rubble Mound ID dataset", "  File: " + s.rmidfile);
  int n = 0;
  for (float v : s.rmidcell) n += v > 0.0f;
  allocate_mounds(n);
  distribute_mound_ids();
  struct Property {
    const std::string RM_TYPE::*own;
    const std::string *file, *path;
    Array1<float>* cells;
    const char* what;
  };
  const Property props[] = {
      {&RM_TYPE::rockdiamfile, &s.rmdiamfile, &s.rmdiampath, &s.rmdiamcell, "rock diameter"},
      {&RM_TYPE::porosityfile, &s.rmporfile, &s.rmporpath, &s.rmporcell, "porosity"},
      {&RM_TYPE::basedepthfile, &s.rmbasefile, &s.rmbasepath, &s.rmbasecell, "base depth"},
      {&RM_TYPE::methodfile, &s.rmmethfile, &s.rmmethpath, &s.rmmethcell, "method"},
  };
  for (const Property& p : props) {
    bool any = false;
    for (int r = 1; r <= s.nrmstr && !any; ++r) any = exists_as_input(s.rm_str(r).*p.own);
    if (!any) continue;
    int st = 0;
    if (!read_cell_dataset(*p.file, *p.path, *p.cells, st)) continue;
    long e = 0;
    for (long k = 1; k <= p.cells->size(); ++k) {
      const float v = (*p.cells)(k);
      if (v <= 0.0f) continue;
      if (++e > s.nrm)
        DIAG_PRINT_ERROR("The rubble-mound " + std::string(p.what) +
                             " dataset has more positive values than the " + fmt::I0(s.nrm) +
                             " mound cells",
                         "  File: " + *p.file);
      if (p.cells == &s.rmdiamcell) s.diamrm(e) = v;
      else if (p.cells == &s.rmporcell) s.porrm(e) = v;
      else if (p.cells == &s.rmbasecell) s.baserm(e) = v;
      else s.methrm(e) = static_cast<int>(v);
    }
  }
  apply_record_constants(true);
}

void TEST_NEW_STRUCT_INIT_V2() {
  STRUCT_DEF& s = g_struct;
  const GEO_DEF& g = g_geo;
  int status = -1;
  const std::string ext = dataset_ext(s.rmidfile);
  if (ext == "h5") {
    const std::string file = with_flowpath(rtrim(s.rmidfile));
    const std::pair<const std::string*, Array1<float>*> sets[] = {{&s.rmidpath, &s.rmidcell},
                                                                  {&s.rmdiampath, &s.rmdiamcell},
                                                                  {&s.rmporpath, &s.rmporcell},
                                                                  {&s.rmbasepath, &s.rmbasecell}};
    for (const auto& [path, cells] : sets)
      if (path->substr(0, 5) != "Empty") READSCALH5(file, rtrim(*path), *cells, status, DatasetLayout::grid);
  } else if (ext == "txt") {
    READSCALTXT(with_flowpath(rtrim(s.rmidfile)), s.rmidcell, status, DatasetLayout::grid);
    READSCALTXT(with_flowpath(rtrim(s.rmdiamfile)), s.rmdiamcell, status, DatasetLayout::grid);
    READSCALTXT(with_flowpath(rtrim(s.rmporfile)), s.rmporcell, status, DatasetLayout::grid);
    READSCALTXT(with_flowpath(rtrim(s.rmbasefile)), s.rmbasecell, status, DatasetLayout::grid);
  }
  s.nrm = 0;
  if (status < 0)
    DIAG_PRINT_ERROR("Cannot open one of the Rubble Mound datasets", "  File: " + s.rmidfile);
  const long n = std::min<long>(s.rmidcell.size(), g.ncells);
  int count = 0;
  for (long k = 1; k <= n; ++k) count += s.rmidcell(k) > 0.0f;
  allocate_mounds(count);
  long e = 0;
  for (long k = 1; k <= n; ++k)
    if (s.rmidcell(k) > 0.0f) s.cellrm(++e) = CELL_ID(g_geo, k);
  distribute_mound_ids();
  e = 0;
  for (long k = 1; k <= n; ++k) {
    if (s.rmidcell(k) <= 0.0f) continue;
    ++e;
    s.methrm(e) = static_cast<int>(s.rmmethcell(k));
    s.diamrm(e) = s.rmdiamcell(k);
    s.porrm(e) = s.rmporcell(k);
    s.baserm(e) = s.rmbasecell(k);
  }
  apply_record_constants(false);
}

void TG_INIT() {
  STRUCT_DEF& s = g_struct;
  const int n = s.ntgstruct;
  allocate_tide_gates(n);
  s.schedtypetg.resize(n, 0);
  s.idschedtg.resize_bounds(0, n, 0);
  for (int k = 1; k <= n; ++k) {
    const TG_TYPE& t = s.tgstruct(k);
    s.idtg(k) = s.idtg(k - 1) + t.ncell;
    const int values = t.schedtype == 1 ? 3 : t.schedtype == 2 ? 2 * (t.nsched / 2) : 0;
    s.idschedtg(k) = s.idschedtg(k - 1) + values;
  }
  allocate_gate_cells(s.idtg(n));
  s.schedtg.resize(s.idschedtg(n), 0.0f);
  for (int k = 1; k <= n; ++k) {
    const TG_TYPE& t = s.tgstruct(k);
    for (int c = 1; c <= t.ncell; ++c) {
      s.celltg(s.idtg(k - 1) + c) = t.icell(c);
      s.distcoeftg(s.idtg(k - 1) + c) = t.distcoef;
    }
    s.orienttg(k) = t.orient;
    s.coeftg(k, 1) = t.coefbay;
    s.coeftg(k, 2) = t.coefsea;
    s.openhgttg(k) = t.openhgt;
    s.elevtg(k) = t.elevbot;
    s.methtg(k) = t.meth;
    s.schedtypetg(k) = t.schedtype;
    const long p = s.idschedtg(k - 1);
    if (t.schedtype == 1) {
      s.schedtg(p + 1) = static_cast<float>(t.regstart);
      s.schedtg(p + 2) = static_cast<float>(t.regfreq);
      s.schedtg(p + 3) = static_cast<float>(t.regdur);
    } else if (t.schedtype == 2) {
      for (int j = 1; j <= t.nsched / 2; ++j) {
        s.schedtg(p + 2 * j - 1) = static_cast<float>(t.desstart(j));
        s.schedtg(p + 2 * j) = static_cast<float>(t.desdur(j));
      }
    }
  }
  finish_gate_directions();
}

void WEIR_INIT() {
  STRUCT_DEF& s = g_struct;
  const int n = s.nwrstr;
  allocate_weirs(n);
  for (int k = 1; k <= n; ++k) s.idwr(k) = s.idwr(k - 1) + s.wr_str(k).numcells;
  allocate_weir_cells(s.idwr(n));
  for (int k = 1; k <= n; ++k) {
    const WR_TYPE& w = s.wr_str(k);
    for (int c = 1; c <= w.numcells; ++c) {
      s.cellwr(s.idwr(k - 1) + c) = w.cells(c);
      s.distcoefwr(s.idwr(k - 1) + c) = w.distcoef;
    }
    s.orientwr(k) = w.orient;
    s.cresttypewr(k) = w.cresttype;
    s.coefwr(k, 1) = w.coefbay;
    s.coefwr(k, 2) = w.coefsea;
    s.elevwr(k) = w.crestelev;
    s.methwr(k) = w.method;
  }
  finish_weir_directions();
}

void CULVERT_INIT() {
  STRUCT_DEF& s = g_struct;
  const int n = s.ncvstr;
  allocate_culverts(n);
  for (int k = 1; k <= n; ++k) {
    const CV_TYPE& v = s.cv_str(k);
    s.cellcv(k, 1) = v.cellids(1);
    s.cellcv(k, 2) = v.cellids(2);
    if (v.shape == 1) {
      s.typecv(k) = 1;
      s.radcv(k) = v.radius;
      s.widthcv(k) = s.hgtcv(k) = 2.0f * v.radius;
    } else {
      s.typecv(k) = 2;
      s.radcv(k) = 0.5f * v.width;
      s.widthcv(k) = v.width;
      s.hgtcv(k) = v.height;
    }
    s.typenamecv(k) = s.typecv(k) == 1 ? "CIR" : "BOX";
    s.flapcv(k) = v.flapgate ? 1 : 0;
    s.lengthcv(k) = v.length;
    s.darcycv(k) = std::max(v.darcyf, 0.001f);
    s.manncv(k) = std::max(v.manningn, 0.001f);
    s.elevbaycv(k) = v.invelev(1);
    s.elevseacv(k) = v.invelev(2);
    s.entrybaycv(k) = std::max(v.entryloss(1), 0.0f);
    s.entryseacv(k) = std::max(v.entryloss(2), 0.0f);
    s.exitbaycv(k) = std::max(v.exitloss(1), 0.0f);
    s.exitseacv(k) = std::max(v.exitloss(2), 0.0f);
    s.anglebaycv(k) = v.outangle(1) * kDegToRad;
    s.angleseacv(k) = v.outangle(2) * kDegToRad;
  }
}

void STRUCT_INIT() {
  STRUCT_CARDS_CHECK();
  STRUCT_DEF& s = g_struct;
  GEO_DEF& g = g_geo;
  // The per-cell mound datasets only where mounds are given (records or an id dataset).
  const bool mounds = s.nrmstr > 0 || !rtrim(s.rmidfile).empty();
  const long nfull = mounds ? std::max(g.ncellsfull, 0) : 0;
  for (Array1<float>* a : {&s.rmidcell, &s.rmdiamcell, &s.rmporcell, &s.rmbasecell, &s.rmmethcell})
    a->resize(nfull, 0.0f);

  // Mounds of the one-line card keep what the card gave them (no base depth).
  const bool oneline = s.source[kMounds].format == kOneLine;
  if (!oneline) {
    const std::string idfile = rtrim(s.rmidfile);
    // The mound datasets hold one value per cell of the full grid; a mesh's datasets hold node
    // values, which name no element.
    if (!idfile.empty() && solutions_on_nodes(g))
      DIAG_PRINT_ERROR("Rubble-mound datasets cannot place mounds on a polygonal mesh",
                       "  Card: RUBBLE_MOUND_ID_DATASET, file " + idfile,
                       "  On a mesh give each mound's elements on its CELL_IDS card");
    if (!idfile.empty() && file_exists(with_flowpath(idfile))) {
      const std::string ext = dataset_ext(idfile);
      const bool v2 = g_flow.kwbversion >= 13.3f;
      // Reading nothing would leave the read status undefined.
      const bool h5paths = s.rmidpath.substr(0, 5) != "Empty" ||
                           s.rmdiampath.substr(0, 5) != "Empty" ||
                           s.rmporpath.substr(0, 5) != "Empty" ||
                           s.rmbasepath.substr(0, 5) != "Empty";
      if (ext != "h5" && ext != "txt")
        DIAG_PRINT_ERROR(v2 ? "Cannot open one of the Rubble Mound datasets"
                            : "Cannot open Rubble Mound ID dataset",
                         "  File: " + idfile, "  File must be *.h5 or *.txt");
      if (v2 && ext == "h5" && !h5paths)
        DIAG_PRINT_ERROR("Cannot open one of the Rubble Mound datasets", "  File: " + idfile,
                         "  No dataset path is given");
      if (v2) TEST_NEW_STRUCT_INIT_V2();
      else NEW_STRUCT_INIT();
    } else {
      mounds_from_records();
    }
    check_mound_entries();
    for (long i = 1; i <= s.nrm; ++i)
      forchheimer_coefs(s.methrm(i), s.diamrm(i), s.porrm(i), s.forcharm(i), s.forchbrm(i));
  }

  if (s.ntgstruct > 0) TG_INIT();
  // Summary words of the gates of every format.
  s.orientnametg.resize(s.ntg, "     ");
  s.schednametg.resize(s.ntg, std::string(12, ' '));
  for (int k = 1; k <= s.ntg; ++k) {
    s.orientnametg(k) = gate_orient_name(s.orienttg(k));
    s.schednametg(k) = sched_name(s.schedtypetg.size() >= k ? s.schedtypetg(k) : 0);
  }
  if (s.ntg > 0) map_cells(s.celltg, s.idtg, s.ntg, kTideGates, "Tide gate");
  if (s.nwrstr > 0) WEIR_INIT();
  if (s.nwr > 0) map_cells(s.cellwr, s.idwr, s.nwr, kWeirs, "Weir");
  if (s.ncvstr > 0) CULVERT_INIT();
  for (int k = 1; k <= s.ncv; ++k)
    for (int j = 1; j <= 2; ++j) {
      int end = s.cellcv(k, j);
      MAP_CELL_FULL2ACTIVE(1, &end, cell_card(kCulverts, "Culvert", k));
      s.cellcv(k, j) = end;
    }
  if (s.nrm > 0) map_mound_cells();
  canonical_cell_order();
  structhooks::classify_mesh_faces();
  check_structure_places();

  // Bed under the structures; a later kind wins on a shared cell.
  for (int k = 1; k <= s.ntg; ++k)
    for (long c = s.idtg(k - 1) + 1; c <= s.idtg(k); ++c)
      g.zb(s.celltg(c)) = std::max(g.zb(s.celltg(c)), s.elevtg(k));
  for (int k = 1; k <= s.nwr; ++k)
    for (long c = s.idwr(k - 1) + 1; c <= s.idwr(k); ++c)
      g.zb(s.cellwr(c)) = std::max(g.zb(s.cellwr(c)), s.elevwr(k));
  s.bedcv.resize(s.ncv, 2, 0.0);
  for (int k = 1; k <= s.ncv; ++k)
    for (int j = 1; j <= 2; ++j)
      if (s.cellcv(k, j) >= 1 && s.cellcv(k, j) <= g.zb.size()) s.bedcv(k, j) = g.zb(s.cellcv(k, j));
  for (int k = 1; k <= s.ncv; ++k) {
    g.zb(s.cellcv(k, 1)) = std::min(g.zb(s.cellcv(k, 1)), s.elevbaycv(k));
    g.zb(s.cellcv(k, 2)) = std::min(g.zb(s.cellcv(k, 2)), s.elevseacv(k));
  }
  if (!oneline)
    for (int k = 1; k <= s.nrm; ++k)
      for (long c = s.idrm(k - 1) + 1; c <= s.idrm(k); ++c) g.zb(s.cellrm(c)) = -s.baserm(k);

  structhooks::prepare_draw_limits();
  s.qtgpp.resize(s.ntg > 0 ? s.idtg(s.ntg) : 0, 0.0f);
  s.qwrpp.resize(s.nwr > 0 ? s.idwr(s.nwr) : 0, 0.0f);
  s.qcvpp.resize(s.ncv, 0.0f);
  // Its reader takes a cell beyond the flags as no mound.
  s.rmcellflag.resize(s.nrm > 0 ? std::max(g.ncellsD, 0) : 0, 0);
  for (long c = 1; s.nrm > 0 && c <= s.idrm(s.nrm); ++c)
    if (s.cellrm(c) >= 1 && s.cellrm(c) <= g.ncellsD) s.rmcellflag(s.cellrm(c)) = static_cast<int>(c);
}

}  // namespace tqr
