// Full-plane runs with a second wave file, steering-cycle counter files, the nested input
// "nest.dat", and the hot-start skip of spectra already used: real program runs and coupled calls.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "flow/flow.h"
#include "hotstart/hotstart.h"
#include "steering/steer_def.h"
#include "utilities/diag_lib.h"
#include "support/test_support.h"
#include "waves/wave_inline.h"
#include "wave_fixture.h"

namespace fs = std::filesystem;
using tqr::g_wm;
using tqrtest::contains_in_order;
using tqrtest::count_of;
using tqrtest::read_file;
using tqrtest::read_lines;

namespace {

// A spectrum of 3 frequencies (0.08, 0.10, 0.12 Hz) and 5 directions with energy `e` in the
// middle direction at 0.10 Hz. `head` is the record's header line.
std::string spectrum_record(const std::string& head, double e) {
  std::ostringstream s;
  s << head << "\n0 0 0 0 0\n0 0 " << e << " 0 0\n0 0 0 0 0\n";
  return s.str();
}

// Energy of the middle bin that gives height h on a full plane (36-degree bins, 0.02 Hz wide,
// scaled by 5/6 when read).
double full_plane_energy(double h) { return (h / 4.0) * (h / 4.0) / (0.6283185 * 0.02 * 5.0 / 6.0); }

// Second wave file or nested input: header `head`, frequencies, records with the given dates.
std::string point_file(const std::string& head, const std::vector<int>& dates, double e) {
  std::string s = head + "\n0.08 0.10 0.12\n";
  for (int d : dates) s += spectrum_record(std::to_string(d) + " 0.0 0.0 0.10 0.0 0.0 0.0 0.0", e);
  return s;
}

std::string plain_file(const std::vector<int>& dates, double e) {
  std::string s = "3 5\n0.08 0.10 0.12\n";
  for (int d : dates) s += spectrum_record(std::to_string(d) + " 0.0 0.0 0.10 0.0", e);
  return s;
}

// Values of a gridded block of a text file, read in order after `skip` lines.
std::vector<float> numbers_after(const fs::path& p, size_t skip) {
  const auto lines = read_lines(p);
  std::vector<float> v;
  for (size_t k = skip; k < lines.size(); ++k) {
    std::istringstream s(lines[k]);
    float x = 0.0f;
    while (s >> x) v.push_back(x);
  }
  return v;
}

std::string trimmed(const std::string& s) {
  const size_t e = s.find_last_not_of(" \n");
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// A flat 10 m basin of 20 x 6 cells of 20 m with a full-plane plane definition.
struct Basin {
  tqrtest::TempDir dir;
  explicit Basin(const std::string& options, const std::string& sim_extra = "SPEC2 case2.spc\n",
                 const std::string& folder = "") {
    dir.write(folder + "case.sim", wavetest::sim_text(sim_extra));
    dir.write(folder + "case.opt", "TQR_WAVE_STD 2\n" + options);
    dir.write(folder + "case.dep", wavetest::flat_depth(20, 6, 20.0f, 10.0f));
  }
  tqrtest::RunResult run(const std::string& sim = "case.sim") {
    return tqrtest::run_tqr2d(dir.str(), {sim, "--non-interactive"});
  }
};

const std::string kFull = "WV_PLANE_DEFINITION FULL-PLANE_WITH_REVERSE_SPECTRA\n";

TEST(FullPlane, TwoOpposingSeas) {
  Basin b(kFull + "WV_OBSERVATION_CELLS 1 12 3\nWV_RAD_STRESS_OUTPUT STRESS_SETUP_FILES\n");
  b.dir.write("case.spc", plain_file({7}, full_plane_energy(0.5)));
  b.dir.write("case2.spc", point_file("3 5 1", {7}, full_plane_energy(1.0)));
  const auto r = b.run();
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains_in_order(r.out, {" *** 2nd Wave FILE FOUND ***\n", "     Read 2nd wave file\n",
                                        " 2nd Wave File header =           3           5           1\n",
                                        " inside time loop, itms =            1\n",
                                        " inside time loop, itms =            1\n",
                                        " Wave Spc Input Index =", "*** Set Local Upper-Right Corner as Origin\n"}))
      << r.out;
  EXPECT_EQ(r.out.find("end of file encountered"), std::string::npos) << r.out;

  // wavfld: height sqrt(0.5^2 + 1^2), period 10 s, direction 180 (the second pass dominates).
  const auto v = numbers_after(b.dir.path() / "wavfld", 2);
  ASSERT_EQ(v.size(), 3u * 120u);
  for (size_t k = 0; k < 120; ++k) {
    EXPECT_NEAR(v[k], 1.118f, 0.03f * 1.118f) << k;
    EXPECT_NEAR(v[120 + k], 10.0f, 0.05f) << k;
    EXPECT_NEAR(v[240 + k], 180.0f, 0.5f) << k;
  }

  // spec.out: the first-pass block, then the final block of the same cell.
  const auto obs = read_lines(b.dir.path() / "spec.out");
  ASSERT_EQ(obs.size(), 2u + 2u * 4u);
  EXPECT_EQ(obs[2].substr(0, 28), std::string(12, ' ') + "7   12    3    0");
  EXPECT_NEAR(std::stof(obs[2].substr(28)), 0.5f, 0.015f);
  EXPECT_EQ(obs[6].substr(0, 28), std::string(12, ' ') + "7   12    3  180");
  EXPECT_EQ(obs[2].size(), 36u);

  // setup.dat: date index, then three blocks of 20 groups (one line of 6 values each).
  const auto ex = read_lines(b.dir.path() / "setup.dat");
  ASSERT_EQ(ex.size(), 1u + 3u * 20u);
  EXPECT_EQ(std::stoll(ex[0]), 7);

  // A half-plane record with the same output writes no exchange file.
  Basin h("WV_RAD_STRESS_OUTPUT STRESS_SETUP_FILES\n", "");
  h.dir.write("case.spc", wavetest::spectra(1));
  ASSERT_EQ(h.run().status, 0);
  EXPECT_TRUE(fs::exists(h.dir.path() / "setup.wav"));
  EXPECT_FALSE(fs::exists(h.dir.path() / "setup.dat"));
}

TEST(FullPlane, SecondWaveFileEndingEndsTheRun) {
  // Two records in the boundary file, one in the second wave file: the second record's pass 2
  // meets the end of the second wave file.
  Basin b(kFull);
  b.dir.write("case.spc", plain_file({1, 2}, full_plane_energy(0.5)));
  b.dir.write("case2.spc", point_file("3 5", {1}, full_plane_energy(1.0)));
  const auto r = b.run();
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains_in_order(r.out, {" Wave Spc Input Index =", " inside time loop, itms =            2\n",
                                        "end of file encountered reading boundary spectrum\n"}))
      << r.out;
  EXPECT_EQ(count_of(r.out, " Wave Spc Input Index ="), 1u) << r.out;
  // Without the second wave file a spectra-only run is a half-plane run.
  Basin h(kFull, "");
  h.dir.write("case.spc", wavetest::spectra(1));
  const auto rh = h.run();
  ASSERT_EQ(rh.status, 0) << rh.out;
  EXPECT_EQ(rh.out.find("2nd Wave FILE FOUND"), std::string::npos);
  EXPECT_EQ(count_of(rh.out, " inside time loop, itms ="), 2u) << rh.out;
}

