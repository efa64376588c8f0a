// The sediment state of a model-data initial condition: depths, class concentrations, bed-layer
// thicknesses and compositions with their fallbacks, and the equilibrium concentrations a restart
// without concentrations starts from.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <cmath>
#include <string>
#include <vector>

#include "hot_fixture.h"
#include "io/voqa_datasets.h"
#include "output/dataset_writers.h"
#include "output/output.h"
#include "hotstart/hotstart_private.h"
#include "geospatial/geo.h"
#include "sediment/sediment.h"

using namespace tqr;
using hottest::HotCase;

namespace {

const std::string kSediment =
    "CALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_FORMULA VAN_RIJN\nTOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 1.0\n";
std::string classes(const std::vector<const char*>& mm) {
  std::string t;
  for (const char* d : mm) t += "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER " + std::string(d) + " mm\nSEDIMENT_SIZE_CLASS_END\n";
  return t;
}
// Three classes in five layers (the start-up's least), a lognormal bed of median 0.25 mm.
const std::string kThree = classes({"0.12", "0.25", "0.5"}) +
                           "BED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.5\n  FRACTIONS 3 0.2 0.5 0.3\n"
                           "  SEDIMENT_STANDARD_DEVIATION 1.6\nBED_LAYER_END\n";

template <class A>
bool same(const A& a, const A& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// A cold start-up on the 3 x 3 grid with sediment, after which ic.h5 is read by hand.
struct HotSed : HotCase {
  void start(const std::string& sed) {
    run("HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 1 hrs\n" + kSediment + sed, nullptr, true, false);
    g_hot.icfile = "ic.h5";
    g_hot.icpath = "Datasets/";
    g_hot.ictime = -999.0f;
    g_hot.coldstart = false;
    g_hot.iceqconc = false;
  }
  static int n() { return g_geo.ncells; }
  static void put(const std::string& name, const Array1<float>& v) { WRITESCALH5("ic.h5", "Datasets/", name, v, "m", 1.0f, 1, DatasetLayout::grid); }
  static void put(const std::string& name, float value) { put(name, Array1<float>(g_geo.ncellsD, value)); }
  static void flow() {
    put("Water_Elevation", 0.0f);
    WRITEVECH5("ic.h5", "Datasets/", "Current_Velocity", Array1<float>(g_geo.ncellsD, 0.8f),
               Array1<float>(g_geo.ncellsD, 0.0f), "m/s", 1.0f, 1, DatasetLayout::grid);
  }
  // Reads the initial condition (HDF5, or the ASCII set "ASCII_HotStart/hs.sup"), its output.
  static std::string read(bool ascii = false) {
    testing::internal::CaptureStdout();
    try {
      if (ascii)
        HOT_READ_SUP("ASCII_HotStart/hs.sup");
      else
        HOT_READ();
    } catch (...) {
      ADD_FAILURE() << "the read stopped:\n" << testing::internal::GetCapturedStdout();
      throw;
    }
    return testing::internal::GetCapturedStdout();
  }
  // Writes the state as the ASCII set "ASCII_HotStart/hs".
  static void write_ascii() {
    g_hot.hotsingle = true;
    tqrtest::capture_stdout([] {
      HOTSTART_FILE_INIT();
      WRITE_HOTSTART_SUP("ASCII_HotStart/hs");
    });
  }
  // Layer thicknesses of cell i.
  static std::vector<float> layers(int i) {
    std::vector<float> t;
    for (int l = 1; l <= g_sed.nlay; ++l) t.push_back(g_sed.db(i, l));
    return t;
  }
};

TEST_F(HotSed, OneClassReadsOnlyDepthAndConcentration) {
  start("CONSTANT_GRAIN_SIZE 0.2 mm\n");
  ASSERT_EQ(g_sed.nsed, 1);
  flow();
  put("Depth", 2.5f);
  put("Concentration", 0.4f);
  put("Thickness (1)", 0.3f);
  put("Fraction_01 (1)", 0.5f);
  const Array2<float> pbk1 = g_sed.pbk1;
  const std::string out = read();
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {" Read initial water depths: Datasets/Depth\n", " Read sediment concentrations: Datasets/Concentration\n"}))
      << out;
  EXPECT_EQ(out.find("Read bed"), std::string::npos) << out;
  for (int i = 1; i <= n(); ++i) {
    EXPECT_FLOAT_EQ(g_geo.zb(i), -2.5f);
    EXPECT_EQ(g_sed.zb1(i), g_geo.zb(i));
    EXPECT_FLOAT_EQ(g_sed.Ctk(i, 1), 0.4f);
    EXPECT_EQ(g_sed.Ctk1(i, 1), 0.0f);  // previous levels are left to the start-up's level shift
  }
  EXPECT_TRUE(same(g_sed.pbk1, pbk1));
  EXPECT_FALSE(g_hot.iceqconc);
}

