// "setup.dat": the first pass of a full-plane record writes its set-up, maximum water level and
// breaking index turned by a half turn; the second pass reads and merges them.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"
#include "utilities/fortfmt.h"
#include "wave_fixture.h"

namespace fs = std::filesystem;
using tqr::g_wm;
using tqrtest::contains_in_order;
using tqrtest::read_lines;

namespace {

class PassExchange : public wavetest::WaveCase {
 protected:
  void SetUp() override {
    WaveCase::SetUp();
    g_wm.wmnic = 3;
    g_wm.wmnjc = 20;
    g_wm.irs = 2;
    g_wm.wmsetup.resize(3, 20);
    g_wm.wmmaxwl.resize(3, 20);
    g_wm.wmbrkidx.resize(3, 20);
  }
  void pass(int p) {
    g_wm.ipass = p;
    tqr::wave_pass_exchange();
  }
};

TEST_F(PassExchange, FirstPassWritesEachFieldTurnedByAHalfTurn) {
  for (int j = 1; j <= 20; ++j)
    for (int i = 1; i <= 3; ++i) {
      g_wm.wmsetup(i, j) = static_cast<float>(i) + 0.01f * static_cast<float>(j);
      g_wm.wmmaxwl(i, j) = -0.5f;
      g_wm.wmbrkidx(i, j) = i == 2 ? 1 : 0;
    }
  g_wm.wmidate1 = 2025061;
  g_wm.wmidate2 = 51200;
  pass(1);
  const auto lines = read_lines(dir.path() / "setup.dat");
  // Date line, then 3 blocks of 3 groups of two lines (16 values, then 4).
  ASSERT_EQ(lines.size(), 1u + 3u * 3u * 2u);
  EXPECT_EQ(std::stoll(lines[0]), 202506151200LL);
  std::string g1;
  for (int j = 20; j >= 5; --j) g1 += tqr::fmt::F(3.0f + 0.01f * j, 7, 3);
  EXPECT_EQ(lines[1], g1);
  EXPECT_EQ(lines[2], "  3.040  3.030  3.020  3.010");
  EXPECT_EQ(lines[3].substr(0, 14), "  2.200  2.190");
  EXPECT_EQ(lines[7].substr(0, 18), "  -0.5000  -0.5000");
  EXPECT_EQ(lines[14], "    0.    0.    0.    0.");
  EXPECT_EQ(lines[15].substr(0, 12), "    1.    1.");

  // Half-plane records and runs without set-up output leave the file alone.
  fs::remove(dir.path() / "setup.dat");
  pass(0);
  g_wm.irs = 1;
  pass(1);
  EXPECT_FALSE(fs::exists(dir.path() / "setup.dat"));
}

TEST_F(PassExchange, SecondPassKeepsTheLargerValuesAndABreakOfEitherPass) {
  // First pass: set-up 0.3004 at (3, 20), breaking at (3, 19) and (3, 18).
  g_wm.wmsetup(3, 20) = 0.3004f;
  g_wm.wmmaxwl(3, 20) = 1.25f;
  g_wm.wmbrkidx(3, 19) = 1;
  g_wm.wmbrkidx(3, 18) = 1;
  g_wm.wmidate1 = 0;
  g_wm.wmidate2 = 7;
  pass(1);
  // Second pass, on the turned grid: cell (i, j) is first-pass cell (4 - i, 21 - j).
  g_wm.wmsetup.fill(0.0f);
  g_wm.wmmaxwl.fill(1.0f);
  g_wm.wmbrkidx.fill(0);
  g_wm.wmsetup(1, 1) = 0.25f;
  g_wm.wmsetup(2, 2) = 0.1f;
  g_wm.wmbrkidx(1, 3) = 1;  // first pass 1 (at (3, 18)), second 1
  g_wm.wmbrkidx(1, 4) = 1;  // first pass 0, second 1
  g_wm.wmidate2 = 99;
  pass(2);
  EXPECT_FLOAT_EQ(g_wm.wmsetup(1, 1), 0.300f);
  EXPECT_FLOAT_EQ(g_wm.wmsetup(2, 2), 0.1f);
  EXPECT_FLOAT_EQ(g_wm.wmmaxwl(1, 1), 1.25f);
  EXPECT_FLOAT_EQ(g_wm.wmmaxwl(2, 2), 1.0f);
  EXPECT_EQ(g_wm.wmbrkidx(1, 2), 1);  // first pass 1, second 0
  EXPECT_EQ(g_wm.wmbrkidx(1, 3), 1);
  EXPECT_EQ(g_wm.wmbrkidx(1, 4), 1);
  EXPECT_EQ(g_wm.wmbrkidx(1, 5), 0);  // neither
  EXPECT_EQ(g_wm.wmidate1, 0);
  EXPECT_EQ(g_wm.wmidate2, 7);

  // A steering run with a short date index stores the cycle number.
  g_wm.isteer = 1;
  g_wm.iidate = 12;
  g_wm.wmidate2 = 7;
  pass(1);
  EXPECT_EQ(std::stoll(read_lines(dir.path() / "setup.dat")[0]), 12);
}

TEST_F(PassExchange, SecondPassWithoutACompleteFileStops) {
  std::string out = tqrtest::stop_text([&] { pass(2); });
  EXPECT_TRUE(contains_in_order(out, {" ERROR: Could not find file: setup.dat\n"})) << out;
  pass(1);
  auto lines = read_lines(dir.path() / "setup.dat");
  lines.resize(10);
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  dir.write("setup.dat", text);
  out = tqrtest::stop_text([&] { pass(2); });
  EXPECT_TRUE(contains_in_order(out, {" ERROR: Error reading file: setup.dat\n", "   Line 10: First-pass maximum water level"}))
      << out;
}

}  // namespace
