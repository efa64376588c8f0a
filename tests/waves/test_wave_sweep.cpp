// Complete wave runs: the forward sweep over the plane beach checked against linear theory
// (shoaling, refraction, depth-limited breaking), the wave field file and the result fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"
#include "waves/wave_column.h"
#include "waves/wave_inline.h"
#include "wave_fixture.h"

namespace fs = std::filesystem;
using tqr::g_wm;
using tqrtest::read_file;
using tqrtest::read_lines;

namespace {

// One record of the wave field file: heights, periods and directions by (I, J).
struct Field {
  int ni = 0, nj = 0;
  std::vector<std::string> date;
  std::vector<std::vector<float>> h, t, d;  // [J][I], 1-based J
  float H(int i, int j) const { return h[j][i - 1]; }
  float T(int i, int j) const { return t[j][i - 1]; }
  float D(int i, int j) const { return d[j][i - 1]; }
};

std::vector<float> fixed_fields(const std::string& line, int w) {
  std::vector<float> v;
  for (size_t k = 0; k + w <= line.size(); k += w) v.push_back(std::stof(line.substr(k, w)));
  return v;
}

Field read_field(const fs::path& p, int hw = 6, int tw = 5, int dw = 6) {
  const auto lines = read_lines(p);
  Field f;
  std::istringstream s(lines.at(0));
  s >> f.ni >> f.nj;
  const int per = (f.ni + 15) / 16;
  size_t at = 1;
  f.date.push_back(lines.at(at++));
  for (auto [blk, w] : {std::pair{&f.h, hw}, std::pair{&f.t, tw}, std::pair{&f.d, dw}}) {
    blk->assign(f.nj + 1, {});
    for (int j = f.nj; j >= 1; --j)
      for (int l = 0; l < per; ++l) {
        const auto v = fixed_fields(lines.at(at++), w);
        (*blk)[j].insert((*blk)[j].end(), v.begin(), v.end());
      }
  }
  return f;
}

// Group speed of a 10 s wave on depth h from the exact dispersion root.
double group_speed(double h) {
  const double g = 9.806, om = 2.0 * M_PI / 10.0;
  double k = om * om / g;
  for (int n = 0; n < 200; ++n) k = om * om / (g * std::tanh(k * h));
  return 0.5 * (1.0 + 2.0 * k * h / std::sinh(2.0 * k * h)) * om / k;
}
double wavenumber(double h) {
  const double g = 9.806, om = 2.0 * M_PI / 10.0;
  double k = om * om / g;
  for (int n = 0; n < 200; ++n) k = om * om / (g * std::tanh(k * h));
  return k;
}

// The beach example (120 x 161 cells of 5 m, depth 10 m falling 0.1 m per column, 1 m of 10 s
// waves head-on) in a temporary folder, with these option cards and the energy moved to another
// direction bin when asked.
struct Beach {
  tqrtest::TempDir dir;
  tqrtest::RunResult r;
  explicit Beach(const std::string& cards, bool oblique = false) {
    fs::copy(fs::path(TQR_SOURCE_DIR) / "examples" / "beach", dir.path(), fs::copy_options::recursive);
    dir.write("beach.opt", "TQR_WAVE_STD 2\n" + cards + "END_PARAMETERS\n");
    if (oblique) {
      auto lines = read_lines(dir.path() / "beach.spc");
      // Frequency 3 occupies lines 14-18 of the file (7 values a line): direction bin 18 (0
      // degrees) moves to bin 24 (30 degrees).
      lines.at(15) = "0.0 0.0 0.0 0.0 0.0 0.0 0.0";
      lines.at(16) = "0.0 0.0 71.62 0.0 0.0 0.0 0.0";
      std::string t;
      for (const auto& l : lines) t += l + "\n";
      dir.write("beach.spc", t);
    }
    r = tqrtest::run_tqr2d(dir.str(), {"beach.sim", "--non-interactive"});
  }
  Field field() const { return read_field(dir.path() / "wavfld"); }
};

double depth_of(int i) { return 10.0 - 0.1 * (i - 1); }

TEST(WaveSweep, BeachRunReportsColumnsAndWritesTheWaveField) {
  Beach b("");
  ASSERT_EQ(b.r.status, 0) << b.r.out;
  EXPECT_TRUE(tqrtest::contains_in_order(
      b.r.out, {" Column 1\n", " Average wave height =     1.0000\n", " Column 2\n", " Column 10\n"}))
      << b.r.out.substr(0, 4000);
  const std::string diag = read_file(b.dir.path() / "TQR_DIAG.txt");
  EXPECT_TRUE(tqrtest::contains_in_order(diag, {" Column 10\n", " Average wave height = ", " Column 20\n"}));
  EXPECT_EQ(diag.find(" Column 11\n"), std::string::npos);
  // The sweep stops in the lee half once the strongest row is dry: the beach is dry from
  // column 101 on.
  EXPECT_NE(b.r.out.find(" Column 101\n"), std::string::npos);
  EXPECT_EQ(b.r.out.find(" Column 103\n"), std::string::npos);

  const auto lines = read_lines(b.dir.path() / "wavfld");
  ASSERT_EQ(lines.size(), 1u + 1u + 3u * 161u * 8u);
  EXPECT_EQ(lines[1], "       1");
  EXPECT_EQ(lines[2].size(), 16u * 6u);
  EXPECT_EQ(lines[9].size(), 8u * 6u);  // the 8th line of a row holds the last 8 values
  const Field f = b.field();
  EXPECT_FLOAT_EQ(f.H(1, 81), 1.0f);
  EXPECT_FLOAT_EQ(f.H(110, 81), 0.0f);   // dry
  EXPECT_FLOAT_EQ(f.T(110, 81), 9.1f);   // reset value: the period of the highest bin (0.11 Hz)
  // Directions of the head-on waves: F6.0, 16 to a line.
  std::string zeros;
  for (int k = 0; k < 16; ++k) zeros += "    0.";
  EXPECT_EQ(lines.at(2 + 2 * 161 * 8), zeros);
}

TEST(WaveSweep, ShoalingFollowsLinearTheory) {
  Beach b("WV_BREAKING_FORMULA LIFTING_BREAKING\n");
  ASSERT_EQ(b.r.status, 0) << b.r.out;
  const Field f = b.field();
  const double cg0 = group_speed(10.0);
  for (int i : {21, 41, 51, 61, 71, 81, 86, 91}) {
    const double ks = std::sqrt(cg0 / group_speed(depth_of(i)));
    EXPECT_NEAR(f.H(i, 81), ks, 0.03 * ks) << "column " << i;
  }
  for (int i = 1; i <= 100; ++i) {
    EXPECT_FLOAT_EQ(f.T(i, 81), 10.0f) << i;
    EXPECT_FLOAT_EQ(f.D(i, 81), 0.0f) << i;
  }
}

TEST(WaveSweep, RefractionOnStraightContoursFollowsSnell) {
  Beach b("WV_BREAKING_FORMULA LIFTING_BREAKING\n", true);
  ASSERT_EQ(b.r.status, 0) << b.r.out;
  const Field f = b.field();
  const double s0 = std::sin(30.0 * M_PI / 180.0) / (2 * M_PI / 10.0 / wavenumber(10.0));
  const double cg0 = group_speed(10.0);
  for (int i : {51, 81}) {
    const double h = depth_of(i), c = 2 * M_PI / 10.0 / wavenumber(h);
    const double a = std::asin(s0 * c);
    const double kr = std::sqrt(std::cos(30.0 * M_PI / 180.0) / std::cos(a));
    const double kskr = std::sqrt(cg0 / group_speed(h)) * kr;
    EXPECT_NEAR(f.D(i, 81), a * 180.0 / M_PI, 2.0) << "column " << i;
    EXPECT_NEAR(f.H(i, 81), kskr, 0.03 * kskr) << "column " << i;
  }
}

TEST(WaveSweep, DepthLimitedBreakingOnTheBeach) {
  Beach free("WV_BREAKING_FORMULA LIFTING_BREAKING\n");
  Beach brk("");
  ASSERT_EQ(free.r.status, 0);
  ASSERT_EQ(brk.r.status, 0);
  const Field fu = free.field(), fb = brk.field();
  int imax = 1;
  for (int i = 1; i <= 100; ++i) {
    const double h = depth_of(i), hu = fu.H(i, 81), hb = fb.H(i, 81);
    EXPECT_LE(hb, (0.6 + 0.2 * std::tanh(hu)) * h + 0.006) << "column " << i;
    if (hb > fb.H(imax, 81)) imax = i;
  }
  // Breaking starts before the shoreline and the heights fall towards it.
  EXPECT_LT(imax, 95);
  EXPECT_GT(fb.H(imax, 81), 1.2f);
  for (int i = imax + 1; i <= 100; ++i) EXPECT_LE(fb.H(i, 81), fb.H(i - 1, 81) + 0.005f) << i;
  EXPECT_LT(fb.H(98, 81), 0.4f);
}

}  // namespace

