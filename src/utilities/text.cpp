/*
 * Trims, recases, pads and compares text, prepares path names for the file system and prints
 * numbers so that they read back. The text functions take views and return new strings, so the
 * caller's text is never altered. Path tests pass names through native_path first, and the
 * file-system queries report trouble through error codes, which end in a plain answer and not in
 * an exception.
 */
#include "utilities/text.h"

#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

namespace tqr {

// The zero character counts as blank, so text taken from a zero-filled buffer trims like
// blank-padded text.
static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

std::string rtrim(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && is_blank(s[n - 1])) --n;
  return std::string(s.substr(0, n));
}

std::string ltrim(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && is_blank(s[i])) ++i;
  return std::string(s.substr(i));
}

std::string trim(std::string_view s) { return ltrim(rtrim(s)); }

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

bool iequals(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

bool padded_equal(std::string_view a, std::string_view b) { return rtrim(a) == rtrim(b); }

std::string fixed(std::string_view s, size_t w) {
  std::string r(s.substr(0, std::min(s.size(), w)));
  r.resize(w, ' ');
  return r;
}

std::string padded_to(std::string_view s, size_t w) {
  std::string r(s);
  if (r.size() < w) r.resize(w, ' ');
  return r;
}

std::string native_path(std::string_view p) {
  std::string r = rtrim(p);
  for (char& c : r)
    if (c == '\\') c = '/';
  return r;
}

bool file_exists(std::string_view p) {
  std::error_code ec;
  std::string n = native_path(p);
  if (n.empty()) return false;
  return std::filesystem::is_regular_file(n, ec);
}

bool is_absolute_path(std::string_view p) {
  const std::string n = native_path(ltrim(p));
  return !n.empty() && (n[0] == '/' || (n.size() > 1 && n[1] == ':'));
}

bool same_file_name(std::string_view a, std::string_view b) {
  const std::string na = native_path(trim(a)), nb = native_path(trim(b));
  // A blank name matches nothing, not even another blank name.
  if (na.empty() || nb.empty()) return false;
  std::error_code ea, eb;
  const std::filesystem::path ca = std::filesystem::weakly_canonical(na, ea);
  const std::filesystem::path cb = std::filesystem::weakly_canonical(nb, eb);
  // Without two resolved paths only the cleaned spellings can be compared, and upper and lower
  // case then differ.
  if (ea || eb) return na == nb;
  if (ca == cb) return true;
  // Hard links, or names that differ only in ways the file system ignores.
  std::error_code ee;
  return std::filesystem::equivalent(ca, cb, ee) && !ee;
}

std::string exact_text(double v) {
  char buf[64];
  // As "%g" (six digits) when that reads back, else with as many more digits as it takes. A value
  // beyond the float range is never cast (the cast would trap on overflow).
  const bool fits = std::isfinite(v) && std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max());
  const bool single = fits && static_cast<double>(static_cast<float>(v)) == v;
  // Seventeen significant digits identify every finite double, so the last pass must read back.
  // The float nearest 11500.01 prints as "11500" with six digits, which fails, and as "11500.01"
  // with seven.
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    // NaN equals nothing, itself included, so the read-back test could not end the loop for it.
    if (!std::isfinite(v)) break;
    if (single ? std::strtof(buf, nullptr) == static_cast<float>(v) : std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

}  // namespace tqr
