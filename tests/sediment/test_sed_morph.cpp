// Avalanching, wave-induced transport, erosion at dry cells and the Wu and DUN2MAR capacities on
// the arrays of a real start-up (small closed basins of 10 m cells).
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sed_test_util.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "flow/flow_step_fixture.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "main/driver.h"
#include "output/dataset_reader.h"
#include "output/output.h"
#include "sediment/sed_dun2mar.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"

using namespace tqr;
using tqrtest::contains_in_order;
using tqrtest::count_of;

namespace {

float zero_level(float, float) { return 0.0f; }

std::string i8(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%8d", v);
  return b;
}

struct SedMorph : tqrtest::FlowStepTest {
  sedtest::SavedRecords saved;

  // A closed basin 2 m deep, of nx by ny cells whose widths are given (10 m by default).
  void start(const std::string& sed = "", std::vector<float> wx = std::vector<float>(5, 10.0f),
             std::vector<float> wy = std::vector<float>(3, 10.0f),
             const std::string& grain = "CONSTANT_GRAIN_SIZE 0.2 mm\n") {
    dir.write("basin_grid.cart",
              tqrtest::cart_grid_text(wx, wy, std::vector<float>(wx.size() * wy.size(), 2.0f)));
    start_run("basin.tqcards",
              "GRID_FILE \"basin_grid.cart\"\n" + tqrtest::run_cards("1") +
                  "CALC_SEDIMENT_TRANSPORT ON\n" + grain + "TRANSPORT_FORMULA VAN_RIJN\n"
                  "TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 1.0\n" + sed + "END_PARAMETERS\n",
              zero_level);
  }
  static int n() { return g_geo.ncells; }
  // Uniform flow state over every cell, dummy cells included.
  static void flow(float h, float U, int wet = 1) {
    FLOW_DEF& f = g_flow;
    for (int i = 1; i <= g_geo.ncellsD; ++i) {
      f.h(i) = h;
      f.uv(i) = U;
      f.u(i) = U;
      f.v(i) = 0.0f;
      f.iwet(i) = wet;
    }
  }
  // The bed zb(i) = z(i) as the step leaves it before avalanching: zb1 = zb, no change yet.
  static void bed(const std::function<float(int)>& z) {
    for (int i = 1; i <= n(); ++i) {
      g_geo.zb(i) = z(i);
      g_sed.zb1(i) = z(i);
      g_sed.dzb(i) = 0.0f;
    }
  }
  static double volume() {
    double v = 0.0;
    for (int i = 1; i <= n(); ++i) v += static_cast<double>(g_geo.areap(i)) * g_sed.dzb(i);
    return v;
  }
  // n time steps as the time loop takes them, with the sediment step after the flow.
  static std::string steps_with_sediment(int nsteps) {
    return tqrtest::capture_stdout([&] {
      for (int k = 0; k < nsteps; ++k) {
        TIMING();
        FLOW_IMP();
        SED_IMP();
        FLOW_UPDATE();
      }
    });
  }
  // Runs with waves: the wave fields on the flow cells and wave-induced transport arrays.
  static void waves_on() {
    g_run.couplingmode = 3;
    WAVE_FLGRID_INIT();
    SED_DEF& s = g_sed;
    s.wavesedtrans = true;
    s.Qws.resize(g_geo.ncellsD, s.nsed, 0.0f);
    s.QwsP.resize(g_geo.ncellsD, s.nsed, 0.0f);
  }
};

// ---- Avalanching ----

// Cells of one 6-cell row; the step between cells 3 and 4 is varied.
TEST_F(SedMorph, AvalanchingLeavesGentleOrGuardedFacesAlone) {
  start("USE_AVALANCHING ON\n", std::vector<float>(6, 10.0f), {10.0f});
  SED_DEF& s = g_sed;
  const float tanphi = s.reposeangle;
  ASSERT_NEAR(tanphi, std::tan(32.0 * M_PI / 180.0), 1e-6);
  struct Case {
    const char* what;
    float step;       // rise of cells 4..6 over cells 1..3, per metre of dc
    bool hard;        // cells 4..6 sit on their hard bottom
    float ghost;      // bed of the dummy cells
  } cases[] = {
      {"flat", 0.0f, false, 0.0f},
      {"inside the margin", tanphi + 0.5e-4f, false, 0.0f},
      {"higher cell on its hard bottom", 0.9f, true, 0.0f},
      {"steep towards the dummy cells only", 0.0f, false, 50.0f},
  };
  for (const Case& c : cases) {
    bed([&](int i) { return i >= 4 ? c.step * 10.0f : 0.0f; });
    for (int i = 1; i <= n(); ++i) s.hardzb(i) = c.hard ? g_geo.zb(i) : -999.0f;
    for (int i = n() + 1; i <= g_geo.ncellsD; ++i) g_geo.zb(i) = c.ghost;
    const std::vector<float> before(&g_geo.zb(1), &g_geo.zb(1) + n());
    const std::string out = tqrtest::capture_stdout([] { AVALANCHE(); });
    EXPECT_EQ(out, "") << c.what;
    for (int i = 1; i <= n(); ++i) {
      EXPECT_EQ(g_geo.zb(i), before[size_t(i - 1)]) << c.what;
      EXPECT_EQ(s.dzb(i), 0.0f) << c.what;
    }
  }
}

// Full relaxation of one steep face between equal regular cells: the first sweep brings it to
// the critical slope, the second finds nothing.
TEST_F(SedMorph, AvalanchingOneFaceWithFullRelaxationTakesTwoSweeps) {
  start("USE_AVALANCHING ON\nAVALANCHE_RELAX 1.0\n", std::vector<float>(6, 10.0f), {10.0f});
  SED_DEF& s = g_sed;
  const float tanphi = s.reposeangle;
  bed([](int i) { return i >= 4 ? 7.0f : 0.0f; });
  const std::string out = tqrtest::capture_stdout([] { AVALANCHE(); });
  const float moved = 0.5f * (0.7f - tanphi) * 10.0f;
  // Cells 3 and 4 change by +-moved; the log names the first of the larger magnitude.
  const int big = std::fabs(s.dzb(4)) > std::fabs(s.dzb(3)) ? 4 : 3;
  char last[40];
  std::snprintf(last, sizeof last, "   dzbav(%6d) = %9.5f\n", big, s.dzb(big));
  EXPECT_EQ(out, std::string(" Avalanching:  Iteration    Number\n") +
                     "                   1           1\n"
                     "                   2           0\n" + last);
  EXPECT_NEAR((g_geo.zb(4) - g_geo.zb(3)) / 10.0f, tanphi, 1e-6f);
  EXPECT_NEAR(s.dzb(3), moved, 1e-6f);
  EXPECT_NEAR(s.dzb(4), -moved, 1e-6f);
  for (int i = 1; i <= n(); ++i) EXPECT_EQ(g_geo.zb(i), s.zb1(i) + s.dzb(i)) << i;
  EXPECT_NEAR(volume(), 0.0, 1e-6 * moved * 100.0);
  // The log goes to the diagnostic file as well.
  const std::string diag = tqrtest::read_file(g_diag.dgfile);
  EXPECT_NE(diag.find(last), std::string::npos);
}

// A tall step and a tiny relaxation do not settle in 200 sweeps: the log holds iterations 1, 50,
// 100, 150 and 200 only, and the volume is kept.
TEST_F(SedMorph, AvalanchingAtTheIterationLimit) {
  start("USE_AVALANCHING ON\nAVALANCHE_RELAX 0.001\n");
  SED_DEF& s = g_sed;
  bed([](int i) { return g_geo.x(i) > 25.0f ? 20.0f : 0.0f; });
  const std::string out = tqrtest::capture_stdout([] { AVALANCHE(); });
  std::string want = " Avalanching:  Iteration    Number\n";
  for (int it : {1, 50, 100, 150, 200}) want += std::string(12, ' ') + i8(it) + "           3\n";
  EXPECT_EQ(out.substr(0, want.size()), want) << out;
  EXPECT_EQ(out.find("   dzbav("), want.size()) << out;
  EXPECT_EQ(count_of(out, "\n"), 7u);
  double moved = 0.0;
  for (int i = 1; i <= n(); ++i) moved += std::fabs(g_geo.areap(i) * s.dzb(i));
  EXPECT_GT(moved, 0.0);
  EXPECT_NEAR(volume(), 0.0, 1e-6 * moved);
}

// Cells of different areas taken as joint cells: the exchange of a steep face keeps the volume of
// the pair, and full relaxation brings the face to the critical slope.
TEST_F(SedMorph, AvalanchingBetweenJointCellsOfDifferentAreasKeepsTheVolume) {
  start("USE_AVALANCHING ON\nAVALANCHE_RELAX 1.0\n", {10.0f, 10.0f, 30.0f, 30.0f}, {10.0f});
  SED_DEF& s = g_sed;
  GEO_DEF& g = g_geo;
  g.ncelljoint = n();
  g.ncellsimple = 0;
  g.idcelljoint.resize(n(), 0);
  for (int i = 1; i <= n(); ++i) g.idcelljoint(i) = i;
  g.idcellsimple.resize(0, 0);
  const float d = g.dc(2, 2);
  ASSERT_FLOAT_EQ(d, 20.0f);
  bed([&](int i) { return i >= 3 ? 0.8f * d : 0.0f; });
  const std::string out = tqrtest::capture_stdout([] { AVALANCHE(); });
  EXPECT_TRUE(contains_in_order(out, {"           1           1\n", "           2           0\n", "   dzbav(     2)"}))
      << out;
  EXPECT_NEAR(g.areap(2) * s.dzb(2) + g.areap(3) * s.dzb(3), 0.0f, 1e-6f * g.areap(2) * s.dzb(2));
  EXPECT_GT(s.dzb(2), 0.0f);
  EXPECT_NEAR((g.zb(3) - g.zb(2)) / d, s.reposeangle, 1e-6f);
  EXPECT_EQ(s.dzb(1), 0.0f);
  EXPECT_EQ(s.dzb(4), 0.0f);
}

// Two size classes: the bed stays the previous bed plus the step's change, the class changes add
// up to it, and what slides down carries the composition of the cell it leaves, so that neither
// class gains what the other loses (the lower cells took their own composition, and the finer
// class gained a fifth of the slid volume).
TEST_F(SedMorph, AvalanchingKeepsTheBedAndClassChangesConsistent) {
  start("USE_AVALANCHING ON\n"
        "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.2 mm\nSEDIMENT_SIZE_CLASS_END\n"
        "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.4 mm\nSEDIMENT_SIZE_CLASS_END\n"
        "BED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.5\n  FRACTIONS 2 1 1\nBED_LAYER_END\n",
        std::vector<float>(5, 10.0f), std::vector<float>(3, 10.0f), "");
  SED_DEF& s = g_sed;
  ASSERT_EQ(s.nsed, 2);
  ASSERT_TRUE(s.dzbk.allocated());
  for (int i = 1; i <= n(); ++i) {
    s.zb1(i) = g_geo.x(i) > 25.0f ? 9.0f : 0.0f;
    const bool high = g_geo.x(i) > 25.0f;
    s.pbk(1)(i, 1) = high ? 0.8f : 0.1f;
    s.pbk(1)(i, 2) = high ? 0.2f : 0.9f;
    s.dzbk(i, 1) = -0.004f;
    s.dzbk(i, 2) = -0.006f;
    s.dzb(i) = -0.01f;
    g_geo.zb(i) = s.zb1(i) + s.dzb(i);
  }
  const std::string out = tqrtest::capture_stdout([] { AVALANCHE(); });
  EXPECT_NE(out.find("dzbav("), std::string::npos);
  bool changed = false;
  double cls[3] = {}, slid = 0.0;
  for (int i = 1; i <= n(); ++i) {
    EXPECT_NEAR(g_geo.zb(i), s.zb1(i) + s.dzb(i), 1e-6f) << i;
    EXPECT_NEAR(s.dzbk(i, 1) + s.dzbk(i, 2), s.dzb(i), 1e-6f) << i;
    changed = changed || std::fabs(s.dzb(i) + 0.01f) > 1e-3f;
    const double a = g_geo.areap(i);
    cls[1] += (s.dzbk(i, 1) + 0.004) * a;
    cls[2] += (s.dzbk(i, 2) + 0.006) * a;
    if (g_geo.x(i) <= 25.0f) slid += (s.dzb(i) + 0.01) * a;
  }
  EXPECT_TRUE(changed);
  EXPECT_GT(slid, 1.0);
  for (int k = 1; k <= 2; ++k) EXPECT_NEAR(cls[k], 0.0, 1.0e-5 * slid) << "class " << k;
  double fine_below = 0.0;
  for (int i = 1; i <= n(); ++i)
    if (g_geo.x(i) <= 25.0f) fine_below += (s.dzbk(i, 1) + 0.004) * g_geo.areap(i);
  EXPECT_NEAR(fine_below, 0.8 * slid, 1.0e-4 * slid);
}

// Avalanching, the wave transport divergence and the Wu and DUN2MAR capacities give the same bits
// on one thread and on four.
TEST_F(SedMorph, KernelsGiveTheSameResultsOnAnyThreadCount) {
  start("USE_AVALANCHING ON\nAVALANCHE_RELAX 0.3\n", std::vector<float>(20, 10.0f), std::vector<float>(12, 10.0f));
  SED_DEF& s = g_sed;
  GEO_DEF& g = g_geo;
  flow(2.0f, 0.7f);
  waves_on();
  for (int i = 1; i <= g.ncellsD; ++i) {
    g_flow.v(i) = 0.1f * std::sin(0.3f * float(i));
    g_wave.wunitx(i) = std::cos(0.05f * float(i));
    g_wave.wunity(i) = std::sin(0.05f * float(i));
    g_wave.waveangle(i) = 0.05f * float(i);
    g_wave.Whgt(i) = 0.5f + 0.01f * float(i % 17);
    g_wave.Wper(i) = 8.0f;
    g_wave.Wlen(i) = 40.0f;
    g_wave.Worbrep(i) = 0.3f + 0.02f * float(i % 13);
    g_wave.wavediss(i) = float(i % 7);
  }
  const int saved = omp_get_max_threads();
  std::vector<std::vector<float>> got;
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    bed([&](int i) {
      const float dx = g.x(i) - 100.0f, dy = g.y(i) - 60.0f;
      return std::sqrt(dx * dx + dy * dy) < 25.0f ? -30.0f : 0.0f;
    });
    for (int i = 1; i <= n(); ++i) s.QwsP(i, 1) = std::sin(0.7f * float(i));
    std::vector<float> r;
    tqrtest::capture_stdout([] { AVALANCHE(); });
    s.Sb.fill(0.0f);
    SED_WAVE();
    for (int i = 1; i <= n(); ++i) r.insert(r.end(), {g.zb(i), s.dzb(i), s.Sb(i, 1)});
    for (auto d : {WUCAPAC, SEDCAPAC_DUN2MAR}) {
      d();
      for (int i = 1; i <= n(); ++i) r.insert(r.end(), {s.CtstarP(i, 1), s.rsk(i, 1), s.QwsP(i, 1)});
    }
    got.push_back(r);
  }
  omp_set_num_threads(saved);
  ASSERT_EQ(got[0].size(), got[1].size());
  for (size_t k = 0; k < got[0].size(); ++k) ASSERT_EQ(got[0][k], got[1][k]) << k;
  float moved = 0.0f;
  for (int i = 1; i <= n(); ++i) moved = std::max(moved, std::fabs(got[0][size_t(3 * i - 2)]));
  EXPECT_GT(moved, 1.0f);
}

