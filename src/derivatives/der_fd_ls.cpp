// Finite-difference and weighted least-squares gradient weights.
#include "derivatives/derivatives.h"
#include "utilities/diag_lib.h"

namespace tqr {

void DER_GRAD_CBWLSFS(GRADCOEF_TYPE&, int, const Array1<int>&) {
  DIAG_PRINT_ERROR("Choice must be CBGG, CBGGCR, CBWLSFS, or CBFS");
}

void DER_GRAD_CBFD(GRADCOEF_TYPE&, int, const Array1<int>&) {
  DIAG_PRINT_ERROR("Choice must be CBGG, CBGGCR, CBWLSFS, or CBFS");
}

}  // namespace tqr
