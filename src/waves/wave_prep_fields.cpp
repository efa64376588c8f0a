// Per-record fields of the wave model: the water level added to the depth, the friction and mud
// coefficients, and the currents with their clean-up rules, corner values and the slope rule.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

// Prepares the depth, level, friction, mud and current arrays of g_wm for each record; a magnitude
// of 900 or more counts as missing. Start-up reads the first water level and leaves its file open,
// and later records take the next blocks from there. When couplingmode is 3, levels and currents
// come from arrays already in memory. wave_corner_currents needs the finished cell currents, and
// wave_slope_rule must follow it because it overwrites nodes formed there. The friction step
// supplies wmfricmax, which the current rules test.
bool missing(float v) { return std::fabs(v) >= 900.0f; }

// Row buffer, sized once per run by the widest row (input counts only).
std::vector<float>& row_buffer(size_t n) {
  static std::vector<float> b;
  // Each caller gets the same vector, so a further call may overwrite or move data that an earlier
  // caller still uses.
  if (b.size() < n) b.resize(n);
  return b;
}

// Index line: the first free-format value of the line's first 150 characters. Blank lines are
// passed over, so a file ending in blank lines ends there. False at the end of the file; `bad`
// is set when the line holds no number there.
bool read_index_line(TextInFile& f, double& index, bool& bad) {
  std::string line;
  bad = false;
  do {
    if (!f.read_line(line)) return false;
  } while (trim(line).empty());
  ListReader r{std::string_view(line).substr(0, std::min<size_t>(line.size(), 150))};
  if (!r.real(index)) bad = true;
  return true;
}

// Gap filling, side rows, missing values to 0 and the addition to the depth.
void clean_and_add_level() {
  WAVEMODEL_DEF& w = g_wm;
  const int ni0 = w.ni0, nj0 = w.nj0;
  for (int I = 1; I <= ni0; ++I) {
    // Only a single missing row between two present ones is filled: 0.4, 999, 0.6 gives 0.5. Two
    // missing in succession block each other and become 0 below.
    if (nj0 > 2)
      for (int J = 2; J <= nj0 - 1; ++J)
        if (missing(w.wmetaw(I, J)) && !missing(w.wmetaw(I, J - 1)) &&
            !missing(w.wmetaw(I, J + 1)))
          w.wmetaw(I, J) = (w.wmetaw(I, J - 1) + w.wmetaw(I, J + 1)) / 2.0f;
    if (nj0 >= 2) {
      // Compares depths without the level, so it has to run before the level is added.
      if (w.wmbathy(I, 2) == w.wmbathy(I, 1)) w.wmetaw(I, 1) = w.wmetaw(I, 2);
      if (w.wmbathy(I, nj0 - 1) == w.wmbathy(I, nj0)) w.wmetaw(I, nj0) = w.wmetaw(I, nj0 - 1);
    }
  }
  for (int J = 1; J <= nj0; ++J)
    for (int I = 1; I <= ni0; ++I) {
      if (missing(w.wmetaw(I, J))) w.wmetaw(I, J) = 0.0f;
      // Added in place: wmbathy must hold the depth without any level on entry, or levels pile up.
      w.wmbathy(I, J) += w.wmetaw(I, J);
    }
}

// Places an input-oriented file field, read row by row (top row first), on the local grid.
template <class Put>
void read_local_field(TextInFile& f, int perCell, const std::string& what, Put&& put) {
  WAVEMODEL_DEF& w = g_wm;
  const int ni0 = w.ni0, nj0 = w.nj0;
  std::vector<float>& b = row_buffer(static_cast<size_t>(perCell) * ni0);
  for (int J = nj0; J >= 1; --J) {
    wave_read_grid_row(f, perCell * ni0, b.data(), what, nj0 + 1 - J, nj0);
    for (int I = 1; I <= ni0; ++I) {
      int i = 0, j = 0;
      wave_local_cell(w.imod, I, J, i, j);
      // With perCell 2, the values of column 3 start at b[4].
      put(i, j, &b[static_cast<size_t>(perCell) * (I - 1)]);
    }
  }
}

// Friction rows with error capture: false when a row cannot be read.
bool read_friction_rows(TextInFile& f) {
  WAVEMODEL_DEF& w = g_wm;
  const int ni0 = w.ni0, nj0 = w.nj0;
  std::vector<float>& b = row_buffer(static_cast<size_t>(ni0));
  for (int J = nj0; J >= 1; --J) {
    TextListReader r(f);
    for (int I = 1; I <= ni0; ++I)
      if (!r.real(b[static_cast<size_t>(I - 1)]) || !std::isfinite(b[static_cast<size_t>(I - 1)]))
        return false;
    // A row is stored only once it is complete. Rows stored before a failure are overwritten,
    // since the caller then fills the record's grid with w.bf.
    for (int I = 1; I <= ni0; ++I) {
      int i = 0, j = 0;
      wave_local_cell(w.imod, I, J, i, j);
      w.wmfric(i, j) = b[static_cast<size_t>(I - 1)];
    }
  }
  return true;
}

