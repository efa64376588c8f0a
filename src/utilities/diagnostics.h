// Diagnostics settings of the card file: debug mode, the diagnostic file's name and level.
#pragma once

#include <string>

namespace tqr {

// Debug mode off and the shared message buffers blanked; the file name, unit, level and the
// interactive switch are left as they are.
void DIAG_DEFAULT();
// Card reader for DEBUG_MODE, DIAGNOSTIC_MODE, DIAGNOSTIC_FILE and DIAGNOSTIC_LEVEL; the card
// file is open on unit 77 just after the card's line.
void DIAG_CARDS(const std::string& card, bool& found);
// Start-up summary lines of the diagnostics (only when debug mode is on).
void DIAG_PRINT();

}  // namespace tqr