// ---- Wave-induced transport ----

// Uniform transport along +x in a closed basin: the upwave column loses, the downwave column
// gains, the rest passes it on. Dry cells, walls, open faces, faces parallel to the waves and
// exposed hard bottom change what crosses.
TEST_F(SedMorph, WaveTransportFacesAndTheirBlocks) {
  start();
  SED_DEF& s = g_sed;
  GEO_DEF& g = g_geo;
  flow(2.0f, 0.0f);
  waves_on();
  auto col = [&](int i) { return static_cast<int>(g.x(i) / 10.0f) + 1; };
  auto row = [&](int i) { return static_cast<int>(g.y(i) / 10.0f) + 1; };
  auto run = [&](float wx, float wy) {
    for (int i = 1; i <= g.ncellsD; ++i) {
      g_wave.wunitx(i) = wx;
      g_wave.wunity(i) = wy;
    }
    s.QwsP.fill(0.0f);
    for (int i = 1; i <= n(); ++i) s.QwsP(i, 1) = 1.0f;
    s.Sb.fill(0.0f);
    SED_WAVE();
  };
  // Along the waves: -0.1 (= -ds / area) at the first column, +0.1 at the last.
  run(1.0f, 0.0f);
  for (int i = 1; i <= n(); ++i) {
    const float want = col(i) == 1 ? -0.1f : col(i) == 5 ? 0.1f : 0.0f;
    EXPECT_NEAR(s.Sb(i, 1), want, 1e-7f) << i;
    EXPECT_EQ(s.Qws(i, 1), 1.0f);
  }
  // Waves along y run parallel to the x faces: those carry nothing.
  run(0.0f, 1.0f);
  for (int i = 1; i <= n(); ++i) {
    EXPECT_EQ(g_flow.acoef(2, i), 0.0f);
    EXPECT_EQ(g_flow.acoef(4, i), 0.0f);
    const float want = row(i) == 1 ? -0.1f : row(i) == 3 ? 0.1f : 0.0f;
    EXPECT_NEAR(s.Sb(i, 1), want, 1e-7f) << i;
  }
  // A dry cell in the middle: none of its faces carries anything.
  g_flow.iwet(8) = 0;
  run(1.0f, 0.0f);
  EXPECT_EQ(s.Sb(8, 1), 0.0f);
  EXPECT_NEAR(s.Sb(7, 1), 0.1f, 1e-7f);
  EXPECT_NEAR(s.Sb(9, 1), -0.1f, 1e-7f);
  g_flow.iwet(8) = 1;

  // An open east edge: the dummy cells copy the transport of the cell in front, so the edge
  // passes the transport on out of the basin, and into it with the waves reversed.
  BND_DEF& b = g_bnd;
  b.nbndstr = 1;
  b.bnd_str.resize(1);
  BND_TYPE& str = b.bnd_str(1);
  str.nbndcells = 3;
  str.cells.resize(3, 0);
  str.faces.resize(3, 2);
  for (int j = 1; j <= 3; ++j) str.cells(j) = 5 * j;
  for (float wx : {1.0f, -1.0f}) {
    run(wx, 0.0f);
    for (int j = 1; j <= 3; ++j) {
      const int c = 5 * j, gh = g.cell2cell(2, c);
      EXPECT_EQ(s.Qws(gh, 1), s.Qws(c, 1));
      EXPECT_NEAR(s.Sb(c, 1), 0.0f, 1e-7f) << wx;
      EXPECT_NEAR(s.Sb(c - 4, 1), wx > 0 ? -0.1f : 0.1f, 1e-7f) << wx;
    }
  }
  b.nbndstr = 0;

  // Cell 8 on its hard bottom: nothing crosses to its lower west neighbour (7) or to its south
  // neighbour (3), also on its hard bottom; the higher east (9) and north (13) neighbours still
  // exchange.
  s.nhardbottom = 1;
  s.idhardbottom.resize(1, 8);
  for (int i = 1; i <= g.ncellsD; ++i) s.hardzb(i) = -999.0f;
  for (int i = 1; i <= n(); ++i) g.zb(i) = -2.0f;
  g.zb(8) = s.hardzb(8) = -2.0f;
  g.zb(7) = -2.5f;
  s.hardzb(3) = -2.0f;
  run(1.0f, 0.0f);
  auto face_to = [&](int c, int nb) {
    for (int k = 1; k <= g.ncface(c); ++k)
      if (g.cell2cell(k, c) == nb) return k;
    return 0;
  };
  for (int nb : {7, 3}) {
    EXPECT_EQ(g_flow.acoef(face_to(8, nb), 8), 0.0f) << nb;
    EXPECT_EQ(g_flow.acoef(face_to(nb, 8), nb), 0.0f) << nb;
  }
  EXPECT_NE(g_flow.acoef(face_to(8, 9), 8), 0.0f);
  EXPECT_NE(g_flow.acoef(face_to(9, 8), 9), 0.0f);
  EXPECT_NEAR(s.Sb(8, 1), -0.1f, 1e-7f);  // gives east, receives nothing from the west
  EXPECT_NEAR(s.Sb(7, 1), 0.1f, 1e-7f);
  // A hard bottom still covered by sand does not block.
  g.zb(8) = -1.0f;
  run(1.0f, 0.0f);
  EXPECT_NE(g_flow.acoef(face_to(8, 7), 8), 0.0f);
}