bool header_ints(TextInFile& f, int& a, int& b) {
  TextListReader r(f);
  return r.integer(a) && r.integer(b);
}

}  // namespace

// On success surin stays positioned after the first block, where wave_record_water_level goes on
// from the second record.
void wave_startup_water_level() {
  WAVEMODEL_DEF& w = g_wm;
  const int ni0 = w.ni0, nj0 = w.nj0;
  if (g_run.couplingmode != 3 && file_exists(w.files.sur) && w.surin.open(w.files.sur)) {
    std::string title;
    double index = 0.0;
    bool bad = false;
    if (w.surin.read_line(title) && read_index_line(w.surin, index, bad) && !bad) {
      TextListReader r(w.surin);
      bool ok = true;
      for (int J = nj0; J >= 1 && ok; --J)
        for (int I = 1; I <= ni0 && ok; ++I) ok = r.real(w.wmetaw(I, J));
      if (ok) {
        w.etaread = true;
        clean_and_add_level();
      } else {
        console_line("*** Water-level field incomplete: " + w.files.sur + ", line " +
                     fmt::I0(w.surin.line_number()) + " ***");
      }
    }
  }
  for (int J = 1; J <= nj0; ++J)
    for (int I = 1; I <= ni0; ++I) w.wmeta(I, J) = w.wmetaw(I, J);
}

void wave_record_water_level() {
  WAVEMODEL_DEF& w = g_wm;
  const int ni0 = w.ni0, nj0 = w.nj0;
  if (w.ipass == 2) return;
  if (g_run.couplingmode == 3) {
    for (int J = 1; J <= nj0; ++J)
      for (int I = 1; I <= ni0; ++I) {
        w.wmetaw(I, J) = missing(w.wmeta(I, J)) ? 0.0f : w.wmeta(I, J);
        // Built from wmdep each time, so levels do not accumulate.
        w.wmbathy(I, J) = w.wmdep(I, J) + w.wmetaw(I, J);
      }
    return;
  }
  if (w.itms == 1) return;
  if (!w.surin.is_open()) {
    w.wmetaw.fill(0.0f);
    return;
  }
  double index = 0.0;
  bool bad = false;
  if (!read_index_line(w.surin, index, bad) || bad) return;
  // The whole block is read before anything changes: a block that ends early leaves the
  // previous level and depth for this record.
  std::vector<float>& b = row_buffer(2 * static_cast<size_t>(ni0) * nj0);
  {
    // The depth file is read again because wmbathy may already contain the previous level.
    TextInFile dep;
    if (!dep.open(w.files.dep)) DIAG_PRINT_ERROR("Could not find file: " + w.files.dep);
    std::string head;
    if (!dep.read_line(head)) wave_read_error(dep, "Header of the depth file expected");
    // Depths fill the first half of the buffer and levels the second: with 4 columns and 3 rows,
    // row 2 starts at 4 and at 16.
    const size_t half = static_cast<size_t>(ni0) * nj0;
    for (int k = 1; k <= nj0; ++k) {
      wave_read_grid_row(dep, ni0, b.data() + static_cast<size_t>(k - 1) * ni0, "depth", k, nj0);
      TextListReader r(w.surin);
      for (int I = 1; I <= ni0; ++I)
        if (!r.real(b[half + static_cast<size_t>(k - 1) * ni0 + static_cast<size_t>(I - 1)])) {
          console_line("*** Water-level block incomplete, previous level kept: " +
                       w.files.sur + ", line " + fmt::I0(w.surin.line_number()) + " ***");
          return;
        }
    }
    dep.close();
    for (int k = 1; k <= nj0; ++k) {
      const int J = nj0 + 1 - k;
      for (int I = 1; I <= ni0; ++I) {
        float d = b[static_cast<size_t>(k - 1) * ni0 + static_cast<size_t>(I - 1)];
        // With iwet 1 a depth of 0.005 becomes -10, so a level of 2 leaves -8 and the cell stays
        // dry; otherwise a depth of -1 is kept and the same level gives 1, a wet cell.
        if (w.iwet == 1) {
          if (d < 0.01f) d = -10.0f;
        } else if (d < -20.0f) {
          d = -20.0f;
        }
        w.wmbathy(I, J) = d;
        w.wmetaw(I, J) = b[half + static_cast<size_t>(k - 1) * ni0 + static_cast<size_t>(I - 1)];
      }
    }
  }
  clean_and_add_level();
}

