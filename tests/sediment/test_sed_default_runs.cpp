// The sediment run with no formula, profile or hiding card (Lund-VANT capacity, exponential
// correction-factor profile, Wu hiding for mixtures, slope term on) in real runs of the program,
// in a straight channel in uniform flow: one grain size, and three classes in five layers; and the
// Rouse profile from a cold start at rest.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "sed_test_util.h"
#include "output/dataset_reader.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A channel of nx by 3 cells of 2.5 m whose bed falls at the slope that keeps the flow uniform at
// U 1 m/s and h 2 m with friction 0.0025; the discharge enters at the west edge, the level is held
// at the east edge. Clear water enters, so the bed erodes near the inflow.
struct Channel {
  int nx = 120;
  float dx = 2.5f, h0 = 2.0f, U = 1.0f, slope = 1.274e-4f;
  std::vector<float> depths() const { return sedtest::sloping_channel_depths(nx, dx, h0, slope); }
  std::string bid() const {
    std::string w, e;
    for (int j = 0; j < 3; ++j) {
      w += std::to_string(j * nx + 1) + " ";
      e += std::to_string(j * nx + nx) + " ";
    }
    return "2\n3\n" + w + "\n3\n" + e + "\n";
  }
  tqrtest::RunResult run(const tqrtest::TempDir& dir, const std::string& hours, const std::string& sed) const {
    const float Q = U * h0 * 3.0f * dx;
    std::vector<float> wx(static_cast<size_t>(nx), dx), wy(3, dx);
    dir.write("chan_grid.cart", tqrtest::cart_grid_text(wx, wy, depths()));
    dir.write("chan.bid", bid());
    dir.write("chan.tqcards",
              "TQR_VERSION 3.8\nGRID_FILE \"chan_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n"
              "HYDRO_TIMESTEP 10 sec\nSIMULATION_DURATION " + hours + " hrs\nRAMP_DURATION 0.1 hrs\n"
              "BOTTOM_ROUGHNESS_METHOD COEFFICIENT\nBOTTOM_FRICTION_COEF_CONSTANT 0.0025\n"
              "USE_WALL_FRICTION OFF\nSTARTING_DATE_TIME 2024-03-07 06:00:00\n"
              "TIME_LIST_1 1 " + hours + " " + hours + " " + hours + "\nSED_OUT_TIMES_LIST 1\n"
              "MORPH_OUT_TIMES_LIST 1\nMORPH_OUTPUT ON\nBED_OUT_TIMES_LIST 1\nBED_FRAC_OUTPUT ON\n"
              // Clear water enters, so the bed scours from the inflow end.
              "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_INFLOW_BC CLEAR_WATER\n" + sed +
              "BOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\" 1\n  FLUX_BEGIN\n    FLUX_VALUE " + std::to_string(Q) +
              " m^3/s\n  FLUX_END\nBOUNDARY_END\n"
              "BOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\" 2\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n"
              "  WSE_END\nBOUNDARY_END\nEND_PARAMETERS\n");
    return tqrtest::run_tqr2d(dir.str(), {"chan.tqcards", "--non-interactive"});
  }
  int mid(int i) const { return nx + i - 1; }  // cell i (from 1) of the middle row, from 0
};

