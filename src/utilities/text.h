// Small text primitives used across the code base. The model's own named helpers (UPPERCASE,
// FILEPARTS, ...) are built on these.
#pragma once

#include <string>
#include <string_view>

namespace tqr {

std::string rtrim(std::string_view s);                  // drop trailing blanks (and tabs, CR)
std::string ltrim(std::string_view s);                  // drop leading blanks
std::string trim(std::string_view s);
std::string lower(std::string_view s);                  // ASCII a-z only
std::string upper(std::string_view s);
bool iequals(std::string_view a, std::string_view b);   // ASCII case-insensitive
// Blank-padded comparison: equal when equal after removing trailing blanks.
bool padded_equal(std::string_view a, std::string_view b);
// Fixed-width text as stored in a character variable: cut or blank-padded to w.
std::string fixed(std::string_view s, size_t w);
// Text blank-padded to at least w characters, never cut: a printed column that a longer text
// widens.
std::string padded_to(std::string_view s, size_t w);
// Card-file paths may use '\' or '/'; every file-system call goes through this.
std::string native_path(std::string_view p);
bool file_exists(std::string_view p);
// A path that starts at a root ("/", "\\" or a drive letter), not at the working folder.
bool is_absolute_path(std::string_view p);
// True when two names lead to the same file: compared after resolving folders, "." and "..",
// links and separators, whether or not the files exist yet.
bool same_file_name(std::string_view a, std::string_view b);
// The shortest text that reads back as v ("11500.01", "-100000.5", "1e+38"): as the float it is
// when it is one, so a value refused for lying just beyond a limit is never shown as the limit.
std::string exact_text(double v);

}  // namespace tqr
