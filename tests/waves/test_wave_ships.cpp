// Ship wakes: the ship file, the wakes the first pass of a full-plane record adds, and real runs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "support/test_support.h"
#include "wave_fixture.h"

namespace fs = std::filesystem;
using tqr::g_wm;
using tqrtest::contains_in_order;
using tqrtest::read_lines;

namespace {

class ShipFile : public wavetest::WaveCase {
 protected:
  void load(const std::string& text) {
    tqrtest::capture_stdout([&] { load_raw(text); });
  }
  void load_raw(const std::string& text) {
    g_wm.files.shipw = dir.write("ships.txt", text);
    tqr::wave_ship_file();
  }
};

TEST_F(ShipFile, ParametersMayRunOverLines) {
  for (const std::string text : {"2\n100 20 5 50 80 15 4 40\n", "2\n100 20 5 50\n80 15 4 40\n", " 2\n100 20\n5 50 80\n15 4 40\n"}) {
    tqr::WAVEMODEL_DEFAULT();
    load(text);
    EXPECT_EQ(g_wm.ishipf, 1);
    ASSERT_EQ(g_wm.nship, 2) << text;
    EXPECT_FLOAT_EQ(g_wm.shippar1(2), 80.0f) << text;
    EXPECT_FLOAT_EQ(g_wm.shippar2(2), 15.0f) << text;
    EXPECT_FLOAT_EQ(g_wm.shippar3(1), 5.0f) << text;
    EXPECT_FLOAT_EQ(g_wm.shippar4(1), 50.0f) << text;
  }
  // Without the file: no ships, nothing opened.
  tqr::WAVEMODEL_DEFAULT();
  g_wm.files.shipw = (dir.path() / "none.txt").string();
  const std::string out = tqrtest::capture_stdout([] { tqr::wave_ship_file(); });
  EXPECT_EQ(g_wm.ishipf, 0);
  EXPECT_FALSE(g_wm.shipin.is_open());
  EXPECT_EQ(out.find("ShipFile"), std::string::npos);
}

TEST_F(ShipFile, BadFilesStop) {
  struct Case {
    std::string text, detail;
  };
  for (const Case& c : {Case{"0\n", "The number of ships must be 1 or more, found 0"},
                        Case{"-2\n1 1 1 1\n", "found -2"}, Case{"x\n", "The number of ships expected"},
                        Case{"2\n100 20 5 50\n80 15\n", "Ship 2: four parameters expected"},
                        Case{"1\n100 20 0 50\n", "Ship 1: parameter 3"}}) {
    tqr::WAVEMODEL_DEFAULT();
    const std::string out = tqrtest::stop_text([&] { load_raw(c.text); });
    EXPECT_TRUE(contains_in_order(out, {" *** ShipFile Found ***\n", " ERROR: Wrong Shiptrack file\n", "ships.txt",
                                        c.detail}))
        << c.text << out;
  }
}

// A first pass on a grid of 41 x 41 cells of 10 m, 10 m deep, with a ship of the given track.
class Wake : public ShipFile {
 protected:
  void grid(float dx1 = 10.0f) {
    const int n = 41;
    g_wm.wmnic = g_wm.wmnjc = n;
    for (tqr::Array2<float>* a : {&g_wm.wmhgtp1, &g_wm.wmperp1, &g_wm.wmdirp1, &g_wm.wmfx, &g_wm.wmfy, &g_wm.wmdtot})
      a->resize(n, n);
    g_wm.wmdtot.fill(10.0f);
    g_wm.wmperp1.fill(5.0f);
    for (tqr::Array1<float>* a : {&g_wm.wmdx, &g_wm.wmdy}) {
      a->resize(n);
      a->fill(10.0f);
    }
    g_wm.wmdx(1) = dx1;
    g_wm.wmxedge.resize(n + 1);
    g_wm.wmyedge.resize(n + 1);
    for (int i = 1; i <= n; ++i) {
      g_wm.wmxedge(i + 1) = g_wm.wmxedge(i) + g_wm.wmdx(i);
      g_wm.wmyedge(i + 1) = g_wm.wmyedge(i) + g_wm.wmdy(i);
    }
  }
  // One ship (length 100 m, beam 20 m, draught 2 m) moving 105 m along +x in 10 s to (x2, 205).
  std::string track(float x1, float x2, float t2 = 10.0f / 3600.0f) {
    std::ostringstream s;
    s << "1\n100 20 2 50\n0 " << x1 << " 205\n" << t2 << " " << x2 << " 205\n";
    return s.str();
  }
  std::string wakes() {
    return tqrtest::capture_stdout([] { tqr::wave_ship_wakes(); });
  }
  void wakes_raw() { tqr::wave_ship_wakes(); }
};

TEST_F(Wake, FanBehindTheShip) {
  grid();
  g_wm.wmdtot(10, 19) = 0.05f;  // a cell under 0.1 m inside the fan
  load(track(100.0f, 205.0f));
  const std::string out = wakes();
  EXPECT_TRUE(contains_in_order(out, {"205.0000", "205.0000"})) << out;
  // Ship cell (21, 21); behind it lies -x. Cell offsets (1, -3): 32 m at 108 degrees from the
  // backward direction, inside the near fan (112.5 degrees); (2, -6): 63 m at 108 degrees,
  // outside the far fan (45 degrees); (-2, -6) at 72 degrees likewise; (3, 0) is ahead.
  EXPECT_GT(g_wm.wmhgtp1(21, 21), 0.1f);
  EXPECT_GT(g_wm.wmhgtp1(22, 18), 0.0f);
  EXPECT_GT(g_wm.wmhgtp1(20, 18), 0.0f);
  EXPECT_FLOAT_EQ(g_wm.wmhgtp1(23, 15), 0.0f);
  EXPECT_FLOAT_EQ(g_wm.wmhgtp1(19, 15), 0.0f);
  EXPECT_FLOAT_EQ(g_wm.wmhgtp1(24, 21), 0.0f);
  // Cells of the fan far behind the ship get wake height, but forcing only off the edge.
  EXPECT_GT(g_wm.wmhgtp1(1, 16), 0.0f);
  EXPECT_GT(g_wm.wmhgtp1(2, 16), 0.0f);
  EXPECT_FLOAT_EQ(g_wm.wmhgtp1(10, 19), 0.0f);
  for (int j = 1; j <= 41; ++j) {
    EXPECT_FLOAT_EQ(g_wm.wmfx(1, j), 0.0f) << j;
    EXPECT_FLOAT_EQ(g_wm.wmfy(j, 1), 0.0f) << j;
  }
  float fmax = 0.0f;
  for (int j = 2; j <= 40; ++j) fmax = std::max(fmax, std::fabs(g_wm.wmfx(3, j)) + std::fabs(g_wm.wmfy(3, j)));
  EXPECT_GT(fmax, 0.0f);
  // The wake period is the only period where the cell had no height.
  EXPECT_GT(g_wm.wmperp1(20, 18), 0.5f);
  EXPECT_NE(g_wm.wmperp1(20, 18), 5.0f);
  EXPECT_FLOAT_EQ(g_wm.wmperp1(19, 15), 5.0f);
}

TEST_F(Wake, NothingBeyond1000Metres) {
  grid(2000.0f);  // column 1 is 2000 m wide: its centre lies 1200 m behind the ship
  load(track(2100.0f, 2205.0f));
  wakes();
  EXPECT_GT(g_wm.wmhgtp1(22, 21), 0.1f);
  for (int j = 1; j <= 41; ++j) EXPECT_FLOAT_EQ(g_wm.wmhgtp1(1, j), 0.0f) << j;
  float h2 = 0.0f;
  for (int j = 1; j <= 41; ++j) h2 = std::max(h2, g_wm.wmhgtp1(2, j));
  EXPECT_GT(h2, 0.0f);
}

TEST_F(Wake, AbsentOrDegenerateShipsAddNothing) {
  struct Case {
    std::string name;
    float x1, x2, t2;
    bool warned;
    float depth = 10.0f;  // at the depth cell (22, 22) of the position (205, 205)
  };
  for (const Case& c : {Case{"not yet present", 0.0f, 205.0f, 0.1f, false},
                        Case{"gone", 100.0f, 0.0f, 0.1f, false},
                        Case{"equal times", 100.0f, 205.0f, 0.0f, true},
                        Case{"not moving", 205.0f, 205.0f, 0.1f, true},
                        Case{"dry depth cell", 100.0f, 205.0f, 0.1f, true, 0.0f}}) {
    tqr::WAVEMODEL_DEFAULT();
    grid();
    g_wm.wmdtot(22, 22) = c.depth;
    load(track(c.x1, c.x2, c.t2));
    const std::string out = wakes();
    float hmax = 0.0f, fmax = 0.0f;
    for (int j = 1; j <= 41; ++j)
      for (int i = 1; i <= 41; ++i) {
        hmax = std::max(hmax, g_wm.wmhgtp1(i, j));
        fmax = std::max(fmax, std::fabs(g_wm.wmfx(i, j)));
      }
    EXPECT_FLOAT_EQ(hmax, 0.0f) << c.name;
    EXPECT_FLOAT_EQ(fmax, 0.0f) << c.name;
    EXPECT_EQ(out.find("WARNING: Ship 1 adds no wake") != std::string::npos, c.warned) << c.name << out;
  }
}

TEST_F(Wake, TrackMovesOneLinePerFirstPassAndItsEndStops) {
  grid();
  g_wm.files.shipw = dir.write("ships.txt", "1\n100 20 2 50\n0 100 205\n0.01 205 205\n0.02 310 205\n");
  tqrtest::capture_stdout([] { tqr::wave_ship_file(); });
  EXPECT_TRUE(contains_in_order(wakes(), {"1.000000E-02"}));
  EXPECT_TRUE(contains_in_order(wakes(), {"2.000000E-02", "310.0000"}));
  const std::string out = tqrtest::stop_text([&] { wakes_raw(); });
  EXPECT_TRUE(contains_in_order(out, {" ERROR: End of the ship track reached: ", "ships.txt", "Line 6"})) << out;
}

// Real runs: the flat basin of two opposing seas with a ship crossing it.
TEST(ShipRun, WakesRaiseTheFullPlaneHeightsOnly) {
  auto run = [](const std::string& options) {
    tqrtest::TempDir dir;
    dir.write("case.sim", wavetest::sim_text("SPEC2 case2.spc\n"));
    dir.write("case.opt", "TQR_WAVE_STD 2\n" + options);
    dir.write("case.dep", wavetest::flat_depth(20, 6, 20.0f, 10.0f));
    const std::string rec = "0 0 0 0 0\n0 0 1.5 0 0\n0 0 0 0 0\n";
    dir.write("case.spc", "3 5\n0.08 0.10 0.12\n1 0.0 0.0 0.10 0.0\n" + rec);
    dir.write("case2.spc", "3 5 1\n0.08 0.10 0.12\n1 0.0 0.0 0.10 0.0 0 0 0\n" + rec);
    dir.write("shipwakeinfo.txt", "1\n60 10 2 30\n0 100 65\n0.001 150 65\n");
    auto r = tqrtest::run_tqr2d(dir.str(), {"case.sim", "--non-interactive"});
    std::vector<float> h;
    const auto lines = read_lines(dir.path() / "wavfld");
    for (size_t k = 2; k < lines.size() && h.size() < 120; ++k) {
      std::istringstream s(lines[k]);
      float x = 0.0f;
      while (s >> x) h.push_back(x);
    }
    return std::make_pair(r, h);
  };
  const auto [full, hf] = run("WV_PLANE_DEFINITION FULL-PLANE_WITH_REVERSE_SPECTRA\n");
  ASSERT_EQ(full.status, 0) << full.out;
  EXPECT_TRUE(contains_in_order(full.out, {" *** ShipFile Found ***\n", "1.000000E-03", "150.0000", "65.00000",
                                           "*** Set Local Upper-Right Corner as Origin"}))
      << full.out;
  ASSERT_EQ(hf.size(), 120u);
  EXPECT_GT(*std::max_element(hf.begin(), hf.end()), 0.8f);

  const auto [half, hh] = run("");
  ASSERT_EQ(half.status, 0) << half.out;
  EXPECT_TRUE(contains_in_order(half.out, {" *** ShipFile Found ***\n"})) << half.out;
  EXPECT_EQ(half.out.find("150.0000"), std::string::npos) << half.out;
  ASSERT_EQ(hh.size(), 120u);
  EXPECT_LT(*std::max_element(hh.begin(), hh.end()), 0.8f);
}

}  // namespace
