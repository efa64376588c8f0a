// The sediment start-up on a small in-memory grid: derived settings, arrays, the initial bed,
// grain properties and the composition builders.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "io/voqa_datasets.h"
#include "output/dataset_writers.h"
#include "sediment/sed_private.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"

using namespace tqr;
namespace fs = std::filesystem;

namespace {

// A grid of n active cells (no dummy cells), identity full-grid map, in a temp working folder.
struct SedInit : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  fs::path old_cwd = fs::current_path();
  SED_DEF saved_sed = g_sed;
  GEO_DEF saved_geo = g_geo;
  FLOW_DEF saved_flow = g_flow;
  TIME_DEF saved_time = g_time;
  RUN_DEF saved_run = g_run;
  WAVE_DEF saved_wave = g_wave;
  DIAG_DEF saved_diag = g_diag;

  void SetUp() override {
    fs::current_path(dir.path());
    g_diag.dgfile = "TQR_DIAG.txt";
    grid(4);
    g_flow = FLOW_DEF{};
    g_flow.viscos = 1.0e-6f;
    g_time.ntsch = 1;
    g_run.couplingmode = 2;
    g_wave = WAVE_DEF{};
    SED_DEFAULT();
    g_sed.sedtrans = true;
  }
  void TearDown() override {
    diag_file().close();
    fs::current_path(old_cwd);
    g_sed = saved_sed;
    g_geo = saved_geo;
    g_flow = saved_flow;
    g_time = saved_time;
    g_run = saved_run;
    g_wave = saved_wave;
    g_diag = saved_diag;
  }
  static void grid(long n) {
    GEO_DEF& g = g_geo;
    g.ncells = g.ncellsD = g.ncellsfull = static_cast<int>(n);
    g.zb.resize(n, -2.0f);
    g.zb0 = Array1<float>();
    g.cell2full.resize(n);
    g.full2cell.resize(n);
    for (long i = 1; i <= n; ++i) g.cell2full(i) = g.full2cell(i) = static_cast<int>(i);
  }
  // One grain size given by CONSTANT_GRAIN_SIZE (mm).
  static void single(float mm) {
    SED_DEF& s = g_sed;
    s.nsed = 1;
    s.nlay = 1;
    SEDCLASS_RESIZE();
    BEDLAY_RESIZE();
    s.sedclass(1).diamchar = mm;
    s.diamconst = mm;
    s.singlesize = true;
    s.constgrain = true;
  }
  // Classes of the given characteristic diameters (mm) and a top layer of given fractions.
  static void classes(const std::vector<float>& mm, const std::vector<float>& frac) {
    SED_DEF& s = g_sed;
    s.nsed = static_cast<int>(mm.size());
    s.singlesize = false;
    SEDCLASS_RESIZE();
    for (int k = 1; k <= s.nsed; ++k) {
      s.sedclass(k).idiaminput = 1;
      s.sedclass(k).diamchar = mm[size_t(k - 1)];
    }
    s.nlay = std::max(s.nlay, 1);
    BEDLAY_RESIZE();
    BED_LAYER& b = s.bedlay(1);
    b.specified = true;
    b.fractions.resize(s.nsed);
    for (int k = 1; k <= s.nsed; ++k) b.fractions(k) = frac[size_t(k - 1)];
  }
  // A text dataset of per-cell values.
  std::string dataset(const std::string& name, const std::vector<float>& v) const {
    std::string t = std::to_string(v.size()) + " 1\n";
    for (float x : v) t += std::to_string(x) + "\n";
    return dir.write(name, t);
  }
};

TEST(SedInitTable, DefaultIterationLimit) {
  EXPECT_EQ(sed::default_maxitersed(10000, 1, 1.0f), 18);
  EXPECT_EQ(sed::default_maxitersed(1000000, 5, 10.0f), 224);
}

TEST_F(SedInit, SingleSizeStateAndDerivedSettings) {
  single(0.2f);
  SED_DEF& s = g_sed;
  s.maxitersed = 3;
  s.reposeangle = 32.0f;
  s.cmax = 2000.0f;
  s.icapac = 5;
  s.constmix = false;
  s.sedmixconst = 0.7f;
  s.wavesedtrans = true;
  SED_INIT();
  EXPECT_EQ(s.maxitersed, 5);
  EXPECT_NEAR(s.reposeangle, 0.6249f, 1e-4f);
  EXPECT_FLOAT_EQ(s.cmax, 1590.0f);
  EXPECT_EQ(s.ihidexp, 3);
  EXPECT_FLOAT_EQ(s.hidexpcoef, 0.6f);
  EXPECT_EQ(s.sedmixconst, 0.0f);
  EXPECT_FALSE(s.wavesedtrans);  // a flow-only run
  EXPECT_FALSE(s.Qws.allocated());
  EXPECT_FLOAT_EQ(s.diam(1), 0.0002f);
  for (long i = 1; i <= 4; ++i) {
    EXPECT_FLOAT_EQ(s.d50(i), 0.0002f);
    EXPECT_FLOAT_EQ(s.d90(i), 0.0005f);
    EXPECT_EQ(s.pbk(1)(i, 1), 1.0f);
    EXPECT_EQ(s.zb1(i), -2.0f);
    EXPECT_EQ(g_geo.zb0(i), -2.0f);
    EXPECT_EQ(s.rs(i), 1.0f);
    EXPECT_EQ(s.alphat(i), 1.0f);
    EXPECT_EQ(s.hardzb(i), -999.0f);
  }
  EXPECT_EQ(s.pbk.size(), 1);
  EXPECT_EQ(s.pbk(1).extent(2), 1);
  // A single size has no bed layers.
  EXPECT_FALSE(s.db.allocated());
  EXPECT_FALSE(s.pbk1.allocated());
  EXPECT_FALSE(s.dzbk.allocated());
  EXPECT_FALSE(s.diamlim.allocated());
  EXPECT_FALSE(s.Ctk2.allocated());
  EXPECT_FALSE(s.btk2.allocated());
  for (int k = 1; k <= 13; ++k) EXPECT_FALSE(s.perflag[size_t(k)]);
  // Soulsby settling and Shields values of 0.2 mm sand.
  EXPECT_NEAR(s.wsfall(1), 0.02531f, 5e-5f);
  EXPECT_NEAR(s.thetacr(1), 0.0481f, 1e-4f);
}

