// Preparation of a forcing record: boundary spectrum, orientation, water level, currents,
// friction and the energy rules, checked on the log and on the record left in WAVEMODEL_DEF.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "support/test_support.h"
#include "waves/wave_inline.h"
#include "wave_fixture.h"

namespace fs = std::filesystem;
using tqr::g_wm;
using tqr::g_wm_calls;
using tqrtest::contains_in_order;
using tqrtest::count_of;
using wavetest::WaveCase;

namespace {

// Fixture for tests that write a small case into `dir`, run start-up on it and then inspect the
// global `g_wm`. The order matters: files first, then `startup()`, then any switch set by hand in
// `g_wm`, then `prepare()`. `run()` replaces the last steps with the complete model. State is
// global, so a test that goes through several cases resets it with `WAVEMODEL_DEFAULT()` before
// each new one.
class Prep : public WaveCase {
 protected:
  // Writes a complete default case. `extra` adds lines to the simulation file, such as "CURR
  // case.cur". Because `case.opt` is written here too, a test that needs other options has to
  // write its own `case.opt` after this call, or it would be replaced by the plain one.
  void write_case(const std::string& spc, const std::string& dep, const std::string& extra = "") {
    dir.write("case.sim", wavetest::sim_text(extra));
    dir.write("case.opt", "TQR_WAVE_STD 2\n");
    dir.write("case.dep", dep);
    dir.write("case.spc", spc);
  }
  // Start-up reads the files already in the folder, so it has to follow `write_case`. Tests set
  // switches such as `iprp`, `ibf` or `icur` after it, so that start-up cannot change them again.
  std::string startup() {
    return tqrtest::capture_stdout([] { tqr::wave_startup(); });
  }
  // The preparation of the first record's only pass, as the driver runs it; false for a calm
  // record.
  bool prepare(std::string& out) {
    // Stays false unless the steps run to the end. The ASSERT and the `return` inside the lambda
    // leave the lambda alone, so a failed read also ends here with false, in addition to its test
    // failure.
    bool computed = false;
    out = tqrtest::capture_stdout([&] {
      // The names ending in `w` are the record's working copies of the start-up values. The steps
      // below may change them, for example when bins are cut or added, so they are reloaded from
      // the originals. A test that changes `iprp` after start-up has it picked up here.
      g_wm.itms = 1;
      g_wm.ipass = 0;
      g_wm.iprpw = g_wm.iprp;
      g_wm.wmnfw = g_wm.wmnf;
      g_wm.wmndw = g_wm.wmnd;
      g_wm.jstart = 1;
      g_wm.ifast = 0;
      // Clears what an earlier record could have left: no energy, ordinary cell codes and a
      // neutral factor of 1 for each row of the boundary.
      g_wm.wmspec.fill(0.0f);
      g_wm.wmcode.fill(1);
      g_wm.wmroww1.fill(1.0f);
      // Cutting, regrouping and adding bins rewrite `wmfreq`, so each preparation starts again
      // from the list in `wmfreq0`.
      for (int i = 1; i <= g_wm.wmnf; ++i) g_wm.wmfreq(i) = g_wm.wmfreq0(i);
      tqr::wave_record_water_level();
      ASSERT_TRUE(tqr::wave_read_spectrum_record());
      tqr::wave_spectrum_bins();
      // A calm record stops here: fields, currents and energy rules are skipped, and `computed`
      // stays false.
      if (!tqr::wave_orient_record()) return;
      tqr::wave_record_fields();
      tqr::wave_corner_currents();
      tqr::wave_energy_rules();
      computed = true;
    });
    return computed;
  }
  // Goes through the model's entry point, which does its own start-up. Values set in `g_wm`
  // beforehand are therefore no way to steer it; tests that use `run()` choose their options in
  // `case.opt`.
  std::string run() {
    return tqrtest::capture_stdout([] { tqr::TQR_WAVE_INLINE(); });
  }
};

// One record of `nf` frequencies and `nd` directions: energy `e` at (frequency k, bin m).
std::string one_record(const std::string& freqs, int nf, int nd, const std::string& head,
                       int k, int m, float e) {
  // Builds the file as a count line, the frequency list, the record header and then one line of
  // `nd` values for each frequency. In the five-number headers used here the first number is the
  // record index, the second the wind speed, the third the wind direction and the fourth the peak
  // frequency. With `e` equal to 0 the record has no wave energy at all.
  std::ostringstream s;
  s << nf << " " << nd << "\n" << freqs << "\n" << head << "\n";
  for (int i = 1; i <= nf; ++i) {
    for (int j = 1; j <= nd; ++j) s << (i == k && j == m ? e : 0.0f) << (j < nd ? " " : "\n");
  }
  return s.str();
}

// Runs the program itself on a copy of the example, so its output stays in the temporary folder.
// The numbers can be traced: of five bins the peak is bin 3, and keeping one neighbour on either
// side leaves 0.09, 0.10 and 0.11 Hz with the peak at bin 2. The peak period is 1/0.10 = 10 s, and
// 10/1.05 gives the 9.52381 printed last.
TEST(WavePrep, BeachRunLogOrder) {
  tqrtest::TempDir dir;
  fs::copy(fs::path(TQR_SOURCE_DIR) / "examples" / "beach", dir.path(), fs::copy_options::recursive);
  const auto r = tqrtest::run_tqr2d(dir.str(), {"beach.sim", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains_in_order(
      r.out,
      {" Wave Input Index =       1\n", " Original 4*sqrt(E) :       1.00000", " m\n",
       " isteer,iidate =           0           0\n", " Wsmag =       0.000000\n",
       " Use friction coef=       0.000000\n", " Total frequency bin =           5\n",
       " Normalized 1-D spec =       0.000000       0.000000       1.000000       0.000000       "
       "0.000000\n",
       " Peak Index=           3", " Renew frequency bin =           3\n",
       " Write frequency bin =   9.000000E-02       0.100000       0.110000\n",
       " New Peak Index=           2", " Truncated 4*sqrt(E) =       1.00000",
       " Check 4*sqrt(E) =       1.00000", " Effect transition between Hs (H_mo) & Hrms (H_mono)\n",
       " Inflation of wave energy (in calculation) by       2.000000\n",
       " *** Completion of Reading Spectrum ***\n", " TS(=TP/1.05)       9.523810\n"}))
      << r.out;
}

// Prepares the same example inside the test process, where the state behind the log can be read.
// The example's simulation file is replaced by a `case.sim` that names the three copied files.
TEST_F(Prep, BeachRecordState) {
  for (const char* f : {"beach.dep", "beach.opt", "beach.spc"})
    fs::copy(fs::path(TQR_SOURCE_DIR) / "examples" / "beach" / f, dir.path() / f);
  dir.write("case.sim", "TQR       0.0 0.0 0.0\nOPTS  beach.opt\nDEP   beach.dep\nSPEC  beach.spc\n");
  startup();
  std::string out;
  ASSERT_TRUE(prepare(out)) << out;
  // One frequency kept around the peak: 0.10 Hz is now bin 2; 0 degrees is bin 18 of 35.
  EXPECT_EQ(g_wm.wmnfw, 3);
  EXPECT_NEAR(g_wm.wmfreq(2), 0.10f, 1e-6f);
  EXPECT_NEAR(g_wm.wmtheta(18), 0.0f, 1e-5f);
  // The log gives 4*sqrt(E) = 1 m, so E = 1/16 = 0.0625, and the inflation by 2 makes it 0.125.
  // The cell thus holds the energy of the whole bin, not a density per hertz and radian.
  EXPECT_NEAR(g_wm.wmspec(2, 18), 0.125f, 1e-4f);
  // Energies are not negative, so a zero sum shows that each of the three neighbours is empty.
  EXPECT_NEAR(g_wm.wmspec(1, 18) + g_wm.wmspec(3, 18) + g_wm.wmspec(2, 17), 0.0f, 1e-9f);
  // This factor undoes the inflation when heights are formed: sqrt(8) * sqrt(0.125) = 1 m, the
  // height that was read.
  EXPECT_NEAR(g_wm.wmhfac, std::sqrt(8.0f), 1e-5f);
  // The deep-water wavelength g*T^2/(2*pi), taken with the shortened period 9.5238 s: 9.806 *
  // 90.70 / 6.2832 = 141.56 m. The full 10 s would give about 156 m.
  EXPECT_NEAR(g_wm.wml0, 141.5f, 0.1f);
  EXPECT_EQ(g_wm.imod, 0);
  // Land cells of the last rows, and the friction floor.
  EXPECT_FLOAT_EQ(g_wm.wmdtot(120, 1), -2.0002f);
  EXPECT_FLOAT_EQ(g_wm.wmdtot(1, 1), 10.0f);
  // The log reports a coefficient of 0, yet the cell holds 0.001.
  EXPECT_FLOAT_EQ(g_wm.wmfric(5, 5), 0.001f);
}

// A date index has twelve digits, too many for a 32-bit integer, so it is kept in two parts.
// 202501100930 becomes 2025011 and 930, and the second part has to be padded to five digits
// (00930) when the text is put together, or two digits would be lost. A first part of 0 marks a
// plain number, printed in a width of 8.
TEST(WavePrep, DateIndexForms) {
  struct Case {
    int d1, d2;
    const char* text;
  };
  // 202501100930 and 202501011200 split at 1e5, and a plain record number.
  for (const Case c : {Case{2025011, 930, " 202501100930"}, Case{2025010, 11200, " 202501011200"},
                       Case{0, 7, "       7"}}) {
    EXPECT_EQ(tqr::wave_date_index(c.d1, c.d2), c.text);
  }
  // One leading blank and twelve digits. The first part fills a width of 8 and the second a width
  // of 5.
  EXPECT_EQ(tqr::wave_date_index(2025011, 930).size(), 13u);
  EXPECT_EQ(tqr::wave_date_index(2025010, 11200).substr(0, 8), " 2025010");
}

// Follows the split from the header text to the two stored parts and back to the log line. The
// result of `prepare` is not needed, because the index is logged and stored while the record is
// read.
TEST_F(Prep, DateIndexOfRecordHeaders) {
  write_case(one_record("0.08 0.10 0.12", 3, 5, "202501100930 0 0 0.1 0", 2, 3, 2.5f),
             wavetest::flat_depth(4, 3, 10.0f, 5.0f));
  startup();
  std::string out;
  prepare(out);
  EXPECT_NE(out.find(" Wave Input Index = 202501100930\n"), std::string::npos) << out;
  EXPECT_EQ(g_wm.wmidate1, 2025011);
  EXPECT_EQ(g_wm.wmidate2, 930);
}

// Three headers that must stop the run: a single frequency, frequencies that do not ascend, and a
// first frequency of 0. The message has to carry the file name and a line number, so that a user
// can find the place.
TEST_F(Prep, BadSpectrumHeadersStopNamingFileAndLine) {
  for (const std::string bad : {"1 5\n0.1\n", "3 5\n0.08 0.12 0.10\n", "3 5\n0.0 0.1 0.2\n"}) {
    write_case(bad, wavetest::flat_depth(4, 3, 10.0f, 5.0f));
    const std::string o = tqrtest::stop_text([] { tqr::TQR_WAVE_INLINE(); });
    EXPECT_TRUE(contains_in_order(o, {" ERROR: Invalid header of the boundary spectrum file", "case.spc, line "}))
        << bad << o;
  }
}

TEST_F(Prep, DirectionBinsHalfAndFullPlane) {
  // 35 bins, half plane: 5 degrees from -85 to 85.
  write_case(one_record("0.08 0.10 0.12", 3, 35, "1 0 0 0.1 0", 2, 18, 2.5f),
             wavetest::flat_depth(4, 3, 10.0f, 5.0f));
  startup();
  std::string out;
  prepare(out);
  // Radians per degree, kept in a local because the state is reset halfway through the test.
  const float rad = g_wm.wmrad;
  EXPECT_NEAR(g_wm.wmdth / rad, 5.0f, 1e-4f);
  EXPECT_NEAR(g_wm.wmtheta(1) / rad, -85.0f, 1e-3f);
  EXPECT_NEAR(g_wm.wmtheta(35) / rad, 85.0f, 1e-3f);

  // 36 bins, full plane: -87.5 to 87.5 and the matrix scaled by 36/37.
  tqr::WAVEMODEL_DEFAULT();
  write_case(one_record("0.08 0.10 0.12", 3, 36, "1 0 0 0.1 0", 2, 18, 3.7f),
             wavetest::flat_depth(4, 3, 10.0f, 5.0f));
  startup();
  g_wm.iview = 1;
  // The steps are called by hand, and orientation and energy rules are left out, because the
  // inflation of the energy would hide the 36/37 factor checked below.
  out = tqrtest::capture_stdout([] {
    g_wm.itms = 1;
    // Starts at 1 on purpose: the 0 expected at the end can then only come from the spectrum step.
    g_wm.ipass = 1;
    g_wm.iprpw = g_wm.iprp;
    g_wm.wmnfw = g_wm.wmnf;
    g_wm.wmndw = g_wm.wmnd;
    g_wm.jstart = 1;
    for (int i = 1; i <= g_wm.wmnf; ++i) g_wm.wmfreq(i) = g_wm.wmfreq0(i);
    ASSERT_TRUE(tqr::wave_read_spectrum_record());
    tqr::wave_spectrum_bins();
  });
  EXPECT_NEAR(g_wm.wmtheta(1) / rad, -87.5f, 1e-3f);
  EXPECT_NEAR(g_wm.wmtheta(36) / rad, 87.5f, 1e-3f);
  // 3.7 * 36 / 37 = 3.6.
  EXPECT_NEAR(g_wm.wmspec(2, 18), 3.7f * 36.0f / 37.0f, 1e-5f);
  EXPECT_EQ(g_wm.ipass, 0);  // no wind: the record keeps one pass
}

// `iprp` = -1 asks for the fast mode. With 35 directions the record is reduced to 5 bins and
// `ifast` becomes 2. With 36 the request is passed over without a message and the record runs in
// the normal mode.
TEST_F(Prep, FastModeOnlyAtThirtyFiveBins) {
  for (const int nd : {35, 36}) {
    tqr::WAVEMODEL_DEFAULT();
    write_case(one_record("0.08 0.10 0.12", 3, nd, "1 0 0 0.1 0", 2, 18, 2.5f),
               wavetest::flat_depth(4, 3, 10.0f, 5.0f));
    startup();
    g_wm.iprp = -1;
    std::string out;
    prepare(out);
    if (nd == 35) {
      EXPECT_TRUE(contains_in_order(out, {" * FAST MODE SELECTED *\n", " New Total Direction Bins =           5\n"})) << out;
      EXPECT_EQ(g_wm.ifast, 2);
    } else {
      EXPECT_EQ(out.find("FAST MODE"), std::string::npos) << out;
      EXPECT_EQ(g_wm.ifast, 0);
    }
  }
}

TEST_F(Prep, HeightCappedByOffshoreDepth) {
  // 2 m deep offshore: the cap is 1.56 m; a 4 m spectrum is scaled down, a 1 m one is not.
  for (const float hs : {4.0f, 1.0f}) {
    tqr::WAVEMODEL_DEFAULT();
    // Turns a height into the density the file holds. E = hs^2/16 is divided by the bin's 5
    // degrees in radians and by its 0.02 Hz. For hs = 4 m, E is 1 and the density about 573; for 1
    // m it is about 35.8. Several tests below use the same conversion.
    const float e = hs * hs / 16.0f / (5.0f * 3.14159265f / 180.0f) / 0.02f;
    write_case(one_record("0.08 0.10 0.12", 3, 35, "1 0 0 0.1 0", 2, 18, e),
               wavetest::flat_depth(4, 3, 10.0f, 2.0f));
    startup();
    std::string out;
    prepare(out);
    // The cap is 0.78 times the offshore depth: 0.78 * 2 m = 1.56 m. The 4 m spectrum comes out at
    // 1.56 and the 1 m one at 1.0.
    EXPECT_NEAR(g_wm.wmhstart, std::min(hs, 1.56f), 1e-3f) << out;
  }
}

// With no wave energy the wind direction decides which corner becomes the origin. `imod` counts
// the quarter turns, and `newdir` is the wind direction seen from the turned grid: 200 - 180 = 20,
// and -90 + 90 = 0. The cases at 45 and 135 degrees fix the limits: 45 is still unturned, while
// 135 already belongs to the half turn and becomes -45.
TEST_F(Prep, OriginCornerOfWindOnlyRecords) {
  struct Case {
    float dir;
    int imod;
    const char* line;
    float newdir;
  };
  // A depth grid of 4 columns and 3 rows whose cells all differ.
  const std::string dep = "4 3 10\n9 10 11 12\n5 6 7 8\n1 2 3 4\n";
  for (const Case c : {Case{90.0f, 1, "*** Set Local Lower-Right Corner as Origin", 0.0f},
                       Case{45.0f, 0, "*** Set Local Lower-Left Corner as Origin", 45.0f},
                       Case{135.0f, 2, "*** Set Local Upper-Right Corner as Origin", -45.0f},
                       Case{200.0f, 2, "*** Set Local Upper-Right Corner as Origin", 20.0f},
                       Case{-90.0f, 3, "*** Set Local Upper-Left Corner as Origin", 0.0f}}) {
    tqr::WAVEMODEL_DEFAULT();
    std::ostringstream head;
    head << "1 8 " << c.dir << " 0.1 0";
    write_case(one_record("0.08 0.10 0.12", 3, 35, head.str(), 2, 18, 0.0f), dep);
    startup();
    g_wm.iprp = 0;
    // Stops right after the orientation, so that the later steps cannot alter the depths and
    // directions under test.
    const std::string out = tqrtest::capture_stdout([&] {
      g_wm.itms = 1;
      g_wm.ipass = 0;
      g_wm.iprpw = g_wm.iprp;
      g_wm.wmnfw = g_wm.wmnf;
      g_wm.wmndw = g_wm.wmnd;
      g_wm.jstart = 1;
      for (int i = 1; i <= g_wm.wmnf; ++i) g_wm.wmfreq(i) = g_wm.wmfreq0(i);
      ASSERT_TRUE(tqr::wave_read_spectrum_record());
      tqr::wave_spectrum_bins();
      tqr::wave_orient_record();
    });
    EXPECT_NE(out.find(c.line), std::string::npos) << c.dir << out;
    EXPECT_EQ(g_wm.imod, c.imod) << c.dir;
    EXPECT_NEAR(g_wm.wmwdir, c.newdir, 1e-4f) << c.dir;
    // A quarter turn either way exchanges columns and rows, so the 4 x 3 grid becomes 3 x 4. A
    // half turn keeps the counts.
    const bool swapped = c.imod == 1 || c.imod == 3;
    EXPECT_EQ(g_wm.wmni, swapped ? 3 : 4);
    EXPECT_EQ(g_wm.wmnj, swapped ? 4 : 3);
    if (c.imod == 1) {
      // Local (i, j) = input (ni0 + 1 - j, i); column 1 is the wind-only column (0.01 m).
      EXPECT_FLOAT_EQ(g_wm.wmdtot(2, 1), g_wm.wmbathy(4, 2));
      EXPECT_FLOAT_EQ(g_wm.wmdtot(3, 2), g_wm.wmbathy(3, 3));
      EXPECT_FLOAT_EQ(g_wm.wmdtot(1, 3), 0.01f);
    }
    if (c.imod == 2) {
      EXPECT_FLOAT_EQ(g_wm.wmhin, 0.0f);
    }
  }
}

// Neither wind nor wave energy. The output routine is still called once, so the record keeps its
// place in the results, with 0.01 m as the height of each column. The solver's initialisation is
// not called.
TEST_F(Prep, CalmRecordWritesOnlyTheOutput) {
  write_case(one_record("0.08 0.10 0.12", 3, 5, "1 0 0 0.1 0", 2, 3, 0.0f),
             wavetest::flat_depth(2, 3, 10.0f, 5.0f));
  const std::string out = run();
  EXPECT_TRUE(contains_in_order(out, {" Column 1\n", " Average wave height =     0.0100\n",
                                      " Column 2\n", " Average wave height =     0.0100\n"}))
      << out;
  EXPECT_EQ(g_wm_calls.outfile, 1);
  EXPECT_EQ(g_wm_calls.initl, 0);
}

TEST_F(Prep, WaterLevelGapsAndReReadDepth) {
  // Two records; the level file's second block has -999 between two valid cells of a column.
  std::string spc = one_record("0.08 0.10 0.12", 3, 5, "1 0 0 0.1 0", 2, 3, 2.5f);
  // A further record starts directly with its header; the counts and frequencies stand once at the
  // top of the file.
  spc += "2 0 0 0.1 0\n0 0 0 0 0\n0 0 2.5 0 0\n0 0 0 0 0\n";
  write_case(spc, "2 3 10\n5 5\n5 5\n5 5\n", "SUR   case.eta\n");
  dir.write("case.eta", "levels\n1\n0.1 0.1\n0.1 0.1\n0.1 0.1\n2\n0.2 0.3\n-999 0.3\n0.4 900\n");
  run();
  // Record 2: column 1 filled with (0.2 + 0.4)/2, column 2's missing bottom cell taken as 0.
  EXPECT_NEAR(g_wm.wmbathy(1, 2), 5.3f, 1e-5f);
  // The end rows have the depth of the rows next to them, so they take those rows' levels.
  EXPECT_NEAR(g_wm.wmbathy(1, 3), 5.3f, 1e-5f);
  EXPECT_NEAR(g_wm.wmbathy(2, 1), 5.3f, 1e-5f);
  EXPECT_NEAR(g_wm.wmbathy(1, 1), 5.3f, 1e-5f);
}

// Five records share three current fields. They are used as 1, 2, 3, and the remaining records
// both use field 1. This differs from the wind fields, which start a new cycle.
TEST_F(Prep, CurrentFieldsInTurnThenTheFirstAgain) {
  std::string spc = "3 5\n0.08 0.10 0.12\n";
  for (int r = 1; r <= 5; ++r) spc += std::to_string(r) + " 0 0 0.1 0\n0 0 0 0 0\n0 0 2.5 0 0\n0 0 0 0 0\n";
  write_case(spc, wavetest::flat_depth(2, 2, 10.0f, 5.0f), "CURR  case.cur\n");
  std::string cur = "2 2\n";
  // Each line holds one row of cells as pairs u v, so both cells of a row have u = 0.1 and v =
  // 0.2.
  for (int k = 1; k <= 3; ++k) cur += std::to_string(k) + "\n0.1 0.2 0.1 0.2\n0.1 0.2 0.1 0.2\n";
  dir.write("case.cur", cur + "\n  \n");  // blank lines at the end are no index line
  dir.write("case.opt", "TQR_WAVE_STD 2\n");
  // Start-up and record loop are called apart, so that `icur` and `igrav` can be set between them.
  tqrtest::capture_stdout([] { tqr::wave_startup(); });
  g_wm.icur = 1;
  g_wm.igrav = 1;
  const std::string out = tqrtest::capture_stdout([] { tqr::wave_record_loop(); });
  std::vector<std::string> want;
  for (const char* k : {"1", "2", "3", "1", "1"})
    want.push_back(std::string(" Current Index =       ") + k + ".0000000000000000\n");
  EXPECT_TRUE(contains_in_order(out, want)) << out;
  // The ordered search would accept additional index lines, so the count makes sure that each
  // record logs exactly one.
  EXPECT_EQ(count_of(out, " Current Index ="), 5);
  EXPECT_EQ(g_wm.icur, 3);

  // One record read alone: igrav makes the currents 1.2 times the file's values.
  tqr::WAVEMODEL_DEFAULT();
  tqrtest::capture_stdout([] { tqr::wave_startup(); });
  g_wm.icur = 1;
  g_wm.igrav = 1;
  std::string o;
  prepare(o);
  // 1.2 * 0.1 = 0.12 for u and 1.2 * 0.2 = 0.24 for v. The 2 x 2 cells have 3 x 3 corner nodes, so
  // node (3, 3) is the far corner, and it carries the scaled current as well.
  EXPECT_NEAR(g_wm.wmuw(1, 1), 0.12f, 1e-6f) << o;
  EXPECT_NEAR(g_wm.wmvw(2, 2), 0.24f, 1e-6f);
  EXPECT_NEAR(g_wm.wmunode(3, 3), 0.12f, 1e-6f);
}

// The current file declares 2 x 2 cells against a depth grid of 3 x 2. Start-up accepts the case,
// and the stop comes from the record loop.
TEST_F(Prep, CurrentFieldOfTheWrongSizeStops) {
  write_case(wavetest::spectra(1), wavetest::flat_depth(3, 2, 10.0f, 5.0f), "CURR  case.cur\n");
  dir.write("case.cur", "2 2\n1\n0 0 0 0\n0 0 0 0\n");
  tqrtest::capture_stdout([] { tqr::wave_startup(); });
  g_wm.icur = 1;
  const std::string o = tqrtest::stop_text([] { tqr::wave_record_loop(); });
  EXPECT_NE(o.find("ERROR: Current field size does not match depth grid size"), std::string::npos) << o;
}

TEST_F(Prep, FrictionRules) {
  // Constant Darcy-Weisbach 0.1 under 0.6 m waves turns into Manning for the rest of the run.
  const float e = 0.36f / 16.0f / (5.0f * 3.14159265f / 180.0f) / 0.02f;
  write_case(one_record("0.08 0.10 0.12", 3, 35, "1 0 0 0.1 0", 2, 18, e),
             "2 2 10\n5 0.1\n5 0.1\n");
  startup();
  // Code 1 is the constant Darcy-Weisbach coefficient and code 3 the constant Manning one. The
  // number 0.1 itself is kept and is read as Manning's n after the change, hence n^2 = 0.01 below.
  g_wm.ibf = 1;
  g_wm.bf = 0.1f;
  std::string out;
  prepare(out);
  EXPECT_EQ(g_wm.ibf, 3);
  // Manning: n^2 / h^(1/3) with h at least 0.3.
  EXPECT_NEAR(g_wm.wmfric(1, 1), 0.01f / std::cbrt(5.0f), 1e-6f);
  EXPECT_NEAR(g_wm.wmfric(2, 1), 0.01f / std::cbrt(0.3f), 1e-6f);
  EXPECT_NE(out.find(" Use friction coef=       0.100000\n"), std::string::npos) << out;
}

TEST_F(Prep, RegroupingWithLeftoverBin) {
  // Peak 13 (mod 3 = 1): centres 1, 4, .., 28, the first group (S(1) + S(2))/3, and bin 30 joins
  // the last group.
  std::string fr;
  for (int i = 0; i < 30; ++i) fr += std::to_string(0.05 + 0.01 * i) + " ";
  std::ostringstream s;
  s << "30 5\n" << fr << "\n1 0 0 0.17 0\n";
  // The background of 1 is 20% of the peak, above the 5% limit of the tail rule, so the 30 bins
  // reach the regrouping uncut.
  for (int i = 1; i <= 30; ++i) s << "0 0 " << (i == 13 ? 5.0 : (i == 30 ? 3.0 : 1.0)) << " 0 0\n";
  write_case(s.str(), wavetest::flat_depth(3, 3, 10.0f, 50.0f));
  startup();
  std::string out;
  prepare(out);
  // The centres 1, 4, .., 28 make ten groups, and the peak bin 13 is the fifth of them. Each group
  // takes the frequency of its centre, so the last one has 0.05 + 0.27 = 0.32 Hz.
  EXPECT_TRUE(contains_in_order(out, {" New group total frequency bin =          10\n",
                                      " New Peak Index=           5"}))
      << out;
  EXPECT_NEAR(g_wm.wmfreq(1), 0.05f, 1e-6f);
  EXPECT_NEAR(g_wm.wmfreq(10), 0.32f, 1e-6f);
  // Group 1 is (1 + 1)/3; the last is the equal-width mean of 1, 1, 1 plus bin 30 at weight 1/3.
  EXPECT_NEAR(g_wm.wmspec1d(1), 2.0f / 3.0f, 1e-5f);
  EXPECT_NEAR(g_wm.wmspec1d(10), 1.0f + 3.0f / 3.0f, 1e-4f);
}

TEST_F(Prep, RegroupingByThrees) {
  // 30 frequencies 0.05 .. 0.34 Hz; energy in bins 11 to 13 (peak 12) is kept by the tails rule
  // only when wind blows, so the wind case shows the regrouping of all 30 bins.
  std::string fr;
  for (int i = 0; i < 30; ++i) fr += std::to_string(0.05 + 0.01 * i) + " ";
  std::ostringstream s;
  s << "30 5\n" << fr << "\n1 0 0 0.16 0\n";
  // The bins beside the peak hold 1/5 of its value and are kept, which the log confirms with "NO
  // CHANGE OF INPUT SPECTRUM".
  for (int i = 1; i <= 30; ++i) s << "0 0 " << (i == 12 ? 5.0 : 1.0) << " 0 0\n";
  write_case(s.str(), wavetest::flat_depth(3, 3, 10.0f, 50.0f));
  startup();
  std::string out;
  prepare(out);
  // Peak 12 is divisible by 3, so the centres are 3, 6, .., 30. The peak is the fourth centre and
  // keeps its exact frequency of 0.16 Hz, and no bin is left over above.
  EXPECT_TRUE(contains_in_order(out, {" NO CHANGE OF INPUT SPECTRUM\n",
                                      " New group total frequency bin =          10\n",
                                      " New Peak Index=           4"}))
      << out;
  EXPECT_NEAR(g_wm.wmfreq(4), 0.16f, 1e-6f);
}

TEST_F(Prep, StrongWindChangesBreakingForTheRecord) {
  write_case(one_record("0.08 0.10 0.12", 3, 35, "1 12 0 0.1 0", 2, 18, 2.5f),
             wavetest::flat_depth(3, 3, 10.0f, 50.0f));
  startup();
  // 0 lets the wind act on the record; with the 1 of the plain options the 12 m/s in the header
  // would be left out.
  g_wm.iprp = 0;
  std::string out;
  prepare(out);
  EXPECT_EQ(g_wm.iwvbk, 2);
  // A bin is added above the last at half its energy.
  EXPECT_EQ(g_wm.wmnfw, 4);
  // The new bin continues the spacing of the list: 0.12 + 0.02 = 0.14 Hz.
  EXPECT_NEAR(g_wm.wmfreq(4), 0.14f, 1e-6f);
}

}  // namespace

namespace {

class Fields : public Prep {};

// One field as `nj` lines of `ni` pairs u v. Header and index line are left to the caller, so
// several fields can be joined into one file.
std::string wind_field(int ni, int nj, float u, float v) {
  std::ostringstream s;
  for (int j = 0; j < nj; ++j)
    for (int i = 0; i < ni; ++i) s << u << " " << v << (i + 1 < ni ? " " : "\n");
  return s.str();
}

// Two wind fields serve five records in the order 1, 2, 1, 2, 1: after the last field the file is
// used from its start again.
TEST_F(Fields, WindRecordsUsedCyclically) {
  std::string spc = "3 5\n0.08 0.10 0.12\n";
  for (int r = 1; r <= 5; ++r)
    spc += std::to_string(r) + " 0 0 0.1 0\n0 0 0 0 0\n0 0 2.5 0 0\n0 0 0 0 0\n";
  write_case(spc, wavetest::flat_depth(3, 2, 10.0f, 5.0f), "WIND  other.wnd\n");
  dir.write("other.wnd", "3 2\n7\n" + wind_field(3, 2, 1.0f, 0.0f));
  // The working folder's file wins over the simulation file's.
  dir.write("wind.dat", "3 2\n1\n" + wind_field(3, 2, 10.0f, 0.0f) + "2\n" +
                            wind_field(3, 2, 10.0f, 0.0f));
  // Replaces the options written by `write_case`. Without this propagation type the wind file
  // would be announced but not read.
  dir.write("case.opt", "TQR_WAVE_STD 2\nWV_PROPAGATION_TYPE WIND_AND_SPECTRA\n");
  const std::string out = run();
  EXPECT_TRUE(contains_in_order(out, {" *** wind FILE FOUND ***\n", "      Read wind.dat\n"})) << out;
  std::vector<std::string> want;
  for (const char* k : {"1", "2", "1", "2", "1"})
    want.push_back(std::string(" Wind Index =       ") + k + ".0000000000000000\n");
  EXPECT_TRUE(contains_in_order(out, want)) << out;
  EXPECT_EQ(count_of(out, " Wind Index ="), 5);
  // Index 7 stands in `other.wnd`, the file named in the simulation file, so finding it would mean
  // that the wrong file was read.
  EXPECT_EQ(out.find("Wind Index =       7"), std::string::npos);
  // A uniform 10 m/s field: half the mean speed, and the largest cell speed.
  EXPECT_NE(out.find(" Max internal-grid wind (m/sec, deg)=       10.00000"), std::string::npos) << out;
  EXPECT_EQ(count_of(out, "*** Completion of Reading Spectrum ***"), 5);
}

TEST_F(Fields, WindFileAnnouncedButUnusedWithoutWindInput) {
  write_case(wavetest::spectra(1), wavetest::flat_depth(3, 2, 10.0f, 5.0f));
  dir.write("wind.dat", "3 2\n1\n" + wind_field(3, 2, 10.0f, 0.0f));
  const std::string out = run();  // iprp 1: propagation without wind
  EXPECT_NE(out.find(" *** wind FILE FOUND ***"), std::string::npos) << out;
  EXPECT_EQ(out.find("Wind Index"), std::string::npos) << out;
  EXPECT_EQ(g_wm.iwindf, 0);
}

// The second line of the field ends after one of its three pairs. The run must stop and name the
// file and the row instead of going on with a partly filled field.
TEST_F(Fields, WindFileEndingInsideAFieldStops) {
  write_case(wavetest::spectra(1), wavetest::flat_depth(3, 2, 10.0f, 5.0f));
  dir.write("wind.dat", "3 2\n1\n10 0 10 0 10 0\n10 0\n");
  dir.write("case.opt", "TQR_WAVE_STD 2\nWV_PROPAGATION_TYPE WIND_AND_SPECTRA\n");
  const std::string o = tqrtest::stop_text([] { tqr::TQR_WAVE_INLINE(); });
  EXPECT_TRUE(contains_in_order(o, {" ERROR: ", "wind.dat", "Row 2 of 2"})) << o;
}

TEST_F(Fields, FieldFileHeaderChecks) {
  struct Case {
    std::string sim, file, text, opts, error;
  };
  // 10.000001f is one float step above 10. The headers below say 10.0, so the first two cases
  // differ from the depth grid in this last digit alone and show that the cell size is compared
  // exactly. The third case has the wrong number of rows, and the fourth has no friction file.
  const std::string grid = wavetest::flat_depth(3, 2, 10.000001f, 5.0f);
  for (const Case& c :
       {Case{"FREF  f.dat\n", "f.dat", "3 2 10.0\n1 1 1\n1 1 1\n", "WV_FWD_REFLECTION VARIABLE\n",
             "Wrong forward reflection field file"},
        Case{"MUD   m.dat\n", "m.dat", "3 2 10.0\n", "", "Wrong mud field file"},
        Case{"FRIC  r.dat\n", "r.dat", "3 3\n", "WV_BOTTOM_FRICTION VARIABLE_DARCY_WEISBACH\n",
             "Wrong friction field file"},
        Case{"FRIC  r.dat\n", "none.dat", "", "WV_BOTTOM_FRICTION VARIABLE_DARCY_WEISBACH\n",
             " *** Friction File expected but NOT FOUND ***"}}) {
    tqr::WAVEMODEL_DEFAULT();
    write_case(wavetest::spectra(1), grid, c.sim);
    dir.write(c.file, c.text);
    dir.write("case.opt", "TQR_WAVE_STD 2\n" + c.opts);
    const std::string o = tqrtest::stop_text([] { tqr::TQR_WAVE_INLINE(); });
    EXPECT_NE(o.find("ERROR: " + c.error), std::string::npos) << c.error << "\n" << o;
    // The last case depends on this: it expects `r.dat` to be absent, and the case before it has
    // just written that file.
    std::filesystem::remove(dir.path() / c.file);
  }
}

// Variable forward reflection without a field file is no error: `iark` falls back from the
// variable to the constant setting and the run is completed. A missing friction field, by
// contrast, stops the run.
TEST_F(Fields, MissingForwardFileGivesConstantCoefficient) {
  write_case(wavetest::spectra(1), wavetest::flat_depth(3, 2, 10.0f, 5.0f));
  dir.write("case.opt", "TQR_WAVE_STD 2\nWV_FWD_REFLECTION VARIABLE\n");
  const std::string out = run();
  EXPECT_EQ(g_wm.iark, 1);
  EXPECT_NE(out.find("Total forward reflection cells  ="), std::string::npos) << out;
}

TEST_F(Fields, CellCodesBlockedCellsAndSweepStart) {
  // 5 x 5 grid 8 m deep (wmdep1min 8): cell (3, 3) wet with dry (2, 3) and (3, 2) is code 6.
  write_case(wavetest::spectra(1),
             "5 5 10\n8 8 8 8 8\n8 8 8 8 8\n8 -1 8 8 8\n8 8 -1 8 8\n8 8 8 8 8\n");
  // The count, then the cells as column and row: (1, 4) in the offshore column and (4, 4) inside
  // the grid, to show the different treatment of the two.
  dir.write("block.dat", "2\n1 4\n4 4\n");
  startup();
  std::string out;
  tqrtest::capture_stdout([] {});
  bool ok = prepare(out);
  ASSERT_TRUE(ok) << out;
  int first = 0;
  out = tqrtest::capture_stdout([&] {
    // These steps follow the preparation and keep this order: structures, corner depths, then the
    // cell codes, whose function returns the column at which the sweep starts.
    tqr::wave_record_structures();
    tqr::wave_corner_depths();
    first = tqr::wave_record_cells();
  });
  EXPECT_NE(out.find(" *** block.dat FILE FOUND ***"), std::string::npos) << out;
  EXPECT_EQ(g_wm.wmcode(3, 3), 6);
  // The offshore cell gets the blocked code but keeps its 8 m of water, while the inner cell below
  // is also set to zero depth.
  EXPECT_EQ(g_wm.wmcode(1, 4), -1);
  EXPECT_FLOAT_EQ(g_wm.wmdtot(1, 4), 8.0f);  // column 1 is never blocked
  EXPECT_EQ(g_wm.wmcode(4, 4), -1);
  EXPECT_FLOAT_EQ(g_wm.wmdtot(4, 4), 0.0f);
  EXPECT_EQ(first, 1);  // the coded cells are at column 2

  // With a shallow offshore column the sweep starts at column 1 whatever the codes.
  g_wm.wmdep1min = 0.8f;
  tqrtest::capture_stdout([&] { first = tqr::wave_record_cells(); });
  EXPECT_EQ(first, 1);
  g_wm.wmdep1min = 8.0f;
  // From here on the grid is set by hand, so the file has to go, or its two cells would be blocked
  // again.
  std::filesystem::remove(dir.path() / "block.dat");
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 5; ++i) g_wm.wmdtot(i, j) = (i == 4 && j == 3) ? 2.0f : 8.0f;
  // The calls above left codes 6 and -1 in the grid; they would bring the start of the sweep
  // forward.
  g_wm.wmcode.fill(1);
  tqrtest::capture_stdout([&] { first = tqr::wave_record_cells(); });
  EXPECT_EQ(first, 5);  // no coded cell shallower than 5 m in the inner rows
}

}  // namespace

