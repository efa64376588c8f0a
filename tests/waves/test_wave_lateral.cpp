// Laterally uniform result fields and the dissipation rows of the breaking file.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "column_fixture.h"
#include "io/ascii_textfile.h"
#include "support/test_support.h"
#include "waves/wavemodel.h"

using tqr::g_wm;

namespace {

// The tests fill g_wm by hand and call the lateral routines directly, with no model run.
class WaveLateral : public ::testing::Test {
 protected:
  // g_wm is global, so the defaults are put back before another test can see these fields.
  void TearDown() override { tqr::WAVEMODEL_DEFAULT(); }
  // A 5 x 5 grid whose fields hold 10 i + j.
  void grid(int ni = 5, int nj = 5) {
    wavetest::column_record(ni, nj, 5, 1, 5.0f, 10.0f);
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) {
        // The value names its cell, so a copied row is recognised at once: 32 in row 5 can only
        // have come from row 2.
        const float v = static_cast<float>(10 * i + j);
        for (auto* a : {&g_wm.wmhgt, &g_wm.wmper, &g_wm.wmdir, &g_wm.wmdiss, &g_wm.wmfx, &g_wm.wmfy})
          (*a)(i, j) = v;
        // Only row 2, the middle row of five, is marked, so a 1 in another row proves a copy.
        g_wm.wmbrkidx(i, j) = j == 2 ? 1 : 0;
      }
    g_wm.ibk = 2;
    g_wm.irs = 1;
  }
  tqrtest::TempDir dir;
};

TEST_F(WaveLateral, RowsTakeTheMiddleRowWhileDepthsAreUniform) {
  grid();
  // Copying stops before the first flagged column, so columns 1 to 3 are made uniform and 4 and 5
  // keep their own values.
  g_wm.wmcolf1(4) = 1;  // depths vary from column 4 on
  g_wm.wmcolf2(2) = 1;  // and around column 2: its forcing is kept
  tqr::wave_lateral_uniform();
  for (int j = 1; j <= 5; ++j) {
    for (int i = 1; i <= 3; ++i) {
      EXPECT_FLOAT_EQ(g_wm.wmhgt(i, j), 10.0f * i + 2.0f);  // middle row 5 / 2 = 2
      EXPECT_FLOAT_EQ(g_wm.wmdiss(i, j), 10.0f * i + 2.0f);
      EXPECT_FLOAT_EQ(g_wm.wmfx(i, j), i == 2 ? 10.0f * i + j : 10.0f * i + 2.0f);
    }
    for (int i = 4; i <= 5; ++i) EXPECT_FLOAT_EQ(g_wm.wmhgt(i, j), 10.0f * i + j);
  }
  // In the last two columns the forcing is copied whatever the neighbourhood; breaking indices
  // with ibk 1.
  grid();
  g_wm.ibk = 1;
  g_wm.wmcolf2(4) = 1;
  g_wm.wmcolf2(5) = 1;
  tqr::wave_lateral_uniform();
  // 10 x 4 + 2, the middle row's value, despite the flag at column 4. It also relies on grid()
  // having cleared the wmcolf1 flag set there earlier.
  EXPECT_FLOAT_EQ(g_wm.wmfy(4, 5), 42.0f);
  EXPECT_EQ(g_wm.wmbrkidx(3, 5), 1);
  EXPECT_FLOAT_EQ(g_wm.wmdiss(3, 5), 35.0f);  // not the dissipation with ibk 1
}

TEST_F(WaveLateral, AnythingVaryingAlongTheRowsLeavesTheFields) {
  // Each change alone must switch the copying off. With a single row the middle would be 1 / 2 =
  // 0, which is no row of the grid.
  struct Case {
    const char* what;
    void (*set)();
  };
  const Case cases[] = {
      {"wind direction not exactly 0", [] { g_wm.wmwdir = 1e-6f; }},
      {"current field", [] { g_wm.icur = 1; }},
      {"backward reflection", [] { g_wm.ibref = 1; }},
      {"blocked cells", [] { g_wm.wmblock = 1; }},
      {"land structures", [] { g_wm.wmnland = 1; }},
      {"depths vary from column 1", [] { g_wm.wmcolf1(1) = 1; }},
      {"one column", [] { g_wm.wmnic = 1; }},
      {"one row", [] { g_wm.wmnjc = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grid();
    // Applied after grid(), which sets the fields and sizes up afresh and would undo it.
    c.set();
    tqr::wave_lateral_uniform();
    // A copy would leave 12 in both cells; 11 and 15 are their own values.
    EXPECT_FLOAT_EQ(g_wm.wmhgt(1, 1), 11.0f);
    EXPECT_FLOAT_EQ(g_wm.wmhgt(1, 5), 15.0f);
  }
}

// Reads the numbers of each line by whitespace, so the comparison does not depend on column
// widths.
std::vector<std::vector<float>> rows_of(const std::vector<std::string>& lines) {
  std::vector<std::vector<float>> rows;
  for (const std::string& l : lines) {
    std::istringstream s(l);
    std::vector<float> v;
    float x = 0.0f;
    while (s >> x) v.push_back(x);
    rows.push_back(v);
  }
  return rows;
}

TEST_F(WaveLateral, DissipationRowsInTheSimulationGridsOrder) {
  struct Case {
    int imod;
    std::vector<float> first, last;  // first and last row written after the date line
  };
  // Oriented 3 x 2 grid, values 10 i + j.
  const Case cases[] = {
      {0, {12, 22, 32}, {11, 21, 31}},
      {1, {32, 31}, {12, 11}},
      {2, {31, 21, 11}, {32, 22, 12}},
      {3, {11, 12}, {31, 32}},
  };
  // Corner 0 writes row j = 2 first with i rising, and corner 2 starts at j = 1 with i falling.
  // Corners 1 and 3 swap the axes: 32, 31 is column i = 3 read from j = 2 down.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.imod);
    grid(3, 2);
    g_wm.imod = c.imod;
    g_wm.wmidate2 = 17;
    const std::string p = (dir.path() / "break").string();
    tqr::open_or_stop(g_wm.brk.out, p, std::ios::out | std::ios::trunc);
    g_wm.brk.name = p;
    tqr::wave_dissipation_record();
    // Closed before reading back, so that buffered rows are in the file.
    g_wm.brk.out.close();
    const auto lines = tqrtest::read_lines(p);
    // Odd corners write the 3 x 2 grid as three rows of two values, even ones as two rows of
    // three.
    const size_t nrec = c.imod % 2 == 0 ? 2 : 3;
    ASSERT_EQ(lines.size(), 1 + nrec);
    EXPECT_EQ(lines[0], "      17");
    const auto rows = rows_of({lines.begin() + 1, lines.end()});
    EXPECT_EQ(rows.front(), c.first);
    EXPECT_EQ(rows.back(), c.last);
  }
}

}  // namespace
