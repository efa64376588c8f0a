// Sediment mass of explicit runs in a closed basin: whatever the formulation (the explicit sediment
// step with one or three sand classes, with constant or computed correction factors; the legacy
// Watanabe, Lund-VANT, A-D and cohesive formulations), the solids in the water plus those the bed
// gained stay what they were at the start, to round-off of the mass moved between them.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "explicit/explicit_fixture.h"

using namespace tqr;

namespace {

struct MassCase {
  std::string name, cards;
};

const std::string kVanRijn = "CALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_FORMULA VAN_RIJN\nADAPTATION_LENGTH_TOTAL 20 m\n";
const std::string kThree =
    "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.12 mm\nSEDIMENT_SIZE_CLASS_END\n"
    "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.25 mm\nSEDIMENT_SIZE_CLASS_END\n"
    "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.5 mm\nSEDIMENT_SIZE_CLASS_END\n"
    "BED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.5\n  FRACTIONS 3 0.3 0.4 0.3\nBED_LAYER_END\n";

const std::vector<MassCase> kCases = {
    {"one class, constant factor", kVanRijn + "CONSTANT_GRAIN_SIZE 0.2 mm\nTOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 0.7\n"},
    {"one class, computed factor", kVanRijn + "CONSTANT_GRAIN_SIZE 0.2 mm\n"},
    {"three classes", kVanRijn + kThree},
    {"Watanabe", "SED_TRAN_FORMULATION WATANABE\nA_COEFFICIENT_WATANABE 0.5\nCONSTANT_GRAIN_SIZE 0.2 mm\n"
                 "MORPH_UPDATE_INTERVAL 10\n"},
    {"Lund-VANT", "SED_TRAN_FORMULATION LUND_VANT\nCONSTANT_GRAIN_SIZE 0.2 mm\nMORPH_UPDATE_INTERVAL 10\n"},
    {"A-D", "SED_TRAN_FORMULATION A-D\nCONSTANT_GRAIN_SIZE 0.2 mm\nMORPH_UPDATE_INTERVAL 10\n"},
    {"cohesive", "SED_TRAN_FORMULATION COHES\nCOHESIVE_E 0.002\nCOHESIVE_TCRIT_EROSION 0.1\n"
                 "COHESIVE_TCRIT_DEPOSITION 0.05\nCOHESIVE_WS_MAX 0.001\nCOHESIVE_CONC_MAX 5e-5\n"
                 "COHESIVE_CONC_PEAK 1e-4\nMORPH_UPDATE_INTERVAL 10\n"},
};

struct ExpSedimentMass : tqrtest::ExplicitCaseTest {
  // Solids in the water, m3: the stored mass of each class over the sediment density (explicit
  // step), or the volume concentration times the water it was kept with (legacy formulations).
  static double water_solids() {
    const EXP_DEF& e = g_exp;
    const SED_DEF& s = g_sed;
    double w = 0.0;
    for (int i = 1; i <= g_geo.ncells; ++i) {
      if (!e.sedlegacy) {
        for (int k = 1; k <= s.nsed; ++k) w += static_cast<double>(e.sedcell(i).vol) * s.Ctk(i, k) / s.btk(i, k) / s.rhosed;
      } else if (e.legadeq) {
        w += static_cast<double>(e.sedcell(i).conc) * e.sedcell(i).vol;
      } else if (e.cohesive) {
        w += static_cast<double>(e.cohcell(i).conc) * e.cohcell(i).vol;
      }
    }
    return w;
  }
  // Solids the bed holds above its start, m3: the bed change times the solid fraction, and the
  // legacy bed change not yet applied to the bed.
  static double bed_solids(const std::vector<double>& zb0) {
    const EXP_DEF& e = g_exp;
    const SED_DEF& s = g_sed;
    double b = 0.0;
    for (int i = 1; i <= g_geo.ncells; ++i) {
      const double a = static_cast<double>(g_geo.dx(i)) * g_geo.dy(i);
      const double zb = s.zbd.size() >= g_geo.ncells ? s.zbd(i) : g_geo.zb(i);
      const double solid = e.sedlegacy ? 1.0 / e.porfac : s.solidfrac;
      b += (zb - zb0[static_cast<size_t>(i - 1)]) * a * solid;
      if (e.sedlegacy && e.dzbexp.size() >= g_geo.ncells) b += static_cast<double>(e.dzbexp(i)) * a;
    }
    return b;
  }
};

// A closed basin 200 m by 30 m, 2 m deep, sloshing in its gravest seiche (0.3 m): 600 steps of
// 0.5 s, the sediment updated every 5 steps.
TEST_F(ExpSedimentMass, SolidsInTheWaterAndTheBedKeepTheirSum) {
  for (const MassCase& c : kCases) {
    SCOPED_TRACE(c.name);
    start_columns(std::vector<float>(20, 10.0f), 3, std::vector<float>(20, 2.0f),
                  "HYDRO_TIMESTEP 0.5 sec\nSIMULATION_DURATION 1 hrs\nSED_TRAN_CALC_INTERVAL 2.5\n" + c.cards, {},
                  10.0f);
    set_level([](float x) { return 0.3f * std::cos(3.14159265f * x / 200.0f); });
    EXP_DEF& e = g_exp;
    for (int i = 1; i <= g_geo.ncellsD; ++i) {
      const float v = (g_flow.eta(i) - g_geo.zb(i)) * g_geo.dx(i) * g_geo.dy(i);
      if (i <= e.sedcell.size()) e.sedcell(i).vol = v;
      if (i <= e.cohcell.size()) e.cohcell(i).vol = v;
    }
    std::vector<double> zb0(static_cast<size_t>(g_geo.ncells));
    for (int i = 1; i <= g_geo.ncells; ++i) zb0[static_cast<size_t>(i - 1)] = g_geo.zb(i);
    const double w0 = water_solids();
    // The mass moved between the water and the bed: the sum of the bed's changes in size.
    double moved = 0.0, worst = 0.0;
    std::vector<double> last = zb0;
    steps(600, [&] {
      for (int i = 1; i <= g_geo.ncells; ++i) {
        const double a = static_cast<double>(g_geo.dx(i)) * g_geo.dy(i);
        const double zb = g_sed.zbd.size() >= g_geo.ncells ? g_sed.zbd(i) : g_geo.zb(i);
        moved += std::fabs(zb - last[static_cast<size_t>(i - 1)]) * a;
        last[static_cast<size_t>(i - 1)] = zb;
      }
      worst = std::max(worst, std::fabs(water_solids() + bed_solids(zb0) - w0));
    });
    EXPECT_GT(moved, 1.0e-4) << "nothing moved";
    EXPECT_LE(worst, 1.0e-6 * moved) << "moved " << moved << " m3 of bed";
    std::cout << c.name << ": bed moved " << moved << " m3, largest mass error " << worst << " m3 ("
              << worst / moved << " of it)\n";
    TearDown();
    SetUp();
  }
}

}  // namespace