std::vector<float> values(const fs::path& file, const std::string& name) {
  const tqrtest::Dataset d = tqrtest::read_dataset(file, "Simulation/" + name);
  EXPECT_EQ(d.status, 0) << name;
  return d.first_step;
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

bool all_finite(const std::vector<float>& v) {
  for (float x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

}  // namespace

// One grain size of 0.2 mm and no other sediment card: the concentration rises to the uniform
// Lund-VANT capacity (0.652 kg/m3 worked by hand for this flow), the bed lowers near the inflow and
// hardly moves far downstream.
TEST(SedDefaultRuns, SingleSizeInTheChannel) {
  tqrtest::TempDir dir;
  Channel c;
  const auto r = c.run(dir, "1", "CONSTANT_GRAIN_SIZE 0.2 mm\n");
  ASSERT_EQ(r.status, 0) << tail(r.out);
  EXPECT_EQ(r.out.find("ERROR"), std::string::npos);
  const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
  EXPECT_NE(diag.find("LUND-VANT"), std::string::npos);
  EXPECT_NE(diag.find("EXPONENTIAL"), std::string::npos);

  const auto ct = values(dir.path() / "chan_sed.h5", "Concentration");
  const auto cs = values(dir.path() / "chan_sed.h5", "Capacity");
  ASSERT_EQ(ct.size(), 3u * c.nx);
  ASSERT_EQ(cs.size(), 3u * c.nx);
  ASSERT_TRUE(all_finite(ct));
  const float cap = cs[c.mid(c.nx / 2)];
  EXPECT_GT(cap, 0.60f);
  EXPECT_LT(cap, 0.70f);
  // Clear water at the inflow, close to capacity downstream.
  EXPECT_LT(ct[c.mid(1)], 0.6f * cs[c.mid(1)]);
  for (int i = c.nx / 2; i <= c.nx - 10; i += 10) {
    EXPECT_GT(ct[c.mid(i)] / cs[c.mid(i)], 0.9f) << "cell " << i;
    EXPECT_LT(ct[c.mid(i)] / cs[c.mid(i)], 1.05f) << "cell " << i;
  }
  const auto dz = values(dir.path() / "chan_morph.h5", "Morphology_Change");
  ASSERT_EQ(dz.size(), 3u * c.nx);
  ASSERT_TRUE(all_finite(dz));
  const float first = dz[c.mid(1)];
  EXPECT_LT(first, -1.0e-4f);
  EXPECT_GT(first, -0.5f);
  EXPECT_LT(std::fabs(dz[c.mid(c.nx - 10)]), 0.1f * std::fabs(first));
}

// Three classes in five layers with Wu hiding (coefficient 1): the fine classes leave the eroding
// bed first, so the mixing layer coarsens, most where the bed erodes most.
TEST(SedDefaultRuns, ThreeClassesInFiveLayersCoarsenWhereTheBedErodes) {
  tqrtest::TempDir dir;
  Channel c;
  const auto r = c.run(dir, "1",
                       "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.1 mm\nSEDIMENT_SIZE_CLASS_END\n"
                       "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.2 mm\nSEDIMENT_SIZE_CLASS_END\n"
                       "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.4 mm\nSEDIMENT_SIZE_CLASS_END\n"
                       "NUMBER_BED_LAYERS 5\nTHICKNESS_OUTPUT ON\n"
                       "BED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.5\n  FRACTIONS 3 0.3 0.4 0.3\nBED_LAYER_END\n");
  ASSERT_EQ(r.status, 0) << tail(r.out);
  EXPECT_EQ(r.out.find("ERROR"), std::string::npos);
  const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
  EXPECT_TRUE(tqrtest::contains_in_order(diag, {"  Hiding and Exposure\n", "WU"})) << diag.substr(0, 4000);

  const fs::path bed = dir.path() / "chan_bedcomp.h5";
  const auto d50 = values(bed, "D50");
  const auto f1 = values(bed, "Fraction_01 (1)");
  const auto f3 = values(bed, "Fraction_03 (1)");
  ASSERT_EQ(d50.size(), 3u * c.nx);
  ASSERT_EQ(f1.size(), 3u * c.nx);
  ASSERT_TRUE(all_finite(d50));
  const auto th5 = values(bed, "Thickness (5)");
  ASSERT_EQ(th5.size(), 3u * c.nx);
  EXPECT_GT(th5[c.mid(1)], 0.0f);
  // The start: 30/40/30 % of 0.1, 0.2 and 0.4 mm, a median of 0.2 mm. The water enters clear
  // and every cell starts without sediment in suspension, so the bed erodes all along, most near
  // the inflow; the fine classes go first and the mixing layer coarsens, most where the bed
  // lowers fastest.
  const auto dz = values(dir.path() / "chan_morph.h5", "Morphology_Change");
  ASSERT_EQ(dz.size(), 3u * c.nx);
  ASSERT_TRUE(all_finite(dz));
  EXPECT_LT(dz[c.mid(1)], -0.05f);
  EXPECT_GT(dz[c.mid(1)], -0.5f);
  int coarsest = 1;
  for (int i = 1; i <= c.nx; ++i) {
    ASSERT_LT(dz[c.mid(i)], 0.0f) << i;
    EXPECT_GT(d50[c.mid(i)], 0.205f) << i;
    EXPECT_LT(d50[c.mid(i)], 0.4f) << i;
    EXPECT_GT(f3[c.mid(i)], 0.3f) << i;
    if (d50[c.mid(i)] > d50[c.mid(coarsest)]) coarsest = i;
  }
  EXPECT_GT(d50[c.mid(coarsest)], 0.25f);
  EXPECT_LE(coarsest, c.nx / 4);
  EXPECT_LT(std::fabs(dz[c.mid(c.nx - 10)]), 0.1f * std::fabs(dz[c.mid(1)]));
  EXPECT_LT(d50[c.mid(c.nx - 10)], d50[c.mid(coarsest)] - 0.03f);
  const auto f2 = values(bed, "Fraction_02 (1)");
  ASSERT_EQ(f2.size(), f1.size());
  for (size_t i = 0; i < f1.size(); ++i) ASSERT_NEAR(f1[i] + f2[i] + f3[i], 1.0f, 1e-4f) << i;
  const auto ct = values(dir.path() / "chan_sed.h5", "Concentration");
  ASSERT_TRUE(all_finite(ct));
  EXPECT_GT(ct[c.mid(c.nx - 10)], 0.1f);
}

// The Rouse profile from a cold start at rest: the first steps see still water in wet cells
// (an infinite Rouse number); the run goes on and reaches the capacity downstream.
TEST(SedDefaultRuns, RouseProfileFromAColdStartAtRest) {
  tqrtest::TempDir dir;
  Channel c;
  c.nx = 60;
  const auto r = c.run(dir, "0.5", "CONSTANT_GRAIN_SIZE 0.2 mm\nCONCENTRATION_PROFILE ROUSE\n");
  ASSERT_EQ(r.status, 0) << tail(r.out);
  EXPECT_EQ(r.out.find("ERROR"), std::string::npos);
  const auto ct = values(dir.path() / "chan_sed.h5", "Concentration");
  const auto cs = values(dir.path() / "chan_sed.h5", "Capacity");
  ASSERT_EQ(ct.size(), 3u * c.nx);
  ASSERT_TRUE(all_finite(ct));
  ASSERT_TRUE(all_finite(cs));
  EXPECT_GT(ct[c.mid(c.nx - 5)] / cs[c.mid(c.nx - 5)], 0.9f);
  EXPECT_LT(ct[c.mid(c.nx - 5)] / cs[c.mid(c.nx - 5)], 1.05f);
  ASSERT_TRUE(all_finite(values(dir.path() / "chan_morph.h5", "Morphology_Change")));
}
