// The surface roller and the wave-current bed stress in real coupled runs: a small plane 1:50 beach
// that serves as wave grid and flow grid, with the wave model's breaking dissipation on (the
// roller feeds on it). Console and summary of a program run, the roller against the same run
// without it, the roller mass flux, thread independence, a forced divergence, and the
// wave-current models on the bed stress.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "flow/flow_step_fixture.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "main/driver.h"
#include "roller/roller.h"
#include "steering/steer_def.h"
#include "steering/wave_fields.h"
#include "support/stored_water.h"
#include "support/test_support.h"
#include "utilities/run_def.h"
#include "waves/wavemodel.h"

using namespace tqr;
using tqrtest::contains_in_order;

namespace {

// A plane beach of ni x nj cells of 5 m, h0 deep at x = 0 and 0.1 m shallower per column.
struct Beach {
  int ni = 40, nj = 8;
  float h0 = 3.0f;
  int dirbin = 21;          // spectral direction bin: 17 is normal incidence, 21 is 20 degrees
  std::string energy = "20.0";  // spectral density of the one 0.10 Hz bin
  bool lateral_xshore = false;  // cross-shore strings on the first and last rows
  bool offshore_level = true;   // a level string held at 0 on the offshore edge
  std::string duration = "0.5 hrs", steering = "0.25 hrs", step = "30 sec", ramp = "0.25 hrs";
  int threads = 0;
  std::string extra;

  float depth(int i) const { return h0 - 0.1f * static_cast<float>(i - 1); }

  void write(const tqrtest::TempDir& dir) const {
    std::vector<float> wx(ni, 5.0f), wy(nj, 5.0f), d;
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) d.push_back(depth(i));
    dir.write("beach_grid.cart", tqrtest::cart_grid_text(wx, wy, d));
    std::ostringstream dep;
    dep << ni << " " << nj << " 5.0\n";
    for (int j = 0; j < nj; ++j)
      for (int i = 1; i <= ni; ++i) dep << depth(i) << (i < ni ? " " : "\n");
    dir.write("beach.dep", dep.str());
    std::ostringstream spc;
    spc << "5 35\n0.08 0.09 0.10 0.11 0.12\n";
    for (int k = 1; k <= 40; ++k) {
      spc << k << " 0.0 0.0 0.10 0.0\n";
      for (int v = 0; v < 175; ++v) spc << (v == 70 + dirbin ? energy : "0.0") << ((v + 1) % 7 == 0 ? "\n" : " ");
    }
    dir.write("beach.spc", spc.str());
    dir.write("beach.opt", "TQR_WAVE_STD 2\nWV_BREAKING_OUTPUT DISSIPATION_VALUES\nEND_PARAMETERS\n");
    dir.write("beach.sim", "TQR       0.0 0.0 0.0\nOPTS  beach.opt\nDEP   beach.dep\nSPEC  beach.spc\n");
    auto bid = [](const std::vector<int>& cells) {
      std::ostringstream o;
      o << "1\n" << cells.size() << "\n";
      for (size_t k = 0; k < cells.size(); ++k) o << cells[k] << (k + 1 < cells.size() ? " " : "\n");
      return o.str();
    };
    std::vector<int> off, south, north;
    for (int j = 0; j < nj; ++j) off.push_back(1 + j * ni);
    for (int i = 1; i <= ni; ++i) {
      south.push_back(i);
      north.push_back(i + (nj - 1) * ni);
    }
    dir.write("off.bid", bid(off));
    std::string cards = "GRID_FILE \"beach_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nWAVE_SIM_FILE \"beach.sim\"\n"
                        "STEERING_INTERVAL " + steering + "\nHYDRO_TIMESTEP " + step + "\nSIMULATION_DURATION " +
                        duration + "\nRAMP_DURATION " + ramp + "\nMANNINGS_N_CONSTANT 0.025\n";
    if (offshore_level)
      cards += "BOUNDARY_BEGIN\n  CELLSTRING \"off.bid\" 1\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n  WSE_END\nBOUNDARY_END\n";
    if (lateral_xshore) {
      dir.write("s.bid", bid(south));
      dir.write("n.bid", bid(north));
      cards += "CROSS-SHORE_CELLSTRING \"s.bid\" 1\nCROSS-SHORE_CELLSTRING \"n.bid\" 1\n";
    }
    if (threads > 0) cards += "NUM_THREADS " + std::to_string(threads) + "\n";
    dir.write("run.tqcards", cards + extra + "END_PARAMETERS\n");
  }
};

