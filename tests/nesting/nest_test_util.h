// Shared pieces of the nesting tests.
#pragma once

#include <filesystem>

namespace nesttest {

// Runs a test body inside a folder (relative names resolve there); the old folder comes back.
struct InFolder {
  std::filesystem::path old = std::filesystem::current_path();
  explicit InFolder(const std::filesystem::path& p) { std::filesystem::current_path(p); }
  ~InFolder() { std::filesystem::current_path(old); }
};

}  // namespace nesttest
