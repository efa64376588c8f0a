// Polygonal mesh file (.2dm) and the connectivity of its cells.
//
// The file is text, one record per line, values separated by blanks or commas. The first word
// of a line (its first 10 characters, case as written) selects the record; other lines, such as
// the mesh title and material lines, are ignored, and so is the rest of a line after its fields:
//   ND  id x y z          node; z is a depth, positive down
//   E3T id n1 n2 n3       triangle
//   E4Q id n1 n2 n3 n4    quadrilateral
//   E4R, E5J              counted (regular and joint cells) but their corners are not read
//   NS  id id ...         node string over one or more NS lines (any number of ids a line); the
//                         first negative id from the second on is the string's last node, and
//                         ids after it on the same line begin the next string
// Element ids must run over 1..ncells and node ids over 1..nnodes; nodes are expected in id
// order. Other element cards (E6T, E8Q, ...) stop the reading: skipped, they would leave holes.
// Node values are held to the ranges of the grid files (grid_depth_in_range), positions and
// element sizes whose geometry stays finite in single precision. The cells are the elements in
// an order taken from their positions (order_elements), so that the results do not depend on the
// file's numbering; the nodes are numbered in the order the cells use them (order_nodes).
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "geospatial/bnd_geometry.h"
#include "geospatial/geo.h"
#include "io/ascii_textfile.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

namespace tqr {

namespace {

constexpr int kMaxStringNodes = 1000;
// Least width of the node-to-cell table, and the most cells (active and dummy) one node may
// hold. The width is the mesh's own largest count; the bound keeps a damaged file (one node in
// thousands of elements) from sizing a table of nodes by thousands.
constexpr int kMinNodeCells = 8;
constexpr int kMaxNodeCells = 32;

// Where the mesh's records were read, for the messages of the checks that follow the reading.
struct MeshSource {
  std::string file;
  std::vector<long> elemline;  // line of element i at index i; 0 when unknown
  std::vector<long> segline;   // line of the last id of node-string segment s at index s; 0 unknown
  int firststring = 1;         // the first of the boundary record's node strings read from the file
};
MeshSource& source() {
  static MeshSource s;
  return s;
}

// " (line L of <file>)" for a known line, else " (<file>)".
std::string at_line(long line) {
  const MeshSource& s = source();
  return line > 0 ? " (line " + fmt::I0(line) + " of " + s.file + ")" : " (" + s.file + ")";
}

// One message line naming cell i: an element with its line and corner nodes, or a dummy cell
// as the node-string segment or open element edge it stands for.
std::string cell_text(int i) {
  const GEO_DEF& g = g_geo;
  const MeshSource& s = source();
  if (i >= 1 && i <= g.ncells) {
    std::string t = "  Element " + fmt::I0(CELL_ID(g_geo, i));
    t += at_line(static_cast<size_t>(i) < s.elemline.size() ? s.elemline[static_cast<size_t>(i)] : 0);
    t += ", nodes";
    for (int k = 1; k <= g.ncface(i); ++k) t += " " + fmt::I0(NODE_ID(g_geo, g.cell2node(k, i)));
    return t;
  }
  if (i > g.ncells && i <= g.ncellsD) {
    const size_t seg = static_cast<size_t>(i - g.ncells);
    const std::string nodes = " from node " + fmt::I0(NODE_ID(g_geo, g.cell2node(1, i))) + " to node " + fmt::I0(NODE_ID(g_geo, g.cell2node(2, i)));
    if (seg < s.segline.size()) return "  Node-string segment" + nodes + at_line(s.segline[seg]);
    return "  Open edge" + nodes + " of element " + fmt::I0(CELL_ID(g_geo, g.cell2cell(1, i))) + at_line(0);
  }
  return "  Cell " + fmt::I0(i);
}

// "  Node string n, segment k" for the dummy cell i of a node-string segment (strings numbered
// in the order the boundary record holds them, the mesh file's in file order).
std::string string_segment_text(int i) {
  const GEO_DEF& g = g_geo;
  const NODE_STRINGS b = node_strings();
  int seg = i - g.ncells;
  for (int k = 1; k <= b.nnodestr && seg >= 1; ++k) {
    const int n = b.nodestr(k).nnode - 1;
    if (seg <= n) return "  Node string " + fmt::I0(k) + ", segment " + fmt::I0(seg);
    seg -= n;
  }
  return "  Cell " + fmt::I0(i);
}

// An element card other than those read: E, digits, capital letters (E6T, E8Q, E9Q, E2L, ...).
bool is_element_card(const std::string& w) {
  if (w.size() < 3 || w[0] != 'E' || !std::isdigit(static_cast<unsigned char>(w[1]))) return false;
  size_t k = 1;
  while (k < w.size() && std::isdigit(static_cast<unsigned char>(w[k]))) ++k;
  if (k == w.size()) return false;
  for (; k < w.size(); ++k)
    if (!std::isupper(static_cast<unsigned char>(w[k]))) return false;
  return true;
}

std::string num_text(double v) { return exact_text(v); }

// Record word of a mesh line: its first word cut to 10 characters; empty for a blank line.
std::string record_word(ListReader& r) {
  std::string w;
  if (!r.text(w)) return {};
  return w.substr(0, 10);
}

class MeshFile {
 public:
  explicit MeshFile(std::string file) : file_(std::move(file)) {
    if (!file_exists(file_) || !in_.open(file_)) DIAG_PRINT_ERROR("Could not open 2dm file: ", file_);
  }
  bool next(std::string& line) { return in_.read_line(line); }
  void rewind() { in_.rewind(); }
  void close() { in_.close(); }
  long line() const { return in_.line_number(); }