TEST_F(HotSed, MissingDepthKeepsTheGridBedAndMissingConcentrationAsksForEquilibrium) {
  start("CONSTANT_GRAIN_SIZE 0.2 mm\n");
  flow();
  const Array1<float> zb = g_geo.zb;
  const std::string out = read();
  EXPECT_TRUE(same(g_geo.zb, zb));
  EXPECT_TRUE(g_hot.iceqconc);
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {" WARNING: Unable to find depths\n", "    Using grid depths as depths\n",
            " WARNING: Unable to find initial sediment concentrations\n",
            "    Setting initial sediment concentrations to equilibrium concentration\n"}))
      << out;
}

// A file without any layer thickness gives the default layers, warning with the file and the
// dataset looked for.
TEST_F(HotSed, MissingThicknessGivesTheDefaultLayers) {
  start(kThree);
  ASSERT_EQ(g_sed.nlay, 5);
  ASSERT_FLOAT_EQ(g_sed.dbmax, 0.5f);
  ASSERT_FLOAT_EQ(g_sed.dmconst, 0.01f);
  flow();
  const std::string out = read();
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {" WARNING: Unable to find initial bed layer thickness Datasets/Thickness (1) in ic.h5\n",
            "   Setting thickness of layers to maximum thickness except for mixing layer thickness\n"}))
      << out;
  for (int i = 1; i <= n(); ++i) {
    const std::vector<float> t = layers(i);
    EXPECT_FLOAT_EQ(t[0], 0.01f);
    EXPECT_FLOAT_EQ(t[1], 0.49f);
    for (int l = 2; l < 5; ++l) EXPECT_FLOAT_EQ(t[size_t(l)], 0.5f);
  }
  EXPECT_TRUE(same(g_sed.db1, g_sed.db));
}