TEST_F(SedInit, ThreeLevelsConstantMixingAndWaves) {
  single(0.3f);
  SED_DEF& s = g_sed;
  g_time.ntsch = 2;
  g_run.couplingmode = 4;
  s.constmix = true;
  s.sedmixconst = 0.7f;
  s.wavesedtrans = true;
  s.scalesus = 2.0f;
  s.scaleonshore = 3.0f;
  s.icapac = 2;
  SED_INIT();
  EXPECT_TRUE(s.Ctk2.allocated());
  EXPECT_TRUE(s.btk2.allocated());
  EXPECT_FLOAT_EQ(s.schmidt, 1.0e25f);
  EXPECT_FLOAT_EQ(s.sedmixconst, 0.7f);
  EXPECT_TRUE(s.wavesedtrans);
  EXPECT_EQ(s.Qws.extent(1), 4);
  EXPECT_FLOAT_EQ(s.wavfacsuson, 6.0f);
  EXPECT_FLOAT_EQ(s.hidexpcoef, 0.3f);
  EXPECT_NEAR(s.awatrg, 0.5f / 1025.0f / 9.81f, 1e-9f);
}

// Constant waves count as waves before the wave start-up sets the coupling mode.
TEST_F(SedInit, ConstantWavesKeepWaveTransport) {
  single(0.3f);
  g_run.couplingmode = 2;
  g_wave.wavesconst = true;
  g_sed.wavesedtrans = true;
  SED_INIT();
  EXPECT_TRUE(g_sed.wavesedtrans);
  EXPECT_TRUE(g_sed.Qws.allocated());
}

TEST_F(SedInit, RampTableHeader) {
  single(0.2f);
  g_sed.morfacrampinfo = true;
  g_sed.tmorfacramp = 1.0f;
  SED_INIT();
  const auto lines = tqrtest::read_lines(dir.path() / "morfac_ramp.txt");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Accel. Factor    Time(hrs)");
  EXPECT_EQ(lines[1], "    1.0000         0.00000");
}

TEST_F(SedInit, CriticalStressGivenSetsShields) {
  single(0.2f);
  g_sed.sedclass(1).icritshear = 2;
  g_sed.sedclass(1).taucrit = 0.2f;
  SED_INIT();
  EXPECT_FLOAT_EQ(g_sed.taucr(1), 0.2f);
  EXPECT_NEAR(g_sed.thetacr(1), 0.0627f, 1e-4f);
}

