// The bundled basic example, run through scripts/run-example.sh with the built program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

tqrtest::RunResult run_script(const fs::path& cwd, const std::string& exe) {
  tqrtest::TempDir io;
  const fs::path log = io.path() / "log.txt";
  const std::string cmd = "cd '" + cwd.string() + "' && bash '" TQR_SOURCE_DIR
                          "/scripts/run-example.sh' '" + exe + "' > '" + log.string() + "' 2>&1";
  const int rc = std::system(cmd.c_str());
  tqrtest::RunResult r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = tqrtest::read_file(log);
  return r;
}

TEST(Example, BasicExampleRunsInAFreshOutputFolder) {
  tqrtest::TempDir cwd;
  auto r = run_script(cwd.path(), TQR2D_EXE);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string tag = "Output of the basic example: ";
  const size_t p = r.out.find(tag);
  ASSERT_NE(p, std::string::npos) << r.out;
  const fs::path dest = r.out.substr(p + tag.size(), r.out.find('\n', p) - p - tag.size());
  EXPECT_EQ(dest.parent_path(), fs::canonical(cwd.path()) / "out");
  EXPECT_TRUE(fs::exists(dest / "basic.tqcards"));
  EXPECT_TRUE(fs::exists(dest / "basic_grid.cart"));
  const std::string diag = tqrtest::read_file(dest / "TQR_DIAG.txt");
  // Sixty implicit steps of one minute on the 1000 cells of the basin, each with its water balance.
  EXPECT_TRUE(tqrtest::contains_in_order(
      diag, {" TQR-Flow Card File:         basic.tqcards", "   Bottom and Wall Friction\n",
             "START OF SIMULATION",
             "\n ntime=       1,  dt=  60.000, time= 6.00000E+01, Active Cells=1000\n"
             "  Flow: iter  P Residual     U Residual     V Residual\n",
             "  Cumulative Water Percent Mass Error:   0.000E+00\n",
             "Elapsed Simulation Time:       59 min",
             "\n ntime=      60,  dt=  60.000, time= 3.60000E+03, Active Cells=1000\n",
             "  Cumulative Water Percent Mass Error:   0.000E+00\n", "END OF SIMULATION"}))
      << diag;
  EXPECT_EQ(diag.find(" ntime=      61,"), std::string::npos);
  EXPECT_TRUE(fs::exists(dest / "basic_wse.h5"));
  EXPECT_EQ(diag.find("WARNING"), std::string::npos) << diag;

  // A second run gets its own folder.
  auto again = run_script(cwd.path(), TQR2D_EXE);
  ASSERT_EQ(again.status, 0);
  EXPECT_NE(again.out, r.out);
}

TEST(Example, ScriptRefusesAMissingProgram) {
  tqrtest::TempDir cwd;
  auto r = run_script(cwd.path(), (cwd.path() / "no-such-program").string());
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_FALSE(fs::exists(cwd.path() / "out"));
}

}  // namespace
