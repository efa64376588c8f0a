// The sediment start-up in real runs: the "Sediment Transport:" summary on the console and in
// TQR_DIAG.txt, the bed-composition output at the start time; the run then steps on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "output/dataset_reader.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using tqrtest::contains_in_order;
using tqrtest::count_of;
using tqrtest::summary_value_line;

namespace {

// A 3 x 3 basin of 100 m cells, 2 m deep.
std::string basin_grid() {
  // The text is a complete grid file. The cell counts, the three widths per axis and the nine
  // entries of both the depth and the activity lists have to agree, so a change of basin size must
  // touch all of them.
  std::string s =
      "GRID_TYPE RECTILINEAR\nGRID_VERSION 1.0\nGRID_MODIFICATION_NUMBER 0\n"
      "GRID_ORIGIN_X 0.0 'm'\nGRID_ORIGIN_Y 0.0 'm'\nGRID_NUMBER_CELLS_X 3\nGRID_NUMBER_CELLS_Y 3\n"
      "GRID_RESOLUTION_X_BEGIN\n100\n100\n100\nGRID_RESOLUTION_X_END\n"
      "GRID_RESOLUTION_Y_BEGIN\n100\n100\n100\nGRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
  for (int i = 0; i < 9; ++i) s += "2.0\n";
  s += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
  for (int i = 0; i < 9; ++i) s += "1\n";
  return s + "GRID_ACTIVITY_END\n";
}

// Cuts the summary out of text whose lines all end in a newline, as block() prepares it. The
// result starts with the newline before the heading and is empty if there is no heading. A heading
// with no iteration line after it, as when transport is off, gives that heading line alone.
std::string block_of(const std::string& text) {
  const size_t b = text.find("\n Sediment Transport:");
  if (b == std::string::npos) return "";
  size_t e = text.find("Maximum transport iterations:", b);
  if (e == std::string::npos) return text.substr(b, text.find('\n', b + 1) - b + 1);
  e = text.find('\n', e);
  // The bed iteration line is optional and counts only if it follows directly. The 28 is the
  // length of the literal, five blanks plus 23 characters, and must change with it.
  if (text.compare(e + 1, 28, "     Maximum bed iterations:") == 0) e = text.find('\n', e + 1);
  return text.substr(b, e - b + 1);
}

// Both input files have to exist before the program starts. The extra cards go in just ahead of
// END_PARAMETERS, so each caller must end its text with a newline or the last card would run into
// that one.
tqrtest::RunResult run_case(const tqrtest::TempDir& dir, const std::string& extra) {
  dir.write("basin_grid.cart", basin_grid());
  dir.write("basin.tqcards",
            "TQR_VERSION 3.8\nGRID_FILE \"basin_grid.cart\"\n" + tqrtest::run_cards("1") +
                "STARTING_DATE_TIME 2024-03-07 06:00:00\n" + extra + "END_PARAMETERS\n");
  return tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
}

// The summary block from its empty first line to "Maximum ..." lines at its end, trailing
// blanks of each line removed.
std::string block(const std::string& text) {
  std::string t;
  for (size_t p = 0; p < text.size();) {
    size_t e = text.find('\n', p);
    // A last line without a newline runs to the end of the text and still gets one in the copy, so
    // "ab  \ncd" becomes "ab\ncd\n". block_of() relies on this when it looks for line ends.
    if (e == std::string::npos) e = text.size();
    std::string line = text.substr(p, e - p);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    t += line + "\n";
    p = e + 1;
  }
  return block_of(t);
}

// Runs the same single-size cards once per transport formula, each in its own directory, and
// compares the summary on the console with the one in the diagnostic file before checking its
// lines.
TEST(SedSummary, SingleSizeReportOnConsoleThenDiagFileThenTheSteps) {
  struct Case {
    const char* formula;
    // True where the summary must also show the Shields parameter and the critical shear stress.
    bool shields;
  } cases[] = {{"VAN_RIJN", false}, {"WATANABE", true}, {"LUND-VANT", true}, {"SOULSBY", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    tqrtest::TempDir dir;
    // Two cards ask for values the program does not take as given: a capacity limit of 2000 is
    // reported as 1590.00 kg/m^3, and 3 transport iterations as 5. The expected lines below hold
    // the adjusted values.
    const auto r = run_case(dir, std::string("CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2 mm\n") +
                                     "TRANSPORT_FORMULA " + c.formula +
                                     "\nUSE_AVALANCHING ON\nREPOSE_ANGLE 32\n"
                                     "CONCENTRATION_CAPACITY_MAX 2000\nSEDIMENT_MAX_ITERATIONS 3\n");
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
    const std::string con = block(r.out), file = block(diag);
    // Two missing summaries would compare equal, so an empty block has to stop the test before the
    // comparison.
    ASSERT_FALSE(con.empty()) << r.out;
    EXPECT_EQ(con, file);
    EXPECT_EQ(count_of(r.out, "\n Sediment Transport:"), 1u);
    EXPECT_TRUE(contains_in_order(
        con, {summary_value_line("Sediment Transport:", "ON"), summary_value_line("  Transport Model:", "NET"),
              summary_value_line("  Max Total-load Conc. Capacity:", "1590.00 kg/m^3"),
              summary_value_line("  Transport Capacity Formula:", c.formula),
              summary_value_line("    Characteristic Diameter:", "0.200 mm"),
              summary_value_line("    Corey Shape Factor:", "0.7000"), " Constant Grain Size Specified\n",
              summary_value_line("    Repose angle:", "32.00 deg"),
              summary_value_line("  Variable D50:", "OFF"),
              summary_value_line("    Maximum transport iterations:", "5")}))
        << con;
    // Comparing two booleans checks both directions: the label must appear for the formulas marked
    // true and must be absent for the others.
    EXPECT_EQ(con.find("Shields Parameter:") != std::string::npos, c.shields) << con;
    EXPECT_EQ(con.find("Critical Shear Stress:") != std::string::npos, c.shields) << con;
    EXPECT_EQ(con.find("Hiding and Exposure"), std::string::npos);
    EXPECT_EQ(con.find("Mixing Layer"), std::string::npos);
    // block_of() would have taken this line in had it followed the transport iterations, so its
    // absence here is a real result and not an effect of the cut.
    EXPECT_EQ(con.find("Maximum bed iterations"), std::string::npos);
    // The conversion to std::string makes this a comparison of text; two const char pointers would
    // be compared by address. No card sets the coefficient, so 0.50 is the program's default.
    if (std::string(c.formula) == "WATANABE") {
      EXPECT_NE(con.find(summary_value_line("    Watanabe Transport Coefficient:", "0.50")), std::string::npos);
    }
    // The steps follow the summary, with the default exponential correction-factor profile.
    EXPECT_TRUE(contains_in_order(r.out, {"\n Sediment Transport:", "\n Sediment: iter"})) << r.out;
    EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
  }
}

// The size classes and the layer are there to show that they add nothing to the report once
// transport is off.
TEST(SedSummary, OffPrintsOneLineAlsoWithClassesAndLayers) {
  tqrtest::TempDir dir;
  const auto r = run_case(dir,
                          "CALC_SEDIMENT_TRANSPORT OFF\n"
                          "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.2 mm\nSEDIMENT_SIZE_CLASS_END\n"
                          "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.4 mm\nSEDIMENT_SIZE_CLASS_END\n"
                          "BED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.5\n  FRACTIONS 2 1 1\nBED_LAYER_END\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string expect = "\n\n" + summary_value_line("Sediment Transport:", "OFF") + "\n";
  const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
  for (const std::string* t : {&r.out, &diag}) {
    const size_t p = t->find(expect);
    ASSERT_NE(p, std::string::npos) << *t;
    // The position is the start of the line after the OFF line. Three blanks there would mean that
    // indented summary details follow.
    EXPECT_NE(t->compare(p + expect.size(), 3, "   "), 0) << t->substr(p, 200);
  }
  EXPECT_EQ(count_of(r.out, "Sediment Transport:"), 1u);
}

// Three classes in four layers: layer 1 given by fractions, layer 4 by a median dataset and a
// standard deviation; layers 2-3 inherit. The summary shows the four layers as given and the one
// the bed keeps beneath them apart. The bed composition is written at 0 h.
TEST(SedSummary, LayerGroupsAndBedCompositionOutput) {
  tqrtest::TempDir dir;
  std::string d50 = "9 1\n";
  for (int i = 0; i < 9; ++i) d50 += "0.2\n";
  dir.write("d50.txt", d50);
  // The fractions are a count and then weights: 1, 2 and 1 sum to 4 and are reported as 25, 50 and
  // 25 %. The time list runs from 0 to 1 h in steps of 0.25 h, which gives the five output times
  // checked below.
  const auto r = run_case(dir,
                          "CALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_FORMULA WATANABE\n"
                          "TIME_LIST_1 1 0 1 0.25\nBED_OUT_TIMES_LIST 1\n"
                          "THICKNESS_OUTPUT ON\nBED_FRAC_OUTPUT ON\n"
                          "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.1 mm\nSEDIMENT_SIZE_CLASS_END\n"
                          "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.2 mm\nSEDIMENT_SIZE_CLASS_END\n"
                          "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.4 mm\nSEDIMENT_SIZE_CLASS_END\n"
                          "BED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.5\n  FRACTIONS 3 1 2 1\nBED_LAYER_END\n"
                          "BED_LAYER_BEGIN\n  LAYER 4\n  THICKNESS 0.3\n  D50_DATASET d50.txt \"\"\n"
                          "  GEO_STD_DEV 1.5\nBED_LAYER_END\n");
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string con = block(r.out);
  ASSERT_FALSE(con.empty()) << r.out;
  EXPECT_EQ(con, block(tqrtest::read_file(dir.path() / "TQR_DIAG.txt")));
  // The class bounds are geometric means of neighbouring diameters: sqrt(0.1 x 0.2) = 0.141 and
  // sqrt(0.2 x 0.4) = 0.283 mm. The outer bound 0.071 lies the same ratio below 0.1.
  EXPECT_TRUE(contains_in_order(
      con, {"    Size   Characteristic    Fall        Shields    Critical   Corey Shape\n",
            "    Class   Diameter,mm   Velocity,m/s  Parameter   Stress,Pa     Factor\n",
            "      1        0.1000       0.0065       0.0839       0.1337       0.700\n", "  Hiding and Exposure\n", summary_value_line("    Formulation:", "WU"),
            summary_value_line("    Formulation:", "AUTOMATIC"),
            summary_value_line("  Number of Bed Layers:", "4"),
            summary_value_line("  Layers Added Beneath:", "1 (the bed keeps at least 5)"),
            summary_value_line("   Bed Layers: ", " 1 -  3"),
            summary_value_line("    Layer Thickness:", "0.50 m"),
            summary_value_line("    Composition Method:", "SIZE_CLASS_FRACTIONS"),
            "    Class  bound,mm  bound,mm  diameter,mm   Fraction,%\n",
            "        1     0.071     0.141     0.100          25.00\n",
            "        2     0.141     0.283     0.200          50.00\n",
            summary_value_line("   Bed Layer: ", "4"),
            summary_value_line("    Composition Method:", "D50_SIGMA"),
            summary_value_line("    D50 Dataset File/Path:", "d50.txt"),
            summary_value_line("    Geometric standard deviation:", "1.500 mm"),
            " Layer grain size distribution summary (all cells)\n",
            "    Class  bound,mm  bound,mm  diameter,mm   fraction,% fraction,% fraction,%\n",
            "        2     0.141     0.283     0.200          50.00      50.00      50.00\n",
            summary_value_line("    Maximum bed iterations:", "10")}))
      << con;
  EXPECT_EQ(con.find(" 4 -  5"), std::string::npos) << con;

  const fs::path h5 = dir.path() / "basin_bedcomp.h5";
  const auto d50out = tqrtest::read_dataset(h5, "Simulation/D50");
  ASSERT_EQ(d50out.status, 0) << r.out;
  EXPECT_EQ(d50out.times, (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0}));
  ASSERT_EQ(d50out.first_step.size(), 9u);
  // A quarter of the bed is finer than 0.141 mm and three quarters finer than 0.283 mm, so the
  // median is halfway between them on a log scale, 0.2; a linear midpoint would give 0.212.
  EXPECT_NEAR(d50out.first_step[4], 0.2f, 1e-5f);  // mm: the middle of class 2
  EXPECT_EQ(tqrtest::read_dataset(h5, "Simulation/D35").status, 0);
  EXPECT_EQ(tqrtest::read_dataset(h5, "Simulation/D90").status, 0);
  // A failed read is the wanted result here: D16 must not be in the file, while D35 and D90 must.
  EXPECT_NE(tqrtest::read_dataset(h5, "Simulation/D16").status, 0);
  const auto th = tqrtest::read_dataset(h5, "Simulation/Thickness (1)");
  ASSERT_EQ(th.status, 0);
  // The top layer is far thinner than the 0.5 m on the card because it is split off from the given
  // layer. Its composition is unchanged, hence the fraction of 0.25 below.
  EXPECT_NEAR(th.first_step[0], 0.0142857f, 1e-6f);
  const auto fr = tqrtest::read_dataset(h5, "Simulation/Fraction_01 (1)");
  ASSERT_EQ(fr.status, 0);
  EXPECT_NEAR(fr.first_step[0], 0.25f, 1e-6f);
  // Layer 5 holds the lognormal bed of layer 4 after the top layer's split.
  const auto fr4 = tqrtest::read_dataset(h5, "Simulation/Fraction_02 (5)");
  ASSERT_EQ(fr4.status, 0);
  // The class weights follow the lognormal density at the class diameters. With ln 2 / ln 1.5 =
  // 1.71 the outer classes weigh exp(-1.71^2 / 2) = 0.232 against 1 for the middle one, and 1 / (1
  // + 2 x 0.232) = 0.683.
  EXPECT_NEAR(fr4.first_step[0], 0.6831f, 1e-4f);
}

// One class given only by a median dataset takes the mean median and PARKER hiding.
TEST(SedSummary, MedianDatasetGivesTheGrainSize) {
  tqrtest::TempDir dir;
  std::string d50 = "9 1\n";
  // Three cells of 0.1 and six of 0.25 average (0.3 + 1.5) / 9 = 0.2 mm, the diameter expected in
  // the summary. A median over the cells would give 0.25 instead.
  for (int i = 0; i < 9; ++i) d50 += (i < 3 ? "0.1\n" : "0.25\n");
  dir.write("d50.txt", d50);
  const auto r = run_case(dir, "CALC_SEDIMENT_TRANSPORT ON\nD50_DATASET d50.txt \"\"\n");
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string con = block(r.out);
  EXPECT_TRUE(contains_in_order(con, {summary_value_line("    Characteristic Diameter:", "0.200 mm"),
                                      " Grain Size Determined from D50 Dataset\n",
                                      summary_value_line("    Formulation:", "PARKER"),
                                      summary_value_line("    Coefficient:", "1.00"),
                                      summary_value_line("  Variable D50:", "ON"),
                                      summary_value_line("    D50 Dataset File:", "d50.txt")}))
      << r.out;
}

}  // namespace
