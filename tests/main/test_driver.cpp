// Implicit driver: time-step control, the time loop and its outputs, the time-level shift and
// the maximum water level, the run header, the progress report and the end block.
#include <gtest/gtest.h>

#include "io/voqa_datasets.h"
#include <omp.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "flow/flow.h"
#include "support/flow_step_hook.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "io/voqa_datasets.h"
#include "main/driver.h"
#include "main/summary.h"
#include "main/tqr2d.h"
#include "output/output.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "solvers/solvers.h"
#include "steering/steer_def.h"
#include "support/test_support.h"
#include "tel_fixture.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/time_helpers.h"

using namespace tqr;
namespace fs = std::filesystem;
using tqrtest::contains_in_order;

namespace {

using tqrtest::count_of;

// ---------------------------------------------------------------- time-step control

// What the flow step reports after each step: its convergence state and pressure residual.
struct Report {
  // A value of 3 makes the next TIMING halve the step; 2 counts as converged.
  int convstat;
  float resp;
};

struct Timing : ::testing::Test {
  // The fixture copies whole global structs as it is built, before SetUp changes them, so TearDown
  // can put them back. Tests may therefore alter these globals freely.
  tqrtest::StopGuard guard;
  TIME_DEF saved_time = g_time;
  FLOW_DEF saved_flow = g_flow;
  SOLV_DEF saved_solv = g_solv;

  // Several tests also call this by hand to start a fresh run within one test, so it must reset
  // everything TIMING reads or counts. The saved copies are members and are not taken again by
  // such a call.
  void SetUp() override {
    fs::remove(g_diag.dgfile);
    g_time = TIME_DEF{};
    // The step is held in double and in single precision, as the full size, the current size and
    // the previous size. They have to agree at the start, or the first step would look like a
    // change of step size.
    g_time.dtime0 = g_time.dtime8 = 60.0;
    g_time.dtime = g_time.dtime1 = 60.0f;
    // One hour of ramp, so the 600 s reached in TimeAndRampAdvance is still partway up.
    g_time.rampdur = 1.0f;
    g_time.elapsedint = 0.0f;  // no progress report
    g_flow = FLOW_DEF{};       // target residual 1e-4
    g_solv = SOLV_DEF{};
  }
  void TearDown() override {
    diag_file().close();
    g_time = saved_time;
    g_flow = saved_flow;
    g_solv = saved_solv;
  }

