// Step readers of the external circulation model's fort.63 and fort.64 files.
#include <gtest/gtest.h>

#include "io/extmodel_steps.h"
#include "support/test_support.h"
#include "utilities/diag_lib.h"

using namespace tqr;

namespace {

struct ExtSteps : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  void TearDown() override {
    extmodel_unit(63).close();
    extmodel_unit(64).close();
  }

  // Opens a step file on its unit and passes over its two header lines, as the nesting module
  // does.
  void open_unit(int unit, const std::string& text) {
    TextInFile& f = extmodel_unit(unit);
    ASSERT_TRUE(f.open(dir.write("fort." + std::to_string(unit), text)));
    std::string line;
    f.read_line(line);
    f.read_line(line);
  }

  template <class F>
  std::string expect_stop(F&& f) {
    return tqrtest::capture_stdout([&] { EXPECT_THROW(f(), StopRequest); });
  }
};

const char* kHeader = "run title\n 2 3 3600.0 1 1\n";

}  // namespace

TEST_F(ExtSteps, WaterLevelsInFreeFormatStepByStep) {
  open_unit(63, std::string(kHeader) +
                    "  0.3600000E+04      1\n"
                    "1 0.5\n2 -99999.0\n3 1.25\n"
                    // Several pairs to a line and a pair split over lines read the same.
                    "  0.7200000E+04      2\n"
                    "1 0.6 2 0.7\n3\n1.5\n");
  Array1<float> eta(3, 0.0f);
  float time = 0.0f;
  int status = -1;
  READSTEP63(3, time, eta, status);
  EXPECT_EQ(status, 0);
  EXPECT_FLOAT_EQ(time, 3600.0f);
  EXPECT_FLOAT_EQ(eta(2), -99999.0f);  // water levels are taken as they stand
  READSTEP63(3, time, eta, status);
  EXPECT_FLOAT_EQ(time, 7200.0f);
  EXPECT_FLOAT_EQ(eta(2), 0.7f);
  EXPECT_FLOAT_EQ(eta(3), 1.5f);

  std::string out = expect_stop([&] { READSTEP63(3, time, eta, status); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"ERROR: Could not read time stamp information in", "  ADCIRC fort.63 file",
            "  Timesec =", "   File: " + (dir.path() / "fort.63").string() + ", line "}))
      << out;
}

TEST_F(ExtSteps, WaterLevelsCutShort) {
  open_unit(63, std::string(kHeader) + "3600.0 1\n1 0.5\n2 x\n");
  Array1<float> eta(3, 0.0f);
  float time = 0.0f;
  int status = -1;
  std::string out = expect_stop([&] { READSTEP63(3, time, eta, status); });
  // The prescribed lines, then the file and the line the read stopped at.
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"ERROR: Could not read water level data in", "  ADCIRC fort.63 file",
            "   File: " + (dir.path() / "fort.63").string() + ", line 5\n"}))
      << out;
}

TEST_F(ExtSteps, DryNodesBecomeZeroAndLargeVelocitiesWarn) {
  open_unit(64, std::string(kHeader) +
                    "3600.0 1\n"
                    "11 -99999.0 -99999.0\n"  // dry: zero, no message
                    "12 5.0 -5.0\n"           // exactly 5: no message
                    "13 0.5 6.0\n"            // warned, kept
                    "14 99999.0 0.1\n"        // one component at the dry mark: zero
                    "15 -99998.0 0.0\n");     // below the dry mark: warned
  Array1<float> u(5, 1.0f), v(5, 1.0f);
  float time = 0.0f;
  int status = -1;
  std::string out = tqrtest::capture_stdout([&] { READSTEP64(5, time, u, v, status); });
  EXPECT_EQ(status, 0);
  EXPECT_FLOAT_EQ(time, 3600.0f);
  EXPECT_FLOAT_EQ(u(1), 0.0f);
  EXPECT_FLOAT_EQ(v(1), 0.0f);
  EXPECT_FLOAT_EQ(u(2), 5.0f);
  EXPECT_FLOAT_EQ(v(3), 6.0f);
  EXPECT_FLOAT_EQ(u(4), 0.0f);
  EXPECT_FLOAT_EQ(v(4), 0.0f);
  EXPECT_FLOAT_EQ(u(5), -99998.0f);

  // Two warnings, naming the node's position in the step (not the file's node number).
  size_t first = out.find("WARNING: Large velocities found in");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_TRUE(tqrtest::contains_in_order(
      out.substr(first), {"  ADCIRC fort.64 file", "ADCIRC node id =           3", "U =",
                          "0.5", "V =", "6.0", "Large velocities found in",
                          "ADCIRC node id =           5"}))
      << out;
  size_t warnings = 0;
  for (size_t p = out.find("Large velocities"); p != std::string::npos;
       p = out.find("Large velocities", p + 1))
    ++warnings;
  EXPECT_EQ(warnings, 2u);
}

TEST_F(ExtSteps, VelocityLineThatDoesNotReadNamesThePosition) {
  open_unit(64, std::string(kHeader) + "3600.0 1\n7 0.1 0.2\n8 0.1 bad\n");
  Array1<float> u(2, 0.0f), v(2, 0.0f);
  float time = 0.0f;
  int status = -1;
  std::string out = expect_stop([&] { READSTEP64(2, time, u, v, status); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"ERROR: Could not read velocity data in",
                                               "  ADCIRC fort.64 file",
                                               "   ADCIRC node id =           2",
                                               "   File: " + (dir.path() / "fort.64").string() +
                                                   ", line 5\n"}))
      << out;
}
