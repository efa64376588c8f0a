// A wave case in a temporary working folder, run in this process.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"
#include "utilities/run_def.h"
#include "waves/wavemodel.h"

namespace wavetest {

class WaveCase : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    tqr::WAVEMODEL_DEFAULT();
    tqr::g_run.couplingmode = 1;
    tqr::g_run.wavepath = "";
    tqr::g_run.wavesimfile = "case.sim";
  }
  void TearDown() override {
    tqr::WAVEMODEL_DEFAULT();
    tqr::g_run.couplingmode = 3;
    std::filesystem::current_path(old_);
  }
  // Opens `text` as the options file and reads it with "std.dat" and the resets.
  std::string read_options(const std::string& text) {
    return tqrtest::capture_stdout([&] { load_options(text); });
  }
  // The same without capturing the console (for stops).
  void load_options(const std::string& text) {
    const std::string p = dir.write("case.opt", text);
    EXPECT_TRUE(tqr::g_wm.optsin.open(p));
    tqr::wave_option_defaults();
    tqr::wave_read_options();
    tqr::wave_std_dat_and_resets();
  }
  tqrtest::TempDir dir;
  tqrtest::StopGuard guard;

 private:
  std::filesystem::path old_;
};

// A simulation file naming the options, depth and spectrum files of the folder.
inline std::string sim_text(const std::string& extra = "") {
  return "TQR       0.0 0.0 0.0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n" + extra;
}

// A depth file of ni x nj cells of size dx, every cell `depth` deep.
inline std::string flat_depth(int ni, int nj, float dx, float depth) {
  std::string s = std::to_string(ni) + " " + std::to_string(nj) + " " + std::to_string(dx) + "\n";
  for (int j = 0; j < nj; ++j) {
    for (int i = 0; i < ni; ++i) s += std::to_string(depth) + (i + 1 < ni ? " " : "\n");
  }
  return s;
}

// A boundary spectrum file of 3 frequencies, 5 directions and `records` records.
inline std::string spectra(int records) {
  std::string s = "3 5\n0.08 0.10 0.12\n";
  for (int r = 1; r <= records; ++r) {
    s += std::to_string(r) + " 0.0 0.0 0.10 0.0\n";
    for (int f = 0; f < 3; ++f) s += f == 1 ? "0 0 2.5 0 0\n" : "0 0 0 0 0\n";
  }
  return s;
}

}  // namespace wavetest
