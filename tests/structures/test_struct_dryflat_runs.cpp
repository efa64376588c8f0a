// A broad weir across a 2 x 1 km channel onto a flat that is dry at the start, on every grid kind:
// the sea west of x = 950 m (bed -3 m), the weir (crest -0.3 m, coefficient 0.55) in the 50 m
// column 950-1000 m across the whole width, the flat east of it rising from +0.2 m to +0.8 m at
// the east end, a 1 m M2 tide on the west edge from a level of 0, 60 s steps, 6 h. The flat wets
// as far as the tide reaches and the weir passes water by its law, the same on the Cartesian
// grid, a telescoping grid with half-size cells beside the weir on the dry side, gmsh triangles
// of 25, 40 and 50 m and a 50 m mixed mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../geospatial/gmsh_mesh.h"
#include "../geospatial/tel_test_util.h"
#include "flow/flow.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "structures/struct_hooks.h"
#include "structures/struct_water.h"
#include "structures/structures.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

constexpr double kLen = 2000.0, kWidth = 1000.0, kCol0 = 950.0, kCol1 = 1000.0;
constexpr float kCrest = -0.3f, kCoef = 0.55f;

// Bed depth (m, positive down): 3 m west of the flat, the flat +0.2 m rising to +0.8 m.
double depth(double x, double) { return x < kCol1 - 0.01 ? 3.0 : -(0.2 + 0.6 * (x - kCol1) / (kLen - kCol1)); }

std::string id_list(const std::vector<int>& ids) {
  std::string s = std::to_string(ids.size());
  for (int i : ids) s += " " + std::to_string(i);
  return s;
}

std::string weir(const std::vector<int>& cells) {
  return "WEIR_STRUCT_BEGIN\n  CELL_IDS " + id_list(cells) +
         "\n  ORIENTATION_SEA WEST\n  CREST_TYPE BROAD\n  DISTRIBUTION_COEFFICIENT 1\n"
         "  FLOW_COEFFICIENT_FROM_BAY 0.55\n  FLOW_COEFFICIENT_FROM_SEA 0.55\n  CREST_ELEVATION -0.3\n"
         "  METHOD 1\nWEIR_STRUCT_END\n";
}

// The channel meshed by gmsh in three parts (sea, the weir's column, the flat) with elements of
// about h metres; the sea and the flat made of quadrilaterals and triangles when `mixed`. The west
// side is node string 1.
meshgen::Mesh gmsh_channel(const std::string& dir, int h, bool mixed) {
  return meshgen::gmsh_mesh(meshgen::column_channel_geo(2000, 1000, 950, 1000, h, mixed), dir, depth);
}

float zero_level(float, float) { return 0.0f; }

// What a run gives.
struct Trace {
  std::vector<float> q, law;  // the weir's printed discharge and its law for the levels beside it, m3/s
  std::vector<double> dt, time;  // the steps' lengths and the model time at their ends, s
  float fastest = 0.0f, lowest = 1e9f;
  int cuts = 0;  // step cuts
  int limited = 0;  // steps whose outer iterations ended at the limit, unconverged
  int flat = 0, wetflat = 0;  // the flat's cells, and the most of them wet at the end of a step
  double made = 0.0, water = 0.0;  // water gained less what entered, and the water entered at its most
};

