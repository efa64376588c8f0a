// Coupled and dataset-driven wave runs: the flow-to-wave and wave-to-flow transfers on a real
// coupled start-up (a small plane beach that serves as wave grid and flow grid), the tide value
// against the boundary evaluation, the smoothing passes, the per-step time interpolation, ramp
// and depth limits, dataset records with their time units, and a coupled run through several
// steering cycles.
#include <hdf5.h>
#include <omp.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "io/voqa_datasets.h"
#include "main/driver.h"
#include "modeldata/voqa_calls.h"
#include "output/dataset_writers.h"
#include "roller/roller.h"
#include "steering/steer_def.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/run_def.h"
#include "waves/wavemodel.h"

using namespace tqr;
using tqrtest::contains_in_order;

namespace {

constexpr int kNi = 30, kNj = 8;
constexpr float kDx = 5.0f;

// Still-water depth of column i (1-based): 2 m offshore falling 0.1 m per cell, dry from i = 22.
float beach_depth(int i) { return 2.0f - 0.1f * static_cast<float>(i - 1); }

std::string beach_grid() {
  std::vector<float> wx(kNi, kDx), wy(kNj, kDx), d;
  for (int j = 1; j <= kNj; ++j)
    for (int i = 1; i <= kNi; ++i) d.push_back(beach_depth(i));
  return tqrtest::cart_grid_text(wx, wy, d);
}

// The wave model's depth file: rows from the top (j = nj) down.
std::string wave_depths() {
  std::ostringstream o;
  o << kNi << " " << kNj << " " << kDx << "\n";
  for (int j = 0; j < kNj; ++j) {
    for (int i = 1; i <= kNi; ++i) o << beach_depth(i) << (i < kNi ? " " : "\n");
  }
  return o.str();
}

// `n` records of a 10 s spectrum from the normal direction (5 frequencies x 35 directions).
std::string spectra(int n) {
  std::ostringstream o;
  o << "5 35\n0.08 0.09 0.10 0.11 0.12\n";
  for (int k = 1; k <= n; ++k) {
    o << k << " 0.0 0.0 0.10 0.0\n";
    for (int v = 0; v < 175; ++v) o << (v == 87 ? "20.0" : "0.0") << ((v + 1) % 7 == 0 ? "\n" : " ");
  }
  return o.str();
}

std::string offshore_string() {
  std::ostringstream o;
  o << "1\n" << kNj << "\n";
  for (int j = 0; j < kNj; ++j) o << 1 + j * kNi << (j + 1 < kNj ? " " : "\n");
  return o.str();
}

struct Coupled : tqrtest::FlowStepTest {
  void write_case(const std::string& extra) {
    dir.write("beach_grid.cart", beach_grid());
    dir.write("beach.dep", wave_depths());
    dir.write("beach.opt", "TQR_WAVE_STD 2\nEND_PARAMETERS\n");
    dir.write("beach.spc", spectra(12));
    dir.write("beach.sim", "TQR       0.0 0.0 0.0\nOPTS  beach.opt\nDEP   beach.dep\nSPEC  beach.spc\n");
    dir.write("beach.bid", offshore_string());
    dir.write("run.tqcards",
              "GRID_FILE \"beach_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nWAVE_SIM_FILE \"beach.sim\"\nSTEERING_INTERVAL 60 sec\n"
              "HYDRO_TIMESTEP 10 sec\nSIMULATION_DURATION 0.1 hrs\nRAMP_DURATION 0.01 hrs\n"
              "MANNINGS_N_CONSTANT 0.025\nBOUNDARY_BEGIN\n  CELLSTRING \"beach.bid\" 1\n  HARMONIC_BEGIN\n"
              "    HARMONIC 28.984 0.5 120.0\n  HARMONIC_END\nBOUNDARY_END\n" +
                  extra);
  }
  std::string start_coupled(const std::string& extra = "") {
    write_case(extra);
    return tqrtest::start_case("run.tqcards", nullptr);
  }
  // n steps of the time loop with the wave update.
  static std::string coupled_steps(int n) {
    return tqrtest::capture_stdout([&] {
      for (int s = 0; s < n; ++s) {
        TIMING();
        WAVE_EVAL();
        FLOW_IMP();
        FLOW_UPDATE();
      }
    });
  }
  // Flow cell whose centre is wave point (i, j).
  static int cell_at(int i, int j) {
    const float x = kDx * (static_cast<float>(i) - 0.5f), y = kDx * (static_cast<float>(j) - 0.5f);
    for (int c = 1; c <= g_geo.ncells; ++c)
      if (std::fabs(g_geo.x(c) - x) < 1.0e-3f && std::fabs(g_geo.y(c) - y) < 1.0e-3f) return c;
    return 0;
  }
  // Every flow cell wet with kinematic pressure p and current (u, v); no wave mass flux.
  static void flow_state(float level, float u, float v) {
    FLOW_DEF& f = g_flow;
    for (long c = 1; c <= g_geo.ncellsD; ++c) {
      f.iwet(c) = 1;
      f.p(c) = level * f.grav;
      f.u(c) = u;
      f.v(c) = v;
      f.us(c) = f.vs(c) = 0.0f;
      g_wave.wetsteer(c) = 1;
    }
  }
};

TEST_F(Coupled, StartUpRunsTheWaveModelAndHandsItsHeightsToTheFlowCells) {
  const std::string out = start_coupled();
  EXPECT_TRUE(contains_in_order(out, {"Calculating flow-to-wave interpolation coefficients",
                                      "Calculating wave-to-flow interpolation coefficients",
                                      " Starting wave-to-flow interpolation\n", "  imod=  0\n",
                                      "  Wave index = ", " Wave-to-flow interpolation complete\n",
                                      "*** Finished TQR-Wave Run ***", "*** Starting TQR-Flow Run ***"}))
      << out;
  ASSERT_EQ(g_run.couplingmode, 3);
  EXPECT_EQ(g_steer.steercycle, 1);
  EXPECT_EQ(g_wave.wavetime1, 0.0f);
  EXPECT_EQ(g_wave.wavetime2, 0.0f);
  // The wave grid coincides with the flow cells: weight 1 at every centre.
  float hmax = 0.0f;
  for (int j = 1; j <= kNj; ++j)
    for (int i = 1; i <= kNi; ++i) {
      const int c = cell_at(i, j);
      ASSERT_GT(c, 0) << i << "," << j;
      EXPECT_NEAR(g_wave.Whgt2(c), std::max(g_wm.wmhgt(i, j), 0.0f), 1.0e-4f) << i << "," << j;
      EXPECT_EQ(g_wave.Whgt1(c), g_wave.Whgt2(c));
      hmax = std::max(hmax, g_wave.Whgt2(c));
    }
  EXPECT_GT(hmax, 0.2f);
  EXPECT_LT(hmax, 2.0f);
  // Cold start: the ramp is 0, the heights start at 0 while the period comes from the wave model.
  const int c = cell_at(5, 4);
  EXPECT_EQ(g_wave.Whgt(c), 0.0f);
  EXPECT_GT(g_wave.Wper(c), 5.0f);
}

TEST_F(Coupled, AFileThatIsNoCacheUnderACacheNameIsKeptAndStopsTheRun) {
  // The first start writes both caches; a second start reads them back.
  start_coupled();
  // The case runs in its own folder, the caches' folder.
  const std::string fl = "Intpcoef_flwav.bin", wf = "Intpcoef_wavfl.bin";
  auto put = [&](const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  };
  const std::string flcache = tqrtest::read_file(fl), wfcache = tqrtest::read_file(wf);
  ASSERT_FALSE(flcache.empty());
  ASSERT_FALSE(wfcache.empty());
  EXPECT_TRUE(contains_in_order(start_coupled(), {"Reading flow-to-wave interpolation coefficients",
                                                  "Reading wave-to-flow interpolation coefficients"}));

  // A cache whose grids no longer fit is rebuilt in its place; a file this program did not write
  // under a cache's name (a text, a few bytes, another binary) stays as it was.
  const std::string foreign[] = {"notes on the survey\n", "ab", std::string("\x04\0\0\0\x07\0\0\0\x08\0\0\0", 12)};
  for (const std::string& name : {fl, wf})
    for (const std::string& text : foreign) {
      put(fl, flcache);
      put(wf, wfcache);
      put(name, text);
      write_case("");
      g_run = RUN_DEF{};
      STEERING_DEFAULT();
      tqrtest::keep_cartesian_grid("run.tqcards");
      std::istringstream in;
      const std::string out = tqrtest::stop_text([&] {
        GET_COM_ARG({"run.tqcards", "--non-interactive"}, in);
        g_run.flowon = true;
        SOLUTION_SCHEME_OPTION();
        PRESTART();
      });
      EXPECT_TRUE(contains_in_order(out, {"The interpolation coefficient file would overwrite a file this program did not write: " + name,
                                          "it is kept"}))
          << out;
      EXPECT_EQ(tqrtest::read_file(name), text) << name;
    }
  // An empty file, left by an interrupted write, is rebuilt.
  put(fl, "");
  put(wf, wfcache);
  EXPECT_TRUE(contains_in_order(start_coupled(), {"Calculating flow-to-wave interpolation coefficients",
                                                  "Reading wave-to-flow interpolation coefficients"}));
  EXPECT_EQ(tqrtest::read_file(fl), flcache);
}

TEST_F(Coupled, SteeringCyclesRunAtEachIntervalAndTheHeightsBlendBetweenRuns) {
  start_coupled();
  // The first step passes wavetime2 = 0 and runs the model for 60 s.
  std::string out = coupled_steps(1);
  EXPECT_TRUE(contains_in_order(
      out, {"*** TQR-Flow run successful ***", " Starting flow-to-wave interpolation\n",
            "   wse(wave_time,wave_grid) = wse(flow_time,flow_grid)", "            + tide(wave_time) - tide(flow_time)",
            "   tide(flow_time) = ", "   vel(wave_time,wave_grid) = vel(flow_time,flow_grid)",
            "*** Starting TQR-Wave run ***", "*** TQR-Wave run successful ***",
            " Starting wave-to-flow interpolation\n", "  imod=", "  Wave index = ",
            " Wave-to-flow interpolation complete\n", "*** Starting TQR-Flow Run ***"}))
      << out;
  EXPECT_EQ(g_steer.steercycle, 2);
  EXPECT_EQ(g_wave.wavetime2, 60.0f);
  // Steps at 20 .. 60 s start nothing (60 s equals wavetime2); 70 s starts the next run.
  out = coupled_steps(5);
  EXPECT_EQ(out.find("*** Starting TQR-Wave run ***"), std::string::npos);
  EXPECT_EQ(g_time.timesec, 60.0f);
  out = coupled_steps(1);
  EXPECT_EQ(tqrtest::count_of(out, "*** Starting TQR-Wave run ***"), 1u);
  EXPECT_EQ(g_steer.steercycle, 3);
  EXPECT_EQ(g_wave.wavetime1, 60.0f);
  EXPECT_EQ(g_wave.wavetime2, 120.0f);
  // After the ramp, the height lies between the two runs around its time (wet cells).
  coupled_steps(2);
  int checked = 0;
  for (int c = 1; c <= g_geo.ncells; ++c) {
    if (g_flow.iwet(c) != 1) continue;
    const float lo = std::min(g_wave.Whgt1(c), g_wave.Whgt2(c)), hi = std::max(g_wave.Whgt1(c), g_wave.Whgt2(c));
    if (hi > 0.88f * g_flow.h(c)) continue;  // limited by depth
    EXPECT_GE(g_wave.Whgt(c), lo - 1.0e-6f) << c;
    EXPECT_LE(g_wave.Whgt(c), hi + 1.0e-6f) << c;
    ++checked;
  }
  EXPECT_GT(checked, 20);
  // Each transfer: the new height is the wave model's at the coinciding centres.
  for (int i = 1; i <= kNi; ++i) {
    const int c = cell_at(i, 3);
    EXPECT_NEAR(g_wave.Whgt2(c), std::max(g_wm.wmhgt(i, 3), 0.0f), 1.0e-4f) << i;
  }
}

TEST_F(Coupled, FlowToWaveTransferFollowsTheOptions) {
  start_coupled();
  STEER_DEF& s = g_steer;
  const int ni = s.niwav, nj = s.njwav;
  auto covered = [&](int i, int j) { return s.covwav(i, j) > 0.0f; };
  auto quiet_setwave = [] { tqrtest::capture_stdout([] { SETWAVE(); }); };

  // wseopt 1: the flow level, divided back by gravity.
  flow_state(0.5f, 0.0f, 0.0f);
  s.wseopt = 1;
  quiet_setwave();
  int n = 0;
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i)
      if (covered(i, j)) {
        EXPECT_NEAR(s.etawav(i, j), 0.5f, 1.0e-6f) << i << "," << j;
        EXPECT_EQ(g_wm.wmeta(i, j), s.etawav(i, j));
        ++n;
      }
  EXPECT_GT(n, 100);