// The value of the console line that starts with `prefix` (the first such line).
double line_value(const std::string& out, const std::string& prefix) {
  const size_t p = out.find(prefix);
  if (p == std::string::npos) return -1.0;
  return std::stod(out.substr(p + prefix.size(), out.find('\n', p) - p - prefix.size()));
}

std::string counter(const fs::path& p) {
  const std::string t = trimmed(read_file(p));
  return t.substr(std::min(t.size(), t.find_first_not_of(' ')));
}

// The six reminder lines of a counter file that now holds n.
std::vector<std::string> reminder(const std::string& file, int n) {
  std::ostringstream c;
  c << "      You are in Cycle" << std::setw(12) << n << "\n";
  return {" \n", "  *** Please check Cycle Number ***\n", c.str(), "      Check Cycle Number is correct not!!\n",
          "  *** Modify " + file + " for correct cycle?\n", " \n"};
}

// A steering case in folder run/ of the working folder, nested and full-plane, with a wind file
// (found, then dropped by the spectra-only propagation) and counter files holding 5.
struct Steering : Basin {
  Steering()
      : Basin(kFull + "WV_BOUNDARY_NESTING AVERAGE_SPECTRA\n", "SPEC2 case2.spc\n", "run/") {
    dir.write("run/case.spc", point_file("3 5 1 0.0", {1}, full_plane_energy(0.5)));
    dir.write("run/case2.spc", point_file("3 5 1", {201, 202, 203}, full_plane_energy(1.0)));
    dir.write("wind.dat", "1 1\n");
    for (const char* f : {"wind1.dat", "wave1.dat"}) dir.write(f, "5\n");
  }
  void as(const std::string& name) { fs::rename(dir.path() / "run/case.sim", dir.path() / "run" / name); }
};

