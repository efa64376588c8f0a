// Structure cards read in process: the arrays of the one-line cards and of the kind blocks, the
// records of the per-structure blocks, and where the card pass goes on after each of them.
#include <cmath>
#include <sstream>

#include "flow/flow.h"
#include "structures/structures.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

using tqrtest::split_lines;

// Defaults, then every line of `text` offered to the structure reader and, when it does not
// take it, to the flow reader (as the card pass does); returns the cards neither knew.
std::vector<std::string> read_cards(const std::string& text) {
  // Both defaults run before each read because the readers write into globals that outlive a test.
  // Without them, the tests that call this helper several times would find records and arrays of
  // the pass before, and a viscosity set by one text would reach the next one's mounds.
  STRUCT_DEFAULT();
  FLOW_DEFAULT();
  return tqrtest::offer_cards(split_lines(text), [](const std::string& name) {
    bool found = false;
    // The structure reader takes the continuation lines and inner cards of its own blocks, so the
    // flow reader sees just what is left over. A value line that the structure reader failed to
    // consume would come back from here as an unknown card.
    STRUCT_CARDS(name, found);
    if (!found) FLOW_CARDS(name, found, true);
    return found;
  });
}

// Copies from the array's first element whatever its lower bound, so the running totals, which
// start at index 0, show their leading 0 in the expected lists.
template <class T>
std::vector<T> values(const Array1<T>& a) {
  return std::vector<T>(a.begin(), a.end());
}
// Picks one side of a two-sided coefficient: the first index is the structure, counted from 1, and
// column 1 holds the bay value and column 2 the sea value.
std::vector<float> column(const Array2<float>& a, int j) {
  std::vector<float> v;
  for (long i = 1; i <= a.extent(1); ++i) v.push_back(a(i, j));
  return v;
}
using VI = std::vector<int>;
using VF = std::vector<float>;
using VS = std::vector<std::string>;

// The size check guards the indexing below. Being an ASSERT in a helper, it leaves this function
// alone, and the calling test goes on to its next check.
void expect_floats(const VF& got, const VF& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t k = 0; k < got.size(); ++k) EXPECT_FLOAT_EQ(got[k], want[k]) << what << " " << k;
}

// The console line of an inner card that a block does not know.
std::string unknown_line(const std::string& name) {
  // The name is padded with blanks to 34 columns, so "!" is followed by 33 blanks before " not
  // found". The culvert kind block prints its names without this padding, so its lines are written
  // out by hand where they are expected.
  std::string n = name;
  n.resize(34, ' ');
  return " WARNING: Card " + n + " not found";
}

// gtest builds a new fixture for each test, so the guard lives exactly as long as one test. The
// fixture doesn't reset the structure globals; each test does that through the defaults.
struct StructCards : testing::Test {
  tqrtest::StopGuard guard;
};