namespace {

TEST(WaveSweep, AdiSolverGivesTheGaussSeidelHeights) {
  Beach gs("WV_BREAKING_FORMULA LIFTING_BREAKING\n");
  Beach adi("WV_BREAKING_FORMULA LIFTING_BREAKING\nWV_MATRIX_SOLVER ADI\n");
  ASSERT_EQ(adi.r.status, 0) << adi.r.out;
  const Field a = adi.field(), g = gs.field();
  for (int i : {21, 41, 51, 61, 71, 81, 86, 91})
    EXPECT_NEAR(a.H(i, 81), g.H(i, 81), 0.01 * g.H(i, 81) + 0.005) << "column " << i;
}

// A run of rows 4..5 with 5 direction bins: a diagonal 1 and right-hand side b everywhere.
struct AdiSystem {
  explicit AdiSystem(float b) {
    tqr::WAVEMODEL_DEFAULT();
    auto& w = g_wm;
    w.jstart = 1;
    w.wmndw = 5;
    w.wmdimj1 = 9;
    w.wmdimj2 = 10;
    w.wmdimd = 5;
    w.wmdx0 = 1.0f;
    w.wmcoef.resize(5, 10);
    w.wmnbr.resize(5, 10);
    w.wmrhs.resize(10);
    w.wmact.resize(9, 5);
    for (int k = 1; k <= 10; ++k) {
      w.wmcoef(1, k) = 1.0f;
      w.wmrhs(k) = b;
    }
  }
  ~AdiSystem() { tqr::WAVEMODEL_DEFAULT(); }
  int solve() {
    int status = -1;
    tqr::ADI_INLINE(7, 4, 5, 10, status);
    return status;
  }
};

TEST(WaveSweep, AdiMarginTargetsAndCaps) {
  {
    AdiSystem s(1.0f);
    // The first row's bin 1 reads its previous row through variable 3: row 4, bin 3.
    g_wm.wmnbr(2, 1) = 3;
    g_wm.wmcoef(2, 1) = -0.5f;
    EXPECT_EQ(s.solve(), 0);
    EXPECT_FLOAT_EQ(g_wm.wmact(4, 1), 1.5f);
    EXPECT_FLOAT_EQ(g_wm.wmact(4, 2), 1.0f);
    EXPECT_FLOAT_EQ(g_wm.wmact(5, 5), 1.0f);
  }
  {
    AdiSystem s(1.0f);
    g_wm.wmnbr(2, 1) = 0;  // no target: the margin stays 0
    g_wm.wmcoef(2, 1) = -0.5f;
    EXPECT_EQ(s.solve(), 0);
    EXPECT_FLOAT_EQ(g_wm.wmact(4, 1), 1.0f);
  }
  // Values beyond 5000 are zeroed while iterating, negative ones too; a system whose start
  // values are all 1e-20 or less is not iterated, and the copy-back zeroes only values above 5000.
  for (auto [b, expect] : {std::pair{6000.0f, 0.0f}, std::pair{-6000.0f, 0.0f}, std::pair{-4000.0f, -4000.0f}}) {
    AdiSystem s(b);
    g_wm.wmrhs(10) = 1.0f;
    EXPECT_EQ(s.solve(), 0);
    EXPECT_FLOAT_EQ(g_wm.wmact(4, 3), expect) << b;
    EXPECT_FLOAT_EQ(g_wm.wmact(5, 5), 1.0f) << b;
  }
  {
    AdiSystem s(-6000.0f);
    EXPECT_EQ(s.solve(), 0);
    EXPECT_FLOAT_EQ(g_wm.wmact(4, 3), -6000.0f);
  }
}

// Every first-row variable reads twice itself as its previous row: the iterate doubles until it
// passes 5000, is zeroed and starts again, so it never settles.
TEST(WaveSweep, AdiReportsTheIterationLimit) {
  for (auto [dx, limit] : {std::pair{0.6f, 500}, std::pair{0.5f, 5000}}) {
    AdiSystem s(1.0f);
    g_wm.wmdx0 = dx;
    for (int k = 1; k <= 5; ++k) {
      g_wm.wmnbr(2, k) = k;
      g_wm.wmcoef(2, k) = -2.0f;
    }
    g_wm.wmact.fill(-7.0f);
    int status = -1;
    const std::string out = tqrtest::capture_stdout([&] { status = s.solve(); });
    EXPECT_EQ(status, 2) << dx;
    std::istringstream line(out);
    std::string a, b, c;
    int col = 0, its = 0;
    line >> a >> b >> c >> col >> its;
    EXPECT_EQ(a + " " + b + " " + c, "ADI TYPE 2") << out;
    EXPECT_EQ(col, 7) << out;
    EXPECT_EQ(its, limit) << out;
    // No copy-back after a failed solve.
    EXPECT_FLOAT_EQ(g_wm.wmact(4, 3), -7.0f);
    EXPECT_FLOAT_EQ(g_wm.wmact(5, 5), -7.0f);
  }
}

}  // namespace