  // wseopt 3: plus the tide change, at every point that is not dried.
  flow_state(0.0f, 0.0f, 0.0f);
  s.etawav.fill(0.0f);
  s.wseopt = 3;
  s.tideflow = 0.2f;
  s.tidewave = 0.5f;
  quiet_setwave();
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i)
      if (s.hwav(i, j) != 1.0e-5f) {
        EXPECT_NEAR(s.etawav(i, j), 0.3f, 1.0e-6f) << i << "," << j;
      }
  // A kept level is not divided by gravity again in the next cycle.
  s.wseopt = 1;
  quiet_setwave();
  for (int i = 1; i <= ni; ++i)
    if (covered(i, 4)) {
      EXPECT_NEAR(s.etawav(i, 4), 0.0f, 1.0e-6f) << i;
    }

  // velopt 1 with grid angle 30 and wave azimuth 0.
  flow_state(0.0f, 1.0f, 0.0f);
  s.velopt = 1;
  g_geo.gridangle = 30.0f;
  quiet_setwave();
  g_geo.gridangle = 0.0f;
  n = 0;
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i)
      if (covered(i, j)) {
        EXPECT_NEAR(s.uwav(i, j), 0.8660254f, 1.0e-5f);
        EXPECT_NEAR(s.vwav(i, j), 0.5f, 1.0e-5f);
        EXPECT_EQ(g_wm.wmu(i, j), s.uwav(i, j));
        ++n;
      }
  EXPECT_GT(n, 100);

  // A total depth of exactly hdry is wet; below it the point is dried. Column 21 is 0 m deep.
  flow_state(0.0f, 0.0f, 0.0f);
  s.velopt = 0;
  s.wseopt = 2;
  ASSERT_EQ(s.depwav(21, 4), 0.0f);
  s.tidewave = g_flow.hdry;
  quiet_setwave();
  EXPECT_EQ(s.hwav(21, 4), g_flow.hdry);
  EXPECT_EQ(s.etawav(21, 4), g_flow.hdry);
  s.tidewave = 0.5f * g_flow.hdry;
  quiet_setwave();
  EXPECT_EQ(s.hwav(21, 4), 1.0e-5f);
  EXPECT_EQ(s.etawav(21, 4), 0.0f);
  EXPECT_EQ(s.covwav(21, 4), 0.0f);

  // zbopt 0 never replaces the wave model's depth.
  s.wseopt = 0;
  s.zbopt = 0;
  const float kept = g_wm.wmdep(5, 4);
  for (int c = 1; c <= g_geo.ncellsD; ++c) g_geo.zb(c) -= 1.0f;
  quiet_setwave();
  EXPECT_EQ(g_wm.wmdep(5, 4), kept);
  for (int c = 1; c <= g_geo.ncellsD; ++c) g_geo.zb(c) += 1.0f;

  // zbopt 2: a bed that rose by 0.3 m lowers the depth from the start depth by 0.3 m.
  s.zbopt = 2;
  s.depwav0 = s.depwav;
  g_geo.zb0 = g_geo.zb;
  for (int c = 1; c <= g_geo.ncellsD; ++c) g_geo.zb(c) += 0.3f;
  quiet_setwave();
  for (int i = 2; i <= 15; ++i) {
    EXPECT_NEAR(s.depwav(i, 4), s.depwav0(i, 4) - 0.3f, 1.0e-5f) << i;
    EXPECT_EQ(g_wm.wmdep(i, 4), s.depwav(i, 4)) << i;
  }
  g_geo.zb = g_geo.zb0;
}

