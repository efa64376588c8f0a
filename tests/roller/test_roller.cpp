// Surface roller: cards and summary (also in real runs), the wave-grid set-up, the solve on a
// synthetic wave grid (console lines, taper, divergence, threads) and the roller output file.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "output/dataset_reader.h"
#include "output/output.h"
#include "roller/roller.h"
#include "waves/wavemodel.h"
#include "steering/steer_def.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/cardfile.h"
#include "utilities/run_def.h"

using namespace tqr;

namespace {

// Splits at newlines. getline yields no extra entry after a final newline, so an empty last
// element means that the text really ends in a blank line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

// The solver works on global structs, so each test needs its own copy of the world. The member
// initialisers copy the globals first, SetUp then resets them, and TearDown puts the copies back.
// g_wm is not among them, so a test that changes it must restore it itself.
struct RollerTest : ::testing::Test {
  tqrtest::StopGuard guard;
  ROL_DEF saved_rol = g_rol;
  STEER_DEF saved_steer = g_steer;
  FLOW_DEF saved_flow = g_flow;
  RUN_DEF saved_run = g_run;
  OUT_DEF saved_out = g_out;
  WAVE_DEF saved_wave = g_wave;
  int saved_threads = omp_get_max_threads();

  void SetUp() override {
    ROL_DEFAULT();
    g_steer = STEER_DEF{};
    g_flow = FLOW_DEF{};
    g_wave = WAVE_DEF{};
    // Mode 3 is the one the solve tests need. The program test at the end shows that in mode 2 the
    // roller is switched off with a warning.
    g_run.couplingmode = 3;
  }
  void TearDown() override {
    card_unit(77).close();
    // The thread count belongs to the OpenMP runtime and not to a struct, and the thread test
    // leaves it at 4, so it needs its own restore.
    omp_set_num_threads(saved_threads);
    g_rol = saved_rol;
    g_steer = saved_steer;
    g_flow = saved_flow;
    g_run = saved_run;
    g_out = saved_out;
    g_wave = saved_wave;
  }

  // Offers the lines to ROL_CARDS and returns the names it did not report as found. An empty
  // result therefore means that each card was recognised.
  static std::vector<std::string> cards(const std::vector<std::string>& lines) {
    return tqrtest::offer_cards(lines, [](const std::string& name) {
      bool found = false;
      ROL_CARDS(name, found);
      return found;
    });
  }

  // A wave grid of ni x nj cells of dx by dy metres; fields zero.
  static void grid(long ni, long nj, float dx = 5.0f, float dy = 10.0f) {
    STEER_DEF& s = g_steer;
    s.niwav = static_cast<int>(ni);
    s.njwav = static_cast<int>(nj);
    s.ncellwav = static_cast<int>(ni * nj);
    s.xwav.resize(ni, 0.0f);
    s.ywav.resize(nj, 0.0f);
    // Cell centres, not edges: with dx = 5 the centres lie at 2.5, 7.5, 12.5 and so on.
    for (long i = 1; i <= ni; ++i) s.xwav(i) = dx * (static_cast<float>(i) - 0.5f);
    for (long j = 1; j <= nj; ++j) s.ywav(j) = dy * (static_cast<float>(j) - 0.5f);
    for (Array2<float>* a : {&s.hwav, &s.uwav, &s.vwav, &s.whgtwav, &s.wunitxwav, &s.wunitywav,
                             &s.wdisswav, &s.wstrxwav, &s.wstrywav})
      a->resize(ni, nj, 0.0f);
  }
  // Wave-grid cell (i, j) as its number in storage order, i fastest, and a field's value there.
  static long k(long i, long j) { return i + (j - 1) * g_steer.niwav; }
  // Cell numbers start at 1 while data() starts at 0. On a grid of 40 columns, cell (3, 2) is
  // number 3 + 1 * 40 = 43 and sits at data()[42].
  static float& at(Array2<float>& a, long c) { return a.data()[c - 1]; }
  static float at(const Array2<float>& a, long c) { return a.data()[c - 1]; }