struct DryFlatWeirRun : tqrtest::StructRecordsKept {
  // Writes the grid ("cart", "tel" or "gmsh"; element size `h` for the mesh) and starts the run;
  // `relax` the velocity relaxation (0: the default), `more` further cards.
  std::string start(const std::string& grid, int h, bool mixed, float relax = 0.0f, const std::string& more = "") {
    std::filesystem::remove(dir.path() / "case.tel");  // a telescoping file would be read as the grid
    std::string file, cards;
    std::vector<int> col, west;
    if (grid == "gmsh") {
      std::filesystem::create_directories(dir.path() / "gmsh");
      const meshgen::Mesh m = gmsh_channel((dir.path() / "gmsh").string(), h, mixed);
      col = tqrtest::column_elements(m, kCol0, kCol1);
      dir.write("case.2dm", meshgen::to_2dm(m));
      file = "case.2dm";
      cards = weir(col) + "BOUNDARY_BEGIN\n  NODESTRING \"case.2dm\" 1\n";
    } else {
      const int nx = 40, ny = 20;
      // The column east of the weir split into half-size cells on the telescoping grid.
      std::vector<teltest::TelRec> recs = teltest::refined_recs(
          nx, ny, 50.0f, 0.0f, [&](int ci, int) { return grid == "tel" && ci == 20; }, teltest::by_rows);
      for (size_t k = 0; k < recs.size(); ++k) {
        teltest::TelRec& r = recs[k];
        r.depth = static_cast<float>(depth(r.x, r.y));
        if (r.x > kCol0 && r.x < kCol1) col.push_back(static_cast<int>(k) + 1);
        if (r.x < 50.0f) west.push_back(static_cast<int>(k) + 1);
      }
      if (grid == "tel") {
        dir.write("case.tel", teltest::tel_text(recs));
        file = "case.tel";
      } else {
        std::vector<float> d;
        for (const teltest::TelRec& r : recs) d.push_back(r.depth);
        dir.write("case_grid.cart", tqrtest::cart_grid_text(std::vector<float>(nx, 50.0f), std::vector<float>(ny, 50.0f), d));
        file = "case_grid.cart";
      }
      std::string bid = "1\n" + std::to_string(west.size()) + "\n";
      for (int id : west) bid += std::to_string(id) + " ";
      dir.write("west.bid", bid + "\n");
      cards = weir(col) + "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n";
    }
    cards += "  HARMONIC_BEGIN\n    HARMONIC 28.984 1.0 0\n  HARMONIC_END\nBOUNDARY_END\n";
    const std::string text = 
                     std::string(file.ends_with(".tel") ? "TELESCOPING_FILE" : "GRID_FILE") + " \"" + file +
                         "\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nWATER_VOLUME_BALANCE ON\n"
                         "SIMULATION_DURATION 100 hrs\nHYDRO_TIMESTEP 60 sec\nRAMP_DURATION 0.25 hrs\n"
                         "MANNINGS_N_CONSTANT 0.025\n" +
                         (relax > 0.0f ? "VELOCITY_RELAXATION " + std::to_string(relax) + "\n" : std::string()) + more + cards;
    return start_run("case.tqcards", text, zero_level);
  }

  // The weir's law for the levels the step ends with, m3/s: the mean levels of the wet cells across
  // its bay and sea faces; nothing while a side has no wet cell; water coming off the flat passes
  // by its depth over the flat's bed where that stands above the crest.
  static float law() {
    const FLOW_DEF& f = g_flow;
    const GEO_DEF& g = g_geo;
    const STRUCT_DEF& s = g_struct;
    double lv[2] = {0.0, 0.0}, bed[2] = {0.0, 0.0};
    int nwet[2] = {0, 0}, nall[2] = {0, 0};
    for (long j = s.idwr(0) + 1; j <= s.idwr(1); ++j) {
      const int c = s.cellwr(j);
      for (int k = 1; k <= g.ncface(c); ++k) {
        const int nb = g.cell2cell(k, c), dir = structhooks::face_dir(k, c);
        const int side = dir == s.dirbaywr(1) ? 0 : dir == s.dirseawr(1) ? 1 : -1;
        if (side < 0 || nb < 1 || nb > g.ncells) continue;
        bed[side] += g.zb(nb), ++nall[side];
        if (f.iwet(nb) == 1) lv[side] += f.p(nb) / f.grav, ++nwet[side];
      }
    }
    if (nwet[0] == 0 || nwet[1] == 0) return 0.0f;
    const float level[2] = {static_cast<float>(lv[0] / nwet[0]), static_cast<float>(lv[1] / nwet[1])};
    const int up = level[0] >= level[1] ? 0 : 1;
    const float sill = std::max(kCrest, static_cast<float>(bed[up] / nall[up]));
    return static_cast<float>(kWidth) *
           structhooks::weir_discharge(level[0], level[1], 1.0f, sill, kCoef, kCoef, 1.0f, f.sqrtgrav).q;
  }

  // `hours` of model time.
  static Trace go(double hours) {
    Trace t;
    for (int i = 1; i <= g_geo.ncells; ++i) t.flat += g_geo.x(i) > kCol1 && g_geo.zb(i) < 0.99f;
    const double w0 = tqrtest::held_water();
    double entered = 0.0;
    const auto each = [&] {
      const FLOW_DEF& f = g_flow;
      const GEO_DEF& g = g_geo;
      t.q.push_back(g_struct.qtotwr(1));
      t.dt.push_back(g_time.dtime);
      t.time.push_back(g_time.timesec8);
      t.law.push_back(law());
      t.limited += f.iter > f.maxit ? 1 : 0;
      int wet = 0;
      for (int i = 1; i <= g.ncells; ++i) {
        for (int k = 1; k <= g.ncface(i); ++k)
          if (g.cell2cell(k, i) > g.ncells) entered -= f.flux(k, i) * g_time.dtime;
        if (f.iwet(i) != 1) continue;
        wet += g.x(i) > kCol1;
        t.fastest = std::max(t.fastest, std::hypot(f.u(i), f.v(i)));
        t.lowest = std::min(t.lowest, f.p(i) / f.grav - g.zb(i));
      }
      t.wetflat = std::max(t.wetflat, wet);
      t.water = std::max(t.water, std::fabs(entered));
    };
    t.cuts = tqrtest::run_hours(hours, each);
    t.made = tqrtest::held_water() - w0 - entered;
    return t;
  }
};

