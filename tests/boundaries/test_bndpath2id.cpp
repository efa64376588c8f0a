// String number of a boundary string from its path in a boundary identity file.
#include <gtest/gtest.h>

#include "boundaries/bndpath2id.h"
#include "support/test_support.h"

using namespace tqr;

TEST(BndPath2Id, NumbersFromPaths) {
  struct Case {
    const char* path;
    int id;
  };
  const Case cases[] = {
      {"", 1},
      {"   ", 1},
      {"7", 7},
      {"12", 12},
      {"123", 123},
      {"(3)", 3},
      {"Boundary Conditions/String (12)", 12},
      {"Boundary Conditions/String ( 12 )  ", 12},
      {"Strings/BC #4", 4},
      {"Strings/BC", 1},
      {"A12", 1},
      {"BC (5)/Strings", 1},  // a "/" met first from the end
      {"Arc (2) x", 2},
      {"Arc (", 1},  // a "(" in the last position is passed over
      {"Set (1) #9", 9},  // the last marker wins
      {"Set #9 (4)", 4},
  };
  for (const Case& c : cases) {
    int id = -7;
    BNDPATH2ID(c.path, id);
    EXPECT_EQ(id, c.id) << "'" << c.path << "'";
  }
}

TEST(BndPath2Id, UnreadableNumberStopsTheRun) {
  tqrtest::StopGuard guard;
  for (const char* path :
       {"Strings #x", "Strings #", "Strings (a)", "Strings ( )", "Strings ()",
        "Strings #99999999999"}) {
    int id = 0;
    std::string out =
        tqrtest::capture_stdout([&] { EXPECT_THROW(BNDPATH2ID(path, id), StopRequest); });
    EXPECT_EQ(out,
              std::string("\n ERROR: Could not read the boundary string number from path:\n ") +
                  path + "\n")
        << path;
  }
}