  // A plane beach: depth falling from 4 m to dry at the last column, waves heading +i (turned
  // by `angle` rad), breaking dissipation where the depth is below 1.3 m, a small current.
  static void beach(long ni, long nj, float angle = 0.0f, float current = 0.0f) {
    grid(ni, nj);
    STEER_DEF& s = g_steer;
    for (long j = 1; j <= nj; ++j)
      for (long i = 1; i <= ni; ++i) {
        const long c = k(i, j);
        // The slope factor runs from 1 in the first column to 0 in the last, so ni must be at
        // least 2. The sine term varies the depth by up to 5 % from row to row, which keeps the
        // rows from being copies of each other.
        const float h = 4.0f * (1.0f - static_cast<float>(i - 1) / static_cast<float>(ni - 1)) *
                        (1.0f + 0.05f * std::sin(0.7f * static_cast<float>(j)));
        // Dry cells keep a tiny positive depth instead of zero.
        at(s.hwav, c) = h > 0.01f ? h : 1.0e-5f;
        // The height follows 0.78 h up to a cap of 1 m, which is reached at a depth of about 1.28
        // m, close to where the dissipation below sets in.
        at(s.whgtwav, c) = h > 0.01f ? std::min(1.0f, 0.78f * h) : 0.0f;
        at(s.wunitxwav, c) = std::cos(angle);
        at(s.wunitywav, c) = std::sin(angle);
        // Dissipation grows linearly as the water gets shallower: nothing at 1.3 m, 40 * 0.5 = 20
        // at 0.8 m. Dry cells get none.
        at(s.wdisswav, c) = (h > 0.01f && h < 1.3f) ? 40.0f * (1.3f - h) : 0.0f;
        at(s.uwav, c) = current * std::sin(0.3f * static_cast<float>(i));
        at(s.vwav, c) = current;
        // Non-zero stresses let a test tell a roller force that is added to them from one that
        // replaces them.
        at(s.wstrxwav, c) = 0.01f;
        at(s.wstrywav, c) = -0.02f;
      }
  }
  // Call this after grid() or beach(), because ROL_INIT takes its sizes and widths from the wave
  // grid. The flag has to be set first: with the roller off ROL_INIT creates no fields. Values a
  // test wants in the roller fields must be set afterwards, as the new fields start at zero.
  static void roller_on() {
    g_rol.rolflag = true;
    ROL_INIT();
  }
};

// ------------------------------------------------------------------ settings

TEST_F(RollerTest, CardsToSettings) {
  // The cards to read on top of the defaults, and the scheme number and Courant number expected
  // afterwards.
  struct Case {
    std::vector<std::string> lines;
    int scheme;
    float courant;
  };
  // LAXW gives scheme 2, SOU1 and UPWIND2 give 3, and the word lax gives 1, the same as UPWIND1.
  // The Courant number is held between 0.01 and 1, so 5 becomes 1 and 0 becomes 0.01, while 0.3
  // passes unchanged.
  const Case cases[] = {
      {{"ROLLER_SCHEME LAXW"}, 2, 0.5f},
      {{"ROLLER_TRANSPORT_SCHEME lax"}, 1, 0.5f},
      {{"ROLLER_ADVECTION_SCHEME SOU1"}, 3, 0.5f},
      {{"ROLLER_SCHEME UPWIND2"}, 3, 0.5f},
      {{"ROLLER_SCHEME LAX", "ROLLER_SCHEME UPWIND1"}, 1, 0.5f},  // a later card wins
      {{"ROLLER_COURANT 5"}, 1, 1.0f},
      {{"ROLLER_COURANT_NUMBER 0"}, 1, 0.01f},
      {{"ROLLER_COURANT 0.3"}, 1, 0.3f},
  };
  for (const Case& c : cases) {
    // Starting each case from the defaults is what lets the scheme rows expect a Courant number of
    // 0.5 and the Courant rows expect scheme 1.
    ROL_DEFAULT();
    EXPECT_TRUE(cards(c.lines).empty());
    EXPECT_EQ(g_rol.rolscheme, c.scheme) << c.lines.back();
    EXPECT_FLOAT_EQ(g_rol.rolcourant, c.courant) << c.lines.back();
  }
  ROL_DEFAULT();
  EXPECT_TRUE(cards({"SURFACE_ROLLER ON", "ROLLER_DISSIPATION_COEF 0.2",
                     "ROLLER_EFFICIENCY_COEFFICIENT -0.5", "ROLLER_NORM_TOLERANCE 1e-4"})
                  .empty());
  EXPECT_TRUE(g_rol.rolflag);
  EXPECT_FLOAT_EQ(g_rol.roldisscoef, 0.2f);
  EXPECT_FLOAT_EQ(g_rol.roleffcoef, -0.5f);  // used as read
  EXPECT_FLOAT_EQ(g_rol.roltol, 1e-4f);
  EXPECT_EQ(g_rol.roloutflag, 0);  // no card writes the roller file
  // The two names returned are those ROL_CARDS does not take. CALC_ROLLER is taken, and since the
  // defaults are not restored in between, OFF here really reverses the ON read above.
  EXPECT_EQ(cards({"CALC_ROLLER OFF", "ROLLER_MASS_FLUX ON", "ROLLERS ON"}),
            (std::vector<std::string>{"ROLLER_MASS_FLUX", "ROLLERS"}));
  EXPECT_FALSE(g_rol.rolflag);

  // A value that is not a number stops the run. The message must quote the card and give its line
  // and file, so that a user can find it.
  const std::string text = tqrtest::stop_text([] { cards({"ROLLER_COURANT fast"}); });
  EXPECT_TRUE(tqrtest::contains_in_order(text, {"ROLLER_COURANT fast", "Invalid Card Value",
                                                 "Line 1", "case.tqcards"}))
      << text;
}

TEST_F(RollerTest, SummaryLines) {
  auto line = tqrtest::summary_value_line;
  EXPECT_EQ(rol_print_lines(), (std::vector<std::string>{"", line("Roller Model:", "OFF")}));
  g_rol.rolflag = true;
  g_rol.rolscheme = 3;
  EXPECT_EQ(rol_print_lines(),
            (std::vector<std::string>{"", line("Roller Model:", "ON"), line("  Mass Flux:", "OFF"),
                                      line("  Dissipation Coefficient:", "0.10"),
                                      line("  Wave Breaking Efficiency:", "1.00"),
                                      line("  Courant Number:", "0.50"),
                                      line("  Transport Scheme:", "UPWIND2")}));
  // The summary prints LAX for scheme 2, although the card word that selects it above is LAXW.
  g_rol.rolscheme = 2;
  EXPECT_EQ(rol_print_lines().back(), line("  Transport Scheme:", "LAX"));
  g_rol.rolscheme = 1;
  EXPECT_EQ(rol_print_lines().back(), line("  Transport Scheme:", "UPWIND1"));
  // Value from column 40.
  EXPECT_EQ(rol_print_lines()[1].find("ON"), 39u);
}

TEST_F(RollerTest, InitWidthsFieldsAndMassFluxWarning) {
  grid(4, 3);
  // Replaces the even spacing with an uneven one, so that centred and forward widths differ and a
  // mix-up would show.
  g_steer.xwav = Array1<float>(4, 0.0f);
  const float x[4] = {1.0f, 3.0f, 7.0f, 8.0f};
  for (int i = 0; i < 4; ++i) g_steer.xwav(i + 1) = x[i];
  g_rol.rollermassflux = true;
  const std::string out = tqrtest::capture_stdout([] { ROL_INIT(); });
  EXPECT_EQ(tqrtest::count_of(out, "Roller mass flux turned on but roller model turned off"), 1u);
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"WARNING: Roller mass flux", "  Ignoring roller mass flux."}));
  EXPECT_FALSE(g_rol.rollermassflux);
  EXPECT_EQ(g_rol.rolenergywav.size(), 0);  // roller off: no fields
  // The centred width is the distance between the two neighbours: for cell 2 it is 7 - 1 = 6. The
  // end cells have one neighbour and use that distance, 2 and 1. The forward width is the distance
  // to the next centre, and the last cell repeats the one before it.
  const float cen[4] = {2.0f, 6.0f, 5.0f, 1.0f}, fwd[4] = {2.0f, 4.0f, 1.0f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g_rol.dxwavcen(i + 1), cen[i]);
    EXPECT_EQ(g_rol.dxwavfwd(i + 1), fwd[i]);
  }
  // The row centres are 5, 15 and 25, so the middle row gives 25 - 5 = 20, and the last row
  // repeats the forward width of 10.
  EXPECT_EQ(g_rol.dywavcen(2), 20.0f);
  EXPECT_EQ(g_rol.dywavfwd(3), 10.0f);

  g_rol.rolflag = true;
  g_rol.rollermassflux = true;
  // The fixture does not save g_wm, so the old value is kept here and put back straight after the
  // call, before an assertion can leave the test.
  const int ibk = g_wm.ibk;
  g_wm.ibk = 2;  // the wave model hands over its breaking dissipation
  EXPECT_EQ(tqrtest::capture_stdout([] { ROL_INIT(); }), "");
  g_wm.ibk = ibk;
  EXPECT_TRUE(g_rol.rollermassflux);
  for (const Array2<float>* a : {&g_rol.rolenergywav, &g_rol.rolstrxwav, &g_rol.rolstrywav, &g_rol.roldisswav}) {
    // The size is asserted, not just expected, because the loop below would otherwise read past
    // the end of a smaller field.
    ASSERT_EQ(a->size(), 12);
    for (long i = 1; i <= 12; ++i) EXPECT_EQ(at(*a, i), 0.0f);
  }
  // Centres that do not increase stop the set-up.
  g_steer.xwav(3) = 3.0f;
  // The centres are now 1, 3, 3, 8: two equal neighbours already count as not increasing. The
  // message also gives the grid size.
  EXPECT_TRUE(tqrtest::contains_in_order(tqrtest::stop_text([] { ROL_INIT(); }),
                                         {"increase along each axis", "4 x 3"}));
}

