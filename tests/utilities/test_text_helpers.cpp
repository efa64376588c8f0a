// Text and file-name helpers: table tests of the documented examples, and FINDCARD on files.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

using namespace tqr;

// The folder runs up to and including the last separator, either '\' or '/', and the extension
// starts after the last '.' of what remains. So the '.' in bay.old or a.b does not count, while
// a.b.c splits into a.b and c. A text that starts with its only '.' is all extension and has a
// blank name.
TEST(TextHelpers, FilePartsSplitsFolderNameAndExtension) {
  struct Case {
    const char* full;
    const char* folder;
    const char* name;
    const char* ext;
  };
  const Case cases[] = {
      {"C:\\runs\\bay.old\\grid.tel", "C:\\runs\\bay.old\\", "grid", "tel"},
      {"grid", "", "grid", ""},
      {".tqcards", "", "", "tqcards"},
      {"runs/a.b/case.TQCARDS   ", "runs/a.b/", "case", "TQCARDS"},
      {"mixed\\sep/dir\\f.sim", "mixed\\sep/dir\\", "f", "sim"},
      {"grid.", "", "grid", ""},
      {"a.b.c", "", "a.b", "c"},
  };
  for (const auto& c : cases) {
    // Each part starts as "x", so a part that the call leaves unwritten fails where a blank is
    // wanted.
    std::string folder = "x", name = "x", ext = "x";
    FILEPARTS(c.full, folder, name, ext);
    EXPECT_EQ(folder, c.folder) << c.full;
    EXPECT_EQ(name, c.name) << c.full;
    EXPECT_EQ(ext, c.ext) << c.full;
    EXPECT_EQ(FILEPATH(c.full), c.folder) << c.full;
  }
}

// FILEEXT follows another rule than FILEPARTS: it skips only the first separator and takes what
// follows the last '.' behind it. In /tmp/a.b/grid the first '/' is the first character, so the
// '.' of the folder a.b is found and b/grid comes back, where FILEPARTS would give a blank
// extension.
TEST(TextHelpers, FileExtSearchesBehindTheFirstSeparator) {
  struct Case {
    const char* full;
    const char* ext;
  };
  const Case cases[] = {
      {"C:\\runs\\bay.old\\grid", "old\\grid"},  // the '.' is sought behind the first '\'
      {"C:\\runs\\bay.old\\grid.tel", "tel"},
      {"grid.", ""},
      {"grid", ""},
      {"grid.cart", "cart"},
      {"x.y/runs/grid", ""},  // the only '.' stands before the first '/'
      {"/tmp/a.b/grid", "b/grid"},
      {"grid.h5   ", "h5"},
  };
  for (const auto& c : cases) EXPECT_EQ(FILEEXT(c.full), c.ext) << c.full;
}

TEST(TextHelpers, CaseAndCharacterHelpers) {
  std::string t = "Grid_File 1.5 m";
  UPPERCASE(t);
  EXPECT_EQ(t, "GRID_FILE 1.5 M");
  LOWERCASE(t);
  EXPECT_EQ(t, "grid_file 1.5 m");
  // The hex escape ends at q, which is not a hex digit, so the text holds one byte above ASCII
  // between Z and q.
  EXPECT_EQ(TOUPPER("aZ\xe9q  "), "AZ\xe9Q  ");  // other bytes and the length are kept
  EXPECT_EQ(TOLOWER("RUN.TQCARDS"), "run.tqcards");
  std::string u = "Water_Surface_Elevation_";
  REMOVE_UNDERSCORES(u);
  EXPECT_EQ(u, "Water Surface Elevation ");
  EXPECT_EQ(TRIMSPACE("ab  "), 2);
  EXPECT_EQ(TRIMSPACE("   "), 0);
  EXPECT_EQ(COUNTQUOTES("\"a\" \"b\"  "), 4);
  // The trailing blank stays inside the quotes: ADDQUOTES does not trim.
  EXPECT_EQ(ADDQUOTES("ab "), "'ab '");
}