  [[noreturn]] void fail(long line, const std::string& what) const {
    DIAG_PRINT_ERROR("Problem reading 2dm file", "  File: " + file_,
                     "  Line " + fmt::I0(line) + ": " + what);
  }
  [[noreturn]] void fail(const std::string& what) const { fail(line(), what); }
  // Stops unless the reader filled every item it was asked for.
  void check(const ListReader& r, const std::string& what) const {
    if (r.ok()) return;
    fail(r.failed() ? what + " holds a value that is not a number of the expected kind"
                    : what + " has fewer values than it needs");
  }
  const std::string& name() const { return file_; }

 private:
  std::string file_;
  TextInFile in_;
};

// A node string being read, with the line of each id for the checks after the first pass.
struct StringIds {
  std::vector<long> ids;  // wide enough to negate any id read
  std::vector<long> lines;
};

// Reads the ids of one NS line, as many as it holds. The first negative id from the second id of
// a string on ends that string, which is moved to `done`; ids after it on the same line begin
// the next string; a word after an ended string (its name) ends the line. `s` keeps a string
// that goes on to the next line.
void read_string_line(MeshFile& f, ListReader& r, StringIds& s, std::vector<StringIds>& done) {
  bool ended = false;
  for (;;) {
    int id = 0;
    if (!r.integer(id)) {
      if (r.failed() && !(ended && s.ids.empty())) f.fail("node string id is not an integer");
      return;
    }
    if (r.last_null()) f.fail("node string line has an empty field");
    const bool last = !s.ids.empty() && id < 0;
    if (static_cast<int>(s.ids.size()) == kMaxStringNodes)
      f.fail("node string holds more than " + fmt::I0(kMaxStringNodes) + " nodes");
    s.ids.push_back(last ? -static_cast<long>(id) : id);
    s.lines.push_back(f.line());
    if (last) {
      done.push_back(std::move(s));
      s = StringIds{};
      ended = true;
    }
  }
}

// Grows the per-cell arrays of the connectivity to `n` cells, keeping cells 1..old extent.
template <class T>
void grow_cells(Array1<T>& a, long n) {
  Array1<T> b(n, T{});
  for (long i = 1; i <= std::min(a.size(), n); ++i) b(i) = a(i);
  a = std::move(b);
}
template <class T>
void grow_cells(Array2<T>& a, long rows, long n) {
  Array2<T> b(rows, n, T{});
  for (long j = 1; j <= std::min(a.extent(2), n); ++j)
    for (long k = 1; k <= std::min(a.extent(1), rows); ++k) b(k, j) = a(k, j);
  a = std::move(b);
}

// Number of nodes that define cell i: its corners, or the two end nodes of a dummy cell's face.
int cell_nodes(int i) { return i > g_geo.ncells ? 2 : g_geo.ncface(i); }

// End nodes (a, b) of face k of cell i; a dummy cell's face 2 runs back from node 2 to node 1.
void face_nodes(int i, int k, int& a, int& b) {
  const GEO_DEF& g = g_geo;
  const int n = cell_nodes(i);
  a = g.cell2node(k, i);
  b = g.cell2node(k == n ? 1 : k + 1, i);
}

std::string listing_name(const std::string& suffix) {
  return rtrim(g_run.flowpath) + rtrim(g_run.casename) + suffix;
}

void write_node2cell() {
  const GEO_DEF& g = g_geo;
  const std::string file = listing_name("_node2cell.txt");
  std::ofstream out;
  open_or_stop(out, file, std::ios::out | std::ios::trunc);
  out << "j,(node2cell(i,j),i=1,nncell(j))\n";
  for (int j = 1; j <= g.nnodes; ++j) {
    out << fmt::I(j, 6);
    for (int c = 1; c <= g.nncell(j); ++c) {
      if (c > 1 && (c - 1) % 8 == 0) out << '\n' << std::string(6, ' ');
      out << fmt::I(g.node2cell(c, j), 8);
    }
    out << '\n';
  }
  close_or_stop(out, file);
}

// One line per cell 1..ncellsD: its number and its first count(i) entries of `a`, free format.
template <class Count>
void write_cell_listing(const std::string& suffix, const std::string& header, const Array2<int>& a,
                        Count count) {
  const std::string file = listing_name(suffix);
  std::ofstream out;
  open_or_stop(out, file, std::ios::out | std::ios::trunc);
  out << header << '\n';
  for (int i = 1; i <= g_geo.ncellsD; ++i) {
    out << fmt::list_int(i);
    for (int k = 1; k <= count(i); ++k) out << fmt::list_int(a(k, i));
    out << '\n';
  }
  close_or_stop(out, file);
}

// First pass: counts, nfacemax and the node strings (appended to the boundary record's node strings).
void count_records(MeshFile& f, int& nseg) {
  GEO_DEF& g = g_geo;
  const NODE_STRINGS b = node_strings();
  int npoly = 0, nsimple = 0, njoint = 0, nnodes = 0;
  std::vector<StringIds> strings;
  StringIds open;  // a string not yet ended by its negative id
  std::string line;
  while (f.next(line)) {
    ListReader r{std::string_view(line)};
    const std::string w = record_word(r);
    if (w == "E3T") {
      ++npoly;
      g.nfacemax = std::max(g.nfacemax, 3);
    } else if (w == "E4Q") {
      ++npoly;
      g.nfacemax = std::max(g.nfacemax, 4);
    } else if (w == "E4R") {
      ++nsimple;
      g.nfacemax = std::max(g.nfacemax, 4);
    } else if (w == "E5J") {
      ++njoint;
      g.nfacemax = std::max(g.nfacemax, 6);
    } else if (w == "ND") {
      ++nnodes;
    } else if (is_element_card(w)) {
      f.fail("element card " + w + " is not read by this program (elements are E3T triangles and E4Q "
             "quadrilaterals); skipped, the element would leave a hole in the mesh");
    } else if (w == "NS") {
      read_string_line(f, r, open, strings);
      continue;
    }
    if (!open.ids.empty()) f.fail("a node string continues on a line that is not an NS line");
  }
  if (!open.ids.empty())
    f.fail(open.lines.back(), "the file ends inside a node string (no negative id ends it)");
  g.ncellpoly = npoly;
  g.ncellsimple = nsimple;
  g.ncelljoint = njoint;
  g.nnodes = nnodes;
  g.ncells = npoly + nsimple + njoint;

  // Node-string ids must be nodes of the mesh.
  for (const StringIds& s : strings)
    for (size_t k = 0; k < s.ids.size(); ++k)
      if (s.ids[k] < 1 || s.ids[k] > static_cast<long>(nnodes))
        f.fail(s.lines[k], "node string id " + fmt::I0(s.ids[k]) + " is not a node of the mesh (1 to " +
                               fmt::I0(nnodes) + ")");

  source().firststring = b.nnodestr + 1;
  Array1<NODESTR_TYPE> all(b.nnodestr + static_cast<long>(strings.size()));
  for (int k = 1; k <= b.nnodestr; ++k) all(k) = std::move(b.nodestr(k));
  // Segment lines: unknown for strings the boundary record held before this file.
  std::vector<long>& segline = source().segline;
  segline.assign(1, 0);
  for (int k = 1; k <= b.nnodestr; ++k) segline.resize(segline.size() + static_cast<size_t>(all(k).nnode - 1), 0);
  for (const StringIds& s : strings) {
    NODESTR_TYPE& ns = all(++b.nnodestr);
    ns.nnode = static_cast<int>(s.ids.size());
    ns.inode.resize(ns.nnode);
    for (int k = 1; k <= ns.nnode; ++k) ns.inode(k) = static_cast<int>(s.ids[static_cast<size_t>(k - 1)]);
    for (size_t k = 1; k < s.ids.size(); ++k) segline.push_back(s.lines[k]);
  }
  b.nodestr = std::move(all);
  // Every string held by the boundary record gets its dummy cells.
  nseg = 0;
  for (int k = 1; k <= b.nnodestr; ++k) nseg += b.nodestr(k).nnode - 1;
}

// Second pass: element corners and node coordinates.
void read_elements_and_nodes(MeshFile& f) {
  GEO_DEF& g = g_geo;
  f.rewind();
  int nd = 0;
  std::string line;
  while (f.next(line)) {
    ListReader r{std::string_view(line)};
    const std::string w = record_word(r);
    if (w == "E3T" || w == "E4Q") {
      const int n = w == "E3T" ? 3 : 4;
      int id = 0, nodes[4] = {0, 0, 0, 0};
      r.integer(id);
      for (int k = 0; k < n; ++k) r.integer(nodes[k]);
      f.check(r, w + " line");
      if (id < 1 || id > g.ncells)
        f.fail("element id " + fmt::I0(id) + " is not between 1 and the number of elements (" +
               fmt::I0(g.ncells) + ")");
      if (g.ncface(id) != 0) f.fail("element id " + fmt::I0(id) + " is used twice");
      source().elemline[static_cast<size_t>(id)] = f.line();
      for (int k = 0; k < n; ++k) {
        if (nodes[k] < 1 || nodes[k] > g.nnodes)
          f.fail("node id " + fmt::I0(nodes[k]) + " of element " + fmt::I0(id) +
                 " is not a node of the mesh (1 to " + fmt::I0(g.nnodes) + ")");
        g.cell2node(k + 1, id) = nodes[k];
      }
      g.ncface(id) = n;
    } else if (w == "ND") {
      int id = 0;
      // An empty field (two commas in a row) leaves its value as it was: NaN tells it.
      const double unread = std::numeric_limits<double>::quiet_NaN();
      double v[3] = {unread, unread, unread};
      r.integer(id);
      for (double& c : v) r.real(c);
      f.check(r, "ND line");
      static const char* const kField[3] = {"x", "y", "z"};
      for (int c = 0; c < 3; ++c) {
        if (std::isnan(v[c])) f.fail(std::string("ND line has an empty ") + kField[c] + " field");
        if (!(std::fabs(v[c]) <= FLT_MAX))
          f.fail(std::string("ND line: ") + kField[c] + " " + num_text(v[c]) +
                 " exceeds the range of single precision");
      }
      const float x = static_cast<float>(v[0]), y = static_cast<float>(v[1]), z = static_cast<float>(v[2]);
      if (!grid_depth_in_range(z))
        f.fail("water depth out of range: " + num_text(z) + " at node " + fmt::I0(id) + " (" + grid_depth_rule() + ")");
      if (id < 1 || id > g.nnodes)
        f.fail("node id " + fmt::I0(id) + " is not between 1 and the number of nodes (" +
               fmt::I0(g.nnodes) + ")");
      ++nd;
      if (id != nd) {
        std::cout << fmt::list_int(id) << fmt::list_int(nd) << std::endl;
        // A run nobody watches cannot wait for <enter>: out-of-order ids stop it instead.
        if (!g_diag.interactive)
          f.fail("node id " + fmt::I0(id) + " stands where node " + fmt::I0(nd) +
                 " is expected; nodes must be listed in id order");
        std::string dummy;
        std::getline(std::cin, dummy);
      }
      g.xnode(id) = x;
      g.ynode(id) = y;
      g.zbnode(id) = -z;
    }
  }
  f.close();
  for (int i = 1; i <= g.ncells; ++i)
    if (g.ncface(i) == 0)
      DIAG_PRINT_ERROR("Problem reading 2dm file", "  File: " + f.name(),
                       "  No E3T or E4Q element has the id " + fmt::I0(i) +
                           " (E4R and E5J elements are counted but their nodes are not read)");
}

// Holds the elements to the range of the grid files: each element's position from the grid
// origin, the mirror images of its dummy cells, its area and its squared size stay finite in
// single precision, and so does the sum of the areas (the tests of GEO_CHECK_RANGE, element by
// element, so that the stop names the element).
void check_element_ranges(const MeshFile& f) {
  const GEO_DEF& g = g_geo;
  const double origin = std::fabs(static_cast<double>(g.xorigin)) + std::fabs(static_cast<double>(g.yorigin));
  double total = 0.0;
  for (int i = 1; i <= g.ncells; ++i) {
    double xlo = DBL_MAX, xhi = -DBL_MAX, ylo = DBL_MAX, yhi = -DBL_MAX, pos = 0.0;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const double x = g.xnode(g.cell2node(k, i)), y = g.ynode(g.cell2node(k, i));
      xlo = std::min(xlo, x), xhi = std::max(xhi, x), ylo = std::min(ylo, y), yhi = std::max(yhi, y);
      pos = std::max({pos, std::fabs(x), std::fabs(y)});
    }
    const double dx = xhi - xlo, dy = yhi - ylo, size = std::max(dx, dy), span = 2.0 * size;
    const double reach = origin + 2.0 * (pos + 2.0 * size);
    total += dx * dy;
    if (!std::islessequal(reach, FLT_MAX) || !std::islessequal(dx * dy, FLT_MAX) ||
        !std::islessequal(2.0 * span * span, FLT_MAX))
      f.fail(source().elemline[static_cast<size_t>(i)],
             "element " + fmt::I0(i) + " spans x " + num_text(xlo) + " to " + num_text(xhi) + ", y " +
                 num_text(ylo) + " to " + num_text(yhi) +
                 ": its node positions or its size exceed the range of single precision");
  }
  if (!std::islessequal(total, FLT_MAX))
    DIAG_PRINT_ERROR("Problem reading 2dm file", "  File: " + f.name(),
                     "  The elements together cover more area than single precision holds");
}

// Renumbers the elements in an order taken from their geometry alone, so that a run gives the
// same results however the file numbers its elements and whichever corner it lists first: cells
// go row by row as a Cartesian grid's do (rows of the elements' median height across y by their
// centres, along x by their first corners; ties by the centre, then by the corners), which keeps
// neighbours close in memory and sweeps the solvers' rows as on a Cartesian grid; each element's
// corners start at its lowest (then leftmost) corner, in the file's counter-clockwise order.
// cell2full holds the file's id of each cell, full2cell the cell of each file id; every id read or
// written goes through them.
void order_elements() {
  GEO_DEF& g = g_geo;
  const int n = g.ncells;
  g.cell2full.resize(n, 0);
  g.full2cell.resize(n, 0);
  if (n < 1) return;  // no element: the start-up stops on the empty grid
  struct Key {
    long long row = 0;
    double x0 = 0.0;  // x of the first corner
    double cx = 0.0, cy = 0.0;
    int first = 0;  // corner of the file's list that becomes corner 1
  };
  std::vector<Key> key(static_cast<size_t>(n) + 1);
  double ylo = DBL_MAX;
  for (int i = 1; i <= n; ++i) {
    Key& k = key[static_cast<size_t>(i)];
    const int nc = g.ncface(i);
    k.first = 1;
    for (int c = 2; c <= nc; ++c) {
      const float xa = g.xnode(g.cell2node(c, i)), ya = g.ynode(g.cell2node(c, i));
      const float xb = g.xnode(g.cell2node(k.first, i)), yb = g.ynode(g.cell2node(k.first, i));
      if (ya < yb || (ya == yb && xa < xb)) k.first = c;
    }
    k.x0 = g.xnode(g.cell2node(k.first, i));
    for (int c = 0; c < nc; ++c) {
      const int node = g.cell2node((k.first - 1 + c) % nc + 1, i);
      k.cx += g.xnode(node);
      k.cy += g.ynode(node);
    }
    k.cx /= nc;
    k.cy /= nc;
    ylo = std::min(ylo, k.cy);
  }
  // Rows as tall as the elements' median height (their y extent): the median is the same
  // however the file lists them, and on a mesh of rows of squares each row is one band.
  std::vector<double> height(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    double lo = DBL_MAX, hi = -DBL_MAX;
    for (int c = 1; c <= g.ncface(i); ++c) {
      lo = std::min(lo, static_cast<double>(g.ynode(g.cell2node(c, i))));
      hi = std::max(hi, static_cast<double>(g.ynode(g.cell2node(c, i))));
    }
    height[static_cast<size_t>(i - 1)] = hi - lo;
  }
  std::nth_element(height.begin(), height.begin() + n / 2, height.end());
  const double band = std::max(height[static_cast<size_t>(n / 2)], 1.0e-30);
  for (int i = 1; i <= n; ++i) {
    Key& k = key[static_cast<size_t>(i)];
    const double d = k.cy - ylo;  // a band of degenerate elements (stopped later) cannot overflow
    k.row = d >= band * 1.0e15 ? 1000000000000000LL : static_cast<long long>(std::floor(d / band + 0.5));
  }
  // Corner c (from 1) of file element i counted from its first corner.
  auto corner = [&](int i, int c) {
    const int nc = g.ncface(i);
    return g.cell2node((key[static_cast<size_t>(i)].first - 1 + c - 1) % nc + 1, i);
  };
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) order[static_cast<size_t>(i - 1)] = i;
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    const Key &ka = key[static_cast<size_t>(a)], &kb = key[static_cast<size_t>(b)];
    if (ka.row != kb.row) return ka.row < kb.row;
    if (ka.x0 != kb.x0) return ka.x0 < kb.x0;
    if (ka.cy != kb.cy) return ka.cy < kb.cy;
    if (ka.cx != kb.cx) return ka.cx < kb.cx;
    if (g.ncface(a) != g.ncface(b)) return g.ncface(a) < g.ncface(b);
    for (int c = 1; c <= g.ncface(a); ++c) {
      const int na = corner(a, c), nb = corner(b, c);
      if (g.ynode(na) != g.ynode(nb)) return g.ynode(na) < g.ynode(nb);
      if (g.xnode(na) != g.xnode(nb)) return g.xnode(na) < g.xnode(nb);
    }
    return a < b;  // two elements on the same corners: the mesh check stops on them later
  });

  Array2<int> nodes(g.cell2node.extent(1), g.cell2node.extent(2), 0);
  Array1<int> faces(g.ncface.size(), 0);
  std::vector<long> lines(source().elemline.size(), 0);
  for (int i = 1; i <= n; ++i) {
    const int e = order[static_cast<size_t>(i - 1)];
    g.cell2full(i) = e;
    g.full2cell(e) = i;
    faces(i) = g.ncface(e);
    for (int c = 1; c <= g.ncface(e); ++c) nodes(c, i) = corner(e, c);
    lines[static_cast<size_t>(i)] = source().elemline[static_cast<size_t>(e)];
  }
  g.cell2node = std::move(nodes);
  g.ncface = std::move(faces);
  source().elemline = std::move(lines);
}

