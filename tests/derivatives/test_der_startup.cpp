// The gradients in the start-up sequence: bed slopes and face bed levels, and the wet-cell
// operator following the first wet state.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../geospatial/tel_test_util.h"
#include "der_test_util.h"
#include "../main/tel_fixture.h"
#include "derivatives/derivatives.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "main/driver.h"
#include "main/startup.h"
#include "main/tqr2d.h"
#include "steering/steer_def.h"
#include "utilities/run_def.h"

using namespace tqr;

namespace {

struct DerStartup : tqrtest::CaseFolderTest {
  // Runs the start-up on a 3 x 3 grid of 1 m cells with the given depths (row by row).
  void prestart(const std::vector<float>& depths, const std::string& extra_cards = "") {
    std::vector<teltest::TelRec> recs = teltest::uniform_recs(3, 3, 1, 1);
    for (size_t k = 0; k < recs.size(); ++k) recs[k].depth = depths[k];
    dir.write("case.tel", teltest::tel_text(recs));
    dir.write("case.tqcards", "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
                              "SIMULATION_DURATION 1 hrs\n" + extra_cards);
    g_run = RUN_DEF{};
    STEERING_DEFAULT();
    std::istringstream in;
    tqrtest::capture_stdout([&] {
      GET_COM_ARG({"case.tqcards"}, in);
      SOLUTION_SCHEME_OPTION();
      PRESTART();
    });
  }
  bool in_stencils(int i, int member) const {
    const GRADCOEF_TYPE& op = g_der.gow;
    for (int m = 1; m <= op.ncx(i); ++m)
      if (op.icx(m, i) == member) return true;
    for (int m = 1; m <= op.ncy(i); ++m)
      if (op.icy(m, i) == member) return true;
    return false;
  }
};

TEST_F(DerStartup, BedSlopesAndFaceBedLevelsOfASlopingBed) {
  // Depth 2 + x - 0.5 y: bed elevation -(depth), slopes -1 along x and +0.5 along y.
  std::vector<float> depths;
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) depths.push_back(2.0f + (i - 0.5f) - 0.5f * (j - 0.5f));
  prestart(depths, "SLOPE_LIMITER MINMOD\n");  // bed slopes are never limited
  EXPECT_EQ(g_der.nlim, 1);
  EXPECT_EQ(g_der.ngradmeth, 1);
  const int c = 5;  // the middle cell at (1.5, 1.5)
  EXPECT_NEAR(g_geo.dzbx(c), -1.0f, 1e-5);
  EXPECT_NEAR(g_geo.dzby(c), 0.5f, 1e-5);
  // The face between the middle cell and its +x neighbour lies at x = 2.
  EXPECT_NEAR(g_geo.zbk(2, c), -(2.0f + 2.0f - 0.75f), 1e-5);
}

TEST_F(DerStartup, WetCellOperatorFollowsTheFirstWetState) {
  // One land cell: it has no wet-cell stencils and stands in none of its neighbours'.
  std::vector<float> depths(9, 1.0f);
  depths[4] = -1.0f;
  prestart(depths);
  EXPECT_EQ(g_flow.iwet(5), 0);
  EXPECT_EQ(g_der.gow.ncx(5) + g_der.gow.ncy(5), 0);
  EXPECT_GT(g_der.goa.ncx(5), 0);
  for (int k = 1; k <= 4; ++k) EXPECT_FALSE(in_stencils(g_geo.cell2cell(k, 5), 5)) << k;

  // A closed basin: the ponding search dries every cell, so the model runs with ponding and
  // every cell wet, and every cell needs its wet-cell stencils although the flow set-up found
  // them all dry.
  prestart(std::vector<float>(9, 1.0f));
  ASSERT_TRUE(g_flow.ponding);
  for (int i = 1; i <= g_geo.ncells; ++i) {
    EXPECT_EQ(g_der.gow.ncx(i), 2) << i;
    EXPECT_EQ(g_der.gow.ncy(i), 2) << i;
  }
}

// ---------------------------------------------------------------- the real program

TEST(DerProgram, GradientMethodsRunWhereTheirGridAllowsThem) {
  struct Case {
    std::string method;
    bool joint;
    int status;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"CBFD", false, 0, ""},
      {"CBWLSFS", false, 0, ""},
      {"CBWLSFS", true, 0, ""},
      {"CBFD", true, 1, "ERROR: Cannot use CBFD scheme for Telescoping or Unstructured Grids"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + (c.joint ? " on a grid with joint cells" : ""));
    tqrtest::TempDir dir;
    dir.write("case.tqcards", "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 600 sec\n"
                              "SIMULATION_DURATION 1 hrs\nSPATIAL_DERIVATIVE_SCHEME " + c.method + "\n");
    dir.write("case.tel", teltest::tel_text(c.joint ? teltest::joint_recs() : teltest::uniform_recs(3, 3, 5, 5)));
    const auto r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
    EXPECT_EQ(r.status, c.status) << r.out;
    if (!c.text.empty()) {
      EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
      EXPECT_NE(tqrtest::read_file(dir.path() / "TQR_DIAG.txt").find(c.text), std::string::npos);
    }
  }
}

// The value printed after a summary label (trailing blanks removed); empty when absent.
std::string summary_value(const std::string& diag, const std::string& label) {
  const size_t p = diag.find(label);
  if (p == std::string::npos) return "";
  const size_t e = diag.find('\n', p);
  std::string v = diag.substr(p + label.size(), e - p - label.size());
  v.erase(0, v.find_first_not_of(' '));
  v.erase(v.find_last_not_of(' ') + 1);
  return v;
}

TEST(DerProgram, SummaryNamesTheFinalMethodAndTheLimiter) {
  struct Case {
    std::string grid, limiter, method;
  };
  const std::vector<Case> cases = {
      {"cartesian", "", "CBGG"},
      {"joint", "VAN_ALBADA", "CBGGCR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grid);
    tqrtest::TempDir dir;
    std::string cards = "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 600 sec\nSIMULATION_DURATION 1 hrs\n";
    if (!c.limiter.empty()) cards += "SLOPE_LIMITER " + c.limiter + "\n";
    if (c.grid == "cartesian") {
      dir.write("case_grid.cart", dertest::cart_text({10, 10, 10}, {10, 10}));
      cards += "GRID_FILE \"case_grid.cart\"\n";
    } else {
      dir.write("case.tel", teltest::tel_text(teltest::joint_recs()));
    }
    dir.write("case.tqcards", cards);
    const auto r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
    EXPECT_EQ(summary_value(diag, "    Spatial Derivative Scheme:"), c.method) << diag;
    EXPECT_EQ(summary_value(diag, "    Slope Limiter:"), c.limiter.empty() ? "NONE" : c.limiter) << diag;
  }
}

}  // namespace
