// Sediment mass in real runs of the program: what settles out of the water reaches the bed to
// round-off whatever the depth and datum, the balance's net row measures the bed that the steps
// changed, and the outputs at the start time show the start state.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "hotstart/hot_files.h"
#include "output/dataset_reader.h"
#include "sediment/sed_test_util.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int kN = 4;            // cells per side
constexpr float kCell = 50.0f;   // m
constexpr double kRhos = 2650.0, kPoros = 0.4;

// A scalar dataset of the initial-condition super file, one value in every cell.
std::string ic_dataset(const std::string& name, float value) {
  std::ostringstream d;
  d << "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND " << kN * kN << "\nNC " << kN * kN << "\nNAME \"" << name
    << "\"\nTS 0 0.0\n";
  for (int i = 0; i < kN * kN; ++i) d << value << "\n";
  d << "ENDDS\n";
  return d.str();
}

// A closed basin at rest, `depth` below a water level `eta`, holding `c0` kg/m3 of fine sand
// that settles with the total-load adaptation time of 600 s (no capacity at rest).
tqrtest::RunResult settle(const tqrtest::TempDir& dir, float depth, float eta, float c0, const std::string& hours,
                          const std::string& times) {
  dir.write("basin_grid.cart", tqrtest::cart_grid_text(kN, kN, kCell, depth));
  dir.write("ic_eta.dat", ic_dataset("Water_Elevation", eta));
  dir.write("ic_conc.dat", ic_dataset("Concentration", c0));
  dir.write("ic.sup", "SUPER\nSCAT2D \"basin.xy\"\nDATA \"ic_eta.dat\"\nDATA \"ic_conc.dat\"\n");
  dir.write("basin.tqcards",
            "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
            "SIMULATION_DURATION " + hours + " hrs\nWSE_MAX 200 m\nINITIAL_CONDITION_FILE \"ic.sup\"\n"
            "TIME_LIST_1 " + times + "\nSED_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\nMORPH_OUTPUT ON\n"
            "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2 mm\nTRANSPORT_FORMULA VAN_RIJN\n"
            "TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 1.0\nADAPTATION_METHOD_TOTAL CONSTANT_TIME\n"
            "ADAPTATION_TIME_TOTAL 600 sec\nGLOBAL_SEDIMENT_BALANCE ON\nEND_PARAMETERS\n");
  return tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

}  // namespace

