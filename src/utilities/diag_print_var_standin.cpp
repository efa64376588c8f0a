// STAND-IN: replaced by the full solver-failure dump (cell identity, coordinates and the labelled
// values of the cell and its neighbours). Writes the heading line and the cell number only.
#include <string>

#include "utilities/diag_lib.h"

namespace tqr {

void DIAG_PRINT_VAR(int i, int ieq) {
  static const char* const names[6] = {"pressure",           "U-momentum",         "V-momentum",
                                       "sediment transport", "salinity transport", "temperature transfer"};
  const std::string eq = ieq >= 1 && ieq <= 6 ? names[ieq - 1] : "pressure";
  DIAG_PRINT_MESSAGE("ERROR in solving the " + eq + " equation", "Cell: " + std::to_string(i));
}

}  // namespace tqr