struct RollerCoupled : tqrtest::FlowStepTest {
  ROL_DEF saved_rol = g_rol;
  void TearDown() override {
    g_rol = saved_rol;
    tqrtest::FlowStepTest::TearDown();
  }
  std::string start(const Beach& b) {
    b.write(dir);
    return tqrtest::start_case("run.tqcards", nullptr);
  }
  // n steps of the time loop with the wave update.
  static std::string run_steps(int n) {
    return tqrtest::capture_stdout([&] {
      for (int s = 0; s < n; ++s) {
        TIMING();
        WAVE_EVAL();
        FLOW_IMP();
        FLOW_UPDATE();
      }
    });
  }
  // Flow cell at column i, row j.
  static int cell_at(int i, int j) {
    const float x = 5.0f * (static_cast<float>(i) - 0.5f), y = 5.0f * (static_cast<float>(j) - 0.5f);
    for (int c = 1; c <= g_geo.ncells; ++c)
      if (std::fabs(g_geo.x(c) - x) < 1.0e-3f && std::fabs(g_geo.y(c) - y) < 1.0e-3f) return c;
    return 0;
  }
};

// Progress lines of every roller solve in a console text: iteration numbers in order.
std::vector<std::vector<int>> roller_iterations(const std::string& out) {
  std::vector<std::vector<int>> solves;
  const std::vector<std::string> lines = tqrtest::split_lines(out);
  bool in = false;
  for (const std::string& l : lines) {
    if (l.find("Iteration  Error") != std::string::npos) {
      solves.emplace_back();
      in = true;
    } else if (l.find("*** Roller Finished ****") != std::string::npos) {
      in = false;
    } else if (in) {
      int it = 0;
      double e = 0.0;
      if (std::sscanf(l.c_str(), "%d %lf", &it, &e) == 2) solves.back().push_back(it);
    }
  }
  return solves;
}

}  // namespace