// ------------------------------------------------------------------ solve

TEST_F(RollerTest, SolveOnABeach) {
  beach(40, 4);
  roller_on();
  // The solve changes the wave stresses in place, so the values before it must be copied now.
  const Array2<float> wstrx0 = g_steer.wstrxwav;
  const std::string out = tqrtest::capture_stdout([] { ROL_SOLVE(); });
  const std::vector<std::string> L = lines_of(out);
  // Seven lines is the least possible here: a blank, the start line, the heading, two progress
  // lines, the finish line and a closing blank.
  ASSERT_GE(L.size(), 7u) << out;
  EXPECT_EQ(L[0], "");
  EXPECT_EQ(L[1], " *** Starting Roller ****");
  EXPECT_EQ(L[2], " Iteration  Error");
  // Iteration right-aligned in four columns, then the error in exponent form. The pattern accepts
  // any number of blanks before the error, so its width of 12 is checked separately in the loop.
  const std::regex progress(R"(^    ([ \d]{4})  ( *\d\.\d{3}E[+-]\d\d)$)");
  std::vector<int> its;
  std::vector<double> errs;
  for (size_t i = 3; i + 2 < L.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(L[i], m, progress)) << "[" << L[i] << "]";
    EXPECT_EQ(m[2].length(), 12);
    its.push_back(std::stoi(m[1]));
    errs.push_back(std::stod(m[2]));
  }
  EXPECT_EQ(L[L.size() - 2], " *** Roller Finished ****");
  EXPECT_EQ(L.back(), "");
  ASSERT_GE(its.size(), 2u);
  EXPECT_EQ(its.front(), 1);
  // Between the first and the last line, progress is reported at multiples of 50. The last line is
  // left out because it shows the iteration at which the solve ended, whatever its number.
  for (size_t i = 1; i + 1 < its.size(); ++i) EXPECT_EQ(its[i] % 50, 0);
  EXPECT_GE(its.back(), 20);
  EXPECT_LT(its.back(), 1000);
  EXPECT_LT(errs.back(), errs.front());

  const ROL_DEF& r = g_rol;
  const STEER_DEF& s = g_steer;
  float emax = 0.0f;
  for (long j = 1; j <= 4; ++j)
    for (long i = 1; i <= 40; ++i) {
      const long c = k(i, j);
      emax = std::max(emax, at(r.rolenergywav, c));
      EXPECT_GE(at(r.rolenergywav, c), 0.0f);
      // Efficiency 1: all breaking dissipation goes through the roller.
      EXPECT_EQ(at(s.wdisswav, c), at(r.roldisswav, c));
      EXPECT_EQ(at(s.wstrxwav, c), at(wstrx0, c) + at(r.rolstrxwav, c));
      const float h = at(s.hwav, c);
      // No force acts up to a depth of 0.25 m and the full force from 0.5 m on. Depths in between
      // lie in the taper and are not compared. The first and last columns are skipped because they
      // lack a neighbour for the central difference.
      if (h <= 0.25f) {
        EXPECT_EQ(at(r.rolstrxwav, c), 0.0f) << i;
        EXPECT_EQ(at(r.rolstrywav, c), 0.0f) << i;
      } else if (h >= 0.5f && i > 1 && i < 40) {
        // Full force: waves along i, so only -dSxx/dx acts.
        const float full = -(at(r.rolenergywav, k(i + 1, j)) - at(r.rolenergywav, k(i - 1, j))) / 10.0f;
        // The neighbours are two cells of 5 m apart, hence the 10 above. The tolerance is relative
        // to the undivided gradient, so it allows about 0.1 % of the force itself. The small
        // constant covers cells where the gradient is zero.
        EXPECT_NEAR(at(r.rolstrxwav, c), full / 1025.0f, 1e-6f * std::abs(full) + 1e-12f) << i;
      }
    }
  // The roller holds energy in the surf zone and none offshore of it.
  EXPECT_GT(emax, 10.0f);
  EXPECT_LT(emax, 1.0e5f);
  // Cell (3, 2) is about 3.98 m deep, far beyond the 1.3 m where breaking starts, and the waves
  // travel away from it towards the shore.
  EXPECT_EQ(at(r.rolenergywav, k(3, 2)), 0.0f);
}