// A file that holds part of the bed stops the read naming itself and the dataset it lacks: one
// layer's thickness, or one class's fraction of one layer (without grain-size datasets to form
// the composition from). The program set every layer to the default thicknesses, or the whole
// composition to the start-up's, with a warning naming neither.
TEST_F(HotSed, PartOfTheBedMissingStopsNamingTheDataset) {
  struct Case {
    const char* name;
    const char* skip;  // the dataset left out
  } cases[] = {{"thickness of layer 2", "Thickness (2)"}, {"class 2 of layer 2", "Fraction_02 (2)"},
               {"thickness of layer 1", "Thickness (1)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("ic.h5");
    start(kThree);
    flow();
    for (int l = 1; l <= 5; ++l) {
      const std::string t = "Thickness (" + std::to_string(l) + ")";
      if (t != c.skip) put(t, 0.1f);
      for (int k = 1; k <= 3; ++k) {
        const std::string fr = "Fraction_0" + std::to_string(k) + " (" + std::to_string(l) + ")";
        if (fr != c.skip) put(fr, 1.0f / 3.0f);
      }
    }
    put("Concentration_01", 0.0f);
    const std::string out = tqrtest::stop_text([] { HOT_READ(); });
    EXPECT_TRUE(tqrtest::contains_in_order(out, {"File: ic.h5", std::string("Dataset: Datasets/") + c.skip})) << out;
  }
}

// The three name forms of thickness and fraction datasets.
TEST_F(HotSed, ThicknessAndFractionNameForms) {
  start(kThree);
  flow();
  put("Depth", 1.0f);
  const char* seps[3] = {"", " ", "_"};
  for (int l = 1; l <= 5; ++l) {
    put("Thickness" + std::string(seps[l % 3]) + "(" + std::to_string(l) + ")", 0.1f * l);
    for (int k = 1; k <= 3; ++k)
      put("Fraction_0" + std::to_string(k) + seps[(l + k) % 3] + "(" + std::to_string(l) + ")", k / 6.0f);
  }
  put("Concentration_01", 1.0f);
  put("Concentration_02", 2.0f);
  put("Concentration_03", 3.0f);
  const std::string out = read();
  EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {" Read bed layer thickness: Datasets/Thickness (1)\n", " Read bed layer thickness: Datasets/Thickness_(2)\n",
            " Read bed layer thickness: Datasets/Thickness(3)\n", " Read bed composition: Datasets/Fraction_01_(1)\n",
            " Read bed composition: Datasets/Fraction_02(1)\n", " Read bed composition: Datasets/Fraction_03_(5)\n",
            " Read sediment concentration: Datasets/Concentration_03\n"}))
      << out;
  for (int i = 1; i <= n(); ++i) {
    for (int l = 1; l <= 5; ++l) {
      EXPECT_FLOAT_EQ(g_sed.db(i, l), 0.1f * l);
      for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(g_sed.pbk(l)(i, k), k / 6.0f);
    }
    for (int k = 1; k <= 3; ++k) {
      EXPECT_FLOAT_EQ(g_sed.Ctk(i, k), static_cast<float>(k));
      EXPECT_EQ(g_sed.Ctk1(i, k), g_sed.Ctk(i, k));
      EXPECT_EQ(g_sed.pbk1(i, k), g_sed.pbk(1)(i, k));
    }
  }
  EXPECT_TRUE(same(g_sed.db1, g_sed.db));
  EXPECT_FALSE(g_hot.iceqconc);
}

TEST_F(HotSed, TotalConcentrationIsSplitByTheMixingLayerFractions) {
  start(classes({"0.2", "0.4"}) + "BED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.5\n  FRACTIONS 2 0.5 0.5\nBED_LAYER_END\n");
  flow();
  for (int l = 1; l <= 5; ++l) {
    put("Thickness (" + std::to_string(l) + ")", 0.2f);
    put("Fraction_01 (" + std::to_string(l) + ")", 0.3f);
    put("Fraction_02 (" + std::to_string(l) + ")", 0.7f);
  }
  put("Concentration", 1.0f);
  put("Concentration_01", 9.0f);  // the total is taken first
  const std::string out = read();
  EXPECT_NE(out.find(" Read sediment concentration: Datasets/Concentration\n"), std::string::npos) << out;
  for (int i = 1; i <= n(); ++i) {
    EXPECT_FLOAT_EQ(g_sed.Ctk(i, 1), 0.3f);
    EXPECT_FLOAT_EQ(g_sed.Ctk(i, 2), 0.7f);
  }
}

TEST_F(HotSed, MissingClassConcentrationStopsTheClassesAndAsksForEquilibrium) {
  start(kThree);
  flow();
  put("Concentration_01", 1.5f);
  put("Concentration_03", 3.0f);
  const std::string out = read();
  EXPECT_TRUE(g_hot.iceqconc);
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {" Read sediment concentration: Datasets/Concentration_01\n",
            " WARNING: Unable to find initial sediment concentrations\n",
            "    Setting initial sediment concentrations to equilibrium concentration\n"}))
      << out;
  EXPECT_EQ(out.find("Concentration_03"), std::string::npos) << out;
  for (int i = 1; i <= n(); ++i) {
    EXPECT_FLOAT_EQ(g_sed.Ctk(i, 1), 1.5f);
    EXPECT_EQ(g_sed.Ctk(i, 3), 0.0f);
  }
}

// Fractions missing from the second class of layer 1 on: the composition comes from the
// grain-size datasets (mm) when there are any, and the percentile diameters follow the
// composition, not the datasets.
struct GrainCase {
  const char* name;
  std::vector<std::pair<const char*, float>> datasets;  // mm
  std::vector<std::string> lines;                       // console lines, in order
  int path;                                             // 0 start-up bed, 1 D50 and sigma, 2 D35/D50/D90
};

