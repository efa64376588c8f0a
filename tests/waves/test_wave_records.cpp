// The record files of the output step on a small hand-built record: orientation of the
// breaking-index and radiation-stress records, the set-up rows, the date lines of the set-up,
// total, swell and sea files, and which files a record receives.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "column_fixture.h"
#include "io/ascii_textfile.h"
#include "support/test_support.h"
#include "wave_fixture.h"

using tqr::g_wm;
using tqrtest::read_lines;

namespace {

// An oriented grid of 2 columns by 3 rows (the simulation grid 3 x 2 for imod 1 and 3), 1 m deep,
// heights 1 m, with its depth file; output files opened by name in the case folder.
class Records : public wavetest::WaveCase {
 protected:
  void grid(int imod) {
    wavetest::column_record(2, 3, 3, 1, 1.0f, 5.0f);
    auto& w = g_wm;
    w.imod = imod;
    const bool odd = imod == 1 || imod == 3;
    w.ni0 = odd ? 3 : 2;
    w.nj0 = odd ? 2 : 3;
    w.wmdepmax = 1.0f;
    w.files.dep = dir.write("case.dep", odd ? "3 2 5.0\n1 1 1\n1 1 1\n" : "2 3 5.0\n1 1\n1 1\n1 1\n");
    w.files.wave = "wavfld";
    w.wmcolf1.fill(1);
    w.wmhgt.fill(1.0f);
  }
  void open(tqr::WaveOutFile& f, const std::string& name) {
    tqr::open_or_stop(f.out, name, std::ios::out | std::ios::trunc);
    f.name = name;
  }
  std::vector<std::string> lines(tqr::WaveOutFile& f) {
    f.out.close();
    return read_lines(dir.path() / f.name);
  }
};

std::vector<float> numbers(const std::string& line) {
  std::istringstream s(line);
  std::vector<float> v;
  float x = 0.0f;
  while (s >> x) v.push_back(x);
  return v;
}

TEST_F(Records, RadiationStressPairsInTheSimulationGridsAxes) {
  struct Case {
    int imod, i, j;  // oriented cell that lands on the first value of a line
    size_t line;     // 1 + NJ - J
    float fx, fy;
  };
  // The oriented cell holds wmfx = 1, wmfy = 2.
  for (const Case c : {Case{0, 1, 3, 1, 1, 2}, Case{1, 2, 3, 1, -2, 1}, Case{2, 2, 3, 3, -1, -2},
                       Case{3, 1, 1, 1, 2, -1}}) {
    grid(c.imod);
    g_wm.wmfx(c.i, c.j) = 1.0f;
    g_wm.wmfy(c.i, c.j) = 2.0f;
    open(g_wm.rads, "radstress");
    tqr::wave_radstress_record();
    const auto l = lines(g_wm.rads);
    ASSERT_EQ(l.size(), c.imod % 2 == 1 ? 3u : 4u) << c.imod;
    EXPECT_EQ(l[0], "       0");
    const auto v = numbers(l.at(c.line));
    ASSERT_EQ(v.size(), c.imod % 2 == 1 ? 6u : 4u) << c.imod;
    EXPECT_EQ(v[0], c.fx) << c.imod;
    EXPECT_EQ(v[1], c.fy) << c.imod;
    float rest = 0.0f;
    for (size_t k = 1; k < l.size(); ++k)
      for (float x : numbers(l[k])) rest += std::fabs(x);
    EXPECT_EQ(rest, 3.0f) << c.imod;
  }
}

TEST_F(Records, BreakingIndicesFollowTheOrientation) {
  for (int imod : {3, 1}) {
    grid(imod);
    for (int j = 1; j <= 3; ++j) g_wm.wmbrkidx(1, j) = 1;  // oriented column 1
    open(g_wm.brk, "break");
    tqr::wave_breaking_index_record();
    const auto l = lines(g_wm.brk);
    ASSERT_EQ(l.size(), 3u);
    // imod 3: column 1 is the first row of the record (J = NJ); imod 1: the last.
    EXPECT_EQ(l[imod == 3 ? 1 : 2], "    1    1    1") << imod;
    EXPECT_EQ(l[imod == 3 ? 2 : 1], "    0    0    0") << imod;
  }
}

TEST_F(Records, SetupRowsAndTheirDateLine) {
  grid(0);
  auto& w = g_wm;
  w.irs = 2;
  w.irunup = 2;
  w.wmsetup(1, 3) = -0.002f;
  w.wmdir(1, 3) = 30.0f;
  w.wmsetup(2, 3) = 0.0f;
  w.wmdir(2, 3) = 30.0f;
  w.wmhs(2, 3) = 20000.0f;  // the output step forms wmhgt from the sweep's heights
  open(w.setup, "setup.wav");
  open(w.wave, "wavfld");
  tqr::OUTFILE_INLINE();
  const auto l = lines(w.setup);
  ASSERT_EQ(l.size(), 1u + 3u * 3u);
  EXPECT_EQ(l[0], "       0");
  EXPECT_EQ(l[1], " -0.002  0.000");  // row J = 3 first
  // Maximum water level: H / 2 - 0.002 on the first cell, 10000 m (nine asterisks) on the second.
  EXPECT_EQ(l[4], "   0.4980*********");
  EXPECT_EQ(l[7], " -150.   30.");

  // With a negative kout neither the set-up rows nor the radiation-stress record are written.
  grid(0);
  w.irs = 2;
  w.kout = -3;
  open(w.setup, "setup.wav");
  open(w.rads, "radstress");
  open(w.wave, "wavfld");
  tqr::OUTFILE_INLINE();
  EXPECT_TRUE(lines(w.setup).empty());
  EXPECT_TRUE(lines(w.rads).empty());
  EXPECT_EQ(lines(w.wave).size(), 1u + 3u * 3u);
}

TEST_F(Records, DateLinesOfSteeringRuns) {
  struct Case {
    int isteer, idate1, idate2;
    std::string setup, seaswell;
  };
  const std::string steer = std::string(12, ' ') + "7";  // the steering index in free format
  // Twelve-digit indices 202406151200 and 202406101200 are written as one blank and the digits.
  for (const Case& c : {Case{1, 0, 1200, steer, steer}, Case{1, 0, 51200, "   51200", "    51200"},
                        Case{0, 0, 1200, "    1200", "     1200"},
                        Case{0, 2024061, 51200, " 202406151200", " 202406151200"},
                        Case{0, 2024061, 1200, " 202406101200", " 202406101200"}}) {
    grid(0);
    auto& w = g_wm;
    w.irs = 2;
    w.iwet = -2;
    w.isteer = c.isteer;
    w.iidate = 7;
    w.wmidate1 = c.idate1;
    w.wmidate2 = c.idate2;
    open(w.setup, "setup.wav");
    open(w.total, "total.wav");
    open(w.wave, "wavfld");
    tqr::OUTFILE_INLINE();
    EXPECT_EQ(lines(w.setup).at(0), c.setup) << c.idate2;
    EXPECT_EQ(lines(w.total).at(0), c.seaswell) << c.idate2;
  }
}

TEST_F(Records, SeaSwellDirectionsTurnedOnlyForTheirOptions) {
  for (int iwet : {-3, -4}) {
    grid(1);
    auto& w = g_wm;
    w.iwet = iwet;
    w.wmdirswell.fill(10.0f);
    w.wmdirsea.fill(-20.0f);
    w.wmhgtswell.fill(1234.0f);  // too wide for 7 columns with 3 decimals
    open(w.swell, "swell.wav");
    open(w.sea, "sea.wav");
    open(w.total, "total.wav");
    open(w.wave, "wavfld");
    tqr::OUTFILE_INLINE();
    const auto s = lines(w.swell), e = lines(w.sea), t = lines(w.total);
    ASSERT_EQ(s.size(), 1u + 3u * 2u) << iwet;
    EXPECT_EQ(s[1], "*********************") << iwet;
    EXPECT_EQ(s[5], iwet == -3 ? " 100.0 100.0 100.0" : "  10.0  10.0  10.0") << iwet;
    EXPECT_EQ(e[5], iwet == -3 ? "  70.0  70.0  70.0" : " -20.0 -20.0 -20.0") << iwet;
    EXPECT_EQ(t.size(), 1u + 3u * 2u) << iwet;
  }
}

}  // namespace
