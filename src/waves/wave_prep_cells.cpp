// Coefficient field files (forward and backward reflection, mud, friction) checked at start-up,
// and the record's cell steps: blocked cells, cell codes, the first column of the sweep and the
// forward and backward reflection cells.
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

// Settles the optional coefficient files at start-up, then rebuilds the cell classification for
// each record. The start-up part loads reflection fields, resets a reflection switch to 1 where
// its file is absent, and only checks the headers of the mud and friction files. The record part
// zeroes blocked depths, derives codes from wet and dry neighbours, and takes from those codes the
// first sweep column and the two reflection lists, so its steps must keep their order. Results
// pass through g_wm.
void lines(const std::vector<std::string>& console, size_t copied) {
  for (const auto& l : console) console_line(l);
  if (g_run.couplingmode == 3)
    for (size_t k = 0; k < std::min(copied, console.size()); ++k) diag_file().write_line(console[k]);
}

// Header "ni nj dx" of a field file; false when it cannot be read.
bool field_header(TextInFile& f, int& ni, int& nj, float* dx) {
  TextListReader r(f);
  if (!r.integer(ni) || !r.integer(nj)) return false;
  return dx == nullptr || r.real(*dx);
}

// Fills coef from a file whose header must repeat the grid's counts and its dx exactly. The file
// starts with the top row, so with nj = 3 its rows land in j = 3, 2, 1.
void read_reflection(const std::string& name, Array2<float>& coef, const std::string& wrong) {
  WAVEMODEL_DEF& w = g_wm;
  TextInFile f;
  if (!f.open(name)) DIAG_PRINT_ERROR("Could not find file: " + name);
  int ni = 0, nj = 0;
  float dx = 0.0f;
  if (!field_header(f, ni, nj, &dx) || ni != w.ni0 || nj != w.nj0 || dx != w.wmdx0) {
    f.close();
    DIAG_PRINT_ERROR(wrong, "  File: " + name);
  }
  std::vector<float> b(static_cast<size_t>(ni));
  for (int k = 1; k <= nj; ++k) {
    wave_read_grid_row(f, ni, b.data(), "reflection", k, nj);
    for (int i = 1; i <= ni; ++i) coef(i, nj + 1 - k) = b[static_cast<size_t>(i - 1)];
  }
}

// Appends a reflection cell, growing the list when it is full.
void append(Array2<int>& ij, Array1<float>& k, Array1<float>& a, int& n, int i, int j, float c,
            float angle) {
  // The size of k stands for all three arrays, so they must grow together; from empty the capacity
  // goes 16, 48, 112.
  if (n + 1 > k.size()) {
    const long m = 2 * k.size() + 16;
    Array2<int> ij2(2, m);
    Array1<float> k2(m), a2(m);
    for (int p = 1; p <= n; ++p) {
      ij2(1, p) = ij(1, p);
      ij2(2, p) = ij(2, p);
      k2(p) = k(p);
      a2(p) = a(p);
    }
    ij = std::move(ij2);
    k = std::move(k2);
    a = std::move(a2);
  }
  ++n;
  ij(1, n) = i;
  ij(2, n) = j;
  k(n) = c;
  a(n) = angle;
}

}  // namespace

// Leaves the switches as the record code needs them: wave_record_cells reads a reflection field
// when iark or iarkr is 2 or more, so a 2 must not survive without its file.
void wave_startup_field_files() {
  WAVEMODEL_DEF& w = g_wm;
  if (w.iark == 0) w.ark = 0.0f;
  if (w.iark == 2) {
    if (file_exists(w.files.fref)) {
      lines({" *** FrflFile Found ***", "     Read forward reflection coef file", " "}, 3);
      read_reflection(w.files.fref, w.wmfrefc, "Wrong forward reflection field file");
    } else {
      w.iark = 1;
    }
  }
  if (w.iarkr == 0) w.arkr = 0.0f;
  if (w.iarkr == 2) {
    if (file_exists(w.files.bref)) {
      lines({" *** BrflFile FOUND ***", "     Read backward reflection coef file", " "}, 2);
      read_reflection(w.files.bref, w.wmbrefc, "Wrong backward reflection field file");
    } else {
      w.iarkr = 1;
    }
  }
  // Only the header is tested here; wave_record_fields reads the rows while imud is 0 or less, so
  // an absent or unreadable file sets 1 to prevent that.
  if (file_exists(w.files.mud) && w.imud < 1) {
    lines({" ", " *** MudFile Found ***", " "}, 3);
    TextInFile f;
    int ni = 0, nj = 0;
    float dx = 0.0f;
    if (!f.open(w.files.mud) || !field_header(f, ni, nj, &dx)) {
      w.imud = 1;
    } else if (ni != w.ni0 || nj != w.nj0 || dx != w.wmdx0) {
      f.close();
      DIAG_PRINT_ERROR("Wrong mud field file", "  File: " + w.files.mud);
    }
  } else {
    w.imud = 1;
  }
  if (w.ibf == 2 || w.ibf == 4) {
    if (file_exists(w.files.fric)) {
      console_line(" ");
      console_line(" *** Friction File FOUND ***");
      console_line("     Read friction coef file");
      console_line(" ");
      TextInFile f;
      int ni = 0, nj = 0;
      if (!f.open(w.files.fric) || !field_header(f, ni, nj, nullptr) || ni != w.ni0 ||
          nj != w.nj0)
        DIAG_PRINT_ERROR("Wrong friction field file", "  File: " + w.files.fric);
    } else {
      console_line(" ");
      DIAG_PRINT_ERROR(" *** Friction File expected but NOT FOUND ***",
                       "  File: " + w.files.fric);
    }
  }
}