namespace {

class Rules : public Prep {};

// A record with wind but no wave energy gets a very small amount in one cell, so that there is a
// spectrum to work on. It goes to bin 4 (0.4 Hz), the bin nearest to the wind's peak frequency of
// 0.36 Hz, and to direction bin 18, which is the wind's 0 degrees.
TEST_F(Rules, EmptySpectrumSeededFromTheWind) {
  write_case(one_record("0.1 0.2 0.3 0.4 0.5", 5, 35, "1 8 0 0.1 0", 1, 1, 0.0f),
             wavetest::flat_depth(3, 3, 10.0f, 10.0f));
  startup();
  g_wm.iprp = 0;
  tqrtest::capture_stdout([] {
    g_wm.itms = 1;
    g_wm.iprpw = g_wm.iprp;
    g_wm.wmnfw = g_wm.wmnf;
    g_wm.wmndw = g_wm.wmnd;
    g_wm.jstart = 1;
    for (int i = 1; i <= g_wm.wmnf; ++i) g_wm.wmfreq(i) = g_wm.wmfreq0(i);
    ASSERT_TRUE(tqr::wave_read_spectrum_record());
    tqr::wave_spectrum_bins();
  });
  EXPECT_FLOAT_EQ(g_wm.wmspec(4, 18), 1.0e-4f);
  EXPECT_FLOAT_EQ(g_wm.wmspec(3, 18), 0.0f);
  EXPECT_NEAR(g_wm.wmfpw, 0.36f, 1e-6f);
}

TEST_F(Rules, InflationUnderStrongWind) {
  // 3 m waves in the last bin (85 degrees) at 0.1 Hz under 20 m/s wind along j.
  const float e = 9.0f / 16.0f / (5.0f * 3.14159265f / 180.0f) / 0.02f;
  write_case(one_record("0.08 0.10 0.12", 3, 35, "1 20 90 0.1 0", 2, 35, e),
             wavetest::flat_depth(3, 3, 10.0f, 10.0f));
  startup();
  g_wm.iprp = 0;
  std::string out;
  ASSERT_TRUE(prepare(out));
  EXPECT_TRUE(contains_in_order(out, {" Max Windwave(m) =", " *** Inflate incident wave ***\n"})) << out;
  // 20^1.5 / sqrt(0.1 g) / 17.8 times cos^4 of the 5 degrees between wind and waves.
  const float hw = std::pow(20.0f, 1.5f) / std::sqrt(0.9806f) / 17.8f * std::pow(std::cos(5.0f * 3.14159265f / 180.0f), 4.0f);
  EXPECT_NEAR(g_wm.wmhin, hw, 0.01f);
  EXPECT_EQ(g_wm.iwvbk, 2);
}

TEST_F(Rules, SlopeRuleTurnsCrossCurrents) {
  // Depth falls by 0.5 m over each 10 m column; 1 m waves at 0.1 Hz; currents (0.1, -0.5).
  const float e = 1.0f / 16.0f / (5.0f * 3.14159265f / 180.0f) / 0.02f;
  write_case(one_record("0.08 0.10 0.12", 3, 35, "1 0 0 0.1 0", 2, 18, e),
             "3 3 10\n10 9.5 9\n10 9.5 9\n10 9.5 9\n", "CURR  case.cur\n");
  dir.write("case.cur", "3 3\n1\n0.1 -0.5 0.1 -0.5 0.1 -0.5\n0.1 -0.5 0.1 -0.5 0.1 -0.5\n"
                        "0.1 -0.5 0.1 -0.5 0.1 -0.5\n");
  startup();
  g_wm.icur = 1;
  std::string out;
  ASSERT_TRUE(prepare(out));
  EXPECT_FLOAT_EQ(g_wm.wmuw(1, 2), 0.1f);
  // The rule is not part of `prepare`, so the currents are checked before and after it. On the
  // rising bed u takes over the value of v, from 0.1 to -0.5, while v stays as it is.
  tqr::wave_slope_rule();
  EXPECT_FLOAT_EQ(g_wm.wmuw(1, 2), -0.5f);
  EXPECT_FLOAT_EQ(g_wm.wmvw(1, 2), -0.5f);
  EXPECT_FLOAT_EQ(g_wm.wmuw(3, 2), 0.1f);  // the last column is left alone
  // The corner values follow the cells: the four cells around node (2, 2) lie in columns 1 and 2,
  // which have both been changed.
  EXPECT_FLOAT_EQ(g_wm.wmunode(2, 2), -0.5f);
}

// A bad number inside the field is treated more mildly than a bad header: the run logs an error
// and continues with the constant 0.004. Cell (2, 1) is the one whose value could not be read.
TEST_F(Rules, UnreadableFrictionFieldFallsBackToTheConstant) {
  write_case(wavetest::spectra(1), wavetest::flat_depth(3, 2, 10.0f, 5.0f), "FRIC  r.dat\n");
  dir.write("r.dat", "3 2\n0.01 0.01 0.01\n0.01 x 0.01\n");
  dir.write("case.opt", "TQR_WAVE_STD 2\nWV_BOTTOM_FRICTION VARIABLE_DARCY_WEISBACH\n"
                        "WV_BOTTOM_FRICTION_COEFF 0.004\n");
  const std::string out = run();
  EXPECT_TRUE(contains_in_order(out, {" *** Error reading friction field data ***\n",
                                      " Use friction coef=   4.000000E-03\n"}))
      << out;
  EXPECT_FLOAT_EQ(g_wm.wmfric(2, 1), 0.004f);
}

TEST_F(Rules, CurrentIndexErrorAndTransposedRecords) {
  write_case(wavetest::spectra(1), wavetest::flat_depth(2, 2, 10.0f, 5.0f), "CURR  case.cur\n");
  // The word "next" stands where an index line is expected. There is a single record, so the field
  // behind that line is not needed, yet the run must still stop.
  dir.write("case.cur", "2 2\n1\n0 0 0 0\n0 0 0 0\nnext\n");
  tqrtest::capture_stdout([] { tqr::wave_startup(); });
  g_wm.icur = 1;
  const std::string o = tqrtest::stop_text([] { tqr::wave_record_loop(); });
  EXPECT_NE(o.find("ERROR: Current Input Index Error"), std::string::npos) << o;

  // A wind-only record towards 90 degrees transposes the grid; the next record starts from the
  // input counts again.
  tqr::WAVEMODEL_DEFAULT();
  // Record 1 has wind towards 90 degrees and no waves, which turns the 4 x 2 grid into 2 x 4.
  // Record 2 has waves and no wind. Its counts of 4 and 2 and `imod` = 0 show that nothing of the
  // turn is left over.
  std::string spc = "3 5\n0.08 0.10 0.12\n1 8 90 0.1 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n"
                    "2 0 0 0.1 0\n0 0 0 0 0\n0 0 2.5 0 0\n0 0 0 0 0\n";
  write_case(spc, wavetest::flat_depth(4, 2, 10.0f, 5.0f));
  dir.write("case.opt", "TQR_WAVE_STD 2\nWV_PROPAGATION_TYPE WIND_AND_SPECTRA\n");
  const std::string out = run();
  EXPECT_TRUE(contains_in_order(out, {"*** Set Local Lower-Right Corner as Origin",
                                      " inside time loop, itms =            2\n"}))
      << out;
  EXPECT_EQ(g_wm.wmni, 4);
  EXPECT_EQ(g_wm.wmnj, 2);
  EXPECT_EQ(g_wm.imod, 0);
}

}  // namespace

