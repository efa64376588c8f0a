// The output step runs at every step of the time loop: at a step where nothing is due it must
// not allocate. The allocation counter below replaces the global operator new of this test
// program; it counts only while a test switches it on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "hotstart/hot_fixture.h"
#include "output/output.h"
#include "output/tecplot.h"
#include "support/test_support.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n > 0 ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

namespace fs = std::filesystem;
using namespace tqr;

// Allocations made by f.
template <class F>
long allocations_of(F&& f) {
  g_allocations = 0;
  g_counting = true;
  f();
  g_counting = false;
  return g_allocations.load();
}

struct OutputStep : hottest::HotCase {
  OUT_DEF saved_out = g_out;
  void TearDown() override {
    CLOSE_TECPLOT_HIS();
    g_out = saved_out;
    HotCase::TearDown();
  }
  void at_step(int n) {
    g_time.ntime = n;
    g_time.timesec8 = 60.0 * n;
    g_time.timesec = static_cast<float>(g_time.timesec8);
    g_time.timehrs = static_cast<float>(g_time.timesec8 / 3600.0);
  }
};

TEST_F(OutputStep, AStepWithNothingDueAllocatesNothingAndADueStepWrites) {
  // Every writer on: model-data and ASCII groups, Tecplot, an observation cell and a save point.
  run("TQR_VERSION 3.8\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 1 hrs\n"
      "STARTING_DATE_TIME 2024-03-07 06:00:00\nTIME_LIST_1 1 0 1 0.5\n"
      "WSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nOUTPUT_FILE_TYPE BOTH\nGLOBAL_TECPLOT_FILES ON\n"
      "TIME_SERIES_INCREMENT 1800\nELEV_OBS_CELLS_BEGIN\n 5 a\nELEV_OBS_CELLS_END\n"
      "HYDRO_OUTPUT_INTERVAL 0.5 hrs\nSAVE_POINT \"P\" 0 250 50 HYDRO\n",
      nullptr, false, false);
  ASSERT_TRUE(g_out.asciiout && g_out.voqaout && g_out.tecplotout && g_out.obsout && g_out.saveptout);

  // Step 0 is due for every group (the work fields are sized there); step 7 (7 min) lies
  // between list times and point increments, is odd and no multiple of 12.
  at_step(0);
  std::string console = tqrtest::capture_stdout([] { WRITE_OUTPUT(); });
  EXPECT_NE(console.find("WRITING GLOBAL OUTPUT"), std::string::npos) << console;
  at_step(7);
  EXPECT_EQ(allocations_of([] { WRITE_OUTPUT(); }), 0);

  // Step 30 (0.5 h) is due again.
  at_step(30);
  console = tqrtest::capture_stdout([] { WRITE_OUTPUT(); });
  EXPECT_NE(console.find("WRITING GLOBAL OUTPUT"), std::string::npos) << console;
  const auto u = tqrtest::read_lines("basin_u.txt");  // cell and column headers, 0 h and 0.5 h lines
  ASSERT_EQ(u.size(), 4u);
  EXPECT_EQ(u[3].substr(0, 12), "      0.5000");
  EXPECT_TRUE(fs::exists("ASCII_Solutions/basin_eta.dat"));
  EXPECT_TRUE(fs::exists("basin_wse.h5"));
}

}  // namespace

namespace {

TEST_F(OutputStep, TecplotWritesReuseTheirTextBuffer) {
  run("TQR_VERSION 3.8\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 1 hrs\n"
      "STARTING_DATE_TIME 2024-03-07 06:00:00\nGLOBAL_TECPLOT_FILES ON\n",
      nullptr, false, false);
  // The first writes size the buffer; later ones (1000 cells, some 100 kB of text each) may
  // allocate for the file stream and its name, not for the text.
  at_step(0);
  WRITE_OUTPUT_TECPLOT();
  at_step(12);
  EXPECT_LE(allocations_of([] { WRITE_TECPLOT_DAT(); }), 4);
  EXPECT_LE(allocations_of([] { WRITE_TECPLOT_HIS(); }), 4);
  const std::string his = tqrtest::read_file("basin_tecplot.his");
  EXPECT_EQ(tqrtest::count_of(his, " zone t=\""), 2u);
  EXPECT_NE(his.find(" zone t=\"0.2\""), std::string::npos);
  EXPECT_EQ(tqrtest::count_of(tqrtest::read_file("basin_tecplot.dat"), " zone f=block,"), 1u);
}

}  // namespace