// Transport that turns from onshore to offshore inside the basin, along an oblique wave
// direction: the divergence only moves sediment, and where the signs agree each face carries the
// transport of the cell it leaves.
TEST_F(SedMorph, WaveTransportDivergenceIsConservative) {
  start();
  SED_DEF& s = g_sed;
  GEO_DEF& g = g_geo;
  flow(2.0f, 0.0f);
  waves_on();
  for (int i = 1; i <= g.ncellsD; ++i) {
    g_wave.wunitx(i) = 0.6f;
    g_wave.wunity(i) = 0.8f;
  }
  for (int i = 1; i <= n(); ++i) s.QwsP(i, 1) = std::sin(0.9f * static_cast<float>(i)) * 2.0f;
  s.Sb.fill(0.0f);
  SED_WAVE();
  double sum = 0.0, scale = 0.0;
  for (int i = 1; i <= n(); ++i) {
    sum += static_cast<double>(g.areap(i)) * s.Sb(i, 1);
    scale += std::fabs(static_cast<double>(g.areap(i)) * s.Sb(i, 1));
  }
  EXPECT_GT(scale, 1.0);
  EXPECT_NEAR(sum, 0.0, 1e-6 * scale);

  // Two cells across one face, transport 1 and -2 meeting: what one gains the other loses.
  for (int i = 1; i <= n(); ++i) s.QwsP(i, 1) = 0.0f;
  s.QwsP(7, 1) = 1.0f;
  s.QwsP(8, 1) = -2.0f;
  for (int i = 1; i <= g.ncellsD; ++i) {
    g_wave.wunitx(i) = 1.0f;
    g_wave.wunity(i) = 0.0f;
  }
  s.Sb.fill(0.0f);
  SED_WAVE();
  EXPECT_NEAR(s.Sb(7, 1) + s.Sb(8, 1), 0.0f, 1e-7f);
  EXPECT_NEAR(std::fabs(s.Sb(7, 1)), 0.2f, 1e-7f);  // the offshore transport of 8 enters 7

  // Positive transport everywhere: each face carries the transport of the cell upwave of it.
  for (int i = 1; i <= n(); ++i) s.QwsP(i, 1) = static_cast<float>(i);
  s.Sb.fill(0.0f);
  SED_WAVE();
  for (int i = 1; i <= n(); ++i) {
    const int c = static_cast<int>(g.x(i) / 10.0f) + 1;
    const float in = c == 1 ? 0.0f : static_cast<float>(i - 1), out = c == 5 ? 0.0f : static_cast<float>(i);
    EXPECT_NEAR(s.Sb(i, 1), (in - out) * 10.0f / 100.0f, 1e-6f) << i;
  }
}