// The values are positional. For the gates: the count, the running cell totals, the cells, one
// distribution coefficient per cell, then for each gate its orientation, two flow coefficients,
// opening height, bottom elevation and method. The schedule card gives the types 1 2, the running
// totals 3 7, and then seven values.
TEST_F(StructCards, OneLineCardsFillTheArraysAndThePassGoesOnAfterTheirLastLine) {
  // Two gates of 2 and 3 cells (running totals 2 5) whose values run over three lines; gate 1
  // opens every 12 h for 2 h from hour 0, gate 2 at hour 5 for 1 h and at hour 30 for 2 h. The
  // viscosity card after the three-line culvert card is read, and the mound takes its value.
  const auto unknown = read_cards(
      "TIDE_GATE 2 2 5 11 12 21 22 23 1.0 1.0 0.5 0.5 0.5\n"
      "  3 0.8 0.7 1.5 -2.0 1\n"
      "  4 0.6 0.0 2.5 -3.0 2\n"
      "TIDE_GATE_OPERATION_SCHEDULE 1 2 3 7 0 12 2 5 1 30 2\n"
      "WEIR 1 2 31 32 0.5 0.5 1 2 0.9 0.8 1.25 2\n"
      "CULVERT 1 41 42 1 0 2.0 2.0 -1.0 -1.5 30.0\n"
      "  0.5 1.0 0.4 0.8 0.02 0.015\n"
      "  180 90\n"
      "WATER_VISCOSITY_KINEMATIC 2.0e-6\n"
      "RUBBLE_MOUND 2 1 3 51 52 53, 1.0 0.4 3, 0.5 0.45 1\n"
      "NOT_A_STRUCTURE_CARD 1\n");
  // A single name here also shows that the second and third lines of the gate and culvert cards
  // were consumed: their leading numbers would otherwise be listed as cards.
  EXPECT_EQ(unknown, VS{"NOT_A_STRUCTURE_CARD"});
  const STRUCT_DEF& s = g_struct;

  ASSERT_EQ(s.ntg, 2);
  // The 0 in front lets one rule serve each gate: gate i owns places idtg(i-1)+1 to idtg(i). Gate
  // 2 thus has places 3 to 5, the cells 21, 22 and 23.
  EXPECT_EQ(s.idtg.lbound(), 0);
  EXPECT_EQ(values(s.idtg), (VI{0, 2, 5}));
  EXPECT_EQ(values(s.celltg), (VI{11, 12, 21, 22, 23}));
  expect_floats(values(s.distcoeftg), {1.0f, 1.0f, 0.5f, 0.5f, 0.5f}, "distcoeftg");
  EXPECT_EQ(values(s.orienttg), (VI{3, 4}));
  expect_floats(column(s.coeftg, 1), {0.8f, 0.6f}, "coeftg bay");
  expect_floats(column(s.coeftg, 2), {0.7f, 0.0f}, "coeftg sea");
  expect_floats(values(s.openhgttg), {1.5f, 2.5f}, "openhgttg");
  expect_floats(values(s.elevtg), {-2.0f, -3.0f}, "elevtg");
  EXPECT_EQ(values(s.methtg), (VI{1, 2}));
  // The sea side is the orientation itself and the bay side the opposite face, two further round
  // the four: 3 gives 1, and 4 gives 2.
  EXPECT_EQ(values(s.dirseatg), (VI{3, 4}));
  EXPECT_EQ(values(s.dirbaytg), (VI{1, 2}));
  // The working arrays are sized by cell and not by gate: 2 + 3 cells make 5.
  EXPECT_EQ(s.opentg.size(), 5);
  EXPECT_EQ(s.dqtg1.size(), 5);
  EXPECT_EQ(values(s.schedtypetg), (VI{1, 2}));
  // Places 1-3 of the schedule belong to gate 1 as start, interval and duration; places 4-7 belong
  // to gate 2 as pairs of start and duration, 5 1 and 30 2.
  EXPECT_EQ(values(s.idschedtg), (VI{0, 3, 7}));
  expect_floats(values(s.schedtg), {0, 12, 2, 5, 1, 30, 2}, "schedtg");

  ASSERT_EQ(s.nwr, 1);
  EXPECT_EQ(values(s.idwr), (VI{0, 2}));
  EXPECT_EQ(values(s.cellwr), (VI{31, 32}));
  EXPECT_EQ(values(s.orientwr), (VI{1}));
  EXPECT_EQ(values(s.cresttypewr), (VI{2}));
  expect_floats({s.coefwr(1, 1), s.coefwr(1, 2), s.elevwr(1)}, {0.9f, 0.8f, 1.25f}, "weir");
  EXPECT_EQ(values(s.methwr), (VI{2}));
  EXPECT_EQ(values(s.dirseawr), (VI{1}));
  EXPECT_EQ(values(s.dirbaywr), (VI{3}));
  // The names are derived from the numbers on the card: crest type 2 reads BROAD and orientation 1
  // reads NORTH.
  EXPECT_EQ(values(s.crestnamewr), (VS{"BROAD"}));
  EXPECT_EQ(values(s.orientnamewr), (VS{"NORTH"}));

  ASSERT_EQ(s.ncv, 1);
  EXPECT_EQ(s.cellcv(1, 1), 41);
  EXPECT_EQ(s.cellcv(1, 2), 42);
  EXPECT_EQ(values(s.typecv), (VI{1}));
  EXPECT_EQ(values(s.typenamecv), (VS{"CIR"}));
  EXPECT_EQ(values(s.flapcv), (VI{0}));
  // The radius is not on the card: it is half the width, 2.0 / 2 = 1.0. The losses stand there as
  // entry and exit of the bay, then entry and exit of the sea, and the angles are turned from
  // degrees into radians, 180 into 3.1415927.
  expect_floats({s.widthcv(1), s.radcv(1), s.hgtcv(1), s.elevbaycv(1), s.elevseacv(1),
                 s.lengthcv(1), s.entrybaycv(1), s.exitbaycv(1), s.entryseacv(1),
                 s.exitseacv(1), s.darcycv(1), s.manncv(1), s.anglebaycv(1), s.angleseacv(1)},
                {2.0f, 1.0f, 2.0f, -1.0f, -1.5f, 30.0f, 0.5f, 1.0f, 0.4f, 0.8f, 0.02f, 0.015f,
                 3.1415927f, 1.5707964f},
                "culvert");

  ASSERT_EQ(s.nrm, 2);
  // The card's 1 3 are running totals, so mound 1 owns cell 51 and mound 2 owns 52 and 53. Commas
  // separate values just as blanks do, and each mound then gives diameter, porosity and method.
  EXPECT_EQ(values(s.idrm), (VI{0, 1, 3}));
  EXPECT_EQ(values(s.cellrm), (VI{51, 52, 53}));
  EXPECT_EQ(values(s.methrm), (VI{3, 1}));
  // Ward with the viscosity of the card before; Sidiropoulou et al. for the second mound.
  expect_floats(values(s.forcharm),
                {360.0f * 2.0e-6f / 9.81f,
                 0.00333f * std::pow(0.5f, -1.5f) * std::pow(0.45f, 0.06f)},
                "forcharm");
  // With a diameter of 1.0 m the first mound's divisor is just 9.81. Neither this coefficient nor
  // the second mound's pair depends on the viscosity.
  expect_floats(values(s.forchbrm),
                {10.44f / 9.81f, 0.194f * std::pow(0.5f, -1.265f) * std::pow(0.45f, -1.14f)},
                "forchbrm");
}

