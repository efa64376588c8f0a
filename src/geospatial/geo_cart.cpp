// Cartesian grids: numbering of active and dummy cells, and the model-data grid file reader.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "geospatial/geo.h"
#include "modeldata/voqa_calls.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

namespace tqr {

// Works out upper bounds in double precision and compares them with FLT_MAX, so overflow shows up
// before anything is stored as float. The grid origin is taken from g_geo and must be set before
// the call.
void GEO_CHECK_RANGE(double maxpos, double maxdx, double maxdy, long long ncells,
                     const std::string& file) {
  const GEO_DEF& g = g_geo;
  const double size = std::max(maxdx, maxdy);
  // Dummy cells lie one cell size beyond; rotation moves a point by at most |x| + |y|.
  const double reach = std::fabs(g.xorigin) + std::fabs(g.yorigin) + 2.0 * (maxpos + 2.0 * size);
  // The largest width times the largest height times the cell count bounds the sum of the areas;
  // counting at least one cell keeps a single cell's area tested as well.
  const double area = maxdx * maxdy * static_cast<double>(std::max(ncells, 1LL));
  const double span = 2.0 * size;  // centre distances are squared
  // A comparison with NaN is false, so the negated tests reject it. std::max may drop a NaN held
  // in maxdy, but the area product still carries it. For 10 m cells the last test sees 2 * 20 * 20
  // = 800.
  if (!std::islessequal(reach, FLT_MAX) || !std::islessequal(area, FLT_MAX) ||
      !std::islessequal(2.0 * span * span, FLT_MAX))  // quiet on NaN
    DIAG_PRINT_ERROR("Grid structure is not understood by this code",
                     "  Cell positions or sizes (with the grid origin) are not finite numbers or "
                     "exceed the range of single precision",
                     "  Grid file: " + file);
}

// Counts the cells first so the arrays get their final size, then numbers the active cells, links
// them, and appends a dummy wherever a link stayed 0. That order matters, as each step reads what
// the one before it wrote.
void GEO_CART() {
  GEO_DEF& g = g_geo;
  g.nfacemax = 4;
  g.nstencilreg = 2;
  const int ni = g.ni, nj = g.nj, nfull = g.ncellsfull;
  // The product is formed in long so that large ni and nj do not overflow int. The size checks
  // protect the indexing below.
  if (ni < 1 || nj < 1 || static_cast<long>(ni) * nj != nfull || g.celltype.size() != nfull ||
      g.depthfull.size() != nfull || g.xedge.size() != ni || g.yedge.size() != nj)
    DIAG_PRINT_ERROR("Grid structure is not understood by this code");
  {
    // Edges of a model-data file may be anything, NaN included; widths are edge differences.
    double maxpos = 0.0, maxdx = 0.0, maxdy = 0.0;
    // Pass 0 covers columns and pass 1 rows. An edge that is not finite turns maxpos into NaN,
    // which ends both loops and makes GEO_CHECK_RANGE stop the run.
    for (int pass = 0; pass < 2 && !std::isnan(maxpos); ++pass) {
      const Array1<float>& e = pass == 0 ? g.xedge : g.yedge;
      double& w = pass == 0 ? maxdx : maxdy;
      for (long i = 1; i <= e.size(); ++i) {
        if (!std::isfinite(e(i))) {
          maxpos = NAN;
          break;
        }
        // The first width is measured from the origin: edges 10 and 25 give widths 10 and 15.
        const double d = static_cast<double>(e(i)) - (i == 1 ? 0.0 : e(i - 1));
        maxpos = std::max(maxpos, std::fabs(static_cast<double>(e(i))));
        w = std::max(w, std::fabs(d));
      }
    }
    GEO_CHECK_RANGE(maxpos, maxdx, maxdy, nfull, rtrim(g_run.gridfile));
  }

  // Full-grid ids run along i first: with ni = 5, cell i = 2, j = 3 has id 12.
  auto active = [&](int i, int j) { return g.celltype((j - 1) * ni + i) > 0; };

  // Active cells and one dummy per side that faces the grid edge or an inactive cell.
  int nactive = 0, ndummy = 0;
  // This count must agree with the dummy loop further down, since it sizes the arrays that loop
  // fills. Two active cells side by side in a 2 by 1 grid have three open sides each, so nD = 2 +
  // 6 = 8.
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      if (!active(i, j)) continue;
      ++nactive;
      if (i == 1 || !active(i - 1, j)) ++ndummy;
      if (i == ni || !active(i + 1, j)) ++ndummy;
      if (j == 1 || !active(i, j - 1)) ++ndummy;
      if (j == nj || !active(i, j + 1)) ++ndummy;
    }
  const int nD = nactive + ndummy;
  g.full2cell.resize(nfull, 0);
  g.cell2full.resize(nfull, 0);
  for (Array1<int>* a : {&g.jrow, &g.icol}) a->resize(nD, 0);
  for (Array1<float>* a : {&g.zb, &g.x, &g.y, &g.dx, &g.dy}) a->resize(nD, 0.0f);
  g.zbk.resize(g.nfacemax, nD, 0.0f);