TEST_F(SedInit, GrainSizeErrors) {
  struct Case {
    const char* name;
    void (*setup)();
    std::vector<std::string> lines;
  } cases[] = {
      {"no grain size at all", [] {}, {" ERROR: Missing grain size for\n", "   Size class: "}},
      {"fall velocity only",
       [] {
         g_sed.nsed = 1;
         SEDCLASS_RESIZE();
         g_sed.sedclass(1).ifallvel = 1;
         g_sed.sedclass(1).fallvel = 0.01f;
       },
       {" ERROR: Missing grain size for\n", "   Size class: "}},
      {"five classes from one record",
       [] {
         g_sed.nsed = 1;
         g_sed.singlesize = false;
         SEDCLASS_RESIZE();
         g_sed.sedclass(1).idiaminput = 1;
         g_sed.sedclass(1).diamchar = 0.2f;
       },
       {" ERROR: Missing grain size for\n", "   Size class: "}},
      {"user fall velocity left unset",
       [] {
         single(0.2f);
         g_sed.sedclass(1).ifallvel = 1;
       },
       {" ERROR: Problem specifying sediment fall velocity\n"}},
      {"user Shields number left unset",
       [] {
         single(0.2f);
         g_sed.sedclass(1).icritshear = 1;
       },
       {" ERROR: Problem specifying incipient motion\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SED_DEFAULT();
    g_sed.sedtrans = true;
    c.setup();
    const std::string out = tqrtest::stop_text([] { SED_INIT(); });
    EXPECT_TRUE(tqrtest::contains_in_order(out, c.lines)) << out;
  }
  // The class that misses its size is named.
  SED_DEFAULT();
  g_sed.nsed = 1;
  g_sed.singlesize = false;
  SEDCLASS_RESIZE();
  g_sed.sedclass(1).idiaminput = 1;
  g_sed.sedclass(1).diamchar = 0.2f;
  EXPECT_NE(tqrtest::stop_text([] { SED_INIT(); }).find("   Size class:            2\n"), std::string::npos);
}

TEST_F(SedInit, ThreeClassLimitsAndInheritedLayers) {
  classes({0.1f, 0.2f, 0.4f}, {1.0f, 2.0f, 1.0f});
  SED_DEF& s = g_sed;
  s.dbmin = 0.05f;
  s.dbmax = 0.2f;
  SED_INIT();
  EXPECT_EQ(s.nlay, 5);
  EXPECT_FLOAT_EQ(s.dbmax, 0.25f);
  const float lim[4] = {0.0707e-3f, 0.1414e-3f, 0.2828e-3f, 0.5657e-3f};
  for (int k = 1; k <= 4; ++k) EXPECT_NEAR(s.diamlim(k), lim[k - 1], 1e-7f);
  EXPECT_FLOAT_EQ(s.diam(2), 0.0002f);
  EXPECT_NEAR(s.logdiamlim(1), std::log(s.diamlim(1)), 1e-6f);
  // Normalised fractions, inherited by layers 2 to 5 with layer 1's kind.
  EXPECT_FLOAT_EQ(s.bedlay(1).fractions(2), 0.5f);
  for (int l = 1; l <= 5; ++l) {
    EXPECT_EQ(s.bedlay(l).icompinput, 4) << l;
    for (long i = 1; i <= 4; ++i) {
      EXPECT_FLOAT_EQ(s.pbk(l)(i, 1), 0.25f);
      EXPECT_FLOAT_EQ(s.pbk(l)(i, 2), 0.5f);
    }
  }
  for (long i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(s.pbk1(i, 3), 0.25f);
  EXPECT_TRUE(s.perflag[6] && s.perflag[8] && s.perflag[12]);
  // Median of 25/50/25 % over the three classes: the middle of class 2 in log-diameter.
  EXPECT_NEAR(s.d50(1), 0.0002f, 1e-8f);
  EXPECT_GT(s.d90(1), s.diamlim(3));
  EXPECT_LT(s.d90(1), s.diamlim(4));
  // No thickness input: dbmax for every layer, then the top split by the mixing layer
  // (0.5 x 0.2 mm / 0.007 = 0.0142857 m without waves).
  EXPECT_EQ(s.bedlay(3).ithickinput, 1);
  for (long i = 1; i <= 4; ++i) {
    EXPECT_NEAR(s.db(i, 1), 0.0142857f, 1e-6f);
    EXPECT_NEAR(s.db(i, 2), 0.25f - 0.0142857f, 1e-6f);
    EXPECT_FLOAT_EQ(s.db(i, 3), 0.25f);
    EXPECT_FLOAT_EQ(s.db(i, 5), 0.5f);
    EXPECT_FLOAT_EQ(s.db1(i, 2), s.db(i, 2));
    EXPECT_EQ(s.dzbk(i, 2), 0.0f);
  }
}

TEST_F(SedInit, TopLayerSplitOrKeptWhole) {
  for (float top : {0.5f, 0.09f}) {
    SCOPED_TRACE(top);
    SED_DEFAULT();
    g_sed.sedtrans = true;
    g_sed.nlay = 5;
    classes({0.1f, 0.2f}, {0.3f, 0.7f});
    SED_DEF& s = g_sed;
    for (int l = 1; l <= 5; ++l) {
      s.bedlay(l).ithickinput = 1;
      s.bedlay(l).thickconst = l == 1 ? top : 0.1f * l;
    }
    s.dmconston = true;
    s.dmconst = 0.01f;
    SED_INIT();
    if (top > 0.1f) {
      EXPECT_NEAR(s.db(1, 1), 0.01f, 1e-7f);
      EXPECT_NEAR(s.db(1, 2), 0.49f, 1e-6f);
      EXPECT_NEAR(s.db(1, 3), 0.2f, 1e-6f);
      EXPECT_NEAR(s.db(1, 4), 0.3f, 1e-6f);
      EXPECT_NEAR(s.db(1, 5), 0.4f + 0.5f, 1e-6f);
    } else {
      EXPECT_NEAR(s.db(1, 1), 0.09f, 1e-7f);
      EXPECT_NEAR(s.db(1, 2), 0.2f, 1e-6f);
      EXPECT_NEAR(s.db(1, 5), 0.5f, 1e-6f);
    }
  }
}

TEST_F(SedInit, CompositionKindFromDatasets) {
  g_sed.nlay = 1;
  classes({0.1f, 0.2f, 0.4f, 0.8f}, {1, 1, 1, 1});
  SED_DEF& s = g_sed;
  s.bedlay(1).fractions = Array1<float>();
  const std::string d16 = dataset("d16.txt", {0.1f, 0.1f, 0.1f, 0.1f});
  const std::string d35 = dataset("d35.txt", {0.15f, 0.15f, 0.15f, 0.15f});
  const std::string d50 = dataset("d50.txt", {0.2f, 0.2f, 0.2f, 0.2f});
  const std::string d84 = dataset("d84.txt", {0.4f, 0.4f, 0.4f, 0.4f});
  const std::string d90 = dataset("d90.txt", {0.5f, 0.5f, 0.5f, 0.5f});
  auto give = [&s](int p, const std::string& file) {
    PER_DSET& e = s.bedlay(1).perdset[size_t(s.iper[size_t(p)])];
    e.file = file;
    e.given = true;
  };
  give(16, d16);
  give(35, d35);
  give(90, d90);
  SED_DEF before = s;
  SED_INIT();
  EXPECT_EQ(s.bedlay(1).icompinput, 6);
  EXPECT_EQ(s.nperdset, 3);
  for (long i = 1; i <= 4; ++i) {
    float sum = 0;
    for (int k = 1; k <= 4; ++k) {
      EXPECT_GE(s.pbk(1)(i, k), 0.0f);
      sum += s.pbk(1)(i, k);
    }
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
  }
  EXPECT_TRUE(s.perflag[3] && s.perflag[6] && s.perflag[12]);

  g_sed = before;
  for (int m = 1; m <= 13; ++m) g_sed.bedlay(1).perdset[size_t(m)].given = false;
  give(16, d16);
  give(50, d50);
  give(84, d84);
  SED_INIT();
  EXPECT_EQ(g_sed.bedlay(1).icompinput, 2);
  // A lognormal fit around 0.2 mm puts most material in the 0.2 mm class.
  EXPECT_GT(g_sed.pbk(1)(1, 2), g_sed.pbk(1)(1, 1));
  EXPECT_GT(g_sed.pbk(1)(1, 2), g_sed.pbk(1)(1, 4));

  // One D50 without a standard deviation cannot be used.
  g_sed = before;
  for (int m = 1; m <= 13; ++m) g_sed.bedlay(1).perdset[size_t(m)].given = false;
  give(50, d50);
  std::string out = tqrtest::stop_text([] { SED_INIT(); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {" ERROR: Could not determine bed layer composition mode for\n", "   Bed Layer:            1\n"}))
      << out;

  // Two datasets are not enough.
  g_sed = before;
  for (int m = 1; m <= 13; ++m) g_sed.bedlay(1).perdset[size_t(m)].given = false;
  give(16, d16);
  give(50, d50);
  out = tqrtest::stop_text([] { SED_INIT(); });
  EXPECT_NE(out.find("Invalid number of input percentile diameter datasets for"), std::string::npos) << out;

  // Negative diameters.
  g_sed = before;
  const std::string neg = dataset("neg.txt", {0.1f, -0.1f, 0.1f, 0.1f});
  give(16, neg);
  out = tqrtest::stop_text([] { SED_INIT(); });
  EXPECT_NE(out.find(" ERROR: Percentile datasets cannot have negative values.\n"), std::string::npos) << out;

  // An extension that names no reader.
  g_sed = before;
  give(16, dir.write("d16.dat", "x\n"));
  out = tqrtest::stop_text([] { SED_INIT(); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {" ERROR: Unknown file\n", "d16.dat"})) << out;

  // A first layer without composition.
  g_sed = before;
  g_sed.bedlay(1).specified = false;
  out = tqrtest::stop_text([] { SED_INIT(); });
  EXPECT_NE(out.find(" ERROR: Bed composition for first layer must be specified\n"), std::string::npos) << out;
}

TEST_F(SedInit, PercentileReadErrorMessage) {
  const std::string out = tqrtest::stop_text([] { DPER_READ_ERROR_MSG("bed.h5   ", "Datasets/D50  "); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {" ERROR: Could not find percentile dataset\n", "        File: bed.h5\n",
            "        Path: Datasets/D50\n", " Check input files and restart\n"}))
      << out;
}

TEST_F(SedInit, PercentileFractionsAndShortCells) {
  grid(20);
  SED_DEF& s = g_sed;
  s.nsed = 3;
  s.nlay = 1;
  BEDLAY_RESIZE();
  s.pbk.resize(1);
  s.pbk(1).resize(20, 3, 0.0f);
  // Limits in mm: 0.1, 0.3, 0.6, 1.0.
  s.diamlim.resize(4);
  s.diamlim(1) = 0.1f;
  s.diamlim(2) = 0.3f;
  s.diamlim(3) = 0.6f;
  s.diamlim(4) = 1.0f;
  // Cells 1..16 hold D16/D50/D84 of 0.2/0.4/0.8 mm; cells 17..20 lie wholly above the limits
  // except their D16: most of their material is missed.
  std::vector<float> a(20, 0.2f), b(20, 0.4f), c(20, 0.8f);
  for (size_t i = 16; i < 20; ++i) {
    a[i] = 0.9f;
    b[i] = 2.0f;
    c[i] = 4.0f;
  }
  auto give = [&](int p, const std::string& file) {
    PER_DSET& e = s.bedlay(1).perdset[size_t(s.iper[size_t(p)])];
    e.file = file;
    e.given = true;
  };
  give(16, dataset("a.txt", a));
  give(50, dataset("b.txt", b));
  give(84, dataset("c.txt", c));
  const std::string out = tqrtest::capture_stdout([] { BED_PERDIAM(1); });
  // Percent finer: 0 at 0.1, 33 at 0.3, 50 + 34 x 0.5 = 67 at 0.6, 100 at 1.0.
  EXPECT_NEAR(s.pbk(1)(1, 1), 0.33f, 1e-5f);
  EXPECT_NEAR(s.pbk(1)(1, 2), 0.34f, 1e-5f);
  EXPECT_NEAR(s.pbk(1)(1, 3), 0.33f, 1e-5f);
  // The short cells are normalised all the same.
  EXPECT_NEAR(s.pbk(1)(20, 3), 1.0f, 1e-5f);
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {" WARNING: Sum of fractions is less than 0.8 for 4 cells.\n",
            " Cell IDs written to file: \"fraction_warning.txt\"\n"}))
      << out;
  EXPECT_EQ(tqrtest::read_file(dir.path() / "fraction_warning.txt"), "17 18 19 20 \n");
}

TEST_F(SedInit, ShortCellListHoldsFifteenIdsPerLine) {
  grid(40);
  SED_DEF& s = g_sed;
  s.nsed = 2;
  s.nlay = 1;
  BEDLAY_RESIZE();
  s.pbk.resize(1);
  s.pbk(1).resize(40, 2, 0.0f);
  s.diamlim.resize(3);
  s.diamlim(1) = 0.1f;
  s.diamlim(2) = 0.2f;
  s.diamlim(3) = 0.3f;
  for (long i = 1; i <= 40; ++i) g_geo.cell2full(i) = static_cast<int>(100 + i);
  PER_DSET& e = s.bedlay(1).perdset[size_t(s.iper[50])];
  e.file = dataset("d.txt", std::vector<float>(40, 5.0f));
  e.given = true;
  PER_DSET& e2 = s.bedlay(1).perdset[size_t(s.iper[90])];
  e2.file = dataset("e.txt", std::vector<float>(40, 6.0f));
  e2.given = true;
  tqrtest::capture_stdout([] { BED_PERDIAM(1); });
  const auto lines = tqrtest::read_lines(dir.path() / "fraction_warning.txt");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "101 102 103 104 105 106 107 108 109 110 111 112 113 114 115 ");
  EXPECT_EQ(lines[2], "131 132 133 134 135 136 137 138 139 140 ");
}