TEST_F(Coupled, TideValueIsTheMeanOfTheImposedLevelsAtTheMiddleCells) {
  start_coupled();
  BND_DEF& b = g_bnd;
  ASSERT_EQ(b.nthstr, 1);
  const TH_TYPE& r = b.th_str(1);
  const int m = std::max(1, r.nbndcells / 2);
  const TIME_DEF saved = g_time;
  for (float ramp : {1.0f, 0.4f}) {
    for (float t : {0.0f, 1800.0f, 5000.0f, 10800.0f, 33333.0f}) {
      g_time.ramp = ramp;
      float tide = -1.0f;
      TIDEVALUE(t, tide);
      const int inc = r.inc;
      // What the boundary evaluation imposes at that time.
      g_time.timehrs = t / 3600.0f;
      BND_EVAL();
      EXPECT_NEAR(tide, r.wsebnd(m), 1.0e-5f) << t << " ramp " << ramp;
      EXPECT_EQ(r.inc, inc);
    }
  }
  // TIDEVALUE leaves the imposed levels as they were.
  const Array1<float> before = r.wsebnd;
  float tide = 0.0f;
  TIDEVALUE(7777.0f, tide);
  for (int j = 1; j <= r.nbndcells; ++j) EXPECT_EQ(r.wsebnd(j), before(j));
  // Without any water-level string the tide is 0.
  b.nthstr = 0;
  TIDEVALUE(1800.0f, tide);
  EXPECT_EQ(tide, 0.0f);
  b.nthstr = 1;
  g_time = saved;
}