// Renumbers the nodes in the order the cells (already in their order) first use them, so that the
// corners of neighbouring cells lie close in memory; nodes in no element follow in the file's
// order. node2full holds the file's id of each node, full2node the node of each file id; the
// corners and the node strings read from the file take the new numbers.
void order_nodes() {
  GEO_DEF& g = g_geo;
  const int nn = g.nnodes;
  g.node2full.resize(nn, 0);
  g.full2node.resize(nn, 0);
  int next = 0;
  auto take = [&](int p) {
    if (g.full2node(p) != 0) return;
    g.full2node(p) = ++next;
    g.node2full(next) = p;
  };
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) take(g.cell2node(k, i));
  for (int p = 1; p <= nn; ++p) take(p);
  for (Array1<float>* a : {&g.xnode, &g.ynode, &g.zbnode}) {
    Array1<float> v(nn, 0.0f);
    for (int n = 1; n <= nn; ++n) v(n) = (*a)(g.node2full(n));
    *a = std::move(v);
  }
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) g.cell2node(k, i) = g.full2node(g.cell2node(k, i));
  const NODE_STRINGS b = node_strings();
  for (int s = source().firststring; s <= b.nnodestr; ++s)
    for (int k = 1; k <= b.nodestr(s).nnode; ++k) {
      int& p = b.nodestr(s).inode(k);
      if (p >= 1 && p <= nn) p = g.full2node(p);
    }
}

}  // namespace