namespace {

class Sweep : public wavetest::WaveCase {
 protected:
  std::string run(const std::string& depth, const std::string& spectra = wavetest::spectra(1),
                  const std::string& cards = "") {
    dir.write("case.sim", wavetest::sim_text());
    dir.write("case.opt", "TQR_WAVE_STD 2\n" + cards + (cards.empty() ? "" : "END_PARAMETERS\n"));
    dir.write("case.dep", depth);
    dir.write("case.spc", spectra);
    return tqrtest::capture_stdout([] { tqr::TQR_WAVE_INLINE(); });
  }
};

// A depth file of ni x nj cells of 10 m, 5 m deep, with column `land` dry in every row.
std::string land_column(int ni, int nj, int land) {
  std::string s = std::to_string(ni) + " " + std::to_string(nj) + " 10.0\n";
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) s += std::string(i == land ? "-2" : "5") + (i < ni ? " " : "\n");
  return s;
}

TEST_F(Sweep, OneColumnGrid) {
  const std::string out = run(wavetest::flat_depth(1, 4, 10.0f, 5.0f));
  EXPECT_NE(out.find(" Column 1\n"), std::string::npos) << out;
  EXPECT_EQ(out.find(" Column 2\n"), std::string::npos) << out;
  EXPECT_GT(g_wm.wmhs(1, 2), 0.05f);
  EXPECT_LT(g_wm.wmhs(1, 2), 5.0f);
}