TEST_F(Coupled, WaveToFlowTurnsVectorsIntoFlowGridAxes) {
  start_coupled();
  WAVEMODEL_DEF& wm = g_wm;
  for (int j = 1; j <= kNj; ++j)
    for (int i = 1; i <= kNi; ++i) {
      wm.wmdir(i, j) = 0.0f;
      wm.wmfx(i, j) = 1.0f;
      wm.wmfy(i, j) = 0.0f;
      wm.wmper(i, j) = 0.5f;
    }
  // Grid angle -90 against azimuth 0, imod 0: theta = -90 turns (1, 0) into (0, 1).
  g_geo.gridangle = -90.0f;
  const std::string out = tqrtest::capture_stdout([] { GETWAVE(); });
  g_geo.gridangle = 0.0f;
  const int c = cell_at(6, 4);
  EXPECT_NEAR(g_wave.wunitx2(c), 0.0f, 1.0e-6f);
  EXPECT_NEAR(g_wave.wunity2(c), 1.0f, 1.0e-6f);
  EXPECT_NEAR(g_wave.wavestrx2(c), 0.0f, 1.0e-6f);
  EXPECT_NEAR(g_wave.wavestry2(c), 1.0f, 1.0e-6f);
  // A local period of 0.5 s gives 1 s.
  EXPECT_EQ(g_wave.Wper2(c), 1.0f);
  EXPECT_TRUE(contains_in_order(out, {" Starting wave-to-flow interpolation\n", "  imod=  0\n",
                                      "  Wave index = ", " Wave-to-flow interpolation complete\n"}))
      << out;
}

// The turned coupled case of the guide: flow grid and wave grid both with their origin at
// (1000, 2000) and turned 30 degrees counter-clockwise from east. With KWB_VERSION 14 the card
// file's GRID_ANGLE is counter-clockwise, as the simulation file's azimuth: the grids coincide and
// the flow cells receive the heights and directions of the unturned case. Without the version card
// GRID_ANGLE is read clockwise (older card files): the start-up warns with both placements. A wave
// grid longer than the flow grid by more than a cell is warned about as well.
TEST_F(Coupled, TurnedGridsCoincideOnlyInTheSameAngleConvention) {
  struct Run {
    std::vector<float> h, ux, uy;
    std::string out;
  };
  auto run = [&](const char* version, const char* x, const char* y, const char* angle, const std::string& header,
                 int ni) {
    write_case(std::string("KWB_VERSION ") + version + "\nGRID_ORIGIN_X " + x + "\nGRID_ORIGIN_Y " + y +
               "\nGRID_ANGLE " + angle + "\n");
    std::string cards = tqrtest::read_file(dir.path() / "run.tqcards");
    cards.erase(cards.find("GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n"), 32);
    dir.write("run.tqcards", cards);
    std::string grid = beach_grid();
    grid.replace(0, grid.find("GRID_NUMBER_CELLS_X"), "");
    dir.write("beach_grid.cart", grid);
    std::string dep = wave_depths();
    if (ni != kNi) {
      std::ostringstream o;
      o << ni << " " << kNj << " " << kDx << "\n";
      for (int j = 0; j < kNj; ++j)
        for (int i = 1; i <= ni; ++i) o << beach_depth(std::min(i, kNi)) << (i < ni ? " " : "\n");
      dep = o.str();
    }
    dir.write("beach.dep", dep);
    dir.write("beach.sim", header + "\nOPTS  beach.opt\nDEP   beach.dep\nSPEC  beach.spc\n");
    Run r;
    r.out = tqrtest::start_case("run.tqcards", nullptr);
    for (int j = 1; j <= kNj; ++j)
      for (int i = 1; i <= kNi; ++i) {
        const int c = cell_at(i, j);
        r.h.push_back(g_wave.Whgt2(c));
        r.ux.push_back(g_wave.wunitx2(c));
        r.uy.push_back(g_wave.wunity2(c));
      }
    return r;
  };
  const std::string warning = "WARNING: The flow grid and the wave grid do not cover the same area";
  const Run plain = run("14", "0", "0", "0", "TQR       0.0 0.0 0.0", kNi);
  EXPECT_EQ(plain.out.find(warning), std::string::npos) << plain.out;
  const Run turned = run("14", "1000", "2000", "30", "TQR       1000.0 2000.0 30.0", kNi);
  EXPECT_EQ(turned.out.find(warning), std::string::npos) << turned.out;
  float hmax = 0.0f;
  for (size_t k = 0; k < plain.h.size(); ++k) {
    EXPECT_NEAR(turned.h[k], plain.h[k], 1.0e-4f) << k;
    EXPECT_NEAR(turned.ux[k], plain.ux[k], 1.0e-5f) << k;
    EXPECT_NEAR(turned.uy[k], plain.uy[k], 1.0e-5f) << k;
    hmax = std::max(hmax, plain.h[k]);
  }
  EXPECT_GT(hmax, 0.2f);

  const Run old = run("13", "1000", "2000", "30", "TQR       1000.0 2000.0 30.0", kNi);
  EXPECT_TRUE(contains_in_order(old.out, {warning,
                                          "  Flow grid: origin 1000.000, 2000.000 m, angle 330.000 deg, 150.000 x 40.000 m",
                                          "  Wave grid: origin 1000.000, 2000.000 m, azimuth 30.000 deg, 150.000 x 40.000 m",
                                          "  Both angles are counter-clockwise from east",
                                          "  GRID_ANGLE 30.000 of the flow grid is read clockwise (no KWB_VERSION above 13)"}))
      << old.out;
  const Run longer = run("14", "0", "0", "0", "TQR       0.0 0.0 0.0", kNi + 2);
  EXPECT_TRUE(contains_in_order(longer.out, {warning, "  Flow grid: origin 0.000, 0.000 m, angle 0.000 deg, 150.000 x 40.000 m",
                                             "  Wave grid: origin 0.000, 0.000 m, azimuth 0.000 deg, 160.000 x 40.000 m"}))
      << longer.out;
  EXPECT_EQ(longer.out.find("read clockwise"), std::string::npos);
  // Flow cells outside the wave grid are warned with their share; grids that cover the flow grid
  // are not. A wave grid 5 columns (25 m) short leaves 40 of the 240 cells outside, the 32 of them
  // beyond the extrapolation distance (two wave cells, 10 m) without waves; the grid turned the
  // other way leaves all but the cells near the common origin outside.
  const std::string outside = "WARNING: The wave grid does not cover the flow grid: ";
  for (const Run* r : {&plain, &turned, &longer}) EXPECT_EQ(r->out.find(outside), std::string::npos) << r->out;
  EXPECT_NE(old.out.find(outside), std::string::npos) << old.out;
  const Run shorter = run("14", "0", "0", "0", "TQR       0.0 0.0 0.0", kNi - 5);
  EXPECT_TRUE(contains_in_order(shorter.out, {outside + "40 of 240 active cells (16.7 %) lie outside it",
                                              "  They take the waves of the wave grid's nearest edge cell, fading with "
                                              "distance to none at 10.0 m",
                                              "  Cells that get no waves: 32"}))
      << shorter.out;
  EXPECT_EQ(shorter.out.find(outside, shorter.out.find(outside) + 1), std::string::npos) << shorter.out;
}