// Diameter 2 and porosity 0.4 are chosen so that the powers are easy to follow: 4 is the diameter
// squared, 0.6 is one less the porosity, and 0.064 is the porosity cubed. The viscosity is the
// 1.1812e-6 that the flow defaults set, which is why they must run first.
TEST_F(StructCards, ForchheimerCoefficientsOfTheThreeMethods) {
  STRUCT_DEFAULT();
  FLOW_DEFAULT();
  const struct {
    int method;
    float a, b;
  } cases[] = {
      {1, 0.00333f * std::pow(2.0f, -1.5f) * std::pow(0.4f, 0.06f),
       0.194f * std::pow(2.0f, -1.265f) * std::pow(0.4f, -1.14f)},
      {2, 255.0f * 1.1812e-6f * 0.6f / (9.81f * std::pow(0.4f, 3.7f) * 4.0f),
       2.0f * 0.6f / (9.81f * 0.064f * 2.0f)},
      {3, 360.0f * 1.1812e-6f / (9.81f * 4.0f), 10.44f / (9.81f * 2.0f)},
  };
  for (const auto& c : cases) {
    // The outputs start at -1, a value none of the methods gives, so a coefficient left unwritten
    // fails the comparison.
    float a = -1.0f, b = -1.0f;
    EXPECT_TRUE(forchheimer_coefs(c.method, 2.0f, 0.4f, a, b));
    EXPECT_FLOAT_EQ(a, c.a) << c.method;
    EXPECT_FLOAT_EQ(b, c.b) << c.method;
  }
  float a = -1.0f, b = -1.0f;
  // Method 0 is refused by the return value, and the output keeps what the caller had in it.
  EXPECT_FALSE(forchheimer_coefs(0, 2.0f, 0.4f, a, b));
  EXPECT_EQ(a, -1.0f);
}