TEST_F(Sweep, DeepWaterStepsFillTheColumnsBetween) {
  const std::string out = run(wavetest::flat_depth(6, 4, 100.0f, 50.0f));
  EXPECT_TRUE(tqrtest::contains_in_order(out, {" Column 1\n", " Column 2\n", " Column 3\n", " Column 6\n"}))
      << out;
  for (int r = 1; r <= 4; ++r) {
    const double e1 = std::pow(g_wm.wmhs(1, r), 2), e2 = std::pow(g_wm.wmhs(2, r), 2),
                 e3 = std::pow(g_wm.wmhs(3, r), 2);
    EXPECT_NEAR(e2, (e1 + e3) / 2.0, 1e-4 * e1) << r;
    EXPECT_GT(e1, 0.0);
  }
  // A step of two columns (200 m): 300 m would pass the 250 m cap.
  EXPECT_FLOAT_EQ(g_wm.wmper(2, 2), g_wm.wmper(1, 2));
}

// Strong wind over water 25 m deep: single steps up to column 20, then steps of two columns
// (columns 21, 23, ... interpolated).
TEST_F(Sweep, StrongWindStepsTwoColumnsBeyondColumnNineteen) {
  std::string spc = wavetest::spectra(1);
  spc.replace(spc.find("1 0.0 0.0"), 9, "1 12.0 0.0");
  const std::string out =
      run(wavetest::flat_depth(30, 4, 10.0f, 25.0f), spc, "WV_PROPAGATION_TYPE WIND_AND_SPECTRA\n");
  EXPECT_NE(out.find("Wsmag =       12.00000"), std::string::npos);
  EXPECT_NE(out.find(" Column 30\n"), std::string::npos) << out.substr(0, 3000);
  EXPECT_EQ(tqr::g_wm_calls.calc, 20 + 5);  // columns 1..20, then 22, 24, 26, 28, 30
  for (int r = 2; r <= 3; ++r) {
    const double e20 = std::pow(g_wm.wmhs(20, r), 2), e21 = std::pow(g_wm.wmhs(21, r), 2),
                 e22 = std::pow(g_wm.wmhs(22, r), 2);
    EXPECT_GT(e20, 0.0);
    EXPECT_NEAR(e21, (e20 + e22) / 2.0, 1e-4 * e20) << r;
    EXPECT_FLOAT_EQ(g_wm.wmper(21, r), g_wm.wmper(20, r)) << r;
  }
}

