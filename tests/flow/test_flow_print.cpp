// The "Hydrodynamics" block: a real run with default settings, and the layout rules.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "derivatives/derivatives.h"
#include "flow_test_util.h"

using namespace tqr;

namespace {

// Both program tests write this text as basin_grid.cart, the name their GRID_FILE card gives.
std::string cart_grid_3x3() { return tqrtest::cart_grid_text(3, 3, 100.0f, 2.0f); }

// A value line: the label, blanks up to column 39, the value from column 40.
std::string line(const std::string& label, const std::string& value) {
  // The line break belongs to the expected text, so a match must reach the end of the printed
  // line: an expected "5" is not satisfied by a line that goes on as "5.000".
  return tqrtest::summary_value_line(label, value) + "\n";
}

// Sets OMP_NUM_THREADS (or unsets it for nullptr) for the programs started in its scope.
struct ScopedThreadLimit {
  std::string saved;
  // Tells a variable that was unset from one set to an empty string; `saved` is empty in both
  // cases, but only the second is put back with setenv.
  bool had = false;
  explicit ScopedThreadLimit(const char* value) {
    const char* old = std::getenv("OMP_NUM_THREADS");
    had = old != nullptr;
    // The text is copied before the environment changes, because the pointer from getenv may no
    // longer be valid after setenv or unsetenv.
    if (had) saved = old;
    if (value) setenv("OMP_NUM_THREADS", value, 1);
    else unsetenv("OMP_NUM_THREADS");
  }
  // Runs at the end of the scope, also when a failed ASSERT returns early from the test, so the
  // next test or loop pass finds the environment as it was.
  ~ScopedThreadLimit() {
    if (had) setenv("OMP_NUM_THREADS", saved.c_str(), 1);
    else unsetenv("OMP_NUM_THREADS");
  }
};

// The block from its first line up to the thread count.
std::string block_of(const std::string& text) {
  // The leading line break makes the heading match only at the start of a line, and it stays in
  // the returned text. The thread line is searched from there on, so an earlier one cannot end the
  // block.
  const size_t a = text.find("\n Hydrodynamics\n");
  const size_t b = text.find(" Number of Threads used:", a);
  if (a == std::string::npos || b == std::string::npos) return "";
  // The cut falls before the line break that ends the thread line. Callers that look for a
  // complete last line therefore add "\n" themselves.
  return text.substr(a, text.find('\n', b) - a);
}

TEST(FlowPrintProgram, DefaultsOnTheConsoleAndInTheDiagnosticFile) {
  tqrtest::TempDir dir;
  dir.write("basin.tqcards",
            "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n"
            "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 1 hrs\nEND_PARAMETERS\n");
  dir.write("basin_grid.cart", cart_grid_3x3());
  // Has to be in place before run_tqr2d, since the started program inherits the environment; the 3
  // reappears in the "Maximum Number of Threads" line below.
  const ScopedThreadLimit limit("3");
  const auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string console = block_of(r.out);
  // block_of returns an empty string when it finds no block. Without this check, two missing
  // blocks would compare equal in the next expectation.
  ASSERT_FALSE(console.empty()) << r.out;
  EXPECT_EQ(block_of(tqrtest::read_file(dir.path() / "TQR_DIAG.txt")), console);

  // The expected pieces must appear in this order. Only the time step, the duration and the thread
  // limit come from the test's input: 60 sec prints as "60.000 sec" and 1 hrs as "1.000 hours".
  // The other values are what the program shows when no card sets them.
  EXPECT_TRUE(tqrtest::contains_in_order(
      console + "\n",
      {"\n Hydrodynamics\n   Water Properties:\n",
       line("    Temperature:", "15.00 deg C"),
       line("    Salinity:", "35.000 ppt"),
       line("    Density:", "1025.97 kg/m^3"),
       line("    Kinematic Viscosity: ", "1.181E-06 m^2/s"),
       line("    Hydrodynamic time step: ", "60.000 sec"),
       line("    Simulation Duration: ", "1.000 hours"),
       line("  Turbulence Model:", "SUBGRID"),
       line("    Constant:", "1.000E-06 m^2/s"),
       line("    Solution Scheme:", "IMPLICIT"),
       line("    Temporal Scheme:", "TWO-LEVEL"),
       line("    Advection Scheme:", "EXPONENTIAL"),
       line("    Matrix Solver:", "GMRES"),
       line("    Pressure Preconditioner:", "HYPRE BOOMERAMG"),
       line("    Maximum Solver Iterations:", "20"),
       line("    Pressure Iterations:", "20"),
       line("    Velocity Iterations:", "5"),
       line("    Water Level Max:", "20.000 m"),
       line("    Velocity Max:", "10.000 m/s"),
       line("    Skewness Correction:", "OFF"),
       line("    Maximum Number of Threads:", "3 (OMP_NUM_THREADS)"),
       line("    Number of Threads used:", "1 (NUM_THREADS not given)")}))
      << console;
  EXPECT_EQ(console.find("WARNING: Extremely small time step"), std::string::npos);
}

// The thread lines say what the run uses and where each count comes from: the card, the
// environment's limit or the processors.
TEST(FlowPrintProgram, ThreadLinesNameWhereTheirCountsComeFrom) {
  // The rows cover no card, a card below the limit, a card above it (2 requested, 1 allowed, so 1
  // used) and no limit at all. In the last row the maximum depends on the machine, so the table
  // holds only the text after the number.
  const struct {
    const char* card;
    const char* env;  // nullptr: not set
    const char* most;
    const char* used;
  } cases[] = {
      {"", "3", "3 (OMP_NUM_THREADS)", "1 (NUM_THREADS not given)"},
      {"NUM_THREADS 2\n", "3", "3 (OMP_NUM_THREADS)", "2 (NUM_THREADS)"},
      {"NUM_THREADS 2\n", "1", "1 (OMP_NUM_THREADS)", "1 (NUM_THREADS 2 held to the maximum)"},
      {"NUM_THREADS 1\n", nullptr, "(processors available)", "1 (NUM_THREADS)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.card) + " OMP_NUM_THREADS=" + (c.env ? c.env : "(not set)"));
    tqrtest::TempDir dir;
    // The optional card goes before END_PARAMETERS. A duration of 0.1 hrs is 360 seconds, six
    // steps of 60, which keeps the four runs short.
    dir.write("basin.tqcards", "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n"
                               "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 0.1 hrs\n" +
                                   std::string(c.card) + "END_PARAMETERS\n");
    dir.write("basin_grid.cart", cart_grid_3x3());
    const ScopedThreadLimit limit(c.env);
    const auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string block = block_of(r.out) + "\n";
    const size_t most = block.find("    Maximum Number of Threads:"), used = block.find("    Number of Threads used:");
    // Both positions must be valid before the substr calls below, which would throw on npos.
    ASSERT_NE(most, std::string::npos) << block;
    ASSERT_NE(used, std::string::npos) << block;
    const std::string most_line = block.substr(most, block.find('\n', most) - most);
    const std::string used_line = block.substr(used, block.find('\n', used) - used);
    // Compares only the end of the line, as the last row has no fixed count. The size test comes
    // first because the unsigned subtraction would wrap on a line shorter than the expected text.
    EXPECT_TRUE(most_line.size() >= std::strlen(c.most) &&
                most_line.compare(most_line.size() - std::strlen(c.most), std::string::npos, c.most) == 0)
        << most_line;
    EXPECT_NE(block.find(line("    Number of Threads used:", c.used)), std::string::npos) << used_line;
  }
}

// Calls flow_print_lines directly on the global settings, without starting the program. The member
// initializer copies g_run when the fixture is built, before SetUp changes it; TearDown puts the
// copy back before the base class cleans up.
struct FlowPrint : flowtest::FlowTest {
  RUN_DEF saved = g_run;
  void SetUp() override {
    FlowTest::SetUp();
    // With mode 2 the wave lines are left out; ConditionalLines switches to 3 to get them.
    g_run.couplingmode = 2;
    g_time.dtime = 60.0f;
  }
  void TearDown() override {
    g_run = saved;
    FlowTest::TearDown();
  }
  // Ends each line with a line break, so that results of line() can be searched for in the joined
  // text.
  static std::string text() {
    std::string s;
    for (const auto& l : flow_print_lines()) s += l + "\n";
    return s;
  }
};

TEST_F(FlowPrint, ValueRenderingsAndDurations) {
  struct Case {
    float durhrs;
    const char* shown;
  };
  // The day form starts at exactly 24 hours: 36 gives 1 day and 12 hours, while 23.5 stays in
  // hours with three decimals.
  for (const Case& c : {Case{36.0f, "1 days, 12 hours"}, Case{23.5f, "23.500 hours"},
                        Case{24.0f, "1 days, 0 hours"}, Case{0.25f, "0.250 hours"}}) {
    g_time.durhrs = c.durhrs;
    EXPECT_NE(text().find(line("    Simulation Duration: ", c.shown)), std::string::npos)
        << c.durhrs;
  }
  // Values this large are shown as four asterisks, with the unit still behind them.
  g_flow.rhow = 1.0e30f;
  g_flow.hdry = 1.0e25f;
  // Single-digit parts must be padded: month 5 prints as 05 and second 9 as 09.
  g_time.startdatetime = {2007, 5, 3, 6, 0, 9};
  const std::string s = text();
  EXPECT_NE(s.find(line("    Density:", "**** kg/m^3")), std::string::npos) << s;
  EXPECT_NE(s.find(line("    Drying Depth: ", "**** m")), std::string::npos) << s;
  EXPECT_NE(s.find(line("    Simulation Start Time: ", "2007-05-03 06:00:09 UTC")), std::string::npos);
}

// The pressure correction's multigrid, named after the matrix solver: by the grid size (this
// program's own from 50000 cells on), or as TQR2D_PRESSURE_AMG chose it (pressure_amg 1 own,
// 2 hypre's); no line for the solvers without one.
TEST_F(FlowPrint, PressurePreconditionerByGridSizeAndChoice) {
  struct Case {
    int isolv, amg, ncells;
    const char* shown;  // empty: no line
  };
  // 49999 and 50000 sit on either side of the size limit. The rows with choice 1 at 100 cells and
  // choice 2 at 200000 show that an explicit choice overrides the size, and the last row that it
  // adds no line for a solver without a multigrid.
  const Case cases[] = {
      {4, 0, 49999, "HYPRE BOOMERAMG"}, {4, 0, 50000, "OWN MULTIGRID"},  {3, 0, 120000, "OWN MULTIGRID"},
      {5, 0, 100, "HYPRE BOOMERAMG"},   {4, 1, 100, "OWN MULTIGRID"},    {4, 2, 200000, "HYPRE BOOMERAMG"},
      {1, 0, 100, ""},                  {6, 1, 100000, ""},
  };
  const int ncells = g_geo.ncells;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "isolv " << c.isolv << ", choice " << c.amg << ", " << c.ncells << " cells");
    g_solv.isolv = c.isolv;
    g_solv.pressure_amg = c.amg;
    g_geo.ncells = c.ncells;
    const std::string s = text();
    // The count was changed without changing the grid itself, so it is restored as soon as the
    // text is made.
    g_geo.ncells = ncells;
    if (*c.shown) {
      EXPECT_TRUE(tqrtest::contains_in_order(s, {"    Matrix Solver:", line("    Pressure Preconditioner:", c.shown),
                                                 "    Maximum Solver Iterations:"}))
          << s;
    } else {
      EXPECT_EQ(s.find("Pressure Preconditioner"), std::string::npos) << s;
    }
  }
  g_solv.isolv = 4;
  g_solv.pressure_amg = 0;
}

