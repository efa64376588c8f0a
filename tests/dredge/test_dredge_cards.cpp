// Dredging cards read in process: the operation records they fill, where the card pass goes on
// after a block, and the card errors that stop the run.
#include <sstream>

#include "dredge/dredge.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

using tqrtest::split_lines;

// Defaults, then every line offered to the dredging reader; returns the names it did not take.
std::vector<std::string> read_cards(const std::string& text) {
  // Defaults go in first on each call, so records left by an earlier case are gone and a case with
  // one operation finds ndredgeop equal to 1.
  DREDGE_DEFAULT();
  // The callback passes on a card name only. When that name opens a block, DREDGE_CARDS reads on
  // to the end of the block itself, so the cards inside are not offered here and do not appear
  // among the returned names.
  return tqrtest::offer_cards(split_lines(text), [](const std::string& name) {
    bool found = false;
    DREDGE_CARDS(name, found);
    return found;
  });
}

// Builds one operation holding one dredge block. `source` lands inside the dredge block and
// `extra` before it, at operation level, where NAME belongs. Both are joined as they are, so each
// non-empty argument has to end in a newline or its last card would run into the next keyword.
std::string op_block(const std::string& source, const std::string& extra = "") {
  return "DREDGE_OPERATION_BEGIN\n" + extra + "DREDGE_BEGIN\n" + source +
         "DREDGE_END\nDREDGE_OPERATION_END\n";
}

}  // namespace

// The one card offered belongs to another reader, so it comes back as the single unknown name and
// the dredging state keeps its defaults, with an update interval of 5 minutes.
TEST(DredgeCards, DefaultsWithoutDredgingCards) {
  EXPECT_TRUE(read_cards("HYDRO_TIMESTEP 60 sec\n").size() == 1);
  EXPECT_FALSE(g_dredge.dredgeon);
  EXPECT_EQ(g_dredge.ndredgeop, 0);
  EXPECT_FLOAT_EQ(g_dredge.dredgeint, 5.0f);
  EXPECT_FALSE(g_dredge.dredgediag);
}

