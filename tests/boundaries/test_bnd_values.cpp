// Card values of the boundary sub-blocks: clamps, unit and direction conversions, the flux units
// word, and sub-blocks that end with the card file.
#include <cmath>
#include <functional>

#include "bnd_test_util.h"

using namespace tqr;
using bndtest::block;

namespace {

// Adds nothing to the base fixture; it only gives these tests their own suite name. SetUp,
// cards_output and folder are inherited.
struct BndValues : bndtest::BndCase {};

// Each card passed in must end with its own newline; without one, FLUX_END would run on into the
// last card's line.
std::string flux(const std::string& cards) {
  return block("  FLUX_BEGIN\n" + cards + "  FLUX_END\n");
}
std::string wse(const std::string& cards) { return block("  WSE_BEGIN\n" + cards + "  WSE_END\n"); }

// Looks the record up again on every call, so a getter built with the table reads the record of
// the case that has just run. Numbering starts at 1, and a flux record must exist before the call.
const Q_TYPE& q1() { return g_bnd.q_str(1); }
const H_TYPE& h1() { return g_bnd.h_str(1); }

TEST_F(BndValues, ClampsAndConversions) {
  // Shared first card of the flux cases; the card under test follows it in the same sub-block. A
  // case using it alone checks the default, such as 0.667 for convcoef.
  const std::string value = "    FLUX_VALUE 1\n";
  const std::string level = "    WSE_CONSTANT 1\n";
  const struct {
    std::string text;
    // Grid angle in degrees. The expected directions fit 90 - direction - gridangle, brought into
    // 0 to 360: 0 on a grid at 30 gives 60, and 180 on a grid at 0 gives -90, so 270. Gradients
    // are turned into grid axes: (1e-4, 0) at 90 becomes (0, -1e-4).
    float gridangle;
    // A callable rather than a value, because the field can only be read once the case's cards
    // have been processed. Integer fields are cast to float so that one table serves them all.
    std::function<float()> get;
    // Worked by hand from the card: 1.2 ft times 0.3048 is 0.36576 m, an odd smoothing width of 5
    // goes up to 6 while 4 stays, and the comment-line case adds the untouched defaults 0.667 and
    // 1 to get 1.667.
    float expect;
  } cases[] = {
      {"VELOCITY_DAMPING -5\n", 0, [] { return g_bnd.veldamp; }, 0.0f},
      {"VELOCITY_DAMPING 250\n", 0, [] { return g_bnd.veldamp; }, 100.0f},
      {"BOUNDARY_VELOCITY_DAMPING 35.5\n", 0, [] { return g_bnd.veldamp; }, 35.5f},
      {flux(value + "    CONVEYANCE 0.3\n"), 0, [] { return q1().convcoef; }, 0.5f},
      {flux(value + "    CONVEYANCE_COEF 2\n"), 0, [] { return q1().convcoef; }, 1.0f},
      {flux(value), 0, [] { return q1().convcoef; }, 0.667f},
      {flux(value + "    ORDER 0\n"), 0, [] { return float(q1().order); }, 1.0f},
      {flux(value + "    ORDER_INTERP 5\n"), 0, [] { return float(q1().order); }, 3.0f},
      {flux(value + "    TIME_SMOOTH_ITER 7\n"), 0, [] { return float(q1().tsmoothiter); }, 3.0f},
      {flux(value + "    TIME_SMOOTH_WIDTH -2\n"), 0, [] { return float(q1().tsmoothwidth); },
       0.0f},
      {wse(level + "    TIME_SMOOTH_ITER 7\n"), 0, [] { return float(h1().tsmoothiter); }, 7.0f},
      {wse(level + "    TIME_SMOOTH_ITER 12\n"), 0, [] { return float(h1().tsmoothiter); }, 10.0f},
      {wse(level + "    TIME_SMOOTH_WIDTH 11\n"), 0, [] { return float(h1().tsmoothwidth); }, 9.0f},
      {wse("    WSE_DATASET wse.h5 \"D/w\"\n    SPACE_SMOOTH_WIDTH 5\n"), 0,
       [] { return float(g_bnd.mh_str(1).ssmoothwidth); }, 6.0f},
      {wse("    WSE_DATASET wse.h5 \"D/w\"\n    SPACAIAL_SMOOTHING_WIDTH 4\n"), 0,
       [] { return float(g_bnd.mh_str(1).ssmoothwidth); }, 4.0f},
      {wse("    WSE_CONSTANT 1.2 ft\n"), 0, [] { return h1().wseconst; }, 0.36576f},
      {wse("    WSE_CONSTANT 1.2 ft\n"), 0, [] { return float(h1().order); }, 0.0f},
      {wse("    WSE_CURVE wse.h5 \"C/w\"\n    TIME_INTERP_ORDER 3\n"), 0,
       [] { return float(h1().order); }, 3.0f},
      {wse(level + "    WSE_GRADIENTS 1e-4 0\n"), 90, [] { return h1().wsegradx; }, 0.0f},
      {wse(level + "    WSE_GRADIENTS 1e-4 0\n"), 90, [] { return h1().wsegrady; }, -1e-4f},
      {wse(level + "    WSE_GRADIENTS 1e-4 2e-4\n"), 0, [] { return h1().wsegrady; }, 2e-4f},
      {flux(value + "    INFLOW_DIRECTION 0\n"), 30, [] { return q1().angle; }, 60.0f},
      {flux(value + "    DIRECTION 180\n"), 0, [] { return q1().angle; }, 270.0f},
      {flux(value + "    ANGLE 270\n"), 0, [] { return q1().angle; }, 180.0f},
      // a tidal sub-block's incident direction is kept in radians
      {block("  TIDAL_BEGIN\n    CONSTITUENT M2 1.0 0\n    INCIDENT_DIRECTION 270\n  TIDAL_END\n"), 0,
       [] { return g_bnd.th_str(1).incangle; }, 3.1415927f},
      {wse(level + "    INTERPOLATION_METHOD CUBIC_SPLINE\n"), 0,
       [] { return float(h1().interpmethod); }, 2.0f},
      {wse(level + "    INTERPOLATION_METHOD CS\n"), 0, [] { return float(h1().interpmethod); },
       2.0f},
      {wse(level + "    INTERPOLATION_METHOD LINEAR\n"), 0, [] { return float(h1().interpmethod); },
       1.0f},
      {wse(level + "    INTERPOLATION_METHOD CS\n    TIME_INTERP_ORDER 2\n"), 0,
       [] { return float(h1().interpmethod); }, 1.0f},
      {wse(level + "    WSE_ADJUSTMENT OFF\n"), 0, [] { return float(h1().wsecorr); }, 0.0f},
      // comment lines and unknown cards inside a sub-block are passed over (an unknown card warns)
      {flux(value + "    ! CONVEYANCE 0.9\n    # ORDER 3\n    * ORDER 2\n    BOGUS 7\n"), 0,
       [] { return q1().convcoef + q1().order; }, 1.667f},
  };
  for (const auto& c : cases) {
    // Starts each case from a fresh state, so that records and values left by the previous case
    // cannot satisfy this one.
    SetUp();
    // Has to come before the cards are read, since the getter looks at the converted result
    // straight afterwards.
    g_geo.gridangle = c.gridangle;
    const std::string out = cards_output(c.text);
    // a card a sub-block does not know is passed over with a warning naming it and its line
    if (c.text.find("BOGUS") != std::string::npos) {
      EXPECT_TRUE(tqrtest::contains_in_order(out, {"WARNING: Unrecognized Card: BOGUS", "BOGUS on line "})) << out;
    }
    // The relative part matters for angles: near 270 neighbouring floats lie about 3e-5 apart,
    // more than the fixed 1e-5, and the sum allows about 2.8e-4 there.
    EXPECT_NEAR(c.get(), c.expect, 1e-5f + 1e-6f * std::fabs(c.expect)) << c.text;
  }
}

TEST_F(BndValues, FluxValueAndUnits) {
  const struct {
    std::string cards;
    float qvalue;
    // Modes in the table: 1 constant, 2 curve, 3 stage-flow curve; the last forcing card decides.
    // Units: 1 for m^3/s, 2 for ft^3/s, 3 for ft^3/s/cell, and 0 both without a units word and for
    // cubic metres per cell. A word behind ! or # does not count.
    int mode, units;
  } cases[] = {
      {"    FLUX_VALUE 25.0\n", 25.0f, 1, 0},
      {"    FLUX_VALUE 25.0 m^3/s\n", 25.0f, 1, 1},
      {"    FLUX_CONSTANT 25.0 \"m^3/sec/boundary\"\n", 25.0f, 1, 1},
      {"    VALUE 25.0 ! m^3/s\n", 25.0f, 1, 0},
      {"    FLUX_VALUE 25.0 #note\n", 25.0f, 1, 0},
      {"    FLUX_VALUE 4, ft^3/sec\n", 4.0f, 1, 2},
      {"    FLUX_VALUE 4 ft^3/s/cell\n", 4.0f, 1, 3},
      {"    FLUX_VALUE 4 CUBIC_METERS_PER_SECOND_PER_CELL\n", 4.0f, 1, 0},
      // the units word persists across the cards of the sub-block
      {"    FLUX_UNITS ft^3/s\n    FLUX_VALUE 100\n", 100.0f, 1, 2},
      {"    UNITS ft^3/s\n    FLUX_VALUE 100 ! a comment keeps it\n", 100.0f, 1, 2},
      {"    FLUX_VALUE 100 m^3/s\n    FLUX_CURVE flux.h5 \"Q/c\"\n", 100.0f, 2, 1},
      {"    FLUX_CURVE flux.h5 \"Q/c\"\n    STAGE_FLOW_CURVE flux.h5 \"Q/r\"\n", 0.0f, 3, 0},
  };
  for (const auto& c : cases) {
    SetUp();
    cards_output(flux(c.cards));
    // Stops the test before q1() reaches for a record that is not there. It also shows that two
    // forcing cards in one sub-block still make a single record.
    ASSERT_EQ(g_bnd.nqstr, 1) << c.cards;
    EXPECT_EQ(q1().ifluxmode, c.mode) << c.cards;
    // The unit is kept as a code beside the number, which stays as typed: 100 ft^3/s is held as
    // 100 with code 2, whereas a water level in feet is converted on reading.
    EXPECT_EQ(q1().iunits, c.units) << c.cards;
    // a constant is stored only for a constant discharge
    EXPECT_FLOAT_EQ(q1().qvalue, c.mode == 1 ? c.qvalue : 0.0f) << c.cards;
  }
}

TEST_F(BndValues, SubBlocksEndingWithTheFileKeepTheirCards) {
  // Both END cards are absent and the last line has no newline, so the file stops right behind the
  // value 0.7.
  cards_output(
      "BOUNDARY_BEGIN\n  CELLSTRING bay.bid 2\n  FLUX_BEGIN\n    FLUX_VALUE 5 m^3/s\n"
      "    CONVEYANCE 0.7");
  ASSERT_EQ(g_bnd.nqstr, 1);
  EXPECT_FLOAT_EQ(q1().qvalue, 5.0f);
  EXPECT_EQ(q1().iunits, 1);
  EXPECT_FLOAT_EQ(q1().convcoef, 0.7f);
  // The id comes from the CELLSTRING card of the enclosing block, which is not closed either.
  EXPECT_EQ(q1().idnum, 2);

  // Clears the flux string before the second text, which differs in ending after a complete line.
  SetUp();
  cards_output("BOUNDARY_BEGIN\n  CELLSTRING bay.bid 2\n  WSE_BEGIN\n    WSE_CONSTANT 0.25\n");
  ASSERT_EQ(g_bnd.nhstr, 1);
  EXPECT_FLOAT_EQ(h1().wseconst, 0.25f);
}

// Offset kinds: the block's kind goes to the water-level records it creates, never to those of
// later blocks or of flat cards.
TEST_F(BndValues, OffsetKindBelongsToItsBlock) {
  // Seven strings of three types, with a record carrying an offset always read before one of the
  // same type without. Records are numbered within their type in the order read.
  cards_output(block("  TIDAL_BEGIN\n    CONSTITUENT M2 1.0 0\n    WSE_OFFSET_CURVE wse.h5 \"Off/c\"\n  TIDAL_END\n") +
               block("  TIDAL_BEGIN\n    CONSTITUENT M2 1.0 0\n  TIDAL_END\n") + "TIDAL_CELLSTRING bay.bid 4\n" +
               wse("    WSE_CONSTANT 1\n    OFFSET 0.2\n") + "HDRIVER_CELLSTRING bay.bid 5\n" +
               wse("    WSE_DATASET wse.h5 \"D/w\"\n    OFFSET_CURVE wse.h5 \"Off/d\"\n") +
               "MULTI_HDRIVER_CELLSTRING bay.bid 6\n");
  ASSERT_EQ(g_bnd.nthstr, 3);
  // Kinds as they appear here: 0 no offset, 1 a constant, 2 a curve.
  EXPECT_EQ(g_bnd.th_str(1).offkind, 2);
  // The file name is stored with the case folder in front, the path inside the file separately and
  // unchanged.
  EXPECT_EQ(g_bnd.th_str(1).offfile, folder + "wse.h5");
  EXPECT_EQ(g_bnd.th_str(1).offpath, "Off/c");
  // No card in this block gives an order, so the 2 is set by the reader itself.
  EXPECT_EQ(g_bnd.th_str(1).order, 2);
  EXPECT_EQ(g_bnd.th_str(2).offkind, 0);
  // Record 3 comes from the flat TIDAL_CELLSTRING card, record 2 from a later block, so both ways
  // of inheriting the kind are covered.
  EXPECT_EQ(g_bnd.th_str(3).offkind, 0);
  ASSERT_EQ(g_bnd.nhstr, 2);
  EXPECT_EQ(g_bnd.h_str(1).offkind, 1);
  EXPECT_FLOAT_EQ(g_bnd.h_str(1).wseoffset, 0.2f);
  EXPECT_EQ(g_bnd.h_str(2).offkind, 0);
  // A WSE_DATASET makes a record of this type and not an h_str one, which is why nhstr stays at 2
  // above.
  ASSERT_EQ(g_bnd.nmhstr, 2);
  EXPECT_EQ(g_bnd.mh_str(1).offkind, 2);
  EXPECT_EQ(g_bnd.mh_str(2).offkind, 0);
}

}  // namespace