TEST_F(SedInit, PercentilesOfTheMixingLayer) {
  grid(3);
  SED_DEF& s = g_sed;
  s.nsed = 2;
  s.diam.resize(2);
  s.diam(1) = 1e-4f;
  s.diam(2) = 1e-3f;
  s.diamlim.resize(3);
  s.diamlim(1) = 3.1623e-5f;
  s.diamlim(2) = 3.1623e-4f;
  s.diamlim(3) = 3.1623e-3f;
  s.logdiamlim.resize(3);
  for (int k = 1; k <= 3; ++k) s.logdiamlim(k) = std::log(s.diamlim(k));
  s.pbk.resize(1);
  s.pbk(1).resize(3, 2, 0.5f);
  s.pbk(1)(3, 1) = 0.45f;  // sums to 0.95
  Array1<float> d50(3), d90(3), d95(3);
  SEDPERCENTILE(50, d50);
  SEDPERCENTILE(90, d90);
  SEDPERCENTILE(95, d95);
  EXPECT_NEAR(d50(1), 3.1623e-4f, 1e-8f);
  EXPECT_NEAR(d90(1), 1.9953e-3f, 1e-6f);
  EXPECT_FLOAT_EQ(d95(3), s.diamlim(3));
}

TEST_F(SedInit, LognormalBuildersStayFiniteForBadSpreads) {
  grid(2);
  Array1<float> diam(3), lim(4), d16(2), d50(2), d84(2);
  const float dm[3] = {0.1f, 0.2f, 0.4f}, lm[4] = {0.0707f, 0.1414f, 0.2828f, 0.5657f};
  for (int k = 1; k <= 3; ++k) diam(k) = dm[k - 1];
  for (int k = 1; k <= 4; ++k) lim(k) = lm[k - 1];
  d16(1) = 0.1f, d50(1) = 0.2f, d84(1) = 0.4f;    // good
  d16(2) = 0.3f, d50(2) = 0.3f, d84(2) = 0.2f;    // D84 below D16
  Array2<float> frac(2, 3, -1.0f);
  BED_D16D50D84(3, diam, lim, d16, d50, d84, frac);
  EXPECT_NEAR(frac(1, 1) + frac(1, 2) + frac(1, 3), 1.0f, 1e-5f);
  EXPECT_EQ(frac(2, 1), 0.0f);
  EXPECT_EQ(frac(2, 2), 0.0f);
  EXPECT_EQ(frac(2, 3), 1.0f);  // 0.3 mm lies in the third class
  BED_D35D50D90(3, diam, lim, d84, d50, d16, frac);  // D90 below D35 in cell 1
  EXPECT_EQ(frac(1, 2), 1.0f);
  BED_D50SIGMA(3, diam, lim, d50, 1.5f, frac);
  EXPECT_NEAR(frac(1, 1) + frac(1, 2) + frac(1, 3), 1.0f, 1e-5f);
  EXPECT_GT(frac(1, 2), frac(1, 1));
  // A narrow spread about a median far beyond the classes (0.001 mm below them, 50 mm above) gives
  // every class nothing: the end class beside the median takes it all, as for a bad spread.
  d50(1) = 0.001f, d50(2) = 50.0f;
  BED_D50SIGMA(3, diam, lim, d50, 1.1f, frac);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(frac(1, k), k == 1 ? 1.0f : 0.0f) << "class " << k;
    EXPECT_EQ(frac(2, k), k == 3 ? 1.0f : 0.0f) << "class " << k;
  }
}

