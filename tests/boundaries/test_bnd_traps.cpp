// Modeller's traps the program points out at start-up, from real runs of a small channel: a
// water-level curve whose higher-order interpolant swings outside its record, a card a boundary
// sub-block does not know, a tidal string without a start date and a telescoping grid given on
// the grid card.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

struct Trap {
  const char* name;
  std::string block;                   // boundary sub-block lines (with their BEGIN and END)
  std::string extra;                   // further cards
  std::vector<std::string> expected;   // texts the console must show, in order
  std::vector<std::string> absent;     // texts it must not show
  int status = 0;
};

// An unevenly spaced record that holds 0.2 m from 1 to 6 h after a fast rise: its order-2
// interpolant dips far below it between 1 and 6 h.
const char* const kCurve = "XYS 1 6 \"tide\"\n0 -0.8\n0.9 0.1\n1 0.2\n6 0.2\n6.1 0.2\n8 0.2\n";

TEST(BndTraps, StartUpWarnsOfTheTrapsItCanSee) {
  const std::string wse = "  WSE_BEGIN\n    WSE_CURVE tide.xys\n";
  const std::string curve_warning = "Water level curve interpolation leaves the range of its record: tide.xys";
  const std::string tidal = "  TIDAL_BEGIN\n    CONSTITUENT M2 0.1 0\n  TIDAL_END\n";
  const std::string date_warning = "Start date missing for tidal boundary string 1";
  const std::vector<Trap> traps = {
      {"order-2 curve swings out of its record", wse + "    TIME_INTERP_ORDER 2\n  WSE_END\n", "",
       {curve_warning, "Order 2 interpolation gives ", " hrs", "The record lies between "}, {}},
      {"order-1 curve stays inside", wse + "    TIME_INTERP_ORDER 1\n  WSE_END\n", "", {"END OF SIMULATION"},
       {curve_warning}},
      {"unknown card in a sub-block", "  WSE_BEGIN\n    WSE_CONSTANT 0.1\n    WSE_CONSTNT 0.2\n  WSE_END\n", "",
       {"Unrecognized Card: WSE_CONSTNT", "WSE_CONSTNT on line 10 of traps.tqcards"}, {}},
      {"tidal string without a start date", tidal, "",
       {date_warning, "No STARTING_DATE_TIME card", "are those of year 0"}, {}},
      {"tidal string with a start date", tidal, "STARTING_DATE_TIME 2023-03-14 00:00:00\n", {"END OF SIMULATION"},
       {date_warning}},
  };
  for (const Trap& t : traps) {
    SCOPED_TRACE(t.name);
    tqrtest::TempDir dir;
    dir.write("traps_grid.cart", tqrtest::cart_grid_text(20, 4, 500.0f, 10.0f));
    dir.write("west.bid", "1\n4\n1 21 41 61\n");
    dir.write("tide.xys", kCurve);
    dir.write("traps.tqcards", "GRID_FILE \"traps_grid.cart\"\n" + tqrtest::run_cards("0.1") + t.extra +
                                   "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n" + t.block +
                                   "BOUNDARY_END\nEND_PARAMETERS\n");
    const auto r = tqrtest::run_tqr2d(dir.str(), {"traps.tqcards", "--non-interactive"});
    EXPECT_EQ(r.status, t.status) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, t.expected)) << r.out;
    for (const std::string& a : t.absent) EXPECT_EQ(r.out.find(a), std::string::npos) << r.out;
  }
}

// A telescoping grid on GRID_FILE stops the run naming the card that reads it.
TEST(BndTraps, TelescopingGridOnTheGridCardNamesItsCard) {
  tqrtest::TempDir dir;
  dir.write("grid.tel", "not read\n");
  dir.write("case.tqcards", "GRID_FILE \"grid.tel\"\n" + tqrtest::run_cards("0.1") + "END_PARAMETERS\n");
  const auto r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
  EXPECT_NE(r.status, 0) << r.out;
  EXPECT_TRUE(tqrtest::contains_in_order(r.out, {"Unsupported Input Grid Type: grid.tel", "TELESCOPING_FILE"}))
      << r.out;
}

}  // namespace