void READ_2DM(const GeoListings& listings) {
  GEO_DEF& g = g_geo;
  g.igridtype = 2;
  g.nfacemax = 3;
  g.nncellmax = kMinNodeCells;
  MeshFile f(rtrim(g_run.gridfile));
  source() = MeshSource{f.name(), {}, {}, 1};

  int nseg = 0;
  count_records(f, nseg);
  g.ncellsD = g.ncells + nseg;
  g.cell2node.resize(g.nfacemax, g.ncellsD, 0);
  g.ncface.resize(g.ncellsD, 0);
  for (Array1<float>* a : {&g.xnode, &g.ynode, &g.zbnode}) a->resize(g.nnodes, 0.0f);
  source().elemline.assign(static_cast<size_t>(g.ncells) + 1, 0);
  read_elements_and_nodes(f);
  check_element_ranges(f);
  order_elements();
  order_nodes();

  ASSIGNED_BND();
  CONNECT_NODE_TO_CELL(listings);
  FORWARD_CELL_TO_CELL();
  UNASSIGNED_BND(listings);
  CONNECT_NODE_TO_CELL(listings);
  BACKWARDS_CELL_TO_CELL();
  g.ncellsfull = g.nnodes;
}

void ASSIGNED_BND() {
  GEO_DEF& g = g_geo;
  const NODE_STRINGS b = node_strings();
  for (int d = g.ncells + 1; d <= g.ncellsD; ++d) g.ncface(d) = 0;
  int d = g.ncells;
  for (int s = 1; s <= b.nnodestr; ++s)
    for (int k = 1; k < b.nodestr(s).nnode; ++k) {
      ++d;
      g.cell2node(1, d) = b.nodestr(s).inode(k);
      g.cell2node(2, d) = b.nodestr(s).inode(k + 1);
      g.ncface(d) = 1;
    }
}