namespace {

class Nested : public Prep {};

// A nested record of two points on a 3 x 3 grid of 10 m cells: point 1 at (0, y1) with energy
// in bins 1 to 3, point 2 at (0, 25) with twice the energy in bin 18.
std::string nested_file(float azim, float y1) {
  // The header line has the number of points and the azimuth of the producing grid in addition to
  // the usual counts. Each point then has its own record header, which continues with x, y and the
  // wave height at the point. Both points must carry the same index to belong to one record.
  std::ostringstream s;
  s << "3 35 2 " << azim << "\n0.08 0.10 0.12\n";
  s << "202501100930 0 0 0.1 0 0 " << y1 << " 1.0\n";
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 35; ++j) s << (i == 2 && j <= 3 ? 1.0f : 0.0f) << (j < 35 ? " " : "\n");
  s << "202501100930 0 0 0.1 0 0 25 1.0\n";
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 35; ++j) s << (i == 2 && j == 18 ? 6.0f : 0.0f) << (j < 35 ? " " : "\n");
  return s.str();
}

TEST_F(Nested, RotationFromTheProducingGrid) {
  write_case(nested_file(355.0f, 5.0f), wavetest::flat_depth(3, 3, 10.0f, 10.0f));
  dir.write("case.sim", "TQR       0.0 0.0 5.0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n");
  dir.write("case.opt", "TQR_WAVE_STD 2\nWV_BOUNDARY_NESTING AVERAGE_SPECTRA\n");
  startup();
  // 355 degrees is stored as -5. Against this grid's azimuth of 5 degrees the difference is -10
  // degrees, or -2 bins of 5 degrees.
  EXPECT_FLOAT_EQ(g_wm.nestazim, -5.0f);
  const std::string out = tqrtest::capture_stdout([] {
    g_wm.itms = 1;
    g_wm.iprpw = g_wm.iprp;
    g_wm.wmnfw = g_wm.wmnf;
    g_wm.wmndw = g_wm.wmnd;
    g_wm.jstart = 1;
    // The record's working number of points. `prepare` does not set it, so the nested tests do
    // these steps themselves.
    g_wm.nspecw = g_wm.nspec1;
    g_wm.wmroww1.fill(1.0f);
    for (int i = 1; i <= g_wm.wmnf; ++i) g_wm.wmfreq(i) = g_wm.wmfreq0(i);
    ASSERT_TRUE(tqr::wave_read_spectrum_record());
    ASSERT_TRUE(tqr::wave_spectrum_bins());
  });
  EXPECT_TRUE(contains_in_order(out, {" Wave Input Index = 202501100930\n",
                                      " Child Grid total rotation bin(s) =          -2\n"}))
      << out;
  // Bins 1 to 3 of the average pile into bin 1; bin 18 moves to bin 16.
  const float sum = g_wm.wmspec(2, 1) + g_wm.wmspec(2, 16);
  // Guards the divisions below. Shares are compared instead of values, so the scaling to the wave
  // height plays no part.
  ASSERT_GT(sum, 0.0f);
  EXPECT_NEAR(g_wm.wmspec(2, 1) / sum, 1.0f / 3.0f, 1e-4f);  // 3 x 1 against 6
  // A shift must also empty the bins it moves energy from, or that energy would count twice.
  EXPECT_FLOAT_EQ(g_wm.wmspec(2, 2), 0.0f);
  EXPECT_FLOAT_EQ(g_wm.wmspec(2, 18), 0.0f);
  // The spectrum takes the points' root-mean-square height.
  EXPECT_NEAR(g_wm.wmhin, 1.0f, 1e-4f);
  // Row 1 lies 0 m from point 1: it takes that point's factor (3 against a mean of 4.5).
  EXPECT_NEAR(g_wm.wmroww1(1), 3.0f / 4.5f, 1e-4f);
  EXPECT_NEAR(g_wm.wmroww4(1), g_wm.wmnestsh(1), 1e-5f);
}