// A bed source above 50 prints five console lines per cell and class, not in the diagnostic file.
TEST_F(SedMorph, WaveTransportReportsLargeBedSources) {
  start();
  SED_DEF& s = g_sed;
  flow(2.0f, 0.0f);
  waves_on();
  for (int i = 1; i <= g_geo.ncellsD; ++i) g_wave.wunitx(i) = 1.0f;
  for (int i = 1; i <= n(); ++i) s.QwsP(i, 1) = 1000.0f;
  s.Sb.fill(0.0f);
  const std::string out = tqrtest::capture_stdout([] { SED_WAVE(); });
  EXPECT_EQ(count_of(out, "acoef(k,i) "), 3u) << out;  // the three cells of the last column
  EXPECT_TRUE(contains_in_order(out, {"acoef(k,i) ", "pbk(i,ks,1)", "Qws(i,ks)", "Ctk(i,ks)", "Ctkstar(i,ks)"}));
  EXPECT_EQ(count_of(out, "\n"), 15u);
  EXPECT_NEAR(s.Sb(5, 1), 100.0f, 1e-3f);
  const std::string diag = tqrtest::read_file(g_diag.dgfile);
  EXPECT_EQ(diag.find("acoef(k,i)"), std::string::npos);
}

// Formulas that give no potential wave transport leave the bed source as it was.
TEST_F(SedMorph, WaveTransportOfOtherFormulasLeavesTheBedSource) {
  start();
  SED_DEF& s = g_sed;
  flow(2.0f, 0.8f);
  waves_on();
  for (int i = 1; i <= g_geo.ncellsD; ++i) {
    g_wave.wunitx(i) = 1.0f;
    g_wave.Worb(i) = 0.5f;
    g_wave.Worbrep(i) = 0.5f;
    g_wave.Wper(i) = 8.0f;
  }
  s.Sb.fill(0.3f);
  for (auto d : {SEDCAPAC_VANRIJN, SEDCAPAC_SOULSBY, WUCAPAC}) {
    d();
    SED_WAVE();
    for (int i = 1; i <= n(); ++i) ASSERT_EQ(s.Sb(i, 1), 0.3f);
  }
}