void CONNECT_NODE_TO_CELL(const GeoListings& listings) {
  GEO_DEF& g = g_geo;
  // Counted first: the table is as wide as the node with the most cells (at least 8).
  g.nncell.resize(g.nnodes, 0);
  for (int i = 1; i <= g.ncellsD; ++i)
    for (int k = 1; k <= cell_nodes(i); ++k) {
      const int n = g.cell2node(k, i);
      if (++g.nncell(n) > kMaxNodeCells)
        DIAG_PRINT_ERROR("Problem calculating node to cell connectivity",
                         "  Node:                           " + fmt::I0(NODE_ID(g_geo, n)),
                         "  Neighboring cells:              " + fmt::I0(g.nncell(n)),
                         "  Maximum # of neighboring cells: " + fmt::I0(kMaxNodeCells),
                         "  File: " + source().file, cell_text(i));
    }
  g.nncellmax = kMinNodeCells;
  for (int n = 1; n <= g.nnodes; ++n) g.nncellmax = std::max(g.nncellmax, g.nncell(n));
  g.node2cell.resize(g.nncellmax, g.nnodes, 0);
  g.nncell.resize(g.nnodes, 0);
  for (int i = 1; i <= g.ncellsD; ++i)
    for (int k = 1; k <= cell_nodes(i); ++k) {
      const int n = g.cell2node(k, i);
      g.node2cell(++g.nncell(n), n) = i;
    }
  if (listings[5]) write_node2cell();
}

