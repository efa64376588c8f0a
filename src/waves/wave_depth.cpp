// Depth grid, cell sizes, structure and run-up cells of the wave grid, and the record steps that
// place them in a record: run-up column bound, breakwater depths, mounds, alongshore flags and
// corner depths.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

// Depths and structure values beyond this many metres are taken as errors in the file (the grid
// sums and means of depths must stay finite).
constexpr float kMaxDepth = 1.0e5f;
// Largest cell width (m).
constexpr float kMaxCell = 1.0e6f;

// Depth rows as read, before the arrays exist: row-major from the file's first row (j = nj).
std::vector<float> g_rows;

// One parsed structure line. The default value of -1000 stands for "not given": it lies below the
// -999 tests in wave_read_structures, which then pick a replacement by type. The line number is
// kept for error messages.
struct StrucLine {
  int i = 0, j = 0, type = 0;
  float value = -1000.0f;
  long line = 0;
};

// Reads the count record and up to that many structure lines of the open structure file.
std::vector<StrucLine> read_struc_lines(TextInFile& f, int& count) {
  // The count handed back is the one declared in the file, even when the file ends early or lines
  // are dropped, so it can exceed the size of the returned list.
  std::vector<StrucLine> out;
  count = 0;
  if (!f.is_open()) return out;
  {
    TextListReader r(f);
    int n = 0;
    // A file that ends before the count gives an empty list, while text that is not an integer
    // stops the run.
    if (!r.integer(n)) {
      if (r.failed()) wave_read_error(f, "Invalid count of structure lines");
      return out;
    }
    if (n < 0)
      DIAG_PRINT_ERROR("Negative count of structure lines: " + fmt::I0(n),
                       "  File: " + f.name() + ", line " + fmt::I0(f.line_number()));
    count = n;
  }
  const WAVEMODEL_DEF& w = g_wm;
  int ilast = 0;
  std::string text;
  for (int k = 0; k < count; ++k) {
    if (!f.read_line(text)) break;
    StrucLine s;
    // The column starts as that of the line before, so it carries over when the read leaves the
    // item unset.
    s.i = ilast;
    s.line = f.line_number();
    ListReader r{std::string_view(text.substr(0, std::min<size_t>(text.size(), 180)))};
    if (r.integer(s.i) && r.integer(s.j) && r.integer(s.type)) r.real(s.value);
    ilast = s.i;
    // A row of 0 drops the line before its value and cell are checked, but its column has already
    // become the carry-over for the next line.
    if (s.j == 0) continue;
    if (s.value > kMaxDepth)  // values far below 0 are "not given" and change nothing
      DIAG_PRINT_ERROR("Invalid structure value: " + trim(fmt::list_real(s.value)),
                       "  File: " + f.name() + ", line " + fmt::I0(s.line));
    if (s.i < 1 || s.i > w.ni0 || s.j < 1 || s.j > w.nj0)
      DIAG_PRINT_ERROR("Structure cell outside the wave grid: i = " + fmt::I0(s.i) + ", j = " +
                           fmt::I0(s.j),
                       "  File: " + f.name() + ", line " + fmt::I0(s.line),
                       "  The grid has " + fmt::I0(w.ni0) + " x " + fmt::I0(w.nj0) + " cells");
    out.push_back(s);
  }
  return out;
}

// Copies a 0-based vector into a 1-based array resized to fit, so element k of the vector lands at
// k + 1.
template <class T>
void put(Array1<T>& a, const std::vector<T>& v) {
  a.resize(static_cast<long>(v.size()));
  for (size_t k = 0; k < v.size(); ++k) a(static_cast<long>(k) + 1) = v[k];
}

// Free-format line of a label and an integer.
std::string label_count(const std::string& label, long n) { return ff_line(label + fmt::list_int(n)); }

