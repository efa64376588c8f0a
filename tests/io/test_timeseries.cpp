// Time-series (TSD) files: reading with and without the TIME_SERIES line, writing rows.
#include <gtest/gtest.h>

#include "io/timeseries.h"
#include "support/test_support.h"
#include "utilities/diag_lib.h"
#include "utilities/time_helpers.h"

using namespace tqr;

namespace {

// Checks reading, creating and appending to TSD files, through both the values and the messages of
// error stops. The fixture's fields receive the output of READ_TSD, so a test calls read and then
// looks at them; a later read in the same test fills them again. The column count in a file header
// includes the time column, while ncol and the second index of values count data columns only.
// Writing starts with OPEN_TSD, which creates the file and its header, and APPEND_TSD then adds
// one row per call to that existing file.
struct Tsd : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  std::string name, text2;
  int ncol = 0, n = 0;
  float refday = 0.0f;
  Array1<float> times;
  Array2<float> values;

  void read(const std::string& file) { READ_TSD(file, name, text2, ncol, n, refday, times, values); }

  std::string expect_stop(const std::string& file) {
    return tqrtest::capture_stdout([&] { EXPECT_THROW(read(file), StopRequest); });
  }
};

}  // namespace

TEST_F(Tsd, HeaderLineOptionalAndRowsCountedWhenNotGiven) {
  // Commas, with or without blanks around them, separate values just as blanks do.
  const std::string rows = "0 1.5 2.5\n3600, 1.75 ,2.75\n";
  // The second text announces 0 rows, which makes the reader count them; the others announce 2. In
  // all three, 3 header columns mean time and two values, so ncol is 2.
  for (const std::string& text :
       {"TIME_SERIES\n\"Boundary WSE\"  \"Unassigned\"  3  2  \"01/01/2020 06:30:00\"\n" + rows,
        "\"Boundary WSE\" \"Unassigned\" 3 0 \"01/01/2020 06:30:00\"\n" + rows,
        // Two blanks between date and time; lines after the given row count are ignored.
        "\"Boundary WSE\" \"Unassigned\" 3 2 \"01/01/2020  06:30:00\"\n" + rows + "junk\n"}) {
    read(dir.write("a.tsd", text));
    EXPECT_EQ(name, "Boundary WSE") << text;
    EXPECT_EQ(text2, "Unassigned");
    EXPECT_EQ(ncol, 2);
    ASSERT_EQ(n, 2) << text;
    EXPECT_FLOAT_EQ(refday, CALENDAR2JULIAN(2020, 1, 1, 6, 30, 0));
    EXPECT_FLOAT_EQ(times(2), 3600.0f);
    // Indices are row, then data column without time: values(1, 2) is the 2.5 that ends the first
    // row.
    EXPECT_FLOAT_EQ(values(1, 2), 2.5f);
    EXPECT_FLOAT_EQ(values(2, 1), 1.75f);
  }
}

TEST_F(Tsd, ReadErrorsNameTheFileAndLine) {
  struct Case {
    std::string text;
    std::vector<std::string> expected;
  } cases[] = {
      // A counted blank line at the end is a row that cannot be read (line 5).
      {"TIME_SERIES\n\"a\" \"b\" 2 0 \"01/01/2020 00:00:00\"\n0 1\n60 2\n\n",
       {"ERROR: Problem reading data in TSD file:", "c.tsd", "   at line           5"}},
      // More rows announced than present: the first missing one.
      {"\"a\" \"b\" 2 3 \"01/01/2020 00:00:00\"\n0 1\n60 2\n",
       {"ERROR: Problem reading data in TSD file:", "c.tsd", "at line           4"}},
      {"\"a\" \"b\" 2 2 \"01/01/2020 00:00:00\"\n0 1\n60 x\n",
       {"ERROR: Problem reading data in TSD file:", "c.tsd", "at line           3"}},
      {"\"a\" \"b\" 1 1 \"01/01/2020 00:00:00\"\n0\n",
       {"ERROR: Invalid Number of Columns in TSD File:", "c.tsd",
        "Must be equal or greater than 2"}},
      {"\"a\" \"b\" two 1 \"01/01/2020 00:00:00\"\n0 1\n",
       {"ERROR: Problem reading header in TSD file:", "c.tsd"}},
      {"\"a\" \"b\" 2 1 \"2020-01-01 00:00\"\n0 1\n",
       {"ERROR: Invalid reference date in TSD file:", "c.tsd"}},
      {"", {"ERROR: Problem reading file:", "c.tsd"}},
      // Counts far beyond the file once sized the tables before a row was read (std::bad_alloc).
      {"\"a\" \"b\" 2 2000000000 \"01/01/2020 00:00:00\"\n0 1\n60 2\n",
       {"ERROR: Problem reading data in TSD file:", "c.tsd", "at line           4"}},
      {"\"a\" \"b\" 2000000000 2 \"01/01/2020 00:00:00\"\n0 1 2 3\n",
       {"ERROR: Problem reading data in TSD file:", "c.tsd", "at line           2"}},
  };
  for (const Case& c : cases) {
    std::string out = expect_stop(dir.write("c.tsd", c.text));
    EXPECT_TRUE(tqrtest::contains_in_order(out, c.expected)) << c.text << "\n" << out;
  }
  // This name is never written, and the path is absolute because this fixture leaves the working
  // folder alone.
  std::string out = expect_stop((dir.path() / "none.tsd").string());
  EXPECT_NE(out.find("ERROR:  Could not find file: "), std::string::npos) << out;
}

TEST_F(Tsd, WrittenFileReadsBack) {
  const std::string file = (dir.path() / "wse.tsd").string();
  // Two data columns are passed and the header shows 3, time included. The row count 0 stays in
  // the header as rows are appended, so the read below relies on counting them.
  OPEN_TSD(file, "Boundary WSE", "Unassigned", 2, 0, CALENDAR2JULIAN(2020, 1, 1, 0, 0, 0));
  Array1<float> row(2);
  row(1) = 0.1f;
  row(2) = 0.2f;
  APPEND_TSD(file, 2, 3600.0f, row);
  // Only the first value changes; row(2) keeps 0.2, which therefore appears in both written rows.
  row(1) = -1.25f;
  APPEND_TSD(file, 2, 7200.0f, row);
  EXPECT_EQ(tqrtest::read_file(file),
            "TIME_SERIES\n"
            "\"Boundary WSE\"  \"Unassigned\"       3       0  \"01/01/2020 00:00:00\"\n"
            "     3600.000      0.1000     0.2000\n"
            "     7200.000     -1.2500     0.2000\n");

  read(file);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(ncol, 2);
  EXPECT_FLOAT_EQ(times(2), 7200.0f);
  EXPECT_FLOAT_EQ(values(2, 1), -1.25f);
  EXPECT_FLOAT_EQ(refday, CALENDAR2JULIAN(2020, 1, 1, 0, 0, 0));

  std::string out = tqrtest::capture_stdout([&] {
    // Appending does not create a file: without an earlier OPEN_TSD for that name it must stop.
    EXPECT_THROW(APPEND_TSD((dir.path() / "gone.tsd").string(), 2, 0.0f, row), StopRequest);
  });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"ERROR: Could not find output file:", "gone.tsd"}));
}
