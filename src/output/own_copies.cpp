/*
 * Tracks working copies through marker files on disk and keeps nothing in memory, so a later run
 * can recognise what a stopped run left behind. A caller gets a name from own_copy_start, fills
 * the copy, and calls own_copy_done once the copy is in place or gone. own_copies_clean scans the
 * folder for matching names and deletes a copy only after comparing its marker text.
 */
#include "output/own_copies.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "utilities/diag_lib.h"
#include "utilities/text.h"

namespace tqr {

namespace fs = std::filesystem;

std::string own_copy_marker(const std::string& copy) { return copy + ".made-by-tqr2d"; }

// Only file names go into the text, not folders, so a marker still matches when the folder is
// moved or reached by another path.
std::string own_copy_marker_text(const std::string& copy, const std::string& file) {
  return "Working copy made by tqr2d\nCopy: " + fs::path(native_path(copy)).filename().string() +
         "\nOf: " + fs::path(native_path(file)).filename().string() + "\n";
}

namespace {

std::string file_text(const std::string& file) {
  std::ifstream in(native_path(file), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool is_marked(const std::string& copy, const std::string& file) {
  const std::string marker = own_copy_marker(copy);
  return file_exists(marker) && file_text(marker) == own_copy_marker_text(copy, file);
}

bool is_one_of(const std::string& file, const std::vector<std::string>& inputs) {
  return std::any_of(inputs.begin(), inputs.end(), [&](const std::string& in) { return same_file_name(file, in); });
}

}  // namespace

bool name_taken(const std::string& name) {
  const std::string n = native_path(name);
  if (n.empty()) return false;
  std::error_code ec;
  // Looks at the link itself and not its target, so a link to nothing still counts as taken.
  const fs::file_status st = fs::symlink_status(n, ec);
  // A name that cannot be looked at is not taken as free.
  return ec ? st.type() != fs::file_type::not_found : fs::exists(st);
}

std::string own_copy_start(const std::string& file, const std::string& tag) {
  std::string copy = file + tag;
  // The marker name must be free too, or a leftover marker would be overwritten.
  for (int k = 2; name_taken(copy) || name_taken(own_copy_marker(copy)); ++k)
    copy = file + tag + "-" + std::to_string(k);
  const std::string marker = own_copy_marker(copy);
  std::ofstream out(native_path(marker), std::ios::binary);
  out << own_copy_marker_text(copy, file);
  // Closing flushes the buffer, so a full disk shows up in the test below.
  out.close();
  if (!out) DIAG_PRINT_ERROR("Could not write file: " + marker, "  It marks the working copy " + copy + " of " + file);
  return copy;
}

void own_copy_done(const std::string& copy) {
  std::error_code ec;
  fs::remove(native_path(own_copy_marker(copy)), ec);
}

std::vector<std::string> own_copies_clean(const std::string& file, const std::string& tag,
                                          const std::vector<std::string>& inputs) {
  const fs::path p(native_path(file));
  const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  const std::string head = p.filename().string() + tag;
  const std::string mark = ".made-by-tqr2d";
  std::vector<std::string> copies;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    // A marker whose copy is gone stands for that copy.
    const bool marker = n.size() > mark.size() && n.compare(n.size() - mark.size(), mark.size(), mark) == 0;
    if (marker) n.resize(n.size() - mark.size());
    if (n.compare(0, head.size(), head) != 0) continue;
    const std::string rest = n.substr(head.size());
    // Accepts "-2" but not "-" or "-2b", which this program does not produce.
    const bool numbered = rest.size() > 1 && rest[0] == '-' && rest.find_first_not_of("0123456789", 1) == std::string::npos;
    if (rest.empty() || numbered) copies.push_back((p.has_parent_path() ? dir / n : fs::path(n)).string());
  }
  std::sort(copies.begin(), copies.end());
  // A copy and its marker both yield the copy's name, so duplicates are dropped.
  copies.erase(std::unique(copies.begin(), copies.end()), copies.end());
  std::vector<std::string> left;
  for (const std::string& copy : copies) {
    const bool exists = file_exists(copy);
    if (!is_marked(copy, file) || (exists && is_one_of(copy, inputs))) {
      if (exists) left.push_back(copy);
      continue;
    }
    std::error_code rec;
    if (exists) {
      fs::remove(native_path(copy), rec);
      if (!rec) DIAG_PRINT_MESSAGE("Removed the working copy an earlier run left when it was stopped: " + copy);
    }
    // The marker goes last and stays if the copy could not be removed, so a later clean-up can
    // still recognise it.
    if (!rec) own_copy_done(copy);
  }
  return left;
}

}  // namespace tqr
