// The bundled basic example, run through scripts/run-example.sh with the built program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

tqrtest::RunResult run_script(const fs::path& cwd, const std::string& exe,
                              const std::string& examples = "basic inlet") {
  tqrtest::TempDir io;
  const fs::path log = io.path() / "log.txt";
  const std::string cmd = "cd '" + cwd.string() + "' && bash '" TQR_SOURCE_DIR "/scripts/run-example.sh' '" +
                          exe + "' " + examples + " > '" + log.string() + "' 2>&1";
  const int rc = std::system(cmd.c_str());
  tqrtest::RunResult r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = tqrtest::read_file(log);
  tqrtest::expect_no_sanitizer_report(r.out);
  return r;
}

// The folder the script names for an example's output.
fs::path output_folder(const std::string& out, const std::string& name) {
  const std::string tag = "Output of the " + name + " example: ";
  const size_t p = out.find(tag);
  if (p == std::string::npos) return {};
  return out.substr(p + tag.size(), out.find('\n', p) - p - tag.size());
}

// One step's level and velocity summary: the extreme water level, U and V with their cells.
struct StepSummary {
  long wcell = 0, ucell = 0, vcell = 0;
  float wse = 0.0f, u = 0.0f, v = 0.0f;
};

std::vector<StepSummary> step_summaries(const std::string& diag) {
  std::vector<StepSummary> out;
  std::istringstream in(diag);
  std::string line;
  while (std::getline(in, line)) {
    StepSummary s;
    if (std::sscanf(line.c_str(), " WSE(%ld)= %f, U(%ld)= %f, V(%ld)= %f", &s.wcell, &s.wse, &s.ucell, &s.u,
                    &s.vcell, &s.v) == 6)
      out.push_back(s);
  }
  return out;
}

// The storage and net efflux of the cumulative balance line (the one counting every face) of
// each step's water balance.
std::vector<std::pair<float, float>> cumulative_balances(const std::string& diag) {
  std::vector<std::pair<float, float>> out;
  std::istringstream in(diag);
  std::string line;
  bool second = false;
  while (std::getline(in, line)) {
    float store = 0.0f, efflux = 0.0f;
    if (std::sscanf(line.c_str(), " Cumulative %f %f", &store, &efflux) != 2) continue;
    if (second) out.emplace_back(store, efflux);
    second = !second;
  }
  return out;
}

