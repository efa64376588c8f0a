// Cartesian grid text file (<case>_grid.cart): reader and writer.
//
// Keyword lines give the orientation, origin and size; blocks give the column and row widths
// (or edge positions), the depths and the cell activity in full-grid order (i fastest).
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "geospatial/cart_grid.h"
#include "geospatial/geo.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

namespace tqr {

namespace {

// Card-format unit of the grid file while it is read (CARD_SCALAR re-reads its lines).
constexpr int kGridUnit = 88;

// Where the widths of one direction came from.
enum class Widths { None, Uniform, Block };

class CartReader {
 public:
  CartReader(std::string file, CART_GRID& grid, const CART_READ_OPTIONS& options)
      : file_(std::move(file)), f_(card_unit(kGridUnit)), g_(grid), opt_(options) {
    if (!f_.open(file_)) DIAG_PRINT_ERROR("Could not open grid file: ", file_);
  }
  ~CartReader() { f_.close(); }
  CartReader(const CartReader&) = delete;
  CartReader& operator=(const CartReader&) = delete;

  void scan();
  void finish();

 private:
  std::string where() const {
    return "  Line " + fmt::I0(static_cast<long long>(f_.line_number())) + " of " + file_;
  }
  [[noreturn]] void fail(const std::string& first) const { DIAG_PRINT_ERROR(first, where()); }
  [[noreturn]] void fail(const std::string& first, const std::string& what) const {
    DIAG_PRINT_ERROR(first, "  " + what, where());
  }
  [[noreturn]] void fail_missing(const std::string& first, const std::string& what) const {
    DIAG_PRINT_ERROR(first, "  Grid file: " + file_, "  " + what);
  }
  static std::string direction_error(bool x) {
    return std::string("Problem reading grid resolution in ") + (x ? "x" : "y") + "-direction";
  }
  static constexpr const char* kStructure = "Grid structure is not understood by this code";
  static constexpr const char* kCountsFirst =
      "GRID_NUMBER_CELLS_X and GRID_NUMBER_CELLS_Y must give the number of columns and rows before "
      "the grid's blocks";

  void count(ListReader& r, bool x);
  void origin(const char* card, bool x);
  void width(bool x, float w) const {
    if (opt_.strict && !(w > 0.0f && std::isfinite(w))) fail(direction_error(x), "Cell widths must be positive numbers");
  }
  void width_block(bool x);
  void edge_block(bool x);
  void depth_block();
  void activity_block();
  // The block's closing line (blank lines before it passed over): GRID_..._END (or END). Any
  // other line means the block holds more values than the counts say or lost its closing line;
  // reading on would take that line (perhaps the next block's keyword) as part of this block.
  void closing_line(const std::string& problem, bool counted);
  // A block needs the counts before it: without them a strict read stops at the block.
  void need_counts(long long n) const {
    if (n <= 0 && opt_.strict) fail(kStructure, kCountsFirst);
  }

