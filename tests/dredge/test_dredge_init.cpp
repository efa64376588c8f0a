// Dredging set-up in process on small hand-made grids: source cells from a model-data dataset,
// the specified-cell ordering, the unit conversions, and datasets that cannot be used.
#include <cmath>

#include "dredge/dredge.h"
#include "geospatial/geo.h"
#include "io/voqa_datasets.h"
#include "output/dataset_writers.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

using namespace tqr;

namespace {

struct DredgeInit : testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  RUN_DEF saved_run = g_run;

  void SetUp() override {
    DREDGE_DEFAULT();
    g_run.flowpath = dir.str() + "/";
  }
  void TearDown() override {
    g_run = saved_run;
    g_geo = GEO_DEF{};
    DREDGE_DEFAULT();
  }
  // `nfull` full-grid cells, those in `land` inactive; cell centres at (x, 0), beds at -10.
  static void grid(const std::vector<float>& x, const std::vector<int>& land) {
    g_geo = GEO_DEF{};
    tqrtest::active_cells(static_cast<int>(x.size()), land);
    GEO_DEF& g = g_geo;
    g.x.resize(g.ncells, 0.0f);
    g.y.resize(g.ncells, 0.0f);
    for (int i = 1; i <= g.ncells; ++i) g.x(i) = x[static_cast<size_t>(g.cell2full(i) - 1)];
    g.zb.resize(g.ncells, -10.0f);
  }
  // A model-data file "area.h5" with the dataset Datasets/<name> over an all-active grid.
  std::string h5(const std::string& name, const std::vector<float>& v) const {
    grid(std::vector<float>(v.size(), 0.0f), {});
    Array1<float> a(static_cast<long>(v.size()));
    for (size_t k = 0; k < v.size(); ++k) a(static_cast<long>(k) + 1) = v[k];
    const std::string file = dir.str() + "/area.h5";
    WRITESCALH5(file, "Datasets/", name, a, "m", 0.0f, 1, DatasetLayout::grid);
    return file;
  }
  static DREDGE_OPERATIONS_TYPE& add_op(const std::string& file, const std::string& path) {
    g_dredge.dredgeon = true;
    ++g_dredge.ndredgeop;
    DREDGE_OPERATION_INCREMENT();
    DREDGE_OPERATIONS_TYPE& op = g_dredge.op(g_dredge.ndredgeop);
    op.name = "op";
    op.srcfile = file;
    op.srcpath = path;
    op.rate = 8640.0f;
    op.npa = 1;
    PLACEMENT_AREA_INCREMENT();
    op.pafile[0] = file;
    op.papath[0] = path;
    return op;
  }
};

}  // namespace

TEST_F(DredgeInit, SourceCellsOfAModelDataDataset) {
  // Full-grid cell 3 is land but marked by the dataset: left out with a warning; exactly 1e-20
  // is not part of the area.
  const std::string file = h5("Src", {0.0f, 2.5f, 1.0f, 3.0f, 1e-20f});
  grid({0, 0, 0, 0, 0}, {3});
  add_op(file, "Datasets/Src");
  const std::string out = tqrtest::capture_stdout([] { DREDGE_INIT(); });
  const DREDGE_OPERATIONS_TYPE& op = g_dredge.op(1);
  ASSERT_EQ(op.nsrccell, 2);
  EXPECT_EQ(op.srccell(1), 2);
  EXPECT_EQ(op.srccell(2), 3);  // full-grid cell 4
  EXPECT_FLOAT_EQ(op.dredgedepth(1), 2.5f);
  EXPECT_FLOAT_EQ(op.dredgedepth(2), 3.0f);
  EXPECT_NE(out.find("marks 1 inactive cells"), std::string::npos) << out;
  EXPECT_NEAR(op.rate, 0.1f, 1e-7f);
  EXPECT_FLOAT_EQ(g_dredge.dredgeint, 300.0f);
  EXPECT_EQ(g_dredge.dzdredge.size(), 2);
  EXPECT_EQ(g_geo.zb0.size(), g_geo.ncellsD);
}

TEST_F(DredgeInit, SpecifiedCellOrdersByDistance) {
  // Source cells 2, 3, 4 at 30, 10 and 20 m from cell 1, with depths 1, 2, 3.
  const std::string file = h5("Src", {0.0f, 1.0f, 2.0f, 3.0f});
  grid({0, 30, 10, 20}, {});
  DREDGE_OPERATIONS_TYPE& op = add_op(file, "Datasets/Src");
  op.startmethod = 2;
  op.startcell = 1;
  op.pamethod[0] = 2;
  op.pastartcell[0] = 4;
  tqrtest::capture_stdout([] { DREDGE_INIT(); });
  const int cells[] = {3, 4, 2};
  const float depths[] = {2.0f, 3.0f, 1.0f};
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(op.srccell(k), cells[k - 1]) << k;
    EXPECT_FLOAT_EQ(op.dredgedepth(k), depths[k - 1]) << k;
  }
  // Placement from cell 4 (x 20): cell 4 (0 m), then 2 and 3 (10 m each) in the order read.
  const int pa[] = {4, 2, 3};
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(op.pacell(1, j), pa[j - 1]) << j;
  EXPECT_EQ(op.paicur(1), 1);
}

TEST_F(DredgeInit, UnusableDatasetsStop) {
  const std::string file = h5("Src", {0.0f, 1.0f});
  const struct {
    std::string path, message;
  } cases[] = {
      {"Datasets/Missing", "Could not read the dredge area dataset"},
  };
  for (const auto& c : cases) {
    DREDGE_DEFAULT();
    add_op(file, c.path);
    const std::string out = tqrtest::stop_text([] { DREDGE_INIT(); });
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_NE(out.find(c.path), std::string::npos) << out;
  }
}

TEST_F(DredgeInit, OperationsThatNeverDredgeAreReported) {
  // Beds at -10 m: a dredge depth of 12 m can be reached, one of 3 m cannot.
  const struct {
    float depth, rate, interval;
    std::string warning;  // "" none
  } cases[] = {
      {12.0f, 8640.0f, 5.0f, ""},
      {12.0f, 0.0f, 5.0f, "Dredge operation op has no dredge rate and never dredges"},
      {3.0f, 8640.0f, 5.0f, "The dredge depth of operation op is above the bed in all its"},
      {12.0f, 8640.0f, 0.0f, "The dredge update interval is not above 0"},
  };
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.warning);
    DREDGE_DEFAULT();
    const std::string name = "Src" + std::to_string(++k);  // one dataset per case
    const std::string file = h5(name, {c.depth, c.depth});
    DREDGE_OPERATIONS_TYPE& op = add_op(file, "Datasets/" + name);
    op.rate = c.rate;
    g_dredge.dredgeint = c.interval;
    const std::string out = tqrtest::capture_stdout([] { DREDGE_INIT(); });
    if (c.warning.empty())
      EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    else
      EXPECT_NE(out.find(c.warning), std::string::npos) << out;
  }
}