TEST_F(RollerTest, NoInteriorColumnsStopAtIterationTwenty) {
  // With two columns no cell has a neighbour on both sides along i, so the energy is never updated
  // and the error is 0 from the first iteration. The solve still goes on to iteration 20, its
  // minimum.
  grid(2, 3);
  for (long c = 1; c <= 6; ++c) {
    at(g_steer.hwav, c) = 2.0f;
    at(g_steer.whgtwav, c) = 1.0f;
    at(g_steer.wdisswav, c) = 30.0f;
    at(g_steer.wunitxwav, c) = 1.0f;
  }
  roller_on();
  // Has to follow roller_on, which sets the energy to zero.
  g_rol.rolenergywav.fill(5.0f);
  const std::vector<std::string> L = lines_of(tqrtest::capture_stdout([] { ROL_SOLVE(); }));
  ASSERT_EQ(L.size(), 7u);
  EXPECT_EQ(L[3], "       1     0.000E+00");
  EXPECT_EQ(L[4], "      20     0.000E+00");
  for (long c = 1; c <= 6; ++c) {
    EXPECT_EQ(at(g_rol.rolenergywav, c), 5.0f);
    EXPECT_EQ(at(g_rol.rolstrxwav, c), 0.0f);  // uniform energy: no force
    // With efficiency 1 the whole 30 goes to the roller and leaves the wave field, and the roller
    // gives back its own dissipation, which is still 0.
    EXPECT_EQ(at(g_steer.wdisswav, c), 0.0f);  // efficiency 1, no roller dissipation yet
  }
}

