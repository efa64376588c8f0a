// The initial-condition file named in messages as the card names it: a super file given with a
// folder and a slash (quoted or not) that does not exist is named with that slash, never with a
// backslash before its base name; a name given with backslashes keeps them.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

TEST(IcFileNames, MissingSuperFileIsNamedAsTheCardGivesIt) {
  struct Case {
    const char* card;
    const char* shown;
  };
  const Case cases[] = {
      {"INITIAL_CONDITION_FILE \"ASCII_HotStart/AutoHotStart.sup\"", "ASCII_HotStart/AutoHotStart.sup"},
      {"HOT_START_SIMULATION \"ASCII_HotStart/AutoHotStart.sup\"", "ASCII_HotStart/AutoHotStart.sup"},
      {"INITIAL_CONDITION_FILE \"sets\\ASCII_HotStart\\AutoHotStart.sup\"", "sets\\ASCII_HotStart\\AutoHotStart.sup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    tqrtest::TempDir dir;
    dir.write("basin_grid.cart", tqrtest::cart_grid_text(4, 3, 100.0f, 5.0f));
    dir.write("basin.tqcards", "GRID_FILE \"basin_grid.cart\"\n" + tqrtest::run_cards("0.1") + c.card +
                                   "\nEND_PARAMETERS\n");
    const tqrtest::RunResult r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
    if (std::string(c.shown).find('\\') == std::string::npos) {
      EXPECT_EQ(r.out.find("HotStart\\AutoHotStart"), std::string::npos) << r.out;
    }
    EXPECT_EQ(r.out.find("START OF SIMULATION"), std::string::npos) << r.out;
  }
}

}  // namespace