TEST(Example, BasicExampleRunsInAFreshOutputFolder) {
  tqrtest::TempDir cwd;
  auto r = run_script(cwd.path(), TQR2D_EXE);
  ASSERT_EQ(r.status, 0) << r.out;
  const fs::path dest = output_folder(r.out, "basic");
  ASSERT_FALSE(dest.empty()) << r.out;
  EXPECT_EQ(dest.parent_path(), fs::canonical(cwd.path()) / "out");
  for (const char* f : {"basic.tqcards", "basic_grid.cart", "basic_ic.sup", "basic_ic_eta.dat"})
    EXPECT_TRUE(fs::exists(dest / f)) << f;
  const std::string diag = tqrtest::read_file(dest / "TQR_DIAG.txt");
  // The tilted level is read from the ASCII initial condition, then sixty implicit steps of one
  // minute on the 1000 cells of the basin follow, each with its water balance.
  EXPECT_TRUE(tqrtest::contains_in_order(
      diag, {" TQR-Flow Card File:         basic.tqcards", "   Bottom and Wall Friction\n",
             tqrtest::summary_value_line("Start Mode:", "HOT START\n"),
             tqrtest::summary_value_line("  Initial Condition File:", "basic_ic.sup\n"),
             "    Read Initial Water Level:            basic_ic_eta.dat\n", "    Hot Start Time:        0.000 hours\n",
             "START OF SIMULATION",
             "\n ntime=       1,  dt=  60.000, time= 6.00000E+01, Active Cells=1000\n"
             "  Flow: iter  P Residual     U Residual     V Residual\n",
             "              Storage, Net Efflux, Evaporation, Precipitation, Balance\n",
             "  Cumulative Water Percent Mass Error:  ", "Elapsed Simulation Time:       45 min",
             "\n ntime=      60,  dt=  60.000, time= 3.60000E+03, Active Cells=1000\n",
             "  Cumulative Water Percent Mass Error:  ", "END OF SIMULATION"}))
      << diag;
  EXPECT_EQ(diag.find(" ntime=      61,"), std::string::npos);
  EXPECT_TRUE(fs::exists(dest / "basic_wse.h5"));
  EXPECT_EQ(diag.find("WARNING"), std::string::npos) << diag;

  // The water sloshes: the level and velocity summary changes at every step.
  const std::vector<StepSummary> steps = step_summaries(diag);
  ASSERT_EQ(steps.size(), 60u) << diag;
  // The basic example runs first; the inlet example's steps follow its output line.
  const size_t p = r.out.find("Output of the basic example: ");
  EXPECT_EQ(step_summaries(r.out.substr(0, p)).size(), 60u) << "the console shows them too";
  EXPECT_NE(r.out.find("Output of the inlet example: ", p), std::string::npos) << r.out.substr(p);
  float umax = 0.0f;
  int first_negative_u = 0;
  for (size_t k = 0; k < steps.size(); ++k) {
    const StepSummary& s = steps[k];
    if (k > 0) {
      const StepSummary& b = steps[k - 1];
      EXPECT_TRUE(s.wse != b.wse || s.u != b.u) << "step " << k + 1;
    }
    // No level above the starting 5 cm, no cross-basin flow, every cell in the basin.
    EXPECT_LE(std::fabs(s.wse), 0.05f) << "step " << k + 1;
    EXPECT_LE(std::fabs(s.v), 0.001f) << "step " << k + 1;
    for (long c : {s.wcell, s.ucell, s.vcell}) {
      EXPECT_GE(c, 1);
      EXPECT_LE(c, 1000);
    }
    umax = std::max(umax, std::fabs(s.u));
    if (s.u < 0.0f && first_negative_u == 0) first_negative_u = static_cast<int>(k) + 1;
  }
  // The first step still shows a level near the 5 cm of the starting tilt.
  EXPECT_GE(std::fabs(steps[0].wse), 0.04f);
  // The linear seiche's largest current is eta0 sqrt(g h) / h = 0.0495 m/s at mid-basin; the
  // implicit step damps it somewhat but not away.
  EXPECT_GT(umax, 0.03f);
  EXPECT_LT(umax, 0.0495f);
  // The current first flows east (U > 0) and turns after half a period, 2L / sqrt(g h) / 2 =
  // 1010 s, i.e. in step 17 or 18.
  EXPECT_GT(steps[0].u, 0.0f);
  EXPECT_GE(first_negative_u, 16);
  EXPECT_LE(first_negative_u, 20);

  // The closed basin keeps its water: the cumulative storage change and net efflux stay at
  // round-off, far below the 1.6e5 m3 that each half-swing carries from end to end.
  const auto balances = cumulative_balances(diag);
  ASSERT_EQ(balances.size(), 60u) << diag;
  for (size_t k = 0; k < balances.size(); ++k) {
    EXPECT_LT(std::fabs(balances[k].first), 10.0f) << "step " << k + 1;
    EXPECT_LT(std::fabs(balances[k].second), 10.0f) << "step " << k + 1;
  }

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

bool python_can_draw(const char* python) {
  const std::string cmd = std::string(python) + " -c 'import numpy, h5py, matplotlib' > /dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

TEST(Example, PlotScriptsDrawTheEstuaryAndMeshBayPictures) {
  if (!python_can_draw("python3") && !python_can_draw("/usr/bin/python3"))
    GTEST_SKIP() << "neither python3 on the PATH nor /usr/bin/python3 has numpy, h5py and matplotlib";
  tqrtest::TempDir cwd;
  auto r = run_script(cwd.path(), TQR2D_EXE, "estuary mesh");
  ASSERT_EQ(r.status, 0) << r.out;
  const struct {
    const char* example;
    std::vector<std::string> pictures;
  } cases[] = {{"estuary", {"estuary_maps.png", "estuary_levels.png"}},
               {"mesh", {"bay_tide_maps.png", "bay_levels.png"}}};
  // The closing line names every picture drawn.
  const size_t last = r.out.rfind("Pictures drawn: ");
  ASSERT_NE(last, std::string::npos) << r.out;
  const std::string closing = r.out.substr(last);
  EXPECT_EQ(closing.find('\n'), closing.size() - 1) << "not the closing line: " << closing;
  for (const auto& c : cases) {
    const fs::path dest = output_folder(r.out, c.example);
    ASSERT_FALSE(dest.empty()) << r.out;
    for (const std::string& png : c.pictures) {
      const fs::path file = dest / png;
      ASSERT_TRUE(fs::exists(file)) << file << "\n" << r.out;
      EXPECT_GT(fs::file_size(file), 10000u) << file;  // a drawn figure, not an empty canvas
      EXPECT_EQ(tqrtest::read_file(file).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << file;
      EXPECT_NE(closing.find(file.string()), std::string::npos) << closing;
    }
  }
}

}  // namespace