TEST(SteeringRun, FirstCycleRestartsEveryCounter) {
  Steering s;
  s.dir.write("nest.dat", point_file("3 5 1 0.0", {101, 102, 103}, full_plane_energy(0.5)));
  s.dir.write("nest1.dat", "5\n");
  s.as("1swsteer.sim");
  const auto r = s.run("run/1swsteer.sim");
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::string> order = {"  *** wind FILE FOUND ***\n", " *** Wind Steering No.1 Cycle ***\n"};
  for (const auto& l : reminder("wind1.dat", 1)) order.push_back(l);
  order.insert(order.end(), {"  *** 2nd Wave FILE FOUND ***\n", " *** 2nd Wave Steering No.1 Cycle ***\n"});
  for (const auto& l : reminder("wave1.dat", 1)) order.push_back(l);
  order.insert(order.end(), {"  *** nest.dat FILE FOUND ***\n", "      Read new nested spectral input file\n",
                             " *** Start Steering No.1 Cycle ***\n"});
  for (const auto& l : reminder("nest1.dat", 1)) order.push_back(l);
  order.insert(order.end(), {" Wave Input Index =     101\n", " isteer,iidate =           1           1\n",
                             " Wave Spc Input Index =",
                             " inside time loop, itms =            2\n"});
  EXPECT_TRUE(contains_in_order(r.out, order)) << r.out;
  // A steering run with nest.dat computes one record and stops cleanly.
  EXPECT_EQ(count_of(r.out, "Wave Input Index ="), 1u) << r.out;
  EXPECT_DOUBLE_EQ(line_value(r.out, " Wave Spc Input Index ="), 201.0);
  EXPECT_EQ(count_of(r.out, "*** Please check Cycle Number ***"), 3u) << r.out;
  for (const char* f : {"wind1.dat", "wave1.dat", "nest1.dat"}) EXPECT_EQ(counter(s.dir.path() / f), "1") << f;
  EXPECT_FALSE(fs::exists(s.dir.path() / "run" / "wind1.dat"));
}

TEST(SteeringRun, SecondCycleAndCycleNumbers) {
  struct Case {
    std::string sim;
    std::vector<int> spec2;  // dates of the second wave file's records
    double used;             // the second-wave record the pass uses
    std::string wave1;       // "wave1.dat" afterwards
    std::string index;       // the record's date line
  };
  for (const Case& c : {
           Case{"2swsteer.sim", {201, 202, 203}, 202, "2", "Wave Input Index =       2"},
           // A second wave file of exactly the skipped record starts again at its first.
           Case{"2swsteer.sim", {201}, 201, "1", "Wave Input Index =       2"},
           // The cycle number before "swsteer" raises the date index; other counts are used.
           Case{"12swsteer.sim", {201, 202, 203, 204, 205, 206, 207}, 206, "6",
                "Wave Input Index =      12"},
       }) {
    Steering s;
    s.dir.write("run/case2.spc", point_file("3 5 1", c.spec2, full_plane_energy(1.0)));
    s.as(c.sim);
    const auto r = s.run("run/" + c.sim);
    ASSERT_EQ(r.status, 0) << c.sim << r.out;
    EXPECT_TRUE(contains_in_order(r.out, {c.index, " Wave Spc Input Index ="})) << c.sim << r.out;
    EXPECT_DOUBLE_EQ(line_value(r.out, " Wave Spc Input Index ="), c.used) << c.sim;
    EXPECT_EQ(counter(s.dir.path() / "wave1.dat"), c.wave1) << c.sim;
    EXPECT_EQ(r.out.find("No.1 Cycle"), std::string::npos) << r.out;
  }
}