// The same arrays as from the one-line cards, but filled from named cards, which give counts per
// structure instead of running totals and words instead of numbers for the schedule and culvert
// types.
TEST_F(StructCards, KindBlocksFillTheArrays) {
  std::vector<std::string> unknown;
  const std::string out = tqrtest::capture_stdout([&] {
    unknown = read_cards(
        "TIDE_GATE_BEGIN\n"
        "  NUMBER_TIDE_GATE 3\n"
        "  NUM_CELL_TIDE_GATE 2 3 1\n"
        "  CELLS 1 2 3\n"
        "        4 5 6\n"
        "  ! a comment is an unknown card here\n"
        "  DISTRIBUTION_COEFFICIENT 1 1 1 1 1 1\n"
        "  ORIENTATION 3 4 1\n"
        "  FLOW_COEFFICIENT 0.8 0.7 0.6 0.5 0.4 0.3\n"
        "  OPEN_HEIGHT 1 2 3\n"
        "  BOTTOM_ELEVATION -1 -2 -3\n"
        "  METH 1 2 1\n"
        "  SCHEDULE_BEGIN\n"
        "    OPERATION_TYPE REGULAR EBB DESIGNATED\n"
        "    NUM_CONTROL_ELEMENT 3 0 4\n"
        "    REG_START_TIME 1\n"
        "    REG_OPEN_FREQUENCY 12\n"
        "    REG_OPEN_DURATION 2\n"
        "    DES_START_TIME 5 30\n"
        "    DES_OPEN_DURATION 1 2\n"
        "  SCHEDULE_END\n"
        "TIDE_GATE_END\n"
        "WEIR_BEGIN\n"
        "  NUMBER_WEIRS 2\n"
        "  NUM_CELL_WEIRS 3 2\n"
        "  CELLS 7 8 9\n"
        "    10 11\n"
        "  DISTRIBUTION_COEFFICIENT 1 1 1 0.5 0.5\n"
        "  ORIENTATION 1 4\n"
        "  TYPE 1 2\n"
        "  FLOW_COEFFICIENT 0.9 0.8 0.7 0.6\n"
        "  CREST_ELEVATION 1.5 2.5\n"
        "  METH 1 2\n"
        "WEIR_END\n"
        "CULVERT_BEGIN\n"
        "  NUMBER_CULVERTS 2\n"
        "  # comments pass silently in this block\n"
        "  CELLS 10 20\n"
        "        30 40\n"
        "  TYPE CIRCLE BOX\n"
        "  FLAP_GATE on ON\n"
        "  RADIUS 0.5 0.6\n"
        "  WIDTH 2.0 3.0\n"
        "  HEIGHT 1.0 1.5\n"
        "  LENGTH 10 12\n"
        "  DARCY_FRICTION_FACTOR 0.0 0.02\n"
        "  ENTRY_HEAD_LOSSES -0.2 0.4 0.5 0.5\n"
        "  OUTFLOW_ANGLES 90 180 0 360\n"
        "  CULVERT_SIZE 3\n"
        "CULVERT_END\n"
        "NOT_A_STRUCTURE_CARD\n");
  });
  EXPECT_EQ(unknown, VS{"NOT_A_STRUCTURE_CARD"});
  // The gate block reports the line that begins with "!" as a card named "!", while the culvert
  // block lets its "#" line pass without a word and reports CULVERT_SIZE unpadded.
  EXPECT_TRUE(tqrtest::contains_in_order(out, {unknown_line("!") + "\n",
                                               " WARNING: Card CULVERT_SIZE not found\n"}))
      << out;
  EXPECT_EQ(out.find("WARNING: Card #"), std::string::npos) << out;
  const STRUCT_DEF& s = g_struct;

  ASSERT_EQ(s.ntg, 3);
  // The block's counts 2 3 1 are summed into the running totals 2 5 6 that the one-line card would
  // have given directly.
  EXPECT_EQ(values(s.idtg), (VI{0, 2, 5, 6}));
  EXPECT_EQ(values(s.celltg), (VI{1, 2, 3, 4, 5, 6}));
  // The six flow coefficients are read in pairs, bay then sea, gate by gate: 0.8 0.7, then 0.6
  // 0.5, then 0.4 0.3. Reading them column by column would mix the gates.
  expect_floats(column(s.coeftg, 1), {0.8f, 0.6f, 0.4f}, "coeftg bay");
  expect_floats(column(s.coeftg, 2), {0.7f, 0.5f, 0.3f}, "coeftg sea");
  expect_floats(values(s.openhgttg), {1, 2, 3}, "openhgttg");
  EXPECT_EQ(values(s.dirseatg), (VI{3, 4, 1}));
  EXPECT_EQ(values(s.dirbaytg), (VI{1, 2, 3}));
  // The words map to numbers that don't follow their order on the card: REGULAR is 1, EBB is 3 and
  // DESIGNATED is 2.
  EXPECT_EQ(values(s.schedtypetg), (VI{1, 3, 2}));
  // The ebb gate has no schedule values, so its total repeats the one before it (3 3) and its
  // range is empty. Gate 3 then starts at place 4.
  EXPECT_EQ(values(s.idschedtg), (VI{0, 3, 3, 7}));
  // Regular values at places 1-3, designated starts at 4 and 6, durations at 5 and 7.
  expect_floats(values(s.schedtg), {1, 12, 2, 5, 1, 30, 2}, "schedtg");

  ASSERT_EQ(s.nwr, 2);
  EXPECT_EQ(values(s.idwr), (VI{0, 3, 5}));
  EXPECT_EQ(values(s.cellwr), (VI{7, 8, 9, 10, 11}));
  expect_floats(values(s.distcoefwr), {1, 1, 1, 0.5f, 0.5f}, "distcoefwr");
  expect_floats(column(s.coefwr, 1), {0.9f, 0.7f}, "coefwr bay");
  expect_floats(column(s.coefwr, 2), {0.8f, 0.6f}, "coefwr sea");
  EXPECT_EQ(values(s.dirseawr), (VI{1, 4}));
  EXPECT_EQ(values(s.dirbaywr), (VI{3, 2}));
  EXPECT_EQ(values(s.crestnamewr), (VS{"SHARP", "BROAD"}));

  ASSERT_EQ(s.ncv, 2);
  // The cells come as one pair per culvert, bay then sea, even where the pairs lie on separate
  // lines.
  EXPECT_EQ((VI{s.cellcv(1, 1), s.cellcv(1, 2), s.cellcv(2, 1), s.cellcv(2, 2)}),
            (VI{10, 20, 30, 40}));
  EXPECT_EQ(values(s.typecv), (VI{1, 2}));
  EXPECT_EQ(values(s.typenamecv), (VS{"CIR", "BOX"}));
  // The word is matched by case: "on" leaves the flap gate off for culvert 1, and "ON" sets it for
  // culvert 2.
  EXPECT_EQ(values(s.flapcv), (VI{0, 1}));
  expect_floats(values(s.widthcv), {2.0f, 3.0f}, "widthcv");  // the later card decides both
  expect_floats(values(s.radcv), {1.0f, 1.5f}, "radcv");
  // A Darcy factor of 0.0 is raised to 0.001, while 0.02 is kept as given.
  expect_floats(values(s.darcycv), {0.001f, 0.02f}, "darcycv");
  expect_floats(values(s.manncv), {0.02f, 0.02f}, "manncv");  // block default
  // The losses are pairs of bay and sea per culvert, and the negative -0.2 becomes 0. The exit
  // losses have no card here and stay at the default 0.5.
  expect_floats(values(s.entrybaycv), {0.0f, 0.5f}, "entrybaycv");
  expect_floats(values(s.entryseacv), {0.4f, 0.5f}, "entryseacv");
  expect_floats(values(s.exitbaycv), {0.5f, 0.5f}, "exitbaycv");
  expect_floats(values(s.anglebaycv), {1.5707964f, 0.0f}, "anglebaycv");
  // An angle of 360 degrees is not folded back to 0: it is stored as two pi.
  expect_floats(values(s.angleseacv), {3.1415927f, 6.2831855f}, "angleseacv");
}

