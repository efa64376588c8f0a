#include "utilities/bnd_path_id.h"

#include <climits>

#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/text.h"

namespace tqr {

namespace {

// Free-format integer from a piece of the path; the run ends when there is none.
int read_number(const std::string& path, const std::string& piece, const std::string& where) {
  ListReader r{std::string_view(piece)};
  long v = LONG_MIN;
  if (!r.integer(v) || v == LONG_MIN || v < INT_MIN || v > INT_MAX) {
    if (where.empty())
      DIAG_PRINT_ERROR("Could not read the boundary string number from path: ", path);
    DIAG_PRINT_ERROR("Could not read the boundary string number from path: ", path, where);
  }
  return static_cast<int>(v);
}

}  // namespace

void BNDPATH2ID(const std::string& path_in, int& id, const std::string& where) {
  id = 1;
  const std::string path = rtrim(path_in);
  const size_t n = path.size();
  if (n == 0) return;
  long v;
  if (n <= 3 && parse_int(trim(path), v)) {
    id = static_cast<int>(v);
    return;
  }
  // A path that is a number names the string by it: a longer whole number is read whole; any
  // other number ("1e9", "2.5") is no string number, rather than string 1.
  double x;
  if (parse_real(trim(path), x)) {
    if (parse_int(trim(path), v) && v >= 1 && v <= INT_MAX) {
      id = static_cast<int>(v);
      return;
    }
    if (where.empty())
      DIAG_PRINT_ERROR("Boundary string number must be a whole number from 1 up: ", path);
    DIAG_PRINT_ERROR("Boundary string number must be a whole number from 1 up: ", path, where);
  }
  for (size_t i = n; i-- > 0;) {
    const char c = path[i];
    if (c == '/') {
      id = 1;
      return;
    }
    if (c == '#') {
      id = read_number(path, path.substr(i + 1), where);
      return;
    }
    if (c == '(' && i + 1 < n) {
      size_t k = path.find(')', i + 1);
      if (k != std::string::npos) {
        id = read_number(path, path.substr(i + 1, k - i - 1), where);
        return;
      }
    }
  }
}

}  // namespace tqr
