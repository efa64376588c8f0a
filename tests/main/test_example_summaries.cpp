// The bundled flow examples, shortened: the summary's solution files are the model-data files
// the run writes, and the estuary's salinity summary names each boundary string's series.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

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

// Every file below `dir` (its folders too), as paths relative to it.
std::set<std::string> files_below(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out.insert(fs::relative(e.path(), dir).generic_string());
  return out;
}

// With hot-start files, ASCII solution files and the Tecplot files asked for, every file the run
// adds (in the case folder and below it) is named by the summary, and every name there is a file
// the run wrote; a name with "*" stands for the dataset files of an ASCII hot-start set.
TEST(ExampleSummaries, HotStartAsciiAndTecplotFilesNamedAreTheFilesWritten) {
  struct Case {
    const char* what;
    const char* example;
    std::string extra;
    bool model_data;  // the example's OUTPUT_FILE_TYPE card removed: hot-start files in model-data form
  };
  const std::string hot = "HOT_START_TIME 0.1 hrs\nAUTO_HOT_START_INTERVAL 0.05 hrs\n";
  const std::vector<Case> cases = {
      {"basic, ASCII hot start, Tecplot", "basic", hot + "GLOBAL_TECPLOT_FILES ON\n", false},
      {"basic, model-data hot start", "basic", hot, true},
      {"basic, recurring file written once", "basic", "AUTO_HOT_START_INTERVAL 0.15 hrs\n", true},
      {"estuary, ASCII outputs of every group", "estuary",
       "OUTPUT_FILE_TYPE BOTH\nGLOBAL_TECPLOT_FILES ON\nHOT_START_TIME 0.1 hrs\n", false},
      {"inlet, single hot start after the end", "inlet", "HOT_START_TIME 5 hrs\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tqrtest::TempDir dir;
    copy_example(dir, c.example, "0.2");
    const fs::path cards = dir.path() / (std::string(c.example) + ".tqcards");
    std::string text = tqrtest::read_file(cards);
    if (c.model_data) text = std::regex_replace(text, std::regex("OUTPUT_FILE_TYPE[^\\n]*"), "");
    text = std::regex_replace(text, std::regex("END_PARAMETERS"), c.extra + "END_PARAMETERS");
    std::ofstream(cards) << text;
    const std::set<std::string> inputs = files_below(dir.path());
    const auto r = tqrtest::run_tqr2d(dir.str(), {std::string(c.example) + ".tqcards", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::set<std::string> added;
    for (const std::string& f : files_below(dir.path()))
      if (!inputs.count(f) && f != "TQR_DIAG.txt") added.insert(f);
    const std::string summary = r.out.substr(0, r.out.find("START OF SIMULATION"));
    const std::regex file_word("[A-Za-z0-9_./*-]+\\.(h5|txt|sp|spx|sup|xy|dat|his)\\b");
    std::set<std::string> named;
    std::vector<std::regex> patterns;
    for (auto it = std::sregex_iterator(summary.begin(), summary.end(), file_word); it != std::sregex_iterator(); ++it) {
      const std::string w = it->str();
      if (inputs.count(w)) continue;
      if (w.find('*') == std::string::npos) {
        named.insert(w);
      } else {
        patterns.emplace_back(std::regex_replace(std::regex_replace(w, std::regex("\\."), "\\."), std::regex("\\*"),
                                                 "[A-Za-z0-9_-]+"));
      }
    }
    std::set<std::string> unnamed;
    for (const std::string& f : added) {
      bool matched = named.count(f) > 0;
      for (const std::regex& p : patterns) matched = matched || std::regex_match(f, p);
      if (!matched) unnamed.insert(f);
    }
    EXPECT_TRUE(unnamed.empty()) << [&] {
      std::string s = "written but not named:";
      for (const std::string& f : unnamed) s += " " + f;
      return s + "\n" + summary;
    }();
    for (const std::string& f : named) EXPECT_TRUE(added.count(f)) << f << " named but not written\n" << summary;
    for (size_t k = 0; k < patterns.size(); ++k) {
      bool any = false;
      for (const std::string& f : added) any = any || std::regex_match(f, patterns[k]);
      EXPECT_TRUE(any) << "a dataset pattern matches no file\n" << summary;
    }
    EXPECT_FALSE(named.empty());
  }
}

}  // namespace
