// STAND-IN: replaced by the real text helpers (delete this file when they land).
#include "utilities/text_helpers.h"
#include "utilities/text.h"

namespace tqr {

// Trailing blanks go first, then the folder, and only the remainder is searched for a dot: "a.b/c"
// gives "a.b/", "c" and an empty extension.
void FILEPARTS(const std::string& full, std::string& folder, std::string& name, std::string& ext) {
  std::string f = rtrim(full);
  size_t s = f.find_last_of("/\\");
  folder = s == std::string::npos ? "" : f.substr(0, s + 1);
  std::string rest = s == std::string::npos ? f : f.substr(s + 1);
  size_t d = rest.find_last_of('.');
  name = d == std::string::npos ? rest : rest.substr(0, d);
  ext = d == std::string::npos ? "" : rest.substr(d + 1);
}
// The extension comes from FILEPARTS, so both agree on every name and dotted folders never count.
std::string FILEEXT(const std::string& full) {
  std::string f, n, e;
  FILEPARTS(full, f, n, e);
  return e;
}
std::string TOLOWER(const std::string& t) { return lower(t); }
std::string TOUPPER(const std::string& t) { return upper(t); }
void UPPERCASE(std::string& t) { t = upper(t); }
void LOWERCASE(std::string& t) { t = lower(t); }
std::string INT2STR(long long v) { return std::to_string(v); }

}  // namespace tqr

namespace tqr {
// Only double quotes are counted; single quotes are ignored.
int COUNTQUOTES(const std::string& t) {
  int n = 0;
  for (char c : rtrim(t)) n += c == '"';
  return n;
}
}  // namespace tqr