// The water column loses its sediment as 1/(1 + dt/T)^n; all of it reaches the bed. The bed
// rises by M0 / ((1 - porosity) rho_s A) = 1.257862e-3 m in every case, which the float bed
// output shows to its own rounding, and the balance's net row closes to 1e-6 of M0 at every
// step, also where a float bed would round the change away (deep water, a low datum).
TEST(SedMassRuns, SettlingBasinPutsTheSettledMassOnTheBed) {
  struct Case {
    const char* name;
    float depth, eta, c0;
  } cases[] = {{"2 m", 2.0f, 0.0f, 1.0f}, {"20 m", 20.0f, 0.0f, 0.1f}, {"2 m, datum 100 m lower", 102.0f, -100.0f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tqrtest::TempDir dir;
    const auto r = settle(dir, c.depth, c.eta, c.c0, "3", "1 3 3 3");
    ASSERT_EQ(r.status, 0) << tail(r.out);
    const double h = c.depth + c.eta;
    const double m0 = c.c0 * h * kN * kN * kCell * kCell / kRhos;  // m3 of solids
    const auto net = sedtest::balance_rows(r.out, " Net           ");
    ASSERT_GE(net.size(), 170u);
    for (size_t k = 0; k < net.size(); ++k) {
      ASSERT_LE(std::fabs(net[k].v[4]), 1.0e-6 * m0) << "step " << k + 1;
      ASSERT_LE(std::fabs(net[k].v[5]), 1.0e-4) << "step " << k + 1;
    }
    // Everything settled (to the three printed digits): the water lost all it held, the bed took it.
    EXPECT_NEAR(net.back().v[0], -m0, 0.005 * m0);
    EXPECT_NEAR(net.back().v[3], m0, 0.005 * m0);
    const auto dz = tqrtest::read_dataset(dir.path() / "basin_sol.h5", "Simulation/Morphology_Change").first_step;
    ASSERT_EQ(dz.size(), static_cast<size_t>(kN * kN));
    const double want = c.c0 * h / ((1.0 - kPoros) * kRhos);
    EXPECT_NEAR(want, 1.257862e-3, 1.0e-9);
    // The output is the float bed less the float start bed: within a float step at the depth.
    const double ulp = std::nextafter(c.depth, 1.0e9f) - c.depth;
    for (float v : dz) EXPECT_NEAR(v, want, ulp) << v;
  }
}

// The written bed change is the double bed's change rounded once: once the solids have settled,
// those still in the water (written concentration x depth) and those in the written bed change
// add up to the start's to 1e-6, with the bed 2 m below the datum and with it 102 m below (where
// the float bed's own rounding, 7.6e-6 m, is 0.6 % of the change).
TEST(SedMassRuns, SolidsInTheWaterPlusTheWrittenBedChangeAreTheStart) {
  struct Case {
    const char* name;
    float depth, eta;
  } cases[] = {{"datum 2 m", 2.0f, 0.0f}, {"datum 102 m", 102.0f, -100.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tqrtest::TempDir dir;
    const auto r = settle(dir, c.depth, c.eta, 1.0f, "3", "1 0 3 1");
    ASSERT_EQ(r.status, 0) << tail(r.out);
    const double h = c.depth + c.eta, area = kCell * kCell;
    const double m0 = 1.0 * h * kN * kN * area / kRhos;  // m3 of solids
    const hottest::FileData sol = hottest::read_all(dir.path() / "basin_sol.h5");
    ASSERT_TRUE(sol.count("Simulation/Concentration") && sol.count("Simulation/Morphology_Change"));
    const hottest::Stored& ct = sol.at("Simulation/Concentration");
    const hottest::Stored& dz = sol.at("Simulation/Morphology_Change");
    ASSERT_EQ(ct.times, dz.times);
    ASSERT_EQ(ct.times.size(), 4u);
    const size_t n = kN * kN, last = 3;
    ASSERT_EQ(dz.values.size(), 4 * n);
    double water = 0.0, bed = 0.0;
    for (size_t i = 0; i < n; ++i) {
      water += static_cast<double>(ct.values[last * n + i]) * h * area / kRhos;
      bed += static_cast<double>(dz.values[last * n + i]) * (1.0 - kPoros) * area;
    }
    EXPECT_LT(water, 1.0e-6 * m0);
    EXPECT_NEAR(water + bed, m0, 1.0e-6 * m0) << "water " << water << ", bed " << bed;
  }
}

// Outputs at the start time show the start state: the concentration of the initial condition
// (read from its file) in every cell, before any step has run.
TEST(SedMassRuns, StartTimeOutputsShowTheInitialConcentration) {
  tqrtest::TempDir dir;
  const auto r = settle(dir, 2.0f, 0.0f, 0.75f, "0.1", "1 0 0.1 0.1");
  ASSERT_EQ(r.status, 0) << tail(r.out);
  EXPECT_NE(r.out.find("Read Initial Sediment Concentration"), std::string::npos);
  const auto ct = tqrtest::read_dataset(dir.path() / "basin_sol.h5", "Simulation/Concentration");
  ASSERT_EQ(ct.status, 0);
  ASSERT_EQ(ct.times.size(), 2u);
  EXPECT_DOUBLE_EQ(ct.times[0], 0.0);
  ASSERT_EQ(ct.first_step.size(), static_cast<size_t>(kN * kN));
  for (float v : ct.first_step) EXPECT_FLOAT_EQ(v, 0.75f);
}