TEST_F(RollerTest, DivergenceLeavesTheWaveFieldsAndKeepsTheEnergy) {
  // Two independent rows: a deep row carrying an energy pulse out of the grid (the error falls
  // until iteration 50), and a shallow row without transport where a negative dissipation
  // coefficient makes a small energy grow 5 % per iteration (the error rises by iteration 100).
  grid(30, 2);
  roller_on();
  STEER_DEF& s = g_steer;
  for (long i = 1; i <= 30; ++i) {
    at(s.hwav, k(i, 1)) = 10.0f;
    at(s.whgtwav, k(i, 1)) = 1.0f;
    at(s.wunitxwav, k(i, 1)) = 1.0f;
    // The pulse fills columns 2 to 6 of the deep row, and the waves carry it along +i towards the
    // last column.
    if (i >= 2 && i <= 6) at(g_rol.rolenergywav, k(i, 1)) = 100.0f;
    at(s.hwav, k(i, 2)) = 0.1f;
    at(s.whgtwav, k(i, 2)) = 0.05f;
    at(g_rol.rolenergywav, k(i, 2)) = 1.0f;
    at(s.wstrxwav, k(i, 1)) = 0.5f;
    at(s.wdisswav, k(i, 2)) = 0.0f;
  }
  g_rol.roldisscoef = -0.02f;
  // A value that the solve would hardly produce by itself shows below that the forces were left
  // alone and not recomputed or cleared.
  g_rol.rolstrxwav.fill(0.125f);  // the previous solve's forces
  const STEER_DEF before = g_steer;
  const std::string out = tqrtest::capture_stdout([] { ROL_SOLVE(); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"       1 ", "      50 ", "     100 ", "WARNING: Roller Model Divergent",
            "  Roller Stresses Ignored", " *** Roller Finished ****"}))
      << out;
  EXPECT_EQ(tqrtest::count_of(out, "*** Roller Finished ****"), 1u);
  for (long c = 1; c <= g_steer.ncellwav; ++c) {
    EXPECT_EQ(at(g_steer.wstrxwav, c), at(before.wstrxwav, c));
    EXPECT_EQ(at(g_steer.wstrywav, c), at(before.wstrywav, c));
    EXPECT_EQ(at(g_steer.wdisswav, c), at(before.wdisswav, c));
    EXPECT_EQ(at(g_rol.rolstrxwav, c), 0.125f);
  }
  // The energy reached is the start of the next solve: with every cell inactive it is kept,
  // and the forces follow from it.
  const Array2<float> reached = g_rol.rolenergywav;
  float emax = 0.0f;
  for (long c = 1; c <= reached.size(); ++c) emax = std::max(emax, at(reached, c));
  // In the shallow row an energy of 1 growing 5 % per iteration reaches about 131 after 100
  // iterations, so the kept field is clearly not the starting one.
  EXPECT_GT(emax, 50.0f);
  // Zero wave height makes every cell inactive, so the second solve cannot change the energy and
  // has only the kept field to work from.
  g_steer.whgtwav.fill(0.0f);
  g_rol.roldisscoef = 0.1f;
  tqrtest::capture_stdout([] { ROL_SOLVE(); });
  float fmax = 0.0f;
  for (long c = 1; c <= reached.size(); ++c) {
    EXPECT_EQ(at(g_rol.rolenergywav, c), at(reached, c));
    fmax = std::max(fmax, std::abs(at(g_rol.rolstrxwav, c)));
  }
  EXPECT_GT(fmax, 0.0f);
}