// The weir onto the dry flat on its Cartesian grid of 50 m cells, the telescoping grid with
// half-size cells beside the weir on the dry side, gmsh triangles of 25, 40 and 50 m and the 50 m
// mesh of quadrilaterals and triangles, 6 h (the flat wets in the first hour and drains with the
// ebb): at most 5 step cuts, the flat's cells wet, the water the model
// gained a ten-thousandth of the water that entered, no level below its bed, no speed above the
// 5 m/s of the fall from the 1 m tide to the flat, the printed discharge following the weir's law
// once the water spreads over the flat, the water the weir passes onto the flat within a tenth of
// the Cartesian grid's and its peak discharge within 0.89-1.1 of it. The Cartesian peak (727 m3/s)
// is its answer at any velocity relaxation; the meshes' peaks stand 8-10 % under it (the 25 m mesh
// 0.898), the Cartesian weir's neighbours forming a jet the meshes' smooth levels do not. At the
// default relaxation the Cartesian peak stood at 724.8 while its wetting front's faces kept a
// pressure smoothing that scaled with the relaxation, and the 25 m mesh met a floor of 0.9 only
// then.
//
// Before, the 25 m mesh cut 200 steps in its first 0.3 h: the first flat elements to wet took the
// water of the whole crest, and the discharge, relaxed twice for each change of the levels, swung
// across the law from one outer iteration to the next. The telescoping grid cut 6 steps (down to
// 1.9 s) at 0.12-0.2 h with 4.2 m/s: the first two half-size cells behind each weir cell, taken
// wet, held all its water while the cells beyond them were dry, and the discharge was relaxed as
// if the water spread on. The mixed mesh cut 483 steps over 6 h, one quadrilateral running at
// 5-23 m/s: with only the cells across two opposite faces wet its least-squares pressure gradient
// took their slopes' difference as a slope across them, and with the first ring of quadrilaterals
// wet all at once the half-step relaxation swung the ring's level between 0.15 and 0.96 m from one
// outer iteration to the next. The triangle meshes then passed 0.70-0.89 of the Cartesian grid's
// water: a dry element joined the wet set only at the start of a step, so the wetting front
// crossed one ring of elements per step, fewer metres the smaller the elements; now an element
// the outer iterations have filled joins within the step.
TEST_F(DryFlatWeirRun, WeirSpillsOntoADryFlatOnAMeshAsOnItsCartesianTwin) {
  if (!meshgen::gmsh_available()) GTEST_SKIP() << "gmsh is not installed";
  const struct {
    const char* name;
    const char* grid;
    int h;
    bool mixed;  // quadrilaterals and triangles
  } cases[] = {{"cartesian", "cart", 50, false}, {"telescoping", "tel", 50, false}, {"gmsh 25 m", "gmsh", 25, false},
               {"gmsh 40 m", "gmsh", 40, false}, {"gmsh 50 m", "gmsh", 50, false},  {"gmsh 50 m mixed", "gmsh", 50, true}};
  double in0 = 0.0, peak0 = 0.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.grid, c.h, c.mixed);
    const Trace t = go(6.0);
    float lawpeak = 0.0f, worst = 0.0f;
    double in = 0.0, peak = 0.0;
    size_t at = 0;
    for (float q : t.law) lawpeak = std::max(lawpeak, std::fabs(q));
    for (size_t k = 0; k < t.q.size(); ++k) {
      in -= std::min(t.q[k], 0.0f) * t.dt[k];
      peak = std::max(peak, static_cast<double>(std::fabs(t.q[k])));
      // Once the flow settles (after the first half hour), within 10 % of the law or a twentieth of
      // its largest.
      if (k > 0 && t.time[k] > 1800.0) {
        const float off = std::fabs(t.q[k] - t.law[k]) / (0.1f * std::fabs(t.law[k]) + 0.05f * lawpeak);
        if (off > worst) worst = off, at = k;
      }
    }
    if (in0 == 0.0) in0 = in, peak0 = peak;
    EXPECT_LE(t.cuts, 5);
    EXPECT_EQ(t.wetflat, t.flat);
    EXPECT_LT(t.fastest, 5.0f);
    EXPECT_GT(t.fastest, 0.3f);
    EXPECT_GE(t.lowest, -1e-5f);
    EXPECT_LT(std::fabs(t.made), 1e-4 * t.water);
    EXPECT_GT(lawpeak, 200.0f);
    EXPECT_LE(worst, 1.0f) << "at " << t.time[at] << " s: " << t.q[at] << " m3/s, the law " << t.law[at];
    // The flat takes 4-6e5 m3 over the flood on the Cartesian grid (measured 4.66e5), with a peak of
    // 500-900 m3/s (727).
    EXPECT_GT(in, 4e5);
    EXPECT_LT(in, 6e5);
    EXPECT_GT(peak, 500.0);
    EXPECT_LT(peak, 900.0);
    EXPECT_GE(in, 0.9 * in0);
    EXPECT_LE(in, 1.1 * in0);
    EXPECT_GE(peak, 0.89 * peak0);
    EXPECT_LE(peak, 1.1 * peak0);
    const std::string key = std::string(c.grid) + std::to_string(c.h) + (c.mixed ? "mixed" : "");
    RecordProperty(key + "_cuts", std::to_string(t.cuts));
    RecordProperty(key + "_in_m3", std::to_string(in));
    RecordProperty(key + "_peak_m3s", std::to_string(peak));
    std::printf("%-16s cuts %d  wet %d/%d  in %.4g (%.3f)  peak %.4g (%.3f)  law off %.3f  fastest %.2f  lowest %.2g  made %.2g of %.3g\n",
                c.name, t.cuts, t.wetflat, t.flat, in, in / in0, peak, peak / peak0, worst, t.fastest, t.lowest, t.made, t.water);
  }
}

