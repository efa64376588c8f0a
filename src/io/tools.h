// The interactive Tools menu (started with the word "tools" on the command line).
#pragma once

namespace tqr {

// Shows the Tools menu and runs the chosen conversions until the user exits; ends the program.
[[noreturn]] void TQR_TOOLS_DIALOG();

}  // namespace tqr