TEST(SteeringRun, NestedCounterOutsideSteeringRunsStepsOverOneRecordEachTime) {
  Basin b("WV_BOUNDARY_NESTING AVERAGE_SPECTRA\n", "");
  b.dir.write("case.spc", plain_file({1}, 1.0));
  b.dir.write("nest.dat", point_file("3 5 1 0.0", {101, 102, 103, 104, 105}, 1.0));
  b.dir.write("nest1.dat", "1\n");
  const auto r = b.run();
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains_in_order(r.out, {" *** nest.dat FILE FOUND ***\n", " Wave Input Index =     102\n",
                                        " inside time loop, itms =            2\n",
                                        " Wave Input Index =     104\n"}))
      << r.out;
  EXPECT_EQ(count_of(r.out, "Wave Input Index ="), 2u) << r.out;
  EXPECT_EQ(counter(b.dir.path() / "nest1.dat"), "2");
}

// The nested header's azimuth is brought onto the wave grid's branch.
class NestedStart : public wavetest::WaveCase {};

TEST_F(NestedStart, AzimuthBranch) {
  struct Case {
    float grid, nest, expect;
  };
  for (const Case c : {Case{350, 5, 365}, Case{5, 355, -5}, Case{340, 20, 20}, Case{20, 340, 340}}) {
    tqr::WAVEMODEL_DEFAULT();
    std::ostringstream head;
    head << "TQR       0.0 0.0 " << c.grid << "\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n";
    dir.write("case.sim", head.str());
    dir.write("case.opt", "TQR_WAVE_STD 2\nWV_BOUNDARY_NESTING AVERAGE_SPECTRA\n");
    dir.write("case.dep", wavetest::flat_depth(6, 4, 10.0f, 5.0f));
    std::ostringstream n;
    n << "3 5 1 " << c.nest;
    dir.write("case.spc", point_file(n.str(), {1}, 1.0));
    tqrtest::capture_stdout([] { tqr::wave_startup(); });
    EXPECT_FLOAT_EQ(g_wm.nestazim, c.expect) << c.grid << " " << c.nest;
  }
}

// A coupled call that continues a hot-started flow run.
class HotSkip : public wavetest::WaveCase {
 protected:
  void SetUp() override {
    WaveCase::SetUp();
    dir.write("case.sim", wavetest::sim_text());
    dir.write("case.dep", wavetest::flat_depth(6, 4, 10.0f, 5.0f));
    tqr::g_run.couplingmode = 3;
    tqr::g_steer.steercycle = 1;
    tqr::g_steer.steerinterval = 3600.0f;
    tqr::g_hot.coldstart = false;
  }
  void TearDown() override {
    tqr::g_steer.steercycle = 0;
    tqr::g_steer.steerinterval = -1.0f;
    tqr::g_hot.coldstart = true;
    tqr::g_time.timesec = 0.0f;
    WaveCase::TearDown();
  }
  std::string call(float timesec) {
    tqr::g_time.timesec = timesec;
    return tqrtest::capture_stdout([] { tqr::TQR_WAVE_INLINE(); });
  }
};

TEST_F(HotSkip, SpectraOfTheSimulatedTimeAreSkipped) {
  struct Case {
    float timesec;
    std::string skipping, itms, index;
  };
  dir.write("case.opt", "TQR_WAVE_STD 2\n");
  dir.write("case.spc", plain_file({11, 12, 13, 14}, 1.0));
  for (const Case& c : {Case{10799.0f, "Skipping            2 spectra", "itms =            3", "13"},
                        Case{1800.0f, "Skipping            0 spectra", "itms =            1", "11"}}) {
    tqr::WAVEMODEL_DEFAULT();
    fs::remove(tqr::g_diag.dgfile);
    const std::string out = call(c.timesec);
    EXPECT_TRUE(contains_in_order(out, {" \n " + c.skipping + "\n", " inside time loop, " + c.itms + "\n",
                                        "Wave Input Index =      " + c.index + "\n"}))
        << out;
    EXPECT_TRUE(contains_in_order(read_file(tqr::g_diag.dgfile), {" \n", " " + c.skipping + "\n"}));
  }
}