TEST(RollerCoupledProgram, RollerRunPrintsEachSolveAndTheSummary) {
  tqrtest::TempDir dir;
  Beach b;
  b.extra = "ROLLER ON\n";
  b.write(dir);
  const tqrtest::RunResult r = tqrtest::run_tqr2d(dir.path().string(), {"run.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  // Labels from column 2, values from column 40.
  auto line = [](std::string label, const std::string& value) {
    label.resize(38, ' ');
    return " " + label + value + "\n";
  };
  EXPECT_TRUE(contains_in_order(
      r.out, {line("Roller Model:", "ON"), line("  Mass Flux:", "OFF"), line("  Dissipation Coefficient:", "0.10"),
              line("  Wave Breaking Efficiency:", "1.00"), line("  Courant Number:", "0.50"),
              line("  Transport Scheme:", "UPWIND1")}))
      << r.out;
  // One solve per transfer of wave results, each announced, counted and closed.
  const size_t transfers = tqrtest::count_of(r.out, " Starting wave-to-flow interpolation");
  EXPECT_GE(transfers, 3u);
  EXPECT_EQ(tqrtest::count_of(r.out, "\n\n *** Starting Roller ****\n Iteration  Error\n"), transfers);
  EXPECT_EQ(tqrtest::count_of(r.out, " *** Roller Finished ****\n\n"), transfers);
  EXPECT_EQ(r.out.find("Roller Model Divergent"), std::string::npos);
  EXPECT_EQ(r.out.find("computes no breaking dissipation"), std::string::npos);
  const auto solves = roller_iterations(r.out);
  ASSERT_EQ(solves.size(), transfers);
  for (const auto& s : solves) {
    ASSERT_GE(s.size(), 2u);
    EXPECT_EQ(s.front(), 1);
    EXPECT_GE(s.back(), 20);
    for (size_t k = 1; k + 1 < s.size(); ++k) EXPECT_EQ(s[k] % 50, 0) << s[k];
  }
  // The line layout: three blanks, the iteration in 4 columns, two blanks, the error in 12.
  const size_t at = r.out.find(" Iteration  Error\n");
  ASSERT_NE(at, std::string::npos);
  const std::string first = r.out.substr(at + 18, r.out.find('\n', at + 18) - at - 18);
  EXPECT_EQ(first.size(), 1u + 3 + 4 + 2 + 12) << first;  // the console's leading blank
  EXPECT_EQ(first.substr(0, 8), "       1");
  EXPECT_NE(first.find("E+"), std::string::npos);
  // The diagnostic file repeats the solve.
  const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
  EXPECT_EQ(tqrtest::count_of(diag, "*** Starting Roller ****"), transfers);
}

TEST_F(RollerCoupled, RollerDelaysTheForcingShorewardWithoutCreatingMomentum) {
  // The same beach, uniform alongshore, with and without the roller: last quarter hour's means on
  // the middle row.
  struct Result {
    std::vector<double> fy, v;
  };
  auto run = [&](bool roller) {
    Beach b;
    b.lateral_xshore = true;
    b.duration = "1 hrs";
    b.steering = "0.5 hrs";
    b.extra = roller ? "ROLLER ON\n" : "";
    start(b);
    run_steps(90);
    Result r;
    r.fy.assign(b.ni, 0.0);
    r.v.assign(b.ni, 0.0);
    const int j = b.nj / 2, n = 30;
    for (int s = 0; s < n; ++s) {
      run_steps(1);
      for (int i = 1; i <= b.ni; ++i) {
        const int c = cell_at(i, j);
        if (g_flow.iwet(c) != 1) continue;
        r.fy[i - 1] += g_wave.wavestry(c) / n;
        r.v[i - 1] += g_flow.v(c) / n;
      }
    }
    return r;
  };
  const Result plain = run(false);
  EXPECT_FALSE(g_rol.rolflag);
  const Result rol = run(true);
  ASSERT_TRUE(g_rol.rolflag);
  float emax = 0.0f;
  for (int c = 1; c <= g_geo.ncells; ++c) emax = std::max(emax, g_wave.rolenergy(c));
  EXPECT_GT(emax, 1.0f);
  // Alongshore forcing summed over the row: the roller moves it and adds none.
  double s0 = 0.0, s1 = 0.0;
  size_t p0 = 0, p1 = 0;
  for (size_t i = 0; i < plain.fy.size(); ++i) {
    s0 += plain.fy[i];
    s1 += rol.fy[i];
    if (plain.v[i] > plain.v[p0]) p0 = i;
    if (rol.v[i] > rol.v[p1]) p1 = i;
  }
  ASSERT_GT(s0, 1.0e-4) << s0;
  // What the sum loses is the roller force not applied where the depth is under 0.5 m (the taper),
  // while the roller still holds energy there: the last five wet columns of this short beach.
  EXPECT_NEAR(s1 / s0, 1.0, 0.15) << s0 << " " << s1;
  // The current runs with the waves and its peak does not move seaward.
  EXPECT_GT(plain.v[p0], 0.05);
  EXPECT_GT(rol.v[p1], 0.05);
  EXPECT_GE(p1, p0) << plain.v[p0] << " " << rol.v[p1];
}

TEST_F(RollerCoupled, RollerMassFluxRaisesTheWaveMassFluxAtTheBreakers) {
  auto us_profile = [&](const std::string& extra) {
    Beach b;
    b.extra = "WAVE_MASS_FLUX ON\n" + extra;
    start(b);
    run_steps(30);
    std::vector<float> us;
    for (int i = 1; i <= b.ni; ++i) us.push_back(g_flow.us(cell_at(i, 4)));
    return us;
  };
  const std::vector<float> plain = us_profile("ROLLER ON\n");
  const std::vector<float> with = us_profile("ROLLER ON\nROLLER_MASS_FLUX ON\n");
  // Breaker cells: where the roller holds energy.
  int larger = 0;
  for (size_t i = 0; i < plain.size(); ++i) {
    const int c = cell_at(static_cast<int>(i) + 1, 4);
    if (g_wave.rolenergy(c) > 1.0f && g_flow.iwet(c) == 1) {
      EXPECT_GT(with[i], plain[i]) << i;
      ++larger;
    }
  }
  EXPECT_GT(larger, 2);
}

// The breaking dissipation handed to the flow, summed across the surf zone, is the energy flux the
// waves bring in (W/m2 over a row against W/m at the offshore edge).
TEST_F(RollerCoupled, TransferredDissipationBalancesTheIncomingEnergyFlux) {
  Beach b;
  start(b);
  const STEER_DEF& s = g_steer;
  const float rho = g_flow.rhow, g = g_flow.grav;
  const int j = 4;
  double dsum = 0.0;
  for (int i = 1; i <= s.niwav; ++i) dsum += s.wdisswav(i, j) * 5.0;
  // Offshore edge (column 2, inside the smoothing): shallow-water group velocity as a bound.
  const float H = s.whgtwav(2, j), h = b.depth(2);
  const double flux = rho * g * H * H / 8.0 * std::sqrt(g * h) * s.wunitxwav(2, j);
  ASSERT_GT(flux, 100.0);
  EXPECT_GT(dsum, 0.3 * flux) << dsum << " " << flux;
  EXPECT_LT(dsum, 1.2 * flux) << dsum << " " << flux;
}

// A coupled run whose flow model reads the breaking dissipation (its output, the roller, the
// breaking term of the eddy viscosity, a transport formula that takes the breaking turbulence)
// has the wave model compute it although its options file asks for no dissipation output: the
// start-up says so, naming the settings and both files, and the flow receives the same
// dissipation as with the option. A run that reads none computes none.
TEST_F(RollerCoupled, DissipationTheFlowUsesIsComputedWhateverTheWaveOptions) {
  struct Case {
    std::string extra;
    std::string opts;  // wave options between the header and END_PARAMETERS
    std::string why;   // what the start-up names; empty: no message
    int same_as;       // the case whose dissipation field this one receives, -1 for its own
  };
  const std::string sed = "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2 mm\nEDDY_VISCOSITY_BREAKING 0\n";
  const std::vector<Case> cases = {
      {"ROLLER ON\n", "WV_BREAKING_OUTPUT DISSIPATION_VALUES\n", "", -1},
      {"ROLLER ON\n", "", "ROLLER and EDDY_VISCOSITY_BREAKING", 0},
      {"ROLLER ON\nWAVE_DISS_OUTPUT ON\n", "", "WAVE_DISSIPATION_OUTPUT, ROLLER and EDDY_VISCOSITY_BREAKING", 0},
      {"WAVE_DISSIPATION_OUTPUT ON\n", "WV_BREAKING_OUTPUT DISSIPATION_VALUES\n", "", -1},
      {"WAVE_DISSIPATION_OUTPUT ON\nEDDY_VISCOSITY_BREAKING 0\n", "WV_BREAKING_OUTPUT BREAKING_INDICES\n",
       "WAVE_DISSIPATION_OUTPUT", 3},
      // The default turbulence model with its default breaking coefficient.
      {"", "", "EDDY_VISCOSITY_BREAKING", 3},
      {"TURBULENCE_MODEL FALCONER\n", "", "EDDY_VISCOSITY_BREAKING", 3},
      {sed + "TRANSPORT_FORMULA LUND-VANT\n", "", "TRANSPORT_FORMULA LUND-VANT", 3},
      {sed + "TRANSPORT_FORMULA VAN_RIJN\n", "", "", -1},
      {"EDDY_VISCOSITY_BREAKING 0\n", "", "", -1},
      {"TURBULENCE_MODEL CONSTANT\n", "", "", -1}};
  std::vector<std::vector<float>> diss;
  for (const Case& c : cases) {
    Beach b;
    b.extra = c.extra;
    b.write(dir);
    dir.write("beach.opt", std::string("TQR_WAVE_STD 2\n") + c.opts + "END_PARAMETERS\n");
    const std::string out = tqrtest::start_case("run.tqcards", nullptr);
    const std::string head = "The wave model computes the breaking dissipation for the flow model";
    if (c.why.empty()) {
      EXPECT_EQ(out.find(head), std::string::npos) << c.extra << c.opts;
    } else {
      EXPECT_TRUE(contains_in_order(out, {head, std::string("  Used by ") + c.why + " in run.tqcards",
                                          "  Not asked for by the wave options file beach.opt (WV_BREAKING_OUTPUT "}))
          << c.extra << out;
    }
    std::vector<float> d;
    for (int j = 1; j <= g_steer.njwav; ++j)
      for (int i = 1; i <= g_steer.niwav; ++i) d.push_back(g_steer.wdisswav(i, j));
    diss.push_back(d);
  }
  for (size_t k = 0; k < cases.size(); ++k) {
    float dmax = 0.0f;
    for (float v : diss[k]) dmax = std::max(dmax, std::fabs(v));
    if (cases[k].why.empty() && cases[k].opts.empty()) {
      EXPECT_EQ(dmax, 0.0f) << "a run that reads no dissipation computes none: " << cases[k].extra;
    } else {
      EXPECT_GT(dmax, 1.0f) << cases[k].extra << cases[k].opts;  // the breakers dissipate
    }
    if (cases[k].same_as >= 0) {
      EXPECT_EQ(diss[k], diss[static_cast<size_t>(cases[k].same_as)]) << cases[k].extra;
    }
  }
}

TEST_F(RollerCoupled, RollerMassFluxWithoutTheRollerWarnsOnceInCoupledRuns) {
  Beach b;
  b.extra = "WAVE_MASS_FLUX ON\nROLLER_MASS_FLUX ON\n";
  std::string out = start(b);
  out += run_steps(20);
  EXPECT_EQ(tqrtest::count_of(out, "WARNING: Roller mass flux turned on but roller model turned off"), 1u) << out;
  EXPECT_TRUE(contains_in_order(out, {"Roller mass flux turned on but roller model turned off",
                                      "  Ignoring roller mass flux."}));
  EXPECT_FALSE(g_rol.rollermassflux);
}

TEST_F(RollerCoupled, ForcedDivergenceKeepsTheWaveModelsForcingForThatCycle) {
  Beach b;
  b.extra = "ROLLER ON\n";
  start(b);
  // The coordinates are released after the roller took its widths; every later solve runs on the
  // widths alone.
  EXPECT_EQ(g_steer.xwav.size(), 0);
  EXPECT_EQ(g_steer.ywav.size(), 0);
  EXPECT_EQ(g_rol.dxwavfwd.size(), g_steer.niwav);
  EXPECT_EQ(g_rol.dywavcen.size(), g_steer.njwav);
  // The wave model's own forcing and dissipation at the next transfer, without the roller. A
  // negative dissipation coefficient feeds the roller from its own energy: the sweep's change
  // grows from iteration to iteration.
  const float disscoef = g_rol.roldisscoef;
  g_rol.roldisscoef = -0.1f;
  const std::string out = run_steps(1);
  EXPECT_TRUE(contains_in_order(out, {"*** Starting Roller ****", "Iteration  Error", "       1",
                                      "      50", "WARNING: Roller Model Divergent",
                                      "  Roller Stresses Ignored", "*** Roller Finished ****",
                                      " Wave-to-flow interpolation complete"}))
      << out;
  const STEER_DEF& s = g_steer;
  const WAVEMODEL_DEF& wm = g_wm;
  int checked = 0;
  for (int i = 1; i <= s.niwav; ++i) {
    EXPECT_FLOAT_EQ(s.wstrxwav(i, 4), wm.wmfx(i, 4)) << i;
    EXPECT_FLOAT_EQ(s.wstrywav(i, 4), wm.wmfy(i, 4)) << i;
    if (wm.wmdiss(i, 4) != 0.0f) ++checked;
  }
  EXPECT_GT(checked, 2);
  // The flow goes on and the next cycle's roller is used again.
  g_rol.roldisscoef = disscoef;
  const std::string more = run_steps(31);
  EXPECT_GE(tqrtest::count_of(more, "*** Roller Finished ****"), 1u);
  EXPECT_EQ(more.find("Roller Model Divergent"), std::string::npos);
  for (int c = 1; c <= g_geo.ncells; ++c) ASSERT_TRUE(std::isfinite(g_flow.u(c))) << c;
}

TEST_F(RollerCoupled, OneAndFourThreadsGiveIdenticalFlowAfterTwoCycles) {
  std::vector<float> ref;
  for (int threads : {1, 4}) {
    Beach b;
    b.extra = "ROLLER ON\nWAVE_MASS_FLUX ON\nROLLER_MASS_FLUX ON\nWAVE_CURRENT_MEAN_STRESS DATA13\n";
    b.threads = threads;
    start(b);
    omp_set_num_threads(threads);
    run_steps(32);  // past the transfers at 0 and 15 minutes
    std::vector<float> f;
    for (int c = 1; c <= g_geo.ncells; ++c)
      for (float v : {g_flow.u(c), g_flow.v(c), g_flow.p(c), g_wave.rolenergy(c), g_fric.taub(c)}) f.push_back(v);
    if (ref.empty()) {
      ref = f;
      continue;
    }
    ASSERT_EQ(f.size(), ref.size());
    for (size_t k = 0; k < f.size(); ++k) ASSERT_EQ(f[k], ref[k]) << k;
  }
  omp_set_num_threads(1);
}

// Wave-current bed stress on the surf zone: DATA13 and QUAD both run, differ from each other,
// and each balances the alongshore forcing with its own combined velocity on a beach that is
// uniform alongshore (cross-shore strings at both lateral rows).
TEST_F(RollerCoupled, WaveCurrentModelsBalanceTheAlongshoreForcing) {
  std::vector<float> taub_quad;
  for (const char* model : {"QUAD", "DATA13"}) {
    Beach b;
    b.lateral_xshore = true;
    b.duration = "2 hrs";
    b.steering = "0.5 hrs";
    b.extra = std::string("WAVE_CURRENT_MEAN_STRESS ") + model + "\n";
    const std::string out = start(b);
    EXPECT_NE(out.find(std::string("Wave-Curr Bttm Shear Stress Model:") + model), std::string::npos) << model;
    run_steps(200);
    // Time means over the last 40 steps on the middle row.
    const int j = b.nj / 2;
    std::vector<double> fr(b.ni, 0.0), ws(b.ni, 0.0), tb(b.ni, 0.0);
    const int nmean = 40;
    for (int s = 0; s < nmean; ++s) {
      run_steps(1);
      for (int i = 1; i <= b.ni; ++i) {
        const int c = cell_at(i, j);
        if (g_flow.iwet(c) != 1) continue;
        fr[i - 1] += g_fric.cfrict(c) * g_fric.uelwc(c) * g_flow.v(c) / nmean;
        ws[i - 1] += g_wave.wavestry(c) / nmean;
        tb[i - 1] += g_fric.taub(c) / nmean;
      }
    }
    double sf = 0.0, sw = 0.0;
    for (int i = 0; i < b.ni; ++i) {
      sf += fr[i];
      sw += ws[i];
    }
    ASSERT_GT(sw, 1.0e-4) << model;
    EXPECT_NEAR(sf / sw, 1.0, 0.05) << model;
    if (taub_quad.empty()) {
      taub_quad.assign(tb.begin(), tb.end());
    } else {
      // Over the surf zone (positive alongshore forcing) the two models' stresses differ.
      int differ = 0;
      for (int i = 0; i < b.ni; ++i)
        if (ws[i] > 1.0e-4 && std::fabs(tb[i] - taub_quad[i]) > 0.02 * std::max(taub_quad[i], 1.0e-6f)) ++differ;
      EXPECT_GT(differ, 2);
    }
  }
}

namespace {
// Longshore current of the analytic balance of bed friction and breaking forcing on a 1:50 beach
// (Longuet-Higgins 1970, with the model's friction and breaking):
//   cd V sqrt(V^2 + 0.65 um^2) = 5/16 g^1.5 gr^2 h^1.5 tan(beta) sin(th0) / c0,
//   um = gs/2 sqrt(g h), cd = g n^2 / h^(1/3), gs = H/h of the inner surf zone,
// at still depth h, for 10 s waves at 20 degrees at the offshore edge of depth h0, Manning n 0.025.
// The one-bin spectrum is a single wave train: the wave model takes its height as the train's
// root-mean-square height (energy g H^2 / 8), so gr = gs (a random sea of significant height H
// would have gr = gs / sqrt 2 and half the forcing).
double analytic_current(double h, double gs, double h0) {
  const double g = 9.81, T = 10.0, pi = std::acos(-1.0), sigma = 2.0 * pi / T;
  double k = sigma / std::sqrt(g * h0);
  for (int it = 0; it < 200; ++it) k = sigma * sigma / (g * std::tanh(k * h0));
  const double c0 = sigma / k, theta0 = 20.0 * pi / 180.0, n = 0.025, slope = 0.02;
  const double cd = g * n * n / std::cbrt(h), um = gs / 2.0 * std::sqrt(g * h);
  const double rhs = 5.0 / 16.0 * std::pow(g, 1.5) * gs * gs * std::pow(h, 1.5) * slope * std::sin(theta0) / c0;
  double lo = 0.0, hi = 5.0;
  for (int it = 0; it < 60; ++it) {
    const double m = 0.5 * (lo + hi);
    (cd * m * std::sqrt(m * m + 0.65 * um * um) > rhs ? hi : lo) = m;
  }
  return lo;
}

// Mean of H/h over the columns of still depth 0.7 to 1.3 m (0.1 m per column from h0).
double inner_breaking_ratio(const std::vector<double>& hgt, float h0) {
  auto column = [h0](double h) { return 1 + static_cast<int>(std::lround((h0 - h) / 0.1)); };
  double sum = 0.0;
  int n = 0;
  for (int i = column(1.3); i <= column(0.7); ++i, ++n) sum += hgt[i - 1] / (h0 - 0.1 * (i - 1));
  return sum / n;
}
}  // namespace

// Manual check on the full example beach (120 x 161 cells, 10 m at the offshore edge, 20 degrees,
// cross-shore strings on both lateral rows, 6 h, steering 0.5 h, 30 s steps; a few CPU minutes
// each, so disabled): prints the last hour's means on the middle row. Run with
// --gtest_also_run_disabled_tests --gtest_filter='*FullBeach*'.
namespace {
void full_beach(RollerCoupled& t, const std::string& extra, bool xshore = true) {
  Beach b;
  b.ni = 120;
  b.nj = 161;
  b.h0 = 10.0f;
  b.energy = "71.62";  // the example's spectrum
  b.lateral_xshore = xshore;
  b.duration = "6 hrs";
  b.steering = "0.5 hrs";
  b.ramp = "1 hrs";
  b.threads = 2;
  b.extra = extra;
  t.start(b);
  const int j = 81, nmean = 120;
  t.run_steps(720 - nmean);
  std::vector<double> fr(b.ni, 0.0), ws(b.ni, 0.0), v(b.ni, 0.0), hgt(b.ni, 0.0), dis(b.ni, 0.0), tb(b.ni, 0.0);
  for (int s = 0; s < nmean; ++s) {
    t.run_steps(1);
    for (int i = 1; i <= b.ni; ++i) {
      const int c = RollerCoupled::cell_at(i, j);
      if (g_flow.iwet(c) != 1) continue;
      fr[i - 1] += g_fric.cfrict(c) * g_fric.uelwc(c) * g_flow.v(c) / nmean;
      ws[i - 1] += g_wave.wavestry(c) / nmean;
      v[i - 1] += g_flow.v(c) / nmean;
      hgt[i - 1] += g_wave.Whgt(c) / nmean;
      dis[i - 1] += g_wave.wavediss(c) / nmean;
      tb[i - 1] += g_fric.taub(c) / nmean;
    }
  }
  double sf = 0.0, sw = 0.0;
  int vpeak = 1, hpeak = 1, dpeak = 1, shore = 1;
  for (int i = 1; i <= b.ni; ++i) {
    sf += fr[i - 1];
    sw += ws[i - 1];
    if (v[i - 1] > v[vpeak - 1]) vpeak = i;
    if (hgt[i - 1] > hgt[hpeak - 1]) hpeak = i;
    if (dis[i - 1] > dis[dpeak - 1]) dpeak = i;
    if (g_flow.iwet(RollerCoupled::cell_at(i, j)) == 1) shore = i;
  }
  std::printf("%s sum cfrict*uelwc*v %.5g sum wavestry %.5g ratio %.3f\n", extra.c_str(), sf, sw, sf / sw);
  std::printf("v peak %.3f at %d (h %.2f), height peak %.3f at %d, dissipation peak at %d, shore %d\n",
              v[vpeak - 1], vpeak, b.depth(vpeak), hgt[hpeak - 1], hpeak, dpeak, shore);
  // Inner surf zone against the analytic balance.
  const double gs = inner_breaking_ratio(hgt, b.h0);
  for (double h : {0.7, 1.0, 1.3}) {
    const int i = 1 + static_cast<int>(std::lround((b.h0 - h) / 0.1));
    std::printf("h %.1f: v %.3f, analytic %.3f (breaking ratio %.3f)\n", h, v[i - 1], analytic_current(h, gs, b.h0), gs);
  }
  for (int i = 60; i <= shore; i += (i < 84 ? 4 : 1))
    std::printf("  i %3d h %5.2f H %.3f v %.3f taub %.3f Fy %.5f\n", i, b.depth(i), hgt[i - 1], v[i - 1], tb[i - 1],
                ws[i - 1]);
}
}  // namespace

TEST_F(RollerCoupled, DISABLED_FullBeachQuad) { full_beach(*this, "WAVE_CURRENT_MEAN_STRESS QUAD\n"); }
TEST_F(RollerCoupled, DISABLED_FullBeachData13) { full_beach(*this, "WAVE_CURRENT_MEAN_STRESS DATA13\n"); }
TEST_F(RollerCoupled, DISABLED_FullBeachRoller) { full_beach(*this, "ROLLER ON\n"); }
TEST_F(RollerCoupled, DISABLED_FullBeachRollerClosedEnds) { full_beach(*this, "ROLLER ON\n", false); }

// The longshore current of the inner surf zone within 35 % of the analytic balance, on a reduced
// beach: 50 x 6 cells of 5 m, 4 m deep at the offshore edge, waves of 10 s at 20 degrees there,
// cross-shore strings on both lateral rows, Manning n 0.025, the quadratic wave-current stress;
// means over the last half hour of 1.5 h on the middle row at still depths 0.7, 1.0 and 1.3 m.
TEST_F(RollerCoupled, SurfZoneCurrentFollowsTheAnalyticBalance) {
  Beach b;
  b.ni = 50;
  b.nj = 6;
  b.h0 = 4.0f;
  b.energy = "100.0";  // 1.18 m at the offshore edge
  b.lateral_xshore = true;
  b.duration = "1.5 hrs";
  b.steering = "0.5 hrs";
  b.ramp = "0.25 hrs";
  b.extra = "WAVE_CURRENT_MEAN_STRESS QUAD\n";
  start(b);
  const int nmean = 60;
  run_steps(180 - nmean);
  const int j = b.nj / 2;
  std::vector<double> v(b.ni, 0.0), hgt(b.ni, 0.0);
  for (int s = 0; s < nmean; ++s) {
    run_steps(1);
    for (int i = 1; i <= b.ni; ++i) {
      const int c = cell_at(i, j);
      v[i - 1] += g_flow.v(c) / nmean;
      hgt[i - 1] += g_wave.Whgt(c) / nmean;
    }
  }
  // The breaking ratio of the inner surf zone from the run itself.
  const double gs = inner_breaking_ratio(hgt, b.h0);
  EXPECT_GT(gs, 0.6);
  EXPECT_LT(gs, 0.9);
  for (double h : {0.7, 1.0, 1.3}) {
    const double analytic = analytic_current(h, gs, b.h0);
    const double model = v[static_cast<size_t>(std::lround((b.h0 - h) / 0.1))];
    EXPECT_GT(model, 0.65 * analytic) << "h " << h;
    EXPECT_LT(model, 1.35 * analytic) << "h " << h;
  }
}

// Coupled beaches keep their water. A closed beach (no open boundary, 40 x 8 cells, 3 m at the
// offshore edge) whose wave set-up floods land above the starting level: the water of the model
// stays what it was, dry cells keep no negative water (before, each flooding cell lost its bed
// height of water). The beach of the longshore current with cross-shore strings on both lateral
// rows: the water changes by what crossed the boundaries, to 1e-4 of the volume exchanged
// through them, and the printed storage is that change.
TEST_F(RollerCoupled, CoupledBeachesKeepTheirWater) {
  struct Case {
    const char* name;
    Beach beach;
    int steps;
  };
  Beach closed;
  closed.energy = "100.0";
  closed.offshore_level = false;
  closed.duration = "1 hrs";
  Beach longshore;
  longshore.ni = 50;
  longshore.nj = 6;
  longshore.h0 = 4.0f;
  longshore.energy = "100.0";
  longshore.lateral_xshore = true;
  longshore.duration = "1.5 hrs";
  longshore.steering = "0.5 hrs";
  longshore.extra = "WAVE_CURRENT_MEAN_STRESS QUAD\n";
  // The same with a wind of 25 m/s along the shore (such runs once stopped as divergent).
  Beach gale = longshore;
  gale.extra += "WIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\n";
  dir.write("speed.xys", "XYS 1 2 \"speed\"\n0 25\n10 25\n");
  dir.write("dir.xys", "XYS 1 2 \"dir\"\n0 180\n10 180\n");
  for (Beach* b : {&closed, &longshore, &gale}) b->extra += "WATER_VOLUME_BALANCE ON\n";
  const Case cases[] = {{"closed beach", closed, 120},
                        {"longshore current, cross-shore strings", longshore, 180},
                        {"longshore current, cross-shore strings, 25 m/s wind", gale, 180}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.beach);
    auto water = [] { return tqrtest::stored_water(); };
    const double w0 = water();
    double exchanged = 0.0;
    int flooded = 0;
    size_t repeats = 0;
    for (int s = 0; s < c.steps; ++s) {
      repeats += tqrtest::count_of(run_steps(1), "Time Step Reduced");
      for (int k = 1; k <= g_bnd.nbndstr; ++k) {
        const BND_TYPE& str = g_bnd.bnd_str(k);
        for (int j = 1; j <= str.nbndcells; ++j)
          exchanged += std::fabs(static_cast<double>(g_flow.flux(str.faces(j), str.cells(j))) * g_time.dtime8);
      }
      int now = 0;
      for (int i = 1; i <= g_geo.ncells; ++i) now += g_flow.iwet(i) == 1 && g_geo.zb(i) > 0.0f;
      flooded = std::max(flooded, now);
    }
    EXPECT_EQ(repeats, 0u) << "every step converged at the first attempt";
    for (int i = 1; i <= g_geo.ncells; ++i) EXPECT_GE(g_flow.hheld(i), 0.0f) << "cell " << i;
    const double change = water() - w0;
    std::printf("%s: water %.1f m3, change %.4f, exchanged %.1f, printed storage %.4f, efflux %.4f, added %.4f, "
                "flooded %d\n",
                c.name, w0, change, exchanged, static_cast<double>(g_flow.volstore),
                static_cast<double>(g_flow.volbndout), g_flow.volfilm, flooded);
    EXPECT_GE(flooded, c.beach.nj) << "the set-up flooded land above the starting level";
    if (!c.beach.offshore_level && !c.beach.lateral_xshore) {
      EXPECT_EQ(exchanged, 0.0);
      EXPECT_NEAR(change, g_flow.volfilm, 1.0e-6 * w0);
      EXPECT_NEAR(g_flow.volstore, change, 1.0e-6 * w0);
    } else {
      EXPECT_GT(exchanged, 1.0e3);
      EXPECT_NEAR(change, -static_cast<double>(g_flow.volbndout) + g_flow.volfilm, 1.0e-4 * exchanged);
      EXPECT_NEAR(g_flow.volstore, change, 1.0e-4 * exchanged);
    }
  }
}
