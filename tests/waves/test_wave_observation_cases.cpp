// Observation output on hand-made record fields: which cell is read for each origin corner, the
// window value W, the turned currents, and which files get lines for each option.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "wave_fixture.h"

namespace fs = std::filesystem;
using tqr::g_wm;
using tqrtest::read_lines;

namespace {

class ObsCase : public wavetest::WaveCase {
 protected:
  // A 20 x 10 record, every cell `depth` deep with 1 m of 8 s waves, one observation cell (I, J)
  // with a spectrum of 1 at 0.10 Hz in direction bin 1; both output files opened.
  void setup(int I, int J, float depth = 2.0f) {
    tqr::WAVEMODEL_DEF& w = g_wm;
    const int ni = 20, nj = 10;
    w.wmnic = ni;
    w.wmnjc = nj;
    w.wmnf = 1;
    w.wmfreq0.resize(4);
    w.wmfreq0(1) = 0.1f;
    w.wmnfw = 1;
    w.wmfreq.resize(4);
    w.wmfreq(1) = 0.1f;
    w.wmnd = w.wmndw = 3;
    w.jstart = 1;
    w.kout = 1;
    w.obscell.resize(2, 1);
    w.obscell(1, 1) = I;
    w.obscell(2, 1) = J;
    w.wmspecout.resize(1, 4, 6);
    w.wmspecout(1, 1, 1) = 1.0f;
    for (auto* a : {&w.wmhgt, &w.wmper, &w.wmdir, &w.wmdtot, &w.wmhgtp1, &w.wmuw, &w.wmvw, &w.wmmaxwl})
      a->resize(ni + 2, nj + 2);
    w.wmbrkidx.resize(ni + 2, nj + 2);
    w.isrunup.resize(ni + 2, nj + 2);
    w.wmhgt.fill(1.0f);
    w.wmper.fill(8.0f);
    w.wmdtot.fill(depth);
    w.obse.name = (dir.path() / "spec.out").string();
    w.obse.out.open(w.obse.name);
    w.selht.name = (dir.path() / "selhts.out").string();
    w.selht.out.open(w.selht.name);
  }
  // Runs the output and returns the selected-heights lines.
  std::vector<std::string> output() {
    tqr::wave_observation_output();
    g_wm.obse.out.close();
    g_wm.selht.out.close();
    return read_lines(dir.path() / "selhts.out");
  }
  static std::string W(const std::string& line) { return line.substr(98, 7); }
  static std::string U(const std::string& line) { return line.substr(105, 7); }
  static std::string V(const std::string& line) { return line.substr(112, 7); }
};

TEST_F(ObsCase, OriginCornerTwoReadsTheTurnedCell) {
  setup(3, 5);
  g_wm.imod = 2;
  g_wm.wmhgt(18, 6) = 1.234f;
  g_wm.wmuw(18, 6) = 0.5f;  // along the oriented i axis: written with its own sign
  const auto sel = output();
  const auto spec = read_lines(dir.path() / "spec.out");
  ASSERT_EQ(spec.size(), 2u);
  EXPECT_EQ(spec[0], "            0    3    5  180   1.234");
  ASSERT_EQ(sel.size(), 1u);
  EXPECT_EQ(sel[0].substr(13, 17), "    3    5  1.234") << sel[0];
  EXPECT_EQ(U(sel[0]), "   0.50") << sel[0];
}

TEST_F(ObsCase, WindowValueAndCurrents) {
  struct Case {
    const char* name;
    int icur, igrav;
    float depth;       // of every cell
    bool mound;        // the cell is in the type-4/5 structure list
    std::string W, U;  // expected fields
  };
  // Cell (16, 5): window columns 2 to 16. Column 1 carries a strong current that the window
  // must leave out.
  const std::vector<Case> cases = {
      {"currents 0.5 m/s on 2 m", 1, 0, 2.0f, false, "   1.00", "   0.50"},
      {"gravity option divides the current", 1, 1, 2.0f, false, "   1.00", "   0.42"},
      {"cell of 0.001 m", 1, 0, 0.001f, false, "   0.00", "   0.50"},
      {"no current, no structure", 0, 0, 2.0f, false, "   0.00", "   0.50"},
      // 9.806^0.55 x 0.18 x 1^1.45 x 8^0.1 for cells that do not break.
      {"no current, a mound cell", 0, 0, 2.0f, true, "   0.78", "   0.50"},
  };
  for (const Case& c : cases) {
    tqr::WAVEMODEL_DEFAULT();
    setup(16, 5, c.depth);
    g_wm.icur = c.icur;
    g_wm.igrav = c.igrav;
    g_wm.wmuw.fill(0.5f);
    for (int j = 1; j <= 10; ++j) g_wm.wmuw(1, j) = 50.0f;
    if (c.mound) {
      g_wm.wmnmound = 1;
      g_wm.wmmndi.resize(1);
      g_wm.wmmndj.resize(1);
      g_wm.wmmndi(1) = 16;
      g_wm.wmmndj(1) = 5;
    }
    const auto sel = output();
    ASSERT_EQ(sel.size(), 1u) << c.name;
    EXPECT_EQ(W(sel[0]), c.W) << c.name << "\n" << sel[0];
    EXPECT_EQ(U(sel[0]), c.U) << c.name << "\n" << sel[0];
    EXPECT_EQ(V(sel[0]), "   0.00") << c.name;
  }
}

TEST_F(ObsCase, OptionsChooseTheFiles) {
  struct Case {
    const char* name;
    int kout, ivoqa;
    size_t spec, sel;  // lines written
  };
  for (const Case& c : {Case{"spectra and heights", 1, 0, 2, 1}, Case{"heights only", -1, 0, 0, 1},
                        Case{"solution file only", 1, 2, 0, 0}}) {
    tqr::WAVEMODEL_DEFAULT();
    setup(3, 5);
    g_wm.kout = c.kout;
    g_wm.ivoqa = c.ivoqa;
    EXPECT_EQ(output().size(), c.sel) << c.name;
    EXPECT_EQ(read_lines(dir.path() / "spec.out").size(), c.spec) << c.name;
  }
}

TEST_F(ObsCase, TwoPassInfragravityPeriod) {
  // Output and model frequencies 0.1 and 0.2 Hz (widths 0.1 Hz), energy 1 in each: m0 = 0.2 and
  // the mean period of this pass 0.2 / 0.03 s; the first pass left `m0` and `T`.
  struct Case {
    const char* name;
    float e, m0, T;
    std::string period;
  };
  for (const Case& c : {Case{"energy in both passes", 1.0f, 0.2f, 20.0f, " 13.33"},
                        Case{"no energy in either pass", 0.0f, 0.0f, 20.0f, "  8.00"}}) {
    tqr::WAVEMODEL_DEFAULT();
    setup(3, 5);
    g_wm.wmnf = g_wm.wmnfw = 2;
    g_wm.wmfreq0(2) = g_wm.wmfreq(2) = 0.2f;
    g_wm.wmspecout(1, 1, 1) = g_wm.wmspecout(1, 2, 1) = c.e;
    g_wm.iview = 1;
    g_wm.igrav = 3;
    g_wm.wmobsm0.resize(1);
    g_wm.wmobstm.resize(1);
    g_wm.wmobsm0(1) = c.m0;
    g_wm.wmobstm(1) = c.T;
    const auto sel = output();
    ASSERT_EQ(sel.size(), 1u);
    EXPECT_EQ(sel[0].substr(30, 6), c.period) << c.name << "\n" << sel[0];
    EXPECT_FALSE(std::isnan(g_wm.wmper(3, 5))) << c.name;
  }
}

}  // namespace