// Builds the block twice, because the total line may be worded differently on the console and in
// the diagnostic file. The second version is written only in coupled runs (couplingmode 3).
void summary(const std::string& heading, const std::vector<std::string>& notes,
             const std::string& total_console, const std::string& total_copy, long n,
             int stars) {
  const bool coupled = g_run.couplingmode == 3;
  std::vector<std::string> con, cpy;
  con.push_back(" ");
  con.push_back(ff_line(heading));
  for (const auto& s : notes) con.push_back(ff_line(s));
  cpy = con;
  con.push_back(label_count(total_console, n));
  cpy.push_back(label_count(total_copy, n));
  for (auto* v : {&con, &cpy}) {
    v->push_back(" " + std::string(static_cast<size_t>(stars), '*'));
    v->push_back(" ");
  }
  for (const auto& l : con) std::cout << rtrim(l) << '\n';
  std::cout.flush();
  if (coupled)
    for (const auto& l : cpy) diag_file().write_line(l);
}

}  // namespace

// Reads n finite values into out, which is 0-based although the messages count from 1. A false
// read with failed() set means bad text and names the line; a false read without it means the file
// ended, and the message then tells which row and value were missing.
void wave_read_grid_row(TextInFile& f, int n, float* out, const std::string& what, int row,
                        int nrows) {
  TextListReader r(f);
  for (int i = 1; i <= n; ++i) {
    float v = 0.0f;
    if (!r.real(v) || !std::isfinite(v) || std::fabs(v) > kMaxDepth) {
      if (r.failed() || std::fabs(v) > kMaxDepth || !std::isfinite(v))
        wave_read_error(f, "Invalid " + what + " value");
      DIAG_PRINT_ERROR("End of file reading the wave " + what + " file: " + f.name(),
                       "  Row " + fmt::I0(row) + " of " + fmt::I0(nrows) + ", value " +
                           fmt::I0(i) + " of " + fmt::I0(n));
    }
    out[i - 1] = v;
  }
}

// Reads ni, nj, dx and an optional dy. A dy left out stays 0 and means square cells of width dx;
// 999 announces separate width lists after the depth rows, which wave_read_depth_grid reads from
// the same open file. The cell counts are copied to ni0 and nj0, against which structure cells are
// checked.
void wave_read_depth_header() {
  WAVEMODEL_DEF& w = g_wm;
  TextInFile& f = w.depin;
  std::string line;
  if (!f.read_line(line))
    DIAG_PRINT_ERROR("Error reading the wave depth file: " + f.name(), "  The file is empty");
  ListReader r{std::string_view(line.substr(0, std::min<size_t>(line.size(), 150)))};
  float dy = 0.0f;
  if (r.integer(w.wmni) && r.integer(w.wmnj) && r.real(w.wmdx0)) r.real(dy);
  if (r.failed())
    wave_read_error(f, "Invalid header of the depth file (ni nj dx [dy])");
  w.wmdy0 = dy;
  if (w.wmni < 1 || w.wmnj < 1)
    DIAG_PRINT_ERROR("Wave grid size must be at least 1 x 1: " + fmt::I0(w.wmni) + " x " +
                         fmt::I0(w.wmnj),
                     "  File: " + f.name() + ", line 1");
  if (!(w.wmdx0 > 0.0f && w.wmdx0 <= kMaxCell) || (dy != 999.0f && (dy < 0.0f || dy > kMaxCell)))
    DIAG_PRINT_ERROR("Invalid wave grid cell size: " + trim(fmt::list_real(w.wmdx0)) + " " +
                         trim(fmt::list_real(dy)),
                     "  File: " + f.name() + ", line 1");
  w.ni0 = w.wmni;
  w.nj0 = w.wmnj;
}

