// The estuary example with two sand classes in layers and a culvert through the barrier, ASCII
// hot-start sets every 0.5 h, Tecplot files: run for 3.5 h in one go, and run to the set at the
// ramp's end (3 h) and continued from it. The continuation writes the uninterrupted run's files:
// the Tecplot snapshot and history byte for byte (the eddy viscosity a dry dummy cell keeps from
// the last wet cell next to it included), and every model-data dataset bit for bit (the sign of
// a zero in the statistics included).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "hotstart/hot_files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const char* const kExtra =
    "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.2 mm\nSEDIMENT_SIZE_CLASS_END\n"
    "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.4 mm\nSEDIMENT_SIZE_CLASS_END\n"
    "BED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.1\n  FRACTIONS 2 0.6 0.4\nBED_LAYER_END\n"
    "BED_LAYER_BEGIN\n  LAYER 2\n  THICKNESS 5.0\n  FRACTIONS 2 0.5 0.5\nBED_LAYER_END\n"
    "CULVERT_STRUCT_BEGIN\n  CELLS 820 220\n  TYPE CIRCLE\n  RADIUS 0.5\n  LENGTH 20\n"
    "  DARCY_FRICTION_FACTOR 0.02\n  INVERT_ELEVATIONS -2 -2\n  ENTRY_HEAD_LOSS_BAY 0.5\n"
    "  ENTRY_HEAD_LOSS_SEA 0.5\n  EXIT_HEAD_LOSS_BAY 1.0\n  EXIT_HEAD_LOSS_SEA 1.0\n  OUTFLOW_ANGLES 180 0\n"
    "CULVERT_STRUCT_END\nGLOBAL_TECPLOT_FILES ON\nOUTPUT_FILE_TYPE BOTH\nAUTO_HOT_START_INTERVAL 0.5 hrs\n";

// The example's cards without its duration, grain size and end, with the cases' own.
std::string cards(const std::string& more) {
  std::string out;
  const fs::path ex = fs::path(TQR_SOURCE_DIR) / "examples" / "estuary";
  for (const std::string& l : tqrtest::read_lines(ex / "estuary.tqcards"))
    if (l.rfind("SIMULATION_DURATION", 0) != 0 && l.rfind("CONSTANT_GRAIN_SIZE", 0) != 0 &&
        l.rfind("END_PARAMETERS", 0) != 0)
      out += l + "\n";
  return out + kExtra + more + "END_PARAMETERS\n";
}

tqrtest::RunResult run(const fs::path& folder, const std::string& more) {
  const fs::path ex = fs::path(TQR_SOURCE_DIR) / "examples" / "estuary";
  fs::create_directories(folder);
  for (const char* f : {"estuary.bid", "estuary_grid.cart", "estuary_sal_1.xys", "estuary_sal_2.xys"})
    if (!fs::exists(folder / f)) fs::copy_file(ex / f, folder / f);
  std::ofstream(folder / "estuary.tqcards") << cards(more);
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  return tqrtest::run_tqr2d(folder.string(), {"estuary.tqcards", "--non-interactive"});
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

}  // namespace

TEST(RestartEstuary, ContinuationFromTheSetAtTheRampsEndWritesTheSameFiles) {
  tqrtest::TempDir dir;
  const fs::path a = dir.path() / "a", b = dir.path() / "b";
  const auto ra = run(a, "SIMULATION_DURATION 3.5 hrs\n");
  ASSERT_EQ(ra.status, 0) << tail(ra.out);
  const auto r1 = run(b, "SIMULATION_DURATION 3 hrs\n");
  ASSERT_EQ(r1.status, 0) << tail(r1.out);
  const auto r2 = run(b, "HOT_START_SIMULATION \"ASCII_HotStart/AutoHotStart.sup\"\nSIMULATION_DURATION 3.5 hrs\n");
  ASSERT_EQ(r2.status, 0) << tail(r2.out);
  for (const char* f : {"estuary_tecplot.dat", "estuary_tecplot.his"}) {
    const std::string ta = tqrtest::read_file(a / f);
    ASSERT_FALSE(ta.empty()) << f;
    EXPECT_TRUE(ta == tqrtest::read_file(b / f)) << f << " differs";
  }
  int files = 0;
  for (const auto& e : fs::directory_iterator(a)) {
    if (e.path().extension() != ".h5") continue;
    ++files;
    SCOPED_TRACE(e.path().filename().string());
    hottest::expect_same_file(e.path(), b / e.path().filename(), 1);
  }
  EXPECT_GE(files, 5);
}
