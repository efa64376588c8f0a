// The structure hooks on the rows they change, in a started run of 9 x 5 cells of 10 m, 5 m
// deep: set values in, hook called, terms read back. Two method-1 gates in a row (sea east) so
// that the cell between them is the sea side of one and the bay side of the other, a method-2
// gate, a method-1 weir, a culvert and a one-cell rubble mound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "flow/flow_imp_private.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "sediment/sediment.h"
#include "structures/structures.h"
#include "support/test_support.h"
#include "temperature/temperature.h"

using namespace tqr;

namespace {

constexpr int kNx = 9, kNy = 5;
int full(int i, int j) { return j * kNx + i + 1; }
// Active cell of column i, row j (every cell of the grid is active).
int cell(int i, int j) { return g_geo.full2cell(full(i, j)); }

std::string gate(int i, int j, int method) {
  return "TIDEGATE_STRUCT_BEGIN\n  CELL_IDS 1 " + std::to_string(full(i, j)) +
         "\n  ORIENTATION_SEA EAST\n  DISTRIBUTION_COEFFICIENT 1\n  FLOW_COEFFICIENT_FROM_BAY 0.6\n"
         "  FLOW_COEFFICIENT_FROM_SEA 0.6\n  OPENING_HEIGHT 1\n  BOTTOM_ELEVATION -2\n  METHOD " +
         std::to_string(method) +
         "\n  SCHED_OPERATION_TYPE REG\n  REG_START_TIME 0\n  REG_OPEN_FREQUENCY 1\n  REG_OPEN_DURATION 2\n"
         "TIDEGATE_STRUCT_END\n";
}

float level_zero(float, float) { return 0.0f; }

// Face slot of cell c whose neighbour is nb.
int face_to(int c, int nb) {
  for (int k = 1; k <= g_geo.ncface(c); ++k)
    if (g_geo.cell2cell(k, c) == nb) return k;
  ADD_FAILURE() << "no face from " << c << " to " << nb;
  return 1;
}

struct StructTerms : tqrtest::FlowStepTest {
  int g1 = 0, g2 = 0, g3 = 0, weir = 0, bay = 0, sea = 0, mound = 0;
  void SetUp() override {
    tqrtest::FlowStepTest::SetUp();
    dir.write("case_grid.cart", tqrtest::cart_grid_text(kNx, kNy, 10.0f, 5.0f));
    const std::string cards =
        "GRID_FILE \"case_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
        "SIMULATION_DURATION 1 hrs\n" +
        gate(3, 1, 1) + gate(5, 1, 1) + gate(1, 3, 2) +
        "WEIR_STRUCT_BEGIN\n  CELL_IDS 1 " + std::to_string(full(4, 3)) +
        "\n  ORIENTATION_SEA EAST\n  CREST_TYPE BROAD\n  DISTRIBUTION_COEFFICIENT 1\n"
        "  FLOW_COEFFICIENT_FROM_BAY 0.5\n  FLOW_COEFFICIENT_FROM_SEA 0.5\n  CREST_ELEVATION -3\n  METHOD 1\n"
        "WEIR_STRUCT_END\nCULVERT_STRUCT_BEGIN\n  CELLS " +
        std::to_string(full(1, 4)) + " " + std::to_string(full(7, 4)) +
        "\n  TYPE CIRCLE\n  RADIUS 0.5\n  LENGTH 20\n  INVERT_ELEVATIONS -3 -3\n  OUTFLOW_ANGLES 180 0\n"
        "CULVERT_STRUCT_END\nRUBBLE_MOUND_BEGIN\n  CELL_IDS 1 " +
        std::to_string(full(7, 2)) +
        "\n  ROCK_DIAMETER_CONSTANT 0.5\n  STRUCTURE_POROSITY_CONSTANT 0.4\n  STRUCTURE_BASE_DEPTH_CONSTANT 5\n"
        "  FORCHHEIMER_COEFF_METHOD 3\nRUBBLE_MOUND_END\n";
    const std::string log = start_run("case.tqcards", cards, level_zero);
    ASSERT_EQ(g_struct.ntg, 3) << log;
    g1 = cell(3, 1), g2 = cell(5, 1), g3 = cell(1, 3), weir = cell(4, 3);
    bay = cell(1, 4), sea = cell(7, 4), mound = cell(7, 2);
    ASSERT_EQ(g_struct.celltg(1), g1);
    ASSERT_EQ(g_struct.cellcv(1, 1), bay);
    ASSERT_EQ(g_struct.cellrm(1), mound);
    // Every structure carries nothing unless a test says so.
    STRUCT_DEF& s = g_struct;
    for (Array1<float>* a : {&s.qtg, &s.dqtg1, &s.dqtg2, &s.qwr, &s.dqwr1, &s.dqwr2, &s.qcv, &s.dqcv1,
                             &s.dqcv2, &s.velcv, &s.qtgpp, &s.qwrpp, &s.qcvpp})
      a->fill(0.0f);
    FLOW_DEF& f = g_flow;
    for (Array1<float>* a : {&f.su, &f.sv, &f.sp, &f.spu, &f.spv, &f.pp}) a->fill(0.0f);
    f.acoef.fill(7.0f);
  }
};

TEST_F(StructTerms, GateTermsInTheMomentumRows) {
  STRUCT_DEF& s = g_struct;
  FLOW_DEF& f = g_flow;
  const int west = cell(2, 1), east = cell(4, 1), north = cell(3, 2);
  // Closed: no term, the links stay.
  s.opentg(1) = 0;
  s.qtg(1) = 0.5f;
  s.opentg(2) = 0;
  STRUCT_UV();
  EXPECT_EQ(f.acoef(face_to(west, g1), west), 7.0f);
  EXPECT_EQ(f.spu(west), 0.0f);
  // Open, flow from bay to sea: the sea-side neighbour gets the momentum, every neighbour the
  // normal discharge term and the wall along the cell, and loses its link. The jet (0.1 m/s here)
  // is below the 6.3 m/s of a fall from the levels (0) to the gate's bottom (-2 m).
  s.opentg(1) = 1;
  STRUCT_UV();
  const float h = f.h(east);
  EXPECT_FLOAT_EQ(f.su(east), 0.25f * 10.0f / h);
  EXPECT_FLOAT_EQ(f.su(west), 0.0f);  // no inflow on the bay side
  EXPECT_FLOAT_EQ(f.spu(west), -5.0f);
  EXPECT_FLOAT_EQ(f.spv(west), -7.0f);
  EXPECT_EQ(f.acoef(face_to(west, g1), west), 0.0f);
  // A face on neither side: v is the normal component there.
  EXPECT_FLOAT_EQ(f.sv(north), 0.0f);
  EXPECT_FLOAT_EQ(f.spv(north), -5.0f);
  EXPECT_FLOAT_EQ(f.spu(north), -7.0f);
  // Flow from the sea: the bay-side neighbour gets signface(west) q^2 ds / h.
  f.su.fill(0.0f);
  s.qtg(1) = -0.5f;
  f.acoef.fill(7.0f);
  STRUCT_UV();
  EXPECT_FLOAT_EQ(f.su(west), -0.25f * 10.0f / f.h(west));
  // Into a cell a film deep the jet is no faster than a fall from the levels to the gate's bottom:
  // q / h would be 50 m/s, the 2 m fall gives sqrt(4 g) m/s.
  f.su.fill(0.0f);
  const float hwest = f.h(west);
  f.h(west) = 0.01f;
  STRUCT_UV();
  EXPECT_FLOAT_EQ(f.su(west), -0.5f * 10.0f * std::sqrt(4.0f * f.grav));
  f.h(west) = hwest;
}

TEST_F(StructTerms, CulvertJetAndMoundRows) {
  STRUCT_DEF& s = g_struct;
  FLOW_DEF& f = g_flow;
  s.qcv(1) = 2.0f;
  s.velcv(1) = 1.5f;
  // A negative angle switches the jet off.
  s.angleseacv(1) = -1.0f;
  STRUCT_UV();
  EXPECT_EQ(f.su(sea), 0.0f);
  EXPECT_EQ(f.sv(sea), 0.0f);
  EXPECT_EQ(f.spu(sea), 0.0f);
  // At pi/2 only v grows, by |Q V|.
  s.angleseacv(1) = 1.5707964f;
  STRUCT_UV();
  EXPECT_NEAR(f.su(sea), 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(f.sv(sea), 3.0f);
  EXPECT_FLOAT_EQ(f.spu(sea), -2.0f);
  EXPECT_FLOAT_EQ(f.spv(sea), -2.0f);

  // The mound cell's source is its time term less the pressure gradient, whatever came before;
  // its Forchheimer loss goes to the diagonals at the speed through its faces (2 m3/s through
  // the west and east faces of 10 m at 5 m of water: 0.04 m/s along x; 0.3 m/s through the
  // south face and none through the north, 0.15 m/s along y), not at its cell-centre speed; the
  // open neighbours take none.
  const TIME_DEF& t = g_time;
  ASSERT_EQ(t.ntsch, 1);
  f.su(mound) = 123.0f;
  f.sv(mound) = -45.0f;
  f.spu(mound) = f.spv(mound) = 0.0f;
  f.u1(mound) = 0.3f;
  f.v1(mound) = -0.1f;
  f.iwet1(mound) = 1;
  f.dpx(mound) = 0.01f;
  f.dpy(mound) = 0.02f;
  f.uv(mound) = 0.2f;
  const int nb = cell(6, 2);
  f.spu(nb) = 0.0f;
  f.flux.fill(0.0f);
  f.hk.fill(5.0f);
  f.flux(face_to(mound, nb), mound) = -2.0f;
  f.flux(face_to(mound, cell(8, 2)), mound) = 2.0f;
  f.flux(face_to(mound, cell(7, 1)), mound) = -15.0f;
  STRUCT_UV();
  const float A = g_geo.areap(mound), T = f.h1(mound) * A / t.dtime;
  EXPECT_FLOAT_EQ(f.su(mound), 0.3f * T - 0.01f * f.h(mound) * A);
  EXPECT_FLOAT_EQ(f.sv(mound), -0.1f * T - 0.02f * f.h(mound) * A);
  const float a = s.forcharm(1), b = s.forchbrm(1);
  EXPECT_FLOAT_EQ(f.spu(mound), -f.grav * f.h(mound) * A * (a + b * std::hypot(0.04f, 0.15f)));
  EXPECT_FLOAT_EQ(f.spv(mound), f.spu(mound));
  EXPECT_EQ(f.spu(nb), 0.0f);
}

TEST_F(StructTerms, PressureCorrectionRows) {
  STRUCT_DEF& s = g_struct;
  FLOW_DEF& f = g_flow;
  const float gr = f.grav;
  // Gate: out of the bay-side neighbour, into the sea-side one, the one discharge in both rows
  // (its level derivatives left out).
  s.opentg(1) = 1;
  s.qtg(1) = 0.5f;
  s.dqtg2(1) = 2.0f;
  s.dqtg1(1) = -2.0f;
  // Culvert: one discharge in both end rows, the derivatives and corrections left out.
  s.qcv(1) = 2.0f;
  s.dqcv2(1) = 3.0f;
  s.dqcv1(1) = -3.0f;
  f.pp(bay) = 0.1f;
  f.pp(sea) = 0.2f;
  // Mound: porosity 0.4 leaves 40 % of the storage term.
  const float store = g_geo.areap(mound) / (gr * g_time.dtime);
  f.sp(mound) = -store;
  STRUCT_PP();
  const int west = cell(2, 1), east = cell(4, 1);
  EXPECT_FLOAT_EQ(f.su(west), -5.0f);
  EXPECT_EQ(f.sp(west), 0.0f);
  EXPECT_FLOAT_EQ(f.su(east), 5.0f);
  EXPECT_EQ(f.sp(east), 0.0f);
  EXPECT_EQ(f.su(bay), -2.0f);
  EXPECT_EQ(f.su(sea), 2.0f);
  EXPECT_EQ(f.sp(bay), 0.0f);
  EXPECT_EQ(f.sp(sea), 0.0f);
  EXPECT_NEAR(f.sp(mound), -0.4f * store, 1e-6f * store);
  EXPECT_FLOAT_EQ(f.su(mound), 0.0f);  // at rest
  const int west_nb = cell(6, 2), east_nb = cell(8, 2);
  EXPECT_EQ(f.flux(face_to(mound, west_nb), mound), 0.0f);
  // A level 5 cm higher on the west: the west face, half in the mound over its 10 m span, takes
  // the velocity of the Forchheimer law for 0.05 m over 5 m, U = 2J / (a + sqrt(a^2 + 4bJ)), in
  // both its rows; its pressure-correction coefficient is the law's derivative.
  f.p.fill(0.0f);
  f.p(west_nb) = 0.05f * gr;
  f.su.fill(0.0f);
  f.flux.fill(0.0f);
  f.hk.fill(5.0f);
  STRUCT_PP();
  const float a = s.forcharm(1), b = s.forchbrm(1), J = 0.05f / 5.0f;
  const float U = 2.0f * J / (a + std::sqrt(a * a + 4.0f * b * J));
  ASSERT_NEAR(a * U + b * U * U, J, 1e-6f);
  const int kw = face_to(mound, west_nb);
  EXPECT_FLOAT_EQ(f.flux(kw, mound), -U * 50.0f);
  EXPECT_FLOAT_EQ(f.flux(face_to(west_nb, mound), west_nb), U * 50.0f);
  EXPECT_FLOAT_EQ(f.su(mound), U * 50.0f);
  EXPECT_FLOAT_EQ(f.su(west_nb), -U * 50.0f);
  EXPECT_FLOAT_EQ(f.acoef(kw, mound), 50.0f / (gr * 5.0f * (a + 2.0f * b * U)));
  EXPECT_EQ(f.flux(face_to(mound, east_nb), mound), 0.0f);  // level on both sides
  EXPECT_FLOAT_EQ(f.acoef(face_to(mound, east_nb), mound), 50.0f / (gr * 5.0f * a));
  EXPECT_FLOAT_EQ(s.qtgpp(1), 0.5f);
  EXPECT_FLOAT_EQ(s.qcvpp(1), 2.0f);
}

// A gate cell with two giving cells (its west face and, for the example, its north face on the bay
// side, each 5 m), one of them dry or holding only a few millimetres over its 100 m2: a dry giver
// gives nothing, a short one what it holds over the step, the other still gives by the gate's law
// (the discharge per metre stays the law's), and the sea side receives exactly what both give, in
// the pressure-correction, momentum, report and scalar rows. Both dry: nothing passes.
TEST_F(StructTerms, EachGivingFaceDrawsByItsOwnCell) {
  STRUCT_DEF& s = g_struct;
  FLOW_DEF& f = g_flow;
  const int west = cell(2, 1), north = cell(3, 2), east = cell(4, 1);
  const int knorth = face_to(g1, north);
  const int olddir = g_geo.idirface(knorth, g1);
  g_geo.idirface(knorth, g1) = 4;
  // The two bay faces half as wide as the sea face, as where a cell borders two half-size cells.
  const float ds0 = g_geo.ds(knorth, g1), dsw = g_geo.ds(face_to(g1, west), g1);
  g_geo.ds(knorth, g1) = g_geo.ds(face_to(g1, west), g1) = 5.0f;
  const Array1<float> p0 = f.p, zb0 = g_geo.zb;
  const Array1<int> wet0 = f.iwet;
  const double c1 = g_time.ntsch == 1 ? 1.0 : g_time.ctime1;
  const struct {
    const char* name;
    int dry[2];     // cells taken dry (0: none)
    int shortcell;  // a giver left with `depth` of water (0: none)
    float depth;    // m
  } cases[] = {{"north dry", {north, 0}, 0, 0.0f},       {"west dry", {west, 0}, 0, 0.0f},
               {"both dry", {west, north}, 0, 0.0f},     {"west 0.5 mm", {0, 0}, west, 0.0005f},
               {"north 0.5 mm", {0, 0}, north, 0.0005f}, {"west 2 cm", {0, 0}, west, 0.02f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.p = p0;
    f.iwet = wet0;
    g_geo.zb = zb0;
    for (int x : c.dry)
      if (x) f.iwet(x) = 0;
    f.p(west) = f.p(north) = f.grav;  // 1 m above the sea side
    if (c.shortcell) g_geo.zb(c.shortcell) = 1.0f - c.depth;
    s.opentg(1) = 1;
    s.opentg(2) = 0;
    s.qtg(1) = s.qtgpp(1) = 0.0f;
    for (Array1<float>* a : {&f.su, &f.sv, &f.spu, &f.spv}) a->fill(0.0f);
    STRUCT_FLUX();
    const float q = s.qtg(1);
    if (c.dry[1]) {
      EXPECT_EQ(q, 0.0f);
      continue;
    }
    // A 1 m orifice under 1 m of head: 0.6 sqrt(2 g) = 2.66 m2/s, relaxed by at most half.
    EXPECT_GT(q, 0.1f);
    EXPECT_LT(q, 1.4f);
    STRUCT_PP();
    const int givers[2] = {west, north};
    double gave[2] = {0.0, 0.0}, given = 0.0;
    for (int a = 0; a < 2; ++a) {
      const int x = givers[a];
      gave[a] = -f.su(x);
      if (x == c.dry[0]) EXPECT_EQ(gave[a], 0.0);
      else if (x == c.shortcell) EXPECT_NEAR(gave[a], c.depth * 100.0 * c1 / g_time.dtime, 1e-3 * gave[a]);
      else EXPECT_NEAR(gave[a], 5.0f * q, 1e-5f);
      given += gave[a];
    }
    EXPECT_NEAR(f.su(east), given, 1e-5);
    FLUXTHRUSTRUCTURE();
    EXPECT_NEAR(s.qtottg(1), given, 1e-5);
    f.su.fill(0.0f);
    f.acoef.fill(7.0f);
    STRUCT_UV();
    for (int a = 0; a < 2; ++a) EXPECT_NEAR(-f.spu(givers[a]), gave[a], 1e-5);
    EXPECT_NEAR(-f.spu(east), given, 1e-5);
    // Salt: the sea side receives each giving cell's concentration with the water it gives.
    Array1<float> phi(g_geo.ncellsD, 0.0f), su(g_geo.ncellsD, 0.0f);
    phi(west) = 30.0f;
    phi(north) = 10.0f;
    s.qtgpp(1) = q;
    STRUCT_SCALAR_INFLOW(phi, su);
    EXPECT_NEAR(su(east), 30.0 * gave[0] + 10.0 * gave[1], 1e-3);
  }
  f.p = p0;
  f.iwet = wet0;
  g_geo.zb = zb0;
  g_geo.idirface(knorth, g1) = olddir;
  g_geo.ds(knorth, g1) = ds0;
  g_geo.ds(face_to(g1, west), g1) = dsw;
}

// A gate cell whose receiving side is two half-width cells (its east face and, for the example,
// its north face on the sea side), one of them dry: the gate passes only as wide as its receiving
// side is wet, all of it into the wet cell, nothing into the dry one (whose row is out of the
// pressure solve), in the pressure-correction and momentum rows; the water the bay side gives is
// the water the sea side takes. Before, the dry cell's row was given half of the water and it
// was lost.
TEST_F(StructTerms, APartlyDryReceivingSideTakesTheWaterInItsWetCells) {
  STRUCT_DEF& s = g_struct;
  FLOW_DEF& f = g_flow;
  const int west = cell(2, 1), north = cell(3, 2), east = cell(4, 1);
  const int knorth = face_to(g1, north);
  const int olddir = g_geo.idirface(knorth, g1);
  g_geo.idirface(knorth, g1) = 2;
  const float ds0 = g_geo.ds(knorth, g1), dse = g_geo.ds(face_to(g1, east), g1);
  g_geo.ds(knorth, g1) = g_geo.ds(face_to(g1, east), g1) = 5.0f;
  const Array1<float> p0 = f.p;
  const Array1<int> wet0 = f.iwet;
  const struct {
    const char* name;
    int dry;  // receiving cell taken dry (0: none)
    float share;  // of the gate's width that passes water
  } cases[] = {{"all wet", 0, 1.0f}, {"north dry", north, 0.5f}, {"east dry", east, 0.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.p = p0;
    f.iwet = wet0;
    if (c.dry) f.iwet(c.dry) = 0;
    f.p(west) = f.grav;  // 1 m above the sea side
    s.opentg(1) = 1;
    s.opentg(2) = 0;
    s.qtg(1) = 0.0f;
    for (Array1<float>* a : {&f.su, &f.sv, &f.spu, &f.spv}) a->fill(0.0f);
    STRUCT_FLUX();
    const float q = s.qtg(1);
    EXPECT_GT(q, 0.1f);
    EXPECT_LT(q, 1.4f);
    const float moved = 10.0f * c.share * q;  // the west face is 10 m wide
    STRUCT_PP();
    EXPECT_NEAR(f.su(west), -moved, 1e-5f);
    EXPECT_NEAR(f.su(east) + f.su(north), moved, 1e-5f);
    if (c.dry) {
      EXPECT_EQ(f.su(c.dry), 0.0f);
      EXPECT_NEAR(f.su(c.dry == north ? east : north), moved, 1e-5f);
    } else {
      EXPECT_NEAR(f.su(east), 0.5f * moved, 1e-5f);
    }
    f.acoef.fill(7.0f);
    STRUCT_UV();
    EXPECT_NEAR(f.spu(west), -moved, 1e-5f);
    if (c.dry) {
      EXPECT_EQ(f.spu(c.dry), 0.0f);
    }
  }
  f.p = p0;
  f.iwet = wet0;
  g_geo.idirface(knorth, g1) = olddir;
  g_geo.ds(knorth, g1) = ds0;
  g_geo.ds(face_to(g1, east), g1) = dse;
}

// A gate open on ebb reads its two sides by the rule its discharge reads them: the mean level of
// each side's wet cells (a side with none at its bed or the gate's bottom). With a dry cell on a
// raised bed among the sea side's cells (its north face, for the example, a second sea face) the
// gate opens once the bay stands above the wet sea cell, and stays shut while it stands below.
// Before, the dry cell's level entered the sea side's mean and held the gate shut.
// The end of a step: a cell that gave water through a face and to a structure and ends below its
// bed takes back the same share of both, so it ends at its bed; the cells the water went to give
// it back (each face on both sides alike, the structure's receiving side by what the structure
// passes less), and no water is made or lost. A culvert from the bay end, and a method-1 weir from
// its bay-side neighbour.
TEST_F(StructTerms, ACellShortOfWaterTakesBackItsFaceOutflowAndItsDrawsAlike) {
  STRUCT_DEF& s = g_struct;
  FLOW_DEF& f = g_flow;
  const TIME_DEF& t = g_time;
  const float dt = t.dtime;
  // The weight of the new level in the step's time derivative.
  const double c1 = t.ntsch == 2 ? t.ctime1 : 1.0;
  struct Case {
    const char* name;
    int giver, facenb, receiver;
  };
  const Case cases[] = {{"culvert", bay, cell(2, 4), sea}, {"weir", cell(3, 3), cell(3, 4), cell(5, 3)}};
  const float F = 0.5f, Q = 0.5f;  // m3/s through the face and into the structure
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool culvert = std::string(c.name) == "culvert";
    for (Array1<float>* a : {&s.qwr, &s.qwrpp, &s.qcv, &s.qcvpp}) a->fill(0.0f);
    s.give.fill(1.0f);
    s.givepp.fill(1.0f);
    f.flux.fill(0.0f);
    const int nD = g_geo.ncellsD;
    for (int i = 1; i <= nD; ++i) {
      f.p(i) = 0.0f;
      f.p1(i) = 0.0f;
      if (f.p2.size() >= i) f.p2(i) = 0.0f;
    }
    ASSERT_EQ(f.iwet(c.giver), 1);
    ASSERT_EQ(f.iwet(c.facenb), 1);
    ASSERT_EQ(f.iwet(c.receiver), 1);
    // The giver ends 0.2 m below its bed, after a step that started with it at its bed.
    const float zb = g_geo.zb(c.giver);
    f.p(c.giver) = f.grav * (zb - 0.2f);
    f.p1(c.giver) = f.grav * zb;
    if (f.p2.size() >= c.giver) f.p2(c.giver) = f.grav * zb;
    const int k = face_to(c.giver, c.facenb), kk = face_to(c.facenb, c.giver);
    f.flux(k, c.giver) = F;
    f.flux(kk, c.facenb) = -F;
    if (culvert) {
      s.qcv(1) = s.qcvpp(1) = Q;
    } else {
      s.qwr(1) = s.qwrpp(1) = Q / 10.0f;  // per metre of the 10 m face
    }
    for (int i = 1; i <= g_geo.ncells; ++i) f.h(i) = std::max(f.hmin, f.p(i) / f.grav - g_geo.zb(i));
    std::vector<double> before(static_cast<size_t>(g_geo.ncells) + 1);
    double total0 = 0.0;
    for (int i = 1; i <= g_geo.ncells; ++i) {
      before[static_cast<size_t>(i)] = static_cast<double>(f.p(i)) / f.grav;
      total0 += before[static_cast<size_t>(i)] * g_geo.areap(i);
    }

    FLOW_RETURN_OVERDRAFT();

    // The share both outflows give back: the lacking water over all the cell gave.
    const double area = g_geo.areap(c.giver), lack = 0.2 * c1 * area;
    const double share = lack / (static_cast<double>(dt) * (F + Q));
    ASSERT_GT(share, 0.1);
    ASSERT_LT(share, 0.9);
    const float depth = f.p(c.giver) / f.grav - zb;
    EXPECT_NEAR(depth, 0.0f, 2.0e-5f);
    EXPECT_NEAR(f.flux(k, c.giver), F * (1.0 - share), 1.0e-5 * F);
    EXPECT_EQ(f.flux(kk, c.facenb), -f.flux(k, c.giver));
    const double passed = culvert ? s.qcvpp(1) : s.qwrpp(1) * 10.0 * s.givepp(c.giver);
    EXPECT_NEAR(passed, Q * (1.0 - share), 1.0e-5 * Q);
    // What the next step and the transport read passes as little.
    const double now = culvert ? s.qcv(1) : s.qwr(1) * 10.0 * s.give(c.giver);
    EXPECT_NEAR(now, Q * (1.0 - share), 1.0e-5 * Q);
    // Each cell the water went to gives back what it received beyond that, and no other moves.
    auto change = [&](int i) { return (static_cast<double>(f.p(i)) / f.grav - before[static_cast<size_t>(i)]) * g_geo.areap(i); };
    const double vol = 1.0e-6 * 5.0 * area;  // the rounding of a level 5 m deep over a cell
    EXPECT_NEAR(change(c.facenb), -share * F * dt / c1, 2.0 * vol);
    EXPECT_NEAR(change(c.receiver), -share * Q * dt / c1, 2.0 * vol);
    EXPECT_NEAR(change(c.giver), lack / c1, 2.0 * vol);
    double total = 0.0;
    int moved = 0;
    for (int i = 1; i <= g_geo.ncells; ++i) {
      total += static_cast<double>(f.p(i)) / f.grav * g_geo.areap(i);
      moved += static_cast<double>(f.p(i)) / f.grav != before[static_cast<size_t>(i)] ? 1 : 0;
    }
    EXPECT_EQ(moved, 3);
    EXPECT_NEAR(total, total0, 4.0 * vol);
  }
}

TEST_F(StructTerms, EbbGateReadsItsSidesByTheDischargeRule) {
  STRUCT_DEF& s = g_struct;
  FLOW_DEF& f = g_flow;
  GEO_DEF& g = g_geo;
  const int west = cell(2, 1), north = cell(3, 2), east = cell(4, 1);
  const int knorth = face_to(g1, north);
  const int olddir = g.idirface(knorth, g1), oldtype = s.schedtypetg(1);
  const float zb0 = g.zb(north);
  const Array1<float> p0 = f.p;
  const Array1<int> wet0 = f.iwet;
  g.idirface(knorth, g1) = 2;
  s.schedtypetg(1) = 3;
  const struct {
    float bay;
    bool open;
  } cases[] = {{0.3f, true}, {0.05f, true}, {-0.1f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bay);
    f.p = p0;
    g.zb(north) = 1.0f;
    f.p(north) = 1.0f * f.grav;  // dry, standing on its raised bed
    f.p(west) = c.bay * f.grav;
    f.p(east) = 0.0f;
    f.iwet.fill(1);
    f.iwet(north) = 0;
    STRUCT_WETDRY();
    EXPECT_EQ(s.opentg(1), c.open ? 1 : 0);
  }
  f.p = p0;
  f.iwet = wet0;
  g.zb(north) = zb0;
  g.idirface(knorth, g1) = olddir;
  s.schedtypetg(1) = oldtype;
}

TEST_F(StructTerms, VelocityViscosityPondingAndWetFlags) {
  STRUCT_DEF& s = g_struct;
  FLOW_DEF& f = g_flow;
  // Doubled per face: the cell between the two gates twice.
  s.opentg(1) = s.opentg(2) = 1;
  const int west = cell(2, 1), mid = cell(4, 1), north = cell(3, 2);
  f.u(west) = f.u(mid) = 0.1f;
  f.v(north) = 0.1f;
  STRUCT_VELBND();
  EXPECT_FLOAT_EQ(f.u(west), 0.2f);
  EXPECT_FLOAT_EQ(f.u(mid), 0.4f);
  EXPECT_FLOAT_EQ(f.v(north), 0.1f);
  // No faster than a fall from the levels (0) to the gates' bottom (-2 m) allows: 4 m/s doubled is
  // held at sqrt(4 g) = 6.26 m/s.
  f.u(west) = 4.0f;
  STRUCT_VELBND();
  EXPECT_FLOAT_EQ(f.u(west), std::sqrt(4.0f * f.grav));

  // No mixing across the faces of mound cells, from both sides.
  f.visk.fill(1.0f);
  STRUCT_VIS();
  for (int k = 1; k <= g_geo.ncface(mound); ++k) {
    EXPECT_EQ(f.visk(k, mound), 0.0f);
    EXPECT_EQ(f.visk(g_geo.nbrface(k, mound), g_geo.cell2cell(k, mound)), 0.0f);
  }
  EXPECT_EQ(f.visk(1, cell(0, 0)), 1.0f);

  // Ponding seeds: a dry gate cell stays unconnected, its wet neighbours on all sides are, the
  // culvert ends take their wet flags.
  Array1<int> wet = f.iwet, conn(g_geo.ncellsD, 0);
  ASSERT_EQ(wet(g1), 0);
  wet(sea) = 0;
  STRUCT_POND(wet, conn);
  EXPECT_EQ(conn(g1), 0);
  EXPECT_EQ(conn(west), 1);
  EXPECT_EQ(conn(mid), 1);
  EXPECT_EQ(conn(north), 1);
  EXPECT_EQ(conn(bay), 1);
  EXPECT_EQ(conn(sea), 0);
  EXPECT_EQ(conn(cell(0, 0)), 0);

  // Wet flags: method-1 gates and weirs dry; a method-2 gate wet only when a wet neighbour stands
  // above its bed by more than hmin (strictly). Gravity 8 and hmin 0.5 make the edge exact.
  f.grav = 8.0f;
  f.hmin = 0.5f;
  ASSERT_EQ(g_geo.zb(g3), -2.0f);
  for (int k = 1; k <= g_geo.ncface(g3); ++k) f.p(g_geo.cell2cell(k, g3)) = 8.0f * -1.5f;
  STRUCT_WETDRY();
  EXPECT_EQ(f.iwet(g1), 0);
  EXPECT_EQ(f.iwet(weir), 0);
  EXPECT_EQ(f.iwet(g3), 0);
  f.p(cell(1, 2)) = 8.0f * -1.4f;
  STRUCT_WETDRY();
  EXPECT_EQ(f.iwet(g3), 1);
  EXPECT_EQ(s.opentg(3), 1);
}

TEST_F(StructTerms, SedimentSaltAndHeatTransfer) {
  STRUCT_DEF& s = g_struct;
  FLOW_DEF& f = g_flow;
  SED_DEF& d = g_sed;
  const SED_DEF saved = d;
  const HEAT_DEF saved_heat = g_heat;
  const int nD = g_geo.ncellsD;
  // Bed change: none under gates and weirs, over the porosity in mound cells (0.01 m of bulk
  // change moves the bed 0.025 m); per class too with two classes.
  d.nsed = 2;
  d.dzb.resize(nD, 0.3f);
  d.dzbk.resize(nD, 2, 0.1f);
  d.dzb(mound) = 0.01f;
  d.dzbk(mound, 1) = 0.004f;
  STRUCT_DZB();
  EXPECT_FLOAT_EQ(d.dzb(mound), 0.025f);
  EXPECT_FLOAT_EQ(d.dzbk(mound, 1), 0.01f);
  for (int c : {g1, g2, g3, weir}) {
    EXPECT_EQ(d.dzb(c), 0.0f);
    EXPECT_EQ(d.dzbk(c, 2), 0.0f);
  }
  EXPECT_EQ(d.dzb(cell(0, 0)), 0.3f);
  // One class: only dzb.
  d.nsed = 1;
  d.dzbk(g1, 1) = 0.1f;
  STRUCT_DZB();
  EXPECT_EQ(d.dzbk(g1, 1), 0.1f);

  // Hard bottom: the gate's bottom elevation, unless a higher one is given.
  d.hardzb.resize(nD, -999.0f);
  d.hardzb(g2) = 5.0f;
  STRUCT_HARDZB();
  EXPECT_EQ(d.hardzb(g1), -2.0f);
  EXPECT_EQ(d.hardzb(g2), 5.0f);

  // Concentration rows. The gate given a second bay face (its north face) for the example: bay
  // concentrations 2 and 4 kg/m3 with suspended fractions 1 and 0.5; each bay neighbour sends its
  // own r C with the water it gives (q ds = 5 m3/s: 10 kg/s each) and the sea-side neighbour
  // receives what both sent, all explicit (the rows' storage terms count the water each cell
  // holds).
  const int west = cell(2, 1), north = cell(3, 2), east = cell(4, 1);
  const int knorth = face_to(g1, north);
  const int olddir = g_geo.idirface(knorth, g1);
  g_geo.idirface(knorth, g1) = 4;
  d.Ctk.resize(nD, 1, 0.0f);
  d.rsk.resize(nD, 1, 1.0f);
  d.Ctk(west, 1) = 2.0f;
  d.Ctk(north, 1) = 4.0f;
  d.rsk(north, 1) = 0.5f;
  s.opentg(1) = 1;
  s.qtgpp(1) = 0.5f;
  STRUCT_CTK(1);
  EXPECT_NEAR(f.su(east), 20.0f, 1e-5f);
  EXPECT_EQ(f.sp(east), 0.0f);
  EXPECT_EQ(f.sp(west), 0.0f);
  EXPECT_NEAR(f.su(west), -10.0f, 1e-5f);
  EXPECT_EQ(f.sp(north), 0.0f);
  EXPECT_NEAR(f.su(north), -10.0f, 1e-5f);
  // A cell a film deep gives no more than it holds over the step: west, 2 kg/m3 and 1 mm deep,
  // holds 0.2 kg; it sends that over the step (not the 10 kg/s its water would carry) and the
  // sea side receives it.
  f.su.fill(0.0f);
  d.Ctk(north, 1) = 0.0f;
  const float hw = f.h(west);
  f.h(west) = 0.001f;
  STRUCT_CTK(1);
  const float holds = 2.0f * 0.001f * g_geo.areap(west) / g_time.dtime;
  EXPECT_NEAR(f.su(west), -holds, 1e-6f * holds);
  EXPECT_NEAR(f.su(east), holds, 1e-6f * holds);
  // The same cell also feeding a culvert: the gate and the culvert together take what it holds,
  // shared by the load each would carry (5 and 15 m3/s of water at 2 kg/m3), the rest of the
  // grid untouched.
  const int cvbay = s.cellcv(1, 1);
  s.cellcv(1, 1) = west;
  s.qcvpp(1) = 15.0f;
  f.su.fill(0.0f);
  STRUCT_CTK(1);
  EXPECT_NEAR(f.su(west), -holds, 1e-5f * holds);
  EXPECT_NEAR(f.su(east), 0.25f * holds, 1e-5f * holds);
  EXPECT_NEAR(f.su(sea), 0.75f * holds, 1e-5f * holds);
  s.cellcv(1, 1) = cvbay;
  s.qcvpp(1) = 0.0f;
  f.h(west) = hw;
  EXPECT_EQ(f.acoef(face_to(east, g1), east), 0.0f);
  // A closed gate passes nothing.
  f.su.fill(0.0f);
  f.sp.fill(0.0f);
  s.opentg(1) = 0;
  STRUCT_CTK(1);
  EXPECT_EQ(f.su(east), 0.0f);
  EXPECT_EQ(f.sp(west), 0.0f);
  g_geo.idirface(knorth, g1) = olddir;

  // Heat through the culvert, in the temperature rows: the sea end is diluted by the water and
  // receives the bay's heat at the bay's present temperature, in every outer iteration.
  HEAT_DEF& h = g_heat;
  h.heat.resize(nD, 20.0f);
  h.heat(bay) = 25.0f;
  h.suheat.resize(nD, 0.0f);
  f.sp.fill(-1.0f);
  s.qcvpp(1) = 0.5f;
  BOUND_HEAT();
  EXPECT_FLOAT_EQ(f.sp(sea), -1.5f);
  EXPECT_FLOAT_EQ(f.sp(bay), -1.0f);  // the culvert takes water from the bay: no term there
  EXPECT_FLOAT_EQ(h.suheat(sea), 0.0f);
  EXPECT_FLOAT_EQ(h.suheat(bay), 0.0f);
  Array1<float> su(nD, 0.0f);
  STRUCT_SCALAR_INFLOW(h.heat, su);
  EXPECT_FLOAT_EQ(su(sea), 12.5f);
  EXPECT_FLOAT_EQ(su(bay), 0.0f);
  h.heat(bay) = 24.0f;  // a later iteration: the bay has cooled
  su.fill(0.0f);
  STRUCT_SCALAR_INFLOW(h.heat, su);
  EXPECT_FLOAT_EQ(su(sea), 12.0f);
  d = saved;
  g_heat = saved_heat;
}

}  // namespace
