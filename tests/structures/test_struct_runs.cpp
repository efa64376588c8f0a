// Structure cards in real runs of the program: every card format passes start-up, and every
// error stops the run naming the card file line.
#include "support/test_support.h"

namespace {

// Runs the program once, inside the constructor, on a card file built around the given structure
// cards, and keeps what the two tests check: the exit status and console output in `r`, the
// diagnostic file's text in `diag`. Each object has a directory of its own, so no case sees
// another's files.
struct CaseRun {
  tqrtest::TempDir dir;
  tqrtest::RunResult r;
  std::string diag;
  // `cards` must end with a newline, as END_PARAMETERS is joined straight on to it and would
  // otherwise become part of the last card.
  explicit CaseRun(const std::string& cards) {
    dir.write("case.tqcards", "GRID_FILE \"case_grid.cart\"\n" + tqrtest::run_cards("0.05") +
                                  cards + "END_PARAMETERS\n");
    // The grid has 4 x 4 = 16 cells, and the cell numbers in the start-up cases go up to 14. A
    // case with a number above 16 would need a larger grid here.
    dir.write("case_grid.cart", tqrtest::cart_grid_text(4, 4, 100.0f, 2.0f));
    r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
    // Read only after the run has ended, because the run itself writes this file into the case
    // directory.
    diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
  }
};

// The names listed under "Unknown cards found:" at start-up, one a line ("" when none).
std::string unknown_list(const std::string& out) {
  size_t p = out.find("Unknown cards found:");
  if (p == std::string::npos) return "";
  std::string names;
  // Starts at the line after the title and goes on while lines are indented by at least three
  // blanks, so the first line with less indentation ends the list.
  for (p = out.find('\n', p) + 1; p < out.size() && out.compare(p, 3, "   ") == 0;) {
    const size_t e = out.find('\n', p);
    // The indentation and the newline are kept with the name: for three blanks and the 20 letters
    // of STRUCTURE_PROBE_CARD, e - p is 23 and 24 characters are copied. The caller relies on both
    // to match a whole name.
    names += out.substr(p, e - p + 1);
    p = e + 1;
  }
  return names;
}

// Each case is a full run that must end with status 0. Passing is not enough by itself: a card
// that the reader skipped would turn up in the list of unknown cards, so that list is checked as
// well, against the one name a case may expect there.
TEST(StructRuns, EveryCardFormatPassesStartUp) {
  const struct {
    std::string cards;
    std::vector<std::string> expected;  // in this order in the console output
    std::string unknown;                // listed as unknown ("" none)
  } cases[] = {
      // One-line cards; the card after the three-line culvert card is read.
      {"TIDE_GATE 2 2 5 1 2 5 6 7 1 1 1 1 1 3 0.8 0.7 1.5 -2.0 1 4 0.6 0.5 2.5 -3.0 2\n"
       "TIDE_GATE_OPERATION_SCHEDULE 1 2 3 7 0 12 2 5 1 30 2\n"
       "WEIR 1 2 9 10 0.5 0.5 1 2 0.9 0.8 1.25 2\n"
       "CULVERT 1 11 12 1 0 2.0 2.0 -1.0 -1.5\n"
       "  30.0 0.5 1.0 0.4 0.8\n"
       "  0.02 0.015 180 90\n"
       "STRUCTURE_PROBE_CARD 1\n"
       "RUBBLE_MOUND 1 2 13 14 1.0 0.4 3\n",
       {}, "STRUCTURE_PROBE_CARD"},
      // Kind blocks.
      {"TIDE_GATE_BEGIN\n  NUMBER_TIDE_GATE 1\n  NUM_CELL_TIDE_GATE 2\n  CELLS 1 2\n"
       "  DISTRIBUTION_COEFFICIENT 1 1\n  ORIENTATION 3\n  FLOW_COEFFICIENT 0.8 0.7\n"
       "  OPEN_HEIGHT 1\n  BOTTOM_ELEVATION -1\n  METH 1\n"
       "  SCHEDULE_BEGIN\n    OPERATION_TYPE REG\n    NUM_CONTROL_ELEMENT 3\n"
       "    REG_START_TIME 0\n    REG_OPEN_FREQUENCY 12\n    REG_OPEN_DURATION 2\n"
       "  SCHEDULE_END\nTIDE_GATE_END\n"
       "WEIR_BEGIN\n  NUMBER_WEIRS 1\n  NUM_CELL_WEIRS 2\n  CELLS 5 6\n"
       "  DISTRIBUTION_COEFFICIENT 1 1\n  ORIENTATION 2\n  TYPE 1\n  FLOW_COEFFICIENT 0.9 0.8\n"
       "  CREST_ELEVATION 1\n  METH 1\nWEIR_END\n"
       "CULVERT_BEGIN\n  NUMBER_CULVERTS 1\n  CELLS 9 10\n  TYPE BOX\n  WIDTH 1\n  HEIGHT 1\n"
       "  LENGTH 10\nCULVERT_END\n"
       "RUBBLE_MOUND_ID_DATASET \"mounds.h5\" \"Datasets/ID\"\n",
       {}, ""},
      // Per-structure blocks: a weir without flow coefficients is reported.
      {"TIDEGATE_STRUCT_BEGIN\n  CELL_IDS 2 1 2\n  OPENING_HEIGHT 1\n"
       "  FLOW_COEFFICIENT_FROM_BAY 0.5\n  DISTRIBUTION_COEFFICIENT 1\nTIDEGATE_STRUCT_END\n"
       "WEIR_STRUCT_BEGIN\n  CELL_IDS 2 5 6\n  ! note\n  DISTRIBUTION_COEFFICIENT 1\n"
       "WEIR_STRUCT_END\n"
       "CULVERT_STRUCT_BEGIN\n  CELLS 9 10\n  WIDTH 1\n  HEIGHT 1\n  LENGTH 10\n"
       "CULVERT_STRUCT_END\n"
       "RUBBLE_MOUND_BEGIN\n  CELL_IDS 2 13 14\n  ROCK_DIAMETER_CONSTANT 1\n"
       "  STRUCTURE_POROSITY_CONSTANT 0.4\n"
       "  FORCHHEIMER_COEFF_METHOD 3\nRUBBLE_MOUND_END\n",
       {" WARNING: Card !                                  not found",
        "Weir 1 has flow coefficients of 0 and carries no water",
        "WEIR_STRUCT_BEGIN on line 12 of "},
       ""},
      // A mound block with a card it does not know is listed by its end card.
      {"RUBBLE_MOUND_BEGIN\n  CELL_IDS 1 13\n  ROCK_SIZE 1\n  STRUCTURE_POROSITY_CONSTANT 0.4\n"
       "RUBBLE_MOUND_END\n",
       {},
       "RUBBLE_MOUND_END"},
  };
  for (const auto& c : cases) {
    // Puts the case's cards into any failure message, since all cases share the same check lines.
    SCOPED_TRACE(c.cards);
    const CaseRun run(c.cards);
    EXPECT_EQ(run.r.status, 0) << run.r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(run.r.out, c.expected)) << run.r.out;
    const std::string unknown = unknown_list(run.r.out);
    // With no unknown card expected the list must be empty; otherwise the expected name must be in
    // it, and the loop below looks for structure names that do not belong there.
    if (c.unknown.empty()) {
      EXPECT_EQ(unknown, "") << run.r.out;
    } else {
      // The blanks before and the newline after make this a match of the whole name, so a longer
      // name that merely ends or begins with the expected one does not pass.
      EXPECT_NE(unknown.find("  " + c.unknown + "\n"), std::string::npos) << run.r.out;
    }
    // Unknown inner cards are reported on the console only.
    EXPECT_EQ(run.diag.find("WARNING: Card"), std::string::npos);
    // These are searched as parts of names, so WEIR also catches WEIR_STRUCT_BEGIN, and END
    // catches an end card left behind by a block that was not read to its end.
    for (const char* name : {"TIDE_GATE", "WEIR", "CULVERT", "RUBBLE_MOUND", "SCHEDULE", "END"}) {
      // A word that is part of the expected unknown name is left out. For RUBBLE_MOUND_END this
      // drops RUBBLE_MOUND and END, and the other four are still checked; for STRUCTURE_PROBE_CARD
      // all six are.
      if (c.unknown.find(name) != std::string::npos) continue;
      EXPECT_EQ(unknown.find(name), std::string::npos) << name;
    }
  }
}