TEST_F(Nested, RowWithinFiveMetresOfAPoint) {
  write_case(nested_file(0.0f, 8.0f), wavetest::flat_depth(3, 3, 10.0f, 10.0f));
  dir.write("case.opt", "TQR_WAVE_STD 2\nWV_BOUNDARY_NESTING INVERSE_DISTANCE\n");
  startup();
  const std::string out = tqrtest::capture_stdout([] {
    g_wm.itms = 1;
    g_wm.iprpw = g_wm.iprp;
    g_wm.wmnfw = g_wm.wmnf;
    g_wm.wmndw = g_wm.wmnd;
    g_wm.jstart = 1;
    g_wm.nspecw = g_wm.nspec1;
    for (int i = 1; i <= g_wm.wmnf; ++i) g_wm.wmfreq(i) = g_wm.wmfreq0(i);
    ASSERT_TRUE(tqr::wave_read_spectrum_record());
    ASSERT_TRUE(tqr::wave_spectrum_bins());
  });
  // With no difference in azimuth there is no shift, and the rotation line is left out of the log.
  EXPECT_EQ(out.find("Child Grid"), std::string::npos) << out;
  // Row 1 (centre 5 m) is 3 m from point 1; row 3 (centre 25 m) is on point 2.
  EXPECT_NEAR(g_wm.wmroww1(1), 3.0f / 4.5f, 1e-5f);
  EXPECT_NEAR(g_wm.wmroww1(3), 6.0f / 4.5f, 1e-5f);
  EXPECT_NEAR(g_wm.wmroww4(3), g_wm.wmnestsh(2), 1e-5f);
  // Row 2 (15 m) lies between them: an inverse-squared-distance mean, strictly between.
  EXPECT_GT(g_wm.wmroww1(2), 3.0f / 4.5f);
  EXPECT_LT(g_wm.wmroww1(2), 6.0f / 4.5f);
}

