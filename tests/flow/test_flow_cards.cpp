// Flow card reader: card lines to settings, warnings and errors.
#include <omp.h>

#include <functional>

#include "flow_test_util.h"
#include "utilities/text.h"

using namespace tqr;
using flowtest::flow_cards;
using flowtest::stop_text;

namespace {

struct FlowCards : flowtest::FlowTest {};

// Each case feeds its card lines to the reader on fresh flow and solver defaults and then runs its
// own checks, so no case has to undo the settings of an earlier one.
TEST_F(FlowCards, CardLinesToSettings) {
  const FLOW_DEF& f = g_flow;
  const TIME_DEF& t = g_time;
  struct Case {
    std::vector<std::string> lines;
    std::function<void()> check;
  };
  // Values without a unit take the unit of their card: SIMULATION_DURATION 36 is in hours and
  // stored as 129600 s, while RAMP_DURATION 2 is in days and stored as 48 hours. Out-of-range
  // numbers are clamped or lose their sign: EXPLICIT_ORDER 5 gives 2, IMPLICIT_WEIGHTING_FACTOR
  // -0.2 gives 0 and VELOCITY_MAXIMUM -4 gives 4. Cards act in line order, so WATER_LEVEL_MAX -3 m
  // is multiplied by the default gravity, 3 * 9.81 = 29.43, although GRAVITY 10 follows. Advection
  // words are matched with their case: SMART gives 18, but smart leaves the default 4.
  const std::vector<Case> cases = {
      {{"HYDRO_TIMESTEP 2 min"},
       [&] {
         EXPECT_FLOAT_EQ(t.dtime, 120.0f);
         EXPECT_FLOAT_EQ(t.dtime1, 120.0f);
         EXPECT_DOUBLE_EQ(t.dtime0, 120.0);
         EXPECT_DOUBLE_EQ(t.dtime8, 120.0);
       }},
      {{"SIMULATION_DURATION 36"}, [&] { EXPECT_FLOAT_EQ(t.simdur, 36.0f * 3600.0f); }},
      {{"DURATION_RUN 2 days"}, [&] { EXPECT_FLOAT_EQ(t.durhrs, 48.0f); }},
      {{"RAMP_DURATION 2"}, [&] { EXPECT_FLOAT_EQ(t.rampdur, 48.0f); }},
      {{"DURATION_RAMP 6 hrs"}, [&] { EXPECT_FLOAT_EQ(t.rampdur, 6.0f); }},
      {{"SOLUTION_SCHEME EXPLICIT"}, [&] { EXPECT_EQ(f.nfsch, 1); EXPECT_TRUE(f.flowexp); }},
      {{"SOLUTION_SCHEME exp"}, [&] { EXPECT_EQ(f.nfsch, 0); EXPECT_FALSE(f.flowexp); }},
      {{"SOLUTION_SCHEME SEMI"}, [&] { EXPECT_EQ(f.nfsch, 2); }},
      {{"SOLUTION_SCHEME EXP", "SOLUTION_SCHEME IMPLICIT"},
       [&] { EXPECT_EQ(f.nfsch, 0); EXPECT_TRUE(f.flowimp); }},
      {{"WATER_LEVEL_MAX -3 m", "GRAVITY 10"},
       [&] { EXPECT_FLOAT_EQ(f.wsemax, 3.0f * 9.81f); EXPECT_FLOAT_EQ(f.grav, 10.0f); }},
      {{"VELOCITY_MAXIMUM -4"}, [&] { EXPECT_FLOAT_EQ(f.velmax, 4.0f); }},
      {{"IMPLICIT_WEIGHTING_FACTOR 1.5"}, [&] { EXPECT_FLOAT_EQ(f.implwt, 1.0f); }},
      {{"IMPLICIT_WEIGHTING_FACTOR -0.2"}, [&] { EXPECT_FLOAT_EQ(f.implwt, 0.0f); }},
      {{"TEMPORAL_SCHEME THREE-LEVEL"}, [&] { EXPECT_FLOAT_EQ(f.implwt, 1.0f); }},
      {{"IMPLICIT_SCHEME THREE_LEVLE"}, [&] { EXPECT_FLOAT_EQ(f.implwt, 0.0f); }},
      {{"EXPLICIT_ORDER 5"}, [&] { EXPECT_EQ(f.exporder, 2); }},
      {{"EXPLICIT_SOLUTION_ORDER 0"}, [&] { EXPECT_EQ(f.exporder, 1); }},
      {{"SPIN_UP_ITERATIONS -4"}, [&] { EXPECT_EQ(t.nspinup, 0); }},
      {{"CORIOLIS_PLANE Beta"}, [&] { EXPECT_EQ(f.icorplane, 2); }},
      {{"CORIOLIS_APPROXIMATION b"}, [&] { EXPECT_EQ(f.icorplane, 2); }},
      {{"CORIOLIS_PLANE Beta", "CORIOLIS_PLANE F-PLANE"}, [&] { EXPECT_EQ(f.icorplane, 1); }},
      {{"RIEMANN_SOLVER HLLC", "RIEMANN_SOLVER XYZ"}, [&] { EXPECT_EQ(f.iriemann, 3); }},
      {{"ADVECTION_SCHEME SMART"}, [&] { EXPECT_EQ(f.advscheme, 18); }},
      {{"ADVECTION_SCHEME smart"}, [&] { EXPECT_EQ(f.advscheme, 4); }},
      {{"MATRIX_SOLVER ICCGSTAB"}, [&] { EXPECT_EQ(g_solv.isolv, 8); }},
      {{"SOLVER_TYPE BICGSTAB", "SOLVER_TYPE CG"}, [&] { EXPECT_EQ(g_solv.isolv, 3); }},
      {{"TURBULENCE_MODEL MIXING"}, [&] { EXPECT_EQ(f.turbmodel, 4); }},
      {{"TURBULENCE_MODEL SUBGRID_WU"}, [&] { EXPECT_EQ(f.turbmodel, 3); }},
      {{"TURBULENCE_MODEL CONSTANT"}, [&] { EXPECT_EQ(f.turbmodel, 0); }},
      {{"PRESSURE_ITER 50"},
       [&] { EXPECT_EQ(f.maxitsolv(1), 50); EXPECT_EQ(f.maxitsolv0(1), 50); EXPECT_EQ(f.maxitsolv0(2), 0); }},
      {{"VEL_ITER 9"},
       [&] {
         // One card serves both velocity equations, 2 and 3, and writes the working limit as well
         // as its copy in maxitsolv0. The pressure card above does the same for equation 1 alone
         // and leaves maxitsolv0(2) at 0.
         for (int k : {2, 3}) {
           EXPECT_EQ(f.maxitsolv(k), 9);
           EXPECT_EQ(f.maxitsolv0(k), 9);
         }
       }},
      {{"HYDRO_MAX_ITER 33"}, [&] { EXPECT_EQ(f.maxit, 33); EXPECT_EQ(f.maxitcard, 33); }},
      {{"PRES_RELAX 0.7", "VEL_RELAX 0.5"},
       [&] {
         // The pressure factor goes to slot 8, not to slot 1, which keeps its default 1.0; the
         // single velocity factor replaces the default 0.8 in slots 2 and 3.
         EXPECT_FLOAT_EQ(f.relaxsolv(8), 0.7f);
         EXPECT_FLOAT_EQ(f.relaxsolv(2), 0.5f);
         EXPECT_FLOAT_EQ(f.relaxsolv(3), 0.5f);
         EXPECT_FLOAT_EQ(f.relaxsolv(1), 1.0f);
       }},
      {{"SOR_CONSTANT 1.5", "PRES_TARGET_RES 1e-5", "VEL_MIN_RES 1e-9", "PRES_COR_FAC 0.3"},
       [&] {
         EXPECT_FLOAT_EQ(f.sorconst, 1.5f);
         EXPECT_FLOAT_EQ(f.ptgtres, 1e-5f);
         EXPECT_FLOAT_EQ(f.vminres, 1e-9f);
         EXPECT_FLOAT_EQ(f.pcorfac, 0.3f);
       }},
      {{"WATER_DENSITY 1000", "WATER_KINMATIC_VISCOSITY 1.0e-6"},
       [&] {
         // A density card also sets idens to 0, and a viscosity card ivisc to 0; with these values
         // FLOW_INIT keeps the numbers given here instead of computing its own.
         EXPECT_EQ(f.idens, 0);
         EXPECT_FLOAT_EQ(f.rhow, 1000.0f);
         EXPECT_EQ(f.ivisc, 0);
         EXPECT_FLOAT_EQ(f.viscos, 1.0e-6f);
       }},
      {{"WATER_TEMPERATURE 20"},
       [&] { EXPECT_FLOAT_EQ(f.watertemp, 20.0f); EXPECT_FLOAT_EQ(g_heat.tempw, 20.0f); }},
      {{"ROLLER_VOLUME_FLUX ON", "STOKES_VELOCITY ON", "SKEWNESS_CORRECTION OFF"},
       [&] {
         EXPECT_TRUE(g_rol.rollermassflux);
         EXPECT_TRUE(f.wavemassflux);
         EXPECT_FALSE(f.skewcor);
       }},
      {{"MIN_DEPTH 10 cm", "DRYING_DEPTH 0.08", "ONE_CELL_DRYING_DEPTH 0.3", "NARROW_CHANNELS ON"},
       [&] {
         EXPECT_FLOAT_EQ(f.hmin, 0.1f);
         EXPECT_FLOAT_EQ(f.hdry, 0.08f);
         EXPECT_FLOAT_EQ(f.hdryone, 0.3f);
         EXPECT_TRUE(f.narrowchan);
       }},
      {{"USE_MIXING_TERMS OFF"}, [&] { EXPECT_FLOAT_EQ(f.visconst, 1.0e-6f); }},
      {{"SOLUTION_SCHEME IMP", "USE_MIXING_TERMS OFF"}, [&] { EXPECT_FLOAT_EQ(f.visconst, 0.0f); }},
      {{"SOLUTION_SCHEME EXP", "USE_ADVECTION_TERMS OFF", "USE_MIXING_TERMS ON"},
       [&] {
         EXPECT_FALSE(f.useadvexp);
         EXPECT_FLOAT_EQ(f.visconst, 1.0e-6f);
       }},
      {{"STARTING_JDATE 07123"},
       [&] {
         // The first two digits are the year and the other three the day of the year: 07123 is day
         // 123 of 2007, and with 120 days up to the end of April that is 3 May. A year of 98, as
         // in the next case, falls in the 1900s.
         EXPECT_EQ(t.startdatetime[0], 2007);
         EXPECT_EQ(t.startdatetime[1], 5);
         EXPECT_EQ(t.startdatetime[2], 3);
       }},
      {{"STARTING_JDATE 98001"},
       [&] {
         EXPECT_EQ(t.startdatetime[0], 1998);
         EXPECT_EQ(t.startdatetime[1], 1);
         EXPECT_EQ(t.startdatetime[2], 1);
       }},
      {{"STARTING_JDATE 07123", "STARTING_JDATE_HOUR 6"},
       [&] {
         EXPECT_EQ(t.startdatetime[3], 6);
         // starthrs counts from the start of the year, so day 123 has 122 full days behind it: 122
         // * 24 + 6 = 2934 hours.
         EXPECT_FLOAT_EQ(t.starthrs, 122.0f * 24.0f + 6.0f);
         EXPECT_FLOAT_EQ(t.startjulhrs, 24.0f * t.startjul);
       }},
      {{"STARTING_DATE_TIME 2010-01-02 12:00:00"},
       [&] {
         EXPECT_EQ(t.startdatetime[0], 2010);
         EXPECT_EQ(t.startdatetime[2], 2);
         EXPECT_FLOAT_EQ(t.starthrs, 36.0f);
       }},
      {{"PARAMS_FILE case_mp.h5", "ADVANCED_FILE 'sub/adv.tqcards'"},
       [&] {
         // The parameter file gets the flow path put in front, "runs/" from the loop below; the
         // advanced card file just loses its quotes and stays as written.
         EXPECT_EQ(g_run.mpfile, "runs/case_mp.h5");
         EXPECT_EQ(f.advfile, "sub/adv.tqcards");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines.front());
    // Without this reset the SOLUTION_SCHEME exp case, which expects nfsch 0, would find the 1
    // left by the case before it.
    FLOW_DEFAULT();
    SOLV_DEFAULT();
    g_run.flowpath = "runs/";
    // The returned list holds the cards that were not recognised. A known card with an unknown
    // word, such as THREE_LEVLE, is not in it, and the capture keeps printed warnings out of the
    // test log.
    tqrtest::capture_stdout([&] { EXPECT_TRUE(flow_cards(c.lines).empty()); });
    c.check();
  }
}

TEST_F(FlowCards, RecognisedCardsThatChangeNoComputation) {
  // An unknown card comes back by name, without its value, so the 3 is missing from the expected
  // list; the other six cards are accepted.
  const std::vector<std::string> unknown =
      flow_cards({"2D_MODE", "CROSS_DIFFUSION ON", "VOLUME_CORRECTION ON", "MAKE_FLOW_1D 1",
                  "EXPLICIT_PRINT_INTERVAL 1 min", "PREDICTOR_CORRECTOR ON", "NOT_A_FLOW_CARD 3"});
  EXPECT_EQ(unknown, std::vector<std::string>{"NOT_A_FLOW_CARD"});
  EXPECT_EQ(g_flow.flow1d, 1);
  EXPECT_FLOAT_EQ(g_flow.expprtint, 60.0f);
  EXPECT_TRUE(g_flow.predcorr);
}

TEST_F(FlowCards, ThreadCountIsCappedByTheRunTime) {
  const int saved = omp_get_max_threads();
  // Fixes the run-time limit at 8, so the expected cap does not depend on the machine.
  omp_set_num_threads(8);
  flow_cards({"NUM_THREADS 64"});
  EXPECT_EQ(g_flow.nthreads, 8);
  EXPECT_EQ(g_flow.maxthreads, 8);
  // The request is kept as written, 64, beside the capped min(64, 8) = 8.
  EXPECT_EQ(g_flow.nthreadscard, 64);
  flow_cards({"OPENMP_THREADS 3"});
  EXPECT_EQ(g_flow.nthreads, 3);
  // The thread limit outlives the test, so the saved one goes back; the EXPECT checks above do not
  // return early, so a failed one does not skip this line.
  omp_set_num_threads(saved);
}

TEST_F(FlowCards, WarningsOfTheSchemeAndModelWords) {
  std::string out = tqrtest::capture_stdout([] { flow_cards({"TURBULENCE_MODEL K-EPSILON"}); });
  EXPECT_EQ(g_flow.turbmodel, 5);
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"WARNING: Invalid turbulence model", "  Check TQR-Flow Card File", "  Using Subgrid model"}));

  // NONE warns with its own spelling; a later unknown word keeps NONE and warns again.
  out = tqrtest::capture_stdout([] { flow_cards({"ADVECTION_SCHEME NONE", "ADVECTION_SCHEME FOO"}); });
  EXPECT_EQ(g_flow.advscheme, 0);
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"Turning off advection", "  Only recomended for testing or idealized cases",
            "Turning off advection", "  Only recomended"}));

  // Clears the advection scheme 0 left by NONE, which would break the check for 4 below.
  FLOW_DEFAULT();
  out = tqrtest::capture_stdout(
      [] { flow_cards({"SOLUTION_SCHEME IMP", "USE_ADVECTION_TERMS OFF", "USE_MIXING_TERMS OFF"}); });
  EXPECT_EQ(g_flow.advscheme, 4);
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"Turning off advection", "  Only recommended for testing or idealized cases",
            "Turning off diffusion", "  Only recommended for testing or idealized cases"}));

  // ADI solves nothing: it is replaced by GMRES with a warning.
  g_solv.isolv = 3;
  out = tqrtest::capture_stdout([] { flow_cards({"TEMPORAL_SCHEME THREE_LEVEL"}); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"WARNING: Unrecognised value of card TEMPORAL_SCHEME: THREE_LEVEL", "  Using TWO-LEVEL"}))
      << out;
  EXPECT_EQ(tqrtest::capture_stdout([] { flow_cards({"TEMPORAL_SCHEME TWO-LEVEL", "TEMPORAL_SCHEME THREE-LEVEL"}); }),
            "");
  out = tqrtest::capture_stdout([] { flow_cards({"MATRIX_SOLVER ADI"}); });
  EXPECT_EQ(g_solv.isolv, 4);
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"WARNING: Matrix solver ADI is not available", "  Using GMRES"}));

  // The quiet scheme pre-scan warns about nothing.
  FLOW_DEFAULT();
  // With false as second argument the reader works as the pre-scan: the unknown model, the NONE
  // notice and the invalid time step all pass in silence, and no stop ends the lambda.
  out = tqrtest::capture_stdout([] {
    flow_cards({"TURBULENCE_MODEL X", "ADVECTION_SCHEME NONE", "HYDRO_TIMESTEP 0"}, false);
  });
  EXPECT_EQ(out, "");
  EXPECT_EQ(g_flow.turbmodel, 5);
}

