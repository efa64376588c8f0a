// What a grid's kind decides, read from grids built through their own readers: which cells are
// regular, how faces are addressed and counted, where datasets and solutions stand, and the
// plan areas and layer volumes of the cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geo_test_util.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "mesh_test_util.h"
#include "tel_test_util.h"

using namespace tqr;
using geotest::GeoTest;
using meshtest::MeshTest;

namespace {

struct TelKind : GeoTest {
  // Reads and builds a telescoping grid as the start-up does, which names the grid's kind.
  void build(const std::vector<teltest::TelRec>& recs) {
    g_run.telfile = write("case.tel", teltest::tel_text(recs));
    g_geo.igridtype = 1;
    READ_TEL();
    GEO_INIT(geo_run());
  }
};

double total_plan_area(const GEO_DEF& g) {
  double a = 0.0;
  for (int c = 1; c <= g.ncells; ++c) a += cell_plan_area(g, c);
  return a;
}

// Uniform cells are regular; a 20 m cell beside two 10 m cells makes all three joint. Either
// way the faces carry directions and lie across the axes, the cells are subdivided and no face
// needs a start corner; the plan areas are the widths' products and add up to the domain.
TEST_F(TelKind, RegularAndJointTelescopingCells) {
  struct Case {
    const char* name;
    std::vector<teltest::TelRec> recs;
    bool regular;
    double area;
  };
  const std::vector<Case> cases = {{"3 x 3 cells of 2 m by 1 m", teltest::uniform_recs(3, 3, 2.0f, 1.0f), true, 18.0},
                                   {"20 m cell beside two 10 m cells", teltest::joint_recs(), false, 600.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    build(c.recs);
    const GEO_DEF& g = g_geo;
    EXPECT_EQ(all_cells_regular(g), c.regular);
    EXPECT_EQ(has_joint_or_polygon_cells(g), !c.regular);
    EXPECT_TRUE(cells_have_compass_faces(g));
    EXPECT_TRUE(faces_have_directions(g));
    EXPECT_TRUE(cells_subdivided(g));
    EXPECT_FALSE(cells_in_columns_and_rows(g));
    EXPECT_FALSE(skew_from_cell_gradients(g));
    EXPECT_FALSE(faces_counted_from_start_node(g));
    EXPECT_FALSE(solutions_on_nodes(g));
    EXPECT_FALSE(cell_datasets_per_element(g));
    for (int i = 1; i <= g.ncells; ++i) {
      EXPECT_EQ(cell_plan_area(g, i), g.dx(i) * g.dy(i));
      EXPECT_EQ(cell_layer_volume(g, i, 0.3f), 0.3f * g.dx(i) * g.dy(i));
    }
    EXPECT_NEAR(total_plan_area(g), c.area, 1e-9 * c.area);
  }
}

// A strip of 4 unit squares cut into 8 triangles: no cell is regular, faces have no directions
// and are counted from each element's start corner, the skewness terms use cell gradients, and
// datasets hold one value per element while solutions stand on the nodes. The elements' areas
// add up to the strip's 4 m2 and a layer's volume is its thickness times the element's area.
TEST_F(MeshTest, TriangleStripAnswersAsAMesh) {
  build(meshtest::strip_mesh(4));
  const GEO_DEF& g = g_geo;
  ASSERT_EQ(g.ncells, 8);
  EXPECT_FALSE(all_cells_regular(g));
  EXPECT_TRUE(has_joint_or_polygon_cells(g));
  EXPECT_FALSE(cells_have_compass_faces(g));
  EXPECT_FALSE(faces_have_directions(g));
  EXPECT_FALSE(cells_subdivided(g));
  EXPECT_FALSE(cells_in_columns_and_rows(g));
  EXPECT_TRUE(skew_from_cell_gradients(g));
  EXPECT_TRUE(faces_counted_from_start_node(g));
  EXPECT_TRUE(solutions_on_nodes(g));
  EXPECT_TRUE(cell_datasets_per_element(g));
  for (int c = 1; c <= g.ncells; ++c) {
    EXPECT_NEAR(cell_plan_area(g, c), 0.5f, 1e-6f);
    EXPECT_EQ(cell_layer_volume(g, c, 2.5f), 2.5f * g.areap(c));
  }
  EXPECT_NEAR(total_plan_area(g), 4.0, 1e-5);
}

}  // namespace
