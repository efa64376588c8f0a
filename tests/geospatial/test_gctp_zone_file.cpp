// The build tool that turns GCTP's text zone tables into its binary zone files.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/test_support.h"

namespace {

// The status starts at -1, a value that no test accepts as a result of the tool.
struct ToolRun {
  int status = -1;
  std::string out;
};

// Paths are put in single quotes so that spaces in them survive the shell. Both output streams go
// to one log, which each run in the same directory overwrites.
ToolRun run_tool(const tqrtest::TempDir& dir, const std::string& table, const std::string& binary) {
  const std::string log = (dir.path() / "log.txt").string();
  const std::string cmd = std::string("'") + GCTP_ZONE_TOOL + "' '" + table + "' '" + binary + "' > '" + log +
                          "' 2>&1";
  const int rc = std::system(cmd.c_str());
  const std::string out = tqrtest::read_file(log);
  tqrtest::expect_no_sanitizer_report(out);
  // The raw result of system() is a wait status; the exit code is taken from it only after a
  // normal exit.
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, out};
}

// A zone takes four lines: a name line with the projection id, then three lines of three numbers.
// The numbers have Fortran D exponents and the lines end in CR LF, so the tool must cope with
// both.
const char* kZone =
    "ALABAMA         EAST                   1                    NAD83       101\r\n"
    "   0.6378137000000000D+07   0.6694380022900000D-02  -0.8550000000000000D+06\r\n"
    "   0.9999600000000000D+00   0.0000000000000000D+00   0.0000000000000000D+00\r\n"
    "   0.3030000000000000D+06   0.2000000000000000D+06   0.0000000000000000D+00\r\n";

}  // namespace

TEST(GctpZoneFile, WritesOneRecordPerZone) {
  tqrtest::TempDir dir;
  const std::string table = dir.write("nad.txt", std::string(kZone) + kZone);
  const std::string binary = (dir.path() / "nadsp").string();
  const ToolRun r = run_tool(dir, table, binary);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string data = tqrtest::read_file(binary);
  ASSERT_EQ(data.size(), 2u * 432u);
  EXPECT_EQ(data.substr(0, 32), "ALABAMA         EAST            ");
  std::int32_t id = 0;
  double v[9];
  // The second record is read, so a wrong record length would show. Its 32-byte name is followed
  // by a 4-byte id and, at byte 36, nine doubles; memcpy is used because that offset is not
  // aligned for a double.
  std::memcpy(&id, data.data() + 432 + 32, 4);
  std::memcpy(v, data.data() + 432 + 36, sizeof v);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(v[0], 6378137.0);
  EXPECT_EQ(v[2], -855000.0);
  // Index 7 is the second number on the last line: 0.2D+06 = 200000.
  EXPECT_EQ(v[7], 200000.0);
}

TEST(GctpZoneFile, MalformedTablesNameFileAndLine) {
  tqrtest::TempDir dir;
  struct Case {
    std::string text, message;
  };
  const std::string zone = kZone;
  const Case cases[] = {
      {zone.substr(0, zone.rfind("   0.30")), "line 3: the table ends inside a zone"},
      {zone + "SHORT LINE\n" + zone.substr(zone.find('\n') + 1), "line 5: zone line without projection id"},
      {zone + zone.substr(0, zone.find("   0.99")) + "   0.99 x 0.0\n" + "   1 2 3\n", "line 7: expected three numbers"},
      {"", "the table is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string table = dir.write("bad.txt", c.text);
    const ToolRun r = run_tool(dir, table, (dir.path() / "out").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(table), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
  // None of the failed runs may leave an output file, not even a partial one.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out"));
  const ToolRun missing = run_tool(dir, (dir.path() / "none.txt").string(), (dir.path() / "out").string());
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("cannot open the table"), std::string::npos);
}