  std::string file_;
  CardFile& f_;
  CART_GRID& g_;
  const CART_READ_OPTIONS& opt_;
  Widths xwidths_ = Widths::None, ywidths_ = Widths::None;
  float xres_ = 0.0f, yres_ = 0.0f;
  bool depths_ = false, activity_ = false;
};

void CartReader::scan() {
  std::string line;
  while (f_.read_line(line)) {
    ListReader r{std::string_view(line)};
    std::string key;
    if (!r.text(key, 37)) continue;
    auto is = [&](std::string_view k) { return padded_equal(key, k); };
    int status = 0;
    if (is("GRID_TYPE")) {
      std::string type;
      if (!r.text(type) || trim(type).empty()) fail("Problem reading grid type");
    } else if (is("GRID_MODIFICATION_NUMBER")) {
      // Read for the record only; an unreadable value is passed over.
    } else if (is("GRID_ANGLE")) {
      CARD_SCALAR(kGridUnit, "deg", "deg", g_.angle, status);
      g_.hasangle = true;
    } else if (is("GRID_ORIGIN_X")) {
      origin("GRID_ORIGIN_X", true);
    } else if (is("GRID_ORIGIN_Y")) {
      origin("GRID_ORIGIN_Y", false);
    } else if (is("GRID_NUMBER_CELLS_X")) {
      count(r, true);
    } else if (is("GRID_NUMBER_CELLS_Y")) {
      count(r, false);
    } else if (is("GRID_RESOLUTION_X") || is("GRID_RESOLUTION_Y")) {
      // One width for every column (row): the form this program writes for regular grids.
      const bool x = is("GRID_RESOLUTION_X");
      float w = 0.0f;
      if (!r.real(w)) fail(direction_error(x));
      width(x, w);
      (x ? xres_ : yres_) = w;
      (x ? xwidths_ : ywidths_) = Widths::Uniform;
    } else if (is("GRID_RESOLUTION_X_BEGIN")) {
      width_block(true);
    } else if (is("GRID_RESOLUTION_Y_BEGIN")) {
      width_block(false);
    } else if (is("GRID_COORDSI_BEGIN") || is("GRID_COORDS_I_BEGIN")) {
      edge_block(true);
    } else if (is("GRID_COORDSJ_BEGIN") || is("GRID_COORDS_J_BEGIN")) {
      edge_block(false);
    } else if (is("GRID_DEPTHS_BEGIN")) {
      depth_block();
    } else if (is("GRID_ACTIVITY_BEGIN") || is("GRID_ACTIVE_BEGIN")) {
      activity_block();
    }
  }
}

// An unreadable count is passed over (the grid is refused later for lacking it) unless strict.
void CartReader::count(ListReader& r, bool x) {
  int n = 0;
  const bool read = r.integer(n);
  if (opt_.strict && (!read || n < 1))
    fail(kStructure, std::string(x ? "GRID_NUMBER_CELLS_X" : "GRID_NUMBER_CELLS_Y") + " must be 1 or more");
  if (read) (x ? g_.ni : g_.nj) = n;
}

// The grid file's origin replaces the card file's: a different one moves every georeferenced
// input off the grid, so both values are named.
void CartReader::origin(const char* card, bool x) {
  float& value = x ? g_.xorigin : g_.yorigin;
  bool& has = x ? g_.hasxorigin : g_.hasyorigin;
  const float given = has ? value : (x ? opt_.card_xorigin : opt_.card_yorigin);
  int status = 0;
  CARD_SCALAR(kGridUnit, "m", "m", value, status);
  has = true;
  if (opt_.warn_origin && value != given) {
    char a[32], b[32];
    std::snprintf(a, sizeof a, "%.9g", static_cast<double>(value));
    std::snprintf(b, sizeof b, "%.9g", static_cast<double>(given));
    DIAG_PRINT_WARNING(std::string("Grid file origin differs from the card file: ") + card,
                       "  Grid file: " + std::string(a) + " m (line " +
                           fmt::I0(static_cast<long long>(f_.line_number())) + " of " + file_ + ")",
                       "  Card file: " + std::string(b) + " m", "  The grid file's origin is used");
  }
}

// The widths in free format, one or more a line (a line's words after its numbers, a unit or a
// comment, are passed over), summed into the edges; then the closing line. The edges grow as
// the widths are read: the cell count alone never sizes the table.
void CartReader::width_block(bool x) {
  const int n = std::max(x ? g_.ni : g_.nj, 0);
  need_counts(static_cast<long long>(g_.ni) * g_.nj);
  std::vector<float>& edges = x ? g_.xedge : g_.yedge;
  edges.clear();
  std::string line;
  double sum = 0.0;
  int i = 0;
  while (i < n) {
    if (!f_.read_line(line)) fail(direction_error(x));
    if (trim(line).empty()) continue;
    ListReader r{std::string_view(line)};
    for (int k = 0; i < n; ++k) {
      float w = 0.0f;
      if (!r.real(w)) {
        if (k == 0) fail(direction_error(x));  // a line that begins with no width
        break;
      }
      ++i;
      width(x, w);
      sum = i == 1 ? w : static_cast<double>(edges.back()) + w;
      if (std::fabs(sum) > FLT_MAX)
        DIAG_PRINT_ERROR(direction_error(x), "  The summed widths exceed the range of single precision",
                         where());
      edges.push_back(static_cast<float>(sum));
    }
    // Widths beyond the cell count on the line of the last one: the counts and the widths differ.
    float extra = 0.0f;
    if (i == n && r.real(extra))
      fail(direction_error(x), "More widths than GRID_NUMBER_CELLS_" + std::string(x ? "X" : "Y") + " (" +
                                   std::to_string(n) + ")");
  }
  (x ? xwidths_ : ywidths_) = Widths::Block;
  closing_line(direction_error(x), n > 0);
}

// Edge positions as one free-format list over any number of lines; then the closing line.
void CartReader::edge_block(bool x) {
  const int n = std::max(x ? g_.ni : g_.nj, 0);
  need_counts(static_cast<long long>(g_.ni) * g_.nj);
  std::vector<float>& edges = x ? g_.xedge : g_.yedge;
  edges.clear();
  if (n > 0) {
    ListReader r(f_);
    for (int i = 1; i <= n; ++i) {
      float e = 0.0f;
      if (!r.real(e)) fail(direction_error(x));
      if (opt_.strict && !(std::isfinite(e) && e > (edges.empty() ? 0.0f : edges.back())))
        fail(direction_error(x), "Cell edges must be numbers increasing from 0");
      edges.push_back(e);
    }
  }
  (x ? xwidths_ : ywidths_) = Widths::Block;
  closing_line(direction_error(x), n > 0);
}

void CartReader::depth_block() {
  const long long n = std::max(static_cast<long long>(g_.ni) * g_.nj, 0LL);
  need_counts(n);
  std::vector<float>& depths = g_.depthfull;
  depths.clear();
  if (n > 0) {
    ListReader r(f_);
    for (long long k = 1; k <= n; ++k) {
      float d = 0.0f;
      if (!r.real(d)) fail("Problem reading water depths");
      if (!grid_depth_in_range(d)) {
        fail("Water depth out of range: " + exact_text(d) + " at cell " + std::to_string(k) + " (" +
             grid_depth_rule() + ")");
      }
      depths.push_back(d);
    }
  }
  depths_ = true;
  closing_line("Problem reading water depths", n > 0);
}

void CartReader::activity_block() {
  const long long n = std::max(static_cast<long long>(g_.ni) * g_.nj, 0LL);
  need_counts(n);
  std::vector<int>& types = g_.celltype;
  types.clear();
  if (n > 0) {
    ListReader r(f_);
    for (long long k = 1; k <= n; ++k) {
      int t = 0;
      if (!r.integer(t)) fail("Problem reading cell activity");
      types.push_back(t);
    }
  }
  activity_ = true;
  closing_line("Problem reading cell activity", n > 0);
}

void CartReader::closing_line(const std::string& problem, bool counted) {
  // Before the counts are known a block has no values to read: its lines are passed over up to
  // its closing line (the grid is refused later for lacking its counts).
  std::string line;
  while (f_.read_line(line)) {
    if (trim(line).empty()) continue;
    ListReader r{std::string_view(line)};
    std::string key;
    r.text(key);
    if (upper(key).ends_with("END")) return;
    if (!counted) continue;
    DIAG_PRINT_ERROR(problem, "  The block's closing _END line is missing; found: " + rtrim(line),
                     where());
  }
  // A file that ends right after the block's values has lost nothing.
}

// Completes the grid from what the file gave: cell count, uniform widths, activity from depths.
// A file without the widths of a direction or without its depths stops here, as does a block
// read before the cell counts it needs.
void CartReader::finish() {
  CART_GRID& g = g_;
  if (g.ni < 1 || g.nj < 1) fail_missing(kStructure, kCountsFirst);
  const long long nfull = static_cast<long long>(g.ni) * g.nj;
  for (bool x : {true, false}) {
    const int n = x ? g.ni : g.nj;
    const Widths w = x ? xwidths_ : ywidths_;
    if (w == Widths::None ||
        (w == Widths::Block && static_cast<long long>((x ? g.xedge : g.yedge).size()) != n))
      fail_missing(direction_error(x), "The file gives no " + std::string(x ? "column" : "row") +
                                           " widths for its " + fmt::I0(n) + (x ? " columns" : " rows"));
  }
  if (!depths_ || static_cast<long long>(g.depthfull.size()) != nfull)
    fail_missing("Problem reading water depths",
                 "The file gives no depths for its " + fmt::I0(nfull) + " cells");
  if (activity_ && static_cast<long long>(g.celltype.size()) != nfull)
    fail_missing("Problem reading cell activity",
                 "The activity block does not cover the grid's " + fmt::I0(nfull) + " cells");
  if (nfull > INT_MAX)  // every block was read, so this can only be a grid too large to number
    fail_missing(kStructure,
                 fmt::I0(nfull) + " cells are more than a grid can hold (" + fmt::I0(INT_MAX) + ")");
  // Uniform widths are laid out only now that the depths have shown the counts to be real.
  for (bool x : {true, false}) {
    if ((x ? xwidths_ : ywidths_) != Widths::Uniform) continue;
    const int n = x ? g.ni : g.nj;
    const float res = x ? xres_ : yres_;
    if (std::fabs(static_cast<double>(n) * res) > FLT_MAX)
      fail_missing(direction_error(x), "The summed widths exceed the range of single precision");
    std::vector<float>& edge = x ? g.xedge : g.yedge;
    edge.resize(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) edge[static_cast<size_t>(i - 1)] = static_cast<float>(i) * res;
  }
  g.ncellsfull = nfull;
  if (!activity_) {
    g.celltype.resize(static_cast<size_t>(nfull));
    for (size_t k = 0; k < g.celltype.size(); ++k)
      g.celltype[k] = std::fabs(g.depthfull[k] + 999.0f) < 1.0f ? 0 : 1;
  }
}

std::string key(const std::string& k, size_t w) { return fmt::pad(k, w); }
std::string num(float v) { return fmt::ES(v, 13, 4); }
std::string origin(float v) { return fmt::ES(v, 17, 8); }

template <class T>
void assign(Array1<T>& a, const std::vector<T>& v) {
  a.resize(static_cast<long>(v.size()), T{});
  std::copy(v.begin(), v.end(), a.data());
}

}  // namespace

void READ_CART_FILE(const std::string& file, CART_GRID& grid, const CART_READ_OPTIONS& options) {
  grid = CART_GRID{};
  CartReader reader(file, grid, options);
  reader.scan();
  reader.finish();
}

void READ_GRID_CART(float kwbversion) {
  GEO_DEF& g = g_geo;
  g.nfacemax = 4;
  g.nstencilreg = 2;
  const std::string file = rtrim(g_run.gridfile);
  if (!file_exists(file)) DIAG_PRINT_ERROR("Grid file: ", file, "  not found.");
  // Everything the grid is built from comes from this file.
  CART_GRID cart;
  CART_READ_OPTIONS options;
  options.warn_origin = g.ngridorigin > 0;
  options.card_xorigin = g.xorigin;
  options.card_yorigin = g.yorigin;
  READ_CART_FILE(file, cart, options);
  g.gridfileorigin = cart.hasxorigin && cart.hasyorigin;
  g.ni = cart.ni;
  g.nj = cart.nj;
  g.ncellsfull = static_cast<int>(cart.ncellsfull);
  assign(g.xedge, cart.xedge);
  assign(g.yedge, cart.yedge);
  assign(g.depthfull, cart.depthfull);
  assign(g.celltype, cart.celltype);
  // A card file of version 13 or less gives the angle clockwise.
  if (cart.hasangle) g.gridangle = kwbversion <= 13.0f ? 360.0f - cart.angle : cart.angle;
  if (cart.hasxorigin) g.xorigin = cart.xorigin;
  if (cart.hasyorigin) g.yorigin = cart.yorigin;
  GEO_CART();
}

void GRID_CART_WRITE_ASCII(const std::string& outbase) {
  const GEO_DEF& g = g_geo;
  const std::string file = rtrim(outbase) + "_grid.cart";

  // The export never replaces the grid file that this run read (it would lose its precision,
  // comments and edge blocks).
  const std::string input = rtrim(g_run.gridfile);
  std::error_code ec;
  if (!input.empty() && file_exists(file) && file_exists(input) &&
      std::filesystem::equivalent(native_path(file), native_path(input), ec)) {
    DIAG_PRINT_WARNING("ASCII grid file not written: " + file,
                       "  It is the grid file of this run and is kept as it is.");
    return;
  }

  // Regular: one width for every column and one height for every row, so that the single
  // resolution lines give back every cell's place (inactive columns and rows included).
  auto uniform = [](const Array1<float>& edge) {
    for (long i = 2; i <= edge.size(); ++i)
      if (std::fabs(edge(i) - edge(i - 1) - edge(1)) > 0.001f) return false;
    return true;
  };
  const bool regular = uniform(g.xedge) && uniform(g.yedge);

  std::ofstream out(native_path(file), std::ios::trunc);
  if (!out) DIAG_PRINT_ERROR("Could not create ASCII grid file: ", file);
  out << key("GRID_TYPE", 25) << (regular ? "REGULAR" : "RECTILINEAR") << '\n';
  out << key("GRID_VERSION", 25) << fmt::F(1.0, 4, 1) << '\n';
  out << key("GRID_MODIFICATION_NUMBER", 27) << fmt::I(0, 5) << '\n';
  out << key("GRID_ANGLE", 21) << num(360.0f - g.gridangle) << " 'deg'" << '\n';
  // The origin with nine significant digits, enough to read back the same single-precision
  // position (five moved a grid at 2.8e6 m by tens of metres); the reader takes any width.
  out << key("GRID_ORIGIN_X", 21) << origin(g.xorigin) << " 'm'" << '\n';
  out << key("GRID_ORIGIN_Y", 21) << origin(g.yorigin) << " 'm'" << '\n';
  out << key("GRID_NUMBER_CELLS_X", 21) << fmt::I(g.ni, 6) << '\n';
  out << key("GRID_NUMBER_CELLS_Y", 21) << fmt::I(g.nj, 6) << '\n';
  if (regular) {
    out << key("GRID_RESOLUTION_X", 21) << num(g.xedge(1)) << " m" << '\n';
    out << key("GRID_RESOLUTION_Y", 21) << num(g.yedge(1)) << " m" << '\n';
  } else {
    out << "GRID_RESOLUTION_X_BEGIN" << '\n';
    for (int i = 1; i <= g.ni; ++i)
      out << num(i == 1 ? g.xedge(1) : g.xedge(i) - g.xedge(i - 1)) << '\n';
    out << "GRID_RESOLUTION_X_END" << '\n';
    out << "GRID_RESOLUTION_Y_BEGIN" << '\n';
    for (int j = 1; j <= g.nj; ++j)
      out << num(j == 1 ? g.yedge(1) : g.yedge(j) - g.yedge(j - 1)) << '\n';
    out << "GRID_RESOLUTION_Y_END" << '\n';
  }
  out << "GRID_DEPTHS_BEGIN" << '\n';
  for (int k = 1; k <= g.ni * g.nj; ++k) {
    const int c = g.full2cell(k);
    out << num(c >= 1 ? -g.zb(c) : -999.0f) << '\n';
  }
  out << "GRID_DEPTHS_END" << '\n';
  out << "GRID_ACTIVITY_BEGIN" << '\n';
  for (int k = 1; k <= g.ni * g.nj; ++k) out << fmt::I(g.full2cell(k) >= 1 ? 1 : 0, 5) << '\n';
  out << "GRID_ACTIVITY_END" << '\n';
  out.close();
  if (!out) DIAG_PRINT_ERROR("Could not write ASCII grid file: ", file);
}

}  // namespace tqr