void FORWARD_CELL_TO_CELL() {
  GEO_DEF& g = g_geo;
  g.cell2cell.resize(g.nfacemax, g.ncellsD, 0);
  for (int i = 1; i <= g.ncellsD; ++i) {
    const int nfaces = i > g.ncells ? 2 : g.ncface(i);
    for (int k = 1; k <= nfaces; ++k) {
      int a = 0, b = 0;
      face_nodes(i, k, a, b);
      // Every other cell at node a that also holds node b lies across the face; the last in
      // the node's list (the highest number) wins.
      for (int l = 1; l <= g.nncell(a); ++l) {
        const int c = g.node2cell(l, a);
        if (c == i) continue;
        for (int q = 1; q <= cell_nodes(c); ++q)
          if (g.cell2node(q, c) == b) {
            g.cell2cell(k, i) = c;
            break;
          }
      }
    }
  }
}

void UNASSIGNED_BND(const GeoListings& listings) {
  GEO_DEF& g = g_geo;
  int nopen = 0;
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k)
      if (g.cell2cell(k, i) == 0) ++nopen;
  if (nopen > 0) {
    const int nD = g.ncellsD + nopen;
    grow_cells(g.cell2cell, g.nfacemax, nD);
    grow_cells(g.cell2node, g.nfacemax, nD);
    grow_cells(g.ncface, nD);
    int d = g.ncellsD;
    g.ncellsD = nD;
    for (int i = 1; i <= g.ncells; ++i)
      for (int k = 1; k <= g.ncface(i); ++k) {
        if (g.cell2cell(k, i) != 0) continue;
        ++d;
        g.ncface(d) = 1;
        g.cell2cell(k, i) = d;
        g.cell2cell(1, d) = i;
        int a = 0, b = 0;
        face_nodes(i, k, a, b);
        g.cell2node(1, d) = a;
        g.cell2node(2, d) = b;
      }
  }
  if (listings[4])
    write_cell_listing("_cell2node.txt", "i,(cell2node(j,i),j=1,ncface(i))", g.cell2node, cell_nodes);
  if (listings[2])
    write_cell_listing("_cell2cell.txt", "i,(cell2cell(j,i),j=1,ncface(i))", g.cell2cell,
                       [&](int i) { return g.ncface(i); });
}