// Each row gives the card text and the full record expected from it, including the fields the
// cards leave at their defaults.
TEST(DredgeCards, ValuesOfTheCards) {
  const std::string name40(40, 'N');
  const struct {
    std::string cards;
    float interval;      // minutes
    std::string name;
    // The value cards also select the method, so the later one wins: TRIGGER_DEPTH followed by
    // TRIGGER_PERCENT ends at 3, while the reverse order ends at 1 although TRIGGER_METHOD PERCENT
    // came first. TIME_PERIODS gives 4.
    int trigmethod;
    // The rate is held per day: 2 "m^3/day" stays 2, and a bare 8640 is taken unchanged.
    float trigdepth, trigpct, rate;
    std::vector<float> tp;  // start, end, start, end ... in hours
    // 1 is the default; CELL and the quoted "SPECIFIED CELL" both give 2.
    int startmethod;
  } cases[] = {
      {"DREDGE_UPDATE_INTERVAL 0.5 hr\n" + op_block("DREDGE_RATE 8640\n"), 30.0f, "no_name", 1,
       0.0f, 0.0f, 8640.0f, {}, 1},
      {op_block("TRIGGER_METHOD PERCENT\nTRIGGER_DEPTH 3\nTRIGGER_PERCENT 40\n",
                "NAME " + name40 + "\n"),
       5.0f, name40, 3, 3.0f, 40.0f, 0.0f, {}, 1},  // kept whole
      {op_block("TRIGGER_METHOD PERCENT\nTRIGGER_PERCENT 40\nTRIGGER_DEPTH 3\n"), 5.0f, "no_name",
       1, 3.0f, 40.0f, 0.0f, {}, 1},
      {op_block("TRIGGER_METHOD TIME_PERIODS\nTRIGGER_TIME_PERIODS 2 1 5 10 12\n"), 5.0f,
       "no_name", 4, 0.0f, 0.0f, 0.0f, {1, 5, 10, 12}, 1},
      {op_block("TRIGGER_METHOD TIME_PERIODS\nTRIGGER_TIME_PERIODS 2 1 5 10 12 days\n"
                "START_METHOD CELL\n"),
       5.0f, "no_name", 4, 0.0f, 0.0f, 0.0f, {24, 120, 240, 288}, 2},
      {op_block("START_METHOD \"SPECIFIED CELL\"\nDREDGE_RATE 2 \"m^3/day\"\n"), 5.0f, "no_name",
       1, 0.0f, 0.0f, 2.0f, {}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    // An empty list means that the interval card and the whole operation block were taken.
    EXPECT_TRUE(read_cards(c.cards).empty());
    ASSERT_EQ(g_dredge.ndredgeop, 1);
    EXPECT_TRUE(g_dredge.dredgeon);
    EXPECT_FLOAT_EQ(g_dredge.dredgeint, c.interval);
    // Operations count from 1, whereas the vectors inside a record are indexed from 0.
    const DREDGE_OPERATIONS_TYPE& op = g_dredge.op(1);
    EXPECT_EQ(op.name, c.name);
    EXPECT_EQ(op.trigmethod, c.trigmethod);
    EXPECT_FLOAT_EQ(op.trigdepth, c.trigdepth);
    EXPECT_FLOAT_EQ(op.trigpct, c.trigpct);
    EXPECT_FLOAT_EQ(op.rate, c.rate);
    EXPECT_EQ(op.startmethod, c.startmethod);
    // Has to stop the test on a mismatch, because the loop below indexes the record and the
    // expected list by the same k.
    ASSERT_EQ(op.nperiods * 2, static_cast<int>(c.tp.size()));
    for (size_t k = 0; k < c.tp.size() / 2; ++k) {
      // Period k sits at 2k and 2k + 1 of the flat list. With days as the unit, the pair 1 5 is
      // stored as 24 and 120 hours.
      EXPECT_NEAR(op.tpstart[k], c.tp[2 * k], 1e-4);
      EXPECT_NEAR(op.tpend[k], c.tp[2 * k + 1], 1e-4);
    }
  }
}

// Every PLACEMENT block adds one entry to all the parallel placement vectors, even an empty block,
// so an index means the same area in each of them.
TEST(DredgeCards, PlacementAreasAndTwoOperations) {
  tqrtest::TempDir dir;
  const std::string fa = dir.write("a.txt", "1 1\n1\n"), fb = dir.write("b.txt", "1 1\n1\n");
  const auto unknown = read_cards(
      "DREDGE_OPERATION_BEGIN\nNAME first\n"
      "PLACEMENT_BEGIN\nPLACEMENT_END\n"
      "PLACEMENT_BEGIN\nAREA \"" + fa + "\" \"none\"\nDEPTH_LIMIT 5\nPLACEMENT_END\n"
      "PLACEMENT_BEGIN\nPLACEMENT_METHOD CELL\nSTART_CELL 7\nTHICKNESS_LIMIT 2\nPLACEMENT_END\n"
      "PLACEMENT_BEGIN\nDISTRIBUTION_PERCENTAGE 25\nPLACEMENT_END\n"
      "DREDGE_OPERATION_END\n"
      "DREDGE_OPERATION_BEGIN\nNAME second\nPLACEMENT_BEGIN\nAREA \"" + fb + "\" \"none\"\n"
      "PLACEMENT_END\nDREDGE_OPERATION_END\n");
  EXPECT_TRUE(unknown.empty());
  ASSERT_EQ(g_dredge.ndredgeop, 2);
  const DREDGE_OPERATIONS_TYPE& a = g_dredge.op(1);
  EXPECT_EQ(a.name, "first");
  ASSERT_EQ(a.npa, 3);
  // Only the ending is compared, since the file was given with its temporary directory in front.
  EXPECT_TRUE(a.pafile[0].ends_with("a.txt")) << a.pafile[0];
  // The CELL method of the third block is entry 2 here; the blocks without a method card get 1.
  EXPECT_EQ(a.pamethod, (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(a.pastartcell, (std::vector<int>{1, 7, 1}));
  // -999 marks a limit or percentage that was not given. A value set in one block must not leak
  // into the next: the depth limit 5 stays with the second area alone.
  EXPECT_EQ(a.padepth, (std::vector<float>{5.0f, -999.0f, -999.0f}));
  EXPECT_EQ(a.pathick, (std::vector<float>{-999.0f, 2.0f, -999.0f}));
  EXPECT_EQ(a.pctpa, (std::vector<float>{-999.0f, -999.0f, 25.0f}));
  const DREDGE_OPERATIONS_TYPE& b = g_dredge.op(2);
  EXPECT_EQ(b.name, "second");
  // The second operation counts its own areas from the start, giving 1 and not 4.
  ASSERT_EQ(b.npa, 1);
  EXPECT_TRUE(b.pafile[0].ends_with("b.txt")) << b.pafile[0];
}

TEST(DredgeCards, LongBlockAndUnknownCards) {
  // The dredge block reads 20 lines (comments included); the rest goes back to the operation
  // block, which reports what it does not know and closes at DREDGE_OPERATION_END.
  for (int comments : {18, 20}) {
    SCOPED_TRACE(comments);
    std::string filler;
    for (int k = 0; k < comments; ++k) filler += "! comment\n";
    std::vector<std::string> unknown;
    const std::string out = tqrtest::capture_stdout([&] {
      unknown = read_cards("DREDGE_OPERATION_BEGIN\nMYSTERY_CARD 1\nDREDGE_BEGIN\n" + filler +
                           "DREDGE_RATE 10\nDREDGE_END\nDREDGE_OPERATION_END\nAFTER_CARD 3\n");
    });
    const bool cut = comments == 20;
    // MYSTERY_CARD is reported by the operation block but counts as taken, so only the card after
    // the block is returned.
    EXPECT_EQ(unknown, (std::vector<std::string>{"AFTER_CARD"}));
    // In the cut case the rate card reaches the operation block, which does not know it, and the
    // rate stays 0.
    EXPECT_FLOAT_EQ(g_dredge.op(1).rate, cut ? 0.0f : 10.0f);
    EXPECT_NE(out.find("MYSTERY_CARD not recognized"), std::string::npos);
    EXPECT_EQ(out.find("DREDGE_RATE not recognized") != std::string::npos, cut);
    EXPECT_EQ(out.find("DREDGE_END not recognized") != std::string::npos, cut);
    EXPECT_EQ(out.find("AFTER_CARD not recognized"), std::string::npos);
  }
}

TEST(DredgeCards, CardErrorsStop) {
  tqrtest::StopGuard guard;
  const struct {
    // `message` is a fragment searched for in the captured text. Unquoted SPECIFIED CELL fails on
    // its first word alone. Three times for 2 pairs leave the second pair incomplete. The count
    // 9000000000000000000 fits a signed 64-bit integer but its double does not, and the message
    // must still print it in full.
    std::string cards, message;
  } cases[] = {
      {op_block("TRIGGER_METHOD VOLUME\nDISTRIBUTION PERCENT\nTRIGGER_VOLUME 10\n"),
       " Incorrect Card entered for Trigger method: PERCENT"},
      {op_block("START_METHOD SPECIFIED CELL\n"), " Incorrect value entered for Start method SPECIFIED"},
      {op_block("DISTRIBUTION EVEN\n"), " DISTRIBUTION CARD INPUT NOT RECOGNIZED"},
      {"DREDGE_OPERATION_BEGIN\nPLACEMENT_BEGIN\nPLACEMENT_METHOD PILE\nPLACEMENT_END\n",
       "PLACEMENT_METHOD CARD INPUT NOT RECOGNIZED"},
      {op_block("DREDGE_RATE -5\n"), "The value must be 0 or more"},
      {op_block("TRIGGER_METHOD TIME_PERIODS\nTRIGGER_TIME_PERIODS 1 1 2\n"
                "TRIGGER_TIME_PERIODS 1 3 4\n"),
       "TRIGGER_TIME_PERIODS is given twice"},
      {op_block("TRIGGER_METHOD TIME_PERIODS\nTRIGGER_TIME_PERIODS 2 1 5 10\n"),
       "TRIGGER_TIME_PERIODS gives fewer than 2 pairs"},
      {op_block("TRIGGER_METHOD TIME_PERIODS\nTRIGGER_TIME_PERIODS 9000000000000000000 1 2\n"),
       "TRIGGER_TIME_PERIODS gives fewer than 9000000000000000000 pairs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    const std::string out = tqrtest::stop_text([&] { read_cards(c.cards); });
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
}
