// Boundary string number from its path in a boundary identity file.
#pragma once

#include <string>

namespace tqr {

// String number of `path`: 1 for a blank path; the number itself for a path of one to three
// characters that reads as an integer; otherwise, scanning from the end, the number in the
// last "(n)" or after the last "#", or 1 when a "/" comes first or neither is present.
// A "#" or "(...)" that holds no integer ends the run with an error; `where` (e.g. the card
// line the path came from) is added to that error when given.
void BNDPATH2ID(const std::string& path, int& id, const std::string& where = "");

}  // namespace tqr