  auto xedge = [&](int i) { return i == 0 ? 0.0f : g.xedge(i); };
  auto yedge = [&](int j) { return j == 0 ? 0.0f : g.yedge(j); };

  // Active cells in full-grid order.
  g.ncells = 0;
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      const int k = (j - 1) * ni + i;
      g.full2cell(k) = 0;
      if (g.celltype(k) <= 0) continue;
      const int c = ++g.ncells;
      g.full2cell(k) = c;
      g.cell2full(c) = k;
      // Depth is positive down and bed elevation positive up: a depth of 12 becomes -12.
      g.zb(c) = -g.depthfull(k);
      g.icol(c) = i;
      g.jrow(c) = j;
      g.dx(c) = xedge(i) - xedge(i - 1);
      // The centre lies half a width back from the far edge: edges 10 and 25 give dx = 15 and x =
      // 17.5.
      g.x(c) = xedge(i) - 0.5f * g.dx(c);
      g.dy(c) = yedge(j) - yedge(j - 1);
      g.y(c) = yedge(j) - 0.5f * g.dy(c);
    }

  // Active neighbours across faces 1..4 (north, east, south, west).
  g.cell2cell.resize(4, nD, 0);
  // Needs full2cell complete, because north and east neighbours are numbered after the cell
  // itself. The row and column guards keep k + 1 and k - 1 from wrapping into another row.
  for (int c = 1; c <= g.ncells; ++c) {
    const int i = g.icol(c), j = g.jrow(c), k = g.cell2full(c);
    if (j < nj && g.celltype(k + ni) > 0) g.cell2cell(1, c) = g.full2cell(k + ni);
    if (i < ni && g.celltype(k + 1) > 0) g.cell2cell(2, c) = g.full2cell(k + 1);
    if (j > 1 && g.celltype(k - ni) > 0) g.cell2cell(3, c) = g.full2cell(k - ni);
    if (i > 1 && g.celltype(k - 1) > 0) g.cell2cell(4, c) = g.full2cell(k - 1);
  }
  g.celltype.clear();
  g.depthfull.clear();

  // Dummy cells, numbered cell by cell and face by face, their centres mirrored across the face.
  g.ncellsD = g.ncells;
  for (int c = 1; c <= g.ncells; ++c)
    for (int f = 1; f <= 4; ++f) {
      if (g.cell2cell(f, c) != 0) continue;
      const int d = ++g.ncellsD;
      g.cell2cell(f, c) = d;
      // The link back uses the opposite face: a dummy across face 2 of cell c holds c in its own
      // face 4.
      g.cell2cell(g.idiropp(f), d) = c;
      g.dx(d) = g.dx(c);
      g.dy(d) = g.dy(c);
      // Copying the bed leaves no step between the cell and its dummy.
      g.zb(d) = g.zb(c);
      g.x(d) = g.x(c) + (f == 2 ? g.dx(c) : f == 4 ? -g.dx(c) : 0.0f);
      g.y(d) = g.y(c) + (f == 1 ? g.dy(c) : f == 3 ? -g.dy(c) : 0.0f);
    }

  g.ncface.resize(nD, 4);
  g.idirface.resize(4, nD, 0);
  for (int c = 1; c <= g.ncells; ++c)
    for (int f = 1; f <= 4; ++f) g.idirface(f, c) = f;

  // A water cell with no water neighbour cannot carry flow.
  for (int c = 1; c <= g.ncells; ++c) {
    // Dummies are numbered above ncells, so a cell is isolated when all four neighbours exceed
    // that count.
    bool isolated = true;
    for (int f = 1; f <= 4; ++f) isolated = isolated && g.cell2cell(f, c) > g.ncells;
    if (isolated)
      DIAG_PRINT_ERROR("Invalid ocean cell at:",
                       "  i=" + fmt::I(g.icol(c), 6) + " j=" + fmt::I(g.jrow(c), 6));
  }
}