  // Runs one TIMING per report, applying each report after its step; returns the step end times.
  std::vector<double> run(const std::vector<Report>& reports, std::string* console = nullptr) {
    std::vector<double> ends;
    std::string out = tqrtest::capture_stdout([&] {
      for (const Report& r : reports) {
        TIMING();
        // Read straight after TIMING, so this is the end of the step just begun, before its own
        // report can have any effect.
        ends.push_back(g_time.timesec8);
        g_solv.convstat = r.convstat;
        g_flow.ressolv(1) = r.resp;
      }
    });
    if (console) *console = out;
    return ends;
  }
};

// The target residual is 1e-4, so the limits are 1e-5 for good and 1e-6 for great. The residuals
// below lie well clear of both: 5e-6 is 20 times below the target and 5e-7 is 200 times below.
const Report kFail{3, 1.0f};       // cannot converge: reduce the step
const Report kPlain{2, 5.0e-5f};   // converged, residual above a tenth of the target
const Report kGood{2, 5.0e-6f};    // 10 to 100 times below the target
const Report kGreat{2, 5.0e-7f};   // more than 100 times below the target

TEST_F(Timing, StepSequencesAfterFailuresAndRecovery) {
  struct Case {
    std::string name;
    std::vector<Report> reports;
    std::vector<double> ends;
  };
  // Each end time reflects the reports before it. In the second case the steps are 60, 30, 15,
  // 7.5, 3.75 and again 3.75 s: the fifth failure finds four halvings already made and leaves the
  // step alone. In the last case the great residual would allow 60 s at 150 s, but 150 is no
  // multiple of 60, so one more 30 s step runs to 180 s first.
  const std::vector<Case> cases = {
      {"never fails", {kPlain, kPlain, kPlain}, {60, 120, 180}},
      {"five failures: four halvings at most",
       {kFail, kFail, kFail, kFail, kFail, kPlain},
       {60, 90, 105, 112.5, 116.25, 120}},
      {"comfortable convergence restores after two steps",
       {kFail, kGreat, kGreat, kGreat},
       {60, 90, 120, 180}},
      {"good convergence restores after four steps",
       {kFail, kGood, kGood, kGood, kGood, kGood},
       {60, 90, 120, 150, 180, 240}},
      {"restoring waits for the larger step's time grid",
       {kFail, kPlain, kPlain, kGreat, kGreat, kGreat},
       {60, 90, 120, 150, 180, 240}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Halvings and the step count carry over between runs, so each case needs its own reset.
    SetUp();
    std::vector<double> ends = run(c.reports);
    // Stops here on a length mismatch, because the loop below indexes both vectors.
    ASSERT_EQ(ends.size(), c.ends.size());
    for (size_t i = 0; i < ends.size(); ++i) EXPECT_DOUBLE_EQ(ends[i], c.ends[i]) << "step " << i + 1;
  }
}

TEST_F(Timing, ReductionIsReportedOnConsoleTwiceAndInTheDiagnosticFileOnce) {
  std::string out;
  // The second TIMING acts on the failure and prints the message. The plain report after it
  // triggers nothing, as no third step follows.
  run({kFail, kPlain}, &out);
  EXPECT_EQ(count_of(out, "Time Step Reduced"), 2u);
  EXPECT_EQ(count_of(tqrtest::read_file(g_diag.dgfile), "Time Step Reduced"), 1u);
  EXPECT_EQ(g_time.ndtred, 1);
  EXPECT_FLOAT_EQ(g_time.dtime, 30.0f);
  fs::remove(g_diag.dgfile);
}

TEST_F(Timing, RestoringWorksForAnyNumberOfHalvings) {
  // Seven goes beyond the four halvings that failures can cause, which shows that restoring undoes
  // one halving at a time whatever the count. From 60/128 = 0.46875 s the step goes to 0.9375 s.
  for (int halvings : {1, 4, 7}) {
    SCOPED_TRACE(halvings);
    SetUp();
    g_time.ndtred = halvings;
    g_time.dtime8 = 60.0 / std::ldexp(1.0, halvings);
    g_time.dtime = static_cast<float>(g_time.dtime8);
    g_time.timesec8 = 600.0;  // on every step's time grid
    // Five steps at the current size exceeds both waiting periods, two steps for great and four
    // for good convergence, so only the residual and the time grid decide.
    g_time.nstep = 5;
    g_flow.ressolv(1) = kGreat.resp;
    TIMING();
    EXPECT_EQ(g_time.ndtred, halvings - 1);
    EXPECT_DOUBLE_EQ(g_time.dtime8, 60.0 / std::ldexp(1.0, halvings - 1));
    EXPECT_DOUBLE_EQ(g_time.timesec8, 600.0 + g_time.dtime8);
    // The count restarts when the step size changes, and the step just taken is already the first
    // of the new size.
    EXPECT_EQ(g_time.nstep, 1);
  }
}

TEST_F(Timing, TimeOrderFollowsTheTemporalWeighting) {
  run({kPlain, kPlain});
  EXPECT_EQ(g_time.ntsch, 1);  // default weighting: two levels
  SetUp();
  // A positive weighting asks for three time levels; TIMING grants them only when an earlier level
  // of the same step size exists.
  g_flow.implwt = 1.0f;
  run({kPlain});
  EXPECT_EQ(g_time.ntsch, 1);  // the first step has no earlier level
  run({kPlain});
  EXPECT_EQ(g_time.ntsch, 2);
  // Overrides the plain report left by the previous run. The next TIMING halves the step to 30 s
  // before the new report is applied.
  g_solv.convstat = 3;
  // In the time loop FLOW_UPDATE records the previous step size. It is not called here, so the
  // test does it: 60 s before against 30 s now forces two levels.
  g_time.dtime1 = g_time.dtime;
  run({kPlain});
  EXPECT_EQ(g_time.ntsch, 1);  // the step size changed
}

TEST_F(Timing, TimeAndRampAdvance) {
  run({kPlain, kPlain, kPlain, kPlain, kPlain, kPlain, kPlain, kPlain, kPlain, kPlain});
  EXPECT_EQ(g_time.ntime, 10);
  EXPECT_FLOAT_EQ(g_time.timesec, 600.0f);
  EXPECT_FLOAT_EQ(g_time.timehrs, 600.0f / 3600.0f);
  EXPECT_FLOAT_EQ(g_time.ramp, RAMP_FUNC(600.0f / 3600.0f, 1.0f));
}

// ---------------------------------------------------------------- progress report

struct Progress : Timing {};

TEST_F(Progress, WithoutMeasurableClockTimeTheSpeedIsZeroAndNoRemainingTimeIsShown) {
  g_time.timesec8 = 540.0;
  g_time.timesec = 540.0f;
  g_time.simdur = 3600.0f;
  g_time.clockstart = TIME_JUL() - 5.0;
  // The interval since the last reading comes out negative, so a speed computed by dividing by it
  // would be meaningless. The report has to print zero and leave the remaining time blank.
  g_time.clocklast = TIME_JUL() + 1.0e6;  // a later reading than now: no measurable interval
  for (float morfac : {1.0f, 2.0f}) {
    SCOPED_TRACE(morfac);
    g_sed.morfac = morfac;
    std::string out = tqrtest::capture_stdout([] { PROGRESS_REPORT(); });
    // The morphologic time is the elapsed time multiplied by the factor, 9 min * 2 = 18 min. With
    // a factor of 1 a bare line end takes its place.
    const std::string morph = morfac > 1.0f ? " - Effective Morphologic Time:  18 min\n" : "\n";
    EXPECT_TRUE(contains_in_order(out, {"\n Elapsed Simulation Time:       9 min\n" + morph,
                                        " Elapsed Clock Time:            ",
                                        " Computational Speed:           .000\n",
                                        " Remaining Clock Time:\n"}))
        << out;
    // Set again so the second pass also meets a negative interval, whatever the first report left
    // in the clock reading.
    g_time.clocklast = TIME_JUL() + 1.0e6;
  }
  // The fixture keeps no copy of the sediment settings, so the factor is cleared here.
  g_sed = SED_DEF{};
  fs::remove(g_diag.dgfile);
}

TEST_F(Progress, ReportsComeAtStepTenAndEveryNprtSteps) {
  // Any interval above zero would switch the report on; SetUp leaves it at zero, which switches it
  // off.
  g_time.elapsedint = 21600.0f;
  g_time.nprt = 20;
  g_time.simdur = 1.0e6f;
  SIM_START_PRINT();
  std::string out;
  run(std::vector<Report>(61, kPlain), &out);
  EXPECT_EQ(count_of(out, "Elapsed Simulation Time:"), 4u);  // 10, 20, 40, 60
  // The report is made before the step advances the time. Step 10 therefore shows 9 min, the end
  // of step 9, and step 20 shows 19 min.
  EXPECT_TRUE(contains_in_order(out, {"Time:       9 min\n", "Time:       19 min\n",
                                      "Time:       39 min\n", "Time:       59 min\n"}));
  SetUp();
  g_time.elapsedint = 0.0f;
  // Twenty steps pass both step 10 and step 20, where reports would appear if they were enabled.
  run(std::vector<Report>(20, kPlain), &out);
  EXPECT_EQ(out.find("Elapsed Simulation Time:"), std::string::npos);
  fs::remove(g_diag.dgfile);
}

// ---------------------------------------------------------------- level shift

struct LevelShift : ::testing::Test {
  GEO_DEF saved_geo = g_geo;
  FLOW_DEF saved_flow = g_flow;
  SAL_DEF saved_sal = g_sal;
  TIME_DEF saved_time = g_time;
  int saved_threads = omp_get_max_threads();
  // Not a multiple of the four threads, so the parallel loops get uneven shares and a cell lost at
  // a boundary would show up.
  static constexpr long n = 1001;

  void SetUp() override {
    omp_set_num_threads(4);
    g_geo.ncellsD = n;
    g_flow = FLOW_DEF{};
    FLOW_DEF& f = g_flow;
    f.iwet.resize(n);
    f.iwet1.resize(n);
    // A level bed at -1 m gives the dry cells a known film level, hmin - 1.
    g_geo.zb.resize(n, -1.0f);
    for (auto* a : {&f.eta, &f.etamax, &f.p, &f.p1, &f.p2, &f.h, &f.h1, &f.h2, &f.u, &f.u1, &f.u2,
                    &f.v, &f.v1, &f.v2, &f.uv, &f.pp, &f.dppx, &f.dppy})
      a->resize(n);
    f.flux.resize(4, n);
    f.flux1.resize(4, n);
    for (long i = 1; i <= n; ++i) {
      f.iwet(i) = static_cast<int>(i % 2);
      // The previous wet state differs from the current one in cells such as 2, which is dry now
      // but was wet before. A shift that tests the wrong level is then caught.
      f.iwet1(i) = i % 4 == 0 ? 0 : 1;
      // Within one cell the arrays differ by at least 1000, and the cell number is added, so a
      // wrong value reveals both its source array and its source cell.
      f.u(i) = 1000.0f + i;
      f.u1(i) = 2000.0f + i;
      f.v(i) = 3000.0f + i;
      f.v1(i) = 4000.0f + i;
      f.p(i) = 5000.0f + i;
      f.p1(i) = 6000.0f + i;
      f.h(i) = 7000.0f + i;
      f.h1(i) = 8000.0f + i;
      f.pp(i) = f.dppx(i) = f.dppy(i) = 1.0f;
      // Every third cell lies below zero and must not raise the maximum. Elsewhere the level is at
      // most 500.5, far below the 10000 preset in every fifth cell, which must survive.
      f.eta(i) = (i % 3 == 0) ? -2.0f : 0.5f * i;
      f.etamax(i) = (i % 5 == 0) ? 10000.0f : 0.0f;
      // Face and cell can be read from the value: face 2 of cell 3 holds 32.
      for (long k = 1; k <= 4; ++k) f.flux(k, i) = 10.0f * i + k;
    }
    g_time.dtime = 15.0f;
    g_time.dtime1 = 30.0f;
  }
  void TearDown() override {
    omp_set_num_threads(saved_threads);
    g_geo = saved_geo;
    g_flow = saved_flow;
    g_sal = saved_sal;
    g_time = saved_time;
  }
};

TEST_F(LevelShift, CopiesEachLevelBeforeItIsOverwrittenAndRaisesTheMaximum) {
  for (float implwt : {-1.0f, 1.0f}) {
    SCOPED_TRACE(implwt);
    // FLOW_UPDATE overwrites the levels, so the second weighting needs the starting values again.
    SetUp();
    g_flow.implwt = implwt;
    FLOW_UPDATE();
    const FLOW_DEF& f = g_flow;
    EXPECT_FLOAT_EQ(g_time.dtime1, 15.0f);
    for (long i = 1; i <= n; ++i) {
      // ASSERT rather than EXPECT in these loops, so one fault reports its first cell instead of
      // about a thousand.
      ASSERT_EQ(f.iwet1(i), static_cast<int>(i % 2));
      ASSERT_FLOAT_EQ(f.u1(i), 1000.0f + i);
      ASSERT_FLOAT_EQ(f.v1(i), 3000.0f + i);
      ASSERT_FLOAT_EQ(f.p1(i), 5000.0f + i);
      ASSERT_FLOAT_EQ(f.h1(i), 7000.0f + i);
      // Levels two back take the old previous level only with three time levels; a cell dry at
      // that level (every fourth, on a bed at -1 m) keeps only the film it held.
      const bool dry = i % 4 == 0;
      ASSERT_FLOAT_EQ(f.u2(i), implwt > 0 ? 2000.0f + i : 0.0f);
      // Pressure is gravity times water level, and a film of hmin on the bed at -1 m has its
      // surface at hmin - 1. Cell 4 was dry and gets this value; cell 2 was wet and gets 6002.
      // With two levels the arrays stay at zero.
      ASSERT_FLOAT_EQ(f.p2(i), implwt > 0 ? (dry ? f.grav * (f.hmin - 1.0f) : 6000.0f + i) : 0.0f);
      ASSERT_FLOAT_EQ(f.h2(i), implwt > 0 ? (dry ? f.hmin : 8000.0f + i) : 0.0f);
      for (long k = 1; k <= 4; ++k) ASSERT_FLOAT_EQ(f.flux1(k, i), 10.0f * i + k);
      ASSERT_EQ(f.pp(i), 0.0f);
      ASSERT_EQ(f.dppx(i), 0.0f);
      // The preset is tested first because cell 15 is a multiple of both 5 and 3 and has to keep
      // 10000. Cell 2 expects 1.0 although it is dry now: the wet state plays no part in the
      // maximum.
      const float expected = (i % 5 == 0) ? 10000.0f : (i % 3 == 0 ? 0.0f : 0.5f * i);
      ASSERT_FLOAT_EQ(f.etamax(i), expected) << i;
    }
  }
}

TEST_F(LevelShift, SalinityLevelsShiftInOrder) {
  g_flow.implwt = 1.0f;
  g_sal.saltrans = true;
  g_sal.sal.resize(n, 30.0f);
  g_sal.sal1.resize(n, 20.0f);
  g_sal.sal2.resize(n, 10.0f);
  FLOW_UPDATE();
  for (long i = 1; i <= n; ++i) {
    // Had the current level been copied first, 30 would have reached both older levels. The value
    // 20 proves that the oldest level is filled before the previous one is replaced.
    ASSERT_FLOAT_EQ(g_sal.sal2(i), 20.0f);
    ASSERT_FLOAT_EQ(g_sal.sal1(i), 30.0f);
  }
}

TEST_F(LevelShift, SedimentLevelsShiftWhenTransportIsOn) {
  SED_DEF saved = g_sed;
  g_geo.zb.resize(n);
  // Replaces the level bed by a different depth in each cell, so the copy into zb1 is checked cell
  // by cell.
  for (long i = 1; i <= n; ++i) g_geo.zb(i) = -1.0f - i;
  g_flow.implwt = 1.0f;
  SED_DEF& s = g_sed;
  s = SED_DEF{};
  s.sedtrans = true;
  s.singlesize = false;
  s.btkprofile = 1;
  s.nsed = 2;
  s.nlay = 3;
  s.zb1.resize(n);
  // One column per grain size; the second dimension has to match nsed, and that of the layer
  // thicknesses nlay.
  for (auto* a : {&s.Ctk, &s.Ctk1, &s.Ctk2, &s.btk, &s.btk1, &s.btk2, &s.pbk1}) a->resize(n, 2);
  s.db.resize(n, 3);
  s.db1.resize(n, 3);
  s.pbk.resize(3);
  // The fractions are stored as one array per layer. Layer l holds 0.1 * l, so a copy from layer 2
  // would give 0.2 instead of the 0.1 expected below.
  for (long l = 1; l <= 3; ++l) s.pbk(l).resize(n, 2, 0.1f * l);
  for (long i = 1; i <= n; ++i) {
    for (int k = 1; k <= 2; ++k) {
      s.Ctk(i, k) = 3.0f * k;
      s.Ctk1(i, k) = 2.0f * k;
      s.btk(i, k) = 30.0f * k;
      s.btk1(i, k) = 20.0f * k;
    }
    for (int l = 1; l <= 3; ++l) s.db(i, l) = 0.5f * l;
  }
  FLOW_UPDATE();
  for (long i = 1; i <= n; ++i) {
    ASSERT_FLOAT_EQ(s.zb1(i), -1.0f - i);
    for (int k = 1; k <= 2; ++k) {
      ASSERT_FLOAT_EQ(s.Ctk2(i, k), 2.0f * k);
      ASSERT_FLOAT_EQ(s.Ctk1(i, k), 3.0f * k);
      ASSERT_FLOAT_EQ(s.btk2(i, k), 20.0f * k);
      ASSERT_FLOAT_EQ(s.btk1(i, k), 30.0f * k);
      ASSERT_FLOAT_EQ(s.pbk1(i, k), 0.1f);  // the mixing layer
    }
    for (int l = 1; l <= 3; ++l) ASSERT_FLOAT_EQ(s.db1(i, l), 0.5f * l);
  }
  g_sed = saved;
}

// ---------------------------------------------------------------- the time loop in-process

// A case folder as the working folder; TQR_FLOW runs on the stand-in modules.
struct Driver : tqrtest::FlowRunTest {
  void TearDown() override {
    // Output groups and time lists outlive a run in the process: the next test starts without.
    g_out.outlist = OUT_DEF{}.outlist;
    g_out.timelist = OUT_DEF{}.timelist;
    FlowRunTest::TearDown();
  }
  std::string run(const std::string& cards) {
    // The shared cards fix a 60 s step, on which the step and output counts in the tests rely.
    return run_case("GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n" + cards);
  }
};

// Water-level output at every minute: the number of steps written and the first one's time.
std::pair<int, float> written_steps(const fs::path& file) {
  // Sized from the grid of the run just finished, so this has to be called after a run. The values
  // are read only because the readers need a buffer; the count and the time are what matter.
  Array1<float> v(g_geo.ncellsD, 0.0f);
  int nsteps = 0, status = 0;
  float time = -1.0f, last = -1.0f;
  double reftime = 0.0;
  READSCALLASTH5(file.string(), "Simulation/Water_Elevation", nsteps, v, reftime, last, status, DatasetLayout::grid);
  // A file or dataset that cannot be read gives zero steps and time -1, which no expected result
  // matches.
  if (status != 0) return {0, -1.0f};
  READSCALSTEPH5(file.string(), "Simulation/Water_Elevation", 1, time, v, status, DatasetLayout::grid);
  return {nsteps, time};
}

TEST_F(Driver, ColdStartWritesStartTimeOutputAndHotStartDoesNot) {
  const std::string every_minute = "TIME_LIST_1 1 0 60 1 min\nWSE_OUT_TIMES_LIST 1\n";
  std::string out = run("SIMULATION_DURATION 0.5 hrs\nHOT_START_TIME 0.5 hrs\n" + every_minute);
  EXPECT_EQ(count_of(out, " WRITING GLOBAL OUTPUT - "), 31u);  // start time and 30 steps
  EXPECT_EQ(written_steps(dir.path() / "case_sol.h5"), std::make_pair(31, 0.0f));
  // The hot start continues from 0.5 h to 1 h.
  out = run("SIMULATION_DURATION 1 hrs\nINITIAL_CONDITION_FILE SingleHotStart.h5\n" + every_minute);
  // The hot start's own start time is not written again, since the first run already holds it: 31
  // + 30 = 61 steps in the file.
  EXPECT_EQ(count_of(out, " WRITING GLOBAL OUTPUT - "), 30u);
  // The hot start appends to the file of the earlier run.
  const auto steps = written_steps(dir.path() / "case_sol.h5");
  EXPECT_EQ(steps.first, 61);
}

// At namespace scope because the hook below captures nothing.
int g_flow_steps = 0;

// A hot start at the end of the run takes no step and writes nothing: it stops at start-up with
// status 0, the first run's outputs left byte for byte as they were.
TEST_F(Driver, RunEndingAtTheStartTimeTakesNoStepAndWritesNothing) {
  // Three steps of 60 s end at 180 s, the very time at which the hot start file is written. The
  // next run thus begins where it is due to end.
  run("SIMULATION_DURATION 0.05 hrs\nHOT_START_TIME 0.05 hrs\nMAXIMUM_WATER_LEVEL_OUTPUT ON\n");
  ASSERT_TRUE(fs::exists(dir.path() / "SingleHotStart.h5"));
  const std::string before = tqrtest::read_file(dir.path() / "case_sol.h5");
  ASSERT_FALSE(before.empty());
  g_flow_steps = 0;
  // Installed after the first run, so only steps of the second are counted.
  g_flow_imp_test_hook = [] { ++g_flow_steps; };
  // Neither a normal return nor a stop with an error would leave 0 here, so the check below proves
  // a stop with status 0.
  int status = -1;
  try {
    run("SIMULATION_DURATION 0.05 hrs\nMAXIMUM_WATER_LEVEL_OUTPUT ON\nHOT_START_SIMULATION SingleHotStart.h5 Datasets/\n");
  } catch (const StopRequest& e) {
    status = e.status;
  }
  g_flow_imp_test_hook = nullptr;
  EXPECT_EQ(status, 0);
  EXPECT_EQ(g_flow_steps, 0);
  EXPECT_EQ(tqrtest::read_file(dir.path() / "case_sol.h5"), before);
}

// The stand-in flow step raises the water level to 2 m at 10 min and lets it fall again.
void scripted_levels() {
  // With 60 s steps the peak falls exactly on step 10. Cell 5, for example, reaches 2.05 m there
  // and is down to 0.05 m at 30 min, so a maximum taken from the last step would fail. Cell 1
  // stays at -1 m.
  const float t = g_time.timesec;
  for (long i = 1; i <= g_flow.eta.size(); ++i)
    g_flow.eta(i) = (i == 1) ? -1.0f : 2.0f - std::fabs(t - 600.0f) / 600.0f + 0.01f * i;
}

TEST_F(Driver, MaximumWaterLevelIsWrittenAfterTheLastStep) {
  g_flow_imp_test_hook = scripted_levels;
  run("SIMULATION_DURATION 0.5 hrs\nMAXIMUM_WATER_LEVEL_OUTPUT ON\nOUTPUT_FILE_TYPE BOTH\n");
  const fs::path maxeta = dir.path() / "ASCII_Solutions" / "case_maxeta.dat";
  ASSERT_TRUE(fs::exists(maxeta));
  EXPECT_TRUE(fs::exists(dir.path() / "ASCII_Solutions" / "case_sol.sup"));
  EXPECT_TRUE(fs::exists(dir.path() / "ASCII_Solutions" / "case.xy"));

  int nsteps = 0, status = 0;
  float time = -1.0f;
  double reftime = 0.0;
  Array1<float> v(g_geo.ncellsD, 0.0f);
  READSCALLASTH5((dir.path() / "case_sol.h5").string(), "Simulation/Maximum Water_Elevation", nsteps, v,
                 reftime, time, status, DatasetLayout::grid);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(nsteps, 1);
  // Times in the file are in hours. The maximum carries the end of the run, not the moment of the
  // peak at 10 min.
  EXPECT_FLOAT_EQ(time, 0.5f);
  // Guards the loop over cells 2 to 9.
  ASSERT_GE(g_geo.ncells, 9);
  EXPECT_FLOAT_EQ(v(1), 0.0f);  // always below 0: the maximum starts at 0
  for (long i = 2; i <= 9; ++i) EXPECT_FLOAT_EQ(v(i), 2.0f + 0.01f * i) << i;

  // Clears the first run's files so that anything found afterwards must come from the second run,
  // which requests no output.
  fs::remove_all(dir.path() / "ASCII_Solutions");
  fs::remove(dir.path() / "case_sol.h5");
  run("SIMULATION_DURATION 0.5 hrs\n");
  EXPECT_FALSE(fs::exists(dir.path() / "case_sol.h5"));
  EXPECT_FALSE(fs::exists(dir.path() / "ASCII_Solutions"));
}

TEST_F(Driver, SolverFailureHalvesTheNextStep) {
  // Only the first step fails, so there is one halving, from 60 s to 30 s.
  g_flow_imp_test_hook = [] { g_solv.convstat = g_time.ntime == 1 ? 3 : 2; };
  std::string out =
      run("SIMULATION_DURATION 0.05 hrs\nTIME_SERIES_1 6 0 0.0166667 0.025 0.0333333 0.0416667 0.05\n"
          "WSE_OUT_TIMES_LIST 1\n");  // 180 s
  EXPECT_EQ(count_of(out, "Time Step Reduced"), 2u);
  EXPECT_EQ(count_of(out, " WRITING GLOBAL OUTPUT - "), 1u + 4u);  // 0, 60, 90, 120, 180
  EXPECT_DOUBLE_EQ(g_time.timesec8, 180.0);
}

TEST_F(Driver, MissingTimeStepStopsInsteadOfLoopingForever) {
  // The cards are written directly because run() would add a time step.
  dir.write("case.tqcards", "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSIMULATION_DURATION 1 hrs\n");
  g_run = RUN_DEF{};
  STEERING_DEFAULT();
  // Empty, as the card file is named in the argument list.
  std::istringstream in;
  EXPECT_THROW(tqrtest::capture_stdout([&] {
                 GET_COM_ARG({"case.tqcards"}, in);
                 SOLUTION_SCHEME_OPTION();
                 TQR_FLOW();
               }),
               StopRequest);
  EXPECT_NE(tqrtest::read_file("TQR_DIAG.txt").find(" ERROR: Invalid time step:"),
            std::string::npos);
}

// ---------------------------------------------------------------- run header

struct Header : ::testing::Test {
  RUN_DEF saved_run = g_run;
  FLOW_DEF saved_flow = g_flow;
  DIAG_DEF saved_diag = g_diag;
  // Removed with the fixture, after TearDown has closed the diagnostic file inside it.
  tqrtest::TempDir dir;

  void SetUp() override {
    g_diag.dgfile = (dir.path() / "TQR_DIAG.txt").string();
    g_run = RUN_DEF{};
    STEERING_DEFAULT();
    g_flow = FLOW_DEF{};
    // The header prints only the file name, with the folder on its own line.
    g_run.ctlfile = "cases/run1.tqcards";
    g_run.flowpath = "cases/";
    g_run.wavepath = "cases/";
    g_run.wavesimfile = "waves.sim";
  }
  void TearDown() override {
    diag_file().close();
    g_run = saved_run;
    g_flow = saved_flow;
    g_diag = saved_diag;
    // Steering settings have no saved copy; they go back to their defaults instead.
    STEERING_DEFAULT();
  }
  std::string print() { return tqrtest::capture_stdout([] { TQR_PRINT(); }); }
};

TEST_F(Header, CoupledRunPrintsTheSteeringBlock) {
  g_run.couplingmode = 3;
  // Stored in seconds and printed in hours: 10800 / 3600 = 3.000.
  g_steer.steerinterval = 10800.0f;
  std::string out = print();
  EXPECT_TRUE(contains_in_order(
      out, {" TQR-Flow Path:              cases/\n", " TQR-Flow Card File:         run1.tqcards\n",
            " TQR-Wave Path:              cases/\n", " TQR-Wave Sim File:          waves.sim\n",
            " Steering Mode:              ON\n", " Steering Interval:          3.000 hrs\n",
            " Wave-to-Flow Coupling:\n", "   Temporal Interpolation:   LINEAR\n",
            "   Temporal Extrapolation:", "     Water Level:",
            "       wse(wave_time,wave_grid) = wse(flow_time,flow_grid) \n",
            "              + tide(wave_time) - tide(flow_time)\n", "     Current Velocities:",
            "       vel(wave_time,wave_grid) = vel(flow_time,flow_grid)\n", "     Bed Elevation:",
            "       zb(wave_time,wave_grid) = zb(flow_time,flow_grid)\n"}))
      << out;
  EXPECT_NE(tqrtest::read_file(g_diag.dgfile).find(" Steering Interval:          3.000 hrs"),
            std::string::npos);

  g_steer.zbopt = 3;
  g_steer.velopt = 0;
  out = print();
  EXPECT_NE(out.find("       vel(wave_time,wave_grid) = 0.0\n"), std::string::npos) << out;
  // The bed elevation is the last item of the header, and option 3 prints no formula under it, so
  // the output must end with this 21-character line. The size test comes first because substr
  // throws when the start lies past the end.
  EXPECT_TRUE(out.size() >= 21 && out.substr(out.size() - 21) == "     Bed Elevation: \n") << out;
}

TEST_F(Header, WaveDatasetRunListsTheDatasets) {
  g_run.couplingmode = 4;
  g_steer.wavedatafile = "waves.h5";
  // Only the wave height path is set, so the radiation stress line must show its dash with no name
  // after it.
  g_steer.whgtpath = "Waves/Height";
  std::string out = print();
  EXPECT_TRUE(contains_in_order(out, {"\n\n Forcing with Single Wave Condition:waves.h5\n",
                                      "   Wave Height Dataset:      - Waves/Height\n",
                                      "   Radiation Stress Dataset: -\n"}))
      << out;
  EXPECT_EQ(out.find("Steering Mode"), std::string::npos);
  EXPECT_EQ(out.find("TQR-Wave Sim File"), std::string::npos);
}

}  // namespace
