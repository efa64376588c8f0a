// The output step of a record: result combination, blocked cells, re-orientation and the wave
// field file's layout and number forms.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "support/test_support.h"
#include "utilities/diag_lib.h"
#include "wave_fixture.h"

using tqr::g_wm;
using tqrtest::read_lines;
using wavetest::WaveCase;

namespace {

class Output : public WaveCase {
 protected:
  // An oriented grid of ni x nj cells with the given height, period and direction everywhere.
  void grid(int ni, int nj, float h, float t, float d) {
    auto& w = g_wm;
    w.wmnic = w.wmni = ni;
    w.wmnjc = w.wmnj = nj;
    const int n = std::max(ni, nj) + 2;
    for (auto* a : {&w.wmhs, &w.wmper, &w.wmdir, &w.wmhgt, &w.wmhgtref, &w.wmperref, &w.wmdirref, &w.wmhgtp1,
                    &w.wmperp1, &w.wmdirp1, &w.wmsetup, &w.wmdirswell, &w.wmdirsea})
      a->resize(n, n);
    w.wmhs.fill(h);
    w.wmper.fill(t);
    w.wmdir.fill(d);
    w.wmdepmax = 10.0f;
    w.files.wave = "wavfld";
    // Depths that vary along the rows: the result fields are not made laterally uniform.
    w.wmcolf1.resize(n);
    w.wmcolf1.fill(1);
  }
  void open_wave() {
    tqr::open_or_stop(g_wm.wave.out, "wavfld", std::ios::out | std::ios::trunc);
    g_wm.wave.name = "wavfld";
  }
  std::vector<std::string> written() {
    g_wm.wave.out.close();
    return read_lines(dir.path() / "wavfld");
  }
};

TEST_F(Output, RowsOfSixteenAndSeventeenValues) {
  for (int ni : {16, 17}) {
    grid(ni, 2, 1.25f, 8.0f, 45.0f);
    g_wm.wmhs(1, 2) = 1000.0f;
    open_wave();
    tqr::OUTFILE_INLINE();
    const auto l = written();
    const size_t per = ni == 16 ? 1 : 2;
    ASSERT_EQ(l.size(), 1 + 3 * 2 * per) << ni;
    EXPECT_EQ(l[0], "       0");
    EXPECT_EQ(l[1].substr(0, 12), "******  1.25") << ni;  // row J = 2 first
    EXPECT_EQ(l[1].size(), 16u * 6u);
    if (ni == 17) {
      EXPECT_EQ(l[2], "  1.25");
    }
    EXPECT_EQ(l[1 + 2 * per].substr(0, 10), "  8.0  8.0");
    EXPECT_EQ(l[1 + 4 * per].substr(0, 12), "   45.   45.");
  }
}

TEST_F(Output, NumberFormsByDepthOptionsAndOrigin) {
  grid(2, 1, 1.2345f, 7.25f, -120.0f);
  g_wm.wmdepmax = 1.0f;
  g_wm.irs = 2;
  // The set-up output re-reads the depth file.
  g_wm.ni0 = 2;
  g_wm.nj0 = 1;
  g_wm.files.dep = dir.write("dep.in", "2 1 5.0\n1.0 1.0\n");
  g_wm.wmdtot.resize(4, 4);
  g_wm.wmcode.resize(4, 4);
  open_wave();
  tqr::OUTFILE_INLINE();
  auto l = written();
  EXPECT_EQ(l[1], "  1.235  1.235");  // 3 decimals with the set-up output
  EXPECT_EQ(l[2], "  7.2  7.2");
  EXPECT_EQ(l[3], " -100. -100.");     // clipped to -99.9 in a half-plane run
  EXPECT_FLOAT_EQ(g_wm.wmdir(1, 1), -99.9f);

  grid(2, 1, 1.2345f, 7.25f, 10.0f);
  g_wm.wmdepmax = 0.8f;
  g_wm.irs = 0;
  g_wm.imod = 2;
  g_wm.wmidate2 = 99999999;
  open_wave();
  tqr::OUTFILE_INLINE();
  l = written();
  EXPECT_EQ(l[0], "99999999");
  EXPECT_EQ(l[1], "  1.235  1.235");
  EXPECT_EQ(l[2], "  7.250  7.250");
  EXPECT_EQ(l[3], " 190.0 190.0");

  grid(1, 1, 1.0f, 7.0f, 0.0f);
  g_wm.wmidate1 = 2024061;  // 202406101200: remainder below 10000
  g_wm.wmidate2 = 1200;
  open_wave();
  tqr::OUTFILE_INLINE();
  EXPECT_EQ(written()[0], " 202406101200");
}

TEST_F(Output, SecondPassMergesTheTurnedFirstPass) {
  grid(3, 2, 3.0f, 8.0f, 0.0f);
  g_wm.iview = 1;
  g_wm.ipass = 1;
  g_wm.wmhs(1, 1) = 4.0f;
  g_wm.wmper(1, 1) = 12.0f;
  g_wm.wmhs(2, 1) = 0.0f;
  g_wm.wmtmin = 4.0f;
  g_wm.wmhgtref(2, 2) = 1.0f;
  g_wm.wmperref.fill(9.0f);
  g_wm.wmdirref.fill(30.0f);
  tqr::OUTFILE_INLINE();
  EXPECT_FLOAT_EQ(g_wm.wmhgtp1(1, 1), 4.0f);
  EXPECT_FLOAT_EQ(g_wm.wmhgtp1(2, 2), 4.0f);  // the reflected height added
  // The first pass leaves the reflected fields reset for the second.
  EXPECT_FLOAT_EQ(g_wm.wmhgtref(2, 2), 0.0f);
  EXPECT_FLOAT_EQ(g_wm.wmperref(2, 2), 4.0f);
  EXPECT_FLOAT_EQ(g_wm.wmdirref(2, 2), 0.0f);
  g_wm.ipass = 2;
  g_wm.ivoqa = 1;
  g_wm.wmhs.fill(3.0f);
  g_wm.wmper.fill(6.0f);
  g_wm.wmhs(2, 2) = 0.0f;  // mirror of first-pass cell (2, 1), also 0
  tqr::OUTFILE_INLINE();
  EXPECT_FLOAT_EQ(g_wm.wmhgt(3, 2), 5.0f);  // sqrt(3^2 + 4^2), from first-pass cell (1, 1)
  EXPECT_NEAR(g_wm.wmper(3, 2), (12.0 * 16 + 6.0 * 9) / 25.0, 1e-4);
  EXPECT_NEAR(g_wm.wmhgt(1, 1), std::sqrt(18.0), 1e-5);
  EXPECT_FLOAT_EQ(g_wm.wmhgt(2, 2), 0.0f);
  EXPECT_FLOAT_EQ(g_wm.wmper(2, 2), 0.0f);
  // The first pass's waves travel the other way.
  EXPECT_NEAR(std::fabs(g_wm.wmdir(3, 2)), 180.0, 1e-3);
}

TEST_F(Output, BlockedCellsOfTheFirstColumn) {
  grid(3, 6, 2.0f, 8.0f, 0.0f);
  g_wm.wmblock = 1;
  g_wm.ivoqa = 1;
  dir.write("block.dat", "2\n1 5\n2 3\n");
  tqr::OUTFILE_INLINE();
  EXPECT_FLOAT_EQ(g_wm.wmhgt(1, 5), 0.0f);
  EXPECT_FLOAT_EQ(g_wm.wmhgt(2, 3), 2.0f);
  EXPECT_FLOAT_EQ(g_wm.wmhgt(1, 4), 2.0f);
  dir.write("block.dat", "2\n1 5\n");
  const std::string stop = tqrtest::stop_text([] { tqr::OUTFILE_INLINE(); });
  EXPECT_NE(stop.find("block.dat"), std::string::npos) << stop;
  EXPECT_NE(stop.find("Line"), std::string::npos) << stop;
}

TEST_F(Output, FailedWriteStopsNamingTheFile) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  grid(20, 30, 1.0f, 8.0f, 0.0f);
  tqr::open_or_stop(g_wm.wave.out, "/dev/full", std::ios::out);
  g_wm.wave.name = "wavfld";
  const std::string stop = tqrtest::stop_text([] { tqr::OUTFILE_INLINE(); });
  EXPECT_NE(stop.find("Could not write file: wavfld"), std::string::npos) << stop;
  g_wm.wave.out.close();
}

TEST_F(Output, WaveFieldFileMissingForAppending) {
  grid(2, 2, 1.0f, 8.0f, 0.0f);
  g_wm.ivoqa = -1;
  const std::string stop = tqrtest::stop_text([] { tqr::OUTFILE_INLINE(); });
  EXPECT_NE(stop.find("Could not find file: wavfld"), std::string::npos) << stop;
  dir.write("wavfld", "2 2 1.0\n");
  tqr::OUTFILE_INLINE();
  g_wm.wave.out.close();
  EXPECT_EQ(read_lines(dir.path() / "wavfld").size(), 1u + 7u);
}

}  // namespace
