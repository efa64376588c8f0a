// Telescoping grid file (.tel): Cartesian cells of several sizes, a side bordered by one cell of
// equal or larger size or by two cells of half size.
//
// Layout (free format, each read starting on a new line):
//   line 1     any text
//   then       three reals (not used) and the number of records N
//   N records  id x y dx dy s1 .. s8 depth
// The eight neighbour slots run clockwise, two per side, starting at the -x half of the +y side:
// slots 1-2 +y, 3-4 +x, 5-6 -y, 7-8 -x; 0 means none. A side with a single neighbour lists it
// in one of its slots and 0 in the other, or the same id in both. A depth of -999 marks a land
// record.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geospatial/geo.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

namespace tqr {

namespace {

// Marks a slot that gets a dummy cell during the numbering.
constexpr int kDummy = -99;

// Face direction code of each neighbour slot 1..8.
constexpr int kSlotDir[9] = {0, 1, 1, 2, 2, 3, 3, 4, 4};

struct TelRecords {
  std::vector<float> x, y, dx, dy, depth;
  std::vector<int> slot;  // 8 per record
  std::vector<int> line;  // line on which each record starts
  int& s(int rec, int k) { return slot[static_cast<size_t>(rec - 1) * 8 + static_cast<size_t>(k - 1)]; }
};

class TelReader {
 public:
  explicit TelReader(std::string file) : file_(std::move(file)) {
    if (!f_.open(file_)) DIAG_PRINT_ERROR("Could not open telescoping grid file: ", file_);
  }

  int header() {
    std::string title;
    if (!f_.read_line(title)) fail_eof("the header");
    ListReader r(f_);
    float skipped = 0.0f;
    int n = 0;
    const bool ok = r.real(skipped) && r.real(skipped) && r.real(skipped) && r.integer(n);
    if (!ok) fail_read(r, "the header (three numbers and the number of records)");
    if (n < 0) fail_line("  the number of records is negative: " + fmt::I0(n));
    return n;
  }

  // The tables grow record by record: a count that the file does not hold ends at the file's
  // end with a read error, never in an allocation of its size.
  void records(int n, TelRecords& t) {
    for (int k = 1; k <= n; ++k) {
      ListReader r(f_);
      const int line = static_cast<int>(f_.line_number());
      int id = 0;
      float x = 0.0f, y = 0.0f, dx = 0.0f, dy = 0.0f, depth = 0.0f;
      int slots[8] = {};
      bool ok = r.integer(id) && r.real(x) && r.real(y) && r.real(dx) && r.real(dy);
      for (int s = 0; s < 8 && ok; ++s) ok = r.integer(slots[s]);
      ok = ok && r.real(depth);
      if (!ok) fail_read(r, "record " + fmt::I0(k));
      for (int s = 1; s <= 8; ++s) {
        const int v = slots[s - 1];
        if (v < 0 || v > n)
          fail_record(k, line, "neighbour " + fmt::I0(v) + " in slot " + fmt::I0(s) +
                                   " is not a record number (0 to " + fmt::I0(n) + ")");
        if (v == k)
          fail_record(k, line, "neighbour " + fmt::I0(v) + " in slot " + fmt::I0(s) +
                                   " is the record itself");
      }
      if (!grid_depth_in_range(depth)) {
        fail_record(k, line, "water depth out of range: " + exact_text(depth) + " (" + grid_depth_rule() + ")");
      }
      t.x.push_back(x);
      t.y.push_back(y);
      t.dx.push_back(dx);
      t.dy.push_back(dy);
      t.depth.push_back(depth);
      t.slot.insert(t.slot.end(), slots, slots + 8);
      t.line.push_back(line);
    }
    f_.close();
  }

  [[noreturn]] void fail_record(int rec, int line, const std::string& what) const {
    DIAG_PRINT_ERROR("Problem reading telescoping file", "  File: " + file_,
                     "  Record " + fmt::I0(rec) + " (line " + fmt::I0(line) + "): " + what);
  }