void wave_record_fields() {
  WAVEMODEL_DEF& w = g_wm;
  const int ni = w.wmni, nj = w.wmnj;

  // Friction.
  bool read = false;
  if (w.ibf == 2 || w.ibf == 4) {
    TextInFile f;
    int a = 0, b = 0;
    if (f.open(w.files.fric) && header_ints(f, a, b) && read_friction_rows(f)) {
      read = true;
    } else {
      console_line(" *** Error reading friction field data ***");
    }
  }
  if (!read) {
    console_line("Use friction coef=" + fmt::list_real(w.bf));
    console_line(" ");
    // Changes w.ibf itself, not a copy: a height of 3 with bf 0.02 gives 0.06 and selects the
    // depth-dependent form below.
    if (w.wmhin * w.bf > 0.05f && w.ibf == 1) w.ibf = 3;
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) w.wmfric(i, j) = w.bf;
  }
  float fmax = 0.0f;
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      float& c = w.wmfric(i, j);
      c = std::max(c, 0.001f);
      // The depth floor of 0.3 keeps dry cells from dividing by zero; at depth 8 a value of 0.025
      // becomes 0.0003125. The 0.001 floor applies before this, so results may lie below it.
      if (w.ibf >= 3) c = c * c / std::cbrt(std::max(0.3f, w.wmdtot(i, j)));
      fmax = std::max(fmax, c);
    }
  // The last rule of this function needs at least 0.01 and wave_slope_rule less than 0.005, so the
  // two cannot both act on a record.
  w.wmfricmax = fmax;

  // Mud.
  if (w.imud <= 0 && file_exists(w.files.mud)) {
    TextInFile f;
    int a = 0, b = 0;
    if (!f.open(w.files.mud) || !header_ints(f, a, b)) wave_read_error(f, "Header of the mud file expected");
    read_local_field(f, 1, "mud", [&](int i, int j, const float* v) { w.wmmud(i, j) = v[0]; });
  }

  // Currents.
  if (g_run.couplingmode == 3) {
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) {
        int I = 0, J = 0;
        wave_input_cell(w.imod, i, j, I, J);
        const float U = missing(w.wmu(I, J)) ? 0.0f : w.wmu(I, J);
        const float V = missing(w.wmv(I, J)) ? 0.0f : w.wmv(I, J);
        wave_local_vector(w.imod, U, V, w.wmuw(i, j), w.wmvw(i, j));
      }
    return;
  }
  if (w.icur == 0) return;
  if (w.ipass == 2) {
    // The first pass's field turned by a half turn.
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i)
        if (j < nj + 1 - j || (j == nj + 1 - j && i <= ni + 1 - i)) {
          // The condition visits each pair once, as a second visit would undo the turn: on a 4 by
          // 3 grid (1, 1) trades with (4, 3), and the middle row stops at i = 2.
          const int i2 = ni + 1 - i, j2 = nj + 1 - j;
          const float u = w.wmuw(i, j), v = w.wmvw(i, j);
          w.wmuw(i, j) = -w.wmuw(i2, j2);
          w.wmvw(i, j) = -w.wmvw(i2, j2);
          if (i2 != i || j2 != j) {
            w.wmuw(i2, j2) = -u;
            w.wmvw(i2, j2) = -v;
          }
        }
  } else {
    TextInFile& f = w.curin;
    // When the file runs out, icur becomes 3 and the next record opens it again from the start, so
    // a file with one field can serve several records.
    if (w.itms == 1 || w.icur != 1 || !f.is_open()) {
      f.close();
      if (!file_exists(w.files.curr) || !f.open(w.files.curr))
        DIAG_PRINT_ERROR("Could not find file: " + w.files.curr);
      if (!header_ints(f, w.curhc, w.curhr)) wave_read_error(f, "Header of the current file (columns rows) expected");
    }
    const bool swapped = w.imod == 1 || w.imod == 3;
    // For imod 1 and 3 the axes are exchanged, so a file of 100 columns and 60 rows needs ni = 60
    // and nj = 100.
    if ((swapped ? w.curhr : w.curhc) != ni || (swapped ? w.curhc : w.curhr) != nj)
      DIAG_PRINT_ERROR("Current field size does not match depth grid size",
                       "  File: " + f.name());
    bool bad = false;
    if (!read_index_line(f, w.curindex, bad) || bad)
      wave_read_error(f, "Index line of the current field expected");
    console_line("Current Index =" + fmt::list_double(w.curindex));
    console_line(" ");
    read_local_field(f, 2, "current", [&](int i, int j, const float* v) {
      w.wmuw(i, j) = swapped ? v[1] : v[0];
      w.wmvw(i, j) = swapped ? v[0] : v[1];
    });
    if (w.igrav > 0) {
      for (float& x : w.wmuw) x *= 1.2f;
      for (float& x : w.wmvw) x *= 1.2f;
    }
    double next = 0.0;
    // Looks ahead for another field. A line found is given back with backspace, since the next
    // record reads it as its own index line.
    if (read_index_line(f, next, bad)) {
      if (bad) DIAG_PRINT_ERROR("Current Input Index Error", "  File: " + f.name() + ", line " + fmt::I0(f.line_number()));
      f.backspace();
    } else {
      f.close();
      w.icur = 3;
    }
    // Completes the turn begun by the swap above: input (0.5, 0.2) becomes (-0.5, -0.2) for imod
    // 2, (0.2, -0.5) for 1 and (-0.2, 0.5) for 3.
    if (w.imod == 2) {
      for (float& x : w.wmuw) x = -x;
      for (float& x : w.wmvw) x = -x;
    } else if (w.imod == 1) {
      for (float& x : w.wmvw) x = -x;
    } else if (w.imod == 3) {
      for (float& x : w.wmuw) x = -x;
    }
  }
  if (nj >= 2)
    for (int i = 1; i <= ni; ++i) {
      if (std::fabs(w.wmdtot(i, 1) - w.wmdtot(i, 2)) < 0.01f &&
          std::fabs(w.wmvw(i, 1) - w.wmvw(i, 2)) > 0.01f)
        w.wmvw(i, 1) = w.wmvw(i, 2);
      if (std::fabs(w.wmdtot(i, nj) - w.wmdtot(i, nj - 1)) < 0.01f &&
          std::fabs(w.wmvw(i, nj) - w.wmvw(i, nj - 1)) > 0.01f)
        w.wmvw(i, nj) = w.wmvw(i, nj - 1);
    }
  // Where v outweighs u, u takes its size with a minus sign: u 0.1 and v 0.4 give u -0.4, with v
  // unchanged.
  if (w.wmhin >= 0.002f && w.imod == 0 && w.wmfricmax >= 0.01f)
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i)
        if (std::fabs(w.wmvw(i, j)) > std::fabs(w.wmuw(i, j))) w.wmuw(i, j) = -std::fabs(w.wmvw(i, j));
}