void BACKWARDS_CELL_TO_CELL() {
  GEO_DEF& g = g_geo;
  g.nbrface.resize(g.nfacemax, g.ncellsD, 0);
  for (int i = 1; i <= g.ncellsD; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      if (nb == 0) {
        // Only a node-string dummy cell can be left without a neighbour: its two nodes are not
        // the ends of any element edge.
        DIAG_PRINT_ERROR("Node string segment is not an element edge", string_segment_text(i),
                         "  Nodes: " + fmt::I0(NODE_ID(g_geo, g.cell2node(1, i))) + " " + fmt::I0(NODE_ID(g_geo, g.cell2node(2, i))),
                         "  File: " + source().file, cell_text(i));
      }
      for (int m = 1; m <= g.ncface(nb); ++m)
        if (g.cell2cell(m, nb) == i) g.nbrface(k, i) = m;
      if (g.nbrface(k, i) == 0)
        DIAG_PRINT_ERROR("Problem calculating backwards cell to cell connectivity",
                         "  Cell: " + fmt::I0(i <= g.ncells ? CELL_ID(g, i) : i),
                         "  Neighbor: " + fmt::I0(nb <= g.ncells ? CELL_ID(g, nb) : nb), "  File: " + source().file,
                         cell_text(i), cell_text(nb),
                         "  An edge is shared by more than two elements or node-string segments");
    }
}

