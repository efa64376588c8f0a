// Pieces shared by the dredging card readers, the set-up and the summary.
#pragma once

#include <string>

namespace tqr::dredgelog {

// Appends one line to the dredging log (created by the first write of the run).
void line(const std::string& text);

}  // namespace tqr::dredgelog