TEST(WaveReorientation, LocalPointOfEachOriginCorner) {
  struct Case {
    int imod, i, j, k, l;
  } cases[] = {{0, 1, 1, 1, 1}, {2, 1, 1, 3, 2}, {2, 3, 2, 1, 1}, {1, 1, 1, 1, 3}, {1, 3, 2, 2, 1}, {3, 1, 1, 2, 1}};
  for (const Case& c : cases) {
    int k = 0, l = 0;
    wave_local_point(c.imod, c.i, c.j, 3, 2, k, l);
    EXPECT_EQ(k, c.k) << "imod " << c.imod << " (" << c.i << "," << c.j << ")";
    EXPECT_EQ(l, c.l) << "imod " << c.imod << " (" << c.i << "," << c.j << ")";
  }
}

TEST(WaveSmoothing, WaveGridStencilClampsAtTheEdges) {
  Array2<float> a(5, 4, 0.0f);
  a(3, 2) = 6.0f;
  SMOOTH_WAVEGRID_SCAL(a, 1);
  EXPECT_FLOAT_EQ(a(3, 2), 2.0f);
  for (auto [i, j] : {std::pair{2, 2}, {4, 2}, {3, 1}, {3, 3}}) EXPECT_FLOAT_EQ(a(i, j), 1.0f);
  EXPECT_FLOAT_EQ(a(1, 1), 0.0f);
  Array2<float> b(5, 4, 0.0f);
  b(1, 1) = 6.0f;
  SMOOTH_WAVEGRID_SCAL(b, 1);
  EXPECT_FLOAT_EQ(b(1, 1), 4.0f);
  EXPECT_FLOAT_EQ(b(2, 1), 1.0f);
  EXPECT_FLOAT_EQ(b(1, 2), 1.0f);
  EXPECT_FLOAT_EQ(b(2, 2), 0.0f);
  Array2<float> c = b;
  SMOOTH_WAVEGRID_SCAL(c, 0);
  EXPECT_EQ(c(1, 1), 4.0f);
}

TEST_F(Coupled, FlowGridSmoothingAveragesWetActiveNeighbours) {
  start_coupled();
  const int c = cell_at(5, 1);  // three active neighbours, a wall to -y
  Array1<float> f(g_geo.ncellsD, 0.0f);
  for (int k = 1; k <= g_geo.ncellsD; ++k) g_flow.iwet(k) = 1;
  f(c) = 4.0f;
  SMOOTH_FLOWGRID_SCAL(f, 1);
  EXPECT_FLOAT_EQ(f(c), 1.0f);
  const int e = cell_at(6, 1);  // neighbour with its own three wet neighbours
  EXPECT_FLOAT_EQ(f(e), 1.0f);
  // A dry neighbour does not count and is not changed.
  Array1<float> d(g_geo.ncellsD, 0.0f);
  d(c) = 4.0f;
  d(e) = 8.0f;
  g_flow.iwet(e) = 0;
  SMOOTH_FLOWGRID_SCAL(d, 1);
  EXPECT_FLOAT_EQ(d(c), 4.0f / 3.0f);
  EXPECT_EQ(d(e), 8.0f);
}