// Three columns 5 m deep, then water 100 m deep: after the first shallow columns one solve
// reaches the last column, unless an interior cell of a processed column is dry or breaking, which
// keeps every later solve to one column.
TEST_F(Sweep, DryOrBreakingInteriorCellForcesSingleSteps) {
  struct Case {
    const char* cell;  // depth of cell (2, 3)
    int solves;
  };
  for (const Case c : {Case{"5", 3}, Case{"-2", 10}, Case{"0.3", 10}}) {
    tqr::WAVEMODEL_DEFAULT();
    std::string dep = "10 5 10.0\n";
    for (int j = 5; j >= 1; --j)
      for (int i = 1; i <= 10; ++i)
        dep += std::string(i == 2 && j == 3 ? c.cell : i <= 3 ? "5" : "100") + (i < 10 ? " " : "\n");
    const std::string out = run(dep);
    EXPECT_NE(out.find(" Column 10\n"), std::string::npos) << c.cell;
    EXPECT_EQ(tqr::g_wm_calls.calc, c.solves) << c.cell;
    EXPECT_EQ(g_wm.wmonecol, c.solves == 10 ? 1 : 0) << c.cell;
  }
}

// A column without energy at or beyond the middle of the grid ends the sweep; before the middle
// the sweep goes on (the columns behind the dry one carry a trace of energy from the start values
// of the solution, so it goes on to the last column). The columns not reached keep their reset
// values.
TEST_F(Sweep, ColumnWithoutEnergyEndsTheSweepBeyondTheMiddle) {
  struct Case {
    int land, last;
  };
  for (const Case c : {Case{5, 5}, Case{3, 8}}) {
    tqr::WAVEMODEL_DEFAULT();
    const std::string out = run(land_column(8, 4, c.land));
    const std::string last = " Column " + std::to_string(c.last) + "\n";
    const std::string next = " Column " + std::to_string(c.last + 1) + "\n";
    EXPECT_NE(out.find(last), std::string::npos) << c.land << out;
    EXPECT_EQ(out.find(next), std::string::npos) << c.land;
    EXPECT_GT(g_wm.wmhs(c.land - 1, 2), 0.3f) << c.land;
    const float tmin = 1.0f / 0.12f;
    for (int i = c.last + 1; i <= 8; ++i)
      for (int r = 1; r <= 4; ++r) {
        EXPECT_FLOAT_EQ(g_wm.wmhs(i, r), 0.0f) << i << " " << r;
        EXPECT_FLOAT_EQ(g_wm.wmper(i, r), tmin) << i << " " << r;
        EXPECT_FLOAT_EQ(g_wm.wmdir(i, r), 0.0f) << i << " " << r;
        EXPECT_FLOAT_EQ(g_wm.wmkcell(i, r), 0.0f) << i << " " << r;
        EXPECT_EQ(g_wm.wmbrkidx(i, r), 0) << i << " " << r;
        EXPECT_FLOAT_EQ(g_wm.wmsetup(i, r), 0.0f) << i << " " << r;
      }
  }
}