TEST_F(Nested, RecordCutInsideAFurtherPoint) {
  std::string s = nested_file(0.0f, 8.0f);
  // Cuts into the last frequency line of point 2, while point 1 stays complete. The record counts
  // as ended all the same: the run finishes with the end-of-file message and writes no output for
  // it.
  s.erase(s.size() - 40);
  write_case(s, wavetest::flat_depth(3, 3, 10.0f, 10.0f));
  dir.write("case.opt", "TQR_WAVE_STD 2\nWV_BOUNDARY_NESTING AVERAGE_SPECTRA\n");
  const std::string out = run();
  EXPECT_NE(out.find(" end of file encountered reading boundary spectrum\n"), std::string::npos) << out;
  EXPECT_EQ(g_wm_calls.outfile, 0);
}

}  // namespace

namespace {

class More : public Prep {
 protected:
  // Reads the record and runs the spectrum steps only.
  void bins() {
    // Stops before the orientation, so a test can read the state on the input grid and then call
    // the next step itself. Unlike `prepare` it does not clear `wmspec`, so repeated cases need
    // the reset to defaults first.
    tqrtest::capture_stdout([] {
      g_wm.itms = 1;
      g_wm.iprpw = g_wm.iprp;
      g_wm.wmnfw = g_wm.wmnf;
      g_wm.wmndw = g_wm.wmnd;
      g_wm.jstart = 1;
      for (int i = 1; i <= g_wm.wmnf; ++i) g_wm.wmfreq(i) = g_wm.wmfreq0(i);
      ASSERT_TRUE(tqr::wave_read_spectrum_record());
      ASSERT_TRUE(tqr::wave_spectrum_bins());
    });
  }
};

// 30 frequencies 0.05 .. 0.34 Hz with the 1-D spectrum `s` in direction bin 3 of 5.
std::string thirty(const std::vector<float>& s, const std::string& head = "1 0 0 0 0") {
  // `s` must have at least 30 values; element i belongs to frequency bin i + 1.
  std::ostringstream o;
  o << "30 5\n";
  for (int i = 0; i < 30; ++i) o << 0.05 + 0.01 * i << " ";
  o << "\n" << head << "\n";
  for (int i = 0; i < 30; ++i) o << "0 0 " << s[static_cast<size_t>(i)] << " 0 0\n";
  return o.str();
}

TEST_F(More, TailTruncation) {
  struct Case {
    std::vector<int> above;  // bins above 5% of the peak besides the peak 12
    int kept, first, peak;
  };
  for (const Case& c : {Case{{10, 11, 13, 14}, 5, 10, 3}, Case{{11, 13}, 3, 11, 2}}) {
    tqr::WAVEMODEL_DEFAULT();
    std::vector<float> s(30, 0.01f);
    s[11] = 10.0f;
    // The limit is 5% of 10, that is 0.5, so bins at 2.0 are kept and those at 0.01 are cut. In
    // the first case bins 10 to 14 remain, starting at 0.14 Hz with the peak third; in the second,
    // bins 11 to 13, starting at 0.15 Hz with the peak second.
    for (const int b : c.above) s[static_cast<size_t>(b - 1)] = 2.0f;
    write_case(thirty(s), wavetest::flat_depth(3, 3, 10.0f, 50.0f));
    startup();
    std::string out;
    ASSERT_TRUE(prepare(out));
    EXPECT_NE(out.find(" Renew frequency bin =           " + std::to_string(c.kept) + "\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" New Peak Index=           " + std::to_string(c.peak)), std::string::npos) << out;
    EXPECT_EQ(out.find("New group total"), std::string::npos);
    EXPECT_EQ(g_wm.wmnfw, c.kept);
    EXPECT_NEAR(g_wm.wmfreq(1), 0.05f + 0.01f * (c.first - 1), 1e-6f);
    // The folded tails went into the peak bin: its 1-D value exceeds the peak read.
    EXPECT_GT(g_wm.wmspec1d(c.peak), 10.0f);
    // Upper bound for the folding: the tails have fewer than 30 bins of 0.01, so they can add less
    // than 0.3.
    EXPECT_LT(g_wm.wmspec1d(c.peak), 10.0f + 0.01f * 30);
  }
}

// The 30-bin spectra are grouped by threes, but 17 bins are kept as they are. The background is
// 20% of the peak, so the tail rule removes nothing either, and the count of 18 is 17 plus the bin
// added under wind.
TEST_F(More, SeventeenBinsAreNotRegrouped) {
  std::ostringstream o;
  o << "17 5\n";
  for (int i = 0; i < 17; ++i) o << 0.05 + 0.01 * i << " ";
  o << "\n1 12 0 0 0\n";
  for (int i = 0; i < 17; ++i) o << "0 0 " << (i == 8 ? 5 : 1) << " 0 0\n";
  write_case(o.str(), wavetest::flat_depth(3, 3, 10.0f, 50.0f));
  startup();
  g_wm.iprp = 0;
  std::string out;
  ASSERT_TRUE(prepare(out));
  EXPECT_EQ(out.find("New group total"), std::string::npos) << out;
  EXPECT_EQ(g_wm.wmnfw, 18);  // one bin added above under wind
}

TEST_F(More, BinAddedBelowUnderVeryStrongWind) {
  struct Case {
    const char* freqs;
    int added;
    float first;
  };
  // One bin is added above the list in each case. A second one goes below it in the first case, at
  // 0.15 - 0.02 = 0.13 Hz. The lists that start at 0.05 and 0.10 Hz get no lower bin and keep
  // their first frequency.
  for (const Case c : {Case{"0.15 0.17 0.19", 2, 0.13f}, Case{"0.05 0.07 0.09", 1, 0.05f},
                       Case{"0.1 0.12 0.14", 1, 0.1f}}) {
    tqr::WAVEMODEL_DEFAULT();
    write_case(one_record(c.freqs, 3, 5, "1 30 0 0 0", 2, 3, 2.5f),
               wavetest::flat_depth(3, 3, 10.0f, 50.0f));
    startup();
    g_wm.iprp = 0;
    std::string out;
    ASSERT_TRUE(prepare(out));
    EXPECT_EQ(g_wm.wmnfw, 3 + c.added) << c.freqs << out;
    EXPECT_NEAR(g_wm.wmfreq(1), c.first, 1e-5f) << c.freqs;
  }
}

TEST_F(More, QuarterTurnFactorFromTheSideDepth) {
  // Column 1 averages 3 m; the bottom row is 1 m deep (c = sqrt(1/3)) or 9 m deep (c = 1).
  for (const bool shallow : {true, false}) {
    tqr::WAVEMODEL_DEFAULT();
    // Waves of 5 mm, far too small to matter beside the 8 m/s wind towards 90 degrees, which turns
    // the grid although the spectrum is not empty.
    const float e = 0.005f * 0.005f / 16.0f / (5.0f * 3.14159265f / 180.0f) / 0.02f;
    write_case(one_record("0.10 0.12 0.14", 3, 35, "1 8 90 0.1 0", 2, 30, e),
               shallow ? "3 3 10\n4 4 4\n4 4 4\n1 1 1\n" : "3 3 10\n1 9 9\n4 9 9\n4 9 9\n");
    startup();
    g_wm.iprp = 0;
    bins();
    const float before = g_wm.wmhin;
    // Makes sure that there is a height to divide by below.
    ASSERT_GT(before, 0.004f);
    tqrtest::capture_stdout([] { tqr::wave_orient_record(); });
    EXPECT_EQ(g_wm.imod, 1);
    // After the turn the bottom row is the offshore side. In the first grid c = sqrt(1/3) = 0.577
    // and the height is multiplied by sqrt(c) = 0.760. In the second that row is deeper than the 3
    // m of column 1, so c is held at 1 and the height stays the same.
    const float c = shallow ? std::sqrt(1.0f / 3.0f) : 1.0f;
    EXPECT_NEAR(g_wm.wmhin / before, std::sqrt(c), 1e-4f) << shallow;
  }
}

TEST_F(More, BackwardReflectionFieldHeaderIsChecked) {
  write_case(wavetest::spectra(1), wavetest::flat_depth(3, 2, 10.000001f, 5.0f), "BREF  b.dat\n");
  dir.write("b.dat", "3 2 10.0\n1 1 1\n1 1 1\n");
  startup();
  // Selects the variable backward reflection after start-up, so the file check is called directly.
  // As in the other header checks, the cell size differs by one float step.
  g_wm.iarkr = 2;
  const std::string o = tqrtest::stop_text([] { tqr::wave_startup_field_files(); });
  EXPECT_NE(o.find("ERROR: Wrong backward reflection field file"), std::string::npos) << o;
}

}  // namespace

namespace {

TEST_F(More, WindSeaFrequencyList) {
  struct Case {
    const char* freqs;
    int n;
    float f1, f2;
  };
  // The first list loses 0.08 and starts at its own 0.10. The second also loses 0.08 but has no
  // 0.10, so that value is put in before 0.11 and the count stays at 3. The last two lists keep
  // their count and their first two frequencies.
  for (const Case c : {Case{"0.08 0.10 0.12", 2, 0.10f, 0.12f}, Case{"0.08 0.11 0.13", 3, 0.10f, 0.11f},
                       Case{"0.05 0.07 0.09", 3, 0.05f, 0.07f}, Case{"0.06 0.08 0.10", 3, 0.06f, 0.08f}}) {
    tqr::WAVEMODEL_DEFAULT();
    write_case(one_record(c.freqs, 3, 5, "1 8 0 0.1 0", 2, 3, 0.0f),
               wavetest::flat_depth(3, 3, 10.0f, 10.0f));
    startup();
    g_wm.iprp = 0;
    bins();
    EXPECT_EQ(g_wm.wmnfw, c.n) << c.freqs;
    EXPECT_NEAR(g_wm.wmfreq(1), c.f1, 1e-6f) << c.freqs;
    EXPECT_NEAR(g_wm.wmfreq(2), c.f2, 1e-6f) << c.freqs;
    // Catches a frequency entered twice, which could happen where 0.10 is already in the list.
    for (int i = 2; i <= g_wm.wmnfw; ++i) EXPECT_GT(g_wm.wmfreq(i), g_wm.wmfreq(i - 1)) << c.freqs;
  }
}

}  // namespace

namespace {

TEST_F(More, MudFieldAndStartupLevelOnTheRecordGrid) {
  write_case(one_record("0.08 0.10 0.12", 3, 5, "1 0 0 0.1 0", 2, 3, 2.5f),
             wavetest::flat_depth(3, 2, 10.0f, 5.0f), "MUD   m.dat\nSUR   case.eta\n");
  dir.write("m.dat", "3 2 10\n1 2 3\n4 5 6\n");
  dir.write("case.eta", "levels\n1\n0.5 0.5 0.5\n0.25 0.25 -999\n");
  startup();
  // 0 is the setting with which the mud field is in use.
  EXPECT_EQ(g_wm.imud, 0);
  // The start-up level: the missing value has no neighbours to fill it and becomes 0.
  EXPECT_FLOAT_EQ(g_wm.wmbathy(1, 2), 5.5f);
  EXPECT_FLOAT_EQ(g_wm.wmbathy(1, 1), 5.5f);  // same depth as row 2: takes its level
  EXPECT_FLOAT_EQ(g_wm.wmeta(2, 2), 0.5f);
  std::string out;
  ASSERT_TRUE(prepare(out)) << out;
  // The first line of the file is the top row, so the value 1 belongs to cell (1, 2) and the final
  // 6 to cell (3, 1).
  EXPECT_FLOAT_EQ(g_wm.wmmud(1, 2), 1.0f);
  EXPECT_FLOAT_EQ(g_wm.wmmud(3, 1), 6.0f);
  // Start-up and the first record both deal with the level file. 5.5 m instead of 6.0 shows that
  // the 0.5 m level is not added twice.
  EXPECT_FLOAT_EQ(g_wm.wmdtot(2, 2), 5.5f);
}

}  // namespace
