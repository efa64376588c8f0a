// Runs with backward reflection: a channel closed by a wall, waves sent back against the sweep.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/test_support.h"
#include "waves/wave_inline.h"
#include "wave_fixture.h"

namespace fs = std::filesystem;
using tqr::g_wm;
using tqrtest::contains_in_order;
using tqrtest::read_lines;

namespace {

// A channel of `ni` columns and `nj` rows of 10 m cells, 10 m deep, whose last column is land;
// 1 m of 10 s waves arrive head-on (the beach example's spectrum).
std::string channel(int ni, int nj) {
  std::ostringstream s;
  s << ni << " " << nj << " 10.0\n";
  for (int j = 0; j < nj; ++j)
    for (int i = 1; i <= ni; ++i) s << (i == ni ? -2.0f : 10.0f) << (i < ni ? " " : "\n");
  return s.str();
}

std::string beach_spectrum() {
  std::ifstream f(fs::path(TQR_SOURCE_DIR) / "examples" / "beach" / "beach.spc");
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class Backward : public wavetest::WaveCase {
 protected:
  std::string run_case(int ni, int nj, const std::string& cards, const std::string& dep = "") {
    dir.write("case.sim", wavetest::sim_text());
    dir.write("case.opt", "TQR_WAVE_STD 2\n" + cards + "END_PARAMETERS\n");
    dir.write("case.dep", dep.empty() ? channel(ni, nj) : dep);
    dir.write("case.spc", beach_spectrum());
    // A coupled call computes one record and returns with its fields in place.
    tqr::g_run.couplingmode = 3;
    return tqrtest::capture_stdout([] { tqr::TQR_WAVE_INLINE(); });
  }
};

TEST_F(Backward, WallSendsBackTheArrivingWaves) {
  const std::string out = run_case(20, 5, "WV_BWD_REFLECTION CONSTANT\nWV_OBSERVATION_CELLS 1 10 3\n");
  EXPECT_TRUE(contains_in_order(out, {" Total backward reflection cells =", " Column 19\n", " \n",
                                      " *** Backward Reflection Calculation ***\n", " \n",
                                      " Calc. Backward Reflection at 1\n"}))
      << out;
  EXPECT_EQ(out.find("Calc. Backward Reflection at 26"), std::string::npos);
  const int j = 3;
  // Column 19 holds the reflection cells; column 18 carries their waves: 0.3 of the height that
  // arrived at the wall cell, 0.09 of its energy, travelling back.
  const float Hf = g_wm.wmhs(19, j);
  ASSERT_GT(Hf, 0.9f);
  EXPECT_NEAR(g_wm.wmhgtref(18, j), 0.3f * Hf, 0.03f * 0.3f * Hf);
  EXPECT_NEAR(g_wm.wmhs(18, j), 1.0f, 0.02f);
  EXPECT_NEAR(g_wm.wmdirref(18, j), 180.0f, 0.5f);
  EXPECT_NEAR(g_wm.wmperref(18, j), 10.0f, 1e-3f);
  // Every column from the wall back to the open boundary is reached.
  for (int i = 1; i <= 19; ++i) EXPECT_GT(g_wm.wmhgtref(i, j), 0.25f) << i;
  EXPECT_FLOAT_EQ(g_wm.wmhgtref(20, j), 0.0f);

  // The wave field shows the sum of the heights, and the direction of the larger part.
  const auto lines = read_lines(dir.path() / "wavfld");
  ASSERT_GE(lines.size(), 2u + 3u * 5u * 2u);
  // Rows run from J = 5 down, two lines each (16 and 4 values, F6.2 on this deep grid).
  const std::string& row3 = lines.at(2 + 2 * 2 + 1);
  const float H18 = std::stof(row3.substr(6, 6));
  EXPECT_NEAR(H18, g_wm.wmhs(18, j) + g_wm.wmhgtref(18, j), 0.006f) << row3;
  EXPECT_NEAR(H18, 1.3f, 0.02f) << row3;
  const std::string& drow3 = lines.at(2 + 2 * 5 * 2 + 2 * 2 + 1);
  EXPECT_EQ(drow3.substr(6, 6), "    0.") << drow3;

  // The observation record carries the forward and reflected spectra: 70 values per frequency
  // on lines of 17, 17, 17, 17 and 2.
  const auto spec = read_lines(dir.path() / "spec.out");
  {
    std::istringstream h(spec.at(0));
    int nf = 0, nd = 0;
    h >> nf >> nd;
    EXPECT_EQ(nf, 5);
    EXPECT_EQ(nd, 70);
  }
  ASSERT_EQ(spec.size(), 2u + 1u + 5u * 5u);
  for (int l = 0; l < 5; ++l) EXPECT_EQ(spec.at(3 + 10 + static_cast<size_t>(l)).size(), l < 4 ? 153u : 18u);
  // Frequency 0.10 Hz: bin 18 of the forward half and bin 18 of the reflected half hold energy;
  // the halves are in the ratio of the energies (the reflected half has spread further over the
  // directions on its longer way).
  std::vector<float> v;
  for (int l = 0; l < 5; ++l) {
    std::istringstream s(spec.at(3 + 10 + static_cast<size_t>(l)));
    float x = 0.0f;
    while (s >> x) v.push_back(x);
  }
  ASSERT_EQ(v.size(), 70u);
  ASSERT_GT(v[17], 0.0f);
  float fwd = 0.0f, back = 0.0f;
  for (int d = 0; d < 35; ++d) {
    fwd += v[static_cast<size_t>(d)];
    back += v[static_cast<size_t>(35 + d)];
  }
  EXPECT_NEAR(back / fwd, 0.09f, 0.01f);
  EXPECT_GT(v[35 + 17], 0.0f);
}

TEST_F(Backward, NothingRunsWithoutReflectionCellsOrWithoutTheOption) {
  struct Case {
    const char* name;
    std::string cards, dep;
  };
  for (const Case& c : {Case{"no option", "", ""},
                        Case{"no wall", "WV_BWD_REFLECTION CONSTANT\n", wavetest::flat_depth(20, 5, 10.0f, 10.0f)}}) {
    tqr::WAVEMODEL_DEFAULT();
    const std::string out = run_case(20, 5, c.cards, c.dep);
    EXPECT_EQ(out.find("Backward Reflection"), std::string::npos) << c.name << out;
    EXPECT_FLOAT_EQ(g_wm.wmhgtref(10, 3), 0.0f) << c.name;
  }
}

}  // namespace

namespace {

// A 30-column channel with a current growing along i (0.01 m/s per column): the reflected sweep
// mirrors the currents, and the selected-heights line still shows the cell's own current.
TEST(BackwardRun, SelectedHeightsReadTheCellsOwnCurrentAfterTheMirror) {
  tqrtest::TempDir dir;
  const int ni = 30, nj = 5;
  dir.write("case.sim", wavetest::sim_text("CURR  case.cur\n"));
  dir.write("case.opt",
            "TQR_WAVE_STD 2\nWV_BWD_REFLECTION CONSTANT\nWV_CURRENT_TYPE MULTIPLE\n"
            "WV_OBSERVATION_CELLS 1 10 3\nEND_PARAMETERS\n");
  dir.write("case.dep", channel(ni, nj));
  dir.write("case.spc", beach_spectrum());
  std::ostringstream cur;
  cur << ni << " " << nj << "\n1\n";
  for (int j = 0; j < nj; ++j)
    for (int i = 1; i <= ni; ++i) cur << 0.01f * static_cast<float>(i) << " 0" << (i < ni ? " " : "\n");
  dir.write("case.cur", cur.str());
  const auto r = tqrtest::run_tqr2d(dir.str(), {"case.sim", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains_in_order(r.out, {" *** Backward Reflection Calculation ***\n",
                                        " Calc. Backward Reflection at 1\n",
                                        " Calc. Backward Reflection at 26\n"}))
      << r.out;
  const auto sel = read_lines(dir.path() / "selhts.out");
  ASSERT_EQ(sel.size(), 1u);
  ASSERT_EQ(sel[0].size(), 119u) << sel[0];
  // W: mean of |u| x depth over columns 1 to 10 = 10 m x 0.055 m/s; U and V of cell 10 itself.
  EXPECT_EQ(sel[0].substr(98), "   0.55   0.10   0.00") << sel[0];
}

}  // namespace