TEST_F(HotSed, CompositionFallsBackToGrainSizeDatasets) {
  const GrainCase cases[] = {
      {"D35 D50 D90", {{"D35", 0.2f}, {"D50", 0.26f}, {"D90", 0.45f}},
       {" WARNING: Problem reading bed composition\n", " Read D90 dataset: Datasets/D90\n",
        "   Read initial D35, D50 and D90 datasets\n",
        "     Calculating bed composition based on D35, D50, and D90 datasets\n"},
       2},
      {"D50 only", {{"D50", 0.3f}},
       {" WARNING: Problem reading bed composition\n", " WARNING: Unable to find initial D35 dataset\n",
        " Read D50 dataset\n", "    Calculating bed composition based on D50 dataset and standard deviation\n"},
       1},
      {"D35 D50 without D90", {{"D35", 0.2f}, {"D50", 0.3f}},
       {" WARNING: Unable to find initial D90 dataset\n", " Read D50 dataset\n"},
       1},
  };
  for (const GrainCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("ic.h5");
    start(kThree);
    const Array2<float> startup = g_sed.pbk(1);
    flow();
    put("Fraction_01 (1)", 0.9f);
    put("Concentration_01", 0.0f);
    put("Concentration_02", 0.0f);
    put("Concentration_03", 0.0f);
    for (const auto& [name, mm] : c.datasets) put(name, mm);
    const std::string out = read();
    EXPECT_TRUE(tqrtest::contains_in_order(out, c.lines)) << out;
    // The expected fractions, from the composition routines in millimetres.
    Array1<float> diam(3, 0.0f), lim(4, 0.0f);
    for (int k = 1; k <= 3; ++k) diam(k) = 1000.0f * g_sed.diam(k);
    for (int k = 1; k <= 4; ++k) lim(k) = 1000.0f * g_sed.diamlim(k);
    auto field = [&](const char* name) {
      for (const auto& [n, mm] : c.datasets)
        if (std::string(n) == name) return Array1<float>(g_geo.ncellsD, mm);
      return Array1<float>(g_geo.ncellsD, 0.0f);
    };
    Array2<float> expect = startup;
    for (int i = 1; i <= n(); ++i) expect(i, 1) = 0.9f;  // the value read stays on the start-up bed
    if (c.path == 2) BED_D35D50D90(3, diam, lim, field("D35"), field("D50"), field("D90"), expect);
    if (c.path == 1) BED_D50SIGMA(3, diam, lim, field("D50"), 1.6f, expect);
    for (int i = 1; i <= n(); ++i)
      for (int k = 1; k <= 3; ++k) {
        ASSERT_FLOAT_EQ(g_sed.pbk(1)(i, k), expect(i, k)) << "cell " << i << " class " << k;
        if (c.path > 0) {
          ASSERT_EQ(g_sed.pbk(4)(i, k), g_sed.pbk(1)(i, k));
        }
      }
    Array1<float> d50(g_geo.ncellsD, 0.0f);
    SEDPERCENTILE(50, d50);
    for (int i = 1; i <= n(); ++i) EXPECT_EQ(g_sed.d50(i), d50(i));
    if (c.path > 0) {
      EXPECT_NE(g_sed.d50(1), 0.001f * field("D50")(1));
    }
    EXPECT_GT(g_sed.d50(1), 0.12e-3f);
    EXPECT_LT(g_sed.d50(1), 0.5e-3f);
  }
}

// Values no bed can hold stop the run naming the file, the dataset and the cell.
TEST_F(HotSed, NegativeConcentrationOrFractionAboveOneStops) {
  for (const auto& [name, value] : {std::pair{"Concentration_02", -1.0f}, std::pair{"Fraction_02 (1)", 1.5f}}) {
    std::filesystem::remove("ic.h5");
    start(kThree);
    flow();
    // The whole bed (a file with part of it stops before its values are looked at).
    for (int l = 1; l <= 5; ++l)
      for (int k = 1; k <= 3; ++k) put("Fraction_0" + std::to_string(k) + " (" + std::to_string(l) + ")", 1.0f / 3.0f);
    put("Concentration_01", 0.0f);
    put(name, value);
    const std::string out = tqrtest::stop_text([] { HOT_READ(); });
    EXPECT_TRUE(tqrtest::contains_in_order(
        out, {"Initial condition value out of range: ic.h5", std::string("Dataset: Datasets/") + name, "First cell: 1"}))
        << out;
  }
}

