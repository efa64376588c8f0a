// Case-folder fixtures for the start-up and driver tests.
#pragma once

#include <gtest/gtest.h>
#include <omp.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "support/flow_step_hook.h"
#include "main/driver.h"
#include "main/tqr2d.h"
#include "steering/steer_def.h"
#include "support/test_support.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"

namespace tqrtest {

// A small telescoping grid file: 3 x 3 active cells of 1 m, 1 m deep, centres at
// (i - 0.5, j - 0.5), records numbered row by row.
inline std::string tel_grid_3x3() {
  std::string s = "3 x 3 test grid\n0 0 0 9\n";
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) {
      const int k = (j - 1) * 3 + i;
      const int n = j < 3 ? k + 3 : 0, e = i < 3 ? k + 1 : 0, so = j > 1 ? k - 3 : 0, w = i > 1 ? k - 1 : 0;
      s += std::to_string(k) + " " + std::to_string(i - 1) + ".5 " + std::to_string(j - 1) + ".5 1 1 " +
           std::to_string(n) + " 0 " + std::to_string(e) + " 0 " + std::to_string(so) + " 0 " +
           std::to_string(w) + " 0 1\n";
    }
  return s;
}

// A fresh case folder as the working folder, holding the 3 x 3 grid as case.tel; the run, message
// and thread settings the tests change are restored afterwards.
// The fixture's case.tel would make a case named "case" telescoping: a card file in the working
// folder that names a Cartesian grid file removes it.
inline void keep_cartesian_grid(const std::string& cardfile) {
  std::ifstream in(cardfile);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.find(".cart") != std::string::npos) std::filesystem::remove("case.tel");
}

struct CaseFolderTest : ::testing::Test {
  StopGuard guard;
  TempDir dir;
  std::filesystem::path old_cwd = std::filesystem::current_path();
  tqr::RUN_DEF saved_run = tqr::g_run;
  tqr::DIAG_DEF saved_diag = tqr::g_diag;
  int saved_threads = omp_get_max_threads();

  void SetUp() override {
    std::filesystem::current_path(dir.path());
    tqr::g_diag.dgfile = "TQR_DIAG.txt";
    dir.write("case.tel", tel_grid_3x3());
  }
  void TearDown() override {
    tqr::diag_file().close();
    std::filesystem::current_path(old_cwd);
    tqr::g_run = saved_run;
    tqr::g_diag = saved_diag;
    tqr::STEERING_DEFAULT();
    omp_set_num_threads(saved_threads);
  }
};

// A case folder in which TQR_FLOW runs in-process on the card text given to run(); a flow-step
// hook that a test sets is removed afterwards.
struct FlowRunTest : CaseFolderTest {
  void TearDown() override {
    tqr::g_flow_imp_test_hook = nullptr;
    CaseFolderTest::TearDown();
  }
  // Writes case.tqcards and runs it; returns what the run printed.
  std::string run_case(const std::string& cards) {
    dir.write("case.tqcards", cards);
    keep_cartesian_grid("case.tqcards");
    tqr::g_run = tqr::RUN_DEF{};
    tqr::STEERING_DEFAULT();
    std::istringstream in;
    return capture_stdout([&] {
      tqr::GET_COM_ARG({"case.tqcards"}, in);
      tqr::g_run.flowon = true;
      tqr::SOLUTION_SCHEME_OPTION();
      tqr::TQR_FLOW();
    });
  }
};

}  // namespace tqrtest