TEST_F(StructCards, CulvertKindBlockWordsSizesAndItsTwentyReads) {
  const std::string head = "CULVERT_BEGIN\n  NUMBER_CULVERTS 2\n  CELLS 1 2 3 4\n";
  const std::string rest = "  HEIGHT 1 1\n  LENGTH 5 5\n";
  const struct {
    std::string body;
    VI type;
    VS typename_;
    VI flap;
    VF width, rad;
  } cases[] = {
      {"  TYPE CIRCLE BOX\n  FLAP_GATE ON OFF\n  WIDTH 2 3\n", {1, 2}, {"CIR", "BOX"}, {1, 0},
       {2, 3}, {1, 1.5f}},
      {"  TYPE cir BOX\n  FLAP_GATE on ON\n  WIDTH 2 3\n", {2, 2}, {"cir", "BOX"}, {0, 1},
       {2, 3}, {1, 1.5f}},
      {"  WIDTH 2.0 3.0\n  RADIUS 0.5 0.6\n", {2, 2}, {"BOX", "BOX"}, {0, 0}, {1.0f, 1.2f},
       {0.5f, 0.6f}},
  };
  // Case 2 shows that a type word in lower case keeps its spelling as the name but counts as a
  // box, type 2. Case 3 has no TYPE card and gets BOX; its RADIUS comes after WIDTH and so decides
  // both, 0.6 giving a width of 1.2.
  for (const auto& c : cases) {
    const auto unknown = read_cards(head + c.body + rest + "CULVERT_END\n");
    EXPECT_TRUE(unknown.empty()) << c.body;
    EXPECT_EQ(values(g_struct.typecv), c.type) << c.body;
    EXPECT_EQ(values(g_struct.typenamecv), c.typename_) << c.body;
    EXPECT_EQ(values(g_struct.flapcv), c.flap) << c.body;
    expect_floats(values(g_struct.widthcv), c.width, c.body);
    expect_floats(values(g_struct.radcv), c.rad, c.body);
    // The block's defaults: Darcy 0.04, Manning 0.02, head losses 0.5.
    expect_floats(values(g_struct.darcycv), {0.04f, 0.04f}, c.body);
    expect_floats(values(g_struct.manncv), {0.02f, 0.02f}, c.body);
    expect_floats(values(g_struct.exitseacv), {0.5f, 0.5f}, c.body);
  }

  // The block reads at most 20 card names, comment lines included, blank lines not: with its
  // five cards and k comment lines the end card is read k + 6th.
  const struct {
    int comments, blanks;
    bool endread;
  } limits[] = {{14, 0, true}, {14, 6, true}, {15, 0, false}};
  // With 14 comment lines the end card is the 20th name and closes the block, and six blank lines
  // on top change nothing. With 15 it would be the 21st, so the block stops before it.
  for (const auto& l : limits) {
    std::string text = "CULVERT_BEGIN\n  NUMBER_CULVERTS 1\n  CELLS 1 2\n  WIDTH 1\n";
    // The two comment signs alternate, so the limit is tested with both kinds of line counted.
    for (int k = 0; k < l.comments; ++k) text += k % 2 ? "# note\n" : "! note\n";
    for (int k = 0; k < l.blanks; ++k) text += "\n";
    text += "  HEIGHT 1\n  LENGTH 5\nCULVERT_END\n";
    const auto unknown = read_cards(text);
    // An end card beyond the limit is left to the card pass, where neither reader knows it.
    EXPECT_EQ(unknown, l.endread ? VS{} : VS{"CULVERT_END"}) << l.comments << " " << l.blanks;
    // With 15 comment lines LENGTH is the 20th and last name read (5 cards + 15), so its value
    // must arrive in that case too.
    EXPECT_FLOAT_EQ(g_struct.lengthcv(1), 5.0f);
  }
}

