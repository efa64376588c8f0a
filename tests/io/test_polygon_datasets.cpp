// Datasets on polygonal meshes: the writers put one value per mesh node (cell-node weights),
// the readers give each cell the mean of its corner nodes.
#include <gtest/gtest.h>

#include <vector>

#include "geospatial/mesh_test_util.h"
#include "io/text_datasets.h"
#include "io/voqa_datasets.h"
#include "modeldata/voqa_calls.h"
#include "output/dataset_writers.h"

using namespace tqr;
using meshtest::MeshTest;

namespace {

// Two triangles of areas 50 and 100 sharing the edge between nodes 1 and 3; cell values 10, 40.
struct PolygonDatasets : MeshTest {
  Array1<float> u, v;
  void SetUp() override {
    MeshTest::SetUp();
    build("E3T 1 1 2 3\nE3T 2 1 3 4\n"
          "ND 1 0 0 1\nND 2 10 0 2\nND 3 10 10 3\nND 4 -10 10 4\n");
    u.resize(g_geo.ncellsD, 0.0f);
    v.resize(g_geo.ncellsD, 0.0f);
    u(1) = 10.0f, u(2) = 40.0f;
    v(1) = -1.0f, v(2) = -4.0f;
    g_out.reftime = 2451544.5;
  }
  // One step of a dataset as stored.
  static std::vector<float> stored(const std::string& file, const std::string& path, int ncomp) {
    VqId f = -1, ds = -1;
    VqStatus st = 0;
    std::vector<float> values(4 * static_cast<size_t>(ncomp), 0.0f);
    VQ_OPEN_FILE(file, true, f, st);
    EXPECT_GE(st, 0);
    VQ_OPEN_GROUP(f, path, ds, st);
    EXPECT_GE(st, 0);
    if (ncomp == 1) VQ_READ_SCALAR_VALUES_TIMESTEP(ds, 1, 4, values.data(), st);
    else VQ_READ_VECTOR_VALUES_TIMESTEP(ds, 1, 4, 2, values.data(), st);
    EXPECT_GE(st, 0);
    VQ_CLOSE_GROUP(ds, st);
    VQ_CLOSE_FILE(f, st);
    return values;
  }
};

void expect_near(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-4) << "value " << k;
}

TEST_F(PolygonDatasets, VoqaFilesHoldNodeValues) {
  ASSERT_EQ(g_geo.ncellsfull, 4);
  const std::string file = dir.str() + "/out.h5";
  WRITESCALH5(file, "Datasets/", "wse", u, "m", 1.0f, 1, DatasetLayout::grid);
  expect_near(stored(file, "Datasets/wse", 1), {20, 10, 20, 40});
  // Wet cells only: node 4 has no wet cell.
  g_flow.iwet(2) = 0;
  WRITEVECH5(file, "Datasets/", "vel", u, v, "m/s", 1.0f, 0, DatasetLayout::grid);
  expect_near(stored(file, "Datasets/vel", 2), {10, -1, 10, -1, 10, -1, -999, -999});

  // Reading back gives each cell the mean of its corners: smoothed, not the values written.
  Array1<float> back(g_geo.ncellsD, -5.0f), bx(g_geo.ncellsD, -5.0f), by(g_geo.ncellsD, -5.0f);
  int status = -1;
  READSCALH5(file, "Datasets/wse", back, status, DatasetLayout::grid);
  EXPECT_GE(status, 0);
  EXPECT_NEAR(back(1), 50.0f / 3.0f, 1e-4);
  EXPECT_NEAR(back(2), 80.0f / 3.0f, 1e-4);
  EXPECT_EQ(back(3), -5.0f);  // dummy cells keep their values
  READVECH5(file, "Datasets/vel", bx, by, status, DatasetLayout::grid);
  EXPECT_GE(status, 0);
  EXPECT_FLOAT_EQ(bx(1), 10.0f);
  EXPECT_FLOAT_EQ(by(1), -1.0f);
  EXPECT_NEAR(bx(2), (10.0f + 10.0f - 999.0f) / 3.0f, 1e-3);
}

TEST_F(PolygonDatasets, TextDatasetsHoldNodeValues) {
  const std::string sub = dir.str() + "/txt";
  WRITESCALTXT("case.tqcards", sub, "wse", u, 1, DatasetLayout::grid);
  const auto lines = tqrtest::read_lines(sub + "/case_wse.txt");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "4 1     !Number of cells, Number of dimensions");
  Array1<float> back(g_geo.ncellsD, 0.0f);
  int status = -1;
  READSCALTXT(sub + "/case_wse.txt", back, status, DatasetLayout::grid);
  EXPECT_NEAR(back(1), 50.0f / 3.0f, 1e-4);
  EXPECT_NEAR(back(2), 80.0f / 3.0f, 1e-4);

  WRITEVECTXT("case.tqcards", sub, "vel", u, v, 1, DatasetLayout::grid);
  Array1<float> bx(g_geo.ncellsD, 0.0f), by(g_geo.ncellsD, 0.0f);
  READVECTXT(sub + "/case_vel.txt", bx, by, status, DatasetLayout::grid);
  EXPECT_NEAR(bx(2), 80.0f / 3.0f, 1e-3);
  EXPECT_NEAR(by(2), -8.0f / 3.0f, 1e-3);
}

// The cell layout, named at each call, holds the cell values themselves in the mesh file's element
// order and gives them back exactly; a read of such a file in the grid layout (the default) stops
// on the count instead of spreading element values over nodes. Writing and reading in the cell
// layout leaves later grid-layout calls as they were: there is no switch left behind.
TEST_F(PolygonDatasets, EachCallNamesItsLayout) {
  const std::string file = dir.str() + "/cells.h5";
  WRITESCALH5(file, "Datasets/", "wse", u, "m", 1.0f, 0, DatasetLayout::cells);  // every cell, any mode
  WRITEVECH5(file, "Datasets/", "vel", u, v, "m/s", 1.0f, 1, DatasetLayout::cells);
  EXPECT_EQ(dataset_value_count(DatasetLayout::cells), 2);
  EXPECT_EQ(dataset_value_count(DatasetLayout::grid), 4);

  Array1<float> back(g_geo.ncellsD, -5.0f), bx(g_geo.ncellsD, -5.0f), by(g_geo.ncellsD, -5.0f);
  int status = -1, nsteps = 0;
  double reftime = 0.0;
  float time = 0.0f;
  READSCALLASTH5(file, "Datasets/wse", nsteps, back, reftime, time, status, DatasetLayout::cells);
  EXPECT_GE(status, 0);
  EXPECT_EQ(back(1), 10.0f);
  EXPECT_EQ(back(2), 40.0f);
  EXPECT_EQ(back(3), -5.0f);
  READVECH5(file, "Datasets/vel", bx, by, status, DatasetLayout::cells);
  EXPECT_EQ(bx(2), 40.0f);
  EXPECT_EQ(by(2), -4.0f);

  const std::string out = tqrtest::capture_stdout(
      [&] { EXPECT_THROW(READSCALH5(file, "Datasets/wse", back, status, DatasetLayout::grid), StopRequest); });
  EXPECT_NE(out.find("Dataset length does not match the grid"), std::string::npos) << out;
  EXPECT_NE(out.find("Expected 4 values (the mesh's nodes), found 2"), std::string::npos) << out;

  // A grid-layout write after the cell-layout calls holds node values again.
  WRITESCALH5(file, "Datasets/", "wse2", u, "m", 1.0f, 1, DatasetLayout::grid);
  expect_near(stored(file, "Datasets/wse2", 1), {20, 10, 20, 40});
}

}  // namespace
