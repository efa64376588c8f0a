// The wave model's driver: thread rule, records and passes, per-pass resets, coupled calls.
#include <gtest/gtest.h>
#include <omp.h>

#include "steering/steer_def.h"
#include "waves/wave_inline.h"
#include "wave_fixture.h"

using tqr::g_wm;
using tqr::g_wm_calls;
using tqrtest::contains_in_order;
using tqrtest::count_of;
using wavetest::WaveCase;

namespace {

// Solver 1 gets one thread whatever is asked, zero becomes one, and a negative count passes
// through unchanged. Otherwise the request is held down by the grid and by the maximum: 8 threads
// become 4 on 1200 columns, then 2 when the maximum is 2, while 3 on 3000 columns stay 3.
TEST(WaveThreads, ThreadRule) {
  struct Case {
    int iproc, isolv, ni, max, expect;
  };
  for (const Case c : {Case{0, 0, 100, 16, 1}, Case{4, 1, 2000, 16, 1}, Case{8, 0, 1200, 16, 4},
                       Case{8, 0, 599, 16, 8}, Case{8, 0, 1200, 2, 2}, Case{3, 0, 3000, 16, 3},
                       Case{-2, 0, 1200, 16, -2}})
    EXPECT_EQ(tqr::wave_thread_rule(c.iproc, c.isolv, c.ni, c.max), c.expect)
        << c.iproc << " " << c.isolv << " " << c.ni << " " << c.max;
}

class Driver : public WaveCase {
 protected:
  // The depth file describes a flat 6 by 4 grid, which is where the 6 and 4 expected in wmnic and
  // wmnjc come from. A test varies only the spectrum and, if needed, the options.
  void write_case(const std::string& spc, const std::string& opts = "TQR_WAVE_STD 2\n") {
    dir.write("case.sim", wavetest::sim_text());
    dir.write("case.opt", opts);
    dir.write("case.dep", wavetest::flat_depth(6, 4, 10.0f, 5.0f));
    dir.write("case.spc", spc);
  }
  // Goes through the full entry point, start-up included. Tests that must change g_wm after
  // start-up call wave_startup and wave_record_loop themselves instead.
  std::string run() {
    return tqrtest::capture_stdout([] { tqr::TQR_WAVE_INLINE(); });
  }
};

TEST_F(Driver, WaveRunComputesEveryRecordOfTheSpectrumFile) {
  write_case(wavetest::spectra(3));
  const std::string out = run();
  EXPECT_EQ(g_wm_calls.initl, 3);
  EXPECT_EQ(g_wm_calls.setin, 3);
  EXPECT_EQ(g_wm_calls.outfile, 3);
  EXPECT_EQ(g_wm_calls.voqaout, 0);
  EXPECT_EQ(g_wm_calls.dfds + g_wm_calls.rstress, 0);
  // Three records give four lines, because the pass that looks for a fourth record and finds none
  // prints its thread count as well.
  EXPECT_EQ(count_of(out, " IPROC=           1\n"), 4u) << out;
  EXPECT_TRUE(contains_in_order(out, {" inside time loop, itms =            1\n",
                                      " inside time loop, itms =            3\n"}))
      << out;
  // Input that ends between two records is a normal end and gives no message, unlike a record cut
  // short inside its spectrum.
  EXPECT_EQ(out.find("end of file encountered"), std::string::npos) << out;
  EXPECT_EQ(g_wm.ipass, 0);
  EXPECT_EQ(g_wm.wmnic, 6);
  EXPECT_EQ(g_wm.wmnjc, 4);
  // The half-plane resets of the pass that found the end of the input.
  EXPECT_FLOAT_EQ(g_wm.wmperref(3, 3), 1.0f);
  EXPECT_EQ(g_wm.wmcode(1, 1), 1);
  EXPECT_FLOAT_EQ(g_wm.wmdcolmin(2), 999.0f);
  EXPECT_EQ(g_wm.wmruimin, 10000);
  EXPECT_FLOAT_EQ(g_wm.wmspec(2, 3), 0.0f);
}

TEST_F(Driver, RecordCutShortInItsSpectrumIsNotComputed) {
  std::string spc = wavetest::spectra(2);
  // Erases from the last all-zero row to the end of the text, so the second record has its header
  // but lacks a full spectrum.
  spc.erase(spc.rfind("0 0 0 0 0\n"));
  write_case(spc);
  const std::string out = run();
  // Only the complete first record is written. The loop still announces record 2, since the
  // missing row shows up only while its spectrum is being read.
  EXPECT_EQ(g_wm_calls.outfile, 1);
  EXPECT_TRUE(contains_in_order(out, {" inside time loop, itms =            2\n",
                                      " end of file encountered reading boundary spectrum\n"}))
      << out;
}

TEST_F(Driver, MalformedSpectrumStopsNamingFileAndLine) {
  write_case("3 5\n0.08 0.10 0.12\n1 0.0 0.0 0.10 0.0\n0 0 0 0 0\n0 0 x 0 0\n");
  const std::string out = tqrtest::stop_text([] { tqr::TQR_WAVE_INLINE(); });
  EXPECT_TRUE(contains_in_order(out, {" ERROR: Error reading file: ", "case.spc\n", "   Line 5: "})) << out;
  // A frequency count of zero, then a list with two of the three announced frequencies. Both must
  // stop the run; only the file name is checked here, not a line.
  for (const std::string bad : {"0 5\n", "3 5\n0.08 0.10\n"}) {
    write_case(bad);
    const std::string o = tqrtest::stop_text([] { tqr::TQR_WAVE_INLINE(); });
    EXPECT_TRUE(contains_in_order(o, {" ERROR: ", "case.spc"})) << o;
  }
}

TEST_F(Driver, FullPlaneRecordsHaveTwoPassesAndOneModelDataWrite) {
  write_case(wavetest::spectra(2));
  tqrtest::capture_stdout([] { tqr::wave_startup(); });
  // Set between start-up and the loop so that the flags reach the loop directly, without going
  // through the options file.
  g_wm.iview = 1;
  g_wm.ivoqa = 1;
  g_wm.ibk = 2;
  tqrtest::capture_stdout([] { tqr::wave_record_loop(); });
  // Without wind the first pass of each record clears the pass counter: one pass per record.
  EXPECT_EQ(g_wm_calls.initl, 2);
  EXPECT_EQ(g_wm_calls.outfile, 2);
  EXPECT_EQ(g_wm_calls.voqaout, 2);
  // With ibk 2 dfds runs once per computed pass, here twice. The radiation stress call stays at
  // zero because irs is not switched on.
  EXPECT_EQ(g_wm_calls.dfds, 2);
  EXPECT_EQ(g_wm_calls.rstress, 0);
  EXPECT_EQ(g_wm.imod, 0);  // the pass that found the end of the input started from corner 0
}

TEST_F(Driver, FullPlaneRecordUnderCrossWindHasTwoPropagatedPasses) {
  // Wind of 5 m/s towards 90 degrees: the first pass keeps its counter and pass 2 sees the wind
  // from -90 degrees, within reach of the grid, so both passes are propagated.
  write_case("3 5\n0.08 0.10 0.12\n1 5.0 90.0 0.10 0.0\n0 0 0 0 0\n0 0 2.5 0 0\n0 0 0 0 0\n");
  tqrtest::capture_stdout([] { tqr::wave_startup(); });
  g_wm.iview = 1;
  g_wm.iprp = 0;
  g_wm.irs = 1;
  const std::string out = tqrtest::capture_stdout([] { tqr::wave_record_loop(); });
  // The file holds one record, so each count of 2 stands for its two passes, not for two records.
  EXPECT_EQ(g_wm_calls.initl, 2);
  EXPECT_EQ(g_wm_calls.outfile, 2);
  EXPECT_EQ(g_wm_calls.rstress, 2);
  // Record number 1 has to appear twice, since both passes belong to the same record, and the move
  // to the upper-right corner follows the second announcement.
  EXPECT_TRUE(contains_in_order(out, {" inside time loop, itms =            1\n",
                                      " inside time loop, itms =            1\n",
                                      "*** Set Local Upper-Right Corner as Origin\n"}))
      << out;

  // Without wind the record is a half-plane record.
  tqr::WAVEMODEL_DEFAULT();
  write_case("3 5\n0.08 0.10 0.12\n1 0.0 0.0 0.10 0.5\n0 0 0 0 0\n0 0 2.5 0 0\n0 0 0 0 0\n");
  tqrtest::capture_stdout([] { tqr::wave_startup(); });
  g_wm.iview = 1;
  g_wm.irs = 1;
  tqrtest::capture_stdout([] { tqr::wave_record_loop(); });
  // The counts must start again from zero for this second half; added to the 2 of the first half
  // they could not be 1.
  EXPECT_EQ(g_wm_calls.outfile, 1);
  EXPECT_EQ(g_wm_calls.initl, 1);
}

TEST_F(Driver, CoupledCallAfterTheInputRanOut) {
  write_case(wavetest::spectra(1));
  tqr::g_run.couplingmode = 3;
  // Cycle 1 is the first coupled call and uses up the only record. The next call then has nothing
  // left to read.
  tqr::g_steer.steercycle = 1;
  std::string out = run();
  EXPECT_EQ(g_wm_calls.outfile, 1);
  EXPECT_EQ(g_wm.irs, 1);  // coupled runs always write radiation stresses
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "radstress"));

  // Non-zero fills make the result of the second call visible: forcing and dissipation must be
  // cleared to 0, while the wave heights keep their 1.5.
  g_wm.wmdiss.fill(3.0f);
  g_wm.wmfx.fill(3.0f);
  g_wm.wmfy.fill(3.0f);
  g_wm.wmhgt.fill(1.5f);
  tqr::g_steer.steercycle = 2;
  out = run();
  // Still 1 from the first call: no further record is written, although itms moves on to 2.
  EXPECT_EQ(g_wm_calls.outfile, 1);
  EXPECT_EQ(g_wm.itms, 2);
  EXPECT_FLOAT_EQ(g_wm.wmdiss(2, 2), 0.0f);
  EXPECT_FLOAT_EQ(g_wm.wmfx(2, 2), 0.0f);
  EXPECT_FLOAT_EQ(g_wm.wmfy(3, 1), 0.0f);
  EXPECT_FLOAT_EQ(g_wm.wmhgt(2, 2), 1.5f);
  EXPECT_EQ(out.find("TQR-Wave V-3.4"), std::string::npos) << out;  // no second start-up
  // g_steer is global and outlives this test, so the cycle is set back by hand.
  tqr::g_steer.steercycle = 0;
}