// Lund-VANT with onshore transport only (no undertow) in still water: the steps move sand
// along the wave direction, from the first column to the last.
TEST_F(SedMorph, LundVantWaveTransportMovesSandAlongTheWaves) {
  start("TRANSPORT_FORMULA LUND-VANT\nWAVE_INDUCED_SED_TRANS ON\nMORPH_ACCEL_FACTOR 10\n");
  SED_DEF& s = g_sed;
  GEO_DEF& g = g_geo;
  waves_on();
  s.bedslope = false;  // the bed source is then cleared in every iteration
  s.wavfacsusoff = s.wavfacbedoff = 0.0f;
  for (int i = 1; i <= g.ncellsD; ++i) {
    g_wave.Whgt(i) = g_wave.Whgt2(i) = 1.2f;
    g_wave.Wper(i) = 8.0f;
    g_wave.Wlen(i) = 35.0f;
    g_wave.Worb(i) = g_wave.Worbrep(i) = 0.6f;
    g_wave.wunitx(i) = 1.0f;
    g_wave.wavediss(i) = 20.0f;
  }
  steps_with_sediment(2);
  for (int i = 1; i <= n(); ++i) ASSERT_GT(s.QwsP(i, 1), 0.0f) << i;
  double west = 0.0, east = 0.0;
  for (int i = 1; i <= n(); ++i) {
    const int c = static_cast<int>(g.x(i) / 10.0f) + 1;
    if (c == 1) west += s.dzb(i);
    if (c == 5) east += s.dzb(i);
    EXPECT_GT(s.Qws(i, 1), 0.0f);
  }
  EXPECT_LT(west, 0.0);
  EXPECT_GT(east, 0.0);
  EXPECT_GT(east, west);

  // The sediment solution file gets the transport and its vector along the waves.
  OUTPUT_TIME_LIST& l = g_out.outlist(kSED);
  l.on = true;
  l.listno = 1;
  l.ntimes = 1;
  l.times = Array1<double>(1, 0.0);
  l.itime = 1;
  l.file = (dir.path() / "waves_sed.h5").string();
  g_time.timehrs = 0.0f;
  g_time.timesec8 = 0.0;
  bool flag = false;
  tqrtest::capture_stdout([&] { WRITE_OUTPUT_VOQA(flag); });
  const tqrtest::Dataset on = tqrtest::read_dataset(l.file, "Simulation/Wave_Sed_Trans_Onshore", 1);
  const tqrtest::Dataset vec = tqrtest::read_dataset(l.file, "Simulation/Wave_Sed_Trans", 2);
  ASSERT_EQ(on.status, 0);
  ASSERT_EQ(vec.status, 0);
  ASSERT_EQ(on.first_step.size(), size_t(n()));
  ASSERT_EQ(vec.first_step.size(), size_t(2 * n()));
  double sum = 0.0, want = 0.0;
  for (int i = 1; i <= n(); ++i) want += s.Qws(i, 1);
  for (size_t k = 0; k < on.first_step.size(); ++k) {
    sum += on.first_step[k];
    EXPECT_EQ(vec.first_step[2 * k], on.first_step[k]);
    EXPECT_EQ(vec.first_step[2 * k + 1], 0.0f);
  }
  EXPECT_NEAR(sum, want, 1e-5 * want);
}

// Constant waves: the orbital velocity with the height limited by depth and kd capped at 20.
TEST_F(SedMorph, ConstantWaveOrbitalVelocity) {
  start();
  WAVE_DEF& w = g_wave;
  const float pi = 3.14159265f;
  w.whgtconst = 1.0f;
  w.wperconst = 8.0f;
  struct Case { float d, H; bool deep; } cases[] = {{1.0f, 0.78f, false}, {3.0f, 1.0f, false}, {2000.0f, 1.0f, true}};
  for (const Case& c : cases) {
    flow(c.d, 0.0f);
    UPDATE_CONST_WAVE();
    const float L0 = g_flow.grav * 64.0f / 2.0f / pi;
    const float L = L0 * std::pow(std::tanh(std::pow(2.0f * pi * c.d / L0, 0.75f)), 0.66667f);
    const float kd = c.deep ? 20.0f : 2.0f * pi * c.d / L;
    if (!c.deep) {
      ASSERT_LT(kd, 20.0f);
    }
    EXPECT_NEAR(w.Worb(1), pi * c.H / (8.0f * std::sinh(kd)), 1e-5f * w.Worb(1)) << c.d;
  }
  w.whgtconst = 0.0f;
  UPDATE_CONST_WAVE();
  EXPECT_EQ(w.Worb(1), 0.0f);
}

// ---- Erosion at dry cells ----