// ---- Mixing layer and bed gradation ----

TEST_F(SedInit, MixingLayerFormulations) {
  grid(3);
  SED_DEF& s = g_sed;
  s.d50.resize(3, 0.0002f);
  s.db.resize(3, 5, 0.0f);
  s.dbmax = 0.5f;
  MIXING_LAYER();
  for (long i = 1; i <= 3; ++i) EXPECT_NEAR(s.db(i, 1), 0.0142857f, 1e-7f);
  s.dmconston = true;
  s.dmconst = 0.0001f;
  MIXING_LAYER();
  EXPECT_FLOAT_EQ(s.db(1, 1), 0.0004f);
  s.dmconst = 2.0f;
  MIXING_LAYER();
  EXPECT_FLOAT_EQ(s.db(1, 1), 0.5f);
}

// With waves the ripple height acts: 0.22 a up to a mobility number of 10, then
// 2.8e-13 (250 - psi)^5 a, none from 250 on. The wave fields are created when missing.
TEST_F(SedInit, MixingLayerWithRipples) {
  grid(3);
  SED_DEF& s = g_sed;
  g_run.couplingmode = 3;
  s.sgm1g = 15.0f;
  s.d50.resize(3, 0.0002f);
  s.db.resize(3, 5, 0.0f);
  s.dbmax = 100.0f;
  MIXING_LAYER();
  ASSERT_EQ(g_wave.Worb.size(), 3);
  EXPECT_EQ(g_wave.Wper(1), 1.0f);
  EXPECT_TRUE(g_wave.Whgt2.allocated());
  EXPECT_NEAR(s.db(1, 1), 0.0142857f, 1e-7f);  // still water: no ripples
  const float base = s.sgm1g * 0.0002f;
  const float psi[3] = {9.0f, 10.001f, 300.0f};
  for (long i = 1; i <= 3; ++i) {
    g_wave.Worb(i) = std::sqrt(psi[i - 1] * base);
    g_wave.Wper(i) = 200.0f;
  }
  MIXING_LAYER();
  const float a2 = g_wave.Worb(2) * 200.0f / 6.2831855f;
  EXPECT_NEAR(s.db(1, 1), 0.5f * 0.22f * g_wave.Worb(1) * 200.0f / 6.2831855f, 1e-5f);
  EXPECT_NEAR(s.db(2, 1) / (0.5f * a2), 0.22295f, 2e-4f);
  EXPECT_NEAR(s.db(3, 1), 0.0142857f, 1e-7f);
}