TEST_F(Driver, ThreadCountIsSetPerRecordUnlessNegative) {
  write_case(wavetest::spectra(1), "TQR_WAVE_STD 2\nWV_NUM_THREADS 2\n");
  // Starting from 3 shows who set the count afterwards: 2 means the driver applied the option, 3
  // that it left OpenMP alone.
  omp_set_num_threads(3);
  std::string out = run();
  EXPECT_EQ(omp_get_max_threads(), 2);
  EXPECT_TRUE(contains_in_order(out, {" IPROC=           2\n", "  0       0       2       0       0\n"}))
      << out;

  tqr::WAVEMODEL_DEFAULT();
  write_case(wavetest::spectra(1), "TQR_WAVE_STD 2\nWV_NUM_THREADS -2\n");
  omp_set_num_threads(3);
  out = run();
  EXPECT_EQ(omp_get_max_threads(), 3);
  EXPECT_TRUE(contains_in_order(out, {" IPROC=          -2\n"})) << out;

  tqr::WAVEMODEL_DEFAULT();
  write_case(wavetest::spectra(1), "TQR_WAVE_STD 2\nWV_NUM_THREADS 4\nWV_MATRIX_SOLVER ADI\n");
  // The ADI solver overrides the 4 threads asked for, and iproc itself is rewritten to 1, not just
  // the OpenMP setting.
  out = run();
  EXPECT_EQ(omp_get_max_threads(), 1);
  EXPECT_EQ(g_wm.iproc, 1);
}