// Needs wmdtot filled for the record, since wet means a total depth above 0. Interior wet cells
// that match no rule keep the code they had on entry.
int wave_record_cells() {
  WAVEMODEL_DEF& w = g_wm;
  const int ni = w.wmni, nj = w.wmnj;
  auto wet = [&](int i, int j) { return w.wmdtot(i, j) > 0.0f; };

  // 1. Blocked cells of "block.dat", given in the record's grid.
  static std::vector<std::pair<int, int>> blocked;
  blocked.clear();
  w.wmblock = 0;
  if (file_exists("block.dat")) {
    w.wmblock = 1;
    console_line(" *** block.dat FILE FOUND ***");
    console_line("     Read block cell file");
    console_line(" ");
    TextInFile f;
    if (!f.open("block.dat")) DIAG_PRINT_ERROR("Could not find file: block.dat");
    int n = 0;
    {
      TextListReader r(f);
      if (!r.integer(n) || n < 0) wave_read_error(f, "Count of blocked cells expected");
    }
    for (int k = 1; k <= n; ++k) {
      TextListReader r(f);
      int i = 0, j = 0;
      if (!r.integer(i) || !r.integer(j)) wave_read_error(f, "Column and row of a blocked cell expected");
      if (i < 1 || i > ni || j < 1 || j > nj)
        DIAG_PRINT_ERROR("Blocked cell outside the wave grid: " + fmt::I0(i) + " " + fmt::I0(j),
                         "  File: block.dat, line " + fmt::I0(f.line_number()));
      blocked.emplace_back(i, j);
      // In column 1 the depth stays, so a wet cell still looks wet to its neighbours and only the
      // code -1 marks it.
      if (i != 1) w.wmdtot(i, j) = 0.0f;
    }
  }

  // 2. Codes.
  for (int i = 1; i <= ni; ++i) {
    w.wmcode(i, 1) = 2;
    w.wmcode(i, nj) = 2;
  }
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i)
      if (!wet(i, j)) w.wmcode(i, j) = 0;
  if (nj > 2 && ni > 1)
    for (int j = 2; j <= nj - 1; ++j)
      for (int i = 2; i <= ni; ++i) {
        if (!wet(i, j)) continue;
        // Later tests win: dry on both sides ends as 5, and a dry cell at i - 1 replaces 4 or 5 by
        // 8, then by 6 or 7 when a side is dry too.
        if (!wet(i, j - 1)) w.wmcode(i, j) = 4;
        if (!wet(i, j + 1)) w.wmcode(i, j) = 5;
        if (!wet(i - 1, j)) {
          w.wmcode(i, j) = 8;
          if (!wet(i, j - 1)) w.wmcode(i, j) = 6;
          if (!wet(i, j + 1)) w.wmcode(i, j) = 7;
        }
      }
  if (ni > 1)
    for (int i = 2; i <= ni; ++i) {
      if (wet(i, 1) && !wet(i - 1, 1)) w.wmcode(i, 1) = 9;
      if (wet(i, nj) && !wet(i - 1, nj)) w.wmcode(i, nj) = 9;
    }

  // 3. Blocked codes.
  for (const auto& [i, j] : blocked) {
    // Has to follow step 2, which gave the zeroed cell 0. Neighbours coded 4 or 5 towards this
    // cell return to 2, so step 5 does not list them as reflecting.
    w.wmcode(i, j) = -1;
    if (j + 1 <= nj && w.wmcode(i, j + 1) == 4) w.wmcode(i, j + 1) = 2;
    if (j - 1 >= 1 && w.wmcode(i, j - 1) == 5) w.wmcode(i, j - 1) = 2;
  }

  // 4. First column of the sweep.
  int s = 1;
  if (w.wmdep1min > 1.0f && ni > 1) {
    // ni stands when no coded cell shallower than 5 is found; a first such cell in column 7 gives
    // 6.
    s = ni;
    bool found = false;
    for (int i = 2; i <= ni && !found; ++i)
      for (int j = 2; j <= nj - 1 && !found; ++j) {
        const int c = w.wmcode(i, j);
        if (c != 1 && c != -1 && w.wmdtot(i, j) < 5.0f) {
          s = i - 1;
          found = true;
        }
      }
  }

  // 5. Forward reflection cells.
  if (nj >= 1 && ni > 2) {
    w.wmnfref = 0;
    auto ge4 = [&](int i, int j) { return j >= 1 && j <= nj && w.wmcode(i, j) >= 4; };
    for (int j = 2; j <= nj - 1; ++j)
      for (int i = 2; i <= ni - 1; ++i) {
        const int c = w.wmcode(i, j);
        if (c != 4 && c != 5) continue;
        const bool lm = ge4(i - 1, j - 1), rm = ge4(i + 1, j - 1), lp = ge4(i - 1, j + 1),
                   rp = ge4(i + 1, j + 1), l0 = ge4(i - 1, j), r0 = ge4(i + 1, j);
        float a = lm && !rm ? 45.0f : 0.0f;
        if ((rm && !lm) || (lp && !rp) || (rp && !lp)) a = rp && !lp ? 45.0f : -45.0f;
        // Straight neighbours come last and override the diagonal result: with only (i - 1, j - 1)
        // and (i + 1, j) coded 4 or more, a is first 45, then 30.
        if (l0 && (rm || rp)) a = rm ? -30.0f : 30.0f;
        if (r0 && (lm || lp)) a = lm ? 30.0f : -30.0f;
        float k = w.ark;
        // A field value above 1 selects the constant: with ark 0.5, a value of 0.3 is kept and 2
        // gives 0.5.
        if (w.iark >= 2) k = w.wmfrefc(i, j) > 1.0f ? w.ark : w.wmfrefc(i, j);
        append(w.wmfrefij, w.wmfrefk, w.wmfrefa, w.wmnfref, i, j, k, a);
      }
    if (w.iark > 0) {
      console_line("Total forward reflection cells  =" + fmt::list_int(w.wmnfref));
      console_line(" ");
    }
  }

  // 6. Backward reflection cells.
  if (nj >= 1 && ni > 2) {
    w.wmnbref = 0;
    auto empty = [&](int i, int j) { return w.wmcode(i, j) == 0; };
    for (int j = 1; j <= nj; ++j)
      for (int i = 2; i <= ni - 1; ++i) {
        // Blocked cells hold -1, not 0, so a block at i + 1 makes no backward reflection.
        if (empty(i, j) || !empty(i + 1, j)) continue;
        float a = 0.0f;
        // A single row has no side neighbours and the two outer rows have one, so these cases
        // avoid reading row 0 or nj + 1.
        if (nj == 1) {
          a = !empty(i - 1, 1) ? 0.0f : 45.0f;
        } else if (j == 1) {
          a = empty(i - 1, 2) ? -45.0f : (empty(i, 2) ? -30.0f : 0.0f);
        } else if (j == nj) {
          a = empty(i - 1, j - 1) ? 45.0f : (empty(i, j - 1) ? 30.0f : 0.0f);
        } else {
          if (!empty(i + 1, j - 1) && empty(i + 1, j + 1)) a = 30.0f;
          else if (empty(i + 1, j - 1) && !empty(i + 1, j + 1)) a = -30.0f;
          // The cells beside override the diagonal ones: dry at j + 1 and wet at j - 1 gives 30 if
          // (i + 1, j - 1) is dry, else 45; the other side mirrors this with minus signs.
          if (empty(i, j + 1) && !empty(i, j - 1)) a = empty(i + 1, j - 1) ? 30.0f : 45.0f;
          else if (empty(i, j - 1) && !empty(i, j + 1)) a = empty(i + 1, j + 1) ? -30.0f : -45.0f;
        }
        float k = w.arkr;
        if (w.iarkr >= 2) k = w.wmbrefc(i, j) > 1.0f ? w.arkr : w.wmbrefc(i, j);
        append(w.wmbrefij, w.wmbrefk, w.wmbrefa, w.wmnbref, i, j, k, a);
      }
    if (w.iarkr > 0) {
      console_line("Total backward reflection cells =" + fmt::list_int(w.wmnbref));
      console_line(" ");
    }
  }
  return s;
}

}  // namespace tqr