TEST_F(Coupled, TransfersAndSmoothingGiveTheSameFieldsOnOneAndFourThreads) {
  start_coupled();
  for (int c = 1; c <= g_geo.ncellsD; ++c) {
    g_flow.iwet(c) = (c % 7 == 0) ? 0 : 1;
    g_flow.p(c) = g_flow.grav * 0.01f * static_cast<float>(c % 13);
    g_flow.u(c) = 0.01f * static_cast<float>(c % 5);
    g_flow.v(c) = -0.02f * static_cast<float>(c % 3);
  }
  auto run = [&](int threads) {
    omp_set_num_threads(threads);
    Array2<float> w(kNi, kNj);
    for (int j = 1; j <= kNj; ++j)
      for (int i = 1; i <= kNi; ++i) w(i, j) = std::sin(0.3f * i) * std::cos(0.7f * j);
    SMOOTH_WAVEGRID_SCAL(w, 5);
    Array1<float> f(g_geo.ncellsD), gy(g_geo.ncellsD);
    for (int c = 1; c <= g_geo.ncellsD; ++c) f(c) = std::sin(0.1f * c), gy(c) = std::cos(0.2f * c);
    SMOOTH_FLOWGRID_VEC(f, gy, 4);
    g_steer.etawav.fill(0.0f);
    tqrtest::capture_stdout([] {
      SETWAVE();
      GETWAVE();
    });
    std::vector<float> all(w.begin(), w.end());
    for (const Array1<float>* a : {&f, &gy, &g_wave.Whgt2, &g_wave.wavestrx2, &g_wave.wunity2, &g_wave.wavediss2})
      all.insert(all.end(), a->begin(), a->end());
    for (const Array2<float>* a : {&g_steer.etawav, &g_steer.uwav, &g_steer.hwav}) all.insert(all.end(), a->begin(), a->end());
    return all;
  };
  const std::vector<float> one = run(1), four = run(4);
  ASSERT_EQ(one.size(), four.size());
  for (size_t k = 0; k < one.size(); ++k) ASSERT_EQ(one[k], four[k]) << k;
}

TEST_F(Coupled, PerStepUpdateBlendsDirectionsAndLimitsTheWavesByDepth) {
  start_coupled();
  WAVE_DEF& w = g_wave;
  const int c = cell_at(4, 4), d = cell_at(5, 4);
  // Opposite unit vectors at weight 0.5: the blended vector vanishes and the guard keeps it finite.
  w.wunitx1(c) = 1.0f, w.wunity1(c) = 0.0f;
  w.wunitx2(c) = -1.0f, w.wunity2(c) = 0.0f;
  w.wavetime1 = 0.0f;
  w.wavetime2 = 1.0e6f;  // no steering run in between
  g_time.timesec = 0.5e6f;
  g_time.ramp = 1.0f;
  WAVE_EVAL();
  EXPECT_EQ(w.wunitx(c), 0.0f);
  EXPECT_EQ(w.wunity(c), 0.0f);
  EXPECT_EQ(w.waveangle(c), 0.0f);
  // Ramp 0.25 halves the height and quarters the forcing; 5e-11 gives no height.
  w.Whgt1(d) = w.Whgt2(d) = 1.0f;
  w.wavestrx1(d) = w.wavestrx2(d) = 0.4f;
  g_time.ramp = 0.25f;
  WAVE_EVAL();
  EXPECT_FLOAT_EQ(w.Whgt(d), 0.5f);
  EXPECT_FLOAT_EQ(w.wavestrx(d), 0.1f);
  g_time.ramp = 5.0e-11f;
  WAVE_EVAL();
  EXPECT_EQ(w.Whgt(d), 0.0f);

  // Depth limit on a wet cell; a dry cell loses its waves and the mass-flux velocity.
  g_flow.wavemassflux = true;
  for (int k : {c, d}) {
    g_flow.h(k) = 1.0f;
    w.Whgt(k) = 1.2f;
    w.Wper(k) = 8.0f;
    w.wavestrx(k) = w.wavestry(k) = 0.2f;
    w.wunitx(k) = 1.0f;
    w.wunity(k) = 0.0f;
  }
  g_flow.iwet(c) = 1;
  g_flow.iwet(d) = 0;
  WAVE_WETDRY();
  EXPECT_FLOAT_EQ(w.Whgt(c), 0.88f);
  EXPECT_GT(w.Worb(c), 0.0f);
  EXPECT_GT(g_flow.us(c), 0.0f);
  EXPECT_EQ(w.Whgt(d), 0.0f);
  EXPECT_EQ(w.wavestrx(d), 0.0f);
  EXPECT_EQ(w.wavestry(d), 0.0f);
  EXPECT_EQ(g_flow.us(d), 0.0f);
  EXPECT_EQ(g_flow.vs(d), 0.0f);
  g_flow.wavemassflux = false;
}