// Only a pair of quotes changes the text: what stands between them is kept and what follows the
// closing one, such as a comment, is dropped.
TEST(TextHelpers, RemoveQuotes) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"\"grid.h5\" ! my grid", "grid.h5"},
      {"\"my grid.h5\"", "my grid.h5"},
      {"grid.h5\"", "grid.h5\""},  // a single quote character: unchanged
      {"\"grid.h5", "\"grid.h5"},  // no closing quote: unchanged
      {"\"\"", ""},                // two adjacent quotes: blank
      {"grid.h5", "grid.h5"},
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    REMOVEQUOTES(s);
    // Trailing blanks are trimmed before comparing, so the test does not fix whether REMOVEQUOTES
    // pads its result.
    EXPECT_EQ(rtrim(s), c.out) << c.in;
  }
}

// The text moves right by half of the unused width, rounded down, and the odd blank ends up behind
// it. "Regular" has 7 characters in a width of 12: 5 are unused, so 2 blanks go before it and 3
// after.
TEST(TextHelpers, AdjustCentres) {
  EXPECT_EQ(ADJUSTC("ab", 6), "  ab  ");
  EXPECT_EQ(ADJUSTC("abcde", 6), "abcde ");   // a difference of 1 shifts nothing
  EXPECT_EQ(ADJUSTC("   ab", 7), "  ab   ");  // leading blanks are dropped first
  EXPECT_EQ(ADJUSTC("  ab  "), "  ab  ");     // own length without a width
  EXPECT_EQ(ADJUSTC("abcdefgh", 4), "abcd");  // cut to the width
  EXPECT_EQ(ADJUSTC("Regular", 12), "  Regular   ");
}

TEST(TextHelpers, VstrLeadingZeroFormats) {
  struct Case {
    float v;
    const char* fmt;
    const char* out;
  };
  const Case cases[] = {
      {0.5f, "(f0.3)", "0.500"},
      {-0.25f, "(f0.2)", "-0.25"},
      {12.3456f, "(f0.3)", "12.346"},
      {0.001234f, "(1pe10.3)", "1.234E-03"},
      {-0.5f, "(f0.2)", "-0.50"},
      {0.0f, "(f0.2)", "0.00"},
      {0.003f, "(f0.2)", "0.00"},
      {-999.0f, "(f0.2)", "-999.00"},
      {0.4f, "(f0.5)", "0.40000"},
      {1.0f, "(F0.2)", "1.00"},
      {2.5f, "(F0.5)", "2.50000"},
      {-0.25f, "(f0.3)", "-0.250"},
      {123456.0f, "(1pe10.3)", "1.235E+05"},
      {1.0e38f, "(f0.2)", "****"},  // wider than the 40-character work text
      // Wider than the 20-character result: cut, it read as 10000000000000000905 (or 1.0e-20 as
      // a wrong exponent); it is marked as not fitting.
      {1.0e25f, "(f0.2)", "****"},
      {-1.0e18f, "(f0.2)", "****"},
      {1.0e16f, "(f0.2)", "10000000272564224.00"},  // exactly 20 characters still fit
  };
  for (const auto& c : cases) {
    std::string r = VSTRLZ4(c.v, c.fmt);
    // The result has 20 characters whatever the value, padded with blanks, which is why the text
    // is trimmed for the next check. 1.0e16 just fits with 17 digits, the point and 2 decimals;
    // -1.0e18 is held as -999999984306749440, which needs 22 and becomes stars.
    EXPECT_EQ(r.size(), 20u) << c.v << " " << c.fmt;
    EXPECT_EQ(rtrim(r), c.out) << c.v << " " << c.fmt;
  }
  EXPECT_EQ(rtrim(VSTRLZ4(5.4f)), "5.400000");  // list-directed without a format
  EXPECT_EQ(rtrim(VSTRLZ8(-0.125, "(f0.3)")), "-0.125");
}

