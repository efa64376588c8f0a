// Gradient settings: defaults and the cards of the gradient method, the inverse-distance power
// and the slope limiter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "derivatives/derivatives.h"
#include "support/test_support.h"
#include "utilities/cardfile.h"
#include "utilities/stop.h"

using namespace tqr;

namespace {

// Fixture for the card tests. Settings live in the global g_der and card text in shared unit 77,
// so both are set up and cleared around each test to keep one test's cards from reaching the next.
struct DerCards : ::testing::Test {
  tqrtest::StopGuard guard;
  void SetUp() override { DER_DEFAULT(); }
  void TearDown() override {
    card_unit(77).close();
    g_der = DER_DEF{};
  }
  // Offers each line to DER_CARDS as the start-up card pass does; returns the names not taken.
  std::vector<std::string> cards(const std::vector<std::string>& lines) {
    // DER_CARDS is handed only the card name, so the lines are loaded into unit 77 first, where
    // the rest of each card can be read.
    CardFile& cf = card_unit(77);
    cf.assign(lines, "case.tqcards");
    std::vector<std::string> unknown;
    std::string name;
    while (cf.read_card_name(name)) {
      bool found = false;
      DER_CARDS(name, found);
      // Names may come padded with blanks, which are cut here. For an all-blank name
      // find_last_not_of gives npos, and npos + 1 wraps to 0, leaving an empty string.
      if (!found) unknown.push_back(name.substr(0, name.find_last_not_of(' ') + 1));
    }
    return unknown;
  }
};

TEST_F(DerCards, DefaultsAreReconstructedGreenGaussPowerOneAndNoLimiter) {
  EXPECT_EQ(g_der.ngradmeth, 2);
  EXPECT_EQ(g_der.idpow, 1);
  EXPECT_EQ(g_der.nlim, 0);
  // The name tables are indexed by the same codes that g_der stores, so reordering a table changes
  // what a code means.
  EXPECT_EQ(gradmethname[2], "CBGGCR");
  EXPECT_EQ(limitername[3], "VAN_ALBADA");
}

TEST_F(DerCards, MethodWordsOfEverySpelling) {
  struct Case {
    std::string line;
    int method;
  };
  const std::vector<Case> cases = {
      {"SPATIAL_DERIVATIVE_METHOD CBGG", 1},
      {"SPATIAL_DERIVATIVE_SCHEME CELL-BASED_GREEN-GAUSS", 1},
      {"SPATIAL_DERIVATIVE CELL_BASED_GREEN_GAUSS", 1},
      {"SPATIAL_DERIVATIVES CBGGCR", 2},
      {"SPATIAL_DERIVATIVE_SCHEME CELL-BASED_GREEN-GAUSS_CELL-RECON", 2},
      {"SPATIAL_DERIVATIVE_SCHEME CBWLSFS", 6},
      {"SPATIAL_DERIVATIVE_SCHEME 'CELL-BASED_WEIGHTED-LEAST-SQUARES' ! comment", 6},
      {"SPATIAL_DERIVATIVE_SCHEME CBFD", 8},
      {"SPATIAL_DERIVATIVES CELL-BASED_FINITE-DIFFERENCE", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // No case expects 0, so a card that sets nothing cannot pass on the previous case's method.
    g_der.ngradmeth = 0;
    EXPECT_TRUE(cards({c.line}).empty());
    EXPECT_EQ(g_der.ngradmeth, c.method);
  }
}

TEST_F(DerCards, UnknownOrLowerCaseMethodStopsTheRun) {
  // Matching is case-sensitive, and a card with no word at all stops with the same message as an
  // unknown one.
  for (const std::string line : {"SPATIAL_DERIVATIVE_SCHEME NBGG", "SPATIAL_DERIVATIVE_SCHEME cbgg",
                                 "SPATIAL_DERIVATIVE_METHOD"}) {
    SCOPED_TRACE(line);
    const std::string out =
        tqrtest::capture_stdout([&] { EXPECT_THROW(cards({line}), StopRequest); });
    EXPECT_NE(out.find("ERROR: Invalid spatial derivative method or scheme"), std::string::npos) << out;
  }
}

TEST_F(DerCards, InverseDistancePowerIsClampedToZeroToTwo) {
  for (auto [value, want] : std::vector<std::pair<std::string, int>>{{"5", 2}, {"-1", 0}, {"0", 0}, {"2", 2}}) {
    SCOPED_TRACE(value);
    // Start from 1, which no case expects, so an ignored card shows up. Out-of-range integers are
    // pulled to the nearest bound: 5 becomes 2 and -1 becomes 0.
    g_der.idpow = 1;
    cards({"INVERSE_DISTANCE_POWER " + value});
    EXPECT_EQ(g_der.idpow, want);
  }
  const std::string out = tqrtest::capture_stdout(
      [&] { EXPECT_THROW(cards({"! power", "INVERSE_DISTANCE_POWER 1.5"}), StopRequest); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"ERROR: Invalid Card Specification:\n INVERSE_DISTANCE_POWER 1.5\n", "Invalid Card Value",
            "Line 2 of case.tqcards"}))
      << out;
}

TEST_F(DerCards, SlopeLimiterByNameAndUnknownWordsIgnored) {
  cards({"SLOPE_LIMITER VAN_ALBADA"});
  EXPECT_EQ(g_der.nlim, 3);
  const std::vector<std::string> rest =
      cards({"SLOPE_LIMITER van_albada", "SLOPE_LIMITER SUPERBEE", "SLOPE_LIMITER", "OTHER_CARD 1"});
  EXPECT_EQ(g_der.nlim, 3);  // the card is taken but the limiter stays
  EXPECT_EQ(rest, std::vector<std::string>{"OTHER_CARD"});
  // Round trip over codes 0 to 8: each table name, given as a card, must set its own index.
  for (int code = 0; code < 9; ++code) {
    cards({"SLOPE_LIMITER " + std::string(limitername[code])});
    EXPECT_EQ(g_der.nlim, code);
  }
  // A later card overrides an earlier one.
  cards({"SLOPE_LIMITER MINMOD", "SLOPE_LIMITER LCDV"});
  EXPECT_EQ(g_der.nlim, 8);
}

}  // namespace