TEST(WaveSweep, DryRowKeepsNoHeightAndTheShortestPeriod) {
  tqrtest::TempDir dir;
  std::string dep = "6 5 10.0\n";
  for (int j = 5; j >= 1; --j) dep += j == 3 ? "-2 -2 -2 -2 -2 -2\n" : "5 5 5 5 5 5\n";
  dir.write("case.sim", wavetest::sim_text());
  dir.write("case.opt", "TQR_WAVE_STD 2\n");
  dir.write("case.dep", dep);
  dir.write("case.spc", wavetest::spectra(1));
  const auto r = tqrtest::run_tqr2d(dir.str(), {"case.sim", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  const Field f = read_field(dir.path() / "wavfld");
  // The interior columns of the dry row (the record preparation treats the first and the last
  // column as open boundaries).
  for (int i = 2; i <= 5; ++i) {
    EXPECT_FLOAT_EQ(f.H(i, 3), 0.0f) << i;
    EXPECT_FLOAT_EQ(f.T(i, 3), 8.3f) << i;  // 1 / 0.12 Hz, the highest bin
    EXPECT_FLOAT_EQ(f.D(i, 3), 0.0f) << i;
    EXPECT_GT(f.H(i, 2), 0.5f) << i;
    EXPECT_FLOAT_EQ(f.T(i, 2), 10.0f) << i;
  }
}

}  // namespace

namespace {

// Column 2 of a grid of 3 x 3 cells with depth h, one row energy giving the unlimited height H.
float limited_height(float H, float h, int iwvbk, float& brk) {
  tqr::WAVEMODEL_DEFAULT();
  auto& w = g_wm;
  w.wmpi = 3.1415927f;
  w.wmnic = w.wmnjc = 3;
  w.wmdimi1 = w.wmdimj1 = 4;
  w.wmdimi2 = w.wmdimj2 = 5;
  w.wmdimf = 2;
  w.wmdimd = 2;
  w.jstart = w.wmndw = 1;
  w.wmnfw = 1;
  tqr::ALLOCATE_INITIALIZE_VARS(5, 5, 4, 4);
  tqr::ALLOCATE_COLUMN_KERNEL();
  w.wmspcol.resize(5, 2, 2);
  w.wmfpkrow.resize(4);
  w.wmspec1dr.resize(4, 2);
  for (auto* a : {&w.wmfreq, &w.wmtheta, &w.wmsinth, &w.wmcosth}) a->resize(2);
  w.wmfreq(1) = 0.1f;
  w.wmcosth(1) = 1.0f;
  w.wmdth = w.wmpi / 2.0f;
  w.wmtp = 10.0f;
  w.wmhin = 1.0f;
  w.iwvbk = iwvbk;
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 5; ++j) w.wmdnode(i, j) = h + 0.02f * 10.0f * static_cast<float>(2 - i);
  for (int i = 1; i <= 4; ++i) {
    w.wmdxw(i) = w.wmdyw(i) = 10.0f;
    for (int j = 1; j <= 4; ++j) {
      w.wmdtot(i, j) = h;
      w.wmper(i, j) = 10.0f;
      w.wmcode(i, j) = 1;
    }
  }
  for (int r = 1; r <= 3; ++r) {
    w.wmerow(r) = (H / 4.0f) * (H / 4.0f);
    w.wmspcol(r, 1, 1) = w.wmerow(r);
  }
  tqrtest::capture_stdout([] { tqr::wave_column_parameters(2); });
  brk = w.wmbrkidx(2, 2);
  const float hs = w.wmhs(2, 2);
  tqr::WAVEMODEL_DEFAULT();
  return hs;
}

TEST(WaveSweep, DepthLimitOfACell) {
  struct Case {
    float H, h;
    int iwvbk;
    float expect, brk;
  };
  for (const Case c : {Case{2.0f, 1.5f, 0, 1.189f, 1.0f}, Case{1.0f, 1.0f, 0, 0.752f, 1.0f},
                       Case{2.0f, 1.5f, 6, 2.0f, 0.0f}, Case{1.0f, 1.0f, 6, 1.0f, 0.0f},
                       Case{0.5f, 1.5f, 0, 0.5f, 0.0f}}) {
    float brk = -1.0f;
    EXPECT_NEAR(limited_height(c.H, c.h, c.iwvbk, brk), c.expect, 0.0015f) << c.H << " " << c.h << " " << c.iwvbk;
    EXPECT_EQ(brk, c.brk) << c.H << " " << c.h << " " << c.iwvbk;
  }
}

}  // namespace