// A hot start's bed is checked at read as the cards' bed is: fractions of a cell's layer that do
// not add up to 1 within 1e-3 (all 0, or 1.2) and a mixing layer of no thickness stop the read
// naming the file, the datasets, the cell and the layer; fractions within 1e-3 of 1 are taken.
TEST_F(HotSed, BedFractionsAndThicknessAreCheckedAtRead) {
  struct Case {
    const char* name;
    int layer;
    float scale;     // the layer's fractions times this
    float thick1;    // thickness of layer 1
    std::vector<std::string> said;  // empty: read
  };
  const std::string cell = "Cell: " + std::to_string(1);
  const Case cases[] = {
      {"fractions all 0", 2, 0.0f, 0.1f,
       {"Initial condition bed fractions do not add up to 1: ic.h5",
        "Datasets: Datasets/Fraction_01 (2) .. Datasets/Fraction_03 (2)",
        cell + ", layer 2, sum of fractions 0"}},
      {"fractions adding up to 1.2", 3, 1.2f, 0.1f,
       {"Initial condition bed fractions do not add up to 1: ic.h5", "Datasets: Datasets/Fraction_01 (3)",
        cell + ", layer 3, sum of fractions 1.2"}},
      {"mixing layer of no thickness", 1, 1.0f, 0.0f,
       {"Initial condition bed layer thickness not greater than 0: ic.h5", "Dataset: Datasets/Thickness (1)",
        cell + ", layer 1, thickness 0 m"}},
      {"fractions within 1e-3 of 1", 4, 1.0009f, 0.1f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("ic.h5");
    start(kThree);
    flow();
    put("Depth", 1.0f);
    for (int l = 1; l <= 5; ++l) {
      put("Thickness (" + std::to_string(l) + ")", l == 1 ? c.thick1 : 0.2f);
      for (int k = 1; k <= 3; ++k)
        put("Fraction_0" + std::to_string(k) + " (" + std::to_string(l) + ")", (l == c.layer ? c.scale : 1.0f) * k / 6.0f);
    }
    put("Concentration_01", 0.0f);
    put("Concentration_02", 0.0f);
    put("Concentration_03", 0.0f);
    if (c.said.empty()) {
      const std::string out = read();
      EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
      continue;
    }
    const std::string out = tqrtest::stop_text([] { HOT_READ(); });
    EXPECT_TRUE(tqrtest::contains_in_order(out, c.said)) << out;
  }
}

// A restart from a file without concentrations (van Rijn's formula) starts every class at its
// capacity over the mixing layer, evaluated on the restored flow after the start-up's friction.
TEST_F(HotSed, RestartWithoutConcentrationsStartsAtTheEquilibrium) {
  start(kThree);
  flow();
  put("Depth", 1.0f);
  // The whole start-up, restarting from the file.
  run("HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 2 hrs\n" + kSediment + kThree +
          "INITIAL_CONDITION_FILE ic.h5\n",
      nullptr, true, false);
  ASSERT_FALSE(g_hot.coldstart);
  ASSERT_TRUE(g_hot.iceqconc);
  const Array2<float> ctk = g_sed.Ctk;
  SEDCAPAC_VANRIJN();
  for (int i = 1; i <= n(); ++i)
    for (int k = 1; k <= 3; ++k) {
      ASSERT_GT(g_sed.CtstarP(i, k), 0.0f) << i;
      EXPECT_EQ(ctk(i, k), g_sed.CtstarP(i, k) * g_sed.pbk(1)(i, k)) << i;
      EXPECT_EQ(g_sed.Ctk1(i, k), ctk(i, k));
    }
}

}  // namespace