struct BedGrad : SedInit {
  // Six cells, five layers 0.01/0.2/0.3/0.4/0.45 m thick; layer L holds 0.1 L of class 1.
  void SetUp() override {
    SedInit::SetUp();
    grid(6);
    SED_DEF& s = g_sed;
    s.nsed = 2;
    s.nlay = 5;
    s.dbmin = 0.05f;
    s.dbmax = 0.5f;
    s.db.resize(6, 5);
    s.db1.resize(6, 5);
    s.pbk.resize(5);
    s.pbkstar.resize(6, 2);
    s.dzb.resize(6, 0.0f);
    g_flow.iwet.resize(6, 1);
    const float t[5] = {0.01f, 0.2f, 0.3f, 0.4f, 0.45f};
    for (int l = 1; l <= 5; ++l) {
      s.pbk(l).resize(6, 2);
      for (long i = 1; i <= 6; ++i) {
        s.db(i, l) = s.db1(i, l) = t[l - 1];
        s.pbk(l)(i, 1) = 0.1f * l;
        s.pbk(l)(i, 2) = 1.0f - 0.1f * l;
      }
    }
    for (long i = 1; i <= 6; ++i) {
      s.pbkstar(i, 1) = 0.2f;  // eroding: the material of layer 2
      s.pbkstar(i, 2) = 0.8f;
    }
  }
  static float stack(long i) {
    float t = 0;
    for (int l = 2; l <= 5; ++l) t += g_sed.db(i, l);
    return t;
  }
};

