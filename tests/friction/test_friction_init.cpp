// Friction initialisation: start values, constants, roughness datasets, dummy cells, dynamic method.
#include <filesystem>

#include "friction_test_util.h"
#include "io/voqa_datasets.h"
#include "output/dataset_writers.h"
#include "output/output.h"

using namespace tqr;
using frictest::stop_text;

namespace {

// Each test gets its own temporary directory and a copy of g_out taken at construction. SetUp
// changes the global output settings that the dataset writers work with, so TearDown must put the
// copy back or later tests would inherit them.
struct FricInit : frictest::FricTest {
  tqrtest::TempDir dir;
  OUT_DEF saved_out = g_out;
  void SetUp() override {
    FricTest::SetUp();
    small_grid();
    g_out.reftime = 2451544.5;
    g_out.voqacomp = 0;
    INIT_CF_VAR_LIST();
  }
  void TearDown() override {
    g_out = saved_out;
    FricTest::TearDown();
  }
  // Full-grid values 0.01 * full cell number (full cell 5 is inactive).
  static Array1<float> field() {
    // Ten entries hold the 8 active cells and the 2 dummies. The dummies keep -1, so a dummy value
    // taken from here instead of from a neighbour would show up as negative.
    Array1<float> a(10, -1.0f);
    int c = 0;
    for (int full = 1; full <= 9; ++full)
      if (full != 5) a(++c) = 0.01f * static_cast<float>(full);
    return a;
  }
  // Inverse of the numbering in field(): cells 1 to 4 keep their number, later ones shift by one
  // past the inactive cell, so cell 5 is full cell 6 with 0.06.
  static float full_value(int cell) { return 0.01f * static_cast<float>(cell <= 4 ? cell : cell + 1); }
};

TEST_F(FricInit, StartValuesAndConstants) {
  FRIC_INIT();  // dynamic method, no card
  const FRIC_DEF& f = g_fric;
  // The loop runs to 10 rather than 8 because the dummy cells need start values too.
  for (long i = 1; i <= 10; ++i) {
    EXPECT_EQ(f.cfrict(i), 0.0f);
    EXPECT_EQ(f.coefman(i), 0.0f);
    EXPECT_FLOAT_EQ(f.rough(i), 1.0e-5f);
    EXPECT_EQ(f.bsfac(i), 1.0f);
    EXPECT_EQ(f.bedfcoef(i), 0.0f);
    EXPECT_EQ(f.ksripple(i), 0.0f);
  }
  // No sediment and no grain-size card: the constant grain size 0.
  EXPECT_EQ(g_sed.d50.size(), 10);
  EXPECT_EQ(g_sed.d50(3), 0.0f);
  EXPECT_EQ(g_sed.d90(3), 0.0f);

  // Without a single grain size, the same call has to fill d50 and d90 with 0.2 mm and 0.3 mm,
  // dummy cell 10 included.
  g_sed.singlesize = false;
  FRIC_INIT();
  EXPECT_FLOAT_EQ(g_sed.d50(10), 0.0002f);
  EXPECT_FLOAT_EQ(g_sed.d90(10), 0.0003f);

  g_fric.fricmethod = 3;
  g_fric.fricconst = true;
  g_fric.fricvalue = 0.03f;
  g_flow.nfsch = 1;  // explicit scheme: no linearised coefficient
  // Emptied by hand so that the size check below proves this FRIC_INIT did not allocate it.
  // bedfcoef is not emptied here: it still has its entries from the earlier calls, and FRIC_INIT
  // itself must drop them.
  g_fric.rplheight.clear();
  FRIC_INIT();
  // Method 3 takes a roughness height and stores a length, height / 30: 0.03 / 30 = 0.001.
  for (long i = 1; i <= 10; ++i) EXPECT_FLOAT_EQ(g_fric.rough(i), 0.001f) << i;
  EXPECT_EQ(g_fric.bedfcoef.size(), 0);
  EXPECT_EQ(g_fric.rplheight.size(), 0);  // bedforms only with the dynamic method

  g_fric.fricvalue = 0.0f;  // a zero height becomes the floor of the roughness length
  FRIC_INIT();
  EXPECT_FLOAT_EQ(g_fric.rough(4), 1.0e-6f);

  g_fric.fricmethod = 1;
  g_fric.fricvalue = 0.0025f;
  FRIC_INIT();
  EXPECT_FLOAT_EQ(g_fric.cfrict(9), 0.0025f);
  // The previous call left 1e-6 here, so 1e-5 shows that every initialisation resets the start
  // values.
  EXPECT_FLOAT_EQ(g_fric.rough(9), 1.0e-5f);

  // A method card without a value or dataset card: the start values stand.
  g_fric.fricmethod = 3;
  // fricvalue still holds 0.0025 from the step above. If it were used despite the cleared flag,
  // the length would be 0.0025 / 30, about 8.3e-5, instead of the start value.
  g_fric.fricconst = false;
  FRIC_INIT();
  EXPECT_FLOAT_EQ(g_fric.rough(2), 1.0e-5f);
}

TEST_F(FricInit, ManningDatasetsFromModelDataAndTextFiles) {
  const std::string h5 = (dir.path() / "bay_n.h5").string();
  WRITESCALH5(h5, "Datasets/", "Manning", field(), "s/m^(1/3)", 0.0f, 1, DatasetLayout::grid);
  // The text file lists all 9 full-grid cells, so the -5 sits at inactive cell 5 and must not
  // reach any array. The upper-case suffix checks that the file type is recognised regardless of
  // case.
  const std::string txt = dir.write("bay_n.TXT", "9 1 ! Manning\n0.01 0.02 0.03 0.04 -5 0.06 0.07 0.08 0.09\n");
  for (const auto& [file, path] : {std::pair{h5, std::string("Datasets/Manning")},
                                   std::pair{txt, std::string("ASCII_Input")}}) {
    SCOPED_TRACE(file);
    g_fric.fricmethod = 2;
    g_fric.fricconst = false;
    g_fric.fricfile = file;
    g_fric.fricpath = path;
    FRIC_INIT();
    const FRIC_DEF& f = g_fric;
    for (int i = 1; i <= 8; ++i) EXPECT_FLOAT_EQ(f.coefman(i), full_value(i)) << i;
    // Dummy 9: its first neighbour is dummy 10, so it takes active cell 3; dummy 10 takes cell 6.
    EXPECT_FLOAT_EQ(f.coefman(9), f.coefman(3));
    EXPECT_FLOAT_EQ(f.coefman(10), f.coefman(6));
    // Initialisation with method 2 fills only Manning n; the drag coefficient depends on depth and
    // stays 0 until FRIC_EVAL.
    EXPECT_EQ(f.cfrict(4), 0.0f);
  }
}

TEST_F(FricInit, RoughnessHeightDatasetBecomesLengths) {
  const std::string h5 = (dir.path() / "ks.h5").string();
  WRITESCALH5(h5, "Datasets/", "ks", field(), "m", 0.0f, 1, DatasetLayout::grid);
  g_fric.fricmethod = 3;
  g_fric.fricfile = h5;
  g_fric.fricpath = "Datasets/ks";
  FRIC_INIT();
  EXPECT_FLOAT_EQ(g_fric.rough(1), 0.01f / 30.0f);
  EXPECT_FLOAT_EQ(g_fric.rough(8), 0.09f / 30.0f);
  // Dummy 10 copies active cell 6, which is full cell 7, so it ends at 0.07 / 30. The division by
  // 30 must reach the dummies exactly once.
  EXPECT_FLOAT_EQ(g_fric.rough(10), full_value(6) / 30.0f);
}

TEST_F(FricInit, DatasetFailuresStopNamingTheFile) {
  const std::string h5 = (dir.path() / "vec.h5").string();
  WRITEVECH5(h5, "Datasets/", "Vel", field(), field(), "m/s", 0.0f, 1, DatasetLayout::grid);
  g_fric.fricmethod = 1;
  g_fric.fricfile = h5;
  g_fric.fricpath = "Datasets/Vel";  // a vector dataset: the stop says what the group is
  std::string out = stop_text([] { FRIC_INIT(); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"ERROR: Dataset group of the wrong kind: Grouptype \"DATASET VECTOR\"",
                                               "   File: " + h5, "   Path: Datasets/Vel",
                                               "   Expected Grouptype \"DATASET SCALAR\""}))
      << out;

  out = stop_text([] { ROUGH_READ_ERROR_MSG2("/runs/n.txt"); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"Could not find roughness dataset", "        File: /runs/n.txt", "Check input files"}))
      << out;
  // This call passes only a file name, so the message must leave out the path line altogether.
  EXPECT_EQ(out.find("Path:"), std::string::npos);

  // The stop is expected because of the .dat suffix; fricpath still has its value from the vector
  // case and plays no part in the expected text.
  g_fric.fricfile = dir.write("n.dat", "9 1\n");
  out = stop_text([] { FRIC_INIT(); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"ERROR: Unsupported roughness dataset file: " + g_fric.fricfile, "*.h5 or *.txt"}))
      << out;
}

}  // namespace
