// fort.14 triangle mesh reader, writer and rectangular cut.
#include "geospatial/mesh_fort14.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "io/ascii_textfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"

namespace tqr {

namespace {

// Keeps the path beside the open stream so every failure can name the file, and usually the line
// reached. Both fail methods are noreturn, which is why READ_GRID14 uses parsed values straight
// after a failed read has been reported.
class Grid14Reader {
 public:
  explicit Grid14Reader(const std::string& file) : file_(file) {
    if (!file_exists(file) || !f_.open(file)) {
      DIAG_PRINT_ERROR("Could not find ADCIRC grid file: ", file);
    }
  }
  TextInFile& in() { return f_; }
  long line() const { return f_.line_number(); }

  [[noreturn]] void fail(const std::string& what) const {
    DIAG_PRINT_ERROR("Problem reading ADCIRC grid file", "  File: " + file_,
                     "  Line " + fmt::I0(f_.line_number()) + ": " + what);
  }
  // A read that went wrong: a malformed value, or the file ended.
  [[noreturn]] void fail_read(const TextListReader& r, const std::string& what) const {
    // The order of tests picks the message: a malformed value first, then a slash, and whatever
    // remains is reported as the end of the file.
    if (r.failed()) fail(what + ": a value is not a number of the expected kind");
    if (r.slashed()) fail(what + " is cut short by a slash");
    DIAG_PRINT_ERROR("Problem reading ADCIRC grid file", "  File: " + file_,
                     "  The file ends after line " + fmt::I0(f_.line_number()) + " before " + what);
  }
  const std::string& file() const { return file_; }