namespace {

// Group part of a path: up to and including its last (or first) '/'; the root for none.
std::string group_of(const std::string& path, bool first) {
  // For "A/B/C" the last slash gives "A/B/" and the first gives "A/".
  const size_t p = first ? path.find('/') : path.rfind('/');
  return p == std::string::npos ? std::string("/") : path.substr(0, p + 1);
}

// An open model-data grid file; every failed call stops the run naming the file and the path.
class GridFile {
 public:
  explicit GridFile(std::string name) : name_(std::move(name)) {
    VqId id = -1;
    VqStatus st = 0;
    VQ_OPEN_FILE(name_, true, id, st);
    if (!vqOk(st)) DIAG_PRINT_ERROR("Could not open grid file: ", name_);
    // The id is stored only once the open has succeeded.
    file_.reset(id);
  }
  VqHandle open_group(const std::string& path) const {
    VqId id = -1;
    VqStatus st = 0;
    VQ_OPEN_GROUP(file_.get(), path, id, st);
    if (!vqOk(st)) fail("Could not open group ", path);
    return VqHandle(id);
  }
  int count(const VqHandle& group, const std::string& path, const std::string& name) const {
    int n = 0;
    VqStatus st = 0;
    VQ_GET_PROPERTY_NUMBER(group.get(), name, n, st);
    if (!vqOk(st)) fail("Could not find property ", path + name);
    return n;
  }
  void check(VqStatus st, const std::string& what, const std::string& path) const {
    if (!vqOk(st)) fail(what, path);
  }
  void close() {
    VqStatus st = 0;
    VQ_CLOSE_FILE(file_.release(), st);
  }

 private:
  // Does not return, so callers can use their results without a further test.
  [[noreturn]] void fail(const std::string& what, const std::string& path) const {
    DIAG_PRINT_ERROR("Problem reading grid file: " + name_, "  " + what + path);
  }
  std::string name_;
  VqHandle file_;
};

}  // namespace

// Reads the counts, sizes the arrays by them, fills and checks them, and closes the file before
// GEO_CART numbers the cells. Both dataset paths must already be set in g_geo.
void READ_GRID_VOQA() {
  GEO_DEF& g = g_geo;
  g.nfacemax = 4;
  g.nstencilreg = 2;
  GridFile file(rtrim(g_run.gridfile));

  const std::string typepath = group_of(rtrim(g.celltypepath), false);
  VqHandle types = file.open_group(typepath);
  g.ncellsfull = file.count(types, typepath, "CellTypes");

  const std::string bathypath = rtrim(g.bathypath);
  const std::string gridpath = group_of(bathypath, true);
  VqHandle grid = file.open_group(gridpath);
  g.ni = file.count(grid, gridpath, "CoordsI");
  g.nj = file.count(grid, gridpath, "CoordsJ");
  // Checked before the arrays are sized, as the same counts set the buffer lengths for the reads.
  if (g.ni < 1 || g.nj < 1 || static_cast<long>(g.ni) * g.nj != g.ncellsfull)
    DIAG_PRINT_ERROR("Grid structure is not understood by this code");

  g.depthfull.resize(g.ncellsfull, 0.0f);
  g.xedge.resize(g.ni, 0.0f);
  g.yedge.resize(g.nj, 0.0f);
  g.celltype.resize(g.ncellsfull, 0);
  VqStatus st = 0;
  VQ_READ_PROPERTY_FLOAT(grid.get(), "CoordsI", g.ni, g.xedge.data(), st);
  file.check(st, "Could not read property ", gridpath + "CoordsI");
  VQ_READ_PROPERTY_FLOAT(grid.get(), "CoordsJ", g.nj, g.yedge.data(), st);
  file.check(st, "Could not read property ", gridpath + "CoordsJ");

  {
    VqHandle depths = file.open_group(bathypath);
    VQ_READ_SCALAR_VALUES_TIMESTEP(depths.get(), 1, g.ncellsfull, g.depthfull.data(), st);
    file.check(st, "Could not read the depths of dataset ", bathypath);
  }
  // A NaN depth fails the range test too. Cells have no active number yet, so k is the full-grid
  // id.
  for (int k = 1; k <= g.ncellsfull; ++k)
    if (!grid_depth_in_range(g.depthfull(k))) {
      DIAG_PRINT_ERROR("Problem reading grid file: " + rtrim(g_run.gridfile),
                       "  Water depth out of range: " + exact_text(g.depthfull(k)) + " at cell " + std::to_string(k) + " (" +
                           grid_depth_rule() + ")",
                       "  Dataset: " + bathypath);
    }
  VQ_READ_PROPERTY_INT(types.get(), "CellTypes", g.ncellsfull, g.celltype.data(), st);
  file.check(st, "Could not read property ", typepath + "CellTypes");
  // The group handles are given up before the file they belong to is closed.
  types.reset();
  grid.reset();
  file.close();

  GEO_CART();
}

}  // namespace tqr