namespace {

// An ASCII initial condition restores the fractions; the percentile diameters follow them.
TEST_F(HotSed, AsciiInitialConditionRecomputesThePercentileDiameters) {
  start(kThree);
  const Array1<float> startup = g_sed.d50;
  const Array2<float> bed = g_sed.pbk(1);
  for (int i = 1; i <= n(); ++i) {
    g_sed.pbk(1)(i, 1) = 0.6f;
    g_sed.pbk(1)(i, 2) = 0.3f;
    g_sed.pbk(1)(i, 3) = 0.1f;
  }
  write_ascii();
  g_sed.pbk(1) = bed;
  const std::string out = read(true);
  EXPECT_NE(out.find("   Read Initial Bed Composition:        ASCII_HotStart/hs_1/hs_frac_03 (1).dat\n"), std::string::npos) << out;
  Array1<float> d50(g_geo.ncellsD, 0.0f), d90(g_geo.ncellsD, 0.0f);
  SEDPERCENTILE(50, d50);
  SEDPERCENTILE(90, d90);
  for (int i = 1; i <= n(); ++i) {
    ASSERT_FLOAT_EQ(g_sed.pbk(1)(i, 1), 0.6f);
    EXPECT_EQ(g_sed.d50(i), d50(i));
    EXPECT_EQ(g_sed.d90(i), d90(i));
    EXPECT_LT(g_sed.d50(i), startup(i));  // finer than the start-up bed
  }
}

// The ASCII form holds the same limits as the model-data form: a fraction above 1, a negative
// concentration or a layer thicker than 10^6 m stops the read naming the file, the dataset and
// the cell.
TEST_F(HotSed, AsciiValuesNoBedCanHoldStop) {
  struct Case {
    const char* file;
    void (*set)();
  };
  const Case cases[] = {
      {"_frac_02 (1).dat", [] { g_sed.pbk(1)(2, 2) = 1.5f; }},
      {"_conc_03.dat", [] { g_sed.Ctk(2, 3) = -1.0f; }},
      {"_thick (1).dat", [] { g_sed.db(2, 1) = 5.0e6f; }},
  };
  for (const Case& c : cases) {
    start(kThree);
    c.set();
    write_ascii();
    const std::string out = tqrtest::stop_text([] { HOT_READ_SUP("ASCII_HotStart/hs.sup"); });
    EXPECT_TRUE(tqrtest::contains_in_order(out, {"Initial condition value out of range: ", c.file, "First cell: 2"}))
        << out;
  }
}

}  // namespace