 private:
  [[noreturn]] void fail_line(const std::string& what) const {
    DIAG_PRINT_ERROR("Problem reading telescoping file", "  File: " + file_,
                     "  Line " + fmt::I0(static_cast<long long>(f_.line_number())) + ":" + what);
  }
  [[noreturn]] void fail_eof(const std::string& what) const {
    DIAG_PRINT_ERROR("Problem reading telescoping file", "  File: " + file_,
                     "  The file ends after line " + fmt::I0(static_cast<long long>(f_.line_number())) +
                         " before " + what + " is complete");
  }
  [[noreturn]] void fail_read(const ListReader& r, const std::string& what) const {
    if (r.failed()) fail_line("  a value of " + what + " is not a number of the expected kind");
    if (r.slashed()) fail_line("  " + what + " is cut short by a slash");
    fail_eof(what);
  }

  std::string file_;
  CardFile f_;
};

bool is_land(float depth) { return std::fabs(depth + 999.0f) < 1e-15f; }

}  // namespace

void READ_TEL() {
  GEO_DEF& g = g_geo;
  g.nfacemax = 6;
  g.nstencilreg = 4;
  const std::string file = rtrim(g_run.telfile);

  TelRecords t;
  TelReader reader(file);
  const int n = reader.header();
  reader.records(n, t);
  g.ncellsfull = n;
  {
    double maxpos = 0.0, maxdx = 0.0, maxdy = 0.0;
    for (size_t r = 0; r < t.x.size(); ++r) {
      maxpos = std::max({maxpos, std::fabs(static_cast<double>(t.x[r])),
                         std::fabs(static_cast<double>(t.y[r]))});
      maxdx = std::max(maxdx, std::fabs(static_cast<double>(t.dx[r])));
      maxdy = std::max(maxdy, std::fabs(static_cast<double>(t.dy[r])));
    }
    GEO_CHECK_RANGE(maxpos, maxdx, maxdy, n, file);
  }

  // Active number of each record (index 0 stands for an empty slot and stays 0).
  std::vector<int> f2c(static_cast<size_t>(n) + 1, 0);
  auto active = [&](int rec) { return rec > 0 && !is_land(t.depth[static_cast<size_t>(rec - 1)]); };

  // First pass: number the active records and mark the slots that get dummy cells.
  int ncells = 0, ndummy = 0;
  for (int k = 1; k <= n; ++k) {
    if (!active(k)) continue;
    f2c[static_cast<size_t>(k)] = ++ncells;
    int nfaces = 0;
    for (int side = 0; side < 4; ++side) {
      int& a = t.s(k, 2 * side + 1);
      int& b = t.s(k, 2 * side + 2);
      // Two half-size neighbours are two records: the same id twice is the single neighbour.
      if (a != 0 && b == a) b = 0;
      if (!active(a) && !active(b)) {
        a = kDummy;  // a full-size dummy on this side
        b = 0;
        ++ndummy;
      } else if (a != 0 && !active(a)) {
        a = kDummy;  // a half-size dummy beside b
        ++ndummy;
      } else if (b != 0 && !active(b)) {
        b = kDummy;  // a half-size dummy beside a
        ++ndummy;
      }
      nfaces += (a != 0) + (b != 0);
    }
    if (nfaces > g.nfacemax)
      reader.fail_record(k, t.line[static_cast<size_t>(k - 1)],
                         fmt::I0(nfaces) + " faces; a cell has at most " + fmt::I0(g.nfacemax));
  }
  const int nD = ncells + ndummy;
  g.ncells = ncells;
  g.ncellsD = nD;

  g.full2cell.resize(n, 0);
  for (int k = 1; k <= n; ++k) g.full2cell(k) = f2c[static_cast<size_t>(k)];
  g.cell2full.resize(nD, 0);
  for (Array1<float>* a : {&g.x, &g.y, &g.dx, &g.dy, &g.zb}) a->resize(nD, 0.0f);
  g.ncface.resize(nD, 0);
  g.cell2cell.resize(g.nfacemax, nD, 0);
  g.idirface.resize(g.nfacemax, nD, 0);
  g.zbk.resize(g.nfacemax, nD, 0.0f);

  // Second pass: cells, faces and dummy cells in slot order.
  int l = ncells;
  for (int k = 1; k <= n; ++k) {
    const int w = f2c[static_cast<size_t>(k)];
    if (w == 0) continue;
    const size_t r = static_cast<size_t>(k - 1);
    const float x = t.x[r], y = t.y[r], dx = t.dx[r], dy = t.dy[r];
    g.x(w) = x;
    g.y(w) = y;
    g.dx(w) = dx;
    g.dy(w) = dy;
    g.zb(w) = -t.depth[r];
    g.cell2full(w) = k;
    for (int s = 1; s <= 8; ++s) {
      const int v = t.s(k, s);
      const int dir = kSlotDir[s];
      if (v == kDummy) {
        ++l;
        if (l > nD) break;  // reported below
        const int f = ++g.ncface(w);
        g.cell2cell(f, w) = l;
        g.idirface(f, w) = dir;
        g.ncface(l) = 4;
        g.cell2cell(g.idiropp(dir), l) = w;
        g.zb(l) = g.zb(w);
        const int other = t.s(k, s % 2 == 1 ? s + 1 : s - 1);
        if (other > 0) {
          // Half size, beside the active half-size neighbour of this side.
          static constexpr float kHalf[9][2] = {{0, 0},        {-0.25f, 0.75f}, {0.25f, 0.75f},
                                                {0.75f, 0.25f}, {0.75f, -0.25f}, {0.25f, -0.75f},
                                                {-0.25f, -0.75f}, {-0.75f, -0.25f}, {-0.75f, 0.25f}};
          g.x(l) = x + kHalf[s][0] * dx;
          g.y(l) = y + kHalf[s][1] * dy;
          g.dx(l) = 0.5f * dx;
          g.dy(l) = 0.5f * dy;
        } else {
          g.x(l) = x + (dir == 2 ? dx : dir == 4 ? -dx : 0.0f);
          g.y(l) = y + (dir == 1 ? dy : dir == 3 ? -dy : 0.0f);
          g.dx(l) = dx;
          g.dy(l) = dy;
        }
      } else if (v > 0 && f2c[static_cast<size_t>(v)] > 0) {
        const int f = ++g.ncface(w);
        g.cell2cell(f, w) = f2c[static_cast<size_t>(v)];
        g.idirface(f, w) = dir;
      }
    }
  }
  if (l != nD) DIAG_PRINT_ERROR("Problem reading telescoping file");

  // A water cell with no water neighbour cannot carry flow: list every such cell and stop.
  std::vector<int> isolated;
  for (int c = 1; c <= ncells; ++c) {
    bool alone = true;
    for (int f = 1; f <= g.ncface(c) && alone; ++f) alone = g.cell2cell(f, c) > ncells;
    if (alone) isolated.push_back(c);
  }
  if (!isolated.empty()) {
    DIAG_PRINT_MESSAGE("", "ERROR: " + fmt::I0(static_cast<long long>(isolated.size())) +
                               " isolated ocean cells identified");
    for (int c : isolated) {
      float gx = 0.0f, gy = 0.0f;
      grid_to_global(g.x(c), g.y(c), gx, gy);
      DIAG_PRINT_MESSAGE("  ID:" + fmt::I0(CELL_ID(g_geo, c)) + "   X:" + fmt::F0(gx, 5) +
                         "   Y:" + fmt::F0(gy, 5));
    }
    DIAG_PRINT_ERROR("Correct isolated cells before continuing");
  }
}

}  // namespace tqr