void wave_read_depth_grid() {
  WAVEMODEL_DEF& w = g_wm;
  TextInFile& f = w.depin;
  const int ni = w.wmni, nj = w.wmnj;
  // The depths are read before any array is sized by the header's counts.
  g_rows.clear();
  g_rows.resize(static_cast<size_t>(ni) * static_cast<size_t>(nj));
  for (int k = 1; k <= nj; ++k)
    wave_read_grid_row(f, ni, g_rows.data() + static_cast<size_t>(k - 1) * ni, "depth", k, nj);

  // Both directions are sized by the larger count, so that fields also fit when a record's
  // orientation swaps the axes. A grid of 100 x 40 gives dimensions 102 and 101, and wmdimc2 = 102
  // * 102 = 10404.
  const int m = std::max(ni, nj);
  w.wmdimi2 = w.wmdimj2 = m + 2;
  w.wmdimi1 = w.wmdimj1 = m + 1;
  w.wmdimc2 = static_cast<long>(w.wmdimi2) * w.wmdimi2;
  w.wmdimc1 = static_cast<long>(w.wmdimi1) * w.wmdimi1;
  ALLOCATE_INITIALIZE_VARS(w.wmdimi2, w.wmdimj2, w.wmdimi1, w.wmdimj1);
  w.wmdepmax = 0.0f;
  w.wmdep1max = 0.0f;
  w.wmdepmin = 10000.0f;
  w.wmdep1min = 10000.0f;

  // The stored rows begin with j = nj, so p runs straight through them while j counts down.
  size_t p = 0;
  for (int j = nj; j >= 1; --j) {
    for (int i = 1; i <= ni; ++i) w.wmbathy(i, j) = g_rows[p++];
    // Taken before the limits below are applied, so the first column's extremes come from the
    // depths as read. As wmdep1max starts at 0, a first column entirely on land leaves it at 0.
    const float first = w.wmbathy(1, j);
    w.wmdep1max = std::max(w.wmdep1max, first);
    w.wmdep1min = std::min(w.wmdep1min, first);
    for (int i = 1; i <= ni; ++i) {
      float& d = w.wmbathy(i, j);
      // With iwet = 1 anything shallower than 0.01 m becomes land at -10; otherwise land heights
      // are kept and only cut off at 20 m above datum.
      if (w.iwet == 1) {
        if (d < 0.01f) d = -10.0f;
      } else if (d < -20.0f) {
        d = -20.0f;
      }
      w.wmdepmax = std::max(w.wmdepmax, d);
      w.wmdepmin = std::min(w.wmdepmin, d);
    }
  }
  g_rows.clear();
  g_rows.shrink_to_fit();

  w.wmhcalm = w.wmdepmax > 3.0f ? 0.05f : 0.001f;
  // Wave height limit as 0.78 of the greatest depth in the first column: 10 m of water gives 7.8
  // m.
  w.wmhbmax = 0.78f * w.wmdep1max;
  // This copy must come before the structure lines, which change wmbathy and leave wmdep as it is
  // here.
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) w.wmdep(i, j) = w.wmbathy(i, j);

  w.wmdx.fill(w.wmdx0);
  w.wmdy.fill(w.wmdx0);
  const float dy = w.wmdy0;
  if (dy != 0.0f && dy != 999.0f) {
    w.wmdy.fill(dy);
    wave_copied_line(" ");
    wave_copied_line(ff_line("Constant dx=" + fmt::list_real(w.wmdx0)));
    wave_copied_line(ff_line("Constant dy=" + fmt::list_real(dy)));
  }
  // The lists count only as a whole: one missing, non-positive or oversized width discards both,
  // and the fills below overwrite whatever was already read.
  if (dy == 999.0f) {
    std::cout << " " << std::endl;
    bool ok = true;
    {
      TextListReader r(f);
      for (int i = 1; i <= ni && ok; ++i) ok = r.real(w.wmdx(i));
    }
    if (ok) {
      TextListReader r(f);
      for (int j = 1; j <= nj && ok; ++j) ok = r.real(w.wmdy(j));
    }
    if (ok) {
      for (int i = 1; i <= ni && ok; ++i) ok = w.wmdx(i) > 0.0f && w.wmdx(i) <= kMaxCell;
      for (int j = 1; j <= nj && ok; ++j) ok = w.wmdy(j) > 0.0f && w.wmdy(j) <= kMaxCell;
    }
    if (!ok) {
      w.wmdx.fill(w.wmdx0);
      w.wmdy.fill(w.wmdx0);
      console_line("*** Incomplete dx dy arrays ***");
      console_line("  So switch to square cell grid");
    } else {
      console_line("*** Variable dx & dy arrays ***");
      if (g_run.couplingmode == 3)
        for (const char* l : {" ", " *** Variable dx & dy arrays ***", " "})
          diag_file().write_line(l);
    }
  }
  f.close();

  // Cell edges are running sums of the widths, one more than there are cells: widths 10, 10, 20
  // give edges 0, 10, 20, 40 and a length of 40.
  w.wmxedge(1) = 0.0f;
  for (int i = 1; i <= ni; ++i) w.wmxedge(i + 1) = w.wmxedge(i) + w.wmdx(i);
  w.wmxlen = w.wmxedge(ni + 1);
  w.wmyedge(1) = 0.0f;
  for (int j = 1; j <= nj; ++j) w.wmyedge(j + 1) = w.wmyedge(j) + w.wmdy(j);
  w.wmylen = w.wmyedge(nj + 1);
}