void wave_corner_currents() {
  WAVEMODEL_DEF& w = g_wm;
  if (g_run.couplingmode == 3 || w.icur <= 0) return;
  const int ni = w.wmni, nj = w.wmnj;
  // Node (i, j) is the low corner of cell (i, j), so there is one more node than cells each way;
  // corner nodes copy one cell and edge nodes average two.
  for (int k = 0; k < 2; ++k) {
    const Array2<float>& c = k == 0 ? w.wmuw : w.wmvw;
    Array2<float>& n = k == 0 ? w.wmunode : w.wmvnode;
    n(1, 1) = c(1, 1);
    n(ni + 1, 1) = c(ni, 1);
    n(1, nj + 1) = c(1, nj);
    n(ni + 1, nj + 1) = c(ni, nj);
    for (int j = 2; j <= nj; ++j) {
      n(1, j) = (c(1, j - 1) + c(1, j)) / 2.0f;
      n(ni + 1, j) = (c(ni, j - 1) + c(ni, j)) / 2.0f;
    }
    for (int i = 2; i <= ni; ++i) {
      n(i, 1) = (c(i - 1, 1) + c(i, 1)) / 2.0f;
      n(i, nj + 1) = (c(i - 1, nj) + c(i, nj)) / 2.0f;
    }
    for (int j = 2; j <= nj; ++j)
      for (int i = 2; i <= ni; ++i)
        n(i, j) = (c(i - 1, j - 1) + c(i, j - 1) + c(i - 1, j) + c(i, j)) / 4.0f;
  }
}

void wave_slope_rule() {
  WAVEMODEL_DEF& w = g_wm;
  if (!(w.wmhin >= 0.001f && w.imod == 0 && w.icur > 0 && w.wmfricmax < 0.005f)) return;
  const bool coupled = g_run.couplingmode == 3;
  // Stops one column short because the slope needs column i + 1; the last column keeps its
  // currents.
  for (int i = 1; i <= w.wmni - 1; ++i)
    for (int j = 1; j <= w.wmnj; ++j) {
      float s = (w.wmdtot(i, j) - w.wmdtot(i + 1, j)) / w.wmdxw(i);
      // The floor covers flat and deepening beds and keeps the divisor below from being zero.
      s = std::max(s, 0.02f);
      // With height 1 and frequency 0.1, a slope of 0.05 gives 4 and passes, while 0.02 gives 25
      // and does not.
      if (w.wmhin * w.wmfp * w.wmfp / (s * s) < 20.0f &&
          std::fabs(w.wmvw(i, j)) > std::fabs(w.wmuw(i, j))) {
        w.wmuw(i, j) = -std::fabs(w.wmvw(i, j));
        // Inline coupling forms no corner currents: the nodes are left alone there.
        if (!coupled) w.wmunode(i, j) = -std::fabs(w.wmvnode(i, j));
      }
    }
}

}  // namespace tqr