// The centre cell 8 of the basin erodes 0.01 m; dry neighbours above it take their shares.
TEST_F(SedMorph, ErosionHandedToHigherDryCells) {
  start();
  SED_DEF& s = g_sed;
  GEO_DEF& g = g_geo;
  struct Case {
    const char* what;
    std::vector<std::pair<int, float>> dry;  // neighbour and its slope above cell 8
    float keep;                              // dzb left to cell 8
    std::vector<float> got;                  // dzb of the dry neighbours
  } cases[] = {
      {"one at 0.35", {{9, 0.35f}}, -0.0075f, {-0.0025f}},
      {"one at 0.35, one at 0.1", {{9, 0.35f}, {7, 0.1f}}, -0.00875f, {-0.00125f, 0.0f}},
      {"two steep", {{9, 0.5f}, {3, 0.8f}}, -0.005f, {-0.0025f, -0.0025f}},
      {"one at 0.04", {{9, 0.04f}}, -0.01f, {0.0f}},
  };
  for (const Case& c : cases) {
    flow(2.0f, 0.0f);
    for (int i = 1; i <= n(); ++i) {
      g.zb(i) = s.zb1(i) = -2.0f;
      s.dzb(i) = 0.0f;
    }
    s.dzb(8) = -0.01f;
    g.zb(8) = s.zb1(8) + s.dzb(8);
    for (auto [nb, slope] : c.dry) {
      g_flow.iwet(nb) = 0;
      g.zb(nb) = s.zb1(nb) = g.zb(8) + slope * 10.0f;
    }
    const double v0 = volume();
    const std::string out = tqrtest::capture_stdout([] { SED_DRY(); });
    EXPECT_NEAR(s.dzb(8), c.keep, 1e-8f) << c.what;
    EXPECT_FLOAT_EQ(g.zb(8), s.zb1(8) + s.dzb(8)) << c.what;
    for (size_t r = 0; r < c.dry.size(); ++r) {
      const int nb = c.dry[r].first;
      EXPECT_NEAR(s.dzb(nb), c.got[r], 1e-8f) << c.what << " " << nb;
      EXPECT_FLOAT_EQ(g.zb(nb), s.zb1(nb) + s.dzb(nb)) << c.what;
    }
    EXPECT_NEAR(volume(), v0, 1e-6 * std::fabs(v0)) << c.what;
    if (c.dry[0].second <= 0.05f) {
      EXPECT_EQ(out, "") << c.what;
      continue;
    }
    char dz[20];
    std::snprintf(dz, sizeof dz, "%13.2E", c.got[0] < 0.0f ? std::min(c.got[0], c.got.back()) : 0.0f);
    const std::string want = "  Erosion of dry cells:\n    Number of wet cells with reduced erosion:      1\n"
                             "    Number of dry cells with erosion:              " + std::to_string(c.dry.size()) +
                             "\n    Maximum erosion of dry cell:             " + dz + " m\n";
    EXPECT_EQ(out, want) << c.what;
    EXPECT_EQ(out.find("Problem distributing"), std::string::npos);
  }
}