TEST_F(BedGrad, KeepsSplitsAndMerges) {
  SED_DEF& s = g_sed;
  g_flow.iwet(1) = 0;
  s.db(1, 1) = 0.02f;  // a dry cell's mixing layer goes back too
  s.db(1, 3) = 9.0f;
  s.dzb(3) = 0.4f;     // deposition beyond dbmax
  s.pbkstar(3, 1) = 1.0f;
  s.pbkstar(3, 2) = 0.0f;
  s.dzb(4) = -0.17f;   // erosion below dbmin, thin bottom
  s.dzb(5) = -0.25f;   // erosion through all of layer 2
  s.dzb(6) = -0.17f;   // erosion below dbmin, thick bottom
  s.db1(6, 5) = 0.6f;
  for (long i = 2; i <= 6; ++i) s.db(i, 3) = 7.0f;  // layers below 2 come from the previous level
  BEDGRAD();
  EXPECT_EQ(s.nlay, 5);
  // Dry: every layer back to the previous level, fractions unchanged.
  EXPECT_FLOAT_EQ(s.db(1, 1), 0.01f);
  EXPECT_FLOAT_EQ(s.db(1, 3), 0.3f);
  EXPECT_FLOAT_EQ(s.pbk(3)(1, 1), 0.3f);
  // No movement: layer 2 and the fractions as they were.
  EXPECT_FLOAT_EQ(s.db(2, 2), 0.2f);
  EXPECT_FLOAT_EQ(s.db(2, 3), 0.3f);
  EXPECT_FLOAT_EQ(s.pbk(2)(2, 1), 0.2f);
  // Split: layer 2 is the deposit, layer 3 the old layer 2, the two bottom layers merged.
  EXPECT_FLOAT_EQ(s.db(3, 2), 0.4f);
  EXPECT_FLOAT_EQ(s.db(3, 3), 0.2f);
  EXPECT_FLOAT_EQ(s.db(3, 4), 0.3f);
  EXPECT_NEAR(s.db(3, 5), 0.85f, 1e-6f);
  EXPECT_NEAR(stack(3), 1.35f + 0.4f, 1e-6f);
  EXPECT_NEAR(s.pbk(2)(3, 1), 0.44f / 0.6f, 1e-6f);
  EXPECT_NEAR(s.pbk(3)(3, 1), 0.44f / 0.6f, 1e-6f);
  EXPECT_FLOAT_EQ(s.pbk(4)(3, 1), 0.3f);
  EXPECT_NEAR(s.pbk(5)(3, 1), (0.5f * 0.45f + 0.4f * 0.4f) / 0.85f, 1e-6f);
  // Merge with a thin bottom: layers move up, the freed bottom position holds nothing (a copy of
  // the bottom layer there would make sediment).
  EXPECT_NEAR(s.db(4, 2), 0.33f, 1e-6f);
  EXPECT_NEAR(s.pbk(2)(4, 1), (0.3f * 0.3f + 0.2f * 0.03f) / 0.33f, 1e-6f);
  EXPECT_FLOAT_EQ(s.db(4, 3), 0.4f);
  EXPECT_FLOAT_EQ(s.db(4, 4), 0.45f);
  EXPECT_FLOAT_EQ(s.db(4, 5), 0.0f);
  EXPECT_FLOAT_EQ(s.pbk(4)(4, 1), 0.5f);
  EXPECT_FLOAT_EQ(s.pbk(5)(4, 1), 0.5f);
  // Layer 2 eroded away: layer 3's rest becomes layer 2, nothing divides by zero.
  EXPECT_NEAR(s.db(5, 2), 0.25f, 1e-6f);
  EXPECT_FLOAT_EQ(s.pbk(2)(5, 1), 0.3f);
  EXPECT_FLOAT_EQ(s.pbk(2)(5, 2), 0.7f);
  for (int l = 1; l <= 5; ++l)
    for (int k = 1; k <= 2; ++k) EXPECT_TRUE(std::isfinite(s.pbk(l)(5, k)));
  // Merge with a thick bottom: the bottom layer splits in halves.
  EXPECT_NEAR(s.db(6, 2), 0.33f, 1e-6f);
  EXPECT_FLOAT_EQ(s.db(6, 3), 0.4f);
  EXPECT_FLOAT_EQ(s.db(6, 4), 0.3f);
  EXPECT_FLOAT_EQ(s.db(6, 5), 0.3f);
  EXPECT_FLOAT_EQ(s.pbk(4)(6, 1), 0.5f);
}

// A deposit no thicker than dbmin that overfills layer 2 halves it.
TEST_F(BedGrad, SmallDepositOnAFullLayerHalvesIt) {
  SED_DEF& s = g_sed;
  for (long i = 1; i <= 6; ++i) s.db1(i, 2) = s.db(i, 2) = 0.49f;
  s.dzb(1) = 0.03f;
  BEDGRAD();
  EXPECT_NEAR(s.db(1, 2), 0.26f, 1e-6f);
  EXPECT_NEAR(s.db(1, 3), 0.26f, 1e-6f);
  EXPECT_NEAR(stack(1), 0.49f + 0.3f + 0.4f + 0.45f + 0.03f, 1e-6f);
}