namespace {

// An ASCII hot-start set's bed is checked at read as a model-data set's is: fractions of a cell's
// layer that do not add up to 1 within 1e-3 (all 0, or 1.2) and a mixing layer of no thickness
// over a column that holds sediment stop the read naming the super file, the dataset files, the
// cell and the layer; fractions within 1e-3 of 1, and a column eroded to its bottom (no thickness
// in any layer), are taken.
TEST_F(HotSed, AsciiBedFractionsAndThicknessAreCheckedAtRead) {
  struct Case {
    const char* name;
    int layer;
    float scale;   // the layer's fractions times this
    float thick1;  // thickness of layer 1
    float below;   // thickness of the layers beneath
    std::vector<std::string> said;  // empty: read
  };
  start(kThree);  // the grid, for the cell's file id
  const std::string cell = "Cell: " + std::to_string(CELL_ID(g_geo, 2));
  const std::string dir = "ASCII_HotStart/hs_1/hs_";
  const Case cases[] = {
      {"fractions all 0", 2, 0.0f, 0.1f, 0.2f,
       {"Initial condition bed fractions do not add up to 1: ASCII_HotStart/hs.sup",
        "Datasets: " + dir + "frac_01 (2).dat .. " + dir + "frac_03 (2).dat", cell + ", layer 2, sum of fractions 0"}},
      {"fractions adding up to 1.2", 3, 1.2f, 0.1f, 0.2f,
       {"Initial condition bed fractions do not add up to 1: ASCII_HotStart/hs.sup", "Datasets: " + dir + "frac_01 (3).dat",
        cell + ", layer 3, sum of fractions 1.2"}},
      {"mixing layer of no thickness", 1, 1.0f, 0.0f, 0.2f,
       {"Initial condition bed layer thickness not greater than 0: ASCII_HotStart/hs.sup",
        "Dataset: " + dir + "thick (1).dat", cell + ", layer 1, thickness 0 m"}},
      {"fractions within 1e-3 of 1", 4, 1.0009f, 0.1f, 0.2f, {}},
      {"a column eroded to its bottom", 1, 1.0f, 0.0f, 0.0f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all("ASCII_HotStart");  // each case writes set 1
    start(kThree);
    for (int l = 1; l <= g_sed.nlay; ++l) {
      g_sed.db(2, l) = l == 1 ? c.thick1 : c.below;
      for (int k = 1; k <= 3; ++k) g_sed.pbk(l)(2, k) = (l == c.layer ? c.scale : 1.0f) * k / 6.0f;
    }
    write_ascii();
    if (c.said.empty()) {
      const std::string out = read(true);
      EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
      continue;
    }
    const std::string out = tqrtest::stop_text([] { HOT_READ_SUP("ASCII_HotStart/hs.sup"); });
    EXPECT_TRUE(tqrtest::contains_in_order(out, c.said)) << out;
  }
}

}  // namespace

namespace {

// A start-up fraction dataset (FRACTIONS_DATASET) with one value `bad` at cell `cell` of class
// `cls`, the rest a third each; its read, and the stop's text.
std::string fractions_with(int cls, int cell, float bad) {
  for (int k = 1; k <= 3; ++k) {
    Array1<float> v(g_geo.ncellsD, 1.0f / 3.0f);
    if (k == cls) v(cell) = bad;
    WRITESCALH5("bed.h5", "Datasets/", "Frac_0" + std::to_string(k) + " (1)", v, "none", 1.0f, 1, DatasetLayout::grid);
  }
  return tqrtest::stop_text([] { READ_PBK(1, "bed.h5", "Datasets/Frac"); });
}

}  // namespace

// A negative or non-finite fraction in a FRACTIONS_DATASET stops the read naming the file, the
// dataset and the value's position (the program took it, wrote it to the first output and stopped
// only after the first step, naming a routine).
TEST_F(HotSed, FractionsDatasetRefusesNegativeAndNonFiniteValues) {
  struct Case {
    const char* name;
    int cls, cell;
    float value;
  } cases[] = {{"negative", 2, 2, -0.032f},
               {"not a number", 1, 3, std::numeric_limits<float>::quiet_NaN()},
               {"infinite", 3, 1, std::numeric_limits<float>::infinity()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("bed.h5");
    start(kThree);
    const std::string out = fractions_with(c.cls, c.cell, c.value);
    EXPECT_TRUE(tqrtest::contains_in_order(
        out, {"Class fraction out of range in a FRACTIONS_DATASET", "File: bed.h5",
              "Dataset: Datasets/Frac_0" + std::to_string(c.cls) + " (1)",
              "Value " + std::to_string(c.cell) + " (cell " + std::to_string(CELL_ID(g_geo, c.cell)) + ")"}))
        << out;
  }
  // Fractions of 0 are taken.
  std::filesystem::remove("bed.h5");
  start(kThree);
  for (int k = 1; k <= 3; ++k) {
    Array1<float> v(g_geo.ncellsD, k == 1 ? 0.0f : 0.5f);
    WRITESCALH5("bed.h5", "Datasets/", "Frac_0" + std::to_string(k) + " (1)", v, "none", 1.0f, 1, DatasetLayout::grid);
  }
  READ_PBK(1, "bed.h5", "Datasets/Frac");
  for (int i = 1; i <= n(); ++i) EXPECT_FLOAT_EQ(g_sed.pbk(1)(i, 2), 0.5f);
}

// Class datasets are named with as many digits as the class number needs, from two: no two of any
// number of classes share a name (class 101's outputs were written into class 1's datasets).
TEST(ClassDatasetNames, NoTwoClassesShareAName) {
  std::set<std::string> out, hot;
  for (int k = 1; k <= 1000; ++k) {
    out.insert(class_suffix(k));
    hot.insert(class_label(k));
  }
  EXPECT_EQ(out.size(), 1000u);
  EXPECT_EQ(hot.size(), 1000u);
  EXPECT_EQ(class_suffix(1), "_01");
  EXPECT_EQ(class_suffix(99), "_99");
  EXPECT_EQ(class_suffix(101), "_101");
  EXPECT_EQ(class_label(7), "_07");
  EXPECT_EQ(class_label(100), "_100");
}