// The limit of 30 is met exactly with 24 fillers, as 5 + 24 + 1 = 30, and passed by one with 25.
TEST_F(StructCards, WeirKindBlockReadsThirtyCards) {
  // Five cards and k unknown ones before the end card: the end card is card k + 6.
  for (int fillers : {24, 25}) {
    std::string text =
        "WEIR_BEGIN\n  NUMBER_WEIRS 1\n  NUM_CELL_WEIRS 1\n  CELLS 5\n  ORIENTATION 2\n";
    for (int k = 0; k < fillers; ++k) text += "  NOTE_" + std::to_string(k) + "\n";
    text += "  METH 1\nWEIR_END\n";
    std::vector<std::string> unknown;
    const std::string out = tqrtest::capture_stdout([&] { unknown = read_cards(text); });
    EXPECT_EQ(unknown, fillers == 24 ? VS{} : VS{"WEIR_END"}) << fillers;
    // The fillers stand before METH, so even with 25 of them each is within the 30 names read and
    // gets its warning. The end card that is left over adds no such line.
    EXPECT_EQ(tqrtest::count_of(out, " not found\n"), static_cast<size_t>(fillers));
    EXPECT_EQ(values(g_struct.dirseawr), (VI{2}));
    EXPECT_EQ(values(g_struct.dirbaywr), (VI{4}));
  }
}

// Three tests share this text, and the record test checks its values one by one, so a change here
// needs the same change there. It mixes the forms a block accepts: a bare END or the full closing
// name, counts given with the cells or on a card of their own, values run over to the next line,
// quoted and plain names, and blocks with cards left out.
const char* const kPerStructureCards =
    "TIDEGATE_STRUCT_BEGIN\n"
    "  CELL_IDS 3 1 2\n"
    "           3\n"
    "  ORIENTATION_SEA SOUTHWEST\n"
    "  SCHED_OPERATION_TYPE UCG\n"
    "  OPENING_HEIGHT 1.5\n"
    "  FLOW_COEFFICIENT_FROM_BAY 0.6\n"
    "  FLOW_COEFF_FROM_SEA 0.5\n"
    "  DISTRIBUTION_COEFFICIENT 1\n"
    "  METHOD 2\n"
    "TIDEGATE_STRUCT_END\n"
    "TIDEGATE_STRUCT_BEGIN\n"
    "  CELL_IDS 1 9\n"
    "  SCHED_OPERATION_TYPE REGULAR\n"
    "  REG_START_TIME 1\n"
    "  REG_OPEN_FREQUENCY 12\n"
    "  REG_OPEN_DURATION 2\n"
    "  OPENING_HEIGHT 2\n"
    "  FLOW_COEFFICIENT_FROM_BAY 0.6\n"
    "END\n"
    "TIDEGATE_STRUCT_BEGIN\n"
    "  NUM_DESIGNATED_TIMES 2\n"
    "  DES_START_TIME 5 30\n"
    "  DES_OPEN_DURATION 1 2\n"
    "  SCHED_OPERATION_TYPE DESIGNATED\n"
    "  OPENING_HEIGHT 1\n"
    "  FLOW_COEFFICIENT_FROM_SEA 0.6\n"
    "TIDEGATE_STRUCT_END\n"
    "WEIR_STRUCT_BEGIN\n"
    "WEIR_STRUCT_END\n"
    "WEIR_STRUCT_BEGIN\n"
    "  NUM_CELL_WEIRS 3\n"
    "  CELLS 4 5\n"
    "        6\n"
    "  ORIENTATION_SEA NORTHWEST\n"
    "  CREST_TYPE BROADCRESTED\n"
    "  FLOW_COEFFICIENT_FROM_BAY 0.7\n"
    "  CREST_ELEVATION 1.25\n"
    "WEIR_STRUCT_END\n"
    "WEIR_STRUCT_BEGIN\n"
    "  CELL_IDS 2 7 8\n"
    "  CREST_TYPE broad\n"
    "  ORIENTATION 4\n"
    "  TYPE 2\n"
    "  FLOW_COEFFICIENT_FROM_SEA 0.7\n"
    "  METH 2\n"
    "WEIR_STRUCT_END\n"
    "RUBBLE_MOUND_BEGIN\n"
    "  NAME                                  North mound\n"
    "  ! comment lines are passed over here\n"
    "  * and so are these\n"
    "  CELL_IDS 4 21 22\n"
    "             23 24\n"
    "  ROCK_DIAMETER_CONSTANT 0.8\n"
    "  STRUCTURE_POROSITY_DATASET \"por.h5\" \"Datasets/por\"\n"
    "  FORCHHEIMER_COEFF_METHOD 3\n"
    "RUBBLE_MOUND_END\n"
    "RUBBLE_MOUND_ID_DATASET \"mound ids.h5\" 'Datasets/ID'\n"
    "RUBBLE_MOUND_BEGIN\n"
    "  NAME   \"A breakwater whose name runs past a hundred columns of the card file, all of it kept: xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"\n"
    "  STRUCTURE_POROSITY_DATASET other.h5 \"Datasets/other\"\n"
    "END\n"
    "CULVERT_STRUCT_BEGIN\n"
    "  CELLS 5 6\n"
    "  WIDTH 2\n"
    "  HEIGHT 1\n"
    "  LENGTH 10\n"
    "  FLAP_GATE ON\n"
    "CULVERT_STRUCT_END\n"
    "CULVERT_STRUCT_BEGIN\n"
    "  TYPE CIRCULAR\n"
    "  RADIUS 0.5\n"
    "  ! an unknown card in this block\n"
    "  CELLS 7 8\n"
    "  LENGTH 8\n"
    "  INVERT_ELEVATIONS -1 -2\n"
    "  OUTFLOW_ANGLES 90 270\n"
    "  ENTRY_HEAD_LOSS_SEA 0.3\n"
    "CULVERT_STRUCT_END\n";