 private:
  std::string file_;
  TextInFile f_;
};

}  // namespace

void READ_GRID14(const std::string& file, int& ne, int& np, Array1<float>& x, Array1<float>& y,
                 Array1<float>& z, Array2<int>& nm) {
  Grid14Reader g(file);
  std::string title;
  // The title is read only to step past it. The reader built here merely gives fail_read something
  // to inspect.
  if (!g.in().read_line(title)) g.fail_read(TextListReader(g.in()), "the counts");
  {
    TextListReader r(g.in());
    // The slash is tested separately so that a record cut short is not accepted with variables
    // still at their earlier values.
    if (!(r.integer(ne) && r.integer(np)) || r.slashed()) g.fail_read(r, "the element and node counts");
    if (ne < 0 || np < 0) g.fail("the element and node counts must not be negative");
  }
  // The arrays grow with the lines read, so a count larger than the file never sizes memory.
  std::vector<float> xs, ys, zs;
  for (int i = 1; i <= np; ++i) {
    TextListReader r(g.in());
    int id = 0;
    float xv = 0.0f, yv = 0.0f, zv = 0.0f;
    if (!(r.integer(id) && r.real(xv) && r.real(yv) && r.real(zv)) || r.slashed()) {
      g.fail_read(r, "node " + fmt::I0(i) + " of " + fmt::I0(np));
    }
    // Values are kept in file order, so the i-th node line becomes node i.
    xs.push_back(xv);
    ys.push_back(yv);
    zs.push_back(zv);
  }
  std::vector<int> conn;
  for (int e = 1; e <= ne; ++e) {
    TextListReader r(g.in());
    int id = 0, count = 0, n[3] = {0, 0, 0};
    if (!(r.integer(id) && r.integer(count) && r.integer(n[0]) && r.integer(n[1]) && r.integer(n[2])) ||
        r.slashed()) {
      g.fail_read(r, "element " + fmt::I0(e) + " of " + fmt::I0(ne));
    }
    // Element ids must run 1, 2, 3 and so on without gaps, because an element's column in nm is
    // its position in the file.
    if (id != e) {
      DIAG_PRINT_ERROR("Problem reading ADCIRC grid connectivity at", "  Element: " + fmt::list_int(e),
                       "  File: " + g.file() + ", line " + fmt::I0(g.line()));
    }
    for (int m = 0; m < 3; ++m) {
      // TRISUBRECT indexes its node arrays with these numbers unchecked, so this range test is
      // what keeps a mesh read here within bounds there.
      if (n[m] < 1 || n[m] > np) {
        g.fail("element " + fmt::I0(e) + " names node " + fmt::I0(n[m]) + ", not a node number (1 to " +
               fmt::I0(np) + ")");
      }
      conn.push_back(n[m]);
    }
  }
  g.in().close();
  // The coordinate and connectivity arrays are resized only once the whole file has parsed,
  // whereas ne and np are already set by then.
  x.resize(np);
  y.resize(np);
  z.resize(np);
  for (int i = 1; i <= np; ++i) {
    const size_t k = static_cast<size_t>(i - 1);
    x(i) = xs[k];
    y(i) = ys[k];
    z(i) = zs[k];
  }
  nm.resize(3, ne);
  // The flat copy relies on the first index of nm varying fastest in memory: conn[3], the first
  // corner of element 2, lands in nm(1,2).
  std::copy(conn.begin(), conn.end(), nm.data());
}

void WRITE_GRID14(const std::string& file, const std::string& title, int ne, int np,
                  const Array1<float>& x, const Array1<float>& y, const Array1<float>& z,
                  const Array2<int>& nm) {
  std::ofstream out;
  open_or_stop(out, file, std::ios::out | std::ios::trunc);
  // Elements come before nodes here, the order in which READ_GRID14 takes the counts.
  out << title << '\n' << fmt::I(ne, 6) << fmt::I(np, 6) << '\n';
  for (int i = 1; i <= np; ++i) {
    // The explicit blanks keep neighbouring values apart even when one fills its field.
    out << fmt::I(i, 6) << ' ' << fmt::F(x(i), 20, 10) << ' ' << fmt::F(y(i), 20, 10) << ' '
        << fmt::F(z(i), 20, 10) << '\n';
  }
  for (int e = 1; e <= ne; ++e) {
    out << fmt::I(e, 6) << ' ' << fmt::I(3, 3);
    for (int m = 1; m <= 3; ++m) out << ' ' << fmt::I(nm(m, e), 6);
    out << '\n';
  }
  close_or_stop(out, file);
}

// Keeps each element with at least one corner in the rectangle, together with all three of its
// nodes, so the cut can reach past the limits. A triangle that spans the rectangle with no corner
// inside is dropped. The output arrays are cleared before the inputs are copied, so they must not
// be the same objects.
void TRISUBRECT(int ne, int np, const Array1<float>& x, const Array1<float>& y, const Array1<float>& z,
                const Array2<int>& nm, float xmin, float xmax, float ymin, float ymax, int& nesub,
                int& npsub, Array1<float>& xsub, Array1<float>& ysub, Array1<float>& zsub,
                Array2<int>& nmsub, Array1<int>& nodesub) {
  // Clamping to zero stops a negative count from turning into a huge unsigned size.
  std::vector<char> eflag(static_cast<size_t>(std::max(ne, 0)), 0), nflag(static_cast<size_t>(std::max(np, 0)), 0);
  // The limits are inclusive, so a node exactly on an edge counts as inside.
  auto inside = [&](int n) { return xmin <= x(n) && x(n) <= xmax && ymin <= y(n) && y(n) <= ymax; };
  for (int e = 1; e <= ne; ++e) {
    for (int m = 1; m <= 3; ++m) {
      if (!inside(nm(m, e))) continue;
      eflag[static_cast<size_t>(e - 1)] = 1;
      for (int k = 1; k <= 3; ++k) nflag[static_cast<size_t>(nm(k, e) - 1)] = 1;
    }
  }
  nesub = static_cast<int>(std::count(eflag.begin(), eflag.end(), 1));
  std::vector<int> elist;
  for (int e = 1; e <= ne; ++e) {
    if (eflag[static_cast<size_t>(e - 1)]) elist.push_back(e);
  }
  if (static_cast<int>(elist.size()) != nesub) DIAG_PRINT_ERROR("Problem counting elements on subgrid");
  npsub = static_cast<int>(std::count(nflag.begin(), nflag.end(), 1));
  // The two tables are inverses: nlist gives the old number of a new node, newid the new number of
  // an old one, with 0 for dropped nodes. If nodes 2, 4 and 5 of 5 are kept, nlist is 2, 4, 5 and
  // newid is 0, 1, 0, 2, 3.
  std::vector<int> newid(static_cast<size_t>(std::max(np, 0)), 0), nlist;
  for (int n = 1; n <= np; ++n) {
    if (!nflag[static_cast<size_t>(n - 1)]) continue;
    nlist.push_back(n);
    newid[static_cast<size_t>(n - 1)] = static_cast<int>(nlist.size());
  }
  if (static_cast<int>(nlist.size()) != npsub) DIAG_PRINT_ERROR("Problem counting nodes on subgrid");
  // Clearing first leaves the arrays empty when nothing is selected, since the resizes below are
  // then skipped.
  nodesub.clear();
  xsub.clear();
  ysub.clear();
  zsub.clear();
  nmsub.clear();
  if (npsub > 0) {
    nodesub.resize(npsub);
    xsub.resize(npsub);
    ysub.resize(npsub);
    zsub.resize(npsub);
  }
  for (int k = 1; k <= npsub; ++k) {
    const int n = nlist[static_cast<size_t>(k - 1)];
    nodesub(k) = n;
    xsub(k) = x(n);
    ysub(k) = y(n);
    zsub(k) = z(n);
  }
  if (nesub > 0) nmsub.resize(3, nesub);
  for (int k = 1; k <= nesub; ++k) {
    // Corners of a kept element were all flagged above, so newid is never 0 here. With the
    // numbering 2, 4, 5 to 1, 2, 3, an element 5, 2, 4 becomes 3, 1, 2, its corner order
    // unchanged.
    for (int m = 1; m <= 3; ++m) nmsub(m, k) = newid[static_cast<size_t>(nm(m, elist[static_cast<size_t>(k - 1)]) - 1)];
  }
}

}  // namespace tqr