TEST_F(RollerTest, OneAndFourThreadsGiveIdenticalFieldsForEachScheme) {
  for (int scheme : {1, 2, 3}) {
    ROL_DEF r1;
    STEER_DEF s1;
    // One thread must come first, since its results are the reference for the run with four.
    for (int threads : {1, 4}) {
      omp_set_num_threads(threads);
      // Everything is rebuilt for each run, because a solve adds to the wave stresses and changes
      // the dissipation. A second solve on the same fields would start from different input.
      ROL_DEFAULT();
      // The oblique waves and the current give transport along both axes, so cells depend on
      // neighbours in both directions.
      beach(36, 28, 0.35f, 0.2f);
      roller_on();
      g_rol.rolscheme = scheme;
      // Below 1, so that part of the breaking dissipation bypasses the roller and both shares
      // enter the compared field.
      g_rol.roleffcoef = 0.8f;
      tqrtest::capture_stdout([] { ROL_SOLVE(); });
      if (threads == 1) {
        r1 = g_rol;
        s1 = g_steer;
        continue;
      }
      float emax = 0.0f;
      for (long c = 1; c <= g_steer.ncellwav; ++c) {
        // Exact equality is intended: the result must not depend on how cells are divided among
        // threads. ASSERT ends the test at the first cell that differs instead of reporting
        // thousands.
        ASSERT_EQ(at(g_rol.rolenergywav, c), at(r1.rolenergywav, c)) << scheme << " " << c;
        ASSERT_EQ(at(g_rol.roldisswav, c), at(r1.roldisswav, c));
        ASSERT_EQ(at(g_rol.rolstrxwav, c), at(r1.rolstrxwav, c));
        ASSERT_EQ(at(g_rol.rolstrywav, c), at(r1.rolstrywav, c));
        ASSERT_EQ(at(g_steer.wdisswav, c), at(s1.wdisswav, c));
        ASSERT_EQ(at(g_steer.wstrxwav, c), at(s1.wstrxwav, c));
        ASSERT_EQ(at(g_steer.wstrywav, c), at(s1.wstrywav, c));
        emax = std::max(emax, at(g_rol.rolenergywav, c));
      }
      // Two runs that both stayed at zero or both blew up could also agree, so the energy must lie
      // in a plausible range.
      EXPECT_GT(emax, 1.0f) << scheme;
      EXPECT_LT(emax, 1.0e5f) << scheme;
    }
  }
}