// The velocity relaxation leads the outer iterations without changing their answer at the weir:
// the faces of the cells beside the weir's cells (dry cells the structure holds, not a moving
// front) keep their own last fluxes, and the faces at the flat's wetting front take the
// interpolation of the unrelaxed momentum equations. The Cartesian and telescoping grids, where
// the cells beside the weir run far faster (1.7 m/s on the flat side) than the flux between them
// and their next neighbours: the peak discharge and the water passed onto the flat at relaxations
// of 0.6 and 1 within 0.1 % of those at 0.8, each step's outer iterations run to convergence (up
// to 100; at the default limit of 20 the telescoping grid's peak at 1 stands 0.1 % lower). Taken
// as a moving front, the weir's neighbours' faces moved the Cartesian peak 0.6 % from 0.8 to 0.6;
// with the front's faces keeping the relaxation's share of the interpolated cell velocities (a
// pressure smoothing that scaled with the relaxation), the peak at 1 stood 0.4 % above the one at
// 0.8 (727.5 against 724.8 m3/s).
TEST_F(DryFlatWeirRun, WeirDischargeDoesNotFollowTheVelocityRelaxation) {
  const struct {
    const char* name;
    const char* grid;
  } cases[] = {{"cartesian", "cart"}, {"telescoping", "tel"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    double in[3] = {0.0, 0.0, 0.0}, peak[3] = {0.0, 0.0, 0.0};
    const float relax[3] = {0.8f, 0.6f, 1.0f};
    for (int r = 0; r < 3; ++r) {
      start(c.grid, 50, false, relax[r], "HYDRO_MAX_ITER 100\n");
      const Trace t = go(2.0);
      for (size_t k = 0; k < t.q.size(); ++k) {
        in[r] -= std::min(t.q[k], 0.0f) * t.dt[k];
        peak[r] = std::max(peak[r], static_cast<double>(std::fabs(t.q[k])));
      }
    }
    // The peak of the Cartesian grid at 0.8: 727.5 m3/s.
    EXPECT_GT(peak[0], 500.0);
    EXPECT_LT(peak[0], 900.0);
    EXPECT_GT(in[0], 2e5);
    for (int r = 1; r < 3; ++r) {
      EXPECT_NEAR(peak[r] / peak[0], 1.0, 1e-3) << "relaxation " << relax[r];
      EXPECT_NEAR(in[r] / in[0], 1.0, 1e-3) << "relaxation " << relax[r];
    }
    std::printf("%-12s peak %.1f / %.1f / %.1f  in %.4g / %.4g / %.4g (relaxation 0.8 / 0.6 / 1)\n", c.name, peak[0],
                peak[1], peak[2], in[0], in[1], in[2]);
  }
}

// The same where steps end at the default limit of outer iterations, unconverged, as 13-21 of the
// first two hours' do while the flat wets: the faces at its wetting front take the interpolation of
// the unrelaxed momentum equations in every iteration, so what an unconverged step leaves there
// does not follow the relaxation either. The Cartesian grid: the water passed onto the flat at
// relaxations of 0.6 and 1 within 2e-5 of that at 0.8 (2e-6 and 1e-7), the peak discharge within
// 1e-4. With the front's faces keeping the relaxation's share of their last fluxes, as the other
// faces do, the water passed at 0.6 stood 1.05e-4 under the one at 0.8.
TEST_F(DryFlatWeirRun, AtTheIterationLimitTheWeirDischargeDoesNotFollowTheVelocityRelaxation) {
  double in[3] = {0.0, 0.0, 0.0}, peak[3] = {0.0, 0.0, 0.0};
  int limited[3] = {0, 0, 0};
  size_t steps = 0;
  const float relax[3] = {0.8f, 0.6f, 1.0f};
  for (int r = 0; r < 3; ++r) {
    start("cart", 50, false, relax[r]);
    const Trace t = go(2.0);
    limited[r] = t.limited;
    steps = t.q.size();
    for (size_t k = 0; k < t.q.size(); ++k) {
      in[r] -= std::min(t.q[k], 0.0f) * t.dt[k];
      peak[r] = std::max(peak[r], static_cast<double>(std::fabs(t.q[k])));
    }
  }
  std::printf("limit: peak %.2f / %.2f / %.2f  in %.6g / %.6g / %.6g  at the limit %d / %d / %d of %zu steps "
              "(relaxation 0.8 / 0.6 / 1)\n",
              peak[0], peak[1], peak[2], in[0], in[1], in[2], limited[0], limited[1], limited[2], steps);
  EXPECT_GT(peak[0], 500.0);
  EXPECT_LT(peak[0], 900.0);
  EXPECT_GT(in[0], 2e5);
  EXPECT_LT(in[0], 1e6);
  for (int r = 0; r < 3; ++r) {
    EXPECT_GE(limited[r], 8) << "relaxation " << relax[r];  // the case this guards: unconverged steps
    EXPECT_LT(static_cast<size_t>(limited[r]), steps / 2) << "relaxation " << relax[r];
  }
  for (int r = 1; r < 3; ++r) {
    EXPECT_NEAR(in[r] / in[0], 1.0, 2e-5) << "relaxation " << relax[r];
    EXPECT_NEAR(peak[r] / peak[0], 1.0, 1e-4) << "relaxation " << relax[r];
  }
}

// A run started again in the same process repeats the first exactly: what the structure and flow
// modules keep between their calls within a run (the discharge updates' memory, the draw limits,
// the pocket searches, the mesh's face classes, the eddy viscosity's order) starts afresh. The
// weir onto the dry flat on the telescoping grid and the 40 m triangle mesh, the first half hour
// (the flat wetting), levels and printed discharges bit for bit.
TEST_F(DryFlatWeirRun, ASecondRunInTheSameProcessRepeatsTheFirst) {
  const struct {
    const char* name;
    const char* grid;
    int h;
  } cases[] = {{"telescoping", "tel", 50}, {"gmsh 40 m", "gmsh", 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.grid) == "gmsh" && !meshgen::gmsh_available()) continue;
    std::vector<float> level[2], q[2];
    for (int run = 0; run < 2; ++run) {
      start(c.grid, c.h, false);
      q[run] = go(0.5).q;
      for (int i = 1; i <= g_geo.ncells; ++i) level[run].push_back(g_flow.p(i));
    }
    ASSERT_GT(q[0].size(), 20u);
    float onto = 0.0f;  // the most the weir passes onto the flat (sea to bay), m3/s
    for (float x : q[0]) onto = std::max(onto, -x);
    EXPECT_GT(onto, 10.0f);
    EXPECT_EQ(q[1], q[0]);
    ASSERT_EQ(level[1].size(), level[0].size());
    size_t differ = 0;
    for (size_t i = 0; i < level[0].size(); ++i) differ += level[1][i] != level[0][i] ? 1 : 0;
    EXPECT_EQ(differ, 0u);
  }
}

}  // namespace
