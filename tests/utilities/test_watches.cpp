// Named stopwatches: accumulation over start-stop intervals, the table, and the error stops.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "support/test_support.h"
#include "utilities/diag_lib.h"
#include "utilities/time_helpers.h"
#include "utilities/watches.h"

using namespace tqr;

namespace {

// Busy work until the process has used `seconds` more processor time and as much wall-clock time
// has passed (other threads of the process may add processor time faster than the clock runs).
void burn_cpu(double seconds) {
  const double until = TIME_CPU() + seconds;
  const auto wall_until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  volatile double sink = 0.0;
  while (TIME_CPU() < until || std::chrono::steady_clock::now() < wall_until) sink = sink + 1.0;
}

class Watches : public ::testing::Test {
 protected:
  void SetUp() override {
    std::remove(g_diag.dgfile.c_str());
    WATCH_DEFAULT();
    WATCH_INIT();
  }
  void TearDown() override { WATCH_DESTROY(); }
  tqrtest::StopGuard guard_;
};

// Runs f, expects an error stop, and returns what it printed.
template <class F>
std::string stop_text(F&& f) {
  bool stopped = false;
  std::string out = tqrtest::capture_stdout([&] {
    try {
      f();
    } catch (const StopRequest&) {
      stopped = true;
    }
  });
  EXPECT_TRUE(stopped) << out;
  return out;
}

}  // namespace

TEST_F(Watches, RepeatedIntervalsAddUpInOneRow) {
  EXPECT_EQ(WATCH_START("flow"), 1);
  burn_cpu(0.02);
  WATCH_STOP("flow");
  EXPECT_EQ(WATCH_START("flow"), 1);
  burn_cpu(0.02);
  WATCH_STOP(std::nullopt, 1);
  EXPECT_EQ(g_watch.nwatch, 1);
  const WATCH_TYPE& w = g_watch.watch[0];
  EXPECT_FALSE(w.running);
  EXPECT_GE(w.cputotal, 0.04);
  EXPECT_GE(w.clocktotal, 0.035);  // wall clock in whole milliseconds
  // One busy thread uses no more processor time than the wall clock shows (plus the two
  // intervals' whole-millisecond truncation): a total in other units or added twice fails.
  EXPECT_LE(w.cputotal, w.clocktotal + 0.01);

  std::string out = tqrtest::capture_stdout([] { WATCH_OUTPUT(); });
  const std::regex table(
      "\n"
      "  Watch Name                    Clock Time \\(sec\\)   CPU Time \\(sec\\)\n"
      "  flow                          [ 0-9]{5}\\.[0-9]{4}      [ 0-9]{5}\\.[0-9]{4}\n");
  EXPECT_TRUE(std::regex_match(out, table)) << out;
  EXPECT_EQ(tqrtest::read_file(g_diag.dgfile), out);
}

TEST_F(Watches, StartingARunningWatchWarnsAndKeepsItsStart) {
  WATCH_START("sediment");
  const double first = g_watch.watch[0].clockstart;
  const double cpu_first = g_watch.watch[0].cpustart;
  burn_cpu(0.005);
  std::string out = tqrtest::capture_stdout([] { EXPECT_EQ(WATCH_START("sediment"), 1); });
  EXPECT_EQ(out, "\n WARNING:  Trying to starts running watch:\n sediment\n");
  EXPECT_EQ(g_watch.watch[0].clockstart, first);
  EXPECT_EQ(g_watch.watch[0].cpustart, cpu_first);
  EXPECT_TRUE(g_watch.watch[0].running);
}

TEST_F(Watches, FiftyNamesFitAndTheFiftyFirstEndsTheRun) {
  for (int i = 1; i <= kMaxWatches; ++i)
    EXPECT_EQ(WATCH_NAME2INDEX("watch " + std::to_string(i)), i);
  EXPECT_EQ(WATCH_NAME2INDEX("watch 17"), 17);
  // Names compare on 30 characters.
  EXPECT_EQ(WATCH_NAME2INDEX("watch 17" + std::string(22, ' ') + "tail"), 17);
  std::string out = stop_text([] { WATCH_NAME2INDEX("one too many"); });
  EXPECT_TRUE(
      tqrtest::contains_in_order(out, {"ERROR:  Maximum size of watches", " 50 exceeded\n"}))
      << out;
}

TEST_F(Watches, StopRejectsBadIndexesAndUnstartedWatches) {
  WATCH_START("flow");
  struct Case {
    std::optional<std::string> name;
    std::optional<int> index;
    std::string message;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "ERROR: Call to watch_stop requires a watch name or index\n"},
      {std::nullopt, 51, "ERROR:  Invalid watch index:           51  >          50\n"},
      {std::nullopt, 0, "ERROR:  Invalid watch index:            0  <           1\n"},
      {std::nullopt, -3, "ERROR:  Invalid watch index:           -3  <           1\n"},
      // An index past the watches in use names a slot that was never started.
      {std::nullopt, 2, "ERROR:  Trying to stop inactive watch:            2\n"},
      // A new name is created by the stop and was never started either.
      {"waves", std::nullopt, "ERROR:  Trying to stop inactive watch:            2\n"},
  };
  for (const auto& c : cases) {
    std::string out = stop_text([&] { WATCH_STOP(c.name, c.index); });
    EXPECT_EQ(out, "\n " + c.message) << c.message;
  }
  // The index wins over the name; a stopped watch can be stopped again (adds time once more).
  WATCH_STOP("nonexistent", 1);
  const double after_first = g_watch.watch[0].cputotal;
  burn_cpu(0.005);
  WATCH_STOP(1);
  EXPECT_GT(g_watch.watch[0].cputotal, after_first);
  // After a reset the count is 0: index 1 names no watch, whatever its slot held.
  WATCH_DEFAULT();
  EXPECT_EQ(stop_text([] { WATCH_STOP(1); }),
            "\n ERROR:  Trying to stop inactive watch:            1\n");
}

TEST_F(Watches, UsedBeforeInitAndSummaryLine) {
  WATCH_DESTROY();
  EXPECT_EQ(WATCH_START("early"), 1);  // records are created on first use
  WATCH_STOP("early");
  EXPECT_FALSE(g_watch.watch[0].running);

  std::string out = tqrtest::capture_stdout([] { WATCH_PRINT(); });
  const std::string want = "\n  Watches:" + std::string(29, ' ') + "ON\n";
  EXPECT_EQ(out, want);
  EXPECT_EQ(out.find("ON"), 1 + 39u);  // column 40 of the second line
  EXPECT_EQ(tqrtest::read_file(g_diag.dgfile), want);
  EXPECT_FALSE(diag_file().is_open());
}