TEST_F(RollerTest, OutputFileWithTheFlagSet) {
  tqrtest::TempDir dir;
  beach(12, 3);
  roller_on();
  g_rol.roloutflag = 1;
  g_rol.roloutfile = (dir.path() / "roller.h5").string();
  g_out.reftime = 2460000.5;
  g_steer.steerinterval = 1800.0f;
  // The output time is (cycle - 1) * interval in hours: cycle 1 gives 0, and cycle 3 below gives 2
  // * 1800 / 3600 = 1.
  g_steer.steercycle = 1;
  const std::string out = tqrtest::capture_stdout([] { ROL_SOLVE(); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"BINARY FILE CREATED: " + g_rol.roloutfile, "CREATED DATASET - Roller_Energy",
            "CREATED DATASET - Roller_Stress_Mag", "CREATED DATASET - Dissipation",
            "CREATED DATASET - Roller_Stress", "*** Roller Finished ****"}))
      << out;
  // These copies belong to the first time step. The next solve overwrites the fields, and the file
  // is compared with these later.
  const Array2<float> e1 = g_rol.rolenergywav, fx1 = g_rol.rolstrxwav, fy1 = g_rol.rolstrywav;
  const Array2<float> d1 = g_steer.wdisswav;
  g_steer.steercycle = 3;
  const std::string out2 = tqrtest::capture_stdout([] { ROL_SOLVE(); });
  // The second solve appends a time step to the existing file, so no creation line may appear
  // again.
  EXPECT_EQ(out2.find("CREATED"), std::string::npos);

  const auto file = dir.path() / "roller.h5";
  const long n = 36;
  const auto energy = tqrtest::read_dataset(file, "Dataset/Roller_Energy");
  ASSERT_EQ(energy.status, 0);
  EXPECT_EQ(energy.units, "none");
  EXPECT_EQ(energy.reftime, 2460000.5);
  EXPECT_EQ(energy.times, (std::vector<double>{0.0, 1.0}));
  ASSERT_EQ(energy.first_step.size(), static_cast<size_t>(n));
  const auto mag = tqrtest::read_dataset(file, "Dataset/Roller_Stress_Mag");
  const auto diss = tqrtest::read_dataset(file, "Dataset/Dissipation");
  const auto vec = tqrtest::read_dataset(file, "Dataset/Roller_Stress", 2);
  ASSERT_EQ(vec.first_step.size(), static_cast<size_t>(2 * n));
  for (long c = 1; c <= n; ++c) {
    // The file holds half the value of the energy array, whereas the forces and the dissipation
    // are written as they are.
    EXPECT_EQ(energy.first_step[c - 1], at(e1, c) / 2.0f);
    EXPECT_FLOAT_EQ(mag.first_step[c - 1], std::hypot(at(fx1, c), at(fy1, c)));
    EXPECT_EQ(diss.first_step[c - 1], at(d1, c));
    // The vector dataset stores x and y in turn for each cell: cell 3 has its values at positions
    // 4 and 5.
    EXPECT_EQ(vec.first_step[2 * (c - 1)], at(fx1, c));
    EXPECT_EQ(vec.first_step[2 * (c - 1) + 1], at(fy1, c));
  }
  VqStatus st = 0;
  VqId f = -1, g = -1;
  VQ_OPEN_FILE(file.string(), true, f, st);
  VQ_OPEN_GROUP(f, "Dataset/Roller_Stress", g, st);
  std::string tunits;
  VQ_GET_DATASET_TIME_UNITS(g, tunits, st);
  EXPECT_EQ(tunits, "Hours");
  VQ_CLOSE_GROUP(g, st);
  VQ_CLOSE_FILE(f, st);

  // Without the flag nothing is written.
  g_rol.roloutflag = 0;
  g_rol.roloutfile = (dir.path() / "none.h5").string();
  tqrtest::capture_stdout([] { ROL_SOLVE(); });
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "none.h5"));
}

