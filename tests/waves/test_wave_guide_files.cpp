// The wave model's files as the user's guide shows them: the example files of its section "Wave
// model files" are taken from the guide, run, and their outputs checked; the options file in its
// three forms gives the same results.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;
using tqrtest::read_file;
using tqrtest::read_lines;

namespace {

// Files of the section: a line "File `name`:" followed by a fenced block.
std::map<std::string, std::string> guide_files() {
  const auto lines = read_lines(fs::path(TQR_SOURCE_DIR) / "docs" / "USER_GUIDE.md");
  std::map<std::string, std::string> files;
  bool in = false;
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string& l = lines[k];
    if (l.rfind("## ", 0) == 0) in = l == "## Wave model files";
    if (!in || l.rfind("File `", 0) != 0) continue;
    const std::string name = l.substr(6, l.find('`', 6) - 6);
    size_t m = k + 1;
    while (m < lines.size() && lines[m].rfind("```", 0) != 0) ++m;
    std::string text;
    for (++m; m < lines.size() && lines[m].rfind("```", 0) != 0; ++m) text += lines[m] + "\n";
    files[name] = text;
  }
  return files;
}

std::vector<float> numbers(const std::string& line) {
  std::istringstream s(line);
  std::vector<float> v;
  for (float x; s >> x;) v.push_back(x);
  return v;
}

TEST(WaveGuideFiles, TheExampleRunsAndItsOptionFormsAgree) {
  const auto files = guide_files();
  for (const char* f : {"case.sim", "case.dep", "case.spc", "case.opt", "case_tagged.opt", "case_plain.opt"})
    ASSERT_EQ(files.count(f), 1u) << f;
  std::vector<std::map<std::string, std::string>> outputs;
  for (const char* opt : {"case.opt", "case_tagged.opt", "case_plain.opt"}) {
    tqrtest::TempDir dir;
    for (const char* f : {"case.sim", "case.dep", "case.spc"}) dir.write(f, files.at(f));
    dir.write("case.opt", files.at(opt));
    const auto r = tqrtest::run_tqr2d(dir.str(), {"case.sim", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << opt << "\n" << r.out;
    EXPECT_EQ(r.out.find("not recognized"), std::string::npos) << r.out;
    std::map<std::string, std::string> out;
    for (const char* f : {"wavfld", "break", "selhts.out", "spec.out"}) {
      ASSERT_TRUE(fs::exists(dir.path() / f)) << opt << " " << f;
      out[f] = read_file(dir.path() / f);
    }
    outputs.push_back(out);
  }
  EXPECT_EQ(outputs[1], outputs[0]) << "tagged form";
  EXPECT_EQ(outputs[2], outputs[0]) << "headerless form";

  // The wave field: grid line, then per record a date line and the heights, periods and
  // directions of the 5 rows (one line each), from the last row down.
  const auto wav = tqrtest::split_lines(outputs[0]["wavfld"]);
  ASSERT_EQ(wav.size(), 1u + 2u * (1u + 3u * 5u));
  EXPECT_EQ(numbers(wav[0]), (std::vector<float>{12, 5, 10}));
  for (int rec = 0; rec < 2; ++rec) {
    const size_t at = 1 + static_cast<size_t>(rec) * 16;
    EXPECT_EQ(numbers(wav[at]), std::vector<float>{static_cast<float>(rec + 1)});
    const auto h = numbers(wav[at + 1 + 2]), t = numbers(wav[at + 6 + 2]), d = numbers(wav[at + 11 + 2]);
    ASSERT_EQ(h.size(), 12u);
    EXPECT_NEAR(h[0], 1.0f, 0.011f) << "4 sqrt(E df dtheta) of the spectrum file";
    EXPECT_NEAR(t[0], 10.0f, 0.05f);
    EXPECT_NEAR(d[0], rec == 0 ? 0.0f : 30.0f, 0.5f) << "the fourth of five bins is 30 degrees";
    // Depth-limited breaking on the slope: at most 0.8 of the depth near the shore.
    EXPECT_LT(h[10], 0.8f * 1.0f + 0.01f);
  }
  // Dissipation rows: grid line, then per record a date line and the 5 rows; energy is lost near
  // the shore and nowhere gained.
  const auto brk = tqrtest::split_lines(outputs[0]["break"]);
  ASSERT_EQ(brk.size(), 1u + 2u * 6u);
  const auto row = numbers(brk[1 + 3]);
  ASSERT_EQ(row.size(), 12u);
  float least = 0.0f;
  for (float v : row) {
    EXPECT_LE(v, 0.0f);
    least = std::min(least, v);
  }
  EXPECT_LT(least, -0.01f);
  // One observation cell, two records: one line each, at cell 6 3.
  const auto sel = tqrtest::split_lines(outputs[0]["selhts.out"]);
  ASSERT_EQ(sel.size(), 2u);
  const auto s = numbers(sel[0]);
  ASSERT_GE(s.size(), 4u);
  EXPECT_EQ(s[1], 6.0f);
  EXPECT_EQ(s[2], 3.0f);
  EXPECT_EQ(numbers(tqrtest::split_lines(outputs[0]["spec.out"]).at(0)), (std::vector<float>{3, 5}));
}

}  // namespace
