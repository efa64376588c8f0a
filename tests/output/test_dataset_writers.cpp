// The writers' settings: the caller's wet flags, compression and reference time reach the file
// through the argument alone, and the output module hands its own (the node-mean cells in force,
// restored when a set ends).
#include <gtest/gtest.h>

#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "io/model_grid.h"
#include "io/voqa_datasets.h"
#include "output/dataset_reader.h"
#include "output/dataset_writers.h"
#include "output/output.h"
#include "support/test_support.h"

using namespace tqr;
using tqrtest::read_dataset;

namespace {

struct DatasetWriters : ::testing::Test {
  tqrtest::TempDir dir;
  GEO_DEF saved_geo = g_geo;
  FLOW_DEF saved_flow = g_flow;
  OUT_DEF saved_out = g_out;
  void SetUp() override {
    use_model_grid_3x3();
    g_out = OUT_DEF{};
    out_node_cells_keep(nullptr);
  }
  void TearDown() override {
    out_node_cells_keep(nullptr);
    g_geo = saved_geo;
    g_flow = saved_flow;
    g_out = saved_out;
  }
};

}  // namespace

// Two writes of one field with different settings: each file carries its own call's reference
// time and wet cells, whatever the output record holds.
TEST_F(DatasetWriters, SettingsComeFromTheCall) {
  g_out.reftime = 1.0;  // never read by the io writer
  Array1<float> v(g_geo.ncellsD, 0.0f);
  for (int i = 1; i <= g_geo.ncells; ++i) v(i) = static_cast<float>(10 * i);
  Array1<int> wet(g_geo.ncellsD, 1), dry3 = wet;
  dry3(3) = 0;
  struct Case {
    const char* file;
    double reftime;
    const Array1<int>* wet;
    float full3;  // value of full cell 3 (active cell 3)
  };
  for (const Case& c : {Case{"a.h5", 2460000.5, &wet, 30.0f}, Case{"b.h5", 2459000.25, &dry3, -999.0f}}) {
    SCOPED_TRACE(c.file);
    const std::string file = (dir.path() / c.file).string();
    WRITESCALH5(DatasetOutput{c.wet, c.wet, 0, c.reftime}, file, "Datasets/", "Level", v, "m", 1.5f, 0, false,
                DatasetLayout::grid);
    const tqrtest::Dataset d = read_dataset(file, "Datasets/Level");
    ASSERT_EQ(d.status, 0);
    EXPECT_EQ(d.reftime, c.reftime);
    ASSERT_EQ(d.first_step.size(), 9u);
    EXPECT_EQ(d.first_step[2], c.full3);
    EXPECT_EQ(d.first_step[4], -999.0f);  // the inactive centre cell
    EXPECT_EQ(d.first_step[8], 80.0f);
  }
}

// The output module's settings: its record's compression and reference time, the flow's wet
// flags, and for the node means the cells in force (nested sets restore the one before; a set
// shorter than the active cells leaves the wet flags).
TEST_F(DatasetWriters, OutputSettingsFollowTheCellsInForce) {
  g_out.voqacomp = 3;
  g_out.reftime = 2461000.5;
  Array1<int> first(g_geo.ncellsD, 1), second(g_geo.ncellsD, 0), short_set(2, 1);
  auto now = [] { return out_datasets(); };
  EXPECT_EQ(now().compression, 3);
  EXPECT_EQ(now().reftime, 2461000.5);
  EXPECT_EQ(now().wet, &g_flow.iwet);
  EXPECT_EQ(now().node_cells, &g_flow.iwet);
  {
    const NodeMeanCells outer(first);
    EXPECT_EQ(now().node_cells, &first);
    {
      const NodeMeanCells inner(second);
      EXPECT_EQ(now().node_cells, &second);
      EXPECT_EQ(now().wet, &g_flow.iwet);  // the full-grid map keeps the wet flags
    }
    EXPECT_EQ(now().node_cells, &first);
    const NodeMeanCells too_short(short_set);
    EXPECT_EQ(now().node_cells, &g_flow.iwet);
  }
  EXPECT_EQ(out_node_cells(), nullptr);
  out_node_cells_keep(&second);
  EXPECT_EQ(now().node_cells, &second);
  OUT_DEFAULT();  // a new start-up forgets them
  EXPECT_EQ(now().node_cells, &g_flow.iwet);
}