std::string MESH_ELEMENT_TEXT(int i) { return cell_text(i); }

std::string GRID_CELL_TEXT(int i) {
  const GEO_DEF& g = g_geo;
  if (g.igridtype == 2) return cell_text(i);
  const std::string file = rtrim(g_run.telfile).empty() ? rtrim(g_run.gridfile) : rtrim(g_run.telfile);
  return "  Cell " + fmt::I0(CELL_ID(g_geo, i)) + " of " + file;
}

void CHECK_2DM_DOMAIN() {
  const GEO_DEF& g = g_geo;
  // Two open edges that leave a node in the same direction overlap: a node of one hangs on the
  // other, or elements overlap. Left as they are, both would be walls inside the water.
  for (int d = g.ncells + 1; d <= g.ncellsD; ++d)
    for (int end = 1; end <= 2; ++end) {
      const int p = g.cell2node(end, d), q = g.cell2node(3 - end, d);
      const double ux = g.xnode(q) - static_cast<double>(g.xnode(p)), uy = g.ynode(q) - static_cast<double>(g.ynode(p));
      for (int l = 1; l <= g.nncell(p); ++l) {
        const int e = g.node2cell(l, p);
        if (e <= g.ncells || e == d) continue;
        const int r = g.cell2node(1, e) == p ? g.cell2node(2, e) : g.cell2node(1, e);
        if (r == q) continue;
        const double vx = g.xnode(r) - static_cast<double>(g.xnode(p)), vy = g.ynode(r) - static_cast<double>(g.ynode(p));
        const double cross = ux * vy - uy * vx, dot = ux * vx + uy * vy;
        if (!(dot > 0.0 && std::fabs(cross) <= 1.0e-3 * std::hypot(ux, uy) * std::hypot(vx, vy))) continue;
        const bool rshort = std::hypot(vx, vy) < std::hypot(ux, uy);
        const int hang = rshort ? r : q, edge = rshort ? q : r;
        DIAG_PRINT_ERROR("Problem reading 2dm file", "  File: " + source().file,
                         cell_text(g.cell2cell(1, d)), cell_text(g.cell2cell(1, e)),
                         "  Node " + fmt::I0(NODE_ID(g_geo, hang)) + " lies on the edge from node " + fmt::I0(NODE_ID(g_geo, p)) +
                             " to node " + fmt::I0(NODE_ID(g_geo, edge)) + " without being one of its nodes, or the elements overlap",
                         "  Elements must meet edge to edge");
      }
    }
  // An element that shares no edge with another has a continuity equation of its own with
  // nothing to solve it by.
  for (int i = 1; i <= g.ncells; ++i) {
    bool joined = false;
    for (int k = 1; k <= g.ncface(i) && !joined; ++k) joined = g.cell2cell(k, i) <= g.ncells;
    if (!joined)
      DIAG_PRINT_ERROR("Problem reading 2dm file", "  File: " + source().file, cell_text(i),
                       "  The element shares no edge with another element");
  }
}

}  // namespace tqr
