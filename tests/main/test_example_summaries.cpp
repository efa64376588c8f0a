// The bundled flow examples, shortened: the summary's solution files are the model-data files
// the run writes, and the estuary's salinity summary names each boundary string's series.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Copies examples/<name> into `dir` with SIMULATION_DURATION set to `hours`.
void copy_example(const tqrtest::TempDir& dir, const std::string& name, const std::string& hours) {
  const fs::path from = fs::path(TQR_SOURCE_DIR) / "examples" / name;
  for (const auto& e : fs::directory_iterator(from)) fs::copy_file(e.path(), dir.path() / e.path().filename());
  const fs::path cards = dir.path() / (name + ".tqcards");
  const std::string text = tqrtest::read_file(cards);
  const std::regex duration("SIMULATION_DURATION[^\\n]*");
  std::ofstream(cards) << std::regex_replace(text, duration, "SIMULATION_DURATION " + hours + " 'hrs'");
}

std::set<std::string> summary_files(const std::string& out) {
  std::set<std::string> named;
  const size_t from = out.find(" Global Output\n");
  if (from == std::string::npos) return named;
  for (const std::string& l : tqrtest::split_lines(out.substr(from, out.find("\n\n", from) - from)))
    if (l.find(" File:") != std::string::npos && l.find(".h5") != std::string::npos)
      named.insert(l.substr(l.find_last_of(' ') + 1));
  return named;
}

std::set<std::string> written_files(const fs::path& dir) {
  std::set<std::string> written;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".h5") written.insert(e.path().filename().string());
  return written;
}

TEST(ExampleSummaries, SolutionFilesNamedAreTheFilesWritten) {
  for (const char* name : {"basic", "inlet", "estuary"}) {
    SCOPED_TRACE(name);
    tqrtest::TempDir dir;
    copy_example(dir, name, "0.2");
    const auto r = tqrtest::run_tqr2d(dir.str(), {std::string(name) + ".tqcards", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::set<std::string> written = written_files(dir.path());
    written.erase(std::string(name) + "_stat.h5");  // named in the statistics summary
    EXPECT_FALSE(summary_files(r.out).empty()) << r.out;
    EXPECT_EQ(summary_files(r.out), written) << r.out;
    // Every file the run added to the folder is named by the summary (solution, statistics,
    // observation and save-point files), and every file named is there.
    std::set<std::string> inputs, added, named;
    for (const auto& e : fs::directory_iterator(fs::path(TQR_SOURCE_DIR) / "examples" / name))
      inputs.insert(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.is_regular_file() && !inputs.count(e.path().filename().string()) &&
          e.path().filename() != "TQR_DIAG.txt")
        added.insert(e.path().filename().string());
    const std::string summary = r.out.substr(0, r.out.find("Start Mode:"));
    const std::regex file_word("[A-Za-z0-9_.-]+\\.(h5|txt|sp|spx)\\b");
    for (auto it = std::sregex_iterator(summary.begin(), summary.end(), file_word); it != std::sregex_iterator(); ++it)
      if (!inputs.count(it->str()) && it->str() != "TQR_DIAG.txt") named.insert(it->str());
    EXPECT_EQ(named, added) << r.out;
    if (std::string(name) == "estuary") {
      for (const char* f : {"estuary_wse.h5", "estuary_vel.h5", "estuary_salt.h5", "estuary_sed.h5", "estuary_morph.h5"})
        EXPECT_EQ(written.count(f), 1u) << f;
      // The strings in card order: the sea (first block) is salt, the river fresh.
      EXPECT_TRUE(tqrtest::contains_in_order(
          r.out, {tqrtest::summary_value_line("  Boundary String 1:", "estuary_sal_1.xys, first value 35.000"),
                  tqrtest::summary_value_line("  Boundary String 2:", "estuary_sal_2.xys, first value 0.000")}))
          << r.out;
    }
  }
}

}  // namespace
