// Diagnostics settings: defaults, the four diagnostics cards and the summary line.
#include <gtest/gtest.h>
#include <omp.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_support.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/diagnostics.h"
#include "utilities/text.h"

using namespace tqr;

namespace {

// Runs the card loop over `lines` with the diagnostics reader alone; returns the recognised names.
std::vector<std::string> read_cards(const std::vector<std::string>& lines) {
  CardFile& f = card_unit(77);
  f.assign(lines, "diag.tqcards");
  std::vector<std::string> taken;
  std::string card;
  while (f.read_card_name(card)) {
    bool found = false;
    DIAG_CARDS(card, found);
    if (found) taken.push_back(rtrim(card));
  }
  f.close();
  return taken;
}

struct DiagState : ::testing::Test {
  tqrtest::StopGuard guard;
  DIAG_DEF saved = g_diag;
  void SetUp() override {
    DIAG_DEFAULT();
    g_diag.dglevel = 0;
  }
  void TearDown() override {
    diag_file().close();
    g_diag = saved;
  }
};

}  // namespace

TEST_F(DiagState, DefaultsResetDebugModeAndBuffersOnly) {
  g_diag.debugmode = true;
  g_diag.msg = "left over";
  g_diag.msg8 = "left over";
  g_diag.dglevel = 4;
  const std::string file = g_diag.dgfile;
  DIAG_DEFAULT();
  EXPECT_FALSE(g_diag.debugmode);
  EXPECT_TRUE(rtrim(g_diag.msg).empty());
  EXPECT_TRUE(rtrim(g_diag.msg8).empty());
  EXPECT_EQ(g_diag.dglevel, 4);
  EXPECT_EQ(g_diag.dgfile, file);
  EXPECT_FALSE(g_diag.interactive);  // set by the guard, untouched by the defaults
}

TEST_F(DiagState, LevelAndFileCards) {
  tqrtest::TempDir dir;
  const std::string newfile = (dir.path() / "sub dir" / "my diag.txt").string();
  const auto taken = read_cards({
      "DIAGNOSTIC_LEVEL 3",
      "DIAGNOSTIC_LEVEL abc          ! not an integer: level unchanged",
      "DIAGNOSTIC_LEVELS 9",
      "GRID_FILE grid.tel",
      "DIAGNOSTIC_FILE \"" + newfile + "\"",
  });
  EXPECT_EQ(taken,
            (std::vector<std::string>{"DIAGNOSTIC_LEVEL", "DIAGNOSTIC_LEVEL", "DIAGNOSTIC_FILE"}));
  EXPECT_EQ(g_diag.dglevel, 3);
  EXPECT_EQ(g_diag.dgfile, newfile);

  // Later messages go to the new file, whose folder is created on the first message.
  tqrtest::capture_stdout([] { DIAG_PRINT_MESSAGE("after the card"); });
  EXPECT_EQ(tqrtest::read_file(newfile), " after the card\n");
}

TEST_F(DiagState, ValueMissingOnTheLineIsTakenFromTheNextLine) {
  const auto taken = read_cards({"DIAGNOSTIC_LEVEL", "7", "DIAGNOSTIC_LEVEL", "DEBUG_MODE ON"});
  // The first card consumes the "7" line; the second reads "DEBUG_MODE" (no integer) and
  // consumes that line too, so DEBUG_MODE is never offered.
  EXPECT_EQ(taken, (std::vector<std::string>{"DIAGNOSTIC_LEVEL", "DIAGNOSTIC_LEVEL"}));
  EXPECT_EQ(g_diag.dglevel, 7);
  EXPECT_FALSE(g_diag.debugmode);
}

TEST_F(DiagState, DebugModeCardsAndSummary) {
  std::remove(g_diag.dgfile.c_str());
  std::string out = tqrtest::capture_stdout([] { DIAG_PRINT(); });
  EXPECT_EQ(out, "");  // debug mode off: no diagnostics line at all
  EXPECT_EQ(tqrtest::read_file(g_diag.dgfile), "");

  out = tqrtest::capture_stdout([] { read_cards({"DEBUG_MODE ON"}); });
  EXPECT_TRUE(g_diag.debugmode);
  read_cards({"DIAGNOSTIC_MODE off"});
  EXPECT_FALSE(g_diag.debugmode);
  read_cards({"DIAGNOSTIC_MODE ONE"});
  EXPECT_TRUE(g_diag.debugmode);

  out = tqrtest::capture_stdout([] { DIAG_PRINT(); });
  const std::string want = "\nDebug Mode:                            ON\n";
  EXPECT_EQ(out, want);
  EXPECT_EQ(tqrtest::read_file(g_diag.dgfile), want);
  EXPECT_EQ(out.find("ON") - 1, 39u);  // "ON" starts in column 40
  EXPECT_FALSE(diag_file().is_open());
}

TEST_F(DiagState, BadDebugModeValueWarnsAndKeepsTheFlag) {
  g_diag.debugmode = true;
  std::string out = tqrtest::capture_stdout([] { read_cards({"DEBUG_MODE yes"}); });
  EXPECT_TRUE(g_diag.debugmode);
  EXPECT_NE(out.find("WARNING: Invalid value for card:"), std::string::npos) << out;
}

namespace {

// Set before the stop; the static object's destructor writes it when static destructors run.
std::string g_destructor_marker;
struct MarksDestruction {
  ~MarksDestruction() {
    if (!g_destructor_marker.empty()) std::ofstream(g_destructor_marker) << "destructors ran\n";
  }
} g_marks_destruction;

}  // namespace

// Thread 1 of a team stops the program while the other threads go on working.
void stop_from_a_worker(const std::string& diag, const std::string& marker) {
  set_stop_throws(false);
  g_diag.interactive = false;
  g_diag.dgfile = diag;
  g_destructor_marker = marker;
#pragma omp parallel num_threads(4)
  {
    if (omp_get_thread_num() == 1) {
      DIAG_PRINT_MESSAGE("before the stop");
      DIAG_PRINT_ERROR("stop from a worker thread", "  second line");
    }
    volatile double sink = 0.0;
    for (;;) sink = sink + 1.0;
  }
}

// An error stop from a worker thread, while the other threads still run, flushes the console
// and the diagnostic file and ends the process without static destructors (which ran under the
// still-running threads before).
TEST(ErrorStop, FromAWorkerThreadEndsAtOnceWithEverythingWritten) {
  // The death test runs the test again in a fresh process (no thread team copied by a fork), so
  // the folder has a fixed name that both processes know.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tqr_worker_stop_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string diag = (dir / "TQR_DIAG.txt").string();
  const std::string marker = (dir / "marker.txt").string();
  EXPECT_EXIT(stop_from_a_worker(diag, marker), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(tqrtest::read_file(diag),
            " before the stop\n\n ERROR: stop from a worker thread\n   second line\n");
  EXPECT_FALSE(std::filesystem::exists(marker));
  std::filesystem::remove_all(dir);
}