// ---- Summary lines that need a state no small run reaches ----

TEST_F(SedInit, SummaryCoefficientsAndAdaptationSections) {
  single(0.2f);
  SED_DEF& s = g_sed;
  s.icapac = 6;
  s.iadapttot = 5;
  s.iadaptbed = 5;
  s.iadaptsus = 3;
  s.btkprofile = 0;
  s.hardbottom = false;
  SED_INIT();
  std::string text;
  for (const auto& l : sed_print_lines()) text += l + "\n";
  EXPECT_TRUE(tqrtest::contains_in_order(
      text, {tqrtest::summary_value_line("  Transport Capacity Formula:", "DUN2MAR"),
             tqrtest::summary_value_line("    DUN2MAR Breaking Efficiency Coef.:", "0.00"),
             tqrtest::summary_value_line("    DUN2MAR Bed Load Coefficient:", "0.00"),
             tqrtest::summary_value_line("    DUN2MAR Susp. Load Coefficient:", "0.30"),
             tqrtest::summary_value_line("    Method:", "MAX_BED_SUSP_LENGTH"),
             " Bed-load Adaptation Coefficient\n",
             tqrtest::summary_value_line("    Depth dependant factor:", "10.00"),
             " Suspended-load Adaptation Coefficient \n",
             tqrtest::summary_value_line("    Adaptation coefficient:", "2.00"),
             "   Constant Total Load Correction Factor: 0.30\n"}))
      << text;
  EXPECT_EQ(text.find("Shields Parameter"), std::string::npos);
  // Lengths of the bed-and-suspended methods are allocated with their constants.
  EXPECT_FLOAT_EQ(s.vLbed(1), s.lenbed);
  EXPECT_FLOAT_EQ(s.vLtot(1), s.lentot);

  s.sedtrans = false;
  const auto off = sed_print_lines();
  ASSERT_EQ(off.size(), 2u);
  EXPECT_EQ(off[0], "");
  EXPECT_EQ(off[1], tqrtest::summary_value_line("Sediment Transport:", "OFF"));
}

// Class fractions from a model-data file: "<path>_NN (layer)" first, then "<path>_NN".
TEST_F(SedInit, FractionDatasetPerClass) {
  grid(3);
  SED_DEF& s = g_sed;
  s.nsed = 2;
  s.nlay = 2;
  s.pbk.resize(2);
  s.pbk(2).resize(3, 2, 0.0f);
  Array1<float> a(3), b(3);
  for (long i = 1; i <= 3; ++i) {
    a(i) = 1.0f * i;
    b(i) = 3.0f;
  }
  const std::string file = (dir.path() / "frac.h5").string();
  WRITESCALH5(file, "Datasets/", "Frac_01 (2)", a, "none", 0.0f, 1, DatasetLayout::grid);
  WRITESCALH5(file, "Datasets/", "Frac_02", b, "none", 0.0f, 1, DatasetLayout::grid);
  READ_PBK(2, file, "Datasets/Frac");
  for (long i = 1; i <= 3; ++i) {
    EXPECT_NEAR(s.pbk(2)(i, 1), a(i) / (a(i) + 3.0f), 1e-6f);
    EXPECT_NEAR(s.pbk(2)(i, 2), 3.0f / (a(i) + 3.0f), 1e-6f);
  }
  // A text file has no per-class names.
  const std::string out = tqrtest::stop_text([] { READ_PBK(2, "frac.txt", "Frac"); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {" ERROR: Class-fractions dataset must be a model-data (.h5) file\n",
                                               "frac.txt"}))
      << out;
}

// Spatial datasets of the start-up: the adaptation length and a layer thickness.
TEST_F(SedInit, AdaptationLengthAndThicknessDatasets) {
  g_sed.nlay = 5;
  classes({0.1f, 0.2f}, {1.0f, 1.0f});
  SED_DEF& s = g_sed;
  s.iadapttot = 3;
  s.adaptlenfile = dataset("len.txt", {5.0f, 6.0f, 7.0f, 8.0f});
  s.bedlay(3).ithickinput = 3;
  s.bedlay(3).thickfile = dataset("thick.txt", {0.1f, 0.2f, 0.3f, 0.4f});
  SED_DEF before = s;
  SED_INIT();
  for (long i = 1; i <= 4; ++i) {
    EXPECT_FLOAT_EQ(s.vLtot(i), 4.0f + i);
    // Layer 3 was given; after the top layer's split it is layer 4, and layer 5 holds the
    // inherited thickness of layers 4 and 5 (layer 3's dataset).
    EXPECT_NEAR(s.db(i, 4), 0.1f * i, 1e-6f);
    EXPECT_NEAR(s.db(i, 5), 0.2f * i, 1e-6f);
  }
  EXPECT_EQ(s.bedlay(5).ithickinput, 3);

  g_sed = before;
  g_sed.adaptlenfile = dir.write("len.dat", "x\n");
  const std::string out = tqrtest::stop_text([] { SED_INIT(); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {" ERROR: Unknown file\n", "len.dat"})) << out;
}

}  // namespace