// Leaves strucin open only if there is something to read, which is how wave_read_structures knows
// whether to expect lines. The test line is put back so that the count can be read from it. A
// struct.dat file takes the place of the named file.
void wave_probe_structure_file() {
  WAVEMODEL_DEF& w = g_wm;
  TextInFile& f = w.strucin;
  f.close();
  // The named file is only looked at: a missing one is not created.
  if (file_exists(w.files.struc) && f.open(w.files.struc)) {
    std::string line;
    if (f.read_line(line))
      f.backspace();
    else
      f.close();
  }
  if (file_exists("struct.dat")) {
    wave_copied_line(" *** struct.dat FILE FOUND ***");
    wave_copied_line("     Read struct.dat file");
    wave_copied_line(" ");
    f.close();
    f.open("struct.dat");
  }
}

// Sorts the structure lines by type into cell lists and changes wmbathy on the way, so it needs
// the depth grid and wmetaw filled. Lines act in file order: a second line on the same cell sees
// the depth left by the first. Type 2 lines pass through the first loop untouched and are handled
// further down.
void wave_read_structures() {
  WAVEMODEL_DEF& w = g_wm;
  TextInFile& f = w.strucin;
  int count = 0;
  const std::vector<StrucLine> lines = read_struc_lines(f, count);
  w.wmnstr = count;
  w.wmdimru = std::max<long>(static_cast<long>(w.wmni) * w.wmnj, w.wmnstr);

  std::vector<int> li, lj, bi, bj, bk, mi, mj, mk, ri, rj;
  std::vector<float> ld, bv, bd0, mz, rz;
  for (const StrucLine& s : lines) {
    float& dep = w.wmbathy(s.i, s.j);
    const float eta = w.wmetaw(s.i, s.j);
    float v = s.value;
    if (s.type <= 1) {
      if (v < -999.0f) v = -10.0f;
      dep = v;
      li.push_back(s.i);
      lj.push_back(s.j);
      ld.push_back(v);
      continue;
    }
    // The cell becomes land first. With a value of at least 0.05 the branch for types from 6 up
    // then stores -10 as the former depth and sets the depth to value plus eta.
    if (s.type == 10) dep = -10.0f;
    if (s.type == 3) {
      // A floating breakwater must fit in the water: its draft may not exceed the depth. The
      // cell's depth stays, since wave_transmission works with the gap between depth and draft.
      if (v >= 0.05f && v <= dep) {
        bi.push_back(s.i);
        bj.push_back(s.j);
        bk.push_back(3);
        bv.push_back(v);
        bd0.push_back(0.0f);
      }
    } else if (s.type >= 6) {
      if (v >= 0.05f) {
        bi.push_back(s.i);
        bj.push_back(s.j);
        bk.push_back(s.type);
        bv.push_back(v);
        // The former depth is saved before it is overwritten, because wave_transmission uses it as
        // the water over the structure. With depth -1, value 3 and eta 0.2, the list gets -1 and
        // the cell becomes 3.2 m deep.
        bd0.push_back(dep);
        dep = std::max(v, dep) + eta;
      }
    } else if (s.type == 4 || s.type == 5) {
      // Without a given crest the elevation is derived from the present depth, so the assignment
      // below returns the same depth. A given crest of -2 with eta 0.5 makes the cell 2.5 m deep.
      if (v < -999.0f) v = eta - dep;
      mi.push_back(s.i);
      mj.push_back(s.j);
      mk.push_back(s.type);
      mz.push_back(v);
      dep = eta - v;
    }
  }
  put(w.wmlandi, li);
  put(w.wmlandj, lj);
  put(w.wmlandd, ld);
  put(w.wmbrkwi, bi);
  put(w.wmbrkwj, bj);
  put(w.wmbrkwk, bk);
  put(w.wmbrkwv, bv);
  put(w.wmbrkwd0, bd0);
  put(w.wmmndi, mi);
  put(w.wmmndj, mj);
  put(w.wmmndk, mk);
  put(w.wmmndz, mz);
  w.wmstrw1.resize(static_cast<long>(mi.size()));
  w.wmstrw2.resize(static_cast<long>(mi.size()));
  w.wmnland = static_cast<int>(li.size());
  w.wmnbrkw = static_cast<int>(bi.size());
  w.wmnmound = static_cast<int>(mi.size());

  // Run-up cells: found automatically, or the type 2 lines of the structure file.
  w.wmnrunup = 0;
  // The automatic search needs land in the depth grid as read, since wmdepmin predates the
  // structure lines. It takes precedence over type 2 lines, which are then ignored.
  if (w.irunup > 0 && w.wmdepmin < -0.01f) {
    // The size is tested before each cell, so the list stops at 149999 entries. Rows are searched
    // from j = 1 up, so the cells left out are the ones with the highest j.
    for (int j = 1; j <= w.wmnj && ri.size() <= 149998; ++j)
      for (int i = 1; i <= w.wmni && ri.size() <= 149998; ++i) {
        const float d = w.wmbathy(i, j);
        if (d >= -3.0f && d < 0.05f) {
          ri.push_back(i);
          rj.push_back(j);
          rz.push_back(-d);
        }
      }
    if (ri.size() > 149998) {
      std::vector<std::string> block = {
          " ",
          " " + std::string(51, '*'),
          " ************ WARNING  WARNING  WARNING ************",
          " " + std::string(51, '*'),
          " This version of TQR-Wave is statically dimensioned.",
          " It has a limit of total wave run-up cells  = 150000.",
          " The total wave runup cells found is over the limit.",
          " This Run-up setting covers only partial model area.",
          " Suggest switch to non-automatic mode, use *.struct.",
          " " + std::string(51, '*'),
          " "};
      for (const auto& l : block) std::cout << rtrim(l) << '\n';
    }
    console_line("*** Automatic Runup trigger ***");
  } else if (f.is_open()) {
    // The file is read a second time, after the other types have changed the depths, so a line
    // without a usable value takes its elevation from the final depth.
    f.rewind();
    int n2 = 0;
    for (const StrucLine& s : read_struc_lines(f, n2)) {
      if (s.type != 2) continue;
      float& dep = w.wmbathy(s.i, s.j);
      float z;
      if (s.value >= 0.0f) {
        // The elevation is measured from the local water level: a height of 2 with wmetaw 0.3
        // gives z = 1.7 and a depth of -1.7.
        z = s.value - w.wmetaw(s.i, s.j);
        dep = -z;
      } else {
        z = -dep;
      }
      ri.push_back(s.i);
      rj.push_back(s.j);
      rz.push_back(z);
    }
  }
  f.close();
  put(w.wmrui, ri);
  put(w.wmruj, rj);
  put(w.wmruz, rz);
  w.wmnrunup = static_cast<int>(ri.size());

  // Summaries.
  if (w.wmnland > 0)
    summary("*** Land/reef/trench feature ***",
            {"   (need feature depth info, can be negative for land)"}, " Total Struc 1 Cell(s): ",
            " Total Struc 1 Cell(s): ", w.wmnland, 32);
  if (w.wmnrunup > 0) {
    summary("*** Wave run-up calculation ***",
            {"    (input max beach height or top structure elev.,", "     no effect if elev < 0 m)"},
            " Total Struc 2 Cell(s):  ", " Total Struc 2 Cell(s): ", w.wmnrunup, 31);
  }
  auto count_type = [&](int t) { return static_cast<long>(std::count(bk.begin(), bk.end(), t)); };
  if (const long n = count_type(3); n > 0)
    summary("*** Floating Breakwater ***", {"    (need average draft < depth & > 0.05 m)"},
            " Total Struc 3 Cell(s): ", " Total Struc 3 Cell(s): ", n, 27);
  if (const long n = count_type(6); n > 0)
    summary("*** Flexible Porous Breakwater ***",
            {"    (need without-breakwater depth & > 0.05 m)"}, " Total Struc 6 Cell(s): ",
            " Total Struc 6 Cell(s): ", n, 34);
  if (const long n = count_type(7); n > 0)
    summary("*** Normal Permeable Breakwater ***",
            {"    (need without-breakwater depth & > 0.05 m)"}, " Total Struc 7 Cell(s): ",
            " Total Struc 7 Cell(s): ", n, 35);
  if (w.wmnmound > 0)
    summary("*** Bottom-mound Breakwater ***", {"    (input crest elevation can be submerged < 0 m)"},
            " Total Struc 4/5 Cell(s)=", " Total Struc 4/5 Cell(s): ", w.wmnmound, 31);
  if (w.wmnrunup > 0) w.irs = 2;

  // Run-up cells marked on the grid for the record steps.
  w.isrunup.resize(w.wmdimi2, w.wmdimj2, 0);
  for (int n = 1; n <= w.wmnrunup; ++n) w.isrunup(w.wmrui(n), w.wmruj(n)) = 1;
}

