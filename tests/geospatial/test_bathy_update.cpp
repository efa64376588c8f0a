// Bathymetry update series: records bracketing the model time, the ramp blend, stepping back and
// past the end, dummy cells behind open faces, and unreadable series.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "output/dataset_writers.h"
#include "output/output.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geo_test_util.h"
#include "geospatial/geo.h"
#include "io/voqa_datasets.h"
#include "support/test_support.h"
#include "tel_test_util.h"

using namespace tqr;
using geotest::stop_text;

namespace {

struct BathyUpdate : geotest::GeoTest {
  TIME_DEF saved_time = g_time;
  BND_DEF saved_bnd = g_bnd;
  std::string series;

  void TearDown() override {
    g_time = saved_time;
    g_bnd = saved_bnd;
    GeoTest::TearDown();
  }
  // A row of three 10 m cells, 1 m deep, and a depth series with one uniform depth per record at
  // the given times (seconds).
  void grid_and_series(const std::vector<std::pair<float, float>>& records) {
    g_run.telfile = write("case.tel", teltest::tel_text(teltest::uniform_recs(3, 1, 10, 10)));
    READ_TEL();
    series = (dir.path() / "bathy.h5").string();
    for (auto [seconds, depth] : records)
      WRITESCALH5(series, "Series/", "Depth", Array1<float>(g_geo.ncellsD, depth), "m", seconds, 1, DatasetLayout::grid);
    g_geo.bathyupdate = true;
    g_geo.bathyupdfile = series;
    g_geo.bathyupdpath = "Series/Depth";
  }
  // Start-up at time 0 with ramp 0: the bed stays as read.
  void start() {
    g_time.timehrs = 0.0f;
    g_time.ramp = 0.0f;
    GEO_INIT(geo_run());
  }
  float bed_at(float hours, float ramp = 1.0f, int sign = -1) {
    g_time.timehrs = hours;
    g_time.ramp = ramp;
    Array1<float> field(g_geo.ncellsD, 0.0f);
    GEO_BATHY_UPDATE(field, sign, g_time.timehrs, g_time.ramp);
    return field(2);
  }
};

TEST_F(BathyUpdate, OneRecordHoldsForEveryLaterCall) {
  grid_and_series({{0.0f, 3.0f}});
  start();
  EXPECT_FLOAT_EQ(g_geo.zb(2), -1.0f);  // ramp 0 at start-up: the bed as read
  EXPECT_FLOAT_EQ(g_geo.zb0(2), -1.0f);
  EXPECT_EQ(g_geo.bathyt1, 0.0f);
  EXPECT_EQ(g_geo.bathyt2, 0.0f);
  EXPECT_EQ(g_geo.bathytend, 0.0f);
  for (float h : {0.0f, 5.0f, 100.0f}) EXPECT_FLOAT_EQ(bed_at(h), -3.0f) << h;
  EXPECT_FLOAT_EQ(bed_at(5.0f, 0.25f), 0.75f * -1.0f - 0.25f * 3.0f);
  EXPECT_FLOAT_EQ(bed_at(5.0f, 0.0f), -1.0f);
  EXPECT_FLOAT_EQ(bed_at(5.0f, 0.0f, +1), 1.0f);
}

TEST_F(BathyUpdate, RecordsAreInterpolatedAndSteppedBothWays) {
  grid_and_series({{3600.0f, 2.0f}, {39600.0f, 4.0f}, {75600.0f, 8.0f}});  // 0, 10, 20 h
  start();
  EXPECT_FLOAT_EQ(g_geo.bathytref, 1.0f);
  EXPECT_FLOAT_EQ(bed_at(2.5f), -2.5f);
  EXPECT_FLOAT_EQ(bed_at(2.5f, 1.0f, +1), 2.5f);
  EXPECT_FLOAT_EQ(bed_at(15.0f), -6.0f);
  EXPECT_FLOAT_EQ(bed_at(25.0f), -8.0f);  // past the end: the last record
  EXPECT_EQ(g_geo.bathytend, 20.0f);
  EXPECT_FLOAT_EQ(bed_at(15.0f), -6.0f);  // back one record
  EXPECT_FLOAT_EQ(bed_at(5.0f), -3.0f);   // and another
  EXPECT_EQ(g_geo.bathystep, 2);
  EXPECT_FLOAT_EQ(bed_at(12.0f), -4.8f);
  // Past the end nothing more is read: the series file may even be gone.
  EXPECT_FLOAT_EQ(bed_at(21.0f), -8.0f);
  std::filesystem::remove(series);
  EXPECT_FLOAT_EQ(bed_at(30.0f), -8.0f);
}

TEST_F(BathyUpdate, DummyCellsBehindOpenFacesTakeTheirCellsValue) {
  grid_and_series({{0.0f, 5.0f}});
  start();
  // Cell 1's -x side (face 4) is an open boundary; its other dummies are closed sides.
  g_bnd.nbndstr = 1;
  g_bnd.bnd_str.resize(1);
  BND_TYPE& s = g_bnd.bnd_str(1);
  s.nbndcells = 1;
  s.cells.resize(1, 1);
  s.faces.resize(1, 4);
  g_time.ramp = 1.0f;
  Array1<float> field(g_geo.ncellsD, 99.0f);
  GEO_BATHY_UPDATE(field, -1, g_time.timehrs, g_time.ramp);
  EXPECT_FLOAT_EQ(field(g_geo.cell2cell(4, 1)), -5.0f);
  EXPECT_FLOAT_EQ(field(g_geo.cell2cell(1, 1)), 99.0f);
  EXPECT_FLOAT_EQ(field(g_geo.cell2cell(2, 3)), 99.0f);
}

TEST_F(BathyUpdate, UnreadableSeriesStopsNamingFileAndPath) {
  grid_and_series({{0.0f, 5.0f}});
  g_geo.bathyupdpath = "Series/Nothing";
  const std::string out = stop_text([&] { start(); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"ERROR: Problem reading bathymetry update dataset", "File: " + series, "Path: Series/Nothing"}))
      << out;
}

// ---------------------------------------------------------------- the real program

TEST(BathyUpdateProgram, SeriesIsReadAtStartUpAndABadPathStops) {
  tqrtest::TempDir dir;
  const std::string tel = dir.write("case.tel", teltest::tel_text(teltest::uniform_recs(3, 3, 10, 10)));
  {
    // Write the series for this grid's numbering.
    tqrtest::StopGuard guard;
    const RUN_DEF saved_run = g_run;
    g_geo = GEO_DEF{};
    GEO_DEFAULT();
    g_run.telfile = tel;
    READ_TEL();
    for (float s : {0.0f, 3600.0f})
      WRITESCALH5((dir.path() / "bathy.h5").string(), "Series/", "Depth", Array1<float>(g_geo.ncellsD, 2.0f),
                  "m", s, 1, DatasetLayout::grid);
    g_geo = GEO_DEF{};
    g_run = saved_run;
  }
  for (const std::string path : {"Series/Depth", "Series/Missing"}) {
    SCOPED_TRACE(path);
    dir.write("case.tqcards", "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 600 sec\n"
                              "SIMULATION_DURATION 1 hrs\nBATHYMETRY_UPDATE_DATASET bathy.h5 \"" + path + "\"\n");
    const auto r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
    const bool good = path == "Series/Depth";
    EXPECT_EQ(r.status, good ? 0 : 1) << r.out;
    EXPECT_EQ(r.out.find("ERROR: Problem reading bathymetry update dataset") != std::string::npos, !good) << r.out;
  }
}

}  // namespace