TEST_F(HotSkip, NestedInputThatRunsOutStartsAgainAtItsLastRecord) {
  dir.write("case.opt", "TQR_WAVE_STD 2\nWV_BOUNDARY_NESTING AVERAGE_SPECTRA\n");
  dir.write("case.spc", point_file("3 5 1 0.0", {101, 102, 103, 104, 105}, 1.0));
  for (const bool nest_dat : {false, true}) {
    tqr::WAVEMODEL_DEFAULT();
    if (nest_dat) {
      dir.write("case.spc", "garbage\n");
      dir.write("nest.dat", point_file("3 5 1 0.0", {101, 102, 103, 104, 105}, 1.0));
    }
    const std::string out = call(8.0f * 3600.0f);
    EXPECT_TRUE(contains_in_order(out, {"Skipping            8 spectra\n", " \n",
                                        "  *** Reset Input Spectrum to No.           5\n", " \n",
                                        " inside time loop, itms =            9\n",
                                        " Wave Input Index =     105\n"}))
        << nest_dat << out;
  }
  fs::remove(dir.path() / "nest.dat");
  fs::remove(dir.path() / "nest1.dat");

  // No complete record to start again from: the run stops naming the file.
  tqr::WAVEMODEL_DEFAULT();
  dir.write("case.spc", "3 5 1 0.0\n0.08 0.10 0.12\n");
  tqr::g_time.timesec = 3600.0f;
  const std::string out = tqrtest::stop_text([] { tqr::TQR_WAVE_INLINE(); });
  EXPECT_TRUE(contains_in_order(out, {" ERROR: The nested spectral input holds no complete record: ", "case.spc"}))
      << out;
}

}  // namespace

namespace {

// The spectrum files of the nest output cells: "wav.spc" (second pass) and "nst.dat".
class NestSpectrumFiles : public wavetest::WaveCase {
 protected:
  void open_files(const std::string& simfile, int iview) {
    g_wm.simfile = simfile;
    g_wm.iview = iview;
    g_wm.inest = 2;
    g_wm.wmnf = 6;
    g_wm.wmnd = 5;
    g_wm.wmazimuth = 200.0f;
    g_wm.wmfreq0.resize(6);
    const float f[6] = {0.05f, 0.06f, 0.07f, 0.08f, 0.09f, 0.1f};
    for (int i = 1; i <= 6; ++i) g_wm.wmfreq0(i) = f[i - 1];
    tqr::wave_nest_spectrum_files();
    g_wm.wavspc.out.close();
    g_wm.nstdat.out.close();
  }
  std::vector<std::string> lines(const char* f) { return read_lines(dir.path() / f); }
};

TEST_F(NestSpectrumFiles, HeadersAndLaterCycles) {
  open_files("case.sim", 1);
  auto w = lines("wav.spc");
  ASSERT_EQ(w.size(), 3u);
  std::istringstream h(w[0]);
  int nf = 0, nd = 0, n = 0;
  float az = 0.0f;
  h >> nf >> nd >> n >> az;
  EXPECT_EQ(nf, 6);
  EXPECT_EQ(nd, 5);
  EXPECT_EQ(n, 2);
  EXPECT_FLOAT_EQ(az, 20.0f);  // 200 + 180, below 360
  EXPECT_EQ(w[1], "  0.5000000E-01  0.6000000E-01  0.7000000E-01  0.8000000E-01  0.9000000E-01");
  EXPECT_EQ(w[2], "  0.1000000E+00");
  EXPECT_FALSE(fs::exists(dir.path() / "nst.dat"));
  EXPECT_EQ(g_wm.nstopen, 0);

  // A first cycle creates "nst.dat" with the grid's own azimuth and keeps it open.
  open_files("run/1swsteer.sim", 1);
  auto s = lines("nst.dat");
  ASSERT_EQ(s.size(), 3u);
  EXPECT_NE(s[0].find("200.0000"), std::string::npos) << s[0];
  EXPECT_EQ(g_wm.nstopen, 1);

  // A later cycle appends to both without a header.
  dir.write("wav.spc", "kept\n");
  dir.write("nst.dat", "kept\n");
  open_files("run/3swsteer.sim", 1);
  EXPECT_EQ(lines("wav.spc"), std::vector<std::string>{"kept"});
  EXPECT_EQ(lines("nst.dat"), std::vector<std::string>{"kept"});
  EXPECT_EQ(g_wm.nstopen, 1);

  // A half-plane run leaves "wav.spc" alone.
  fs::remove(dir.path() / "wav.spc");
  open_files("run/3swsteer.sim", 0);
  EXPECT_FALSE(fs::exists(dir.path() / "wav.spc"));
}

}  // namespace