// Settings carry over from one step to the next, so the order of the blocks matters: each changes
// only what it needs on top of the earlier ones.
TEST_F(FlowPrint, ConditionalLines) {
  // Small implicit time step: an empty line and the warning after the scheme.
  g_time.dtime = 0.5f;
  std::string s = text();
  EXPECT_NE(s.find("IMPLICIT\n\n       WARNING: Extremely small time step for implicit scheme\n"),
            std::string::npos)
      << s;
  // The time step is still 0.5, so the warning now disappears because of the explicit scheme
  // alone.
  g_flow.nfsch = 1;
  s = text();
  EXPECT_EQ(s.find("WARNING"), std::string::npos);
  EXPECT_TRUE(tqrtest::contains_in_order(
      s, {line("  Solution Scheme:", "EXPLICIT"), "Order Accuracy:", line("    Riemann Solver:", "HLL"),
          "Spatial Derivative Scheme:", "Slope Limiter:"}))
      << s;

  // Wave lines only with coupled waves; the roller line only with the wave mass flux.
  g_flow.nfsch = 0;
  EXPECT_EQ(text().find("Wave Mass Flux"), std::string::npos);
  g_run.couplingmode = 3;
  s = text();
  EXPECT_NE(s.find(line("  Wave Mass Flux:", "OFF")), std::string::npos);
  EXPECT_EQ(s.find("Roller Mass Flux"), std::string::npos);
  EXPECT_NE(s.find("Wave Breaking:"), std::string::npos);
  g_flow.wavemassflux = true;
  EXPECT_NE(text().find(line("  Roller Mass Flux:", "OFF")), std::string::npos);

  // FALCONER: the coefficients heading without a coefficient line under it.
  g_run.couplingmode = 2;
  g_flow.turbmodel = 1;
  s = text();
  // The two headings must follow each other directly; a coefficient line between them would break
  // the match.
  EXPECT_NE(s.find("     Coefficients:\n   Numerical Methods\n"), std::string::npos) << s;

  // Density and viscosity from cards: no salinity line; three-level scheme with its weight;
  // SOR constant for the over-relaxation solvers; narrow channels with their depths.
  g_flow.idens = 0;
  g_flow.ivisc = 0;
  g_time.ntsch = 2;
  g_flow.implwt = 1.0f;
  g_solv.isolv = 5;
  g_flow.narrowchan = true;
  g_flow.icorplane = 2;
  s = text();
  EXPECT_EQ(s.find("Salinity:"), std::string::npos);
  EXPECT_TRUE(tqrtest::contains_in_order(
      s, {line("    Narrow Channels: ", "ON"), line("    One-cell Drying Depth: ", "0.250 m"),
          line("    Two-cell Drying Depth: ", "0.100 m"), "BETA-PLANE\n", "Central Value:",
          "THREE-LEVEL\n", line("    Implicit Weighting Factor:", "1.000"), "HYBRID\n",
          line("    SOR Constant:", "1.800")}))
      << s;
  // Density still comes from a card here, so the viscosity setting alone is enough to bring the
  // salinity line back.
  g_flow.idens = 0;
  g_flow.ivisc = 2;
  EXPECT_NE(text().find("Salinity:"), std::string::npos);
}

}  // namespace