// Each case holds one mistake, and the run must stop with status 1 and give the message and the
// place on the console and in the diagnostic file alike. Mistakes found on a card name that card's
// line; those found only at a block's end, such as a missing LENGTH, name the line of its begin
// card.
TEST(StructRuns, ErrorsStopTheRunNamingTheCardLine) {
  // The cards start on line 6 of the card file (after the grid and run cards).
  const std::string culvert = "CULVERT_STRUCT_BEGIN\n  CELLS 1 2\n";
  const std::string tgkind = "TIDE_GATE_BEGIN\n  NUMBER_TIDE_GATE 1\n";
  const struct {
    std::string cards;
    // Texts to be found in this order. Each case needs at least one, because the check below reads
    // the last entry without testing for an empty list.
    std::vector<std::string> expected;
  } cases[] = {
      {"TIDEGATE_STRUCT_BEGIN\n  ORIENTATION_SEA north\nEND\n",
       {"Orientation value must be one of the four main cardinal directions",
        "ORIENTATION_SEA on line 7 of "}},
      {"TIDEGATE_STRUCT_BEGIN\n  METHOD 3\nEND\n",
       {"Method must be either 1 or 2", "METHOD on line 7 of "}},
      {"TIDEGATE_STRUCT_BEGIN\n  SCHED_OPERATION_TYPE WEEKLY\nEND\n",
       {"Unknown operation schedule type", "SCHED_OPERATION_TYPE on line 7 of "}},
      {tgkind + "  NUM_CELL_TIDE_GATE\n  CELLS 1\n",
       {"Must specify the number of cells for each tide gate", "NUM_CELL_TIDE_GATE on line 8 of "}},
      {tgkind + "  NUM_CELL_TIDE_GATE 1\n  CELLS 1 2\n  METH 1\n",
       {"METH comes before ORIENTATION", "METH on line 10 of "}},
      {tgkind + "  NUM_CELL_TIDE_GATE 1\n  SCHEDULE_BEGIN\n  NUM_CONTROL_ELEMENT 3\n"
                "  REG_START_TIME 0\n  REG_START_TIME 1\n  REG_START_TIME 2\n  REG_START_TIME 3\n",
       {"The schedule list has no place left for REG_START_TIME", "REG_START_TIME on line 14 of "}},
      {tgkind + "  ORIENTATION 5\n",
       {"Invalid Card Specification:", "The value must be an orientation code from 1 to 4",
        "Line 8 of "}},
      {"WEIR_STRUCT_BEGIN\n  ORIENTATION 5\nEND\n",
       {"Orientation value must be between 1 and 4, inclusively", "ORIENTATION on line 7 of "}},
      {"WEIR_STRUCT_BEGIN\n  TYPE 3\nEND\n",
       {"Weir type must be either 1 or 2", "TYPE on line 7 of "}},
      {"WEIR_STRUCT_BEGIN\n  NUM_CELL_WEIRS 3\n  CELLS 1 2\nWEIR_STRUCT_END\n",
       {"Must specify the number of cells for each weir", "CELLS on line 8 of "}},
      {"WEIR_STRUCT_BEGIN\n  NUM_CELL_WEIRS 2\nWEIR_STRUCT_END\n",
       {"The weir block gives NUM_CELL_WEIRS but no CELLS card", "WEIR_STRUCT_BEGIN on line 6 of "}},
      {"WEIR_BEGIN\n  NUMBER_WEIRS 1\n  NUMBER_WEIRS 1\nWEIR_END\n",
       {"NUMBER_WEIRS is given twice in the weir block", "NUMBER_WEIRS on line 8 of "}},
      {"WEIR_BEGIN\n  NUMBER_WEIRS 2\n  NUM_CELL_WEIRS 2 -1\nWEIR_END\n",
       {"NUM_CELL_WEIRS 2 -1", "The value must be a count of 0 or more", "Line 8 of "}},
      {"TIDEGATE_STRUCT_BEGIN\n  CELL_IDS -2\nEND\n",
       {"CELL_IDS -2", "The value must be a count from 0 to", "Line 7 of "}},
      {"WEIR_BEGIN\n  CELLS 1 2\nWEIR_END\n",
       {"CELLS comes before NUMBER_WEIRS", "CELLS on line 7 of "}},
      {"WEIR_STRUCT_BEGIN\n  METHOD 1\n",
       {"The card file ends inside a block: no WEIR_STRUCT_END card",
        "WEIR_STRUCT_BEGIN on line 6 of "}},
      {"CULVERT_STRUCT_BEGIN\n  RADIUS 1\nEND\n",
       {"Culvert type is BOX. RADIUS card encountered.", "RADIUS on line 7 of "}},
      {"CULVERT_STRUCT_BEGIN\n  TYPE CIR\n  WIDTH 1\nEND\n",
       {"Culvert type is CIRCLE. WIDTH card encountered.", "WIDTH on line 8 of "}},
      {"CULVERT_STRUCT_BEGIN\n  TYPE circle\nEND\n",
       {"Culvert type must be either BOX or CIRCLE.", "TYPE on line 7 of "}},
      {"CULVERT_STRUCT_BEGIN\n  CELLS 5\n  WIDTH 1\nEND\n",
       {"There must be two cells IDs specified.", "CELLS on line 7 of "}},
      {culvert + "  WIDTH 1\n  HEIGHT 1\nEND\n",
       {"The culvert block ends without its LENGTH card", "CULVERT_STRUCT_BEGIN on line 6 of "}},
      {culvert + "  HEIGHT 0\n",
       {"Invalid Card Specification:", "HEIGHT 0", "The value must be above 0", "Line 8 of "}},
      {"CULVERT_BEGIN\n  NUMBER_CULVERTS 1\n  CELLS 1 2\n  WIDTH 1\n  HEIGHT 1\nCULVERT_END\n",
       {"The culvert block ends without its LENGTH card", "CULVERT_BEGIN on line 6 of "}},
      {"CULVERT_BEGIN\n  NUMBER_CULVERTS 1\n  RADIUS -1\n",
       {"The value must be a radius above 0", "Line 8 of "}},
      {"CULVERT_BEGIN\n  NUMBER_CULVERTS 2\n  CELLS 1 2 3\n  TYPE BOX BOX\n",
       {"Must specify bay and sea side cell IDs for each culvert", "CELLS on line 8 of "}},
      {"CULVERT -1\n", {"CULVERT -1", "The value must be a count from 0 to", "Line 6 of "}},
      {"WEIR 1 2 9 x\n", {"Invalid Card Specification:", "WEIR 1 2 9 x", "Invalid Card Value",
                          "Line 6 of "}},
      {"WEIR 1 1 9 1 5 1 1 1 1 1\n", {"The value must be an orientation code from 1 to 4"}},
      {"TIDE_GATE 1 1 9 1 1 1 1 0 0 1\nTIDE_GATE_OPERATION_SCHEDULE 4 0\n",
       {"The value must be an opening height above 0", "Line 6 of "}},
      {"TIDE_GATE 1 1 9 1 1 1 1 1 0 1\n",
       {"A TIDE_GATE card needs a TIDE_GATE_OPERATION_SCHEDULE card after it",
        "TIDE_GATE on line 6 of "}},
      {"TIDE_GATE_OPERATION_SCHEDULE 4 0\nTIDE_GATE 1 1 9 1 1 1 1 1 0 1\n",
       {"A TIDE_GATE card needs a TIDE_GATE_OPERATION_SCHEDULE card after it",
        "TIDE_GATE on line 7 of "}},
      {tgkind + "  SCHEDULE_BEGIN\n  SCHEDULE_END\nEND\nTIDE_GATE_OPERATION_SCHEDULE 4 0\n",
       {"TIDE_GATE_OPERATION_SCHEDULE belongs to the gates of a TIDE_GATE card",
        "TIDE_GATE_OPERATION_SCHEDULE on line 11 of "}},
      {"TIDE_GATE 1 1 9 1 1 1 1 1 0 1\nTIDE_GATE_OPERATION_SCHEDULE 4 0\nTIDE_GATE_BEGIN\nEND\n",
       {"Tide gates are given twice", "TIDE_GATE_BEGIN on line 8 of ", "after",
        "TIDE_GATE on line 6 of "}},
      {"RUBBLE_MOUND 1 1 9 1 0.4 3\nRUBBLE_MOUND_BEGIN\nEND\n",
       {"Rubble mounds are given twice", "RUBBLE_MOUND_BEGIN on line 7 of "}},
      {"RUBBLE_MOUND_BEGIN\n  FORCHHEIMER_COEFF_METHOD 4\nEND\n",
       {"The value must be 0 (from the dataset), 1, 2 or 3", "Line 7 of "}},
      {"RUBBLE_MOUND_BEGIN\n  STRUCTURE_POROSITY_CONSTANT -0.1\nEND\n",
       {"The value must be 0 (from the dataset) or a porosity up to 1", "Line 7 of "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    const CaseRun run(c.cards);
    EXPECT_EQ(run.r.status, 1) << run.r.out;
    // A copy, since the cases are const and the last entry may be extended.
    std::vector<std::string> expected = c.expected;
    // Entries that end in " of " stop just before the file name, which is added here for the last
    // one only. An earlier one, as in the case of tide gates given twice, is matched without it,
    // and a last entry that is a plain message stays as it is.
    if (expected.back().ends_with(" of ")) expected.back() += "case.tqcards";
    EXPECT_TRUE(tqrtest::contains_in_order(run.r.out, expected)) << run.r.out;
    // Errors must reach the diagnostic file too, unlike the warnings on unknown inner cards, which
    // the start-up test requires to be absent from it.
    EXPECT_TRUE(tqrtest::contains_in_order(run.diag, expected)) << run.diag;
    // Values such as HEIGHT 0 must be refused with the card's own message; a floating-point report
    // on the console fails the case even if the expected texts are there.
    EXPECT_EQ(run.r.out.find("Floating-point exception"), std::string::npos);
  }
}

}  // namespace