TEST_F(Driver, BreakingFormulaChangedInACallIsRestoredAtTheNextRecord) {
  write_case(wavetest::spectra(2));
  tqrtest::capture_stdout([] { tqr::wave_startup(); });
  // Both values must survive two records and the closing pass. Falling back to what start-up had
  // set would fail the checks below.
  g_wm.iwvbk = 1;
  g_wm.wmhbmax = 0.5f;
  // The records of this call start from the values found when the call reached the loop.
  tqrtest::capture_stdout([] { tqr::wave_record_loop(); });
  EXPECT_EQ(g_wm.iwvbk, 1);
  EXPECT_FLOAT_EQ(g_wm.wmhbmax, 0.5f);
}

}  // namespace

namespace {

// The spectra's three-index arrays: first index fastest, zero when sized, other lower bounds.
TEST(WaveArrays, ThreeIndexBlock) {
  tqr::Array3<float> a(3, 4, 2);
  EXPECT_EQ(a.size(), 24);
  EXPECT_FLOAT_EQ(a(3, 4, 2), 0.0f);
  // One step in the first index moves 1 element, in the second 3, in the third 3 x 4 = 12, hence
  // offsets 1, 3 and 12.
  a(2, 1, 1) = 1.0f;
  a(1, 2, 1) = 2.0f;
  a(1, 1, 2) = 3.0f;
  EXPECT_FLOAT_EQ(a.data()[1], 1.0f);
  EXPECT_FLOAT_EQ(a.data()[3], 2.0f);
  EXPECT_FLOAT_EQ(a.data()[12], 3.0f);
  tqr::Array3<int> b;
  // Takes a lower and upper bound per index, then the fill value: 0 to 1, -1 to 1, 5 to 5, filled
  // with 7.
  b.resize_bounds(0, 1, -1, 1, 5, 5, 7);
  EXPECT_EQ(b.extent(2), 3);
  EXPECT_EQ(b.lbound(2), -1);
  EXPECT_EQ(b(1, -1, 5), 7);
  b(0, 1, 5) = 9;
  // Offset (0 - 0) + 2 x (1 - (-1)) = 4.
  EXPECT_EQ(b.data()[4], 9);
}

}  // namespace

namespace {

// A negative peak frequency or energy density is no spectrum: the run stops naming the line.
TEST_F(Driver, NegativePeakFrequencyOrDensityStopsNamingFileAndLine) {
  const struct {
    std::string spc, expected;
  } cases[] = {
      {"3 5\n0.08 0.10 0.12\n1 0.0 0.0 -1 0.0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n",
       "   Line 3: Negative peak frequency in the record header"},
      {"3 5\n0.08 0.10 0.12\n1 0.0 0.0 0.10 0.0\n0 0 0 0 0\n0 0 -2 0 0\n0 0 0 0 0\n",
       "   Line 5: Negative energy density"},
  };
  for (const auto& c : cases) {
    write_case(c.spc);
    const std::string out = tqrtest::stop_text([] { tqr::TQR_WAVE_INLINE(); });
    EXPECT_TRUE(contains_in_order(out, {" ERROR: Error reading file: ", "case.spc\n", c.expected})) << out;
  }
}

}  // namespace