// ------------------------------------------------------------------ real runs

struct CaseRun {
  int status;
  std::string out;
};

// Writes a small 3 x 3 case with the extra cards placed before END_PARAMETERS, runs the program on
// it and returns its exit status. The text joins the console output and the diagnostic file, so a
// message sent to both counts twice. The file is read here because the temporary directory does
// not outlive the call.
CaseRun run_case(const std::string& cards) {
  tqrtest::TempDir dir;
  dir.write("basin.tqcards", "GRID_FILE \"basin_grid.cart\"\n" + tqrtest::run_cards("0.1") + cards +
                                 "END_PARAMETERS\n");
  dir.write("basin_grid.cart", tqrtest::cart_grid_text(3, 3, 100.0f, 10.0f));
  const auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
  return {r.status, r.out + "\n--DIAG--\n" + tqrtest::read_file(dir.path() / "TQR_DIAG.txt")};
}

TEST(RollerProgram, SummaryAndTheRollerOutsideCouplingModeThree) {
  auto line = tqrtest::summary_value_line;
  {
    const CaseRun r = run_case("");
    // Two matches: one from the console and one from the diagnostic file. The leading double
    // newline demands the blank line before the heading.
    ASSERT_EQ(r.status, 0) << r.out;
    // Console and diagnostic file: the blank line and "Roller Model:" OFF only.
    EXPECT_EQ(tqrtest::count_of(r.out, "\n\n" + line("Roller Model:", "OFF") + "\n"), 2u) << r.out;
    EXPECT_EQ(r.out.find("Mass Flux:"), std::string::npos);
  }
  {
    // A flow-only run: the roller is switched off with a warning naming the mode; the mass
    // flux is kept and draws no warning.
    const CaseRun r = run_case("ROLLER ON\nROLLER_SCHEME LAXW\nROLLER_MASS_FLUX ON\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(tqrtest::count_of(r.out, "WARNING: Roller model turned on in coupling mode 2"), 2u)
        << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(
        r.out, {"Roller model turned on in coupling mode 2", "  Roller model turned off.",
                line("Roller Model:", "OFF")}));
    EXPECT_EQ(r.out.find("Ignoring roller mass flux"), std::string::npos);
    // The solver must not run at all once the roller has been switched off.
    EXPECT_EQ(r.out.find("Starting Roller"), std::string::npos);
  }
}

}  // namespace