// Places the listed structures in the current record. wmdtot, wmwlev and a starting value of
// wmruimin must be set beforehand, as wmruimin is only lowered here.
void wave_record_structures() {
  WAVEMODEL_DEF& w = g_wm;
  const int ni = w.wmni, nj = w.wmnj;
  // Column of a depth-grid cell in the record's orientation.
  auto column = [&](int I, int J) {
    int i = 0, j = 0;
    wave_local_cell(w.imod, I, J, i, j);
    return i;
  };
  for (int n = 1; n <= w.wmnrunup; ++n)
    w.wmruimin = std::min(w.wmruimin, column(w.wmrui(n), w.wmruj(n)));
  if (!w.etaread) {
    // The level of the previous record is taken out before the new one is added, so levels do not
    // pile up. A depth of 2 becomes 2.5 at level 0.5, then 2.3 at level 0.3.
    for (int n = 1; n <= w.wmnbrkw; ++n)
      if (w.wmbrkwk(n) >= 6) w.wmbrkwd0(n) = w.wmbrkwd0(n) - w.wlevapplied + w.wmwlev;
    w.wlevapplied = w.wmwlev;
  }
  for (int n = 1; n <= w.wmnbrkw; ++n)
    w.wmruimin = std::min(w.wmruimin, column(w.wmbrkwi(n), w.wmbrkwj(n)));
  for (int n = 1; n <= w.wmnmound; ++n) {
    // Mound cells are listed in the depth grid; the record's fields are local.
    int i = 0, j = 0;
    wave_local_cell(w.imod, w.wmmndi(n), w.wmmndj(n), i, j);
    // In the last column the neighbour is the cell itself, so the slope below is zero and the flag
    // is not set.
    const int idn = std::min(i + 1, ni);
    // The water level is kept in the depth grid's orientation.
    int I = 0, J = 0, Id = 0, Jd = 0;
    wave_input_cell(w.imod, i, j, I, J);
    wave_input_cell(w.imod, idn, j, Id, Jd);
    float h = w.wmwlev + w.wmetaw(I, J) - w.wmmndz(n);
    // Keeps the signed depth over the crest, negative when it emerges, because wave_mounds
    // computes the overtopping depth from it after wmdtot has been raised to the limit.
    w.wmstrw2(n) = h;
    // Marks a water surface falling towards the next column; wave_mounds then does not carry the
    // crest's depth on to the cell behind.
    if ((w.wmetaw(I, J) - w.wmetaw(Id, Jd)) / w.wmdxw(i) > 0.0f) w.wmstrw1(n) = 1.0f;
    // Exactly 0.01 is the mark by which wave_mounds recognises an emergent crest, so this constant
    // must match its comparison. Run-up cells keep their negative depth.
    if (!w.isrunup(w.wmmndi(n), w.wmmndj(n)) && h < 0.01f) h = 0.01f;
    w.wmdtot(i, j) = h;
  }
  // Moves the bound one column ahead of the first structure. The flag loop tests i + 1, which adds
  // another: a first cell in column 20 gives a bound of 19 and sets both flags from column 18.
  w.wmruimin -= 1;

  // Alongshore flags: columns from which the depth varies along j, carried forward along i.
  for (int i = 1; i <= w.wmdimi1; ++i) {
    w.wmcolf1(i) = 0;
    w.wmcolf2(i) = 0;
  }
  for (int i = 1; i <= ni - 1; ++i) {
    if (i + 1 >= w.wmruimin) {
      w.wmcolf1(i) = 1;
      w.wmcolf2(i) = 1;
      break;
    }
    double s2 = 0.0;
    // Depth sums of neighbouring columns are compared row by row with their mean. For two rows
    // with sums 4.0 and 4.2 the mean is 4.1, and the difference of 0.1 exceeds the tolerance. The
    // pair test ends the scan, while the triple test only sets wmcolf2 and lets it go on.
    for (int j = 1; j <= nj; ++j) s2 += w.wmdtot(i, j) + w.wmdtot(i + 1, j);
    const double m2 = s2 / nj;
    bool varies = false;
    for (int j = 1; j <= nj && !varies; ++j)
      varies = std::fabs(w.wmdtot(i, j) + w.wmdtot(i + 1, j) - m2) > 1e-5;
    if (varies) {
      w.wmcolf1(i) = 1;
      break;
    }
    if (i + 2 <= ni) {
      double s3 = 0.0;
      for (int j = 1; j <= nj; ++j) s3 += w.wmdtot(i, j) + w.wmdtot(i + 1, j) + w.wmdtot(i + 2, j);
      const double m3 = s3 / nj;
      for (int j = 1; j <= nj; ++j)
        if (std::fabs(w.wmdtot(i, j) + w.wmdtot(i + 1, j) + w.wmdtot(i + 2, j) - m3) > 1e-5) {
          w.wmcolf2(i) = 1;
          break;
        }
    }
  }
  // Ascending order matters: each column passes on the flag it has just received, so one set flag
  // reaches column ni.
  for (int i = 1; i <= ni - 1; ++i) {
    if (w.wmcolf1(i) == 1) w.wmcolf1(i + 1) = 1;
    if (w.wmcolf2(i) == 1) w.wmcolf2(i + 1) = 1;
  }
}