// A flat draining between two wave runs: the waves a cell holds are limited by its depth of the
// moment, and its forcing with them (the forcing goes with the wave energy, the height squared).
// A step tried again at the same depth changes neither; a shallower retry limits both further.
TEST_F(Coupled, DrainingCellKeepsOnlyTheForcingOfTheWavesItCanHold) {
  start_coupled();
  WAVE_DEF& w = g_wave;
  const int c = cell_at(4, 4);
  g_flow.iwet(c) = 1;
  w.Wper(c) = 8.0f;
  w.wunitx(c) = 1.0f;
  w.wunity(c) = 0.0f;
  const struct {
    float h, hgt, force;      // depth now, wave height and forcing of the wave run
    float hgtwant, forcewant;  // after the limit
  } rows[] = {
      {1.0f, 0.5f, 0.2f, 0.5f, 0.2f},                 // deep enough: unchanged
      {0.5f, 0.88f, 0.2f, 0.44f, 0.05f},              // half the height, a quarter of the forcing
      {0.01f, 1.0f, 0.2f, 0.0088f, 0.2f * 7.744e-5f},  // a film under storm waves: next to none
      {0.0f, 1.0f, 0.2f, 0.0f, 0.0f},                  // no depth, no waves
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.h);
    g_flow.h(c) = r.h;
    w.Whgt(c) = r.hgt;
    w.wavestrx(c) = r.force;
    w.wavestry(c) = -0.5f * r.force;
    WAVE_WETDRY();
    EXPECT_NEAR(w.Whgt(c), r.hgtwant, 1e-6f);
    EXPECT_NEAR(w.wavestrx(c), r.forcewant, 1e-6f * r.force + 1e-9f);
    EXPECT_NEAR(w.wavestry(c), -0.5f * r.forcewant, 1e-6f * r.force + 1e-9f);
    // The same step tried again at the same depth: nothing changes.
    const float hgt = w.Whgt(c), fx = w.wavestrx(c);
    WAVE_WETDRY();
    EXPECT_EQ(w.Whgt(c), hgt);
    EXPECT_EQ(w.wavestrx(c), fx);
  }
  // A retry at a smaller depth limits the height and forcing together: the forcing per height
  // squared stays that of the wave run.
  g_flow.h(c) = 0.5f;
  w.Whgt(c) = 0.88f;
  w.wavestrx(c) = 0.2f;
  WAVE_WETDRY();
  g_flow.h(c) = 0.25f;
  WAVE_WETDRY();
  EXPECT_NEAR(w.Whgt(c), 0.22f, 1e-6f);
  EXPECT_NEAR(w.wavestrx(c), 0.2f * (0.22f / 0.88f) * (0.22f / 0.88f), 1e-7f);
}

// ---- Dataset-driven waves ----------------------------------------------------------------------

struct Datasets : tqrtest::FlowStepTest {
  // Starts a flow run on a 4 x 3 basin without waves so that datasets can be written on its grid.
  void grid_only() {
    dir.write("basin_grid.cart", tqrtest::cart_grid_text(4, 3, 10.0f, 2.0f));
    dir.write("plain.tqcards", "GRID_FILE \"basin_grid.cart\"\n" + tqrtest::run_cards("1"));
    tqrtest::start_case("plain.tqcards", nullptr);
  }
  // Height k*0.5 m, period 0.5 s, direction 30 deg, dissipation -k*0.3e-6, forcing (k*0.1, 0) at
  // record k, written at the times given with the time units given ("" for none).
  void write_waves(const std::string& file, const std::vector<float>& times, const std::string& units,
                   bool with_period = true) {
    const long n = g_geo.ncellsD;
    Array1<float> a(n), b(n);
    for (size_t r = 0; r < times.size(); ++r) {
      const float k = static_cast<float>(r + 1);
      auto scal = [&](const std::string& name, float v) {
        a.fill(v);
        WRITESCALH5(file, "Datasets/", name, a, "m", times[r], 1, DatasetLayout::grid);
      };
      scal("Hs", 0.5f * k);
      if (with_period) scal("Tp", 0.5f);
      scal("Dir", 30.0f);
      scal("Diss", -k * 0.3e-6f);
      a.fill(0.1f * k);
      b.fill(0.0f);
      WRITEVECH5(file, "Datasets/", "Force", a, b, "m2/s2", times[r], 1, DatasetLayout::grid);
    }
    VqId f = -1, g = -1;
    VqStatus st = 0;
    VQ_OPEN_FILE(file, false, f, st);
    for (const char* name : {"Datasets/Hs", "Datasets/Tp", "Datasets/Dir", "Datasets/Diss", "Datasets/Force"}) {
      VQ_OPEN_GROUP(f, name, g, st);
      if (st < 0) continue;
      H5Adelete(g, "TimeUnits");
      VQ_SET_ATTRIBUTE_STRING(g, "TimeUnits", units, st);
      VQ_CLOSE_GROUP(g, st);
    }
    VQ_CLOSE_FILE(f, st);
  }
  std::string start_datasets(const std::string& file, const std::string& extra = "") {
    dir.write("run.tqcards", "GRID_FILE \"basin_grid.cart\"\n" + tqrtest::run_cards("3") +
                                 "WAVE_HEIGHT_DATASET \"" + file + "\" \"Datasets/Hs\"\n"
                                 "WAVE_PERIOD_DATASET \"" + file + "\" \"Datasets/Tp\"\n"
                                 "WAVE_DIRECTION_DATASET \"" + file + "\" \"Datasets/Dir\"\n" + extra);
    return tqrtest::start_case("run.tqcards", nullptr);
  }
  static std::string all_datasets(const std::string& file) {
    return "WAVE_DISS_DATASET \"" + file + "\" \"Datasets/Diss\"\nWAVE_RSTRESS_DATASET \"" + file +
           "\" \"Datasets/Force\"\n";
  }
  static void at(float t) {
    g_time.timesec = t;
    g_time.ramp = 1.0f;
    WAVE_EVAL();
  }
  static void expect_height(float h, const std::string& what) {
    for (int c = 1; c <= g_geo.ncells; ++c) EXPECT_NEAR(g_wave.Whgt(c), h, 1.0e-5f) << what << " cell " << c;
  }
};

