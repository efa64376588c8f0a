#include "utilities/model_view.h"

namespace tqr {

constinit MODEL_VIEW g_view;

}  // namespace tqr