// Each block appends one record in the order of the text, and cards left out show the record's
// defaults.
TEST_F(StructCards, PerStructureBlocksMakeRecords) {
  std::vector<std::string> unknown;
  const std::string out = tqrtest::capture_stdout([&] { unknown = read_cards(kPerStructureCards); });
  EXPECT_TRUE(unknown.empty());
  EXPECT_NE(out.find(unknown_line("!") + "\n"), std::string::npos) << out;
  // The one warning comes from the second culvert block. The rubble mound block passes over its
  // "!" and "*" lines silently.
  EXPECT_EQ(tqrtest::count_of(out, "WARNING: Card"), 1u) << out;
  const STRUCT_DEF& s = g_struct;
  // The per-structure blocks leave the counts of the array form at 0; the two forms are kept
  // apart.
  EXPECT_EQ(s.ntg + s.nwr + s.ncv + s.nrm, 0);

  ASSERT_EQ(s.ntgstruct, 3);
  const TG_TYPE& g1 = s.tgstruct(1);
  EXPECT_EQ(values(g1.icell), (VI{1, 2, 3}));  // kept while later records were appended
  // SOUTHWEST is stored as 3 and UCG as schedule type 4, which has no schedule values. A diagonal
  // word is reduced to one of the four faces, as NORTHWEST is to 1 for the second weir.
  EXPECT_EQ((VI{g1.orient, g1.schedtype, g1.meth, g1.nsched}), (VI{3, 4, 2, 0}));
  expect_floats({g1.openhgt, g1.coefbay, g1.coefsea, g1.distcoef}, {1.5f, 0.6f, 0.5f, 1.0f}, "g1");
  const TG_TYPE& g2 = s.tgstruct(2);
  // Orientation and method have no card in this block, so both are the default 1. A regular
  // schedule counts three values: start, interval and duration.
  EXPECT_EQ((VI{g2.ncell, g2.orient, g2.schedtype, g2.nsched, g2.regstart, g2.regfreq,
                g2.regdur, g2.meth}),
            (VI{1, 1, 1, 3, 1, 12, 2, 1}));
  const TG_TYPE& g3 = s.tgstruct(3);
  // Two designated times make four schedule values, a start and a duration each. The type card
  // stands after the times here, so the count must not depend on their order.
  EXPECT_EQ((VI{g3.schedtype, g3.nsched}), (VI{2, 4}));
  EXPECT_EQ(values(g3.desstart), (VI{5, 30}));
  EXPECT_EQ(values(g3.desdur), (VI{1, 2}));

  ASSERT_EQ(s.nwrstr, 3);
  const WR_TYPE& w1 = s.wr_str(1);
  // An empty block still makes a record: no cells, with orientation, crest type and method at 1.
  EXPECT_EQ((VI{w1.numcells, w1.orient, w1.cresttype, w1.method}), (VI{0, 1, 1, 1}));
  expect_floats({w1.distcoef, w1.coefbay, w1.coefsea, w1.crestelev}, {0, 0, 0, 0}, "w1");
  const WR_TYPE& w2 = s.wr_str(2);
  // The count comes from the NUM_CELL_WEIRS card before it, so CELLS lists just the ids; CELL_IDS,
  // used by the next weir, starts with its own count.
  EXPECT_EQ(values(w2.cells), (VI{4, 5, 6}));
  EXPECT_EQ((VI{w2.orient, w2.cresttype}), (VI{1, 2}));
  EXPECT_FLOAT_EQ(w2.crestelev, 1.25f);
  const WR_TYPE& w3 = s.wr_str(3);
  EXPECT_EQ(values(w3.cells), (VI{7, 8}));
  EXPECT_EQ((VI{w3.orient, w3.cresttype, w3.method}), (VI{4, 2, 2}));

  ASSERT_EQ(s.nrmstr, 2);
  const RM_TYPE& m1 = s.rm_str(1);
  // The blanks in front of an unquoted name are dropped, and the one inside it is kept.
  EXPECT_EQ(m1.name, "North mound");
  EXPECT_EQ(values(m1.cells), (VI{21, 22, 23, 24}));
  EXPECT_FLOAT_EQ(m1.rockdiam, 0.8f);
  EXPECT_EQ(m1.method, 3);
  EXPECT_EQ(m1.porosityfile, "por.h5");
  EXPECT_EQ(m1.porositypath, "Datasets/por");
  const RM_TYPE& m2 = s.rm_str(2);
  // The surrounding quotes are removed, and the name is held at full length, not cut at a fixed
  // width.
  EXPECT_EQ(m2.name, "A breakwater whose name runs past a hundred columns of the card file, all of it kept: " +
                         std::string(240, 'x'));
  EXPECT_EQ((VI{m2.numcells, m2.method}), (VI{0, 0}));
  EXPECT_EQ(m2.porosityfile, "other.h5");
  EXPECT_EQ(s.rmporfile, "other.h5");  // the last card names the dataset for all mounds
  EXPECT_EQ(s.rmporpath, "Datasets/other");
  // No diameter dataset card is in the text, so the path keeps the word that marks it as not
  // given.
  EXPECT_EQ(s.rmdiampath, "Empty");
  // The quotes hold a file name with a blank in it together, and single quotes serve as well as
  // double ones.
  EXPECT_EQ(s.rmidfile, "mound ids.h5");
  EXPECT_EQ(s.rmidpath, "Datasets/ID");
  EXPECT_EQ(s.rmcoefflag, 1);  // the culvert blocks after the mounds leave it set

  ASSERT_EQ(s.ncvstr, 2);
  const CV_TYPE& c1 = s.cv_str(1);
  // Without a TYPE card the record is a box, shape 2; CIRCULAR gives shape 1 in the next one.
  EXPECT_EQ((VI{c1.cellids(1), c1.cellids(2), c1.shape}), (VI{5, 6, 2}));
  EXPECT_TRUE(c1.flapgate);
  // Record defaults: Darcy 0.04, Manning 0.025, losses 0.
  expect_floats({c1.width, c1.height, c1.length, c1.darcyf, c1.manningn, c1.entryloss(1),
                 c1.exitloss(2)},
                {2, 1, 10, 0.04f, 0.025f, 0, 0}, "c1");
  const CV_TYPE& c2 = s.cv_str(2);
  EXPECT_EQ(c2.shape, 1);
  // The records keep the outflow angles in degrees as written, unlike the arrays, which hold
  // radians. Index 1 is the bay and 2 the sea, so ENTRY_HEAD_LOSS_SEA lands in entryloss(2).
  expect_floats({c2.radius, c2.length, c2.invelev(1), c2.invelev(2), c2.outangle(1),
                 c2.outangle(2), c2.entryloss(2)},
                {0.5f, 8, -1, -2, 90, 270, 0.3f}, "c2");
}

