// A floating-point trap in the time loop stops the run naming the stage it was in, the step and
// the model time (the marker the time loop sets), not with a bare signal line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "main/stage.h"
#include "main/tqr2d.h"
#include "support/flow_step_hook.h"
#include "support/test_support.h"

namespace {

// The flow step of step 2 divides zero by zero.
void invalid_at_step_two() {
  if (tqr::g_time.ntime != 2) return;
  volatile float zero = 0.0f;
  volatile float q = zero / zero;
  (void)q;
}

TEST(StageTrap, TrapNamesTheStageStepAndTime) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The run's folder: the child process of the death test (which runs this test again) takes
  // the parent's from the environment.
  tqrtest::TempDir dir;
  const char* given = std::getenv("TQR_STAGE_TRAP_DIR");
  const std::filesystem::path where = given ? std::filesystem::path(given) : dir.path();
  if (!given) setenv("TQR_STAGE_TRAP_DIR", dir.str().c_str(), 1);
  auto write = [&](const std::string& name, const std::string& text) { std::ofstream(where / name) << text; };
  write("case_grid.cart", tqrtest::cart_grid_text(4, 3, 10.0f, 2.0f));
  write("case.tqcards", "GRID_FILE \"case_grid.cart\"\n" + tqrtest::run_cards("0.1") + "END_PARAMETERS\n");
  const auto run = [&] {
    std::filesystem::current_path(where);
    tqr::g_flow_imp_test_hook = invalid_at_step_two;
    std::vector<std::string> a = {"tqr2d", "case.tqcards", "--non-interactive"};
    std::vector<char*> argv;
    for (std::string& s : a) argv.push_back(s.data());
    std::exit(tqr::TQR2D(static_cast<int>(argv.size()), argv.data()));
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "");
  unsetenv("TQR_STAGE_TRAP_DIR");
  const std::string diag = tqrtest::read_file(where / "TQR_DIAG.txt");
  EXPECT_TRUE(tqrtest::contains_in_order(
      diag, {"Floating-point exception (invalid operation, division by zero or overflow)",
             "In FLOW_IMP, step 2, time 0.0333 hrs"}))
      << diag;
}

// Before the first step the marker names the start-up.
TEST(StageTrap, MarkerStartsInTheStartUp) {
  EXPECT_STREQ(tqr::STAGE_MARK{}.stage, "the start-up");
  EXPECT_EQ(tqr::STAGE_MARK{}.step, 0);
}

}  // namespace