// Corner (i, j) lies between cells i - 1 and i and rows j - 1 and j, so there is one more corner
// than cells each way. Inner corners average four cells and are held at 0.01 or more; corners on
// the first and last row are not limited. Depths 2, 2, 2 and -10 average -1 and become 0.01.
void wave_corner_depths() {
  WAVEMODEL_DEF& w = g_wm;
  const int ni = w.wmni, nj = w.wmnj;
  auto h = [&](int i, int j) { return w.wmdtot(i, j); };
  // Fills the first corner column from cell column c and tells whether an inner corner came out
  // wetter than the limit.
  auto left_edge = [&](int c) {
    bool wet = false;
    w.wmdnode(1, 1) = h(c, 1);
    w.wmdnode(1, nj + 1) = h(c, nj);
    for (int j = 2; j <= nj; ++j) {
      const float m = (h(c, j - 1) + h(c, j)) / 2.0f;
      if (m > 0.01f) wet = true;
      w.wmdnode(1, j) = std::max(0.01f, m);
    }
    return wet;
  };
  const bool wet = left_edge(1);
  for (int i = 2; i <= ni; ++i) {
    w.wmdnode(i, 1) = (h(i - 1, 1) + h(i, 1)) / 2.0f;
    w.wmdnode(i, nj + 1) = (h(i - 1, nj) + h(i, nj)) / 2.0f;
    for (int j = 2; j <= nj; ++j) {
      const float m = (h(i - 1, j - 1) + h(i, j - 1) + h(i - 1, j) + h(i, j)) / 4.0f;
      w.wmdnode(i, j) = std::max(m, 0.01f);
    }
    float mn = 999.0f;
    for (int j = 1; j <= nj; ++j) mn = std::min(mn, h(i, j));
    // Only lowers the value already held, so the minimum carries over from whatever was there
    // before the call.
    w.wmdcolmin(i) = std::min(w.wmdcolmin(i), mn);
  }
  // The loop starts at column 2, so the first column borrows its minimum from there.
  w.wmdcolmin(1) = w.wmdcolmin(2);
  // A dry first column would leave the whole left edge at the limit, so its corners are then taken
  // from the second column.
  if (!wet && ni >= 2) left_edge(2);
  w.wmdnode(ni + 1, 1) = h(ni, 1);
  w.wmdnode(ni + 1, nj + 1) = h(ni, nj);
  for (int j = 2; j <= nj; ++j)
    w.wmdnode(ni + 1, j) = std::max(0.01f, (h(ni, j - 1) + h(ni, j)) / 2.0f);
}

}  // namespace tqr