TEST_F(StructCards, TwoCardPassesGiveTheSameRecords) {
  (void)tqrtest::capture_stdout([] { read_cards(kPerStructureCards); });
  // This has to be a copy: the second pass resets and refills the global, and a reference would
  // compare it with itself.
  const STRUCT_DEF first = g_struct;
  (void)tqrtest::capture_stdout([] { read_cards(kPerStructureCards); });
  const STRUCT_DEF& s = g_struct;
  // Records are appended, so without the reset between the passes the second would end with 6
  // gates instead of 3.
  EXPECT_EQ(s.ntgstruct, first.ntgstruct);
  EXPECT_EQ(s.nwrstr, first.nwrstr);
  EXPECT_EQ(s.ncvstr, first.ncvstr);
  EXPECT_EQ(s.nrmstr, first.nrmstr);
  EXPECT_EQ(values(s.tgstruct(1).icell), values(first.tgstruct(1).icell));
  EXPECT_EQ(values(s.rm_str(1).cells), values(first.rm_str(1).cells));
  EXPECT_EQ(s.rmporfile, first.rmporfile);
}

TEST_F(StructCards, DefaultsLeaveNoStructure) {
  (void)tqrtest::capture_stdout([] { read_cards(kPerStructureCards + std::string("TIDE_GATE 0\n")); });
  // The pass before has left records of each kind and the mound flag at 1, so the zeros below come
  // from this reset and not from a fresh start.
  STRUCT_DEFAULT();
  const STRUCT_DEF& s = g_struct;
  EXPECT_EQ((VI{s.ntg, s.nwr, s.ncv, s.nrm, s.ntgstruct, s.nwrstr, s.ncvstr, s.nrmstr,
                s.rmcoefflag}),
            (VI{0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The array is released, not just emptied, so code that asks whether it is allocated sees no
  // gates.
  EXPECT_FALSE(s.idtg.allocated());
  EXPECT_EQ(s.rmidpath, "Empty");
}

}  // namespace