namespace {

// The record start on a column of 4 rows: one frequency, 6 direction bins holding 1, 2, ..., 6.
// Row factors 2, 1, 1, 0.5 and shifts 0, 2.5, -1.5, -0.004 bins.
struct RecordStart {
  explicit RecordStart(int ibnd) {
    tqr::WAVEMODEL_DEFAULT();
    auto& w = g_wm;
    w.wmnic = 3;
    w.wmnjc = 4;
    w.wmdimi1 = w.wmdimj1 = 4;
    w.wmdimi2 = w.wmdimj2 = 5;
    w.wmdimf = 2;
    w.wmdimd = 7;
    w.jstart = 1;
    w.wmndw = 6;
    w.wmnfw = 1;
    w.ibnd = ibnd;
    w.wmhin = 2.0f;
    w.wmthpk = 0.25f;
    tqr::ALLOCATE_INITIALIZE_VARS(5, 5, 4, 4);
    w.wmspcol.resize(5, 2, 7);
    w.wmspec.resize(2, 7);
    for (int d = 1; d <= 6; ++d) w.wmspec(1, d) = static_cast<float>(d);
    const float fac[] = {2.0f, 1.0f, 1.0f, 0.5f}, sh[] = {0.0f, 2.5f, -1.5f, -0.004f};
    for (int r = 1; r <= 4; ++r) {
      w.wmroww1(r) = fac[r - 1];
      w.wmroww4(r) = sh[r - 1];
    }
    for (int i = 1; i <= 4; ++i) w.wmdxw(i) = 10.0f;
    tqr::INITL_INLINE();
  }
  ~RecordStart() { tqr::WAVEMODEL_DEFAULT(); }
  std::vector<float> row(int r) const {
    std::vector<float> v;
    for (int d = 1; d <= 6; ++d) {
      EXPECT_FLOAT_EQ(g_wm.wmspcolprev(r, 1, d), g_wm.wmspcol(r, 1, d)) << r << " " << d;
      v.push_back(g_wm.wmspcol(r, 1, d));
    }
    return v;
  }
};

TEST(WaveRecordStart, RowFactorsAndDirectionShiftsOfANestedBoundary) {
  using V = std::vector<float>;
  {
    RecordStart s(2);
    EXPECT_EQ(s.row(1), (V{2, 4, 6, 8, 10, 12}));
    // 2 whole bins (the top three pile up in bin 6), then half of each bin moves up one and the
    // half leaving bin 6 is lost.
    EXPECT_EQ(s.row(2), (V{0, 0, 0.5f, 1.5f, 2.5f, 9}));
    // 1 bin down (bins 1 and 2 pile up in bin 1), then half of each bin moves down one.
    EXPECT_EQ(s.row(3), (V{3, 3.5f, 4.5f, 5.5f, 3, 0}));
    EXPECT_EQ(s.row(4), (V{0.5f, 1, 1.5f, 2, 2.5f, 3}));  // a shift below 0.01 bins is none
    for (int r = 1; r <= 4; ++r) {
      EXPECT_FLOAT_EQ(g_wm.wmerowprev(r), 0.25f) << r;  // (2 / 4)^2 on every row
      EXPECT_FLOAT_EQ(g_wm.wmhsrow(r), 2.0f) << r;
      EXPECT_FLOAT_EQ(g_wm.wmdirrow(r), 0.25f) << r;
    }
    EXPECT_FLOAT_EQ(g_wm.wmstep, 10.0f);
  }
  {
    RecordStart s(1);  // factors only
    EXPECT_EQ(s.row(2), (V{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(s.row(4), (V{0.5f, 1, 1.5f, 2, 2.5f, 3}));
  }
}

// A dry cell in the way: the cell behind it is wet again, and the rows beside the shadow spread
// their action over the direction bins (diffraction intensity 1), which raises the heights of the
// next column on a grid of few direction bins (by the growth limit of a column where the height
// upwave is known). Without the spreading nothing grows.
TEST(WaveSweep, CellsBehindADryCell) {
  auto last_columns = [](const std::string& opt, const std::string& dep) {
    tqrtest::TempDir dir;
    dir.write("case.sim", wavetest::sim_text());
    dir.write("case.opt", "TQR_WAVE_STD 2\n" + opt + "END_PARAMETERS\n");
    dir.write("case.dep", dep);
    dir.write("case.spc", wavetest::spectra(1));
    const auto r = tqrtest::run_tqr2d(dir.str(), {"case.sim", "--non-interactive"});
    EXPECT_EQ(r.status, 0) << r.out;
    return read_field(dir.path() / "wavfld");
  };
  // A land row: its cell in the last column is opened as a single dry gap of the exit column.
  std::string row = "6 5 10.0\n";
  for (int j = 5; j >= 1; --j) row += j == 3 ? "-2 -2 -2 -2 -2 -2\n" : "5 5 5 5 5 5\n";
  // One dry cell at (5, 3).
  std::string cell = "7 5 10.0\n";
  for (int j = 5; j >= 1; --j) cell += j == 3 ? "5 5 5 5 -2 5 5\n" : "5 5 5 5 5 5 5\n";
  for (const auto& [dep, ni] : {std::pair{row, 6}, std::pair{cell, 7}}) {
    const Field off = last_columns("WV_DIFFRACTION_INTENSITY 0\n", dep);
    const Field on = last_columns("", dep);
    const int i = 6;  // the first column behind the dry cells in both grids
    EXPECT_GT(off.H(i, 3), 0.3f) << ni;  // wet behind the dry cell
    float incident = 0.0f;
    for (int j = 1; j <= 5; ++j) incident = std::max(incident, off.H(2, j));
    for (int j = 1; j <= 5; ++j) {
      EXPECT_LE(off.H(i, j), incident + 0.05f) << ni << " " << j;
      if (j == 3) {
        EXPECT_GT(on.H(i, j), off.H(i, j) + 0.3f) << ni;
      } else {
        // Rows with 0.5 m or more upwave may grow by at most about 15 % a column without wind.
        EXPECT_GT(on.H(i, j), off.H(i, j) + 0.05f) << ni << " " << j;
        EXPECT_LE(on.H(i, j), std::sqrt(1.32f) * (on.H(i - 1, j) + 0.005f) + 0.005f) << ni << " " << j;
      }
    }
  }
}

}  // namespace
