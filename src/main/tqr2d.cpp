#include "main/tqr2d.h"

#include "utilities/diag_lib.h"

namespace tqr {

int TQR2D(int, char**) {
  console_line("TQR2D");
  return 0;
}

}  // namespace tqr