TEST_F(Datasets, RecordsInSecondsOrHoursInterpolateInTime) {
  grid_only();
  write_waves("sec.h5", {0.0f, 3600.0f, 7200.0f}, "Seconds");
  write_waves("hrs.h5", {0.0f, 1.0f, 2.0f}, "Hours");
  for (const std::string file : {"sec.h5", "hrs.h5"}) {
    const std::string out = start_datasets(file, all_datasets(file));
    ASSERT_EQ(g_run.couplingmode, 4) << out;
    EXPECT_EQ(g_wave.wavetime1, 0.0f) << file;
    EXPECT_EQ(g_wave.wavetime2, 3600.0f) << file;
    at(1800.0f);
    expect_height(0.75f, file + " at 1800 s");
    const int c = 5;
    EXPECT_NEAR(g_wave.wavestrx(c), 0.15f, 1.0e-6f);
    EXPECT_EQ(g_wave.Wper(c), 1.0f);  // 0.5 s periods become 1 s
    EXPECT_NEAR(g_wave.wunitx(c), std::cos(30.0f * 0.017453292f), 1.0e-6f);
    EXPECT_NEAR(g_wave.waveangle(c), 30.0f * 0.017453292f, 1.0e-6f);
    // Dissipation times -rhow stays below 0.001: none.
    EXPECT_EQ(g_wave.wavediss(c), 0.0f);
    at(3600.0f);
    expect_height(1.0f, file + " at 3600 s");
    at(5400.0f);
    expect_height(1.25f, file + " at 5400 s");
    at(7200.0f);
    at(9000.0f);
    expect_height(1.5f, file + " after 7200 s");
    EXPECT_NEAR(g_wave.wavestrx(c), 0.3f, 1.0e-6f);
    // The ramp halves the height and quarters the forcing.
    g_time.ramp = 0.25f;
    WAVE_EVAL();
    EXPECT_NEAR(g_wave.Whgt(c), 0.75f, 1.0e-6f);
    EXPECT_NEAR(g_wave.wavestrx(c), 0.075f, 1.0e-6f);
  }
}

// A continued run started at 5400 s holds records 2 and 3, as the uninterrupted run does then.
TEST_F(Datasets, ContinuedRunStartsFromTheRecordsAroundItsStartTime) {
  grid_only();
  write_waves("sec.h5", {0.0f, 3600.0f, 7200.0f}, "Seconds");
  start_datasets("sec.h5", all_datasets("sec.h5"));
  for (float t : {1800.0f, 3600.0f, 5400.0f}) at(t);
  const WAVE_DEF uninterrupted = g_wave;
  const int cycle = g_steer.steercycle;
  g_steer.steercycle = 0;
  g_time.timesec = 5400.0f;
  WAVE_INIT();
  EXPECT_EQ(g_steer.steercycle, cycle);
  EXPECT_EQ(g_wave.wavetime1, uninterrupted.wavetime1);
  EXPECT_EQ(g_wave.wavetime2, uninterrupted.wavetime2);
  at(5400.0f);
  for (int c = 1; c <= g_geo.ncells; ++c) {
    EXPECT_EQ(g_wave.Whgt(c), uninterrupted.Whgt(c)) << c;
    EXPECT_EQ(g_wave.wavestrx(c), uninterrupted.wavestrx(c)) << c;
  }
}

TEST_F(Datasets, SingleRecordsAndMissingDatasets) {
  grid_only();
  write_waves("one.h5", {0.0f}, "Seconds");
  write_waves("late.h5", {600.0f}, "Seconds");
  write_waves("none.h5", {0.0f, 1800.0f}, "");
  write_waves("noper.h5", {0.0f}, "Seconds", false);

  std::string out = start_datasets("one.h5");
  EXPECT_EQ(g_wave.wavetime1, 0.0f);
  EXPECT_EQ(g_wave.wavetime2, 0.0f);
  at(5000.0f);
  expect_height(0.5f, "single record");
  // Dissipation and forcing not given: zero, and reported.
  EXPECT_EQ(g_wave.wavestrx(3), 0.0f);
  EXPECT_NE(out.find("WAVE_RSTRESS_DATASET:"), std::string::npos) << out;

  // A dissipation dataset named but not in the file: a warning, and zero dissipation.
  out = start_datasets("one.h5", "WAVE_DISS_DATASET \"one.h5\" \"Datasets/Nope\"\n");
  EXPECT_TRUE(contains_in_order(out, {"WARNING: Wave dataset not found: Datasets/Nope", "WAVE_DISS_DATASET"})) << out;
  EXPECT_EQ(g_wave.wavediss1(3), 0.0f);

  start_datasets("late.h5");
  EXPECT_EQ(g_wave.wavetime1, 0.0f);
  EXPECT_EQ(g_wave.wavetime2, 600.0f);
  EXPECT_EQ(g_wave.Whgt1(3), 0.5f);
  EXPECT_EQ(g_wave.Whgt2(3), 0.5f);

  // Without time units the times are seconds, and the report says so.
  out = start_datasets("none.h5");
  EXPECT_EQ(g_wave.wavetime2, 1800.0f);
  EXPECT_NE(out.find("times taken as seconds"), std::string::npos) << out;

  // A required dataset that is missing stops the start-up naming the card and the file.
  EXPECT_THROW(start_datasets("noper.h5"), StopRequest);
  const std::string stop = tqrtest::read_file(g_diag.dgfile);
  EXPECT_TRUE(contains_in_order(stop, {"ERROR: Wave dataset not found: Datasets/Tp", "WAVE_PERIOD_DATASET", "noper.h5"}))
      << stop;
}

}  // namespace