TEST(TextHelpers, RoundingSplittingAndNames) {
  EXPECT_FLOAT_EQ(RROUND4(1.237f, 2), 1.24f);
  // Halves round away from zero: -1.25 gives -1.3 here, and 2.5 gives 3 below.
  EXPECT_FLOAT_EQ(RROUND4(-1.25f, 1), -1.3f);
  EXPECT_FLOAT_EQ(RROUND4(-12.3456f, 3), -12.346f);
  EXPECT_DOUBLE_EQ(RROUND8(2.5, 0), 3.0);
  EXPECT_DOUBLE_EQ(RROUND8(1.237, 2), 1.24);

  // The fraction comes back as an integer scaled by ten to the power n, so its leading zeros are
  // lost: 5.05 with n = 2 gives 5, which means 0.05 only together with n. The call also corrects n
  // itself, 0 to 2 and 9 to 7, so a caller must use the returned value. With 7 decimals 5.4f, held
  // as 5.40000009537, gives 4000001.
  struct Split {
    float v;
    int n, nout, ip, fp;
  };
  const Split splits[] = {
      {5.4f, 2, 2, 5, 4},       {5.0f, 2, 2, 5, 0},     {5.05f, 2, 2, 5, 5},
      {5.4f, 9, 7, 5, 4000001}, {12.25f, 0, 2, 12, 25},  // 7 decimals show the float's error
  };
  for (const auto& s : splits) {
    int n = s.n, ip = -1, fp = -1;
    SPLIT_REAL_TO_INTEGERS(s.v, n, ip, fp);
    EXPECT_EQ(n, s.nout) << s.v;
    EXPECT_EQ(ip, s.ip) << s.v;
    EXPECT_EQ(fp, s.fp) << s.v;
  }

  EXPECT_EQ(INT2STR(2), "2");
  EXPECT_EQ(INT2STR(-307), "-307");

  // The parentheses go, along with anything behind the closing one, and the number inside joins
  // the name. Lambda is also shortened to Lda.
  struct Tide {
    const char* in;
    const char* out;
  };
  const Tide tides[] = {{"M2", "M2"},          {"Rho(1)", "Rho1"},  {"Mu(2)", "Mu2"},
                        {"Lambda(2)", "Lda2"}, {"Nu(2)xyz", "Nu2"}, {"Ab( )", "Ab"},
                        {"LongerName(2)", "LongerName2"}};
  for (const auto& t : tides) {
    std::string s = t.in;
    CHECK_TIDALCONSTITUENT(s);
    EXPECT_EQ(rtrim(s), t.out) << t.in;
  }
}

// A card matches on its whole name, so GRID_FILEX on an earlier line is passed over and the later
// second.tel is never reached. The value is the raw rest of the line, with its quotes and comment,
// so a caller wanting the bare file name has to run REMOVEQUOTES on it.
TEST(TextHelpers, FindCardReadsTheFirstMatchingLine) {
  tqrtest::TempDir dir;
  const std::string file = dir.write("case.tqcards",
                                     "! comment line\n"
                                     "\n"
                                     "GRID_FILEX     other.tel\n"
                                     "GRID_FILE      \"grid.h5\"  ! the grid\n"
                                     "GRID_FILE      second.tel\n"
                                     "   TIME_STEP   600 sec\n"
                                     "BARE_CARD\n");
  std::string value = "unchanged";
  ASSERT_TRUE(FINDCARD(file, "GRID_FILE", value));
  EXPECT_EQ(rtrim(value), "\"grid.h5\"  ! the grid");
  REMOVEQUOTES(value);
  EXPECT_EQ(rtrim(value), "grid.h5");

  // An indented card keeps its name in the value: the value starts after the line's first blank.
  ASSERT_TRUE(FINDCARD(file, "TIME_STEP", value));
  EXPECT_EQ(rtrim(value), "TIME_STEP   600 sec");

  // A card without a value is still found, and it blanks the text left over from the call before.
  ASSERT_TRUE(FINDCARD(file, "BARE_CARD", value));
  EXPECT_EQ(rtrim(value), "");

  // GRID is only the beginning of a card's name and so does not match. A failed search leaves the
  // value alone, which lets a caller set a default first.
  value = "unchanged";
  EXPECT_FALSE(FINDCARD(file, "GRID", value));
  EXPECT_EQ(value, "unchanged");
}

TEST(TextHelpers, FindCardDoesNotCreateAMissingFile) {
  tqrtest::TempDir dir;
  const auto missing = dir.path() / "none.tqcards";
  std::string value = "unchanged";
  EXPECT_FALSE(FINDCARD(missing.string(), "GRID_FILE", value));
  EXPECT_EQ(value, "unchanged");
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(TextHelpers, DeleteFileAndCurrentDir) {
  tqrtest::TempDir dir;
  const std::string f = dir.write("sub/old.txt", "x");
  DELETE_FILE(f);
  EXPECT_FALSE(std::filesystem::exists(f));
  DELETE_FILE(f);  // a missing file: nothing happens
  EXPECT_EQ(GET_CURRENT_DIR(), std::filesystem::current_path().string());
}
