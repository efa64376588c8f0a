// Dredging on a polygonal mesh: the still basin of the known-volume case (100 m x 50 m, 5 m deep)
// as irregular triangles, its areas given per element. The material moved is weighed with the
// elements' own areas from the mesh, the bed the run left read back from its hot-start file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

#include "geospatial/mesh_gen.h"
#include "dredge/dredge_test_util.h"
#include "modeldata/voqa_calls.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace tqr;

namespace {

meshgen::Mesh basin() {
  return meshgen::irregular(0.0, 0.0, 100.0, 50.0, 10, 5, 0.3, 11u, [](double, double) { return 5.0; });
}

// One value per element, in element order.
std::string element_dataset(const std::vector<float>& v) {
  std::ostringstream s;
  s << v.size() << " 1 area\n";
  for (float x : v) s << x << "\n";
  return s.str();
}

// One value per element as the first time step of dataset `path` of a new model-data file.
void write_element_h5(const fs::path& file, const std::string& path, const std::vector<float>& v) {
  VqStatus st = 0;
  VqId f = -1, ds = -1;
  VQ_CREATE_FILE(file.string(), true, f, st);
  ASSERT_GE(st, 0) << file;
  VQ_CREATE_SCALAR_DATASET(f, path, "m", "Hours", -1, ds, st);
  ASSERT_GE(st, 0) << path;
  VQ_WRITE_SCALAR_TIMESTEP(ds, 0.0, static_cast<int>(v.size()), v.data(), st);
  ASSERT_GE(st, 0) << path;
  VQ_CLOSE_GROUP(ds, st);
  VQ_CLOSE_FILE(f, st);
}

// The last values of a hot-start dataset (one per element on a mesh).
std::vector<float> hot_values(const fs::path& file, const std::string& name) {
  return dredgetest::scalar_step(file, "Datasets/" + name);
}

std::vector<double> row_values(const std::string& row) {
  std::vector<double> v;
  std::istringstream in(row);
  std::string item;
  std::getline(in, item, ',');
  while (std::getline(in, item, ',')) v.push_back(std::stod(item));
  return v;
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

}  // namespace

// 864 m^3 a day cut from the elements whose centre lies in the south 10 m towards 6 m, placed
// uniformly on those centred between 20 m and 40 m, updated hourly for a day: by the shallow
// method (every source element lowered alike), and element by element from a START_CELL element
// id (the nearest elements first). The volume cut equals the volume placed, the bed's net change
// is nil to 1e-6 of the volume moved, and the diagnostics files are written.
TEST(DredgeMeshRuns, KnownVolumeMovesOnIrregularTriangles) {
  const meshgen::Mesh m = basin();
  const size_t ne = m.elems.size();
  std::vector<double> cx(ne), cy(ne), area(ne);
  for (size_t e = 0; e < ne; ++e) m.centroid(e, cx[e], cy[e], area[e]);
  std::vector<float> src(ne, 0.0f), pl(ne, 0.0f);
  double asrc = 0.0, apl = 0.0;
  size_t start = 0;  // the source element nearest the origin
  for (size_t e = 0; e < ne; ++e) {
    if (cy[e] < 10.0) {
      src[e] = 6.0f;
      asrc += area[e];
      if (std::hypot(cx[e], cy[e]) < std::hypot(cx[start], cy[start])) start = e;
    }
    if (cy[e] > 20.0 && cy[e] < 40.0) pl[e] = 1.0f, apl += area[e];
  }
  ASSERT_GT(asrc, 900.0);
  ASSERT_GT(apl, 1500.0);
  const double moved = 864.0;

  const struct {
    const char* name;
    std::string method;
    bool h5;  // the areas as model-data datasets, else text datasets
  } cases[] = {{"shallow", "    START_METHOD SHALLOW\n", false},
               {"from an element", "    START_METHOD CELL\n    START_CELL " + std::to_string(start + 1) + "\n", false},
               {"shallow, model-data areas", "    START_METHOD SHALLOW\n", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tqrtest::TempDir dir;
    dir.write("basin.2dm", meshgen::to_2dm(m));
    std::string cards = tqrtest::read_file(std::string(TQR_SOURCE_DIR) + "/tests/dredge/cases/known_volume.tqcards");
    cards.replace(cards.find("basin_grid.cart"), 15, "basin.2dm");
    if (c.h5) {
      write_element_h5(dir.path() / "source.h5", "Source", src);
      write_element_h5(dir.path() / "place.h5", "Placement", pl);
      for (const auto& [from, to] : {std::pair<std::string, std::string>{"\"source.txt\" \"none\"", "\"source.h5\" \"Source\""},
                                     {"\"placement.txt\" \"none\"", "\"place.h5\" \"Placement\""}})
        cards.replace(cards.find(from), from.size(), to);
    } else {
      dir.write("source.txt", element_dataset(src));
      dir.write("placement.txt", element_dataset(pl));
    }
    cards.replace(cards.find("    START_METHOD SHALLOW\n"), 25, c.method);
    cards.insert(cards.find("DREDGE_UPDATE_INTERVAL"), "HOT_START_TIME 24 hrs\n");
    dir.write("basin.tqcards", cards);
    const auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << tail(r.out);
    EXPECT_NE(r.out.find(" Dredge Module Setup"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir.path() / "dredge_module_diagnostics.txt"));

    const std::vector<float> zb = hot_values(dir.path() / "SingleHotStart.h5", "Dredged_Bed_Elevation");
    ASSERT_EQ(zb.size(), ne);
    double cut = 0.0, placed = 0.0, far_cut = 0.0, near_uncut = 1e30;
    for (size_t e = 0; e < ne; ++e) {
      const double dz = static_cast<double>(zb[e]) + 5.0;
      if (src[e] > 0.0f) {
        cut -= dz * area[e];
        EXPECT_LE(dz, 1e-6) << "element " << e + 1;
        EXPECT_GE(dz, -1.0 - 1e-5) << "element " << e + 1;  // never below the dredge depth
        if (c.method.find("SHALLOW") != std::string::npos) {
          EXPECT_NEAR(dz, -moved / asrc, 1e-4) << "element " << e + 1;
        } else {
          const double d = std::hypot(cx[e] - cx[start], cy[e] - cy[start]);
          if (dz < -1.0 + 1e-4) far_cut = std::max(far_cut, d);
          if (dz > -1e-6) near_uncut = std::min(near_uncut, d);
        }
      } else if (pl[e] > 0.0f) {
        placed += dz * area[e];
        EXPECT_NEAR(dz, moved / apl, 1e-4) << "element " << e + 1;
      } else {
        EXPECT_EQ(zb[e], -5.0f) << "element " << e + 1;
      }
    }
    EXPECT_NEAR(cut, moved, 1e-3 * moved);
    EXPECT_NEAR(placed, moved, 1e-3 * moved);
    EXPECT_LE(std::fabs(placed - cut), 1e-6 * moved);
    std::printf("[ figures  ] %s: cut %.6f m3, placed %.6f m3, net bed change %.3e of the volume moved\n", c.name, cut,
                placed, (placed - cut) / moved);
    if (c.method.find("CELL") != std::string::npos) {
      EXPECT_GT(far_cut, 0.0);
      EXPECT_LT(far_cut, near_uncut);  // cut out from the start element, nearest first
    }

    // The series: one row an hour; each update's cut is placed; totals match the bed.
    const auto rows = tqrtest::read_lines(dir.path() / "DredgeDetailsOpNum_1.csv");
    ASSERT_GE(rows.size(), 25u);
    const std::vector<double> last = row_values(rows[24]);
    ASSERT_EQ(last.size(), 8u);
    EXPECT_NEAR(last[3], moved, 1e-3 * moved);                // total dredged
    EXPECT_NEAR(last[4] + last[5], last[3], 1e-6 * moved);     // placed and excess
    EXPECT_NEAR(last[3], cut, 1e-5 * moved);
    // What was left above 6 m before the last update's cut.
    EXPECT_NEAR(last[7], asrc - (cut - last[0]), 1e-3 * moved);
  }
}

// An area dataset that does not hold one value per element (here one per node, 66) stops the run
// naming the file and both counts.
TEST(DredgeMeshRuns, AreaDatasetOfAnotherSizeStops) {
  const meshgen::Mesh m = basin();
  tqrtest::TempDir dir;
  dir.write("basin.2dm", meshgen::to_2dm(m));
  dir.write("source.txt", element_dataset(std::vector<float>(m.nodes.size(), 6.0f)));
  dir.write("placement.txt", element_dataset(std::vector<float>(m.elems.size(), 1.0f)));
  std::string cards = tqrtest::read_file(std::string(TQR_SOURCE_DIR) + "/tests/dredge/cases/known_volume.tqcards");
  cards.replace(cards.find("basin_grid.cart"), 15, "basin.2dm");
  dir.write("basin.tqcards", cards);
  const auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
  EXPECT_EQ(r.status, 1) << tail(r.out);
  EXPECT_TRUE(tqrtest::contains_in_order(r.out, {"ERROR:", "source.txt", "66", "100"})) << tail(r.out);
  EXPECT_EQ(r.out.find("Segmentation"), std::string::npos);
}

// Three size classes in four bed layers, no bed change but dredging: the volume of each class over
// all elements and layers stays what a run without dredging keeps, and what the source elements
// lose of it the placement elements gain, both to the single-precision layers' rounding (1.6e-6
// of the first class here, as on the Cartesian basin of 10 m cells).
TEST(DredgeMeshRuns, SeveralSizeClassesKeepEachClassVolume) {
  const meshgen::Mesh m = basin();
  const size_t ne = m.elems.size();
  std::vector<double> area(ne);
  std::vector<float> src(ne, 0.0f), pl(ne, 0.0f);
  for (size_t e = 0; e < ne; ++e) {
    double cx, cy;
    m.centroid(e, cx, cy, area[e]);
    if (cy < 10.0) src[e] = 6.0f;
    if (cy > 20.0 && cy < 40.0) pl[e] = 1.0f;
  }
  const std::string sed =
      "CALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_FORMULA VAN_RIJN\nMORPH_ACCEL_FACTOR 0\n"
      "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.12 mm\nSEDIMENT_SIZE_CLASS_END\n"
      "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.25 mm\nSEDIMENT_SIZE_CLASS_END\n"
      "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.5 mm\nSEDIMENT_SIZE_CLASS_END\n"
      "BED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.1\n  FRACTIONS 3 0.6 0.3 0.1\nBED_LAYER_END\n"
      "BED_LAYER_BEGIN\n  LAYER 2\n  THICKNESS 0.2\n  FRACTIONS 3 0.2 0.6 0.2\nBED_LAYER_END\n"
      "BED_LAYER_BEGIN\n  LAYER 3\n  THICKNESS 0.3\n  FRACTIONS 3 0.1 0.2 0.7\nBED_LAYER_END\n"
      "BED_LAYER_BEGIN\n  LAYER 4\n  THICKNESS 5.0\n  FRACTIONS 3 0.3 0.3 0.4\nBED_LAYER_END\n"
      "HOT_START_TIME 24 hrs\n";
  // Per class the volume over all elements and layers, over the source and over the placement.
  struct Volumes {
    double all[3] = {}, src[3] = {}, pl[3] = {};
  };
  auto run = [&](const std::string& rate) {
    Volumes v;
    tqrtest::TempDir dir;
    dir.write("basin.2dm", meshgen::to_2dm(m));
    dir.write("source.txt", element_dataset(src));
    dir.write("placement.txt", element_dataset(pl));
    std::string cards = tqrtest::read_file(std::string(TQR_SOURCE_DIR) + "/tests/dredge/cases/known_volume.tqcards");
    cards.replace(cards.find("basin_grid.cart"), 15, "basin.2dm");
    cards.replace(cards.find("DREDGE_RATE 864"), 15, "DREDGE_RATE " + rate);
    cards.insert(cards.find("DREDGE_UPDATE_INTERVAL"), sed);
    dir.write("basin.tqcards", cards);
    const auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
    EXPECT_EQ(r.status, 0) << tail(r.out);
    const fs::path hot = dir.path() / "SingleHotStart.h5";
    for (int l = 1; l <= 5; ++l) {
      const std::string ls = " (" + std::to_string(l) + ")";
      const std::vector<float> db = hot_values(hot, "Thickness" + ls);
      for (int k = 1; k <= 3; ++k) {
        const std::vector<float> p = hot_values(hot, "Fraction_0" + std::to_string(k) + ls);
        if (db.size() != ne || p.size() != ne) {
          ADD_FAILURE() << "layer " << l << " class " << k;
          return v;
        }
        for (size_t e = 0; e < ne; ++e) {
          const double x = area[e] * db[e] * p[e];
          v.all[k - 1] += x;
          if (src[e] > 0.0f) v.src[k - 1] += x;
          if (pl[e] > 0.0f) v.pl[k - 1] += x;
        }
      }
    }
    return v;
  };
  const Volumes still = run("0"), dredged = run("864");
  double moved = 0.0, worst = 0.0;
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE("class " + std::to_string(k + 1));
    ASSERT_GT(still.all[k], 1000.0);
    EXPECT_NEAR(dredged.all[k], still.all[k], 5e-6 * still.all[k]);
    EXPECT_NEAR(still.src[k] - dredged.src[k], dredged.pl[k] - still.pl[k], 5e-6 * still.all[k]);
    moved += still.src[k] - dredged.src[k];
    worst = std::max(worst, std::fabs(dredged.all[k] - still.all[k]) / still.all[k]);
  }
  EXPECT_NEAR(moved, 864.0, 0.05);
  std::printf("[ figures  ] several classes: moved %.4f m3, largest class volume change %.2e of the class\n", moved,
              worst);
}

// A run continued from a hot start written half way through an update interval goes on exactly as
// the uninterrupted run: the same series rows and the same final depths.
TEST(DredgeMeshRuns, HotStartContinuesExactly) {
  const meshgen::Mesh m = basin();
  std::vector<float> src(m.elems.size(), 0.0f), pl(m.elems.size(), 0.0f);
  for (size_t e = 0; e < m.elems.size(); ++e) {
    double cx, cy, a;
    m.centroid(e, cx, cy, a);
    if (cy < 10.0) src[e] = 6.0f;
    if (cy > 20.0 && cy < 40.0) pl[e] = 1.0f;
  }
  tqrtest::TempDir dir;
  const std::string base = tqrtest::read_file(std::string(TQR_SOURCE_DIR) + "/tests/dredge/cases/known_volume.tqcards");
  auto run = [&](const std::string& sub, const std::string& extra) {
    dir.write(sub + "/basin.2dm", meshgen::to_2dm(m));
    dir.write(sub + "/source.txt", element_dataset(src));
    dir.write(sub + "/placement.txt", element_dataset(pl));
    std::string cards = base;
    cards.replace(cards.find("basin_grid.cart"), 15, "basin.2dm");
    cards.insert(cards.find("DREDGE_UPDATE_INTERVAL"), extra);
    dir.write(sub + "/basin.tqcards", cards);
    return tqrtest::run_tqr2d((dir.path() / sub).string(), {"basin.tqcards", "--non-interactive"});
  };
  ASSERT_EQ(run("a", "HOT_START_TIME 11.5 hrs\n").status, 0);
  fs::copy_file(dir.path() / "a" / "SingleHotStart.h5", dir.path() / "b.h5");
  fs::create_directories(dir.path() / "b");
  fs::rename(dir.path() / "b.h5", dir.path() / "b" / "SingleHotStart.h5");
  const auto r = run("b", "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n");
  ASSERT_EQ(r.status, 0) << tail(r.out);
  const auto a = tqrtest::read_lines(dir.path() / "a" / "DredgeDetailsOpNum_1.csv");
  const auto b = tqrtest::read_lines(dir.path() / "b" / "DredgeDetailsOpNum_1.csv");
  // The continued run's series starts afresh in its folder: the header, then the updates from 12 h.
  ASSERT_EQ(a.size(), 25u);
  ASSERT_EQ(b.size(), 14u);
  EXPECT_EQ(a[0], b[0]);
  for (size_t k = 1; k < b.size(); ++k) EXPECT_EQ(a[k + 11], b[k]) << "row " << k;
  auto last_depth = [](const fs::path& file) {
    std::vector<float> v;
    VqStatus st = 0;
    VqId f = -1, g = -1;
    VQ_OPEN_FILE(file.string(), true, f, st);
    if (st < 0) return v;
    VQ_OPEN_GROUP(f, "Simulation/Depth", g, st);
    int nt = 0, n = 0;
    VQ_GET_DATASET_NUM_TIMES(g, nt, st);
    VQ_GET_DATASET_NUMVALS(g, n, st);
    v.assign(static_cast<size_t>(std::max(n, 0)), 0.0f);
    VQ_READ_SCALAR_VALUES_TIMESTEP(g, nt, n, v.data(), st);
    VQ_CLOSE_GROUP(g, st);
    VQ_CLOSE_FILE(f, st);
    return v;
  };
  const std::vector<float> da = last_depth(dir.path() / "a" / "basin_sol.h5");
  const std::vector<float> db = last_depth(dir.path() / "b" / "basin_sol.h5");
  ASSERT_EQ(da.size(), m.nodes.size());
  EXPECT_EQ(da, db);
}
