#pragma once
// Comparing the text outputs (observation cells, save points) of two runs line for line.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tqrtest {

// The data lines of a text output (those starting with a number), without its headers.
inline std::vector<std::string> data_lines(const std::filesystem::path& file) {
  std::vector<std::string> out;
  for (const std::string& l : read_lines(file)) {
    const size_t at = l.find_first_not_of(' ');
    if (at == std::string::npos || !(std::isdigit(static_cast<unsigned char>(l[at])) || l[at] == '-')) continue;
    out.push_back(l);
  }
  return out;
}

// The observation-cell and save-point files of folder a equal those of b, at least `nfiles` of
// them, each with ten data lines or more.
inline void expect_same_text_outputs(const std::filesystem::path& a, const std::filesystem::path& b, int nfiles) {
  int ntext = 0;
  for (const auto& e : std::filesystem::directory_iterator(a)) {
    const std::string ext = e.path().extension().string();
    if (ext != ".sp" && !(ext == ".txt" && e.path().filename() != "TQR_DIAG.txt")) continue;
    ++ntext;
    const auto la = data_lines(e.path()), lb = data_lines(b / e.path().filename());
    EXPECT_GE(la.size(), 10u) << e.path();
    EXPECT_EQ(la, lb) << e.path().filename();
  }
  EXPECT_GE(ntext, nfiles);
}

}  // namespace tqrtest