// A dry cell between two eroding wet cells takes both shares; wet cells that deposit and dry
// cells never give.
TEST_F(SedMorph, ErosionOfDryCellsAddsUpAndOnlyWetErodingCellsGive) {
  start();
  SED_DEF& s = g_sed;
  GEO_DEF& g = g_geo;
  flow(2.0f, 0.0f);
  for (int i = 1; i <= n(); ++i) {
    g.zb(i) = s.zb1(i) = -2.0f;
    s.dzb(i) = 0.0f;
  }
  s.dzb(7) = s.dzb(9) = -0.01f;
  s.dzb(3) = 0.01f;   // deposits
  s.dzb(13) = -0.01f;
  g_flow.iwet(13) = 0;  // dry
  g_flow.iwet(8) = 0;
  g.zb(8) = s.zb1(8) = 5.0f;  // steep above 3, 7, 9 and 13, also after 7 has given
  const double v0 = volume();
  const std::string out = tqrtest::capture_stdout([] { SED_DRY(); });
  EXPECT_NEAR(s.dzb(8), -0.01f, 1e-8f);  // half of each wet cell's erosion
  EXPECT_NEAR(s.dzb(7), -0.005f, 1e-8f);
  EXPECT_NEAR(s.dzb(9), -0.005f, 1e-8f);
  EXPECT_EQ(s.dzb(3), 0.01f);
  EXPECT_EQ(s.dzb(13), -0.01f);
  EXPECT_NEAR(volume(), v0, 1e-6 * std::fabs(v0));
  EXPECT_NE(out.find("    Number of wet cells with reduced erosion:      2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("    Number of dry cells with erosion:              1\n"), std::string::npos) << out;
}

// A volume that does not balance (shares far beyond the erosion lose float precision) warns and
// still applies the shares.
TEST_F(SedMorph, ErosionOfDryCellsWarnsWhenTheVolumeDoesNotBalance) {
  start();
  SED_DEF& s = g_sed;
  GEO_DEF& g = g_geo;
  flow(2.0f, 0.0f);
  for (int i = 1; i <= n(); ++i) {
    g.zb(i) = s.zb1(i) = -2.0f;
    s.dzb(i) = 0.0f;
  }
  s.dzb(8) = -0.0123f;
  g_flow.iwet(9) = 0;
  g.zb(9) = 8.0f;
  s.dryerosfrac = 3.3e7f;
  const std::string out = tqrtest::capture_stdout([] { SED_DRY(); });
  EXPECT_TRUE(contains_in_order(out, {" WARNING: Problem distributing erosion at dry cells\n",
                                      " i =            8\n", " volorig,volnew,volsum,volbal = "}))
      << out;
  EXPECT_NE(out.find("  Erosion of dry cells:"), std::string::npos);
  EXPECT_GT(s.dzb(8), 0.0f);
  const std::string diag = tqrtest::read_file(g_diag.dgfile);
  EXPECT_NE(diag.find("Problem distributing erosion at dry cells"), std::string::npos);
}

// ---- Wu et al. capacity ----

namespace {

// Settings of the Wu cases: 0.3 mm sand on a 0.3 mm bed.
void wu_setup() {
  SED_DEF& s = g_sed;
  s.icapac = 5;
  const int nD = g_geo.ncellsD;
  for (Array1<float>* a : {&s.d50, &s.d90, &g_fric.coefman, &g_fric.cfrict, &g_fric.taub})
    if (a->size() != nD) a->resize(nD, 0.0f);
  for (int i = 1; i <= nD; ++i) {
    s.d50(i) = 3.0e-4f;
    s.d90(i) = 6.0e-4f;
    g_fric.coefman(i) = 0.02f;
    g_fric.cfrict(i) = 0.003f;
    g_fric.taub(i) = 2.0f;
  }
  s.diam(1) = 3.0e-4f;
  s.wsfall(1) = 0.04f;
  s.cmax = 200.0f;
  s.scalebed = s.scalesus = 1.0f;
}

struct WuRef {
  double taucr, sr;
};
WuRef wu_ref() {
  const SED_DEF& s = g_sed;
  const double d = s.diam(1);
  return {0.03 * (s.rhosed - g_flow.rhow) * g_flow.grav * d, std::sqrt(double(s.sgm1g) * d * d * d)};
}

}  // namespace

TEST_F(SedMorph, WuCapacityWithoutWaves) {
  start();
  SED_DEF& s = g_sed;
  g_run.couplingmode = 2;
  wu_setup();
  const WuRef r = wu_ref();
  const double hmin = g_flow.hmin;
  // Hand values: grain Manning n' = d50^(1/6) / 20 against n, suspended load from the total stress.
  auto want = [&](double h, double U, double n) {
    const double np = std::pow(3.0e-4, 1.0 / 6.0) / 20.0;
    const double qb = 0.0053 * r.sr * std::pow(std::max(std::pow(np / n, 1.5) * 2.0 / r.taucr - 1.0, 0.0), 2.2);
    const double qs = 2.62e-5 * r.sr * std::pow(std::max(2.0 / r.taucr - 1.0, 0.0) * U / 0.04, 1.74);
    return std::pair<double, double>(std::min(s.rhosed * (qb + qs) / (std::max(h, 3.0 * hmin) * U + 1e-15), 200.0),
                                     qs / (qb + qs));
  };
  struct Case { float h, U, n; } cases[] = {
      {2.0f, 1.0f, 0.02f}, {0.5f * float(hmin), 1.0f, 0.02f}, {3.0f * float(hmin), 1.0f, 0.02f},
      {2.0f, 1.0f, 0.005f},  // n' above n: more bed load, not capped
      {2.0f, 1.0f, 0.0f},    // a zero Manning coefficient counts as 1e-6
  };
  for (const Case& c : cases) {
    flow(c.h, c.U);
    g_fric.coefman.fill(c.n);
    WUCAPAC();
    const auto [ct, rs] = want(c.h, c.U, c.n == 0.0f ? 1e-6 : c.n);
    EXPECT_NEAR(s.CtstarP(4, 1), ct, 1e-4 * ct) << c.h << " " << c.n;
    EXPECT_NEAR(s.rsk(4, 1), rs, 1e-4) << c.h << " " << c.n;
  }
  flow(0.5f * float(hmin), 1.0f);
  WUCAPAC();
  const float shallow = s.CtstarP(4, 1);
  flow(3.0f * float(hmin), 1.0f);
  WUCAPAC();
  EXPECT_EQ(s.CtstarP(4, 1), shallow);
  // Dry: no capacity and no suspended share.
  flow(2.0f, 1.0f, 0);
  WUCAPAC();
  EXPECT_EQ(s.CtstarP(4, 1), 0.0f);
  EXPECT_EQ(s.rsk(4, 1), 0.0f);
  // Below the critical stress: nothing.
  flow(2.0f, 1.0f);
  g_fric.coefman.fill(0.02f);
  g_fric.taub.fill(0.1f);
  WUCAPAC();
  EXPECT_EQ(s.CtstarP(4, 1), 0.0f);
}

TEST_F(SedMorph, WuCapacityWithWaves) {
  start();
  SED_DEF& s = g_sed;
  waves_on();
  wu_setup();
  const WuRef r = wu_ref();
  const double rhow = g_flow.rhow, pi = M_PI;
  WAVE_DEF& w = g_wave;
  auto waves = [&](float Uw, float T, float angle) {
    for (int i = 1; i <= g_geo.ncellsD; ++i) {
      w.Worbrep(i) = Uw;
      w.Wper(i) = T;
      w.waveangle(i) = angle;
    }
  };
  const double np = std::pow(3.0e-4, 1.0 / 6.0) / 20.0;
  const double fcg = 2.0 * 0.003 * std::pow(std::min(np / 0.02, 1.0), 1.5);

  // No orbital motion: A = 0.01 m, the weight w is 1 and both half-cycles see the current alone.
  waves(0.0f, 8.0f, 0.0f);
  flow(2.0f, 1.0f);
  WUCAPAC();
  {
    const double qbc = 0.0053 * std::pow(std::max(0.5 * rhow * fcg / r.taucr - 1.0, 0.0), 2.2) * 0.5;
    const double qb = 2.0 * qbc * r.sr;
    const double tauc = rhow * 0.003;
    const double qs = 2.62e-5 * r.sr * std::pow(std::max(tauc / r.taucr - 1.0, 0.0) / 0.04, 1.74);
    const double ct = s.rhosed * (qb + qs) / 2.0;
    EXPECT_NEAR(s.CtstarP(4, 1), ct, 1e-4 * ct);
    EXPECT_NEAR(s.rsk(4, 1), qs / (qb + qs), 1e-4);
  }

  // Waves across the current: equal half-cycle stresses at angles beta = atan(Uwc / U) on either
  // side, so the net bed load is 2 qbc cos(beta). The suspended part is switched off here.
  s.scalesus = 0.0f;
  waves(1.0f, 8.0f, float(pi / 2));
  flow(2.0f, 0.5f);
  WUCAPAC();
  {
    const double U = 0.5, Uw = 1.0, Uwc = Uw / std::sqrt(2.0), Uc = std::sqrt(U * U + Uwc * Uwc);
    const double A = Uw * 8.0 / (2.0 * pi);
    const double fwg = 0.237 * std::pow(A / (3.0 * 6.0e-4), -0.52);
    const double wt = U * U / (U * U + 0.5 * Uw * Uw);
    const double fcw = wt * fcg + (1.0 - wt) * fwg;
    const double qbc = 0.0053 * std::pow(0.5 * rhow * fcw * Uc * Uc / r.taucr - 1.0, 2.2) * 0.5;
    const double qb = 2.0 * qbc * (U / Uc) * r.sr;
    const double ct = s.rhosed * qb / (2.0 * U);
    EXPECT_NEAR(s.CtstarP(4, 1), ct, 2e-4 * ct);
    EXPECT_EQ(s.rsk(4, 1), 0.0f);
  }
  s.scalesus = 1.0f;

  // n' above n: the wave branch caps the ratio at 1 (n' = 0.0129 here).
  g_fric.coefman.fill(0.001f);
  WUCAPAC();
  const float capped = s.CtstarP(4, 1);
  g_fric.coefman.fill(0.005f);
  WUCAPAC();
  EXPECT_EQ(s.CtstarP(4, 1), capped);
  g_fric.coefman.fill(0.02f);
  WUCAPAC();
  EXPECT_LT(s.CtstarP(4, 1), capped);

  // Strong waves, no current: bed load over a zero denominator hits the cap; no suspended load.
  waves(2.0f, 8.0f, 0.3f);
  flow(2.0f, 0.0f);
  WUCAPAC();
  EXPECT_EQ(s.CtstarP(4, 1), s.cmax);
  EXPECT_EQ(s.rsk(4, 1), 0.0f);
  // Dry.
  flow(2.0f, 1.0f, 0);
  WUCAPAC();
  EXPECT_EQ(s.CtstarP(4, 1), 0.0f);
  EXPECT_EQ(s.rsk(4, 1), 0.0f);
}

// ---- DUN2MAR capacity ----

TEST(Dun2mar, QuadratureWeightsAndProbabilities) {
  const Dun2marQuadrature& q = dun2mar_quadrature();
  double ws = 0.0, wb = 0.0;
  for (float v : q.ws) ws += v;
  for (float v : q.wb) wb += v;
  EXPECT_NEAR(ws, 0.99025, 2e-5);
  EXPECT_NEAR(wb, 1.00025, 2e-5);
  EXPECT_FLOAT_EQ(q.ts[0], -5.0f);
  EXPECT_FLOAT_EQ(q.ts[99], 5.0f);
  EXPECT_FLOAT_EQ(q.tb[0], -5.0f);
  EXPECT_FLOAT_EQ(q.tb[100], 5.0f);
  // No orbital motion: every point has the mean current.
  float Df, Ps, Pb;
  GET_CSDF(-0.6f, 0.8f, 0.0f, 0.4f, 0.0f, 0.0f, Df);
  EXPECT_NEAR(Df, 10.0 * ws, 1e-5);
  PROB_SUSLOAD(-0.6f, 0.8f, 0.0f, 0.4f, 0.0f, 0.02f, Ps);  // (0.01)^(1/3) = 0.215 > 0.02
  EXPECT_NEAR(Ps, ws, 1e-5);
  PROB_SUSLOAD(-0.6f, 0.8f, 0.0f, 0.4f, 0.0f, 0.3f, Ps);
  EXPECT_EQ(Ps, 0.0f);
  PROB_BEDLOAD(0.0f, 8.0f, 2.65f, 2.0e-4f, 1.0f, 0.0f, Pb);
  EXPECT_EQ(Pb, 0.0f);
  // Strong orbital motion: all but the points near t = 0 move the bed.
  PROB_BEDLOAD(2.0f, 8.0f, 2.65f, 2.0e-4f, 0.0f, 0.0f, Pb);
  EXPECT_GT(Pb, 0.9f);
  EXPECT_LT(Pb, wb);
}

TEST_F(SedMorph, Dun2marCapacity) {
  start();
  SED_DEF& s = g_sed;
  waves_on();
  s.icapac = 6;
  s.wsfall(1) = 0.02f;
  WAVE_DEF& w = g_wave;
  const double ws = 0.99025;  // weight sum (checked above)
  auto waves = [&](float H, float diss) {
    for (int i = 1; i <= g_geo.ncellsD; ++i) {
      w.Whgt(i) = H;
      w.Wper(i) = 8.0f;
      w.Wlen(i) = 40.0f;
      w.waveangle(i) = 0.0f;
      w.wavediss(i) = diss;
    }
  };
  const double rel = s.rhosed / 1000.0;
  g_flow.us.resize(g_geo.ncellsD, 0.0f);
  g_flow.vs.resize(g_geo.ncellsD, 0.0f);
  // No waves on a wet cell: Df = 10 U^3 x the weight sum, suspension certain, no bed load.
  waves(0.0f, 0.0f);
  flow(2.0f, 1.0f);
  s.rsk.fill(0.3f);
  SEDCAPAC_DUN2MAR();
  const double Vs = ws * (2.0 * s.effb * 10.0 * ws) / ((rel - 1.0) * 9810.0 * 0.02);
  EXPECT_NEAR(s.CtstarP(4, 1), s.rhosed * Vs / 2.0, 1e-3 * s.rhosed * Vs / 2.0);
  EXPECT_EQ(s.rsk(4, 1), 1.0f);
  EXPECT_EQ(s.QwsP(4, 1), -s.slp * 0.0f);  // no bed load, no return flow
  // A negative breaking dissipation counts as 0.
  const float none = s.CtstarP(4, 1);
  waves(0.0f, -50.0f);
  SEDCAPAC_DUN2MAR();
  EXPECT_EQ(s.CtstarP(4, 1), none);
  // Shallow water with strong breaking: beyond cmax, not capped.
  waves(0.5f, 5000.0f);
  flow(0.3f, 0.2f);
  SEDCAPAC_DUN2MAR();
  EXPECT_GT(s.CtstarP(4, 1), s.cmax);
  // QwsP: onshore bed load minus the suspended load of the return flow.
  waves(1.0f, 10.0f);
  flow(2.0f, 0.0f);
  g_flow.us.fill(0.0f);
  g_flow.vs.fill(0.0f);
  SEDCAPAC_DUN2MAR();
  const float bedload = s.QwsP(4, 1);
  EXPECT_GT(bedload, 0.0f);
  g_flow.us.fill(0.6f);
  g_flow.vs.fill(0.8f);
  SEDCAPAC_DUN2MAR();
  EXPECT_NEAR(s.QwsP(4, 1), bedload - s.slp * 1.0f * 2.0f * s.CtstarP(4, 1), 1e-5f * bedload);
  EXPECT_LT(s.QwsP(4, 1), 0.0f);
  // Dry cell: no capacity, all suspended, QwsP kept.
  flow(2.0f, 0.0f, 0);
  s.QwsP.fill(7.0f);
  SEDCAPAC_DUN2MAR();
  EXPECT_EQ(s.CtstarP(4, 1), 0.0f);
  EXPECT_EQ(s.rsk(4, 1), 1.0f);
  EXPECT_EQ(s.QwsP(4, 1), 7.0f);
}

}  // namespace