TEST_F(FlowCards, BadValuesStopNamingTheCard) {
  struct Case {
    std::string line;
    std::vector<std::string> text;
  };
  // Three kinds of fault stop the run: a time step that is too small or negative, a missing value,
  // and text that does not fit its type. A number must use up the whole word, so 9.8x is not read
  // as 9.8, and 2.5 is not cut to 2 for an integer card.
  const std::vector<Case> cases = {
      {"HYDRO_TIMESTEP 0.0000001", {"ERROR: Invalid time step:", "1.000000E-07"}},
      {"HYDRO_TIMESTEP -5 sec", {"ERROR: Invalid time step:", "-5.000000"}},
      {"HYDRO_TIMESTEP", {"Invalid Card Specification:", "HYDRO_TIMESTEP", "Missing Card Value"}},
      {"GRAVITY 9.8x", {"Invalid Card Specification:", "GRAVITY 9.8x", "  Invalid Card Value", "Line 1 of case.tqcards"}},
      {"PRESSURE_ITERATIONS 2.5", {"Invalid Card Specification:", "PRESSURE_ITERATIONS 2.5", "  Invalid Card Value"}},
      {"NUM_THREADS", {"Invalid Card Specification:", "NUM_THREADS", "  Missing Card Value"}},
      {"TURBULENCE_MODEL", {"Invalid Card Specification:", "TURBULENCE_MODEL", "  Missing Card Value"}},
      {"STARTING_JDATE 07x23", {"Invalid Card Specification:", "STARTING_JDATE 07x23", "  Invalid Card Value"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string out = stop_text([&] { flow_cards({c.line}); });
    EXPECT_TRUE(tqrtest::contains_in_order(out, c.text)) << out;
  }
  // The pre-scan keeps the value it had and says nothing.
  g_flow.grav = 9.81f;
  EXPECT_EQ(tqrtest::capture_stdout([] { flow_cards({"GRAVITY 9.8x", "NUM_THREADS"}, false); }), "");
  EXPECT_FLOAT_EQ(g_flow.grav, 9.81f);
}

TEST_F(FlowCards, DefaultsOfTheSettings) {
  const FLOW_DEF& f = g_flow;
  EXPECT_FLOAT_EQ(f.grav, 9.81f);
  EXPECT_FLOAT_EQ(f.hdryone, 0.25f);
  EXPECT_FLOAT_EQ(f.hdrytwo, 0.1f);
  // Stored as level times gravity, like the value of the WATER_LEVEL_MAX card: 20 m * 9.81 =
  // 196.2.
  EXPECT_FLOAT_EQ(f.wsemax, 196.2f);
  EXPECT_EQ(f.advscheme, 4);
  EXPECT_EQ(f.turbmodel, 5);
  EXPECT_EQ(f.nthreads, 1);
  EXPECT_GE(f.maxthreads, 1);
  EXPECT_EQ(f.nthreadscard, 0);
  EXPECT_TRUE(f.skewcor);
  EXPECT_TRUE(g_time.adaptdt);
  EXPECT_FLOAT_EQ(g_time.elapsedint, 21600.0f);
  const float relax[10] = {1.0f, 0.8f, 0.8f, 0.8f, 0.8f, 0.6f, 0.6f, 1.0f, 0.6f, 0.6f};
  for (int k = 1; k <= 10; ++k) EXPECT_FLOAT_EQ(f.relaxsolv(k), relax[k - 1]) << k;
  // The interface version survives the defaults (it is read by the scheme pre-scan).
  g_flow.kwbversion = 14.0f;
  FLOW_DEFAULT();
  EXPECT_FLOAT_EQ(g_flow.kwbversion, 14.0f);
}

}  // namespace
